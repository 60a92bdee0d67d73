/*
 * Handles the floodplain boundary cells after an accepted step: water leaving at outflow nodes,
 * and cells whose level a stage table prescribes. The first pass turns the neighbours' discharges
 * into a discharge and a volume per node. A later pass books those volumes and only then replaces
 * each node's depth by one drawn from its surroundings, so the first must have run in the same
 * step. The routines in the inner namespace work on spans alone; the Model routines below fill
 * those spans, check their lengths and carry the totals back. Cell and node numbers are 1-based,
 * while the spans are indexed from 0.
 */
#include "floodplain/outflow_nodes.h"

#include <algorithm>
#include <cstddef>

#include "common/directions.h"
#include "model/model.h"

namespace rivula::floodplain {

namespace {

constexpr float STAGE_MIN_DEPTH = 0.01f;  // ft or m: a stage closer to the ground is ignored


// Number 0 stands for a missing neighbour, so this test covers both the grid edge and a bad cell
// number. It must come before any `c - 1` index.
bool valid_cell(int c, std::size_t cells) { return c >= 1 && static_cast<std::size_t>(c) <= cells; }

// Weights of a neighbour's bed change and of the cell beyond it when an
// outflow node's bed follows its neighbours; divided by their sum, so that a
// uniformly aggrading reach lifts the node by the same amount.
constexpr double NODE_BED_NEAR_WEIGHT = 0.275;
constexpr double NODE_BED_FAR_WEIGHT = 0.775;

// A cell's bed change since the start of the run.
double bed_change_of(const OutflowDepthView& v, std::size_t i) { return v.CELL_ELEV[i] - v.CELL_ELEV_INITIAL[i]; }

// The bed change that neighbour n (in direction d of the node) passes on to the node.
double node_bed_change_from(const OutflowDepthView& v, int n, int d, std::size_t cells) {
    // Both beds are read as they stand now. A far cell that is itself an outflow node handled
    // earlier in the same pass therefore contributes its new bed.
    const auto ni = static_cast<std::size_t>(n - 1);
    const double near = bed_change_of(v, ni);
    const int far = v.NEIGHBOR[ni * 8 + static_cast<std::size_t>(d - 1)];
    if (!valid_cell(far, cells)) return near;
    const double beyond = bed_change_of(v, static_cast<std::size_t>(far - 1));
    // With a near change of 0.1 and 0.4 beyond it, the node receives (0.0275 + 0.31) / 1.05, about
    // 0.321. Equal changes come back unchanged.
    return (NODE_BED_NEAR_WEIGHT * near + NODE_BED_FAR_WEIGHT * beyond) / (NODE_BED_NEAR_WEIGHT + NODE_BED_FAR_WEIGHT);
}

// The cell table holds the inflow type plus one, which leaves 0 free for cells without an inflow
// node.
bool withdrawal_kind(int kind) { return kind == INFLOW_TYPE_WITHDRAWAL + 1 || kind == INFLOW_TYPE_WITHDRAWAL_2 + 1; }

// What the structures at a node cell delivered into it in the step (negative:
// drew from it): the cell's net discharge from the structures' node pass less
// its side discharges, summed in the order the cell pass sums them. The node's
// depth is set from its neighbours afterwards, so this water must leave (or
// enter) the grid with the node's discharge.
double structure_delivery(const OutflowView& v, std::size_t ci) {
    // With structures off, OVR_HYDSTR_QNET is an empty span and the result is 0.
    if (value_or_zero(v.HYDSTR_CELL_TERM, ci) != 1 || ci >= v.OVR_HYDSTR_QNET.size()) return 0.0;
    const double* q = &v.OVR_Q_DIR[ci * 8];
    // Floating-point sums depend on their order. Another order could leave a rounding remainder
    // that would pass for structure flow. With a net discharge of 5 and sides summing to 3, the
    // structures delivered 2.
    double sides = q[0];
    for (int j = 1; j < 8; ++j) sides += q[j];
    return v.OVR_HYDSTR_QNET[ci] - sides;
}

}  // namespace

double outflow_node_discharges(const OutflowView& v, const OutflowParams& p) {
    // The shortest of the three tables limits the loop, so they can be indexed without further
    // tests. The optional tables are tested at each use.
    const std::size_t nodes = std::min({v.OUTFLOW_NODE_CELL.size(), v.OUTFLOW_NODE_Q.size(), v.OUTFLOW_STEP_VOL.size()});
    const std::size_t cells = v.NEIGHBOR.size() / 8;
    const bool mud = p.MUD == 1 && v.OVR_CV.size() >= cells;
    double entered = 0.0;
    for (std::size_t k = 0; k < nodes; ++k) {
        // Cleared before the cell number is tested, so that a skipped node shows zero and not the
        // values of the previous step.
        v.OUTFLOW_NODE_Q[k] = 0.0;
        v.OUTFLOW_STEP_VOL[k] = 0.0;
        if (k < v.OUTFLOW_WATER_VOL.size()) v.OUTFLOW_WATER_VOL[k] = 0.0;
        const int c = v.OUTFLOW_NODE_CELL[k];
        if (!valid_cell(c, cells)) continue;
        const auto ci = static_cast<std::size_t>(c - 1);
        double Q = 0.0;
        double s = 0.0;
        for (int d = 1; d <= 8; ++d) {
            const int n = v.NEIGHBOR[ci * 8 + static_cast<std::size_t>(d - 1)];
            if (!valid_cell(n, cells)) continue;
            const auto ni = static_cast<std::size_t>(n - 1);
            // Two free outflow nodes exchange nothing in this sum. A neighbour that is also a
            // time-stage cell does count.
            if (value_or_zero(v.OVR_OUTFLOW_NODE, ni) == 1 && value_or_zero(v.OVR_STAGE_NODE, ni) == 0) continue;
            // Read from the neighbour's slot that faces the node. Values there are positive into
            // the neighbour, so a stored -3 means 3 flowing to the node, hence the subtraction.
            const double q = v.OVR_Q_DIR[ni * 8 + static_cast<std::size_t>(opposite_direction(d) - 1)];
            Q -= q;
            if (mud) s -= v.OVR_CV[ni] * q;
        }
        Q += structure_delivery(v, ci);
        // At a withdrawal cell the grid loses what the withdrawals took.
        if (p.INFLOW_FP_NODE_COUNT > 0 && withdrawal_kind(value_or_zero(v.OVR_INFLOW_KIND, ci))) {
            // Replaces the sum over neighbours and structures; it is not added to it. Several
            // inflow nodes may name the same cell, and their rates add up.
            Q = 0.0;
            const std::size_t in_nodes =
                std::min({static_cast<std::size_t>(p.INFLOW_FP_NODE_COUNT), v.KHIN.size(), v.INFLOW_DIVERT_RATE.size()});
            for (std::size_t j = 0; j < in_nodes; ++j) {
                if (v.KHIN[j] == c) Q += v.INFLOW_DIVERT_RATE[j];
            }
            // A withdrawal is booked with concentration 0, so in mudflow runs its whole volume
            // counts as water.
            s = 0.0;
        }
        if (mud) {
            // Guards the division below. In mudflow runs a node with no net outflow keeps zero
            // discharge and volumes, and adds nothing to the returned volume.
            if (Q <= 0.0) {
                if (k < v.OUTFLOW_NODE_CONC.size()) v.OUTFLOW_NODE_CONC[k] = 0.0;
                continue;
            }
            // Discharge-weighted mean: 3 at concentration 0.2 and 1 at 0.4 give s = 1.0 and Q = 4,
            // so 0.25. With DT = 2 the step volume is 8, of which 6 is water.
            const double conc = s / Q;
            if (k < v.OUTFLOW_NODE_CONC.size()) v.OUTFLOW_NODE_CONC[k] = conc;
            if (k < v.OUTFLOW_WATER_VOL.size()) v.OUTFLOW_WATER_VOL[k] = p.DT * Q * (1.0 - conc);
        }
        v.OUTFLOW_NODE_Q[k] = Q;
        if (Q > 0.0) {
            v.OUTFLOW_STEP_VOL[k] = p.DT * Q;
        } else if (Q < 0.0) {
            // The node's step volume stays 0 here, so entering water reaches the caller through
            // the return value and is not booked as negative outflow.
            entered += -Q * p.DT;
        }
    }
    return entered;
}

void outflow_node_depths(const OutflowDepthView& v, int mud, OutflowTotals& totals) {
    const std::size_t nodes = std::min(v.OUTFLOW_NODE_CELL.size(), v.OUTFLOW_STEP_VOL.size());
    const std::size_t cells = v.NEIGHBOR.size() / 8;
    // False outside sediment runs, where both spans are empty; beds are then left alone.
    const bool bed = v.CELL_ELEV_INITIAL.size() >= cells && v.OVR_SED_BED_CHANGE.size() >= cells;
    for (std::size_t k = 0; k < nodes; ++k) {
        const int c = v.OUTFLOW_NODE_CELL[k];
        if (!valid_cell(c, cells)) continue;
        const auto ci = static_cast<std::size_t>(c - 1);
        // This comes before the booking, so a time-stage node adds nothing to the outflow totals
        // here.
        if (value_or_zero(v.OVR_STAGE_NODE, ci) == 1) continue;

        double w = v.OUTFLOW_STEP_VOL[k];
        if (mud == 1) {
            totals.OUTFLOW_FP_VOL_BULKED += v.OUTFLOW_STEP_VOL[k];
            // OUTFLOW_WATER_VOL is filled in mudflow runs only. Water runs must book
            // OUTFLOW_STEP_VOL itself, as `w` does by default.
            w = k < v.OUTFLOW_WATER_VOL.size() ? v.OUTFLOW_WATER_VOL[k] : 0.0;
        }
        totals.OUTFLOW_FP_VOL += w;

        // An inflow node has its volume booked above but keeps the depth and bed it has.
        if (value_or_zero(v.OVR_INFLOW_KIND, ci) >= 1) continue;
        // Depths are summed and averaged in single precision. Widening these two variables would
        // change the resulting depths in their last digits.
        float sum = 0.0f;
        float count = 0.0f;
        double bed_sum = 0.0;
        const double ground = v.CELL_ELEV[ci];
        for (int d = 1; d <= 8; ++d) {
            const int n = v.NEIGHBOR[ci * 8 + static_cast<std::size_t>(d - 1)];
            if (!valid_cell(n, cells)) continue;
            const auto ni = static_cast<std::size_t>(n - 1);
            if (value_or_zero(v.OVR_OUTFLOW_NODE, ni) == 1 && value_or_zero(v.OVR_STAGE_NODE, ni) == 0) continue;
            if (value_or_zero(v.CHAN_INTERIOR_CELL, ni) > 0) continue;
            // `ground` is the node's elevation before this pass moves its bed. The negated form
            // also drops a neighbour whose water surface is not a number.
            if (!(static_cast<double>(v.OVR_WSE[ni]) >= ground)) continue;
            const double depth = v.OVR_DEPTH[ni];
            // A depth equal to the tolerance still counts as wet.
            if (depth < v.CELL_TOL[ni]) continue;
            sum += static_cast<float>(depth);
            count += 1.0f;
            if (bed) bed_sum += node_bed_change_from(v, n, d, cells);
        }
        // Neighbours 0.4 and 0.6 deep give 0.5. With none counted the node is left dry.
        const double depth = count > 0.0f ? static_cast<double>(sum / count) : 0.0;
        if (bed) {
            const double change = count > 0.0f ? bed_sum / static_cast<double>(count) : 0.0;
            // Set from the starting elevation each time, not added to the current bed, so changes
            // do not pile up from step to step.
            v.CELL_ELEV[ci] = v.CELL_ELEV_INITIAL[ci] + change;
            v.OVR_SED_BED_CHANGE[ci] = change;
        }
        v.OVR_DEPTH[ci] = depth;
        // Must follow the bed update, since the water surface stands on the new bed.
        v.OVR_WSE[ci] = static_cast<float>(v.CELL_ELEV[ci] + depth);
    }
}

double stage_at(std::span<const float> rows, int pairs, double time) {
    const int n = std::min(pairs, static_cast<int>(rows.size() / 2));
    if (n <= 0) return 0.0;
    // Row r is 1-based and fills two entries, time and then stage: row 3 is at indices 4 and 5.
    auto t = [&](int r) { return static_cast<double>(rows[static_cast<std::size_t>(2 * (r - 1))]); };
    auto s = [&](int r) { return static_cast<double>(rows[static_cast<std::size_t>(2 * (r - 1) + 1)]); };
    if (time < t(1)) return s(1);
    for (int r = 2; r <= n; ++r) {
        // Both ends are included, so a time shared by two rows is normally caught by the earlier
        // interval and gives the first of their stages.
        if (t(r - 1) <= time && time <= t(r)) {
            const double len = t(r) - t(r - 1);
            // Avoids dividing by zero. With ascending times this is reached when the first two
            // rows share a time, and the second row's stage is taken.
            if (!(len > 0.0)) return s(r);
            // Between rows (1 h, 10) and (3 h, 14), time 1.5 gives 10 + 4 * 0.5 / 2 = 11.
            return s(r - 1) + (s(r) - s(r - 1)) * (time - t(r - 1)) / len;
        }
    }
    return s(n);
}

void time_stage_cells(const TimeStageView& v, double time, double& added, double& removed) {
    added = 0.0;
    removed = 0.0;
    const std::size_t nodes = std::min({v.TIMESTAGE_NODE.size(), v.STAGE_BC_CHANNEL.size(), v.TIMESTAGE_PAIRS.size()});
    const std::size_t cells = v.OVR_DEPTH.size();
    const auto per = static_cast<std::size_t>(std::max(v.rows_per_node, 0)) * 2;
    for (std::size_t i = 0; i < nodes; ++i) {
        if (v.STAGE_BC_CHANNEL[i] != 0) continue;  // the stage of the cell's channel element
        const int c = v.TIMESTAGE_NODE[i];
        // Each node owns a fixed block of `per` entries. The block must lie wholly inside the
        // table before it is cut out, even when the node uses fewer rows.
        if (!valid_cell(c, cells) || per == 0 || (i + 1) * per > v.TIMESTAGE_TABLE.size()) continue;
        const auto ci = static_cast<std::size_t>(c - 1);
        const int pairs = std::min(v.TIMESTAGE_PAIRS[i], v.rows_per_node);
        if (pairs <= 0) continue;
        const double stage = stage_at(v.TIMESTAGE_TABLE.subspan(i * per, per), pairs, time);
        const double e = stage - v.CELL_ELEV[ci];
        // The stage can lift a cell's water surface but not draw it down; a lower stage leaves the
        // cell to the routing.
        if (e < static_cast<double>(STAGE_MIN_DEPTH) || stage < static_cast<double>(v.OVR_WSE[ci])) continue;
        // The boundary puts in (or takes out) the difference between the stage depth
        // and the depth the step left in the cell.
        const double w = (e - v.OVR_DEPTH[ci]) * v.OVR_SURFACE_AREA[ci];
        // Ground 100, stage 102.5, depth 2 and area 400 give 0.5 * 400 = 200 added. Since a lower
        // stage was rejected above, a negative volume arises only where the stored water surface
        // and ground plus depth disagree, as by rounding. `removed` collects it as a positive
        // amount.
        if (w > 0.0) {
            added += w;
        } else {
            removed -= w;
        }
        // Overwritten only after the volume has been taken from the old depth. Depth and water
        // surface must change together.
        v.OVR_DEPTH[ci] = e;
        v.OVR_WSE[ci] = static_cast<float>(stage);
        if (i < v.TIMESTAGE_FP_WSE.size()) v.TIMESTAGE_FP_WSE[i] = static_cast<float>(stage);
        if (ci < v.OVR_STAGE_DEPTH_PREV.size()) v.OVR_STAGE_DEPTH_PREV[ci] = e;
        if (ci < v.OVR_VOLUME_CHANGE.size()) v.OVR_VOLUME_CHANGE[ci] = 0.0;
    }
}

}  // namespace rivula::floodplain

