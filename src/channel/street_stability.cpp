// STR_STA: the stability test of one street element. Every street direction
// that carries flow gives a Courant step limit from its wave speed; a step
// longer than the limit fails with code 98. A stable element's Courant
// coefficient grows slowly, and its n follows the Froude number: raised while
// the flow is at or above the limiting Froude number, lowered again once it
// is clearly subcritical.
//
// The street depth-change tolerance has no source among the project inputs:
// the test is the Courant test alone, and the shared floodplain limit
// DEPTH_CHANGE_LIMIT is left as it is.
#include <algorithm>
#include <cmath>

#include "channel/street.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

constexpr float GRAVITY_STREET_FT = 32.2f;      // ft/s2, the street's own constant
constexpr float GRAVITY_STREET_M = 9.8141f;     // m/s2
constexpr float SUPERCRITICAL_FROUDE = 2.0f;    // above: the wave speed is the velocity alone
constexpr float MUD_CONC_VELOCITY_ONLY = 0.3f;  // mudflow above this concentration: velocity alone
constexpr float WAVE_SPEED_MIN_FT = 0.1f;       // ft/s; a slower direction is not tested
constexpr float WAVE_SPEED_MIN_M = 0.03f;       // m/s
constexpr float STREET_COEF_UNSET = 0.001f;            // a coefficient at or below this counts as 0.6
constexpr float COEF_FALLBACK = 0.6f;
constexpr float STREET_COEF_GROWTH = 0.0001f;
constexpr float COEF_HEADROOM = 0.05f;          // the coefficient grows up to the Courant number + this
constexpr float FROUDE_ADJUST_MIN = 0.01f;      // STRFNO at or below: n is never raised
constexpr float FROUDE_LOWER_N = 0.9f;          // below: a raised n is lowered
constexpr double N_LOWER_STEP = 0.0005;
constexpr float CODE_COURANT = 98.0f;

// Growth of n by its relative rise above the n as read.
double n_growth(float ratio) {
    if (ratio < 0.2f) return static_cast<double>(0.0001f);
    if (ratio < 0.5f) return static_cast<double>(0.00005f);
    if (ratio < 1.0f) return static_cast<double>(0.00001f);
    if (ratio < 2.0f) return static_cast<double>(0.000001f);
    return 0.0;
}

}  // namespace

void STR_STA(Model& m, int cell, int e, int& failed) {
    StreetState& st = m.street;
    const bool entry_failed = failed == 1;
    const auto d1 = static_cast<float>(st.STR_DEPTH(e) + st.STR_DEPTH_CHANGE(e));
    if (d1 <= m.driver.STR_MIN_FLOW_DEPTH) return;

    const bool metric = m.units.metric();
    const float g = metric ? GRAVITY_STREET_M : GRAVITY_STREET_FT;
    const float w_min = metric ? WAVE_SPEED_MIN_M : WAVE_SPEED_MIN_FT;
    const bool mud = m.control.MUD == 1 && !st.STR_SED_CONC.empty();
    const float courant_number = m.control.STR_COURANT_NUMBER;

    for (int j = 1; j <= 8; ++j) {
        if (st.STR_DIR_FLAG(e, j) == 0) continue;
        const double V = st.STR_VELOCITY_DIR(e, j);
        if (V == 0.0) continue;
        const auto v = static_cast<float>(std::abs(V));
        const float c = std::sqrt(g * d1);
        const float F = v / c;
        float w = F <= SUPERCRITICAL_FROUDE ? v + c : v;
        if (mud && st.STR_SED_CONC(e) > MUD_CONC_VELOCITY_ONLY) w = v;
        if (w <= w_min) continue;

        const float coef = st.STR_COURANT_COEF(e);
        const float k = coef <= STREET_COEF_UNSET ? COEF_FALLBACK : coef;
        st.STR_DT_LIMIT(e) = static_cast<double>(k * m.grid.CELL_SIZE / w);

        // The Courant test (the depth-change test has no tolerance: see above).
        if (m.clock.DT > st.STR_DT_LIMIT(e)) {
            m.driver.STR_STABILITY_CODE = CODE_COURANT;
            m.driver.STR_FAILED_CELL = cell;
            ++st.STR_COURANT_FAILS(e);
            failed = 1;
            return;
        }
        st.STR_COURANT_COEF(e) = std::min({1.0f, courant_number + COEF_HEADROOM, coef + STREET_COEF_GROWTH});
        if (entry_failed) return;

        // Froude adjustment of n.
        const double n_orig = st.STR_MANNING_N_ORIG(e);
        if (m.street.STRFNO > FROUDE_ADJUST_MIN && F >= m.street.STRFNO && n_orig > 0.0) {
            const auto ratio = static_cast<float>((st.STR_MANNING_N(e) - n_orig) / n_orig);
            st.STR_MANNING_N(e) += n_growth(ratio);
            if (st.STR_MANNING_N(e) > st.STR_MANNING_N_MAX(e)) {
                st.STR_MANNING_N_MAX(e) = st.STR_MANNING_N(e);
                st.STR_MANNING_N_MAX_TIME(e) = m.clock.TIME;
            }
        }
        if (F < FROUDE_LOWER_N && st.STR_MANNING_N(e) > n_orig) st.STR_MANNING_N(e) -= N_LOWER_STEP;
    }
}

}  // namespace rivula::channel
