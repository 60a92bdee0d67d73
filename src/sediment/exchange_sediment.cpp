// Sediment of the channel-floodplain and street-floodplain exchange.
#include "sediment/exchange_sediment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "model/model.h"
#include "sediment/channel_sediment.h"
#include "sediment/transport_calls.h"

namespace rivula::sediment {

namespace {

// Velocity and unit discharge that return flow must exceed (English, metric).
constexpr float RETURN_FLOW_MIN_FT = 0.1f, RETURN_FLOW_MIN_M = 0.03f;
// Velocity and unit discharge that overbank flow must exceed (both unit systems).
constexpr float OVERBANK_FLOW_MIN = 0.1f;
// A fraction store total below this carries no shares, ft3 or m3.
constexpr double EXCH_STORE_MIN = 1e-4;
// A bank cell's scour limit counts above this, ft or m.
constexpr double EXCH_SCOUR_LIMIT_MIN = 0.01;

// These codes must agree with the shape constants in chansed.cpp. Only these two shapes need their
// own treatment here: a trapezoid widens as its bed rises, and a natural section collects volume
// instead of moving its bed at once.
constexpr int EXCH_SHAPE_TRAPEZOID = 2;
constexpr int EXCH_SHAPE_NATURAL = 3;

using FractionRates = std::array<double, SED_FRACTION_SLOTS>;

// Zero means the exchange is computed for the sediment as a whole. The upper clamp keeps every
// loop over the fractions inside the fixed FractionRates arrays.
int exch_fraction_count(const Model& m) {
    const SedimentState& s = m.sediment;
    return s.SED_SIZE_FRACTION_SWITCH == 1 ? std::clamp(s.SED_FRACTION_COUNT, 0, SED_FRACTION_SLOTS) : 0;
}

// The source limit by fraction: each fraction's capacity is cut to what its
// store holds for the step. Returns the limited capacities; w drops by the
// shortfall. The stores are not yet touched.
FractionRates limit_by_store(const SedResult& r, std::span<const double> store, int n, double dt, double& w) {
    FractionRates q{};
    for (int k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const double cap = std::max(0.0, r.fraction_capacity[i]);
        // With 30 in store, a capacity of 5 and a step of 10, x is 30 - 50 = -20: the fraction's
        // rate becomes 30 / 10 = 3 and w loses the missing 20 / 10 = 2.
        const auto x = static_cast<float>(store[i] - cap * dt);
        if (x < 0.0f) {
            q[i] = std::max(0.0, store[i]) / dt;
            w -= std::fabs(static_cast<double>(x)) / dt;
        } else {
            q[i] = cap;
        }
    }
    // The shortfalls together may exceed w, so the total rate is held at zero or above; the
    // callers then move no volume.
    w = std::max(0.0, w);
    return q;
}

// Takes the fraction volumes q x dt out of a store (or adds them with sign
// +1), forms its running total (reset below EXCH_STORE_MIN) and the shares.
template <class V, class T, class P>
void move_fractions(std::span<V> store, T& total, std::span<P> share, const FractionRates& q, int n, double dt,
                    double sign) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Each store is held at zero or above, so rounding in the limited rates cannot leave a
        // small negative volume behind.
        store[i] = static_cast<V>(std::max(0.0, static_cast<double>(store[i]) + sign * q[i] * dt));
        sum += static_cast<double>(store[i]);
        // The test is made on the running sum, so leading fractions stay out of the total until it
        // reaches the minimum. Stores of 0.00005, 2 and 2 give a total of 4, while the first store
        // itself keeps its volume.
        if (sum < EXCH_STORE_MIN) sum = 0.0;
    }
    total = static_cast<T>(sum);
    for (int k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // After the loop the sum is either zero or at least EXCH_STORE_MIN, so this test also
        // prevents a division by zero.
        share[i] = static_cast<P>(sum >= EXCH_STORE_MIN ? static_cast<double>(store[i]) / sum : 0.0);
    }
}

// When a bed limit cuts the moved volume, the rates must shrink by the same factor, or the
// fraction stores would move more than the bed and the accounts do.
void scale(FractionRates& q, int n, double f) {
    for (int k = 0; k < n; ++k) q[static_cast<std::size_t>(k)] *= f;
}

