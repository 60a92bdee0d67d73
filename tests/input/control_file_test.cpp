// "CONT.DAT" records 2 to 9: values, echo, rewrite and checks.
#include "reader_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Joins the first record and the others with one line feed. The rest has to bring its own line
// ends, the last one included.
std::string cont(std::string_view record1, std::string_view rest) {
    return std::string(record1) + "\n" + std::string(rest);
}

// Three all-zero records of five, seven and three integers, for tests that change only record 1 or
// the records from 5 on.
const char* const RECORDS_2_TO_4 = "0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n";

// Values are taken across line ends: a record short of values goes on to the next line, and what
// is left of its last line is dropped. One missing value thus moves each later record until the
// layout meets the lines again, here at record 5.
TEST(ControlFile, Record2WithFourValuesShiftsTheLaterRecords) {
    ProjectDir dir;
    dir.write("CONT.DAT",
              "1.0 0.5 0 0 0\n"
              "0 0 0 0\n"          // record 2 with four values
              "0 1 0 0 0 0 0\n"    // gives the fifth value; the rest of the line is passed over
              "0 0 0\n"            // record 3 starts here ...
              "0 0 0 0 0 0\n"      // ... and takes four values from here
              "5 0\n"              // record 4 ...
              "7 0\n"              // ... takes its third value here
              "0 0 0 0 0 0\n"      // record 5
              "0 0\n"              // record 6
              "0 0\n");            // record 8
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    const auto& c = r.m().control;
    EXPECT_EQ(c.MULTCHN_SWITCH, 0);
    EXPECT_EQ(c.IRAIN, 0);  // the 1 of the third line was passed over
    EXPECT_EQ(c.HYDSTR_SWITCH, 5);
    EXPECT_EQ(c.FLOODWAY_SWITCH, 0);
    EXPECT_EQ(c.DEBRIS_BASIN_SWITCH, 7);
    const auto lines = lines_of(dir.read("CONT.DAT"));
    // Seven lines stand for records 1 to 6 and 8. Record 7 is absent without channels and record 9
    // without graphical display.
    ASSERT_EQ(lines.size(), 7u);
    // The rewrite puts one whole record on each line in fields of five characters, so the next run
    // finds record 2 with five values and nothing shifts any more.
    EXPECT_EQ(lines[1], "    0    0    0    0    0");
    EXPECT_EQ(lines[2], "    0    0    0    0    0    0    0");
    EXPECT_EQ(lines[3], "    5    0    7");
}

TEST(ControlFile, Record2WithFourValuesThatRunsIntoRealsStopsWithTheImodflowHint) {
    ProjectDir dir;
    // Record 2 borrows the 1 of the third line. Record 3 then takes three integers from "0 0 0"
    // and needs four more, but the next line starts with 1.0, which is no integer, and the reading
    // stops there.
    const char* text =
        "1.0 0.5 0 0 0\n"
        "0 0 0 0\n"
        "1 0 0 0 0 0 0\n"
        "0 0 0\n"
        "1.0 0.0 0.0 0.0 0.0 0.0\n"
        "0 3.0\n"
        "0 0.0\n";
    dir.write("CONT.DAT", text);
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    EXPECT_EQ(r.m().control.MULTCHN_SWITCH, 1);  // fifth value of record 2 from the next line
    EXPECT_EQ(r.m().input.INPUT_STATUS, 1);
    const auto lines = lines_of(dir.read("ERROR.CHK"));
    // Must be an ASSERT: the checks below index back three lines from the end, which would run out
    // of range on a shorter file.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "  THE IMODFLOW PARAMETER MAY BE MISSING FROM LINE 3");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_TRUE(contains(lines[lines.size() - 3], "IN FILE CONT.DAT"));
    EXPECT_EQ(dir.read("CONT.DAT"), text);  // no rewrite before the error
}

TEST(ControlFile, Backup2IsEchoedAs2AndUsedAs0) {
    ProjectDir dir;
    dir.write("CONT.DAT", cont("24 0.5 0 0 2", std::string(RECORDS_2_TO_4) + "0 0 0 0 0 0\n0 0\n0 0\n"));
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    // The 2 is split in two: IBACKUP becomes 0, so later tests of that switch see no echo copies,
    // while BACKUP_MODE keeps the 2 for the rewrite of record 1.
    EXPECT_EQ(r.m().control.IBACKUP, 0);
    EXPECT_EQ(r.m().control.BACKUP_MODE, 2);
    EXPECT_EQ(lines_of(dir.read("CONT.DAT"))[0],
              "  24.000   0.500    0    0    2     RIVULA Model - Build No. 20.07.22");
    EXPECT_FALSE(dir.exists("FPLAIN.BAC"));
}

