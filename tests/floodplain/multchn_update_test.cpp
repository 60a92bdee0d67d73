// Gully and gutter exchange with the floodplain, width revision, removal and
// avulsion, on a 3 x 3 grid numbered row by row from the south-west corner
// (cell 5 in the middle). Expected values are worked by hand in the comments.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "floodplain/gutter_depth.h"
#include "floodplain/multchn_cells.h"
#include "floodplain/multchn_update.h"
#include "floodplain/sources.h"
#include "model/model.h"

namespace rivula::floodplain {
namespace {

// Directions 1 N, 2 E, 3 S, 4 W, 5 NE, 6 SE, 7 SW, 8 NW as (column, row) steps.
constexpr int MC_STEP[9][2] = {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

// Every cell at `ground` with floodplain depth `depth`, n 0.05, kind 0, no gully.
std::unique_ptr<Model> mc_grid(double cell_size, double ground, double depth) {
    auto mp = std::make_unique<Model>();
    Model& m = *mp;
    constexpr int N = 9;
    m.grid.GRID_ELEMENT_COUNT = N;
    m.grid.CELL_SIZE = static_cast<float>(cell_size);
    m.grid.CELL_ELEV.assign(N, ground);
    m.grid.NEIGHBOR.assign(N, 8, 0);
    for (int k = 1; k <= N; ++k) {
        const int col = (k - 1) % 3;
        const int row = (k - 1) / 3;
        for (int d = 1; d <= 8; ++d) {
            const int c2 = col + MC_STEP[d][0];
            const int r2 = row + MC_STEP[d][1];
            if (c2 >= 0 && c2 < 3 && r2 >= 0 && r2 < 3) m.grid.NEIGHBOR(k, d) = r2 * 3 + c2 + 1;
        }
    }
    auto& fp = m.floodplain;
    const double area = cell_size * cell_size;
    fp.OVR_DEPTH.assign(N, depth);
    fp.OVR_SURFACE_AREA.assign(N, area);
    fp.OVR_SURFACE_AREA_ORIG.assign(N, area);
    fp.OVR_MANNING_N.assign(N, 0.05);
    fp.MULTCHN_OVERFLOW_N.assign(N, 0.05f);
    fp.OVR_OUTFLOW_NODE.assign(N, 0);
    fp.CELL_TOL.assign(N, 0.0);
    fp.OVR_Q_DIR.assign(N, 8, 0.0);
    fp.OVR_V_DIR.assign(N, 8, 0.0);
    auto& mc = m.multchn;
    for (auto* t : {&mc.MULTCHN_FLAG, &mc.MULTCHN_SOURCE, &mc.MULTCHN_NUMBER, &mc.MULTCHN_NEW_CELL,
                    &mc.MULTCHN_AVULSION_NODE, &mc.MULTCHN_BRANCH_CELL})
        t->assign(N, 0);
    for (auto* t : {&mc.MULTCHN_WIDTH, &mc.MULTCHN_ORIG_WIDTH, &mc.MULTCHN_MAX_WIDTH, &mc.MULTCHN_BANKFULL_DEPTH,
                    &mc.MULTCHN_N, &mc.MULTCHN_DEPTH, &mc.MULTCHN_SURFACE_AREA, &mc.MULTCHN_OVERFLOW_DEPTH,
                    &mc.MULTCHN_OVERFLOW_Q, &mc.MULTCHN_OVERFLOW_VELOCITY, &mc.MULTCHN_OVERFLOW_FP_DEPTH,
                    &mc.MULTCHN_OVERFLOW_SLOPE, &mc.MULTCHN_OVERFLOW_VOLUME, &mc.MULTCHN_GUTTER_VOLUME,
                    &mc.GUTTER_FULL_VOLUME, &mc.GUTTER_FULL_DEPTH, &mc.GUTTER_SLOPE})
        t->assign(N, 0.0);
    m.clock.DT = 1.0;
    m.units = make_unit_system(0);
    m.driver.HYDRAULIC_DEPTH_MIN = 0.1f;
    m.driver.MULTCHN_MIN_DEPTH = 1.0f;
    return mp;
}

// Gives cell c a gully of the given width, bank-full depth and water depth.
void mc_gully(Model& m, int c, double width, double bankfull, double depth) {
    auto& mc = m.multchn;
    const double cs = m.grid.CELL_SIZE;
    mc.MULTCHN_FLAG(c) = 1;
    mc.MULTCHN_SOURCE(c) = 1;
    mc.MULTCHN_NUMBER(c) = 1;
    mc.MULTCHN_WIDTH(c) = width;
    mc.MULTCHN_ORIG_WIDTH(c) = width;
    mc.MULTCHN_BANKFULL_DEPTH(c) = bankfull;
    mc.MULTCHN_DEPTH(c) = depth;
    mc.MULTCHN_SURFACE_AREA(c) = width * cs;
    m.floodplain.OVR_SURFACE_AREA(c) = cs * cs - width * cs;
}

// Gives cell c a gutter of the given width and curb height (full depth) holding
// `volume`, with a floodplain area of `strip_area`, cross slope 0.02.
void mc_gutter(Model& m, int c, double width, double curb, double volume, double strip_area) {
    auto& mc = m.multchn;
    mc.GUTTER_STRIP_WIDTH = 4.0f;
    mc.MULTCHN_FLAG(c) = 2;
    mc.MULTCHN_WIDTH(c) = width;
    mc.MULTCHN_BANKFULL_DEPTH(c) = curb;
    mc.GUTTER_FULL_DEPTH(c) = curb;
    mc.GUTTER_SLOPE(c) = 0.02;
    mc.MULTCHN_GUTTER_VOLUME(c) = volume;
    mc.MULTCHN_DEPTH(c) = gutter_depth_from_volume(volume, m.grid.CELL_SIZE, 0.02, curb, width);
    m.floodplain.OVR_SURFACE_AREA(c) = strip_area;
}

double mc_water(const Model& m) {
    double v = 0.0;
    for (int c = 1; c <= 9; ++c) {
        v += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
        if (m.multchn.MULTCHN_FLAG(c) == 1) v += m.multchn.MULTCHN_DEPTH(c) * m.multchn.MULTCHN_SURFACE_AREA(c);
        v += m.multchn.MULTCHN_GUTTER_VOLUME(c);
    }
    return v;
}

// Cell 100 ft at ground 100 with 0.5 ft of floodplain water, one gully 2 ft wide
// holding 1.0 ft (bank-full 2.0, n 0.05); eight neighbours at 99.8 with 0.2 ft.
// S = 8 x 0.5 / (8 x 100) = 0.005; V = 1.486 / 0.05 x 0.005^0.5 x 0.5^0.667
// = 1.32357 ft/s; Q = 1.8 x V x 0.5 x 100 = 119.121 cfs. Floodplain 9800 ft2:
// 0.5 - 119.121 / 9800 = 0.487845 ft; gully 200 ft2: 1.0 + 119.121 / 200 = 1.595606 ft.
TEST(GullyExchange, OverflowIntoTheGully) {
    auto mp = mc_grid(100.0, 99.8, 0.2);
    Model& m = *mp;
    m.grid.CELL_ELEV(5) = 100.0;
    m.floodplain.OVR_DEPTH(5) = 0.5;
    mc_gully(m, 5, 2.0, 2.0, 1.0);
    const double before = mc_water(m);
    MULTCHN_UPDATE(m);
    const auto& mc = m.multchn;
    EXPECT_NEAR(mc.MULTCHN_OVERFLOW_SLOPE(5), 0.005, 1e-12);
    EXPECT_NEAR(mc.MULTCHN_OVERFLOW_VELOCITY(5), 1.32357, 1e-5);
    EXPECT_NEAR(mc.MULTCHN_OVERFLOW_Q(5), 119.121, 1e-3);
    EXPECT_NEAR(m.floodplain.OVR_DEPTH(5), 0.487845, 1e-6);
    EXPECT_NEAR(mc.MULTCHN_DEPTH(5), 1.595606, 1e-6);
    EXPECT_DOUBLE_EQ(mc.MULTCHN_WIDTH(5), 2.0);  // between the least and the bank-full depth
    EXPECT_NEAR(mc_water(m), before, 1e-12 * before);
}

TEST(GullyExchange, ShallowFloodplainOrNoPlanAreaTakesNothing) {
    for (const bool no_area : {false, true}) {
        auto mp = mc_grid(100.0, 99.8, 0.2);
        Model& m = *mp;
        m.grid.CELL_ELEV(5) = 100.0;
        m.floodplain.OVR_DEPTH(5) = no_area ? 0.5 : 0.01;  // at most 0.1 / 10
        mc_gully(m, 5, 2.0, 2.0, 3.0);                      // above bank-full
        if (no_area) m.multchn.MULTCHN_SURFACE_AREA(5) = 0.0;
        MULTCHN_UPDATE(m);
        EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_DEPTH(5), 3.0);
        EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_WIDTH(5), 2.0);
        EXPECT_EQ(m.multchn.MULTCHN_OVERFLOW_Q(5), 0.0);
    }
}

// Width increment 1, starting width 2, cell 100 ft, no exchange (level water):
// a gully above bank-full in three steps and then below the least depth of
// 1 ft widens to 3, 4, 5, then narrows by half increments to 2 and stays.
TEST(GullyExchange, WidthRevisionSequence) {
    auto mp = mc_grid(100.0, 100.0, 0.5);
    Model& m = *mp;
    m.multchn.MULTCHN_WIDTH_INCR = 1.0f;
    mc_gully(m, 5, 2.0, 2.0, 0.0);
    const double expected[] = {3, 4, 5, 4.5, 4.0, 3.5, 3.0, 2.5, 2.0, 2.0, 2.0};
    for (int step = 0; step < 11; ++step) {
        m.multchn.MULTCHN_DEPTH(5) = step < 3 ? 2.5 : 0.5;
        m.floodplain.OVR_DEPTH(5) = 0.5;  // level with the neighbours: no exchange
        const double before = mc_water(m);
        MULTCHN_UPDATE(m);
        EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_WIDTH(5), expected[step]) << step;
        EXPECT_NEAR(mc_water(m), before, 1e-12 * before) << step;
        // The widened gully keeps its water over its new area.
        EXPECT_NEAR(m.multchn.MULTCHN_SURFACE_AREA(5), expected[step] * 100.0, 1e-9) << step;
    }
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_MAX_WIDTH(5), 5.0);
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_DEPTH(5), 0.5);  // back at its start width: only the depth
}

