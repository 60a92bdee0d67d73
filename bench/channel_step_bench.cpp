// Channel step benchmark: link updates per second of CHAN plus the depth
// update on a 10,000-element channel, against the floodplain step of a wet
// 1000 x 1000 grid, both on one thread.
//
//   channel_step_bench [elements] [steps] [nx]
//
// The channel is a row of rectangular elements 10 ft wide on a gentle slope
// with 1 to 2 ft of water; each step is one attempt of CHAN, the commit of its
// volume changes and the depth update. The floodplain step is that of the
// floodplain benchmark (harness of the floodplain tests).
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "channel/channel_reader.h"
#include "channel/channel_tables.h"
#include "channel/routing.h"
#include "common/directions.h"
#include "harness.h"
#include "model/model.h"

namespace {

using rivula::Model;

// Builds the channel without input files. Order matters: the grid size and channel switch precede
// size_channel_tables, the element count precedes ALLOCHAN, and the starting values come last,
// once elements and links are in place.
std::unique_ptr<Model> channel_row(int n) {
    auto m = std::make_unique<Model>();
    m->driver.HYDRAULIC_DEPTH_MIN = 0.1f;
    m->control.ICHANNEL = 1;
    m->clock.DT = 1.0;
    m->grid.GRID_ELEMENT_COUNT = n;
    m->grid.CELL_SIZE = 100.0f;
    m->grid.NEIGHBOR.assign(static_cast<std::size_t>(n), 8, 0);
    // Only east and west are linked; the zeros left elsewhere mean no neighbour, as at the west of
    // cell 1 and the east of cell n.
    for (int c = 1; c <= n; ++c) {
        if (c < n) m->grid.NEIGHBOR(c, rivula::DIR_EAST) = c + 1;
        if (c > 1) m->grid.NEIGHBOR(c, rivula::DIR_WEST) = c - 1;
    }
    m->floodplain.INFLOW_NODE_FLAG.assign(static_cast<std::size_t>(n), 0);
    rivula::channel::size_channel_tables(*m);
    auto& ch = m->channel;
    ch.ICHNSEG = 1;
    ch.CHAN_ELEMENT_COUNT = n;
    rivula::channel::ALLOCHAN(*m);
    for (int e = 1; e <= n; ++e) {
        // Element e lies on cell e, so both lookup tables are the identity.
        ch.CHAN_GRID_ELEMENT(e) = e;
        ch.CHAN_ELEMENT_OF_CELL(e) = e;
        ch.CHAN_LENGTH(e) = 100.0f;
        ch.CHAN_MANNING_N(e) = 0.04f;
        ch.CHAN_MANNING_N_ORIG(e) = 0.04;
        // A fall of 0.05 over a length of 100 is a slope of 0.0005.
        ch.CHAN_BED_ELEV(e) = 1000.0f - 0.05f * static_cast<float>(e);
        ch.CHAN_SHAPE(e) = rivula::channel::SHAPE_RECTANGLE;
        ch.CHAN_WIDTH(e) = 10.0f;
        ch.CHAN_BANKFULL_DEPTH(e) = 5.0;
        // These must agree with the geometry: 10 x 100 = 1000 of surface, times the bankfull depth
        // of 5 gives 5000, and times a depth of 0.1 gives 100.
        ch.CHAN_SURFACE_AREA(e) = 1000.0;
        ch.CHAN_BANKFULL_VOLUME(e) = 5000.0;
        ch.CHAN_SHALLOW_VOLUME(e) = 100.0;
        // Depths climb from 1.001 to 1.999 and drop back to 1.000 at every 1000th element. The
        // volume has to match, since later depths are taken from it: element 500 holds 1.5 x 1000
        // = 1500.
        ch.CHAN_DEPTH(e) = 1.0 + 0.001 * (e % 1000);
        ch.CHAN_VOLUME(e) = ch.CHAN_DEPTH(e) * 1000.0;
    }
    // A row of n elements has n - 1 links, each from element i to i + 1; the tables have n rows
    // and the last stays zero.
    ch.CHAN_LINK_COUNT = n - 1;
    ch.CHAN_LINK_CELL.assign(static_cast<std::size_t>(n), 2, 0);
    ch.CHAN_LINK_DIR.assign(static_cast<std::size_t>(n), 0);
    for (int i = 1; i < n; ++i) {
        ch.CHAN_LINK_CELL(i, 1) = i;
        ch.CHAN_LINK_CELL(i, 2) = i + 1;
        ch.CHAN_LINK_DIR(i) = rivula::DIR_EAST;
    }
    rivula::channel::channel_starting_values(*m);
    return m;
}

// Advances the channel by the given number of steps at the fixed DT. Each attempt is committed as
// it comes, with no retry, so the work per step stays comparable.
void channel_steps(Model& m, int steps) {
    auto& ch = m.channel;
    for (int s = 0; s < steps; ++s) {
        // Reset before each attempt so that no code from the step before carries over.
        m.driver.CHAN_STABILITY_CODE = -1.0f;
        rivula::channel::CHAN(m);
        for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
            // CHAN leaves its result as volume changes; they must be added before the depths are
            // derived from the volumes below.
            ch.CHAN_VOLUME(e) += ch.CHAN_VOLUME_CHANGE(e);
            // The previous velocities are kept with the opposite sign to the current ones, in all
            // eight directions.
            for (int k = 1; k <= 8; ++k) ch.CHAN_VELOCITY_DIR_PREV(e, k) = -ch.CHAN_VELOCITY_DIR(e, k);
        }
        rivula::channel::channel_depths_from_volumes(m);
    }
}

