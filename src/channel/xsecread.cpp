// XSECREAD and XAREAREG: the analysis of the section of one natural element.
//
// The thalweg is the first lowest point; the tops of bank are the highest
// points left and right of it (the first of equal highest points). The
// bank-full depth is measured to the higher top of bank. A lowest point at an
// end of the section is a data error (no thalweg); a point beyond the right
// top of bank that rises again more than 30 ft (10 m) away is a possible
// island (a warning).
//
// The depth table has 10, 20, 40 or 50 levels by the bank-full depth; the
// lower top of bank gets a vertical wall up to the higher one. Heights and
// widths are single-precision values that enter double-precision sums.
#include <algorithm>
#include <cmath>
#include <vector>

#include "channel/channel_reader.h"
#include "channel/xsec.h"
#include "common/depth_levels.h"
#include "common/record_checks.h"

namespace rivula::channel {

namespace {

using records::Layout;
using records::Value;

constexpr float ISLAND_DISTANCE_FT = 30.0f;
constexpr float ISLAND_DISTANCE_M = 10.0f;
constexpr float END_POINT_TOLERANCE = 0.001f;
constexpr float LEAST_WIDTH = 0.1f;

const Layout& no_thalweg_layout() {
    static const Layout l(
        R"(( / 2X "IN THE XSEC.DAT FILE - CROSS SECTION NUMBER: " 1X I9 " HAS NO THALWEG. THE THALWEG IS THE RIGHT OR LEFT BANK ELEVATION" ))");
    return l;
}
const Layout& island_layout() {
    static const Layout l(
        R"(( / 2X "XSEC: " 1X I9 " HAS A POTENTIAL ISLAND. ELIMINATE THE STATIONS AFTER THE RIGHT TOB THAT INCREASE IN ELEVATION OR LOWER THE ISLAND ELEVATIONS " ))");
    return l;
}
const Layout& no_width_layout() {
    static const Layout l(R"(( 2X "CROSS SECTION" I7 2X "HAS NO CROSS SECTION WIDTH" ))");
    return l;
}
const Layout& station_order_layout() {
    static const Layout l(
        R"(( 2X "X-DISTANCES ARE INAPPROPRIATE" 2X 2F12.2 2X "FOR CHANNEL CROSS SECTION: " I9 " IN THE XSEC.DAT FILE" ))");
    return l;
}
const Layout& no_flow_depth_layout() {
    static const Layout l(R"(( 2X "THE MODEL WAS UNABLE TO COMPUTE THE FLOW DEPTH FOR CHANNEL GRID ELEMENT: " I9 ))");
    return l;
}
const Layout& area_line_layout() {
    static const Layout l("( 5X I7 2X F10.2 1X F10.2 2X F10.2 )");
    return l;
}

// Area, wetted perimeter and top width of the polygon x, y at depth o above z0.
SectionGeometry integrate_polygon(const std::vector<float>& x, const std::vector<float>& y, float z0, double o) {
    SectionGeometry g;
    for (std::size_t k = 0; k + 1 < x.size(); ++k) {
        const float h_left = y[k] - z0;
        const float h_right = y[k + 1] - z0;
        const float u = x[k + 1] - x[k];
        const bool left_dry = static_cast<double>(h_left) >= o;
        const bool right_dry = static_cast<double>(h_right) >= o;
        if (left_dry && right_dry) continue;
        if (!left_dry && !right_dry) {
            g.area += (2.0 * o - h_left - h_right) * 0.5 * u;
            g.tw += u;
            const float dy = y[k] - y[k + 1];
            g.wp += std::sqrt(u * u + dy * dy);
            continue;
        }
        const float h_wet = left_dry ? h_right : h_left;
        const float h_dry = left_dry ? h_left : h_right;
        const float wet_height = static_cast<float>(o - static_cast<double>(h_wet));
        if (u == 0.0f) {  // a vertical wall: only its wet height
            g.wp += wet_height;
            continue;
        }
        const float slope = (h_dry - h_wet) / u;
        const float wet_width = wet_height / slope;
        g.area += static_cast<double>(wet_width) * (0.5 * wet_height);
        g.tw += wet_width;
        g.wp += std::sqrt(1.0 / (static_cast<double>(slope) * slope) + 1.0) * wet_height;
    }
    return g;
}

}  // namespace

Flow XAREAREG(Model& m, int section, int left, int right, float z0, float top, int element) {
    ChannelState& ch = m.channel;
    const int levels = depth_table_levels(ch.CHAN_BANKFULL_DEPTH(element), m.units.metric());
    ch.XSEC_TABLE_LEVELS(element) = levels;

    // The polygon from the left to the right top of bank, with a wall at the lower one.
    std::vector<float> x;
    std::vector<float> y;
    for (int p = left; p <= right; ++p) {
        const float s = ch.XSEC_STATION(section, p);
        const float e = ch.XSEC_ELEV(section, p);
        if (p == left && top > e) {
            x.push_back(s);
            y.push_back(top);
        }
        x.push_back(s);
        y.push_back(e);
        if (p == right && top > e) {
            x.push_back(s);
            y.push_back(top);
        }
    }
    const float highest = *std::max_element(y.begin(), y.end());
    ch.CHAN_BANKFULL_DEPTH(element) = static_cast<double>(highest) - static_cast<double>(z0);

    // Stations must not decrease between the outer tops of bank.
    const int n = static_cast<int>(x.size());
    int thalweg = 0;
    for (int k = 0; k < n; ++k) {
        if (y[k] <= z0) thalweg = k;
    }
    int first = 0;
    for (int k = 0; k <= thalweg; ++k) {
        if (y[k] >= top) first = k;
    }
    int last = thalweg;
    for (int k = thalweg; k < n; ++k) {
        if (y[k] >= top) last = k;
    }
    for (int k = std::max(first, 1); k <= last; ++k) {
        if (x[k] >= x[k - 1]) continue;
        auto& chk = m.input.check;
        const Flow f = chk.error(Severity::end_of_program, station_order_layout(),
                                 {Value(x[k - 1]), Value(x[k]), int_value(element)},
                                 DebugNote{element, CHAN_CODE, "X-distances are inappropriate for a channel cross section",
                                           true});
        if (m.control.LGPLOT == 0) chk.write(no_flow_depth_layout(), {int_value(element)});
        return f;
    }

    const double step = ch.CHAN_BANKFULL_DEPTH(element) / levels;
    double depth = 0.0;
    for (int level = 1; level <= levels; ++level) {
        depth += step;
        const SectionGeometry g = integrate_polygon(x, y, z0, depth);
        ch.XSEC_TABLE_DEPTH(element, level) = depth;
        ch.XSEC_TABLE_AREA(element, level) = g.area;
        ch.XSEC_TABLE_WP(element, level) = g.wp;
        ch.XSEC_TABLE_TOPWIDTH(element, level) = g.tw;
    }
    return Flow::go_on;
}

Flow XSECREAD(Model& m, int section, int element, int grid) {
    ChannelState& ch = m.channel;
    auto& chk = m.input.check;
    const int n = ch.XSEC_POINT_COUNT(section);
    auto s = [&](int i) { return ch.XSEC_STATION(section, i); };
    auto y = [&](int i) { return ch.XSEC_ELEV(section, i); };
    const float island = m.units.metric() ? ISLAND_DISTANCE_M : ISLAND_DISTANCE_FT;

    int thalweg = 1;
    for (int i = 2; i <= n; ++i) {
        if (y(i) < y(thalweg)) thalweg = i;
    }
    const float z0 = y(thalweg);
    ch.XSEC_SECTION_THALWEG_ELEV(section) = z0;
    ch.XSEC_SECTION_THALWEG_ELEV_ORIG(section) = z0;
    if (std::fabs(z0 - y(1)) < END_POINT_TOLERANCE || std::fabs(z0 - y(n)) < END_POINT_TOLERANCE) {
        chk.error(Severity::warning, no_thalweg_layout(), {int_value(section)},
                  DebugNote{section, CHAN_CODE, "Cross section has no thalweg", true});
        m.input.INPUT_STATUS = INPUT_DATA_ERROR;
        return Flow::go_on;
    }

    int left = 1;
    for (int i = 2; i <= thalweg; ++i) {
        if (y(i) > y(left)) left = i;
    }
    int right = thalweg;
    for (int i = thalweg + 1; i <= n; ++i) {
        if (y(i) > y(right)) right = i;
    }
    const float zl = y(left);
    const float zr = y(right);
    const float top = std::max(zl, zr);
    ch.XSEC_LEFT_BANK_POINT(section) = left;
    ch.XSEC_RIGHT_BANK_POINT(section) = right;
    ch.CHAN_BANKFULL_DEPTH(element) = static_cast<double>(top - z0);

    for (int i = std::max(right, 2); i <= n; ++i) {
        if (y(i) > y(i - 1) && s(i) - s(right) > island) {
            chk.write(island_layout(), {int_value(section)});
            if (m.input.INPUT_STATUS != INPUT_DATA_ERROR) m.input.INPUT_STATUS = INPUT_REVIEW_WARNINGS;
            break;
        }
    }

    if (ch.CHAN_BANK_CODE(element) == 2) {
        ch.CHAN_BANKEL_LEFT(element) = zl;
        ch.CHAN_BANKEL_RIGHT(element) = zr;
    }
    const float width = s(right) - s(left);
    ch.CHAN_WIDTH(element) = width;
    if (width < LEAST_WIDTH) {
        channel_error(m, no_width_layout(), {int_value(section)}, grid, "Cross section has no cross section width");
    }

    if (auto f = XAREAREG(m, section, left, right, z0, top, element); f != Flow::go_on) return f;
    const SectionGeometry full = XSECALC(ch, element, ch.CHAN_BANKFULL_DEPTH(element), 0);
    ch.XSEC_BANKFULL_AREA(element) = full.area;
    ch.XSEC_BANKFULL_WP(element) = full.wp;
    if (auto* f = m.files.file(XSECAREA_UNIT)) {
        f->write(area_line_layout(),
                 {int_value(grid), Value(full.area), Value(ch.CHAN_WIDTH(element)), Value(full.wp)});
    }
    return Flow::go_on;
}

}  // namespace rivula::channel
