/*
 * Keeps, for each bridge, the inflow of its possible upstream nodes and turns it into a discharge
 * limit. The floodplain and channel recorders each write only for nodes of their own kind, so a
 * bridge between the two gets its entries from both. The cap reads the stored inflow and adds the
 * node's storage at the time of the call, so the recorders must have run first for it to reflect
 * the latest inflow.
 */
#include "structures/bridge_inflow.h"

#include <algorithm>

#include "structures/hydrst.h"

namespace rivula::structures {

namespace {


// Bridge number of structure s, 0 when s is no bridge.
int bridge_of(const Model& m, int s) {
    // A nonzero result is a valid index of BRIDGE_INFLOW_Q, which callers use unchecked. The
    // reverse array is tested separately.
    const auto& hs = m.structures;
    if (hs.ICURVTABLE(s) != 3 || !hs.HYDSTR_BRIDGE_NO.holds(s)) return 0;
    const int b = hs.HYDSTR_BRIDGE_NO(s);
    return b >= 1 && m.bridge.BRIDGE_INFLOW_Q.holds(b) ? b : 0;
}

// A volume that reached a node in the step, as a discharge (nothing for a loss).
double as_discharge(const Model& m, double volume) {
    // A volume of 30 over a DT of 10 gives 3; a DT of 0 gives 0 and avoids the division.
    const double dt = m.clock.DT;
    return dt > 0.0 && volume > 0.0 ? volume / dt : 0.0;
}

// Inflow into floodplain cell `cell` in the step: its positive side discharges
// and what its hydrograph and the rain brought.
double floodplain_node_inflow(const Model& m, int cell, bool seeded) {
    const auto& fp = m.floodplain;
    double q = 0.0;
    // Outgoing sides do not offset incoming ones: 4, -3 and 1 add up to 5.
    for (const double side : fp.OVR_Q_DIR.row(cell)) q += std::max(0.0, side);
    const auto& gathered = seeded ? fp.OVR_VOLUME_CHANGE : fp.OVR_INFLOW_STEP_VOLUME;
    if (gathered.holds(cell)) q += as_discharge(m, gathered(cell));
    return q;
}

// Water held by a node above its dry depth.
double node_storage(const Model& m, int node, bool channel) {
    if (channel) {
        const auto& ch = m.channel;
        const int e = ch.CHAN_ELEMENT_OF_CELL.holds(node) ? ch.CHAN_ELEMENT_OF_CELL(node) : 0;
        return e >= 1 && ch.CHAN_VOLUME.holds(e) ? std::max(0.0, ch.CHAN_VOLUME(e)) : 0.0;
    }
    const auto& fp = m.floodplain;
    if (!fp.OVR_DEPTH.holds(node) || !fp.OVR_SURFACE_AREA.holds(node)) return 0.0;
    const double tol = fp.CELL_TOL.holds(node) ? fp.CELL_TOL(node) : 0.0;
    // A depth of 0.5 with a tolerance of 0.1 on an area of 100 holds 40; below the tolerance it is
    // 0.
    return std::max(0.0, fp.OVR_DEPTH(node) - tol) * std::max(0.0, fp.OVR_SURFACE_AREA(node));
}

}  // namespace

void floodplain_bridge_inflows(Model& m, bool seeded) {
    auto& hs = m.structures;
    auto& br = m.bridge;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        const int b = bridge_of(m, s);
        if (b == 0) continue;
        const int kind = hs.IFPORCHAN(s);
        if (!inflow_node_in_channel(kind)) br.BRIDGE_INFLOW_Q(b) = floodplain_node_inflow(m, hs.HYDSTR_INFLOW_NODE(s), seeded);
        if (!outflow_node_in_channel(kind) && hs.INOUTCONT(s) == 2 && br.BRIDGE_REVERSE_INFLOW_Q.holds(b))
            br.BRIDGE_REVERSE_INFLOW_Q(b) = floodplain_node_inflow(m, hs.HYDSTR_OUTFLOW_NODE(s), seeded);
    }
}

void channel_bridge_inflow(Model& m, int g, int e) {
    auto& hs = m.structures;
    // Leaves early for cells without a structure, sparing the scan over all structures.
    if (!hs.HYDSTR_CELL_KIND.holds(g) || hs.HYDSTR_CELL_KIND(g) == 0) return;
    const auto& ch = m.channel;
    double inflow = as_discharge(m, ch.CHAN_VOLUME_CHANGE(e));
    for (int k = 1; k <= 8; ++k) inflow += std::max(0.0, ch.CHAN_Q_DIR(e, k));
    auto& br = m.bridge;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        const int b = bridge_of(m, s);
        if (b == 0) continue;
        const int kind = hs.IFPORCHAN(s);
        // The scan goes on after a match, as several bridges may share the node; each is given the
        // full inflow.
        if (inflow_node_in_channel(kind) && hs.HYDSTR_INFLOW_NODE(s) == g) br.BRIDGE_INFLOW_Q(b) = inflow;
        if (outflow_node_in_channel(kind) && hs.HYDSTR_OUTFLOW_NODE(s) == g && hs.INOUTCONT(s) == 2 &&
            br.BRIDGE_REVERSE_INFLOW_Q.holds(b))
            br.BRIDGE_REVERSE_INFLOW_Q(b) = inflow;
    }
}

double bridge_inflow_cap(const Model& m, int structure, bool reverse) {
    const auto& hs = m.structures;
    const auto& br = m.bridge;
    const int b = hs.HYDSTR_BRIDGE_NO(structure);
    const auto& recorded = reverse ? br.BRIDGE_REVERSE_INFLOW_Q : br.BRIDGE_INFLOW_Q;
    const double inflow = recorded.holds(b) ? recorded(b) : 0.0;
    const int kind = hs.IFPORCHAN.holds(structure) ? hs.IFPORCHAN(structure) : FP_FP;
    const int node = reverse ? hs.HYDSTR_OUTFLOW_NODE(structure) : hs.HYDSTR_INFLOW_NODE(structure);
    const bool channel = reverse ? outflow_node_in_channel(kind) : inflow_node_in_channel(kind);
    // With an inflow of 2, a storage of 40 and a DT of 10 the cap is 6.
    return inflow + as_discharge(m, node_storage(m, node, channel));
}

}  // namespace rivula::structures
