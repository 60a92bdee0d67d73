// State of the simulation driver: the time step and its control, the failure
// codes of a step attempt, the per-interval and whole-run counters, the
// unit-dependent thresholds set at the start of the run, the balance totals
// that the driver keeps, and the clocks of the run.
//
// The simulation clock itself (TIME, DT, SIMUL, OUTPUT_INTERVAL,
// NEXT_OUTPUT_TIME) is the Model's Clock; the unit constants (GRAVITY,
// MANNING_CONST, WATER_UNIT_WEIGHT) are its UnitSystem.
#pragma once

#include <chrono>
#include <string>

#include "common/table.h"

namespace rivula {

inline constexpr int UNSTABLE_RING_SIZE = 100;  // failures kept for "TIME.OUT"

// INPUT_STATUS of the outflow-node check: an outflow node without a feeding
// neighbour (reported; the run goes on and ends with the data-error dialog).
inline constexpr int INPUT_OUTFLOW_NODE_ERRORS = 100;

// Values of MIN_TIMESTEP_COUNT with a meaning of their own.
inline constexpr int MIN_TIMESTEP_DIALOG = 3;   // failures below DT_MIN in a row that open the stability dialog
inline constexpr int MIN_TIMESTEP_EARLY_END = 5;  // the user ended the run (menu Exit, close, Terminate)

// How the loops of the run ended (the way the run end is entered).
enum class LoopEnd {
    none,                 // the loops have not ended
    end_time,             // TIME reached SIMUL at an output-interval end
    user_exit,            // menu command "Exit"
    close_request,        // the main window was closed (Ctrl-C in a terminal run)
    stability_terminate,  // "Terminate" chosen in a stability dialog
    preprocessor_stop,    // the pre-processor asked for the stop at an output interval
    engine_error,         // the storm-drain engine reported an error (INPUT_STATUS 99)
    data_error,           // a data error found during the run (INPUT_STATUS 99 at an interval end)
    write_error,          // a result file could not be written (full disk, a folder in its place)
    numeric_error,        // a volume, depth or discharge became infinite or NaN
    groundwater_error,    // a groundwater step stopped the groundwater model (no convergence)
};

struct DriverState {
    // ---- time step, seconds
    double DT_NEXT = 1.0;            // step proposed for the next attempt
    double DT_MIN = 0.01;            // minimum step of the step control; halved by the stability dialog
    double DT_MAX = 30.0;            // largest step
    double DT_GROWTH_DAMPING = 1.0;  // divisor of the step growth; 1 after every failure

    // ---- failure codes of the current step attempt (single precision: -1, 97 or 98)
    float CHAN_STABILITY_CODE = -1.0f;
    float STR_STABILITY_CODE = -1.0f;
    float FP_FAIL_CODE = -1.0f;
    int CHAN_FAILED_CELL = 0;        // grid element of the failing channel element
    int STR_FAILED_CELL = 0;         // grid element of the failing street element
    int FP_FAIL_CELL = 0;            // failing floodplain cell
    // Grid element of the last Courant failure of each component, -1 = none yet.
    int FP_LAST_COURANT_FAIL = -1;
    int CHAN_LAST_COURANT_FAIL = -1;
    int STR_LAST_COURANT_FAIL = -1;

    // ---- failure ring of the last 100 stability failures (read by "TIME.OUT")
    Table<int> UNSTABLE_RING_ELEMENT = Table<int>(UNSTABLE_RING_SIZE, 0);  // grid element, 0 = empty slot
    Table<std::string> UNSTABLE_RING_TAG = Table<std::string>(UNSTABLE_RING_SIZE, "??");  // "CH", "ST", "FP"
    int UNSTABLE_RING_COUNT = 1;     // slot of the newest entry (slot 1 stays empty until the ring is full)

    // ---- stability dialog
    int MIN_TIMESTEP_COUNT = 0;      // failed attempts in a row below DT_MIN; 5 = the user ended the run
    int STABILITY_DIALOG_SHOWN = 0;  // showings since the last decrease outcome
    int STABILITY_DIALOG_LAST = 113; // stability dialog selected last (104, 113 or 114)

    // ---- per output interval
    int INTERVAL_STEP_COUNT = 0;     // accepted steps
    double INTERVAL_DT_SUM = 0.0;    // sum of their DT, s
    double INTERVAL_DT_MIN = 999999.0;  // smallest accepted DT, s
    double INTERVAL_DT_MAX = -99.0;  // largest accepted DT, s
    double DT_AVERAGE = 0.0;         // INTERVAL_DT_SUM / INTERVAL_STEP_COUNT at a display update, s
    double LAST_INTERVAL_DT_MEAN = 0.0;  // mean accepted step of the last finished interval, s

    // ---- whole run
    long long TOTAL_STEP_COUNT = 0;  // accepted steps since the start
    long long ATTEMPT_COUNT = 0;     // step attempts since the start (accepted or not)
    double OVRLAND_WALL_TIME = 0.0;  // wall time of the last floodplain routing call, s
    double OVRLAND_WALL_TIME_TOTAL = 0.0;  // summed over all attempts, s
    float DISPLAY_NEXT_TIME = 0.0f;  // time of the next run-time display update, hours
    double TIMDEP_NEXT = 0.0;        // time of the next time-dependent output, hours
    int DISPLAY_EXPOSED = 0;         // 1 once the main window has been exposed in this run
    int DISPLAY_ZOOM_OPEN = 0;       // 1 while the zoom window is open
    int DISPLAY_AXES_DONE = 0;       // 0: the depth map redraws its axes
    int DISPLAY_MAX_MODE = 0;        // 0: graphics mode of the depth map
    float DISPLAY_ZOOM_FACTOR = 1.0f;
    int DISPLAY_POLY_NPTS = 5;
    float TEXT_PANEL_ROW_Y = 975.0f; // text-panel row of the next interval line (display mode 0)
    LoopEnd END = LoopEnd::none;     // how the loops ended

