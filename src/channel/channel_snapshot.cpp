/*
 * Passes the channel part of the model state to a SnapshotRecords object, one labelled record at a
 * time, with the fields given by address. Run totals go under number 0, element values under their
 * grid element number. A group whose switch is off returns true without a record, and a record
 * that fails ends its group with false. Tables are sized before addresses of their entries are
 * taken. The previous velocities are in no record; they are rebuilt from the link velocities once
 * those are back in place.
 */
#include "channel/channel_snapshot.h"

#include "common/table.h"
#include "common/table_sizing.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

// The element tables the records name, sized for the element count (a table
// the set-up left unsized, because its component is off, is never listed).
void fit_channel_snapshot_tables(Model& m) {
    ChannelState& ch = m.channel;
    const std::size_t e = count_of(ch.CHAN_ELEMENT_COUNT);
    for (Table<double>* t : {&ch.CHAN_DEPTH, &ch.CHAN_VOLUME, &ch.CHAN_VOLUME_CHANGE, &ch.CHAN_MAX_DEPTH,
                             &ch.CHAN_MAX_DEPTH_TIME, &ch.CHAN_MAX_WSE, &ch.CHAN_MAX_VELOCITY, &ch.MAX_CHAN_VEL_TIME,
                             &ch.CHAN_MAX_Q, &ch.MAX_CHAN_Q_TIME}) {
        ensure_at_least(*t, e);
    }
    ensure_at_least(ch.CHAN_BED_ELEV, e);
    ensure_at_least(ch.CHAN_MANNING_N, e);
    ensure_at_least(ch.CHAN_TOP_WIDTH_AT_MAX, e);
    // The condition has to match that of the concentration record in snapshot_channel_records,
    // which takes the address of an entry for each element.
    if (m.control.MUD == 1) ensure_at_least(ch.CHAN_SED_CONC, e);
    // Both dimensions are tested because the velocity records index directions 1 to 8 of every
    // element.
    if (ch.CHAN_VELOCITY_DIR.rows() < e || ch.CHAN_VELOCITY_DIR.cols() < 8) ch.CHAN_VELOCITY_DIR.assign(e, 8);
}

bool channel_bed_infiltration(const Model& m) {
    return m.control.INFIL == 1 && m.infil.CHAN_INFIL_SWITCH > 0;
}

}  // namespace

// snapshot_channel_records does not test this itself; with no elements its loop leaves no record.
bool snapshot_has_channel_file(const Model& m) {
    return m.control.ICHANNEL == 1 && m.channel.CHAN_ELEMENT_COUNT > 0;
}

bool snapshot_channel_inflow_records(Model& m, SnapshotRecords& io) {
    if (!snapshot_has_channel_file(m)) return true;
    return io.record(0, "the channel inflow volume", {&m.balance.CHAN_INFLOW_VOLUME});
}

bool snapshot_channel_bulked_inflow_records(Model& m, SnapshotRecords& io) {
    if (!snapshot_has_channel_file(m) || m.control.MUD != 1) return true;
    return io.record(0, "the bulked channel inflow volume", {&m.channel.CHAN_INFLOW_VOL_BULKED});
}

bool snapshot_channel_exchange_records(Model& m, SnapshotRecords& io) {
    if (!snapshot_has_channel_file(m)) return true;
    ChannelState& ch = m.channel;
    BalanceState& b = m.balance;
    if (!io.record(0, "the channel exchange and outflow volumes",
                   {&ch.CHAN_OVERBANK_VOLUME, &ch.CHAN_RETURN_VOLUME, &b.OUTFLOW_CH_VOL}))
        return false;
    // A mud run gives two records here, any other run one, so the record sequence depends on MUD.
    if (m.control.MUD != 1) return true;
    return io.record(0, "the bulked channel outflow volumes", {&b.OUTFLOW_CH_VOL_BULKED, &b.VOL_OUTFLOW_STORAGE_MUD});
}

bool snapshot_channel_rain_records(Model& m, SnapshotRecords& io) {
    if (!snapshot_has_channel_file(m) || m.control.IRAIN != 1) return true;
    return io.record(0, "the rain volume on the channels", {&m.channel.CHAN_RAIN_VOLUME});
}

