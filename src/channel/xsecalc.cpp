// XSECALC: the flow area, wetted perimeter and top width of a natural element
// at a depth. Mode 0 integrates over the section's points between the tops of
// bank (the channel set-up); mode 1 interpolates in the element's depth table
// (the run). Above bank full both extend the section with vertical walls at
// the tops of bank. A pure function of the tables: results are returned.
#include <cmath>

#include "channel/xsec.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

constexpr double LEVEL_MATCH = 0.001;       // a depth this close to a level takes its values
constexpr double INTEGRATED_ABOVE = 0.01;   // integration mode integrates up to this above bank full
constexpr float VERTICAL_STEP = 0.001f;     // a station change this small is a vertical step

SectionGeometry above_bankfull(const ChannelState& ch, int e, double depth) {
    const double full = ch.CHAN_BANKFULL_DEPTH(e);
    const double width = ch.CHAN_WIDTH(e);
    const double bed = ch.CHAN_BED_ELEV(e);
    SectionGeometry g;
    g.area = (depth - full) * width + ch.XSEC_BANKFULL_AREA(e);
    g.wp = ch.XSEC_BANKFULL_WP(e) + (bed + depth - ch.CHAN_BANKEL_LEFT(e)) + (bed + depth - ch.CHAN_BANKEL_RIGHT(e));
    g.tw = width;
    return g;
}

SectionGeometry lerp(const SectionGeometry& a, const SectionGeometry& b, double f) {
    return {a.area + (b.area - a.area) * f, a.wp + (b.wp - a.wp) * f, a.tw + (b.tw - a.tw) * f};
}

SectionGeometry from_table(const ChannelState& ch, int e, double depth) {
    const int levels = ch.XSEC_TABLE_LEVELS.holds(e) ? ch.XSEC_TABLE_LEVELS(e) : 0;
    if (levels < 1 || depth <= 0.0) return {};
    if (depth >= ch.CHAN_BANKFULL_DEPTH(e)) return above_bankfull(ch, e, depth);
    auto level = [&](int m) {
        return SectionGeometry{ch.XSEC_TABLE_AREA(e, m), ch.XSEC_TABLE_WP(e, m), ch.XSEC_TABLE_TOPWIDTH(e, m)};
    };
    for (int m = 1; m <= levels; ++m) {
        const double d = ch.XSEC_TABLE_DEPTH(e, m);
        if (std::fabs(depth - d) < LEVEL_MATCH) return level(m);
        if (m == 1 && depth < d) return lerp(SectionGeometry{}, level(1), depth / d);
        if (m > 1) {
            const double below = ch.XSEC_TABLE_DEPTH(e, m - 1);
            if (depth > below && depth <= d) return lerp(level(m - 1), level(m), (depth - below) / (d - below));
        }
    }
    const double last = ch.XSEC_TABLE_DEPTH(e, levels);
    const double full = ch.CHAN_BANKFULL_DEPTH(e);
    if (depth > last && full > last) {
        const SectionGeometry bank{ch.XSEC_BANKFULL_AREA(e), ch.XSEC_BANKFULL_WP(e), ch.CHAN_WIDTH(e)};
        return lerp(level(levels), bank, (depth - last) / (full - last));
    }
    return {};
}

SectionGeometry integrate(const ChannelState& ch, int e, double depth) {
    if (depth >= ch.CHAN_BANKFULL_DEPTH(e) && std::fabs(depth - ch.CHAN_BANKFULL_DEPTH(e)) > INTEGRATED_ABOVE) {
        return above_bankfull(ch, e, depth);
    }
    const int b = ch.CHAN_XSEC_NUMBER(e);
    if (!ch.XSEC_LEFT_BANK_POINT.holds(b)) return {};
    const int left = ch.XSEC_LEFT_BANK_POINT(b);
    const int right = ch.XSEC_RIGHT_BANK_POINT(b);
    if (left < 1 || right < left + 1) return {};
    const float zt = ch.XSEC_SECTION_THALWEG_ELEV(b);
    const double d = depth;
    SectionGeometry g;
    for (int i = left + 1; i <= right; ++i) {
        const float u = ch.XSEC_ELEV(b, i - 1) - zt;
        const float l = ch.XSEC_ELEV(b, i) - zt;
        const float dx = ch.XSEC_STATION(b, i) - ch.XSEC_STATION(b, i - 1);
        g.tw += dx;
        if (u > d && l > d) continue;
        if (d > u && d > l) {  // submerged
            g.area += (2.0 * d - u - l) * 0.5 * dx;
            g.wp += std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(l - u) * (l - u));
            continue;
        }
        // One end out of the water: `low` is the wet end, `high` the dry one.
        const bool left_dry = u >= d && d > l;
        const bool right_dry = l >= d && d > u;
        if (!left_dry && !right_dry) continue;  // one end exactly at the surface, the other above
        const float low = left_dry ? l : u;
        const float high = left_dry ? u : l;
        const double wet_height = d - low;
        if (dx <= VERTICAL_STEP) {
            g.wp += wet_height;
            continue;
        }
        const float slope = (high - low) / dx;
        const float w = static_cast<float>(wet_height / slope);
        g.area += wet_height * 0.5 * w;
        g.wp += std::sqrt(static_cast<double>(w) * w + wet_height * wet_height);
    }
    return g;
}

}  // namespace

SectionGeometry XSECALC(const ChannelState& ch, int element, double depth, int mode) {
    if (!ch.CHAN_BANKFULL_DEPTH.holds(element)) return {};
    if (mode == 0) return integrate(ch, element, depth);
    if (mode == 1) return from_table(ch, element, depth);
    return {};
}

}  // namespace rivula::channel
