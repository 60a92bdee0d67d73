// Time-step control: the failure branch, the step growth and the failure ring.
#include <gtest/gtest.h>

#include <vector>

#include "driver/step_control.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

// The single-precision factors as the step control applies them in double precision.
constexpr double F995 = 0.9950000047683716;
constexpr double F85 = 0.8500000238418579;
constexpr double F9 = 0.8999999761581421;

// One component's tables over a few cells, floodplain by default.
struct Tables {
    std::vector<int> repeats = std::vector<int>(5, 1);
    std::vector<float> decreases = std::vector<float>(5, 0.0f);
    std::vector<float> courant = std::vector<float>(5, 0.6f);
    std::vector<double> limits = std::vector<double>(5, 0.0);
    std::vector<int> reservoir = std::vector<int>(5, 0);
    int last_courant = -1;

    ComponentTables view(Component c = Component::floodplain, float floor = 0.5f) {
        ComponentTables t;
        t.component = c;
        t.repeat_count = repeats;
        t.decrease_count = decreases;
        t.courant_coef = courant;
        t.courant_floor = floor;
        t.step_limit = limits;
        t.last_courant_fail = &last_courant;
        t.reservoir_cell = reservoir;
        return t;
    }
};

struct FailureCase {
    const char* name;
    int repeat;        // repeat counter of the failing cell
    double limit;      // its Courant step limit, s
    int reservoir;     // 1: a reservoir cell
    float code;
    double expected;   // DT_NEXT after a failure at DT = 10 s (DT_NEXT was 10)
};

class FailureBranchFactor : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureBranchFactor, ShortensTheNextStepByTheRepeatCounter) {
    const FailureCase& k = GetParam();
    DriverState d;
    Clock clock;
    clock.DT = 10.0;
    clock.TIME = 1.0;
    d.DT_NEXT = 10.0;
    Tables t;
    t.repeats[2] = k.repeat;
    t.limits[2] = k.limit;
    t.reservoir[2] = k.reservoir;
    failure_branch(d, clock, t.view(), k.code, 3);
    EXPECT_DOUBLE_EQ(d.DT_NEXT, k.expected) << k.name;
}

INSTANTIATE_TEST_SUITE_P(
    StepControl, FailureBranchFactor,
    ::testing::Values(FailureCase{"first failure", 1, 0.0, 0, 98.0f, F995 * 10.0},
                      FailureCase{"second failure", 2, 0.0, 0, 98.0f, F85 * 10.0},
                      FailureCase{"third failure, limit used", 3, 4.0, 0, 98.0f, 4.0},
                      FailureCase{"third failure, limit above 0.75 DT", 3, 9.0, 0, 98.0f, 7.5},
                      // The bound is the single-precision 0.01: a limit of exactly that is not used, 0.01 is.
                      FailureCase{"third failure, limit at the bound", 3, 0.009999999776482582, 0, 98.0f, 7.5},
                      FailureCase{"third failure, limit just above the bound", 3, 0.01, 0, 98.0f, 0.01},
                      FailureCase{"later failure", 7, 0.005, 0, 98.0f, 7.5},
                      FailureCase{"counter below 1 leaves DT_NEXT", 0, 0.0, 0, 98.0f, 10.0},
                      FailureCase{"reservoir cell on depth change", 3, 4.0, 1, 97.0f, F9 * 10.0},
                      FailureCase{"reservoir cell on Courant", 1, 0.0, 1, 98.0f, F995 * 10.0}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return "case" + std::to_string(info.index); });

TEST(StepControl, SameElementFailingThreeTimesShortensBy0995Then085ThenTheLimit) {
    DriverState d;
    Clock clock;
    Tables t;
    t.last_courant = 3;   // the element is already the last Courant failure
    t.limits[2] = 2.0;
    clock.DT = 8.0;
    failure_branch(d, clock, t.view(), 98.0f, 3);
    EXPECT_DOUBLE_EQ(d.DT_NEXT, F995 * 8.0);
    clock.DT = d.DT_NEXT;
    failure_branch(d, clock, t.view(), 98.0f, 3);
    EXPECT_DOUBLE_EQ(d.DT_NEXT, F85 * F995 * 8.0);
    clock.DT = d.DT_NEXT;
    failure_branch(d, clock, t.view(), 98.0f, 3);
    EXPECT_DOUBLE_EQ(d.DT_NEXT, 2.0);
    EXPECT_EQ(t.repeats[2], 4);
    EXPECT_FLOAT_EQ(t.decreases[2], 3.0f);
}

