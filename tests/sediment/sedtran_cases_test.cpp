// SEDTRAN's edge cases: size fractions, the MPM-Woo cap, the equations'
// own thresholds, and the same bits from many threads and from the fast path.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <omp.h>

#include "sediment/sedtran.h"
#include "sediment/transport_equations.h"

namespace rivula::sediment {
namespace {

SedProject sand_project() {
    SedProject p;
    p.DT = 1.0;
    p.SED_D50 = 0.5f;
    p.SED_GRADATION = 2.0f;
    return p;
}

SedCall flow_call(int equation) {
    SedCall c;
    c.equation = equation;
    c.manning_n = 0.03f;
    c.velocity = 4.0;
    c.depth = 3.0;
    c.width = 10.0;
    c.slope = 0.002;
    c.woo_parameter = 0.543624;
    c.gradation = 2.0f;
    c.surface_area = 10000.0;
    return c;
}

// Two classes: 0.25 mm (40 %) and 1.0 mm (60 %).
struct TwoClasses {
    std::array<float, 2> p{0.4f, 1.0f};
    std::array<float, 2> d{0.25f, 1.0f};
    std::array<float, 2> share{0.4f, 0.6f};
    std::array<float, 2> w{0.1f, 0.5f};
    std::array<double, 2> exchange{1.0e9, 1.0e9};
    SedSizeView view() const { return {2, p, d, share, share, w, exchange}; }
};

TEST(SedtranFractions, ClassCapacitiesAddUpToTheCapacity) {
    const TwoClasses two;
    const SedSizeView v = two.view();
    for (int e = 1; e <= 11; ++e) {
        const SedResult r = SEDTRAN(sand_project(), flow_call(e), &v);
        const double sum = r.fraction_capacity[0] + r.fraction_capacity[1];
        EXPECT_NEAR(r.capacity, sum, 1e-6 * std::max(sum, 1e-9)) << "equation " << e;
        EXPECT_EQ(r.fraction_capacity[2], 0.0);
    }
}

TEST(SedtranFractions, TheCallsGradationComesFromItsDistribution) {
    // D16 = 0.16 / 0.4 x 0.25 = 0.1; D50 = 0.25 + 0.75 x 0.1 / 0.6 = 0.375;
    // D84 = 0.25 + 0.75 x 0.44 / 0.6 = 0.8; gradation 0.5 (3.75 + 2.1333) = 2.9417.
    const TwoClasses two;
    const SedSizeView v = two.view();
    const SedResult r = SEDTRAN(sand_project(), flow_call(3), &v);
    EXPECT_NEAR(r.d50, 0.375f, 1e-6);
    EXPECT_NEAR(r.gradation, 2.941667f, 1e-5);
    SedCall own = flow_call(3);
    own.gradation_is_project = false;
    own.gradation = 1.5f;
    EXPECT_FLOAT_EQ(SEDTRAN(sand_project(), own, &v).gradation, 1.5f);
}

TEST(SedtranFractions, AClassWithoutShareIsSkipped) {
    TwoClasses two;
    two.share = {0.0f, 1.0f};
    const SedSizeView v = two.view();
    const SedResult r = SEDTRAN(sand_project(), flow_call(3), &v);
    EXPECT_EQ(r.fraction_capacity[0], 0.0);
    EXPECT_GT(r.fraction_capacity[1], 0.0);
}

TEST(SedtranFractions, EachClassIsLimitedByItsShareOfTheBedLayer) {
    // D90 = 0.25 + 0.75 x 0.5 / 0.6 = 0.875 mm; layer 0.00984 x 0.875 ft over
    // 100 ft2 in 1 s = 0.861 ft3/s; class 1 may give 40 % of it, class 2 60 %.
    const TwoClasses two;
    const SedSizeView v = two.view();
    SedCall c = flow_call(EQ_MPM_WOO);
    c.surface_area = 100.0;
    const SedResult r = SEDTRAN(sand_project(), c, &v);
    const double layer = static_cast<double>(0.00984f * 0.875f) * 100.0;
    EXPECT_NEAR(r.fraction_capacity[0], 0.4 * layer, 1e-6);
    EXPECT_NEAR(r.fraction_capacity[1], 0.6 * layer, 1e-6);
}

TEST(SedtranFractions, AChannelLinkIsLimitedByItsExchangeLayer) {
    TwoClasses two;
    two.exchange = {0.01, 0.02};  // ft3, in a 1 s step
    const SedSizeView v = two.view();
    SedCall c = flow_call(EQ_MPM_WOO);
    c.kind = SED_CALL_CHANNEL;
    const SedResult r = SEDTRAN(sand_project(), c, &v);
    EXPECT_DOUBLE_EQ(r.fraction_capacity[0], 0.01);
    EXPECT_DOUBLE_EQ(r.fraction_capacity[1], 0.02);
    EXPECT_NEAR(r.capacity, 0.03, 1e-8);
}

TEST(MpmWoo, CoefficientRows) {
    struct Case {
        float class_mm, d50_mm;
        double a1, a2;
    };
    const Case cases[] = {
        {0.25f, 0.25f, 0.0465, 1.975},  // halfway between the 0.2 and 0.3 mm rows
        {0.15f, 1.0f, 0.08, 1.65},      // a fine class takes the first row
        {0.5f, 6.0f, 0.0000015, 5.25},  // a coarse median takes the 4.0 mm row
        {0.5f, 0.1f, 0.08, 1.65},       // a median below the table takes the first row
        {1.0f, 1.0f, 0.00001, 5.3},     // on a row
    };
    for (const Case& c : cases) {
        const WooCoefficients w = woo_coefficients(c.class_mm, c.d50_mm);
        EXPECT_NEAR(w.a1, c.a1, 1e-7 * std::max(1.0, c.a1 * 1e6)) << c.d50_mm;
        EXPECT_NEAR(w.a2, c.a2, 1e-6) << c.d50_mm;
    }
}

TEST(MpmWoo, TheFirstExcessIsCappedAtTheMaximumConcentration) {
    // V 10 ft/s: qs = 0.0005 x 10^3.85 x 3^0.33 x 0.456376^-2.45 x 10 = 347.6
    // ft3/s, Cw = 2650000 qs / (2.65 qs + 300) = 754,400 ppm above the maximum
    // 510000 - 65000 x 0.5 = 477,500 ppm. Capped: 477500 x 0.0000625 x 300 /
    // 95 = 94.243 ft3/s; by volume the maximum is 477500 / ((2.65 - 1.65 x
    // 0.4775) 1e6) = 0.256427.
    SedCall c = flow_call(EQ_MPM_WOO);
    c.velocity = 10.0;
    const SedResult capped = SEDTRAN(sand_project(), c, nullptr);
    EXPECT_TRUE(capped.woo_capped);
    EXPECT_NEAR(capped.capacity, 94.2434, 1e-3);
    EXPECT_NEAR(capped.woo_cv_max, 0.256427, 1e-6);
    EXPECT_NEAR(capped.capacity_woo_uncapped, 98.4, 1e-4);  // 347.6 cut by the bed layer
    c.woo_cap = false;
    const SedResult later = SEDTRAN(sand_project(), c, nullptr);
    EXPECT_FALSE(later.woo_capped);
    EXPECT_NEAR(later.capacity, 98.4, 1e-4);
}

TEST(MpmWoo, ClassesOfSevenMillimetresAndAboveCarryNothing) {
    SedProject p = sand_project();
    p.SED_D50 = 7.0f;
    EXPECT_EQ(SEDTRAN(p, flow_call(EQ_MPM_WOO), nullptr).capacity, 0.0);
}

TEST(MpmSmart, FineGrainsTakeTheFixedCriticalValue) {
    SedProject p = sand_project();
    p.SED_D50 = 0.05f;
    const SedResult r = SEDTRAN(p, flow_call(EQ_MPM_SMART), nullptr);
    EXPECT_FLOAT_EQ(r.critical, 0.00134f);
    // A critical value handed in is kept.
    SedCall c = flow_call(EQ_MPM_SMART);
    c.critical = 0.002f;
    EXPECT_FLOAT_EQ(SEDTRAN(sand_project(), c, nullptr).critical, 0.002f);
}

TEST(Toffaleti, ShallowFlowTestInTheProjectsUnit) {
    SedCall c = flow_call(EQ_TOFFALETI);
    c.depth = 0.19;  // ft: below 0.2 ft
    EXPECT_EQ(SEDTRAN(sand_project(), c, nullptr).capacity, 0.0);
    SedProject metric = sand_project();
    metric.metric = true;
    SedCall m = flow_call(EQ_TOFFALETI);
    m.depth = 0.06;  // m: above 0.05 m, although only 0.197 ft
    m.velocity = 4.0 / 3.281;
    m.width = 10.0 / 3.281;
    m.surface_area = 1000.0;
    EXPECT_GT(SEDTRAN(metric, m, nullptr).capacity, 0.0);
}

TEST(Yang, CriticalVelocityBranches) {
    ClassFlow f;
    f.h = 1.0;
    f.V = 2.0;
    f.W = 1.0;
    f.S = 0.01;
    f.nu = 1.4e-5;
    f.D = 0.0001;
    f.Dmm = static_cast<float>(f.D * 304.785);
    f.w = 0.05;
    // Re* = u* D / nu = 2 with u*/w = 0.28 / 1.0 (< 0.4): no transport.
    f.ustar = 0.28;
    f.w = 1.0;
    EXPECT_EQ(yang(f), 0.0);
    // u*/w = 0.025 / 0.05 = 0.5 at Re* 0.18: Vc/w = 6.65, X = 2 x 0.01 / 0.05
    // - 0.0665 > 0.
    f.ustar = 0.025;
    f.w = 0.05;
    EXPECT_GT(yang(f), 0.0);
    // No fall velocity: no transport, never a division by zero.
    f.w = 0.0;
    EXPECT_EQ(yang(f), 0.0);
}

TEST(AckersWhite, DepthNotAboveATenthOfTheGrainCarriesNothing) {
    SedCall c = flow_call(EQ_ACKERS_WHITE);
    c.depth = 0.0001;
    EXPECT_EQ(SEDTRAN(sand_project(), c, nullptr).capacity, 0.0);
}

// Random calls over the range of the equations, with and without fractions.
struct RandomCalls {
    std::vector<SedCall> calls;
    std::vector<int> with_sizes;
    TwoClasses two;
    explicit RandomCalls(int n) {
        std::mt19937 gen(31);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < n; ++i) {
            SedCall c;
            c.kind = i % 5 == 4 ? SED_CALL_BREACH : SED_CALL_FLOODPLAIN;
            c.equation = 1 + i % 12;
            c.manning_n = static_cast<float>(0.02 + 0.1 * u(gen));
            c.velocity = 10.0 * u(gen) - 2.0;
            c.depth = 0.01 + 6.0 * u(gen);
            c.width = 1.0 + 50.0 * u(gen);
            c.slope = 0.02 * u(gen);
            c.woo_parameter = 0.5 * u(gen);
            c.gradation = static_cast<float>(1.0 + 3.0 * u(gen));
            c.d50 = i % 3 == 0 ? static_cast<float>(0.05 + 8.0 * u(gen)) : 0.0f;
            c.surface_area = 100.0 + 10000.0 * u(gen);
            c.woo_cap = i % 2 == 0;
            calls.push_back(c);
            with_sizes.push_back(i % 4 == 1);
        }
    }
};

bool same_bits(const SedResult& a, const SedResult& b) {
    return std::memcmp(&a.capacity, &b.capacity, sizeof(double)) == 0 &&
           std::memcmp(a.fraction_capacity.data(), b.fraction_capacity.data(), sizeof(a.fraction_capacity)) == 0 &&
           std::memcmp(a.totals.data(), b.totals.data(), sizeof(a.totals)) == 0 && a.critical == b.critical &&
           a.gradation == b.gradation && a.woo_capped == b.woo_capped;
}

TEST(SedtranThreads, EightThreadsGiveTheBitsOfTheSerialCalls) {
    const RandomCalls rc(10000);
    const SedSizeView v = rc.two.view();
    const int n = static_cast<int>(rc.calls.size());
    std::vector<SedResult> serial(rc.calls.size()), parallel(rc.calls.size());
    for (int i = 0; i < n; ++i) serial[i] = SEDTRAN(sand_project(), rc.calls[i], rc.with_sizes[i] ? &v : nullptr);
#pragma omp parallel for num_threads(8) schedule(dynamic, 7)
    for (int i = 0; i < n; ++i) parallel[i] = SEDTRAN(sand_project(), rc.calls[i], rc.with_sizes[i] ? &v : nullptr);
    for (int i = 0; i < n; ++i) ASSERT_TRUE(same_bits(serial[i], parallel[i])) << "call " << i;
}

TEST(SedtranSpeed, TheSelectedEquationAloneGivesTheBitsOfTheFullEvaluation) {
    const RandomCalls rc(10000);
    const SedSizeView v = rc.two.view();
    int nonzero = 0;
    for (std::size_t i = 0; i < rc.calls.size(); ++i) {
        const SedSizeView* s = rc.with_sizes[i] ? &v : nullptr;
        const SedResult fast = SEDTRAN(sand_project(), rc.calls[i], s);
        const SedResult full = SEDTRAN(sand_project(), rc.calls[i], s, true);
        ASSERT_EQ(std::memcmp(&fast.capacity, &full.capacity, sizeof(double)), 0) << "call " << i;
        ASSERT_EQ(std::memcmp(fast.fraction_capacity.data(), full.fraction_capacity.data(),
                              sizeof(fast.fraction_capacity)),
                  0)
            << "call " << i;
        ASSERT_EQ(fast.woo_capped, full.woo_capped) << "call " << i;
        ASSERT_EQ(fast.critical, full.critical) << "call " << i;
        nonzero += fast.capacity > 0.0;
        for (float t : full.totals) ASSERT_TRUE(std::isfinite(t)) << "call " << i;
    }
    EXPECT_GT(nonzero, 1000);  // the random calls do move sediment
}

// A caller that keeps no critical value word (the floodplain grid) gets the
// capacities of the caller that does, bit for bit: only MPM-Smart reads the
// critical value, and a call that evaluates it still works it out.
TEST(SedtranSpeed, ACallKeepingNoCriticalWordGivesTheSameCapacities) {
    const RandomCalls rc(10000);
    const SedSizeView v = rc.two.view();
    for (std::size_t i = 0; i < rc.calls.size(); ++i) {
        const SedSizeView* s = rc.with_sizes[i] ? &v : nullptr;
        SedCall call = rc.calls[i];
        call.report = i % 7 == 3;  // some calls evaluate every equation, MPM-Smart among them
        const SedResult kept = SEDTRAN(sand_project(), call, s);
        call.lean = true;
        const SedResult lean = SEDTRAN(sand_project(), call, s);
        ASSERT_EQ(std::memcmp(&lean.capacity, &kept.capacity, sizeof(double)), 0) << "call " << i;
        ASSERT_EQ(std::memcmp(lean.fraction_capacity.data(), kept.fraction_capacity.data(),
                              sizeof(lean.fraction_capacity)),
                  0)
            << "call " << i;
        ASSERT_EQ(std::memcmp(lean.totals.data(), kept.totals.data(), sizeof(lean.totals)), 0) << "call " << i;
        ASSERT_EQ(lean.woo_capped, kept.woo_capped) << "call " << i;
    }
}

// MPM-Woo with the grain terms worked out beforehand gives the bits of the
// call that works them out itself; terms of another grain or X are ignored.
TEST(SedtranSpeed, MpmWooGrainTermsWorkedOutOnceGiveTheSameBits) {
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 2000; ++i) {
        ClassFlow f;
        f.V = 10.0 * u(gen);
        f.h = 0.01 + 6.0 * u(gen);
        f.W = 1.0 + 50.0 * u(gen);
        f.Dmm = static_cast<float>(0.1 + 5.0 * u(gen));
        f.d50_mm = i % 2 == 0 ? f.Dmm : static_cast<float>(0.1 + 5.0 * u(gen));
        f.woo_X = 0.9 * u(gen);
        const WooResult own = mpm_woo(f);
        const WooGrain same = woo_grain(f.Dmm, f.d50_mm, f.woo_X);
        const WooGrain other = woo_grain(f.Dmm, f.d50_mm, f.woo_X + 0.01);
        for (const WooGrain* g : {&same, &other}) {
            const WooResult r = mpm_woo(f, g);
            ASSERT_EQ(std::memcmp(&r.volume_rate, &own.volume_rate, sizeof(double)), 0) << "flow " << i;
            ASSERT_EQ(std::memcmp(&r.capped_weight, &own.capped_weight, sizeof(double)), 0) << "flow " << i;
            ASSERT_EQ(std::memcmp(&r.cv, &own.cv, sizeof(double)), 0) << "flow " << i;
            ASSERT_EQ(r.exceeds, own.exceeds) << "flow " << i;
        }
    }
    // And through SEDTRAN: the project's grain terms change no capacity.
    SedProject with_grain = sand_project();
    with_grain.woo_grain = woo_grain(0.5f, 0.5f, 0.543624);
    for (double V : {1.0, 4.0, 10.0}) {
        SedCall c = flow_call(EQ_MPM_WOO);
        c.velocity = V;
        const SedResult a = SEDTRAN(sand_project(), c, nullptr);
        const SedResult b = SEDTRAN(with_grain, c, nullptr);
        EXPECT_EQ(std::memcmp(&a.capacity, &b.capacity, sizeof(double)), 0) << V;
        EXPECT_EQ(a.woo_capped, b.woo_capped) << V;
    }
}

