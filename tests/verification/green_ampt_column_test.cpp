// A Green-Ampt soil column under a constant small ponding head against the
// implicit Green-Ampt solution
//     K t = F - M ln(1 + F / M),   M = (h0 + suction) x moisture deficit,
// the cumulative infiltration F of the one-step scheme of the accepted-step
// update (ponding restored after every step) compared hour by hour.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "floodplain/infiltration.h"

namespace rivula::floodplain {
namespace {

// F(t) of the implicit solution, by Newton's method on g(F) = F - M ln(1 + F/M) - K t.
double green_ampt_exact(double K, double M, double t) {
    double F = std::sqrt(2.0 * K * M * t) + K * t;  // above the root: g is convex and increasing
    for (int i = 0; i < 100; ++i) {
        const double g = F - M * std::log1p(F / M) - K * t;
        const double dg = F / (M + F);
        const double next = F - g / dg;
        if (std::fabs(next - F) <= 1e-15 * F) return next;
        F = next;
    }
    return F;
}

TEST(GreenAmptColumn, CumulativeInfiltrationFollowsTheImplicitSolution) {
    // silt loam in feet and seconds: K 0.26 in/hr, suction 6.57 in, deficit 0.3; head 0.05 ft
    const double K = 0.26 / 43200.0;
    const double suction = 6.57 / 12.0;
    const double deficit = 0.3;
    const double h0 = 0.05;
    const double M = (h0 + suction) * deficit;
    const double dt = 30.0;

    std::vector<double> depth = {h0}, area = {100.0}, elev = {0.0}, infil_area = {100.0}, pervious = {1.0},
                        k = {K}, psi = {suction}, dtheta = {deficit}, cum = {0.0}, cum_vol = {0.0}, loss = {0.0},
                        raw = {0.0};
    std::vector<float> wse = {0.05f};
    InfilView v;
    v.OVR_DEPTH = depth;
    v.OVR_WSE = wse;
    v.CELL_ELEV = elev;
    v.OVR_SURFACE_AREA = area;
    v.INFIL_AREA = infil_area;
    v.INFIL_PERVIOUS_FRACTION = pervious;
    v.INFIL_K = k;
    v.INFIL_SUCTION = psi;
    v.INFIL_MOISTURE_DEFICIT = dtheta;
    v.INFIL_CUM = cum;
    v.INFIL_CUM_VOLUME = cum_vol;
    v.INFIL_FP_STEP_LOSS = loss;
    v.INFIL_STEP_LOSS = raw;
    InfilParams p;
    p.INFMETHOD = 1;
    p.DT = dt;
    p.TOL = 0.004;

    const int steps_per_hour = static_cast<int>(3600.0 / dt);
    for (int hour = 1; hour <= 12; ++hour) {
        for (int s = 0; s < steps_per_hour; ++s) {
            infiltrate_cells(v, p);
            depth[0] = h0;  // the ponding head is kept
        }
        const double exact = green_ampt_exact(K, M, hour * 3600.0);
        // The scheme takes the rate at the mid-point of each step of 30 s; its
        // error is largest in the first hour, where the rate changes fastest
        // (4e-5 there): within 0.01 % at every hour.
        EXPECT_NEAR(cum[0], exact, 1e-4 * exact) << "hour " << hour;
        EXPECT_NEAR(cum_vol[0], 100.0 * cum[0], 1e-9 * cum_vol[0]);
    }
}

}  // namespace
}  // namespace rivula::floodplain
