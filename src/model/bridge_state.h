// Bridge state: the bridge definitions read from the structure file, the
// surveyed section of each bridge, its three derived sections with their depth
// tables, the coefficient tables shared by all bridges and the values of the
// last discharge evaluation. Every table is empty until the first bridge is
// read (a project without bridges allocates nothing).
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/table.h"

namespace rivula {

// Units of the bridge files (opened at the first bridge record of the structure file).
inline constexpr int BRIDGE_XSEC_UNIT = 2301;            // "BRIDGE_XSEC.DAT"
inline constexpr int BRIDGE_COEFF_UNIT = 2302;           // "BRIDGE_COEFF_DATA.DAT"
inline constexpr int BRIDGE_FLOW_GEOMETRY_UNIT = 2303;   // "BRIDGE_FLOW_GEOMETRY.OUT"
inline constexpr int BRIDGE_DISCHARGE_UNIT = 2304;       // "BRIDGE_DISCHARGE.OUT"
inline constexpr int BRIDGE_COEFFICIENTS_UNIT = 2305;    // "BRIDGE_COEFFICIENTS.OUT"

inline constexpr int BRIDGE_LEVEL_CAPACITY = 50;  // levels of a depth table
inline constexpr int BRIDGE_SECTION_KINDS = 3;    // 1 upstream, 2 constricted, 3 low-chord orifice

// Capacities of the coefficient tables.
inline constexpr int BRIDGE_C_TABLES = 8, BRIDGE_C_ROW_COUNT = 11, BRIDGE_C_COL_CAPACITY = 10;
inline constexpr int BRIDGE_F_COL_COUNT = 9;
inline constexpr int BRIDGE_W_ROW_COUNT = 7, BRIDGE_W_COL_COUNT = 7;
inline constexpr int BRIDGE_P_TABLES = 8, BRIDGE_P_ROW_COUNT = 11, BRIDGE_P_COL_COUNT = 5;
inline constexpr int BRIDGE_Y_TABLES = 2, BRIDGE_Y_ROW_COUNT = 11, BRIDGE_Y_COL_COUNT = 6;
inline constexpr int BRIDGE_X_TABLES = 3, BRIDGE_X_ROW_CAPACITY = 20, BRIDGE_X_COL_COUNT = 3;
inline constexpr int BRIDGE_J_ROW_COUNT = 9, BRIDGE_J_COL_COUNT = 7;
inline constexpr int BRIDGE_K_ROW_COUNT = 4, BRIDGE_K_COL_COUNT = 10;

// One section of "BRIDGE_XSEC.DAT" as read: its node and points, or where it
// could not be read.
struct BridgeXsecBlock {
    int node = 0;
    std::vector<float> station, up_elev, cn_elev;
    long error_line = 0;       // line of an unreadable point record (0 none)
    std::string error_token;   // the value that could not be read
};

struct BridgeState {
    // ---- bridge definitions (bridge records of the structure file)
    int NBRIDGES = 0;                       // number of "B" records (twice the bridges)
    Table<int> BRIDGE_HYDSTR_NO;            // structure of the bridge
    Table<int> BRIDGE_TYPE;                 // opening type (selects the C, P, Y and X tables)
    Table<float> BRIDGE_USER_COEF;          // overall coefficient given (used above 0.01)
    Table<float> BRIDGE_USER_BASELINE;      // base coefficient given (used above 0.001)
    Table<float> BRIDGE_USER_FROUDE;
    Table<float> BRIDGE_USER_WINGWALL;
    Table<float> BRIDGE_USER_FLOW_ANGLE;
    Table<float> BRIDGE_USER_ABUT_DEPTH;
    Table<float> BRIDGE_USER_ABUT_SLOPE;
    Table<float> BRIDGE_USER_PIER;
    Table<float> BRIDGE_OPENING_WIDTH;      // b
    Table<float> BRIDGE_LENGTH;             // L, in the flow direction
    Table<float> BRIDGE_LENGTH_RATIO;       // L / b
    Table<float> BRIDGE_APPROACH_LENGTH;    // La
    Table<float> BRIDGE_MANNING_N;
    Table<float> BRIDGE_PIER_WIDTH;
    Table<float> BRIDGE_WINGWALL_ANGLE;     // degrees, at most 60
    Table<float> BRIDGE_FLOW_ANGLE;         // degrees, at most 45
    Table<double> BRIDGE_LOW_CHORD_ELEV;
    Table<float> BRIDGE_DECK_ELEV;
    Table<float> BRIDGE_DECK_WEIR_LENGTH;
    Table<float> BRIDGE_DECK_WEIR_COEF;
    Table<float> BRIDGE_PRESSURE_FACTOR;    // F1 (below 0.01 stored as 1)
    Table<float> BRIDGE_PRESSURE_FACTOR2;   // F2 (below 0.01 stored as 1)
    Table<float> BRIDGE_ABUT_ELEV1;
    Table<float> BRIDGE_ABUT_ELEV2;

