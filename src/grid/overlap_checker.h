// The overlap checker of the check mode.
//
// After a check-mode reading, DEBUG looks for grid elements on which components
// or boundary conditions meet that do not belong together (two inflow or outflow
// conditions on one cell, a boundary condition on a channel bank, a levee or a
// blocked cell, a structure whose outlet lies above its inlet, inlets and
// outfalls on blocked, levee, bank, multiple-channel or street cells, anything
// on the interior cells of a channel). Each finding is a warning in "ERROR.CHK"
// and a record of the debug log; the checker changes no table and sets no flag.
//
// Every test is built on per-list indexes from grid element to the positions of
// its entries, so the whole check is linear in the number of cells and entries
// (plus the findings it writes), in the order a plain pairwise comparison of the
// lists would write them.
#pragma once

namespace rivula {

struct Model;

// Free share of a cell's area at or below which the cell counts as completely
// blocked: by unit system (0 English, 1 metric, anything else 0) and cell size.
// The size limits and shares are single-precision constants widened to double.
double arf_full_tol(int units_switch, float cell_size);

// Writes every overlap finding of the project in m to "ERROR.CHK" and the debug
// log (m.input.check). Reads the model only.
void DEBUG(Model& m);

}  // namespace rivula
