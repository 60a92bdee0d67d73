// MAXVALU: the per-step maxima of cells, street elements and channel elements.
#include "output/maxvalu.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/chunks.h"
#include "common/parallel.h"
#include "common/processor.h"
#include "floodplain/dry_bookings.h"
#include "model/model.h"

namespace rivula::output {

namespace {

constexpr float VELRES_MIN_DIFF = 0.01f;      // smallest velocity difference of a contributing pair, single precision
constexpr float DIAGONAL_WEIGHT = 0.707107f;  // weight of the diagonal sides in the resolved velocity
constexpr float QRES_INFLOW_SIDE = 0.0001f;   // a side with this inflow or more records no resolved outflow
constexpr float ARRIVAL_SET = 0.00001f;       // ARRIVAL_TIME_REF above this: the first failure has happened
constexpr float THRESHOLD_RECORDED = 0.001f;  // CHAN_TIME_TO_THRESHOLD at or above this: recorded

constexpr double IMPACT_COEF_ENGLISH = 2.483;    // lb s2 / ft4: impact force per unit width = coef x h x V2
constexpr double IMPACT_COEF_METRIC = 130.4791;  // N s2 / m4
constexpr double MUD_IMPACT_COEF = 1.261;
constexpr double MUD_IMPACT_BASE = 8.918;
constexpr double MUD_CONC_FACTOR = 1.65;
constexpr double MUD_DENSITY_WATER_ENGLISH = 1.94;   // slug/ft3
constexpr double MUD_DENSITY_SED_ENGLISH = 3.201;    // slug/ft3 per unit concentration
constexpr double MUD_DENSITY_WATER_METRIC = 1000.0;  // kg/m3
constexpr double MUD_DENSITY_SED_METRIC = 1650.0;    // kg/m3 per unit concentration


// The two sides beside each direction (index 0 unused): N with NE and NW, E
// with NE and SE, S with SE and SW, W with SW and NW, NE with N and E, SE with
// E and S, SW with S and W, NW with W and N.
constexpr int BESIDE_1[9] = {0, 5, 5, 6, 7, 1, 2, 3, 4};
constexpr int BESIDE_2[9] = {0, 8, 6, 7, 8, 2, 3, 4, 1};

template <class T>
T at_or(std::span<const T> s, std::size_t i, T fallback) {
    return i < s.size() ? s[i] : fallback;
}

bool timing_open(const MaximaParams& p) {
    return p.ARRIVAL_FROM_FAILURE == 0 ||
           (p.ARRIVAL_FROM_FAILURE == 1 && p.ARRIVAL_TIME_REF > static_cast<double>(ARRIVAL_SET));
}

// Stores value in slot unless the slot holds its bits already: a run maximum
// changes in few steps, and a table line that is only read stays clean.
template <class T>
void store_if_changed(T& slot, T value) {
    if (std::memcmp(&slot, &value, sizeof(T)) != 0) slot = value;
}

// The wet test of a cell.
bool cell_is_wet(const CellMaximaView& v, const MaximaParams& p, std::size_t i) {
    const double h = v.OVR_DEPTH[i];
    const double tol = v.CELL_TOL[i];
    if (p.MULTCHN_SWITCH == 0) return h > tol;
    if (p.MULTCHN_SWITCH != 1) return true;
    const int kind = at_or(v.MULTCHN_FLAG, i, MULTCHN_KIND_NONE);
    if (kind == MULTCHN_KIND_NONE) return h > tol;
    if (kind == MULTCHN_KIND_GULLY) return at_or(v.MULTCHN_DEPTH, i, 0.0) > tol;
    return true;  // street gutter
}

// The maximum-depth update with depth `h`; `vel_signed` is the cell's signed
// run velocity after this step's sides. `energy_vel` receives the velocity
// that the specific energy at the maximum depth uses.
void raise_max_depth(const CellMaximaView& v, const MaximaParams& p, std::size_t i, double h, double vel_signed,
                     double& energy_vel) {
    // The largest water surface starts at 0 for every cell; a cell whose ground lies
    // below 0 would keep that 0 if the first maximum were only compared with it.
    const bool first = !(v.MAX_DEPTH[i] > 0.0);
    v.MAX_DEPTH[i] = h;
    v.TIME_TO_PEAK[i] = p.TIME - p.ARRIVAL_TIME_REF;
    const double wse = v.CELL_ELEV[i] + h;
    v.MAX_WSE[i] = first ? wse : std::max(v.MAX_WSE[i], wse);
    energy_vel = v.OVR_OUTFLOW_VELOCITY[i];
    v.MAX_DEPTH_VEL[i] = std::fabs(vel_signed);
    v.MAX_DEPTH_TIME[i] = p.TIME;
}

// MAXVAL_MULTCHAN: the maxima of a cell with a multiple channel of depth m.
void multchn_maxima(const CellMaximaView& v, const MaximaParams& p, std::size_t i, double vel_signed,
                    double& energy_vel) {
    const double h = v.OVR_DEPTH[i];
    const double m = at_or(v.MULTCHN_DEPTH, i, 0.0);
    const double one = static_cast<double>(p.DEPTH_ONEFT);
    const double two = static_cast<double>(p.DEPTH_TWOFT);
    if (h > v.MAX_DEPTH[i]) raise_max_depth(v, p, i, h, vel_signed, energy_vel);
    if (m > v.MAX_DEPTH[i]) {
        raise_max_depth(v, p, i, m, vel_signed, energy_vel);
        if (p.ARRIVAL_FROM_FAILURE == 0 || p.ARRIVAL_FROM_FAILURE == 1) {
            if (v.FLOODTIME_FLAG[i] == 0 && m > static_cast<double>(0.5f * p.DEPTH_ONEFT)) {
                v.FLOODTIME_FLAG[i] = 1;
                v.FLOODTIME[i] = p.TIME - p.ARRIVAL_TIME_REF;
            }
            if (v.DEFLOOD_TIME_SET[i] == 0 && v.FLOODTIME_FLAG[i] == 1 && m < one) {
                v.DEFLOOD_TIME_SET[i] = 1;
                v.DEFLOOD_TIME[i] = p.TIME - p.FIRST_WET_TIME;
            }
        }
    }
    if (m > h && m >= one && v.TIME_ONE_FT_SET[i] == 0) {
        v.TIME_ONE_FT_SET[i] = 1;
        v.TIME_ONEFT[i] = p.TIME - p.ARRIVAL_TIME_REF;
    }
    if (v.TIME_TWOFT_FLAG[i] == 0 && ((h > m && h >= two) || (m > h && m >= two))) {
        v.TIME_TWOFT_FLAG[i] = 1;
        v.TIME_TWOFT[i] = p.TIME - p.ARRIVAL_TIME_REF;
    }
}

// The step values of a cell that is dry: all zero (its resolved velocity goes
// to 0 with its components).
void clear_step_values(const CellMaximaView& v, std::size_t i) {
    v.STEP_VEL_DIR[i] = 0;
    v.STEP_VEL_MAX[i] = 0.0;
    if (!v.VELOUT_N.empty()) {
        v.IMPACT_STEP[i] = 0.0f;
        v.QRES_STEP[i] = 0.0;
        v.VELOUT_N[i] = v.VELOUT_E[i] = v.VELOUT_S[i] = v.VELOUT_W[i] = 0.0f;
        v.VELOUT_NE[i] = v.VELOUT_SE[i] = v.VELOUT_SW[i] = v.VELOUT_NW[i] = 0.0f;
        v.VELRES_NX[i] = v.VELRES_NY[i] = 0.0f;
    }
    v.OVR_RESOLVED_VX[i] = v.OVR_RESOLVED_VY[i] = 0.0;
    v.OVR_VELOCITY[i] = 0.0f;
}

// ---- The plain pass: the eight sides of a cell side by side.
//
// A run without mudflow and without multiple channels takes this form of the
// cell update (cell_update with PLAIN). The eight sides of a cell sit in the
// lanes of vector registers, and the side values (outflow velocities, single-
// precision outflow discharges, resolved discharges, impact forces, specific
// energies) are formed lane by lane with the operations, in the order, of the
// general form (no fused multiply-adds), so every value has the same bits.
//
// The general form walks the directions in order and replaces a largest value
// only by a strictly larger one: it ends on the first direction holding the
// largest value of the sides, or keeps the value it started from when no side
// exceeds that. The plain form takes the largest value of the sides, the first
// side that holds it (of sides whose values compare equal, the lowest
// direction), and compares that side's value with the starting value, strictly:
// the same value and the same direction. Sides without a neighbour, sides a
// value does not count (an inflow side for an outflow value) and values that
// are not numbers (which never win a strict comparison) take no part.

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define RIVULA_MAXIMA_BUILDS 1  // the plain pass is also built for AVX-512 and AVX2 processors
#else
#define RIVULA_MAXIMA_BUILDS 0
#endif

#define RIVULA_LANES_INLINE inline __attribute__((always_inline))

using Lanes4d = double __attribute__((vector_size(32)));
using Lanes4l = std::int64_t __attribute__((vector_size(32)));
using Lanes4f = float __attribute__((vector_size(16)));
using Lanes8f = float __attribute__((vector_size(32)));
using Lanes8i = std::int32_t __attribute__((vector_size(32)));

constexpr int NO_SIDE = 8;  // the lane of no side

template <class V>
RIVULA_LANES_INLINE V load_lanes(const void* from) {
    V r;
    std::memcpy(&r, from, sizeof r);
    return r;
}

template <class V>
RIVULA_LANES_INLINE void store_lanes(void* to, V x) {
    std::memcpy(to, &x, sizeof x);
}

// Eight double values of a cell's sides: directions 1-4 in lo, 5-8 in hi.
struct Sides8d {
    Lanes4d lo, hi;
    RIVULA_LANES_INLINE double operator[](int lane) const { return lane < 4 ? lo[lane] : hi[lane - 4]; }
};

RIVULA_LANES_INLINE Sides8d negated(Sides8d x) { return {-x.lo, -x.hi}; }

// Lane masks (all bits set where true) of eight double sides: 1-4 in lo, 5-8 in hi.
struct Mask8d {
    Lanes4l lo, hi;
};

RIVULA_LANES_INLINE Mask8d operator&(Mask8d a, Mask8d b) { return {a.lo & b.lo, a.hi & b.hi}; }

// The eight lanes of a double-side mask as single-precision lane masks: each
// 64-bit lane is all ones or all zeros, so either of its halves is the mask
// (a pick of halves, cheaper than a conversion).
RIVULA_LANES_INLINE Lanes8i narrowed(Mask8d m) {
    return __builtin_shufflevector((Lanes8i)m.lo, (Lanes8i)m.hi, 0, 2, 4, 6, 8, 10, 12, 14);
}

RIVULA_LANES_INLINE Lanes8f to_floats(Sides8d x) {
    return __builtin_shufflevector(__builtin_convertvector(x.lo, Lanes4f), __builtin_convertvector(x.hi, Lanes4f), 0,
                                   1, 2, 3, 4, 5, 6, 7);
}

// Lane masks of x < y.
RIVULA_LANES_INLINE Mask8d below(Sides8d x, double y) { return {x.lo < y, x.hi < y}; }

// Lane by lane, b where it is larger (LARGEST) or smaller than a, else a.
template <bool LARGEST, class V>
RIVULA_LANES_INLINE V keep(V a, V b) {
    return (LARGEST ? b > a : b < a) != 0 ? b : a;
}

// The largest (LARGEST) or smallest value of the eight lanes of x, in every lane.
// (Every lane helper is always inlined: an out-of-line copy would be built for
// any x86-64 and handed the 256-bit build's lanes where it does not look.)
template <bool LARGEST, class V>
RIVULA_LANES_INLINE V across_lanes(V x) {
    x = keep<LARGEST>(x, __builtin_shufflevector(x, x, 4, 5, 6, 7, 0, 1, 2, 3));
    x = keep<LARGEST>(x, __builtin_shufflevector(x, x, 2, 3, 0, 1, 6, 7, 4, 5));
    return keep<LARGEST>(x, __builtin_shufflevector(x, x, 1, 0, 3, 2, 5, 4, 7, 6));
}

// The lowest lane set in `hit`, NO_SIDE when none is.
RIVULA_LANES_INLINE int first_lane(Lanes8i hit) {
    const Lanes8i lane = {0, 1, 2, 3, 4, 5, 6, 7};
    const Lanes8i none = {NO_SIDE, NO_SIDE, NO_SIDE, NO_SIDE, NO_SIDE, NO_SIDE, NO_SIDE, NO_SIDE};
    return across_lanes<false>(hit != 0 ? lane : none)[0];
}

// Whether any lane is set in `hit`.
RIVULA_LANES_INLINE bool any_lane(Lanes8i hit) {
    std::uint64_t w[4];
    std::memcpy(w, &hit, sizeof w);
    return (w[0] | w[1] | w[2] | w[3]) != 0;
}

// The highest lane set in `hit`, NO_SIDE when none is.
RIVULA_LANES_INLINE int last_lane(Lanes8i hit) {
    const Lanes8i lane = {0, 1, 2, 3, 4, 5, 6, 7};
    const int last = across_lanes<true>(hit != 0 ? lane : -1)[0];
    return last < 0 ? NO_SIDE : last;
}

// The largest value of x over the lanes of `take` (values that are not numbers
// left out), -inf when there is none.
RIVULA_LANES_INLINE float largest(Lanes8f x, Lanes8i take) {
    take &= x == x;
    const Lanes8f low = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF, -HUGE_VALF,
                         -HUGE_VALF, -HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    return across_lanes<true>(take != 0 ? x : low)[0];
}

RIVULA_LANES_INLINE double largest(Sides8d x, Mask8d take) {
    const Lanes4l take_lo = take.lo & (x.lo == x.lo);
    const Lanes4l take_hi = take.hi & (x.hi == x.hi);
    const Lanes4d low = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    const Lanes4d a = take_lo != 0 ? x.lo : low;
    const Lanes4d b = take_hi != 0 ? x.hi : low;
    Lanes4d m = b > a ? b : a;
    Lanes4d y = __builtin_shufflevector(m, m, 2, 3, 0, 1);
    m = y > m ? y : m;
    y = __builtin_shufflevector(m, m, 1, 0, 3, 2);
    m = y > m ? y : m;
    return m[0];
}

// The first lane of `take` holding `top`, the largest value of x over those
// lanes (largest), NO_SIDE when there is none. A strict comparison of that
// lane's value with a stored one is the comparison of `top` with it (the two
// compare equal), so a cell looks for the lane only when `top` wins.
RIVULA_LANES_INLINE int first_holding(Lanes8f x, Lanes8i take, float top) { return first_lane(take & (x == top)); }

RIVULA_LANES_INLINE int first_holding(Sides8d x, Mask8d take, double top) {
    return first_lane(narrowed({take.lo & (x.lo == top), take.hi & (x.hi == top)}));
}

// Whether the largest value of x over the lanes of `take` (largest) exceeds
// `held`: whether a lane of `take` exceeds it, since the largest is the value
// of such a lane, and a value that is not a number, left out of the largest,
// exceeds nothing. (A lane test in place of the largest value, which a cell
// forms only when it wins.)
RIVULA_LANES_INLINE bool beats(Lanes8f x, Lanes8i take, float held) {
    const Lanes8f h = {held, held, held, held, held, held, held, held};
    return any_lane(take & (x > h));
}

// The side maxima of a cell (a value per direction): each side of `take` whose
// value exceeds its stored maximum replaces it, and its time (when given) is
// set. A row nothing replaces is not stored.
RIVULA_LANES_INLINE void raise_side_maxima(float* best, float* when, Lanes8f x, Lanes8i take, float time) {
    const Lanes8f old = load_lanes<Lanes8f>(best);
    const Lanes8i up = take & (x > old);
    if (!any_lane(up)) return;
    store_lanes(best, up != 0 ? x : old);
    if (when == nullptr) return;
    const Lanes8f was = load_lanes<Lanes8f>(when);
    const Lanes8f now = {time, time, time, time, time, time, time, time};
    store_lanes(when, up != 0 ? now : was);
}

// The sides of a cell with a neighbour, as double-side lane masks: from the
// cell's neighbour mask (bit d - 1 for direction d) or from its eight neighbour
// numbers.
RIVULA_LANES_INLINE Mask8d sides_with_neighbour(const CellMaximaView& v, const std::uint8_t* masks, std::size_t i) {
    if (masks != nullptr) {
        const Lanes4l bit_lo = {1, 2, 4, 8};
        const Lanes4l bit_hi = {16, 32, 64, 128};
        const std::int64_t m = masks[i];
        const Lanes4l all = {m, m, m, m};
        return {(all & bit_lo) != 0, (all & bit_hi) != 0};
    }
    const int* nb = v.NEIGHBOR.data() + i * 8;
    const Lanes4l lo = {nb[0], nb[1], nb[2], nb[3]};
    const Lanes4l hi = {nb[4], nb[5], nb[6], nb[7]};
    return {lo != 0, hi != 0};
}

// The values the walk over a cell's directions leaves (item 6 of cell_update): the run maxima
// start from the tables, the rest from 0; a direction 0 is no new maximum.
struct DirectionMaxima {
    float max_q = 0.0f, max_qres = 0.0f, max_impact = 0.0f, max_energy = 0.0f;
    double vel_signed = 0.0;  // the run's signed outflow velocity
    int q_dir = 0;            // direction of a new largest side outflow (6.1)
    int qres_dir = 0;         // direction of a new largest resolved outflow (6.3)
    int vel_dir = 0;          // direction of a new run velocity (6.5)
    double step_vel = 0.0;    // STEP_VEL_MAX (6.4)
    int step_vel_dir = 0;     // STEP_VEL_DIR
    double qres_step = 0.0;   // QRES_STEP: the resolved discharge of the last direction with a neighbour
    float impact_step = 0.0f; // IMPACT_STEP: the impact force of that direction
};

// The per-cell rows the directions raise (cells x 8 tables).
struct SideRows {
    float* max_q_bydir;
    float* max_q_bydir_time;
    float* max_qres_bydir;
};

// The sides of a plain cell of depth h: discharges, velocities and the
// resolved discharges (each side with its two neighbouring sides), and the
// lane masks of the sides with a neighbour (for double and for single-precision lanes).
struct PlainSides {
    Sides8d Q, V, sum;
    Mask8d side_d;
    Lanes8i side;
};

RIVULA_LANES_INLINE PlainSides plain_sides(const CellMaximaView& v, const std::uint8_t* masks, std::size_t i) {
    PlainSides s;
    const double* q = v.OVR_Q_DIR.data() + i * 8;
    const double* vel = v.OVR_V_DIR.data() + i * 8;
    s.Q = {load_lanes<Lanes4d>(q), load_lanes<Lanes4d>(q + 4)};
    s.V = {load_lanes<Lanes4d>(vel), load_lanes<Lanes4d>(vel + 4)};
    // The two sides beside each direction (BESIDE_1, BESIDE_2) as lanes.
    const Sides8d b1 = {__builtin_shufflevector(s.Q.hi, s.Q.hi, 0, 0, 1, 2), s.Q.lo};
    const Sides8d b2 = {__builtin_shufflevector(s.Q.hi, s.Q.hi, 3, 1, 2, 3),
                        __builtin_shufflevector(s.Q.lo, s.Q.lo, 1, 2, 3, 0)};
    s.sum = {s.Q.lo + b1.lo + b2.lo, s.Q.hi + b1.hi + b2.hi};
    s.side_d = sides_with_neighbour(v, masks, i);
    s.side = narrowed(s.side_d);
    return s;
}

// The outflow velocity of each side in single precision (+0 for an inflow side).
RIVULA_LANES_INLINE Lanes8f outflow_velocities(const PlainSides& s) {
    const Lanes4l out_lo = s.V.lo < 0.0;
    const Lanes4l out_hi = s.V.hi < 0.0;
    const Sides8d kept = {(Lanes4d)((Lanes4l)s.V.lo & out_lo), (Lanes4d)((Lanes4l)s.V.hi & out_hi)};
    return to_floats(kept);
}

// The largest impact force (6.6) and specific energy (6.7) of the sides of a
// plain cell, and the step values of its last side with a neighbour.
//
// Side by side, impact = (c V) V with c = coefficient x h and energy =
// h + V V / 2g, both rounded to single precision; each is a function of the
// side's speed |V| alone (the roundings are symmetric in the sign). With c
// above 0 and finite, h finite and 2g above 0 and finite, every operation and
// rounding keeps the order of the speeds, so the largest value of the sides is
// the value of the fastest side: one value of each instead of eight. A side
// whose V is not a number takes part in neither, as before; a zero value is +0
// on every side. `ordered` says the conditions hold; otherwise the values are
// formed side by side.
RIVULA_LANES_INLINE void impact_and_energy(const PlainSides& s, double h, double impact_coef_h, double two_g,
                                           bool ordered, bool side_values, DirectionMaxima& r) {
    if (side_values) {
        const int last = last_lane(s.side);
        if (last != NO_SIDE) {
            r.qres_step = s.sum[last];
            r.impact_step = static_cast<float>(impact_coef_h * s.V[last] * s.V[last]);
        }
    }
    if (ordered) {
        const Lanes4l magnitude = {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX};
        const Sides8d speed = {(Lanes4d)((Lanes4l)s.V.lo & magnitude), (Lanes4d)((Lanes4l)s.V.hi & magnitude)};
        const double fastest = largest(speed, s.side_d);
        if (!(fastest >= 0.0)) return;  // no side with a neighbour and a speed
        const float impact = static_cast<float>(impact_coef_h * fastest * fastest);
        if (r.max_impact < impact) r.max_impact = impact;
        const float energy = static_cast<float>(h + fastest * fastest / two_g);
        if (energy > r.max_energy) r.max_energy = energy;
        return;
    }
    const Lanes8f impact = to_floats({impact_coef_h * s.V.lo * s.V.lo, impact_coef_h * s.V.hi * s.V.hi});
    const Lanes8f energy = to_floats({h + s.V.lo * s.V.lo / two_g, h + s.V.hi * s.V.hi / two_g});
    const float top_impact = largest(impact, s.side);
    if (r.max_impact < top_impact) r.max_impact = impact[first_holding(impact, s.side, top_impact)];
    const float top_energy = largest(energy, s.side);
    if (top_energy > r.max_energy) r.max_energy = energy[first_holding(energy, s.side, top_energy)];
}

// The walk over the directions of a plain cell (item 6 of cell_update). Each
// maximum compares the largest value of its sides with the value it holds and
// looks for the first side holding that value only when it wins.
RIVULA_LANES_INLINE void plain_directions(const PlainSides& s, SideRows rows, double h, double impact_coef_h,
                                          double two_g, bool ordered, float time_f, bool side_values,
                                          DirectionMaxima& r) {
    // 6.1 Largest side outflow; 6.2 largest outflow of each side.
    const Lanes8i q_out = narrowed(s.side_d & below(s.Q, 0.0));
    const Lanes8f qa = to_floats(negated(s.Q));
    if (beats(qa, q_out, r.max_q)) {
        const int k = first_holding(qa, q_out, largest(qa, q_out));
        r.max_q = qa[k];
        r.q_dir = k + 1;
    }
    raise_side_maxima(rows.max_q_bydir, rows.max_q_bydir_time, qa, q_out, time_f);
    // 6.3 Resolved discharge of a direction with its two neighbouring sides.
    const Lanes8i resolved =
        narrowed(s.side_d & below(s.sum, 0.0) & below(s.Q, static_cast<double>(QRES_INFLOW_SIDE)));
    const Lanes8f ra = to_floats(negated(s.sum));
    raise_side_maxima(rows.max_qres_bydir, nullptr, ra, resolved, 0.0f);
    if (beats(ra, resolved, r.max_qres)) {
        const int k = first_holding(ra, resolved, largest(ra, resolved));
        r.max_qres = ra[k];
        r.qres_dir = k + 1;
    }
    // 6.4 Step velocity; 6.5 run velocity (both over the outflow sides).
    const Mask8d v_out = s.side_d & below(s.V, 0.0);
    const Sides8d va = negated(s.V);
    const double v_top = largest(va, v_out);
    if (v_top > r.step_vel || v_top > std::fabs(r.vel_signed)) {
        const int k = first_holding(va, v_out, v_top);
        if (va[k] > r.step_vel) {
            r.step_vel = va[k];
            r.step_vel_dir = k + 1;
        }
        if (va[k] > std::fabs(r.vel_signed)) {
            r.vel_signed = s.V[k];
            r.vel_dir = k + 1;
        }
    }
    // 6.6 Impact force of each side, any sign of V; 6.7 specific energy.
    impact_and_energy(s, h, impact_coef_h, two_g, ordered, side_values, r);
}

// The walk over the directions in the general form (item 6 of cell_update):
// the directions one after the other.
void general_directions(const CellMaximaView& v, const MaximaParams& p, std::size_t i, SideRows rows, double h,
                        double cv, double density, float time_f, DirectionMaxima& r) {
    const double* q = v.OVR_Q_DIR.data() + i * 8;
    const double* vel = v.OVR_V_DIR.data() + i * 8;
    const int* nb = v.NEIGHBOR.data() + i * 8;
    const double two_g = 2.0 * p.GRAVITY;
    const double impact_coef = p.metric ? IMPACT_COEF_METRIC : IMPACT_COEF_ENGLISH;
    for (int d = 1; d <= 8; ++d) {
        if (nb[d - 1] == 0) continue;
        const double Q = q[d - 1];
        const double V = vel[d - 1];
        const std::size_t k = static_cast<std::size_t>(d - 1);
        // 6.1 Largest side outflow.
        const bool outflow = Q < 0.0;
        const float qa = static_cast<float>(-Q);
        if (outflow && qa > r.max_q) {
            r.max_q = qa;
            r.q_dir = d;
        }
        // 6.2 Largest outflow of this side.
        if (outflow && qa > rows.max_q_bydir[k]) {
            rows.max_q_bydir[k] = qa;
            rows.max_q_bydir_time[k] = time_f;
        }
        // 6.3 Resolved discharge of the direction with its two neighbouring sides.
        const double sum = Q + q[BESIDE_1[d] - 1] + q[BESIDE_2[d] - 1];
        r.qres_step = sum;
        if (sum < 0.0 && Q < static_cast<double>(QRES_INFLOW_SIDE)) {
            const float ra = static_cast<float>(-sum);
            if (ra > rows.max_qres_bydir[k]) rows.max_qres_bydir[k] = ra;
            if (ra > r.max_qres) {
                r.max_qres = ra;
                r.qres_dir = d;
            }
        }
        const bool out_vel = V < 0.0;
        const double va = -V;
        // 6.4 Step velocity.
        if (out_vel && va > r.step_vel) {
            r.step_vel = va;
            r.step_vel_dir = d;
        }
        // 6.5 Run velocity.
        if (out_vel && va > std::fabs(r.vel_signed)) {
            r.vel_signed = V;
            r.vel_dir = d;
        }
        // 6.6 Impact force of the side, any sign of V.
        if (p.MUD == 0) {
            r.impact_step = static_cast<float>(impact_coef * h * V * V);
        } else if (p.MUD == 1) {
            const double c = MUD_CONC_FACTOR * cv;
            r.impact_step =
                static_cast<float>(MUD_IMPACT_COEF * density * h * V * V * std::pow(MUD_IMPACT_BASE, c / (1.0 + c)));
        }
        r.max_impact = std::max(r.max_impact, r.impact_step);
        // 6.7 Specific energy of the side.
        const float energy = static_cast<float>(h + V * V / two_g);
        if (energy > r.max_energy) r.max_energy = energy;
        // 6.8 The building-collapse test runs after the cell loop.
    }
}

// The resolved velocity (item 5 of cell_update) from the outflow velocities of the sides
// (out[d] for direction d, single precision).
RIVULA_LANES_INLINE void resolved_velocity(const CellMaximaView& v, std::size_t i, const float* out) {
    const float N = out[1], E = out[2], S = out[3], W = out[4];
    const float NE = out[5], SE = out[6], SW = out[7], NW = out[8];
    const bool side_values = !v.VELOUT_N.empty();  // the per-side step values are kept
    if (side_values) {
        v.VELOUT_N[i] = N;
        v.VELOUT_E[i] = E;
        v.VELOUT_S[i] = S;
        v.VELOUT_W[i] = W;
        v.VELOUT_NE[i] = NE;
        v.VELOUT_SE[i] = SE;
        v.VELOUT_SW[i] = SW;
        v.VELOUT_NW[i] = NW;
    }
    float nx = 0.0f;
    float ny = 0.0f;
    if (std::fabs(SW - NE) > VELRES_MIN_DIFF || std::fabs(NW - SE) > VELRES_MIN_DIFF) {
        nx += 1.0f;
        ny += 1.0f;
    }
    if (std::fabs(W - E) > VELRES_MIN_DIFF) nx += 1.0f;
    if (std::fabs(S - N) > VELRES_MIN_DIFF) ny += 1.0f;
    if (side_values) {
        v.VELRES_NX[i] = nx;
        v.VELRES_NY[i] = ny;
    }
    double vx = 0.0;
    double vy = 0.0;
    if (nx > 0.0f) vx = static_cast<double>(((W - E) + DIAGONAL_WEIGHT * (SW - NE - SE + NW)) / nx);
    if (ny > 0.0f) vy = static_cast<double>(((S - N) + DIAGONAL_WEIGHT * (SE - NE + SW - NW)) / ny);
    v.OVR_RESOLVED_VX[i] = vx;
    v.OVR_RESOLVED_VY[i] = vy;
    const float speed = static_cast<float>(std::sqrt(vx * vx + vy * vy));
    v.OVR_VELOCITY[i] = speed;
    if (static_cast<double>(speed) > v.MAX_RESOLVED_VEL[i]) {
        v.MAX_RESOLVED_VEL[i] = speed;
        v.MAX_RESOLVED_VX[i] = vx;
        v.MAX_RESOLVED_VY[i] = vy;
    }
}

// The values of a pass that every cell uses, formed once per pass (a cell
// forms nothing from them that it would not form from the parameters: the
// same operations on the same values).
struct PassConstants {
    float time_f = 0.0f;          // the time in single precision
    double two_g = 0.0;           // 2g
    bool two_g_positive = false;  // 2g above 0
    bool two_g_ordered = false;   // 2g above 0 and finite
    double impact_coef = 0.0;     // impact coefficient of the unit system
    bool timing = false;          // the flood-timing values are recorded (timing_open)
    double one = 0.0, two = 0.0;  // the one- and two-foot depths
    double half_weight = 0.0;     // 0.5 x the unit weight of water
};

PassConstants pass_constants(const MaximaParams& p) {
    PassConstants k;
    k.time_f = static_cast<float>(p.TIME);
    k.two_g = 2.0 * p.GRAVITY;
    k.two_g_positive = k.two_g > 0.0;
    k.two_g_ordered = k.two_g > 0.0 && k.two_g < HUGE_VAL;
    k.impact_coef = p.metric ? IMPACT_COEF_METRIC : IMPACT_COEF_ENGLISH;
    k.timing = timing_open(p);
    k.one = static_cast<double>(p.DEPTH_ONEFT);
    k.two = static_cast<double>(p.DEPTH_TWOFT);
    k.half_weight = 0.5 * p.WATER_UNIT_WEIGHT;
    return k;
}

// The maxima of cell index i after an accepted step, in the order of the
// numbered comments. PLAIN: a run without mudflow and without multiple
// channels (MUD 0, MULTCHN_SWITCH 0), whose wet test is the depth against the
// tolerance and whose depths are all the cell's own; the general form gives
// the same values for such a run, with tests the plain form leaves out. The
// plain form reads the sides with a neighbour from `masks` when given.
template <bool PLAIN>
inline __attribute__((always_inline)) void cell_update(const CellMaximaView& v, const MaximaParams& p,
                                                       const PassConstants& k, std::size_t i,
                                                       const std::uint8_t* masks = nullptr) {
    // 1. The step tables of the cell: a wet cell writes each of them below, a dry
    //    one clears them (item 3); the collapse values, which the collapse test
    //    may have changed, are cleared always.
    //    (Without collapsing buildings they hold 0 already: a store would only
    //    dirty their lines.)
    if (i < v.BUILDING_COLLAPSE_DEPTH.size()) store_if_changed(v.BUILDING_COLLAPSE_DEPTH[i], 0.0);
    if (i < v.BUILDING_COLLAPSE_VELOCITY.size()) store_if_changed(v.BUILDING_COLLAPSE_VELOCITY[i], 0.0);

    // 2. Mixture density.
    const double cv = PLAIN ? 0.0 : at_or(v.OVR_CV, i, 0.0);
    double density = 0.0;
    if (!PLAIN && p.MUD == 1) {
        density = p.metric ? MUD_DENSITY_WATER_METRIC + MUD_DENSITY_SED_METRIC * cv
                           : MUD_DENSITY_WATER_ENGLISH + MUD_DENSITY_SED_ENGLISH * cv;
        if (i < v.MUD_DENSITY.size()) v.MUD_DENSITY[i] = density;
    }

    // 3. Wet test. A dry cell that was dry at the pass before still holds the
    //    zeros that pass left (nothing else writes the step tables between two
    //    passes): it needs no stores.
    const bool tracked = i < v.STEP_TABLES_ZERO.size();
    const bool wet = PLAIN ? v.OVR_DEPTH[i] > v.CELL_TOL[i] : cell_is_wet(v, p, i);
    if (!wet) {
        if (tracked && v.STEP_TABLES_ZERO[i] == 1) return;
        clear_step_values(v, i);
        if (tracked) v.STEP_TABLES_ZERO[i] = 1;
        return;
    }
    if (tracked) store_if_changed(v.STEP_TABLES_ZERO[i], std::uint8_t{0});
    // The velocity of the specific energy at the maximum depth: 0 unless the
    // maximum depth rises in this step (a value of this call only).
    double energy_vel = 0.0;

    const double h = v.OVR_DEPTH[i];
    const int kind =
        !PLAIN && p.MULTCHN_SWITCH == 1 ? at_or(v.MULTCHN_FLAG, i, MULTCHN_KIND_NONE) : MULTCHN_KIND_NONE;
    const double mdepth = PLAIN ? 0.0 : at_or(v.MULTCHN_DEPTH, i, 0.0);
    const bool plain_depth = PLAIN || p.MULTCHN_SWITCH == 0 || (p.MULTCHN_SWITCH == 1 && kind == MULTCHN_KIND_NONE);
    const bool channel_depth = !PLAIN && p.MULTCHN_SWITCH == 1 && kind > MULTCHN_KIND_NONE;
    const double* vel = v.OVR_V_DIR.data() + i * 8;
    PlainSides sides;
    if constexpr (PLAIN) sides = plain_sides(v, masks, i);

    // 4. The signed outflow velocity of the run (vel_signed below, after the sides; the
    //    maximum depth records its size).

    // 5. Resolved velocity from the outflow sides, in single precision.
    //    (an inflow side gives +0, by a mask rather than a branch: the signs of the
    //    sides change from cell to cell and a branch would be mispredicted)
    float out[9] = {};
    if constexpr (PLAIN) {
        store_lanes(out + 1, outflow_velocities(sides));
    } else {
        for (int d = 1; d <= 8; ++d) {
            const double x = vel[d - 1];
            const std::uint64_t keep = 0 - static_cast<std::uint64_t>(x < 0.0);
            out[d] = static_cast<float>(std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & keep));
        }
    }
    resolved_velocity(v, i, out);

