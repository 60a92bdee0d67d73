// Results of the run: per-step maxima (MAXVALU) and the output-interval
// reports (interval_report.h, base_out.h, interval_records.h).
//
// MAXVALU runs after every accepted step. For every wet floodplain cell it
// keeps the largest depth, water surface, side velocity, side discharge,
// resolved discharge, impact force, static pressure and specific energy of the
// run with their times, the flood-timing values (time to one and two feet,
// flood and deflood time, time to peak), and the step values the
// time-dependent output and the display read (the resolved velocity vector and
// the step's largest outflow velocity). Then the maxima of the street elements
// and of the channel elements follow.
//
// Conventions of the tables: a negative side discharge or velocity leaves the
// cell. Every "larger" is strict, and a maximum held in single precision is
// compared in single precision: an equal later value, or an equal value of a
// later direction, never replaces the stored one, so among equal values the
// earliest time and the lowest direction win.
//
// The cell loop is parallel (the plain form deals its cells out in chunks, the
// general form in static blocks); every iteration writes only its own cell. The building-collapse test, which changes neighbouring cells and
// writes a report, is called after the loop, cell by cell in element order,
// for every wet cell and each of its directions that has a neighbour. MAXVALU
// allocates nothing.
#pragma once

#include <cstdint>
#include <span>

namespace rivula {
struct Model;
}

namespace rivula::output {

// The building-collapse test of a cell and one of its neighbours (the levee
// and building subsystem binds it when BUILDING_COLLAPSE_SWITCH is 1).
class BuildingCollapseTest {
public:
    virtual ~BuildingCollapseTest() = default;
    virtual void SMASHBUILDING(int cell, int neighbour) = 0;
};

// Work that one thread of the maxima's team does while the others share the
// cells, before it takes its share of the cells still left (a serial pass over
// other tables that the maxima neither read nor write). Where the cells take no team (one thread, a small grid, or the
// general form of the pass) it runs on the calling thread after the cells.
class PassSideJob {
public:
    virtual ~PassSideJob() = default;
    virtual void run() = 0;
};

struct MaximaParams {
    double TIME = 0.0;                 // hours
    double GRAVITY = 32.174;           // ft/s2 or m/s2
    double WATER_UNIT_WEIGHT = 62.4;   // lb/ft3 or N/m3
    bool metric = false;
    int MUD = 0;                       // 1: mudflow run
    int MULTCHN_SWITCH = 0;            // 1: multiple channels (rills, gullies, gutters)
    int BUILDING_COLLAPSE_SWITCH = 0;  // 1: the collapse test runs
    float DEPTH_ONEFT = 1.0f;          // 1 ft / 0.3 m
    float DEPTH_TWOFT = 2.0f;          // 2 ft / 0.61 m
    double ARRIVAL_TIME_REF = 0.0;     // hours
    int ARRIVAL_FROM_FAILURE = 0;      // 1: timing values count from the first failure
    double FIRST_WET_TIME = 0.0;       // hours; deflood times count from it
};

// The cell tables of the maxima. Cell c is at index c - 1 and its direction d
// of a (cell, direction) table at (c - 1) x 8 + d - 1. Optional tables are
// empty when their component is off: OVR_CV and MUD_DENSITY (mudflow),
// OVR_OUTFLOW_NODE and MAX_CONC (mudflow), MULTCHN_FLAG and MULTCHN_DEPTH
// (multiple channels: read as 0 when empty), BUILDING_COLLAPSE_DEPTH and
// BUILDING_COLLAPSE_VELOCITY; the per-side step values VELOUT_*, VELRES_NX,
// VELRES_NY, QRES_STEP and IMPACT_STEP (all of them or none: not written when
// empty, which spares every wet cell 52 bytes of stores a step).
struct CellMaximaView {
    int GRID_ELEMENT_COUNT = 0;

    // ---- read
    std::span<const double> OVR_DEPTH, CELL_TOL, CELL_ELEV;
    std::span<const double> OVR_Q_DIR, OVR_V_DIR;  // cells x 8
    std::span<const int> NEIGHBOR;                 // cells x 8
    // optional: bit d - 1 set where direction d has a neighbour (set_neighbour_masks);
    // the plain pass reads it instead of NEIGHBOR when it covers every cell
    std::span<const std::uint8_t> NEIGHBOR_MASK;
    std::span<const double> OVR_CV;
    std::span<const int> OVR_OUTFLOW_NODE;
    std::span<const int> MULTCHN_FLAG;
    std::span<const double> MULTCHN_DEPTH;

