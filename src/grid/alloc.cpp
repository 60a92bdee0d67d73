// ALLOC: per-cell state tables, in the order the model state declares them.
#include "grid/alloc.h"

#include <cstddef>

#include "model/model.h"

namespace rivula {

namespace {

bool on(int s) { return s == 1; }

template <class T>
void size_if(bool active, Table<T>& t, std::size_t n) {
    if (active)
        t.assign(n);
    else
        t.clear();
}

template <class T>
void size_if(bool active, Table2<T>& t, std::size_t n, std::size_t cols) {
    if (active)
        t.assign(n, cols);
    else
        t.clear();
}

}  // namespace

void ALLOC(Model& m) {
    const std::size_t n = m.grid.GRID_ELEMENT_COUNT < 1 ? 0 : static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT);
    const ControlState& c = m.control;
    GridState& g = m.grid;
    FloodplainState& fp = m.floodplain;
    OutputState& out = m.output;
    DisplayState& disp = m.display;
    ChannelState& ch = m.channel;
    StreetState& st = m.street;
    StructureState& hs = m.structures;
    LeveeState& lv = m.levee;
    SedimentState& sed = m.sediment;
    InfilState& inf = m.infil;
    RainState& rain = m.rain;
    GroundwaterState& gw = m.groundwater;

    // ---- tables of every run
    fp.CELL_TOL.assign(n);
    fp.OVR_SHALLOWN.assign(n);
    fp.OVR_EVAC_TOL_SET.assign(n);
    fp.OVR_SURFACE_AREA.assign(n);
    fp.OVR_FLOW_WIDTH_DIR.assign(n, 8);
    fp.OVR_SURFACE_AREA_ORIG.assign(n);
    fp.OVR_FREE_AREA_FRACTION.assign(n);
    lv.BUILDING_COLLAPSE_TYPE.assign(n);
    lv.BUILDING_COLLAPSED.assign(n);
    g.CELL_X.assign(n);
    g.CELL_Y.assign(n);
    fp.OVR_COURANT.assign(n);
    fp.OVR_COURANT_DT.assign(n);
    out.MAX_VEL_DEPTH.assign(n);
    fp.OVR_ROUTING_DEPTH.assign(n);
    out.MAX_DEPTH.assign(n);
    out.MAX_WSE.assign(n);
    fp.OVR_EVAC_COUNT.assign(n);
    fp.OVR_MANNING_N_ORIG.assign(n);
    fp.OVR_N_MAX_VALUE.assign(n);
    fp.OVR_N_MAX.assign(n);
    g.NEIGHBOR.assign(n, 8);
    out.MAX_VEL_DIR.assign(n);
    out.STEP_VEL_DIR.assign(n);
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
    out.MAX_DEPTH_TIME.assign(n);
    out.MAX_VEL_TIME.assign(n);
    fp.OVR_V_DIR.assign(n, 8);
    fp.OVR_VELOCITY_PREV.assign(n, 8);
    out.MAX_DEPTH_VEL.assign(n);
    fp.OVR_OUTFLOW_VELOCITY.assign(n);
    out.SPEC_ENERGY_VEL.assign(n);
    out.MAX_VEL_SIGNED.assign(n);
    out.VELRES_NX.assign(n);
    out.VELRES_NY.assign(n);
    out.STEP_VEL_MAX.assign(n);
    out.TIMDEP_DEPTH.assign(n);
    out.TIMDEP_WSE.assign(n);
    fp.OVR_QNET_CUM.assign(n);
    out.TIMDEP_QRES_MAX.assign(n);
    out.TIMDEP_VEL_MAX.assign(n);
    out.TIMDEP_QRES_DIR.assign(n);
    lv.BUILDING_COLLAPSE_DEPTH.assign(n);
    lv.BUILDING_COLLAPSE_VELOCITY.assign(n);
    out.TIMDEP_VEL_LOC.assign(n);
    out.TIMDEP_SURFACE_EXCHANGE.assign(n);
    out.TIMDEP_X.assign(n);
    out.TIMDEP_Y.assign(n);
    out.TIMDEP_VEL_VECTOR.assign(n, 2);
    fp.OVR_VELOCITY.assign(n);
    fp.OVR_RESOLVED_VX.assign(n);
    fp.OVR_RESOLVED_VY.assign(n);
    out.MAX_RESOLVED_VEL.assign(n);
    out.MAX_RESOLVED_VX.assign(n);
    out.MAX_RESOLVED_VY.assign(n);
    fp.WRF.assign(n, 8);
    fp.OVR_DT_DECREASE_COUNT.assign(n);
    st.STR_DT_DECREASE_COUNT.assign(n);
    ch.CHAN_DT_DECREASE_COUNT.assign(n);
    disp.DISPLAY_CELL_POLY_X.assign(n, 5);
    disp.DISPLAY_CELL_POLY_Y.assign(n, 5);
    disp.DISPLAY_ZOOM_X.assign(n);
    disp.DISPLAY_ZOOM_Y.assign(n);
    disp.DISPLAY_ZOOM_WSE.assign(n);
    out.IMPACT_STEP.assign(n);
    out.MAX_IMPACT.assign(n);
    out.QRES_STEP.assign(n);
    out.VELOUT_N.assign(n);
    out.VELOUT_E.assign(n);
    out.VELOUT_S.assign(n);
    out.VELOUT_W.assign(n);
    out.VELOUT_NE.assign(n);
    out.VELOUT_SE.assign(n);
    out.VELOUT_SW.assign(n);
    out.VELOUT_NW.assign(n);
    out.MAX_STATIC_PRESSURE.assign(n);
    out.MAX_SPECIFIC_ENERGY.assign(n);
    fp.OVR_INFLOW_KIND.assign(n);
    fp.INFLOW_NODE_FLAG.assign(n);
    fp.OVR_DEPTH_FAIL_COUNT.assign(n);
    fp.OVR_COURANT_FAIL_COUNT.assign(n);
    fp.OVR_REPEAT_COUNT.assign(n);
    ch.CHAN_BANK_POOL_SET.assign(n);
    ch.CHAN_BANK_POOL_CELLS.assign(n, 8);
    ch.CHAN_BANK_POOL_OWNER.assign(n);
    ch.CHAN_BANK_POOL_AREA.assign(n);
    fp.OVR_ROUTING_WSE.assign(n);
    fp.OVR_QFP_WSE.assign(n);
    fp.OVR_RESERVOIR_CELL.assign(n);
    // The neighbour search works on a spatial hash of its own and needs none of
    // the per-cell search tables (found counts, window bounds).
    fp.OVR_IFACE_SIDE_SET.assign(n, 8);
    fp.OVR_IFACE_OF_SIDE.assign(n, 8);
    st.STR_IFACE_ELEV_DIFF.assign(n);
    fp.OVR_STORAGE_CELL.assign(n);
    fp.OVR_STORAGE_TABLE.assign(n);
    out.MAX_Q_TIME.assign(n);
    out.MAX_Q.assign(n);
    out.MAX_Q_DIR.assign(n);
    out.MAX_Q_WSE.assign(n);
    out.MAX_Q_DEPTH.assign(n);
    out.MAX_Q_VEL.assign(n);
    out.MAX_Q_BYDIR.assign(n, 8);
    out.MAX_Q_BYDIR_TIME.assign(n, 8);
    out.MAX_QRES_BYDIR.assign(n, 8);
    out.MAX_QRES.assign(n);
    out.MAX_QRES_DIR.assign(n);

