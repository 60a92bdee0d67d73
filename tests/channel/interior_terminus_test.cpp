// Interior cells of wide channels and the channel terminus on a 5 x 5 grid of
// 100 ft cells (cell i at column (i - 1) % 5 and row (i - 1) / 5, rows from the
// north; centre x = 100 x column, y = 100 x (4 - row)):
//
//      1  2  3  4  5
//      6  7  8  9 10
//     11 12 13 14 15
//     16 17 18 19 20
//     21 22 23 24 25
//
// The wide channel runs east with its left banks 7, 8, 9 on the north row and
// its right banks 17, 18, 19 two rows south. Worked by hand:
//  - element 1 (first of the segment): polygon 7, 8, 18, 17 grown a quarter
//    cell to (75..225) x (75..325); it claims 7, 8, 12, 13, 17, 18 (mark 7);
//    12 lies on the line 7-17 (distance 0 < 50 ft): it is unmarked again and
//    listed for element 1; 8, 13, 18 lie 100 ft from it and stay.
//  - element 2 (middle, second to last): polygon 7, 9, 19, 17, grown to
//    (75..325) x (75..325); the unmarked cells 9, 12, 14, 19 take mark 8 and go
//    to element 3's list in that order.
//  - element 3 (last): every cell of its polygon is marked already.
//  - the bank cells 7, 8, 9, 17, 18, 19 are cleared: interior 12 (8), 13 (7), 14 (8).
// Terminus: element 1 keeps 12 (ground 100 reset to the bed 95); element 3
// drops its banks 9 and 19 (count 4 - 2 = 2, entries stay in place) and keeps
// 12 and 14 as floodplain cells.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "channel/element_setup.h"
#include "channel_fixture.h"

