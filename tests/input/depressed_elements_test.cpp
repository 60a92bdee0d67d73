// The depressed-element report: the limit at its edge, cells without
// neighbours, labels, outflow nodes, and no file without a depressed cell.
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Lays out a flat 3 x 3 grid at elevation 110 with free surface area 10000. The test's own changes
// come last, or the flat values would overwrite them.
SectionRun run_depressed(ProjectDir& dir, const std::function<void(Model&)>& setup) {
    FloodplainSetup s;
    return run_section(dir, s, depressed_elements, [&setup](Model& m) {
        m.floodplain.OVR_SURFACE_AREA.fill(10000.0);
        for (long i = 1; i <= 9; ++i) m.grid.CELL_ELEV(i) = 110.0;
        setup(m);
    });
}

TEST(DepressedElements, ReportLayoutAndLabels) {
    ProjectDir dir;
    auto run = run_depressed(dir, [](Model& m) {
        // Cell 5 is the middle of the grid, so it has all eight neighbours at 110 and lies 110 -
        // 107 = 3.0 below them.
        m.grid.CELL_ELEV(5) = 107.0;                   // exactly the limit below every neighbour
        m.floodplain.OVR_SURFACE_AREA(5) = 0.05;       // completely blocked
        // With no neighbour to lower it, the difference is reported as 10000000, so an isolated
        // cell counts as depressed.
        for (int d = 1; d <= 8; ++d) m.grid.NEIGHBOR(1, d) = 0;  // a cell without neighbours
        m.floodplain.OVR_SURFACE_AREA(1) = 0.1;        // exactly 0.1: not blocked
    });
    ASSERT_EQ(run.flow, Flow::go_on);
    // The gaps keep right-aligned columns. The difference column is 21 wide: 9 blanks before
    // "10000000.000" and 16 before "3.000".
    const std::string sp19(19, ' '), sp8(8, ' '), sp9(9, ' '), sp16(16, ' '), sp10(10, ' ');
    EXPECT_EQ(dir.read("DEPRESSED_ELEMENTS.OUT"),
              "  THE FOLLOWING GRID ELEMENTS ARE DEPRESSED BY AT LEAST  3.0 (FT OR M) BELOW ALL CONTIGUOUS NEIGHBORS: \n"
              "\n"
              "          GRID ELEMENT  X-COORDINATE    Y-COORDINATE    MINIMUM ELEVATION DIFFERENCE\n"
              "\n" +
                  sp19 + "1" + sp8 + "1000.000" + sp8 + "2000.000" + sp9 + "10000000.000\n" + sp19 + "5" + sp8 +
                  "1100.000" + sp8 + "2100.000" + sp16 + "3.000" + sp10 + "COMPLETELY BLOCKED ELEMENT\n");
}

TEST(DepressedElements, OutflowNodesAreNotExamined) {
    ProjectDir dir;
    auto run = run_depressed(dir, [](Model& m) {
        // Ten below its neighbours, this cell would be reported if it were not an outflow node.
        m.grid.CELL_ELEV(5) = 100.0;
        m.floodplain.OVR_OUTFLOW_NODE(5) = 1;
    });
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_FALSE(dir.exists("DEPRESSED_ELEMENTS.OUT"));
}

TEST(DepressedElements, SlightlyLessThanTheLimitIsNotReportedAndNoFileIsWritten) {
    ProjectDir dir;
    // An old report is put in place first: its text can survive only if the section never opens
    // the file for writing. The difference is 110 - 107.1 = 2.9.
    dir.write("DEPRESSED_ELEMENTS.OUT", "old\n");
    auto run = run_depressed(dir, [](Model& m) { m.grid.CELL_ELEV(5) = 107.1; });
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(dir.read("DEPRESSED_ELEMENTS.OUT"), "old\n");
}

}  // namespace
}  // namespace rivula::input::test
