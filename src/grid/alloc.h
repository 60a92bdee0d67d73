// ALLOC: creates the per-cell state tables of the model.
//
// Every table that holds one value, or one small row of values, per grid cell
// comes into being here, sized by GRID_ELEMENT_COUNT (0 rows when it is below
// 1), in the state struct of the subsystem that owns it. Tables of components
// that the control file switches off stay empty (a switch value other than 1
// counts as off), except OVR_RAIN_AREA, which the per-cell initialisation
// writes in every run. Entries start at 0; their writers set them before use.
#pragma once

namespace rivula {

struct Model;

void ALLOC(Model& m);

}  // namespace rivula
