// Levee and building-collapse state held per grid element.
#pragma once

#include "common/table.h"
#include "model/breach_state.h"

namespace rivula {

struct LeveeState {
    Table<int> LEVEE_OF_CELL;                 // levee element of the cell (0 none); levees on only
    Table2<int> LEVEE_SIDE;                   // (levee element, direction 1..8): 1 = a levee stands on that side
    Table<int> LEVEE_DEFICIT_CLASS;           // freeboard-deficit class of the cell; levees on only

    // ---- building collapse (every run)
    Table<int> BUILDING_COLLAPSE_TYPE;        // building collapse curve of the cell (0 none, 1..4)
    Table<int> BUILDING_COLLAPSED;            // 1 once the building of the cell has collapsed
    Table<double> BUILDING_COLLAPSE_DEPTH;    // minimum collapse depth for the current velocity, ft or m
    Table<double> BUILDING_COLLAPSE_VELOCITY; // velocity used by the collapse test, ft/s or m/s
    int BUILDING_COLLAPSE_SWITCH = 0;         // 0 no collapse data; 2 "BUILDING_COLLAPSE.DAT" found, not read; 1 test active
    int BUILDING_COLLAPSE_OPEN = 0;           // 1 once the collapse test opened its output file

    // ---- levees ("LEVEE.DAT"), set by the levee reader (LEVEE_SWITCH 1)
    int LEVEE_COUNT = 0;                      // levee elements (L records)
    int LEVEE_FAILURE_SWITCH = 0;             // 0 none, 1 prescribed failure, 2 breach model (normalised)
    int LEVEE_FAIL_COUNT = 0;                 // prescribed-failure F records, then sides of a negative F element
    int LEVEE_OVERTOPPED = 0;                 // 1 once any levee element has booked an overtopping maximum
    int LEVOVERTOP_STARTED = 0;
    int LEVOVERTOPMAX_STARTED = 0;
    int LEVEE_OVERTOP_REPORT_COUNT = 0;       // L records with a negative grid element
    int LEVEE_OUT_OPEN = 0;                   // 1 once "LEVEE.OUT" is open
    float LEVEE_WEIR_TABLE_HEAD = 1.0f;       // 1.0 ft / 0.33 m: below it the weir coefficient comes from the table
    float LEVEE_DROWNED_HEAD = 3.0f;          // 3.0 ft / 1.0 m: both heads above it drown the levee
    float LEVEE_SUBMERGED_HEAD = 3.0f;        // 3.0 ft / 1.0 m
    // per levee element
    Table<int> LEVEE_GRID;                    // grid element of the levee element
    Table<int> LEVEE_OVERTOP_REPORT;          // 1: the element's overtopping is reported at each interval
    Table<double> LEVEE_OVERTOP_Q;            // overtopping discharge of the step into the element, cfs or m3/s
    Table<double> LEVEE_OVERTOP_Q_MAX;        // largest overtopping discharge of the run (signed)
    Table<double> LEVEE_OVERTOP_Q_MAX_TIME;   // hours
    Table<double> LEVEE_WEIR_COEF;            // weir coefficient, kept from the last partly submerged weir
    // per levee element and direction
    Table2<float> LEVEE_CREST_ELEV;           // crest elevation of the side, ft or m
    Table2<int> LEVEE_SIDE_STANDING;          // 1: the levee stands and is overtopped as a weir
    Table2<double> LEVEE_OVERTOP_Q_DIR;       // overtopping discharge of the step through the side
    Table2<float> LEVEE_BREACH_BASE_ELEV;     // final breach bottom of a prescribed failure
    Table2<double> LEVEE_BREACH_WIDTH;        // current width of a prescribed breach
    Table2<int> LEVEE_OVERTOP_LOGGED;         // 1: the first overtopping of the side is in "LEVEE.OUT"
    // per grid element
    Table2<int> LEVEE_OVERTOPPED_SIDE;        // (cell, dir) overtopping discharge has crossed the side

