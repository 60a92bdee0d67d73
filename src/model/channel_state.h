// Channel state: the tables held per grid element and the tables of the
// channel elements (filled by the channel component). Tables are empty when
// channels are off, except the bank-pool and step-decrease tables, which exist
// in every run.
#pragma once

#include <string>

#include "common/table.h"

namespace rivula {

struct ChannelState {
    // ==== inputs read from "CHAN.DAT", "CHANBANK.DAT" and "CHAN_INTERIOR_NODES.DAT"

    // ---- per segment 1..ICHNSEG (segment header and water-surface records)
    Table<float> CHAN_SEG_INITIAL_DEPTH;   // initial depth, ft or m (below 0: two water-surface records)
    Table<float> CHAN_SEG_FROUDE_LIMIT;    // limiting Froude number
    Table<float> ROUGHADJ;                 // coefficient of the depth-integrated n at low flow
    Table<int> ISEDN;                      // sediment size-fraction group (ISED 1 only)
    Table<int> CHAN_SEG_WSE_FIRST_CELL;    // grid element of the first water-surface record
    Table<int> CHAN_SEG_WSE_LAST_CELL;     // grid element of the second water-surface record
    Table<float> CHAN_SEG_WSE_FIRST;       // water-surface elevations of those records, ft or m
    Table<float> CHAN_SEG_WSE_LAST;

    // ---- per channel element 1..CHAN_ELEMENT_COUNT (element records R, V, T, N)
    Table<int> CHAN_SHAPE;                 // 0 rectangular, 1 power law, 2 trapezoidal, 3 natural
    Table<float> CHAN_MANNING_N;           // Manning n
    Table<float> CHAN_WIDTH;               // width (R), bank-full top width (V), bottom width (T), ft or m
    Table<double> CHAN_BANKFULL_DEPTH;     // ft or m
    Table<float> CHAN_LENGTH;              // channel length inside the cell, ft or m
    Table<float> CHAN_BANKEL_LEFT;         // left bank elevation, ft or m (0: none given)
    Table<float> CHAN_BANKEL_RIGHT;        // right bank elevation, ft or m (0: none given)
    Table<int> CHAN_BANK_CODE;             // 1 no separate bank elevations, 2 bank elevations in use
    Table<float> CHAN_BREAK_DEPTH;         // V: depth above which the second set applies (0 one set), ft or m
    Table<float> CHAN_AREA_COEF;           // V: a1; T: left side slope z1
    Table<float> CHAN_AREA_EXP;            // V: a2; T: right side slope z2
    Table<float> CHAN_WP_COEF;             // V: p1
    Table<float> CHAN_WP_EXP;              // V: p2
    Table<float> CHAN_TW_COEF;             // V: t1
    Table<float> CHAN_TW_EXP;              // V: t2
    Table<float> CHAN_AREA_COEF2;          // V second set: a1', a2', p1', p2', t1', t2'
    Table<float> CHAN_AREA_EXP2;
    Table<float> CHAN_WP_COEF2;
    Table<float> CHAN_WP_EXP2;
    Table<float> CHAN_TW_COEF2;
    Table<float> CHAN_TW_EXP2;
    Table<int> CHAN_XSEC_NUMBER;           // N: natural cross-section number
    Table<float> CHAN_ROUGHADJ;            // ROUGHADJ of the element's segment
    Table<int> CHAN_SEGMENT_OF_ELEMENT;    // segment of each element (1..ICHNSEG)
    Table<long> CHAN_RECORD_LINE;          // line of "CHAN.DAT" holding the element record (for messages)

    // ---- banks per channel element ("CHANBANK.DAT", or the element's own cell)
    Table<int> CHAN_LEFT_BANK_CELL;        // left bank grid element
    Table<int> CHAN_RIGHT_BANK_CELL;       // right bank grid element (0: no separate right bank)
    Table<int> CHAN_EXTENSION_DIR;         // extension direction 1..8 (0: none)

