// The downstream grid transfer: equal, coarser and finer downstream grids, the
// volumes sent, the messages, and an inflow file a downstream project reads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/floodplain_fixture.h"
#include "outflow/downstream_grids.h"
#include "outflow_fixture.h"

namespace rivula::testing {
namespace {

// A coordinate file of cols x rows cells of side `size`, numbered row by row,
// the first centre at (x0, y0) and rows going south.
std::string cadpts(int cols, int rows, double size, double x0, double y0) {
    std::string s;
    int k = 0;
    char buf[96];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            std::snprintf(buf, sizeof buf, "%d %.3f %.3f\n", ++k, x0 + c * size, y0 - r * size);
            s += buf;
        }
    }
    return s;
}

std::string f_line(int cell) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "F          0          %14d", cell);
    return buf;
}

std::string h_line(double t, double q) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "H%16.2f%16.3f", t, q);
    return buf;
}

std::string first_line(int cell) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0       %10d", cell);
    return buf;
}

std::string pair_line(int up, int down) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%9d      %9d", up, down);
    return buf;
}

const std::vector<double> SERIES = {0.0, 4.0, 8.0, 2.0};  // interval 0.5 h, end 2 h

TEST(DownstreamGrids, EqualGridsEachRowIsTheNodesDischarge) {
    OutflowRig rig(3, 3, 10.0f);
    rig.scratch_files({{5, SERIES}, {9, SERIES}}, 0.5, 2.0);
    rig.system(1, {5, 9});
    rig.dir.write("CADPTS_DS1.DAT", cadpts(3, 3, 10.0, 0.0, 0.0));
    rig.run();
    EXPECT_EQ(text_lines(rig.dir.read("Inflow1_DS.DAT")),
              (std::vector<std::string>{first_line(5), f_line(5), h_line(0, 0), h_line(0.5, 0), h_line(1.0, 4),
                                        h_line(1.5, 8), h_line(2.0, 2), f_line(9), h_line(0, 0), h_line(0.5, 0),
                                        h_line(1.0, 4), h_line(1.5, 8), h_line(2.0, 2)}));
    EXPECT_EQ(text_lines(rig.dir.read("Ups-Dows-Connectivity_DS1.OUT")),
              (std::vector<std::string>{pair_line(5, 5), pair_line(9, 9)}));
    // The volume sent: the sum of q x 3600 x the output interval over the rows of both nodes.
    EXPECT_DOUBLE_EQ(rig.m->outflow.OUTFLOW_DS_VOLUME[1], 2.0 * (0 + 4 + 8 + 2) * 3600.0 * 0.5);
}

TEST(DownstreamGrids, ConstantOutflowSendsTheNodesVolume) {
    OutflowRig rig(3, 3, 10.0f);
    const std::vector<double> constant(8, 3.25);
    rig.scratch_files({{5, constant}}, 0.25, 2.0);
    rig.system(1, {5});
    rig.dir.write("CADPTS_DS1.DAT", cadpts(3, 3, 10.0, 0.0, 0.0));
    rig.run();
    // 3.25 cfs for two hours.
    EXPECT_NEAR(rig.m->outflow.OUTFLOW_DS_VOLUME[1], 3.25 * 2.0 * 3600.0, 1.0e-6);
}

TEST(DownstreamGrids, CentreOnASharedEdgeGoesToTheFirstCellInFileOrder) {
    OutflowRig rig(3, 3, 10.0f);
    rig.scratch_files({{5, SERIES}}, 0.5, 2.0);
    rig.system(1, {5});
    // Downstream cells shifted by half a cell: the upstream centre (10, -10) is a shared corner.
    rig.dir.write("CADPTS_DS1.DAT", cadpts(3, 3, 10.0, 5.0, -5.0));
    rig.run();
    EXPECT_EQ(text_lines(rig.dir.read("Ups-Dows-Connectivity_DS1.OUT")), (std::vector<std::string>{pair_line(5, 1)}));
    EXPECT_EQ(text_lines(rig.dir.read("Inflow1_DS.DAT"))[1], f_line(1));
}

