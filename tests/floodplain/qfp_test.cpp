// The interface discharge QFP and the interface roughness rules, case by case.
#include <gtest/gtest.h>

#include <cmath>

#include "floodplain/qfp.h"
#include "harness.h"

namespace rivula::floodplain {
namespace {

RoutingParams params(int units = 0) {
    RoutingParams p;
    p.UNITS_SWITCH = units;
    p.MANNING_CONST = units == 1 ? 1.0 : 1.486;
    p.GRAVITY = units == 1 ? 9.8141 : 32.174;
    p.SMALL_DEPTH_VEL = units == 1 ? 0.03f : 0.1f;
    p.CONVERGENCE_REPORT_DEPTH = units == 1 ? 0.3f : 1.0f;
    p.CONVERGENCE_REPORT_V = units == 1 ? 0.3f : 1.0f;
    p.HYDRAULIC_DEPTH_MIN = units == 1 ? 0.03f : 0.1f;
    p.thresholds = unit_thresholds(units);
    p.CELL_SIZE = 100.0f;
    p.DT = 1.0;
    return p;
}

// Two wet cells of depth h whose ground falls by drop from a to b.
QfpInput pair(double h, double drop, double L, double n) {
    QfpInput in;
    in.Ea = 100.0;
    in.Eb = 100.0 - drop;
    in.Ra = h;
    in.Rb = h;
    in.Wa = in.Ea + in.Ra;
    in.Wb = in.Eb + in.Rb;
    in.D = h;
    in.L = L;
    in.W = 0.4142136 * 100.0;
    in.na = n;
    in.nb = n;
    in.depth_a = h;
    in.tol_a = 0.01;
    in.tol_b = 0.01;
    in.has_upstream = true;
    in.has_downstream = true;
    return in;
}

// Steady uniform flow: with the previous velocity (and the upstream velocity)
// equal to the Manning velocity, the momentum equation balances friction against
// the slope at that velocity, so the iteration returns it.
struct UniformCase {
    int units;
    double L;       // side or diagonal length
    double drop;    // ground fall from a to b (negative: b is higher)
    double n;
    float adjust;   // MANNING_N_ADJUST
};

class UniformFlow : public ::testing::TestWithParam<UniformCase> {};

TEST_P(UniformFlow, ManningVelocityIsReturned) {
    const UniformCase c = GetParam();
    RoutingParams p = params(c.units);
    p.MANNING_N_ADJUST = c.adjust;
    QfpInput in = pair(2.0, c.drop, c.L, c.n);

    // From rest the water accelerates towards the Manning velocity.
    const QfpResult rest = QFP(in, p);
    const double vm = rest.Vd;
    ASSERT_NE(vm, 0.0);
    EXPECT_EQ(vm > 0.0, c.drop > 0.0);  // downhill from a to b is positive
    EXPECT_LT(std::fabs(rest.V), std::fabs(vm));
    if (c.adjust <= -98.0f) {
        EXPECT_FLOAT_EQ(rest.n, static_cast<float>(c.n));
    }

    // Previous velocity a to b = vm, upstream velocity = vm.
    in.prev_ad = -vm;
    in.prev_up_d = -vm;
    in.prev_bd = -vm;
    const QfpResult r = QFP(in, p);
    EXPECT_TRUE(r.converged);
    EXPECT_NEAR(r.V, vm, 1e-6 * std::fabs(vm));
    EXPECT_DOUBLE_EQ(r.Q, r.D * in.W * r.V);
    EXPECT_FALSE(r.report);
}

INSTANTIATE_TEST_SUITE_P(Cases, UniformFlow,
                         ::testing::Values(UniformCase{0, 100.0, 0.1, 0.04, 0.0f},
                                           UniformCase{0, 141.421, 0.3, 0.06, 0.0f},
                                           UniformCase{0, 100.0, -0.1, 0.04, 0.0f},
                                           UniformCase{0, 100.0, 0.05, 0.025, -98.0f},
                                           UniformCase{1, 30.0, 0.02, 0.05, 0.0f},
                                           UniformCase{1, 42.4263, -0.04, 0.035, 0.0f}));

TEST(Qfp, EqualWaterSurfacesTakeTheSmallestPositiveSlope) {
    RoutingParams p = params();
    QfpInput in = pair(1.0, 0.0, 100.0, 0.04);
    const QfpResult r = QFP(in, p);
    EXPECT_EQ(r.S, static_cast<double>(1.0e-5f));
    EXPECT_LT(r.Vd, 0.0);  // a zero slope counts as positive: a little water from b to a
    EXPECT_LE(r.V, 0.0);
    EXPECT_LE(r.Q, 0.0);

    // Different ground, same water surface.
    QfpInput in2 = pair(1.0, 0.0, 100.0, 0.04);
    in2.Eb = 100.5;
    in2.Rb = 0.5;
    in2.Wb = in2.Eb + in2.Rb;
    EXPECT_EQ(QFP(in2, p).S, static_cast<double>(1.0e-5f));

    // A tiny fall from a to b keeps its sign.
    QfpInput in3 = pair(1.0, 0.0, 100.0, 0.04);
    in3.Wb = in3.Wa - 0.0004;
    EXPECT_EQ(QFP(in3, p).S, -static_cast<double>(1.0e-5f));

    // In the small-grid mode a nearly flat interface carries nothing.
    p.SMALL_GRID_MODE = 2;
    const QfpResult flat = QFP(in, p);
    EXPECT_EQ(flat.V, 0.0);
    EXPECT_EQ(flat.Q, 0.0);
    EXPECT_EQ(flat.S, static_cast<double>(1.0e-5f));
    EXPECT_FALSE(flat.n_set);
}

TEST(Qfp, DryUpstreamCellNeverSends) {
    const RoutingParams p = params();
    // a is dry (depth at its tolerance) and higher; the previous flow ran a to b.
    QfpInput in = pair(0.01, 1.0, 100.0, 0.04);
    in.Rb = 2.0;
    in.Wb = in.Eb + in.Rb;
    in.Wa = in.Ea + in.Ra;
    in.D = 0.5 * (in.Ra + in.Rb);
    in.prev_ad = -3.0;
    const QfpResult r = QFP(in, p);
    EXPECT_EQ(r.V, 0.0);
    EXPECT_EQ(r.Q, 0.0);

    // The same with b dry and lower: b receives.
    QfpInput in2 = pair(2.0, 1.0, 100.0, 0.04);
    in2.Rb = 0.0;
    in2.Wb = in2.Eb;
    in2.D = 1.0;
    const QfpResult r2 = QFP(in2, p);
    EXPECT_GT(r2.V, 0.0);
    EXPECT_GT(r2.Q, 0.0);
}

TEST(Qfp, FlowDepthIsLimitedByTheDepthOnTheHigherGround) {
    const RoutingParams p = params();
    // Water flows down from a (ground 100, depth 0.5) to b (ground 99, depth 3).
    QfpInput in = pair(0.5, 1.0, 100.0, 0.04);
    in.Rb = 3.0;
    in.Wb = in.Eb + in.Rb;  // 102 > 100.5: the water flows from b up onto a
    in.D = 0.5 * (in.Ra + in.Rb);
    // dE < 0, S > 0: D = min(1.75, 0.5 x (0.5 + 102 - 100)) = 1.25
    EXPECT_DOUBLE_EQ(QFP(in, p).D, 1.25);
    // Flow down from a onto lower b: D = min(mean, Ra).
    QfpInput in2 = pair(0.5, 1.0, 100.0, 0.04);
    in2.Rb = 0.2;
    in2.Wb = in2.Eb + in2.Rb;
    in2.D = 0.35;
    EXPECT_DOUBLE_EQ(QFP(in2, p).D, 0.35);
    in2.D = 0.7;
    EXPECT_DOUBLE_EQ(QFP(in2, p).D, 0.5);
}

TEST(Qfp, TinyDischargeKeepsItsValueButNoVelocity) {
    const RoutingParams p = params();
    QfpInput in = pair(1.0, 0.5, 100.0, 0.04);
    in.W = 1.0e-7;
    const QfpResult r = QFP(in, p);
    EXPECT_NE(r.Q, 0.0);
    EXPECT_LE(std::fabs(r.Q), 0.0001);
    EXPECT_EQ(r.V, 0.0);
}

// Rules 3 to 5 of the interface roughness.
struct RoughCase {
    int units;
    float n, sn;
    double D;
    bool depth_dependent;
    float expected;
};

class Roughness : public ::testing::TestWithParam<RoughCase> {};

TEST_P(Roughness, Table) {
    const RoughCase c = GetParam();
    EXPECT_NEAR(interface_roughness(c.n, c.sn, c.D, c.depth_dependent, c.units, unit_thresholds(c.units)), c.expected,
                2e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Roughness,
    ::testing::Values(
        RoughCase{0, 0.02f, 0.1f, 0.2, false, 0.1f},        // D = 0.2 ft: full shallow n
        RoughCase{0, 0.02f, 0.1f, 0.1, false, 0.1f},
        RoughCase{0, 0.12f, 0.1f, 0.1, false, 0.12f},       // a higher n stays
        RoughCase{0, 0.04f, 0.1f, 0.5, false, 0.05f},       // D = 0.5 ft: sn / 2
        RoughCase{0, 0.02f, 0.1f, 0.35, false, 0.075f},     // half-way
        RoughCase{0, 0.06f, 0.1f, 0.35, false, 0.06f},      // n above sn / 2 keeps its n
        RoughCase{0, 0.02f, 0.005f, 0.1, false, 0.02f},     // shallow n 0.005: rule off
        RoughCase{1, 0.01f, 0.1f, 0.1499, false, 0.0850167f},  // metric: towards 0.85 sn at 0.15 m
        RoughCase{1, 0.01f, 0.1f, 0.151, false, 0.01f},     // metric: beyond 0.15 m
        RoughCase{0, 0.02f, 0.0f, 0.6, true, 0.0235988f},   // 1.5 n e^-0.4D
        RoughCase{0, 0.02f, 0.0f, 1.2, true, 0.02f},        // beyond 1.0137 ft no raise
        RoughCase{0, 0.05f, 0.0f, 2.0, true, 0.0574449f},   // 1.5 n e^-0.4D/3
        RoughCase{0, 0.05f, 0.0f, 3.0, true, 0.05f},        // 3 ft is outside the range
        RoughCase{0, 0.02f, 0.0f, 0.6, false, 0.02f},       // MANNING_N_ADJUST -98: off
        RoughCase{1, 0.05f, 0.0f, 0.8, true, 0.0734266f},   // metric: both forms, the second on the raised n
        RoughCase{1, 0.02f, 0.0f, 0.2, true, 0.0276935f},   // metric: 0.15 < D < 1, any n
        RoughCase{0, 1.5f, 0.0f, 0.3, true, 0.99f}));       // the cap

TEST(Qfp, BlockedAndPartlyBlockedCellsSetTheInterfaceN) {
    RoutingParams p = params();
    p.MANNING_N_ADJUST = -98.0f;
    QfpInput in = pair(1.0, 0.5, 100.0, 0.04);
    EXPECT_FLOAT_EQ(QFP(in, p).n, 0.04f);
    in.free_b = 0.25;
    EXPECT_FLOAT_EQ(QFP(in, p).n, 0.3f);
    in.free_b = 1.0;
    p.BLOCKED_CELL_RAIN_SWITCH = 1;
    in.area_b = 0.005;
    in.na = in.nb = 2.0;  // capped at 0.99 before the blocked-cell rule
    EXPECT_FLOAT_EQ(QFP(in, p).n, 0.03f);
    in.free_a = 0.1;
    EXPECT_FLOAT_EQ(QFP(in, p).n, 0.3f);
}

TEST(Qfp, ReservoirInterfacesUseTheLaminarAndTransitionLaws) {
    RoutingParams p = params();
    p.RESERVOIR_COUNT = 1;
    p.CELL_SIZE = 1.0f;
    // Deeper than the cell size with |S| < 0.0002: the laminar velocity, without iteration.
    QfpInput in = pair(2.0, 0.0, 100.0, 0.04);
    in.Wb = in.Wa - 0.01;  // S = -0.0001
    in.reservoir_pair = true;
    const QfpResult r = QFP(in, p);
    EXPECT_EQ(r.regime, 2);
    const double aS = 0.0001;
    const double x = std::max(static_cast<double>(0.05f), 0.5 - aS - 0.0004f * 2.0);
    const double expected = (1.486 / static_cast<double>(r.n)) * std::pow(aS, 1.55f - x) * std::pow(2.0, x);
    EXPECT_NEAR(r.V, expected, 1e-12);
    in.prev_ad = -5.0;  // the previous velocity plays no part
    EXPECT_EQ(QFP(in, p).V, r.V);
    // the reservoir pair has no depth-dependent n
    EXPECT_FLOAT_EQ(r.n, 0.04f);

    // Shallower than the cell size: regime 1, then the dynamic wave.
    p.CELL_SIZE = 100.0f;
    EXPECT_EQ(QFP(in, p).regime, 1);
}

// Interfaces fed by a strong upstream velocity do not converge in five
// iterations; their estimate, report and sign-conflict flags follow the rules.
TEST(Qfp, NonConvergentInterfacesAreEstimatedAndReported) {
    RoutingParams p = params();
    p.DT = 0.5;
    int nonconverged = 0;
    int reports = 0;
    int conflicts = 0;
    for (int i = 0; i < 4000; ++i) {
        QfpInput in = pair(0.5 + 4.0 * testing::hash01(5, i), 0.0, 20.0, 0.02 + 0.1 * testing::hash01(9, i));
        in.Rb = 0.5 + 4.0 * testing::hash01(6, i);
        in.Ea = 3.0 * testing::hash01(7, i);
        in.Eb = 3.0 * testing::hash01(8, i);
        in.Wa = in.Ea + in.Ra;
        in.Wb = in.Eb + in.Rb;
        in.D = 0.5 * (in.Ra + in.Rb);
        in.depth_a = in.Ra;
        in.W = 8.28;
        in.prev_ad = 20.0 * (testing::hash01(10, i) - 0.5);
        in.prev_up_d = 200.0 * (testing::hash01(11, i) - 0.5);
        in.prev_bd = 200.0 * (testing::hash01(12, i) - 0.5);
        const QfpResult r = QFP(in, p);
        if (r.converged || r.stalled || r.regime != 0 || std::fabs(r.Vd) < 0.01) continue;
        ++nonconverged;
        const double vp = -in.prev_ad;
        const double estimate = std::fabs(vp) >= 0.1f ? r.last_iterate + 0.15f * vp : 0.15f * r.Vd + 0.85f * vp;
        const bool report = in.Ra > 1.0 && std::fabs(estimate) > 1.0;
        EXPECT_EQ(r.report, report);
        if (!r.report) continue;
        ++reports;
        EXPECT_DOUBLE_EQ(r.estimate, estimate);
        EXPECT_DOUBLE_EQ(r.Vp, vp);
        EXPECT_EQ(r.sign_conflict, (estimate > 0.0 && vp < 0.0) || (estimate < 0.0 && vp > 0.0));
        conflicts += r.sign_conflict ? 1 : 0;

        // Small-grid mode 2 keeps no estimate and reports nothing.
        RoutingParams p2 = p;
        p2.SMALL_GRID_MODE = 2;
        const QfpResult r2 = QFP(in, p2);
        if (!r2.converged) {
            EXPECT_FALSE(r2.report);
        }
    }
    EXPECT_GT(nonconverged, 10);
    EXPECT_GT(reports, 5);
    EXPECT_GT(conflicts, 0);
}

TEST(Qfp, SignConflictRaisesNByATenthUpToThreeTenths) {
    EXPECT_NEAR(sign_conflict_raise(0.05), 0.15, 1e-7);
    EXPECT_NEAR(sign_conflict_raise(sign_conflict_raise(0.05)), 0.25, 1e-7);
    EXPECT_NEAR(sign_conflict_raise(0.25), 0.3, 1e-7);
    EXPECT_NEAR(sign_conflict_raise(0.45), 0.3, 1e-7);  // an n above 0.3 drops to 0.3
}

}  // namespace
}  // namespace rivula::floodplain
