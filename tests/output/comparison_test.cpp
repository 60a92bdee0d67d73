// The comparison with an earlier run's results in batch-comparison mode:
// differences above 0.01, the difference files, "BATCH.CHK" and its summary.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/model.h"
#include "output/comparison.h"
#include "output_fixture.h"
#include "testing/project_dir.h"

namespace rivula::output {
namespace {

using records::Layout;
using records::Value;
using testing::ProjectDir;

// One result line takes 9 + 1 + 15 + 1 + 15 + 1 + 15 = 57 characters before its line end. The
// static is built at the first call and shared by later ones.
const Layout& l1() { static const Layout l("( I9 1X F15.2 1X F15.2 1X F15.4 )"); return l; }

// A model of `cells` cells in batch-comparison mode with "BATCH.CHK" open and its heading.
std::unique_ptr<Model> batch_model(const ProjectDir& dir, int cells) {
    auto m = std::make_unique<Model>();
    m->files = records::UnitTable(dir.path());
    m->control.LGPLOT = 3;
    m->grid.GRID_ELEMENT_COUNT = cells;
    m->grid.CELL_X.assign(static_cast<std::size_t>(cells));
    m->grid.CELL_Y.assign(static_cast<std::size_t>(cells));
    for (int k = 1; k <= cells; ++k) {
        m->grid.CELL_X(k) = 1000.0 + 100.0 * k;
        m->grid.CELL_Y(k) = 2000.0;
    }
    // EXPECT, since the ASSERT macros return without a value and so cannot be used in a function
    // that returns a pointer.
    EXPECT_TRUE(m->files.open(BATCH_CHK_UNIT, "BATCH.CHK", records::OpenMode::replace).ok());
    static const Layout heading("( 3X A100 / )");
    m->files.file(BATCH_CHK_UNIT)
        ->write(heading, {Value(std::string_view(
                             "There are differences larger than +/- 0.01ft with previous verified executable in the:"))});
    return m;
}

// Lines of a per-element result file: element, x, y, value.
std::string element_lines(const Model& m, const std::vector<double>& values) {
    std::string s;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Elements are numbered from 1 while `values` starts at 0. A vector shorter than the grid
        // gives a file that ends early, which is how an incomplete earlier copy is made further
        // down.
        const int e = static_cast<int>(k) + 1;
        s += l1().format({Value(static_cast<long long>(e)), Value(m.grid.CELL_X(e)), Value(m.grid.CELL_Y(e)), Value(values[k])});
    }
    return s;
}

// Writes member `member`'s result file through its unit (as the element pass does) and marks its lines.
void write_result(Model& m, Comparison& c, int unit, const char* name, int member, const std::vector<double>& values) {
    ASSERT_TRUE(m.files.open(unit, name, records::OpenMode::replace).ok());
    m.files.file(unit)->write(element_lines(m, values));
    for (std::size_t k = 0; k < values.size(); ++k) c.element_line(member, static_cast<int>(k) + 1);
}

// Right-justifies like an A field wider than its text. The text must not be longer than `width`:
// the difference is unsigned and would wrap to a huge length.
std::string right(std::string_view text, std::size_t width) {
    return std::string(width - text.size(), ' ') + std::string(text);
}

TEST(Comparison, OnlyValuesFurtherApartThan0Point01Differ) {
    ProjectDir dir;
    auto mp = batch_model(dir, 3);
    Model& m = *mp;
    Comparison c;
    // 1.0100 against 1.0000 is no difference (held in single precision it is a
    // little less than 0.01 away); 1.0102 is.
    dir.write("DEPFP_ANTERIOR.OUT", element_lines(m, {1.0, 1.0, 2.0}));
    write_result(m, c, 60, "DEPFP.OUT", 1, {1.0100, 1.0102, 2.0});
    dir.write("FINALDEP_ANTERIOR.OUT", element_lines(m, {0.5, 0.5, 0.5}));
    write_result(m, c, 62, "FINALDEP.OUT", 4, {0.5, 0.5, 0.5});
    write_result(m, c, 64, "VELFP.OUT", 5, {0.0, 0.0, 0.0});  // no earlier copy
    c.element_members(m);
    c.summary(m);
    m.files.close_all();

    // The member numbers are those given to write_result. Of the three pairs of member 1 only
    // element 2 counts: 1.0102 - 1.0000 = 0.0102, which is above 0.01.
    EXPECT_EQ(c.member(1).differences, 1);
    EXPECT_EQ(c.member(4).differences, COMPARE_NO_DIFFERENCE);
    EXPECT_EQ(c.member(5).attempt, COMPARE_COPY_MISSING);
    EXPECT_EQ(c.total(), 1);
    EXPECT_EQ(dir.read("DIFF_DEPFP.OUT"),
              "     GRID        X COORD       Y COORD             DEPTH (New)      DEPTH (Old)       DEPTH DIFF\n"
              "        2         1200.00         2000.00             1.0102            1.0000         0.0102\n");
    EXPECT_FALSE(dir.exists("DIFF_FINALDEP.OUT"));
    const auto lines = testing::lines_of(dir.read("BATCH.CHK"));
    // Six texts, at the even indices 0 to 10, with a line after each: heading, review line, title
    // of the equal files, "FINALDEP.OUT.", title of the missing copies, "VELFP_ANTERIOR.OUT".
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[2], right("Maximum depths - Please review DIFF_DEPFP.OUT", 100));
    EXPECT_EQ(lines[4], right("No differences have been found in the following output files between current and "
                              "previous versions:", 115));
    EXPECT_EQ(lines[6], "  " + right("FINALDEP.OUT.", 100));
    EXPECT_EQ(lines[8], right("The following files do not exist in the project folder. No comparison was performed.", 100));
    EXPECT_EQ(lines[10], "  " + right("VELFP_ANTERIOR.OUT", 100));
}

