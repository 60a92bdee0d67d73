// Storm-drain inlets and outfalls against inflow and outflow nodes, levees,
// blocked cells, structures and channel interior cells, and the channel
// reader's cross-check of bank cells.
#include "channel/channel_reader.h"
#include "stormdrain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Inlets "IN1".. at `inlets`, outfalls "OUT1".. at `outfalls`.
void put_nodes(Model& m, const std::vector<int>& inlets, const std::vector<int>& outfalls) {
    auto& sd = m.stormdrain;
    // A test that needs the storm drain off must not call this helper, because it turns the switch
    // on whatever the node lists hold.
    m.control.SWMM_SWITCH = 1;
    // The checks write their messages to this unit, so it is opened before any of them runs; the
    // tests read the text back under the same file name.
    EXPECT_TRUE(m.files.open(stormdrain::STORMDRAIN_CHK_UNIT, "STORMDRAIN_ERROR.CHK", records::OpenMode::replace).ok());
    sd.SWMM_NINLETS = static_cast<int>(inlets.size());
    // Sizing by the list lets an empty list stand for no inlets, as the channel interior test
    // does.
    sd.SWMM_INLET_CELL.assign(inlets.size(), 0);
    sd.SWMM_INLET_NAME.assign(inlets.size(), "");
    for (std::size_t i = 0; i < inlets.size(); ++i) {
        // These arrays are indexed from 1 while the vector starts at 0, so inlets {5, 6} become
        // entry 1 = cell 5 "IN1" and entry 2 = cell 6 "IN2". The expected texts rely on these
        // names.
        sd.SWMM_INLET_CELL(static_cast<long>(i) + 1) = inlets[i];
        sd.SWMM_INLET_NAME(static_cast<long>(i) + 1) = "IN" + std::to_string(i + 1);
    }
    sd.SWMM_NOUTFALLS = static_cast<int>(outfalls.size());
    sd.SWMM_OUTFALL_CELL.assign(outfalls.size(), 0);
    sd.SWMM_OUTFALL_NAME.assign(outfalls.size(), "");
    for (std::size_t o = 0; o < outfalls.size(); ++o) {
        sd.SWMM_OUTFALL_CELL(static_cast<long>(o) + 1) = outfalls[o];
        sd.SWMM_OUTFALL_NAME(static_cast<long>(o) + 1) = "OUT" + std::to_string(o + 1);
    }
}

TEST(StormDrainConflicts, AnInflowNodeOnAnInletCellEndsTheProgram) {
    ProjectDir dir;
    dir.write("INFLOW.DAT", "1 0\nF 0 5\nH 0 0\nH 1 100\n");
    // Cell 5 carries the inflow node of the F record, two inlets and one outfall, so one node
    // meets three conflicts.
    auto run = run_section(dir, {}, read_inflow_file, [](Model& m) { put_nodes(m, {5, 5}, {5}); });
    EXPECT_EQ(run.flow, Flow::end_of_program);
    const std::string chk = dir.read("STORMDRAIN_ERROR.CHK");
    // Comparing the whole file fixes the number and order of the messages: one for each of the two
    // inlets, then the outfall. The program may therefore end only after every match on the cell
    // is written, not at the first.
    EXPECT_EQ(chk,
              "\n   THERE IS AN INFLOW NODE AND A STORM DRAIN INLET ASSIGNED TO GRID CELL:         5\n\n"
              "\n   THERE IS AN INFLOW NODE AND A STORM DRAIN INLET ASSIGNED TO GRID CELL:         5\n\n"
              "\n   THERE IS AN INFLOW NODE AND A STORM DRAIN OUTFALL ASSIGNED TO GRID CELL:         5\n\n");
}

TEST(StormDrainConflicts, InTheCheckModeEveryMatchIsLoggedAndTheReadingGoesOn) {
    ProjectDir dir;
    FloodplainSetup s;
    s.check_mode = true;
    dir.write("INFLOW.DAT", "1 0\nF 0 5\nH 0 0\nH 1 100\n");
    auto run = run_section(dir, s, read_inflow_file, [](Model& m) { put_nodes(m, {5}, {5}); });
    EXPECT_EQ(run.flow, Flow::go_on);
    // The conflicting node is still stored and counted, which shows that the reader really went on
    // past the conflict.
    EXPECT_EQ(run.m().inflow.INFLOW_FP_NODE_COUNT, 1);
    const std::string debug = dir.read("DEBUG_TEST.OUT");
    EXPECT_EQ(count_of(debug, "There is an inflow node and a storm drain inlet assigned to grid cell"), 1);
    EXPECT_EQ(count_of(debug, "There is an inflow node and a storm drain outfall assigned to grid cell"), 1);
}

