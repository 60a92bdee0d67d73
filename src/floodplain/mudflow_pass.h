// The mudflow step of the accepted floodplain update: every cell that is not
// an outflow node takes the net sediment its sides carried in the step, adds
// it (with the sediment the inflow hydrographs brought) to the sediment its
// water holds, and forms its concentration by volume from the water volume
// after infiltration and evaporation.
//
// A cell whose sediment cannot stay in suspension (no water, a concentration
// of 0.00001 or less, more sediment than water, or a negative balance from
// an over-drained step) loses it: the amount is booked as deposited, a run
// total of the sediment account, instead of vanishing. Sediment that enters
// an outflow-node cell has left the grid; it is booked as outflow.
#pragma once

#include <span>

namespace rivula {
struct Model;
}

namespace rivula::floodplain {

// Tables of the pass, one entry per cell (sides: 8 per cell, cell c at
// [(c - 1) * 8 + d - 1]).
struct MudflowPassView {
    std::span<const double> OVR_SED_Q_DIR;
    std::span<const double> OVR_DEPTH, OVR_SURFACE_AREA;
    std::span<const int> OVR_OUTFLOW_NODE;
    std::span<double> OVR_SED_NET, OVR_SED_VOL_CUM, OVR_SED_VOLUME, OVR_CV;
    std::span<double> cleared;  // sediment the cell lost in this step (0 when it kept all)
};

// The pass over all cells (parallel; each cell writes only its own entries).
void mudflow_pass(const MudflowPassView& v, double DT);

// Sediment that left the grid in the step: what the sides of non-outflow
// cells carried into the outflow-node cells, DT x the sum of -OVR_SED_Q_DIR.
double mudflow_outflow_sediment(std::span<const int> OUTFLOW_NODE_CELL, std::span<const int> NEIGHBOR,
                                std::span<const int> OVR_OUTFLOW_NODE, std::span<const double> OVR_SED_Q_DIR, double DT);

}  // namespace rivula::floodplain

namespace rivula {

// The mudflow step on the model: the pass, then, in cell order, the sediment
// deposited and the sediment that left at outflow nodes added to their run
// totals.
void floodplain_mudflow_pass(Model& m);

}  // namespace rivula
