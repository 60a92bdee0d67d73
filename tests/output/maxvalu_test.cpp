// Per-step maxima: resolved velocity, ties, dry cells, flood timing, inflow
// sides, the collapse test in element order, thread-count independence, and
// the street, channel and multiple-channel maxima.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "output/maxvalu.h"
#include "output_fixture.h"

namespace rivula::testing {
namespace {

using output::MAXVALU;

constexpr int CENTRE = 5;  // the cell of a 3 x 3 grid with all eight neighbours

struct SideValue {
    int dir;
    double v;
};

struct ResolvedCase {
    const char* name;
    std::vector<SideValue> sides;  // side velocities (discharge the same)
    float nx, ny;
    float vx, vy;  // expected resolved components, single precision
};

class ResolvedVelocity : public ::testing::TestWithParam<ResolvedCase> {};

TEST_P(ResolvedVelocity, FromTheOutflowSides) {
    const ResolvedCase& c = GetParam();
    auto m = output_model(3, 3);
    m->floodplain.OVR_DEPTH(CENTRE) = 1.0;
    for (const SideValue& s : c.sides) set_side(*m, CENTRE, s.dir, s.v, s.v);
    m->clock.TIME = 0.25;
    MAXVALU(*m);
    const auto& o = m->output;
    EXPECT_EQ(o.VELRES_NX(CENTRE), c.nx);
    EXPECT_EQ(o.VELRES_NY(CENTRE), c.ny);
    EXPECT_FLOAT_EQ(static_cast<float>(m->floodplain.OVR_RESOLVED_VX(CENTRE)), c.vx);
    EXPECT_FLOAT_EQ(static_cast<float>(m->floodplain.OVR_RESOLVED_VY(CENTRE)), c.vy);
    const double speed = std::sqrt(static_cast<double>(c.vx) * c.vx + static_cast<double>(c.vy) * c.vy);
    EXPECT_FLOAT_EQ(m->floodplain.OVR_VELOCITY(CENTRE), static_cast<float>(speed));
    EXPECT_FLOAT_EQ(static_cast<float>(o.MAX_RESOLVED_VEL(CENTRE)), static_cast<float>(speed));
}

// Hand-derived: VX = ((W - E) + 0.707107 (SW - NE - SE + NW)) / NX and
// VY = ((S - N) + 0.707107 (SE - NE + SW - NW)) / NY over the outflow sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvedVelocity,
    ::testing::Values(ResolvedCase{"east_only", {{2, -1.0}}, 1.0f, 0.0f, 1.0f, 0.0f},
                      ResolvedCase{"north_east_only", {{5, -1.0}}, 1.0f, 1.0f, 0.707107f, 0.707107f},
                      ResolvedCase{"north_and_south_cancel", {{1, -2.0}, {3, -2.0}}, 0.0f, 0.0f, 0.0f, 0.0f},
                      ResolvedCase{"west_and_north", {{4, -1.0}, {1, -0.5}}, 1.0f, 1.0f, -1.0f, 0.5f},
                      ResolvedCase{"east_and_north_east", {{2, -1.0}, {5, -1.0}}, 2.0f, 1.0f, 0.8535535f, 0.707107f},
                      ResolvedCase{"inflow_only", {{2, 1.0}, {5, 3.0}}, 0.0f, 0.0f, 0.0f, 0.0f},
                      ResolvedCase{"difference_below_a_hundredth", {{2, -0.005}}, 0.0f, 0.0f, 0.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// 0.7 rounds down in single precision: were the run maximum compared with the
// double value, an equal later discharge would replace it.
TEST(Maxima, EqualValuesKeepTheLowerDirectionAndTheEarlierTime) {
    auto m = output_model(3, 3);
    auto& o = m->output;
    m->floodplain.OVR_DEPTH(CENTRE) = 1.0;
    set_side(*m, CENTRE, 3, -0.7, -0.7);
    set_side(*m, CENTRE, 4, -0.7, -0.7);
    m->clock.TIME = 0.1;
    MAXVALU(*m);
    EXPECT_EQ(o.MAX_Q_DIR(CENTRE), 3);
    EXPECT_EQ(o.MAX_VEL_DIR(CENTRE), 3);
    EXPECT_EQ(o.STEP_VEL_DIR(CENTRE), 3);
    EXPECT_FLOAT_EQ(o.MAX_Q(CENTRE), 0.7f);

    m->clock.TIME = 0.2;
    MAXVALU(*m);
    EXPECT_FLOAT_EQ(o.MAX_Q_TIME(CENTRE), 0.1f);
    EXPECT_FLOAT_EQ(o.MAX_Q_BYDIR_TIME(CENTRE, 3), 0.1f);
    EXPECT_FLOAT_EQ(o.MAX_Q_BYDIR_TIME(CENTRE, 4), 0.1f);
    EXPECT_DOUBLE_EQ(o.MAX_VEL_TIME(CENTRE), 0.1);
    EXPECT_EQ(o.MAX_Q_DIR(CENTRE), 3);

    // A larger value of a later direction takes over.
    set_side(*m, CENTRE, 4, -0.71, -0.71);
    m->clock.TIME = 0.3;
    MAXVALU(*m);
    EXPECT_EQ(o.MAX_Q_DIR(CENTRE), 4);
    EXPECT_FLOAT_EQ(o.MAX_Q_TIME(CENTRE), 0.3f);
    EXPECT_FLOAT_EQ(o.MAX_Q_BYDIR_TIME(CENTRE, 3), 0.1f);
    EXPECT_FLOAT_EQ(o.MAX_Q_BYDIR_TIME(CENTRE, 4), 0.3f);
    EXPECT_EQ(o.MAX_VEL_DIR(CENTRE), 4);
    EXPECT_DOUBLE_EQ(m->floodplain.OVR_OUTFLOW_VELOCITY(CENTRE), 0.71);
    EXPECT_FLOAT_EQ(o.MAX_Q_DEPTH(CENTRE), 1.0f);
    EXPECT_FLOAT_EQ(o.MAX_Q_WSE(CENTRE), 101.0f);
    EXPECT_FLOAT_EQ(o.MAX_Q_VEL(CENTRE), 0.71f);
}

// The velocity recorded with the maximum depth is the cell's largest outflow
// velocity of the run so far, this step's sides included, taken when the
// depth rises. A cell with one outflow side (east) through four steps:
struct DepthVelocityStep {
    double depth, east_velocity;
    double depth_velocity;  // expected MAX_DEPTH_VEL after the step
};

TEST(Maxima, VelocityAtTheMaximumDepthIsTheRunVelocityWhenTheDepthRises) {
    const DepthVelocityStep steps[] = {
        {1.0, -2.0, 2.0},  // the depth rises from 0; the run velocity becomes 2
        {1.5, -1.0, 2.0},  // rises again; the step's 1 does not beat the run's 2
        {1.2, -3.0, 2.0},  // the run velocity becomes 3, the depth does not rise
        {1.6, -0.5, 3.0},  // rises: the run's 3, not the step's 0.5
    };
    auto m = output_model(3, 3);
    int n = 0;
    for (const DepthVelocityStep& s : steps) {
        SCOPED_TRACE(++n);
        m->floodplain.OVR_DEPTH(CENTRE) = s.depth;
        set_side(*m, CENTRE, 2, -1.0, s.east_velocity);
        m->clock.TIME = 0.1 * n;
        MAXVALU(*m);
        EXPECT_EQ(m->output.MAX_DEPTH_VEL(CENTRE), s.depth_velocity);
    }
}

TEST(Maxima, ADepthEqualToTheToleranceIsDry) {
    auto m = output_model(3, 3);
    auto& o = m->output;
    auto& fp = m->floodplain;
    fp.OVR_DEPTH(CENTRE) = fp.CELL_TOL(CENTRE);
    set_side(*m, CENTRE, 2, -1.0, -1.0);
    fp.OVR_VELOCITY(CENTRE) = 3.0f;  // left from an earlier step
    fp.OVR_RESOLVED_VX(CENTRE) = 3.0;
    m->clock.TIME = 0.5;
    MAXVALU(*m);
    EXPECT_EQ(o.MAX_DEPTH(CENTRE), 0.0);
    EXPECT_EQ(o.MAX_Q(CENTRE), 0.0f);
    EXPECT_EQ(o.MAX_VEL_DIR(CENTRE), 0);
    EXPECT_EQ(fp.OVR_OUTFLOW_VELOCITY(CENTRE), 0.0);
    EXPECT_EQ(o.MAX_SPECIFIC_ENERGY(CENTRE), 0.0f);
    EXPECT_EQ(o.MAX_STATIC_PRESSURE(CENTRE), 0.0f);
    EXPECT_EQ(fp.OVR_RESOLVED_VX(CENTRE), 0.0);
    EXPECT_EQ(fp.OVR_RESOLVED_VY(CENTRE), 0.0);
    EXPECT_EQ(fp.OVR_VELOCITY(CENTRE), 0.0f);

    // A little deeper and it is wet.
    fp.OVR_DEPTH(CENTRE) = fp.CELL_TOL(CENTRE) + 1e-9;
    MAXVALU(*m);
    EXPECT_GT(o.MAX_DEPTH(CENTRE), 0.0);
    EXPECT_EQ(o.MAX_VEL_DIR(CENTRE), 2);
}

// The step values of a cell that dries are 0 after every pass while it stays
// dry (the later passes skip its stores), and a cell that is wet again gets
// the values of its new step.
TEST(Maxima, StepValuesOfACellThatDriesStayZeroUntilItIsWetAgain) {
    auto m = output_model(3, 3);
    auto& o = m->output;
    auto& fp = m->floodplain;
    auto expect_step_values = [&](float west, float east, double step_vel, int step_dir, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(o.VELOUT_W(CENTRE), west);
        EXPECT_EQ(o.VELOUT_E(CENTRE), east);
        EXPECT_EQ(o.VELOUT_N(CENTRE), 0.0f);
        EXPECT_EQ(o.STEP_VEL_MAX(CENTRE), step_vel);
        EXPECT_EQ(o.STEP_VEL_DIR(CENTRE), step_dir);
    };
    fp.OVR_DEPTH(CENTRE) = 1.0;
    set_side(*m, CENTRE, 4, -2.0, -2.0);  // 2 ft/s out of the west side
    m->clock.TIME = 0.1;
    MAXVALU(*m);
    expect_step_values(-2.0f, 0.0f, 2.0, 4, "wet");
    EXPECT_FLOAT_EQ(fp.OVR_VELOCITY(CENTRE), 2.0f);  // the west side alone: vx = -(-2)

    fp.OVR_DEPTH(CENTRE) = 0.0;
    for (double t : {0.2, 0.3, 0.4}) {
        m->clock.TIME = t;
        MAXVALU(*m);
        expect_step_values(0.0f, 0.0f, 0.0, 0, "dry");
        EXPECT_EQ(fp.OVR_VELOCITY(CENTRE), 0.0f);
        EXPECT_EQ(fp.OVR_RESOLVED_VX(CENTRE), 0.0);
        EXPECT_EQ(o.QRES_STEP(CENTRE), 0.0);
        EXPECT_EQ(o.IMPACT_STEP(CENTRE), 0.0f);
    }

    fp.OVR_DEPTH(CENTRE) = 1.0;
    set_side(*m, CENTRE, 4, 0.0, 0.0);
    set_side(*m, CENTRE, 2, -1.0, -1.0);  // 1 ft/s out of the east side
    m->clock.TIME = 0.5;
    MAXVALU(*m);
    expect_step_values(0.0f, -1.0f, 1.0, 2, "wet again");
    EXPECT_FLOAT_EQ(fp.OVR_VELOCITY(CENTRE), 1.0f);
    // the run maximum keeps the 2 ft/s of the first step
    EXPECT_EQ(o.MAX_VEL_DIR(CENTRE), 4);
}

struct TimingCase {
    const char* name;
    double depth;
    bool one_ft, two_ft, flood;
};

class FloodTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(FloodTiming, Thresholds) {
    const TimingCase& c = GetParam();
    auto m = output_model(3, 3);
    m->floodplain.OVR_DEPTH(CENTRE) = c.depth;
    m->clock.TIME = 1.5;
    MAXVALU(*m);
    const auto& o = m->output;
    EXPECT_EQ(o.TIME_ONE_FT_SET(CENTRE), c.one_ft ? 1 : 0);
    EXPECT_EQ(o.TIME_TWOFT_FLAG(CENTRE), c.two_ft ? 1 : 0);
    EXPECT_EQ(o.FLOODTIME_FLAG(CENTRE), c.flood ? 1 : 0);
    EXPECT_EQ(o.TIME_ONEFT(CENTRE), c.one_ft ? 1.5 : 0.0);
    EXPECT_EQ(o.TIME_TWOFT(CENTRE), c.two_ft ? 1.5 : 0.0);
    EXPECT_EQ(o.FLOODTIME(CENTRE), c.flood ? 1.5 : 0.0);
    EXPECT_EQ(o.TIME_TO_PEAK(CENTRE), 1.5);
}

// English thresholds: one foot, two feet; the flood time needs more than two feet.
INSTANTIATE_TEST_SUITE_P(English, FloodTiming,
                         ::testing::Values(TimingCase{"below_one_foot", 0.999, false, false, false},
                                           TimingCase{"one_foot", 1.0, true, false, false},
                                           TimingCase{"two_feet", 2.0, true, true, false},
                                           TimingCase{"above_two_feet", 2.0000001, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Maxima, DefloodTimeCountsFromTheFirstWetTime) {
    auto m = output_model(3, 3);
    const auto& o = m->output;
    m->floodplain.FIRST_WET_TIME = 0.25;
    m->floodplain.OVR_DEPTH(CENTRE) = 2.5;
    m->clock.TIME = 1.0;
    MAXVALU(*m);
    EXPECT_EQ(o.FLOODTIME(CENTRE), 1.0);
    EXPECT_EQ(o.DEFLOOD_TIME_SET(CENTRE), 0);
    m->floodplain.OVR_DEPTH(CENTRE) = 1.5;
    m->clock.TIME = 2.0;
    MAXVALU(*m);
    EXPECT_EQ(o.DEFLOOD_TIME_SET(CENTRE), 0);
    m->floodplain.OVR_DEPTH(CENTRE) = 0.5;
    m->clock.TIME = 3.0;
    MAXVALU(*m);
    EXPECT_EQ(o.DEFLOOD_TIME_SET(CENTRE), 1);
    EXPECT_DOUBLE_EQ(o.DEFLOOD_TIME(CENTRE), 2.75);
    EXPECT_EQ(o.MAX_DEPTH(CENTRE), 2.5);
    EXPECT_EQ(o.MAX_DEPTH_TIME(CENTRE), 1.0);
}

TEST(Maxima, TimesFromTheFirstFailureWaitForIt) {
    auto m = output_model(3, 3);
    const auto& o = m->output;
    m->output.ARRIVAL_FROM_FAILURE = 1;
    m->floodplain.OVR_DEPTH(CENTRE) = 3.0;
    m->clock.TIME = 1.0;
    MAXVALU(*m);
    EXPECT_EQ(o.FLOODTIME_FLAG(CENTRE), 0);
    EXPECT_EQ(o.TIME_ONE_FT_SET(CENTRE), 0);
    EXPECT_EQ(o.MAX_DEPTH(CENTRE), 3.0);
    EXPECT_EQ(o.TIME_TO_PEAK(CENTRE), 1.0);

    m->output.ARRIVAL_TIME_REF = 1.5;  // the first failure
    m->floodplain.OVR_DEPTH(CENTRE) = 3.5;
    m->clock.TIME = 2.0;
    MAXVALU(*m);
    EXPECT_EQ(o.FLOODTIME_FLAG(CENTRE), 1);
    EXPECT_DOUBLE_EQ(o.FLOODTIME(CENTRE), 0.5);
    EXPECT_DOUBLE_EQ(o.TIME_TWOFT(CENTRE), 0.5);
    EXPECT_DOUBLE_EQ(o.TIME_TO_PEAK(CENTRE), 0.5);
}

TEST(Maxima, InflowSidesEnterOnlyImpactAndEnergy) {
    auto m = output_model(3, 3);
    const auto& o = m->output;
    m->floodplain.OVR_DEPTH(CENTRE) = 2.0;
    set_side(*m, CENTRE, 2, 4.0, 3.0);
    m->clock.TIME = 1.0;
    MAXVALU(*m);
    EXPECT_EQ(o.MAX_Q(CENTRE), 0.0f);
    EXPECT_EQ(o.MAX_Q_BYDIR(CENTRE, 2), 0.0f);
    EXPECT_EQ(m->floodplain.OVR_OUTFLOW_VELOCITY(CENTRE), 0.0);
    EXPECT_EQ(o.STEP_VEL_MAX(CENTRE), 0.0);
    // 2.483 x h x V2 and h + V2 / 2g
    EXPECT_FLOAT_EQ(o.MAX_IMPACT(CENTRE), static_cast<float>(2.483 * 2.0 * 9.0));
    EXPECT_FLOAT_EQ(o.MAX_SPECIFIC_ENERGY(CENTRE), static_cast<float>(2.0 + 9.0 / (2.0 * 32.174)));
    // 0.5 x 62.4 x H2
    EXPECT_FLOAT_EQ(o.MAX_STATIC_PRESSURE(CENTRE), 124.8f);
}

TEST(Maxima, ResolvedOutflowNeedsASideThatIsNoInflow) {
    for (const double north : {0.0001, 0.00009}) {
        auto m = output_model(3, 3);
        const auto& o = m->output;
        m->floodplain.OVR_DEPTH(CENTRE) = 1.0;
        set_side(*m, CENTRE, 1, north, 0.0);
        set_side(*m, CENTRE, 5, -1.0, -1.0);
        set_side(*m, CENTRE, 8, -1.0, -1.0);
        m->clock.TIME = 1.0;
        MAXVALU(*m);
        if (north >= 0.0001) {
            EXPECT_EQ(o.MAX_QRES_BYDIR(CENTRE, 1), 0.0f) << north;
        } else {
            EXPECT_FLOAT_EQ(o.MAX_QRES_BYDIR(CENTRE, 1), static_cast<float>(2.0 - north)) << north;
        }
        // north-east: NE + N + E
        EXPECT_FLOAT_EQ(o.MAX_QRES_BYDIR(CENTRE, 5), static_cast<float>(1.0 - north));
        // the largest resolved outflow: north when it counts; otherwise east (E + NE + SE = -1),
        // which west (W + SW + NW = -1), a later direction with an equal value, does not replace
        EXPECT_EQ(o.MAX_QRES_DIR(CENTRE), north >= 0.0001 ? 2 : 1) << north;
        EXPECT_FLOAT_EQ(o.MAX_QRES_BYDIR(CENTRE, 4), 1.0f);
    }
}

TEST(Maxima, MaximumWaterSurfaceBelowDatum) {
    auto m = output_model(3, 3);
    m->grid.CELL_ELEV(CENTRE) = -5.0;
    m->floodplain.OVR_DEPTH(CENTRE) = 1.0;
    m->clock.TIME = 1.0;
    MAXVALU(*m);
    EXPECT_DOUBLE_EQ(m->output.MAX_WSE(CENTRE), -4.0);
    m->floodplain.OVR_DEPTH(CENTRE) = 1.5;
    MAXVALU(*m);
    EXPECT_DOUBLE_EQ(m->output.MAX_WSE(CENTRE), -3.5);
}

// A collapse test that records its calls; its first call dries the centre cell.
class RecordingCollapse : public output::BuildingCollapseTest {
public:
    explicit RecordingCollapse(Model& m) : m_(m) {}
    std::vector<std::pair<int, int>> calls;
    void SMASHBUILDING(int cell, int neighbour) override {
        if (calls.empty()) m_.floodplain.OVR_DEPTH(CENTRE) = 0.0;
        calls.emplace_back(cell, neighbour);
    }

private:
    Model& m_;
};

TEST(Maxima, CollapseTestRunsAfterTheCellsInElementOrder) {
    auto m = output_model(3, 3);
    m->levee.BUILDING_COLLAPSE_SWITCH = 1;
    m->floodplain.OVR_DEPTH(1) = 1.0;
    m->floodplain.OVR_DEPTH(CENTRE) = 1.0;
    m->floodplain.OVR_DEPTH(9) = 1.0;
    set_side(*m, CENTRE, 2, -1.0, -1.0);
    RecordingCollapse collapse(*m);
    m->clock.TIME = 1.0;
    output::cell_maxima(output::cell_maxima_view(*m), output::maxima_params(*m), &collapse);
    // Cell 1 (north-west corner): east, south, south-east; cell 5 was dried by the
    // first collapse before its turn; cell 9 (south-east corner): north, west, north-west.
    const std::vector<std::pair<int, int>> expected = {{1, 2}, {1, 4}, {1, 5}, {9, 6}, {9, 8}, {9, 5}};
    EXPECT_EQ(collapse.calls, expected);
    // The maxima of the cell loop saw the cell before the collapse.
    EXPECT_EQ(m->output.MAX_DEPTH(CENTRE), 1.0);
    EXPECT_EQ(m->output.MAX_VEL_DIR(CENTRE), 2);

    m->levee.BUILDING_COLLAPSE_SWITCH = 0;
    collapse.calls.clear();
    output::cell_maxima(output::cell_maxima_view(*m), output::maxima_params(*m), &collapse);
    EXPECT_TRUE(collapse.calls.empty());
}

// Random wet and dry cells with random side values over several steps.
void random_steps(Model& m, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> depth(0.0, 3.0);
    std::uniform_real_distribution<double> side(-4.0, 3.0);
    for (int step = 1; step <= 6; ++step) {
        m.clock.TIME = 0.1 * step;
        for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
            m.floodplain.OVR_DEPTH(c) = depth(rng) < 0.6 ? 0.0 : depth(rng);
            for (int d = 1; d <= 8; ++d) set_side(m, c, d, side(rng), side(rng) * 0.5);
        }
        MAXVALU(m);
    }
}

template <class T>
void expect_same(const Table<T>& a, const Table<T>& b, const char* name) {
    ASSERT_EQ(a.size(), b.size()) << name;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        ASSERT_EQ(std::memcmp(&a(static_cast<long>(i)), &b(static_cast<long>(i)), sizeof(T)), 0) << name << " " << i;
    }
}

template <class T>
void expect_same(const Table2<T>& a, const Table2<T>& b, const char* name) {
    ASSERT_EQ(a.size(), b.size()) << name;
    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(T)), 0) << name;
}

// Every run maximum and step value of the cells of two models, bit for bit.
void expect_same_maxima(const Model& x, const Model& y) {
    const auto& a = x.output;
    const auto& b = y.output;
    expect_same(a.MAX_DEPTH, b.MAX_DEPTH, "MAX_DEPTH");
    expect_same(a.MAX_DEPTH_TIME, b.MAX_DEPTH_TIME, "MAX_DEPTH_TIME");
    expect_same(a.MAX_WSE, b.MAX_WSE, "MAX_WSE");
    expect_same(a.MAX_DEPTH_VEL, b.MAX_DEPTH_VEL, "MAX_DEPTH_VEL");
    expect_same(a.MAX_VEL_TIME, b.MAX_VEL_TIME, "MAX_VEL_TIME");
    expect_same(a.MAX_VEL_DIR, b.MAX_VEL_DIR, "MAX_VEL_DIR");
    expect_same(a.MAX_VEL_DEPTH, b.MAX_VEL_DEPTH, "MAX_VEL_DEPTH");
    expect_same(a.MAX_Q, b.MAX_Q, "MAX_Q");
    expect_same(a.MAX_Q_DIR, b.MAX_Q_DIR, "MAX_Q_DIR");
    expect_same(a.MAX_Q_TIME, b.MAX_Q_TIME, "MAX_Q_TIME");
    expect_same(a.MAX_Q_VEL, b.MAX_Q_VEL, "MAX_Q_VEL");
    expect_same(a.MAX_Q_DEPTH, b.MAX_Q_DEPTH, "MAX_Q_DEPTH");
    expect_same(a.MAX_Q_WSE, b.MAX_Q_WSE, "MAX_Q_WSE");
    expect_same(a.MAX_Q_BYDIR, b.MAX_Q_BYDIR, "MAX_Q_BYDIR");
    expect_same(a.MAX_Q_BYDIR_TIME, b.MAX_Q_BYDIR_TIME, "MAX_Q_BYDIR_TIME");
    expect_same(a.MAX_QRES_BYDIR, b.MAX_QRES_BYDIR, "MAX_QRES_BYDIR");
    expect_same(a.MAX_QRES, b.MAX_QRES, "MAX_QRES");
    expect_same(a.MAX_QRES_DIR, b.MAX_QRES_DIR, "MAX_QRES_DIR");
    expect_same(a.MAX_IMPACT, b.MAX_IMPACT, "MAX_IMPACT");
    expect_same(a.MAX_SPECIFIC_ENERGY, b.MAX_SPECIFIC_ENERGY, "MAX_SPECIFIC_ENERGY");
    expect_same(a.MAX_STATIC_PRESSURE, b.MAX_STATIC_PRESSURE, "MAX_STATIC_PRESSURE");
    expect_same(a.MAX_RESOLVED_VEL, b.MAX_RESOLVED_VEL, "MAX_RESOLVED_VEL");
    expect_same(a.MAX_RESOLVED_VX, b.MAX_RESOLVED_VX, "MAX_RESOLVED_VX");
    expect_same(a.MAX_RESOLVED_VY, b.MAX_RESOLVED_VY, "MAX_RESOLVED_VY");
    expect_same(a.TIME_TO_PEAK, b.TIME_TO_PEAK, "TIME_TO_PEAK");
    expect_same(a.TIME_ONEFT, b.TIME_ONEFT, "TIME_ONEFT");
    expect_same(a.TIME_TWOFT, b.TIME_TWOFT, "TIME_TWOFT");
    expect_same(a.FLOODTIME, b.FLOODTIME, "FLOODTIME");
    expect_same(a.DEFLOOD_TIME, b.DEFLOOD_TIME, "DEFLOOD_TIME");
    expect_same(a.STEP_VEL_MAX, b.STEP_VEL_MAX, "STEP_VEL_MAX");
    expect_same(a.STEP_VEL_DIR, b.STEP_VEL_DIR, "STEP_VEL_DIR");
    expect_same(x.floodplain.OVR_RESOLVED_VX, y.floodplain.OVR_RESOLVED_VX, "OVR_RESOLVED_VX");
    expect_same(x.floodplain.OVR_RESOLVED_VY, y.floodplain.OVR_RESOLVED_VY, "OVR_RESOLVED_VY");
    expect_same(x.floodplain.OVR_VELOCITY, y.floodplain.OVR_VELOCITY, "OVR_VELOCITY");
    expect_same(x.floodplain.OVR_OUTFLOW_VELOCITY, y.floodplain.OVR_OUTFLOW_VELOCITY,
                "OVR_OUTFLOW_VELOCITY");
}

// The per-side step values of two models kept with them, bit for bit.
void expect_same_side_step_values(const Model& x, const Model& y) {
    const auto& a = x.output;
    const auto& b = y.output;
    expect_same(a.VELOUT_N, b.VELOUT_N, "VELOUT_N");
    expect_same(a.VELOUT_E, b.VELOUT_E, "VELOUT_E");
    expect_same(a.VELOUT_S, b.VELOUT_S, "VELOUT_S");
    expect_same(a.VELOUT_W, b.VELOUT_W, "VELOUT_W");
    expect_same(a.VELOUT_NE, b.VELOUT_NE, "VELOUT_NE");
    expect_same(a.VELOUT_SE, b.VELOUT_SE, "VELOUT_SE");
    expect_same(a.VELOUT_SW, b.VELOUT_SW, "VELOUT_SW");
    expect_same(a.VELOUT_NW, b.VELOUT_NW, "VELOUT_NW");
    expect_same(a.VELRES_NX, b.VELRES_NX, "VELRES_NX");
    expect_same(a.VELRES_NY, b.VELRES_NY, "VELRES_NY");
    expect_same(a.QRES_STEP, b.QRES_STEP, "QRES_STEP");
    expect_same(a.IMPACT_STEP, b.IMPACT_STEP, "IMPACT_STEP");
}

TEST(Maxima, IdenticalForOneAndEightThreads) {
    const int saved = omp_get_max_threads();
    auto one = output_model(23, 17);
    auto eight = output_model(23, 17);
    omp_set_num_threads(1);
    random_steps(*one, 7);
    omp_set_num_threads(8);
    random_steps(*eight, 7);
    omp_set_num_threads(saved);
    const auto& a = one->output;
    EXPECT_GT(*std::max_element(a.MAX_Q.begin(), a.MAX_Q.end()), 0.0f);
    expect_same_maxima(*one, *eight);
}

// Random steps whose side values come from a few levels, so that equal
// discharges and velocities meet often on the sides of a cell: the plain pass
// must give them to the same direction as the general one.
void tied_random_steps(Model& m, unsigned seed, bool fold_previous) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> depth(0.0, 3.0);
    std::uniform_int_distribution<int> level(-6, 4);
    for (int step = 1; step <= 8; ++step) {
        m.clock.TIME = 0.1 * step;
        for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
            m.floodplain.OVR_DEPTH(c) = depth(rng) < 0.6 ? 0.0 : 0.5 * level(rng) + 3.5;
            for (int d = 1; d <= 8; ++d) set_side(m, c, d, 0.75 * level(rng), 0.5 * level(rng));
        }
        if (fold_previous) {
            ASSERT_TRUE(output::MAXVALU_WITH_PREVIOUS(m));
        } else {
            MAXVALU(m);
        }
    }
}

