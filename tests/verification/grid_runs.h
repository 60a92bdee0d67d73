// Floodplain runs on grids built in code: the sources and sinks set up on a
// rectangular grid of the floodplain test harness, and a run through the
// driver's time loop with the routines of a real run.
#pragma once

#include <sstream>
#include <utility>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/time_loop.h"
#include "floodplain/inflow.h"
#include "floodplain/sources.h"
#include "harness.h"
#include "platform/ui/headless_ui.h"

namespace rivula::testing {

// Uniform rain of `inches_per_hour` from time 0 on (a straight cumulative curve
// over `hours`), with an interception capacity in ft.
inline void set_uniform_rain(Model& m, double inches_per_hour, double hours, double intercept_ft) {
    const auto n = static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT);
    m.control.IRAIN = 1;
    RainState& r = m.rain;
    r.RTT = inches_per_hour * hours;
    r.RAIN_DISTRIB.assign(2000, 2, 0.0);
    r.RAIN_DISTRIB(2, 1) = hours;
    r.RAIN_DISTRIB(2, 2) = 1.0;
    r.RAIN_DISTRIB_NPTS = 2;
    r.RAINARF.assign(n, 1.0);
    r.RAIN_STEP_DEPTH.assign(n, 0.0);
    r.RAIN_STEP_DEPTH_IN.assign(n, 0.0);
    r.RAIN_INTERCEPT_STEP.assign(n, 0.0);
    r.RAIN_INTERCEPT_CUM.assign(n, 0.0);
    r.RAIN_INTERCEPT_CAP.assign(n, intercept_ft);
    m.floodplain.OVR_RAIN_AREA.assign(n, static_cast<double>(m.grid.CELL_SIZE * m.grid.CELL_SIZE));
}

// Green-Ampt on every cell: conductivity in in/hr, suction in inches, a moisture deficit.
inline void set_green_ampt(Model& m, double k_in_hr, double suction_in, double deficit) {
    const auto n = static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT);
    m.control.INFIL = 1;
    InfilState& s = m.infil;
    s.INFMETHOD = 1;
    s.INFIL_K.assign(n, k_in_hr / 43200.0);
    s.INFIL_SUCTION.assign(n, suction_in / 12.0);
    s.INFIL_MOISTURE_DEFICIT.assign(n, deficit);
    s.INFIL_PERVIOUS_FRACTION.assign(n, 1.0);
    s.INFIL_AREA = m.floodplain.OVR_SURFACE_AREA;
    s.INFIL_STOP.assign(n, 0);
    s.SOIL_DEPTH.assign(n, 0.0f);
    s.INFIL_DEPTH.assign(n, 0.0);
    s.OVR_NO_INFIL.assign(n, 0);
}

// Floodplain inflow nodes: (cell, type, rows of time in hours and value).
struct NodeData {
    int cell = 0;
    int type = INFLOW_TYPE_HYDROGRAPH;
    std::vector<std::pair<double, double>> rows;
};

inline void set_inflow_nodes(Model& m, const std::vector<NodeData>& nodes) {
    InflowState& in = m.inflow;
    const auto count = nodes.size();
    std::size_t rows = 1;
    for (const NodeData& s : nodes) rows = std::max(rows, s.rows.size());
    in.INFLOW_FP_NODE_COUNT = static_cast<int>(count);
    in.KHIN.assign(count);
    in.INFLOW_NODE_TYPE.assign(count);
    in.INFLOW_NPTS.assign(count);
    in.INFLOW_HYD.assign(count, rows, 2, 0.0);
    in.INFLOW_DIVERT_TABLE.assign(count, rows, 2, 0.0);
    for (std::size_t k = 1; k <= count; ++k) {
        const NodeData& s = nodes[k - 1];
        in.KHIN(static_cast<long>(k)) = s.cell;
        in.INFLOW_NODE_TYPE(static_cast<long>(k)) = s.type;
        in.INFLOW_NPTS(static_cast<long>(k)) = static_cast<int>(s.rows.size());
        m.floodplain.OVR_INFLOW_KIND(s.cell) = s.type + 1;
        auto& table = (s.type == INFLOW_TYPE_HYDROGRAPH || s.type == INFLOW_TYPE_HYDROGRAPH_2) ? in.INFLOW_HYD
                                                                                              : in.INFLOW_DIVERT_TABLE;
        for (std::size_t j = 1; j <= s.rows.size(); ++j) {
            table(static_cast<long>(k), static_cast<long>(j), 1) = s.rows[j - 1].first;
            table(static_cast<long>(k), static_cast<long>(j), 2) = s.rows[j - 1].second;
        }
    }
}

// Floodplain outflow nodes: `marked` cells carry OVR_OUTFLOW_NODE; `listed` are
// further node cells (the cells of withdrawal nodes).
inline void set_outflow_nodes(Model& m, const std::vector<int>& marked, const std::vector<int>& listed = {}) {
    OutflowState& o = m.outflow;
    o.OUTFLOW_NODE_COUNT = static_cast<int>(marked.size() + listed.size());
    o.OUTFLOW_NODE_CELL.assign(static_cast<std::size_t>(o.OUTFLOW_NODE_COUNT));
    int k = 0;
    for (int c : marked) {
        o.OUTFLOW_NODE_CELL(++k) = c;
        m.floodplain.OVR_OUTFLOW_NODE(c) = 1;
    }
    for (int c : listed) o.OUTFLOW_NODE_CELL(++k) = c;
}

// Runs the driver's time loop to `hours` with the hooks of a real run; the starting
// water is the water on the cells. Returns how the loops ended.
inline LoopEnd run_to(Model& m, double hours, double output_interval = 0.25) {
    prepare_floodplain_sources(m);
    double start = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        if (m.floodplain.OVR_OUTFLOW_NODE(c) != 1) start += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    }
    m.driver.STARTING_WS_VOLUME = start;
    m.clock.SIMUL = hours;
    m.clock.OUTPUT_INTERVAL = output_interval;
    m.clock.NEXT_OUTPUT_TIME = output_interval;
    std::ostringstream out, err;
    ui::HeadlessUi ui(out, err);
    driver::DefaultHooks hooks;
    return driver::run_time_loop(m, ui, hooks);
}

}  // namespace rivula::testing
