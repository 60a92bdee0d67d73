// Levee crossing check: a channel bank cell whose levee stands on a side that
// faces the channel's interior or its right bank would let the channel run
// through the levee. Each such bank cell is listed in "CHANNEL.CHK"; any of
// them is a data error of the channel files.
#include "channel/channel_reader.h"
#include "channel/element_setup.h"
#include "common/directions.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

using records::Layout;

const Layout& crossing_line_layout() {
    static const Layout l(R"(( 2X "THE CHANNEL EXTENDS THROUGH THE LEVEE IN BANK ELEMENT: " I9 ))");
    return l;
}

const Layout& crossing_error_layout() {
    static const Layout l(
        R"(( / / "*** ERROR *** THE CHANNEL EXTENDS PAST THE LEVEE SYSTEM" / 2X "PLEASE REVIEW THE CHANNEL.CHK FILE AND MAKE THE NECESSARY CORRECTIONS" ))");
    return l;
}


// The cell to list for bank cell b, or 0: the first side d on which b's levee
// stands and whose neighbour is an interior cell (list b) or a right bank
// (list the neighbour for a left bank, b for a right bank).
int crossing_cell(const Model& m, int b, bool left_bank) {
    const int levee = value_or_zero(m.levee.LEVEE_OF_CELL, b);
    if (b == 0 || levee < 1 || static_cast<std::size_t>(levee) > m.levee.LEVEE_SIDE.rows()) return 0;
    if (static_cast<std::size_t>(b) > m.grid.NEIGHBOR.rows()) return 0;
    for (int d = 1; d <= DIRECTION_COUNT; ++d) {
        const int n = m.grid.NEIGHBOR(b, d);
        if (n == 0 || m.levee.LEVEE_SIDE(levee, d) != 1) continue;
        if (value_or_zero(m.channel.CHAN_INTERIOR_CELL, n) >= 1) return b;
        if (value_or_zero(m.channel.CHAN_BANK_SIDE, n) == -1) return left_bank ? n : b;
    }
    return 0;
}

}  // namespace

void check_levee_crossing(Model& m) {
    const ChannelState& ch = m.channel;
    if (ch.CHANBANK_SWITCH != 1 || m.control.LEVEE_SWITCH != 1) return;
    auto* f = m.files.file(CHANNEL_CHK_UNIT);
    bool crossing = false;
    for (long j = 1; j <= ch.CHAN_ELEMENT_COUNT; ++j) {
        for (const bool left : {true, false}) {
            const int b = left ? ch.CHAN_LEFT_BANK_CELL(j) : ch.CHAN_RIGHT_BANK_CELL(j);
            const int cell = crossing_cell(m, b, left);
            if (cell == 0) continue;
            crossing = true;
            if (f != nullptr) f->write(crossing_line_layout(), {records::Value(cell)});
        }
    }
    if (!crossing) return;
    auto& chk = m.input.check;
    chk.write(crossing_error_layout());
    if (chk.check_mode()) {
        chk.debug_record(DebugNote{1, CHAN_CODE,
                                   "General Error. Channel extends past the levee system. Please review the "
                                   "channel.chk file and make the necessary corrections",
                                   true});
    } else {
        m.channel.CHAN_READ_ERROR = 1;
    }
}

}  // namespace rivula::channel
