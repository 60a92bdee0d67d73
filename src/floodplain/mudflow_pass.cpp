/*
 * Closes the sediment account of a floodplain step. floodplain_mudflow_pass sizes the tables and
 * passes spans of them to mudflow_pass, which updates each cell and records what it dropped;
 * afterwards it sums those amounts and lets mudflow_outflow_sediment total what crossed into
 * outflow cells. Both results are added to run totals, so a second call for the same step would
 * count its sediment again.
 */
#include "floodplain/mudflow_pass.h"

#include <algorithm>
#include <cstddef>

#include "common/directions.h"
#include "common/parallel.h"
#include "model/model.h"

namespace rivula::floodplain {

namespace {

constexpr float SMALLEST_CONCENTRATION = 0.00001f;   // a thinner mixture drops its sediment

}  // namespace

void mudflow_pass(const MudflowPassView& v, double DT) {
    // OVR_OUTFLOW_NODE is left out of the minimum: cells beyond its end are treated as ordinary
    // cells.
    const std::size_t cells = std::min({v.OVR_DEPTH.size(), v.OVR_SURFACE_AREA.size(), v.OVR_SED_NET.size(),
                                        v.OVR_SED_VOL_CUM.size(), v.OVR_SED_VOLUME.size(), v.OVR_CV.size(),
                                        v.cleared.size(), v.OVR_SED_Q_DIR.size() / 8});
    const double thinnest = static_cast<double>(SMALLEST_CONCENTRATION);
#pragma omp parallel for schedule(static) if (cells >= PARALLEL_MIN_ELEMENTS)
    for (std::size_t i = 0; i < cells; ++i) {
        // Reset before the outflow test, so that a skipped cell cannot leave an old amount for the
        // caller's sum.
        v.cleared[i] = 0.0;
        if (i < v.OVR_OUTFLOW_NODE.size() && v.OVR_OUTFLOW_NODE[i] == 1) continue;
        const double* q = &v.OVR_SED_Q_DIR[i * 8];
        // Floating-point addition depends on grouping; another order may change the last bits of
        // the result.
        const double net = ((q[0] + q[1]) + (q[2] + q[3])) + ((q[4] + q[5]) + (q[6] + q[7]));
        v.OVR_SED_NET[i] = net;
        // On entry this must hold only the step's inflow sediment. It goes into the stored volume
        // below and is not cleared here, so a leftover would count twice.
        v.OVR_SED_VOL_CUM[i] += DT * net;
        const double s = v.OVR_SED_VOLUME[i] + v.OVR_SED_VOL_CUM[i];
        if (s > 0.0) {
            const double W = v.OVR_DEPTH[i] * v.OVR_SURFACE_AREA[i];
            if (W > 0.0) {
                const double cv = s / W;
                // With depth 0.5 on area 1000 the water is 500: sediment 100 gives 0.2 and stays,
                // 600 gives 1.2 and is dropped, as is 0.004 at 0.000008.
                if (cv > thinnest && cv <= 1.0) {
                    v.OVR_CV[i] = cv;
                    v.OVR_SED_VOLUME[i] = s;
                    continue;
                }
            }
        }
        // Every failed test above ends here. A negative s is recorded with its sign and so lowers
        // the deposited total.
        v.cleared[i] = s;
        v.OVR_SED_VOLUME[i] = 0.0;
        v.OVR_CV[i] = 0.0;
    }
}

// A cell listed twice in OUTFLOW_NODE_CELL would be counted twice.
double mudflow_outflow_sediment(std::span<const int> OUTFLOW_NODE_CELL, std::span<const int> NEIGHBOR,
                                std::span<const int> OVR_OUTFLOW_NODE, std::span<const double> OVR_SED_Q_DIR, double DT) {
    const std::size_t cells = std::min({NEIGHBOR.size() / 8, OVR_OUTFLOW_NODE.size(), OVR_SED_Q_DIR.size() / 8});
    double out = 0.0;
    for (const int c : OUTFLOW_NODE_CELL) {
        if (c < 1 || static_cast<std::size_t>(c) > cells) continue;
        const auto ci = static_cast<std::size_t>(c - 1);
        for (int d = 1; d <= 8; ++d) {
            const int n = NEIGHBOR[ci * 8 + static_cast<std::size_t>(d - 1)];
            if (n < 1 || static_cast<std::size_t>(n) > cells) continue;
            const auto ni = static_cast<std::size_t>(n - 1);
            if (OVR_OUTFLOW_NODE[ni] == 1) continue;  // outflow cells keep no sediment account
            // Reads the neighbour's side that faces the outflow cell. Negative values leave the
            // neighbour, so -2 over a DT of 5 adds 10.
            out -= OVR_SED_Q_DIR[ni * 8 + static_cast<std::size_t>(opposite_direction(d) - 1)] * DT;
        }
    }
    return out;
}

}  // namespace rivula::floodplain

namespace rivula {

void floodplain_mudflow_pass(Model& m) {
    SedimentState& s = m.sediment;
    FloodplainState& fp = m.floodplain;
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    if (s.OVR_SED_Q_DIR.size() < cells * 8 || fp.OVR_DEPTH.size() < cells) return;
    // Resizing has to come before the spans are taken, since a table that grows may move its
    // storage.
    for (Table<double>* t : {&s.OVR_SED_NET, &s.OVR_SED_VOL_CUM, &s.OVR_SED_VOLUME, &s.OVR_CV, &s.OVR_MUD_SED_CLEARED}) {
        if (t->size() < cells) t->resize(cells, 0.0);
    }

    floodplain::MudflowPassView v;
    v.OVR_SED_Q_DIR = std::span<const double>(s.OVR_SED_Q_DIR.data(), cells * 8);
    v.OVR_DEPTH = fp.OVR_DEPTH.span();
    v.OVR_SURFACE_AREA = fp.OVR_SURFACE_AREA.span();
    v.OVR_OUTFLOW_NODE = fp.OVR_OUTFLOW_NODE.span();
    v.OVR_SED_NET = s.OVR_SED_NET.span();
    v.OVR_SED_VOL_CUM = s.OVR_SED_VOL_CUM.span();
    v.OVR_SED_VOLUME = s.OVR_SED_VOLUME.span();
    v.OVR_CV = s.OVR_CV.span();
    v.cleared = s.OVR_MUD_SED_CLEARED.span();
    const double DT = m.clock.DT;
    floodplain::mudflow_pass(v, DT);

    // Run totals in cell order, the same for any thread count.
    double deposited = 0.0;
    for (const double x : v.cleared) deposited += x;
    s.MUD_SED_DEPOSITED_VOLUME += deposited;
    if (m.outflow.OUTFLOW_NODE_COUNT > 0) {
        const auto nodes = std::min(static_cast<std::size_t>(m.outflow.OUTFLOW_NODE_COUNT), m.outflow.OUTFLOW_NODE_CELL.size());
        s.MUD_SED_OUTFLOW_VOLUME += floodplain::mudflow_outflow_sediment(
            std::span<const int>(m.outflow.OUTFLOW_NODE_CELL.data(), nodes),
            std::span<const int>(m.grid.NEIGHBOR.data(), m.grid.NEIGHBOR.size()), fp.OVR_OUTFLOW_NODE.span(),
            v.OVR_SED_Q_DIR, DT);
    }
}

}  // namespace rivula
