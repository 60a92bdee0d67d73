// A storm-drain model built in code, without the project reader: a row of
// cells (ground 100, area 100, tolerance 0.004, cell size 10), inlets and
// outfalls with every table sized, a scripted engine, DT 10 s at hour 1 of 10.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/stormdrain_engine/scripted_engine.h"

namespace rivula::stormdrain::test {

// Fills the model and returns a plain pointer to the engine that the model owns, so that a test
// can queue answers and read the recorded calls. The pointer is valid only while the model keeps
// that engine. At least one cell is needed, because inlets and outfalls are placed on cell 1.
inline ScriptedEngine* bare_stormdrain_model(Model& m, int cells, int inlets, int outfalls) {
    const auto n = static_cast<std::size_t>(cells);
    m.grid.GRID_ELEMENT_COUNT = cells;
    m.grid.CELL_SIZE = 10.0f;
    m.grid.CELL_ELEV.assign(n, 100.0);
    m.grid.CELL_X.assign(n, 0.0);
    m.grid.CELL_Y.assign(n, 0.0);
    m.floodplain.OVR_DEPTH.assign(n, 0.0);
    m.floodplain.CELL_TOL.assign(n, 0.004);
    m.floodplain.OVR_SURFACE_AREA.assign(n, 100.0);
    m.floodplain.CELL_VOLUME.assign(n, 0.0);
    m.control.SWMM_SWITCH = 1;
    m.clock.DT = 10.0;
    m.clock.TIME = 1.0;
    m.clock.SIMUL = 10.0;

    StormDrainState& sd = m.stormdrain;
    const auto k = static_cast<std::size_t>(inlets);
    sd.SWMM_NINLETS = inlets;
    for (auto* t : {&sd.SWMM_INLET_CELL, &sd.SWMM_INLET_TYPE, &sd.SWMM_INLET_FEATURE, &sd.SWMM_T4_INDEX,
                    &sd.SWMM_T4_MODE, &sd.SWMM_INLET_STATE, &sd.SWMM_QIN_DONE, &sd.SWMM_RETURN_FLAG})
        t->assign(k, 0);
    // These fills replace the zeros from the loop above and must follow it, since the loop gives
    // the tables their slots.
    sd.SWMM_INLET_CELL.fill(1);
    sd.SWMM_INLET_TYPE.fill(1);
    sd.SWMM_INLET_NAME.assign(k, "I");
    // The inlet dimensions start at zero; a test that wants inflow sets them, as curb_inlet does.
    for (auto* t : {&sd.SWMM_INLET_LENGTH, &sd.SWMM_INLET_WIDTH, &sd.SWMM_INLET_HEIGHT, &sd.SWMM_INLET_WEIRCOEF})
        t->assign(k, 0.0f);
    for (auto* t : {&sd.SWMM_CURB_HEIGHT, &sd.SWMM_CLOG_FACTOR, &sd.SWMM_CLOG_TIME, &sd.SWMM_INLET_VOL,
                    &sd.SWMM_INLET_VOL_ACC, &sd.SWMM_RETURN_VOL, &sd.SWMM_INLET_DEPTH, &sd.SWMM_INLET_Q,
                    &sd.SWMM_HEAD_ABOVE_RIM, &sd.SWMM_INLET_HEAD})
        t->assign(k, 0.0);
    // The code starts nonzero so that a test can see the step clear it on a blocked cell.
    sd.SWMM_NODE_CODE.fill(3);
    const auto o = static_cast<std::size_t>(outfalls);
    sd.SWMM_NOUTFALLS = outfalls;
    sd.SWMM_OUTFALL_CELL.assign(o, 1);
    sd.SWMM_OUTFALL_SWITCH.assign(o, 1);
    sd.SWMM_OUTFALL_NAME.assign(o, "O");
    sd.SWMM_OUTFALL_ACTIVE.assign(o, 0);
    sd.SWMM_OUTFALL_VOL.assign(o, 0.0);
    sd.SWMM_OUTFALLS_ALL_SURFACE = 1;
    // The model starts in the exchange mode, past the start call (mode 1), so the first
    // SWMM_STARTIF already exchanges water.
    sd.SWMM_MODE = 2;
    sd.SWMM_FIRST_STEP = 2;
    auto engine = std::make_unique<ScriptedEngine>();
    // The pointer is taken before the move below, which leaves the local engine empty.
    ScriptedEngine* e = engine.get();
    e->couple(std::vector<std::string>(k, "I"), std::vector<std::string>(o, "O"));  // the calls record every slot
    sd.engine = std::move(engine);
    sd.buffers = std::make_unique<EngineBuffers>();
    return e;
}

}  // namespace rivula::stormdrain::test