    // ---- confluence ("C") and no-exchange ("E") records
    int CHAN_CONFLUENCE_COUNT = 0;
    Table<int> CHAN_CONFLUENCE_TRIB;       // tributary grid element, by confluence
    Table<int> CHAN_CONFLUENCE_MAIN;       // main-channel grid element, by confluence
    Table<int> CHAN_CONFLUENCE_BANK_TRIB;  // main given as a right bank: the tributary grid element, else 0
    Table<int> CHAN_CONFLUENCE_BANK_LEFT;  // main given as a right bank: its left bank grid element, else 0
    Table2<int> CHAN_LINK_CELL;            // (link, 1..2): upstream and downstream grid element
    Table<int> CHAN_LINK_DIR;              // direction from the upstream to the downstream grid element, 0 none
    int CHAN_LINK_COUNT = 0;               // links in use: segment, then confluence, then structure links
    Table<int> CHAN_CONFLUENCE_CONNECTIONS; // link ends meeting at the main grid element, by confluence
    Table<int> CHAN_CONFLUENCE_MAIN_FLAG;  // by channel element: 1 = main-channel element of a confluence
    Table<int> CHAN_CONFLUENCE_TRIB_FLAG;  // by channel element: 1 = tributary element of a confluence
    Table<int> CHAN_NO_EXCHANGE;           // by channel element: 1 = no exchange with the floodplain

    // ---- derived at reading
    Table<float> CHAN_TOP_WIDTH_BANKFULL;  // top width at bank-full depth, ft or m

    // ---- element set-up (derived from the element records and the grid)
    Table<double> CHAN_SURFACE_AREA;       // channel surface, top width at bank full x length, ft2 or m2
    Table<int> CHAN_BANK_ARF_RESET;        // 1 = the area reduction of the left bank cell was lifted
    Table<int> CHAN_AREA_MSG_FLAG;         // 1 once a remaining-floodplain message of the element was written
    Table<float> CHAN_LOW_BANK_ELEV;       // lower of the two bank elevations, ft or m
    Table<int> CHAN_ISEDN;                 // sediment group of the element (ISED 1)
    Table<float> CHAN_BANKFULL_DEPTH_ORIG; // bank-full depth before bed change (ISED 1), ft or m
    Table<float> CHAN_BED_ELEV_ORIG;       // bed elevation before bed change (ISED 1), ft or m
    Table<double> CHAN_BANKFULL_AREA;      // flow area at bank-full depth, ft2 or m2
    Table<double> CHAN_SHALLOW_AREA;       // flow area at the shallow reference depth, ft2 or m2
    Table<double> CHAN_BANKFULL_VOLUME;    // ft3 or m3
    Table<double> CHAN_SHALLOW_VOLUME;     // ft3 or m3
    Table<float> CHAN_FROUDE_LIMIT;        // limiting Froude number of the element's segment
    Table<int> CHAN_SEGMENT_NO;            // segment of each element (ISED 1)
    Table<float> CHAN_SEGMENT_SLOPE;       // mean bed slope of each segment between end-element centres (ISED 1)
    Table<float> CHAN_BED_SLOPE_NEXT;      // bed slope to the next element between centres (ISED 1)
    Table<int> CHAN_CELL_LISTINGS;         // per grid element: element records that named the cell so far
    int CHAN_ELEMENTS_READ = 0;            // element records the segment pass took
    int CHAN_REPEAT_STOP = 0;              // 1 = a repeated element ended the reader (outside the check mode)
    int CHAN_MULTICELL_HEADING = 0;        // header marks of the geometry checks and of "CHANBANKEL.CHK"
    int CHAN_BANK_PAIR_HEADING = 0;
    int CHAN_HIGHER_FP_HEADING = 0;
    int CHAN_BANKEL_HEADING = 0;