// A gully that would leave 5 % of the cell or less is removed: kind 0, all the
// cell's water on the whole cell. 96 ft wide + 1 = 97 ft > 95 ft.
TEST(GullyExchange, GullyFillingTheCellIsRemoved) {
    auto mp = mc_grid(100.0, 100.0, 0.5);
    Model& m = *mp;
    m.multchn.MULTCHN_WIDTH_INCR = 1.0f;
    mc_gully(m, 5, 96.0, 2.0, 2.5);
    const double before = mc_water(m);
    MULTCHN_UPDATE(m);
    EXPECT_EQ(m.multchn.MULTCHN_FLAG(5), 0);
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_WIDTH(5), 0.0);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_SURFACE_AREA(5), 10000.0);
    // (0.5 x 400 + 2.5 x 9600) / 10000 = 2.42 ft
    EXPECT_NEAR(m.floodplain.OVR_DEPTH(5), 2.42, 1e-12);
    EXPECT_NEAR(mc_water(m), before, 1e-12 * before);
}

// Gutter: cell 20 ft, gutter 16 ft wide holding 0.8 ft, curb 0.5 ft, strip
// (80 ft2) at 0.1 ft, grid n 0.035 under the floor 0.05. H = 0.8 - 0.1 - 0.5 = 0.2,
// S = 0.2 / 18 = 0.0111111, V = 1.486 / 0.05 x S^0.5 x 0.2^0.667 = 1.07082 ft/s,
// Q = -20 x V x 0.2 = -4.28326 cfs onto the strip (cap 20 x 16 x 0.19 = 60.8).
TEST(GutterExchange, GutterSpillsOntoTheStrip) {
    auto mp = mc_grid(20.0, 100.0, 0.1);
    Model& m = *mp;
    auto& mc = m.multchn;
    mc_gutter(m, 5, 16.0, 0.5, 125.0 + 0.3 * 20.0 * 16.0, 80.0);  // 221 ft3 holds 0.8 ft
    ASSERT_NEAR(mc.MULTCHN_DEPTH(5), 0.8, 1e-12);
    m.floodplain.MULTCHN_OVERFLOW_N(5) = 0.035f;
    const double before = mc_water(m);
    MULTCHN_UPDATE(m);
    EXPECT_NEAR(mc.MULTCHN_OVERFLOW_SLOPE(5), 0.0111111, 1e-7);
    EXPECT_NEAR(mc.MULTCHN_OVERFLOW_VELOCITY(5), 1.07082, 1e-5);
    EXPECT_NEAR(mc.MULTCHN_OVERFLOW_Q(5), -4.28326, 1e-5);
    EXPECT_NEAR(mc.MULTCHN_OVERFLOW_VOLUME(5), 60.8, 1e-6);  // 0.1 ft is single precision
    // 216.71674 ft3: 0.5 + 91.71674 / 320 = 0.786615 ft; the strip 0.1 + 4.28326 / 80.
    EXPECT_NEAR(mc.MULTCHN_DEPTH(5), 0.786615, 1e-6);
    EXPECT_NEAR(m.floodplain.OVR_DEPTH(5), 0.1 + 4.28326 / 80.0, 1e-6);
    EXPECT_NEAR(mc_water(m), before, 1e-12 * before);
}

