// "EVAPOR.DAT" (start day, monthly rates, hourly shares) and "FPFROUDE.DAT".
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

const char* const MONTHS[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                              "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// An "EVAPOR.DAT" with the given first record; month m has the total 0.2 m
// (March 6.2, December 0.0001), every hour the share 1/24.
std::string evapor_text(const std::string& first) {
    std::string s = first + "\n";
    // Gives 1 + 12 * 25 = 301 lines: the start record, then for each month its total and 24 hourly
    // shares.
    for (int m = 1; m <= 12; ++m) {
        const std::string total = m == 3 ? "6.2" : m == 12 ? "0.0001" : std::to_string(0.2 * m);
        s += std::string(MONTHS[m - 1]) + " " + total + "\n";
        for (int h = 1; h <= 24; ++h) s += "0.041667\n";
    }
    return s;
}

// The input file is written before run_section, which opens the data files; with EVAP_SWITCH 1 it
// has to exist by then.
SectionRun run_evap(const std::string& evapor, ProjectDir& dir, int units = 0, int ibackup = 0) {
    dir.write("EVAPOR.DAT", evapor);
    FloodplainSetup s;
    s.EVAP_SWITCH = 1;
    s.units = units;
    s.IBACKUP = ibackup;
    return run_section(dir, s, read_evaporation_file);
}

TEST(EvaporationFile, StartDayAndMonthlyRates) {
    ProjectDir dir;
    auto run = run_evap(evapor_text("3 15 8.5"), dir, 0, 1);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& e = run.m().evap;
    EXPECT_EQ(e.EVAP_MONTH(1), 3);
    // The day of the year without a leap day: 31 + 28 + 15 = 74.
    EXPECT_EQ(e.EVAP_START_DAY, 74);
    EXPECT_FLOAT_EQ(e.EVAP_START_HOUR, 8.5f);
    // The monthly total is divided by the 31 days of March and by 12, inches to feet: 6.2 / 372 =
    // 0.016667.
    EXPECT_FLOAT_EQ(e.EVAP_MONTHLY_RATE(3), 6.2f / (31.0f * 12.0f));
    EXPECT_NEAR(e.EVAP_MONTHLY_RATE(3), 0.016667, 1e-6);
    // Every month is divided by the start month's day count.
    EXPECT_FLOAT_EQ(e.EVAP_MONTHLY_RATE(4), 0.8f / 372.0f);
    EXPECT_FLOAT_EQ(e.EVAP_MONTHLY_RATE(12), 0.0001f);  // not above 0.0001: unconverted
    // The table is indexed by month, then hour, so this is the last hour of July.
    EXPECT_FLOAT_EQ(e.EVAP_TABLE(7, 24), 0.041667f);
    const auto bac = lines_of(dir.read("EVAPOR.BAC"));
    ASSERT_EQ(bac.size(), 1u + 12u * 25u);
    EXPECT_EQ(bac[0], "    3   15    8.50");
    EXPECT_EQ(bac[1], "JANUARY            0.20");  // the name as read, a text of 15 characters
    EXPECT_EQ(bac[2], "    0.0417");
}

// With metric units the second divisor is 1000, millimetres to metres. The start month is
// February, so the March total is divided by 28 days as well. The start day is 31 + 1 = 32.
TEST(EvaporationFile, MetricRatesInMetresPerDay) {
    ProjectDir dir;
    auto run = run_evap(evapor_text("2 1 0"), dir, 1);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().evap.EVAP_START_DAY, 32);
    EXPECT_FLOAT_EQ(run.m().evap.EVAP_MONTHLY_RATE(3), 6.2f / (28.0f * 1000.0f));
}

TEST(EvaporationFile, StartMonthOutsideTheYearIsADataError) {
    ProjectDir dir;
    auto run = run_evap(evapor_text("13 1 0"), dir);
    // A bad month is recorded in the error flag and the section still finishes, so later files can
    // report their errors in the same run.
    EXPECT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_TRUE(contains(run.chk, "EVAPOR.DAT LINE 1: THE START MONTH 13 IS NOT A MONTH 1 TO 12"));
    EXPECT_FLOAT_EQ(run.m().evap.EVAP_MONTHLY_RATE(3), 6.2f);  // no division by a day count of 0
}

