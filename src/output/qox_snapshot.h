// The grid pre-processor's view of a run: the depth snapshot written at each
// output interval and the stop request it may leave (pre-processor runs only,
// QOXRUN 1).
//
// Snapshot of an interval: its name is announced in "QOXFILE.OUT" (unit 202,
// rewritten), the file opened on unit 201 (which closes the snapshot of the
// interval before) and written: the time ( 1X F12.3 ), then one line per cell
// ( I9 3F15.2 ): cell, x, y and depth (the floodplain depth in single
// precision, or the channel depth where that is deeper).
// Names: the snapshot counter is an integer, so the names run QOXRUN.0001 to
// QOXRUN.9999 without gaps or repeats; from 10000 on the number takes the
// digits it needs (QOXRUN.10000); "QOXFILE.OUT" always names the newest one.
//
// Stop request: when "QOXRUN.END" exists its first value is the stop code
// (2: stop the run at this interval). The file is read from its start at every
// check, so the pre-processor may write it again between intervals.
#pragma once

#include <string>

namespace rivula {
struct Model;
}

namespace rivula::output {

inline constexpr int QOX_SNAPSHOT_UNIT = 201;  // QOXRUN.nnnn
inline constexpr int QOXFILE_UNIT = 202;       // "QOXFILE.OUT"
inline constexpr int QOXRUN_END_UNIT = 203;    // "QOXRUN.END"
inline constexpr int QOX_STOP_CODE_STOP = 2;   // the pre-processor's code for "stop the run"

// Name of snapshot number `seq` (1, 2, ...).
std::string qox_snapshot_name(int seq);

// The start of the interval's snapshot: the name announced, the file opened, the time line.
void QOX_SNAPSHOT_START(Model& m);
// The line of one cell (the cell pass of the interval end).
void qox_snapshot_record(Model& m, int cell);
// The lines of every cell, in cell order.
void qox_snapshot_cells(Model& m);

// The stop check: reads the stop code from "QOXRUN.END" when it exists into
// m.driver.QOXRUN_STOP_CODE; true when it asks for the stop.
bool QOX_STOP_CHECK(Model& m);

}  // namespace rivula::output
