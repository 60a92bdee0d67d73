// The accepted-step bookkeeping: the moving storm, the cumulative totals, the
// outflow-node maxima, the mudflow concentrations and the inundated area.
#include <gtest/gtest.h>

#include <omp.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/directions.h"
#include "driver/step_bookkeeping.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

// A row of four cells, west to east; cell i's west neighbour is i - 1.
std::vector<int> row_neighbours() {
    std::vector<int> nb(4 * 8, 0);
    for (int c = 1; c <= 4; ++c) {
        if (c < 4) nb[static_cast<std::size_t>((c - 1) * 8 + DIR_EAST - 1)] = c + 1;
        if (c > 1) nb[static_cast<std::size_t>((c - 1) * 8 + DIR_WEST - 1)] = c - 1;
    }
    return nb;
}

TEST(MovingStorm, TravelOfTwoAndAHalfCellsMovesThePatternOneCellAndResetsTheTravel) {
    const std::vector<int> nb = row_neighbours();
    std::vector<double> arf = {1.0, 0.5, 0.25, 0.0};
    std::vector<double> shift(4, 9.0);
    float travel = 0.0f;
    // storm moving east: each cell takes the factor of its west neighbour
    EXPECT_TRUE(moving_storm_shift(travel, 25.0f, 10.0, 100.0f, DIR_WEST, nb, arf, shift));
    EXPECT_EQ(travel, 0.0f);
    EXPECT_EQ(arf, (std::vector<double>{0.0, 1.0, 0.5, 0.25}));

    // Below one cell size the travel accumulates and nothing moves.
    EXPECT_FALSE(moving_storm_shift(travel, 6.0f, 10.0, 100.0f, DIR_WEST, nb, arf, shift));
    EXPECT_FLOAT_EQ(travel, 60.0f);
    EXPECT_FALSE(moving_storm_shift(travel, 4.0f, 10.0, 100.0f, DIR_WEST, nb, arf, shift));  // exactly one cell
    EXPECT_TRUE(moving_storm_shift(travel, 0.1f, 10.0, 100.0f, DIR_WEST, nb, arf, shift));
    EXPECT_EQ(arf, (std::vector<double>{0.0, 0.0, 1.0, 0.5}));
}

TEST(InundatedArea, CellsDeeperThanTheLimit) {
    std::vector<double> depth(10000, 0.0), area(10000, 2.0);
    for (std::size_t i = 0; i < depth.size(); i += 3) depth[i] = 0.2;
    depth[1] = 0.1;  // not deeper than the limit
    EXPECT_FLOAT_EQ(inundated_area(depth, area, 0.1f), 3334.0f * 2.0f);
}

// A large grid (more blocks of cells than one batch of partial sums): the
// area is exact where every partial sum is (2 ft2 cells, 1,000,000 of them
// in 5,000,000; float holds the sums exactly), and one and eight threads give
// the same bits where the cell areas are not exact in binary.
TEST(InundatedArea, LargeGridSameOnOneAndEightThreads) {
    const std::size_t cells = 5000000;
    std::vector<double> depth(cells, 0.0), area(cells, 2.0);
    for (std::size_t i = 0; i < cells; i += 5) depth[i] = 0.3;
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    EXPECT_EQ(inundated_area(depth, area, 0.1f), 2000000.0f);
    for (std::size_t i = 0; i < cells; ++i) area[i] = 0.1 * static_cast<double>(i % 7 + 1);
    const float one = inundated_area(depth, area, 0.1f);
    omp_set_num_threads(8);
    const float eight = inundated_area(depth, area, 0.1f);
    omp_set_num_threads(threads);
    EXPECT_EQ(std::memcmp(&one, &eight, sizeof one), 0);
    EXPECT_NEAR(one, 0.4f * 1000000.0f, 0.4f * 1000000.0f * 1e-4f);  // mean area of the wet cells 0.4 ft2
}

