// Stage-storage tables of cells ("outRC.DAT"): for a listed cell the water
// volume follows a table of volume against depth instead of depth times area.
//
// A table is numbered in file order (1..STORAGE_TABLE_COUNT); its rows hold the
// depth above the ground of its cell and the volume stored at that depth. The
// cell's table number and its storage-cell mark are OVR_STORAGE_TABLE and
// OVR_STORAGE_CELL of the floodplain state. Tables stay empty without the file.
#pragma once

#include "common/table.h"

namespace rivula {

struct StorageState {
    int STORAGE_SWITCH = 0;               // 1 = "outRC.DAT" was read: the tables are in use
    int STORAGE_TABLE_COUNT = 0;          // number of "N" records (tables)
    int STORAGE_TABLE_MAX_ROWS = 0;       // most "P" rows of one table
    Table<int> STORAGE_TABLE_ROWS;        // rows of each table
    Table2<double> STORAGE_TABLE_DEPTH;   // (table, row) depth above the cell's ground, ft or m
    Table2<double> STORAGE_TABLE_VOLUME;  // (table, row) volume stored at that depth, ft3 or m3
    Table<double> OVR_STORAGE_MIN_VOLUME; // per cell: volume at or below which a table cell counts as empty, ft3 or m3
    Table<double> OVR_STORAGE_VOLUME;     // per cell: stored volume at the routing depth or after the step, ft3 or m3
    Table<double> OVR_STORAGE_CREATED;    // per cell: water a table cell was given in the step because its new
                                          // volume, between -0.0001 and 0, was set to empty, ft3 or m3
};

}  // namespace rivula
