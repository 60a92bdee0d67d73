// The channel link table: the pairs of grid elements between which the
// channel routing computes one discharge each. Segment links join consecutive
// elements whose grid elements are neighbours; one confluence link per
// confluence record joins a tributary to its main channel. The reader then
// counts the link ends at each confluence's main grid element and checks the
// counts and the bed elevations.
#include <unordered_map>

#include "channel/channel_reader.h"
#include "common/directions.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

using records::Layout;

const Layout& confluence_line_layout() {
    static const Layout l(R"(( 15X I9 ))");
    return l;
}

const Layout& bed_warning_layout() {
    static const Layout l(
        R"(( / / 2X "WARNING:  THE TRIBUTARY THALWEG BED ELEVATION SHOULD BE HIGHER THAN THE MAIN CHANNEL BED ELEVATION FOR CONFLUENCE NO. " I5 / 2X "CHECK THE CHANNEL CONFLUENCE BED ELEVATIONS IN THE SECTORIX PROGRAM AND XSEC.DAT FILE." / ))");
    return l;
}

const Layout& connection_heading_layout() {
    static const Layout l(
        R"(( 2X "ERROR: THE FOLLOWING CHANNEL CONFLUENCE ELMENT DOES NOT HAVE SUFFICIENT CONNECTIONS OR A CHANNEL SEGMENT IS BEGINNING OR ENDING AT A MAIN CHANNEL CONFLUENCE ELEMENT" / 2X "THE CONFLUENCE ELEMENT WITH 3 OR MORE CHANNEL CONNECTIONS SHOULD BE THE SECOND COLUMN LISTED IN THE " '"' "C" '"' " AT THE END OF THE CHAN.DAT FILE." / 2X "YOU MAY NEED TO SWITCH THE ELMENTS IN THE CONFLUENCE COLUMNS.  LIST THE TRIBUTARY NODE FIRST AND MAIN CHANNEL CONFLUENCE ELEMENT SECOND." / 2X "IF A CHANNEL SEGMENT BEGINS OR ENDS AT THE MAIN CHANNEL CONFLUENCE, EXTEND THE SEGMENT THROUGH THE CONFLUENCE PLUS ONE ELEMENT." / ))");
    return l;
}

const Layout& connection_line_layout() {
    static const Layout l(R"(( 2X I9 ))");
    return l;
}

const Layout& tributary_not_channel_layout() {
    static const Layout l(R"(( / 2X "CONFLUENCE NO. " I5 " : THE TRIBUTARY GRID ELEMENT " I9 " IS NOT A CHANNEL ELEMENT" ))");
    return l;
}

const Layout& structure_not_channel_layout() {
    static const Layout l(R"(( 2X "ERROR: HYDRAULIC STRUCTURE NO. " I5 " IS HAS AN INFLOW OR OUTFLOW ELEMENT THAT IS NOT A CHANNEL" ))");
    return l;
}

int neighbour_of(const Model& m, int cell, int d) {
    if (cell < 1 || static_cast<std::size_t>(cell) > m.grid.NEIGHBOR.rows()) return 0;
    return m.grid.NEIGHBOR(cell, d);
}


// Row of the link table, grown when the rows run out.
void store_link(ChannelState& ch, int a, int b, int dir) {
    const long row = ch.CHAN_LINK_COUNT + 1;
    if (static_cast<std::size_t>(row) > ch.CHAN_LINK_CELL.rows()) {
        Table2<int> cells(static_cast<std::size_t>(row) * 2, 2);
        Table<int> dirs(static_cast<std::size_t>(row) * 2);
        for (long r = 1; r < row; ++r) {
            cells(r, 1) = ch.CHAN_LINK_CELL(r, 1);
            cells(r, 2) = ch.CHAN_LINK_CELL(r, 2);
            dirs(r) = ch.CHAN_LINK_DIR(r);
        }
        ch.CHAN_LINK_CELL = std::move(cells);
        ch.CHAN_LINK_DIR = std::move(dirs);
    }
    ch.CHAN_LINK_CELL(row, 1) = a;
    ch.CHAN_LINK_CELL(row, 2) = b;
    ch.CHAN_LINK_DIR(row) = dir;
    ch.CHAN_LINK_COUNT = static_cast<int>(row);
}

}  // namespace

