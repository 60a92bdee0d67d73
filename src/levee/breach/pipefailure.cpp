/*
 * Advances a breach in its pipe phase by one time step. Head and geometry give the discharge, the
 * discharge gives the sediment load, and the load either enlarges the pipe or wears down a failing
 * roof. Width, bottom and concentration are updated through the reference arguments, while depth,
 * exit elevation and eroded volumes live in the side's tables. The step may return early when
 * there is almost no flow or sediment, or when the pipe has become an open channel.
 */
#include <algorithm>
#include <cmath>

#include "levee/breach/breach.h"
#include "levee/breach/breach_section.h"
#include "levee/breach/breachweir.h"
#include "model/breach_state.h"
#include "sediment/shields.h"

namespace rivula::levee::breach {

namespace {

constexpr double PIPE_Q_MIN = 0.0001;
constexpr double PIPE_SED_MIN = 0.00001;
constexpr double SHIELDS_TO_CRITICAL = 0.0032787;
constexpr double MAX_CONC_LIMIT = 0.55;

// The pipe has become an open channel of length lp ending at the pipe outlet.
void end_piping(BreachState& b, int l, int d, double lp) {
    b.BREACH_PIPE_PHASE(l, d) = 0;
    b.BREACH_CHANNEL_PHASE(l, d) = 1;
    b.BREACH_CHANNEL_LENGTH(l, d) = lp;
    b.BREACH_TOE_ELEV(l, d) = b.BREACH_PIPE_EXIT_ELEV(l, d);
}

// The embankment volume above the pipe that must erode before the roof falls.
float roof_volume(const BreachState& b, int l, int d, double Z, double crest, double lp, double W) {
    // Protects the division by lp below.
    if (!(lp > 0.0)) return 0.0f;
    const double e = b.BREACH_PIPE_EXIT_ELEV(l, d);
    const double su = b.BREACH_SLOPE_UP(l, d);
    const double s = su + b.BREACH_SLOPE_DOWN(l, d);
    const double x = Z - e;
    const double h = b.BREACH_DEPTH(l, d);
    // Cross-section areas, multiplied by the width at the end: a1 is the embankment above the exit
    // elevation, a2 the wedge under the sloping pipe, a3 the pipe itself. Slopes that sum to 4, a
    // height of 10 ft and a crest of 12 ft give a1 = 320 ft2.
    const double a1 = (0.5 * s * (crest - e) + b.BREACH_CREST_WIDTH(l, d)) * (crest - e);
    // The clamp keeps asin defined if rounding carries the ratio past 1.
    const double a2 = (0.5 * su * x + 0.5 * std::cos(std::asin(std::clamp(x / lp, -1.0, 1.0))) * lp) * x;
    const double a3 = 0.5 * h * (2.0 * lp - h * s);
    return static_cast<float>(std::max(0.0, (a1 - a2 - a3) * W));
}

}  // namespace

void PIPEFAILURE(BreachState& b, BreachTransport& transport, BreachStep& step, double& Z, double h_up, double crest,
                 double ground, double h_dn, double& C, double dt, int l, int d, double& W) {
    // h keeps the depth at entry, even after the table value is changed further down.
    const double h = b.BREACH_DEPTH(l, d);
    const double p = b.BREACH_POROSITY(l, d);
    const double cw = b.BREACH_CREST_WIDTH(l, d);
    const float n = b.BREACH_PIPE_MANNING_N(l, d);
    const float d50 = b.BREACH_D50(l, d);
    step.pipe_area = W * h;
    const double crown = std::min(Z + h, crest);
    step.pipe_sed_q = 0.0;
    // 2. pipe length and slope
    const double exit = b.BREACH_PIPE_EXIT_ELEV(l, d);
    // Horizontal distance from entrance to exit: slopes of 2 and 3, crest at 20, bottom at 12,
    // exit at 10 and a crest width of 10 give 16 + 30 + 10 = 56 ft. The sloping length is then
    // about 56.04 ft.
    double x = b.BREACH_SLOPE_UP(l, d) * (crest - Z) + b.BREACH_SLOPE_DOWN(l, d) * (crest - exit);
    if (cw > 0.0) x += cw;
    const double lp = std::sqrt(x * x + (Z - exit) * (Z - exit));
    const double S = lp > 0.0 ? (Z - exit) / lp : 0.0;
    // 3. head on the pipe: against the tailwater once it stands above the pipe's middle
    const double hd = (h_dn > crown || h_dn > (Z + crown) / 2.0) ? h_up - h_dn : h_up - Z;
    // 4. entrance weir, pipe flow, or weir flow through a failing roof
    double q = 0.0;
    const bool roof_failing = b.BREACH_ROOF_FAILING(l, d) == 1;
    // With a pipe 2 ft high, a head below 3 ft enters as over a weir, and from 3 ft on the pipe
    // flows under pressure. The walls are vertical, so the weir's sloped part is zero.
    if (!roof_failing && hd < 1.5 * h) {
        q = std::max(0.0, BREACHWEIR(hd, W, 0.0f, cw, b.BREACH_WEIR_COEF(l, d)));
    } else if (!roof_failing) {
        q = pipe_discharge(W, h, lp, hd, d50);
    } else {
        q = BREACHWEIR(hd, W, 0.0f, cw, b.BREACH_WEIR_COEF(l, d));
    }
    step.pipe_q = q;
    // The small flow has already been stored in the step, but it moves no sediment and leaves pipe
    // and roof unchanged.
    if (std::abs(q) <= PIPE_Q_MIN) return;
    // 6. tailwater
    const double y_up = std::max(0.0001, std::min(h_up, crest) - Z);
    step.pipe_submergence = pipe_submergence((h_dn - Z) / y_up);
    q *= step.pipe_submergence;
    step.pipe_q = q;
    // 7. flow in the pipe; a pipe without fall carries its critical depth
    double y = 0.6667 * hd;
    const double k1 = (1.486 / n) * std::sqrt(std::max(S, 0.0));
    // Manning's equation for a wide section, solved for depth; the smaller of this and the
    // critical depth is used. A result above the pipe height is replaced by two thirds of that
    // height.
    if (S > 0.0 && W > 0.0) y = std::min(y, std::pow(q / (k1 * W), 0.6));
    if (y > h) y = 0.6667 * h;
    b.BREACH_FLOW_DEPTH(l, d) = y;
    double vs = 0.0;
    bool eroded_pipe = false;
    if (y > 0.0 && W > 0.0) {
        const double a = W * y;
        step.pipe_area = a;
        const double per = W + 2.0 * y;
        const double r = a / per;
        const double v = q / a;
        // The friction slope takes over where it exceeds the pipe's fall, so a level pipe with
        // moving water still has a slope to carry sediment.
        const double sf = std::max(S, (n * n / std::pow(r, 0.3333)) * v * v / (64.4 * r));
        // 8. transport
        const float shields = sf > 0.0 ? std::max(0.0f, sediment::SHIELDS(r, sf, d50, 1)) : 0.0f;
        BreachTransportCall call;
        call.grid = b.BREACH_LEVEE_GRID(l);
        call.manning_n = n;
        call.velocity = v;
        // The transport call gets the hydraulic radius as depth and the wetted perimeter as width.
        // Their product is still the flow area, and the bed is in effect the whole wetted wall.
        call.depth = r;
        call.width = per;
        call.slope = sf;
        // The table holds the fifth root of the gradation, so it is raised back here.
        call.gradation = std::pow(b.BREACH_GRADATION_ROOT(l, d), 5.0f);
        call.d50 = d50;
        call.critical = static_cast<float>(SHIELDS_TO_CRITICAL * shields * d50);
        double qs = transport.capacity(call);
        // This also skips the roof test, so a roof does not start to fail in a step without
        // sediment.
        if (qs <= PIPE_SED_MIN) {
            step.pipe_sed_q = 0.0;
            return;
        }
        // 10. concentration
        if (q > PIPE_SED_MIN) C = qs / (q + qs);
        const double cmax = b.BREACH_MAX_CONC(l, d);
        // Above the side's limit the load is cut back to match the concentration: 100 cfs of water
        // at a limit of 0.2 carries 25 cfs. The upper bound of 0.55 keeps the divisor 1 - C well
        // above 0.
        if (C > cmax) {
            C = std::min(cmax, MAX_CONC_LIMIT);
            qs = q * C / (1.0 - C);
        }
        step.pipe_sed_q = qs;
        if (qs > PIPE_SED_MIN) {
            vs = qs * dt;
            step.step_sed_volume = vs;
            if (!roof_failing) {
                // 12. the pipe grows on its four walls
                eroded_pipe = true;
                b.BREACH_ERODED_SOLIDS_PIPE(l, d) += static_cast<float>(vs);
                // Solids become bulk volume through the porosity, then area through the length: 60
                // ft3 at a porosity of 0.4 is 100 ft3, or 2 ft2 along 50 ft.
                const double dA = vs / (lp * (1.0 - p));
                const double dh = pipe_enlargement(W, h, dA);
                if (dh >= 0.000001) {
                    const double h2 = h + 2.0 * dh;
                    const double hl = step.levee_height;
                    // A pipe that would be taller than the levee has no roof left. Its depth is
                    // set to the levee height, the new area goes into the width, and the breach
                    // continues as a channel.
                    if (h2 > hl) {
                        b.BREACH_DEPTH(l, d) = static_cast<float>(hl);
                        W += dA / hl;
                        b.BREACH_ERODED_VOLUME_CHANNEL(l, d) = b.BREACH_ERODED_SOLIDS_PIPE(l, d);
                        end_piping(b, l, d, lp);
                        return;
                    }
                    // Both side walls, the roof and the floor recede by dh: with 0.1 ft, a pipe 3
                    // ft wide and 2 ft high becomes 3.2 by 2.2 and its bottom drops 0.1 ft.
                    W += 2.0 * dh;
                    Z -= dh;
                    b.BREACH_PIPE_EXIT_ELEV(l, d) -= static_cast<float>(dh);
                    const double cl = b.BREACH_CREST_LENGTH(l, d);
                    // The breach cannot be wider than the crest length, and a pipe that reaches
                    // this width becomes an open channel.
                    if (W > cl) {
                        b.BREACH_DEPTH(l, d) = static_cast<float>(h2);
                        b.BREACH_ERODED_VOLUME_CHANNEL(l, d) = b.BREACH_ERODED_SOLIDS_PIPE(l, d);
                        W = cl;
                        end_piping(b, l, d, lp);
                        return;
                    }
                    b.BREACH_PIPE_EXIT_ELEV(l, d) =
                        static_cast<float>(std::max<double>(b.BREACH_PIPE_EXIT_ELEV(l, d), ground + 1.0));
                    Z = std::max(Z, ground + 1.0);
                    // the pipe holds what has eroded
                    const double vt = b.BREACH_ERODED_SOLIDS_PIPE(l, d) / (1.0 - p);
                    // This reduces to vt / (lp * h2), the width at which the pipe's volume equals
                    // the bulk volume eroded so far: 600 ft3 over 50 ft at a height of 3 ft gives
                    // 4 ft.
                    W = std::max(0.0, W + (vt - h2 * lp * W) / (lp * h2));
                    b.BREACH_DEPTH(l, d) = static_cast<float>(h2);
                    if (W > cl) {
                        W = cl;
                        end_piping(b, l, d, lp);
                        return;
                    }
                    step.pipe_area = h2 * W;
                }
            }
        }
    }
    // 13. roof test: a roof thinner than the pipe starts to fail
    if (!roof_failing) {
        // The roof holds while it is thicker than the pipe is high: 5 ft of roof over a pipe of 4
        // ft stands. The crown is the one from the start of the step.
        if (crest - crown > b.BREACH_DEPTH(l, d)) return;
        b.BREACH_ROOF_FAILING(l, d) = 1;
        // Worked out once, when the failure begins; later steps only subtract from it.
        b.BREACH_ROOF_VOLUME(l, d) = roof_volume(b, l, d, Z, crest, lp, W);
    }
    // 14. the failing roof erodes; the sediment that enlarged the pipe in this
    // step is not counted again
    const double roof_vs = eroded_pipe ? 0.0 : vs;
    b.BREACH_ROOF_VOLUME(l, d) -= static_cast<float>(roof_vs / (1.0 - p));
    if (b.BREACH_ROOF_VOLUME(l, d) <= 0.0f) {
        // Eroded solids as bulk volume, spread over width and length, give the depth with which
        // the open channel begins.
        const double v0 = b.BREACH_ERODED_SOLIDS_PIPE(l, d) / (1.0 - p);
        b.BREACH_ERODED_VOLUME_CHANNEL(l, d) = static_cast<float>(v0);
        if (W > 0.0 && lp > 0.0) b.BREACH_DEPTH(l, d) = static_cast<float>(v0 / (W * lp));
        end_piping(b, l, d, lp);
    }
    b.BREACH_ERODED_SOLIDS_PIPE(l, d) += static_cast<float>(roof_vs);
}

}  // namespace rivula::levee::breach
