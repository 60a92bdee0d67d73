// A project and its mirror image give mirrored results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "physics_runs.h"

namespace rivula::testing {
namespace {

// Water released against the walls of the south-east corner of a closed basin
// whose ground falls to the west (0.004) runs away from both walls. The ground is
// a plane falling one way only, so that every cell sees the same fall to each of
// its diagonal neighbours and no diagonal is taken as crossing uneven ground (that
// flag is formed from the first cell of an interface alone, a rule that would
// itself tell a project from its mirror image). Returns the depths in the
// project's own column and row order after 400 steps.
std::vector<double> run_project(Mirror mirror) {
    GridSpec g;
    g.nx = 101;
    g.ny = 100;
    g.cell_size = 20.0f;
    g.manning_n = 0.03;
    g.tol = 0.004;
    Model m;
    build_grid(m, g);
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            const int c = mirrored_cell(g, mirror, x, y);
            m.grid.CELL_ELEV(c) = 100.0 - 0.004 * (g.nx - 1 - x) * g.cell_size;
            const double r2 = (x - g.nx + 1.0) * (x - g.nx + 1.0) + (y - g.ny + 1.0) * (y - g.ny + 1.0);
            m.floodplain.OVR_DEPTH(c) = std::max(0.0, 3.0 - r2 / 40.0);
        }
    }
    finish_setup(m);
    run_steps(m, g, 400);
    std::vector<double> depth;
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) depth.push_back(m.floodplain.OVR_DEPTH(mirrored_cell(g, mirror, x, y)));
    }
    return depth;
}

class MirroredProject : public ::testing::TestWithParam<Mirror> {};

// The mirrored project sums the discharges of a cell in another order of its
// directions, so its depths differ in the last bits, and the wetting front, where
// a cell's depth is compared with its tolerance, carries such differences on:
// after 400 steps they stand at 1.4e-6 ft (right to left) and 8e-7 ft (top to
// bottom). The upwind velocity of water that leaves a cell on the grid edge,
// away from the edge, is the interface's own previous velocity whether that cell
// comes first or second in its interface; with 0 when it comes second (and no
// velocity lies beyond it), the mirrored depths differed by 0.069 ft (right to
// left) and 0.0011 ft (top to bottom).
TEST_P(MirroredProject, GivesMirroredDepths) {
    const OneThread one_thread;
    const std::vector<double> plain = run_project(Mirror::none);
    const std::vector<double> mirrored = run_project(GetParam());
    double worst = 0.0, deepest = 0.0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        worst = std::max(worst, std::fabs(plain[i] - mirrored[i]));
        deepest = std::max(deepest, plain[i]);
    }
    std::printf("mirrored depths: largest difference %.3g ft, deepest water %.3f ft\n", worst, deepest);
    EXPECT_GT(deepest, 0.2);  // the water still runs
    EXPECT_LT(worst, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Mirrors, MirroredProject, ::testing::Values(Mirror::right_to_left, Mirror::top_to_bottom),
                         [](const auto& info) {
                             return std::string(info.param == Mirror::right_to_left ? "RightToLeft" : "TopToBottom");
                         });

}  // namespace
}  // namespace rivula::testing
