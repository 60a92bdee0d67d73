// The reports of the erosion breach model: at each output time the interval
// means of every breached side go to "BREACH.TMP" (unit 254); at the end of
// the run "BREACH.OUT" (unit 255) gives for each breached side the time and
// discharge of its first flow, its peak and its hydrograph from those rows.
// "BREACH.TMP" is read once and its rows taken by side.
#pragma once

#include <string>

namespace rivula {
struct Model;
}

namespace rivula::levee {

inline constexpr int BREACH_TMP_UNIT = 254;
inline constexpr int BREACH_OUT_UNIT = 255;

// Opens "BREACH.TMP" when the levee file switches the breach model on: a new
// run starts it empty; a continued run appends to the rows of the run it
// continues (the file stays after a run with IBACKUP 1), so that "BREACH.OUT"
// holds the whole hydrograph of every breach. False when a continued run finds
// no "BREACH.TMP" (`missing` set) or the file cannot be opened (`why` set).
bool open_breach_rows(Model& m, bool& missing, std::string& why);

// The interval rows of the breached sides (LEVEE_FAILURE_SWITCH 2); the sums restart.
void breach_records(Model& m);

// "BREACH.OUT" at the end of the run (LEVEE_FAILURE_SWITCH 2).
void breach_report(Model& m);

}  // namespace rivula::levee
