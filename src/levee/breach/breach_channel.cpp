/*
 * Runs one open-channel step of a breach: slope and weir flow first, then roughness, flow section
 * and sediment capacity, and last the use of that sediment. The sediment either enlarges the
 * rectangular or trapezoidal section or, while slumped or collapsed material lies in the breach,
 * carries that material away. The helpers share a ChannelStep whose references write straight to
 * the caller's elevation, width and concentration, and they keep lasting state in BreachState. The
 * order matters: roughness is needed for the flow section, and the flow section for transport.
 */
#include <algorithm>
#include <cmath>
#include <span>

#include "levee/breach/breach.h"
#include "levee/breach/breach_section.h"
#include "levee/breach/breachweir.h"
#include "model/breach_state.h"
#include "sediment/shields.h"

namespace rivula::levee::breach {

namespace {

constexpr double CHANNEL_HEAD_MIN = 0.1;
// Serves twice: as the least weir flow that enters the smoothing history, and as the least channel
// flow for which a concentration is computed.
constexpr double SMOOTHED_Q_MIN = 0.01;
constexpr double OVERTOP_Q_MIN = 0.001;
constexpr double CHANNEL_SED_MIN = 0.001;
constexpr double EROSION_SED_MIN = 0.0001;
constexpr double EROSION_DEPTH_MIN = 0.00001;
// Relative difference between eroded volume and section volume from which the section is
// corrected.
constexpr double BALANCE_TOLERANCE = 0.0001;
constexpr double SHIELDS_CRITICAL = 0.0032787;
constexpr double CONC_LIMIT = 0.55;
constexpr double SURFACE_LAYER = 1.0;  // ft: a shallower breach erodes the top layer

// The working state of one open-channel step of a side.
struct ChannelStep {
    // Z, W and C refer to the caller's variables, so a change made by a helper is final. The
    // levels and lengths are copies, with h_up already capped at the channel's start level.
    BreachState& b;
    BreachStep& step;
    int l, d;
    double& Z;
    double& W;
    double& C;
    double ground, crest, h_up, h_dn, toe, lc, dt;
    // Sediment discharge the step returns; erode_trapezoid clears it when the section can grow no
    // more.
    double qs = 0.0;
};

// D. Roughness, grain size and gradation of the step; false when a grass
// cover holds (the breach passes water but does not erode).
bool bare_values(ChannelStep& c, double overtop_q, float& n, float& d50, float& gradation) {
    BreachState& b = c.b;
    const int l = c.l, d = c.d;
    const int kind = b.BREACH_GRASS_CLASS(l, d);
    if (kind >= 1) {
        const double q = overtop_q / b.BREACH_CREST_LENGTH(l, d) + (c.W > 0.0 ? c.step.channel_q / c.W : 0.0);
        const float ng = GRASSN(kind, q, b.BREACH_GRASS_LENGTH(l, d));
        if (ng > 0.0f && q > 0.0) {
            // Manning depth of a wide flow down the landside slope, from which the velocity over
            // the grass follows. With ng 0.05, q 2 and slope 4, yg = (0.1 / 0.743)^0.6 = 0.30 ft
            // and the velocity is 6.7 ft/s: a cover with a limit of 7 holds, one with a limit of 6
            // is lost.
            const double yg = std::pow(ng * q / (1.486 * std::sqrt(1.0 / b.BREACH_SLOPE_DOWN(l, d))), 0.6);
            if (q / yg <= b.BREACH_GRASS_MAX_VELOCITY(l, d)) {
                // Only the roughness is handed back; grain size and gradation stay as they were,
                // since the caller skips transport when the cover holds.
                n = ng;
                return false;
            }
        } else if (ng > 0.0f) {
            n = ng;
            return false;  // no flow over the cover
        }
        b.BREACH_GRASS_CLASS(l, d) = 0;  // the cover is lost for good
    }
    if (b.BREACH_DEPTH(l, d) < SURFACE_LAYER) {
        n = 2.0f * b.BREACH_CHANNEL_MANNING_N(l, d);
        d50 = b.BREACH_SURFACE_D50(l, d);
        gradation = b.BREACH_SURFACE_GRADATION(l, d);
    } else {
        n = b.BREACH_CHANNEL_MANNING_N(l, d);
        d50 = b.BREACH_D50(l, d);
        // The field holds a root, so its fifth power gives the gradation.
        gradation = std::pow(b.BREACH_GRADATION_ROOT(l, d), 5.0f);
    }
    return true;
}

// E. Flow depth, area and hydraulic radius of the section.
double section_flow(ChannelStep& c, float n, double S) {
    BreachState& b = c.b;
    const int l = c.l, d = c.d;
    const double q = c.step.channel_q;
    const double k1 = std::sqrt(S) * 1.486 / n;
    const double head = b.BREACH_CHANNEL_HEAD(l, d);
    // Written as negated comparisons so that a NaN also ends here. Beyond this point the code
    // divides by the width.
    if (!(q > 0.0) || !(c.W > 0.0)) {
        b.BREACH_FLOW_DEPTH(l, d) = 0.0;
        b.BREACH_CHANNEL_AREA(l, d) = 0.0;
        return 0.0;
    }
    if (b.BREACH_SECTION_SHAPE(l, d) == 2) {
        // The side slope is an angle from the vertical, so its tangent is the horizontal run per
        // foot of height, and 0 means vertical walls.
        const auto z = static_cast<float>(std::tan(b.BREACH_SIDE_SLOPE(l, d)));
        const TrapFlow f = k1 > 0.0 ? TRAP(static_cast<float>(k1), z, q, c.W, b.BREACH_FLOW_DEPTH(l, d), head)
                                    : TrapFlow{};
        b.BREACH_CHANNEL_AREA(l, d) = f.area;
        b.BREACH_FLOW_DEPTH(l, d) = f.depth;
        return f.radius;
    }
    // Two thirds of the head, the critical depth over a broad crest, is the upper bound, and it
    // stands alone when the slope is 0. With head 3 and width 10 the bound is 2 ft, the area 20
    // and the hydraulic radius 20 / 14 = 1.43.
    double y = 0.6667 * head;
    if (k1 > 0.0) y = std::min(y, std::pow(q / (k1 * c.W), 0.6667));
    b.BREACH_FLOW_DEPTH(l, d) = y;
    b.BREACH_CHANNEL_AREA(l, d) = c.W * y;
    return c.W * y / (c.W + 2.0 * y);
}

// Width reached: the breach erodes no further.
void width_limit(ChannelStep& c, double wmax) {
    c.W = wmax;
    // Phase 2 makes BREACH_CHANNEL return before transport, so water still passes but the section
    // stays as it is.
    c.b.BREACH_CHANNEL_PHASE(c.l, c.d) = 2;
}

void erode_rectangle(ChannelStep& c, double dA, double ve) {
    BreachState& b = c.b;
    const int l = c.l, d = c.d;
    const double hl = c.step.levee_height, wmax = b.BREACH_MAX_WIDTH(l, d);
    const double y = b.BREACH_DEPTH(l, d);
    const double dh = rectangular_erosion_depth(dA, y, c.W);
    // Too small a step to change the section. Its volume is already in ve, so the balance of a
    // later step makes up for it.
    if (dh < EROSION_DEPTH_MIN) return;
    const double z_entry = c.Z;
    double y1 = y + dh;
    if (y1 <= hl) {
        c.W += dh;
    } else {
        // The opening cannot be deeper than the levee is high, so the eroded area goes into width.
        y1 = hl;
        c.W += dA / hl + dh;
    }
    c.Z -= dh;
    if (c.W > wmax) width_limit(c, wmax);
    if (c.Z < c.ground) {
        c.Z = c.ground;
        b.BREACH_AT_GROUND(l, d) = 1;
    }
    // Compares the box the section now forms with all the volume eroded so far, and spreads the
    // difference. With lc 50, y1 2, W 10 and ve 1050, vb is 1000 and m is 1 ft²: half lowers the
    // bed by 0.05 ft, half widens by 0.25 ft, and 50 x 2.05 x 10.25 comes to about 1050.
    const double vb = c.lc * y1 * c.W;
    if (std::abs(ve - vb) / ve >= BALANCE_TOLERANCE) {
        const double m = (ve - vb) / c.lc;
        double y2 = y1;
        if (y1 < hl && c.W < wmax) {
            const double zt = c.Z - (m / 2.0) / c.W;
            // The correction may be negative. It must neither raise the bed above its level at
            // entry nor cut below ground.
            if (zt <= z_entry && zt >= c.ground) {
                c.Z = zt;
                y2 = y1 + (m / 2.0) / c.W;
            }
            c.W += (m / 2.0) / y1;
        }
        // At full depth only the width can take the difference, and at full width only the depth
        // can.
        if (y2 >= hl && c.W < wmax) c.W += m / y1;
        if (y2 < hl && c.W >= wmax) {
            y2 += m / c.W;
            c.Z -= m / c.W;
        }
        b.BREACH_DEPTH(l, d) = static_cast<float>(std::min(y2, hl));
        if (c.W > wmax) width_limit(c, wmax);
    } else {
        b.BREACH_DEPTH(l, d) = static_cast<float>(y1);
    }
    // Checked a second time because the balance may have lowered the bed again.
    if (c.Z < c.ground) {
        c.Z = c.ground;
        b.BREACH_AT_GROUND(l, d) = 1;
    }
    c.W = std::max(c.W, 0.0);
    // Replaces the flow area from section_flow with the area of the whole opening; BREACH reports
    // this value.
    b.BREACH_CHANNEL_AREA(l, d) = c.W * b.BREACH_DEPTH(l, d);
}

void erode_trapezoid(ChannelStep& c, double dA, double ve, double radius) {
    BreachState& b = c.b;
    const int l = c.l, d = c.d;
    const double hl = c.step.levee_height, wmax = b.BREACH_MAX_WIDTH(l, d), cl = b.BREACH_CREST_LENGTH(l, d);
    const double tan_wall = std::tan(static_cast<double>(b.BREACH_SIDE_SLOPE(l, d)));
    double y = std::min<double>(hl, b.BREACH_DEPTH(l, d));
    // The top of the opening cannot be wider than the crest is long.
    const double top = std::min(cl, 2.0 * y * tan_wall + c.W);
    b.BREACH_TOP_WIDTH(l, d) = static_cast<float>(top);
    const double dh = trapezoidal_erosion_depth(dA, y, c.W, top);
    if (dh < EROSION_DEPTH_MIN) return;
    const double r = b.BREACH_WIDTH_DEPTH_RATIO(l, d);
    bool ended = false;
    if (b.BREACH_AT_GROUND(l, d) == 0) {
        // Splits the erosion between bed and width by the width-depth ratio. With r 2 and dh 0.3
        // the bed drops 0.11 ft and the width grows 0.2 ft.
        c.Z -= 1.1 * dh / (1.0 + r);
        y += 1.1 * dh / (1.0 + r);
        c.W += r * dh / (1.0 + r);
        if (c.W > wmax) {
            width_limit(c, wmax);
            // With the width at its limit, the eroded area divided by the mean of top and bottom
            // width becomes extra depth.
            const double d3 = 2.0 * dA / (b.BREACH_TOP_WIDTH(l, d) + c.W);
            y += d3;
            c.Z -= d3;
        }
        b.BREACH_DEPTH(l, d) = static_cast<float>(y);
        if (c.Z < c.ground) {
            c.Z = c.ground;
            b.BREACH_AT_GROUND(l, d) = 1;
            // On the ground and at full width there is nothing left to erode, so the step's
            // sediment is cancelled below.
            if (b.BREACH_CHANNEL_PHASE(l, d) == 2) ended = true;
        }
    } else {
        b.BREACH_DEPTH(l, d) = static_cast<float>(y);
        const double w1 = c.W + dA / c.W;
        if (w1 > wmax) {
            width_limit(c, wmax);
            ended = true;
        } else {
            c.W = w1;
        }
    }
    const double t = 2.0 * y * tan_wall;
    double T = std::min(cl, c.W + t);
    const double vb = 0.5 * y * c.lc * (c.W + T);
    if (std::abs(ve - vb) / ve >= BALANCE_TOLERANCE) {
        const double m = (ve - vb) / c.lc;
        // The bottom width alone takes the correction. Vertical walls give t = 0, which would
        // divide by zero, and a negative m must not push the width below zero.
        if (b.BREACH_CHANNEL_PHASE(l, d) == 1 && t > 0.0) c.W = std::max(0.0, c.W + m / t);
        if (b.BREACH_AT_GROUND(l, d) == 0) T = std::min(cl, t + c.W);
        if (c.W > wmax) width_limit(c, wmax);
        if (b.BREACH_AT_GROUND(l, d) == 1 && c.W >= wmax) ended = true;
    }
    b.BREACH_TOP_WIDTH(l, d) = static_cast<float>(T);
    b.BREACH_CHANNEL_AREA(l, d) = 0.5 * radius * (c.W + T);
    if (ended) {
        c.qs = 0.0;
        c.C = 0.0;
    }
}

// H. The walls slump once their unsupported height reaches the critical height.
void slump_walls(ChannelStep& c) {
    BreachState& b = c.b;
    const int l = c.l, d = c.d;
    // State 0 means not yet slumped, 1 that slumped material lies in the breach, 2 that it has
    // been carried away; a side therefore slumps once.
    if (b.BREACH_SLUMP_STATE(l, d) != 0) return;
    const double y = b.BREACH_DEPTH(l, d);
    // Wall height to test. With the flag set it runs from the bed to the crest less a third of the
    // flow depth: crest 20, Z 12 and depth 3 give 7.0 ft.
    const double hs = b.BREACH_FLAT_DOWN_SLOPE(l, d) == 0
                          ? y / std::sin(std::atan(static_cast<double>(b.BREACH_SLOPE_DOWN(l, d)))) -
                                0.222 * (std::min(c.h_up, c.crest) - c.toe)
                          : c.crest - 0.333 * b.BREACH_FLOW_DEPTH(l, d) - c.Z;
    SlumpSoil soil;
    soil.angle[0] = b.BREACH_SLUMP_ANGLE_1(l, d);
    soil.angle[1] = b.BREACH_SLUMP_ANGLE_2(l, d);
    soil.angle[2] = b.BREACH_SLUMP_ANGLE_3(l, d);
    soil.height[0] = b.BREACH_CRIT_HEIGHT_1(l, d);
    soil.height[1] = b.BREACH_CRIT_HEIGHT_2(l, d);
    soil.height[2] = b.BREACH_CRIT_HEIGHT_3(l, d);
    soil.slope_up = b.BREACH_SLOPE_UP(l, d);
    soil.slope_down = b.BREACH_SLOPE_DOWN(l, d);
    const SlumpOutcome out = SLUMP(soil, static_cast<float>(hs), c.lc, static_cast<float>(y));
    if (!out.slumped) return;
    b.BREACH_SLUMP_VOLUME(l, d) = out.volume;
    b.BREACH_SIDE_SLOPE(l, d) = out.wall_angle;
    // A negligible volume leaves the state at 0, so the walls are tested again in the next step,
    // though the new wall angle is kept.
    if (out.volume > 0.001f) {
        b.BREACH_SLUMP_STATE(l, d) = 1;
        b.BREACH_TOP_WIDTH(l, d) =
            static_cast<float>(std::min<double>(b.BREACH_CREST_LENGTH(l, d), 2.0 * y * std::tan(out.wall_angle) + c.W));
    }
}

// I and J. Slumped and collapsed material is carried away first; returns the
// sediment volume left for the next store.
double carry_away(BreachState& b, int l, int d, float& store, int& state, int done, double vs, bool section) {
    if (state != 1 || vs <= 0.0) return vs;
    const double p = b.BREACH_POROSITY(l, d);
    double used = vs;
    // With 30 in store and vs 50, the store is used up and 20 is left over; at porosity 0.4 the
    // eroded volume grows by 30 / 0.6 = 50. With 80 in store, 50 remains and nothing is left over.
    // A used-up store keeps its number, so state, not store, tells whether material remains.
    if (store - vs <= 0.0) {
        used = store;
        state = done;
        if (section) b.BREACH_SECTION_SHAPE(l, d) = 2;
    } else {
        store -= static_cast<float>(vs);
    }
    b.BREACH_ERODED_VOLUME_CHANNEL(l, d) += static_cast<float>(used / (1.0 - p));
    return vs - used;
}

}  // namespace

double BREACH_CHANNEL(BreachState& b, BreachTransport& transport, BreachStep& step, double dt, double& Z,
                      double ground, double crest, double& h_up, double overtop_q, double& W, double h_dn, double& C,
                      int l, int d) {
    step.step_sed_volume = 0.0;
    // A. start value, channel length and slope
    if (b.BREACH_CHANNEL_STARTED(l, d) == 0) {
        // The level of the first channel step, which caps h_up in this and later steps.
        b.BREACH_START_UPSTREAM_WSE(l, d) = h_up;
        b.BREACH_CHANNEL_STARTED(l, d) = 1;
    }
    const double toe = b.BREACH_TOE_ELEV(l, d);
    const double cw = b.BREACH_CREST_WIDTH(l, d);
    // A negative crest width skips the geometry and keeps the channel length already stored.
    if (cw >= 0.0) {
        double x = b.BREACH_SLOPE_UP(l, d) * (crest - Z) + b.BREACH_SLOPE_DOWN(l, d) * (crest - toe);
        if (cw > 0.0) x += cw;
        b.BREACH_CHANNEL_LENGTH(l, d) = std::sqrt(x * x + (Z - toe) * (Z - toe));
    }
    const double lc = b.BREACH_CHANNEL_LENGTH(l, d);
    const double s0 = lc > 0.0 ? (Z - toe) / lc : 0.0;
    double S = s0;
    if (toe < h_dn && lc > 0.0) {
        // With tailwater above the toe, the slope from the mean of bed and upstream level down to
        // the tailwater competes with the bed slope, and the steeper one counts. Z 12, h_up 16,
        // h_dn 10, toe 9 and lc 50 give 4 / 50 = 0.08 against 3 / 50 = 0.06.
        double sw = ((Z + h_up) / 2.0 - h_dn) / lc;
        if (sw < 0.0) sw = 0.000001;
        S = std::max(s0, sw);
    }
    if (h_up < h_dn) S = 0.00001;
    S = std::max(0.0, S);
    h_up = std::min(h_up, b.BREACH_START_UPSTREAM_WSE(l, d));
    if (b.BREACH_SECTION_SHAPE(l, d) == 2) b.BREACH_FLOW_DEPTH(l, d) = h_up - Z;
    if (Z < h_up) b.BREACH_CHANNEL_HEAD(l, d) = h_up - Z;
    // B. weir discharge with tailwater submergence
    double qw = 0.0;
    // No weir flow against a higher tailwater or under a very small head; qw stays 0, but
    // overtopping flow can still pass.
    if (!(h_up < h_dn || b.BREACH_CHANNEL_HEAD(l, d) < CHANNEL_HEAD_MIN)) {
        const auto z = static_cast<float>(std::tan(b.BREACH_SIDE_SLOPE(l, d)));
        qw = BREACHWEIR(b.BREACH_CHANNEL_HEAD(l, d), W, z, cw, b.BREACH_WEIR_COEF(l, d));
        double yu = h_up - toe;
        if (yu < 0.0) {
            step.channel_q = 0.0;
            return 0.0;
        }
        // Keeps the divisor of the submergence ratio away from zero. With toe 8, h_up 16 and h_dn
        // 12 the ratio is 4 / 8 = 0.5.
        yu = std::max(0.1, yu);
        double r = (h_dn - toe) / yu;
        if (r <= 0.0) r = -(h_dn - toe) / (yu - (h_dn - toe));
        if (r > 1.0) {
            step.channel_q = 0.0;
            return 0.0;
        }
        r = std::max(0.0, r);
        // The previous factor goes into the new one, so the stored value must survive from step to
        // step.
        b.BREACH_SUBMERGENCE_FACTOR(l, d) = submergence_factor(b.BREACH_SUBMERGENCE_FACTOR(l, d), r);
        qw *= b.BREACH_SUBMERGENCE_FACTOR(l, d);
    }
    // C. smoothing and overtopping
    if (qw > SMOOTHED_Q_MIN) {
        // The span relies on the history slots of one side lying next to each other in memory.
        std::span<double> slots(&b.BREACH_Q_HISTORY(l, d, 1), BREACH_Q_HISTORY_SLOTS);
        qw = smoothed_discharge(slots, qw, b.BREACH_CHANNEL_STEP_COUNT(l, d));
        // Raised after the call, so the smoothing sees the number of earlier smoothed steps; steps
        // with too little flow are not counted.
        ++b.BREACH_CHANNEL_STEP_COUNT(l, d);
    }
    // Overtopping flow is added after the smoothing and so acts at once.
    step.channel_q = qw + (overtop_q > OVERTOP_Q_MIN ? overtop_q : 0.0);
    ChannelStep c{b, step, l, d, Z, W, C, ground, crest, h_up, h_dn, toe, lc, dt};
    // D, E
    float n = b.BREACH_CHANNEL_MANNING_N(l, d), d50 = b.BREACH_D50(l, d), gradation = 1.0f;
    const bool bare = bare_values(c, overtop_q, n, d50, gradation);
    const double radius = section_flow(c, n, S);
    // Leaves only after section_flow, so flow depth and area are up to date even for a breach that
    // no longer erodes.
    if (b.BREACH_CHANNEL_PHASE(l, d) == 2) return 0.0;
    double vs = 0.0;
    // The area test also guards the division for the velocity.
    if (bare && b.BREACH_CHANNEL_AREA(l, d) > 0.0) {
        // F. transport
        const float shields = S > 0.0 ? std::max(0.0f, sediment::SHIELDS(radius, S, d50, b.BREACH_PIPE_PHASE(l, d))) : 0.0f;
        BreachTransportCall call;
        call.grid = b.BREACH_LEVEE_GRID(l);
        call.manning_n = n;
        call.velocity = step.channel_q / b.BREACH_CHANNEL_AREA(l, d);
        // From here on the stored flow depth is the hydraulic radius, which slump_walls then
        // reads.
        b.BREACH_FLOW_DEPTH(l, d) = radius;
        call.depth = radius;
        call.width = W;
        call.slope = S;
        call.gradation = gradation;
        call.d50 = d50;
        call.critical = static_cast<float>(SHIELDS_CRITICAL * shields * b.BREACH_D50(l, d));
        c.qs = transport.capacity(call);
        if (c.qs < CHANNEL_SED_MIN) c.qs = 0.0;
        if (step.channel_q > SMOOTHED_Q_MIN) C = c.qs / (step.channel_q + c.qs);
        const double cmax = b.BREACH_MAX_CONC(l, d);
        // Above the limit the sediment is worked back from the capped concentration. A flow of 100
        // with qs 150 has C 0.6; a limit of 0.5 brings qs down to 100 x 0.5 / 0.5 = 100.
        // CONC_LIMIT keeps 1 - C positive even if the side's own limit is set too high.
        if (C > cmax) {
            C = std::min(cmax, CONC_LIMIT);
            c.qs = step.channel_q * C / (1.0 - C);
        }
        if (c.qs > EROSION_SED_MIN) {
            vs = c.qs * dt;
            step.step_sed_volume = vs;
        }
    }
    const bool slumping = b.BREACH_SLUMP_STATE(l, d) == 1;
    const bool collapsed = b.BREACH_COLLAPSED(l, d) == 1;
    // Loose material goes first: while any lies in the breach, the section neither erodes nor
    // slumps in a step that carries sediment.
    const bool to_stores = vs > 0.0 && (slumping || collapsed);
    if (vs > 0.0 && !to_stores && lc > 0.0) {
        // G. erosion of the section
        const double p = b.BREACH_POROSITY(l, d);
        // Sediment is solid volume, and dividing by 1 - p gives the volume it fills in the levee.
        // With vs 30, p 0.4 and lc 50 that is 50 ft³, or dA = 1 ft² of section. It is added first
        // because the erosion functions balance the section against the total.
        b.BREACH_ERODED_VOLUME_CHANNEL(l, d) += static_cast<float>(vs / (1.0 - p));
        const double ve = b.BREACH_ERODED_VOLUME_CHANNEL(l, d);
        const double dA = vs / ((1.0 - p) * lc);
        if (b.BREACH_SECTION_SHAPE(l, d) == 2) {
            erode_trapezoid(c, dA, ve, radius);
        } else {
            erode_rectangle(c, dA, ve);
        }
        // With vs at 0 both carry_away calls return at once, so walls that slump in this step wait
        // for the next one.
        vs = 0.0;  // carried by the section's growth
    }
    if (!to_stores) slump_walls(c);
    // slumped, then collapsed material; each store takes what the step carries
    vs = carry_away(b, l, d, b.BREACH_SLUMP_VOLUME(l, d), b.BREACH_SLUMP_STATE(l, d), 2, vs, true);
    // Whatever exceeds both stores does not enlarge the section in this step, yet the full qs is
    // still returned.
    carry_away(b, l, d, b.BREACH_COLLAPSE_VOLUME(l, d), b.BREACH_COLLAPSED(l, d), 2, vs, false);
    return c.qs;
}

}  // namespace rivula::levee::breach
