// A river held back by a levee with a prescribed failure, with structures
// (fixture levee_breach_river): the river fills, spills onto its cells and
// stands against the levee; the levee side south of cell 13 fails at 103 ft,
// its breach deepens and widens and lets the river into the protected
// floodplain, which drains through a pipe culvert and a rating curve into the
// south basin; a rating table takes river water into the south basin and
// another joins two river elements. Nothing leaves the grid, so cells and
// river hold what was put in, to 1e-10. The run is the same on 1 and 8
// threads; stopped after the failure and continued, it keeps its breach and,
// given the same steps, repeats the uninterrupted run bit for bit.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>

#include "common/units.h"
#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "same_steps.h"
#include "../output/hdf5_reading.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

constexpr int RIVER_LEVEE_CELL = 13;   // the failing levee element's cell (row 1, column 4)
constexpr int RIVER_BELOW_BREACH = 21;  // the river cell south of it
constexpr double RIVER_STOP = 0.5;      // hours: the first part of a continued run ends here

// Hand integration of the fixture's inputs (ft3): 1 ft of starting water in
// eight 20 ft x 100 ft river elements; the hydrograph rises to 200 cfs over
// 0.05 h, holds it to 0.45 h and falls to 0 at 0.5 h.
constexpr double RIVER_START_FT3 = 8 * 1.0 * 20.0 * 100.0;                          // 16 000
constexpr double RIVER_INFLOW_FT3 = (0.5 * 0.05 + 0.4 + 0.5 * 0.05) * 200.0 * 3600.0;  // 324 000

void river_project(const ProjectDir& dir, double simul) {
    dir.copy_fixture("levee_breach_river");
    testing::set_simulation_hours(dir, simul);
}

RunResult river_run(const ProjectDir& dir, int threads = 1) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    RunResult r = testing::run_project<DefaultHooks>(dir);
    omp_set_num_threads(saved);
    return r;
}

double river_stored(const Model& m) {
    double v = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) v += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    for (int e = 1; e <= m.channel.CHAN_ELEMENT_COUNT; ++e) v += m.channel.CHAN_VOLUME(e);
    return v;
}

// Water in the protected floodplain (rows 0 and 1) or the south basin (rows 4 and 5), ft3.
double river_rows_volume(const Model& m, int first_row) {
    double v = 0.0;
    for (int c = first_row * 8 + 1; c <= (first_row + 2) * 8; ++c) {
        v += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    }
    return v;
}

TEST(LeveeBreachRiver, TheBreachOpensAndTheWaterIsKept) {
    ProjectDir dir;
    river_project(dir, 1.0);
    RunResult r = river_run(dir);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *r.model;
    ASSERT_EQ(m.channel.CHAN_ELEMENT_COUNT, 8);
    ASSERT_EQ(m.structures.HYDSTR_COUNT, 4);
    const int l = m.levee.LEVEE_OF_CELL(RIVER_LEVEE_CELL);
    ASSERT_GT(l, 0);
    EXPECT_EQ(m.levee.LEVEE_SIDE_FAILED(l, 3), 1);
    EXPECT_EQ(m.levee.LEVEE_BREACH_AT_BASE(l, 3), 1);
    // the base is the levee cell's ground, 101 - 4 x 0.02 ft, in single precision
    EXPECT_DOUBLE_EQ(m.levee.LEVEE_BREACH_ELEV(l, 3), static_cast<double>(100.92f));
    EXPECT_GT(m.levee.LEVEE_BREACH_WIDTH(l, 3), 10.0);
    EXPECT_GT(m.levee.DAMBREACH_VOLUME, 0.0);

    const double stored = river_stored(m);
    EXPECT_NEAR(stored, RIVER_START_FT3 + RIVER_INFLOW_FT3, 1e-3 * (RIVER_START_FT3 + RIVER_INFLOW_FT3));
    const double started = m.driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_NEAR(stored, started, 1e-10 * started);
    EXPECT_LE(m.driver.VOLUME_ERROR_FRACTION, 1e-10) << m.driver.VOLUME_ERROR;
    EXPECT_LE(m.channel.CHAN_VOLUME_ERROR, 1e-10) << m.driver.CHAN_BALANCE_ERROR;

    // The protected floodplain holds water only through the breach: what
    // passed it less what its two culverts gave to the south basin.
    EXPECT_GT(river_rows_volume(m, 0), 0.0);
    for (int s = 1; s <= 4; ++s) EXPECT_GT(m.structures.HYDSTR_QIN_REPORT(s), 0.0) << s;
    EXPECT_GT(river_rows_volume(m, 4), 0.0);
    EXPECT_TRUE(dir.exists("LEVEE.HDF5"));
    EXPECT_TRUE(dir.exists("        13_LEVFAIL.OUT"));
    EXPECT_TRUE(dir.exists("        13_PRESCRIBED_BREACH Q.OUT"));
}

