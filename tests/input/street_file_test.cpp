// "STREET.DAT": street elements and their areas (a T junction and a crossing
// take off the overlaps of their widths), defaults of curb and elevation,
// the list checks (cells given twice, elements without "W" records), the
// first-record checks in and out of the check mode, and bad records (empty,
// cut short, non-numeric, out of range, records out of place), each reported
// with file, line and value and stopping the reading at the file's end.
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Writes the text and runs the street reader on the 3 x 3 grid. The reader works on files that are
// already open, so the hook opens unit 52, and unit 53 when a backup is asked for, and sets the
// cell-to-element map to 0, which means no street.
SectionRun run_street(const std::string& text, ProjectDir& dir, bool check_mode = false, int ibackup = 0) {
    dir.write("STREET.DAT", text);
    FloodplainSetup s;
    s.check_mode = check_mode;
    s.IBACKUP = ibackup;
    return run_section(dir, s, read_street_file, [&](Model& m) {
        m.control.STREET_SWITCH = 1;
        m.street.STR_ELEMENT_OF_CELL.assign(9, 0);
        m.files.open(52, "STREET.DAT", records::OpenMode::existing);
        if (ibackup == 1) m.files.open(53, "STREET.BAC", records::OpenMode::replace);
    });
}

// Cell side 100 ft: a main-direction strip of width w is 50 w ft2, a diagonal one 70.7 w ft2.
TEST(StreetFile, JunctionAreasSubtractTheOverlapOfConsecutiveWidths) {
    ProjectDir dir;
    auto run = run_street(
        "0.02 1 0.9 0.5 20\n"
        "N MAIN\n"
        "S 5 0.4 0.03 99.0\nW 1 10\nW 3 10\n"           // straight: 500 + 500
        "S 4 0.4 0.03 99.0\nW 2 10\nW 4 12\nW 1 8\n"     // T: 500 + 600 + 400 - 0.5 x 8 x 12
        "S 6 0.4 0.03 99.0\nW 1 10\nW 2 10\nW 3 6\nW 4 4\n"  // crossing: 1500 - 0.5x6x10 - 0.5x4x6
        "S 2 0.4 0.03 99.0\nW 5 10\n",                   // diagonal: 707
        dir, false, 1);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& st = run.m().street;
    EXPECT_EQ(st.STREET_ELEMENT_COUNT, 4);
    EXPECT_EQ(st.STREET_COUNT, 1);
    EXPECT_EQ(st.ISTRFLO, 1);
    // Two strips of 50 x 10 each, with nothing taken off: the first two "W" records of an element
    // have no overlap in any of these cases.
    EXPECT_DOUBLE_EQ(st.STR_SURFACE_AREA(1), 1000.0);
    // From the third "W" record on, half the product of its width and the one before is taken off.
    // The widths in file order are 10, 12 and 8, so 0.5 x 8 x 12 = 48 leaves 1452. The order of
    // the records therefore matters.
    EXPECT_DOUBLE_EQ(st.STR_SURFACE_AREA(2), 1500.0 - 48.0);
    // Strips of 500 + 500 + 300 + 200 = 1500. The third record takes off 0.5 x 6 x 10 = 30 and the
    // fourth 0.5 x 4 x 6 = 12, which leaves 1458.
    EXPECT_DOUBLE_EQ(st.STR_SURFACE_AREA(3), 1500.0 - 30.0 - 12.0);
    EXPECT_NEAR(st.STR_SURFACE_AREA(4), 707.0, 1e-3);
    // Elements are numbered in the order of their "S" records, not by cell, so cell 5 is element 1
    // and cell 2 is element 4. IGRIDN below is the way back from element to cell.
    EXPECT_EQ(st.STR_ELEMENT_OF_CELL(5), 1);
    EXPECT_EQ(st.STR_ELEMENT_OF_CELL(4), 2);
    EXPECT_EQ(st.STR_ELEMENT_OF_CELL(6), 3);
    EXPECT_EQ(st.STR_ELEMENT_OF_CELL(2), 4);
    for (int c : {1, 3, 7, 8, 9}) EXPECT_EQ(st.STR_ELEMENT_OF_CELL(c), 0) << c;
    EXPECT_EQ(st.IGRIDN(3), 6);
    EXPECT_EQ(st.STR_DIR_FLAG(2, 4), 1);
    EXPECT_EQ(st.STR_DIR_FLAG(2, 3), 0);
    EXPECT_FLOAT_EQ(st.WIDR(2, 4), 12.0f);
    // The backup repeats the records in input order in fixed columns. The size is asserted first
    // because the lines are then indexed directly.
    const auto bac = lines_of(dir.read("STREET.BAC"));
    ASSERT_GE(bac.size(), 4u);
    EXPECT_EQ(bac[0], "  0.020    1  0.90  0.500  20.");
    EXPECT_EQ(bac[1], " N MAIN           ");
    EXPECT_EQ(bac[2], " S         5  0.40 0.030     99.00");
    EXPECT_EQ(bac[3], " W         1  10.");
}

