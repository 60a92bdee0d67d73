// A project with a prescribed levee failure runs end to end. The 5 x 5 plain
// (100 ft cells, ground falling 0.5 ft per column to the east and 0.2 ft per
// row to the south) holds a pond of water at 102 ft west of a levee (crest
// 103 ft) on the east sides of its second column. The levee side east of the
// middle cell fails once the pond stands above 101.5 ft (at the first step),
// its breach bottom falls at 6 ft/h to the ground of the levee cell and widens
// at up to 60 ft/h: the water passes the breach and fills the plain east of
// the levee. Nothing enters or leaves the plain, so the water volume stays as
// it was; the run is bitwise the same on 1 and 8 threads. Stopped after the
// failure and continued, the run keeps its breach open and reaches the
// uninterrupted run's depths; a continued run whose "LEVEEBINARY.OUT" is cut
// short (as one written without the failure state) is refused with status 2,
// naming the file, before any step.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "same_steps.h"
#include "../output/hdf5_reading.h"
#include "levee/levee_failure_reports.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

constexpr int BREACH_CELL = 12;   // middle row, second column
constexpr int EAST_OF_BREACH = 13;
constexpr double POND_WSE = 102.0;

class LeveePond : public DefaultHooks {
public:
    void initial_water(Model& m) override {
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 2; ++col) {
                const int c = row * 5 + col + 1;
                m.floodplain.OVR_DEPTH(c) = POND_WSE - m.grid.CELL_ELEV(c);
            }
        }
    }
};

void write_failure_project(const ProjectDir& dir, double simul) {
    dir.write("CONT.DAT", std::to_string(simul) + " 0.05 1 0 1\n0 0 1 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    std::string levee = "0.0 1\n";
    for (int row = 0; row < 5; ++row) {
        levee += "L " + std::to_string(row * 5 + 2) + "\nD 2 103.0\nD 5 103.0\nD 6 103.0\n";
    }
    // failure at 101.5 ft at once, base at the ground, 150 ft at most, 6 ft/h down, 60 ft/h wide
    levee += "F " + std::to_string(BREACH_CELL) + "\nW 2 101.5 0 0 150 6 60\n";
    dir.write("LEVEE.DAT", levee);
}

double water_volume(const Model& m) {
    double v = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) v += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    return v;
}

RunResult run_with_threads(const ProjectDir& dir, int threads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    RunResult r = testing::run_project<LeveePond>(dir);
    omp_set_num_threads(saved);
    return r;
}

// The failure project in `dir` from the plain fixture, run to `simul` hours.
RunResult run_failure_project(const ProjectDir& dir, double simul, int threads = 1) {
    dir.copy_fixture("driver_plain");
    write_failure_project(dir, simul);
    return run_with_threads(dir, threads);
}

TEST(LeveeFailureProject, TheBreachOpensAndThePlainBehindFills) {
    ProjectDir dir;
    RunResult r = run_failure_project(dir, 0.6);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *r.model;
    const int l = m.levee.LEVEE_OF_CELL(BREACH_CELL);
    EXPECT_EQ(m.levee.LEVEE_SIDE_FAILED(l, 2), 1);
    EXPECT_EQ(m.levee.LEVEE_BREACH_AT_BASE(l, 2), 1);
    EXPECT_DOUBLE_EQ(m.levee.LEVEE_BREACH_ELEV(l, 2), static_cast<double>(99.10f));  // the levee cell's ground, a single-precision base
    EXPECT_GT(m.levee.LEVEE_BREACH_WIDTH(l, 2), 1.0);
    EXPECT_GT(m.output.MAX_DEPTH(EAST_OF_BREACH), 0.5);
    // the pond volume as set at the start: depth times 100 x 100 ft over the ten pond cells
    double pond = 0.0;
    for (int row = 0; row < 5; ++row) {
        pond += (POND_WSE - (100.0 - 0.2 * row)) * 10000.0;
        pond += (POND_WSE - (99.5 - 0.2 * row)) * 10000.0;
    }
    EXPECT_NEAR(water_volume(m), pond, 1e-10 * pond);
    EXPECT_GT(m.levee.DAMBREACH_VOLUME, 0.0);
    EXPECT_TRUE(dir.exists("LEVEE.OUT"));
    EXPECT_TRUE(dir.exists(levee::element_file_name(BREACH_CELL, "_LEVFAIL.OUT")));
    EXPECT_TRUE(dir.exists("        12_PRESCRIBED_BREACH Q.OUT"));
    EXPECT_TRUE(dir.exists("DAMBREACH_VOLUME.OUT"));
}

