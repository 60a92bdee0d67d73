// "INFLOW.DAT": node blocks, times in days, bulking, the closing point, the
// first-pair warning, the plotted node, reservoirs, and the data errors.
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Feeds INFLOW.DAT texts to read_inflow_file and checks the hydrographs, reservoirs, messages and
// status it leaves in the model. run_inflow writes the file and runs the section with the switches
// in s, and the tests then look at the returned flow, the message text and the arrays. Points
// belong to the node record before them, so the order of the lines matters in these inputs.
// Several outcomes depend on the order of the steps as well: the echo shows values before
// conversion and bulking, and a later warning replaces the status of an earlier one.
SectionRun run_inflow(const std::string& inflow, ProjectDir& dir, FloodplainSetup s = {}) {
    dir.write("INFLOW.DAT", inflow);
    return run_section(dir, s, read_inflow_file);
}

// The leading 1 on the first line makes the times days. XCONC = 0.2 turns on bulking, and IBACKUP
// = 1 produces the echo that is compared at the end. The second block is of type 1, a withdrawal,
// which goes to a table of its own.
TEST(InflowFile, NodesInDaysBulkedReservoirsAndTheirEcho) {
    ProjectDir dir;
    FloodplainSetup s;
    s.IBACKUP = 1;
    s.XCONC = 0.2f;
    auto run = run_inflow(
        "1 0\n"
        "F 0 5\n"
        "H 0 0\n"
        "H 0.25 100\n"
        "H 1.5 200\n"
        "F 1 7\n"
        "H 0 0\n"
        "H 2 50\n"
        "R 3 105.3 0.03\n"
        "R 4 -105.3\n",
        dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& inf = run.m().inflow;
    EXPECT_EQ(run.m().input.INPUT_STATUS, 0);
    EXPECT_EQ(inf.INFLOW_NODE_COUNT, 2);
    ASSERT_EQ(inf.INFLOW_FP_NODE_COUNT, 2);
    EXPECT_EQ(inf.KHIN(1), 5);
    EXPECT_EQ(inf.KHIN(2), 7);
    EXPECT_EQ(inf.INFLOW_NPTS(1), 3);  // 36 hours cover the 24-hour run: no closing point
    // The indices are node, point, and 1 for time or 2 for discharge. Times are stored in hours:
    // 0.25 days becomes 6 and 1.5 days becomes 36.
    EXPECT_DOUBLE_EQ(inf.INFLOW_HYD(1, 2, 1), 6.0);
    EXPECT_DOUBLE_EQ(inf.INFLOW_HYD(1, 3, 1), 36.0);
    // Bulked by 1 / (1 - 0.2) after the echo.
    EXPECT_DOUBLE_EQ(inf.INFLOW_HYD(1, 3, 2), 200.0 * static_cast<double>(1.0f / 0.8f));
    // The withdrawal table: its times in hours too, its discharges as read.
    EXPECT_EQ(inf.INFLOW_NODE_TYPE(2), 1);
    EXPECT_DOUBLE_EQ(inf.INFLOW_DIVERT_TABLE(2, 2, 1), 48.0);
    // The bulking factor 1.25 must not touch withdrawals: this stays 50, while the 200 of the
    // inflow node becomes 250.
    EXPECT_DOUBLE_EQ(inf.INFLOW_DIVERT_TABLE(2, 2, 2), 50.0);
    EXPECT_EQ(inf.INFLOW_DIVERT_FLAG, 1);
    // The two kinds of node leave different marks on their cells, 1 for the inflow and 2 for the
    // withdrawal.
    EXPECT_EQ(run.m().floodplain.OVR_INFLOW_KIND(5), 1);
    EXPECT_EQ(run.m().floodplain.OVR_INFLOW_KIND(7), 2);
    // Reservoirs: n raised to 0.065; a missing n is 0.2; a negative surface is kept positive.
    ASSERT_EQ(inf.RESERVOIR_COUNT, 2);
    EXPECT_EQ(inf.RESERVOIR_CELL(2), 4);
    EXPECT_FLOAT_EQ(inf.RESERVOIR_N(1), 0.065f);
    EXPECT_FLOAT_EQ(inf.RESERVOIR_N(2), 0.2f);
    EXPECT_DOUBLE_EQ(inf.RESERVOIR_WSE(2), 105.3);
    // The sign of the entered surface is not lost when the value is made positive; the negative
    // entry of cell 4 sets this flag.
    EXPECT_EQ(inf.RESERVOIR_WSE_FROM_LEVEE, 1);
    EXPECT_EQ(inf.RESERVOIR_SWITCH, 1);
    // This array is sized by the grid of 9 cells and not by the two reservoirs, so it is indexed
    // by cell.
    EXPECT_EQ(inf.RESERVOIR_FILLED_FLAG.size(), 9u);
    EXPECT_TRUE(dir.exists("TOPO_RES.BAC"));
    EXPECT_TRUE(dir.exists("MANNINGS_N_RES.BAC"));
    // The echo keeps the input as typed: days, unbulked discharges, a roughness of 0.030 and the
    // negative surface. Writing it after the conversions would break this comparison.
    EXPECT_EQ(dir.read("INFLOW.BAC"),
              "        1        0\n"
              " F     0        5\n"
              " H       0.00      0.00\n"
              " H       0.25    100.00\n"
              " H       1.50    200.00\n"
              " F     1        7\n"
              " H       0.00      0.00\n"
              " H       2.00     50.00\n"
              " R        3    105.30   0.030\n"
              " R        4   -105.30\n");
}

// Expected number of points, time of the last one in hours, and whether the warning about the
// short hydrograph is due.
struct ClosingCase {
    const char* name;
    const char* inflow;
    int npts;
    double last_hours;
    bool warned;
};
class InflowClosingPoint : public ::testing::TestWithParam<ClosingCase> {};

// The run lasts 12 hours. A hydrograph that ends earlier gets one more point at the end of the run
// with its last discharge, so 40 is expected in every case, with or without the added point.
TEST_P(InflowClosingPoint, ExtendsHydrographsShorterThanTheRun) {
    const auto& c = GetParam();
    ProjectDir dir;
    FloodplainSetup s;
    s.SIMUL = 12.0;
    auto run = run_inflow(c.inflow, dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << c.name;
    const auto& inf = run.m().inflow;
    ASSERT_EQ(inf.INFLOW_NPTS(1), c.npts) << c.name;
    EXPECT_DOUBLE_EQ(inf.INFLOW_HYD(1, c.npts, 1), c.last_hours) << c.name;
    EXPECT_DOUBLE_EQ(inf.INFLOW_HYD(1, c.npts, 2), 40.0) << c.name;
    EXPECT_EQ(contains(run.chk, "  WARNING:  THE TOTAL SIMULATION TIME OF THE MODEL EXCEEDS THE HYDROGRAPH DURATION\n"
                                "     FOR GRID ELEMENT:          2\n\n"
                                "THE LAST HYDROGRAPH DISCHARGE ENTRY IS CONTINUED UNTIL THE END OF THE FLOOD SIMULATION"),
              c.warned)
        << c.name << run.chk;
    EXPECT_EQ(run.m().input.INPUT_STATUS, c.warned ? 12 : 0) << c.name;
}

// The first hydrograph ends at 10 hours and gets a third point at 12. The second ends exactly at
// 12, which is long enough, so it keeps two points and gives no warning. In the third, 0.4 days is
// 9.6 hours: the comparison with the run time must follow the conversion to hours.
INSTANTIATE_TEST_SUITE_P(Cases, InflowClosingPoint,
                         ::testing::Values(ClosingCase{"hours", "0 0\nF 0 2\nH 0 0\nH 10 40\n", 3, 12.0, true},
                                           ClosingCase{"exact", "0 0\nF 0 2\nH 0 0\nH 12 40\n", 2, 12.0, false},
                                           ClosingCase{"days", "1 0\nF 0 2\nH 0 0\nH 0.4 40\n", 3, 12.0, true}));

// The hydrograph has both faults, a first discharge of 5 at time 0 and an end at 10 hours in a
// 12-hour run. The closing point sets status 12 and the first-pair check then sets 7, so the final
// status shows which one ran last.
TEST(InflowFile, FirstPairWarningComesAfterTheClosingPoint) {
    ProjectDir dir;
    FloodplainSetup s;
    s.SIMUL = 12.0;
    auto run = run_inflow("0 0\nF 0 2\nH 0 5\nH 10 40\n", dir, s);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_TRUE(contains(run.chk, "  WARNING:  THE FIRST PAIR OF THE FLOODPLAIN HYDROGRAPH FOR NODE:         2\n"
                                  "     SHOULD BE 0.  0. TO INTERPOLATE THE FIRST TIMESTEP\n"
                                  "     UNLESS YOU WANT A NONZERO DISCHARGE AT ZERO TIME"));
    EXPECT_EQ(run.m().input.INPUT_STATUS, 7);  // the later warning stands
}

// An "R" line in the middle must not be taken as the end of the node blocks. The block of cell 3
// after it has to arrive as node 2 with its own points, and the reservoir itself is kept. The
// unusual order gives a warning, not a data error.
TEST(InflowFile, ReservoirBetweenNodeBlocksDoesNotHideTheLaterBlocks) {
    ProjectDir dir;
    auto run = run_inflow("0 0\nF 0 1\nH 0 0\nH 24 10\nR 2 100\nF 0 3\nH 0 0\nH 24 5\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& inf = run.m().inflow;
    ASSERT_EQ(inf.INFLOW_FP_NODE_COUNT, 2);
    EXPECT_EQ(inf.KHIN(2), 3);
    EXPECT_DOUBLE_EQ(inf.INFLOW_HYD(2, 2, 2), 5.0);
    EXPECT_EQ(inf.RESERVOIR_CELL(1), 2);
    EXPECT_TRUE(contains(run.chk, "WARNING: RESERVOIR (R) LINES STAND BETWEEN THE INFLOW NODE BLOCKS"));
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
}

// When the file begins with an "R" line there is no record with the time unit and plotted cell.
// Taking the first line for that record would lose the reservoir. Without nodes the node arrays
// stay empty, so their size must be checked before they are indexed.
TEST(InflowFile, OnlyReservoirsReadsNoFirstRecord) {
    ProjectDir dir;
    auto run = run_inflow("R 6 103.5\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    const auto& inf = run.m().inflow;
    EXPECT_EQ(inf.INFLOW_NODE_COUNT, 0);
    EXPECT_TRUE(inf.KHIN.empty());
    EXPECT_EQ(inf.RESERVOIR_CELL(1), 6);
    EXPECT_FLOAT_EQ(inf.RESERVOIR_N(1), 0.2f);
}

// The points run from 0 to 34.99 hours with the discharge equal to the index, so the last value,
// 3499, proves that nothing was cut off or shifted. The default run is shorter than that, so no
// closing point changes the count.
TEST(InflowFile, ALongHydrographIsTakenWhole) {
    ProjectDir dir;
    std::string inflow = "0 0\nF 0 4\n";
    for (int i = 0; i < 3500; ++i) inflow += "H " + std::to_string(i * 0.01) + " " + std::to_string(i) + "\n";
    auto run = run_inflow(inflow, dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().inflow.INFLOW_NPTS(1), 3500);
    EXPECT_DOUBLE_EQ(run.m().inflow.INFLOW_HYD(1, 3500, 2), 3499.0);
}

// Both "C" records must be reported before the run ends, so the stop takes effect after the
// records are read and not at the first one.
TEST(InflowFile, ChannelNodeWithoutChannelsStopsWithStatus1) {
    ProjectDir dir;
    auto run = run_inflow("0 0\nC 0 2\nH 0 0\nC 0 3\nH 0 0\n", dir);
    EXPECT_EQ(run.flow, Flow::status_1_end);
    const std::string text =
        "  *** STOP *** AN INFLOW HYDROGRAPH HAS BEEN ASSIGNED TO A CHANNEL ELEMENT (C-LINE IN INFLOW.DAT) AND THERE IS "
        "NO CHANNEL COMPONENT (ICHANNEL = 0 IN CONT.DAT).";
    const auto first = run.chk.find(text);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(run.chk.find(text, first + 1), std::string::npos);  // once per record
}

// Channel nodes are counted apart from floodplain nodes: cell 6 becomes channel node 1, and cell 1
// is still the first entry of KHIN although its block comes second. The channel hydrograph starts
// at 2 and not at 0, which brings the channel form of the first-pair warning.
TEST(InflowFile, ChannelNodesAreKeptForTheChannels) {
    ProjectDir dir;
    dir.write("CHAN.DAT", "");
    FloodplainSetup s;
    s.ICHANNEL = 1;
    auto run = run_inflow("0 0\nC 0 6\nH 0 2\nH 30 5\nF 0 1\nH 0 0\nH 30 1\n", dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& inf = run.m().inflow;
    EXPECT_EQ(inf.CHAN_INFLOW_COUNT, 1);
    EXPECT_EQ(inf.CHAN_INFLOW_NODE(1), 6);
    EXPECT_EQ(inf.CHAN_INFLOW_NPTS(1), 2);
    EXPECT_EQ(run.m().floodplain.INFLOW_NODE_FLAG(6), 1);
    EXPECT_EQ(inf.KHIN(1), 1);
    EXPECT_TRUE(contains(run.chk, "  WARNING:  THE FIRST PAIR OF THE HYDROGRAPH FOR CHANNEL ELEMENT:         6"));
}

// The plotted cell 5 does have a node, but all its discharges are 0. Having a block is therefore
// not enough when LGPLOT is 2.
TEST(InflowFile, PlottedNodeNeedsDischarge) {
    ProjectDir dir;
    FloodplainSetup s;
    s.LGPLOT = 2;
    auto run = run_inflow("0 5\nF 0 5\nH 0 0\nH 30 0\n", dir, s);
    EXPECT_EQ(run.flow, Flow::status_1_end);
    EXPECT_TRUE(contains(run.chk, "  *** STOP *** NO INFLOW DISCHARGE SPECIFIED FOR THE INFLOW ELEMENT        5\n"));
}

// The index counts the node blocks in file order, so cell 5 in the second block gives 2, while the
// cell number is stored separately.
TEST(InflowFile, PlottedNodeIsChosen) {
    ProjectDir dir;
    FloodplainSetup s;
    s.LGPLOT = 2;
    auto run = run_inflow("0 5\nF 0 3\nH 0 0\nH 30 1\nF 0 5\nH 0 0\nH 30 7\n", dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    EXPECT_EQ(run.m().inflow.INPLOT, 0);
    EXPECT_EQ(run.m().inflow.INFLOW_PLOT_FP_CELL, 5);
    EXPECT_EQ(run.m().inflow.DISPLAY_PLOT_NODE_INDEX, 2);
}

// The two mismatches between LGPLOT and the plotted cell are treated differently. Graphics without
// a chosen cell end the run.
TEST(InflowFile, DisplayChoiceMessages) {
    {
        ProjectDir dir;
        FloodplainSetup s;
        s.LGPLOT = 2;
        auto run = run_inflow("0 0\nF 0 3\nH 0 0\nH 30 1\n", dir, s);
        EXPECT_EQ(run.flow, Flow::status_1_end);
        EXPECT_TRUE(contains(run.chk, "  *** STOP *** IF DISPLAYING THE FLOOD GRAPHICS - LGPLOT = 2 IN CONT.DAT - THEN "
                                      "IDEPLT MUST BE GREATER THAN ZERO IN INFLOW.DAT"));
    }
    {
        ProjectDir dir;
        FloodplainSetup s;
        s.IBACKUP = 1;
        auto run = run_inflow("0 3\nF 0 3\nH 0 0\nH 30 1\n", dir, s);
        EXPECT_EQ(run.flow, Flow::go_on);
        EXPECT_TRUE(contains(run.chk, "  WARNING: IF ONLY WRITING TEXT OUTPUT TO SCREEN - NO FLOOD GRAPHICS"));
        // A chosen cell without graphics gives a warning and is reset to 0. The echo already shows
        // the 0 in place of the 3 that was entered, so the reset comes before the first line is
        // echoed.
        EXPECT_EQ(lines_of(dir.read("INFLOW.BAC")).at(0), "        0        0");
        EXPECT_EQ(run.m().inflow.INFLOW_PLOT_FP_CELL, 0);
    }
}

// The peak is divided by the surface area of the cell: 200000 at a ratio of 20 means an area of
// 10000. The result is a warning with status 25, and the reading goes on.
TEST(InflowFile, HighPeakDischargePerAreaWarns) {
    ProjectDir dir;
    auto run = run_inflow("0 0\nF 0 3\nH 0 0\nH 30 200000\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_TRUE(contains(run.chk, "     Qpeak/Asurf =   20.000 cfs/sq.ft. or cms/sq.m."));
    EXPECT_EQ(run.m().input.INPUT_STATUS, 25);
}

// The inflow is in cell 3 both times. With the street in cell 4 no inflow node has a street and
// the section ends with a data error; with the street in cell 3 the same file is accepted.
TEST(InflowFile, StreetInflowNeedsANodeOnAStreet) {
    for (const int street_cell : {4, 3}) {
        ProjectDir dir;
        dir.write("INFLOW.DAT", "0 0\nF 0 3\nH 0 0\nH 30 1\n");
        FloodplainSetup s;
        // The last argument prepares the model with the street data that the inflow check depends
        // on, since no street file is read here. The array has one entry per cell of the 9-cell
        // grid, 0 where there is no street.
        auto run = run_section(dir, s, read_inflow_file, [street_cell](Model& m) {
            m.street.STREET_ELEMENT_COUNT = 1;
            m.street.ISTRFLO = 1;
            m.street.STR_ELEMENT_OF_CELL.assign(9, 0);
            m.street.STR_ELEMENT_OF_CELL(street_cell) = 1;
        });
        const bool missing = street_cell != 3;
        EXPECT_EQ(run.flow, missing ? Flow::data_error_exit : Flow::go_on) << street_cell;
        EXPECT_EQ(contains(run.chk, "  IF ISTRFLO IN STREET.DAT IS SET TO 1, THEN AT LEAST ONE INFLOW NODE MUST HAVE A "
                                    "STREET IN IT"),
                  missing)
            << street_cell;
    }
}

// The expected flow is part of each case because the errors end in different ways. ichannel comes
// last with a default so that cases without channels can leave it out.
struct BadInflow {
    const char* name;
    const char* inflow;
    int mud;
    const char* message;
    Flow flow;
    int ichannel = 0;  // the project has channels
};
class InflowBadInput : public ::testing::TestWithParam<BadInflow> {};

// A mudflow case gets an empty SED.DAT alongside its input. The data error flag is checked when
// the reading goes on, since it is then what keeps the error from being forgotten.
TEST_P(InflowBadInput, IsReportedWithoutACrash) {
    const auto& c = GetParam();
    ProjectDir dir;
    FloodplainSetup s;
    s.MUD = c.mud;
    s.ICHANNEL = c.ichannel;
    if (c.mud == 1) dir.write("SED.DAT", "");
    auto run = run_inflow(c.inflow, dir, s);
    EXPECT_EQ(run.flow, c.flow) << c.name;
    EXPECT_TRUE(contains(run.chk, c.message)) << c.name << "\n" << run.chk;
    if (c.flow == Flow::go_on) {
        EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1) << c.name;
    }
}

// A bad cell in a node record ends the section, while a bad reservoir cell is flagged and reading
// goes on. The channel withdrawal needs channels switched on; otherwise its "C" record would meet
// the stop for a missing channel component. Unreadable numbers end with read_error_exit, in a
// point as well as in a reservoir line.
INSTANTIATE_TEST_SUITE_P(
    Cases, InflowBadInput,
    ::testing::Values(
        BadInflow{"cell zero", "0 0\nF 0 0\nH 0 0\n", 0,
                  "  *** STOP *** NO INFLOW DISCHARGE SPECIFIED FOR THE INFLOW ELEMENT\n", Flow::end_of_program},
        BadInflow{"cell outside", "0 0\nF 0 50\nH 0 0\nH 30 1\n", 0,
                  "INFLOW.DAT LINE 2: GRID ELEMENT 50 IS OUTSIDE THE GRID (1 TO 9)", Flow::data_error_exit},
        BadInflow{"reservoir cell outside", "R 10 100\n", 0,
                  "INFLOW.DAT LINE 1: GRID ELEMENT 10 IS OUTSIDE THE GRID (1 TO 9)", Flow::go_on},
        BadInflow{"node type", "0 0\nF 5 2\nH 0 0\n", 0, "INFLOW.DAT LINE 2: THE NODE TYPE 5 IS NOT 0, 1, 2 OR 3",
                  Flow::data_error_exit},
        BadInflow{"point before a node", "0 0\nH 0 0\nF 0 2\nH 0 0\nH 30 1\n", 0,
                  "INFLOW.DAT LINE 2: H RECORD WITHOUT AN INFLOW NODE", Flow::data_error_exit},
        BadInflow{"withdrawal in mudflow", "0 0\nF 1 2\nH 0 0\nH 30 1\n", 1,
                  "INFLOW.DAT LINE 2: A WITHDRAWAL NODE (TYPE 1 OR 3) CANNOT BE USED IN A MUDFLOW SIMULATION",
                  Flow::data_error_exit},
        // a channel withdrawal is refused like a floodplain one: a mudflow
        // project has no withdrawal that could carry the mixture away
        BadInflow{"channel withdrawal in mudflow", "0 0\nC 3 2\nH 0 0\nH 30 1\n", 1,
                  "INFLOW.DAT LINE 2: A WITHDRAWAL NODE (TYPE 1 OR 3) CANNOT BE USED IN A MUDFLOW SIMULATION",
                  Flow::data_error_exit, 1},
        BadInflow{"unreadable point", "0 0\nF 0 2\nH 0 x\n", 0, "IN FILE INFLOW.DAT", Flow::read_error_exit},
        BadInflow{"unreadable reservoir", "0 0\nF 0 2\nH 0 0\nH 30 1\nR 3 high 0.1\n", 0, "IN FILE INFLOW.DAT",
                  Flow::read_error_exit}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Blanks are not allowed in GoogleTest parameter names, so they become underscores; two
        // names that differ in nothing else would then collide.
        for (auto& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

}  // namespace
}  // namespace rivula::input::test
