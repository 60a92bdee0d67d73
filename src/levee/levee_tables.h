// The life of the levee and building-collapse tables: sized once the control
// file is read (the building-collapse tables in every run, LEVEE_OF_CELL with
// LEVEE_SWITCH 1); at the start of a run no building has collapsed. Levee
// failure, its step zeroing and snapshot records join this folder with the
// component.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::levee {

// The per-cell levee and building-collapse tables.
void size_levee_tables(Model& m);

// The tables of LEVEE_COUNT levee elements (and, with a positive
// LEVEE_FAILURE_SWITCH, the prescribed-failure tables) with their starting
// values; the per-cell levee tables cleared.
void allocate_levee_tables(Model& m);

// The start of a run: no building has collapsed.
void start_levee_run(Model& m);

}  // namespace rivula::levee
