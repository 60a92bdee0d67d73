// The vector builds of the batched interface stages: which one a run takes, and
// the eight-lane helpers they are written with.
#include "floodplain/vector_build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "floodplain/lanes.h"
#include "floodplain/qfp.h"

namespace rivula::floodplain {
namespace {

// The instruction-set flags the kernel lists for the first processor.
std::set<std::string> processor_flags() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("flags", 0) != 0) continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        std::set<std::string> flags;
        for (std::string w; words >> w;) flags.insert(w);
        return flags;
    }
    return {};
}

// A run takes the eight-lane build where the processor has the 512-bit level of
// x86-64 (foundation, conflict detection, double and quad words, vector lengths,
// bytes and words, with AVX2, FMA and BMI2), else the 256-bit four-lane build
// where it has AVX2.
TEST(VectorBuild, TheWidestBuildTheProcessorRunsIsTheOneInUse) {
    const std::set<std::string> f = processor_flags();
    if (f.empty()) GTEST_SKIP() << "no processor flags to read";
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
    const bool has512 = f.count("avx512f") && f.count("avx512cd") && f.count("avx512dq") && f.count("avx512vl") &&
                        f.count("avx512bw") && f.count("avx2") && f.count("fma") && f.count("bmi2");
    const VectorBuild expected =
        has512 ? VectorBuild::lanes8 : (f.count("avx2") ? VectorBuild::lanes4 : VectorBuild::any);
#else
    const VectorBuild expected = VectorBuild::any;
#endif
    EXPECT_EQ(widest_vector_build(), expected);
    EXPECT_EQ(batch_vector_build(), expected);
    // a narrower build may be asked for, never a wider one than the processor runs
    use_vector_build(VectorBuild::any);
    EXPECT_EQ(batch_vector_build(), VectorBuild::any);
    use_vector_build(VectorBuild::lanes8);
    EXPECT_EQ(batch_vector_build(), expected);
}

// The eight-lane helpers on values where a lane could go astray: NaN, infinities,
// signed zeros, numbers too small or too large for single precision. Each lane
// must hold what the one-interface (double) form gives for that lane's values,
// bit for bit; a helper that took a neighbouring lane's operand, or a half of the
// vector twice, fails here.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();
constexpr double A[8] = {-2.5, 0.0, -0.0, NAN_, INF, 1e-300, 3.4e38 * 2.0, 0.1};
constexpr double B[8] = {7.0, -0.0, 0.0, 1.0, -INF, NAN_, 0.03, 0.1 + 1e-17};

struct EightLanes {
    double picked[8], magnitude[8], root[8], rounded[8], mean[8], larger[8], smaller[8];
    std::int64_t below[8], kept[8];
    bool any_below;
    bool any_single[8];  // any_lane of a mask with only lane i set
};

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((noinline, target("avx512f,avx512dq,avx512vl,avx512bw"))) void eight_lane_helpers(EightLanes& out) {
    Vec8 x;
    Vec8 y;
    std::memcpy(&x, A, sizeof x);
    std::memcpy(&y, B, sizeof y);
    const Mask8 below = x < y;
    const Vec8 picked = select(below, x, y);
    const Vec8 magnitude = abs_of(x);
    const Vec8 root = sqrt_of(magnitude);
    const Vec8 rounded = single(x);
    const Vec8 mean = single_mean(x, y);
    const Vec8 larger = larger_n(x, y);
    const Vec8 smaller = smaller_n(x, y);
    const Mask8 kept = select(negate(below), and_not(x == x, below), below);
    out.any_below = any_lane(below);
    for (int i = 0; i < 8; ++i) {
        Mask8 one = Mask8{} == 1;  // no lane set
        one[i] = -1;
        out.any_single[i] = any_lane(one);
    }
    std::memcpy(out.picked, &picked, sizeof picked);
    std::memcpy(out.magnitude, &magnitude, sizeof magnitude);
    std::memcpy(out.root, &root, sizeof root);
    std::memcpy(out.rounded, &rounded, sizeof rounded);
    std::memcpy(out.mean, &mean, sizeof mean);
    std::memcpy(out.larger, &larger, sizeof larger);
    std::memcpy(out.smaller, &smaller, sizeof smaller);
    std::memcpy(out.below, &below, sizeof below);
    std::memcpy(out.kept, &kept, sizeof kept);
}
#endif

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

TEST(VectorBuild, EightLaneHelpersGiveTheOneInterfaceBitsInEveryLane) {
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
    if (widest_vector_build() != VectorBuild::lanes8) GTEST_SKIP() << "no 512-bit vector arithmetic";
    EightLanes out{};
    eight_lane_helpers(out);
    EXPECT_TRUE(out.any_below);  // lane 0: -2.5 < 7
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const double x = A[i];
        const double y = B[i];
        // the expected lanes: the standard library and plain scalar arithmetic
        EXPECT_EQ(out.below[i], x < y ? -1 : 0);
        EXPECT_EQ(bits(out.picked[i]), bits(x < y ? x : y));
        EXPECT_EQ(bits(out.magnitude[i]), bits(std::fabs(x)));
        EXPECT_EQ(bits(out.root[i]), bits(std::sqrt(std::fabs(x))));
        EXPECT_EQ(bits(out.rounded[i]), bits(static_cast<double>(static_cast<float>(x))));
        EXPECT_EQ(bits(out.mean[i]),
                  bits(static_cast<double>((static_cast<float>(x) + static_cast<float>(y)) / 2.0f)));
        EXPECT_EQ(bits(out.larger[i]), bits(std::max(x, y)));
        EXPECT_EQ(bits(out.smaller[i]), bits(std::min(x, y)));
        // below: all bits set; not below: set where x is a number (not NaN)
        EXPECT_EQ(out.kept[i], x < y || x == x ? -1 : 0);
        EXPECT_TRUE(out.any_single[i]);
    }
#else
    GTEST_SKIP() << "built only for x86-64 with GCC";
#endif
}

}  // namespace
}  // namespace rivula::floodplain
