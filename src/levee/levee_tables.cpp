/*
 * Gives the levee tables their sizes and starting values in stages that must run in order. The
 * per-cell tables come first, then the tables of the levee elements once LEVEE_COUNT, the failure
 * switch and the units are known, and last the run start, which needs the element grid numbers and
 * the flow widths filled in. Side tables hold eight directions per element or cell. Allocating
 * again discards what the tables held, so input and snapshot values have to be entered afterwards.
 */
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
    // `allocate_levee_tables` assigns this table again with zeros, so element numbers entered
    // before that call are lost.
    size_if(m.control.LEVEE_SWITCH == 1, lv.LEVEE_OF_CELL, n);
}

namespace {

// HISTORY_VALUES in levee_snapshot.cpp repeats this 50; change both together, or the snapshot
// spans no longer match the rows.
constexpr int BREACH_HISTORY_SLOTS = 50;
constexpr float HDF5_NO_VALUE = -999.0f;

// The breach growth, breach flow and report tables of prescribed failure.
void allocate_failure_growth_tables(Model& m) {
    auto& lv = m.levee;
    const auto n = static_cast<std::size_t>(lv.LEVEE_COUNT);
    lv.LEVEE_FAIL_ELEMENT = 0;
    lv.LEVEE_OUT_FAIL_HEADER = 0;
    lv.LEVFAIL_REPORT_LATCH = 0;
    lv.LEVFAIL_FILE_COUNT = 0;
    lv.BREACH_Q_FILE_COUNT = 0;
    lv.ARRIVAL_RESET_DONE = 0;
    lv.DAMBREACH_VOLUME_OPEN = 0;
    lv.DAMBREACH_VOLUME = 0.0;
    // 0 stands for "not yet exceeded": `fails_now` stores the time of the first exceedance when it
    // finds 0 here.
    lv.LEVEE_FAIL_EXCEED_TIME.assign(n, 8, 0.0f);
    lv.LEVEE_BREACH_AT_BASE.assign(n, 8, 0);
    lv.LEVEE_BREACH_FORCE.assign(n, 8, 0.0f);
    lv.LEVEE_FAIL_SIDE_LENGTH.assign(n, 8, 0.0f);
    lv.LEVEE_BREACH_WIDTH_DONE.assign(n, 8, 0);
    lv.LEVEE_SIDE_LENGTH.assign(n, 8, 0.0f);
    lv.LEVEE_BREACH_TOTAL_Q.assign(n, 8, 0.0);
    lv.LEVEE_BREACH_Q_AVG.assign(n, 8, 0.0);
    lv.LEVEE_BREACH_Q_HISTORY.assign(n, 8 * BREACH_HISTORY_SLOTS, 0.0);
    // Starts at 1 because a breach already covers its own side. `extend_end` adds 1 per side
    // taken, and `share_with_side` hands over the whole discharge while the count is below 2.
    lv.BREACH_EXT_COUNT.assign(n, 8, 1.0f);
    lv.LEVEE_BREACH_WIDTH_LAST.assign(n, 0.0);
    lv.LEVEE_BREACH_WIDTH_STEP.assign(n, 0.0);
    lv.LEVEE_FAILED_SIDE_COUNT.assign(n, 0.0f);
    lv.LEVEE_WEIR_FACTOR.assign(n, 1.0f);
    // Element 0 marks an end not yet placed; the first `extend_end` call then puts it on the
    // breach's own side without taking a new one.
    lv.BREACH_EXT_END_ELEMENT.assign(n, 2, 0);
    lv.BREACH_EXT_END_SIDE.assign(n, 2, 0);
    lv.LEVFAIL_FILE_OPEN.assign(n, 0);
    lv.LEVFAIL_FILE_GRID.assign(n, 0);
    lv.BREACH_Q_FILE_OPEN.assign(n, 0);
    lv.LEVEE_FAILED_SIDES.assign(n * 8, 0);
    lv.LEVEE_FAILED_SIDE_TOTAL = 0;
    lv.BREACH_UP_WSE_SUM.assign(n, 0.0);
    lv.BREACH_DOWN_WSE_SUM.assign(n, 0.0);
    lv.BREACH_WSE_SIDES.assign(n, 0);
    for (auto* t : {&lv.LEVEE_HDF5_GRID, &lv.LEVEE_HDF5_DIRECTION, &lv.LEVEE_HDF5_BREACH_ELEV, &lv.LEVEE_HDF5_DEPTH,
                    &lv.LEVEE_HDF5_WIDTH, &lv.LEVEE_HDF5_Q, &lv.LEVEE_HDF5_TOTAL_Q}) {
        t->assign(n, 8, HDF5_NO_VALUE);
    }
    lv.LEVEE_HDF5_PENDING = 0;
    lv.LEVEE_HDF5_OPEN = 0;
    // 0 means no element in these links, which works because levee elements are numbered from 1.
    for (auto* t : {&lv.BREACH_MEMBER_FIRST, &lv.BREACH_MEMBER_NEXT, &lv.BREACH_MEMBER_PREV, &lv.BREACH_MEMBER_KEY}) {
        t->assign(n, 0);
    }
    lv.BREACH_MEMBERS_CHAINED = 0;
}

constexpr float WEIR_COEF_ENGLISH = 3.09f;
// Close to the English value times the metric factor of levee_weir.cpp: 3.09 * 0.552 = 1.706.
constexpr float WEIR_COEF_METRIC = 1.7f;
constexpr double OVERTOP_Q_MAX_START = 1.0e-5;
}  // namespace