    // ---- surveyed section points (bridge, point); the point extent is sized by the data
    Table<int> BRIDGE_XSEC_NODE;
    Table<int> BRIDGE_XSEC_POINT_COUNT;
    Table2<float> BRIDGE_XSEC_STATION;
    Table2<float> BRIDGE_XSEC_UP_ELEV;
    Table2<float> BRIDGE_XSEC_CN_ELEV;

    // ---- the three sections: UP upstream, CN constricted, LC low-chord orifice
    Table<double> BRIDGE_UP_THALWEG_ELEV, BRIDGE_CN_THALWEG_ELEV, BRIDGE_BED_ELEV;
    Table<int> BRIDGE_UP_LEFT_POINT, BRIDGE_UP_RIGHT_POINT;
    Table<int> BRIDGE_CN_LEFT_POINT, BRIDGE_CN_RIGHT_POINT;
    Table<int> BRIDGE_LC_LEFT_POINT, BRIDGE_LC_RIGHT_POINT;
    Table<double> BRIDGE_UP_FULL_DEPTH, BRIDGE_CN_FULL_DEPTH, BRIDGE_LC_FULL_DEPTH;
    Table<double> BRIDGE_UP_WIDTH, BRIDGE_CN_WIDTH, BRIDGE_LC_WIDTH;
    Table<double> BRIDGE_UP_FULL_AREA, BRIDGE_UP_FULL_WP, BRIDGE_UP_FULL_TOPWIDTH;
    Table<double> BRIDGE_CN_FULL_AREA, BRIDGE_CN_FULL_WP, BRIDGE_CN_FULL_TOPWIDTH;
    Table<double> BRIDGE_LC_FULL_AREA, BRIDGE_LC_FULL_WP, BRIDGE_LC_FULL_TOPWIDTH;
    Table2<int> BRIDGE_TABLE_LEVELS;        // (bridge, section kind 1..3)
    Table2<double> BRIDGE_UP_TABLE_DEPTH, BRIDGE_UP_TABLE_AREA, BRIDGE_UP_TABLE_WP, BRIDGE_UP_TABLE_TOPWIDTH;
    Table2<double> BRIDGE_CN_TABLE_DEPTH, BRIDGE_CN_TABLE_AREA, BRIDGE_CN_TABLE_WP, BRIDGE_CN_TABLE_TOPWIDTH;
    Table2<double> BRIDGE_LC_TABLE_DEPTH, BRIDGE_LC_TABLE_AREA, BRIDGE_LC_TABLE_WP, BRIDGE_LC_TABLE_TOPWIDTH;