// The floodplain water is drawn down over the cell's storage area: with a 2-ft
// gutter in a 20-ft cell (floodplain 360 ft2, not the 80-ft2 strip) the volume
// leaving the floodplain is the volume entering the gutter.
TEST(GutterExchange, DrawDownOverTheStorageAreaConservesWater) {
    auto mp = mc_grid(20.0, 100.0, 0.6);
    Model& m = *mp;
    auto& mc = m.multchn;
    mc_gutter(m, 5, 2.0, 0.3, 0.0, 360.0);
    const double before = mc_water(m);
    for (int step = 0; step < 50; ++step) MULTCHN_UPDATE(m);
    EXPECT_GT(mc.MULTCHN_GUTTER_VOLUME(5), 0.0);
    EXPECT_NEAR(mc_water(m), before, 1e-12 * before);
    EXPECT_NEAR(mc.MULTCHN_DEPTH(5),
                gutter_depth_from_volume(mc.MULTCHN_GUTTER_VOLUME(5), 20.0, 0.02, 0.3, 2.0), 1e-15);
}

struct GutterQuietCase {
    const char* name;
    double gutter_depth, strip_depth;
};

TEST(GutterExchange, NoExchangeWithinTheLeastHeadOrVolume) {
    const GutterQuietCase cases[] = {
        {"below_curb_dry_strip", 0.3, 0.005},   // gutter below its curb, strip at most 0.01
        {"head_within_0.01", 0.605, 0.1},       // H = 0.005
        {"volume_below_0.001", 0.61001, 0.1},   // H - e = 0.00001: 20 x 4 x ... < 0.001
    };
    for (const GutterQuietCase& c : cases) {
        auto mp = mc_grid(20.0, 100.0, c.strip_depth);
        Model& m = *mp;
        auto& mc = m.multchn;
        mc_gutter(m, 5, 2.0, 0.5, 10.0, 360.0);
        mc.MULTCHN_DEPTH(5) = c.gutter_depth;  // the depths of the case, whatever the volume
        MULTCHN_UPDATE(m);
        EXPECT_EQ(mc.MULTCHN_OVERFLOW_VOLUME(5), 0.0) << c.name;
        EXPECT_EQ(mc.MULTCHN_GUTTER_VOLUME(5), 10.0) << c.name;
        EXPECT_EQ(m.floodplain.OVR_DEPTH(5), c.strip_depth) << c.name;
    }
}

