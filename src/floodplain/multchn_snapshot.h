// The rill, gully and gutter records of the restart snapshot, in their own file
// "MULTBINARY.OUT" (written and read whenever MULTCHN_SWITCH is 1): the counts
// of the component, then for every cell its kind and its channel (depth, width,
// plan areas, gutter volume, bank-full depth, n, original and widest width,
// largest outflow, the avulsion marks) and, with infiltration, the channel's
// infiltration totals. Every cell has the same records whatever its kind, so a
// gully cut or removed during the run is restored with the kind it had when the
// snapshot was written. A continued run whose snapshot lacks the file is refused.
#pragma once

#include "common/snapshot_records.h"

namespace rivula {
struct Model;
}

namespace rivula::floodplain {

inline constexpr const char* MULTBINARY_FILE = "MULTBINARY.OUT";

// True when the project's snapshot holds "MULTBINARY.OUT".
bool snapshot_has_multchn_file(const Model& m);

// The records of "MULTBINARY.OUT", in file order (sizes the tables it names).
bool snapshot_multchn_records(Model& m, SnapshotRecords& io);

// After a continued run restored the records: the water surfaces of the channel
// cells and the interface classes of the restored kinds.
void multchn_state_restored(Model& m);

}  // namespace rivula::floodplain
