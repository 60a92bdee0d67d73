// Hydraulic structure state held in per-cell sized tables (structures on only).
#pragma once

#include <string>
#include <vector>

#include "common/table.h"

namespace rivula {

inline constexpr int HYSTRUC_UNIT = 68;      // "HYSTRUC.DAT"
inline constexpr int HYSTRUC_BAC_UNIT = 69;  // "HYSTRUC.BAC" (IBACKUP 1)

struct StructureState {
    // ---- the structure list (empty until the structure file is read)
    int HYDSTR_COUNT = 0;                // hydraulic structures
    Table<int> IFPORCHAN;                // by structure: 0 floodplain, 1 channel to channel, 2 channel to floodplain, 3 floodplain to channel
    Table<int> HYDSTR_INFLOW_NODE;       // by structure: inflow grid element
    Table<int> HYDSTR_OUTFLOW_NODE;      // by structure: outflow grid element

    Table<int> HYDSTR_OF_CELL;           // structure whose inflow or outflow node is the cell (0 none)
    Table<int> HYDSTR_CELL_KIND;         // structure node kind of the cell (0 none)
    Table2<double> HYDSTR_Q;             // (structure, 1..2) discharge at the inflow and outflow node, cfs or m3/s
    Table<double> HYDSTR_BRIDGE_Q_PREV;  // bridge outflow-node discharge of the last accepted step, by structure
    Table2<double> HYDSTR_V;             // (structure, 1..2) velocity through the structure at both nodes, ft/s or m/s
    Table<int> HYDSTR_CELL_ACTIVE;       // 1 = node of a structure handled in the step

    // ---- the first long-culvert structure: whether it routes through the floodplain
    //      (IFPORCHAN 0, 2 or 3) and the volume it passed, in report units
    bool long_culvert_on_floodplain = false;
    double HYDSTR_OUT_VOLUME = 0.0;

    // ---- the structure definition read from "HYSTRUC.DAT" (by structure s)
    Table<std::string> HYDSTR_NAME;      // name, 30 characters blank-padded
    Table<int> ICURVTABLE;               // discharge rule: 0 rating curve, 1 rating table, 2 culvert equations, 3 bridge
    Table<int> INOUTCONT;                // upstream-flow switch 0, 1 or 2 (normalised)
    Table<float> HYDSTR_HEADREF_ELEV;    // headwater reference elevation (used above 0.001)
    Table<float> CLENGTH;                // culvert length, ft or m
    Table<float> CDIAMETER;              // culvert diameter or height, ft or m
    Table<int> HYDSTR_IFPORCHAN_NEG;     // 1: IFPORCHAN entered negative
    Table<int> HYDSTR_NO_REVERSE_FLOW;   // 1: INOUTCONT entered negative
    Table<int> HYDSTR_LONG_CULVERT;      // 1: routed through a long culvert
    Table<int> HYDSTR_BYPASS_SWITCH;     // 1: joins two neighbouring elements
    Table<int> HYDSTR_CULVERT_EQ;        // 1: generalized culvert data
    Table<int> HYDSTR_BRIDGE_NO;         // bridge number (0 none)
    Table<int> HYDSTR_NLINES;            // rating-curve lines ("C") or rating-table rows ("T")
    int HYDSTR_MAX_LINES = 0;            // most line numbers of any structure ("R" lines included)
    Table<float> HYDSTR_REPL_DEPTH;      // depth above which the replacement curve applies
    Table<float> HYDSTR_TABLE_HALFSTEP;  // half the mean depth step of a rating table
    Table<int> CULVERT_TYPE;             // 1 box, 2 pipe
    Table<int> CULVERT_ENTRANCE;         // entrance type 1..3
    Table<int> CULVERT_BARRELS;          // identical barrels
    Table<double> CULVERT_MANNING_N;
    Table<double> CULVERT_KE;            // entrance loss coefficient
    Table<double> CULVERT_WIDTH;         // box span
    Table<double> CULVERT_LENGTH;        // copy of CLENGTH
    Table<double> CULVERT_DIAMETER;      // copy of CDIAMETER
    int HYDSTR_DLINE_COUNT = 0;          // conveyance-limit ("D") records
    Table<int> HYDSTR_DLINE_NODE;        // D-line outflow node limiting the structure (0 none)
    Table<float> HYDSTR_DLINE_CAPACITY;  // its capacity; 1.0E8 without a D-line
    Table<int> HYDSTR_DLINE_SHARED;      // 1: an earlier structure has the same D-line node (D-lines only)
    int BRIDGE_HEADER_DONE = 0;

    // ---- line tables (structure s, line j; "R" lines hold their own line numbers)
    Table2<float> HYDSTR_DEPTH;          // rating-curve range height or rating-table depth
    Table2<float> HYDSTR_QCOEF;          // a of a h^b
    Table2<float> HYDSTR_QEXP;           // b
    Table2<float> HYDSTR_ACOEF;          // c of c h^d (long culverts)
    Table2<float> HYDSTR_AEXP;           // d
    Table2<int> HYDSTR_REPL_FLAG;        // 1 at an "R" line
    Table2<float> HYDSTR_REPL_QCOEF;
    Table2<float> HYDSTR_REPL_QEXP;
    Table2<float> HYDSTR_REPL_ACOEF;
    Table2<float> HYDSTR_REPL_AEXP;
    Table2<float> HYDSTR_TABLE_Q;        // rating-table discharge
    Table2<float> ATABLE;                // rating-table flow area (long culverts)
    Table2<float> HYDSTR_TABLE_SLOPE;    // working table of the rate-of-change check