bool snapshot_channel_evaporation_records(Model& m, SnapshotRecords& io) {
    if (!snapshot_has_channel_file(m) || m.control.EVAP_SWITCH != 1) return true;
    return io.record(0, "the channel evaporation volume", {&m.channel.CHAN_EVAP_VOLUME});
}

bool snapshot_channel_infiltration_records(Model& m, SnapshotRecords& io) {
    if (!snapshot_has_channel_file(m) || !channel_bed_infiltration(m)) return true;
    ChannelState& ch = m.channel;
    const std::size_t n = count_of(ch.CHAN_ELEMENT_COUNT);
    // These two tables are sized here because fit_channel_snapshot_tables leaves them out.
    ensure_at_least(ch.CHAN_INFIL_VOLUME_CUM, n);
    ensure_at_least(ch.CHAN_INFIL_DEPTH_CUM, n);
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        if (!io.record(value_or_zero(ch.CHAN_GRID_ELEMENT, e), "the channel-bed infiltration",
                       {&ch.CHAN_INFIL_VOLUME_CUM(e), &ch.CHAN_INFIL_DEPTH_CUM(e)}))
            return false;
    }
    return true;
}

// The order of the records is fixed by element, then by direction. An element gives 10 records
// (state, maxima, eight velocities), or 11 with MUD 1, so 3 elements of a mud run give 33.
bool snapshot_channel_records(Model& m, SnapshotRecords& io) {
    fit_channel_snapshot_tables(m);
    ChannelState& ch = m.channel;
    const bool mud = m.control.MUD == 1;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        const long cell = value_or_zero(ch.CHAN_GRID_ELEMENT, e);
        if (!io.record(cell, "channel depth, bed elevation, n and volume",
                       {&ch.CHAN_DEPTH(e), &ch.CHAN_BED_ELEV(e), &ch.CHAN_MANNING_N(e), &ch.CHAN_VOLUME(e),
                        &ch.CHAN_VOLUME_CHANGE(e)}))
            return false;
        if (!io.record(cell, "channel maxima",
                       {&ch.CHAN_MAX_DEPTH(e), &ch.CHAN_TOP_WIDTH_AT_MAX(e), &ch.CHAN_MAX_DEPTH_TIME(e), &ch.CHAN_MAX_WSE(e),
                        &ch.CHAN_MAX_VELOCITY(e), &ch.MAX_CHAN_VEL_TIME(e), &ch.CHAN_MAX_Q(e), &ch.MAX_CHAN_Q_TIME(e)}))
            return false;
        if (mud && !io.record(cell, "channel concentration", {&ch.CHAN_SED_CONC(e)})) return false;
        // The channel sediment records join "SEDBINARY.OUT" with the sediment component.
        for (int d = 1; d <= 8; ++d) {
            if (!io.record(cell, "channel link velocity", {&ch.CHAN_VELOCITY_DIR(e, d)})) return false;
        }
    }
    return true;
}

// Needs CHAN_VELOCITY_DIR filled, and must run before the next CHAN_INIT, which clears that table.
void channel_velocities_restored(Model& m) {
    ChannelState& ch = m.channel;
    // Tables of different shape leave the previous velocities as they are, since the loop indexes
    // both with the same element and direction.
    if (ch.CHAN_VELOCITY_DIR.rows() != ch.CHAN_VELOCITY_DIR_PREV.rows() ||
        ch.CHAN_VELOCITY_DIR.cols() != ch.CHAN_VELOCITY_DIR_PREV.cols())
        return;
    // The previous velocities are kept positive out of the element, as the accepted step leaves them.
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        // link_loop stores a velocity leaving element 1 as negative, so 2.0 out of it stands as
        // -2.0 and becomes 2.0 here. link_concentration relies on this sign when it tests for a
        // previous velocity above 0.
        for (int d = 1; d <= 8; ++d) ch.CHAN_VELOCITY_DIR_PREV(e, d) = -ch.CHAN_VELOCITY_DIR(e, d);
    }
}

}  // namespace rivula::channel
