// The side pass: octagon widths, the wider orthogonal sides where diagonal
// neighbours are missing, inflow-node cells, blocked cells in the building-rain
// mode, side roughness, and "INFILHY.OUT" with its note.
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Cells of the 3 x 3 grid:  7 8 9 / 4 5 6 / 1 2 3 (100 ft).
const double OCTAGON = 100.0 * static_cast<double>(0.4142136f);
// The factor is a float literal widened to double, as in OCTAGON. A double literal would differ
// from about the eighth digit on, more than EXPECT_DOUBLE_EQ accepts.
const double DIAGONAL = 100.0 * static_cast<double>(0.7071068f);

// The hook `before` changes the prepared model ahead of the pass, so a test can set reduction
// factors, roughness or inflow nodes that the pass then reads.
SectionRun run_sides(ProjectDir& dir, FloodplainSetup s = {}, const std::function<void(Model&)>& before = {}) {
    return run_section(dir, s, cell_side_widths, before);
}

TEST(SideWidths, OctagonInsideWiderSidesAlongEdgesAndCorners) {
    ProjectDir dir;
    std::size_t lines_before = 0;
    // The count is taken inside the hook so that the comparison further down measures what the
    // pass itself adds to the check lines, not what the setup wrote.
    auto run = run_sides(dir, {}, [&lines_before](Model& m) { lines_before = m.input.check.lines().size(); });
    ASSERT_EQ(run.flow, Flow::go_on);
    const auto& w = run.m().floodplain.OVR_FLOW_WIDTH_DIR;
    // Cell 5 is the centre of the grid and has all eight neighbours, so no side of it is widened:
    // 100 x 0.4142136 = 41.42 ft in each direction.
    for (int d = 1; d <= 8; ++d) EXPECT_DOUBLE_EQ(w(5, d), OCTAGON) << d;
    // Cell 2 on the south edge: its north side has both flanking diagonals,
    // east and west miss one each.
    EXPECT_DOUBLE_EQ(w(2, DIR_NORTH), OCTAGON);
    EXPECT_DOUBLE_EQ(w(2, DIR_EAST), DIAGONAL);
    EXPECT_DOUBLE_EQ(w(2, DIR_WEST), DIAGONAL);
    EXPECT_DOUBLE_EQ(w(2, DIR_NORTHEAST), OCTAGON);
    EXPECT_DOUBLE_EQ(w(2, DIR_SOUTH), 0.0);  // no neighbour: not set
    // The outer corner cell 1: both of its sides miss one diagonal.
    EXPECT_DOUBLE_EQ(w(1, DIR_NORTH), DIAGONAL);
    EXPECT_DOUBLE_EQ(w(1, DIR_EAST), DIAGONAL);
    EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_SED_FLOW_WIDTH_DIR(1, DIR_EAST), DIAGONAL);
    // The pass ends with one empty line in "ERROR.CHK".
    const auto& lines = run.m().input.check.lines();
    ASSERT_EQ(lines.size(), lines_before + 1);
    EXPECT_EQ(lines.back(), CheckLine::empty);
    EXPECT_EQ(run.chk.back(), '\n');
    EXPECT_EQ(lines_of(run.chk).back(), "");
}

// In a grid one cell wide, cell 2 has no diagonal neighbours, so its north and south sides take
// the full 100 ft. The reduction factor acts on the widened side: 100 x 0.5 = 50 to the north,
// while the south keeps 100.
TEST(SideWidths, BothFlankingDiagonalsMissingGiveTheWholeWidth) {
    ProjectDir dir;
    FloodplainSetup s;
    s.cols = 1;
    s.rows = 3;
    auto run = run_sides(dir, s, [](Model& m) { m.floodplain.WRF(2, DIR_NORTH) = 0.5; });
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_FLOW_WIDTH_DIR(2, DIR_NORTH), 50.0);
    EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_FLOW_WIDTH_DIR(2, DIR_SOUTH), 100.0);
}

