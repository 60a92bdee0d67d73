// Neighbour table of the grid: the cell in each of the eight directions.
//
// The four side neighbours come from the cell centres: a cell j is the north
// neighbour of cell i when its centre lies strictly inside the window
// (x - 1, x + 1) x (y + (w - 1), y + (w + 1)) around the point one cell size w
// north of i; likewise east, south and west. The half-width of every window is
// 1 coordinate unit whatever the cell size. A cell is never its own neighbour.
// When several cells lie in one window, the highest-numbered one is taken
// (an ascending scan in which the last match wins).
//
// The search runs on a spatial hash of the centres, so it is near-linear in
// the number of cells, and in parallel over cells; each cell writes only its
// own row, so the table is the same for any thread count.
#pragma once

#include <span>

#include "common/table.h"
#include "model/grid_state.h"

namespace rivula {

// Fills columns 1..4 (north, east, south, west) of every row of neighbor
// (0 where no cell matches). x and y are the cell centres of cells 1..n in
// order; neighbor must have n rows and 8 columns. cell_size is widened to
// double for the windows.
void FIND_NEIGHBORS(std::span<const double> x, std::span<const double> y, float cell_size,
                    Table2<int>& neighbor);
// The same on the grid state (CELL_X, CELL_Y, CELL_SIZE into NEIGHBOR).
void FIND_NEIGHBORS(GridState& grid);

// Fills columns 5..8 (north-east, south-east, south-west, north-west) of every
// row from columns 1..4: north-east is the north neighbour of the east
// neighbour, or, only when there is no east neighbour, the east neighbour of
// the north neighbour; likewise for the other three.
void FINDNQ(Table2<int>& neighbor);
void FINDNQ(GridState& grid);

}  // namespace rivula
