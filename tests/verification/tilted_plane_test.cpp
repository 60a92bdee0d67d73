// Rain on a tilted plane reaches the equilibrium outflow: the rain intensity
// times the area of the cells that receive rain (the outflow-node cells at the
// foot of the plane receive none).
#include <gtest/gtest.h>

#include <cmath>

#include "grid_runs.h"

namespace rivula::testing {
namespace {

TEST(TiltedPlane, RainReachesTheEquilibriumOutflow) {
    GridSpec g;
    g.nx = 10;
    g.ny = 30;
    g.cell_size = 20.0f;
    g.manning_n = 0.03;
    g.tol = 0.004;
    Model m;
    build_grid(m, g);
    // slope 0.01 down to the south row, whose cells are outflow nodes
    std::vector<int> foot;
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            m.grid.CELL_ELEV(cell_of(g, x, y)) = 50.0 - 0.01 * y * g.cell_size;
            if (y == g.ny - 1) foot.push_back(cell_of(g, x, y));
        }
    }
    const double inches_per_hour = 2.0;
    set_uniform_rain(m, inches_per_hour, 10.0, 0.0);
    set_outflow_nodes(m, foot);
    finish_setup(m);

    // Kinematic-wave time to equilibrium of the 580-ft plane: about 17 minutes.
    ASSERT_EQ(run_to(m, 1.5), LoopEnd::end_time);

    double outflow = 0.0;
    for (int k = 1; k <= m.outflow.OUTFLOW_NODE_COUNT; ++k) outflow += m.outflow.OUTFLOW_NODE_Q(k);
    const double rain_area = (g.ny - 1) * g.nx * static_cast<double>(g.cell_size * g.cell_size);
    const double equilibrium = inches_per_hour / 12.0 / 3600.0 * rain_area;  // cfs
    EXPECT_NEAR(outflow, equilibrium, 0.001 * equilibrium);  // within 0.1 % after 1.5 hours
    EXPECT_LE(m.driver.VOLUME_ERROR_FRACTION, 1e-12);
    // the largest discharge of a node in the middle of the foot is recorded
    EXPECT_GT(m.outflow.MAX_OUTFLOW_Q(5), 0.0f);
}

}  // namespace
}  // namespace rivula::testing
