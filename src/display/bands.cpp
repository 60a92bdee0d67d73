/*
 * Sorts water depths into classes and gives each class its map colour and legend text. The largest
 * depth picks the scale, the scale sets the step, and the class bounds are multiples of that step.
 * Colours and labels take their bounds from the same function, so map and legend agree only when
 * both are given the same scale.
 */
#include "display/bands.h"

#include <cstdio>

#include "platform/ui/canvas.h"

namespace rivula::display {

namespace {

// A class bound in 3 characters: one decimal below 10, a whole number with a point from 10 up.
std::string bound_text(double v) {
    char buf[16];
    if (v < 10.0) {
        std::snprintf(buf, sizeof buf, "%.1f", v);
    } else {
        // The cast loses nothing: class bounds from 10 up are whole numbers in all three scales.
        std::snprintf(buf, sizeof buf, "%d.", static_cast<int>(v));
    }
    return buf;
}

}  // namespace

int band_scale(float depth_max) {
    if (depth_max >= 22.0f) return 3;
    if (depth_max >= 12.0f) return 2;
    return 1;
}

double band_step(int scale) {
    switch (scale) {
        case 2: return 1.0;
        case 3: return 2.0;
        default: return 0.5;
    }
}

// At scale 1 class 2 starts at 0.5 and class 21 at 10.
double class_lower(int scale, int k) { return (k - 1) * band_step(scale); }

int class_colour(int k) {
    if (k < 0 || k >= DEPTH_CLASS_COUNT) return DRY_COLOUR;
    return ui::DEPTH_CLASS_COLOURS[static_cast<std::size_t>(k)];
}

int depth_colour(double depth, double tol, int scale, int dry_colour) {
    const double step = band_step(scale);
    int colour = dry_colour;
    if (depth <= tol) colour = dry_colour;
    if (depth > tol && depth < step) colour = class_colour(1);
    // classes 2..20 are disjoint bands of one step
    if (depth >= step && depth < class_lower(scale, 21)) {
        // At scale 1 a depth of 3.7 gives 7.4, cut to 7, hence class 8 (3.5 to below 4.0).
        int k = static_cast<int>(depth / step) + 1;
        // guard the band edges against rounding of the division
        if (depth < class_lower(scale, k)) --k;
        if (depth >= class_lower(scale, k + 1)) ++k;
        colour = class_colour(k);
    }
    if (depth >= class_lower(scale, 21)) colour = class_colour(21);
    return colour;
}

std::string class_label(int scale, int k) {
    if (k <= 0) return "      DEPTH < TOL";
    const double step = band_step(scale);
    if (k == 1) return "TOL < DEPTH < " + bound_text(step);
    if (k >= 21) return bound_text(class_lower(scale, 21)) + " < DEPTH";
    return bound_text(class_lower(scale, k)) + " < DEPTH < " + bound_text(class_lower(scale, k + 1));
}

}  // namespace rivula::display
