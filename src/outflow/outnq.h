// Outflow hydrographs and downstream grids: the end-of-run report of the
// floodplain outflow nodes and the transfer of their outflow to the inflow
// files of downstream grid systems.
//
// OUTNQ reads back the outflow-node records the driver appended to "OUTNQ.TMP"
// at every output interval, the end time of the run ("OUTNQ2.TMP") and the
// largest discharge of every node ("OUTNQMAX.TMP"), and writes "OUTNQ.OUT":
// the largest discharge of every node, then the discharge hydrograph of every
// node whose largest discharge is 0.01 or more. The tables it builds then
// serve the downstream grid transfer (downstream_grids.h) for systems 1 to 9,
// in the same call.
//
// Nodes and intervals are taken in the files' own order: node k of one file is
// node k of the other. A scratch file that is short (a run ended early) leaves
// the missing slots at zero; a record that cannot be read ends the reading of
// its file as the end of the file would, with a note in "ERROR.CHK".
#pragma once

#include "common/table.h"

namespace rivula {
struct Model;
}

namespace rivula::outflow {

inline constexpr int OUTNQ_TMP_UNIT = 12;
inline constexpr int OUTNQ2_TMP_UNIT = 76;
inline constexpr int OUTNQMAX_TMP_UNIT = 112;
inline constexpr int OUTNQ_OUT_UNIT = 3201;

// The hydrograph tables of the outflow nodes, read back from the scratch files.
struct OutflowHydrographs {
    int N = 0;                       // node slots of "OUTNQ.TMP"
    int R = 0;                       // OUTHYD_SLOT_COUNT: interval slots
    int K = 0;                       // OUTHYD_FILLED_COUNT: whole output intervals of the run
    bool with_conc = false;          // mudflow or sediment run: a concentration column
    Table<int> OUTHYD_ELEM;          // (N + 10) grid element of node k
    Table<float> OUTHYD_TIME;        // (R + 10) time of interval j, hours
    Table2<float> OUTHYD_Q;          // (N + 10, R + 10) discharge, cfs or m3/s
    Table2<float> OUTHYD_CONC;       // (N + 10, R + 10) concentration by volume (mudflow or sediment)
    Table<int> OUTHYD_MAX_ELEM;      // (N + 10) grid element of node k from "OUTNQMAX.TMP"
    Table<float> OUTHYD_MAX_Q;       // (N + 10) largest discharge
    Table<double> OUTHYD_MAX_TIME;   // (N + 10) time of the largest discharge, hours
};

// Slot count R: the ceiling of X + 0.001 in single precision, X = T / I in
// single precision (or, after an early end, TIME / I in double precision
// rounded to single); 0 when I is not positive.
int outflow_slot_count(double end_time, double interval, double TIME, bool early_end);
// Filled count K: whole output intervals in TIME (0 when the interval is not positive).
int outflow_filled_count(double TIME, double OUTPUT_INTERVAL);

// Reads the scratch files into the tables. False when the header of
// "OUTNQ.TMP" or the record of "OUTNQ2.TMP" cannot be read, or the tables
// would be too large (a note in "ERROR.CHK"); nothing is written then.
bool read_outflow_hydrographs(Model& m, OutflowHydrographs& h);

// "OUTNQ.OUT" from the tables.
void write_outnq_report(Model& m, const OutflowHydrographs& h);

// The whole routine: the report, then the downstream grid transfer.
void OUTNQ(Model& m);

}  // namespace rivula::outflow
