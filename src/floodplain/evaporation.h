// Open-water evaporation: one depth per time step for every wet floodplain
// cell and channel element.
//
// EVAPORATION runs once per step attempt (after RAIN and INFLOW): the driver
// gives it the day of the year and the hour of the day of the current time;
// it keeps the month of the calendar and takes the depth of the step from the
// month's evaporation per day and the month's table of hourly fractions. The
// depth is taken from the water after an accepted step: from the wet cells by
// the accepted-step update (evaporate_cells) and from the channel elements by
// the channel update.
#pragma once

#include <span>

namespace rivula {
struct Model;
}

namespace rivula::floodplain {

// The calendar month after a call for day of the year `day` (reduced to
// 1..365, 0 after whole years): the month moves forward while the day has
// reached the first day of the next month; a day of 0 or 1 returns it to
// January. `stored_day` receives the reduced day.
int evaporation_month(int month, int day, int& stored_day);

// EVAPORATION: the evaporation depth of a step of dt seconds (ft or m). Advances
// `month` (1..12); `monthly_rate` holds the 12 depths per day, `hourly` the
// 12 x 24 fractions, month-major.
double evaporation_depth(int& month, int& stored_day, int day, float hour, std::span<const float> monthly_rate,
                         std::span<const float> hourly, double dt);

// The evaporation of an accepted step from the floodplain cells: every cell that
// is not an outflow node and is deeper than `min_depth` (0.1 ft or 0.03 m) loses
// `depth` (never more than it holds). Returns the volume evaporated, summed in
// cell order (ft3 or m3). The water surface is left as it is.
double evaporate_cells(std::span<double> OVR_DEPTH, std::span<const double> OVR_SURFACE_AREA,
                       std::span<const int> OVR_OUTFLOW_NODE, double depth, float min_depth);

}  // namespace rivula::floodplain

namespace rivula {

// EVAPORATION on the model: EVAP_STEP_DEPTH of the step from EVAP_DAY and
// EVAP_HOUR, which the driver sets before the call (evaporation_clock).
void EVAPORATION(Model& m);

// The evaporation of the accepted floodplain step: the cells' depths and
// EVAP_FP_VOLUME (in item 3 of the accepted-step update, update_step).
void evaporate_floodplain(Model& m);

}  // namespace rivula
