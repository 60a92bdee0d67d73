// The volume balance of the whole model after every accepted step.
//
// Everything that entered the model (the starting water, inflow hydrographs,
// rain, water put in by boundaries) is set against everything that left it or
// is held in it (outflow, cell, street and channel storage, infiltration,
// evaporation and interception losses, structure and storm-drain volumes).
// The driver hands the balance its copies of the run totals (volume_handover),
// then VOLUME forms the storage and loss totals from the cells and the
// conservation error VOLUME_ERROR = inflow - (outflow + storage + losses): a
// negative error is excess volume.
//
// Balance units: acre-feet in English runs (ft3 / 43560; a rain depth in inches
// times ft2 / 522720), cubic metres in metric runs (a rain depth in mm times m2
// / 1000).
#pragma once

#include <span>
#include <string>

#include "floodplain/storage_cells.h"

namespace rivula {
struct Model;
struct BalanceState;
}

namespace rivula::driver {

inline constexpr double CUBIC_FEET_PER_ACRE_FOOT = 43560.0;
inline constexpr double INCH_SQFT_PER_ACRE_FOOT = 522720.0;  // 12 x 43560
inline constexpr double MM_SQM_PER_CUBIC_METRE = 1000.0;

// The volume of a stage-storage cell at `depth`: the table's volume at its depth
// rows (linear between rows, 0 below the second row searched), and beyond its
// last depth the last volume plus area x the extra depth. `D` and `V` hold the
// table's N rows.
double storage_table_volume(double depth, double area, std::span<const double> D, std::span<const double> V, int N);

struct BalanceParams {
    int UNITS_SWITCH = 0;
    int IRAIN = 0;
    int INFIL = 0;
    int EVAP_SWITCH = 0;
    int MUD = 0;
    int OUTFLOW_NODE_COUNT = 0;
    int BLOCKED_CELL_RAIN_SWITCH = 0;
    float CELL_SIZE = 0.0f;
    int STORAGE_SWITCH = 0;
    int STREET_ELEMENT_COUNT = 0;   // streets on: > 0
    int CHAN_ELEMENT_COUNT = 0;     // channels on: > 0
};

// Per-cell tables of the balance (cell c at index c - 1); empty spans for
// switched-off components.
struct BalanceView {
    std::span<const int> OVR_OUTFLOW_NODE, OVR_STAGE_NODE;
    std::span<const int> CHAN_INTERIOR_CELL, CHAN_TERMINUS_CELL;
    std::span<const double> OVR_SURFACE_AREA, OVR_DEPTH, OVR_RAIN_AREA;
    std::span<const double> RAIN_INTERCEPT_CAP, RAIN_INTERCEPT_CUM;
    std::span<double> RAIN_STEP_DEPTH_IN;       // counted and cleared
    std::span<const double> INFIL_CUM_VOLUME;
    std::span<const double> OVR_CV;             // mudflow runs
    // streets: street element of each cell; depth, surface area, concentration per street element
    std::span<const int> STR_ELEMENT_OF_CELL;
    std::span<const double> STR_DEPTH, STR_SURFACE_AREA;
    std::span<const float> STR_SED_CONC;
    // stage-storage cells: 1 for a cell with a table, and its volume at a depth
    std::span<const int> OVR_STORAGE_CELL;
    floodplain::StorageCellsView storage;  // the stage-storage tables (with OVR_SURFACE_AREA above)
};

// Volumes the balance takes from the driver and the other components.
struct BalanceInputs {
    // ft3 or m3
    double VOL_INFLOW_COPY = 0.0;
    double VOL_OUTFLOW_FP_COPY = 0.0;
    double VOL_OUTFLOW_CH_COPY = 0.0;
    double VOL_INFLOW_BULKED_COPY = 0.0;
    double VOL_OUTFLOW_FP_BULKED_COPY = 0.0;
    double EVAP_FP_VOLUME = 0.0;
    double SWMM_VOL_TO_SD = 0.0;
    double DEBRIS_BASIN_VOLUME = 0.0;
    double DEBRIS_BASIN_SED_VOLUME = 0.0;
    // balance units
    double HYDSTR_OUT_VOLUME = 0.0;
    // ft3 or m3: the water in the gully channels and street gutters of the cells
    double MULTCHN_STORAGE_VOLUME = 0.0;
    // ft3 or m3: the water infiltrated from the gully channels (INFIL_CUM_VOLUME_MC)
    double MULTCHN_INFIL_VOLUME = 0.0;
};

// The sums of the cells' volumes, in ft3 or m3 (street sums already in balance
// units, rain in inch x ft2 or mm x m2), each formed in cell order from +0.0.
struct BalanceCellSums {
    double S = 0.0;
    double S_mud = 0.0;
    double intercept = 0.0;
    double fp_infil = 0.0;
    double street = 0.0;
    double street_mud = 0.0;
    double rain = 0.0;
};

// Whether VOLUME would add the cells one after the other on the calling thread
// (a small grid, one thread, or most cells adding something, as where rain
// falls on every cell) rather than search for the cells that add something first.
bool cell_sums_go_cell_by_cell(const BalanceView& v, const BalanceParams& p);

// The cell sums of VOLUME, cell by cell on the calling thread (the step rain of
// every counted cell cleared): the sums VOLUME forms, bit for bit.
BalanceCellSums cell_sums_in_order(const BalanceView& v, const BalanceParams& p);

// VOLUME: the storage and loss totals of the cells, the rain of the step added
// to RAIN_VOLUME (the cells' RAIN_STEP_DEPTH_IN cleared once counted), and the
// conservation error with its fraction of the inflow. With `formed`, the cell
// sums formed already by cell_sums_in_order (whose call cleared the rain).
void VOLUME(const BalanceView& v, const BalanceParams& p, const BalanceInputs& in, BalanceState& b,
            double& RAIN_VOLUME, double& VOLUME_ERROR, double& VOLUME_ERROR_FRACTION,
            const BalanceCellSums* formed = nullptr);

}  // namespace rivula::driver

namespace rivula {

// The driver's hand-over of the run totals to the balance (item 18 of the
// accepted-step sequence).
void volume_handover(Model& m);

// Whether the balance's cell sums of the model go cell by cell on one thread
// (cell_sums_go_cell_by_cell): then they may be formed on one thread of the
// step maxima's team while the others take the cells (balance_cell_sums).
bool balance_sums_beside_maxima(Model& m);

// The balance's cell sums of the model, cell by cell in cell order (clearing
// the step rain of the cells counted), for VOLUME to take.
driver::BalanceCellSums balance_cell_sums(Model& m);

// VOLUME on the model (item 21 of the accepted-step sequence); with `formed`,
// the cell sums balance_cell_sums formed after the same step.
void VOLUME(Model& m, const driver::BalanceCellSums* formed = nullptr);

// The line the driver prints at the end of the run: the final volume error in
// balance units and its fraction of the inflow.
std::string volume_balance_line(const Model& m);

// After the balance of an accepted step: true while its totals are finite
// numbers. A value too large for the model (an inflow or rain of 1e38) makes a
// volume, depth or discharge infinite or NaN somewhere, and then the totals;
// only then are the cells searched, in cell order, for the first one whose
// depth, water volume or discharge (net, or through a side) is not a finite
// number, and the message names the step, the time, that cell and the
// quantity (or the volume totals, when every cell is finite) in "ERROR.CHK"
// and on standard error.
bool balance_is_finite(Model& m);

}  // namespace rivula