    // ---- values of the last evaluation of each bridge
    Table<double> BRIDGE_INFLOW_Q;          // positive inflow into the inflow node in the step (cap)
    Table<double> BRIDGE_Q_FREE, BRIDGE_Q_PRESSURE, BRIDGE_Q_OVERFLOW;
    Table<double> BRIDGE_Q_ORIFICE, BRIDGE_Q_DECK_WEIR;
    Table<double> BRIDGE_COEF_OVERALL, BRIDGE_COEF_BASELINE, BRIDGE_COEF_FROUDE, BRIDGE_COEF_WINGWALL;
    Table<double> BRIDGE_COEF_FLOW_ANGLE, BRIDGE_COEF_ABUT_DEPTH, BRIDGE_COEF_ABUT_SLOPE, BRIDGE_COEF_PIER;
    Table<double> BRIDGE_UP_AREA, BRIDGE_UP_WP, BRIDGE_UP_TOPWIDTH;
    Table<double> BRIDGE_CN_AREA, BRIDGE_CN_WP, BRIDGE_CN_TOPWIDTH;

    // ---- coefficient tables shared by all bridges (fixed capacities; type 0 matches no bridge)
    Table<int> BRIDGE_C_TYPE, BRIDGE_C_NCOLS;   // (t)
    Table<float> BRIDGE_C_ROWS;                 // contraction ratios (row)
    Table2<float> BRIDGE_C_COLS;                // length ratios (t, col)
    Table3<float> BRIDGE_C_VALUES;              // (t, row, col)
    Table<float> BRIDGE_F_COLS, BRIDGE_F_VALUES;
    Table<float> BRIDGE_W_ROWS, BRIDGE_W_COLS;
    Table2<float> BRIDGE_W_VALUES;
    Table<int> BRIDGE_P_TYPE;
    Table<float> BRIDGE_P_ROWS, BRIDGE_P_COLS;
    Table3<float> BRIDGE_P_VALUES;
    Table<int> BRIDGE_Y_TYPE;
    Table<float> BRIDGE_Y_ROWS, BRIDGE_Y_COLS;
    Table3<float> BRIDGE_Y_VALUES;
    Table<int> BRIDGE_X_TYPE, BRIDGE_X_NROWS;
    Table2<float> BRIDGE_X_ROWS;                // (t, row)
    Table<float> BRIDGE_X_COLS;
    Table3<float> BRIDGE_X_VALUES;
    Table<float> BRIDGE_J_ROWS, BRIDGE_J_COLS;
    Table2<float> BRIDGE_J_VALUES;
    Table<float> BRIDGE_K_ROWS, BRIDGE_K_COLS;
    Table2<float> BRIDGE_K_VALUES;

    // ---- scalars
    int BRIDGE_TABLE_MODE = 1;              // 0 while a bridge's sections are built, 1 otherwise
    float BRIDGE_SQRT_2G = 8.02f;           // sqrt(2 g): 8.02 English, 4.43 metric
    float BRIDGE_MANNING_CONST = 1.486f;    // 1.486 English, 1.0 metric

    // ---- reading bookkeeping
    int next_bridge = 1;                    // number of the next bridge read
    bool coefficients_read = false;         // the coefficient file is read once, at the first bridge
    bool xsec_file_read = false;            // "BRIDGE_XSEC.DAT" is read once and indexed by node
    std::vector<BridgeXsecBlock> xsec_blocks;
    std::unordered_map<int, int> xsec_block_of_node;  // node -> first block of the node (0-based)
    int xsec_last_header_node = 0;          // node of the last header of the file
    long xsec_header_error_line = 0;        // an unreadable header: its line (0 none) and value
    std::string xsec_header_error_token;
    std::filesystem::path coeff_file_path;  // where the coefficient file was found
    // Folder searched for the coefficient file after the project folder; empty:
    // the installation data folder compiled into the program.
    std::filesystem::path install_data_dir;

    // Positive inflow into the outflow node of each bridge in the step: the cap
    // of the flow back through a bridge allowed to flow both ways.
    Table<double> BRIDGE_REVERSE_INFLOW_Q;
};

}  // namespace rivula
