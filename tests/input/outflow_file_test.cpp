// "OUTFLOW.DAT": floodplain and downstream-grid outflow nodes, time-stage
// nodes, channel outflow nodes, withdrawal cells as outflow nodes, and the
// outflow-node tables sized after the channel set-up.
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// The grid has 20 x 15 = 300 cells, so cell 250 used below exists. The default setup has only
// cells 1 to 9.
FloodplainSetup big_grid() {
    FloodplainSetup s;
    s.cols = 20;
    s.rows = 15;
    return s;
}

// An empty outflow text means that no "OUTFLOW.DAT" is written at all, which is how the case
// without the file is run. The caller owns the directory, so it can add other input files before
// the call and read the backup afterwards.
SectionRun run_outflow(const std::string& outflow, ProjectDir& dir, FloodplainSetup s = {},
                       const std::function<void(Model&)>& before = {}) {
    if (!outflow.empty()) dir.write("OUTFLOW.DAT", outflow);
    return run_section(dir, s, read_outflow_file, before);
}

TEST(OutflowFile, OutflowDownstreamAndStageNodes) {
    ProjectDir dir;
    auto s = big_grid();
    s.IBACKUP = 1;
    // O and N records are mixed on purpose. The nodes are 10, 12 and 14, of which the two O4
    // records also form downstream group 4. The first N record gives its cell as -250, and the
    // stages 90 and 99 lie below the ground of their cells.
    auto run = run_outflow("O 10\nO4 12\nN -250 0\nS 0 90\nS 5 105\nO4 14\nN 20 0\nS 0 99\n", dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& o = run.m().outflow;
    const auto& fp = run.m().floodplain;
    EXPECT_EQ(o.OUTFLOW_NODE_COUNT, 3);
    EXPECT_EQ(o.OUTFLOW_DS_NODE_COUNT[4], 2);
    ASSERT_EQ(o.OUTFLOW_DS_NODES[4].size(), 2u);
    EXPECT_EQ(o.OUTFLOW_DS_NODES[4](2), 14);
    // The cell table is longer than the node count: 3 nodes plus 1000 spare entries. Code that
    // loops over the nodes must therefore use OUTFLOW_NODE_COUNT, not the size of the table.
    EXPECT_EQ(o.OUTFLOW_NODE_CELL.size(), 3u + 1000u);
    EXPECT_EQ(o.OUTFLOW_NODE_CELL(2), 12);
    EXPECT_EQ(fp.OVR_OUTFLOW_NODE(12), 1);
    EXPECT_EQ(fp.OVR_OUTFLOW_NODE(11), 0);
    // Stage nodes: the absolute cell, n of 0.125, first stage raised to the ground above 0.
    ASSERT_EQ(o.STAGE_BC_COUNT, 2);
    EXPECT_EQ(o.TIMESTAGE_NODE(1), 250);
    EXPECT_EQ(fp.OVR_STAGE_NODE(250), 1);
    EXPECT_DOUBLE_EQ(fp.OVR_MANNING_N(250), 0.125);
    EXPECT_EQ(o.TIMESTAGE_PAIRS(1), 2);
    // The indices are node, row and column, with the stage in column 2. The 90 of cell 250 becomes
    // 102.5 and the 99 of cell 20 becomes 100.2, while 105 in the second row is already above the
    // ground and stays.
    EXPECT_FLOAT_EQ(o.TIMESTAGE_TABLE(1, 1, 2), 102.5f);
    EXPECT_FLOAT_EQ(o.TIMESTAGE_TABLE(1, 2, 2), 105.0f);
    EXPECT_FLOAT_EQ(o.TIMESTAGE_TABLE(2, 1, 2), 100.2f);
    // This array has one entry per grid cell, 300 here, and not one per stage node.
    EXPECT_EQ(o.OVR_STAGE_DEPTH_PREV.size(), 300u);
    // The backup keeps the stages as they were read, 90.000 and not the raised 102.5. It lists the
    // N records with their S rows before the O records, whatever their order in the input, and
    // writes O4 as a plain O.
    EXPECT_EQ(dir.read("OUTFLOW.BAC"),
              "N      -250    0\n"
              "S   0.000    90.000\n"
              "S   5.000   105.000\n"
              "N        20    0\n"
              "S   0.000    99.000\n"
              "O        10\n"
              "O        12\n"
              "O        14\n");
}

TEST(OutflowFile, StagesBelowGroundAtOrBelowSeaLevelAreListed) {
    ProjectDir dir;
    // The hook puts the beds of cells 3 and 5 below sea level, because ground above 0 would raise
    // the stage instead of listing the node.
    auto run = run_outflow("N 3 0\nS 0 -4\nS 1 -3.5\nN 5 0\nS 0 -4\n", dir, {}, [](Model& m) {
        m.grid.CELL_ELEV(3) = -3.0;
        m.grid.CELL_ELEV(5) = -2.0;
    });
    ASSERT_EQ(run.flow, Flow::go_on);
    const std::string header =
        "  WARNING: THE FOLLOWING TIME-STAGE ELEMENTS IN OUTFLOW.DAT HAVE AN ASSIGNED STAGE THAT WAS LESS THAN THE "
        "FLOODPLAIN OR CHANNEL BED ELEVATION THAT IS LESS THAN SEA LEVEL\n"
        "  THE STAGE WAS RESET TO THE BED ELEVATION\n"
        "\n"
        "       NODE   BED ELEVATION        STAGE\n"
        "\n";
    const std::string rows =
        "          3         -3.00         -4.00\n"
        "          3         -3.00         -4.00\n"
        "          5         -2.00         -4.00\n"
        "\n";
    EXPECT_TRUE(contains(run.chk, header + rows)) << run.chk;
    // The two searches would also agree if the header were absent, so this check depends on the
    // one above having found it.
    EXPECT_EQ(run.chk.find(header), run.chk.rfind(header));  // one header outside the check mode
    EXPECT_FLOAT_EQ(run.m().outflow.TIMESTAGE_TABLE(1, 1, 2), -4.0f);
    // The listing is a warning only and must not turn the run into one with a data error.
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
}

TEST(OutflowFile, WithdrawalCellsBecomeOutflowNodesWithoutTheFile) {
    ProjectDir dir;
    // Cell 8 is set before cell 4, yet the nodes come out as 4 and then 8, so the order is that of
    // the cell numbers. Kinds 2 and 4 become nodes, and kind 1 at cell 6 does not.
    auto run = run_outflow("", dir, {}, [](Model& m) {
        m.inflow.INFLOW_DIVERT_FLAG = 1;
        m.floodplain.OVR_INFLOW_KIND(8) = 4;
        m.floodplain.OVR_INFLOW_KIND(4) = 2;
        m.floodplain.OVR_INFLOW_KIND(6) = 1;
        m.floodplain.OVR_STAGE_NODE(2) = 1;
    });
    ASSERT_EQ(run.flow, Flow::go_on);
    const auto& o = run.m().outflow;
    EXPECT_EQ(o.OUTFLOW_NODE_COUNT, 2);
    EXPECT_EQ(o.OUTFLOW_NODE_CELL(1), 4);
    EXPECT_EQ(o.OUTFLOW_NODE_CELL(2), 8);
    // A withdrawal cell enters the node list without being marked in OVR_OUTFLOW_NODE.
    EXPECT_EQ(run.m().floodplain.OVR_OUTFLOW_NODE(4), 0);
    EXPECT_EQ(run.m().floodplain.OVR_STAGE_NODE(2), 0);  // cleared also without the file
}

TEST(OutflowFile, WithdrawalCellsFollowTheOutflowRecords) {
    ProjectDir dir;
    // Cell 2 has the lower number but still comes after cell 9: withdrawal cells are appended to
    // the nodes of the file, not merged into them by cell number.
    auto run = run_outflow("O 9\n", dir, {}, [](Model& m) {
        m.inflow.INFLOW_DIVERT_FLAG = 1;
        m.floodplain.OVR_INFLOW_KIND(2) = 2;
    });
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().outflow.OUTFLOW_NODE_COUNT, 2);
    EXPECT_EQ(run.m().outflow.OUTFLOW_NODE_CELL(1), 9);
    EXPECT_EQ(run.m().outflow.OUTFLOW_NODE_CELL(2), 2);
}

