/*
 * Gives the structure tables one row per grid cell when structures are switched on.
 */
#include "structures/structure_tables.h"

#include "common/table_sizing.h"
#include "model/model.h"

namespace rivula::structures {

void size_structure_tables(Model& m) {
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    StructureState& hs = m.structures;
    const bool structures = m.control.HYDSTR_SWITCH == 1;
    size_if(structures, hs.HYDSTR_OF_CELL, n);
    size_if(structures, hs.HYDSTR_CELL_KIND, n);
    // Column 1 holds the discharge at the inflow node, column 2 that at the outflow node.
    size_if(structures, hs.HYDSTR_Q, n, 2);
    size_if(structures, hs.HYDSTR_BRIDGE_Q_PREV, n);
    size_if(structures, hs.HYDSTR_V, n, 2);
    size_if(structures, hs.HYDSTR_CELL_ACTIVE, n);
}

}  // namespace rivula::structures
