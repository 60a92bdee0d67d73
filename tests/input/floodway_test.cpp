// The floodway set-up of an encroachment run from the previous run's
// "DEPTH.OUT" and "FLOODWAY.OUT".
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// "DEPTH.OUT" lines (cell, x, y, depth) for cells 1..n of the depths given.
std::string depth_out(const std::vector<double>& depths) {
    std::string s;
    for (std::size_t k = 0; k < depths.size(); ++k) {
        s += std::to_string(k + 1) + " 1000.00 2000.00 " + std::to_string(depths[k]) + "\n";
    }
    return s;
}

SectionRun run_floodway(ProjectDir& dir, float encroach) {
    FloodplainSetup s;
    s.cols = 3;
    s.rows = 2;
    return run_section(dir, s, setup_floodway, [encroach](Model& m) {
        m.control.FLOODWAY_SWITCH = 1;
        m.control.ENCROACH = encroach;
        m.floodplain.OVR_FLOODWAY_LEVEL.assign(6, 0.0f);
        ASSERT_TRUE(m.files.open(20, "DEPTH.OUT", records::OpenMode::existing).ok());
        if (records::file_exists(m.files.project_dir(), "FLOODWAY.OUT")) {
            ASSERT_TRUE(m.files.open(45, "FLOODWAY.OUT", records::OpenMode::unknown).ok());
        }
    });
}

TEST(Floodway, CellsDeeperThanTheEncroachmentAreFloodwayCellsAndTheirLevelsRise) {
    ProjectDir dir;
    // Cell 2 is exactly as deep as ENCROACH: no floodway cell.
    dir.write("DEPTH.OUT", depth_out({0.0, 0.5, 0.51, 2.0, 0.0, 0.0}));
    // The previous run listed the wet cells only, out of cell order.
    dir.write("FLOODWAY.OUT", "      4    102.30\n      3    101.10\n      2    100.60\n");
    auto run = run_floodway(dir, 0.5f);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const FloodplainState& fp = run.m().floodplain;
    const int expected_cells[6] = {0, 0, 1, 1, 0, 0};
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(fp.OVR_FLOODWAY_CELL(c), expected_cells[c - 1]) << c;
    // A floodway cell's level is raised by ENCROACH; the others keep the level read, or 0.
    EXPECT_FLOAT_EQ(fp.OVR_FLOODWAY_LEVEL(4), 102.3f + 0.5f);
    EXPECT_FLOAT_EQ(fp.OVR_FLOODWAY_LEVEL(3), 101.1f + 0.5f);
    EXPECT_FLOAT_EQ(fp.OVR_FLOODWAY_LEVEL(2), 100.6f);
    EXPECT_FLOAT_EQ(fp.OVR_FLOODWAY_LEVEL(1), 0.0f);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
}

TEST(Floodway, ADepthFileShorterThanTheGridIsADataError) {
    ProjectDir dir;
    dir.write("DEPTH.OUT", depth_out({1.0, 1.0, 1.0}));
    auto run = run_floodway(dir, 0.5f);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_TRUE(contains(run.chk, "DEPTH.OUT: THE FILE OF THE PREVIOUS RUN ENDS AT GRID ELEMENT 4 OF 6"));
}

TEST(Floodway, ALevelOfACellOutsideTheGridIsADataError) {
    ProjectDir dir;
    dir.write("DEPTH.OUT", depth_out({1.0, 1.0, 1.0, 1.0, 1.0, 1.0}));
    dir.write("FLOODWAY.OUT", "      9    102.30\n");
    auto run = run_floodway(dir, 0.5f);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_TRUE(contains(run.chk, "FLOODWAY.OUT LINE 1: GRID ELEMENT 9 IS OUTSIDE THE GRID (1 TO 6)"));
}

TEST(Floodway, WithoutLevelsEveryLevelIsZero) {
    ProjectDir dir;
    dir.write("DEPTH.OUT", depth_out({1.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
    auto run = run_floodway(dir, 0.5f);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().floodplain.OVR_FLOODWAY_CELL(1), 1);
    EXPECT_FLOAT_EQ(run.m().floodplain.OVR_FLOODWAY_LEVEL(1), 0.0f);
}

}  // namespace
}  // namespace rivula::input::test
