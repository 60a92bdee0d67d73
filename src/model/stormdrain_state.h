// Storm-drain state of the run (storm drain on only): the inlet and outfall
// tables read from the link files, the fixed 4000-element buffers exchanged
// with the storm-drain engine, the engine object itself, and the exchange
// totals read by the end-of-run report (which converts them in place).
//
// Inlets are numbered 1..SWMM_NINLETS in the order of "SWMMRIVULA.DAT",
// outfalls 1..SWMM_NOUTFALLS in the order of "SWMMOUTF.DAT". Without storm
// drains every table is empty.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "common/table.h"
#include "platform/stormdrain_engine/engine.h"

namespace rivula {

inline constexpr int SWMM_SLOTS = 4000;  // entries of every per-node exchange buffer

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

    // ---- counts and switches of the link files
    int SWMM_NINLETS = 0;
    int SWMM_NOUTFALLS = 0;
    int SWMM_CURB_ON = 0;        // 1: some inlet has a curb opening height above 0
    int SWMM_POPNOTE_DONE = 0;   // 1 once the manhole pop-off note is written
    int SWMM_RT_MAXROWS = 0;     // rows of the longest type-4 rating table
    int SWMM_T4_COUNT = 0;       // number of type-4 inlets

    // ---- outfalls (index = outfall)
    Table<int> SWMM_OUTFALL_CELL;
    Table<int> SWMM_OUTFALL_SWITCH;   // 1 or 2: exchanges with its surface element
    Table<std::string> SWMM_OUTFALL_NAME;  // 40 characters, trailing blanks removed
    Table<int> SWMM_OUTFALL_ACTIVE;
    Table<double> SWMM_OUTFALL_VOL;

    // ---- inlets (index = inlet)
    Table<int> SWMM_INLET_CELL;
    Table<std::string> SWMM_INLET_NAME;  // 50 characters, trailing blanks removed ("0" before reading)
    Table<int> SWMM_INLET_TYPE;          // 1 curb, 2 grate, 3 fixed transition, 4 rating/culvert, 5 manhole
    Table<float> SWMM_INLET_LENGTH;      // ft or m
    Table<float> SWMM_INLET_WIDTH;
    Table<float> SWMM_INLET_HEIGHT;
    Table<float> SWMM_INLET_WEIRCOEF;
    Table<int> SWMM_INLET_FEATURE;       // exchange code -1, 0, 1, 2, 98, 99
    Table<double> SWMM_CURB_HEIGHT;
    Table<double> SWMM_CLOG_FACTOR;      // percent
    Table<double> SWMM_CLOG_TIME;        // hours
    Table<int> SWMM_T4_INDEX;            // rating-table or culvert record of a type-4 inlet
    Table<int> SWMM_T4_MODE;             // 0 none, 1 rating table, 2 culvert equations
    Table<int> SWMM_INLET_STATE;
    Table<int> SWMM_QIN_DONE;
    Table<int> SWMM_RETURN_FLAG;
    Table<float> SWMM_BELOW_BED_VOL;
    Table<double> SWMM_INLET_VOL_STEP, SWMM_INLET_VOL_STEP2, SWMM_INLET_VOL, SWMM_INLET_VOL_ACC, SWMM_RETURN_VOL,
        SWMM_RETURN_Q, SWMM_INLET_DEPTH, SWMM_INLET_Q, SWMM_INLET_RIM_ELEV, SWMM_HEAD_ABOVE_RIM, SWMM_INLET_HEAD,
        SWMM_HEAD_VOL;
    Table<int> SWMM_RIM_REVISION;        // 0, 1 floodplain revised, 2 type-4 revised, 4 feature-1 rim differs
    Table<int> SWMM_CELL_INLET;          // per grid element: the (last) inlet in it, 0 none

    // ---- type-4 rating tables (table 1..type-4 count, row 1..SWMM_RT_MAXROWS) and culvert records
    //      (index = SWMM_T4_INDEX)
    Table2<double> SWMM_RT_DEPTH, SWMM_RT_Q;
    Table<float> SWMM_T4_DIAMETER, SWMM_T4_WIDTH;
    Table<int> SWMM_T4_TYPE, SWMM_T4_ENTRANCE;

    // ---- fixed 4000-entry tables and buffers (index 0 = inlet or outfall 1)
    std::array<int, SWMM_SLOTS> SWMM_NODE_CODE{};
    std::array<double, SWMM_SLOTS> SWMM_SURCHARGE_DEPTH{};
    std::array<double, SWMM_SLOTS> SWMM_NODE_AREA{};
    std::array<int, SWMM_SLOTS> SWMM_NODE_INT{};
    std::array<double, SWMM_SLOTS> SWMM_NODE_RIM_ELEV{}, SWMM_NODE_INVERT_ELEV{}, SWMM_NODE_LIMIT_ELEV{};
    std::array<double, SWMM_SLOTS> SWMM_NODE_HEAD_LAST{}, SWMM_NODE_FLAG_LAST{};
    std::array<double, SWMM_SLOTS> SWMM_INLET_Q_STEP{}, SWMM_INLET_DEPTH_SENT{}, SWMM_RETURN_Q_OUT{};
    std::array<double, SWMM_SLOTS> SWMM_OUTFALL_INVERT{};
    std::array<float, SWMM_SLOTS> SWMM_OUTFALL_Q{};  // outfall discharge reported for the step

    // ---- engine state of the coupling
    int SWMM_MODE = 0;           // 1 start, 2 step, 3 end
    int SWMM_ENGINE_MODE = 0;    // mode returned by the last call
    int SWMM_EXCHANGE = 0;
    int SWMM_FIRST_STEP = 0;
    int SWMM_ERROR = 0;          // error code of the last engine call (0 none)
    int SWMM_STEP_COUNT = 0;
    double SWMM_ENGINE_TIME = 0.0;       // seconds
    double SWMM_EXCHANGE_TIME = 0.0;
    double SWMM_EXCHANGE_TIME_PREV = 0.0;
    double SWMM_ACC_TIME = 0.0;
    double SWMM_SURFACE_SECONDS = 0.0;
    double SWMM_VOL_TO_SD = 0.0;
    std::string SWMM_INP_FILE, SWMM_RPT_FILE, SWMM_OUT_FILE;  // 254 characters, blank-padded
    float SWMM_LENGTH_TO_ENGINE = 1.0f, SWMM_LENGTH_BACK = 1.0f;  // unit factors of metric runs
    float SWMM_VOLUME_TO_ENGINE = 1.0f, SWMM_VOLUME_BACK = 1.0f;

    // The engine and the buffers of its call (one engine per model). The
    // engine is made at the start call unless a test has put one here.
    std::unique_ptr<stormdrain::Engine> engine;
    std::unique_ptr<stormdrain::EngineBuffers> buffers;

    // ---- the per-step surface exchange
    double SWMM_INFLOW_VOLUME = 0.0;   // taken from channel elements, acre-ft (English) or m3
    double SWMM_RETURN_VOLUME = 0.0;   // returned to channel elements, acre-ft (English) or m3
    int SWMM_END_CALL_ERROR = 0;       // 1: the engine's end call failed (the run then exits with status 2)
    // What each inlet's element held before the inflow volumes were cut to
    // the water present (restored before the engine call, in reverse order).
    std::array<double, SWMM_SLOTS> SWMM_CUT_SAVED{}, SWMM_CUT_SAVED2{};
};

}  // namespace rivula