TEST(StepControl, DepthChangeFailureNeverRaisesTheCounterNorTheCoefficient) {
    DriverState d;
    Clock clock;
    clock.DT = 5.0;
    Tables t;
    t.last_courant = 3;
    for (int k = 0; k < 3; ++k) failure_branch(d, clock, t.view(), 97.0f, 3);
    EXPECT_EQ(t.repeats[2], 1);
    EXPECT_EQ(t.last_courant, 3);
    EXPECT_FLOAT_EQ(t.courant[2], 0.6f);
    EXPECT_DOUBLE_EQ(d.DT_NEXT, F995 * 5.0);
}

TEST(StepControl, CourantFailureOnAnotherElementRestartsEveryCounter) {
    DriverState d;
    Clock clock;
    clock.DT = 5.0;
    Tables t;
    t.repeats = {4, 4, 4, 4, 4};
    t.last_courant = 2;
    failure_branch(d, clock, t.view(), 98.0f, 5);
    EXPECT_EQ(t.repeats, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(t.last_courant, 5);
    EXPECT_DOUBLE_EQ(d.DT_NEXT, 0.75 * 5.0);  // the counter was read before the restart
}

// Courant failures on the floodplain raise one cell's repeat counter at a time;
// an accepted step puts every counter back at 1. Cell 4 fails three times (its
// counter: 1 after the restart of the others, then 2, then 3); after the
// accepted step all six counters read 1. Then cell 2 fails twice (counter 2)
// and cell 6 once (every counter restarts at 1), and cell 6 again (2): after
// the next accepted step all read 1 again.
TEST(StepControl, AcceptedStepPutsEveryFloodplainRepeatCounterBackAtOne) {
    Model m;
    m.floodplain.OVR_REPEAT_COUNT.assign(6, 1);
    m.clock.DT = 4.0;
    const auto fail_at = [&](int cell) {
        failure_branch(m.driver, m.clock, component_tables(m, Component::floodplain), 98.0f, cell);
    };
    const auto counters = [&] {
        std::vector<int> r;
        for (int c = 1; c <= 6; ++c) r.push_back(m.floodplain.OVR_REPEAT_COUNT(c));
        return r;
    };
    for (int k = 0; k < 3; ++k) fail_at(4);
    EXPECT_EQ(counters(), (std::vector<int>{1, 1, 1, 3, 1, 1}));
    accept_step(m);
    EXPECT_EQ(counters(), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    fail_at(2);
    fail_at(2);
    fail_at(6);
    fail_at(6);
    EXPECT_EQ(counters(), (std::vector<int>{1, 1, 1, 1, 1, 2}));
    accept_step(m);
    EXPECT_EQ(counters(), (std::vector<int>{1, 1, 1, 1, 1, 1}));
}

TEST(StepControl, CourantCoefficientDropsBy0002InSinglePrecisionDownToItsFloor) {
    DriverState d;
    Clock clock;
    clock.DT = 1.0;
    Tables t;
    t.courant[0] = 0.601f;
    failure_branch(d, clock, t.view(Component::floodplain, 0.6f), 98.0f, 1);
    EXPECT_EQ(t.courant[0], 0.6f);  // max(0.6, 0.601 - 0.002)
    t.courant[1] = 0.7f;
    failure_branch(d, clock, t.view(Component::floodplain, 0.6f), 98.0f, 2);
    EXPECT_EQ(t.courant[1], 0.7f - 0.002f);
}

TEST(StepControl, FailureTakesBackTheAdvanceOfTheAttempt) {
    DriverState d;
    Clock clock;
    clock.TIME = 2.0;
    d.DT_NEXT = 4.0;
    start_attempt(d, clock);
    EXPECT_DOUBLE_EQ(clock.DT, 4.0);
    Tables t;
    failure_branch(d, clock, t.view(), 98.0f, 1);
    EXPECT_NEAR(clock.TIME, 2.0, 1e-15);
    EXPECT_DOUBLE_EQ(d.DT_GROWTH_DAMPING, 1.0);
}

TEST(StepControl, OnlyAStepBelowTheMinimumCountsTowardsTheDialog) {
    DriverState d;
    Clock clock;
    Tables t;
    d.DT_MIN = 0.01;
    clock.DT = 0.005;
    EXPECT_EQ(failure_branch(d, clock, t.view(), 98.0f, 1), FailureResult::retry);
    EXPECT_EQ(failure_branch(d, clock, t.view(), 98.0f, 1), FailureResult::retry);
    EXPECT_EQ(d.MIN_TIMESTEP_COUNT, 2);
    clock.DT = 0.01;  // exactly the minimum: not below it
    EXPECT_EQ(failure_branch(d, clock, t.view(), 98.0f, 1), FailureResult::retry);
    EXPECT_EQ(d.MIN_TIMESTEP_COUNT, 0);
    clock.DT = 0.004;
    failure_branch(d, clock, t.view(), 98.0f, 1);
    failure_branch(d, clock, t.view(), 98.0f, 1);
    EXPECT_EQ(failure_branch(d, clock, t.view(), 98.0f, 1), FailureResult::dialog);
    EXPECT_EQ(d.MIN_TIMESTEP_COUNT, 3);
}

TEST(StepControl, RingKeepsTheLast100FailuresOldestFirst) {
    DriverState d;
    Clock clock;
    clock.DT = 1.0;
    Tables t;
    std::vector<int> cells;
    for (int k = 1; k <= 99; ++k) ring_push(d, k, "FP");
    EXPECT_EQ(d.UNSTABLE_RING_ELEMENT(1), 0);  // slot 1 stays empty until the ring is full
    EXPECT_EQ(d.UNSTABLE_RING_TAG(1), "??");
    EXPECT_EQ(d.UNSTABLE_RING_ELEMENT(2), 1);
    EXPECT_EQ(d.UNSTABLE_RING_ELEMENT(100), 99);
    ring_push(d, 100, "CH");
    EXPECT_EQ(d.UNSTABLE_RING_ELEMENT(1), 1);
    EXPECT_EQ(d.UNSTABLE_RING_ELEMENT(100), 100);
    // The 101st failure, through the failure branch, drops the oldest entry.
    failure_branch(d, clock, t.view(Component::street), 98.0f, 4);
    EXPECT_EQ(d.UNSTABLE_RING_ELEMENT(1), 2);
    EXPECT_EQ(d.UNSTABLE_RING_ELEMENT(99), 100);
    EXPECT_EQ(d.UNSTABLE_RING_TAG(99), "CH");
    EXPECT_EQ(d.UNSTABLE_RING_ELEMENT(100), 4);
    EXPECT_EQ(d.UNSTABLE_RING_TAG(100), "ST");
    int filled = 0;
    for (int slot = 1; slot <= UNSTABLE_RING_SIZE; ++slot) filled += d.UNSTABLE_RING_ELEMENT(slot) > 0 ? 1 : 0;
    EXPECT_EQ(filled, 100);
}

struct GrowthCase {
    double dt;
    double accel;
    double damping;
    double expected;
};

class StepGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(StepGrowth, GrowsTheNextStepAfterAnAcceptedOne) {
    const GrowthCase& k = GetParam();
    EXPECT_DOUBLE_EQ(grown_step(k.dt, k.accel, k.damping, 30.0), k.expected);
}

INSTANTIATE_TEST_SUITE_P(
    StepControl, StepGrowth,
    ::testing::Values(GrowthCase{2.0, 0.1, 1.0, 2.0 + 0.1 * 0.008500000461935997},  // 2.00085 s
                      GrowthCase{2.0, 0.1, 2.0, 2.0 + 0.1 * 0.008500000461935997 / 2.0},
                      GrowthCase{1.0, 1.0, 1.0, 1.0 + 0.008500000461935997},
                      GrowthCase{0.5, 0.1, 5.0, 0.5 + 0.1 * 0.0010000000474974513},  // no damping below 1 s
                      GrowthCase{29.9999, 1.0, 1.0, 30.0},                           // never above 30 s
                      GrowthCase{30.0, 0.1, 1.0, 30.0}));

TEST(StepControl, AttemptAboveOneSecondDampsTheGrowth) {
    DriverState d;
    Clock clock;
    d.DT_NEXT = 1.0;
    start_attempt(d, clock);
    EXPECT_DOUBLE_EQ(d.DT_GROWTH_DAMPING, 1.0);  // DT of exactly 1 s does not damp
    d.DT_NEXT = 40.0;
    start_attempt(d, clock);
    EXPECT_DOUBLE_EQ(clock.DT, 30.0);
    EXPECT_DOUBLE_EQ(d.DT_GROWTH_DAMPING, 1.0 + 0.0010000000474974513);
    EXPECT_EQ(d.FP_FAIL_CODE, -1.0f);
    EXPECT_EQ(d.FP_FAIL_CELL, 0);
}

}  // namespace
}  // namespace rivula::driver
