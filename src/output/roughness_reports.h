// Revised roughness files of the end-of-run report: copies of the floodplain
// grid files and of the multiple-channel data carrying the Manning n values
// the model raised during the run, for a next run.
//
// - "MULT.RGH": the first record of the multiple-channel data file, then one
//   record per cell of that file with the n the run ended with.
// - "MANNINGS_N.RGH" and "FPLAIN.RGH": one record per cell, in element order,
//   with the largest n of the run in place of the input n (written only when
//   the cell part of "ROUGH.OUT" counted at least one cell).
#pragma once

#include "output/end_of_run.h"

namespace rivula::output {

// "MULT.RGH": its first record (before the element pass) and the cell records
// (after it). Both run only when MULTCHN_SWITCH is 1, GUTTER_SWITCH is 0 and
// N_CHANGED_FLAG is 1.
void mult_rgh_first_record(Model& m, const EndOfRunContext& ctx);
void mult_rgh_records(Model& m, const EndOfRunContext& ctx);

// "MANNINGS_N.RGH" and "FPLAIN.RGH", all cells.
void floodplain_roughness_files(Model& m);

}  // namespace rivula::output
