// Sediment transport along a channel link in a sediment-transport run.
#include <algorithm>
#include <array>
#include <cmath>

#include "common/directions.h"
#include "model/model.h"
#include "sediment/channel_sediment.h"
#include "sediment/transport_calls.h"

namespace rivula::sediment {

namespace {

// Unit discharge at or below which a link carries no sediment (both unit systems).
constexpr float LINK_UNIT_Q_MIN = 0.1f;
// Deposit on a rigid bed below which the element gives no sediment, ft3 or m3.
constexpr double RIGID_DEPOSIT_MIN = 0.01;

int flag_at(const Table<int>& t, int i) { return t.holds(i) ? t(i) : 0; }

// Channel bed within the freeboard of its bank top at grid element g.
bool within_freeboard(const SedimentState& s, int g) { return flag_at(s.SED_CELL_FREEBOARD, g) == SED_FREEBOARD_STATE; }

// A rigid bed with no deposit left on it gives no sediment.
bool exhausted_rigid_bed(const Model& m, int e, int g) {
    const SedimentState& s = m.sediment;
    return flag_at(s.CHAN_RIGID_BED, e) == 1 && flag_at(s.SED_CELL_BED_STATE, g) == 1 &&
           m.channel.CHAN_SED_VOLUME(e) < RIGID_DEPOSIT_MIN;
}

bool channel_fractions(const Model& m) {
    const SedimentState& s = m.sediment;
    return s.SED_SIZE_FRACTION_SWITCH == 1 && s.SED_FRACTION_COUNT >= 1 && s.CHAN_SED_FRACTION_Q.extent1() > 0;
}

// Capacity of the link's flow (zero when no call is made).
SedResult link_capacity(Model& m, int g1, int g2, int U, int D, const ChannelLinkFlow& f) {
    const ChannelState& ch = m.channel;
    const SedimentState& s = m.sediment;
    SedResult none;
    const int seg = ch.CHAN_SEGMENT_NO.holds(U) ? ch.CHAN_SEGMENT_NO(U) : 0;
    const float seg_slope = ch.CHAN_SEGMENT_SLOPE.holds(seg) ? ch.CHAN_SEGMENT_SLOPE(seg) : 0.0f;
    const float expected = 0.5f * seg_slope * (ch.CHAN_LENGTH(D) + ch.CHAN_LENGTH(U));
    const float h = ch.CHAN_BED_ELEV(U) - ch.CHAN_BED_ELEV(D);
    if (h < 0.0f && -h > expected) return none;  // the bed rises more than the segment lets it
    if (!(f.ws_slope > 0.0f)) return none;
    const auto unit_q = static_cast<float>(std::fabs(f.velocity * f.depth));
    const int report = s.SED_REPORT_IN_CHANNEL == 1 ? s.SED_REPORT_ELEMENT : 0;
    const int report_call = report != 0 && (g2 == report || g1 == report) ? report : 0;
    if (!(unit_q > LINK_UNIT_Q_MIN)) return none;

    // The sizes of the element the sediment comes from (upwind).
    const int size_element = f.velocity > 0.0 ? U : D;
    SedCall call;
    call.kind = SED_CALL_CHANNEL;
    call.equation = channel_transport_equation(m, U);
    call.manning_n = static_cast<float>(f.n);
    call.velocity = std::fabs(f.velocity);
    call.depth = f.depth;
    call.width = f.width;
    call.slope = static_cast<double>(f.ws_slope);
    call.woo_parameter = s.CHAN_SED_COEF.holds(U) ? s.CHAN_SED_COEF(U) : s.OVR_SED_COEF;
    call.gradation = s.SED_GRADATION;
    call.surface_area = ch.CHAN_SURFACE_AREA(size_element);
    call.report = report_call == g1;
    call.woo_cap = s.SED_WOO_WARNING_COUNT <= 0;
    SedSizeView sizes;
    const bool fractions = channel_fractions(m);
    if (fractions) sizes = channel_sizes(s, size_element, U);
    SedResult r = SEDTRAN(sed_project(m), call, fractions ? &sizes : nullptr);
    r.called = true;
    book_transport_call(m, g1, report_call, r);
    return r;
}

// The most a supplier without a transport equation passes in a step: what it
// holds. Returns the factor its discharges are scaled by.
double supply_limit_factor(const Model& m, int supplier, double total) {
    if (channel_bed_movable(m, supplier) || !(total > 0.0)) return 1.0;
    const double most = std::max(0.0, m.channel.CHAN_SED_VOLUME(supplier)) / m.clock.DT;
    return total > most ? most / total : 1.0;
}

}  // namespace

bool channel_bed_movable(const Model& m, int e) {
    const ChannelState& ch = m.channel;
    return ch.CHAN_ISEDN.holds(e) && ch.CHAN_ISEDN(e) >= 1;
}

int channel_transport_equation(const Model& m, int e) {
    const int own = flag_at(m.sediment.CHAN_ISEDN, e);
    if (own >= 1) return own;
    return channel_bed_movable(m, e) ? m.sediment.SED_EQUATION : 0;
}

void channel_link_transport(Model& m, int g1, int g2, int U, int D, int k, const ChannelLinkFlow& f) {
    ChannelState& ch = m.channel;
    SedimentState& s = m.sediment;
    const auto floor = static_cast<double>(m.driver.HYDRAULIC_DEPTH_MIN);
    if (ch.CHAN_DEPTH(U) <= floor || std::fabs(f.velocity) <= floor) return;
    const SedResult r = link_capacity(m, g1, g2, U, D, f);
    const bool downstream = f.q > 0.0;
    const int supplier = downstream ? U : D;
    const int supplier_cell = downstream ? g1 : g2;
    const int receiver_cell = downstream ? g2 : g1;
    if (within_freeboard(s, receiver_cell) || exhausted_rigid_bed(m, supplier, supplier_cell)) return;
    const int back = opposite_direction(k);
    const double sign = downstream ? -1.0 : 1.0;  // at (U, k): leaving U is negative

    if (!channel_fractions(m)) {
        const double q = r.capacity * supply_limit_factor(m, supplier, r.capacity);
        ch.CHAN_SED_FLUX_DIR(U, k) = sign * q;
        return;
    }
    const double dt = m.clock.DT;
    const int n = std::min(s.SED_FRACTION_COUNT, SED_FRACTION_SLOTS);
    std::array<double, SED_FRACTION_SLOTS> q{};
    double total = 0.0;
    for (int i = 1; i <= n; ++i) {
        if (s.CHAN_SED_FRACTION_BLOCKED(supplier, i) != 0) continue;
        double qi = std::max(0.0, r.fraction_capacity[static_cast<std::size_t>(i - 1)]);
        if (downstream) {
            // Flow downstream takes no more than U's exchange layer holds; an
            // overdrawn layer gives nothing.
            const double v = s.CHAN_SED_EXCH_FRACTION_VOLUME(U, i);
            if (v < 0.0) {
                qi = 0.0;
            } else if (dt * qi > v) {
                qi = v / dt;
            }
        }
        q[static_cast<std::size_t>(i - 1)] = qi;
        total += qi;
    }
    const double scale = supply_limit_factor(m, supplier, total);
    double flux = 0.0;
    for (int i = 1; i <= n; ++i) {
        if (s.CHAN_SED_FRACTION_BLOCKED(supplier, i) != 0) continue;
        const double qi = q[static_cast<std::size_t>(i - 1)] * scale;
        s.CHAN_SED_FRACTION_Q(U, k, i) = sign * qi;
        s.CHAN_SED_FRACTION_Q(D, back, i) = -sign * qi;
        flux += sign * qi;
        if (downstream) flux = static_cast<double>(static_cast<float>(flux));
    }
    ch.CHAN_SED_FLUX_DIR(U, k) = flux;
}

void channel_fraction_net_volume(Model& m, int e) {
    SedimentState& s = m.sediment;
    if (m.control.ISED != 1 || !channel_fractions(m) || s.CHAN_SED_FRACTION_VOLUME.rows() < static_cast<std::size_t>(e)) return;
    const double dt = m.clock.DT;
    const int n = std::min(s.SED_FRACTION_COUNT, SED_FRACTION_SLOTS);
    for (int i = 1; i <= n; ++i) {
        double q = 0.0;
        for (int k = 1; k <= 8; ++k) q += s.CHAN_SED_FRACTION_Q(e, k, i);
        s.CHAN_SED_FRACTION_VOLUME(e, i) += static_cast<double>(static_cast<float>(dt * q));
    }
}

void clear_channel_fraction_step(Model& m) {
    if (m.control.ISED != 1) return;
    SedimentState& s = m.sediment;
    s.CHAN_SED_FRACTION_Q.fill(0.0);
    s.CHAN_SED_FRACTION_VOLUME.fill(0.0);
}

}  // namespace rivula::sediment