    // 6. Directions with a neighbour. The values of the cell that the directions
    //    compare and replace one after the other are held in locals and stored
    //    once after the loop (the tables are distinct, so this changes no value);
    //    the table values of a winning direction are stored once, from the last
    //    direction that won.
    const float time_f = k.time_f;
    DirectionMaxima r;
    r.max_impact = v.MAX_IMPACT[i];
    r.max_energy = v.MAX_SPECIFIC_ENERGY[i];
    r.max_q = v.MAX_Q[i];
    r.max_qres = v.MAX_QRES[i];
    r.vel_signed = v.OVR_OUTFLOW_VELOCITY[i];
    const SideRows rows = {v.MAX_Q_BYDIR.data() + i * 8, v.MAX_Q_BYDIR_TIME.data() + i * 8,
                           v.MAX_QRES_BYDIR.data() + i * 8};
    const bool side_values = !v.VELOUT_N.empty();
    if constexpr (PLAIN) {
        const double impact_coef_h = k.impact_coef * h;
        // (a finite coefficient x h above 0 means a finite h above 0: the coefficient is above 1)
        const bool ordered = impact_coef_h > 0.0 && impact_coef_h < HUGE_VAL && k.two_g_ordered;
        plain_directions(sides, rows, h, impact_coef_h, k.two_g, ordered, time_f, side_values, r);
    } else {
        general_directions(v, p, i, rows, h, cv, density, time_f, r);
    }
    const double elev = v.CELL_ELEV[i];
    if (r.qres_dir != 0) v.MAX_QRES_DIR[i] = r.qres_dir;
    if (r.q_dir != 0) {
        v.MAX_Q_DIR[i] = r.q_dir;
        v.MAX_Q_TIME[i] = time_f;
        v.MAX_Q_VEL[i] = static_cast<float>(std::fabs(vel[r.q_dir - 1]));
        if (channel_depth) {
            v.MAX_Q_DEPTH[i] = static_cast<float>(mdepth);
            v.MAX_Q_WSE[i] = static_cast<float>(elev + mdepth);
        } else if (plain_depth) {
            v.MAX_Q_DEPTH[i] = static_cast<float>(h);
            v.MAX_Q_WSE[i] = static_cast<float>(elev + h);
        } else {
            v.MAX_Q_WSE[i] = static_cast<float>(elev + h);
        }
    }
    if (r.vel_dir != 0) {
        v.MAX_VEL_DIR[i] = r.vel_dir;
        v.OVR_OUTFLOW_VELOCITY[i] = -r.vel_signed;
        v.MAX_VEL_TIME[i] = p.TIME;
        if (plain_depth) {
            v.MAX_VEL_DEPTH[i] = static_cast<float>(h);
        } else if (channel_depth) {
            v.MAX_VEL_DEPTH[i] = static_cast<float>(mdepth);
        }
    }
    if (side_values) {
        v.QRES_STEP[i] = r.qres_step;
        v.IMPACT_STEP[i] = r.impact_step;
    }
    store_if_changed(v.MAX_IMPACT[i], r.max_impact);
    store_if_changed(v.MAX_Q[i], r.max_q);
    store_if_changed(v.MAX_QRES[i], r.max_qres);
    v.STEP_VEL_MAX[i] = r.step_vel;
    v.STEP_VEL_DIR[i] = r.step_vel_dir;
    float max_energy = r.max_energy;