// Every build of the plain pass this processor runs (AVX-512, AVX2, any x86-64).
std::vector<std::pair<output::MaximaKernel, const char*>> plain_pass_builds() {
    std::vector<std::pair<output::MaximaKernel, const char*>> builds;
    for (const auto& b : {std::pair{output::MaximaKernel::avx512, "AVX-512"}, std::pair{output::MaximaKernel::avx2, "AVX2"},
                          std::pair{output::MaximaKernel::baseline, "any x86-64"}}) {
        if (output::maxima_kernel_available(b.first)) builds.push_back(b);
    }
    return builds;
}

// One build of the plain pass for the scope; the processor's best after it.
class PlainPassBuild {
public:
    explicit PlainPassBuild(output::MaximaKernel k) { EXPECT_TRUE(output::use_maxima_kernel(k)); }
    ~PlainPassBuild() { output::use_maxima_kernel(output::MaximaKernel::best); }
    PlainPassBuild(const PlainPassBuild&) = delete;
    PlainPassBuild& operator=(const PlainPassBuild&) = delete;
};

// Runs `check` once with each build of the plain pass this processor runs.
template <class F>
void with_each_plain_pass_build(F&& check) {
    for (const auto& [kernel, name] : plain_pass_builds()) {
        PlainPassBuild use(kernel);
        SCOPED_TRACE(name);
        check();
    }
}

