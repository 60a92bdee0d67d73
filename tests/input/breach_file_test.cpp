// "BREACH.DAT" read through the levee reader (failure switch 2): the global
// records and their defaults and limits, SI conversions, breach locations,
// fragility curves with the C and P records of "LEVEE.DAT", the equation
// check, the starting breach bottoms of the checks, and bad records.
// Expected values are worked by hand from the record values.
#include <cmath>

#include "floodplain_fixture.h"
#include "levee/breach/breach_tables.h"
#include "levee/levread.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// 3 x 3 grid of 100 ft (or m) cells; cell 5 (ground 100.05) has cell 8 (100.08) to its north.
SectionRun breach_run(const std::string& levee, const std::string& breach, ProjectDir& dir, int units = 0,
                      double width = 100.0, int ibackup = 0) {
    dir.write("LEVEE.DAT", levee);
    if (!breach.empty()) dir.write("BREACH.DAT", breach);
    FloodplainSetup s;
    s.units = units;
    s.width = width;
    s.IBACKUP = ibackup;
    s.LGPLOT = 1;
    return run_section(dir, s, levee::LEVREAD, [&](Model& m) {
        m.control.LEVEE_SWITCH = 1;
        m.files.open(57, "LEVEE.DAT", records::OpenMode::existing);
        if (ibackup == 1) m.files.open(58, "LEVEE.BAC", records::OpenMode::replace);
        m.input.check.begin_file("LEVEE.DAT");
    });
}

const std::string BREACH_LEVEE = "0 2\nL 5\nD 1 110.0\nD 2 110.0\n";
// Shell only (core slope 0): most values left to their defaults.
const std::string BREACH_GLOBAL =
    "B1 0 0 3.1 -2\n"
    "G1 3 2.5 0 20 0 0 0 108\n"
    "G2 0 0 0 0 0 0 0\n"
    "G3 0.5 0.35 110 0.3 30 0 0\n"
    "G4 0 0 0 0.7 0 0\n";

