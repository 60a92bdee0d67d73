// The channel terminus: the floodplain cells through which the first and the
// last element of a segment take in or give off water. The interior-cell step
// attached the cells near each segment end to the end element; here ends that
// exchange otherwise (a channel outflow node, a structure node, a confluence)
// lose their list, a listed cell that is a bank of the neighbouring element or
// any channel bank is dropped, and the ground of a listed cell that is no bank
// is set to the channel bed so that water can pass between the two.
#include <algorithm>
#include <cmath>
#include <vector>

#include "channel/channel_reader.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

using records::Layout;
using records::Value;

constexpr float RESET_TOLERANCE = 0.01f;  // ft or m: ground this far from the bed is reset

const Layout& culvert_outfall_note_layout() {
    static const Layout l(
        R"(( / 2X "NOTE: THE HYDRAULIC STRUCTURE LOCATED AT THE BEGINNING OF THE CHANNEL SEGMENT ELIMINATES THE CHANNEL ELEMENT: " I9 "   FROM HAVING FLOODPLAIN INFLOW TO THE UPSTREAM END OF THE CHANNEL SEGMENT.  TO ENABLE INFLOW MOVE THE CULVERT OUTFALL DOWNSTREAM BY ONE ELEMENT" ))");
    return l;
}

const Layout& culvert_inlet_note_layout() {
    static const Layout l(
        R"(( / 2X "NOTE: THE HYDRAULIC STRUCTURE LOCATED AT THE END OF THE CHANNEL SEGMENT ELIMINATES THE CHANNEL ELEMENT:       " I9 "   FROM HAVING OUTFLOW TO THE FLOODPLAIN AT END OF THE CHANNEL SEGMENT.  ALL THE CHANNEL FLOW WILL ENTER THE CULVERT" ))");
    return l;
}

