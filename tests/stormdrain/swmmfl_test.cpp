// The engine wrapper with the scripted engine: unit conversion, the step
// argument, the build check, engine errors and the start-call resets.
#include "input/inputd.h"
#include "stormdrain_fixture.h"

namespace rivula::stormdrain::test {
namespace {

using testing::ProjectDir;

// Holds what one SWMMFL call needs: a project folder, a model and the scripted engine. The folder
// is declared before the model, so it is destroyed after it and outlives the unit table that works
// in it.
struct Wrapper {
    ProjectDir dir;
    Model m;
    ScriptedEngine* engine = nullptr;

    // Sets up the start call (mode 1) with just the inlet tables that these tests need. The check
    // file is opened first because SWMMFL writes its messages there. With check_mode, the debug
    // log is opened as well, and that alone makes SWMMFL treat a build difference or an engine
    // error as something to log.
    explicit Wrapper(int inlets = 1, bool metric = false, bool check_mode = false) : m() {
        m.files = records::UnitTable(dir.path());
        m.units = make_unit_system(metric ? 1 : 0);
        EXPECT_TRUE(m.files.open(STORMDRAIN_CHK_UNIT, "STORMDRAIN_ERROR.CHK", records::OpenMode::replace).ok());
        EXPECT_TRUE(m.input.check.open(dir.path()).ok());
        m.input.check.set_echo(nullptr);
        if (check_mode) {
            EXPECT_TRUE(m.input.check.open_debug_log(dir.path(), "DEBUG_TEST.OUT", "20.07.22").ok());
        }
        auto& sd = m.stormdrain;
        sd.SWMM_NINLETS = inlets;
        sd.SWMM_INLET_NAME.assign(static_cast<std::size_t>(inlets), "I");
        for (auto* t : {&sd.SWMM_INLET_VOL_ACC, &sd.SWMM_INLET_Q, &sd.SWMM_INLET_VOL}) {
            t->assign(static_cast<std::size_t>(inlets), 0.0);
        }
        sd.SWMM_RETURN_FLAG.assign(static_cast<std::size_t>(inlets), 0);
        sd.SWMM_MODE = 1;
        auto e = std::make_unique<ScriptedEngine>();
        // Kept for the tests before ownership passes to the model on the next line.
        engine = e.get();
        sd.engine = std::move(e);
    }
    // Closes the units before reading, so that all written text is in the file. It closes every
    // unit of the model, so call it after the last SWMMFL and keep the text if several checks need
    // it.
    std::string sdchk() {
        m.files.close_all();
        return dir.read("STORMDRAIN_ERROR.CHK");
    }
};

// A depth of 1 m goes to the engine as 3.280839 ft and comes back as about 0.9999997 m, because
// the two single-precision factors are not exact inverses. The marks -999 and -888 must skip the
// conversion: the same round trip would turn -999 into about -998.9997, and a test for equality
// would then miss it.
TEST(Swmmfl, MetricLengthsComeBackThroughTheSinglePrecisionFactorsAndMarksPass) {
    Wrapper w(3, true);
    auto& sd = w.m.stormdrain;
    sd.SWMM_SURCHARGE_DEPTH[0] = 1.0;
    sd.SWMM_SURCHARGE_DEPTH[1] = -999.0;
    sd.SWMM_SURCHARGE_DEPTH[2] = -888.0;
    ScriptedAnswer a;
    a.rim_elev = {10.0};  // feet from the engine
    w.engine->answers.push_back(a);
    EXPECT_TRUE(SWMMFL(w.m));
    EXPECT_EQ(sd.SWMM_SURCHARGE_DEPTH[0], 1.0 * static_cast<double>(3.280839f) * static_cast<double>(0.3048f));
    // Guards the line above: with exact factors the depth would come back as 1.0.
    EXPECT_NE(sd.SWMM_SURCHARGE_DEPTH[0], 1.0);
    EXPECT_EQ(sd.SWMM_SURCHARGE_DEPTH[1], -999.0);
    EXPECT_EQ(sd.SWMM_SURCHARGE_DEPTH[2], -888.0);
    EXPECT_EQ(sd.SWMM_NODE_RIM_ELEV[0], 10.0 * static_cast<double>(0.3048f));
    // The engine saw feet.
    EXPECT_EQ(w.engine->calls[0].surcharge[0], static_cast<double>(3.280839f));
}

// Steps above 30 s are cut to 30. A step of zero also gives the full 30, while a negative one
// gives 0, so the zero case must be told apart from the negative case.
TEST(Swmmfl, TheStepArgumentIsTheSurfaceStepUpTo30Seconds) {
    struct Case {
        double dt, expected;
    };
    for (const Case c : {Case{45.0, 30.0}, Case{0.0, 30.0}, Case{30.0, 30.0}, Case{12.5, 12.5}, Case{-1.0, 0.0}}) {
        EXPECT_EQ(surface_step_for_engine(c.dt), c.expected) << c.dt;
    }
}

// A build below 160000 is first raised to that value and still refused. SWMMFL returns false here,
// unlike for an engine error, and the caller ends the program through take_exit with status 2.
TEST(Swmmfl, AnOldEngineBuildIsRaisedTo160000AndRefused) {
    Wrapper w;
    ScriptedAnswer a;
    a.build = 150000.0;
    w.engine->answers.push_back(a);
    EXPECT_FALSE(SWMMFL(w.m));
    EXPECT_EQ(w.m.stormdrain.buffers->version[0], 160000.0);
    EXPECT_EQ(w.m.input.END_OF_PROGRAM_STATUS, 2);  // the program ends with status 2, not as a data error
    EXPECT_EQ(input::take_exit(w.m, Flow::end_of_program)->status, 2);
    EXPECT_NE(w.sdchk().find("  VERSIONS OF THE RIVULA AND STORM DRAIN ARE DIFFERENT. PLEASE CHECK RIVULA BUILD No"),
              std::string::npos);
}

// Outside the check mode a build difference can stop the run. Here SWMMFL returns true and the
// message, in its own wording, goes to the debug log instead of the storm-drain check file.
TEST(Swmmfl, ADifferentBuildInTheCheckModeIsLoggedAndTheRunGoesOn) {
    Wrapper w(1, false, true);
    ScriptedAnswer a;
    a.build = 200000.0;
    w.engine->answers.push_back(a);
    EXPECT_TRUE(SWMMFL(w.m));
    // The log is closed before it is read, so that the message is in the file.
    w.m.input.check.close();
    EXPECT_NE(w.dir.read("DEBUG_TEST.OUT").find("Versions of the RIVULA and storm drain are different"),
              std::string::npos);
}

// The answer keeps its default build, which matches. The whole file is compared, so the order
// counts too: the offset warning, then the versions, then the feature warning.
TEST(Swmmfl, TheMatchingBuildWritesTheVersionsAndFeature102Warns) {
    Wrapper w;
    ScriptedAnswer a;
    a.feature = 102.0;
    a.offset_flag = 1.0;
    w.engine->answers.push_back(a);
    EXPECT_TRUE(SWMMFL(w.m));
    EXPECT_EQ(w.sdchk(),
              "\n  WARNING:  THERE ARE OFFSETS IN THE SWMM.INP FILE.  PLEASE REVIEW THE STORM DRAIN PROFILES TO "
              "ENSURE THEY ARE SET UP CORRECTLY.\n\n"
              "\n  RIVULA AND STORM DRAIN VERSIONS:\n"
              "\n *** RIVULA Model - Build No.20.07.22 ***\n *** Storm Drain Model - Build No.20.07.22 ***\n\n"
              "\n  WARNING: REVIEW ACTIVE FEATURES IN THE STORM DRAIN SYSTEM. GROUNDWATER, LID, EVAPORATION AND "
              "CLIMATE HAS TO BE PART OF THE RIVULA SURFACE SYSTEM\n\n");
}

// The warning needs a spread greater than 500: the rims differ by 601 - 100 = 501 and warn, the
// inverts by 590 - 90 = 500 and do not.
TEST(Swmmfl, RimsAndInvertsSpreadOver500Warn) {
    Wrapper w(2);
    ScriptedAnswer a;
    a.rim_elev = {100.0, 601.0};
    a.invert_elev = {90.0, 590.0};  // exactly 500: no warning
    w.engine->answers.push_back(a);
    EXPECT_TRUE(SWMMFL(w.m));
    const std::string chk = w.sdchk();
    EXPECT_NE(chk.find("MAXIMUM AND MINIMUM RIM ELEVATION"), std::string::npos);
    EXPECT_EQ(chk.find("MAXIMUM AND MINIMUM INVERT ELEVATION"), std::string::npos);
}

// SWMMFL still returns true on an engine error, so a caller must look at INPUT_STATUS to learn
// that the reading failed. The current data file is set to SWMM.INP, so the failure is tied to the
// engine's input.
TEST(Swmmfl, AnEngineErrorOutsideTheCheckModeEndsTheReading) {
    Wrapper w;
    ScriptedAnswer a;
    a.error = 7;
    w.engine->answers.push_back(a);
    EXPECT_TRUE(SWMMFL(w.m));
    EXPECT_EQ(w.m.input.INPUT_STATUS, INPUT_FATAL);
    EXPECT_EQ(w.m.stormdrain.SWMM_ERROR, 7);
    EXPECT_EQ(w.m.input.check.CURRENT_DATA_FILE, "SWMM.INP");
    EXPECT_EQ(w.sdchk(),
              "\n\n\n     *** COMPUTATIONAL ERROR IN SWMM MODEL, REVIEW *.RPT FILE FOR THE ERROR DESCRIPTION ***\n"
              "  *** THERE IS AN ERROR IN THE SWMM MODEL...\n"
              "  PLEASE REVIEW THE FOLLOWING ERROR CODE IN THE SWMM ERROR LIST OR CONTACT THE RIVULA TEAM FOR "
              "SUPPORT ***\n"
              "  *** Error Code:      7 ***\n");
}

// The same error 7 leaves INPUT_STATUS at 0 here, and the block with the error code is missing
// from the file. The computational line is the one trace in it.
TEST(Swmmfl, AnEngineErrorInTheCheckModeWritesOnlyTheComputationalLine) {
    Wrapper w(1, false, true);
    ScriptedAnswer a;
    a.error = 7;
    w.engine->answers.push_back(a);
    EXPECT_TRUE(SWMMFL(w.m));
    EXPECT_EQ(w.m.input.INPUT_STATUS, 0);
    EXPECT_EQ(w.sdchk(),
              "\n\n\n     *** COMPUTATIONAL ERROR IN SWMM MODEL, REVIEW *.RPT FILE FOR THE ERROR DESCRIPTION ***\n");
}

// The cut path has its own message in place of the computational one and is reported as code 65,
// whatever number the engine constant has.
TEST(Swmmfl, ACutPathGivesCode65WithItsMessage) {
    Wrapper w;
    ScriptedAnswer a;
    a.error = kCutPath;
    w.engine->answers.push_back(a);
    SWMMFL(w.m);
    const std::string chk = w.sdchk();
    EXPECT_EQ(chk.find("COMPUTATIONAL ERROR"), std::string::npos);
    EXPECT_NE(chk.find("\n\n\n  *** THE PATHNAME FOR THE SWMM.INP FILE IS EXCEEDING"), std::string::npos);
    EXPECT_NE(chk.find("  *** Error Code:     65 ***\n"), std::string::npos);
}

// The volumes and their time are cleared even though the engine reports taking nothing. The
// clearing comes after the call: the engine still receives the accumulated 12 s.
TEST(Swmmfl, TheStartCallResetsTheAccumulatedInletVolumes) {
    Wrapper w;
    auto& sd = w.m.stormdrain;
    sd.SWMM_INLET_VOL_ACC(1) = 5.0;
    sd.SWMM_ACC_TIME = 12.0;
    ScriptedAnswer a;
    a.taken = 0.0;  // the engine did not say it took them
    w.engine->answers.push_back(a);
    EXPECT_TRUE(SWMMFL(w.m));
    EXPECT_EQ(sd.SWMM_INLET_VOL_ACC(1), 0.0);
    EXPECT_EQ(sd.SWMM_ACC_TIME, 0.0);
    EXPECT_EQ(sd.SWMM_EXCHANGE, 0);
    EXPECT_EQ(w.engine->calls[0].time_pair[0], 12.0);
}

// One pipe from an inlet junction to a free outfall, 2 ft across, 1000 ft at
// a slope of 0.01 (full-flow capacity 1.486 / 0.013 x pi x 0.5^(2/3) x 0.1 =
// 22.6 cfs): with 20 cfs fed into the inlet at every 30-second exchange the
// outfall discharge settles at the inflow (steady flow through the pipe).
TEST(Swmmfl, SteadyFlowThroughOnePipe) {
    // No scripted engine is put into the model, so this runs the pipe-network engine on a real
    // input file, from the start call through 240 exchanges to the end call.
    ProjectDir dir;
    dir.write("swmm.INP",
              "[JUNCTIONS]\nI1 10 4 0 0 0\n[OUTFALLS]\nO1 0 FREE\n[CONDUITS]\nC I1 O1 1000 0.013 0 0\n"
              "[XSECTIONS]\nC CIRCULAR 2\n");
    Model m;
    m.files = records::UnitTable(dir.path());
    m.input.check.set_echo(nullptr);
    EXPECT_TRUE(m.files.open(STORMDRAIN_CHK_UNIT, "STORMDRAIN_ERROR.CHK", records::OpenMode::replace).ok());
    auto& sd = m.stormdrain;
    sd.SWMM_NINLETS = 1;
    sd.SWMM_NOUTFALLS = 1;
    sd.SWMM_INLET_NAME.assign(1, "I1");
    sd.SWMM_OUTFALL_NAME.assign(1, "O1");
    for (auto* t : {&sd.SWMM_INLET_VOL_ACC, &sd.SWMM_INLET_Q, &sd.SWMM_INLET_VOL, &sd.SWMM_RETURN_VOL,
                    &sd.SWMM_HEAD_ABOVE_RIM}) {
        t->assign(1, 0.0);
    }
    for (auto* t : {&sd.SWMM_RETURN_FLAG, &sd.SWMM_INLET_CELL, &sd.SWMM_INLET_TYPE, &sd.SWMM_INLET_FEATURE,
                    &sd.SWMM_INLET_STATE, &sd.SWMM_OUTFALL_SWITCH}) {
        t->assign(1, 0);  // no grid: the results stay in the buffers
    }
    sd.SWMM_NODE_CODE.fill(3);
    sd.SWMM_NODE_AREA.fill(12.566);
    const std::string folder = dir.path().string();
    // The three paths start from the project folder, and the file names are then added, so the
    // engine reads the input written above and keeps its report and output in the same folder.
    for (auto* p : {&sd.SWMM_INP_FILE, &sd.SWMM_RPT_FILE, &sd.SWMM_OUT_FILE}) *p = folder;
    sd.SWMM_INP_FILE += "/swmm.INP";
    sd.SWMM_RPT_FILE += "/swmm.RPT";
    sd.SWMM_OUT_FILE += "/swmm.OUT";
    m.clock.SIMUL = 1.0;
    m.clock.DT = 30.0;
    sd.SWMM_MODE = 1;
    // The start call comes before any exchange: it reads the network and fills in the node
    // elevations checked below.
    ASSERT_TRUE(SWMMFL(m));
    ASSERT_EQ(sd.SWMM_ERROR, 0) << dir.read("swmm.RPT");
    // The rim is the invert plus the junction depth, 10 + 4 = 14.
    EXPECT_EQ(sd.SWMM_NODE_RIM_ELEV[0], 14.0);
    EXPECT_EQ(sd.SWMM_NODE_INVERT_ELEV[0], 10.0);
    EXPECT_EQ(sd.SWMM_OUTFALL_INVERT[0], 0.0);
    sd.SWMM_MODE = 2;
    // Volume, surface time and exchange flag are set anew for each call. The volume is what one
    // step brings, 20 cfs x 30 s = 600 ft3, while the time is counted from the start: 30, 60, up
    // to 7200 s.
    for (int k = 1; k <= 240; ++k) {
        sd.SWMM_INLET_VOL(1) = 20.0 * 30.0;
        sd.SWMM_SURFACE_SECONDS = 30.0 * k;
        sd.SWMM_EXCHANGE = 1;
        ASSERT_TRUE(SWMMFL(m));
        ASSERT_EQ(sd.SWMM_ERROR, 0);
    }
    // The tolerance is 1 percent of the inflow, since the discharge approaches 20 cfs and need not
    // reach it exactly.
    EXPECT_NEAR(sd.buffers->outfall_q[0], 20.0, 0.2);
    // The engine's exchange time has followed the surface time to the end: 240 x 30 = 7200 s.
    EXPECT_DOUBLE_EQ(sd.SWMM_EXCHANGE_TIME, 7200.0);
    sd.SWMM_MODE = 3;
    ASSERT_TRUE(SWMMFL(m));
    EXPECT_EQ(sd.SWMM_ENGINE_MODE, 3);
}

}  // namespace
}  // namespace rivula::stormdrain::test
