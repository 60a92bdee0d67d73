// Cross-section geometry of one barrel at a flow depth (feet).
#pragma once

#include <algorithm>
#include <array>

#include "platform/stormdrain_engine/network.h"

namespace rivula::stormdrain {

inline constexpr double kG = 32.174;  // ft/s2: the engine computes in feet and seconds

struct Flow {
    double area = 0.0;
    double radius = 0.0;  // hydraulic radius
    double width = 0.0;   // top width (0 for a full closed section)
    double factor = 0.0;  // section factor A R^(2/3), for the conveyance
};

bool is_closed(const XSection& x);
// Sets the derived sizes of a section once its shape and sizes are known.
void complete_section(XSection& x);
// Geometry at depth y, clamped to [0, full depth].
Flow section_at(const XSection& x, double y);
// The circle of unit diameter, tabulated at equal steps of relative depth:
// area, wetted perimeter, top width, section factor A R^(2/3), and the slope
// of the interpolated area over each row (its exact derivative, what a
// Newton iteration on the stored volume needs). Linear interpolation between
// rows keeps the area within 1e-5 of the exact value and needs no
// trigonometry in the time step.
inline constexpr int kCircleRows = 512;

struct CircleTable {
    std::array<double, kCircleRows + 1> area{}, perimeter{}, width{}, factor{}, slope{};
    CircleTable();
};

extern const CircleTable kCircle;  // read-only after its construction

// The table row below relative depth y / d and the weight of the row above.
struct CircleRow {
    int k;
    double w;
    double at(const std::array<double, kCircleRows + 1>& col) const { return col[k] + w * (col[k + 1] - col[k]); }
};

inline CircleRow circle_row(double y, double d) {
    const double s = y / d * kCircleRows;
    const int k = std::min(static_cast<int>(s), kCircleRows - 1);
    return {k, s - k};
}

// Flow area and top width of one barrel at depth y, clamped as section_at
// does (the same values, without the hydraulic radius and section factor):
// what the storage of a node needs. With exact_slope the width of a circle
// is the slope of its interpolated area instead of the interpolated width,
// so that the width is the exact derivative of the area.
struct AreaWidth {
    double area = 0.0;
    double width = 0.0;
};

// The sizes of a section that its area and width need (a compact copy of a
// conduit's section, kept beside the conduit's end at each node).
struct SectionSizes {
    Shape shape = Shape::circular;
    double depth = 0.0, width = 0.0, left = 0.0, right = 0.0;
    SectionSizes() = default;
    explicit SectionSizes(const XSection& x) : shape(x.shape), depth(x.depth), width(x.width), left(x.left), right(x.right) {}
};

template <typename Section>  // XSection or SectionSizes
inline AreaWidth area_width_at(const Section& x, double y, bool exact_slope = false) {
    const double d = x.depth;
    AreaWidth a;
    if (!(y > 0.0)) return a;
    y = std::min(y, d);
    switch (x.shape) {
    case Shape::circular: {
        const CircleRow row = circle_row(y, d);
        a.area = d * d * row.at(kCircle.area);
        a.width = y >= d ? 0.0 : d * (exact_slope ? kCircle.slope[row.k] : row.at(kCircle.width));
        break;
    }
    case Shape::rect_closed:
        a.area = x.width * y;
        a.width = y >= d ? 0.0 : x.width;
        break;
    case Shape::rect_open:
        a.area = x.width * y;
        a.width = x.width;
        break;
    case Shape::trapezoidal:
        a.area = (x.width + 0.5 * (x.left + x.right) * y) * y;
        a.width = x.width + (x.left + x.right) * y;
        break;
    case Shape::triangular: {
        const double z = x.width / (2.0 * d);
        a.area = z * y * y;
        a.width = 2.0 * z * y;
        break;
    }
    }
    return a;
}

// Flow area and section factor A R^(2/3) of one barrel at depth y, the same
// values as section_at gives: what the conveyance of a conduit needs.
struct AreaFactor {
    double area = 0.0;
    double factor = 0.0;
};

inline AreaFactor area_factor_at(const XSection& x, double y) {
    if (x.shape != Shape::circular || !(y > 0.0) || !(x.depth_23 > 0.0)) {
        const Flow f = section_at(x, y);
        return {f.area, f.factor};
    }
    const double d = x.depth;
    const CircleRow row = circle_row(std::min(y, d), d);
    return {d * d * row.at(kCircle.area), d * d * x.depth_23 * row.at(kCircle.factor)};
}

// Flow area and section factor of one barrel at depth y with their slopes
// over the depth (zero at and above the full depth, where both stay): what a
// Newton step on the conveyance needs.
struct AreaFactorSlope {
    double area = 0.0, factor = 0.0;
    double area_slope = 0.0, factor_slope = 0.0;
};

inline AreaFactorSlope area_factor_slope_at(const XSection& x, double y) {
    AreaFactorSlope s;
    const double d = x.depth;
    if (!(y > 0.0)) return s;
    if (x.shape == Shape::circular && x.depth_23 > 0.0) {
        // the slopes of the interpolated rows: the exact derivatives of the tabulated values
        const CircleRow row = circle_row(std::min(y, d), d);
        s.area = d * d * row.at(kCircle.area);
        s.factor = d * d * x.depth_23 * row.at(kCircle.factor);
        if (y < d) {
            s.area_slope = d * kCircle.slope[row.k];
            s.factor_slope = d * x.depth_23 * (kCircle.factor[row.k + 1] - kCircle.factor[row.k]) * kCircleRows;
        }
        return s;
    }
    const AreaFactor f = area_factor_at(x, y);
    s.area = f.area;
    s.factor = f.factor;
    if (y < d) {  // a forward difference inside the section, backward at its top
        const double step = 1e-6 * d;
        const double y2 = std::min(y + step, d), y1 = y2 - step;
        const AreaFactor f1 = area_factor_at(x, y1), f2 = area_factor_at(x, y2);
        s.area_slope = (f2.area - f1.area) / step;
        s.factor_slope = (f2.factor - f1.factor) / step;
    }
    return s;
}

// Conveyance 1.486 / n * A * R^(2/3) of one barrel.
double conveyance(const XSection& x, double n, double y);
// Depth of the largest conveyance (below the crown for a circle).
double depth_of_max_conveyance(const XSection& x);
// Critical depth of flow q through all barrels; full depth when beyond it.
double critical_depth(const XSection& x, double q);
// Normal depth of flow q through all barrels on slope s (> 0).
double normal_depth(const XSection& x, double n, double s, double q);

}  // namespace rivula::stormdrain