// The plain pass (no mudflow, no multiple channels: side values four at a time,
// the per-side step values not kept, the previous velocities copied in the
// same pass) against the general pass of the same steps: every table alike, bit
// for bit. The general pass is taken with multiple channels switched on and no
// cell carrying one, whose maxima are those of the plain run.
TEST(Maxima, PlainPassGivesTheGeneralPassBits) {
    with_each_plain_pass_build([] {
        auto general = output_model(23, 17);
        auto plain = output_model(23, 17);
        general->control.MULTCHN_SWITCH = 1;
        plain->output.KEEP_STEP_SIDE_VALUES = 0;
        tied_random_steps(*general, 11, false);
        tied_random_steps(*plain, 11, true);
        const auto& a = general->output;
        const auto& b = plain->output;
        EXPECT_GT(*std::max_element(a.MAX_QRES.begin(), a.MAX_QRES.end()), 0.0f);
        expect_same_maxima(*general, *plain);
        // The previous velocities are the side velocities of the last step, dry cells included.
        expect_same(plain->floodplain.OVR_VELOCITY_PREV, plain->floodplain.OVR_V_DIR, "OVR_VELOCITY_PREV");
        // Not kept: the per-side step values stay as sized (0).
        EXPECT_EQ(*std::max_element(b.VELOUT_W.begin(), b.VELOUT_W.end()), 0.0f);
        EXPECT_EQ(*std::min_element(b.VELOUT_W.begin(), b.VELOUT_W.end()), 0.0f);
    });
}

