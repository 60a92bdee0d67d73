// Files of the grid sections of the reader (grid files, spatial tolerance and
// shallow-n files, gutter file) and the helpers the grid tests and the
// benchmark use.
#pragma once

#include <string_view>

#include "model/model.h"

namespace rivula::input {

// Units of the grid files.
inline constexpr int TOPO_UNIT = 97;            // "TOPO.DAT"
inline constexpr int MANNINGS_N_UNIT = 311;     // "MANNINGS_N.DAT"
inline constexpr int CADPTS_UNIT = 10;          // "CADPTS.DAT"
inline constexpr int FPLAIN_UNIT = 31;          // "FPLAIN.DAT"
inline constexpr int FPLAIN_BAC_UNIT = 41;      // "FPLAIN.BAC" (opened with the echo copies)
inline constexpr int DEPTHDUR_UNIT = 28;        // "DEPTHDUR.OUT"
inline constexpr int DEPTHDUR2_UNIT = 528;      // "DEPTHDUR2.OUT"
// The gutter file is read by the multiple-channel section in place of
// "MULT.DAT", so it takes the units of "MULT.DAT" and "MULT.BAC".
inline constexpr int GUTTER_UNIT = 38;          // "GUTTER.DAT"
inline constexpr int GUTTER_BAC_UNIT = 48;      // "GUTTER.BAC"

// Grid-size limit of the run-time graphics: at this many cells or more the
// flood-depth display (LGPLOT 2) is turned off.
inline constexpr int GRAPHICS_CELL_LIMIT = 200000;

// Largest coordinate of a cell centre, ft or m.
inline constexpr double COORDINATE_LIMIT = 1.0e9;

// CELL_SIZE from the cell centres: the larger of |dx| and |dy| (single
// precision) of the first cell after cell 1 that lies in its row or column
// (|dx| or |dy| below 0.01); 0 when there is none.
float grid_cell_size(const GridState& grid);

// Manning n after the global adjustment a = MANNING_N_ADJUST (widened to
// double): |a| up to 1 is added to n; 1 < a < 98 multiplies n; -98 < a < -1
// takes |1 + a| x n off it (n + (1 + a) n); |a| of 98 or more leaves n.
double adjusted_manning_n(double n, float manning_n_adjust);

}  // namespace rivula::input
