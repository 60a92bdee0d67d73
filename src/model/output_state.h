// Results and maxima of the run: per-cell maxima, arrival times, the values of
// the time-dependent output and the work tables of the maxima update.
//
// Per-cell tables are indexed by grid element; (cell, dir) tables by grid
// element and direction 1..8.
#pragma once

#include "common/table.h"

namespace rivula {

struct OutputState {
    // ---- maxima of the run
    Table<double> MAX_DEPTH;             // largest floodplain flow depth, ft or m
    Table<double> MAX_DEPTH_TIME;        // time of MAX_DEPTH, hours
    Table<double> MAX_DEPTH_VEL;         // velocity recorded with MAX_DEPTH, ft/s or m/s
    Table<double> MAX_WSE;               // largest water-surface elevation, ft or m
    Table<double> MAX_VEL_TIME;          // time of the largest outflow velocity, hours
    Table<float> MAX_VEL_DEPTH;          // flow depth at the time of the largest velocity, ft or m
    Table<int> MAX_VEL_DIR;              // side (1..8) of the largest outflow velocity
    Table<double> SPEC_ENERGY_VEL;       // velocity kept for the specific energy at the maximum depth, ft/s or m/s
    Table<double> MAX_RESOLVED_VEL;      // largest resolved velocity, ft/s or m/s
    Table<double> MAX_RESOLVED_VX;       // x component at the time of MAX_RESOLVED_VEL, ft/s or m/s
    Table<double> MAX_RESOLVED_VY;       // y component at the time of MAX_RESOLVED_VEL, ft/s or m/s
    Table<float> IMPACT_STEP;            // impact force of the step, lb/ft or N/m
    Table<float> MAX_IMPACT;             // largest impact force, lb/ft or N/m
    Table<float> MAX_STATIC_PRESSURE;    // static pressure force at the maximum depth, lb/ft or N/m
    Table<float> MAX_SPECIFIC_ENERGY;    // largest specific energy, ft or m
    Table<float> MAX_Q_TIME;             // time of MAX_Q, hours
    Table<float> MAX_Q;                  // largest outflow discharge through any side, cfs or m3/s
    Table<int> MAX_Q_DIR;                // side of MAX_Q
    Table<float> MAX_Q_WSE;              // water-surface elevation at the time of MAX_Q, ft or m
    Table<float> MAX_Q_DEPTH;            // flow depth at the time of MAX_Q, ft or m
    Table<float> MAX_Q_VEL;              // velocity through the MAX_Q side at that time, ft/s or m/s
    Table2<float> MAX_Q_BYDIR;           // (cell, dir) largest outflow discharge through each side, cfs or m3/s
    Table2<float> MAX_Q_BYDIR_TIME;      // (cell, dir) time of MAX_Q_BYDIR, hours
    Table2<float> MAX_QRES_BYDIR;        // (cell, dir) largest resolved outflow per direction, cfs or m3/s
    Table<float> MAX_QRES;               // largest of MAX_QRES_BYDIR, cfs or m3/s
    Table<int> MAX_QRES_DIR;             // direction of MAX_QRES

    // ---- work values of the maxima update
    Table<double> STEP_VEL_MAX;          // largest outflow side velocity of the step, ft/s or m/s
    Table<int> STEP_VEL_DIR;             // side of STEP_VEL_MAX
    Table<float> VELRES_NX;              // number of non-zero component pairs, divisor of the resolved x velocity
    Table<float> VELRES_NY;              // the same for the resolved y velocity
    Table<double> QRES_STEP;             // resolved discharge under evaluation, cfs or m3/s
    Table<float> VELOUT_N;               // north-side velocity of the step when negative (outflow), else 0
    Table<float> VELOUT_E;               // the same for the east side
    Table<float> VELOUT_S;               // the same for the south side
    Table<float> VELOUT_W;               // the same for the west side
    Table<float> VELOUT_NE;              // the same for the north-east side
    Table<float> VELOUT_SE;              // the same for the south-east side
    Table<float> VELOUT_SW;              // the same for the south-west side
    Table<float> VELOUT_NW;              // the same for the north-west side
    Table<double> MUD_DENSITY;           // mixture density of the cell, slug/ft3 or kg/m3 (mudflow runs; sized by
                                         // the sediment reader at its M record, empty otherwise)

