// Street step benchmark: the street work of one step (the link discharges,
// continuity and stability of STREET, the accepted-step update and the
// street-floodplain exchange) of 10,000 street elements in a wet 1000 x 1000
// grid, against the floodplain step of the same grid, both on one thread.
//
//   street_step_bench [street_rows] [steps] [nx]
//
// The grid is the gently tilted, wet plane of the floodplain benchmark
// (harness of the floodplain tests), 20 ft cells with 1.0 to 1.2 ft of water.
// East-west streets 8 ft wide run along `street_rows` evenly spaced rows
// (default 10, which gives 10 x 1000 = 10,000 street elements), a curb height
// below the plane (without the bumps of the cells), their water as high as that
// of their cells. A street step attempt whose stability test fails halves the
// step (counted and not accepted); an accepted one lets it grow by 5 % up to
// 0.5 s. The floodplain step is then timed on the same grid.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "channel/street.h"
#include "common/directions.h"
#include "harness.h"
#include "wet_plane.h"
#include "model/model.h"

namespace {

using rivula::Model;
using rivula::testing::GridSpec;

constexpr float STREET_BENCH_WIDTH = 8.0f;   // ft
constexpr float STREET_BENCH_CURB = 0.5f;    // ft
constexpr double STREET_BENCH_DT = 0.5;      // s

std::unique_ptr<Model> wet_plane(const GridSpec& g) {
    auto m = std::make_unique<Model>();
    rivula::testing::build_grid(*m, g);
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            const int c = rivula::testing::cell_of(g, x, y);
            m->grid.CELL_ELEV(c) = rivula::bench::wet_plane_elevation(x, y) + 0.1 * rivula::testing::hash01(1, c);
            m->floodplain.OVR_DEPTH(c) = 1.0 + 0.2 * rivula::testing::hash01(2, c);
        }
    }
    rivula::testing::finish_setup(*m);
    return m;
}

// East-west streets along `rows` evenly spaced rows, one element per cell,
// numbered in cell order.
void add_streets(Model& m, const GridSpec& g, int rows) {
    const int spacing = std::max(1, g.ny / rows);
    const int count = std::min(rows, g.ny) * g.nx;
    m.control.STREET_SWITCH = 1;
    m.control.STR_COURANT_NUMBER = 0.6f;
    m.driver.STR_MIN_FLOW_DEPTH = 0.03f;
    m.street.STR_ELEMENT_OF_CELL.assign(static_cast<std::size_t>(g.nx) * g.ny, 0);
    m.street.STREET_ELEMENT_COUNT = count;
    rivula::channel::ALLOCSTR(m, count);
    auto& st = m.street;
    const float half_strip = 0.5f * g.cell_size * STREET_BENCH_WIDTH;
    int e = 0;
    for (int r = 0; r < rows && r * spacing + spacing / 2 < g.ny; ++r) {
        const int y = r * spacing + spacing / 2;
        for (int x = 0; x < g.nx; ++x) {
            const int c = rivula::testing::cell_of(g, x, y);
            ++e;
            st.IGRIDN(e) = c;
            st.STR_ELEMENT_OF_CELL(c) = e;
            st.STR_CURB_HEIGHT(e) = STREET_BENCH_CURB;
            st.STR_MANNING_N(e) = 0.02;
            st.STR_MANNING_N_ORIG(e) = 0.02;
            // the street follows the plane without the bumps of its cells
            st.STR_ELEV(e) = static_cast<float>(rivula::bench::wet_plane_elevation(x, y)) - STREET_BENCH_CURB;
            st.STR_SURFACE_AREA(e) = 0.0;
            for (int d : {rivula::DIR_EAST, rivula::DIR_WEST}) {
                if (m.grid.NEIGHBOR(c, d) == 0) continue;
                st.STR_DIR_FLAG(e, d) = 1;
                st.WIDR(e, d) = STREET_BENCH_WIDTH;
                st.STR_SURFACE_AREA(e) += half_strip;
            }
            // the water in the street stands as high as on its cell
            st.STR_DEPTH(e) = m.floodplain.OVR_DEPTH(c) + m.grid.CELL_ELEV(c) - static_cast<double>(st.STR_ELEV(e));
        }
    }
    st.STREET_ELEMENT_COUNT = e;
    rivula::channel::build_street_lists(m);
    rivula::channel::street_starting_values(m);
}

struct StreetSteps {
    int accepted = 0;
    int failed = 0;
};

// Step attempts with a simple step control: a failed attempt halves the step,
// an accepted one lets it grow by 5 % up to STREET_BENCH_DT.
StreetSteps street_steps(Model& m, int steps) {
    StreetSteps s;
    for (int i = 0; i < steps; ++i) {
        m.driver.STR_STABILITY_CODE = -1.0f;
        rivula::channel::STR_INIT(m);
        rivula::channel::zero_street_step_tables(m);
        if (rivula::channel::STREET(m)) {
            ++s.failed;
            m.clock.DT = std::max(0.01, 0.5 * m.clock.DT);
            continue;
        }
        rivula::channel::street_accepted_step(m);
        rivula::channel::INTER_STREET(m);
        ++s.accepted;
        m.clock.DT = std::min(STREET_BENCH_DT, 1.05 * m.clock.DT);
    }
    return s;
}

double street_volume(const Model& m) {
    double v = 0.0;
    for (int e = 1; e <= m.street.STREET_ELEMENT_COUNT; ++e) v += m.street.STR_DEPTH(e) * m.street.STR_SURFACE_AREA(e);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    const int nx = argc > 3 ? std::max(8, std::atoi(argv[3])) : 1000;
    omp_set_num_threads(1);
    const GridSpec g = rivula::bench::wet_plane_spec(nx);
    auto m = wet_plane(g);
    add_streets(*m, g, rows);
    m->clock.DT = STREET_BENCH_DT;
    street_steps(*m, 5);  // warm-up
    const double before = street_volume(*m);
    const auto t0 = std::chrono::steady_clock::now();
    const StreetSteps s = street_steps(*m, steps);
    const auto t1 = std::chrono::steady_clock::now();
    const double street = std::chrono::duration<double>(t1 - t0).count() / steps;
    std::printf("street step: %d street elements, %d street links, %d step attempts (%d failed the stability test, "
                "last step %.3f s), %.3e s per attempt (1 thread); street volume %.1f -> %.1f ft3\n",
                m->street.STREET_ELEMENT_COUNT, static_cast<int>(m->street.STR_LINK_IFACES.size()), steps, s.failed,
                m->clock.DT, street, before, street_volume(*m));
    rivula::testing::run_steps(*m, g, 2);  // warm-up
    const auto f0 = std::chrono::steady_clock::now();
    const rivula::testing::RunLog log = rivula::testing::run_steps(*m, g, 10);
    const auto f1 = std::chrono::steady_clock::now();
    const double floodplain =
        std::chrono::duration<double>(f1 - f0).count() / static_cast<double>(std::max<std::size_t>(1, log.dts.size()));
    std::printf("floodplain step: %d x %d wet cells, %.3e s per step (1 thread); street share %.4f\n", nx, nx,
                floodplain, street / floodplain);
    return 0;
}
