// Multiple channels (rills, gullies, street gutters), by grid element, and the
// first record of the multiple-channel data file (multiple channels on only;
// filled by the multiple-channel component, read by the end-of-run report).
#pragma once

#include "common/table.h"

namespace rivula {

// Kinds of a cell's multiple channel (MULTCHN_FLAG).
inline constexpr int MULTCHN_KIND_NONE = 0;
inline constexpr int MULTCHN_KIND_GULLY = 1;   // rill or gully
inline constexpr int MULTCHN_KIND_GUTTER = 2;  // street gutter

struct MultichannelState {
    Table<int> MULTCHN_FLAG;               // 0 none, 1 multiple channel, 2 street gutter
    Table<double> MULTCHN_DEPTH;           // ft or m
    Table<double> MULTCHN_WIDTH;           // final width, ft or m
    Table<double> MULTCHN_MAX_WIDTH;
    Table<double> MULTCHN_ORIG_WIDTH;
    Table<double> MULTCHN_INPUT_WIDTH;     // width of the data record
    Table<double> MULTCHN_BANKFULL_DEPTH;
    Table<double> MULTCHN_MAX_Q;           // cfs or m3/s
    Table<int> MULTCHN_SOURCE;             // 1 = cell of the multiple-channel data file
    Table<int> MULTCHN_NEW_CELL;           // 1 = made by an avulsion
    Table<int> MULTCHN_AVULSION_NODE;
    Table<int> MULTCHN_STEEP_CELL;
    Table<int> MULTCHN_NUMBER;
    Table<double> MULTCHN_N;
    Table<double> MULTCHN_SURFACE_AREA;    // ft2 or m2
    Table<double> MULTCHN_GUTTER_VOLUME;   // ft3 or m3
    Table<double> INFIL_CUM_VOLUME_MC;     // ft3 or m3
    int AVULSION_SWITCH = 0;
    int STEEP_SLOPE_OPTION = 0;                            // MULTCHN_OPTIONS[3]
    // the data file: its first record and the cell of each record in file order
    float MULTCHN_WIDTH_INCR = 0.0f;
    float MULTCHN_WIDTH_DEFAULT = 0.0f;
    float MULTCHN_DEPTH_DEFAULT = 0.0f;
    int MULTCHN_OPTION_1 = 0;                              // MULTCHN_OPTIONS[1]
    float MULTCHN_N_DEFAULT = 0.0f;
    float MULTCHN_STEEP_VALUE = 0.0f;
    float MULTCHN_STEEP_MAX = 0.0f;
    float AVULSION_GRAIN_SIZE = 0.0f;
    int MULTCHN_COUNT = 0;
    Table<int> MULTCHN_RECORD_CELL;

    // ---- read with the data files (rills and gullies from "MULT.DAT", gutters from "GUTTER.DAT")
    int MULTCHN_FIRST_AVULSION = 0;       // 1 once an avulsion has made a new gully
    int MULTCHN_STEEP_COUNT = 0;          // cells given a steep-slope channel
    float AVULSION_WIDTH_COEF = 0.0f;     // new gully width = coef x Q^exp (ft or m, Q in cfs or m3/s)
    float AVULSION_WIDTH_EXP = 0.0f;
    float AVULSION_DEPTH_COEF = 0.0f;     // new gully depth = coef x Q^exp
    float AVULSION_DEPTH_EXP = 0.0f;
    float GUTTER_STRIP_WIDTH = 0.0f;      // floodplain strip beside a gutter: 4 ft or 1.22 m
    Table2<int> MULTCHN_LINK_CELL;        // (cell, dir): steepest lower neighbour of a steep-slope cell
    Table<int> MULTCHN_BRANCH_CELL;       // 1 = the gully path branched here (avulsion)
    Table<int> GUTTER_DIRECTION;          // side of the cell (1..8) the gutter lies on
    Table2<int> GUTTER_SIDE_IFACE;        // (cell, dir) 1 = side on the gutter side
    Table<double> MULTCHN_OVERFLOW_VOLUME;  // ft3 or m3
    Table<double> GUTTER_FULL_VOLUME;     // volume at the full gutter depth, ft3 or m3
    Table<double> GUTTER_FULL_DEPTH;      // gutter depth or curb height, ft or m
    Table<double> GUTTER_SLOPE;           // street cross slope towards the curb
    Table<double> MULTCHN_VOLUME_CHANGE;  // volume added in the step, ft3 or m3
    Table<double> MULTCHN_OVERFLOW_DEPTH;
    Table<double> MULTCHN_OVERFLOW_Q;     // cfs or m3/s, + from the floodplain into the channel
    Table<double> MULTCHN_OVERFLOW_VELOCITY;
    Table<double> MULTCHN_OVERFLOW_FP_DEPTH;
    Table<double> MULTCHN_OVERFLOW_SLOPE;
    Table<double> INFIL_CUM_MC;           // infiltrated depth of the channel part, ft or m
    Table<double> INFIL_STEP_LOSS_MC;
    Table<double> INFIL_STEP_WORK_MC;
};

}  // namespace rivula
