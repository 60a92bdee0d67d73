/*
 * Walks the run's sediment state in a fixed order and hands the addresses of its values to
 * SnapshotRecords, one record at a time. The control switches and element counts decide which
 * records exist, so a continued run needs the same settings to meet the same sequence. Tables are
 * sized before their elements are addressed, and the first record that fails ends the walk with
 * false. Exchange-layer totals are in no record: sediment_restored rebuilds them from the fraction
 * volumes once the records have been read.
 */
#include "sediment/sediment_snapshot.h"

#include "sediment/channel_sediment_snapshot.h"

#include <algorithm>
#include <cstddef>

#include "common/table.h"
#include "model/model.h"

namespace rivula::sediment {

namespace {

constexpr float RESTORED_EMPTY_LAYER = 0.00001f;  // ft3 or m3: a smaller exchange layer is empty

// Both the switch and a count of at least one are needed. The answer changes the record layout as
// well as the table sizes, so sizing, records and restoring all ask here.
bool snapshot_fractions_on(const Model& m) {
    const SedimentState& s = m.sediment;
    return s.SED_SIZE_FRACTION_SWITCH == 1 && s.SED_FRACTION_COUNT >= 1;
}

// A project count above the slot number is cut to it, because the fraction tables are sized with
// that many columns. It sets no lower bound; the loops over k run only when fractions are on,
// where the count is at least 1.
int snapshot_fraction_count(const Model& m) { return std::min(m.sediment.SED_FRACTION_COUNT, SED_FRACTION_SLOTS); }

// The tables the records read into hold every element (a project read without them).
void size_cell_tables(Model& m, std::size_t cells) {
    SedimentState& s = m.sediment;
    // OVR_SED_EXCH_VOLUME belongs to no record, but it is sized here too because sediment_restored
    // writes an entry for each cell later.
    for (Table<double>* t : {&s.OVR_SED_VOLUME, &s.OVR_SED_MAX_SCOUR, &s.OVR_SED_MAX_DEPOSIT, &s.OVR_SED_BED_CHANGE,
                             &s.OVR_SED_EXCH_VOLUME}) {
        ensure_at_least(*t, cells, 0.0);
    }
    ensure_at_least(s.OVR_RIGID_BED, cells, 0);
    if (!snapshot_fractions_on(m)) return;
    // Tables that are already large enough are left alone, so the values of a running project
    // survive; only a table short of rows or columns is assigned anew with zeros.
    if (s.OVR_SED_EXCH_FRACTION_VOLUME.rows() < cells || s.OVR_SED_EXCH_FRACTION_VOLUME.cols() < SED_FRACTION_SLOTS) {
        s.OVR_SED_EXCH_FRACTION_VOLUME.assign(cells, SED_FRACTION_SLOTS, 0.0);
    }
    if (s.OVR_SED_PERCENT_FINER.rows() < cells || s.OVR_SED_PERCENT_FINER.cols() < SED_FRACTION_SLOTS) {
        s.OVR_SED_PERCENT_FINER.assign(cells, SED_FRACTION_SLOTS, 0.0f);
    }
}

void size_street_tables(Model& m, std::size_t elements) {
    SedimentState& s = m.sediment;
    // The volume sits in the street state, while the street's fraction tables sit in the sediment
    // state.
    ensure_at_least(m.street.STR_SED_VOLUME, elements, 0.0);
    if (!snapshot_fractions_on(m)) return;
    if (s.STR_SED_EXCH_FRACTION_VOLUME.rows() < elements ||
        s.STR_SED_EXCH_FRACTION_VOLUME.cols() < SED_FRACTION_SLOTS) {
        s.STR_SED_EXCH_FRACTION_VOLUME.assign(elements, SED_FRACTION_SLOTS, 0.0);
    }
    if (s.STR_SED_PERCENT_FINER.rows() < elements || s.STR_SED_PERCENT_FINER.cols() < SED_FRACTION_SLOTS) {
        s.STR_SED_PERCENT_FINER.assign(elements, SED_FRACTION_SLOTS, 0.0f);
    }
}

// The K fraction records of element e: its exchange-layer volume and share of each fraction.
bool fraction_records(SnapshotRecords& io, long e, const char* what, Table2<double>& volume, Table2<float>& share,
                      int K) {
    // Fractions count from 1, and each gives its own record: volume in double precision first,
    // then share in single precision.
    for (int k = 1; k <= K; ++k) {
        if (!io.record(e, what, {&volume(e, k), &share(e, k)})) return false;
    }
    return true;
}

// The cells' section: the bed state of every cell and its exchange layer by fraction.
bool cell_sediment_records(Model& m, SnapshotRecords& io) {
    SedimentState& s = m.sediment;
    // A negative count is raised to 0 before the cast to size_t, where it would become a huge
    // table size.
    const long cells = std::max(m.grid.GRID_ELEMENT_COUNT, 0);
    size_cell_tables(m, static_cast<std::size_t>(cells));
    const bool fractions = snapshot_fractions_on(m);
    const int K = snapshot_fraction_count(m);
    // Fraction records follow directly after their own cell's bed record. Two cells with three
    // fractions give eight records: bed 1, its three fractions, bed 2, its three fractions.
    for (long c = 1; c <= cells; ++c) {
        if (!io.record(c, "sediment bed",
                       {&s.OVR_SED_VOLUME(c), &s.OVR_RIGID_BED(c), &s.OVR_SED_MAX_SCOUR(c), &s.OVR_SED_MAX_DEPOSIT(c),
                        &s.OVR_SED_BED_CHANGE(c)}))
            return false;
        if (fractions && !fraction_records(io, c, "sediment size fraction", s.OVR_SED_EXCH_FRACTION_VOLUME,
                                           s.OVR_SED_PERCENT_FINER, K))
            return false;
    }
    return true;
}

// The street elements' section.
bool street_sediment_records(Model& m, SnapshotRecords& io) {
    // With streets off the section is empty, and true reports success, not that anything was
    // recorded.
    if (m.control.STREET_SWITCH != 1) return true;
    SedimentState& s = m.sediment;
    const long elements = std::max(m.street.STREET_ELEMENT_COUNT, 0);
    size_street_tables(m, static_cast<std::size_t>(elements));
    const bool fractions = snapshot_fractions_on(m);
    const int K = snapshot_fraction_count(m);
    for (long e = 1; e <= elements; ++e) {
        if (!io.record(e, "street sediment of the element", {&m.street.STR_SED_VOLUME(e)})) return false;
        if (fractions && !fraction_records(io, e, "street sediment size fraction of the element",
                                           s.STR_SED_EXCH_FRACTION_VOLUME, s.STR_SED_PERCENT_FINER, K))
            return false;
    }
    return true;
}

// The sediment each cell's mixture carries. Kept as it stands rather than made
// again from the saved concentration and depth: their product is not always
// the volume to the last bit, and a continued run must carry on with the
// uninterrupted run's sediment.
bool mudflow_cell_sediment_records(Model& m, SnapshotRecords& io) {
    SedimentState& s = m.sediment;
    const long cells = std::max(m.grid.GRID_ELEMENT_COUNT, 0);
    // Only this table is needed: the mudflow section holds no bed or fraction values.
    ensure_at_least(s.OVR_SED_VOLUME, static_cast<std::size_t>(cells), 0.0);
    for (long c = 1; c <= cells; ++c) {
        if (!io.record(c, "mudflow sediment volume", {&s.OVR_SED_VOLUME(c)})) return false;
    }
    return true;
}

// The sediment the mixture carries in each of `count` channel or street
// elements, for the same reason (each record names the element's grid cell).
bool element_sediment_records(SnapshotRecords& io, const char* what, int count, const Table<int>& cell_of,
                              Table<double>& volume) {
    const int elements = std::max(count, 0);
    ensure_at_least(volume, static_cast<std::size_t>(elements), 0.0);
    for (int e = 1; e <= elements; ++e) {
        // The cell number only labels the record. An element missing from cell_of gets label 0 and
        // still has its record, so the number of records depends on the count alone.
        const long cell = cell_of.holds(e) ? cell_of(e) : 0;
        if (!io.record(cell, what, {&volume(e)})) return false;
    }
    return true;
}

// Each half reads as "switched off, or its records succeeded". The order of the && keeps channels
// ahead of streets and skips the streets once a channel record fails.
bool mudflow_network_sediment_records(Model& m, SnapshotRecords& io) {
    ChannelState& ch = m.channel;
    StreetState& st = m.street;
    return (m.control.ICHANNEL != 1 || element_sediment_records(io, "channel mudflow sediment volume",
                                                                ch.CHAN_ELEMENT_COUNT, ch.CHAN_GRID_ELEMENT,
                                                                ch.CHAN_SED_VOLUME)) &&
           (m.control.STREET_SWITCH != 1 || element_sediment_records(io, "street mudflow sediment volume",
                                                                     st.STREET_ELEMENT_COUNT, st.IGRIDN,
                                                                     st.STR_SED_VOLUME));
}

}  // namespace

bool snapshot_has_sediment_file(const Model& m) { return m.control.ISED == 1; }

// The outflow total and the bed volume pass through locals, which are stored back only after the
// record succeeds; on failure the three outflow parts and the bed volume keep their values.
bool snapshot_sediment_volume_records(Model& m, SnapshotRecords& io) {
    if (m.control.ISED != 1) return true;
    SedimentState& s = m.sediment;
    // One outflow total: folding the floodplain and street parts into it
    // changes no sum a report or balance forms (they always add all three).
    double outflow = s.SED_OUTFLOW_VOLUME + s.SED_OUTFLOW_FP_VOLUME + s.SED_OUTFLOW_STREET_VOLUME;
    // The record holds doubles but the model keeps this volume in single precision. Widening and
    // then narrowing the same value is exact, so passing through here does not alter it.
    double bed = static_cast<double>(s.SED_FP_BED_VOLUME);
    if (!io.record(0, "the sediment volumes", {&s.SED_INFLOW_VOLUME, &outflow, &bed})) return false;
    s.SED_OUTFLOW_VOLUME = outflow;
    // The parts are now inside the total and must be cleared, or they would count twice: 10, 4 and
    // 1 become 15, 0 and 0.
    s.SED_OUTFLOW_FP_VOLUME = 0.0;
    s.SED_OUTFLOW_STREET_VOLUME = 0.0;
    s.SED_FP_BED_VOLUME = static_cast<float>(bed);
    return true;
}

// The debris basin depends on its own switch alone; everything after it needs MUD 1. The
// single-value accounts come before the per-element volumes, and this order is the file's order.
bool snapshot_basin_and_mudflow_records(Model& m, SnapshotRecords& io) {
    SedimentState& s = m.sediment;
    if (m.control.DEBRIS_BASIN_SWITCH == 1 &&
        !io.record(0, "the debris basin", {&s.DEBRIS_BASIN_VOLUME, &s.DEBRIS_BASIN_SED_VOLUME}))
        return false;
    if (m.control.MUD == 1 &&
        !io.record(0, "the mudflow sediment account",
                   {&s.MUD_SED_INFLOW_VOLUME, &s.MUD_SED_OUTFLOW_VOLUME, &s.MUD_SED_DEPOSITED_VOLUME}))
        return false;
    // Channels and streets share one outflow record, so either switch brings in both totals.
    const bool network = m.control.ICHANNEL == 1 || m.control.STREET_SWITCH == 1;
    if (m.control.MUD == 1 && network &&
        !io.record(0, "the mudflow sediment outflow of channels and streets",
                   {&s.MUD_SED_CHAN_OUTFLOW_VOLUME, &s.MUD_SED_STREET_OUTFLOW_VOLUME}))
        return false;
    return m.control.MUD != 1 || (mudflow_cell_sediment_records(m, io) && mudflow_network_sediment_records(m, io));
}

// Does not test ISED itself; snapshot_has_sediment_file answers that question. The cells' section
// must come first, since it also sizes the cell tables.
bool snapshot_sediment_records(Model& m, SnapshotRecords& io) {
    if (!cell_sediment_records(m, io)) return false;
    if (!snapshot_channel_sediment_records(m, io)) return false;
    return street_sediment_records(m, io);
}

// Must run after the cell records, which size the tables and fill the fraction volumes it sums.
// Without size fractions it returns at once and the exchange volumes stay as they are.
void sediment_restored(Model& m) {
    if (m.control.ISED != 1 || !snapshot_fractions_on(m)) return;
    SedimentState& s = m.sediment;
    const long cells = std::max(m.grid.GRID_ELEMENT_COUNT, 0);
    const int K = snapshot_fraction_count(m);
    for (long c = 1; c <= cells; ++c) {
        double sum = 0.0;
        for (int k = 1; k <= K; ++k) sum += s.OVR_SED_EXCH_FRACTION_VOLUME(c, k);
        // Replaces the old volume instead of adding to it. Traces count as empty: fractions of
        // 0.000004 and 0.000003 sum to 0.000007, below the threshold, and give 0.
        s.OVR_SED_EXCH_VOLUME(c) = sum < static_cast<double>(RESTORED_EMPTY_LAYER) ? 0.0 : sum;
    }
}

}  // namespace rivula::sediment
