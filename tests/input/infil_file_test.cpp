// The infiltration file: Green-Ampt global values and "F" records, the
// porosity and saturation checks, the conductivity adjustment, the SCS curve
// numbers (also in metric projects), Horton, and the data errors.
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Feeds small INFIL.DAT texts to read_infiltration_file and checks the resulting model arrays, the
// collected message text and the INFIL.BAC echo. infil_setup chooses the switches, and run_infil
// writes the input and runs the section in a ProjectDir that the calling test owns and can inspect
// afterwards. With IRAIN = 1 the rainfall section has to run first, because the abstraction
// warning compares with its storm total. Expected values are derived from the input by hand, with
// quotients formed in float and then widened where the reader does so; rewriting them in plain
// double arithmetic would break the exact comparisons.
FloodplainSetup infil_setup(int irain = 0, int units = 0, int ibackup = 0) {
    FloodplainSetup s;
    s.INFIL = 1;
    s.IRAIN = irain;
    s.units = units;
    s.IBACKUP = ibackup;
    return s;
}

// Runs the infiltration section (after the rainfall section when IRAIN is 1).
SectionRun run_infil(const std::string& infil, const FloodplainSetup& s, ProjectDir& dir,
                     const std::string& rain = "0 0\n2.0 0 0 0\nR 0 0\nR 1 1\n") {
    dir.write("INFIL.DAT", infil);
    if (s.IRAIN == 1) dir.write("RAIN.DAT", rain);
    // The lambda holds s by reference, which is sound here because run_section finishes with it
    // before s goes out of scope. A failed rain read is recorded by EXPECT but does not stop the
    // infiltration read, so a test can show both failures.
    return run_section(dir, s, [&s](Model& m) {
        if (s.IRAIN == 1) {
            EXPECT_EQ(read_rain_files(m), Flow::go_on);
        }
        return read_infiltration_file(m);
    });
}