TEST(SideWidths, InflowNodeCellKeepsTheOctagon) {
    ProjectDir dir;
    // Cell 2 is the one inflow node. Without it the east and west sides of this cell would be
    // 70.71 ft, as in the first test; cell 1 is not listed and is still widened.
    auto run = run_sides(dir, {}, [](Model& m) {
        m.inflow.INFLOW_FP_NODE_COUNT = 1;
        m.inflow.KHIN.assign(1, 2);
    });
    const auto& w = run.m().floodplain.OVR_FLOW_WIDTH_DIR;
    EXPECT_DOUBLE_EQ(w(2, DIR_EAST), OCTAGON);
    EXPECT_DOUBLE_EQ(w(2, DIR_WEST), OCTAGON);
    EXPECT_DOUBLE_EQ(w(1, DIR_EAST), DIAGONAL);
}

TEST(SideWidths, BlockedCellsKeepUnreducedWidthsInTheBuildingRainMode) {
    ProjectDir dir;
    auto run = run_sides(dir, {}, [](Model& m) {
        m.rain.BLOCKED_CELL_RAIN_SWITCH = 1;
        m.floodplain.OVR_FREE_AREA_FRACTION(5) = 0.0;
        for (int d = 1; d <= 8; ++d) m.floodplain.WRF(5, d) = 0.0;
        // Cell 4 is not blocked itself, but this side faces the blocked cell 5. Its zero factor
        // must not bring the width to zero either.
        m.floodplain.WRF(4, DIR_EAST) = 0.0;
        m.floodplain.WRF(1, DIR_NORTH) = 0.5;
    });
    const auto& w = run.m().floodplain.OVR_FLOW_WIDTH_DIR;
    // This product is rounded to float before it is widened, unlike OCTAGON, which multiplies in
    // double. The two differ by more than EXPECT_DOUBLE_EQ allows, so they can't be swapped.
    const double unreduced = static_cast<double>(100.0f * 0.4142136f);
    EXPECT_DOUBLE_EQ(w(5, DIR_WEST), unreduced);
    EXPECT_DOUBLE_EQ(w(5, DIR_NORTHEAST), unreduced);
    EXPECT_DOUBLE_EQ(w(4, DIR_EAST), unreduced);
    EXPECT_DOUBLE_EQ(w(1, DIR_NORTH), DIAGONAL * 0.5);  // not next to a blocked cell
}

TEST(SideWidths, SideRoughnessIsTheMeanOfBothCells) {
    ProjectDir dir;
    auto run = run_sides(dir, {}, [](Model& m) {
        m.floodplain.OVR_MANNING_N(5) = 0.05;
        // The sign is dropped before averaging: (0.05 + 0.03) / 2 = 0.04, where a signed mean
        // would give 0.01. Both cells must hold the same value for their common side.
        m.floodplain.OVR_MANNING_N(6) = -0.03;
    });
    EXPECT_FLOAT_EQ(run.m().floodplain.OVR_DIR_N(5, DIR_EAST), 0.04f);
    EXPECT_FLOAT_EQ(run.m().floodplain.OVR_DIR_N(6, DIR_WEST), 0.04f);
}

TEST(SideWidths, GreenAmptConductivitiesListedWithTheAbstractionNoteOnce) {
    ProjectDir dir;
    dir.write("INFIL.DAT", "1\n");
    FloodplainSetup s;
    s.INFIL = 1;
    auto run = run_sides(dir, s, [](Model& m) {
        m.infil.INFMETHOD = 1;
        m.infil.INFIL_K.fill(1e-5);
        m.rain.RAIN_INTERCEPT_CAP.fill(0.0);
        // Two cells carry an abstraction, so a note written per cell would show up twice.
        m.rain.RAIN_INTERCEPT_CAP(3) = 0.5;
        m.rain.RAIN_INTERCEPT_CAP(4) = 0.5;
    });
    ASSERT_EQ(run.flow, Flow::go_on);
    const auto lines = lines_of(dir.read("INFILHY.OUT"));
    // One line for each of the nine cells. The conductivity column is the stored value times
    // 43200: 1e-5 x 43200 = 0.432.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "        1        1000.00        2000.00    0.432000");
    const std::string note = "  INITIAL ABSTRACTION (IA) IS DEFINED AS RAINFALL INTERCEPTION PLUS DEPRESSION STORAGE";
    // This must come first: if the note were absent, find and rfind would both give npos and the
    // comparison below would pass.
    ASSERT_NE(run.chk.find(note), std::string::npos);
    EXPECT_EQ(run.chk.find(note), run.chk.rfind(note));
}

}  // namespace
}  // namespace rivula::input::test