namespace rivula::channel::test {
namespace {

using testing::ProjectDir;

constexpr int WIDE_COLUMNS = 5;
constexpr int WIDE_CELLS = 25;
constexpr float BED = 95.0f;

struct Bank {
    int left;
    int right;
};

// A model with one segment per entry of `segments` (elements with their
// banks); each element's grid element is its left bank.
std::unique_ptr<Model> wide_model(const ProjectDir& dir, const std::vector<std::vector<Bank>>& segments,
                                  int columns = WIDE_COLUMNS, float cell_size = 100.0f, double x0 = 0.0, double y0 = 0.0) {
    const int cells = columns * columns;
    auto m = channel_model(dir, ChannelSetup{.cells = cells});
    m->grid.CELL_SIZE = cell_size;
    square_grid_neighbours(*m, columns);
    const auto n = static_cast<std::size_t>(cells);
    m->grid.CELL_X.assign(n);
    m->grid.CELL_Y.assign(n);
    m->grid.CELL_ELEV.assign(n, 100.0);
    for (int i = 1; i <= cells; ++i) {
        m->grid.CELL_X(i) = x0 + cell_size * ((i - 1) % columns);
        m->grid.CELL_Y(i) = y0 + cell_size * (columns - 1 - (i - 1) / columns);
    }
    ChannelState& ch = m->channel;
    std::size_t e = 0;
    for (const auto& s : segments) e += s.size();
    ch.CHAN_ELEMENT_COUNT = static_cast<int>(e);
    ch.ICHNSEG = static_cast<int>(segments.size());
    ch.CHAN_SEG_ELEMENT_COUNT.assign(segments.size());
    for (Table<int>* t : {&ch.CHAN_GRID_ELEMENT, &ch.CHAN_LEFT_BANK_CELL, &ch.CHAN_RIGHT_BANK_CELL,
                          &ch.CHAN_INTERIOR_COUNT, &ch.CHAN_TERMINUS_ELEMENT, &ch.CHAN_CONFLUENCE_MAIN_FLAG,
                          &ch.CHAN_CONFLUENCE_TRIB_FLAG}) {
        t->assign(e);
    }
    ch.CHAN_BED_ELEV.assign(e, BED);
    ch.CHAN_INTERIOR_LIST.assign(e, TERMINUS_LIST_COLUMNS, 0);
    ch.CHAN_TERMINUS_CELL.assign(n);
    ch.CHAN_BANK_CELL_FLAG.assign(n);
    long j = 0;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        ch.CHAN_SEG_ELEMENT_COUNT(static_cast<long>(s + 1)) = static_cast<int>(segments[s].size());
        for (const Bank& b : segments[s]) {
            ++j;
            ch.CHAN_GRID_ELEMENT(j) = b.left;
            ch.CHAN_LEFT_BANK_CELL(j) = b.left;
            ch.CHAN_RIGHT_BANK_CELL(j) = b.right;
            ch.CHAN_ELEMENT_OF_CELL(b.left) = static_cast<int>(j);
            ch.CHAN_BANK_SIDE(b.left) = 1;
            ch.CHAN_BANK_CELL_FLAG(b.left) = 1;
            if (b.right > 0) {
                ch.CHAN_BANK_SIDE(b.right) = -1;
                ch.CHAN_BANK_CELL_FLAG(b.right) = 1;
            }
        }
    }
    EXPECT_TRUE(m->files.open(CHANNEL_CHK_UNIT, "CHANNEL.CHK", records::OpenMode::replace).ok());
    return m;
}

const std::vector<std::vector<Bank>> EAST_CHANNEL = {{{7, 17}, {8, 18}, {9, 19}}};

std::vector<int> list_of(const Model& m, long e) {
    std::vector<int> out;
    const ChannelState& ch = m.channel;
    for (long c = 1; c <= static_cast<long>(ch.CHAN_INTERIOR_LIST.cols()); ++c) {
        if (ch.CHAN_INTERIOR_LIST(e, c) != 0) out.push_back(ch.CHAN_INTERIOR_LIST(e, c));
    }
    return out;
}

std::vector<int> marks(const Model& m) {
    std::vector<int> out;
    for (long k = 1; k <= m.grid.GRID_ELEMENT_COUNT; ++k) out.push_back(m.channel.CHAN_INTERIOR_CELL(k));
    return out;
}

std::vector<int> only(std::vector<std::pair<int, int>> set, int cells = WIDE_CELLS) {
    std::vector<int> out(static_cast<std::size_t>(cells), 0);
    for (auto [k, v] : set) out[static_cast<std::size_t>(k - 1)] = v;
    return out;
}

// ------------------------------------------------------------------ interior cells

TEST(InteriorCells, WideChannelMarksTheCellsBetweenItsBanks) {
    ProjectDir dir;
    auto m = wide_model(dir, EAST_CHANNEL);
    find_interior_cells(*m);
    EXPECT_EQ(marks(*m), only({{12, 8}, {13, 7}, {14, 8}}));
    const ChannelState& ch = m->channel;
    EXPECT_EQ(ch.CHAN_INTERIOR_COUNT(1), 1);
    EXPECT_EQ(list_of(*m, 1), (std::vector<int>{12}));
    EXPECT_EQ(ch.CHAN_INTERIOR_COUNT(2), 0);
    EXPECT_EQ(ch.CHAN_INTERIOR_COUNT(3), 4);
    EXPECT_EQ(list_of(*m, 3), (std::vector<int>{9, 12, 14, 19}));
    // Bank cells name their element's left bank; 12, unmarked by element 1, was claimed again by element 2.
    EXPECT_EQ(ch.CHAN_LEFT_BANK_OF_CELL(17), 7);
    EXPECT_EQ(ch.CHAN_LEFT_BANK_OF_CELL(19), 9);
    EXPECT_EQ(ch.CHAN_LEFT_BANK_OF_CELL(9), 9);
    EXPECT_EQ(ch.CHAN_LEFT_BANK_OF_CELL(13), 7);
    EXPECT_EQ(ch.CHAN_LEFT_BANK_OF_CELL(12), 8);
}

struct InteriorCase {
    const char* name;
    std::vector<std::vector<Bank>> segments;
    std::vector<std::pair<int, int>> marked_before;  // interior-node file marks
    std::vector<std::pair<int, int>> expected_marks;
    std::vector<int> last_list;                      // list of the last element
};

// Orthogonal banks (right bank 12 south of 7, 13 south of 8) leave no cell
// between them. Diagonal banks 7 / 13 and 8 / 14: polygon 7, 8, 14, 13 grown to
// (75,325) (200,325) (325,175) (200,175) holds 7, 8, 13, 14 (12 and 9 lie
// outside); a two-element segment lists them for element 2; all are banks and
// end unmarked. A cell marked by the interior-node file (14) is neither
// re-marked nor listed; a bank cell marked so (9) is cleared.
const InteriorCase INTERIOR_CASES[] = {
    {"orthogonal_banks_give_none", {{{7, 12}, {8, 13}}}, {}, {}, {}},
    {"diagonal_banks_are_processed", {{{7, 13}, {8, 14}}}, {}, {}, {7, 8, 13, 14}},
    {"interior_node_marks_stay", EAST_CHANNEL, {{14, 2}, {9, 2}}, {{12, 8}, {13, 7}, {14, 2}}, {12, 19}},
};

class InteriorCases : public ::testing::TestWithParam<InteriorCase> {};

TEST_P(InteriorCases, FollowThePolygonRules) {
    const InteriorCase& k = GetParam();
    ProjectDir dir;
    auto m = wide_model(dir, k.segments);
    for (auto [cell, mark] : k.marked_before) m->channel.CHAN_INTERIOR_CELL(cell) = mark;
    find_interior_cells(*m);
    EXPECT_EQ(marks(*m), only(k.expected_marks));
    EXPECT_EQ(list_of(*m, m->channel.CHAN_ELEMENT_COUNT), k.last_list);
}

INSTANTIATE_TEST_SUITE_P(ChannelTopology, InteriorCases, ::testing::ValuesIn(INTERIOR_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Cell 13, claimed by element 1, is a levee cell. Its neighbours with interior
// marks at that moment are 8 (north) and 7 (north-west). With levees on all
// sides the search never stops: warning. With the north side open the search
// stops at 8: no warning.
TEST(InteriorCells, LeveeCellInsideTheChannelIsWarnedUnlessASideIsOpen) {
    for (const bool north_open : {false, true}) {
        ProjectDir dir;
        auto m = wide_model(dir, EAST_CHANNEL);
        m->control.LEVEE_SWITCH = 1;
        m->levee.LEVEE_OF_CELL.assign(WIDE_CELLS);
        m->levee.LEVEE_OF_CELL(13) = 1;
        m->levee.LEVEE_SIDE.assign(1, DIRECTION_COUNT, 1);
        if (north_open) m->levee.LEVEE_SIDE(1, DIR_NORTH) = 0;
        find_interior_cells(*m);
        close_files(*m);
        const std::string expected =
            north_open ? "" : "  WARNING: CHECK TO SEE IF THE LEVEE EXTENDS INTO THE CHANNEL INTERIOR:        13\n";
        EXPECT_EQ(dir.read("CHANNEL.CHK"), expected) << north_open;
    }
}

// A one-element segment takes its polygon from the element before it; as the
// first element of the network it has none and is passed over.
TEST(InteriorCells, OneElementFirstSegmentGetsNoPolygon) {
    ProjectDir dir;
    auto m = wide_model(dir, {{{7, 17}}, {{8, 18}, {9, 19}}});
    find_interior_cells(*m);
    // Segment 2: element 2 (first) polygon 8, 9, 19, 18 -> (175..325) x (75..325):
    // 8, 9, 13, 14, 18, 19; 13 lies on the line 8-18 and is listed for element 2,
    // which is also second to last: 8, 9, 13, 14, 18, 19 go to element 3's list.
    // Element 3 (last) polygon 8, 9, 19, 18: 13, unmarked again, takes mark 9.
    EXPECT_EQ(marks(*m), only({{13, 9}, {14, 8}}));
    EXPECT_EQ(list_of(*m, 1), std::vector<int>{});
    EXPECT_EQ(list_of(*m, 2), (std::vector<int>{13}));
    EXPECT_EQ(list_of(*m, 3), (std::vector<int>{8, 9, 13, 14, 18, 19}));
}

// Bank numbers above 10,000 widen the scan by 10 numbers each side. On a
// 101 x 101 grid (cell = 101 x row + column + 1) a two-element segment has
// banks L(1) = 4041 (row 40, col 0), L(2) = 9919 (row 98, col 20), R(2) = 10005
// (row 99, col 5), R(1) = 10000 (row 99, col 0): range 4041..10005, and as
// 10005 > 10000 and 4041 < 10005 - 4041 it becomes 4031..10015. In cell units
// from R(1) the grown polygon is (-0.25, 59.25) (20.25, 0.75) (4.75, -0.25)
// (-0.25, -0.25); on row 99 (y = 0) its edge from R(2) to L(2) lies at
// y = -0.25 + (x - 4.75) / 15.5, which crosses 0 at x = 8.625: columns 6 to 8
// (cells 10006 to 10008, reached only through the widening) lie inside,
// column 9 (10009, y = 0.024) outside.
TEST(InteriorCells, LargeNumbersWidenTheScan) {
    for (const auto search : {InteriorSearch::hashed, InteriorSearch::number_range}) {
        ProjectDir dir;
        auto m = wide_model(dir, {{{4041, 10000}, {9919, 10005}}}, 101);
        find_interior_cells(*m, search);
        EXPECT_EQ(m->channel.CHAN_INTERIOR_CELL(10006), 4041);
        EXPECT_EQ(m->channel.CHAN_INTERIOR_CELL(10007), 4041);
        EXPECT_EQ(m->channel.CHAN_INTERIOR_CELL(10008), 4041);
        EXPECT_EQ(m->channel.CHAN_INTERIOR_CELL(10009), 0);
    }
}

// A terminus list longer than 100 cells grows instead of writing past its end.
TEST(InteriorCells, TerminusListGrowsPastOneHundred) {
    ChannelState ch;
    ch.CHAN_INTERIOR_COUNT.assign(2);
    ch.CHAN_INTERIOR_LIST.assign(2, TERMINUS_LIST_COLUMNS, 0);
    ch.CHAN_INTERIOR_LIST(1, 1) = 99;
    for (int k = 1; k <= 150; ++k) attach_terminus_cell(ch, 2, 1000 + k);
    EXPECT_EQ(ch.CHAN_INTERIOR_COUNT(2), 150);
    EXPECT_EQ(ch.CHAN_INTERIOR_LIST(2, 150), 1150);
    EXPECT_EQ(ch.CHAN_INTERIOR_LIST(2, 101), 1101);
    EXPECT_EQ(ch.CHAN_INTERIOR_LIST(1, 1), 99);
}

// The hashed search visits exactly the cells the number-range scan visits:
// random bank layouts on a 120 x 120 grid (numbers above 10,000, so the
// widened ranges occur) with large projected coordinates.
TEST(InteriorCells, HashedSearchEqualsTheNumberRangeScan) {
    constexpr int columns = 120;
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<int> col(4, columns - 5);
    std::uniform_int_distribution<int> step(-1, 1);
    std::uniform_int_distribution<int> width(2, 4);
    for (int layout = 0; layout < 20; ++layout) {
        std::vector<std::vector<Bank>> segments;
        for (int s = 0; s < 6; ++s) {
            std::vector<Bank> seg;
            int c = col(rng), r = col(rng);
            const int n = 1 + (layout + s) % 7;
            for (int e = 0; e < n; ++e) {
                c = std::clamp(c + step(rng), 0, columns - 1);
                r = std::clamp(r + 1, 0, columns - 1);
                const int rc = std::clamp(c + width(rng), 0, columns - 1);
                const int rr = std::clamp(r + step(rng), 0, columns - 1);
                seg.push_back({r * columns + c + 1, rr * columns + rc + 1});
            }
            segments.push_back(seg);
        }
        ProjectDir d1, d2;
        auto a = wide_model(d1, segments, columns, 10.0f, 512345.0, 4123456.0);
        auto b = wide_model(d2, segments, columns, 10.0f, 512345.0, 4123456.0);
        find_interior_cells(*a, InteriorSearch::hashed);
        find_interior_cells(*b, InteriorSearch::number_range);
        ASSERT_EQ(marks(*a), marks(*b)) << layout;
        for (long e = 1; e <= a->channel.CHAN_ELEMENT_COUNT; ++e) {
            ASSERT_EQ(a->channel.CHAN_INTERIOR_COUNT(e), b->channel.CHAN_INTERIOR_COUNT(e)) << layout;
            ASSERT_EQ(list_of(*a, e), list_of(*b, e)) << layout;
        }
        ASSERT_EQ(a->channel.CHAN_LEFT_BANK_OF_CELL.span().size(), b->channel.CHAN_LEFT_BANK_OF_CELL.span().size());
        ASSERT_TRUE(std::equal(a->channel.CHAN_LEFT_BANK_OF_CELL.span().begin(),
                               a->channel.CHAN_LEFT_BANK_OF_CELL.span().end(),
                               b->channel.CHAN_LEFT_BANK_OF_CELL.span().begin()));
    }
}

// ------------------------------------------------------------------ terminus

const std::string RESET_HEADING =
    "\n\n  NOTE: THE FOLLOWING INTERIOR CHANNEL ELEMENT ELEVATIONS WERE RESET TO THE CHANNEL BED ELEVATION FOR THE "
    "UPSTREAM OR DOWNSTREAM END OF THE CHANNEL SEGMENT TO EXCHANGE FLOW BETWEEN THE FLOODPLAIN AND CHANNEL TERMINUS\n"
    "  THE FLOODPLAIN GRID ELEMENT ELEVATIONS UPSTREAM OR DOWNSTREAM OF THE END OF THE CHANNEL SHOULD ALSO BE "
    "ADJUSTED TO ALLOW FLOW INTO THE CHANNEL OR FROM THE CHANNEL BASED ON THE CHANNEL BED ELEVATION (SEE SECTORIX "
    "PROGRAM FOR BED ELEVATION\n"
    "  CHANNEL ELEMENT   FLOODPLAIN CELL\n";

std::string error_chk_after_marker(const ProjectDir& dir) {
    const std::string text = dir.read("ERROR.CHK");
    const std::size_t at = text.find("CHAN.DAT");
    const std::size_t eol = text.find('\n', at);
    return eol == std::string::npos ? std::string() : text.substr(eol + 1);
}

TEST(Terminus, EndsKeepTheirFloodplainCellsAndLoseTheirBanks) {
    ProjectDir dir;
    auto m = wide_model(dir, EAST_CHANNEL);
    m->grid.CELL_ELEV(14) = 95.005;  // within 0.01 of the bed: kept
    find_interior_cells(*m);
    set_up_terminus(*m);
    const ChannelState& ch = m->channel;
    EXPECT_EQ(ch.CHAN_TERMINUS_ELEMENT(1), 1);
    EXPECT_EQ(ch.CHAN_TERMINUS_ELEMENT(2), 0);
    EXPECT_EQ(ch.CHAN_TERMINUS_ELEMENT(3), 1);
    EXPECT_EQ(ch.CHAN_INTERIOR_COUNT(1), 1);
    EXPECT_EQ(ch.CHAN_INTERIOR_COUNT(3), 2);
    // banks 9 and 19 dropped; the kept cells move to the front, in order
    EXPECT_EQ(ch.CHAN_INTERIOR_LIST(3, 1), 12);
    EXPECT_EQ(ch.CHAN_INTERIOR_LIST(3, 2), 14);
    EXPECT_EQ(ch.CHAN_INTERIOR_LIST(3, 3), 0);
    EXPECT_EQ(ch.CHAN_INTERIOR_LIST(3, 4), 0);
    std::vector<int> terminus;
    for (long k = 1; k <= WIDE_CELLS; ++k) terminus.push_back(ch.CHAN_TERMINUS_CELL(k));
    EXPECT_EQ(terminus, only({{12, 1}, {14, 1}}));
    EXPECT_EQ(marks(*m), only({{13, 7}}));  // terminus cells are floodplain cells
    EXPECT_DOUBLE_EQ(m->grid.CELL_ELEV(12), 95.0);
    EXPECT_DOUBLE_EQ(m->grid.CELL_ELEV(14), 95.005);
    EXPECT_DOUBLE_EQ(m->grid.CELL_ELEV(13), 100.0);
    close_files(*m);
    EXPECT_EQ(error_chk_after_marker(dir), RESET_HEADING + "             7               12\n");
}

struct EndCase {
    const char* name;
    int outflow_node = 0;             // KOUT
    std::pair<int, int> structure{};  // (inflow node, outflow node), HYDSTR_SWITCH 1
    int confluence_element = 0;       // CHAN_CONFLUENCE_MAIN_FLAG
    std::string notes;                // lines of "ERROR.CHK" before the reset heading
    int status = 0;
};

const std::string BEGINNING_NOTE =
    "\n  NOTE: THE HYDRAULIC STRUCTURE LOCATED AT THE BEGINNING OF THE CHANNEL SEGMENT ELIMINATES THE CHANNEL "
    "ELEMENT:         7   FROM HAVING FLOODPLAIN INFLOW TO THE UPSTREAM END OF THE CHANNEL SEGMENT.  TO ENABLE "
    "INFLOW MOVE THE CULVERT OUTFALL DOWNSTREAM BY ONE ELEMENT\n";
const std::string END_NOTE =
    "\n  NOTE: THE HYDRAULIC STRUCTURE LOCATED AT THE END OF THE CHANNEL SEGMENT ELIMINATES THE CHANNEL ELEMENT:" +
    std::string(15, ' ') + "7   FROM HAVING OUTFLOW TO THE FLOODPLAIN AT END OF THE CHANNEL SEGMENT.  ALL THE CHANNEL FLOW "
    "WILL ENTER THE CULVERT\n";

// Each case takes away element 1's terminus (grid element 7); element 3 keeps
// its own and writes the reset of 12 under element 9.
const EndCase END_CASES[] = {
    {"outflow_node", 7, {}, 0, "", 0},
    {"culvert_discharging_into_the_first_element", 0, {3, 7}, 0, BEGINNING_NOTE, INPUT_REVIEW_WARNINGS},
    {"culvert_taking_the_first_elements_flow", 0, {7, 3}, 0, END_NOTE, INPUT_REVIEW_WARNINGS},
    {"confluence_element", 0, {}, 1, "", 0},
};

class TerminusEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(TerminusEnds, LeaveTheEndWithoutAList) {
    const EndCase& k = GetParam();
    ProjectDir dir;
    auto m = wide_model(dir, EAST_CHANNEL);
    if (k.outflow_node != 0) {
        m->outflow.CHAN_OUTFLOW_COUNT = 1;
        m->outflow.KOUT.assign(1, k.outflow_node);
    }
    if (k.structure.first != 0) {
        m->control.HYDSTR_SWITCH = 1;
        StructureState& st = m->structures;
        st.HYDSTR_COUNT = 1;
        st.IFPORCHAN.assign(1, 3);
        st.HYDSTR_INFLOW_NODE.assign(1, k.structure.first);
        st.HYDSTR_OUTFLOW_NODE.assign(1, k.structure.second);
    }
    if (k.confluence_element != 0) m->channel.CHAN_CONFLUENCE_MAIN_FLAG(k.confluence_element) = 1;
    find_interior_cells(*m);
    set_up_terminus(*m);
    const ChannelState& ch = m->channel;
    EXPECT_EQ(ch.CHAN_INTERIOR_COUNT(1), 0);
    EXPECT_EQ(ch.CHAN_TERMINUS_ELEMENT(1), 0);
    EXPECT_EQ(ch.CHAN_TERMINUS_ELEMENT(3), 1);
    EXPECT_EQ(m->input.INPUT_STATUS, k.status);
    close_files(*m);
    // 12 and 14 are reset for element 3 (grid element 9), the first resets of the run.
    EXPECT_EQ(error_chk_after_marker(dir), k.notes + RESET_HEADING + "             9               12\n" +
                                               "             9               14\n");
}

INSTANTIATE_TEST_SUITE_P(ChannelTopology, TerminusEnds, ::testing::ValuesIn(END_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A listed cell that is a bank of the neighbouring element is dropped, its
// terminus flag set to 0 and its interior mark cleared. Element 3's list holds
// 9 and 19 (its own banks) and 12, 14; making 14 the right bank of element 2
// drops it as well (a bank of the element before).
TEST(Terminus, BankOfTheNeighbouringElementIsDropped) {
    ProjectDir dir;
    auto m = wide_model(dir, EAST_CHANNEL);
    find_interior_cells(*m);
    m->channel.CHAN_RIGHT_BANK_CELL(2) = 14;
    m->channel.CHAN_INTERIOR_CELL(14) = 8;
    set_up_terminus(*m);
    const ChannelState& ch = m->channel;
    EXPECT_EQ(ch.CHAN_INTERIOR_COUNT(3), 1);
    EXPECT_EQ(list_of(*m, 3), (std::vector<int>{12}));
    EXPECT_EQ(ch.CHAN_TERMINUS_CELL(14), 0);
    EXPECT_EQ(ch.CHAN_INTERIOR_CELL(14), 0);
    EXPECT_EQ(ch.CHAN_TERMINUS_CELL(12), 1);
}

}  // namespace
}  // namespace rivula::channel::test