// Avulsion: cell 5 (ground 100, gully 5 ft wide, bank-full 2) sends 100 cfs east
// at 2 ft/s. Grain 2 mm: D = 0.2026 x 100^0.4158 = 1.375 ft, Wr = 2.1 x 100^0.5 = 21,
// Wc = 100 / (2 x D) = 36.4: W = 21, limited to the gully's 5 ft. The two lowest
// neighbours (cells 1 and 2) get gullies; the third scan counts two lower
// gullies and stops.
TEST(GullyAvulsion, NewGulliesInTheTwoLowestNeighbours) {
    auto mp = mc_grid(100.0, 100.0, 0.0);
    Model& m = *mp;
    auto& mc = m.multchn;
    auto& g = m.grid;
    const double ground[10] = {0, 98.0, 98.5, 99.0, 99.2, 100.0, 99.4, 99.6, 99.7, 99.8};
    for (int k = 1; k <= 9; ++k) g.CELL_ELEV(k) = ground[k];
    mc.AVULSION_SWITCH = 1;
    mc.AVULSION_DEPTH_COEF = 0.2026f;
    mc.AVULSION_DEPTH_EXP = 0.4158f;
    mc.AVULSION_WIDTH_COEF = 2.1f;
    mc.AVULSION_WIDTH_EXP = 0.5f;
    mc.MULTCHN_N_DEFAULT = 0.04f;
    mc_gully(m, 5, 5.0, 2.0, 1.5);
    mc.MULTCHN_COUNT = 1;
    m.floodplain.OVR_Q_DIR(5, 2) = -100.0;
    m.floodplain.OVR_V_DIR(5, 2) = 2.0;
    m.floodplain.OVR_DEPTH(2) = 0.3;  // wet: its gully takes 500 ft2 of its floodplain
    NEWPATH(m, 5);
    const double D = 0.2026f * std::pow(100.0f, 0.4158f);
    EXPECT_EQ(mc.MULTCHN_COUNT, 3);
    for (int k : {1, 2}) {
        EXPECT_EQ(mc.MULTCHN_FLAG(k), 1) << k;
        EXPECT_EQ(mc.MULTCHN_NEW_CELL(k), 1) << k;
        EXPECT_DOUBLE_EQ(mc.MULTCHN_WIDTH(k), 5.0) << k;
        EXPECT_NEAR(mc.MULTCHN_BANKFULL_DEPTH(k), D, 1e-6) << k;
        EXPECT_NEAR(D, 1.3748, 1e-3);
    }
    EXPECT_EQ(mc.MULTCHN_FLAG(3), 0);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_SURFACE_AREA(1), 10000.0);  // dry: area unchanged
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_SURFACE_AREA(2), 9500.0);
    EXPECT_DOUBLE_EQ(mc.MULTCHN_DEPTH(2), 0.3);
    EXPECT_EQ(mc.MULTCHN_AVULSION_NODE(5), 1);
    EXPECT_EQ(mc.MULTCHN_BRANCH_CELL(5), 1);  // no lower gully neighbour: branch mode
    EXPECT_EQ(mc.MULTCHN_FIRST_AVULSION, 0);
}

