// Groundwater coupling state held in per-cell sized tables (infiltration and
// groundwater coupling on only).
#pragma once

#include "common/table.h"

namespace rivula {

struct GroundwaterState {
    Table<double> MODFLOW_FP_INFIL_LAST;  // cumulative floodplain infiltration volume at the last exchange, ft3 or m3
    Table<double> MODFLOW_CH_INFIL_LAST;  // the same for channel elements, indexed by channel element (sized by cells)

    // ---- exchange totals of the run, ft3 or m3 (the end-of-run report converts them in place)
    double MODFLOW_FP_INFIL_TOTAL = 0.0;
    double MODFLOW_CH_INFIL_TOTAL = 0.0;
    double MODFLOW_FP_RETURN_TOTAL = 0.0;
    double MODFLOW_CH_RETURN_TOTAL = 0.0;
};

}  // namespace rivula