TEST(EvaporationFile, FileCutShortIsAReadError) {
    ProjectDir dir;
    // Ends after one of the 24 hourly shares of January. Unlike a wrong value, missing data leaves
    // the section at once.
    auto run = run_evap("3 15 0\nJANUARY 1.0\n0.5\n", dir);
    EXPECT_EQ(run.flow, Flow::read_error_exit);
}

SectionRun run_froude(const std::string& froude, ProjectDir& dir, int ibackup = 0) {
    dir.write("FPFROUDE.DAT", froude);
    FloodplainSetup s;
    s.IBACKUP = ibackup;
    // Every cell starts from 0.9, so a cell that the file does not name can be told from one it
    // sets.
    return run_section(dir, s, read_froude_file, [](Model& m) { m.floodplain.OVR_FROUDE_LIMIT.fill(0.9f); });
}

TEST(FroudeFile, CellsTakeTheirValueTheLaterOneWins) {
    ProjectDir dir;
    // Cell 2 comes twice and ends with 0.6. The echo copy keeps all three records in their order,
    // as it is written while reading and not from the final table.
    auto run = run_froude("F 2 0.5\nF 4 0.7\nF 2 0.6\n", dir, 1);
    ASSERT_EQ(run.flow, Flow::go_on);
    const auto& fr = run.m().floodplain.OVR_FROUDE_LIMIT;
    EXPECT_FLOAT_EQ(fr(1), 0.9f);
    EXPECT_FLOAT_EQ(fr(2), 0.6f);
    EXPECT_FLOAT_EQ(fr(4), 0.7f);
    EXPECT_EQ(dir.read("FPFROUDE.BAC"), " F         2    0.50\n F         4    0.70\n F         2    0.60\n");
    // The file had no error: its marker is the last line, replaced by the next file.
    EXPECT_EQ(lines_of(run.chk).back(), marker_line("FPFROUDE.DAT"));
}

TEST(FroudeFile, CellOutsideTheGridIsADataError) {
    ProjectDir dir;
    auto run = run_froude("F 2 0.5\nF 40 0.7\n", dir);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_TRUE(contains(run.chk, "FPFROUDE.DAT LINE 2: GRID ELEMENT 40 IS OUTSIDE THE GRID (1 TO 9)"));
}

TEST(FroudeFile, CellOutsideTheGridInTheCheckModeWritesItsDebugRecord) {
    ProjectDir dir;
    // The bad record comes first, so the value of cell 3 shows that the reading went on after it.
    dir.write("FPFROUDE.DAT", "F 40 0.7\nF 3 0.4\n");
    FloodplainSetup s;
    s.check_mode = true;
    auto run = run_section(dir, s, read_froude_file);
    EXPECT_EQ(run.flow, Flow::go_on);
    // In the check mode the fault goes to the debug log and the error flag stays 0, unlike the
    // same fault in a normal run.
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
    EXPECT_FLOAT_EQ(run.m().floodplain.OVR_FROUDE_LIMIT(3), 0.4f);
    const auto log = lines_of(dir.read("DEBUG_TEST.OUT"));
    // The header line and one record for the one bad cell.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].substr(0, 17), "        1,   100,");
    EXPECT_TRUE(contains(log[1], "General Error. FPFROUDE.DAT LINE 1: GRID ELEMENT 40 IS OUTSIDE THE GRID (1 TO 9)"));
}

TEST(FroudeFile, UnreadableValueIsAReadError) {
    ProjectDir dir;
    // A word in place of the number ends the section with a read error, while a cell outside the
    // grid only raises the flag.
    auto run = run_froude("F 2 high\n", dir);
    EXPECT_EQ(run.flow, Flow::read_error_exit);
}

// The file is optional and has no switch: without it, not even its marker line reaches ERROR.CHK.
TEST(FroudeFile, AbsentFileChangesNothing) {
    ProjectDir dir;
    FloodplainSetup s;
    auto run = run_section(dir, s, read_froude_file);
    EXPECT_EQ(run.flow, Flow::go_on);
    EXPECT_FALSE(contains(run.chk, "FPFROUDE"));
}

}  // namespace
}  // namespace rivula::input::test
