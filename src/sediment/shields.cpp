#include "sediment/shields.h"

#include <algorithm>
#include <cmath>

namespace rivula::sediment {

namespace {

// Boundary Reynolds number u* D / nu with u* = sqrt(g R S) in ft/s and D in
// mm: sqrt(32.174) = 5.67 and 304.785 mm/ft x 1.22e-5 ft2/s = 0.00371185.
float boundary_reynolds(double r_ft, double s, float d_mm) {
    const double rs = r_ft * s;
    if (!(rs > 0.0)) return 0.0f;
    return static_cast<float>(std::sqrt(rs) * 5.67 * static_cast<double>(d_mm) / 0.00371185);
}

// The Shields curve in three pieces: the smooth and transitional branches as
// power laws of Re*, the rough bed as a constant.
float shields_curve(float re) {
    if (re <= 30.0f) {
        if (!(re > 0.0f)) return 0.0f;  // still water or no grain: the floor of 0.03 applies
        return std::pow(10.0f, -1.208f - 0.194f * std::log10(re));
    }
    if (re <= 200.0f) return std::pow(10.0f, 0.2f * (std::log10(re) - 1.48f) - 1.49f);
    return 0.047f;
}

// The bed-slope factor 1 / sqrt(1 - 1.54 S + S^2), written in 1/S so that it
// stays accurate for small slopes; 1 on a level bed.
double slope_factor(double s) {
    if (s == 0.0) return 1.0;
    const double inv = 1.0 / s;
    return inv / std::sqrt(1.0 + inv * inv * (1.0 - 1.54 * s));
}

}  // namespace

float SHIELDS(double r_ft, double s, float d_mm, int no_slope_factor) {
    const float theta = shields_curve(boundary_reynolds(r_ft, s, d_mm));
    const double factor = no_slope_factor != 0 ? 1.0 : slope_factor(s);
    return std::max(0.03f, static_cast<float>(factor * theta));
}

}  // namespace rivula::sediment