// With multiple channels a wet gully or gutter cell counts its channel's plan
// area (20 ft2) in place of its floodplain area (80 ft2); plain cells their own.
TEST(InundatedArea, ChannelCellsCountTheirChannelArea) {
    const std::vector<double> depth = {0.5, 0.5, 0.5, 0.05};
    const std::vector<double> area = {80.0, 80.0, 80.0, 80.0};
    const std::vector<int> kind = {0, 1, 2, 1};
    const std::vector<double> channel = {0.0, 20.0, 20.0, 20.0};
    EXPECT_FLOAT_EQ(inundated_area(depth, area, 0.1f, kind, channel), 80.0f + 20.0f + 20.0f);
}

// A metric plain model of 20,000 cells with rain on every cell: 0.5 mm on
// each cell's 1 m2 (10 m3 in all), storage 2^54 m3 at the first cell, 1 m3 at
// the next three and -2^54 at the last (0 in cell order: each 1 rounds away
// against 2^54), and every third cell deeper than the 0.1 m limit of the
// inundated area with an area that is not exact in binary (0.1 to 0.7 m2).
std::unique_ptr<Model> rained_on_model() {
    const double big = 18014398509481984.0;  // 2^54
    constexpr int CELLS = 20000;
    auto m = std::make_unique<Model>();
    m->grid.GRID_ELEMENT_COUNT = CELLS;
    m->units.UNITS_SWITCH = 1;
    m->control.IRAIN = 1;
    m->driver.HYDRAULIC_DEPTH_MIN = 0.1f;
    m->floodplain.OVR_SURFACE_AREA.assign(CELLS, 1.0);
    m->floodplain.OVR_RAIN_AREA.assign(CELLS, 1.0);
    m->floodplain.OVR_DEPTH.assign(CELLS, 0.0);
    m->rain.RAIN_STEP_DEPTH_IN.assign(CELLS, 0.5);
    for (int c = 1; c <= CELLS; c += 3) m->floodplain.OVR_DEPTH(c) = 0.25;
    m->floodplain.OVR_DEPTH(1) = big;
    m->floodplain.OVR_DEPTH(2) = m->floodplain.OVR_DEPTH(3) = m->floodplain.OVR_DEPTH(4) = 1.0;
    m->floodplain.OVR_DEPTH(CELLS) = -big;
    return m;
}

// The step's sums formed by one thread of a team (as beside the step maxima)
// give the balance and the inundated area the bits of the passes one after
// the other, on 1, 3 and 8 threads.
TEST(StepSumsBeside, GiveTheBalanceAndTheInundatedAreaOfTheSeparatePasses) {
    const int saved = omp_get_max_threads();
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        omp_set_num_threads(threads);
        auto apart = rained_on_model();
        auto beside = rained_on_model();
        for (int c = 1; c <= 20000; ++c) {
            const double a = 0.1 * static_cast<double>(c % 7 + 1);
            apart->floodplain.OVR_SURFACE_AREA(c) = beside->floodplain.OVR_SURFACE_AREA(c) = a;
        }
        VOLUME(*apart);
        inundated_areas(*apart);
        StepSumsBeside sums(*beside);
#pragma omp parallel
        {
            if (omp_get_thread_num() == omp_get_num_threads() - 1) sums.run();
        }
        VOLUME(*beside, &sums.balance);
        inundated_areas(*beside, &sums.fp_area);

        EXPECT_EQ(apart->driver.RAIN_VOLUME, 10.0);  // 20,000 x 0.5 mm m2 / 1000
        auto same = [](auto x, auto y) { return std::memcmp(&x, &y, sizeof x) == 0; };
        EXPECT_TRUE(same(apart->driver.RAIN_VOLUME, beside->driver.RAIN_VOLUME));
        EXPECT_TRUE(same(apart->driver.VOLUME_ERROR, beside->driver.VOLUME_ERROR));
        EXPECT_TRUE(same(apart->balance.VOL_FP_STORAGE, beside->balance.VOL_FP_STORAGE));
        EXPECT_TRUE(same(apart->balance.VOL_INFLOW, beside->balance.VOL_INFLOW));
        EXPECT_TRUE(same(apart->balance.FP_INUNDATED_AREA, beside->balance.FP_INUNDATED_AREA));
        EXPECT_EQ(beside->rain.RAIN_STEP_DEPTH_IN(20000), 0.0);
        // 6,669 cells deeper than 0.1 m (every third from the first, and the
        // second and third), their areas 0.1 to 0.7 m2 in turn: about 0.4 m2 each
        EXPECT_NEAR(beside->balance.FP_INUNDATED_AREA, 6669 * 0.4f, 2.0f);
    }
    omp_set_num_threads(saved);
}

