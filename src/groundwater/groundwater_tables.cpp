/*
 * Sizes the two tables of infiltration volumes reached at the last exchange, one entry per cell,
 * when infiltration and the groundwater coupling are both on.
 */
#include "groundwater/groundwater_tables.h"

#include "common/table_sizing.h"
#include "model/model.h"

namespace rivula::groundwater {

void size_groundwater_tables(rivula::Model& m) {
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    GroundwaterState& gw = m.groundwater;
    const bool groundwater = m.control.INFIL == 1 && m.control.IMODFLOW == 1;
    size_if(groundwater, gw.MODFLOW_FP_INFIL_LAST, n);
    size_if(groundwater, gw.MODFLOW_CH_INFIL_LAST, n);
}

}  // namespace rivula::groundwater
