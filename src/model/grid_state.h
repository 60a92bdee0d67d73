// Grid and per-cell geometry.
#pragma once

#include "common/table.h"

namespace rivula {

struct GridState {
    int GRID_ELEMENT_COUNT = 0;  // number of cells
    double CELL_SIZE = 0.0;      // side of the square cells, ft or m
    Table<double> CELL_X;        // cell centre, ft or m
    Table<double> CELL_Y;
    Table<double> CELL_ELEV;     // ground elevation, ft or m
    Table2<int> NEIGHBOR;        // (cell, direction 1..8), 0 where there is none
};

}  // namespace rivula
