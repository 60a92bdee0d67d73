// The inflow cap of bridges: a bridge passes no more water in a step than its
// upstream node can give.
//
// What a node can give is the water that reached it in the last step, as a
// discharge (the positive discharges of its eight sides, and what its inflow
// hydrograph and the rain brought), plus the water it holds now, spread over
// the step. The inflow alone is no sound limit for a node that stores water:
// a bridge on the first element of a river (fed by the inflow hydrograph
// only) would never pass anything, and the side discharges of a pool cell
// change sign from step to step, so a bridge capped by them alone switches
// between the bridge equation and a small cap every other step.
//
// The inflow is recorded for both nodes of a bridge: the inflow node caps the
// flow forward, the outflow node caps the flow back through a bridge allowed
// to flow both ways.
#pragma once

#include "model/model.h"

namespace rivula::structures {

// Records the step's inflow into every floodplain node of a bridge (after the
// structure node pass, when the side discharges of the step are known).
// `seeded`: the cells' volume change already holds the step's hydrograph and
// rain volumes (else the hydrograph volume is in OVR_INFLOW_STEP_VOLUME).
void floodplain_bridge_inflows(Model& m, bool seeded);

// Records the step's inflow into channel element e at grid element g when g
// is a channel node of a bridge (in the channel element loop, before the link
// volume is added: the element's volume change holds the hydrograph and the
// rain of the step).
void channel_bridge_inflow(Model& m, int g, int e);

// The discharge the upstream node of bridge structure s can give in the
// current step: the recorded inflow of the node plus the water it holds above
// its dry depth over DT. `reverse`: the flow goes back, the outflow node is upstream.
double bridge_inflow_cap(const Model& m, int structure, bool reverse);

}  // namespace rivula::structures
