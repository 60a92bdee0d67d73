// The life of the groundwater-exchange tables: sized once the control file is
// read, with infiltration and the groundwater coupling on (the reader refuses
// the coupling until it is built). The exchange with the groundwater model
// joins this folder with the component.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::groundwater {

// The per-cell exchange tables (INFIL 1 and IMODFLOW 1; empty otherwise).
void size_groundwater_tables(rivula::Model& m);  // the run's state, not the groundwater model

}  // namespace rivula::groundwater
