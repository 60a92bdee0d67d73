// BRIDGE_XSECALC and BRIDGE_XSECALCB: area, wetted perimeter and top width of
// the approach and the constricted section of a bridge at a depth.
//
// During a bridge's set-up (BRIDGE_TABLE_MODE 0) they integrate over the
// section's points between its boundaries; the constricted section lowers the
// bed points above the low chord to it first, so that the section under the deck
// ends at the low chord. During the run (mode 1) they interpolate the depth
// table; above the table top the area grows by the bridge opening width per unit
// of depth and the wetted perimeter by the two wall heights above the tops.
#include <algorithm>
#include <cmath>

#include "structures/bridge.h"

namespace rivula::structures {

namespace {

constexpr double LEVEL_TOLERANCE = 0.001;
constexpr float VERTICAL_WIDTH = 0.001f;

// Depth table and table-top values of one section.
struct TableView {
    const Table2<double>& depth;
    const Table2<double>& area;
    const Table2<double>& wp;
    const Table2<double>& topwidth;
    int levels;
    double full_depth, full_area, full_wp, full_topwidth;
};

BridgeSection interpolate(const BridgeState& br, int b, const TableView& t, double d, double zl, double zr) {
    BridgeSection g;
    const double cn_width = br.BRIDGE_CN_WIDTH(b);
    if (d >= t.full_depth) {
        const double zb = br.BRIDGE_BED_ELEV(b);
        g.area = t.full_area + (d - t.full_depth) * cn_width;
        g.wp = t.full_wp + (d + zb - zl) + (d + zb - zr);
        g.topwidth = t.full_topwidth;
        return g;
    }
    const int n = t.levels;
    for (int i = 1; i <= n; ++i) {
        const double level = t.depth(b, i);
        if (std::fabs(d - level) < LEVEL_TOLERANCE) return {t.area(b, i), t.wp(b, i), t.topwidth(b, i)};
        if (i == 1 && d < level) {
            const double f = level > 0.0 ? d / level : 0.0;
            return {t.area(b, 1) * f, t.wp(b, 1) * f, t.topwidth(b, 1) * f};
        }
        if (i > 1 && t.depth(b, i - 1) < d && d <= level) {
            const double lo = t.depth(b, i - 1);
            const double f = (d - lo) / (level - lo);
            return {t.area(b, i - 1) + f * (t.area(b, i) - t.area(b, i - 1)),
                    t.wp(b, i - 1) + f * (t.wp(b, i) - t.wp(b, i - 1)),
                    t.topwidth(b, i - 1) + f * (t.topwidth(b, i) - t.topwidth(b, i - 1))};
        }
    }
    if (n >= 1 && d > t.depth(b, n) && t.full_depth > t.depth(b, n)) {
        const double lo = t.depth(b, n);
        const double f = (d - lo) / (t.full_depth - lo);
        return {t.area(b, n) + f * (t.full_area - t.area(b, n)), t.wp(b, n) + f * (t.full_wp - t.wp(b, n)),
                t.topwidth(b, n) + f * (cn_width - t.topwidth(b, n))};
    }
    return g;
}

// Integration over the points from the left to the right boundary; with
// `low_chord` the points above it are lowered to it in the stored section.
BridgeSection integrate(BridgeState& br, int b, bool constricted, double d) {
    BridgeSection g;
    const int left = constricted ? br.BRIDGE_CN_LEFT_POINT(b) : br.BRIDGE_UP_LEFT_POINT(b);
    const int right =
        std::min(constricted ? br.BRIDGE_CN_RIGHT_POINT(b) : br.BRIDGE_UP_RIGHT_POINT(b), br.BRIDGE_XSEC_POINT_COUNT(b));
    if (right < left || left < 1) return g;
    const double z0 = constricted ? br.BRIDGE_CN_THALWEG_ELEV(b) : br.BRIDGE_UP_THALWEG_ELEV(b);
    Table2<float>& z = constricted ? br.BRIDGE_XSEC_CN_ELEV : br.BRIDGE_XSEC_UP_ELEV;
    const double lc = br.BRIDGE_LOW_CHORD_ELEV(b);
    auto lower = [&](int i) {
        if (constricted && static_cast<double>(z(b, i)) > lc) z(b, i) = static_cast<float>(lc);
    };
    for (int i = left; i < right; ++i) {
        lower(i);
        lower(i + 1);
        const double h1 = z(b, i) - z0;
        const double h2 = z(b, i + 1) - z0;
        const float w = br.BRIDGE_XSEC_STATION(b, i + 1) - br.BRIDGE_XSEC_STATION(b, i);
        g.topwidth += w;
        const bool dry1 = h1 >= d;
        const bool dry2 = h2 >= d;
        if (dry1 && dry2) continue;
        if (!dry1 && !dry2) {
            g.area += (2.0 * d - h1 - h2) * 0.5 * w;
            g.wp += std::sqrt(static_cast<double>(w) * w + (h2 - h1) * (h2 - h1));
            continue;
        }
        const double hw = dry1 ? h2 : h1;
        const double hd = dry1 ? h1 : h2;
        if (w <= VERTICAL_WIDTH) {
            g.wp += d - hw;
            continue;
        }
        const double wet = (d - hw) * w / (hd - hw);
        g.area += (d - hw) * 0.5 * wet;
        g.wp += std::sqrt(wet * wet + (d - hw) * (d - hw));
    }
    return g;
}

}  // namespace

BridgeSection BRIDGE_XSECALC(BridgeState& br, int b, double d, double zl, double zr) {
    if (br.BRIDGE_TABLE_MODE == 0) return integrate(br, b, false, d);
    if (br.BRIDGE_TABLE_MODE != 1) return {};
    const TableView t{br.BRIDGE_UP_TABLE_DEPTH, br.BRIDGE_UP_TABLE_AREA, br.BRIDGE_UP_TABLE_WP,
                      br.BRIDGE_UP_TABLE_TOPWIDTH, br.BRIDGE_TABLE_LEVELS(b, BRIDGE_KIND_UP),
                      br.BRIDGE_UP_FULL_DEPTH(b), br.BRIDGE_UP_FULL_AREA(b), br.BRIDGE_UP_FULL_WP(b),
                      br.BRIDGE_UP_FULL_TOPWIDTH(b)};
    return interpolate(br, b, t, d, zl, zr);
}

BridgeSection BRIDGE_XSECALCB(BridgeState& br, int b, double d, double zl, double zr) {
    if (br.BRIDGE_TABLE_MODE == 0) return integrate(br, b, true, d);
    if (br.BRIDGE_TABLE_MODE != 1) return {};
    const TableView t{br.BRIDGE_CN_TABLE_DEPTH, br.BRIDGE_CN_TABLE_AREA, br.BRIDGE_CN_TABLE_WP,
                      br.BRIDGE_CN_TABLE_TOPWIDTH, br.BRIDGE_TABLE_LEVELS(b, BRIDGE_KIND_CN),
                      br.BRIDGE_CN_FULL_DEPTH(b), br.BRIDGE_CN_FULL_AREA(b), br.BRIDGE_CN_FULL_WP(b),
                      br.BRIDGE_CN_FULL_TOPWIDTH(b)};
    return interpolate(br, b, t, d, zl, zr);
}

}  // namespace rivula::structures
