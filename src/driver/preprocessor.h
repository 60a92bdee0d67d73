// The run protocol with the grid pre-processor, which may start a run and
// talks to it only through small files in the project folder:
//   "QOXRUN.DAT"     (unit 200, the pre-processor's) 1 announces a pre-processor run
//   "QOXFILE.OUT"    (unit 202) the name of the newest depth snapshot
//   QOXRUN.nnnn      (unit 201) the depth snapshot of an output interval
//   "QOXRUN.END"     (unit 203, the pre-processor's) the stop code; 2 stops the run
//   "QOXRUNEND.OUT"  (unit 204) " -99999", the end of the run
// The snapshots and the stop check of an output interval are in
// output/qox_snapshot.h; here are the start-up marker, the end handshake and
// the clean-up.
//
// The end handshake waits for the pre-processor's answer ("QOXRUN.END")
// unless it has already asked for the stop. The wait looks every half second,
// ends on Ctrl-C (or a close request of the window), and gives up after ten
// minutes with a message: the run end then goes on as if answered.
#pragma once

#include <chrono>

#include "platform/ui/ui.h"

namespace rivula {
struct Model;
}

namespace rivula::driver {

inline constexpr int QOXRUN_DAT_UNIT = 200;
inline constexpr int QOXRUNEND_UNIT = 204;
inline constexpr auto QOX_END_WAIT_POLL = std::chrono::milliseconds(500);
inline constexpr auto QOX_END_WAIT_LIMIT = std::chrono::minutes(10);

// Start-up: QOXRUN 0, stop code -1, snapshot number 1; when "QOXRUN.DAT" exists
// it and "QOXFILE.OUT" are opened and its value read: 1 makes a pre-processor
// run (QOXRUN 1) with the hydrograph display (LGPLOT -1).
void preprocessor_marker(Model& m);

// Run end (QOXRUN 1): "QOXRUNEND.OUT", the last snapshot closed, and the wait
// for the answer when no stop was asked for.
void preprocessor_end(Model& m, ui::Ui& ui);

// Run end (QOXRUN 1): the marker files closed and deleted, then every file
// QOXRUN.* of the folder ("QOXRUNEND.OUT" stays).
void preprocessor_cleanup(Model& m);

}  // namespace rivula::driver
