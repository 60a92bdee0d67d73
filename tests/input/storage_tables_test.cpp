// "outRC.DAT": stage-storage tables of cells, their rows as depths above the
// cell's ground, and the records that are refused.
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Writes the text as "outRC.DAT" and reads it on a grid of 10 x 10 cells, so valid cell numbers
// run from 1 to 100.
SectionRun run_storage(const std::string& text, ProjectDir& dir) {
    dir.write("outRC.DAT", text);
    FloodplainSetup s;
    s.cols = 10;
    s.rows = 10;
    // Cell 12 stands at 100.12 (the fixture's ground rises by 0.01 per cell);
    // cell 50 is set to 100 for round depths.
    return run_section(dir, s, read_storage_tables, [](Model& m) { m.grid.CELL_ELEV(50) = 100.0; });
}

TEST(StorageTablesFile, RowsBecomeDepthsAboveTheGroundOfTheTablesCell) {
    ProjectDir dir;
    // Text after the cell number is ignored. Stages become depths by taking off the ground: 100.5
    // - 100 = 0.5 and 101.0 - 100 = 1.0 for cell 50, and 100.12 - 100.12 for cell 12, which is
    // compared with a tolerance because the ground is a computed decimal.
    auto run = run_storage("N 50 anything after the cell\nP 100.5 10\nP 101.0 40\nN 12\nP 100.12 0\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const StorageState& st = run.m().storage;
    const FloodplainState& fp = run.m().floodplain;
    EXPECT_EQ(st.STORAGE_SWITCH, 1);
    EXPECT_EQ(st.STORAGE_TABLE_COUNT, 2);
    // The largest row count of the tables, here the two rows of table 1.
    EXPECT_EQ(st.STORAGE_TABLE_MAX_ROWS, 2);
    EXPECT_EQ(st.STORAGE_TABLE_ROWS(1), 2);
    EXPECT_EQ(st.STORAGE_TABLE_ROWS(2), 1);
    EXPECT_DOUBLE_EQ(st.STORAGE_TABLE_DEPTH(1, 1), 0.5);
    EXPECT_DOUBLE_EQ(st.STORAGE_TABLE_DEPTH(1, 2), 1.0);
    EXPECT_DOUBLE_EQ(st.STORAGE_TABLE_VOLUME(1, 2), 40.0);
    EXPECT_NEAR(st.STORAGE_TABLE_DEPTH(2, 1), 0.0, 1e-12);
    EXPECT_EQ(fp.OVR_STORAGE_TABLE(50), 1);
    EXPECT_EQ(fp.OVR_STORAGE_CELL(50), 1);
    EXPECT_EQ(fp.OVR_STORAGE_TABLE(12), 2);
    EXPECT_EQ(fp.OVR_STORAGE_CELL(13), 0);
    // The volume arrays are sized by the 100 grid cells, not by the two tables, so they are
    // indexed by cell.
    EXPECT_EQ(st.OVR_STORAGE_VOLUME.size(), 100u);
    EXPECT_EQ(st.OVR_STORAGE_MIN_VOLUME.size(), 100u);
}

TEST(StorageTablesFile, ALaterTableOfTheSameCellStandsAndATableWithoutRowsShiftsNothing) {
    ProjectDir dir;
    // The "N" records number the tables 1 (cell 50), 2 (cell 7) and 3 (cell 50 again). Table 2
    // keeps its number although it has no rows; otherwise the rows of the last table would land
    // one place too low. The later table of cell 50 replaces the link to table 1, which still
    // counts among the three.
    auto run = run_storage("N 50\nP 100.5 10\nN 7\nN 50\nP 101 20\nP 102 50\nn 8\np 1 2\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const StorageState& st = run.m().storage;
    const FloodplainState& fp = run.m().floodplain;
    EXPECT_EQ(st.STORAGE_TABLE_COUNT, 3);
    EXPECT_EQ(st.STORAGE_TABLE_ROWS(2), 0);  // cell 7: a storage cell without rows
    EXPECT_EQ(fp.OVR_STORAGE_CELL(7), 1);
    EXPECT_EQ(fp.OVR_STORAGE_TABLE(50), 3);
    EXPECT_DOUBLE_EQ(st.STORAGE_TABLE_DEPTH(3, 1), 1.0);
    EXPECT_DOUBLE_EQ(st.STORAGE_TABLE_VOLUME(3, 2), 50.0);
    // Lower-case tags are no records of the file.
    EXPECT_EQ(fp.OVR_STORAGE_CELL(8), 0);
}

TEST(StorageTablesFile, WithoutTheFileTheSwitchStaysOff) {
    ProjectDir dir;
    FloodplainSetup s;
    auto run = run_section(dir, s, read_storage_tables);
    EXPECT_EQ(run.flow, Flow::go_on);
    EXPECT_EQ(run.m().storage.STORAGE_SWITCH, 0);
}

TEST(StorageTablesFile, BadRecordsAreDataErrorsNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"N 101\nP 1 1\n", "outRC.DAT LINE 1: GRID ELEMENT 101 IS OUTSIDE THE GRID (1 TO 100)"},
        {"P 100.5 10\nN 50\n", "outRC.DAT LINE 1: A P RECORD STANDS BEFORE THE FIRST N RECORD"},
        {"N 50\nP 100.5 10\nP 100.5 20\n", "outRC.DAT LINE 1: THE STAGES OF THE TABLE OF GRID ELEMENT 50 DO NOT RISE AT ROW 2"},
        {"N 50\nP 100.5 10\nP 101 5\n", "outRC.DAT LINE 1: THE VOLUMES OF THE TABLE OF GRID ELEMENT 50 FALL AT ROW 2"},
        {"N 50\nP 100.5 -1\n", "outRC.DAT LINE 1: THE FIRST VOLUME OF THE TABLE OF GRID ELEMENT 50 IS NEGATIVE"},
    };
    for (const Case& c : cases) {
        ProjectDir dir;
        auto run = run_storage(c.text, dir);
        // These faults do not stop the section: the flow is go_on and the data error flag alone
        // carries the result.
        EXPECT_EQ(run.flow, Flow::go_on) << c.text;
        EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1) << c.text;
        EXPECT_TRUE(contains(run.chk, c.message)) << run.chk;
    }
}

// A "P" record needs both a stage and a volume. With one number missing it can't be read at all,
// which ends the section instead of setting a data error.
TEST(StorageTablesFile, ARowCutShortTakesTheReadErrorExit) {
    ProjectDir dir;
    auto run = run_storage("N 50\nP 100.5\n", dir);
    EXPECT_EQ(run.flow, Flow::read_error_exit);
}

}  // namespace
}  // namespace rivula::input::test
