// The floodplain sides closed at a channel and the bank marks. Each case is a
// 5 x 5 grid (cell i at column (i - 1) % 5 and row (i - 1) / 5, rows counted
// from the north, so cell 13 is the centre, 8 its north, 14 its east and 9 its
// north-east neighbour). The expected closed sides are worked out by hand from
// the crossing, side and corner rules.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "channel_fixture.h"
#include "common/directions.h"

namespace rivula::channel::test {
namespace {

using testing::ProjectDir;
using Side = std::pair<int, int>;  // (cell, direction)

constexpr int COLUMNS = 5;
constexpr int CELLS = 25;

struct Element {
    int cell;
    int left = 0;   // left bank cell
    int right = 0;  // right bank cell
};

struct BlockCase {
    const char* name;
    std::vector<Element> elements;
    std::vector<std::pair<int, int>> bank_sides;  // (cell, +1 left / -1 right)
    std::vector<Side> removed_neighbours;         // NEIGHBOR(cell, dir) = 0 (and its reverse)
    std::vector<Side> closed_before;              // sides closed by the width data
    std::set<Side> expected_closed;
};

std::unique_ptr<Model> blocking_model(const ProjectDir& dir) {
    auto m = channel_model(dir, ChannelSetup{.cells = CELLS});
    square_grid_neighbours(*m, COLUMNS);
    m->floodplain.WRF.assign(CELLS, DIRECTION_COUNT, 1.0);
    return m;
}

void add_elements(Model& m, const std::vector<Element>& elements) {
    ChannelState& ch = m.channel;
    const std::size_t e = elements.size();
    ch.CHAN_ELEMENT_COUNT = static_cast<int>(e);
    ch.CHAN_GRID_ELEMENT.assign(e);
    ch.CHAN_LEFT_BANK_CELL.assign(e);
    ch.CHAN_RIGHT_BANK_CELL.assign(e);
    ch.CHAN_ISEDN.assign(e);
    ch.CHAN_OUTFLOW_FLAG.assign(e);
    ch.CHAN_TERMINUS_ELEMENT.assign(e);
    for (std::size_t k = 0; k < e; ++k) {
        const long l = static_cast<long>(k + 1);
        ch.CHAN_GRID_ELEMENT(l) = elements[k].cell;
        ch.CHAN_LEFT_BANK_CELL(l) = elements[k].left;
        ch.CHAN_RIGHT_BANK_CELL(l) = elements[k].right;
        ch.CHAN_ELEMENT_OF_CELL(elements[k].cell) = static_cast<int>(l);
    }
}

std::set<Side> closed_sides(const Model& m) {
    std::set<Side> out;
    for (int i = 1; i <= CELLS; ++i) {
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            if (m.floodplain.WRF(i, d) < 0.0001) out.insert({i, d});
        }
    }
    return out;
}

const BlockCase BLOCK_CASES[] = {
    // East neighbour 14 is the right bank: the shared side closes on both
    // cells; the west neighbour 12, only a left bank, stays open.
    {"right bank east", {{13, 13, 14}}, {{13, 1}, {14, -1}, {12, 1}}, {}, {}, {{13, 2}, {14, 4}}},
    // North-east step 13 -> 9 with no north neighbour: WRF(9, 6) and WRF(13, 8) only.
    {"north-east step without north neighbour", {{13}, {9}}, {}, {{13, 1}}, {}, {{9, 6}, {13, 8}}},
    // South-east step 13 -> 19 with no south neighbour: nothing, even though
    // 19 is marked a right bank.
    {"south-east step without south neighbour", {{13}, {19}}, {{19, -1}}, {{13, 3}}, {}, {}},
    // Right banks north-east (9) and north-west (7) close sides 5 and 8 of 13;
    // corner rule 1 then closes the north side of 13 and the south side of 8.
    {"corner rule 1", {{13}}, {{9, -1}, {7, -1}}, {}, {}, {{13, 5}, {9, 7}, {13, 8}, {7, 6}, {13, 1}, {8, 3}}},
    // North sides of 13 and 14 closed by the width data. Element 2 (14, previous
    // 13) closes its north-east side and the south-west side of 10; element 1
    // has no previous element and closes nothing.
    {"rule 5 from the second element", {{13}, {14}}, {}, {}, {{13, 1}, {14, 1}},
     {{13, 1}, {14, 1}, {14, 5}, {10, 7}}},
};

class Blocking : public ::testing::TestWithParam<BlockCase> {};

TEST_P(Blocking, ClosesTheSidesOfTheRules) {
    const BlockCase& k = GetParam();
    ProjectDir dir;
    auto m = blocking_model(dir);
    add_elements(*m, k.elements);
    for (auto [cell, side] : k.bank_sides) m->channel.CHAN_BANK_SIDE(cell) = side;
    for (auto [cell, d] : k.removed_neighbours) {
        const int n = m->grid.NEIGHBOR(cell, d);
        m->grid.NEIGHBOR(cell, d) = 0;
        m->grid.NEIGHBOR(n, opposite_direction(d)) = 0;
    }
    for (auto [cell, d] : k.closed_before) m->floodplain.WRF(cell, d) = 0.0;
    check_channel_neighbours(*m);
    block_channel_interfaces(*m);
    EXPECT_EQ(closed_sides(*m), k.expected_closed) << k.name;
}

INSTANTIATE_TEST_SUITE_P(ChannelInterfaces, Blocking, ::testing::ValuesIn(BLOCK_CASES));

TEST(ChannelInterfaces, FloodwayAndSedimentMarkBothBanks) {
    ProjectDir dir;
    auto m = blocking_model(dir);
    add_elements(*m, {{13, 13, 14}, {8, 8, 0}});
    m->control.FLOODWAY_SWITCH = 1;
    m->control.ISED = 1;
    m->floodplain.OVR_FLOODWAY_CELL.assign(CELLS, 0);
    m->sediment.OVR_SED_BANK_CELL.assign(CELLS, 0);
    m->sediment.CHAN_RIGID_BED.assign(2, 1);
    m->channel.CHAN_ISEDN(1) = 1;  // only the first element has a movable bed
    block_channel_interfaces(*m);
    EXPECT_EQ(m->floodplain.OVR_FLOODWAY_CELL(13), 1);
    EXPECT_EQ(m->floodplain.OVR_FLOODWAY_CELL(14), 1);
    EXPECT_EQ(m->floodplain.OVR_FLOODWAY_CELL(8), 1);
    EXPECT_EQ(m->floodplain.OVR_FLOODWAY_CELL(12), 0);
    EXPECT_EQ(m->sediment.OVR_SED_BANK_CELL(13), 1);
    EXPECT_EQ(m->sediment.OVR_SED_BANK_CELL(14), 1);
    EXPECT_EQ(m->sediment.OVR_SED_BANK_CELL(8), 0);
    EXPECT_EQ(m->sediment.CHAN_RIGID_BED(1), 0);
    EXPECT_EQ(m->sediment.CHAN_RIGID_BED(2), 0);
}

TEST(ChannelInterfaces, NeighbourOutsideTheGridIsReportedAndSkipped) {
    ProjectDir dir;
    auto m = blocking_model(dir);
    add_elements(*m, {{13}});
    m->channel.CHAN_OUTFLOW_FLAG(1) = 1;
    m->channel.CHAN_BANK_SIDE(14) = -1;
    m->grid.NEIGHBOR(13, DIR_EAST) = 99;  // outside the 25 cells
    check_channel_neighbours(*m);
    block_channel_interfaces(*m);
    EXPECT_EQ(m->channel.CHAN_OUTFLOW_FLAG(1), 0);
    EXPECT_EQ(m->channel.CHAN_READ_ERROR, 0);
    EXPECT_EQ(m->floodplain.WRF(13, DIR_EAST), 1.0);
    close_files(*m);
    EXPECT_TRUE(has(dir.read("ERROR.CHK"), "DATA ERROR...CHECK THE CHANNEL ELEMENTS IN THE CHAN.DAT FILES"));
}

// Left bank 13 with a levee; right bank 14 to the east. A levee on the east
// side of 13 faces the right bank: the channel runs through it. A levee on the
// north side faces open floodplain.
TEST(ChannelLevees, LeveeFacingTheRightBankIsACrossing) {
    for (const int side : {DIR_EAST, DIR_NORTH}) {
        ProjectDir dir;
        auto m = blocking_model(dir);
        add_elements(*m, {{13, 13, 14}});
        m->channel.CHANBANK_SWITCH = 1;
        m->control.LEVEE_SWITCH = 1;
        m->channel.CHAN_BANK_SIDE(13) = 1;
        m->channel.CHAN_BANK_SIDE(14) = -1;
        m->levee.LEVEE_OF_CELL.assign(CELLS, 0);
        m->levee.LEVEE_OF_CELL(13) = 1;
        m->levee.LEVEE_SIDE.assign(1, DIRECTION_COUNT, 0);
        m->levee.LEVEE_SIDE(1, side) = 1;
        check_levee_crossing(*m);
        const bool crosses = side == DIR_EAST;
        EXPECT_EQ(m->channel.CHAN_READ_ERROR, crosses ? 1 : 0) << side;
        close_files(*m);
        EXPECT_EQ(has(dir.read("ERROR.CHK"), "THE CHANNEL EXTENDS PAST THE LEVEE SYSTEM"), crosses) << side;
    }
}

}  // namespace
}  // namespace rivula::channel::test