    // 7. Maximum depth.
    if (h > v.MAX_DEPTH[i]) raise_max_depth(v, p, i, h, r.vel_signed, energy_vel);

    // 8. Flood timing.
    if (k.timing) {
        const double ref = p.ARRIVAL_TIME_REF;
        const double one = k.one;
        const double two = k.two;
        // (the depth is tested first: a flag is read only where the depth could set it)
        if (h > two && v.FLOODTIME_FLAG[i] == 0) {
            v.FLOODTIME_FLAG[i] = 1;
            v.FLOODTIME[i] = p.TIME - ref;
        }
        if (h < one && v.DEFLOOD_TIME_SET[i] == 0 && v.FLOODTIME_FLAG[i] == 1) {
            v.DEFLOOD_TIME_SET[i] = 1;
            v.DEFLOOD_TIME[i] = p.TIME - p.FIRST_WET_TIME;
        }
        if (h >= one && v.TIME_ONE_FT_SET[i] == 0) {
            v.TIME_ONE_FT_SET[i] = 1;
            v.TIME_ONEFT[i] = p.TIME - ref;
        }
        if (h >= two && v.TIME_TWOFT_FLAG[i] == 0) {
            v.TIME_TWOFT_FLAG[i] = 1;
            v.TIME_TWOFT[i] = p.TIME - ref;
        }
    }

