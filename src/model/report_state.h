// Values of the end-of-run report that outlive it: what the run summary reads
// after the report, and the outflow totals only the report forms.
#pragma once

namespace rivula {

struct ReportState {
    // ---- handed to the run summary (reset when the end-of-run report starts)
    float SLOWEST_NODE_RATIO = 0.0f;  // top step-decrease count over the mean of the 20 listed
    int FP_VELOCITY_SEEN = 0;         // 1 when some cell's largest outflow velocity exceeded 0.01
    float N_VARIATION = 0.0f;         // variation of the n values (nothing computes it: 0)

    // ---- outflow totals of the mass balance, acre-ft or m3 (0 until the report)
    double VOL_TOTAL_OUTFLOW = 0.0;      // floodplain plus channel outflow, water
    double VOL_TOTAL_OUTFLOW_MUD = 0.0;  // the same, bulked (mudflow runs)

    // ---- the report has run (it runs once per program run)
    int OUTPUT_DONE = 0;
};

}  // namespace rivula