// "LEVEE.HDF5" read back: its group, six datasets with their units, one time
// step of 8 direction slots per output time after the failure; only the failed
// direction (east, slot 2) holds values, the other slots -999.
TEST(LeveeFailureProject, LeveeResultFile) {
    ProjectDir dir;
    RunResult r = run_failure_project(dir, 0.3);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    using namespace testing;
    H5Id file = open_h5(dir.file("LEVEE.HDF5"));
    ASSERT_TRUE(file.ok());
    H5Id group(H5Gopen2(file.get(), "LEVEE HDF5 BINARY OUTPUT RESULTS", H5P_DEFAULT), H5Gclose);
    ASSERT_TRUE(group.ok());
    struct Set {
        const char* name;
        const char* units;
    };
    const Set sets[] = {{"Grid Element", "ID"},         {"Water Surface Elevation", "ft or m"},
                        {"Breach Elevation", "ft or m"}, {"Failure Width", "ft or me"},
                        {"Discharge", "fps or mps"},     {"Total Q", "fps or mps"}};
    for (const Set& e : sets) {
        SCOPED_TRACE(e.name);
        H5Id set(H5Gopen2(group.get(), e.name, H5P_DEFAULT), H5Gclose);
        ASSERT_TRUE(set.ok());
        EXPECT_EQ(h5_string_attribute(set.get(), "DatasetUnits"), e.units);
        const std::vector<double> times = h5_doubles(set.get(), "Times");
        ASSERT_GE(times.size(), 5u);  // the output times 0.05 .. 0.3 after the failure in the first step
        const std::vector<float> values = h5_floats(set.get(), "Values");
        ASSERT_EQ(values.size(), 8 * times.size());
        for (std::size_t t = 0; t < times.size(); ++t) {
            for (std::size_t d = 0; d < 8; ++d) {
                if (d == 1) {
                    EXPECT_NE(values[8 * t + d], -999.0f) << t;
                } else {
                    EXPECT_EQ(values[8 * t + d], -999.0f) << t << " " << d;
                }
            }
        }
        if (std::string(e.name) == "Grid Element") {
            EXPECT_EQ(values[1], 12.0f);
        }
        // the bottom falls 6 ft/h from 101.5 ft from the first step on (the base is reached at 0.4 h)
        if (std::string(e.name) == "Breach Elevation") {
            EXPECT_NEAR(values[8 * (times.size() - 1) + 1], 101.5 - 6.0 * times.back(), 1e-3);
        }
    }
}

TEST(LeveeFailureProject, OneAndEightThreadsGiveTheSameRun) {
    ProjectDir one;
    ProjectDir eight;
    RunResult a = run_failure_project(one, 0.3, 1);
    RunResult b = run_failure_project(eight, 0.3, 8);
    ASSERT_EQ(a.status, EXIT_COMPLETED);
    ASSERT_EQ(b.status, EXIT_COMPLETED);
    for (int c = 1; c <= a.model->grid.GRID_ELEMENT_COUNT; ++c) {
        EXPECT_EQ(a.model->floodplain.OVR_DEPTH(c), b.model->floodplain.OVR_DEPTH(c)) << c;
    }
    EXPECT_TRUE(one.exists("LEVEE.HDF5"));
    for (const char* f : {"LEVEE.OUT", "DAMBREACH_VOLUME.OUT", "        12_LEVFAIL.OUT", "        12_PRESCRIBED_BREACH Q.OUT"}) {
        EXPECT_EQ(one.read(f), eight.read(f)) << f;
    }
}