TEST(GullyAvulsion, SmallOutflowCreatesNothing) {
    auto mp = mc_grid(100.0, 99.0, 0.0);
    Model& m = *mp;
    auto& mc = m.multchn;
    m.grid.CELL_ELEV(5) = 100.0;
    mc.AVULSION_DEPTH_COEF = 0.2026f;
    mc.AVULSION_DEPTH_EXP = 0.4158f;
    mc.AVULSION_WIDTH_COEF = 2.1f;
    mc.AVULSION_WIDTH_EXP = 0.5f;
    mc_gully(m, 5, 5.0, 2.0, 1.5);
    m.floodplain.OVR_Q_DIR(5, 1) = -0.99;
    NEWPATH(m, 5);
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(mc.MULTCHN_FLAG(k), k == 5 ? 1 : 0) << k;
    EXPECT_EQ(mc.MULTCHN_AVULSION_NODE(5), 0);
}

// The floodplain sources hand the routing depths of every interface of a
// multiple-channel project to the gully and gutter rules: a gutter in cell 5
// holding 0.4 ft below its 0.5-ft curb on its north side is seen with depth 0
// from the north (cell 8) and with its gutter depth from the west (cell 4).
TEST(MultchnSources, RoutingDepthsBranchTakesTheGutterRule) {
    auto mp = mc_grid(20.0, 100.0, 0.3);
    Model& m = *mp;
    m.control.MULTCHN_SWITCH = 1;
    mc_gutter(m, 5, 2.0, 0.5, 0.0, 360.0);
    m.multchn.MULTCHN_DEPTH(5) = 0.4;
    m.multchn.GUTTER_SIDE_IFACE.assign(9, 8, 0);
    m.multchn.GUTTER_SIDE_IFACE(5, 1) = 1;
    FloodplainSources sources(m);
    sources.bind();
    ASSERT_TRUE(sources.on.routing_depths);
    InterfaceWork north{.k = 1, .a = 8, .b = 5, .d = 3, .e = 1};
    sources.routing_depths(north);
    EXPECT_DOUBLE_EQ(north.Ra, 0.3);
    EXPECT_DOUBLE_EQ(north.Rb, 0.0);
    InterfaceWork west{.k = 2, .a = 4, .b = 5, .d = 2, .e = 4};
    sources.routing_depths(west);
    EXPECT_DOUBLE_EQ(west.Rb, 0.4);
    EXPECT_DOUBLE_EQ(west.Wb, 100.4);
    EXPECT_DOUBLE_EQ(west.D, 0.35);
}

