// QFC: discharge of one channel link. The diffusive-wave (Manning) velocity of
// the water-surface slope over the mean section of the two elements is
// corrected for inertia by three Halley passes on the discretised momentum
// equation; an iteration that does not settle takes a fixed blend of the new
// and the previous-step velocity and is listed in "CHANNEL_CONVERGENCE.OUT".
// CHAN_AVRWSSLOPE gives the average water-surface slope of one element.
#include <cmath>
#include <limits>

#include "channel/routing.h"
#include "model/channel_state.h"

namespace rivula::channel {

namespace {

// Single-precision thresholds of the link (English, metric).
constexpr float SHALLOW_FT = 0.2f, MIDDLE_FT = 0.5f;
constexpr float MUDFLOW_CONCENTRATION = 0.2f;  // volume concentration from which the rheology applies
constexpr float SHALLOW_M = 0.061f, MIDDLE_M = 0.15f, MIDDLE_BASE_M = 0.06f, MIDDLE_SPAN_M = 0.09f;
constexpr float MIDDLE_SPAN_FT = 0.3f;
constexpr float SMALL_VELOCITY = 0.01f;
constexpr float ROUGHADJ_OFF = 0.001f;
constexpr double MANNING_EXP = 0.667;
constexpr double BETA_EXP = 0.1667;

// The blending polynomial of the start value and the fall-back.
double blend(double x) { return (1.8346 - 5.9611 * x) * x + 0.0068; }

// Flow area, wetted perimeter and top width. They stay zero for a dry element or an unhandled
// shape, and QFC still averages such a section with the other element's.
struct Section {
    double area = 0.0, wp = 0.0, tw = 0.0;
};

// Section of element e for the link: rectangles and power laws at the link's
// flow depth d, trapezoids and natural sections at their own depth h.
Section link_section(const ChannelState& ch, int e, double d) {
    const double h = ch.CHAN_DEPTH(e);
    const double width = ch.CHAN_WIDTH(e);
    const double bf = ch.CHAN_BANKFULL_DEPTH(e);
    Section s;
    switch (ch.CHAN_SHAPE(e)) {
        case SHAPE_RECTANGLE:
            s.tw = width;
            // The element's own depth only decides whether it is wet; the size comes from the link
            // depth d, so a dry element adds nothing even when d is positive.
            if (h > 0.0) {
                s.area = width * d;
                s.wp = 2.0 * d + width;
            }
            break;
        case SHAPE_POWER_LAW: {
            const double a1 = ch.CHAN_AREA_COEF(e), a2 = ch.CHAN_AREA_EXP(e);
            const double p1 = ch.CHAN_WP_COEF(e), p2 = ch.CHAN_WP_EXP(e);
            const double t1 = ch.CHAN_TW_COEF(e), t2 = ch.CHAN_TW_EXP(e);
            const float bk = ch.CHAN_BREAK_DEPTH(e);
            // Guards the power: a zero or negative base gives 0 instead of NaN or infinity.
            auto pw = [](double base, double x) { return base > 0.0 ? std::pow(base, x) : 0.0; };
            // Above the break depth a second set of coefficients applies to the depth over the
            // break, added to the area and perimeter reached at the break. With a break at 2 and d
            // at 3, the second law is evaluated at 1.
            if (bk > 0.0f && d > static_cast<double>(bk)) {
                const double b = bk;
                const float ab = ch.CHAN_AREA_COEF(e) * std::pow(bk, ch.CHAN_AREA_EXP(e));
                const float pb = ch.CHAN_WP_COEF(e) * std::pow(bk, ch.CHAN_WP_EXP(e));
                const double a3 = ch.CHAN_AREA_COEF2(e), a4 = ch.CHAN_AREA_EXP2(e);
                const double p3 = ch.CHAN_WP_COEF2(e), p4 = ch.CHAN_WP_EXP2(e);
                const double t3 = ch.CHAN_TW_COEF2(e), t4 = ch.CHAN_TW_EXP2(e);
                if (d < bf) {
                    s.area = ab + a3 * pw(d - b, a4);
                    s.wp = pb + p3 * pw(d - b, p4);
                    s.tw = t3 * pw(d - b, t4);
                } else {
                    // Above bank-full the power law is frozen at its bank-full value and the
                    // section goes on as a rectangle with vertical walls: width times the extra
                    // depth in area, twice the extra depth in perimeter.
                    s.area = ab + a3 * pw(bf - b, a4) + width * (d - bf);
                    s.wp = pb + p3 * pw(bf - b, p4) + 2.0 * (d - bf);
                    s.tw = t3 * pw(bf - b, t4);
                }
            } else if (d <= bf) {
                s.area = a1 * pw(d, a2);
                s.wp = p1 * pw(d, p2);
                s.tw = t1 * pw(d, t2);
            } else {
                s.area = a1 * pw(bf, a2) + width * (d - bf);
                s.wp = p1 * pw(bf, p2) + 2.0 * (d - bf);
                s.tw = t1 * pw(bf, t2);
            }
            break;
        }
        case SHAPE_TRAPEZOID:
            if (h > 0.0) {
                const double z1 = ch.CHAN_AREA_COEF(e), z2 = ch.CHAN_AREA_EXP(e);
                // Lengths of the two sloping sides, z1 and z2 being horizontal run per unit of
                // rise: h = 3 with z = 2 gives sqrt(9 + 36), about 6.71.
                const double sides = std::sqrt(h * h + z1 * h * z1 * h) + std::sqrt(h * h + z2 * h * z2 * h);
                s.tw = width;
                if (h < bf) {
                    s.area = (width + 0.5 * h * (z1 + z2)) * h;
                    s.wp = width + sides;
                } else {
                    // The full trapezoid up to bank-full plus a rectangle of its top width above.
                    // Width 10, bank-full 2, both slopes 1 and h = 3 give 12 * 2 + 14 * 1 = 38.
                    s.area = (width + 0.5 * bf * (z1 + z2)) * bf + (width + bf * (z1 + z2)) * (h - bf);
                    s.wp = width + sides + 2.0 * (h - bf);
                }
            }
            break;
        case SHAPE_NATURAL:
            if (h > 0.0) {
                const SectionGeometry g = XSECALC(ch, e, h, 1);
                s.area = g.area;
                s.wp = g.wp;
                s.tw = g.tw;
            }
            break;
        default: break;
    }
    return s;
}

// n of the link at shallow depth d (element 1's ROUGHADJ r, bank-full depth bf
// of the upstream element).
double shallow_n(double n, double d, float r, double bf, bool metric) {
    // Floor for n in shallow water: half of ROUGHADJ, or 0.2 when ROUGHADJ is practically zero.
    const double sh = r <= ROUGHADJ_OFF ? 0.2 : static_cast<double>(r) / 2.0;
    const double rr = r;
    const double shallow = metric ? SHALLOW_M : SHALLOW_FT;
    const double middle = metric ? MIDDLE_M : MIDDLE_FT;
    const double base = metric ? static_cast<double>(MIDDLE_BASE_M) : static_cast<double>(SHALLOW_FT);
    const double span = metric ? static_cast<double>(MIDDLE_SPAN_M) : static_cast<double>(MIDDLE_SPAN_FT);
    const bool in_shallow = metric ? d < shallow : d <= shallow;
    if (in_shallow) return n < sh ? sh : n;
    if (d > shallow && d <= middle) {
        // The floor falls linearly across the middle range, from sh/2 to sh/4. In English units
        // with sh = 0.2, depth 0.35 gives 0.1 - 0.15 * 0.05 / 0.3 = 0.075.
        if (n < sh / 2.0) return sh / 2.0 - (d - base) * (sh / 4.0) / span;
        return n;
    }
    if (d > middle && r > ROUGHADJ_OFF && bf > 0.0) {
        // The factor equals exp(r * (1 - d / bf)), so the increase fades to nothing at bank-full.
        // With r = 0.4 and half the bank-full depth, n grows by about 22 percent.
        return std::max(n, n * std::exp(rr) * std::exp(-d * rr / bf));
    }
    return n;
}

}  // namespace

// Velocity to use when the passes in QFC run out or break off. The order of the tests matters: a
// confluence is held almost at its previous velocity, and a tiny previous velocity is handled
// before vp becomes a divisor.
double unsettled_link_velocity(double e, double vd, double vp, bool above_deep, bool below_deep, bool confluence) {
    if (confluence) return 0.01 * vd + 0.99 * vp;
    if (std::abs(vp) < static_cast<double>(SMALL_VELOCITY)) return above_deep ? e + 0.15 * vp : vd;
    if (below_deep) return e + 0.15 * vp;
    const double w = std::abs((vp - e) / vp);
    const double pp = blend(w);
    // A small relative change w sets its own weight: w = 0.1 gives blend 0.131, so the result is e
    // + 0.131 * vp. Larger changes use the fixed 0.15.
    return (w <= 0.15 && pp > 0.0 && pp <= 0.15) ? e + pp * vp : e + 0.15 * vp;
}

// Finds the two neighbouring velocities for the momentum equation from element 1's previous-step
// links. An inflow node settles the matter at once; otherwise the scan runs first and a confluence
// then replaces its upstream value. Whatever is not found keeps its starting value.
NeighbourVelocities link_neighbour_velocities(const ChannelState& ch, int e1, int dir, int e2, int side, double vp,
                                              float head, const LinkParams& p) {
    NeighbourVelocities r;
    double& vu = r.upstream;
    double& vs = r.side;
    const int g1 = ch.CHAN_GRID_ELEMENT(e1);
    const bool inflow_node = p.chan_inflow_count >= 1 && p.inflow_node_flag != nullptr &&
                             p.inflow_node_flag->holds(g1) && (*p.inflow_node_flag)(g1) == 1 &&
                             ch.CHAN_FLOW_AREA(e1) > static_cast<double>(0.001f);
    if (inflow_node) {
        // At an inflow node the upstream velocity comes from the imposed discharge over the flow
        // area; the area test above keeps the divisor away from zero.
        vu = -ch.CHAN_WITHDRAWAL_Q(e1) / ch.CHAN_FLOW_AREA(e1);
        return r;
    }
    bool found_u = false, found_s = false;
    for (int k = 1; k <= 8; ++k) {
        if (k == dir) continue;
        const double v = ch.CHAN_VELOCITY_DIR_PREV(e1, k);
        if (!(std::abs(v) > static_cast<double>(SMALL_VELOCITY))) continue;
        // The sign against vp sorts the links: opposite sign goes to upstream, same sign to side.
        // The first match in direction order wins, and with vp = 0 neither is taken.
        if (!found_u && v * vp < 0.0) {
            vu = -v;
            found_u = true;
        } else if (!found_s && v * vp > 0.0) {
            vs = -v;
            found_s = true;
        }
    }
    auto side_velocity = [&](int e) { return side >= 1 && side <= 8 ? -ch.CHAN_VELOCITY_DIR_PREV(e, side) : 0.0; };
    if (ch.CHAN_CONFLUENCE_MAIN_FLAG(e1) == 1 && ch.CHAN_CONFLUENCE_TRIB_FLAG(e2) == 1) {
        // Overwrites the scan's result even when the head difference points the other way, in
        // which case the upstream velocity becomes zero.
        vu = head >= 0.0f ? side_velocity(e2) : 0.0;
    }
    if (ch.CHAN_CONFLUENCE_TRIB_FLAG(e1) == 1 && ch.CHAN_CONFLUENCE_MAIN_FLAG(e2) == 1) {
        vu = head < 0.0f ? side_velocity(e1) : 0.0;
    }
    return r;
}

// Starting point for the Halley passes, weighted towards the previous velocity to damp jumps. For
// vd = 1 and vp = 0.9, w is 0.1 and blend gives 0.131, so the start is 0.869 * 0.9 + 0.131 =
// 0.913.
double link_start_velocity(double vd, double vp) {
    // A zero diffusive velocity counts as an infinite relative change, which leads to one of the
    // fixed blends below.
    const double w = vd != 0.0 ? std::abs((vd - vp) / vd) : std::numeric_limits<double>::infinity();
    if (std::abs(vp) <= static_cast<double>(SMALL_VELOCITY)) return 0.15 * vd + 0.85 * vp;
    const bool same = (vp < 0.0 && vd <= 0.0) || (vp > 0.0 && vd > 0.0);
    double x = 0.0;
    if (same) {
        if (w >= 0.15) return 0.15 * vd + 0.85 * vp;
        x = w;
    } else {
        if (w >= 1.5) return 0.01 * vd + 0.99 * vp;
        if (w >= 1.15) return 0.15 * vd + 0.85 * vp;
        // With opposite signs w is at least 1, so subtracting 1 brings the range 1 to 1.15 down to
        // the 0 to 0.15 that the polynomial is used on.
        x = w - 1.0;
    }
    const double pp = blend(x);
    if (pp > 0.0 && pp <= 0.15) return (1.0 - pp) * vp + pp * vd;
    return 0.1 * vd + 0.9 * vp;
}

// Works in order: slope and depth, dry tests, mean section, roughness, diffusive velocity, inertia
// correction, then the limits. Positive velocity runs from e1 to e2. The early returns leave
// velocity and discharge as LinkResult starts them, with only the fields filled so far.
LinkResult QFC(const ChannelState& ch, int e1, int dir, int e2, int side, const LinkParams& p) {
    LinkResult r;
    const double depth1 = ch.CHAN_DEPTH(e1), depth2 = ch.CHAN_DEPTH(e2);
    const double bed1 = ch.CHAN_BED_ELEV(e1), bed2 = ch.CHAN_BED_ELEV(e2);
    const double mf1 = ch.CHAN_MIN_FLOW_DEPTH(e1), mf2 = ch.CHAN_MIN_FLOW_DEPTH(e2);
    r.n = (static_cast<double>(ch.CHAN_MANNING_N(e1)) + static_cast<double>(ch.CHAN_MANNING_N(e2))) / 2.0;

    // Water-surface slope and link depth.
    const double wse1 = bed1 + depth1, wse2 = bed2 + depth2;
    const double L = (static_cast<double>(ch.CHAN_LENGTH(e1)) + static_cast<double>(ch.CHAN_LENGTH(e2))) / 2.0;
    r.head_diff = static_cast<float>(wse2 - wse1);
    const double S = L > 0.0 ? static_cast<double>(r.head_diff) / L : 0.0;
    double d = (wse1 + wse2) / 2.0 - (bed1 + bed2) / 2.0;

    // Upstream element and dry test; a level surface takes element 1's values.
    const int up = S > 0.0 ? e2 : e1;
    const double min_flow = up == e1 ? mf1 : mf2;
    const double up_depth = up == e1 ? depth1 : depth2;
    const double bankfull = ch.CHAN_BANKFULL_DEPTH(up);
    r.depth = d;
    if (up_depth < min_flow) return r;
    // The mean depth may exceed what the upstream element holds: depths of 1 upstream and 3
    // downstream average 2, but the link can carry only 1.
    d = std::min(d, up_depth);
    r.depth = d;
    if (d < min_flow) return r;

    // Mean section.
    const Section s1 = link_section(ch, e1, d), s2 = link_section(ch, e2, d);
    const auto area = static_cast<float>((s1.area + s2.area) / 2.0);
    const double wp = (s1.wp + s2.wp) / 2.0;
    r.width = static_cast<float>((s1.tw + s2.tw) / 2.0);
    // Prevents a division by a vanishing perimeter when neither element supplied a section.
    if (wp < 1e-5) return r;
    const double R = static_cast<double>(area) / wp;

    // Shallow-flow roughness and the diffusive velocity.
    if (d < bankfull) r.n = shallow_n(r.n, d, ch.CHAN_ROUGHADJ(e1), bankfull, p.metric);
    const double C = p.metric ? 1.0 : 1.486;
    const double n = r.n;
    double vd = 0.0;
    // A mudflow link of concentration 0.2 or more takes the rheology's velocity in place of Manning's.
    const bool mud = p.mud != nullptr && p.LINK_SED_CONC >= static_cast<double>(MUDFLOW_CONCENTRATION);
    double vm = 0.0;
    if (mud) {
        sediment::MUDCALCHAN(*p.mud, n, R, d, p.LINK_SED_CONC, std::abs(S), vm, S);
        vd = vm;
    } else {
        vd = n > 0.0 ? std::sqrt(std::abs(S)) * std::pow(R, MANNING_EXP) * (C / n) : 0.0;
        // The square root loses the sign of the slope. A surface rising towards element 2 drives
        // flow back to element 1, hence the minus.
        if (S >= 0.0) vd = -vd;
        r.depth = R;
    }

    double velocity = 0.0;
    const double vp = ch.CHAN_VELOCITY_DIR_PREV(e1, dir);
    // If this test fails the velocity stays zero, even though a diffusive velocity was found.
    if (R > min_flow && n > 0.0 && L > 0.0 && p.dt > 0.0) {
        const NeighbourVelocities nv = link_neighbour_velocities(ch, e1, dir, e2, side, vp, r.head_diff, p);
        const double vu = nv.upstream, vs = nv.side;
        double e = link_start_velocity(vd, vp);

        // Inertia correction: Halley passes on the momentum residual.
        const double k = p.metric ? 0.08589 : 0.1047;
        const double g = p.gravity;
        // Multiplied by velocity squared, this is Manning's friction slope times g and L, the
        // friction loss over the link.
        const double friction = std::pow(n / (C * std::pow(R, MANNING_EXP)), 2.0) * L * g;
        const double w = std::pow(R, BETA_EXP) * k / n;
        const double beta = (1.0 + w) * (1.0 + w) / (w * (2.0 + w));
        // The part of the residual that does not depend on e: the gravity drive and the previous
        // velocity's share of the time term. It is computed once for all passes.
        const double G = g * L * S - (L / p.dt) * vp;
        const double slope_term = 2.0 * beta / std::pow(L, 0.2);
        bool settled = false;
        for (int pass = 1; pass <= 3 && !settled; ++pass) {
            const double X = beta * (vu + vs - 2.0 * e) / (L * L);
            float f = 0.0f;
            double f1 = 0.0, f2 = 0.0;
            // Friction opposes the motion, so its squared term changes sign with e. The branch is
            // chosen anew in each pass because a step can carry e through zero.
            if (e >= 0.0) {
                f = static_cast<float>((1.0 + friction) * e * e + (L / p.dt - vu) * e + X + G);
                f1 = 2.0 * (1.0 + friction) * e + (L / p.dt - vu) - slope_term;
                f2 = 2.0 * (1.0 + friction);
            } else {
                f = static_cast<float>(-(1.0 + friction) * e * e + (L / p.dt + vu) * e + X + G);
                f1 = -2.0 * (1.0 + friction) * e + (L / p.dt + vu) - slope_term;
                f2 = -2.0 * (1.0 + friction);
            }
            // A nearly flat residual gives no usable step; leaving here keeps settled false, so
            // the fall-back blend takes over.
            if (std::abs(f1) < 0.001) break;
            // Halley's curvature correction to the Newton step. With f = 2, f1 = 4 and f2 = 2, H
            // is 0.5 and the step 2 / 3.5 = 0.57 instead of 0.5.
            const double H = f2 * static_cast<double>(f) / (2.0 * f1);
            const double D = f1 - H;
            if (std::abs(D) < 0.0001) {
                // Shrinks the estimate to move off the near-singular point; this uses up one of
                // the three passes.
                e = 0.9 * e;
                continue;
            }
            const double step = static_cast<double>(f) / D;
            // Convergence is judged on the step about to be taken, and that last step of 0.01 or
            // less is not applied.
            if (std::abs(step) <= static_cast<double>(SMALL_VELOCITY)) {
                settled = true;
                break;
            }
            e -= step;
        }
        if (settled) {
            velocity = e;
        } else {
            const bool confluence = (ch.CHAN_CONFLUENCE_MAIN_FLAG(e1) == 1 && ch.CHAN_CONFLUENCE_TRIB_FLAG(e2) == 1) ||
                                    (ch.CHAN_CONFLUENCE_TRIB_FLAG(e1) == 1 && ch.CHAN_CONFLUENCE_MAIN_FLAG(e2) == 1);
            const double deep = p.metric ? DEEP_LINK_M : DEEP_LINK_FT;
            velocity = unsettled_link_velocity(e, vd, vp, depth1 > deep, depth1 < deep, confluence);
            // The values behind the fall-back are handed back only for an unsettled link.
            r.unsettled = true;
            r.estimate = e;
            r.diffusive = vd;
            r.previous = vp;
            r.upstream = vu;
            r.side = vs;
        }
    }

    // The rheology bounds the velocity of a mudflow link.
    if (mud) {
        // The bound acts only when both velocities point the same way; the diffusive start can be
        // altered by the inertia terms, so it is applied after them.
        if (vm >= 0.0 && velocity >= 0.0 && velocity > vm) velocity = vm;
        if (vm < 0.0 && velocity < 0.0 && velocity < vm) velocity = vm;
    }
    // No flow out of an element at or below its minimum flow depth.
    if ((velocity > 0.0 && depth1 <= mf1) || (velocity < 0.0 && depth2 <= mf2)) velocity = 0.0;
    r.velocity = velocity;
    r.q = velocity * static_cast<double>(area);
    return r;
}

// Neighbours are taken by element number, and the slope is positive when the surface falls towards
// higher numbers. CHAN_WS_SLOPE is written only when the drop reaches the threshold; otherwise the
// element keeps its earlier stored slope.
SlopeResult CHAN_AVRWSSLOPE(ChannelState& ch, int e, bool metric) {
    SlopeResult r;
    const int N = ch.CHAN_ELEMENT_COUNT;
    if (N < 2 || e < 1 || e > N) return r;
    auto wse = [&](int k) { return static_cast<float>(static_cast<double>(ch.CHAN_BED_ELEV(k)) + ch.CHAN_DEPTH(k)); };
    auto len = [&](int k) { return ch.CHAN_LENGTH(k); };
    float D = 0.0f, length = 0.0f;
    if (e == 1) {
        D = wse(1) - wse(2);
        length = (len(1) + len(2)) / 2.0f;
    } else if (e == N) {
        D = wse(N - 1) - wse(N);
        length = (len(N - 1) + len(N)) / 2.0f;
    } else if (ch.CHAN_DEPTH(e - 1) < static_cast<double>(0.02f)) {
        // A nearly dry preceding element has no meaningful water surface, so the slope is taken
        // forward from e alone.
        D = wse(e) - wse(e + 1);
        length = (len(e) + len(e + 1)) / 2.0f;
    } else {
        D = wse(e - 1) - wse(e + 1);
        // Distance between the centres of the two neighbours: lengths 100, 200 and 300 give 200 +
        // 200 = 400, so a drop of 0.8 makes a slope of 0.002.
        length = (len(e - 1) + len(e + 1)) / 2.0f + len(e);
    }
    r.head_diff = D;
    const float threshold = metric ? 0.003f : 0.01f;
    if (D < threshold || !(length > 0.0f)) return r;
    r.ws_slope = D / length;
    ch.CHAN_WS_SLOPE(e) = r.ws_slope;
    return r;
}

}  // namespace rivula::channel
