// The network against closed-form results of open-channel and pipe hydraulics.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "harness.h"

namespace rivula::stormdrain::test {
namespace {

// Conveyance of a full 2-ft circular pipe with n = 0.013:
// K = 1.486 / 0.013 * pi * 1^2 * (0.5)^(2/3) = 226.22 cfs
const double kFullK = 1.486 / 0.013 * std::numbers::pi * std::cbrt(0.25);

const char* kFullPipe = R"([OPTIONS]
FLOW_UNITS CFS
[STORAGE]
;name invert ymax y0 shape a b c
S1 0 10 5 FUNCTIONAL 0 0 1e9
[OUTFALLS]
O1 0 FIXED 4 NO
[CONDUITS]
C1 S1 O1 1000 0.013 0 0 0
[XSECTIONS]
C1 CIRCULAR 2 0 0 0 1
)";

TEST(ClosedForm, FullPipeCarriesManningFlow) {
    Driver d(kFullPipe, {}, {"O1"});
    ASSERT_EQ(d.start(), 0);
    d.run_to(300.0, 30.0, 1);
    // Q = K * sqrt(dH / L) = 226.22 * sqrt(1 / 1000) = 7.154 cfs
    const double expected = kFullK * std::sqrt(0.001);
    EXPECT_NEAR(expected, 7.154, 0.001);
    EXPECT_NEAR(d.b.outfall_q[0], expected, 0.001 * expected);
    ASSERT_EQ(d.end(), 0);
    EXPECT_LT(std::abs(d.report_continuity_error()), 0.1);
}

std::string sloped_pipe() {
    // ten 500-ft conduits at slope 0.005, junction inverts 50, 47.5, ... 27.5
    std::string s = "[OPTIONS]\nFLOW_UNITS CFS\n[JUNCTIONS]\n";
    for (int k = 1; k <= 10; ++k) s += "J" + std::to_string(k) + " " + std::to_string(50.0 - 2.5 * (k - 1)) + " 10 0 0 0\n";
    s += "[OUTFALLS]\nOUT 25 FREE NO\n[CONDUITS]\n";
    for (int k = 1; k <= 10; ++k) {
        const std::string to = k == 10 ? "OUT" : "J" + std::to_string(k + 1);
        s += "C" + std::to_string(k) + " J" + std::to_string(k) + " " + to + " 500 0.013 0 0 0\n";
    }
    s += "[XSECTIONS]\n";
    for (int k = 1; k <= 10; ++k) s += "C" + std::to_string(k) + " CIRCULAR 2 0 0 0 1\n";
    s += "[INFLOWS]\nJ1 FLOW \"\" FLOW 1 1 5\n";
    return s;
}

TEST(ClosedForm, PartlyFullPipeRunsAtNormalDepth) {
    Driver d(sloped_pipe(), {"J1", "J2", "J3", "J4", "J5", "J6", "J7", "J8", "J9", "J10"}, {"OUT"});
    ASSERT_EQ(d.start(), 0);
    d.run_to(6 * 3600.0, 30.0, 1);
    // Manning: 5 = 1.486/0.013 * A(y) R(y)^(2/3) * sqrt(0.005) gives y = 0.768 ft
    // (critical depth 0.788 ft, so the free outfall stands at normal depth too).
    for (int k = 0; k < 10; ++k) {
        const double depth = d.b.node_head[k] - d.b.invert_elev[k];
        EXPECT_NEAR(depth, 0.768, 0.01 * 0.768) << "junction J" << k + 1;
    }
    EXPECT_NEAR(d.b.outfall_q[0], 5.0, 0.005);
    ASSERT_EQ(d.end(), 0);
    EXPECT_LT(std::abs(d.report_continuity_error()), 0.1);
}

TEST(ClosedForm, StorageDrainsThroughFullPipe) {
    Driver d(kDrainingStorage, {}, {"O1"});
    ASSERT_EQ(d.start(), 0);
    // Level full pipe: A dh/dt = -K sqrt(h / L), so sqrt(h) = 2 - c t with
    // c = K / (2 A sqrt(L)) = 226.22 / (2 * 10000 * 31.623) = 3.577e-4;
    // h(1800) = (2 - 0.6438)^2 = 1.839 ft above the outfall stage.
    const double c = kFullK / (2.0 * 10000.0 * std::sqrt(1000.0));
    const double expected = std::pow(2.0 - c * 1800.0, 2.0);
    EXPECT_NEAR(expected, 1.839, 0.001);
    d.run_to(1800.0, 30.0, 1);
    ASSERT_EQ(d.end(), 0);
    // the storage is no inlet: its depth is its stored volume over its area
    // (the full pipe's half volume stays constant)
    const double half_pipe = 0.5 * 1000.0 * std::numbers::pi;
    const double head = (d.field(8) - half_pipe) / 10000.0;
    EXPECT_NEAR(head - 3.0, expected, 0.01 * expected);
    EXPECT_LT(std::abs(d.report_continuity_error()), 0.1);
}

}  // namespace
}  // namespace rivula::stormdrain::test
