/*
 * Works out the discharge of the eroding levee breaches for a step and hands it to the routing.
 * breach_model_water_surfaces must run first, while BREACH_Q still holds the previous step's
 * discharges. breach_model_flow then picks the eligible sides, runs BREACH on each, smooths and
 * limits the discharge, and lets spread_breach divide it among the sides of that breach. BREACH_Q
 * and BREACH_FLOW_ACTIVE carry the result to breach_model_onto_interface, which may still reduce
 * it, and to breach_sediment_update, which books the volumes.
 */
#include "levee/levee_breach_model.h"

#include <algorithm>
#include <cmath>

#include "common/directions.h"
#include "levee/breach/breach.h"
#include "levee/breach/breach_transport.h"
#include "levee/levee_breach_flow.h"
#include "levee/levee_failure_reports.h"
#include "levee/levee_failure_ext.h"
#include "model/model.h"

namespace rivula::levee {

namespace {

// Only the first 20 of a side's 50 slots are used here. Side 3 starts at slot (3 - 1) * 50 + 1 =
// 101, so its mean takes slots 101 to 120.
constexpr int MODEL_SMOOTHING_SLOTS = 20;
constexpr int MODEL_HISTORY_SLOTS = 50;  // slots per side in the history table
constexpr double FLOWING_Q = 0.01;
constexpr double SINGLE_SIDE = 1.1;
constexpr double LAST_SIDE = 1.99;
constexpr double SPREAD_TOLERANCE = 1.0;
constexpr double REMAINING_WIDTH_MIN = 0.0001;
constexpr double MODEL_SMALL_AREA = 0.001;

// True when the side takes part in the breach model this run.
bool breach_side(const Model& m, int l, int d) {
    const auto& lv = m.levee;
    const auto& b = lv.breach;
    if (lv.LEVEE_FAIL_SIDE(l, d) != 1) return false;
    if (b.BREACH_GLOBAL_DATA != 1 && (b.BREACH_LEVEE_ACTIVE(l) != 1 || b.BREACH_SIDE_ACTIVE(l, d) != 1)) return false;
    // a side taken into another side's breach belongs to that breach
    return !(b.BREACH_EXT_MEMBER(l, d) == 1 && b.BREACH_EXT_OWNER(l, d) != (l - 1) * 8 + d);
}

// The side waits while its water is too shallow or below the breach bottom,
// and until the failure condition has lasted its duration.
bool side_waits(Model& m, int l, int d, int g, int n) {
    // The water tests come before the clock is touched, so the failure time starts at the first
    // step with enough water. Of the two cells, the one with the higher surface must exceed its
    // own tolerance; on a tie that is g.
    const auto& fp = m.floodplain;
    auto& b = m.levee.breach;
    const double tol = m.driver.LEVEE_DEPTH_TOL;
    const double dg = fp.OVR_DEPTH(g), dn = fp.OVR_DEPTH(n);
    const double wg = fp.OVR_WSE(g), wn = fp.OVR_WSE(n);
    if (dg <= tol && dn <= tol) return true;
    if (wg >= wn && dg <= fp.CELL_TOL(g)) return true;
    if (wn > wg && dn <= fp.CELL_TOL(n)) return true;
    const double bottom = b.BREACH_ELEV(l, d) + tol;
    if (wg <= bottom && wn <= bottom) return true;
    float& start = b.BREACH_FAIL_START_TIME(l, d);
    // A start below 0.01 means not set. Nothing here clears it again, so the duration runs on even
    // if the water falls back: a start of 2.0 with a duration of 0.5 releases the side at 2.5,
    // provided the water tests pass then.
    if (start < 0.01f) start = static_cast<float>(m.clock.TIME);
    if (start < 0.01f) return true;
    return static_cast<float>(m.clock.TIME) - start < b.BREACH_FAIL_DURATION(l, d);
}

// The reservoir cell of the side's pair, 0 when neither or both are.
int reservoir_of(const Model& m, int g, int n) {
    const auto& fp = m.floodplain;
    const bool rg = fp.OVR_RESERVOIR_CELL.holds(g) && fp.OVR_RESERVOIR_CELL(g) == 1;
    const bool rn = fp.OVR_RESERVOIR_CELL.holds(n) && fp.OVR_RESERVOIR_CELL(n) == 1;
    if (rg == rn) return 0;
    return rg ? g : n;
}

// q is the smoothed and limited discharge, but the other terms are read from the tables, so the
// results of BREACH must be stored there before this call.
void book_sums(Model& m, int l, int d, double q) {
    auto& b = m.levee.breach;
    b.BREACH_SUM_Q(l, d) += q;
    b.BREACH_SUM_SED_Q(l, d) += b.BREACH_SED_Q(l, d);
    b.BREACH_SUM_SED_CONC(l, d) += b.BREACH_SED_CONC(l, d);
    b.BREACH_SUM_BOTTOM_WIDTH(l, d) += b.BREACH_BOTTOM_WIDTH(l, d);
    // The bottom width stands in for the top width in the pipe phase and for channel shapes other
    // than 2. With neither phase set no top width is added, although the count still rises.
    if (b.BREACH_PIPE_PHASE(l, d) == 1) b.BREACH_SUM_TOP_WIDTH(l, d) += b.BREACH_BOTTOM_WIDTH(l, d);
    if (b.BREACH_CHANNEL_PHASE(l, d) > 0) {
        b.BREACH_SUM_TOP_WIDTH(l, d) +=
            b.BREACH_SECTION_SHAPE(l, d) == 2 ? static_cast<double>(b.BREACH_TOP_WIDTH(l, d)) : b.BREACH_BOTTOM_WIDTH(l, d);
    }
    b.BREACH_SUM_ELEV(l, d) += b.BREACH_ELEV(l, d);
    b.BREACH_SUM_COUNT(l, d) += 1.0;
}

void breach_model_side(Model& m, breach::BreachTransport& transport, int l, int d) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    const auto& fp = m.floodplain;
    const int g = lv.LEVEE_GRID(l);
    const int n = m.grid.NEIGHBOR(g, d);
    if (g < 1 || n == 0) return;
    b.LEVEE_CURRENT_GRID = g;
    // Cleared before the waiting test, so a side that returns early keeps no discharge from the
    // step before. BREACH also receives these zeros as its starting discharge, sediment discharge
    // and concentration.
    lv.BREACH_Q(l, d) = 0.0;
    b.BREACH_SED_Q(l, d) = 0.0;
    b.BREACH_SED_Q_SIDE(l, d) = 0.0;
    lv.LEVEE_BREACH_TOTAL_Q(l, d) = 0.0;
    b.BREACH_SED_CONC(l, d) = 0.0;
    if (b.BREACH_WSE_HISTORY_SET(l, d) == 0) {
        for (int k = 1; k <= BREACH_WSE_HISTORY_SLOTS; ++k) b.BREACH_WSE_HISTORY(l, d, k) = fp.OVR_WSE(g);
        b.BREACH_WSE_HISTORY_SET(l, d) = 1;
    }
    if (side_waits(m, l, d, g, n)) return;
    double up = 0.0, down = 0.0;
    breach_side_water_surfaces(m, l, d, g, n, up, down);
    // BREACH works on a copy of the side's state. All of it is stored back directly except the
    // discharge, which first passes the smoothing and the reservoir limit.
    breach::BreachSideFlow s;
    s.q = lv.BREACH_Q(l, d);
    s.overtop_q = lv.LEVEE_OVERTOP_Q_DIR(l, d);
    s.sed_q = b.BREACH_SED_Q(l, d);
    s.area = b.BREACH_AREA(l, d);
    s.bottom_width = b.BREACH_BOTTOM_WIDTH(l, d);
    s.elev = b.BREACH_ELEV(l, d);
    s.sed_conc = b.BREACH_SED_CONC(l, d);
    breach::BREACH(b, transport, m.clock.DT, up, down, s, m.units.UNITS_SWITCH == 1, l, d);
    lv.LEVEE_OVERTOP_Q_DIR(l, d) = s.overtop_q;
    b.BREACH_SED_Q(l, d) = s.sed_q;
    b.BREACH_AREA(l, d) = s.area;
    b.BREACH_BOTTOM_WIDTH(l, d) = s.bottom_width;
    b.BREACH_ELEV(l, d) = s.elev;
    b.BREACH_SED_CONC(l, d) = s.sed_conc;
    auto& sed = m.sediment;
    if (m.control.MUD == 1 && m.control.XCONC > 0.01f && sed.OVR_SED_VOLUME.holds(g)) {
        // This uses the discharge straight from BREACH, not the smoothed one: with XCONC 0.2, a
        // breach concentration of 0.1, a discharge of 50 and a step of 2, the volume grows by 0.3
        // * 50 * 2 = 30.
        sed.OVR_SED_VOLUME(g) += (static_cast<double>(m.control.XCONC) + s.sed_conc) * s.q * m.clock.DT;
    }
    double q = breach_model_smoothed_q(&lv.LEVEE_BREACH_Q_HISTORY(l, (d - 1) * MODEL_HISTORY_SLOTS + 1), s.q);
    if (s.q > FLOWING_Q) lv.LEVEE_BREACH_Q_AVG(l, d) = q;
    // The limit follows the smoothing, so a halved discharge enters neither the history nor the
    // stored average.
    if (const int r = reservoir_of(m, g, n); r != 0) {
        q = breach_reservoir_limit(q, m.clock.DT, lv.BREACH_EXT_COUNT(l, d), fp.OVR_DEPTH(r), fp.OVR_SURFACE_AREA(r),
                                   m.driver.BREACH_RESERVOIR_DEPTH);
    }
    lv.BREACH_Q(l, d) = q;
    lv.LEVEE_BREACH_TOTAL_Q(l, d) = q;
    if (q > b.BREACH_Q_PEAK(l, d)) {
        b.BREACH_Q_PEAK(l, d) = q;
        b.BREACH_Q_PEAK_TIME(l, d) = m.clock.TIME;
        b.BREACH_LEVEE_ACTIVE(l) = 1;
        b.BREACH_SIDE_ACTIVE(l, d) = 1;
    }
    b.BREACH_FLOW_ACTIVE(l, d) = 1;
    book_sums(m, l, d, q);
    if (lv.ARRIVAL_FROM_BREACH == 1 && lv.ARRIVAL_RESET_DONE == 0 && q > FLOWING_Q) {
        m.output.ARRIVAL_TIME_REF = m.clock.TIME;
        restart_flood_timing(m);
        lv.ARRIVAL_RESET_DONE = 1;
    }
    // The start is judged on the smoothed discharge and can lag behind the first flow: 0.1 after
    // 19 zero slots has a mean of 0.005, still below FLOWING_Q.
    if (b.BREACH_STARTED(l, d) == 0 && q > FLOWING_Q) {
        b.BREACH_STARTED(l, d) = 1;
        b.BREACH_START_TIME(l, d) = m.clock.TIME;
        b.BREACH_START_Q(l, d) = q;
    }
    // Extension goes before spreading, because spread_breach reads the member tables and the side
    // count and must see them as LEVEE_FAILURE_EXT leaves them.
    if (b.BREACH_BOTTOM_WIDTH(l, d) > lv.LEVEE_SIDE_LENGTH(l, d)) LEVEE_FAILURE_EXT(m, l, d);
    spread_breach(m, l, d);
}

}  // namespace

