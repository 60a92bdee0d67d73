/*
 * Computes the discharge through prescribed levee breaches and passes the results to the reports.
 * failed_side_water_surfaces leaves mean surfaces per breach in the model, and
 * prescribed_breach_flow reads them, so the means have to be formed first. For each failed side it
 * finds the levee side that holds the failure data, applies a weir formula there, limits and
 * smooths the result, and may widen the breach through LEVEXTENDFAIL. The submergence factor and
 * the discharge history persist in m.levee between steps, so each result depends on earlier ones.
 * The reports run last, on the updated values.
 */
#include "levee/levee_breach_flow.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/directions.h"
#include "levee/levee_failure_reports.h"
#include "levee/levee_weir.h"
#include "levee/levfail.h"
#include "model/model.h"

namespace rivula::levee {

namespace {

// Both the column offset in history_of and the length walked by smoothed_breach_q come from this
// number, so the history table must provide this many columns for each direction.
constexpr int HISTORY_SLOTS = 50;
constexpr double SMALL_Q = 0.01;               // cfs or cms
constexpr double SMALL_WIDTH = 0.01;           // ft or m
constexpr float SUBMERGED_RATIO = 0.78f;
constexpr float FACTOR_STEP_DOWN = 0.001f;
constexpr float FACTOR_STEP_UP = 0.0015f;
constexpr float FACTOR_RECOVERED = 0.99f;
constexpr float FACTOR_MIN = 0.1f;

// The levee element whose grid element started the breach of element l (l itself before any is known).
int breach_key(const Model& m, int l) {
    const int g = m.levee.LEVEE_FAIL_GRID(l);
    if (g > 0 && m.levee.LEVEE_OF_CELL.holds(g) && m.levee.LEVEE_OF_CELL(g) > 0) return m.levee.LEVEE_OF_CELL(g);
    return l;
}

// k is the levee element and d the direction whose failure data apply; source is the grid element
// of k, whose surface area limits the volume. k = 0 means that no side governs.
struct BreachSide {
    int k = 0, d = 0, source = 0;
};

// The side whose failure data govern the flow through side (l, d) of grid element g to n.
BreachSide breach_owner(const Model& m, int l, int d, int n) {
    const auto& lv = m.levee;
    // The element's own failure data come first. Otherwise the neighbour's are used, if it is a
    // levee element too, seen from its side in the opposite direction.
    if (lv.LEVEE_FAIL_DIR(l, d) > 0) return {l, d, lv.LEVEE_GRID(l)};
    const int kn = lv.LEVEE_OF_CELL(n);
    const int e = opposite_direction(d);
    if (kn > 0 && lv.LEVEE_FAIL_DIR(kn, e) >= 1) return {kn, e, n};
    return {};
}

// Slots are 1-based and lie side by side in row k: direction 3 starts at column 101 and ends at
// 150. The caller walks them through a plain pointer, so a row must be contiguous.
double* history_of(Model& m, int k, int d) {
    return &m.levee.LEVEE_BREACH_Q_HISTORY(k, (d - 1) * HISTORY_SLOTS + 1);
}

// The weir discharge through breach side b with the water surfaces up and down.
void breach_discharge(Model& m, const BreachSide& b, double up, double down) {
    auto& lv = m.levee;
    const double E = lv.LEVEE_BREACH_ELEV(b.k, b.d);
    double H = up - E;
    double S = 0.0;
    if (H > 0.0) {
        // With the breach bottom at 100, up at 104 and down at 103, H is 4 and S is 0.75. S turns
        // negative when the lower surface is below the bottom, which counts as not submerged;
        // without head it stays 0.
        S = (down - E) / H;
    } else {
        H = 0.0;
    }
    if (lv.LEVEE_SIDE_FAILED(b.k, b.d) == 0) return;
    // The first step that finds S below 1 only sets the flag and returns, so discharge through
    // this side begins with a later call.
    if (lv.LEVEE_SIDE_FAILED(b.k, b.d) == 1 && lv.LEVEE_SIDE_STANDING(b.k, b.d) == 0 && S < 1.0) {
        lv.LEVEE_SIDE_STANDING(b.k, b.d) = 1;
        return;
    }
    const auto tol = static_cast<double>(m.driver.LEVEE_DEPTH_TOL);
    if (H <= tol) return;
    const double C = weir_coefficient(H, lv.LEVEE_WEIR_TABLE_HEAD, lv.LEVEE_DROWNED_HEAD, m.units.metric());
    lv.LEVEE_WEIR_COEF(b.k) = C;
    // The factor is stored per levee element, not per side, so breached sides of the same element
    // advance one common value.
    const float F = breach_submergence_factor(lv.LEVEE_WEIR_FACTOR(b.k), S);
    lv.LEVEE_WEIR_FACTOR(b.k) = F;
    const double Q = std::pow(H, 1.5) * lv.LEVEE_BREACH_WIDTH(b.k, b.d) * C * static_cast<double>(F);
    // the water above the breach bottom (less the depth tolerance) bounds the step's volume
    const double available = std::max(0.0, (H - tol) * m.floodplain.OVR_SURFACE_AREA(b.source));
    const double dt = m.clock.DT;
    double q = Q;
    // With H - tol = 1.9 and an area of 10000, 19000 is available. A Q of 3000 over a step of 10
    // would take 30000, so q is cut to 1900 and the volume grows by 19000.
    if (available <= Q * dt) {
        q = available / dt;
        lv.DAMBREACH_VOLUME += available;
    } else {
        lv.DAMBREACH_VOLUME += Q * dt;
    }
    // Only the smoothed total is stored for the side; the volume above was counted from the
    // limited discharge before smoothing.
    lv.LEVEE_BREACH_TOTAL_Q(b.k, b.d) = smoothed_breach_q(history_of(m, b.k, b.d), q, lv.LEVEE_BREACH_Q_AVG(b.k, b.d));
    open_dambreach_volume(m);
    if (lv.LEVEE_SIDE_FAILED(b.k, b.d) != 1) return;
    if (lv.LEVEE_FAIL_VRATE(b.k, b.d) > 0.0f) {
        // A side length that is still practically zero is first set to the flow width of the grid
        // element's side, so that LEVEXTENDFAIL does not start from an empty length.
        if (lv.LEVEE_FAIL_SIDE_LENGTH(b.k, b.d) < static_cast<float>(SMALL_WIDTH)) {
            lv.LEVEE_FAIL_SIDE_LENGTH(b.k, b.d) =
                static_cast<float>(m.floodplain.OVR_FLOW_WIDTH_DIR(lv.LEVEE_GRID(b.k), b.d));
        }
        LEVEXTENDFAIL(m, b.k, b.d);
    }
    if (lv.LEVEE_FAIL_VRATE(b.k, b.d) <= 0.0f) lv.BREACH_Q(b.k, b.d) = 0.0;
}


// Visits every failed side that has not collapsed and has a neighbour: f(l, d, g, n).
template <class F>
void for_failed_sides(const Model& m, F&& f) {
    const auto& lv = m.levee;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        if (g < 1) continue;
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            if (lv.LEVEE_FAIL_SIDE(l, d) != 1 || lv.LEVEE_SIDE_FAILED(l, d) != 1 || lv.LEVEE_SIDE_COLLAPSED(l, d) != 0) continue;
            const int n = m.grid.NEIGHBOR(g, d);
            if (n != 0) f(l, d, g, n);
        }
    }
}