    // 9. Multiple channel.
    if (channel_depth) multchn_maxima(v, p, i, r.vel_signed, energy_vel);

    // 10. Static pressure at the (possibly raised) maximum depth; without
    //     mudflow it changes only with the maximum depth.
    const double H = v.MAX_DEPTH[i];
    if (!PLAIN && p.MUD == 1) {
        v.MAX_STATIC_PRESSURE[i] = static_cast<float>(0.5 * density * H * H * p.GRAVITY);
        if (i < v.MAX_CONC.size() && at_or(v.OVR_OUTFLOW_NODE, i, 0) == 0) v.MAX_CONC[i] = std::max(v.MAX_CONC[i], cv);
    } else {
        store_if_changed(v.MAX_STATIC_PRESSURE[i], static_cast<float>(k.half_weight * H * H));
    }

    // 11. Specific energy at the maximum depth, joined with that of the sides.
    //     (the velocity is 0 unless the maximum depth rose in this step, and
    //     0 x 0 / 2g is +0 for any 2g above 0: no division then)
    const double kinetic = energy_vel == 0.0 && k.two_g_positive ? 0.0 : energy_vel * energy_vel / k.two_g;
    const float energy = static_cast<float>(H + kinetic);
    if (energy > max_energy) max_energy = energy;
    store_if_changed(v.MAX_SPECIFIC_ENERGY[i], max_energy);
}

// The pass streams some thirty tables, more than the processor's prefetchers
// follow: the five that hold a 64-byte row per cell are fetched this many cells ahead.
constexpr std::size_t PREFETCH_CELLS = 12;

// Rows of the copy of the previous velocities: the copy's table (null: no copy),
// and the cells' dry-booking counts and marks (null: every row is copied).
struct PreviousRows {
    double* to = nullptr;
    std::uint8_t* sides = nullptr;
    // Whether cell i's row is copied: not while its previous velocities hold the
    // bits of its side velocities and none of its sides has been booked since.
    bool copies(std::size_t i) const {
        return to != nullptr && (sides == nullptr || sides[i] < floodplain::PREV_ROW_CURRENT);
    }
};

// A dry cell reads none of its side rows but the side velocities it copies:
// the rows of a cell that is dry are not fetched (a fetch of the cell's depth
// line, which the pass reads anyway, stands in for them, so there is no branch
// that mispredicts where wet and dry cells mix). `stream`: the copy goes around
// the caches, so the copy's row is not fetched for writing.
RIVULA_LANES_INLINE void prefetch_rows(const CellMaximaView& v, std::size_t i, const PreviousRows& previous,
                                       bool stream) {
    const bool wet = v.OVR_DEPTH[i] > v.CELL_TOL[i];
    const bool copies = previous.copies(i);
    const void* idle = v.OVR_DEPTH.data() + i;
    __builtin_prefetch(wet ? static_cast<const void*>(v.OVR_Q_DIR.data() + i * 8) : idle, 0, 0);
    __builtin_prefetch(wet || copies ? static_cast<const void*>(v.OVR_V_DIR.data() + i * 8) : idle, 0, 0);
    __builtin_prefetch(wet ? static_cast<const void*>(v.MAX_Q_BYDIR.data() + i * 8) : idle, 0, 0);
    __builtin_prefetch(wet ? static_cast<const void*>(v.MAX_QRES_BYDIR.data() + i * 8) : idle, 0, 0);
    if (copies && !stream) __builtin_prefetch(previous.to + i * 8, 1, 0);
}

// The copy of the previous velocities of a table larger than the caches goes
// around them (streaming stores): the next step reads it from memory anyway,
// and a store that first reads the line would cost 64 bytes a cell more.
constexpr std::size_t STREAM_MIN_VALUES = std::size_t{1} << 22;  // 32 MB of side velocities

#if defined(__SSE2__)
bool streams_previous(const double* previous, std::size_t values) {
    return values >= STREAM_MIN_VALUES && reinterpret_cast<std::uintptr_t>(previous) % 16 == 0;
}

RIVULA_LANES_INLINE void stream_row(double* to, const double* from) {
    for (int k = 0; k < 8; k += 2) _mm_stream_pd(to + k, _mm_loadu_pd(from + k));
}

// The streamed rows are in memory before any thread reads them.
RIVULA_LANES_INLINE void stream_done() { _mm_sfence(); }
#else
bool streams_previous(const double*, std::size_t) { return false; }
RIVULA_LANES_INLINE void stream_row(double*, const double*) {}
RIVULA_LANES_INLINE void stream_done() {}
#endif

// The copy's rows: `previous` (null: no copy), with the cells' counts and marks
// where the view holds them for each of the `cells` cells.
PreviousRows previous_rows(const CellMaximaView& v, double* previous, std::size_t cells) {
    PreviousRows r;
    r.to = previous;
    if (previous != nullptr && v.ROUTE_DRY_SIDES.size() == cells) r.sides = v.ROUTE_DRY_SIDES.data();
    return r;
}

// The plain update of the cells [lo, hi); with `previous`, each cell's side
// velocities are copied there too (the previous velocities of the next step),
// dry cells included, while the row is at hand, unless the cell's previous
// velocities already hold them (PreviousRows). A copy made while none of the
// cell's interfaces can write its sides marks the cell.
RIVULA_LANES_INLINE void plain_cells_body(const CellMaximaView& v, const MaximaParams& p, std::size_t lo,
                                          std::size_t hi, double* previous, const std::uint8_t* masks) {
    const PassConstants k = pass_constants(p);
    const bool stream = previous != nullptr && streams_previous(previous, v.OVR_V_DIR.size());
    const PreviousRows rows = previous_rows(v, previous, v.OVR_V_DIR.size() / 8);
    for (std::size_t i = lo; i < hi; ++i) {
        if (i + PREFETCH_CELLS < hi) prefetch_rows(v, i + PREFETCH_CELLS, rows, stream);
        if (rows.copies(i)) {
            if (stream) {
                stream_row(previous + i * 8, v.OVR_V_DIR.data() + i * 8);
            } else {
                std::memcpy(previous + i * 8, v.OVR_V_DIR.data() + i * 8, 8 * sizeof(double));
            }
            if (rows.sides != nullptr && (rows.sides[i] & floodplain::DRY_SIDE_COUNT) == 0) {
                rows.sides[i] |= floodplain::PREV_ROW_CURRENT;
            }
        }
        cell_update<true>(v, p, k, i, masks);
    }
    if (stream) stream_done();
}

// The plain pass built three times: for processors with AVX-512 (the x86-64
// level 4 set: AVX-512 F, BW, CD, DQ and VL with their lane masks, besides
// AVX2, FMA and BMI2), for processors with AVX2, and for any x86-64. The three
// builds run the same operations in the same order: the program is built with
// contraction off, so no build fuses a multiply and an add, and every lane
// operation and conversion is correctly rounded (comparisons are exact) in
// IEEE arithmetic, whatever instruction carries it. The values are therefore
// the same bits on any processor.
using PlainCells = void (*)(const CellMaximaView&, const MaximaParams&, std::size_t, std::size_t, double*,
                            const std::uint8_t*);

void plain_cells_baseline(const CellMaximaView& v, const MaximaParams& p, std::size_t lo, std::size_t hi,
                          double* previous, const std::uint8_t* masks) {
    plain_cells_body(v, p, lo, hi, previous, masks);
}

#if RIVULA_MAXIMA_BUILDS
__attribute__((target("avx2"))) void plain_cells_avx2(const CellMaximaView& v, const MaximaParams& p, std::size_t lo,
                                                      std::size_t hi, double* previous, const std::uint8_t* masks) {
    plain_cells_body(v, p, lo, hi, previous, masks);
}

__attribute__((target("arch=x86-64-v4"))) void plain_cells_avx512(const CellMaximaView& v, const MaximaParams& p,
                                                                  std::size_t lo, std::size_t hi, double* previous,
                                                                  const std::uint8_t* masks) {
    plain_cells_body(v, p, lo, hi, previous, masks);
}
#endif

// The build a kernel names, nullptr when the processor cannot run it.
PlainCells plain_cells_build(MaximaKernel k) {
#if RIVULA_MAXIMA_BUILDS
    const bool avx512 = processor_vectors() == ProcessorVectors::avx512;
    const bool avx2 = processor_vectors() >= ProcessorVectors::avx2;
    switch (k) {
        case MaximaKernel::best:
            return avx512 ? plain_cells_avx512 : (avx2 ? plain_cells_avx2 : plain_cells_baseline);
        case MaximaKernel::avx512:
            return avx512 ? plain_cells_avx512 : nullptr;
        case MaximaKernel::avx2:
            return avx2 ? plain_cells_avx2 : nullptr;
        case MaximaKernel::baseline:
            return plain_cells_baseline;
    }
    return nullptr;
#else
    return k == MaximaKernel::best || k == MaximaKernel::baseline ? plain_cells_baseline : nullptr;
#endif
}

// Smallest chunk of the plain pass: 256 wet cells take about 130,000
// instructions, against a few hundred for handing a chunk out (1,000,000 cells
// make 505 chunks: 504 of 1,984 cells and one of 64).
constexpr std::size_t MAXIMA_CHUNK_MIN = 256;

// The build the plain pass runs: the processor's best (or the one use_maxima_kernel chose).
PlainCells plain_cells_in_use = plain_cells_build(MaximaKernel::best);

// Number of cells every required table of the view holds.
std::size_t maxima_cell_count(const CellMaximaView& v) {
    std::size_t n = v.GRID_ELEMENT_COUNT > 0 ? static_cast<std::size_t>(v.GRID_ELEMENT_COUNT) : 0;
    auto limit = [&n](std::size_t size, std::size_t per_cell = 1) { n = std::min(n, size / per_cell); };
    limit(v.OVR_DEPTH.size());
    limit(v.CELL_TOL.size());
    limit(v.CELL_ELEV.size());
    limit(v.OVR_Q_DIR.size(), 8);
    limit(v.OVR_V_DIR.size(), 8);
    limit(v.NEIGHBOR.size(), 8);
    limit(v.STEP_VEL_MAX.size());
    limit(v.STEP_VEL_DIR.size());
    if (!v.VELOUT_N.empty()) {  // the per-side step values: all of them or none
        for (auto* t : {&v.VELOUT_N, &v.VELOUT_E, &v.VELOUT_S, &v.VELOUT_W, &v.VELOUT_NE, &v.VELOUT_SE, &v.VELOUT_SW,
                        &v.VELOUT_NW, &v.VELRES_NX, &v.VELRES_NY, &v.IMPACT_STEP}) {
            limit(t->size());
        }
        limit(v.QRES_STEP.size());
    }
    for (auto* t : {&v.OVR_VELOCITY, &v.MAX_VEL_DEPTH,
                    &v.MAX_Q, &v.MAX_Q_TIME, &v.MAX_Q_VEL, &v.MAX_Q_DEPTH, &v.MAX_Q_WSE, &v.MAX_QRES, &v.MAX_IMPACT,
                    &v.MAX_STATIC_PRESSURE, &v.MAX_SPECIFIC_ENERGY}) {
        limit(t->size());
    }
    for (auto* t : {&v.OVR_RESOLVED_VX, &v.OVR_RESOLVED_VY,
                    &v.OVR_OUTFLOW_VELOCITY, &v.MAX_VEL_TIME, &v.MAX_RESOLVED_VEL, &v.MAX_RESOLVED_VX,
                    &v.MAX_RESOLVED_VY, &v.MAX_DEPTH, &v.MAX_DEPTH_TIME, &v.TIME_TO_PEAK, &v.MAX_DEPTH_VEL, &v.MAX_WSE,
                    &v.TIME_ONEFT, &v.TIME_TWOFT, &v.FLOODTIME, &v.DEFLOOD_TIME}) {
        limit(t->size());
    }
    for (auto* t : {&v.MAX_VEL_DIR, &v.MAX_Q_DIR, &v.MAX_QRES_DIR, &v.TIME_ONE_FT_SET, &v.TIME_TWOFT_FLAG,
                    &v.FLOODTIME_FLAG, &v.DEFLOOD_TIME_SET}) {
        limit(t->size());
    }
    for (auto* t : {&v.MAX_Q_BYDIR, &v.MAX_Q_BYDIR_TIME, &v.MAX_QRES_BYDIR}) limit(t->size(), 8);
    return n;
}

template <class T>
std::span<T> span_of(Table<T>& t) {
    return t.span();
}
template <class T>
std::span<T> span_of(Table2<T>& t) {
    return {t.data(), t.size()};
}
template <class T>
std::span<const T> cspan_of(const Table<T>& t) {
    return t.span();
}
template <class T>
std::span<const T> cspan_of(const Table2<T>& t) {
    return {t.data(), t.size()};
}

}  // namespace

