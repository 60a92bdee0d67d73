// Mudflow rheology: the velocity of a water-sediment mixture whose volume
// concentration Cv is 0.2 or more.
//
// The friction slope of the mixture is the sum of a yield-stress term, a
// viscous (laminar) term and a turbulent Manning term,
//   Sf = tau_y / (gamma_m d) + K eta V / (8 gamma_m d^2) + n^2 V^2 / (c^2 d^(4/3)),
// and the velocity is the non-negative root of Sf = |S|, signed so that the
// mixture flows from the higher water surface to the lower. Yield stress and
// viscosity grow exponentially with Cv; above Cv = 0.53105 the Manning n is
// raised by a fixed hyperconcentration table. One function evaluates the
// model; MUDCALFP (a floodplain interface) and MUDCALCHAN (a channel or street
// link, or an exchange with the floodplain) call it with their own values.
// Everything here is pure: safe on any thread.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::sediment {

// Rheological constants of the project (the mudflow record of the sediment
// file) and of its unit system.
struct MudflowRheology {
    float MUD_VISC_COEF = 0.0f;
    float MUD_VISC_EXP = 0.0f;
    float MUD_YIELD_COEF = 0.0f;
    float MUD_YIELD_EXP = 0.0f;
    float SED_SPECIFIC_GRAVITY = 0.0f;
    float MUD_LAMINAR_K = 0.0f;         // used as given when above 1, else taken from n
    int UNITS_SWITCH = 0;               // 1 metric
    double WATER_UNIT_WEIGHT = 62.4;    // lb/ft3 or N/m3
    double MANNING_CONST = 1.486;
};

// The rheology of the model's sediment file and unit system.
MudflowRheology mudflow_rheology_of(const Model& m);

// Everything one evaluation computes; `velocity` is the result, the rest
// records the intermediate values.
struct MudflowResult {
    double velocity = 0.0;       // ft/s or m/s, positive when the signed slope is 0 or negative
    double n = 0.0;              // Manning n of the rheology (n raised by the table factor)
    double n_factor = 1.0;       // hyperconcentration factor (1 at or below Cv 0.53105)
    double viscosity = 0.0;      // eta
    double yield_stress = 0.0;   // tau_y
    double specific_weight = 0.0;  // gamma_m
    double laminar_k = 0.0;      // K
    double quad_coef = 0.0;      // w, the linear coefficient of V^2 + w V + C = 0
    double discriminant = 0.0;   // w^2 - 4 C
};

// Multiplier of the Manning n at concentration cv (1 at or below 0.53105,
// 100 at 0.615 or more, linear between the rows of the table).
double mud_n_factor(double cv);

// The rheology for Manning n `n`, depth `depth` (the flow depth, or a link's
// hydraulic radius), concentration `cv`, slope magnitude `slope` and the
// signed slope `signed_slope` (positive: the water surface rises in the
// direction of positive velocity). A depth or n of 0 or less gives velocity 0.
MudflowResult mudflow_velocity(const MudflowRheology& r, double n, double depth, double cv, double slope,
                               double signed_slope);

// Velocity of a floodplain interface of concentration cv, interface n, flow
// depth D and signed water-surface slope S (positive when the second cell's
// surface is higher): positive from the first cell to the second. `mud_n`
// receives the n of the rheology.
double MUDCALFP(const MudflowRheology& r, double cv, float n, double D, double S, double& mud_n);

// Velocity of a channel or street link, or of a channel-floodplain or
// street-floodplain exchange, written into `velocity`. `depth` is the depth
// measure of the caller (a link's hydraulic radius, an exchange's flow depth),
// `spare` is not read, `slope` is the slope magnitude and `signed_slope` gives
// the direction. Nothing else changes; in particular n does not.
void MUDCALCHAN(const MudflowRheology& r, double n, double depth, double spare, double cv, double slope,
                double& velocity, double signed_slope);

}  // namespace rivula::sediment
