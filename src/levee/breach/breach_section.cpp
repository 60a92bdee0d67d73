/*
 * Evaluates the hydraulic and geometric formulas of a growing breach and keeps no state of its
 * own: the discharge slots that one function shifts belong to the caller. Grass roughness and the
 * weir tailwater factor start from constant tables, normal depth comes from an iteration, and the
 * erosion depths are positive roots of quadratics. Slumping and pipe flow choose their formula by
 * thresholds on wall height and Reynolds number.
 */
#include "levee/breach/breach_section.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rivula::levee::breach {

namespace {

struct Retardance {
    double a, b, c0, k;
};
constexpr std::array<Retardance, 5> RETARDANCE = {{{0.29, -0.617, 0.07, 1176.0},
                                                    {0.15, -0.504, 0.047, 1818.0},
                                                    {0.082, -0.395, 0.033, 6667.0},
                                                    {0.06, -0.301, 0.03, 10000.0},
                                                    {0.037, -0.2065, 0.023, 20000.0}}};
constexpr double GRASS_Q_LIMIT = 10.0;

// Retardance class 1..5 of a grass stand by its length; 0 for an unknown stand.
int retardance_class(int kind, float c) {
    const int column = c >= 30.0f ? 0 : c >= 11.0f ? 1 : c >= 6.0f ? 2 : c >= 2.0f ? 3 : 4;
    static constexpr int STAND_1[5] = {2, 3, 4, 4, 5};
    static constexpr int STAND_2[5] = {1, 2, 3, 4, 5};
    if (kind == 1) return STAND_1[column];
    if (kind == 2) return STAND_2[column];
    return 0;
}

constexpr std::array<double, 11> SUBMERGENCE_RATIO = {0.0, 0.78, 0.82, 0.85, 0.89, 0.92, 0.94, 0.96, 0.97, 0.99, 1.0};
constexpr std::array<double, 11> SUBMERGENCE_TABLE = {1.0, 1.0, 0.97, 0.94, 0.90, 0.80, 0.70, 0.60, 0.50, 0.40, 0.10};
constexpr double SUBMERGED_RATIO = 0.78;
constexpr int SMOOTHING_SLOTS = 20;

// Linear between points: r = 0.90 gives 0.90 - 0.10 * 0.01 / 0.03 = 0.867. The first segment is
// flat at 1.0, and r above 1.0 keeps the last value, 0.10.
double submergence_table(double r) {
    for (std::size_t k = 0; k + 1 < SUBMERGENCE_RATIO.size(); ++k) {
        if (r <= SUBMERGENCE_RATIO[k + 1]) {
            return SUBMERGENCE_TABLE[k] + (SUBMERGENCE_TABLE[k + 1] - SUBMERGENCE_TABLE[k]) * (r - SUBMERGENCE_RATIO[k]) /
                                              (SUBMERGENCE_RATIO[k + 1] - SUBMERGENCE_RATIO[k]);
        }
    }
    return SUBMERGENCE_TABLE.back();
}

double slump_cot(float deg) { return std::tan((90.0 - deg) / 57.296); }

}  // namespace

float GRASSN(int kind, double q, float length) {
    const int cls = retardance_class(kind, length);
    if (cls == 0) return 0.0f;
    const Retardance& r = RETARDANCE[static_cast<std::size_t>(cls - 1)];
    // The floor on q keeps the negative exponent from giving infinity at zero flow. The branches
    // meet at q = 10: class 3 gives 0.082 * 10^-0.395 = 0.033, which is its c0.
    if (q < GRASS_Q_LIMIT) return static_cast<float>(r.a * std::pow(std::max(q, 1.0e-6), r.b));
    return static_cast<float>(r.c0 - (q - GRASS_Q_LIMIT) / r.k);
}

TrapFlow TRAP(float k1, float z, double q, double width, double start, double head) {
    // cos(atan z) equals 1 / sqrt(1 + z^2), so this is the wetted length of both side walls per
    // foot of depth.
    const double wall = 2.0 / std::cos(std::atan(static_cast<double>(z)));
    const auto discharge = [&](double t) {
        const double a = t * (width + z * t);
        const double p = width + wall * t;
        return k1 * a * std::pow(a / p, 0.6667);
    };
    double t = 0.0;
    bool converged = false;
    for (int round = 0; round < 2 && !converged; ++round) {
        double lo = round == 0 ? 0.75 * 0.6667 * start : 0.0;
        double hi = round == 0 ? 1.25 * 0.6667 * start : 10.0 * start;
        double previous = hi;
        for (int i = 0; i < 50; ++i) {
            t = 0.5 * (lo + hi);
            const double qt = discharge(t);
            if (qt > q) hi = t;
            if (qt < q) lo = t;
            // The test is on the movement of the midpoint in feet, not on the discharge error. An
            // exact hit leaves both bounds alone, so the next midpoint repeats and ends the loop.
            if (std::abs(t - previous) <= 0.01) {
                converged = true;
                break;
            }
            previous = t;
        }
    }
    TrapFlow f;
    f.depth = std::min(0.6667 * head, t);
    f.area = f.depth * (width + z * f.depth);
    f.perimeter = width + wall * f.depth;
    f.radius = f.perimeter > 0.0 ? f.area / f.perimeter : 0.0;
    return f;
}

