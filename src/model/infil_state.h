// Infiltration state held per grid element (infiltration on only, except
// INFIL_AREA, which exists in every run).
#pragma once

#include "common/table.h"

namespace rivula {

struct InfilState {
    Table<double> INFIL_K;               // hydraulic conductivity, ft/s or m/s
    Table<double> INFIL_SUCTION;         // wetting-front capillary suction, ft or m
    Table<double> INFIL_CUM;             // cumulative infiltration depth, ft or m
    Table<double> INFIL_CUM_VOLUME;      // cumulative infiltration volume, ft3 or m3
    Table<double> INFIL_FP_STEP_LOSS;    // infiltration loss of the step, capped at the available depth, ft or m
    Table<double> INFIL_STEP_LOSS;       // infiltration loss before the cap, ft or m
    Table<double> INFIL_STEP_K;          // conductivity used in the step, ft/s or m/s
    Table<double> OVR_DEPTH_AFTER_INFIL; // flow depth after the infiltration loss of the step, ft or m
    Table<double> INFIL_CUM_WORK;        // cumulative infiltration of the element being computed, ft or m
    Table<double> INFIL_GA_DISCRIMINANT; // last discriminant of the infiltration step
    Table<int> OVR_NO_INFIL;             // 1 = no infiltration in the cell
    Table<double> INFIL_AREA;            // area of the cell open to infiltration, ft2 or m2 (every run)

    // ---- "INFIL.DAT": method and global values (read by the input reader)
    int INFMETHOD = 0;                   // 1 Green-Ampt, 2 SCS curve number, 3 both, 4 Horton
    double INFIL_ABSTRACTION = 0.0;      // abstraction depth of every cell, inches or mm
    float SATI = 0.0f;                   // initial saturation
    float SATF = 0.0f;                   // final saturation
    float POROS = 0.0f;                  // soil porosity (below 0.01 taken as 1.0)
    float INFIL_SOIL_DEPTH_ALL = 0.0f;   // soil depth of every cell, ft or m
    int CHAN_INFIL_SWITCH = 0;           // 1 = channel-bed infiltration
    int INFIL_DEPTH_SWITCH = 0;          // 1 = infiltration stops when the soil depth is reached
    float INFIL_K_ALL = 0.0f;            // conductivity of every cell, in/hr or mm/hr
    float INFIL_SUCTION_ALL = 0.0f;      // wetting-front suction of every cell, inches or mm
    float INFIL_K_ADJUST = 0.0f;         // conductivity adjustment (added, or a factor when |value| > 1)
    float CHAN_INFIL_K_ALL = 0.0f;       // one channel-bed conductivity for every channel element, in/hr or mm/hr
    double SCS_CN_ALL = 0.0;             // curve number of every cell
    double SCS_ABSTRACTION = 0.0;        // SCS abstraction depth, inches or mm
    double HORTON_F0_ALL = 0.0;          // Horton initial rate of every cell
    double HORTON_FC_ALL = 0.0;          // Horton final rate of every cell
    double HORTON_DECAY_ALL = 0.0;       // Horton decay coefficient of every cell

    // ---- per cell (Green-Ampt)
    Table<double> INFIL_MOISTURE_DEFICIT;  // soil moisture deficit
    Table<double> INFIL_PERVIOUS_FRACTION; // share of the cell open to infiltration (1 - RTIMPF)
    Table<double> RTIMPF;                  // impervious share of the cell
    Table<double> INFIL_CELL_ABSTRACTION;  // abstraction depth of the cell's "F" record, inches or mm (0 without)
    Table<float> SOIL_DEPTH;               // soil depth, ft or m (as read)
    Table<int> INFIL_STOP;                 // 1 once the infiltrated depth reached the soil depth
    Table<double> INFIL_DEPTH;             // infiltrated depth, ft or m
    // ---- per cell (SCS)
    Table<double> SCS_CN;                  // curve number of the cell's "S" record (0 without)
    Table<double> INFIL_RAIN_CUM;          // SCS potential retention S = (1000/CN - 10)/12, ft in both unit systems
    Table<double> INFIL_SCS_RATIO;         // work table of the SCS infiltration
    // ---- per cell (Horton)
    Table<double> HORTON_F0;               // initial rate
    Table<double> HORTON_FC;               // final rate
    Table<double> HORTON_DECAY;            // decay coefficient
    Table<double> HORTON_T0;               // time origin of the decay
    // ---- per channel segment ("R" records; channels on)
    Table<double> CHAN_SEG_INFIL_K;        // bed conductivity of the segment, in/hr or mm/hr
    Table<double> CHAN_SEG_INFIL_K_FINAL;  // final bed conductivity, in/hr or mm/hr
    Table<float> CHAN_SEG_INFIL_FRONT_LIMIT; // front depth at which the decay starts, ft or m (0 without)
    int CHAN_SEG_INFIL_COUNT = 0;          // "R" records read
};

}  // namespace rivula