TEST(MudflowCells, NegligibleWaterOrSedimentClearsTheConcentration) {
    const std::vector<double> depth = {1e-7, 0.5, 0.5, 0.5, 0.5};
    const std::vector<double> area = {100.0, 100.0, 100.0, 100.0, 0.0};
    const std::vector<int> outflow = {0, 0, 0, 1, 0};
    std::vector<double> sed = {5.0, 10.0, 60.0, 3.0, 3.0};
    std::vector<double> cv(5, 0.9), max_conc(5, 0.9), volume(5, 7.0);
    mudflow_cells(depth, area, outflow, sed, cv, max_conc, volume);
    // cell 1: water volume 1e-5 <= 1e-4: sediment, concentration and maximum cleared
    EXPECT_EQ(sed[0], 0.0);
    EXPECT_EQ(cv[0], 0.0);
    EXPECT_EQ(max_conc[0], 0.0);
    EXPECT_EQ(volume[0], 0.0);
    // cell 2: 10 / 50
    EXPECT_DOUBLE_EQ(cv[1], 0.2);
    EXPECT_DOUBLE_EQ(volume[1], 50.0);
    // cell 3: more sediment than water: cleared
    EXPECT_EQ(cv[2], 0.0);
    EXPECT_EQ(sed[2], 0.0);
    // an outflow node and a blocked cell are skipped
    EXPECT_EQ(cv[3], 0.9);
    EXPECT_EQ(cv[4], 0.9);
}

}  // namespace
}  // namespace rivula::driver