void cell_maxima(const CellMaximaView& v, const MaximaParams& p, BuildingCollapseTest* collapse,
                 PassSideJob* beside) {
    const long n = static_cast<long>(maxima_cell_count(v));
    const bool plain = p.MUD == 0 && p.MULTCHN_SWITCH == 0;
    // The previous velocities are copied by the plain pass only when it covers every row.
    const std::size_t rows = v.OVR_V_DIR.size() / 8;
    double* const previous = plain && static_cast<std::size_t>(n) == rows && v.OVR_VELOCITY_PREV.size() == rows * 8
                                 ? v.OVR_VELOCITY_PREV.data()
                                 : nullptr;
    // The neighbour masks, when they cover every cell of the pass.
    const std::uint8_t* const masks = v.NEIGHBOR_MASK.size() >= static_cast<std::size_t>(n) ? v.NEIGHBOR_MASK.data() : nullptr;
    const PlainCells kernel = plain_cells_in_use;
    // The plain pass deals its cells out in chunks: the cores do not all run at
    // the same speed (nor are they all free), and the thread that does the work
    // beside may end before or after the others; with static blocks the team
    // waited for its slowest member. Each cell writes only its own values, so
    // which thread takes a chunk changes no value. The last thread of a team has
    // no home chunks when it does the work beside: it takes what is left after.
    const std::size_t cells = static_cast<std::size_t>(n);
    const int team = std::min(rivula::team_for(cells), MAX_TEAM);
    const Chunks chunks = chunks_of(cells, MAXIMA_CHUNK_MIN);
    ChunkDealer deal(chunks.count, beside != nullptr && team > 1 ? team - 1 : team);
    bool beside_done = false;
#pragma omp parallel num_threads(team)
    {
        // Each thread works through its own copy of the view: no store of the
        // pass can then change a table's address, which stays in a register.
        const CellMaximaView own = v;
        if (plain) {
            const int t = omp_get_thread_num();
            const int nt = omp_get_num_threads();
            if (beside != nullptr && nt > 1 && t == nt - 1) {
                beside->run();
                beside_done = true;
            }
            for (std::size_t c = deal.next(t); c < chunks.count; c = deal.next(t)) {
                const Block b = chunks.block(c);
                kernel(own, p, b.lo, b.hi, previous, masks);
            }
        } else {
            const PassConstants k = pass_constants(p);
#pragma omp for schedule(static)
            for (long i = 0; i < n; ++i) cell_update<false>(own, p, k, static_cast<std::size_t>(i));
        }
    }
    if (beside != nullptr && !beside_done) beside->run();

    // The collapse test changes neighbouring cells and appends to its report:
    // it runs here, in element order, for the cells that are wet at their turn.
    if (p.BUILDING_COLLAPSE_SWITCH != 1 || collapse == nullptr) return;
    for (long i = 0; i < n; ++i) {
        const std::size_t c = static_cast<std::size_t>(i);
        if (!cell_is_wet(v, p, c)) continue;
        for (int d = 1; d <= 8; ++d) {
            const int neighbour = v.NEIGHBOR[c * 8 + static_cast<std::size_t>(d - 1)];
            if (neighbour != 0) collapse->SMASHBUILDING(static_cast<int>(i + 1), neighbour);
        }
    }
}

