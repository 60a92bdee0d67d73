// CHAN_TIMEBC: the time boundary conditions of the channel inflow nodes. Each
// node's table is interpolated at the current time: an inflow hydrograph adds
// its step volume to the node's element (bulked with its sediment in mudflow
// runs), a withdrawal table sets the rate that the routing step takes out of
// the element.
#include <algorithm>
#include <span>

#include "channel/routing.h"
#include "floodplain/inflow.h"
#include "model/model.h"
#include "sediment/channel_sediment.h"

namespace rivula::channel {

namespace {

constexpr double SECONDS_PER_HOUR = 3600.0;
constexpr double SHORTEST_INTERVAL_HOURS = 1e-4;  // a last interval this short spreads no sediment volume

// The rows of node n of a (node, point, column) table.
std::span<const double> node_rows(const Table3<double>& t, int n) {
    if (n < 1 || static_cast<std::size_t>(n) > t.extent1() || t.extent2() < 1 || t.extent3() < 1) return {};
    return {&t(n, 1, 1), t.extent2() * t.extent3()};
}

// A node's table value at `time`: the floodplain inflow lookup, except that a
// single row gives 0 until the time has passed it.
floodplain::TableValue lookup(std::span<const double> rows, int cols, int npts, double time) {
    if (npts >= 2) return floodplain::table_value(rows, cols, npts, time, false);
    floodplain::TableValue r;
    if (npts == 1 && rows.size() >= static_cast<std::size_t>(cols) && time > rows[0]) r.value = rows[1];
    return r;
}

// Sediment of a mudflow hydrograph at the interval of the lookup: either a
// concentration by volume or a sediment volume of the step.
struct MudInflow {
    double conc = 0.0;
    double sediment = 0.0;  // sediment volume of the step (sediment-volume mode)
    bool volume_mode = false;
};

MudInflow mud_inflow(std::span<const double> rows, int npts, double time, double dt) {
    MudInflow r;
    constexpr int cols = 3;
    if (npts < 1 || rows.size() < static_cast<std::size_t>(npts * cols)) return r;
    auto t = [&](int i) { return rows[static_cast<std::size_t>((i - 1) * cols)]; };
    auto c3 = [&](int i) { return rows[static_cast<std::size_t>((i - 1) * cols + 2)]; };
    const floodplain::TableValue at = lookup(rows, cols, npts, time);
    const int i = at.interval;
    if (i >= 1 && !at.zero_length) {
        if (c3(i) > 1.0 || c3(i + 1) > 1.0) {
            r.volume_mode = true;
            r.sediment = static_cast<float>(c3(i) * dt / ((t(i + 1) - t(i)) * SECONDS_PER_HOUR));
        } else {
            r.conc = c3(i) + (c3(i + 1) - c3(i)) * (time - t(i)) / (t(i + 1) - t(i));
        }
    } else if (i == 0) {
        const double last = c3(npts);
        if (last > 1.0) {
            // The last row's volume is spread over the node's last interval.
            r.volume_mode = true;
            const double span = npts >= 2 ? t(npts) - t(npts - 1) : 0.0;
            if (span > SHORTEST_INTERVAL_HOURS) r.sediment = static_cast<float>(last * dt / (span * SECONDS_PER_HOUR));
        } else if (last < 1.0) {
            r.conc = last;
        }
    }
    // A concentration of 1 would bulk without bound: it counts as no sediment.
    if (!r.volume_mode && !(r.conc < 1.0)) r.conc = 0.0;
    return r;
}

}  // namespace

void CHAN_TIMEBC(Model& m) {
    ChannelState& ch = m.channel;
    InflowState& in = m.inflow;
    const double dt = m.clock.DT;
    const bool mud = m.control.MUD == 1;
    ch.CHAN_WITHDRAWAL_Q.fill(0.0);
    in.CHAN_INFLOW_Q.fill(0.0);
    in.CHAN_INFLOW_STEP_VOL.fill(0.0);
    if (mud) in.CHAN_INFLOW_CONC.fill(0.0);
    const int nodes = std::min<int>(in.CHAN_INFLOW_COUNT, static_cast<int>(in.CHAN_INFLOW_NODE.size()));
    for (int n = 1; n <= nodes; ++n) {
        const int cell = in.CHAN_INFLOW_NODE(n);
        const int e = ch.CHAN_ELEMENT_OF_CELL.holds(cell) ? ch.CHAN_ELEMENT_OF_CELL(cell) : 0;
        if (e < 1 || e > ch.CHAN_ELEMENT_COUNT) continue;
        const int kind = in.CHAN_INFLOW_KIND(n);
        const int npts = in.CHAN_INFLOW_NPTS(n);
        const bool withdrawal = kind == 1 || kind == 3;
        const Table3<double>& table = withdrawal ? in.CHAN_DIVERT_TABLE : in.CHAN_INFLOW_HYD;
        const int cols = static_cast<int>(table.extent3());
        const double q = lookup(node_rows(table, n), cols, npts, m.clock.TIME).value;

        double v = 0.0;
        if (!withdrawal) {
            in.CHAN_INFLOW_Q(n) = q;
            v = q * dt;
            in.CHAN_INFLOW_STEP_VOL(n) = v;
        }
        double conc = 0.0;
        if (mud && in.CHAN_INFLOW_HYD.extent3() >= 3 && in.CHAN_INFLOW_CONC.holds(n)) {
            const MudInflow mi = mud_inflow(node_rows(in.CHAN_INFLOW_HYD, n), npts, m.clock.TIME, dt);
            float factor = 1.0f;
            if (mi.volume_mode) {
                const double total = in.CHAN_INFLOW_STEP_VOL(n) + mi.sediment;
                conc = total > 0.0 ? mi.sediment / total : 0.0;
                factor = static_cast<float>(1.0 / (1.0 - conc));
                if (in.CHAN_INFLOW_STEP_VOL_BULKED.holds(n)) in.CHAN_INFLOW_STEP_VOL_BULKED(n) = total;
                // The element takes exactly the water and sediment of the step (the
                // single-precision bulking factor would lose a part of them).
                v = total;
            } else {
                conc = mi.conc;
                factor = static_cast<float>(1.0 / (1.0 - conc));
                v *= static_cast<double>(factor);
                if (in.CHAN_INFLOW_STEP_VOL_BULKED.holds(n)) in.CHAN_INFLOW_STEP_VOL_BULKED(n) = v;
            }
            in.CHAN_INFLOW_CONC(n) = conc;
            in.CHAN_INFLOW_Q(n) *= static_cast<double>(factor);
        }

        if (withdrawal) {
            ch.CHAN_WITHDRAWAL_FLAG(e) = 1;
            ch.CHAN_WITHDRAWAL_Q(e) = q;
            if (in.CHAN_DIVERT_REQ.holds(n)) in.CHAN_DIVERT_REQ(n) = q;
            continue;
        }
        // Two inflow nodes on one element both bring their sediment.
        if (kind == 0 && mud && ch.CHAN_SED_VOLUME_CHANGE.holds(e)) ch.CHAN_SED_VOLUME_CHANGE(e) += v * conc;
        if (kind == 0 && m.control.ISED == 1) sediment::channel_sediment_supply(m, cell, e, q);
        ch.CHAN_VOLUME_CHANGE(e) += v;
    }
}

}  // namespace rivula::channel
