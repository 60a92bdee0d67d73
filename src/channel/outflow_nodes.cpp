// CHAN_OUTFLOW: the discharge leaving the network at the channel outflow nodes.
// A free-outflow node (no rating, no table; CHAN_OUTFLOW_FLAG 1) passes on what
// its neighbouring channel elements send into it; its own volume never
// changes. A rated or tabled node is an ordinary element: its discharge (the
// table when it has two rows or more, else the rating, else what its
// neighbours send in) leaves through the element's continuity, never more
// than the element holds, and the accepted step turns the remaining volume
// into depth. The sediment its neighbours send into it leaves with it
// (mudflow: the outflow carries the element's mixture).
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "channel/routing.h"
#include "common/directions.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

// Discharge of a rating of `rows` depth ranges at depth d; a depth above the
// last range takes the last range.
double rating_q(const OutflowState& o, int i, int rows, double d) {
    const int cols = static_cast<int>(o.CHAN_OUTFLOW_RATING.extent2());
    rows = std::min(rows, cols);
    if (rows < 1) return 0.0;
    int k = rows;
    for (int j = 1; j <= rows; ++j) {
        if (d <= static_cast<double>(o.CHAN_OUTFLOW_RATING(i, j, 1))) {
            k = j;
            break;
        }
    }
    const double h = k == 1 ? d : d - static_cast<double>(o.CHAN_OUTFLOW_RATING(i, k - 1, 1));
    if (!(h > 0.0)) return 0.0;
    const float c = o.CHAN_OUTFLOW_RATING(i, k, 2), x = o.CHAN_OUTFLOW_RATING(i, k, 3);
    return static_cast<double>(c * std::pow(static_cast<float>(h), x));
}

// Discharge of a depth-discharge table of `rows` rows at depth d (rows >= 2).
double table_q(const OutflowState& o, int i, int rows, double d) {
    rows = std::min(rows, static_cast<int>(o.CHAN_OUTFLOW_TABLE_DEPTH.cols()));
    auto depth = [&](int k) { return o.CHAN_OUTFLOW_TABLE_DEPTH(i, k); };
    auto q = [&](int k) { return o.CHAN_OUTFLOW_TABLE_Q(i, k); };
    for (int k = 2; k <= rows; ++k) {
        if (k == rows && d >= depth(rows)) return q(rows);
        if (depth(k) >= d) {
            const double span = depth(k) - depth(k - 1);
            if (!(span > 0.0)) return q(k);
            return q(k - 1) + (d - depth(k - 1)) * (q(k) - q(k - 1)) / span;
        }
    }
    return rows >= 1 ? q(rows) : 0.0;
}

// Incoming links of outflow node i at grid element g: for each direction the
// neighbouring channel element and the discharge of its link towards the node.
template <class F>
void for_incoming_links(const Model& m, int g, F&& f) {
    const ChannelState& ch = m.channel;
    if (!m.grid.NEIGHBOR.rows() || g < 1 || static_cast<std::size_t>(g) > m.grid.NEIGHBOR.rows()) return;
    for (int j = 1; j <= 8; ++j) {
        const int nb = m.grid.NEIGHBOR(g, j);
        const int v = ch.CHAN_ELEMENT_OF_CELL.holds(nb) ? ch.CHAN_ELEMENT_OF_CELL(nb) : 0;
        if (v < 1 || v > ch.CHAN_ELEMENT_COUNT) continue;
        f(v, opposite_direction(j), ch.CHAN_Q_DIR(v, opposite_direction(j)));
    }
}

// A rated or tabled node's element is an ordinary element for its water, and
// the link loop has put what its neighbours sent into it in its step change.
// That sediment is booked as outflow of the node: it is taken out of the
// element's change again (and by fraction out of its layers' change), so each
// cubic foot is counted once, as outflow, and the node's bed keeps its level.
void pass_sediment_through(Model& m, int e, double booked) {
    ChannelState& ch = m.channel;
    if (ch.CHAN_SED_VOLUME_CHANGE.holds(e)) ch.CHAN_SED_VOLUME_CHANGE(e) -= booked;
    SedimentState& s = m.sediment;
    if (s.SED_SIZE_FRACTION_SWITCH != 1 || s.CHAN_SED_FRACTION_VOLUME.rows() < static_cast<std::size_t>(e) ||
        s.CHAN_SED_FRACTION_Q.extent1() < static_cast<std::size_t>(e)) {
        return;
    }
    const int n = std::min(s.SED_FRACTION_COUNT, SED_FRACTION_SLOTS);
    for (int f = 1; f <= n; ++f) {
        double q = 0.0;
        for (int k = 1; k <= 8; ++k) q += s.CHAN_SED_FRACTION_Q(e, k, f);
        s.CHAN_SED_FRACTION_VOLUME(e, f) -= static_cast<double>(static_cast<float>(m.clock.DT * q));
    }
}