void street_maxima(const StreetMaximaView& v, const MaximaParams& p) {
    std::size_t count = v.STREET_ELEMENT_COUNT > 0 ? static_cast<std::size_t>(v.STREET_ELEMENT_COUNT) : 0;
    count = std::min({count, v.STR_DEPTH.size(), v.STR_VELOCITY_DIR.size() / 8, v.STR_MAX_DEPTH.size(),
                      v.STR_MAX_DEPTH_TIME.size(), v.STR_MAX_VELOCITY.size(), v.STR_MAX_VELOCITY_TIME.size(),
                      v.STR_DEPTH_AT_MAX_VELOCITY.size(), v.STR_MAX_VELOCITY_DIR.size()});
    const long n = static_cast<long>(count);
#pragma omp parallel for schedule(static) num_threads(rivula::team_for(static_cast<std::size_t>(n)))
    for (long e = 0; e < n; ++e) {
        const std::size_t i = static_cast<std::size_t>(e);
        const double depth = v.STR_DEPTH[i];
        if (depth > v.STR_MAX_DEPTH[i]) {
            v.STR_MAX_DEPTH[i] = depth;
            v.STR_MAX_DEPTH_TIME[i] = p.TIME;
        }
        for (int d = 1; d <= 8; ++d) {
            const double V = v.STR_VELOCITY_DIR[i * 8 + static_cast<std::size_t>(d - 1)];
            if (V < 0.0 && -V > v.STR_MAX_VELOCITY[i]) {
                v.STR_MAX_VELOCITY[i] = -V;
                v.STR_DEPTH_AT_MAX_VELOCITY[i] = depth;
                v.STR_MAX_VELOCITY_TIME[i] = p.TIME;
                v.STR_MAX_VELOCITY_DIR[i] = d;
            }
        }
    }
}

