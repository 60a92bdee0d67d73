// Depth of water in a street gutter from the volume it holds.
//
// A gutter runs along one side of a cell: a triangle against the curb with the
// street's cross slope until the water reaches the gutter's full depth, then a
// rectangle as wide as the gutter. Every caller that turns a gutter volume into
// a depth (the gutter update, the gutter exchange with its cell, the storm-drain
// inlets on gutter cells) uses this one relation, so one volume never gives two
// depths in one step.
#pragma once

#include <cmath>

namespace rivula::floodplain {

// Volume at which the triangular branch reaches the full depth:
// cell_size * full_depth^2 / (2 * cross_slope). Both branches meet there.
inline double gutter_full_volume(double cell_size, double full_depth, double cross_slope) {
    return cell_size * full_depth * full_depth / (2.0 * cross_slope);
}

// Depth (ft or m) for a volume (ft3 or m3) in a gutter of the given cell size, cross
// slope, full depth and width. Below the full volume: d = sqrt(2 s v / L); above it
// the water rises over the gutter's width: d = (v - Vfull) / (L w) + dfull.
// A volume of 0 or less, or a cell size or slope of 0 or less, gives depth 0; a width
// of 0 or less keeps the full depth above the full volume.
inline double gutter_depth_from_volume(double volume, double cell_size, double cross_slope, double full_depth,
                                       double width) {
    if (!(volume > 0.0) || !(cell_size > 0.0) || !(cross_slope > 0.0)) return 0.0;
    const double full_volume = gutter_full_volume(cell_size, full_depth, cross_slope);
    if (volume <= full_volume) return std::sqrt(2.0 * cross_slope * volume / cell_size);
    if (!(width > 0.0)) return full_depth;
    return (volume - full_volume) / (cell_size * width) + full_depth;
}

}  // namespace rivula::floodplain
