// The channel part of the output interval: the inflow, outflow and withdrawal
// lines of "BASE.OUT", and the channel element pass.
//
// The element pass takes the segments in order and, in each, its elements in
// the order of "CHAN.DAT". For every element it turns the interval sums of
// the accepted steps into averages (depth and velocity in single precision,
// discharge and water surface in double precision), raises the interval
// maxima (CHAN_MAX_Q with its time and the time to peak, MAX_CHAN_STAGE with
// its time; strict, signed comparisons), writes the element's "BASE.OUT" row
// (not for an outflow element or one shallower than HYDRAULIC_DEPTH_MIN), its
// "HYCHAN.TMP" record with the derived hydraulics, the measured water surfaces
// of its cell to "WSTIME.OUT", and clears its sums.
//
// "HYCHAN.TMP" records are list-directed: 0, the grid element, water surface,
// depth, velocity, discharge, Froude number, flow area, wetted perimeter,
// hydraulic radius, top width, width/depth ratio, energy slope, bed shear
// stress, surface area (mudflow: 0, grid element, the first five values and
// the average concentration).
#pragma once

#include "output/base_out.h"

namespace rivula {
struct Model;
}

namespace rivula::output {

inline constexpr int HYCHAN_TMP_UNIT = 13;  // "HYCHAN.TMP"

// The hydraulics of a channel element derived from its interval averages.
struct ChannelDerivedHydraulics {
    double area = 0.0;          // flow area, ft2 or m2
    double wetted_perimeter = 0.0;
    double hydraulic_radius = 0.0;
    double top_width = 0.0;
    double width_depth = 0.0;   // top width / depth
    double energy_slope = 0.0;
    double shear = 0.0;         // bed shear stress, lb/ft2 or Pa
    double surface_area = 0.0;  // length x top width
    float froude = 0.0f;
    double q = 0.0;             // the discharge and velocity the record carries:
    double v = 0.0;             // 0 when the velocity is too small to give an area
};

// Derived hydraulics of channel element `e` at the average depth `depth`,
// discharge `q` and velocity `v`. The caller asks only for an element that is
// not an outflow element and whose current depth is at least
// HYDRAULIC_DEPTH_MIN.
//   - Top width and wetted perimeter by shape (the wall above bank-full depth
//     adds 2 (d - bank-full) to the perimeter); a natural section from its
//     depth table when d >= 0.01.
//   - Area |Q / V| when |V| > 0.01 (natural: the section's), else 0 with Q and
//     V set to 0; hydraulic radius |A / P| when P > 0.001; surface area, width
//     to depth ratio; Froude number |V| / sqrt(g d) when d > HYDRAULIC_DEPTH_MIN.
//   - Energy slope from the energy heads of the neighbouring element numbers
//     (e - 1 is passed over when its depth is below 0.02): no slope when the
//     head difference is below 0.01 ft or 0.003 m or the length 0.1 or less;
//     shear = R x water unit weight x slope.
ChannelDerivedHydraulics channel_derived_hydraulics(const Model& m, int e, double depth, double q, double v);

// The channel lines of "BASE.OUT": the inflow nodes, the channel outflow nodes
// (with the bridge outflow mark) and the withdrawal nodes. A node is a
// withdrawal node when its kind is 1 or 3.
ChannelReportLines channel_report_lines(const Model& m);

// The element pass above; `base` is "BASE.OUT" (nullptr when not written).
void channel_element_pass(Model& m, records::RecordFile* base, const BaseOutSwitches& s);

}  // namespace rivula::output
