// The street element tables: their sizes, the link and cell lists of the
// street step, and the starting values of a run.
#include <algorithm>

#include "channel/street.h"
#include "common/table_sizing.h"
#include "model/model.h"

namespace rivula::channel {

// A count below 1 gives empty tables. A repeated call clears what the tables held, so it must run
// before the street data are stored in them.
void ALLOCSTR(Model& m, int count) {
    const std::size_t n = count < 1 ? 0 : static_cast<std::size_t>(count);
    StreetState& st = m.street;
    const bool sediment = m.control.MUD == 1 || m.control.ISED == 1;
    st.STR_SURFACE_AREA.assign(n, 0.0);
    st.STR_CURB_HEIGHT.assign(n, 0.0f);
    st.STR_DEPTH.assign(n, 0.0);
    st.STR_ELEV.assign(n, 0.0f);
    st.STR_ELEV_ORIG.assign(n, 0.0f);
    st.STR_DIR_FLAG.assign(n, 8, 0);
    st.STR_MAX_DEPTH.assign(n, 0.0);
    st.STR_MANNING_N.assign(n, 0.0);
    st.STR_MANNING_N_ORIG.assign(n, 0.0);
    st.STR_MANNING_N_MAX.assign(n, 0.0);
    st.STR_DEPTH_CHANGE.assign(n, 0.0);
    st.STR_VELOCITY_DIR.assign(n, 8, 0.0);
    st.STR_VELOCITY_DIR_PREV.assign(n, 8, 0.0);
    st.STR_MAX_VELOCITY.assign(n, 0.0);
    st.STR_DEPTH_AT_MAX_VELOCITY.assign(n, 0.0);
    st.STR_MAX_VELOCITY_TIME.assign(n, 0.0);
    st.STR_MAX_VELOCITY_DIR.assign(n, 0);
    st.STR_MAX_DEPTH_TIME.assign(n, 0.0);
    st.STR_MANNING_N_MAX_TIME.assign(n, 0.0);
    st.STR_SED_VOLUME.assign(n, 0.0);
    st.STR_WATER_VOLUME.assign(n, 0.0);
    st.WIDR.assign(n, 8, 0.0f);
    st.STR_DEPTH_FAILS.assign(n, 0);
    st.STR_COURANT_FAILS.assign(n, 0);
    st.STR_COURANT_COEF.assign(n, 0.0f);
    st.IGRIDN.assign(n, 0);
    st.STR_DT_LIMIT.assign(n, 0.0);
    // Indexed by grid cell, unlike the element tables around it, and starts at 1 rather than 0.
    st.STR_FAIL_REPEATS.assign(cell_count(m.grid.GRID_ELEMENT_COUNT), 1);
    // Sized for mud or sediment runs; STR_STA and the snapshot test STR_SED_CONC for empty before
    // they read it.
    size_if(sediment, st.STR_SED_CONC, n);
    size_if(sediment, st.STR_SED_VOLUME_CHANGE, n);
    size_if(sediment, st.STR_SED_FLUX_DIR, n, 8);
    size_if(m.control.IRAIN == 1, m.rain.STR_RAIN_STEP_DEPTH, n);
    st.STR_Q_DIR.assign(n, 8, 0.0);
    st.STR_MANNING_N_RGH.assign(n, 0.0);
}

// Needs IGRIDN and STR_ELEMENT_OF_CELL filled beforehand. Both lists are cleared first, so a run
// without streets ends with empty lists.
void build_street_lists(Model& m) {
    StreetState& st = m.street;
    const FloodplainState& fp = m.floodplain;
    st.STR_LINK_IFACES.clear();
    st.STR_CELLS_ASCENDING.clear();
    if (st.STREET_ELEMENT_COUNT < 1 || st.STR_ELEMENT_OF_CELL.empty()) return;
    auto street_of = [&](int cell) { return st.STR_ELEMENT_OF_CELL.holds(cell) ? st.STR_ELEMENT_OF_CELL(cell) : 0; };
    const int ifaces = std::min<int>(fp.OVR_IFACE_COUNT, static_cast<int>(fp.OVR_IFACE_DIR.size()));
    for (int k = 1; k <= ifaces; ++k) {
        // A floodplain interface becomes a street link only when the cells on both sides hold a
        // street element.
        if (street_of(fp.OVR_IFACE_CELLS(k, 1)) != 0 && street_of(fp.OVR_IFACE_CELLS(k, 2)) != 0) {
            st.STR_LINK_IFACES.push_back(k);
        }
    }
    // The street cells in ascending order: every element's cell, once (a cell
    // given twice keeps the later element, as STR_ELEMENT_OF_CELL does).
    for (int e = 1; e <= st.STREET_ELEMENT_COUNT; ++e) {
        const int cell = st.IGRIDN(e);
        // If elements 2 and 5 both name cell 40, the map holds 5, so element 2 is skipped and 40
        // is listed once.
        if (street_of(cell) == e) st.STR_CELLS_ASCENDING.push_back(cell);
    }
    std::sort(st.STR_CELLS_ASCENDING.begin(), st.STR_CELLS_ASCENDING.end());
}

void street_starting_values(Model& m) {
    StreetState& st = m.street;
    // STR_STA raises the coefficient from here by 0.0001 per passed test, up to 0.05 above the
    // Courant number and at most 1.
    st.STR_COURANT_COEF.fill(m.control.STR_COURANT_NUMBER);
    st.STR_FAIL_REPEATS.fill(1);
    for (int e = 1; e <= st.STREET_ELEMENT_COUNT && st.STR_MANNING_N_MAX.holds(e); ++e) {
        // With the maximum starting at the n as read, STR_STA notes a new maximum and its time
        // only when n rises above that value.
        st.STR_MANNING_N_MAX(e) = st.STR_MANNING_N_ORIG(e);
    }
}

}  // namespace rivula::channel
