// Floodplain cell and interface state.
//
// Per-cell tables are indexed by grid element (1..GRID_ELEMENT_COUNT), the
// (cell, direction) tables by grid element and direction 1..8 (1 N, 2 E, 3 S,
// 4 W, 5 NE, 6 SE, 7 SW, 8 NW). Per-interface tables are indexed by interface
// number 1..OVR_IFACE_COUNT, the order of the interface list (cells ascending;
// per cell its four sides, then the diagonals between its side neighbours).
// Tables of switched-off components stay empty.
#pragma once

#include <cstdint>

#include "common/table.h"
#include "platform/records/records.h"

namespace rivula {

struct FloodplainState {
    // ---- per cell: input values and their set-up
    Table<double> CELL_TOL;               // depth at or below which the cell counts as dry, ft or m
    Table<float> OVR_SHALLOWN;            // shallow-flow Manning n of the cell
    Table<double> OVR_MANNING_N;          // current Manning n
    Table<double> OVR_MANNING_N_ORIG;     // Manning n as read (after the global adjustment)
    Table<float> MULTCHN_OVERFLOW_N;      // single-precision copy of the Manning n as read (gully overflow)
    Table<float> OVR_COURANT;             // Courant coefficient of the cell
    Table<float> OVR_FROUDE_LIMIT;        // limiting Froude number of the cell
    Table<double> OVR_FREE_AREA_FRACTION; // share of the cell area free for flow and storage (1 = unobstructed)
    Table2<double> WRF;                   // (cell, dir) width reduction factor of each side (1 = none)
    Table<double> OVR_RAIN_AREA;          // area of the cell that receives rainfall, ft2 or m2
    Table<double> OVR_SURFACE_AREA;       // storage surface area, ft2 or m2 (<= 0: completely blocked)
    Table<double> OVR_SURFACE_AREA_ORIG;  // storage surface area as first computed at input, ft2 or m2
    Table2<double> OVR_FLOW_WIDTH_DIR;    // (cell, dir) flow width of each side, ft or m
    Table<int> OVR_OUTFLOW_NODE;          // 1 = the cell is a floodplain outflow node
    Table<int> OVR_STAGE_NODE;            // 1 = the cell has a time-stage boundary
    Table<int> OVR_INFLOW_KIND;           // inflow node kind of the cell (0 none, node type + 1)
    Table<int> INFLOW_NODE_FLAG;          // 1 = the cell carries an inflow hydrograph node
    Table<int> OVR_RESERVOIR_CELL;        // 1 = the cell was filled from a reservoir record
    Table<int> OVR_STORAGE_CELL;          // 1 = the cell takes its depth from a stage-storage table
    Table<int> OVR_STORAGE_TABLE;         // number of that stage-storage table
    Table<float> OVR_FLOODWAY_LEVEL;      // floodway encroachment level, ft or m (floodway runs only)
    Table<int> OVR_FLOODWAY_CELL;         // 1 = floodway cell (floodway runs only); grows during the run

