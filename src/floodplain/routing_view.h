// The data one floodplain routing step works on, as views.
//
// The routing kernels (interface pass, cell pass, stability test, accepted-step
// update) take a RoutingParams with the scalars of the step and a RoutingView
// with spans over the tables they read and write. The Model wrappers
// (floodplain.h) bind the views to the Model's tables; tests bind them to
// tables of their own.
//
// Index conventions: every span covers a 1-based table from its first entry,
// so cell c is at [c - 1] and side (c, d) at [(c - 1) * 8 + d - 1]; cell
// numbers stored in tables stay 1-based (0 = none).
#pragma once

#include <cstdint>
#include <span>

#include "floodplain/storage_cells.h"

namespace rivula::floodplain {

// Class bits of an interface, fixed for the run (route_class).
inline constexpr std::uint8_t ROUTE_SKIP = 1;       // never carries flow (outflow, stage or inflow pair, channel)
inline constexpr std::uint8_t ROUTE_B_OUTFLOW = 2;  // the second cell is an outflow node: nothing flows back out
inline constexpr std::uint8_t ROUTE_RESERVOIR = 4;  // both cells are reservoir cells: laminar and transition laws
inline constexpr std::uint8_t ROUTE_GENERAL = 8;    // needs the general path (switches, levees, structures)
// The general path for a reason fixed for the run (levees, structures, switches): kept
// when the multiple-channel kinds of the interface's cells change.
inline constexpr std::uint8_t ROUTE_GENERAL_FIXED = 16;

// Unit-dependent thresholds of the stability test and the interface computation.
struct UnitThresholds {
    float shallow_d1 = 0.2f;          // shallow-flow n: full shallow n at or below this depth
    float shallow_d2 = 0.5f;          // shallow-flow n: blending range ends here
    float depth_rise_fail = 1.0f;     // depth rise that always fails in projects with reservoirs
    float rel_test_depth = 3.0f;      // smallest new depth of the relative depth-change test
    float min_test_velocity = 0.1f;   // smallest velocity for which a direction is evaluated
    float celerity_factor = 16.1f;    // c = sqrt(factor x (d + d_n)), half the gravity
    float min_wave_speed = 1.0f;      // smallest wave speed for which the Courant test is made
    float froude_raise_depth = 0.2f;  // smallest new depth for raising n by the limiting-Froude rule
};

// Thresholds of a unit switch: 1 metric, anything else English.
constexpr UnitThresholds unit_thresholds(int units_switch) {
    UnitThresholds t;
    if (units_switch == 1) {
        t.shallow_d1 = 0.06f;
        t.shallow_d2 = 0.15f;
        t.depth_rise_fail = 0.305f;
        t.rel_test_depth = 1.0f;
        t.min_test_velocity = 0.03f;
        t.celerity_factor = 4.90705f;
        t.min_wave_speed = 0.3f;
        t.froude_raise_depth = 0.061f;
    }
    return t;
}

// Scalars of one routing step.
struct RoutingParams {
    // clock
    double DT = 1.0;     // s
    double TIME = 0.0;   // hours

    // unit system
    int UNITS_SWITCH = 0;
    double MANNING_CONST = 1.486;   // Manning constant and friction constant c_f
    double GRAVITY = 32.174;        // ft/s2 or m/s2
    float SMALL_DEPTH_VEL = 0.1f;
    float CONVERGENCE_REPORT_DEPTH = 1.0f;
    float CONVERGENCE_REPORT_V = 1.0f;
    float HYDRAULIC_DEPTH_MIN = 0.1f;
    UnitThresholds thresholds;

    // grid
    float CELL_SIZE = 0.0f;
    int SMALL_GRID_MODE = 0;
    int GRID_ELEMENT_COUNT = 0;
    int OVR_IFACE_COUNT = 0;

