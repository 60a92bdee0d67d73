// Channel state: the tables held per grid element and the tables of the
// channel elements (filled by the channel component). Tables are empty when
// channels are off, except the bank-pool and step-decrease tables, which exist
// in every run.
#pragma once

#include "common/table.h"

namespace rivula {

struct ChannelState {
    // ---- per grid element, channels on
    Table<int> CHAN_ELEMENT_OF_CELL;     // channel element of the cell (0 none)
    Table<int> CHAN_INTERIOR_CELL;       // interior-cell marker of a channel crossing the cell
    Table<int> CHAN_BANK_SIDE;           // bank side of a bank cell (+1 left, -1 right)
    Table<int> CHAN_LEFT_OF_RIGHT;       // left-bank cell of a right-bank cell
    Table<int> CHAN_LEFT_BANK_OF_CELL;   // left-bank cell of a right-bank or interior cell
    Table<int> CHAN_BANK_CELL_FLAG;      // 1 = bank cell of a channel (filled by the channel reader)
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
    Table<int> ISEDN;                      // by segment: sediment size group of the segment (0 none)
    Table<double> CHAN_LENGTH;             // element length, ft or m
    Table<double> CHAN_WIDTH;              // element bed width, ft or m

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
};

}  // namespace rivula
