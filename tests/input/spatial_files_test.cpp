// Spatial tolerance and shallow-n files, large-grid graphics, gutter file.
#include "grid_sections_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Holds the model after the section has run, together with the flow it returned and the text of
// "ERROR.CHK". The model is owned here, so references taken through m() are valid as long as the
// run object lives.
struct SpatialRun {
    std::unique_ptr<Model> model;
    Flow flow = Flow::go_on;
    std::string chk;
    Model& m() { return *model; }
};

// Runs the spatial section alone on a grid of `cells` cells whose tolerances
// hold TOL 0.1 and whose shallow n is SHALLOWN.
SpatialRun run_spatial(const ProjectDir& dir, int cells, int units = 0, bool check_mode = false,
                       int lgplot = 0, int multchn = 0) {
    SpatialRun run;
    run.model = section_model(dir);
    Model& m = *run.model;
    m.units = make_unit_system(units);
    m.control.SHALLOWN = 0.2f;
    m.control.TOL = 0.1;
    m.control.LGPLOT = lgplot;
    m.control.GRAPTIM = 0.5f;
    m.control.MULTCHN_SWITCH = multchn;
    m.grid.GRID_ELEMENT_COUNT = cells;
    // The section runs alone, so its cell arrays are sized here. The tolerances already hold the
    // global value, while shallow n starts at 0; a cell that later shows 0.2 proves that the
    // section itself spread SHALLOWN over the grid.
    m.floodplain.CELL_TOL.assign(static_cast<std::size_t>(cells), 0.1);
    m.floodplain.OVR_SHALLOWN.assign(static_cast<std::size_t>(cells), 0.0f);
    // The debug log has to be open before the section runs, since its records are written while
    // the values are checked.
    if (check_mode) {
        EXPECT_TRUE(m.input.check.open_debug_log(dir.path(), "DEBUG_TEST.OUT", "20.07.22").ok());
    }
    run.flow = read_spatial_files(m);
    // Both closes come before the read below, so that "ERROR.CHK" is complete on disk when its
    // text is taken.
    m.input.check.close();
    m.files.close_all();
    run.chk = dir.read("ERROR.CHK");
    return run;
}

const char* const TOL_MESSAGE = "  VARIABLE TOL HAS AN INAPPROPRIATE VALUE";

// The value is kept as text so that the file holds exactly these digits, and the expected number
// is parsed from the same string.
struct TolCase {
    const char* value;
    int units;
    bool reported;
};

class SpatialTolerance : public ::testing::TestWithParam<TolCase> {};

// A value out of range sets the data error flag but neither stops the section nor is replaced.
// Cell 1 has no record and shows that a record touches its own cell alone.
TEST_P(SpatialTolerance, RangeOfTheUnitSystem) {
    const TolCase& p = GetParam();
    ProjectDir dir;
    dir.write("TOLSPATIAL.DAT", std::string("2 ") + p.value + "\n");
    auto run = run_spatial(dir, 3, p.units);
    EXPECT_EQ(contains(run.chk, TOL_MESSAGE), p.reported) << p.value << " units " << p.units;
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, p.reported ? 1 : 0);
    EXPECT_DOUBLE_EQ(run.m().floodplain.CELL_TOL(2), std::stod(p.value));  // stored either way
    EXPECT_DOUBLE_EQ(run.m().floodplain.CELL_TOL(1), 0.1);
    EXPECT_EQ(run.flow, Flow::go_on);
}

// Each bound is tested from both sides. With units 0 the range runs from above 0.001 up to and
// including 5.0; with units 1 it runs from above 0.0003 to at least 1.5, and 1.6 is refused. The
// lower bound itself is refused in both.
INSTANTIATE_TEST_SUITE_P(Bounds, SpatialTolerance,
                         ::testing::Values(TolCase{"0.001", 0, true}, TolCase{"0.0011", 0, false},
                                           TolCase{"5.0", 0, false}, TolCase{"5.001", 0, true},
                                           TolCase{"0.0003", 1, true}, TolCase{"0.00031", 1, false},
                                           TolCase{"1.5", 1, false}, TolCase{"1.6", 1, true}));

