// "ARF.DAT" and "BUILDING_COLLAPSE.DAT": blocked and partly blocked cells,
// the small-area adjustment at its single-precision edges, width reductions,
// the per-line record layout, and the set-up that runs in every project.
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// A non-zero ibackup makes the reader write its .BAC echo, which some tests compare.
FloodplainSetup arf_setup(int ibackup = 0) {
    FloodplainSetup s;
    s.ARF_SWITCH = 1;
    s.IBACKUP = ibackup;
    return s;
}

// The caller owns the directory, so a test can add other input files before the run and read the
// outputs after it. `before` changes the model ahead of the reader, for instance to mark street
// cells or outflow nodes.
SectionRun run_arf(const std::string& arf, ProjectDir& dir, FloodplainSetup s = arf_setup(),
                   const std::function<void(Model&)>& before = {}) {
    dir.write("ARF.DAT", arf);
    return run_section(dir, s, read_arf_files, before);
}

TEST(ArfFile, SValueOpensBlockedCellsAndTheEcho) {
    // S 0.5 leaves T cells half open: 0.5 of 10000 is 5000, with their widths unreduced. Cell 3 is
    // first a T cell, then its own record replaces the share with 1 - 0.25 = 0.75 and the west
    // width with 1 - 0.4 = 0.6.
    ProjectDir dir;
    auto run = run_arf("S 0.5\nT 2\nT 3\n3 0.25 0.1 0.2 0.3 0.4\n", dir, arf_setup(1));
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& fp = run.m().floodplain;
    EXPECT_DOUBLE_EQ(fp.OVR_FREE_AREA_FRACTION(2), 0.5);
    EXPECT_DOUBLE_EQ(fp.WRF(2, DIR_NORTH), 1.0);
    EXPECT_DOUBLE_EQ(fp.OVR_SURFACE_AREA(2), 5000.0);
    // The partial record of cell 3 follows its T record.
    EXPECT_DOUBLE_EQ(fp.OVR_FREE_AREA_FRACTION(3), 0.75);
    EXPECT_NEAR(fp.WRF(3, DIR_WEST), 0.6, 1e-12);
    EXPECT_DOUBLE_EQ(fp.WRF(3, DIR_NORTHEAST), 1.0);  // four values: the diagonals are not reduced
    EXPECT_EQ(dir.read("ARF.BAC"),
              " S        0.500\n"
              " T         2\n"
              " T         3\n"
              "        3 0.25 0.10 0.20 0.30 0.40\n");
}

TEST(ArfFile, SmallSValueLeavesCellsCompletelyBlocked) {
    ProjectDir dir;
    // An S value this small does not open the cell: its share is 0 and not 0.01, and its sides are
    // closed as well.
    auto run = run_arf("S 0.01\nT 5\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    const auto& fp = run.m().floodplain;
    EXPECT_DOUBLE_EQ(fp.OVR_FREE_AREA_FRACTION(5), 0.0);
    EXPECT_DOUBLE_EQ(fp.OVR_SURFACE_AREA(5), 0.0);
    EXPECT_DOUBLE_EQ(fp.WRF(5, DIR_EAST), 0.0);
    EXPECT_DOUBLE_EQ(fp.WRF(6, DIR_WEST), 0.0);  // the shared side takes the smaller factor
}

TEST(ArfFile, NegativeCellIsABuildingUntilTheCollapseFileSaysOtherwise) {
    {
        ProjectDir dir;
        auto run = run_arf("T -5\n", dir);
        ASSERT_EQ(run.flow, Flow::go_on);
        // Without a collapse file a negative cell number gives type 4.
        EXPECT_EQ(run.m().levee.BUILDING_COLLAPSE_TYPE(5), 4);
        EXPECT_EQ(run.m().levee.BUILDING_COLLAPSE_SWITCH, 1);
        EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_FREE_AREA_FRACTION(5), 0.0);
    }
    {
        ProjectDir dir;
        // The first record is the type for the building cells of ARF.DAT, here 2 for cells 4 and
        // 5. The second gives cell 7 its own type 3, although ARF.DAT does not name that cell.
        dir.write("BUILDING_COLLAPSE.DAT", "2\n7 3\n");
        // On a partial record the sign sits on the ARF value: -0.3 marks a building and still
        // blocks 0.3, leaving 0.7.
        auto run = run_arf("T -5\n4 -0.3 0 0 0 0\n", dir, arf_setup(1));
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        const auto& lv = run.m().levee;
        EXPECT_EQ(lv.BUILDING_COLLAPSE_SWITCH, 1);
        EXPECT_EQ(lv.BUILDING_COLLAPSE_OPEN, 0);
        EXPECT_EQ(lv.BUILDING_COLLAPSE_TYPE(5), 2);
        EXPECT_EQ(lv.BUILDING_COLLAPSE_TYPE(4), 2);
        EXPECT_EQ(lv.BUILDING_COLLAPSE_TYPE(7), 3);
        EXPECT_NEAR(run.m().floodplain.OVR_FREE_AREA_FRACTION(4), 0.7, 1e-12);
        EXPECT_EQ(dir.read("BUILDING_COLLAPSE.BAC"), "    2\n        7    3\n");
    }
}

