// A lake at rest over an uneven bed: a flat water surface, no inflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "physics_runs.h"

namespace rivula::testing {
namespace {

// An interface whose two water surfaces stand level takes the smallest positive
// slope, 1e-5, so it passes water from its second cell to its first at the
// Manning velocity of that slope, (1.486 / n) D^0.667 (1e-5)^0.5, unless that
// velocity is below 0.01 ft/s, where nothing flows. A shallow, rough lake stays
// at rest to the bit. A deep lake does not: a cell's level interfaces pass as
// much in as out only where the depths around it are equal, and at the walls and
// over the uneven bed they do not, so the surface tilts until real slopes balance
// the flow. These limits are what the scheme gives after 500 steps (measured
// 0.065 ft/s and 0.0164 ft), kept so that a change that makes it worse is seen.
//
// The 500 steps end at DT of about 1.34 s (the step grows from 1 s), below the
// gravity-wave bound of the explicit scheme, DT <= cell size / sqrt(g D): for
// small velocities the momentum equation is V' = V - g DT S, and with eight
// sides of width 0.4142 cell sizes the fastest mode (columns alternating) has
// the eigenvalue 4 / cell size^2, so it stays bounded while 4 g D DT^2 / cell
// size^2 <= 4; for 5 ft of water and 20 ft cells, 20 / sqrt(32.174 x 5) = 1.58 s.
// The step control does not watch this bound: its wave speed is the velocity
// alone below a Froude number of 0.25, and nothing is tested below 1 ft/s.
// Run on, DT passes 1.58 s after about 1,000 steps and the lake no longer stays
// at rest: 0.3 to 1.3 ft/s with Courant failures holding DT near 1.55-1.8 s
// (measured to 4,000 steps; the volume still closes to 1e-14).
struct LakeCase {
    const char* name;
    double bed_relief;     // ft: the bed lies between 90 and 90 + this
    double surface;        // ft
    double n;
    double velocity_limit;  // ft/s
    double depth_limit;     // ft: largest change of a cell's depth
};

void PrintTo(const LakeCase& c, std::ostream* os) { *os << c.name; }

// Shallow: depths 0.1 .. 0.3 ft, n = 0.25: at most (1.486 / 0.25) x 0.3^0.667 x
// 0.0031623 = 0.0084 ft/s, below 0.01 ft/s. Deep: depths 3 .. 5 ft, n = 0.04.
const LakeCase lake_cases[] = {
    {"ShallowAndRough", 0.2, 90.3, 0.25, 0.0, 0.0},
    {"Deep", 2.0, 95.0, 0.04, 0.1, 0.025},
};

class LakeAtRest : public ::testing::TestWithParam<LakeCase> {};

TEST_P(LakeAtRest, StaysAtRestWithinTheLimitsOfTheLevelInterfaceRule) {
    const OneThread one_thread;
    const LakeCase& lake = GetParam();
    GridSpec g;
    g.nx = 101;
    g.ny = 100;
    g.cell_size = 20.0f;
    g.manning_n = lake.n;
    g.tol = 0.004;
    Model m;
    build_grid(m, g);
    std::vector<double> start;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        m.grid.CELL_ELEV(c) = 90.0 + lake.bed_relief * hash01(3, static_cast<std::uint64_t>(c));
        m.floodplain.OVR_DEPTH(c) = lake.surface - m.grid.CELL_ELEV(c);
        start.push_back(m.floodplain.OVR_DEPTH(c));
    }
    finish_setup(m);
    const double volume = total_volume(m);
    double velocity = 0.0, change = 0.0;
    for (int block = 0; block < 10; ++block) {
        run_steps(m, g, 50);
        velocity = std::max(velocity, largest_velocity(m));
    }
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        change = std::max(change, std::fabs(m.floodplain.OVR_DEPTH(c) - start[static_cast<std::size_t>(c - 1)]));
    }
    std::printf("lake at rest, %s: largest velocity %.3g ft/s, largest depth change %.3g ft after %.0f s\n", lake.name,
                velocity, change, m.clock.TIME * 3600.0);
    EXPECT_LE(velocity, lake.velocity_limit);
    EXPECT_LE(change, lake.depth_limit);
    EXPECT_NEAR(total_volume(m), volume, 1e-10 * volume);
}

INSTANTIATE_TEST_SUITE_P(Lakes, LakeAtRest, ::testing::ValuesIn(lake_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rivula::testing
