// Stability of a channel element after the continuity of a step: CHAN_STA
// tests the relative depth change (code 97) and the Courant condition (code
// 98) and adapts the element's Courant coefficient, its Manning n and its
// time-step limit; VOLUME_EVACCH fails an element whose volume would turn
// negative (code 98) and makes it rougher and harder to drain.
#include <algorithm>
#include <cmath>

#include "channel/routing.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

// Switching the depth-change test off does not spare a natural section that would empty; CHAN_STA
// still fails it.
constexpr float TOL_ON = 0.001f;          // a depth tolerance at or below this: no depth-change test
constexpr float BAND_1_FT = 10.0f, BAND_2_FT = 20.0f;
constexpr float BAND_1_M = 3.0f, BAND_2_M = 6.0f;
constexpr float FROUDE_LOW = 0.2f, FROUDE_HIGH = 2.0f;
constexpr float MUD_CONC_WAVE = 0.3f;
constexpr float SLOW_WAVE_FT = 1.0f, SLOW_WAVE_M = 0.3f;
// A stored coefficient at or below the first value counts as not set, and CHAN_STA uses the second
// instead.
constexpr float COEF_UNSET = 0.001f, COEF_DEFAULT = 0.6f;
constexpr float N_RELAX = 0.00005f;
constexpr float COEF_GROWTH = 0.0001f, COEF_ABOVE_NUMBER = 0.05f, COEF_CAP = 1.0f, COEF_RESET = 0.9f;
constexpr float FROUDE_LIMIT_OFF = 0.01f;
constexpr float FROUDE_DEPTH_FT = 2.0f, FROUDE_DEPTH_M = 0.667f;
constexpr float N_STEP_MIN = 0.00001f, N_LIMIT = 0.2f, N_LOWER = 0.0005f;
// A MANNING_N_ADJUST at or below this leaves n alone after a Courant failure; the failure itself
// is still reported.
constexpr float MANNING_ADJUST_OFF = -98.0f;

// The holds tests come before each read, so a grid element outside the structure tables is simply
// no structure node. CHAN_STA exempts structure nodes from both tests.
bool structure_node(const Model& m, int g) {
    if (m.control.HYDSTR_SWITCH != 1) return false;
    const StructureState& s = m.structures;
    return s.HYDSTR_CELL_KIND.holds(g) && s.HYDSTR_CELL_KIND(g) == 2 && s.HYDSTR_OF_CELL.holds(g) &&
           s.HYDSTR_OF_CELL(g) > 0;
}

// The depth tolerance of an element of depth d.
double adjusted_tolerance(float tol, double d, bool metric) {
    const double b1 = metric ? BAND_1_M : BAND_1_FT;
    const double b2 = metric ? BAND_2_M : BAND_2_FT;
    // Deeper water gets a tighter relative tolerance. With tol 0.2 in English units, 5 ft keeps
    // 0.2, 12 ft gets 0.133 and 25 ft gets 0.1; exactly 10 or 20 ft falls in the middle band.
    if (d < b1) return tol;
    if (d <= b2) return tol / 1.5f;
    return tol / 2.0f;
}

