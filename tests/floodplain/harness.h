// A rectangular grid model for the floodplain routing tests and benchmark.
//
// Cells are numbered row by row from the north-west corner: column x (0 west)
// and row y (0 north) is cell y * nx + x + 1. The neighbour table, the
// interface list (cells in order; per cell its sides, then the diagonals
// between its side neighbours), the side widths and the per-cell tables the
// routing reads are built here, so the tests need nothing but this folder and
// the floodplain library. A small time loop with the floodplain step control
// (shorter step after a failure, growth after an accepted step) drives runs.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "floodplain/floodplain.h"
#include "model/model.h"

namespace rivula::testing {

struct GridSpec {
    int nx = 10;
    int ny = 10;
    float cell_size = 100.0f;
    int units = 0;               // 0 English, 1 metric
    double manning_n = 0.05;
    float shallow_n = 0.0f;
    double tol = 0.01;           // TOL and every CELL_TOL
    float depth_change_tol = 0.0f;
    float courant_fp = 0.6f;
    float froudl = 0.0f;
    float manning_n_adjust = 0.0f;
    double time_accel = 0.1;
    int small_grid_mode = 0;
    double first_dt = 1.0;
};

// Column and row of a cell, and the cell of a column and row.
inline int cell_of(const GridSpec& g, int x, int y) { return y * g.nx + x + 1; }

// Builds the grid with flat ground at elevation 0; set CELL_ELEV and OVR_DEPTH
// afterwards and call finish_setup.
void build_grid(Model& m, const GridSpec& g);
// Cuts the cells out of the grid built by build_grid (holes in the domain: they keep
// their numbers but have no neighbours), with the side widths and the interface
// list of what is left; call before finish_setup.
void cut_out_cells(Model& m, const GridSpec& g, const std::vector<int>& cells);
// Water surfaces from the depths, interface lengths and the routing set-up.
void finish_setup(Model& m);

// The result of a run of accepted steps.
struct RunLog {
    std::vector<double> dts;   // DT of every accepted step
    int attempts = 0;
    int failures = 0;
    int courant_failures = 0;
    int evacuations = 0;       // cells with a negative-volume event
    int min_step_hits = 0;     // failures with DT below DT_MIN
    double routing_seconds = 0.0;  // wall time inside the routing step (OVRLAND) of every attempt
};

// Runs step attempts until `accepted` steps were accepted (floodplain only).
// `before_step` runs before every attempt (sources of the step). After every
// accepted step the side velocities are copied into the previous ones, or,
// when `after_accepted` is given, it runs in place of that copy (a test whose
// maxima pass makes the copy).
RunLog run_steps(Model& m, const GridSpec& g, int accepted, const floodplain::RoutingHooks& hooks = {},
                 const std::function<void(Model&)>& before_step = {},
                 const std::function<void(Model&)>& after_accepted = {});

// A plane falling 0.02 ft a cell to the east with bumps of up to 0.05 ft, the
// `wet_columns` western columns holding 0.5 to 1 ft of water that runs east over
// dry ground; rain switched on (IRAIN), set up for the routing.
void pour_sloping_plane(Model& m, const GridSpec& g, int wet_columns);

// Rain of `depth` (ft) a step on every cell while `falling`. With `runs`, the
// rain pass runs in every step, adding nothing while the rain does not fall.
class StepRain : public floodplain::RoutingHooks {
public:
    StepRain(Model& m, double depth, bool runs = true) : m_(m), depth_(depth) { on.rain = runs; }
    void rain(int c) const override {
        if (falling) m_.floodplain.OVR_VOLUME_CHANGE(c) += depth_ * m_.floodplain.OVR_SURFACE_AREA(c);
    }
    bool falling = false;

private:
    Model& m_;
    double depth_;
};

// Whether two tables hold the same values, bit for bit (a NaN equals itself, -0 is not +0).
template <class T>
bool same_bits(const T& a, const T& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(*a.data())) == 0;
}

// Total water volume on the grid (depth x surface area, summed in cell order).
double total_volume(const Model& m);

// A deterministic pseudo-random number in [0, 1) from a seed and an index.
double hash01(std::uint64_t seed, std::uint64_t i);

}  // namespace rivula::testing
