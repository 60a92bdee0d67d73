#include "levee/levee_tables.h"

#include "common/table_sizing.h"
#include "model/model.h"

#include <algorithm>

namespace rivula::levee {

void size_levee_tables(Model& m) {
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    LeveeState& lv = m.levee;
    lv.BUILDING_COLLAPSE_TYPE.assign(n);
    lv.BUILDING_COLLAPSED.assign(n);
    lv.BUILDING_COLLAPSE_DEPTH.assign(n);
    lv.BUILDING_COLLAPSE_VELOCITY.assign(n);
    size_if(m.control.LEVEE_SWITCH == 1, lv.LEVEE_OF_CELL, n);
}

namespace {
constexpr float WEIR_COEF_ENGLISH = 3.09f;
constexpr float WEIR_COEF_METRIC = 1.7f;
constexpr double OVERTOP_Q_MAX_START = 1.0e-5;
}  // namespace

void allocate_levee_tables(Model& m) {
    auto& lv = m.levee;
    const auto n = static_cast<std::size_t>(lv.LEVEE_COUNT);
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    const bool metric = m.units.UNITS_SWITCH != 0;
    lv.LEVEE_GRID.assign(n, 0);
    lv.LEVEE_OVERTOP_REPORT.assign(n, 0);
    lv.LEVEE_OVERTOP_Q.assign(n, 0.0);
    lv.LEVEE_OVERTOP_Q_MAX.assign(n, OVERTOP_Q_MAX_START);
    lv.LEVEE_OVERTOP_Q_MAX_TIME.assign(n, 0.0);
    lv.LEVEE_WEIR_COEF.assign(n, static_cast<double>(metric ? WEIR_COEF_METRIC : WEIR_COEF_ENGLISH));
    lv.LEVEE_SIDE.assign(n, 8, 0);
    lv.LEVEE_CREST_ELEV.assign(n, 8, 0.0f);
    lv.LEVEE_SIDE_STANDING.assign(n, 8, 1);
    lv.LEVEE_OVERTOP_Q_DIR.assign(n, 8, 0.0);
    lv.LEVEE_BREACH_BASE_ELEV.assign(n, 8, 0.0f);
    lv.LEVEE_BREACH_WIDTH.assign(n, 8, 0.0);
    lv.LEVEE_OVERTOP_LOGGED.assign(n, 8, 0);
    lv.LEVEE_OVERTOPPED_SIDE.assign(cells, 8, 0);
    lv.LEVEE_DEFICIT_CLASS.assign(cells, 0);
    lv.LEVEE_OF_CELL.assign(cells, 0);
    if (lv.LEVEE_FAILURE_SWITCH <= 0) return;
    lv.LEVEE_FAIL_SIDE.assign(n, 8, 0);
    lv.LEVEE_FAIL_DIR.assign(n, 8, 0);
    lv.LEVEE_BREACH_ELEV.assign(n, 8, 0.0);
    lv.LEVEE_FAIL_DURATION.assign(n, 8, 0.0f);
    lv.LEVEE_BREACH_MAX_WIDTH.assign(n, 8, 0.0f);
    lv.LEVEE_FAIL_VRATE.assign(n, 8, 0.0f);
    lv.LEVEE_FAIL_HRATE.assign(n, 8, 0.0f);
    lv.LEVEE_FAIL_HRATE_INPUT.assign(n, 8, 0.0f);
    lv.LEVEE_BREACH_FLOW_WIDTH.assign(n, 8, 0.0);
    lv.LEVEE_SIDE_FAILED.assign(n, 8, 0);
    lv.LEVEE_SIDE_COLLAPSED.assign(n, 8, 0);
    lv.BREACH_Q.assign(n, 8, 0.0);
    lv.LEVEE_FAIL_GRID.assign(n, 0);
    lv.BREACH_LEVEE_OF_CELL.assign(cells, 0);
    lv.LEVEE_BREACHED_SIDE.assign(cells, 8, 0);
    m.output.ARRIVAL_FROM_FAILURE = 0;
    lv.LEVEE_OUT_OPEN = 0;
    m.reservoir.RESERVOIR_LEVEE_ELEV = 0.0;
}

void start_levee_run(Model& m) {
    m.levee.BUILDING_COLLAPSED.fill(0);
    m.levee.LEVEE_OVERTOP_LOGGED.fill(0);  // no levee side overtopped yet
}

}  // namespace rivula::levee
