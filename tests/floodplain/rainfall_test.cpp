// Rainfall: the storm curve, interception, gridded intervals, the cells that
// take rain, and the volume each cell receives.
#include <gtest/gtest.h>

#include <vector>

#include "floodplain/rainfall.h"
#include "model/model.h"

namespace rivula::floodplain {
namespace {

TEST(RainFraction, TabulatedTimesInterpolationAndTimesOutsideTheCurve) {
    // rows (hours, fraction): (0, 0), (1, 0.2), (3, 1.0)
    const std::vector<double> curve = {0.0, 0.0, 1.0, 0.2, 3.0, 1.0};
    struct Case {
        double time, previous, expected;
    };
    const Case cases[] = {
        {1.0, 0.7, 0.2},            // a tabulated time
        {1.0 + 0.9e-7, 0.7, 0.2},   // within 1e-7 hours of it: that row exactly
        {2.0, 0.7, 0.6},            // 0.2 + 0.8 x (2 - 1) / 2
        {3.5, 0.7, 0.7},            // after the last time: the previous fraction stands
        {-0.5, 0.3, 0.3},           // before the first time
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(rain_fraction_at(curve, 3, c.time, c.previous), c.expected) << "time " << c.time;
    }
    // A curve of a single row never changes the fraction.
    EXPECT_DOUBLE_EQ(rain_fraction_at(curve, 1, 0.0, 0.4), 0.4);
}

TEST(RainInterception, TableOfCapacityStates) {
    struct Case {
        double cap, cum, rain, step_before;
        double step, depth;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.3, 0.77, 0.77, 0.3},   // no capacity: both unchanged
        {0.5, 0.5, 0.3, 0.77, 0.0, 0.3},    // filled: nothing intercepted, all the rain reaches the cell
        {0.5, 0.1, 0.3, 0.77, 0.3, 0.0},    // room for all of it
        {0.5, 0.4, 0.3, 0.77, 0.1, 0.2},    // room for part: cum + r - cap reaches the cell
    };
    for (const Case& c : cases) {
        double step = c.step_before;
        double depth = c.rain;
        intercept(c.cap, c.cum, step, depth);
        EXPECT_DOUBLE_EQ(step, c.step) << "cap " << c.cap << " cum " << c.cum;
        EXPECT_DOUBLE_EQ(depth, c.depth) << "cap " << c.cap << " cum " << c.cum;
    }
}

TEST(RaincellInterval, IntervalEndsBelongToTheirIntervalAndRainStopsAfterTheLast) {
    const double dt_h = 0.25;
    EXPECT_EQ(raincell_interval(0.0, dt_h, 4), 1);
    EXPECT_EQ(raincell_interval(0.25, dt_h, 4), 1);
    EXPECT_EQ(raincell_interval(0.75, dt_h, 4), 3);
    EXPECT_EQ(raincell_interval(0.7500001, dt_h, 4), 4);
    EXPECT_EQ(raincell_interval(1.0, dt_h, 4), 4);
    EXPECT_EQ(raincell_interval(1.0000001, dt_h, 4), 0);
}

// Three cells: 1 plain, 2 an outflow node, 3 a time-stage cell.
struct RainFixture {
    std::vector<double> distrib = {0.0, 0.0, 2.0, 1.0};  // uniform storm over 2 hours
    std::vector<double> raincell;                        // (cell, interval)
    std::vector<int> outflow = {0, 1, 0};
    std::vector<int> stage = {0, 0, 1};
    std::vector<double> arf = {0.5, 1.0, 1.0};
    std::vector<double> cap = {0.0, 0.0, 0.0};
    std::vector<double> cum = {0.0, 0.0, 0.0};
    std::vector<double> depth_in = {-1.0, -1.0, -1.0};
    std::vector<double> depth = {-1.0, -1.0, -1.0};
    std::vector<double> istep = {9.0, 9.0, 9.0};
    std::vector<double> t0 = {5.0, 5.0, 5.0};

