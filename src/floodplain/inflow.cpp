/*
 * Turns the inflow and withdrawal tables of the nodes into the volumes and rates of the current
 * step. INFLOW lays spans over the model's own arrays, so inflow_nodes writes node and cell
 * results straight into the model, while the debris basin figures come back through InflowScalars.
 * For a hydrograph node, inflow_nodes interpolates the discharge, bulks it in mudflow runs, passes
 * it through the debris basin and books the volume on a street element, a gully channel or the
 * cell. A withdrawal node only gets its request there. OVR_FLOWDIV later meets that request from
 * the water of the cell, so it must run after INFLOW in the same step.
 */
#include "floodplain/inflow.h"

#include <algorithm>
#include <cstddef>

#include "model/model.h"

namespace rivula::floodplain {

namespace {

constexpr double LAST_INTERVAL_MIN_HOURS = 1e-4;  // a last interval this short delivers no sediment volume

bool hydrograph_type(int type) { return type == INFLOW_TYPE_HYDROGRAPH || type == INFLOW_TYPE_HYDROGRAPH_2; }
bool withdrawal_type(int type) { return type == INFLOW_TYPE_WITHDRAWAL || type == INFLOW_TYPE_WITHDRAWAL_2; }

// The rows of node k (1-based) of a point table, npts rows at most.
std::span<const double> node_rows(std::span<const double> table, int rows_per_node, int cols, int k, int npts) {
    if (rows_per_node <= 0 || cols <= 0 || k < 1 || npts <= 0) return {};
    const std::size_t per = static_cast<std::size_t>(rows_per_node) * static_cast<std::size_t>(cols);
    // Node blocks lie one after another at full size, whatever number of points a node uses. With
    // 10 rows per node and 3 columns, node 2 starts at value 30, and 4 points give a span of 12
    // values.
    const std::size_t start = static_cast<std::size_t>(k - 1) * per;
    if (start >= table.size()) return {};
    const std::size_t rows = std::min<std::size_t>(static_cast<std::size_t>(npts), static_cast<std::size_t>(rows_per_node));
    return table.subspan(start, std::min(rows * static_cast<std::size_t>(cols), table.size() - start));
}

// How a mudflow node's concentration column was read in this step.
enum class MudRule { none, concentration, sediment_volume };

}  // namespace

// Interpolates column 2 linearly over column 1, whose times must ascend. Rows (0, 10) and (2, 30)
// at time 0.5 give 10 + 20 x 0.5 / 2 = 15 in interval 1. The interval is set only when the time
// falls in one; inflow_nodes takes 0 to mean past the last row or a table of one row.
TableValue table_value(std::span<const double> rows, int cols, int npts, double time, bool zero_after_last) {
    TableValue r;
    if (cols < 2) return r;
    const int n = std::min(npts, static_cast<int>(rows.size() / static_cast<std::size_t>(cols)));
    if (n <= 0) return r;
    auto t = [&](int j) { return rows[static_cast<std::size_t>((j - 1) * cols)]; };
    auto v = [&](int j) { return rows[static_cast<std::size_t>((j - 1) * cols + 1)]; };
    for (int j = 1; j <= n - 1; ++j) {
        // A time equal to a point belongs to the interval ending there, so the last point itself
        // still interpolates and the tail rule starts strictly after it.
        if (time <= t(j + 1)) {
            r.interval = j;
            const double len = t(j + 1) - t(j);
            // Only the first interval can get here: for a later one the test before it failed, so
            // the time lies beyond t(j) and the length is positive. The check prevents a division
            // by zero when the first two rows share a time.
            if (len <= 0.0) {
                r.zero_length = true;
                return r;
            }
            r.value = v(j) + (v(j + 1) - v(j)) * (time - t(j)) / len;
            return r;
        }
    }
    r.value = (zero_after_last && time > t(n)) ? 0.0 : v(n);
    return r;
}

// Takes request x dt from the water at hand, the stored volume plus the change so far, and returns
// the volume taken. With 10 stored, a change of 2, a request of 3 and dt 5, the 15 wanted exceed
// the 12 available: 12 are returned and the change becomes -10. Calls in a row share
// volume_change, so each sees what the earlier ones left.
double withdraw(double stored, double& volume_change, double request, double dt) {
    const double available = stored + volume_change;
    if (!(available > 0.0) || !(request > 0.0)) return 0.0;
    const double R = request * dt;
    if (R < available) {
        volume_change -= R;
        return R;
    }
    // Setting the change to exactly -stored makes the sum zero without a rounding remainder, which
    // a subtraction could leave slightly negative.
    volume_change = -stored;
    return available;
}

namespace {

// The debris basin at its inflow node: while the basin holds less than its
// capacity it traps the node's inflow of the step (the bulked volume in
// mudflow runs); the step that fills it lets the excess pass. Returns the
// discharge that passes on to the cell.
double debris_basin_trap(const InflowView& v, const InflowParams& p, InflowScalars& s, std::size_t k, double Q, bool mud,
                         double conc) {
    const auto capacity = static_cast<double>(p.DEBRIS_BASIN_CAPACITY);
    const double held = p.DEBRIS_BASIN_VOLUME;
    // A full basin passes the discharge unchanged and leaves the basin figures of the step alone.
    if (!(held < capacity)) return Q;
    const double T = mud ? v.INFLOW_STEP_VOL_BULKED[k] : p.DT * Q;
    if (held + T <= capacity) {
        s.DEBRIS_BASIN_STEP_VOL = T;
        s.DEBRIS_BASIN_STEP_SED = mud ? T * conc : 0.0;
        v.INFLOW_Q[k] = 0.0;
        return 0.0;
    }
    // The step that fills the basin lets only the excess pass.
    const double passed = p.DT > 0.0 ? (held + T - capacity) / p.DT : 0.0;
    // Capacity 100, 90 held and 30 arriving in a step of 10 s: 10 are trapped and 20 / 10 = 2
    // passes on. The held volume is only read here; the caller gets the trapped part in the step
    // figures.
    s.DEBRIS_BASIN_STEP_VOL = capacity - held;
    s.DEBRIS_BASIN_STEP_SED = mud ? conc * (capacity - held) : 0.0;
    v.INFLOW_Q[k] = passed;
    return passed;
}

}  // namespace

void inflow_nodes(const InflowView& v, const InflowParams& p, InflowScalars& s) {
    const std::size_t nodes = std::min({v.KHIN.size(), v.INFLOW_NODE_TYPE.size(), v.INFLOW_NPTS.size(),
                                        v.INFLOW_Q.size(), v.INFLOW_DIVERT_REQ.size(), v.INFLOW_NODE_STEP_VOL.size()});
    const std::size_t cells = v.OVR_INFLOW_STEP_VOLUME.size();
    // Mudflow handling needs the third table column and both per-node arrays; if one is lacking,
    // the nodes are treated as clear water.
    const bool mud = p.MUD == 1 && v.hyd_cols >= 3 && v.INFLOW_CONC.size() >= nodes &&
                     v.INFLOW_STEP_VOL_BULKED.size() >= nodes;

    for (std::size_t k = 0; k < nodes; ++k) {
        // OVR_FLOWDIV sets a rate only for the cells it is called for, so the rates are cleared
        // first and none survives from an earlier step.
        if (withdrawal_type(v.INFLOW_NODE_TYPE[k]) && k < v.INFLOW_DIVERT_RATE.size()) v.INFLOW_DIVERT_RATE[k] = 0.0;
    }

    for (std::size_t k = 0; k < nodes; ++k) {
        const int type = v.INFLOW_NODE_TYPE[k];
        const int c = v.KHIN[k];
        v.INFLOW_Q[k] = 0.0;
        v.INFLOW_DIVERT_REQ[k] = 0.0;
        v.INFLOW_NODE_STEP_VOL[k] = 0.0;
        if (mud) v.INFLOW_STEP_VOL_BULKED[k] = 0.0;
        // The node's results are cleared before this test, so a node without a valid cell reports
        // zero rather than its last values.
        if (c < 1 || static_cast<std::size_t>(c) > cells) continue;
        const auto ci = static_cast<std::size_t>(c - 1);
        v.OVR_INFLOW_STEP_VOLUME[ci] = 0.0;
        const bool hyd = hydrograph_type(type);
        if (!hyd && !withdrawal_type(type)) continue;

        const int node = static_cast<int>(k + 1);
        const int npts = v.INFLOW_NPTS[k];
        const int cols = hyd ? v.hyd_cols : v.divert_cols;
        const std::span<const double> rows =
            hyd ? node_rows(v.INFLOW_HYD, v.hyd_rows_per_node, cols, node, npts)
                : node_rows(v.INFLOW_DIVERT_TABLE, v.divert_rows_per_node, cols, node, npts);
        // The _2 types drop to zero after their last point; the other two hold the last value.
        const bool tail_zero = type == INFLOW_TYPE_HYDROGRAPH_2 || type == INFLOW_TYPE_WITHDRAWAL_2;
        const TableValue tv = table_value(rows, cols, npts, p.TIME, tail_zero);

        // Mudflow: the concentration column is a concentration by volume, or a
        // sediment volume delivered over the interval when a value exceeds 1.
        MudRule rule = MudRule::none;
        double sed = 0.0;
        if (mud && hyd && !rows.empty()) {
            const int n = static_cast<int>(rows.size() / static_cast<std::size_t>(cols));
            auto t = [&](int j) { return rows[static_cast<std::size_t>((j - 1) * cols)]; };
            auto cv = [&](int j) { return rows[static_cast<std::size_t>((j - 1) * cols + 2)]; };
            if (tv.interval >= 1 && !tv.zero_length) {
                const int j = tv.interval;
                const double len = t(j + 1) - t(j);
                // One value above 1 at either end makes both ends count as volumes. Only the start
                // value is used, spread evenly over the interval: 360 over 0.5 hours gives 360 x 5
                // / 1800 = 1 for a step of 5 s.
                if (cv(j) > 1.0 || cv(j + 1) > 1.0) {
                    sed = cv(j) * p.DT / (len * SECONDS_PER_HOUR);
                    rule = MudRule::sediment_volume;
                } else {
                    v.INFLOW_CONC[k] = cv(j) + (cv(j + 1) - cv(j)) * (p.TIME - t(j)) / len;
                    rule = MudRule::concentration;
                }
            } else if (tv.interval == 0) {
                const double last = cv(n);
                if (last < 1.0) {
                    v.INFLOW_CONC[k] = last;
                    rule = MudRule::concentration;
                } else if (last > 1.0) {
                    // No interval follows the last row, so its volume is spread at the pace of the
                    // interval before it. A single row has no such interval and delivers no
                    // sediment.
                    const double d = n >= 2 ? t(n) - t(n - 1) : 0.0;
                    sed = d > LAST_INTERVAL_MIN_HOURS ? last * p.DT / (d * SECONDS_PER_HOUR) : 0.0;
                    rule = MudRule::sediment_volume;
                } else {
                    rule = MudRule::concentration;  // exactly 1 keeps the concentration it had
                }
            } else {
                // An interval without length decides nothing: the node's own
                // concentration of the last step bulks the (zero) inflow.
                rule = MudRule::concentration;
            }
        }

        double Q = 0.0;
        if (hyd) {
            Q = tv.value;
            v.INFLOW_Q[k] = Q;
        } else {
            v.INFLOW_DIVERT_REQ[k] = std::max(tv.value, 0.0);
        }
        // Negative table discharges count as no inflow; taking water out is left to the withdrawal
        // nodes.
        if (Q < 0.0) {
            Q = 0.0;
            v.INFLOW_Q[k] = 0.0;
            v.INFLOW_NODE_STEP_VOL[k] = 0.0;
        } else {
            // Booked before bulking, so this is the water volume alone; the volume with sediment
            // goes to INFLOW_STEP_VOL_BULKED.
            v.INFLOW_NODE_STEP_VOL[k] = p.DT * Q;
        }

        double conc = 0.0;
        if (rule == MudRule::concentration) {
            conc = v.INFLOW_CONC[k];
            // The factor turns water discharge into mixture discharge: a concentration of 0.2
            // gives 1 / 0.8 = 1.25, so 8 becomes 10. At 1 or more the formula has no usable value
            // and the factor stays 1.
            const float B = conc < 1.0 ? 1.0f / (1.0f - static_cast<float>(conc)) : 1.0f;
            s.INFLOW_BULKING_FACTOR = B;
            Q *= static_cast<double>(B);
            v.INFLOW_Q[k] = Q;
            v.INFLOW_STEP_VOL_BULKED[k] = p.DT * Q;
        } else if (rule == MudRule::sediment_volume) {
            const double W = p.DT * Q;
            v.INFLOW_STEP_VOL_BULKED[k] = W + sed;
            // Here the concentration follows from the volumes: 80 of water and 20 of sediment give
            // 0.2, and 8 / 0.8 = 10 matches the concentration rule. Sediment without water gives
            // exactly 1, which the next test keeps out of the division.
            conc = (W + sed) > 0.0 ? sed / (W + sed) : 0.0;
            v.INFLOW_CONC[k] = conc;
            if (conc < 1.0) Q /= (1.0 - conc);
            v.INFLOW_Q[k] = Q;
        }
        if (!hyd) continue;
        // The basin comes after the bulking because in mudflow runs it fills with the mixture, and
        // before the booking so that only the passed part reaches the cell.
        if (p.DEBRIS_BASIN_SWITCH == 1 && c == p.DEBRIS_BASIN_CELL) Q = debris_basin_trap(v, p, s, k, Q, mud, conc);

        const double V = p.DT * Q;
        const int e = (p.STREET_ELEMENT_COUNT >= 1 && p.ISTRFLO == 1 && ci < v.STR_ELEMENT_OF_CELL.size())
                          ? v.STR_ELEMENT_OF_CELL[ci]
                          : 0;
        if (e >= 1 && static_cast<std::size_t>(e) <= v.STR_DEPTH_CHANGE.size()) {
            const auto ei = static_cast<std::size_t>(e - 1);
            v.STR_DEPTH_CHANGE[ei] = V;
            if (mud && ei < v.STR_SED_VOLUME_CHANGE.size()) v.STR_SED_VOLUME_CHANGE[ei] = V * conc;
            // The street takes the whole inflow, so the cell's step volume stays at the zero set
            // above and the water is not counted twice.
            continue;
        }
        int flag = (p.MULTCHN_SWITCH == 1 && ci < v.MULTCHN_FLAG.size()) ? v.MULTCHN_FLAG[ci] : 0;
        // a gully without a channel surface holds its water on the floodplain
        if (flag == 1 && !(ci < v.MULTCHN_SURFACE_AREA.size() && v.MULTCHN_SURFACE_AREA[ci] > 0.0)) flag = 0;
        if (flag > 0 && ci < v.MULTCHN_VOLUME_CHANGE.size()) {
            v.MULTCHN_VOLUME_CHANGE[ci] = V;
        } else {
            v.OVR_INFLOW_STEP_VOLUME[ci] = V;
        }
        if (mud && ci < v.OVR_SED_VOL_CUM.size()) v.OVR_SED_VOL_CUM[ci] = V * conc;
    }
}

}  // namespace rivula::floodplain

