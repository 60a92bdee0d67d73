/*
 * Works out the exchange of water and sediment between a channel element and a floodplain cell
 * across one bank, as separate steps that hand small structs to one another. The side read from
 * the cell gives n, area and depth; the bank head gives the reference level from which the flow
 * depth is measured; depth, n and slope then give a velocity. A positive slope is return flow to
 * the channel, a negative one flow out of it. Most steps only compute, but the mudflow velocity
 * can raise the cell's stored n, the draw rewrites its depth and the sediment move changes its
 * sediment volume.
 */
#include "channel/exchange_positions.h"

#include <algorithm>
#include <cmath>

#include "model/model.h"
#include "sediment/exchange_sediment.h"
#include "sediment/mudflow.h"

namespace rivula::channel {

namespace {

// Shallow-flow blend limits of the exchange n, English and metric.
struct ShallowLimits {
    double lower;
    double upper;
    double span;
};
constexpr ShallowLimits SHALLOW_FT{0.2, 0.5, 0.3};
constexpr ShallowLimits SHALLOW_M{0.06, 0.15, 0.09};
constexpr int EXCHANGE_EVALUATIONS_MAX = 12;
// A roughness adjustment below this takes the rheology without the Froude test.
constexpr float EXCHANGE_NO_FROUDE_ADJUST = -98.0f;
// Concentration from which an exchange takes the mudflow rheology.
constexpr float EXCHANGE_MUD_CONCENTRATION = 0.2f;

}  // namespace

// A snapshot: on a multichannel cell all three values are replaced together, and the flag tells
// draw_from_floodplain which depth to write back.
FloodplainSide floodplain_side(const Model& m, int c) {
    FloodplainSide s;
    s.n = std::fabs(m.floodplain.OVR_MANNING_N(c));
    s.area = m.floodplain.OVR_SURFACE_AREA(c);
    s.depth = m.floodplain.OVR_DEPTH(c);
    const MultichannelState& mc = m.multchn;
    if (m.control.MULTCHN_SWITCH == 1 && mc.MULTCHN_FLAG.holds(c) && mc.MULTCHN_FLAG(c) == 1) {
        s.n = mc.MULTCHN_N(c);
        s.area = mc.MULTCHN_SURFACE_AREA(c);
        s.depth = mc.MULTCHN_DEPTH(c);
        s.multichannel = true;
    }
    return s;
}

// With ns = 0.2 in English units, a depth of 0.1 gives 0.1, and a depth of 0.35 gives 0.2 - 0.15 *
// 0.1 / 0.3 = 0.15. The cell's own n is a floor throughout, so a cell without a shallow n keeps
// its own.
double exchange_roughness(const Model& m, int c, double h) {
    const ShallowLimits& lim = m.units.metric() ? SHALLOW_M : SHALLOW_FT;
    const double cell_n = std::fabs(m.floodplain.OVR_MANNING_N(c));
    double n = cell_n;
    const double ns = m.floodplain.OVR_SHALLOWN.holds(c) ? static_cast<double>(m.floodplain.OVR_SHALLOWN(c)) : 0.0;
    if (h < lim.lower) {
        n = 0.5 * ns;
    } else if (h < lim.upper) {
        n = ns - (h - lim.lower) * 0.5 * ns / lim.span;
    }
    return std::max({n, cell_n, EXCHANGE_N_MIN});
}

BankHead bank_head(double hf, double hc, double y, double h, double hmin) {
    BankHead b;
    if (std::fabs(hf - hc) <= EXCHANGE_HEAD_MIN) return b;
    if (hf > hc && h <= hmin) return b;
    // With hf = 101, hc = 99 and y = 100 the head is 1 above y; with hc = 102 it is -1, measured
    // from the channel water.
    b.reference = std::max(y, hc);
    b.head = static_cast<float>(hf - b.reference);
    b.exchange = true;
    return b;
}

double bank_flow_depth(double slope, double reference, double hf, double d, double h, double hmin) {
    if (slope < 0.0 && d > hmin) return reference - hf;
    // Return flow can be no deeper than the water standing on the floodplain.
    if (slope > 0.0 && h > hmin) return std::min(hf - reference, h);
    return 0.0;
}

ExchangeFlow exchange_velocity(Model& m, int c, double n, double y, double slope, double conc, bool one_pass) {
    ExchangeFlow f{0.0, n};
    if (y <= 0.0) return f;
    const double manning = m.units.MANNING_CONST;
    if (m.control.MUD != 1) {
        f.velocity = exchange_manning_velocity(manning, n, y, slope);
        return f;
    }
    // Mudflow: a concentration of 0.2 or more takes the mudflow rheology, whose
    // velocity is negative when the slope is positive (return flow); a
    // roughness adjustment below -98 switches the Froude test of the rheology off.
    const bool rheology = conc >= static_cast<double>(EXCHANGE_MUD_CONCENTRATION);
    const sediment::MudflowRheology law = rheology ? sediment::mudflow_rheology_of(m) : sediment::MudflowRheology{};
    const bool no_froude = rheology && m.control.MANNING_N_ADJUST < EXCHANGE_NO_FROUDE_ADJUST;
    double s = std::fabs(slope);
    for (int i = 1; i <= EXCHANGE_EVALUATIONS_MAX; ++i) {
        if (rheology) {
            sediment::MUDCALCHAN(law, f.n, y, y, conc, s, f.velocity, slope);
        } else {
            f.velocity = exchange_manning_velocity(manning, f.n, y, s);
        }
        if (one_pass || no_froude) break;
        const auto froude = static_cast<float>(f.velocity / std::sqrt(m.units.GRAVITY * y));
        if (froude <= EXCHANGE_FROUDE_MAX) break;
        // Evaluation 11 halves the slope for the last evaluation, whose velocity is kept whatever
        // its Froude number.
        if (i >= EXCHANGE_EVALUATIONS_MAX - 1) s *= 0.5;
        if (i == EXCHANGE_EVALUATIONS_MAX) break;
        f.n = std::min(f.n + 0.001, EXCHANGE_MUD_N_MAX);
        double& cell_n = m.floodplain.OVR_MANNING_N(c);
        // The raised n stays in the cell after the call, so later exchanges start from it: three
        // failed tests turn 0.040 into 0.043.
        cell_n = std::min(cell_n + 0.001, EXCHANGE_MUD_N_MAX);
    }
    return f;
}

// While y is above hc, the volume s passes freely and only the excess is held to the equalising
// volume: v = 50, s = 30 and an equalising volume of 12 give 42.
double limit_return_volume(double v, double hf, double hc, double y, double s, double af, double ac) {
    if (y <= hc) return std::min(v, equalising_volume(hf - hc, af, ac));
    if (v <= s) return v;
    return std::min(v, s + equalising_volume(hf - hc, af, ac));
}

// Returns the volume really taken, which the caller must use in place of v: depth 0.5 on area 100
// yields 50 when 80 is asked. The new depth starts from the snapshot, so a second draw needs a
// fresh side.
double draw_from_floodplain(Model& m, int c, const FloodplainSide& side, double v) {
    double h = side.depth - v / side.area;
    if (h <= 0.0) {
        v = side.area * side.depth;
        h = 0.0;
    }
    if (side.multichannel) {
        m.multchn.MULTCHN_DEPTH(c) = h;
    } else {
        m.floodplain.OVR_DEPTH(c) = h;
    }
    return v;
}

void position_sediment(Model& m, int mode, int c, int element, const BankHead& head, double hf, double hc, double y,
                       const ExchangeFlow& flow, double width, double slope) {
    if (m.control.ISED != 1) return;
    sediment::ExchangeSedimentPosition sp;
    sp.mode = mode;
    sp.cell = c;
    sp.element = element;
    sp.hf = hf;
    sp.hc = hc;
    sp.reference = head.reference;
    sp.depth = y;
    sp.velocity = flow.velocity;
    sp.n = flow.n;
    sp.width = width;
    sp.slope = slope;
    sediment::exchange_sediment(m, sp);
}

// Here s is an amount and return_flow sets its direction; what one store loses the other gains, so
// their sum is unchanged.
void move_exchange_sediment(Model& m, int c, double& conveyance, double s, bool return_flow) {
    double& cell = m.sediment.OVR_SED_VOLUME(c);
    if (return_flow) {
        cell -= s;
        conveyance += s;
    } else {
        cell += s;
        conveyance -= s;
    }
}

}  // namespace rivula::channel
