// A Model holding hand-set structure tables for the tests of the discharge
// methods: one structure between cells 1 (ground 100) and 2 (ground `drop`
// lower), on a grid of four cells.
#pragma once

#include <gtest/gtest.h>

#include "model/model.h"

namespace rivula::structures::test {

// Sizes a Model's grid and structure tables for a single structure and fills them mostly with
// zeros, leaving a test to set the entries it needs. The tables count from 1, and each assign
// replaces what a table held, so a second call starts them afresh, also with another `lines`.
inline void size_one_structure(Model& m, int lines, double drop = 1.0) {
    auto& hs = m.structures;
    hs.HYDSTR_COUNT = 1;
    m.grid.GRID_ELEMENT_COUNT = 4;
    m.grid.CELL_ELEV.assign(4, 100.0);
    // Has to follow the assign, which would overwrite it. The default drop puts cell 2 at 99; a
    // negative one raises it above cell 1.
    m.grid.CELL_ELEV(2) = 100.0 - drop;
    m.grid.CELL_SIZE = 10.0f;
    hs.HYDSTR_NAME.assign(1, "CULVERT A                     ");
    hs.IFPORCHAN.assign(1, 0);
    hs.HYDSTR_INFLOW_NODE.assign(1, 1);
    hs.HYDSTR_OUTFLOW_NODE.assign(1, 2);
    hs.INOUTCONT.assign(1, 0);
    hs.CLENGTH.assign(1, 0.0f);
    hs.CDIAMETER.assign(1, 0.0f);
    hs.HYDSTR_LONG_CULVERT.assign(1, 0);
    hs.HYDSTR_BYPASS_SWITCH.assign(1, 0);
    hs.HYDSTR_BYPASSED.assign(1, 0);
    hs.HYDSTR_NLINES.assign(1, 0);
    hs.HYDSTR_Q_FACTOR.assign(1, 1.0f);
    hs.HYDSTR_REPL_DEPTH.assign(1, 0.0f);
    hs.HYDSTR_TABLE_HALFSTEP.assign(1, 0.0f);
    // `lines` must not be negative: the cast would turn it into a huge size.
    const auto l = static_cast<std::size_t>(lines);
    for (auto* t : {&hs.HYDSTR_DEPTH, &hs.HYDSTR_QCOEF, &hs.HYDSTR_QEXP, &hs.HYDSTR_ACOEF, &hs.HYDSTR_AEXP,
                    &hs.HYDSTR_REPL_QCOEF, &hs.HYDSTR_REPL_QEXP, &hs.HYDSTR_REPL_ACOEF, &hs.HYDSTR_REPL_AEXP,
                    &hs.HYDSTR_TABLE_Q, &hs.ATABLE})
        t->assign(1, l, 0.0f);
    hs.HYDSTR_REPL_FLAG.assign(1, l, 0);
    hs.HYDSTR_REVTABLE_COUNT.assign(1, 0);
    hs.HYDSTR_REVTABLE_FLAG.assign(1, 0);
    // Room for 500 pairs whatever `lines` is; the count of 0 above says none is filled yet.
    hs.HYDSTR_REVTABLE_DEPTH.assign(1, 500, 0.0f);
    hs.HYDSTR_REVTABLE_Q.assign(1, 500, 0.0f);
    for (auto* t : {&hs.HYDSTR_LC_OUTFLOW, &hs.HYDSTR_LC_INFLOW_PREV, &hs.HYDSTR_LC_OUTFLOW_PREV, &hs.HYDSTR_LC_AREA,
                    &hs.HYDSTR_LC_DVOL, &hs.CULVERT_SLOPE, &hs.CULVERT_MANNING_N, &hs.CULVERT_KE, &hs.CULVERT_WIDTH,
                    &hs.CULVERT_LENGTH, &hs.CULVERT_DIAMETER})
        t->assign(1, 0.0);
    hs.CULVERT_TYPE.assign(1, 2);
    hs.CULVERT_ENTRANCE.assign(1, 1);
    hs.CULVERT_BARRELS.assign(1, 1);
}

}  // namespace rivula::structures::test
