#include "levee/levee_snapshot.h"

#include "model/model.h"

namespace rivula::levee {

bool snapshot_has_levee_file(const Model& m) {
    return m.control.LEVEE_SWITCH == 1 || m.levee.BUILDING_COLLAPSE_SWITCH == 1;
}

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
