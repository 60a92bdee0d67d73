// Street state held per grid element (the street element tables come with the
// street reader).
#pragma once

#include "common/table.h"

namespace rivula {

struct StreetState {
    Table<int> STR_ELEMENT_OF_CELL;      // street element of the cell (0 none); streets on only
    int STREET_ELEMENT_COUNT = 0;        // number of street elements (set by the street reader)
    int ISTRFLO = 0;                     // 1 = inflow enters the street of the inflow cell (street file)
    Table<float> STR_IFACE_ELEV_DIFF;    // difference of the street elevations of a street interface, ft or m,
                                         // indexed by street interface (sized by cells)
    Table<float> STR_DT_DECREASE_COUNT;  // number of time-step decreases, indexed by street element (sized by cells)

    // ---- street elements 1..STREET_ELEMENT_COUNT, filled by the street component;
    //      read by the end-of-run report
    Table<int> IGRIDN;                     // grid element of each street element
    Table<double> STR_MAX_DEPTH;           // ft or m
    Table<double> STR_MAX_DEPTH_TIME;      // hours
    Table<double> STR_MAX_VELOCITY;        // ft/s or m/s
    Table<double> STR_MAX_VELOCITY_TIME;   // hours
    Table<int> STR_MAX_VELOCITY_DIR;
    Table<float> STR_ELEV;                 // ft or m
    Table<double> STR_MANNING_N_MAX;
    Table<double> STR_MANNING_N_ORIG;
    Table<double> STR_MANNING_N_MAX_TIME;
    Table<double> STR_MANNING_N_RGH;       // n for the revised street file
    Table<int> STR_DEPTH_FAILS;
    Table<int> STR_COURANT_FAILS;
    Table<double> STR_DEPTH;               // final depth, ft or m
    Table<double> STR_SURFACE_AREA;        // ft2 or m2
    Table<float> STR_SED_CONC;             // by volume (mudflow)
    Table<double> STR_SED_VOLUME;          // ft3 or m3
};

}  // namespace rivula
