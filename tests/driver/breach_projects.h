// Helpers of the breach-model project tests: a plain of 100 ft cells written
// from a ground function, and the water the cells hold.
#pragma once

#include <cstdio>
#include <string>

#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::testing {

// "TOPO.DAT" and "MANNINGS_N.DAT" (n 0.040) of a plain of `rows` x `cols`
// cells of 100 ft, numbered row by row from the north-west corner, with the
// ground `ground(row, col)` in ft; and a "TOLER.DAT".
template <class Ground>
void write_breach_plain(const ProjectDir& dir, int rows, int cols, Ground ground) {
    std::string topo, manning;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            char line[64];
            std::snprintf(line, sizeof line, "%.2f %.2f %.2f\n", 1000.0 + 100.0 * col, 2000.0 - 100.0 * row,
                          ground(row, col));
            topo += line;
            manning += std::to_string(row * cols + col + 1) + " 0.040\n";
        }
    }
    dir.write("TOPO.DAT", topo);
    dir.write("MANNINGS_N.DAT", manning);
    dir.write("TOLER.DAT", "0.1 0.0\nC 0.6\n");
}

// Water on the floodplain cells, ft3.
inline double floodplain_water_ft3(const Model& m) {
    double v = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) v += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    return v;
}

}  // namespace rivula::testing
