// The channel part of the output interval.
#include "output/channel_interval.h"

#include "output/bridge_outflow_lines.h"

#include <cmath>
#include <vector>

#include "channel/geometry.h"
#include "channel/xsec.h"
#include "common/record_values.h"
#include "common/table.h"
#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::output {

namespace {

using records::Layout;
using records::RecordFile;
using records::Value;

constexpr int CHANNEL_WSTIME_UNIT = 181;          // "WSTIME.OUT"
constexpr float CHINT_STEP_COUNT_MIN = 0.00001f;        // fewer steps: no averages
constexpr float NATURAL_DEPTH_MIN = 0.01f;        // shallower natural sections have no geometry
constexpr float AREA_VELOCITY_MIN = 0.01f;        // slower flow gives no area
constexpr float PERIMETER_MIN = 0.001f;           // smaller perimeter gives no radius
constexpr float ONE_SET_BREAK = 0.0001f;          // power-law break depth at or below this: one set
constexpr float UPSTREAM_DEPTH_MIN = 0.02f;       // a shallower upstream element is passed over
constexpr float HEAD_DIFF_MIN_ENGLISH = 0.01f;    // ft
constexpr float HEAD_DIFF_MIN_METRIC = 0.003f;    // m
// The summed element length must exceed this before the head difference is divided by it.
constexpr float SLOPE_LENGTH_MIN = 0.1f;
constexpr float WSTIME_WINDOW = 0.1f;             // hours around the interval time

using record_values::I;

// Energy head from bed elevation, depth and velocity head v^2 / 2g. It reads the element's current
// depth and velocity, not the interval averages. With bed 100, depth 2, velocity 8 and gravity
// 32.2 the head is 100 + 2 + 64 / 64.4, about 102.99.
double chint_element_head(const Model& m, int e) {
    const ChannelState& ch = m.channel;
    const double v = value_or_zero(ch.CHAN_VELOCITY, e);
    return static_cast<double>(value_or_zero(ch.CHAN_BED_ELEV, e)) + value_or_zero(ch.CHAN_DEPTH, e) +
           v * v / (2.0 * m.units.GRAVITY);
}

double chint_element_length(const Model& m, int e) { return static_cast<double>(value_or_zero(m.channel.CHAN_LENGTH, e)); }

// Top width and wetted perimeter of a non-natural element at depth d.
void chint_section_widths(const ChannelState& ch, int e, double d, ChannelDerivedHydraulics& h) {
    // Only the top width and the wetted perimeter are set here; a shape without a case leaves both
    // as they were.
    const double width = static_cast<double>(ch.CHAN_WIDTH(e));
    const double full = ch.CHAN_BANKFULL_DEPTH(e);
    switch (ch.CHAN_SHAPE(e)) {
        case channel::SHAPE_RECTANGLE:
            h.top_width = width;
            // Both walls are counted over the full depth, so water above bank-full needs no extra
            // term: width 10 and depth 3 give 16.
            h.wetted_perimeter = 2.0 * d + width;
            break;
        case channel::SHAPE_TRAPEZOID: {
            const float z1 = ch.CHAN_AREA_COEF(e);
            const float z2 = ch.CHAN_AREA_EXP(e);
            const float df = static_cast<float>(d);
            // Each side is the hypotenuse of the depth and its horizontal run z d. With width 10,
            // depth 4 and both slopes 0.75, each side is sqrt(16 + 9) = 5, so the perimeter below
            // bank-full is 20 and the top width 10 + 1.5 x 4 = 16.
            const float a = df * df + (z1 * df) * (z1 * df);
            const float b = df * df + (z2 * df) * (z2 * df);
            h.wetted_perimeter = width + std::sqrt(static_cast<double>(a)) + std::sqrt(static_cast<double>(b));
            if (d >= full) h.wetted_perimeter += 2.0 * (d - full);
            h.top_width = width + static_cast<double>(z1 + z2) * d;
            break;
        }
        case channel::SHAPE_POWER_LAW: {
            const double yb = static_cast<double>(ch.CHAN_BREAK_DEPTH(e));
            const double p1 = ch.CHAN_WP_COEF(e), p2 = ch.CHAN_WP_EXP(e);
            // The first set serves alone when there is no second one or when the water has not
            // risen above the break depth.
            if (ch.CHAN_BREAK_DEPTH(e) <= ONE_SET_BREAK || yb >= d) {
                h.top_width = static_cast<double>(ch.CHAN_TW_COEF(e)) * std::pow(d, static_cast<double>(ch.CHAN_TW_EXP(e)));
                // Above bank-full the power law is held at the bank-full depth and two vertical
                // walls are added: bank-full 5 and depth 6 add 2.
                h.wetted_perimeter = d <= full ? p1 * std::pow(d, p2) : p1 * std::pow(full, p2) + 2.0 * (d - full);
                break;
            }
            const float pb = static_cast<float>(p1 * std::pow(yb, p2));
            const bool above = d >= full;
            // The second set works on the depth above the break, cut off at bank-full. With break
            // 2 and bank-full 8, a depth of 5 gives d2 = 3, and a depth of 9 gives d2 = 6 plus 2
            // of wall. The perimeter adds to the first set's value at the break.
            const float d2 = static_cast<float>(above ? full - yb : d - yb);
            h.wetted_perimeter = static_cast<double>(pb) +
                                 static_cast<double>(ch.CHAN_WP_COEF2(e) * std::pow(d2, ch.CHAN_WP_EXP2(e)));
            if (above) h.wetted_perimeter += 2.0 * (d - full);
            // Unlike the perimeter, the top width comes from the second set alone, with nothing
            // carried over from the first.
            h.top_width = static_cast<double>(ch.CHAN_TW_COEF2(e) * std::pow(d2, ch.CHAN_TW_EXP2(e)));
            break;
        }
        default:
            break;
    }
}

// The energy slope and the head difference it rests on, from the element
// numbers around e.
void chint_energy_slope(const Model& m, int e, ChannelDerivedHydraulics& h) {
    const ChannelState& ch = m.channel;
    const int count = ch.CHAN_ELEMENT_COUNT;
    // A single element has no neighbour, so slope and shear stay 0.
    if (count < 2) return;
    int up = e;
    int down = e;
    // Chooses the span of elements for the slope. Element 5 of 10 normally uses 4 to 6, but 5 to 6
    // when element 4 is shallower than 0.02. The first element looks only downstream and the last
    // only upstream. Neighbours are taken by number, without regard to segment limits.
    if (e == 1) {
        down = 2;
    } else if (e == count) {
        up = e - 1;
    } else if (value_or_zero(ch.CHAN_DEPTH, e - 1) < static_cast<double>(UPSTREAM_DEPTH_MIN)) {
        down = e + 1;
    } else {
        up = e - 1;
        down = e + 1;
    }
    double length = 0.0;
    // The lengths of all elements in the span are added, both ends included: three elements of 100
    // give 300, and a head difference of 0.6 then gives a slope of 0.002.
    for (int k = up; k <= down; ++k) length += chint_element_length(m, k);
    const float head = static_cast<float>(chint_element_head(m, up) - chint_element_head(m, down));
    const float head_min = m.units.metric() ? HEAD_DIFF_MIN_METRIC : HEAD_DIFF_MIN_ENGLISH;
    // A negative head difference is also below the minimum, so an adverse gradient leaves slope
    // and shear at 0.
    if (head < head_min || !(length > static_cast<double>(SLOPE_LENGTH_MIN))) return;
    h.energy_slope = static_cast<double>(head) / length;
    // Uses the hydraulic radius already stored in h, so the radius must be set before this
    // function is called.
    h.shear = h.hydraulic_radius * m.units.WATER_UNIT_WEIGHT * h.energy_slope;
}

const Layout& chint_wstime_layout() {
    static const Layout l("( I9 F12.3 4F12.2 )");
    return l;
}

// The measured water surfaces of the element's cell near the interval time.
void chint_wstime_lines(Model& m, int cell, double wse) {
    const DriverState& d = m.driver;
    if (d.WSTIME_ON != 1) return;
    RecordFile* out = m.files.file(CHANNEL_WSTIME_UNIT);
    if (out == nullptr) return;
    const float time = static_cast<float>(m.clock.TIME);
    for (int j = 1; j <= d.WSTIME_COUNT; ++j) {
        // The whole list is scanned because a cell can have several measurements inside the
        // window; each one gets its own line and adds to the running difference.
        if (value_or_zero(d.WSTIME_NODE, j) != cell) continue;
        const float measured_time = value_or_zero(d.WSTIME_TIME, j);
        // The window is open at its ends and reaches both ways: at time 5.0 a measurement at 4.95
        // counts and one at 5.2 does not.
        if (!(std::fabs(time - measured_time) < WSTIME_WINDOW)) continue;
        const float measured = value_or_zero(d.WSTIME_WSE, j);
        const float diff = measured - static_cast<float>(wse);
        // One signed total serves all cells, so measurements above and below the computed surface
        // offset each other.
        m.channel.WSTIME_CUM_DIFF += diff;
        out->write(chint_wstime_layout(), {I(cell), Value(m.clock.TIME), Value(measured), Value(wse), Value(diff),
                                     Value(m.channel.WSTIME_CUM_DIFF)});
    }
}

// Averages of one element over the interval. The zero defaults are what an interval without
// accepted steps reports, and conc stays 0 unless MUD is 1.
struct IntervalAverages {
    float depth = 0.0f;
    float velocity = 0.0f;
    double q = 0.0;
    double wse = 0.0;
    double conc = 0.0;
};

IntervalAverages interval_averages(const Model& m, int e) {
    const ChannelState& ch = m.channel;
    IntervalAverages a;
    const float n = static_cast<float>(m.driver.INTERVAL_STEP_COUNT);
    // Returning here avoids a division by zero when no step was accepted.
    if (!(n > CHINT_STEP_COUNT_MIN)) return a;
    a.depth = static_cast<float>(ch.CHAN_DEPTH_SUM(e)) / n;
    a.velocity = static_cast<float>(ch.CHAN_VELOCITY_SUM(e)) / n;
    a.q = ch.CHAN_Q_SUM(e) / static_cast<double>(n);
    a.wse = ch.CHAN_WSE_SUM(e) / static_cast<double>(n);
    if (m.control.MUD == 1) a.conc = value_or_zero(ch.CHAN_CONC_SUM, e) / static_cast<double>(n);
    return a;
}

// The interval maxima of the element (strict, signed).
void interval_maxima(Model& m, int e, const IntervalAverages& a) {
    ChannelState& ch = m.channel;
    const double time = m.clock.TIME;
    // An equal discharge keeps the earlier time, and reverse flow of -50 does not replace a
    // maximum of 10.
    if (a.q > ch.CHAN_MAX_Q(e)) {
        ch.CHAN_MAX_Q(e) = a.q;
        ch.MAX_CHAN_Q_TIME(e) = time;
        if (ch.CHAN_TIME_TO_PEAK.holds(e)) {
            // The time to peak counts from ARRIVAL_TIME_REF and is rounded to single precision
            // before it is stored, while MAX_CHAN_Q_TIME keeps the full clock time.
            ch.CHAN_TIME_TO_PEAK(e) = static_cast<double>(static_cast<float>(time - m.output.ARRIVAL_TIME_REF));
        }
    }
    if (a.wse > ch.MAX_CHAN_STAGE(e)) {
        ch.MAX_CHAN_STAGE(e) = a.wse;
        ch.MAX_CHAN_STAGE_TIME(e) = time;
    }
}

void hychan_record(Model& m, int cell, const IntervalAverages& a, const ChannelDerivedHydraulics& h) {
    RecordFile* out = m.files.file(HYCHAN_TMP_UNIT);
    if (out == nullptr) return;
    const double depth = static_cast<double>(a.depth);
    // Water surface and depth come from the averages, but discharge and velocity come from h,
    // where they may have been set to 0. A MUD value other than 0 or 1 writes no record.
    if (m.control.MUD == 0) {
        out->write_list({I(0), I(cell), Value(a.wse), Value(depth), Value(h.v), Value(h.q), Value(h.froude),
                         Value(h.area), Value(h.wetted_perimeter), Value(h.hydraulic_radius), Value(h.top_width),
                         Value(h.width_depth), Value(h.energy_slope), Value(h.shear), Value(h.surface_area)});
    } else if (m.control.MUD == 1) {
        out->write_list({I(0), I(cell), Value(a.wse), Value(depth), Value(h.v), Value(h.q), Value(h.froude),
                         Value(a.conc)});
    }
}

// Must run after the averages have been taken; sums left standing would be counted again in the
// next interval.
void chint_clear_sums(ChannelState& ch, int e, bool mud) {
    ch.CHAN_Q_SUM(e) = 0.0;
    ch.CHAN_DEPTH_SUM(e) = 0.0;
    ch.CHAN_VELOCITY_SUM(e) = 0.0;
    ch.CHAN_WSE_SUM(e) = 0.0;
    if (mud && ch.CHAN_CONC_SUM.holds(e)) ch.CHAN_CONC_SUM(e) = 0.0;
}

// One element of the pass.
void chint_element_interval(Model& m, RecordFile* base, const BaseOutSwitches& s, int cell, int e) {
    ChannelState& ch = m.channel;
    const IntervalAverages a = interval_averages(m, e);
    // Without accepted steps the averages are all 0, and a stage of 0 could replace a valid
    // negative maximum.
    if (m.driver.INTERVAL_STEP_COUNT > 0) interval_maxima(m, e, a);
    ChannelDerivedHydraulics h;
    // Set beforehand so that an element skipped below still records its average discharge and
    // velocity, with the derived values at 0.
    h.q = a.q;
    h.v = static_cast<double>(a.velocity);
    const bool outflow = value_or_zero(ch.CHAN_OUTFLOW_FLAG, e) == 1;
    // The test uses the current depth, not the average. The average passed on may therefore still
    // be below the minimum, which is why channel_derived_hydraulics tests its depth again.
    if (!outflow && !(ch.CHAN_DEPTH(e) < static_cast<double>(m.driver.HYDRAULIC_DEPTH_MIN))) {
        ChannelRow row;
        row.cell = cell;
        row.wse = a.wse;
        row.depth = static_cast<double>(a.depth);
        row.velocity = static_cast<double>(a.velocity);
        row.discharge = a.q;
        row.bed_change = value_or_zero(ch.CHAN_SED_BED_CHANGE, e);
        row.conc = value_or_zero(ch.CHAN_SED_CONC, e);
        base_channel_row(base, s, row);
        h = channel_derived_hydraulics(m, e, static_cast<double>(a.depth), a.q, static_cast<double>(a.velocity));
    }
    hychan_record(m, cell, a, h);
    chint_wstime_lines(m, cell, a.wse);
    chint_clear_sums(ch, e, m.control.MUD == 1);
}

}  // namespace