    // ---- revised rating table (structure s x 500 pairs)
    Table<int> HYDSTR_REVTABLE_COUNT;
    Table2<float> HYDSTR_REVTABLE_DEPTH;
    Table2<float> HYDSTR_REVTABLE_Q;
    Table<int> HYDSTR_REVTABLE_FLAG;

    // ---- run-time state by structure (the structure discharge fills them)
    Table<float> MAX_HYDSTR_Q;
    Table<float> MAX_HYDSTR_Q_TIME;
    Table<float> HYDSTR_Q_FACTOR;        // discharge factor 0.01..1
    Table<int> HYDSTR_BYPASSED;
    Table<int> HYDSTR_NODE_FLAG;
    Table<double> HYDSTR_LC_OUTFLOW;
    Table<double> HYDSTR_LC_INFLOW_PREV;
    Table<double> HYDSTR_LC_OUTFLOW_PREV;
    Table<double> HYDSTR_LC_AREA;
    Table<double> HYDSTR_LC_DVOL;
    Table<double> HYDSTR_QIN_REPORT;
    Table<double> HYDSTR_QOUT_REPORT;
    Table<double> HYDSTR_NODE_INFLOW;
    Table<double> CULVERT_SLOPE;
    Table<double> CULVERT_Q;
    Table<double> CULVERT_DEPTH;
    Table<double> CULVERT_AREA;
    Table<int> HYDSTR_WARN_UPSTREAM;
    Table<int> HYDSTR_WARN_ADJUSTED;
    Table<int> HYDSTR_WARN_SHALLOW;
    Table<int> HYDSTR_WARN_INFLOW_COUNT;
    int HYDSTR_WARN_MAXSTAGE = 0;        // 1 once the rating-table stage warning is written
    int HYDSTR_WARN_INFLOW = 0;
    Table<double> HYDSTR_CHAN_INFLOW_VOLUME;      // IFPORCHAN 2 structures present
    Table<double> HYDSTR_CHAN_INFLOW_SED_VOLUME;  // and MUD 1

    // ---- per cell
    Table<int> HYDSTR_NODE_CELL;         // 1 at every inflow and outflow node
    Table<int> HYDSTR_INFLOW_NODE_USES;  // working counts of the repeated-node check
    Table<int> HYDSTR_OUTFLOW_NODE_USES;
    Table<float> HYDSTR_DLINE_NODE_Q;    // D-lines only
    Table<double> OVR_HYDSTR_QNET;
    Table<double> OVR_HYDSTR_VOLUME;

    // ---- the structure in hand (checks and channel routines)
    int HYDSTR_CUR_INFLOW_NODE = 0;
    int HYDSTR_CUR_OUTFLOW_NODE = 0;

    // ---- the inflow and outflow nodes of all structures (cells), for the
    //      set-up of the cell surface areas
    std::vector<int> structure_node_cells;

    // ---- structure coupling of the routing (run time)
    Table<float> HYDSTR_LC_CELERITY;     // by structure: wave celerity of the last long-culvert routing
    Table<int> HYDSTR_CELL_TERM;         // by cell: 1 when the node pass set OVR_HYDSTR_QNET in the step
    // volume in channel-to-channel long culverts, balance units; stays 0: their
    // link moves the inflow into the outflow element in the same step
    double HYDSTR_OUT_VOLUME_CHAN = 0.0;
    double HYDSTR_CHAN_WITHDRAWAL_VOLUME = 0.0;  // run total taken from channels by channel-to-floodplain structures, ft3 or m3
    // by structure, mudflow runs: sediment the structure carried in the step from the node the water
    // left to the node it entered, ft3 or m3 (negative when it flowed back)
    Table<double> HYDSTR_SED_STEP_VOLUME;
    // by structure, long culverts in mudflow runs: the mixture and the sediment the culvert holds
    // (ft3 or m3, changed after each accepted step), and the sediment of the step that entered at its
    // inflow node, left at its outflow node and flowed back out of its inflow node
    Table<double> HYDSTR_LC_WATER_VOLUME;
    Table<double> HYDSTR_LC_SED_VOLUME;
    Table<double> HYDSTR_LC_SED_STEP_IN;
    Table<double> HYDSTR_LC_SED_STEP_OUT;
    Table<double> HYDSTR_LC_SED_STEP_BACK;
    // by structure: 1 when the interface between its two neighbouring floodplain nodes carries its
    // discharge in the step (its nodes then take no structure term of it; other structures at the
    // same cells still do)
    Table<int> HYDSTR_ON_INTERFACE;
};


}  // namespace rivula
