// The grid of the floodplain benchmarks: a square of nx x nx cells of 20 ft,
// n 0.04, on a plane tilted 0.02 to the east and 0.01 to the south (harness
// of the floodplain tests).
#pragma once

#include "harness.h"

namespace rivula::bench {

inline testing::GridSpec wet_plane_spec(int nx) {
    testing::GridSpec g;
    g.nx = nx;
    g.ny = nx;
    g.cell_size = 20.0f;
    g.manning_n = 0.04;
    g.tol = 0.01;
    return g;
}

// Ground elevation of the plane (ft) at column x, row y, without the bumps of the cells.
inline double wet_plane_elevation(int x, int y) { return 100.0 - 0.02 * x - 0.01 * y; }

}  // namespace rivula::bench
