// A long levee whose every side may fail ("F -1"), for the breach bookkeeping
// of many failed sides: the levee runs west to east along the middle row of a
// three-row plain of 100 ft cells, its elements carrying the north, north-east
// and north-west sides (crest 106 ft, failure at 103 ft, 20 ft/h down, 400
// ft/h wide, no width limit); water stands 4 ft deep north of it and 1 ft
// south of it. With `staggered`, every third element's north-east and
// north-west sides fail only at 105 ft (not with this water), so breaches
// carried along the levee take them and the element's own breach joins theirs.
#pragma once

#include <filesystem>

#include "driver/driver_fixtures.h"
#include "levee/levee_tables.h"
#include "model/model.h"

namespace rivula::testing {

inline void long_levee(Model& m, int cols, const std::filesystem::path& dir, bool staggered = false) {
    m.files = records::UnitTable(dir);
    make_grid(m, cols, 3, 100.0f);
    m.grid.CELL_ELEV.fill(100.0);
    m.floodplain.OVR_FLOW_WIDTH_DIR.fill(41.4);
    m.clock.DT = 10.0;
    m.clock.NEXT_OUTPUT_TIME = 1.0e9;  // no report rows in these steps
    m.driver.LEVEE_DEPTH_TOL = 0.1f;
    auto& lv = m.levee;
    lv.LEVEE_COUNT = cols;
    lv.LEVEE_FAILURE_SWITCH = 1;
    lv.LEVEE_FAIL_ELEMENT = -1;
    levee::allocate_levee_tables(m);
    lv.LEVEE_FAIL_COUNT = cols * 8;
    for (int l = 1; l <= cols; ++l) {
        const int g = cols + l;  // middle row
        lv.LEVEE_GRID(l) = g;
        lv.LEVEE_OF_CELL(g) = l;
        for (int d : {1, 5, 8}) {
            lv.LEVEE_SIDE(l, d) = 1;
            lv.LEVEE_FAIL_SIDE(l, d) = 1;
            lv.LEVEE_FAIL_DIR(l, d) = d;
            lv.LEVEE_CREST_ELEV(l, d) = 106.0f;
            lv.LEVEE_BREACH_ELEV(l, d) = staggered && l % 3 == 0 && d != 1 ? 105.0 : 103.0;
            lv.LEVEE_BREACH_BASE_ELEV(l, d) = 100.0f;
            lv.LEVEE_BREACH_MAX_WIDTH(l, d) = 1.0e9f;
            lv.LEVEE_FAIL_VRATE(l, d) = 20.0f;
            lv.LEVEE_FAIL_HRATE(l, d) = 400.0f;
            lv.LEVEE_FAIL_HRATE_INPUT(l, d) = 400.0f;
            lv.LEVEE_BREACH_WIDTH(l, d) = 1.0;
            lv.LEVEE_BREACH_FLOW_WIDTH(l, d) = 1.0;
            lv.LEVEE_SIDE_LENGTH(l, d) = 41.4f;
        }
    }
    for (int c = 1; c <= 3 * cols; ++c) {
        const double depth = c <= cols ? 4.0 : 1.0;
        m.floodplain.OVR_DEPTH(c) = depth;
        m.floodplain.OVR_WSE(c) = static_cast<float>(100.0 + depth);
    }
}

// One breach over the whole long levee: every element's north side has failed
// to its base (100 ft) and belongs to the breach started at the middle
// element, whose north side spans the levee (its breach width and carried
// length the levee's length, one share per element); the other sides stand
// (failure at 105 ft, not reached). Each step the breach discharge of the
// middle side is shared among all `cols` sides by their flow widths.
inline void single_long_breach(Model& m, int cols, const std::filesystem::path& dir) {
    long_levee(m, cols, dir);
    auto& lv = m.levee;
    const int mid = (cols + 1) / 2;
    const int origin = lv.LEVEE_GRID(mid);
    for (int l = 1; l <= cols; ++l) {
        for (int d : {5, 8}) lv.LEVEE_BREACH_ELEV(l, d) = 105.0;
        lv.LEVEE_SIDE_FAILED(l, 1) = 1;
        lv.LEVEE_FAILED_SIDES(++lv.LEVEE_FAILED_SIDE_TOTAL) = (l - 1) * 8 + 1;
        lv.LEVEE_FAIL_GRID(l) = origin;
        lv.LEVEE_BREACH_ELEV(l, 1) = 100.0;
        lv.LEVEE_BREACH_AT_BASE(l, 1) = 1;
        lv.LEVEE_BREACH_FLOW_WIDTH(l, 1) = 41.4;
        lv.LEVEE_FAIL_SIDE_LENGTH(l, 1) = 41.4f;
    }
    lv.LEVEE_BREACH_WIDTH(mid, 1) = 41.4 * cols;
    lv.LEVEE_FAIL_SIDE_LENGTH(mid, 1) = 41.4f * static_cast<float>(cols);
    lv.BREACH_EXT_COUNT(mid, 1) = static_cast<float>(cols);
}

}  // namespace rivula::testing