TEST(DownstreamGrids, CoarserDownstreamCellCollectsTheSumOfItsNodes) {
    OutflowRig rig(4, 4, 10.0f);
    // Cells 1, 2, 5, 6 (centres 0..10, 0..-10) lie in downstream cell 1 of side 20 at (5, -5).
    rig.scratch_files({{1, {1.0, 2.0}}, {2, {1.5, 2.0}}, {5, {0.25, 0.5}}, {6, {0.0, 0.25}}}, 1.0, 2.0);
    rig.system(1, {1, 2, 5, 6});
    rig.dir.write("CADPTS_DS1.DAT", cadpts(2, 2, 20.0, 5.0, -5.0));
    rig.run();
    EXPECT_EQ(outflow::downstream_list_capacity(10.0f, 20.0f), 9);
    EXPECT_EQ(text_lines(rig.dir.read("Inflow1_DS.DAT")),
              (std::vector<std::string>{first_line(1), f_line(1), h_line(0, 0), h_line(1.0, 2.75), h_line(2.0, 4.75)}));
    EXPECT_EQ(text_lines(rig.dir.read("Ups-Dows-Connectivity_DS1.OUT")),
              (std::vector<std::string>{pair_line(1, 1), pair_line(2, 1), pair_line(5, 1), pair_line(6, 1)}));
    EXPECT_DOUBLE_EQ(rig.m->outflow.OUTFLOW_DS_VOLUME[1], (2.75 + 4.75) * 3600.0);
}

TEST(DownstreamGrids, FinerDownstreamCellsShareTheNodesDischarge) {
    OutflowRig rig(3, 3, 10.0f);
    rig.scratch_files({{5, {4.0, 8.0}}}, 1.0, 2.0);
    rig.system(1, {5});
    // Cells of side 5 centred at 2.5, 7.5, 12.5, 17.5: four of them lie in upstream cell 5 ([5, 15] x [-15, -5]).
    rig.dir.write("CADPTS_DS1.DAT", cadpts(4, 4, 5.0, 2.5, -2.5));
    rig.run();
    EXPECT_EQ(outflow::downstream_list_capacity(10.0f, 5.0f), 9);
    const std::vector<int> cells = {6, 7, 10, 11};
    std::vector<std::string> expected = {first_line(6)};
    for (const int c : cells) {
        for (const std::string& l : {f_line(c), h_line(0, 0), h_line(1.0, 1.0), h_line(2.0, 2.0)}) expected.push_back(l);
    }
    EXPECT_EQ(text_lines(rig.dir.read("Inflow1_DS.DAT")), expected);
    EXPECT_EQ(text_lines(rig.dir.read("Ups-Dows-Connectivity_DS1.OUT")),
              (std::vector<std::string>{pair_line(5, 6), pair_line(5, 7), pair_line(5, 10), pair_line(5, 11)}));
    // The four quarters add up to the node's outflow.
    EXPECT_DOUBLE_EQ(rig.m->outflow.OUTFLOW_DS_VOLUME[1], (4.0 + 8.0) * 3600.0);
}

TEST(DownstreamGrids, MissingCoordinatesAndDryNodesAreReportedAndTheNextSystemStillRuns) {
    OutflowRig rig(3, 3, 10.0f);
    rig.scratch_files({{5, SERIES}, {9, {0.0, 0.0, 0.0, 0.0}}, {1, SERIES}}, 0.5, 2.0);
    rig.system(1, {9, 5});  // a dry node, then one that carries flow
    rig.system(2, {1});
    rig.dir.write("CADPTS_DS2.DAT", cadpts(3, 3, 10.0, 0.0, 0.0));
    rig.run();
    const std::string chk = rig.dir.read("ERROR.CHK");
    EXPECT_NE(chk.find("*** THERE ARE DRY OUTFLOW NODES FOR THE FOLLOWING DOWNSTREAM GRID SYSTEM: 1*** GRID CELL: "
                       "           9  ***"),
              std::string::npos);
    EXPECT_NE(chk.find("*** THE FOLLOWING FILE MUST BE PLACED ON THE UPSTREAM GRID FOLDER: CADPTS_DS1.DAT ***"),
              std::string::npos);
    EXPECT_TRUE(rig.dir.exists("Inflow1_DS.DAT"));
    EXPECT_EQ(rig.dir.read("Inflow1_DS.DAT"), "");
    EXPECT_FALSE(rig.dir.exists("Ups-Dows-Connectivity_DS1.OUT"));
    EXPECT_EQ(text_lines(rig.dir.read("Inflow2_DS.DAT"))[1], f_line(1));
    EXPECT_DOUBLE_EQ(rig.m->outflow.OUTFLOW_DS_VOLUME[1], 0.0);
    EXPECT_GT(rig.m->outflow.OUTFLOW_DS_VOLUME[2], 0.0);
}

