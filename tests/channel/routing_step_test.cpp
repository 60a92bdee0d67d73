// The channel routing step: link discharge (QFC), stability (CHAN_STA,
// VOLUME_EVACCH), boundary conditions (CHAN_TIMEBC), outflow nodes
// (CHAN_OUTFLOW) and the whole step (CHAN) on small row networks. Expected
// values come from hand calculation and the Manning equation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "driver/step_control.h"
#include "channel_fixture.h"
#include "routing_fixture.h"

namespace rivula::channel::test {
namespace {

// Gravity in ft/s2. It belongs with the 1.486 factor of the Manning equation used below, so
// lengths in these tests are feet and velocities ft/s.
constexpr double G_FT = 32.174;

// Sets gravity and the step in seconds and leaves the other link parameters at their defaults. A
// test that needs inflow nodes has to fill in those fields itself, as the inflow node test near
// the end does.
LinkParams english(double dt) {
    LinkParams p;
    p.gravity = G_FT;
    p.dt = dt;
    return p;
}

// ---- link discharge

TEST(Qfc, UniformChannelAtItsManningVelocityKeepsIt) {
    // Bed falls 0.125 per 100 ft element; depth 2 in a 10 ft rectangle.
    auto m = row_network({.elements = 3, .width = 10.0f, .length = 100.0f, .n = 0.04f, .bed_top = 10.25f,
                          .bed_drop = 0.125f, .depth = 2.0});
    // The beds are multiples of 1/8 ft, which float holds exactly, so the surface difference can
    // be compared as exactly -0.125 (downstream minus upstream).
    ChannelState& ch = m->channel;
    // The element keeps its roughness as float. Widening the same float value, instead of writing
    // 0.04, keeps the expected velocity within the 1e-6 tolerance for the right reason.
    const double n = static_cast<double>(0.04f);
    // Hydraulic radius: area 10 x 2 = 20 over wetted perimeter 10 + 2 + 2 = 14. The link result
    // carries this value as its depth, not the water depth of 2.
    const double R = 20.0 / 14.0;
    // The exponent is 0.667 here, not 2/3. With the tight relative tolerance below, the two are
    // not interchangeable.
    const double V = 1.486 / n * std::pow(R, 0.667) * std::sqrt(0.125 / 100.0);
    // Directional velocities are positive when water leaves the element and negative when it
    // enters, so a steady stream through element 2 shows as +V on one side and -V on the other.
    // With both set, the inertia terms balance and the link has no reason to change its velocity.
    ch.CHAN_VELOCITY_DIR_PREV(2, DIR_EAST) = V;   // out of element 2 downstream
    ch.CHAN_VELOCITY_DIR_PREV(2, DIR_WEST) = -V;  // into element 2 from upstream
    const LinkResult r = QFC(ch, 2, DIR_EAST, 3, 0, english(1.0));
    EXPECT_FALSE(r.unsettled);
    EXPECT_NEAR(r.velocity, V, 1e-6 * V);
    EXPECT_NEAR(r.q, V * 20.0, 1e-6 * V * 20.0);
    EXPECT_NEAR(r.depth, R, 1e-12);
    EXPECT_FLOAT_EQ(r.head_diff, -0.125f);
}

// With no surface difference and no momentum from the step before, both driving terms vanish, and
// the result is compared with exact zero rather than a tolerance.
TEST(Qfc, EqualSurfacesWithoutPreviousVelocityCarryNothing) {
    auto m = row_network({.elements = 2, .depth = 2.0});
    const LinkResult r = QFC(m->channel, 1, DIR_EAST, 2, 0, english(1.0));
    EXPECT_EQ(r.velocity, 0.0);
    EXPECT_EQ(r.q, 0.0);
}

TEST(Qfc, UpstreamElementAtItsMinimumFlowDepthPassesNothing) {
    auto m = row_network({.elements = 2});
    ChannelState& ch = m->channel;
    // The surfaces are 10.1 and 9.8 ft, so there is a real fall of 0.3 ft towards element 2. The
    // zero result therefore comes from the depth limit, which still blocks at equality, and not
    // from a missing slope.
    ch.CHAN_BED_ELEV(1) = 10.0f;
    ch.CHAN_DEPTH(1) = 0.1;  // = HYDRAULIC_DEPTH_MIN, the minimum flow depth
    ch.CHAN_BED_ELEV(2) = 9.5f;
    ch.CHAN_DEPTH(2) = 0.3;
    const LinkResult r = QFC(ch, 1, DIR_EAST, 2, 0, english(1.0));
    EXPECT_EQ(r.velocity, 0.0);
    EXPECT_EQ(r.q, 0.0);
}

TEST(Qfc, DryUpstreamElementGivesNoWidth) {
    auto m = row_network({.elements = 2});
    ChannelState& ch = m->channel;
    // The high bed makes element 1 the upstream side, with its surface at 12.05 ft. Its depth of
    // 0.05 is below the 0.1 ft minimum, and here the link width is zero as well as the discharge.
    ch.CHAN_BED_ELEV(1) = 12.0f;
    ch.CHAN_DEPTH(1) = 0.05;
    ch.CHAN_DEPTH(2) = 1.0;
    const LinkResult r = QFC(ch, 1, DIR_EAST, 2, 0, english(1.0));
    EXPECT_EQ(r.q, 0.0);
    EXPECT_EQ(r.width, 0.0);
}

TEST(AverageSlope, FallingAndRisingSurfaces) {
    auto m = row_network({.elements = 3, .length = 100.0f, .bed_top = 10.0f, .bed_drop = 0.5f, .depth = 1.0});
    // The surfaces start at 11, 10.5 and 10 ft, since the bed drops 0.5 ft per element under 1 ft
    // of water.
    ChannelState& ch = m->channel;
    // Middle element: from element 1 to element 3 over 100 + 100 = 200 ft, drop 1.
    SlopeResult s = CHAN_AVRWSSLOPE(ch, 2, false);
    EXPECT_FLOAT_EQ(s.ws_slope, 1.0f / 200.0f);
    EXPECT_FLOAT_EQ(ch.CHAN_WS_SLOPE(2), 1.0f / 200.0f);
    // Water rising downstream: -1 and the element's slope stays.
    ch.CHAN_DEPTH(3) = 3.0;
    // Element 3 now stands at 12 ft against 10.5 ft in element 2. The -1 is a marker for a rising
    // surface, not a slope, and a caller must not use it as one. The stored slope of element 3
    // still has its starting value of 0 because nothing was written.
    s = CHAN_AVRWSSLOPE(ch, 3, false);
    EXPECT_EQ(s.ws_slope, -1.0f);
    EXPECT_EQ(ch.CHAN_WS_SLOPE(3), 0.0f);
}

// ---- stability test

struct StaCase {
    // Used as the suffix of the generated test name. GoogleTest accepts letters, digits and
    // underscores there, and the names within one table must differ.
    const char* name;
    double depth;
    double ratio;        // volume change as a fraction of depth x plan area
    double froude;       // velocity as a multiple of sqrt(g depth)
    // Values at or below 0.001 stand for a coefficient that was not set.
    float coef;          // element Courant coefficient
    double dt;
    float expect_code;   // -1: passed
    double expect_limit; // 0: not computed
};

class ChanSta : public ::testing::TestWithParam<StaCase> {};

TEST_P(ChanSta, DepthBandsFroudeBandsAndCoefficient) {
    // The fraction is turned into a volume with the plan area 10 x 100 = 1000 ft2. At depth 10 and
    // ratio 0.07 the change is 700 ft3, or 0.7 ft of water.
    const StaCase c = GetParam();
    auto m = row_network({.elements = 1, .width = 10.0f, .length = 100.0f, .depth = c.depth});
    m->control.CHAN_DEPTH_TOL = 0.1f;
    m->clock.DT = c.dt;
    ChannelState& ch = m->channel;
    ch.CHAN_VOLUME_CHANGE(1) = c.ratio * c.depth * 1000.0;
    ch.CHAN_VELOCITY(1) = c.froude * std::sqrt(G_FT * c.depth);
    ch.CHAN_COURANT_COEF(1) = c.coef;
    // The return value reports a depth failure (97). A Courant failure sets code 98 but still
    // returns false, so a caller that looks at the return value alone would miss it.
    const bool failed = CHAN_STA(*m, 1, 1);
    EXPECT_EQ(failed, c.expect_code == 97.0f) << c.name;
    EXPECT_EQ(m->driver.CHAN_STABILITY_CODE, c.expect_code) << c.name;
    if (c.expect_limit > 0.0) {
        EXPECT_NEAR(ch.CHAN_DT_LIMIT(1), c.expect_limit, 1e-6 * c.expect_limit) << c.name;
    }
}

// About 5.672 ft/s. The Froude rows use depth 1 so that their velocities are plain multiples of
// this number.
const double C1 = std::sqrt(G_FT);  // celerity at depth 1
INSTANTIATE_TEST_SUITE_P(
    Table, ChanSta,
    ::testing::Values(
        // Tolerance 0.1 below 10 ft, 0.1 / 1.5 from 10 to 20 ft, 0.05 above.
        StaCase{"below_10", 9.9, 0.08, 0.0, 0.6f, 1.0, -1.0f, 0.0},
        StaCase{"at_10", 10.0, 0.07, 0.0, 0.6f, 1.0, 97.0f, 0.0},
        StaCase{"at_20", 20.0, 0.06, 0.0, 0.6f, 1.0, -1.0f, 0.0},
        StaCase{"above_20", 20.5, 0.06, 0.0, 0.6f, 1.0, 97.0f, 0.0},
        StaCase{"losing_water", 5.0, -0.2, 0.0, 0.6f, 1.0, 97.0f, 0.0},
        // Wave speed u below Froude 0.2 and above 2, c + u from 0.2 to 2 inclusive.
        StaCase{"froude_019", 1.0, 0.0, 0.19, 0.6f, 1.0, -1.0f, 100.0 * 0.6 / (0.19 * C1)},
        StaCase{"froude_02", 1.0, 0.0, 0.2, 0.6f, 1.0, -1.0f, 100.0 * 0.6 / (1.2 * C1)},
        StaCase{"froude_2", 1.0, 0.0, 2.0, 0.6f, 1.0, -1.0f, 100.0 * 0.6 / (3.0 * C1)},
        StaCase{"froude_21", 1.0, 0.0, 2.1, 0.6f, 1.0, -1.0f, 100.0 * 0.6 / (2.1 * C1)},
        // A coefficient at or below 0.001 uses 0.6.
        StaCase{"coef_unset", 1.0, 0.0, 0.5, 0.0005f, 1.0, -1.0f, 100.0 * 0.6 / (1.5 * C1)},
        StaCase{"courant_fails", 1.0, 0.0, 0.5, 0.6f, 10.0, 98.0f, 100.0 * 0.6 / (1.5 * C1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChanSta, PassedTestGrowsTheCoefficientAndRelaxesN) {
    auto m = row_network({.elements = 1, .depth = 1.0});
    ChannelState& ch = m->channel;
    ch.CHAN_VELOCITY(1) = 0.5 * std::sqrt(G_FT);
    // An unset coefficient is replaced by 0.6 for computing the limit, but the stored value is
    // not. It grows by 0.0001 from where it was, to 0.0006, so it still counts as unset in the
    // next step.
    ch.CHAN_COURANT_COEF(1) = 0.0005f;
    ch.CHAN_MANNING_N(1) = 0.045f;
    CHAN_STA(*m, 1, 1);
    EXPECT_FLOAT_EQ(ch.CHAN_COURANT_COEF(1), 0.0005f + 0.0001f);
    // The passed test lowers a roughness of 0.045 by 0.00005, a hundredth of the 0.005 that one
    // evacuation adds, so roughness goes up quickly and comes down slowly.
    EXPECT_NEAR(ch.CHAN_MANNING_N(1), 0.04495, 1e-7);
}

struct CourantN {
    // Failures in a row of the same element, set directly by the test instead of being produced by
    // repeated attempts.
    int repeats;
    float n;
    double expect;
};

TEST(ChanSta, CourantFailureRaisesNByTheRepeatCount) {
    // The repeat count picks the increment: none at 3, 0.0005 for 4 to 6, none at 7, 0.0001 for 8
    // to 20, none at 21, and 0.00005 at 25. The last row checks the ceiling: 0.0799 + 0.0005 =
    // 0.0804 is cut to 0.08.
    const CourantN cases[] = {{3, 0.04f, 0.04},    {4, 0.04f, 0.0405},  {6, 0.04f, 0.0405},
                              {7, 0.04f, 0.04},    {8, 0.04f, 0.0401},  {20, 0.04f, 0.0401},
                              {21, 0.04f, 0.04},   {25, 0.04f, 0.04005}, {5, 0.0799f, 0.08}};
    for (const CourantN& c : cases) {
        // A fresh model for every row keeps the failure counter at 1 and stops the roughness of
        // one row from leaking into the next.
        auto m = row_network({.elements = 1, .depth = 1.0});
        // Far above the limit of about 7 s at depth 1 and Froude 0.5, so the Courant test is
        // certain to fail.
        m->clock.DT = 100.0;
        ChannelState& ch = m->channel;
        ch.CHAN_VELOCITY(1) = 0.5 * std::sqrt(G_FT);
        ch.CHAN_MANNING_N(1) = c.n;
        ch.CHAN_FAIL_REPEATS(1) = c.repeats;
        CHAN_STA(*m, 1, 1);
        EXPECT_EQ(m->driver.CHAN_STABILITY_CODE, 98.0f);
        EXPECT_EQ(m->driver.CHAN_FAILED_CELL, 1);
        EXPECT_NEAR(ch.CHAN_MANNING_N(1), c.expect, 1e-7) << c.repeats;
        EXPECT_EQ(ch.CHAN_COURANT_FAILS(1), 1);
    }
}

TEST(ChanSta, AdjustmentSwitchedOffLeavesNAfterACourantFailure) {
    auto m = row_network({.elements = 1, .depth = 1.0});
    m->clock.DT = 100.0;
    // With this setting the test still fails with 98, but the roughness is left alone.
    m->control.MANNING_N_ADJUST = -98.0f;
    ChannelState& ch = m->channel;
    ch.CHAN_VELOCITY(1) = 0.5 * std::sqrt(G_FT);
    // Five repeats would add 0.0005 if the adjustment were active, so an unchanged roughness
    // proves that the switch works and not that the count fell into a gap.
    ch.CHAN_FAIL_REPEATS(1) = 5;
    CHAN_STA(*m, 1, 1);
    EXPECT_EQ(m->driver.CHAN_STABILITY_CODE, 98.0f);
    EXPECT_EQ(ch.CHAN_MANNING_N(1), 0.04f);
}

TEST(VolumeEvacch, RaisesTheMinimumFlowDepthUpToFourTimesTheHydraulicMinimum) {
    auto m = row_network({.elements = 1, .depth = 0.05});
    ChannelState& ch = m->channel;
    // Each call adds 0.05 ft, starting from the hydraulic minimum of 0.1. The sixth call reaches 4
    // x 0.1 = 0.4 and the seventh changes nothing, yet it is still counted as an evacuation below.
    const double expected[] = {0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.4};
    for (double e : expected) {
        VOLUME_EVACCH(*m, 1);
        EXPECT_NEAR(ch.CHAN_MIN_FLOW_DEPTH(1), e, 1e-7);
    }
    EXPECT_EQ(m->driver.CHAN_STABILITY_CODE, 98.0f);
    EXPECT_EQ(ch.CHAN_EVACUATIONS(1), 7);
    EXPECT_EQ(ch.CHAN_EVACUATED_FLAG, 1);
    EXPECT_EQ(ch.CHAN_MANNING_N(1), 0.04f);  // too shallow to be made rougher
}

TEST(VolumeEvacch, DeepElementGetsRougherUpTo02) {
    auto m = row_network({.elements = 1, .depth = 1.0});
    ChannelState& ch = m->channel;
    // At 1 ft the element is deep enough for the roughness to react: 0.04 becomes 0.045.
    VOLUME_EVACCH(*m, 1);
    EXPECT_NEAR(ch.CHAN_MANNING_N(1), 0.045, 1e-7);
    // Another 0.005 would pass 0.2, so the ceiling takes over. It is higher than the 0.08 that
    // limits the increase after a Courant failure.
    ch.CHAN_MANNING_N(1) = 0.198f;
    VOLUME_EVACCH(*m, 1);
    EXPECT_FLOAT_EQ(ch.CHAN_MANNING_N(1), 0.2f);
}

// ---- boundary conditions

void one_inflow_node(Model& m, int cell, int kind, const std::vector<std::vector<double>>& rows) {
    // Replaces the inflow tables with a single node at the given element. Kind 0 is an inflow and
    // kind 1 a withdrawal. Each row holds time in hours, discharge in cfs and, if given, a third
    // value for mudflow. Tables are indexed from 1, and a row must not have more than three values
    // because the hydrograph has three columns.
    InflowState& in = m.inflow;
    in.CHAN_INFLOW_COUNT = 1;
    in.CHAN_INFLOW_NODE.assign(1, cell);
    in.CHAN_INFLOW_KIND.assign(1, kind);
    in.CHAN_INFLOW_NPTS.assign(1, static_cast<int>(rows.size()));
    in.CHAN_INFLOW_Q.assign(1, 0.0);
    in.CHAN_INFLOW_STEP_VOL.assign(1, 0.0);
    in.CHAN_DIVERT_REQ.assign(1, 0.0);
    in.CHAN_INFLOW_CONC.assign(1, 0.0);
    in.CHAN_INFLOW_STEP_VOL_BULKED.assign(1, 0.0);
    const std::size_t n = rows.size();
    // A row with two values leaves its third column at zero, which means no sediment.
    in.CHAN_INFLOW_HYD.assign(1, n, 3, 0.0);
    in.CHAN_DIVERT_TABLE.assign(1, n, 2, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < rows[i].size(); ++j) {
            const long r = static_cast<long>(i + 1), col = static_cast<long>(j + 1);
            in.CHAN_INFLOW_HYD(1, r, col) = rows[i][j];
            // The same time and discharge columns go into the withdrawal table, so the rows serve
            // either kind of node. The third column has no place there because that table is two
            // columns wide.
            if (col <= 2) in.CHAN_DIVERT_TABLE(1, r, col) = rows[i][j];
        }
    }
}

struct TimeCase {
    const char* name;
    std::vector<std::vector<double>> rows;
    // In hours, the unit of the table rows, whereas the step is in seconds.
    double time;
    double q;
};

class ChanTimebc : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ChanTimebc, HydrographValueAndStepVolume) {
    const TimeCase c = GetParam();
    auto m = row_network({.elements = 2});
    m->clock.DT = 10.0;
    m->clock.TIME = c.time;
    one_inflow_node(*m, 2, 0, c.rows);
    CHAN_TIMEBC(*m);
    // The interpolated discharge has to appear in three places: as the node's rate, as its volume
    // for the step, and in the volume change of the element it feeds. At time 1.5 between 10 and
    // 20 cfs that is 15 cfs, and 150 ft3 for the 10 s step.
    EXPECT_DOUBLE_EQ(m->inflow.CHAN_INFLOW_Q(1), c.q) << c.name;
    EXPECT_DOUBLE_EQ(m->inflow.CHAN_INFLOW_STEP_VOL(1), 10.0 * c.q) << c.name;
    EXPECT_DOUBLE_EQ(m->channel.CHAN_VOLUME_CHANGE(2), 10.0 * c.q) << c.name;
}

// Before the first row the line through the first two rows is extended backwards: 10 - 0.5 x 10 =
// 5. After the last row its value holds. Two rows at the same time give zero instead of dividing
// by the zero interval. A single row has no line to extend, so it gives 0 before its time and its
// own value afterwards.
INSTANTIATE_TEST_SUITE_P(
    Table, ChanTimebc,
    ::testing::Values(TimeCase{"before_first_extrapolates", {{1, 10}, {2, 20}, {3, 30}}, 0.5, 5.0},
                      TimeCase{"inside", {{1, 10}, {2, 20}, {3, 30}}, 1.5, 15.0},
                      TimeCase{"at_a_row_uses_the_interval_ending_there", {{1, 10}, {2, 20}, {3, 10}}, 2.0, 20.0},
                      TimeCase{"after_last_holds", {{1, 10}, {2, 20}, {3, 30}}, 4.0, 30.0},
                      TimeCase{"equal_times_give_zero", {{1, 10}, {1, 20}, {3, 30}}, 1.0, 0.0},
                      TimeCase{"single_row_before", {{2, 7}}, 1.0, 0.0},
                      TimeCase{"single_row_after", {{2, 7}}, 3.0, 7.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChanTimebc, WithdrawalNodeSetsTheRateAndItsFlag) {
    auto m = row_network({.elements = 2});
    m->clock.TIME = 1.5;
    one_inflow_node(*m, 1, 1, {{1, 2}, {2, 4}});
    CHAN_TIMEBC(*m);
    EXPECT_EQ(m->channel.CHAN_WITHDRAWAL_FLAG(1), 1);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_WITHDRAWAL_Q(1), 3.0);
    // The boundary routine merely records the requested rate, halfway between 2 and 4 cfs here.
    // The water itself is taken out later in the step, so the volume change must still be zero at
    // this point.
    EXPECT_EQ(m->channel.CHAN_VOLUME_CHANGE(1), 0.0);
}

TEST(ChanTimebc, MudflowConcentrationBulksByOneOverOneMinusIt) {
    auto m = row_network({.elements = 2});
    m->control.MUD = 1;
    m->clock.DT = 10.0;
    m->clock.TIME = 1.0;
    // A third value below 1 is read as a concentration by volume. The water discharge is raised to
    // that of the mixture: 8 / (1 - 0.2) = 10 cfs, and 80 ft3 of water becomes 100 ft3 in a 10 s
    // step.
    one_inflow_node(*m, 2, 0, {{0, 8, 0.2}, {10, 8, 0.2}});
    CHAN_TIMEBC(*m);
    EXPECT_NEAR(m->inflow.CHAN_INFLOW_Q(1), 8.0 * 1.25, 1e-5);
    EXPECT_NEAR(m->channel.CHAN_VOLUME_CHANGE(2), 80.0 * 1.25, 1e-4);
}

TEST(ChanTimebc, MudflowSedimentVolumeIsSpreadOverItsInterval) {
    auto m = row_network({.elements = 2});
    m->control.MUD = 1;
    m->clock.DT = 10.0;
    m->clock.TIME = 0.25;
    // A third value above 1 is read as a sediment volume in ft3, not as a concentration. The same
    // column carries both meanings.
    one_inflow_node(*m, 2, 0, {{0, 1, 100}, {0.5, 1, 100}});
    CHAN_TIMEBC(*m);
    // The interval of 0.5 h is 1800 s, so a 10 s step receives 100 x 10 / 1800 = 0.556 ft3 of
    // sediment on top of 10 ft3 of water. The concentration follows from these two volumes, 0.556
    // / 10.556 = 0.053.
    const double sediment = 100.0 * 10.0 / 1800.0;
    EXPECT_NEAR(m->channel.CHAN_VOLUME_CHANGE(2), 10.0 + sediment, 1e-5);
    EXPECT_NEAR(m->inflow.CHAN_INFLOW_CONC(1), sediment / (10.0 + sediment), 1e-7);
}

TEST(ChanTimebc, ConcentrationOfOneCountsAsNone) {
    auto m = row_network({.elements = 2});
    m->control.MUD = 1;
    m->clock.TIME = 1.0;
    // One is the boundary between the two readings of the column. As a concentration it would make
    // 1 / (1 - 1) infinite, so the discharge stays at 8 cfs and the volume must remain finite.
    one_inflow_node(*m, 2, 0, {{0, 8, 1.0}, {10, 8, 1.0}});
    CHAN_TIMEBC(*m);
    EXPECT_DOUBLE_EQ(m->inflow.CHAN_INFLOW_Q(1), 8.0);
    EXPECT_TRUE(std::isfinite(m->channel.CHAN_VOLUME_CHANGE(2)));
}

// ---- outflow nodes

void one_outflow_node(Model& m, int cell, std::vector<std::vector<float>> rating,
                      std::vector<std::pair<double, double>> table) {
    // Replaces the outflow tables with a single node. A rating row is upper depth limit,
    // coefficient and exponent, and must have all three values; a table row is depth and
    // discharge. Giving neither leaves a free node. The outflow flag of the element is not set
    // here, so a test that depends on it has to set it.
    OutflowState& o = m.outflow;
    o.CHAN_OUTFLOW_COUNT = 1;
    o.KOUT.assign(1, cell);
    o.CHAN_OUTFLOW_RATING_ROWS.assign(1, static_cast<int>(rating.size()));
    // Room for 50 rating ranges; a longer rating would write past the table.
    o.CHAN_OUTFLOW_RATING.assign(1, 50, 3, 0.0f);
    for (std::size_t r = 0; r < rating.size(); ++r) {
        for (int c = 1; c <= 3; ++c) o.CHAN_OUTFLOW_RATING(1, static_cast<long>(r + 1), c) = rating[r][c - 1];
    }
    o.CHAN_OUTFLOW_TABLE_ROWS.assign(1, static_cast<float>(table.size()));
    // The tables have at least 100 rows and grow for longer input, such as the 101 rows of the
    // normal-depth test. The row count stored above tells where the real rows end and the zero
    // padding begins.
    const long rows = std::max<long>(100, static_cast<long>(table.size()));
    o.CHAN_OUTFLOW_TABLE_DEPTH.assign(1, rows, 0.0);
    o.CHAN_OUTFLOW_TABLE_Q.assign(1, rows, 0.0);
    for (std::size_t r = 0; r < table.size(); ++r) {
        o.CHAN_OUTFLOW_TABLE_DEPTH(1, static_cast<long>(r + 1)) = table[r].first;
        o.CHAN_OUTFLOW_TABLE_Q(1, static_cast<long>(r + 1)) = table[r].second;
    }
}

TEST(ChanOutflow, FreeNodeSumsWhatItsNeighboursSendAndKeepsReturnsForTheAcceptedStep) {
    auto m = row_network({.elements = 3, .depth = 1.0});
    ChannelState& ch = m->channel;
    ch.CHAN_OUTFLOW_FLAG(2) = 1;
    one_outflow_node(*m, 2, {}, {});
    m->clock.DT = 2.0;
    // Directional discharges have the opposite sign to directional velocities: negative means that
    // water leaves the element. Elements 1 and 3 thus send 3 and 2 cfs into the node, which passes
    // on 5 cfs while its own volume and depth stay as they were.
    ch.CHAN_Q_DIR(1, DIR_EAST) = -3.0;
    ch.CHAN_Q_DIR(3, DIR_WEST) = -2.0;
    CHAN_OUTFLOW(*m);
    EXPECT_DOUBLE_EQ(ch.CHAN_DISCHARGE(2), 5.0);
    EXPECT_DOUBLE_EQ(ch.CHAN_VOLUME(2), 1000.0);
    EXPECT_DOUBLE_EQ(ch.CHAN_DEPTH(2), 1.0);

    ch.CHAN_DISCHARGE(2) = 0.0;
    ch.CHAN_Q_DIR(3, DIR_WEST) = 2.0;  // the node sends water back into element 3
    m->balance.CHAN_INFLOW_VOLUME = 0.0;
    m->driver.STARTING_WS_VOLUME = 0.0;
    // Only the 3 cfs from element 1 count as outflow now. The 2 cfs going back into element 3 over
    // 2 s become 4 ft3 of returned water, which is kept apart from the balance totals because this
    // attempt may still be rejected and repeated.
    CHAN_OUTFLOW(*m);
    EXPECT_DOUBLE_EQ(ch.CHAN_DISCHARGE(2), 3.0);
    EXPECT_DOUBLE_EQ(ch.CHAN_RETURN_STEP_VOL, 4.0);
    EXPECT_EQ(m->balance.CHAN_INFLOW_VOLUME, 0.0);
    EXPECT_EQ(m->driver.STARTING_WS_VOLUME, 0.0);
    // A repeated attempt starts without the returns of the rolled-back one.
    CHAN_INIT(*m);
    EXPECT_EQ(ch.CHAN_RETURN_STEP_VOL, 0.0);
}

struct NodeCase {
    const char* name;
    std::vector<std::vector<float>> rating;
    std::vector<std::pair<double, double>> table;
    double depth;
    double q;
};

class ChanOutflowNode : public ::testing::TestWithParam<NodeCase> {};

TEST_P(ChanOutflowNode, DischargeLeavesThroughTheContinuity) {
    const NodeCase c = GetParam();
    auto m = row_network({.elements = 3, .depth = 1.0});
    ChannelState& ch = m->channel;
    fill_rectangle(*m, 3, c.depth);
    one_outflow_node(*m, 3, c.rating, c.table);
    m->clock.DT = 2.0;
    // This discharge is set directly without running the links, so the node's volume change holds
    // nothing but what the outflow takes from it. The one case that uses the value is the
    // single-row table.
    ch.CHAN_Q_DIR(2, DIR_EAST) = -4.0;  // what element 2 sends into the node
    CHAN_OUTFLOW(*m);
    EXPECT_NEAR(ch.CHAN_DISCHARGE(3), c.q, 1e-5) << c.name;
    // A rated or tabled node loses water through its volume change, DT x q, unlike a free node,
    // which just passes its inflow on. The tolerance is doubled along with the 2 s step.
    EXPECT_NEAR(ch.CHAN_VOLUME_CHANGE(3), -2.0 * c.q, 2e-5) << c.name;
}

// A rating range counts depth from the limit of the range below it. At depth 2 the second range
// gives 3 x (2 - 1)^2 = 3, and at 3.5, above its limit, 3 x 2.5^2 = 18.75. A table is
// interpolated: at depth 1.5 it gives 10 + 0.5 x 20 = 20. When a node has both, the table wins: 10
// cfs, where the rating would give 100.
INSTANTIATE_TEST_SUITE_P(
    Table, ChanOutflowNode,
    ::testing::Values(
        NodeCase{"rating_first_range", {{1.0f, 2.0f, 1.0f}, {3.0f, 3.0f, 2.0f}}, {}, 0.5, 1.0},
        NodeCase{"rating_second_range_from_its_lower_limit", {{1.0f, 2.0f, 1.0f}, {3.0f, 3.0f, 2.0f}}, {}, 2.0, 3.0},
        NodeCase{"rating_above_last_range_uses_it", {{1.0f, 2.0f, 1.0f}, {3.0f, 3.0f, 2.0f}}, {}, 3.5, 18.75},
        NodeCase{"table_above_last_depth_holds", {}, {{0, 0}, {1, 10}, {2, 30}, {3, 60}}, 4.0, 60.0},
        NodeCase{"table_inside", {}, {{0, 0}, {1, 10}, {2, 30}, {3, 60}}, 1.5, 20.0},
        NodeCase{"table_below_first_extrapolates", {}, {{1, 10}, {2, 20}, {3, 30}, {4, 40}}, 0.5, 5.0},
        NodeCase{"table_equal_first_depths_take_the_later_row", {}, {{1, 10}, {1, 20}, {2, 30}}, 0.5, 20.0},
        NodeCase{"table_before_rating", {{5.0f, 100.0f, 1.0f}}, {{0, 0}, {2, 20}}, 1.0, 10.0},
        NodeCase{"single_table_row_takes_the_inflow", {}, {{0, 0}}, 1.0, 4.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChanOutflow, OverdrawnTabledNodeEmptiesExactly) {
    auto m = row_network({.elements = 3, .depth = 0.05});
    ChannelState& ch = m->channel;
    // The table asks for 1000 ft3 in the 1 s step, but the element has 60 ft3 to give, so the
    // discharge is cut to 60 cfs.
    one_outflow_node(*m, 3, {}, {{0, 1000}, {1, 1000}});
    m->clock.DT = 1.0;
    ch.CHAN_VOLUME_CHANGE(3) = 10.0;  // volume 50 plus 10 this step
    CHAN_OUTFLOW(*m);
    EXPECT_DOUBLE_EQ(ch.CHAN_DISCHARGE(3), 60.0);
    // Compared with exact zero on purpose: a tiny negative remainder from rounding would be a
    // negative volume, which makes the step fail.
    EXPECT_EQ(ch.CHAN_VOLUME(3) + ch.CHAN_VOLUME_CHANGE(3), 0.0);
}

// Sediment at a rated or tabled node. Element 3 (10 ft x 100 ft, 1 ft deep:
// 1000 ft3) is the node; in a 10 s step its links brought 100 ft3 of water
// and, in mudflow, 50 ft3 of sediment to the 300 ft3 it held.
struct RatedSedimentCase {
    const char* name;
    double table_q;          // the node's table discharge at any depth, cfs
    double expected_q;       // what leaves, cfs (never more than the element holds)
    double expected_out;     // sediment booked as outflow of the node, ft3
    double expected_change;  // the element's sediment change of the step afterwards, ft3
    double expected_water;   // the water part of what left, ft3
};

class RatedNodeMudflow : public ::testing::TestWithParam<RatedSedimentCase> {};

// The outflow carries the mixture the element holds after its links:
// 350 / 1100 of sediment.
TEST_P(RatedNodeMudflow, OutflowCarriesTheElementsMixture) {
    const RatedSedimentCase c = GetParam();
    auto m = row_network({.elements = 3, .depth = 1.0});
    m->control.MUD = 1;
    ChannelState& ch = m->channel;
    // The fixture is given its sediment tables here because the mudflow branch reads and writes
    // both of them.
    ch.CHAN_SED_VOLUME.assign(3);
    ch.CHAN_SED_VOLUME_CHANGE.assign(3);
    // Equal discharges at depths 0 and 5 make the outflow independent of depth, so the expected
    // numbers depend on the volumes alone.
    one_outflow_node(*m, 3, {}, {{0, c.table_q}, {5, c.table_q}});
    m->outflow.CHAN_OUTFLOW_NODE_SED_VOL.assign(1, 0.0);
    m->outflow.CHAN_OUTFLOW_NODE_WATER_VOL.assign(1, 0.0);
    m->clock.DT = 10.0;
    ch.CHAN_Q_DIR(2, DIR_EAST) = -10.0;
    // The mixture is counted with this step's changes included: 1000 + 100 = 1100 ft3 in total and
    // 300 + 50 = 350 ft3 of sediment. Using the volumes from the start of the step would give 300
    // / 1000 and miss what the links have just brought.
    ch.CHAN_VOLUME_CHANGE(3) = 100.0;
    ch.CHAN_SED_VOLUME(3) = 300.0;
    ch.CHAN_SED_VOLUME_CHANGE(3) = 50.0;
    CHAN_OUTFLOW(*m);
    EXPECT_NEAR(ch.CHAN_DISCHARGE(3), c.expected_q, 1e-12) << c.name;
    EXPECT_NEAR(m->outflow.CHAN_OUTFLOW_NODE_SED_VOL(1), c.expected_out, 1e-9) << c.name;
    EXPECT_NEAR(ch.CHAN_SED_VOLUME_CHANGE(3), c.expected_change, 1e-9) << c.name;
    EXPECT_NEAR(m->outflow.CHAN_OUTFLOW_NODE_WATER_VOL(1), c.expected_water, 1e-9) << c.name;
    // what the element holds and what left add up to what it had
    EXPECT_NEAR(ch.CHAN_SED_VOLUME(3) + ch.CHAN_SED_VOLUME_CHANGE(3) + m->outflow.CHAN_OUTFLOW_NODE_SED_VOL(1), 350.0,
                1e-9)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RatedNodeMudflow,
    ::testing::Values(
        // 220 ft3 leave: 220 x 350 / 1100 = 70 ft3 of sediment, 150 ft3 of water
        RatedSedimentCase{"part_of_the_mixture_leaves", 22.0, 22.0, 70.0, -20.0, 150.0},
        // the table asks for more than the 1100 ft3 held: all of it leaves
        RatedSedimentCase{"overdrawn_node_lets_all_go", 1000.0, 110.0, 350.0, -300.0, 750.0},
        RatedSedimentCase{"closed_node_keeps_it", 0.0, 0.0, 0.0, 50.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Sediment transport: what the neighbour sends into a rated node (0.3 cfs of
// sediment for 10 s, 0.1 and 0.2 cfs by fraction) is booked as the node's
// outflow and taken out of the node's own change, so its bed keeps its level.
TEST(RatedNodeSediment, InflowingSedimentLeavesAndStaysOutOfTheNodesBed) {
    auto m = row_network({.elements = 3, .depth = 1.0});
    m->control.ISED = 1;
    ChannelState& ch = m->channel;
    SedimentState& s = m->sediment;
    ch.CHAN_SED_FLUX_DIR.assign(3, 8);
    ch.CHAN_SED_VOLUME_CHANGE.assign(3);
    // Turns on bookkeeping by grain size. The total and the fraction volumes then have to be
    // corrected together, or the fractions would no longer add up to the total.
    s.SED_SIZE_FRACTION_SWITCH = 1;
    s.SED_FRACTION_COUNT = 2;
    s.CHAN_SED_FRACTION_VOLUME.assign(3, SED_FRACTION_SLOTS, 0.0);
    s.CHAN_SED_FRACTION_Q.assign(3, 8, SED_FRACTION_SLOTS, 0.0);
    one_outflow_node(*m, 3, {{5.0f, 2.0f, 1.0f}}, {});
    m->outflow.CHAN_OUTFLOW_NODE_SED_VOL.assign(1, 0.0);
    m->clock.DT = 10.0;
    // the link loop's two sides and the element's net volume of the step
    ch.CHAN_SED_FLUX_DIR(2, DIR_EAST) = -0.3;
    // The two sides of a link carry the same flux with opposite signs. The positive value at the
    // node is sediment arriving, 0.3 x 10 = 3 ft3, which matches the node's net change below.
    ch.CHAN_SED_FLUX_DIR(3, DIR_WEST) = 0.3;
    ch.CHAN_SED_VOLUME_CHANGE(3) = 3.0;
    s.CHAN_SED_FRACTION_Q(3, DIR_WEST, 1) = 0.1;
    s.CHAN_SED_FRACTION_Q(3, DIR_WEST, 2) = 0.2;
    // The products are 1 and 2 ft3, which float holds exactly, so the casts lose nothing here. The
    // outflow must remove just these amounts for the comparisons with exact zero at the end to
    // hold.
    s.CHAN_SED_FRACTION_VOLUME(3, 1) = static_cast<double>(static_cast<float>(10.0 * 0.1));
    s.CHAN_SED_FRACTION_VOLUME(3, 2) = static_cast<double>(static_cast<float>(10.0 * 0.2));
    CHAN_OUTFLOW(*m);
    EXPECT_DOUBLE_EQ(ch.CHAN_DISCHARGE(3), 2.0);  // the rating 2 x 1.0
    EXPECT_NEAR(m->outflow.CHAN_OUTFLOW_NODE_SED_VOL(1), 3.0, 1e-12);
    EXPECT_NEAR(ch.CHAN_SED_VOLUME_CHANGE(3), 0.0, 1e-12);
    EXPECT_EQ(s.CHAN_SED_FRACTION_VOLUME(3, 1), 0.0);
    EXPECT_EQ(s.CHAN_SED_FRACTION_VOLUME(3, 2), 0.0);
}

// ---- the whole step

TEST(Chan, ReverseLinkComputedEarlierIsSkipped) {
    // The first model has the link from 1 to 2 alone and serves as the reference. The second lists
    // the same connection from both ends.
    auto one = row_network({.elements = 2, .depth = 1.0});
    fill_rectangle(*one, 1, 2.0);
    auto both = row_network({.elements = 2, .depth = 1.0});
    fill_rectangle(*both, 1, 2.0);
    ChannelState& ch = both->channel;
    ch.CHAN_LINK_COUNT = 2;
    ch.CHAN_LINK_CELL.assign(2, 2, 0);
    ch.CHAN_LINK_DIR.assign(2, 0);
    ch.CHAN_LINK_CELL(1, 1) = 1;
    ch.CHAN_LINK_CELL(1, 2) = 2;
    ch.CHAN_LINK_DIR(1) = DIR_EAST;
    ch.CHAN_LINK_CELL(2, 1) = 2;
    ch.CHAN_LINK_CELL(2, 2) = 1;
    ch.CHAN_LINK_DIR(2) = DIR_WEST;
    attempt(*one);
    attempt(*both);
    const double q = one->channel.CHAN_Q_DIR(1, DIR_EAST);
    // Makes sure that water really flows out of element 1. With zero flow the comparisons below
    // would hold even if the reverse link were computed again.
    ASSERT_LT(q, -1e-5);
    EXPECT_EQ(ch.CHAN_Q_DIR(1, DIR_EAST), q);
    EXPECT_EQ(ch.CHAN_Q_DIR(2, DIR_WEST), -q);
    // Counting the connection twice would show here, as a different volume change in element 2.
    // Exact equality is right because both models do the same arithmetic.
    EXPECT_EQ(ch.CHAN_VOLUME_CHANGE(2), one->channel.CHAN_VOLUME_CHANGE(2));
}

TEST(Chan, WithdrawalIsTakenOncePerElementAtAConfluenceAndAtTheLastElement) {
    auto m = row_network({.elements = 3, .depth = 2.0});
    ChannelState& ch = m->channel;
    // Element 2 starts two links; element 3 starts none.
    ch.CHAN_LINK_CELL(1, 1) = 2;
    ch.CHAN_LINK_CELL(1, 2) = 1;
    ch.CHAN_LINK_DIR(1) = DIR_WEST;
    ch.CHAN_LINK_CELL(2, 1) = 2;
    ch.CHAN_LINK_CELL(2, 2) = 3;
    ch.CHAN_LINK_DIR(2) = DIR_EAST;
    InflowState& in = m->inflow;
    in.CHAN_INFLOW_COUNT = 2;
    in.CHAN_INFLOW_NODE = Table<int>(2);
    in.CHAN_INFLOW_NODE(1) = 2;
    in.CHAN_INFLOW_NODE(2) = 3;
    // Both nodes are withdrawals, with two table rows each and a constant rate of 1.5 cfs.
    in.CHAN_INFLOW_KIND = Table<int>(2, 1);
    in.CHAN_INFLOW_NPTS = Table<int>(2, 2);
    in.CHAN_INFLOW_Q.assign(2, 0.0);
    in.CHAN_INFLOW_STEP_VOL.assign(2, 0.0);
    in.CHAN_DIVERT_REQ.assign(2, 0.0);
    in.CHAN_INFLOW_HYD.assign(2, 2, 3, 0.0);
    in.CHAN_DIVERT_TABLE.assign(2, 2, 2, 0.0);
    for (int n = 1; n <= 2; ++n) {
        in.CHAN_DIVERT_TABLE(n, 1, 1) = 0.0;
        in.CHAN_DIVERT_TABLE(n, 1, 2) = 1.5;
        in.CHAN_DIVERT_TABLE(n, 2, 1) = 10.0;
        in.CHAN_DIVERT_TABLE(n, 2, 2) = 1.5;
    }
    m->clock.DT = 2.0;
    m->clock.TIME = 1.0;
    EXPECT_FALSE(attempt(*m));
    // 1.5 cfs x 2 s = 3 ft3, once. Taken per link it would be 6. Since the water stands level, no
    // link flow mixes into these numbers, and element 1 stays at zero.
    EXPECT_DOUBLE_EQ(ch.CHAN_VOLUME_CHANGE(2), -3.0);
    EXPECT_DOUBLE_EQ(ch.CHAN_VOLUME_CHANGE(3), -3.0);
    EXPECT_DOUBLE_EQ(ch.CHAN_VOLUME_CHANGE(1), 0.0);
}

TEST(Chan, CourantFailureThenDepthFailureEndsWith97AtTheLaterElement) {
    auto m = row_network({.elements = 3, .width = 10.0f, .length = 100.0f, .depth = 1.0});
    m->control.CHAN_DEPTH_TOL = 0.5f;
    m->control.IRAIN = 1;
    m->clock.DT = 2.0;
    ChannelState& ch = m->channel;
    // Element 1 high above a deep element 2: a fast link whose element fails
    // the Courant test (coefficient 0.01); element 3 stands alone and gets 5 ft
    // of rain on 1 ft of water.
    ch.CHAN_LINK_COUNT = 1;
    ch.CHAN_BED_ELEV(1) = 20.0f;
    fill_rectangle(*m, 1, 3.0);
    ch.CHAN_BED_ELEV(2) = 0.0f;
    fill_rectangle(*m, 2, 10.0);
    // The limit becomes 100 x 0.01 = 1 ft divided by the wave speed, which is less than the 2 s
    // step for any speed above 0.5 ft/s.
    ch.CHAN_COURANT_COEF(1) = 0.01f;
    ch.CHAN_RAIN_STEP_DEPTH(3) = 5.0;
    EXPECT_TRUE(attempt(*m));
    EXPECT_EQ(ch.CHAN_COURANT_FAILS(1), 1);
    // The loop goes on after a Courant failure, and the later depth failure replaces both the code
    // and the failed element. The counter of element 1 still records the earlier failure, so
    // neither one is lost.
    EXPECT_EQ(m->driver.CHAN_STABILITY_CODE, 97.0f);
    EXPECT_EQ(m->driver.CHAN_FAILED_CELL, 3);
    EXPECT_EQ(ch.CHAN_DEPTH_FAILS(3), 1);
}

TEST(Chan, NegativeVolumeFailsWith98AndEndsTheLoop) {
    auto m = row_network({.elements = 2, .depth = 1.0});
    ChannelState& ch = m->channel;
    // Without links, rain is the one thing that can change a volume. This also shows that elements
    // are tested even when no link touches them.
    ch.CHAN_LINK_COUNT = 0;
    ch.CHAN_VOLUME_CHANGE(1) = 0.0;
    m->control.IRAIN = 1;
    // The element holds 1000 ft3 and loses 2000, which leaves -1000 ft3. The evacuation counter
    // below shows that this case goes through the evacuation routine and not through the ordinary
    // Courant branch, although both set code 98.
    ch.CHAN_RAIN_STEP_DEPTH(1) = -2.0;  // takes 2 ft from 1 ft of water
    EXPECT_TRUE(attempt(*m));
    EXPECT_EQ(m->driver.CHAN_STABILITY_CODE, 98.0f);
    EXPECT_EQ(m->driver.CHAN_FAILED_CELL, 1);
    EXPECT_EQ(ch.CHAN_EVACUATIONS(1), 1);
}

TEST(Chan, VolumeIsConservedOverManySteps) {
    auto m = row_network({.elements = 10, .width = 10.0f, .length = 100.0f, .bed_top = 10.0f, .bed_drop = 0.2f});
    // The first three elements hold 3000 ft3 each and the other seven 500, or 12500 ft3 in total.
    // Nothing enters or leaves, so the total may drift by rounding alone.
    for (int e = 1; e <= 10; ++e) fill_rectangle(*m, e, e <= 3 ? 3.0 : 0.5);
    const double before = total_volume(*m);
    for (int step = 0; step < 2000; ++step) {
        // An attempt leaves its result as volume changes, and the commit then adds them to the
        // state. Stopping at the first failed attempt matters because committing one would make
        // the final balance meaningless.
        ASSERT_FALSE(attempt(*m)) << "step " << step;
        commit_step(*m);
    }
    EXPECT_NEAR(total_volume(*m), before, 1e-9 * before);
    for (int e = 1; e <= 10; ++e) EXPECT_TRUE(std::isfinite(m->channel.CHAN_DEPTH(e)));
    // The water has spread downhill: the last element holds water now.
    EXPECT_GT(m->channel.CHAN_DEPTH(10), 0.5);
}

// Manning discharge of the 10 ft rectangle at depth h (exponent 2/3).
double manning_q(double h, double n, double slope) {
    // Area and hydraulic radius; at h = 2 they are 20 and 20 / 14. At h = 0 both are zero and so
    // is the discharge, which the first row of the table below relies on.
    const double a = 10.0 * h, r = a / (10.0 + 2.0 * h);
    return 1.486 / n * a * std::pow(r, 2.0 / 3.0) * std::sqrt(slope);
}

TEST(Chan, PrismaticChannelReachesManningNormalDepth) {
    constexpr int N = 30;
    // The slope has to match the geometry given to the network: 0.1 ft of fall per 100 ft element.
    constexpr double Q = 50.0, S0 = 0.001;
    auto m = row_network({.elements = N, .width = 10.0f, .length = 100.0f, .n = 0.04f, .bankfull = 6.0,
                          .bed_top = 100.0f, .bed_drop = 0.1f, .depth = 2.5});
    const double n = static_cast<double>(0.04f);
    // Normal depth by bisection of the Manning equation.
    double lo = 0.1, hi = 6.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (manning_q(mid, n, S0) < Q ? lo : hi) = mid;
    }
    const double normal = 0.5 * (lo + hi);
    // Constant inflow into element 1; element N drains by its normal-depth table.
    one_inflow_node(*m, 1, 0, {{0.0, Q}, {100.0, Q}});
    std::vector<std::pair<double, double>> table;
    // 101 rows from 0 to 6 ft, the full bank height. Draining the last element at normal depth
    // avoids a backwater or drawdown that would reach up the channel.
    for (int i = 0; i <= 100; ++i) table.emplace_back(0.06 * i, manning_q(0.06 * i, n, S0));
    one_outflow_node(*m, N, {}, table);
    m->clock.DT = 1.0;
    for (int step = 0; step < 8000; ++step) {
        // The clock runs in hours and DT in seconds. This increment is DT / 3600 for DT = 1 and
        // must change along with it.
        m->clock.TIME += 1.0 / 3600.0;
        ASSERT_FALSE(attempt(*m)) << "step " << step;
        commit_step(*m);
    }
    // Five elements at each end are left out because the inflow and the outflow table disturb the
    // depth there. The 1 % tolerance also covers the slightly different exponents, 2/3 here and
    // 0.667 in the link test.
    for (int e = 5; e <= N - 5; ++e) EXPECT_NEAR(m->channel.CHAN_DEPTH(e), normal, 0.01 * normal) << e;
    EXPECT_NEAR(m->channel.CHAN_DISCHARGE(N), Q, 0.01 * Q);
}

TEST(Chan, ResultsAreIdenticalForAnyThreadCount) {
#ifdef _OPENMP
    // Builds the whole model anew for each thread count, so the two runs share nothing but the
    // code.
    auto run = [](int threads) {
        omp_set_num_threads(threads);
        auto m = row_network({.elements = 3000, .bed_top = 400.0f, .bed_drop = 0.1f});
        // Depths between 0.500 and 0.516 ft in a pattern of 17 elements give neighbouring links
        // different flows, so a sum made in another order would have a chance to show up in the
        // last bits.
        for (int e = 1; e <= 3000; ++e) fill_rectangle(*m, e, 0.5 + 0.001 * (e % 17));
        for (int step = 0; step < 20; ++step) {
            // A failed attempt is not checked for. Both runs would fail at the same step, and the
            // comparison covers that as well.
            attempt(*m);
            commit_step(*m);
        }
        std::vector<double> depth(m->channel.CHAN_DEPTH.begin(), m->channel.CHAN_DEPTH.end());
        return depth;
    };
    const int saved = omp_get_max_threads();
    const std::vector<double> one = run(1);
    const std::vector<double> four = run(4);
    // The thread count is a setting of the whole process, so it is put back for the tests that run
    // afterwards.
    omp_set_num_threads(saved);
    ASSERT_EQ(one.size(), four.size());
    // Compares bits, not values within a tolerance: a single rounding difference caused by the
    // order of threads fails the test.
    EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(double)), 0);
#else
    GTEST_SKIP() << "built without OpenMP";
#endif
}

// ---- step control of a channel failure

TEST(ChannelStepControl, ThreeCourantFailuresOfTheLastFailingElement) {
    auto m = row_network({.elements = 3});
    m->clock.DT = 10.0;
    // Names element 2 as the one that failed last, so the calls below count as repeats of the same
    // failure.
    m->driver.CHAN_LAST_COURANT_FAIL = 2;
    m->channel.CHAN_DT_LIMIT(2) = 5.0;
    // The first failure cuts the step to 9.95 s, the second to 8.5 s, and the third goes to the
    // element's own Courant limit of 5 s. The factors are applied to the unchanged DT of 10, not
    // to the result of the call before. Widening them from float reproduces the exact double that
    // is compared.
    const double expected[] = {static_cast<double>(0.995f) * 10.0, static_cast<double>(0.85f) * 10.0, 5.0};
    for (double e : expected) {
        m->clock.TIME = 1.0;
        driver::failure_branch(m->driver, m->clock, driver::component_tables(*m, driver::Component::channel), 98.0f, 2);
        EXPECT_DOUBLE_EQ(m->driver.DT_NEXT, e);
    }
    // The count starts at 1 and each of the three failures adds one. An accepted step sets it back
    // to 1, not to 0.
    EXPECT_EQ(m->channel.CHAN_FAIL_REPEATS(2), 4);
    driver::accept_step(*m);
    EXPECT_EQ(m->channel.CHAN_FAIL_REPEATS(2), 1);
}

TEST(ChannelStepControl, FailureAtACellNumberedAboveTheElementCountShortensTheStep) {
    auto m = row_network({.elements = 3, .cells = 10});
    m->clock.DT = 10.0;
    m->clock.TIME = 1.0;
    m->driver.DT_NEXT = 10.0;
    // The channel tables end at element 3, but the failure is reported for number 8. The first
    // reduction, to 9.95 s, must still take place.
    driver::failure_branch(m->driver, m->clock, driver::component_tables(*m, driver::Component::channel), 97.0f, 8);
    EXPECT_DOUBLE_EQ(m->driver.DT_NEXT, static_cast<double>(0.995f) * 10.0);
}

}  // namespace
}  // namespace rivula::channel::test

namespace rivula::channel::test {
namespace {

// ---- inertia terms of the link

TEST(LinkVelocities, InflowNodeTakesItsUpstreamVelocityFromWithdrawalAndArea) {
    auto m = row_network({.elements = 2});
    ChannelState& ch = m->channel;
    m->floodplain.INFLOW_NODE_FLAG(1) = 1;
    ch.CHAN_FLOW_AREA(1) = 20.0;
    ch.CHAN_WITHDRAWAL_Q(1) = 10.0;
    ch.CHAN_VELOCITY_DIR_PREV(1, DIR_WEST) = -3.0;  // not searched at an inflow node
    LinkParams p = english(1.0);
    p.chan_inflow_count = 1;
    // The parameters hold a pointer to the model's table, so the model has to outlive them. The
    // count above must be nonzero too, as it tells the link code that there are inflow nodes.
    p.inflow_node_flag = &m->floodplain.INFLOW_NODE_FLAG;
    const NeighbourVelocities v = link_neighbour_velocities(ch, 1, DIR_EAST, 2, 0, 1.0, -0.1f, p);
    // 10 cfs over 20 ft2 is 0.5 ft/s, with a negative sign. Had the west direction been searched,
    // its -3.0 would have appeared instead.
    EXPECT_DOUBLE_EQ(v.upstream, -0.5);
    EXPECT_EQ(v.side, 0.0);
}

TEST(LinkVelocities, UpstreamAndSideFromTheOtherDirections) {
    auto m = row_network({.elements = 3});
    ChannelState& ch = m->channel;
    ch.CHAN_VELOCITY_DIR_PREV(2, DIR_NORTH) = 0.005;  // too small to count
    ch.CHAN_VELOCITY_DIR_PREV(2, DIR_SOUTH) = 0.7;    // same sign as Vp
    ch.CHAN_VELOCITY_DIR_PREV(2, DIR_WEST) = -1.2;    // opposite sign
    // The directions other than the link's own are searched. One with the sign opposite to Vp =
    // 1.0 supplies the upstream velocity and one with the same sign the side velocity, both with
    // their sign turned: -1.2 becomes 1.2 and 0.7 becomes -0.7.
    const NeighbourVelocities v = link_neighbour_velocities(ch, 2, DIR_EAST, 3, 0, 1.0, -0.1f, english(1.0));
    EXPECT_DOUBLE_EQ(v.upstream, 1.2);
    EXPECT_DOUBLE_EQ(v.side, -0.7);
}

TEST(LinkVelocities, ConfluenceTakesTheSideDirection) {
    auto m = row_network({.elements = 3});
    ChannelState& ch = m->channel;
    // The values differ so that the result shows which element was read. Both nonzero results
    // below are -0.6, the tributary's, and the 0.8 of the main element is not used in either
    // direction.
    ch.CHAN_VELOCITY_DIR_PREV(2, DIR_NORTH) = 0.8;
    ch.CHAN_VELOCITY_DIR_PREV(3, DIR_NORTH) = 0.6;
    // Main-channel element 2 to tributary 3: the tributary's side velocity
    // while the surface does not fall towards it.
    ch.CHAN_CONFLUENCE_MAIN_FLAG(2) = 1;
    ch.CHAN_CONFLUENCE_TRIB_FLAG(3) = 1;
    EXPECT_DOUBLE_EQ(link_neighbour_velocities(ch, 2, DIR_EAST, 3, DIR_NORTH, 1.0, 0.0f, english(1.0)).upstream, -0.6);
    EXPECT_EQ(link_neighbour_velocities(ch, 2, DIR_EAST, 3, DIR_NORTH, 1.0, -0.1f, english(1.0)).upstream, 0.0);
    EXPECT_EQ(link_neighbour_velocities(ch, 2, DIR_EAST, 3, 0, 1.0, 0.0f, english(1.0)).upstream, 0.0);
    // Tributary 3 to main element 2: its own side velocity while the surface falls.
    EXPECT_DOUBLE_EQ(link_neighbour_velocities(ch, 3, DIR_WEST, 2, DIR_NORTH, 1.0, -0.1f, english(1.0)).upstream, -0.6);
    EXPECT_EQ(link_neighbour_velocities(ch, 3, DIR_WEST, 2, DIR_NORTH, 1.0, 0.1f, english(1.0)).upstream, 0.0);
}

struct StartCase {
    const char* name;
    // vd is the diffusive velocity and vp the one from the previous step.
    double vd, vp, expected;
};

class LinkStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(LinkStart, BlendOfDiffusiveAndPreviousVelocity) {
    const StartCase c = GetParam();
    EXPECT_NEAR(link_start_velocity(c.vd, c.vp), c.expected, 1e-12) << c.name;
}

// Weight of the diffusive velocity when the two velocities are close, as a function of their
// relative difference x. It gives 0.084 at 0.05 and 0.131 at 0.1, and peaks near 0.148 at about x
// = 0.154, close to the fixed weight of 0.15 used further out.
double P(double x) { return (1.8346 - 5.9611 * x) * x + 0.0068; }
// The threshold is a float constant, and its double value is not exactly 0.01. The boundary rows
// need this very number to hit equality.
const double SMALL = static_cast<double>(0.01f);
// For vd = 1 and vp = 0.95 the difference is 0.05 and the result 0.95 + 0.084 x 0.05 = 0.954. With
// opposite signs the weight falls to 0.01 when vp is as large as vd, which gives -0.98, and is
// 0.15 at vp = -0.2, which gives -0.02. Without a diffusive velocity, 0.99 of the previous one
// remains.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkStart,
    ::testing::Values(StartCase{"previous_exactly_small", 1.0, SMALL, 0.15 + 0.85 * SMALL},
                      StartCase{"same_sign_far", 1.0, 0.5, 0.15 + 0.85 * 0.5},
                      StartCase{"same_sign_close", 1.0, 0.95, (1.0 - P(0.05)) * 0.95 + P(0.05)},
                      StartCase{"opposite_far", 1.0, -1.0, 0.01 - 0.99},
                      StartCase{"opposite_middle", 1.0, -0.2, 0.15 - 0.85 * 0.2},
                      StartCase{"opposite_close", 1.0, -0.1, (1.0 - P(0.1)) * -0.1 + P(0.1)},
                      StartCase{"no_diffusive_velocity", 0.0, 0.5, 0.99 * 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

struct FallbackCase {
    const char* name;
    double e, vd, vp;
    // In the rows below, a link with above_deep set behaves as deep, and one with just below_deep
    // set as shallow.
    bool above_deep, below_deep, confluence;
    double expected;
};

class UnsettledLink : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(UnsettledLink, FallBackBlend) {
    const FallbackCase c = GetParam();
    EXPECT_NEAR(unsettled_link_velocity(c.e, c.vd, c.vp, c.above_deep, c.below_deep, c.confluence), c.expected, 1e-12)
        << c.name;
}

// Apart from the confluence, which blends 0.01 of vd with 0.99 of vp, and the small shallow case,
// which takes vd, a share of vp is added on top of e: 2 + 0.15 x 3 = 2.45. In the deep close case
// the share comes from P at 0.05 / 1.05 = 0.048, about 0.081, so the result is 1 + 0.081 x 1.05 =
// 1.085.
INSTANTIATE_TEST_SUITE_P(
    Table, UnsettledLink,
    ::testing::Values(FallbackCase{"confluence", 2.0, 1.0, 3.0, true, false, true, 0.01 + 0.99 * 3.0},
                      FallbackCase{"small_previous_deep", 2.0, 1.0, 0.005, true, false, false, 2.0 + 0.15 * 0.005},
                      FallbackCase{"small_previous_shallow", 2.0, 1.0, 0.005, false, true, false, 1.0},
                      // |Vp| exactly 0.01 is no longer small here.
                      FallbackCase{"previous_exactly_small", 2.0, 1.0, SMALL, false, true, false, 2.0 + 0.15 * SMALL},
                      FallbackCase{"shallow", 2.0, 1.0, 3.0, false, true, false, 2.0 + 0.45},
                      FallbackCase{"deep_close", 1.0, 5.0, 1.05, true, false, false, 1.0 + P(0.05 / 1.05) * 1.05},
                      FallbackCase{"deep_far", 1.0, 5.0, 3.0, true, false, false, 1.0 + 0.45}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- convergence report

std::unique_ptr<Model> steep_link(const testing::ProjectDir& dir, double upper_depth) {
    auto m = row_network({.elements = 2, .width = 10.0f, .length = 100.0f});
    // Sends the report into the test's own directory. The directory object must live longer than
    // the model that writes there.
    m->files = records::UnitTable(dir.path());
    m->clock.DT = 20.0;
    // This time is printed in the report, and the tests below find the records by it.
    m->clock.TIME = 1.5;
    ChannelState& ch = m->channel;
    ch.CHAN_BED_ELEV(1) = 20.0f;
    fill_rectangle(*m, 1, upper_depth);
    ch.CHAN_BED_ELEV(2) = 0.0f;
    fill_rectangle(*m, 2, 10.0);
    return m;
}

TEST(ConvergenceReport, UnsettledDeepLinkIsListedUnderOneHeader) {
    testing::ProjectDir dir;
    auto m = steep_link(dir, 3.0);
    const LinkResult r = QFC(m->channel, 1, DIR_EAST, 2, 0, english(20.0));
    // Checked first so that a missing record means a fault in the report and not a link that
    // happened to settle. The step of 20 s must be the same as the model's for this to hold.
    ASSERT_TRUE(r.unsettled);
    attempt(*m);
    attempt(*m);
    // Closing flushes the file; reading it before that could miss the last lines.
    m->files.close_all();
    const std::vector<std::string> lines = lines_of_file(dir, "CHANNEL_CONVERGENCE.OUT");
    int headers = 0, records = 0;
    for (const std::string& l : lines) {
        if (has(l, "FAILED TO NUMERICALLY CONVERGE")) ++headers;
        // A record has the time in a field 12 wide that starts at the third character. The length
        // test comes first because substr throws when its start lies beyond the end of a short
        // line.
        if (l.size() > 30 && l.substr(2, 12) == "      1.5000") ++records;
    }
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(records, 2);
}

TEST(ConvergenceReport, ShallowLinkIsNotListed) {
    testing::ProjectDir dir;
    // The fall is still about 11 ft, so the lack of a record is due to the upper depth of 0.9 ft,
    // not to a gentle slope.
    auto m = steep_link(dir, 0.9);
    attempt(*m);
    m->files.close_all();
    EXPECT_FALSE(has(dir.read("CHANNEL_CONVERGENCE.OUT"), "1.5000"));
}

}  // namespace
}  // namespace rivula::channel::test

namespace rivula::channel::test {
namespace {

TEST(Chan, DegenerateSectionsAndTablesGiveFiniteResults) {
    auto m = row_network({.elements = 5, .bed_top = 10.0f, .bed_drop = 0.5f, .depth = 1.0});
    ChannelState& ch = m->channel;
    ch.CHAN_WIDTH(2) = 0.0f;  // a rectangle without width
    // Both the width and the surface area are zero, so any formula that divides by one of them
    // gets its worst case.
    ch.CHAN_SURFACE_AREA(2) = 0.0;
    ch.CHAN_SHAPE(3) = SHAPE_NATURAL;  // a natural element without a depth table
    ch.CHAN_SHAPE(4) = SHAPE_POWER_LAW;  // a power law without coefficients
    ch.CHAN_DEPTH(5) = 0.0;
    ch.CHAN_VOLUME(5) = 0.0;
    m->control.CHAN_DEPTH_TOL = 0.2f;
    one_inflow_node(*m, 1, 0, {{1.0, 5.0}, {1.0, 9.0}});  // equal times
    one_outflow_node(*m, 5, {}, {{1.0, 2.0}, {1.0, 3.0}});  // equal depths
    for (int step = 0; step < 50; ++step) {
        // The first pass hits the inflow table exactly at its doubled time of 1.0, and the later
        // ones lie after its last row.
        m->clock.TIME = 1.0 + step / 3600.0;
        // The result is ignored and every attempt committed, because failures are expected here.
        // What matters is that no infinity or NaN appears and no volume falls below zero, even
        // after 50 steps in this state.
        attempt(*m);
        commit_step(*m);
    }
    for (int e = 1; e <= 5; ++e) {
        EXPECT_TRUE(std::isfinite(ch.CHAN_DEPTH(e))) << e;
        EXPECT_TRUE(std::isfinite(ch.CHAN_VOLUME(e))) << e;
        EXPECT_TRUE(std::isfinite(ch.CHAN_DISCHARGE(e))) << e;
        EXPECT_TRUE(std::isfinite(ch.CHAN_FLOW_AREA(e))) << e;
        EXPECT_GE(ch.CHAN_VOLUME(e), 0.0) << e;
    }
}

}  // namespace
}  // namespace rivula::channel::test