// Call this after CELL_ELEV has been changed, since the change is measured from the present
// ground. Ground of 99.4 over an initial 100 gives -0.6, which replaces the scour extreme only if
// it is lower.
void cell_bed_change(Model& m, int c) {
    SedimentState& s = m.sediment;
    if (s.OVR_SED_BED_CHANGE.holds(c) && s.CELL_ELEV_INITIAL.holds(c)) {
        const double change = m.grid.CELL_ELEV(c) - s.CELL_ELEV_INITIAL(c);
        s.OVR_SED_BED_CHANGE(c) = change;
        s.OVR_SED_MAX_DEPOSIT(c) = std::max(s.OVR_SED_MAX_DEPOSIT(c), change);
        s.OVR_SED_MAX_SCOUR(c) = std::min(s.OVR_SED_MAX_SCOUR(c), change);
    }
}

// Width over which exchange deposit or scour changes a prismatic channel bed.
double channel_bed_area(const ChannelState& ch, int e) {
    // The result is an area, length times width. For a trapezoid above its initial bed, with
    // length 100, width 10, coefficients adding to 2.5 and a rise of 2, it is 100 x (10 + 5) =
    // 1500.
    const double L = ch.CHAN_LENGTH(e);
    const double W = ch.CHAN_WIDTH(e);
    if (ch.CHAN_SHAPE(e) == EXCH_SHAPE_TRAPEZOID && ch.CHAN_BED_ELEV_ORIG.holds(e)) {
        const double rise = static_cast<double>(ch.CHAN_BED_ELEV(e) - ch.CHAN_BED_ELEV_ORIG(e));
        if (rise > 0.0) {
            const double z = static_cast<double>(ch.CHAN_AREA_COEF(e)) + static_cast<double>(ch.CHAN_AREA_EXP(e));
            return L * (W + z * rise);
        }
    }
    return L * W;
}

// This fills what both directions share. The caller must still set the surface area, which belongs
// to the side giving the material, and pass the size view separately.
SedCall exchange_call(const Model& m, const ExchangeSedimentPosition& p, int kind, int equation, double slope) {
    SedCall call;
    call.kind = kind;
    call.equation = equation;
    call.manning_n = static_cast<float>(p.n);
    call.velocity = std::fabs(p.velocity);
    call.depth = p.depth;
    call.width = p.width;
    call.slope = slope;
    call.woo_parameter = m.sediment.OVR_SED_COEF;
    call.gradation = m.sediment.SED_GRADATION;
    call.woo_cap = m.sediment.SED_WOO_WARNING_COUNT <= 0;
    return call;
}

