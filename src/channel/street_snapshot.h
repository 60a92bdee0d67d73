// The street records of the restart snapshot, in their own file
// "STREETBINARY.OUT" (written and read when the project has streets): for
// every street element its depth, elevation and n, its depth and velocity
// maxima, its concentration in mudflow runs, and its eight link velocities. A
// continued run whose snapshot lacks the file, or holds it cut short or for
// another street network, is refused and nothing of it is restored.
#pragma once

#include "common/snapshot_records.h"

namespace rivula {
struct Model;
}

namespace rivula::channel {

inline constexpr const char* STREETBINARY_FILE = "STREETBINARY.OUT";

// True when the project's snapshot holds "STREETBINARY.OUT".
bool snapshot_has_street_file(const Model& m);

// The records of "STREETBINARY.OUT", in file order.
bool snapshot_street_records(Model& m, SnapshotRecords& io);

// After the records were read back: the restored link velocities are those of
// the last accepted step.
void street_velocities_restored(Model& m);

}  // namespace rivula::channel
