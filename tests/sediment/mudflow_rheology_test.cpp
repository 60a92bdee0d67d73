// The quadratic mudflow rheology: velocities set against an independent
// evaluation of the friction-slope balance, and the rules for n and K.
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/mudflow.h"

namespace rivula::sediment {
namespace {

// English project: G 2.65, viscosity 0.0360 e^(22.1 Cv) poise, yield stress
// 0.181 e^(25.7 Cv) dyn/cm2, K from n.
MudflowRheology rheology_english() {
    MudflowRheology r;
    r.MUD_VISC_COEF = 0.0360f;
    r.MUD_VISC_EXP = 22.1f;
    r.MUD_YIELD_COEF = 0.181f;
    r.MUD_YIELD_EXP = 25.7f;
    r.SED_SPECIFIC_GRAVITY = 2.65f;
    r.MUD_LAMINAR_K = 0.0f;
    return r;
}

// Friction slope of the mixture at velocity V, written out from the model
// terms (yield, viscous, turbulent) with the exact exponent 4/3.
double rheology_friction_slope(double cv, double n, double d, double V) {
    const double c = 0.00209;
    const double eta = c * 0.0360 * std::exp(22.1 * cv);
    const double tau = c * 0.181 * std::exp(25.7 * cv);
    const double gm = (1.65 * cv + 1.0) * 62.4;
    const double K = 1460865.875 * std::pow(n, 2.381);
    return tau / (gm * d) + K * eta * V / (8.0 * gm * d * d) + n * n * V * V / (1.486 * 1.486 * std::pow(d, 4.0 / 3.0));
}

TEST(MudflowRheology, VelocityBalancesTheSlope) {
    const MudflowRheology r = rheology_english();
    struct Case {
        double cv;
        double expected;
    };
    for (const Case c : {Case{0.30, 1.15312}, Case{0.35, 0.120230}}) {
        double v = 0.0;
        MUDCALCHAN(r, 0.04, 2.0, 0.0, c.cv, 0.02, v, -0.02);
        EXPECT_NEAR(v, c.expected, 2e-5 * c.expected + 1e-6) << c.cv;
        EXPECT_NEAR(rheology_friction_slope(c.cv, 0.04, 2.0, v), 0.02, 1e-5) << c.cv;
    }
}

TEST(MudflowRheology, LaminarResistanceFromN) {
    const MudflowResult res = mudflow_velocity(rheology_english(), 0.04, 2.0, 0.30, 0.02, -0.02);
    EXPECT_NEAR(res.laminar_k, 685.670, 1e-3);
    struct Case {
        float given;
        double n;
        double expected;
    };
    // (the thresholds are single-precision numbers: 0.03 means 0.03f widened)
    const double low = static_cast<double>(0.03f);
    for (const Case c : {Case{0.0f, low, 346.0}, Case{0.0f, 0.25, 50000.0}, Case{1.0f, low, 346.0},
                         Case{2000.0f, 0.04, 2000.0}}) {
        MudflowRheology r = rheology_english();
        r.MUD_LAMINAR_K = c.given;
        EXPECT_DOUBLE_EQ(mudflow_velocity(r, c.n, 2.0, 0.3, 0.02, -0.02).laminar_k, c.expected) << c.n;
    }
}

TEST(MudflowRheology, StiffMixtureOnAMildSlopeStands) {
    double v = 1.0;
    MUDCALCHAN(rheology_english(), 0.04, 1.0, 0.0, 0.35, 0.02, v, -0.02);
    EXPECT_EQ(v, 0.0);
    MUDCALCHAN(rheology_english(), 0.04, 2.0, 0.0, 0.35, 0.0, v, 0.0);
    EXPECT_EQ(v, 0.0);
}

TEST(MudflowRheology, SlopeSignGivesTheDirection) {
    double down = 0.0;
    double up = 0.0;
    MUDCALCHAN(rheology_english(), 0.04, 2.0, 0.0, 0.30, 0.02, down, -0.02);
    MUDCALCHAN(rheology_english(), 0.04, 2.0, 0.0, 0.30, 0.02, up, 0.02);
    EXPECT_GT(down, 0.0);
    EXPECT_EQ(up, -down);
}

TEST(MudflowRheology, WithoutViscosityAndYieldItIsManning) {
    MudflowRheology r = rheology_english();
    r.MUD_VISC_COEF = 0.0f;
    r.MUD_YIELD_COEF = 0.0f;
    double v = 0.0;
    MUDCALCHAN(r, 0.04, 2.0, 0.0, 0.30, 0.02, v, -0.02);
    EXPECT_NEAR(v, 8.3389, 5e-4);
    const double manning = 1.486 / 0.04 * std::pow(2.0, 2.0 / 3.0) * std::sqrt(0.02);
    EXPECT_NEAR(v / manning, 1.0, 2e-4);
}

TEST(MudflowRheology, HyperconcentrationRaisesN) {
    struct Case {
        double cv;
        double factor;
    };
    for (const Case c : {Case{0.30, 1.0}, Case{static_cast<double>(0.53105f), 1.0}, Case{0.555, 1.3465},
                         Case{static_cast<double>(0.615f), 100.0}, Case{0.7, 100.0}}) {
        EXPECT_NEAR(mud_n_factor(c.cv), c.factor, 1e-5) << c.cv;
        double mud_n = 0.0;
        MUDCALFP(rheology_english(), c.cv, 0.04f, 2.0, -0.02, mud_n);
        EXPECT_NEAR(mud_n, static_cast<double>(0.04f) * c.factor, 1e-6) << c.cv;
    }
    // Just above the first row the factor stays within 4.3 per cent.
    EXPECT_LT(mud_n_factor(0.534), 1.043);
    EXPECT_GT(mud_n_factor(0.534), 1.0);
}

TEST(MudflowRheology, DegenerateValuesGiveNoFlow) {
    struct Case {
        double n, depth;
    };
    for (const Case c : {Case{0.04, 0.0}, Case{0.04, -1.0}, Case{0.0, 2.0}, Case{-0.04, 2.0}}) {
        const MudflowResult res = mudflow_velocity(rheology_english(), c.n, c.depth, 0.3, 0.02, -0.02);
        EXPECT_EQ(res.velocity, 0.0) << c.n << " " << c.depth;
        EXPECT_TRUE(std::isfinite(res.discriminant));
    }
    // A concentration of exactly 1 gives a finite answer.
    const MudflowResult full = mudflow_velocity(rheology_english(), 0.04, 2.0, 1.0, 0.02, -0.02);
    EXPECT_TRUE(std::isfinite(full.velocity));
}

TEST(MudflowRheology, FloodplainInterfaceVelocityFollowsTheSlope) {
    // S positive: the second cell's surface is higher, so the mixture flows back to the first.
    double mud_n = 0.0;
    const double v = MUDCALFP(rheology_english(), 0.30, 0.04f, 2.0, 0.02, mud_n);
    double ref = 0.0;
    MUDCALCHAN(rheology_english(), static_cast<double>(0.04f), 2.0, 0.0, 0.30, 0.02, ref, -0.02);
    EXPECT_EQ(v, -ref);
}

}  // namespace
}  // namespace rivula::sediment
