// The reports of the erosion breach model: at each output time the interval
// means of every breached side go to "BREACH.TMP" (unit 254); at the end of
// the run "BREACH.OUT" (unit 255) gives for each breached side the time and
// discharge of its first flow, its peak and its hydrograph from those rows.
// "BREACH.TMP" is read once and its rows taken by side.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::levee {

inline constexpr int BREACH_TMP_UNIT = 254;
inline constexpr int BREACH_OUT_UNIT = 255;

// The interval rows of the breached sides (LEVEE_FAILURE_SWITCH 2); the sums restart.
void breach_records(Model& m);

// "BREACH.OUT" at the end of the run (LEVEE_FAILURE_SWITCH 2).
void breach_report(Model& m);

}  // namespace rivula::levee