    // ---- flood-timing reference (set 0 by the initial state; the levee failure code sets
    // ARRIVAL_TIME_REF at the first failure when ARRIVAL_FROM_FAILURE is 1)
    double ARRIVAL_TIME_REF = 0.0;       // time the timing values count from, hours
    int ARRIVAL_FROM_FAILURE = 0;        // 1: timing values count from the first levee or dam failure

    // ---- time-dependent output
    Table<float> TIMDEP_DEPTH;           // flow depth at the output time, ft or m
    Table<float> TIMDEP_WSE;             // water-surface elevation at the output time, ft or m
    Table<float> TIMDEP_QRES_MAX;        // largest resolved discharge within the output interval, cfs or m3/s
    Table<float> TIMDEP_VEL_MAX;         // largest velocity within the output interval, ft/s or m/s
    Table<int> TIMDEP_QRES_DIR;          // direction of TIMDEP_QRES_MAX
    Table<int> TIMDEP_VEL_LOC;           // direction of TIMDEP_VEL_MAX
    Table<float> TIMDEP_SURFACE_EXCHANGE;  // values of the "SURFACE EXCHANGE" dataset
    Table<float> TIMDEP_X;               // cell x of the "X-Coordinate" dataset, ft or m
    Table<float> TIMDEP_Y;               // cell y of the "Y-Coordinate" dataset, ft or m
    Table2<float> TIMDEP_VEL_VECTOR;     // (cell, 1..2) resolved velocity components vx, vy, ft/s or m/s

    // ---- arrival and deflood times
    Table<double> TIME_TWOFT;            // time the depth first reaches the upper arrival depth, hours
    Table<double> TIME_ONEFT;            // time the depth first reaches the lower arrival depth, hours
    Table<double> TIME_TO_PEAK;          // time of the maximum depth, hours
    Table<int> TIME_TWOFT_FLAG;          // 1 once TIME_TWOFT is recorded
    Table<int> TIME_ONE_FT_SET;          // 1 once TIME_ONEFT is recorded
    Table<int> FLOODTIME_FLAG;           // 1 once FLOODTIME is recorded
    Table<int> CHAN_FLOODED;             // 1 once FLOODTIME_CHAN is recorded
    Table<int> DEFLOOD_TIME_SET;         // 1 once DEFLOOD_TIME is recorded
    Table<int> CHAN_DEFLOODED;           // 1 once DEFLOOD_TIME_CHAN is recorded
    Table<double> FLOODTIME;             // flood arrival time, hours
    Table<double> FLOODTIME_CHAN;        // channel flood arrival time of a cell carrying a channel element, hours
    Table<double> DEFLOOD_TIME;          // deflood time, hours
    Table<double> DEFLOOD_TIME_CHAN;     // channel deflood time of a cell carrying a channel element, hours

    // ---- depth-duration output (DEPTH_DURATION above 0.01)
    Table<float> DEPTH_DURATION_TIME;    // time the depth exceeds DEPTH_DURATION, hours
    Table<float> DEPTH_DURATION_2FT;     // time the depth exceeds the second depth-duration depth, hours

    // ---- work table of the step maxima
    Table<std::uint8_t> STEP_TABLES_ZERO;  // 1: the cell was dry at the last maxima pass, which left its step values 0
    Table<std::uint8_t> NEIGHBOR_MASK;     // bit d - 1: direction d has a neighbour (empty: the pass reads NEIGHBOR)
    // 1: the maxima also write the per-side step values VELOUT_*, VELRES_NX/NY,
    // QRES_STEP and IMPACT_STEP (no report reads them; the checks of the maxima do)
    int KEEP_STEP_SIDE_VALUES = 0;
};

}  // namespace rivula
