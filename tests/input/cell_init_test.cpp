// Per-cell initialisation: starting values, the roughness check and
// adjustment, and the interface numbering with the interface list after it.
#include "common/directions.h"
#include "grid/interfaces.h"
#include "grid_sections_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

struct ManningAdjustCase {
    float adjust;
    double n;
    double expected;
};

class ManningAdjustment : public ::testing::TestWithParam<ManningAdjustCase> {};

TEST_P(ManningAdjustment, FollowsTheSizeOfTheFactor) {
    const ManningAdjustCase& p = GetParam();
    EXPECT_NEAR(adjusted_manning_n(p.n, p.adjust), p.expected, 1e-7) << "adjust " << p.adjust;
}

INSTANTIATE_TEST_SUITE_P(Table, ManningAdjustment,
                         ::testing::Values(ManningAdjustCase{0.01f, 0.05, 0.06},      // added
                                           ManningAdjustCase{1.2f, 0.05, 0.06},       // multiplied
                                           ManningAdjustCase{-1.2f, 0.05, 0.04},      // 0.8 n
                                           ManningAdjustCase{98.0f, 0.05, 0.05},      // no change
                                           ManningAdjustCase{-98.0f, 0.05, 0.05},     // no change
                                           ManningAdjustCase{-1.0f, 0.05, -0.95},     // added
                                           ManningAdjustCase{1.0f, 0.05, 1.05},       // added
                                           ManningAdjustCase{97.0f, 0.05, 4.85}));    // multiplied

// A 2 x 2 grid read from files, then the per-cell set-up and the interface list.
GridRun run_block(const std::string& mannings, const GridSetup& setup) {
    ProjectDir dir;
    dir.write("TOPO.DAT", topo_text(2, 2, 10.0));
    dir.write("MANNINGS_N.DAT", mannings);
    GridSetup s = setup;
    s.through_interfaces = true;
    return run_grid(dir, s);
}

TEST(CellInit, RoughnessRangeEdgesAreCheckedOnTheValueAsRead) {
    GridSetup s;
    s.MANNING_N_ADJUST = -1.0f;  // would take every n below 0 after the check
    auto run = run_block("1 0.009\n2 0.0089\n3 1.0\n4 1.0001\n", s);
    EXPECT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1);
    const auto lines = lines_of(run.chk);
    std::vector<std::string> messages;
    for (const auto& l : lines)
        if (contains(l, "n-VALUE")) messages.push_back(l);
    ASSERT_EQ(messages.size(), 2u) << run.chk;
    EXPECT_EQ(messages[0], "  n-VALUE IS LESS THAN 0 OR GREATER THAN 1 FOR NODE         2");
    EXPECT_EQ(messages[1], "  n-VALUE IS LESS THAN 0 OR GREATER THAN 1 FOR NODE         4");
    EXPECT_NEAR(run.m().floodplain.OVR_MANNING_N(1), 0.009 - 1.0, 1e-12);
}

TEST(CellInit, AdjustedRoughnessIsKeptInAllThreeTables) {
    GridSetup s;
    s.MANNING_N_ADJUST = 1.2f;
    auto run = run_block(mannings_text(4, "0.05"), s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& fp = run.m().floodplain;
    const double expected = static_cast<double>(1.2f) * 0.05;
    EXPECT_DOUBLE_EQ(fp.OVR_MANNING_N(3), expected);
    EXPECT_DOUBLE_EQ(fp.OVR_MANNING_N_ORIG(3), expected);
    EXPECT_FLOAT_EQ(fp.MULTCHN_OVERFLOW_N(3), static_cast<float>(expected));
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
}

TEST(CellInit, StartingValuesOfEveryCell) {
    GridSetup s;
    s.XARF = 0.1f;
    auto run = run_block(mannings_text(4), s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const Model& m = run.m();
    const auto& fp = m.floodplain;
    for (long i = 1; i <= 4; ++i) {
        EXPECT_FLOAT_EQ(fp.OVR_COURANT(i), m.control.COURANT_FP);
        EXPECT_DOUBLE_EQ(fp.OVR_FREE_AREA_FRACTION(i), static_cast<double>(1.0f - 0.1f));
        EXPECT_DOUBLE_EQ(fp.OVR_RAIN_AREA(i), 100.0);
        EXPECT_DOUBLE_EQ(m.grid.CELL_ELEV_INPUT(i), m.grid.CELL_ELEV(i));
        for (int d = 1; d <= 8; ++d) EXPECT_EQ(fp.WRF(i, d), 1.0);
    }
    EXPECT_FLOAT_EQ(fp.OVR_SHALLOWN(2), 0.0f);
}

TEST(CellInit, BlockOfFourHasSixInterfacesListedInNumberingOrder) {
    auto run = run_block(mannings_text(4), GridSetup{});
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& fp = run.m().floodplain;
    ASSERT_EQ(fp.OVR_IFACE_COUNT, 6);
    EXPECT_EQ(fp.OVR_IFACE_Q.size(), 6u);
    EXPECT_EQ(fp.OVR_IFACE_NEWTON_B.size(), 6u);
    EXPECT_TRUE(fp.OVR_IFACE_CV.empty());
    EXPECT_TRUE(fp.OVR_IFACE_LEVEE.empty());
    EXPECT_TRUE(fp.MUD_IFACE_N.empty());
    // 3 4
    // 1 2
    const int expected[6][3] = {{1, 3, 1}, {1, 2, 2}, {3, 2, 6}, {2, 4, 1}, {1, 4, 5}, {3, 4, 2}};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(fp.OVR_IFACE_CELLS(k, 1), expected[k - 1][0]) << k;
        EXPECT_EQ(fp.OVR_IFACE_CELLS(k, 2), expected[k - 1][1]) << k;
        EXPECT_EQ(fp.OVR_IFACE_DIR(k), expected[k - 1][2]) << k;
        EXPECT_EQ(fp.OVR_IFACE_OF_SIDE(expected[k - 1][0], expected[k - 1][2]), k);
    }
}

TEST(CellInit, ListMatchesTheNumberingOnALargerGrid) {
    ProjectDir dir;
    dir.write("TOPO.DAT", topo_text(17, 11, 25.0));
    dir.write("MANNINGS_N.DAT", mannings_text(17 * 11));
    GridSetup s;
    s.through_interfaces = true;
    auto run = run_grid(dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& fp = run.m().floodplain;
    // 16 x 11 east sides, 17 x 10 north sides, 2 x 16 x 10 diagonals.
    EXPECT_EQ(fp.OVR_IFACE_COUNT, 16 * 11 + 17 * 10 + 2 * 16 * 10);
    for (int k = 1; k <= fp.OVR_IFACE_COUNT; ++k) {
        const int a = fp.OVR_IFACE_CELLS(k, 1), b = fp.OVR_IFACE_CELLS(k, 2), d = fp.OVR_IFACE_DIR(k);
        ASSERT_EQ(fp.OVR_IFACE_OF_SIDE(a, d), k);
        ASSERT_EQ(fp.OVR_IFACE_OF_SIDE(b, opposite_direction(d)), k);
        ASSERT_EQ(run.m().grid.NEIGHBOR(a, d), b);
    }
}

}  // namespace
}  // namespace rivula::input::test
