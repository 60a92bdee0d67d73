// Flow areas and volumes of channel elements by shape.
#include "channel/geometry.h"

#include <algorithm>
#include <cmath>

#include "channel/xsec.h"
#include "model/channel_state.h"

namespace rivula::channel {

namespace {

constexpr int RECTANGLE = SHAPE_RECTANGLE;
constexpr int POWER_LAW = SHAPE_POWER_LAW;
constexpr int TRAPEZOID = SHAPE_TRAPEZOID;
constexpr int NATURAL = SHAPE_NATURAL;

// Hands the two coefficient sets and the break depth of element k to power_law_area as floats.
// That function forms the part below the break in single precision, so widening the arguments here
// would change the low digits.
double power_law_of(const ChannelState& ch, int k, double y) {
    return power_law_area(ch.CHAN_AREA_COEF(k), ch.CHAN_AREA_EXP(k), ch.CHAN_BREAK_DEPTH(k), ch.CHAN_AREA_COEF2(k),
                          ch.CHAN_AREA_EXP2(k), y);
}

}  // namespace

// Up to and including the break the first set is used alone; above it the area at the break stays
// fixed and the second set works on the depth beyond it. With a1 = 2, a2 = 1.5, b = 4, a3 = 10 and
// a4 = 1, a depth of 5 gives 2 * 4^1.5 + 10 * 1 = 26.
double power_law_area(float a1, float a2, float b, float a3, float a4, double y) {
    if (b <= ONE_COEFFICIENT_SET || y <= static_cast<double>(b)) {
        return static_cast<double>(a1) * std::pow(y, static_cast<double>(a2));
    }
    const float lower = a1 * std::pow(b, a2);
    return static_cast<double>(lower) +
           static_cast<double>(a3) * std::pow(y - static_cast<double>(b), static_cast<double>(a4));
}

// Mean width times depth: with w = 10, z1 + z2 = 3 and y = 2 the mean width is 10 + 0.5 * 2 * 3 =
// 13 and the area 26. No bank-full depth enters, so a caller that wants walls above the banks has
// to add them.
double trapezoid_area(float w, float z1, float z2, double y) {
    const float slopes = z1 + z2;
    return y * (static_cast<double>(w) + 0.5 * y * static_cast<double>(slopes));
}

// The formula of each shape is carried on at any depth without a test for bank full, unlike
// step_section and structure_flow_area. An unknown shape code gives 0.
double setup_flow_area(const ChannelState& ch, int k, double y, int natural_mode) {
    switch (ch.CHAN_SHAPE(k)) {
        case RECTANGLE: return static_cast<double>(ch.CHAN_WIDTH(k)) * y;
        case POWER_LAW: return power_law_of(ch, k, y);
        // On a trapezoid CHAN_AREA_COEF and CHAN_AREA_EXP hold the two side slopes, not power-law
        // values; the other trapezoid functions here read them the same way.
        case TRAPEZOID: return trapezoid_area(ch.CHAN_WIDTH(k), ch.CHAN_AREA_COEF(k), ch.CHAN_AREA_EXP(k), y);
        case NATURAL: return XSECALC(ch, k, y, natural_mode).area;
        default: return 0.0;
    }
}

double initial_water_volume(const ChannelState& ch, int k, double y) {
    // Written as a negated comparison so that a NaN depth gives 0 as well.
    if (!(y > 0.0)) return 0.0;
    const double length = ch.CHAN_LENGTH(k);
    if (ch.CHAN_SHAPE(k) == RECTANGLE) return y * static_cast<double>(ch.CHAN_WIDTH(k)) * length;
    return setup_flow_area(ch, k, y, 0) * length;
}

namespace {

// A power of a non-negative base; a base at or below 0 gives 0 (a depth on or
// below a break or a bank-full depth that the data placed too high).
double power(double base, double exponent) { return base > 0.0 ? std::pow(base, exponent) : 0.0; }

// The holds tests come before the reads they guard. The last one also covers bed_change, which
// reads CHAN_BED_ELEV_ORIG without a test and is called for elements that passed here.
bool movable_trapezoid(const ChannelState& ch, int k, bool movable_bed) {
    return movable_bed && ch.CHAN_ISEDN.holds(k) && ch.CHAN_ISEDN(k) >= 1 && ch.CHAN_BED_ELEV_ORIG.holds(k);
}

// Bed change of a movable-bed element (single-precision difference).
float bed_change(const ChannelState& ch, int k) { return ch.CHAN_BED_ELEV(k) - ch.CHAN_BED_ELEV_ORIG(k); }

// Lengths of the two sloped sides of a trapezoid at depth y, in single precision.
float sloped_sides_single(float z1, float z2, double y) {
    // Each side is the hypotenuse of the depth and its horizontal reach z * d: z = 0.75 at depth 4
    // gives sqrt(9 + 16) = 5. The section-from-depth functions use this version and the
    // depth-from-volume functions the double one, so swapping them shifts results in the low
    // digits.
    const auto d = static_cast<float>(y);
    return std::sqrt(z1 * d * (z1 * d) + d * d) + std::sqrt(d * d + z2 * d * (z2 * d));
}

// The same in double precision.
double sloped_sides(float z1, float z2, double y) {
    const double a = static_cast<double>(z1) * y;
    const double b = static_cast<double>(z2) * y;
    return std::sqrt(y * y + a * a) + std::sqrt(y * y + b * b);
}

// With one coefficient set the section splits at the bank-full depth D. With a break it splits
// first at the break and then at D, and what lies above the break is added to the values reached
// there.
SectionGeometry power_law_section(const ChannelState& ch, int k, double d) {
    const double W = ch.CHAN_WIDTH(k);
    const double D = ch.CHAN_BANKFULL_DEPTH(k);
    const float a1 = ch.CHAN_AREA_COEF(k), a2 = ch.CHAN_AREA_EXP(k);
    const float p1 = ch.CHAN_WP_COEF(k), p2 = ch.CHAN_WP_EXP(k);
    const float t1 = ch.CHAN_TW_COEF(k), t2 = ch.CHAN_TW_EXP(k);
    const float bk = ch.CHAN_BREAK_DEPTH(k);
    SectionGeometry g;
    const bool one_set = !(bk > 0.0f);
    if ((one_set && d < D) || (!one_set && d < static_cast<double>(bk))) {
        g.area = a1 * power(d, a2);
        g.wp = p1 * power(d, p2);
        g.tw = t1 * power(d, t2);
        return g;
    }
    // A depth of exactly D lands here too, where the wall terms are 0, so area and wetted
    // perimeter join the lower branch without a jump.
    if (one_set) {
        // Vertical walls on the bank-full section.
        g.area = a1 * power(D, a2) + W * (d - D);
        g.wp = p1 * power(D, p2) + 2.0 * (d - D);
        g.tw = t1 * power(D, t2);
        return g;
    }
    const float a3 = ch.CHAN_AREA_COEF2(k), a4 = ch.CHAN_AREA_EXP2(k);
    const float p3 = ch.CHAN_WP_COEF2(k), p4 = ch.CHAN_WP_EXP2(k);
    const float t3 = ch.CHAN_TW_COEF2(k), t4 = ch.CHAN_TW_EXP2(k);
    const double b = bk;
    const float area_at_break = a1 * std::pow(bk, a2);
    const float wp_at_break = p1 * std::pow(bk, p2);
    g.tw = t3 * power(D - b, t4);
    if (d < D) {
        g.area = area_at_break + a3 * power(d - b, a4);
        g.wp = wp_at_break + p3 * power(d - b, p4);
        return g;
    }
    const auto bankfull_area = static_cast<float>(area_at_break + a3 * power(D - b, a4));
    const auto wp_part = static_cast<float>(wp_at_break + p3 * power(d - b, p4));
    // Needs g.tw from above, since it is the distance between the walls. The area is that at D
    // plus a rectangle of height d - D.
    g.area = bankfull_area + (d - D) * g.tw;
    g.wp = wp_part + 2.0 * (d - D);
    return g;
}

// Trapezoid of bottom width w and side-slope sum zs at depth d (sloped sides
// `sides` long): within its banks when `within`, else bank full at depth D
// with walls above it, `top` wide, whose wetted walls add `walls`.
SectionGeometry trapezoid_section(double w, double zs, double D, double d, double sides, bool within, double top,
                                  double walls) {
    // The top width stays 0 here and each caller sets it afterwards. When `within` is true, `top`
    // and `walls` are not read, so callers may pass a negative wall length for depths below the
    // bank.
    SectionGeometry g;
    if (within) {
        g.area = (w + 0.5 * zs * d) * d;
        g.wp = w + sides;
    } else {
        // With w = 10, zs = 2, D = 3, d = 4 and top = 16, the bank-full part is (10 + 3) * 3 = 39
        // and the walled part 16 * 1, together 55.
        g.area = (w + 0.5 * zs * D) * D + top * (d - D);
        g.wp = w + sides + walls;
    }
    return g;
}

SectionGeometry fixed_trapezoid_section(const ChannelState& ch, int k, double d) {
    const double W = ch.CHAN_WIDTH(k);
    const double D = ch.CHAN_BANKFULL_DEPTH(k);
    const float z1 = ch.CHAN_AREA_COEF(k), z2 = ch.CHAN_AREA_EXP(k);
    const double zs = z1 + z2;
    const bool within = d <= D;
    SectionGeometry g = trapezoid_section(W, zs, D, d, sloped_sides_single(z1, z2, d), within, D * zs + W, 2.0 * (d - D));
    // The top width grows with depth up to D and then stays at W + zs * D, the same width that was
    // passed as `top` for the area.
    g.tw = W + zs * (within ? d : D);
    return g;
}

// Chooses by the sign of the bed change dz: a raised bed gives a wider trapezoid, a lowered or
// unchanged one is first checked against the volume of the scour hole.
SectionGeometry movable_trapezoid_section(const ChannelState& ch, int k, double d) {
    const double W = ch.CHAN_WIDTH(k);
    const double D = ch.CHAN_BANKFULL_DEPTH(k);
    const float z1 = ch.CHAN_AREA_COEF(k), z2 = ch.CHAN_AREA_EXP(k);
    const double zs = z1 + z2;
    const double sides = sloped_sides_single(z1, z2, d);
    const double dz = bed_change(ch, k);
    // Here d is measured from the present bed, so the water stands d + dz above the original one.
    // With D = 3, dz = 0.5 and d = 2.6 it is at 3.1 and counts as over the bank.
    const bool within = d + dz < D;
    if (dz > 0.0) {
        // Deposition widens the bottom.
        const double w = W + dz * zs;
        const double top = d * zs + w;
        SectionGeometry g = trapezoid_section(w, zs, D, d, sides, within, top, 2.0 * (dz + d - D));
        g.tw = top;
        return g;
    }
    // Scour: water that does not fill the scour hole stands in a rectangle.
    const double hole = static_cast<double>(ch.CHAN_LENGTH(k)) * dz * W;
    // `hole` is 0 or negative here, hence the absolute value: L = 100, dz = -0.2 and W = 10 give
    // 200. The test reads the stored volume of the element, not d, so CHAN_VOLUME has to belong to
    // the depth passed in.
    if (ch.CHAN_VOLUME(k) <= std::abs(hole)) return SectionGeometry{d * W, 2.0 * d + W, W};
    const double top = d * zs + W;
    SectionGeometry g = trapezoid_section(W, zs, D, d, sides, within, top, 2.0 * (d - D));
    g.tw = top;
    return g;
}

// Depth of a trapezoid of bottom width w and side-slope sum Z holding area a.
double trapezoid_depth(double w, double Z, double a) {
    // Positive root of a = w y + Z y^2 / 2. With w = 10, Z = 3 and a = 26 it is sqrt(156 + 100) /
    // 3 - 10 / 3 = 2, the inverse of trapezoid_area. Without a positive Z the division is
    // impossible and the section is taken as a rectangle.
    if (!(Z > 0.0)) return w > 0.0 ? a / w : 0.0;
    return std::sqrt(2.0 * Z * a + w * w) / Z - w / Z;
}

// Up to the bank-full volume the depth solves the trapezoid relation; beyond it the surplus is
// spread over the element's surface area.
VolumeGeometry fixed_trapezoid_from_volume(const ChannelState& ch, int k, double V) {
    const double w = ch.CHAN_WIDTH(k);
    const double Db = ch.CHAN_BANKFULL_DEPTH(k);
    const double Vb = ch.CHAN_BANKFULL_VOLUME(k);
    const float z1 = ch.CHAN_AREA_COEF(k), z2 = ch.CHAN_AREA_EXP(k);
    const double Z = static_cast<float>(z1 + z2);
    const double L = ch.CHAN_LENGTH(k);
    VolumeGeometry r;
    if (V <= Vb) {
        r.depth = trapezoid_depth(w, Z, L > 0.0 ? V / L : 0.0);
        r.tw = w + Z * r.depth;
        r.wp = w + sloped_sides(z1, z2, r.depth);
        // Depth and volume at bank full are separate stored values, so the solved depth can reach
        // Db although V does not exceed Vb.
        if (r.depth >= Db) r.wp += 2.0 * (r.depth - Db);
    } else {
        const double S = ch.CHAN_SURFACE_AREA(k);
        // With Vb = 3000, V = 3200 and S = 1600 the water stands 0.125 above the bank. Without a
        // positive surface area the depth stays at Db.
        r.depth = (S > 0.0 ? (V - Vb) / S : 0.0) + Db;
        r.tw = w + Z * Db;
        r.wp = w + sloped_sides(z1, z2, r.depth) + 2.0 * (r.depth - Db);
    }
    return r;
}

VolumeGeometry movable_trapezoid_from_volume(const ChannelState& ch, int k, double V) {
    const double w = ch.CHAN_WIDTH(k);
    const double Db = ch.CHAN_BANKFULL_DEPTH(k);
    const float z1 = ch.CHAN_AREA_COEF(k), z2 = ch.CHAN_AREA_EXP(k);
    const double Z = static_cast<float>(z1 + z2);
    const double L = ch.CHAN_LENGTH(k);
    const double e = bed_change(ch, k);
    VolumeGeometry r;
    if (!(L > 0.0)) return r;
    if (e <= 0.0) {
        const double slot = std::abs(e) * L * w;
        // Water that fits into the scoured slot stands in a rectangle of the bottom width, so its
        // depth is the volume over L * w. The divisor L was checked above.
        if (slot >= V) {
            r.depth = w > 0.0 ? V / (L * w) : 0.0;
            r.tw = w;
            r.wp = w + 2.0 * r.depth;
            return r;
        }
        r.depth = trapezoid_depth(w, Z, (V - slot) / L);
        r.tw = w + Z * r.depth;
        r.wp = w + sloped_sides(z1, z2, r.depth);
        if (r.depth + e >= Db) r.wp += 2.0 * (r.depth - Db);
        return r;
    }
    // Deposition raises the bottom to where the sloped sides are farther apart: w = 10, Z = 3 and
    // e = 0.5 give 11.5. The depth that follows is measured from this raised bed.
    const double wr = w + Z * e;
    r.depth = trapezoid_depth(wr, Z, V / L);
    r.tw = wr + Z * r.depth;
    r.wp = wr + sloped_sides(z1, z2, r.depth);
    // Adding e brings the depth back to the original bed, from which Db is measured. A depth of
    // 2.75 with e = 0.5 and Db = 3 wets 0.25 of each wall, 0.5 in all.
    if (r.depth + e >= Db) r.wp += 2.0 * (r.depth + e - Db);
    return r;
}

VolumeGeometry power_law_from_volume(const ChannelState& ch, int k, double V) {
    const double L = ch.CHAN_LENGTH(k);
    const double Db = ch.CHAN_BANKFULL_DEPTH(k);
    const double Vb = ch.CHAN_BANKFULL_VOLUME(k);
    const float a1 = ch.CHAN_AREA_COEF(k), a2 = ch.CHAN_AREA_EXP(k);
    const float p1 = ch.CHAN_WP_COEF(k), p2 = ch.CHAN_WP_EXP(k);
    const float t1 = ch.CHAN_TW_COEF(k), t2 = ch.CHAN_TW_EXP(k);
    const float dk = ch.CHAN_BREAK_DEPTH(k);
    const float b1 = ch.CHAN_AREA_COEF2(k), b2 = ch.CHAN_AREA_EXP2(k);
    const float q1 = ch.CHAN_WP_COEF2(k), q2 = ch.CHAN_WP_EXP2(k);
    const float u1 = ch.CHAN_TW_COEF2(k), u2 = ch.CHAN_TW_EXP2(k);
    const bool has_break = dk > 0.0f;
    const double Dk = dk;
    VolumeGeometry r;
    if (!(L > 0.0)) return r;
    const double A = V / L;
    // Inverts A = a1 y^a2: a1 = 2, a2 = 1.5 and A = 16 give 8^(2/3) = 4. The perimeter uses a
    // depth capped at Db. A coefficient a1 of 0 or less gives depth 0 instead of a division by it.
    auto one_set = [&]() {
        const float inverse = a2 != 0.0f ? 1.0f / a2 : 0.0f;
        r.depth = a1 > 0.0f ? power(A / a1, inverse) : 0.0;
        r.tw = t1 * power(r.depth, t2);
        r.wp = p1 * power(std::min(r.depth, Db), p2);
    };
    if (V <= Vb) {
        if (!has_break) {
            one_set();
            return r;
        }
        const float area_at_break = a1 * std::pow(dk, a2);
        // Compares volumes to find whether the water reaches the break. If it does not, the first
        // set alone describes the section.
        if (L * area_at_break >= V) {
            one_set();
            return r;
        }
        const float inverse = b2 != 0.0f ? 1.0f / b2 : 0.0f;
        // The area beyond the break is inverted with the second set and the break depth added
        // back. With 16 at a break of 4, b1 = 10, b2 = 1 and A = 26 this gives 1 + 4 = 5, matching
        // power_law_area.
        r.depth = (b1 > 0.0f ? power((A - area_at_break) / b1, inverse) : 0.0) + Dk;
        // Capped at Db so that top width and perimeter stop growing at the bank; if Db lies below
        // the break the value is negative and `power` turns it into 0.
        const double above = std::min(r.depth, Db) - Dk;
        r.tw = u1 * power(above, u2);
        r.wp = static_cast<float>(p1 * std::pow(dk, p2)) + q1 * power(above, q2);
        return r;
    }
    const double S = ch.CHAN_SURFACE_AREA(k);
    r.depth = (S > 0.0 ? (V - Vb) / S : 0.0) + Db;
    if (!has_break) {
        r.tw = t1 * power(r.depth, t2);
        r.wp = p1 * power(Db, p2);
        return r;
    }
    r.wp = Dk >= r.depth ? p1 * power(Db, p2)
                         : static_cast<float>(p1 * std::pow(dk, p2)) + q1 * power(Db - Dk, q2);
    r.tw = u1 * power(Db - Dk, u2);
    return r;
}

}  // namespace

// Rectangles need no bank-full case because their sides are already vertical; the other shapes
// handle it in their own functions. An unknown shape code gives zeros.
SectionGeometry step_section(const ChannelState& ch, int k, double d, bool movable_bed) {
    switch (ch.CHAN_SHAPE(k)) {
        case RECTANGLE: {
            const double W = ch.CHAN_WIDTH(k);
            return SectionGeometry{d * W, 2.0 * d + W, W};
        }
        case POWER_LAW: return power_law_section(ch, k, d);
        case TRAPEZOID:
            return movable_trapezoid(ch, k, movable_bed) ? movable_trapezoid_section(ch, k, d)
                                                         : fixed_trapezoid_section(ch, k, d);
        case NATURAL: return XSECALC(ch, k, d, 1);
        default: return SectionGeometry{};
    }
}

VolumeGeometry depth_from_volume(const ChannelState& ch, int k, double volume, bool movable_bed) {
    // The comparison sends a NaN volume to 0 along with the negative ones.
    const double V = volume >= 0.0 ? volume : 0.0;
    VolumeGeometry r;
    switch (ch.CHAN_SHAPE(k)) {
        case RECTANGLE: {
            const double S = ch.CHAN_SURFACE_AREA(k);
            const double W = ch.CHAN_WIDTH(k);
            // Divides by the stored surface area, not by width times length, so CHAN_SURFACE_AREA
            // has to be set before this is called.
            r.depth = S > 0.0 ? V / S : 0.0;
            r.tw = W;
            r.wp = W + 2.0 * r.depth;
            break;
        }
        case POWER_LAW: r = power_law_from_volume(ch, k, V); break;
        case TRAPEZOID:
            r = movable_trapezoid(ch, k, movable_bed) ? movable_trapezoid_from_volume(ch, k, V)
                                                      : fixed_trapezoid_from_volume(ch, k, V);
            break;
        case NATURAL: {
            const AreaLookup a = XAREA(ch, k, V);
            r.depth = a.depth;
            r.area = a.area;
            r.wp = a.wp;
            r.tw = a.tw;
            r.has_area = true;
            break;
        }
        // Depth 0 passes the check below and `volume` is still filled in, so callers must look at
        // `keep` before using the rest.
        default: r.keep = true; break;
    }
    // Catches a NaN depth as well as a negative one. The top width keeps the value its shape gave
    // it.
    if (!(r.depth >= 0.0)) {
        r.depth = 0.0;
        r.wp = 0.0;
        r.volume = 0.0;
        return r;
    }
    r.volume = V;
    return r;
}

// Cases are tried from the top down in precedence: at or above bank full, up to the first table
// level, from the last level to bank full, then between levels. All lookups go by area, volume
// over length.
AreaLookup XAREA(const ChannelState& ch, int e, double volume) {
    AreaLookup r;
    const double L = ch.CHAN_LENGTH(e);
    const double Vb = ch.CHAN_BANKFULL_VOLUME(e);
    const double db = ch.CHAN_BANKFULL_DEPTH(e);
    const double S = ch.CHAN_SURFACE_AREA(e);
    if (!(L > 0.0) || !(volume > 0.0)) return r;
    const double A = volume / L;
    if (volume >= Vb) {
        r.area = A;
        r.depth = db + (S > 0.0 ? (volume - Vb) / S : 0.0);
        const double wpb = ch.XSEC_BANKFULL_WP.holds(e) ? ch.XSEC_BANKFULL_WP(e) : 0.0;
        r.wp = wpb + 2.0 * (r.depth - db);
        r.tw = ch.CHAN_WIDTH(e);
        return r;
    }
    const double Ab = static_cast<float>(Vb / L);
    // The level count is capped by the columns of the area table so that a(n) stays inside it. An
    // element without a count gets 0 and returns zeros.
    const int n = ch.XSEC_TABLE_LEVELS.holds(e) ? std::min<int>(ch.XSEC_TABLE_LEVELS(e), static_cast<int>(ch.XSEC_TABLE_AREA.cols())) : 0;
    if (n < 1) return r;
    auto a = [&](int i) { return ch.XSEC_TABLE_AREA(e, i); };
    if (A <= a(1)) {
        if (!(a(1) > 0.0)) return r;
        // Below the first level all values shrink in proportion to the area: a quarter of a(1)
        // gives a quarter of the first level's depth, perimeter and top width.
        const double q = A / a(1);
        r.area = A;
        r.depth = q * ch.XSEC_TABLE_DEPTH(e, 1);
        r.wp = q * ch.XSEC_TABLE_WP(e, 1);
        r.tw = q * ch.XSEC_TABLE_TOPWIDTH(e, 1);
        return r;
    }
    // The condition itself guarantees Ab > a(n), so the division below cannot be by 0.
    if (a(n) <= A && A < Ab) {
        const double t = (A - a(n)) / (Ab - a(n));
        const double wpb = ch.XSEC_BANKFULL_WP.holds(e) ? ch.XSEC_BANKFULL_WP(e) : 0.0;
        const double twb = ch.CHAN_WIDTH(e);
        r.area = A;
        // Measured down from the bank by the missing volume: Vb = 3000, volume = 2900 and S = 1000
        // put the water 0.1 below db.
        r.depth = db - (S > 0.0 ? (Vb - volume) / S : 0.0);
        r.wp = wpb - t * (wpb - ch.XSEC_TABLE_WP(e, n));
        r.tw = twb - t * (twb - ch.XSEC_TABLE_TOPWIDTH(e, n));
        return r;
    }
    for (int i = 2; i <= n; ++i) {
        // The half-open interval is empty when two levels have equal areas, which keeps the
        // divisor positive. For areas 10 and 14 and A = 11, t is 0.25, so depths 1.0 and 1.4 give
        // 1.1.
        if (a(i - 1) <= A && A < a(i)) {
            const double t = (A - a(i - 1)) / (a(i) - a(i - 1));
            auto lerp = [&](const Table2<double>& col) { return col(e, i - 1) + t * (col(e, i) - col(e, i - 1)); };
            r.area = A;
            r.depth = lerp(ch.XSEC_TABLE_DEPTH);
            r.wp = lerp(ch.XSEC_TABLE_WP);
            r.tw = lerp(ch.XSEC_TABLE_TOPWIDTH);
            return r;
        }
    }
    return r;  // no level qualifies: zeros
}

double structure_flow_area(const ChannelState& ch, int k, double H) {
    const double W = ch.CHAN_WIDTH(k);
    const double D = ch.CHAN_BANKFULL_DEPTH(k);
    switch (ch.CHAN_SHAPE(k)) {
        case SHAPE_RECTANGLE: return W * H;
        case SHAPE_TRAPEZOID: {
            if (H <= D) return trapezoid_area(ch.CHAN_WIDTH(k), ch.CHAN_AREA_COEF(k), ch.CHAN_AREA_EXP(k), H);
            const double z = static_cast<double>(ch.CHAN_AREA_COEF(k) + ch.CHAN_AREA_EXP(k));
            // The width between the walls is the trapezoid's top width at D. With W = 10, z = 3, D
            // = 2 and H = 3 the area is 16 * 1 + 26 = 42.
            return (W + z * D) * (H - D) + trapezoid_area(ch.CHAN_WIDTH(k), ch.CHAN_AREA_COEF(k), ch.CHAN_AREA_EXP(k), D);
        }
        case SHAPE_POWER_LAW:
            if (H < D) return power_law_of(ch, k, H);
            // power_law_of applies its own break test at D, so the bank-full area includes the
            // second coefficient set where there is one.
            return power_law_of(ch, k, D) + W * (H - D);
        case SHAPE_NATURAL: return H > 0.001 ? XSECALC(ch, k, H, 1).area : 0.0;
        default: return 0.0;
    }
}

}  // namespace rivula::channel
