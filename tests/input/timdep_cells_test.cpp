// The list of cells with a time-dependent file of their own ("TIMDEPCELL.DAT").
#include <gtest/gtest.h>

#include <string>

#include "reader_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// The model is kept whole so that a test can look at the counts, lists and flags left behind by
// the read.
struct ListRead {
    std::unique_ptr<Model> model;
    Flow flow = Flow::go_on;
    std::string chk;
};

// Only the switch and the cell count are set on the section model; cells is the highest cell
// number the list may name. Both closes come before ERROR.CHK is read, so that buffered messages
// are on disk by then.
ListRead read_list(const ProjectDir& dir, int cells) {
    ListRead r;
    r.model = section_model(dir);
    Model& m = *r.model;
    m.control.TIMDEP_SWITCH = 5;
    m.grid.GRID_ELEMENT_COUNT = cells;
    r.flow = read_timdep_cells(m);
    m.input.check.close();
    m.files.close_all();
    r.chk = dir.read("ERROR.CHK");
    return r;
}

TEST(TimdepCells, EachListedCellGetsItsFileOnItsUnit) {
    ProjectDir dir;
    // Three cells come from four lines: the blank line takes no slot, and the text after a number
    // is passed over.
    dir.write("TIMDEPCELL.DAT", "25 first\n\n7\n   1234567  x y\n");
    ListRead r = read_list(dir, 2'000'000);
    EXPECT_EQ(r.flow, Flow::go_on);
    EXPECT_EQ(r.model->input.check.DATA_ERROR_FLAG, 0) << r.chk;
    const auto& res = r.model->results;
    ASSERT_EQ(res.TIMDEP_CELL_COUNT, 3);
    EXPECT_EQ(res.TIMDEPCELL_LIST(1), 25);
    EXPECT_EQ(res.TIMDEPCELL_LIST(2), 7);
    EXPECT_EQ(res.TIMDEPCELL_LIST(3), 1234567);
    // Units follow the order of the list, not the cell numbers: entry n gets 5211 + n, so cell 7
    // in second place has 5213.
    EXPECT_EQ(res.TIMDEPCELL_UNIT(1), 5212);
    EXPECT_EQ(res.TIMDEPCELL_UNIT(2), 5213);
    EXPECT_EQ(res.TIMDEPCELL_UNIT(3), 5214);
    // The number right-aligned in ten columns, its blanks kept in the name.
    EXPECT_TRUE(dir.exists("TIMDEPCELL_        25.OUT"));
    EXPECT_TRUE(dir.exists("TIMDEPCELL_         7.OUT"));
    EXPECT_TRUE(dir.exists("TIMDEPCELL_   1234567.OUT"));
}

TEST(TimdepCells, AFileOfAnEarlierRunIsWrittenFromItsStart) {
    ProjectDir dir;
    dir.write("TIMDEPCELL.DAT", "3\n");
    dir.write("TIMDEPCELL_         3.OUT", "old lines\n");
    ListRead r = read_list(dir, 9);
    // Reading the list already opens the cell's file and drops the old lines, before any result is
    // written.
    EXPECT_EQ(dir.read("TIMDEPCELL_         3.OUT"), "");
}

TEST(TimdepCells, CellsOutsideTheGridAndUnreadableRecordsAreDataErrors) {
    ProjectDir dir;
    dir.write("TIMDEPCELL.DAT", "4\n10\n0\nX12\n2.5\n9\n");
    ListRead r = read_list(dir, 9);
    // Four bad records still give 1: this is a flag, not a count, and reading goes on after each
    // of them.
    EXPECT_EQ(r.model->input.check.DATA_ERROR_FLAG, 1);
    EXPECT_TRUE(contains(r.chk, "TIMDEPCELL.DAT LINE 2: GRID ELEMENT 10 IS OUTSIDE THE GRID (1 TO 9)")) << r.chk;
    EXPECT_TRUE(contains(r.chk, "TIMDEPCELL.DAT LINE 3: GRID ELEMENT 0 IS OUTSIDE THE GRID (1 TO 9)")) << r.chk;
    EXPECT_TRUE(contains(r.chk, "TIMDEPCELL.DAT LINE 4: \"X12\" IS NOT A GRID ELEMENT NUMBER")) << r.chk;
    EXPECT_TRUE(contains(r.chk, "TIMDEPCELL.DAT LINE 5: \"2.5\" IS NOT A GRID ELEMENT NUMBER")) << r.chk;
    EXPECT_EQ(r.model->results.TIMDEP_CELL_COUNT, 2);  // cells 4 and 9
    EXPECT_FALSE(dir.exists("TIMDEPCELL_        10.OUT"));
}

TEST(TimdepCells, ACellListedTwiceKeepsOneFileWithAWarning) {
    ProjectDir dir;
    dir.write("TIMDEPCELL.DAT", "4\n6\n4\n");
    ListRead r = read_list(dir, 9);
    // A repeat only warns, so the flag stays 0, and the second 4 takes no slot and no unit.
    EXPECT_EQ(r.model->input.check.DATA_ERROR_FLAG, 0);
    EXPECT_EQ(r.model->results.TIMDEP_CELL_COUNT, 2);
    EXPECT_TRUE(contains(r.chk, "TIMDEPCELL.DAT LINE 3: GRID ELEMENT 4 IS LISTED AGAIN")) << r.chk;
}

TEST(TimdepCells, AMissingListIsADataErrorAndIsNotCreated) {
    ProjectDir dir;
    ListRead r = read_list(dir, 9);
    EXPECT_EQ(r.model->input.check.DATA_ERROR_FLAG, 1);
    EXPECT_TRUE(contains(r.chk, "TIMDEPCELL.DAT")) << r.chk;
    // An open that creates what it can't find would leave an empty list in the project folder.
    EXPECT_FALSE(dir.exists("TIMDEPCELL.DAT"));
    EXPECT_EQ(r.model->results.TIMDEP_CELL_COUNT, 0);
}

}  // namespace
}  // namespace rivula::input::test
