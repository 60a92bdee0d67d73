// A Model with n hand-set structures on a small flat grid, every table the
// structure discharge and its coupling to the cells read sized, for the tests
// of HYDRST, the floodplain structure pass and the node pass.
#pragma once

#include <string>
#include <utility>

#include "model/model.h"

namespace rivula::structures::test {

// cols x rows cells of `size` ft numbered row by row from the north-west
// corner, ground 0, dry; `n` rating-table structures (no rows yet) from cell 1
// to cell 2.
inline void coupling_model(Model& m, int n, int cols = 4, int rows = 3, float size = 20.0f) {
    const int cells = cols * rows;
    const auto nc = static_cast<std::size_t>(cells);
    const auto ns = static_cast<std::size_t>(n);
    m.grid.GRID_ELEMENT_COUNT = cells;
    m.grid.CELL_SIZE = size;
    m.grid.CELL_ELEV.assign(nc, 0.0);
    m.grid.NEIGHBOR.assign(nc, 8, 0);
    const int dr[9] = {0, -1, 0, 1, 0, -1, 1, 1, -1};
    const int dc[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            for (int d = 1; d <= 8; ++d) {
                const int rr = r + dr[d];
                const int cc = c + dc[d];
                if (rr >= 0 && rr < rows && cc >= 0 && cc < cols) m.grid.NEIGHBOR(r * cols + c + 1, d) = rr * cols + cc + 1;
            }
        }
    }
    auto& fp = m.floodplain;
    fp.OVR_DEPTH.assign(nc, 0.0);
    fp.OVR_WSE.assign(nc, 0.0f);
    fp.OVR_SURFACE_AREA.assign(nc, static_cast<double>(size) * size);
    fp.CELL_TOL.assign(nc, 0.004);
    fp.OVR_VOLUME_CHANGE.assign(nc, 0.0);
    fp.OVR_INFLOW_STEP_VOLUME.assign(nc, 0.0);
    fp.OVR_Q_DIR.assign(nc, 8, 0.0);
    fp.OVR_VELOCITY_PREV.assign(nc, 8, 0.0);
    m.clock.DT = 1.0;
    m.control.HYDSTR_SWITCH = 1;

    auto& hs = m.structures;
    hs.HYDSTR_COUNT = n;
    hs.HYDSTR_NAME.assign(ns, std::string("STRUCTURE") + std::string(21, ' '));
    for (auto* t : {&hs.IFPORCHAN, &hs.ICURVTABLE, &hs.INOUTCONT, &hs.HYDSTR_IFPORCHAN_NEG, &hs.HYDSTR_NO_REVERSE_FLOW,
                    &hs.HYDSTR_LONG_CULVERT, &hs.HYDSTR_BYPASS_SWITCH, &hs.HYDSTR_CULVERT_EQ, &hs.HYDSTR_BRIDGE_NO,
                    &hs.HYDSTR_NLINES, &hs.CULVERT_TYPE, &hs.CULVERT_ENTRANCE, &hs.HYDSTR_DLINE_NODE,
                    &hs.HYDSTR_BYPASSED, &hs.HYDSTR_NODE_FLAG, &hs.HYDSTR_WARN_UPSTREAM, &hs.HYDSTR_WARN_ADJUSTED,
                    &hs.HYDSTR_WARN_SHALLOW, &hs.HYDSTR_WARN_INFLOW_COUNT, &hs.HYDSTR_REVTABLE_COUNT,
                    &hs.HYDSTR_REVTABLE_FLAG})
        t->assign(ns, 0);
    hs.ICURVTABLE.fill(1);
    hs.HYDSTR_INFLOW_NODE.assign(ns, 1);
    hs.HYDSTR_OUTFLOW_NODE.assign(ns, 2);
    hs.CULVERT_BARRELS.assign(ns, 1);
    for (auto* t : {&hs.HYDSTR_HEADREF_ELEV, &hs.CLENGTH, &hs.CDIAMETER, &hs.HYDSTR_REPL_DEPTH,
                    &hs.HYDSTR_TABLE_HALFSTEP, &hs.MAX_HYDSTR_Q, &hs.MAX_HYDSTR_Q_TIME, &hs.HYDSTR_LC_CELERITY})
        t->assign(ns, 0.0f);
    hs.HYDSTR_Q_FACTOR.assign(ns, 1.0f);
    hs.HYDSTR_DLINE_CAPACITY.assign(ns, 1.0e8f);
    for (auto* t : {&hs.CULVERT_MANNING_N, &hs.CULVERT_KE, &hs.CULVERT_WIDTH, &hs.CULVERT_LENGTH,
                    &hs.CULVERT_DIAMETER, &hs.HYDSTR_LC_OUTFLOW, &hs.HYDSTR_LC_INFLOW_PREV,
                    &hs.HYDSTR_LC_OUTFLOW_PREV, &hs.HYDSTR_LC_AREA, &hs.HYDSTR_LC_DVOL, &hs.HYDSTR_QIN_REPORT,
                    &hs.HYDSTR_QOUT_REPORT, &hs.HYDSTR_NODE_INFLOW, &hs.CULVERT_SLOPE, &hs.CULVERT_Q,
                    &hs.CULVERT_DEPTH, &hs.CULVERT_AREA})
        t->assign(ns, 0.0);
    hs.HYDSTR_REVTABLE_DEPTH.assign(ns, 500, 0.0f);
    hs.HYDSTR_REVTABLE_Q.assign(ns, 500, 0.0f);
    hs.HYDSTR_Q.assign(nc > ns ? nc : ns, 2, 0.0);
    hs.HYDSTR_V.assign(nc > ns ? nc : ns, 2, 0.0);
    hs.HYDSTR_BRIDGE_Q_PREV.assign(nc, 0.0);
    for (auto* t : {&hs.HYDSTR_OF_CELL, &hs.HYDSTR_CELL_KIND, &hs.HYDSTR_CELL_ACTIVE, &hs.HYDSTR_NODE_CELL,
                    &hs.HYDSTR_CELL_TERM})
        t->assign(nc, 0);
    hs.OVR_HYDSTR_QNET.assign(nc, 0.0);
    hs.OVR_HYDSTR_VOLUME.assign(nc, 0.0);
}

