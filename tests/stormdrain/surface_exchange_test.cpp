// The storm-drain step on the surface: inlet removal and return by element,
// outfalls by element, the storm-drain totals, and the run end. The scripted
// engine answers each exchange call; the volumes are worked by hand.
#include <gtest/gtest.h>

#include "stormdrain/surface_exchange.h"
#include "surface_model.h"

namespace rivula::stormdrain::test {
namespace {

// A curb opening (Cw 3, L 2, H 0.5) that wants 2.1213 cfs at 0.5 ft of water.
void curb_inlet(StormDrainState& sd, int i, int cell) {
    // The index i is 1-based, and the inlet tables must already have their slots, so this runs
    // after bare_stormdrain_model, which also gives the inlet type 1. The wanted rate is Cw x L x
    // depth^1.5: 3 x 2 x 0.5^1.5 = 2.1213 cfs.
    sd.SWMM_INLET_CELL(i) = cell;
    sd.SWMM_INLET_WEIRCOEF(i) = 3.0f;
    sd.SWMM_INLET_LENGTH(i) = 2.0f;
    sd.SWMM_INLET_HEIGHT(i) = 0.5f;
}

// Builds an engine answer from return rates in cfs, one per inlet node, with node heads of zero.
// The heads take their count from a.return_rate, because rates has been moved from by then and its
// size can no longer be relied on.
ScriptedAnswer returning(std::vector<double> rates) {
    ScriptedAnswer a;
    a.return_rate = std::move(rates);
    a.node_head = std::vector<double>(a.return_rate.size(), 0.0);
    return a;
}

// Two inlets compete for one cell. The first takes its limit of 44.64 ft3, and the second, which
// wants just as much, gets the remaining 5.36. If both limits were worked from the starting depth,
// 89.28 ft3 would leave a cell that holds 50.
TEST(StormDrainSurfaceExchange, TwoInletsEmptyTheirCellExactlyAndTheEngineGetsWhatLeft) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    ScriptedEngine* e = bare_stormdrain_model(m, 1, 2, 0);
    auto& sd = m.stormdrain;
    curb_inlet(sd, 1, 1);
    curb_inlet(sd, 2, 1);
    m.floodplain.OVR_DEPTH(1) = 0.5;  // 50 ft3 on 100 ft2
    m.clock.DT = 30.0;                // each wants 63.6, each may take 0.9 x 100 x 0.496 = 44.64
    SWMM_STARTIF(m);
    // ASSERT stops the test here when no call was made, because the next lines index calls[0].
    ASSERT_EQ(e->calls.size(), 1u);
    EXPECT_NEAR(e->calls[0].inlet_volume[0], 44.64, 1e-9);
    EXPECT_NEAR(e->calls[0].inlet_volume[1], 50.0 - 44.64, 1e-9);
    EXPECT_EQ(e->calls[0].inlet_depth[0], 0.5);  // the surface the engine sees is untouched
    EXPECT_EQ(e->calls[0].inlet_depth[1], 0.5);
    EXPECT_EQ(m.floodplain.OVR_DEPTH(1), 0.0);
    // Both totals count the volume really taken, 44.64 + 5.36 = 50, and not the 127.3 ft3 the two
    // inlets wanted.
    EXPECT_NEAR(sd.SWMM_VOL_INLETS, 50.0, 1e-12);
    EXPECT_NEAR(sd.SWMM_VOL_TO_SD, 50.0, 1e-12);
    EXPECT_EQ(sd.SWMM_INLET_VOL(1), 0.0);  // cleared after the step
}

// An area of 0.001 ft2 counts as blocked even though the cell has 0.5 ft of water. Removal and
// return are both tested: the inlet sends zero, and the engine's return flow is dropped.
TEST(StormDrainSurfaceExchange, ABlockedCellChangesNothingAndSendsNothing) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    ScriptedEngine* e = bare_stormdrain_model(m, 1, 1, 0);
    auto& sd = m.stormdrain;
    curb_inlet(sd, 1, 1);
    m.floodplain.OVR_DEPTH(1) = 0.5;
    m.floodplain.OVR_SURFACE_AREA(1) = 0.001;
    // Applied to this cell, 1 cfs x 10 s = 10 ft3 over 0.001 ft2 would raise the depth by 10,000
    // ft, so an unchanged depth proves that the return was skipped.
    e->answers.push_back(returning({1.0}));
    SWMM_STARTIF(m);
    ASSERT_EQ(e->calls.size(), 1u);
    EXPECT_EQ(e->calls[0].inlet_volume[0], 0.0);
    // bare_stormdrain_model fills the node codes with 3, so a 0 here was written by the step
    // before the engine was called.
    EXPECT_EQ(e->calls[0].node_code[0], 0);
    EXPECT_EQ(sd.SWMM_NODE_CODE[0], 0);  // kept after the exchange results
    EXPECT_EQ(m.floodplain.OVR_DEPTH(1), 0.5);
    EXPECT_EQ(sd.SWMM_VOL_TO_SD, 0.0);
    EXPECT_EQ(m.driver.STARTING_WS_VOLUME, 0.0);
}

