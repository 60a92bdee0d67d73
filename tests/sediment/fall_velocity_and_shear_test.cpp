// Fall velocity, critical Shields number, the gravel transport function and
// the characteristic diameters, against hand calculations and published
// relations.
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/fallvel.h"
#include "sediment/gravel_van_rijn.h"
#include "sediment/sedtran.h"
#include "sediment/shields.h"

namespace rivula::sediment {
namespace {

TEST(Fallvel, TableValuesAndInterpolation) {
    struct Case {
        float d_mm;
        double ft_s;
    };
    // 0.06 mm: the table's 0.32 cm/s / 30.48. 0.3 mm: t = log 1.5 / log 2 =
    // 0.58496 between 2.2 and 5.3 cm/s: 10^(0.41504 log 2.2 + 0.58496 log 5.3)
    // = 3.6795 cm/s. 12 mm: the 8-9 mm segment extended, t = log 1.5 /
    // log 1.125 = 3.44246: 10^(log 41.5 + t log(43.5/41.5)) = 48.80 cm/s.
    const Case cases[] = {{0.06f, 0.0104987}, {0.3f, 0.120720}, {12.0f, 1.60104}, {2.0f, 20.3 / 30.48}};
    for (const Case& c : cases) EXPECT_NEAR(FALLVEL(c.d_mm), c.ft_s, 5e-6 * c.ft_s) << c.d_mm << " mm";
}

TEST(Fallvel, NoGrainSettlesAtZeroAndTheFinestExtendTheFirstSegment) {
    EXPECT_EQ(FALLVEL(0.0f), 0.0f);
    EXPECT_EQ(FALLVEL(-1.0f), 0.0f);
    // The first segment (1e-5 mm, 1e-4 cm/s)-(0.06 mm, 0.32 cm/s) has slope
    // log(3200) / log(6000) = 0.9302 in log-log: 1e-6 mm gives 1e-4 / 10^0.9302.
    const double expected = 0.0001 * std::pow(10.0, -std::log10(3200.0) / std::log10(6000.0)) / 30.48;
    EXPECT_NEAR(FALLVEL(0.000001f), expected, 1e-5 * expected);
}

TEST(Fallvel, WithinNinePercentOfFergusonChurch) {
    // Ferguson and Church (2004): w = R g D^2 / (C1 nu + sqrt(0.75 C2 R g D^3))
    // with R 1.65, C1 18, C2 1, nu 1e-6 m2/s, g 9.81.
    for (double d = 0.06; d <= 8.0; d *= 1.05) {
        const double dm = d / 1000.0;
        const double rg = 1.65 * 9.81;
        const double w = rg * dm * dm / (18.0e-6 + std::sqrt(0.75 * rg * dm * dm * dm)) / 0.3048;
        EXPECT_NEAR(FALLVEL(static_cast<float>(d)), w, 0.09 * w) << d << " mm";
    }
}

TEST(Shields, CriticalNumbersOfTheCurve) {
    struct Case {
        double r_ft, s;
        float d_mm;
        double expected;
    };
    // (3, 0.002, 0.5): Re* = sqrt(0.006) 5.67 x 0.5 / 0.00371185 = 59.16,
    //   10^(0.2 (1.7720 - 1.48) - 1.49) = 0.03702.
    // (0.5, 0.001, 0.1): Re* = 3.4157, 10^(-1.208 - 0.194 x 0.53349) = 0.04881.
    // Re* = 200 exactly (D chosen for it): 10^(0.2 (2.30103 - 1.48) - 1.49) = 0.04722.
    // Re* far above 200: 0.047.
    const double d200 = 200.0 * 0.00371185 / (std::sqrt(3.0 * 0.002) * 5.67);
    const Case cases[] = {{3.0, 0.002, 0.5f, 0.03702},
                          {0.5, 0.001, 0.1f, 0.04881},
                          {3.0, 0.002, static_cast<float>(d200), 0.04722},
                          {3.0, 0.002, 5.0f, 0.047}};
    for (const Case& c : cases) EXPECT_NEAR(SHIELDS(c.r_ft, c.s, c.d_mm, 1), c.expected, 3e-5) << c.d_mm;
}

TEST(Shields, FloorAndBedSlopeFactor) {
    // A value of the curve below 0.03 is raised to it: Re* = 100 gives
    // 10^(0.2 (2 - 1.48) - 1.49) = 0.04055 ... so a rough bed above 200 with
    // a mild reverse factor stays 0.047; a smooth grain at Re* 1000 gives 0.047.
    EXPECT_FLOAT_EQ(SHIELDS(0.0, 0.0, 0.5f, 1), 0.03f);
    // Flag 0, S = 0.1, Re* > 200: 0.047 / sqrt(1 - 0.154 + 0.01) = 0.050806.
    EXPECT_NEAR(SHIELDS(3.0, 0.1, 5.0f, 0), 0.047 / std::sqrt(0.856), 1e-6);
    // Flag 0 on a level bed uses factor 1.
    EXPECT_NEAR(SHIELDS(3.0, 0.0, 5.0f, 0), 0.03, 1e-7);
}

TEST(ParkerKlingemanMcLean, TransportFunctionBranches) {
    EXPECT_DOUBLE_EQ(pkm_transport_function(1.0), 0.0025);
    EXPECT_EQ(pkm_transport_function(0.0), 0.0);
    // Across 0.95: 0.0025 x 0.95^14.2 = 0.0012073 against the exponential form
    // 0.0025 exp(14.664 x -0.05) = 0.0012009: within 1 %.
    const double below = pkm_transport_function(0.95 - 1e-12);
    const double at = pkm_transport_function(0.95);
    EXPECT_NEAR(below, 0.0025 * std::pow(0.95, 14.2), 1e-12);
    EXPECT_NEAR(below / at, 1.0, 0.01);
    EXPECT_NEAR(pkm_transport_function(1.65 + 1e-9), 11.2 * std::pow(1.0 - 0.822 / 1.65, 4.5), 1e-6);
}

TEST(VanRijn, ShallowFlowCarriesBedLoadOnly) {
    // At hm = 0.03 m (below the 0.034 m reference level) only the bed load
    // 0.053 sqrt(Dr D^3) T^2.1 / D*^0.3 remains; computed here by hand.
    const double vm = 1.0, hm = 0.03, dm = 0.0005, d90 = 0.001, nu = 0.00000131, g = 2.65, s = 0.01;
    const double dr = 1.65 * 9.81;
    const double dstar = std::pow(dm * dm * dm * dr / (nu * nu), 0.3333);
    const double ug = vm / (5.75 * std::log10(12.0 * hm / (3.0 * d90)));
    const double t = ug * ug / (dr * dm) / 0.045 - 1.0;
    const double qb = 0.053 * std::sqrt(dr * dm * dm * dm) * std::pow(t, 2.1) / std::pow(dstar, 0.3);
    EXPECT_NEAR(VAN_RIJN(vm, hm, dm, d90, nu, g, s), qb, 1e-12);
    // 12 hm at or below 3 D90: no grain-roughness law, no transport.
    EXPECT_EQ(VAN_RIJN(vm, 0.00025, dm, d90, nu, g, s), 0.0);
    // Exactly at the reference level: no suspended part, never NaN.
    EXPECT_TRUE(std::isfinite(VAN_RIJN(vm, 0.034, dm, d90, nu, g, s)));
}

TEST(CharacteristicDiameters, InterpolatedInTheCumulativeDistribution) {
    // P (0.2, 0.6, 1.0), Dm (0.1, 0.5, 2) mm: D16 = 0.16 / 0.2 x 0.1 = 0.08;
    // D50 = 0.1 + 0.4 x 0.3 / 0.4 = 0.4; D65 = 0.5 + 1.5 x 0.05 / 0.4 = 0.6875;
    // D84 = 0.5 + 1.5 x 0.6 = 1.4; D90 = 1.625; gradation 0.5 (5 + 3.5) = 4.25.
    const float p[] = {0.2f, 0.6f, 1.0f};
    const float d[] = {0.1f, 0.5f, 2.0f};
    const CharacteristicDiameters c = characteristic_diameters(p, d, 3);
    EXPECT_NEAR(c.d16, 0.08f, 1e-6);
    EXPECT_NEAR(c.d50, 0.4f, 1e-6);
    EXPECT_NEAR(c.d65, 0.6875f, 1e-6);
    EXPECT_NEAR(c.d84, 1.4f, 1e-6);
    EXPECT_NEAR(c.d90, 1.625f, 1e-6);
    EXPECT_NEAR(c.gradation, 4.25f, 1e-5);
}

TEST(CharacteristicDiameters, EdgesOfTheDistribution) {
    struct Case {
        float p[2];
        float d[2];
        int n;
        float d16, d50, d90;
    };
    const Case cases[] = {
        // A single class holding everything: every target lies at or below
        // its cumulative value and scales its diameter from zero.
        {{1.0f, 0.0f}, {1.0f, 0.0f}, 1, 0.16f, 0.5f, 0.9f},
        // A first class already above 50 %: 0.5 / 0.6 x 0.2 mm.
        {{0.6f, 1.0f}, {0.2f, 2.0f}, 2, 0.16f / 0.6f * 0.2f, 0.5f / 0.6f * 0.2f, 0.2f + 1.8f * 0.75f},
        // A distribution ending below 90 %: the last diameter.
        {{0.2f, 0.8f}, {0.2f, 2.0f}, 2, 0.16f, 0.2f + 1.8f * 0.5f, 2.0f},
    };
    for (const Case& c : cases) {
        const CharacteristicDiameters r = characteristic_diameters(c.p, c.d, c.n);
        EXPECT_NEAR(r.d16, c.d16, 1e-6);
        EXPECT_NEAR(r.d50, c.d50, 1e-6);
        EXPECT_NEAR(r.d90, c.d90, 1e-6);
    }
}

}  // namespace
}  // namespace rivula::sediment
