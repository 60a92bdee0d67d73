#include "structures/channel_structures.h"

#include <algorithm>
#include <cmath>

#include "structures/bridge_inflow.h"
#include "structures/hydrst.h"
#include "structures/rating.h"
#include "structures/structure_sediment.h"

namespace rivula::structures {

namespace {

constexpr float BYPASS_DEPTH_FT = 1.0f;  // a joining structure is bypassed below this channel depth
constexpr float BYPASS_DEPTH_M = 0.3f;
constexpr double VOLUME_SHARE = 0.9;     // at most this share of the inflow element's water leaves in a step

int element_of(const Model& m, int cell) {
    const auto& t = m.channel.CHAN_ELEMENT_OF_CELL;
    return t.holds(cell) ? t(cell) : 0;
}

void mark_nodes(StructureState& hs, int s, int value) {
    hs.HYDSTR_CELL_ACTIVE(hs.HYDSTR_INFLOW_NODE(s)) = value;
    hs.HYDSTR_CELL_ACTIVE(hs.HYDSTR_OUTFLOW_NODE(s)) = value;
}

// Whether structure s is a channel-to-channel structure between cells c1 and c2 (either way).
bool joins(const StructureState& hs, int s, int c1, int c2) {
    if (hs.IFPORCHAN(s) != 1) return false;
    const int in = hs.HYDSTR_INFLOW_NODE(s);
    const int out = hs.HYDSTR_OUTFLOW_NODE(s);
    return (in == c1 && out == c2) || (in == c2 && out == c1);
}

bool skipped(const Model& m, int s, int ei, int eo) {
    const auto& hs = m.structures;
    const auto& ch = m.channel;
    const double hmin = m.driver.HYDRAULIC_DEPTH_MIN;
    if (ei == 0) return true;
    if (hs.IFPORCHAN(s) == 1) return ch.CHAN_DEPTH(ei) <= hmin && (eo == 0 || ch.CHAN_DEPTH(eo) <= hmin);
    return ch.CHAN_DEPTH(ei) <= hmin && m.floodplain.OVR_DEPTH(hs.HYDSTR_OUTFLOW_NODE(s)) <= hmin;
}

// A long culvert between two channel elements hands its inflow to the link
// joining them, and the link moves it into the outflow element in the same
// step: what leaves the culvert is what entered it, and it holds nothing.
void passes_at_once(StructureState& hs, int s, double q) {
    hs.HYDSTR_LC_OUTFLOW(s) = q;
    hs.HYDSTR_LC_DVOL(s) = 0.0;
}

}  // namespace

void CHAN_HYDSTR(Model& m) {
    auto& hs = m.structures;
    auto& ch = m.channel;
    const double dt = m.clock.DT;
    const float bypass_depth = m.units.metric() ? BYPASS_DEPTH_M : BYPASS_DEPTH_FT;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        const int kind = hs.IFPORCHAN(s);
        if (kind != 1 && kind != 3) continue;
        const bool long_culvert = hs.HYDSTR_LONG_CULVERT(s) == 1;
        if (long_culvert) hs.HYDSTR_NODE_FLAG(s) = 0;
        const int in = hs.HYDSTR_INFLOW_NODE(s);
        const int out = hs.HYDSTR_OUTFLOW_NODE(s);
        mark_nodes(hs, s, 0);
        hs.HYDSTR_CUR_INFLOW_NODE = in;
        hs.HYDSTR_CUR_OUTFLOW_NODE = out;
        hs.HYDSTR_Q(s, 1) = hs.HYDSTR_Q(s, 2) = 0.0;
        hs.HYDSTR_V(s, 1) = hs.HYDSTR_V(s, 2) = 0.0;
        hs.HYDSTR_BYPASSED(s) = 0;  // decided afresh each step
        if (hs.HYDSTR_SED_STEP_VOLUME.holds(s)) hs.HYDSTR_SED_STEP_VOLUME(s) = 0.0;  // mudflow: carried afresh
        if (hs.HYDSTR_DLINE_COUNT > 0 && hs.HYDSTR_DLINE_NODE(s) > 0) hs.HYDSTR_DLINE_NODE_Q(hs.HYDSTR_DLINE_NODE(s)) = 0.0f;
        const int eo = element_of(m, out);
        const int ei = element_of(m, in);
        if (skipped(m, s, ei, eo)) continue;
        if (hs.HYDSTR_BYPASS_SWITCH(s) == 1 && ch.CHAN_DEPTH(ei) < bypass_depth) {
            hs.HYDSTR_BYPASSED(s) = 1;
            continue;
        }
        const StructureFlow r = HYDRST(m, in, out, s);
        double q = r.Q;
        if (q * dt > ch.CHAN_VOLUME(ei)) {
            q = VOLUME_SHARE * ch.CHAN_VOLUME(ei) / dt;
            // the culvert routes what actually enters it
            if (long_culvert)
                long_culvert_route(m, s, q, hs.HYDSTR_LC_CELERITY(s), static_cast<float>(hs.HYDSTR_LC_AREA(s)), dt);
        }
        if (long_culvert && kind == CH_CH) passes_at_once(hs, s, q);
        // the long culvert's volume of the step is booked after the step
        if (long_culvert) hs.HYDSTR_NODE_FLAG(s) = 1;
        hs.HYDSTR_Q(s, 1) = q;
        hs.HYDSTR_V(s, 1) = r.V;
        hs.HYDSTR_V(s, 2) = -r.V;
        hs.HYDSTR_Q(s, 2) = long_culvert ? -hs.HYDSTR_LC_OUTFLOW(s) : -q;
        if (m.control.MUD == 1 && eo > 0 && ch.CHAN_SED_CONC.holds(eo) && ch.CHAN_SED_CONC.holds(ei))
            ch.CHAN_SED_CONC(eo) = ch.CHAN_SED_CONC(ei);
    }
}