// Predicted depth change of element e; `fails` when a natural section would empty.
double depth_change(const ChannelState& ch, int e, bool& fails, bool& untested) {
    const double d = ch.CHAN_DEPTH(e);
    const double dV = ch.CHAN_VOLUME_CHANGE(e);
    const double V = ch.CHAN_VOLUME(e) + dV;
    const double L = ch.CHAN_LENGTH(e);
    switch (ch.CHAN_SHAPE(e)) {
        case SHAPE_RECTANGLE: {
            // The change keeps its sign, so falling water is tested too. A volume change of 400
            // over length 100 and width 20 gives 0.2.
            const double plan = L * static_cast<double>(ch.CHAN_WIDTH(e));
            return plan > 0.0 ? dV / plan : 0.0;
        }
        case SHAPE_TRAPEZOID: {
            // CHAN_AREA_COEF and CHAN_AREA_EXP hold the two side slopes of a trapezoid. The top
            // width at the present depth is used for the whole change: width 10, slopes 2 and 2
            // and depth 3 give 22.
            const double top = static_cast<double>(ch.CHAN_WIDTH(e)) +
                               static_cast<double>(ch.CHAN_AREA_COEF(e) + ch.CHAN_AREA_EXP(e)) * d;
            return top * L > 0.0 ? dV / (top * L) : 0.0;
        }
        case SHAPE_POWER_LAW: {
            // No depth can be found for an empty section, so CHAN_STA leaves without either test.
            // Otherwise only a rise counts, as a fall is cut to 0.
            if (V <= 0.0) {
                untested = true;
                return 0.0;
            }
            const VolumeGeometry g = depth_from_volume(ch, e, V, false);
            return std::max(0.0, g.depth - d);
        }
        case SHAPE_NATURAL: {
            // Unlike the power-law section, an emptied natural section is a failure, with code 97.
            if (V <= 0.0) {
                fails = true;
                return 0.0;
            }
            return std::max(0.0, XAREA(ch, e, V).depth - d);
        }
        default: return 0.0;
    }
}

void raise_n_max(ChannelState& ch, int e, double n, double time) {
    // The strict comparison keeps the time at which the maximum was first reached.
    if (n > ch.CHAN_MANNING_N_MAX(e)) {
        ch.CHAN_MANNING_N_MAX(e) = n;
        ch.CHAN_MANNING_N_MAX_TIME(e) = time;
    }
}

// Roughness added after a Courant failure, by the number of consecutive failures.
float courant_n_step(int k) {
    // Counts 1 to 3, 7 and 21 add nothing. Counts 4 to 6 add 0.0015 together and 8 to 20 add
    // 0.0013, before the limit in courant_failed.
    if (k < 4 || k == 7 || k == 21) return 0.0f;
    if (k <= 6) return 0.0005f;
    if (k <= 20) return 0.0001f;
    return 0.00005f;
}

// Passed Courant test: n relaxes, the coefficient grows, supercritical statistics, Froude limit.
void courant_passed(Model& m, int g, int e, float froude) {
    ChannelState& ch = m.channel;
    const double nf = static_cast<float>(ch.CHAN_MANNING_N_ORIG(e));
    float n = ch.CHAN_MANNING_N(e);
    // Each passed test takes back 0.00005 but never goes below the original n. From 0.036 to 0.035
    // takes about 20 passes.
    if (nf < n) n = static_cast<float>(std::max(nf, static_cast<double>(n - N_RELAX)));
    ch.CHAN_MANNING_N(e) = n;

    const float ce = ch.CHAN_COURANT_COEF(e);
    const float grown = std::min(ce + COEF_GROWTH, m.control.CHAN_COURANT_NUMBER + COEF_ABOVE_NUMBER);
    // Growth ends 0.05 above the run's Courant number. If that lies above 1, a coefficient passing
    // 1 drops back to 0.9 and climbs again.
    ch.CHAN_COURANT_COEF(e) = grown <= COEF_CAP ? grown : COEF_RESET;

    const double d = ch.CHAN_DEPTH(e);
    const double hdm = m.driver.HYDRAULIC_DEPTH_MIN;
    if (froude >= 1.0f && d > hdm) {
        ++ch.CHAN_SUPERCRITICAL_STEPS(e);
        if (froude > ch.CHAN_MAX_FROUDE(e)) {
            ch.CHAN_MAX_FROUDE(e) = froude;
            ch.CHAN_MAX_FROUDE_TIME(e) = m.clock.TIME;
            ch.CHAN_MAX_FROUDE_DEPTH(e) = d;
            ch.CHAN_SUPERCRITICAL_FLAG = 1;
        }
    }
    const float fl = ch.CHAN_FROUDE_LIMIT.holds(e) ? ch.CHAN_FROUDE_LIMIT(e) : 0.0f;
    if (structure_node(m, g) || fl <= FROUDE_LIMIT_OFF) return;

    // Froude limit: a supercritical element is made rougher, a calm one smoother.
    const double deep = m.units.metric() ? FROUDE_DEPTH_M : FROUDE_DEPTH_FT;
    double dn = 0.0;
    // The nf test also guards the division below.
    if (d > deep && nf > 0.0) {
        const double r = (static_cast<double>(n) - nf) / nf;
        // This is one value for the whole network, so it holds the ratio of the last element that
        // came here.
        ch.CHAN_N_CHANGE_RATIO = static_cast<float>(r);
        if (froude > fl) {
            // The rougher the element already is, the smaller the step. With nf 0.04 and n 0.05
            // the ratio is 0.25 and the step 0.0001, of which the relaxation above has already
            // taken back half.
            if (r < 0.2) dn = 0.0002f;
            else if (r < 0.5) dn = 0.0001f;
            else if (r < 1.0) dn = 0.00002f;
            else if (r < 2.0) dn = 0.000002f;
        } else if (static_cast<double>(n) > nf && ch.CHAN_FAIL_REPEATS.holds(g) && ch.CHAN_FAIL_REPEATS(g) < 2) {
            // Smoothing waits until the cell's repeat counter is below 2, so an element whose step
            // is being repeated keeps its added roughness.
            dn = -static_cast<double>(N_LOWER);
        }
    }
    if (std::abs(dn) > static_cast<double>(N_STEP_MIN) && n < N_LIMIT) {
        const double n2 = static_cast<double>(n) + dn;
        raise_n_max(ch, e, n2, m.clock.TIME);
        // The original n is the floor: 0.0352 lowered by 0.0005 would be 0.0347 and becomes 0.035
        // again.
        ch.CHAN_MANNING_N(e) = static_cast<float>(std::max(nf, n2));
    }
}

