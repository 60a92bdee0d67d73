// The sources and sinks of the floodplain within one routing step, bound to
// the model for the floodplain routing (OVRLAND).
//
// During the cell loop of a step attempt: the rain of each cell (OVR_RAIN) and
// the withdrawals (OVR_FLOWDIV). In the accepted-step update, in its order:
// the outflow-node discharges (before the new depths), then interception,
// infiltration and evaporation (after them), and last the time-stage cells.
#pragma once

#include "floodplain/routing_view.h"

namespace rivula {

struct Model;

// Sizes the per-cell and per-node tables the sources and sinks write, once
// before the time loop (their routines also size a missing table on first use).
void prepare_floodplain_sources(Model& m);

// Interception of the accepted step: RAIN_INTERCEPT_CUM grows by the step's
// interception while below the capacity, and never beyond it.
void update_interception(Model& m);

// Item 3 of the accepted-step update (update_step): interception, infiltration
// and evaporation, after the new depths. In gridded-rain runs the cells'
// rain depth of the step is cleared once the infiltration has used it.
void update_losses(Model& m);

// The routing hooks of the sources and sinks of this model: rain, withdrawals,
// outflow nodes, losses and time-stage cells. The hooks hold views of the
// model's tables: build them for each step attempt.
floodplain::RoutingHooks source_sink_hooks(Model& m);

}  // namespace rivula
