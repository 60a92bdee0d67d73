// The channel hydrograph report "HYCHAN.OUT", written once at the end of the
// run from the interval records of "HYCHAN.TMP" (channel_interval.h) and the
// maxima records of "CHMAX2.TMP" (the channel maxima report).
//
// Both scratch files hold the channel elements in the order of "CHAN.DAT";
// the j-th pair of "CHMAX2.TMP" belongs to the j-th record of every interval.
// The report has room for NT rows per element, NT = int(r + 0.1) + 2 with
// r = SIMUL / OUTPUT_INTERVAL (TIME / OUTPUT_INTERVAL when the user ended the
// run), in single precision. Only complete intervals are reported (an interval
// cut short by the end of the scratch file is not). Row 1 is the starting
// row: the bed elevation of the first interval (its water surface minus its
// depth) and zeros; with no interval read it is all zeros. Rows follow every
// OUTPUT_INTERVAL from the time the run started (a continued run: the time it
// continued from), one per complete interval, up to NT rows. An element whose
// number in "CHMAX2.TMP" is 0 gets no block.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::output {

inline constexpr int HYCHAN_OUT_UNIT = 80;  // "HYCHAN.OUT"

void HYCHAN(Model& m);

}  // namespace rivula::output