// Return flow: material from the cell's bed into the channel or street.
void return_flow(Model& m, const ExchangeSedimentPosition& p) {
    SedimentState& s = m.sediment;
    const int c = p.cell;
    const int e = p.element;
    const bool street = p.mode == EXCHANGE_SED_STREET;
    const double bed = street ? static_cast<double>(m.street.STR_ELEV(e)) : static_cast<double>(m.channel.CHAN_BED_ELEV(e));
    // Return flow needs the cell's ground at or above the receiving bed; a bed standing higher
    // takes nothing from the cell.
    if (bed > m.grid.CELL_ELEV(c)) return;
    const float least = m.units.metric() ? RETURN_FLOW_MIN_M : RETURN_FLOW_MIN_FT;
    const double velocity = std::fabs(p.velocity);
    const auto unit_q = static_cast<float>(std::fabs(p.depth * p.velocity));
    // Both limits must be exceeded: in metric units a velocity of 0.2 at a depth of 0.1 gives a
    // unit discharge of 0.02, below 0.03, and moves nothing. The negated form also stops on NaN.
    if (!(velocity > static_cast<double>(least)) || !(unit_q > least)) return;
    const double slope = (p.hf - p.reference) / static_cast<double>(m.grid.CELL_SIZE);
    if (!(slope > 0.0)) return;

    const int n = exch_fraction_count(m);
    SedCall call = exchange_call(m, p, SED_CALL_FLOODPLAIN, s.SED_EQUATION, slope);
    call.surface_area = m.floodplain.OVR_SURFACE_AREA(c);
    SedSizeView sizes;
    if (n > 0) sizes = floodplain_sizes(s, c, c);
    const SedResult r = SEDTRAN(sed_project(m), call, n > 0 ? &sizes : nullptr);
    // The call is booked before the capacity is tested, so calls that yield no sediment are booked
    // as well.
    book_transport_call(m, c, 0, r);
    double w = r.capacity;
    if (!(w > 0.0)) return;
    const double dt = m.clock.DT;
    FractionRates q{};
    if (n > 0) q = limit_by_store(r, s.OVR_SED_EXCH_FRACTION_VOLUME.row(c), n, dt, w);

    // The cell gives no material within the freeboard of a filled channel, and none below its initial ground.
    const double full = w * dt;
    // Within the freeboard v is zero but the code runs on: the fraction rates are scaled to zero,
    // the totals and shares are formed again, and the return further down leaves the ground
    // unchanged.
    double v = s.SED_CELL_FREEBOARD.holds(c) && s.SED_CELL_FREEBOARD(c) == SED_FREEBOARD_STATE ? 0.0 : full;
    const double area = m.floodplain.OVR_SURFACE_AREA(c);
    const double solid = 1.0 - s.SED_POROSITY;
    if (!(area > 0.0) || !(solid > 0.0)) return;
    // v is solid volume and the ground drops by bulk volume, hence the division by one minus
    // porosity. With v 120, an area of 1000 and a porosity of 0.4 the drop is 120 / 600 = 0.2.
    double drop = v / (area * solid);
    const double z = m.grid.CELL_ELEV(c);
    if (static_cast<double>(static_cast<float>(z - drop)) < s.CELL_ELEV_INITIAL(c)) {
        // With that drop of 0.2 and ground only 0.1 above its initial level, the drop becomes 0.1
        // and v is formed again as 1000 x 0.1 x 0.6 = 60. Ground already below its initial level
        // gives nothing.
        drop = std::max(0.0, static_cast<double>(static_cast<float>(z - s.CELL_ELEV_INITIAL(c))));
        v = area * drop * solid;
    }
    if (n > 0) {
        // The fractions move in the proportion the volume was cut to.
        scale(q, n, full > 0.0 ? v / full : 0.0);
        // The cut rates in q are used again below for the receiving side, so the scaling has to
        // come before both moves.
        move_fractions(s.OVR_SED_EXCH_FRACTION_VOLUME.row(c), s.OVR_SED_EXCH_VOLUME(c), s.OVR_SED_PERCENT_FINER.row(c),
                       q, n, dt, -1.0);
    }
    if (!(v > 0.0)) return;
    m.grid.CELL_ELEV(c) = z - drop;
    s.OVR_SED_VOLUME(c) -= v;
    cell_bed_change(m, c);

    if (street) {
        StreetState& st = m.street;
        st.STR_SED_VOLUME(e) += v;
        if (st.STR_SURFACE_AREA(e) > 0.0) {
            // The street rises by the bulk volume over its own surface, so its rise differs from
            // the cell's drop unless the two areas are equal.
            st.STR_ELEV(e) = static_cast<float>(st.STR_ELEV(e) + v / st.STR_SURFACE_AREA(e) / solid);
        }
        if (n > 0 && s.STR_SED_EXCH_FRACTION_VOLUME.rows() >= static_cast<std::size_t>(e)) {
            move_fractions(s.STR_SED_EXCH_FRACTION_VOLUME.row(e), s.STR_SED_EXCH_VOLUME(e), s.STR_SED_PERCENT_FINER.row(e),
                           q, n, dt, 1.0);
        }
        return;
    }
    ChannelState& ch = m.channel;
    if (ch.CHAN_SHAPE(e) == EXCH_SHAPE_NATURAL) {
        // The volume waits here until natural_bed_change finds that the collected amount is worth
        // reshaping the section.
        s.CHAN_XSEC_SED_VOLUME(e) += v;
    } else {
        const double a = channel_bed_area(ch, e);
        if (a > 0.0) ch.CHAN_BED_ELEV(e) = static_cast<float>(ch.CHAN_BED_ELEV(e) + v / a / solid);
    }
    // The volume goes straight into the account and not into CHAN_SED_VOLUME_CHANGE. CHANSED adds
    // that change to the account and turns it into bed movement, so material placed there as well
    // would count twice.
    ch.CHAN_SED_VOLUME(e) += v;
    if (n > 0 && s.CHAN_SED_BED_FRACTION_VOLUME.rows() >= static_cast<std::size_t>(e)) {
        double sum = 0.0;
        for (int k = 1; k <= n; ++k) {
            const auto add = static_cast<float>(q[static_cast<std::size_t>(k - 1)] * dt);
            s.CHAN_SED_BED_FRACTION_VOLUME(e, k) += add;
            sum += static_cast<double>(s.CHAN_SED_BED_FRACTION_VOLUME(e, k));
        }
        // The bed volume is summed again from the fractions, not increased by v, so the shares
        // below are formed from the same total as their stores.
        s.CHAN_SED_BED_VOLUME(e) = sum;
        for (int k = 1; k <= n; ++k) {
            s.CHAN_SED_PERCENT_FINER(e, k) =
                sum >= EXCH_STORE_MIN ? static_cast<float>(s.CHAN_SED_BED_FRACTION_VOLUME(e, k) / sum) : 0.0f;
        }
    }
}

