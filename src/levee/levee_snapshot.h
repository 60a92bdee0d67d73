// The levee and building-collapse records of the restart snapshot, in their
// own file "LEVEEBINARY.OUT" (written and read when LEVEE_SWITCH or
// BUILDING_COLLAPSE_SWITCH is 1): the freeboard deficit classes, the
// overtopping maxima with their times, the overtopping flag and log marks, the
// weir coefficients, with prescribed failure the failure state of every side
// and breach, and every cell's collapse flag with what a collapse
// changes (storage area, free fraction, side width factors and widths). A
// continued run whose snapshot lacks the file is refused.
#pragma once

#include <span>

#include "common/snapshot_records.h"

namespace rivula {
struct Model;
}

namespace rivula::levee {

inline constexpr const char* LEVEEBINARY_FILE = "LEVEEBINARY.OUT";

// True when the project's snapshot holds "LEVEEBINARY.OUT".
bool snapshot_has_levee_file(const Model& m);

// The records of "LEVEEBINARY.OUT", in file order.
bool snapshot_levee_records(Model& m, SnapshotRecords& io);

}  // namespace rivula::levee