TEST(BreachFile, GlobalRecordsFillEverySideWithDefaultsAndLimits) {
    ProjectDir dir;
    auto run = breach_run(BREACH_LEVEE, BREACH_GLOBAL, dir, 0, 100.0, 1);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& b = run.m().levee.breach;
    EXPECT_EQ(b.BREACH_SED_EQUATION, 8);  // 0 is used as MPM-Smart
    EXPECT_EQ(b.BREACH_SED_EQUATION_INVALID, 0);
    EXPECT_EQ(b.BREACH_GLOBAL_DATA, 1);
    EXPECT_EQ(b.BREACH_ARRIVAL_FLAG, 1);
    EXPECT_EQ(run.m().levee.ARRIVAL_FROM_BREACH, 1);
    EXPECT_EQ(run.m().sediment.SED_SIZE_FRACTION_SWITCH, 0);
    EXPECT_EQ(b.LEVEE_CURRENT_GRID, 5);
    for (int d : {1, 2}) {
        EXPECT_FLOAT_EQ(b.BREACH_FAIL_DURATION(1, d), 2.0f);
        EXPECT_NEAR(b.BREACH_CREST_LENGTH(1, d), 41.421f, 1e-4);  // 0.41421 x 100 ft
        EXPECT_NEAR(b.BREACH_MAX_WIDTH(1, d), 41.421f, 1e-4);     // G1.6 = 0: the crest length
        EXPECT_DOUBLE_EQ(b.BREACH_CREST_WIDTH(1, d), 20.0);
        EXPECT_FLOAT_EQ(b.BREACH_PIPE_ELEV(1, d), 108.0f);
        EXPECT_FLOAT_EQ(b.BREACH_FAIL_LEVEL(1, d), 108.0f);
        EXPECT_FLOAT_EQ(b.BREACH_WEIR_COEF(1, d), 3.1f);
        EXPECT_FLOAT_EQ(b.BREACH_WIDTH_DEPTH_RATIO(1, d), 2.0f);
        EXPECT_EQ(b.BREACH_GRASS_CLASS(1, d), 0);
        EXPECT_FLOAT_EQ(b.BREACH_GRASS_MAX_VELOCITY(1, d), 6.0f);
        EXPECT_FLOAT_EQ(b.BREACH_MAX_CONC(1, d), 0.5f);                 // 0.7 limited
        EXPECT_FLOAT_EQ(b.BREACH_SURFACE_D50(1, d), 0.5f);              // the shell's
        EXPECT_FLOAT_EQ(b.BREACH_SURFACE_GRADATION(1, d), 10.0f);       // the shell's default
        EXPECT_FLOAT_EQ(b.BREACH_CHANNEL_MANNING_N(1, d), 0.25f);       // 0.3 limited
        EXPECT_FLOAT_EQ(b.BREACH_PIPE_MANNING_N(1, d), 0.03f);          // none given: the lower limit
        EXPECT_FLOAT_EQ(b.BREACH_D50(1, d), 0.5f);
        EXPECT_FLOAT_EQ(b.BREACH_POROSITY(1, d), 0.35f);
        EXPECT_FLOAT_EQ(b.BREACH_UNIT_WEIGHT(1, d), 110.0f);
        EXPECT_FLOAT_EQ(b.BREACH_FRICTION_ANGLE(1, d), 30.0f);
        EXPECT_FLOAT_EQ(b.BREACH_COHESION(1, d), 1.0f);                 // raised to 1
        EXPECT_NEAR(b.BREACH_GRADATION_ROOT(1, d), 1.584893f, 1e-5);    // 10^0.2
        EXPECT_EQ(b.BREACH_FLAT_DOWN_SLOPE(1, d), 0);
        // slump angles 60, 45, 37.5; critical heights 4 c cos(phi) / g / (1 - sin(phi)) = 0.062984 ...
        EXPECT_NEAR(b.BREACH_SLUMP_ANGLE_1(1, d), 60.0f, 1e-5);
        EXPECT_NEAR(b.BREACH_SLUMP_ANGLE_2(1, d), 45.0f, 1e-5);
        EXPECT_NEAR(b.BREACH_SLUMP_ANGLE_3(1, d), 37.5f, 1e-5);
        EXPECT_NEAR(b.BREACH_CRIT_HEIGHT_1(1, d), 0.062984f, 2e-5);
        EXPECT_NEAR(b.BREACH_CRIT_HEIGHT_2(1, d), 0.203568f, 5e-5);
        EXPECT_NEAR(b.BREACH_CRIT_HEIGHT_3(1, d), 0.653522f, 2e-4);
        EXPECT_FLOAT_EQ(b.BREACH_SUBMERGENCE_FACTOR(1, d), 1.0f);
        EXPECT_DOUBLE_EQ(b.BREACH_ELEV(1, d), 108.0);  // an elevation (10 ft or more)
    }
    EXPECT_EQ(b.BREACH_SIDE_ACTIVE(1, 1), 0);  // no location
    EXPECT_EQ(dir.read("BREACH.BAC"),
              " B1    0     0.000     3.100    -2.000\n"
              " G1     3.000     2.500     0.000    20.000     0.000     0.000     0.000   108.000\n"
              " G2     0.000     0.000     0.000     0.000     0.000     0.000     0.000\n"
              " G3     0.500     0.350   110.000     0.300    30.000     0.000     0.000\n"
              " G4     0.000     0.000     0.000     0.700     0.000     0.000\n");
}