// Builds a square wet grid of nx by nx cells and returns the mean seconds of a logged step.
double floodplain_seconds_per_step(int nx, int steps) {
    rivula::testing::GridSpec g;
    g.nx = nx;
    g.ny = nx;
    g.cell_size = 20.0f;
    g.manning_n = 0.04;
    g.tol = 0.01;
    auto m = std::make_unique<Model>();
    rivula::testing::build_grid(*m, g);
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            const int c = rivula::testing::cell_of(g, x, y);
            // Over cells of 20 the plane slopes by 0.001 in x and 0.0005 in y; the hash term
            // roughens it.
            m->grid.CELL_ELEV(c) = 100.0 - 0.02 * x - 0.01 * y + 0.1 * rivula::testing::hash01(1, c);
            m->floodplain.OVR_DEPTH(c) = 1.0 + rivula::testing::hash01(2, c);
        }
    }
    rivula::testing::finish_setup(*m);
    // Two steps outside the clock, so that first-use costs stay out of the mean.
    rivula::testing::run_steps(*m, g, 2);
    const auto t0 = std::chrono::steady_clock::now();
    const rivula::testing::RunLog log = rivula::testing::run_steps(*m, g, steps);
    const auto t1 = std::chrono::steady_clock::now();
    // Divides by the steps the log holds rather than those asked for; the floor of 1 avoids
    // dividing by zero when the log is empty.
    return std::chrono::duration<double>(t1 - t0).count() / std::max<std::size_t>(1, log.dts.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int elements = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 200;
    const int nx = argc > 3 ? std::atoi(argv[3]) : 1000;
    // Set before both parts, so the channel and floodplain figures are comparable.
    omp_set_num_threads(1);
    auto m = channel_row(elements);
    channel_steps(*m, 5);  // warm-up
    const auto t0 = std::chrono::steady_clock::now();
    channel_steps(*m, steps);
    const auto t1 = std::chrono::steady_clock::now();
    const double channel = std::chrono::duration<double>(t1 - t0).count() / steps;
    // With 10,000 elements and 0.001 s per step, 9,999 links give about 1.0e7 updates/s.
    std::printf("channel step: %d elements, %d steps, %.3e s per step, %.3e link updates/s (1 thread)\n", elements,
                steps, channel, (elements - 1) / channel);
    const double floodplain = floodplain_seconds_per_step(nx, 10);
    // The share is the channel step over the floodplain step, not over their sum: 1 ms against 20
    // ms prints 0.05.
    std::printf("floodplain step: %d x %d wet cells, %.3e s per step (1 thread); channel share %.4f\n", nx, nx,
                floodplain, channel / floodplain);
    return 0;
}
