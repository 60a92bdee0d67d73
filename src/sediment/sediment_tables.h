// The life of the sediment-transport and mudflow tables: sized once the
// control file is read (MUD 1 or ISED 1), and at the start of a run the bed
// changes start at zero from the ground as read; each step attempt zeroes its
// net sediment volumes. The sediment routing and its snapshot records join
// this folder with the component.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::sediment {

// The per-cell sediment and mudflow tables (empty when both are off).
void size_sediment_tables(Model& m);

// The start of a run with sediment transport (ISED 1): the sediment totals,
// the MPM-Woo warning count, the bed changes and
// their extremes start at zero, and the ground as it is is the reference of
// the bed change.
void start_sediment_run(Model& m);

// The start of a run with sediment transport, after the cell surface areas
// are final: each cell's bed exchange layer holds (1 - porosity) x surface
// area x layer depth of sediment, added to OVR_SED_EXCH_VOLUME; with size
// fractions that volume is shared out by the cell's fractions and
// SED_FP_BED_VOLUME gathers the layers of all cells.
void exchange_layer_volumes(Model& m);

// The start of a run with sediment transport: a cell beside an outflow node
// gets the scour limit 0 (no limit).
void no_scour_beside_outflow_nodes(Model& m);

// The start of a step attempt (MUD 1 or ISED 1): the net sediment volumes of
// the step start at zero.
void zero_step_tables(Model& m);

}  // namespace rivula::sediment
