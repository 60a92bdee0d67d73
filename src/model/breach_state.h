// State of the erosion breach model (levee failure switch 2): the embankment,
// soil, grass and timing parameters of every levee side that can fail, the
// derived slope-stability values, the breach state of each side, the breach
// locations and the fragility curves. Sized only with LEVEE_FAILURE_SWITCH 2.
//
// Everything is held in English units whatever the project's unit system:
// feet, ft/s, lb/ft3, lb/ft2, grain sizes in mm, grass length in inches,
// angles in degrees, times in hours. Side tables are (levee element, direction 1..8).
#pragma once

#include <string>

#include "common/table.h"

namespace rivula {

inline constexpr int BREACH_Q_HISTORY_SLOTS = 26;    // smoothed discharges kept per side
inline constexpr int BREACH_WSE_HISTORY_SLOTS = 10;  // upstream levels kept per side

struct BreachState {
    // ---- scalars of "BREACH.DAT"
    int BREACH_SED_EQUATION = 0;          // transport equation of the breach (0 read becomes 8)
    int BREACH_SED_EQUATION_INVALID = 0;  // 1: not one of 1, 2, 3, 4, 7, 8, 10
    int BREACH_GLOBAL_DATA = 0;           // 1: a G1 record gave values to every side that can fail
    int BREACH_ARRIVAL_FLAG = 0;          // 1: B1.4 was negative (flood timing from the first breach)
    float BREACH_WATER_UNIT_WEIGHT = 62.4f;
    float BREACH_INITIAL_DEPTH = 0.5f;    // starting pipe depth, ft
    float BREACH_CORE_FRACTION = 0.0f;    // core fraction of the side completed last

    // ---- levee-reader set-up of the breach model
    int LEVEE_FRAGILITY_ON = 0;           // 1: a C record of "LEVEE.DAT" gave fragility codes
    int LEVEE_CURRENT_GRID = 0;           // grid element of the last levee element
    Table<int> BREACH_LEVEE_GRID;         // grid element of the levee element
    Table<int> BREACH_LEVEE_ACTIVE;       // 1: the element has a breach location
    Table<std::string> LEVEE_FRAGILITY_CODE;  // 3-character curve code of the element
    Table<float> LEVEE_FRAGILITY_VALUE;   // abscissa at which that curve is read
    Table<double> LEVEE_GROUND_ELEV;      // (grid) ground of the levee element, lowered to its lowest neighbour
    Table2<int> BREACH_SIDE_ACTIVE;       // 1: the side is a breach location
    Table2<float> LEVEE_BREACH_CREST;     // crest of the side, ft
    Table2<double> BREACH_ELEV;           // breach bottom elevation, project units at reading

    // ---- input tables of a side
    Table2<float> BREACH_SLOPE_UP, BREACH_SLOPE_DOWN, BREACH_CORE_SLOPE;  // horizontal per vertical
    Table2<double> BREACH_CREST_WIDTH;    // ft
    Table2<float> BREACH_CREST_LENGTH;    // levee length carrying the side's flow, ft
    Table2<float> BREACH_MAX_WIDTH;       // largest breach bottom width, ft
    Table2<float> BREACH_PIPE_ELEV;       // initial pipe elevation, ft (0.01 or less: overtopping)
    Table2<float> BREACH_FAIL_LEVEL;      // failure level handed to the checks, ft
    Table2<float> BREACH_WEIR_COEF;
    Table2<float> BREACH_WIDTH_DEPTH_RATIO;
    Table2<float> BREACH_GRASS_LENGTH;    // inches
    Table2<int> BREACH_GRASS_CLASS;       // 0 bare, 1 or 2 grass stand
    Table2<float> BREACH_GRASS_MAX_VELOCITY;  // ft/s
    Table2<float> BREACH_MAX_CONC;
    Table2<float> BREACH_SURFACE_D50, BREACH_SURFACE_GRADATION;
    Table2<float> BREACH_FAIL_DURATION;   // hours
    Table2<float> BREACH_PIPE_MANNING_N, BREACH_CHANNEL_MANNING_N;
    // ---- material of a side (shell, or core and shell mixed)
    Table2<float> BREACH_D50, BREACH_POROSITY, BREACH_UNIT_WEIGHT, BREACH_FRICTION_ANGLE, BREACH_COHESION,
        BREACH_GRADATION_ROOT;
    // ---- derived slope stability
    Table2<float> BREACH_SLUMP_ANGLE_1, BREACH_SLUMP_ANGLE_2, BREACH_SLUMP_ANGLE_3;  // degrees
    Table2<float> BREACH_CRIT_HEIGHT_1, BREACH_CRIT_HEIGHT_2, BREACH_CRIT_HEIGHT_3;  // ft
    Table2<int> BREACH_FLAT_DOWN_SLOPE;   // 1: downstream face flatter than 4 to 1

