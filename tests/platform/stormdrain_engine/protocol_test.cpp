// The engine call as the surface model uses it: start results, the exchange
// through coupled junctions and outfalls, and the clock of a continued run.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "harness.h"

namespace rivula::stormdrain::test {
namespace {

const double kFullPipeK = 1.486 / 0.013 * std::numbers::pi * std::cbrt(0.25);  // 226.22 cfs

TEST(Protocol, StartResultsDescribeTheCoupledNodes) {
    Driver d(R"([JUNCTIONS]
;name invert ymax y0 ysur apond
A 10 5 0 2 0
B 8 6 0 0 0
[OUTFALLS]
O 4 FREE
[CONDUITS]
C1 A B 100 0.013 0.5 0
C2 B O 100 0.013 0 0
[XSECTIONS]
C1 CIRCULAR 1.5
C2 RECT_CLOSED 3 2
[EVAPORATION]
CONSTANT 0.1
)",
             {"B", "A"}, {"O"});
    d.b.surcharge[0] = 3.0;     // a positive incoming depth is kept
    d.b.surcharge[1] = -999.0;  // a mark is replaced by the junction's own
    ASSERT_EQ(d.start(), 0);
    EXPECT_EQ(d.b.rim_elev[0], 14.0);
    EXPECT_EQ(d.b.rim_elev[1], 15.0);
    EXPECT_EQ(d.b.invert_elev[0], 8.0);
    EXPECT_EQ(d.b.invert_elev[1], 10.0);
    EXPECT_EQ(d.b.limit_elev[0], 11.0);  // crown of C2: 8 + 3
    EXPECT_EQ(d.b.limit_elev[1], 12.0);  // crown of C1 with its offset: 10 + 0.5 + 1.5
    EXPECT_EQ(d.b.surcharge[0], 3.0);
    EXPECT_EQ(d.b.surcharge[1], 2.0);
    EXPECT_EQ(d.b.outfall_invert[0], 4.0);
    EXPECT_EQ(d.b.node_area[0], 12.566);
    EXPECT_EQ(d.b.offset_flag, 1.0);
    EXPECT_EQ(d.b.version[0], 200722.0);
    EXPECT_EQ(d.b.version[1], 102.0);
    EXPECT_NE(d.report().find("[EVAPORATION]"), std::string::npos);
}

// A junction with rim 4 ft on a level full pipe to a fixed outfall at 3 ft.
const char* kInlet = R"([JUNCTIONS]
J 0 4 0 0 0
[OUTFALLS]
O 0 FIXED 3
[CONDUITS]
C J O 1000 0.013 0 0
[XSECTIONS]
C CIRCULAR 2
)";

// Feeds 20 cfs into the inlet for 20 calls of 30 s.
void feed(Driver& d, double surcharge) {
    for (int k = 1; k <= 20; ++k) {
        d.b.inlet_volume[0] = 20.0 * 30.0;
        d.b.surcharge[0] = surcharge;
        d.step(30.0 * k, 1);
    }
}

// The same junction draining freely.
const char* kFreeInlet = R"([JUNCTIONS]
J 0 4 0 0 0
[OUTFALLS]
O 0 FREE
[CONDUITS]
C J O 1000 0.013 0 0
[XSECTIONS]
C CIRCULAR 2
)";

TEST(Protocol, ExchangeIsTakenAndFlagged) {
    Driver d(kFreeInlet, {"J"}, {"O"});
    ASSERT_EQ(d.start(), 0);
    d.b.inlet_volume[0] = 30.0;
    ASSERT_EQ(d.step(30.0, 1), 0);
    EXPECT_EQ(d.b.exchange, 1);
    EXPECT_EQ(d.field(13), 1.0);
    EXPECT_EQ(d.b.engine_time, 30.0);
    EXPECT_EQ(d.field(10), 30.0);  // the slot inflow is surface inflow
}

