// Steady uniform flow down a wide inclined plane fed by an inflow along its top
// row: the depth in the middle of the plane is the Manning normal depth of the
// grid's eight-sided cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "grid_runs.h"
#include "physics_runs.h"

namespace rivula::testing {
namespace {

// The plane: 101 columns of 10-ft cells, 100 rows down a slope of 0.005 to the
// south, n = 0.05 (the depth-dependent n switched off); every cell of the top row
// takes 10 cfs, the cells of the bottom row are outflow nodes. q = 1 cfs per ft of width.
//
// Normal depth on the grid. Across a row boundary every column passes water
// through three interfaces of width w = 0.4142136 cs (the side of the octagon):
// its south side (length cs, slope S0) and two diagonals (length 1.41421 cs,
// slope S0 / 1.41421). In uniform flow each interface runs at its Manning
// velocity (1.486 / n) h^0.667 S^0.5, so per ft of width
//     q = K (1.486 / n) h^1.667 S0^0.5,  K = 0.4142136 (1 + 2 / 1.41421^0.5)
//       = 0.4142136 x 2.681795 = 1.110836.
// The east-west sides carry no net flow. Hence
//     h = (q n / (1.486 K S0^0.5))^(1 / 1.667)
//       = (1 x 0.05 / (1.486 x 1.110836 x 0.0707107))^0.59988 = 0.60136 ft,
// where a plain wide channel (K = 1) would give 0.64050 ft; velocity 1.663 ft/s,
// Froude number 0.38.
constexpr double NORMAL_DEPTH = 0.60136;
constexpr double PLAIN_CHANNEL_DEPTH = 0.64050;

TEST(UniformPlane, MidPlaneDepthIsTheNormalDepthOfTheOctagonCells) {
    const OneThread one_thread;
    GridSpec g;
    g.nx = 101;
    g.ny = 100;
    g.cell_size = 10.0f;
    g.manning_n = 0.05;
    g.manning_n_adjust = -99.0f;  // constant n
    g.tol = 0.004;
    Model m;
    build_grid(m, g);
    const double slope = 0.005;
    std::vector<NodeData> inflow;
    std::vector<int> foot;
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            const int c = cell_of(g, x, y);
            m.grid.CELL_ELEV(c) = 100.0 - slope * y * g.cell_size;
            m.floodplain.OVR_DEPTH(c) = 0.5;  // a start near, not at, the answer
            if (y == 0) inflow.push_back({c, INFLOW_TYPE_HYDROGRAPH, {{0.0, 10.0}, {10.0, 10.0}}});
            if (y == g.ny - 1) foot.push_back(c);
        }
    }
    set_inflow_nodes(m, inflow);
    set_outflow_nodes(m, foot);
    finish_setup(m);

    // The kinematic wave (1.667 x 1.663 = 2.8 ft/s) crosses the 1000-ft plane in 6 minutes.
    ASSERT_EQ(run_to(m, 0.5), LoopEnd::end_time);

    // The middle of the plane, away from the side walls and both ends.
    double sum = 0.0, lo = 1e9, hi = 0.0;
    int cells = 0;
    for (int y = 45; y <= 55; ++y) {
        for (int x = 30; x <= 70; ++x) {
            const double h = m.floodplain.OVR_DEPTH(cell_of(g, x, y));
            sum += h;
            lo = std::min(lo, h);
            hi = std::max(hi, h);
            ++cells;
        }
    }
    const double mean = sum / cells;
    double outflow = 0.0;
    for (int k = 1; k <= m.outflow.OUTFLOW_NODE_COUNT; ++k) outflow += m.outflow.OUTFLOW_NODE_Q(k);
    std::printf("uniform plane: mid-plane depth %.6f ft (%.6f .. %.6f), outflow %.4f cfs\n", mean, lo, hi, outflow);
    // Within 0.5 % of the normal depth (measured 0.06 %); the plain-channel depth,
    // 6.5 % higher, is out of reach.
    EXPECT_NEAR(mean, NORMAL_DEPTH, 0.005 * NORMAL_DEPTH);
    EXPECT_GT(std::fabs(mean - PLAIN_CHANNEL_DEPTH), 0.05 * NORMAL_DEPTH);
    EXPECT_LT(hi - lo, 0.001 * NORMAL_DEPTH);  // uniform across and along the middle
    // Steady: what comes in goes out.
    EXPECT_NEAR(outflow, 10.0 * g.nx, 0.001 * 10.0 * g.nx);
}

}  // namespace
}  // namespace rivula::testing