// The screen that spares a lean call MPM-Woo never says "cannot exceed" for a
// flow that exceeds the maximum concentration. Hand cases (0.5 mm sand, X
// 0.543624, so a1 = 0.0005, a2 = 3.85, a3 = 0.33 and (1 - X)^-2.45 = 6.84;
// an excess needs qs / flow = 0.00342 V^2.85 h^-0.67 above R = 477500 /
// (2650000 - 2.65 x 477500) = 0.3449): V 1 ft/s, h 0.5 ft gives 0.00545,
// far below; V 10 ft/s, h 3 ft gives 1.16, an excess.
TEST(SedtranSpeed, MpmWooScreenNeverHidesAnExcess) {
    const WooGrain g = woo_grain(0.5f, 0.5f, 0.543624);
    ClassFlow f;
    f.Dmm = 0.5f;
    f.d50_mm = 0.5f;
    f.woo_X = 0.543624;
    f.W = 10.0;
    f.V = 1.0;
    f.h = 0.5;
    EXPECT_TRUE(woo_cannot_exceed(f, g));
    EXPECT_FALSE(mpm_woo(f).exceeds);
    f.V = 10.0;
    f.h = 3.0;
    EXPECT_FALSE(woo_cannot_exceed(f, g));
    EXPECT_TRUE(mpm_woo(f).exceeds);
    // Random flows over the grains of the table, many of them near the
    // boundary of the excess (V from the boundary velocity of h, times 0.5 to 2).
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int screened = 0, exceeding = 0, near_boundary_screened = 0;
    for (int i = 0; i < 200000; ++i) {
        const auto d50 = static_cast<float>(0.15 + 4.0 * u(gen));
        const double X = 0.9 * u(gen);
        const WooGrain grain = woo_grain(d50, d50, X);
        f.Dmm = d50;
        f.d50_mm = d50;
        f.woo_X = X;
        f.h = std::exp(std::log(0.001) + std::log(1.0e4) * u(gen));
        f.W = 0.1 + 100.0 * u(gen);
        if (i % 2 == 0) {
            f.V = std::exp(std::log(0.001) + std::log(1.0e5) * u(gen));
        } else {
            // qs / flow = a1 x^ V^(a2-1) h^(a3-1) equals R at this V.
            const double cw_max = 510000.0 - 65000.0 * static_cast<double>(d50);
            const double R = cw_max / (2650000.0 - 2.65 * cw_max);
            const double v0 = std::pow(R / (grain.c.a1 * grain.x_power * std::pow(f.h, grain.c.a3 - 1.0)),
                                       1.0 / (grain.c.a2 - 1.0));
            f.V = v0 * (0.5 + 1.5 * u(gen));
        }
        const bool cannot = woo_cannot_exceed(f, grain);
        const bool exceeds = mpm_woo(f).exceeds;
        ASSERT_FALSE(cannot && exceeds) << "d50 " << d50 << " X " << X << " V " << f.V << " h " << f.h;
        screened += cannot;
        exceeding += exceeds;
        near_boundary_screened += cannot && i % 2 == 1;
    }
    EXPECT_GT(screened, 50000);   // the screen spares most ordinary flows
    EXPECT_GT(exceeding, 10000);  // and the random flows do exceed
    EXPECT_GT(near_boundary_screened, 1000);
}