void MAXVAL_CHAN(const ChannelMaximaView& v, const MaximaParams& p) {
    std::size_t count = v.CHAN_ELEMENT_COUNT > 0 ? static_cast<std::size_t>(v.CHAN_ELEMENT_COUNT) : 0;
    count = std::min({count, v.CHAN_DEPTH.size(), v.CHAN_VELOCITY.size(), v.CHAN_TOP_WIDTH.size(),
                      v.CHAN_BED_ELEV.size(), v.CHAN_LOW_BANK_ELEV.size(), v.CHAN_GRID_ELEMENT.size(),
                      v.CHAN_MAX_DEPTH.size(), v.CHAN_MAX_DEPTH_TIME.size(), v.CHAN_TOP_WIDTH_AT_MAX.size(),
                      v.CHAN_MAX_WSE.size(), v.CHAN_MAX_VELOCITY.size(), v.MAX_CHAN_VEL_TIME.size(),
                      v.CHAN_REF_DEPTH.size(), v.CHAN_REF_DEPTH_SET.size(), v.CHAN_TIME_TO_THRESHOLD.size()});
    const std::size_t cells = std::min({v.FLOODTIME_CHAN.size(), v.DEFLOOD_TIME_CHAN.size(), v.CHAN_FLOODED.size(),
                                        v.CHAN_DEFLOODED.size()});
    const double ref = p.ARRIVAL_TIME_REF;
    for (std::size_t e = 0; e < count; ++e) {
        const double d = v.CHAN_DEPTH[e];
        // 1. Depth.
        if (d > v.CHAN_MAX_DEPTH[e]) {
            v.CHAN_MAX_DEPTH[e] = d;
            v.CHAN_MAX_DEPTH_TIME[e] = p.TIME;
            v.CHAN_TOP_WIDTH_AT_MAX[e] = v.CHAN_TOP_WIDTH[e];
        }
        // 2. Stage, flood and deflood time of the element's cell.
        const double stage = static_cast<double>(v.CHAN_BED_ELEV[e]) + d;
        if (stage > v.CHAN_MAX_WSE[e]) {
            v.CHAN_MAX_WSE[e] = stage;
            const int cell = v.CHAN_GRID_ELEMENT[e];
            if (p.ARRIVAL_FROM_FAILURE == 0 && cell >= 1 && static_cast<std::size_t>(cell) <= cells) {
                const std::size_t c = static_cast<std::size_t>(cell - 1);
                if (v.CHAN_FLOODED[c] == 0 && stage > static_cast<double>(v.CHAN_LOW_BANK_ELEV[e])) {
                    v.FLOODTIME_CHAN[c] = p.TIME - ref;
                    v.CHAN_FLOODED[c] = 1;
                }
                if (v.CHAN_FLOODED[c] == 1 && v.CHAN_DEFLOODED[c] == 0 && d < static_cast<double>(p.DEPTH_ONEFT)) {
                    v.DEFLOOD_TIME_CHAN[c] = p.TIME - p.FIRST_WET_TIME;
                    v.CHAN_DEFLOODED[c] = 1;
                }
            }
        }
        // 3. Reference depth and the time of the first rise by DEPTH_ONEFT above it.
        if (p.ARRIVAL_FROM_FAILURE == 0 || p.ARRIVAL_FROM_FAILURE == 1) {
            if (v.CHAN_REF_DEPTH_SET[e] == 0) {
                v.CHAN_REF_DEPTH[e] = static_cast<float>(d);
                v.CHAN_REF_DEPTH_SET[e] = 1;
            }
            if (v.CHAN_TIME_TO_THRESHOLD[e] < THRESHOLD_RECORDED &&
                d > static_cast<double>(v.CHAN_REF_DEPTH[e] + p.DEPTH_ONEFT)) {
                v.CHAN_TIME_TO_THRESHOLD[e] = static_cast<double>(static_cast<float>(p.TIME - ref));
            }
        }
        // 4. Velocity.
        const double speed = std::fabs(v.CHAN_VELOCITY[e]);
        if (speed > v.CHAN_MAX_VELOCITY[e]) {
            v.CHAN_MAX_VELOCITY[e] = speed;
            v.MAX_CHAN_VEL_TIME[e] = p.TIME;
        }
    }
}

bool maxima_kernel_available(MaximaKernel k) { return plain_cells_build(k) != nullptr; }

bool use_maxima_kernel(MaximaKernel k) {
    const PlainCells build = plain_cells_build(k);
    if (build == nullptr) return false;
    plain_cells_in_use = build;
    return true;
}

MaximaParams maxima_params(const Model& m) {
    MaximaParams p;
    p.TIME = m.clock.TIME;
    p.GRAVITY = m.units.GRAVITY;
    p.WATER_UNIT_WEIGHT = m.units.WATER_UNIT_WEIGHT;
    p.metric = m.units.metric();
    p.MUD = m.control.MUD;
    p.MULTCHN_SWITCH = m.control.MULTCHN_SWITCH;
    p.BUILDING_COLLAPSE_SWITCH = m.levee.BUILDING_COLLAPSE_SWITCH;
    p.DEPTH_ONEFT = m.driver.DEPTH_ONEFT;
    p.DEPTH_TWOFT = m.driver.DEPTH_TWOFT;
    p.ARRIVAL_TIME_REF = m.output.ARRIVAL_TIME_REF;
    p.ARRIVAL_FROM_FAILURE = m.output.ARRIVAL_FROM_FAILURE;
    p.FIRST_WET_TIME = m.floodplain.FIRST_WET_TIME;
    return p;
}