// Each flowing side adds its two cells to the breach that owns it, and the second loop divides by
// the sides added. Surfaces of 12 over 10 and 14 over 11 give means of 13 and 10.5. Where the
// count stays 0 the means are no water levels, so readers must test the count first.
void breach_model_water_surfaces(Model& m) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    if (b.BREACH_WSE_MEAN_SIDES.empty()) return;
    b.BREACH_UP_WSE_MEAN.fill(0.0);
    b.BREACH_DOWN_WSE_MEAN.fill(0.0);
    b.BREACH_WSE_MEAN_SIDES.fill(0);
    const auto& fp = m.floodplain;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        if (g < 1) continue;
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            const int n = m.grid.NEIGHBOR(g, d);
            if (n == 0 || lv.LEVEE_FAIL_SIDE(l, d) != 1 || !(lv.BREACH_Q(l, d) > FLOWING_Q)) continue;
            // the breach the side belongs to: its own, or the one it was taken into
            const int owner = b.BREACH_EXT_MEMBER(l, d) == 1 && b.BREACH_EXT_OWNER(l, d) > 0
                                  ? b.BREACH_EXT_OWNER(l, d)
                                  : (l - 1) * DIRECTION_COUNT + d;
            const int lo = (owner - 1) / DIRECTION_COUNT + 1;
            const int dow = (owner - 1) % DIRECTION_COUNT + 1;
            const auto wg = static_cast<double>(fp.OVR_WSE(g));
            const auto wn = static_cast<double>(fp.OVR_WSE(n));
            b.BREACH_UP_WSE_MEAN(lo, dow) += std::max(wg, wn);
            b.BREACH_DOWN_WSE_MEAN(lo, dow) += std::min(wg, wn);
            b.BREACH_WSE_MEAN_SIDES(lo, dow) += 1;
        }
    }
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            const int count = b.BREACH_WSE_MEAN_SIDES(l, d);
            if (count == 0) continue;
            b.BREACH_UP_WSE_MEAN(l, d) /= count;
            b.BREACH_DOWN_WSE_MEAN(l, d) /= count;
        }
    }
}

