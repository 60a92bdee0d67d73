// Totals of the volume balance: the copies the driver hands to the balance,
// the storage, loss and outflow totals it forms after every accepted step,
// the outflow totals of the outflow nodes and the inundated areas.
//
// Balance units: acre-feet in English runs, cubic metres in metric runs,
// unless a field says ft3 or m3. The starting volume, the floodplain outflow,
// the rain volume and the balance error itself are the driver's
// (STARTING_WS_VOLUME, OUTFLOW_FP_VOL, RAIN_VOLUME, VOLUME_ERROR,
// VOLUME_ERROR_FRACTION in DriverState).
#pragma once

namespace rivula {

struct BalanceState {
    // ---- copies handed over by the driver just before VOLUME, ft3 or m3
    double VOL_INFLOW_COPY = 0.0;             // STARTING_WS_VOLUME (plus storm-drain returns)
    double VOL_OUTFLOW_FP_COPY = 0.0;         // OUTFLOW_FP_VOL
    double VOL_OUTFLOW_CH_COPY = 0.0;         // OUTFLOW_CH_VOL (OUTFLOW_CH_VOL_BULKED in mudflow runs)
    double VOL_INFLOW_BULKED_COPY = 0.0;      // INFLOW_VOL_BULKED (+ channel bulked inflow), mudflow runs
    double VOL_OUTFLOW_FP_BULKED_COPY = 0.0;  // OUTFLOW_FP_VOL_BULKED, mudflow runs

    // ---- booked at input reading, ft3 or m3
    double CHAN_INFLOW_VOLUME = 0.0;          // initial channel water, booked as channel inflow

    // ---- totals formed by VOLUME
    double VOL_INFLOW = 0.0;                  // inflow of the balance (0 in mudflow runs)
    double VOL_INFLOW_MUD = 0.0;              // bulked inflow (mudflow runs)
    double VOL_FP_STORAGE = 0.0;              // floodplain storage (plus the debris basin)
    double VOL_FP_STORAGE_MUD = 0.0;          // bulked floodplain storage (mudflow runs)
    double VOL_STREET_STORAGE = 0.0;          // street storage
    double VOL_STREET_STORAGE_MUD = 0.0;      // bulked street storage (mudflow runs)
    double VOL_CHAN_TOTAL = 0.0;              // channel storage plus channel losses
    double VOL_CHAN_TOTAL_MUD = 0.0;          // the same, bulked (mudflow runs)
    double CHAN_BALANCE_STORAGE = 0.0;        // channel storage alone
    double CHAN_BALANCE_INFIL = 0.0;          // channel infiltration volume
    double VOL_INTERCEPTION = 0.0;            // rain held by interception, ft3 or m3
    double VOL_FP_INFIL = 0.0;                // floodplain infiltration volume, ft3 or m3
    float VOL_MULTCHN_INFIL = 0.0f;           // multiple-channel infiltration volume, ft3 or m3
    double VOL_LOSSES = 0.0;                  // infiltration + evaporation + interception
    double VOL_OUTFLOW_STORAGE = 0.0;         // outflow plus storage (water)
    double VOL_FP_OUTFLOW_STORAGE_MUD = 0.0;  // bulked floodplain part (mudflow runs)
    double VOL_OUTFLOW_STORAGE_MUD = 0.0;     // bulked total (mudflow runs)

    // ---- outflow totals kept by the outflow nodes, ft3 or m3 (OUTFLOW_FP_VOL is the driver's)
    double OUTFLOW_FP_VOL_BULKED = 0.0;       // floodplain and street outflow, bulked (mudflow runs)
    double OUTFLOW_CH_VOL = 0.0;              // channel outflow and channel withdrawals, water part
    double OUTFLOW_CH_VOL_BULKED = 0.0;       // channel outflow, bulked (mudflow runs)

    // ---- inundated areas of the last accepted step, ft2 or m2
    float FP_INUNDATED_AREA = 0.0f;           // cells deeper than HYDRAULIC_DEPTH_MIN
    float CHAN_INUNDATED_AREA = 0.0f;         // channel elements deeper than HYDRAULIC_DEPTH_MIN
};

}  // namespace rivula
