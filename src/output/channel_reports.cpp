/*
 * Appends one row of channel balance terms to the record file open on CHVOLUME_UNIT. The values
 * are gathered from the clock, channel, balance, storm drain and driver states and paired with one
 * of four fixed layouts, chosen by unit system and groundwater coupling. The row is dropped when
 * there are no channel elements or the unit has no file.
 */
#include "output/channel_reports.h"

#include <vector>

#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::output {

namespace {

using records::Layout;
using records::Value;

// The groundwater layouts hold two more F12.2 fields ahead of the error column, 13 fields against
// 11. Their number and order must match the value list in channel_volume_line, so a new term needs
// a field in each layout.
const Layout& volume_line(bool metric, bool groundwater) {
    static const Layout english("( 1X F7.2 1X F12.2 F12.2 F12.2 F12.2 2X F12.2 3X F12.2 2X F12.2 2X F12.2 2X F12.2 4X F12.6 )");
    static const Layout metric_l("( 1X F7.2 1X F14.2 F14.2 F14.2 F14.2 2X F14.2 3X F14.2 2X F14.2 2X F12.2 2X F12.2 6X F14.6 )");
    static const Layout english_gw(
        "( 1X F7.2 1X F12.2 F12.2 F12.2 F12.2 2X F12.2 3X F12.2 2X F12.2 2X F12.2 2X F12.2 2X F12.2 2X F12.2 4X F12.6 )");
    static const Layout metric_gw(
        "( 1X F7.2 1X F14.2 F14.2 F14.2 F14.2 2X F14.2 3X F14.2 2X F14.2 2X F12.2 2X F12.2 2X F12.2 2X F12.2 6X F14.6 )");
    if (groundwater) return metric ? metric_gw : english_gw;
    return metric ? metric_l : english;
}

}  // namespace

void channel_volume_line(Model& m) {
    if (m.channel.CHAN_ELEMENT_COUNT <= 0) return;
    const int gw = m.control.IMODFLOW;
    if (gw != 0 && gw != 1) return;
    records::RecordFile* f = m.files.file(CHVOLUME_UNIT);
    if (f == nullptr) return;
    const ChannelState& ch = m.channel;
    const BalanceState& b = m.balance;
    // Channel water taken by the storm drains, and what they released into the
    // channels (balance units). The groundwater exchange of the channels is not
    // coupled in this build: its columns hold 0.
    const double storm_in = m.stormdrain.SWMM_INFLOW_VOLUME;
    const double storm_out = m.stormdrain.SWMM_RETURN_VOLUME;
    std::vector<Value> v{Value(m.clock.TIME),
                         Value(ch.CHAN_BALANCE_INFLOW),
                         Value(b.CHAN_BALANCE_STORAGE),
                         Value(static_cast<double>(ch.CHAN_BALANCE_OUTFLOW)),
                         Value(static_cast<double>(ch.CHAN_BALANCE_OVERBANK)),
                         Value(static_cast<double>(ch.CHAN_BALANCE_RETURN)),
                         Value(b.CHAN_BALANCE_INFIL),
                         Value(static_cast<double>(ch.CHAN_BALANCE_EVAP)),
                         Value(storm_in),
                         Value(storm_out)};
    // Both zeros go in before the balance error, so that the error lands in the last field, the
    // one with six decimals.
    if (gw == 1) {
        v.emplace_back(0.0);
        v.emplace_back(0.0);
    }
    v.emplace_back(m.driver.CHAN_BALANCE_ERROR);
    f->write(volume_line(m.units.metric(), gw == 1), std::span<const Value>(v));
}

}  // namespace rivula::output
