// A project with a prescribed levee failure runs end to end. The 5 x 5 plain
// (100 ft cells, ground falling 0.5 ft per column to the east and 0.2 ft per
// row to the south) holds a pond of water at 102 ft west of a levee (crest
// 103 ft) on the east sides of its second column. The levee side east of the
// middle cell fails once the pond stands above 101.5 ft (at the first step),
// its breach bottom falls at 6 ft/h to the ground of the levee cell and widens
// at up to 60 ft/h: the water passes the breach and fills the plain east of
// the levee. Nothing enters or leaves the plain, so the water volume stays as
// it was; the run is bitwise the same on 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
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

TEST(LeveeFailureProject, TheBreachOpensAndThePlainBehindFills) {
    ProjectDir dir;
    dir.copy_fixture("driver_plain");
    write_failure_project(dir, 0.6);
    RunResult r = run_with_threads(dir, 1);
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

TEST(LeveeFailureProject, OneAndEightThreadsGiveTheSameRun) {
    ProjectDir one;
    one.copy_fixture("driver_plain");
    write_failure_project(one, 0.3);
    ProjectDir eight;
    eight.copy_fixture("driver_plain");
    write_failure_project(eight, 0.3);
    RunResult a = run_with_threads(one, 1);
    RunResult b = run_with_threads(eight, 8);
    ASSERT_EQ(a.status, EXIT_COMPLETED);
    ASSERT_EQ(b.status, EXIT_COMPLETED);
    for (int c = 1; c <= a.model->grid.GRID_ELEMENT_COUNT; ++c) {
        EXPECT_EQ(a.model->floodplain.OVR_DEPTH(c), b.model->floodplain.OVR_DEPTH(c)) << c;
    }
    for (const char* f : {"LEVEE.OUT", "DAMBREACH_VOLUME.OUT", "        12_LEVFAIL.OUT", "        12_PRESCRIBED_BREACH Q.OUT"}) {
        EXPECT_EQ(one.read(f), eight.read(f)) << f;
    }
}

}  // namespace
}  // namespace rivula::driver
