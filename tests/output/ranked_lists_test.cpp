// The ranking by merge sort and the ranked lists of the end-of-run report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "end_of_run_fixture.h"
#include "output/ranked_lists.h"

namespace rivula::testing {
namespace {

using output::EndOfRunContext;
using output::EndOfRunParts;

// The ranking a stable sort by value gives: element numbers, ascending values, ties in element order.
std::vector<int> stable_ranking(const std::vector<double>& v) {
    // Elements are numbered from 1 while the vector counts from 0, hence the a - 1 and b - 1 in
    // the comparison. Equal values compare as not less either way, so the stable sort keeps them
    // in the ascending order that iota gave them.
    std::vector<int> r(v.size());
    std::iota(r.begin(), r.end(), 1);
    std::stable_sort(r.begin(), r.end(), [&v](int a, int b) { return v[static_cast<std::size_t>(a - 1)] < v[static_cast<std::size_t>(b - 1)]; });
    return r;
}

std::vector<int> ssort(const std::vector<double>& v) {
    // Ranks start at 1, so a -1 left in the result shows an entry that SSORT did not write.
    std::vector<int> r(v.size(), -1);
    output::SSORT(r, v, static_cast<int>(v.size()));
    return r;
}

TEST(Ssort, MatchesAStableSortOnManyTies) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> level(0, 2);
    // The sizes take in powers of two, their neighbours and odd lengths, so the merges also meet
    // runs of unequal length. Only three levels (0, 0.5 and 1) are drawn, so with four or more
    // elements ties are certain, and the fixed seed repeats the same tables in every run.
    for (const int n : {2, 3, 4, 5, 7, 8, 9, 13, 16, 17, 31, 64, 100, 257, 1000, 4097}) {
        for (int trial = 0; trial < 5; ++trial) {
            std::vector<double> v(static_cast<std::size_t>(n));
            for (double& x : v) x = 0.5 * level(random);
            ASSERT_EQ(ssort(v), stable_ranking(v)) << "n = " << n;
        }
    }
}

TEST(Ssort, SmallAndSpecialTables) {
    std::vector<int> untouched = {7, 7};
    // With a count of 0 the rank table must stay as it was, even though it has room for two
    // entries.
    output::SSORT(untouched, std::vector<double>{}, 0);
    EXPECT_EQ(untouched, (std::vector<int>{7, 7}));
    EXPECT_EQ(ssort({4.0}), (std::vector<int>{1}));
    // Element 3 holds the smallest value and comes first; elements 1 and 2 tie at 5.0 and keep
    // their order, which gives 3, 1, 2.
    EXPECT_EQ(ssort({5.0, 5.0, 1.0}), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(ssort({2.0, 1.0, 2.0, 1.0}), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(ssort(std::vector<double>(6, 1.0)), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    std::vector<double> thirteen = {3, 1, 2, 3, 1, 2, 0, 9, 1, 2, 3, 0, 5};
    std::vector<int> r = ssort(thirteen);
    EXPECT_EQ(r, stable_ranking(thirteen));
    // Sorted, the ranks must be exactly 1 to 13, so no element is lost or listed twice.
    std::sort(r.begin(), r.end());
    std::vector<int> all(13);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(r, all);
}

// The data rows of a velocity list (after its four header records).
std::vector<std::string> rows_of(const std::vector<std::string>& lines) {
    // The size check keeps begin() + 4 from passing the end when the list is shorter than its
    // header.
    return lines.size() > 4 ? std::vector<std::string>(lines.begin() + 4, lines.end()) : std::vector<std::string>{};
}

TEST(RankedLists, VelocityListDescendingWithTheLargerElementFirstOnTies) {
    ReportRig rig(4, 1);
    Model& m = *rig.m;
    EndOfRunParts parts;
    EndOfRunContext ctx;
    // The context must be prepared before the keys are set by hand, because the assignments below
    // index a table that the context holds.
    output::prepare_end_of_run(m, parts, ctx);
    ctx.fp_n_max = m.floodplain.OVR_N_MAX_VALUE;
    ctx.fp_n_orig = m.floodplain.OVR_MANNING_N_ORIG;
    // In ascending order with ties by element number, the keys rank as 2, 1, 3, 4. Read from the
    // back this is 4, 3, 1, which is why the larger element comes first on a tie; element 2 drops
    // out as too slow. With the four header records the file has 7 lines.
    ctx.fp_velocity_key(1) = 3.0;
    ctx.fp_velocity_key(2) = 0.005;  // not above 0.01
    ctx.fp_velocity_key(3) = 3.0;
    ctx.fp_velocity_key(4) = 4.5;
    m.output.MAX_VEL_DEPTH(4) = 1.25f;
    m.output.MAX_VEL_TIME(4) = 2.5;
    output::ranked_lists(m, ctx);
    const std::vector<std::string> lines = rig.lines("VELTIMEFP.OUT");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "  TOP 1000 MAXIMUM FLOODPLAIN VELOCITIES LISTED IN DESCENDING ORDER");
    // I9 F12.2 9X F10.2 17X F10.3
    EXPECT_EQ(lines[4], "        4        4.50" + std::string(9, ' ') + "      1.25" + std::string(17, ' ') + "     2.500");
    EXPECT_EQ(lines[5].substr(0, 9), "        3");
    EXPECT_EQ(lines[6].substr(0, 9), "        1");
    // No n was raised and no supercritical cell was flagged, so these two lists are not even
    // created, whereas the velocity list is written in any case, if need be with its header alone.
    EXPECT_FALSE(rig.dir.exists("SUPER.OUT"));
    EXPECT_FALSE(rig.dir.exists("ROUGH.OUT"));
}

TEST(RankedLists, AtMostOneThousandRowsAndHeaderOnlyWhenNothingMoves) {
    ReportRig rig(50, 30);
    Model& m = *rig.m;
    EndOfRunParts parts;
    EndOfRunContext ctx;
    output::prepare_end_of_run(m, parts, ctx);
    ctx.fp_n_max = m.floodplain.OVR_N_MAX_VALUE;
    ctx.fp_n_orig = m.floodplain.OVR_MANNING_N_ORIG;
    // The keys rise with the element number from 1.001 to 2.5, so the descending list begins with
    // 1500, and its thousandth row is element 501.
    for (int i = 1; i <= 1500; ++i) ctx.fp_velocity_key(i) = 1.0 + 0.001 * i;
    output::ranked_lists(m, ctx);
    const std::vector<std::string> rows = rows_of(rig.lines("VELTIMEFP.OUT"));
    ASSERT_EQ(rows.size(), 1000u);
    EXPECT_EQ(rows.front().substr(0, 9), "     1500");
    EXPECT_EQ(rows.back().substr(0, 9), "      501");

    // A second model needs a context of its own, since the first one holds tables sized and filled
    // for 1500 cells.
    ReportRig quiet(3, 1);
    EndOfRunContext ctx2;
    output::prepare_end_of_run(*quiet.m, parts, ctx2);
    ctx2.fp_n_max = quiet.m->floodplain.OVR_N_MAX_VALUE;
    ctx2.fp_n_orig = quiet.m->floodplain.OVR_MANNING_N_ORIG;
    output::ranked_lists(*quiet.m, ctx2);
    EXPECT_EQ(quiet.lines("VELTIMEFP.OUT").size(), 4u);
}

TEST(RankedLists, RoughnessAndSupercriticalCells) {
    ReportRig rig(3, 1);
    Model& m = *rig.m;
    // The start-up opened "ROUGH.OUT" and the reader deleted it: the list must still reach the disk.
    m.files.open(22, "ROUGH.OUT", records::OpenMode::unknown);
    // Unit 22 stays open while its name is gone from the folder. The rig reads the list back by
    // name, so rows that went only to the old open file would not be found.
    std::filesystem::remove(rig.dir.file("ROUGH.OUT"));
    m.floodplain.OVR_N_MAX_VALUE(2) = 0.045;  // raised by the run
    m.floodplain.OVR_N_MAX(2) = 1.5;
    m.floodplain.OVR_N_MAX_VALUE(3) = 0.0405;  // moved by less than 0.001: not counted
    m.floodplain.SUPERCRITICAL_SEEN = 1;
    m.floodplain.OVR_FROUDE_MAX.assign(3, 0.0);
    m.floodplain.OVR_FROUDE_MAX_DEPTH.assign(3, 0.0);
    m.floodplain.OVR_FROUDE_MAX_TIME.assign(3, 0.0);
    m.floodplain.OVR_SUPER_COUNT.assign(3, 0);
    m.floodplain.OVR_FROUDE_MAX(1) = 1.75;
    m.floodplain.OVR_SUPER_COUNT(1) = 12;
    // The levee remark needs a cell with a levee entry; cell 1 has a nonzero one and is also the
    // cell with the supercritical values.
    m.control.LEVEE_SWITCH = 1;
    m.levee.LEVEE_OF_CELL.assign(3, 0);
    m.levee.LEVEE_OF_CELL(1) = 4;
    EndOfRunParts parts;
    EndOfRunContext ctx;
    output::prepare_end_of_run(m, parts, ctx);
    ctx.fp_n_max = m.floodplain.OVR_N_MAX_VALUE;
    ctx.fp_n_orig = m.floodplain.OVR_MANNING_N_ORIG;
    output::ranked_lists(m, ctx);
    // Cell 2 moved by 0.045 - 0.040 = 0.005 and counts; cell 3 moved by only 0.0005 and does not.
    EXPECT_EQ(ctx.rough_cell_count, 1);
    const std::vector<std::string> rough = rig.lines("ROUGH.OUT");
    ASSERT_EQ(rough.size(), 6u);
    // The last column comes from OVR_N_MAX, a different table from the 0.045 of OVR_N_MAX_VALUE.
    EXPECT_EQ(rough[5], "  FP         2  0.045    0.040      1.500");
    const std::vector<std::string> super = rig.lines("SUPER.OUT");
    // The size is checked before back() is used; the number of heading lines is not fixed here. In
    // the row, the count 12 ends a field of 3 + 20 places, which leaves 21 blanks before it.
    ASSERT_GE(super.size(), 8u);
    // 2X I9 5X F8.2 8X F10.2 10X F8.2 3X I20 5X remark
    EXPECT_EQ(super.back(), "          1         1.75              0.00              0.00" + std::string(21, ' ') +
                                "12     LEVEE - POSSIBLE OVERFLOW");
}

}  // namespace
}  // namespace rivula::testing