namespace rivula {

namespace {

std::span<const int> node_cells(const Model& m) {
    const auto& t = m.outflow.OUTFLOW_NODE_CELL;
    // A negative count becomes 0, and a table longer than the count is cut to the nodes in use.
    const auto n = static_cast<std::size_t>(std::max(m.outflow.OUTFLOW_NODE_COUNT, 0));
    return std::span<const int>(t.data(), std::min(n, t.size()));
}


}  // namespace

void update_outflow_node_discharges(Model& m) {
    OutflowState& o = m.outflow;
    const std::span<const int> cells = node_cells(m);
    if (cells.empty()) return;
    // The tables are sized before any span is taken from them, because growing a table may move
    // its storage.
    ensure_at_least(o.OUTFLOW_NODE_Q, cells.size());
    ensure_at_least(o.OUTFLOW_STEP_VOL, cells.size());
    ensure_at_least(o.OUTFLOW_WATER_VOL, cells.size());
    ensure_at_least(o.OUTFLOW_NODE_CONC, cells.size());

    floodplain::OutflowView v;
    v.OUTFLOW_NODE_CELL = cells;
    v.NEIGHBOR = std::span<const int>(m.grid.NEIGHBOR.data(), m.grid.NEIGHBOR.size());
    v.OVR_OUTFLOW_NODE = m.floodplain.OVR_OUTFLOW_NODE.span();
    v.OVR_STAGE_NODE = m.floodplain.OVR_STAGE_NODE.span();
    v.OVR_INFLOW_KIND = m.floodplain.OVR_INFLOW_KIND.span();
    // The sums index eight slots per cell without a bounds test, so a shorter discharge table ends
    // the update here.
    if (m.floodplain.OVR_Q_DIR.size() < v.NEIGHBOR.size()) return;
    v.OVR_Q_DIR = std::span<const double>(m.floodplain.OVR_Q_DIR.data(), m.floodplain.OVR_Q_DIR.size());
    if (m.control.MUD == 1) v.OVR_CV = m.sediment.OVR_CV.span();
    v.KHIN = m.inflow.KHIN.span();
    v.INFLOW_NODE_TYPE = m.inflow.INFLOW_NODE_TYPE.span();
    v.INFLOW_DIVERT_RATE = m.inflow.INFLOW_DIVERT_RATE.span();
    if (m.control.HYDSTR_SWITCH == 1) {
        v.HYDSTR_CELL_TERM = m.structures.HYDSTR_CELL_TERM.span();
        v.OVR_HYDSTR_QNET = m.structures.OVR_HYDSTR_QNET.span();
    }
    v.OUTFLOW_NODE_Q = o.OUTFLOW_NODE_Q.span();
    v.OUTFLOW_STEP_VOL = o.OUTFLOW_STEP_VOL.span();
    v.OUTFLOW_WATER_VOL = o.OUTFLOW_WATER_VOL.span();
    v.OUTFLOW_NODE_CONC = o.OUTFLOW_NODE_CONC.span();

    floodplain::OutflowParams p;
    p.DT = m.clock.DT;
    p.TIME = m.clock.TIME;
    p.MUD = m.control.MUD;
    p.ICHANNEL = m.control.ICHANNEL;
    p.INFLOW_FP_NODE_COUNT = m.inflow.INFLOW_FP_NODE_COUNT;
    m.driver.STARTING_WS_VOLUME += floodplain::outflow_node_discharges(v, p);
}

void OUTFLOW_NODE_DEPTH(Model& m) {
    OutflowState& o = m.outflow;
    const std::span<const int> cells = node_cells(m);
    // A volume table shorter than the node list means the discharge pass has not prepared it. The
    // return skips the street volumes as well.
    if (cells.empty() || o.OUTFLOW_STEP_VOL.size() < cells.size()) return;
    floodplain::OutflowDepthView v;
    v.OUTFLOW_NODE_CELL = cells;
    v.NEIGHBOR = std::span<const int>(m.grid.NEIGHBOR.data(), m.grid.NEIGHBOR.size());
    v.OVR_OUTFLOW_NODE = m.floodplain.OVR_OUTFLOW_NODE.span();
    v.OVR_STAGE_NODE = m.floodplain.OVR_STAGE_NODE.span();
    v.OVR_INFLOW_KIND = m.floodplain.OVR_INFLOW_KIND.span();
    if (m.control.ICHANNEL == 1) v.CHAN_INTERIOR_CELL = m.channel.CHAN_INTERIOR_CELL.span();
    v.CELL_ELEV = m.grid.CELL_ELEV.span();
    v.CELL_TOL = m.floodplain.CELL_TOL.span();
    if (m.control.ISED == 1) {
        v.CELL_ELEV_INITIAL = m.sediment.CELL_ELEV_INITIAL.span();
        v.OVR_SED_BED_CHANGE = m.sediment.OVR_SED_BED_CHANGE.span();
    }
    v.OVR_DEPTH = m.floodplain.OVR_DEPTH.span();
    v.OVR_WSE = m.floodplain.OVR_WSE.span();
    v.OUTFLOW_STEP_VOL = o.OUTFLOW_STEP_VOL.span();
    v.OUTFLOW_WATER_VOL = o.OUTFLOW_WATER_VOL.span();
    const std::size_t n = m.floodplain.OVR_DEPTH.size();
    // The depth pass indexes these tables by cell number without testing them, so their lengths
    // are settled here once.
    if (m.grid.CELL_ELEV.size() < n || m.floodplain.CELL_TOL.size() < n || m.floodplain.OVR_WSE.size() < n ||
        v.NEIGHBOR.size() < n * 8) {
        return;
    }
    floodplain::OutflowTotals t;
    // Starts from the running totals, because the pass adds to what it is given and the results
    // are then written back over them.
    t.OUTFLOW_FP_VOL = m.driver.OUTFLOW_FP_VOL;
    t.OUTFLOW_FP_VOL_BULKED = m.balance.OUTFLOW_FP_VOL_BULKED;
    floodplain::outflow_node_depths(v, m.control.MUD, t);
    m.driver.OUTFLOW_FP_VOL = t.OUTFLOW_FP_VOL;
    m.balance.OUTFLOW_FP_VOL_BULKED = t.OUTFLOW_FP_VOL_BULKED;
    // The channel outflow nodes join with the channel component.
    street_outflow_volumes(m);
}

void street_outflow_volumes(Model& m) {
    if (m.control.STREET_SWITCH != 1 || m.street.STREET_ELEMENT_COUNT < 1) return;
    const StreetState& st = m.street;
    const OutflowState& o = m.outflow;
    const int nodes = std::min<int>(o.OUTFLOW_NODE_COUNT, static_cast<int>(st.STR_OUTFLOW_VOLUME.size()));
    const bool mud = m.control.MUD == 1 && !st.STR_SED_CONC.empty();
    for (int i = 1; i <= nodes; ++i) {
        // A missing node or cell entry becomes 0, which leads to street element 0 and the node is
        // skipped.
        const int cell = o.OUTFLOW_NODE_CELL.holds(i) ? o.OUTFLOW_NODE_CELL(i) : 0;
        const int s = st.STR_ELEMENT_OF_CELL.holds(cell) ? st.STR_ELEMENT_OF_CELL(cell) : 0;
        if (s == 0) continue;
        double v = st.STR_OUTFLOW_VOLUME(i);
        if (mud) {
            // The full mixture is booked before `v` is cut to its water part: 10 at concentration
            // 0.3 adds 10 here and 7 to OUTFLOW_FP_VOL.
            m.balance.OUTFLOW_FP_VOL_BULKED += v;
            v *= 1.0 - static_cast<double>(st.STR_SED_CONC(s));
        }
        if (m.control.ISED == 1 && st.STR_OUTFLOW_SED_VOLUME.holds(i)) {
            m.sediment.SED_OUTFLOW_STREET_VOLUME += st.STR_OUTFLOW_SED_VOLUME(i);
        }
        m.driver.OUTFLOW_FP_VOL += v;
    }
}

void update_time_stage_cells(Model& m) {
    OutflowState& o = m.outflow;
    if (o.STAGE_BC_COUNT <= 0) return;
    const auto nodes = static_cast<std::size_t>(o.STAGE_BC_COUNT);
    auto first = [nodes](auto& table) { return std::span(table.data(), std::min(nodes, table.size())); };
    floodplain::TimeStageView v;
    v.TIMESTAGE_NODE = first(o.TIMESTAGE_NODE);
    v.STAGE_BC_CHANNEL = first(o.STAGE_BC_CHANNEL);
    v.TIMESTAGE_PAIRS = first(o.TIMESTAGE_PAIRS);
    // The table is passed on flat, so its last extent must be the time and stage pair. Otherwise
    // rows_per_node stays 0 and every node is skipped.
    if (!o.TIMESTAGE_TABLE.empty() && o.TIMESTAGE_TABLE.extent3() == 2) {
        v.TIMESTAGE_TABLE = std::span<const float>(&o.TIMESTAGE_TABLE(1, 1, 1), o.TIMESTAGE_TABLE.size());
        v.rows_per_node = static_cast<int>(o.TIMESTAGE_TABLE.extent2());
    }
    v.CELL_ELEV = m.grid.CELL_ELEV.span();
    v.OVR_SURFACE_AREA = m.floodplain.OVR_SURFACE_AREA.span();
    v.OVR_DEPTH = m.floodplain.OVR_DEPTH.span();
    v.OVR_VOLUME_CHANGE = m.floodplain.OVR_VOLUME_CHANGE.span();
    v.OVR_STAGE_DEPTH_PREV = o.OVR_STAGE_DEPTH_PREV.span();
    v.OVR_WSE = m.floodplain.OVR_WSE.span();
    v.TIMESTAGE_FP_WSE = o.TIMESTAGE_FP_WSE.span();
    const std::size_t n = v.OVR_DEPTH.size();
    if (v.CELL_ELEV.size() < n || v.OVR_SURFACE_AREA.size() < n || v.OVR_WSE.size() < n) return;
    double added = 0.0;
    double removed = 0.0;
    floodplain::time_stage_cells(v, m.clock.TIME, added, removed);
    // Water put in by the boundary counts with the starting volume and water taken out with the
    // outflow, which keeps the volume balance closed.
    m.driver.STARTING_WS_VOLUME += added;
    if (m.control.MUD == 1) m.inflow.INFLOW_VOL_BULKED += added;
    m.driver.OUTFLOW_FP_VOL += removed;
}

}  // namespace rivula
