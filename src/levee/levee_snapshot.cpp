/*
 * Walks the levee and building-collapse state in a fixed order and hands the addresses of the
 * fields to `io.record`, so one walk serves both writing and reading a snapshot. The switches and
 * table sizes choose the blocks, and LEVEE_COUNT and the cell count set the loop lengths. None of
 * these is recorded, so they must be set, and equal to those of the writing run, before a snapshot
 * is read. The first record that fails ends the walk, and false passes up through the helpers to
 * the caller. A field added or moved changes the file layout for both directions.
 */
#include "levee/levee_snapshot.h"

#include "model/model.h"

namespace rivula::levee {

// Decided from the switches alone, without looking at the disk. Either switch is enough, because
// each opens a block of its own in `snapshot_levee_records`.
bool snapshot_has_levee_file(const Model& m) {
    return m.control.LEVEE_SWITCH == 1 || m.levee.BUILDING_COLLAPSE_SWITCH == 1;
}

namespace {

// 400 values per element, which must equal the second dimension that
// `allocate_failure_growth_tables` gives LEVEE_BREACH_Q_HISTORY (8 * BREACH_HISTORY_SLOTS). A
// longer span would run into the next element's row.
constexpr int HISTORY_VALUES = 8 * 50;

// The state of prescribed failure: every side's failure and breach state with
// its discharge history, every element's breach bookkeeping, the breach volume
// and the flood-timing reference. The report files are not part of it: a
// continued run starts them anew.
bool failure_state_records(Model& m, SnapshotRecords& io) {
    auto& lv = m.levee;
    // Values that belong to no element go under grid number 0.
    if (!io.record(0, "the breach volume and flood timing reference",
                   {&lv.DAMBREACH_VOLUME, &m.output.ARRIVAL_TIME_REF, &lv.ARRIVAL_RESET_DONE}))
        return false;
    // Per element the order is one breach record, eight side records and one history record, so
    // two elements give 1 + 2 * (1 + 8 + 1) = 21 records with the leading one.
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        // The chains of breach members need no record: `chain_breach_members` forms them again
        // from LEVEE_FAIL_GRID.
        if (!io.record(g, "levee breach of the element",
                       {&lv.LEVEE_FAIL_GRID(l), &lv.LEVEE_BREACH_WIDTH_LAST(l), &lv.LEVEE_BREACH_WIDTH_STEP(l),
                        &lv.LEVEE_FAILED_SIDE_COUNT(l), &lv.LEVEE_WEIR_FACTOR(l), &lv.LEVEE_WEIR_COEF(l),
                        &lv.BREACH_EXT_END_ELEMENT(l, 1), &lv.BREACH_EXT_END_ELEMENT(l, 2),
                        &lv.BREACH_EXT_END_SIDE(l, 1), &lv.BREACH_EXT_END_SIDE(l, 2)}))
            return false;
        for (int d = 1; d <= 8; ++d) {
            // LEVEE_FAIL_HRATE is state although it starts from input: `widen_breach` rescales it
            // and sets it to 0 when the breach flow is too slow, which ends the widening.
            // LEVEE_FAIL_EXCEED_TIME holds the first exceedance, from which the failure duration
            // counts. `start_failure_run` clears it, so a snapshot has to be read after the run
            // start, not before.
            if (!io.record(g, "levee side failure state",
                           {&lv.LEVEE_SIDE_FAILED(l, d), &lv.LEVEE_SIDE_COLLAPSED(l, d), &lv.LEVEE_SIDE_STANDING(l, d),
                            &lv.LEVEE_BREACH_ELEV(l, d), &lv.LEVEE_BREACH_WIDTH(l, d), &lv.LEVEE_BREACH_FLOW_WIDTH(l, d),
                            &lv.LEVEE_FAIL_HRATE(l, d), &lv.LEVEE_BREACH_AT_BASE(l, d), &lv.LEVEE_BREACH_FORCE(l, d),
                            &lv.LEVEE_FAIL_EXCEED_TIME(l, d), &lv.LEVEE_FAIL_SIDE_LENGTH(l, d),
                            &lv.LEVEE_BREACH_WIDTH_DONE(l, d), &lv.BREACH_EXT_COUNT(l, d), &lv.BREACH_Q(l, d),
                            &lv.LEVEE_BREACH_TOTAL_Q(l, d), &lv.LEVEE_BREACH_Q_AVG(l, d)}))
                return false;
        }
        // The span starts at the element's first value and relies on the second index running
        // through adjacent memory.
        if (!io.record(g, "levee breach discharge history",
                       {std::span<double>(&lv.LEVEE_BREACH_Q_HISTORY(l, 1), HISTORY_VALUES)}))
            return false;
    }
    // the failed sides, element by element (their order plays no part in the results)
    lv.LEVEE_FAILED_SIDE_TOTAL = 0;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        for (int d = 1; d <= 8; ++d) {
            // Side d of element l is coded (l - 1) * 8 + d, so side 2 of element 3 becomes 18;
            // `LEVEXTENDFAIL` takes it apart again as 17 / 8 + 1 = 3 and 18 - 16 = 2. The list has
            // room for eight sides per element and each is visited once, so it cannot overflow
            // here. The total must be zeroed first, or the sides would be appended to the old
            // list.
            if (lv.LEVEE_SIDE_FAILED(l, d) == 1) lv.LEVEE_FAILED_SIDES(++lv.LEVEE_FAILED_SIDE_TOTAL) = (l - 1) * 8 + d;
        }
    }
    return true;
}