// The cell starts dry, so the inlet removes nothing and the whole depth change comes from the
// return flow. The volumes compare exactly because 2 x 10 has no rounding; the depth needs a
// tolerance because 0.2 has no exact binary form.
TEST(StormDrainSurfaceExchange, ReturnFlowRaisesTheCellAndJoinsBothInflowTerms) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    ScriptedEngine* e = bare_stormdrain_model(m, 1, 1, 0);
    auto& sd = m.stormdrain;
    curb_inlet(sd, 1, 1);
    e->answers.push_back(returning({2.0}));  // 2 cfs x 10 s = 20 ft3 on 100 ft2
    SWMM_STARTIF(m);
    EXPECT_NEAR(m.floodplain.OVR_DEPTH(1), 0.2, 1e-15);
    EXPECT_EQ(m.driver.STARTING_WS_VOLUME, 20.0);
    EXPECT_EQ(m.balance.VOL_INFLOW_COPY, 20.0);
    EXPECT_EQ(sd.SWMM_RETURN_SURFACE_VOLUME, 20.0);
    EXPECT_EQ(sd.SWMM_VOL_RETURN, 20.0);
}

// Cell 1 holds street element 1 (area 50, depth 0.4) and channel element 1
// (volume 80, depth 0.05: below the hydraulic minimum, so the inlet's depth is the street's).
void street_and_channel(Model& m) {
    // The element tables get one entry, so this fits a model of one cell. Both maps point cell 1
    // at element 1, and the two switches make the step see a street and a channel there beside the
    // floodplain.
    m.control.STREET_SWITCH = 1;
    m.control.ICHANNEL = 1;
    m.street.STR_ELEMENT_OF_CELL.assign(1, 1);
    m.street.STR_DEPTH.assign(1, 0.4);
    m.street.STR_SURFACE_AREA.assign(1, 50.0);
    m.street.STR_ELEV.assign(1, 100.0f);
    m.channel.CHAN_ELEMENT_OF_CELL.assign(1, 1);
    m.channel.CHAN_DEPTH.assign(1, 0.05);
    m.channel.CHAN_VOLUME.assign(1, 80.0);
    m.channel.CHAN_BED_ELEV.assign(1, 99.0f);
}

// The inlet and the outfall share cell 1 but work on different elements: the inlet lowers the
// street depth, while the outfall adds to the channel volume, 80 + 20 = 100 ft3. The floodplain
// part of the cell is dry throughout the setup, so it cannot supply the inlet.
TEST(StormDrainSurfaceExchange, InletsTakeFromTheStreetOutfallsGiveToTheChannel) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    ScriptedEngine* e = bare_stormdrain_model(m, 1, 1, 1);
    street_and_channel(m);
    auto& sd = m.stormdrain;
    curb_inlet(sd, 1, 1);
    ScriptedAnswer a;
    a.outfall_q = {2.0};
    a.outfall_head = {200.0};
    e->answers.push_back(a);
    SWMM_STARTIF(m);
    // The inlet: at 0.4 ft, Qw = 3 x 2 x 0.4^1.5 = 1.5179 cfs, 15.179 ft3 in 10 s,
    // below 0.9 x 50 x (0.4 - 0.03) = 16.65; off the street: 0.4 - 15.179 / 50.
    const double v = 6.0 * std::pow(0.4, 1.5) * 10.0;
    EXPECT_NEAR(e->calls[0].inlet_volume[0], v, 1e-9);
    EXPECT_NEAR(m.street.STR_DEPTH(1), 0.4 - v / 50.0, 1e-12);
    // The outfall: 2 cfs x 10 s into the channel.
    EXPECT_EQ(m.channel.CHAN_VOLUME(1), 100.0);
    // This total is kept in acre-feet (43,560 ft2 to the acre), while the outfall total on the
    // next line is in cubic feet.
    EXPECT_NEAR(sd.SWMM_RETURN_VOLUME, 20.0 / 43560.0, 1e-15);
    EXPECT_EQ(sd.SWMM_VOL_OUTFALL_OUT, 20.0);
    // The inflow term holds the outfall's 20 ft3 alone; the 15.179 ft3 that the inlet took is not
    // subtracted from it.
    EXPECT_EQ(m.driver.STARTING_WS_VOLUME, 20.0);
    EXPECT_EQ(sd.SWMM_OUTFALL_VOL(1), 0.0);  // applied once
    EXPECT_EQ(sd.SWMM_OUTFALL_ACTIVE(1), 0);
}

