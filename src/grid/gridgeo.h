// Grid geometry: extents of the cell centres, typical cell step and rotation,
// screen position and drawn polygon of every cell, and the small-grid mode
// that the floodplain routing consults. Computed once per run, after the
// project has been read.
#pragma once

#include "model/display_state.h"
#include "model/grid_state.h"

namespace rivula {

struct Model;

// Reads CELL_X, CELL_Y, CELL_SIZE and GRID_ELEMENT_COUNT; writes the derived
// values of the grid state and the screen geometry of the display state.
void GRIDGEO(GridState& grid, DisplayState& display);
void GRIDGEO(Model& m);

// Screen mapping of the run-time display (screen units 0..1000).
inline constexpr double SCREEN_X_SPAN = 700.0;
inline constexpr double SCREEN_X_ORIGIN = 33.0;
inline constexpr double SCREEN_Y_SPAN = 920.0;
inline constexpr double SCREEN_Y_ORIGIN = 36.0;

}  // namespace rivula