TEST(SpatialFiles, EveryBadToleranceRecordIsReportedWithoutItsCell) {
    ProjectDir dir;
    // Zero and -1 lie below the range and 9 lies above it, so all three records fail.
    dir.write("TOLSPATIAL.DAT", "1 0\n2 9\n3 -1\n");
    auto run = run_spatial(dir, 3);
    int messages = 0;
    // The whole line is compared, so a message with a cell number added would not count. Each
    // match adds 1.
    for (const auto& line : lines_of(run.chk)) messages += line == TOL_MESSAGE;
    EXPECT_EQ(messages, 3);
}

struct ShallowCase {
    const char* value;
    bool reported;
};

class SpatialShallowN : public ::testing::TestWithParam<ShallowCase> {};

// Runs in the check mode because a refused value must also leave a record in the debug log,
// starting with the cell number. The value is stored whether or not it is refused, and cell 1,
// without a record, takes the global 0.2.
TEST_P(SpatialShallowN, RangeIsOneHundredthToNinetyNineHundredths) {
    const ShallowCase& p = GetParam();
    ProjectDir dir;
    dir.write("SHALLOWN_SPATIAL.DAT", std::string("3 ") + p.value + "\n");
    auto run = run_spatial(dir, 3, 0, true);
    const std::string message =
        "  *** STOP *** THE SPATIALLY VARIABLE SHALLOWN VALUE FOR GRID ELEMENT:         3 IS OUTSIDE THE RANGE 0.010 TO 0.99";
    EXPECT_EQ(contains(run.chk, message), p.reported) << p.value << "\n" << run.chk;
    EXPECT_EQ(contains(dir.read("DEBUG_TEST.OUT"), "        3,   500,"), p.reported);
    EXPECT_FLOAT_EQ(run.m().floodplain.OVR_SHALLOWN(3), std::stof(p.value));
    EXPECT_FLOAT_EQ(run.m().floodplain.OVR_SHALLOWN(1), 0.2f);
}

// Both ends belong to the range, unlike the lower bound of the tolerance: 0.01 and 0.99 pass,
// 0.0099 and 0.991 are reported.
INSTANTIATE_TEST_SUITE_P(Bounds, SpatialShallowN,
                         ::testing::Values(ShallowCase{"0.01", false}, ShallowCase{"0.99", false},
                                           ShallowCase{"0.0099", true}, ShallowCase{"0.991", true}));

TEST(SpatialFiles, BothFilesAreReadAndOtherCellsKeepTheGlobalValues) {
    ProjectDir dir;
    dir.write("TOLSPATIAL.DAT", "1 0.3\n");
    dir.write("SHALLOWN_SPATIAL.DAT", "2 0.5\n");
    auto run = run_spatial(dir, 3);
    EXPECT_EQ(run.flow, Flow::go_on);
    const auto& fp = run.m().floodplain;
    EXPECT_DOUBLE_EQ(fp.CELL_TOL(1), 0.3);
    EXPECT_DOUBLE_EQ(fp.CELL_TOL(2), 0.1);
    EXPECT_FLOAT_EQ(fp.OVR_SHALLOWN(2), 0.5f);
    EXPECT_FLOAT_EQ(fp.OVR_SHALLOWN(1), 0.2f);
    EXPECT_FLOAT_EQ(fp.OVR_SHALLOWN(3), 0.2f);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
}

struct OutsideCase {
    const char* file;
    const char* records;
    const char* message;
};

class SpatialCellOutsideGrid : public ::testing::TestWithParam<OutsideCase> {};

