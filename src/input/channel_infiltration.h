// Channel-bed infiltration of the input reader: the parameters of every
// channel element from the infiltration file's segment values, and the
// per-element conductivities of its "C" records.
#pragma once

#include "input/sections.h"

namespace rivula::input {

// Gives every channel element its bed conductivity, final conductivity and
// decay front depth from the segment ("R") values of "INFIL.DAT" (or its one
// conductivity for all channels), adjusted and converted to ft/s or m/s, and
// forms the soil moisture deficit of the channel bed. Runs with INFIL 1 and
// CHAN_INFIL_SWITCH above 0, after the channel reader.
Flow channel_bed_infiltration(Model& m);

// Reads the channel-element records "C" of "INFIL.DAT" (grid element, bed
// conductivity in in/hr or mm/hr), which replace the conductivity of the
// channel element in that cell. Runs with INFIL 1 and CHAN_INFIL_SWITCH 1.
Flow read_channel_infiltration_records(Model& m);

}  // namespace rivula::input
