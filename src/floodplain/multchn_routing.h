// Interfaces of gully, gutter and steep-slope cells: which depth of each cell
// drives the flow across one interface (OVR_PARROUT), and the width, roughness,
// flow depth and slope the interface then takes from the kinds of its two cells.
//
// Both run once per interface inside the parallel interface pass and write only
// that interface's work (InterfaceWork) and, for the steep-slope widening, the
// channel width of the one cell whose linked neighbour lies across it.
#pragma once

#include <span>

#include "floodplain/routing_view.h"

namespace rivula::floodplain {

// Cell tables of the multiple-channel component the interface rules read.
// Per-cell spans are 1-based tables from their first entry (cell c at [c - 1]);
// (cell, direction) spans hold 8 entries per cell.
struct MultchnCellsView {
    std::span<const int> MULTCHN_FLAG;              // 0 plain, 1 gully, 2 gutter
    std::span<const int> GUTTER_SIDE_IFACE;         // (cell, dir) 1 = the gutter's curb side (gutters only)
    std::span<const int> MULTCHN_LINK_CELL;         // (cell, dir) linked neighbour (steep-slope option only)
    std::span<const double> OVR_DEPTH, MULTCHN_DEPTH, MULTCHN_BANKFULL_DEPTH, CELL_ELEV, OVR_SURFACE_AREA;
    std::span<const double> OVR_FLOW_WIDTH_DIR;     // (cell, dir)
    std::span<double> MULTCHN_WIDTH;                // widened by the steep-slope rule
    int steep_option = 0;                           // MULTCHN_OPTIONS[3]
    double HYDRAULIC_DEPTH_MIN = 0.1;               // ft or m
    double CELL_SIZE = 0.0;                         // ft or m
    double widening_step = 1.0;                     // 1.0 ft or 0.3 m
    std::span<const double> MULTCHN_N, OVR_MANNING_N;  // channel n; floodplain n (signed as stored)
};

// Routing depths Ra, Rb, water surfaces Wa, Wb and interface depth D of the
// interface in `w` (cells w.a, w.b, direction w.d from a to b, w.e back).
void OVR_PARROUT(InterfaceWork& w, const MultchnCellsView& v);

// The values of an interface between two cells of given kinds, before the
// velocity law: the inputs as the plain interface computation found them.
struct MultchnIfaceInput {
    int ka = 0, kb = 0;             // kinds of a and b
    double W0 = 0.0;                // interface width
    double L = 0.0;                 // interface length
    double D = 0.0;                 // flow depth
    double S = 0.0;                 // water-surface slope from a to b
    double Ra = 0.0, Rb = 0.0;      // routing depths
    double da = 0.0, db = 0.0;      // floodplain depths
    double Ea = 0.0, Eb = 0.0;      // ground
    double MWa = 0.0, MWb = 0.0;    // channel widths
    double MDa = 0.0, MDb = 0.0;    // channel depths
    double BFa = 0.0, BFb = 0.0;    // bank-full depths (curb heights of gutters)
    double MNa = 0.0, MNb = 0.0;    // channel n
    double Na = 0.0, Nb = 0.0;      // floodplain n (signed as stored)
    bool linked_from_a = false;     // the steep-slope channel of a leads to b
    bool linked_from_b = false;     // the steep-slope channel of b leads to a
    int curb_a = 0;                 // GUTTER_SIDE_IFACE(a, d)
    int curb_b = 0;                 // GUTTER_SIDE_IFACE(b, e)
    bool steep_option = false;
};
struct MultchnIfaceResult {
    double width = 0.0;   // OVR_IFACE_WIDTH
    double area = 0.0;    // flow area: width x depth
    double D = 0.0;       // flow depth after a gutter rule
    double S = 0.0;       // slope (replaced by a gutter rule)
    float n = 0.0f;       // base n of the roughness rules
};
MultchnIfaceResult multchn_interface(const MultchnIfaceInput& in);

// Flow depth of an interface whose second cell lies higher and whose water
// flows down from it (S >= 0), by the kinds: `D` as the plain rule found it.
double multchn_depth_from_higher_ground(int ka, int kb, double D, double Ra, double Rb, double Wa, double Wb,
                                        double Ea, double Eb);

// The multiple-channel stage of the interface computation for the interface in
// `w`: the kinds' flow-depth limit from the higher ground (when s.from_higher_b),
// then the width, area, n and the gutter depth and slope (multchn_interface).
void multchn_qfp_stage(const InterfaceWork& w, MultchnQfpStage& s, const MultchnCellsView& v);

}  // namespace rivula::floodplain
