// The checks of the channel reader after the segment pass: the extension
// elements whose floodplain stands higher than their channel element, and the
// number of element records taken against the number counted.
#include <cmath>

#include "channel/channel_reader.h"
#include "channel/element_setup.h"
#include "common/record_checks.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

using records::Layout;
using records::Value;

// Two end-of-read checks report on the channel data held in the model. The first walks the
// elements in order and writes a line for those whose right bank belongs to another cell and
// differs in elevation from the left bank. The second compares two element counts and, on a
// mismatch, writes a message and can mark the input as failed. The first only reports and leaves
// the input status alone.
constexpr float HIGHER_LIMIT = 0.01f;

const Layout& higher_heading_layout() {
    static const Layout l(
        R"(( / 1X "THE FOLLOWING CHANNEL GRID ELEMENTS HAVE A HIGHER FLOODPLAIN ELEVATION" / 3X "THAN THE EXTENSION CHANNEL ELEMENT:" / / 8X "CHANNEL ELEMENT" 3X "ELEVATION" 5X "EXTENSION ELEMENT" 3X "ELEVATION" / ))");
    return l;
}
const Layout& higher_line_layout() {
    static const Layout l("( 12X I9 4X F9.2 10X I9 6X F9.2 )");
    return l;
}
const Layout& count_layout() {
    static const Layout l(R"(( 2X "DATA ERROR...CHECK THE CHANNEL ELEMENTS IN THE CHAN.DAT FILES" ))");
    return l;
}

}  // namespace

void higher_floodplain_list(Model& m) {
    ChannelState& ch = m.channel;
    auto* f = m.files.file(CHANNEL_CHK_UNIT);
    for (int k = 1; k <= ch.CHAN_ELEMENT_COUNT; ++k) {
        const int rb = ch.CHAN_RIGHT_BANK_CELL(k);
        if (ch.CHAN_BANK_CODE(k) != 1 || rb < 1) continue;
        // Written as a negated comparison, so a difference that is NaN is skipped as well as one
        // of 0.01 or less.
        if (!(std::fabs(ch.CHAN_BANKEL_RIGHT(k) - ch.CHAN_BANKEL_LEFT(k)) > HIGHER_LIMIT)) continue;
        if (f == nullptr) continue;
        if (ch.CHAN_HIGHER_FP_HEADING == 0) f->write(higher_heading_layout(), {});
        // The flag lives in the channel state, so the heading comes once before the first listed
        // element and is not repeated by a later call unless the flag is reset.
        ch.CHAN_HIGHER_FP_HEADING = 1;
        f->write(higher_line_layout(), {int_value(ch.CHAN_LEFT_BANK_CELL(k)), Value(ch.CHAN_BANKEL_LEFT(k)),
                                        int_value(rb), Value(ch.CHAN_BANKEL_RIGHT(k))});
    }
}

void element_count_check(Model& m) {
    ChannelState& ch = m.channel;
    if (ch.CHAN_ELEMENTS_READ == ch.CHAN_ELEMENT_COUNT) return;
    auto& chk = m.input.check;
    chk.write(count_layout());
    chk.debug_record(DebugNote{1, CHAN_CODE, "General Error.Data error...check the channel elements in the chan.dat files",
                               true});
    // In check mode the run's status stays as it was, and the mismatch is only reported.
    if (!chk.check_mode()) m.input.INPUT_STATUS = INPUT_DATA_ERROR;
}

}  // namespace rivula::channel
