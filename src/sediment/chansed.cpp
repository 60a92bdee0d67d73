// Channel bed change after an accepted step: the exchange and bed layers by
// size fraction, then the bed of the element's section.
#include <algorithm>
#include <cmath>

#include "common/table_sizing.h"
#include "model/model.h"
#include "sediment/channel_sediment.h"
#include "sediment/chansed_dialog.h"

namespace rivula::sediment {

namespace {

// Channel shapes.
constexpr int SHAPE_RECTANGULAR = 0;
constexpr int SHAPE_POWER_LAW = 1;
constexpr int SHAPE_TRAPEZOIDAL = 2;
constexpr int SHAPE_NATURAL = 3;

// Smallest step volume that changes the bed, ft3 or m3, and smallest surface, ft2 or m2.
constexpr double STEP_VOLUME_MIN = 0.001;
constexpr double SURFACE_MIN = 0.01;
// Freeboard below which no sediment enters the element (ft, m).
constexpr float FREEBOARD_FT = 1.0f, FREEBOARD_M = 0.3f;
// Bank-full depth of a filled channel and the overfill layer passed to a bank cell (ft, m).
constexpr float FILLED_DEPTH_FT = 0.5f, FILLED_DEPTH_M = 0.15f;
// Overfill depth beyond which a filled channel also raises its right bank cell (both unit systems).
constexpr float RIGHT_BANK_OVERFILL = 0.5f;
// A bank cell no larger than this takes no rise, ft2 or m2.
constexpr double BANK_AREA_MIN = 0.01;
// Exchange layer refilled below this share of its initial volume.
constexpr float REFILL_SHARE = 0.333f;
// Volumes below this carry no shares, ft3 or m3; a share at or below this blocks the fraction.
constexpr double LAYER_VOLUME_MIN = 0.001;
constexpr float BLOCK_SHARE = 0.01f;
// A natural section is reshaped when its collected mean bed change exceeds this (ft or m).
constexpr float XSEC_APPLY_CHANGE = 0.02f;


int int_at(const Table<int>& t, int i) { return t.holds(i) ? t(i) : 0; }

// The grid element's state is 0: no rigid-bed record and no freeboard.
bool erodible_cell(const SedimentState& s, int g) {
    return int_at(s.SED_CELL_BED_STATE, g) == 0 && int_at(s.SED_CELL_FREEBOARD, g) == 0;
}

// Exchange and bed layers by size fraction; returns false when the bed layer
// is exhausted (the element turns rigid and the shares stay as they were).
bool update_layers(Model& m, int G, int E) {
    SedimentState& s = m.sediment;
    const int n = std::min(s.SED_FRACTION_COUNT, SED_FRACTION_SLOTS);
    if (erodible_cell(s, G)) s.CHAN_RIGID_BED(E) = 0;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        s.CHAN_SED_FRACTION_BLOCKED(E, i) = 0;
        const double v = s.CHAN_SED_FRACTION_VOLUME(E, i);
        s.CHAN_SED_EXCH_FRACTION_VOLUME(E, i) += v;
        s.CHAN_SED_BED_FRACTION_VOLUME(E, i) = static_cast<float>(s.CHAN_SED_BED_FRACTION_VOLUME(E, i) + v);
        sum += v;
    }
    s.CHAN_SED_EXCH_VOLUME(E) = static_cast<float>(s.CHAN_SED_EXCH_VOLUME(E) + sum);
    s.CHAN_SED_BED_VOLUME(E) += sum;
    if (s.CHAN_SED_BED_VOLUME(E) < 0.0) {
        s.CHAN_RIGID_BED(E) = 1;
        return false;
    }
    if (erodible_cell(s, G) && s.CHAN_SED_EXCH_VOLUME(E) < REFILL_SHARE * s.CHAN_SED_EXCH_VOLUME_INIT(E)) {
        for (int i = 1; i <= n; ++i) {
            const double add = std::min(static_cast<double>(s.CHAN_SED_BED_FRACTION_VOLUME(E, i)),
                                        s.CHAN_SED_EXCH_FRACTION_VOLUME_INIT(E, i));
            s.CHAN_SED_EXCH_FRACTION_VOLUME(E, i) += add;
            s.CHAN_SED_EXCH_VOLUME(E) = static_cast<float>(s.CHAN_SED_EXCH_VOLUME(E) + add);
        }
    }
    float total = 0.0f;
    for (int i = 1; i <= n; ++i) total += static_cast<float>(std::max(0.0, s.CHAN_SED_EXCH_FRACTION_VOLUME(E, i)));
    const double b = s.CHAN_SED_BED_VOLUME(E);
    for (int i = 1; i <= n; ++i) {
        if (std::fabs(b) < LAYER_VOLUME_MIN) {
            s.CHAN_SED_PERCENT_FINER(E, i) = 0.0f;
            s.CHAN_SED_BED_FRACTION_VOLUME(E, i) = 0.0f;
        } else {
            s.CHAN_SED_PERCENT_FINER(E, i) = static_cast<float>(s.CHAN_SED_BED_FRACTION_VOLUME(E, i) / b);
        }
        if (static_cast<double>(total) < LAYER_VOLUME_MIN) {
            s.CHAN_SED_EXCH_PERCENT(E, i) = 0.0f;
            s.CHAN_SED_FRACTION_BLOCKED(E, i) = 1;
            continue;
        }
        const float w = static_cast<float>(std::max(0.0, s.CHAN_SED_EXCH_FRACTION_VOLUME(E, i)));
        s.CHAN_SED_EXCH_PERCENT(E, i) = w / total;
        if (s.CHAN_SED_BED_FRACTION_VOLUME(E, i) <= 0.0f || s.CHAN_SED_EXCH_PERCENT(E, i) <= BLOCK_SHARE) {
            s.CHAN_SED_FRACTION_BLOCKED(E, i) = 1;
        }
    }
    return true;
}

// Width of the channel at its current bed level B (initial bed A, top of bank D).
double bed_width(const ChannelState& ch, int E, float A, float B, float C, float D) {
    const int shape = ch.CHAN_SHAPE(E);
    if (shape == SHAPE_RECTANGULAR) return static_cast<double>(ch.CHAN_WIDTH(E));
    if (shape == SHAPE_TRAPEZOIDAL) {
        const double w = ch.CHAN_WIDTH(E);
        const double z = static_cast<double>(ch.CHAN_AREA_COEF(E)) + static_cast<double>(ch.CHAN_AREA_EXP(E));
        if (B < A) return w;
        if (B < D) return w + z * static_cast<double>(B - A);
        return w + z * static_cast<double>(C);
    }
    if (shape == SHAPE_POWER_LAW) {
        const double d = B < D ? static_cast<double>(B - A) : static_cast<double>(C);
        if (!(d > 0.0)) return 0.0;  // at or below the initial bed the section has no width
        const float brk = ch.CHAN_BREAK_DEPTH.holds(E) ? ch.CHAN_BREAK_DEPTH(E) : 0.0f;
        if (brk > 0.0f && B - A > brk) return ch.CHAN_TW_COEF2(E) * std::pow(d, static_cast<double>(ch.CHAN_TW_EXP2(E)));
        return ch.CHAN_TW_COEF(E) * std::pow(d, static_cast<double>(ch.CHAN_TW_EXP(E)));
    }
    return 0.0;
}

// A bank cell's ground after a channel passed it a layer of deposit.
void bank_bookkeeping(Model& m, int X) {
    SedimentState& s = m.sediment;
    if (!s.OVR_SED_BED_CHANGE.holds(X)) return;
    const double change = m.grid.CELL_ELEV(X) - s.CELL_ELEV_INITIAL(X);
    s.OVR_SED_BED_CHANGE(X) = change;
    s.OVR_SED_MAX_DEPOSIT(X) = std::max(s.OVR_SED_MAX_DEPOSIT(X), change);
    s.OVR_SED_MAX_SCOUR(X) = std::min(s.OVR_SED_MAX_SCOUR(X), change);
}

// Passes a deposit of depth h over the channel surface t to bank cell X:
// the cell rises by h t / its area and the sediment moves from the channel's
// account to the cell's. False when the cell is too small to take it.
bool pass_to_bank(Model& m, int E, int X, double h, double t) {
    const double area = m.floodplain.OVR_SURFACE_AREA(X);
    if (area <= BANK_AREA_MIN) return false;
    m.grid.CELL_ELEV(X) += h * t / area;
    const double moved = h * t * (1.0 - m.sediment.SED_POROSITY);
    m.channel.CHAN_SED_VOLUME(E) -= moved;
    if (m.sediment.OVR_SED_VOLUME.holds(X)) m.sediment.OVR_SED_VOLUME(X) += moved;
    bank_bookkeeping(m, X);
    return true;
}

// Deposit that lifts the bed N above the top of bank D. Returns the new bed.
float fill_channel(Model& m, int G, int E, float N, float D, float u, double width, double t, double bankfull_F) {
    ChannelState& ch = m.channel;
    SedimentState& s = m.sediment;
    const bool metric = m.units.metric();
    const float layer = metric ? FILLED_DEPTH_M : FILLED_DEPTH_FT;
    const int R = ch.CHAN_RIGHT_BANK_CELL.holds(E) ? ch.CHAN_RIGHT_BANK_CELL(E) : 0;
    if (s.CHAN_FILLED(E) == 0) {
        const float H = N - D;
        float bed = D;
        if (!pass_to_bank(m, E, G, static_cast<double>(H), t)) {
            s.CHAN_OVERFILL_DEPTH(E) += H;  // the deposit waits in the channel
        }
        if (R > 0 && D > ch.CHAN_BANKEL_RIGHT(E) && pass_to_bank(m, E, R, static_cast<double>(H), t)) bed = D - H;
        ch.CHAN_WIDTH(E) = static_cast<float>(width);
        ch.CHAN_SHAPE(E) = SHAPE_RECTANGULAR;
        s.CHAN_FILLED(E) = 1;
        ch.CHAN_BANKFULL_DEPTH(E) = static_cast<double>(layer);
        return bed;
    }
    // A layer passed to a bank cell lowers the bed by that layer, and the
    // channel is as much deeper below its banks. A channel whose deposit
    // reached its banks has no depth left below them, never a negative one.
    double bankfull = bankfull_F;
    float J = u + s.CHAN_OVERFILL_DEPTH(E);
    if (static_cast<double>(N) > m.grid.CELL_ELEV(G) && J > layer && pass_to_bank(m, E, G, static_cast<double>(layer), t)) {
        N -= layer;
        bankfull += static_cast<double>(layer);
        J = std::max(0.0f, J - layer);
    }
    s.CHAN_OVERFILL_DEPTH(E) = J;
    if (R > 0 && static_cast<double>(N) > m.grid.CELL_ELEV(R) && J > RIGHT_BANK_OVERFILL &&
        pass_to_bank(m, E, R, static_cast<double>(layer), t)) {
        N -= layer;
        bankfull += static_cast<double>(layer);
    }
    ch.CHAN_BANKFULL_DEPTH(E) = std::max(0.0, bankfull);
    return N;
}

// Bed change of a rectangular, power-law or trapezoidal element.
void prismatic_bed_change(Model& m, int G, int E) {
    ChannelState& ch = m.channel;
    SedimentState& s = m.sediment;
    const float A = ch.CHAN_BED_ELEV_ORIG(E);
    const float B = ch.CHAN_BED_ELEV(E);
    const float C = ch.CHAN_BANKFULL_DEPTH_ORIG(E);
    const float D = A + C;
    const double L = ch.CHAN_LENGTH(E);
    const double W = bed_width(ch, E, A, B, C, D);
    const double t = W * L;
    // A filled trapezoid keeps its top width; other shapes the width at the bed.
    const double filled_width =
        ch.CHAN_SHAPE(E) == SHAPE_TRAPEZOIDAL
            ? ch.CHAN_WIDTH(E) + (static_cast<double>(ch.CHAN_AREA_COEF(E)) + ch.CHAN_AREA_EXP(E)) * static_cast<double>(C)
            : W;
    const double change = ch.CHAN_SED_VOLUME_CHANGE(E);
    const double solid = 1.0 - s.SED_POROSITY;
    float u = 0.0f;
    if (std::fabs(change) > STEP_VOLUME_MIN && t > SURFACE_MIN && solid > 0.0) {
        u = static_cast<float>(change / solid / t);
    }
    const bool inflow_node = m.floodplain.INFLOW_NODE_FLAG.holds(G) && m.floodplain.INFLOW_NODE_FLAG(G) == 1;
    if (s.SED_INFLOW_BED_SWITCH == 0 && inflow_node) u = 0.0f;
    float N = B + u;
    const double F = ch.CHAN_BANKFULL_DEPTH(E) - static_cast<double>(u);
    const float freeboard = m.units.metric() ? FREEBOARD_M : FREEBOARD_FT;
    s.SED_CELL_FREEBOARD(G) = D - N >= freeboard ? 0 : SED_FREEBOARD_STATE;
    if (N > D) {
        N = fill_channel(m, G, E, N, D, u, filled_width, t, F);
    } else {
        ch.CHAN_BANKFULL_DEPTH(E) = F;
    }
    const double I = static_cast<double>(N - A);
    ch.CHAN_SED_VOLUME_CHANGE(E) = 0.0;
    ch.CHAN_SED_BED_CHANGE(E) = I;
    ch.CHAN_BED_ELEV(E) = N;
    // Scour limit: deeper than the cell's limit below the initial bed makes the
    // bed rigid; otherwise it is rigid only by a rigid-bed record or an
    // exhausted bed layer.
    const double limit = s.OVR_SCOURDEP.holds(G) ? s.OVR_SCOURDEP(G) : 0.0;
    const bool record = s.SED_RIGID_COUNT > 0 && int_at(s.SED_CELL_BED_STATE, G) == 1;
    const bool exhausted = s.CHAN_SED_BED_VOLUME.holds(E) && s.SED_SIZE_FRACTION_SWITCH == 1 &&
                           s.CHAN_SED_BED_VOLUME(E) < 0.0;
    if (limit > 0.0 && -I > limit) {
        s.CHAN_RIGID_BED(E) = 1;
    } else {
        s.CHAN_RIGID_BED(E) = record || exhausted ? 1 : 0;
    }
    ch.CHAN_SED_MAX_DEPOSIT(E) = std::max(ch.CHAN_SED_MAX_DEPOSIT(E), I);
    ch.CHAN_SED_MAX_SCOUR(E) = std::min(ch.CHAN_SED_MAX_SCOUR(E), I);
}

// A natural section collects its volume until it amounts to a mean bed
// change above XSEC_APPLY_CHANGE, then the section is reshaped with it.
void natural_bed_change(Model& m, int E) {
    ChannelState& ch = m.channel;
    SedimentState& s = m.sediment;
    const double V = s.CHAN_XSEC_SED_VOLUME(E) + ch.CHAN_SED_VOLUME_CHANGE(E);
    const double solid = 1.0 - s.SED_POROSITY;
    const double Vb = solid > 0.0 ? V / solid : 0.0;
    ch.CHAN_SED_VOLUME_CHANGE(E) = 0.0;
    const double area = ch.CHAN_SURFACE_AREA(E);
    const auto M = static_cast<float>(area > 0.0 ? Vb / area : 0.0);
    if (std::fabs(M) > XSEC_APPLY_CHANGE) {
        s.CHAN_XSEC_SED_VOLUME(E) = Vb;
        XSECSED(m, E);
        // A section the spreading could not take keeps its volume (as sediment).
        s.CHAN_XSEC_SED_VOLUME(E) = s.CHAN_XSEC_SED_VOLUME(E) != 0.0 ? V : 0.0;
    } else {
        s.CHAN_XSEC_SED_VOLUME(E) = V;
    }
}

}  // namespace

