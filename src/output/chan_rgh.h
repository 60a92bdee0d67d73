// The revised channel file "CHAN.RGH": "CHAN.DAT" as the run holds it, with
// the largest n each channel element reached, so that it can be read back as
// the channel data of a later run. Written under its own name, never over
// "CHAN.DAT".
//
// In order: for every segment its header line and its element lines (R, V, T,
// N layouts; bank elevations with bank code 2, never for N); the two initial
// water-surface lines of every segment whose initial depth is negative; the
// confluence lines (C); the no-exchange lines (E), which "CHAN.DAT" carries
// and a read-back needs. A V element carries its second coefficient set when
// its break depth is above 0.0001, the depth above which the reader reads
// one. With sediment transport the bank-full depth written is the one read
// (the current one for an element that has no depth before bed change).
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::output {

inline constexpr int CHAN_RGH_UNIT = 109;  // "CHAN.RGH"

void WRTOCHAN(Model& m);

}  // namespace rivula::output