    // ---- natural cross sections ("XSEC.DAT"), by section number 1..XSEC_COUNT
    //      (exist once the first N element record was met)
    int XSEC_STARTED = 0;                  // 1 once the first N record opened the sections
    int XSEC_COUNT = 0;                    // sections of "XSEC.DAT"
    Table<int> XSEC_FILE_NUMBER;           // by file position: the section number of the j-th section
    Table<std::string> XSEC_NAME;          // section name (first 15 characters)
    Table<int> XSEC_POINT_COUNT;           // points of the section
    Table2<float> XSEC_STATION;            // (section, point) station, ft or m
    Table2<float> XSEC_ELEV;               // (section, point) bed elevation, ft or m
    Table<int> XSEC_LEFT_BANK_POINT;       // point of the left top of bank
    Table<int> XSEC_RIGHT_BANK_POINT;      // point of the right top of bank
    Table<float> XSEC_SECTION_THALWEG_ELEV;       // thalweg elevation, ft or m (changed by bed change)
    Table<float> XSEC_SECTION_THALWEG_ELEV_ORIG;  // thalweg elevation as surveyed, ft or m

    // ---- depth tables of the natural elements, by channel element (levels 1..XSEC_TABLE_LEVELS)
    Table<int> XSEC_TABLE_LEVELS;          // levels of the element's table (0: no table)
    Table2<double> XSEC_TABLE_DEPTH;       // (element, level) depth above the thalweg, ft or m
    Table2<double> XSEC_TABLE_AREA;        // flow area, ft2 or m2
    Table2<double> XSEC_TABLE_WP;          // wetted perimeter, ft or m
    Table2<double> XSEC_TABLE_TOPWIDTH;    // top width, ft or m
    Table<double> XSEC_BANKFULL_AREA;      // flow area at bank-full depth, ft2 or m2
    Table<double> XSEC_BANKFULL_WP;        // wetted perimeter at bank-full depth, ft or m

    // ---- channel-bed infiltration per channel element (INFIL 1 and CHAN_INFIL_SWITCH above 0)
    Table<double> INFIL_CHAN_K_INIT;       // initial bed conductivity, ft/s or m/s
    Table<float> CHAN_K_FINAL;             // final bed conductivity, ft/s or m/s
    Table<float> CHAN_INFIL_FRONT_LIMIT;   // front depth at which the decay starts, ft or m
    Table<float> CHAN_INFIL_FRONT_DEPTH;   // wetting-front depth, ft or m
    Table<int> CHAN_KDECAY_FLAG;           // 1 once the conductivity decay started
    Table<double> CHAN_KDECAY_TIME;        // start of the decay, hours
    float CHAN_INFIL_DEFICIT = 0.0f;       // soil moisture deficit of the channel bed

    // ---- reader state (one per Model, so that two Models can live in one process)
    int CHAN_INITIAL_DEPTH_FLAG = 0;       // 1 = a segment header gives an initial depth
    int CHANBANK_SWITCH = 0;               // 1 = "CHANBANK.DAT" gave at least one right bank
    int CHAN_ANY_RIGHT_BANK = 0;           // 1 once a bank record gave a right bank
    int CHAN_READ_ERROR = 0;               // 1 after a data error of the channel files
    int XSEC_TABLE_MODE = 0;               // 0 natural sections integrated, 1 read from depth tables
    int CHAN_LAST_COURANT_FAIL = -1;       // run-time flags reset by the reader
    int CHAN_CONVERGENCE_FILE_OPEN = 0;
    double CHAN_INITIAL_VOLUME = 0.0;      // total initial channel volume, ft3 or m3
    double CHAN_SHALLOW_DEPTH = 0.0;       // shallow reference depth, ft or m
    float CHAN_WIDTH_LIMIT = 0.0f;         // 0.95 x CELL_SIZE, ft or m

