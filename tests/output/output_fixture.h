// Models for the output tests: a small rectangular grid with its tables
// allocated as for a floodplain project, and report files opened in a scratch
// project folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/driver_fixtures.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::testing {

// A model of cols x rows cells (cell = row * cols + col + 1, row 0 north),
// dry, ground at 100, CELL_TOL 0.004, n 0.04, English units.
inline std::unique_ptr<Model> output_model(int cols, int rows) {
    auto m = std::make_unique<Model>();
    make_grid(*m, cols, rows);
    m->grid.CELL_ELEV.fill(100.0);
    m->output.KEEP_STEP_SIDE_VALUES = 1;  // the checks of the maxima read the per-side step values
    return m;
}

// Side discharge and velocity of one cell side.
inline void set_side(Model& m, int cell, int dir, double q, double v) {
    m.floodplain.OVR_Q_DIR(cell, dir) = q;
    m.floodplain.OVR_V_DIR(cell, dir) = v;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char ch : text) {
        if (ch == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += ch;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// n blanks, for building expected fixed-layout lines.
inline std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace rivula::testing