// The state of the erosion breach model: every side's breach geometry,
// stage, stores, histories, working values, driver tables, peaks, starts and
// interval sums, the extension of each breach, the breach volume and the
// flood-timing reference.
bool breach_side_records(Model& m, SnapshotRecords& io, int l, int d) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    const int g = lv.LEVEE_GRID(l);
    // The records are joined by &&, which evaluates from left to right: this fixes their order in
    // the file and skips the rest of the side once one fails.
    return io.record(g, "breach stage of the side",
                     {&b.BREACH_INITIALIZED(l, d), &b.BREACH_CHANNEL_PHASE(l, d), &b.BREACH_PIPE_PHASE(l, d),
                      &b.BREACH_ROOF_FAILING(l, d), &b.BREACH_COLLAPSED(l, d), &b.BREACH_SECTION_SHAPE(l, d),
                      &b.BREACH_SLUMP_STATE(l, d), &b.BREACH_AT_GROUND(l, d), &b.BREACH_GRASS_CLASS(l, d),
                      &b.BREACH_SIDE_ACTIVE(l, d), &b.BREACH_FLOW_ACTIVE(l, d), &b.BREACH_STARTED(l, d),
                      &b.BREACH_WSE_HISTORY_SET(l, d), &b.BREACH_CHANNEL_STARTED(l, d),
                      &b.BREACH_CHANNEL_STEP_COUNT(l, d), &b.BREACH_EXT_MEMBER(l, d), &b.BREACH_EXT_OWNER(l, d)}) &&
           io.record(g, "breach geometry and stores of the side",
                     {&b.BREACH_SLUMP_VOLUME(l, d), &b.BREACH_ERODED_VOLUME_CHANNEL(l, d),
                      &b.BREACH_ERODED_SOLIDS_PIPE(l, d), &b.BREACH_SUBMERGENCE_FACTOR(l, d),
                      &b.BREACH_FAIL_START_TIME(l, d), &b.BREACH_SIDE_SLOPE(l, d), &b.BREACH_DEPTH(l, d),
                      &b.BREACH_PIPE_EXIT_ELEV(l, d), &b.BREACH_COLLAPSE_VOLUME(l, d), &b.BREACH_TOP_WIDTH(l, d),
                      &b.BREACH_TOE_ELEV(l, d), &b.BREACH_ROOF_VOLUME(l, d), &b.BREACH_EXT_ORDER(l, d),
                      &b.BREACH_CHANNEL_LENGTH(l, d), &b.BREACH_CHANNEL_HEAD(l, d), &b.BREACH_FLOW_DEPTH(l, d),
                      &b.BREACH_START_UPSTREAM_WSE(l, d), &b.BREACH_CHANNEL_AREA(l, d)}) &&
           io.record(g, "breach flow of the side",
                     {&b.BREACH_ELEV(l, d), &b.BREACH_BOTTOM_WIDTH(l, d), &b.BREACH_AREA(l, d), &b.BREACH_SED_Q(l, d),
                      &b.BREACH_SED_Q_SIDE(l, d), &b.BREACH_SED_CONC(l, d), &lv.BREACH_Q(l, d),
                      &lv.LEVEE_BREACH_TOTAL_Q(l, d), &lv.LEVEE_BREACH_Q_AVG(l, d), &lv.BREACH_EXT_COUNT(l, d),
                      &lv.LEVEE_SIDE_LENGTH(l, d), &b.BREACH_Q_PEAK(l, d), &b.BREACH_Q_PEAK_TIME(l, d),
                      &b.BREACH_START_TIME(l, d), &b.BREACH_START_Q(l, d)}) &&
           io.record(g, "breach interval sums of the side",
                     {&b.BREACH_SUM_Q(l, d), &b.BREACH_SUM_SED_Q(l, d), &b.BREACH_SUM_SED_CONC(l, d),
                      &b.BREACH_SUM_BOTTOM_WIDTH(l, d), &b.BREACH_SUM_TOP_WIDTH(l, d), &b.BREACH_SUM_ELEV(l, d),
                      &b.BREACH_SUM_COUNT(l, d)}) &&
           io.record(g, "breach discharge and water-surface histories of the side",
                     {std::span<double>(&b.BREACH_Q_HISTORY(l, d, 1), BREACH_Q_HISTORY_SLOTS),
                      std::span<double>(&b.BREACH_WSE_HISTORY(l, d, 1), BREACH_WSE_HISTORY_SLOTS)});
}

