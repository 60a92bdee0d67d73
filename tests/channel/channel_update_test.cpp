// The channel update after an accepted step (CHANUPDATE) and the time-stage
// boundaries of channel elements (CHANSTAGEUPDATE) on row networks of 10 ft
// wide, 100 ft long rectangles. Expected values are hand calculations.
#include <gtest/gtest.h>

#include "channel/channel_update.h"
#include "routing_fixture.h"

namespace rivula::channel::test {
namespace {

constexpr double UPD_AREA = 1000.0;  // surface of one element, ft2

std::unique_ptr<Model> update_model(int elements = 1, double depth = 1.0) {
    auto m = row_network({.elements = elements, .depth = depth});
    m->clock.TIME = 2.5;
    return m;
}

void channel_bed_infiltration_on(Model& m, double k) {
    const auto n = static_cast<std::size_t>(m.channel.CHAN_ELEMENT_COUNT);
    m.control.INFIL = 1;
    m.infil.CHAN_INFIL_SWITCH = 1;
    m.infil.INFMETHOD = 1;
    m.channel.INFIL_CHAN_K_INIT.assign(n, k);
    m.channel.CHAN_K_FINAL.assign(n, 0.0f);
    m.channel.CHAN_KDECAY_FLAG.assign(n, 0);
    m.channel.CHAN_KDECAY_TIME.assign(n, 0.0);
    m.channel.CHAN_INFIL_FRONT_DEPTH.assign(n, 0.0f);
    m.channel.CHAN_INFIL_FRONT_LIMIT.assign(n, 100.0f);
    m.channel.CHAN_INFIL_DEFICIT = 0.3f;
    for (int e = 1; e <= m.channel.CHAN_ELEMENT_COUNT; ++e) m.channel.CHAN_WETTED_PERIMETER(e) = 12.0f;
}

TEST(ChannelUpdate, NegativeVolumeEndsEmptyAndIsBookedAsInflow) {
    auto m = update_model();
    m->control.EVAP_SWITCH = 1;
    m->evap.EVAP_STEP_DEPTH = 0.01;
    m->channel.CHAN_VOLUME_CHANGE(1) = -1500.0;  // 500 ft3 more than the element holds
    CHANUPDATE(*m);
    EXPECT_EQ(m->channel.CHAN_VOLUME(1), 0.0);
    EXPECT_EQ(m->channel.CHAN_DEPTH(1), 0.0);
    EXPECT_EQ(m->channel.CHAN_EVAP_VOLUME, 0.0);
    EXPECT_DOUBLE_EQ(m->balance.CHAN_INFLOW_VOLUME, 500.0);
    EXPECT_DOUBLE_EQ(m->driver.STARTING_WS_VOLUME, 500.0);
}

TEST(ChannelUpdate, EvaporationTakesItsDepthOrAtMostTheVolume) {
    struct Case {
        double evap_depth, volume, evaporated, depth;
    };
    for (const Case& c : {Case{0.1, 900.0, 100.0, 0.9}, Case{2.0, 0.0, 1000.0, 0.0}}) {
        auto m = update_model();
        m->control.EVAP_SWITCH = 1;
        m->evap.EVAP_STEP_DEPTH = c.evap_depth;
        CHANUPDATE(*m);
        EXPECT_NEAR(m->channel.CHAN_VOLUME(1), c.volume, 1e-9) << c.evap_depth;
        EXPECT_NEAR(m->channel.CHAN_DEPTH(1), c.depth, 1e-12) << c.evap_depth;
        EXPECT_NEAR(m->channel.CHAN_EVAP_VOLUME, c.evaporated, 1e-9) << c.evap_depth;
    }
}

TEST(ChannelUpdate, InfiltrationAboveTheVolumeTakesExactlyTheVolume) {
    // 1 ft deep, 1000 ft3; a bed conductivity so large that the loss is capped by
    // the depth: 1 ft over 12 ft x 100 ft is 1200 ft3 > 1000 ft3.
    auto m = update_model();
    channel_bed_infiltration_on(*m, 10.0);
    CHANUPDATE(*m);
    EXPECT_EQ(m->channel.CHAN_VOLUME(1), 0.0);
    EXPECT_EQ(m->channel.CHAN_DEPTH(1), 0.0);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_INFIL_VOLUME_CUM(1), UPD_AREA);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_INFIL_STEP(1), UPD_AREA / 1200.0);
    EXPECT_EQ(m->channel.CHAN_INFIL_DEPTH_CUM(1), 0.0);
}