// Two runs of a 23 x 17 grid that keep the per-side step values: one takes the
// general pass (multiple channels switched on, no cell carrying one), the other
// the plain pass reading the one-byte neighbour masks.
struct GeneralAndPlain {
    std::unique_ptr<Model> general = output_model(23, 17);
    std::unique_ptr<Model> plain = output_model(23, 17);
    GeneralAndPlain() {
        general->control.MULTCHN_SWITCH = 1;
        general->output.KEEP_STEP_SIDE_VALUES = 1;
        plain->output.KEEP_STEP_SIDE_VALUES = 1;
        output::set_neighbour_masks(*plain);
    }
};

// The plain pass reading the one-byte neighbour masks and keeping the per-side
// step values, against the general pass of the same steps: the edge cells of
// the grid lack neighbours, so a mask bit on the wrong side changes maxima.
TEST(Maxima, PlainPassWithNeighbourMasksGivesTheGeneralPassBits) {
    with_each_plain_pass_build([] {
        GeneralAndPlain runs;
        auto& general = runs.general;
        auto& plain = runs.plain;
        ASSERT_EQ(plain->output.NEIGHBOR_MASK.size(), 23u * 17u);
        EXPECT_EQ(plain->output.NEIGHBOR_MASK(12 * 23 + 13), 0xFF);  // an inner cell has all eight
        tied_random_steps(*general, 5, false);
        tied_random_steps(*plain, 5, true);
        expect_same_maxima(*general, *plain);
        expect_same_side_step_values(*general, *plain);
        const auto& b = plain->output;
        EXPECT_GT(*std::max_element(b.IMPACT_STEP.begin(), b.IMPACT_STEP.end()), 0.0f);
    });
}

