// The channel records of the restart snapshot. The channel volumes join
// "VOLUMEBINARY.OUT" at their places among the floodplain's records: the
// channel inflow volume after the volumes, the bulked channel inflow after the
// mudflow volumes, the exchange and outflow volumes (and their bulked values
// in mudflow runs) after them, the rain on the channels after the rain, the
// channel evaporation after the evaporation and the channel-bed infiltration
// of every element after the cells' infiltration. The elements' own records
// are in "CHANBINARY.OUT" (written and read when the project has channels):
// for every channel element its depth, bed elevation, n, volume and volume
// change, its maxima, its concentration in mudflow runs and its eight link
// velocities. A continued run whose snapshot lacks the file, or holds it cut
// short or for another channel network or other switches, is refused and
// nothing of it is restored.
#pragma once

#include "common/snapshot_records.h"

namespace rivula {
struct Model;
}

namespace rivula::channel {

inline constexpr const char* CHANBINARY_FILE = "CHANBINARY.OUT";

// True when the project's snapshot holds "CHANBINARY.OUT" and the channel volumes.
bool snapshot_has_channel_file(const Model& m);

// The channel records of "VOLUMEBINARY.OUT", each at its place in the file.
bool snapshot_channel_inflow_records(Model& m, SnapshotRecords& io);
bool snapshot_channel_bulked_inflow_records(Model& m, SnapshotRecords& io);
bool snapshot_channel_exchange_records(Model& m, SnapshotRecords& io);
bool snapshot_channel_rain_records(Model& m, SnapshotRecords& io);
bool snapshot_channel_evaporation_records(Model& m, SnapshotRecords& io);
bool snapshot_channel_infiltration_records(Model& m, SnapshotRecords& io);

// The records of "CHANBINARY.OUT", in file order.
bool snapshot_channel_records(Model& m, SnapshotRecords& io);

// After the records were read back: the restored link velocities are those of
// the last accepted step (kept positive out of the element).
void channel_velocities_restored(Model& m);

}  // namespace rivula::channel
