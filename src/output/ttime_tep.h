// Time-dependent output: the state of every cell (or of the listed cells) at
// the time-dependent output interval, independent of the report interval.
//
// TIMDEP_SWITCH selects the products:
//   1  "TIMDEP.OUT" and "TIMDEP_NC4.OUT" (text, units 21 and 78)
//   2  "TIMDEP.HDF5"            3  "TIMDEPNC.HDF5"            4  all four
//   5  one text file per cell listed in "TIMDEPCELL.DAT"
//   above 5: the per-cell mode with an empty list (nothing is written)
// Each call advances TIMDEP_NEXT by TIMDEP_INTERVAL exactly once, so a step
// that jumps over several output times gives one output and the output times
// stay on the multiples of the interval. Text lines carry NEXT_OUTPUT_TIME
// (the report time the run is heading for); HDF5 time steps carry TIME.
//
// A cell that counts as dry (the wet test of the maxima update: depth at or
// below CELL_TOL) writes velocity 0 and zero velocity components, not the
// magnitude its last wet step left behind.
#pragma once

#include <span>

#include "common/units.h"

namespace rivula {
struct Model;
}

namespace rivula::output {

inline constexpr int TIMDEP_OUT_UNIT = 21;      // "TIMDEP.OUT"
inline constexpr int TIMDEP_NC4_OUT_UNIT = 78;  // "TIMDEP_NC4.OUT"

// The tables the cell values are formed from, 0-based by cell (cell c at c - 1)
// or by element, and the tables they fill. A component the run does not have
// leaves its spans empty.
struct TimdepView {
    std::span<const double> OVR_DEPTH, CELL_ELEV, CELL_X, CELL_Y, CELL_TOL;
    std::span<const double> OVR_Q_DIR, OVR_V_DIR;  // (cell, dir): index (c - 1) * 8 + dir - 1
    std::span<const float> OVR_VELOCITY;
    std::span<const double> OVR_RESOLVED_VX, OVR_RESOLVED_VY;
    std::span<const float> OVR_QNET_CUM;  // ft3 or m3
    // multiple channels (MULTCHN_SWITCH 1): kind 1 rill or gully, 2 street gutter
    int MULTCHN_SWITCH = 0;
    std::span<const int> MULTCHN_FLAG;
    std::span<const double> MULTCHN_DEPTH;
    // streets (STREET_SWITCH 1): street element of each cell, then by street element
    int STREET_SWITCH = 0;
    std::span<const int> STR_ELEMENT_OF_CELL;
    std::span<const double> STR_DEPTH;
    std::span<const float> STR_ELEV;
    // channels (ICHANNEL 1): channel element and interior cell of each cell, then by channel element
    int ICHANNEL = 0;
    std::span<const int> CHAN_ELEMENT_OF_CELL, CHAN_INTERIOR_CELL;
    std::span<const double> CHAN_DEPTH;
    std::span<const float> CHAN_BED_ELEV;
    bool metric = false;

    // results, by cell
    std::span<float> TIMDEP_DEPTH, TIMDEP_WSE, TIMDEP_QRES_MAX, TIMDEP_VEL_MAX, TIMDEP_SURFACE_EXCHANGE;
    std::span<int> TIMDEP_QRES_DIR, TIMDEP_VEL_LOC;
    std::span<float> TIMDEP_X, TIMDEP_Y;
    std::span<float> TIMDEP_VEL_MAG, TIMDEP_VEL_X, TIMDEP_VEL_Y;  // 0 for a dry cell
    std::span<float> TIMDEP_QNET_CUM;                             // acre-ft (English) or m3
};

// Depth and water surface of one cell at the output (1-based cell): the
// floodplain depth, raised by a deeper rill, gully or (with `gutter`) street
// gutter, a deeper street, and a deeper channel element (element 1 is never
// taken), including that of the cell's interior cell. A dry cell has depth 0
// and water surface 0.
struct DepthAndSurface {
    double depth = 0.0;
    double surface = 0.0;
};
DepthAndSurface timdep_depth(const TimdepView& v, int cell, bool gutter);

// True when the cell counts as wet for the maxima update (and so for the
// velocities of the time-dependent output).
bool timdep_wet(const TimdepView& v, int cell);

// Fills the result tables of every cell (a parallel loop; each iteration
// writes its own cell). `directions`: the resolved discharges, the side
// velocity maximum and the exchange flag too (modes 1, 3 and 4).
void timdep_cell_values(const TimdepView& v, bool directions);

// The view of the model's tables (components not in the model leave theirs empty).
TimdepView timdep_view(Model& m);

// The time-dependent output (see above).
void TTIME_TEP(Model& m);

// The time-0 line of each listed cell's file (TIMDEP_SWITCH 5): the cell, time
// 0, depth 0, the cell's velocity and components (all 0 at the start) and
// water surface 0.
void write_timdep_cells_time_zero(Model& m);

}  // namespace rivula::output
