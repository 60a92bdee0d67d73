// Flow back through a road bridge in a whole run: the bridge between the two
// closed basins of fixture bridge_basins, with a hydrograph on each side. The
// left basin (ground 100 ft, 4,800 ft2) fills first, from cell 13: 0 -> 20 cfs
// over 0.05 h, 20 cfs to 0.15 h, 0 at 0.2 h, and the bridge passes part of it
// into the right basin (ground 99 ft). Then the right basin fills from cell 24
// at its far end: 0 -> 60 cfs from 0.3 to 0.35 h, 60 cfs to 0.55 h, 0 at 0.6
// h, so its pool rises above the left pool and, with the bridge allowed to
// flow both ways, water runs back to the left basin until the pools meet.
// Nothing leaves the grid: the cells hold both hydrographs,
//   20 x 0.15 h x 3600 + 60 x 0.25 h x 3600 = 10,800 + 54,000 = 64,800 ft3
// (each ramp counts half).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bridge_basins_equation.h"
#include "common/units.h"
#include "driver/default_hooks.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

constexpr int REVERSE_BRIDGE_IN = 16, REVERSE_BRIDGE_OUT = 19;  // the bridge's nodes (ground 100 and 99 ft)
constexpr double REVERSE_BRIDGE_INFLOW_FT3 = 64800.0;

// One accepted step of the bridge: the water surfaces of its nodes when the
// step began (what the bridge was worked out from) and what it passed.
struct ReverseStep {
    double time = 0.0;
    double wi = 0.0, wo = 0.0;  // ft, inflow and outflow node
    double q = 0.0;             // structure discharge, + towards the outflow node
    double q_free = 0.0;        // the bridge's free-surface discharge before the factor
    double factor = 0.0;        // discharge factor of the evaluation
};

std::vector<ReverseStep>& reverse_steps() {
    static std::vector<ReverseStep> steps;
    return steps;
}

class ReverseStepRecorder : public DefaultHooks {
public:
    // The bridge is worked out at the start of the floodplain step, from the
    // depths the last accepted step left.
    void OVRLAND(Model& m, const floodplain::RoutingHooks& sources) override {
        wi_ = m.grid.CELL_ELEV(REVERSE_BRIDGE_IN) + m.floodplain.OVR_DEPTH(REVERSE_BRIDGE_IN);
        wo_ = m.grid.CELL_ELEV(REVERSE_BRIDGE_OUT) + m.floodplain.OVR_DEPTH(REVERSE_BRIDGE_OUT);
        DefaultHooks::OVRLAND(m, sources);
    }
    void cumulative_volumes(Model& m, bool floodplain_applied) override {
        DefaultHooks::cumulative_volumes(m, floodplain_applied);
        reverse_steps().push_back({m.clock.TIME, wi_, wo_, m.structures.HYDSTR_Q(1, 1), m.bridge.BRIDGE_Q_FREE(1),
                                   m.structures.HYDSTR_Q_FACTOR(1)});
    }

private:
    double wi_ = 0.0, wo_ = 0.0;
};

// The bridge basins with the two hydrographs, the bridge's upstream-flow
// switch `inout` (2: both ways; 1: from the inflow node only), run to 1 h.
testing::RunResult reverse_bridge_project(const ProjectDir& dir, const char* inout) {
    dir.copy_fixture("bridge_basins");
    dir.write("INFLOW.DAT",
              "0 0\n"
              "F 0 13\nH 0.000 0.000\nH 0.050 20.000\nH 0.150 20.000\nH 0.200 0.000\nH 1.000 0.000\n"
              "F 0 24\nH 0.000 0.000\nH 0.300 0.000\nH 0.350 60.000\nH 0.550 60.000\nH 0.600 0.000\nH 1.000 0.000\n");
    EXPECT_TRUE(testing::replace_in_file(dir, "HYSTRUC.DAT", "S ROAD_BRIDGE 0 3 16 19 0",
                                         std::string("S ROAD_BRIDGE 0 3 16 19 ") + inout));
    reverse_steps().clear();
    return testing::run_project<ReverseStepRecorder>(dir);
}