TEST(ArfFile, StreetCellsAreNeitherBlockedNorReduced) {
    ProjectDir dir;
    // A non-zero entry marks a street cell. The map is filled before the reader runs, and both the
    // T record and the partial record are then passed over.
    auto run = run_arf("T 3\n5 0.5 0.2 0 0 0\n", dir, arf_setup(), [](Model& m) {
        m.control.STREET_SWITCH = 1;
        m.street.STR_ELEMENT_OF_CELL.assign(9, 0);
        m.street.STR_ELEMENT_OF_CELL(3) = 1;
        m.street.STR_ELEMENT_OF_CELL(5) = 2;
    });
    ASSERT_EQ(run.flow, Flow::go_on);
    const auto& fp = run.m().floodplain;
    EXPECT_DOUBLE_EQ(fp.OVR_FREE_AREA_FRACTION(3), 1.0);
    EXPECT_DOUBLE_EQ(fp.OVR_FREE_AREA_FRACTION(5), 1.0);
    EXPECT_DOUBLE_EQ(fp.WRF(5, DIR_NORTH), 1.0);
}

// `units` is 0 for feet and 1 for metres, `arf` is the blocked share as written in the file, and
// `adjusted` tells whether the reader must block the cell by itself and report it.
struct AdjustCase {
    const char* name;
    int units;
    double width;   // cell size, ft or m
    const char* arf;
    bool adjusted;
};
class ArfSmallArea : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(ArfSmallArea, BlocksCellsWithTooLittleArea) {
    const auto& c = GetParam();
    ProjectDir dir;
    auto s = arf_setup();
    s.units = c.units;
    s.width = c.width;
    auto run = run_arf(std::string("4 ") + c.arf + " 0 0 0 0\n", dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << c.name;
    const double share = run.m().floodplain.OVR_FREE_AREA_FRACTION(4);
    // A zero share has two causes: the adjustment, or a file that blocks the whole cell already.
    // The message and ARF_ADJUSTMENT.CHK belong to the adjustment alone, so they are compared with
    // `adjusted` only.
    EXPECT_EQ(share == 0.0, c.adjusted || std::string(c.arf) == "1.0") << c.name << " share " << share;
    EXPECT_EQ(contains(run.chk, "  GRID ELEMENT ARF VALUES WERE ADJUSTED TO 1.0"), c.adjusted) << c.name;
    EXPECT_EQ(dir.exists("ARF_ADJUSTMENT.CHK"), c.adjusted) << c.name;
    // An adjustment is reported but does not count as a data error.
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
}

// The open share is 1 minus the ARF value, and small cells need more of it: 0.10 is too little at
// 15 ft, while 0.06 is enough at 50 ft. The metre cases convert to feet and fall on either side of
// 20 ft, so the same share of 0.12 passes in one and is blocked in the other.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArfSmallArea,
    ::testing::Values(AdjustCase{"ft50_share004", 0, 50.0, "0.96", true},
                      AdjustCase{"ft50_share006", 0, 50.0, "0.94", false},
                      AdjustCase{"ft15_full", 0, 15.0, "1.0", false},
                      AdjustCase{"ft60_full", 0, 60.0, "1.0", true},
                      AdjustCase{"ft15_share010", 0, 15.0, "0.9", true},
                      AdjustCase{"m6_1_share012", 1, 6.1, "0.88", false},   // 20.01 ft: the 0.1 limit
                      AdjustCase{"m6_0_share012", 1, 6.0, "0.88", true}),   // 19.69 ft: the 0.15 limit
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArfFile, AdjustedCellsAreListedAndTheEchoRewritten) {
    ProjectDir dir;
    auto s = arf_setup(1);
    s.width = 50.0;
    // With 50 ft cells, ARF 0.96 leaves a share of 0.04, which is too small, so cell 4 is adjusted
    // and listed with the value it had in the file. Cell 2 was blocked by its own record and is
    // not listed. Cell 6 has eight reductions and keeps them in the echo.
    auto run = run_arf("T -2\n4 0.96 0 0 0 0\n6 0.5 0.2 0 0 0 0 0 0 0.3\n", dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    EXPECT_EQ(dir.read("ARF_ADJUSTMENT.CHK"),
              "\n"
              "  THE FOLLOWING GRID ELEMENT ARF VALUES WERE ADJUSTED TO 1.0 TO ELIMINATE THE POTENTIAL FOR INSTABILITY "
              "RELATED TO SMALL SURFACE AREA.\n"
              "  THESE ELEMENTS CAN BE CHANGED TO TOTALLY BLOCKED ELEMENTS (T-LINES) IN THE ARF.DAT FILE AND THE "
              "ORIGINAL ARF AND WRF LINES CAN BE REMOVED.\n"
              "\n"
              "                  4       0.960\n");
    // The corrected copy: blocked cells as T lines (the building sign dropped),
    // then the partly blocked cells with their reductions.
    EXPECT_EQ(dir.read("ARF.BAC"),
              " S     0.00\n"
              " T         2\n"
              " T         4\n"
              "        6 0.50 0.20 0.00 0.00 0.00 0.00 0.00 0.00 0.30\n");
}

// `factor` is looked at only when `fatal` is false.
struct WidthCase {
    const char* reduction;
    bool fatal;
    double factor;
};
class ArfWidthReduction : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ArfWidthReduction, AboveTheWholeWidthIsFatal) {
    ProjectDir dir;
    // The reduction is the second width value, the east side of cell 5. Its result is read from
    // the west side of cell 6, so the check covers the shared side as well.
    auto run = run_arf(std::string("5 0 0 ") + GetParam().reduction + " 0 0\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    // The fatal case sets the error flag, yet the reader still returns go_on, so the remaining
    // input can be checked in the same run.
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, GetParam().fatal ? 1 : 0);
    EXPECT_EQ(contains(run.chk, "  THE FOLLOWING GRID ELEMENT WRF VALUES ARE GREATER THAN 1.0 THIS IS FATAL ERROR\n"
                                "              5       1.002"),
              GetParam().fatal);
    if (!GetParam().fatal) {
        EXPECT_NEAR(run.m().floodplain.WRF(6, DIR_WEST), GetParam().factor, 1e-12);
    }
}

