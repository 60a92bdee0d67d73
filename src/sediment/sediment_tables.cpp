/*
 * Sizes the sediment and mudflow tables from the control switches, sets their values for the start
 * of a run and clears the sums of each step attempt. Sizing comes first, since the later routines
 * fill or index those tables. The start routines return without effect unless ISED is 1, and two
 * of them also return when a table they read is too short.
 */
#include "sediment/sediment_tables.h"

#include <algorithm>

#include "common/table_sizing.h"
#include "model/model.h"

namespace rivula::sediment {

void size_sediment_tables(Model& m) {
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    const ControlState& c = m.control;
    SedimentState& sed = m.sediment;
    const bool sediment_or_mud = c.MUD == 1 || c.ISED == 1;
    size_if(sediment_or_mud, sed.OVR_CV, n);
    size_if(sediment_or_mud, sed.MAX_CONC, n);
    size_if(sediment_or_mud, sed.OVR_SED_VOLUME, n);
    size_if(sediment_or_mud, sed.OVR_SED_VOL_CUM, n);
    size_if(sediment_or_mud, sed.OVR_OUTFLOW_SED_Q, n);
    // One column for each of the eight flow directions of a cell.
    size_if(sediment_or_mud, sed.OVR_SED_Q_DIR, n, 8);

    const bool mudflow = c.MUD == 1;
    size_if(mudflow, sed.OVR_MUD_CV, n);
    size_if(mudflow, sed.OVR_MUD_WATER_VOLUME, n);
    size_if(mudflow, sed.OVR_MUD_SED_CLEARED, n);

    const bool sediment = c.ISED == 1;
    size_if(sediment, sed.OVR_SED_BED_CHANGE, n);
    size_if(sediment, sed.CELL_ELEV_INITIAL, n);
    size_if(sediment, sed.OVR_SED_MAX_DEPOSIT, n);
    size_if(sediment, sed.OVR_SED_MAX_SCOUR, n);
    size_if(sediment, sed.OVR_RIGID_BED, n);
    size_if(sediment, sed.OVR_SED_BANK_CELL, n);
}

void start_sediment_run(Model& m) {
    if (m.control.ISED != 1) return;
    SedimentState& sed = m.sediment;
    // The run's sediment totals and the MPM-Woo count start at zero.
    sed.SED_INFLOW_VOLUME = 0.0;
    sed.SED_OUTFLOW_VOLUME = 0.0;
    sed.SED_WOO_WARNING_COUNT = 0;
    sed.OVR_SED_BED_CHANGE.fill(0.0);
    sed.OVR_SED_MAX_DEPOSIT.fill(0.0);
    sed.OVR_SED_MAX_SCOUR.fill(0.0);
    sed.CELL_ELEV_INITIAL = m.grid.CELL_ELEV;
}

// Adds to the exchange volumes instead of setting them, so a second call would count the layer
// twice.
void exchange_layer_volumes(Model& m) {
    if (m.control.ISED != 1) return;
    SedimentState& sed = m.sediment;
    const FloodplainState& fp = m.floodplain;
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    // Without a layer depth and a surface area for every cell, no volume is added at all.
    if (sed.OVR_SED_LAYER_DEPTH.size() < n || fp.OVR_SURFACE_AREA.size() < n) return;
    if (sed.OVR_SED_EXCH_VOLUME.size() < n) sed.OVR_SED_EXCH_VOLUME.resize(n, 0.0);
    const int K = std::min(sed.SED_FRACTION_COUNT, SED_FRACTION_SLOTS);
    // If a fraction table lacks rows, the layer is kept as one undivided volume.
    const bool fractions = sed.SED_SIZE_FRACTION_SWITCH == 1 && K >= 1 &&
                           sed.OVR_SED_EXCH_FRACTION_VOLUME.rows() >= n && sed.OVR_SED_PERCENT_FINER.rows() >= n;
    const double solid = 1.0 - sed.SED_POROSITY;
    const auto cells = static_cast<long>(n);
    for (long c = 1; c <= cells; ++c) {
        // Solids only: porosity 0.4, area 100 and depth 2 give 0.6 x 100 x 2 = 120.
        const double v = solid * fp.OVR_SURFACE_AREA(c) * static_cast<double>(sed.OVR_SED_LAYER_DEPTH(c));
        if (!fractions) {
            sed.OVR_SED_EXCH_VOLUME(c) += v;
            continue;
        }
        double layer = 0.0;
        for (int k = 1; k <= K; ++k) {
            // The table value acts as a share of v: 0.25 and 0.75 of 120 give 30 and 90. The layer
            // is the sum of these parts, so it equals v only if the shares sum to 1.
            sed.OVR_SED_EXCH_FRACTION_VOLUME(c, k) = static_cast<double>(sed.OVR_SED_PERCENT_FINER(c, k)) * v;
            layer += sed.OVR_SED_EXCH_FRACTION_VOLUME(c, k);
        }
        sed.OVR_SED_EXCH_VOLUME(c) += layer;
        sed.SED_FP_BED_VOLUME += static_cast<float>(sed.OVR_SED_EXCH_VOLUME(c));
    }
}

void no_scour_beside_outflow_nodes(Model& m) {
    if (m.control.ISED != 1 || m.outflow.OUTFLOW_NODE_COUNT < 1) return;
    SedimentState& sed = m.sediment;
    const auto& node = m.floodplain.OVR_OUTFLOW_NODE;
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    if (sed.OVR_SCOURDEP.size() < n || node.size() < n || m.grid.NEIGHBOR.size() < n * 8) return;
    // Each pass writes only its own cell's limit and otherwise just reads, so the cells can be
    // handled in parallel.
    const auto cells = static_cast<long>(n);
#pragma omp parallel for schedule(static)
    for (long c = 1; c <= cells; ++c) {
        for (int d = 1; d <= 8; ++d) {
            const int k = m.grid.NEIGHBOR(c, d);
            // A neighbour number below 1 names no cell and must be ruled out before it indexes
            // node.
            if (k >= 1 && node(k) == 1) {
                sed.OVR_SCOURDEP(c) = 0.0;
                break;
            }
        }
    }
}

void zero_step_tables(Model& m) {
    // Cleared whatever the switches say, so that a repeated attempt does not add to the supply of
    // the one before.
    m.sediment.SED_SUPPLY_STEP_VOL = 0.0;
    if (m.control.MUD == 1 || m.control.ISED == 1) m.sediment.OVR_SED_VOL_CUM.fill(0.0);
    if (m.control.ISED == 1) m.sediment.OVR_SED_VOL_FRAC_CUM.fill(0.0);
}

}  // namespace rivula::sediment