TEST(Comparison, BatchLinesFollowTheOrderOfTheFirstDifferences) {
    ProjectDir dir;
    auto mp = batch_model(dir, 3);
    Model& m = *mp;
    Comparison c;
    dir.write("DEPFP_ANTERIOR.OUT", element_lines(m, {1.0, 1.0, 1.0}));
    // Member 1 is written first but its first difference is at element 3; member 6 below differs
    // already at element 1. The order in "BATCH.CHK" must therefore come from the element, not
    // from the member number or the order of writing.
    write_result(m, c, 60, "DEPFP.OUT", 1, {1.0, 1.0, 3.0});
    dir.write("DEPTH_ANTERIOR.OUT", element_lines(m, {1.0, 1.0, 1.0}));
    write_result(m, c, 20, "DEPTH.OUT", 6, {2.0, 1.0, 1.0});
    c.element_members(m);
    // summary is not called here: the review lines are already written after element_members.
    m.files.close_all();
    const std::string batch = dir.read("BATCH.CHK");
    const auto depth_at = batch.find("Max combined CH/FP depths - Please review DIFF_DEPTH.OUT");
    const auto depfp_at = batch.find("Maximum depths - Please review DIFF_DEPFP.OUT");
    ASSERT_NE(depth_at, std::string::npos);
    ASSERT_NE(depfp_at, std::string::npos);
    EXPECT_LT(depth_at, depfp_at);
}

TEST(Comparison, WithoutDifferencesBatchChkIsMadeAnewWithItsOneLine) {
    // No earlier copy at all: the missing copies are not listed.
    ProjectDir dir;
    auto mp = batch_model(dir, 2);
    Model& m = *mp;
    Comparison c;
    write_result(m, c, 60, "DEPFP.OUT", 1, {1.0, 1.0});
    // No "VELTIMEFP.OUT" exists here, new or earlier, so the ranked comparison must pass over
    // member 8 without counting a difference.
    c.ranked_list(m, 8);
    c.summary(m);
    m.files.close_all();
    const auto lines = testing::lines_of(dir.read("BATCH.CHK"));
    // batch_model has already written two heading lines; a single line now shows that summary
    // replaces the file instead of adding to it.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], right("No differences were found with previous verified executable. Check than _ANTERIOR files "
                              "exist for comparison.",
                              110));
}

TEST(Comparison, AShortOrOutOfStepEarlierCopyIsComparedOnlyInPartAndSaidSo) {
    ProjectDir dir;
    auto mp = batch_model(dir, 3);
    Model& m = *mp;
    Comparison c;
    dir.write("DEPFP_ANTERIOR.OUT", element_lines(m, {1.0, 1.0}));  // one line short
    write_result(m, c, 60, "DEPFP.OUT", 1, {1.0, 1.0, 1.0});
    c.element_members(m);
    c.summary(m);
    m.files.close_all();
    EXPECT_TRUE(c.member(1).in_part);
    EXPECT_EQ(c.member(1).differences, 0);  // neither equal nor different
    const std::string batch = dir.read("BATCH.CHK");
    EXPECT_NE(batch.find("they were compared only in part:"), std::string::npos);
    EXPECT_NE(batch.find("DEPFP_ANTERIOR.OUT"), std::string::npos);
    // Equal files are listed with a period after the name, so this search would find such an entry
    // but does not match "DEPFP_ANTERIOR.OUT".
    EXPECT_EQ(batch.find("DEPFP.OUT."), std::string::npos);
}

