// Generalized culvert equations against hand-computed values and the
// published inlet-control curves of FHWA HDS-5 (2012).
#include <cmath>
#include <random>

#include "structure_fixture.h"
#include "structures/culverts.h"

namespace rivula::structures::test {
namespace {

struct Culvert {
    int type = 2;       // 1 box, 2 pipe
    double D = 1.0;     // diameter or height, m
    double W = 0.0;     // box span, m
    double L = 30.0;    // length, m
    double n = 0.012;
    double ke = 0.0;
    double drop = 0.0;  // inlet bed 20 m, outlet bed 20 - drop
    int entrance = 1;
    int barrels = 1;
};

void set_culvert(Model& m, const Culvert& c, double to_units = 1.0) {
    size_one_structure(m, 1, c.drop * to_units);
    m.grid.CELL_ELEV(1) = 20.0 * to_units;
    m.grid.CELL_ELEV(2) = (20.0 - c.drop) * to_units;
    auto& hs = m.structures;
    hs.CULVERT_TYPE(1) = c.type;
    hs.CULVERT_DIAMETER(1) = c.D * to_units;
    hs.CULVERT_WIDTH(1) = c.W * to_units;
    hs.CULVERT_LENGTH(1) = c.L * to_units;
    hs.CULVERT_MANNING_N(1) = c.n;
    hs.CULVERT_KE(1) = c.ke;
    hs.CULVERT_ENTRANCE(1) = c.entrance;
    hs.CULVERT_BARRELS(1) = c.barrels;
}

// Headwater depth H above the inlet bed; tailwater depth t above the outlet bed.
CulvertResult run(Model& m, double H, double t, double to_units = 1.0) {
    const double zi = m.grid.CELL_ELEV(1);
    const double zo = m.grid.CELL_ELEV(2);
    const auto eu = static_cast<float>(zi + H * to_units);
    const auto ed = static_cast<float>(zo + t * to_units);
    return CULVERTS(m, 1, 2, 1, eu, ed, H * to_units, zi, 0.0f);
}

Model metric_model() {
    Model m;
    m.units = make_unit_system(UNITS_METRIC);
    return m;
}

// Full-barrel outlet control (HDS-5 energy equation): 1.0 m concrete pipe,
// n 0.012, L 30 m, ke 0.5, head difference 1.0 m:
// loss = 1 + 0.5 + 19.62 x 30 x 0.012^2 / 0.25^1.333 = 2.0378,
// Q = 0.7854 x sqrt(19.62 x 1.0 / 2.0378) = 2.437 m3/s.
TEST(Culverts, FullPipeOutletControlIsTheEnergyEquation) {
    Model m = metric_model();
    set_culvert(m, {.type = 2, .D = 1.0, .L = 30.0, .n = 0.012, .ke = 0.5});
    const CulvertResult r = run(m, 2.5, 1.5);  // tailwater above the crown, head difference 1.0
    EXPECT_NEAR(r.discharge, 2.437, 0.002);
    EXPECT_NEAR(r.flow_area, 0.7854, 1e-4);
    EXPECT_NEAR(r.velocity, 2.437 / 0.7854, 0.003);
    EXPECT_NEAR(r.control_depth, 2.5, 1e-5);
}

// Box inlet control below the crown is critical flow at the inlet:
// W sqrt(g) (2 He / 3)^1.5 = 1.705 W He^1.5 (W 2 m, He 1.0 m: 3.410 m3/s).
TEST(Culverts, BoxInletControlBelowTheCrownIsCriticalFlow) {
    Model m = metric_model();
    set_culvert(m, {.type = 1, .D = 1.5, .W = 2.0, .L = 10.0, .n = 0.012, .ke = 0.2});
    const CulvertResult r = run(m, 1.0, 0.5);
    EXPECT_NEAR(r.discharge, 2.0 * std::sqrt(9.81) * std::pow(2.0 / 3.0, 1.5), 0.005);
    EXPECT_NEAR(r.velocity, 1.704, 1e-3);
    EXPECT_NEAR(r.flow_area, 3.0, 1e-9);
}

// The inlet-control equation chosen at the edges of the headwater ranges
// (a steep barrel with a low tailwater keeps the outlet from controlling).
TEST(Culverts, InletEquationByHeadwaterRange) {
    struct Case {
        const char* what;
        Culvert c;
        double H, t, q;
    };
    const Case cases[] = {
        // pipe, He = 0.5 D: 1.2 D^0.617 He^1.883
        {"pipe 0.5 D", {.type = 2, .D = 1.0, .drop = 10.0}, 0.5, 0.0, 1.2 * std::pow(0.5, 1.883)},
        // pipe, He = D: 0.98 D^0.87 He^1.63
        {"pipe D", {.type = 2, .D = 1.0, .drop = 10.0}, 1.0, 0.0, 0.98},
        // pipe, He = 1.88 D: 1.18 D^1.5 He (D 0.6 m: 0.6186)
        {"pipe 1.88 D", {.type = 2, .D = 0.6, .drop = 10.0}, 1.128, 0.0, 1.18 * std::pow(0.6, 1.5) * 1.128},
        // box W 2, He = D: 1.704 W He^1.5
        {"box D", {.type = 1, .D = 1.0, .W = 2.0, .drop = 10.0}, 1.0, 0.6, 3.408},
        // box W 2, He = 1.93 D: 1.7 W D^0.5 He
        {"box 1.93 D", {.type = 1, .D = 1.0, .W = 2.0, .drop = 10.0}, 1.93, 0.0, 1.7 * 2.0 * 1.93},
        // box on a slope of 0.005 (at most 0.01): barrel capacity R^0.667 x 0.1 / n x W D
        {"box mild slope", {.type = 1, .D = 1.0, .W = 2.0, .L = 3.0, .n = 0.1, .drop = 0.015}, 1.0, 0.25,
         std::pow(1.0 / 3.0, 0.667) * 0.1 / 0.1 * 2.0},
    };
    for (const Case& k : cases) {
        Model m = metric_model();
        set_culvert(m, k.c);
        EXPECT_NEAR(run(m, k.H, k.t).discharge, k.q, 1e-4 * k.q) << k.what;
    }
}

// A tailwater above the headwater reverses the roles of the nodes; the
// discharge stays positive.
TEST(Culverts, ReverseHeadsGiveAPositiveDischarge) {
    Model m = metric_model();
    set_culvert(m, {.type = 2, .D = 1.0, .L = 30.0, .n = 0.012, .ke = 0.5});
    const double forward = run(m, 2.5, 1.5).discharge;
    const CulvertResult back = CULVERTS(m, 1, 2, 1, 21.5f, 22.5f, 2.5, 20.0, 0.0f);
    EXPECT_GT(back.discharge, 0.0);
    EXPECT_NEAR(back.discharge, forward, 1e-6);
}

TEST(Culverts, TwoBarrelsPassTwiceTheDischarge) {
    Model m = metric_model();
    Culvert c{.type = 2, .D = 1.0, .L = 30.0, .n = 0.012, .ke = 0.5};
    set_culvert(m, c);
    const CulvertResult one = run(m, 2.5, 1.5);
    c.barrels = 2;
    set_culvert(m, c);
    const CulvertResult two = run(m, 2.5, 1.5);
    EXPECT_NEAR(two.discharge, 2.0 * one.discharge, 1e-9);
    EXPECT_EQ(two.velocity, one.velocity);
    EXPECT_EQ(two.flow_area, one.flow_area);
}

// The same culvert given in feet returns the metric discharge in cfs.
TEST(Culverts, EnglishAndMetricCopiesAgree) {
    const double ft = 1.0 / 0.3048;
    const Culvert cases[] = {
        {.type = 2, .D = 1.0, .L = 30.0, .n = 0.012, .ke = 0.5},
        {.type = 1, .D = 1.5, .W = 2.0, .L = 10.0, .n = 0.012, .ke = 0.2, .drop = 0.2},
    };
    for (const Culvert& c : cases) {
        for (const auto& [H, t] : {std::pair{2.5, 1.5}, std::pair{1.0, 0.3}, std::pair{0.7, 0.6}}) {
            Model si = metric_model();
            set_culvert(si, c);
            Model en;
            en.units = make_unit_system(UNITS_ENGLISH);
            set_culvert(en, c, ft);
            const double q_si = run(si, H, t).discharge;
            const double q_en = run(en, H, t, ft).discharge;
            ASSERT_GT(q_si, 0.0);
            EXPECT_NEAR(q_en / 35.3147, q_si, 1e-5 * q_si) << "type " << c.type << " H " << H;
        }
    }
}

// Random culverts and heads never give NaN or a negative discharge.
TEST(Culverts, RandomInputsGiveFiniteNonNegativeDischarge) {
    std::mt19937 gen(26);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 0; k < 5000; ++k) {
        Model m = metric_model();
        Culvert c;
        c.type = 1 + static_cast<int>(u(gen) * 2.0);
        c.D = 0.2 + 3.0 * u(gen);
        c.W = 0.2 + 5.0 * u(gen);
        c.L = 1.0 + 200.0 * u(gen);
        c.n = 0.009 + 0.05 * u(gen);
        c.ke = u(gen);
        c.drop = 5.0 * u(gen) - 1.0;
        c.entrance = 1 + static_cast<int>(u(gen) * 3.0);
        set_culvert(m, c);
        const CulvertResult r = run(m, 0.01 + 6.0 * u(gen), 6.0 * u(gen) - 1.0);
        ASSERT_TRUE(std::isfinite(r.discharge) && r.discharge >= 0.0) << k;
        ASSERT_TRUE(std::isfinite(r.velocity) && std::isfinite(r.flow_area)) << k;
    }
}

// The inlet-control fits against HDS-5's submerged inlet-control equation
// HW/D = c (Ku Q / (A D^0.5))^2 + Y (Ku 1.811 in SI, the slope term left out):
// concrete pipe, square edge with headwall (c 0.0398, Y 0.67) and box with
// 30-75 degree wingwall flares (c 0.0347, Y 0.81), over HW/D 1.2 to 2.5.
// Deviations of the fits (computed here): pipe -17 % at 1.2 (where HDS-5's
// transition zone begins), -11 % at 1.5, -7 % at 2.0, -9 % at 2.5; box +10 %
// at 1.2, +4 % at 1.5 and at 2.0, 0 % at 2.5. None above 25 %.
TEST(Culverts, InletControlFitsStayWithinAQuarterOfHds5) {
    struct Shape {
        int type;
        double c, Y;
    };
    for (const Shape s : {Shape{2, 0.0398, 0.67}, Shape{1, 0.0347, 0.81}}) {
        for (double hw : {1.2, 1.5, 2.0, 2.5}) {
            Model m = metric_model();
            set_culvert(m, {.type = s.type, .D = 1.0, .W = 1.0, .drop = 10.0});
            const double q = run(m, hw, 0.0).discharge;
            const double area = s.type == 2 ? 3.14159265 / 4.0 : 1.0;
            const double hds5 = area / 1.811 * std::sqrt((hw - s.Y) / s.c);
            EXPECT_LT(std::fabs(q / hds5 - 1.0), 0.25) << "type " << s.type << " HW/D " << hw << ": " << q << " vs "
                                                      << hds5;
        }
    }
}

}  // namespace
}  // namespace rivula::structures::test
