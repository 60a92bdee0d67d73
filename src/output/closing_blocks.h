// The closing blocks of the mass balance in "BASE.OUT" and "SUMMARY.OUT":
// the storm-drain and groundwater exchange volumes, the totals of outflow and
// storage, the total evaporation depth, the inundated and wetted areas, the
// sediment conservation check, the volumes passed to downstream grid systems
// ("SUMMARY.OUT" only) and the closing separator. The storm-drain,
// groundwater, evaporation and downstream totals are converted to report
// units in place.
#pragma once

#include "output/end_of_run.h"

namespace rivula::output {

void closing_blocks(Model& m, EndOfRunContext& ctx);

}  // namespace rivula::output