// Works in a fixed order: widths, area, hydraulic radius, Froude number, then slope and shear.
// Each step reads what earlier ones left in h, and a step whose condition fails leaves its fields
// at 0.
ChannelDerivedHydraulics channel_derived_hydraulics(const Model& m, int e, double depth, double q, double v) {
    const ChannelState& ch = m.channel;
    ChannelDerivedHydraulics h;
    h.q = q;
    h.v = v;
    const double d = depth;
    const double hmin = static_cast<double>(m.driver.HYDRAULIC_DEPTH_MIN);
    const bool natural = ch.CHAN_SHAPE(e) == channel::SHAPE_NATURAL;
    if (natural) {
        // A natural section has its own limit here, independent of HYDRAULIC_DEPTH_MIN, and takes
        // its area from the section as well as its widths.
        if (d >= static_cast<double>(NATURAL_DEPTH_MIN)) {
            const channel::SectionGeometry g = channel::XSECALC(ch, e, d, 1);
            h.area = g.area;
            h.wetted_perimeter = g.wp;
            h.top_width = g.tw;
        }
    } else if (d >= hmin) {
        chint_section_widths(ch, e, d, h);
    }
    if (d >= hmin) {
        if (!natural) {
            if (std::fabs(v) > static_cast<double>(AREA_VELOCITY_MIN)) {
                // A discharge of 60 at velocity 3 gives an area of 20; the absolute value keeps it
                // positive when the signs differ.
                h.area = std::fabs(q / v);
            } else {
                h.q = 0.0;
                h.v = 0.0;
            }
        }
        if (h.wetted_perimeter > static_cast<double>(PERIMETER_MIN)) h.hydraulic_radius = std::fabs(h.area / h.wetted_perimeter);
        h.surface_area = static_cast<double>(ch.CHAN_LENGTH(e)) * h.top_width;
        h.width_depth = h.top_width / d;
    }
    // Reads h.v rather than v, so an element whose velocity was set to 0 above also gets a Froude
    // number of 0.
    if (d > hmin) h.froude = static_cast<float>(std::fabs(h.v) / std::sqrt(m.units.GRAVITY * d));
    // Comes last because the shear needs the hydraulic radius.
    chint_energy_slope(m, e, h);
    return h;
}

