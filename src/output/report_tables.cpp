/*
 * Gives the per-cell result tables their length and clears those that gather maxima and flood
 * times over a run. Both steps work on the output state of the model, and sizing has to come
 * first, because clearing fills the tables at the length they already have. Clearing covers only
 * part of what is sized: the time-dependent output and the directional outflow velocities, for
 * instance, are left alone. A new table that must start a run at zero therefore needs an entry in
 * both places.
 */
#include "output/report_tables.h"

#include "common/table_sizing.h"
#include "model/model.h"

namespace rivula::output {

// Every table takes its length from the same cell count, so one cell number is valid across all of
// them. The grid's element count must be known before the call, and a later change of it would
// require sizing again.
void size_report_tables(Model& m) {
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    OutputState& out = m.output;
    out.MAX_VEL_DEPTH.assign(n);
    out.MAX_DEPTH.assign(n);
    out.MAX_WSE.assign(n);
    out.MAX_VEL_DIR.assign(n);
    out.STEP_VEL_DIR.assign(n);
    out.MAX_DEPTH_TIME.assign(n);
    out.MAX_VEL_TIME.assign(n);
    out.MAX_DEPTH_VEL.assign(n);
    out.SPEC_ENERGY_VEL.assign(n);
    out.VELRES_NX.assign(n);
    out.VELRES_NY.assign(n);
    out.STEP_VEL_MAX.assign(n);
    out.STEP_TABLES_ZERO.assign(n, 0);
    out.TIMDEP_DEPTH.assign(n);
    out.TIMDEP_WSE.assign(n);
    out.TIMDEP_QRES_MAX.assign(n);
    out.TIMDEP_VEL_MAX.assign(n);
    out.TIMDEP_QRES_DIR.assign(n);
    out.TIMDEP_VEL_LOC.assign(n);
    out.TIMDEP_SURFACE_EXCHANGE.assign(n);
    out.TIMDEP_X.assign(n);
    out.TIMDEP_Y.assign(n);
    out.TIMDEP_VEL_VECTOR.assign(n, 2);
    out.MAX_RESOLVED_VEL.assign(n);
    out.MAX_RESOLVED_VX.assign(n);
    out.MAX_RESOLVED_VY.assign(n);
    out.IMPACT_STEP.assign(n);
    out.MAX_IMPACT.assign(n);
    out.QRES_STEP.assign(n);
    out.VELOUT_N.assign(n);
    out.VELOUT_E.assign(n);
    out.VELOUT_S.assign(n);
    out.VELOUT_W.assign(n);
    out.VELOUT_NE.assign(n);
    out.VELOUT_SE.assign(n);
    out.VELOUT_SW.assign(n);
    out.VELOUT_NW.assign(n);
    out.MAX_STATIC_PRESSURE.assign(n);
    out.MAX_SPECIFIC_ENERGY.assign(n);
    out.MAX_Q_TIME.assign(n);
    out.MAX_Q.assign(n);
    out.MAX_Q_DIR.assign(n);
    out.MAX_Q_WSE.assign(n);
    out.MAX_Q_DEPTH.assign(n);
    out.MAX_Q_VEL.assign(n);
    out.MAX_Q_BYDIR.assign(n, 8);
    out.MAX_Q_BYDIR_TIME.assign(n, 8);
    out.MAX_QRES_BYDIR.assign(n, 8);
    out.MAX_QRES.assign(n);
    out.MAX_QRES_DIR.assign(n);
    out.TIME_TWOFT.assign(n);
    out.TIME_ONEFT.assign(n);
    out.TIME_TO_PEAK.assign(n);
    out.TIME_TWOFT_FLAG.assign(n);
    out.TIME_ONE_FT_SET.assign(n);
    out.FLOODTIME_FLAG.assign(n);
    out.CHAN_FLOODED.assign(n);
    out.DEFLOOD_TIME_SET.assign(n);
    out.CHAN_DEFLOODED.assign(n);
    out.FLOODTIME.assign(n);
    out.FLOODTIME_CHAN.assign(n);
    out.DEFLOOD_TIME.assign(n);
    out.DEFLOOD_TIME_CHAN.assign(n);
}

void start_report_tables(Model& m) {
    auto& o = m.output;
    // A generic lambda, because the tables differ in element type and shape; the empty braces
    // stand for the zero value of whichever element type the table has.
    auto zero = [](auto& t) { t.fill({}); };
    zero(o.TIME_TWOFT_FLAG); zero(o.TIME_ONE_FT_SET); zero(o.TIME_TWOFT); zero(o.TIME_ONEFT);
    zero(o.TIME_TO_PEAK); zero(o.FLOODTIME_FLAG); zero(o.CHAN_FLOODED); zero(o.DEFLOOD_TIME_SET);
    zero(o.CHAN_DEFLOODED); zero(o.FLOODTIME); zero(o.FLOODTIME_CHAN); zero(o.DEFLOOD_TIME);
    zero(o.MAX_DEPTH); zero(o.MAX_DEPTH_VEL); zero(o.MAX_VEL_DIR); zero(o.STEP_VEL_DIR); zero(o.MAX_WSE);
    zero(o.STEP_VEL_MAX); zero(o.MAX_VEL_DEPTH); zero(o.MAX_DEPTH_TIME); zero(o.MAX_VEL_TIME); zero(o.MAX_IMPACT);
    zero(o.MAX_STATIC_PRESSURE); zero(o.MAX_SPECIFIC_ENERGY); zero(o.MAX_Q_BYDIR); zero(o.MAX_Q_BYDIR_TIME);
    zero(o.MAX_QRES_BYDIR); zero(o.MAX_QRES); zero(o.MAX_QRES_DIR); zero(o.MAX_Q_TIME); zero(o.MAX_Q);
    zero(o.MAX_Q_DIR); zero(o.MAX_Q_WSE); zero(o.MAX_Q_DEPTH); zero(o.MAX_Q_VEL);
    // The two duration tables are not among those sized above, and they are touched only under
    // this condition. At exactly 0.01f the comparison is false and they are left as they are.
    if (m.control.DEPTH_DURATION > 0.01f) {
        zero(o.DEPTH_DURATION_TIME);
        zero(o.DEPTH_DURATION_2FT);
    }
}

}  // namespace rivula::output
