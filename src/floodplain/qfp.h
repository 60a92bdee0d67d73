// Interface discharge (QFP) and the interface roughness rules.
//
// QFP computes the discharge across one floodplain interface: the water-surface
// slope between the two cells, the flow depth and width at the interface, the
// Manning n, a diffusive-wave (Manning) velocity, and the full dynamic-wave
// momentum equation solved by a short third-order iteration that starts from
// the diffusive velocity or the previous step's velocity. It is a pure function
// of its inputs, so that the parallel interface pass, the tests and any reader
// get the same bits for the same state.
//
// Numbers: the decimal constants of the scheme are single-precision literals
// widened to double, as the model's constants have always been, except those
// named double (the 0.000001 slope limits). The interface n is single precision.
#pragma once

#include <algorithm>
#include <cmath>

#include "floodplain/depth_powers.h"
#include "floodplain/routing_view.h"

#if defined(__GNUC__)
#define RIVULA_HOT_INLINE inline __attribute__((always_inline))
#else
#define RIVULA_HOT_INLINE inline
#endif

// Routines of the routing step built twice, for processors with 256-bit vector
// arithmetic and for any x86-64; the loader picks the one the processor runs.
// Both perform the same operations on every value (no fused multiply-adds), so
// they give the same bits. (The batched interface stages have builds of their
// own, up to eight lanes: plain_batch.h.)
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define RIVULA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define RIVULA_VECTOR_CLONES
#endif

