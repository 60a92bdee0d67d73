// The inflow cap of bridges in whole runs: a bridge passes no more than its
// upstream node can give in a step (the inflow of the last step from every
// source, and the water the node holds).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bridge_basins_equation.h"
#include "common/units.h"
#include "driver/default_hooks.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "report_text.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

// One accepted step of bridge structure 1.
struct CapStep {
    double time = 0.0;
    double q = 0.0;        // structure discharge of the step
    double q_free = 0.0;   // free-surface discharge of the bridge
    double up_area = 0.0;  // approach area and bridge-section area of the evaluation
    double cn_area = 0.0;
};

std::vector<CapStep>& cap_steps() {
    static std::vector<CapStep> steps;
    return steps;
}

class CapStepRecorder : public DefaultHooks {
public:
    void cumulative_volumes(Model& m, bool floodplain_applied) override {
        DefaultHooks::cumulative_volumes(m, floodplain_applied);
        const auto& br = m.bridge;
        cap_steps().push_back({m.clock.TIME, m.structures.HYDSTR_Q(1, 1), br.BRIDGE_Q_FREE(1), br.BRIDGE_UP_AREA(1),
                               br.BRIDGE_CN_AREA(1)});
    }
};

// A bridge on the first element of a river (fixture bridge_first_element,
// written by its make_bridge_first_element.py): the river's only inflow is the
// hydrograph at element 17, 0 to 10 cfs over 0.1 h, then 10 cfs to the end of
// the 2 h run, and the bridge carries it from element 17 to element 18; the
// channel leaves the grid at element 24. Nothing flows into element 17 from
// other elements, so a cap of the side inflows alone passed nothing and the
// element filled up. By hand:
// - the inflow is the hydrograph's volume: 10 cfs x (0.05 + 1.9) h x 3600 s/h
//   = 70,200 ft3 (the rising limb counts half);
// - the balance closes to 1e-9: inflow = channel outflow + storage;
// - once the river is steady (from 1 h), the bridge and the outflow node pass
//   the hydrograph's 10 cfs (reported 10.00).
TEST(BridgeInflowCap, BridgeOnTheFirstElementPassesTheInflowHydrograph) {
    ProjectDir dir;
    dir.copy_fixture("bridge_first_element");
    cap_steps().clear();
    const auto run = testing::run_project<CapStepRecorder>(dir);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *run.model;
    constexpr double HYDROGRAPH_FT3 = 70200.0;
    const double inflow = m.driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_NEAR(inflow, HYDROGRAPH_FT3, 0.005 * HYDROGRAPH_FT3);
    EXPECT_NEAR(m.balance.VOL_OUTFLOW_STORAGE, m.balance.VOL_INFLOW, 1e-9 * m.balance.VOL_INFLOW);

    std::vector<double> bridge;
    for (const std::string& line : testing::report_lines(dir.read("BRIDGE_DISCHARGE.OUT"))) {
        const auto v = testing::report_numbers(line);
        if (v.size() == 5 && v[0] >= 1.0) bridge.push_back(v[2]);
    }
    ASSERT_EQ(bridge.size(), 5u);  // 1.00 to 2.00 h in intervals of 0.25 h
    for (const double q : bridge) EXPECT_EQ(q, 10.0);
    ASSERT_FALSE(cap_steps().empty());
    EXPECT_NEAR(cap_steps().back().q, 10.0, 0.01);
    const std::string base = dir.read("BASE.OUT");
    const std::size_t last = base.rfind("OUTFLOW RATE AT NODE      24 IS EQUAL TO");
    ASSERT_NE(last, std::string::npos);
    EXPECT_NEAR(testing::number_after(base.substr(last), "IS EQUAL TO"), 10.0, 0.005);
}

// The road bridge between two closed basins (fixture bridge_basins) while the
// left pool holds water and the hydrograph runs (0.12 to 0.25 h). A cap of the
// last step's side inflows alone took effect every other step there: the side
// discharges of the inflow cell swing from step to step (from +110 to -40 cfs
// on one side), so the bridge switched between the bridge equation (about 50
// cfs) and caps of a few cfs, the mean change from one step to the next being
// more than the discharge itself. Now in every step of the window the bridge
// passes the bridge equation (by hand in bridge_basins_equation.h, with the
// shallow-water roughness below 3 ft) at the heads of its own evaluation (the heads
// read back from its approach area 40 yu and its bridge-section area 4 Yb;
// within 1e-3, against a capped step's shortfall of most of the discharge), and
// the discharge changes by less than a tenth from step to step on the average
// (it still follows the heads of the two node cells, which swing too).
TEST(BridgeInflowCap, BasinBridgeFollowsTheBridgeEquationEveryStep) {
    ProjectDir dir;
    dir.copy_fixture("bridge_basins");
    ASSERT_TRUE(testing::replace_control_line(dir, "   1.000   0.100", "   0.300   0.100"));
    cap_steps().clear();
    const auto run = testing::run_project<CapStepRecorder>(dir);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *run.model;
    EXPECT_DOUBLE_EQ(m.bridge.BRIDGE_CN_FULL_DEPTH(1), 11.0);
    const double inflow = m.driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    double stored = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) stored += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    EXPECT_NEAR(stored, inflow, 1e-9 * inflow);

    double change = 0.0;
    int steps = 0;
    const CapStep* before = nullptr;
    for (const CapStep& s : cap_steps()) {
        if (s.time < 0.12 || s.time > 0.25) continue;
        const double q = 100.0 + s.up_area / 40.0;
        const double r = 2.0 * (s.cn_area / 4.0 + 99.0) - q;
        ASSERT_GT(s.q, 10.0) << s.time;
        EXPECT_EQ(s.q, s.q_free) << s.time;
        EXPECT_NEAR(s.q_free, basins_bridge_equation(q, r), 1e-3 * s.q_free) << s.time;
        if (before != nullptr) {
            change += std::fabs(s.q - before->q) / before->q;
            ++steps;
        }
        before = &s;
    }
    ASSERT_GT(steps, 100);
    EXPECT_LT(change / steps, 0.1);
}

}  // namespace
}  // namespace rivula::driver