// The reservoir rule comes before the means and ignores which surface is higher: a reservoir cell
// at 8 facing an ordinary cell at 9 gives up = 8 and down = 9. In the other cases up is at least
// down.
void breach_side_water_surfaces(const Model& m, int l, int d, int g, int n, double& up, double& down) {
    const auto& fp = m.floodplain;
    const auto& b = m.levee.breach;
    const auto wg = static_cast<double>(fp.OVR_WSE(g));
    const auto wn = static_cast<double>(fp.OVR_WSE(n));
    const int r = reservoir_of(m, g, n);
    if (r != 0) {
        up = r == g ? wg : wn;
        down = r == g ? wn : wg;
    } else if (!b.BREACH_WSE_MEAN_SIDES.empty() && b.BREACH_WSE_MEAN_SIDES(l, d) > 0) {
        up = b.BREACH_UP_WSE_MEAN(l, d);
        down = b.BREACH_DOWN_WSE_MEAN(l, d);
    } else {
        up = std::max(wg, wn);
        down = std::min(wg, wn);
    }
}

double breach_model_smoothed_q(double* slots, double q) {
    // The divisor stays 20 while the history fills, so from zero slots a steady 10 gives 0.5, then
    // 1.0, and reaches 10 at the twentieth flowing step.
    if (!(q > FLOWING_Q)) return q;
    std::rotate(slots, slots + 1, slots + MODEL_SMOOTHING_SLOTS);
    slots[MODEL_SMOOTHING_SLOTS - 1] = q;
    double sum = 0.0;
    for (int k = 0; k < MODEL_SMOOTHING_SLOTS; ++k) sum += slots[k];
    return sum / MODEL_SMOOTHING_SLOTS;
}

