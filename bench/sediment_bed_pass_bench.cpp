// Floodplain bed pass of a sediment run: the time per accepted step of the bed
// pass alone (every interface's transport capacity, the bed change of every
// cell, the run totals) and of the clearing of the step's per-cell sediment
// volumes before it, on a wet grid of nx x nx cells (default 447 x 447,
// 199,809 cells), on one thread and on all threads.
//
//   sediment_bed_pass_bench [nx] [steps] [moving_percent]
//
// The grid is the one of the bed-pass tests: 100-ft cells, 0.5 to 3 ft of
// water everywhere, Engelund-Hansen sand, every 17th cell rigid, a fixed-bed
// inflow column in the west and outflow nodes in the east. The water runs at
// 1 to 5 ft/s over the western `moving_percent` of the columns (default 100)
// and stands still over the rest (the cost of a mostly quiet floodplain).
// The beds move from step to step as in a run; the velocities stay.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "floodplain/sediment_bed_pass.h"
#include "model/model.h"
#include "sediment/sediment_tables.h"
#include "sediment_bed_grid.h"

namespace {

struct Result {
    double pass_seconds = 0.0;   // per step
    double clear_seconds = 0.0;  // per step
    double bed_change = 0.0;     // sum of |bed change|, ft (the same for any thread count)
};

Result run(int threads, int nx, int steps, int moving_percent) {
    omp_set_num_threads(threads);
    auto m = rivula::testing::sediment_bed_plane(nx, nx, moving_percent);
    for (int i = 0; i < 3; ++i) {  // warm-up: first touch of the tables the pass sizes
        rivula::sediment::zero_step_tables(*m);
        rivula::floodplain_sediment_bed_pass(*m);
    }
    Result r;
    for (int i = 0; i < steps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        rivula::sediment::zero_step_tables(*m);
        const auto t1 = std::chrono::steady_clock::now();
        rivula::floodplain_sediment_bed_pass(*m);
        const auto t2 = std::chrono::steady_clock::now();
        r.clear_seconds += std::chrono::duration<double>(t1 - t0).count();
        r.pass_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    r.clear_seconds /= steps;
    r.pass_seconds /= steps;
    for (int c = 1; c <= m->grid.GRID_ELEMENT_COUNT; ++c) {
        r.bed_change += std::abs(m->grid.CELL_ELEV(c) - m->sediment.CELL_ELEV_INITIAL(c));
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int nx = argc > 1 ? std::max(3, std::atoi(argv[1])) : 447;
    const int steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    const int moving = argc > 3 ? std::clamp(std::atoi(argv[3]), 0, 100) : 100;
    const int all = omp_get_num_procs();
    std::printf("floodplain bed pass: %d x %d = %d cells, water moving over %d %% of the columns, %d steps\n", nx, nx,
                nx * nx, moving, steps);
    for (const int threads : {1, all}) {
        const Result r = run(threads, nx, steps, moving);
        std::printf("threads %2d  bed pass %8.3f ms per step  clearing before it %7.3f ms per step  "
                    "(sum of bed changes %.9g ft)\n",
                    threads, 1e3 * r.pass_seconds, 1e3 * r.clear_seconds, r.bed_change);
        if (all == 1) break;
    }
    return 0;
}
