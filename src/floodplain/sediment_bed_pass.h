// The floodplain bed of a sediment-transport run (ISED 1) after an accepted
// step: every interface carries its transport capacity once, then every cell
// takes its net sediment volume into its bed.
//
// Each interface is decided by its lower-numbered cell's depth and side
// velocity, from the state before any bed of the step moved, so the pass runs
// in three stages with the results of the serial cell order, bit for bit, for
// any thread count:
//  1. a parallel pass over the interfaces (each owned by its lower-numbered
//     cell): the capacity with its sign, the scoured-bank rule and the rigid
//     rule (a rigid cell, outflow node or not, loses no sediment);
//  2. serial fix-ups in the cell order: the first MPM-Woo excess of the run
//     keeps its cap and its "ERROR.CHK" line, later ones are uncapped; the
//     report element's values come from the last call that touches it;
//  3. a parallel pass over the cells: sediment entering an outflow node from
//     the grid leaves the model (it stays out of the node's bed), fixed-bed
//     inflow cells supply what they lose, every other cell changes its bed
//     within its scour limit and updates its exchange layer.
// The run totals (outflow, supply) are summed afterwards in cell order, and
// every outflow node's sediment concentration is formed from the sediment it
// received and the water it passed on.
#pragma once

namespace rivula {

struct Model;

// The bed pass of the accepted step; does nothing unless ISED is 1.
void floodplain_sediment_bed_pass(Model& m);

}  // namespace rivula