TEST(StreetFile, SmallCurbAndElevationTakeTheDefaults) {
    ProjectDir dir;
    // The zeros and the tiny curb of 0.001 stand for "not given", and each takes its default from
    // the first record. The elevation also depends on a default: ground 100.05 less DEPX 0.5 gives
    // 99.55.
    auto run = run_street("0.02 0 0 0.5 20\nN A\nS 5 0.001 0 0\nW 1 0\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& st = run.m().street;
    EXPECT_FLOAT_EQ(st.STR_CURB_HEIGHT(1), 0.5f);                                    // DEPX
    EXPECT_FLOAT_EQ(st.STR_ELEV(1), static_cast<float>(100.05 - 0.5));               // cell 5 ground less DEPX
    EXPECT_FLOAT_EQ(st.STR_ELEV_ORIG(1), st.STR_ELEV(1));
    EXPECT_DOUBLE_EQ(st.STR_MANNING_N(1), static_cast<double>(0.02f));               // STRMAN
    EXPECT_FLOAT_EQ(st.WIDR(1, 1), 20.0f);                                           // WIDST
    // The default width has to be in place before the area is computed: 50 x 20 = 1000, where the
    // width of 0 from the file would give no area.
    EXPECT_DOUBLE_EQ(st.STR_SURFACE_AREA(1), 1000.0);
}

TEST(StreetFile, CellGivenTwiceAndElementsWithoutWRecordsAreListed) {
    ProjectDir dir;
    // The "S" records make elements 1 (cell 5), 2 (cell 4, no "W"), 3 (cell 6) and 4 (cell 5
    // again). The "N" record after cell 4 checks that a new street doesn't hide the missing "W".
    auto run = run_street(
        "0.02 0 0 0.5 20\nN A\nS 5 0.5 0 0\nW 1 10\nS 4 0.5 0 0\nN B\nS 6 0.5 0 0\nW 2 10\nS 5 0.5 0 0\nW 3 10\n", dir);
    EXPECT_EQ(run.flow, Flow::status_1_end);
    EXPECT_TRUE(run.m().input.STREET_DATA_ERROR);
    const auto lines = lines_of(run.chk);
    // Gives the index of the first line holding the header, or lines.size() if there is none. The
    // last line is left out of the search because the caller reads the line after the header.
    auto after = [&](std::string_view header) {
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            if (contains(lines[i], header)) return i;
        }
        return lines.size();
    };
    const std::size_t b = after("ARE MISSING LINE \"W\"");
    ASSERT_LT(b + 1, lines.size()) << run.chk;
    EXPECT_EQ(lines[b + 1], "          4");  // across the "N" record
    EXPECT_TRUE(contains(run.chk, "THE FOLLOWING GRID ELEMENTS ARE DEFINED MORE THAN ONCE.")) << run.chk;
    EXPECT_TRUE(contains(run.chk, "DO NOT ENTER THE GRID ELEMENT AGAIN FOR THE CROSSING STREET.\n\n          5\n"))
        << run.chk;
    // the later element of the cell stands
    EXPECT_EQ(run.m().street.STR_ELEMENT_OF_CELL(5), 4);
}

// No further "S" or "N" record follows cell 4, so the missing "W" can come to light only at the
// end of the file.
TEST(StreetFile, LastElementWithoutWRecordsIsReported) {
    ProjectDir dir;
    auto run = run_street("0.02 0 0 0.5 20\nN A\nS 5 0.5 0 0\nW 1 10\nS 4 0.5 0 0\n", dir);
    EXPECT_EQ(run.flow, Flow::status_1_end);
    EXPECT_TRUE(contains(run.chk, "ARE MISSING LINE \"W\" IN THE STREET.DAT FILE\n          4")) << run.chk;
}

