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
};

}  // namespace rivula