// Random steps whose side values are not numbers, infinite, signed zeros, or
// too small or too large for single precision, on cells whose depths are
// negative, zero or enormous (every cell's tolerance is -1, so all of them but
// those at -2 are wet).
void extreme_random_steps(Model& m, unsigned seed, bool fold_previous, output::PassSideJob* beside = nullptr) {
    const double inf = HUGE_VAL;
    const double sides[] = {std::nan(""), inf, -inf, 0.0, -0.0, 1e-300, -1e-300, 1e300, -1e300, -2.5, 1.5, -0.75};
    const double depths[] = {-2.0, -0.5, 0.0, 1.5, 2.5, 1e308};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> side(0, std::size(sides) - 1);
    std::uniform_int_distribution<std::size_t> depth(0, std::size(depths) - 1);
    m.floodplain.CELL_TOL.fill(-1.0);
    for (int step = 1; step <= 6; ++step) {
        m.clock.TIME = 0.1 * step;
        for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
            m.floodplain.OVR_DEPTH(c) = depths[depth(rng)];
            for (int d = 1; d <= 8; ++d) set_side(m, c, d, sides[side(rng)], sides[side(rng)]);
        }
        if (fold_previous) {
            ASSERT_TRUE(output::MAXVALU_WITH_PREVIOUS(m, nullptr, beside));
        } else {
            MAXVALU(m);
        }
    }
}

