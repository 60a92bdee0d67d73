// Spatial tolerance and shallow-flow roughness per cell ("TOLSPATIAL.DAT",
// "SHALLOWN_SPATIAL.DAT"), the run-time graphics of large grids, and the
// street-gutter file that switches the multiple-channel component on.
//
// Both spatial files hold any number of records "cell value". A value out of
// its range is reported and kept (the run stops at the next test point); a
// cell number outside the grid is a data error naming the file and the line,
// and its value is not stored.
#include <string>

#include "input/grid_files.h"
#include "input/sections.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::OpenMode;
using records::Value;

// Valid spatial tolerances, ft or m (inclusive); the lower bounds are the
// single-precision values of 0.001 and 0.0003.
constexpr float TOL_MIN_ENGLISH = 0.001f;
constexpr double TOL_MAX_ENGLISH = 5.0;
constexpr float TOL_MIN_METRIC = 0.0003f;
constexpr double TOL_MAX_METRIC = 1.5;
// Valid shallow-flow Manning n (inclusive).
constexpr float SHALLOWN_MIN = 0.01f;
constexpr float SHALLOWN_MAX = 0.99f;
constexpr int LGPLOT_DEPTH_MAP = 2;

struct Layouts {
    Layout tol{R"(( /, 2X, "VARIABLE TOL HAS AN INAPPROPRIATE VALUE" ))"};
    Layout shallown{
        R"(( 2X, "*** STOP *** THE SPATIALLY VARIABLE SHALLOWN VALUE FOR GRID ELEMENT: ", I9, " IS OUTSIDE THE RANGE 0.010 TO 0.99" ))"};
    Layout outside{
        R"L(( / 2X A ": GRID ELEMENT " I9 " IN LINE " I9 " IS NOT A GRID ELEMENT OF THE PROJECT (1 TO " I9 ")" ))L"};
    Layout ambiguous{
        R"(( / 2X "THE FILE " A " EXISTS MORE THAN ONCE IN THE PROJECT FOLDER, WITH NAMES THAT DIFFER ONLY IN LETTER CASE" ))"};
};

const Layouts& layouts() {
    static const Layouts l;
    return l;
}

// Name of an optional file as found in the project folder; empty when it is
// absent. Two names differing only in letter case are a data error.
Flow find_optional(Model& m, std::string_view name, std::string_view code, std::string& found_name) {
    found_name.clear();
    const auto found = records::find_file(m.files.project_dir(), name);
    if (found.status == records::Lookup::found) {
        found_name = found.path.filename().string();
        return Flow::go_on;
    }
    if (found.status == records::Lookup::missing) return Flow::go_on;
    auto& chk = m.input.check;
    chk.begin_file(name);
    const std::string text = "General Error. File " + std::string(name) + " exists in more than one letter case";
    return chk.error(Severity::stop_after_checks, layouts().ambiguous, {Value(name)}, DebugNote{1, code, text, true});
}

// A record naming a cell outside the grid: reported, its value not stored.
Flow outside_grid(Model& m, std::string_view file, int cell, long line, std::string_view code) {
    auto& chk = m.input.check;
    chk.step_back(1);
    const std::string text = "General Error. " + std::string(file) + " names grid element " + std::to_string(cell) +
                             " (line " + std::to_string(line) + "), which is not a grid element of the project";
    return chk.error(Severity::stop_after_checks, layouts().outside,
                     {Value(file), Value(static_cast<long long>(cell)), Value(static_cast<long long>(line)),
                      Value(static_cast<long long>(m.grid.GRID_ELEMENT_COUNT))},
                     DebugNote{cell, code, text, true});
}

// Reads the records "cell value" of a spatial file, calling store(cell, value,
// line) for each record of a cell of the grid. A record that cannot be read is
// a read error.
template <class T, class Store>
Flow read_cell_values(Model& m, std::string_view file, const std::string& found_name, std::string_view code,
                      Store store) {
    auto& chk = m.input.check;
    chk.CURRENT_DATA_FILE = std::string(file);
    records::RecordFile in;
    if (const IoResult r = in.open(m.files.project_dir() / found_name, OpenMode::existing); !r.ok())
        return chk.read_error(r);
    const long n = m.grid.GRID_ELEMENT_COUNT;
    for (;;) {
        int cell = 0;
        T value{};
        const IoResult r = in.read({cell, value});
        if (r.eof()) break;
        if (!r.ok()) return chk.read_error(r);
        if (cell < 1 || cell > n) {
            if (auto f = outside_grid(m, file, cell, r.line, code); f != Flow::go_on) return f;
            continue;
        }
        if (auto f = store(cell, value); f != Flow::go_on) return f;
    }
    return Flow::go_on;
}

}  // namespace