TEST(InfilFile, GreenAmptGlobalsAndOneFRecord) {
    ProjectDir dir;
    auto run = run_infil(
        "1\n"
        "0.3 0.2 0.9 0.4 0 0\n"
        "0.5 4.0 0\n"
        "F 5 1.5 6.0 0.35 0.1 0.25\n",
        infil_setup(0, 0, 1), dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& s = run.m().infil;
    const auto& cap = run.m().rain.RAIN_INTERCEPT_CAP;
    EXPECT_EQ(s.INFMETHOD, 1);
    EXPECT_EQ(s.INFIL_DEPTH_SWITCH, 0);
    // Global values, converted (quotients in single precision).
    EXPECT_DOUBLE_EQ(s.INFIL_K(1), static_cast<double>(0.5f / 43200.0f));
    // Suction goes from inches to feet: 4 / 12 = 0.3333 for the global value, 6 / 12 = 0.5 for
    // cell 5.
    EXPECT_DOUBLE_EQ(s.INFIL_SUCTION(1), static_cast<double>(4.0f / 12.0f));
    // The global deficit is porosity times (SATF - SATI), 0.4 * 0.7 = 0.28. An "F" record gives
    // the difference itself, so cell 5 gets 0.4 * 0.35 = 0.14.
    EXPECT_DOUBLE_EQ(s.INFIL_MOISTURE_DEFICIT(1), static_cast<double>(0.4f * (0.9f - 0.2f)));
    EXPECT_DOUBLE_EQ(s.INFIL_PERVIOUS_FRACTION(1), 1.0);
    // Once an "F" record exists a cell without one has no abstraction capacity.
    EXPECT_DOUBLE_EQ(cap(1), 0.0);
    // The "F" cell.
    EXPECT_DOUBLE_EQ(s.INFIL_K(5), static_cast<double>(1.5f / 43200.0f));
    EXPECT_DOUBLE_EQ(s.INFIL_SUCTION(5), static_cast<double>(6.0f / 12.0f));
    EXPECT_DOUBLE_EQ(s.INFIL_MOISTURE_DEFICIT(5), static_cast<double>(0.4f * 0.35f));
    EXPECT_DOUBLE_EQ(s.RTIMPF(5), 0.25);
    // The pervious part is the complement of the impervious fraction: 1 - 0.25 = 0.75. A cell
    // without a record stays at 1, as checked for cell 1.
    EXPECT_DOUBLE_EQ(s.INFIL_PERVIOUS_FRACTION(5), 0.75);
    EXPECT_DOUBLE_EQ(cap(5), 0.1 / 12.0);
    EXPECT_TRUE(dir.exists("INFIL_DEPTH.OUT"));
    // The echo shows the values as read, in inches and inches per hour, so it must be written from
    // the input numbers and not from the converted arrays. Column widths are part of the
    // expectation.
    EXPECT_EQ(dir.read("INFIL.BAC"),
              "        1\n"
              "    0.3000    0.2000    0.9000    0.4000    0.0000    0\n"
              "    0.5000    4.0000   0.000\n"
              " F         5     1.500     6.000     0.350     0.100     0.250\n");
}

TEST(InfilFile, WithoutFRecordsEveryCellKeepsTheGlobalValues) {
    ProjectDir dir;
    auto run = run_infil("1\n0.3 0.2 0.9 0.4 0 0\n0.5 4.0 2\n", infil_setup(), dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    // No adjustment without "F" records.
    EXPECT_DOUBLE_EQ(run.m().infil.INFIL_K(7), static_cast<double>(0.5f / 43200.0f));
    EXPECT_DOUBLE_EQ(run.m().rain.RAIN_INTERCEPT_CAP(7), 0.3 / 12.0);
}

// One porosity text with its expected outcome; m3 tells whether the message about a value above 1
// is due.
struct PorosCase {
    const char* poros;
    bool m3;
    double deficit;  // of cell 1: SATF 0.9, SATI 0.2
};
class InfilPorosity : public ::testing::TestWithParam<PorosCase> {};

TEST_P(InfilPorosity, ScalesTheDeficitBelowOnePercentMissing) {
    ProjectDir dir;
    auto run = run_infil(std::string("1\n0 0.2 0.9 ") + GetParam().poros + " 0 0\n0.5 4 0\n", infil_setup(), dir);
    EXPECT_EQ(contains(run.chk, "  VARIABLE POROS IS GREATER THAN 1"), GetParam().m3);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, GetParam().m3 ? 1 : 0);
    // The product passes through single precision, so an exact comparison with the decimal literal
    // would fail; 1e-6 still separates 0.7 from 0.686.
    EXPECT_NEAR(run.m().infil.INFIL_MOISTURE_DEFICIT(1), GetParam().deficit, 1e-6);
}

// These values bracket the limits. Porosities of 0 and 0.005 count as not given and leave 0.9 -
// 0.2 = 0.7. At 0.99 the factor is still left out, while 0.98 gives 0.98 * 0.7 = 0.686. Above 1
// there is a small tolerance: 1.005 passes without a message, 1.02 is an error.
INSTANTIATE_TEST_SUITE_P(Values, InfilPorosity,
                         ::testing::Values(PorosCase{"0", false, 0.7}, PorosCase{"0.005", false, 0.7},
                                           PorosCase{"1.005", false, 0.7}, PorosCase{"1.02", true, 0.7},
                                           PorosCase{"0.99", false, 0.7}, PorosCase{"0.98", false, 0.98 * 0.7}));

// An initial saturation text, and whether the message about SATI or SATF is expected.
struct SaturationCase {
    const char* sati;
    bool m4;
};
class InfilSaturation : public ::testing::TestWithParam<SaturationCase> {};

// SATF is held at exactly 1.0, so it also shows that the limit itself is accepted and that a
// message can come from SATI alone.
TEST_P(InfilSaturation, AboveOneIsAnError) {
    ProjectDir dir;
    auto run = run_infil(std::string("1\n0 ") + GetParam().sati + " 1.0 0.4 0 0\n0.5 4 0\n", infil_setup(), dir);
    EXPECT_EQ(contains(run.chk, "  VARIABLE SATI OR SATF IS GREATER THAN 1"), GetParam().m4);
}

// Unlike the porosity, the saturation has no tolerance as wide as 0.0001: 1.0 passes and 1.0001 is
// reported.
INSTANTIATE_TEST_SUITE_P(Values, InfilSaturation,
                         ::testing::Values(SaturationCase{"1.0", false}, SaturationCase{"1.0001", true}));

struct InfilAdjustCase {
    const char* adjust;
    double k;  // converted conductivity of the "F" cell (2 in/hr)
};
class InfilConductivityAdjustment : public ::testing::TestWithParam<InfilAdjustCase> {};

// The "F" record repeats the global conductivity of 2 in/hr, so one expected value serves both the
// recorded cell 3 and cell 8, which has no record. Comparing both shows that the adjustment is not
// limited to the recorded cells.
TEST_P(InfilConductivityAdjustment, AppliesToEveryCellOnceAnFRecordExists) {
    ProjectDir dir;
    auto run = run_infil(std::string("1\n0 0.2 0.9 0.4 0 0\n2.0 4 ") + GetParam().adjust + "\nF 3 2.0 4 0.3 0 0\n",
                         infil_setup(), dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_NEAR(run.m().infil.INFIL_K(3), GetParam().k, 1e-15) << GetParam().adjust;
    EXPECT_NEAR(run.m().infil.INFIL_K(8), GetParam().k, 1e-15) << GetParam().adjust;  // global 2.0 too
}

// The quotient has to be formed in float. The double quotient differs from it by about 9e-14,
// which is more than the 1e-15 allowed in the comparison.
const double K2 = static_cast<double>(2.0f / 43200.0f);
// The sign and size of the value choose the rule. Up to 0.01, and at 1 or -1, nothing changes; 2
// works as a factor. The negative cases fit a factor of 2 plus the value: -1 gives 1, -1.5 gives
// 0.5 and -2 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Values, InfilConductivityAdjustment,
    ::testing::Values(InfilAdjustCase{"0.5", K2 + 0.5},  // added to the converted value as it stands
                      InfilAdjustCase{"1.0", K2}, InfilAdjustCase{"-1.0", K2}, InfilAdjustCase{"0.005", K2},
                      InfilAdjustCase{"0.01", K2}, InfilAdjustCase{"2", 2.0 * K2}, InfilAdjustCase{"-1.5", 0.5 * K2},
                      InfilAdjustCase{"-2", 0.0}));

TEST(InfilFile, SixValueFRecordInTheSoilDepthLayoutIsReadAgain) {
    ProjectDir dir;
    auto run = run_infil(
        "1\n"
        "0 0.2 0.9 0.4 0.02 0\n"
        "0.5 4 0\n"
        "F 2 1 4 0.3 0 0\n"
        "F 4 1 4 0.3 0 0 0.75\n"
        "F 6 1 4 0.3 0 0\n",
        infil_setup(0, 0, 1), dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& s = run.m().infil;
    EXPECT_EQ(s.INFIL_DEPTH_SWITCH, 1);
    EXPECT_FLOAT_EQ(s.SOIL_DEPTH(2), 0.02f);  // keeps the global soil depth
    EXPECT_FLOAT_EQ(s.SOIL_DEPTH(4), 0.75f);
    EXPECT_FLOAT_EQ(s.SOIL_DEPTH(6), 0.02f);  // the last record, at the end of the file
    EXPECT_DOUBLE_EQ(s.INFIL_K(6), static_cast<double>(1.0f / 43200.0f));
    const auto lines = lines_of(dir.read("INFIL.BAC"));
    // Three header lines and three "F" records: a record lost or read twice during the second
    // attempt would change this count. A record without its own soil depth is echoed with six
    // values.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], " F         2     1.000     4.000     0.300     0.000     0.000");
    EXPECT_EQ(lines[4], " F         4     1.000     4.000     0.300     0.000     0.000    0.75");
}

// The x stands in the place of the suction, which both layouts need, so a second attempt with six
// values cannot succeed either. The reader has to give up at that point and not retry the same
// record again.
TEST(InfilFile, UnreadableFRecordValueEndsTheReadingInsteadOfLooping) {
    ProjectDir dir;
    auto run = run_infil("1\n0 0.2 0.9 0.4 0.02 0\n0.5 4 0\nF 2 1 4 0.3 0 0 1\nF 4 1 x 0.3 0 0 1\n", infil_setup(),
                         dir);
    EXPECT_EQ(run.flow, Flow::read_error_exit);
}

// Both records carry 35, and the message must appear twice, so the check may not stop at the first
// bad cell. Reading goes on and the flag records the error. The fraction is stored unclipped, 1 -
// 35 = -34, while the deficit of the cell is 0 and not 0.4 * 0.3 = 0.12.
TEST(InfilFile, PercentImperviousGivesOneMessagePerCell) {
    ProjectDir dir;
    auto run = run_infil("1\n0 0.2 0.9 0.4 0 0\n0.5 4 0\nF 2 1 4 0.3 0 35\nF 3 1 4 0.3 0 35\n", infil_setup(), dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    const std::string m5 = "  VARIABLE RTIMPF EXCEEDS 1.0. DO NOT ENTER AS A PERCENT BUT RATHER AS A FRACTION";
    const auto first = run.chk.find(m5);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(run.chk.find(m5, first + 1), std::string::npos);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_DOUBLE_EQ(run.m().infil.INFIL_PERVIOUS_FRACTION(2), -34.0);
    EXPECT_DOUBLE_EQ(run.m().infil.INFIL_MOISTURE_DEFICIT(2), 0.0);
}

// The default rain has a total of 2.0, and both 3.0 and 2.5 exceed it. In contrast to the
// impervious check the message comes once for the whole file, and it is a warning: the status
// becomes 26 but the data error flag stays 0.
TEST(InfilFile, AbstractionAboveTheStormTotalWarnsOnce) {
    ProjectDir dir;
    auto run = run_infil("1\n0 0.2 0.9 0.4 0 0\n0.5 4 0\nF 2 1 4 0.3 3.0 0\nF 3 1 4 0.3 2.5 0\n",
                         infil_setup(1), dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    const std::string m6 = "  WARNING: THE ABSTRACTION EXCEEDS THE TOTAL RAINFALL (IMPOSSIBLE)";
    const auto first = run.chk.find(m6);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(run.chk.find(m6, first + 1), std::string::npos);
    EXPECT_EQ(run.m().input.INPUT_STATUS, 26);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
}

// The first line of INFIL.DAT, the rainfall switch, and the message that goes with the stop.
struct MethodCase {
    const char* line1;
    int irain;
    const char* message;
};
class InfilMethod : public ::testing::TestWithParam<MethodCase> {};

// A further line follows the method, so the stop is due to the method and not to a file that ends
// too early.
TEST_P(InfilMethod, StopsWithStatus1) {
    ProjectDir dir;
    auto run = run_infil(std::string(GetParam().line1) + "\n75 0.5\n", infil_setup(GetParam().irain), dir);
    EXPECT_EQ(run.flow, Flow::status_1_end);
    EXPECT_TRUE(contains(run.chk, GetParam().message)) << run.chk;
}

// The values cover a number on either side of the valid methods, a text that is no number, and the
// valid method 2 refused because IRAIN is 0. The first message includes its two line ends, so the
// blank line after it is checked as well.
INSTANTIATE_TEST_SUITE_P(
    Values, InfilMethod,
    ::testing::Values(
        MethodCase{"0", 0, "  THE VARIABLE INFMETHOD LINE 1 IN THE INFIL.DAT IS EITHER MISSING OR NOT CORRECTLY ASSIGNED\n\n"},
        MethodCase{"5", 0, "  THE VARIABLE INFMETHOD LINE 1 IN THE INFIL.DAT IS EITHER MISSING OR NOT CORRECTLY ASSIGNED"},
        MethodCase{"x", 0, "  THE VARIABLE INFMETHOD LINE 1 IN THE INFIL.DAT IS EITHER MISSING OR NOT CORRECTLY ASSIGNED"},
        MethodCase{"2", 0,
                   "  TO USE THE SCS CURVE NUMBER METHOD FOR INFILTRATION YOU MUST HAVE RAINFALL, IRAIN = 1 IN CONT.DAT "
                   "AND THE RAIN.DAT FILE"}));

TEST(InfilFile, InvalidMethodInTheCheckModeReadsNoMethodBlock) {
    ProjectDir dir;
    auto s = infil_setup();
    s.check_mode = true;
    auto run = run_infil("7\n0 0.2 0.9 0.4 0 0\n", s, dir);
    EXPECT_EQ(run.flow, Flow::go_on);
    EXPECT_TRUE(run.m().infil.INFIL_MOISTURE_DEFICIT.empty());
    EXPECT_TRUE(contains(dir.read("DEBUG_TEST.OUT"), "General Error. Variable INFMETHOD line 1"));
}

TEST(InfilFile, CurveNumbersRaisedAndRetentionInFeet) {
    ProjectDir dir;
    auto run = run_infil("2\n80 0.2\nS 4 10\nS 6 0\nS 8 100\n", infil_setup(1, 0, 1), dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& s = run.m().infil;
    const auto& cap = run.m().rain.RAIN_INTERCEPT_CAP;
    EXPECT_DOUBLE_EQ(s.SCS_CN(4), 25.0);
    EXPECT_DOUBLE_EQ(s.INFIL_RAIN_CUM(4), 2.5);
    EXPECT_DOUBLE_EQ(s.SCS_CN(6), 0.0);
    EXPECT_DOUBLE_EQ(s.INFIL_RAIN_CUM(6), (1000.0 / 80.0 - 10.0) / 12.0);  // from the global curve number
    EXPECT_DOUBLE_EQ(s.INFIL_RAIN_CUM(8), 0.0);
    // Capacity: the larger of the abstraction (ft) and 0.2 S.
    EXPECT_DOUBLE_EQ(cap(8), 0.2 / 12.0);
    EXPECT_DOUBLE_EQ(cap(4), static_cast<double>(static_cast<float>(static_cast<double>(0.2f) * 2.5)));
    // The echo keeps the curve number as it was entered, 10, although the model holds 25.
    EXPECT_EQ(lines_of(dir.read("INFIL.BAC")).at(2), " S        4     10.00");
}

// Method 3 reads the two Green-Ampt lines first, then the curve number line, then a mix of "F" and
// "S" records.
TEST(InfilFile, GreenAmptAndCurveNumbersTogether) {
    ProjectDir dir;
    auto run = run_infil("3\n0.3 0.2 0.9 0.4 0 0\n0.5 4 0\n80 0.1\nF 5 1 4 0.3 0.2 0\nS 6 70\n", infil_setup(1), dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& s = run.m().infil;
    const auto& cap = run.m().rain.RAIN_INTERCEPT_CAP;
    EXPECT_DOUBLE_EQ(s.INFIL_K(5), static_cast<double>(1.0f / 43200.0f));
    // The SCS set-up replaces the Green-Ampt capacities: the larger abstraction
    // for every cell, at least 0.2 S.
    EXPECT_DOUBLE_EQ(s.INFIL_ABSTRACTION, 0.3);
    const double s80 = (1000.0 / 80.0 - 10.0) / 12.0;
    const double s70 = (1000.0 / 70.0 - 10.0) / 12.0;
    EXPECT_DOUBLE_EQ(s.INFIL_RAIN_CUM(6), s70);
    // For cell 1 the abstraction is 0.3 / 12 = 0.025 ft and 0.2 S is 0.2 * 0.2083 = 0.0417 ft, so
    // the retention decides. For cell 6 with curve number 70, 0.2 S is about 0.0714 ft.
    EXPECT_DOUBLE_EQ(cap(1), std::max(0.3 / 12.0, static_cast<double>(static_cast<float>(static_cast<double>(0.2f) * s80))));
    EXPECT_DOUBLE_EQ(cap(6), static_cast<double>(static_cast<float>(static_cast<double>(0.2f) * s70)));
}

// Abstraction in millimetres as typed, and the capacity in metres that it must lead to.
struct MetricScsCase {
    const char* abstraction_mm;
    double capacity_m;
};
class InfilMetricScs : public ::testing::TestWithParam<MetricScsCase> {};

// The retention S stays in feet; it is converted to metres once, before it
// meets the capacity in metres.
TEST_P(InfilMetricScs, ConvertsTheRetentionOnce) {
    ProjectDir dir;
    auto run = run_infil(std::string("2\n80 ") + GetParam().abstraction_mm + "\n", infil_setup(1, 1), dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_NEAR(run.m().rain.RAIN_INTERCEPT_CAP(5), GetParam().capacity_m, 5e-5);
    EXPECT_NEAR(run.m().infil.INFIL_RAIN_CUM(5), 0.208333, 1e-6);
}

// Curve number 80 gives S = 0.2083 ft = 0.0635 m, and 0.2 S = 0.0127 m. That exceeds 5 mm but not
// 50 mm, so each case has a different winner. The 5 mm case reveals a wrong conversion: without
// one the capacity would be 0.0417, with two it would fall back to 0.005.
INSTANTIATE_TEST_SUITE_P(Values, InfilMetricScs,
                         ::testing::Values(MetricScsCase{"5", 0.0127}, MetricScsCase{"50", 0.05}));

// Without an "I" record the cells that have no "H" record stay at 0. The line starting with X is
// passed over: it neither ends the reading before cell 9 nor appears in the echo.
TEST(InfilFile, HortonWithoutAnIRecord) {
    ProjectDir dir;
    auto run = run_infil("4\nH 5 3.0 0.5 2.0\nX anything\nH 9 4.0 0.25 1.5\n", infil_setup(0, 0, 1), dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& s = run.m().infil;
    EXPECT_DOUBLE_EQ(s.HORTON_F0(1), 0.0);
    EXPECT_DOUBLE_EQ(s.HORTON_F0(5), 3.0);
    EXPECT_DOUBLE_EQ(s.HORTON_DECAY(9), 1.5);
    EXPECT_EQ(dir.read("INFIL.BAC"),
              "        4\n"
              " H         5     3.000     0.500     2.000\n"
              " H         9     4.000     0.250     1.500\n");
}

// The "I" record fills the whole grid and a later "H" record overrides its own cell, so cell 2 has
// 1.0 where cell 7 has 0.5.
TEST(InfilFile, HortonIRecordGivesEveryCellItsValues) {
    ProjectDir dir;
    auto run = run_infil("4\nI 3 0.5 2\nH 2 1 1 1\n", infil_setup(), dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_DOUBLE_EQ(run.m().infil.HORTON_FC(7), 0.5);
    EXPECT_DOUBLE_EQ(run.m().infil.HORTON_FC(2), 1.0);
    EXPECT_DOUBLE_EQ(run.m().infil.HORTON_T0(7), 0.0);
}

// The name serves both as the test name and in the failure output; the message includes the line
// number wherever a record is to blame.
struct BadInfil {
    const char* name;
    const char* infil;
    const char* message;
};
class InfilBadInput : public ::testing::TestWithParam<BadInfil> {};

// Rainfall is switched on for all cases because the curve number case would otherwise stop with
// status 1 before its bad cell is reached. Bad cells do not end the reading: the flow is go_on and
// the flag carries the error.
TEST_P(InfilBadInput, IsADataErrorNamingTheFile) {
    ProjectDir dir;
    auto run = run_infil(GetParam().infil, infil_setup(1), dir);
    EXPECT_EQ(run.flow, Flow::go_on) << GetParam().name;
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1) << GetParam().name;
    EXPECT_TRUE(contains(run.chk, GetParam().message)) << GetParam().name << "\n" << run.chk;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InfilBadInput,
    ::testing::Values(
        BadInfil{"F cell", "1\n0 0.2 0.9 0.4 0 0\n0.5 4 0\nF 10 1 4 0.3 0 0\n",
                 "INFIL.DAT LINE 4: GRID ELEMENT 10 IS OUTSIDE THE GRID (1 TO 9)"},
        BadInfil{"S cell", "2\n80 0\nS -1 70\n", "INFIL.DAT LINE 3: GRID ELEMENT -1 IS OUTSIDE THE GRID"},
        BadInfil{"channel infiltration without channels", "1\n0 0.2 0.9 0.4 0 1\n0.5 4 0\n",
                 "CHANNEL INFILTRATION (CHAN_INFIL_SWITCH = 1 IN INFIL.DAT) NEEDS THE CHANNEL COMPONENT"}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest accepts letters, digits and underscores in parameter names, so the blanks of
        // the readable names are replaced.
        for (auto& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// With the channel switch at 1, the overall channel conductivity 0.3 follows the Green-Ampt lines,
// then the "R" and "C" records, then the "F" records. The "C" record does not add to the segment
// count, which stays at 2, and the first "F" must end the channel part without being lost.
TEST(InfilFile, ChannelSegmentRecordsBeforeTheFRun) {
    ProjectDir dir;
    auto s = infil_setup();
    s.ICHANNEL = 1;
    dir.write("CHAN.DAT", "");
    auto run = run_infil("1\n0 0.2 0.9 0.4 0.5 1\n0.5 4 0\n0.3\nR 2.0 0.5 1.5\nC 5 0.7\nR 3.0 1.0 0\nF 2 1 4 0.3 0 0 1\n",
                         s, dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& inf = run.m().infil;
    EXPECT_FLOAT_EQ(inf.CHAN_INFIL_K_ALL, 0.3f);
    EXPECT_EQ(inf.CHAN_SEG_INFIL_COUNT, 2);
    EXPECT_DOUBLE_EQ(inf.CHAN_SEG_INFIL_K_FINAL(1), 0.5);
    EXPECT_FLOAT_EQ(inf.CHAN_SEG_INFIL_FRONT_LIMIT(1), 1.5f);
    // Segment conductivities are kept as read, 3.0, whereas the cell value below is already
    // divided by 43200.
    EXPECT_DOUBLE_EQ(inf.CHAN_SEG_INFIL_K(2), 3.0);
    EXPECT_DOUBLE_EQ(inf.INFIL_K(2), static_cast<double>(1.0f / 43200.0f));
}

}  // namespace
}  // namespace rivula::input::test
