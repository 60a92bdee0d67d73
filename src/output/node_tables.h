// The maximum water-surface node tables of "BASE.OUT": the run maxima of the
// floodplain elements and of the channel elements, ten elements side by side,
// one row per quantity; only groups of ten in which something was wet are
// printed. Nothing is written when NOPRTFP is 2.
#pragma once

#include "output/end_of_run.h"

namespace rivula::output {

void node_tables(Model& m, const EndOfRunContext& ctx);

}  // namespace rivula::output
