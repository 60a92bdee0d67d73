// The structure records of the restart snapshot, in their own file
// "HYSTRUCBINARY.OUT" (HYDSTR_SWITCH 1): the maximum discharge of every
// structure and its time; after them the state of the long culverts (the
// previous step's inflow and routed outflow, the volume of the step not yet
// booked, the celerity and flow area of the last routing) and the water held in
// long culverts, so that a continued run delivers the water that was inside a
// culvert at the snapshot and its balance still closes; in a mudflow run then
// the mixture and the sediment each long culvert holds; last, what each bridge
// keeps from its last step (the inflow into its two nodes and its discharge);
// then the interval averages of every structure's discharge (the next
// interval's sums start from them) with its discharge factor, and the
// discharges and coefficients of each bridge's last evaluation (its interval
// report rows); last the rating lines replacement lines have taken over and
// the marks of the warnings written once; after them the revised rating table
// of each rating-table structure (its count and mark, then its 500 pairs of
// head and discharge).
#pragma once

#include "common/snapshot_records.h"

namespace rivula {
struct Model;
}

namespace rivula::structures {

inline constexpr const char* HYSTRUCBINARY_FILE = "HYSTRUCBINARY.OUT";

// True when the project's snapshot holds "HYSTRUCBINARY.OUT".
bool snapshot_has_structure_file(const Model& m);

// The records of "HYSTRUCBINARY.OUT", in file order.
bool snapshot_structure_records(Model& m, SnapshotRecords& io);

}  // namespace rivula::structures