namespace rivula {
namespace {

Model rain_model() {
    Model m;
    m.grid.GRID_ELEMENT_COUNT = 2;
    m.control.IRAIN = 1;
    m.clock.DT = 10.0;
    m.clock.TIME = 1.0;
    m.rain.RAIN_STEP_DEPTH_IN.assign(2, 0.3);
    m.rain.RAIN_FRACTION_PREV = 0.1;
    m.rain.RAIN_FRACTION = 0.2;
    m.rain.RAIN_STEP_TOTAL = 0.3;
    m.rain.RAIN_CUMULATIVE = 1.0;
    m.inflow.INFLOW_FP_NODE_COUNT = 2;
    m.inflow.INFLOW_NODE_TYPE = Table<int>(2, INFLOW_TYPE_HYDROGRAPH);
    m.inflow.INFLOW_NODE_TYPE(2) = INFLOW_TYPE_WITHDRAWAL;
    m.inflow.INFLOW_NODE_STEP_VOL = Table<double>(2, 0.0);
    m.inflow.INFLOW_NODE_STEP_VOL(1) = 40.0;
    m.inflow.INFLOW_DIVERT_RATE = Table<double>(2, 0.0);
    m.inflow.INFLOW_DIVERT_RATE(2) = 1.5;
    m.driver.STARTING_WS_VOLUME = 100.0;
    return m;
}

TEST(CumulativeVolumes, BooksTheStepsInflowRainAndWithdrawals) {
    Model m = rain_model();
    cumulative_volumes(m, true);
    EXPECT_DOUBLE_EQ(m.driver.STARTING_WS_VOLUME, 140.0);
    EXPECT_DOUBLE_EQ(m.inflow.INFLOW_DIVERT_VOLUME, 15.0);
    EXPECT_DOUBLE_EQ(m.rain.RAIN_FRACTION_PREV, 0.2);
    EXPECT_DOUBLE_EQ(m.rain.RAIN_CUMULATIVE, 1.3);
    EXPECT_EQ(m.rain.RAIN_STEP_TOTAL, 0.0);
    EXPECT_EQ(m.rain.RAIN_STEP_DEPTH_IN(1), 0.3);  // counted and cleared by the balance later
}

TEST(CumulativeVolumes, GriddedRainAddsEveryCellsDepthAndKeepsTheLargestTotal) {
    Model m = rain_model();
    m.rain.RAINCELL_SWITCH = 1;
    m.rain.RAINCELL_CUM_DEPTH = Table<double>(2, 0.0);
    m.rain.RAINCELL_CUM_DEPTH(2) = 1.4;
    cumulative_volumes(m, true);
    EXPECT_DOUBLE_EQ(m.rain.RAINCELL_CUM_DEPTH(1), 0.3);
    EXPECT_DOUBLE_EQ(m.rain.RAINCELL_CUM_DEPTH(2), 1.7);
    EXPECT_DOUBLE_EQ(m.rain.RAIN_CUMULATIVE, 1.7);
}

TEST(CumulativeVolumes, AStepWhoseFloodplainUpdateDidNotRunBooksNothing) {
    Model m = rain_model();
    cumulative_volumes(m, false);
    EXPECT_EQ(m.driver.STARTING_WS_VOLUME, 100.0);
    EXPECT_EQ(m.rain.RAIN_FRACTION_PREV, 0.1);
    EXPECT_EQ(m.rain.RAIN_CUMULATIVE, 1.0);
    EXPECT_EQ(m.rain.RAIN_STEP_DEPTH_IN(1), 0.0);  // the balance must not count rain that did not fall
    EXPECT_EQ(m.inflow.INFLOW_DIVERT_VOLUME, 0.0);
}

TEST(OutflowNodeMaxima, LargestDischargeAndItsTime) {
    Model m;
    m.outflow.OUTFLOW_NODE_COUNT = 1;
    m.outflow.OUTFLOW_NODE_Q = Table<double>(1, 3.5);
    m.outflow.MAX_OUTFLOW_Q = Table<float>(1, 0.0f);
    m.outflow.MAX_OUTFLOW_Q_TIME = Table<double>(1, 0.0);
    m.clock.TIME = 2.5;
    outflow_node_maxima(m);
    EXPECT_EQ(m.outflow.MAX_OUTFLOW_Q(1), 3.5f);
    EXPECT_EQ(m.outflow.MAX_OUTFLOW_Q_TIME(1), 2.5);
    m.outflow.OUTFLOW_NODE_Q(1) = 3.0;
    m.clock.TIME = 3.0;
    outflow_node_maxima(m);
    EXPECT_EQ(m.outflow.MAX_OUTFLOW_Q_TIME(1), 2.5);
}

TEST(DepthDuration, TimeAtOrAboveTheDepthAndTwoFeet) {
    Model m;
    m.control.DEPTH_DURATION = 0.5f;
    m.clock.DT = 4.0;
    m.floodplain.OVR_DEPTH = Table<double>(3, 0.0);
    m.floodplain.OVR_DEPTH(1) = 0.5;
    m.floodplain.OVR_DEPTH(2) = 2.0;
    m.output.DEPTH_DURATION_TIME = Table<float>(3, 0.0f);
    m.output.DEPTH_DURATION_2FT = Table<float>(3, 0.0f);
    depth_duration(m);
    EXPECT_EQ(m.output.DEPTH_DURATION_TIME(1), 4.0f);
    EXPECT_EQ(m.output.DEPTH_DURATION_TIME(2), 4.0f);
    EXPECT_EQ(m.output.DEPTH_DURATION_TIME(3), 0.0f);
    EXPECT_EQ(m.output.DEPTH_DURATION_2FT(1), 0.0f);
    EXPECT_EQ(m.output.DEPTH_DURATION_2FT(2), 4.0f);
}

}  // namespace
}  // namespace rivula