bool CHAN_DISHYDST(Model& m, int c1, int c2, int k, int /*k_back*/, double& q, double& velocity) {
    auto& hs = m.structures;
    auto& ch = m.channel;
    const bool mud = m.control.MUD == 1 && !ch.CHAN_SED_FLUX_DIR.empty();
    const int e1 = element_of(m, c1);
    const int e2 = element_of(m, c2);
    // Every channel-to-channel structure joining the two elements, either way,
    // adds its discharge to the link: both ends of the link book the same sum.
    bool carried = false;
    double link_q = 0.0;
    double largest = -1.0;
    double sediment = 0.0;  // mudflow: sediment carried from e1 to e2, ft3/s or m3/s
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        if (!joins(hs, s, c1, c2)) continue;
        hs.HYDSTR_CUR_INFLOW_NODE = hs.HYDSTR_INFLOW_NODE(s);
        hs.HYDSTR_CUR_OUTFLOW_NODE = hs.HYDSTR_OUTFLOW_NODE(s);
        if (hs.HYDSTR_BYPASS_SWITCH(s) == 1 && hs.HYDSTR_BYPASSED(s) == 1) {
            mark_nodes(hs, s, 0);
            continue;
        }
        const double sign = hs.HYDSTR_INFLOW_NODE(s) == c1 ? 1.0 : -1.0;
        const double qs = sign * hs.HYDSTR_Q(s, 1);
        link_q += qs;
        if (std::fabs(qs) > largest) {
            largest = std::fabs(qs);
            velocity = sign * hs.HYDSTR_V(s, 1);
        }
        if (hs.HYDSTR_IFPORCHAN_NEG(s) == 0) mark_nodes(hs, s, 1);
        // the water carries the concentration of the structure's inflow element
        const int ei = sign > 0.0 ? e1 : e2;
        if (mud && e1 > 0 && e2 > 0) sediment += qs * ch.CHAN_SED_CONC(ei);
        carried = true;
    }
    if (!carried) return false;
    q = link_q;
    if (mud && e1 > 0 && e2 > 0) {
        ch.CHAN_SED_FLUX_DIR(e1, k) = -sediment;  // the link books the opposite at e2
        for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
            if (!joins(hs, s, c1, c2) || (hs.HYDSTR_BYPASS_SWITCH(s) == 1 && hs.HYDSTR_BYPASSED(s) == 1)) continue;
            const int ei = element_of(m, hs.HYDSTR_INFLOW_NODE(s));
            ch.CHAN_SED_CONC(element_of(m, hs.HYDSTR_OUTFLOW_NODE(s))) = ch.CHAN_SED_CONC(ei);
        }
    }
    return true;
}

void bypassed_structure_link(Model& m, int g1, int g2, double q, double velocity) {
    auto& hs = m.structures;
    const auto store = [&](int s, double sign) {
        hs.HYDSTR_Q(s, 1) = sign * q;
        hs.HYDSTR_Q(s, 2) = -sign * q;
        hs.HYDSTR_V(s, 1) = sign * velocity;
        hs.HYDSTR_V(s, 2) = -sign * velocity;
    };
    const auto bypassed = [&](int s) { return s > 0 && hs.HYDSTR_BYPASS_SWITCH(s) == 1 && hs.HYDSTR_BYPASSED(s) == 1; };
    const int s1 = hs.HYDSTR_OF_CELL.holds(g1) ? hs.HYDSTR_OF_CELL(g1) : 0;
    if (bypassed(s1) && hs.HYDSTR_INFLOW_NODE(s1) == g1 && hs.HYDSTR_OUTFLOW_NODE(s1) == g2) {
        store(s1, 1.0);
        return;
    }
    const int s2 = hs.HYDSTR_OF_CELL.holds(g2) ? hs.HYDSTR_OF_CELL(g2) : 0;
    if (bypassed(s2) && hs.HYDSTR_INFLOW_NODE(s2) == g2 && hs.HYDSTR_OUTFLOW_NODE(s2) == g1) store(s2, -1.0);
}

void channel_element_structure_terms(Model& m, int g, int e, double& volume) {
    auto& hs = m.structures;
    if (!hs.HYDSTR_CELL_KIND.holds(g)) return;
    // Every structure with a node at the element, whatever other structures
    // share it: a channel-to-floodplain structure always takes its discharge
    // out of its inflow element (no channel link carries it; the floodplain
    // node receives it in the floodplain routing), and the long culverts are
    // flagged for the booking of their volume.
    if (hs.HYDSTR_NODE_CELL.holds(g) && hs.HYDSTR_NODE_CELL(g) == 1) {
        for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
            const bool long_culvert = hs.HYDSTR_LONG_CULVERT(s) == 1;
            const bool node = hs.HYDSTR_INFLOW_NODE(s) == g || hs.HYDSTR_OUTFLOW_NODE(s) == g;
            if (hs.IFPORCHAN(s) == 1 && long_culvert && node) {
                hs.HYDSTR_NODE_FLAG(s) = 1;
            } else if (hs.IFPORCHAN(s) == 3 && hs.HYDSTR_INFLOW_NODE(s) == g) {
                volume -= hs.HYDSTR_Q(s, 1) * m.clock.DT;
                channel_to_floodplain_sediment(m, s, e);
                if (long_culvert) hs.HYDSTR_NODE_FLAG(s) = 1;
            }
        }
    }
    channel_bridge_inflow(m, g, e);
}

}  // namespace rivula::structures