    // switches and counts of the project
    int BLOCKED_CELL_RAIN_SWITCH = 0;
    int RESERVOIR_COUNT = 0;
    int ICHANNEL = 0;
    int HYDSTR_SWITCH = 0;
    int MUD = 0;
    int ISED = 0;
    int MULTCHN_SWITCH = 0;
    int FLOODWAY_SWITCH = 0;
    int STORAGE_SWITCH = 0;
    int LEVEE_SWITCH = 0;
    int IRAIN = 0;
    int OUTFLOW_NODE_COUNT = 0;
    int CHAN_ELEMENT_COUNT = 0;

    // tolerances
    double TOL = 0.0;               // depth change that selects a cell for the stability test
    float DEPTH_CHANGE_TOL = 0.0f;  // relative depth-change tolerance
    float COURANT_FP = 0.6f;
    float MANNING_N_ADJUST = 0.0f;  // -98 or less: no depth-dependent n, no n raise on Courant failures
    float FROUDL = 0.0f;            // above 0.01: the limiting-Froude n rule is on

    // side values for the sediment and multiple-channel routines (OVR_FLOW_AREA_DIR,
    // OVR_DIR_N, OVR_QFP_WSE): written only when something reads them
    bool store_side_values = false;
    // per-interface results of ordinary interfaces (OVR_IFACE_Q, _V, _DEPTH, _SLOPE, _N and
    // OVR_IFACE_COMPUTE_COUNT): nothing after the step reads them (the cells' direction
    // slots hold the discharges; the reports use the run total of the computations), so
    // they are written only on request. Interfaces of the general path always write them.
    bool store_interface_values = false;
};

// Spans over the tables of the step. Empty spans stand for tables of switched-off
// components; the kernels read them only under their switch.
struct RoutingView {
    // ---- interfaces (OVR_IFACE_COUNT entries)
    std::span<const int> route_cell_a, route_cell_b, route_upstream;
    std::span<const std::uint8_t> route_dir, route_class;
    std::span<const double> OVR_IFACE_LENGTH, OVR_IFACE_WIDTH;
    std::span<double> OVR_IFACE_Q, OVR_IFACE_V, OVR_IFACE_DEPTH, OVR_IFACE_SLOPE;
    std::span<float> OVR_IFACE_N;
    std::span<std::int64_t> OVR_IFACE_COMPUTE_COUNT;
    std::span<double> OVR_IFACE_CV;        // mudflow runs
    std::span<int> OVR_IFACE_NO_FLOW;      // runs with levees, structures or stage-storage cells
    // values of reported non-convergent interfaces (written for those only)
    std::span<double> OVR_IFACE_V_SIGNED;  // estimated velocity
    std::span<double> OVR_IFACE_NEWTON_A;  // last iterate
    std::span<double> OVR_IFACE_V_DIFF;    // diffusive velocity
    std::span<double> OVR_IFACE_V_PREV;    // previous velocity
    std::span<double> OVR_IFACE_V_START;   // upstream velocity of the convective term
    std::span<int> route_report_list;      // work list, OVR_IFACE_COUNT entries
    // 1 while interface k's side slots hold the booking of an interface between two dry
    // cells, which a dry interface then need not write again; every other booking clears
    // it. Only the interface pass writes the side slots. Empty: every booking is written.
    std::span<std::uint8_t> route_dry_booked;
    // Per cell: the interfaces of the cell not marked in route_dry_booked, and whether
    // the cell's previous velocities hold the bits of its side velocities with no
    // booking of its sides since (floodplain/dry_bookings.h). Empty: not kept.
    std::span<std::uint8_t> route_dry_sides;
    // Per run of QUIET_RUN cells (cell i in run i / QUIET_RUN): 1 when the cell pass of
    // the step passed over every cell of the run, written by every cell pass
    // (dry_bookings.h). Empty: not kept.
    std::span<std::uint8_t> route_quiet_runs;
    // Per group of PLAIN_BATCH interfaces from interface 0 on: two ranges of cells
    // (first, last; 0-based) that hold both cells of every interface of the group,
    // or a first of -1 (prepare_batch_cells). The set-up fills it right after the
    // interfaces' cells, which nothing writes afterwards. Empty: not kept.
    std::span<const int> route_batch_cells;
    std::span<const int> unbooked_sides;

