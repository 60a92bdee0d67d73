// Inlet capacity by inlet type: the depth over the inlet, the discharge of
// each type, clogging, the inflow stops and the step volume. Expected values
// are worked by hand from the weir, orifice and culvert equations.
#include <gtest/gtest.h>

#include "stormdrain/surface_exchange.h"
#include "surface_model.h"

namespace rivula::stormdrain::test {
namespace {

struct CapacityCase {
    const char* name;
    bool metric;
    int type;
    float cw, length, width, height;
    double depth;
    double expected;  // cfs or cms
};

// One inlet on cell 1 with the case's water depth; the discharge of the step.
double capacity_discharge(const CapacityCase& c) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    bare_stormdrain_model(m, 1, 1, 0);
    m.units.UNITS_SWITCH = c.metric ? 1 : 0;
    auto& sd = m.stormdrain;
    sd.SWMM_INLET_TYPE(1) = c.type;
    sd.SWMM_INLET_WEIRCOEF(1) = c.cw;
    sd.SWMM_INLET_LENGTH(1) = c.length;
    sd.SWMM_INLET_WIDTH(1) = c.width;
    sd.SWMM_INLET_HEIGHT(1) = c.height;
    m.floodplain.OVR_DEPTH(1) = c.depth;
    SWMM_DISCHARGE(m);
    EXPECT_EQ(sd.SWMM_INLET_DEPTH(1), c.depth) << c.name;
    return sd.SWMM_INLET_Q_STEP[0];
}

// A curb opening (Cw 3, L 2, H 0.5 ft) on cell 1 under 0.5 ft of water.
std::unique_ptr<Model> curb_inlet_model() {
    auto model = std::make_unique<Model>();
    bare_stormdrain_model(*model, 1, 1, 0);
    auto& sd = model->stormdrain;
    sd.SWMM_INLET_WEIRCOEF(1) = 3.0f;
    sd.SWMM_INLET_LENGTH(1) = 2.0f;
    sd.SWMM_INLET_HEIGHT(1) = 0.5f;
    model->floodplain.OVR_DEPTH(1) = 0.5;
    return model;
}

TEST(StormDrainInletCapacity, DischargeByInletType) {
    // Type 1, Cw 3, L 2, H 0.5 (ft): at h = H, Qw = 3 x 2 x 0.5^1.5 = 2.1213 and
    // Qo = 0.67 x 0.5 x 2 x sqrt(64.4 x 0.5) = 3.8019: the smaller; at h = 1.4 H
    // the orifice alone, 0.67 x sqrt(64.4 x 0.7) = 4.4985 (the weir would give 3.514).
    // Type 3, Cw 3, perimeter 4, area 1, H 2 (ft): below 0.75 ft the weir
    // (12 x 0.74^1.5 = 7.6389), from 0.75 ft the smaller (orifice 0.67 x sqrt(64.4 x 0.75)
    // = 4.6564), from 1.8 ft the orifice 7.2136.
    // Metric type 3, Cw 1.66, perimeter 1, area 0.1, H 1 (m): 0.227 m weir 0.17953,
    // 0.228 m orifice 0.067 x sqrt(2 x 9.8141 x 0.228) = 0.14174. With Cw 0.1 the
    // weir is the smaller below 0.548 m: 0.1 x 0.547^1.5 = 0.040456; at 0.548 m the
    // orifice 0.21974.
    // Type 2 grate, Cw 3, L 2, W 1, H 0.5 (ft), h 0.25: weir over L + 1.8 W,
    // 3 x 3.8 x 0.25^1.5 = 1.425.
    const CapacityCase cases[] = {
        {"curb at H", false, 1, 3.0f, 2.0f, 0.0f, 0.5f, 0.5, 2.121320},
        {"curb at 1.4 H", false, 1, 3.0f, 2.0f, 0.0f, 0.5f, 0.7, 4.498490},
        {"grate below H", false, 2, 3.0f, 2.0f, 1.0f, 0.5f, 0.25, 1.425},
        {"transition weir", false, 3, 3.0f, 4.0f, 1.0f, 2.0f, 0.74, 7.638865},
        {"transition at 0.75 ft", false, 3, 3.0f, 4.0f, 1.0f, 2.0f, 0.75, 4.656379},
        {"transition at 1.8 ft", false, 3, 3.0f, 4.0f, 1.0f, 2.0f, 1.8, 7.213632},
        {"metric below 0.228 m", true, 3, 1.66f, 1.0f, 0.1f, 1.0f, 0.227, 0.179534},
        {"metric at 0.228 m", true, 3, 1.66f, 1.0f, 0.1f, 1.0f, 0.228, 0.141737},
        {"metric below 0.548 m", true, 3, 0.1f, 1.0f, 0.1f, 1.0f, 0.547, 0.040456},
        {"metric at 0.548 m", true, 3, 0.1f, 1.0f, 0.1f, 1.0f, 0.548, 0.219738},
    };
    for (const CapacityCase& c : cases) EXPECT_NEAR(capacity_discharge(c), c.expected, 2e-5 * c.expected + 1e-6) << c.name;
}

TEST(StormDrainInletCapacity, AManholeTakesWaterOnlyWithItsCoverOff) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    bare_stormdrain_model(m, 1, 1, 0);
    auto& sd = m.stormdrain;
    sd.SWMM_INLET_TYPE(1) = 5;
    sd.SWMM_INLET_WEIRCOEF(1) = 3.0f;
    sd.SWMM_INLET_LENGTH(1) = 4.0f;
    sd.SWMM_INLET_WIDTH(1) = 1.0f;
    sd.SWMM_INLET_HEIGHT(1) = 0.3f;
    sd.SWMM_SURCHARGE_DEPTH[0] = 0.3;
    m.floodplain.OVR_DEPTH(1) = 0.5;
    SWMM_DISCHARGE(m);
    EXPECT_EQ(sd.SWMM_INLET_Q_STEP[0], 0.0);
    // Popped: a fixed-transition opening without height; at 0.5 ft below
    // 0.75 ft the weir, 3 x 4 x 0.5^1.5 = 4.2426.
    sd.SWMM_SURCHARGE_DEPTH[0] = -999.0;
    SWMM_DISCHARGE(m);
    EXPECT_NEAR(sd.SWMM_INLET_Q_STEP[0], 4.242641, 1e-5);
    EXPECT_EQ(sd.SWMM_INLET_HEIGHT(1), 0.0f);
}

