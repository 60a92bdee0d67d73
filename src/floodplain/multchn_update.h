// Exchange of water between the floodplain part of a cell and its own gully or
// street gutter, once per accepted step, with the width revision of gullies,
// their removal when they fill the cell, and avulsion (new gully cells cut by an
// overflowing gully).
//
// All three routines run on the calling thread in cell order: an avulsion
// changes neighbouring cells that the same pass reaches later.
#pragma once

#include "model/model.h"

namespace rivula::floodplain {

// Exchange of a gully cell with its floodplain: the Manning velocity of the
// floodplain water over the gully banks under the mean water-surface slope to
// the neighbours. Discharge + from the floodplain into the gully (cfs or m3/s).
struct GullyExchange {
    double slope = 0.0;     // mean water-surface slope to the neighbours
    double velocity = 0.0;  // ft/s or m/s
    double q = 0.0;         // cfs or m3/s
};
// `surface_drop_sum` is the sum over the `neighbours` existing neighbours of
// |own water surface (ground + floodplain depth) - neighbour's water surface|.
GullyExchange gully_exchange(double surface_drop_sum, int neighbours, double cell_size, double depth,
                             double manning_n, double manning_const, int gullies);

// Exchange of a gutter with the floodplain strip beside it: `head` is the gutter
// water surface above the strip's (+: the gutter spills onto the strip, Q < 0),
// `q_max` the volume that may be exchanged over the step / DT.
struct GutterExchange {
    double slope = 0.0;
    double velocity = 0.0;
    double q = 0.0;  // + from the strip into the gutter
};
GutterExchange gutter_exchange(double head, double cell_size, double grid_n, double q_max, double manning_const,
                               double depth_min);

// Sets MULTCHN_OVERFLOW_Q (and slope and velocity) of one gully or gutter cell
// from MULTCHN_OVERFLOW_DEPTH and, for a gutter, MULTCHN_OVERFLOW_VOLUME.
void OVERFLO(Model& m, int cell);

// New gullies cut by the overflowing gully cell `cell` into its neighbours,
// lowest ground first.
void NEWPATH(Model& m, int cell);

// The pass over all cells of the accepted step (multiple channels on).
void MULTCHN_UPDATE(Model& m);

}  // namespace rivula::floodplain