    // ---- per cell: routing state
    Table<double> OVR_DEPTH;              // floodplain flow depth, ft or m
    Table<float> OVR_WSE;                 // floodplain water-surface elevation, ft or m
    Table<double> CELL_VOLUME;            // water volume of the cell, ft3 or m3
    Table<double> OVR_ROUTING_DEPTH;      // flow depth used for the interface computation of the step, ft or m
    Table<double> OVR_ROUTING_WSE;        // water-surface elevation for the interface computation, ft or m
    Table<double> OVR_QFP_WSE;            // water-surface elevation used for the interface slope, ft or m
    Table<double> OVR_VOLUME_CHANGE;      // volume change of the step, ft3 or m3
    Table<double> OVR_NEW_DEPTH;          // depth after the step, as tested for stability, ft or m
    Table<double> OVR_NEW_VOLUME;         // water volume after the step, ft3 or m3
    Table<double> OVR_EFFECTIVE_AREA;     // area that turns a volume change into a depth change, ft2 or m2
    Table<double> OVR_AVAILABLE_VOLUME;   // volume available for a withdrawal, ft3 or m3
    Table<double> OVR_QSUM;               // net discharge of the step, cfs or m3/s
    Table<double> OVR_INFLOW_STEP_VOLUME; // inflow-hydrograph volume entering the cell in the step, ft3 or m3
    Table<double> OVR_DIVERT_VOLUME;      // volume withdrawn by a diversion in the step, ft3 or m3
    Table<double> INFLOW_DIVERT_CELL_VOLUME;  // withdrawal volume of the cell booked by the driver, ft3 or m3
    Table<float> OVR_QNET_CUM;            // cumulative net discharge volume, ft3 or m3
    Table2<double> OVR_Q_DIR;             // (cell, dir) discharge through each side, cfs or m3/s (+ = inflow)
    Table2<double> OVR_V_DIR;             // (cell, dir) velocity through each side, ft/s or m/s
    Table2<double> OVR_VELOCITY_PREV;     // (cell, dir) velocity of the previous step; its sign picks the upwind cell
    Table2<double> OVR_FLOW_AREA_DIR;     // (cell, dir) flow area of each side, ft2 or m2
    Table2<double> OVR_SED_FLOW_WIDTH_DIR;  // (cell, dir) flow width used by floodplain sediment transport, ft or m
    Table2<float> OVR_DIR_N;              // (cell, dir) Manning n of each side
    Table<double> OVR_OUTFLOW_VELOCITY;   // velocity of the side with the largest outflow in the step, ft/s or m/s
    Table<float> OVR_VELOCITY;            // resultant velocity magnitude, ft/s or m/s
    Table<double> OVR_RESOLVED_VX;        // x component of the resolved velocity of the last step, ft/s or m/s
    Table<double> OVR_RESOLVED_VY;        // y component of the resolved velocity of the last step, ft/s or m/s
    Table<double> OVR_FROUDE;             // Froude number of the stability test
    Table<float> OVR_N_RATE;              // Manning n change per accepted step from the limiting-Froude rule
    Table<double> OVR_N_MAX_VALUE;        // largest Manning n reached
    Table<double> OVR_N_MAX;              // time at which OVR_N_MAX_VALUE was reached, hours
    Table<double> OVR_N_REL_CHANGE;       // relative departure of the Manning n from its value as read

    // ---- per cell: stability
    Table<double> OVR_COURANT_DT;         // largest stable time step of the cell by the Courant condition, s
    Table<double> OVR_COURANT_SPEED;      // wave speed used by the Courant test of the cell, ft/s or m/s
    Table<double> OVR_CELERITY;           // shallow-water wave celerity of the Courant test, ft/s or m/s
    Table<int> OVR_DEPTH_FAIL_COUNT;      // number of percent-change-of-depth failures (code 97)
    Table<int> OVR_COURANT_FAIL_COUNT;    // number of Courant failures (code 98)
    Table<int> OVR_REPEAT_COUNT;          // repeat counter of stability failures
    Table<float> OVR_DT_DECREASE_COUNT;   // number of time-step decreases caused by the cell
    Table<int> OVR_EVAC_TOL_SET;          // 1 once the cell's tolerance was raised after a volume evacuation
    Table<int> OVR_EVAC_COUNT;            // number of times the cell's volume was evacuated
    Table<int> OVR_SUPER_COUNT;           // number of steps with supercritical flow
    Table<double> OVR_FROUDE_MAX;         // largest supercritical Froude number
    Table<double> OVR_FROUDE_MAX_DEPTH;   // depth at the time of OVR_FROUDE_MAX, ft or m
    Table<double> OVR_FROUDE_MAX_TIME;    // time of OVR_FROUDE_MAX, hours

    // ---- interface numbering of the cell sides
    Table2<int> OVR_IFACE_SIDE_SET;       // (cell, dir) 1 = the side already belongs to an interface
    Table2<int> OVR_IFACE_OF_SIDE;        // (cell, dir) interface number of the side, 0 = none

