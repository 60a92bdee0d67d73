// ALLOC: creates the per-cell state tables of the model, once the control
// file is read and the cell count is known.
//
// The grid's own tables (grid/alloc.h) and the reports', then each
// component's, sized in its folder: the floodplain's rain and infiltration, channels and streets,
// structures, levees and building collapse, sediment and mudflow, the
// groundwater exchange. Tables of components that the control file switches
// off stay empty (a switch value other than 1 counts as off). Entries start at
// 0; their writers set them before use.
#pragma once

namespace rivula {

struct Model;

void ALLOC(Model& m);

}  // namespace rivula
