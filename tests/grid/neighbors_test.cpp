/*
 * Checks the search that gives each cell its eight neighbours from the cell centres alone.
 * FIND_NEIGHBORS fills the four side directions by testing centres against small windows one cell
 * size away, and FINDNQ then derives the four diagonals from those side entries, so it has to run
 * second. Small grids are compared with rows written by hand, and random ones with a plain
 * all-pairs search. Cells are numbered from 1, and 0 stands for no neighbour.
 */
#include "grid/neighbors.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "grid_builders.h"

namespace rivula {
namespace {

using testing::Centres;
using testing::rectangle;

Table2<int> find_all(const Centres& c, float w) {
    Table2<int> nb(static_cast<std::size_t>(c.count()), 8, 0);
    FIND_NEIGHBORS(c.x, c.y, w, nb);
    FINDNQ(nb);
    return nb;
}

// The row is returned in direction order: north, east, south, west, north-east, south-east,
// south-west, north-west. Direction d lands at index d - 1.
std::array<int, 8> row_of(const Table2<int>& nb, int i) {
    std::array<int, 8> r{};
    for (int d = 1; d <= 8; ++d) r[static_cast<std::size_t>(d - 1)] = nb(i, d);
    return r;
}

// The plain search the hash must reproduce: every candidate in ascending
// order, the cell itself excluded, the last match in a window wins.
Table2<int> reference_side_neighbours(const Centres& c, float cell_size) {
    const int n = c.count();
    // The size is widened before 1 is added or taken away, so the window edges are computed in
    // double precision like the coordinates.
    const double w = cell_size;
    Table2<int> nb(static_cast<std::size_t>(n), 8, 0);
    // Both ends are excluded. A NaN fails each comparison, so such a centre matches no window and
    // its own windows match nothing.
    auto inside = [](double v, double lo, double hi) { return lo < v && v < hi; };
    for (int i = 1; i <= n; ++i) {
        const double x = c.x[i - 1], y = c.y[i - 1];
        for (int j = 1; j <= n; ++j) {
            if (j == i) continue;
            const double xj = c.x[j - 1], yj = c.y[j - 1];
            // With w = 10 and a cell at (0, 0), the north window is x in (-1, 1) and y in (9, 11).
            // As j ascends, a later match overwrites an earlier one, which gives the highest
            // number the win.
            if (inside(xj, x - 1, x + 1) && inside(yj, y + (w - 1), y + (w + 1))) nb(i, 1) = j;
            if (inside(xj, x + (w - 1), x + (w + 1)) && inside(yj, y - 1, y + 1)) nb(i, 2) = j;
            if (inside(xj, x - 1, x + 1) && inside(yj, y - 1 - w, y - (w - 1))) nb(i, 3) = j;
            if (inside(xj, x - 1 - w, x - (w - 1)) && inside(yj, y - 1, y + 1)) nb(i, 4) = j;
        }
    }
    return nb;
}

TEST(Neighbors, ThreeByThreeGrid) {
    // 7 8 9
    // 4 5 6
    // 1 2 3
    const Table2<int> nb = find_all(rectangle(3, 3, 10.0), 10.0f);
    EXPECT_EQ(row_of(nb, 5), (std::array<int, 8>{8, 6, 2, 4, 9, 3, 1, 7}));
    EXPECT_EQ(row_of(nb, 1), (std::array<int, 8>{4, 2, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(row_of(nb, 9), (std::array<int, 8>{0, 0, 6, 8, 0, 0, 5, 0}));
    EXPECT_EQ(row_of(nb, 2), (std::array<int, 8>{5, 3, 0, 1, 6, 0, 0, 4}));
}

TEST(Neighbors, NotchTakesTheDiagonalThroughTheNorthNeighbour) {
    // 2 3
    // 1 .     cell 1 has no east neighbour; its north neighbour 2 has one (3).
    Centres c;
    c.add(0, 0);
    c.add(0, 10);
    c.add(10, 10);
    const Table2<int> nb = find_all(c, 10.0f);
    EXPECT_EQ(row_of(nb, 1), (std::array<int, 8>{2, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(nb(3, 7), 1);  // south-west of 3 through its west neighbour 2
}

TEST(Neighbors, DiagonalFallbackOnlyWhenTheFirstLinkIsMissing) {
    // Cell 1 has north 2 and east 3; 2 has an east neighbour 4, but 3 has no
    // north neighbour: the north-east of 1 is 0, the fallback is not taken.
    Table2<int> nb(4, 8, 0);
    // The links are set by hand without a search, so the test depends on FINDNQ alone and can hold
    // a layout that no regular grid gives.
    nb(1, 1) = 2;
    nb(1, 2) = 3;
    nb(2, 2) = 4;
    FINDNQ(nb);
    EXPECT_EQ(nb(1, 5), 0);
    // Without the east neighbour the fallback through the north one holds.
    nb(1, 2) = 0;
    FINDNQ(nb);
    EXPECT_EQ(nb(1, 5), 4);
}

struct OffsetCase {
    double dx;
    double dy;
    bool east_match;
};

class NeighborOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(NeighborOffset, WindowIsOpenWithHalfWidthOneUnit) {
    const OffsetCase& p = GetParam();
    Centres c;
    c.add(100, 100);
    c.add(100 + 10 + p.dx, 100 + p.dy);
    // The offset is tested from both cells. With dx = 1.0 the second centre is at 111, exactly on
    // the open edge of the window (109, 111), so neither cell sees the other.
    const Table2<int> nb = find_all(c, 10.0f);
    EXPECT_EQ(nb(1, 2), p.east_match ? 2 : 0);
    EXPECT_EQ(nb(2, 4), p.east_match ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Offsets, NeighborOffset,
                         ::testing::Values(OffsetCase{0.99, 0.0, true}, OffsetCase{1.0, 0.0, false},
                                           OffsetCase{-0.99, 0.0, true}, OffsetCase{-1.0, 0.0, false},
                                           OffsetCase{0.0, 0.99, true}, OffsetCase{0.0, 1.0, false},
                                           OffsetCase{0.0, -0.99, true}, OffsetCase{0.0, -1.0, false}));

TEST(Neighbors, SingleCellHasNone) {
    Centres c;
    c.add(5, 5);
    for (float w : {0.0f, 10.0f}) {
        const Table2<int> nb = find_all(c, w);
        EXPECT_EQ(row_of(nb, 1), (std::array<int, 8>{})) << "cell size " << w;
    }
}

TEST(Neighbors, NeverItsOwnNeighbourWhenTheCellSizeIsBelowOneUnit) {
    // With a cell size of 0 every window of a cell holds its own centre.
    Centres c;
    c.add(0, 0);
    c.add(0.5, 0);
    const Table2<int> nb = find_all(c, 0.0f);
    for (int d = 1; d <= 4; ++d) {
        EXPECT_NE(nb(1, d), 1);
        EXPECT_NE(nb(2, d), 2);
    }
    // With size 0 all four windows shrink to the same square of one unit around the cell, and a
    // centre 0.5 away falls into each of them.
    EXPECT_EQ(nb(1, 1), 2);  // the other cell lies inside every window
    EXPECT_EQ(nb(2, 4), 1);
}

TEST(Neighbors, HashEqualsTheReferenceOnRandomIrregularGrids) {
    std::mt19937 rng(20240611);
    for (int trial = 0; trial < 24; ++trial) {
        const float sizes[] = {0.0f, 0.5f, 1.0f, 2.5f, 10.0f, 37.0f};
        // 24 trials over six sizes use each size four times.
        const float w = sizes[trial % 6];
        // A size of 0 would put all centres on one spot, so the grid is laid out with a spacing of
        // 1 instead.
        const double spacing = w > 0 ? w : 1.0;
        // Jitter up to 1.3 can carry a centre past the window's half width of 1, so the grids
        // contain both found and missed neighbours.
        std::uniform_real_distribution<double> jitter(-1.3, 1.3);
        std::bernoulli_distribution keep(0.8);
        Centres c;
        for (int r = 0; r < 30; ++r)
            for (int k = 0; k < 30; ++k)
                if (keep(rng)) c.add(-500 + k * spacing + jitter(rng), 1e6 + r * spacing + jitter(rng));
        // A few duplicates and near-duplicates, in random numbering order.
        for (int k = 0; k < 20; ++k) {
            // The list grows in this loop, so a copy may itself be copied, and several candidates
            // can then fall into one window.
            const std::size_t src = static_cast<std::size_t>(rng() % c.x.size());
            c.add(c.x[src] + jitter(rng) * 0.1, c.y[src]);
        }
        std::vector<std::size_t> order(c.x.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Shuffling cuts the link between number and position, so the rule that the highest number
        // wins is tested without help from row order.
        std::shuffle(order.begin(), order.end(), rng);
        Centres s;
        for (std::size_t i : order) s.add(c.x[i], c.y[i]);

        // FINDNQ is left out because the reference fills only directions 1 to 4.
        Table2<int> nb(static_cast<std::size_t>(s.count()), 8, 0);
        FIND_NEIGHBORS(s.x, s.y, w, nb);
        const Table2<int> ref = reference_side_neighbours(s, w);
        for (int i = 1; i <= s.count(); ++i)
            for (int d = 1; d <= 4; ++d)
                ASSERT_EQ(nb(i, d), ref(i, d)) << "trial " << trial << " cell " << i << " dir " << d;
    }
}

TEST(Neighbors, SameTableForAnyThreadCount) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.9, 0.9);
    Centres c;
    for (int r = 0; r < 120; ++r)
        for (int k = 0; k < 90; ++k) c.add(k * 5.0 + jitter(rng), r * 5.0 + jitter(rng));
    // The thread count is process-wide state for later tests, so it is kept here and put back
    // before the assertions, which leave the test on failure.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const Table2<int> one = find_all(c, 5.0f);
    omp_set_num_threads(8);
    const Table2<int> eight = find_all(c, 5.0f);
    omp_set_num_threads(threads);
    ASSERT_EQ(one.size(), eight.size());
    for (std::size_t k = 0; k < one.size(); ++k) ASSERT_EQ(one.data()[k], eight.data()[k]);
}

TEST(Neighbors, UnusableCoordinatesFindNothingAndDoNotDisturbOthers) {
    Centres c = rectangle(3, 1, 10.0);
    c.add(std::numeric_limits<double>::quiet_NaN(), 0.0);
    c.add(1e300, 1e300);
    c.add(std::numeric_limits<double>::infinity(), 10.0);
    const Table2<int> nb = find_all(c, 10.0f);
    // Cell 2 still finds 3 to the east and 1 to the west, although cell 4 shares their y and has
    // NaN as its x.
    EXPECT_EQ(row_of(nb, 2), (std::array<int, 8>{0, 3, 0, 1, 0, 0, 0, 0}));
    // Around 1e300 adding or taking away 1 changes nothing, so the window is empty. An infinite
    // centre fails the upper bound of its windows in the same way.
    for (int i = 4; i <= 6; ++i) EXPECT_EQ(row_of(nb, i), (std::array<int, 8>{})) << "cell " << i;
    const Table2<int> ref = reference_side_neighbours(c, 10.0f);
    for (int i = 1; i <= c.count(); ++i)
        for (int d = 1; d <= 4; ++d) EXPECT_EQ(nb(i, d), ref(i, d));
}

TEST(Neighbors, WrongCellSizeDoesNotCollapseTheSearch) {
    // Cell 2 lies far away in cell 1's row: the cell size becomes huge and
    // only cells 1 and 2 see each other, but the search must still finish
    // promptly on a large grid.
    Centres c = rectangle(300, 300, 10.0);
    // Cell 2 moves from x = 10 to exactly one cell size east of cell 1. The other cells stay
    // within 3000 units, a tiny part of that size, so buckets as wide as the cell size would hold
    // nearly all 90000 cells together.
    c.x[1] = 1.0e8;
    const Table2<int> nb = find_all(c, 1.0e8f);
    for (int i = 1; i <= c.count(); ++i)
        for (int d = 1; d <= 4; ++d) {
            const int expected = (i == 1 && d == 2) ? 2 : (i == 2 && d == 4) ? 1 : 0;
            ASSERT_EQ(nb(i, d), expected) << "cell " << i << " dir " << d;
        }
}

}  // namespace
}  // namespace rivula