TEST(OutflowFile, ChannelOutflowNodeRatingAndTable) {
    ProjectDir dir;
    dir.write("CHAN.DAT", "");
    FloodplainSetup s;
    s.ICHANNEL = 1;
    s.IBACKUP = 1;
    // Node 5 gets three H rows and two T rows, while node 6 has no rows and must end with a count
    // of 0 instead of taking over those of node 5.
    auto run = run_outflow("K 5\nH 1 2 1.5\nH 2 3 1.6\nH 5 4 1.7\nT 0 0\nT 1.5 10\nK 6\n", dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& o = run.m().outflow;
    ASSERT_EQ(o.CHAN_OUTFLOW_COUNT, 2);
    EXPECT_EQ(o.KOUT(2), 6);
    EXPECT_EQ(o.CHAN_OUTFLOW_RATING_ROWS(1), 3);
    EXPECT_FLOAT_EQ(o.CHAN_OUTFLOW_TABLE_ROWS(1), 2.0f);
    EXPECT_FLOAT_EQ(o.CHAN_OUTFLOW_RATING(1, 3, 3), 1.7f);
    EXPECT_DOUBLE_EQ(o.CHAN_OUTFLOW_TABLE_Q(1, 2), 10.0);
    EXPECT_EQ(o.CHAN_OUTFLOW_RATING_ROWS(2), 0);
    const auto bac = lines_of(dir.read("OUTFLOW.BAC"));
    // The last line checked is index 5: one K line, three H lines and two T lines. The assertion
    // stops the test before a short backup is indexed past its end.
    ASSERT_GE(bac.size(), 6u);
    EXPECT_EQ(bac[0], "K         5");
    EXPECT_EQ(bac[1], "H      1.000     2.000     1.500");
    EXPECT_EQ(bac[5], " T     1.50       10.000");
}

TEST(OutflowFile, RainfallIsPlottedWhenNothingElseIs) {
    ProjectDir dir;
    auto run = run_outflow("O 9\n", dir, {}, [](Model& m) { m.control.IRAIN = 1; });
    EXPECT_EQ(run.m().inflow.INPLOT, 2);
}

TEST(OutflowFile, NothingToPlotStops) {
    ProjectDir dir;
    // No rainfall is switched on here, in contrast to the test above, and the reader leaves with
    // data_error_exit instead of going on with the error flag set.
    auto run = run_outflow("O 9\n", dir, {}, [](Model& m) { m.control.LGPLOT = 2; });
    EXPECT_EQ(run.flow, Flow::data_error_exit);
    EXPECT_TRUE(contains(run.chk, "ASSIGN THE RAIN.DAT FILE \n"));
}

struct BadOutflow {
    const char* name;
    const char* outflow;
    int ichannel;
    const char* message;
    Flow flow;
};
class OutflowBadInput : public ::testing::TestWithParam<BadOutflow> {};

TEST_P(OutflowBadInput, IsReportedWithoutACrash) {
    const auto& c = GetParam();
    ProjectDir dir;
    FloodplainSetup s;
    s.ICHANNEL = c.ichannel;
    if (c.ichannel == 1) dir.write("CHAN.DAT", "");
    auto run = run_outflow(c.outflow, dir, s);
    EXPECT_EQ(run.flow, c.flow) << c.name;
    EXPECT_TRUE(contains(run.chk, c.message)) << c.name << "\n" << run.chk;
    // Reported data errors let the reader go on, so the flag is the only trace left for the
    // caller. An unreadable value already shows in the returned flow, and the flag is not checked
    // then.
    if (c.flow == Flow::go_on) {
        EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutflowBadInput,
    ::testing::Values(
        BadOutflow{"outflow cell", "O 3\nO2 0\n", 0, "OUTFLOW.DAT LINE 2: GRID ELEMENT 0 IS OUTSIDE THE GRID (1 TO 9)",
                   Flow::go_on},
        BadOutflow{"stage cell", "N 12 0\nS 0 1\n", 0, "OUTFLOW.DAT LINE 1: GRID ELEMENT 12 IS OUTSIDE THE GRID",
                   Flow::go_on},
        BadOutflow{"stage row first", "S 0 1\nN 2 0\nS 0 1\n", 0, "OUTFLOW.DAT LINE 1: S ROW BEFORE THE FIRST N RECORD",
                   Flow::go_on},
        BadOutflow{"rating row first", "H 1 2 3\nK 2\n", 1, "OUTFLOW.DAT LINE 1: H ROW BEFORE THE FIRST K RECORD",
                   Flow::go_on},
        BadOutflow{"unreadable stage", "N 2 0\nS 0 x\n", 0, "IN FILE OUTFLOW.DAT", Flow::read_error_exit},
        BadOutflow{"unreadable outflow", "O 2\nO x\n", 0, "IN FILE OUTFLOW.DAT", Flow::read_error_exit}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the spaces of the case name
        // are replaced.
        std::string n = info.param.name;
        for (auto& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST(OutflowTables, SizedByTheOutflowNodesWhateverTheChannels) {
    ProjectDir dir;
    FloodplainSetup s;
    s.MUD = 1;
    dir.write("SED.DAT", "");
    dir.write("OUTFLOW.DAT", "O 3\nO 6\n");
    // The reader must run first, since the tables are sized by the node count it leaves: two O
    // records give two entries in each table.
    auto run = run_section(dir, s, [](Model& m) {
        EXPECT_EQ(read_outflow_file(m), Flow::go_on);
        return channel_infiltration_and_volumes(m);
    });
    const auto& o = run.m().outflow;
    EXPECT_EQ(o.MAX_OUTFLOW_Q.size(), 2u);
    EXPECT_EQ(o.OUTFLOW_WATER_VOL.size(), 2u);
    EXPECT_EQ(o.OUTFLOW_NODE_CONC.size(), 2u);
}

}  // namespace
}  // namespace rivula::input::test
