/*
 * Computes what one culvert passes for given water levels at its two ends. CULVERTS turns the
 * culvert data and levels into metres, hands them to the circular or the box routine, then scales
 * the one-barrel result by the barrel count and converts it back to the model's units. Each
 * routine first finds an inlet-control discharge from empirical head ranges, then looks for an
 * outlet-control case that fits the depths, and the smaller discharge governs. The barrel slope is
 * the one value stored in the model; the rest goes back in the result.
 */
#include "structures/culverts.h"

#include <algorithm>
#include <cmath>

namespace rivula::structures {

namespace {

constexpr double FT_TO_M = 0.3048;
constexpr double M_TO_FT = 3.2808;
constexpr double CMS_TO_CFS = 35.3147;
constexpr double M2_TO_FT2 = 10.7636;
constexpr double TWO_G = 19.62;
constexpr double G = 9.8141;
constexpr double G_CASE5 = 9.81;
constexpr double PI_CULVERT = 3.1416;
constexpr double FRICTION_POWER = 1.333;
// Below this head in metres the submerged-inlet, free-outlet case is dropped and the inlet
// discharge stands.
constexpr double MIN_HEAD_ABOVE_MEAN = 0.00001;
// Used for the pipe alone, and compared with a depth already in metres.
constexpr double SHALLOW_HEAD_M = 1.2;
constexpr double SUBMERGED = 1.2;  // headwater over barrel height where the barrel flows full

// Culvert data of one call in metres.
struct Barrel {
    double D = 0.0;   // diameter or height
    double W = 0.0;   // box span
    double L = 0.0;   // length
    double n = 0.0;
    double ke = 0.0;
};

// Heads of one call in metres.
struct Heads {
    double H = 0.0;   // headwater depth
    double t = 0.0;   // tailwater depth
    double dH = 0.0;  // head difference
    // An elevation, unlike H and t, which are depths; E - invert turns it into a depth over the
    // barrel's invert.
    double E = 0.0;   // driving water surface
    double invert = 0.0;
    double S0 = 0.0;  // barrel slope
};

// Outcome in metres before completion.
struct Flow1 {
    // Discharge of a single barrel; CULVERTS multiplies by the number of barrels.
    double q = 0.0;
    double v = 0.0;
    double control = 0.0;
    double area = 0.0;
};

// Partly full circular barrel: area and hydraulic radius at depth y; y at or
// above D is the full barrel, y at or below 0 an empty one.
double circle_area(double y, double D) {
    if (!(y > 0.0)) return 0.0;
    if (y >= D) return PI_CULVERT * D * D / 4.0;
    // th is half the angle the wetted arc spans at the centre. At y = D/2 it is pi/2, the sine
    // term vanishes and the area is pi D^2 / 8, half the barrel.
    const double th = std::acos(1.0 - 2.0 * y / D);
    return D * D / 4.0 * (th - std::sin(2.0 * th) / 2.0);
}
double circle_radius(double y, double D) {
    if (!(y > 0.0)) return 0.0;
    if (y >= D) return D / 4.0;
    const double th = std::acos(1.0 - 2.0 * y / D);
    return D / 4.0 * (1.0 - std::sin(2.0 * th) / (2.0 * th));
}
// The wetted perimeter is the floor and two walls, without the roof: W = 2 and y = 1 give 2 / 4 =
// 0.5. The full box has its own radius in box().
double box_radius(double y, double W) { return y > 0.0 ? W * y / (W + 2.0 * y) : 0.0; }

// Entrance, friction and exit losses over the velocity head; no radius: no flow.
double loss(const Barrel& b, double R) {
    // R must be positive because it is a divisor; energy_q checks it, and the pipe's direct call
    // passes D/4.
    return 1.0 + b.ke + TWO_G * b.L * b.n * b.n / std::pow(R, FRICTION_POWER);
}
// Discharge of area a driven by `head` through the losses at radius R.
double energy_q(const Barrel& b, double a, double head, double R) {
    // The negated tests also catch NaN. A zero from here is a real outcome: with level water
    // surfaces dH is 0, and a case driven by dH then brings the culvert to no flow through
    // take_smaller.
    if (!(a > 0.0) || !(R > 0.0) || !(head > 0.0)) return 0.0;
    return a * std::sqrt(TWO_G * head / loss(b, R));
}
// Manning's friction slope for flow at depth yc with velocity squared equal to g yc. A barrel
// steeper than this is held by critical depth rather than by the tailwater.
double critical_slope(const Barrel& b, double yc, double R) {
    if (!(R > 0.0)) return 0.0;
    return G * yc * b.n * b.n / std::pow(R, FRICTION_POWER);
}

// An outlet-control case applied: the smaller of the inlet and outlet
// discharge with its velocity (the case's own, else discharge over its area).
// A pipe reports the case's flow area, a box always its full barrel.
void take_smaller(Flow1& r, double qi, double qo, double ao, double vo, bool case_area) {
    // A negative vo means the case set no velocity of its own.
    if (vo < 0.0) vo = ao > 0.0 ? qo / ao : 0.0;
    if (case_area) r.area = ao;
    if (qo < qi) {
        r.q = qo;
        r.v = vo;
    }
}

Flow1 pipe(const Barrel& b, const Heads& h, int entrance) {
    const double D = b.D;
    const double H = h.H;
    Flow1 r;
    double He = H;
    // Entrance types 2 and 3 replace the headwater by an effective depth; other types use H as it
    // is. With D = 1 and H = 2, type 2 gives 1.1 * 2^1.11 = 2.37.
    if (entrance == 2) He = 1.1 * D * std::pow(H / D, 1.11);
    if (entrance == 3) He = 1.1 * D * std::pow(H / D, 1.06);
    r.control = He;
    const double a_full = PI_CULVERT * D * D / 4.0;
    double qi = 0.0;
    double ai = a_full;
    // The inlet formula depends on He / D, and below D the velocity uses the partly filled area.
    // For D = 1 and He = 1.5 the fourth range applies: 1.18 * 1.5 = 1.77 m3/s, or 2.25 m/s over
    // the full 0.785 m2.
    if (He <= 0.5 * D) {
        qi = 1.2 * std::pow(D, 0.617) * std::pow(He, 1.883);
        ai = circle_area(He, D);
    } else if (He < D) {
        qi = 0.995 * std::pow(D, 0.87) * std::pow(He, 1.63);
        ai = circle_area(He, D);
    } else if (He < 1.25 * D) {
        qi = 0.98 * std::pow(D, 0.87) * std::pow(He, 1.63);
    } else if (He <= 1.88 * D) {
        qi = 1.18 * std::pow(D, 1.5) * He;
    } else {
        qi = 1.5 * std::pow(D, 1.87) * std::pow(He, 0.63);
    }
    const double vi = ai > 0.0 ? qi / ai : 0.0;
    r.q = qi;
    r.v = vi;
    r.area = ai;

    const double yc = He / (1.5 + b.ke);
    double sc = 0.0;
    double sh = 0.0;
    if (yc < D) {
        sc = critical_slope(b, yc, circle_radius(yc, D));
        sh = h.dH / b.L;
    }
    const double t = h.t;
    // Inlet control is settled here, so r goes back without an outlet check. When yc reaches D, sh
    // and sc are both 0 and the shallow-head test cannot pass.
    if ((yc >= H && yc >= t) || (H <= SHALLOW_HEAD_M && sh > sc && t < 0.5 * D)) return r;

    bool outlet = true;
    double qo = 0.0;
    double ao = 0.0;
    double vo = -1.0;
    if (H <= SUBMERGED * D && yc > t) {
        const double ym = (t + H) / 2.0;
        ao = circle_area(ym, D);
        qo = energy_q(b, ao, ym, circle_radius(ym, D));
        r.control = H;
    } else if (H < SUBMERGED * D && t >= yc && t < D && sc >= h.S0) {
        ao = circle_area(t, D);
        qo = energy_q(b, ao, h.dH, circle_radius(t, D));
    } else if (H < SUBMERGED * D && t >= yc && t < D && h.S0 > sc) {
        ao = circle_area(yc, D);
        vo = std::sqrt(G * std::max(yc, 0.0));
        qo = ao * vo;
    } else if (H > SUBMERGED * D && t >= D) {
        ao = a_full;
        qo = energy_q(b, ao, h.dH, D / 4.0);
        r.control = H;
    } else if (H > SUBMERGED * D && t < D) {
        // ym is the mean of the critical depth estimated from H and the barrel height; d is how
        // far the driving water surface stands above that depth at the invert.
        const double ym = (H / (1.5 + b.ke) + D) / 2.0;
        const double d = h.E - h.invert - ym;
        if (d >= MIN_HEAD_ABOVE_MEAN) {
            if (ym >= D) {
                ao = a_full;
                const double head = h.dH + d;
                qo = head > 0.0 ? ao * std::sqrt(G_CASE5 * head / loss(b, D / 4.0)) : 0.0;
            } else {
                ao = circle_area(ym, D);
                qo = energy_q(b, ao, 0.75 * h.dH + 0.25 * d, circle_radius(ym, D));
            }
            r.control = H;
        } else {
            outlet = false;
        }
    } else {
        outlet = false;
    }
    if (H < SUBMERGED * D && t >= yc) r.control = H;
    if (outlet) take_smaller(r, qi, qo, ao, vo, true);
    return r;
}

Flow1 box(const Barrel& b, const Heads& h, int entrance) {
    const double D = b.D;
    const double W = b.W;
    const double H = h.H;
    Flow1 r;
    double He = H;
    if (entrance == 2) He = 0.92 * D * std::pow(H / D, 1.01);
    if (entrance == 3) He = 0.94 * D * std::pow(H / D, 0.93);
    r.control = He;
    const double ab = W * D;
    r.area = ab;
    double qi = 0.0;
    double vi = 0.0;
    if (He <= D) {
        // Below the roof the box inlet acts as a weir: W = 2 and He = 1 give 3.41 m3/s at 1.70
        // m/s.
        qi = 1.704 * W * std::pow(He, 1.5);
        vi = He > 0.0 ? qi / (W * He) : 0.0;
    } else if (He <= 1.93 * D) {
        qi = 1.7 * W * std::sqrt(D) * He;
        vi = qi / ab;
    } else {
        qi = 2.199 * W * std::pow(D, 0.89) * std::pow(He, 0.61);
        vi = qi / ab;
    }
    // The barrel's own capacity at its slope caps the inlet discharge.
    const double rb = W * D / (2.0 * (W + D));
    // Slopes up to 0.01 count as 0.01, whose root is 0.1, so a level barrel keeps a capacity
    // instead of capping the inflow at zero.
    const double vf = std::pow(rb, 0.667) * (h.S0 <= 0.01 ? 0.1 : std::sqrt(h.S0)) / b.n;
    const double qf = vf * ab;
    if (qi > qf) {
        qi = qf;
        vi = vf;
    }
    r.q = qi;
    r.v = vi;

    // Needs the capped qi, so it must follow the capacity check. For qi / W = 1.704 the first term
    // is 0.67 m; with H = 1 and ke = 0.5 the second limits yc to 0.5 m.
    const double yc = std::min(0.467 * std::pow(qi / W, 0.667), H / (1.5 + b.ke));
    const double sc = critical_slope(b, yc, box_radius(yc, W));
    const double t = h.t;
    if (yc >= H && yc >= t) return r;

    bool outlet = true;
    double qo = 0.0;
    double ao = 0.0;
    double vo = -1.0;
    if (H < SUBMERGED * D && yc > t) {
        const double ym = (t + H) / 2.0;
        ao = W * ym;
        qo = energy_q(b, ao, ym, box_radius(ym, W));
        r.control = H;
    } else if (H < SUBMERGED * D && t >= yc && t < D && sc >= h.S0) {
        ao = W * t;
        qo = energy_q(b, ao, t, box_radius(t, W));
    } else if (H < SUBMERGED * D && t >= yc && t < D && h.S0 > sc) {
        const double y3 = H / (1.5 + b.ke);
        // The velocity is set here, so ao can stay 0: a box keeps its full barrel as the reported
        // area.
        vo = std::sqrt(G * std::max(y3, 0.0));
        qo = vo * W * y3;
    } else if (t >= D) {
        ao = ab;
        qo = energy_q(b, ao, h.dH, rb);
        r.control = H;
    } else if (H > SUBMERGED * D && t < D) {
        const double ym = (D + yc) / 2.0;
        const double d = h.E - h.invert - ym;
        if (d >= MIN_HEAD_ABOVE_MEAN) {
            ao = W * ym;
            qo = energy_q(b, ao, d, box_radius(ym, W));
            r.control = H;
        } else {
            outlet = false;
        }
    } else {
        outlet = false;
    }
    if (H < SUBMERGED * D && t >= yc) r.control = H;
    if (outlet) take_smaller(r, qi, qo, ao, vo, false);
    return r;
}

// Bed elevation of a node by its kind: the cell ground or its channel bed.
double node_bed(const Model& m, int cell, bool channel) {
    if (!channel) return m.grid.CELL_ELEV.holds(cell) ? m.grid.CELL_ELEV(cell) : 0.0;
    const auto& ch = m.channel;
    const int e = ch.CHAN_ELEMENT_OF_CELL.holds(cell) ? ch.CHAN_ELEMENT_OF_CELL(cell) : 0;
    return ch.CHAN_BED_ELEV.holds(e) ? ch.CHAN_BED_ELEV(e) : 0.0;
}

}  // namespace

CulvertResult CULVERTS(Model& m, int in, int out, int s, float eu, float ed, double head, double invert,
                       float control_depth) {
    auto& hs = m.structures;
    const bool english = !m.units.metric();
    const double k = english ? FT_TO_M : 1.0;
    Barrel b;
    b.D = hs.CULVERT_DIAMETER(s) * k;
    b.W = hs.CULVERT_WIDTH(s) * k;
    // A negative length stands for one grid cell; a zero length ends in the no-flow return below.
    b.L = hs.CULVERT_LENGTH(s) < 0.0 ? m.grid.CELL_SIZE * k : hs.CULVERT_LENGTH(s) * k;
    b.n = hs.CULVERT_MANNING_N(s);
    b.ke = hs.CULVERT_KE(s);

    double zi = 0.0;
    double zo = 0.0;
    switch (hs.IFPORCHAN(s)) {
        case 0: zi = node_bed(m, in, false); zo = node_bed(m, out, false); break;
        case 1: zi = node_bed(m, in, true); zo = node_bed(m, out, true); break;
        case 2: zi = node_bed(m, in, false); zo = node_bed(m, out, true); break;
        case 3: zi = node_bed(m, in, true); zo = node_bed(m, out, false); break;
        default: break;
    }
    Heads h;
    h.H = head * k;
    h.invert = invert * k;
    // The absolute value makes a barrel rising towards the outflow node count like a falling one.
    h.S0 = b.L > 0.0 ? std::fabs(zi - zo) * k / b.L : 0.0;
    hs.CULVERT_SLOPE(s) = h.S0;
    // The higher surface drives the flow, and the tailwater depth is taken over the bed at the
    // lower surface's end. With eu = 105, ed = 103 and zo = 100, t is 3 and dH is 2 before
    // conversion. The discharge returned is never negative, so it doesn't show the direction.
    if (eu >= ed) {
        h.t = (ed - zo) * k;
        h.dH = (static_cast<double>(eu) - ed) * k;
        h.E = eu * k;
    } else {
        h.t = (eu - zi) * k;
        h.dH = (static_cast<double>(ed) - eu) * k;
        h.E = ed * k;
    }

    CulvertResult r;
    r.control_depth = control_depth;
    const int type = hs.CULVERT_TYPE(s);
    // Data the equations divide by are refused at reading; a call with them
    // anyway passes no flow rather than a NaN.
    if ((type != 1 && type != 2) || !(h.H > 0.0) || !(b.D > 0.0) || !(b.n > 0.0) || !(b.L > 0.0) ||
        (type == 1 && !(b.W > 0.0)))
        return r;
    const int entrance = hs.CULVERT_ENTRANCE(s);
    const Flow1 f = type == 2 ? pipe(b, h, entrance) : box(b, h, entrance);
    // Only the discharge is multiplied by the barrels; velocity and flow area remain those of one
    // barrel.
    const double barrels = hs.CULVERT_BARRELS(s);
    const double q = std::max(0.0, f.q) * barrels;
    const double back = english ? M_TO_FT : 1.0;
    r.discharge = english ? q * CMS_TO_CFS : q;
    r.velocity = f.v * back;
    r.control_depth = static_cast<float>(f.control * back);
    r.flow_area = english ? f.area * M2_TO_FT2 : f.area;
    return r;
}

}  // namespace rivula::structures
