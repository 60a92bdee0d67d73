// Helpers of the grid-section tests: grid files written from a rectangle of
// cells, and a run of the grid sections on a project folder.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "input/grid_files.h"
#include "reader_fixture.h"

namespace rivula::input::test {

// "TOPO.DAT" lines of cols x rows cells of side w, numbered row by row from
// (x0, y0), ground elevation 100 + cell number / 100.
inline std::string topo_text(int cols, int rows, double w, double x0 = 1000.0, double y0 = 2000.0) {
    std::string s;
    int k = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            ++k;
            s += std::to_string(x0 + c * w) + " " + std::to_string(y0 + r * w) + " " +
                 std::to_string(100.0 + k / 100.0) + "\n";
        }
    return s;
}

// "MANNINGS_N.DAT" lines "cell n" for cells 1..count, all with the same n.
inline std::string mannings_text(int count, const char* n = "0.045") {
    std::string s;
    for (int k = 1; k <= count; ++k) s += std::to_string(k) + " " + n + "\n";
    return s;
}

// An unformatted "NEIGHBORS.DAT" of the given rows of eight neighbours.
inline std::string neighbors_file(const std::vector<std::vector<std::int32_t>>& rows) {
    std::string s;
    auto put = [&s](std::int32_t v) {
        char b[4];
        std::memcpy(b, &v, 4);  // little-endian machine
        s.append(b, 4);
    };
    for (const auto& row : rows) {
        put(32);
        for (int d = 0; d < 8; ++d) put(d < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(d)] : 0);
        put(32);
    }
    return s;
}

// The rows of an unformatted "NEIGHBORS.DAT" (empty when malformed).
inline std::vector<std::vector<std::int32_t>> neighbor_rows(const std::string& bytes) {
    std::vector<std::vector<std::int32_t>> rows;
    if (bytes.size() % 40 != 0) return rows;
    for (std::size_t p = 0; p < bytes.size(); p += 40) {
        std::int32_t v[10];
        std::memcpy(v, bytes.data() + p, 40);
        if (v[0] != 32 || v[9] != 32) return {};
        rows.emplace_back(v + 1, v + 9);
    }
    return rows;
}

// A run of the grid section (and, on request, the spatial, per-cell and
// interface sections after it) on a prepared project folder.
struct GridRun {
    std::unique_ptr<Model> model;
    Flow flow = Flow::go_on;
    std::string chk;  // "ERROR.CHK" after the run
    Model& m() { return *model; }
};

struct GridSetup {
    double TOL = 0.1;
    int IBACKUP = 0;
    float XARF = 0.0f;
    float DEPTH_DURATION = 0.0f;
    float MANNING_N_ADJUST = 0.0f;
    float SHALLOWN = 0.0f;
    int LGPLOT = 0;
    int units = 0;
    bool check_mode = false;
    bool through_interfaces = false;  // also run the per-cell set-up and the interface list
};

inline GridRun run_grid(const testing::ProjectDir& dir, const GridSetup& s = {}) {
    GridRun run;
    run.model = section_model(dir);
    Model& m = *run.model;
    m.control.TOL = s.TOL;
    m.control.IBACKUP = s.IBACKUP;
    m.control.XARF = s.XARF;
    m.control.DEPTH_DURATION = s.DEPTH_DURATION;
    m.control.MANNING_N_ADJUST = s.MANNING_N_ADJUST;
    m.control.SHALLOWN = s.SHALLOWN;
    m.control.LGPLOT = s.LGPLOT;
    m.units = make_unit_system(s.units);
    if (s.check_mode) {
        EXPECT_TRUE(m.input.check.open_debug_log(dir.path(), "DEBUG_TEST.OUT", "20.07.22").ok());
    }
    if (s.IBACKUP == 1) {
        EXPECT_TRUE(m.files.open(FPLAIN_BAC_UNIT, "FPLAIN.BAC", records::OpenMode::replace).ok());
    }
    run.flow = read_grid_files(m);
    if (s.through_interfaces) {
        if (run.flow == Flow::go_on) run.flow = read_spatial_files(m);
        if (run.flow == Flow::go_on) run.flow = init_cells(m);
        if (run.flow == Flow::go_on) run.flow = build_interface_list(m);
    }
    m.input.check.close();
    m.files.close_all();
    run.chk = dir.read("ERROR.CHK");
    return run;
}

}  // namespace rivula::input::test
