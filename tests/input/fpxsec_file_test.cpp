// "FPXSEC.DAT": the floodplain cross sections, their directions and cells, the
// warnings for cells in two sections, the refused records, the scratch files
// and the echo copy.
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Twenty by fifteen gives 300 cells, so 300 is the largest valid cell number; the refused cell 301
// and its message "(1 TO 300)" depend on this size.
FloodplainSetup grid_20x15() {
    FloodplainSetup s;
    s.cols = 20;
    s.rows = 15;
    return s;
}

// The text is written before the section runs, because it is read from the project folder. The
// caller keeps the folder, so the echo and scratch files can still be checked after the return.
SectionRun run_fpxsec(const std::string& text, ProjectDir& dir, FloodplainSetup s = grid_20x15()) {
    dir.write("FPXSEC.DAT", text);
    return run_section(dir, s, read_fpxsec_file);
}

// The search goes on one character after the last hit, so overlapping hits count too.
int count_of(const std::string& text, std::string_view part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(FpxsecFile, DirectionsCellsAndTheSingleDirectionMark) {
    ProjectDir dir;
    FloodplainSetup s = grid_20x15();
    s.IBACKUP = 1;
    // The minus sign of -3 becomes the single-direction mark: direction 3 is stored with mark 1,
    // while the plain 3 of the second section gets mark 0. The Q record is neither counted nor
    // echoed.
    auto run = run_fpxsec("P 1\nX -3 4 21 22 23 24\nX 3 2 41\n  42\nQ ignored record\n", dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const FpxsecState& x = run.m().fpxsec;
    ASSERT_EQ(x.FPXSEC_COUNT, 2);
    EXPECT_EQ(x.FPXSEC_DIR(1), 3);
    EXPECT_EQ(x.FPXSEC_SINGLE_DIR(1), 1);
    EXPECT_EQ(x.FPXSEC_DIR(2), 3);
    EXPECT_EQ(x.FPXSEC_SINGLE_DIR(2), 0);
    EXPECT_EQ(x.FPXSEC_NCELLS(1), 4);
    EXPECT_EQ(x.FPXSEC_CELLS(1, 4), 24);
    // The cell list of the second section goes on over the next line.
    EXPECT_EQ(x.FPXSEC_NCELLS(2), 2);
    EXPECT_EQ(x.FPXSEC_CELLS(2, 2), 42);
    EXPECT_EQ(x.FPXSEC_Q_WINDOW.cols(), 21u);
    EXPECT_EQ(x.FPXSEC_SUM_COUNT, 0.0f);
    // The echo: the first record, then each section on one line.
    EXPECT_EQ(dir.read("FPXSEC.BAC"),
              "P         1\n"
              "X        -3        4       21       22       23       24\n"
              "X         3        2       41       42\n");
    // The scratch files of the accounting and the maxima report exist.
    EXPECT_TRUE(dir.exists("HYCROSS.TMP"));
    EXPECT_TRUE(dir.exists("CROSSQ.TMP"));
    EXPECT_TRUE(dir.exists("CROSSMAX.OUT"));
    EXPECT_FALSE(dir.exists("HYSTREET.TMP"));
}

// The first record alone is a valid file: the run goes on with a count of 0, and the direction
// table stays empty.
TEST(FpxsecFile, AFileWithoutSectionsOpensNothing) {
    ProjectDir dir;
    auto run = run_fpxsec("P 1\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().fpxsec.FPXSEC_COUNT, 0);
    EXPECT_TRUE(run.m().fpxsec.FPXSEC_DIR.empty());
    EXPECT_FALSE(dir.exists("HYCROSS.TMP"));
    EXPECT_FALSE(dir.exists("CROSSQ.TMP"));
}

TEST(FpxsecFile, ACellInTwoSectionsIsReportedOncePerPair) {
    ProjectDir dir;
    // Cell 102 twice in section 1 (no warning), then in section 3: one warning
    // for each of the two positions of section 1.
    auto run = run_fpxsec("P 1\nX 1 3 101 102 102\nX 2 2 201 202\nX 1 2 102 103\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
    EXPECT_EQ(count_of(run.chk, "THE CROSS SECTION ELEMENT:       102 CAN ONLY BE ASSIGNED ONCE IN THE FPXSEC.DAT FILE"),
              2);
    // This count, taken without a cell number, equals the one for cell 102, so no other cell was
    // reported.
    EXPECT_EQ(count_of(run.chk, "CAN ONLY BE ASSIGNED ONCE"), 2);
    EXPECT_TRUE(contains(run.chk, "IF THE CROSS SECTION INCLUDES THE CHANNEL USE ONLY THE LEFT BANK CHANNEL ELEMENT IN CHAN.DAT"));
}

TEST(FpxsecFile, ACellRepeatedWithinOneSectionIsNoWarning) {
    ProjectDir dir;
    auto run = run_fpxsec("P 1\nX 1 3 101 102 102\nX 2 1 150\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_FALSE(contains(run.chk, "CAN ONLY BE ASSIGNED ONCE"));
}

// A refused record raises the error flag but does not stop the run. The first case also shows that
// a section is dropped whole: cell 5 is valid, yet the count stays 0 because 301 is not.
TEST(FpxsecFile, RecordsThatWouldIndexOutsideTheirTablesAreDataErrors) {
    struct Case {
        const char* record;
        const char* message;
    };
    const Case cases[] = {
        {"X 1 2 5 301\n", "GRID ELEMENT 301 IS OUTSIDE THE GRID (1 TO 300)"},
        {"X 1 2 5 -4\n", "GRID ELEMENT -4 IS OUTSIDE THE GRID"},
        {"X 9 1 5\n", "THE DIRECTION 9 IS NOT A DIRECTION 1 TO 8"},
        {"X 0 1 5\n", "THE DIRECTION 0 IS NOT A DIRECTION 1 TO 8"},
        {"X 1 1001 5\n", "THE CROSS SECTION HAS 1001 ELEMENTS; AT MOST 1000 ARE ALLOWED"},
    };
    for (const Case& c : cases) {
        ProjectDir dir;
        auto run = run_fpxsec(std::string("P 1\n") + c.record, dir);
        EXPECT_EQ(run.flow, Flow::go_on) << c.record;
        EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1) << c.record;
        EXPECT_TRUE(contains(run.chk, "FPXSEC.DAT LINE 2: " + std::string(c.message))) << run.chk;
        EXPECT_EQ(run.m().fpxsec.FPXSEC_NCELLS(1), 0) << c.record;
    }
}

TEST(FpxsecFile, ASectionOf1000CellsIsReadAndEchoedOverSeveralLines) {
    ProjectDir dir;
    FloodplainSetup s;
    s.cols = 40;
    s.rows = 30;
    s.IBACKUP = 1;
    std::string record = "X 2 1000";
    for (int k = 1; k <= 1000; ++k) record += " " + std::to_string(k);
    auto run = run_fpxsec("P 1\n" + record + "\n", dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    EXPECT_EQ(run.m().fpxsec.FPXSEC_NCELLS(1), 1000);
    EXPECT_EQ(run.m().fpxsec.FPXSEC_CELLS(1, 1000), 1000);
    // The echo reads back as one record: tag and 100 values, then lines of values.
    const auto lines = lines_of(dir.read("FPXSEC.BAC"));
    // One line holds the first record, one the tag with direction, count and cells 1 to 98. The
    // other 902 cells follow at 100 a line: nine full lines and one of two.
    ASSERT_EQ(lines.size(), 1u + 1u + 10u);
    EXPECT_EQ(lines[1].substr(0, 20), "X         2     1000");
    EXPECT_EQ(lines[2].substr(0, 11), "         99");
}

TEST(FpxsecFile, AFirstRecordThatIsASectionIsReported) {
    ProjectDir dir;
    auto run = run_fpxsec("X 1 1 5\nX 1 1 6\n", dir);
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_TRUE(contains(run.chk, "THE FIRST RECORD IS A CROSS SECTION"));
}

// The count promises two cells and the second is not a number. Unlike a number out of range, which
// only sets the error flag, this ends the section through the read-error exit.
TEST(FpxsecFile, AnUnreadableSectionTakesTheReadErrorExit) {
    ProjectDir dir;
    auto run = run_fpxsec("P 1\nX 1 2 5 five\n", dir);
    EXPECT_EQ(run.flow, Flow::read_error_exit);
}

TEST(FpxsecFile, StreetsOpenTheStreetScratchFile) {
    ProjectDir dir;
    dir.write("FPXSEC.DAT", "P 1\nX 1 1 5\n");
    // The switch has to be in the model before the reader runs, so this test calls run_section
    // itself; run_fpxsec passes no such hook.
    auto run = run_section(dir, grid_20x15(), read_fpxsec_file, [](Model& m) { m.control.STREET_SWITCH = 1; });
    ASSERT_EQ(run.flow, Flow::go_on);
    EXPECT_TRUE(dir.exists("HYSTREET.TMP"));
    EXPECT_EQ(run.m().fpxsec.FPXSEC_STREET_VALUES.size(), 1u);
}

}  // namespace
}  // namespace rivula::input::test