int segment_link_direction(const Model& m, int a, int b) {
    int code = 0;
    int orth[5] = {0, 0, 0, 0, 0};
    for (int d = 1; d <= 4; ++d) {
        orth[d] = neighbour_of(m, a, d);
        if (b == orth[d]) code = d;
    }
    // Diagonals only through an orthogonal neighbour: (via, its direction, code).
    constexpr int DIAGONALS[8][3] = {{1, 2, 5}, {1, 4, 8}, {2, 1, 5}, {2, 3, 6},
                                     {3, 2, 6}, {3, 4, 7}, {4, 1, 8}, {4, 3, 7}};
    for (const auto& t : DIAGONALS) {
        const int via = orth[t[0]];
        if (via != 0 && b == neighbour_of(m, via, t[1])) code = t[2];
    }
    return code;
}

int confluence_link_direction(const Model& m, int t, int main) {
    if (t == 0) return 0;
    int code = 0;
    int orth[5] = {0, 0, 0, 0, 0};
    for (int d = 1; d <= 4; ++d) {
        orth[d] = neighbour_of(m, t, d);
        if (main == orth[d]) code = d;
    }
    // Diagonals reached only through the north and south neighbours.
    constexpr int DIAGONALS[4][3] = {{1, 2, 5}, {3, 2, 6}, {3, 4, 7}, {1, 4, 8}};
    for (const auto& k : DIAGONALS) {
        const int via = orth[k[0]];
        if (via != 0 && main == neighbour_of(m, via, k[1])) code = k[2];
    }
    return code;
}

void build_segment_links(Model& m) {
    ChannelState& ch = m.channel;
    const std::size_t rows = static_cast<std::size_t>(ch.CHAN_ELEMENT_COUNT + ch.CHAN_CONFLUENCE_COUNT) + 1;
    ch.CHAN_LINK_CELL.assign(rows, 2, 0);
    ch.CHAN_LINK_DIR.assign(rows);
    ch.CHAN_LINK_COUNT = 0;
    // Consecutive elements in file order, across segment ends as well: the
    // last element of one segment joins the first of the next when their grid
    // elements are neighbours.
    for (long e = 1; e < ch.CHAN_ELEMENT_COUNT; ++e) {
        const int a = ch.CHAN_GRID_ELEMENT(e);
        const int b = ch.CHAN_GRID_ELEMENT(e + 1);
        if (a == 0 || b == 0) continue;
        const int code = segment_link_direction(m, a, b);
        if (code != 0) store_link(ch, a, b, code);
    }
}

void add_confluence_links(Model& m) {
    ChannelState& ch = m.channel;
    records::RecordFile* out = m.files.file(CONFLUENCE_UNIT);
    for (long c = 1; c <= ch.CHAN_CONFLUENCE_COUNT; ++c) {
        const int t = ch.CHAN_CONFLUENCE_TRIB(c);
        // The direction is taken towards the main grid element as read; a
        // right bank named as main is then replaced by its left bank.
        const int dir = confluence_link_direction(m, t, ch.CHAN_CONFLUENCE_MAIN(c));
        if (value_or_zero(ch.CHAN_CONFLUENCE_BANK_LEFT, c) != 0) ch.CHAN_CONFLUENCE_MAIN(c) = ch.CHAN_CONFLUENCE_BANK_LEFT(c);
        store_link(ch, t, ch.CHAN_CONFLUENCE_MAIN(c), dir);
        if (out != nullptr) out->write(confluence_line_layout(), {records::Value(ch.CHAN_CONFLUENCE_MAIN(c))});
    }
}

int structure_link_direction(const Model& m, int inflow, int outflow) {
    // The first direction in which the outflow cell is a neighbour.
    for (int d = 1; d <= DIRECTION_COUNT; ++d) {
        if (outflow != 0 && neighbour_of(m, inflow, d) == outflow) return d;
    }
    // Not neighbours: the last direction whose cells beside both ends carry
    // no channel element (a missing cell carries none).
    const ChannelState& ch = m.channel;
    int dir = 0;
    for (int d = 1; d <= DIRECTION_COUNT; ++d) {
        const int a = neighbour_of(m, inflow, d);
        const int b = neighbour_of(m, outflow, opposite_direction(d));
        if (value_or_zero(ch.CHAN_ELEMENT_OF_CELL, a) == 0 && value_or_zero(ch.CHAN_ELEMENT_OF_CELL, b) == 0) dir = d;
    }
    return dir;
}

void append_structure_link(Model& m, int inflow, int outflow) {
    store_link(m.channel, inflow, outflow, structure_link_direction(m, inflow, outflow));
}

