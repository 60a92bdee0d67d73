// One step of the breach stages against hand calculations, with the
// transport capacity fixed by a test double: an open-channel step of a
// rectangular breach, a pipe step, the driver's conversions, thresholds and
// starts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "levee/breach/breach.h"
#include "levee/breach/breach_tables.h"
#include "model/model.h"

namespace rivula::levee::breach {
namespace {

// A fixed sediment capacity, whatever the flow.
class StageFixedCapacity : public BreachTransport {
public:
    explicit StageFixedCapacity(double qs) : qs_(qs) {}
    double capacity(const BreachTransportCall&) override {
        ++calls;
        return qs_;
    }
    int calls = 0;

private:
    double qs_;
};

// One levee element on grid element 1 (ground 100 ft), crest 110 ft on every
// side; embankment 2:1 faces, crest 10 ft wide, porosity 0.4, shell n 0.03.
std::unique_ptr<Model> stage_model(bool metric = false) {
    auto m = std::make_unique<Model>();
    const double len = metric ? 1.0 / 3.281 : 1.0;
    m->units.UNITS_SWITCH = metric ? 1 : 0;
    m->grid.GRID_ELEMENT_COUNT = 1;
    m->grid.CELL_ELEV.assign(1, 100.0 * len);
    auto& lv = m->levee;
    lv.LEVEE_FAILURE_SWITCH = 2;
    lv.LEVEE_COUNT = 1;
    lv.LEVEE_GRID.assign(1, 1);
    lv.LEVEE_CREST_ELEV.assign(1, 8, static_cast<float>(110.0 * len));
    lv.LEVEE_FAIL_SIDE.assign(1, 8, 1);
    set_up_breach_model(*m, false, "", 0.0f);
    allocate_breach_tables(*m);
    auto& b = lv.breach;
    b.LEVEE_BREACH_CREST(1, 1) = 110.0f;
    b.BREACH_SLOPE_UP(1, 1) = 2.0f;
    b.BREACH_SLOPE_DOWN(1, 1) = 2.0f;
    b.BREACH_CREST_WIDTH(1, 1) = 10.0;
    b.BREACH_CREST_LENGTH(1, 1) = 41.421f;
    b.BREACH_MAX_WIDTH(1, 1) = 41.421f;
    b.BREACH_POROSITY(1, 1) = 0.4f;
    b.BREACH_CHANNEL_MANNING_N(1, 1) = 0.03f;
    b.BREACH_PIPE_MANNING_N(1, 1) = 0.03f;
    b.BREACH_D50(1, 1) = 0.5f;
    b.BREACH_GRADATION_ROOT(1, 1) = 1.0f;
    b.BREACH_MAX_CONC(1, 1) = 0.5f;
    b.BREACH_WEIR_COEF(1, 1) = 3.0f;
    b.BREACH_WIDTH_DEPTH_RATIO(1, 1) = 2.0f;
    b.BREACH_FRICTION_ANGLE(1, 1) = 30.0f;
    b.BREACH_COHESION(1, 1) = 1.0e6f;  // no block collapse in these steps
    b.BREACH_UNIT_WEIGHT(1, 1) = 120.0f;
    return m;
}

TEST(BreachChannelStep, RectangularBreachGrowsAsWorkedByHand) {
    // bottom 108, 4 ft wide, 2 ft deep; toe 100; channel length
    // sqrt((2 x 2 + 2 x 10 + 10)^2 + 8^2) = 34.92850 ft. Water at 109.5 (head
    // 1.5 ft, H/L 0.15: C = 2.895, Q = 2.895 x 4 x 1.5^1.5 = 21.27382 cfs), no
    // tailwater. 2 cfs of sediment for 1 s: dA = 2 / (0.6 Lc) = 0.0954331,
    // b = 8, DH = (sqrt(8 dA + 64) - 8) / 4 = 0.0118938: bottom 107.98811, width
    // 4.01189, depth 2.01189; the section then holds Lc x 8.07151 against the
    // eroded Lc x 8.09543, and half of m = 0.0239290 deepens, half widens:
    // bottom 107.98512, width 4.01784, depth 2.01488 (area 8 + dA).
    auto m = stage_model();
    auto& b = m->levee.breach;
    b.BREACH_CHANNEL_PHASE(1, 1) = 1;
    b.BREACH_SECTION_SHAPE(1, 1) = 1;
    b.BREACH_DEPTH(1, 1) = 2.0f;
    b.BREACH_TOE_ELEV(1, 1) = 100.0;
    const double lc = std::sqrt(34.0 * 34.0 + 64.0);
    b.BREACH_ERODED_VOLUME_CHANNEL(1, 1) = static_cast<float>(lc * 8.0);
    BreachStep step;
    step.levee_height = 10.0;
    StageFixedCapacity transport(2.0);
    double Z = 108.0, W = 4.0, C = 0.0, h_up = 109.5;
    const double qs = BREACH_CHANNEL(b, transport, step, 1.0, Z, 100.0, 110.0, h_up, 0.0, W, 90.0, C, 1, 1);
    EXPECT_NEAR(b.BREACH_CHANNEL_LENGTH(1, 1), 34.92850, 1e-5);
    EXPECT_NEAR(step.channel_q, 21.27382, 1e-4);
    EXPECT_DOUBLE_EQ(qs, 2.0);
    EXPECT_NEAR(C, 2.0 / (21.27382 + 2.0), 1e-6);
    EXPECT_NEAR(Z, 107.98512, 2e-5);
    EXPECT_NEAR(W, 4.01784, 2e-5);
    EXPECT_NEAR(b.BREACH_DEPTH(1, 1), 2.01488, 2e-5);
    EXPECT_NEAR(W * b.BREACH_DEPTH(1, 1), 8.0 + 2.0 / (0.6 * lc), 1e-4);
    EXPECT_EQ(b.BREACH_CHANNEL_PHASE(1, 1), 1);
}

TEST(BreachPipeStep, PipeGrowsOnItsFourWallsAsWorkedByHand) {
    // pipe 1 ft wide, 0.5 ft high at 104, outlet 102: length sqrt(38^2 + 2^2)
    // = 38.05260 ft; water at 108, none downstream: pipe flow. 0.01 cfs of
    // sediment for 10 s: dA = 0.1 / (0.6 x 38.0526) = 0.00437990; (1 + 2 dh)
    // (0.5 + 2 dh) = 0.5 + dA gives dh = 0.00145714: height 0.502914, width
    // 1.002914, invert 103.998543, outlet 101.998543.
    auto m = stage_model();
    auto& b = m->levee.breach;
    b.BREACH_PIPE_PHASE(1, 1) = 1;
    b.BREACH_DEPTH(1, 1) = 0.5f;
    b.BREACH_PIPE_EXIT_ELEV(1, 1) = 102.0f;
    const double lp = std::sqrt(38.0 * 38.0 + 4.0);
    b.BREACH_ERODED_SOLIDS_PIPE(1, 1) = static_cast<float>(lp * 0.5 * 1.0 * 0.6);
    BreachStep step;
    step.levee_height = 10.0;
    StageFixedCapacity transport(0.01);
    double Z = 104.0, W = 1.0, C = 0.0;
    PIPEFAILURE(b, transport, step, Z, 108.0, 110.0, 100.0, 90.0, C, 10.0, 1, 1, W);
    EXPECT_GT(step.pipe_q, 0.0);
    EXPECT_DOUBLE_EQ(step.pipe_sed_q, 0.01);
    EXPECT_NEAR(b.BREACH_DEPTH(1, 1), 0.502914, 2e-6);
    EXPECT_NEAR(W, 1.002914, 2e-5);
    EXPECT_NEAR(Z, 103.998543, 1e-6);
    EXPECT_NEAR(b.BREACH_PIPE_EXIT_ELEV(1, 1), 101.998543, 2e-5);
    EXPECT_EQ(b.BREACH_PIPE_PHASE(1, 1), 1);  // the roof (5.5 ft) is still thicker than the pipe
    EXPECT_EQ(b.BREACH_ROOF_FAILING(1, 1), 0);
}

TEST(BreachPipeStep, APipeThroughTheLeveeHeightOpensTheChannel) {
    // a pipe 9.99 ft high in a 10 ft levee grows past it: depth = the levee
    // height and the channel stage starts in the same step
    auto m = stage_model();
    auto& b = m->levee.breach;
    b.BREACH_PIPE_PHASE(1, 1) = 1;
    b.BREACH_DEPTH(1, 1) = 9.99f;
    b.BREACH_PIPE_EXIT_ELEV(1, 1) = 100.0f;
    BreachStep step;
    step.levee_height = 10.0;
    StageFixedCapacity transport(1.0);
    double Z = 100.0, W = 1.0, C = 0.0;
    PIPEFAILURE(b, transport, step, Z, 109.0, 110.0, 100.0, 90.0, C, 10.0, 1, 1, W);
    EXPECT_FLOAT_EQ(b.BREACH_DEPTH(1, 1), 10.0f);
    EXPECT_EQ(b.BREACH_PIPE_PHASE(1, 1), 0);
    EXPECT_EQ(b.BREACH_CHANNEL_PHASE(1, 1), 1);
    EXPECT_DOUBLE_EQ(b.BREACH_TOE_ELEV(1, 1), 100.0);
    EXPECT_GT(W, 1.0);
}

TEST(BreachDriver, StartOfASide) {
    auto m = stage_model();
    auto& b = m->levee.breach;
    double W = 0.0;
    // a pipe elevation of 0.005 starts no pipe and keeps the bottom the driver set
    b.BREACH_PIPE_ELEV(1, 1) = 0.005f;
    double Z = 107.0;
    BREACHINITIAL(b, Z, 100.0, 110.0, 1, 1, W);
    EXPECT_DOUBLE_EQ(Z, 107.0);
    EXPECT_EQ(b.BREACH_PIPE_PHASE(1, 1), 0);
    EXPECT_DOUBLE_EQ(W, 1.0);  // ratio 2 x 0.5 ft
    EXPECT_NEAR(b.BREACH_ERODED_VOLUME_CHANNEL(1, 1), 0.5 * 10.0 * 1.0 * 0.6, 1e-6);
    // 0 or below: the breach starts at the crest
    b.BREACH_PIPE_ELEV(1, 1) = 0.0f;
    BREACHINITIAL(b, Z, 100.0, 110.0, 1, 1, W);
    EXPECT_DOUBLE_EQ(Z, 110.0);
    // a pipe at 104, more than 0.5 ft above the ground: outlet at the ground + 0.1
    b.BREACH_PIPE_ELEV(1, 1) = 104.0f;
    Z = 104.0;
    BREACHINITIAL(b, Z, 100.0, 110.0, 1, 1, W);
    EXPECT_EQ(b.BREACH_PIPE_PHASE(1, 1), 1);
    EXPECT_FLOAT_EQ(b.BREACH_PIPE_EXIT_ELEV(1, 1), 100.1f);
    const double lp = std::hypot(2.0 * 6.0 + 2.0 * 9.9 + 10.0, 3.9);
    EXPECT_NEAR(b.BREACH_ERODED_SOLIDS_PIPE(1, 1), lp * 0.5 * 1.0 * 0.6, 1e-4);
}

TEST(BreachDriver, UpstreamWaterBelowTheGroundRunsNoStage) {
    auto m = stage_model();
    StageFixedCapacity transport(1.0);
    BreachSideFlow s;
    s.q = 5.0;
    s.sed_q = 0.5;
    s.area = 3.0;
    s.overtop_q = -2.0;
    s.sed_conc = 0.2;
    s.elev = 110.0;
    BREACH(m->levee.breach, transport, 1.0, 99.0, 90.0, s, false, 1, 1);
    EXPECT_EQ(s.q, 5.0);
    EXPECT_EQ(s.sed_q, 0.0);  // cleared at the side's first call
    EXPECT_EQ(s.area, 3.0);
    EXPECT_EQ(s.sed_conc, 0.0);
    EXPECT_EQ(s.overtop_q, 2.0);
    EXPECT_EQ(transport.calls, 0);
}

TEST(BreachDriver, OvertoppingOfOneHundredthCfsOpensTheChannel) {
    for (const double q : {0.01, 0.0099}) {
        auto m = stage_model();
        m->levee.breach.BREACH_PIPE_ELEV(1, 1) = 0.0f;  // starts at the crest
        StageFixedCapacity transport(0.0);
        BreachSideFlow s;
        s.overtop_q = q;
        BREACH(m->levee.breach, transport, 1.0, 110.05, 90.0, s, false, 1, 1);
        EXPECT_EQ(m->levee.breach.BREACH_CHANNEL_PHASE(1, 1), q >= 0.01 ? 1 : 0) << q;
    }
}

TEST(BreachDriver, TinyDischargesAreReportedAsZero) {
    // a crest notch with 0.00098 cfs of overtopping and nothing else: 0
    auto m = stage_model();
    m->levee.breach.BREACH_PIPE_ELEV(1, 1) = 0.0f;
    StageFixedCapacity transport(0.0);
    BreachSideFlow s;
    s.overtop_q = 0.00098;
    BREACH(m->levee.breach, transport, 1.0, 110.001, 90.0, s, false, 1, 1);
    EXPECT_EQ(s.q, 0.0);
    EXPECT_EQ(s.sed_q, 0.0);
}

TEST(BreachDriver, AMetricSideEqualsTheEnglishSideDividedByTheFactors) {
    // the same breach in both unit systems: an open channel 4 ft wide at 108 ft
    const auto set_up = [](Model& m) {
        auto& b = m.levee.breach;
        b.BREACH_PIPE_ELEV(1, 1) = 0.0f;
        b.BREACH_INITIALIZED(1, 1) = 1;
        b.BREACH_CHANNEL_PHASE(1, 1) = 1;
        b.BREACH_SECTION_SHAPE(1, 1) = 1;
        b.BREACH_DEPTH(1, 1) = 2.0f;
        b.BREACH_TOE_ELEV(1, 1) = 100.0;
        b.BREACH_ERODED_VOLUME_CHANNEL(1, 1) = static_cast<float>(std::hypot(34.0, 8.0) * 8.0);
        for (int k = 1; k <= 10; ++k) b.BREACH_WSE_HISTORY(1, 1, k) = m.units.UNITS_SWITCH == 1 ? 109.5 / 3.281 : 109.5;
    };
    auto english = stage_model(false);
    auto metric = stage_model(true);
    set_up(*english);
    set_up(*metric);
    StageFixedCapacity t1(2.0), t2(2.0);
    BreachSideFlow e, si;
    e.elev = 108.0;
    e.bottom_width = 4.0;
    si.elev = 108.0 / 3.281;
    si.bottom_width = 4.0 / 3.281;
    BREACH(english->levee.breach, t1, 1.0, 109.5, 90.0, e, false, 1, 1);
    BREACH(metric->levee.breach, t2, 1.0, 109.5 / 3.281, 90.0 / 3.281, si, true, 1, 1);
    EXPECT_GT(e.q, 0.0);
    EXPECT_NEAR(si.q, e.q / 35.3198, 1e-6 * e.q);
    EXPECT_NEAR(si.sed_q, e.sed_q / 35.3198, 1e-6 * e.sed_q);
    EXPECT_NEAR(si.area, e.area / 10.765, 1e-5 * e.area);
    EXPECT_NEAR(si.elev, e.elev / 3.281, 1e-6 * e.elev);
    EXPECT_NEAR(si.bottom_width, e.bottom_width / 3.281, 1e-5 * e.bottom_width);
    EXPECT_NEAR(si.sed_conc, e.sed_conc, 1e-9);
}

}  // namespace
}  // namespace rivula::levee::breach
