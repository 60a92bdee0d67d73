// The mass balance of "BASE.OUT" and "SUMMARY.OUT": what came in (inflow
// hydrographs, starting water, rainfall), what was lost (infiltration,
// interception, evaporation), what is stored (floodplain, streets, channels)
// and what left the grid (outflow nodes), for the floodplain and then for the
// channels. English projects report acre-feet and inches, metric projects
// cubic metres and millimetres; the shared run totals are converted to report
// units in place when the balance starts, and keep the converted values.
//
// "BASE.OUT" gets its lines only when NOPRTFP is not 2; "SUMMARY.OUT" always
// (except the lines marked as "SUMMARY.OUT" only). The closing blocks
// (storm drain, groundwater, totals, areas, sediment, downstream grids) are
// closing_blocks.h.
#pragma once

#include "output/end_of_run.h"

namespace rivula::output {

// Heading, conversions, inflow, losses, floodplain storage and outflow (the
// outflow-node report runs inside, before the floodplain outflow line), up to
// "FLOODPLAIN OUTFLOW ... AND STORAGE".
void mass_balance_floodplain(Model& m, EndOfRunContext& ctx);
// The channel block (channels only).
void mass_balance_channels(Model& m, EndOfRunContext& ctx);
// "TOL FLOODPLAIN STORAGE": water held below the depth tolerance.
void mass_balance_tolerance_storage(Model& m, EndOfRunContext& ctx);
// MB_SURFACE_OUT_STORAGE, and with the storm drain its line.
void mass_balance_surface_total(Model& m, EndOfRunContext& ctx);

// The average element rainfall of gridded rainfall: the mean of the positive
// totals; 0 when no element had rain.
double average_element_rainfall(const Table<double>& RAINCELL_TOTAL);

}  // namespace rivula::output