TEST(LeveeBreachRiver, OneAndEightThreadsGiveTheSameRun) {
    ProjectDir one;
    ProjectDir eight;
    river_project(one, 1.0);
    river_project(eight, 1.0);
    RunResult a = river_run(one, 1);
    RunResult b = river_run(eight, 8);
    ASSERT_EQ(a.status, EXIT_COMPLETED);
    ASSERT_EQ(b.status, EXIT_COMPLETED);
    for (int c = 1; c <= a.model->grid.GRID_ELEMENT_COUNT; ++c) {
        EXPECT_EQ(a.model->floodplain.OVR_DEPTH(c), b.model->floodplain.OVR_DEPTH(c)) << c;
    }
    for (int e = 1; e <= a.model->channel.CHAN_ELEMENT_COUNT; ++e) {
        EXPECT_EQ(a.model->channel.CHAN_VOLUME(e), b.model->channel.CHAN_VOLUME(e)) << e;
    }
    for (const char* f : {"LEVEE.OUT", "DAMBREACH_VOLUME.OUT", "        13_LEVFAIL.OUT",
                          "        13_PRESCRIBED_BREACH Q.OUT", "HYDROSTRUCT.OUT", "REVISED_RATING_TABLES.OUT"}) {
        EXPECT_EQ(one.read(f), eight.read(f)) << f;
    }
    // "LEVEE.HDF5" holds its objects' times besides the results: its datasets are compared
    using namespace testing;
    H5Id file_one = open_h5(one.file("LEVEE.HDF5"));
    H5Id file_eight = open_h5(eight.file("LEVEE.HDF5"));
    ASSERT_TRUE(file_one.ok());
    ASSERT_TRUE(file_eight.ok());
    const char* group = "LEVEE HDF5 BINARY OUTPUT RESULTS";
    H5Id g1(H5Gopen2(file_one.get(), group, H5P_DEFAULT), H5Gclose);
    H5Id g8(H5Gopen2(file_eight.get(), group, H5P_DEFAULT), H5Gclose);
    for (const char* name : {"Grid Element", "Water Surface Elevation", "Breach Elevation", "Failure Width",
                             "Discharge", "Total Q"}) {
        H5Id s1(H5Gopen2(g1.get(), name, H5P_DEFAULT), H5Gclose);
        H5Id s8(H5Gopen2(g8.get(), name, H5P_DEFAULT), H5Gclose);
        ASSERT_TRUE(s1.ok() && s8.ok()) << name;
        EXPECT_EQ(h5_doubles(s1.get(), "Times"), h5_doubles(s8.get(), "Times")) << name;
        const std::vector<float> values = h5_floats(s1.get(), "Values");
        EXPECT_FALSE(values.empty()) << name;
        EXPECT_EQ(values, h5_floats(s8.get(), "Values")) << name;
    }
}

