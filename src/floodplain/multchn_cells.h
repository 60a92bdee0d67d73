// Gully and gutter cells in the cell continuity and the accepted-step update.
//
// A cell with a rill, gully or street gutter keeps two waters: the floodplain
// water (OVR_DEPTH over OVR_SURFACE_AREA) and the channel water (MULTCHN_DEPTH
// over MULTCHN_SURFACE_AREA for a gully, MULTCHN_GUTTER_VOLUME for a gutter).
// Its interfaces are driven by the channel water, so the step's interface
// discharges enter and leave the channel; rain and inflow stay with the
// floodplain part; the gully and gutter exchange (MULTCHN_UPDATE) moves water
// between the two.
#pragma once

#include "model/model.h"

namespace rivula::floodplain {

// Cell continuity of cell c (MULTCHN_SWITCH 1), inside the parallel cell loop:
// for a gully cell with a channel surface or a gutter cell, books the step's
// interface volume dq (DT x the sum of the direction discharges q_dir) into
// MULTCHN_VOLUME_CHANGE (a gully's as a depth change), raises MULTCHN_MAX_Q by
// the cell's outflows, and returns true with the cell's new volume (channel
// plus, for a gully, the floodplain volume floodplain_volume) and whether the
// stability test is to run as far as the channel is concerned (a gully's
// relative depth change reaches depth_change_tol; an empty channel forms no
// ratio). Any other cell: false, nothing written.
bool multchn_continuity(Model& m, int c, const double* q_dir, double dq, double floodplain_volume,
                        float depth_change_tol, double& new_volume, bool& test);

// Accepted step, after the floodplain depths: the channel depths of gully and
// gutter cells from their volume changes, and their water surfaces.
void multchn_new_depths(Model& m);

}  // namespace rivula::floodplain