// 1.001 is still accepted and its factor, 1 - 1.001 = -0.001, is kept negative, not raised to
// zero; 1.002 is refused.
INSTANTIATE_TEST_SUITE_P(Values, ArfWidthReduction,
                         ::testing::Values(WidthCase{"1.0", false, 0.0}, WidthCase{"1.001", false, -0.001},
                                           WidthCase{"1.002", true, 0.0}));

TEST(ArfFile, EachRecordsLayoutFollowsItsOwnLine) {
    ProjectDir dir;
    // A four-value file whose second record is for cell 1 with small values, and
    // an eight-value record after them.
    auto run = run_arf("3 0.1 0.2 0 0 0\n1 0.05 0.1 0.1 0.1 0.1\n7 0 0 0 0 0 0.5 0 0 0\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& fp = run.m().floodplain;
    EXPECT_NEAR(fp.OVR_FREE_AREA_FRACTION(3), 0.9, 1e-12);
    EXPECT_NEAR(fp.WRF(3, DIR_NORTH), 0.8, 1e-12);
    EXPECT_DOUBLE_EQ(fp.WRF(3, DIR_NORTHEAST), 1.0);
    EXPECT_NEAR(fp.OVR_FREE_AREA_FRACTION(1), 0.95, 1e-12);
    EXPECT_NEAR(fp.WRF(1, DIR_EAST), 0.9, 1e-12);
    EXPECT_NEAR(fp.WRF(7, DIR_NORTHEAST), 0.5, 1e-12);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
}

TEST(ArfFile, LineThatFitsNoLayoutIsADataError) {
    ProjectDir dir;
    // Seven numbers match neither six nor ten. The line is reported and dropped as a whole, so its
    // surplus value cannot spill into the record of cell 4.
    auto run = run_arf("3 0.1 0.2 0 0 0 0\n4 0.1 0 0 0 0\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_TRUE(contains(run.chk, "ARF.DAT LINE 1: A RECORD MUST HOLD A GRID ELEMENT, ITS ARF AND 4 OR 8 WIDTH"));
    EXPECT_NEAR(run.m().floodplain.OVR_FREE_AREA_FRACTION(4), 0.9, 1e-12);  // the next line is still read
}

// `flow` separates two kinds of failure: a cell outside the grid is reported and reading goes on,
// while a value that is not a number ends the input with read_error_exit.
struct BadArf {
    const char* name;
    const char* arf;
    const char* message;
    Flow flow;
};
class ArfBadInput : public ::testing::TestWithParam<BadArf> {};

TEST_P(ArfBadInput, IsReportedWithoutACrash) {
    ProjectDir dir;
    auto run = run_arf(GetParam().arf, dir);
    EXPECT_EQ(run.flow, GetParam().flow) << GetParam().name;
    EXPECT_TRUE(contains(run.chk, GetParam().message)) << GetParam().name << "\n" << run.chk;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArfBadInput,
    ::testing::Values(BadArf{"t_cell", "T 10\n", "ARF.DAT LINE 1: GRID ELEMENT 10 IS OUTSIDE THE GRID (1 TO 9)",
                             Flow::go_on},
                      BadArf{"partial_cell", "0 0.5 0 0 0 0\n", "ARF.DAT LINE 1: GRID ELEMENT 0 IS OUTSIDE THE GRID",
                             Flow::go_on},
                      BadArf{"unreadable", "4 half 0 0 0 0\n", "IN FILE ARF.DAT", Flow::read_error_exit},
                      BadArf{"unreadable_t", "T x\n", "IN FILE ARF.DAT", Flow::read_error_exit}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArfSetup, OutflowNodesKeepTheirFullArea) {
    // The reset starts at a blocked share of 0.001. Below that, 0.0005 stays as read, with a share
    // of 0.9995 and an area of 9995.
    for (const auto& [arf, reset] : {std::pair<const char*, bool>{"0.001", true}, {"0.0005", false}}) {
        ProjectDir dir;
        auto run = run_arf(std::string("4 ") + arf + " 0 0 0 0\n", dir, arf_setup(),
                           [](Model& m) { m.floodplain.OVR_OUTFLOW_NODE(4) = 1; });
        const auto& fp = run.m().floodplain;
        EXPECT_EQ(fp.OVR_FREE_AREA_FRACTION(4) == 1.0, reset) << arf;
        EXPECT_EQ(fp.OVR_SURFACE_AREA(4) == 10000.0, reset) << arf;
    }
}

TEST(ArfSetup, SharedSidesTakeTheSmallerFactor) {
    ProjectDir dir;
    // Cell 5 north keeps 0.4 and cell 8 south 0.7, so both sides end at 0.4. Between cells 1 and 2
    // the factors are 0.005 and 0.0; as both lie under 0.01, cell 1 is not lowered to match.
    auto run = run_arf("5 0 0.6 0 0 0\n8 0 0 0 0.3 0\n1 0 0 0.995 0 0\n2 0 0 0 0 1.0\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    const auto& fp = run.m().floodplain;
    EXPECT_NEAR(fp.WRF(5, DIR_NORTH), 0.4, 1e-12);
    EXPECT_NEAR(fp.WRF(8, DIR_SOUTH), 0.4, 1e-12);
    EXPECT_NEAR(fp.WRF(1, DIR_EAST), 0.005, 1e-12);  // both below 0.01: as they are
    EXPECT_DOUBLE_EQ(fp.WRF(2, DIR_WEST), 0.0);
}

TEST(ArfSetup, RunsWithoutTheFile) {
    ProjectDir dir;
    FloodplainSetup s;
    // The surface areas have to be computed even with no ARF.DAT to read: 0.6 x 10000 = 6000 for
    // cell 3. Cell 7 starts with the same share but is an outflow node, so it gets its full area
    // back.
    auto run = run_section(dir, s, read_arf_files, [](Model& m) {
        m.floodplain.OVR_FREE_AREA_FRACTION(3) = 0.6;  // XARF
        m.floodplain.OVR_OUTFLOW_NODE(7) = 1;
        m.floodplain.OVR_FREE_AREA_FRACTION(7) = 0.6;
    });
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_SURFACE_AREA(3), 6000.0);
    EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_SURFACE_AREA(7), 10000.0);
    EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_SURFACE_AREA(1), 10000.0);
}

TEST(ArfSetup, ImperviousShareBelowTheBlockedShareWarnsOnce) {
    ProjectDir dir;
    dir.write("INFIL.DAT", "1\n0 0.2 0.9 0.4 0 0\n0.5 4 0\nF 2 1 4 0.3 0 0.1\nF 3 1 4 0.3 0 0.1\n");
    auto s = arf_setup();
    s.INFIL = 1;
    dir.write("ARF.DAT", "2 0.3 0 0 0 0\n3 0.4 0 0 0 0\n");
    auto run = run_section(dir, s, [](Model& m) {
        // Infiltration is read first because the ARF reader corrects its pervious shares. They may
        // not exceed the open share of the cell, so ARF 0.3 and 0.4 bring them down to 0.7 and
        // 0.6.
        EXPECT_EQ(read_infiltration_file(m), Flow::go_on);
        return read_arf_files(m);
    });
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_NEAR(run.m().infil.INFIL_PERVIOUS_FRACTION(2), 0.7, 1e-12);
    EXPECT_NEAR(run.m().infil.INFIL_PERVIOUS_FRACTION(3), 0.6, 1e-12);
    const std::string text =
        "  WARNING:  THE IMPERVIOUS AREA REPRESENTED BY THE RTIMP PERCENTAGE IS LESS THAN THE ARF VALUE";
    ASSERT_NE(run.chk.find(text), std::string::npos);
    // Both cells trigger the correction, but the first and the last match are at the same place,
    // so the warning was written once.
    EXPECT_EQ(run.chk.find(text), run.chk.rfind(text));
    EXPECT_EQ(run.m().input.INPUT_STATUS, 26);
}

}  // namespace
}  // namespace rivula::input::test