    // ---- per interface (the interface list)
    int OVR_IFACE_COUNT = 0;              // number of floodplain interfaces
    Table2<int> OVR_IFACE_CELLS;          // (iface, 1) cell owning the direction, (iface, 2) its neighbour
    Table<int> OVR_IFACE_DIR;             // direction 1..8 from the first cell to the second
    Table<std::int64_t> OVR_IFACE_COMPUTE_COUNT;  // number of times the interface was computed
    Table<double> OVR_IFACE_Q;            // discharge from the first cell to the second, cfs or m3/s
    Table<double> OVR_IFACE_V;            // velocity, ft/s or m/s
    Table<double> OVR_IFACE_DEPTH;        // flow depth, ft or m
    Table<float> OVR_IFACE_SHALLOW_N;     // shallow-flow Manning n
    Table<double> OVR_IFACE_CV;           // sediment concentration by volume (mudflow or sediment runs)
    Table<float> OVR_IFACE_N;             // Manning n
    Table<double> OVR_IFACE_LENGTH;       // flow length between the cell centres, ft or m
    Table<double> OVR_IFACE_WIDTH;        // flow width, ft or m
    Table<double> OVR_IFACE_DEPTH_N;      // depth used for the depth-dependent n, ft or m
    Table<double> OVR_IFACE_SLOPE;        // water-surface slope
    Table<int> OVR_IFACE_UNEVEN;          // 1 = uneven ground across the interface
    Table<double> OVR_IFACE_V_DIFF;       // diffusive-wave velocity of a reported non-convergent interface, ft/s or m/s
    Table<double> OVR_IFACE_V_PREV;       // previous velocity (first to second cell) of a reported interface, ft/s or m/s
    Table<double> OVR_IFACE_V_SIGNED;     // estimated velocity of a reported non-convergent interface, ft/s or m/s
    Table<double> OVR_IFACE_V_START;      // upstream velocity of the convective term of a reported interface, ft/s or m/s
    Table<double> OVR_IFACE_FRICTION;     // friction term
    Table<double> OVR_IFACE_FRICTION_INV; // inverse of the friction term
    Table<double> OVR_IFACE_NEWTON_F;     // Newton iteration: function value
    Table<double> OVR_IFACE_NEWTON_A;     // last iterate of a reported non-convergent interface, ft/s or m/s
    Table<double> OVR_IFACE_NEWTON_STEP;  // Newton iteration: step
    Table<double> OVR_IFACE_NEWTON_B;     // Newton iteration: work value
    Table<int> OVR_IFACE_NO_FLOW;         // 1 = no flow across the interface in the step
    Table<int> OVR_IFACE_REGIME;          // flow regime of the interface
    Table<double> OVR_IFACE_LAMINAR_EXP;  // work: laminar-flow exponent
    // levee runs
    Table<int> OVR_IFACE_LEVEE;           // levee on the interface
    Table<double> LEVEE_IFACE_OVERTOP_Q;  // levee overtopping discharge, cfs or m3/s
    Table<int> OVR_IFACE_LEVEE_SUBMERGED; // 1 = the levee crest is submerged
    Table<double> LEVEE_IFACE_BREACH_AREA;        // breach flow area, ft2 or m2
    Table<double> LEVEE_IFACE_SUBMERGENCE_RATIO;  // tailwater over headwater above the crest
    Table<double> LEVEE_IFACE_CREST_LENGTH;       // crest length, ft or m
    Table<double> LEVEE_IFACE_HEAD;               // head over the crest, ft or m
    Table<double> LEVEE_IFACE_WORK;               // work value of the levee flow
    Table<double> LEVEE_IFACE_SUBMERGENCE_FACTOR; // weir submergence factor
    Table<double> LEVEE_IFACE_HEAD_VOLUME;        // volume available above the crest, ft3 or m3
    Table<double> LEVEE_IFACE_SOURCE_VOLUME;      // volume of the source cell, ft3 or m3
    // mudflow runs
    Table<double> MUD_IFACE_N_FACTOR;        // mudflow roughness factor
    Table<double> MUD_IFACE_N;               // mudflow Manning n
    Table<double> MUD_IFACE_LAMINAR_K;       // laminar flow resistance parameter
    Table<double> MUD_IFACE_SPECIFIC_WEIGHT; // specific weight of the mixture, lb/ft3 or N/m3
    Table<double> MUD_IFACE_VISCOSITY;       // viscosity of the mixture
    Table<double> MUD_IFACE_YIELD_STRESS;    // yield stress of the mixture
    Table<double> MUD_IFACE_QUAD_COEF;       // coefficient of the quadratic rheology
    Table<double> MUD_IFACE_DISCRIMINANT;    // discriminant of the quadratic

