// Levee and building-collapse state held per grid element.
#pragma once

#include "common/table.h"

namespace rivula {

struct LeveeState {
    Table<int> LEVEE_OF_CELL;                 // levee element of the cell (0 none); levees on only
    Table2<int> LEVEE_SIDE;                   // (levee element, direction 1..8): 1 = a levee stands on that side
    Table<int> LEVEE_DEFICIT_CLASS;           // freeboard-deficit class of the cell; levees on only

    // ---- building collapse (every run)
    Table<int> BUILDING_COLLAPSE_TYPE;        // building collapse curve of the cell (0 none, 1..4)
    Table<int> BUILDING_COLLAPSED;            // 1 once the building of the cell has collapsed
    Table<double> BUILDING_COLLAPSE_DEPTH;    // minimum collapse depth for the current velocity, ft or m
    Table<double> BUILDING_COLLAPSE_VELOCITY; // velocity used by the collapse test, ft/s or m/s
    int BUILDING_COLLAPSE_SWITCH = 0;         // 0 no collapse data; 2 "BUILDING_COLLAPSE.DAT" found, not read; 1 test active
    int BUILDING_COLLAPSE_OPEN = 0;           // 1 once the collapse test opened its output file

    // ---- levee elements 1..LEVEE_COUNT (filled by the levee reader)
    int LEVEE_COUNT = 0;                      // levee elements
    Table<int> LEVEE_GRID;                    // grid element of each levee element
};

}  // namespace rivula