TEST(BreachFile, ADepthUnderTheCrestAndTheLowerNeighbourGround) {
    // failure level 4 ft: a depth under the crest 110 -> bottom 106; the
    // levee element's ground is lowered to its lowest neighbour across a side
    ProjectDir dir;
    std::string text = BREACH_GLOBAL;
    text.replace(text.find(" 108\n"), 5, " 4\n");
    auto run = breach_run("0 2\nL 5\nD 1 110.0\nD 3 110.0\n", text, dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& b = run.m().levee.breach;
    EXPECT_DOUBLE_EQ(b.BREACH_ELEV(1, 1), 106.0);
    EXPECT_DOUBLE_EQ(b.BREACH_ELEV(1, 3), 106.0);
    EXPECT_DOUBLE_EQ(b.LEVEE_GROUND_ELEV(5), run.m().grid.CELL_ELEV(2));  // cell 2, south, 100.02
}

TEST(BreachFile, SiProjectIsStoredInEnglishUnits) {
    ProjectDir dir;
    const std::string text =
        "B1 8 2 3 0\n"
        "G1 3 2.5 0.5 6 0 0 0 3\n"
        "G2 0.1 0.3 18000 0.2 25 500 0\n"
        "G3 0.5 0.35 17000 0.05 30 0 0\n"
        "G4 0.1 1 2 0.4 0 0\n";
    auto run = breach_run("0 2\nL 5\nD 1 110.0\n", text, dir, 1, 30.0);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& b = run.m().levee.breach;
    EXPECT_NEAR(b.BREACH_CREST_LENGTH(1, 1), 40.771f, 1e-3);                       // 0.41421 x 30 m x 3.281
    EXPECT_NEAR(b.BREACH_PIPE_ELEV(1, 1), 9.843f, 1e-4);                           // 3 m
    EXPECT_NEAR(b.BREACH_GRASS_LENGTH(1, 1), 3.9372f, 1e-5);                       // 0.1 m in inches
    EXPECT_NEAR(b.BREACH_GRASS_MAX_VELOCITY(1, 1), 6.562f, 1e-4);                  // 2 m/s
    EXPECT_NEAR(b.LEVEE_BREACH_CREST(1, 1), 110.0f * 3.281f, 1e-3);
    EXPECT_DOUBLE_EQ(b.BREACH_CREST_WIDTH(1, 1), 6.0 * static_cast<double>(3.281f));
    EXPECT_EQ(b.BREACH_GRASS_CLASS(1, 1), 1);
    // a core: the pipe n limited to [0.03, 0.5], the shell n to [0.045, 0.25]
    EXPECT_FLOAT_EQ(b.BREACH_PIPE_MANNING_N(1, 1), 0.2f);
    EXPECT_FLOAT_EQ(b.BREACH_CHANNEL_MANNING_N(1, 1), 0.05f);
    // the metric failure level 3 m is an elevation (3 m or more); the bottom
    // then stays at the higher ground
    EXPECT_DOUBLE_EQ(b.BREACH_ELEV(1, 1), run.m().grid.CELL_ELEV(8));
    // a failure level of 2 m is a depth under the crest: 108 m
    ProjectDir dir2;
    std::string depth = text;
    depth.replace(depth.find(" 0 0 0 3\n"), 9, " 0 0 0 2\n");
    auto run2 = breach_run("0 2\nL 5\nD 1 110.0\n", depth, dir2, 1, 30.0);
    ASSERT_EQ(run2.flow, Flow::go_on) << run2.chk;
    EXPECT_NEAR(run2.m().levee.breach.BREACH_ELEV(1, 1), 108.0, 1e-5);
}

TEST(BreachFile, SiUnitWeightAndCohesionOfTheRecords) {
    // core slope 0.5 with the pipe at the crest: all core (fraction 1), so the
    // side takes the core's unit weight 18,000 N/m3 = 114.584 lb/ft3; the shell
    // cohesion 0 becomes 1 N/m2 = 0.020886 lb/ft2
    ProjectDir dir;
    const std::string text =
        "B1 8 2 3 0\n"
        "G1 3 2.5 0.5 6 0 0 0 110\n"
        "G2 0.1 0.3 18000 0.2 25 500 0\n"
        "G3 0.5 0.35 17000 0.05 30 0 0\n"
        "G4 0 0 0 0 0 0\n";
    auto run = breach_run("0 2\nL 5\nD 1 110.0\n", text, dir, 1, 30.0);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& b = run.m().levee.breach;
    EXPECT_FLOAT_EQ(b.BREACH_CORE_FRACTION, 1.0f);
    EXPECT_NEAR(b.BREACH_UNIT_WEIGHT(1, 1), 114.584f, 1e-3);
    EXPECT_NEAR(b.BREACH_COHESION(1, 1), 500.0f / 47.88f, 1e-4);
    // the shell heights use the shell's cohesion 0.020886 and weight 17000 / 157.09
    const double phi = 30.0 / 57.296;
    const double h1 = 4.0 * 0.020886 * std::cos(phi) / (17000.0 / 157.09) / (1.0 - std::cos(1.5707903 - phi));
    EXPECT_NEAR(b.BREACH_CRIT_HEIGHT_1(1, 1), h1, 1e-6);
}

TEST(BreachFile, LocationsReplaceTheGlobalValuesOfTheirSide) {
    ProjectDir dir;
    const std::string text = BREACH_GLOBAL +
                             "B2 5 1\n"
                             "D1 2 5 0.5 15 60 0 0 107 0\n"
                             "D2 0 0 0 0.01 0 0 0\n"
                             "D3 1.0 0.4 100 0.6 35 2 0\n"
                             "D4 0 3 1 0 0.7 0 0 0\n";
    std::string global_zero_weir = text;
    global_zero_weir.replace(0, 13, "B1 0 0 0 -2\n");  // B1.3 = 0
    auto run = breach_run(BREACH_LEVEE, global_zero_weir, dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& b = run.m().levee.breach;
    EXPECT_EQ(b.BREACH_LOCATION_COUNT, 1);
    EXPECT_EQ(b.BREACH_LEVEE_ACTIVE(1), 1);
    EXPECT_EQ(b.BREACH_SIDE_ACTIVE(1, 1), 1);
    EXPECT_EQ(b.BREACH_SIDE_ACTIVE(1, 2), 0);
    EXPECT_FLOAT_EQ(b.BREACH_CREST_LENGTH(1, 1), 60.0f);  // not limited to the side width here
    EXPECT_FLOAT_EQ(b.BREACH_MAX_WIDTH(1, 1), 60.0f);
    EXPECT_FLOAT_EQ(b.BREACH_MAX_CONC(1, 1), 0.55f);      // 0.7 limited
    EXPECT_FLOAT_EQ(b.BREACH_CHANNEL_MANNING_N(1, 1), 0.5f);  // 0.6 limited
    EXPECT_FLOAT_EQ(b.BREACH_PIPE_MANNING_N(1, 1), 0.03f);    // 0.01 with a core
    EXPECT_FLOAT_EQ(b.BREACH_WEIR_COEF(1, 1), 3.05f);        // D1.9 0 and B1.3 0
    EXPECT_FLOAT_EQ(b.BREACH_WEIR_COEF(1, 2), 0.0f);         // a global side keeps B1.3
    EXPECT_FLOAT_EQ(b.BREACH_FAIL_DURATION(1, 1), 2.0f);     // B1.4 as prepared
    EXPECT_EQ(b.BREACH_FLAT_DOWN_SLOPE(1, 1), 1);            // 5 to 1
    EXPECT_EQ(b.BREACH_GRASS_CLASS(1, 1), 1);
    EXPECT_FLOAT_EQ(b.BREACH_GRASS_LENGTH(1, 1), 3.0f);
    EXPECT_NEAR(b.BREACH_CREST_LENGTH(1, 2), 41.421f, 1e-4);  // the other side keeps the global values
    EXPECT_DOUBLE_EQ(b.BREACH_ELEV(1, 1), 107.0);
}

TEST(BreachFile, ALocationDirectlyAfterALocationIsNotRead) {
    ProjectDir dir;
    const std::string text = BREACH_GLOBAL +
                             "B2 5 1\nB2 5 2\n"
                             "D1 2 5 0.5 15 60 0 0 107 0\nD2 0 0 0 0.01 0 0 0\nD3 1.0 0.4 100 0.6 35 2 0\n"
                             "D4 0 3 1 0 0.7 0 0 0\n";
    auto run = breach_run(BREACH_LEVEE, text, dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& b = run.m().levee.breach;
    EXPECT_EQ(b.BREACH_LOCATION_COUNT, 2);
    EXPECT_EQ(b.BREACH_SIDE_ACTIVE(1, 1), 1);
    EXPECT_EQ(b.BREACH_SIDE_ACTIVE(1, 2), 0);               // consumed by the peek after the first
    EXPECT_NEAR(b.BREACH_CREST_LENGTH(1, 1), 41.421f, 1e-4);  // global values kept
}

TEST(BreachFile, OnlyTheFirstRecordLeavesTheStartingState) {
    ProjectDir dir;
    auto run = breach_run(BREACH_LEVEE, "B1 7 2 3 5\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& b = run.m().levee.breach;
    EXPECT_EQ(b.BREACH_GLOBAL_DATA, 0);
    EXPECT_EQ(b.BREACH_SED_EQUATION, 7);
    EXPECT_EQ(b.BREACH_LOCATION_COUNT, 0);
    EXPECT_FLOAT_EQ(b.BREACH_D50(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(b.BREACH_FAIL_DURATION(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(b.BREACH_SUBMERGENCE_FACTOR(1, 1), 1.0f);
    EXPECT_EQ(b.BREACH_Q_HISTORY.size(), std::size_t{1 * 8 * 26});
    // failure level 0: a depth of 0 under the crest
    EXPECT_DOUBLE_EQ(b.BREACH_ELEV(1, 1), static_cast<double>(110.0f));
}

TEST(BreachFile, DurationsOfTheFirstRecord) {
    struct Case {
        const char* value;
        float duration;
        int arrival;
    };
    for (const Case c : {Case{"-2", 2.0f, 1}, Case{"-99", 0.0f, 1}, Case{"-98", 98.0f, 1}, Case{"3", 3.0f, 0}}) {
        ProjectDir dir;
        std::string text = BREACH_GLOBAL;
        text.replace(0, 13, std::string("B1 0 0 3.1 ") + c.value + "\n");
        auto run = breach_run(BREACH_LEVEE, text, dir);
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        EXPECT_FLOAT_EQ(run.m().levee.breach.BREACH_FAIL_DURATION(1, 1), c.duration) << c.value;
        EXPECT_EQ(run.m().levee.breach.BREACH_ARRIVAL_FLAG, c.arrival) << c.value;
    }
}

TEST(BreachFile, EquationsPermittedForABreach) {
    for (int e : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        ProjectDir dir;
        auto run = breach_run(BREACH_LEVEE, "B1 " + std::to_string(e) + " 2 3 0\n", dir);
        const bool permitted = e == 0 || e == 1 || e == 2 || e == 3 || e == 4 || e == 7 || e == 8 || e == 10;
        EXPECT_EQ(run.m().levee.breach.BREACH_SED_EQUATION_INVALID, permitted ? 0 : 1) << e;
        EXPECT_EQ(run.flow == Flow::go_on, permitted) << e << run.chk;
        EXPECT_EQ(run.chk.find("*** ERROR IN THE BREACH.DAT FILE") != std::string::npos, !permitted) << e;
        if (!permitted) {
            EXPECT_NE(run.chk.find("CAN BE USED IN A DAM OR LEVEE BREACH SIMULATION"), std::string::npos);
        }
    }
}

TEST(BreachFile, FragilityCurvesSetTheFailureLevel) {
    // curve F01 (0, 2) (1, 4) (2, 8) read at 1.5 -> 6 ft; curve F02 (1, 3) (2, 5)
    // read at 0.2, below its first abscissa -> 3 + (0.2 - 1) x 2 = 1.4 ft.
    // Both are below 10 ft: depths under the crest 110 at the checks.
    ProjectDir dir;
    const std::string levee = "0 2\nL 5\nD 1 110.0\nL 4\nD 1 110.0\nC F01 1.5\nP 4 F02 0.2\n";
    const std::string text = "B1 8 2 3 0\nF01 0 2\nF01 1 4\nF01 2 8\nF02 1 3\nF02 2 5\n";
    auto run = breach_run(levee, text, dir, 0, 100.0, 1);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& b = run.m().levee.breach;
    EXPECT_EQ(b.LEVEE_FRAGILITY_ON, 1);
    ASSERT_EQ(b.FRAGILITY_CODE.size(), std::size_t{2});
    EXPECT_EQ(b.FRAGILITY_POINTS(1), 3);
    EXPECT_EQ(b.FRAGILITY_POINTS(2), 2);
    EXPECT_NEAR(b.BREACH_FAIL_LEVEL(1, 1), 6.0f, 1e-5);
    EXPECT_NEAR(b.BREACH_PIPE_ELEV(2, 1), 1.4f, 1e-5);
    EXPECT_NEAR(b.BREACH_ELEV(1, 1), 104.0, 1e-4);
    EXPECT_NEAR(b.BREACH_ELEV(2, 1), 108.6, 1e-4);
    EXPECT_EQ(dir.read("BREACH.BAC"),
              " B1    8     2.000     3.000     0.000\n F01    0.00    2.00\n F01    1.00    4.00\n"
              " F01    2.00    8.00\n F02    1.00    3.00\n F02    2.00    5.00\n");
    EXPECT_NE(dir.read("LEVEE.BAC").find(" C F01    1.50"), std::string::npos);
}

TEST(BreachFile, AFragilityHeightIsLimitedToTheLeveeHeight) {
    // beyond the last abscissa the last height, 12 ft, limited to the levee
    // height 110 - 100.05 = 9.95 ft
    ProjectDir dir;
    auto run = breach_run("0 2\nL 5\nD 1 110.0\nC F01 7\n", "B1 8 2 3 0\nF01 0 2\nF01 1 12\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    EXPECT_NEAR(run.m().levee.breach.BREACH_FAIL_LEVEL(1, 1), 110.0f - 100.05f, 1e-4);
}

TEST(BreachFile, CoreFractionOfTheEmbankment) {
    using levee::breach::core_fraction;
    // pipe at the crest: nothing of the section lies above it, all core
    EXPECT_FLOAT_EQ(core_fraction(3.0f, 2.5f, 0.5f, 110.0, 100.0, 110.0, 0.2f), 1.0f);
    // a pipe 1 ft below the ground with a 1:1 face: a degenerate section keeps the previous fraction
    EXPECT_FLOAT_EQ(core_fraction(3.0f, 1.0f, 0.5f, 110.0, 100.0, 99.0, 0.7f), 0.7f);
    // a pipe farther below the ground has no real section: no core share
    EXPECT_FLOAT_EQ(core_fraction(3.0f, 2.5f, 0.5f, 110.0, 100.0, 99.0, 0.7f), 0.0f);
}

struct BreachBadCase {
    const char* name;
    const char* levee;
    const char* breach;  // nullptr: no "BREACH.DAT"
    const char* message;  // in "ERROR.CHK" (empty: a read error)
};

class BadBreachFile : public ::testing::TestWithParam<BreachBadCase> {};

TEST_P(BadBreachFile, IsReportedWithFileLineAndValue) {
    const BreachBadCase& c = GetParam();
    ProjectDir dir;
    if (c.breach != nullptr) dir.write("BREACH.DAT", c.breach);
    auto run = breach_run(c.levee, "", dir);
    EXPECT_NE(run.flow, Flow::go_on) << run.chk;
    if (*c.message != '\0') {
        EXPECT_NE(run.chk.find(c.message), std::string::npos) << run.chk;
    }
}

const char* const LEVEE_TWO = "0 2\nL 5\nD 1 110.0\nD 2 110.0\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadBreachFile,
    ::testing::Values(
        BreachBadCase{"missing", LEVEE_TWO, nullptr, "NEEDS THE FILE BREACH.DAT, WHICH IS MISSING"},
        BreachBadCase{"empty", LEVEE_TWO, "", "BREACH.DAT LINE 1: THE FILE IS EMPTY"},
        BreachBadCase{"first_record_cut", LEVEE_TWO, "B1 8 2\n", ""},
        BreachBadCase{"non_numeric", LEVEE_TWO, "B1 8 x 3 0\n", ""},
        BreachBadCase{"ends_inside_global", LEVEE_TWO, "B1 8 2 3 0\nG1 3 2.5 0 20 0 0 0 108\nG2 0 0 0 0 0 0 0\n", ""},
        BreachBadCase{"ends_inside_location", LEVEE_TWO, "B1 8 2 3 0\nB2 5 1\nD1 2 5 0.5 15 60 0 0 107 0\nD2 0 0 0\n",
                      ""},
        BreachBadCase{"location_not_levee", LEVEE_TWO, "B1 8 2 3 0\nB2 7 1\n",
                      "BREACH.DAT LINE 2: BREACH LOCATION GRID ELEMENT 7 IS NO LEVEE ELEMENT"},
        BreachBadCase{"location_outside_grid", LEVEE_TWO, "B1 8 2 3 0\nB2 70 1\n",
                      "BREACH.DAT LINE 2: BREACH LOCATION GRID ELEMENT 70 IS NO LEVEE ELEMENT"},
        BreachBadCase{"location_direction", LEVEE_TWO, "B1 8 2 3 0\nB2 5 9\n",
                      "BREACH.DAT LINE 2: BREACH LOCATION DIRECTION 9 IS NOT A FLOW DIRECTION (1 TO 8)"},
        BreachBadCase{"porosity", LEVEE_TWO,
                      "B1 8 2 3 0\nG1 3 2.5 0 20 0 0 0 108\nG2 0 0 0 0 0 0 0\nG3 0.5 1.2 110 0.3 30 0 0\nG4 0 0 0 0 0 0\n",
                      "BREACH.DAT LINE 4: SHELL POROSITY 1.2 IS OUTSIDE 0 TO BELOW 1"},
        BreachBadCase{"unit_weight", LEVEE_TWO,
                      "B1 8 2 3 0\nG1 3 2.5 0 20 0 0 0 108\nG2 0 0 0 0 0 0 0\nG3 0.5 0.3 0 0.3 30 0 0\nG4 0 0 0 0 0 0\n",
                      "BREACH.DAT LINE 4: SHELL UNIT WEIGHT 0 MUST BE ABOVE 0"},
        BreachBadCase{"curve_not_ascending", "0 2\nL 5\nD 1 110.0\nC F01 1\n", "B1 8 2 3 0\nF01 1 2\nF01 1 4\n",
                      "BREACH.DAT LINE 3: FRAGILITY CURVE F01: ABSCISSA 1 IS NOT ABOVE THE PREVIOUS POINT'S 1"},
        BreachBadCase{"p_record_not_levee", "0 2\nL 5\nD 1 110.0\nC F01 1\nP 4 F02 1\n", "B1 8 2 3 0\n",
                      "LEVEE.DAT LINE 5: P RECORD GRID ELEMENT 4 IS NO LEVEE ELEMENT"},
        BreachBadCase{"equation", LEVEE_TWO, "B1 5 2 3 0\n", "*** ERROR IN THE BREACH.DAT FILE"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rivula::input::test
