/*
 * Evaluates the transport equations for one grain class in the flow described by a ClassFlow,
 * which is read and never changed. Conditions outside an equation's range mostly end in an early
 * zero, and these tests also keep the later logarithms, powers and divisions defined, so they must
 * stay ahead of them. MPM-Woo is split up: grain terms can be worked out once and reused, and a
 * cheap screen can rule out an excess concentration before the full equation is run.
 */
#include "sediment/transport_equations.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "sediment/fallvel.h"
#include "sediment/sedtran.h"

namespace rivula::sediment {

namespace {

constexpr double kPpmToWeight = 0.0000625; // lb/s per (ppm x ft3/s): 62.4 lb/ft3 / 1e6, rounded

// Powers and logarithms that the relations take in single precision.
float spow(double a, double b) { return std::pow(static_cast<float>(a), static_cast<float>(b)); }
// The narrowing to float is part of the results; taking these logarithms in double would shift the
// computed capacities slightly.
float slog(double a) { return std::log10(static_cast<float>(a)); }

// Weight rate (lb/s) of a concentration c (ppm by weight) carried by the flow.
double weight_of_concentration(double c_ppm, const ClassFlow& f) { return c_ppm * kPpmToWeight * f.V * f.h * f.W; }

}  // namespace

double zeller_fullerton(const ClassFlow& f) {
    const double b = std::pow(f.h, 0.3) * spow(f.Dmm, 0.61);
    // Tested before the division, so a vanishing depth or grain size gives zero.
    if (b <= 0.0001) return 0.0;
    return 0.0064 * spow(f.n, 1.77) * std::pow(f.V, 4.32) * spow(f.Gr, 0.45) * f.W / b;
}

// Concentration from the unit stream power V S / w in excess of its critical value. The critical
// velocity ratio vcw depends on the grain Reynolds number re.
double yang(const ClassFlow& f) {
    if (!(f.w > 0.0) || f.S <= 0.00002) return 0.0;
    const double re = f.ustar * f.D / f.nu;
    const double uw = f.ustar / f.w;
    double vcw = 2.05;  // rough bed
    if (re < 3.0) {
        // Also catches a shear velocity of zero, whose logarithm is taken below.
        if (uw < 0.4) return 0.0;
        vcw = 6.65;
    } else if (re < 70.0) {
        // Joins its neighbours: about 6.65 at re = 3 and 2.06 at re = 70; at re = 10 it gives 2.5
        // / 0.94 + 0.66 = 3.32. From re = 3 on the denominator is positive.
        vcw = 2.5 / (slog(re) - 0.06) + 0.66;
    }
    const double x = f.V * f.S / f.w - vcw * f.S;
    if (x <= 0.0) return 0.0;
    const double a = slog(f.w * f.D / f.nu);
    const double b = slog(uw);
    const double logx = slog(x);
    // 0.0066 ft is about 2 mm, the limit between Yang's sand and gravel formulas.
    const double log_ct = f.D <= 0.0066 ? 5.435 - 0.286 * a - 0.457 * b + (1.799 - 0.409 * a - 0.314 * b) * logx
                                        : 6.681 - 0.633 * a - 4.816 * b + (2.784 - 0.305 * a - 0.282 * b) * logx;
    return weight_of_concentration(spow(10.0, log_ct), f);
}

double engelund_hansen(const ClassFlow& f) {
    if (!(f.D > 0.0)) return 0.0;
    return 0.5367 * spow(f.S, 1.5) * f.V * f.V * spow(f.h, 1.5) / f.D * f.W;
}

double ackers_white(const ClassFlow& f) {
    const double gd = kGravity * f.D * (f.G - 1.0);
    // 10 h > D keeps the logarithm in fgr above zero, since it is used as a divisor.
    if (!(gd > 0.0) || !(10.0 * f.h > f.D)) return 0.0;
    const double dgr = f.D * std::pow(kGravity * (f.G - 1.0) / (f.nu * f.nu), 0.3333);
    double mn = 0.0, a = 0.17, m = 1.5, c = 0.025;  // coarse sediment
    // The fine-grain expressions run into the coarse constants at dgr = 60: mn = 0.004, a = 0.170,
    // m = 1.50 and c = 0.025. The cap on m takes hold below a dgr of about 2.64, where 9.66 / dgr
    // + 1.34 passes 5.
    if (dgr <= 60.0) {
        const double ld = slog(dgr);
        mn = 1.0 - 0.56 * ld;
        a = 0.23 / std::sqrt(dgr) + 0.14;
        m = std::min(9.66 / dgr + 1.34, 5.0);
        c = spow(10.0, (2.86 - ld) * ld - 3.53);
    }
    const double fgr = std::pow(f.ustar, mn) / std::sqrt(gd) *
                       std::pow(f.V / (5.672 * std::log10(10.0 * f.h / f.D)), 1.0 - mn);
    const double excess = fgr / a - 1.0;
    // Below the threshold of motion there is no load, and a fractional power of a negative excess
    // would be NaN. The negated test stops a NaN excess as well.
    if (!(excess > 0.0)) return 0.0;
    const double ggr = c * spow(excess, m);
    const double x = f.G * f.D * ggr / (f.h * spow(f.ustar / f.V, mn));
    return weight_of_concentration(x * 1000000.0, f);
}

double laursen(const ClassFlow& f) {
    if (!(f.ustar > 0.0) || !(f.D > 0.0) || !(f.h > 0.0)) return 0.0;
    // Thickness of the laminar sublayer; the grain size relative to it selects the critical shear
    // coefficient tc below.
    const double delta = 11.6 * f.nu / f.ustar;
    const double six_nu = 6.0 * f.nu;
    // The fall velocity is worked out here from D and nu; f.w is not used.
    const double wl = (std::sqrt(36.064 * f.D * f.D * f.D + six_nu * six_nu) - six_nu) / f.D;
    const double x = f.ustar / wl;
    const double a = slog(x);
    double fx;
    if (x <= 0.3) fx = spow(10.0, (0.62 * a + 0.885) * a + 1.2);
    else if (x <= 20.0) fx = 4.773 * spow(x, 2.304);
    else if (x <= 200.0) fx = spow(10.0, (3.764 - 0.803 * a) * a + 0.147);
    else fx = 9680.5 * spow(x, 0.2531);
    const double rel = f.D / delta;
    const double tc = rel <= 0.03 ? 0.16 : (rel <= 0.1 ? 0.08 : 0.04);
    const double dh = f.D / f.h;
    const double r = f.V * f.V / (58.0 * f.D * (f.G - 1.0) * tc * kGravity) * std::pow(dh, 0.3333);
    // With r at or below 1 the grain shear does not exceed the critical one, and the maximum turns
    // the negative product into zero.
    const double c = std::max(0.0, 0.01 * fx * (r - 1.0) * std::pow(dh, 1.1667)) * 1000000.0;
    return weight_of_concentration(c, f);
}

namespace {

// Toffaleti's bed-form correction table F(1..18), 0-based here.
constexpr std::array<double, 18> kBedForm = {0.0,  0.37, 0.71, 0.99, 1.21, 1.34, 1.41, 1.38, 1.27,
                                             1.11, 0.94, 0.78, 0.65, 0.55, 0.49, 0.45, 0.42, 0.40};

// The bed-form test: a value at or below 1e-8 means no transport.
double bed_form_value(const ClassFlow& f, double s) {
    const double p = f.V * f.V * f.V / (kGravity * s * f.nu);
    const double q = f.V / std::sqrt(s * f.d65_mm * kGravity);
    const double l1 = 4.083 * std::log(q) - 3.76;
    const double l2 = 1.864 * std::log(p) - 9.09;
    if (l1 > l2) return l2;
    // 0.43429 turns the natural logarithm into a decimal one. Because l1 <= l2 at this point, y is
    // not negative, apart from rounding.
    const double y = (std::log(p) - (9.09 + l1) / 1.864) * 0.43429;
    if (y > 1.7) return 0.4 + l1;
    const double x = 10.0 * y;
    int k = 1;
    if (x > 16.0) k = 17;
    else if (x > 1.0) k = static_cast<int>(std::ceil(x));
    // Linear interpolation between table entries k - 1 and k. For x = 3.4, k is 4 and the term is
    // 0.99 + (1.21 - 0.99) x 0.4 = 1.078. At x = 17 it reaches the last entry, 0.40, the constant
    // used beyond y = 1.7.
    return l1 + kBedForm[k - 1] + (kBedForm[k] - kBedForm[k - 1]) * (x - k + 1);
}

// Toffaleti's factor A of the abscissa xA, corrected by k4 at y4.
double toffaleti_a(double xa, double y4) {
    double a;
    if (xa <= 0.5) a = 11.0 / std::pow(xa, 1.408);
    else if (xa <= 0.67) a = 36.268 * std::pow(xa, 0.3127);
    else if (xa <= 0.73) a = 228.0 * std::pow(xa, 4.68);
    else if (xa <= 1.25) a = 49.0;
    else a = 26.432 * std::pow(xa, 2.7635);
    // The correction factor starts at 1.0 at y4 = 0.25, rises to 1.5 at 0.35 and falls from there
    // on. The lower limit of 16 applies after it.
    if (y4 > 0.35) a = a * 0.5 / std::pow(y4, 1.0465);
    else if (y4 > 0.25) a *= 5.3155 * std::pow(y4, 1.2051);
    return std::max(a, 16.0);
}

}  // namespace

// Adds the loads of four layers: the bed layer up to 2D, a lower zone up to h / 11.24, a middle
// zone up to h / 2.5 and an upper zone up to the surface. Each zone integrates a power law of
// height, with the exponents el, em and eu.
double toffaleti(const ClassFlow& f) {
    constexpr double kTempF = 1.8 * 10.0 + 32.0;  // water at 10 degrees Celsius
    constexpr double kTonsPerDayToLbPerS = 2000.0 / 86400.0;
    const double shallow = f.metric ? 0.05 : 0.2;
    // project_depth is in the project's own unit, hence a limit for each unit system, while f.h is
    // in feet.
    if (f.project_depth < shallow) return 0.0;
    const double s = std::fabs(f.S);
    const double cz = 260.67 - 0.667 * kTempF;
    const double nv = 0.1198 + 0.00048 * kTempF;
    const double rs = f.h * s * cz;
    if (s <= 0.000015 || rs < 0.0001 || !(f.V > 0.0) || !(f.D > 0.0) || !(f.d65_mm > 0.0)) return 0.0;
    if (bed_form_value(f, s) <= 0.00000001) return 0.0;

    const double d65_ft = f.d65_mm / 304.785;
    const double u2 = 2.172 * std::pow(f.V, 0.75) * std::pow(32.2 * d65_ft * s, 0.125);
    const double tt = 1.10 * (0.051 + 0.00009 * kTempF);
    const double xa = std::pow(100000.0 * f.nu, 0.3333) / u2;
    const double ak = toffaleti_a(xa, xa * s * d65_ft * 100000.0);
    // Load of the lower zone, tons/day per foot of width.
    const double cm = 0.6 / std::pow(f.D * tt * ak / (0.00058 * f.V * f.V), 1.667);

    const double wt = std::max(0.01, static_cast<double>(FALLVEL(f.Dmm)));
    const double z = std::max(1.5 * nv, wt * f.V / rs);
    const double el = 1.0 + nv - 0.756 * z;
    const double em = 1.0 + nv - z;
    const double eu = 1.0 + nv - 1.5 * z;
    if (std::fabs(el) < 0.000001) return 0.0;
    const double two_d = 2.0 * f.D;
    const double a = std::pow(f.h / 11.24, el);
    const double b = std::pow(two_d, el);
    if (std::fabs(a - b) < 0.000001) return 0.0;
    // Scales the profile so that the lower zone carries cm times the class share. The share is
    // therefore already in the result, unlike in the other equations here.
    double cl = cm * f.share * el / (a - b);
    double gb = cl * b;
    const double u2d = (1.0 + nv) * f.V * std::pow(two_d / f.h, nv);
    if (std::fabs(u2d) < 0.000001) return 0.0;
    const double c2 = gb / (43.2 * u2d * two_d);  // lb/ft3 at 2D
    // Limits the concentration at 2D to 100 lb/ft3. Resetting cl from the reduced gb lowers the
    // zones above by the same ratio: with c2 = 250 every load falls to 0.4 of its value.
    if (c2 > 100.0) {
        gb = 100.0 * gb / c2;
        cl = gb / b;
    }
    const double gl = cl * (a - b) / el;
    const double upper_weight = std::pow(f.h / 11.24, 0.244 * z) * cl;
    // The integral divides by its exponent, so a zone whose exponent is nearly zero is left out.
    const double gm = std::fabs(em) > 0.000001
                          ? upper_weight * (std::pow(f.h / 2.5, em) - std::pow(f.h / 11.24, em)) / em
                          : 0.0;
    const double gu = std::fabs(eu) > 0.000001 ? upper_weight * std::pow(f.h / 2.5, 0.5 * z) *
                                                     (std::pow(f.h, eu) - std::pow(f.h / 2.5, eu)) / eu
                                               : 0.0;
    // Each layer is limited separately, so that a negative one cannot cancel the load of another.
    const double tons_per_day = (std::max(0.0, gl) + std::max(0.0, gm) + std::max(0.0, gu) + std::max(0.0, gb)) * f.W;
    return tons_per_day * kTonsPerDayToLbPerS;
}

namespace {

struct WooRow {
    double d_mm, a1, a2, a3, a4;
};
// Diameters must rise strictly from row to row: the search in woo_coefficients relies on the
// order, and equal neighbours would make its interpolation divide by zero.
constexpr std::array<WooRow, 17> kWoo = {{
    {0.2, 0.08, 1.65, 0.88, -1.1},          {0.3, 0.013, 2.3, 0.73, -1.68},
    {0.5, 0.0005, 3.85, 0.33, -2.45},       {0.7, 0.00007, 4.6, 0.06, -2.6},
    {0.8, 0.00003, 4.9, -0.09, -2.55},      {1.0, 0.00001, 5.3, -0.3, -2.5},
    {1.2, 0.000004, 5.55, -0.43, -2.35},    {1.4, 0.000003, 5.7, -0.57, -2.25},
    {1.5, 0.0000026, 5.75, -0.62, -2.18},   {1.7, 0.0000016, 5.8, -0.67, -2.05},
    {1.9, 0.0000015, 5.8, -0.7, -1.88},     {2.0, 0.0000014, 5.78, -0.72, -1.8},
    {2.3, 0.0000013, 5.75, -0.75, -1.65},   {2.5, 0.0000013, 5.7, -0.76, -1.6},
    {3.0, 0.0000013, 5.55, -0.77, -1.4},    {3.5, 0.0000014, 5.4, -0.77, -1.15},
    {4.0, 0.0000015, 5.25, -0.76, -1.05},
}};

WooCoefficients row_coefficients(const WooRow& r) { return {r.a1, r.a2, r.a3, r.a4}; }

}  // namespace

// Interpolates by the bed's median size; the class size only decides whether the first row is
// forced. For a median of 0.6 mm, halfway between the 0.5 and 0.7 rows, a2 = 4.225 and a3 = 0.195.
WooCoefficients woo_coefficients(float class_mm, float d50_mm) {
    const double d50 = d50_mm;
    // Fine classes, and a fine median below the table, take the first row.
    if (class_mm <= 0.2f || d50 <= kWoo.front().d_mm) return row_coefficients(kWoo.front());
    if (d50 >= kWoo.back().d_mm) return row_coefficients(kWoo.back());
    std::size_t i = 0;
    while (!(kWoo[i].d_mm <= d50 && d50 <= kWoo[i + 1].d_mm)) ++i;
    const WooRow& lo = kWoo[i];
    const WooRow& hi = kWoo[i + 1];
    const double t = (d50 - lo.d_mm) / (hi.d_mm - lo.d_mm);
    auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return {lerp(lo.a1, hi.a1), lerp(lo.a2, hi.a2), lerp(lo.a3, hi.a3), lerp(lo.a4, hi.a4)};
}

// Collects what depends on grain and X but not on velocity or depth. The three inputs are stored
// with the terms so that mpm_woo can tell whether they fit its call.
WooGrain woo_grain(float class_mm, float d50_mm, double X) {
    WooGrain g;
    g.set = true;
    g.class_mm = class_mm;
    g.d50_mm = d50_mm;
    g.X = X;
    g.c = woo_coefficients(class_mm, d50_mm);
    g.x_power = std::pow(1.0 - X, g.c.a4);
    // Cw = 2650000 qs / (2.65 qs + flow) exceeds Cw,max exactly when qs / flow
    // = a1 (1 - X)^a4 V^(a2 - 1) h^(a3 - 1) exceeds R = Cw,max / (2650000 -
    // 2.65 Cw,max); in logarithms (a2 - 1) ln V - (1 - a3) ln h > ln R -
    // ln(a1 (1 - X)^a4). Every row of the table has a2 > 1 and a3 < 1.
    const double cw_max = 510000.0 - 65000.0 * static_cast<double>(d50_mm);
    // For a D50 of 1 mm, cw_max = 445000 ppm and R = 445000 / 1470750 = 0.303.
    const double R = cw_max / (2650000.0 - 2.65 * cw_max);
    const double k = g.c.a1 * g.x_power;
    g.excess_log_threshold = std::log(R) - std::log(k);
    // Without these conditions the logarithms or the direction of the bounds would not hold;
    // woo_cannot_exceed then declines to judge.
    g.bounded = cw_max > 0.0 && R > 0.0 && k > 0.0 && g.c.a2 > 1.0 && g.c.a3 < 1.0 &&
                std::isfinite(g.excess_log_threshold);
    return g;
}

namespace {

constexpr double kLn2 = 0.69314718055994531;
// Margin in the logarithm (a factor e^0.01) far beyond the rounding of the
// powers and of the bounds themselves.
constexpr double kWooScreenMargin = 0.01;

// x = m 2^e with m in [1, 2), for a positive normal x: ln x = e ln 2 + ln m
// and (m - 1) ln 2 <= ln m <= m - 1 (ln is concave).
struct Binary {
    bool normal = false;
    double m = 0.0;
    double e = 0.0;
};
Binary binary_parts(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    Binary b;
    // A biased exponent of 0 marks zero and subnormal numbers, 0x7ff infinity and NaN; neither
    // group has the form m 2^e used here.
    if (!(x > 0.0) || biased == 0 || biased == 0x7ff) return b;
    b.normal = true;
    // Keeps the 52 fraction bits and sets the exponent field to 1023, that of 2^0. Thus 6 gives m
    // = 1.5 and e = 2, and ln 6 = 1.792 lies between the bounds 1.733 and 1.886.
    b.m = std::bit_cast<double>((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    b.e = static_cast<double>(biased - 1023);
    return b;
}

}  // namespace

// True proves that no excess occurs; false only means that the full equation must decide. The
// grain terms must belong to the same class, D50 and X as the flow, which is not tested here.
bool woo_cannot_exceed(const ClassFlow& f, const WooGrain& g) {
    if (!g.bounded) return false;
    const Binary v = binary_parts(f.V);
    const Binary h = binary_parts(f.h);
    if (!v.normal || !h.normal) return false;
    const double ln_v_max = v.e * kLn2 + (v.m - 1.0);
    const double ln_h_min = (h.e + (h.m - 1.0)) * kLn2;
    // Takes velocity at its upper and depth at its lower bound, which gives the largest possible
    // left side because a2 > 1 and a3 < 1.
    const double most = (g.c.a2 - 1.0) * ln_v_max - (1.0 - g.c.a3) * ln_h_min;
    return most < g.excess_log_threshold - kWooScreenMargin;
}

WooResult mpm_woo(const ClassFlow& f, const WooGrain* grain) {
    WooResult r;
    const double one_minus_x = 1.0 - f.woo_X;
    if (!(f.Dmm < 7.0f) || !(one_minus_x > 0.0) || !(f.V > 0.0) || !(f.h > 0.0)) return r;
    // The terms are reused only on exact equality of all three inputs; otherwise they are worked
    // out afresh, so an unsuitable grain costs time but does not alter the result.
    const bool known = grain != nullptr && grain->set && grain->class_mm == f.Dmm && grain->d50_mm == f.d50_mm &&
                       grain->X == f.woo_X;
    WooGrain own;
    if (!known) own = woo_grain(f.Dmm, f.d50_mm, f.woo_X);
    const WooGrain& g = known ? *grain : own;
    const WooCoefficients& c = g.c;
    const double qs = c.a1 * std::pow(f.V, c.a2) * std::pow(f.h, c.a3) * g.x_power * f.W;
    const double flow = f.h * f.V * f.W;
    // Concentration by weight in ppm; it approaches 1000000 as qs outgrows the flow.
    const double cw = 2650000.0 * qs / (2.65 * qs + flow);
    const double cw_max = 510000.0 - 65000.0 * static_cast<double>(f.d50_mm);
    // Converts ppm by weight to a volume fraction for a specific gravity of 2.65: 445000 becomes
    // 0.445 / (2.65 - 0.734) = 0.232.
    auto by_volume = [](double c) { return c / ((2.65 - 1.65 * c / 1000000.0) * 1000000.0); };
    r.volume_rate = qs;
    r.cv = by_volume(cw);
    r.cv_max = by_volume(cw_max);
    // The excess is only flagged: volume_rate stays uncapped beside capped_weight, and the choice
    // is the caller's.
    r.exceeds = cw > cw_max;
    r.capped_weight = cw_max * kPpmToWeight * flow;
    return r;
}

double mpm_smart(const ClassFlow& f, double tc) {
    // tc is a length in feet like S h / 1.65, not a Shields number.
    const double excess = f.S * f.h / 1.65 - tc;
    if (excess <= 0.0 || !(f.n > 0.0f)) return 0.0;
    return 5.944 * spow(f.Gr, 0.2) / f.n * excess * f.W * spow(f.h, 0.667) * spow(f.S, 1.1);
}

double karim_kennedy(const ClassFlow& f) {
    const double dm = f.D / kFeetPerMetre;
    if (!(dm > 0.0) || !(f.S > 0.0) || !(f.hm > 0.0)) return 0.0;
    const double x = 21107.537 * dm;
    const double ws = (std::sqrt(0.0139 * x * x * x + 1.0) - 1.0) * 0.00001048 / dm;
    // For very small grains the root above rounds to 1 and ws to zero, which would otherwise be a
    // divisor below.
    if (ws <= 0.0) return 0.0;
    const double sd = std::sqrt(dm);
    return 0.005592 * sd * dm * f.Wm * std::pow(f.Vm / (4.0232 * sd), 2.97) *
           spow(std::sqrt(9.81 * f.S * f.hm) / ws, 1.47);
}

}  // namespace rivula::sediment