void CHANSED(Model& m, int G, int E) {
    ChannelState& ch = m.channel;
    SedimentState& s = m.sediment;
    ch.CHAN_SED_VOLUME(E) += ch.CHAN_SED_VOLUME_CHANGE(E);
    const bool fractions = s.SED_SIZE_FRACTION_SWITCH == 1 && s.SED_FRACTION_COUNT >= 1 &&
                           s.CHAN_SED_FRACTION_VOLUME.rows() >= static_cast<std::size_t>(E);
    if (fractions) {
        update_layers(m, G, E);
        note_sediment_dialog(m, G, E);  // at display times, also after an exhausted bed layer
    }
    const int shape = ch.CHAN_SHAPE(E);
    if (shape == SHAPE_NATURAL) {
        natural_bed_change(m, E);
    } else if (shape == SHAPE_RECTANGULAR || shape == SHAPE_POWER_LAW || shape == SHAPE_TRAPEZOIDAL) {
        prismatic_bed_change(m, G, E);
    } else {
        ch.CHAN_SED_VOLUME_CHANGE(E) = 0.0;
    }
}

void channel_sediment_update(Model& m) {
    if (m.control.ISED != 1) return;
    ChannelState& ch = m.channel;
    if (ch.CHAN_SED_VOLUME_CHANGE.size() < count_of(ch.CHAN_ELEMENT_COUNT)) return;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        if (ch.CHAN_OUTFLOW_FLAG(e) == 1) continue;
        if (channel_bed_movable(m, e)) {
            CHANSED(m, ch.CHAN_GRID_ELEMENT(e), e);
        } else {
            // A fixed bed keeps what reached it; it passes it on within that store.
            ch.CHAN_SED_VOLUME(e) += ch.CHAN_SED_VOLUME_CHANGE(e);
            ch.CHAN_SED_VOLUME_CHANGE(e) = 0.0;
        }
    }
}

}  // namespace rivula::sediment
