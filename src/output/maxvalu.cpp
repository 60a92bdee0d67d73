// MAXVALU: the per-step maxima of cells, street elements and channel elements.
#include "output/maxvalu.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/model.h"

namespace rivula::output {

namespace {

// Every thread of a pass gets at least this many cells (a pass over fewer runs
// on the calling thread): MAXVALU runs after every accepted step, and a thread
// with little work costs more than it saves.
constexpr long PARALLEL_MIN_CELLS = 4096;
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

// Threads for a pass over n cells (the partition never changes a result).
int team_for(long n) {
    return static_cast<int>(std::clamp<long>(n / PARALLEL_MIN_CELLS, 1, omp_get_max_threads()));
}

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

// The maximum-depth update with depth `h`. `energy_vel` receives the velocity
// that the specific energy at the maximum depth uses.
void raise_max_depth(const CellMaximaView& v, const MaximaParams& p, std::size_t i, double h, double& energy_vel) {
    // The largest water surface starts at 0 for every cell; a cell whose ground lies
    // below 0 would keep that 0 if the first maximum were only compared with it.
    const bool first = !(v.MAX_DEPTH[i] > 0.0);
    v.MAX_DEPTH[i] = h;
    v.TIME_TO_PEAK[i] = p.TIME - p.ARRIVAL_TIME_REF;
    const double wse = v.CELL_ELEV[i] + h;
    v.MAX_WSE[i] = first ? wse : std::max(v.MAX_WSE[i], wse);
    energy_vel = v.OVR_OUTFLOW_VELOCITY[i];
    v.MAX_DEPTH_VEL[i] = std::fabs(v.MAX_VEL_SIGNED[i]);
    v.MAX_DEPTH_TIME[i] = p.TIME;
}

// MAXVAL_MULTCHAN: the maxima of a cell with a multiple channel of depth m.
void multchn_maxima(const CellMaximaView& v, const MaximaParams& p, std::size_t i, double& energy_vel) {
    const double h = v.OVR_DEPTH[i];
    const double m = at_or(v.MULTCHN_DEPTH, i, 0.0);
    const double one = static_cast<double>(p.DEPTH_ONEFT);
    const double two = static_cast<double>(p.DEPTH_TWOFT);
    if (h > v.MAX_DEPTH[i]) raise_max_depth(v, p, i, h, energy_vel);
    if (m > v.MAX_DEPTH[i]) {
        raise_max_depth(v, p, i, m, energy_vel);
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

// ---- The plain pass, side values four at a time.
//
// A run without mudflow and without multiple channels takes this form of the
// cell update (cell_update with PLAIN). The values of the eight sides that need arithmetic (the outflow
// velocities, the single-precision outflow discharges, the resolved discharges,
// the impact forces and the specific energies) are formed side by side in
// vector registers, each lane with the operations, in the order, of the general
// form (no fused multiply-adds), so every value has the same bits; the choice of
// the largest values then walks the sides in direction order with the same strict
// comparisons, so ties go to the same direction.

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define RIVULA_MAXIMA_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define RIVULA_MAXIMA_CLONES
#endif

using SideLanes = double __attribute__((vector_size(32)));
using SideBits = std::uint64_t __attribute__((vector_size(32)));
using SideFloats = float __attribute__((vector_size(16)));

struct alignas(32) PlainSides {
    double sum[8];     // 6.3: the side's discharge with those of its two neighbouring sides
    float out[8];      // 5: the outflow velocity of the side (+0 for an inflow side)
    float qa[8];       // 6.1: minus the side discharge, single precision
    float impact[8];   // 6.6
    float energy[8];   // 6.7
};

inline __attribute__((always_inline)) SideLanes side_lanes(const double* x) {
    SideLanes r;
    std::memcpy(&r, x, sizeof r);
    return r;
}

inline __attribute__((always_inline)) void put_floats(float* x, SideLanes v) {
    const SideFloats f = __builtin_convertvector(v, SideFloats);
    std::memcpy(x, &f, sizeof f);
}

// The side values of four sides (first 0-based side k0) of a cell of depth h.
inline __attribute__((always_inline)) void plain_side_lanes(PlainSides& s, int k0, const double* q, const double* vel,
                                                            double h, double impact_coef_h, double two_g) {
    const SideLanes Q = side_lanes(q + k0);
    const SideLanes V = side_lanes(vel + k0);
    // The two sides beside each of the four (BESIDE_1, BESIDE_2), 0-based.
    const SideLanes b1 = {q[BESIDE_1[k0 + 1] - 1], q[BESIDE_1[k0 + 2] - 1], q[BESIDE_1[k0 + 3] - 1],
                          q[BESIDE_1[k0 + 4] - 1]};
    const SideLanes b2 = {q[BESIDE_2[k0 + 1] - 1], q[BESIDE_2[k0 + 2] - 1], q[BESIDE_2[k0 + 3] - 1],
                          q[BESIDE_2[k0 + 4] - 1]};
    const SideLanes sum = Q + b1 + b2;
    std::memcpy(s.sum + k0, &sum, sizeof sum);
    const SideBits outflow = (SideBits)(V < 0.0);
    put_floats(s.out + k0, (SideLanes)((SideBits)V & outflow));
    put_floats(s.qa + k0, -Q);
    put_floats(s.impact + k0, impact_coef_h * V * V);
    put_floats(s.energy + k0, h + V * V / two_g);
}

// The maxima of cell index i after an accepted step, in the order of the
// numbered comments. PLAIN: a run without mudflow and without multiple
// channels (MUD 0, MULTCHN_SWITCH 0), whose wet test is the depth against the
// tolerance and whose depths are all the cell's own; the general form gives
// the same values for such a run, with tests the plain form leaves out.
template <bool PLAIN>
inline __attribute__((always_inline)) void cell_update(const CellMaximaView& v, const MaximaParams& p, std::size_t i) {
    // 1. The step tables of the cell: a wet cell writes each of them below, a dry
    //    one clears them (step 3); the collapse values, which the collapse test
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
    const double elev = v.CELL_ELEV[i];
    const int kind =
        !PLAIN && p.MULTCHN_SWITCH == 1 ? at_or(v.MULTCHN_FLAG, i, MULTCHN_KIND_NONE) : MULTCHN_KIND_NONE;
    const double mdepth = PLAIN ? 0.0 : at_or(v.MULTCHN_DEPTH, i, 0.0);
    const bool plain_depth = PLAIN || p.MULTCHN_SWITCH == 0 || (p.MULTCHN_SWITCH == 1 && kind == MULTCHN_KIND_NONE);
    const bool channel_depth = !PLAIN && p.MULTCHN_SWITCH == 1 && kind > MULTCHN_KIND_NONE;
    const double* q = v.OVR_Q_DIR.data() + i * 8;
    const double* vel = v.OVR_V_DIR.data() + i * 8;
    const int* nb = v.NEIGHBOR.data() + i * 8;
    const double two_g = 2.0 * p.GRAVITY;
    const double impact_coef = p.metric ? IMPACT_COEF_METRIC : IMPACT_COEF_ENGLISH;
    PlainSides sides;
    if constexpr (PLAIN) {
        plain_side_lanes(sides, 0, q, vel, h, impact_coef * h, two_g);
        plain_side_lanes(sides, 4, q, vel, h, impact_coef * h, two_g);
    }

    // 4. The signed outflow velocity of the step (vel_signed below, stored after the sides).

    // 5. Resolved velocity from the outflow sides, in single precision.
    //    (an inflow side gives +0, by a mask rather than a branch: the signs of the
    //    sides change from cell to cell and a branch would be mispredicted)
    float out[9] = {};
    for (int d = 1; d <= 8; ++d) {
        if constexpr (PLAIN) {
            out[d] = sides.out[d - 1];
        } else {
            const double x = vel[d - 1];
            const std::uint64_t keep = 0 - static_cast<std::uint64_t>(x < 0.0);
            out[d] = static_cast<float>(std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & keep));
        }
    }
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

    // 6. Directions with a neighbour. The values of the cell that the directions
    //    compare and replace one after the other are held in locals and stored
    //    once after the loop (the tables are distinct, so this changes no value).
    const float time_f = static_cast<float>(p.TIME);
    double qres_step = 0.0;        // QRES_STEP
    float impact_step = 0.0f;      // IMPACT_STEP
    float max_impact = v.MAX_IMPACT[i];
    float max_energy = v.MAX_SPECIFIC_ENERGY[i];
    float max_q = v.MAX_Q[i];
    float max_qres = v.MAX_QRES[i];
    double step_vel = 0.0;         // STEP_VEL_MAX
    int step_vel_dir = 0;          // STEP_VEL_DIR
    double vel_signed = v.OVR_OUTFLOW_VELOCITY[i];
    float* max_q_bydir = v.MAX_Q_BYDIR.data() + i * 8;
    float* max_q_bydir_time = v.MAX_Q_BYDIR_TIME.data() + i * 8;
    float* max_qres_bydir = v.MAX_QRES_BYDIR.data() + i * 8;
    // The largest values over the directions are taken by selects rather than
    // branches (the sides that win change from cell to cell); the table values
    // of a winning direction are stored once after the loop, from the last
    // direction that won, as the strict comparisons in direction order give.
    int q_dir = 0;    // direction of a new largest side outflow (6.1)
    int vel_dir = 0;  // direction of a new run velocity (6.5)
    int qres_dir = 0; // direction of a new largest resolved outflow (6.3)
    for (int d = 1; d <= 8; ++d) {
        if (nb[d - 1] == 0) continue;
        const double Q = q[d - 1];
        const double V = vel[d - 1];
        const std::size_t k = static_cast<std::size_t>(d - 1);
        // 6.1 Largest side outflow.
        const bool outflow = Q < 0.0;
        const float qa = PLAIN ? sides.qa[k] : static_cast<float>(-Q);
        const bool q_up = outflow && qa > max_q;
        max_q = q_up ? qa : max_q;
        q_dir = q_up ? d : q_dir;
        // 6.2 Largest outflow of this side.
        if (outflow && qa > max_q_bydir[k]) {
            max_q_bydir[k] = qa;
            max_q_bydir_time[k] = time_f;
        }
        // 6.3 Resolved discharge of the direction with its two neighbouring sides.
        const double sum = PLAIN ? sides.sum[k] : Q + q[BESIDE_1[d] - 1] + q[BESIDE_2[d] - 1];
        qres_step = sum;
        if (sum < 0.0 && Q < static_cast<double>(QRES_INFLOW_SIDE)) {
            const float ra = static_cast<float>(-sum);
            if (ra > max_qres_bydir[k]) max_qres_bydir[k] = ra;
            const bool r_up = ra > max_qres;
            max_qres = r_up ? ra : max_qres;
            qres_dir = r_up ? d : qres_dir;
        }
        const bool out_vel = V < 0.0;
        const double va = -V;
        // 6.4 Step velocity.
        const bool s_up = out_vel && va > step_vel;
        step_vel = s_up ? va : step_vel;
        step_vel_dir = s_up ? d : step_vel_dir;
        // 6.5 Run velocity.
        const bool v_up = out_vel && va > std::fabs(vel_signed);
        vel_signed = v_up ? V : vel_signed;
        vel_dir = v_up ? d : vel_dir;
        // 6.6 Impact force of the side, any sign of V.
        if constexpr (PLAIN) {
            impact_step = sides.impact[k];
        } else if (p.MUD == 0) {
            impact_step = static_cast<float>(impact_coef * h * V * V);
        } else if (p.MUD == 1) {
            const double c = MUD_CONC_FACTOR * cv;
            impact_step =
                static_cast<float>(MUD_IMPACT_COEF * density * h * V * V * std::pow(MUD_IMPACT_BASE, c / (1.0 + c)));
        }
        max_impact = std::max(max_impact, impact_step);
        // 6.7 Specific energy of the side.
        const float energy = PLAIN ? sides.energy[k] : static_cast<float>(h + V * V / two_g);
        max_energy = energy > max_energy ? energy : max_energy;
        // 6.8 The building-collapse test runs after the cell loop.
    }
    if (qres_dir != 0) v.MAX_QRES_DIR[i] = qres_dir;
    if (q_dir != 0) {
        v.MAX_Q_DIR[i] = q_dir;
        v.MAX_Q_TIME[i] = time_f;
        v.MAX_Q_VEL[i] = static_cast<float>(std::fabs(vel[q_dir - 1]));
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
    if (vel_dir != 0) {
        v.MAX_VEL_DIR[i] = vel_dir;
        v.OVR_OUTFLOW_VELOCITY[i] = -vel_signed;
        v.MAX_VEL_TIME[i] = p.TIME;
        if (plain_depth) {
            v.MAX_VEL_DEPTH[i] = static_cast<float>(h);
        } else if (channel_depth) {
            v.MAX_VEL_DEPTH[i] = static_cast<float>(mdepth);
        }
    }
    if (side_values) {
        v.QRES_STEP[i] = qres_step;
        v.IMPACT_STEP[i] = impact_step;
    }
    store_if_changed(v.MAX_IMPACT[i], max_impact);
    store_if_changed(v.MAX_Q[i], max_q);
    store_if_changed(v.MAX_QRES[i], max_qres);
    v.STEP_VEL_MAX[i] = step_vel;
    v.STEP_VEL_DIR[i] = step_vel_dir;
    store_if_changed(v.MAX_VEL_SIGNED[i], vel_signed);

    // 7. Maximum depth.
    if (h > v.MAX_DEPTH[i]) raise_max_depth(v, p, i, h, energy_vel);

    // 8. Flood timing.
    if (timing_open(p)) {
        const double ref = p.ARRIVAL_TIME_REF;
        const double one = static_cast<double>(p.DEPTH_ONEFT);
        const double two = static_cast<double>(p.DEPTH_TWOFT);
        if (v.FLOODTIME_FLAG[i] == 0 && h > two) {
            v.FLOODTIME_FLAG[i] = 1;
            v.FLOODTIME[i] = p.TIME - ref;
        }
        if (v.DEFLOOD_TIME_SET[i] == 0 && v.FLOODTIME_FLAG[i] == 1 && h < one) {
            v.DEFLOOD_TIME_SET[i] = 1;
            v.DEFLOOD_TIME[i] = p.TIME - p.FIRST_WET_TIME;
        }
        if (v.TIME_ONE_FT_SET[i] == 0 && h >= one) {
            v.TIME_ONE_FT_SET[i] = 1;
            v.TIME_ONEFT[i] = p.TIME - ref;
        }
        if (v.TIME_TWOFT_FLAG[i] == 0 && h >= two) {
            v.TIME_TWOFT_FLAG[i] = 1;
            v.TIME_TWOFT[i] = p.TIME - ref;
        }
    }

    // 9. Multiple channel.
    if (channel_depth) multchn_maxima(v, p, i, energy_vel);

    // 10. Static pressure at the (possibly raised) maximum depth; without
    //     mudflow it changes only with the maximum depth.
    const double H = v.MAX_DEPTH[i];
    if (!PLAIN && p.MUD == 1) {
        v.MAX_STATIC_PRESSURE[i] = static_cast<float>(0.5 * density * H * H * p.GRAVITY);
        if (i < v.MAX_CONC.size() && at_or(v.OVR_OUTFLOW_NODE, i, 0) == 0) v.MAX_CONC[i] = std::max(v.MAX_CONC[i], cv);
    } else {
        store_if_changed(v.MAX_STATIC_PRESSURE[i], static_cast<float>(0.5 * p.WATER_UNIT_WEIGHT * H * H));
    }

    // 11. Specific energy at the maximum depth, joined with that of the sides.
    const float energy = static_cast<float>(H + energy_vel * energy_vel / two_g);
    if (energy > max_energy) max_energy = energy;
    store_if_changed(v.MAX_SPECIFIC_ENERGY[i], max_energy);
}

// The plain update of the cells [lo, hi); with `previous`, each cell's side
// velocities are copied there too (the previous velocities of the next step),
// dry cells included, while the row is at hand.
RIVULA_MAXIMA_CLONES
void plain_cells(const CellMaximaView& v, const MaximaParams& p, std::size_t lo, std::size_t hi, double* previous) {
    for (std::size_t i = lo; i < hi; ++i) {
        if (previous != nullptr) std::memcpy(previous + i * 8, v.OVR_V_DIR.data() + i * 8, 8 * sizeof(double));
        cell_update<true>(v, p, i);
    }
}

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
    for (auto* t : {&v.OVR_RESOLVED_VX, &v.OVR_RESOLVED_VY, &v.MAX_VEL_SIGNED,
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

void cell_maxima(const CellMaximaView& v, const MaximaParams& p, BuildingCollapseTest* collapse) {
    const long n = static_cast<long>(maxima_cell_count(v));
    const bool plain = p.MUD == 0 && p.MULTCHN_SWITCH == 0;
    // The previous velocities are copied by the plain pass only when it covers every row.
    const std::size_t rows = v.OVR_V_DIR.size() / 8;
    double* const previous = plain && static_cast<std::size_t>(n) == rows && v.OVR_VELOCITY_PREV.size() == rows * 8
                                 ? v.OVR_VELOCITY_PREV.data()
                                 : nullptr;
#pragma omp parallel num_threads(team_for(n)) if (n >= PARALLEL_MIN_CELLS)
    {
        // Each thread works through its own copy of the view: no store of the
        // pass can then change a table's address, which stays in a register.
        const CellMaximaView own = v;
        if (plain) {
            // A static block of cells per thread (each cell writes only its own values).
            const std::size_t cells = static_cast<std::size_t>(n);
            const std::size_t t = static_cast<std::size_t>(omp_get_thread_num());
            const std::size_t nt = static_cast<std::size_t>(omp_get_num_threads());
            plain_cells(own, p, cells * t / nt, cells * (t + 1) / nt, previous);
        } else {
#pragma omp for schedule(static)
            for (long i = 0; i < n; ++i) cell_update<false>(own, p, static_cast<std::size_t>(i));
        }
    }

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
#pragma omp parallel for schedule(static) num_threads(team_for(n)) if (n >= PARALLEL_MIN_CELLS)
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
    v.BUILDING_COLLAPSE_DEPTH = span_of(m.levee.BUILDING_COLLAPSE_DEPTH);
    v.BUILDING_COLLAPSE_VELOCITY = span_of(m.levee.BUILDING_COLLAPSE_VELOCITY);
    v.MAX_VEL_SIGNED = span_of(o.MAX_VEL_SIGNED);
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

bool previous_velocities_with_maxima(const Model& m) {
    const ControlState& c = m.control;
    return c.MUD == 0 && c.MULTCHN_SWITCH == 0 && !(c.ICHANNEL == 1 && m.channel.CHAN_ELEMENT_COUNT > 0) &&
           c.STREET_SWITCH != 1 && c.LEVEE_SWITCH != 1 && c.HYDSTR_SWITCH != 1;
}

bool MAXVALU_WITH_PREVIOUS(Model& m, BuildingCollapseTest* collapse) {
    FloodplainState& fp = m.floodplain;
    CellMaximaView v = cell_maxima_view(m);
    const MaximaParams p = maxima_params(m);
    const bool copies = p.MUD == 0 && p.MULTCHN_SWITCH == 0 && !fp.OVR_V_DIR.empty() &&
                        fp.OVR_VELOCITY_PREV.rows() == fp.OVR_V_DIR.rows() &&
                        fp.OVR_VELOCITY_PREV.cols() == fp.OVR_V_DIR.cols() && fp.OVR_V_DIR.cols() == 8 &&
                        maxima_cell_count(v) == fp.OVR_V_DIR.rows();
    if (copies) v.OVR_VELOCITY_PREV = span_of(fp.OVR_VELOCITY_PREV);
    cell_maxima(v, p, collapse);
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
