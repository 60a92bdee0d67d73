// Run-time display: screen positions of the cells (set once by GRIDGEO) and
// the per-cell values drawn. Screen units run 0..1000.
#pragma once

#include <string>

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

    // ---- depth map scalars, held between drawings
    float DISPLAY_DEPTH_MAX = 0.0f;      // largest DISPLAY_DEPTH; selects the band scale
    float DISPLAY_TOL_MAX = 0.0f;        // largest CELL_TOL; lower bound of the first wet class in the legend
    float DISPLAY_VEL_MAX = 0.0f;        // largest MAX_RESOLVED_VEL, ft/s or m/s
    float DISPLAY_CELL_SIDE = 0.0f;      // screen length of one cell side
    std::string DISPLAY_DIR_NAME;        // the project folder, shown in the status bar

    // ---- zoom box (screen units of the main window) and magnification
    float DISPLAY_ZOOM_X1 = 0.0f;
    float DISPLAY_ZOOM_Y1 = 0.0f;
    float DISPLAY_ZOOM_X2 = 0.0f;
    float DISPLAY_ZOOM_Y2 = 0.0f;
    float DISPLAY_ZOOM_HALF_CELL = 0.0f; // half the screen width of a cell times the magnification
    float DISPLAY_SCREEN_ASPECT = 0.0f;  // screen width / height, taken when the zoom window opens
    // (cell, direction 1..8, point 1..3) screen points of the levee line of a side
    Table3<float> LEVEE_DISPLAY_X;
    Table3<float> LEVEE_DISPLAY_Y;

    // ---- inflow hydrograph and rainfall plot axes
    float DISPLAY_HYD_TMAX = 0.0f;       // last time of the plotted hydrograph (or rainfall), hours
    float DISPLAY_HYD_QMAX = 0.0f;       // top of the discharge axis
    float DISPLAY_PLOT_TAXIS = 0.0f;     // right end of the time axis, hours or days
    int DISPLAY_PICTURE_WARNED = 0;      // 1 once a picture file could not be written (warned once)
};

}  // namespace rivula
