// The per-cell tables of the grid, the floodplain and the display.
//
// Every such table comes into being here, sized by GRID_ELEMENT_COUNT (0 rows
// when it is below 1), in the state struct of the subsystem that owns it.
// The floodway table stays empty unless FLOODWAY_SWITCH is 1; OVR_RAIN_AREA,
// which the per-cell initialisation writes, exists in every run. Entries start
// at 0; their writers set them before use. The tables of the components
// (channels, streets, structures, levees, sediment, groundwater, the
// floodplain's rain and infiltration) and of the reports are sized in their
// folders; ALLOC
// (input/alloc_tables.h) runs every sizing.
#pragma once

namespace rivula {

struct Model;

void size_grid_tables(Model& m);

}  // namespace rivula
