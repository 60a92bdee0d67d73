// The driver's side of the groundwater coupling: the set-up before the time
// loop, the stress periods and groundwater steps around the output intervals,
// the exchange at the end of a groundwater step, and the finish.
#pragma once

#include "model/driver_state.h"
#include "platform/ui/ui.h"

namespace rivula {
struct Model;
class FloodplainSources;
}

namespace rivula::driver {

class Hooks;

// The link files, the link set-up, the trace and the initialised groundwater
// model, the groundwater clock and its total-time warnings (IMODFLOW 1). False
// after a data error (reported); the run then takes the data-error exit.
bool groundwater_set_up(Model& m);

// The stress periods and their groundwater steps, each running output
// intervals until the surface clock reaches the end of the step. Returns
// LoopEnd::none when the surface run goes on without the groundwater model
// (finished early, IMODFLOW 2), otherwise how the loops ended.
LoopEnd groundwater_loops(Model& m, ui::Ui& ui, Hooks& hooks, FloodplainSources& sources);

// At the end of an output interval: the exchange and the groundwater step when
// the surface clock has reached the end of the current groundwater step.
void groundwater_exchange_if_due(Model& m);

// The run end: the finish of the groundwater model (end time, still coupled),
// then the link listings closed (those without volume removed) and the note
// of the channel volume report.
void groundwater_run_end(Model& m, LoopEnd end);

}  // namespace rivula::driver