bool breach_state_records(Model& m, SnapshotRecords& io) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    // the volume passed by the breaches so far: "DAMBREACH_VOLUME.OUT" goes on from it
    if (!io.record(0, "the breach volume and flood timing reference",
                   {&lv.DAMBREACH_VOLUME, &m.output.ARRIVAL_TIME_REF, &lv.ARRIVAL_RESET_DONE}))
        return false;
    // Each side contributes five records here, so an element takes 1 + 8 * 5 + 1 = 42, with the
    // smoothing history last.
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        if (!io.record(g, "breach of the element",
                       {&b.BREACH_LEVEE_ACTIVE(l), &lv.BREACH_EXT_END_ELEMENT(l, 1), &lv.BREACH_EXT_END_ELEMENT(l, 2),
                        &lv.BREACH_EXT_END_SIDE(l, 1), &lv.BREACH_EXT_END_SIDE(l, 2)}))
            return false;
        for (int d = 1; d <= 8; ++d) {
            if (!breach_side_records(m, io, l, d)) return false;
        }
        if (!io.record(g, "breach smoothing history",
                       {std::span<double>(&lv.LEVEE_BREACH_Q_HISTORY(l, 1), HISTORY_VALUES)}))
            return false;
    }
    return true;
}

}  // namespace

bool snapshot_levee_records(Model& m, SnapshotRecords& io) {
    auto& lv = m.levee;
    auto& fp = m.floodplain;
    const long n = m.grid.GRID_ELEMENT_COUNT;
    if (m.control.LEVEE_SWITCH == 1) {
        if (!io.record(0, "the levee overtopping flag", {&lv.LEVEE_OVERTOPPED})) return false;
        for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
            // The weir coefficient has to survive a restart because free overflow in `levee_weir`
            // uses the element's current value instead of computing one. With the starting value
            // in its place, a continued run could give a different discharge.
            if (!io.record(lv.LEVEE_GRID(l), "levee overtopping maximum and weir coefficient",
                           {&lv.LEVEE_OVERTOP_Q_MAX(l), &lv.LEVEE_OVERTOP_Q_MAX_TIME(l), &lv.LEVEE_WEIR_COEF(l)}))
                return false;
            for (int d = 1; d <= 8; ++d) {
                if (!io.record(lv.LEVEE_GRID(l), "levee side overtopping logged", {&lv.LEVEE_OVERTOP_LOGGED(l, d)}))
                    return false;
            }
        }
        // Indexed by grid cell, not by levee element, hence the separate loop up to the cell
        // count.
        for (long c = 1; c <= n; ++c) {
            if (!io.record(c, "freeboard deficit class", {&lv.LEVEE_DEFICIT_CLASS(c)})) return false;
        }
    }
    // The size test keeps the walk from indexing failure tables that were not allocated. It also
    // decides the file layout, so it must come out the same when the snapshot is read.
    if (m.control.LEVEE_SWITCH == 1 && lv.LEVEE_FAILURE_SWITCH == 1 && lv.LEVEE_SIDE_LENGTH.size() != 0) {
        if (!failure_state_records(m, io)) return false;
    }
    // Failure switches 1 and 2 exclude each other, so at most one of the two breach blocks is
    // present and the breach volume and timing reference are recorded no more than once.
    if (m.control.LEVEE_SWITCH == 1 && lv.LEVEE_FAILURE_SWITCH == 2 && !lv.breach.BREACH_SUM_COUNT.empty()) {
        if (!breach_state_records(m, io)) return false;
    }
    // Independent of LEVEE_SWITCH. The flag travels with the areas and widths, since a restored
    // flag beside the original geometry would describe a collapsed building that still blocks
    // flow. `start_levee_run` clears the flags, so reading must follow it.
    if (lv.BUILDING_COLLAPSE_SWITCH == 1) {
        for (long c = 1; c <= n; ++c) {
            if (!io.record(c, "building collapse",
                           {&lv.BUILDING_COLLAPSED(c), &fp.OVR_SURFACE_AREA(c), &fp.OVR_FREE_AREA_FRACTION(c)}))
                return false;
            for (int d = 1; d <= 8; ++d) {
                if (!io.record(c, "side width", {&fp.WRF(c, d), &fp.OVR_FLOW_WIDTH_DIR(c, d)})) return false;
            }
        }
    }
    return true;
}

}  // namespace rivula::levee