    // ---- step tables (those of a dry cell are 0 after every call: a cell that
    //      was dry at the call before keeps the zeros that call left, so nothing
    //      else may write these tables between two calls)
    std::span<double> STEP_VEL_MAX;
    std::span<int> STEP_VEL_DIR;
    std::span<float> VELOUT_N, VELOUT_E, VELOUT_S, VELOUT_W, VELOUT_NE, VELOUT_SE, VELOUT_SW, VELOUT_NW;
    std::span<float> VELRES_NX, VELRES_NY;
    std::span<double> OVR_RESOLVED_VX, OVR_RESOLVED_VY;
    std::span<float> OVR_VELOCITY;
    std::span<double> QRES_STEP;
    std::span<float> IMPACT_STEP;
    std::span<double> BUILDING_COLLAPSE_DEPTH, BUILDING_COLLAPSE_VELOCITY;
    // work values
    std::span<double> MUD_DENSITY;
    // 1: the cell was dry at the last call, which left its step tables 0; empty: not tracked
    std::span<std::uint8_t> STEP_TABLES_ZERO;

    // ---- run tables
    std::span<double> OVR_OUTFLOW_VELOCITY;
    std::span<int> MAX_VEL_DIR;
    std::span<double> MAX_VEL_TIME;
    std::span<float> MAX_VEL_DEPTH;
    std::span<double> MAX_RESOLVED_VEL, MAX_RESOLVED_VX, MAX_RESOLVED_VY;
    std::span<float> MAX_Q;
    std::span<int> MAX_Q_DIR;
    std::span<float> MAX_Q_TIME, MAX_Q_VEL, MAX_Q_DEPTH, MAX_Q_WSE;
    std::span<float> MAX_Q_BYDIR, MAX_Q_BYDIR_TIME, MAX_QRES_BYDIR;  // cells x 8
    std::span<float> MAX_QRES;
    std::span<int> MAX_QRES_DIR;
    std::span<double> MAX_DEPTH, MAX_DEPTH_TIME, TIME_TO_PEAK, MAX_DEPTH_VEL, MAX_WSE;
    std::span<float> MAX_IMPACT, MAX_STATIC_PRESSURE, MAX_SPECIFIC_ENERGY;
    std::span<double> MAX_CONC;
    std::span<double> TIME_ONEFT, TIME_TWOFT, FLOODTIME, DEFLOOD_TIME;
    std::span<int> TIME_ONE_FT_SET, TIME_TWOFT_FLAG, FLOODTIME_FLAG, DEFLOOD_TIME_SET;

