// The floodplain sides at the channel. Where a channel is wider than its grid
// element, the cells it covers must not pass water across it as open ground:
// the reader closes (width factor 0) the sides that cross the channel, on both
// cells, and marks the bank cells for the floodway and sediment options.
//
// Two passes over the channel elements in file order: the neighbour check,
// right after the confluence records, and the blocking with the bank marks.
// No rule ever opens a side, so a side closed for one element stays closed for
// every later one.
#include "channel/channel_reader.h"
#include "common/directions.h"
#include "common/record_checks.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

using records::Layout;

constexpr double CLOSED_WIDTH = 0.0001;  // a side below this factor counts as closed

const Layout& bad_neighbour_layout() {
    static const Layout l(R"(( 2X "DATA ERROR...CHECK THE CHANNEL ELEMENTS IN THE CHAN.DAT FILES" ))");
    return l;
}

const Layout& two_empty_lines_layout() {
    static const Layout l(R"(( / ))");
    return l;
}


// A cell whose side widths exist (the width table is sized with the grid).
bool has_widths(const Model& m, long cell) {
    return in_grid(m, cell) && static_cast<std::size_t>(cell) <= m.floodplain.WRF.rows();
}

// The neighbour of `cell` in direction d, 0 when there is none or the stored
// number lies outside the grid (such a number is reported by the first pass).
int neighbour(const Model& m, long cell, int d) {
    if (!in_grid(m, cell) || static_cast<std::size_t>(cell) > m.grid.NEIGHBOR.rows()) return 0;
    const int n = m.grid.NEIGHBOR(cell, d);
    return in_grid(m, n) ? n : 0;
}

void close_side(Model& m, long cell, int d) {
    if (has_widths(m, cell)) m.floodplain.WRF(cell, d) = 0.0;
}

bool closed(const Model& m, long cell, int d) { return has_widths(m, cell) && m.floodplain.WRF(cell, d) < CLOSED_WIDTH; }


bool carries_channel(const Model& m, long cell) { return value_or_zero(m.channel.CHAN_ELEMENT_OF_CELL, cell) > 0; }

void mark(Table<int>& t, long cell) {
    if (t.holds(cell)) t(cell) = 1;
}

// Bank marks of element l with grid element c: the floodway cells of an
// encroachment run and the movable-bed bank cells of a sediment run.
void bank_marks(Model& m, long l, int c) {
    const ChannelState& ch = m.channel;
    const int right = value_or_zero(ch.CHAN_RIGHT_BANK_CELL, l);
    if (m.control.FLOODWAY_SWITCH == 1) {
        if (value_or_zero(ch.CHAN_LEFT_BANK_CELL, l) > 0) mark(m.floodplain.OVR_FLOODWAY_CELL, c);
        if (right > 0) mark(m.floodplain.OVR_FLOODWAY_CELL, right);
    }
    if (m.control.ISED == 1) {
        if (m.sediment.CHAN_RIGID_BED.holds(l)) m.sediment.CHAN_RIGID_BED(l) = 0;
        if (value_or_zero(ch.CHAN_ISEDN, l) > 0) {
            if (value_or_zero(ch.CHAN_LEFT_BANK_CELL, l) > 0) mark(m.sediment.OVR_SED_BANK_CELL, c);
            if (right > 0) mark(m.sediment.OVR_SED_BANK_CELL, right);
        }
    }
}

// Crossing rule for a diagonal step d from c to the next element's grid
// element n: the sides either side of the step are closed. Returns false when
// the direction is to be left alone altogether (a south-east step without a
// south neighbour).
bool close_crossing(Model& m, int c, int n, int d) {
    const ChannelState& ch = m.channel;
    switch (d) {
        case DIR_NORTHEAST: {
            const int h = neighbour(m, c, DIR_NORTH);
            if (h != 0) { close_side(m, h, DIR_NORTHEAST); close_side(m, c, DIR_SOUTH); }
            close_side(m, n, DIR_SOUTHEAST);
            close_side(m, c, DIR_NORTHWEST);
            return true;
        }
        case DIR_SOUTHEAST: {
            const int h = neighbour(m, c, DIR_SOUTH);
            if (h == 0) return false;
            const int side = value_or_zero(ch.CHAN_BANK_SIDE, h);
            if (side == 1 || side == -1) close_side(m, h, DIR_NORTHEAST);
            close_side(m, c, DIR_SOUTHWEST);
            close_side(m, n, DIR_NORTHEAST);
            return true;
        }
        case DIR_SOUTHWEST: {
            const int h = neighbour(m, c, DIR_WEST);
            if (h != 0 && value_or_zero(ch.CHAN_BANK_SIDE, h) == -1) { close_side(m, h, DIR_NORTHEAST); close_side(m, c, DIR_SOUTHWEST); }
            close_side(m, n, DIR_NORTHWEST);
            close_side(m, c, DIR_SOUTHEAST);
            return true;
        }
        default: {  // north-west
            const int h = neighbour(m, c, DIR_WEST);
            if (h != 0) { close_side(m, h, DIR_NORTHEAST); close_side(m, c, DIR_SOUTHWEST); }
            close_side(m, c, DIR_NORTHEAST);
            close_side(m, n, DIR_SOUTHWEST);
            return true;
        }
    }
}

