// Structure coupling: the structure work of one floodplain step (the floodplain
// structure discharges, the node pass and the node term the cell pass reads
// for every cell) for 100 structures on a 1000 x 1000 wet grid, against the
// cell-pass cost of reading that term. Compare the time per step with the
// floodplain step of floodplain_step_bench on the same grid.
#include <chrono>
#include <cstdio>

#include "coupling_fixture.h"
#include "structures/structure_flow.h"

int main() {
    using namespace rivula;
    using Clock = std::chrono::steady_clock;
    constexpr int COLS = 1000, ROWS = 1000, STRUCTURES = 100, STEPS = 200;
    Model m;
    structures::test::coupling_model(m, STRUCTURES, COLS, ROWS);
    m.floodplain.OVR_DEPTH.fill(1.5);
    for (int s = 1; s <= STRUCTURES; ++s) {
        structures::test::rating_rows(m, s, {{0.0f, 0.0f}, {1.0f, 6.0f}, {3.0f, 30.0f}});
        const int r = 5 + 9 * (s - 1);
        structures::test::place(m, s, r * COLS + 100 + 1, r * COLS + 108 + 1);
    }
    double sink = 0.0;
    const auto t0 = Clock::now();
    for (int step = 0; step < STEPS; ++step) {
        structures::floodplain_structure_discharges(m);
        structures::OVR_HYDFLOW(m, false);
    }
    const auto t1 = Clock::now();
    for (int step = 0; step < STEPS; ++step) {
        for (int c = 1; c <= COLS * ROWS; ++c) {
            double q = 0.0;
            structures::structure_cell_term(m, c, q);
            sink += q;
        }
    }
    const auto t2 = Clock::now();
    const double serial = std::chrono::duration<double, std::micro>(t1 - t0).count() / STEPS;
    const double cells = std::chrono::duration<double, std::micro>(t2 - t1).count() / STEPS;
    std::printf("structures %d, cells %d\n", STRUCTURES, COLS * ROWS);
    std::printf("structure pass and node pass: %.1f us per step\n", serial);
    std::printf("node term read by the cell pass (one thread): %.1f us per step (check %g)\n", cells, sink);
    return 0;
}