TEST(StreetFile, InvalidStreetInflowSwitchInAndOutOfTheCheckMode) {
    // The first record has three faults: ISTRFLO 2, DEPX -1 and WIDST -1. Outside the check mode
    // the run ends with the first of them, and the other two names must not appear; in the check
    // mode all three are reported and the reading goes on.
    const std::string text = "0.02 2 0 -1 -1\nN A\nS 5 0.5 0 0\nW 1 10\n";
    {
        ProjectDir dir;
        auto run = run_street(text, dir);
        EXPECT_EQ(run.flow, Flow::status_1_end);
        EXPECT_TRUE(contains(run.chk, "VARIABLE ISTRFLO IS A SWITCH, USE ONLY 0 OR 1")) << run.chk;
        EXPECT_TRUE(contains(run.chk, "STREET.DAT LINE 1: ISTRFLO = 2")) << run.chk;
        EXPECT_FALSE(contains(run.chk, "DEPX")) << run.chk;
        EXPECT_FALSE(contains(run.chk, "WIDST")) << run.chk;
    }
    {
        ProjectDir dir;
        auto run = run_street(text, dir, true);
        EXPECT_EQ(run.flow, Flow::go_on) << run.chk;  // the check mode reads on
        EXPECT_TRUE(contains(run.chk, "VARIABLE ISTRFLO IS A SWITCH")) << run.chk;
        EXPECT_TRUE(contains(run.chk, "VARIABLE DEPX MUST BE GREATER THAN 0")) << run.chk;
        EXPECT_TRUE(contains(run.chk, "VARIABLE WIDST MUST BE GREATER THAN 0")) << run.chk;
        EXPECT_TRUE(run.m().input.check.debug_error_written());
    }
}

// The expected flow is part of each case because an empty file leaves by the data error exit,
// while the other faults end with status 1.
struct BadStreet {
    const char* what;
    const char* text;
    Flow flow;
    const char* message;  // a line of "ERROR.CHK" that names file, line and value
};

TEST(StreetFile, BadRecordsAreReportedWithFileLineAndValue) {
    const BadStreet cases[] = {
        {"empty", "", Flow::data_error_exit, "STREET.DAT LINE 1: THE FILE IS EMPTY"},
        {"n out of range", "1.5 0 0 0.5 20\nN A\nS 5 0.5 0 0\nW 1 10\n", Flow::status_1_end,
         "STREET.DAT LINE 1: STRMAN = 1.5"},
        {"cell 0", "0.02 0 0 0.5 20\nN A\nS 0 0.5 0 0\nW 1 10\n", Flow::status_1_end,
         "STREET.DAT LINE 3: IGRIDN = 0 IS NOT A GRID ELEMENT (1 TO 9)"},
        {"cell above the grid", "0.02 0 0 0.5 20\nN A\nS 10 0.5 0 0\nW 1 10\n", Flow::status_1_end,
         "STREET.DAT LINE 3: IGRIDN = 10 IS NOT A GRID ELEMENT (1 TO 9)"},
        {"direction 9", "0.02 0 0 0.5 20\nN A\nS 5 0.5 0 0\nW 9 10\nW 1 10\n", Flow::status_1_end,
         "STREET.DAT LINE 4: ISTDIR = 9"},
        {"negative width", "0.02 0 0 0.5 20\nN A\nS 5 0.5 0 0\nW 1 -3\n", Flow::status_1_end,
         "STREET.DAT LINE 4: WIDR = -3"},
        {"W before S", "0.02 0 0 0.5 20\nN A\nW 1 10\nS 5 0.5 0 0\nW 1 10\n", Flow::status_1_end,
         "STREET.DAT LINE 3: W RECORD BEFORE THE FIRST S RECORD"},
        {"S without N", "0.02 0 0 0.5 20\nS 5 0.5 0 0\nW 1 10\n", Flow::status_1_end,
         "STREET.DAT LINE 2: RECORD \"S\" STANDS WHERE THE NAME RECORD \"N\" OF A STREET IS EXPECTED"},
        {"negative area", "0.02 0 0 0.5 20\nN A\nS 5 0.5 0 0\nW 1 1\nW 2 300\nW 3 300\n", Flow::status_1_end,
         "STREET.DAT LINE 3: STREET ELEMENT 1 IN GRID ELEMENT 5 HAS THE SURFACE AREA"},
    };
    // Each case gets its own project directory, so no message of an earlier case can satisfy a
    // later check.
    for (const BadStreet& c : cases) {
        ProjectDir dir;
        auto run = run_street(c.text, dir);
        EXPECT_EQ(run.flow, c.flow) << c.what << "\n" << run.chk;
        EXPECT_TRUE(contains(run.chk, c.message)) << c.what << "\n" << run.chk;
    }
}

TEST(StreetFile, UnreadableRecordsTakeTheReadErrorExit) {
    // The texts hold a letter in place of a number, an "S" record cut short, a direction of 1.5
    // where an integer is read, and a first record with three of its five values. Such records
    // can't be turned into values, so they take another exit than values out of range.
    for (const char* text : {"0.02 0 0 0.5 20\nN A\nS 5 0.5 x 0\nW 1 10\n", "0.02 0 0 0.5 20\nN A\nS 5 0.5\n",
                             "0.02 0 0 0.5 20\nN A\nS 5 0.5 0 0\nW 1.5 10\n", "0.02 0 0\n"}) {
        ProjectDir dir;
        auto run = run_street(text, dir);
        EXPECT_EQ(run.flow, Flow::read_error_exit) << text << "\n" << run.chk;
    }
}

}  // namespace
}  // namespace rivula::input::test
