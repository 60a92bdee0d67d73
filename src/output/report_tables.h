// The life of the per-cell tables of the reports (maxima, flood times, depth
// durations, time-dependent output): sized once the control file is read, and
// at the start of a run the maxima and flood times start at zero.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::output {

// Sizes the report tables by the cell count (every run).
void size_report_tables(Model& m);

// The start of a run: the maxima, flood times and (DEPTH_DURATION above 0.01)
// depth durations start at zero.
void start_report_tables(Model& m);

}  // namespace rivula::output