Flow read_spatial_files(Model& m) {
    auto& c = m.control;
    auto& chk = m.input.check;
    auto& fp = m.floodplain;

    // 1. The global shallow-flow n.
    fp.OVR_SHALLOWN.fill(c.SHALLOWN);

    // 2. Which spatial files exist.
    std::string tol_file, shallown_file;
    if (auto f = find_optional(m, "TOLSPATIAL.DAT", "400", tol_file); f != Flow::go_on) return f;
    if (auto f = find_optional(m, "SHALLOWN_SPATIAL.DAT", "500", shallown_file); f != Flow::go_on) return f;

    // 3. Spatial tolerances.
    if (!tol_file.empty()) {
        const bool metric = m.units.UNITS_SWITCH == UNITS_METRIC;
        const double low = static_cast<double>(metric ? TOL_MIN_METRIC : TOL_MIN_ENGLISH);
        const double high = metric ? TOL_MAX_METRIC : TOL_MAX_ENGLISH;
        auto store = [&](int cell, double tol) {
            fp.CELL_TOL(cell) = tol;
            if (tol >= low && tol <= high) return Flow::go_on;
            chk.step_back(1);
            return chk.error(Severity::stop_after_checks, layouts().tol, {},
                             DebugNote{cell, "400", "Variable TOL has an inappropriate value", true});
        };
        if (auto f = read_cell_values<double>(m, "TOLSPATIAL.DAT", tol_file, "400", store); f != Flow::go_on)
            return f;
    }

    // 4. Spatial shallow-flow n.
    if (!shallown_file.empty()) {
        auto store = [&](int cell, float value) {
            fp.OVR_SHALLOWN(cell) = value;
            if (value >= SHALLOWN_MIN && value <= SHALLOWN_MAX) return Flow::go_on;
            chk.step_back(1);
            return chk.error(Severity::stop_after_checks, layouts().shallown, {Value(static_cast<long long>(cell))},
                             DebugNote{cell, "500",
                                       "The spatially variable SHALLOWN value is outside the range 0.010 to 0.99", true});
        };
        if (auto f = read_cell_values<float>(m, "SHALLOWN_SPATIAL.DAT", shallown_file, "500", store);
            f != Flow::go_on)
            return f;
    }

    // 5. Large grids run without the depth display.
    m.input.GRAPHICS_OFF = 0;
    if (m.grid.GRID_ELEMENT_COUNT >= GRAPHICS_CELL_LIMIT && c.LGPLOT == LGPLOT_DEPTH_MAP) {
        c.LGPLOT = 0;
        m.input.GRAPHICS_OFF = 1;
        c.GRAPTIM = 0.0f;
    }

    // 6. The gutter file takes the place of "MULT.DAT" and turns the
    //    multiple-channel component on.
    std::string gutter_file;
    if (auto f = find_optional(m, "GUTTER.DAT", "100", gutter_file); f != Flow::go_on) return f;
    if (!gutter_file.empty()) {
        if (const IoResult r = open_reader_file(m, GUTTER_UNIT, gutter_file, OpenMode::existing); !r.ok()) {
            chk.CURRENT_DATA_FILE = "GUTTER.DAT";
            return chk.read_error(r);
        }
        if (c.IBACKUP == 1) {
            if (const IoResult r = open_reader_file(m, GUTTER_BAC_UNIT, "GUTTER.BAC", OpenMode::replace); !r.ok()) {
                chk.CURRENT_DATA_FILE = "GUTTER.BAC";
                return chk.read_error(r);
            }
        }
        c.MULTCHN_SWITCH = 1;
        c.GUTTER_SWITCH = 1;
    }
    return Flow::go_on;
}

}  // namespace rivula::input
