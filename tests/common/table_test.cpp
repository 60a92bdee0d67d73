#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "common/directions.h"
#include "common/table.h"
#include "common/units.h"

namespace rivula {
namespace {

TEST(Table, IsOneBased) {
    Table<int> t(3, 0);
    t(1) = 10;
    t(3) = 30;
    EXPECT_EQ(t.data()[0], 10);
    EXPECT_EQ(t.data()[2], 30);
    EXPECT_TRUE(t.holds(3));
    EXPECT_FALSE(t.holds(0));
    EXPECT_FALSE(t.holds(4));
}

TEST(Table2, KeepsTheValuesOfOneRowTogether) {
    // The eight directions of a cell are adjacent in memory.
    Table2<int> n(2, 8, 0);
    n(2, 1) = 7;
    n(2, 8) = 9;
    EXPECT_EQ(n.data()[8], 7);
    EXPECT_EQ(n.data()[15], 9);
    EXPECT_EQ(n.row(2)[7], 9);
}

TEST(Table3, IndexesFirstMajor) {
    Table3<double> h(2, 3, 2, 0.0);
    h(2, 3, 2) = 5.0;
    EXPECT_EQ(h.size(), 12u);
    EXPECT_EQ(h(2, 3, 2), 5.0);
}

// Large tables begin at different places within a page (the same cell of many
// tables must not share one cache set), keep their values when they grow, are
// copied or assigned, and are aligned to a cache line.
TEST(Table, LargeTablesStartAtStaggeredPlacesWithinAPage) {
    constexpr std::size_t cells = 100000;  // 800 kB of doubles
    std::vector<Table<double>> tables(16);
    std::set<std::uintptr_t> offsets;
    for (std::size_t k = 0; k < tables.size(); ++k) {
        tables[k].assign(cells, static_cast<double>(k));
        const auto address = reinterpret_cast<std::uintptr_t>(tables[k].data());
        EXPECT_EQ(address % 64, 0u);
        offsets.insert(address % 4096);
    }
    // (16 tables at one place within a page would give 1; the blocks' own places may
    // coincide now and then where the system hands out heap memory)
    EXPECT_GE(offsets.size(), 12u);
    Table<double>& t = tables[3];
    t(cells) = -1.5;
    t.resize(2 * cells, 7.0);
    EXPECT_EQ(t(1), 3.0);
    EXPECT_EQ(t(cells), -1.5);
    EXPECT_EQ(t(2 * cells), 7.0);
    const Table<double> copy = t;
    EXPECT_EQ(copy(cells), -1.5);
    EXPECT_EQ(copy.size(), 2 * cells);
    Table2<float> sides(cells, 8, 0.25f);
    sides(cells, 8) = 2.0f;
    EXPECT_EQ(sides.data()[8 * cells - 1], 2.0f);
    t.clear();
    EXPECT_TRUE(t.empty());
}

TEST(Directions, OppositePairs) {
    const int pairs[][2] = {{1, 3}, {2, 4}, {5, 7}, {6, 8}};
    for (const auto& p : pairs) {
        EXPECT_EQ(opposite_direction(p[0]), p[1]);
        EXPECT_EQ(opposite_direction(p[1]), p[0]);
    }
}

TEST(Units, MetricAndEnglishConstants) {
    EXPECT_DOUBLE_EQ(make_unit_system(0).GRAVITY, 32.174);
    EXPECT_DOUBLE_EQ(make_unit_system(1).GRAVITY, 9.8141);
    EXPECT_DOUBLE_EQ(make_unit_system(1).MANNING_CONST, 1.0);
    EXPECT_DOUBLE_EQ(make_unit_system(0).WATER_UNIT_WEIGHT, 62.4);
}

#ifdef RIVULA_BOUNDS_CHECK
TEST(TableDeathTest, OutOfRangeIndexAbortsInCheckedBuilds) {
    Table<int> t(2, 0);
    EXPECT_DEATH(t(3) = 1, "outside 1..2");
}
#endif

}  // namespace
}  // namespace rivula
