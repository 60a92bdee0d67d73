#include "channel/channel_update.h"

#include <algorithm>
#include <cmath>

#include "channel/geometry.h"
#include "channel/routing.h"
#include "common/directions.h"
#include "common/parallel.h"
#include "common/table_sizing.h"
#include "common/units.h"
#include "floodplain/infiltration.h"
#include "model/model.h"
#include "sediment/channel_sediment.h"

namespace rivula::channel {

namespace {


// Mudflow: below this concentration a channel element infiltrates.
constexpr double MUD_INFIL_CONC_MAX = 0.1;
// Cumulative bed infiltration and depth above which the wetting front moves.
constexpr double FRONT_VOLUME_MIN = 1.0;
constexpr double FRONT_DEPTH_MIN = 0.1;
// Smallest volume that carries a mudflow concentration, ft3 or m3.
constexpr double MUD_VOLUME_MIN = 1e-4;
// Sediment or water volumes below (sediment) or at (water) this settle in the mudflow update, ft3 or m3.
constexpr float MUD_SETTLE_MIN = 1e-5f;
// Links carrying less than this are no downstream link, cfs or m3/s.
constexpr double LINK_Q_MIN = 1e-5;
// A stage less than this above the bed does not act, ft or m.
constexpr float STAGE_DEPTH_MIN = 0.01f;

// Downstream discharge and velocity of element e at grid element c from its
// link discharges of the step (positive into the element); later rules and
// later directions overwrite earlier ones.
void downstream_flow(Model& m, int e, int c) {
    ChannelState& ch = m.channel;
    const StructureState& hs = m.structures;
    const bool structure_node = m.control.HYDSTR_SWITCH == 1 && hs.HYDSTR_CELL_KIND.holds(c) &&
                                hs.HYDSTR_CELL_KIND(c) == 2 && hs.HYDSTR_NODE_CELL.holds(c) &&
                                hs.HYDSTR_NODE_CELL(c) == 1;
    for (int k = 1; k <= DIRECTION_COUNT; ++k) {
        const double v = ch.CHAN_VELOCITY_DIR(e, k);
        const double q = ch.CHAN_Q_DIR(e, k);
        ch.CHAN_VELOCITY_DIR_PREV(e, k) = -v;
        const int n = m.grid.NEIGHBOR(c, k);
        if (n == 0) continue;
        if (ch.CHAN_ELEMENT_OF_CELL(n) == e + 1) {
            ch.CHAN_DOWNSTREAM_Q(e) = static_cast<float>(-q);
            ch.CHAN_DOWNSTREAM_V(e) = static_cast<float>(-v);
        }
        if (structure_node && std::fabs(q) > LINK_Q_MIN) {
            ch.CHAN_DOWNSTREAM_Q(e) = static_cast<float>(std::fabs(q));
            ch.CHAN_DOWNSTREAM_V(e) = static_cast<float>(q >= 0.0 ? v : -v);
        }
        for (int j = 1; j <= ch.CHAN_CONFLUENCE_COUNT; ++j) {
            if (ch.CHAN_CONFLUENCE_TRIB(j) == c && std::fabs(q) > LINK_Q_MIN) {
                ch.CHAN_DOWNSTREAM_Q(e) = static_cast<float>(-q);
                ch.CHAN_DOWNSTREAM_V(e) = static_cast<float>(-v);
            }
        }
    }
}

// New volume after the step's change and evaporation; the evaporated volume
// and the water added to a negative volume go to the element's scratch entries.
void commit_volume(Model& m, int e) {
    ChannelState& ch = m.channel;
    double vn = ch.CHAN_VOLUME(e) + ch.CHAN_VOLUME_CHANGE(e);
    if (vn < 0.0) {
        ch.CHAN_STEP_ADDED_VOL(e) = -vn;
        ch.CHAN_VOLUME(e) = 0.0;
        ch.CHAN_DEPTH(e) = 0.0;
        return;
    }
    if (m.control.EVAP_SWITCH == 1 && ch.CHAN_SURFACE_AREA(e) > 0.0) {
        const double evap = ch.CHAN_SURFACE_AREA(e) * m.evap.EVAP_STEP_DEPTH;
        const double taken = vn - evap >= 0.0 ? evap : vn;
        ch.CHAN_STEP_EVAP_VOL(e) = taken;
        vn -= taken;
    }
    if (vn <= 0.0) {
        ch.CHAN_VOLUME(e) = 0.0;
        ch.CHAN_DEPTH(e) = 0.0;
    } else {
        ch.CHAN_VOLUME(e) = vn;
    }
}

// Bed infiltration of the step and the depth that follows.
void infiltrate_and_deepen(Model& m, int e, int c) {
    ChannelState& ch = m.channel;
    const bool movable = m.control.ISED == 1;
    const bool on = m.control.INFIL == 1 && m.infil.CHAN_INFIL_SWITCH > 0 && ch.INFIL_CHAN_K_INIT.holds(e);
    if (!on) {
        CHAN_FLOW_DEPTH_UPDATE(ch, e, movable);
        return;
    }
    if (m.infil.INFMETHOD == 2) return;  // the driver's depth update follows later in the step
    ch.CHAN_INFIL_STEP(e) = 0.0;
    const bool gw_return = m.control.IMODFLOW == 1 && ch.CHAN_GW_RETURN_FLAG.holds(e) && ch.CHAN_GW_RETURN_FLAG(e) == 1;
    const double depth = ch.CHAN_DEPTH(e);
    if (!gw_return) {
        if (m.control.MUD != 1) {
            if (depth > 0.0) ch.CHAN_INFIL_STEP(e) = floodplain::channel_bed_infiltration(m, e, c, depth);
        } else {
            const double cv = ch.CHAN_SED_CONC(e);
            const double water = (1.0 - cv) * depth;
            if (cv < MUD_INFIL_CONC_MAX && water > 0.0) {
                ch.CHAN_INFIL_STEP(e) = floodplain::channel_bed_infiltration(m, e, c, water);
            }
        }
    }
    const double f = ch.CHAN_INFIL_STEP(e);
    if (f <= 0.0 || gw_return) return;
    const auto area = static_cast<double>(ch.CHAN_WETTED_PERIMETER(e) * ch.CHAN_LENGTH(e));
    const double loss = f * area;
    if (ch.CHAN_VOLUME(e) - loss > 0.0) {
        ch.CHAN_INFIL_DEPTH_CUM(e) += f;
        ch.CHAN_VOLUME(e) -= loss;
        ch.CHAN_INFIL_VOLUME_CUM(e) += loss;
        const bool front = ch.CHAN_KDECAY_FLAG.holds(e) && ch.CHAN_KDECAY_FLAG(e) == 0 &&
                           m.infil.INFIL_DEPTH_SWITCH == 1 && ch.CHAN_INFIL_DEFICIT > 0.0f;
        if (front) {
            if (ch.CHAN_INFIL_VOLUME_CUM(e) > FRONT_VOLUME_MIN && depth > FRONT_DEPTH_MIN) {
                ch.CHAN_INFIL_FRONT_DEPTH(e) = static_cast<float>(
                    ch.CHAN_INFIL_VOLUME_CUM(e) / (area * static_cast<double>(ch.CHAN_INFIL_DEFICIT)));
            }
            if (ch.CHAN_INFIL_FRONT_DEPTH(e) >= ch.CHAN_INFIL_FRONT_LIMIT(e)) {
                ch.CHAN_KDECAY_FLAG(e) = 1;
                ch.CHAN_KDECAY_TIME(e) = m.clock.TIME;
            }
        }
        CHAN_FLOW_DEPTH_UPDATE(ch, e, movable);
    } else {
        ch.CHAN_INFIL_STEP(e) = area > 0.0 ? ch.CHAN_VOLUME(e) / area : 0.0;
        ch.CHAN_INFIL_VOLUME_CUM(e) += ch.CHAN_VOLUME(e);
        ch.CHAN_VOLUME(e) = 0.0;
        ch.CHAN_DEPTH(e) = 0.0;
    }
}

void mudflow_concentration(Model& m, int e) {
    ChannelState& ch = m.channel;
    ch.CHAN_CONC_SUM(e) += ch.CHAN_SED_CONC(e);
    const double held = ch.CHAN_SED_VOLUME(e) + ch.CHAN_SED_VOLUME_CHANGE(e);
    double s = std::max(0.0, held);
    double cv = 0.0;
    if (ch.CHAN_VOLUME(e) > MUD_VOLUME_MIN) {
        cv = s / ch.CHAN_VOLUME(e);
    } else {
        s = 0.0;  // the sediment of a nearly empty element settles; its water stays in the balance
    }
    if (cv < 1.0) {
        ch.CHAN_SED_CONC(e) = cv;
        ch.CHAN_SED_VOLUME(e) = s;
    } else {
        ch.CHAN_SED_CONC(e) = 0.0;
        ch.CHAN_SED_VOLUME(e) = 0.0;
        cv = 0.0;
    }
    if (cv > ch.CHAN_MAX_SED_CONC(e)) {
        ch.CHAN_MAX_SED_CONC(e) = cv;
        ch.CHAN_MAX_SED_CONC_TIME(e) = static_cast<double>(static_cast<float>(m.clock.TIME));
    }
    ch.CHAN_SED_VOLUME_CHANGE(e) = 0.0;
    // What the rules cleared (or, from a negative balance, made up) is booked as deposited.
    ch.CHAN_MUD_SED_CLEARED(e) = held - ch.CHAN_SED_VOLUME(e);
}

// Mudflow: the sediment of the step that settled in the channels and that left
// the network through the free outflow elements (what the links carried into
// them) and, in node order, through the rated or tabled nodes (what their
// outflow carried), added to the run's sediment account.
void mudflow_channel_account(Model& m) {
    ChannelState& ch = m.channel;
    SedimentState& sed = m.sediment;
    const bool flux = !ch.CHAN_SED_FLUX_DIR.empty();
    double deposited = 0.0;
    double outflow = 0.0;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        if (ch.CHAN_OUTFLOW_FLAG(e) != 1) {
            deposited += ch.CHAN_MUD_SED_CLEARED(e);
            continue;
        }
        if (!flux) continue;
        double q = 0.0;
        for (int k = 1; k <= 8; ++k) q += ch.CHAN_SED_FLUX_DIR(e, k);
        outflow += q * m.clock.DT;
    }
    const OutflowState& o = m.outflow;
    const int nodes = std::min<int>(o.CHAN_OUTFLOW_COUNT, static_cast<int>(o.CHAN_OUTFLOW_NODE_SED_VOL.size()));
    for (int k = 1; k <= nodes; ++k) outflow += o.CHAN_OUTFLOW_NODE_SED_VOL(k);
    sed.MUD_SED_DEPOSITED_VOLUME += deposited;
    sed.MUD_SED_CHAN_OUTFLOW_VOLUME += outflow;
}

// The concentration rules of the mudflow update after the exchange, for
// channel element e: negligible sediment or water clears the sediment, as
// does a concentration of 1 or more. Returns the sediment cleared.
double settle_channel_sediment(ChannelState& ch, int e, double time) {
    const double held = ch.CHAN_SED_VOLUME(e);
    const auto small = static_cast<double>(MUD_SETTLE_MIN);
    if (ch.CHAN_SED_VOLUME(e) < small || ch.CHAN_VOLUME(e) <= small) {
        ch.CHAN_SED_VOLUME(e) = 0.0;
        ch.CHAN_SED_CONC(e) = 0.0;
    }
    if (ch.CHAN_VOLUME(e) > small) ch.CHAN_SED_CONC(e) = ch.CHAN_SED_VOLUME(e) / ch.CHAN_VOLUME(e);
    if (ch.CHAN_SED_CONC(e) >= 1.0) {
        ch.CHAN_SED_VOLUME(e) = 0.0;
        ch.CHAN_SED_CONC(e) = 0.0;
    }
    if (ch.CHAN_SED_CONC(e) > ch.CHAN_MAX_SED_CONC(e)) {
        ch.CHAN_MAX_SED_CONC(e) = ch.CHAN_SED_CONC(e);
        ch.CHAN_MAX_SED_CONC_TIME(e) = time;
    }
    ch.CHAN_SED_VOLUME_CHANGE(e) = 0.0;
    return held - ch.CHAN_SED_VOLUME(e);
}

// One element of the update; returns 1 when it is wet above its cell's tolerance.
int update_element(Model& m, int e) {
    ChannelState& ch = m.channel;
    const int c = ch.CHAN_GRID_ELEMENT(e);
    downstream_flow(m, e, c);
    ch.CHAN_Q_SUM(e) += static_cast<double>(ch.CHAN_DOWNSTREAM_Q(e));
    ch.CHAN_VELOCITY_SUM(e) += static_cast<double>(ch.CHAN_DOWNSTREAM_V(e));
    ch.CHAN_DISCHARGE_STEP(e) = static_cast<float>(ch.CHAN_DISCHARGE(e));
    commit_volume(m, e);
    if (ch.CHAN_ELEMENT_OF_CELL(c) != 0) infiltrate_and_deepen(m, e, c);
    ch.CHAN_DEPTH_SUM(e) += ch.CHAN_DEPTH(e);
    ch.CHAN_WSE_SUM(e) += static_cast<double>(ch.CHAN_BED_ELEV(e)) + ch.CHAN_DEPTH(e);
    if (m.control.MUD == 1) mudflow_concentration(m, e);
    const double tol = m.floodplain.CELL_TOL.holds(c) ? m.floodplain.CELL_TOL(c) : 0.0;
    return ch.CHAN_DEPTH(e) > tol ? 1 : 0;
}

}  // namespace