namespace rivula::floodplain {

// ---- Constants of the scheme, in one place. Single-precision values (widened to
// double where they meet doubles, as the model's constants always were) unless
// declared double. Lengths and depths are in ft or m and velocities in ft/s or m/s,
// as the project's units; the same numbers serve both unit systems unless
// `UnitThresholds` or the unit constants of the step (`RoutingParams`) say otherwise.

// Water-surface slope (ft/ft or m/m)
inline constexpr float SMALLEST_SLOPE = 1.0e-5f;   // a smaller slope counts as this, with its sign (zero as positive)
inline constexpr double NO_SLOPE = 0.000001;       // below it no velocity law applies and the equation has no slope

// Flow depth and velocity law
inline constexpr float MANNING_EXPONENT = 0.667f;  // depth exponent of the Manning velocity (hydraulic radius = depth)
inline constexpr float SMALLEST_FLOW_DEPTH = 0.001f;  // ft or m: a shallower interface carries nothing
inline constexpr float MUDFLOW_CONCENTRATION = 0.2f;  // volumetric concentration from which the mudflow law applies
inline constexpr float N_ADJUST_OFF = -98.0f;  // MANNING_N_ADJUST at or below it: no depth-dependent n

// Start of the dynamic wave and the estimate of a non-convergent interface
inline constexpr float START_DIFFUSIVE_WEIGHT = 0.15f;  // weight of the diffusive velocity in the start value
inline constexpr float START_PREVIOUS_WEIGHT = 0.85f;   // weight of the previous velocity in the start value
inline constexpr float ESTIMATE_PREVIOUS_WEIGHT = 0.15f;  // estimate = last iterate + this x previous velocity
inline constexpr float STILL_VELOCITY = 0.01f;  // ft/s or m/s: diffusive and previous velocity below it: no flow

// Iteration of the momentum equation f(V) = 0 (f in velocity squared, f' in velocity)
inline constexpr float ITERATION_TOLERANCE = 0.01f;  // ft/s or m/s: a correction no larger has converged
inline constexpr float STALLED_DERIVATIVE = 0.001f;  // ft/s or m/s: a smaller |f'| ends the step without flow
inline constexpr float FLAT_DERIVATIVE = 0.0001f;    // ft/s or m/s: a smaller corrected derivative shrinks
                                                     // the iterate
inline constexpr float FLAT_SHRINK = 0.9f;           // factor of that shrink
inline constexpr float SMALL_GRID_APART = 0.01f;     // relative difference of the dynamic from the diffusive
                                                     // velocity above which small-grid mode 2 blends them

// Discharge
inline constexpr float TINY_DISCHARGE = 0.0001f;  // cfs or m3/s: a smaller discharge keeps no velocity

// Interface roughness (Manning n in s/ft^(1/3) or s/m^(1/3))
inline constexpr float SHALLOW_N_IN_USE = 0.005f;  // a mean shallow-flow n above it takes effect
inline constexpr float SHALLOW_N_SPAN = 0.3f;      // ft or m (the same number in both systems): depth over which
                                                   // n falls from the shallow-flow n towards half of it
inline constexpr float DEPTH_N_DECAY = 0.4f;       // 1/ft or 1/m: rate of the exponential of the depth-dependent n
inline constexpr float DEPTH_N_FACTOR = 1.5f;      // the depth-dependent n is at most this times the base n
inline constexpr float DEPTH_N_SPLIT = 0.03f;      // n below it takes the full form (English units), n at or
                                                   // above it the third form
inline constexpr double DEPTH_N_SHALLOWEST = 0.5;  // ft or m: depth range of the depth-dependent n (double)
inline constexpr double DEPTH_N_DEEPEST = 3.0;
inline constexpr float METRIC_FULL_SHALLOWEST = 0.15f;  // m: depth range of the full form in metric units
inline constexpr double METRIC_FULL_DEEPEST = 1.0;
inline constexpr float LARGEST_N = 0.99f;          // cap of the interface n
inline constexpr float BLOCKED_AREA = 0.01f;       // ft2 or m2: a cell with no more surface area is blocked
inline constexpr float BLOCKED_RISE = 5.0f;        // a blocked cell stands this many SMALL_DEPTH_VEL above
                                                   // its neighbour
inline constexpr float BLOCKED_N = 0.03f;          // n of an interface of a blocked cell
inline constexpr float PARTLY_BLOCKED_FREE = 0.3f; // free-area fraction below which a cell is partly blocked
inline constexpr float PARTLY_BLOCKED_N = 0.3f;    // smallest n of an interface of a partly blocked cell
inline constexpr float SIGN_CONFLICT_N_STEP = 0.1f;  // raise of the cells' n on a reported sign conflict
inline constexpr float SIGN_CONFLICT_N_CAP = 0.3f;   // n after that raise is at most this

// Laminar and transition laws of reservoir pairs (exponents dimensionless)
inline constexpr float LAMINAR_DEPTH_EXPONENT = 0.45f;      // depth below one cell size
inline constexpr float TRANSITION_SLOPE_EXPONENT = 1.55f;   // slope exponent 1.55 - x of the mild laws
inline constexpr float STEEP_SLOPE_EXPONENT = 1.25f;        // slope exponent 1.25 + x of the steep law
inline constexpr double LARGEST_DEPTH_EXPONENT = 0.5;       // x before its falls with slope and depth (double)
inline constexpr float SMALLEST_DEPTH_EXPONENT = 0.05f;     // x is at least this
inline constexpr float DEPTH_EXPONENT_RATE = 0.0004f;       // 1/ft or 1/m: fall of x with depth
inline constexpr double SLOPE_EXPONENT_RATE = 30.0;         // fall of x with slope in the iterated laws (double)
inline constexpr float STILL_RESERVOIR_SLOPE = 0.0002f;     // below: the final transition velocity, no iteration
inline constexpr float MILD_RESERVOIR_SLOPE = 0.01f;        // below: the mild law, above it the steep law
inline constexpr float STEEP_RESERVOIR_SLOPE = 0.1f;        // from it on: the Manning velocity

// D^0.667 of the Manning velocity and the friction (D positive).
template <class D>
RIVULA_HOT_INLINE D manning_power(D depth) {
    return pow_of(depth, MANNING_EXPONENT);
}

// Everything QFP reads for one interface, first cell a, second cell b.
struct QfpInput {
    int k = 0;                    // interface number (for the hooks)
    double Ra = 0.0, Rb = 0.0;    // routing depths
    double Ea = 0.0, Eb = 0.0;    // ground elevations
    double Wa = 0.0, Wb = 0.0;    // water surfaces for the slope (ground + routing depth)
    double D = 0.0;               // interface depth as set by the caller (mean of the routing depths)
    double L = 0.0;               // flow length
    double W = 0.0;               // flow width
    double na = 0.0, nb = 0.0;    // Manning n of the cells
    float sn = 0.0f;              // mean shallow-flow n of the cells
    double free_a = 1.0, free_b = 1.0;   // free-area fractions
    double area_a = 1.0, area_b = 1.0;   // surface areas (blocked-cell rules)
    float wse_a = 0.0f, wse_b = 0.0f;    // OVR_WSE of the cells (blocked-cell rule)
    bool reservoir_pair = false;  // both cells are reservoir cells
    double prev_ad = 0.0;         // OVR_VELOCITY_PREV(a, d)
    bool has_upstream = false;    // a has a neighbour behind it (direction e)
    double prev_up_d = 0.0;       // OVR_VELOCITY_PREV(that neighbour, d)
    bool has_downstream = false;  // b has a neighbour ahead of it (direction d)
    double prev_bd = 0.0;         // OVR_VELOCITY_PREV(b, d)
    double depth_a = 0.0;         // OVR_DEPTH(a)
    double tol_a = 0.0, tol_b = 0.0;  // CELL_TOL of the cells
    double cv = 0.0;              // interface concentration (mudflow runs)
};

// What QFP leaves for the interface. (No default values: qfp_begin and qfp_end set
// every field.)
struct QfpResult {
    double Q;            // discharge, positive from a to b
    double V;            // velocity, positive from a to b
    double D;            // flow depth (limited)
    double S;            // water-surface slope used
    double area;         // flow area W x D
    double estimate;     // estimated velocity of a reported non-convergent interface
    double last_iterate; // last iterate of the dynamic wave
    double Vd;           // diffusive velocity
    double Vp;           // previous velocity, a to b
    double U;            // upstream velocity of the convective term
    float n;             // interface n
    int regime;          // velocity law: 0 Manning or mudflow, 1..5 reservoir laws
    bool area_set;
    bool n_set;          // false: the computation ended before the n was formed
    bool converged;
    bool stalled;        // the derivative vanished: no flow in this step (a mudflow keeps its velocity)
    bool report;         // a record for "FLOODPLAIN_CONVERGENCE.OUT"
    bool sign_conflict;  // reported, and the estimate opposes the previous velocity
};

// The exponentials of the depth-dependent n, e^(-0.4 D) and e^(-0.4 D / 3).
template <class D>
RIVULA_HOT_INLINE D roughness_exp_full(D depth) {
    return exp_of(-static_cast<double>(DEPTH_N_DECAY) * depth);
}
template <class D>
RIVULA_HOT_INLINE D roughness_exp_third(D depth) {
    return exp_of(-static_cast<double>(DEPTH_N_DECAY) * depth / 3.0);
}

// Which of the two exponentials the depth-dependent n may need for n after the shallow-flow rule.
struct RoughnessNeeds {
    bool full = false;   // e^(-0.4 D)
    bool third = false;  // e^(-0.4 D / 3)
};
RIVULA_HOT_INLINE RoughnessNeeds roughness_needs(float n, double D, bool depth_dependent, int units_switch) {
    RoughnessNeeds r;
    if (!depth_dependent) return r;
    const bool range = D > DEPTH_N_SHALLOWEST && D < DEPTH_N_DEEPEST;
    if (units_switch != 1) {
        r.full = range && n < DEPTH_N_SPLIT;
        r.third = range;  // also after the first form has raised n to 0.03 or more
    } else {
        r.third = range && n >= DEPTH_N_SPLIT;
        r.full = D > METRIC_FULL_SHALLOWEST && D < METRIC_FULL_DEEPEST;
    }
    return r;
}

// The rules below are templates over the lanes (lanes.h): one interface or four
// side by side, with the same bits in every lane. The n are single-precision
// values carried in double lanes.

// The larger and the smaller of two n, as std::max and std::min choose (the first on a tie).
template <class D>
RIVULA_HOT_INLINE D larger_n(D a, D b) {
    return select(a < b, b, a);
}
template <class D>
RIVULA_HOT_INLINE D smaller_n(D a, D b) {
    return select(b < a, b, a);
}

// Rule 3, shallow flow: n is the base n, sn the mean shallow-flow n, depth the flow depth.
template <class D>
RIVULA_HOT_INLINE D shallow_flow_n(D n, D sn, D depth, const UnitThresholds& t) {
    // falls from sn at d1 towards sn / 2; the divisor 0.3 holds in both unit systems
    const D blend = single(sn - (depth - t.shallow_d1) * (sn / 2.0) / SHALLOW_N_SPAN);
    const MaskOf<D> blending = (depth <= t.shallow_d2) & (n <= sn / 2.0);
    const D shallow = select(depth <= t.shallow_d1, larger_n(n, sn), select(blending, blend, n));
    return select(sn > SHALLOW_N_IN_USE, shallow, n);
}

// Rules 4 and 5, depth-dependent n and the cap of 0.99, with the exponentials
// e_full = e^(-0.4 D) and e_third = e^(-0.4 D / 3) (selected only where roughness_needs says).
// 1.5 n is the single-precision product (exact in double, then rounded once).
template <class D>
RIVULA_HOT_INLINE D depth_dependent_n(D n, D depth, bool depth_dependent, int units_switch, D e_full, D e_third) {
    const MaskOf<D> range = (depth > DEPTH_N_SHALLOWEST) & (depth < DEPTH_N_DEEPEST);
    // English units: the full form below 0.03, then the third form from 0.03 on
    const D e1 = select((n < DEPTH_N_SPLIT) & range, larger_n(n, single(single(DEPTH_N_FACTOR * n) * e_full)), n);
    const D e2 = select((e1 >= DEPTH_N_SPLIT) & range, larger_n(e1, single(single(DEPTH_N_FACTOR * e1) * e_third)), e1);
    // metric units: the third form from 0.03 on, then the full form between 0.15 and 1 m
    const D m1 = select((n >= DEPTH_N_SPLIT) & range, larger_n(n, single(single(DEPTH_N_FACTOR * n) * e_third)), n);
    const D m2 = select((depth > METRIC_FULL_SHALLOWEST) & (depth < METRIC_FULL_DEEPEST),
                       larger_n(m1, single(single(DEPTH_N_FACTOR * m1) * e_full)), m1);
    const D adjusted = depth_dependent ? (units_switch != 1 ? e2 : m2) : n;
    return smaller_n(adjusted, splat<D>(LARGEST_N));
}

// Rules 3 to 5 of the interface roughness: shallow-flow n, depth-dependent n and
// the cap of 0.99. n is the base n, sn the mean shallow-flow n, D the flow depth.
inline float interface_roughness(float n, float sn, double D, bool depth_dependent, int units_switch,
                                 const UnitThresholds& t) {
    n = static_cast<float>(shallow_flow_n<double>(n, sn, D, t));
    const RoughnessNeeds need = roughness_needs(n, D, depth_dependent, units_switch);
    const double e_full = need.full ? roughness_exp_full(D) : 0.0;
    const double e_third = need.third ? roughness_exp_third(D) : 0.0;
    return static_cast<float>(depth_dependent_n<double>(n, D, depth_dependent, units_switch, e_full, e_third));
}

// Rule 10: a cell's n after the raise of a reported sign conflict.
inline double sign_conflict_raise(double n) {
    return std::min(n + SIGN_CONFLICT_N_STEP, static_cast<double>(SIGN_CONFLICT_N_CAP));
}

// The interface computation in stages: qfp_begin up to the flow depth and the
// shallow-flow n, qfp_math the power and exponentials of the interface (pure
// functions of its depth), qfp_law the roughness, the velocity law and the start of
// the dynamic wave, qfp_iterate one iteration, qfp_end the non-convergence
// handling, the corrections and the discharge. QFP runs them for one interface.
// The plain-interface kernel of the routing step (plain_batch.h) runs the same
// helpers on local values and gives the same bits.
enum : int { QFP_DONE = 0, QFP_ITERATING = 1, QFP_CONVERGED = 2, QFP_STALLED = 3 };

struct QfpWork {
    QfpResult r;
    int phase;     // QFP_DONE: the velocity V stands (no iteration)
    bool flow;     // the velocity law is to be applied
    bool levee_controlled;
    bool depth_dependent;
    RoughnessNeeds need;
    bool have_pow;
    float n;       // interface n as formed so far
    double P;      // D^0.667 (have_pow)
    double e_full, e_third;  // exponentials of the depth-dependent n (need)
    double W;      // flow width
    double D;      // flow depth
    double V;      // the interface velocity as it stands
    double Vi;     // iterate
    double onepF;  // 1 + F
    double T;      // L / DT
    double gLS;    // g L S
    double Ra, Rb, tol_a, tol_b, depth_a;
};

// Stage 1: blocked cells, levee control, slope, flow depth, base and shallow-flow n.
RIVULA_HOT_INLINE void qfp_begin(const QfpInput& in, const RoutingParams& p, QfpWork& w,
                                 InterfaceWork* work = nullptr, const RoutingHooks* hooks = nullptr) {
    QfpResult& r = w.r;
    r.area = 0.0;
    r.estimate = 0.0;
    r.last_iterate = 0.0;
    r.Vd = 0.0;
    r.Vp = 0.0;
    r.U = 0.0;
    r.n = 0.0f;
    r.regime = 0;
    r.area_set = false;
    r.n_set = false;
    r.converged = false;
    r.stalled = false;
    r.report = false;
    r.sign_conflict = false;
    w.phase = QFP_DONE;
    w.need = RoughnessNeeds{};
    w.have_pow = false;
    w.depth_dependent = false;
    w.P = 0.0;
    w.e_full = 0.0;
    w.e_third = 0.0;
    w.Vi = 0.0;
    w.V = 0.0;
    w.n = 0.0f;
    w.W = in.W;
    w.Ra = in.Ra;
    w.Rb = in.Rb;
    w.tol_a = in.tol_a;
    w.tol_b = in.tol_b;
    w.depth_a = in.depth_a;
    double D = in.D;
    double Wa = in.Wa;
    double Wb = in.Wb;

    // A blocked cell always stands higher than its wet neighbour and can only drain.
    if (p.BLOCKED_CELL_RAIN_SWITCH == 1) {
        const bool blocked_a = in.area_a <= BLOCKED_AREA;
        const bool blocked_b = in.area_b <= BLOCKED_AREA;
        if (blocked_a && in.area_b > 0.0 && in.wse_b > Wa) {
            Wa = static_cast<float>(in.wse_b + BLOCKED_RISE * p.SMALL_DEPTH_VEL);
        }
        if (blocked_b && in.area_a > 0.0 && in.wse_a > Wb) {
            Wb = static_cast<float>(in.wse_a + BLOCKED_RISE * p.SMALL_DEPTH_VEL);
        }
    }
    w.levee_controlled = false;
    if (p.LEVEE_SWITCH == 1 && work != nullptr && hooks != nullptr && hooks->on.levees) {
        work->Wa = Wa;
        work->Wb = Wb;
        work->D = D;
        w.levee_controlled = hooks->levees(*work);
        Wa = work->Wa;
        Wb = work->Wb;
        D = work->D;
    }

    // Slope; a zero slope counts as positive.
    double S = (Wb - Wa) / in.L;
    bool flow = true;
    if (std::fabs(S) < static_cast<double>(SMALLEST_SLOPE)) {
        S = S < 0.0 ? -static_cast<double>(SMALLEST_SLOPE) : static_cast<double>(SMALLEST_SLOPE);
        if (p.SMALL_GRID_MODE == 2) flow = false;  // a nearly flat interface carries nothing
    }
    if (flow) {
        // Gully, gutter and steep-slope cells change the width, n, depth and slope.
        const bool multchn = p.MULTCHN_SWITCH == 1 && work != nullptr && hooks != nullptr && hooks->on.multchn_interface;
        bool from_higher_b = false;
        // The flow depth at the interface is limited by the depth on the higher ground.
        if (!w.levee_controlled) {
            const double dE = in.Eb - in.Ea;
            if (dE <= 0.0 && S >= 0.0) {
                D = std::min(D, 0.5 * (in.Ra + Wb - in.Ea));
            } else if (dE > 0.0 && S < 0.0) {
                D = std::min(D, 0.5 * (in.Rb + Wa - in.Eb));
            } else if (dE > 0.0) {
                if (multchn) {
                    from_higher_b = true;  // the limit depends on the kinds
                } else {
                    D = std::min(D, in.Rb);
                }
            } else {
                D = std::min(D, in.Ra);
            }
        }
        r.area = in.W * D;
        float base_n = static_cast<float>((std::fabs(in.na) + std::fabs(in.nb)) / 2.0);
        if (multchn) {
            MultchnQfpStage m;
            m.L = in.L;
            m.Ra = w.Ra;
            m.Rb = w.Rb;
            m.Wa = Wa;
            m.Wb = Wb;
            m.Ea = in.Ea;
            m.Eb = in.Eb;
            m.from_higher_b = from_higher_b;
            m.W = in.W;
            m.D = D;
            m.S = S;
            hooks->multchn_interface(*work, m);
            w.W = m.W;
            D = m.D;
            S = m.S;
            r.area = m.area;
            base_n = m.n;
        }
        r.area_set = true;
        if (D < 0.0) {
            D = 0.0;
            flow = false;
        } else {
            float n = base_n;
            // water crossing a standing levee crest meets the shallow-flow n of the cell it leaves
            if (w.levee_controlled && work->levee_n > 0.0f) n = work->levee_n;
            w.n = static_cast<float>(shallow_flow_n<double>(n, in.sn, D, p.thresholds));
            w.depth_dependent = p.MANNING_N_ADJUST > N_ADJUST_OFF && !in.reservoir_pair;
            w.need = roughness_needs(w.n, D, w.depth_dependent, p.UNITS_SWITCH);
            // the Manning velocity and the friction need D^0.667 (the laws of reservoir
            // pairs and mudflows form their own powers)
            w.have_pow = std::fabs(D) > SMALLEST_FLOW_DEPTH && !(in.reservoir_pair && p.RESERVOIR_COUNT > 0) &&
                         !(p.MUD == 1 && in.cv >= MUDFLOW_CONCENTRATION);
        }
    }
    w.flow = flow;
    w.D = D;
    r.S = S;
}

// Stage 2: the power and exponentials of the interface.
RIVULA_HOT_INLINE void qfp_math(QfpWork& w) {
    if (w.have_pow) w.P = manning_power(w.D);
    if (w.need.full) w.e_full = roughness_exp_full(w.D);
    if (w.need.third) w.e_third = roughness_exp_third(w.D);
}

// Stage 3: the rest of the roughness rules, the velocity law and the start of the
// dynamic wave. The optional work and hooks carry the mudflow velocity of the general path.
RIVULA_HOT_INLINE void qfp_law(const QfpInput& in, const RoutingParams& p, QfpWork& w,
                               const RoutingHooks* hooks = nullptr) {
    if (!w.flow) return;
    QfpResult& r = w.r;
    const double D = w.D;
    double S = r.S;
    double V = 0.0;
    const double sdv = p.SMALL_DEPTH_VEL;
    float n = static_cast<float>(depth_dependent_n<double>(w.n, D, w.depth_dependent, p.UNITS_SWITCH, w.e_full, w.e_third));
    bool flow = true;
    if (std::fabs(D) <= SMALLEST_FLOW_DEPTH) {
        flow = false;
    } else {
        if (p.BLOCKED_CELL_RAIN_SWITCH == 1 && (in.area_a <= BLOCKED_AREA || in.area_b <= BLOCKED_AREA)) n = BLOCKED_N;
        if (in.free_a < PARTLY_BLOCKED_FREE || in.free_b < PARTLY_BLOCKED_FREE) {
            n = std::max(n, float{PARTLY_BLOCKED_N});
        }
    }
    r.n = n;
    r.n_set = true;
    if (n <= 0.0f) flow = false;  // a zero n from the data moves nothing (and divides nothing)

    // Velocity law: the start value Vd and, for the laminar reservoir law, the final velocity.
    bool iterate = false;
    double P = w.have_pow ? w.P : -1.0;  // D^0.667, shared by the Manning velocity and the friction
    double Vd = 0.0;
    if (flow) {
        const double aS = std::fabs(S);
        const double sg = S > 0.0 ? -1.0 : 1.0;  // the velocity opposes the slope
        const double cn = p.MANNING_CONST / static_cast<double>(n);
        if (p.MUD == 1 && in.cv >= MUDFLOW_CONCENTRATION && hooks != nullptr && hooks->on.mudflow_velocity) {
            double mud_n = 0.0;
            V = hooks->mudflow_velocity(in.k, in.cv, n, D, S, mud_n);
            Vd = V;
            n = std::max(n, static_cast<float>(mud_n));
            r.n = n;
            iterate = true;
        } else if (in.reservoir_pair && p.RESERVOIR_COUNT > 0) {
            const double ratio = p.CELL_SIZE > 0.0f ? D / static_cast<double>(p.CELL_SIZE) : 1.0;
            if (aS < NO_SLOPE) {
                r.regime = 0;
            } else if (ratio < 1.0) {
                r.regime = 1;
                Vd = sg * cn * std::pow(D, static_cast<double>(LAMINAR_DEPTH_EXPONENT)) * std::sqrt(aS);
                iterate = true;
            } else if (aS < STILL_RESERVOIR_SLOPE) {
                r.regime = 2;
                const double x = std::max(static_cast<double>(SMALLEST_DEPTH_EXPONENT),
                                          LARGEST_DEPTH_EXPONENT - aS - DEPTH_EXPONENT_RATE * D);
                V = sg * cn * std::pow(aS, TRANSITION_SLOPE_EXPONENT - x) * std::pow(D, x);
            } else if (aS < STEEP_RESERVOIR_SLOPE) {
                const double x = std::max(static_cast<double>(SMALLEST_DEPTH_EXPONENT),
                                          LARGEST_DEPTH_EXPONENT - SLOPE_EXPONENT_RATE * aS - DEPTH_EXPONENT_RATE * D);
                if (aS < MILD_RESERVOIR_SLOPE) {
                    r.regime = 3;
                    Vd = sg * cn * std::pow(aS, TRANSITION_SLOPE_EXPONENT - x) * std::pow(D, x);
                } else {
                    r.regime = 4;
                    Vd = sg * cn * std::pow(aS, STEEP_SLOPE_EXPONENT + x) * std::pow(D, x);
                }
                iterate = true;
            } else {
                r.regime = 5;
                P = manning_power(D);
                Vd = sg * cn * P * std::sqrt(aS);
                iterate = true;
            }
        } else if (aS >= NO_SLOPE) {
            if (P < 0.0) P = manning_power(D);
            Vd = sg * cn * P * std::sqrt(aS);
            iterate = true;
        }
    }

    double Vp = 0.0, U = 0.0;
    if (iterate) {
        // Dynamic wave: local and convective acceleration, pressure and gravity through
        // the slope, friction F V|V|.
        Vp = -in.prev_ad;
        const double V0 = std::fabs(Vp) < sdv ? Vd : START_DIFFUSIVE_WEIGHT * Vd + START_PREVIOUS_WEIGHT * Vp;
        // The velocity on the far side of the cell the water comes from; a cell on the
        // grid edge (no neighbour there) gives the interface's own previous velocity,
        // whichever way the water flows.
        if (V0 >= 0.0) {
            U = in.has_upstream ? -in.prev_up_d : Vp;
        } else {
            U = in.has_downstream ? -in.prev_bd : Vp;
        }
        if (std::fabs(Vd) < STILL_VELOCITY && std::fabs(Vp) < STILL_VELOCITY) {
            V = 0.0;
        } else {
            if (P < 0.0) P = manning_power(D);
            const double L = in.L;
            const double nf = static_cast<double>(r.n) / (p.MANNING_CONST * P);
            const double F = p.GRAVITY * L * (nf * nf);
            if (std::fabs(S) < NO_SLOPE) S = 0.0;
            w.T = L / p.DT;
            w.gLS = p.GRAVITY * L * S;
            w.onepF = 1.0 + F;
            w.Vi = V0;
            w.phase = QFP_ITERATING;
        }
    }
    w.V = V;
    r.S = S;
    r.Vd = Vd;
    r.Vp = Vp;
    r.U = U;
}

// One iteration of the momentum equation f(V) = 0 (for V >= 0,
// f = (1 + F) V^2 + (T - U) V - T Vp + g L S; mirrored for V < 0) at the iterate Vi:
// returns QFP_ITERATING with the next iterate in Vi, QFP_CONVERGED with the
// converged velocity (the iterate before the last correction) in V, or QFP_STALLED.
template <class D>
struct MomentumStep {
    D Vi;                   // next iterate
    D V;                    // the converged velocity where converged
    MaskOf<D> stalled;      // the derivative vanished: no flow in this step (a mudflow keeps its velocity)
    MaskOf<D> converged;
};
template <class D>
RIVULA_HOT_INLINE MomentumStep<D> momentum_step(D x, D V, D onepF, D T, D U, D Vp, D gLS) {
    // The branch by the sign of V through the factor s = +1 or -1 (the products with
    // s are exact, so both branches keep their bits, without a jump to mispredict).
    const D sgn = select(x >= 0.0, splat<D>(1.0), splat<D>(-1.0));
    const D sU = sgn * U;
    const D f = sgn * onepF * x * x + (T - sU) * x - T * Vp + gLS;
    const D fp = 2.0 * sgn * onepF * x + T - sU;
    const D fpp = 2.0 * sgn * onepF;
    // Third-order correction f / D' with the corrected derivative
    // D' = f' - f f'' / (2 f') = (f'^2 - f f'' / 2) / f', in one division.
    const D num = fp * fp - f * (fpp / 2.0);
    const D corr = f * fp / num;
    // A vanishing |D'| < 0.0001 shrinks the iterate by a tenth.
    const MaskOf<D> flat = abs_of(num) < FLAT_DERIVATIVE * abs_of(fp);
    MomentumStep<D> s;
    s.stalled = abs_of(fp) < STALLED_DERIVATIVE;
    s.converged = and_not(and_not(abs_of(corr) <= ITERATION_TOLERANCE, s.stalled), flat);
    s.Vi = select(s.stalled | s.converged, x, select(flat, FLAT_SHRINK * x, x - corr));
    s.V = select(s.converged, x, V);
    return s;
}
RIVULA_HOT_INLINE int momentum_iteration(double& Vi, double& V, double onepF, double T, double U, double Vp,
                                         double gLS) {
    const MomentumStep<double> s = momentum_step(Vi, V, onepF, T, U, Vp, gLS);
    Vi = s.Vi;
    V = s.V;
    return s.stalled ? QFP_STALLED : (s.converged ? QFP_CONVERGED : QFP_ITERATING);
}

// Stage 2: one iteration.
RIVULA_HOT_INLINE void qfp_iterate(QfpWork& w) {
    w.phase = momentum_iteration(w.Vi, w.V, w.onepF, w.T, w.r.U, w.r.Vp, w.gLS);
}

// The velocity after the iteration of the Manning and mudflow laws ended:
// `iterating` where five iterations did not converge, `converged` where they did
// (neither: stalled, or no iteration). The estimate and report of a non-convergent
// interface, then the corrections of a converged or estimated velocity.
template <class D>
struct SettledLanes {
    D V;
    MaskOf<D> report;         // a record for "FLOODPLAIN_CONVERGENCE.OUT"
    MaskOf<D> sign_conflict;  // reported, and the estimate opposes the previous velocity
};
template <class D>
RIVULA_HOT_INLINE SettledLanes<D> settle_lanes(MaskOf<D> iterating, MaskOf<D> converged, D V, D Vi, D Vd, D Vp,
                                               D depth_a, const RoutingParams& p) {
    const double sdv = p.SMALL_DEPTH_VEL;
    const D blend = START_DIFFUSIVE_WEIGHT * Vd + START_PREVIOUS_WEIGHT * Vp;
    const D estimate = select(abs_of(Vp) >= sdv, Vi + ESTIMATE_PREVIOUS_WEIGHT * Vp, blend);
    const D v = p.SMALL_GRID_MODE <= 1 ? select(iterating, estimate, V) : V;
    SettledLanes<D> out;
    out.report = iterating & (depth_a > p.CONVERGENCE_REPORT_DEPTH) & (abs_of(v) > p.CONVERGENCE_REPORT_V);
    out.sign_conflict = out.report & (((v > 0.0) & (Vp < 0.0)) | ((v < 0.0) & (Vp > 0.0)));
    const MaskOf<D> correct = (iterating | converged) & (abs_of(v) > sdv);
    D r = v;
    if (p.MUD == 1 && p.SMALL_GRID_MODE == 0) {
        // the dynamic velocity may not exceed the mudflow velocity
        const MaskOf<D> faster = (((v > 0.0) & (Vd > 0.0)) | ((v < 0.0) & (Vd < 0.0))) & (abs_of(v) > abs_of(Vd));
        r = select(correct & faster, blend, r);
    }
    if (p.SMALL_GRID_MODE == 2) {
        const MaskOf<D> apart = (depth_a > p.CONVERGENCE_REPORT_DEPTH) & (abs_of((Vd - v) / v) > SMALL_GRID_APART);
        r = select(correct & apart, blend, r);
    }
    out.V = r;
    return out;
}

// settle_lanes for one interface by its phase, with the transition laws of
// reservoir pairs (regime 2 and up), which carry nothing when they do not converge.
struct Settled {
    double V;
    bool report;
    bool sign_conflict;
};
RIVULA_HOT_INLINE Settled settle_velocity(int phase, int regime, double V, double Vi, double Vd, double Vp,
                                          double depth_a, const RoutingParams& p) {
    if (phase == QFP_ITERATING && regime >= 2) return {0.0, false, false};
    const SettledLanes<double> s =
        settle_lanes<double>(phase == QFP_ITERATING, phase == QFP_CONVERGED, V, Vi, Vd, Vp, depth_a, p);
    return {s.V, s.report, s.sign_conflict};
}

// The discharge: a dry cell sends nothing; a tiny discharge keeps its value but no velocity.
template <class D>
RIVULA_HOT_INLINE void discharge(D& V, D& Q, D depth, D W, D Ra, D Rb, D tol_a, D tol_b) {
    const D zero = splat<D>(0.0);
    V = select(tol_a >= Ra, select(V < 0.0, V, zero), V);  // std::min(0.0, V)
    V = select(tol_b >= Rb, select(V > 0.0, V, zero), V);  // std::max(0.0, V)
    Q = depth * W * V;
    V = select(abs_of(Q) <= TINY_DISCHARGE, zero, V);
}

// Stage 3: the estimate of a non-convergent interface, the corrections and the discharge.
RIVULA_HOT_INLINE const QfpResult& qfp_end(QfpWork& w, const RoutingParams& p) {
    QfpResult& r = w.r;
    double V = w.V;
    if (w.phase != QFP_DONE) {
        r.converged = w.phase == QFP_CONVERGED;
        r.stalled = w.phase == QFP_STALLED;
        r.last_iterate = w.Vi;
        const Settled st = settle_velocity(w.phase, r.regime, w.V, w.Vi, r.Vd, r.Vp, w.depth_a, p);
        V = st.V;
        r.report = st.report;
        r.sign_conflict = st.sign_conflict;
        if (st.report) r.estimate = st.V;
    }
    double Q = 0.0;
    discharge(V, Q, w.D, w.W, w.Ra, w.Rb, w.tol_a, w.tol_b);
    r.Q = Q;
    r.V = V;
    r.D = w.D;
    return r;
}

// The number of iterations of the dynamic wave.
inline constexpr int QFP_ITERATIONS = 5;

// The interface discharge of one interface.
RIVULA_HOT_INLINE QfpResult QFP(const QfpInput& in, const RoutingParams& p, InterfaceWork* work = nullptr,
                                const RoutingHooks* hooks = nullptr) {
    QfpWork w;
    qfp_begin(in, p, w, work, hooks);
    qfp_math(w);
    qfp_law(in, p, w, hooks);
    for (int it = 0; it < QFP_ITERATIONS && w.phase == QFP_ITERATING; ++it) qfp_iterate(w);
    return qfp_end(w, p);
}

}  // namespace rivula::floodplain
