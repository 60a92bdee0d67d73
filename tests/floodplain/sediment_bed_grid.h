// Grids for the floodplain bed pass (its tests and its benchmark): square
// cells numbered by rows from the north, with the tables the pass reads set
// as a sediment run sets them.
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>

#include "model/model.h"

namespace rivula::testing {

// A grid of nx x ny square cells of 100 ft, flat bed at 10 ft, still water
// 3 ft deep, Engelund-Hansen sand of 0.5 mm (gradation 2, G 2.65), porosity
// 0.4, n 0.03, side widths 10 ft, 1 s step.
inline std::unique_ptr<Model> sediment_bed_grid(int nx, int ny) {
    auto m = std::make_unique<Model>();
    const int n = nx * ny;
    const auto cells = static_cast<std::size_t>(n);
    m->control.ISED = 1;
    m->clock.DT = 1.0;
    m->grid.GRID_ELEMENT_COUNT = n;
    m->grid.CELL_SIZE = 100.0f;
    m->grid.CELL_ELEV.assign(cells, 10.0);
    m->grid.NEIGHBOR.assign(cells, 8, 0);
    const int dx[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
    const int dy[9] = {0, -1, 0, 1, 0, -1, 1, 1, -1};
    for (int r = 0; r < ny; ++r) {
        for (int c = 0; c < nx; ++c) {
            for (int d = 1; d <= 8; ++d) {
                const int rr = r + dy[d], cc = c + dx[d];
                if (rr >= 0 && rr < ny && cc >= 0 && cc < nx) m->grid.NEIGHBOR(r * nx + c + 1, d) = rr * nx + cc + 1;
            }
        }
    }
    FloodplainState& fp = m->floodplain;
    fp.OVR_DEPTH.assign(cells, 3.0);
    fp.OVR_QFP_WSE.assign(cells, 13.0);
    fp.OVR_SURFACE_AREA.assign(cells, 10000.0);
    fp.OVR_V_DIR.assign(cells, 8, 0.0);
    fp.OVR_DIR_N.assign(cells, 8, 0.03f);
    fp.OVR_SED_FLOW_WIDTH_DIR.assign(cells, 8, 10.0);
    fp.OVR_OUTFLOW_NODE.assign(cells, 0);
    fp.OVR_INFLOW_KIND.assign(cells, 0);
    SedimentState& s = m->sediment;
    s.SED_EQUATION = 3;
    s.SED_D50 = 0.5f;
    s.SED_GRADATION = 2.0f;
    s.SED_SPECIFIC_GRAVITY = 2.65f;
    s.OVR_SED_COEF = 0.543624;
    s.SED_POROSITY = 0.4;
    s.SED_INFLOW_BED_SWITCH = 0;
    s.OVR_SED_Q_DIR.assign(cells, 8, 0.0);
    s.OVR_RIGID_BED.assign(cells, 0);
    s.CELL_ELEV_INITIAL = m->grid.CELL_ELEV;
    m->inflow.OVR_SED_INFLOW_VOLUME.assign(cells, 0.0);
    return m;
}

// The grid with water running east and south-east at speeds and depths that
// vary from cell to cell, every 17th cell rigid, a fixed-bed inflow column in
// the west and outflow nodes in the east. Only the interfaces of cells in the
// western `moving_percent` of the columns carry flow; the rest of the water
// stands still.
inline std::unique_ptr<Model> sediment_bed_plane(int nx, int ny, int moving_percent = 100) {
    auto m = sediment_bed_grid(nx, ny);
    FloodplainState& fp = m->floodplain;
    m->outflow.OUTFLOW_NODE_COUNT = ny;
    for (int r = 0; r < ny; ++r) {
        for (int c = 0; c < nx; ++c) {
            const int e = r * nx + c + 1;
            fp.OVR_DEPTH(e) = 0.5 + 2.5 * std::fabs(std::sin(0.37 * e));
            fp.OVR_QFP_WSE(e) = 20.0 - 0.15 * c - 0.05 * r + 0.01 * std::cos(1.3 * e);
            if (c == nx - 1) fp.OVR_OUTFLOW_NODE(e) = 1;
            if (c == 0) fp.OVR_INFLOW_KIND(e) = 1;
            if (e % 17 == 0) m->sediment.OVR_RIGID_BED(e) = 1;
        }
    }
    for (int e = 1; e <= nx * ny; ++e) {
        if (100 * ((e - 1) % nx) >= moving_percent * nx) continue;
        for (int d = 1; d <= 8; ++d) {
            const int n = m->grid.NEIGHBOR(e, d);
            if (n < 1 || n < e) continue;
            const double v = 1.0 + 4.0 * std::fabs(std::sin(0.11 * e + d));
            const int o = d <= 4 ? (d + 1) % 4 + 1 : (d - 3) % 4 + 5;
            const double sign = fp.OVR_QFP_WSE(n) > fp.OVR_QFP_WSE(e) ? 1.0 : -1.0;
            fp.OVR_V_DIR(e, d) = sign * v;
            fp.OVR_V_DIR(n, o) = -sign * v;
        }
    }
    return m;
}

}  // namespace rivula::testing
