#include "floodplain/sources.h"

#include <algorithm>
#include <cstddef>

#include "common/table_sizing.h"
#include "floodplain/evaporation.h"
#include "floodplain/inflow.h"
#include "floodplain/infiltration.h"
#include "floodplain/mudflow_pass.h"
#include "floodplain/outflow_nodes.h"
#include "floodplain/rainfall.h"
#include "model/model.h"

namespace rivula {

namespace {

constexpr std::size_t PARALLEL_MIN_ELEMENTS = 4096;  // smaller loops run on the calling thread

template <class T>
void ensure(Table<T>& t, std::size_t n, const T& value = T()) {
    if (t.size() < n) t.resize(n, value);
}

}  // namespace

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
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    const ControlState& c = m.control;
    if (c.IRAIN == 1) {
        ensure(m.rain.RAIN_STEP_DEPTH, cells);
        ensure(m.rain.RAIN_STEP_DEPTH_IN, cells);
        ensure(m.rain.RAIN_INTERCEPT_STEP, cells);
        ensure(m.rain.RAIN_INTERCEPT_CUM, cells);
        ensure(m.rain.RAIN_INTERCEPT_CAP, cells);
        ensure(m.rain.RAINARF, cells, 1.0);
        ensure(m.floodplain.OVR_RAIN_AREA, cells, static_cast<double>(m.grid.CELL_SIZE * m.grid.CELL_SIZE));
    }
    if (c.INFIL == 1) {
        ensure(m.infil.INFIL_CUM, cells);
        ensure(m.infil.INFIL_CUM_VOLUME, cells);
        ensure(m.infil.INFIL_FP_STEP_LOSS, cells);
        ensure(m.infil.INFIL_STEP_LOSS, cells);
    }
    const auto in_nodes = static_cast<std::size_t>(std::max(m.inflow.INFLOW_FP_NODE_COUNT, 0));
    ensure(m.inflow.INFLOW_Q, in_nodes);
    ensure(m.inflow.INFLOW_DIVERT_REQ, in_nodes);
    ensure(m.inflow.INFLOW_DIVERT_RATE, in_nodes);
    ensure(m.inflow.INFLOW_NODE_STEP_VOL, in_nodes);
    const auto out_nodes = static_cast<std::size_t>(std::max(m.outflow.OUTFLOW_NODE_COUNT, 0));
    ensure(m.outflow.OUTFLOW_NODE_Q, out_nodes);
    ensure(m.outflow.OUTFLOW_STEP_VOL, out_nodes);
    ensure(m.outflow.OUTFLOW_WATER_VOL, out_nodes);
    ensure(m.outflow.OUTFLOW_NODE_CONC, out_nodes);
    ensure(m.outflow.MAX_OUTFLOW_Q, out_nodes);
    ensure(m.outflow.MAX_OUTFLOW_Q_TIME, out_nodes);
    if (m.outflow.STAGE_BC_COUNT > 0) {
        ensure(m.outflow.OVR_STAGE_DEPTH_PREV, cells);
        ensure(m.outflow.TIMESTAGE_FP_WSE, static_cast<std::size_t>(m.outflow.STAGE_BC_COUNT));
    }
}

void update_interception(Model& m) {
    RainState& r = m.rain;
    const std::size_t n = std::min({r.RAIN_INTERCEPT_CAP.size(), r.RAIN_INTERCEPT_CUM.size(), r.RAIN_INTERCEPT_STEP.size()});
    double* cum = r.RAIN_INTERCEPT_CUM.data();
    const double* cap = r.RAIN_INTERCEPT_CAP.data();
    const double* step = r.RAIN_INTERCEPT_STEP.data();
#pragma omp parallel for schedule(static) if (n >= PARALLEL_MIN_ELEMENTS)
    for (std::size_t i = 0; i < n; ++i) {
        if (!(cap[i] > 0.0)) continue;
        if (cum[i] < cap[i]) cum[i] += step[i];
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

void FloodplainSources::bind() {
    Model& m = m_;
    on = {};
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    const ControlState& c = m.control;

    const bool rain = c.IRAIN == 1 && m.rain.RAIN_STEP_DEPTH.size() >= cells &&
                      m.floodplain.OVR_RAIN_AREA.size() >= cells && m.floodplain.OVR_VOLUME_CHANGE.size() >= cells;
    if (rain) {
        rain_view_ = ovr_rain_view(m);
        rain_params_ = ovr_rain_params(m);
        on.rain = true;
    }

    bool withdrawals = false;
    for (int k = 1; k <= std::min<int>(m.inflow.INFLOW_FP_NODE_COUNT, static_cast<int>(m.inflow.INFLOW_NODE_TYPE.size())); ++k) {
        const int type = m.inflow.INFLOW_NODE_TYPE(k);
        if (type == INFLOW_TYPE_WITHDRAWAL || type == INFLOW_TYPE_WITHDRAWAL_2) withdrawals = true;
    }
    if (withdrawals) {
        // The cell loop starts from the cells' volume change when the rain seeded it.
        seeded_ = rain;
        on.cell_sources = true;
    }

    on.update_outflow_nodes = m.outflow.OUTFLOW_NODE_COUNT > 0;
    on.update_losses = c.IRAIN == 1 || c.INFIL != 0 || c.EVAP_SWITCH == 1;
    on.update_components = m.outflow.STAGE_BC_COUNT > 0;
    if (c.MUD == 1) {
        mud_ = sediment::mudflow_rheology_of(m);
        on.mudflow_velocity = true;
        on.update_components = true;
    }
    if (levees_ != nullptr && c.LEVEE_SWITCH == 1) {
        on.prepare_step = levees_->on.prepare_step;
        on.levee_structure = levees_->on.levee_structure;
        on.levees = levees_->on.levees;
        on.after_discharge = levees_->on.after_discharge;
        on.update_components = on.update_components || levees_->on.update_components;
    }
}

void FloodplainSources::rain(int cell) const { floodplain::OVR_RAIN(cell, rain_view_, rain_params_); }

void FloodplainSources::cell_sources(int cell, double& qsum) const {
    if (withdrawal_cell(m_, cell)) OVR_FLOWDIV(m_, cell, qsum, seeded_);
}

void FloodplainSources::update_outflow_nodes() const { update_outflow_node_discharges(m_); }
void FloodplainSources::update_losses() const { rivula::update_losses(m_); }
double FloodplainSources::mudflow_velocity(int /*k*/, double cv, float n, double D, double S, double& mud_n) const {
    return sediment::MUDCALFP(mud_, cv, n, D, S, mud_n);
}

void FloodplainSources::update_components() const {
    if (m_.control.MUD == 1) floodplain_mudflow_pass(m_);
    if (m_.outflow.STAGE_BC_COUNT > 0) update_time_stage_cells(m_);
    if (levees_ != nullptr && levees_->on.update_components && m_.control.LEVEE_SWITCH == 1) levees_->update_components();
}

}  // namespace rivula