ChannelReportLines channel_report_lines(const Model& m) {
    ChannelReportLines lines;
    const InflowState& in = m.inflow;
    const ChannelState& ch = m.channel;
    for (int i = 1; i <= in.CHAN_INFLOW_COUNT; ++i) {
        const int node = value_or_zero(in.CHAN_INFLOW_NODE, i);
        const int kind = value_or_zero(in.CHAN_INFLOW_KIND, i);
        if (kind == INFLOW_TYPE_WITHDRAWAL || kind == INFLOW_TYPE_WITHDRAWAL_2) {
            // Withdrawal discharge is kept by channel element, so the node is mapped to its
            // element first; inflow values are read by the list index i instead.
            const int e = value_or_zero(ch.CHAN_ELEMENT_OF_CELL, node);
            lines.withdrawal.push_back({node, value_or_zero(ch.CHAN_WITHDRAWAL_Q, e), 0.0});
        } else {
            lines.inflow.push_back({node, value_or_zero(in.CHAN_INFLOW_Q, i), value_or_zero(in.CHAN_INFLOW_CONC, i)});
        }
    }
    const OutflowState& out = m.outflow;
    for (int k = 1; k <= out.CHAN_OUTFLOW_COUNT; ++k) {
        const int cell = value_or_zero(out.KOUT, k);
        const int e = value_or_zero(ch.CHAN_ELEMENT_OF_CELL, cell);
        lines.outflow.push_back({cell, value_or_zero(ch.CHAN_DISCHARGE, e), false});
    }
    // Marks only the lines already in the list, so it has to follow the loop that adds them with
    // the flag false.
    mark_bridge_outflow_lines(m, lines.outflow);
    return lines;
}