    // ---- cells
    std::span<const double> CELL_ELEV;
    std::span<double> OVR_DEPTH;
    std::span<float> OVR_WSE;
    std::span<double> CELL_TOL;
    std::span<double> OVR_MANNING_N, OVR_MANNING_N_ORIG;
    std::span<float> OVR_SHALLOWN;
    std::span<const double> OVR_FREE_AREA_FRACTION, OVR_SURFACE_AREA;
    std::span<const int> OVR_INFLOW_KIND, OVR_RESERVOIR_CELL, OVR_OUTFLOW_NODE;
    std::span<const double> OVR_INFLOW_STEP_VOLUME;
    std::span<double> OVR_VOLUME_CHANGE, OVR_NEW_VOLUME, OVR_EFFECTIVE_AREA, OVR_QSUM;
    std::span<float> OVR_QNET_CUM;
    std::span<double> OVR_QFP_WSE;         // written with store_side_values

    // ---- stability test
    std::span<double> OVR_NEW_DEPTH, OVR_FROUDE, OVR_COURANT_DT;
    std::span<float> OVR_COURANT, OVR_N_RATE;
    std::span<const float> OVR_FROUDE_LIMIT;
    std::span<double> OVR_N_MAX_VALUE, OVR_N_MAX;  // largest |n| and the time it was reached
    std::span<int> OVR_DEPTH_FAIL_COUNT, OVR_COURANT_FAIL_COUNT, OVR_SUPER_COUNT;
    std::span<double> OVR_FROUDE_MAX, OVR_FROUDE_MAX_TIME, OVR_FROUDE_MAX_DEPTH;
    std::span<const int> OVR_REPEAT_COUNT;
    std::span<int> OVR_EVAC_COUNT, OVR_EVAC_TOL_SET;
    std::span<int> route_evac_list;        // work list, GRID_ELEMENT_COUNT entries

    // ---- (cell, direction) tables, 8 entries per cell
    std::span<const int> NEIGHBOR;
    std::span<double> OVR_Q_DIR, OVR_V_DIR;
    std::span<const double> OVR_VELOCITY_PREV;
    std::span<double> OVR_FLOW_AREA_DIR;   // written with store_side_values
    std::span<float> OVR_DIR_N;            // written with store_side_values

    // ---- other components (empty when off)
    std::span<const int> CHAN_BANK_SIDE;       // ICHANNEL 1
    std::span<const int> CHAN_INTERIOR_CELL;   // ICHANNEL 1
    std::span<const int> HYDSTR_NODE_CELL;     // HYDSTR_SWITCH 1: 1 = structure node (not Courant-tested)
    std::span<int> OVR_FLOODWAY_CELL;          // FLOODWAY_SWITCH 1
    std::span<const float> OVR_FLOODWAY_LEVEL; // FLOODWAY_SWITCH 1
    std::span<const double> OVR_CV;            // MUD 1
    std::span<double> OVR_SED_Q_DIR;           // MUD 1 or ISED 1, 8 per cell
    std::span<const double> RESERVOIR_WSE;     // RESERVOIR_COUNT entries
    StorageCellsView storage;                  // STORAGE_SWITCH 1: the stage-storage cells