// The step tables of the cell continuity, and the cells' water surfaces.
void mc_step_tables(Model& m) {
    m.multchn.MULTCHN_MAX_Q.assign(9, 0.0);
    m.multchn.MULTCHN_VOLUME_CHANGE.assign(9, 0.0);
    m.floodplain.OVR_WSE.assign(9, 0.0f);
}

// Gully 2 ft wide in the middle of 100-ft cells (channel surface 200 ft2,
// floodplain 9800 ft2 at 0.5 ft), 1 ft of channel water; 20 cfs in from the
// north, 4 and 6 cfs out to the east and south, DT 1 s: 10 ft3 enter the
// channel, a depth change of 10 / 200 = 0.05 ft; the cell holds
// 200 + 10 + 4900 = 5110 ft3; the largest outflow is 6 cfs; the relative
// depth change 0.05 asks for the test against a tolerance of 0.01, not 0.1.
TEST(MultchnCells, GullyChannelTakesTheInterfaceFlow) {
    auto mp = mc_grid(100.0, 100.0, 0.5);
    Model& m = *mp;
    mc_gully(m, 5, 2.0, 2.0, 1.0);
    mc_step_tables(m);
    const double q[8] = {20.0, -4.0, -6.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double new_volume = 0.0;
    bool test = false;
    ASSERT_TRUE(multchn_continuity(m, 5, q, 10.0, 0.5 * 9800.0, 0.01f, new_volume, test));
    EXPECT_DOUBLE_EQ(new_volume, 5110.0);
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_VOLUME_CHANGE(5), 0.05);
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_MAX_Q(5), 6.0);
    EXPECT_TRUE(test);
    // a repeated attempt starts from a cleared volume change (the time step clears it)
    m.multchn.MULTCHN_VOLUME_CHANGE(5) = 0.0;
    ASSERT_TRUE(multchn_continuity(m, 5, q, 10.0, 0.5 * 9800.0, 0.1f, new_volume, test));
    EXPECT_FALSE(test);

    multchn_new_depths(m);
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_DEPTH(5), 1.05);
    EXPECT_FLOAT_EQ(m.floodplain.OVR_WSE(5), 101.05f);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_DEPTH(5), 0.5);  // the floodplain part is the caller's
}

