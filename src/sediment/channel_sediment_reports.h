// Reports of the channel sediment transport (ISED 1 with channels).
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::sediment {

// The output interval's line of "SEDTRAN.OUT" when the report element is a
// movable-bed channel element: the time and the eleven capacities of its last link.
void channel_sedtran_line(Model& m);

// "XSEC.OUT" at the end of the run: every natural section of a channel
// element as the bed change left it (a section of several elements once per element).
void XSEC_OUT(Model& m);

// The channel half of the bed-material size reports ("CHANSEDSIZE.OUT"):
// the initial and final bed shares of every channel element that was wet.
void channel_size_report(Model& m);

}  // namespace rivula::sediment