constexpr float HDF5_NO_VALUE = -999.0f;

// Every "LEVEE.HDF5" slot without a value (one parallel loop per buffer, each element its own 8 slots).
void clear_hdf5_buffers(Model& m) {
    // Clearing before each refill keeps values of an earlier output time from staying in slots
    // whose side is not visited this time.
    auto& lv = m.levee;
    const int n = lv.LEVEE_COUNT;
    for (auto* t : {&lv.LEVEE_HDF5_GRID, &lv.LEVEE_HDF5_DIRECTION, &lv.LEVEE_HDF5_BREACH_ELEV, &lv.LEVEE_HDF5_DEPTH,
                    &lv.LEVEE_HDF5_WIDTH, &lv.LEVEE_HDF5_Q, &lv.LEVEE_HDF5_TOTAL_Q}) {
        if (t->size() == 0) continue;
#pragma omp parallel for schedule(static)
        for (int l = 1; l <= n; ++l) {
            for (int d = 1; d <= DIRECTION_COUNT; ++d) (*t)(l, d) = HDF5_NO_VALUE;
        }
    }
}

void hdf5_values(Model& m, int l, int d, double wse) {
    auto& lv = m.levee;
    // The size of the grid buffer decides for all seven, so they have to be allocated together.
    if (lv.LEVEE_HDF5_GRID.size() == 0) return;
    const double B = lv.LEVEE_BREACH_ELEV(l, d);
    lv.LEVEE_HDF5_GRID(l, d) = static_cast<float>(lv.LEVEE_GRID(l));
    lv.LEVEE_HDF5_DIRECTION(l, d) = static_cast<float>(d);
    lv.LEVEE_HDF5_BREACH_ELEV(l, d) = static_cast<float>(B);
    // The depth is measured from the breach bottom and becomes negative when both water surfaces
    // lie below it.
    lv.LEVEE_HDF5_DEPTH(l, d) = static_cast<float>(wse - B);
    lv.LEVEE_HDF5_WIDTH(l, d) = static_cast<float>(lv.LEVEE_BREACH_WIDTH(l, d));
    lv.LEVEE_HDF5_Q(l, d) = static_cast<float>(lv.BREACH_Q(l, d));
    lv.LEVEE_HDF5_TOTAL_Q(l, d) = static_cast<float>(lv.LEVEE_BREACH_TOTAL_Q(l, d));
}

