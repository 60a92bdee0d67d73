/*
 * Saves and restores the channel state of a run through one routine that hands the addresses of
 * the model's own values to a record handler. The order of the calls is therefore the file layout,
 * and MULTCHN_SWITCH decides whether the file belongs to the snapshot at all. Water surfaces and
 * interface classes are not in the records; they are rebuilt from the restored depths and kinds in
 * a separate step, which has to run after the records are read.
 */
#include "floodplain/multchn_snapshot.h"

#include <algorithm>
#include <cstddef>

#include "common/table.h"
#include "floodplain/multchn_classing.h"
#include "model/model.h"

namespace rivula::floodplain {

bool snapshot_has_multchn_file(const Model& m) { return m.control.MULTCHN_SWITCH == 1; }

bool snapshot_multchn_records(Model& m, SnapshotRecords& io) {
    auto& mc = m.multchn;
    auto& fp = m.floodplain;
    const auto n = static_cast<std::size_t>(std::max(0, m.grid.GRID_ELEMENT_COUNT));
    // Sizing comes before the first record because the calls below pass addresses of single table
    // entries, which must exist and stay put.
    for (Table<int>* t : {&mc.MULTCHN_FLAG, &mc.MULTCHN_NEW_CELL, &mc.MULTCHN_AVULSION_NODE, &mc.MULTCHN_BRANCH_CELL})
        ensure_at_least(*t, n);
    for (Table<double>* t : {&mc.MULTCHN_DEPTH, &mc.MULTCHN_WIDTH, &mc.MULTCHN_SURFACE_AREA, &mc.MULTCHN_GUTTER_VOLUME,
                             &mc.MULTCHN_BANKFULL_DEPTH, &mc.MULTCHN_N, &mc.MULTCHN_ORIG_WIDTH, &mc.MULTCHN_MAX_WIDTH,
                             &mc.MULTCHN_MAX_Q, &fp.OVR_SURFACE_AREA})
        ensure_at_least(*t, n);
    // This adds one record per cell, so a snapshot has to be read with the same INFIL setting it
    // was written with.
    const bool infil = m.control.INFIL == 1;
    if (infil) {
        ensure_at_least(mc.INFIL_CUM_VOLUME_MC, n);
        ensure_at_least(mc.INFIL_CUM_MC, n);
    }
    // The first record that fails ends the routine with false, and the values after it are not
    // visited.
    if (!io.record(0, "the gully count and the avulsion and roughness marks",
                   {&mc.MULTCHN_COUNT, &mc.MULTCHN_FIRST_AVULSION, &fp.N_CHANGED_FLAG}))
        return false;
    for (long c = 1; c <= static_cast<long>(n); ++c) {
        if (!io.record(c, "rill, gully or gutter",
                       {&mc.MULTCHN_FLAG(c), &mc.MULTCHN_DEPTH(c), &mc.MULTCHN_WIDTH(c), &fp.OVR_SURFACE_AREA(c),
                        &mc.MULTCHN_SURFACE_AREA(c), &mc.MULTCHN_GUTTER_VOLUME(c), &mc.MULTCHN_BANKFULL_DEPTH(c),
                        &mc.MULTCHN_N(c), &mc.MULTCHN_ORIG_WIDTH(c), &mc.MULTCHN_MAX_WIDTH(c), &mc.MULTCHN_MAX_Q(c),
                        &mc.MULTCHN_NEW_CELL(c), &mc.MULTCHN_AVULSION_NODE(c), &mc.MULTCHN_BRANCH_CELL(c)}))
            return false;
        if (infil && !io.record(c, "rill or gully infiltration", {&mc.INFIL_CUM_VOLUME_MC(c), &mc.INFIL_CUM_MC(c)}))
            return false;
    }
    return true;
}

void multchn_state_restored(Model& m) {
    const auto& mc = m.multchn;
    auto& fp = m.floodplain;
    const long n = std::min<long>(m.grid.GRID_ELEMENT_COUNT, static_cast<long>(fp.OVR_WSE.size()));
    for (long c = 1; c <= n && c <= static_cast<long>(mc.MULTCHN_FLAG.size()); ++c) {
        const int kind = mc.MULTCHN_FLAG(c);
        // A gully without plan area holds no channel water to stand on, so its surface is left
        // alone, as are those of plain cells.
        const bool channel = kind == MULTCHN_KIND_GUTTER || (kind == MULTCHN_KIND_GULLY && mc.MULTCHN_SURFACE_AREA(c) > 0.0);
        if (channel) fp.OVR_WSE(c) = static_cast<float>(m.grid.CELL_ELEV(c) + mc.MULTCHN_DEPTH(c));
    }
    // Comes last since it reads the restored kinds; it does nothing until the routing arrays are
    // prepared.
    reclass_multchn_interfaces(m);
}

}  // namespace rivula::floodplain