    // ---- multiple channels (MULTCHN_SWITCH 1): the channel part of gully and gutter cells
    std::span<const int> MULTCHN_FLAG;                 // 0 plain, 1 gully, 2 gutter
    std::span<const int> MULTCHN_STEEP_CELL;           // 1 = steep-slope channel of a plain cell
    std::span<const double> MULTCHN_DEPTH, MULTCHN_VOLUME_CHANGE, MULTCHN_SURFACE_AREA;
    std::span<const double> MULTCHN_GUTTER_VOLUME, MULTCHN_WIDTH, GUTTER_SLOPE, GUTTER_FULL_DEPTH;
    std::span<double> MULTCHN_N;                       // channel n: raised by the relief, moved by the n rate
    int STEEP_SLOPE_OPTION = 0;
};

// Run-wide values a routing step reads and changes besides the tables.
struct RoutingScalars {
    float DEPTH_CHANGE_LIMIT = 0.2f;  // only lowered (to DEPTH_CHANGE_TOL)
    float FP_FAIL_CODE = -1.0f;
    int FP_FAIL_CELL = 0;
    int N_ADJUST_PENDING = 0;
    int SUPERCRITICAL_SEEN = 0;
    int EVAC_FP_SEEN = 0;
    int FIRST_WET_TIME_SET = 0;
    double FIRST_WET_TIME = 0.0;
    double OVRLAND_WALL_TIME = 0.0;
    int step_failed = 0;            // the driver's stability flag of this step (1 = failed)
    int reports = 0;                // convergence records of this step
    std::int64_t computations = 0;  // interface computations (QFP calls) of this step
    int evacuations = 0;            // negative-volume events of this step
    double storage_created_volume = 0.0;  // water given to emptied stage-storage cells (accepted step), ft3 or m3
    int N_CHANGED_FLAG = 0;               // 1 once a rate raised a channel n above the cell's largest n
};

// One record of "FLOODPLAIN_CONVERGENCE.OUT".
struct ConvergenceRecord {
    double time = 0.0;       // hours
    int cell = 0;            // first cell of the interface as routed
    int direction = 0;
    double depth = 0.0;      // OVR_DEPTH of that cell
    double estimate = 0.0;   // estimated velocity
    double last_iterate = 0.0;
    double diffusive = 0.0;
    double previous = 0.0;
    double upstream = 0.0;
};

// Work of one interface that the general path hands to the hooks of later
// components. Cells are 1-based; d is the direction from a to b, e its opposite.
struct InterfaceWork {
    int k = 0, a = 0, b = 0, d = 0, e = 0;
    double Ra = 0.0, Rb = 0.0;   // routing depths
    double Wa = 0.0, Wb = 0.0;   // routing water surfaces
    double D = 0.0;              // interface depth (OVR_IFACE_DEPTH)
    int no_flow = 0;             // 1: no discharge is computed (the hook's Q and V stand)
    bool skip = false;           // the interface carries nothing in this step
    double Q = 0.0, V = 0.0;
    float levee_n = 0.0f;        // above 0: the n of water crossing a standing levee crest (levees hook)
};

// What the kinds of an interface's two cells (gully, gutter, steep-slope link)
// change inside the interface computation, once the slope and the plain
// flow-depth limits are known: the multiple-channel hook reads the inputs and
// sets the outputs.
struct MultchnQfpStage {
    // in
    double L = 0.0;                // flow length
    double Ra = 0.0, Rb = 0.0;     // routing depths
    double Wa = 0.0, Wb = 0.0;     // water surfaces of the slope
    double Ea = 0.0, Eb = 0.0;     // ground
    bool from_higher_b = false;    // b stands higher and S >= 0: D still lacks its higher-ground limit
    // in and out
    double W = 0.0;                // flow width (in: the interface width)
    double D = 0.0;                // flow depth
    double S = 0.0;                // water-surface slope
    // out
    double area = 0.0;             // flow area W x D
    float n = 0.0f;                // base n of the roughness rules
};

// Branches of components that are built elsewhere, as a small interface the
// caller builds once (before the time loop) and hands to every step. `on` says
// which branches exist: a kernel calls a branch only when its flag is set, so a
// step without it pays one test of a flag, and a branch costs one indirect call
// where it runs. Nothing here allocates. Interface and cell branches run inside
// the parallel passes and may write only their own interface's or cell's entries.
class RoutingHooks {
public:
    struct Branches {
        bool prepare_step = false;
        bool rain = false;
        bool routing_depths = false;
        bool storage_decision = false;
        bool levee_structure = false;
        bool levees = false;
        bool mudflow_velocity = false;
        bool after_discharge = false;
        bool cell_sources = false;
        bool update_outflow_nodes = false;
        bool update_losses = false;
        bool update_components = false;
        bool structure_nodes = false;
        bool multchn_interface = false;
        bool multchn_cells = false;
    };
    Branches on;  // the branches this object supplies