CellMaximaView cell_maxima_view(Model& m) {
    auto& fp = m.floodplain;
    auto& o = m.output;
    auto& sed = m.sediment;
    CellMaximaView v;
    v.GRID_ELEMENT_COUNT = m.grid.GRID_ELEMENT_COUNT;
    v.OVR_DEPTH = cspan_of(fp.OVR_DEPTH);
    v.CELL_TOL = cspan_of(fp.CELL_TOL);
    v.CELL_ELEV = cspan_of(m.grid.CELL_ELEV);
    v.OVR_Q_DIR = cspan_of(fp.OVR_Q_DIR);
    v.OVR_V_DIR = cspan_of(fp.OVR_V_DIR);
    v.NEIGHBOR = cspan_of(m.grid.NEIGHBOR);
    v.NEIGHBOR_MASK = cspan_of(o.NEIGHBOR_MASK);
    v.OVR_CV = cspan_of(sed.OVR_CV);
    v.OVR_OUTFLOW_NODE = cspan_of(fp.OVR_OUTFLOW_NODE);
    if (m.control.MULTCHN_SWITCH == 1) {  // the multiple channels' tables, when they have them
        v.MULTCHN_FLAG = m.multchn.MULTCHN_FLAG.span();
        v.MULTCHN_DEPTH = m.multchn.MULTCHN_DEPTH.span();
    }

    v.STEP_VEL_MAX = span_of(o.STEP_VEL_MAX);
    v.STEP_VEL_DIR = span_of(o.STEP_VEL_DIR);
    if (o.KEEP_STEP_SIDE_VALUES == 1) {
        v.VELOUT_N = span_of(o.VELOUT_N);
        v.VELOUT_E = span_of(o.VELOUT_E);
        v.VELOUT_S = span_of(o.VELOUT_S);
        v.VELOUT_W = span_of(o.VELOUT_W);
        v.VELOUT_NE = span_of(o.VELOUT_NE);
        v.VELOUT_SE = span_of(o.VELOUT_SE);
        v.VELOUT_SW = span_of(o.VELOUT_SW);
        v.VELOUT_NW = span_of(o.VELOUT_NW);
        v.VELRES_NX = span_of(o.VELRES_NX);
        v.VELRES_NY = span_of(o.VELRES_NY);
        v.QRES_STEP = span_of(o.QRES_STEP);
        v.IMPACT_STEP = span_of(o.IMPACT_STEP);
    }
    v.OVR_RESOLVED_VX = span_of(fp.OVR_RESOLVED_VX);
    v.OVR_RESOLVED_VY = span_of(fp.OVR_RESOLVED_VY);
    v.OVR_VELOCITY = span_of(fp.OVR_VELOCITY);
    // Only the collapse test writes the collapse values, and it runs only with
    // BUILDING_COLLAPSE_SWITCH 1: otherwise they hold the zeros of their sizing
    // and the pass need not read 16 bytes of every cell to clear them.
    if (m.levee.BUILDING_COLLAPSE_SWITCH == 1) {
        v.BUILDING_COLLAPSE_DEPTH = span_of(m.levee.BUILDING_COLLAPSE_DEPTH);
        v.BUILDING_COLLAPSE_VELOCITY = span_of(m.levee.BUILDING_COLLAPSE_VELOCITY);
    }
    v.MUD_DENSITY = span_of(o.MUD_DENSITY);
    v.STEP_TABLES_ZERO = span_of(o.STEP_TABLES_ZERO);

    v.OVR_OUTFLOW_VELOCITY = span_of(fp.OVR_OUTFLOW_VELOCITY);
    v.MAX_VEL_DIR = span_of(o.MAX_VEL_DIR);
    v.MAX_VEL_TIME = span_of(o.MAX_VEL_TIME);
    v.MAX_VEL_DEPTH = span_of(o.MAX_VEL_DEPTH);
    v.MAX_RESOLVED_VEL = span_of(o.MAX_RESOLVED_VEL);
    v.MAX_RESOLVED_VX = span_of(o.MAX_RESOLVED_VX);
    v.MAX_RESOLVED_VY = span_of(o.MAX_RESOLVED_VY);
    v.MAX_Q = span_of(o.MAX_Q);
    v.MAX_Q_DIR = span_of(o.MAX_Q_DIR);
    v.MAX_Q_TIME = span_of(o.MAX_Q_TIME);
    v.MAX_Q_VEL = span_of(o.MAX_Q_VEL);
    v.MAX_Q_DEPTH = span_of(o.MAX_Q_DEPTH);
    v.MAX_Q_WSE = span_of(o.MAX_Q_WSE);
    v.MAX_Q_BYDIR = span_of(o.MAX_Q_BYDIR);
    v.MAX_Q_BYDIR_TIME = span_of(o.MAX_Q_BYDIR_TIME);
    v.MAX_QRES_BYDIR = span_of(o.MAX_QRES_BYDIR);
    v.MAX_QRES = span_of(o.MAX_QRES);
    v.MAX_QRES_DIR = span_of(o.MAX_QRES_DIR);
    v.MAX_DEPTH = span_of(o.MAX_DEPTH);
    v.MAX_DEPTH_TIME = span_of(o.MAX_DEPTH_TIME);
    v.TIME_TO_PEAK = span_of(o.TIME_TO_PEAK);
    v.MAX_DEPTH_VEL = span_of(o.MAX_DEPTH_VEL);
    v.MAX_WSE = span_of(o.MAX_WSE);
    v.MAX_IMPACT = span_of(o.MAX_IMPACT);
    v.MAX_STATIC_PRESSURE = span_of(o.MAX_STATIC_PRESSURE);
    v.MAX_SPECIFIC_ENERGY = span_of(o.MAX_SPECIFIC_ENERGY);
    v.MAX_CONC = span_of(sed.MAX_CONC);
    v.TIME_ONEFT = span_of(o.TIME_ONEFT);
    v.TIME_TWOFT = span_of(o.TIME_TWOFT);
    v.FLOODTIME = span_of(o.FLOODTIME);
    v.DEFLOOD_TIME = span_of(o.DEFLOOD_TIME);
    v.TIME_ONE_FT_SET = span_of(o.TIME_ONE_FT_SET);
    v.TIME_TWOFT_FLAG = span_of(o.TIME_TWOFT_FLAG);
    v.FLOODTIME_FLAG = span_of(o.FLOODTIME_FLAG);
    v.DEFLOOD_TIME_SET = span_of(o.DEFLOOD_TIME_SET);
    return v;
}

ChannelMaximaView channel_maxima_view(Model& m) {
    ChannelState& ch = m.channel;
    OutputState& o = m.output;
    ChannelMaximaView v;
    v.CHAN_ELEMENT_COUNT = ch.CHAN_ELEMENT_COUNT;
    v.CHAN_DEPTH = cspan_of(ch.CHAN_DEPTH);
    v.CHAN_VELOCITY = cspan_of(ch.CHAN_VELOCITY);
    v.CHAN_TOP_WIDTH = cspan_of(ch.CHAN_TOP_WIDTH);
    v.CHAN_BED_ELEV = cspan_of(ch.CHAN_BED_ELEV);
    v.CHAN_LOW_BANK_ELEV = cspan_of(ch.CHAN_LOW_BANK_ELEV);
    v.CHAN_GRID_ELEMENT = cspan_of(ch.CHAN_GRID_ELEMENT);
    v.CHAN_MAX_DEPTH = span_of(ch.CHAN_MAX_DEPTH);
    v.CHAN_MAX_DEPTH_TIME = span_of(ch.CHAN_MAX_DEPTH_TIME);
    v.CHAN_TOP_WIDTH_AT_MAX = span_of(ch.CHAN_TOP_WIDTH_AT_MAX);
    v.CHAN_MAX_WSE = span_of(ch.CHAN_MAX_WSE);
    v.CHAN_MAX_VELOCITY = span_of(ch.CHAN_MAX_VELOCITY);
    v.MAX_CHAN_VEL_TIME = span_of(ch.MAX_CHAN_VEL_TIME);
    v.CHAN_REF_DEPTH = span_of(ch.CHAN_REF_DEPTH);
    v.CHAN_REF_DEPTH_SET = span_of(ch.CHAN_REF_DEPTH_SET);
    v.CHAN_TIME_TO_THRESHOLD = span_of(ch.CHAN_TIME_TO_THRESHOLD);
    v.FLOODTIME_CHAN = span_of(o.FLOODTIME_CHAN);
    v.DEFLOOD_TIME_CHAN = span_of(o.DEFLOOD_TIME_CHAN);
    v.CHAN_FLOODED = span_of(o.CHAN_FLOODED);
    v.CHAN_DEFLOODED = span_of(o.CHAN_DEFLOODED);
    return v;
}

namespace {

void street_and_channel_maxima(Model& m);

}  // namespace

void MAXVALU(Model& m, BuildingCollapseTest* collapse) {
    cell_maxima(cell_maxima_view(m), maxima_params(m), collapse);
    street_and_channel_maxima(m);
}

void set_neighbour_masks(Model& m) {
    const Table2<int>& nb = m.grid.NEIGHBOR;
    const std::size_t n = nb.cols() == 8 ? nb.rows() : 0;
    Table<std::uint8_t>& masks = m.output.NEIGHBOR_MASK;
    masks.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t bits = 0;
        for (std::size_t d = 0; d < 8; ++d) {
            if (nb.data()[i * 8 + d] != 0) bits = static_cast<std::uint8_t>(bits | (1u << d));
        }
        masks.data()[i] = bits;
    }
}

bool previous_velocities_with_maxima(const Model& m) {
    const ControlState& c = m.control;
    return c.MUD == 0 && c.MULTCHN_SWITCH == 0 && !(c.ICHANNEL == 1 && m.channel.CHAN_ELEMENT_COUNT > 0) &&
           c.STREET_SWITCH != 1 && c.LEVEE_SWITCH != 1 && c.HYDSTR_SWITCH != 1;
}

bool MAXVALU_WITH_PREVIOUS(Model& m, BuildingCollapseTest* collapse, PassSideJob* beside) {
    FloodplainState& fp = m.floodplain;
    CellMaximaView v = cell_maxima_view(m);
    const MaximaParams p = maxima_params(m);
    const bool copies = p.MUD == 0 && p.MULTCHN_SWITCH == 0 && !fp.OVR_V_DIR.empty() &&
                        fp.OVR_VELOCITY_PREV.rows() == fp.OVR_V_DIR.rows() &&
                        fp.OVR_VELOCITY_PREV.cols() == fp.OVR_V_DIR.cols() && fp.OVR_V_DIR.cols() == 8 &&
                        maxima_cell_count(v) == fp.OVR_V_DIR.rows();
    if (copies) {
        v.OVR_VELOCITY_PREV = span_of(fp.OVR_VELOCITY_PREV);
        v.ROUTE_DRY_SIDES = span_of(fp.route_dry_sides);
    }
    cell_maxima(v, p, collapse, beside);
    street_and_channel_maxima(m);
    return copies;
}

namespace {

void street_and_channel_maxima(Model& m) {
    if (m.control.STREET_SWITCH == 1 && m.street.STREET_ELEMENT_COUNT > 0) {
        StreetState& st = m.street;
        StreetMaximaView v;
        v.STREET_ELEMENT_COUNT = st.STREET_ELEMENT_COUNT;
        v.STR_DEPTH = st.STR_DEPTH.span();
        v.STR_VELOCITY_DIR = {st.STR_VELOCITY_DIR.data(), st.STR_VELOCITY_DIR.size()};
        v.STR_MAX_DEPTH = st.STR_MAX_DEPTH.span();
        v.STR_MAX_DEPTH_TIME = st.STR_MAX_DEPTH_TIME.span();
        v.STR_MAX_VELOCITY = st.STR_MAX_VELOCITY.span();
        v.STR_MAX_VELOCITY_TIME = st.STR_MAX_VELOCITY_TIME.span();
        v.STR_DEPTH_AT_MAX_VELOCITY = st.STR_DEPTH_AT_MAX_VELOCITY.span();
        v.STR_MAX_VELOCITY_DIR = st.STR_MAX_VELOCITY_DIR.span();
        street_maxima(v, maxima_params(m));
    }
    // After both parallel loops, on the calling thread.
    if (m.control.ICHANNEL == 1 && m.channel.CHAN_ELEMENT_COUNT > 0) MAXVAL_CHAN(channel_maxima_view(m), maxima_params(m));
}

}  // namespace

}  // namespace rivula::output