// Corner rules: two closed sides that enclose a third close it as well, on c
// and on the neighbour across it.
struct Corner {
    int first;   // sides of c (or of c and p) that must be closed
    int second;
    int across;  // side of c closed with its opposite on the neighbour
};

constexpr Corner DIAGONAL_CORNERS[] = {{DIR_NORTHEAST, DIR_NORTHWEST, DIR_NORTH},
                                       {DIR_NORTHEAST, DIR_SOUTHEAST, DIR_EAST},
                                       {DIR_SOUTHEAST, DIR_SOUTHWEST, DIR_SOUTH},
                                       {DIR_SOUTHWEST, DIR_NORTHWEST, DIR_WEST}};
constexpr int STRAIGHT_CORNERS[][2] = {{DIR_NORTH, DIR_NORTHEAST},
                                       {DIR_EAST, DIR_SOUTHEAST},
                                       {DIR_SOUTH, DIR_SOUTHWEST},
                                       {DIR_WEST, DIR_NORTHWEST}};

void close_pair(Model& m, int c, int d) {
    const int h = neighbour(m, c, d);
    if (h < 1) return;
    close_side(m, c, d);
    close_side(m, h, opposite_direction(d));
}

void corner_rules(Model& m, long l, int c) {
    for (const Corner& k : DIAGONAL_CORNERS) {
        if (closed(m, c, k.first) && closed(m, c, k.second)) close_pair(m, c, k.across);
    }
    if (l < 2) return;
    const int p = m.channel.CHAN_GRID_ELEMENT(l - 1);
    for (const auto& k : STRAIGHT_CORNERS) {
        if (closed(m, c, k[0]) && closed(m, p, k[0])) close_pair(m, c, k[1]);
    }
}

void block_element(Model& m, long l, int c) {
    const ChannelState& ch = m.channel;
    const int next = l < ch.CHAN_ELEMENT_COUNT ? ch.CHAN_GRID_ELEMENT(l + 1) : 0;
    for (int d = 1; d <= DIRECTION_COUNT; ++d) {
        const int n = neighbour(m, c, d);
        if (n == 0) continue;
        if (is_diagonal(d) && n == next && carries_channel(m, n) && !close_crossing(m, c, n, d)) continue;
        if (value_or_zero(ch.CHAN_BANK_SIDE, n) == -1 || value_or_zero(ch.CHAN_INTERIOR_CELL, n) >= 1) {
            close_side(m, c, d);
            close_side(m, n, opposite_direction(d));
        }
    }
    corner_rules(m, l, c);
}

}  // namespace

void check_channel_neighbours(Model& m) {
    ChannelState& ch = m.channel;
    auto& chk = m.input.check;
    for (long i = 1; i <= ch.CHAN_ELEMENT_COUNT; ++i) {
        const int c = ch.CHAN_GRID_ELEMENT(i);
        if (c == 0) continue;
        ch.CHAN_OUTFLOW_FLAG(i) = 0;
        ch.CHAN_TERMINUS_ELEMENT(i) = 0;
        if (!in_grid(m, c) || static_cast<std::size_t>(c) > m.grid.NEIGHBOR.rows()) continue;
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            const int n = m.grid.NEIGHBOR(c, d);
            if (n == 0 || in_grid(m, n)) continue;
            chk.write(bad_neighbour_layout());
            if (chk.check_mode()) {
                chk.debug_record(DebugNote{1, CHAN_CODE,
                                           "General Error. Data error...check the channel elements in the chan.dat files",
                                           true});
            }
        }
    }
    // The extension-conflict check would act on an element's extension
    // direction; no input sets one, so it could change nothing and is left out.
}

void block_channel_interfaces(Model& m) {
    const ChannelState& ch = m.channel;
    for (long l = 1; l <= ch.CHAN_ELEMENT_COUNT; ++l) {
        const int c = ch.CHAN_GRID_ELEMENT(l);
        if (!in_grid(m, c)) continue;
        bank_marks(m, l, c);
        block_element(m, l, c);
    }
    m.input.check.write(two_empty_lines_layout());
}

}  // namespace rivula::channel
