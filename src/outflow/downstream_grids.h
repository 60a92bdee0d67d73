// Downstream grid transfer: the outflow of floodplain outflow nodes becomes
// the inflow of downstream grid systems 1 to 9, each a project of its own.
//
// For system n the user copies the downstream project's cell coordinate file
// (cell number, x, y) into this project as CADPTS_DS<n>.DAT. Each outflow node
// of the system (the "O<n>" nodes of "OUTFLOW.DAT") is matched by its cell
// centre against the downstream cells:
// - equal cell sizes: the first downstream cell in file order whose square
//   (bounds included, formed in single precision) holds the upstream centre;
// - coarser downstream cells: the same test, several upstream nodes may go to
//   one downstream cell, whose hydrograph is their summed discharge;
// - finer downstream cells: every downstream centre inside the upstream cell
//   (bounds included, double precision) goes to the first node, in node order,
//   whose cell holds it; the node's discharge is shared equally among them.
// The coordinate file is read once per system into a spatial index (buckets
// of the downstream cell size), which finds the same cell the file-order
// scans of the matching rules would find.
//
// Written per system: Inflow<n>_DS.DAT in the layout of "INFLOW.DAT" (one
// floodplain inflow node per receiving cell), Ups-Dows-Connectivity_DS<n>.OUT
// (upstream element, downstream cell, in node order), the volumes sent
// (OUTFLOW_DS_VOLUME, OUTFLOW_DS_SED_VOLUME), and the messages in "ERROR.CHK":
// dry nodes, a missing coordinate file, nodes that find no downstream cell,
// and data faults of the coordinate file (unreadable records, cell numbers
// outside the downstream grid, no cell size), which skip the record or the
// system; the other systems and the rest of the report still run.
#pragma once

#include <vector>

#include "outflow/outnq.h"

namespace rivula::outflow {

inline constexpr int INFLOW_DS_UNIT = 3202;
inline constexpr int CADPTS_DS_UNIT = 3203;
inline constexpr int CONNECTIVITY_DS_UNIT = 3204;

// The downstream cells of a coordinate file, in file order.
struct DownstreamCell {
    int number = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// Capacity the matching rules give the work lists: the nearest integer to
// 2 r^2 + 1, r the ratio of the cell sides (in single precision). The lists
// here grow as needed, so no list overflows; the value tells how many entries
// a list holds at most when the side ratio is a whole number.
int downstream_list_capacity(float upstream_size, float downstream_size);

// The sizing pass over the records: the downstream cell size (0 when no record
// numbered 2 or more lies off the reference point) and the last cell number.
struct DownstreamSizing {
    float DS_CELL_SIZE = 0.0f;
    int DS_LAST_CELL = 0;
};
DownstreamSizing size_downstream_grid(const std::vector<DownstreamCell>& cells);

void downstream_grid_transfer(Model& m, const OutflowHydrographs& h);

}  // namespace rivula::outflow
