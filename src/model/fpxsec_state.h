// Floodplain cross sections of "FPXSEC.DAT": lines of grid cells across which
// the run accumulates discharge, flow width, depth, water surface, velocity and
// (mudflow runs) concentration, with interval sums, run maxima and the
// scratch files of the hydrograph reports.
//
// Per-section tables are indexed by section s (1..FPXSEC_COUNT, file order);
// (section, position) tables by s and the position c of a cell within its
// section (1..FPXSEC_NCELLS(s)). Tables stay empty without cross sections.
#pragma once

#include "common/table.h"

namespace rivula {

inline constexpr int FPXSEC_MAX_CELLS = 1000;   // cells of one cross section at most
inline constexpr int FPXSEC_WINDOW = 21;        // columns of FPXSEC_Q_WINDOW (1..20 used)
inline constexpr int HYCROSS_TMP_UNIT = 15;     // "HYCROSS.TMP"
inline constexpr int CROSSQ_TMP_UNIT = 16;      // "CROSSQ.TMP"
inline constexpr int CROSSMAX_OUT_UNIT = 54;    // "CROSSMAX.OUT"
inline constexpr int HYSTREET_TMP_UNIT = 122;   // "HYSTREET.TMP"

struct FpxsecState {
    // ---- input ("FPXSEC.DAT")
    int FPXSEC_COUNT = 0;                 // number of "X" records (0 without the file)
    int FPXSEC_HEADER_VALUE = 0;          // integer of the first record (echoed only)
    Table<int> FPXSEC_DIR;                // flow direction 1..8 (absolute value of the record's)
    Table<int> FPXSEC_SINGLE_DIR;         // 1 = only the section direction is summed (negative in the file)
    Table<int> FPXSEC_NCELLS;             // cells of the section
    Table2<int> FPXSEC_CELLS;             // (s, c) grid element at position c
    Table<int> FPXSEC_HAS_CHANNEL;        // 1 = a cell of the section carries a channel element

    // ---- interval sums (one term per accepted step since the last output interval)
    Table<double> FPXSEC_Q_SUM;           // section discharge, cfs or m3/s
    Table<double> FPXSEC_VEL_SUM;         // section velocity Q / A, ft/s or m/s
    Table<double> FPXSEC_WIDTH_SUM;       // section flow width, ft or m
    Table<double> FPXSEC_DEPTH_SUM;       // mean depth of the counted cells, ft or m
    Table<double> FPXSEC_WS_SUM;          // mean water surface of the counted cells, ft or m
    Table<double> FPXSEC_CONC_SUM;        // sediment concentration by volume (mudflow runs)
    Table2<double> FPXSEC_NODE_Q_SUM;     // (s, c) discharge across the section at the cell, cfs or m3/s
    float FPXSEC_SUM_COUNT = 0.0f;        // accepted steps summed (one count for all sections)

    // ---- run values
    Table<double> FPXSEC_QMAX;            // largest absolute 20-step mean discharge, cfs or m3/s
    Table<float> FPXSEC_QMAX_TIME;        // time of FPXSEC_QMAX, hours
    Table2<float> FPXSEC_NODE_QMAX;       // (s, c) largest absolute cell discharge, cfs or m3/s
    Table2<double> FPXSEC_NODE_QMAX_TIME; // (s, c) time of FPXSEC_NODE_QMAX, hours
    Table2<double> FPXSEC_NODE_MAX_VOLUME; // (s, c) volume that crossed the section at the cell, ft3 or m3
    Table<double> FPXSEC_VOLUME;          // volume that crossed the section, ft3 or m3
    Table2<double> FPXSEC_Q_WINDOW;       // (s, 1..21) section discharge of the latest 20 steps (20 newest)
    Table<double> FPXSEC_WORK;            // work value of the reports
    Table<double> FPXSEC_STREET_VALUES;   // street discharge across the section in the last step (streets on)
    Table<float> FPXSEC_STREET_QMAX;      // largest absolute street discharge, cfs or m3/s
    Table<float> FPXSEC_STREET_QMAX_TIME; // time of FPXSEC_STREET_QMAX, hours
};

}  // namespace rivula