    // ---- tables of switched-on components
    const bool channels = on(c.ICHANNEL);
    size_if(channels, ch.CHAN_ELEMENT_OF_CELL, n);
    size_if(channels, ch.CHAN_INTERIOR_CELL, n);
    size_if(channels, ch.CHAN_BANK_SIDE, n);
    size_if(channels, ch.CHAN_LEFT_OF_RIGHT, n);
    size_if(channels, ch.CHAN_LEFT_BANK_OF_CELL, n);

    size_if(on(c.FLOODWAY_SWITCH), fp.OVR_FLOODWAY_LEVEL, n);

    const bool sediment_or_mud = on(c.MUD) || on(c.ISED);
    size_if(sediment_or_mud, sed.OVR_CV, n);
    size_if(sediment_or_mud, sed.MAX_CONC, n);
    size_if(sediment_or_mud, sed.OVR_SED_VOLUME, n);
    size_if(sediment_or_mud, sed.OVR_SED_VOL_CUM, n);
    size_if(sediment_or_mud, sed.OVR_OUTFLOW_SED_Q, n);

    const bool structures = on(c.HYDSTR_SWITCH);
    size_if(structures, hs.HYDSTR_OF_CELL, n);
    size_if(structures, hs.HYDSTR_CELL_KIND, n);
    size_if(structures, hs.HYDSTR_Q, n, 2);
    size_if(structures, hs.HYDSTR_BRIDGE_Q_PREV, n);
    size_if(structures, hs.HYDSTR_V, n, 2);
    size_if(structures, hs.HYDSTR_CELL_ACTIVE, n);