// The plain pass takes the largest impact force and specific energy of a cell
// from its fastest side where both grow with the speed (depth and gravity
// above 0 and finite); elsewhere, as with a negative gravity, where the
// energy is largest on the slowest side, it forms them side by side. On
// extreme side values and depths, and with either sign of gravity, every
// table must match the general pass, which walks the directions one by one.
TEST(Maxima, PlainPassGivesTheGeneralPassBitsOnExtremeValues) {
    with_each_plain_pass_build([] {
        for (const double gravity : {32.174, -32.174}) {
            auto general = output_model(23, 17);
            auto plain = output_model(23, 17);
            general->units.GRAVITY = gravity;
            plain->units.GRAVITY = gravity;
            general->control.MULTCHN_SWITCH = 1;
            output::set_neighbour_masks(*plain);
            extreme_random_steps(*general, 3, false);
            extreme_random_steps(*plain, 3, true);
            SCOPED_TRACE(gravity);
            expect_same_maxima(*general, *plain);
            expect_same_side_step_values(*general, *plain);
            const auto& b = plain->output;
            // The run reaches what it is meant to: infinite outflows and energies are recorded.
            EXPECT_EQ(*std::max_element(b.MAX_Q.begin(), b.MAX_Q.end()), HUGE_VALF);
            EXPECT_EQ(*std::max_element(b.MAX_SPECIFIC_ENERGY.begin(), b.MAX_SPECIFIC_ENERGY.end()), HUGE_VALF);
        }
    });
}

