// Flow through failed levee sides inside the floodplain interface pass
// (prescribed failure).
//
// - A side that has gone down to its breach bottom (no longer standing) is no
//   weir: the interface carries ordinary flow with the routing depths of both
//   cells measured from the breach bottom.
// - A failed side with failure data that still stands is a weir over the crest
//   left beside the breach (the full crest when the breach is wider than the
//   side); a side that collapsed at once carries ordinary flow.
// - After the discharge, the breach discharge of each failed, not collapsed
//   side is put onto the interface from the higher cell, limited to the water
//   that cell holds above the breach bottom.
// Each routine writes only its interface's entries and the sides that
// interface crosses.
#pragma once

#include "floodplain/routing_view.h"

namespace rivula {
struct Model;
}

namespace rivula::levee {

// Side (l, d) before the weir: false when the interface takes no weir
// computation (its routing values are set for ordinary flow); true when it
// does, with `crest_length` shortened by the breach of a failed side.
bool failed_side_weir(const Model& m, floodplain::InterfaceWork& w, int l, int d, double& crest_length);

// The breach discharges of the interface's failed sides onto its discharge and velocity.
void breach_onto_interface(Model& m, floodplain::InterfaceWork& w);

}  // namespace rivula::levee