TEST(LeveeFailureRestart, ContinuedRunKeepsItsBreach) {
    ProjectDir whole;
    RunResult a = run_failure_project(whole, 0.4);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");

    ProjectDir parts;
    ASSERT_EQ(run_failure_project(parts, 0.2).status, EXIT_COMPLETED);
    write_failure_project(parts, 0.4);
    RunResult c = run_with_threads(parts, 1);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c.model->input.CONTINUE_SIMULATION, 1);

    const Model& ma = *a.model;
    const Model& mc = *c.model;
    const int l = mc.levee.LEVEE_OF_CELL(BREACH_CELL);
    EXPECT_EQ(mc.levee.LEVEE_SIDE_FAILED(l, 2), 1);
    EXPECT_EQ(mc.levee.LEVEE_BREACH_AT_BASE(l, 2), 1);
    EXPECT_DOUBLE_EQ(mc.levee.LEVEE_BREACH_ELEV(l, 2), ma.levee.LEVEE_BREACH_ELEV(l, 2));
    // The steps after the restart start short again, and the breach discharge is the
    // mean of its last 50 steps (not of a span of time): over the remaining 0.2 h the
    // breach width follows the step lengths to a few hundredths of a foot and the
    // depths of the draining pond to 0.05 ft (one 1 s step after the restart moves
    // them by 0.002 ft; the restored state itself is the saved one).
    EXPECT_NEAR(mc.levee.LEVEE_BREACH_WIDTH(l, 2), ma.levee.LEVEE_BREACH_WIDTH(l, 2), 0.05);
    EXPECT_GT(mc.levee.LEVEE_BREACH_WIDTH(l, 2), 20.0);  // widened on after the restart
    for (int cell = 1; cell <= 25; ++cell) {
        EXPECT_NEAR(mc.floodplain.OVR_DEPTH(cell), ma.floodplain.OVR_DEPTH(cell), 0.05) << cell;
    }
}

constexpr double FAILURE_RESTART_STOP = 0.2;  // hours

// Given the step control the uninterrupted run had at the snapshot, the
// continued run repeats it bit for bit: the snapshot leaves out nothing of the
// breach (its bottom, width, force, discharge history and submergence factor).
TEST(LeveeFailureRestart, WithTheSameStepsTheContinuedRunRepeatsTheUninterruptedOne) {
    ProjectDir whole;
    whole.copy_fixture("driver_plain");
    write_failure_project(whole, 0.4);
    testing::recorded_steps() = {};
    testing::recorded_stop() = FAILURE_RESTART_STOP;
    RunResult a = testing::run_project<testing::StepRecorder<LeveePond>>(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");
    ASSERT_TRUE(testing::recorded_steps().seen);

    ProjectDir parts;
    ASSERT_EQ(run_failure_project(parts, FAILURE_RESTART_STOP).status, EXIT_COMPLETED);
    write_failure_project(parts, 0.4);
    RunResult c = testing::run_project<testing::SameSteps<LeveePond>>(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c.model->input.CONTINUE_SIMULATION, 1);

    const Model& ma = *a.model;
    const Model& mc = *c.model;
    EXPECT_EQ(mc.clock.TIME, ma.clock.TIME);
    for (int cell = 1; cell <= 25; ++cell) EXPECT_EQ(mc.floodplain.OVR_DEPTH(cell), ma.floodplain.OVR_DEPTH(cell)) << cell;
    const int l = mc.levee.LEVEE_OF_CELL(BREACH_CELL);
    EXPECT_EQ(mc.levee.LEVEE_BREACH_WIDTH(l, 2), ma.levee.LEVEE_BREACH_WIDTH(l, 2));
    EXPECT_EQ(mc.levee.LEVEE_BREACH_ELEV(l, 2), ma.levee.LEVEE_BREACH_ELEV(l, 2));
    EXPECT_EQ(mc.levee.LEVEE_BREACH_TOTAL_Q(l, 2), ma.levee.LEVEE_BREACH_TOTAL_Q(l, 2));
    EXPECT_EQ(mc.levee.LEVEE_WEIR_FACTOR(l), ma.levee.LEVEE_WEIR_FACTOR(l));
    EXPECT_EQ(mc.levee.DAMBREACH_VOLUME, ma.levee.DAMBREACH_VOLUME);
}

TEST(LeveeFailureRestart, SnapshotCutShortIsRefused) {
    ProjectDir dir;
    ASSERT_EQ(run_failure_project(dir, 0.1).status, EXIT_COMPLETED);
    const auto file = dir.file("LEVEEBINARY.OUT");
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    write_failure_project(dir, 0.2);
    RunResult again = run_with_threads(dir, 1);
    EXPECT_EQ(again.status, EXIT_RUN_ERROR);
    EXPECT_EQ(again.model->driver.TOTAL_STEP_COUNT, 0);
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_NE(chk.find("LEVEEBINARY.OUT"), std::string::npos) << chk;
}

}  // namespace
}  // namespace rivula::driver