void channel_element_pass(Model& m, RecordFile* base, const BaseOutSwitches& s) {
    ChannelState& ch = m.channel;
    const int count = ch.CHAN_ELEMENT_COUNT;
    if (count <= 0 || ch.ICHNSEG <= 0) return;
    if (ch.CHAN_Q_SUM.size() < static_cast<std::size_t>(count)) return;  // the routing tables are not sized
    int k = 0;
    // k counts positions through all segments and is not reset, so the test against count also
    // ends the pass when the segment counts exceed the element total.
    for (int seg = 1; seg <= ch.ICHNSEG && k < count; ++seg) {
        if (ch.ICHNSEG > 1) base_channel_segment(base, s, seg);
        const int elements = value_or_zero(ch.CHAN_SEG_ELEMENT_COUNT, seg);
        for (int n = 1; n <= elements && k < count; ++n) {
            ++k;
            const int cell = value_or_zero(ch.CHAN_GRID_ELEMENT, k);
            // The position k leads to a grid element, and that to the element number e by which
            // the sums and maxima are indexed.
            const int e = value_or_zero(ch.CHAN_ELEMENT_OF_CELL, cell);
            // A cell without a valid element is passed over before any table is indexed with it; k
            // has already advanced, so the following elements keep their places.
            if (e < 1 || e > count) continue;
            chint_element_interval(m, base, s, cell, e);
        }
    }
}

}  // namespace rivula::output