void size_update_tables(Model& m) {
    ChannelState& ch = m.channel;
    const std::size_t e = count_of(ch.CHAN_ELEMENT_COUNT);
    for (Table<double>* t : {&ch.CHAN_INFIL_STEP, &ch.CHAN_INFIL_DEPTH_CUM, &ch.CHAN_Q_SUM, &ch.CHAN_VELOCITY_SUM,
                             &ch.CHAN_DEPTH_SUM, &ch.CHAN_WSE_SUM, &ch.CHAN_CONC_SUM, &ch.CHAN_STEP_EVAP_VOL,
                             &ch.CHAN_STEP_ADDED_VOL}) {
        if (t->size() != e) t->assign(e);
    }
    for (Table<float>* t : {&ch.CHAN_DOWNSTREAM_Q, &ch.CHAN_DOWNSTREAM_V, &ch.CHAN_DISCHARGE_STEP}) {
        if (t->size() != e) t->assign(e);
    }
    if (ch.CHAN_INFIL_VOLUME_CUM.size() != e) ch.CHAN_INFIL_VOLUME_CUM.assign(e);
    if (ch.CHAN_SED_VOLUME.size() != e) ch.CHAN_SED_VOLUME.assign(e);
    if (ch.CHAN_MAX_SED_CONC.size() != e) ch.CHAN_MAX_SED_CONC.assign(e);
    if (ch.CHAN_MAX_SED_CONC_TIME.size() != e) ch.CHAN_MAX_SED_CONC_TIME.assign(e);
    if (m.control.MUD == 1 && ch.CHAN_SED_VOLUME_CHANGE.size() != e) ch.CHAN_SED_VOLUME_CHANGE.assign(e);
    if (m.control.MUD == 1 && ch.CHAN_MUD_SED_CLEARED.size() != e) ch.CHAN_MUD_SED_CLEARED.assign(e);
}

