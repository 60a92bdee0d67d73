// Rainfall state held per grid element (rainfall on only; the interception
// capacity also with infiltration).
#pragma once

#include "common/table.h"

namespace rivula {

struct RainState {
    Table<double> RAIN_STEP_DEPTH;       // rainfall depth of the step, ft or m
    Table<int> RAINARF_CELL;             // cell of each spatial rainfall record, indexed by record (sized by cells)
    Table<double> RAINARF;               // rainfall reduction factor
    Table<double> RAINARF_SHIFT;         // work copy of RAINARF for the moving storm
    Table<double> RAIN_STEP_DEPTH_IN;    // rainfall of the step in input units, inches or mm
    Table<double> RAIN_INTERCEPT_STEP;   // rainfall intercepted in the step, ft or m
    Table<double> RAIN_INTERCEPT_CUM;    // rainfall intercepted so far, ft or m
    Table<double> RAIN_INTERCEPT_CAP;    // interception capacity, ft or m (rainfall or infiltration on)

    // ---- "RAIN.DAT" (read by the input reader)
    int RAINCELL_SWITCH = 0;             // 1 = gridded rainfall: a depth for every cell and interval
    int BLOCKED_CELL_RAIN_SWITCH = 0;    // 1 = completely blocked cells take part in routing with their full area
    double RTT = 0.0;                    // storm total rainfall, inches or mm
    float RAIN_ABSTRACTION = 0.0f;       // rainfall abstraction depth, inches or mm (0 with infiltration on)
    int IRAINARF = 0;                    // 1 = per-cell rainfall reduction factors (RAINARF)
    int MOVING_STORM = 0;                // 1 = the reduction factors move across the grid with the storm
    Table2<double> RAIN_DISTRIB;         // (row, 1) time, hours; (row, 2) cumulative fraction of RTT
    int RAIN_DISTRIB_NPTS = 0;           // rows of RAIN_DISTRIB read
    int RAINARF_RECORD_COUNT = 0;        // reduction-factor records read (entries of RAINARF_CELL)
    float STORM_SPEED = 0.0f;            // speed of the moving storm, ft/s or m/s
    int STORM_DIRECTION = 0;             // direction opposite to the storm's travel: each cell takes the
                                         // factor of its neighbour in this direction when the storm shifts
    float STORM_TRAVEL = 0.0f;           // distance the storm travelled since its last shift, ft or m
    // gridded rainfall ("RAINCELL.DAT", or "RainCellRaw.dat" mapped by "RIVULARainCell.dat")
    Table<double> RAINCELL_CUM_DEPTH;    // rainfall fallen so far on the cell, inches or mm
    double RAINCELL_INTERVAL = 0.0;      // length of one interval, hours
    int RAINCELL_COUNT = 0;              // number of intervals
    Table2<double> RAINCELL_DEPTH;       // (cell, interval) rainfall depth, inches or mm
    Table<double> RAINCELL_TOTAL;        // rainfall of the cell over all intervals, inches or mm
    float RAINCELL_MAX = 0.0f;           // largest RAINCELL_TOTAL (set by the initial-state set-up)
    Table<int> RAINCELL_RAW_OF_CELL;     // raw series id of each cell
    Table<int> RAINCELL_RAW_ID;          // id of each raw series, in file order
    Table2<double> RAINCELL_RAW_VALUE;   // (series, interval) depth, inches or mm (RAINCELL_COUNT + 1 columns)

    // ---- rainfall of the step (RAIN) and its run totals (the accepted-step bookkeeping)
    double RAIN_FRACTION = 0.0;          // cumulative fraction of RTT at TIME (uniform mode)
    double RAIN_FRACTION_PREV = 0.0;     // RAIN_FRACTION at the end of the last accepted step
    double RAIN_STEP_TOTAL = 0.0;        // point rainfall of the step, inches or mm (uniform mode)
    double RAIN_CUMULATIVE = 0.0;        // rainfall fallen so far, inches or mm
    Table<double> CHAN_RAIN_STEP_DEPTH;  // per channel element: rain depth of the step, ft or m
    Table<double> STR_RAIN_STEP_DEPTH;   // per street element: rain depth of the step, ft or m
};

}  // namespace rivula
