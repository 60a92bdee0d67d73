// The results of an exchange call: manhole pop-off, return volumes and flags,
// surcharged street inlets, outfall volumes, states and stages.
#include "stormdrain_fixture.h"

namespace rivula::input::test {
namespace {

using stormdrain::ScriptedAnswer;
using testing::ProjectDir;

// The project read with the scripted engine, then made ready for step calls:
// DT 10 s, floodplain depth 0.5 everywhere (cell k: ground 100 + k / 100).
struct Exchange {
    ProjectDir dir;
    StormDrainRun r;
    Exchange(const std::string& inlets, const std::string& outfalls = "", const std::string& input = kTwoInletInput,
             const std::function<void(Model&)>& before = {}) {
        StormDrainFiles f;
        f.inlets = inlets;
        f.outfalls = outfalls;
        f.engine_input = input;
        r = run_stormdrain(dir, f, {}, before);
        EXPECT_EQ(r.run.flow, Flow::go_on) << r.run.chk;
        Model& m = r.m();
        EXPECT_TRUE(m.files.open(stormdrain::STORMDRAIN_CHK_UNIT, "STORMDRAIN_ERROR.CHK", records::OpenMode::append).ok());
        m.floodplain.OVR_DEPTH.fill(0.5);
        m.clock.DT = 10.0;
        m.clock.TIME = 1.5;
        m.stormdrain.SWMM_MODE = 2;
    }
    Model& m() { return r.m(); }
    // One step call with exchange answered by `a`.
    void step(ScriptedAnswer a) {
        r.engine->answers.push_back(std::move(a));
        m().stormdrain.SWMM_EXCHANGE = 1;
        ASSERT_TRUE(stormdrain::SWMMFL(m()));
    }
    std::string read(const char* name) {
        m().files.close_all();
        return dir.read(name);
    }
};

ScriptedAnswer heads(std::vector<double> h, std::vector<double> rates, std::vector<double> rims) {
    ScriptedAnswer a;
    a.node_head = std::move(h);
    a.return_rate = std::move(rates);
    a.rim_elev = std::move(rims);
    return a;
}

// Two manholes (surcharge depth 0.3 over a rim of 100.05 and 100.07; water at
// 100.55 and 100.57).
const char* kManholes = "D 5 I1 5 4.0 2.0 0.3 3.0 0\nD 7 I2 5 4.0 2.0 0.3 3.0 0\n";

TEST(StormDrainExchange, AManholePopsWhenItsHeadReachesTheWaterSurface) {
    Exchange x(kManholes);
    x.step(heads({100.55, 100.5699}, {0.0, 0.0}, {100.05, 100.07}));
    const auto& sd = x.m().stormdrain;
    EXPECT_EQ(sd.SWMM_SURCHARGE_DEPTH[0], -999.0);
    EXPECT_EQ(sd.SWMM_SURCHARGE_DEPTH[1], static_cast<double>(0.3f));  // just below its water surface
    EXPECT_EQ(sd.buffers->surcharge[0], -999.0);
    EXPECT_EQ(sd.SWMM_POPNOTE_DONE, 1);
    const std::string list = x.read("ManholePop.OUT");
    // x, y of cell 5, the cell, the name in 15 columns, the time, h, rim + surcharge, water surface.
    EXPECT_EQ(list, "        1100.00        2100.00           5    I1                     1.50      100.55      100.35      "
                    "100.55\n");
}

TEST(StormDrainExchange, APoppedManholeReturnsItsFlowInTheSameCall) {
    Exchange x(kManholes);
    x.step(heads({100.55, 90.0}, {2.0, 0.0}, {100.05, 100.07}));
    const auto& sd = x.m().stormdrain;
    EXPECT_EQ(sd.SWMM_RETURN_VOL(1), 20.0);
    EXPECT_EQ(sd.SWMM_VOL_RETURN, 20.0);
    EXPECT_EQ(sd.SWMM_RETURN_FLAG(1), 1);
    EXPECT_EQ(sd.SWMM_INLET_STATE(1), 2);
    EXPECT_EQ(sd.buffers->report[stormdrain::field::program_return_volume - 1], 20.0);
}

TEST(StormDrainExchange, TheHeaderOnceEveryCallWithPopsAndTheNoteOncePerRun) {
    Exchange x(kManholes);
    x.step(heads({100.55, 90.0}, {0.0, 0.0}, {100.05, 100.07}));
    x.step(heads({90.0, 100.57}, {0.0, 0.0}, {100.05, 100.07}));
    const std::string popup = x.read("SD ManholePopUp.OUT");
    EXPECT_EQ(count_of(popup, " Pop Off Pressure Head is an instantaneous head"), 2);
    EXPECT_EQ(count_of(popup, " MANHOLE: I1"), 1);
    EXPECT_EQ(count_of(popup, " MANHOLE: I2"), 1);
    EXPECT_EQ(count_of(x.dir.read("STORMDRAIN_ERROR.CHK"), "NOTE: MANHOLE COVERS WERE REMOVED."), 1);
}

TEST(StormDrainExchange, ReturnFlagsByExchangeCode) {
    Exchange x("D 5 I1 1 3.0 0 0.5 3.0 99\nD 7 I2 1 3.0 0 0.5 3.0 98\n");
    x.step(heads({101.0, 101.0}, {1.0, 1.0}, {100.05, 100.07}));
    EXPECT_EQ(x.m().stormdrain.SWMM_RETURN_FLAG(1), 2);
    EXPECT_EQ(x.m().stormdrain.SWMM_RETURN_FLAG(2), 1);
}

TEST(StormDrainExchange, HeadInsideTheWaterAndBelowTheBed) {
    Exchange x("D 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 3.0 0 0.5 3.0 0\n");
    ScriptedAnswer a = heads({100.3, 99.0}, {0.0, 0.0}, {100.05, 100.07});
    a.limit_elev = {0.0, 98.0};
    x.step(a);
    const auto& sd = x.m().stormdrain;
    EXPECT_EQ(sd.SWMM_INLET_STATE(1), 1);
    EXPECT_EQ(sd.SWMM_RETURN_FLAG(1), 2);
    EXPECT_DOUBLE_EQ(sd.SWMM_HEAD_ABOVE_RIM(1), 100.3 - 100.05);
    EXPECT_EQ(sd.SWMM_INLET_STATE(2), 3);
    EXPECT_EQ(sd.SWMM_NODE_CODE[1], 2);
}

// Streets: a surcharged street inlet and an exchange-code-1 street inlet
// still return what the engine released.
TEST(StormDrainExchange, StreetInletsReturnTheReleasedFlow) {
    auto streets = [](Model& m) {
        m.control.STREET_SWITCH = 1;
        m.street.STR_ELEMENT_OF_CELL.assign(9, 0);
        m.street.STR_ELEMENT_OF_CELL(5) = 1;
        m.street.STR_ELEMENT_OF_CELL(7) = 2;
        m.street.STR_ELEV.assign(2, 100.0f);
        m.street.STR_DEPTH.assign(2, 0.2);
    };
    Exchange x("D 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 3.0 0 0.5 3.0 1\n", "", kTwoInletInput, streets);
    x.m().stormdrain.SWMM_SURCHARGE_DEPTH[0] = 0.5;
    x.step(heads({101.0, 101.0}, {1.5, 0.5}, {100.05, 100.07}));
    const auto& sd = x.m().stormdrain;
    EXPECT_EQ(sd.SWMM_SURCHARGE_DEPTH[0], 0.5);
    EXPECT_EQ(sd.SWMM_RETURN_VOL(1), 15.0);
    EXPECT_EQ(sd.SWMM_RETURN_FLAG(1), 1);
    EXPECT_EQ(sd.SWMM_RETURN_VOL(2), 5.0);
    EXPECT_EQ(sd.SWMM_RETURN_FLAG(2), 1);
    EXPECT_EQ(sd.SWMM_VOL_RETURN, 20.0);
    EXPECT_DOUBLE_EQ(sd.buffers->surface_wse[0], static_cast<double>(100.0f) + 0.2);
}

// Outfalls over the floodplain (cell 3: ground 100.03, water 100.53).
TEST(StormDrainExchange, OutfallStatesStagesAndVolumes) {
    const std::string input = std::string(kTwoInletInput) + "O2 90 FREE\nO3 90 FREE\n";
    Exchange x("D 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 3.0 0 0.5 3.0 0\n", "O1 3 1\nO2 3 2\nO3 4 1\n", input);
    auto& sd = x.m().stormdrain;
    sd.SWMM_OUTFALL_INVERT[0] = 99.0;   // below the ground
    sd.SWMM_OUTFALL_INVERT[1] = 99.0;
    sd.SWMM_OUTFALL_INVERT[2] = 101.0;  // above the ground of cell 4
    ScriptedAnswer a = heads({}, {}, {});
    a.outfall_q = {3.0, 4.0, 5.0};
    a.outfall_head = {100.0, 100.0, 101.0};  // outfall 1: below its water surface
    a.outfall_invert = {99.0, 99.0, 101.0};
    x.step(a);
    // A state-1 outfall exchanges what it discharges, whatever the water above it.
    EXPECT_EQ(sd.buffers->outfall_state[0], 1);
    EXPECT_DOUBLE_EQ(sd.buffers->outfall_stage[0], 100.53);
    EXPECT_EQ(sd.SWMM_OUTFALL_VOL(1), 30.0);
    EXPECT_EQ(sd.SWMM_OUTFALL_ACTIVE(1), 1);
    // Switch 2 over the floodplain sends the flow depth as its stage.
    EXPECT_EQ(sd.buffers->outfall_state[1], 4);
    EXPECT_EQ(sd.buffers->outfall_stage[1], 0.5);
    EXPECT_EQ(sd.SWMM_OUTFALL_VOL(2), 40.0);
    // Invert above the ground, head above the water surface: state 2.
    EXPECT_EQ(sd.buffers->outfall_state[2], 2);
    EXPECT_EQ(sd.SWMM_OUTFALL_VOL(3), 50.0);
    EXPECT_EQ(sd.SWMM_OUTFALL_Q[2], 5.0f);
}

}  // namespace
}  // namespace rivula::input::test
