// Sediment transport and mudflow state held per grid element (sediment or
// mudflow runs only).
#pragma once

#include "common/table.h"

namespace rivula {

struct SedimentState {
    // ---- mudflow or sediment transport
    Table<double> OVR_CV;                // sediment concentration by volume
    Table<double> MAX_CONC;              // largest concentration
    Table<double> OVR_SED_VOLUME;        // sediment volume carried in the flow, ft3 or m3
    Table<double> OVR_SED_VOL_CUM;       // cumulative net sediment volume, ft3 or m3
    Table<double> OVR_OUTFLOW_SED_Q;     // sediment discharge entering an outflow-node cell in the step, cfs or m3/s
    Table2<double> OVR_SED_Q_DIR;        // (cell, dir) sediment discharge through each side, cfs or m3/s

    // ---- mudflow
    Table<double> OVR_MUD_CV;            // concentration used for the infiltrating depth
    Table<double> OVR_MUD_WATER_VOLUME;  // water-sediment volume that divides the sediment volume, ft3 or m3

    // ---- sediment transport
    Table<double> OVR_SED_BED_CHANGE;    // cumulative bed elevation change, ft or m
    Table<double> CELL_ELEV_INITIAL;     // ground elevation at the start of the run, ft or m
    Table<double> OVR_SED_MAX_DEPOSIT;   // largest cumulative bed rise, ft or m
    Table<double> OVR_SED_MAX_SCOUR;     // most negative cumulative bed change, ft or m
    Table<int> OVR_RIGID_BED;            // 1 = the bed does not scour
    Table<int> OVR_SED_BANK_CELL;        // 1 = bank cell of a channel element with a movable bed
    Table<int> SED_CELL_BED_STATE;       // 1 = rigid-bed record of the sediment file

    // ---- run totals of the sediment transport, ft3 or m3
    double SED_INFLOW_VOLUME = 0.0;
    double SED_OUTFLOW_VOLUME = 0.0;
    double SED_OUTFLOW_FP_VOLUME = 0.0;
    double SED_OUTFLOW_STREET_VOLUME = 0.0;
    double SED_POROSITY = 0.0;
    float SED_FP_BED_VOLUME = 0.0f;
    float SED_CHAN_BED_VOLUME = 0.0f;
    int SED_SIZE_FRACTION_SWITCH = 0;

    // ---- the debris basin (DEBRIS_BASIN_SWITCH 1)
    double DEBRIS_BASIN_VOLUME = 0.0;       // water and mud in the debris basin, ft3 or m3
    float DEBRIS_BASIN_SED_VOLUME = 0.0f;   // its sediment part, ft3 or m3
};

}  // namespace rivula
