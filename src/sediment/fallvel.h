// Settling velocity of a sediment grain in still water, read from a fixed
// table of measured fall velocities by log-log interpolation.
#pragma once

namespace rivula::sediment {

// FALLVEL: fall velocity (ft/s) of a grain of diameter d_mm (mm). Between
// 0.00001 and 8 mm the table is interpolated in log10 diameter and log10
// velocity; above 8 mm the 8-9 mm segment is extended, and below 0.00001 mm
// the first segment is extended. A diameter of 0 or less settles at 0.
float FALLVEL(float d_mm);

}  // namespace rivula::sediment