// A cell number that would index outside the arrays is reported and flagged, and the section still
// returns go_on, so the caller has to look at DATA_ERROR_FLAG.
TEST_P(SpatialCellOutsideGrid, IsADataErrorNamingFileAndLine) {
    const OutsideCase& p = GetParam();
    ProjectDir dir;
    dir.write(p.file, p.records);
    auto run = run_spatial(dir, 3);
    EXPECT_TRUE(contains(run.chk, p.message)) << run.chk;
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_EQ(run.flow, Flow::go_on);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpatialCellOutsideGrid,
    ::testing::Values(OutsideCase{"TOLSPATIAL.DAT", "1 0.2\n4 0.2\n",
                                  "  TOLSPATIAL.DAT: GRID ELEMENT         4 IN LINE         2 IS NOT A GRID ELEMENT OF "
                                  "THE PROJECT (1 TO         3)"},
                      OutsideCase{"SHALLOWN_SPATIAL.DAT", "0 0.2\n",
                                  "  SHALLOWN_SPATIAL.DAT: GRID ELEMENT         0 IN LINE         1 IS NOT A GRID "
                                  "ELEMENT OF THE PROJECT (1 TO         3)"},
                      OutsideCase{"TOLSPATIAL.DAT", "-7 0.2\n", "GRID ELEMENT        -7 IN LINE         1"}));

// A field that is no number ends the section, unlike a value out of range. CURRENT_DATA_FILE must
// still name the file at that point, so that the failure can be traced to it.
TEST(SpatialFiles, UnreadableRecordTakesTheReadErrorExit) {
    ProjectDir dir;
    dir.write("SHALLOWN_SPATIAL.DAT", "1 0.2\n2 n\n");
    auto run = run_spatial(dir, 3);
    EXPECT_EQ(run.flow, Flow::read_error_exit);
    EXPECT_EQ(run.m().input.check.CURRENT_DATA_FILE, "SHALLOWN_SPATIAL.DAT");
}

TEST(SpatialFiles, LargeGridsTurnTheDepthDisplayOff) {
    struct Case {
        int cells;
        int lgplot;
        bool off;
    };
    // Both conditions are needed: at least 200000 cells and LGPLOT 2. One cell fewer, or LGPLOT 1,
    // leaves LGPLOT and GRAPTIM as they were set.
    for (const Case c : {Case{200000, 2, true}, Case{199999, 2, false}, Case{200000, 1, false}}) {
        ProjectDir dir;
        auto run = run_spatial(dir, c.cells, 0, false, c.lgplot);
        EXPECT_EQ(run.m().input.GRAPHICS_OFF, c.off ? 1 : 0) << c.cells << " " << c.lgplot;
        EXPECT_EQ(run.m().control.LGPLOT, c.off ? 0 : c.lgplot);
        EXPECT_FLOAT_EQ(run.m().control.GRAPTIM, c.off ? 0.0f : 0.5f);
    }
}

TEST(SpatialFiles, GutterFileTurnsTheMultipleChannelsOn) {
    ProjectDir dir;
    dir.write("gutter.dat", "0.5 0.1\n");
    // The model is set up by hand because run_spatial closes the files before it returns, while
    // this test looks at units the section leaves open.
    SpatialRun run;
    run.model = section_model(dir);
    Model& m = run.m();
    m.control.IBACKUP = 1;
    m.grid.GRID_ELEMENT_COUNT = 1;
    m.floodplain.CELL_TOL.assign(1, 0.1);
    m.floodplain.OVR_SHALLOWN.assign(1, 0.0f);
    EXPECT_EQ(read_spatial_files(m), Flow::go_on);
    EXPECT_EQ(m.control.MULTCHN_SWITCH, 1);
    EXPECT_EQ(m.control.GUTTER_SWITCH, 1);
    ASSERT_NE(m.files.file(GUTTER_UNIT), nullptr);
    double first = 0;
    // The section opens the gutter file without consuming it: the first value read here is still
    // 0.5, the first number in the file.
    EXPECT_TRUE(m.files.file(GUTTER_UNIT)->read({first}).ok());
    EXPECT_DOUBLE_EQ(first, 0.5);
    EXPECT_NE(m.files.file(GUTTER_BAC_UNIT), nullptr);
    m.files.close_all();
    EXPECT_TRUE(dir.exists("GUTTER.BAC"));

    // The counterpart: an empty project directory has no gutter file, and both switches stay 0.
    ProjectDir none;
    auto plain = run_spatial(none, 1);
    EXPECT_EQ(plain.m().control.MULTCHN_SWITCH, 0);
    EXPECT_EQ(plain.m().control.GUTTER_SWITCH, 0);
}

}  // namespace
}  // namespace rivula::input::test
