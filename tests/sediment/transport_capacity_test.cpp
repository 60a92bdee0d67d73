// Transport capacity of the eleven equations for a reference flow, against
// values worked by hand from the published relations.
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/sedtran.h"

namespace rivula::sediment {
namespace {

// Reference flow: 3 ft deep, 4 ft/s, 10 ft wide, slope 0.002, n 0.03, sand of
// D50 0.5 mm with gradation 2 and G 2.65; Woo parameter of v = 0.15; 1 s step
// over 10,000 ft2 of bed.
SedProject reference_project(bool metric = false, double dt = 1.0) {
    SedProject p;
    p.metric = metric;
    p.DT = dt;
    p.SED_D50 = 0.5f;
    p.SED_GRADATION = 2.0f;
    p.SED_SPECIFIC_GRAVITY = 2.65f;
    p.SED_FALL_VELOCITY = 0.0f;  // taken from the table at the call
    return p;
}

SedCall reference_call(int equation, bool metric = false) {
    const double m = metric ? 1.0 / 3.281 : 1.0;
    SedCall c;
    c.kind = SED_CALL_FLOODPLAIN;
    c.equation = equation;
    c.manning_n = 0.03f;
    c.velocity = 4.0 * m;
    c.depth = 3.0 * m;
    c.width = 10.0 * m;
    c.slope = 0.002;
    c.woo_parameter = 0.543624;
    c.gradation = 2.0f;
    c.surface_area = 10000.0 * m * m;
    c.report = true;
    return c;
}

// Hand-worked totals (ft3/s), equations 1..11. Worked examples, for the
// short ones:
//  Engelund-Hansen: D = 0.5/304.785 = 0.0016405 ft; 0.5367 x 0.002^1.5 x 16 x
//    3^1.5 / D x 10 = 24.327 lb/s; / 95 = 0.25608.
//  MPM-Woo (0.5 mm row): 0.0005 x 4^3.85 x 3^0.33 x 0.456376^-2.45 x 10 = 10.2096.
//  MPM-Smart: Re* = sqrt(0.006) x 5.67 x 0.5 / 0.00371185 = 59.16, Shields
//    10^(0.2 (log 59.16 - 1.48) - 1.49) = 0.03702, Tc = 0.03702 x 0.5 x 0.0032787
//    = 6.07e-5 ft; E = 0.006 / 1.65 - Tc = 0.0035757; 5.944 x 2^0.2 / 0.03 x E x
//    10 x 3^0.667 x 0.002^1.1 = 0.018193.
//  The others follow their published forms step by step (Yang's sand form
//  with Re* = 51.2; Ackers-White with Dgr = 12.6; Laursen with u*/w = 0.23 ...).
constexpr double kReference[11] = {0.0771861, 0.129379, 0.256082, 0.0802681, 0.0204462, 0.0389933,
                                   10.2096,   0.0181926, 0.0435326, 0.154262,  0.0436919};

TEST(TransportCapacity, ReferenceFlowEnglishGivesTheHandWorkedTotals) {
    for (int e = 1; e <= 11; ++e) {
        const SedResult r = SEDTRAN(reference_project(), reference_call(e), nullptr);
        EXPECT_NEAR(r.capacity, kReference[e - 1], 1e-4 * kReference[e - 1]) << "equation " << e;
        for (int k = 1; k <= 11; ++k)
            EXPECT_NEAR(r.totals[k - 1], kReference[k - 1], 1e-4 * kReference[k - 1]) << "report value " << k;
    }
}

TEST(TransportCapacity, TheSameFlowInMetresGivesCubicMetres) {
    for (int e = 1; e <= 11; ++e) {
        const SedResult r = SEDTRAN(reference_project(true), reference_call(e, true), nullptr);
        const double expected = kReference[e - 1] / 35.32;
        EXPECT_NEAR(r.capacity, expected, 2e-4 * expected) << "equation " << e;
    }
}

TEST(TransportCapacity, TheBedLayerLimitCutsOnlyWhatExceedsIt) {
    // Three D90 (D90 = 2 x 0.5 mm) over 10,000 ft2: 0.00984 x 1.0 x 10000 =
    // 98.4 ft3 per 10 s step = 9.84 ft3/s; only MPM-Woo (10.21) exceeds it.
    const SedResult r = SEDTRAN(reference_project(false, 10.0), reference_call(7), nullptr);
    EXPECT_NEAR(r.capacity, 9.84, 1e-5);
    for (int k = 1; k <= 11; ++k) {
        const double expected = k == 7 ? 9.84 : kReference[k - 1];
        EXPECT_NEAR(r.totals[k - 1], expected, 1e-4 * expected) << "report value " << k;
    }
}

TEST(TransportCapacity, ABreachCallIsNeverCutByTheBedLayer) {
    SedCall c = reference_call(7);
    c.kind = SED_CALL_BREACH;
    c.surface_area = 0.0;
    const SedResult r = SEDTRAN(reference_project(false, 10.0), c, nullptr);
    EXPECT_NEAR(r.capacity, 10.2096, 1e-4 * 10.2096);
}

TEST(TransportCapacity, ABreachCallIsInFeetAndCfsInAMetricProject) {
    // the breach computes in feet: its call in a metric project gives the
    // English reference values, not values converted a second time
    for (int e : {1, 2, 3, 4, 7, 8, 10}) {
        SedCall c = reference_call(e);
        c.kind = SED_CALL_BREACH;
        c.report = false;
        const SedResult r = SEDTRAN(reference_project(true), c, nullptr);
        EXPECT_NEAR(r.capacity, kReference[e - 1], 1e-4 * kReference[e - 1]) << "equation " << e;
    }
}

TEST(TransportCapacity, ABreachWithoutSedimentFileTakesQuartz) {
    // no specific gravity in the project (no sediment file): 2.65, the reference's
    for (int e : {4, 8, 10}) {
        SedProject p = reference_project();
        p.SED_SPECIFIC_GRAVITY = 0.0f;
        SedCall c = reference_call(e);
        c.kind = SED_CALL_BREACH;
        c.report = false;
        const SedResult r = SEDTRAN(p, c, nullptr);
        EXPECT_NEAR(r.capacity, kReference[e - 1], 1e-4 * kReference[e - 1]) << "equation " << e;
    }
}

TEST(TransportCapacity, FlatSlopeGivesElevenZeros) {
    SedCall c = reference_call(3);
    c.slope = 0.000149;
    const SedResult r = SEDTRAN(reference_project(), c, nullptr);
    EXPECT_EQ(r.capacity, 0.0);
    for (float t : r.totals) EXPECT_EQ(t, 0.0f);
}

TEST(TransportCapacity, ASelectorOutsideTheEquationsGivesZeroButFillsTheReport) {
    const SedResult r = SEDTRAN(reference_project(), reference_call(12), nullptr);
    EXPECT_EQ(r.capacity, 0.0);
    EXPECT_NEAR(r.totals[2], kReference[2], 1e-4 * kReference[2]);
}

TEST(TransportCapacity, CallKindThreeGivesZero) {
    SedCall c = reference_call(3);
    c.kind = 3;
    EXPECT_EQ(SEDTRAN(reference_project(), c, nullptr).capacity, 0.0);
}

TEST(TransportCapacity, ACallsOwnD50ServesThatCallOnly) {
    // Engelund-Hansen scales with 1/D: a call with its own 1.0 mm D50 halves
    // the 0.5 mm value, and the project's D50 is untouched for the next call.
    const SedProject p = reference_project();
    SedCall c = reference_call(3);
    c.d50 = 1.0f;
    const SedResult own = SEDTRAN(p, c, nullptr);
    EXPECT_NEAR(own.capacity, kReference[2] / 2.0, 1e-4 * kReference[2]);
    EXPECT_FLOAT_EQ(own.d50, 1.0f);
    EXPECT_FLOAT_EQ(p.SED_D50, 0.5f);
    EXPECT_NEAR(SEDTRAN(p, reference_call(3), nullptr).capacity, kReference[2], 1e-4 * kReference[2]);
}

TEST(TransportCapacity, MissingGradationDefaultsToTwoAndAHalf) {
    // Zeller-Fullerton grows with Gr^0.45: gradation 0 on the project and the
    // call means 2.5, so the reference value times (2.5 / 2)^0.45.
    SedProject p = reference_project();
    p.SED_GRADATION = 0.0f;
    SedCall c = reference_call(1);
    c.gradation = 0.0f;
    const SedResult r = SEDTRAN(p, c, nullptr);
    EXPECT_FLOAT_EQ(r.gradation, 2.5f);
    EXPECT_NEAR(r.capacity, kReference[0] * std::pow(1.25, 0.45), 2e-4 * kReference[0]);
}

}  // namespace
}  // namespace rivula::sediment

