// The four-lane helpers called from a routine built twice, for 256-bit vector
// processors and for any x86-64 (as the batched interface kernel is built).
//
// A 256-bit vector argument travels in a vector register where the caller is
// built for such processors, and in memory where it is not. A helper left out of
// line is compiled once, for any x86-64, so a call to it from the 256-bit build
// of a routine hands it its arguments where it does not look for them: a crash
// or garbage lanes. That happened where the helpers were not inlined (a library
// built at -Og). The expected lanes below come from the standard library and
// plain scalar arithmetic, not from the helpers.
#include "floodplain/depth_powers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "floodplain/lanes.h"
#include "floodplain/qfp.h"

namespace rivula::floodplain {
namespace {

struct LaneCloneResults {
    double picked[4];
    double magnitude[4];
    double root[4];
    double rounded[4];
    double mean[4];
    double exponential[4];
    double power[4];
    std::int64_t kept[4];
    bool any_negative;
};

RIVULA_VECTOR_CLONES __attribute__((noinline)) void lane_clone_helpers(const double (&in)[4], const double (&other)[4],
                                                                        LaneCloneResults& out) {
    Vec4 x;
    Vec4 y;
    std::memcpy(&x, in, sizeof x);
    std::memcpy(&y, other, sizeof y);
    const Mask4 negative = x < 0.0;
    const Mask4 large = abs_of(x) > 2.0;
    const Vec4 picked = select(negative, y, x);
    const Vec4 magnitude = abs_of(x);
    const Vec4 root = sqrt_of(magnitude);
    const Vec4 rounded = single(x);
    const Vec4 mean = single_mean(x, y);
    const Vec4 exponential = exp_of(x);
    const Vec4 power = pow_of(magnitude, 0.667f);
    const Mask4 kept = select(negate(negative), and_not(large, negative), negative);
    out.any_negative = any_lane(negative);
    std::memcpy(out.picked, &picked, sizeof picked);
    std::memcpy(out.magnitude, &magnitude, sizeof magnitude);
    std::memcpy(out.root, &root, sizeof root);
    std::memcpy(out.rounded, &rounded, sizeof rounded);
    std::memcpy(out.mean, &mean, sizeof mean);
    std::memcpy(out.exponential, &exponential, sizeof exponential);
    std::memcpy(out.power, &power, sizeof power);
    std::memcpy(out.kept, &kept, sizeof kept);
}

TEST(LaneHelpers, GiveTheirLanesWhenCalledFromTheVectorBuildOfARoutine) {
    const double in[4] = {-2.5, 0.1, 4.0, -0.3};
    const double other[4] = {7.0, 8.0, 9.0, 10.0};
    LaneCloneResults out{};
    lane_clone_helpers(in, other, out);
    EXPECT_TRUE(out.any_negative);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const double x = in[i];
        EXPECT_EQ(out.picked[i], x < 0.0 ? other[i] : x);
        EXPECT_EQ(out.magnitude[i], std::fabs(x));
        EXPECT_EQ(out.root[i], std::sqrt(std::fabs(x)));
        EXPECT_EQ(out.rounded[i], static_cast<double>(static_cast<float>(x)));
        EXPECT_EQ(out.mean[i], static_cast<double>((static_cast<float>(x) + static_cast<float>(other[i])) / 2.0f));
        EXPECT_NEAR(out.exponential[i], std::exp(x), 1e-14 * std::exp(x));
        const double power = std::pow(std::fabs(x), static_cast<double>(0.667f));
        EXPECT_NEAR(out.power[i], power, 1e-14 * power);
        // all bits set in a negative lane, and in a lane of size above 2 (lanes 0, 2, 3)
        EXPECT_EQ(out.kept[i], (x >= 0.0 && std::fabs(x) > 2.0) || x < 0.0 ? -1 : 0) << "x " << x;
    }
}

}  // namespace
}  // namespace rivula::floodplain
