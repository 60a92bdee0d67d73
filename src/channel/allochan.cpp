// ALLOCHAN: sizes the channel tables once the counting pass has given the
// number of segments and elements. Every entry starts at 0; a switch that is
// off leaves its tables empty. The per-cell maps of the grid (element of a
// cell, interior marker, bank side, left bank of a cell) are sized with the
// other per-cell tables (channel_tables.cpp); the confluence tables are sized
// by the confluence pass from the records it finds.
#include "channel/channel_reader.h"
#include "channel/routing.h"
#include "common/table_sizing.h"
#include "model/model.h"

namespace rivula::channel {

namespace {


void size_segment_tables(Model& m) {
    ChannelState& ch = m.channel;
    const std::size_t s = count_of(ch.ICHNSEG);
    ch.CHAN_SEG_INITIAL_DEPTH.assign(s);
    ch.CHAN_SEG_FROUDE_LIMIT.assign(s);
    ch.ROUGHADJ.assign(s);
    size_if(m.control.ISED == 1, ch.ISEDN, s);
    ch.CHAN_SEG_WSE_FIRST_CELL.assign(s);
    ch.CHAN_SEG_WSE_LAST_CELL.assign(s);
    ch.CHAN_SEG_WSE_FIRST.assign(s);
    ch.CHAN_SEG_WSE_LAST.assign(s);
}

void size_element_tables(Model& m) {
    ChannelState& ch = m.channel;
    const std::size_t e = count_of(ch.CHAN_ELEMENT_COUNT);
    ch.CHAN_GRID_ELEMENT.assign(e);
    ch.CHAN_SHAPE.assign(e);
    ch.CHAN_MANNING_N.assign(e);
    ch.CHAN_WIDTH.assign(e);
    ch.CHAN_BANKFULL_DEPTH.assign(e);
    ch.CHAN_LENGTH.assign(e);
    ch.CHAN_BANKEL_LEFT.assign(e);
    ch.CHAN_BANKEL_RIGHT.assign(e);
    ch.CHAN_BANK_CODE.assign(e);
    ch.CHAN_BREAK_DEPTH.assign(e);
    for (Table<float>* t : {&ch.CHAN_AREA_COEF, &ch.CHAN_AREA_EXP, &ch.CHAN_WP_COEF, &ch.CHAN_WP_EXP,
                            &ch.CHAN_TW_COEF, &ch.CHAN_TW_EXP, &ch.CHAN_AREA_COEF2, &ch.CHAN_AREA_EXP2,
                            &ch.CHAN_WP_COEF2, &ch.CHAN_WP_EXP2, &ch.CHAN_TW_COEF2, &ch.CHAN_TW_EXP2}) {
        t->assign(e);
    }
    ch.CHAN_XSEC_NUMBER.assign(e);
    ch.CHAN_ROUGHADJ.assign(e);
    ch.CHAN_SEGMENT_OF_ELEMENT.assign(e);
    ch.CHAN_RECORD_LINE.assign(e);
    ch.CHAN_TOP_WIDTH_BANKFULL.assign(e);
    ch.CHAN_LEFT_BANK_CELL.assign(e);
    ch.CHAN_RIGHT_BANK_CELL.assign(e);
    ch.CHAN_EXTENSION_DIR.assign(e);
    ch.CHAN_CONFLUENCE_MAIN_FLAG.assign(e);
    ch.CHAN_CONFLUENCE_TRIB_FLAG.assign(e);
    ch.CHAN_NO_EXCHANGE.assign(e);
    ch.CHAN_OUTFLOW_FLAG.assign(e);
    ch.CHAN_TERMINUS_ELEMENT.assign(e);
    ch.CHAN_DEPTH.assign(e);
    ch.CHAN_VOLUME.assign(e);
    ch.CHAN_BED_ELEV.assign(e);

    // Element set-up.
    ch.CHAN_SURFACE_AREA.assign(e);
    ch.CHAN_BANK_ARF_RESET.assign(e);
    ch.CHAN_AREA_MSG_FLAG.assign(e);
    ch.CHAN_LOW_BANK_ELEV.assign(e);
    ch.CHAN_BANKFULL_AREA.assign(e);
    ch.CHAN_SHALLOW_AREA.assign(e);
    ch.CHAN_BANKFULL_VOLUME.assign(e);
    ch.CHAN_SHALLOW_VOLUME.assign(e);
    ch.CHAN_FROUDE_LIMIT.assign(e);
    ch.CHAN_MANNING_N_ORIG.assign(e);
    ch.CHAN_MANNING_N_MAX.assign(e);
    ch.CHAN_MANNING_N_MAX_TIME.assign(e);
    const bool sediment = m.control.ISED == 1;
    size_if(sediment, ch.CHAN_ISEDN, e);
    size_if(sediment, ch.CHAN_BANKFULL_DEPTH_ORIG, e);
    size_if(sediment, ch.CHAN_BED_ELEV_ORIG, e);
    size_if(sediment, ch.CHAN_SEGMENT_NO, e);
    size_if(sediment, ch.CHAN_BED_SLOPE_NEXT, e);
    size_if(sediment, ch.CHAN_SEGMENT_SLOPE, count_of(ch.ICHNSEG));

    // Channel-bed infiltration.
    const bool bed_infiltration = m.infil.CHAN_INFIL_SWITCH > 0;
    const bool infiltration = m.control.INFIL == 1;
    size_if(bed_infiltration, ch.CHAN_INFIL_VOLUME_CUM, e);
    size_if(infiltration, ch.CHAN_K_FINAL, e);
    size_if(infiltration, ch.CHAN_INFIL_FRONT_DEPTH, e);
    size_if(infiltration, ch.CHAN_INFIL_FRONT_LIMIT, e);
    size_if(infiltration, ch.CHAN_KDECAY_FLAG, e);
    size_if(infiltration, ch.CHAN_KDECAY_TIME, e);
}

}  // namespace

void ALLOCHAN(Model& m) {
    size_segment_tables(m);
    size_element_tables(m);
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    ChannelState& ch = m.channel;
    ch.CHAN_BANK_CELL_FLAG.assign(n);
    ch.CHAN_LEFT_BANK_MARK.assign(n);
    ch.CHAN_RIGHT_OF_LEFT.assign(n);
    ch.CHAN_CELL_LISTINGS.assign(n);
    ch.CHAN_TERMINUS_CELL.assign(n);
    const std::size_t e = count_of(ch.CHAN_ELEMENT_COUNT);
    ch.CHAN_INTERIOR_COUNT.assign(e);
    ch.CHAN_INTERIOR_LIST.assign(e, TERMINUS_LIST_COLUMNS, 0);
    ch.CHAN_TERMINUS_NOTE = 0;
    ch.CHAN_ELEMENTS_READ = 0;
    ch.CHAN_REPEAT_STOP = 0;
    size_routing_tables(m);
}

}  // namespace rivula::channel
