// The restart snapshot: the model state a later run needs to continue the
// simulation from the last output interval reached.
//
// Unformatted sequential files: every record is one write, framed by its
// payload length (4-byte little-endian) before and after; items follow each
// other without gaps (f64, f32, i32, little-endian). No header, count or
// version: which records exist follows from the project's switches and counts.
//
// "VOLUMEBINARY.OUT", in this order:
//   clock              TIME, DT, NEXT_OUTPUT_TIME (f64)
//   next time-dep.     TIMDEP_NEXT (f64)                       TIMDEP_SWITCH 1
//   volumes            STARTING_WS_VOLUME, OUTFLOW_FP_VOL, VOL_FP_STORAGE (f64)
//   mudflow volumes    INFLOW_VOL_BULKED, OUTFLOW_FP_VOL_BULKED,
//                      VOL_FP_OUTFLOW_STORAGE_MUD (f64)          MUD 1
//   then the totals of the floodplain sources: rain, evaporation, infiltration
//   (floodplain/floodplain_snapshot.h), with the channel volumes at their
//   places among them (channel/channel_snapshot.h).
// "FPLAINBINARY.OUT" and "CROSSBINARY.OUT": the floodplain's and the floodplain
// cross sections' records (floodplain/floodplain_snapshot.h).
// "CHANBINARY.OUT": the channel elements' records (channel/channel_snapshot.h).
// The records of the streets, structures, multiple channels and
// sediment (and their files "STREETBINARY.OUT",
// "HYSTRUCBINARY.OUT", "XSECSEDBINARY.OUT", "SEDBINARY.OUT") join with those
// components, listed in their own folders, at their places in this order.
// The sediment volumes, the debris basin and the mudflow sediment account in
// "VOLUMEBINARY.OUT", and "SEDBINARY.OUT": sediment/sediment_snapshot.h.
//
// The writer and the restart reader go through the same list of records
// (snapshot_volume_records and the components' lists), so they cannot drift
// apart. Every file is written under a temporary name and renamed over the
// previous snapshot once all files are complete, so an interrupted write keeps
// the previous snapshot whole; the description "SNAPSHOTSET.OUT" is renamed
// last, so that a stop between two renames is found by the restart check
// (output/snapshot_set.h).
#pragma once

#include <string>

#include "common/snapshot_records.h"

namespace rivula {
struct Model;
}

namespace rivula::output {

inline constexpr const char* VOLUMEBINARY_FILE = "VOLUMEBINARY.OUT";
inline constexpr const char* FPLAINBINARY_FILE = "FPLAINBINARY.OUT";
inline constexpr const char* CROSSBINARY_FILE = "CROSSBINARY.OUT";
inline constexpr const char* SNAPSHOT_TEMP_SUFFIX = ".new";

// A component whose snapshot records this build does not have yet, when the
// project switches it on; empty when the snapshot covers the project.
std::string snapshot_component_missing(const Model& m);

// The records of "VOLUMEBINARY.OUT" for the model's switches and counts. `dt`
// and `timdep_next` are the step and the next time-dependent output time the
// records carry. False when `io` stopped.
bool snapshot_volume_records(Model& m, SnapshotRecords& io, double& dt, double& timdep_next);

// Writes the snapshot of the current state with the step `dt` and the next
// time-dependent output time `timdep_next`. A write failure keeps the previous
// snapshot, is kept in m.results.WRITE_FAILURE (the file and the cause; the
// time loop ends the run on it with status 2) and returns false.
bool BINARYOUT(Model& m, double dt, double timdep_next);
// Fault-injection seam for tests: as BINARYOUT, but the writer stops dead (as
// a killed process would) after `renames` of its renames into place.
bool BINARYOUT_stopped_after(Model& m, double dt, double timdep_next, int renames);

}  // namespace rivula::output
