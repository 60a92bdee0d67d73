// Cross-section geometry of the channel elements. Every formula for the flow
// area of a channel element lives here. The uses differ on purpose in
// precision and above bank full, so each use has its own function named after
// the step that needs it; all are built from the shared pieces below (power
// law with a break depth, trapezoid, natural section through XSECALC).
#pragma once

#include "channel/xsec.h"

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

// Shape codes of the element records.
inline constexpr int SHAPE_RECTANGLE = 0;
inline constexpr int SHAPE_POWER_LAW = 1;
inline constexpr int SHAPE_TRAPEZOID = 2;
inline constexpr int SHAPE_NATURAL = 3;

// Flow area, wetted perimeter and top width of element k at depth d as a
// routing step starts from it. `movable_bed` is true in a sediment run, where
// trapezoids of movable-bed segments (CHAN_ISEDN 1 or more) follow their bed
// change. Above bank full every shape has vertical walls.
SectionGeometry step_section(const ChannelState& ch, int k, double d, bool movable_bed);

// The element geometry a volume gives: depth, flow area (natural sections
// only), wetted perimeter and top width. `volume` is the volume after any
// clamping (0 for a volume that was below 0); `keep` is true when the shape
// leaves the element unchanged (an unknown shape code).
struct VolumeGeometry {
    double depth = 0.0;
    double area = 0.0;
    double wp = 0.0;
    double tw = 0.0;
    double volume = 0.0;
    bool has_area = false;   // natural sections set the flow area too
    bool keep = false;       // the element is left unchanged
};

// The inverse of the section relations: the depth, wetted perimeter and top
// width that `volume` gives element k (flow area too for natural sections). A
// volume below 0 gives depth and volume 0 for every shape.
VolumeGeometry depth_from_volume(const ChannelState& ch, int k, double volume, bool movable_bed);

// Natural-section lookup by volume: depth, flow area, wetted perimeter and top
// width of natural element e holding `volume`, interpolated in its depth table
// (vertical walls at and above bank full). Zeros for a volume of 0 or less and
// for a table whose areas do not increase.
struct AreaLookup {
    double area = 0.0;
    double wp = 0.0;
    double depth = 0.0;
    double tw = 0.0;
};
AreaLookup XAREA(const ChannelState& ch, int e, double volume);

// Flow area of element k at headwater depth H for the velocity through a
// channel-to-channel structure: rectangle, trapezoid (vertical walls above bank
// full), power law (the element's width above bank full, also without a break
// depth), natural section from its depth table (0 at or below 0.001).
double structure_flow_area(const ChannelState& ch, int k, double H);

}  // namespace rivula::channel
