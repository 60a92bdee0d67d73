// Storm-drain exchange totals of the run (storm drain on only; kept by the
// storm-drain component, read by the end-of-run report, which converts them
// to report units in place).
#pragma once

#include "common/table.h"

namespace rivula {

// ft3 or m3 unless said otherwise
struct StormDrainState {
    double SWMM_RETURN_SURFACE_VOLUME = 0.0;
    double SWMM_VOL_INLETS = 0.0;
    double SWMM_VOL_OUTFALL_IN = 0.0;
    double SWMM_VOL_OUTFALL_OUT = 0.0;
    double SWMM_VOL_RETURN = 0.0;
    double SWMM_RPT_DIRECT_INFLOW = 0.0;
    double SWMM_RPT_EXT_INFLOW = 0.0;
    double SWMM_RPT_OUTFLOW = 0.0;
    double SWMM_RPT_STORAGE = 0.0;
    double SWMM_RPT_WET_INFLOW = 0.0;
    double SWMM_RPT_EXT_OUTFLOW = 0.0;
    double SWMM_RPT_RETURN = 0.0;
    double SWMM_RPT_CONTINUITY_ERROR = 0.0;  // percent
    int SWMM_OUTFALLS_ALL_SURFACE = 0;

    // ---- storm-drain inlets and outfalls (filled by the storm-drain readers)
    int SWMM_NINLETS = 0;                    // inlets
    Table<int> SWMM_INLET_CELL;              // grid element of each inlet
    int SWMM_NOUTFALLS = 0;                  // outfalls
    Table<int> SWMM_OUTFALL_CELL;            // grid element of each outfall
};

}  // namespace rivula