    // ---- optional: the previous side velocities (cells x 8). When given and the
    //      run takes the plain pass (no mudflow, no multiple channels) over every
    //      row of OVR_V_DIR, the pass copies each cell's OVR_V_DIR row here.
    std::span<double> OVR_VELOCITY_PREV;
    // ---- optional, with OVR_VELOCITY_PREV, one entry per cell: the routing's
    //      count of the cell's interfaces not dry-booked, with its mark that the
    //      cell's previous velocities hold the bits of its side velocities
    //      (route_dry_sides, floodplain/dry_bookings.h). A cell with the mark is
    //      not copied; a cell copied while its count is 0 is marked.
    std::span<std::uint8_t> ROUTE_DRY_SIDES;
};

// Street element tables (element e at index e - 1; STR_VELOCITY_DIR elements x 8).
struct StreetMaximaView {
    int STREET_ELEMENT_COUNT = 0;
    std::span<const double> STR_DEPTH;
    std::span<const double> STR_VELOCITY_DIR;
    std::span<double> STR_MAX_DEPTH, STR_MAX_DEPTH_TIME;
    std::span<double> STR_MAX_VELOCITY, STR_MAX_VELOCITY_TIME, STR_DEPTH_AT_MAX_VELOCITY;
    std::span<int> STR_MAX_VELOCITY_DIR;
};

// Channel element tables (element e at index e - 1) and the per-cell channel
// flood-timing tables (cell c at index c - 1).
struct ChannelMaximaView {
    int CHAN_ELEMENT_COUNT = 0;
    std::span<const double> CHAN_DEPTH, CHAN_VELOCITY;
    std::span<const float> CHAN_TOP_WIDTH, CHAN_BED_ELEV, CHAN_LOW_BANK_ELEV;
    std::span<const int> CHAN_GRID_ELEMENT;
    std::span<double> CHAN_MAX_DEPTH, CHAN_MAX_DEPTH_TIME;
    std::span<float> CHAN_TOP_WIDTH_AT_MAX;
    std::span<double> CHAN_MAX_WSE;  // starts at -1000
    std::span<double> CHAN_MAX_VELOCITY, MAX_CHAN_VEL_TIME;
    std::span<float> CHAN_REF_DEPTH;
    std::span<int> CHAN_REF_DEPTH_SET;
    std::span<double> CHAN_TIME_TO_THRESHOLD;  // values rounded to single precision
    // per grid cell
    std::span<double> FLOODTIME_CHAN, DEFLOOD_TIME_CHAN;
    std::span<int> CHAN_FLOODED, CHAN_DEFLOODED;
};

// The cell part of MAXVALU (the maxima of every wet cell, the multiple-
// channel maxima included), then the collapse test of the wet cells in
// element order when BUILDING_COLLAPSE_SWITCH is 1 and a test is given.
// With `beside`, that work as well (PassSideJob), before the collapse test.
void cell_maxima(const CellMaximaView& v, const MaximaParams& p, BuildingCollapseTest* collapse,
                 PassSideJob* beside = nullptr);

// The builds of the plain cell pass (no mudflow, no multiple channels): for
// processors with AVX-512, with AVX2, and for any processor. All give the same
// bits; `best` is the fastest the processor runs, the one a run takes.
enum class MaximaKernel { best, avx512, avx2, baseline };

// Whether the processor runs build `k`.
bool maxima_kernel_available(MaximaKernel k);

// The build the following plain passes take (for comparing the builds); false,
// and no change, when the processor cannot run it. Not during a pass.
bool use_maxima_kernel(MaximaKernel k);

// The street maxima (no wet test).
void street_maxima(const StreetMaximaView& v, const MaximaParams& p);

// MAXVAL_CHAN: the channel maxima, a plain loop in element order.
void MAXVAL_CHAN(const ChannelMaximaView& v, const MaximaParams& p);

// The parameters and the cell view of the model.
MaximaParams maxima_params(const Model& m);
CellMaximaView cell_maxima_view(Model& m);
ChannelMaximaView channel_maxima_view(Model& m);

// MAXVALU on the model: the cells (their views read from the model), the
// street maxima (STREET_SWITCH 1, street_maxima) and the channel maxima
// (ICHANNEL 1, MAXVAL_CHAN), their views built from their state tables. `collapse` is the building-collapse test of
// the run (run when BUILDING_COLLAPSE_SWITCH is 1), or nullptr.
void MAXVALU(Model& m, BuildingCollapseTest* collapse = nullptr);

// The one-byte neighbour mask of every cell (OutputState::NEIGHBOR_MASK) from
// the grid's neighbours, for the plain maxima pass: one byte a cell to read
// instead of eight neighbour numbers. Set once the neighbours are final (before
// the time loop); an empty mask leaves the pass to the neighbour numbers.
void set_neighbour_masks(Model& m);

// Whether the accepted step can leave the copy of the previous side velocities
// (save_previous_velocities) to the maxima: the plain cell pass, and nothing
// between the copy's own place in the accepted step and the maxima that reads
// the previous velocities or writes the side velocities (no channels, streets,
// levees or structures).
bool previous_velocities_with_maxima(const Model& m);

// MAXVALU whose cell pass also copies OVR_V_DIR into OVR_VELOCITY_PREV, row by
// row while the row is at hand (the same values as save_previous_velocities).
// Returns false when it could not (the tables' shapes differ): the caller then
// copies them itself. `beside`: work for one thread of the cells' team.
bool MAXVALU_WITH_PREVIOUS(Model& m, BuildingCollapseTest* collapse = nullptr, PassSideJob* beside = nullptr);

}  // namespace rivula::output
