// The channel link table on a 5 x 5 grid (cell i at column (i - 1) % 5 and
// row (i - 1) / 5, rows from the north: 13 is the centre, 8 north, 14 east,
// 18 south, 12 west, 9 north-east, 19 south-east, 17 south-west, 7
// north-west). Directions and connection counts are worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "channel_fixture.h"

namespace rivula::channel::test {
namespace {

using testing::ProjectDir;

struct DirectionCase {
    const char* name;
    int from;
    int to;
    std::vector<std::pair<int, int>> removed;  // NEIGHBOR(cell, dir) = 0
    int segment_dir;
    int confluence_dir;
};

const DirectionCase DIRECTION_CASES[] = {
    {"north", 13, 8, {}, 1, 1},
    {"east", 13, 14, {}, 2, 2},
    {"south", 13, 18, {}, 3, 3},
    {"west", 13, 12, {}, 4, 4},
    {"north_east", 13, 9, {}, 5, 5},
    {"south_east", 13, 19, {}, 6, 6},
    {"south_west", 13, 17, {}, 7, 7},
    {"north_west", 13, 7, {}, 8, 8},
    {"not_a_neighbour", 13, 1, {}, 0, 0},
    // Without a north neighbour the north-east cell is still reached through
    // the east one by the segment rule; the confluence rule goes only through
    // north and south.
    {"north_east_through_east_only", 13, 9, {{13, 1}}, 5, 0},
    // Both orthogonal neighbours missing: only the diagonal entry would reach it.
    {"north_east_through_the_diagonal_only", 13, 9, {{13, 1}, {13, 2}}, 0, 0},
};

class LinkDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(LinkDirection, FollowsTheOrthogonalStepRules) {
    const DirectionCase& k = GetParam();
    ProjectDir dir;
    auto m = channel_model(dir, ChannelSetup{.cells = 25});
    square_grid_neighbours(*m, 5);
    for (auto [cell, d] : k.removed) m->grid.NEIGHBOR(cell, d) = 0;
    EXPECT_EQ(segment_link_direction(*m, k.from, k.to), k.segment_dir);
    EXPECT_EQ(confluence_link_direction(*m, k.from, k.to), k.confluence_dir);
}

INSTANTIATE_TEST_SUITE_P(ChannelLinks, LinkDirection, ::testing::ValuesIn(DIRECTION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct Confluence {
    int trib;
    int main;
    int bank_left = 0;
};

// Main channel 11 -> 15 along the middle row, tributary 3 -> 8 from the north.
std::unique_ptr<Model> network(const ProjectDir& dir, const std::vector<int>& cells,
                               const std::vector<Confluence>& confluences, const std::vector<float>& beds = {},
                               bool check_mode = false) {
    auto m = channel_model(dir, ChannelSetup{.cells = 25, .check_mode = check_mode});
    square_grid_neighbours(*m, 5);
    ChannelState& ch = m->channel;
    const std::size_t e = cells.size();
    ch.CHAN_ELEMENT_COUNT = static_cast<int>(e);
    ch.CHAN_GRID_ELEMENT.assign(e);
    ch.CHAN_BED_ELEV.assign(e);
    for (std::size_t k = 0; k < e; ++k) {
        ch.CHAN_GRID_ELEMENT(static_cast<long>(k + 1)) = cells[k];
        ch.CHAN_ELEMENT_OF_CELL(cells[k]) = static_cast<int>(k + 1);
        ch.CHAN_BED_ELEV(static_cast<long>(k + 1)) = k < beds.size() ? beds[k] : 100.0f;
    }
    const std::size_t c = confluences.size();
    ch.CHAN_CONFLUENCE_COUNT = static_cast<int>(c);
    ch.CHAN_CONFLUENCE_TRIB.assign(c);
    ch.CHAN_CONFLUENCE_MAIN.assign(c);
    ch.CHAN_CONFLUENCE_BANK_LEFT.assign(c);
    for (std::size_t k = 0; k < c; ++k) {
        ch.CHAN_CONFLUENCE_TRIB(static_cast<long>(k + 1)) = confluences[k].trib;
        ch.CHAN_CONFLUENCE_MAIN(static_cast<long>(k + 1)) = confluences[k].main;
        ch.CHAN_CONFLUENCE_BANK_LEFT(static_cast<long>(k + 1)) = confluences[k].bank_left;
    }
    build_segment_links(*m);
    add_confluence_links(*m);
    count_confluence_connections(*m);
    check_confluences(*m);
    return m;
}

TEST(ChannelLinks, ConfluenceMidSegmentHasThreeEndsAndASegmentStartTwo) {
    ProjectDir dir;
    // 15 and 3 (last of the main, first of the tributary) are no neighbours: no link.
    auto m = network(dir, {11, 12, 13, 14, 15, 3, 8}, {{8, 13}, {6, 11}});
    const ChannelState& ch = m->channel;
    ASSERT_EQ(ch.CHAN_LINK_COUNT, 7);  // 4 main + 1 tributary + 2 confluence links
    EXPECT_EQ(ch.CHAN_LINK_CELL(5, 1), 3);
    EXPECT_EQ(ch.CHAN_LINK_CELL(5, 2), 8);
    EXPECT_EQ(ch.CHAN_LINK_DIR(5), 3);
    EXPECT_EQ(ch.CHAN_LINK_CELL(6, 1), 8);
    EXPECT_EQ(ch.CHAN_LINK_CELL(6, 2), 13);
    EXPECT_EQ(ch.CHAN_LINK_DIR(6), 3);
    EXPECT_EQ(ch.CHAN_LINK_DIR(7), 3);  // 6 -> 11 south
    EXPECT_EQ(ch.CHAN_CONFLUENCE_CONNECTIONS(1), 3);
    EXPECT_EQ(ch.CHAN_CONFLUENCE_CONNECTIONS(2), 2);
    EXPECT_EQ(ch.CHAN_READ_ERROR, 1);
    close_files(*m);
    const std::string err = dir.read("ERROR.CHK");
    EXPECT_TRUE(has(err, "DOES NOT HAVE SUFFICIENT CONNECTIONS"));
    EXPECT_TRUE(has(err, "\n         11"));
    EXPECT_FALSE(has(err, "\n         13"));
    EXPECT_FALSE(has(err, "THALWEG"));  // equal beds
}

TEST(ChannelLinks, TooFewConnectionsStopTheReaderInCheckModeToo) {
    ProjectDir dir;
    auto m = network(dir, {11, 12, 13, 14, 15, 3, 8}, {{8, 11}}, {}, true);
    EXPECT_EQ(m->channel.CHAN_CONFLUENCE_CONNECTIONS(1), 2);
    EXPECT_EQ(m->channel.CHAN_READ_ERROR, 1);
    close_files(*m);
    // The check mode writes the debug record of the error as well.
    EXPECT_TRUE(has(dir.read("DEBUG.OUT"), "does not have sufficient connections"));
}

TEST(ChannelLinks, NeighbouringSegmentEndsAreJoined) {
    ProjectDir dir;
    // 15 -> 20 across the segment end is a south link.
    auto m = network(dir, {11, 12, 13, 14, 15, 20}, {});
    EXPECT_EQ(m->channel.CHAN_LINK_COUNT, 5);
    EXPECT_EQ(m->channel.CHAN_LINK_DIR(5), 3);
}

TEST(ChannelLinks, RightBankMainLinksToItsLeftBankWithTheRightBankDirection) {
    ProjectDir dir;
    // Tributary 8 names 9, the right bank of element 13 (north-east of 8 is
    // no step: 9 is east of 8). The link runs 8 -> 13 with direction 2.
    auto m = network(dir, {11, 12, 13, 14, 15, 3, 8}, {{8, 9, 13}});
    const ChannelState& ch = m->channel;
    EXPECT_EQ(ch.CHAN_CONFLUENCE_MAIN(1), 13);
    EXPECT_EQ(ch.CHAN_LINK_CELL(6, 2), 13);
    EXPECT_EQ(ch.CHAN_LINK_DIR(6), 2);
    EXPECT_EQ(ch.CHAN_CONFLUENCE_CONNECTIONS(1), 3);
}

TEST(ChannelLinks, HigherMainBedWarns) {
    ProjectDir dir;
    auto m = network(dir, {11, 12, 13, 14, 15, 3, 8}, {{8, 13}}, {100, 100, 101, 100, 100, 100, 100});
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_REVIEW_WARNINGS);
    EXPECT_EQ(m->channel.CHAN_READ_ERROR, 0);
    close_files(*m);
    EXPECT_TRUE(has(dir.read("ERROR.CHK"), "CONFLUENCE NO.     1"));
}

TEST(ChannelLinks, TributaryWithoutChannelIsADataError) {
    ProjectDir dir;
    // 2 carries no channel element (nor is it a right bank): data error naming
    // confluence 1 and cell 2; the connections at 13 (3 ends) are sound.
    auto m = network(dir, {11, 12, 13, 14, 15, 3, 8}, {{8, 13}, {2, 13}});
    EXPECT_EQ(m->channel.CHAN_READ_ERROR, 1);
    close_files(*m);
    const std::string err = dir.read("ERROR.CHK");
    EXPECT_TRUE(has(err, "CONFLUENCE NO.     2 : THE TRIBUTARY GRID ELEMENT         2 IS NOT A CHANNEL ELEMENT"));
    EXPECT_FALSE(has(err, "CONFLUENCE NO.     1 :"));
}

TEST(ChannelLinks, StructureLinksAppendWithTheirDirection) {
    ProjectDir dir;
    auto m = network(dir, {11, 12, 13, 14, 15, 3, 8}, {{8, 13}});
    ChannelState& ch = m->channel;
    // 8 -> 9: 9 is the east neighbour of 8.
    append_structure_link(*m, 8, 9);
    ASSERT_EQ(ch.CHAN_LINK_COUNT, 7);
    EXPECT_EQ(ch.CHAN_LINK_CELL(7, 1), 8);
    EXPECT_EQ(ch.CHAN_LINK_CELL(7, 2), 9);
    EXPECT_EQ(ch.CHAN_LINK_DIR(7), 2);
    // 11 -> 15 are no neighbours. Directions d whose cell beside 11 and cell
    // beside 15 (opposite d) both carry no channel: 1 (6, 20), 3 (16, 10),
    // 4 (no cells), 5 (7, 19), 6 (17, 9), 7 and 8 (no cells); only 2 meets the
    // channel (12). The last is 8.
    append_structure_link(*m, 11, 15);
    EXPECT_EQ(ch.CHAN_LINK_DIR(8), 8);
    EXPECT_EQ(ch.CHAN_LINK_COUNT, 8);
}

TEST(ChannelLinks, ChannelToChannelStructuresLinkOrReportTheirNodes) {
    ProjectDir dir;
    auto m = network(dir, {11, 12, 13, 14, 15, 3, 8}, {{8, 13}});
    StructureState& st = m->structures;
    st.HYDSTR_COUNT = 3;
    st.IFPORCHAN.assign(3);
    st.HYDSTR_INFLOW_NODE.assign(3);
    st.HYDSTR_OUTFLOW_NODE.assign(3);
    // 1: channel to channel 3 -> 8 (south); 2: floodplain structure, not
    // checked; 3: channel to channel into 25, which carries no channel.
    st.IFPORCHAN(1) = 1; st.HYDSTR_INFLOW_NODE(1) = 3; st.HYDSTR_OUTFLOW_NODE(1) = 8;
    st.IFPORCHAN(2) = 0; st.HYDSTR_INFLOW_NODE(2) = 1; st.HYDSTR_OUTFLOW_NODE(2) = 2;
    st.IFPORCHAN(3) = 1; st.HYDSTR_INFLOW_NODE(3) = 15; st.HYDSTR_OUTFLOW_NODE(3) = 25;
    check_channel_structures(*m);
    const ChannelState& ch = m->channel;
    ASSERT_EQ(ch.CHAN_LINK_COUNT, 7);
    EXPECT_EQ(ch.CHAN_LINK_CELL(7, 1), 3);
    EXPECT_EQ(ch.CHAN_LINK_CELL(7, 2), 8);
    EXPECT_EQ(ch.CHAN_LINK_DIR(7), 3);
    EXPECT_EQ(ch.CHAN_READ_ERROR, 1);
    close_files(*m);
    const std::string err = dir.read("ERROR.CHK");
    EXPECT_TRUE(has(err, "ERROR: HYDRAULIC STRUCTURE NO.     3 IS HAS AN INFLOW OR OUTFLOW ELEMENT THAT IS NOT A CHANNEL"));
    EXPECT_FALSE(has(err, "STRUCTURE NO.     1"));
}

TEST(ChannelLinks, LinkTableGrowsBeyondItsFirstRows) {
    ProjectDir dir;
    auto m = network(dir, {11, 12}, {});
    for (int k = 0; k < 3000; ++k) append_structure_link(*m, 11, 12);
    EXPECT_EQ(m->channel.CHAN_LINK_COUNT, 3001);
    EXPECT_EQ(m->channel.CHAN_LINK_CELL(1, 2), 12);
    EXPECT_EQ(m->channel.CHAN_LINK_DIR(3001), 2);
}

}  // namespace
}  // namespace rivula::channel::test
