/*
 * Checks how touching cells are joined into numbered interfaces. Each grid goes through build,
 * which derives the neighbour table, counts the interfaces in one pass and lists them in a second
 * pass over the same table. The tests then compare the list with the count and look each number up
 * from both of its cells. Directions 1 to 4 are north, east, south and west, and 5 to 8 are
 * north-east, south-east, south-west and north-west. Cells and interfaces are numbered from 1.
 */
#include "grid/interfaces.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "common/directions.h"
#include "grid/neighbors.h"
#include "grid_builders.h"

namespace rivula {
namespace {

using testing::Centres;
using testing::rectangle;

struct Interfaces {
    Table2<int> neighbor;
    Table2<int> side_set;
    Table2<int> of_side;
    int count = 0;
    Table2<int> cells;
    Table<int> dir;
    int listed = 0;
};

Interfaces build(const Centres& c, float w) {
    Interfaces f;
    const auto n = static_cast<std::size_t>(c.count());
    f.neighbor.assign(n, 8, 0);
    FIND_NEIGHBORS(c.x, c.y, w, f.neighbor);
    FINDNQ(f.neighbor);
    f.side_set.assign(n, 8, 7);  // garbage: the clear loops must reset it
    f.of_side.assign(n, 8, 7);
    OVR_IFACE_SIDE_CLEAR_LOOP(f.side_set);
    OVR_IFACE_OF_SIDE_CLEAR_LOOP(f.of_side);
    f.count = number_interfaces(f.neighbor, f.side_set, f.of_side);
    // The list tables can only be sized here, because their length is the count that the first
    // pass returns.
    f.cells.assign(static_cast<std::size_t>(f.count), 2);
    f.dir.assign(static_cast<std::size_t>(f.count));
    // The counting pass was handed these marks as well, so they are cleared again and the list
    // pass starts from the same empty table.
    OVR_IFACE_SIDE_CLEAR_LOOP(f.side_set);
    f.listed = fill_interface_list(f.neighbor, f.side_set, f.cells, f.dir);
    return f;
}

TEST(Interfaces, TwoByTwoBlockHasSix) {
    // 3 4
    // 1 2
    const Interfaces f = build(rectangle(2, 2, 10.0), 10.0f);
    ASSERT_EQ(f.count, 6);
    ASSERT_EQ(f.listed, 6);
    // (first, second, direction) in numbering order: the diagonal between 3
    // and 2 is made while cell 1 is walked, with 3 (the higher number) first.
    const int expected[6][3] = {{1, 3, 1}, {1, 2, 2}, {3, 2, 6}, {2, 4, 1}, {1, 4, 5}, {3, 4, 2}};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(f.cells(k, 1), expected[k - 1][0]) << "interface " << k;
        EXPECT_EQ(f.cells(k, 2), expected[k - 1][1]) << "interface " << k;
        EXPECT_EQ(f.dir(k), expected[k - 1][2]) << "interface " << k;
    }
    // Interface 3 is the diagonal, reached as the south-east side of cell 3 and as the north-west
    // side of cell 2.
    EXPECT_EQ(f.of_side(3, DIR_SOUTHEAST), 3);
    EXPECT_EQ(f.of_side(2, DIR_NORTHWEST), 3);
}

TEST(Interfaces, SingleRowHasOnlySideInterfaces) {
    const Interfaces f = build(rectangle(7, 1, 10.0), 10.0f);
    ASSERT_EQ(f.count, 6);
    for (int k = 1; k <= f.count; ++k) {
        EXPECT_EQ(f.dir(k), DIR_EAST);
        EXPECT_EQ(f.cells(k, 1), k);
        EXPECT_EQ(f.cells(k, 2), k + 1);
    }
}

TEST(Interfaces, CellsTouchingOnlyAtACornerGetNone) {
    // 3 4          cells 4 and 2 touch at a corner without a common side
    // 1 . 2        neighbour; 4 and 1 share the side neighbour 3.
    Centres c;
    c.add(0, 0);
    c.add(20, 0);
    c.add(0, 10);
    c.add(10, 10);
    const Interfaces f = build(c, 10.0f);
    std::set<std::pair<int, int>> pairs;
    for (int k = 1; k <= f.count; ++k) pairs.insert({f.cells(k, 1), f.cells(k, 2)});
    EXPECT_EQ(pairs, (std::set<std::pair<int, int>>{{1, 3}, {3, 4}, {4, 1}}));
    // With no side neighbour to lead from one cell to the other, the diagonal cannot be derived,
    // so the pair gets no interface.
    Centres two;
    two.add(0, 0);
    two.add(10, 10);
    EXPECT_EQ(build(two, 10.0f).count, 0);
}

TEST(Interfaces, OneCellHasNone) {
    Centres c;
    c.add(0, 0);
    const Interfaces f = build(c, 0.0f);
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.listed, 0);
}

TEST(Interfaces, NumberingEqualsTheListOnIrregularGrids) {
    std::mt19937 rng(99);
    std::bernoulli_distribution keep(0.7);
    for (int trial = 0; trial < 5; ++trial) {
        Centres c;
        for (int r = 0; r < 40; ++r)
            for (int k = 0; k < 40; ++k)
                if (keep(rng)) c.add(k * 10.0, r * 10.0);
        const Interfaces f = build(c, 10.0f);
        ASSERT_EQ(f.listed, f.count);
        std::set<std::pair<int, int>> seen;
        for (int k = 1; k <= f.count; ++k) {
            const int a = f.cells(k, 1), b = f.cells(k, 2), d = f.dir(k);
            EXPECT_EQ(f.of_side(a, d), k);
            // The second cell must hold the same number on the facing side, so a flow across the
            // interface can be looked up from either cell.
            EXPECT_EQ(f.of_side(b, opposite_direction(d)), k);
            EXPECT_EQ(f.neighbor(a, d), b) << "an interface joins true neighbours on a regular grid";
            EXPECT_TRUE(seen.insert({std::min(a, b), std::max(a, b)}).second) << "pair listed twice";
        }
        // Every pair of side neighbours is an interface.
        for (int i = 1; i <= c.count(); ++i)
            for (int d = 1; d <= 4; ++d) {
                const int j = f.neighbor(i, d);
                if (j != 0) {
                    EXPECT_TRUE(seen.count({std::min(i, j), std::max(i, j)}));
                }
            }
    }
}

TEST(Interfaces, WidthReductionFillSetsEverySide) {
    // The start value 0.25 differs from the expected 1.0, so a side that the loop missed would
    // show.
    Table2<double> wrf(5, 8, 0.25);
    WRF_FILL_LOOP(wrf);
    for (std::size_t k = 0; k < wrf.size(); ++k) EXPECT_EQ(wrf.data()[k], 1.0);
}

}  // namespace
}  // namespace rivula
