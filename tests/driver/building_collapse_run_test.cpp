// Building collapse inside a run: a floodplain project without levees
// (the 5 x 5 plain of 100-ft cells, ground falling 0.5 ft a column to the east)
// whose middle cell holds a building (half its area, every side closed) of
// collapse curve 1. A 10-ft water column along the west edge breaks east over
// the building; the building stands until the water beside it is deeper than
// curve 1 allows at its velocity, then falls, is reported once in
// "BUILDING_COLLAPSE.OUT", and its sides carry flow from then on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

constexpr int BUILDING = 13;  // the middle cell

// What the run showed of the building's sides, step attempt by step attempt.
struct CollapseRunLog {
    double largest_q_standing = 0.0;   // |discharge| across a side of the building while it stood
    double largest_q_fallen = 0.0;     // the same after it fell
    int attempts_fallen = 0;
};
CollapseRunLog collapse_run_log;

class WaterColumnOnTheWestEdge : public DefaultHooks {
public:
    void initial_water(Model& m) override {
        for (int row = 0; row < 5; ++row) m.floodplain.OVR_DEPTH(row * 5 + 1) = 10.0;
    }
    void OVRLAND(Model& m, const floodplain::RoutingHooks& sources) override {
        DefaultHooks::OVRLAND(m, sources);
        double q = 0.0;
        for (int d = 1; d <= 8; ++d) q = std::max(q, std::fabs(m.floodplain.OVR_Q_DIR(BUILDING, d)));
        if (m.levee.BUILDING_COLLAPSED(BUILDING) == 0) {
            collapse_run_log.largest_q_standing = std::max(collapse_run_log.largest_q_standing, q);
        } else {
            collapse_run_log.largest_q_fallen = std::max(collapse_run_log.largest_q_fallen, q);
            ++collapse_run_log.attempts_fallen;
        }
    }
};

// Curve 1 (velocity in ft/s to the depth in ft that brings a building down),
// above 5 ft/s.
double curve_1_depth(double v) {
    return 2.505644 - 0.0012531 * v + 0.00321609 * v * v - 0.0000556 * v * v * v + 0.0000081 * v * v * v * v;
}

void write_collapse_project(const ProjectDir& dir) {
    dir.copy_fixture("driver_plain");
    // 0.3 h, ARF on (record 2: channel, street, levee, ARF, multiple channels)
    dir.write("CONT.DAT", "0.3 0.05 1 0 1\n0 0 0 1 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    // the building covers half the cell and closes its eight sides
    dir.write("ARF.DAT", "13 0.5 1 1 1 1 1 1 1 1\n");
    dir.write("BUILDING_COLLAPSE.DAT", "0\n13 1\n");
}

TEST(BuildingCollapseRun, TheBuildingFallsOnceAndItsSidesCarryFlowAfterwards) {
    ProjectDir dir;
    write_collapse_project(dir);
    collapse_run_log = {};
    RunResult r = testing::run_project<WaterColumnOnTheWestEdge>(dir);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *r.model;

    ASSERT_EQ(m.levee.BUILDING_COLLAPSED(BUILDING), 1);
    // while the building stood its closed sides carried nothing; once open they carry flow
    EXPECT_EQ(collapse_run_log.largest_q_standing, 0.0);
    EXPECT_GT(collapse_run_log.attempts_fallen, 0);
    EXPECT_GT(collapse_run_log.largest_q_fallen, 1.0);  // cfs
    // the fallen building gives the whole cell to the water: full area, open sides
    EXPECT_EQ(m.floodplain.OVR_SURFACE_AREA(BUILDING), 100.0 * 100.0);
    EXPECT_EQ(m.floodplain.OVR_FREE_AREA_FRACTION(BUILDING), 1.0);
    EXPECT_NEAR(m.floodplain.OVR_FLOW_WIDTH_DIR(BUILDING, 2), 0.4142136 * 100.0, 1e-4);

    // one heading, one row: the building's cell, the time, and the velocity and
    // depth of the neighbour whose flow brought it down, with the depth curve 1
    // allows at that velocity (checked here by hand from the curve)
    const std::string report = dir.read("BUILDING_COLLAPSE.OUT");
    std::istringstream lines(report);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 3u) << report;
    EXPECT_NE(rows[0].find("THE BUILDINGS IN THE FOLLOWING GRID ELEMENTS HAVE COLLAPSED"), std::string::npos);
    int cell = 0;
    double time = 0.0, velocity = 0.0, depth = 0.0, allowed = 0.0;
    ASSERT_EQ(std::sscanf(rows[2].c_str(), "%d %lf %lf %lf %lf", &cell, &time, &velocity, &depth, &allowed), 5)
        << rows[2];
    EXPECT_EQ(cell, BUILDING);
    // the front reaches the building's west neighbour within the first minute
    EXPECT_GT(time, 0.0);
    EXPECT_LT(time, 1.0 / 60.0);
    EXPECT_GT(velocity, 5.0);
    EXPECT_NEAR(allowed, curve_1_depth(velocity), 2e-3);  // the row's three decimals
    EXPECT_GT(depth, allowed);
}

}  // namespace
}  // namespace rivula::driver
