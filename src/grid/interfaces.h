// Floodplain interfaces: the cell sides across which water is exchanged.
//
// An interface joins a cell and one of its side neighbours, or two side
// neighbours of a cell that are diagonal to each other (a diagonal interface
// exists only between two cells that share a side neighbour). Interfaces are
// numbered cell by cell in ascending order; per cell c its sides north, east,
// south, west, then the diagonals (north, east) in direction 6, (east, south)
// in 7, (south, west) in 8 and (west, north) in 5. A side already part of an
// interface is never numbered again. The first cell of a diagonal interface is
// the side neighbour named first in its pair, which may be the higher-numbered
// of the two cells.
#pragma once

#include "common/table.h"
#include "model/floodplain_state.h"

namespace rivula {

// Whole-table fills of the per-cell set-up (parallel over the table).
void OVR_IFACE_SIDE_CLEAR_LOOP(Table2<int>& side_set);       // every entry 0
void OVR_IFACE_OF_SIDE_CLEAR_LOOP(Table2<int>& iface_of_side);  // every entry 0
void WRF_FILL_LOOP(Table2<double>& wrf);                     // every entry 1.0

// Counting and numbering pass: with side_set and iface_of_side cleared by the
// caller, marks every side that belongs to an interface in side_set, gives it
// its interface number in iface_of_side, and returns the number of interfaces.
// neighbor entries outside 1..rows count as no neighbour.
int number_interfaces(const Table2<int>& neighbor, Table2<int>& side_set, Table2<int>& iface_of_side);

// Interface list pass, in the order of the numbering: with side_set cleared
// by the caller, fills cells (iface, 1..2) and dir (iface) for at most
// cells.rows() interfaces and returns the number of interfaces walked.
int fill_interface_list(const Table2<int>& neighbor, Table2<int>& side_set, Table2<int>& cells,
                        Table<int>& dir);

// Per-interface tables of the per-cell initialisation, OVR_IFACE_COUNT entries
// each (OVR_IFACE_CV only in mudflow or sediment runs).
void allocate_interface_tables(FloodplainState& fp, bool mud_or_sediment);
// Per-interface routing tables of the interface list; the levee group with
// levees, the mudflow group in mudflow runs.
void allocate_interface_routing_tables(FloodplainState& fp, bool levees, bool mudflow);

}  // namespace rivula