    // ---- per grid element, channels on
    Table<int> CHAN_ELEMENT_OF_CELL;     // channel element of the cell (0 none)
    Table<int> CHAN_INTERIOR_CELL;       // interior-cell marker of a channel crossing the cell
    Table<int> CHAN_BANK_SIDE;           // bank side of a bank cell (+1 left, -1 right)
    Table<int> CHAN_LEFT_OF_RIGHT;       // left-bank cell of a right-bank cell
    Table<int> CHAN_LEFT_BANK_OF_CELL;   // left-bank cell of a right-bank or interior cell
    Table<int> CHAN_BANK_CELL_FLAG;      // 1 = bank cell of a channel (filled by the channel reader)
    Table<int> CHAN_LEFT_BANK_MARK;      // 1 = left bank cell of a channel element
    Table<int> CHAN_RIGHT_OF_LEFT;       // right bank cell of a left bank cell
    int CHAN_ELEMENT_COUNT = 0;          // number of channel elements (set by the channel reader)

    // ---- every run
    Table<int> CHAN_BANK_POOL_SET;       // 1 = the storage pool of the bank cell has been formed
    Table2<int> CHAN_BANK_POOL_CELLS;    // (cell, dir) neighbour cells sharing the pool of a bank cell (0 = not pooled)
    Table<int> CHAN_BANK_POOL_OWNER;     // channel bank cell that owns the pooled storage of the cell
    Table<double> CHAN_BANK_POOL_AREA;   // surface area of the pool of a bank cell, ft2 or m2
    Table<float> CHAN_DT_DECREASE_COUNT; // number of time-step decreases, indexed by channel element (sized by cells)

    // ---- channel elements 1..CHAN_ELEMENT_COUNT (tables by channel element unless said
    //      otherwise), filled by the channel component; read by the end-of-run report
    int ICHNSEG = 0;                                       // channel segments
    Table<int> CHAN_SEG_ELEMENT_COUNT;     // elements of each segment, in segment order
    Table<int> CHAN_GRID_ELEMENT;          // grid element of each channel element
    Table<int> CHAN_OUTFLOW_FLAG;          // 1 = channel outflow element
    Table<int> CHAN_TERMINUS_ELEMENT;      // 1 = the element ends its segment in floodplain cells
    Table<int> CHAN_GW_RETURN_FLAG;        // 1 = the element receives groundwater return flow (empty: none does)

    // maxima: interval averages kept by the driver, step maxima, with times in hours
    Table<double> CHAN_MAX_Q;              // cfs or m3/s, signed
    Table<double> MAX_CHAN_Q_TIME;
    Table<double> MAX_CHAN_STAGE;          // ft or m
    Table<double> MAX_CHAN_STAGE_TIME;
    Table<double> CHAN_MAX_WSE;            // ft or m
    Table<double> CHAN_MAX_DEPTH;          // ft or m
    Table<double> CHAN_MAX_DEPTH_TIME;
    Table<double> CHAN_MAX_VELOCITY;       // ft/s or m/s
    Table<double> MAX_CHAN_VEL_TIME;
    Table<double> CHAN_MAX_SED_CONC;       // by volume (mudflow)
    Table<double> CHAN_MAX_SED_CONC_TIME;
    Table<double> CHAN_MAX_FROUDE;
    Table<double> CHAN_MAX_FROUDE_DEPTH;   // ft or m
    Table<double> CHAN_MAX_FROUDE_TIME;
    Table<int> CHAN_SUPERCRITICAL_STEPS;
    int CHAN_SUPERCRITICAL_FLAG = 0;                       // 1 once a channel element was supercritical

    // flood timing, hours
    Table<double> CHAN_TIME_TO_THRESHOLD;
    Table<double> CHAN_TIME_TO_PEAK;

    // final state
    Table<double> CHAN_DEPTH;              // ft or m
    Table<double> CHAN_VELOCITY;           // ft/s or m/s
    Table<float> CHAN_BED_ELEV;            // ft or m
    Table<double> CHAN_VOLUME;             // ft3 or m3
    Table<double> CHAN_SED_CONC;           // by volume; a value of 1 or more becomes 0
    Table<double> CHAN_INFIL_VOLUME_CUM;   // ft3 or m3

