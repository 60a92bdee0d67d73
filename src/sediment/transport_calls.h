// What a caller of SEDTRAN needs around the call: the project values, the
// size data of the element the call uses, and the booking of the run state a
// call leaves (the report element's eleven values, the MPM-Woo warning count
// and its line in "ERROR.CHK"). A caller that runs its calls in parallel books
// them afterwards in its serial order.
#pragma once

#include "sediment/sedtran.h"

namespace rivula {
struct Model;
struct SedimentState;
}

namespace rivula::sediment {

// The project values of every call (unit system, step, the file's D50,
// gradation, specific gravity and fall velocity).
SedProject sed_project(const Model& m);

// Size data of a floodplain interface (also a breach): the distribution of
// `element`, the bed shares of the upwind element `upwind`.
SedSizeView floodplain_sizes(const SedimentState& s, int element, int upwind);

// Size data of a channel link: the bed of channel element `size_element`,
// limited by the exchange layer of the working channel element `work_element`.
SedSizeView channel_sizes(const SedimentState& s, int size_element, int work_element);

// Size data of a street link: the distribution of grid element `element`, the
// bed shares of street element `street_element`.
SedSizeView street_sizes(const SedimentState& s, int element, int street_element);

// Books a call made for grid element `element`: a capped MPM-Woo excess
// raises SED_WOO_WARNING_COUNT and, with equation 7 selected, writes its line
// to "ERROR.CHK"; at the report element the eleven totals become the report
// values.
void book_transport_call(Model& m, int element, int report_call_element, const SedResult& r);
// The same for a call whose selected equation is `equation` (a breach call
// selects the breach's own equation).
void book_transport_call(Model& m, int element, int report_call_element, int equation, const SedResult& r);

}  // namespace rivula::sediment
