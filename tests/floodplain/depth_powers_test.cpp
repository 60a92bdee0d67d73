// Powers and exponentials of the interface computation: accuracy against
// long-double references, and the same bits in every vector lane as in the
// one-interface form.
#include "floodplain/depth_powers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "floodplain/qfp.h"

namespace rivula::floodplain {
namespace {

// |got - ref| in units of the last place of ref.
double ulps(double got, long double ref) {
    // The unit is the gap from |r| to the next larger double, 2^-52 for a reference of 1. Only
    // this gap uses the rounded reference; the difference is taken in long double, so errors below
    // one unit still show.
    const double r = static_cast<double>(ref);
    const double ulp = std::nextafter(std::fabs(r), INFINITY) - std::fabs(r);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - ref) / ulp);
}

TEST(DepthPowers, ManningPowerIsWithinTwoUnitsInTheLastPlace) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> log_depth(std::log(1e-4), std::log(1e4));
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i) {
        // Drawing the logarithm uniformly gives each decade from 1e-4 to 1e4 the same share of
        // samples; drawing x itself would leave small depths almost untested.
        const double x = std::exp(log_depth(rng));
        const long double ref = std::pow(static_cast<long double>(x), static_cast<long double>(MANNING_EXPONENT));
        worst = std::max(worst, ulps(manning_power(x), ref));
    }
    EXPECT_LE(worst, 2.0);
    EXPECT_EQ(manning_power(1.0), 1.0);
}

TEST(DepthPowers, ExponentialIsWithinTwoUnitsInTheLastPlace) {
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> wide(-700.0, 700.0);
    std::uniform_real_distribution<double> narrow(-5.0, 5.0);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i) {
        // Even draws span nearly the whole range with a normal double result (overflow starts near
        // 709.8), odd draws crowd around zero.
        const double t = i % 2 == 0 ? wide(rng) : narrow(rng);
        worst = std::max(worst, ulps(exp_of(t), std::exp(static_cast<long double>(t))));
    }
    EXPECT_LE(worst, 2.0);
    EXPECT_EQ(exp_of(0.0), 1.0);
}

TEST(DepthPowers, EveryVectorLaneHasTheBitsOfTheOneInterfaceForm) {
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> depth(0.0005, 40.0);
    for (int i = 0; i < 20000; ++i) {
        Vec4 x;
        // Four independent depths per vector, so a result that lands in the wrong lane shows up.
        for (int l = 0; l < 4; ++l) x[l] = depth(rng);
        const Vec4 p = manning_power(x);
        const Vec4 e = roughness_exp_third(x);
        for (int l = 0; l < 4; ++l) {
            const double ps = manning_power(x[l]);
            const double es = roughness_exp_third(x[l]);
            // Comparing bytes is stricter than ==, which would let 0.0 pass for -0.0.
            ASSERT_EQ(std::memcmp(&ps, &p[l], sizeof ps), 0) << x[l];
            ASSERT_EQ(std::memcmp(&es, &e[l], sizeof es), 0) << x[l];
        }
    }
}

}  // namespace
}  // namespace rivula::floodplain
