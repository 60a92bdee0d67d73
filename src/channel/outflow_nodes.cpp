// CHAN_OUTFLOW: the discharge leaving the network at the channel outflow nodes.
// A free-outflow node (no rating, no table; CHAN_OUTFLOW_FLAG 1) passes on what
// its neighbouring channel elements send into it; its own volume never
// changes. A rated or tabled node is an ordinary element: its discharge (the
// table when it has two rows or more, else the rating, else what its
// neighbours send in) leaves through the element's continuity, never more
// than the element holds, and the accepted step turns the remaining volume
// into depth.
#include <algorithm>
#include <cmath>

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

// Sediment and mudflow bookkeeping of the node's links.
void node_sediment(Model& m, int i, int g, int e) {
    ChannelState& ch = m.channel;
    OutflowState& o = m.outflow;
    const double dt = m.clock.DT;
    if (m.control.ISED == 1 && o.CHAN_OUTFLOW_NODE_SED_VOL.holds(i) && !ch.CHAN_SED_FLUX_DIR.empty()) {
        for_incoming_links(m, g, [&](int v, int back, double) {
            o.CHAN_OUTFLOW_NODE_SED_VOL(i) -= ch.CHAN_SED_FLUX_DIR(v, back) * dt;
        });
    }
    if (m.control.MUD != 1) return;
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
            node_sediment(m, i, g, e);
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
        node_sediment(m, i, g, e);
    }
}

}  // namespace rivula::channel
