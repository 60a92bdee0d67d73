// Inflow hydrographs and withdrawals of floodplain cells.
//
// A floodplain inflow node is a cell named by an "F" record of "INFLOW.DAT":
// type 0 delivers a hydrograph, type 1 withdraws water by a table of requested
// rates; types 2 and 3 work as 0 and 1 except that their table gives 0 after
// its last point. INFLOW runs once per step attempt (after RAIN): it
// interpolates every node's table at the current time, bulks the inflow in
// mudflow runs and places the step's inflow volume in the cell's inflow
// volume of the step. The withdrawal itself (OVR_FLOWDIV) is taken inside the
// floodplain cell loop, limited by the water the cell holds; it never adds
// water to a cell.
#pragma once

#include <span>

namespace rivula {
struct Model;
}

namespace rivula::floodplain {

// A node's table value at a time: the rows hold (time, value[, more columns]),
// `cols` values per row, `npts` rows. Inside the table the value is the linear
// interpolation on the first interval j with time <= t(j + 1); before the first
// time the first interval's line is extended; after the last time the last
// value holds (or 0 when `zero_after_last`). An interval of zero or negative
// length gives 0.
struct TableValue {
    double value = 0.0;
    int interval = 0;          // interval j used (1-based); 0 when the last point holds or the table is empty
    bool zero_length = false;  // the interval had no length (value 0, no mudflow decision)
};
TableValue table_value(std::span<const double> rows, int cols, int npts, double time, bool zero_after_last);

// The volume a withdrawal takes from one cell. `stored` is depth x surface
// area, `volume_change` the cell's volume change of the step so far (inflow,
// rain, structures; updated on return), `request` the requested rate (cfs or
// m3/s). Returns the volume taken: the request when the cell holds more,
// otherwise everything available, which empties the cell exactly; nothing when
// the cell holds nothing or the request is not positive.
double withdraw(double stored, double& volume_change, double request, double dt);

struct InflowParams {
    double TIME = 0.0;   // hours
    double DT = 1.0;     // s
    int MUD = 0;
    int MULTCHN_SWITCH = 0;
    int STREET_ELEMENT_COUNT = 0;
    int ISTRFLO = 0;
    // the debris basin (DEBRIS_BASIN_SWITCH 1): its inflow cell, capacity and contents, ft3 or m3
    int DEBRIS_BASIN_SWITCH = 0;
    int DEBRIS_BASIN_CELL = 0;
    float DEBRIS_BASIN_CAPACITY = 0.0f;
    double DEBRIS_BASIN_VOLUME = 0.0;
};

// Node tables (node k at index k - 1) and the cell tables INFLOW writes.
struct InflowView {
    std::span<const int> KHIN, INFLOW_NODE_TYPE, INFLOW_NPTS;
    // point rows of every node: node k's rows start at (k - 1) x rows_per_node x cols
    std::span<const double> INFLOW_HYD;           // types 0 and 2
    int hyd_rows_per_node = 0, hyd_cols = 2;
    std::span<const double> INFLOW_DIVERT_TABLE;  // types 1 and 3
    int divert_rows_per_node = 0, divert_cols = 2;
    std::span<double> INFLOW_Q, INFLOW_DIVERT_REQ, INFLOW_DIVERT_RATE, INFLOW_NODE_STEP_VOL;
    std::span<double> INFLOW_CONC, INFLOW_STEP_VOL_BULKED;  // mudflow runs
    std::span<double> OVR_INFLOW_STEP_VOLUME;               // per cell
    std::span<double> OVR_SED_VOL_CUM;                      // per cell, mudflow runs
    // multiple channels and streets on
    std::span<const int> MULTCHN_FLAG, STR_ELEMENT_OF_CELL;
    std::span<double> MULTCHN_VOLUME_CHANGE, STR_DEPTH_CHANGE, STR_SED_VOLUME_CHANGE;
    std::span<const double> MULTCHN_SURFACE_AREA;  // a gully without channel surface keeps its inflow on the floodplain
};

// Scalars of INFLOW that outlive the call.
struct InflowScalars {
    float INFLOW_BULKING_FACTOR = 1.0f;  // last bulking factor 1 / (1 - Cv)
    double DEBRIS_BASIN_STEP_VOL = 0.0;  // volume the debris basin trapped in the step, ft3 or m3
    double DEBRIS_BASIN_STEP_SED = 0.0;  // its sediment part (mudflow runs)
};

// INFLOW for every node in order.
void inflow_nodes(const InflowView& v, const InflowParams& p, InflowScalars& s);

}  // namespace rivula::floodplain

namespace rivula {

// INFLOW on the model (floodplain inflow nodes).
void INFLOW(Model& m);

// The bed material that supply rating curves put in at the floodplain inflow
// nodes in the step (sediment runs with a movable inflow bed).
void floodplain_sediment_supply(Model& m);

// OVR_FLOWDIV for cell c inside the floodplain cell loop: every withdrawal node
// of the cell takes its request from the cell, in node order. The volume change
// of the step so far is `OVR_VOLUME_CHANGE`(c) when the cell loop was seeded
// with it (`seeded`, a run with rain), else `OVR_INFLOW_STEP_VOLUME`(c); the
// withdrawal is returned as a change of the cell's net discharge `qsum`.
// Writes INFLOW_DIVERT_RATE of the cell's nodes and the cell's
// OVR_AVAILABLE_VOLUME and OVR_DIVERT_VOLUME.
void OVR_FLOWDIV(Model& m, int c, double& qsum, bool seeded);

// True when cell c carries a withdrawal node (OVR_INFLOW_KIND 2 or 4).
bool withdrawal_cell(const Model& m, int c);

}  // namespace rivula
