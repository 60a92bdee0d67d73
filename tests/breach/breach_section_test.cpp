// The pieces of the breach erosion model against hand calculations: weir
// coefficients, block collapse, grass roughness, trapezoidal depth, wall
// slumping, tailwater factors, discharge smoothing, erosion and pipe growth.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "levee/breach/breach_section.h"
#include "levee/breach/breachweir.h"

namespace rivula::levee::breach {
namespace {

TEST(BreachWeir, CoefficientByHeadOverCrestWidth) {
    struct Case {
        double head, crest_width, coef;
    };
    // H/L 0.05 ends the first interval: 2.76; 0.01 gives 2.552, limited to
    // 2.65; 100 gives 3.05; 150 lies beyond the table and 0 crest width has no
    // ratio: the side's coefficient 3.3
    for (const Case c : {Case{1.0, 20.0, 2.76}, Case{0.2, 20.0, 2.65}, Case{100.0, 1.0, 3.05},
                         Case{150.0, 1.0, 3.3}, Case{1.0, 0.0, 3.3}, Case{1.0, 1.0 / 0.125, 2.87}}) {
        const double q = BREACHWEIR(c.head, 10.0, 0.0f, c.crest_width, 3.3f);
        EXPECT_NEAR(q, c.coef * 10.0 * std::pow(c.head, 1.5), 1e-4 * q) << c.head << " " << c.crest_width;
    }
}

TEST(BreachWeir, SlopedWallsAddTheirTerm) {
    // z = 1, H = 2 ft, W = 10 ft, H/L = 0.1: 2.2 x 2^2.5 + 2.845 x 10 x 2^1.5
    EXPECT_NEAR(BREACHWEIR(2.0, 10.0, 1.0f, 20.0, 3.0f), 12.44508 + 80.46875, 1e-3);
    EXPECT_EQ(BREACHWEIR(0.0, 10.0, 1.0f, 20.0, 3.0f), 0.0);
    EXPECT_EQ(BREACHWEIR(-1.0, 10.0, 1.0f, 20.0, 3.0f), 0.0);
}

TEST(BreachCollapse, SliceThicknessByBottomHeight) {
    EXPECT_EQ(collapse_slice(0.4), 0.5);
    EXPECT_EQ(collapse_slice(9.99), 0.5);
    EXPECT_EQ(collapse_slice(10.0), 1.0);
    EXPECT_EQ(collapse_slice(20.0), 2.0);
    EXPECT_EQ(collapse_slice(50.0), 2.5);
    EXPECT_EQ(collapse_slice(100.0), 5.0);
    EXPECT_EQ(collapse_slice(200.0), 10.0);
}

// A 5 ft deep, 10 ft wide breach 5 ft above the ground, water 7 ft above its
// bottom, 3:1 faces, crest 10 ft wide (no crest part left over the breach),
// soil 120 lb/ft3 with a friction angle of 1 degree.
CollapseBlock collapse_block(double cohesion) {
    CollapseBlock k;
    k.bottom_width = 10.0;
    k.bottom = 105.0;
    k.upstream_wse = 112.0;
    k.ground = 100.0;
    k.breach_depth = 5.0;
    k.crest_width = 10.0;
    k.slope_up = 3.0;
    k.slope_down = 3.0;
    k.unit_weight = 120.0;
    k.friction_deg = 1.0;
    k.cohesion = cohesion;
    return k;
}

TEST(BreachCollapse, WeakBlockFailsAtTheHandWorkedDepth) {
    // c = 5 lb/ft2: at z = 1.5 ft the water force 0.5 x 62.4 x 15 x 1.5 x 15.5
    // = 10,881 lb/ft exceeds friction 7,876.1 + earth 41.0 + sides 4 x 5 x 9 x
    // 1.5 / cos(atan 3) = 853.8 + base 450 = 9,220.9; at 1.0 ft it does not.
    // The bottom drops 1.25 ft; block 0.5 x 15 x 6 x 1.25 x 1.25 = 70.3125 ft3.
    const CollapseOutcome out = collapse_test(collapse_block(5.0));
    ASSERT_TRUE(out.failed);
    EXPECT_DOUBLE_EQ(out.failure_depth, 1.5);
    EXPECT_DOUBLE_EQ(out.bottom, 103.75);
    EXPECT_NEAR(out.volume, 70.3125, 1e-9);
}

TEST(BreachCollapse, SideCohesionActsAlongTheDownstreamFace) {
    // c = 20 lb/ft2: with the side cohesion divided by cos(atan 3) = 0.3162 the
    // block holds at every trial depth (at 1.5 ft: 10,881 < 13,132); divided
    // by cos(atan(3) / 57.296) = 0.99976 it would fail there (10,881 >= 10,797).
    EXPECT_FALSE(collapse_test(collapse_block(20.0)).failed);
}

TEST(BreachCollapse, TheBottomStaysAboveTheGround) {
    CollapseBlock k = collapse_block(0.0);
    k.friction_deg = 0.0;
    k.bottom = 101.2;  // first trial 0.5 ft; 101.2 - 0.25 would be 0.95 ft above the ground
    const CollapseOutcome out = collapse_test(k);
    ASSERT_TRUE(out.failed);
    EXPECT_DOUBLE_EQ(out.bottom, 101.1);
    k.bottom = 100.4;  // within the first slice: never tested
    EXPECT_FALSE(collapse_test(k).failed);
}

TEST(BreachGrass, RetardanceClassRoughness) {
    // stand 1 with 12-inch grass is class 3: n = 0.082 q^-0.395 below q = 10
    EXPECT_NEAR(GRASSN(1, 1.0, 12.0f), 0.082f, 1e-6);
    EXPECT_NEAR(GRASSN(1, 10.0, 12.0f), 0.033f, 1e-6);           // the branches meet
    EXPECT_NEAR(GRASSN(1, 9.999, 12.0f), 0.0330228f, 1e-5);
    EXPECT_NEAR(GRASSN(1, 20.0, 12.0f), 0.033 - 10.0 / 6667.0, 1e-6);
    EXPECT_NEAR(GRASSN(2, 4.0, 40.0f), 0.1232898f, 1e-6);         // class 1
    EXPECT_EQ(GRASSN(3, 4.0, 40.0f), 0.0f);                        // no such stand
}

TEST(BreachTrap, NormalDepthOfATrapezoidAfterA45DegreeSlump) {
    // z = tan(45 deg) = 1, W = 10 ft, n = 0.04, S = 0.01: K1 = 3.715; a depth of
    // 2 ft has A = 24, P = 15.657, Q = 3.715 x 24 x 1.5329^0.6667 = 118.535 cfs
    const float z = static_cast<float>(std::tan(std::atan(1.0)));
    const TrapFlow f = TRAP(3.715f, z, 118.535, 10.0, 3.0, 10.0);
    EXPECT_NEAR(f.depth, 2.0, 0.01);
    EXPECT_NEAR(f.area, f.depth * (10.0 + f.depth), 1e-12);
    EXPECT_NEAR(f.radius, f.area / (10.0 + 2.0 * std::sqrt(2.0) * f.depth), 1e-12);
    // the depth never exceeds two thirds of the head
    EXPECT_NEAR(TRAP(3.715f, z, 118.535, 10.0, 3.0, 2.4).depth, 0.6667 * 2.4, 1e-12);
}

SlumpSoil slump_soil() {
    // shell of 30 degrees, cohesion 1, 110 lb/ft3 (slump angles 60, 45, 37.5)
    SlumpSoil s;
    s.angle[0] = 60.0f;
    s.angle[1] = 45.0f;
    s.angle[2] = 37.5f;
    s.height[0] = 0.063f;
    s.height[1] = 0.204f;
    s.height[2] = 0.654f;
    s.slope_up = 3.0f;
    s.slope_down = 2.5f;
    return s;
}

TEST(BreachSlump, WallsSlumpByTheCriticalHeights) {
    const SlumpSoil s = slump_soil();
    EXPECT_FALSE(SLUMP(s, 0.05f, 50.0, 4.0f).slumped);  // below the first height
    // first height reached: tan of the wall = cot(60) = 0.57735; volume
    // 0.5 x 16 x 0.57735 x (100 - 4 x 5.5) = 360.27 ft3
    const SlumpOutcome first = SLUMP(s, 0.1f, 50.0, 4.0f);
    ASSERT_TRUE(first.slumped);
    EXPECT_NEAR(first.wall_angle, std::atan(0.57735), 1e-5);
    EXPECT_NEAR(first.volume, 360.267, 0.01);
    // third height: cot(37.5) = 1.30323
    EXPECT_NEAR(std::tan(SLUMP(s, 1.0f, 50.0, 4.0f).wall_angle), 1.30323, 1e-4);
}

TEST(BreachSubmergence, FactorMovesSlowlyTowardsTheTable) {
    EXPECT_FLOAT_EQ(submergence_factor(1.0f, 0.78), 1.0f);  // the table's first row
    EXPECT_FLOAT_EQ(submergence_factor(0.9f, 0.77), 0.95f);
    EXPECT_FLOAT_EQ(submergence_factor(0.98f, 0.5), 1.0f);
    // from 1.0 at a ratio of 0.99 (table 0.4): 0.6 / 0.0025 = 240 steps
    float f = 1.0f;
    for (int i = 0; i < 239; ++i) f = submergence_factor(f, 0.99);
    EXPECT_GT(f, 0.402f);
    f = submergence_factor(f, 0.99);
    EXPECT_NEAR(f, 0.4f, 1e-5);
    EXPECT_NEAR(submergence_factor(f, 0.99), 0.4f, 1e-6);
}

TEST(BreachSmoothing, TheTwentySecondDischargeIsTheFirstMean) {
    std::vector<double> slots(26, 0.0);
    for (int k = 1; k <= 21; ++k) EXPECT_EQ(smoothed_discharge(slots, k, k - 1), static_cast<double>(k));
    // slots now hold 2..21; the 22nd stores 22 and returns the mean of 3..22
    EXPECT_DOUBLE_EQ(smoothed_discharge(slots, 22.0, 21), 12.5);
}

TEST(BreachErosion, RectangularStepByHand) {
    // 10 ft3 of sediment, porosity 0.4, channel 50 ft: dA = 10 / (0.6 x 50) =
    // 1/3 ft2; y = 2, W = 4, b = 8: DH = (sqrt(8/3 + 64) - 8) / 4 = 0.0412415;
    // bottom and both walls move by DH: (W + 2 DH)(y + DH) = W y + dA
    const double dA = 10.0 / (0.6 * 50.0);
    const double dh = rectangular_erosion_depth(dA, 2.0, 4.0);
    EXPECT_NEAR(dh, 0.0412415, 1e-7);
    EXPECT_NEAR((4.0 + 2.0 * dh) * (2.0 + dh), 8.0 + dA, 1e-12);
}

TEST(BreachErosion, PipeGrowsOnAllFourWalls) {
    // W = 2, h = 1, dA = 1: dh = (sqrt(2.25 + 1) - 1.5) / 2 = 0.1513878
    const double dh = pipe_enlargement(2.0, 1.0, 1.0);
    EXPECT_NEAR(dh, 0.1513878, 1e-7);
    EXPECT_NEAR((2.0 + 2.0 * dh) * (1.0 + 2.0 * dh), 3.0, 1e-12);
}

TEST(BreachPipe, TurbulentAndLaminarFlow) {
    // W 2, h 1, 50 ft long, head 4 ft, D50 1 mm: f = 0.273 (1/305)^0.418 =
    // 0.0249876, K = 2.24938, Q = 2 x 2 x sqrt(64.4 / K) = 21.4029 cfs
    EXPECT_NEAR(pipe_discharge(2.0, 1.0, 50.0, 4.0, 1.0f), 21.4029, 1e-3);
    // a 0.001 ft slot: laminar (Re < 2000); Q solves Q^2 + a Q + c = 0
    const double a = 0.00077 * 0.002 * 50.0 / 1.0e-6, c = -64.4 * 0.002 * 0.002 * 4.0;
    const double q = pipe_discharge(2.0, 0.001, 50.0, 4.0, 1.0f);
    EXPECT_NEAR(q * q + a * q + c, 0.0, 1e-12);
    EXPECT_LT(0.001 * 83333.0 * q / 0.002, 2000.0);
    EXPECT_EQ(pipe_discharge(2.0, 1.0, 50.0, 0.0, 1.0f), 0.0);
}

TEST(BreachPipe, TailwaterFactor) {
    EXPECT_EQ(pipe_submergence(0.67), 1.0);
    EXPECT_NEAR(pipe_submergence(0.8), 1.0 - 2.78 * 0.13 * 0.13 * 0.13, 1e-12);
    EXPECT_EQ(pipe_submergence(1.67), 0.05);
}

TEST(BreachRandom, FiniteAndNeverNegative) {
    std::mt19937 gen(29);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 2000; ++i) {
        const double w = 0.1 + 50.0 * u(gen), y = 0.1 + 20.0 * u(gen), dA = 10.0 * u(gen);
        const double dh = rectangular_erosion_depth(dA, y, w);
        EXPECT_TRUE(std::isfinite(dh) && dh >= 0.0);
        const double dt = trapezoidal_erosion_depth(dA, y, w, w + 2.0 * y);
        EXPECT_TRUE(std::isfinite(dt) && dt >= 0.0);
        const double dp = pipe_enlargement(w, y, dA);
        EXPECT_TRUE(std::isfinite(dp) && dp >= 0.0);
        const float z = static_cast<float>(2.0 * u(gen));
        const TrapFlow f = TRAP(static_cast<float>(0.1 + 10.0 * u(gen)), z, 500.0 * u(gen), w, 0.1 + 10.0 * u(gen),
                                0.1 + 10.0 * u(gen));
        EXPECT_TRUE(std::isfinite(f.depth) && f.depth >= 0.0 && f.area >= 0.0 && f.radius >= 0.0);
        const double q = pipe_discharge(w, y, 1.0 + 200.0 * u(gen), 20.0 * u(gen), static_cast<float>(5.0 * u(gen)));
        EXPECT_TRUE(std::isfinite(q) && q >= 0.0);
        const double qw = BREACHWEIR(20.0 * u(gen), w, z, 30.0 * u(gen), 3.0f);
        EXPECT_TRUE(std::isfinite(qw) && qw >= 0.0);
        CollapseBlock k = collapse_block(50.0 * u(gen));
        k.friction_deg = 45.0 * u(gen);
        k.bottom = 100.0 + 30.0 * u(gen);
        k.upstream_wse = k.bottom + 10.0 * u(gen);
        const CollapseOutcome out = collapse_test(k);
        EXPECT_TRUE(std::isfinite(out.bottom) && out.volume >= 0.0 && out.bottom >= k.ground);
    }
}

}  // namespace
}  // namespace rivula::levee::breach
