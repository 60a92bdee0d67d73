// Channel state held per grid element (the channel element tables come with
// the channel reader). Tables are empty when channels are off, except the
// bank-pool and step-decrease tables, which exist in every run.
#pragma once

#include "common/table.h"

namespace rivula {

struct ChannelState {
    // ---- per grid element, channels on
    Table<int> CHAN_ELEMENT_OF_CELL;     // channel element of the cell (0 none)
    Table<int> CHAN_INTERIOR_CELL;       // interior-cell marker of a channel crossing the cell
    Table<int> CHAN_BANK_SIDE;           // bank side of a bank cell (+1 left, -1 right)
    Table<int> CHAN_LEFT_OF_RIGHT;       // left-bank cell of a right-bank cell
    Table<int> CHAN_LEFT_BANK_OF_CELL;   // left-bank cell of a right-bank or interior cell
    Table<int> CHAN_BANK_CELL_FLAG;      // 1 = bank cell of a channel (filled by the channel reader)
    int CHAN_ELEMENT_COUNT = 0;          // number of channel elements (set by the channel reader)

    // ---- every run
    Table<int> CHAN_BANK_POOL_SET;       // 1 = the storage pool of the bank cell has been formed
    Table2<int> CHAN_BANK_POOL_CELLS;    // (cell, dir) neighbour cells sharing the pool of a bank cell (0 = not pooled)
    Table<int> CHAN_BANK_POOL_OWNER;     // channel bank cell that owns the pooled storage of the cell
    Table<double> CHAN_BANK_POOL_AREA;   // surface area of the pool of a bank cell, ft2 or m2
    Table<float> CHAN_DT_DECREASE_COUNT; // number of time-step decreases, indexed by channel element (sized by cells)
};

}  // namespace rivula