SlumpOutcome SLUMP(const SlumpSoil& soil, float hs, double lc, float y) {
    SlumpOutcome out;
    const float a1 = soil.angle[0], a2 = soil.angle[1], a3 = soil.angle[2];
    const float h1 = soil.height[0], h2 = soil.height[1], h3 = soil.height[2];
    if (hs < h1) return out;
    const double a = 90.0 - a1;
    double b = a1 - a2;
    double t = 0.0;
    if (hs < h2 && hs < h3) {
        t = slump_cot(a1);
    } else if (hs >= h2 && hs < h3) {
        t = a <= 0.1 ? slump_cot(a2) - slump_cot(a1) : slump_cot(a2);
    } else {
        if (hs < h2) b = 0.0;
        if (a <= 0.1 && b <= 0.1) t = slump_cot(a3) - slump_cot(a2);
        else if (a > 0.1 && b > 0.1) t = slump_cot(a3);
        else if (a <= 0.1) t = slump_cot(a3) - slump_cot(a1);
        else t = 0.0;
    }
    out.slumped = true;
    out.wall_angle = static_cast<float>(std::atan(t));
    const double tan_wall = std::tan(static_cast<double>(out.wall_angle));
    // With y = 10, a wall tangent of 0.5, lc = 100 and slopes 2 and 3 this is 0.5 * 100 * 0.5 *
    // (200 - 50) = 3750 ft3. The bracket turns negative for a short, deep breach, hence the clamp
    // below; slumped stays true in that case.
    const double v = 0.5 * y * y * tan_wall * (2.0 * lc - y * (soil.slope_up + soil.slope_down));
    out.volume = static_cast<float>(std::max(0.0, v));
    return out;
}

float submergence_factor(float factor, double r) {
    if (r >= SUBMERGED_RATIO) {
        // A factor above the target falls by at most 0.0025 per call, so 1.0 becomes 0.9975 at r =
        // 0.90; a factor below the target is raised to it at once.
        const double target = std::max(0.05, submergence_table(r));
        return static_cast<float>(std::max(target, static_cast<double>(factor) - 0.0025));
    }
    return std::min(1.0f, factor + 0.05f);
}

double smoothed_discharge(std::span<double> slots, double q, int count) {
    const std::size_t n = std::min<std::size_t>(slots.size(), SMOOTHING_SLOTS);
    if (n == 0) return q;
    // The rotation brings the oldest value to the end, where q replaces it. This happens even
    // while q is returned unsmoothed, so that the slots are filled by the time the mean is used.
    std::rotate(slots.begin(), slots.begin() + 1, slots.begin() + static_cast<long>(n));
    slots[n - 1] = q;
    if (count <= SMOOTHING_SLOTS) return q;
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) sum += slots[k];
    return sum / static_cast<double>(n);
}

double rectangular_erosion_depth(double dA, double depth, double width) {
    // Root of 2e^2 + (2 depth + width)e = dA, with the bottom and both walls each moving by e.
    // Width 4, depth 3 and dA 12 give e = 1: 6 * 4 - 4 * 3 = 12.
    const double b = 2.0 * depth + width;
    return (std::sqrt(8.0 * dA + b * b) - b) / 4.0;
}

double trapezoidal_erosion_depth(double dA, double depth, double width, double top) {
    const double e = (top + width) / 4.0 + 1.5 * depth;
    return (std::sqrt(3.0 * dA + e * e) - e) / 1.5;
}

double pipe_enlargement(double width, double height, double dA) {
    const double b = (width + height) / 2.0;
    return (std::sqrt(b * b + dA) - b) / 2.0;
}

double pipe_discharge(double width, double height, double length, double head, float d50_mm) {
    if (!(head > 0.0) || !(height > 0.0) || !(width > 0.0)) return 0.0;
    const double a = width * height;
    const double f = 0.273 * std::pow(static_cast<double>(d50_mm) / (305.0 * height), 0.418);
    const double k = 1.0 + f * length / height;
    double q = a * std::sqrt(head) * std::sqrt(64.4 / k);
    const double re = height * 83333.0 * q / a;
    if (re < 2000.0) {
        const double al = 0.00077 * a * length / (height * height);
        // Laminar flow solves q^2 + al q + c = 0. c is negative for a positive head, so the
        // discriminant is positive and the root taken below is the positive one.
        const double c = -64.4 * a * a * head;
        q = (std::sqrt(al * al - 4.0 * c) - al) / 2.0;
    }
    return q;
}

double pipe_submergence(double r) {
    if (r <= 0.67) return 1.0;
    return std::max(0.05, 1.0 - 2.78 * std::pow(r - 0.67, 3.0));
}

}  // namespace rivula::levee::breach