    // roughness
    Table<double> CHAN_MANNING_N_MAX;
    Table<double> CHAN_MANNING_N_ORIG;
    Table<double> CHAN_MANNING_N_MAX_TIME;
    Table<double> CHAN_MANNING_N_RGH;      // n for the revised channel file

    // stability
    Table<int> CHAN_DEPTH_FAILS;
    Table<int> CHAN_COURANT_FAILS;
    Table<int> CHAN_EVACUATIONS;
    int CHAN_EVACUATED_FLAG = 0;

    // sediment transport, ft or m and ft3 or m3
    Table<double> CHAN_SED_MAX_DEPOSIT;
    Table<double> CHAN_SED_MAX_SCOUR;
    Table<double> CHAN_SED_BED_CHANGE;
    Table<double> CHAN_SED_VOLUME;

    // run totals, ft3 or m3
    double CHAN_EVAP_VOLUME = 0.0;
    double CHAN_INFLOW_VOL_BULKED = 0.0;

    // ---- interior cells and channel terminus (last steps of the channel reader)
    Table<int> CHAN_INTERIOR_COUNT;        // by channel element: entries left in the element's terminus list
    Table2<int> CHAN_INTERIOR_LIST;        // (element, 1..): terminus grid elements in the order found, 0 = dropped, kept entries first;
                                           // 100 columns, more when an element needs them
    Table<int> CHAN_TERMINUS_CELL;         // by grid element: 1 = floodplain cell exchanging with a channel end
    int CHAN_TERMINUS_NOTE = 0;            // 1 once the ground-reset heading of the terminus was written

    // ==== channel routing step (sized by size_routing_tables; by channel element
    //      unless said otherwise)
    Table2<double> CHAN_Q_DIR;             // (element, direction) link discharge, + into the element, cfs or m3/s
    Table2<double> CHAN_VELOCITY_DIR;      // link velocity, + into the element, ft/s or m/s
    Table2<double> CHAN_VELOCITY_DIR_PREV; // last accepted step's link velocities, + out of the element
    Table2<double> CHAN_SED_FLUX_DIR;      // sediment discharge by direction (ISED 1 or MUD 1)
    Table<double> CHAN_VOLUME_CHANGE;      // volume change of the step, ft3 or m3
    Table<double> CHAN_DISCHARGE;          // largest outflow discharge of the step over the element's links
    Table<double> CHAN_FLOW_AREA;          // ft2 or m2
    Table<float> CHAN_TOP_WIDTH;           // ft or m
    Table<float> CHAN_WETTED_PERIMETER;    // ft or m
    Table<float> CHAN_WS_SLOPE;            // average water-surface slope
    Table<double> CHAN_WITHDRAWAL_Q;       // withdrawal rate of the step, cfs or m3/s
    Table<int> CHAN_WITHDRAWAL_FLAG;       // 1 = a withdrawal node acts on the element this step
    Table<double> CHAN_SED_VOLUME_CHANGE;  // sediment volume of the step (ISED 1 or MUD 1)
    Table<double> CHAN_RAIN_STEP_DEPTH;    // rain depth of the step, ft or m (IRAIN 1)
    Table<double> CHAN_MIN_FLOW_DEPTH;     // depth below which the element passes no flow, ft or m
    Table<int> CHAN_MIN_DEPTH_RAISED;      // 1 once an evacuation raised the minimum flow depth
    Table<float> CHAN_COURANT_COEF;        // element Courant coefficient
    Table<double> CHAN_DT_LIMIT;           // element time-step limit of the step, s
    Table<int> CHAN_FAIL_REPEATS;          // by grid element: consecutive Courant failures there
    Table<int> CHAN_REF_DEPTH_SET;         // 1 once the reference depth of the element was set
    float CHAN_N_CHANGE_RATIO = 0.0f;      // last relative n change of the Froude rule
    double CHAN_INFLOW_SED_STEP_VOL = 0.0; // supplied sediment volume of the attempt, ft3 or m3
    double CHAN_RETURN_STEP_VOL = 0.0;     // water free-outflow nodes sent back into the network this attempt

