// The life of the channel sediment tables: sized and set at the start of a
// sediment run, and the supply of sediment at channel inflow nodes.
#include <algorithm>
#include <cmath>

#include "common/table.h"
#include "common/table_sizing.h"
#include "model/model.h"
#include "sediment/channel_sediment.h"
#include "sediment/chansed_dialog.h"

namespace rivula::sediment {

namespace {

// Levels a rebuilt depth table may hold (the set-up builds at most 50).
constexpr std::size_t XSEC_SEDIMENT_LEVELS = 501;
constexpr int SHAPE_NATURAL_SECTION = 3;

// Widens an (element, level) table to `cols` levels, keeping its values.
void widen_levels(Table2<double>& t, std::size_t cols) {
    if (t.cols() >= cols) return;
    Table2<double> wider(t.rows(), cols, 0.0);
    for (std::size_t e = 1; e <= t.rows(); ++e) {
        for (std::size_t l = 1; l <= t.cols(); ++l) {
            wider(static_cast<long>(e), static_cast<long>(l)) = t(static_cast<long>(e), static_cast<long>(l));
        }
    }
    t = std::move(wider);
}

bool movable_natural_element(const Model& m) {
    const ChannelState& ch = m.channel;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        if (ch.CHAN_SHAPE(e) == SHAPE_NATURAL_SECTION && channel_bed_movable(m, e)) return true;
    }
    return false;
}

}  // namespace

void start_channel_sediment(Model& m) {
    start_sediment_dialog(m);
    if (m.control.ISED != 1 || m.control.ICHANNEL != 1) return;
    ChannelState& ch = m.channel;
    SedimentState& s = m.sediment;
    const std::size_t n = count_of(ch.CHAN_ELEMENT_COUNT);
    if (n == 0) return;
    s.CHAN_FILLED.assign(n, 0);
    s.CHAN_OVERFILL_DEPTH.assign(n, 0.0f);
    s.CHAN_XSEC_SED_VOLUME.assign(n, 0.0);
    s.XSEC_BED_CHANGE_SINCE_RATING.assign(n, 0.0f);
    s.SED_CELL_FREEBOARD.assign(count_of(m.grid.GRID_ELEMENT_COUNT), 0);
    for (Table<double>* t : {&ch.CHAN_SED_VOLUME, &ch.CHAN_SED_MAX_DEPOSIT, &ch.CHAN_SED_MAX_SCOUR,
                             &ch.CHAN_SED_BED_CHANGE, &ch.CHAN_SED_VOLUME_CHANGE}) {
        t->assign(n, 0.0);
    }
    ensure_at_least(s.CHAN_RIGID_BED, n);
    ensure_at_least(s.CHAN_ISEDN, n);
    ensure_at_least(s.SED_CELL_BED_STATE, count_of(m.grid.GRID_ELEMENT_COUNT));
    ensure_at_least(ch.CHAN_BED_ELEV_ORIG, n);
    ensure_at_least(ch.CHAN_BANKFULL_DEPTH_ORIG, n);
    // The bed change of every element is measured from its bed at the start.
    for (std::size_t e = 1; e <= n; ++e) ch.CHAN_BED_ELEV_ORIG(static_cast<long>(e)) = ch.CHAN_BED_ELEV(static_cast<long>(e));
    ch.CHAN_INFLOW_SED_STEP_VOL = 0.0;
    if (movable_natural_element(m)) {
        for (Table2<double>* t : {&ch.XSEC_TABLE_DEPTH, &ch.XSEC_TABLE_AREA, &ch.XSEC_TABLE_WP, &ch.XSEC_TABLE_TOPWIDTH}) {
            widen_levels(*t, XSEC_SEDIMENT_LEVELS);
        }
    }
    // The report element carries a movable-bed channel: its report lines are the channel's.
    const int r = s.SED_REPORT_ELEMENT;
    const int e = r >= 1 && ch.CHAN_ELEMENT_OF_CELL.holds(r) ? ch.CHAN_ELEMENT_OF_CELL(r) : 0;
    if (e >= 1 && channel_bed_movable(m, e)) s.SED_REPORT_IN_CHANNEL = 1;
}

void channel_sediment_supply(Model& m, int g, int e, double q) {
    SedimentState& s = m.sediment;
    ChannelState& ch = m.channel;
    if (m.control.ISED != 1 || s.SED_INFLOW_BED_SWITCH != 1 || !ch.CHAN_SED_VOLUME_CHANGE.holds(e)) return;
    const bool fractions = s.SED_SIZE_FRACTION_SWITCH == 1 && s.SED_FRACTION_COUNT >= 1 &&
                           s.CHAN_SED_FRACTION_VOLUME.rows() >= static_cast<std::size_t>(e);
    const int n = std::min(s.SED_FRACTION_COUNT, SED_FRACTION_SLOTS);
    for (int r = 1; r <= s.SED_SUPPLY_COUNT; ++r) {
        if (!s.SED_SUPPLY_CHANNEL.holds(r) || s.SED_SUPPLY_CHANNEL(r) != 1 || s.SED_SUPPLY_CELL(r) != g) continue;
        const double qs = q > 0.0 ? s.SED_SUPPLY_COEF(r) * m.clock.DT * std::pow(q, s.SED_SUPPLY_EXP(r)) : 0.0;
        // Every record of the node adds its own supply (the step total counts them all).
        ch.CHAN_SED_VOLUME_CHANGE(e) += qs;
        ch.CHAN_INFLOW_SED_STEP_VOL += qs;
        if (!fractions) continue;
        for (int k = 1; k <= n; ++k) {
            s.CHAN_SED_FRACTION_VOLUME(e, k) += static_cast<double>(s.SED_SUPPLY_PERCENT_FINER(r, k)) * qs;
        }
    }
}

}  // namespace rivula::sediment