// The new depth is worked from the new gutter volume and not added to the old depth, which is why
// MULTCHN_DEPTH can start at 0 beside a volume of 8. Of the 28 ft3, the 18 above the full volume
// spread over 10 x 2 = 20 ft2 and add 0.9 to the full depth of 0.2.
TEST(StormDrainSurfaceExchange, GutterReturnAboveTheFullVolumeRisesOverTheGutterWidth) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    ScriptedEngine* e = bare_stormdrain_model(m, 1, 1, 0);
    m.control.MULTCHN_SWITCH = 1;
    auto& mc = m.multchn;
    mc.MULTCHN_FLAG.assign(1, 2);
    mc.MULTCHN_DEPTH.assign(1, 0.0);
    mc.MULTCHN_WIDTH.assign(1, 2.0);
    mc.MULTCHN_GUTTER_VOLUME.assign(1, 8.0);
    mc.GUTTER_SLOPE.assign(1, 0.02);
    mc.GUTTER_FULL_DEPTH.assign(1, 0.2);
    curb_inlet(m.stormdrain, 1, 1);
    e->answers.push_back(returning({2.0}));
    SWMM_STARTIF(m);
    // Full volume 10 x 0.2^2 / (2 x 0.02) = 10; 8 + 20 = 28: (28 - 10) / (10 x 2) + 0.2 = 1.1.
    EXPECT_EQ(mc.MULTCHN_GUTTER_VOLUME(1), 28.0);
    EXPECT_NEAR(mc.MULTCHN_DEPTH(1), 1.1, 1e-12);
    EXPECT_EQ(m.driver.STARTING_WS_VOLUME, 20.0);
}

// With a street in the cell, the outfall draws on the street's 5 ft3, not on the floodplain's 10,
// although both hold water. The element is emptied to exactly zero and never goes negative.
TEST(StormDrainSurfaceExchange, ANegativeOutfallTakesOnlyTheWaterPresent) {
    // Floodplain (depth 0.1 on 100 ft2: 10 ft3) and street (depth 0.1 on 50 ft2: 5 ft3).
    for (const bool street : {false, true}) {
        auto model = std::make_unique<Model>();
        Model& m = *model;
        ScriptedEngine* e = bare_stormdrain_model(m, 1, 0, 1);
        m.floodplain.OVR_DEPTH(1) = 0.1;
        if (street) {
            m.control.STREET_SWITCH = 1;
            m.street.STR_ELEMENT_OF_CELL.assign(1, 1);
            m.street.STR_DEPTH.assign(1, 0.1);
            m.street.STR_SURFACE_AREA.assign(1, 50.0);
        }
        ScriptedAnswer a;
        a.outfall_q = {-5.0};  // 50 ft3 wanted by the drain
        a.outfall_head = {99.0};
        a.outfall_invert = {100.5};  // the ground lies below the invert: the outfall exchanges
        e->answers.push_back(a);
        SWMM_STARTIF(m);
        const double present = street ? 5.0 : 10.0;
        EXPECT_EQ(street ? m.street.STR_DEPTH(1) : m.floodplain.OVR_DEPTH(1), 0.0) << street;
        // Both totals record the volume that was there, 10 or 5 ft3, not the 50 asked for.
        // Counting the request would book water that never left the surface.
        EXPECT_NEAR(m.stormdrain.SWMM_VOL_TO_SD, present, 1e-12) << street;
        EXPECT_NEAR(m.stormdrain.SWMM_VOL_OUTFALL_IN, present, 1e-12) << street;
        // Water drawn into the drain is no inflow to the surface, so this term stays at zero.
        EXPECT_EQ(m.driver.STARTING_WS_VOLUME, 0.0) << street;
    }
}