// Overbank flow: material from the channel or street bed onto the cell.
void overbank_flow(Model& m, const ExchangeSedimentPosition& p) {
    SedimentState& s = m.sediment;
    const int c = p.cell;
    const int e = p.element;
    const bool street = p.mode == EXCHANGE_SED_STREET;
    // A street gives up only deposit lying above its original surface; at or below that level it
    // has nothing to move.
    if (street && !(m.street.STR_ELEV_ORIG(e) < m.street.STR_ELEV(e))) return;
    if (!(std::fabs(p.velocity) > static_cast<double>(OVERBANK_FLOW_MIN))) return;
    const auto unit_q = static_cast<float>(std::fabs(p.velocity * p.depth));
    if (!(unit_q > OVERBANK_FLOW_MIN)) return;
    const double slope = std::fabs(p.slope);
    if (!(slope > 0.0)) return;

    const int n = exch_fraction_count(m);
    // The fraction tables may not reach this element. The transport is then computed without size
    // classes and the source store does not limit it.
    const bool chan_fractions = n > 0 && !street && s.CHAN_SED_BED_FRACTION_VOLUME.rows() >= static_cast<std::size_t>(e);
    const bool street_fractions = n > 0 && street && s.STR_SED_EXCH_FRACTION_VOLUME.rows() >= static_cast<std::size_t>(e);
    SedSizeView sizes;
    SedResult r;
    int element = c;
    if (street) {
        SedCall call = exchange_call(m, p, SED_CALL_STREET, s.SED_EQUATION, slope);
        call.surface_area = m.street.STR_SURFACE_AREA(e);
        if (street_fractions) sizes = street_sizes(s, c, e);
        r = SEDTRAN(sed_project(m), call, street_fractions ? &sizes : nullptr);
    } else {
        SedCall call = exchange_call(m, p, SED_CALL_CHANNEL, channel_transport_equation(m, e), slope);
        call.surface_area = m.channel.CHAN_SURFACE_AREA(e);
        if (chan_fractions) sizes = channel_sizes(s, e, e);
        r = SEDTRAN(sed_project(m), call, chan_fractions ? &sizes : nullptr);
        // The channel call is booked under the channel's own grid element, not under the cell c
        // that receives the material.
        element = m.channel.CHAN_GRID_ELEMENT(e);
    }
    book_transport_call(m, element, 0, r);
    double cap = r.capacity;
    if (!(cap > 0.0)) return;
    const double dt = m.clock.DT;
    FractionRates q{};
    // The two sources keep their fractions in different tables, the street in its exchange layer
    // and the channel in its bed layer, so they are copied into one double array for
    // limit_by_store.
    std::array<double, SED_FRACTION_SLOTS> store{};
    if (chan_fractions || street_fractions) {
        for (int k = 1; k <= n; ++k) {
            store[static_cast<std::size_t>(k - 1)] = street ? s.STR_SED_EXCH_FRACTION_VOLUME(e, k)
                                                            : static_cast<double>(s.CHAN_SED_BED_FRACTION_VOLUME(e, k));
        }
        q = limit_by_store(r, std::span<const double>(store.data(), static_cast<std::size_t>(n)), n, dt, cap);
    }
    double w = cap * dt;
    const double solid = 1.0 - s.SED_POROSITY;
    const double area = m.floodplain.OVR_SURFACE_AREA(c);
    // This test stands before the first change of a bed or an account, so leaving here cannot take
    // material from one side without giving it to the other.
    if (!(solid > 0.0) || !(area > 0.0)) return;

    if (street) {
        StreetState& st = m.street;
        const double as = st.STR_SURFACE_AREA(e);
        if (!(as > 0.0)) return;
        auto drop = static_cast<float>(w / (as * solid));
        // The street is not lowered below its original surface. With a surface of 500, a porosity
        // of 0.4 and w 60 the drop is 0.2; if only 0.1 of deposit lies there, w becomes 30 and the
        // rates are halved.
        if (st.STR_ELEV(e) - drop < st.STR_ELEV_ORIG(e)) {
            drop = st.STR_ELEV(e) - st.STR_ELEV_ORIG(e);
            const double cut = static_cast<double>(drop) * solid * as;
            if (street_fractions && w > 0.0) scale(q, n, cut / w);
            w = cut;
        }
        // The whole moved volume leaves the street's account (it may turn
        // negative: net scour), so none is created on the cell.
        st.STR_SED_VOLUME(e) -= w;
        // The bulk volume taken from the street is spread over the cell: 500 x 0.1 over a cell of
        // 1000 raises it by 0.05.
        m.grid.CELL_ELEV(c) += as * static_cast<double>(drop) / area;
        st.STR_ELEV(e) -= drop;
        if (street_fractions) {
            move_fractions(s.STR_SED_EXCH_FRACTION_VOLUME.row(e), s.STR_SED_EXCH_VOLUME(e),
                           s.STR_SED_PERCENT_FINER.row(e), q, n, dt, -1.0);
        }
    } else {
        ChannelState& ch = m.channel;
        if (ch.CHAN_SHAPE(e) == EXCH_SHAPE_NATURAL) {
            // Removal is collected as a negative volume and offsets deposit still waiting for the
            // section to be reshaped.
            s.CHAN_XSEC_SED_VOLUME(e) -= w;
        } else {
            const double a = channel_bed_area(ch, e);
            const double drop = a > 0.0 ? w / a / solid : 0.0;
            float bed = static_cast<float>(ch.CHAN_BED_ELEV(e) - drop);
            const float orig = ch.CHAN_BED_ELEV_ORIG(e);
            const double limit = s.OVR_SCOURDEP.holds(c) ? s.OVR_SCOURDEP(c) : 0.0;
            if (bed < orig && limit > EXCH_SCOUR_LIMIT_MIN && limit < static_cast<double>(orig - bed)) {
                bed = static_cast<float>(orig - limit);
            }
            ch.CHAN_BED_ELEV(e) = bed;
        }
        ch.CHAN_SED_VOLUME(e) -= w;
        // The cell rises by the bulk volume, the solid volume w divided by one minus porosity,
        // while the accounts on both sides carry w itself.
        m.grid.CELL_ELEV(c) += w / (area * solid);
        if (chan_fractions) {
            move_fractions(s.CHAN_SED_BED_FRACTION_VOLUME.row(e), s.CHAN_SED_BED_VOLUME(e), s.CHAN_SED_PERCENT_FINER.row(e),
                           q, n, dt, -1.0);
        }
    }
    s.OVR_SED_VOLUME(c) += w;
    // This must follow the rise of the ground in either branch above, because it reads CELL_ELEV.
    cell_bed_change(m, c);
    if (n > 0 && s.OVR_SED_EXCH_FRACTION_VOLUME.rows() >= static_cast<std::size_t>(c)) {
        // The cell's store receives the same rates that left the source, after any cut. If the
        // source had no fraction table the rates are zero, and only the total and the shares are
        // formed again.
        move_fractions(s.OVR_SED_EXCH_FRACTION_VOLUME.row(c), s.OVR_SED_EXCH_VOLUME(c), s.OVR_SED_PERCENT_FINER.row(c), q,
                       n, dt, 1.0);
    }
}

}  // namespace

// The higher water level decides the direction, so one call moves sediment one way only, and equal
// levels move none. Ground, beds and accounts change at once, so a later call in the same step
// starts from the new levels.
void exchange_sediment(Model& m, const ExchangeSedimentPosition& p) {
    if (m.control.ISED != 1 || p.cell < 1 || p.element < 1) return;
    if (!(p.depth > 0.0)) return;
    if (p.hf > p.hc) {
        return_flow(m, p);
    } else if (p.hc > p.hf) {
        overbank_flow(m, p);
    }
}

}  // namespace rivula::sediment
