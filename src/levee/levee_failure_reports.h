// The text reports of prescribed levee failure: the failure log in
// "LEVEE.OUT", each failing levee element's own failure file (its grid element
// written in ten places, leading blanks kept, then "_LEVFAIL.OUT") and breach
// discharge file (then "_PRESCRIBED_BREACH Q.OUT"), and the running breach
// volume "DAMBREACH_VOLUME.OUT". Files are created on first use in a run and
// stay open until the run ends.
#pragma once

#include <string>

namespace rivula {
struct Model;
}

namespace rivula::levee {

inline constexpr int LEVEE_OUT_UNIT = 59;          // "LEVEE.OUT"
inline constexpr double REPORTED_WIDTH_MIN = 0.1;  // ft or m: a narrower breach has no discharge rows

// "<grid element as I10>" followed by the suffix, leading blanks kept.
std::string element_file_name(int grid, const char* suffix);

// "LEVEE.OUT" opened (replacing an older file) when no one has opened it yet.
void open_levee_out(Model& m);

// An instantaneous collapse: the collapse header goes to "LEVEE.OUT" with the
// file's opening when the side collapses at once (`collapse_header`), the
// element's failure file is opened once with the same header, and the collapse
// row (grid element, direction, time, water surface, crest) goes to both.
void report_failure_opening(Model& m, bool collapse_header);
void report_collapse(Model& m, int l, int d, double wse);

// The first gradually failed side: the failure introduction, failure line and
// column header to the element's failure file (opened if need be) and, once,
// to "LEVEE.OUT"; the element's breach discharge file with its first row when
// the breach is wider than 0.1.
void report_first_gradual_failure(Model& m, int l, int d, double wse);

// A row (time, total breach discharge) of the element's breach discharge file, when open.
void report_breach_discharge(Model& m, int l, double total_q);

// The failed side's row (long when the breach is wider than 0.01) to the
// element's failure file when the row's grid element is the file's, and to "LEVEE.OUT".
void report_failed_side(Model& m, int l, int d, double wse);

// One row of "DAMBREACH_VOLUME.OUT" (opened with its header on first use).
void open_dambreach_volume(Model& m);
void report_dambreach_volume(Model& m);

}  // namespace rivula::levee