namespace rivula {

namespace {

// A point table of Table3 storage (node, point, column) as one span.
template <class T3>
std::span<const double> table3_span(const T3& t) {
    if (t.empty()) return {};
    return std::span<const double>(&t(1, 1, 1), t.size());
}

}  // namespace

void INFLOW(Model& m) {
    InflowState& in = m.inflow;
    const auto nodes = static_cast<std::size_t>(std::max(in.INFLOW_FP_NODE_COUNT, 0));
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    if (nodes == 0 || in.KHIN.size() < nodes || in.INFLOW_NODE_TYPE.size() < nodes || in.INFLOW_NPTS.size() < nodes ||
        m.floodplain.OVR_INFLOW_STEP_VOLUME.size() < cells) {
        return;
    }
    auto first = [nodes](auto& table) { return std::span(table.data(), std::min(nodes, table.size())); };
    // Arrays that are too short are sized before any span is taken, because a reallocation would
    // leave a span pointing at freed storage.
    if (in.INFLOW_Q.size() < nodes) in.INFLOW_Q.assign(nodes, 0.0);
    if (in.INFLOW_DIVERT_REQ.size() < nodes) in.INFLOW_DIVERT_REQ.assign(nodes, 0.0);
    if (in.INFLOW_DIVERT_RATE.size() < nodes) in.INFLOW_DIVERT_RATE.assign(nodes, 0.0);
    if (in.INFLOW_NODE_STEP_VOL.size() < nodes) in.INFLOW_NODE_STEP_VOL.assign(nodes, 0.0);

    floodplain::InflowView v;
    v.KHIN = first(in.KHIN);
    v.INFLOW_NODE_TYPE = first(in.INFLOW_NODE_TYPE);
    v.INFLOW_NPTS = first(in.INFLOW_NPTS);
    v.INFLOW_HYD = table3_span(in.INFLOW_HYD);
    v.hyd_rows_per_node = static_cast<int>(in.INFLOW_HYD.extent2());
    v.hyd_cols = static_cast<int>(in.INFLOW_HYD.extent3());
    v.INFLOW_DIVERT_TABLE = table3_span(in.INFLOW_DIVERT_TABLE);
    v.divert_rows_per_node = static_cast<int>(in.INFLOW_DIVERT_TABLE.extent2());
    v.divert_cols = static_cast<int>(in.INFLOW_DIVERT_TABLE.extent3());
    v.INFLOW_Q = first(in.INFLOW_Q);
    v.INFLOW_DIVERT_REQ = first(in.INFLOW_DIVERT_REQ);
    v.INFLOW_DIVERT_RATE = first(in.INFLOW_DIVERT_RATE);
    v.INFLOW_NODE_STEP_VOL = first(in.INFLOW_NODE_STEP_VOL);
    // Without mudflow these spans are not filled here, and the size checks in inflow_nodes then
    // skip the sediment work. The street and gully spans below work the same way.
    if (m.control.MUD == 1) {
        v.INFLOW_CONC = first(in.INFLOW_CONC);
        v.INFLOW_STEP_VOL_BULKED = first(in.INFLOW_STEP_VOL_BULKED);
        v.OVR_SED_VOL_CUM = m.sediment.OVR_SED_VOL_CUM.span();
    }
    v.OVR_INFLOW_STEP_VOLUME = std::span(m.floodplain.OVR_INFLOW_STEP_VOLUME.data(), cells);
    if (m.control.STREET_SWITCH == 1) {
        v.STR_ELEMENT_OF_CELL = m.street.STR_ELEMENT_OF_CELL.span();
        v.STR_DEPTH_CHANGE = m.street.STR_DEPTH_CHANGE.span();
        if (m.control.MUD == 1) v.STR_SED_VOLUME_CHANGE = m.street.STR_SED_VOLUME_CHANGE.span();
    }

    floodplain::InflowParams p;
    p.TIME = m.clock.TIME;
    p.DT = m.clock.DT;
    p.MUD = m.control.MUD;
    p.MULTCHN_SWITCH = m.control.MULTCHN_SWITCH;
    if (m.control.MULTCHN_SWITCH == 1) {
        v.MULTCHN_FLAG = m.multchn.MULTCHN_FLAG.span();
        v.MULTCHN_SURFACE_AREA = m.multchn.MULTCHN_SURFACE_AREA.span();
        v.MULTCHN_VOLUME_CHANGE = m.multchn.MULTCHN_VOLUME_CHANGE.span();
    }
    p.STREET_ELEMENT_COUNT = m.control.STREET_SWITCH == 1 ? m.street.STREET_ELEMENT_COUNT : 0;
    p.ISTRFLO = m.street.ISTRFLO;
    if (m.control.DEBRIS_BASIN_SWITCH == 1) {
        p.DEBRIS_BASIN_SWITCH = 1;
        p.DEBRIS_BASIN_CELL = m.sediment.DEBRIS_BASIN_CELL;
        p.DEBRIS_BASIN_CAPACITY = m.sediment.DEBRIS_BASIN_CAPACITY;
        p.DEBRIS_BASIN_VOLUME = m.sediment.DEBRIS_BASIN_VOLUME;
    }
    floodplain::InflowScalars s;
    floodplain::inflow_nodes(v, p, s);
    m.sediment.DEBRIS_BASIN_STEP_VOL = s.DEBRIS_BASIN_STEP_VOL;
    m.sediment.DEBRIS_BASIN_STEP_SED = s.DEBRIS_BASIN_STEP_SED;
    floodplain_sediment_supply(m);
}

// The cell's kind is compared with the node type plus 1, not with the type itself. A cell outside
// the table is no withdrawal cell.
bool withdrawal_cell(const Model& m, int c) {
    const auto& kind = m.floodplain.OVR_INFLOW_KIND;
    if (!kind.holds(c)) return false;
    return kind(c) == INFLOW_TYPE_WITHDRAWAL + 1 || kind(c) == INFLOW_TYPE_WITHDRAWAL_2 + 1;
}

// Serves the withdrawal nodes of cell c in table order and adds their effect to qsum as a negative
// rate. With 10 stored, a base of 2, dt 5 and requests of 1 and 3, the first node takes 5 and the
// second gets the remaining 7, so qsum changes by (-10 - 2) / 5 = -2.4.
void OVR_FLOWDIV(Model& m, int c, double& qsum, bool seeded) {
    FloodplainState& fp = m.floodplain;
    InflowState& in = m.inflow;
    if (!fp.OVR_DEPTH.holds(c) || !fp.OVR_SURFACE_AREA.holds(c)) return;
    const double dt = m.clock.DT;
    if (!(dt > 0.0)) return;
    const double stored = fp.OVR_DEPTH(c) * fp.OVR_SURFACE_AREA(c);
    // The flag picks the change the cell starts from: the volume change already gathered, or only
    // the inflow of the step. Either is read into a local copy and not altered, so the caller
    // learns of the withdrawal through qsum.
    const double base = seeded ? fp.OVR_VOLUME_CHANGE(c) : fp.OVR_INFLOW_STEP_VOLUME(c);
    double vc = base;
    double available_first = 0.0;
    double taken_total = 0.0;
    bool any = false;
    const int nodes = std::min({in.INFLOW_FP_NODE_COUNT, static_cast<int>(in.KHIN.size()),
                                static_cast<int>(in.INFLOW_NODE_TYPE.size()),
                                static_cast<int>(in.INFLOW_DIVERT_REQ.size()),
                                static_cast<int>(in.INFLOW_DIVERT_RATE.size())});
    for (int k = 1; k <= nodes; ++k) {
        if (in.KHIN(k) != c || !floodplain::withdrawal_type(in.INFLOW_NODE_TYPE(k))) continue;
        // Recorded once, before the first node draws, so it is the water all nodes of the cell
        // share.
        if (!any) available_first = stored + vc;
        any = true;
        const double taken = floodplain::withdraw(stored, vc, in.INFLOW_DIVERT_REQ(k), dt);
        // The rate delivered, which falls below the request when the cell runs dry.
        in.INFLOW_DIVERT_RATE(k) = taken / dt;
        taken_total += taken;
    }
    if (!any) return;
    if (fp.OVR_AVAILABLE_VOLUME.holds(c)) fp.OVR_AVAILABLE_VOLUME(c) = available_first;
    if (fp.OVR_DIVERT_VOLUME.holds(c)) fp.OVR_DIVERT_VOLUME(c) = taken_total;
    // Only the difference from the base is added, since the base itself is not part of the
    // withdrawal.
    qsum += (vc - base) / dt;
}

}  // namespace rivula
