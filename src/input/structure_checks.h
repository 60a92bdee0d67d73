// Checks of the hydraulic structures against the other components, made once
// those are read: against the channel network (in the channel step) and
// against outflow nodes, ground, area reduction, levees, streets and
// neighbouring nodes (with the conflict checks).
#pragma once

#include "input/sections.h"

namespace rivula::input {

// Structures with channel nodes: adverse bed slope, reference elevation below
// a node bed, nodes without a channel element. HYDSTR_SWITCH 1 only.
Flow check_structures_against_channel(Model& m);

// The structure rows of the conflict checks and their closing test.
// HYDSTR_SWITCH 1 only.
Flow structure_conflict_checks(Model& m);

}  // namespace rivula::input