void failure_reports(Model& m) {
    auto& lv = m.levee;
    const auto& fp = m.floodplain;
    const bool output_time = m.clock.TIME >= m.clock.NEXT_OUTPUT_TIME;
    for_failed_sides(m, [&](int l, int d, int g, int n) {
        const double wse = static_cast<double>(std::max(fp.OVR_WSE(g), fp.OVR_WSE(n)));
        // The latch lets only the first failed side ever visited write this report.
        if (lv.LEVFAIL_REPORT_LATCH == 0) {
            report_first_gradual_failure(m, l, d, wse);
            lv.LEVFAIL_REPORT_LATCH = 1;
        }
        if (output_time && lv.LEVEE_BREACH_WIDTH(l, d) > REPORTED_WIDTH_MIN) {
            report_breach_discharge(m, l, lv.LEVEE_BREACH_TOTAL_Q(l, d));
        }
    });
    // This runs on every call, while the buffers and the rows of the failed sides below wait for
    // an output time.
    report_dambreach_volume(m);
    if (!output_time) return;
    clear_hdf5_buffers(m);
    for_failed_sides(m, [&](int l, int d, int g, int n) {
        const double wse = static_cast<double>(std::max(fp.OVR_WSE(g), fp.OVR_WSE(n)));
        report_failed_side(m, l, d, wse);
        hdf5_values(m, l, d, wse);
        lv.LEVEE_HDF5_PENDING = 1;
        // ARRIVAL_RESET_DONE limits the restart to one; a second would wipe the times gathered
        // since the first.
        if (lv.ARRIVAL_FROM_BREACH == 1 && lv.ARRIVAL_RESET_DONE == 0) {
            if (lv.BREACH_Q(l, d) > SMALL_Q) m.output.ARRIVAL_TIME_REF = m.clock.TIME;
            restart_flood_timing(m);
            lv.ARRIVAL_RESET_DONE = 1;
        }
    });
}

}  // namespace

float breach_submergence_factor(float F, double S) {
    if (S >= static_cast<double>(SUBMERGED_RATIO)) {
        // With F = 1 and a table factor of 0.6, F goes to 0.999 and needs about 400 steps to reach
        // 0.6. With F = 0.8 and a table factor of 0.95 the result is 0.95 at once, because the
        // larger of the two is returned.
        F -= FACTOR_STEP_DOWN;
        const auto T = static_cast<float>(std::max(submergence_table_factor(S), static_cast<double>(FACTOR_MIN)));
        return std::max(T, F);
    }
    // Recovery stops at the first value of 0.99 or more: from 0.95 it takes about 27 steps and
    // ends near 0.9905.
    if (F < FACTOR_RECOVERED) F = std::min(1.0f, F + FACTOR_STEP_UP);
    return F;
}

double smoothed_breach_q(double* history, double q, double& mean) {
    // Shifting down by one drops the oldest value. The ranges overlap, which std::copy allows here
    // because the destination begins before the source.
    std::copy(history + 1, history + HISTORY_SLOTS, history);
    history[HISTORY_SLOTS - 1] = q;
    double sum = 0.0;
    for (int i = 0; i < HISTORY_SLOTS; ++i) sum += history[i];
    mean = sum / HISTORY_SLOTS;
    // After ten discharges of 100 on an empty history the mean is only 20, so 100 is returned
    // until slot 1 carries flow. `mean` receives the 20 in any case.
    const double total = history[0] > SMALL_Q ? mean : q;
    return std::max(total, 0.0);
}

