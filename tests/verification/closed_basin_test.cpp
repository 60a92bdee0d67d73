// Closed-form checks of whole floodplain runs on grids built in code.
#include <gtest/gtest.h>

#include <cmath>

#include "grid_runs.h"

namespace rivula::testing {
namespace {

// A closed cone-shaped basin 16 x 16 cells of 50 ft, ground rising 0.02 ft per ft
// from its centre, a mound of water in the middle, an inflow hydrograph, rain
// with interception, Green-Ampt infiltration and evaporation; nothing leaves.
void build_basin(Model& m, const GridSpec& g) {
    build_grid(m, g);
    const double cx = 7.5, cy = 7.5;
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            const int c = cell_of(g, x, y);
            const double r = std::hypot(x - cx, y - cy) * g.cell_size;
            m.grid.CELL_ELEV(c) = 100.0 + 0.02 * r;
            if (std::abs(x - 7) <= 1 && std::abs(y - 7) <= 1) m.floodplain.OVR_DEPTH(c) = 1.5;
        }
    }
    set_uniform_rain(m, 1.5, 1.0, 0.01);
    set_green_ampt(m, 0.3, 4.0, 0.3);
    set_inflow_nodes(m, {{cell_of(g, 2, 3), INFLOW_TYPE_HYDROGRAPH, {{0.0, 0.0}, {0.25, 15.0}, {0.75, 0.0}}}});
    m.control.EVAP_SWITCH = 1;
    EvapState& e = m.evap;
    e.EVAP_MONTH.assign(3, 7);
    e.EVAP_START_DAY = 190;
    e.EVAP_START_HOUR = 12.0f;
    e.EVAP_MONTHLY_RATE.assign(12, 0.05f);  // ft per day
    e.EVAP_TABLE.assign(12, 24, 1.0f / 24.0f);
    finish_setup(m);
}

TEST(ClosedBasin, VolumeIsConservedToRoundOff) {
    GridSpec g;
    g.nx = 16;
    g.ny = 16;
    g.cell_size = 50.0f;
    g.manning_n = 0.04;
    g.tol = 0.004;
    Model m;
    build_basin(m, g);
    ASSERT_EQ(run_to(m, 1.5), LoopEnd::end_time);

    const DriverState& d = m.driver;
    const BalanceState& b = m.balance;
    EXPECT_GT(m.driver.TOTAL_STEP_COUNT, 100);
    EXPECT_GT(d.RAIN_VOLUME, 0.0);
    EXPECT_GT(b.VOL_FP_INFIL, 0.0);
    EXPECT_GT(m.evap.EVAP_FP_VOLUME, 0.0);
    EXPECT_GT(b.VOL_INTERCEPTION, 0.0);
    EXPECT_EQ(d.OUTFLOW_FP_VOL, 0.0);
    // inflow: the starting mound, the hydrograph (15 cfs peak over 0.75 h) and the rain
    EXPECT_NEAR(d.STARTING_WS_VOLUME, 9 * 2500.0 * 1.5 + 0.5 * 15.0 * 2700.0, 0.5 * 15.0 * 2700.0 * 0.01);
    EXPECT_LE(d.VOLUME_ERROR_FRACTION, 1e-12) << "error " << d.VOLUME_ERROR << " acre-ft";
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) EXPECT_GE(m.floodplain.OVR_DEPTH(c), 0.0) << c;
}

// A basin whose only openings are a withdrawal node and a time-stage cell on
// its rim: the water the withdrawal takes and the water the stage puts in are
// booked, and the balance still closes.
TEST(ClosedBasin, WithdrawalAndTimeStageBoundaryAreBooked) {
    GridSpec g;
    g.nx = 16;
    g.ny = 16;
    g.cell_size = 50.0f;
    g.manning_n = 0.04;
    g.tol = 0.004;
    Model m;
    build_basin(m, g);
    const int well = cell_of(g, 7, 8);
    const int rim = cell_of(g, 0, 7);
    set_inflow_nodes(m, {{cell_of(g, 2, 3), INFLOW_TYPE_HYDROGRAPH, {{0.0, 0.0}, {0.25, 15.0}, {0.75, 0.0}}},
                         {well, INFLOW_TYPE_WITHDRAWAL, {{0.0, 2.0}, {2.0, 2.0}}}});
    set_outflow_nodes(m, {}, {well});
    OutflowState& o = m.outflow;
    o.STAGE_BC_COUNT = 1;
    o.TIMESTAGE_NODE.assign(1, rim);
    o.STAGE_BC_CHANNEL.assign(1, 0);
    o.TIMESTAGE_PAIRS.assign(1, 2);
    o.TIMESTAGE_TABLE.assign(1, 2, 2, 0.0f);
    const auto ground = static_cast<float>(m.grid.CELL_ELEV(rim));
    o.TIMESTAGE_TABLE(1, 1, 1) = 0.0f;
    o.TIMESTAGE_TABLE(1, 1, 2) = ground + 0.5f;
    o.TIMESTAGE_TABLE(1, 2, 1) = 1.0f;
    o.TIMESTAGE_TABLE(1, 2, 2) = ground + 1.5f;
    m.floodplain.OVR_STAGE_NODE(rim) = 1;
    finish_setup(m);
    ASSERT_EQ(run_to(m, 1.5), LoopEnd::end_time);

    const DriverState& d = m.driver;
    EXPECT_GT(d.OUTFLOW_FP_VOL, 0.0);             // the withdrawal's volume left the grid
    EXPECT_GT(m.inflow.INFLOW_DIVERT_VOLUME, 0.0);
    EXPECT_NEAR(d.OUTFLOW_FP_VOL, m.inflow.INFLOW_DIVERT_VOLUME, 1e-9 * d.OUTFLOW_FP_VOL);
    EXPECT_GE(m.floodplain.OVR_DEPTH(rim), 1.5 - 1e-6);  // the stage held the rim cell
    EXPECT_LE(d.VOLUME_ERROR_FRACTION, 1e-12) << "error " << d.VOLUME_ERROR << " acre-ft";
}

}  // namespace
}  // namespace rivula::testing