TEST(StormDrainInletCapacity, CurbGutterDepth) {
    // Curb height 0.5 on a cell of side 10 and area 100: the gutter spreads over
    // min(10, 0.5 / 0.02) = 10 and holds 0.5 x 10 x 0.5 x 10 = 25 when full.
    struct Case {
        double depth, expected;
    } cases[] = {
        {0.0000005, 0.0},            // 0.00005 of water: dry
        {0.2, 0.2 * 1.4142135624},   // 20 in the gutter: 0.2 x sqrt(20 / 10)
        {0.5, 0.75},                 // 50: 0.5 + (50 - 25) / 100
    };
    for (const Case& c : cases) {
        auto model = std::make_unique<Model>();
        Model& m = *model;
        bare_stormdrain_model(m, 1, 1, 0);
        auto& sd = m.stormdrain;
        sd.SWMM_CURB_ON = 1;
        sd.SWMM_CURB_HEIGHT(1) = 0.5;
        m.floodplain.OVR_DEPTH(1) = c.depth;
        SWMM_DISCHARGE(m);
        EXPECT_NEAR(sd.SWMM_INLET_DEPTH(1), c.expected, 1e-9) << c.depth;
        EXPECT_NEAR(m.floodplain.CELL_VOLUME(1), c.depth * 100.0, 1e-12);
    }
}

TEST(StormDrainInletCapacity, CloggingAppliesAfterItsTimeNotAtIt) {
    auto model = curb_inlet_model();
    Model& m = *model;
    auto& sd = m.stormdrain;
    sd.SWMM_CLOG_FACTOR(1) = 25.0;
    sd.SWMM_CLOG_TIME(1) = 1.0;
    SWMM_DISCHARGE(m);  // TIME 1.0: not yet
    EXPECT_NEAR(sd.SWMM_INLET_Q_STEP[0], 2.121320, 1e-5);
    m.clock.TIME = 1.001;
    SWMM_DISCHARGE(m);
    EXPECT_NEAR(sd.SWMM_INLET_Q_STEP[0], 0.75 * 2.121320, 1e-5);
}