double breach_reservoir_limit(double q, double dt, float sides, double depth, double area, float reservoir_depth) {
    // With a depth of 0.5 under a limit of 1, an area of 100, two sides and a step of 2, q = 60
    // asks 60 per side of a cell holding 50, so 30 is returned. It is one halving, not a fit to
    // the stored volume.
    if (static_cast<double>(reservoir_depth) > depth && q * dt / static_cast<double>(sides) > area * depth) {
        return 0.5 * q;
    }
    return q;
}

void spread_breach(Model& m, int l, int d) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    // One number names a breach by its starting side: levee 3, direction 5 gives 2 * 8 + 5 = 21.
    // Readers turn it back with (21 - 1) / 8 + 1 = 3 and (21 - 1) % 8 + 1 = 5, so both ways must
    // change together.
    const int owner = (l - 1) * 8 + d;
    // a breach is its own first side from its first step
    if (b.BREACH_EXT_MEMBER(l, d) == 0) {
        b.BREACH_EXT_MEMBER(l, d) = 1;
        b.BREACH_EXT_OWNER(l, d) = owner;
    }
    const double T = lv.LEVEE_BREACH_TOTAL_Q(l, d);
    const double N = lv.BREACH_EXT_COUNT(l, d);
    const double W = b.BREACH_BOTTOM_WIDTH(l, d);
    const double S = b.BREACH_SED_Q(l, d);
    double sum = 0.0;
    int members = 0;
    for (int k = 1; k <= lv.LEVEE_COUNT; ++k) {
        for (int e = 1; e <= DIRECTION_COUNT; ++e) {
            if (b.BREACH_EXT_MEMBER(k, e) != 1 || b.BREACH_EXT_OWNER(k, e) != owner) continue;
            ++members;
            const double w = m.floodplain.OVR_FLOW_WIDTH_DIR(lv.LEVEE_GRID(k), e);
            const double p = b.BREACH_EXT_ORDER(k, e);
            if (N <= SINGLE_SIDE) {
                lv.BREACH_Q(k, e) = T;
                b.BREACH_SED_Q_SIDE(k, e) = S;
                b.BREACH_FLOW_ACTIVE(k, e) = 1;
            } else if (p <= SINGLE_SIDE || N - p >= LAST_SIDE) {
                lv.BREACH_Q(k, e) = W > 0.0 ? T * w / W : 0.0;
                b.BREACH_SED_Q_SIDE(k, e) = W > 0.0 ? S * w / W : 0.0;
                b.BREACH_FLOW_ACTIVE(k, e) = 1;
            } else {
                // The two highest orders halve the width the others leave. For T = 700, W = 350
                // and four sides of 100, orders 1 and 2 get 200 each, R is 150, and orders 3 and 4
                // get 150 each, 700 in all.
                const double R = W - (N - 2.0) * w;
                if (R > REMAINING_WIDTH_MIN && W > 0.0) lv.BREACH_Q(k, e) = 0.5 * T * R / W;
                b.BREACH_SED_Q_SIDE(k, e) = W > 0.0 ? 0.5 * S * R / W : 0.0;
                b.BREACH_FLOW_ACTIVE(k, e) = 2;
            }
            sum += lv.BREACH_Q(k, e);
        }
    }
    if (members == 0 || !(std::abs(T - sum) > SPREAD_TOLERANCE)) return;
    // Two members, or members of unequal width, may not add up to T. For T = 300, W = 150 and two
    // sides of 100 the parts are 200 and 150, so each is changed by (300 - 350) / 2 = -25, to 175
    // and 125.
    const double share = (T - sum) / N;
    for (int k = 1; k <= lv.LEVEE_COUNT; ++k) {
        for (int e = 1; e <= DIRECTION_COUNT; ++e) {
            if (b.BREACH_EXT_MEMBER(k, e) == 1 && b.BREACH_EXT_OWNER(k, e) == owner) lv.BREACH_Q(k, e) += share;
        }
    }
}

