// Bridge discharge in each flow regime against the equations worked by hand
// for the rectangular opening of the fixture (50 ft wide, bed 100, low chord
// 108, deck 112, length 30, approach 60, Manning n 0.035 at the bridge and 0.04
// upstream).
#include <gtest/gtest.h>

#include <cmath>

#include "bridge_fixture.h"

namespace rivula::structures::test {
namespace {

using testing::ProjectDir;

double relative(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-12); }

BridgeFlow run(Model& m, float q, float r, double yu, double yt) { return BRIDGE(m, 1, q, r, yu, yt); }

// Free-surface flow with the overall coefficient 0.8 given: headwater 105,
// tailwater 104.5, fall at the bridge 0.5 x 30/60 = 0.25, depth at the bridge
// 4.75. Au = 250, Pu = 60, Ac = 237.5, Pc = 59.5;
// Ku = 1.486/0.04 x 250 x (250/60)^0.667 = 24060.13, Kc = 1.486/0.035 x 237.5 x
// (237.5/59.5)^0.667 = 25385.12; alpha = 1 - 0.64 (237.5/250)^2 + 2 x 32.174 x
// 0.8 (237.5/Kc)^2 (30 + 60 Kc/Ku) = 0.842831; Q = 8.02 x 0.8 x 237.5 x
// sqrt(0.25/alpha) = 829.904 cfs.
TEST(BridgeDischarge, FreeSurfaceWithAGivenCoefficient) {
    ProjectDir dir;
    BridgeLines l;
    l.user_coef = 0.8;
    auto m = one_bridge(dir, l);
    const BridgeFlow f = run(*m, 105.0f, 104.5f, 5.0, 4.5);
    EXPECT_LT(relative(f.discharge, 829.9036), 2e-6) << f.discharge;
    EXPECT_EQ(f.velocity, 0.0);
    const BridgeState& br = m->bridge;
    EXPECT_DOUBLE_EQ(br.BRIDGE_Q_FREE(1), f.discharge);
    EXPECT_NEAR(br.BRIDGE_UP_AREA(1), 250.0, 1e-9);
    EXPECT_NEAR(br.BRIDGE_CN_AREA(1), 237.5, 1e-9);
    EXPECT_NEAR(br.BRIDGE_COEF_OVERALL(1), 0.8f, 1e-12);
    EXPECT_EQ(br.BRIDGE_Q_PRESSURE(1), 0.0);
    // a coefficient above 1 given on the bridge line is used as 1
    m->bridge.BRIDGE_USER_COEF(1) = 1.3f;
    run(*m, 105.0f, 104.5f, 5.0, 4.5);
    EXPECT_EQ(m->bridge.BRIDGE_COEF_OVERALL(1), 1.0);
}

// Below the low chord the bridge passes water only down a fall. With the
// tailwater 0.5 ft above the headwater (105 against 104.5, depth at the bridge
// 104.75 - 100 = 4.75 ft) or level with it the head would be the 0.01 ft
// fallback, which moved water into the higher pool (about 83 cfs here: 8.02 x
// 0.8 x 237.5 x sqrt(0.01 / 0.8428)); nothing passes. A fall of 0.002 ft
// (0.001 ft at the bridge) passes 8.02 x 0.8 x 237.5 x sqrt(0.001 / alpha) > 0.
TEST(BridgeDischarge, NoFreeSurfaceFlowIntoAHigherTailwater) {
    ProjectDir dir;
    BridgeLines l;
    l.user_coef = 0.8;
    auto m = one_bridge(dir, l);
    EXPECT_EQ(run(*m, 104.5f, 105.0f, 4.5, 5.0).discharge, 0.0);
    EXPECT_EQ(m->bridge.BRIDGE_Q_FREE(1), 0.0);
    EXPECT_EQ(run(*m, 105.0f, 105.0f, 5.0, 5.0).discharge, 0.0);
    EXPECT_GT(run(*m, 105.002f, 105.0f, 5.002, 5.0).discharge, 20.0);
}

TEST(BridgeDischarge, PressureAndDeckRegimes) {
    ProjectDir dir;
    auto m = one_bridge(dir, BridgeLines{});
    BridgeState& br = m->bridge;
    // q 109, r 107: fall 1, depth 8, Z = 8/8 = 1, head above the low chord 1.
    // Orifice 8.02 x 0.3411 x 400 x 1 = 1094.2488; second 8.02 x 0.8 x 400 = 2566.4.
    BridgeFlow f = run(*m, 109.0f, 107.0f, 9.0, 7.0);
    EXPECT_LT(relative(f.discharge, 1094.2488), 1e-6) << f.discharge;
    EXPECT_LT(relative(br.BRIDGE_Q_PRESSURE(1), 1094.2488), 1e-6);
    EXPECT_EQ(br.BRIDGE_Q_FREE(1), 0.0);
    // q 109.7, r 109.5: fall 0.2 x 30/60 = 0.1, depth 109.5 + 0.1 - 100 = 9.6,
    // Z = 1.2 > 1.125: the second discharge alone, C2 = 0.8 x 1.2^-0.184 =
    // 0.773607, head min(0.1, 1.7): 8.02 x 0.773607 x 400 x sqrt(0.1) = 784.793
    // (the single-precision water surfaces give the fall to 2e-5).
    f = run(*m, 109.7f, 109.5f, 9.7, 9.5);
    EXPECT_LT(relative(f.discharge, 784.7928), 2e-5) << f.discharge;
    // Z above 5 uses 0.61: 8.02 x 0.61 x 400 x sqrt(0.1) = 618.820
    br.BRIDGE_LC_FULL_DEPTH(1) = 1.5;
    f = run(*m, 109.7f, 109.5f, 9.7, 9.5);
    EXPECT_LT(relative(f.discharge, 618.8198), 2e-5) << f.discharge;
    // Above the low chord too, a tailwater above the headwater (q 109.5,
    // r 109.7) passes nothing: no pressure flow into the higher pool.
    f = run(*m, 109.5f, 109.7f, 9.5, 9.7);
    EXPECT_EQ(f.discharge, 0.0);
    EXPECT_EQ(br.BRIDGE_Q_PRESSURE(1), 0.0);
    br.BRIDGE_LC_FULL_DEPTH(1) = 8.0;
    // deck overtopped: q 113, r 112, fall 0.5, depth 12.5, Z 1.5625:
    // second discharge 1671.654 plus the weir 3 x 60 x 0.5^1.5 = 63.640
    f = run(*m, 113.0f, 112.0f, 13.0, 12.0);
    EXPECT_LT(relative(f.discharge, 1735.2939), 2e-6) << f.discharge;
    EXPECT_LT(relative(br.BRIDGE_Q_DECK_WEIR(1), 63.6396), 1e-6);
    EXPECT_DOUBLE_EQ(br.BRIDGE_Q_OVERFLOW(1), f.discharge);
}

TEST(BridgeDischarge, RegimeLimitAtTheLowChord) {
    ProjectDir dir;
    BridgeLines l;
    l.user_coef = 0.8;
    auto m = one_bridge(dir, l);
    BridgeFlow f = run(*m, 108.0f, 107.5f, 8.0, 7.5);  // exactly at the low chord: free surface
    EXPECT_GT(f.discharge, 0.0);
    EXPECT_EQ(m->bridge.BRIDGE_Q_FREE(1), f.discharge);
    // 0.001 above: pressure flow; the head above the low chord is below the least
    // depth and Z <= 1.125, so nothing passes
    f = run(*m, 108.001f, 107.501f, 8.001, 7.501);
    EXPECT_EQ(f.discharge, 0.0);
    EXPECT_EQ(m->bridge.BRIDGE_Q_FREE(1), 0.0);
    EXPECT_GT(m->bridge.BRIDGE_Q_PRESSURE(1), 0.0);  // the second discharge is recorded
}

TEST(BridgeDischarge, EveryRegimeIsCappedByTheInflow) {
    ProjectDir dir;
    BridgeLines l;
    l.user_coef = 0.8;
    auto m = one_bridge(dir, l);
    for (const double inflow : {10.0, 0.0}) {
        m->bridge.BRIDGE_INFLOW_Q(1) = inflow;
        EXPECT_EQ(run(*m, 105.0f, 104.5f, 5.0, 4.5).discharge, inflow);
        EXPECT_EQ(run(*m, 109.0f, 107.0f, 9.0, 7.0).discharge, inflow);
        EXPECT_EQ(run(*m, 113.0f, 112.0f, 13.0, 12.0).discharge, inflow);
    }
}

TEST(BridgeDischarge, TailwaterIsLimitedToTheDepthAtTheBridge) {
    ProjectDir dir;
    BridgeLines l;
    l.user_coef = 0.8;
    auto m = one_bridge(dir, l);
    double yt = 6.0;
    BRIDGE(*m, 1, 105.0f, 104.5f, 5.0, yt);
    EXPECT_NEAR(yt, 4.75, 1e-6);
    // tailwater 90 below the bed 100: depth at the bridge 90 + 7.5 - 100 = -2.5
    yt = 1.0;
    const BridgeFlow f = BRIDGE(*m, 1, 105.0f, 90.0f, 5.0, yt);
    EXPECT_EQ(yt, 0.0);
    EXPECT_EQ(f.discharge, 0.0);
    m->input.check.close();
    EXPECT_NE(dir.read("ERROR.CHK").find("RUNTIME ERROR:  BRIDGE CROSS SECTION      1  THALWEG ELEVATION SHOULD BE EQUAL"),
              std::string::npos)
        << dir.read("ERROR.CHK");
}

TEST(BridgeDischarge, AbutmentSlopeParameterFromTheFall) {
    for (const int type : {4, 5}) {
        ProjectDir dir;
        BridgeLines l;
        l.type = type;
        auto m = one_bridge(dir, l);
        // fall 0.6 x 30/60 = 0.3 through a bridge 30 long: x = 0.01 (type 4), 0.02 (type 5)
        run(*m, 105.0f, 104.4f, 5.0, 4.4);
        const double x = type == 4 ? 0.01 : 0.02;
        EXPECT_NEAR(m->bridge.BRIDGE_COEF_ABUT_SLOPE(1), 1.0 + 0.5 * x, 1e-6) << type;
    }
}

// The same bridge in feet and in metres, coefficients from the tables (steep
// Froude curve), must pass the same discharge.
std::unique_ptr<Model> scaled_bridge(const ProjectDir& dir, bool metric, double dz, double pier) {
    const double u = metric ? 0.3048 : 1.0;
    BridgeLines l;
    l.width *= u;
    l.length *= u;
    l.approach *= u;
    l.low_chord = (108 + dz) * u;
    l.deck = (112 + dz) * u;
    l.weir_length *= u;
    l.pier = pier * u;
    l.weir_coef = metric ? 3.0 * 0.552 : 3.0;
    std::ostringstream x;
    x << "X 10\n";
    for (const auto& p : {std::pair{0, 110}, {0, 100}, {25, 100}, {50, 100}, {50, 110}, {50, 110}}) {
        x << p.first * u << ' ' << (p.second + dz) * u << ' ' << (p.second + dz) * u << '\n';
    }
    auto m = one_bridge(dir, l, metric, x.str());
    m->structures.HYDSTR_BRIDGE_Q_PREV(1) = 500.0 * u * u * u;
    return m;
}

TEST(BridgeDischarge, SameDischargeInFeetAndMetres) {
    struct Case {
        double q, r, yu, yt;
    };
    for (const Case c : {Case{105, 104.5, 5, 4.5}, Case{109, 107, 9, 7}, Case{113, 112, 13, 12}}) {
        ProjectDir de, dm;
        auto e = scaled_bridge(de, false, 0.0, 0.0);
        auto m = scaled_bridge(dm, true, 0.0, 0.0);
        const double u = 0.3048;
        const double qe = run(*e, static_cast<float>(c.q), static_cast<float>(c.r), c.yu, c.yt).discharge;
        const double qm = run(*m, static_cast<float>(c.q * u), static_cast<float>(c.r * u), c.yu * u, c.yt * u).discharge;
        EXPECT_GT(qe, 0.0);
        EXPECT_LT(relative(qm / (u * u * u), qe), 2e-3) << c.q << ": " << qe << " cfs, " << qm << " cms";
        if (c.q < 108) {
            EXPECT_LT(std::fabs(e->bridge.BRIDGE_COEF_FROUDE(1) - 1.0), 0.2);  // on the interpolated curve
            EXPECT_NEAR(e->bridge.BRIDGE_COEF_FROUDE(1), m->bridge.BRIDGE_COEF_FROUDE(1), 1e-3);
        }
    }
}

TEST(BridgeDischarge, RaisingEveryElevationLeavesTheDischarge) {
    ProjectDir d0, d1;
    auto low = scaled_bridge(d0, false, 0.0, 2.0);
    auto high = scaled_bridge(d1, false, 100.0, 2.0);
    const double q0 = run(*low, 105.0f, 104.5f, 5.0, 4.5).discharge;
    const double q1 = run(*high, 205.0f, 204.5f, 5.0, 4.5).discharge;
    EXPECT_GT(q0, 0.0);
    EXPECT_LT(relative(q1, q0), 1e-4) << q0 << ' ' << q1;
    EXPECT_LT(low->bridge.BRIDGE_COEF_PIER(1), 1.0);  // the piers count
    EXPECT_NEAR(low->bridge.BRIDGE_COEF_PIER(1), high->bridge.BRIDGE_COEF_PIER(1), 1e-6);
}

}  // namespace
}  // namespace rivula::structures::test
