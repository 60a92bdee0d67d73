// Structures whose inflow node is a channel element: CHAN_HYDSTR evaluates
// them once per channel step before the link loop, and CHAN_DISHYDST hands a
// channel-to-channel structure's discharge to the channel link joining its two
// nodes, so that the channel continuity moves the water.
//
// Main thread only. The channel routing reaches these through the structure
// branch it is given (the channel library does not depend on this one).
#pragma once

#include "model/model.h"

namespace rivula::structures {

// Discharges of the structures with IFPORCHAN 1 or 3, in structure order.
void CHAN_HYDSTR(Model& m);

// Discharge and velocity of the link from cell c1 (direction k) to cell c2:
// `q` positive from c1 to c2. Returns false when the link's structure is
// bypassed (or the link is no structure link): the caller routes it as channel flow.
bool CHAN_DISHYDST(Model& m, int c1, int c2, int k, int k_back, double& q, double& velocity);

}  // namespace rivula::structures
