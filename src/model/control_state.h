// Control and tolerance values of the project ("CONT.DAT", "TOLER.DAT").
//
// The first record of "CONT.DAT" is read by the driver: SIMUL and
// OUTPUT_INTERVAL live in the Clock, UNITS_SWITCH in the UnitSystem, LGPLOT and
// IBACKUP here. The input reader reads records 2 to 9 and "TOLER.DAT". "real"
// values of the files are single precision (float) unless their member below is
// a double. Thresholds compared with them are single-precision constants.
#pragma once

#include "common/table.h"

namespace rivula {

struct ControlState {
    // ---- record 1 (read by the driver)
    int LGPLOT = 0;        // display mode: -1 hydrograph plot, 0 text panel, 1/3/9 no window, 2 depth map
    int IBACKUP = 0;       // 1 echo copies and restart snapshots; 2 is read as 0 with BACKUP_MODE 2
    int BACKUP_MODE = 0;   // 2 when the control file gave IBACKUP 2, else 0

    // ---- record 2: component switches
    int ICHANNEL = 0;          // channels: 0 off, 1 on
    int STREET_SWITCH = 0;     // streets: 0 off, 1 on
    int LEVEE_SWITCH = 0;      // levees: 0 off, 1 on
    int ARF_SWITCH = 0;        // area reduction factors: 0 off, otherwise on
    int MULTCHN_SWITCH = 0;    // multiple channels (rills and gullies): 0 off, 1 on; 0 in a floodway run

    // ---- record 3
    int IRAIN = 0;         // rainfall: 0 off, 1 on
    int INFIL = 0;         // infiltration: 0 off, 1 on
    int EVAP_SWITCH = 0;   // evaporation: 0 off, 1 on
    int MUD = 0;           // mudflow: 0 off, 1 on
    int ISED = 0;          // sediment transport: 0 off, 1 on
    int IMODFLOW = 0;      // groundwater coupling: 0 off, 1 on (needs INFIL 1)
    int SWMM_SWITCH = 0;   // storm-drain coupling: 0 off, 1 on

    // ---- record 4
    int HYDSTR_SWITCH = 0;        // hydraulic structures: 0 off, 1 on
    int FLOODWAY_SWITCH = 0;      // 1: encroachment (floodway) run on a previous run's depths
    int DEBRIS_BASIN_SWITCH = 0;  // debris basin switch

    // ---- record 5 (not read when FLOODWAY_SWITCH is neither 0 nor 1)
    float MANNING_N_ADJUST = 0.0f;  // roughness adjustment factor
    float DEPTH_DURATION = 0.0f;    // depth for the depth-duration reports, ft or m (active above 0.01)
    float XCONC = 0.0f;             // sediment concentration by volume (at most 1)
    float XARF = 0.0f;              // global area reduction factor, 0..1 (the grid section makes it 1 - XARF)
    float FROUDL = 0.0f;            // limiting Froude number of the floodplain (|FROUDL| at most 9)
    float SHALLOWN = 0.0f;          // roughness of shallow flow
    float ENCROACH = 0.0f;          // floodway encroachment, ft or m (0 without the floodway)

    // ---- record 6
    int NOPRTFP = 0;                   // floodplain report switch 0..3
    float LEVEE_LOW_CREST_LIMIT = 0.0f; // ft or m; below 0.01 it becomes 3.0 (English) or 1.0 (metric)

    // ---- record 7 (with channels)
    int NOPRTC = 0;                    // channel report switch 0, 1 or 2

    // ---- record 8
    int TIMDEP_SWITCH = 0;             // time-dependent output: 0 none, 1 text, 2 HDF5, 4 both, 5 listed cells
    double TIMDEP_INTERVAL = 0.0;      // time-dependent output interval, hours

    // ---- record 9 (when LGPLOT is -1 or 2)
    float GRAPTIM = 0.0f;              // display update interval, hours (must exceed 0.0001)

    // ---- "TOLER.DAT"
    double TOL = 0.0;                  // depth tolerance (depression storage), ft or m; 0 < TOL <= 3.281
    float DEPTH_CHANGE_TOL = 0.0f;     // tolerance of the relative depth change in a step
    float COURANT_FP = 0.6f;           // Courant number of the floodplain
    float CHAN_COURANT_NUMBER = 0.6f;  // Courant number of channels (0.01 or less: 0.6)
    float STR_COURANT_NUMBER = 0.6f;   // Courant number of streets (0.01 or less: 0.6)
    double TIME_ACCEL = 0.1;           // time-step acceleration (0.001 or less: 0.1)
    float CHAN_DEPTH_TOL = 0.0f;       // = DEPTH_CHANGE_TOL
    float DEPTH_CHANGE_LIMIT = 0.2f;   // limit of the relative depth change

    // ---- set by the spatial files section ("GUTTER.DAT" present)
    int GUTTER_SWITCH = 0;
    // ---- set by the grid section: 1 when channels or streets are on
    int CHANNEL_ON = 0;

    // ---- plot tables of the hydrograph plot (LGPLOT -1 or 2, record 9 read)
    Table<float> DISPLAY_PLOT_TIME;    // hours
    Table<float> DISPLAY_PLOT_Q;       // discharge, cfs or m3/s
    Table<float> DISPLAY_PLOT_RAIN;    // rainfall (only with IRAIN 1)
    int DISPLAY_PLOT_NPTS = 0;         // points stored
};

}  // namespace rivula