namespace rivula::sediment {
namespace {

TEST(TransportCapacityOutsideChecks, ToffaletiAgreesWithThePublishedProcedure) {
    // Toffaleti's procedure worked independently (g 32.2, nu 1.41e-5 ft2/s,
    // Ferguson-Church fall velocity at 50 F): 0.0399 ft3/s for the reference
    // sand, 0.00423 ft3/s for the same flow over 1.0 mm sand (D65 1.2 mm).
    const SedResult sand = SEDTRAN(reference_project(), reference_call(EQ_TOFFALETI), nullptr);
    EXPECT_NEAR(sand.capacity, 0.0399, 0.05 * 0.0399);
    SedProject coarse = reference_project();
    coarse.SED_D50 = 1.0f;
    const SedResult r = SEDTRAN(coarse, reference_call(EQ_TOFFALETI), nullptr);
    EXPECT_NEAR(r.capacity, 0.00423, 0.05 * 0.00423);
}

TEST(TransportCapacityOutsideChecks, EngelundHansenMatchesItsDimensionlessForm) {
    // With g 32.2 and D = 0.5 mm = 0.0016404 ft: f' = 2 g S h / V^2 = 0.02415;
    // theta = h S / ((G - 1) D) = 2.2167; phi = 0.1 theta^2.5 / f' = 30.294;
    // qs = phi sqrt((G - 1) g D^3) = 0.014671 ft2/s; x 165.36 lb/ft3 x 10 ft
    // = 24.26 lb/s.
    const SedResult r = SEDTRAN(reference_project(), reference_call(EQ_ENGELUND_HANSEN), nullptr);
    EXPECT_NEAR(r.capacity * 95.0, 24.26, 0.005 * 24.26);
}

}  // namespace
}  // namespace rivula::sediment