void courant_failed(Model& m, int g, int e) {
    ChannelState& ch = m.channel;
    m.driver.CHAN_FAILED_CELL = g;
    ++ch.CHAN_COURANT_FAILS(e);
    m.driver.CHAN_STABILITY_CODE = 98.0f;
    // The cell, counter and code are set before this exit, so the driver sees the failure even
    // when n is not adjusted.
    if (m.control.MANNING_N_ADJUST <= MANNING_ADJUST_OFF) return;
    const int k = ch.CHAN_FAIL_REPEATS.holds(g) ? ch.CHAN_FAIL_REPEATS(g) : 1;
    const double nf = static_cast<float>(ch.CHAN_MANNING_N_ORIG(e));
    // Twice the original n is the ceiling, and it also pulls down an n that VOLUME_EVACCH raised
    // beyond it.
    const double n = std::min(2.0 * nf, static_cast<double>(ch.CHAN_MANNING_N(e) + courant_n_step(k)));
    ch.CHAN_MANNING_N(e) = static_cast<float>(n);
    raise_n_max(ch, e, n, m.clock.TIME);
}

}  // namespace

// Works on the predicted state: CHAN_VOLUME_CHANGE and CHAN_VELOCITY must be final for this step,
// while depth and volume are still the old ones. Since a Courant failure returns false, a caller
// must also look at CHAN_STABILITY_CODE.
bool CHAN_STA(Model& m, int g, int e) {
    ChannelState& ch = m.channel;
    const bool metric = m.units.metric();
    const float tol = m.control.CHAN_DEPTH_TOL;
    const double d = ch.CHAN_DEPTH(e);
    if (structure_node(m, g)) return false;

    bool empties = false, untested = false;
    const double dd = depth_change(ch, e, empties, untested);
    if (untested) return false;
    const bool depth_test = tol > TOL_ON;
    // A dry element has no relative change and skips this test. With tolerance 0.2, a rise of 0.5
    // on a depth of 2 is 0.25 and fails.
    if (empties || (depth_test && d > 0.0 && std::abs(dd) / d > adjusted_tolerance(tol, d, metric))) {
        m.driver.CHAN_FAILED_CELL = g;
        m.driver.CHAN_STABILITY_CODE = 97.0f;
        ++ch.CHAN_DEPTH_FAILS(e);
        return true;
    }

    const auto h = static_cast<float>(d + dd);
    // Leaving here keeps the root and the division by c valid.
    if (h <= 0.0f) return false;
    const double c = std::sqrt(m.units.GRAVITY * static_cast<double>(h));
    const double u = std::abs(ch.CHAN_VELOCITY(e));
    const auto froude = static_cast<float>(u / c);
    double s = u;
    const bool thick_mud = m.control.MUD == 1 && ch.CHAN_SED_CONC.holds(e) &&
                           ch.CHAN_SED_CONC(e) > static_cast<double>(MUD_CONC_WAVE);
    // The wave speed is added only for Froude numbers from 0.2 to 2 outside thick mud; elsewhere
    // the flow velocity alone counts. At 4 ft and 5 ft/s, c is 11.34, the Froude number 0.44 and s
    // 16.34.
    if (!thick_mud && froude >= FROUDE_LOW && froude <= FROUDE_HIGH) s = c + u;
    const double slow = metric ? SLOW_WAVE_M : SLOW_WAVE_FT;
    // Shallow or slow elements keep their former CHAN_DT_LIMIT, and neither n nor the coefficient
    // is adapted.
    if (static_cast<double>(h) <= static_cast<double>(m.driver.HYDRAULIC_DEPTH_MIN) || s <= slow) return false;

    const float ce = ch.CHAN_COURANT_COEF(e);
    const double coef = ce <= COEF_UNSET ? static_cast<double>(COEF_DEFAULT) : static_cast<double>(ce);
    // Length 100, coefficient 0.6 and s 16.34 allow a step of 3.67 s; a DT equal to the limit
    // passes.
    ch.CHAN_DT_LIMIT(e) = static_cast<double>(ch.CHAN_LENGTH(e)) * coef / s;
    if (m.clock.DT <= ch.CHAN_DT_LIMIT(e)) {
        courant_passed(m, g, e, froude);
    } else {
        courant_failed(m, g, e);
    }
    return false;
}