struct CapCase {
    double surcharge;  // incoming surcharge depth or mark
    double cap;        // head the junction is held at
};

class InletCap : public ::testing::TestWithParam<CapCase> {};

TEST_P(InletCap, ReturnsExactlyTheExcess) {
    const CapCase c = GetParam();
    Driver d(kInlet, {"J"}, {"O"});
    ASSERT_EQ(d.start(), 0);
    feed(d, c.surcharge);
    // held at its cap the pipe carries K sqrt((cap - 3) / 1000); the rest returns
    const double pipe = kFullPipeK * std::sqrt((c.cap - 3.0) / 1000.0);
    EXPECT_NEAR(d.b.return_rate[0], 20.0 - pipe, 1e-6 * 20.0);
    EXPECT_EQ(d.b.return_report[0], d.b.return_rate[0]);
    EXPECT_NEAR(d.b.outfall_q[0], pipe, 1e-6 * 20.0);
    EXPECT_EQ(d.b.node_flag[0], -999.0);
    EXPECT_GT(d.b.node_head[0], c.cap);  // the head before capping
    EXPECT_GT(d.field(5), 0.0);
}

// The marks -999 (cover popped) and -888 (inlet blown out) carry no depth.
INSTANTIATE_TEST_SUITE_P(Marks, InletCap,
                         ::testing::Values(CapCase{0.0, 4.0}, CapCase{-999.0, 4.0}, CapCase{-888.0, 4.0},
                                           CapCase{2.0, 6.0}));

TEST(Protocol, SurfaceWaterAboveTheRimRaisesTheCap) {
    Driver d(kInlet, {"J"}, {"O"});
    ASSERT_EQ(d.start(), 0);
    d.b.surface_wse[0] = 5.0;
    feed(d, 0.0);
    EXPECT_NEAR(d.b.return_rate[0], 20.0 - kFullPipeK * std::sqrt(2.0 / 1000.0), 1e-5);
}

TEST(Protocol, NodeCodeZeroTakesAndReturnsNothing) {
    Driver d(kFreeInlet, {"J"}, {"O"});
    ASSERT_EQ(d.start(), 0);
    d.b.node_code[0] = 0;  // the inlet's cell is blocked: no inflow, no return
    feed(d, 0.0);
    EXPECT_EQ(d.b.return_rate[0], 0.0);
    EXPECT_EQ(d.field(5), 0.0);
    EXPECT_EQ(d.field(10), 0.0);
    ASSERT_EQ(d.end(), 0);
}

// Junction J holds 2 ft of water above the outfall invert.
const char* kOutfall = R"([JUNCTIONS]
J 0 6 2 0 0
[OUTFALLS]
O 0 FREE %s
[CONDUITS]
C J O 200 0.013 0 0
[XSECTIONS]
C CIRCULAR 2
)";

std::string outfall_input(const char* gate) {
    char buf[512];
    std::snprintf(buf, sizeof buf, kOutfall, gate);
    return buf;
}

struct OutfallCase {
    int state;
    const char* gate;
    int sign;  // expected sign of the outfall discharge
};

class OutfallState : public ::testing::TestWithParam<OutfallCase> {};

TEST_P(OutfallState, SurfaceWaterAboveTheNetwork) {
    const OutfallCase c = GetParam();
    Driver d(outfall_input(c.gate), {}, {"O"});
    ASSERT_EQ(d.start(), 0);
    d.b.outfall_state[0] = c.state;
    d.b.outfall_stage[0] = 3.0;
    ASSERT_EQ(d.step(30.0, 1), 0);
    const double q = d.b.outfall_q[0];
    if (c.sign == 0) {
        EXPECT_EQ(q, 0.0);
    } else if (c.sign < 0) {
        EXPECT_LT(q, -0.1);
    } else {
        EXPECT_GT(q, 0.1);
    }
    // states 1 to 3 put the surface stage behind the outfall; 0 and 4 keep its own rule
    if (c.state >= 1 && c.state <= 3) {
        EXPECT_EQ(d.b.outfall_head[0], 3.0);
    } else {
        EXPECT_LT(d.b.outfall_head[0], 2.0);
    }
}