void CHANUPDATE(Model& m) {
    ChannelState& ch = m.channel;
    const int n = ch.CHAN_ELEMENT_COUNT;
    if (n < 1) return;
    if (ch.CHAN_STEP_EVAP_VOL.size() != count_of(n) ||
        (m.control.MUD == 1 && ch.CHAN_MUD_SED_CLEARED.size() != count_of(n))) {
        size_update_tables(m);
    }
    ch.CHAN_DOWNSTREAM_Q.fill(0.0f);
    ch.CHAN_DOWNSTREAM_V.fill(0.0f);
    ch.CHAN_STEP_EVAP_VOL.fill(0.0);
    ch.CHAN_STEP_ADDED_VOL.fill(0.0);
    int wet = 0;
#pragma omp parallel for schedule(static) reduction(max : wet) if (count_of(n) >= PARALLEL_MIN_ELEMENTS)
    for (int e = 1; e <= n; ++e) {
        if (ch.CHAN_OUTFLOW_FLAG(e) == 1) continue;
        wet = std::max(wet, update_element(m, e));
    }
    // Bed change in element order after the parallel part: bank cells and
    // sections shared by elements change the same way for any thread count.
    sediment::channel_sediment_update(m);
    // The step's sums in element order, the same for any thread count.
    double evap = 0.0;
    double rain = 0.0;
    double added = 0.0;
    for (int e = 1; e <= n; ++e) {
        if (ch.CHAN_OUTFLOW_FLAG(e) == 1) continue;
        if (m.control.IRAIN == 1) rain += ch.CHAN_RAIN_STEP_DEPTH(e) * ch.CHAN_SURFACE_AREA(e);
        evap += ch.CHAN_STEP_EVAP_VOL(e);
        added += ch.CHAN_STEP_ADDED_VOL(e);
    }
    if (m.control.MUD == 1) mudflow_channel_account(m);
    ch.CHAN_EVAP_VOLUME += evap;
    ch.CHAN_RAIN_VOLUME += rain;
    ch.CHAN_RAIN_STEP_VOL = rain;
    if (added > 0.0) book_added_channel_water(m, added);
    FloodplainState& fp = m.floodplain;
    if (wet == 1 && fp.FIRST_WET_TIME_SET == 0) {
        fp.FIRST_WET_TIME = m.clock.TIME;
        fp.FIRST_WET_TIME_SET = 1;
    }
}