    // ---- prescribed failure (sized with a positive LEVEE_FAILURE_SWITCH)
    Table2<int> LEVEE_FAIL_SIDE;              // 1: the side may fail
    Table2<int> LEVEE_FAIL_DIR;               // direction of the side's W record, 0 none
    Table2<double> LEVEE_BREACH_ELEV;         // elevation that starts the failure, then the breach bottom
    Table2<float> LEVEE_FAIL_DURATION;        // hours above the failure elevation before the failure
    Table2<float> LEVEE_BREACH_MAX_WIDTH;     // largest breach width (1.0e9 without limit)
    Table2<float> LEVEE_FAIL_VRATE;           // vertical failure rate; 0 or less: instant collapse
    Table2<float> LEVEE_FAIL_HRATE;           // working horizontal failure rate
    Table2<float> LEVEE_FAIL_HRATE_INPUT;     // horizontal failure rate as read
    Table2<double> LEVEE_BREACH_FLOW_WIDTH;   // width through which the breach discharge flows
    Table2<int> LEVEE_SIDE_FAILED;            // 1: the side has failed
    Table2<int> LEVEE_SIDE_COLLAPSED;         // 1: the side collapsed at once to its base
    Table2<double> BREACH_Q;                  // discharge through the breach of the side
    Table<int> LEVEE_FAIL_GRID;               // grid element of the F record that defined the element's failure
    Table<int> BREACH_LEVEE_OF_CELL;          // levee element of a grid element (failure data)
    Table2<int> LEVEE_BREACHED_SIDE;          // (cell, dir) breach discharge has crossed the side
    // ---- prescribed failure: breach growth, breach flow and failure reports
    // (sized with LEVEE_FAILURE_SWITCH 1)
    int LEVEE_FAIL_ELEMENT = 0;               // grid element of the last F record (negative: every levee side)
    int LEVEE_OUT_FAIL_HEADER = 0;            // 1 once the failure header is in "LEVEE.OUT"
    int LEVFAIL_REPORT_LATCH = 0;             // 1 once the first gradually failed side opened its files
    int LEVFAIL_FILE_COUNT = 0;               // element failure files opened by the failure bookkeeping
    int BREACH_Q_FILE_COUNT = 0;              // breach discharge files opened
    int ARRIVAL_RESET_DONE = 0;               // 1 once the flood timing restarted at the first breach
    int DAMBREACH_VOLUME_OPEN = 0;            // 1 once "DAMBREACH_VOLUME.OUT" is open
    int ARRIVAL_FROM_BREACH = 0;              // 1: a W record asked for flood timing from the first breach
    double DAMBREACH_VOLUME = 0.0;            // water passed through prescribed breaches, ft3 or m3
    // per levee element and direction
    Table2<float> LEVEE_FAIL_EXCEED_TIME;     // time the water first reached the failure elevation, hours
    Table2<int> LEVEE_BREACH_AT_BASE;         // 1 once the breach bottom reached its base
    Table2<float> LEVEE_BREACH_FORCE;         // hydrostatic force per unit width when the bottom reached the base
    Table2<float> LEVEE_FAIL_SIDE_LENGTH;     // levee length covered by the breach started at the side
    Table2<int> LEVEE_BREACH_WIDTH_DONE;      // 1: the side's breach widens no further
    Table2<float> LEVEE_SIDE_LENGTH;          // levee length of the side (its flow width at run start)
    Table2<double> LEVEE_BREACH_TOTAL_Q;      // discharge of the whole breach started at the side (one step)
    Table2<double> LEVEE_BREACH_Q_AVG;        // mean of the side's breach discharge history
    Table2<double> LEVEE_BREACH_Q_HISTORY;    // (element, (direction - 1) * 50 + slot): last 50 discharges, slot 1 oldest
    Table2<float> BREACH_EXT_COUNT;           // sides over which the breach started at the side spreads (1 at start)
    // per levee element
    Table<double> LEVEE_BREACH_WIDTH_LAST;    // breach width of the element's last widened side
    Table<double> LEVEE_BREACH_WIDTH_STEP;    // width added in the step to that breach
    Table<float> LEVEE_FAILED_SIDE_COUNT;     // sides of the element's breach
    Table<float> LEVEE_WEIR_FACTOR;           // smoothed submergence factor of the breach flow (1 at start)
    Table2<int> BREACH_EXT_END_ELEMENT;       // (element, end 1..2): levee element reached by each breach end
    Table2<int> BREACH_EXT_END_SIDE;          // (element, end 1..2): side reached by each breach end
    Table<int> LEVFAIL_FILE_OPEN;             // 1: the element's failure file is open
    Table<int> LEVFAIL_FILE_GRID;             // grid element of the element's failure file (rows of that element)
    Table<int> BREACH_Q_FILE_OPEN;            // 1: the element's breach discharge file is open
    // the failed sides in the order they failed, as (element - 1) * 8 + direction
    Table<int> LEVEE_FAILED_SIDES;
    int LEVEE_FAILED_SIDE_TOTAL = 0;
    // work of the failure bookkeeping per breach (indexed by the levee element where it started)
    Table<double> BREACH_UP_WSE_SUM, BREACH_DOWN_WSE_SUM;
    Table<int> BREACH_WSE_SIDES;
    // "LEVEE.HDF5" values of the last output time, (levee element, direction), -999 = none
    Table2<float> LEVEE_HDF5_GRID, LEVEE_HDF5_DIRECTION, LEVEE_HDF5_BREACH_ELEV, LEVEE_HDF5_DEPTH, LEVEE_HDF5_WIDTH,
        LEVEE_HDF5_Q, LEVEE_HDF5_TOTAL_Q;
    int LEVEE_HDF5_PENDING = 0;               // 1: the buffers hold sides to write as a time step
    int LEVEE_HDF5_OPEN = 0;                  // 1 once "LEVEE.HDF5" was created (or given up)
    // ---- prescribed failure: the levee elements of each breach, chained per breach
    // (the key is the levee element of the breach's starting grid element), so
    // that a breach visits its own failed sides, not every failed side of the model
    Table<int> BREACH_MEMBER_FIRST;           // (key) first element of the breach, 0 none
    Table<int> BREACH_MEMBER_NEXT;            // (levee element) next element of its breach, 0 last
    Table<int> BREACH_MEMBER_PREV;            // (levee element) previous element of its breach, 0 first
    Table<int> BREACH_MEMBER_KEY;             // (levee element) the breach it is chained to, 0 none
    int BREACH_MEMBERS_CHAINED = 0;           // 1 while the chains hold the present LEVEE_FAIL_GRID

    // ---- erosion breach model (LEVEE_FAILURE_SWITCH 2)
    BreachState breach;
};

}  // namespace rivula
