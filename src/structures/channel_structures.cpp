#include "structures/channel_structures.h"

#include <algorithm>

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

bool skipped(const Model& m, int s, int ei, int eo) {
    const auto& hs = m.structures;
    const auto& ch = m.channel;
    const double hmin = m.driver.HYDRAULIC_DEPTH_MIN;
    if (ei == 0) return true;
    if (hs.IFPORCHAN(s) == 1) return ch.CHAN_DEPTH(ei) <= hmin && (eo == 0 || ch.CHAN_DEPTH(eo) <= hmin);
    return ch.CHAN_DEPTH(ei) <= hmin && m.floodplain.OVR_DEPTH(hs.HYDSTR_OUTFLOW_NODE(s)) <= hmin;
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

bool CHAN_DISHYDST(Model& m, int c1, int c2, int k, int k_back, double& q, double& velocity) {
    auto& hs = m.structures;
    auto& ch = m.channel;
    const bool mud = m.control.MUD == 1 && !ch.CHAN_SED_FLUX_DIR.empty();
    const int s = hs.HYDSTR_OF_CELL(c1);
    if (s != 0) {
        const int in = hs.HYDSTR_INFLOW_NODE(s);
        const int out = hs.HYDSTR_OUTFLOW_NODE(s);
        hs.HYDSTR_CUR_INFLOW_NODE = in;
        hs.HYDSTR_CUR_OUTFLOW_NODE = out;
        const int ei = element_of(m, in);
        const int eo = element_of(m, out);
        if (hs.HYDSTR_BYPASS_SWITCH(s) == 1 && hs.HYDSTR_BYPASSED(s) == 1) {
            mark_nodes(hs, s, 0);
            return false;
        }
        const bool forward = c1 == in && c2 == out;
        const bool backward = c1 == out && c2 == in;
        if (!forward && !backward) return false;
        q = forward ? hs.HYDSTR_Q(s, 1) : -hs.HYDSTR_Q(s, 1);
        velocity = forward ? hs.HYDSTR_V(s, 1) : -hs.HYDSTR_V(s, 1);
        if (hs.HYDSTR_IFPORCHAN_NEG(s) == 0) mark_nodes(hs, s, 1);
        if (mud && ei > 0 && eo > 0) {
            if (forward) {
                ch.CHAN_SED_CONC(eo) = ch.CHAN_SED_CONC(ei);
                ch.CHAN_SED_FLUX_DIR(ei, k) = -(hs.HYDSTR_Q(s, 1) * ch.CHAN_SED_CONC(ei));
            } else {
                ch.CHAN_SED_FLUX_DIR(eo, k_back) = q * ch.CHAN_SED_CONC(eo);
                ch.CHAN_SED_CONC(eo) = ch.CHAN_SED_CONC(ei);
            }
        }
        return true;
    }
    // The link leads into the channel node of a channel-to-floodplain structure.
    if (hs.HYDSTR_CELL_KIND(c2) != 4) return false;
    const int s2 = hs.HYDSTR_OF_CELL(c2);
    if (s2 == 0) return false;
    q = hs.HYDSTR_Q(s2, 1);
    velocity = hs.HYDSTR_V(s2, 1);
    mark_nodes(hs, s2, 1);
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
    const int kind = hs.HYDSTR_CELL_KIND(g);
    const bool idle = hs.HYDSTR_CELL_ACTIVE(g) == 0;
    const auto node_of = [&](int s) { return hs.HYDSTR_INFLOW_NODE(s) == g || hs.HYDSTR_OUTFLOW_NODE(s) == g; };
    if (kind == 2 && idle) {
        for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
            if (hs.HYDSTR_LONG_CULVERT(s) == 1 && hs.IFPORCHAN(s) == 1 && node_of(s)) hs.HYDSTR_NODE_FLAG(s) = 1;
        }
    } else if (kind == 4 && idle) {
        // Channel-to-floodplain structures take their discharge out of the element;
        // the floodplain node receives it in the floodplain routing.
        for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
            if (hs.IFPORCHAN(s) != 3 || hs.HYDSTR_INFLOW_NODE(s) != g) continue;
            volume -= hs.HYDSTR_Q(s, 1) * m.clock.DT;
            channel_to_floodplain_sediment(m, s, e);
            if (hs.HYDSTR_LONG_CULVERT(s) == 1) hs.HYDSTR_NODE_FLAG(s) = 1;
        }
    }
    channel_bridge_inflow(m, g, e);
}

}  // namespace rivula::structures
