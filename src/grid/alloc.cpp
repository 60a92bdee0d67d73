// The per-cell tables of the grid, the floodplain and the display, in the
// order the model state declares them.
#include "grid/alloc.h"

#include <cstddef>

#include "common/table_sizing.h"
#include "model/model.h"

namespace rivula {

// Takes every row count from GRID_ELEMENT_COUNT, so that count must be known before the call, and
// the call must come before anything stores cell data in these tables. FIND_NEIGHBORS writes into
// NEIGHBOR without sizing it, and GRIDGEO cuts its cell range to the shortest of the count, CELL_X
// and CELL_Y, so a table left short here would silently drop cells there.
void size_grid_tables(Model& m) {
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    const ControlState& c = m.control;
    GridState& g = m.grid;
    FloodplainState& fp = m.floodplain;
    DisplayState& disp = m.display;
    InfilState& inf = m.infil;

    // ---- tables of every run
    fp.CELL_TOL.assign(n);
    fp.OVR_SHALLOWN.assign(n);
    fp.OVR_EVAC_TOL_SET.assign(n);
    fp.OVR_SURFACE_AREA.assign(n);
    // A second argument of 8 gives one column per direction: 1 to 4 are the sides north, east,
    // south and west, 5 to 8 the diagonals.
    fp.OVR_FLOW_WIDTH_DIR.assign(n, 8);
    fp.OVR_SURFACE_AREA_ORIG.assign(n);
    fp.OVR_FREE_AREA_FRACTION.assign(n);
    g.CELL_X.assign(n);
    g.CELL_Y.assign(n);
    fp.OVR_COURANT.assign(n);
    fp.OVR_COURANT_DT.assign(n);
    fp.OVR_ROUTING_DEPTH.assign(n);
    fp.OVR_EVAC_COUNT.assign(n);
    fp.OVR_MANNING_N_ORIG.assign(n);
    fp.OVR_N_MAX_VALUE.assign(n);
    fp.OVR_N_MAX.assign(n);
    // All 8 columns are needed although the search fills only 1 to 4: FINDNQ derives 5 to 8 from
    // them and returns without doing anything when there are fewer columns.
    g.NEIGHBOR.assign(n, 8);
    fp.OVR_DEPTH.assign(n);
    fp.CELL_VOLUME.assign(n);
    g.CELL_ELEV.assign(n);
    g.CELL_ELEV_INPUT.assign(n);
    fp.OVR_MANNING_N.assign(n);
    fp.MULTCHN_OVERFLOW_N.assign(n);
    fp.OVR_VOLUME_CHANGE.assign(n);
    fp.OVR_NEW_DEPTH.assign(n);
    fp.OVR_FROUDE.assign(n);
    fp.OVR_INFLOW_STEP_VOLUME.assign(n);
    fp.OVR_WSE.assign(n);
    fp.OVR_FROUDE_LIMIT.assign(n);
    fp.OVR_OUTFLOW_NODE.assign(n);
    fp.OVR_STAGE_NODE.assign(n);
    fp.OVR_Q_DIR.assign(n, 8);
    fp.OVR_V_DIR.assign(n, 8);
    fp.OVR_VELOCITY_PREV.assign(n, 8);
    fp.OVR_OUTFLOW_VELOCITY.assign(n);
    fp.OVR_QNET_CUM.assign(n);
    fp.OVR_VELOCITY.assign(n);
    fp.OVR_RESOLVED_VX.assign(n);
    fp.OVR_RESOLVED_VY.assign(n);
    // Starts at 0 like the others, but its working start value is 1.0, which WRF_FILL_LOOP writes
    // over the whole table.
    fp.WRF.assign(n, 8);
    fp.OVR_DT_DECREASE_COUNT.assign(n);
    // Five points per cell for a four-cornered outline: the fifth repeats the first so that the
    // drawn polygon closes. GRIDGEO sizes the table again if its shape differs from n by 5.
    disp.DISPLAY_CELL_POLY_X.assign(n, 5);
    disp.DISPLAY_CELL_POLY_Y.assign(n, 5);
    disp.DISPLAY_ZOOM_X.assign(n);
    disp.DISPLAY_ZOOM_Y.assign(n);
    disp.DISPLAY_ZOOM_WSE.assign(n);
    fp.OVR_INFLOW_KIND.assign(n);
    fp.INFLOW_NODE_FLAG.assign(n);
    fp.OVR_DEPTH_FAIL_COUNT.assign(n);
    fp.OVR_COURANT_FAIL_COUNT.assign(n);
    fp.OVR_REPEAT_COUNT.assign(n);
    fp.OVR_ROUTING_WSE.assign(n);
    fp.OVR_QFP_WSE.assign(n);
    fp.OVR_RESERVOIR_CELL.assign(n);
    // The neighbour search works on a spatial hash of its own and needs none of
    // the per-cell search tables (found counts, window bounds).
    fp.OVR_IFACE_SIDE_SET.assign(n, 8);
    // Holds interface numbers, which start at 1, so the initial 0 reads as a side without an
    // interface.
    fp.OVR_IFACE_OF_SIDE.assign(n, 8);
    fp.OVR_STORAGE_CELL.assign(n);
    fp.OVR_STORAGE_TABLE.assign(n);

    // ---- floodway tables (FLOODWAY_SWITCH 1)
    size_if(c.FLOODWAY_SWITCH == 1, fp.OVR_FLOODWAY_LEVEL, n);

    // The per-cell initialisation gives every cell its rain area in every run.
    fp.OVR_RAIN_AREA.assign(n);

    fp.OVR_N_RATE.assign(n);

    // ---- tables of every run, continued
    disp.DISPLAY_DEPTH.assign(n);
    disp.DISPLAY_CELL_X.assign(n);
    disp.DISPLAY_CELL_Y.assign(n);
    disp.DISPLAY_VEC_DX.assign(n);
    disp.DISPLAY_VEC_DY.assign(n);
    disp.DISPLAY_VEC_TIP_X.assign(n);
    disp.DISPLAY_VEC_TIP_Y.assign(n);
    disp.DISPLAY_CELL_COLOUR.assign(n);
    fp.OVR_SUPER_COUNT.assign(n);
    fp.OVR_FROUDE_MAX.assign(n);
    fp.OVR_FROUDE_MAX_DEPTH.assign(n);
    fp.OVR_FROUDE_MAX_TIME.assign(n);
    fp.OVR_FLOW_AREA_DIR.assign(n, 8);
    fp.OVR_SED_FLOW_WIDTH_DIR.assign(n, 8);
    fp.OVR_DIR_N.assign(n, 8);
    fp.OVR_QSUM.assign(n);
    fp.OVR_NEW_VOLUME.assign(n);
    fp.OVR_EFFECTIVE_AREA.assign(n);
    fp.OVR_AVAILABLE_VOLUME.assign(n);
    fp.OVR_COURANT_SPEED.assign(n);
    fp.OVR_N_REL_CHANGE.assign(n);
    fp.OVR_CELERITY.assign(n);
    inf.INFIL_AREA.assign(n);
    fp.OVR_DIVERT_VOLUME.assign(n);
    fp.INFLOW_DIVERT_CELL_VOLUME.assign(n);
}

}  // namespace rivula
