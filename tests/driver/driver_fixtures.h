// Models, grids and scripted routings for the driver tests.
#pragma once

#include <cmath>
#include <cstdio>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "driver/default_hooks.h"
#include "floodplain/routing_view.h"
#include "input/alloc_tables.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::testing {

// The neighbour table of a full rectangle of cols x rows cells numbered row by
// row from the north-west corner (cell = row * cols + col + 1, row 0 north).
inline Table2<int> rectangle_neighbours(int cols, int rows) {
    Table2<int> n(static_cast<std::size_t>(cols * rows), 8, 0);
    // directions 1 N, 2 E, 3 S, 4 W, 5 NE, 6 SE, 7 SW, 8 NW as (row, col) steps
    const int dr[9] = {0, -1, 0, 1, 0, -1, 1, 1, -1};
    const int dc[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            for (int d = 1; d <= 8; ++d) {
                const int rr = r + dr[d];
                const int cc = c + dc[d];
                if (rr >= 0 && rr < rows && cc >= 0 && cc < cols) n(r * cols + c + 1, d) = rr * cols + cc + 1;
            }
        }
    }
    return n;
}

// A model with a flat grid of cols x rows cells of side `size`, its tables
// allocated as the reader leaves them for a floodplain-only project.
inline void make_grid(Model& m, int cols, int rows, float size = 10.0f) {
    m.grid.GRID_ELEMENT_COUNT = cols * rows;
    m.grid.CELL_SIZE = size;
    ALLOC(m);
    m.grid.NEIGHBOR = rectangle_neighbours(cols, rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int cell = r * cols + c + 1;
            m.grid.CELL_X(cell) = c * size;
            m.grid.CELL_Y(cell) = -r * size;
        }
    }
    m.floodplain.OVR_SURFACE_AREA.fill(static_cast<double>(size) * size);
    m.floodplain.OVR_FREE_AREA_FRACTION.fill(1.0);
    m.floodplain.OVR_MANNING_N.fill(0.04);
    m.floodplain.OVR_MANNING_N_ORIG.fill(0.04);
    m.floodplain.CELL_TOL.fill(0.004);
    m.floodplain.OVR_COURANT.fill(0.6f);
}

// One scripted outcome of a floodplain routing call.
struct Attempt {
    float code = -1.0f;  // -1 passes, 97 or 98 fails
    int cell = 0;
};

// Routines for a driver test: the real record-1 reader, a reader that builds
// a small grid in code, and a floodplain routing that fails as scripted. A
// source of `inflow_rate` (ft3/s) enters each attempt; the routing puts it on
// the cells only when the attempt passes, as the floodplain update does, and
// the bookkeeping books it only when told that the update ran.
class ScriptedRun : public driver::DefaultHooks {
public:
    std::vector<Attempt> script;       // outcome of call k (then: pass)
    // When set, call k fails with fail_code at fail_cell whenever it returns true.
    std::function<bool(const Model&, int)> fail_when;
    float fail_code = 98.0f;
    int fail_cell = 5;
    int cols = 3;
    int rows = 3;
    double inflow_rate = 0.0;
    std::function<void(Model&, int)> on_attempt;  // called with the OVRLAND call number

    int inputd_calls = 0;
    int window_calls = 0;
    int winhyd_calls = 0;
    int ovrland_calls = 0;
    int interval_reports = 0;
    int lgplot_at_input = -99;
    bool batch_chk_at_input = false;
    double applied_volume = 0.0;   // put on the cells by passing attempts
    double booked_volume = 0.0;    // booked by the accepted-step sequence
    std::vector<bool> applied_flags;  // floodplain_applied of each accepted-step sequence

    int INPUTD(Model& m, std::string&) override {
        ++inputd_calls;
        lgplot_at_input = m.control.LGPLOT;
        batch_chk_at_input = records::file_exists(m.files.project_dir(), "BATCH.CHK");
        m.input.check.set_echo(nullptr);
        m.input.check.open(m.files.project_dir());
        make_grid(m, cols, rows);
        return -1;
    }
    void GRIDGEO(Model&) override {}
    void WINDOW(Model&) override { ++window_calls; }
    void WINHYD(Model&) override { ++winhyd_calls; }
    void OVRLAND(Model& m, const floodplain::RoutingHooks&) override {
        step_inflow_ = inflow_rate * m.clock.DT;  // the source of the attempt
        ++ovrland_calls;
        if (on_attempt) on_attempt(m, ovrland_calls);
        const std::size_t k = static_cast<std::size_t>(ovrland_calls - 1);
        if (k < script.size() && script[k].code > 0.0f) {
            m.driver.FP_FAIL_CODE = script[k].code;
            m.driver.FP_FAIL_CELL = script[k].cell;
            return;  // a failing cell: the floodplain update does not run
        }
        if (fail_when && fail_when(m, ovrland_calls)) {
            m.driver.FP_FAIL_CODE = fail_code;
            m.driver.FP_FAIL_CELL = fail_cell;
            return;
        }
        applied_volume += step_inflow_;
    }
    void cumulative_volumes(Model&, bool floodplain_applied) override {
        applied_flags.push_back(floodplain_applied);
        if (floodplain_applied) booked_volume += step_inflow_;
    }
    void interval_report(Model&, ui::Ui&) override { ++interval_reports; }

private:
    double step_inflow_ = 0.0;
};

