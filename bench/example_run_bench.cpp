// Whole run of a project through the routines of a real run: wall time,
// accepted time steps and cell updates per second, on one thread and on all
// threads, with the share of each part of the run (set-up, floodplain
// routing, step maxima, the other passes after the accepted steps, interval
// output, end of run) and with channels the channels' share. Run by hand from
// the repository folder:
//
//     example_run_bench [PROJECT_DIR [THREADS]]   (default examples/valley, all threads)
//
// (one thread, then THREADS; with BENCH_THREADS=N set, N threads only)
//
// The rain event on a million cells: python3 bench/make_rain_plane.py DIR, then
// example_run_bench DIR.
//
// Each run works on a fresh copy of the project in the temporary folder, so the
// project folder itself is left as it is.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver/volume_balance.h"
#include "model/model.h"
#include "platform/ui/headless_ui.h"
#include "whole_run.h"

namespace {

namespace fs = std::filesystem;

int run_once(const fs::path& project, int threads) {
    const fs::path scratch = rivula::bench::fresh_project_copy(project, "rivula_bench_" + std::to_string(threads));
    rivula::bench::WholeRun run = rivula::bench::run_whole(scratch, threads);
    const auto& m = run.model;
    const int status = run.status;
    const double wall = run.wall;
    const double updates = static_cast<double>(m->driver.ATTEMPT_COUNT) * m->grid.GRID_ELEMENT_COUNT;
    std::printf("threads %2d  status %d  cells %d  steps %lld  attempts %lld  wall %8.2f s  "
                "floodplain %8.2f s  cell updates/s %.3g (floodplain routing %.3g)\n",
                threads, status, m->grid.GRID_ELEMENT_COUNT, m->driver.TOTAL_STEP_COUNT, m->driver.ATTEMPT_COUNT,
                wall, m->driver.OVRLAND_WALL_TIME_TOTAL, updates / wall,
                m->driver.OVRLAND_WALL_TIME_TOTAL > 0.0 ? updates / m->driver.OVRLAND_WALL_TIME_TOTAL : 0.0);
    const rivula::DriverState& d = m->driver;
    const double other_steps = d.ACCEPTED_STEP_WALL_TIME_TOTAL - d.MAXIMA_WALL_TIME_TOTAL;
    const double loop_rest = wall - d.STARTUP_WALL_TIME - d.OVRLAND_WALL_TIME_TOTAL - d.ACCEPTED_STEP_WALL_TIME_TOTAL -
                             d.INTERVAL_OUTPUT_WALL_TIME_TOTAL - d.RUN_END_WALL_TIME;
    auto share = [wall](double s) { return wall > 0.0 ? 100.0 * s / wall : 0.0; };
    std::printf("    shares of the wall time: set-up %.2f s (%.1f %%), floodplain routing %.2f s (%.1f %%), "
                "step maxima %.2f s (%.1f %%), other passes after the accepted steps %.2f s (%.1f %%), "
                "interval output %.2f s (%.1f %%), end of run %.2f s (%.1f %%), rest of the loop %.2f s (%.1f %%)\n",
                d.STARTUP_WALL_TIME, share(d.STARTUP_WALL_TIME), d.OVRLAND_WALL_TIME_TOTAL,
                share(d.OVRLAND_WALL_TIME_TOTAL), d.MAXIMA_WALL_TIME_TOTAL, share(d.MAXIMA_WALL_TIME_TOTAL), other_steps,
                share(other_steps), d.INTERVAL_OUTPUT_WALL_TIME_TOTAL, share(d.INTERVAL_OUTPUT_WALL_TIME_TOTAL),
                d.RUN_END_WALL_TIME, share(d.RUN_END_WALL_TIME), loop_rest, share(loop_rest));
    if (m->channel.CHAN_ELEMENT_COUNT > 0) {
        std::printf("            channel elements %d  channel routing, update and exchange %8.2f s (%.3f of the run)\n",
                    m->channel.CHAN_ELEMENT_COUNT, m->channel.CHAN_WALL_TIME_TOTAL,
                    wall > 0.0 ? m->channel.CHAN_WALL_TIME_TOTAL / wall : 0.0);
    }
    std::printf("%s\n", rivula::volume_balance_line(*m).c_str());
    if (status != 0) std::fputs(run.err.c_str(), stderr);
    fs::remove_all(scratch);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path project = argc > 1 ? fs::path(argv[1]) : fs::path("examples/valley");
    if (!fs::exists(project / "CONT.DAT")) {
        std::fprintf(stderr, "no project in %s (generate it with examples/valley/make_valley.py)\n",
                     project.string().c_str());
        return 1;
    }
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : omp_get_num_procs();
    // BENCH_THREADS=N runs that thread count only (a busy machine, profiling).
    if (const char* only = std::getenv("BENCH_THREADS"); only != nullptr) return run_once(project, std::max(1, std::atoi(only)));
    int status = run_once(project, 1);
    if (threads > 1) status |= run_once(project, threads);
    return status;
}