// The right pool stands the structures' flow depth (0.1 ft) or more above the
// left one when the step begins, and the left pool is deep enough to be
// evaluated (over 0.1 ft above its ground, 100 ft).
bool heads_turned(const ReverseStep& s) { return s.wo - s.wi >= 0.1 && s.wi - 100.0 > 0.1; }

// The cells hold both hydrographs (the steps integrate them within 0.1 %), to 1e-9.
void reverse_bridge_keeps_the_water(const Model& m) {
    const double inflow = m.driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_NEAR(inflow, REVERSE_BRIDGE_INFLOW_FT3, 1e-3 * REVERSE_BRIDGE_INFLOW_FT3);
    double stored = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) stored += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    EXPECT_NEAR(stored, inflow, 1e-9 * inflow);
}

// The run of reverse_bridge_project completes and keeps its water; its steps
// are in reverse_steps().
void reverse_bridge_run(const ProjectDir& dir, const char* inout) {
    const auto run = reverse_bridge_project(dir, inout);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    reverse_bridge_keeps_the_water(*run.model);
}

// Once the right pool stands 0.1 ft (the structures' flow depth) or more above
// the left pool, the bridge carries water back: its discharge is negative,
// and in each such step it is the bridge equation worked by hand with the
// nodes exchanged (the right pool is the headwater, its depth above its own
// ground 99 ft the approach depth, the left pool the tailwater) at the heads
// the step began with, times the step's discharge factor (the bridge is
// allowed to flow back, so the factor applies), within 1e-3: the structure
// takes the pools' surfaces in single precision, and the bridge sections are
// looked up in their depth tables, which return a row's values for a depth
// within 0.001 ft of it (0.001 ft of the 1.4 ft or more at the bridge is
// under 7e-4 of its area; away from the rows the hand value agrees to 1e-5).
// The right pool's store caps nothing here (the discharge is the factor times
// the free-surface discharge). No step passes water back against the heads.
TEST(BridgeReverseFlow, TheTailwaterRisingAboveTheHeadwaterSendsWaterBack) {
    ProjectDir dir;
    ASSERT_NO_FATAL_FAILURE(reverse_bridge_run(dir, "2"));

    int back = 0;
    double first_back = -1.0, most_back = 0.0;
    for (const ReverseStep& s : reverse_steps()) {
        if (s.q < 0.0) {
            ASSERT_GT(s.wo, s.wi) << s.time;
            if (first_back < 0.0) first_back = s.time;
            most_back = std::min(most_back, s.q);
        }
        if (!heads_turned(s)) continue;
        ++back;
        ASSERT_LT(s.q, 0.0) << s.time;
        EXPECT_EQ(-s.q, s.factor * s.q_free) << s.time;
        const double hand = basins_bridge_equation(static_cast<float>(s.wo), static_cast<float>(s.wi), 99.0);
        EXPECT_NEAR(-s.q, s.factor * hand, 1e-3 * hand) << s.time << " heads " << s.wo << " over " << s.wi;
    }
    // The right pool rises above the left one only after its hydrograph starts at 0.3 h.
    EXPECT_GT(first_back, 0.3);
    EXPECT_GT(back, 100);
    EXPECT_LT(most_back, -20.0);
}

// The same run with the bridge for one way only: the heads turn the same way,
// and nothing passes back (the discharge never falls below 0).
TEST(BridgeReverseFlow, AOneWayBridgePassesNothingBack) {
    ProjectDir dir;
    ASSERT_NO_FATAL_FAILURE(reverse_bridge_run(dir, "1"));
    int reversed_heads = 0;
    for (const ReverseStep& s : reverse_steps()) {
        EXPECT_GE(s.q, 0.0) << s.time;
        if (heads_turned(s)) ++reversed_heads;
    }
    EXPECT_GT(reversed_heads, 100);
}

}  // namespace
}  // namespace rivula::driver
