// A model of three cells for the time-dependent output tests.
#pragma once

#include <memory>

#include "input/alloc_tables.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::testing {

// Three cells: a wet cell with flow, a dry cell with a stale velocity, and a
// cell whose depth is at its dry depth (CELL_TOL 0.004) with all side
// velocities outward.
inline std::unique_ptr<Model> three_cells(const ProjectDir& dir, int timdep_switch, int units = UNITS_ENGLISH) {
    auto mp = std::make_unique<Model>();
    Model& m = *mp;
    m.files = records::UnitTable(dir.path());
    m.input.check.set_echo(nullptr);
    m.units = make_unit_system(units);
    m.control.TIMDEP_SWITCH = timdep_switch;
    m.control.TIMDEP_INTERVAL = 0.25;
    m.grid.GRID_ELEMENT_COUNT = 3;
    ALLOC(m);
    auto& g = m.grid;
    auto& fp = m.floodplain;
    fp.CELL_TOL.assign(3, 0.004);
    const double x[] = {1000.0, 1100.0, 1200.0};
    const double elev[] = {100.0, 99.5, 98.0};
    for (int c = 1; c <= 3; ++c) {
        g.CELL_X(c) = x[c - 1];
        g.CELL_Y(c) = 2000.0;
        g.CELL_ELEV(c) = elev[c - 1];
    }
    // Cell 1: 1.25 deep; outflow east and north-east, inflow from the west.
    fp.OVR_DEPTH(1) = 1.25;
    fp.OVR_VELOCITY(1) = 2.5f;
    fp.OVR_RESOLVED_VX(1) = 1.5;
    fp.OVR_RESOLVED_VY(1) = -2.0;
    fp.OVR_Q_DIR(1, 2) = -3.0;
    fp.OVR_Q_DIR(1, 5) = -1.0;
    fp.OVR_Q_DIR(1, 4) = 4.0;
    fp.OVR_V_DIR(1, 2) = -1.2;
    fp.OVR_V_DIR(1, 4) = 0.8;
    fp.OVR_V_DIR(1, 5) = -0.5;
    fp.OVR_QNET_CUM(1) = 87120.0f;  // 2 acre-ft
    // Cell 2: dry, with the magnitude of its last wet step still in OVR_VELOCITY.
    fp.OVR_VELOCITY(2) = 0.7f;
    fp.OVR_RESOLVED_VX(2) = 0.3;
    // Cell 3: at its dry depth; every side velocity outward, inflow through the south side.
    fp.OVR_DEPTH(3) = 0.003;
    fp.OVR_VELOCITY(3) = 1.0f;
    const double v3[] = {-0.3, -0.2, -0.5, -0.9, -0.25, -0.2, -0.4, -0.6};
    for (int d = 1; d <= 8; ++d) fp.OVR_V_DIR(3, d) = v3[d - 1];
    fp.OVR_Q_DIR(3, 3) = 0.5;
    m.clock.TIME = 0.26;
    m.clock.NEXT_OUTPUT_TIME = 0.5;
    m.driver.TIMDEP_NEXT = 0.25;
    return mp;
}

}  // namespace rivula::testing