// Mudflow at a rated or tabled node: the water the node lets go in the step
// carries the mixture the element holds after its links (what it held plus
// what came in), so the sediment that leaves is that concentration times the
// outflow volume, never more than the element holds. It is taken out of the
// element's step change and kept for the run's outflow account.
void rated_node_mudflow(Model& m, int i, int e, double q) {
    ChannelState& ch = m.channel;
    OutflowState& o = m.outflow;
    const double dt = m.clock.DT;
    const double water = ch.CHAN_VOLUME(e) + ch.CHAN_VOLUME_CHANGE(e) + dt * q;  // before the outflow
    const double sediment = ch.CHAN_SED_VOLUME(e) + ch.CHAN_SED_VOLUME_CHANGE(e);
    double c = water > 0.0 && sediment > 0.0 ? sediment / water : 0.0;
    c = std::min(c, 1.0);
    const double leaving = std::min(sediment > 0.0 ? sediment : 0.0, c * q * dt);
    ch.CHAN_SED_VOLUME_CHANGE(e) -= leaving;
    if (o.CHAN_OUTFLOW_NODE_SED_VOL.holds(i)) o.CHAN_OUTFLOW_NODE_SED_VOL(i) = leaving;
    if (o.CHAN_OUTFLOW_NODE_WATER_VOL.holds(i)) o.CHAN_OUTFLOW_NODE_WATER_VOL(i) = q * dt - leaving;
    ch.CHAN_SED_CONC(e) = c;
}

// Sediment and mudflow bookkeeping of the node's links.
void node_sediment(Model& m, int i, int g, int e, bool rated) {
    ChannelState& ch = m.channel;
    OutflowState& o = m.outflow;
    const double dt = m.clock.DT;
    if (m.control.ISED == 1 && o.CHAN_OUTFLOW_NODE_SED_VOL.holds(i) && !ch.CHAN_SED_FLUX_DIR.empty()) {
        for_incoming_links(m, g, [&](int v, int back, double) {
            o.CHAN_OUTFLOW_NODE_SED_VOL(i) -= ch.CHAN_SED_FLUX_DIR(v, back) * dt;
        });
        if (rated) pass_sediment_through(m, e, o.CHAN_OUTFLOW_NODE_SED_VOL(i));
    }
    if (m.control.MUD != 1) return;
    if (rated) {
        if (!ch.CHAN_SED_VOLUME_CHANGE.empty() && ch.CHAN_SED_VOLUME_CHANGE.holds(e)) {
            rated_node_mudflow(m, i, e, ch.CHAN_DISCHARGE(e));
        }
        return;
    }
    float s = 0.0f;
    for_incoming_links(m, g, [&](int v, int, double w) { s -= static_cast<float>(ch.CHAN_SED_CONC(v) * w); });
    const double q = ch.CHAN_DISCHARGE(e);
    if (q > 0.0) {
        const double c = static_cast<double>(s) / q;
        const auto f = static_cast<float>(1.0 / (1.0 - c));
        if (o.CHAN_OUTFLOW_NODE_WATER_VOL.holds(i)) o.CHAN_OUTFLOW_NODE_WATER_VOL(i) = q * dt / static_cast<double>(f);
        ch.CHAN_SED_CONC(e) = c;
    } else {
        ch.CHAN_SED_CONC(e) = 0.0;
    }
}

}  // namespace

void CHAN_OUTFLOW(Model& m) {
    ChannelState& ch = m.channel;
    OutflowState& o = m.outflow;
    const double dt = m.clock.DT;
    const int nodes = std::min<int>(o.CHAN_OUTFLOW_COUNT, static_cast<int>(o.KOUT.size()));
    for (int i = 1; i <= nodes; ++i) {
        const int g = o.KOUT(i);
        const int e = ch.CHAN_ELEMENT_OF_CELL.holds(g) ? ch.CHAN_ELEMENT_OF_CELL(g) : 0;
        if (e < 1 || e > ch.CHAN_ELEMENT_COUNT) continue;
        const int rating_rows = o.CHAN_OUTFLOW_RATING_ROWS.holds(i) ? o.CHAN_OUTFLOW_RATING_ROWS(i) : 0;
        const int table_rows = o.CHAN_OUTFLOW_TABLE_ROWS.holds(i) ? static_cast<int>(o.CHAN_OUTFLOW_TABLE_ROWS(i)) : 0;

        // What the neighbours send into the node; water a link carries away from
        // the node is kept for the accepted step.
        double inflow = 0.0;
        double returned = 0.0;
        for_incoming_links(m, g, [&](int, int, double w) {
            if (w < 0.0) inflow += std::abs(w);
            if (w > 0.0) returned += dt * w;
        });

        if (ch.CHAN_OUTFLOW_FLAG(e) == 1) {
            ch.CHAN_DISCHARGE(e) += inflow;
            ch.CHAN_RETURN_STEP_VOL += returned;
            node_sediment(m, i, g, e, false);
            continue;
        }

        double q = inflow;
        if (table_rows >= 2) {
            q = table_q(o, i, table_rows, ch.CHAN_DEPTH(e));
        } else if (rating_rows > 0) {
            q = rating_q(o, i, rating_rows, ch.CHAN_DEPTH(e));
        }
        q = std::max(0.0, q);
        // Never more than the element holds: an overdrawn node empties exactly.
        const double available = ch.CHAN_VOLUME(e) + ch.CHAN_VOLUME_CHANGE(e);
        if (q > 0.0 && q * dt > available) {
            q = available > 0.0 ? available / dt : 0.0;
            ch.CHAN_VOLUME_CHANGE(e) = -ch.CHAN_VOLUME(e);
        } else {
            ch.CHAN_VOLUME_CHANGE(e) -= dt * q;
        }
        ch.CHAN_DISCHARGE(e) = q;
        node_sediment(m, i, g, e, true);
    }
}

}  // namespace rivula::channel
