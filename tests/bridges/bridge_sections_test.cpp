// The three sections of a bridge, their depth tables, "BRIDGE_FLOW_GEOMETRY.OUT"
// and the section lookups, against closed forms for simple shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "bridge_fixture.h"

namespace rivula::structures::test {
namespace {

using testing::ProjectDir;

// Trapezoid: bottom 20 wide at 100, sides 2 horizontal to 1 vertical, banks 110.
// A = 20 y + 2 y^2, T = 20 + 4 y, P = 20 + 2 y sqrt(5).
const char* const TRAPEZOID = "X 10\n0 110 110\n20 100 100\n40 100 100\n60 110 110\n";

// Each side slope adds a triangle y high and 2 y wide, so the two together give 2 y^2, and each
// slope face is y sqrt(5) long. At the banks, y = 10, the area is 200 + 200 = 400 and the top
// width is 20 + 40 = 60.
double trap_area(double y) { return 20 * y + 2 * y * y; }
double trap_top(double y) { return 20 + 4 * y; }
double trap_wp(double y) { return 20 + 2 * y * std::sqrt(5.0); }

// The tolerance is one millionth of the expected value but never less than 1e-6, so an area of 400
// may be off by 4e-4 while values below 1 are held to 1e-6. The level serves only to find the
// failing table row.
void expect_near_rel(double actual, double expected, const char* what, int level) {
    EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, std::fabs(expected))) << what << " level " << level;
}

TEST(BridgeSections, TrapezoidTablesEqualTheClosedForms) {
    for (const bool metric : {false, true}) {
        ProjectDir dir;
        BridgeLines l;
        // The low chord is level with the banks, so it cuts nothing off and the constricted
        // section keeps the full trapezoid. That is why its areas can be held against the same
        // closed form below.
        l.low_chord = 110;
        l.deck = 112;
        auto m = one_bridge(dir, l, metric, TRAPEZOID);
        const BridgeState& br = m->bridge;
        ASSERT_EQ(m->input.check.DATA_ERROR_FLAG, 0);
        EXPECT_EQ(br.BRIDGE_TABLE_LEVELS(1, 1), metric ? 50 : 40);
        EXPECT_DOUBLE_EQ(br.BRIDGE_UP_FULL_DEPTH(1), 10.0);
        for (int k = 1; k <= br.BRIDGE_TABLE_LEVELS(1, 1); ++k) {
            // The depth is taken from the table itself, so the comparison assumes no level spacing
            // and works for both the 40-level and the 50-level table.
            const double y = br.BRIDGE_UP_TABLE_DEPTH(1, k);
            expect_near_rel(br.BRIDGE_UP_TABLE_AREA(1, k), trap_area(y), "area", k);
            expect_near_rel(br.BRIDGE_UP_TABLE_TOPWIDTH(1, k), trap_top(y), "top width", k);
            expect_near_rel(br.BRIDGE_UP_TABLE_WP(1, k), trap_wp(y), "wetted perimeter", k);
            expect_near_rel(br.BRIDGE_CN_TABLE_AREA(1, k), trap_area(y), "constricted area", k);
        }
        EXPECT_NEAR(br.BRIDGE_UP_FULL_AREA(1), 400.0, 1e-9);
        EXPECT_NEAR(br.BRIDGE_UP_FULL_WP(1), trap_wp(10), 1e-9);
        EXPECT_NEAR(br.BRIDGE_UP_FULL_TOPWIDTH(1), 60.0, 1e-9);
    }
}

TEST(BridgeSections, LevelCountsByTableDepth) {
    struct Case {
        double bank;
        double low_chord;
        int up_levels;
        int cn_levels;
    };
    // The bed is at 100, so the first two cases straddle a table depth of 1: exactly 1.0 still
    // gets 10 levels and 1.01 gets 20. In the third case the upstream depth is 12 (50 levels), but
    // the low chord limits the constricted depth to 8 (40 levels).
    for (const Case c : {Case{101.0, 101.0, 10, 10}, Case{101.01, 101.01, 20, 20}, Case{112.0, 108.0, 50, 40}}) {
        ProjectDir dir;
        BridgeLines l;
        l.low_chord = c.low_chord;
        l.deck = 112;
        std::ostringstream x;
        // Two points share station 0 and two share station 50, which makes vertical walls. The
        // table depth is then simply the bank elevation less 100.
        x << "X 10\n0 " << c.bank << ' ' << c.bank << "\n0 100 100\n50 100 100\n50 " << c.bank << ' ' << c.bank << '\n';
        auto m = one_bridge(dir, l, false, x.str());
        EXPECT_EQ(m->bridge.BRIDGE_TABLE_LEVELS(1, 1), c.up_levels) << c.bank;
        EXPECT_EQ(m->bridge.BRIDGE_TABLE_LEVELS(1, 2), c.cn_levels) << c.bank;
    }
}