    // ---- breach state of a side
    Table2<int> BREACH_INITIALIZED, BREACH_CHANNEL_PHASE, BREACH_PIPE_PHASE, BREACH_ROOF_FAILING, BREACH_COLLAPSED,
        BREACH_SECTION_SHAPE, BREACH_SLUMP_STATE, BREACH_AT_GROUND;
    Table2<float> BREACH_SLUMP_VOLUME, BREACH_ERODED_VOLUME_CHANNEL, BREACH_ERODED_SOLIDS_PIPE;
    Table2<float> BREACH_SUBMERGENCE_FACTOR;  // 1 at start
    Table2<float> BREACH_FAIL_START_TIME;     // hours
    Table3<double> BREACH_Q_HISTORY;          // (element, direction, slot 1..26)
    Table2<float> BREACH_SIDE_SLOPE;          // wall angle, radians
    Table2<float> BREACH_DEPTH, BREACH_PIPE_EXIT_ELEV, BREACH_COLLAPSE_VOLUME, BREACH_TOP_WIDTH;
    Table2<double> BREACH_TOE_ELEV;
    Table3<double> BREACH_WSE_HISTORY;        // (element, direction, slot 1..10)

    // ---- working values kept from step to step, one per side (a breach's own
    // channel, roof, head and smoothing never mix with another breach's)
    Table2<double> BREACH_CHANNEL_LENGTH;      // breach channel through the embankment, ft
    Table2<float> BREACH_ROOF_VOLUME;         // roof volume still to erode before it falls, ft3
    Table2<double> BREACH_CHANNEL_HEAD;       // upstream level over the breach bottom, ft
    Table2<double> BREACH_FLOW_DEPTH;         // flow depth (hydraulic radius after transport), ft
    Table2<double> BREACH_START_UPSTREAM_WSE; // upstream level of the first open-channel step, ft
    Table2<int> BREACH_CHANNEL_STARTED;       // 1 once the side's open channel has run
    Table2<int> BREACH_CHANNEL_STEP_COUNT;    // smoothed discharges stored so far
    Table2<double> BREACH_CHANNEL_AREA;       // flow area of the open channel, ft2

    // ---- breach locations (B2 records)
    int BREACH_LOCATION_COUNT = 0;
    Table<int> BREACH_LOC_GRID, BREACH_LOC_DIR;

    // ---- the failure driver's breach tables of a side (project units)
    Table2<double> BREACH_SED_Q, BREACH_SED_Q_SIDE, BREACH_AREA, BREACH_BOTTOM_WIDTH, BREACH_SED_CONC;
    Table2<double> BREACH_Q_PEAK, BREACH_Q_PEAK_TIME, BREACH_START_TIME, BREACH_START_Q;
    Table2<int> BREACH_FLOW_ACTIVE, BREACH_STARTED, BREACH_WSE_HISTORY_SET;
    // interval sums of the "BREACH.TMP" rows
    Table2<double> BREACH_SUM_Q, BREACH_SUM_SED_Q, BREACH_SUM_SED_CONC, BREACH_SUM_BOTTOM_WIDTH,
        BREACH_SUM_TOP_WIDTH, BREACH_SUM_ELEV, BREACH_SUM_COUNT;
    // extension along the levee: member sides, their position, and the
    // starting side of the breach they belong to, as (element - 1) * 8 + direction
    Table2<int> BREACH_EXT_MEMBER, BREACH_EXT_OWNER;
    Table2<float> BREACH_EXT_ORDER;

    // ---- water surfaces of a breach in the step (by its starting side): the
    // means of the higher and lower water surfaces over the sides of the
    // breach that carried breach discharge in the previous step, and how many
    Table2<double> BREACH_UP_WSE_MEAN, BREACH_DOWN_WSE_MEAN;
    Table2<int> BREACH_WSE_MEAN_SIDES;

    // ---- fragility curves (F records), curve by point
    Table<std::string> FRAGILITY_CODE;
    Table<int> FRAGILITY_POINTS;
    Table2<float> FRAGILITY_X, FRAGILITY_Y;   // abscissa; height above the ground, ft
};

}  // namespace rivula