// Expects BREACH_Q to be cleared already. A side taken into another breach is not run itself; it
// gets its discharge from that breach's spread_breach call.
void breach_model_flow(Model& m, breach::BreachTransport& transport) {
    auto& lv = m.levee;
    if (lv.breach.BREACH_SIDE_ACTIVE.empty()) return;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            if (breach_side(m, l, d)) breach_model_side(m, transport, l, d);
        }
    }
}

void breach_model_flow(Model& m) {
    breach::SedtranBreachTransport transport(m);
    breach_model_flow(m, transport);
}

namespace {

// What the breach of one side puts on its interface: the signed discharge
// (positive from the interface's first cell) and the flow area it passes.
struct SideBreachFlow {
    bool flowing = false;
    double Q = 0.0;
    double area = 0.0;
};

// The breach discharge of side (l, dir) from the higher of the interface's
// cells, limited to the water that cell holds above the breach bottom. The
// discharge holds the water that tops the rest of the side's crest as well,
// so its flow area is the breach opening below the upstream water surface
// plus the overtopping sheet over the rest of the side.
SideBreachFlow model_breach_of_side(Model& m, const floodplain::InterfaceWork& w, int l, int dir) {
    auto& lv = m.levee;
    const auto& b = lv.breach;
    // A waiting side keeps its BREACH_FLOW_ACTIVE mark from earlier steps, so the discharge has to
    // be tested as well.
    if (l <= 0 || b.BREACH_FLOW_ACTIVE(l, dir) == 0 || !(lv.BREACH_Q(l, dir) > 0.0)) return {};
    // breach_model_side stores the eroded elevation and width at the starting side, so a member
    // side looks them up there.
    const int owner = b.BREACH_EXT_OWNER(l, dir);
    const int lo = owner > 0 ? (owner - 1) / 8 + 1 : l;
    const int dow = owner > 0 ? (owner - 1) % 8 + 1 : dir;
    const double bottom = b.BREACH_ELEV(lo, dow);
    const auto& fp = m.floodplain;
    const double wa = fp.OVR_WSE(w.a), wb = fp.OVR_WSE(w.b);
    const int from = wa >= wb ? w.a : w.b;
    const double sign = wa >= wb ? 1.0 : -1.0;
    const double up = std::max(wa, wb);
    const double h = up - bottom;
    if (!(h > static_cast<double>(m.driver.LEVEE_DEPTH_TOL))) return {};
    const double volume = h * fp.OVR_SURFACE_AREA(from);
    // q refers to the table, so a reduction lasts and is what breach_sediment_update books. With h
    // = 2, an area of 100 and a step of 2, q = 150 would take 300 of the 200 held and becomes 100.
    double& q = lv.BREACH_Q(l, dir);
    if (q * m.clock.DT > volume) q = volume / m.clock.DT;
    const double side = fp.OVR_FLOW_WIDTH_DIR(lv.LEVEE_GRID(l), dir);
    const double width = std::min(b.BREACH_BOTTOM_WIDTH(lo, dow), side);
    const double over_crest = std::max(0.0, up - static_cast<double>(lv.LEVEE_CREST_ELEV(l, dir)));
    // For a side of 100 with a breach 30 wide, water 4 above the bottom and 0.5 above the crest
    // gives an area of 30 * 4 + 70 * 0.5 = 155.
    return {true, sign * q, width * h + std::max(0.0, side - width) * over_crest};
}

}  // namespace