void channel_mudflow_concentrations(Model& m) {
    ChannelState& ch = m.channel;
    const FloodplainState& fp = m.floodplain;
    if (m.control.MUD != 1 || ch.CHAN_SED_VOLUME_CHANGE.empty()) return;
    double deposited = 0.0;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        const int c = ch.CHAN_GRID_ELEMENT(e);
        if (ch.CHAN_OUTFLOW_FLAG(e) == 1 || fp.OVR_OUTFLOW_NODE(c) == 1 || !(fp.OVR_SURFACE_AREA(c) > 0.0)) continue;
        deposited += settle_channel_sediment(ch, e, m.clock.TIME);
    }
    m.sediment.MUD_SED_DEPOSITED_VOLUME += deposited;
}

double channel_node_stage(const Model& m, int i, double time) {
    const OutflowState& o = m.outflow;
    const int pairs = std::min<int>(o.TIMESTAGE_PAIRS(i), static_cast<int>(o.TIMESTAGE_TABLE.extent2()));
    auto t = [&](int j) { return static_cast<double>(o.TIMESTAGE_TABLE(i, j, 1)); };
    auto s = [&](int j) { return static_cast<double>(o.TIMESTAGE_TABLE(i, j, 2)); };
    if (pairs < 1) return 0.0;
    if (pairs == 1) return s(1);
    int j = 2;
    if (time > t(2)) {
        j = 0;
        for (int k = 3; k <= pairs; ++k) {
            if (t(k) >= time) {
                j = k;
                break;
            }
        }
        if (j == 0) return s(pairs);  // past the last pair: its stage
    }
    const double span = t(j) - t(j - 1);
    if (!(span != 0.0)) return s(j);
    return s(j - 1) + (s(j) - s(j - 1)) * (time - t(j - 1)) / span;
}

