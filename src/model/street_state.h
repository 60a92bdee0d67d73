// Street state held per grid element (the street element tables come with the
// street reader).
#pragma once

#include <string>
#include <vector>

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

    // ---- street file values and the tables of the street elements (sized by ALLOCSTR)
    int STREET_COUNT = 0;                  // number of streets ("N" records)
    float STRMAN = 0.0f;                   // default street Manning n
    float STRFNO = 0.0f;                   // limiting street Froude number (0.01 or less: no n adjustment)
    Table<float> STR_CURB_HEIGHT;          // curb height, ft or m
    Table<float> STR_ELEV_ORIG;            // street elevation as read, ft or m
    Table2<int> STR_DIR_FLAG;              // (element, dir) 1 = the street leaves the element that way
    Table<double> STR_MANNING_N;           // current street n
    Table<double> STR_DEPTH_CHANGE;        // volume added in the step (ft3 or m3), then the step's depth change
    Table2<double> STR_VELOCITY_DIR;       // (element, dir) link velocity, + into the element
    Table2<double> STR_VELOCITY_DIR_PREV;  // the same of the last accepted step
    Table<double> STR_DEPTH_AT_MAX_VELOCITY;  // depth when the largest velocity occurred
    Table<double> STR_WATER_VOLUME;        // water volume (mudflow), ft3 or m3
    Table2<float> WIDR;                    // (element, dir) street width, ft or m
    Table<float> STR_COURANT_COEF;         // Courant coefficient of the element
    Table<double> STR_DT_LIMIT;            // Courant step limit of the element in the attempt, s
    Table<int> STR_FAIL_REPEATS;           // by grid element: street failures in a row
    Table<double> STR_SED_VOLUME_CHANGE;   // sediment volume of the step (MUD or ISED)
    Table2<double> STR_SED_FLUX_DIR;       // (element, dir) sediment discharge, + into the element (MUD or ISED)
    Table2<double> STR_Q_DIR;              // (element, dir) link discharge, + into the element (single-precision values)
    Table<double> STR_OUTFLOW_VOLUME;      // by outflow node: street volume leaving in the step
    Table<double> STR_OUTFLOW_SED_VOLUME;  // by outflow node: street sediment volume leaving (ISED)

    // Street links: the floodplain interfaces whose two cells carry streets, in
    // interface order (built once after reading), and the street cells in
    // ascending order for the street-floodplain exchange.
    std::vector<int> STR_LINK_IFACES;
    std::vector<int> STR_CELLS_ASCENDING;

    // The records of "STREET.DAT" as read, for the revised copy "STREET.RGH".
    struct StreetRecord {
        char tag = 'N';          // 'N', 'S' or 'W'
        std::string name;        // 'N': the street name (15 characters at most)
        int cell_or_dir = 0;     // 'S': IGRIDN; 'W': ISTDIR
        float curb = 0.0f;       // 'S': curb height as read; 'W': width as read
        float n = 0.0f;          // 'S': n as read
        float elev = 0.0f;       // 'S': elevation as read
        int element = 0;         // 'S': street element number
    };
    std::vector<StreetRecord> STREET_RECORDS;
    int STR_FIRST_ISTRFLO = 0;             // first-record values kept for the revised copy
    float STR_DEPX = 0.0f, STR_WIDST = 0.0f;
};


}  // namespace rivula