// A limit of 0 in record 6 stands for the default, 1.0 with units 1 and 3.0 with units 0.
TEST(ControlFile, LowLeveeCrestLimitDefaultsByUnits) {
    for (int units : {0, 1}) {
        ProjectDir dir;
        dir.write("CONT.DAT", cont("24 0.5 0 " + std::to_string(units) + " 0",
                                   std::string(RECORDS_2_TO_4) + "0 0 0 0 0 0\n0 0.0\n0 0\n"));
        dir.write("TOLER.DAT", CLEAN_TOLER);
        auto r = read_project(dir);
        EXPECT_EQ(r.m().control.LEVEE_LOW_CREST_LIMIT, units == 1 ? 1.0f : 3.0f);
        // The rewritten record 6 still shows 0.00. Were the default written back, a later change
        // of units would keep the limit of the old units.
        EXPECT_EQ(lines_of(dir.read("CONT.DAT"))[5], "        0          0.00");
    }
}

struct ValueCheck {
    const char* name;
    const char* records;   // records 2 onwards
    const char* message;   // expected message, or nullptr for none
};

class ControlChecks : public ::testing::TestWithParam<ValueCheck> {};

// A case with a message must also leave INPUT_STATUS 1, and a case without one must leave 0, so an
// unexpected message of another check that sets the status fails the case too.
TEST_P(ControlChecks, MessageWhenOutOfRange) {
    const auto& c = GetParam();
    ProjectDir dir;
    dir.write("CONT.DAT", cont("24 0.5 0 0 0", c.records));
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    const std::string chk = dir.read("ERROR.CHK");
    if (c.message != nullptr) {
        EXPECT_TRUE(contains(chk, c.message)) << c.name << "\n" << chk;
        EXPECT_EQ(r.m().input.INPUT_STATUS, 1) << c.name;
    } else {
        EXPECT_EQ(r.m().input.INPUT_STATUS, 0) << c.name << "\n" << chk;
    }
}

