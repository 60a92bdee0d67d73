// Interfaces of gully, gutter and steep-slope cells (see multchn_routing.h).
#include "floodplain/multchn_routing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "model/multichannel_state.h"

namespace rivula::floodplain {

namespace {

constexpr double CURB_FLOW_LENGTH = 0.6;  // share of the interface length over which water spills over a curb

std::size_t cell(int c) { return static_cast<std::size_t>(c - 1); }
std::size_t side(int c, int d) { return static_cast<std::size_t>(c - 1) * 8 + static_cast<std::size_t>(d - 1); }

// A missing entry reads as 0, which no caller mistakes for a link (cell numbers start at 1) or for
// a curb side (marked 1).
int at(std::span<const int> t, std::size_t i) { return i < t.size() ? t[i] : 0; }

// Depth of a gutter cell seen across side s: on its curb side only water above
// the curb flows.
double gutter_side_depth(int g, int s, const MultchnCellsView& v) {
    const double md = v.MULTCHN_DEPTH[cell(g)];
    // Above the curb the whole gutter depth counts, not just the excess: with a curb of 0.5, a
    // depth of 0.7 gives 0.7 and a depth of 0.5 gives 0.
    if (at(v.GUTTER_SIDE_IFACE, side(g, s)) == 1) return md > v.MULTCHN_BANKFULL_DEPTH[cell(g)] ? md : 0.0;
    return md;
}

// The floodplain water of a steep-slope cell gathered in its channel towards
// its linked neighbour (direction d); the channel widens while it overflows.
double steep_channel_depth(int c, int d, const MultchnCellsView& v) {
    const std::size_t i = cell(c);
    const double depth = v.OVR_DEPTH[i];
    double width = v.MULTCHN_WIDTH[i];
    if (!(width > 0.0) || !(v.CELL_SIZE > 0.0)) return depth;  // no channel to gather the water in
    const double volume = v.OVR_SURFACE_AREA[i] * depth;
    const double bankfull = v.MULTCHN_BANKFULL_DEPTH[i];
    // The cell's floodplain volume is stood in a channel as long as the cell. Area 900, depth 0.5,
    // width 5 and cell size 30 give 450 / 150 = 3.0. With bank-full depth 2 and step 1 the widths
    // 6, 7 and 8 give 2.5, 2.14 and 1.875, so 1.875 is returned, provided the flow width is at
    // least 8.
    double h = volume / (width * v.CELL_SIZE);
    while (h > bankfull) {
        width += v.widening_step;
        const double flow_width = v.OVR_FLOW_WIDTH_DIR[side(c, d)];
        // The flow width of this side caps the channel and also ends the loop. Once the cap is
        // passed the water is no longer treated as gathered, and the floodplain depth is used.
        if (width > flow_width) {
            v.MULTCHN_WIDTH[i] = flow_width;
            return depth;
        }
        // The widened value is stored in the cell table, so the next call starts from it; nothing
        // here narrows the channel again.
        v.MULTCHN_WIDTH[i] = width;
        h = volume / (width * v.CELL_SIZE);
    }
    return h;
}

// Depth limits of a gutter rule: the first when the ground rises towards b and
// the water flows from b; the second when it falls and the water flows from a.
double limited_depth(double D0, double S, double G, double first, double second) {
    // S is positive when the surface at b is higher, and level ground counts as rising. With
    // depths 0.6 at a and 0.2 at b the mean D0 is 0.4; if ground and surface both rise towards b,
    // the flow is held to b's 0.2. When S and G differ in sign, D0 stands.
    double D = G >= 0.0 && S >= 0.0 ? std::min(D0, first) : D0;
    if (G < 0.0 && S < 0.0) D = std::min(D, second);
    return D;
}

}  // namespace

void OVR_PARROUT(InterfaceWork& w, const MultchnCellsView& v) {
    const int a = w.a;
    const int b = w.b;
    const int ka = v.MULTCHN_FLAG[cell(a)];
    const int kb = v.MULTCHN_FLAG[cell(b)];
    double Ra = v.OVR_DEPTH[cell(a)];
    double Rb = v.OVR_DEPTH[cell(b)];
    if (ka == MULTCHN_KIND_NONE && kb == MULTCHN_KIND_NONE) {
        const double wet = 2.0 * v.HYDRAULIC_DEPTH_MIN;
        if (v.steep_option == 1) {
            // The link of a is tried first, so at most one end is gathered into its channel. A
            // linked cell at or below twice the least depth keeps its floodplain depth.
            if (at(v.MULTCHN_LINK_CELL, side(a, w.d)) == b && Ra > wet) {
                Ra = steep_channel_depth(a, w.d, v);
            } else if (at(v.MULTCHN_LINK_CELL, side(b, w.e)) == a && Rb > wet) {
                Rb = steep_channel_depth(b, w.e, v);
            }
        }
    } else if (ka == MULTCHN_KIND_GUTTER && kb == MULTCHN_KIND_NONE) {
        Ra = gutter_side_depth(a, w.d, v);
    } else if (ka == MULTCHN_KIND_NONE && kb == MULTCHN_KIND_GUTTER) {
        Rb = gutter_side_depth(b, w.e, v);
    } else {
        // Two channel cells (gullies, gutters or one of each), or one gully
        // beside a plain cell: the channel cells flow with their channel depth.
        if (ka != MULTCHN_KIND_NONE) Ra = v.MULTCHN_DEPTH[cell(a)];
        if (kb != MULTCHN_KIND_NONE) Rb = v.MULTCHN_DEPTH[cell(b)];
    }
    w.Ra = Ra;
    w.Rb = Rb;
    // Surfaces follow the depths chosen above, so a gutter seen across its curb with water below
    // the curb stands at ground level here.
    w.Wa = v.CELL_ELEV[cell(a)] + Ra;
    w.Wb = v.CELL_ELEV[cell(b)] + Rb;
    w.D = 0.5 * (Ra + Rb);
}

double multchn_depth_from_higher_ground(int ka, int kb, double D, double Ra, double Rb, double Wa, double Wb,
                                        double Ea, double Eb) {
    if (ka == MULTCHN_KIND_NONE && kb == MULTCHN_KIND_NONE) return std::min(D, Rb);
    if (ka == MULTCHN_KIND_NONE && kb == MULTCHN_KIND_GULLY) return std::min(D, Ra + Wb - Ea);
    // Water at b plus the height of the gully's surface over b's ground: Wa = 11.2, Eb = 11.0 and
    // Rb = 0.3 limit a D of 0.75 to 0.5.
    if (ka == MULTCHN_KIND_GULLY && kb == MULTCHN_KIND_NONE) return std::min(D, Rb + Wa - Eb);
    if (ka == MULTCHN_KIND_GULLY && kb == MULTCHN_KIND_GULLY) return 0.5 * (Ra + Rb);
    // Pairs with a gutter keep D here; against a plain cell or another gutter, multchn_interface
    // sets the depth afterwards.
    return D;
}

MultchnIfaceResult multchn_interface(const MultchnIfaceInput& in) {
    MultchnIfaceResult r;
    r.D = in.D;
    r.S = in.S;
    // A linked steep-slope interface returns before the kind rules: it keeps its full width, depth
    // and slope, and takes only the channel n of the cell the link starts from.
    if (in.steep_option && (in.linked_from_a || in.linked_from_b)) {
        r.width = in.W0;
        r.n = static_cast<float>(in.linked_from_a ? in.MNa : in.MNb);
        r.area = in.W0 * in.D;
        return r;
    }
    const bool chan_a = in.ka != MULTCHN_KIND_NONE;
    const bool chan_b = in.kb != MULTCHN_KIND_NONE;
    const double width_a = chan_a ? in.MWa : in.W0;
    const double width_b = chan_b ? in.MWb : in.W0;
    // The narrower side governs, a plain cell counting with the full interface width: a gully 4
    // wide on an interface of 12 passes 4.
    r.width = chan_a || chan_b ? std::min(width_a, width_b) : in.W0;
    const double na = chan_a ? in.MNa : std::fabs(in.Na);
    const double nb = chan_b ? in.MNb : std::fabs(in.Nb);
    r.n = static_cast<float>(0.5 * (na + nb));

    // The gutter rules below replace slope and depth. Pairs with a gully match none of them, so
    // their D and S pass through unchanged.
    if (in.ka == MULTCHN_KIND_NONE && in.kb == MULTCHN_KIND_GUTTER) {
        if (in.curb_b == 0) {
            r.S = (in.MDb + in.Eb - in.Ea - in.da) / in.L;
            r.D = limited_depth(0.5 * (in.Ra + in.MDb), r.S, in.Eb - in.Ea, in.MDb, in.da);
        } else if (in.curb_b == 1) {
            // Across the curb the gutter's ground is raised by the curb height and floodplain
            // depths drive the flow. With db = 0.1, Eb = 10, Ea = 9.9, BFb = 0.5, da = 0.3 and L =
            // 10, the slope is 0.4 / 6 = 0.067.
            r.S = (in.db + in.Eb - in.Ea + in.BFb - in.da) / (CURB_FLOW_LENGTH * in.L);
            r.D = limited_depth(0.5 * (in.Ra + in.db), r.S, in.Eb - in.Ea + in.BFb, in.db, in.da);
        }
    } else if (in.ka == MULTCHN_KIND_GUTTER && in.kb == MULTCHN_KIND_NONE) {
        if (in.curb_a == 0) {
            r.S = (in.db + in.Eb - in.Ea - in.MDa) / in.L;
            r.D = limited_depth(0.5 * (in.Rb + in.MDa), r.S, in.Eb - in.Ea, in.db, in.MDa);
        } else if (in.curb_a == 1) {
            r.S = (in.db + in.Eb - in.Ea - in.da - in.BFa) / (CURB_FLOW_LENGTH * in.L);
            r.D = limited_depth(0.5 * (in.Rb + in.da), r.S, in.Eb - in.Ea - in.BFa, in.db, in.da);
        }
    } else if (in.ka == MULTCHN_KIND_GUTTER && in.kb == MULTCHN_KIND_GUTTER) {
        r.S = (in.MDb + in.Eb - in.Ea - in.MDa) / in.L;
        r.D = limited_depth(0.5 * (in.MDa + in.MDb), r.S, in.Eb - in.Ea, in.MDb, in.MDa);
    }
    // Taken last, because a gutter rule may have changed the depth.
    r.area = r.width * r.D;
    return r;
}

void multchn_qfp_stage(const InterfaceWork& w, MultchnQfpStage& s, const MultchnCellsView& v) {
    const std::size_t ia = cell(w.a);
    const std::size_t ib = cell(w.b);
    MultchnIfaceInput in;
    in.ka = v.MULTCHN_FLAG[ia];
    in.kb = v.MULTCHN_FLAG[ib];
    // The limit must come before s.D is copied into the inputs, since pairs without a gutter rule
    // carry that depth through to the area.
    if (s.from_higher_b) {
        s.D = multchn_depth_from_higher_ground(in.ka, in.kb, s.D, s.Ra, s.Rb, s.Wa, s.Wb, s.Ea, s.Eb);
    }
    in.W0 = s.W;
    in.L = s.L;
    in.D = s.D;
    in.S = s.S;
    in.Ra = s.Ra;
    in.Rb = s.Rb;
    in.da = v.OVR_DEPTH[ia];
    in.db = v.OVR_DEPTH[ib];
    in.Ea = s.Ea;
    in.Eb = s.Eb;
    in.MWa = v.MULTCHN_WIDTH[ia];
    in.MWb = v.MULTCHN_WIDTH[ib];
    in.MDa = v.MULTCHN_DEPTH[ia];
    in.MDb = v.MULTCHN_DEPTH[ib];
    in.BFa = v.MULTCHN_BANKFULL_DEPTH[ia];
    in.BFb = v.MULTCHN_BANKFULL_DEPTH[ib];
    in.MNa = ia < v.MULTCHN_N.size() ? v.MULTCHN_N[ia] : 0.0;
    in.MNb = ib < v.MULTCHN_N.size() ? v.MULTCHN_N[ib] : 0.0;
    in.Na = v.OVR_MANNING_N[ia];
    in.Nb = v.OVR_MANNING_N[ib];
    in.steep_option = v.steep_option == 1;
    if (in.steep_option) {
        in.linked_from_a = at(v.MULTCHN_LINK_CELL, side(w.a, w.d)) == w.b;
        // Tested only when a does not lead to b, so at most one link flag is set and the roughness
        // has a single source.
        in.linked_from_b = !in.linked_from_a && at(v.MULTCHN_LINK_CELL, side(w.b, w.e)) == w.a;
    }
    in.curb_a = at(v.GUTTER_SIDE_IFACE, side(w.a, w.d));
    in.curb_b = at(v.GUTTER_SIDE_IFACE, side(w.b, w.e));
    const MultchnIfaceResult r = multchn_interface(in);
    s.W = r.width;
    s.D = r.D;
    s.S = r.S;
    s.area = r.area;
    s.n = r.n;
}

}  // namespace rivula::floodplain
