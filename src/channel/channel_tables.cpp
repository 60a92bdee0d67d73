/*
 * Sizes the per-cell channel and street tables from the grid element count, so that count and the
 * control switches must be set first; the two functions share no table.
 */
#include "channel/channel_tables.h"

#include "common/table_sizing.h"
#include "model/model.h"

namespace rivula::channel {

void size_channel_tables(Model& m) {
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    ChannelState& ch = m.channel;
    ch.CHAN_DT_DECREASE_COUNT.assign(n);
    ch.CHAN_BANK_POOL_SET.assign(n);
    // Eight entries for each cell: 1000 cells take 8000.
    ch.CHAN_BANK_POOL_CELLS.assign(n, 8);
    ch.CHAN_BANK_POOL_OWNER.assign(n);
    ch.CHAN_BANK_POOL_AREA.assign(n);

    // CHNREAD later reassigns any of these five maps whose size differs from the cell count,
    // before it fills them.
    const bool channels = m.control.ICHANNEL == 1;
    size_if(channels, ch.CHAN_ELEMENT_OF_CELL, n);
    size_if(channels, ch.CHAN_INTERIOR_CELL, n);
    size_if(channels, ch.CHAN_BANK_SIDE, n);
    size_if(channels, ch.CHAN_LEFT_OF_RIGHT, n);
    size_if(channels, ch.CHAN_LEFT_BANK_OF_CELL, n);
}

void size_street_tables(Model& m) {
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    StreetState& st = m.street;
    st.STR_DT_DECREASE_COUNT.assign(n);
    st.STR_IFACE_ELEV_DIFF.assign(n);
    size_if(m.control.STREET_SWITCH == 1, st.STR_ELEMENT_OF_CELL, n);
}

}  // namespace rivula::channel