void CHANSTAGEUPDATE(Model& m) {
    OutflowState& o = m.outflow;
    ChannelState& ch = m.channel;
    for (int i = 1; i <= o.STAGE_BC_COUNT; ++i) {
        if (o.STAGE_BC_CHANNEL(i) == 0) continue;
        const int g = o.TIMESTAGE_NODE(i);
        const int e = ch.CHAN_ELEMENT_OF_CELL.holds(g) ? ch.CHAN_ELEMENT_OF_CELL(g) : 0;
        if (e < 1 || e > ch.CHAN_ELEMENT_COUNT || o.TIMESTAGE_PAIRS(i) < 1) continue;
        const double stage = channel_node_stage(m, i, m.clock.TIME);
        const auto depth = static_cast<float>(stage - static_cast<double>(ch.CHAN_BED_ELEV(e)));
        if (depth < STAGE_DEPTH_MIN) continue;
        if (static_cast<double>(ch.CHAN_BED_ELEV(e)) + ch.CHAN_DEPTH(e) >= stage) continue;
        ch.CHAN_DEPTH(e) = static_cast<double>(depth);
        if (ch.CHAN_OUTFLOW_FLAG(e) == 1) continue;
        o.TIMESTAGE_CHAN_VOLUME_PREV(i) = ch.CHAN_VOLUME(e);
        const double before = ch.CHAN_VOLUME(e);
        const double volume = initial_water_volume(ch, e, static_cast<double>(depth));
        ch.CHAN_VOLUME(e) = volume;
        CHAN_FLOW_DEPTH_UPDATE(ch, e, m.control.ISED == 1);
        const double added = ch.CHAN_VOLUME(e) - before;
        book_added_channel_water(m, added);
        if (m.control.MUD == 1) {
            if (ch.CHAN_VOLUME(e) > 0.0) ch.CHAN_SED_CONC(e) = ch.CHAN_SED_VOLUME(e) / ch.CHAN_VOLUME(e);
            if (ch.CHAN_SED_CONC(e) >= 1.0) {
                ch.CHAN_SED_CONC(e) = 0.0;
                ch.CHAN_SED_VOLUME(e) = 0.0;
            }
        }
    }
}

