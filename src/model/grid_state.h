// Grid and per-cell geometry: the cell list, the neighbour table and the
// geometric facts of the grid derived once per run.
//
// Cells are numbered 1..GRID_ELEMENT_COUNT in the order of the grid files;
// every per-cell table of the model is indexed by that number.
#pragma once

#include "common/table.h"

namespace rivula {

struct GridState {
    // ---- inputs (grid files)
    int GRID_ELEMENT_COUNT = 0;  // number of cells
    float CELL_SIZE = 0.0f;      // side of the square cells, ft or m (0 when no cell lies in cell 1's row or column)
    Table<double> CELL_X;        // x of the cell centre, ft or m
    Table<double> CELL_Y;        // y of the cell centre, ft or m
    Table<double> CELL_ELEV;     // ground elevation, ft or m
    Table<double> CELL_ELEV_INPUT;  // ground elevation as read, before any revision, ft or m
    Table2<int> NEIGHBOR;        // (cell, direction 1..8): neighbouring cell, 0 where there is none

    // ---- derived once per run by GRIDGEO
    int SMALL_GRID_MODE = 0;         // 2 = small, narrow grid (interface lengths, diagonal flow), else 0
    float GRID_XMIN = 0.0f;          // smallest cell-centre x, ft or m
    float GRID_XMAX = 0.0f;          // largest cell-centre x, ft or m
    float GRID_YMIN = 0.0f;          // smallest cell-centre y, ft or m
    double GRID_YMAX = 0.0;          // largest cell-centre y, ft or m
    float GRID_EXTENT = 0.0f;        // larger of the x and y extents of the cell centres, ft or m
    int GRID_CORNER_SW = 0;          // cell at the south-west corner of the bounding box, 0 = none
    int GRID_CORNER_SE = 0;          // cell at the south-east corner, 0 = none
    int GRID_CORNER_NE = 0;          // cell at the north-east corner, 0 = none
    int GRID_CORNER_NW = 0;          // cell at the north-west corner, 0 = none
    float GRID_DX_TYPICAL = 1.0e8f;  // signed x step between consecutive cells of a row, ft or m (1e8 = not found)
    float GRID_DY_TYPICAL = 1.0e8f;  // signed y step between consecutive cells, ft or m (1e8 = not found)
    float GRID_SPACING_DEVIATION = 0.0f;  // relative departure of the typical steps from CELL_SIZE
    float GRID_ANGLE = 0.0f;         // rotation of the grid, radians
};

}  // namespace rivula
