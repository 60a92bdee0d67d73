// Stage-storage cells: a cell with a table of volume against depth ("outRC.DAT")
// stores its water by the table instead of depth times surface area.
//
// In a step of a project with tables (STORAGE_SWITCH 1):
// - before the interface pass every table cell's stored volume at its depth
//   is refreshed, cell by cell (a completely blocked cell loses its table in
//   the building-rain mode); the interfaces only read it;
// - the interface pass decides with VOLSTORE instead of the dry-cell test
//   which interfaces carry nothing: water never leaves an empty cell;
// - the cell pass gives a table cell its new volume (the step's volume change
//   plus the table volume at its depth) and its new depth from the table; a new
//   volume between -0.0001 and 0 empties the cell and the water this gives it
//   is booked as created (the balance counts it as inflow);
// - the accepted-step update sets the table cell's depth, water surface and
//   stored volume.
//
// Table lookups, with the rows D1..Dn, V1..Vn of the cell's table and A its
// surface area:
// - volume at depth d: beyond Dn, Vn + (d - Dn) A; otherwise linear between
//   the rows that bracket d, the first segment extended below D1;
// - depth at volume v: beyond Vn, Dn + (v - Vn) / A; otherwise linear between
//   the rows that bracket v, the first segment extended below V1.
// A table of one row holds, below that row, the share d / D1 of V1 (from an
// empty cell at its ground); a table without rows is depth times area.
#pragma once

#include <cstddef>
#include <span>

namespace rivula::floodplain {

// The tables of the stage-storage cells (empty spans: no tables).
struct StorageCellsView {
    std::span<int> OVR_STORAGE_CELL;               // per cell: 1 = the cell uses its table
    std::span<const int> OVR_STORAGE_TABLE;        // per cell: its table
    std::span<const int> STORAGE_TABLE_ROWS;       // per table: rows in use
    std::span<const double> STORAGE_TABLE_DEPTH;   // (table, row) at (table - 1) * columns + row - 1
    std::span<const double> STORAGE_TABLE_VOLUME;  // same layout
    std::size_t columns = 0;                       // row slots per table
    std::span<double> OVR_STORAGE_VOLUME;          // per cell: stored volume, ft3 or m3
    std::span<const double> OVR_STORAGE_MIN_VOLUME;  // per cell: at or below it a table cell is empty
    std::span<double> OVR_STORAGE_CREATED;         // per cell: water given to a cell emptied in the step

    bool empty() const { return OVR_STORAGE_CELL.empty(); }
    // True when cell c (0-based) stores by its table.
    bool table_cell(std::size_t c) const { return c < OVR_STORAGE_CELL.size() && OVR_STORAGE_CELL[c] == 1; }
};

// The rows of one table.
struct StorageRows {
    std::span<const double> D;
    std::span<const double> V;
};

// The rows of the table of cell c (0-based); no rows when it has no usable table.
StorageRows storage_rows(const StorageCellsView& s, std::size_t c);

// Volume at depth d and depth at volume v (the rules above).
double storage_volume_at(const StorageRows& t, double d, double area);
double storage_depth_at(const StorageRows& t, double v, double area);

// Refreshes the stored volume of every table cell at its depth before the
// interface pass (0-based cells; the blocked-cell rule with blocked_rain 1).
// The volume is searched from the top row down; a depth at or below the first
// row keeps the volume the cell had.
void refresh_storage_volumes(const StorageCellsView& s, std::span<const double> depth,
                             std::span<const double> area, int blocked_rain);

// VOLSTORE: 1 when no water may cross the interface between cells a and b
// (0-based) with routing depths Ra, Rb, water surfaces Wa, Wb and tolerances
// Ta, Tb: both empty, or the higher one empty. A table cell is empty at or
// below its minimum volume, any other cell at or below its tolerance.
int VOLSTORE(const StorageCellsView& s, std::size_t a, std::size_t b, double Ra, double Rb, double Wa, double Wb,
             double Ta, double Tb);

}  // namespace rivula::floodplain