    const bool infiltration = on(c.INFIL);
    size_if(infiltration, inf.INFIL_K, n);
    size_if(infiltration, inf.INFIL_SUCTION, n);
    size_if(infiltration, inf.INFIL_CUM, n);
    size_if(infiltration, inf.INFIL_CUM_VOLUME, n);
    size_if(infiltration, inf.INFIL_FP_STEP_LOSS, n);
    size_if(infiltration, inf.INFIL_STEP_LOSS, n);
    size_if(infiltration, inf.INFIL_STEP_K, n);
    size_if(infiltration, inf.OVR_DEPTH_AFTER_INFIL, n);
    size_if(infiltration, inf.INFIL_CUM_WORK, n);
    size_if(infiltration, inf.INFIL_GA_DISCRIMINANT, n);
    const bool groundwater = infiltration && on(c.IMODFLOW);
    size_if(groundwater, gw.MODFLOW_FP_INFIL_LAST, n);
    size_if(groundwater, gw.MODFLOW_CH_INFIL_LAST, n);
    size_if(infiltration, inf.OVR_NO_INFIL, n);

    const bool mudflow = on(c.MUD);
    size_if(mudflow, sed.OVR_MUD_CV, n);
    size_if(mudflow, sed.OVR_MUD_WATER_VOLUME, n);

    size_if(on(c.STREET_SWITCH), st.STR_ELEMENT_OF_CELL, n);
    size_if(on(c.LEVEE_SWITCH), lv.LEVEE_OF_CELL, n);

    const bool rainfall = on(c.IRAIN);
    size_if(rainfall, rain.RAIN_STEP_DEPTH, n);
    size_if(rainfall, rain.RAINARF_CELL, n);
    size_if(rainfall, rain.RAINARF, n);
    size_if(rainfall, rain.RAINARF_SHIFT, n);
    size_if(rainfall, rain.RAIN_STEP_DEPTH_IN, n);
    size_if(rainfall, rain.RAIN_INTERCEPT_STEP, n);
    size_if(rainfall, rain.RAIN_INTERCEPT_CUM, n);
    size_if(infiltration || rainfall, rain.RAIN_INTERCEPT_CAP, n);
    // The per-cell initialisation gives every cell its rain area in every run.
    fp.OVR_RAIN_AREA.assign(n);
    size_if(sediment_or_mud, sed.OVR_SED_Q_DIR, n, 8);

    fp.OVR_N_RATE.assign(n);

    const bool sediment = on(c.ISED);
    size_if(sediment, sed.OVR_SED_BED_CHANGE, n);
    size_if(sediment, sed.CELL_ELEV_INITIAL, n);
    size_if(sediment, sed.OVR_SED_MAX_DEPOSIT, n);
    size_if(sediment, sed.OVR_SED_MAX_SCOUR, n);
    size_if(sediment, sed.OVR_RIGID_BED, n);
    size_if(sediment, sed.OVR_SED_BANK_CELL, n);

    // ---- tables of every run, continued
    disp.DISPLAY_DEPTH.assign(n);
    disp.DISPLAY_CELL_X.assign(n);
    disp.DISPLAY_CELL_Y.assign(n);
    disp.DISPLAY_VEC_DX.assign(n);
    disp.DISPLAY_VEC_DY.assign(n);
    disp.DISPLAY_VEC_TIP_X.assign(n);
    disp.DISPLAY_VEC_TIP_Y.assign(n);
    disp.DISPLAY_CELL_COLOUR.assign(n);
    out.TIME_TWOFT.assign(n);
    out.TIME_ONEFT.assign(n);
    out.TIME_TO_PEAK.assign(n);
    out.TIME_TWOFT_FLAG.assign(n);
    out.TIME_ONE_FT_SET.assign(n);
    out.FLOODTIME_FLAG.assign(n);
    out.CHAN_FLOODED.assign(n);
    out.DEFLOOD_TIME_SET.assign(n);
    out.CHAN_DEFLOODED.assign(n);
    out.FLOODTIME.assign(n);
    out.FLOODTIME_CHAN.assign(n);
    out.DEFLOOD_TIME.assign(n);
    out.DEFLOOD_TIME_CHAN.assign(n);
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