void channel_outflow_node_depths(Model& m) {
    ChannelState& ch = m.channel;
    OutflowState& o = m.outflow;
    BalanceState& b = m.balance;
    const double dt = m.clock.DT;
    const InflowState& in = m.inflow;
    // Withdrawals, once per element however many withdrawal nodes act on it.
    if (m.control.MUD != 1) {
        for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
            if (ch.CHAN_WITHDRAWAL_FLAG(e) == 1) b.OUTFLOW_CH_VOL += ch.CHAN_WITHDRAWAL_Q(e) * dt;
        }
    }
    (void)in;
    const int nodes = std::min<int>(o.CHAN_OUTFLOW_COUNT, static_cast<int>(o.KOUT.size()));
    const auto hmin = static_cast<double>(m.driver.HYDRAULIC_DEPTH_MIN);
    for (int k = 1; k <= nodes; ++k) {
        const int g = o.KOUT(k);
        const int j = ch.CHAN_ELEMENT_OF_CELL.holds(g) ? ch.CHAN_ELEMENT_OF_CELL(g) : 0;
        if (j < 1 || j > ch.CHAN_ELEMENT_COUNT) continue;
        if (m.control.ISED == 1 && o.CHAN_OUTFLOW_NODE_SED_VOL.holds(k)) {
            m.sediment.SED_OUTFLOW_VOLUME += o.CHAN_OUTFLOW_NODE_SED_VOL(k);
        }
        if (ch.CHAN_DISCHARGE(j) > 0.0) {
            if (m.control.MUD == 1) {
                b.OUTFLOW_CH_VOL_BULKED += dt * ch.CHAN_DISCHARGE(j);
            } else {
                b.OUTFLOW_CH_VOL += dt * ch.CHAN_DISCHARGE(j);
            }
        }
        // In mudflow runs the water total keeps the water part of the mixture
        // that left, the bulked total the whole mixture.
        if (m.control.MUD == 1 && o.CHAN_OUTFLOW_NODE_WATER_VOL.holds(k)) {
            b.OUTFLOW_CH_VOL += o.CHAN_OUTFLOW_NODE_WATER_VOL(k);
        }
        const bool rated = (o.CHAN_OUTFLOW_RATING_ROWS.holds(k) && o.CHAN_OUTFLOW_RATING_ROWS(k) > 0) ||
                           (o.CHAN_OUTFLOW_TABLE_ROWS.holds(k) && o.CHAN_OUTFLOW_TABLE_ROWS(k) >= 1.0f);
        if (rated) continue;
        // A stage on the node only ever raises it (its own stage, never another node's).
        for (int t = 1; t <= o.STAGE_BC_COUNT; ++t) {
            if (o.STAGE_BC_CHANNEL(t) != 1 || o.TIMESTAGE_NODE(t) != g || o.TIMESTAGE_PAIRS(t) < 2) continue;
            const double stage = channel_node_stage(m, t, m.clock.TIME);
            const double depth = stage - static_cast<double>(ch.CHAN_BED_ELEV(j));
            if (depth >= STAGE_DEPTH_MIN && stage >= static_cast<double>(ch.CHAN_BED_ELEV(j)) + ch.CHAN_DEPTH(j)) {
                ch.CHAN_DEPTH(j) = depth;
            }
        }
        double sum = ch.CHAN_DEPTH(j);
        int count = 1;
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            const int n = m.grid.NEIGHBOR(g, d);
            const int jn = n > 0 && ch.CHAN_ELEMENT_OF_CELL.holds(n) ? ch.CHAN_ELEMENT_OF_CELL(n) : 0;
            if (jn < 1 || ch.CHAN_DEPTH(jn) <= hmin) continue;
            sum += ch.CHAN_DEPTH(jn);
            ++count;
        }
        ch.CHAN_DEPTH(j) = sum / count;
    }
}

