/*
 * Connects the floodplain router to the routines that add or remove water, and sizes the tables
 * those routines use. Tables are sized first; bind() then turns switches and table sizes into the
 * flags in "on" and captures the views and parameters that the forwarding methods hand on. Most
 * methods here are thin: they pass the model or a captured view to a free function, or pass the
 * call to the attached levee and structure hooks. Since one flag can be raised by several
 * components, the shared methods test again which component applies. The views refer to model
 * storage, so bind() must run before the methods that use them.
 */
#include "floodplain/sources.h"

#include <algorithm>
#include <cstddef>

#include "common/parallel.h"
#include "common/table_sizing.h"
#include "floodplain/evaporation.h"
#include "floodplain/inflow.h"
#include "floodplain/infiltration.h"
#include "floodplain/multchn_cells.h"
#include "floodplain/multchn_update.h"
#include "floodplain/mudflow_pass.h"
#include "floodplain/sediment_bed_pass.h"
#include "floodplain/outflow_nodes.h"
#include "floodplain/rainfall.h"
#include "model/model.h"

namespace rivula {

void size_floodplain_sources(Model& m) {
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    const ControlState& c = m.control;
    InfilState& inf = m.infil;
    RainState& rain = m.rain;
    const bool infiltration = c.INFIL == 1;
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
    size_if(infiltration, inf.OVR_NO_INFIL, n);

    const bool rainfall = c.IRAIN == 1;
    size_if(rainfall, rain.RAIN_STEP_DEPTH, n);
    size_if(rainfall, rain.RAINARF_CELL, n);
    size_if(rainfall, rain.RAINARF, n);
    size_if(rainfall, rain.RAINARF_SHIFT, n);
    size_if(rainfall, rain.RAIN_STEP_DEPTH_IN, n);
    size_if(rainfall, rain.RAIN_INTERCEPT_STEP, n);
    size_if(rainfall, rain.RAIN_INTERCEPT_CUM, n);
    size_if(infiltration || rainfall, rain.RAIN_INTERCEPT_CAP, n);
}

void prepare_floodplain_sources(Model& m) {
    // Counts are raised to at least 0 before the cast, because a negative int turned into size_t
    // would ask for an enormous table.
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    const ControlState& c = m.control;
    if (c.IRAIN == 1) {
        ensure_at_least(m.rain.RAIN_STEP_DEPTH, cells);
        ensure_at_least(m.rain.RAIN_STEP_DEPTH_IN, cells);
        ensure_at_least(m.rain.RAIN_INTERCEPT_STEP, cells);
        ensure_at_least(m.rain.RAIN_INTERCEPT_CUM, cells);
        ensure_at_least(m.rain.RAIN_INTERCEPT_CAP, cells);
        ensure_at_least(m.rain.RAINARF, cells, 1.0);
        // The square is formed in CELL_SIZE's own type and widened afterwards; widening first
        // could change the last digits if that type is narrower than double.
        ensure_at_least(m.floodplain.OVR_RAIN_AREA, cells, static_cast<double>(m.grid.CELL_SIZE * m.grid.CELL_SIZE));
    }
    if (c.INFIL == 1) {
        ensure_at_least(m.infil.INFIL_CUM, cells);
        ensure_at_least(m.infil.INFIL_CUM_VOLUME, cells);
        ensure_at_least(m.infil.INFIL_FP_STEP_LOSS, cells);
        ensure_at_least(m.infil.INFIL_STEP_LOSS, cells);
    }
    // The node tables below depend only on their counts, not on the rain or infiltration switches;
    // a count of 0 asks for 0 entries.
    const auto in_nodes = static_cast<std::size_t>(std::max(m.inflow.INFLOW_FP_NODE_COUNT, 0));
    ensure_at_least(m.inflow.INFLOW_Q, in_nodes);
    ensure_at_least(m.inflow.INFLOW_DIVERT_REQ, in_nodes);
    ensure_at_least(m.inflow.INFLOW_DIVERT_RATE, in_nodes);
    ensure_at_least(m.inflow.INFLOW_NODE_STEP_VOL, in_nodes);
    const auto out_nodes = static_cast<std::size_t>(std::max(m.outflow.OUTFLOW_NODE_COUNT, 0));
    ensure_at_least(m.outflow.OUTFLOW_NODE_Q, out_nodes);
    ensure_at_least(m.outflow.OUTFLOW_STEP_VOL, out_nodes);
    ensure_at_least(m.outflow.OUTFLOW_WATER_VOL, out_nodes);
    ensure_at_least(m.outflow.OUTFLOW_NODE_CONC, out_nodes);
    ensure_at_least(m.outflow.MAX_OUTFLOW_Q, out_nodes);
    ensure_at_least(m.outflow.MAX_OUTFLOW_Q_TIME, out_nodes);
    // Stage boundaries need two shapes of table: the previous depth is kept per cell, the water
    // surface per boundary.
    if (m.outflow.STAGE_BC_COUNT > 0) {
        ensure_at_least(m.outflow.OVR_STAGE_DEPTH_PREV, cells);
        ensure_at_least(m.outflow.TIMESTAGE_FP_WSE, static_cast<std::size_t>(m.outflow.STAGE_BC_COUNT));
    }
}

void update_interception(Model& m) {
    RainState& r = m.rain;
    // The shortest table sets the range, so if one of the three is still empty the loop makes no
    // pass. Each pass writes only its own cell, so the threads need no ordering.
    const std::size_t n = std::min({r.RAIN_INTERCEPT_CAP.size(), r.RAIN_INTERCEPT_CUM.size(), r.RAIN_INTERCEPT_STEP.size()});
    double* cum = r.RAIN_INTERCEPT_CUM.data();
    const double* cap = r.RAIN_INTERCEPT_CAP.data();
    const double* step = r.RAIN_INTERCEPT_STEP.data();
#pragma omp parallel for schedule(static) if (n >= PARALLEL_MIN_ELEMENTS)
    for (std::size_t i = 0; i < n; ++i) {
        // Written as a negated test so that a NaN capacity is skipped together with zero and
        // negative ones; such cells keep their cumulative value.
        if (!(cap[i] > 0.0)) continue;
        if (cum[i] < cap[i]) cum[i] += step[i];
        // Cuts off the overshoot of the last addition: with a capacity of 0.10, a total of 0.08
        // and a step of 0.05, the sum 0.13 becomes 0.10. A total that was already above the
        // capacity is also brought down to it.
        cum[i] = std::min(cum[i], cap[i]);
    }
}

void update_losses(Model& m) {
    const ControlState& c = m.control;
    if (c.IRAIN == 1) update_interception(m);
    if (c.INFIL != 0) infiltrate_floodplain(m);
    if (c.IRAIN == 1 && m.rain.RAINCELL_SWITCH == 1) m.rain.RAIN_STEP_DEPTH.fill(0.0);
    if (c.EVAP_SWITCH == 1) evaporate_floodplain(m);
}

namespace {

// The cell tables of the gully and gutter interfaces, as they are in the model.
floodplain::MultchnCellsView multchn_cells_view(Model& m) {
    auto& mc = m.multchn;
    auto& fp = m.floodplain;
    // The view points into the model's tables and copies none of them, so resizing a table after
    // this leaves the view stale until the next bind().
    floodplain::MultchnCellsView v;
    v.MULTCHN_FLAG = mc.MULTCHN_FLAG.span();
    v.GUTTER_SIDE_IFACE = {mc.GUTTER_SIDE_IFACE.data(), mc.GUTTER_SIDE_IFACE.size()};
    v.MULTCHN_LINK_CELL = {mc.MULTCHN_LINK_CELL.data(), mc.MULTCHN_LINK_CELL.size()};
    v.OVR_DEPTH = fp.OVR_DEPTH.span();
    v.MULTCHN_DEPTH = mc.MULTCHN_DEPTH.span();
    v.MULTCHN_BANKFULL_DEPTH = mc.MULTCHN_BANKFULL_DEPTH.span();
    v.CELL_ELEV = m.grid.CELL_ELEV.span();
    v.OVR_SURFACE_AREA = fp.OVR_SURFACE_AREA.span();
    v.OVR_FLOW_WIDTH_DIR = {fp.OVR_FLOW_WIDTH_DIR.data(), fp.OVR_FLOW_WIDTH_DIR.size()};
    v.MULTCHN_WIDTH = mc.MULTCHN_WIDTH.span();
    v.steep_option = mc.STEEP_SLOPE_OPTION;
    v.HYDRAULIC_DEPTH_MIN = m.driver.HYDRAULIC_DEPTH_MIN;
    v.CELL_SIZE = m.grid.CELL_SIZE;
    // The step is a length in the model's units: 0.3 in metric runs, which is about the 1.0 foot
    // used otherwise.
    v.widening_step = m.units.metric() ? 0.3 : 1.0;
    v.MULTCHN_N = mc.MULTCHN_N.span();
    v.OVR_MANNING_N = fp.OVR_MANNING_N.span();
    return v;
}

}  // namespace

void FloodplainSources::bind() {
    Model& m = m_;
    // Clears the flags of the previous attempt, since much of what follows only turns flags on;
    // without this a branch whose condition no longer holds would stay active.
    on = {};
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    const ControlState& c = m.control;

    // Rain needs its switch and three tables that cover the whole grid. If one is too short the
    // hook stays off, and the rain view is not taken.
    const bool rain = c.IRAIN == 1 && m.rain.RAIN_STEP_DEPTH.size() >= cells &&
                      m.floodplain.OVR_RAIN_AREA.size() >= cells && m.floodplain.OVR_VOLUME_CHANGE.size() >= cells;
    if (rain) {
        rain_view_ = ovr_rain_view(m);
        rain_params_ = ovr_rain_params(m);
        on.rain = true;
    }

    bool withdrawals = false;
    // Nodes are numbered from 1, and the limit is the smaller of the declared count and the type
    // table's size, so a short table is not read past its end. One withdrawal node of either type
    // is enough.
    for (int k = 1; k <= std::min<int>(m.inflow.INFLOW_FP_NODE_COUNT, static_cast<int>(m.inflow.INFLOW_NODE_TYPE.size())); ++k) {
        const int type = m.inflow.INFLOW_NODE_TYPE(k);
        if (type == INFLOW_TYPE_WITHDRAWAL || type == INFLOW_TYPE_WITHDRAWAL_2) withdrawals = true;
    }
    withdrawals_ = withdrawals;
    if (withdrawals) {
        // The cell loop starts from the cells' volume change when the rain seeded it.
        seeded_ = rain;
        on.cell_sources = true;
    }

    on.update_outflow_nodes = m.outflow.OUTFLOW_NODE_COUNT > 0;
    // These are the same switch tests as in update_losses, so the hook is on exactly when one of
    // its branches would run; keep the two in step.
    on.update_losses = c.IRAIN == 1 || c.INFIL != 0 || c.EVAP_SWITCH == 1;
    // First of several conditions for this flag. The later blocks may raise it but must not lower
    // it, as the components share one hook.
    on.update_components = m.outflow.STAGE_BC_COUNT > 0 || c.MULTCHN_SWITCH == 1;
    // The three channel flags are nested, each needing the tables of the one before plus its own.
    // If MULTCHN_WIDTH is too short, for example, routing_depths stays on while multchn_interface
    // and multchn_cells are off.
    if (c.MULTCHN_SWITCH == 1 && m.multchn.MULTCHN_FLAG.size() >= cells && m.multchn.MULTCHN_DEPTH.size() >= cells) {
        multchn_view_ = multchn_cells_view(m);
        on.routing_depths = true;
        on.multchn_interface = m.multchn.MULTCHN_WIDTH.size() >= cells && m.multchn.MULTCHN_N.size() >= cells &&
                               m.multchn.MULTCHN_BANKFULL_DEPTH.size() >= cells;
        const auto& mc = m.multchn;
        // Gutter tables are required only when gutters are switched on; otherwise this is true and
        // does not hold back multchn_cells.
        const bool gutter_tables = c.GUTTER_SWITCH != 1 || (mc.MULTCHN_GUTTER_VOLUME.size() >= cells &&
                                                            mc.GUTTER_SLOPE.size() >= cells &&
                                                            mc.GUTTER_FULL_DEPTH.size() >= cells);
        on.multchn_cells = on.multchn_interface && mc.MULTCHN_SURFACE_AREA.size() >= cells &&
                           mc.MULTCHN_VOLUME_CHANGE.size() >= cells && mc.MULTCHN_MAX_Q.size() >= cells &&
                           gutter_tables;
    }
    if (c.MUD == 1) {
        // The rheology is captured here and reused by every mudflow_velocity call until the next
        // bind().
        mud_ = sediment::mudflow_rheology_of(m);
        on.mudflow_velocity = true;
        on.update_components = true;
    }
    if (c.ISED == 1) on.update_components = true;
    // The levee object's own flags are copied, so they must be set before this bind() runs.
    // update_components is combined with "or" because a plain copy could erase the request of an
    // earlier block.
    if (levees_ != nullptr && c.LEVEE_SWITCH == 1) {
        on.prepare_step = levees_->on.prepare_step;
        on.levee_structure = levees_->on.levee_structure;
        on.levees = levees_->on.levees;
        on.after_discharge = levees_->on.after_discharge;
        on.update_components = on.update_components || levees_->on.update_components;
    }
    // Must follow the levee block: structures force the shared flags to true, and in the opposite
    // order a false copied from the levees would switch the structure calls off.
    if (structures_ != nullptr && c.HYDSTR_SWITCH == 1) {
        on.prepare_step = true;
        on.levee_structure = true;
        on.after_discharge = true;
        on.structure_nodes = true;
        on.cell_sources = true;
    }
}

void FloodplainSources::prepare_step() const {
    // The levee flag is tested again because the shared flag may be on for structures alone; in
    // that case only the structure call runs.
    if (levees_ != nullptr && levees_->on.prepare_step && m_.control.LEVEE_SWITCH == 1) levees_->prepare_step();
    if (structures_ != nullptr && m_.control.HYDSTR_SWITCH == 1) structures_->prepare_step();
}

// The levee part of an interface first, then the structure part.
void FloodplainSources::levee_structure(floodplain::InterfaceWork& w) const {
    if (levees_ != nullptr && levees_->on.levee_structure && m_.control.LEVEE_SWITCH == 1) {
        levees_->levee_structure(w);
        // An interface that is marked to be skipped after the levee part gets no structure part.
        if (w.skip) return;
    }
    if (structures_ != nullptr && m_.control.HYDSTR_SWITCH == 1) structures_->levee_structure(w);
}

// Both parts can run for the same interface here; unlike levee_structure, no skip test stands
// between them.
void FloodplainSources::after_discharge(floodplain::InterfaceWork& w) const {
    if (levees_ != nullptr && levees_->on.after_discharge && m_.control.LEVEE_SWITCH == 1) levees_->after_discharge(w);
    if (structures_ != nullptr && m_.control.HYDSTR_SWITCH == 1) structures_->after_discharge(w);
}

// Uses the view and parameters captured by bind(), so it may be called only while on.rain is set.
void FloodplainSources::rain(int cell) const { floodplain::OVR_RAIN(cell, rain_view_, rain_params_); }
void FloodplainSources::routing_depths(floodplain::InterfaceWork& w) const {
    floodplain::OVR_PARROUT(w, multchn_view_);
}
// Works on the model itself rather than on the bound view, and adds the run's depth-change
// tolerance to the caller's arguments. Results come back through new_volume, test and the return
// value.
bool FloodplainSources::multchn_continuity(int cell, const double* q_dir, double dq, double floodplain_volume,
                                           double& new_volume, bool& test) const {
    return floodplain::multchn_continuity(m_, cell, q_dir, dq, floodplain_volume, m_.control.DEPTH_CHANGE_TOL,
                                          new_volume, test);
}
void FloodplainSources::multchn_new_depths() const { floodplain::multchn_new_depths(m_); }
void FloodplainSources::multchn_interface(const floodplain::InterfaceWork& w, floodplain::MultchnQfpStage& s) const {
    floodplain::multchn_qfp_stage(w, s, multchn_view_);
}

void FloodplainSources::cell_sources(int cell, double& qsum) const {
    // Structures first, then the withdrawals, which see the volume gathered so far.
    if (structures_ != nullptr && m_.control.HYDSTR_SWITCH == 1) structures_->cell_sources(cell, qsum);
    // withdrawals_ is tested first, so a run without withdrawal nodes avoids the lookup for each
    // cell. seeded_ is read only behind this test, which is why bind() sets it only when there are
    // withdrawals.
    if (withdrawals_ && withdrawal_cell(m_, cell)) OVR_FLOWDIV(m_, cell, qsum, seeded_);
}

void FloodplainSources::update_outflow_nodes() const { update_outflow_node_discharges(m_); }
// The namespace qualifier is required: inside the class the plain name finds this member, which
// takes no argument, and the call would not compile.
void FloodplainSources::update_losses() const { rivula::update_losses(m_); }
// The interface number is not used. The velocity is the return value, and mud_n is passed on by
// reference as a second output.
double FloodplainSources::mudflow_velocity(int /*k*/, double cv, float n, double D, double S, double& mud_n) const {
    return sediment::MUDCALFP(mud_, cv, n, D, S, mud_n);
}

// Each component repeats its own switch test, because the hook runs as soon as any one of them
// asks for it. The calls share the model and run one after another: sediment bed, mudflow,
// channels, stage cells, then levees. Moving one changes the state that the later ones start from.
void FloodplainSources::update_components() const {
    if (m_.control.ISED == 1) floodplain_sediment_bed_pass(m_);
    if (m_.control.MUD == 1) floodplain_mudflow_pass(m_);
    if (m_.control.MULTCHN_SWITCH == 1) floodplain::MULTCHN_UPDATE(m_);
    if (m_.outflow.STAGE_BC_COUNT > 0) update_time_stage_cells(m_);
    if (levees_ != nullptr && levees_->on.update_components && m_.control.LEVEE_SWITCH == 1) levees_->update_components();
}

}  // namespace rivula