TEST(LeveeBreachRiver, ContinuedAfterTheFailureItKeepsItsBreach) {
    ProjectDir whole;
    river_project(whole, 1.0);
    testing::recorded_steps() = {};
    testing::recorded_stop() = RIVER_STOP;
    RunResult a = testing::run_project<testing::StepRecorder<DefaultHooks>>(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");
    ASSERT_TRUE(testing::recorded_steps().seen);

    // Continued under the restart rule (the first step of a new run).
    ProjectDir parts;
    river_project(parts, RIVER_STOP);
    RunResult first = river_run(parts);
    ASSERT_EQ(first.status, EXIT_COMPLETED);
    const int l = first.model->levee.LEVEE_OF_CELL(RIVER_LEVEE_CELL);
    ASSERT_EQ(first.model->levee.LEVEE_SIDE_FAILED(l, 3), 1);  // the failure lies in the first part
    river_project(parts, 1.0);
    RunResult c = river_run(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c.model->input.CONTINUE_SIMULATION, 1);
    const Model& ma = *a.model;
    const Model& mc = *c.model;
    EXPECT_EQ(mc.levee.LEVEE_SIDE_FAILED(l, 3), 1);
    EXPECT_EQ(mc.levee.LEVEE_BREACH_ELEV(l, 3), ma.levee.LEVEE_BREACH_ELEV(l, 3));
    EXPECT_GT(mc.levee.LEVEE_BREACH_WIDTH(l, 3), first.model->levee.LEVEE_BREACH_WIDTH(l, 3));
    const double started = mc.driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_NEAR(river_stored(mc), started, 1e-10 * started);
    double largest = 0.0;
    for (int cell = 1; cell <= mc.grid.GRID_ELEMENT_COUNT; ++cell) {
        largest = std::max(largest, std::fabs(mc.floodplain.OVR_DEPTH(cell) - ma.floodplain.OVR_DEPTH(cell)));
    }
    // The continued run starts with the first step of a new run, and the breach
    // discharge is the mean of its last 50 steps, however long they were: the
    // breach between levee cell 13 and river cell 21 (about 100 cfs between two
    // 100 ft cells, half a foot of water through the mean's lag) takes another
    // phase, and these two cells end about 0.1 ft apart, the others within 0.02 ft.
    // Given the same steps the continued run is exact (below).
    RecordProperty("largest_depth_difference_ft", std::to_string(largest));
    EXPECT_LT(largest, 0.15);

    // Continued with the uninterrupted run's step control: bit for bit.
    ProjectDir same;
    river_project(same, RIVER_STOP);
    ASSERT_EQ(river_run(same).status, EXIT_COMPLETED);
    river_project(same, 1.0);
    RunResult s = testing::run_project<testing::SameSteps<DefaultHooks>>(same);
    ASSERT_EQ(s.status, EXIT_COMPLETED) << same.read("ERROR.CHK");
    const Model& ms = *s.model;
    EXPECT_EQ(ms.clock.TIME, ma.clock.TIME);
    for (int cell = 1; cell <= ms.grid.GRID_ELEMENT_COUNT; ++cell) {
        EXPECT_EQ(ms.floodplain.OVR_DEPTH(cell), ma.floodplain.OVR_DEPTH(cell)) << cell;
    }
    for (int e = 1; e <= ms.channel.CHAN_ELEMENT_COUNT; ++e) {
        EXPECT_EQ(ms.channel.CHAN_VOLUME(e), ma.channel.CHAN_VOLUME(e)) << e;
    }
    EXPECT_EQ(ms.levee.LEVEE_BREACH_WIDTH(l, 3), ma.levee.LEVEE_BREACH_WIDTH(l, 3));
    EXPECT_EQ(ms.levee.DAMBREACH_VOLUME, ma.levee.DAMBREACH_VOLUME);
    for (int st = 1; st <= 4; ++st) EXPECT_EQ(ms.structures.HYDSTR_Q(st, 1), ma.structures.HYDSTR_Q(st, 1)) << st;
}

}  // namespace
}  // namespace rivula::driver
