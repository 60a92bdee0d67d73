// The channel sediment records of the restart snapshot, listed once in file
// order against a SnapshotRecords receiver (the writer writes them, the
// restart reader reads them back into the same tables):
//  - "VOLUMEBINARY.OUT": the channel bed volume at the start, right after the
//    sediment volumes (ISED 1 with channels);
//  - "SEDBINARY.OUT", between the cells and the streets: every channel
//    element's account, filling, overfill, extremes, bed change and rigid
//    flag, and with size fractions its exchange-layer volumes and per
//    fraction its bed and exchange layers;
//  - "XSECSEDBINARY.OUT": the points of the natural section of every natural
//    element, in element order (a section of several elements once per element).
// After a read, channel_sediment_restored rebuilds what the records do not hold.
#pragma once

#include "common/snapshot_records.h"

namespace rivula {
struct Model;
}

namespace rivula::sediment {

inline constexpr const char* XSECSEDBINARY_FILE = "XSECSEDBINARY.OUT";

// True when the snapshot of the project holds "XSECSEDBINARY.OUT" (sediment with channels).
bool snapshot_has_xsec_sediment_file(const Model& m);

// The channel bed volume record of "VOLUMEBINARY.OUT" (after the sediment volumes).
bool snapshot_channel_bed_volume_records(Model& m, SnapshotRecords& io);

// The channel section of "SEDBINARY.OUT" (after the cells, before the streets).
bool snapshot_channel_sediment_records(Model& m, SnapshotRecords& io);

// The records of "XSECSEDBINARY.OUT".
bool snapshot_xsec_sediment_records(Model& m, SnapshotRecords& io);

// After a continued run read the records back: filled channels become the
// shallow rectangles of their top width again, the bank-full depths follow
// the restored beds, natural sections are re-rated from their restored points
// and the exchange and bed volume sums are formed again.
void channel_sediment_restored(Model& m);

}  // namespace rivula::sediment