void VOLUME_EVACCH(Model& m, int e) {
    ChannelState& ch = m.channel;
    const double hdm = m.driver.HYDRAULIC_DEPTH_MIN;
    m.driver.CHAN_STABILITY_CODE = 98.0f;
    m.driver.CHAN_FAILED_CELL = ch.CHAN_GRID_ELEMENT(e);
    if (ch.CHAN_DEPTH(e) > 5.0 * hdm) {
        float n = ch.CHAN_MANNING_N(e);
        // The magnitude grows by 0.005 up to 0.2 and the sign is put back, so -0.04 becomes
        // -0.045.
        const float magnitude = std::min(std::abs(n) + 0.005f, 0.2f);
        ch.CHAN_MANNING_N(e) = n < 0.0f ? -magnitude : magnitude;
    }
    double mf = ch.CHAN_MIN_FLOW_DEPTH(e);
    // The flag lets this lift to at least HYDRAULIC_DEPTH_MIN happen once per element.
    if (ch.CHAN_MIN_DEPTH_RAISED(e) == 0 && ch.CHAN_DEPTH(e) <= hdm) {
        ch.CHAN_MIN_DEPTH_RAISED(e) = 1;
        mf = std::max(hdm, mf);
    }
    // Starting at HYDRAULIC_DEPTH_MIN, six evacuations reach the ceiling: 1.5, 2, 2.5, 3, 3.5 and
    // 4 times that depth.
    ch.CHAN_MIN_FLOW_DEPTH(e) = std::min(4.0 * hdm, mf + 0.5 * hdm);
    ch.CHAN_EVACUATED_FLAG = 1;
    ++ch.CHAN_EVACUATIONS(e);
}

}  // namespace rivula::channel