// A lean floodplain call with the project's MPM-Woo grain terms (the bed
// pass's calls) gives the capacities and the cap of the full call.
TEST(SedtranSpeed, LeanCallsWithTheProjectGrainGiveTheCapacitiesAndTheCap) {
    SedProject lean_project = sand_project();
    lean_project.woo_grain = woo_grain(0.5f, 0.5f, 0.543624);
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int capped = 0;
    for (int i = 0; i < 20000; ++i) {
        SedCall c = flow_call(1 + i % 11);
        c.velocity = 12.0 * u(gen);
        c.depth = 0.05 + 5.0 * u(gen);
        c.width = 1.0 + 50.0 * u(gen);
        c.slope = 0.02 * u(gen);
        c.surface_area = 1.0e7;  // no bed-layer limit hides the capacities
        c.woo_cap = i % 3 != 0;
        const SedResult full = SEDTRAN(sand_project(), c, nullptr);
        c.lean = true;
        const SedResult lean = SEDTRAN(lean_project, c, nullptr);
        ASSERT_EQ(std::memcmp(&lean.capacity, &full.capacity, sizeof(double)), 0) << "call " << i;
        ASSERT_EQ(lean.woo_capped, full.woo_capped) << "call " << i;
        capped += full.woo_capped;
    }
    EXPECT_GT(capped, 100);  // the cap is hit, and found by the lean calls too
}

}  // namespace
}  // namespace rivula::sediment