// The rain and inflow of the attempt already in the channel's volume change join
// the interface volume: 20 ft3 of inflow and 10 ft3 through the interfaces over
// the 200-ft2 channel surface are 0.15 ft; the cell holds 200 + 30 + 4900 ft3.
TEST(MultchnCells, GullyChannelKeepsTheRainAndInflowOfTheAttempt) {
    auto mp = mc_grid(100.0, 100.0, 0.5);
    Model& m = *mp;
    mc_gully(m, 5, 2.0, 2.0, 1.0);
    mc_step_tables(m);
    m.multchn.MULTCHN_VOLUME_CHANGE(5) = 20.0;
    const double q[8] = {20.0, -4.0, -6.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double new_volume = 0.0;
    bool test = false;
    ASSERT_TRUE(multchn_continuity(m, 5, q, 10.0, 0.5 * 9800.0, 0.01f, new_volume, test));
    EXPECT_DOUBLE_EQ(new_volume, 5130.0);
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_VOLUME_CHANGE(5), 0.15);
}

// Gutter 2 ft wide, curb 0.5 ft, cross slope 0.02, in a 20-ft cell holding
// 10 ft3; 115 ft3 enter: 125 ft3 is the full volume 20 x 0.5^2 / (2 x 0.02),
// so the gutter is exactly full, 0.5 ft. A second change of 1e-7 ft3 is still
// water: it joins the gutter volume.
TEST(MultchnCells, GutterVolumeAndDepthFollowTheInterfaceFlow) {
    auto mp = mc_grid(20.0, 100.0, 0.3);
    Model& m = *mp;
    mc_gutter(m, 5, 2.0, 0.5, 10.0, 360.0);
    mc_step_tables(m);
    const double q[8] = {115.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double new_volume = 0.0;
    bool test = false;
    ASSERT_TRUE(multchn_continuity(m, 5, q, 115.0, 0.3 * 360.0, 0.1f, new_volume, test));
    EXPECT_DOUBLE_EQ(new_volume, 125.0);  // the gutter alone
    EXPECT_TRUE(test);
    multchn_new_depths(m);
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_GUTTER_VOLUME(5), 125.0);
    EXPECT_NEAR(m.multchn.MULTCHN_DEPTH(5), 0.5, 1e-15);
    EXPECT_FLOAT_EQ(m.floodplain.OVR_WSE(5), 100.5f);
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_VOLUME_CHANGE(5), 0.0);

    ASSERT_TRUE(multchn_continuity(m, 5, q, 1e-7, 0.3 * 360.0, 0.1f, new_volume, test));
    multchn_new_depths(m);
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_GUTTER_VOLUME(5), 125.0 + 1e-7);
}

// Plain cells, and a gully without a channel surface, keep their water on the floodplain.
TEST(MultchnCells, PlainCellsAndGulliesWithoutSurfaceAreNotChannels) {
    auto mp = mc_grid(100.0, 100.0, 0.5);
    Model& m = *mp;
    mc_gully(m, 5, 2.0, 2.0, 1.0);
    m.multchn.MULTCHN_SURFACE_AREA(5) = 0.0;
    mc_step_tables(m);
    const double q[8] = {20.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double new_volume = -1.0;
    bool test = false;
    EXPECT_FALSE(multchn_continuity(m, 5, q, 20.0, 4900.0, 0.1f, new_volume, test));
    EXPECT_FALSE(multchn_continuity(m, 4, q, 20.0, 5000.0, 0.1f, new_volume, test));
    EXPECT_DOUBLE_EQ(new_volume, -1.0);
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_VOLUME_CHANGE(5), 0.0);
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_MAX_Q(5), 0.0);
    multchn_new_depths(m);
    EXPECT_DOUBLE_EQ(m.multchn.MULTCHN_DEPTH(5), 1.0);
}

}  // namespace
}  // namespace rivula::floodplain
