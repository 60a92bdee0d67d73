// Run-time display: screen positions of the cells (set once by GRIDGEO) and
// the per-cell values drawn. Screen units run 0..1000.
#pragma once

#include "common/table.h"

namespace rivula {

struct DisplayState {
    // ---- grid on the screen (GRIDGEO)
    Table<float> DISPLAY_CELL_X;         // screen x of the cell centre
    Table<float> DISPLAY_CELL_Y;         // screen y of the cell centre
    Table2<float> DISPLAY_CELL_POLY_X;   // (cell, 1..5) screen x of the corners of the drawn cell (5 = 1)
    Table2<float> DISPLAY_CELL_POLY_Y;   // (cell, 1..5) screen y of the corners of the drawn cell (5 = 1)
    float DISPLAY_CELL_HALF_X = 0.0f;    // screen half-width of an unrotated cell
    float DISPLAY_CELL_HALF_Y = 0.0f;    // screen half-height of an unrotated cell
    float DISPLAY_MIN_CELL_DX = 1.0e8f;  // smallest non-zero screen x distance between consecutive cells
    int DISPLAY_GEOMETRY_DONE = 0;       // 1 once GRIDGEO has finished

    // ---- values drawn
    Table<float> DISPLAY_ZOOM_X;         // screen x in the zoom view
    Table<float> DISPLAY_ZOOM_Y;         // screen y in the zoom view
    Table<float> DISPLAY_ZOOM_WSE;       // water surface shown in the zoom view, ft or m
    Table<double> DISPLAY_DEPTH;         // depth drawn for the cell, ft or m
    Table<float> DISPLAY_VEC_DX;         // screen x length of the velocity vector
    Table<float> DISPLAY_VEC_DY;         // screen y length of the velocity vector
    Table<float> DISPLAY_VEC_TIP_X;      // screen x of the vector tip
    Table<float> DISPLAY_VEC_TIP_Y;      // screen y of the vector tip
    Table<int> DISPLAY_CELL_COLOUR;      // colour number of the cell by depth band
};

}  // namespace rivula