    RainView view() {
        RainView v;
        v.RAIN_DISTRIB = distrib;
        v.RAINCELL_DEPTH = raincell;
        v.OVR_OUTFLOW_NODE = outflow;
        v.OVR_STAGE_NODE = stage;
        v.RAINARF = arf;
        v.RAIN_INTERCEPT_CAP = cap;
        v.RAIN_INTERCEPT_CUM = cum;
        v.RAIN_STEP_DEPTH_IN = depth_in;
        v.RAIN_STEP_DEPTH = depth;
        v.RAIN_INTERCEPT_STEP = istep;
        v.HORTON_T0 = t0;
        return v;
    }
};

TEST(RainCells, UniformStormScalesByReductionFactorAndSkipsOutflowAndStageCells) {
    RainFixture f;
    RainParams p;
    p.TIME = 0.5;
    p.DT = 30.0;
    p.RTT = 3.0;  // inches
    p.RAIN_DISTRIB_NPTS = 2;
    p.IRAINARF = 1;
    p.INFMETHOD = 4;
    p.OUTFLOW_NODE_COUNT = 1;
    RainScalars s;
    s.RAIN_FRACTION_PREV = 0.2;
    rain_cells(f.view(), p, s);
    // fraction at 0.5 h is 0.25; increment 0.05; 3 in x 0.05 = 0.15 in
    EXPECT_DOUBLE_EQ(s.RAIN_FRACTION, 0.25);
    EXPECT_DOUBLE_EQ(s.RAIN_STEP_TOTAL, 3.0 * (0.25 - 0.2));
    EXPECT_DOUBLE_EQ(f.depth_in[0], s.RAIN_STEP_TOTAL * 0.5);
    EXPECT_DOUBLE_EQ(f.depth[0], s.RAIN_STEP_TOTAL / 12.0 * 0.5);
    // outflow node and time-stage cell keep what they had
    EXPECT_EQ(f.depth_in[1], -1.0);
    EXPECT_EQ(f.depth[2], -1.0);
    // Horton: the cell with rain restarts its decay now, every other cell has 0
    EXPECT_EQ(f.t0[0], 0.5);
    EXPECT_EQ(f.t0[1], 0.0);
    EXPECT_EQ(f.t0[2], 0.0);

    // A repeated (shorter) attempt recomputes from the unchanged fraction of the last accepted step.
    p.TIME = 0.4;
    rain_cells(f.view(), p, s);
    EXPECT_DOUBLE_EQ(s.RAIN_STEP_TOTAL, 3.0 * (0.2 - 0.2));
    EXPECT_EQ(f.t0[0], 0.0);  // an increment of 1e-5 or less does not restart the decay
}

TEST(RainCells, GriddedRainSpreadsTheIntervalDepthAndStopsAfterTheLastInterval) {
    RainFixture f;
    // two intervals of 0.5 h; depths (mm) per cell: cell 1: 6, 12; cell 2: 8, 8; cell 3: 4, 2
    f.raincell = {6.0, 12.0, 8.0, 8.0, 4.0, 2.0};
    f.cap = {0.0, 0.0, 0.002};  // m
    RainParams p;
    p.UNITS_SWITCH = 1;
    p.RAINCELL_SWITCH = 1;
    p.RAINCELL_INTERVAL = 0.5;
    p.RAINCELL_COUNT = 2;
    p.OUTFLOW_NODE_COUNT = 1;
    p.DT = 180.0;  // a tenth of the interval
    p.TIME = 0.5;  // the end of interval 1 still belongs to it
    RainScalars s;
    rain_cells(f.view(), p, s);
    EXPECT_DOUBLE_EQ(f.depth_in[0], 0.6);
    EXPECT_DOUBLE_EQ(f.depth[0], 0.6 / 1000.0);
    EXPECT_EQ(f.depth_in[1], -1.0);  // the outflow node takes no rain
    // the time-stage cell takes rain in this mode; its 0.4 mm all goes to interception
    EXPECT_DOUBLE_EQ(f.depth_in[2], 0.4);
    EXPECT_DOUBLE_EQ(f.istep[2], 0.4 / 1000.0);
    EXPECT_EQ(f.depth[2], 0.0);
    EXPECT_EQ(f.t0[0], 0.0);  // no Horton mark from gridded rain

    p.TIME = 0.75;
    rain_cells(f.view(), p, s);
    EXPECT_DOUBLE_EQ(f.depth_in[0], 1.2);

    // Past the last interval no rain falls and nothing is intercepted.
    p.TIME = 1.01;
    rain_cells(f.view(), p, s);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.depth_in[i], 0.0);
        EXPECT_EQ(f.depth[i], 0.0);
        EXPECT_EQ(f.istep[i], 0.0);
    }
}

TEST(RainCells, GriddedReductionFactorScalesTheDepthTheBalanceCounts) {
    RainFixture f;
    f.raincell = {6.0, 6.0, 6.0, 6.0, 6.0, 6.0};
    RainParams p;
    p.UNITS_SWITCH = 0;
    p.RAINCELL_SWITCH = 1;
    p.RAINCELL_INTERVAL = 1.0;
    p.RAINCELL_COUNT = 2;
    p.IRAINARF = 1;
    p.DT = 360.0;
    p.TIME = 0.2;
    RainScalars s;
    rain_cells(f.view(), p, s);
    // 6 in over an hour, a tenth of it, half of that by the factor
    EXPECT_DOUBLE_EQ(f.depth_in[0], 0.3);
    EXPECT_DOUBLE_EQ(f.depth[0], 0.3 / 12.0);
}