// The release goes to the street because the cell has one: 1 cfs x 10 s = 10 ft3 over 50 ft2 gives
// 0.2 ft. Spread over the floodplain area of 100 ft2 it would give 0.1.
TEST(StormDrainSurfaceExchange, AStreetOutfallReleaseJoinsTheInflowTerms) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    ScriptedEngine* e = bare_stormdrain_model(m, 1, 0, 1);
    m.control.STREET_SWITCH = 1;
    m.street.STR_ELEMENT_OF_CELL.assign(1, 1);
    m.street.STR_DEPTH.assign(1, 0.0);
    m.street.STR_SURFACE_AREA.assign(1, 50.0);
    ScriptedAnswer a;
    a.outfall_q = {1.0};
    e->answers.push_back(a);
    SWMM_STARTIF(m);
    EXPECT_NEAR(m.street.STR_DEPTH(1), 0.2, 1e-15);
    EXPECT_EQ(m.driver.STARTING_WS_VOLUME, 10.0);
    EXPECT_EQ(m.stormdrain.SWMM_RETURN_SURFACE_VOLUME, 10.0);
    EXPECT_EQ(m.stormdrain.SWMM_VOL_OUTFALL_OUT, 10.0);
}

// With an area of zero, the released 10 ft3 has no surface to spread over and would mean a
// division by zero. The outfall is therefore switched off for the surface, and its release enters
// no surface total.
TEST(StormDrainSurfaceExchange, AnOutfallOnABlockedCellDischargesOffTheSystem) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    ScriptedEngine* e = bare_stormdrain_model(m, 1, 0, 1);
    m.floodplain.OVR_SURFACE_AREA(1) = 0.0;
    ScriptedAnswer a;
    a.outfall_q = {1.0};
    e->answers.push_back(a);
    SWMM_STARTIF(m);
    // The model starts with this flag at 1, so the step itself found an outfall without a usable
    // surface and cleared it.
    EXPECT_EQ(m.stormdrain.SWMM_OUTFALLS_ALL_SURFACE, 0);
    EXPECT_EQ(m.stormdrain.buffers->outfall_state[0], 0);
    EXPECT_EQ(m.stormdrain.SWMM_VOL_OUTFALL_OUT, 0.0);
    EXPECT_EQ(m.floodplain.OVR_DEPTH(1), 0.0);
}

// The first step applies 10 ft3 on 100 ft2, a depth of 0.1. The step at the end time only switches
// to mode 3, and SWMM_FINAL then makes the closing engine call. That order must hold, because
// another exchange at the end would add the release again.
TEST(StormDrainSurfaceExchange, TheStepThatReachesTheEndMakesNoCallAndTheEndCallAppliesNothing) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    ScriptedEngine* e = bare_stormdrain_model(m, 1, 0, 1);
    ScriptedAnswer a;
    a.outfall_q = {1.0};
    e->answers.push_back(a);
    SWMM_STARTIF(m);
    EXPECT_NEAR(m.floodplain.OVR_DEPTH(1), 0.1, 1e-15);
    m.clock.TIME = m.clock.SIMUL;
    SWMM_STARTIF(m);
    EXPECT_EQ(e->calls.size(), 1u);
    EXPECT_EQ(m.stormdrain.SWMM_MODE, 3);
    SWMM_FINAL(m);
    ASSERT_EQ(e->calls.size(), 2u);
    EXPECT_EQ(e->calls[1].mode, 3);
    EXPECT_NEAR(m.floodplain.OVR_DEPTH(1), 0.1, 1e-15);  // the last release is not applied twice
    EXPECT_EQ(m.driver.STARTING_WS_VOLUME, 10.0);
    EXPECT_EQ(m.stormdrain.SWMM_END_CALL_ERROR, 0);
}

// At 0.5 ft the inlet would take 21.213 ft3 in 10 s and lower the cell to about 0.288 ft. The
// depth must stay at 0.5, so removal may reach the surface only once the engine has answered
// without an error.
TEST(StormDrainSurfaceExchange, AnEngineErrorLeavesTheSurfaceUnchanged) {
    auto model = std::make_unique<Model>();
    Model& m = *model;
    ScriptedEngine* e = bare_stormdrain_model(m, 1, 1, 0);
    curb_inlet(m.stormdrain, 1, 1);
    m.floodplain.OVR_DEPTH(1) = 0.5;
    ScriptedAnswer a;
    a.error = 7;
    e->answers.push_back(a);
    SWMM_STARTIF(m);
    EXPECT_EQ(m.input.INPUT_STATUS, INPUT_FATAL);
    EXPECT_EQ(m.floodplain.OVR_DEPTH(1), 0.5);
    EXPECT_EQ(m.stormdrain.SWMM_VOL_TO_SD, 0.0);
}

}  // namespace
}  // namespace rivula::stormdrain::test
