// Natural sections under bed change: the collected volume spread over the wet
// points of the section, and the depth table rebuilt from the moved points.
#include <algorithm>
#include <array>
#include <cmath>

#include "model/model.h"
#include "sediment/channel_sediment.h"

namespace rivula::sediment {

namespace {

// Shear velocity at or below which a section is not reshaped, ft/s or m/s.
constexpr float XSEC_USTAR_MIN = 1e-6f;
// Exponent of the depth weights of the wet segments.
constexpr float XSEC_WEIGHT_EXP = 0.92f;
// Bed change since the last rating above which the depth table is rebuilt (ft, m).
constexpr float XSEC_RERATE_FT = 0.1f, XSEC_RERATE_M = 0.03f;
// Depth within which a level is the bank-full level.
constexpr double XSEC_LEVEL_MATCH = 0.001;
// Most points of a section.
constexpr int XSEC_POINTS_MAX = 300;

struct WetSegment {
    int right = 0;      // point number of the segment's right end
    double width = 0.0; // wetted width
    double depth = 0.0; // mean depth
};

// Levels of a depth table by the section's maximum depth.
int rating_levels(double dm, int previous) {
    if (dm <= 1.0) return 20;
    if (dm <= 4.0) return 40;
    if (dm <= 10.0) return 60;
    if (dm <= 20.0) return 100;
    if (dm <= 30.0) return 200;
    if (dm <= 40.0) return 300;
    if (dm <= 50.0) return 400;
    if (dm <= 100.0) return 500;
    return previous;
}

struct LevelSums {
    double area = 0.0, wp = 0.0, tw = 0.0;
};

// Area, wetted perimeter and top width at depth d over the points left..right
// of section s (heights above the thalweg f).
LevelSums level_sums(const ChannelState& ch, int s, int left, int right, double f, double d) {
    LevelSums r;
    for (int p = left; p < right; ++p) {
        const double y1 = static_cast<double>(ch.XSEC_ELEV(s, p)) - f;
        const double y2 = static_cast<double>(ch.XSEC_ELEV(s, p + 1)) - f;
        const double dx = static_cast<double>(ch.XSEC_STATION(s, p + 1)) - static_cast<double>(ch.XSEC_STATION(s, p));
        if (y1 < d && y2 < d) {
            r.area += (2.0 * d - y1 - y2) / 2.0 * dx;
            r.wp += static_cast<double>(std::sqrt(static_cast<float>(dx * dx + (y1 - y2) * (y1 - y2))));
            r.tw += dx;
        } else if (y1 < d || y2 < d) {
            const double wet = std::min(y1, y2);
            const double dry = std::max(y1, y2);
            if (!(dx > 0.0)) continue;
            const double g = (dry - wet) / dx;
            const double b = d - wet;
            const double x = b / g;
            r.tw += x;
            r.wp += b * std::sqrt(1.0 + 1.0 / (g * g));
            r.area += x * b / 2.0;
        }
    }
    return r;
}

}  // namespace

void XSECRATING(Model& m, int s, double f, int E) {
    ChannelState& ch = m.channel;
    SedimentState& sed = m.sediment;
    const int left = ch.XSEC_LEFT_BANK_POINT(s);
    const int right = ch.XSEC_RIGHT_BANK_POINT(s);
    if (left < 1 || right <= left) return;  // no in-bank segment: the table stays
    double top = ch.XSEC_ELEV(s, left);
    for (int p = left; p <= right; ++p) top = std::max(top, static_cast<double>(ch.XSEC_ELEV(s, p)));
    const double dm = top - f;
    if (!(dm > 0.0)) return;
    const int own = ch.XSEC_TABLE_LEVELS.holds(E) ? ch.XSEC_TABLE_LEVELS(E) : 0;
    const int n = std::min(rating_levels(dm, own), static_cast<int>(ch.XSEC_TABLE_DEPTH.cols()));
    if (n < 1) return;
    ch.CHAN_BANKFULL_DEPTH(E) = dm;
    sed.XSEC_RATING_NLEVELS = n;
    ch.XSEC_TABLE_LEVELS(E) = n;
    const double dd = dm / n;
    double d = 0.0;
    for (int i = 1; i <= n; ++i) {
        d += dd;
        const LevelSums l = level_sums(ch, s, left, right, f, d);
        ch.XSEC_TABLE_DEPTH(E, i) = d;
        ch.XSEC_TABLE_AREA(E, i) = l.area;
        ch.XSEC_TABLE_WP(E, i) = l.wp;
        ch.XSEC_TABLE_TOPWIDTH(E, i) = l.tw;
    }
    // Bank-full values at the depth dm: the matching level or the two that enclose it.
    for (int i = 1; i <= n; ++i) {
        const double di = ch.XSEC_TABLE_DEPTH(E, i);
        if (std::fabs(di - dm) <= XSEC_LEVEL_MATCH) {
            ch.XSEC_BANKFULL_AREA(E) = ch.XSEC_TABLE_AREA(E, i);
            ch.XSEC_BANKFULL_WP(E) = ch.XSEC_TABLE_WP(E, i);
            return;
        }
        if (i > 1 && ch.XSEC_TABLE_DEPTH(E, i - 1) < dm && di > dm) {
            const double t = (dm - ch.XSEC_TABLE_DEPTH(E, i - 1)) / (di - ch.XSEC_TABLE_DEPTH(E, i - 1));
            ch.XSEC_BANKFULL_AREA(E) = ch.XSEC_TABLE_AREA(E, i - 1) + t * (ch.XSEC_TABLE_AREA(E, i) - ch.XSEC_TABLE_AREA(E, i - 1));
            ch.XSEC_BANKFULL_WP(E) = ch.XSEC_TABLE_WP(E, i - 1) + t * (ch.XSEC_TABLE_WP(E, i) - ch.XSEC_TABLE_WP(E, i - 1));
            return;
        }
    }
}

void XSECSED(Model& m, int E) {
    ChannelState& ch = m.channel;
    SedimentState& sed = m.sediment;
    const int s = ch.CHAN_XSEC_NUMBER(E);
    if (s < 1 || !ch.XSEC_LEFT_BANK_POINT.holds(s)) return;
    const double Vb = sed.CHAN_XSEC_SED_VOLUME(E);
    const double L = ch.CHAN_LENGTH(E);
    const auto Z = static_cast<float>(static_cast<double>(ch.CHAN_BED_ELEV(E)) + ch.CHAN_DEPTH(E));
    const int left = std::max(1, ch.XSEC_LEFT_BANK_POINT(s));
    const int right = std::min(ch.XSEC_RIGHT_BANK_POINT(s), XSEC_POINTS_MAX);

    // Wet segments between the tops of bank.
    std::array<WetSegment, XSEC_POINTS_MAX> wet{};
    int count = 0;
    double depth_sum = 0.0;
    for (int j = left + 1; j <= right; ++j) {
        const float z1 = ch.XSEC_ELEV(s, j - 1), z2 = ch.XSEC_ELEV(s, j);
        if (!(z1 < Z || z2 < Z)) continue;
        const double dx = static_cast<double>(ch.XSEC_STATION(s, j)) - static_cast<double>(ch.XSEC_STATION(s, j - 1));
        WetSegment w;
        w.right = j;
        if (z1 < Z && z2 < Z) {
            w.width = dx;
        } else {
            const float lower = std::min(z1, z2);
            const float rise = std::fabs(z2 - z1);
            w.width = rise > 0.0f ? dx * static_cast<double>(Z - lower) / static_cast<double>(rise) : 0.0;
        }
        w.depth = 0.5 * (std::max(0.0, static_cast<double>(Z - z1)) + std::max(0.0, static_cast<double>(Z - z2)));
        wet[static_cast<std::size_t>(count++)] = w;
        depth_sum += w.depth;
    }
    if (count == 0) return;
    const double H = depth_sum / count;
    const float ustar = static_cast<float>(std::sqrt(m.units.GRAVITY * std::fabs(static_cast<double>(ch.CHAN_WS_SLOPE(E))) * H));
    if (!(ustar > XSEC_USTAR_MIN) || !(H > 0.0) || !(L > 0.0)) return;

    // Depth weights; the moved widths carry the whole volume.
    std::array<float, XSEC_POINTS_MAX> F{};
    double carried = 0.0;
    for (int k = 0; k < count; ++k) {
        const auto& w = wet[static_cast<std::size_t>(k)];
        F[static_cast<std::size_t>(k)] = std::pow(static_cast<float>(w.depth / H), XSEC_WEIGHT_EXP);
        carried += static_cast<double>(F[static_cast<std::size_t>(k)]) * w.width;
    }
    if (!(carried > 0.0)) return;
    float dmax = 0.0f;
    for (int k = 0; k < count; ++k) {
        const int j = wet[static_cast<std::size_t>(k)].right;
        if (!(ch.XSEC_ELEV(s, j) < Z)) continue;
        const auto d = static_cast<float>(static_cast<double>(F[static_cast<std::size_t>(k)]) * Vb / (L * carried));
        ch.XSEC_ELEV(s, j) += d;
        if (std::fabs(d) > std::fabs(dmax)) dmax = d;
    }
    sed.CHAN_XSEC_SED_VOLUME(E) = 0.0;

    // The new thalweg and what follows from it.
    const int points = ch.XSEC_POINT_COUNT(s);
    float A = ch.XSEC_ELEV(s, 1);
    for (int p = 2; p <= points; ++p) A = std::min(A, ch.XSEC_ELEV(s, p));
    ch.XSEC_SECTION_THALWEG_ELEV(s) = A;
    ch.CHAN_BED_ELEV(E) = A;
    const double I = static_cast<double>(A - ch.XSEC_SECTION_THALWEG_ELEV_ORIG(s));
    ch.CHAN_SED_BED_CHANGE(E) = I;
    ch.CHAN_SED_MAX_SCOUR(E) = std::min(ch.CHAN_SED_MAX_SCOUR(E), I);
    ch.CHAN_SED_MAX_DEPOSIT(E) = std::max(ch.CHAN_SED_MAX_DEPOSIT(E), I);
    ch.CHAN_BANKFULL_DEPTH(E) = static_cast<double>(std::min(ch.CHAN_BANKEL_LEFT(E), ch.CHAN_BANKEL_RIGHT(E)) - A);
    sed.XSEC_BED_CHANGE_SINCE_RATING(E) += dmax;
    const float rerate = m.units.metric() ? XSEC_RERATE_M : XSEC_RERATE_FT;
    if (std::fabs(sed.XSEC_BED_CHANGE_SINCE_RATING(E)) > rerate) {
        XSECRATING(m, s, static_cast<double>(A), E);
        sed.XSEC_BED_CHANGE_SINCE_RATING(E) = 0.0f;
    }
    ch.CHAN_BANKFULL_VOLUME(E) = L * ch.XSEC_BANKFULL_AREA(E);
}

}  // namespace rivula::sediment