void failed_side_water_surfaces(Model& m) {
    auto& lv = m.levee;
    if (lv.BREACH_WSE_SIDES.size() == 0) return;
    lv.BREACH_UP_WSE_SUM.fill(0.0);
    lv.BREACH_DOWN_WSE_SUM.fill(0.0);
    lv.BREACH_WSE_SIDES.fill(0);
    const auto& fp = m.floodplain;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        if (g < 1) continue;
        const int key = breach_key(m, l);
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            const int n = m.grid.NEIGHBOR(g, d);
            if (n == 0 || lv.LEVEE_FAIL_SIDE(l, d) != 1) continue;
            if (!(lv.BREACH_Q(l, d) > SMALL_Q || lv.LEVEE_SIDE_FAILED(l, d) == 1)) continue;
            const auto a = static_cast<double>(fp.OVR_WSE(g));
            const auto b = static_cast<double>(fp.OVR_WSE(n));
            // Higher and lower are chosen side by side, whichever way the levee faces. Surfaces of
            // 105 and 101 on one side and 104 and 102 on another give means of 104.5 and 101.5.
            lv.BREACH_UP_WSE_SUM(key) += std::max(a, b);
            lv.BREACH_DOWN_WSE_SUM(key) += std::min(a, b);
            lv.BREACH_WSE_SIDES(key) += 1;
        }
    }
    for (int k = 1; k <= lv.LEVEE_COUNT; ++k) {
        const int count = lv.BREACH_WSE_SIDES(k);
        // Keys without a contributing side are skipped, which avoids a division by zero; their
        // count of 0 tells prescribed_breach_flow to use the side's own surfaces.
        if (count == 0) continue;
        double up = lv.BREACH_UP_WSE_SUM(k) / count;
        double down = lv.BREACH_DOWN_WSE_SUM(k) / count;
        if (down > up) std::swap(up, down);
        lv.BREACH_UP_WSE_SUM(k) = up;
        lv.BREACH_DOWN_WSE_SUM(k) = down;
    }
}

void prescribed_breach_flow(Model& m) {
    auto& lv = m.levee;
    const auto& fp = m.floodplain;
    // Runs before the loop so that the sides are visited with the breach data it leaves behind;
    // the chained mark is reset once the loop is done.
    chain_breach_members(m);
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        if (g < 1) continue;
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            const int n = m.grid.NEIGHBOR(g, d);
            if (n == 0 || lv.LEVEE_SIDE_COLLAPSED(l, d) == 1 || lv.LEVEE_FAIL_SIDE(l, d) != 1) continue;
            const BreachSide b = breach_owner(m, l, d, n);
            if (b.k == 0) continue;
            // the breach's mean water surfaces, or this side's own two when none was averaged
            const int key = breach_key(m, b.k);
            double up = 0.0;
            double down = 0.0;
            if (lv.BREACH_WSE_SIDES(key) > 0) {
                up = lv.BREACH_UP_WSE_SUM(key);
                down = lv.BREACH_DOWN_WSE_SUM(key);
            } else {
                const auto a = static_cast<double>(fp.OVR_WSE(g));
                const auto c = static_cast<double>(fp.OVR_WSE(n));
                up = std::max(a, c);
                down = std::min(a, c);
            }
            breach_discharge(m, b, up, down);
        }
    }
    lv.BREACH_MEMBERS_CHAINED = 0;
    failure_reports(m);
}

// Clearing of the flood timing so that arrival times count from the breach.
void restart_flood_timing(Model& m) {
    // The set marks are cleared together with their times, so no cell stays marked for a time that
    // has been wiped.
    auto& o = m.output;
    o.TIME_TO_PEAK.fill(0.0);
    o.FLOODTIME.fill(0.0);
    o.FLOODTIME_FLAG.fill(0);
    o.DEFLOOD_TIME.fill(0.0);
    o.DEFLOOD_TIME_SET.fill(0);
    o.TIME_ONEFT.fill(0.0);
    o.TIME_ONE_FT_SET.fill(0);
    o.TIME_TWOFT.fill(0.0);
    o.TIME_TWOFT_FLAG.fill(0);
}

}  // namespace rivula::levee
