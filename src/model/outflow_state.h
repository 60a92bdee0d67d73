// Outflow boundaries of "OUTFLOW.DAT": floodplain outflow nodes, the nodes
// that pass their outflow to downstream grid systems 1 to 9, time-stage nodes
// and channel outflow nodes with their ratings, and the per-node tables of the
// floodplain outflow nodes. Tables stay empty without the file (the withdrawal
// cells of "INFLOW.DAT" still become outflow nodes).
#pragma once

#include <array>

#include "common/table.h"

namespace rivula {

inline constexpr int DOWNSTREAM_GRID_SYSTEMS = 9;
inline constexpr int OUTFLOW_NODE_CELL_SPARE = 1000;  // spare entries of OUTFLOW_NODE_CELL

struct OutflowState {
    // ---- floodplain outflow nodes ("O", "O1".."O9", then the withdrawal cells)
    int OUTFLOW_NODE_COUNT = 0;
    Table<int> OUTFLOW_NODE_CELL;     // grid elements (OUTFLOW_NODE_COUNT + 1000 entries; 0 = cell rejected)
    // downstream grid system n (index 1..9; 0 unused)
    std::array<int, DOWNSTREAM_GRID_SYSTEMS + 1> OUTFLOW_DS_NODE_COUNT{};   // OUTFLOW_DS<n>_NODE_COUNT
    std::array<Table<int>, DOWNSTREAM_GRID_SYSTEMS + 1> OUTFLOW_DS_NODES;   // OUTFLOW_DS<n>_NODES, file order
    std::array<double, DOWNSTREAM_GRID_SYSTEMS + 1> OUTFLOW_DS_VOLUME{};    // OUTFLOW_DS<n>_VOLUME, ft3 or m3
    std::array<double, DOWNSTREAM_GRID_SYSTEMS + 1> OUTFLOW_DS_SED_VOLUME{}; // OUTFLOW_DS<n>_SED_VOLUME (mudflow)

    // per outflow node (allocated after the channel set-up, whatever ICHANNEL is)
    Table<float> MAX_OUTFLOW_Q;       // largest outflow, cfs or m3/s
    Table<double> MAX_OUTFLOW_Q_TIME; // time of MAX_OUTFLOW_Q, hours
    Table<double> OUTFLOW_NODE_Q;     // outflow of the step, cfs or m3/s
    Table<double> OUTFLOW_STEP_VOL;   // volume of the step, ft3 or m3
    Table<double> OUTFLOW_WATER_VOL;  // water volume so far, ft3 or m3
    Table<double> OUTFLOW_NODE_CONC;  // concentration (mudflow)

    // ---- time-stage nodes ("N" with "S" rows)
    int STAGE_BC_COUNT = 0;
    Table<int> TIMESTAGE_NODE;        // grid element (absolute value of the record's; 0 = rejected)
    Table<int> STAGE_BC_CHANNEL;      // 0 = the stage applies to the cell, otherwise to its channel element
    Table<int> TIMESTAGE_PAIRS;       // stage rows of the node
    Table3<float> TIMESTAGE_TABLE;    // (node, row, 1) time, hours; (node, row, 2) stage, ft or m
    Table<double> OVR_STAGE_DEPTH_PREV; // per cell, used by the time loop
    Table<float> TIMESTAGE_FP_WSE;    // set by floodplain routing
    Table<double> TIMESTAGE_CHAN_VOLUME_PREV; // set by channel routing

    // ---- channel outflow nodes ("K" with "H" rating rows and "T" table rows; channels on)
    int CHAN_OUTFLOW_COUNT = 0;
    Table<int> KOUT;                  // grid element of the channel outflow node
    Table<int> CHAN_OUTFLOW_RATING_ROWS;  // "H" rows of the node (0 = no rating)
    Table3<float> CHAN_OUTFLOW_RATING;    // (node, row, 1) depth limit, 2 coefficient, 3 exponent
    Table<float> CHAN_OUTFLOW_TABLE_ROWS; // "T" rows of the node, counted in a real (below 1: no table)
    Table2<double> CHAN_OUTFLOW_TABLE_DEPTH; // (node, row) depth, ft or m
    Table2<double> CHAN_OUTFLOW_TABLE_Q;     // (node, row) discharge, cfs or m3/s
    Table<double> CHAN_OUTFLOW_NODE_WATER_VOL; // mudflow
    Table<double> CHAN_OUTFLOW_NODE_SED_VOL;   // sediment transport; mudflow: what left a rated or tabled node
};

}  // namespace rivula
