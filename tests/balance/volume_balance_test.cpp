// The volume balance: which cells count, the unit conversions, the rain of the
// step, and the error and its fraction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/volume_balance.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

TEST(StorageTable, VolumeAtDepthsInsideAndBeyondTheTable) {
    const std::vector<double> D = {0.5, 1.0, 2.0};
    const std::vector<double> V = {0.0, 100.0, 500.0};
    EXPECT_DOUBLE_EQ(storage_table_volume(1.5, 50.0, D, V, 3), 300.0);
    EXPECT_DOUBLE_EQ(storage_table_volume(2.5, 50.0, D, V, 3), 500.0 + 50.0 * 0.5);  // beyond the last depth
    EXPECT_DOUBLE_EQ(storage_table_volume(0.75, 50.0, D, V, 3), 50.0);
    EXPECT_EQ(storage_table_volume(0.2, 50.0, D, V, 3), 0.0);                       // below the first depth
    EXPECT_EQ(storage_table_volume(0.2, 50.0, D, V, 1), 0.0);                       // one row, below its depth
    EXPECT_DOUBLE_EQ(storage_table_volume(0.7, 50.0, D, V, 1), 50.0 * 0.2);
}

// Five cells: 1 plain; 2 an outflow node; 3 an outflow node that is also a
// time-stage cell; 4 completely blocked; 5 plain with a larger area.
struct Grid {
    std::vector<int> outflow = {0, 1, 1, 0, 0};
    std::vector<int> stage = {0, 0, 1, 0, 0};
    std::vector<double> area = {100.0, 100.0, 100.0, 0.0, 400.0};
    std::vector<double> depth = {1.0, 2.0, 1.0, 5.0, 0.5};
    std::vector<double> rain_area = {100.0, 100.0, 100.0, 100.0, 400.0};
    std::vector<double> cap = {0.1, 0.1, 0.1, 0.1, 0.0};
    std::vector<double> cum = {0.05, 0.05, 0.05, 0.05, 0.05};
    std::vector<double> rain_in = {1.2, 1.2, 1.2, 1.2, 0.6};
    std::vector<double> infil = {3.0, 3.0, 3.0, 3.0, 7.0};

    BalanceView view() {
        BalanceView v;
        v.OVR_OUTFLOW_NODE = outflow;
        v.OVR_STAGE_NODE = stage;
        v.OVR_SURFACE_AREA = area;
        v.OVR_DEPTH = depth;
        v.OVR_RAIN_AREA = rain_area;
        v.RAIN_INTERCEPT_CAP = cap;
        v.RAIN_INTERCEPT_CUM = cum;
        v.RAIN_STEP_DEPTH_IN = rain_in;
        v.INFIL_CUM_VOLUME = infil;
        return v;
    }
};

BalanceParams params(int units) {
    BalanceParams p;
    p.UNITS_SWITCH = units;
    p.IRAIN = 1;
    p.INFIL = 1;
    p.EVAP_SWITCH = 1;
    p.OUTFLOW_NODE_COUNT = 2;
    p.CELL_SIZE = 10.0f;
    return p;
}

TEST(Volume, EnglishBalanceInAcreFeetCountsTheRightCells) {
    Grid g;
    BalanceInputs in;
    in.VOL_INFLOW_COPY = 1000.0;
    in.VOL_OUTFLOW_FP_COPY = 200.0;
    in.EVAP_FP_VOLUME = 10.0;
    BalanceState b;
    double rain_volume = 0.25;  // from earlier steps, acre-ft
    double error = 0.0, fraction = 0.0;
    VOLUME(g.view(), params(0), in, b, rain_volume, error, fraction);

    // storage: cells 1, 3 (stage) and 5: 100 + 100 + 200 ft3; cell 4 is blocked
    EXPECT_DOUBLE_EQ(b.VOL_FP_STORAGE, 400.0 / 43560.0);
    // rain: cells 1, 4 (area 0 > 0.001 fails) ... only cells 1 and 5 take part (not the outflow nodes)
    const double rain = (100.0 * 1.2 + 400.0 * 0.6) / 522720.0;
    EXPECT_DOUBLE_EQ(rain_volume, 0.25 + rain);
    EXPECT_EQ(g.rain_in[0], 0.0);
    EXPECT_EQ(g.rain_in[1], 1.2);  // an outflow node's rain is not counted and stays
    EXPECT_EQ(g.rain_in[3], 1.2);  // a blocked cell's too
    // losses: infiltration of cells 1, 3, 5 (13 ft3), evaporation 10 ft3, interception 0.05 x 100 on cells 1 and 3
    EXPECT_DOUBLE_EQ(b.VOL_FP_INFIL, 13.0);
    EXPECT_DOUBLE_EQ(b.VOL_INTERCEPTION, 10.0);
    EXPECT_DOUBLE_EQ(b.VOL_LOSSES, 13.0 / 43560.0 + 10.0 / 43560.0 + 10.0 / 43560.0);
    const double inflow = 1000.0 / 43560.0 + 0.25 + rain;
    EXPECT_DOUBLE_EQ(b.VOL_INFLOW, inflow);
    const double out = 200.0 / 43560.0 + 400.0 / 43560.0 + b.VOL_LOSSES;
    EXPECT_NEAR(error, inflow - out, 1e-15);
    EXPECT_NEAR(fraction, std::fabs(inflow - out) / inflow, 1e-15);
}