void check_channel_structures(Model& m) {
    const StructureState& st = m.structures;
    auto& chk = m.input.check;
    for (long s = 1; s <= st.HYDSTR_COUNT; ++s) {
        if (value_or_zero(st.IFPORCHAN, s) != 1) continue;
        const int in = value_or_zero(st.HYDSTR_INFLOW_NODE, s);
        const int out = value_or_zero(st.HYDSTR_OUTFLOW_NODE, s);
        if (value_or_zero(m.channel.CHAN_ELEMENT_OF_CELL, in) != 0 && value_or_zero(m.channel.CHAN_ELEMENT_OF_CELL, out) != 0) {
            append_structure_link(m, in, out);
            continue;
        }
        chk.write(structure_not_channel_layout(), {records::Value(static_cast<int>(s))});
        if (chk.check_mode()) {
            chk.debug_record(DebugNote{in, "2000", "Hydraulic structure has an inflow or outflow element that is not a channel", true});
        } else {
            m.channel.CHAN_READ_ERROR = 1;
        }
    }
}

void count_confluence_connections(Model& m) {
    ChannelState& ch = m.channel;
    // Link ends per grid element, counted once over the table.
    std::unordered_map<int, int> ends;
    ends.reserve(static_cast<std::size_t>(ch.CHAN_LINK_COUNT) * 2);
    for (long r = 1; r <= ch.CHAN_LINK_COUNT; ++r) {
        ++ends[ch.CHAN_LINK_CELL(r, 1)];
        ++ends[ch.CHAN_LINK_CELL(r, 2)];
    }
    ch.CHAN_CONFLUENCE_CONNECTIONS.assign(static_cast<std::size_t>(ch.CHAN_CONFLUENCE_COUNT));
    for (long c = 1; c <= ch.CHAN_CONFLUENCE_COUNT; ++c) {
        const auto it = ends.find(ch.CHAN_CONFLUENCE_MAIN(c));
        ch.CHAN_CONFLUENCE_CONNECTIONS(c) = it == ends.end() ? 0 : it->second;
    }
}

void check_confluences(Model& m) {
    ChannelState& ch = m.channel;
    auto& chk = m.input.check;
    bool heading = false;
    for (long c = 1; c <= ch.CHAN_CONFLUENCE_COUNT; ++c) {
        const int main = ch.CHAN_CONFLUENCE_MAIN(c);
        const int main_el = value_or_zero(ch.CHAN_ELEMENT_OF_CELL, main);
        const int trib_el = value_or_zero(ch.CHAN_ELEMENT_OF_CELL, ch.CHAN_CONFLUENCE_TRIB(c));
        if (main_el > 0 && trib_el > 0 && ch.CHAN_BED_ELEV(main_el) > ch.CHAN_BED_ELEV(trib_el)) {
            chk.write(bed_warning_layout(), {records::Value(static_cast<int>(c))});
            if (chk.check_mode()) {
                chk.debug_record(DebugNote{main, CHAN_CODE,
                                           "Data warning...The tributary thalweg bed elevation should be higher than "
                                           "the main channel bed elevation. Check the confluence bed elevations in the "
                                           "SECTORIX program and XSEC.DAT file",
                                           true});
            }
            m.input.INPUT_STATUS = INPUT_REVIEW_WARNINGS;
        }
        // A tributary end without a channel element (itself or through its
        // bank pair) would leave the link with no element at that end.
        const int trib = ch.CHAN_CONFLUENCE_TRIB(c);
        if (trib_el == 0 && value_or_zero(ch.CHAN_ELEMENT_OF_CELL, value_or_zero(ch.CHAN_LEFT_OF_RIGHT, trib)) == 0) {
            channel_error(m, tributary_not_channel_layout(), {records::Value(static_cast<int>(c)), records::Value(trib)},
                          trib, "Confluence tributary grid element is not a channel element");
        }
        if (ch.CHAN_CONFLUENCE_CONNECTIONS(c) >= 3) continue;
        if (!heading) {
            heading = true;
            chk.write(connection_heading_layout());
            if (chk.check_mode()) {
                chk.debug_record(DebugNote{main, CHAN_CODE,
                                           "Channel confluence element does not have sufficient connections or a "
                                           "channel segment is beginning or ending at a main channel confluence element",
                                           true});
            }
        }
        chk.write(connection_line_layout(), {records::Value(main)});
        ch.CHAN_READ_ERROR = 1;
        m.input.INPUT_STATUS = INPUT_REVIEW_WARNINGS;
    }
}

}  // namespace rivula::channel