// "VELTIMEFP.OUT" with its four header records and rows of element, velocity, depth, time.
std::string velocity_list(const std::vector<std::vector<double>>& rows) {
    // The `~` delimiter is needed because the text itself contains `)"`, which would end a plain
    // raw string. The two slashes in a row give the blank second record: title, blank, column
    // names, units.
    static const Layout header(
        R"~(( 2X "TOP 1000 MAXIMUM FLOODPLAIN VELOCITIES LISTED IN DESCENDING ORDER" / / 5X "NODE" 2X "MAXIMUM VELOCITY" 2X "DEPTH AT MAX. VELOCITY" 4X "TIME OF OCCURRENCE" / 13X "(FPS OR MPS)" 8X "(FT OR M)" 20X "(HRS)" ))~");
    static const Layout row("( I9 F12.2 9X F10.2 17X F10.3 )");
    std::string s = header.format({});
    for (const auto& r : rows) {
        s += row.format({Value(static_cast<long long>(r[0])), Value(r[1]), Value(r[2]), Value(r[3])});
    }
    return s;
}

TEST(Comparison, RankedListsNamingOtherElementsAtARankStopWithTheirOwnLine) {
    ProjectDir dir;
    auto mp = batch_model(dir, 9);
    Model& m = *mp;
    Comparison c;
    // Rank 1 names element 4 in both lists with velocities 0.5 apart, rank 2 is equal, and rank 3
    // names element 7 against 8, where the comparison stops before rank 4. The files are written
    // straight into the folder; ranked_list needs no unit opened for them here.
    dir.write("VELTIMEFP.OUT", velocity_list({{4, 9.5, 1.0, 2.0}, {2, 8.0, 1.0, 2.0}, {7, 5.0, 1.0, 2.0}, {1, 4.0, 1, 2}}));
    dir.write("VELTIMEFP_ANTERIOR.OUT",
              velocity_list({{4, 9.0, 1.0, 2.0}, {2, 8.0, 1.0, 2.0}, {8, 5.0, 1.0, 2.0}, {1, 4.0, 1, 2}}));
    c.ranked_list(m, 8);
    c.summary(m);
    m.files.close_all();
    EXPECT_EQ(c.member(8).differences, COMPARE_OTHER_ELEMENTS);
    // The differing row before the stop is kept.
    const auto diff = testing::lines_of(dir.read("DIFF_VELTIMEFP.OUT"));
    ASSERT_EQ(diff.size(), 2u);
    EXPECT_EQ(diff[1].substr(0, 9), "        4");
    EXPECT_NE(diff[1].find("9.5000"), std::string::npos);
    const std::string batch = dir.read("BATCH.CHK");
    // Both messages are expected: the review line for the row at rank 1 and the line about other
    // elements for the stop at rank 3.
    EXPECT_NE(batch.find("Maximum depths - Please review DIFF_VELTIMEFP.OUT"), std::string::npos);
    EXPECT_NE(batch.find("  " + right("Listed nodes in VELTIMEFP.OUT are different between new and old versions.", 100)),
              std::string::npos);
}

TEST(Comparison, EqualRankedListsAreListedAsWithoutDifferences) {
    ProjectDir dir;
    auto mp = batch_model(dir, 9);
    Model& m = *mp;
    Comparison c;
    const std::string list = velocity_list({{4, 9.5, 1.0, 2.0}, {2, 8.0, 1.0, 2.0}});
    dir.write("VELTIMEFP.OUT", list);
    dir.write("VELTIMEFP_ANTERIOR.OUT", list);
    c.ranked_list(m, 8);
    EXPECT_EQ(c.member(8).differences, COMPARE_NO_DIFFERENCE);
    EXPECT_FALSE(dir.exists("DIFF_VELTIMEFP.OUT"));
}

}  // namespace
}  // namespace rivula::output