TEST(OvrRain, CellTakesItsRainAreaLessStreetAndChannelSurfaces) {
    std::vector<double> depth = {0.1, 0.1, 0.1};
    std::vector<double> area = {100.0, 100.0, 100.0};
    std::vector<double> vc = {1.0, 1.0, 1.0};
    std::vector<int> street_of_cell = {0, 2, 0};
    std::vector<double> street_area = {0.0, 30.0};
    std::vector<int> flag = {0, 0, 1};
    std::vector<double> mc_area = {0.0, 0.0, 20.0};
    std::vector<double> mc_width = {0.0, 0.0, 2.0};
    std::vector<double> mc_vc = {0.0, 0.0, 0.0};
    OvrRainView v;
    v.RAIN_STEP_DEPTH = depth;
    v.OVR_RAIN_AREA = area;
    v.OVR_VOLUME_CHANGE = vc;
    v.STR_ELEMENT_OF_CELL = street_of_cell;
    v.STR_SURFACE_AREA = street_area;
    v.MULTCHN_FLAG = flag;
    v.MULTCHN_SURFACE_AREA = mc_area;
    v.MULTCHN_WIDTH = mc_width;
    v.MULTCHN_VOLUME_CHANGE = mc_vc;
    OvrRainParams p;
    p.STREET_ELEMENT_COUNT = 2;
    p.MULTCHN_SWITCH = 1;
    p.CELL_SIZE = 10.0f;
    for (int c = 1; c <= 3; ++c) OVR_RAIN(c, v, p);
    EXPECT_DOUBLE_EQ(vc[0], 1.0 + 0.1 * 100.0);
    EXPECT_DOUBLE_EQ(vc[1], 1.0 + 0.1 * 70.0);
    EXPECT_DOUBLE_EQ(vc[2], 1.0 + 0.1 * 80.0);
    EXPECT_DOUBLE_EQ(mc_vc[2], 0.1 * 20.0);

    // A gully cell without channel surface takes no rain here.
    mc_area[2] = 0.0;
    OVR_RAIN(3, v, p);
    EXPECT_DOUBLE_EQ(vc[2], 1.0 + 0.1 * 80.0);
}

// A street-gutter cell takes its whole rain area, split as a gully cell's: the
// gutter's plan area (width 2 ft x cell 10 ft = 20 ft2) to the gutter and the
// rest (100 - 20 ft2) to the floodplain part, 0.1 ft x 100 ft2 in all.
TEST(OvrRain, GutterCellTakesItsWholeRainArea) {
    std::vector<double> depth = {0.1};
    std::vector<double> area = {100.0};
    std::vector<double> vc = {0.0};
    std::vector<int> flag = {2};
    std::vector<double> mc_area = {20.0};
    std::vector<double> mc_width = {2.0};
    std::vector<double> mc_vc = {0.0};
    OvrRainView v;
    v.RAIN_STEP_DEPTH = depth;
    v.OVR_RAIN_AREA = area;
    v.OVR_VOLUME_CHANGE = vc;
    v.MULTCHN_FLAG = flag;
    v.MULTCHN_SURFACE_AREA = mc_area;
    v.MULTCHN_WIDTH = mc_width;
    v.MULTCHN_VOLUME_CHANGE = mc_vc;
    OvrRainParams p;
    p.MULTCHN_SWITCH = 1;
    p.CELL_SIZE = 10.0f;
    OVR_RAIN(1, v, p);
    EXPECT_DOUBLE_EQ(vc[0], 0.1 * 80.0);
    EXPECT_DOUBLE_EQ(mc_vc[0], 0.1 * 20.0);
}


// RAIN on the model sees the channel marks: a channel interior cell and a
// channel terminus cell take no rain; the others take 3 in x (0.25 - 0) = 0.75 in.
TEST(RainOnTheModel, ChannelInteriorAndTerminusCellsTakeNoRain) {
    Model m;
    m.grid.GRID_ELEMENT_COUNT = 4;
    m.control.ICHANNEL = 1;
    m.rain.RTT = 3.0;
    m.rain.RAIN_DISTRIB.assign(2, 2, 0.0);
    m.rain.RAIN_DISTRIB(2, 1) = 1.0;
    m.rain.RAIN_DISTRIB(2, 2) = 0.5;
    m.rain.RAIN_DISTRIB_NPTS = 2;
    m.clock.TIME = 0.5;
    m.rain.RAIN_STEP_DEPTH.assign(4, 0.0);
    m.rain.RAIN_STEP_DEPTH_IN.assign(4, 0.0);
    m.channel.CHAN_INTERIOR_CELL.assign(4, 0);
    m.channel.CHAN_TERMINUS_CELL.assign(4, 0);
    m.channel.CHAN_INTERIOR_CELL(2) = 7;
    m.channel.CHAN_TERMINUS_CELL(3) = 1;
    RAIN(m);
    EXPECT_DOUBLE_EQ(m.rain.RAIN_STEP_DEPTH_IN(1), 0.75);
    EXPECT_EQ(m.rain.RAIN_STEP_DEPTH_IN(2), 0.0);
    EXPECT_EQ(m.rain.RAIN_STEP_DEPTH_IN(3), 0.0);
    EXPECT_DOUBLE_EQ(m.rain.RAIN_STEP_DEPTH_IN(4), 0.75);
}

}  // namespace
}  // namespace rivula::floodplain
