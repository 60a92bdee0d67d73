// The whole state of one run.
//
// Every table of the model lives here, in one state struct per subsystem.
// Routines take the Model (orchestration code) or the parts of it they touch
// (kernels). Two Models can live side by side: nothing is global.
#pragma once

#include "common/clock.h"
#include "common/units.h"
#include "model/control_state.h"
#include "model/grid_state.h"

namespace rivula {

struct Model {
    Clock clock;
    UnitSystem units;
    ControlState control;
    GridState grid;
};

}  // namespace rivula
