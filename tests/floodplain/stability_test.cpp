// The stability test of a cell (OVR_ACCURACY) and the negative-volume relief
// (VOLUME_EVACFP), on the centre cell of a 3 x 3 grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/directions.h"
#include "floodplain/floodplain.h"
#include "harness.h"

namespace rivula {
namespace {

using floodplain::AccuracyFlags;

constexpr int CENTRE = 5;

class CentreCell : public ::testing::Test {
protected:
    void SetUp() override {
        g.nx = 3;
        g.ny = 3;
        g.cell_size = 100.0f;
        g.manning_n = 0.05;
        testing::build_grid(m, g);
        testing::finish_setup(m);
        m.clock.DT = 1.0;
        m.clock.TIME = 2.5;
    }
    // Depth of the centre and of every neighbour.
    void depths(double centre, double neighbours) {
        m.floodplain.OVR_DEPTH.fill(neighbours);
        m.floodplain.OVR_DEPTH(CENTRE) = centre;
    }
    int test(double dchg) {
        const auto v = routing_view(m);
        const auto p = routing_params(m);
        return floodplain::OVR_ACCURACY(CENTRE, dchg, v, p, std::min(p.DEPTH_CHANGE_TOL, m.control.DEPTH_CHANGE_LIMIT),
                                        flags);
    }
    testing::GridSpec g;
    Model m;
    AccuracyFlags flags;
};

// With c = sqrt(16.1 (d + d_n)): a velocity of 10 ft/s gives the Froude number
// Fr = 10 / c; the wave speed is |v| when Fr < 0.25 or Fr > 2.5, else c + |v|.
// With multiple channels a slow flow keeps c + |v|; in a mudflow run the speed is
// |v| when the cell's concentration is above 0.3 or Fr <= 0.5 or Fr > 2.5.
struct CourantCase {
    int dir;
    double froude;
    double expected_dt;  // C x L / s with C = 0.6, L = 100 (x 1.41421 on a diagonal)
    int mud = 0;
    double cv = 0.0;  // concentration of every cell in a mudflow run
    int multchn = 0;
};

class CourantStep : public CentreCell, public ::testing::WithParamInterface<CourantCase> {};

TEST_P(CourantStep, WaveSpeedAndLimit) {
    const CourantCase c = GetParam();
    const double celerity = 10.0 / c.froude;
    const double half = celerity * celerity / static_cast<double>(16.1f) / 2.0;
    depths(half, half);
    m.control.MUD = c.mud;
    m.control.MULTCHN_SWITCH = c.multchn;
    if (c.mud == 1) m.sediment.OVR_CV.assign(m.grid.GRID_ELEMENT_COUNT, c.cv);
    m.floodplain.OVR_V_DIR(CENTRE, c.dir) = -10.0;
    m.clock.DT = c.expected_dt * 0.999;
    EXPECT_EQ(test(0.0), 0);
    EXPECT_NEAR(m.floodplain.OVR_COURANT_DT(CENTRE), c.expected_dt, 1e-4);
    EXPECT_NEAR(m.floodplain.OVR_FROUDE(CENTRE), c.froude, 1e-6);
    m.clock.DT = c.expected_dt * 1.001;
    EXPECT_EQ(test(0.0), 98);
}

INSTANTIATE_TEST_SUITE_P(Cases, CourantStep,
                         ::testing::Values(CourantCase{DIR_EAST, 3.0, 6.0},            // s = v
                                           CourantCase{DIR_EAST, 0.2, 6.0},            // s = v
                                           CourantCase{DIR_EAST, 0.3, 60.0 / (10.0 / 0.3 + 10.0)},  // c + v
                                           CourantCase{DIR_SOUTHEAST, 3.0, 8.48526},   // diagonal
                                           CourantCase{DIR_NORTHWEST, 0.3, 84.8526 / (10.0 / 0.3 + 10.0)},
                                           // multiple channels, Fr 0.2: s = 50 + 10, 60 / 60
                                           CourantCase{DIR_EAST, 0.2, 1.0, 0, 0.0, 1},
                                           // mudflow: dense cell, Fr 1.5: s = v (thin: 6.667 + 10)
                                           CourantCase{DIR_EAST, 1.5, 6.0, 1, 0.35},
                                           // mudflow, thin: Fr 0.4 <= 0.5: s = v
                                           CourantCase{DIR_SOUTHWEST, 0.4, 8.48526, 1, 0.0},
                                           // mudflow, thin: Fr 0.6: s = 16.667 + 10, 60 / 26.667 = 2.25
                                           CourantCase{DIR_NORTH, 0.6, 2.25, 1, 0.0}));

// A Courant failure raises the cell's n by a step chosen by its repeat count, capped at 0.2.
struct RaiseCase {
    int repeats;
    double n;
    int failing_dirs;
    double expected;
};

class NRaise : public CentreCell, public ::testing::WithParamInterface<RaiseCase> {};

TEST_P(NRaise, ByRepeatCount) {
    const RaiseCase c = GetParam();
    depths(0.345, 0.345);  // Froude number 3 at 10 ft/s
    m.floodplain.OVR_MANNING_N(CENTRE) = c.n;
    m.floodplain.OVR_N_MAX_VALUE(CENTRE) = c.n;
    m.floodplain.OVR_REPEAT_COUNT(CENTRE) = c.repeats;
    for (int d = 1; d <= c.failing_dirs; ++d) m.floodplain.OVR_V_DIR(CENTRE, d) = 10.0;
    m.clock.DT = 10.0;
    EXPECT_EQ(test(0.0), 98);
    EXPECT_NEAR(m.floodplain.OVR_MANNING_N(CENTRE), c.expected, 1e-7);
    EXPECT_EQ(m.floodplain.OVR_COURANT_FAIL_COUNT(CENTRE), c.failing_dirs);
    if (c.expected > c.n) {
        EXPECT_DOUBLE_EQ(m.floodplain.OVR_N_MAX_VALUE(CENTRE), m.floodplain.OVR_MANNING_N(CENTRE));
        EXPECT_EQ(m.floodplain.OVR_N_MAX(CENTRE), 2.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NRaise,
                         ::testing::Values(RaiseCase{3, 0.30, 1, 0.2},     // zero step, but the cap
                                           RaiseCase{5, 0.05, 1, 0.055},
                                           RaiseCase{5, 0.05, 2, 0.06},     // every failing direction
                                           RaiseCase{6, 0.05, 1, 0.05},
                                           RaiseCase{7, 0.05, 1, 0.052},
                                           RaiseCase{11, 0.05, 1, 0.05},
                                           RaiseCase{12, 0.05, 3, 0.053},
                                           RaiseCase{4, 0.198, 1, 0.2}));

TEST_F(CentreCell, NoRaiseWithTheAdjustmentSwitchedOffButTheFailureStands) {
    m.control.MANNING_N_ADJUST = -98.0f;
    depths(0.345, 0.345);
    m.floodplain.OVR_REPEAT_COUNT(CENTRE) = 5;
    m.floodplain.OVR_V_DIR(CENTRE, DIR_NORTH) = 10.0;
    m.clock.DT = 10.0;
    EXPECT_EQ(test(0.0), 98);
    EXPECT_EQ(m.floodplain.OVR_MANNING_N(CENTRE), 0.05);
}

TEST_F(CentreCell, CourantCoefficientGrowsPerPassedDirectionUpToItsCap) {
    depths(0.345, 0.345);
    for (int d = 1; d <= 8; ++d) m.floodplain.OVR_V_DIR(CENTRE, d) = 10.0;
    m.clock.DT = 1.0;
    EXPECT_EQ(test(0.0), 0);
    EXPECT_NEAR(m.floodplain.OVR_COURANT(CENTRE), 0.6f + 8 * 0.0001f, 1e-6);
    for (int i = 0; i < 100; ++i) test(0.0);
    EXPECT_FLOAT_EQ(m.floodplain.OVR_COURANT(CENTRE), 0.6f + 0.05f);
}

TEST_F(CentreCell, SlowOrShallowDirectionsAreNotTested) {
    depths(0.345, 0.345);
    for (int d = 1; d <= 8; ++d) m.floodplain.OVR_V_DIR(CENTRE, d) = 0.099;
    m.clock.DT = 1000.0;
    EXPECT_EQ(test(0.0), 0);
    EXPECT_EQ(m.floodplain.OVR_FROUDE(CENTRE), 0.0);
    // A new depth at the smallest hydraulic depth is not Courant-tested.
    depths(0.05, 0.345);
    m.floodplain.OVR_V_DIR(CENTRE, DIR_EAST) = 10.0;
    EXPECT_EQ(test(0.05), 0);
}

TEST_F(CentreCell, RelativeDepthChange) {
    m.control.DEPTH_CHANGE_TOL = 0.5f;  // the limit is min(0.5, 0.2)
    depths(2.0, 2.0);
    EXPECT_EQ(test(1.0), 97);  // new depth 3 ft, change 1/3
    EXPECT_EQ(m.floodplain.OVR_DEPTH_FAIL_COUNT(CENTRE), 1);
    EXPECT_TRUE(flags.limit_used);
    EXPECT_EQ(test(0.5), 0);   // new depth 2.5 ft: not tested
    depths(3.0, 3.0);
    EXPECT_EQ(test(0.5), 0);   // 0.5 / 3.5 < 0.2
    m.control.DEPTH_CHANGE_TOL = 0.101f;
    depths(2.0, 2.0);
    EXPECT_EQ(test(1.0), 0);   // the test is off at 0.101
    // A channel bank cell skips it; an inflow node skips it and the Courant test.
    m.control.DEPTH_CHANGE_TOL = 0.5f;
    m.control.ICHANNEL = 1;
    m.channel.CHAN_BANK_SIDE.assign(9, 0);
    m.channel.CHAN_INTERIOR_CELL.assign(9, 0);
    m.channel.CHAN_BANK_SIDE(CENTRE) = -1;
    EXPECT_EQ(test(1.0), 0);
    m.control.ICHANNEL = 0;
    m.floodplain.OVR_INFLOW_KIND(CENTRE) = 1;
    m.floodplain.OVR_V_DIR(CENTRE, DIR_EAST) = 30.0;
    m.clock.DT = 30.0;
    EXPECT_EQ(test(1.0), 0);
    m.floodplain.OVR_INFLOW_KIND(CENTRE) = 0;
    EXPECT_EQ(test(1.0), 98);  // a later failure overwrites the earlier code
}

TEST_F(CentreCell, ReservoirProjectsFailEveryFastRise) {
    auto v = routing_view(m);
    auto p = routing_params(m);
    p.RESERVOIR_COUNT = 1;
    depths(1.0, 1.0);
    EXPECT_EQ(floodplain::OVR_ACCURACY(CENTRE, 1.01, v, p, 0.2f, flags), 97);
    EXPECT_EQ(floodplain::OVR_ACCURACY(CENTRE, 0.99, v, p, 0.2f, flags), 0);
    // A reservoir cell rising above a reservoir's water surface by more than 0.3 ft.
    const double wse[1] = {10.5};
    v.RESERVOIR_WSE = wse;
    m.grid.CELL_ELEV(CENTRE) = 10.0;
    m.floodplain.OVR_WSE(CENTRE) = 11.0f;
    m.floodplain.OVR_RESERVOIR_CELL(CENTRE) = 1;
    m.floodplain.OVR_DEPTH_FAIL_COUNT(CENTRE) = 0;
    EXPECT_EQ(floodplain::OVR_ACCURACY(CENTRE, 0.31, v, p, 0.2f, flags), 97);
    EXPECT_EQ(m.floodplain.OVR_DEPTH_FAIL_COUNT(CENTRE), 1);
    EXPECT_EQ(floodplain::OVR_ACCURACY(CENTRE, 0.29, v, p, 0.2f, flags), 0);
}

TEST_F(CentreCell, SupercriticalTally) {
    depths(0.345, 0.345);
    m.floodplain.OVR_V_DIR(CENTRE, DIR_EAST) = 10.0;  // Fr = 3
    test(0.0);
    EXPECT_TRUE(flags.supercritical);
    EXPECT_EQ(m.floodplain.OVR_SUPER_COUNT(CENTRE), 1);
    EXPECT_NEAR(m.floodplain.OVR_FROUDE_MAX(CENTRE), 3.0, 1e-3);
    EXPECT_EQ(m.floodplain.OVR_FROUDE_MAX_TIME(CENTRE), 2.5);
    EXPECT_EQ(m.floodplain.OVR_FROUDE_MAX_DEPTH(CENTRE), 0.345);
    // not while the cell is at or below the smallest hydraulic depth before the step
    depths(0.1, 0.59);
    flags = {};
    test(0.0);
    EXPECT_FALSE(flags.supercritical);
}

// The limiting-Froude rate: with the Froude number above the limit the n
// grows by a rate chosen by its relative departure from the n as read; below
// the limit an n above it falls back.
struct RateCase {
    double froude;
    double n;
    double new_depth;
    float expected;
};

class FroudeRate : public CentreCell, public ::testing::WithParamInterface<RateCase> {};

TEST_P(FroudeRate, Table) {
    const RateCase c = GetParam();
    m.control.FROUDL = 0.9f;
    m.floodplain.OVR_FROUDE_LIMIT.fill(0.9f);
    m.floodplain.OVR_MANNING_N(CENTRE) = c.n;
    m.floodplain.OVR_MANNING_N_ORIG(CENTRE) = 0.0625;
    const double celerity = 1.0 / c.froude;
    const double sum = celerity * celerity / static_cast<double>(16.1f);
    depths(c.new_depth, sum - c.new_depth);
    m.floodplain.OVR_V_DIR(CENTRE, DIR_EAST) = 1.0;
    test(0.0);
    EXPECT_EQ(m.floodplain.OVR_N_RATE(CENTRE), c.expected);
    EXPECT_EQ(flags.n_adjust, c.expected != 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, FroudeRate,
                         ::testing::Values(RateCase{1.2, 0.0625, 0.3, 0.0005f},   // r = 0
                                           RateCase{1.2, 0.08125, 0.3, 0.0002f},  // r = 0.3
                                           RateCase{1.2, 0.1, 0.3, 0.0001f},      // r = 0.6
                                           RateCase{1.2, 0.125, 0.3, 0.00005f},   // r = 1: twice the n read
                                           RateCase{1.2, 0.1875, 0.3, 0.0f},      // r = 2: unchanged
                                           RateCase{1.2, 0.0625, 0.19, 0.0f},     // too shallow to raise
                                           RateCase{0.5, 0.07, 0.3, -0.0002f},    // below the limit, n above
                                           RateCase{0.5, 0.0625, 0.3, 0.0f}));

// ---------------------------------------------------------------- VOLUME_EVACFP

TEST_F(CentreCell, EvacuationRaisesTheToleranceOfAShallowCellUpToFourDepths) {
    const double h = static_cast<double>(0.1f);
    depths(0.0, 0.0);
    const double expected[] = {1.5 * h, 2 * h, 2.5 * h, 3 * h, 3.5 * h, 4 * h, 4 * h};
    for (double e : expected) {
        floodplain::VOLUME_EVACFP(CENTRE, routing_view(m), routing_params(m));
        EXPECT_NEAR(m.floodplain.CELL_TOL(CENTRE), e, 1e-12);
    }
    EXPECT_EQ(m.floodplain.OVR_EVAC_TOL_SET(CENTRE), 1);
    EXPECT_EQ(m.floodplain.OVR_EVAC_COUNT(CENTRE), 7);
    EXPECT_NEAR(m.floodplain.OVR_SHALLOWN(CENTRE), 7 * 0.005f, 1e-6);  // dry: the shallow n rises
    EXPECT_EQ(m.floodplain.OVR_MANNING_N(CENTRE), 0.05);
}

TEST_F(CentreCell, EvacuationRaisesTheNOfADeepCellAndOfTheCellsItDrainsInto) {
    depths(2.0, 2.0);
    m.floodplain.OVR_MANNING_N(CENTRE) = 0.248;
    m.floodplain.OVR_MANNING_N(CENTRE + 1) = -0.3;          // east neighbour, receives
    m.floodplain.OVR_MANNING_N(CENTRE - 1) = 0.1;           // west neighbour, sends
    m.floodplain.OVR_Q_DIR(CENTRE, DIR_EAST) = -5.0;
    m.floodplain.OVR_Q_DIR(CENTRE, DIR_WEST) = 3.0;
    floodplain::VOLUME_EVACFP(CENTRE, routing_view(m), routing_params(m));
    EXPECT_EQ(m.floodplain.OVR_MANNING_N(CENTRE), 0.25);
    EXPECT_EQ(m.floodplain.OVR_MANNING_N(CENTRE + 1), 0.25);  // a neighbour's n is always set to 0.25
    EXPECT_EQ(m.floodplain.OVR_MANNING_N(CENTRE - 1), 0.1);
    EXPECT_NEAR(m.floodplain.CELL_TOL(CENTRE), 0.01 + 0.05, 1e-9);
    EXPECT_EQ(m.floodplain.OVR_EVAC_TOL_SET(CENTRE), 0);
    // the cell's own negative n goes to -0.25 in a project without multiple channels
    m.floodplain.OVR_MANNING_N(CENTRE) = -0.248;
    floodplain::VOLUME_EVACFP(CENTRE, routing_view(m), routing_params(m));
    EXPECT_EQ(m.floodplain.OVR_MANNING_N(CENTRE), -0.25);
}

// ---------------------------------------------------------------- gully and gutter cells

// The multiple-channel tables of the 3 x 3 grid, every cell plain.
void stab_multchn_tables(Model& m) {
    m.control.MULTCHN_SWITCH = 1;
    auto& mc = m.multchn;
    mc.MULTCHN_FLAG.assign(9, 0);
    for (auto* t : {&mc.MULTCHN_DEPTH, &mc.MULTCHN_VOLUME_CHANGE, &mc.MULTCHN_SURFACE_AREA, &mc.MULTCHN_WIDTH,
                    &mc.MULTCHN_N, &mc.MULTCHN_GUTTER_VOLUME, &mc.GUTTER_SLOPE, &mc.GUTTER_FULL_DEPTH})
        t->assign(9, 0.0);
}

// A gully 2 ft wide (200 ft2 of channel) on the centre cell, its channel water
// `depth` deep, of channel n `n`.
MultichannelState& stab_gully(Model& m, double depth, double n) {
    stab_multchn_tables(m);
    auto& mc = m.multchn;
    mc.MULTCHN_FLAG(CENTRE) = 1;
    mc.MULTCHN_SURFACE_AREA(CENTRE) = 200.0;
    mc.MULTCHN_DEPTH(CENTRE) = depth;
    mc.MULTCHN_N(CENTRE) = n;
    return mc;
}

// A gully cell is tested by its channel: channel depth 3 ft, depth change 1 ft
// over the channel surface: new depth 4 ft, relative change 1/4 = 0.25 > 0.2;
// the floodplain's own change (0) is not what counts. A change of 0.5 ft gives
// 0.5 / 3.5 = 0.143: passes.
TEST_F(CentreCell, GullyCellIsTestedByItsChannelDepth) {
    stab_gully(m, 3.0, 0.05);
    m.control.DEPTH_CHANGE_TOL = 0.5f;
    depths(0.2, 0.2);
    m.multchn.MULTCHN_VOLUME_CHANGE(CENTRE) = 1.0;
    EXPECT_EQ(test(0.0), 97);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_NEW_DEPTH(CENTRE), 4.0);
    m.multchn.MULTCHN_VOLUME_CHANGE(CENTRE) = 0.5;
    EXPECT_EQ(test(0.0), 0);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_NEW_DEPTH(CENTRE), 3.5);
    // without a channel surface the cell is a plain cell
    m.multchn.MULTCHN_SURFACE_AREA(CENTRE) = 0.0;
    EXPECT_EQ(test(0.0), 0);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_NEW_DEPTH(CENTRE), 0.2);
}

// A gutter cell's new depth follows the gutter relation of its volume: cell
// 100 ft, cross slope 0.02, full depth 0.5: full volume 100 x 0.25 / 0.04 = 625
// ft3. 50 + 50 ft3 give sqrt(2 x 0.02 x 100 / 100) = 0.2 ft; 625 + 200 ft3 in
// a gutter 2 ft wide give 0.5 + 200 / (100 x 2) = 1.5 ft.
TEST_F(CentreCell, GutterCellNewDepthFollowsTheGutterRelation) {
    stab_multchn_tables(m);
    m.control.GUTTER_SWITCH = 1;
    auto& mc = m.multchn;
    mc.MULTCHN_FLAG(CENTRE) = 2;
    mc.GUTTER_SLOPE(CENTRE) = 0.02;
    mc.GUTTER_FULL_DEPTH(CENTRE) = 0.5;
    mc.MULTCHN_WIDTH(CENTRE) = 2.0;
    mc.MULTCHN_GUTTER_VOLUME(CENTRE) = 50.0;
    mc.MULTCHN_VOLUME_CHANGE(CENTRE) = 50.0;
    depths(0.0, 0.0);
    test(0.0);
    EXPECT_NEAR(m.floodplain.OVR_NEW_DEPTH(CENTRE), 0.2, 1e-12);
    mc.MULTCHN_GUTTER_VOLUME(CENTRE) = 625.0;
    mc.MULTCHN_VOLUME_CHANGE(CENTRE) = 200.0;
    test(0.0);
    EXPECT_NEAR(m.floodplain.OVR_NEW_DEPTH(CENTRE), 1.5, 1e-12);
}

// The negative-volume relief of a gully cell works on its channel: a channel
// 1 ft deep (above the tolerance) raises the channel n by 0.005, up to 0.2,
// and leaves the floodplain n alone; a negative channel n is not changed; an
// empty channel raises the shallow-flow n.
TEST_F(CentreCell, EvacuationOfAGullyCellRaisesItsChannelN) {
    auto& mc = stab_gully(m, 1.0, 0.04);
    depths(0.0, 0.0);
    floodplain::VOLUME_EVACFP(CENTRE, routing_view(m), routing_params(m));
    EXPECT_NEAR(mc.MULTCHN_N(CENTRE), 0.045, 1e-7);
    EXPECT_EQ(m.floodplain.OVR_MANNING_N(CENTRE), 0.05);
    mc.MULTCHN_N(CENTRE) = 0.198;
    floodplain::VOLUME_EVACFP(CENTRE, routing_view(m), routing_params(m));
    EXPECT_NEAR(mc.MULTCHN_N(CENTRE), 0.2, 1e-7);
    mc.MULTCHN_N(CENTRE) = -0.03;
    floodplain::VOLUME_EVACFP(CENTRE, routing_view(m), routing_params(m));
    EXPECT_EQ(mc.MULTCHN_N(CENTRE), -0.03);
    mc.MULTCHN_DEPTH(CENTRE) = 0.0;
    const float shallow = m.floodplain.OVR_SHALLOWN(CENTRE);
    floodplain::VOLUME_EVACFP(CENTRE, routing_view(m), routing_params(m));
    EXPECT_NEAR(m.floodplain.OVR_SHALLOWN(CENTRE), shallow + 0.005f, 1e-6);
}

// A gully cell's limiting-Froude rate is chosen by its channel n: the channel
// 0.3 ft deep, Fr 1.2 above the limit 0.9, channel n 0.1 against the n read
// 0.0625 (r = 0.6): 0.0001 (the floodplain n, equal to the n read, would give
// 0.0005). The accepted step adds it to the channel n, not the floodplain n,
// and marks a channel n above its cell's largest n.
TEST_F(CentreCell, GullyCellRateMovesItsChannelN) {
    auto& mc = stab_gully(m, 0.3, 0.1);
    m.control.FROUDL = 0.9f;
    m.floodplain.OVR_FROUDE_LIMIT.fill(0.9f);
    m.floodplain.OVR_MANNING_N(CENTRE) = 0.0625;
    m.floodplain.OVR_MANNING_N_ORIG(CENTRE) = 0.0625;
    const double celerity = 1.0 / 1.2;
    const double sum = celerity * celerity / static_cast<double>(16.1f);
    depths(0.0, sum - 0.3);
    m.floodplain.OVR_V_DIR(CENTRE, DIR_EAST) = 1.0;
    test(0.0);
    EXPECT_EQ(m.floodplain.OVR_N_RATE(CENTRE), 0.0001f);

    m.floodplain.OVR_VOLUME_CHANGE.fill(0.0);
    m.floodplain.OVR_N_MAX_VALUE.fill(0.0625);
    floodplain::RoutingScalars s;
    s.N_ADJUST_PENDING = 1;
    floodplain::update_step(routing_view(m), routing_params(m), s, floodplain::no_routing_hooks());
    EXPECT_DOUBLE_EQ(mc.MULTCHN_N(CENTRE), 0.1 + static_cast<double>(0.0001f));
    EXPECT_EQ(m.floodplain.OVR_MANNING_N(CENTRE), 0.0625);
    EXPECT_EQ(s.N_CHANGED_FLAG, 1);
}

}  // namespace
}  // namespace rivula
