// The floodway set-up of an encroachment run (FLOODWAY_SWITCH 1).
//
// The previous run's results say where the floodway is: a cell whose combined
// maximum depth in its "DEPTH.OUT" (one record per cell in cell order: cell,
// x, y, depth) is above ENCROACH is a floodway cell; a depth equal to ENCROACH
// is not. The previous run's "FLOODWAY.OUT" (records of cell and water
// surface, from where the file stands to its end) gives the encroachment
// levels; a floodway cell's level is raised by ENCROACH.
//
// "DEPTH.OUT" is rewound before and after, so that this run's lines replace it.
// "VELOC.OUT" is not read: its values are not used, and a channel run has
// already opened it for this run's lines.
//
// A "DEPTH.OUT" with fewer records than the grid has cells, or with a record
// that cannot be read as four numbers, and a "FLOODWAY.OUT" record that cannot
// be read or names a cell outside the grid, are data errors naming the file
// and line (stop after the checks).
#include <algorithm>
#include <string>

#include "input/record_checks.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::OpenMode;
using records::RecordFile;

constexpr int DEPTH_OUT_UNIT = 20;
constexpr int FLOODWAY_OUT_UNIT = 45;
constexpr std::string_view DEPTH_FILE = "DEPTH.OUT";
constexpr std::string_view FLOODWAY_FILE = "FLOODWAY.OUT";
constexpr std::string_view FLOODWAY_CODE = "100";

Flow file_error(Model& m, std::string_view file, long line, std::string_view what) {
    m.input.check.begin_file(file);
    return record_error(m, file, line, what, FLOODWAY_CODE);
}

// The previous run's "FLOODWAY.OUT": the driver's unit when it opened it, else
// the file itself when it exists (nullptr: no levels).
RecordFile* floodway_levels(Model& m) {
    if (RecordFile* f = m.files.file(FLOODWAY_OUT_UNIT)) return f;
    if (!project_file_exists(m, FLOODWAY_FILE)) return nullptr;
    if (!open_reader_file(m, FLOODWAY_OUT_UNIT, FLOODWAY_FILE, OpenMode::existing).ok()) return nullptr;
    return m.files.file(FLOODWAY_OUT_UNIT);
}

}  // namespace

Flow setup_floodway(Model& m) {
    FloodplainState& fp = m.floodplain;
    const int n_cells = m.grid.GRID_ELEMENT_COUNT;
    const auto cells = static_cast<std::size_t>(std::max(n_cells, 0));
    const float encroach = m.control.ENCROACH;
    fp.OVR_FLOODWAY_CELL.assign(cells, 0);
    if (fp.OVR_FLOODWAY_LEVEL.size() != cells) fp.OVR_FLOODWAY_LEVEL.assign(cells, 0.0f);

    RecordFile* depth_file = m.files.file(DEPTH_OUT_UNIT);
    if (depth_file == nullptr) return Flow::go_on;  // reported by the control file: the run does not start
    depth_file->rewind();

    // The floodway cells: the n-th record belongs to cell n.
    for (int n = 1; n <= n_cells; ++n) {
        fp.OVR_FLOODWAY_LEVEL(n) = 0.0f;
        int cell = 0;
        double x = 0.0;
        double y = 0.0;
        float depth = 0.0f;
        const long line = depth_file->next_line();
        const IoResult r = depth_file->read({cell, x, y, depth});
        if (!r.ok()) {
            const std::string what =
                r.eof() ? "THE FILE OF THE PREVIOUS RUN ENDS AT GRID ELEMENT " + std::to_string(n) + " OF " +
                              std::to_string(n_cells) + "; IT MUST HOLD ONE RECORD PER GRID ELEMENT"
                        : "THE RECORD OF GRID ELEMENT " + std::to_string(n) +
                              " CANNOT BE READ AS ELEMENT, X, Y AND DEPTH";
            const Flow f = file_error(m, DEPTH_FILE, r.eof() ? 0 : line, what);
            depth_file->rewind();
            return f;
        }
        if (depth > encroach) fp.OVR_FLOODWAY_CELL(n) = 1;
    }
    depth_file->rewind();

    // The encroachment levels, from where "FLOODWAY.OUT" stands to its end.
    RecordFile* levels = floodway_levels(m);
    if (levels == nullptr) return Flow::go_on;
    for (int n = 1; n <= n_cells; ++n) {
        int cell = 0;
        float level = 0.0f;
        const long line = levels->next_line();
        const IoResult r = levels->read({cell, level});
        if (r.eof() && r.item <= 1) break;
        if (!r.ok()) {
            return file_error(m, FLOODWAY_FILE, line, "THE RECORD CANNOT BE READ AS ELEMENT AND WATER SURFACE");
        }
        if (!in_grid(m, cell)) {
            return file_error(m, FLOODWAY_FILE, line,
                              "GRID ELEMENT " + std::to_string(cell) + " IS OUTSIDE THE GRID (1 TO " +
                                  std::to_string(n_cells) + ")");
        }
        fp.OVR_FLOODWAY_LEVEL(cell) = level;
        if (fp.OVR_FLOODWAY_CELL(cell) == 1) fp.OVR_FLOODWAY_LEVEL(cell) += encroach;
    }
    return Flow::go_on;
}

}  // namespace rivula::input
