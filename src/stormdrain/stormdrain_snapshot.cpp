/*
 * Passes the storm-drain volume totals by address to a snapshot as two records; a separate test
 * reports whether the storm-drain switch is 1.
 */
#include "stormdrain/stormdrain_snapshot.h"

#include "model/model.h"

namespace rivula::stormdrain {

bool snapshot_has_stormdrain_file(const Model& m) { return m.control.SWMM_SWITCH == 1; }

bool snapshot_stormdrain_records(Model& m, SnapshotRecords& io) {
    StormDrainState& sd = m.stormdrain;
    // The && stops at a failed surface record, so the channel totals are then not passed at all.
    return io.record(0, "the storm-drain surface totals",
                     {&sd.SWMM_VOL_INLETS, &sd.SWMM_VOL_TO_SD, &sd.SWMM_VOL_OUTFALL_OUT, &sd.SWMM_VOL_OUTFALL_IN,
                      &sd.SWMM_RETURN_SURFACE_VOLUME, &sd.SWMM_VOL_RETURN}) &&
           io.record(0, "the storm-drain channel totals", {&sd.SWMM_INFLOW_VOLUME, &sd.SWMM_RETURN_VOLUME});
}

}  // namespace rivula::stormdrain
