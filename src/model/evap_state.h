// Open-water evaporation of "EVAPOR.DAT" (evaporation on only).
#pragma once

#include "common/table.h"

namespace rivula {

struct EvapState {
    Table<int> EVAP_MONTH;            // (1) current month 1..12 (starts at the month of the file),
                                      // (3) day of the year of the evaporation routine's last call
    int EVAP_START_DAY = 0;           // day of the year at the start of the simulation
    float EVAP_START_HOUR = 0.0f;     // clock hour at the start of the simulation
    Table<float> EVAP_MONTHLY_RATE;   // (month) evaporation per day, ft or m
    Table2<float> EVAP_TABLE;         // (month, hour 1..24) share of the day's evaporation in that hour

    // ---- evaporation of the step (set by the driver and EVAPORATION) and its run totals
    int EVAP_DAY = 0;                 // day of the year of the current time
    float EVAP_HOUR = 0.0f;           // hour of the day of the current time
    double EVAP_STEP_DEPTH = 0.0;     // evaporation depth of the step, ft or m
    float EVAP_TOTAL = 0.0f;          // evaporation depth so far, ft or m
    double EVAP_FP_VOLUME = 0.0;      // volume evaporated from the floodplain cells, ft3 or m3
};

}  // namespace rivula