    // ---- floodplain routing: flags of the step and the run (the failure code and cell of
    // a step and the unit-dependent thresholds are the driver's)
    int N_ADJUST_PENDING = 0;         // 1 = a limiting-Froude n rate waits for the accepted-step update
    int SUPERCRITICAL_SEEN = 0;       // 1 once supercritical flow was tallied
    int EVAC_FP_SEEN = 0;             // 1 once a cell's volume turned negative
    int N_CHANGED_FLAG = 0;           // 1 once a rate raised a channel n above the cell maximum
    int FIRST_WET_TIME_SET = 0;       // 1 once FIRST_WET_TIME is recorded
    double FIRST_WET_TIME = 0.0;      // time a cell first rose by more than its tolerance in a step, hours
    int CONVERGENCE_FILE_OPEN = 0;    // 1 once "FLOODPLAIN_CONVERGENCE.OUT" is open with its header, -1 it could not be opened
    records::RecordFile convergence_file;  // "FLOODPLAIN_CONVERGENCE.OUT", open from its first record to the run end
    std::int64_t OVR_CONVERGENCE_REPORTS = 0;  // records written to "FLOODPLAIN_CONVERGENCE.OUT"
    std::int64_t OVR_IFACE_COMPUTE_TOTAL = 0;  // interface computations of the run ("TOTAL FLOODPLAIN LOOP COMPUTATIONS")
    bool store_interface_values = false;  // also keep OVR_IFACE_Q/_V/_DEPTH/_SLOPE/_N and the per-interface
                                          // OVR_IFACE_COMPUTE_COUNT of ordinary interfaces (nothing reads them)

    // ---- floodplain routing set-up (prepare_floodplain_routing, before the time loop): the
    // interfaces in the orientation the step computes them (an outflow node second) with
    // their fixed class, and the work lists of the step
    Table<int> route_cell_a;              // first cell of the interface as routed
    Table<int> route_cell_b;              // second cell as routed
    Table<int> route_upstream;            // neighbour of the first cell behind it (NEIGHBOR(a, opposite)), 0 none
    Table<std::uint8_t> route_dir;        // direction from the first to the second cell as routed
    Table<std::uint8_t> route_class;      // fixed class bits of the interface (floodplain/routing_view.h)
    Table<int> unbooked_sides;            // side slots ((cell - 1) x 8 + dir - 1) that no interface books
    Table<int> route_report_list;         // work: reported non-convergent interfaces of the step
    Table<int> route_evac_list;           // work: cells whose volume turned negative in the step
    int route_outflow_node_count = 0;     // cells marked as outflow nodes, counted by the set-up
    bool routing_prepared = false;        // true once the set-up above matches the interface list
    bool inflow_volumes_at_nodes_only = false;  // true while OVR_INFLOW_STEP_VOLUME is +0.0 outside the
                                                // inflow node cells (a writer elsewhere sets it false)
    Table<std::uint8_t> route_dry_booked; // work: 1 while the interface's side slots hold the booking of
                                          // an interface between two dry cells (not rewritten while dry)
    Table<std::uint8_t> route_dry_sides;  // work: per cell, its interfaces not marked in route_dry_booked,
                                          // and PREV_ROW_CURRENT while its OVR_VELOCITY_PREV row holds the
                                          // bits of its OVR_V_DIR row, and QUIET_CELL while
                                          // the cell pass may pass over it (floodplain/dry_bookings.h)
    Table<int> route_batch_cells;         // set-up: per group of 32 interfaces, two ranges of cells (0-based,
                                          // inclusive) holding every cell of the group, or -1 (routing_step.h)
    Table<std::uint8_t> route_quiet_runs; // work: per run of 64 cells, 1 when the cell pass of the step
                                          // passed over every cell of the run (floodplain/dry_bookings.h)
};

}  // namespace rivula
