// The gravity-wave response of the explicit floodplain step, against the
// closed form of the linearised scheme.
//
// For small velocities the momentum equation of an interface reduces to
// V' = V - g DT S (local acceleration and the slope; the convective and
// friction terms are of second order in V), and the continuity of a cell adds
// DT / A x sum over its eight sides of W D V. With all eight widths 0.4142
// cell sizes, sides L = cell size and diagonals L = 1.41421 cell sizes, a
// pattern of columns alternating +h0 / -h0 (the fastest mode of the grid)
// changes an inner cell in one step by
//   -g D DT^2 / cs^2 x 0.4142 x 2 x (2 + 2 x 1.41421) h0 = -kappa h0,
//   kappa = 4 g D DT^2 / cs^2,
// and later steps follow h(n+1) = (2 - kappa) h(n) - h(n-1). The pattern stays
// bounded while kappa <= 4, i.e. DT <= cs / sqrt(g D), and grows by the root
// of z^2 - (2 - kappa) z + 1 = 0 beyond it, changing sign every step.
//
// The step control does not watch this bound: its wave speed is the velocity
// alone below a Froude number of 0.25 and nothing is tested below 1 ft/s, so
// a still pond can be stepped past it. This is how the closed basins of the
// bridge_basins fixture (13.5 ft of water, 20 ft cells, bound 0.96 s) swing
// every step; there the small-grid blend towards the Manning velocity adds
// its own, DT-squared sized, swing.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "physics_runs.h"

namespace rivula::testing {
namespace {

constexpr double GRAVITY_WAVE_G = 32.174;        // ft/s2, the English gravity of the scheme
constexpr double GRAVITY_WAVE_DEPTH = 13.5;      // ft, mean depth
constexpr double GRAVITY_WAVE_H0 = 0.05;         // ft, starting amplitude of the pattern
constexpr float GRAVITY_WAVE_CELL = 20.0f;       // ft

struct GravityWaveCase {
    const char* name;
    double dt;          // s, held fixed
    double kappa;       // 4 g D DT^2 / cs^2, by hand
};

void PrintTo(const GravityWaveCase& c, std::ostream* os) { *os << c.name; }

// kappa = 4 x 32.174 x 13.5 x DT^2 / 400 = 4.34349 DT^2; the bound is DT = 0.9597 s.
const GravityWaveCase gravity_wave_cases[] = {
    {"HalfSecond", 0.5, 1.0859},      // bounded, far from the bound
    {"BelowTheBound", 0.9, 3.5182},   // bounded, close to the bound
    {"AboveTheBound", 1.2, 6.2546},   // grows about fourfold per step
};

class GravityWaveBound : public ::testing::TestWithParam<GravityWaveCase> {};

TEST_P(GravityWaveBound, TwoStepsFollowTheLinearisedScheme) {
    const OneThread one_thread;
    const GravityWaveCase& wc = GetParam();
    GridSpec g;
    g.nx = 101;
    g.ny = 100;
    g.cell_size = GRAVITY_WAVE_CELL;
    g.manning_n = 0.04;
    g.tol = 0.01;
    g.first_dt = wc.dt;
    g.time_accel = 1e-12;  // the step stays at DT
    Model m;
    build_grid(m, g);
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            m.floodplain.OVR_DEPTH(cell_of(g, x, y)) = GRAVITY_WAVE_DEPTH + (x % 2 == 0 ? GRAVITY_WAVE_H0 : -GRAVITY_WAVE_H0);
        }
    }
    finish_setup(m);
    // kappa from its parts, as a check of the table
    const double cs = GRAVITY_WAVE_CELL;
    EXPECT_NEAR(4.0 * GRAVITY_WAVE_G * GRAVITY_WAVE_DEPTH * wc.dt * wc.dt / (cs * cs), wc.kappa, 1e-4);

    const int inner = cell_of(g, 50, 50);  // column 50 starts at +h0
    const RunLog first = run_steps(m, g, 1);
    const double h1 = m.floodplain.OVR_DEPTH(inner) - GRAVITY_WAVE_DEPTH;
    const RunLog second = run_steps(m, g, 1);
    const double h2 = m.floodplain.OVR_DEPTH(inner) - GRAVITY_WAVE_DEPTH;

    const double k = wc.kappa;
    const double h1_hand = (1.0 - k) * GRAVITY_WAVE_H0;
    const double h2_hand = (2.0 - k) * h1_hand - GRAVITY_WAVE_H0;
    // The iteration of the momentum equation stops within 0.01 ft/s of its root
    // (the first step's velocity g DT 2 h0 / cs is 0.08-0.19 ft/s), and in the
    // second step above the bound the V^2 terms take a few per cent (V near
    // 1.2 ft/s against L / DT = 16.7 ft/s).
    EXPECT_NEAR(h1, h1_hand, 0.03 * std::fabs(h1_hand) + 0.001) << wc.name;
    EXPECT_NEAR(h2, h2_hand, 0.05 * std::fabs(h2_hand) + 0.002) << wc.name;
    // Neither step is refused, whatever the swing: the velocities stay far below
    // a quarter of the celerity sqrt(g D) = 20.8 ft/s.
    EXPECT_EQ(first.failures + second.failures, 0) << wc.name;
}

INSTANTIATE_TEST_SUITE_P(Steps, GravityWaveBound, ::testing::ValuesIn(gravity_wave_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rivula::testing
