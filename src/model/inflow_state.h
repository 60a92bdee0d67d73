// Inflow nodes and reservoirs of "INFLOW.DAT".
//
// Floodplain node tables are indexed by the ordinal of the node's "F" record
// among the "F" records (1..INFLOW_FP_NODE_COUNT), channel node tables by the
// ordinal of the "C" record among the "C" records (1..CHAN_INFLOW_COUNT). The
// point tables (node, point, column) have as many point rows as the longest
// node needs (its "H" records plus a closing point); rows beyond a node's
// point count hold nothing. Tables stay empty without the file.
#pragma once

#include "common/table.h"

namespace rivula {

// Node types of "F" and "C" records.
inline constexpr int INFLOW_TYPE_HYDROGRAPH = 0;   // inflow hydrograph
inline constexpr int INFLOW_TYPE_WITHDRAWAL = 1;   // withdrawal table
inline constexpr int INFLOW_TYPE_HYDROGRAPH_2 = 2; // inflow hydrograph (second kind)
inline constexpr int INFLOW_TYPE_WITHDRAWAL_2 = 3; // withdrawal table (second kind)

struct InflowState {
    // ---- counts and switches
    int INFLOW_NODE_COUNT = 0;        // "F" and "C" records
    int INFLOW_FP_NODE_COUNT = 0;     // "F" records (floodplain nodes)
    int CHAN_INFLOW_COUNT = 0;        // "C" records (channels on only)
    int INFLOW_DAYS_SWITCH = 0;       // 1 = the file gives its times in days (stored in hours)
    int INFLOW_DIVERT_FLAG = 0;       // 1 = the last type-0/1 floodplain node was a withdrawal node
    double INFLOW_DIVERT_VOLUME = 0.0; // volume taken by withdrawal nodes, ft3 or m3
    double INFLOW_VOL_BULKED = 0.0;   // bulked inflow volume (mudflow), ft3 or m3

    // ---- floodplain nodes
    Table<int> KHIN;                  // grid element of the node (0 when the record's cell was rejected)
    Table<int> INFLOW_NODE_TYPE;      // node type 0..3
    Table<int> INFLOW_NPTS;           // points of the node's table (with a closing point)
    Table3<double> INFLOW_HYD;        // (node, point, 1) time, hours; 2 discharge, cfs or m3/s; 3 concentration (mudflow)
    Table3<double> INFLOW_DIVERT_TABLE; // (node, point, 1) time, hours; 2 withdrawal discharge (without mudflow)
    Table<double> INFLOW_Q;           // inflow discharge of the step, cfs or m3/s
    Table<double> INFLOW_DIVERT_REQ;  // requested withdrawal rate, cfs or m3/s
    Table<double> INFLOW_DIVERT_RATE; // withdrawal rate taken, cfs or m3/s
    Table<double> INFLOW_NODE_STEP_VOL; // volume brought by the node in the step, ft3 or m3
    Table<double> INFLOW_NODE_WORK;   // work table of the inflow routine
    Table<double> INFLOW_CONC;        // concentration of the step (mudflow)
    Table<double> INFLOW_STEP_VOL_BULKED; // bulked volume of the step (mudflow), ft3 or m3
    Table<double> INFLOW_NODE_WORK_MUD;   // work table of the inflow routine (mudflow)
    Table<double> OVR_SED_INFLOW_VOLUME;  // per cell: sediment volume brought by inflow (sediment runs)

    // ---- channel nodes (channels on)
    Table<int> CHAN_INFLOW_NODE;      // grid element of the channel node
    Table<int> CHAN_INFLOW_KIND;      // node type 0..3
    Table<int> CHAN_INFLOW_NPTS;      // points of the node's table (with a closing point)
    Table3<double> CHAN_INFLOW_HYD;   // (node, point, column) as INFLOW_HYD
    Table3<double> CHAN_DIVERT_TABLE; // (node, point, column) as INFLOW_DIVERT_TABLE
    Table<double> CHAN_INFLOW_Q;      // inflow discharge of the step, cfs or m3/s
    Table<double> CHAN_DIVERT_REQ;    // requested withdrawal rate, cfs or m3/s
    Table<double> CHAN_INFLOW_STEP_VOL; // volume brought in the step, ft3 or m3
    Table<double> CHAN_INFLOW_CONC;   // concentration of the step (mudflow)
    Table<double> CHAN_INFLOW_STEP_VOL_BULKED; // bulked volume of the step (mudflow), ft3 or m3
    Table<int> CHAN_INFLOW_SKIP_FLAG; // set by the driver

    // ---- hydrograph plot of the display
    int INPLOT = -1;                  // -1 not chosen, 0 floodplain hydrograph, 1 channel hydrograph, 2 rainfall
    int INFLOW_PLOT_FP_CELL = 0;      // grid element of the plotted floodplain node (0 none)
    int INFLOW_PLOT_CHAN_CELL = 0;    // grid element of the plotted channel node (0 none)
    int DISPLAY_PLOT_NODE_INDEX = 0;  // ordinal of the plotted node in its node tables

    // ---- reservoirs ("R" records)
    int RESERVOIR_COUNT = 0;
    Table<int> RESERVOIR_CELL;        // grid element
    Table<double> RESERVOIR_WSE;      // starting water-surface elevation, ft or m (never negative)
    Table<float> RESERVOIR_N;         // Manning n of the reservoir cells (0.2 unless given, at least 0.065)
    int RESERVOIR_WSE_FROM_LEVEE = 0; // 1 = a record gave a negative elevation: the levee reader raises the ground
    int RESERVOIR_SWITCH = 0;         // 1 = a reservoir record was read
    Table<int> RESERVOIR_FILLED_FLAG;   // per cell, work of the reservoir fill
    Table<int> RESERVOIR_EXPANDED_FLAG; // per cell, work of the reservoir fill
};

}  // namespace rivula
