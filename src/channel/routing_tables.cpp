// Sizes and starting values of the channel routing tables.
#include "channel/routing.h"
#include "channel/channel_update.h"
#include "common/directions.h"
#include "common/table_sizing.h"
#include "model/model.h"

namespace rivula::channel {

// Nearly every table here is assigned anew, so a call drops the step values and maxima held so
// far. Run it before channel_starting_values fills them, or let that function call it when the
// element count has changed.
void size_routing_tables(Model& m) {
    ChannelState& ch = m.channel;
    const std::size_t e = count_of(ch.CHAN_ELEMENT_COUNT);
    const bool sediment_or_mud = m.control.ISED == 1 || m.control.MUD == 1;
    // Link values are kept by element and direction, so each of these tables has eight columns per
    // element.
    ch.CHAN_Q_DIR.assign(e, 8);
    ch.CHAN_VELOCITY_DIR.assign(e, 8);
    ch.CHAN_VELOCITY_DIR_PREV.assign(e, 8);
    size_if(sediment_or_mud, ch.CHAN_SED_FLUX_DIR, e, 8);
    size_if(sediment_or_mud, ch.CHAN_SED_VOLUME_CHANGE, e);
    for (Table<double>* t : {&ch.CHAN_VOLUME_CHANGE, &ch.CHAN_DISCHARGE, &ch.CHAN_FLOW_AREA, &ch.CHAN_WITHDRAWAL_Q,
                             &ch.CHAN_RAIN_STEP_DEPTH, &ch.CHAN_MIN_FLOW_DEPTH, &ch.CHAN_DT_LIMIT, &ch.CHAN_VELOCITY,
                             &ch.CHAN_SED_CONC, &ch.CHAN_MAX_FROUDE, &ch.CHAN_MAX_FROUDE_DEPTH,
                             &ch.CHAN_MAX_FROUDE_TIME, &ch.CHAN_MAX_Q, &ch.MAX_CHAN_Q_TIME, &ch.MAX_CHAN_STAGE,
                             &ch.MAX_CHAN_STAGE_TIME, &ch.CHAN_MAX_WSE, &ch.CHAN_MAX_DEPTH, &ch.CHAN_MAX_DEPTH_TIME,
                             &ch.CHAN_MAX_VELOCITY, &ch.MAX_CHAN_VEL_TIME}) {
        t->assign(e);
    }
    for (Table<float>* t : {&ch.CHAN_TOP_WIDTH, &ch.CHAN_WETTED_PERIMETER, &ch.CHAN_WS_SLOPE, &ch.CHAN_COURANT_COEF,
                            &ch.CHAN_TOP_WIDTH_AT_MAX, &ch.CHAN_REF_DEPTH}) {
        t->assign(e);
    }
    for (Table<double>* t : {&ch.CHAN_TIME_TO_THRESHOLD, &ch.CHAN_TIME_TO_PEAK}) t->assign(e);
    for (Table<int>* t : {&ch.CHAN_WITHDRAWAL_FLAG, &ch.CHAN_MIN_DEPTH_RAISED, &ch.CHAN_REF_DEPTH_SET,
                          &ch.CHAN_DEPTH_FAILS, &ch.CHAN_COURANT_FAILS, &ch.CHAN_EVACUATIONS,
                          &ch.CHAN_SUPERCRITICAL_STEPS, &ch.CHAN_OVERBANK_LOGGED}) {
        t->assign(e);
    }
    // The Manning tables are assigned only when their size is wrong, so roughness values already
    // stored survive. Clearing them each time would lose the CHAN_MANNING_N_ORIG that
    // channel_starting_values copies and the stability tests use as their base.
    if (ch.CHAN_MANNING_N_MAX.size() != e) ch.CHAN_MANNING_N_MAX.assign(e);
    if (ch.CHAN_MANNING_N_MAX_TIME.size() != e) ch.CHAN_MANNING_N_MAX_TIME.assign(e);
    if (ch.CHAN_MANNING_N_ORIG.size() != e) ch.CHAN_MANNING_N_ORIG.assign(e);
    if (ch.CHAN_MANNING_N_RGH.size() != e) ch.CHAN_MANNING_N_RGH.assign(e);
    size_update_tables(m);
    // Indexed by grid element, not channel element, because CHAN_STA looks it up with g. It starts
    // at 1, the first count courant_n_step expects.
    ch.CHAN_FAIL_REPEATS.assign(cell_count(m.grid.GRID_ELEMENT_COUNT), 1);
    if (ch.CHAN_DT_DECREASE_COUNT.size() < cell_count(m.grid.GRID_ELEMENT_COUNT)) {
        ch.CHAN_DT_DECREASE_COUNT.assign(cell_count(m.grid.GRID_ELEMENT_COUNT));
    }
}

void channel_starting_values(Model& m) {
    ChannelState& ch = m.channel;
    if (ch.CHAN_ELEMENT_COUNT <= 0) return;
    // The row count of CHAN_Q_DIR stands for the size of the whole set. When it already matches,
    // the tables keep their old contents, which is why the fills below are needed.
    if (ch.CHAN_Q_DIR.rows() != static_cast<std::size_t>(ch.CHAN_ELEMENT_COUNT)) size_routing_tables(m);
    // Step control: every grid element's repeat counter starts at 1.
    ch.CHAN_FAIL_REPEATS.fill(1);
    ch.CHAN_N_CHANGE_RATIO = 0.0f;
    ch.CHAN_EVACUATED_FLAG = 0;
    ch.CHAN_REF_DEPTH_SET.fill(0);
    // VOLUME_EVACCH later raises this per element, up to four times HYDRAULIC_DEPTH_MIN.
    ch.CHAN_MIN_FLOW_DEPTH.fill(static_cast<double>(m.driver.HYDRAULIC_DEPTH_MIN));
    ch.CHAN_DT_DECREASE_COUNT.fill(0.0f);
    ch.CHAN_BANK_POOL_OWNER.fill(0);
    ch.CHAN_TOP_WIDTH.fill(0.0f);
    ch.CHAN_WETTED_PERIMETER.fill(0.0f);
    ch.CHAN_MAX_VELOCITY.fill(0.0);
    ch.CHAN_DEPTH_FAILS.fill(0);
    ch.CHAN_COURANT_FAILS.fill(0);
    ch.CHAN_OVERBANK_LOGGED.fill(0);
    ch.OVERBANK_HEADER_DONE = 0;
    ch.CHAN_FP_EXCH_STEP_VOL = 0.0;
    ch.CHAN_FP_RETURN_STEP_VOL = 0.0;
    ch.CHAN_COURANT_COEF.fill(m.control.CHAN_COURANT_NUMBER);
    // With zero previous velocities the first step starts from water at rest.
    ch.CHAN_VELOCITY_DIR_PREV.fill(0.0);
    for (Table<double>* t : {&ch.CHAN_MAX_Q, &ch.MAX_CHAN_Q_TIME, &ch.MAX_CHAN_STAGE, &ch.MAX_CHAN_STAGE_TIME,
                             &ch.MAX_CHAN_VEL_TIME, &ch.CHAN_MAX_DEPTH, &ch.CHAN_MAX_DEPTH_TIME}) {
        t->fill(0.0);
    }
    // A start far below sea level lets a negative water surface count as a maximum; starting from
    // 0 would hide it.
    ch.CHAN_MAX_WSE.fill(-1000.0);
    ch.CHAN_TOP_WIDTH_AT_MAX.fill(0.0f);
    // The largest n reached starts at the n of the data file.
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        // Rounding through single precision gives the same base n as nf in the stability code, so
        // raise_n_max does not take a rounding difference for a rise.
        ch.CHAN_MANNING_N_MAX(e) = static_cast<double>(static_cast<float>(ch.CHAN_MANNING_N_ORIG(e)));
    }
    if (m.control.MUD == 1) {
        ch.CHAN_SED_CONC.fill(0.0);
        ch.CHAN_MAX_SED_CONC.fill(0.0);
        ch.CHAN_MAX_SED_CONC_TIME.fill(0.0);
    }
    ch.CHAN_CONVERGENCE_FILE_OPEN = 0;
}

}  // namespace rivula::channel
