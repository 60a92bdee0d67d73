// Prescribed breach flow by hand: the smoothed submergence factor, the weir
// coefficient from the head, the 50-step running mean, the volume limit of the
// breach discharge, the breach volume row, and two breaches in separate
// basins flowing each as it does alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/driver_fixtures.h"
#include "levee/levee_breach_flow.h"
#include "levee/levee_dam_failure.h"
#include "levee/levee_failure_reports.h"
#include "levee/levee_tables.h"
#include "levee/levee_weir.h"
#include "levee/levfail.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::testing {
namespace {

using levee::breach_submergence_factor;

TEST(BreachFlow, WeirCoefficientFromTheHead) {
    EXPECT_NEAR(levee::weir_coefficient(1.2, 1.0f, 3.0f, false), 3.02, 1e-6);
    EXPECT_NEAR(levee::weir_coefficient(4.0, 1.0f, 3.0f, false), 3.09, 1e-6);
    EXPECT_NEAR(levee::weir_coefficient(0.5, 0.33f, 1.0f, true), (3.0 + (0.5 - 0.33) / 10.0) * 0.552, 1e-6);
}

TEST(BreachFlow, SubmergenceFactorSequences) {
    // ratio 0.9 (table factor 0.70): down by 0.001 per step
    EXPECT_NEAR(breach_submergence_factor(1.0f, 0.9), 0.999, 1e-6);
    EXPECT_NEAR(breach_submergence_factor(0.999f, 0.9), 0.998, 1e-6);
    // 0.5 meeting a ratio of 0.85 (table factor 0.90): up at once
    EXPECT_NEAR(breach_submergence_factor(0.5f, 0.85), 0.90, 1e-6);
    // below 0.78: up by 0.0015 per step until 0.99 or more, never above 1
    float F = 0.9f;
    int steps = 0;
    while (F < 0.99f && steps < 1000) {
        const float next = breach_submergence_factor(F, 0.5);
        EXPECT_NEAR(next - F, 0.0015, 1e-6);
        F = next;
        ++steps;
    }
    EXPECT_EQ(steps, 60);  // (0.99 - 0.9) / 0.0015
    EXPECT_EQ(breach_submergence_factor(F, 0.5), F);
    EXPECT_EQ(breach_submergence_factor(0.9995f, 0.5), 0.9995f);
}

TEST(BreachFlow, InstantaneousDischargeUntilFiftyFlowingSteps) {
    std::vector<double> history(50, 0.0);
    double mean = 0.0;
    for (int k = 1; k <= 49; ++k) {
        EXPECT_DOUBLE_EQ(levee::smoothed_breach_q(history.data(), 2.0 * k, mean), 2.0 * k) << k;
    }
    // the 50th: the mean of 2, 4, ..., 100
    EXPECT_DOUBLE_EQ(levee::smoothed_breach_q(history.data(), 100.0, mean), 51.0);
    EXPECT_DOUBLE_EQ(mean, 51.0);
}

// One levee element at the centre of a flat 3 x 3 plain of 10 ft cells with a
// failed side to the north, its breach bottom at the ground (100 ft), 5 ft wide.
struct BreachPlain {
    ProjectDir dir;
    Model m;
    BreachPlain(int cols = 3, int rows = 3) {
        m.files = records::UnitTable(dir.path());
        make_grid(m, cols, rows);
        m.grid.CELL_ELEV.fill(100.0);
        m.floodplain.OVR_FLOW_WIDTH_DIR.fill(10.0);
        m.clock.DT = 10.0;
        m.clock.NEXT_OUTPUT_TIME = 100.0;
        m.driver.LEVEE_DEPTH_TOL = 0.1f;
    }
    void levees(std::initializer_list<std::pair<int, int>> sides) {
        auto& lv = m.levee;
        lv.LEVEE_COUNT = static_cast<int>(sides.size());
        lv.LEVEE_FAILURE_SWITCH = 1;
        lv.LEVEE_FAIL_COUNT = 1;
        levee::allocate_levee_tables(m);
        lv.LEVEE_CREST_ELEV.fill(105.0f);
        lv.LEVEE_BREACH_BASE_ELEV.fill(100.0f);
        int l = 0;
        for (auto [cell, d] : sides) {
            ++l;
            lv.LEVEE_GRID(l) = cell;
            lv.LEVEE_OF_CELL(cell) = l;
            lv.LEVEE_SIDE(l, d) = 1;
            lv.LEVEE_FAIL_SIDE(l, d) = 1;
            lv.LEVEE_FAIL_DIR(l, d) = d;
            lv.LEVEE_FAIL_GRID(l) = cell;
            levee::mark_side_failed(m, l, d);
            lv.LEVEE_BREACH_AT_BASE(l, d) = 1;
            lv.LEVEE_BREACH_ELEV(l, d) = 100.0;
            lv.LEVEE_BREACH_WIDTH(l, d) = 5.0;
            lv.LEVEE_BREACH_MAX_WIDTH(l, d) = 5.0;
            lv.LEVEE_BREACH_FLOW_WIDTH(l, d) = 5.0;
            lv.LEVEE_FAIL_VRATE(l, d) = 1.0f;
            lv.LEVEE_FAIL_DURATION(l, d) = 0.0f;
        }
    }
    void water(int cell, double wse) {
        m.floodplain.OVR_DEPTH(cell) = wse - m.grid.CELL_ELEV(cell);
        m.floodplain.OVR_WSE(cell) = static_cast<float>(wse);
    }
};

// Head 2 ft over the breach bottom, free outflow: Q = 2^1.5 x 5 x 3.1 x 1 = 43.84 cfs;
// the 100 ft2 cell above the bottom holds (2 - 0.1) x 100 = 190 ft3 < 438 ft3 of a 10 s
// step: the breach passes exactly that water, 19 cfs.
TEST(BreachFlow, VolumeAboveTheBottomLimitsTheDischarge) {
    BreachPlain p;
    p.levees({{5, 1}});
    p.m.floodplain.OVR_SURFACE_AREA.fill(100.0);
    p.water(5, 102.0);
    p.water(2, 100.0);
    levee::LEVEE_DAM_FAILURE(p.m);
    const auto& lv = p.m.levee;
    EXPECT_NEAR(lv.LEVEE_WEIR_COEF(1), 3.1, 1e-9);
    // (the depth tolerance is the single-precision 0.1)
    EXPECT_NEAR(lv.LEVEE_BREACH_TOTAL_Q(1, 1), 19.0, 1e-6);
    EXPECT_NEAR(lv.BREACH_Q(1, 1), 19.0, 1e-6);
    EXPECT_NEAR(lv.DAMBREACH_VOLUME, 190.0, 1e-5);
    // a blocked source cell holds nothing: no discharge, never a negative one
    p.m.floodplain.OVR_SURFACE_AREA(5) = 0.0;
    levee::LEVEE_DAM_FAILURE(p.m);
    EXPECT_DOUBLE_EQ(lv.BREACH_Q(1, 1), 0.0);
    EXPECT_NEAR(lv.DAMBREACH_VOLUME, 190.0, 1e-5);
}

// 87,120 ft3 is 2 acre-feet: the breach volume row shows 2.00.
TEST(BreachFlow, BreachVolumeRowInAcreFeet) {
    BreachPlain p;
    p.levees({{5, 1}});
    p.m.clock.TIME = 1.25;
    p.m.levee.DAMBREACH_VOLUME = 87120.0;
    levee::open_dambreach_volume(p.m);
    levee::report_dambreach_volume(p.m);
    p.m.files.close_all();
    const std::string text = p.dir.read("DAMBREACH_VOLUME.OUT");
    const std::string row = std::string(6, ' ') + "       1.250" + std::string(7, ' ') + std::string(16, ' ') + "2.00\n";
    EXPECT_EQ(text.substr(text.size() - row.size()), row);
    EXPECT_EQ(text.rfind("  DAM BREACH DISCHARGE VOLUME (ACRE-FT OR CM):", 0), 0u);
}

// Two breaches in separate basins of a 5 x 5 plain (water at 104 ft over one, 102 ft
// over the other) each flow as they do alone.
TEST(BreachFlow, SeparateBreachesFlowAsAlone) {
    const auto run = [](bool first, bool second) {
        BreachPlain p(5, 5);
        p.levees({{7, 1}, {19, 3}});
        // a breach left out has not failed and its water never reaches its failure elevation
        const auto leave_out = [&](int l, int d) {
            p.m.levee.LEVEE_SIDE_FAILED(l, d) = 0;
            p.m.levee.LEVEE_BREACH_ELEV(l, d) = 200.0;
        };
        if (!first) leave_out(1, 1);
        if (!second) leave_out(2, 3);
        p.water(7, 104.0);
        p.water(2, 100.5);
        p.water(19, 102.0);
        p.water(24, 100.2);
        for (int k = 0; k < 5; ++k) levee::LEVEE_DAM_FAILURE(p.m);
        return std::pair(p.m.levee.LEVEE_BREACH_TOTAL_Q(1, 1), p.m.levee.LEVEE_BREACH_TOTAL_Q(2, 3));
    };
    const auto both = run(true, true);
    EXPECT_GT(both.first, 0.0);
    EXPECT_GT(both.second, 0.0);
    EXPECT_NEAR(both.first, run(true, false).first, 1e-9);
    EXPECT_NEAR(both.second, run(false, true).second, 1e-9);
}

// With flood timing from the first breach, the first output time with a reported
// failed side clears the timing tables once and takes its time as the reference.
TEST(BreachFlow, FloodTimingRestartsOnceAtTheFirstReportedBreach) {
    BreachPlain p;
    p.levees({{5, 1}});
    p.m.levee.ARRIVAL_FROM_BREACH = 1;
    p.m.floodplain.OVR_SURFACE_AREA.fill(100.0);
    p.water(5, 102.0);
    p.water(2, 100.0);
    auto& o = p.m.output;
    o.FLOODTIME(3) = 0.7;
    o.FLOODTIME_FLAG(3) = 1;
    p.m.clock.TIME = 0.5;
    levee::LEVEE_DAM_FAILURE(p.m);  // no output time yet
    EXPECT_DOUBLE_EQ(o.FLOODTIME(3), 0.7);
    p.m.levee.BREACH_Q(1, 1) = 0.0;
    p.m.clock.NEXT_OUTPUT_TIME = 0.75;
    p.m.clock.TIME = 0.75;
    levee::LEVEE_DAM_FAILURE(p.m);
    EXPECT_DOUBLE_EQ(o.FLOODTIME(3), 0.0);
    EXPECT_EQ(o.FLOODTIME_FLAG(3), 0);
    EXPECT_DOUBLE_EQ(o.ARRIVAL_TIME_REF, 0.75);
    o.FLOODTIME(3) = 0.9;
    p.m.clock.NEXT_OUTPUT_TIME = 1.0;
    p.m.clock.TIME = 1.0;
    levee::LEVEE_DAM_FAILURE(p.m);
    EXPECT_DOUBLE_EQ(o.FLOODTIME(3), 0.9);
    EXPECT_DOUBLE_EQ(o.ARRIVAL_TIME_REF, 0.75);
}

}  // namespace
}  // namespace rivula::testing
