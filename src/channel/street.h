// Streets: shallow rectangular conduits bounded by curbs that run through grid
// cells, one street element per cell. Once per step attempt STREET moves water
// along the street links (the floodplain interfaces whose two cells carry
// streets), keeps each element's continuity and tests its stability; an
// accepted step updates the depths and the streets at outflow nodes. After the
// accepted step INTER_STREET exchanges water between each street and the
// floodplain of its own cell: water above the curb spills onto the cell,
// floodplain water standing higher than the street drains back into it.
//
// The step runs serially over the street links and street elements only;
// nothing of it is proportional to the grid. The link list and the list of
// street cells are built once after reading (build_street_lists) in the order
// of a scan of every interface and every cell.
#pragma once

#include "common/table.h"

namespace rivula {
struct Model;
struct StreetState;
}

namespace rivula::channel {

inline constexpr float STREET_CURB_DEFAULT_LIMIT = 0.001f;   // curb height or elevation at or below: default
inline constexpr double STREET_DIAGONAL_HALF = 0.707;         // half diagonal of a cell over its side
inline constexpr double STREET_DIAGONAL_LENGTH = 1.414;       // diagonal link length over the cell side

// Sizes the tables of `count` street elements (a negative count: empty
// tables). The sediment tables only with MUD or ISED, STR_RAIN_STEP_DEPTH only
// with IRAIN; STR_FAIL_REPEATS by grid element, every entry 1.
void ALLOCSTR(Model& m, int count);

// The street link list (interfaces whose two cells carry streets, in interface
// order) and the street cells in ascending order.
void build_street_lists(Model& m);

// Starting values of a run: Courant coefficients STR_COURANT_NUMBER,
// STR_MANNING_N_MAX from the n as read, repeat counters 1.
void street_starting_values(Model& m);

// ---- the step
// Clears the link tables of the step (and the sediment tables of the outflow nodes in sediment runs).
void STR_INIT(Model& m);

// Clears the street volume changes of a step attempt (before rain and inflow add to them).
void zero_street_step_tables(Model& m);

// One street step attempt: rain, the link discharges, each element's
// continuity and stability test. Leaves STR_STABILITY_CODE and STR_FAILED_CELL
// in the driver state. Returns true when the step failed (code 97 or 98).
bool STREET(Model& m);

// The street part of an accepted step: the new depths (mudflow concentrations
// and bed levels in sediment runs), the velocities of the step kept as the
// previous ones, and the streets at outflow nodes. It runs only once the whole
// step attempt is accepted, so that a step rolled back after the street
// routing (a floodplain failure) changes no street depth.
void street_accepted_step(Model& m);

// Results of one street link.
struct StreetLink {
    double q = 0.0;          // discharge, + from element 1 to element 2
    double velocity = 0.0;
    double width = 0.0;      // mean street width (0 when the dry test stops the link)
    double n = 0.0;          // Manning n used
    double depth = 0.0;      // hydraulic radius after a Manning computation, else the link depth
};

// Scalars the street link reads besides the street tables.
struct StreetLinkParams {
    bool metric = false;
    int mud = 0;
    float cell_size = 0.0f;
    float min_flow_depth = 0.03f;   // STR_MIN_FLOW_DEPTH
    float shallown = 0.0f;          // SHALLOWN of the control file
    const Table<double>* cell_n = nullptr;  // OVR_MANNING_N by grid element (deep streets)
};

// The link from street element f in direction d to element g (direction c
// back): Manning velocity of the water-surface slope over the mean street
// section.
StreetLink QFC_STREET(const StreetState& st, int f, int d, int g, int c, const StreetLinkParams& p);

// Stability test of street element e at grid element `cell`; failed is set to
// 1 on failure (and, when 1 on entry, the Froude adjustment of n is skipped).
void STR_STA(Model& m, int cell, int e, int& failed);

// Sediment limit of the link of element f in direction d towards element g
// whose velocity (+ from f to g) is link_velocity (sediment runs).
void STR_SIDFR(Model& m, int f, int d, int g, double link_velocity);

// The street part of the outflow nodes after an accepted street step.
void STR_NDCDIS(Model& m);

// The street-floodplain exchange of an accepted step (the exchange in street mode).
void INTER_STREET(Model& m);

// Sediment-transport runs: the sediment discharge of the link from street
// element e of grid element `cell` towards grid element `neighbour` in
// direction d, whose water results are `link`: the transport capacity of the
// link, negative on e's side when the water leaves e, with its size fractions.
// A link whose element e is at or below the minimum flow depth, or whose
// velocity is 0, carries none; so does one whose unit discharge is 0.1 or
// less (in both unit systems). Street calls record no report values.
void STR_SED(Model& m, int cell, int e, int neighbour, int d, const StreetLink& link);

// The step's net sediment volume of street element e: DT times the sum of its
// eight side discharges (mudflow or transport capacities) into
// STR_SED_VOLUME_CHANGE, and with size fractions each fraction's volume.
void STR_SEDVOLTOT(Model& m, int e);

// Mudflow (MUD 1): the street part of the concentration update after the
// exchange, in ascending cell order (streets of outflow cells skipped); the
// sediment it clears is booked as deposited.
void street_mudflow_concentrations(Model& m);

}  // namespace rivula::channel