// Several cases sit right on a limit: FROUDL 9 and XCONC 1 pass. The NOPRTC cases set the first
// value of record 2 to 1, because record 7, which holds NOPRTC, is read only with channels. The
// floodway cases set the second value of record 4 and add ENCROACH as a seventh value to record 5;
// 0 is rejected, while 0.5 gets past that check and on to the search for DEPTH.OUT. The names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, ControlChecks,
    ::testing::Values(
        ValueCheck{"froudl_minus_10", "0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 -10 0\n0 0\n0 0\n",
                   "  VARIABLE FROUDL GREATER THAN 9"},
        ValueCheck{"froudl_9", "0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 9 0\n0 0\n0 0\n", nullptr},
        ValueCheck{"xarf_negative", "0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 -0.1 0 0\n0 0\n0 0\n",
                   "  VARIABLE XARF IS LESS THAN 0 OR GREATER THAN 1"},
        ValueCheck{"xconc_1", "0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 1 0 0 0\n0 0\n0 0\n", nullptr},
        ValueCheck{"noprtfp_minus_1", "0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n-1 0\n0 0\n", nullptr},
        ValueCheck{"noprtc_minus_1", "1 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n-1\n0 0\n",
                   "  VARIABLE NOPRTC IS A SWITCH, USE ONLY 0, 1, OR 2"},
        ValueCheck{"noprtc_3", "1 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n3\n0 0\n",
                   "  VARIABLE NOPRTC IS A SWITCH, USE ONLY 0, 1, OR 2"},
        ValueCheck{"encroach_0", "0 0 0 0 0\n0 0 0 0 0 0 0\n0 1 0\n0 0 0 0 0 0 0\n0 0\n0 0\n",
                   "  IF THE FLOODWAY SWITCH = 1, SET ENCROACH TO A VALUE GREATER THAN ZERO IN CONT.DAT"},
        ValueCheck{"floodway_without_depth_out", "0 0 0 0 0\n0 0 0 0 0 0 0\n0 1 0\n0 0 0 0 0 0 0.5\n0 0\n0 0\n",
                   "DEPTH.OUT OF A PREVIOUS RUN IS REQUIRED"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlFile, Record8ErrorStopsWithStatus1InBothModes) {
    for (bool check_mode : {false, true}) {
        ProjectDir dir;
        // The letter A stands where record 8 needs a number. With ICHANNEL 0 the reader explains
        // this as a NOPRTC line that should not be there.
        dir.write("CONT.DAT", cont("24 0.5 0 0 0", std::string(RECORDS_2_TO_4) + "0 0 0 0 0 0\n0 0\nA 0\n"));
        dir.write("TOLER.DAT", CLEAN_TOLER);
        // The presence of this file alone selects the check mode; it is written empty.
        if (check_mode) dir.write("QGISDEBUG.DAT", "");
        auto r = read_project(dir);
        EXPECT_FALSE(r.end) << check_mode;
        EXPECT_EQ(r.m().input.INPUT_STATUS, 1) << check_mode;
        EXPECT_TRUE(contains(dir.read("ERROR.CHK"),
                             "  *** STOP *** NOPRTC IS ASSIGNED IN CONT.DAT AND THERE IS NO CHANNEL COMPONENT "
                             "(ICHANNEL = 0 IN CONT.DAT)."));
        EXPECT_FALSE(contains(dir.read("ERROR.CHK"), "NO DATA INPUT ERRORS"));
    }
}

TEST(ControlFile, GraptimThreshold) {
    struct Case {
        const char* graptim;
        bool rejected;
    };
    // The limit itself is rejected and the next value above it passes, so the comparison with
    // 0.0001 is strict. LGPLOT 2 in record 1 makes the reader expect record 9 with GRAPTIM.
    for (const Case c : {Case{"0.0001", true}, Case{"0.00011", false}}) {
        ProjectDir dir;
        dir.write("CONT.DAT", cont("1 0.5 2 0 0", std::string(RECORDS_2_TO_4) + "0 0 0 0 0 0\n0 0\n0 0\n" + c.graptim + "\n"));
        dir.write("TOLER.DAT", CLEAN_TOLER);
        auto r = read_project(dir);
        const std::string chk = dir.read("ERROR.CHK");
        EXPECT_EQ(contains(chk, "  FOR GRAPHICAL DISPLAY (LGPLOT=2), GRAPTIM MUST BE GREATER THAN 0.0"), c.rejected)
            << c.graptim;
        // The error flag is compared and not INPUT_STATUS, since the accepted 0.00011 still leaves
        // the warning status 26 when the file cannot be rewritten.
        EXPECT_EQ(r.m().input.check.DATA_ERROR_FLAG, c.rejected ? 1 : 0) << c.graptim;
    }
}

TEST(ControlFile, PlotTablesFromSimulAndGraptim) {
    ProjectDir dir;
    dir.write("CONT.DAT", cont("1 0.5 -1 0 0", std::string(RECORDS_2_TO_4) + "0 0 0 0 0 0\n0 0\n0 0\n0.1\n"));
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    const auto& c = r.m().control;
    // q = 1 / 0.1 in single precision = 10, n = int(1 + q + q) = 21.
    EXPECT_EQ(c.DISPLAY_PLOT_TIME.size(), 21u);
    EXPECT_EQ(c.DISPLAY_PLOT_Q.size(), 21u);
    // No rain table is sized in this run, where IRAIN is 0.
    EXPECT_TRUE(c.DISPLAY_PLOT_RAIN.empty());
    EXPECT_EQ(c.DISPLAY_PLOT_NPTS, 1);
    // GRAPTIM is written with two decimals. 0.1 survives that unchanged, so the file is rewritten
    // here.
    EXPECT_EQ(lines_of(dir.read("CONT.DAT")).back(), "  0.10");
}

// ---------------------------------------------------------------- the rewrite is safe

TEST(ControlFile, ValueTooSmallForItsFieldKeepsTheOriginalFile) {
    // GRAPTIM 0.00011 is accepted but its echo "  0.00" would be rejected next time.
    ProjectDir dir;
    const std::string text = cont("1 0.5 2 0 0", std::string(RECORDS_2_TO_4) + "0 0 0 0 0 0\n0 0\n0 0\n0.00011\n");
    dir.write("CONT.DAT", text);
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    EXPECT_EQ(dir.read("CONT.DAT"), text);
    EXPECT_FALSE(dir.exists("CONT.BAC"));
    EXPECT_TRUE(contains(dir.read("ERROR.CHK"), "WARNING: CONT.DAT IS NOT REWRITTEN. THE VALUE OF GRAPTIM"));
    // The status is that of a warning, so the run may go on with the value as read, not with the
    // rounded one.
    EXPECT_EQ(r.m().input.INPUT_STATUS, 26);
    EXPECT_FLOAT_EQ(r.m().control.GRAPTIM, 0.00011f);
}

TEST(ControlFile, ValueTooWideForItsFieldKeepsTheOriginalFile) {
    ProjectDir dir;
    // SIMUL has a field of eight characters with three decimals. "123456.000" needs ten, so it
    // does not fit.
    const std::string text = cont("123456 0.5 0 0 0", std::string(RECORDS_2_TO_4) + "0 0 0 0 0 0\n0 0\n0 0\n");
    dir.write("CONT.DAT", text);
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    EXPECT_EQ(dir.read("CONT.DAT"), text);
    EXPECT_TRUE(contains(dir.read("ERROR.CHK"), "THE VALUE OF SIMUL"));
    EXPECT_DOUBLE_EQ(r.m().clock.SIMUL, 123456.0);
}

TEST(ControlFile, XconcRoundedAcrossItsLimitKeepsTheOriginalFile) {
    ProjectDir dir;
    // 1.0004 is above the limit of 1, but three decimals round it to 1.000, which is accepted. A
    // rewrite would turn a rejected file into a valid one with another value.
    const std::string text = cont("24 0.5 0 0 0", std::string(RECORDS_2_TO_4) + "0 0 1.0004 0 0 0\n0 0\n0 0\n");
    dir.write("CONT.DAT", text);
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    EXPECT_EQ(dir.read("CONT.DAT"), text);  // "  1.000" would pass the check next time
    EXPECT_EQ(r.m().input.INPUT_STATUS, 1);  // and this run stops on it
}

}  // namespace
}  // namespace rivula::input::test
