// Multiple channels (rills, gullies, street gutters), by grid element, and the
// first record of the multiple-channel data file (multiple channels on only;
// filled by the multiple-channel component, read by the end-of-run report).
#pragma once

#include "common/table.h"

namespace rivula {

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
    // ---- street gutters (per cell; gutter cells only)
    Table<double> GUTTER_SLOPE;            // cross slope of the gutter
    Table<double> GUTTER_FULL_DEPTH;       // ft or m
};

}  // namespace rivula