INSTANTIATE_TEST_SUITE_P(States, OutfallState,
                         ::testing::Values(OutfallCase{1, "NO", 0},    // outflow only, none possible
                                           OutfallCase{3, "NO", -1},   // takes surface water
                                           OutfallCase{2, "NO", -1},
                                           OutfallCase{3, "YES", 0},   // flap gate holds it back
                                           OutfallCase{0, "NO", 1},    // own free outfall
                                           OutfallCase{4, "NO", 1}));

TEST(Protocol, ContinuedRunDoesNotRouteTheTimeBeforeTheRestart) {
    const char* inp = kDrainingStorage;
    Driver fresh(inp);
    ASSERT_EQ(fresh.start(), 0);
    fresh.step(30.0, 1);
    Driver continued(inp);
    ASSERT_EQ(continued.start(), 0);  // the surface clock is still 0 here
    continued.b.time_pair[1] = 2.0;   // then the restart restores 2 hours
    continued.step(7230.0, 1);
    EXPECT_EQ(continued.b.engine_time, 7230.0);
    EXPECT_EQ(continued.field(8), fresh.field(8));
    EXPECT_EQ(continued.field(6), fresh.field(6));
}

TEST(Protocol, TwoEnginesInOneProcessShareNothing) {
    Driver alone(kInlet, {"J"}, {"O"});
    ASSERT_EQ(alone.start(), 0);
    feed(alone, 0.0);
    Driver first(kInlet, {"J"}, {"O"});
    Driver second(kFreeInlet, {"J"}, {"O"});
    ASSERT_EQ(first.start(), 0);
    ASSERT_EQ(second.start(), 0);
    for (int k = 1; k <= 20; ++k) {  // the calls of both engines interleaved
        first.b.inlet_volume[0] = second.b.inlet_volume[0] = 600.0;
        first.step(30.0 * k, 1);
        second.step(30.0 * k, 1);
    }
    EXPECT_EQ(first.b.node_head[0], alone.b.node_head[0]);
    EXPECT_EQ(first.b.return_rate[0], alone.b.return_rate[0]);
    EXPECT_EQ(first.field(8), alone.field(8));
    EXPECT_NE(second.b.outfall_q[0], alone.b.outfall_q[0]);  // a free outfall passes more
}

TEST(Protocol, CallNotLaterThanTheEngineTimeDoesNotAdvance) {
    Driver d(kInlet, {"J"}, {"O"});
    ASSERT_EQ(d.start(), 0);
    d.step(60.0, 0);
    const double stored = d.field(8);
    d.step(60.0, 0);
    d.step(30.0, 0);
    EXPECT_EQ(d.b.engine_time, 60.0);
    EXPECT_EQ(d.field(8), stored);
}

TEST(Protocol, EndCallWritesTheContinuityTable) {
    Driver d(kInlet, {"J"}, {"O"});
    d.dir.write("swmm.OUT", "stale");
    ASSERT_EQ(d.start(), 0);
    EXPECT_FALSE(d.dir.exists("swmm.OUT"));
    feed(d, 0.0);
    ASSERT_EQ(d.end(), 0);
    EXPECT_EQ(d.b.mode, 3);
    const std::string r = d.report();
    for (const char* line : {"Wet Weather Inflow", "External Inflow", "External Outflow", "Return Flow to Surface",
                             "Flooding Loss", "Initial Stored Volume", "Final Stored Volume", "Continuity Error (%)"})
        EXPECT_NE(r.find(line), std::string::npos) << line;
    EXPECT_LT(std::abs(d.report_continuity_error()), 1e-6);
}

}  // namespace
}  // namespace rivula::stormdrain::test
