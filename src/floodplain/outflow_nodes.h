// Outflow nodes and time-stage cells of the floodplain.
//
// Water leaves the grid at the floodplain outflow nodes (the "O" records of
// "OUTFLOW.DAT" and the cells of withdrawal nodes). After an accepted step the
// floodplain update sums, for every node, the discharges of its neighbours
// toward it (outflow_node_discharges); the driver then books the outflow
// volumes of the step and resets the depth of each node from the depths
// around it, so that it behaves as a free outfall (OUTFLOW_NODE_DEPTH). A
// time-stage cell takes the stage of its table whenever that stage stands
// above the cell's water surface (time_stage_cells); the water this puts in
// or takes out is booked.
#pragma once

#include <span>

namespace rivula {
struct Model;
}

namespace rivula::floodplain {

struct OutflowParams {
    double DT = 1.0;     // s
    double TIME = 0.0;   // hours
    int MUD = 0;
    int ICHANNEL = 0;
    int INFLOW_FP_NODE_COUNT = 0;
};

// Tables of the outflow nodes (node k at index k - 1) and of the cells.
struct OutflowView {
    std::span<const int> OUTFLOW_NODE_CELL;     // OUTFLOW_NODE_COUNT entries
    std::span<const int> NEIGHBOR;              // 8 per cell
    std::span<const int> OVR_OUTFLOW_NODE, OVR_STAGE_NODE, OVR_INFLOW_KIND;
    std::span<const double> OVR_Q_DIR;         // 8 per cell, positive into the cell
    std::span<const double> OVR_CV;            // mudflow runs
    std::span<const int> KHIN, INFLOW_NODE_TYPE;
    std::span<const double> INFLOW_DIVERT_RATE;
    // Structure runs: per cell, 1 where the structures' node pass set the cell's
    // net discharge of the step (its sides and its structures) in OVR_HYDSTR_QNET.
    std::span<const int> HYDSTR_CELL_TERM;
    std::span<const double> OVR_HYDSTR_QNET;
    std::span<double> OUTFLOW_NODE_Q, OUTFLOW_STEP_VOL, OUTFLOW_WATER_VOL, OUTFLOW_NODE_CONC;
};

// Item 1 of the accepted-step update (update_step): the discharge leaving the grid at every
// node in the step and its volume: what the neighbours send into the node and
// what hydraulic structures deliver there (or draw from it). At the cell of a withdrawal node the
// discharge is the rate the withdrawal took. Returns the volume that entered the
// grid at nodes whose discharge was negative (water runs; added to the starting
// volume by the caller).
double outflow_node_discharges(const OutflowView& v, const OutflowParams& p);

// Depths and totals of OUTFLOW_NODE_DEPTH (floodplain nodes).
struct OutflowDepthView {
    std::span<const int> OUTFLOW_NODE_CELL;
    std::span<const int> NEIGHBOR;
    std::span<const int> OVR_OUTFLOW_NODE, OVR_STAGE_NODE, OVR_INFLOW_KIND;
    std::span<const int> CHAN_INTERIOR_CELL;    // channels on
    std::span<double> CELL_ELEV;                // the node's bed moves in sediment runs
    std::span<const double> CELL_TOL;
    std::span<const double> CELL_ELEV_INITIAL;  // sediment runs (empty otherwise)
    std::span<double> OVR_SED_BED_CHANGE;       // sediment runs (empty otherwise): the node's is written
    std::span<double> OVR_DEPTH;
    std::span<float> OVR_WSE;
    std::span<const double> OUTFLOW_STEP_VOL, OUTFLOW_WATER_VOL;
};

struct OutflowTotals {
    double OUTFLOW_FP_VOL = 0.0;         // ft3 or m3, water part
    double OUTFLOW_FP_VOL_BULKED = 0.0;  // mudflow runs
};

// The floodplain part of OUTFLOW_NODE_DEPTH: books every node's volume of the
// step in the totals and gives each node that is not an inflow node the mean
// depth of its wet neighbours whose water surface reaches the node's ground (0
// when none). Nodes that are time-stage cells are skipped. In sediment runs
// the node's bed follows the beds of the same neighbours: it stands at its
// starting elevation plus the mean of their bed changes (elevation minus
// starting elevation), each neighbour's
// change weighted 0.275 and that of the cell beyond it (in the same
// direction) 0.775, over 1.05 (the neighbour's alone when there is no cell
// beyond); with no neighbour counted it returns to its starting elevation.
void outflow_node_depths(const OutflowDepthView& v, int mud, OutflowTotals& totals);

// The stage of a time-stage table (rows of time in hours and stage) at `time`:
// linear between the rows that bracket it, the first row's stage before the
// table and the last row's after it.
double stage_at(std::span<const float> rows, int pairs, double time);

struct TimeStageView {
    std::span<const int> TIMESTAGE_NODE, STAGE_BC_CHANNEL, TIMESTAGE_PAIRS;
    std::span<const float> TIMESTAGE_TABLE;     // (node, row, 2)
    int rows_per_node = 0;
    std::span<const double> CELL_ELEV, OVR_SURFACE_AREA;
    std::span<double> OVR_DEPTH, OVR_VOLUME_CHANGE, OVR_STAGE_DEPTH_PREV;
    std::span<float> OVR_WSE, TIMESTAGE_FP_WSE;
};

// Item 5 of the accepted-step update (update_step): every floodplain time-stage node whose
// stage stands at least 0.01 above the ground and not below the cell's water
// surface gives the cell its depth. `added` receives the volume put in (ft3 or
// m3), `removed` the volume taken out.
void time_stage_cells(const TimeStageView& v, double time, double& added, double& removed);

}  // namespace rivula::floodplain

namespace rivula {

// Item 1 of the accepted-step update on the model.
void update_outflow_node_discharges(Model& m);
// OUTFLOW_NODE_DEPTH on the model (floodplain nodes; called by the driver after
// every accepted step, item 8 of its accepted-step sequence in time_loop.cpp).
void OUTFLOW_NODE_DEPTH(Model& m);

// The street part of the outflow totals: the volume that left through the
// street of each outflow node's cell in the accepted step (STR_OUTFLOW_VOLUME).
void street_outflow_volumes(Model& m);
// Item 5 of the accepted-step update on the model.
void update_time_stage_cells(Model& m);

}  // namespace rivula