TEST(BridgeSections, ThalwegAtAnEndIsReported) {
    ProjectDir dir;
    // The lowest point is the first one, at station 0, and the ground only rises from there, so no
    // low point lies between two higher ones.
    auto m = one_bridge(dir, BridgeLines{}, false, "X 10\n0 100 100\n10 105 105\n20 110 110\n");
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_DATA_ERROR);
    m->input.check.close();
    EXPECT_NE(dir.read("ERROR.CHK").find("CROSS SECTION NUMBER:          1 HAS NO THALWEG"), std::string::npos)
        << dir.read("ERROR.CHK");
}

TEST(BridgeSections, LowerRightBankLosesItsWallLowerLeftBankKeepsIt) {
    {
        ProjectDir dir;
        BridgeLines l;
        l.low_chord = 110;
        auto m = one_bridge(dir, l, false, "X 10\n0 110 110\n10 100 100\n20 100 100\n30 108 108\n");
        const BridgeState& br = m->bridge;
        // Level 40 is the table top, 10 above the bed. The left slope gives 50, the bed 100 and
        // the right slope, where the depth shrinks from 10 to 2, gives 60.
        EXPECT_NEAR(br.BRIDGE_UP_TABLE_AREA(1, 40), 210.0, 1e-9);
        EXPECT_NEAR(br.BRIDGE_UP_TABLE_WP(1, 40), std::sqrt(200.0) + 10 + std::sqrt(164.0), 1e-9);  // no wall
        EXPECT_NEAR(br.BRIDGE_UP_FULL_AREA(1), 210.0, 1e-9);
    }
    {
        ProjectDir dir;
        BridgeLines l;
        l.low_chord = 110;
        auto m = one_bridge(dir, l, false, "X 10\n0 108 108\n10 100 100\n20 100 100\n30 110 110\n");
        const BridgeState& br = m->bridge;
        // the wall from 108 to 110 stays, the last point drops out of the table
        EXPECT_NEAR(br.BRIDGE_UP_TABLE_AREA(1, 40), 160.0, 1e-9);
        // With the higher bank on the right, the section stops at station 20. Only the left slope
        // (60) and the bed (100) count, so the area is 160 and the width 20 instead of 30.
        EXPECT_NEAR(br.BRIDGE_UP_TABLE_TOPWIDTH(1, 40), 20.0, 1e-9);
        EXPECT_NEAR(br.BRIDGE_UP_TABLE_WP(1, 40), 2 + std::sqrt(164.0) + 10, 1e-9);
    }
}

TEST(BridgeSections, LowChordBelowTheBanksClosesTheOpening) {
    ProjectDir dir;
    auto m = one_bridge(dir, BridgeLines{}, false);  // rectangle, low chord 108
    const BridgeState& br = m->bridge;
    EXPECT_FLOAT_EQ(br.BRIDGE_XSEC_CN_ELEV(1, 1), 108.0f);  // lowered to the low chord
    EXPECT_FLOAT_EQ(br.BRIDGE_XSEC_CN_ELEV(1, 5), 108.0f);
    EXPECT_FLOAT_EQ(br.BRIDGE_XSEC_CN_ELEV(1, 6), 110.0f);  // outside the constricted boundaries
    // Lowering to the low chord touches the constricted elevations only. The upstream section
    // keeps its bank at 110 and therefore its full depth of 10.
    EXPECT_FLOAT_EQ(br.BRIDGE_XSEC_UP_ELEV(1, 1), 110.0f);
    EXPECT_DOUBLE_EQ(br.BRIDGE_CN_FULL_DEPTH(1), 8.0);
    EXPECT_DOUBLE_EQ(br.BRIDGE_LC_FULL_DEPTH(1), 8.0);
    EXPECT_EQ(br.BRIDGE_LC_RIGHT_POINT(1), 6);  // the last point above the low chord
    EXPECT_NEAR(br.BRIDGE_LC_FULL_AREA(1), 400.0, 1e-9);
    EXPECT_NEAR(br.BRIDGE_LC_FULL_TOPWIDTH(1), 50.0, 1e-9);
    EXPECT_NEAR(br.BRIDGE_LC_FULL_WP(1), 8 + 50 + 8 + 50, 1e-9);  // walls, bed and the deck underside
}