// Rows (depth, discharge) of structure s's rating table.
inline void rating_rows(Model& m, int s, std::initializer_list<std::pair<float, float>> rows) {
    auto& hs = m.structures;
    const auto n = rows.size();
    if (hs.HYDSTR_DEPTH.cols() < n) {
        const auto ns = static_cast<std::size_t>(hs.HYDSTR_COUNT);
        for (auto* t : {&hs.HYDSTR_DEPTH, &hs.HYDSTR_QCOEF, &hs.HYDSTR_QEXP, &hs.HYDSTR_ACOEF, &hs.HYDSTR_AEXP,
                        &hs.HYDSTR_REPL_QCOEF, &hs.HYDSTR_REPL_QEXP, &hs.HYDSTR_REPL_ACOEF, &hs.HYDSTR_REPL_AEXP,
                        &hs.HYDSTR_TABLE_Q, &hs.ATABLE})
            t->assign(ns, n, 0.0f);
        hs.HYDSTR_REPL_FLAG.assign(ns, n, 0);
    }
    int j = 0;
    for (const auto& [d, q] : rows) {
        ++j;
        hs.HYDSTR_DEPTH(s, j) = d;
        hs.HYDSTR_TABLE_Q(s, j) = q;
    }
    hs.ICURVTABLE(s) = 1;
    hs.HYDSTR_NLINES(s) = j;
}

// Structure s from cell `in` to cell `out` of kind `kind`, entered in the per-cell tables.
inline void place(Model& m, int s, int in, int out, int kind = 0) {
    auto& hs = m.structures;
    hs.IFPORCHAN(s) = kind;
    hs.HYDSTR_INFLOW_NODE(s) = in;
    hs.HYDSTR_OUTFLOW_NODE(s) = out;
    for (int node : {in, out}) {
        hs.HYDSTR_OF_CELL(node) = s;
        hs.HYDSTR_CELL_KIND(node) = kind + 1;
        hs.HYDSTR_NODE_CELL(node) = 1;
    }
    hs.structure_node_cells.clear();
    for (int k = 1; k <= hs.HYDSTR_COUNT; ++k) {
        for (int node : {hs.HYDSTR_INFLOW_NODE(k), hs.HYDSTR_OUTFLOW_NODE(k)}) hs.structure_node_cells.push_back(node);
    }
}

// Cells 1 and 2 carry the rectangular channel elements 1 and 2 (width 10,
// beds at 0 and -1), dry and holding plenty of water for any volume limit.
inline void two_channel_elements(Model& m) {
    auto& ch = m.channel;
    ch.CHAN_ELEMENT_OF_CELL.assign(static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT), 0);
    ch.CHAN_ELEMENT_OF_CELL(1) = 1;
    ch.CHAN_ELEMENT_OF_CELL(2) = 2;
    ch.CHAN_BED_ELEV.assign(2, 0.0f);
    ch.CHAN_BED_ELEV(2) = -1.0f;
    ch.CHAN_DEPTH.assign(2, 0.0);
    ch.CHAN_VOLUME.assign(2, 1.0e6);
    ch.CHAN_SHAPE.assign(2, 0);
    ch.CHAN_WIDTH.assign(2, 10.0f);
    ch.CHAN_BANKFULL_DEPTH.assign(2, 30.0);
}

}  // namespace rivula::structures::test