void channel_step_inflow(Model& m) {
    InflowState& in = m.inflow;
    ChannelState& ch = m.channel;
    const int nodes = std::min<int>(in.CHAN_INFLOW_COUNT, static_cast<int>(in.CHAN_INFLOW_STEP_VOL.size()));
    for (int k = 1; k <= nodes; ++k) {
        if (m.control.MUD == 1 && in.CHAN_INFLOW_STEP_VOL_BULKED.holds(k)) {
            m.driver.STARTING_WS_VOLUME += in.CHAN_INFLOW_STEP_VOL(k);
            ch.CHAN_INFLOW_VOL_BULKED += in.CHAN_INFLOW_STEP_VOL_BULKED(k);
            m.balance.CHAN_INFLOW_VOLUME += in.CHAN_INFLOW_STEP_VOL_BULKED(k);
            // the sediment the bulked inflow brought into its element
            if (in.CHAN_INFLOW_CONC.holds(k) && in.CHAN_INFLOW_KIND.holds(k) && in.CHAN_INFLOW_KIND(k) == 0) {
                m.sediment.MUD_SED_INFLOW_VOLUME += in.CHAN_INFLOW_STEP_VOL_BULKED(k) * in.CHAN_INFLOW_CONC(k);
            }
        } else {
            m.driver.STARTING_WS_VOLUME += in.CHAN_INFLOW_STEP_VOL(k);
            m.balance.CHAN_INFLOW_VOLUME += in.CHAN_INFLOW_STEP_VOL(k);
        }
    }
    // The sediment supplied at the channel inflow nodes in the accepted step.
    if (m.control.ISED == 1) m.sediment.SED_INFLOW_VOLUME += ch.CHAN_INFLOW_SED_STEP_VOL;
    // Water a free outflow node sent back up the network is new channel water.
    if (ch.CHAN_RETURN_STEP_VOL > 0.0) {
        book_added_channel_water(m, ch.CHAN_RETURN_STEP_VOL);
        ch.CHAN_RETURN_STEP_VOL = 0.0;
    }
}

