// SEDTRAN calls per second: the selected equation alone (the hot path of a
// routing step) and all eleven (the report element), for one grain size and
// for 20 size classes.
#include <array>
#include <chrono>
#include <cstdio>

#include "sediment/sedtran.h"

namespace {

using namespace rivula::sediment;

// The call record is taken by value, so the velocities set in the loop do not reach the caller's
// copy. A null `sizes` selects the run with one grain size.
double calls_per_second(const SedProject& p, SedCall c, const SedSizeView* sizes) {
    constexpr int kCalls = 200000;
    // Writing each result to a volatile keeps the compiler from dropping the calls.
    volatile double sink = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
        // The velocity climbs from 2.0 to just under 4.0, so no two calls get the same input.
        c.velocity = 2.0 + 1e-5 * i;
        sink = sink + SEDTRAN(p, c, sizes).capacity;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return kCalls / s;
}

}  // namespace

int main() {
    SedProject p;
    p.SED_D50 = 0.5f;
    p.SED_GRADATION = 2.0f;
    SedCall c;
    c.manning_n = 0.03f;
    c.depth = 3.0;
    c.width = 10.0;
    c.slope = 0.002;
    c.woo_parameter = 0.5;
    c.surface_area = 10000.0;
    c.woo_cap = false;

    std::array<float, 20> cum{}, dia{}, share{}, fall{};
    std::array<double, 20> exch{};
    for (int k = 0; k < 20; ++k) {
        // The cumulative fractions rise from 0.05 to 1.0, in line with 20 equal shares of 0.05.
        cum[k] = (k + 1) / 20.0f;
        dia[k] = 0.1f * (k + 1);
        share[k] = 0.05f;
        fall[k] = 0.01f * (k + 1);
    }
    const SedSizeView classes{20, cum, dia, share, share, fall, exch};

    for (int equation : {3, 6}) {
        c.equation = equation;
        c.report = false;
        std::printf("equation %2d, 1 class:    %12.0f calls/s\n", equation, calls_per_second(p, c, nullptr));
        std::printf("equation %2d, 20 classes: %12.0f calls/s\n", equation, calls_per_second(p, c, &classes));
    }
    // The equation number is still 6 from the loop above; only the report flag changes.
    c.report = true;
    std::printf("all eleven, 1 class:     %12.0f calls/s\n", calls_per_second(p, c, nullptr));
    std::printf("all eleven, 20 classes:  %12.0f calls/s\n", calls_per_second(p, c, &classes));
    return 0;
}
