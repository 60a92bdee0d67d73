#include "levee/levee_snapshot.h"

#include "model/model.h"

namespace rivula::levee {

bool snapshot_has_levee_file(const Model& m) {
    return m.control.LEVEE_SWITCH == 1 || m.levee.BUILDING_COLLAPSE_SWITCH == 1;
}

namespace {

constexpr int HISTORY_VALUES = 8 * 50;

// The state of prescribed failure: every side's failure and breach state with
// its discharge history, every element's breach bookkeeping, the breach volume
// and the flood-timing reference. The report files are not part of it: a
// continued run starts them anew.
bool failure_state_records(Model& m, SnapshotRecords& io) {
    auto& lv = m.levee;
    if (!io.record(0, "the breach volume and flood timing reference",
                   {&lv.DAMBREACH_VOLUME, &m.output.ARRIVAL_TIME_REF, &lv.ARRIVAL_RESET_DONE}))
        return false;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        if (!io.record(g, "levee breach of the element",
                       {&lv.LEVEE_FAIL_GRID(l), &lv.LEVEE_BREACH_WIDTH_LAST(l), &lv.LEVEE_BREACH_WIDTH_STEP(l),
                        &lv.LEVEE_FAILED_SIDE_COUNT(l), &lv.LEVEE_WEIR_FACTOR(l), &lv.LEVEE_WEIR_COEF(l),
                        &lv.BREACH_EXT_END_ELEMENT(l, 1), &lv.BREACH_EXT_END_ELEMENT(l, 2),
                        &lv.BREACH_EXT_END_SIDE(l, 1), &lv.BREACH_EXT_END_SIDE(l, 2)}))
            return false;
        for (int d = 1; d <= 8; ++d) {
            if (!io.record(g, "levee side failure state",
                           {&lv.LEVEE_SIDE_FAILED(l, d), &lv.LEVEE_SIDE_COLLAPSED(l, d), &lv.LEVEE_SIDE_STANDING(l, d),
                            &lv.LEVEE_BREACH_ELEV(l, d), &lv.LEVEE_BREACH_WIDTH(l, d), &lv.LEVEE_BREACH_FLOW_WIDTH(l, d),
                            &lv.LEVEE_FAIL_HRATE(l, d), &lv.LEVEE_BREACH_AT_BASE(l, d), &lv.LEVEE_BREACH_FORCE(l, d),
                            &lv.LEVEE_FAIL_EXCEED_TIME(l, d), &lv.LEVEE_FAIL_SIDE_LENGTH(l, d),
                            &lv.LEVEE_BREACH_WIDTH_DONE(l, d), &lv.BREACH_EXT_COUNT(l, d), &lv.BREACH_Q(l, d),
                            &lv.LEVEE_BREACH_TOTAL_Q(l, d), &lv.LEVEE_BREACH_Q_AVG(l, d)}))
                return false;
        }
        if (!io.record(g, "levee breach discharge history",
                       {std::span<double>(&lv.LEVEE_BREACH_Q_HISTORY(l, 1), HISTORY_VALUES)}))
            return false;
    }
    // the failed sides, element by element (their order plays no part in the results)
    lv.LEVEE_FAILED_SIDE_TOTAL = 0;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        for (int d = 1; d <= 8; ++d) {
            if (lv.LEVEE_SIDE_FAILED(l, d) == 1) lv.LEVEE_FAILED_SIDES(++lv.LEVEE_FAILED_SIDE_TOTAL) = (l - 1) * 8 + d;
        }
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
            if (!io.record(lv.LEVEE_GRID(l), "levee overtopping maximum and weir coefficient",
                           {&lv.LEVEE_OVERTOP_Q_MAX(l), &lv.LEVEE_OVERTOP_Q_MAX_TIME(l), &lv.LEVEE_WEIR_COEF(l)}))
                return false;
            for (int d = 1; d <= 8; ++d) {
                if (!io.record(lv.LEVEE_GRID(l), "levee side overtopping logged", {&lv.LEVEE_OVERTOP_LOGGED(l, d)}))
                    return false;
            }
        }
        for (long c = 1; c <= n; ++c) {
            if (!io.record(c, "freeboard deficit class", {&lv.LEVEE_DEFICIT_CLASS(c)})) return false;
        }
    }
    if (m.control.LEVEE_SWITCH == 1 && lv.LEVEE_FAILURE_SWITCH == 1 && lv.LEVEE_SIDE_LENGTH.size() != 0) {
        if (!failure_state_records(m, io)) return false;
    }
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
