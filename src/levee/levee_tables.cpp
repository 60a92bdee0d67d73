#include "levee/levee_tables.h"

#include "common/table_sizing.h"
#include "model/model.h"

namespace rivula::levee {

void size_levee_tables(Model& m) {
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    LeveeState& lv = m.levee;
    lv.BUILDING_COLLAPSE_TYPE.assign(n);
    lv.BUILDING_COLLAPSED.assign(n);
    lv.BUILDING_COLLAPSE_DEPTH.assign(n);
    lv.BUILDING_COLLAPSE_VELOCITY.assign(n);
    size_if(m.control.LEVEE_SWITCH == 1, lv.LEVEE_OF_CELL, n);
}

void start_levee_run(Model& m) { m.levee.BUILDING_COLLAPSED.fill(0); }

}  // namespace rivula::levee
