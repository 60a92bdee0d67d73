// The water exchange at one position between a conveyance (a channel element
// or a street) and a floodplain cell beside it. Each position carries its own
// discharge over the bank, from Manning's formula along the water-surface
// slope between the two sides, turned into a volume for the step and limited
// so that the two water surfaces do not cross and neither side is overdrawn.
//
// These are the pieces that the channel exchange and the street exchange
// share; each caller forms its own slope (the channel over the mean floodplain
// width beside it, the street over its cell's flow length) and books the
// volumes on its own side.
#pragma once

#include <cmath>

namespace rivula {
struct Model;
}

namespace rivula::channel {

// Surfaces closer than this exchange nothing, ft or m.
inline constexpr double EXCHANGE_HEAD_MIN = 0.01;
// Water-surface slopes below this exchange nothing.
inline constexpr double EXCHANGE_SLOPE_MIN = 1e-5;
// Volumes of a step at or below this are not moved, ft3 or m3.
inline constexpr double EXCHANGE_VOLUME_MIN = 1e-5;
// The exchange n is never below this.
inline constexpr double EXCHANGE_N_MIN = 0.065;
// Froude number above which a mudflow exchange roughens, and its n ceiling.
inline constexpr float EXCHANGE_FROUDE_MAX = 0.9f;
inline constexpr double EXCHANGE_MUD_N_MAX = 0.12;

// The floodplain side of a position: the cell itself, or the cell's multiple
// channel when multiple channels are on and the cell has one.
struct FloodplainSide {
    double n = 0.0;       // |Manning n| of the side
    double area = 0.0;    // surface area Af, ft2 or m2
    double depth = 0.0;   // flow depth h, ft or m
    bool multichannel = false;
};
FloodplainSide floodplain_side(const Model& m, int c);

// Exchange n of cell c at floodplain depth h: the shallow-flow n blended in
// for shallow water, never below the cell's n nor EXCHANGE_N_MIN.
double exchange_roughness(const Model& m, int c, double h);

// The volume that brings two water surfaces a difference x apart to one level,
// with Af and Ac the surface areas of the two sides.
inline double equalising_volume(double x, double af, double ac) { return x * af * ac / (ac + af); }

// Head of a bank position (a channel bank cell, a street's own cell): the
// floodplain surface hf, the conveyance surface hc, the bank top y, the
// floodplain depth h and the minimum flow depth hmin. `exchange` is false when
// the surfaces are within EXCHANGE_HEAD_MIN or a higher floodplain holds no
// flowing water; the head is hf - max(y, hc), positive for return flow.
struct BankHead {
    bool exchange = false;
    float head = 0.0f;
    double reference = 0.0;  // max(y, hc)
};
BankHead bank_head(double hf, double hc, double y, double h, double hmin);

// Flow depth over the bank at a bank position: overbank flow (negative slope)
// runs with reference - hf when the conveyance depth d exceeds hmin; return
// flow with min(hf - reference, h) when h exceeds hmin; 0 otherwise.
double bank_flow_depth(double slope, double reference, double hf, double d, double h, double hmin);

// Manning velocity over the bank: (C / n) y^0.667 |slope|^0.5.
inline double exchange_manning_velocity(double manning_const, double n, double y, double slope) {
    return manning_const / n * std::pow(y, 0.667) * std::sqrt(std::fabs(slope));
}

// The velocity of a position and the roughness it ended with.
struct ExchangeFlow {
    double velocity = 0.0;  // signed for the mudflow rheology, else >= 0
    double n = 0.0;         // exchange n after any Froude increase
};
// Velocity of a position with flow depth y > 0 and exchange n. Without
// mudflow one Manning evaluation. With mudflow (`conc` the concentration of
// the water that moves) the n rises by 0.001 (ceiling EXCHANGE_MUD_N_MAX, the
// cell's n too) while the Froude number exceeds EXCHANGE_FROUDE_MAX, at most
// 12 evaluations, the slope halved after the 11th and the 12th; `one_pass`
// stops after the first evaluation (interior positions of wide channels).
ExchangeFlow exchange_velocity(Model& m, int c, double n, double y, double slope, double conc, bool one_pass);

// Return flow (floodplain to conveyance) of volume v from surfaces hf >= hc:
// at or above the bank (y <= hc) at most the equalising volume; below it the
// in-bank storage s is taken whole and beyond it the equalising volume is
// added.
double limit_return_volume(double v, double hf, double hc, double y, double s, double af, double ac);

// The bed material that moves with the water of a position (sediment
// transport runs): mode 0 a channel element, 1 a street element; hf and hc
// the two water surfaces, y the flow depth over the bank, `width` the flow
// width and `slope` the water-surface slope of the position.
void position_sediment(Model& m, int mode, int c, int element, const BankHead& head, double hf, double hc, double y,
                       const ExchangeFlow& flow, double width, double slope);

// Takes return-flow volume v from the floodplain side of cell c (its depth, or
// its multiple channel's). A side that would go dry gives exactly Af h.
// Returns the volume taken.
double draw_from_floodplain(Model& m, int c, const FloodplainSide& side, double v);

// Mudflow: the sediment that exchange volume v of concentration cv carries,
// never more than the giving side holds (`held`, ft3 or m3), so that neither
// the conveyance nor the cell is left with a negative sediment volume.
inline double exchange_sediment(double v, double cv, double held) {
    const double s = v * cv;
    if (!(s > 0.0) || !(held > 0.0)) return 0.0;
    return s < held ? s : held;
}

// Mudflow: sediment volume s moves between cell c and the conveyance whose
// sediment volume is `conveyance`: into the conveyance with return flow,
// onto the cell with overbank flow.
void move_exchange_sediment(Model& m, int c, double& conveyance, double s, bool return_flow);

}  // namespace rivula::channel
