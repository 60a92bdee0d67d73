// The life of the hydraulic-structure tables: sized once the control file is
// read, when HYDSTR_SWITCH is 1. The structure routing, its initial state,
// step zeroing and snapshot records join this folder with the component.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::structures {

// The per-cell structure tables (HYDSTR_SWITCH 1; empty otherwise).
void size_structure_tables(Model& m);

}  // namespace rivula::structures
