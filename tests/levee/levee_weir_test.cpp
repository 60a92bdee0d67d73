// Weir flow over a levee crest against the broad-crested weir formula worked
// by hand: no flow below the crest, free overflow Q = C L h^1.5, the
// coefficient table, the partly submerged factor, the drowned levee, the
// depth tolerance and the head-volume limit.
#include <gtest/gtest.h>

#include <cmath>

#include "levee/levee_weir.h"

namespace rivula::levee {
namespace {

WeirInput crest_at_101() {
    WeirInput in;
    in.Z = 101.0f;
    in.L = 10.0;
    in.C = static_cast<double>(3.09f);
    in.area_c = 100.0;
    in.area_n = 400.0;
    return in;
}

TEST(LeveeWeir, CrestAboveBothSurfacesPassesNothing) {
    WeirInput in = crest_at_101();
    in.Hc = 100.9;
    in.Hn = 101.0;
    const WeirResult r = levee_weir(in);
    EXPECT_EQ(r.no_flow, 1);
    EXPECT_EQ(r.submerged, 0);
    EXPECT_EQ(r.overtop_q, 0.0);
    EXPECT_EQ(r.V, 0.0);
}

TEST(LeveeWeir, FreeOverflowIsCLHToTheOneAndAHalf) {
    struct Case {
        double Hc, Hn;
        bool neighbour_side;
        bool metric;
        double q;  // hand: C L h^1.5, positive into the levee element
        double v;  // C sqrt(h), positive from cell to neighbour
        double volume;
    };
    // h = 1: 3.09 x 10 x 1; h = 0.64: 3.09 x 10 x 0.512 = 15.8208; metric C = 1.7
    for (const Case c : {Case{102.0, 99.0, false, false, -30.9, 3.09, 100.0},
                         Case{102.0, 99.0, true, false, 30.9, 3.09, 100.0},
                         Case{99.0, 101.64, false, false, 15.8208, -3.09 * 0.8, 0.64 * 400.0},
                         Case{102.0, 99.0, false, true, -17.0, 1.7, 100.0}}) {
        WeirInput in = crest_at_101();
        in.Hc = c.Hc;
        in.Hn = c.Hn;
        in.on_neighbour_side = c.neighbour_side;
        if (c.metric) in.C = static_cast<double>(1.7f);
        const WeirResult r = levee_weir(in);
        EXPECT_EQ(r.no_flow, 1);
        EXPECT_NEAR(r.overtop_q, c.q, 1e-5) << c.Hc << " " << c.Hn;
        EXPECT_NEAR(r.V, c.v, 1e-5);
        EXPECT_NEAR(r.head_volume, c.volume, 1e-9);
        EXPECT_FALSE(r.coef_set);  // free overflow keeps the element's coefficient
    }
}

TEST(LeveeWeir, CoefficientFromTheUpstreamHead) {
    // 0.25 ft: 2.5 + 0.2 x 0.25 / 0.5 = 2.6; 2 ft: 3 + 1 / 10 = 3.1; 4 ft: 3.09
    EXPECT_NEAR(weir_coefficient(0.25, 1.0f, 3.0f, false), 2.6, 1e-6);
    EXPECT_NEAR(weir_coefficient(2.0, 1.0f, 3.0f, false), 3.1, 1e-9);
    EXPECT_NEAR(weir_coefficient(4.0, 1.0f, 3.0f, false), 3.09, 1e-6);
    EXPECT_NEAR(weir_coefficient(4.0, 1.0f, 3.0f, true), 3.09 * 0.552, 1e-6);
}

TEST(LeveeWeir, PartlySubmergedWeir) {
    // hc = 1, hn = 0.5: ratio 0.5, f = 1, C(1.0) = 3.0, Q = 10 x 1 x 3 = 30 from the cell
    WeirInput in = crest_at_101();
    in.Hc = 102.0;
    in.Hn = 101.5;
    in.wse_c = 102.0f;
    in.wse_n = 101.5f;
    WeirResult r = levee_weir(in);
    EXPECT_EQ(r.no_flow, 1);
    EXPECT_TRUE(r.coef_set);
    EXPECT_NEAR(r.coef, 3.0, 1e-9);
    EXPECT_NEAR(r.overtop_q, -30.0, 1e-9);
    EXPECT_NEAR(r.head_volume, 0.5 * 100.0, 1e-9);
    // hn = 0.9: ratio 0.9, f = 0.80 + (0.50 - 0.80) x (0.90 - 0.89) / (0.92 - 0.89) = 0.70
    in.Hn = 101.9;
    in.wse_n = 101.9f;
    r = levee_weir(in);
    EXPECT_NEAR(r.overtop_q, -30.0 * 0.70, 1e-5);
    EXPECT_NEAR(r.V, 3.0 * 0.70, 1e-5);
    // a levee on the neighbour's side above a ratio of 0.94: f = 0.5
    in.Hn = 101.95;
    in.wse_n = 101.95f;
    in.on_neighbour_side = true;
    r = levee_weir(in);
    EXPECT_NEAR(r.overtop_q, 30.0 * 0.5, 1e-9);
    // above 0.99 on the cell's side the 0.99 row stands: 0.10
    in.on_neighbour_side = false;
    in.Hn = 101.995;
    r = levee_weir(in);
    EXPECT_NEAR(r.overtop_q, -30.0 * 0.10, 1e-5);
}

TEST(LeveeWeir, DrownedAndShallowHeads) {
    WeirInput in = crest_at_101();
    in.Hc = 104.5;
    in.Hn = 104.2;
    WeirResult r = levee_weir(in);
    EXPECT_EQ(r.submerged, 1);
    EXPECT_EQ(r.no_flow, 0);  // ordinary interface flow
    in.Hc = 101.1;
    in.Hn = 101.05;
    r = levee_weir(in);
    EXPECT_EQ(r.no_flow, 1);
    EXPECT_EQ(r.submerged, 0);
    EXPECT_EQ(r.overtop_q, 0.0);
}

TEST(LeveeWeir, StepNeverMovesMoreThanTheHeadVolume) {
    EXPECT_DOUBLE_EQ(limited_overtopping(100.0, 50.0, 1.0), 50.0);
    EXPECT_DOUBLE_EQ(limited_overtopping(-100.0, 50.0, 2.0), -25.0);
    EXPECT_DOUBLE_EQ(limited_overtopping(10.0, 50.0, 2.0), 10.0);
    EXPECT_DOUBLE_EQ(limited_overtopping(10.0, 0.0, 2.0), 0.0);
}

}  // namespace
}  // namespace rivula::levee
