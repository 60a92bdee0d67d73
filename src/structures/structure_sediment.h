// Mudflow through hydraulic structures: the water a structure moves between
// two nodes carries the sediment of the node it leaves, at that node's
// concentration by volume and never more than the node holds; the node it
// enters receives exactly that sediment volume, so the run's sediment account
// is not touched by structures. A long culvert with a floodplain node stores
// the sediment with its water: what enters mixes with what it holds, and the
// water leaving at either end carries its share of that sediment.
//
// Structures whose discharge is carried by the interface between two
// neighbouring nodes (active nodes) move no sediment here: the interface's
// own sediment flux carries it.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::structures {

// The sediment volume that leaves floodplain cell `cell` with `water` (ft3 or
// m3) of its mixture, taken from the cell's sediment account of the step.
double take_cell_sediment(Model& m, int cell, double water);

// The sediment of the structures with a floodplain inflow node after the node
// pass of the step: floodplain-to-floodplain structures between their two
// cells, floodplain-to-channel structures into (or, flowing back, out of) the
// channel element, handed over with the water after the step.
void floodplain_structure_sediment(Model& m);

// After the accepted step: the sediment a structure carried into a floodplain
// outflow-node cell has left the grid with its water (an outflow-node cell
// keeps no sediment of its own); it joins the run's sediment outflow.
void book_sediment_leaving_grid(Model& m);

// The long culverts' sediment tables, sized for a mudflow run (a continued
// run restores them from its snapshot).
void size_long_culvert_sediment(Model& m);

// Sediment held in all long culverts, ft3 or m3.
double long_culvert_sediment_volume(const Model& m);

// After the accepted step: each long culvert's mixture and sediment take the
// step's change.
void book_long_culvert_sediment(Model& m);

// The sediment of channel-to-floodplain structure s leaving (or, flowing
// back, entering) channel element e, exchanged with its floodplain cell, in
// the channel element terms of the step.
void channel_to_floodplain_sediment(Model& m, int s, int e);

}  // namespace rivula::structures
