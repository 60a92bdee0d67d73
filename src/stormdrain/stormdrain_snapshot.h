// The storm-drain records of the restart snapshot, in their own file
// "SWMMBINARY.OUT" (written and read when SWMM_SWITCH is 1): the program's
// storm-drain volume totals, so that a continued run books what the drains
// took and returned before the stop. The pipe network itself starts again
// from its input's initial state at the restored time. A continued run whose
// snapshot lacks the file is refused.
#pragma once

#include "common/snapshot_records.h"

namespace rivula {
struct Model;
}

namespace rivula::stormdrain {

inline constexpr const char* SWMMBINARY_FILE = "SWMMBINARY.OUT";

// True when the project's snapshot holds "SWMMBINARY.OUT".
bool snapshot_has_stormdrain_file(const Model& m);

// The records of "SWMMBINARY.OUT", in file order.
bool snapshot_stormdrain_records(Model& m, SnapshotRecords& io);

}  // namespace rivula::stormdrain