// Side values drawn from a continuous range, so that nearly every sum and
// product of the resolved discharges, impact forces and energies rounds: a
// value formed in another order (a resolved discharge summed as Q + its second
// neighbouring side + its first) differs in its last bits. The plain pass,
// which forms the eight sides at once, must make the roundings of the general
// pass, which forms each value one direction at a time.
TEST(Maxima, PlainPassGivesTheGeneralPassBitsOnRoundedValues) {
    with_each_plain_pass_build([] {
        GeneralAndPlain runs;
        random_steps(*runs.general, 13);
        random_steps(*runs.plain, 13);
        expect_same_maxima(*runs.general, *runs.plain);
        expect_same_side_step_values(*runs.general, *runs.plain);
    });
}

// Work beside the cells: counts its runs and notes whether a thread of the
// maxima's team ran it.
class CountingJob : public output::PassSideJob {
public:
    void run() override {
        ++runs;
        in_team = omp_in_parallel() != 0;
    }
    int runs = 0;
    bool in_team = false;
};

// With work beside the cells, the cells of a grid of 80 x 60 (4,800 cells,
// enough for a team: 19 chunks of 256 cells, the last of 192) go first to one
// thread fewer; the thread that did the work takes what is left after. The
// extreme steps (NaN, infinities, equal values on several sides, wet and dry
// cells in turn, the grid's edges, the first and last cell of each chunk)
// leave every table as the same steps without the work do, on 1, 3 and 8
// threads, and where a team of 8 is asked for but one thread comes (no active
// parallel levels allowed): that thread must take the chunks of every range.
// The work runs once a step, inside the team where there is one.
TEST(Maxima, WorkBesideTheCellsLeavesEveryTableAsWithout) {
    const int saved = omp_get_max_threads();
    const int saved_levels = omp_get_max_active_levels();
    for (const int threads : {1, 3, 8, -8}) {
        SCOPED_TRACE(threads);
        omp_set_num_threads(threads > 0 ? threads : -threads);
        auto alone = output_model(80, 60);
        auto beside = output_model(80, 60);
        output::set_neighbour_masks(*alone);
        output::set_neighbour_masks(*beside);
        CountingJob job;
        extreme_random_steps(*alone, 7, true);
        omp_set_max_active_levels(threads > 0 ? saved_levels : 0);
        extreme_random_steps(*beside, 7, true, &job);
        omp_set_max_active_levels(saved_levels);
        EXPECT_EQ(job.runs, 6);
        EXPECT_EQ(job.in_team, threads > 1);
        expect_same_maxima(*alone, *beside);
        expect_same_side_step_values(*alone, *beside);
        expect_same(beside->floodplain.OVR_VELOCITY_PREV, beside->floodplain.OVR_V_DIR, "OVR_VELOCITY_PREV");
    }
    omp_set_num_threads(saved);
}

TEST(Maxima, MultipleChannelDepthRecordsFloodAndDefloodInOneStep) {
    auto m = output_model(3, 3);
    m->control.MULTCHN_SWITCH = 1;
    m->multchn.MULTCHN_FLAG = Table<int>(9, 0);
    m->multchn.MULTCHN_DEPTH = Table<double>(9, 0.0);
    m->multchn.MULTCHN_FLAG(CENTRE) = 1;
    m->multchn.MULTCHN_DEPTH(CENTRE) = 0.6;  // above half a foot, below a foot
    m->floodplain.OVR_DEPTH(CENTRE) = 0.001;  // below its tolerance: the gully depth decides
    m->floodplain.FIRST_WET_TIME = 0.5;
    m->clock.TIME = 2.0;
    MAXVALU(*m);
    const auto& o = m->output;
    EXPECT_EQ(o.MAX_DEPTH(CENTRE), 0.6);
    EXPECT_DOUBLE_EQ(o.MAX_WSE(CENTRE), 100.6);
    EXPECT_EQ(o.FLOODTIME_FLAG(CENTRE), 1);
    EXPECT_EQ(o.FLOODTIME(CENTRE), 2.0);
    EXPECT_EQ(o.DEFLOOD_TIME_SET(CENTRE), 1);
    EXPECT_EQ(o.DEFLOOD_TIME(CENTRE), 1.5);
    EXPECT_EQ(o.TIME_ONE_FT_SET(CENTRE), 0);
}