TEST(DownstreamGrids, EveryNodeWithoutACellAndFaultyCoordinatesAreReported) {
    OutflowRig rig(3, 3, 10.0f);
    rig.scratch_files({{5, SERIES}, {9, SERIES}}, 0.5, 2.0);
    rig.system(1, {5, 9});
    // Two cells far away, one record with a cell number outside the grid, one unreadable.
    rig.dir.write("CADPTS_DS1.DAT", "1 1000 1000\n7 1000 1010\nx y z\n2 1010 1000\n");
    rig.run();
    const std::string chk = rig.dir.read("ERROR.CHK");
    std::size_t found = 0;
    for (std::size_t at = chk.find("INFLOW GRID ELEMENT CAN NOT BE FOUND"); at != std::string::npos;
         at = chk.find("INFLOW GRID ELEMENT CAN NOT BE FOUND", at + 1)) {
        ++found;
    }
    EXPECT_EQ(found, 2u);
    EXPECT_NE(chk.find("CADPTS_DS1.DAT LINE         2: DOWNSTREAM CELL            7 IS OUTSIDE"), std::string::npos);
    EXPECT_NE(chk.find("CADPTS_DS1.DAT LINE         3 CANNOT BE READ"), std::string::npos);
    EXPECT_EQ(rig.dir.read("Inflow1_DS.DAT"), "");
}

TEST(DownstreamGrids, TheInflowFileIsReadByADownstreamProject) {
    // Downstream project: 3 x 3 cells of 100 ft from (1000, 2000), rows going north.
    ProjectDir downstream;
    input::test::FloodplainSetup setup;
    auto probe = input::test::run_section(downstream, setup, [](Model&) { return Flow::go_on; });
    std::string coordinates;
    for (int i = 1; i <= 9; ++i) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%d %.3f %.3f\n", i, probe.m().grid.CELL_X(i), probe.m().grid.CELL_Y(i));
        coordinates += buf;
    }

    // Upstream project: cells of 100 ft, its outflow node on downstream cell 8.
    OutflowRig rig(2, 1, 100.0f);
    rig.m->grid.CELL_X(2) = probe.m().grid.CELL_X(8);
    rig.m->grid.CELL_Y(2) = probe.m().grid.CELL_Y(8);
    rig.scratch_files({{2, {0.0, 10.0, 20.0, 5.0}}}, 6.0, 24.0);
    rig.system(1, {2});
    rig.dir.write("CADPTS_DS1.DAT", coordinates);
    rig.run();

    ProjectDir next;
    next.write("INFLOW.DAT", rig.dir.read("Inflow1_DS.DAT"));
    auto run = input::test::run_section(next, setup, input::read_inflow_file);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const InflowState& inf = run.m().inflow;
    ASSERT_EQ(inf.INFLOW_FP_NODE_COUNT, 1);
    EXPECT_EQ(inf.KHIN(1), 8);
    EXPECT_EQ(inf.INFLOW_NODE_TYPE(1), 0);
    EXPECT_DOUBLE_EQ(inf.INFLOW_HYD(1, 3, 1), 12.0);
    EXPECT_DOUBLE_EQ(inf.INFLOW_HYD(1, 3, 2), 10.0);
    EXPECT_DOUBLE_EQ(inf.INFLOW_HYD(1, 4, 2), 20.0);
}

}  // namespace
}  // namespace rivula::testing
