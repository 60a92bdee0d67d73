/*
 * Passes the street values of a restart snapshot through SnapshotRecords, element by element, and
 * stops at the first record that fails. The records carry addresses of the live tables, so one
 * routine fixes the order for both writing and reading back. After a read,
 * street_velocities_restored brings the previous-step velocities into line.
 */
#include "channel/street_snapshot.h"

#include "model/model.h"

namespace rivula::channel {

bool snapshot_has_street_file(const Model& m) {
    return m.control.STREET_SWITCH == 1 && m.street.STREET_ELEMENT_COUNT > 0;
}

bool snapshot_street_records(Model& m, SnapshotRecords& io) {
    StreetState& st = m.street;
    const bool mud = m.control.MUD == 1 && !st.STR_SED_CONC.empty();
    for (int t = 1; t <= st.STREET_ELEMENT_COUNT; ++t) {
        const long cell = st.IGRIDN(t);
        if (!io.record(cell, "street depth, elevation and n", {&st.STR_DEPTH(t), &st.STR_ELEV(t), &st.STR_MANNING_N(t)}))
            return false;
        if (!io.record(cell, "street maxima",
                       {&st.STR_DEPTH(t), &st.STR_MAX_DEPTH(t), &st.STR_MAX_DEPTH_TIME(t), &st.STR_MAX_VELOCITY(t),
                        &st.STR_MAX_VELOCITY_DIR(t)}))
            return false;
        if (mud && !io.record(cell, "street concentration", {&st.STR_SED_CONC(t)})) return false;
        // The sediment records of the street join "SEDBINARY.OUT" with the sediment component.
        for (int d = 1; d <= 8; ++d) {
            if (!io.record(cell, "street link velocity", {&st.STR_VELOCITY_DIR(t, d)})) return false;
        }
    }
    return true;
}

void street_velocities_restored(Model& m) {
    StreetState& st = m.street;
    // Copied only when both tables have the same size, so the previous-step table never changes
    // its shape here.
    if (st.STR_VELOCITY_DIR.size() == st.STR_VELOCITY_DIR_PREV.size()) st.STR_VELOCITY_DIR_PREV = st.STR_VELOCITY_DIR;
}

}  // namespace rivula::channel