TEST(Maxima, StreetElementsKeepTheirLargestDepthAndOutflowVelocity) {
    std::vector<double> depth = {0.5, 0.2};
    std::vector<double> vel(16, 0.0);
    vel[0 * 8 + 2] = -1.5;  // element 1, south
    vel[0 * 8 + 5] = -1.5;  // element 1, south-east: equal, later
    vel[1 * 8 + 0] = 2.0;   // element 2, north: inflow
    std::vector<double> max_depth(2, 0.0), max_depth_time(2, 0.0), max_v(2, 0.0), max_v_time(2, 0.0),
        depth_at_v(2, 0.0);
    std::vector<int> max_v_dir(2, 0);
    output::StreetMaximaView v;
    v.STREET_ELEMENT_COUNT = 2;
    v.STR_DEPTH = depth;
    v.STR_VELOCITY_DIR = vel;
    v.STR_MAX_DEPTH = max_depth;
    v.STR_MAX_DEPTH_TIME = max_depth_time;
    v.STR_MAX_VELOCITY = max_v;
    v.STR_MAX_VELOCITY_TIME = max_v_time;
    v.STR_DEPTH_AT_MAX_VELOCITY = depth_at_v;
    v.STR_MAX_VELOCITY_DIR = max_v_dir;
    output::MaximaParams p;
    p.TIME = 0.75;
    output::street_maxima(v, p);
    EXPECT_EQ(max_depth, (std::vector<double>{0.5, 0.2}));
    EXPECT_EQ(max_depth_time, (std::vector<double>{0.75, 0.75}));
    EXPECT_EQ(max_v, (std::vector<double>{1.5, 0.0}));
    EXPECT_EQ(max_v_dir, (std::vector<int>{3, 0}));
    EXPECT_EQ(depth_at_v, (std::vector<double>{0.5, 0.0}));
}

TEST(Maxima, ChannelThresholdTimeAfterAFurtherRiseAboveTheFirstDepth) {
    std::vector<double> depth = {5.0}, velocity = {-2.0};
    std::vector<float> top_width = {30.0f}, bed = {90.0f}, low_bank = {96.0f};
    std::vector<int> cell = {5};
    std::vector<double> max_depth(1, 0.0), max_depth_time(1, 0.0), max_wse(1, -1000.0), max_v(1, 0.0),
        max_v_time(1, 0.0);
    std::vector<float> tw_at_max(1, 0.0f), ref_depth(1, 0.0f);
    std::vector<double> threshold(1, 0.0);
    std::vector<int> ref_set(1, 0);
    std::vector<double> flood(9, 0.0), deflood(9, 0.0);
    std::vector<int> flooded(9, 0), deflooded(9, 0);
    output::ChannelMaximaView v;
    v.CHAN_ELEMENT_COUNT = 1;
    v.CHAN_DEPTH = depth;
    v.CHAN_VELOCITY = velocity;
    v.CHAN_TOP_WIDTH = top_width;
    v.CHAN_BED_ELEV = bed;
    v.CHAN_LOW_BANK_ELEV = low_bank;
    v.CHAN_GRID_ELEMENT = cell;
    v.CHAN_MAX_DEPTH = max_depth;
    v.CHAN_MAX_DEPTH_TIME = max_depth_time;
    v.CHAN_TOP_WIDTH_AT_MAX = tw_at_max;
    v.CHAN_MAX_WSE = max_wse;
    v.CHAN_MAX_VELOCITY = max_v;
    v.MAX_CHAN_VEL_TIME = max_v_time;
    v.CHAN_REF_DEPTH = ref_depth;
    v.CHAN_REF_DEPTH_SET = ref_set;
    v.CHAN_TIME_TO_THRESHOLD = threshold;
    v.FLOODTIME_CHAN = flood;
    v.DEFLOOD_TIME_CHAN = deflood;
    v.CHAN_FLOODED = flooded;
    v.CHAN_DEFLOODED = deflooded;
    output::MaximaParams p;
    p.TIME = 1.0;
    output::MAXVAL_CHAN(v, p);
    EXPECT_EQ(ref_depth[0], 5.0f);
    EXPECT_EQ(threshold[0], 0.0);
    EXPECT_EQ(max_wse[0], 95.0);
    EXPECT_EQ(flooded[4], 0);  // 95 is still below the low bank
    EXPECT_EQ(max_v[0], 2.0);
    depth[0] = 5.9;
    p.TIME = 2.0;
    output::MAXVAL_CHAN(v, p);
    EXPECT_EQ(threshold[0], 0.0);
    EXPECT_EQ(flooded[4], 0);
    depth[0] = 6.5;  // out of bank, and a foot above the first depth
    top_width[0] = 42.0f;
    p.TIME = 3.0;
    output::MAXVAL_CHAN(v, p);
    EXPECT_EQ(threshold[0], 3.0);
    EXPECT_EQ(flooded[4], 1);
    EXPECT_EQ(flood[4], 3.0);
    EXPECT_EQ(max_depth[0], 6.5);
    EXPECT_EQ(tw_at_max[0], 42.0f);
    depth[0] = 7.0;
    p.TIME = 4.0;
    output::MAXVAL_CHAN(v, p);
    EXPECT_EQ(threshold[0], 3.0);
    EXPECT_EQ(deflooded[4], 0);
}

}  // namespace
}  // namespace rivula::testing