TEST(ChannelUpdate, GreenAmptBedLossLeavesTheWettedArea) {
    // K = 1e-5 ft/s, no suction, deficit 0.3, F = 0, h = 1, dt = 1 s: the loss L
    // solves L^2 - K dt L - 2 K dt (h x deficit) = 0, L = 0.0024545 ft.
    auto m = update_model();
    channel_bed_infiltration_on(*m, 1e-5);
    CHANUPDATE(*m);
    const double k = 1e-5;
    const double c = 2.0 * k * static_cast<double>(0.3f);
    const double loss = 0.5 * (k + std::sqrt(k * k + 4.0 * c));
    EXPECT_NEAR(m->channel.CHAN_INFIL_STEP(1), loss, 1e-9);
    EXPECT_NEAR(m->channel.CHAN_VOLUME(1), UPD_AREA - loss * 1200.0, 1e-6);
    EXPECT_NEAR(m->channel.CHAN_DEPTH(1), (UPD_AREA - loss * 1200.0) / UPD_AREA, 1e-9);
}

TEST(ChannelUpdate, MudflowAtATenthConcentrationLosesNoWaterToTheBed) {
    auto m = update_model();
    channel_bed_infiltration_on(*m, 10.0);
    m->control.MUD = 1;
    m->channel.CHAN_SED_CONC(1) = 0.1;
    m->channel.CHAN_SED_VOLUME(1) = 100.0;
    m->channel.CHAN_SED_VOLUME_CHANGE.assign(1, 0.0);
    CHANUPDATE(*m);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_VOLUME(1), UPD_AREA);
    EXPECT_EQ(m->channel.CHAN_INFIL_VOLUME_CUM(1), 0.0);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_SED_CONC(1), 0.1);
}

TEST(ChannelUpdate, CurveNumberMethodLeavesTheDepthToTheDriver) {
    auto m = update_model();
    channel_bed_infiltration_on(*m, 1e-5);
    m->infil.INFMETHOD = 2;
    m->channel.CHAN_VOLUME_CHANGE(1) = 500.0;
    CHANUPDATE(*m);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_VOLUME(1), 1500.0);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_DEPTH(1), 1.0);  // not yet 1.5
}

TEST(ChannelUpdate, OutflowElementIsLeftAlone) {
    auto m = update_model(2);
    m->channel.CHAN_OUTFLOW_FLAG(2) = 1;
    m->channel.CHAN_VOLUME_CHANGE(2) = 300.0;
    m->channel.CHAN_VELOCITY_DIR(2, 4) = 1.5;
    m->channel.CHAN_VELOCITY_DIR_PREV(2, 4) = 0.25;
    m->channel.CHAN_VELOCITY_DIR(1, 2) = -2.0;  // leaving element 1 towards element 2
    m->channel.CHAN_Q_DIR(1, 2) = -20.0;
    CHANUPDATE(*m);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_VOLUME(2), UPD_AREA);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_VELOCITY_DIR_PREV(2, 4), 0.25);
    EXPECT_FLOAT_EQ(m->channel.CHAN_DOWNSTREAM_Q(1), 20.0f);
    EXPECT_FLOAT_EQ(m->channel.CHAN_DOWNSTREAM_V(1), 2.0f);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_Q_SUM(1), 20.0);
    EXPECT_EQ(m->channel.CHAN_Q_SUM(2), 0.0);
}

// ---- stage boundaries

