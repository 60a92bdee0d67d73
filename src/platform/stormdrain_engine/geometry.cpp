/*
 * Computes the flow geometry of one barrel, by formula or, for circles, from a unit-diameter table
 * scaled by the diameter, and inverts it to find the depth that carries a flow. Critical and
 * normal depth share the flow evenly among the barrels, then bisect a depth-to-flow function built
 * on the section lookups. The table is filled during static initialisation, so circular lookups
 * must not run before that.
 */
#include "platform/stormdrain_engine/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace rivula::stormdrain {
namespace {


// Finds y in [0, hi] with f(y) = target for an increasing f, by bisection.
template <typename F>
double increasing_root(F f, double target, double hi) {
    if (target <= 0.0) return 0.0;
    // A target beyond the range returns the upper bound, so callers get their limiting depth, not
    // an error.
    if (f(hi) <= target) return hi;
    double lo = 0.0;
    // Sixty halvings shrink the bracket to hi / 2^60, below double precision for ordinary depths,
    // so no tolerance is needed.
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) < target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

Flow circular_section(const XSection& x, double y) {
    const CircleTable& t = kCircle;
    const double d = x.depth;
    const CircleRow row = circle_row(y, d);
    // Falls back to computing d^(2/3) when complete_section has not run on this section.
    const double d23 = x.depth_23 > 0.0 ? x.depth_23 : std::cbrt(d * d);
    Flow f;
    f.area = d * d * row.at(t.area);
    f.radius = f.area / (d * row.at(t.perimeter));
    f.width = y >= d ? 0.0 : d * row.at(t.width);
    f.factor = d * d * d23 * row.at(t.factor);
    return f;
}

}  // namespace

CircleTable::CircleTable() {
    for (int k = 0; k <= kCircleRows; ++k) {
        const double y = static_cast<double>(k) / kCircleRows;
        // Angle subtended by the water surface; y = 0.5 gives pi, hence area pi/8, half the unit
        // circle. The clamp keeps acos within its domain.
        const double theta = 2.0 * std::acos(std::clamp(1.0 - 2.0 * y, -1.0, 1.0));
        area[k] = (theta - std::sin(theta)) / 8.0;
        perimeter[k] = theta / 2.0;
        // Set to exactly zero at the crown, where the sine of a rounded pi would leave a small
        // residue.
        width[k] = k == kCircleRows ? 0.0 : std::sin(theta / 2.0);
        // Row 0 has no perimeter, and 0/0 would put a NaN into the first interpolated row.
        factor[k] = k == 0 ? 0.0 : area[k] * std::cbrt(std::pow(area[k] / perimeter[k], 2.0));
    }
    for (int k = 0; k < kCircleRows; ++k) slope[k] = (area[k + 1] - area[k]) * kCircleRows;
}

const CircleTable kCircle;

void complete_section(XSection& x) { x.depth_23 = std::cbrt(x.depth * x.depth); }

bool is_closed(const XSection& x) { return x.shape == Shape::circular || x.shape == Shape::rect_closed; }

Flow section_at(const XSection& x, double y) {
    const double d = x.depth;
    Flow f;
    if (!(y > 0.0)) return f;  // dry, and no table row for a head that is not a number
    y = std::min(y, d);
    double perimeter = 0.0;
    switch (x.shape) {
    case Shape::circular:
        return circular_section(x, y);
    case Shape::rect_closed:
        f.area = x.width * y;
        // The roof is wetted only when full: a 4 by 2 ft box jumps from 8 to 12 ft.
        perimeter = x.width + 2.0 * y + (y >= d ? x.width : 0.0);
        f.width = y >= d ? 0.0 : x.width;
        break;
    case Shape::rect_open:
        f.area = x.width * y;
        perimeter = x.width + 2.0 * y;
        f.width = x.width;
        break;
    case Shape::trapezoidal:
        f.area = (x.width + 0.5 * (x.left + x.right) * y) * y;
        perimeter = x.width + y * (std::sqrt(1.0 + x.left * x.left) + std::sqrt(1.0 + x.right * x.right));
        f.width = x.width + (x.left + x.right) * y;
        break;
    case Shape::triangular: {
        const double z = x.width / (2.0 * d);
        f.area = z * y * y;
        perimeter = 2.0 * y * std::sqrt(1.0 + z * z);
        f.width = 2.0 * z * y;
        break;
    }
    }
    f.radius = perimeter > 0.0 ? f.area / perimeter : 0.0;
    f.factor = f.area * std::cbrt(f.radius * f.radius);
    return f;
}

double conveyance(const XSection& x, double n, double y) {
    return 1.486 / n * area_factor_at(x, y).factor;
}

double depth_of_max_conveyance(const XSection& x) {
    // the conveyance of a circle peaks at 0.938 of its diameter
    return x.shape == Shape::circular ? 0.938 * x.depth : x.depth;
}

double critical_depth(const XSection& x, double q) {
    const double per_barrel = std::abs(q) / x.barrels;
    // Froude number 1: q^2 / g = A^3 / T
    auto froude_flow = [&](double y) {
        const AreaWidth f = area_width_at(x, y);
        return f.width > 0.0 ? std::sqrt(kG * f.area * f.area * f.area / f.width) : 1e30;
    };
    // Stops short of a closed section's crown, where zero top width yields 1e30; larger flows
    // return 0.999 of the depth.
    return increasing_root(froude_flow, per_barrel, x.depth * (is_closed(x) ? 0.999 : 1.0));
}

double normal_depth(const XSection& x, double n, double s, double q) {
    const double per_barrel = std::abs(q) / x.barrels;
    const double root_s = std::sqrt(s);
    auto manning = [&](double y) { return conveyance(x, n, y) * root_s; };
    // Searches only the rising part of a circle's conveyance, as bisection requires; excess flow
    // in a 2 ft pipe returns 1.876 ft.
    return increasing_root(manning, per_barrel, depth_of_max_conveyance(x));
}

}  // namespace rivula::stormdrain