    // ==== channel-floodplain exchange (INTER): step totals the driver books and resets
    double CHAN_FP_EXCH_STEP_VOL = 0.0;    // channel to floodplain (overbank) volume of the step, ft3 or m3
    double CHAN_FP_RETURN_STEP_VOL = 0.0;  // floodplain to channel (return) volume of the step, ft3 or m3
    Table<int> CHAN_OVERBANK_LOGGED;       // by channel element: 1 once "OVERBANK.OUT" holds its line
    int OVERBANK_HEADER_DONE = 0;          // 1 once "OVERBANK.OUT" holds its heading

    // ==== channel update after an accepted step (CHANUPDATE; by channel element)
    Table<double> CHAN_INFIL_STEP;         // channel-bed infiltration depth of the step, ft or m
    Table<double> CHAN_INFIL_DEPTH_CUM;    // cumulative bed infiltration depth, ft or m
    Table<float> CHAN_DOWNSTREAM_Q;        // discharge leaving the element in the step, cfs or m3/s
    Table<float> CHAN_DOWNSTREAM_V;        // its velocity, ft/s or m/s
    Table<float> CHAN_DISCHARGE_STEP;      // single-precision copy of CHAN_DISCHARGE
    Table<double> CHAN_Q_SUM;              // output-interval sums of outflow discharge, velocity,
    Table<double> CHAN_VELOCITY_SUM;       // depth, water surface and concentration
    Table<double> CHAN_DEPTH_SUM;
    Table<double> CHAN_WSE_SUM;
    Table<double> CHAN_CONC_SUM;
    double CHAN_RAIN_VOLUME = 0.0;         // rain on the channels over the run, ft3 or m3
    double CHAN_RAIN_STEP_VOL = 0.0;       // rain on the channels in the accepted step, ft3 or m3 (for VOLUME)

    // ==== channel balance (run totals, ft3 or m3; the error terms in balance units)
    double CHAN_OVERBANK_VOLUME = 0.0;     // channel to floodplain
    double CHAN_RETURN_VOLUME = 0.0;       // floodplain to channel
    double CHAN_BALANCE_INFLOW = 0.0;      // channel inflow plus rain, balance units
    double CHAN_VOLUME_ERROR = 0.0;        // |error| / channel inflow
    float CHAN_BALANCE_OVERBANK = 0.0f;    // the interval report's terms, balance units
    float CHAN_BALANCE_RETURN = 0.0f;
    float CHAN_BALANCE_OUTFLOW = 0.0f;
    float CHAN_BALANCE_EVAP = 0.0f;
    Table<double> CHAN_STEP_EVAP_VOL;      // CHANUPDATE scratch: evaporated volume of the element in the step
    Table<double> CHAN_STEP_ADDED_VOL;     // CHANUPDATE scratch: water added to a negative volume

    // ==== channel maxima and interval reports (by channel element)
    Table<float> CHAN_TOP_WIDTH_AT_MAX;    // top width when the largest depth occurred, ft or m
    Table<float> CHAN_REF_DEPTH;           // depth at the first maxima pass of the run, ft or m
    float HYCHAN_START_TIME = 0.0f;        // time the hydrograph report's rows start at (a continued run's start), hours
    float WSTIME_CUM_DIFF = 0.0f;          // running sum of measured minus predicted channel water surfaces
    int CHAN_ELEMENT_LOOP_DONE = 1;        // 0 when the attempt's element loop stopped early (depth change, negative volume)
    double CHAN_WALL_TIME_TOTAL = 0.0;     // wall time of the channel routing, update and exchange over the run, s

    // ---- mudflow with channels (MUD 1)
    Table<double> CHAN_MUD_SED_CLEARED;    // CHANUPDATE scratch: sediment the concentration rules cleared, ft3 or m3
};

}  // namespace rivula
