// The band table of the depth map: 22 depth classes in three band scales.
// Class 0 holds the dry depths (at or below the tolerance), class 1 runs from
// the tolerance to the first bound, classes 2 to 20 are bands of one step,
// class 21 has no upper bound. The scale sets the step: 0.5, 1 or 2 (ft or m).
#pragma once

#include <string>

namespace rivula::display {

inline constexpr int DEPTH_CLASS_COUNT = 22;  // classes 0..21
inline constexpr int DRY_COLOUR = 240;        // class 0 on the map
inline constexpr int ZOOM_DRY_COLOUR = 8;     // class 0 in the zoom view

// Band scale 1 (maximum below 12), 2 (12 to below 22) or 3 (22 and above).
int band_scale(float depth_max);
// Band step of a scale: 0.5, 1 or 2.
double band_step(int scale);
// Lower bound of class k = 2..21; the upper bound of class k is the lower bound of k + 1.
double class_lower(int scale, int k);
// Colour of class k = 0..21.
int class_colour(int k);
// Colour of a depth at a cell of tolerance `tol`: the classes are tested in
// order and a later match replaces an earlier one, so a depth at or above the
// first bound takes its band colour even where the tolerance is larger.
int depth_colour(double depth, double tol, int scale, int dry_colour = DRY_COLOUR);
// Legend text of class k (17 characters; the top class 11).
std::string class_label(int scale, int k);

}  // namespace rivula::display
