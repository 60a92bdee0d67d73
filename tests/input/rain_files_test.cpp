// Rainfall files: the uniform mode with the moving storm and reduction
// factors, the gridded mode from "RAINCELL.DAT" and from the raw series pair,
// and the data errors of these files.
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Units 0 takes the storm speed in miles per hour and the abstraction in inches, units 1 in
// kilometres per hour and millimetres, as the expected conversions below show.
FloodplainSetup rain_setup(int units = 0, int ibackup = 0) {
    FloodplainSetup s;
    s.IRAIN = 1;
    s.units = units;
    s.IBACKUP = ibackup;
    return s;
}

// The reader runs inside this call, so "RAINCELL.DAT", "INFIL.DAT" and the other companion files
// must be in the directory before it.
SectionRun run_rain(const std::string& rain, const FloodplainSetup& s, ProjectDir& dir) {
    dir.write("RAIN.DAT", rain);
    return run_section(dir, s, read_rain_files);
}

TEST(RainFiles, UniformStormWithMovingReductionFactors) {
    ProjectDir dir;
    // Record 2 gives the storm total 2.5, the abstraction 0.12, and the switches for reduction
    // factors and for the moving storm. The line "10 1" after the distribution is read as storm
    // speed and direction because the last switch is on, and cell factors follow until the end of
    // the file. The comma in "7, 0.8" is accepted as a separator.
    auto run = run_rain(
        "0 0\n"
        "2.5 0.12 1 1\n"
        "R 0 0\n"
        "R 1.0 0.5\n"
        "R 2.0 1.0\n"
        "10 1\n"
        "5 0.5\n"
        "7, 0.8\n",
        rain_setup(0, 1), dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& r = run.m().rain;
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
    EXPECT_EQ(run.m().input.INPUT_STATUS, 0);
    EXPECT_DOUBLE_EQ(r.RTT, 2.5);
    ASSERT_EQ(r.RAIN_DISTRIB_NPTS, 3);
    EXPECT_DOUBLE_EQ(r.RAIN_DISTRIB(2, 1), 1.0);
    EXPECT_DOUBLE_EQ(r.RAIN_DISTRIB(3, 2), 1.0);
    // The storm moves north: each cell takes the factor of its south neighbour.
    EXPECT_EQ(r.STORM_DIRECTION, DIR_SOUTH);
    // 10 miles per hour become about 14.67 feet per second.
    EXPECT_FLOAT_EQ(r.STORM_SPEED, 10.0f * 1.46667f);
    EXPECT_EQ(r.STORM_TRAVEL, 0.0f);
    EXPECT_DOUBLE_EQ(r.RAINARF(5), 0.5);
    EXPECT_DOUBLE_EQ(r.RAINARF(7), 0.8);
    EXPECT_DOUBLE_EQ(r.RAINARF(1), 1.0);  // cells without a record keep 1.0
    // RAINARF_CELL keeps the cells in record order, so its second entry is cell 7, whereas RAINARF
    // is indexed by the cell itself.
    EXPECT_EQ(r.RAINARF_CELL(2), 7);
    EXPECT_EQ(r.RAINARF_RECORD_COUNT, 2);
    // Without infiltration the abstraction (inches) is the interception capacity (ft).
    EXPECT_DOUBLE_EQ(r.RAIN_INTERCEPT_CAP(9), static_cast<double>(0.12f / 12.0f));
    // The backup is rewritten in fixed columns from the values read, so the comma of the input is
    // gone. The direction appears as the 1 of the input, not as the opposite direction that is
    // stored.
    EXPECT_EQ(dir.read("RAIN.BAC"),
              "        0        0\n"
              "   2.5000   0.1200    1    1\n"
              " R  0.0000 0.0000\n"
              " R  1.0000 0.5000\n"
              " R  2.0000 1.0000\n"
              "   10.00        1\n"
              "        5  0.500\n"
              "        7  0.800\n");
}

TEST(RainFiles, MetricStormSpeedAndAbstraction) {
    ProjectDir dir;
    // 36 km/h become about 10 m/s and 5 mm become 0.005 m. No factor record follows the storm
    // line, which is allowed even with the factor switch on.
    auto run = run_rain("0 0\n100 5 1 1\nR 0 0\nR 3 1\n36 6\n", rain_setup(1), dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& r = run.m().rain;
    EXPECT_FLOAT_EQ(r.STORM_SPEED, 36.0f * 0.27778f);
    EXPECT_EQ(r.STORM_DIRECTION, DIR_NORTHWEST);  // travelling south-east
    EXPECT_DOUBLE_EQ(r.RAIN_INTERCEPT_CAP(1), static_cast<double>(5.0f / 1000.0f));
}

TEST(RainFiles, WithInfiltrationTheAbstractionIsNotUsed) {
    ProjectDir dir;
    dir.write("INFIL.DAT", "4\n");
    auto s = rain_setup();
    s.INFIL = 1;
    // The 0.3 of record 2 is read but must end as 0, both in the abstraction itself and in the
    // capacity of the cells.
    auto run = run_rain("0 0\n2 0.3 0 0\nR 0 0\nR 1 1\n", s, dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().rain.RAIN_ABSTRACTION, 0.0f);
    EXPECT_EQ(run.m().rain.RAIN_INTERCEPT_CAP(4), 0.0);
}

// The text is the first R row, time and then cumulative fraction, and the flag tells whether the
// warning is expected.
struct FirstPairCase {
    const char* pair;
    bool warned;
};
class RainFirstPair : public ::testing::TestWithParam<FirstPairCase> {};

TEST_P(RainFirstPair, WarnsAboveOneThousandth) {
    ProjectDir dir;
    auto run = run_rain(std::string("0 0\n2 0 0 0\nR ") + GetParam().pair + "\nR 5 1\n", rain_setup(), dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(contains(run.chk, "  WARNING:  THE FIRST PAIR OF THE RAINFALL DISTRIBUTION\n"
                                "     SHOULD BE 0. 0. TO INTERPOLATE THE FIRST TIMESTEP"),
              GetParam().warned);
    // A warning leaves 7 in INPUT_STATUS but does not set the data error flag, so a caller that
    // looks only at the flag will not notice it.
    EXPECT_EQ(run.m().input.INPUT_STATUS, GetParam().warned ? 7 : 0);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
}

// Either value of the pair can trigger the warning by itself, as 0.002 does in both places. The
// limit itself is still accepted: 0.001 in both values gives no warning.
INSTANTIATE_TEST_SUITE_P(Pairs, RainFirstPair,
                         ::testing::Values(FirstPairCase{"0.0005 0", false}, FirstPairCase{"0.002 0", true},
                                           FirstPairCase{"0 0.0005", false}, FirstPairCase{"0 0.002", true},
                                           FirstPairCase{"0.001 0.001", false}));

TEST(RainFiles, ALongDistributionIsTakenWhole) {
    ProjectDir dir;
    std::string rain = "0 0\n2 0 0 0\n";
    // The fractions run from 0 at i = 0 to 2499 / 2499 = 1 in the last row. A reader that cut the
    // distribution at a fixed size below 2500 would lose that final 1.
    for (int i = 0; i < 2500; ++i) rain += "R " + std::to_string(i * 0.01) + " " + std::to_string(i / 2499.0) + "\n";
    auto run = run_rain(rain, rain_setup(), dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().rain.RAIN_DISTRIB_NPTS, 2500);
    EXPECT_NEAR(run.m().rain.RAIN_DISTRIB(2500, 2), 1.0, 1e-6);
}

TEST(RainFiles, GriddedRaincellWithReductionFactors) {
    ProjectDir dir;
    // 2 intervals of 30 minutes for the 9 cells, the second one cut short.
    std::string raincell = "30 2 06-15-2003 14:00:00 06-15-2003 15:00:00\n";
    // The first interval is complete, with 0.1 for cell 1 up to 0.9 for cell 9. The second has
    // rows for cells 1 and 2 only, and the file ending there is not an error.
    for (int k = 1; k <= 9; ++k) raincell += std::to_string(k) + " " + std::to_string(0.1 * k) + "\n";
    raincell += "1 0.5\n2 0.25\n";
    dir.write("RAINCELL.DAT", raincell);
    // Record 1 switches on the gridded mode and the blocked cell rain, and the third value of
    // record 2 asks for one factor row per cell.
    std::string rain = "1 1\n0 0 1 0\n";
    for (int k = 1; k <= 9; ++k) rain += std::to_string(k) + " " + (k == 3 ? "0.5" : "1") + "\n";
    auto run = run_rain(rain, rain_setup(), dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& r = run.m().rain;
    EXPECT_EQ(r.RAINCELL_SWITCH, 1);
    EXPECT_EQ(r.BLOCKED_CELL_RAIN_SWITCH, 1);
    // The 30 minutes of the header are stored as hours.
    EXPECT_DOUBLE_EQ(r.RAINCELL_INTERVAL, 0.5);
    EXPECT_EQ(r.RAINCELL_COUNT, 2);
    EXPECT_NEAR(r.RAINCELL_DEPTH(4, 1), 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(r.RAINCELL_DEPTH(2, 2), 0.25);
    EXPECT_DOUBLE_EQ(r.RAINCELL_DEPTH(3, 2), 0.0);  // not read: the file ended
    // Cell 1 gets 0.1 in the first interval and 0.5 in the second. The sum is compared with a
    // tolerance because of rounding.
    EXPECT_NEAR(r.RAINCELL_TOTAL(1), 0.6, 1e-12);
    EXPECT_DOUBLE_EQ(r.RAINARF(3), 0.5);
    EXPECT_EQ(r.RAINCELL_CUM_DEPTH.size(), 9u);
}

TEST(RainFiles, GriddedFactorsDefaultToZeroForCellsWithoutARecord) {
    ProjectDir dir;
    std::string raincell = "60 1\n";
    for (int k = 1; k <= 9; ++k) raincell += std::to_string(k) + " 1\n";
    dir.write("RAINCELL.DAT", raincell);
    // IRAINARF 1 but only eight records for nine cells: the file is cut short.
    std::string rain = "1 0\n0 0 1 0\n";
    for (int k = 1; k <= 8; ++k) rain += std::to_string(k) + " 1\n";
    auto run = run_rain(rain, rain_setup(), dir);
    // A missing factor row ends the reading with an error, unlike a short "RAINCELL.DAT". The rows
    // read before it are kept, so cell 8 has its 1.0. Cell 9 shows the starting value 0, where the
    // uniform mode starts from 1.0.
    EXPECT_EQ(run.flow, Flow::read_error_exit);
    EXPECT_DOUBLE_EQ(run.m().rain.RAINARF(9), 0.0);
    EXPECT_DOUBLE_EQ(run.m().rain.RAINARF(8), 1.0);
}

TEST(RainFiles, GriddedWithoutRecord2WarnsAndUsesNoFactors) {
    ProjectDir dir;
    dir.write("RAINCELL.DAT", "60 1\n1 1\n");
    // "RAIN.DAT" ends after record 1, so no factor switch is read. The factors are then 1.0 for
    // the cells and the rainfall is used unreduced, with a warning but no data error.
    auto run = run_rain("1 0\n", rain_setup(), dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_TRUE(contains(run.chk, "  LINE 2 IN RAIN.DAT FILE IS REQUIRED FOR SPATIALLY VARIABLE REAL RAINFALL"));
    EXPECT_EQ(run.m().rain.IRAINARF, 0);
    EXPECT_DOUBLE_EQ(run.m().rain.RAINARF(5), 1.0);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
}

TEST(RainFiles, RawSeriesPairFillsTheCells) {
    ProjectDir dir;
    // Cells 1-4 use series 7, 5-8 series 3, cell 9 an id without a series.
    std::string map;
    // Each row of the map file pairs a cell with the id of its series.
    for (int k = 1; k <= 9; ++k) map += std::to_string(k) + " " + (k <= 4 ? "7" : k <= 8 ? "3" : "99") + "\n";
    dir.write("RIVULARainCell.dat", map);
    // The header asks for 2 intervals of 15 minutes. Series 7 has a third value, 9.0, that lies
    // past that count, and it appears again later with other values. Neither may reach the cells:
    // the total of cell 4 is 1.0 + 2.0 = 3.0.
    dir.write("RainCellRaw.dat",
              "15 2\n"
              "N 3\nR 0.25 0.1\nR 0.5 0.2\n"
              "N 7\nR 0.25 1.0\nR 0.5 2.0\nR 0.75 9.0\n"
              "N 7\nR 0.25 5.0\nR 0.5 5.0\n");
    auto run = run_rain("1 0\n0 0 0 0\n", rain_setup(), dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& r = run.m().rain;
    EXPECT_DOUBLE_EQ(r.RAINCELL_INTERVAL, 0.25);
    EXPECT_EQ(r.RAINCELL_COUNT, 2);
    EXPECT_DOUBLE_EQ(r.RAINCELL_DEPTH(1, 2), 2.0);  // the first series with id 7
    EXPECT_DOUBLE_EQ(r.RAINCELL_TOTAL(4), 3.0);    // only the first two values count
    EXPECT_NEAR(r.RAINCELL_TOTAL(6), 0.3, 1e-12);
    // An id that matches no series leaves the cell dry instead of raising an error.
    EXPECT_DOUBLE_EQ(r.RAINCELL_TOTAL(9), 0.0);
    EXPECT_DOUBLE_EQ(r.RAINCELL_DEPTH(9, 1), 0.0);
}

TEST(RainFiles, RawSeriesEndingEarlyStillFillsTheCells) {
    ProjectDir dir;
    std::string map;
    for (int k = 1; k <= 9; ++k) map += std::to_string(k) + " 1\n";
    dir.write("RIVULARainCell.dat", map);
    // The header promises 3 intervals and the series has only 2 values. The total is 0.5 + 0.25 =
    // 0.75, and the third interval stays at 0.
    dir.write("RainCellRaw.dat", "60 3\nN 1\nR 1 0.5\nR 2 0.25\n");
    auto run = run_rain("1 0\n0 0 0 0\n", rain_setup(), dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_DOUBLE_EQ(run.m().rain.RAINCELL_TOTAL(5), 0.75);
    EXPECT_DOUBLE_EQ(run.m().rain.RAINCELL_DEPTH(5, 3), 0.0);
}

// ---------------------------------------------------------------- bad input

struct BadRain {
    const char* name;
    const char* rain;
    const char* raincell;   // "RAINCELL.DAT" ("" none)
    const char* raw;        // "RainCellRaw.dat" with a map of all cells to series 1 ("" none)
    const char* message;    // text expected in "ERROR.CHK"
    // With go_on the case must also leave the data error flag at 1; with read_error_exit the flow
    // alone reports the failure.
    Flow flow;
};

class RainBadInput : public ::testing::TestWithParam<BadRain> {};

TEST_P(RainBadInput, IsReportedWithoutACrash) {
    const auto& c = GetParam();
    ProjectDir dir;
    // An empty text means the file must be absent, not present and empty. The case "no gridded
    // file" depends on this.
    if (*c.raincell != '\0') dir.write("RAINCELL.DAT", c.raincell);
    if (*c.raw != '\0') {
        std::string map;
        // All nine cells point to series 1, so a failure in these cases comes from the raw file
        // and not from the map.
        for (int k = 1; k <= 9; ++k) map += std::to_string(k) + " 1\n";
        dir.write("RIVULARainCell.dat", map);
        dir.write("RainCellRaw.dat", c.raw);
    }
    auto run = run_rain(c.rain, rain_setup(), dir);
    EXPECT_EQ(run.flow, c.flow) << c.name;
    if (c.flow == Flow::go_on) {
        EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1) << c.name;
    }
    EXPECT_TRUE(contains(run.chk, c.message)) << c.name << "\n" << run.chk;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RainBadInput,
    ::testing::Values(
        BadRain{"rtt", "0 0\n0 0 0 0\nR 0 0\nR 1 1\n", "", "", "  RTT MUST BE GREATER THAN 0", Flow::go_on},
        BadRain{"no distribution", "0 0\n2 0 0 0\n", "", "", "RAIN.DAT: THE RAINFALL DISTRIBUTION (R LINES",
                Flow::go_on},
        BadRain{"factor cell", "0 0\n2 0 1 0\nR 0 0\nR 1 1\n12 0.5\n", "", "",
                "RAIN.DAT LINE 5: GRID ELEMENT 12 IS OUTSIDE THE GRID (1 TO 9)", Flow::go_on},
        BadRain{"storm direction", "0 0\n2 0 1 1\nR 0 0\nR 1 1\n5 9\n", "", "",
                "RAIN.DAT LINE 5: THE STORM DIRECTION 9 IS NOT A DIRECTION 1 TO 8", Flow::go_on},
        BadRain{"raincell cell", "1 0\n0 0 0 0\n", "60 1\n1 1\n0 1\n", "",
                "RAINCELL.DAT LINE 3: GRID ELEMENT 0 IS OUTSIDE THE GRID", Flow::go_on},
        BadRain{"raincell count", "1 0\n0 0 0 0\n", "60 -4\n", "",
                "RAINCELL.DAT LINE 1: THE NUMBER OF RAINFALL INTERVALS MUST BE AT LEAST 1", Flow::go_on},
        BadRain{"raincell interval", "1 0\n0 0 0 0\n", "0 3\n", "",
                "RAINCELL.DAT LINE 1: THE RAINFALL INTERVAL LENGTH MUST BE GREATER THAN 0", Flow::go_on},
        BadRain{"raw row before series", "1 0\n0 0 0 0\n", "", "60 1\nR 1 2\nN 1\nR 1 1\n",
                "RainCellRaw.dat LINE 2: R RECORD BEFORE THE FIRST N RECORD", Flow::go_on},
        BadRain{"no gridded file", "1 0\n0 0 0 0\n", "", "", "NEEDS THE FILE RAINCELL.DAT OR THE FILES", Flow::go_on},
        BadRain{"unreadable distribution", "0 0\n2 0 0 0\nR 0 0\nR x 1\n", "", "",
                "*** THERE ARE POTENTIAL DATA ERROR(S) IN FILE RAIN.DAT", Flow::read_error_exit}),
    [](const auto& info) {
        // Spaces are not allowed in test names, so they become underscores, and the case names
        // must stay distinct after that change.
        std::string n = info.param.name;
        for (auto& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

}  // namespace
}  // namespace rivula::input::test