void breach_sediment_update(Model& m) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    if (b.BREACH_FLOW_ACTIVE.empty()) return;
    auto& fp = m.floodplain;
    const double dt = m.clock.DT;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        const int l = lv.LEVEE_OF_CELL(c);
        if (l <= 0) continue;
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            if (b.BREACH_FLOW_ACTIVE(l, d) <= 0 || !(std::abs(lv.BREACH_Q(l, d)) > 0.00001)) continue;
            const int n = m.grid.NEIGHBOR(c, d);
            // The water is booked even where the side has no neighbour; only the sediment needs a
            // cell to enter.
            lv.DAMBREACH_VOLUME += lv.BREACH_Q(l, d) * dt;
            const double v = dt * b.BREACH_SED_Q_SIDE(l, d);
            if (n != 0 && v != 0.0 && fp.OVR_SURFACE_AREA(n) > 0.0) {
                // The same volume enters the account and the neighbour's depth, which keeps the
                // two matched: a sediment discharge of 5 over a step of 2 is 10, and raises a cell
                // of area 100 by 0.1.
                m.driver.STARTING_WS_VOLUME += v;
                fp.OVR_DEPTH(n) += v / fp.OVR_SURFACE_AREA(n);
                fp.OVR_WSE(n) = static_cast<float>(m.grid.CELL_ELEV(n) + fp.OVR_DEPTH(n));
            }
            open_dambreach_volume(m);
        }
    }
}

// A flowing breach side's discharge already carries the water that tops its
// levee (the breach channel takes the overtopping into its flow), so the
// breach discharges take the place of the interface's overtopping discharge;
// added to it, the overtopping would cross twice and, spread over the breach
// opening alone, show velocities of 100 ft/s and more beside a young breach.
void breach_model_onto_interface(Model& m, floodplain::InterfaceWork& w) {
    const auto& lv = m.levee;
    const SideBreachFlow a = model_breach_of_side(m, w, lv.LEVEE_OF_CELL(w.a), w.d);
    const SideBreachFlow b = model_breach_of_side(m, w, lv.LEVEE_OF_CELL(w.b), w.e);
    if (!a.flowing && !b.flowing) return;
    // Both parts take their sign from the same two water surfaces, so they cannot cancel each
    // other.
    w.Q = a.Q + b.Q;
    const double area = a.area + b.area;
    if (area > MODEL_SMALL_AREA) w.V = w.Q / area;
}

}  // namespace rivula::levee
