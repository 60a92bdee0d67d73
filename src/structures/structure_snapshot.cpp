#include "structures/structure_snapshot.h"

#include "model/model.h"
#include "structures/structure_sediment.h"

namespace rivula::structures {

bool snapshot_has_structure_file(const Model& m) {
    return m.control.HYDSTR_SWITCH == 1 && m.structures.HYDSTR_COUNT > 0;
}

bool snapshot_structure_records(Model& m, SnapshotRecords& io) {
    auto& hs = m.structures;
    const int n = hs.HYDSTR_COUNT;
    for (int s = 1; s <= n; ++s) {
        if (!io.record(0, "structure maximum discharge", {&hs.MAX_HYDSTR_Q(s)})) return false;
        if (!io.record(0, "structure maximum discharge time", {&hs.MAX_HYDSTR_Q_TIME(s)})) return false;
    }
    for (int s = 1; s <= n; ++s) {
        if (hs.HYDSTR_LONG_CULVERT(s) != 1) continue;
        if (!io.record(0, "long culvert state",
                       {&hs.HYDSTR_LC_INFLOW_PREV(s), &hs.HYDSTR_LC_OUTFLOW_PREV(s), &hs.HYDSTR_LC_DVOL(s),
                        &hs.HYDSTR_LC_CELERITY(s), &hs.HYDSTR_LC_AREA(s)}))
            return false;
    }
    if (!io.record(0, "long culvert volumes", {&hs.HYDSTR_OUT_VOLUME, &hs.HYDSTR_OUT_VOLUME_CHAN}) ||
        !io.record(0, "channel withdrawal by structures", {&hs.HYDSTR_CHAN_WITHDRAWAL_VOLUME}))
        return false;
    // Mudflow: the mixture and the sediment each long culvert holds.
    if (m.control.MUD != 1) return true;
    size_long_culvert_sediment(m);
    for (int s = 1; s <= n; ++s) {
        if (hs.HYDSTR_LONG_CULVERT(s) != 1) continue;
        if (!io.record(0, "long culvert mixture and sediment", {&hs.HYDSTR_LC_WATER_VOLUME(s), &hs.HYDSTR_LC_SED_VOLUME(s)}))
            return false;
    }
    return true;
}

}  // namespace rivula::structures