// A floodplain-only project folder: "CONT.DAT" with the given record 1 and the
// floodplain switches off, and "TOLER.DAT".
inline void write_project(const ProjectDir& dir, const std::string& record_1) {
    dir.write("CONT.DAT", record_1 + "\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    dir.write("TOLER.DAT", "0.004 0.0\nC 0.6\n");
}

// Replaces the first `from` in `text` by `to`; false (text unchanged) when absent.
inline bool replace_first(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// The project file `name` with its first `from` turned into `to`; false (the
// file unchanged) when it holds no `from`.
inline bool replace_in_file(const ProjectDir& dir, const std::string& name, const std::string& from,
                            const std::string& to) {
    std::string text = dir.read(name);
    if (!replace_first(text, from, to)) return false;
    dir.write(name, text);
    return true;
}

// The project's "CONT.DAT" with the line `from` (switches of a record) turned
// into `to`; false when the file has no such line.
inline bool replace_control_line(const ProjectDir& dir, const std::string& from, const std::string& to) {
    return replace_in_file(dir, "CONT.DAT", from, to);
}

// The simulation time of "CONT.DAT" (the first field, F8.3) set to `hours`;
// the rest of the file as it stands.
inline void set_simulation_hours(const ProjectDir& dir, double hours) {
    std::string control = dir.read("CONT.DAT");
    char first[32];
    std::snprintf(first, sizeof first, "%8.3f", hours);
    control.replace(0, 8, first);
    dir.write("CONT.DAT", control);
}

// The first record of "CONT.DAT": run length `hours`, output interval 0.5 h,
// then `rest` (the display, unit and snapshot switches).
inline void set_run_length(const ProjectDir& dir, double hours, const char* rest) {
    std::string control = dir.read("CONT.DAT");
    char first[64];
    std::snprintf(first, sizeof first, "%8.3f   0.500%s", hours, rest);
    control.replace(0, control.find('\n'), first);
    dir.write("CONT.DAT", control);
}

}  // namespace rivula::testing

#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

#include <omp.h>

#include "driver/driver.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::testing {

// A model for a run of the project in `dir`.
inline std::unique_ptr<Model> model_for(const ProjectDir& dir) {
    auto m = std::make_unique<Model>();
    m->files = records::UnitTable(dir.path());
    return m;
}

// A whole run of the project in dir with hooks of type Hooks and a scripted
// user interface: its exit status and the model it leaves.
struct RunResult {
    int status = -1;
    std::unique_ptr<Model> model;
};

template <class Hooks>
RunResult run_project(const ProjectDir& dir) {
    RunResult r;
    r.model = model_for(dir);
    r.model->input.check.set_echo(nullptr);
    Hooks hooks;
    ui::ScriptedUi ui;
    r.status = driver::run_model(*r.model, ui, hooks);
    return r;
}

// A whole file of a fixture folder under tests/fixtures (empty when absent).
inline std::string fixture_text(std::string_view fixture, const std::string& name) {
    std::ifstream in(fixture_path(fixture) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number after `label` on its line of a report's `text` (NaN when absent).
inline double number_after(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) return std::nan("");
    return std::stod(text.substr(at + label.size(), text.find('\n', at) - at - label.size()));
}

// The lines of a report's `text` from the one holding `first` to the one
// holding `last`, both included, each ending in a newline ("" when absent).
inline std::string report_block(const std::string& text, const std::string& first, const std::string& last) {
    const auto from = text.find(first);
    if (from == std::string::npos) return "";
    const auto start = text.rfind('\n', from);
    const auto to = text.find(last, from);
    if (to == std::string::npos) return "";
    const auto end = text.find('\n', to);
    const std::size_t b = start == std::string::npos ? 0 : start + 1;
    return text.substr(b, (end == std::string::npos ? text.size() : end + 1) - b);
}

// Sediment in the floodplain beds of a sediment run: every cell's bed change
// over its surface area, solids only. The bed of an outflow node follows its
// neighbours and stores nothing, so the nodes are left out.
inline double sediment_bed_volume(const Model& m) {
    double v = 0.0;
    const double solid = 1.0 - m.sediment.SED_POROSITY;
    const auto& node = m.floodplain.OVR_OUTFLOW_NODE;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        if (node.holds(c) && node(c) == 1) continue;
        v += (m.grid.CELL_ELEV(c) - m.sediment.CELL_ELEV_INITIAL(c)) * m.floodplain.OVR_SURFACE_AREA(c) * solid;
    }
    return v;
}

// The same project run on one thread and on eight (`run` makes and runs it in
// the folder it is given and returns its model); the thread count is put back.
struct ThreadRuns {
    std::unique_ptr<Model> one;
    std::unique_ptr<Model> eight;
};
template <class Run>
ThreadRuns run_on_one_and_eight_threads(Run run) {
    const int threads = omp_get_max_threads();
    ProjectDir dir1;
    ProjectDir dir8;
    ThreadRuns r;
    omp_set_num_threads(1);
    r.one = run(dir1);
    omp_set_num_threads(8);
    r.eight = run(dir8);
    omp_set_num_threads(threads);
    return r;
}

}  // namespace rivula::testing
