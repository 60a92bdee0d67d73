/*
 * Advances the breach of one levee side (l, d) by one time step. BREACH brings metric values to
 * feet and cfs, has BREACHINITIAL set the starting geometry once, runs the pipe stage ahead of the
 * open-channel stage and the collapse check, then sums what the stages left in a BreachStep.
 * Whatever must last between steps lives in BreachState, while the caller's BreachSideFlow carries
 * elevation, width and flows in and out.
 */
#include "levee/breach/breach.h"

#include <cmath>

#include "levee/breach/breachweir.h"
#include "model/breach_state.h"

namespace rivula::levee::breach {

namespace {

constexpr double BREACH_LENGTH_FACTOR = 3.281;
// Cube of the length factor; the area factor is its rounded square, so the three have to change
// together.
constexpr double BREACH_Q_FACTOR = 35.3198;
constexpr double BREACH_AREA_FACTOR = 10.765;
constexpr double BREACH_Q_MIN = 0.00099;
constexpr double OVERTOP_CHANNEL_Q = 0.01;
constexpr double PIPE_START_ELEV = 0.01;

// The last ten upstream levels of an open breach, and their mean.
double mean_upstream(BreachState& b, int l, int d, double h_up) {
    // Runs upward from the oldest slot, so a level is copied before it is overwritten; the reverse
    // order would spread the newest value over all slots.
    for (int k = 1; k < BREACH_WSE_HISTORY_SLOTS; ++k) b.BREACH_WSE_HISTORY(l, d, k) = b.BREACH_WSE_HISTORY(l, d, k + 1);
    b.BREACH_WSE_HISTORY(l, d, BREACH_WSE_HISTORY_SLOTS) = h_up;
    double sum = 0.0;
    for (int k = 1; k <= BREACH_WSE_HISTORY_SLOTS; ++k) sum += b.BREACH_WSE_HISTORY(l, d, k);
    return sum / BREACH_WSE_HISTORY_SLOTS;
}

// A metric side's values in feet and cfs (factor > 1) or back (factor < 1).
void convert_side(BreachState& b, BreachSideFlow& s, double& h_up, double& h_dn, double& ground, int l, int d,
                  bool to_english) {
    // The sediment concentration is a ratio of flows and needs no factor, which is why it is
    // absent here.
    const double len = to_english ? BREACH_LENGTH_FACTOR : 1.0 / BREACH_LENGTH_FACTOR;
    const double q = to_english ? BREACH_Q_FACTOR : 1.0 / BREACH_Q_FACTOR;
    const double a = to_english ? BREACH_AREA_FACTOR : 1.0 / BREACH_AREA_FACTOR;
    h_up *= len;
    h_dn *= len;
    ground *= len;
    s.elev *= len;
    s.bottom_width *= len;
    b.BREACH_TOP_WIDTH(l, d) = static_cast<float>(b.BREACH_TOP_WIDTH(l, d) * len);
    s.q *= q;
    s.overtop_q *= q;
    s.sed_q *= q;
    s.area *= a;
}

}  // namespace

void BREACHINITIAL(BreachState& b, double& Z, double ground, double crest, int l, int d, double& W) {
    const double h0 = b.BREACH_INITIAL_DEPTH;
    const double p = b.BREACH_POROSITY(l, d);
    b.BREACH_SIDE_SLOPE(l, d) = 0.0f;
    b.BREACH_COLLAPSE_VOLUME(l, d) = 0.0f;
    b.BREACH_DEPTH(l, d) = static_cast<float>(h0);
    W = b.BREACH_WIDTH_DEPTH_RATIO(l, d) * h0;
    b.BREACH_TOE_ELEV(l, d) = ground;
    if (b.BREACH_PIPE_ELEV(l, d) <= 0.0f) Z = crest;
    if (b.BREACH_PIPE_ELEV(l, d) > PIPE_START_ELEV) {
        const double exit = ground - Z < 0.5 ? ground + 0.1 : ground;
        b.BREACH_PIPE_EXIT_ELEV(l, d) = static_cast<float>(exit);
        // Horizontal run of the pipe, then its sloping length. With slopes 2 and 2, crest 10, Z 4,
        // exit 1 and crest width 8, x = 12 + 18 + 8 = 38 and the length is sqrt(38² + 3²) = 38.1
        // ft.
        double x = b.BREACH_SLOPE_UP(l, d) * (crest - Z) + b.BREACH_SLOPE_DOWN(l, d) * (crest - exit);
        if (b.BREACH_CREST_WIDTH(l, d) > 0.0) x += b.BREACH_CREST_WIDTH(l, d);
        const double length = std::sqrt(x * x + (Z - exit) * (Z - exit));
        b.BREACH_PIPE_PHASE(l, d) = 1;
        b.BREACH_CHANNEL_PHASE(l, d) = 0;
        b.BREACH_ROOF_FAILING(l, d) = 0;
        b.BREACH_ERODED_SOLIDS_PIPE(l, d) = static_cast<float>(length * h0 * W * (1.0 - p));
    } else {
        b.BREACH_PIPE_PHASE(l, d) = 0;
        b.BREACH_ERODED_VOLUME_CHANNEL(l, d) = static_cast<float>(h0 * b.BREACH_CREST_WIDTH(l, d) * W * (1.0 - p));
    }
    // Shape 1 is the rectangle; carry_away changes it to 2, the trapezoid, once the slumped
    // material is gone.
    b.BREACH_SECTION_SHAPE(l, d) = 1;
}

void BREACH(BreachState& b, BreachTransport& transport, double dt, double h_up, double h_dn, BreachSideFlow& s,
            bool metric, int l, int d) {
    const double crest = b.LEVEE_BREACH_CREST(l, d);
    double ground = b.LEVEE_GROUND_ELEV(b.BREACH_LEVEE_GRID(l));
    // Averaged before the conversion, so the history stays in project units.
    if (b.BREACH_CHANNEL_PHASE(l, d) > 0) h_up = mean_upstream(b, l, d, h_up);
    if (metric) convert_side(b, s, h_up, h_dn, ground, l, d, true);
    BreachStep step;
    step.levee_height = crest - ground;
    // Has to follow the conversion, because elevation and bottom width are set here in feet.
    if (b.BREACH_INITIALIZED(l, d) == 0) {
        BREACHINITIAL(b, s.elev, ground, crest, l, d, s.bottom_width);
        s.sed_q = 0.0;
        b.BREACH_INITIALIZED(l, d) = 1;
    }
    s.overtop_q = std::abs(s.overtop_q);
    s.sed_conc = 0.0;
    double channel_sed_q = 0.0;
    if (ground <= h_up) {
        if (s.overtop_q >= OVERTOP_CHANNEL_Q) b.BREACH_CHANNEL_PHASE(l, d) = 1;
        if (b.BREACH_PIPE_PHASE(l, d) == 1) {
            PIPEFAILURE(b, transport, step, s.elev, h_up, crest, ground, h_dn, s.sed_conc, dt, l, d, s.bottom_width);
        }
        if (b.BREACH_CHANNEL_PHASE(l, d) > 0) {
            // h_up goes in by reference and may come back lowered to the level at which the
            // channel started; COLLAPSE then works with that lower level.
            channel_sed_q = BREACH_CHANNEL(b, transport, step, dt, s.elev, ground, crest, h_up, s.overtop_q,
                                           s.bottom_width, h_dn, s.sed_conc, l, d);
        }
        if (b.BREACH_COLLAPSED(l, d) == 0) COLLAPSE(b, s.bottom_width, s.elev, h_up, ground, l, d);
        // Once the open channel carries water the pipe's share is dropped, so the same breach is
        // not counted twice.
        if (step.channel_q > 0.0) {
            step.pipe_q = 0.0;
            step.pipe_sed_q = 0.0;
        }
        const double qs = step.pipe_sed_q + channel_sed_q;
        // The reported discharge is water plus sediment.
        const double q = step.channel_q + step.pipe_q + qs;
        if (b.BREACH_PIPE_PHASE(l, d) == 1) s.area = step.pipe_area;
        if (b.BREACH_CHANNEL_PHASE(l, d) > 0) s.area = b.BREACH_CHANNEL_AREA(l, d);
        s.q = q >= BREACH_Q_MIN ? q : 0.0;
        s.sed_q = qs >= BREACH_Q_MIN ? qs : 0.0;
    }
    // Every path must reach this line: an early return above would leave a metric side in feet and
    // cfs.
    if (metric) convert_side(b, s, h_up, h_dn, ground, l, d, false);
}

}  // namespace rivula::levee::breach
