// Helpers of the physics checks: runs of the floodplain step to a given time,
// the largest velocity on the grid, and the cell of a mirrored grid.
#pragma once

#include <omp.h>

#include <algorithm>
#include <cmath>

#include "harness.h"

namespace rivula::testing {

// These runs take thousands of short steps on grids of about 10,000 cells, where
// a team of threads spends more on its barriers than it saves (and far more when
// the test processes outnumber the cores). Results do not depend on the thread
// count, so they run on one thread.
class OneThread {
public:
    OneThread() : threads_(omp_get_max_threads()) { omp_set_num_threads(1); }
    ~OneThread() { omp_set_num_threads(threads_); }
    OneThread(const OneThread&) = delete;
    OneThread& operator=(const OneThread&) = delete;

private:
    int threads_;
};

// Accepted floodplain steps (no sources) until the clock reaches `seconds`.
inline void run_floodplain_until(Model& m, const GridSpec& g, double seconds) {
    while (m.clock.TIME * 3600.0 < seconds) run_steps(m, g, 1);
}

// The largest interface velocity of the last step, any cell and direction.
inline double largest_velocity(const Model& m) {
    double v = 0.0;
    const Table2<double>& t = m.floodplain.OVR_V_DIR;
    for (std::size_t i = 0; i < t.size(); ++i) v = std::max(v, std::fabs(t.data()[i]));
    return v;
}

// How a project is laid on the grid: as it is, or mirrored right to left or top to bottom.
enum class Mirror { none, right_to_left, top_to_bottom };

// The cell that carries the project's column x and row y.
inline int mirrored_cell(const GridSpec& g, Mirror mirror, int x, int y) {
    if (mirror == Mirror::right_to_left) x = g.nx - 1 - x;
    if (mirror == Mirror::top_to_bottom) y = g.ny - 1 - y;
    return cell_of(g, x, y);
}

}  // namespace rivula::testing
