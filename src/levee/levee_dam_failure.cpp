/*
 * Does the levee work of one time step: it rates how near the water is to each crest, books the
 * overtopping, and computes the breach discharges. LEVEE_DAM_FAILURE sets the order, and
 * LEVEE_FAILURE_SWITCH chooses between prescribed failures (1) and the erosion model (2). BREACH_Q
 * links one step to the next, since the water surfaces are taken from its old values before it is
 * cleared and filled again.
 */
#include "levee/levee_dam_failure.h"

#include <cmath>

#include "common/directions.h"
#include "levee/levee_breach_flow.h"
#include "levee/levee_breach_model.h"
#include "levee/levee_failure_reports.h"
#include "levee/levfail.h"
#include "model/model.h"

namespace rivula::levee {

namespace {

using records::Layout;
using records::Value;

constexpr int CLASS_MAX = 4;
constexpr double LOGGED_Q_MIN = 0.01;

const Layout& overtopping_header() {
    static const Layout l(R"L(( 2X "THE LEVEE IN GRID ELEMENT AND DIRECTION WAS OVERTOPPED AT TIME:" / ))L");
    return l;
}
const Layout& overtopping_row() { static const Layout l("( 16X, I7, 8X, I5, 17X, F7.2 )"); return l; }

// The deficit classes of every levee cell from both sides of each levee side.
void deficit_classes(Model& m) {
    auto& lv = m.levee;
    const auto& fp = m.floodplain;
    const bool metric = m.units.metric();
    const float tol = m.driver.LEVEE_DEPTH_TOL;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        // The highest class cannot rise further, so such cells are skipped. For the others c
        // refers to the table and carries the class from side to side.
        if (g < 1 || lv.LEVEE_DEFICIT_CLASS(g) >= CLASS_MAX) continue;
        int& c = lv.LEVEE_DEFICIT_CLASS(g);
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            if (lv.LEVEE_SIDE(l, d) != 1) continue;
            const float crest = lv.LEVEE_CREST_ELEV(l, d);
            if (fp.OVR_DEPTH(g) > static_cast<double>(tol)) c = deficit_class(c, crest - fp.OVR_WSE(g), metric, tol);
            const int n = m.grid.NEIGHBOR(g, d);
            if (n != 0 && fp.OVR_DEPTH(n) > static_cast<double>(tol)) {
                c = deficit_class(c, crest - fp.OVR_WSE(n), metric, tol);
            }
        }
    }
}

void log_overtopping(Model& m, int g, int d) {
    auto& lv = m.levee;
    if (lv.LEVEE_OUT_OPEN == 0) {
        m.files.open(LEVEE_OUT_UNIT, "LEVEE.OUT", records::OpenMode::replace);
        if (auto* f = m.files.file(LEVEE_OUT_UNIT)) f->write(overtopping_header(), {});
        lv.LEVEE_OUT_OPEN = 1;
    }
    if (auto* f = m.files.file(LEVEE_OUT_UNIT)) {
        f->write(overtopping_row(), {Value(static_cast<long long>(g)), Value(static_cast<long long>(d)),
                                     Value(m.clock.TIME)});
    }
}

// The overtopping maxima and the first overtopping of each side. The
// element's overtopping of the step is the sum over its sides, in direction
// order (the routing books the sides, each from its own interface).
void overtopping_maxima(Model& m) {
    auto& lv = m.levee;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        if (g < 1) continue;
        // The sum keeps its signs, so inflow over one side can offset outflow over another. The
        // maximum is compared by size but stored with its sign.
        double sum = 0.0;
        for (int d = 1; d <= DIRECTION_COUNT; ++d) sum += lv.LEVEE_OVERTOP_Q_DIR(l, d);
        lv.LEVEE_OVERTOP_Q(l) = sum;
        if (std::fabs(lv.LEVEE_OVERTOP_Q(l)) > std::fabs(lv.LEVEE_OVERTOP_Q_MAX(l))) {
            lv.LEVEE_OVERTOP_Q_MAX(l) = lv.LEVEE_OVERTOP_Q(l);
            lv.LEVEE_OVERTOP_Q_MAX_TIME(l) = m.clock.TIME;
            lv.LEVEE_OVERTOPPED = 1;
            lv.LEVEE_DEFICIT_CLASS(g) = CLASS_MAX;
        }
        if (lv.LEVEE_FAIL_COUNT != 0) continue;  // with prescribed failures no overtopping is logged
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            if (m.grid.NEIGHBOR(g, d) == 0 || lv.LEVEE_OVERTOP_LOGGED(l, d) == 1 || lv.LEVEE_SIDE(l, d) != 1) continue;
            if (!(std::fabs(lv.LEVEE_OVERTOP_Q_DIR(l, d)) > LOGGED_Q_MIN)) continue;
            log_overtopping(m, g, d);
            // Marks the side so that only its first overtopping is written.
            lv.LEVEE_OVERTOP_LOGGED(l, d) = 1;
        }
    }
}

}  // namespace

int deficit_class(int c, float D, bool metric, float depth_tol) {
    const float T3 = metric ? 0.959f : 3.0f;
    const float T2 = metric ? 0.61f : 2.0f;
    const float T1 = metric ? 0.305f : 1.0f;
    // The class can only rise, and one call may pass several steps. In feet, from class 0, a D of
    // 2.5 gives 1, 1.5 gives 2 and 0.5 gives 3; with a tolerance of 0.1, -0.5 gives 3 and then 4.
    // A class of 3 stays 3 when D grows back to 2.5.
    if (D > T3) return c;
    if (c == 0 && D > T2) c = 1;
    if (c <= 1 && D > T1 && D <= T2) c = 2;
    if (c <= 2 && D <= T1) c = 3;
    if (c <= 3 && D < -depth_tol) c = 4;
    return c;
}

void LEVEE_DAM_FAILURE(Model& m) {
    auto& lv = m.levee;
    deficit_classes(m);
    if (lv.LEVEE_FAILURE_SWITCH == 1 && lv.LEVEE_FAIL_COUNT >= 1) LEVFAIL(m);
    overtopping_maxima(m);
    if (lv.LEVEE_FAILURE_SWITCH == 1) failed_side_water_surfaces(m);
    // Has to stay above the clearing of BREACH_Q: after it no side would count as flowing, and
    // each breach without a reservoir cell would fall back on the surfaces of its own two cells.
    if (lv.LEVEE_FAILURE_SWITCH == 2) breach_model_water_surfaces(m);
    lv.BREACH_Q.fill(0.0);  // breach discharges start each step at 0 (the table exists with a failure switch)
    lv.LEVEE_BREACH_TOTAL_Q.fill(0.0);
    if (lv.LEVEE_FAILURE_SWITCH == 1) prescribed_breach_flow(m);
    if (lv.LEVEE_FAILURE_SWITCH == 2) breach_model_flow(m);
}

}  // namespace rivula::levee