TEST(StormDrainConflicts, AnOutflowNodeOnAnOutfallCellEndsTheProgramAfterTheScan) {
    ProjectDir dir;
    // Cell 7 is named twice, once by the O record and once with a minus sign by the N record,
    // whereas cell 3 is named once.
    dir.write("OUTFLOW.DAT", "O 3\nO 7\nN -7 0\nS 0 101\n");
    auto run = run_section(dir, {}, read_outflow_file, [](Model& m) { put_nodes(m, {3}, {7}); });
    EXPECT_EQ(run.flow, Flow::end_of_program);
    const std::string chk = dir.read("STORMDRAIN_ERROR.CHK");
    EXPECT_EQ(count_of(chk, "THERE IS AN OUTFLOW NODE AND A STORM DRAIN INLET ASSIGNED TO GRID CELL:         3"), 1);
    // The count of two matches the two records that name cell 7. The second message could not
    // appear if the scan stopped at its first conflict.
    EXPECT_EQ(count_of(chk, "THERE IS AN OUTFLOW NODE AND A STORM DRAIN OUTFALL ASSIGNED TO GRID CELL:         7"), 2);
}

TEST(StormDrainConflicts, LeveesBlockedCellsAndStructuresAreWarnings) {
    ProjectDir dir;
    auto mp = floodplain_model(dir, {});
    Model& m = *mp;
    // The inlets are IN1 on cell 2 and IN2 on cell 4, and the outfall is on cell 6; the levee,
    // area and structure data below are placed to hit these cells.
    put_nodes(m, {2, 4}, {6});
    m.control.LEVEE_SWITCH = 1;
    // Nine entries cover the 3 x 3 grid. Zero means no levee, and a nonzero entry such as the 1
    // and 2 below marks a cell that has one.
    m.levee.LEVEE_OF_CELL.assign(9, 0);
    m.levee.LEVEE_OF_CELL(4) = 1;
    m.levee.LEVEE_OF_CELL(6) = 2;
    m.control.ARF_SWITCH = 1;
    m.floodplain.OVR_SURFACE_AREA.fill(10000.0);
    // A surface area of exactly zero is what makes a cell completely blocked; the other eight keep
    // 10000 and must give no message.
    m.floodplain.OVR_SURFACE_AREA(2) = 0.0;
    m.control.HYDSTR_SWITCH = 1;
    m.structures.HYDSTR_COUNT = 1;
    // The structure takes in water on the outfall's cell 6 and releases it on the inlet's cell 2,
    // so both of its ends have to be compared with the storm-drain nodes.
    m.structures.HYDSTR_INFLOW_NODE.assign(1, 6);
    m.structures.HYDSTR_OUTFLOW_NODE.assign(1, 2);
    EXPECT_EQ(stormdrain_conflicts(m), Flow::go_on);
    // These conflicts are warnings only: the flow goes on and the error flag stays clear, unlike
    // an inflow or outflow node on the same cell.
    EXPECT_EQ(m.input.check.DATA_ERROR_FLAG, 0);
    // The files are closed before the text is read back, so that buffered output has reached the
    // disk.
    m.files.close_all();
    EXPECT_EQ(dir.read("STORMDRAIN_ERROR.CHK"),
              "\n   THERE IS A LEVEE AND A STORM DRAIN INLET ASSIGNED TO GRID CELL:         4\n\n"
              "\n   THERE IS A LEVEE AND A STORM DRAIN OUTFALL ASSIGNED TO GRID CELL:         6\n\n"
              "\n   THERE IS A STORM DRAIN INLET OR OUTFALL ASSIGNED TO COMPLETELY BLOCKED GRID CELL:         2\n\n"
              "\n   THERE IS A HYDRAULIC STRUCTURE AND A STORM DRAIN INLET ASSIGNED TO GRID CELL:         2\n\n"
              "\n   THERE IS A HYDRAULIC STRUCTURE AND A STORM DRAIN OUTFALL ASSIGNED TO GRID CELL:         6\n\n");
}

