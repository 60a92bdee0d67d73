// Twenty structures of every floodplain kind on a grid large enough for the
// interface pass to use eight threads: one and eight threads give the same
// depths, structure discharges and warnings file, bit for bit.
#include <gtest/gtest.h>
#include <omp.h>

#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

// The grid has 150 x 60 = 9,000 cells. The structure layout below has to stay inside it: its
// inflow blocks and outflow nodes reach no further than row 48 and column 136.
constexpr int THREADS_COLS = 150;
constexpr int THREADS_ROWS = 60;

// Each threads_run overwrites both strings, so a caller comparing two runs must copy them in
// between.
std::string warnings_;        // the warnings file of the last run
std::string structures_out_;  // its "HYDROSTRUCT.OUT"

// Rows and columns count from 0, cell numbers from 1, row by row: row 10, column 10 is 10 x 150 +
// 10 + 1 = cell 1511.
int threads_cell(int r, int c) { return r * THREADS_COLS + c + 1; }

// A plane falling gently to the east, cells of 20 ft, 2 ft of water on a
// block around every structure's inflow node.
class StructureThreadsRun : public DefaultHooks {
public:
    // Must be filled before run_model starts; a cell listed twice would do no harm, since the
    // depth is assigned and not added.
    std::vector<int> wet;
    void initial_water(Model& m) override {
        for (int c : wet) m.floodplain.OVR_DEPTH(c) = 2.0;
    }
};

std::string threads_structures(std::vector<int>& wet) {
    std::string text;
    int k = 0;
    // Appends one structure and its wet block. The outflow node lies dc columns east in the same
    // row, at least 6 away and so outside the 5 x 5 block, which leaves it without initial water.
    // The first call gives "S S1 0 1 1511 1519" followed by the body.
    const auto add = [&](int r, int c, int dc, const std::string& body, const std::string& kind_line) {
        ++k;
        const int in = threads_cell(r, c);
        const int out = threads_cell(r, c + dc);
        text += "S S" + std::to_string(k) + " " + kind_line + " " + std::to_string(in) + " " + std::to_string(out) + body;
        for (int rr = r - 2; rr <= r + 2; ++rr)
            for (int cc = c - 2; cc <= c + 2; ++cc) wet.push_back(threads_cell(rr, cc));
    };
    // Four rows of five structures make the 20 the test expects. Rows 10, 22, 34 and 46 and
    // columns 30 apart keep the wet blocks from overlapping.
    for (int i = 0; i < 4; ++i) {
        const int r = 10 + 12 * i;
        add(r, 10, 8, " 0 0 0 0\nT 0 0\nT 1 6\nT 3 30\n", "0 1");                 // rating table
        add(r, 40, 8, " 1 0 0 0\nT 0 0\nT 1 6\nT 3 30\n", "0 1");                 // factor applied
        add(r, 70, 8, " 2 0 0 0\nC 0 4.0 1.5\n", "0 0");                         // rating curve, reversible
        add(r, 100, 20, " 0 0 700 2\nC 0 3.0 1.5 2.0 1.0\n", "0 0");            // long culvert
        add(r, 130, 6, " 0 0 60 1.5\nF 2 1 0.013 0.5 0 1\n", "0 2");           // generalized culvert
    }
    return text;
}

RunResult threads_run(int threads) {
    ProjectDir dir;
    std::string topo, mann;
    // Rows outside and columns inside, the order threads_cell numbers the cells in, because the
    // TOPO.DAT lines carry no cell number. The ground drops 0.002 ft per 20 ft cell, a slope of
    // 0.0001.
    for (int r = 0; r < THREADS_ROWS; ++r) {
        for (int c = 0; c < THREADS_COLS; ++c) {
            topo += std::to_string(1000.0 + 20.0 * c) + " " + std::to_string(9000.0 - 20.0 * r) + " " +
                    std::to_string(100.0 - 0.002 * c) + "\n";
            mann += std::to_string(threads_cell(r, c)) + " 0.040\n";
        }
    }
    dir.write("TOPO.DAT", topo);
    dir.write("MANNINGS_N.DAT", mann);
    dir.write("CONT.DAT", "   0.030   0.015    0    0    0\n    0    0    0    0    0\n    0    0    0    0    0    0    0\n"
                          "    1    0    0\n  0.000  0.00  0.000  0.000  0.000 0.000\n        0          0.00\n"
                          "    0    0.000\n");
    dir.write("TOLER.DAT", "  0.0100   0.000\n C  0.600\n");
    std::vector<int> wet;
    dir.write("HYSTRUC.DAT", threads_structures(wet));
    // The OpenMP setting outlives this function, so it is put back after the run for the tests
    // that follow in the same process.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    RunResult r;
    r.model = testing::model_for(dir);
    r.model->input.check.set_echo(nullptr);
    StructureThreadsRun hooks;
    hooks.wet = wet;
    ui::ScriptedUi ui;
    r.status = run_model(*r.model, ui, hooks);
    omp_set_num_threads(saved);
    // The project folder is local to this function, so the report texts are kept outside it for
    // the comparison.
    warnings_ = dir.read("HYDRAULIC STRUCTURE_RUNTIME WARNINGS.OUT");
    structures_out_ = dir.read("HYDROSTRUCT.OUT");
    return r;
}

TEST(StructureThreads, OneAndEightThreadsAgreeBitForBit) {
    RunResult one = threads_run(1);
    const std::string warnings_one = warnings_;
    const std::string report_one = structures_out_;
    RunResult eight = threads_run(8);
    ASSERT_EQ(one.status, EXIT_COMPLETED);
    ASSERT_EQ(eight.status, EXIT_COMPLETED);
    const Model& a = *one.model;
    const Model& b = *eight.model;
    ASSERT_EQ(a.structures.HYDSTR_COUNT, 20);
    EXPECT_EQ(a.driver.TOTAL_STEP_COUNT, b.driver.TOTAL_STEP_COUNT);
    int differing = 0;
    // Counts unequal cells with an exact comparison, so a mismatch gives one failure with a total
    // instead of up to 9,000 messages.
    for (int c = 1; c <= a.grid.GRID_ELEMENT_COUNT; ++c) differing += a.floodplain.OVR_DEPTH(c) != b.floodplain.OVR_DEPTH(c);
    EXPECT_EQ(differing, 0);
    for (int s = 1; s <= 20; ++s) {
        EXPECT_EQ(a.structures.HYDSTR_Q(s, 1), b.structures.HYDSTR_Q(s, 1)) << s;
        EXPECT_EQ(a.structures.HYDSTR_Q(s, 2), b.structures.HYDSTR_Q(s, 2)) << s;
        EXPECT_GT(a.structures.MAX_HYDSTR_Q(s), 0.0f) << s;  // every structure passed water
    }
    EXPECT_EQ(warnings_one, warnings_);
    EXPECT_EQ(report_one, structures_out_);
}

}  // namespace
}  // namespace rivula::driver
