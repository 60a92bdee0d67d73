// Continuing a previous run from its restart snapshot.
//
// The decision, taken at start-up before the project is read (so that the
// reader opens "TIMDEP.OUT" and "TIMDEP_NC4.OUT" for appending):
// - no snapshot ("FPLAINBINARY.OUT" absent, or empty: a run that stopped
//   before its first output interval leaves an empty file): a new run;
// - display mode 1 (unattended): continue; display mode 3 (batch comparison):
//   a new run;
// - otherwise dialog 119 "Continue Previous Simulation" asks, with a check box
//   (1007) and OK; left alone for 60 seconds it closes with the check box as it
//   stands (unticked: a new run).
//
// The reader, after the initial state: the records of the snapshot files in the
// order the writer lays them out (output/binaryout.h), into the same variables.
// Every record is checked against the project's switches and counts: a record
// cut short, a length marker that does not match, a record of the wrong size,
// a file that ends early or holds more than the project calls for, or a
// missing file refuses the snapshot with a message in "ERROR.CHK" (the run
// then ends with status 2) instead of restoring part of it.
// After the reader the water surfaces of the cells follow from the restored
// depths and the previous side velocities are the restored ones, as after an
// accepted step. The next time-dependent output time is the restored one when
// the snapshot holds it (TIMDEP_SWITCH 1), else the first multiple of
// TIMDEP_INTERVAL after the restored TIME.
#pragma once

#include "platform/ui/ui.h"

namespace rivula {
struct Model;
}

namespace rivula::driver {

inline constexpr int CONTINUE_DIALOG = 119;
inline constexpr int CONTINUE_CHECK_BOX = 1007;

// Sets m.input.CONTINUE_SIMULATION (0 a new run, 1 continue).
void continue_decision(Model& m, ui::Ui& ui);

// Reads the restart snapshot. False when it was refused (the message is in
// "ERROR.CHK" and on standard error).
bool restart_reader(Model& m);

// The check of a continued run before the project is read and any result file
// is opened for writing: the snapshot files belong together and every record
// of them can be read (output/snapshot_set.h). False when the snapshot is
// refused: the message is in "ERROR.CHK" (opened here) and on standard error,
// and the run ends with status 2 leaving the previous run's results as they are.
bool snapshot_intact(Model& m);

// The check of a continued run right after the project is read, before any
// result file of the previous run is written over (the unit table holds the
// replacements until then): every record of the snapshot, read against the
// switches and counts of the project as it is now, without restoring
// anything. False when the snapshot does not fit: the refusal is in
// "ERROR.CHK" and the run ends with status 2, the previous results unchanged.
bool snapshot_fits_project(Model& m);

}  // namespace rivula::driver