TEST(BridgeSections, FlowGeometryFile) {
    ProjectDir dir;
    auto m = one_bridge(dir, BridgeLines{}, false);
    // The geometry file is closed before it is read back, so that its whole text is on disk. The
    // rectangle is 50 wide: upstream 50 x 10 = 500 with perimeter 50 + 2 x 10 = 70, constricted 50
    // x 8 = 400 with perimeter 66, and the orifice adds the 50 wide deck underside for 116.
    m->files.close_all();
    const std::string expected =
        "\n  UPSTREAM CROSS SECTION GEOMETRY FOR BRIDGE NO.:            10\n"
        "                FLOW AREA  WETTED PERIMETER  TOP WIDTH\n"
        "           1       500.00         70.00          50.00\n"
        "\n  CONSTRICTED CROSS SECTION GEOMETRY FOR BRIDGE NO.:         10\n"
        "                FLOW AREA  WETTED PERIMETER  TOP WIDTH\n"
        "           1       400.00         66.00          50.00\n"
        "\n  LOW CHORD ORIFICE GEOMETRY FOR BRIDGE NO.:                 10\n"
        "                FLOW AREA  WETTED PERIMETER  TOP WIDTH\n"
        "           1       400.00        116.00          50.00\n";
    EXPECT_EQ(dir.read("BRIDGE_FLOW_GEOMETRY.OUT"), expected);
}

TEST(BridgeLookups, InterpolationRules) {
    ProjectDir dir;
    BridgeLines l;
    l.low_chord = 110;
    auto m = one_bridge(dir, l, false, TRAPEZOID);
    BridgeState& br = m->bridge;
    ASSERT_EQ(br.BRIDGE_TABLE_MODE, 1);
    const double top = 110.0;
    // within 0.001 of level 20 (5 ft): that level's values unchanged
    BridgeSection s = BRIDGE_XSECALC(br, 1, 5.0009, top, top);
    // Interpolating at 5.0009 would add about 0.036 to the area of 150, far more than the
    // tolerance, so this passes only if the level is taken as it stands.
    EXPECT_NEAR(s.area, trap_area(5.0), 1e-9);
    // half the first level: half its values
    s = BRIDGE_XSECALC(br, 1, 0.125, top, top);
    EXPECT_NEAR(s.area, 0.5 * trap_area(0.25), 1e-9);
    // The first level is 0.25 deep with a top width of 21, so the result is 10.5. The width is
    // scaled down to zero at the bed, unlike the closed form, which gives 20.5 at this depth.
    EXPECT_NEAR(s.topwidth, 0.5 * trap_top(0.25), 1e-9);
    // between levels: linear in depth
    s = BRIDGE_XSECALCB(br, 1, 5.125, top, top);
    // The mean of 150 and 160.125 is 155.0625, whereas the closed form at 5.125 gives 155.03125.
    // The tolerance tells the two apart.
    EXPECT_NEAR(s.area, 0.5 * (trap_area(5.0) + trap_area(5.25)), 1e-9);
    // at the table top: the table-top values
    s = BRIDGE_XSECALC(br, 1, 10.0, top, top);
    EXPECT_NEAR(s.area, 400.0, 1e-9);
    EXPECT_NEAR(s.topwidth, 60.0, 1e-9);
    // above it: the opening width per unit of depth, the walls above the tops
    s = BRIDGE_XSECALC(br, 1, 11.0, top, top);
    // The side slopes do not continue above the table: one unit of depth adds 60 x 1 of area and
    // two walls of 1. Extending the trapezoid would give 462 and a width of 64.
    EXPECT_NEAR(s.area, 400.0 + 60.0, 1e-9);
    EXPECT_NEAR(s.wp, trap_wp(10) + 2.0, 1e-9);
    EXPECT_NEAR(s.topwidth, 60.0, 1e-9);
    // In mode 2 the lookup returns no area, even at a depth where the table holds 150.
    br.BRIDGE_TABLE_MODE = 2;
    s = BRIDGE_XSECALC(br, 1, 5.0, top, top);
    EXPECT_EQ(s.area, 0.0);
}

