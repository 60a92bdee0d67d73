// Structure flow at floodplain cells: the discharges of the structures whose
// inflow node is a floodplain cell (evaluated once per step before the
// interface pass), their coupling to the interface that joins two
// neighbouring nodes, and the node pass that enters every structure's
// discharge into the net discharge of its node cells.
//
// Order of one step: floodplain_structure_discharges (before the interfaces);
// the interface pass calls structure_interface (before the discharge) and
// bypass_interface_flow (after it); then, on the main thread, OVR_HYDFLOW
// visits the node cells in structure order -- first every inflow node, whose
// volume limit may lower the structure's discharge, then every outflow node,
// which so always receives what the inflow node gave, then the bridge
// inflows and, in mudflow runs, the sediment the water carries
// (structure_sediment.h); the parallel cell pass takes the stored net discharge of each node
// cell through structure_cell_term.
#pragma once

#include <span>

#include "floodplain/routing_view.h"
#include "model/model.h"

namespace rivula::structures {

// Discharges of the structures with a floodplain inflow node, in structure
// order, with the capacity limits of shared outflow nodes (D-lines).
void floodplain_structure_discharges(Model& m);

// One structure's capacity limit at its D-line node: the discharge the
// structure may deliver when the node has already received `total` (negative,
// entering) from the structures before it; `total` becomes the node's new total.
double dline_limited(float& total, double Q, float capacity);

// The coupling of an interface whose first cell is a floodplain structure node
// to the structure joining it with the neighbour: the structure's discharge
// becomes the interface discharge. `mark` receives the node state the
// structure takes (+1 both nodes active, -1 both inactive, 0 unchanged) and
// `marked` the structure it belongs to.
void structure_interface(const Model& m, floodplain::InterfaceWork& w, int& marked, int& mark);

// A bypassed structure between the interface's cells takes the interface flow.
void bypass_interface_flow(Model& m, const floodplain::InterfaceWork& w);

// The node pass of the step (see above). `seeded`: the cells' volume change of
// the step already holds the inflow and rain volumes (else the inflow volume
// alone is gathered so far).
void OVR_HYDFLOW(Model& m, bool seeded);

// A structure bypassed in this step: the interface between its nodes carries
// ordinary overland flow (and its sediment), which the structure only reports.
inline bool bypassed_structure(const StructureState& hs, int s) {
    return hs.HYDSTR_BYPASS_SWITCH(s) == 1 && hs.HYDSTR_BYPASSED(s) == 1;
}

// Whether the interface between structure s's neighbouring nodes carries its discharge in the step.
inline bool on_interface(const StructureState& hs, int s) {
    return hs.HYDSTR_ON_INTERFACE.holds(s) && hs.HYDSTR_ON_INTERFACE(s) == 1;
}

// The net discharge of a node cell after its structure terms, for the cell pass.
inline void structure_cell_term(const Model& m, int cell, double& qsum) {
    const auto& hs = m.structures;
    if (hs.HYDSTR_CELL_TERM(cell) == 1) qsum = hs.OVR_HYDSTR_QNET(cell);
}

}  // namespace rivula::structures