TEST(StormDrainConflicts, AnOutfallInAChannelInteriorCellStopsAfterTheChecks) {
    ProjectDir dir;
    auto mp = floodplain_model(dir, {});
    Model& m = *mp;
    put_nodes(m, {}, {5, 5});
    const StormDrainNodesOfCell outfalls = stormdrain_nodes_of_cells(m.stormdrain.SWMM_OUTFALL_CELL, 2);
    // The caller owns this flag and passes the same variable to each call, so the heading comes
    // out once for the whole scan. A fresh flag for each element would repeat it.
    bool heading = false;
    stormdrain_outfalls_in_channel_interior(m, outfalls, 5, heading);
    // Cell 6 has no outfall, so this call must add neither a line nor a second heading; the two
    // rows expected below are the two outfalls sharing cell 5.
    stormdrain_outfalls_in_channel_interior(m, outfalls, 6, heading);
    // Here the error flag is set, where the levee and structure conflicts leave it at 0.
    EXPECT_EQ(m.input.check.DATA_ERROR_FLAG, 1);
    m.files.close_all();
    EXPECT_EQ(dir.read("STORMDRAIN_ERROR.CHK"),
              "\n  THE FOLLOWING STORM DRAIN OUTFALL NODES ARE IN CHANNEL INTERIOR ELEMENTS, RE-ASSIGN TO THE "
              "CHANNEL ELEMENTS IN CHAN.DAT\n\n"
              "                  5\n"
              "                  5\n");
}

// The channel reader's cross-check: inlets on bank cells and outfalls on
// channel elements or right banks, in element order, each scan headed once.
TEST(StormDrainChannelCrossCheck, BankCellsAndChannelElements) {
    ProjectDir dir;
    auto mp = floodplain_model(dir, {});
    Model& m = *mp;
    // IN1 lies on the left bank of element 2, IN2 and OUT2 on its right bank, and OUT1 on element
    // 1. IN3 on cell 9 touches no channel cell and must not appear.
    put_nodes(m, {5, 6, 9}, {4, 6});
    auto& ch = m.channel;
    ch.CHAN_ELEMENT_COUNT = 2;
    ch.CHAN_LEFT_BANK_CELL.assign(2, 0);
    ch.CHAN_RIGHT_BANK_CELL.assign(2, 0);
    ch.CHAN_GRID_ELEMENT.assign(2, 0);
    ch.CHAN_LEFT_BANK_CELL(1) = 4;
    ch.CHAN_LEFT_BANK_CELL(2) = 5;
    ch.CHAN_GRID_ELEMENT(1) = 4;
    ch.CHAN_GRID_ELEMENT(2) = 5;
    ch.CHAN_RIGHT_BANK_CELL(2) = 6;  // element 1 has no separate right bank
    channel::check_stormdrain_nodes(m);
    // This check reports to ERROR.CHK, which belongs to the check object, so that object is closed
    // rather than the storm-drain unit opened by the helper.
    m.input.check.close();
    const std::string chk = dir.read("ERROR.CHK");
    const std::string expected =
        "\n  ERROR:  THE FOLLOWING STORM DRAIN INLET NODES ARE CHANNEL LEFT BANK ELEMENTS IN CHAN.DAT, PLEASE "
        "REVISE THE STORM DRAIN INLET NODE LOCATION\n\n"
        "                  5     IN1                                     \n"
        "\n  ERROR:  THE FOLLOWING STORM DRAIN OUTFALL NODES ARE CHANNEL RIGHT BANK ELEMENTS IN CHANBANK.DAT, "
        "PLEASE REVISE THE STORM DRAIN INLET NODE LOCATION\n\n"
        "                  6     IN2                                     \n"
        "\n  WARNING:  THE FOLLOWING STORM DRAIN OUTFALL NODES ARE CHANNEL ELEMENTS IN CHAN.DAT, IF THIS IS NOT "
        "INTENDED PLEASE REVISE THE STORM DRAIN OUTFALL NODE\n\n"
        "                  4     OUT1                                    \n"
        "\n  ERROR:  THE FOLLOWING STORM DRAIN OUTFALL NODES ARE CHANNEL RIGHT BANK ELEMENTS IN CHANBANK.DAT, "
        "PLEASE REVISE THE STORM DRAIN OUTFALL NODE TO THE LEFT BANK ELEMENT\n\n"
        "                  6     OUT2                                    \n"
        "\n";
    // Only this block has to be present, whatever else the file holds. Since it is one unbroken
    // string, the order of the four scans and the closing blank line are fixed too.
    EXPECT_NE(chk.find(expected), std::string::npos) << chk;
    EXPECT_EQ(m.input.check.DATA_ERROR_FLAG, 0);
}

TEST(StormDrainChannelCrossCheck, NothingWithoutTheStormDrain) {
    ProjectDir dir;
    auto mp = floodplain_model(dir, {});
    Model& m = *mp;
    m.channel.CHAN_ELEMENT_COUNT = 1;
    // A left bank cell is given, but put_nodes is not called, so the check must write nothing
    // about the storm drain.
    m.channel.CHAN_LEFT_BANK_CELL.assign(1, 5);
    channel::check_stormdrain_nodes(m);
    m.input.check.close();
    EXPECT_EQ(dir.read("ERROR.CHK").find("STORM DRAIN"), std::string::npos);
}

}  // namespace
}  // namespace rivula::input::test