    RoutingHooks() = default;
    RoutingHooks(const RoutingHooks&) = delete;
    RoutingHooks& operator=(const RoutingHooks&) = delete;
    virtual ~RoutingHooks() = default;

    // Per-step preparation of other components, before the interface pass
    // (floodplain structure discharges, levee and sediment table clearing).
    virtual void prepare_step() const {}
    // Rain of the step on one cell (runs for the cells that take rain).
    virtual void rain(int /*cell*/) const {}
    // Multiple channels: routing depths, water surfaces and interface depth.
    virtual void routing_depths(InterfaceWork&) const {}
    // Multiple channels inside the interface computation: width, n, depth and slope by kinds.
    virtual void multchn_interface(const InterfaceWork&, MultchnQfpStage&) const {}
    // Multiple channels in the cell continuity: a gully or gutter cell takes the step's
    // interface volume dq into its channel and returns true with its new volume and
    // whether the channel asks for the stability test; false for any other cell.
    virtual bool multchn_continuity(int /*cell*/, const double* /*q_dir*/, double /*dq*/,
                                    double /*floodplain_volume*/, double& /*new_volume*/, bool& /*test*/) const {
        return false;
    }
    // Multiple channels, accepted step: the channel depths after the floodplain depths.
    virtual void multchn_new_depths() const {}
    // Stage-storage cells: may skip the interface or set no_flow in place of the dry-cell test.
    virtual void storage_decision(InterfaceWork&) const {}
    // Levee sides and floodplain structures before the discharge: may set no_flow, Q, V
    // and the routing depths.
    virtual void levee_structure(InterfaceWork&) const {}
    // Levee control inside the interface computation: returns true when a levee side lies
    // on the interface, after setting the water surfaces and the interface depth.
    virtual bool levees(InterfaceWork&) const { return false; }
    // Mudflow velocity of an interface with concentration >= 0.2: returns the velocity
    // (sign opposite to the slope) and sets the mudflow n.
    virtual double mudflow_velocity(int /*k*/, double /*cv*/, float /*n*/, double /*D*/, double /*S*/,
                                    double& /*mud_n*/) const {
        return 0.0;
    }
    // Levee bookkeeping and bypassed structures after the discharge: may change Q and V.
    virtual void after_discharge(InterfaceWork&) const {}
    // Cell continuity: structure nodes and withdrawals, before the volume change is formed.
    virtual void cell_sources(int /*cell*/, double& /*qsum*/) const {}
    // Accepted-step update of other components, in its order: the outflow nodes (before
    // the new depths), interception, infiltration and evaporation (after them), and the
    // breach sediment, sediment bed, mudflow, multiple channels and time-stage cells
    // (after the floodway spreading).
    virtual void update_outflow_nodes() const {}
    virtual void update_losses() const {}
    virtual void update_components() const {}
    // Structure nodes, on the main thread between the interface pass and the cell pass:
    // the structure discharges entered at their node cells (read by cell_sources).
    virtual void structure_nodes() const {}
};

// No branch at all: a floodplain alone.
inline const RoutingHooks& no_routing_hooks() {
    static const RoutingHooks none;
    return none;
}

}  // namespace rivula::floodplain
