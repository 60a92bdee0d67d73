// Ranked lists of the end-of-run report and the ranking they use.
//
// SSORT ranks a table of doubles: entry k of the ranking is the element number
// of the k-th smallest value, equal values in ascending element order (a
// stable bottom-up merge sort on element numbers; the values never move). The
// lists read the ranking from its end, so the elements come in descending
// order of their key and, among equal keys, the larger element number first.
//
// The lists, at most 1000 rows each: supercritical cells and channel elements
// ("SUPER.OUT"), the largest velocities of cells, channel and street elements
// ("VELTIMEFP.OUT", "VELTIMEC.OUT", "VELTIMEST.OUT") and the Manning n values
// the model raised ("ROUGH.OUT"). "SUPER.OUT" and "ROUGH.OUT" are created only
// when they receive a row.
#pragma once

#include <span>

#include "output/end_of_run.h"

namespace rivula::output {

// Ranks values[0..n-1]: ranking[k-1] is the element number (1..n) of the k-th
// smallest value. n < 1 leaves the ranking untouched; otherwise it is cleared
// first. The ranking must hold at least n entries.
void SSORT(std::span<int> ranking, std::span<const double> values, int n);
// The merge sort itself on min(values, ranking) entries.
void D_MRGRNK(std::span<const double> values, std::span<int> ranking);

// The lists in their order, with the comparisons of display mode 3 and the
// "BATCH.CHK" summary between them.
void ranked_lists(Model& m, EndOfRunContext& ctx);

}  // namespace rivula::output