// One stage node on element `e`'s cell with pairs (0 h, 10 ft), (1 h, 12 ft), (2 h, 20 ft).
void stage_node(Model& m, int e, int pairs = 3) {
    OutflowState& o = m.outflow;
    o.STAGE_BC_COUNT = 1;
    o.TIMESTAGE_NODE.assign(1, m.channel.CHAN_GRID_ELEMENT(e));
    o.STAGE_BC_CHANNEL.assign(1, 1);
    o.TIMESTAGE_PAIRS.assign(1, pairs);
    o.TIMESTAGE_TABLE.assign(1, 3, 2, 0.0f);
    const float rows[3][2] = {{0.0f, 10.0f}, {1.0f, 12.0f}, {2.0f, 20.0f}};
    for (int j = 1; j <= 3; ++j) {
        o.TIMESTAGE_TABLE(1, j, 1) = rows[j - 1][0];
        o.TIMESTAGE_TABLE(1, j, 2) = rows[j - 1][1];
    }
    o.TIMESTAGE_CHAN_VOLUME_PREV.assign(1, 0.0);
}

TEST(ChannelStage, StageTable) {
    auto m = update_model();
    stage_node(*m, 1);
    struct Case {
        double time, stage;
    };
    for (const Case& c : {Case{1.0, 12.0}, Case{0.5, 11.0}, Case{1.5, 16.0}, Case{-0.5, 9.0}, Case{5.0, 20.0}}) {
        EXPECT_DOUBLE_EQ(channel_node_stage(*m, 1, c.time), c.stage) << c.time;
    }
    m->outflow.TIMESTAGE_PAIRS(1) = 1;  // one pair: its stage
    EXPECT_DOUBLE_EQ(channel_node_stage(*m, 1, 5.0), 10.0);
}

TEST(ChannelStage, RaisingARectangleBooksItsVolumeAsInflow) {
    // Bed 10, depth 1. At 0.5 h the stage is 11 (depth 1 = the surface): nothing. At 1.125 h the
    // stage is 13: depth 3, W L 2 = 2000 ft3 booked.
    auto m = update_model();
    stage_node(*m, 1);
    m->clock.TIME = 0.5;
    CHANSTAGEUPDATE(*m);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_DEPTH(1), 1.0);
    EXPECT_EQ(m->balance.CHAN_INFLOW_VOLUME, 0.0);
    m->clock.TIME = 1.125;
    CHANSTAGEUPDATE(*m);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_DEPTH(1), 3.0);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_VOLUME(1), 3000.0);
    EXPECT_DOUBLE_EQ(m->balance.CHAN_INFLOW_VOLUME, 2000.0);
    EXPECT_DOUBLE_EQ(m->driver.STARTING_WS_VOLUME, 2000.0);
}

TEST(ChannelStage, StageBelowTheSurfaceOrJustAboveTheBedDoesNothing) {
    for (double bed : {9.5, 9.995}) {  // a surface of 10.5; an empty bed 0.005 below the stage of 10 at time 0
        auto m = update_model();
        m->channel.CHAN_BED_ELEV(1) = static_cast<float>(bed);
        if (bed > 9.9) fill_rectangle(*m, 1, 0.0);
        stage_node(*m, 1);
        m->clock.TIME = 0.0;
        const double depth = m->channel.CHAN_DEPTH(1);
        CHANSTAGEUPDATE(*m);
        EXPECT_EQ(m->channel.CHAN_DEPTH(1), depth) << bed;
        EXPECT_EQ(m->balance.CHAN_INFLOW_VOLUME, 0.0) << bed;
    }
}

TEST(ChannelStage, OutflowElementOnlyTakesTheDepth) {
    auto m = update_model();
    m->channel.CHAN_OUTFLOW_FLAG(1) = 1;
    stage_node(*m, 1);
    m->clock.TIME = 1.125;
    CHANSTAGEUPDATE(*m);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_DEPTH(1), 3.0);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_VOLUME(1), UPD_AREA);
    EXPECT_EQ(m->balance.CHAN_INFLOW_VOLUME, 0.0);
}

}  // namespace
}  // namespace rivula::channel::test