TEST(BridgeLookups, SetUpIntegrationOfAVerticalWallAddsOnlyItsWetHeight) {
    ProjectDir dir;
    auto m = one_bridge(dir, BridgeLines{}, false);
    BridgeState& br = m->bridge;
    br.BRIDGE_TABLE_MODE = 0;
    const BridgeSection s = BRIDGE_XSECALC(br, 1, 4.0, 110, 110);
    EXPECT_NEAR(s.area, 200.0, 1e-9);
    // The bed gives 50 and each wall 4, its height under water. Counting the whole 10 high walls
    // would give 70.
    EXPECT_NEAR(s.wp, 58.0, 1e-9);
    EXPECT_NEAR(s.topwidth, 50.0, 1e-9);
    br.BRIDGE_UP_RIGHT_POINT(1) = 0;  // right boundary before the left one
    const BridgeSection z = BRIDGE_XSECALC(br, 1, 4.0, 110, 110);
    EXPECT_EQ(z.area + z.wp + z.topwidth, 0.0);
}

}  // namespace
}  // namespace rivula::structures::test

namespace rivula::structures::test {
namespace {

TEST(BridgeSections, StationFallingBackInsideTheSectionEndsTheRun) {
    for (const bool inside : {true, false}) {
        testing::ProjectDir dir;
        BridgeLines l;
        l.low_chord = 110;
        // inside: 30 after 40 between the banks; outside: 5 after 10 beyond the right bank
        const std::string xsec = inside ? "X 10\n0 110 110\n20 100 100\n40 100 100\n30 102 102\n60 110 110\n"
                                        : "X 10\n0 110 110\n20 100 100\n40 100 100\n60 110 110\n50 109 109\n";
        // The records are read by a separate call here because the returned flow is what tells the
        // two shapes apart. In the second shape the station goes from 60 back to 50 after the
        // right bank has been reached, and reading goes on.
        auto m = counted_project(dir, l.text(), xsec, 1, 2);
        const Flow f = read_bridge_records(*m, 1);
        m->input.check.close();
        const std::string chk = dir.read("ERROR.CHK");
        if (inside) {
            EXPECT_EQ(f, Flow::end_of_program);
            EXPECT_NE(chk.find("  X-DISTANCES ARE INAPPROPRIATE         40.00       30.00  FOR CHANNEL CROSS SECTION:         1 IN THE BRIDGE_XSEC.DAT FILE\n"
                               "  THE MODEL WAS UNABLE TO COMPUTE THE FLOW DEPTH FOR CHANNEL GRID ELEMENT:         1"),
                      std::string::npos)
                << chk;
        } else {
            EXPECT_EQ(f, Flow::go_on) << chk;
        }
    }
}

TEST(BridgeCoefficients, GivenFroudeCoefficientAbove1Point1IsUsedAs1) {
    testing::ProjectDir dir;
    auto m = one_bridge(dir, BridgeLines{});
    BridgeState& br = m->bridge;
    // A coefficient of 1.1f is not above the limit and must come through unchanged. Widened to
    // double it is slightly more than 1.1, so a limit held in double precision would wrongly turn
    // it into 1, and the expected value has to be widened from float as well.
    for (const auto& [given, used] : {std::pair{1.12f, 1.0}, std::pair{1.1f, static_cast<double>(1.1f)}}) {
        br.BRIDGE_USER_FROUDE(1) = given;
        CprimeInputs in;
        in.M = 0.5;
        in.F = 0.3;
        BRIDGE_CPRIME(br, 1, in);
        EXPECT_EQ(br.BRIDGE_COEF_FROUDE(1), used) << given;
    }
}

}  // namespace
}  // namespace rivula::structures::test