void allocate_levee_tables(Model& m) {
    auto& lv = m.levee;
    const auto n = static_cast<std::size_t>(lv.LEVEE_COUNT);
    // A negative cell count is raised to 0 first; cast directly, it would become a huge unsigned
    // size.
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    const bool metric = m.units.UNITS_SWITCH != 0;
    lv.LEVEE_GRID.assign(n, 0);
    lv.LEVEE_OVERTOP_REPORT.assign(n, 0);
    lv.LEVEE_OVERTOP_Q.assign(n, 0.0);
    lv.LEVEE_OVERTOP_Q_MAX.assign(n, OVERTOP_Q_MAX_START);
    lv.LEVEE_OVERTOP_Q_MAX_TIME.assign(n, 0.0);
    // Free overflow uses this coefficient until a partly submerged weir has supplied another one.
    lv.LEVEE_WEIR_COEF.assign(n, static_cast<double>(metric ? WEIR_COEF_METRIC : WEIR_COEF_ENGLISH));
    lv.LEVEE_SIDE.assign(n, 8, 0);
    lv.LEVEE_CREST_ELEV.assign(n, 8, 0.0f);
    // Set to 1 for sides without a levee too, so it says something only together with LEVEE_SIDE.
    lv.LEVEE_SIDE_STANDING.assign(n, 8, 1);
    lv.LEVEE_OVERTOP_Q_DIR.assign(n, 8, 0.0);
    lv.LEVEE_BREACH_BASE_ELEV.assign(n, 8, 0.0f);
    lv.LEVEE_BREACH_WIDTH.assign(n, 8, 0.0);
    lv.LEVEE_OVERTOP_LOGGED.assign(n, 8, 0);
    lv.LEVEE_OVERTOPPED_SIDE.assign(cells, 8, 0);
    lv.LEVEE_DEFICIT_CLASS.assign(cells, 0);
    lv.LEVEE_OF_CELL.assign(cells, 0);
    // The tables below are for both kinds of failure, switch 1 and 2. Without failure they are
    // left untouched, and an empty LEVEE_SIDE_LENGTH is what later code tests for.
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
    // Cleared here and raised by `start_failure_run`, which therefore has to come later.
    m.output.ARRIVAL_FROM_FAILURE = 0;
    lv.LEVEE_OUT_OPEN = 0;
    m.reservoir.RESERVOIR_LEVEE_ELEV = 0.0;
    allocate_failure_growth_tables(m);
}

// At run start no water has yet reached a failure elevation, and the levee
// length of each side open to a prescribed breach is its flow width.
void start_failure_run(Model& m) {
    auto& lv = m.levee;
    if (lv.LEVEE_FAILURE_SWITCH < 1 || lv.LEVEE_SIDE_LENGTH.size() == 0) return;
    lv.LEVEE_FAIL_EXCEED_TIME.fill(0.0f);
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        if (g < 1) continue;
        // A copy taken at run start: later changes of the flow width do not reach it.
        // `widen_breach` uses it as the first length of a breach.
        for (int d = 1; d <= 8; ++d) lv.LEVEE_SIDE_LENGTH(l, d) = static_cast<float>(m.floodplain.OVR_FLOW_WIDTH_DIR(g, d));
    }
    // flood timing counts from the first prescribed breach when a W record asked for it
    if (m.control.LEVEE_SWITCH == 1 && lv.ARRIVAL_FROM_BREACH == 1) m.output.ARRIVAL_FROM_FAILURE = 1;
}

// Clears marks that the snapshot also records, so it has to run before a snapshot is read.
void start_levee_run(Model& m) {
    m.levee.BUILDING_COLLAPSED.fill(0);
    m.levee.LEVEE_OVERTOP_LOGGED.fill(0);  // no levee side overtopped yet
    start_failure_run(m);
}

}  // namespace rivula::levee
