// Helpers of the floodplain-file tests: a Model on a small rectangular grid,
// read through the real grid, per-cell and data-file sections, ready for one
// of the floodplain sections (rainfall, infiltration, inflow, ...).
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "common/directions.h"
#include "grid_sections_fixture.h"
#include "reader_fixture.h"

namespace rivula::input::test {

// Switches and grid of a floodplain section test. Cells are numbered row by
// row from the south-west corner; cell k has ground elevation 100 + k / 100.
struct FloodplainSetup {
    int cols = 3;
    int rows = 3;
    double width = 100.0;   // cell size, ft or m
    int units = 0;
    int IBACKUP = 0;
    int IRAIN = 0;
    int INFIL = 0;
    int EVAP_SWITCH = 0;
    int ARF_SWITCH = 0;
    int ICHANNEL = 0;
    int MUD = 0;
    int ISED = 0;
    int DEBRIS_BASIN_SWITCH = 0;
    int LGPLOT = 0;
    int HYDSTR_SWITCH = 0;
    int MULTCHN_SWITCH = 0;
    double SIMUL = 24.0;
    float XCONC = 0.0f;
    double TOL = 0.1;
    bool check_mode = false;
    std::string topo;       // "TOPO.DAT" in place of the rectangle (with cols x rows lines)
};

// A section run: the Model after the section, its flow, and the files.
struct SectionRun {
    std::unique_ptr<Model> model;
    Flow flow = Flow::go_on;
    std::string chk;  // "ERROR.CHK" after the section
    Model& m() { return *model; }
};

// Writes the grid files (unless present), reads them and opens the data files
// of the switches on a Model; the project folder must hold the data files.
inline std::unique_ptr<Model> floodplain_model(const testing::ProjectDir& dir, const FloodplainSetup& s) {
    const int cells = s.cols * s.rows;
    if (!dir.exists("TOPO.DAT")) {
        dir.write("TOPO.DAT", s.topo.empty() ? topo_text(s.cols, s.rows, s.width) : s.topo);
        dir.write("MANNINGS_N.DAT", mannings_text(cells));
    }
    auto mp = section_model(dir);
    Model& m = *mp;
    auto& c = m.control;
    c.TOL = s.TOL;
    c.IBACKUP = s.IBACKUP;
    c.IRAIN = s.IRAIN;
    c.INFIL = s.INFIL;
    c.EVAP_SWITCH = s.EVAP_SWITCH;
    c.ARF_SWITCH = s.ARF_SWITCH;
    c.ICHANNEL = s.ICHANNEL;
    c.MUD = s.MUD;
    c.ISED = s.ISED;
    c.DEBRIS_BASIN_SWITCH = s.DEBRIS_BASIN_SWITCH;
    c.LGPLOT = s.LGPLOT;
    c.HYDSTR_SWITCH = s.HYDSTR_SWITCH;
    c.MULTCHN_SWITCH = s.MULTCHN_SWITCH;
    c.XCONC = s.XCONC;
    c.LEVEE_LOW_CREST_LIMIT = s.units == 1 ? 1.0f : 3.0f;
    m.clock.SIMUL = s.SIMUL;
    m.units = make_unit_system(s.units);
    if (s.check_mode) {
        EXPECT_TRUE(m.input.check.open_debug_log(dir.path(), "DEBUG_TEST.OUT", "20.07.22").ok());
    }
    EXPECT_EQ(open_data_files(m), Flow::go_on);
    EXPECT_EQ(read_grid_files(m), Flow::go_on);
    EXPECT_EQ(init_cells(m), Flow::go_on);
    EXPECT_EQ(build_interface_list(m), Flow::go_on);
    EXPECT_EQ(m.grid.GRID_ELEMENT_COUNT, cells);
    return mp;
}

// Runs `section` on a prepared Model, then closes every file so that the
// outputs can be read back.
inline SectionRun run_section(const testing::ProjectDir& dir, const FloodplainSetup& s,
                              const std::function<Flow(Model&)>& section,
                              const std::function<void(Model&)>& before = {}) {
    SectionRun run;
    run.model = floodplain_model(dir, s);
    if (before) before(*run.model);
    run.flow = section(*run.model);
    run.model->input.check.close();
    run.model->files.close_all();
    run.chk = dir.read("ERROR.CHK");
    return run;
}

// The file marker line of "ERROR.CHK" for a file.
inline std::string marker_line(std::string_view name) {
    std::string padded(name);
    padded.resize(30, ' ');
    return "  *** THERE ARE POTENTIAL DATA ERROR(S) IN FILE " + padded + " ***";
}

}  // namespace rivula::input::test