TEST(Volume, MetricBalanceInCubicMetresAndBlockedCellsInTheBuildingRainMode) {
    Grid g;
    BalanceParams p = params(1);
    p.BLOCKED_CELL_RAIN_SWITCH = 1;
    BalanceInputs in;
    in.VOL_INFLOW_COPY = 1000.0;
    BalanceState b;
    double rain_volume = 0.0, error = 0.0, fraction = 0.0;
    VOLUME(g.view(), p, in, b, rain_volume, error, fraction);
    // the blocked cell counts with the full cell area (10 x 10) and takes part in the rain
    EXPECT_DOUBLE_EQ(b.VOL_FP_STORAGE, 100.0 + 100.0 + 500.0 + 200.0);
    EXPECT_DOUBLE_EQ(rain_volume, (100.0 * 1.2 + 100.0 * 1.2 + 400.0 * 0.6) / 1000.0);
}

TEST(Volume, NoInflowGivesFractionZero) {
    Grid g;
    g.depth = {0.0, 0.0, 0.0, 0.0, 0.0};
    g.rain_in = {0.0, 0.0, 0.0, 0.0, 0.0};
    g.infil = {0.0, 0.0, 0.0, 0.0, 0.0};
    g.cum = {0.0, 0.0, 0.0, 0.0, 0.0};
    BalanceState b;
    double rain_volume = 0.0, error = 1.0, fraction = 1.0;
    VOLUME(g.view(), params(0), BalanceInputs{}, b, rain_volume, error, fraction);
    EXPECT_EQ(error, 0.0);
    EXPECT_EQ(fraction, 0.0);

    // Outflow beyond the inflow is excess volume: a negative error.
    BalanceInputs in;
    in.VOL_OUTFLOW_FP_COPY = 43560.0;
    VOLUME(g.view(), params(0), in, b, rain_volume, error, fraction);
    EXPECT_DOUBLE_EQ(error, -1.0);
    EXPECT_EQ(fraction, 0.0);
}


// VOLUME on the model sees the channel marks: the step's rain of a channel
// terminus cell or interior cell is not counted (and stays), the other cells'
// 10 mm on 100 m2 give 2 x 1 m3.
TEST(VolumeOnTheModel, ChannelTerminusAndInteriorCellsCountNoRain) {
    Model m;
    m.grid.GRID_ELEMENT_COUNT = 4;
    m.units.UNITS_SWITCH = 1;
    m.control.IRAIN = 1;
    m.control.ICHANNEL = 1;
    m.channel.CHAN_ELEMENT_COUNT = 1;
    m.floodplain.OVR_SURFACE_AREA.assign(4, 100.0);
    m.floodplain.OVR_RAIN_AREA.assign(4, 100.0);
    m.floodplain.OVR_DEPTH.assign(4, 0.0);
    m.rain.RAIN_STEP_DEPTH_IN.assign(4, 10.0);
    m.channel.CHAN_INTERIOR_CELL.assign(4, 0);
    m.channel.CHAN_TERMINUS_CELL.assign(4, 0);
    m.channel.CHAN_INTERIOR_CELL(2) = 5;
    m.channel.CHAN_TERMINUS_CELL(3) = 1;
    VOLUME(m);
    EXPECT_DOUBLE_EQ(m.driver.RAIN_VOLUME, 2.0);
    EXPECT_EQ(m.rain.RAIN_STEP_DEPTH_IN(1), 0.0);
    EXPECT_EQ(m.rain.RAIN_STEP_DEPTH_IN(2), 10.0);
    EXPECT_EQ(m.rain.RAIN_STEP_DEPTH_IN(3), 10.0);
    EXPECT_EQ(m.rain.RAIN_STEP_DEPTH_IN(4), 0.0);
}

}  // namespace
}  // namespace rivula::driver