    // ---- unit-dependent thresholds (single precision; English / metric)
    float DEPTH_ONEFT = 1.0f;            // 1 ft / 0.3 m
    float DEPTH_TWOFT = 2.0f;            // 2 ft / 0.61 m
    float STR_MIN_FLOW_DEPTH = 0.03f;    // 0.03 ft / 0.01 m
    float HYDRAULIC_DEPTH_MIN = 0.1f;    // 0.1 ft / 0.03 m
    float LEVEE_DEPTH_TOL = 0.1f;        // 0.1 ft / 0.03 m (levee runs)
    float MULTCHN_MIN_DEPTH = 1.0f;      // 1 ft / 0.3 m (multiple-channel runs)
    float SMALL_DEPTH_VEL = 0.1f;        // 0.1 / 0.03
    float CONVERGENCE_REPORT_V = 1.0f;   // 1 / 0.3
    float CONVERGENCE_REPORT_DEPTH = 1.0f;  // 1 / 0.3
    float BREACH_RESERVOIR_DEPTH = 10.0f;   // 10 ft / 3.05 m
    float INUNDATION_DEPTH = 0.5f;       // 0.5 ft / 0.15 m: the deep part of the inundated area at run end

    // ---- balance totals the driver keeps (ft3 or m3 unless said otherwise)
    double STARTING_WS_VOLUME = 0.0;     // water put in at the start and by inflow
    double OUTFLOW_FP_VOL = 0.0;         // floodplain outflow
    double RAIN_VOLUME = 0.0;            // rain volume, balance units
    double VOLUME_ERROR = 0.0;           // inflow minus outflow and storage, balance units
    double VOLUME_ERROR_FRACTION = 0.0;  // |VOLUME_ERROR| / inflow
    double VOLUME_ERROR_PERCENT = 0.0;   // 100 x VOLUME_ERROR_FRACTION, set at an interval end
    double VOLUME_ERROR_MAX = 0.0;       // largest absolute volume error seen by the time loop
    double CHAN_BALANCE_ERROR = 0.0;     // channel balance residual
    float CHAN_BANK_FP_WIDTH_SUM = 0.0f;    // floodplain width beside channels: sum
    float CHAN_BANK_FP_WIDTH_COUNT = 0.0f;  // and count
    float CHAN_BANK_FP_WIDTH_AVG = 0.0f;    // their mean

    // ---- inundated areas of the run end (ft2 or m2)
    double FP_WETTED_AREA = 0.0;         // floodplain area whose maximum depth exceeded CELL_TOL
    double FP_WETTED_AREA_DEEP = 0.0;    // floodplain area whose maximum depth exceeded INUNDATION_DEPTH
    double CHAN_WETTED_AREA = 0.0;
    double CHAN_WETTED_AREA_DEEP = 0.0;
    double MAX_INUNDATED_AREA = 0.0;
    double MAX_INUNDATED_AREA_DEEP = 0.0;

    // ---- start-up
    std::string PROJECT_DIR;         // the project folder
    int QOXRUN = 0;                  // 1 when the pre-processor started the run
    int QOXRUN_STOP_CODE = -1;       // stop code of the pre-processor
    int WSTIME_ON = 0;               // 1 when "WSTIME.DAT" exists
    int NUMBER_OF_STRESS_PERIODS = 1;  // groundwater stress periods (1 without the coupling)
    float TIME_MODFLOW = 0.0f;       // end of the current groundwater step, hours
    float MODFLOW_STEP_LENGTH = 0.0f;  // groundwater step length, hours
    float TIME_FACTOR = 0.0f;        // hours per groundwater time unit
    float MODFLOW_TOTAL_TIME = 0.0f; // length of the groundwater simulation, hours

    // ---- measured water surfaces ("WSTIME.DAT")
    int WSTIME_COUNT = 0;
    Table<int> WSTIME_NODE;          // grid cell
    Table<float> WSTIME_WSE;         // measured water-surface elevation, ft or m
    Table<float> WSTIME_TIME;        // time of the measurement, hours

    // ---- run time (a monotonic clock: the run time survives midnight and New Year)
    std::chrono::steady_clock::time_point START_CLOCK{};
    float COMPUTER_RUN_TIME = 0.0f;  // hours

    // ---- wall times of the parts of a run, s (the whole-run benchmark prints them)
    double STARTUP_WALL_TIME = 0.0;                // start-up, initial state and run headers
    double ACCEPTED_STEP_WALL_TIME_TOTAL = 0.0;    // the passes after the accepted steps, maxima included
    double MAXIMA_WALL_TIME_TOTAL = 0.0;           // of which the step maxima
    double INTERVAL_OUTPUT_WALL_TIME_TOTAL = 0.0;  // the reports at the ends of the output intervals
    double RUN_END_WALL_TIME = 0.0;                // the end of the run and its reports
};

}  // namespace rivula