const Layout& reset_heading_layout() {
    static const Layout l(
        R"(( / / 2X "NOTE: THE FOLLOWING INTERIOR CHANNEL ELEMENT ELEVATIONS WERE RESET TO THE CHANNEL BED ELEVATION FOR THE UPSTREAM OR DOWNSTREAM END OF THE CHANNEL SEGMENT TO EXCHANGE FLOW BETWEEN THE FLOODPLAIN AND CHANNEL TERMINUS" / 2X "THE FLOODPLAIN GRID ELEMENT ELEVATIONS UPSTREAM OR DOWNSTREAM OF THE END OF THE CHANNEL SHOULD ALSO BE ADJUSTED TO ALLOW FLOW INTO THE CHANNEL OR FROM THE CHANNEL BASED ON THE CHANNEL BED ELEVATION (SEE SECTORIX PROGRAM FOR BED ELEVATION" / 2X "CHANNEL ELEMENT" 3X "FLOODPLAIN CELL" ))");
    return l;
}

const Layout& reset_line_layout() {
    static const Layout l(R"(( 5X I9 8X I9 ))");
    return l;
}


// A structure node at a grid element: the structure and which end it is.
struct StructureNode {
    int cell;
    int structure;
    bool outflow;  // the structure discharges here (else it takes flow here)
};

// Per-cell maps of the ends that keep no terminus: the channel outflow nodes
// and the structure nodes (in structure order, outflow node first).
struct EndMaps {
    std::vector<char> outflow_node;          // by grid element
    std::vector<StructureNode> structures;   // sorted by cell, then structure
};

EndMaps end_maps(const Model& m) {
    EndMaps maps;
    const long cells = m.grid.GRID_ELEMENT_COUNT;
    maps.outflow_node.assign(static_cast<std::size_t>(std::max(0L, cells)) + 1, 0);
    for (long i = 1; i <= m.outflow.CHAN_OUTFLOW_COUNT; ++i) {
        const int c = value_or_zero(m.outflow.KOUT, i);
        if (c >= 1 && c <= cells) maps.outflow_node[static_cast<std::size_t>(c)] = 1;
    }
    if (m.control.HYDSTR_SWITCH != 1) return maps;
    const StructureState& st = m.structures;
    for (int s = 1; s <= st.HYDSTR_COUNT; ++s) {
        maps.structures.push_back({value_or_zero(st.HYDSTR_OUTFLOW_NODE, s), s, true});
        maps.structures.push_back({value_or_zero(st.HYDSTR_INFLOW_NODE, s), s, false});
    }
    std::stable_sort(maps.structures.begin(), maps.structures.end(),
                     [](const StructureNode& a, const StructureNode& b) { return a.cell < b.cell; });
    return maps;
}

// Whether end element e keeps its terminus list; writes the structure notes.
bool keeps_terminus(Model& m, const EndMaps& maps, long e, int c) {
    bool keeps = true;
    if (c >= 1 && static_cast<std::size_t>(c) < maps.outflow_node.size() && maps.outflow_node[static_cast<std::size_t>(c)]) {
        keeps = false;
    }
    const auto [first, last] = std::equal_range(
        maps.structures.begin(), maps.structures.end(), StructureNode{c, 0, false},
        [](const StructureNode& a, const StructureNode& b) { return a.cell < b.cell; });
    for (auto it = first; it != last; ++it) {
        m.input.check.write(it->outflow ? culvert_outfall_note_layout() : culvert_inlet_note_layout(), {Value(c)});
        m.input.INPUT_STATUS = INPUT_REVIEW_WARNINGS;
        keeps = false;
    }
    const ChannelState& ch = m.channel;
    if (value_or_zero(ch.CHAN_CONFLUENCE_MAIN_FLAG, e) == 1 || value_or_zero(ch.CHAN_CONFLUENCE_TRIB_FLAG, e) == 1) keeps = false;
    return keeps;
}

// The terminus list of one end element while its entries are walked.
struct TerminusList {
    ChannelState& ch;
    long e;
    int remaining;

    // Takes entry `col` out of the list (in place, the others keep their columns).
    void drop(long col) {
        if (ch.CHAN_INTERIOR_LIST(e, col) == 0) return;
        ch.CHAN_INTERIOR_LIST(e, col) = 0;
        --remaining;
        ch.CHAN_INTERIOR_COUNT(e) = remaining;
    }
};

bool is_bank_of(const ChannelState& ch, long element, int k) {
    return k == value_or_zero(ch.CHAN_LEFT_BANK_CELL, element) || k == value_or_zero(ch.CHAN_RIGHT_BANK_CELL, element);
}

// Lowers the ground of a terminus cell that is no bank to the channel bed.
void reset_ground(Model& m, long e, int c, int k) {
    ChannelState& ch = m.channel;
    if (value_or_zero(ch.CHAN_BANK_SIDE, k) != 0 || !m.grid.CELL_ELEV.holds(k)) return;
    const double bed = static_cast<double>(ch.CHAN_BED_ELEV(e));
    if (std::abs(m.grid.CELL_ELEV(k) - bed) <= static_cast<double>(RESET_TOLERANCE)) return;
    m.grid.CELL_ELEV(k) = bed;
    if (ch.CHAN_TERMINUS_NOTE == 0) {
        m.input.check.write(reset_heading_layout());
        ch.CHAN_TERMINUS_NOTE = 1;
    }
    m.input.check.write(reset_line_layout(), {Value(c), Value(k)});
}

void walk_terminus(Model& m, long e, int c) {
    ChannelState& ch = m.channel;
    const long cells = m.grid.GRID_ELEMENT_COUNT;
    const long n = ch.CHAN_INTERIOR_COUNT(e);
    ch.CHAN_TERMINUS_ELEMENT(e) = 1;
    TerminusList list{ch, e, static_cast<int>(n)};
    for (long col = 1; col <= n; ++col) {
        const int k = ch.CHAN_INTERIOR_LIST(e, col);
        if (k < 1 || k > cells) continue;
        int u = is_bank_of(ch, e, k) ? 0 : 1;
        // A bank of the neighbouring element exchanges through that element.
        if ((e >= 2 && is_bank_of(ch, e - 1, k)) || (e < ch.CHAN_ELEMENT_COUNT && is_bank_of(ch, e + 1, k))) {
            list.drop(col);
            u = 0;
        }
        ch.CHAN_TERMINUS_CELL(k) = u;
        ch.CHAN_INTERIOR_CELL(k) = 0;  // a terminus cell is a floodplain cell
        reset_ground(m, e, c, k);
        if (value_or_zero(ch.CHAN_BANK_CELL_FLAG, k) == 1) {
            list.drop(col);
            ch.CHAN_TERMINUS_CELL(k) = 0;
        }
        if (list.remaining < 1) {
            ch.CHAN_INTERIOR_COUNT(e) = 0;
            for (long i = 1; i <= n; ++i) {
                const int x = ch.CHAN_INTERIOR_LIST(e, i);
                if (x >= 1 && x <= cells) ch.CHAN_TERMINUS_CELL(x) = 0;
            }
        }
    }
    // The kept entries move to the front in their order: the exchange and
    // every other reader take the first CHAN_INTERIOR_COUNT columns, and a
    // kept cell left behind a dropped one would get neither rain nor channel
    // water.
    if (ch.CHAN_INTERIOR_COUNT(e) < 1) return;
    long kept = 0;
    for (long col = 1; col <= n; ++col) {
        const int k = ch.CHAN_INTERIOR_LIST(e, col);
        if (k == 0) continue;
        ch.CHAN_INTERIOR_LIST(e, col) = 0;
        ch.CHAN_INTERIOR_LIST(e, ++kept) = k;
    }
}

}  // namespace

void set_up_terminus(Model& m) {
    ChannelState& ch = m.channel;
    const auto cells = static_cast<std::size_t>(std::max(0, m.grid.GRID_ELEMENT_COUNT));
    if (ch.CHAN_TERMINUS_CELL.size() != cells) ch.CHAN_TERMINUS_CELL.assign(cells);
    if (ch.CHAN_INTERIOR_COUNT.size() < static_cast<std::size_t>(std::max(0, ch.CHAN_ELEMENT_COUNT))) return;
    const EndMaps maps = end_maps(m);
    for (long e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        if (ch.CHAN_INTERIOR_COUNT(e) < 1) continue;
        const int c = value_or_zero(ch.CHAN_GRID_ELEMENT, e);
        if (!keeps_terminus(m, maps, e, c)) {
            ch.CHAN_INTERIOR_COUNT(e) = 0;
            continue;
        }
        walk_terminus(m, e, c);
    }
}

}  // namespace rivula::channel
