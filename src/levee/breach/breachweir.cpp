/*
 * Computes the flow over a breach bottom and tests whether the embankment block above the breach
 * gives way. BREACHWEIR is a plain function of head and geometry. COLLAPSE copies a side's soil
 * and shape into a block, collapse_test tries deeper and deeper failure planes on it without
 * touching the breach state, and COLLAPSE writes the outcome back only if the block failed.
 */
#include "levee/breach/breachweir.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/breach_state.h"

namespace rivula::levee::breach {

namespace {

constexpr std::array<double, 10> WEIR_HL_RATIO = {0.0, 0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.35, 0.60, 100.0};
constexpr std::array<double, 10> WEIR_HL_COEF = {2.5, 2.76, 2.845, 2.895, 2.925, 2.952, 2.975, 3.0, 3.05, 3.05};
constexpr double COEF_MIN = 2.65;
constexpr double COEF_MAX = 3.21;
constexpr double SLOPED_WALL_COEF = 2.2;
constexpr double COLLAPSE_DEGREES = 57.296;
constexpr double BOTTOM_ABOVE_GROUND = 1.1;  // a collapse leaves the bottom at least this high
constexpr double PLANE_ALLOWANCE = 0.25;     // the bottom drops by the failure depth less this

}  // namespace

double BREACHWEIR(double head, double width, float z, double weir_length, float side_coef) {
    // Written as a negation so that a head that is not a number gives no flow as well.
    if (!(head > 0.0)) return 0.0;
    // A weir length of 0 makes this ratio infinite, which fits no interval below, so the side's
    // own coefficient stays in use.
    const double x = head / weir_length;
    double c = static_cast<double>(side_coef);
    for (std::size_t k = 0; k + 1 < WEIR_HL_RATIO.size(); ++k) {
        if (x >= WEIR_HL_RATIO[k] && x <= WEIR_HL_RATIO[k + 1]) {
            // Linear between table points: a head of 2 ft on a length of 16 ft gives 0.125, and so
            // 2.845 + 0.05 * 0.025 / 0.05 = 2.87. The limits matter near 0, where the table's 2.5
            // is raised to 2.65.
            c = WEIR_HL_COEF[k] +
                (WEIR_HL_COEF[k + 1] - WEIR_HL_COEF[k]) * (x - WEIR_HL_RATIO[k]) / (WEIR_HL_RATIO[k + 1] - WEIR_HL_RATIO[k]);
            c = std::clamp(c, COEF_MIN, COEF_MAX);
            break;
        }
    }
    const auto sloped = static_cast<float>(SLOPED_WALL_COEF * z * std::pow(head, 2.5));
    // With that 2.87, a width of 10 ft and a head of 2 ft, the crest part is about 81.2 cfs.
    const auto crest = static_cast<float>(c * width * std::pow(head, 1.5));
    return static_cast<double>(sloped) + static_cast<double>(crest);
}

double collapse_slice(double hb) {
    if (hb < 10.0) return 0.5;
    if (hb < 20.0) return 1.0;
    if (hb < 50.0) return 2.0;
    if (hb < 100.0) return 2.5;
    if (hb < 200.0) return 5.0;
    return 10.0;
}

CollapseOutcome collapse_test(const CollapseBlock& k) {
    CollapseOutcome out;
    out.bottom = k.bottom;
    const double su = k.slope_up, sd = k.slope_down, s = su + sd;
    const double face = std::cos(std::atan(sd));
    // Crest width left beside the breach, never below 0: a crest of 20 ft, a depth of 3 ft and a
    // downstream slope of 2 leave about 13.3 ft.
    const double b0 = std::max(0.0, k.crest_width - k.breach_depth / face);
    const double b = k.breach_depth + k.bottom_width;
    const double p = k.upstream_wse - k.bottom;
    const double hb = k.bottom - k.ground;
    const double hg = k.upstream_wse - k.ground;
    const double phi = k.friction_deg / COLLAPSE_DEGREES;
    const double ka = (1.0 - std::sin(phi)) / (1.0 + std::sin(phi));
    const double tan_phi = std::tan(phi);
    // the side planes of the block lie along the downstream face
    const double fk = face > 0.0 ? face : 1.0;
    const double g = k.unit_weight, gw = k.water_unit_weight, c = k.cohesion;
    // This part of the resistance does not depend on the trial depth, so it is worked out once
    // before the loop.
    const double friction =
        tan_phi * (0.5 * g * s * b * p * p - p * b * b0) + (g - gw) * tan_phi * (b * b0 + 0.5 * su * b * hg) * hg;
    const double slice = collapse_slice(hb);
    // The loop ends because z grows by a fixed slice until it reaches the height above ground. A
    // bottom 3 ft up is tried at 0.5 to 2.5 ft; a bottom at or below ground is not tried and
    // counts as standing.
    for (int i = 1;; ++i) {
        const double z = slice * i;
        if (z >= hb) return out;
        const double bz = z * s + b0;
        const double driving = 0.5 * gw * b * z * (z + 2.0 * p);
        const double active = g * ka * z * z * bz * tan_phi;
        const double sides = 4.0 * c * bz * z / fk;
        const double base = c * k.bottom_width * bz;
        if (driving >= friction + active + base + sides) {
            // Failure at 2 ft under a bottom at 12 ft, with ground at 5 ft, gives zc = 1.75 and a
            // new bottom of 10.25 ft, above the floor of 6.1 ft. The volume uses the same reduced
            // depth.
            const double zc = z - PLANE_ALLOWANCE;
            out.failed = true;
            out.failure_depth = z;
            out.bottom = std::max(k.ground + BOTTOM_ABOVE_GROUND, k.bottom - zc);
            out.volume = 0.5 * b * (2.0 * b0 + s * zc) * zc;
            return out;
        }
    }
}

void COLLAPSE(BreachState& b, double W, double& Z, double upstream_wse, double ground, int l, int d) {
    CollapseBlock k;
    k.bottom_width = W;
    k.bottom = Z;
    k.upstream_wse = upstream_wse;
    k.ground = ground;
    k.breach_depth = b.BREACH_DEPTH(l, d);
    k.crest_width = b.BREACH_CREST_WIDTH(l, d);
    k.slope_up = b.BREACH_SLOPE_UP(l, d);
    k.slope_down = b.BREACH_SLOPE_DOWN(l, d);
    k.unit_weight = b.BREACH_UNIT_WEIGHT(l, d);
    k.water_unit_weight = b.BREACH_WATER_UNIT_WEIGHT;
    k.friction_deg = b.BREACH_FRICTION_ANGLE(l, d);
    k.cohesion = b.BREACH_COHESION(l, d);
    const CollapseOutcome out = collapse_test(k);
    // Without a failure both Z and the state of the side stay as they were.
    if (!out.failed) return;
    b.BREACH_COLLAPSED(l, d) = 1;
    b.BREACH_CHANNEL_PHASE(l, d) = 1;
    b.BREACH_PIPE_PHASE(l, d) = 0;
    Z = out.bottom;
    b.BREACH_COLLAPSE_VOLUME(l, d) = static_cast<float>(out.volume);
}

}  // namespace rivula::levee::breach
