// Cross-section geometry of the channel elements. Every formula for the flow
// area of a channel element lives here. The uses differ on purpose in
// precision and above bank full, so each use has its own function named after
// the step that needs it; all are built from the shared pieces below (power
// law with a break depth, trapezoid, natural section through XSECALC).
#pragma once

namespace rivula {
struct ChannelState;
}

namespace rivula::channel {

// A break depth at or below this: the power-law element has one coefficient set.
inline constexpr float ONE_COEFFICIENT_SET = 0.0001f;

// Power-law area a1 y^a2, or a1 b^a2 + a3 (y - b)^a4 above a break depth b
// above ONE_COEFFICIENT_SET (the first term in single precision).
double power_law_area(float a1, float a2, float b, float a3, float a4, double y);
// Trapezoid of bottom width w and side slopes z1, z2 at depth y, the side-slope
// sum in single precision.
double trapezoid_area(float w, float z1, float z2, double y);

// Flow area of element k at depth y as the element set-up forms it: rectangle,
// power law, trapezoid, or the natural section in the given XSECALC mode.
double setup_flow_area(const ChannelState& ch, int k, double y, int natural_mode);

// Initial water volume of element k at depth y (0 for a depth of 0 or less).
// A natural element takes its area by integration over the section points.
double initial_water_volume(const ChannelState& ch, int k, double y);

}  // namespace rivula::channel