TEST(StormDrainInletCapacity, InflowStopsAfterReturnFlow) {
    struct Case {
        int code, state;
        bool takes;
    } cases[] = {{0, 0, false}, {98, 0, true}, {99, 0, true}, {0, 1, true}, {2, 0, false}};
    for (const Case& c : cases) {
        auto model = curb_inlet_model();
        Model& m = *model;
        auto& sd = m.stormdrain;
        sd.SWMM_INLET_FEATURE(1) = c.code;
        sd.SWMM_INLET_STATE(1) = c.state;
        sd.SWMM_RETURN_FLAG(1) = 1;
        SWMM_DISCHARGE(m);
        EXPECT_EQ(sd.SWMM_INLET_Q_STEP[0] > 0.0, c.takes) << c.code << " " << c.state;
    }
}

TEST(StormDrainInletCapacity, RatingTableScan) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    bare_stormdrain_model(m, 1, 1, 0);
    auto& sd = m.stormdrain;
    sd.SWMM_RT_MAXROWS = 4;
    sd.SWMM_RT_DEPTH.assign(1, 4, 0.0);
    sd.SWMM_RT_Q.assign(1, 4, 0.0);
    const double depth[] = {0.0, 0.5, 1.0, 0.0};
    const double q[] = {0.0, 2.0, 5.0, 0.0};
    for (int j = 1; j <= 4; ++j) {
        sd.SWMM_RT_DEPTH(1, j) = depth[j - 1];
        sd.SWMM_RT_Q(1, j) = q[j - 1];
    }
    EXPECT_EQ(rating_table_discharge(sd, 1, 2.0), 5.0);    // past the end: the 1 row
    EXPECT_EQ(rating_table_discharge(sd, 1, 0.75), 3.5);   // between 0.5 and 1
    EXPECT_EQ(rating_table_discharge(sd, 1, 0.25), 1.0);
    // Through the inlet: type 4, mode 1, depth 2.
    sd.SWMM_INLET_TYPE(1) = 4;
    sd.SWMM_T4_MODE(1) = 1;
    sd.SWMM_T4_INDEX(1) = 1;
    m.floodplain.OVR_DEPTH(1) = 2.0;
    SWMM_DISCHARGE(m);
    EXPECT_EQ(sd.SWMM_INLET_Q_STEP[0], 5.0);
}

TEST(StormDrainInletCapacity, CulvertInletControlInMetres) {
    StormDrainState sd;
    sd.SWMM_T4_DIAMETER.assign(2, 1.0f);
    sd.SWMM_T4_WIDTH.assign(2, 2.0f);
    sd.SWMM_T4_TYPE.assign(2, 2);
    sd.SWMM_T4_TYPE(2) = 1;
    sd.SWMM_T4_ENTRANCE.assign(2, 1);
    // Pipe D 1, he 0.4 <= 0.5 D: 1.2 x 0.4^1.883 = 0.21373.
    EXPECT_NEAR(TYPE4SD(sd, false, 1, 0.4), 0.213727, 2e-6);
    // Box B 2, D 1, he 0.8 <= D: 1.704 x 2 x 0.8^1.5 = 2.43857.
    EXPECT_NEAR(TYPE4SD(sd, false, 2, 0.8), 2.438566, 2e-5);
    // English: the same pipe given in feet gives the metric discharge in cfs.
    sd.SWMM_T4_DIAMETER(1) = 1.0f / 0.3048f;
    EXPECT_NEAR(TYPE4SD(sd, true, 1, 0.4 / 0.3048), 0.213727 * 35.3147, 1e-4);
}

TEST(StormDrainInletCapacity, StepVolumeNeverExceedsNineTenthsOfTheWaterAboveTolerance) {
    auto model = curb_inlet_model();
    Model& m = *model;
    auto& sd = m.stormdrain;
    m.clock.DT = 30.0;  // 2.1213 x 30 = 63.6 wanted; 0.9 x 100 x (0.5 - 0.004) = 44.64 allowed
    SWMM_DISCHARGE(m);
    EXPECT_NEAR(sd.SWMM_INLET_VOL(1), 44.64, 1e-9);
    EXPECT_EQ(sd.SWMM_INLET_DEPTH_SENT[0], 0.5);
    EXPECT_EQ(sd.SWMM_ACC_TIME, 30.0);
}

}  // namespace
}  // namespace rivula::stormdrain::test