ChannelStorage channel_storage(const Model& m) {
    const ChannelState& ch = m.channel;
    ChannelStorage s;
    const bool infil = m.control.INFIL == 1 && m.infil.CHAN_INFIL_SWITCH > 0;
    // Element tables not (yet) sized hold nothing.
    const int n = std::min({ch.CHAN_ELEMENT_COUNT, static_cast<int>(ch.CHAN_VOLUME.size()),
                            static_cast<int>(ch.CHAN_GRID_ELEMENT.size()), static_cast<int>(ch.CHAN_OUTFLOW_FLAG.size())});
    for (int e = 1; e <= n; ++e) {
        const int g = ch.CHAN_GRID_ELEMENT(e);
        const bool stage_node = m.floodplain.OVR_STAGE_NODE.holds(g) && m.floodplain.OVR_STAGE_NODE(g) != 0;
        if (ch.CHAN_OUTFLOW_FLAG(e) == 1 && !stage_node) continue;
        s.storage += ch.CHAN_VOLUME(e);
        if (infil && ch.CHAN_INFIL_VOLUME_CUM.holds(e)) s.infiltration += ch.CHAN_INFIL_VOLUME_CUM(e);
    }
    return s;
}

void channel_balance(Model& m) {
    ChannelState& ch = m.channel;
    const BalanceState& b = m.balance;
    ch.CHAN_OVERBANK_VOLUME += ch.CHAN_FP_EXCH_STEP_VOL;
    ch.CHAN_FP_EXCH_STEP_VOL = 0.0;
    ch.CHAN_RETURN_VOLUME += ch.CHAN_FP_RETURN_STEP_VOL;
    ch.CHAN_FP_RETURN_STEP_VOL = 0.0;
    const double to_balance = m.units.metric() ? 1.0 : 1.0 / CUBIC_FEET_PER_ACRE_FOOT;
    const bool mud = m.control.MUD == 1;
    const double overbank = ch.CHAN_OVERBANK_VOLUME * to_balance;
    const double returned = ch.CHAN_RETURN_VOLUME * to_balance;
    // Channel-to-floodplain structures take water out of the channels.
    const double structures = m.control.HYDSTR_SWITCH == 1 ? m.structures.HYDSTR_CHAN_WITHDRAWAL_VOLUME : 0.0;
    const double outflow = ((mud ? b.OUTFLOW_CH_VOL_BULKED : b.OUTFLOW_CH_VOL) + structures) * to_balance;
    // Evaporation leaves the channels in metric runs as in English ones.
    const double evap = m.control.EVAP_SWITCH == 1 ? ch.CHAN_EVAP_VOLUME * to_balance : 0.0;
    ch.CHAN_BALANCE_OVERBANK = static_cast<float>(overbank);
    ch.CHAN_BALANCE_RETURN = static_cast<float>(returned);
    ch.CHAN_BALANCE_OUTFLOW = static_cast<float>(outflow);
    ch.CHAN_BALANCE_EVAP = static_cast<float>(evap);
    ch.CHAN_BALANCE_INFLOW = (mud ? ch.CHAN_INFLOW_VOL_BULKED : b.CHAN_INFLOW_VOLUME) * to_balance;
    if (m.control.IRAIN == 1) ch.CHAN_BALANCE_INFLOW += ch.CHAN_RAIN_VOLUME * to_balance;
    // Storm drains: outfall release and inlet return flow into channel elements
    // are gains, channel water taken by inlets and outfalls a loss (both kept
    // in balance units).
    const StormDrainState& sd = m.stormdrain;
    const double in = ch.CHAN_BALANCE_INFLOW + returned + sd.SWMM_RETURN_VOLUME;
    const double out =
        b.CHAN_BALANCE_STORAGE + b.CHAN_BALANCE_INFIL + sd.SWMM_INFLOW_VOLUME + evap + outflow + overbank;
    m.driver.CHAN_BALANCE_ERROR = in - out;
    ch.CHAN_VOLUME_ERROR =
        std::fabs(ch.CHAN_BALANCE_INFLOW) > 0.0 ? std::fabs(m.driver.CHAN_BALANCE_ERROR / ch.CHAN_BALANCE_INFLOW) : 0.0;
}

}  // namespace rivula::channel
