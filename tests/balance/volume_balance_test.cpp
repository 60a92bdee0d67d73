// The volume balance: which cells count, the unit conversions, the rain of the
// step, and the error and its fraction.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include <omp.h>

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

// The per-cell tables of the balance and their view.
struct CellTables {
    std::vector<int> outflow, stage;
    std::vector<double> area, depth, rain_area, cap, cum, rain_in, infil;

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

// Five cells: 1 plain; 2 an outflow node; 3 an outflow node that is also a
// time-stage cell; 4 completely blocked; 5 plain with a larger area.
struct Grid : CellTables {
    Grid() {
        outflow = {0, 1, 1, 0, 0};
        stage = {0, 0, 1, 0, 0};
        area = {100.0, 100.0, 100.0, 0.0, 400.0};
        depth = {1.0, 2.0, 1.0, 5.0, 0.5};
        rain_area = {100.0, 100.0, 100.0, 100.0, 400.0};
        cap = {0.1, 0.1, 0.1, 0.1, 0.0};
        cum = {0.05, 0.05, 0.05, 0.05, 0.05};
        rain_in = {1.2, 1.2, 1.2, 1.2, 0.6};
        infil = {3.0, 3.0, 3.0, 3.0, 7.0};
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

// A grid large enough for the threads to look for the cells that add to the
// sums: 20,000 cells of 1 m2 (metric), dry but for a few cells far apart, with
// rain and infiltration on.
struct LargeGrid : CellTables {
    static constexpr std::size_t CELLS = 20000;
    LargeGrid() {
        outflow.assign(CELLS, 0);
        stage.assign(CELLS, 0);
        area.assign(CELLS, 1.0);
        depth.assign(CELLS, 0.0);
        rain_area.assign(CELLS, 1.0);
        cap.assign(CELLS, 0.0);
        cum.assign(CELLS, 0.0);
        rain_in.assign(CELLS, 0.0);
        infil.assign(CELLS, 0.0);
    }
};

class ThreadCount {
public:
    explicit ThreadCount(int n) : saved_(omp_get_max_threads()) { omp_set_num_threads(n); }
    ~ThreadCount() { omp_set_num_threads(saved_); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int saved_;
};

// The storage is summed in cell order over dry cells between wet ones: 2^54 at
// cell index 100, 1 m3 at 5000, 9000 and 13000, -2^54 at 17000. In cell order
// 2^54 + 1 rounds back to 2^54 (the spacing of doubles there is 4), three
// times, and the sum ends at exactly 0; summed by blocks first it would end at
// 4 (1 + 1 + 1 = 3, and 2^54 + 3 rounds to 2^54 + 4). A depth of -0.0 adds
// -0.0, which leaves the sum as it is. The step rain: 2.5 mm on 4 m2 at 11000
// gives 10 mm m2 = 0.01 m3 and is cleared; a stored -0.0 at 7000 (a block
// with nothing else) is counted and cleared to +0.0; an outflow node's 1.2 mm
// at 15000 is neither counted nor cleared. Infiltration 7 m3 at the last cell.
TEST(Volume, LargeGridSumsInCellOrderWithDryCellsBetweenWetOnes) {
    const double big = 18014398509481984.0;  // 2^54
    for (int threads : {1, 3}) {
        ThreadCount team(threads);
        LargeGrid g;
        g.depth[100] = big;
        g.depth[5000] = g.depth[9000] = g.depth[13000] = 1.0;
        g.depth[17000] = -big;
        g.depth[3000] = -0.0;
        g.rain_in[11000] = 2.5;
        g.rain_area[11000] = 4.0;
        g.rain_in[7000] = -0.0;
        g.outflow[15000] = 1;
        g.rain_in[15000] = 1.2;
        g.infil[LargeGrid::CELLS - 1] = 7.0;
        BalanceParams p = params(1);
        p.OUTFLOW_NODE_COUNT = 1;
        p.EVAP_SWITCH = 0;
        p.CELL_SIZE = 1.0f;
        BalanceState b;
        double rain_volume = 0.0, error = 0.0, fraction = 0.0;
        VOLUME(g.view(), p, BalanceInputs{}, b, rain_volume, error, fraction);

        EXPECT_EQ(b.VOL_FP_STORAGE, 0.0) << threads << " threads";
        EXPECT_FALSE(std::signbit(b.VOL_FP_STORAGE));
        EXPECT_EQ(rain_volume, 10.0 / 1000.0);
        EXPECT_EQ(g.rain_in[11000], 0.0);
        EXPECT_EQ(g.rain_in[7000], 0.0);
        EXPECT_FALSE(std::signbit(g.rain_in[7000])) << "a counted -0.0 is cleared to +0.0";
        EXPECT_EQ(g.rain_in[15000], 1.2);
        EXPECT_EQ(b.VOL_FP_INFIL, 7.0);
        EXPECT_EQ(b.VOL_LOSSES, 7.0);
        EXPECT_EQ(b.VOL_INTERCEPTION, 0.0);
    }
}

// The cell sums formed ahead (by one thread of the step maxima's team) give
// VOLUME its own bits. Rain falls on every cell (0.5 mm on 1 m2 each, so the
// sums go cell by cell, as where they are formed ahead): 20,000 x 0.5 =
// 10,000 mm m2 = 10 m3, every rain depth cleared. Storage 2^54 at the first
// cell, 1 m3 at the next three and -2^54 at the last: in cell order each 1
// rounds away against 2^54 and the sum ends at exactly 0 (by blocks it would
// be 4). Infiltration 7 m3 at cell index 10,000.
TEST(Volume, SumsFormedAheadGiveTheBalanceBits) {
    const double big = 18014398509481984.0;  // 2^54
    ThreadCount team(3);
    auto grid = [big] {
        LargeGrid g;
        g.depth[0] = big;
        g.depth[1] = g.depth[2] = g.depth[3] = 1.0;
        g.depth[LargeGrid::CELLS - 1] = -big;
        g.rain_in.assign(LargeGrid::CELLS, 0.5);
        g.infil[10000] = 7.0;
        return g;
    };
    BalanceParams p = params(1);
    p.EVAP_SWITCH = 0;
    p.OUTFLOW_NODE_COUNT = 0;
    p.CELL_SIZE = 1.0f;
    BalanceInputs in;
    in.VOL_INFLOW_COPY = 3.0;
    LargeGrid plain = grid();
    LargeGrid ahead = grid();
    ASSERT_TRUE(cell_sums_go_cell_by_cell(ahead.view(), p));
    BalanceState a, b;
    double rain_a = 0.0, error_a = 0.0, fraction_a = 0.0;
    double rain_b = 0.0, error_b = 0.0, fraction_b = 0.0;
    VOLUME(plain.view(), p, in, a, rain_a, error_a, fraction_a);
    const BalanceCellSums sums = cell_sums_in_order(ahead.view(), p);
    EXPECT_EQ(ahead.rain_in, std::vector<double>(LargeGrid::CELLS, 0.0)) << "the sums clear the rain they count";
    VOLUME(ahead.view(), p, in, b, rain_b, error_b, fraction_b, &sums);

    EXPECT_EQ(a.VOL_FP_STORAGE, 0.0);
    EXPECT_EQ(rain_a, 10.0);
    EXPECT_EQ(a.VOL_FP_INFIL, 7.0);
    EXPECT_EQ(error_a, 13.0 - 7.0);  // inflow 3 + rain 10, less the 7 infiltrated
    auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    for (auto [x, y] : {std::pair{a.VOL_FP_STORAGE, b.VOL_FP_STORAGE}, std::pair{a.VOL_FP_INFIL, b.VOL_FP_INFIL},
                        std::pair{a.VOL_LOSSES, b.VOL_LOSSES}, std::pair{a.VOL_INFLOW, b.VOL_INFLOW},
                        std::pair{a.VOL_OUTFLOW_STORAGE, b.VOL_OUTFLOW_STORAGE}, std::pair{rain_a, rain_b},
                        std::pair{error_a, error_b}, std::pair{fraction_a, fraction_b}}) {
        EXPECT_EQ(bits(x), bits(y));
    }
    EXPECT_EQ(plain.rain_in, ahead.rain_in);
}

// A cell that is dry in every other respect still spoils the storage sum when
// its volume is not a number: a NaN depth, or an infinite area times a zero
// depth (inf x 0 is NaN). Such a cell alone in its block of dry cells must not
// be left out.
TEST(Volume, NotANumberInADryStretchReachesTheStorage) {
    struct Case {
        const char* what;
        double depth;
        double area;
    };
    const Case cases[] = {
        {"NaN depth", std::numeric_limits<double>::quiet_NaN(), 1.0},
        {"infinite area, zero depth", 0.0, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        ThreadCount team(3);
        LargeGrid g;
        g.depth[6000] = c.depth;
        g.area[6000] = c.area;
        BalanceState b;
        double rain_volume = 0.0, error = 0.0, fraction = 0.0;
        VOLUME(g.view(), params(1), BalanceInputs{}, b, rain_volume, error, fraction);
        EXPECT_TRUE(std::isnan(b.VOL_FP_STORAGE)) << c.what;
    }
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
