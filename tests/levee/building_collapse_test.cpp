// Building collapse: the four curves by hand, the velocity floors and unit
// conversions, tests A and B on a small grid (blocked cell beside fast water,
// the halved depth after p's own collapse, one row per building, the sides
// opened), the report file, and the reader's refusal of a type without curve.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver_fixtures.h"
#include "levee/building_collapse.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::testing {
namespace {

using levee::BuildingCollapse;
using levee::collapse_depth;

struct CurveCase {
    const char* name;
    int type;
    double v;
    bool metric;
    bool tested;
    double depth;  // hand-evaluated polynomial, project units
};

class CollapseCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CollapseCurve, DepthByHand) {
    const CurveCase& c = GetParam();
    const auto r = collapse_depth(c.type, c.v, c.metric);
    EXPECT_EQ(r.tested, c.tested);
    if (c.tested) {
        EXPECT_NEAR(r.D, c.depth, 1e-4);
    }
}

// P1(6) = 2.505644 - 0.0012531*6 + 0.00321609*36 - 0.0000556*216 + 0.0000081*1296 = 2.61239 ft.
// SI curve 1 at 2 m/s: w = 6.562 ft/s, P1(w) = 2.6352 ft, / 3.281 = 0.80317 m.
// English curve 3 at 9.843 ft/s: w = 3.0 m/s, P3(3) = 1.5738 m, x 3.281 = 5.16364 ft.
// P2(6) = 5.22248 ft.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollapseCurve,
    ::testing::Values(CurveCase{"curve1_6fps", 1, 6.0, false, true, 2.61239},
                      CurveCase{"curve2_6fps", 2, 6.0, false, true, 5.22248},
                      CurveCase{"curve1_5fps_never", 1, 5.0, false, false, 0.0},
                      CurveCase{"curve2_5fps_never", 2, 5.0, false, false, 0.0},
                      CurveCase{"curve3_2mps_never", 3, 2.0, true, false, 0.0},
                      CurveCase{"curve4_2mps_never", 4, 2.0, true, false, 0.0},
                      CurveCase{"curve1_si_2mps", 1, 2.0, true, true, 0.80317},
                      CurveCase{"curve3_english", 3, 9.843, false, true, 5.16364},
                      CurveCase{"no_curve", 5, 9.0, false, false, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A 3 x 3 grid of 10 ft cells in a scratch folder: cell 5 in the middle.
struct CollapseGrid {
    ProjectDir dir;
    Model m;
    CollapseGrid() {
        m.files = records::UnitTable(dir.path());
        make_grid(m, 3, 3);
        m.levee.BUILDING_COLLAPSE_SWITCH = 1;
        m.clock.TIME = 1.5;
    }
    std::string report() const { return dir.read("BUILDING_COLLAPSE.OUT"); }
};

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(BuildingCollapse, BlockedCellBesideFastWaterFallsOnceAndOpensItsNeighboursSides) {
    CollapseGrid g;
    auto& fp = g.m.floodplain;
    auto& lv = g.m.levee;
    lv.BUILDING_COLLAPSE_TYPE(5) = 1;
    fp.OVR_FREE_AREA_FRACTION(5) = 0.0;  // completely blocked: never tested as p
    fp.OVR_SURFACE_AREA(5) = 0.0;
    for (int d = 1; d <= 8; ++d) {
        fp.WRF(5, d) = 0.0;
        fp.OVR_FLOW_WIDTH_DIR(5, d) = 0.0;
    }
    fp.WRF(4, 2) = 0.0;
    fp.OVR_FLOW_WIDTH_DIR(4, 2) = 0.0;
    fp.OVR_OUTFLOW_VELOCITY(4) = 6.0;

    fp.OVR_DEPTH(4) = 2.6;  // below P1(6) = 2.612 ft: stands
    BuildingCollapse(g.m).SMASHBUILDING(4, 5);
    EXPECT_EQ(lv.BUILDING_COLLAPSED(5), 0);
    EXPECT_FALSE(g.dir.exists("BUILDING_COLLAPSE.OUT"));

    fp.OVR_DEPTH(4) = 2.7;
    BuildingCollapse(g.m).SMASHBUILDING(4, 5);
    EXPECT_EQ(lv.BUILDING_COLLAPSED(5), 1);
    BuildingCollapse(g.m).SMASHBUILDING(4, 5);  // gone: not tested again
    fp.OVR_DEPTH(6) = 3.0;
    fp.OVR_OUTFLOW_VELOCITY(6) = 8.0;
    BuildingCollapse(g.m).SMASHBUILDING(6, 5);
    g.m.files.close_all();

    const std::string out = g.report();
    EXPECT_EQ(count_of(out, "THE BUILDINGS IN THE FOLLOWING GRID ELEMENTS HAVE COLLAPSED"), 1);
    // columns: 3 blanks, I9, 5X, F10.3, 10X, F10.3, 13X, F10.3, 25X, F10.3
    const std::string row = std::string(3, ' ') + "        5" + std::string(5, ' ') + "     1.500" + std::string(10, ' ') +
                            "     6.000" + std::string(13, ' ') + "     2.700" + std::string(25, ' ') + "     2.612";
    EXPECT_NE(out.find(row + "\n"), std::string::npos) << out;
    EXPECT_EQ(count_of(out, "        5     "), 1);

    // full area, the water of a blocked cell stays none, open sides on both faces
    EXPECT_DOUBLE_EQ(fp.OVR_SURFACE_AREA(5), 100.0);
    EXPECT_DOUBLE_EQ(fp.OVR_FREE_AREA_FRACTION(5), 1.0);
    EXPECT_DOUBLE_EQ(fp.OVR_MANNING_N(5), static_cast<double>(0.15f));
    const double open = static_cast<double>(0.4142136f * 10.0f);
    for (int d = 1; d <= 8; ++d) {
        EXPECT_DOUBLE_EQ(fp.WRF(5, d), 1.0) << d;
        EXPECT_DOUBLE_EQ(fp.OVR_FLOW_WIDTH_DIR(5, d), open) << d;
    }
    EXPECT_DOUBLE_EQ(fp.WRF(4, 2), 1.0);
    EXPECT_DOUBLE_EQ(fp.OVR_FLOW_WIDTH_DIR(4, 2), open);
}

TEST(BuildingCollapse, OwnCollapseHalvesTheDepthThatTestBThenSees) {
    CollapseGrid g;
    auto& fp = g.m.floodplain;
    auto& lv = g.m.levee;
    lv.BUILDING_COLLAPSE_TYPE(5) = 1;  // P1(6) = 2.61 ft
    lv.BUILDING_COLLAPSE_TYPE(6) = 2;  // P2(6) = 5.22 ft: below 6, above the halved 3
    fp.OVR_FREE_AREA_FRACTION(5) = 0.5;
    fp.OVR_SURFACE_AREA(5) = 50.0;
    fp.OVR_FREE_AREA_FRACTION(6) = 0.5;
    fp.OVR_SURFACE_AREA(6) = 50.0;
    fp.OVR_DEPTH(5) = 6.0;
    fp.OVR_DEPTH(6) = 1.0;
    fp.OVR_OUTFLOW_VELOCITY(5) = 6.0;
    for (int d = 1; d <= 8; ++d) fp.WRF(5, d) = 0.5;
    fp.WRF(6, 4) = 0.5;
    BuildingCollapse(g.m).SMASHBUILDING(5, 6);
    EXPECT_EQ(lv.BUILDING_COLLAPSED(5), 1);
    EXPECT_DOUBLE_EQ(fp.OVR_DEPTH(5), 3.0);  // the same volume over twice the area
    EXPECT_EQ(lv.BUILDING_COLLAPSED(6), 0);
    EXPECT_NEAR(lv.BUILDING_COLLAPSE_DEPTH(5), 5.22248, 1e-4);  // test B's evaluation in p's slot
    // p's own collapse opens p's sides only
    for (int d = 1; d <= 8; ++d) EXPECT_DOUBLE_EQ(fp.WRF(5, d), 1.0);
    EXPECT_DOUBLE_EQ(fp.WRF(6, 4), 0.5);  // the facing side of the neighbour is left
    EXPECT_DOUBLE_EQ(fp.OVR_FREE_AREA_FRACTION(6), 0.5);
}

TEST(BuildingCollapse, SharesOutsideTheTestedRangeAndSlowWaterStand) {
    struct Case {
        double share_p;
        double velocity;
        int collapsed;
    };
    for (const Case c : {Case{0.005, 9.0, 0}, Case{0.96, 9.0, 0}, Case{0.5, 0.1, 0}, Case{0.5, 9.0, 1}}) {
        CollapseGrid g;
        auto& fp = g.m.floodplain;
        g.m.levee.BUILDING_COLLAPSE_TYPE(5) = 1;
        fp.OVR_FREE_AREA_FRACTION(5) = c.share_p;
        fp.OVR_SURFACE_AREA(5) = 100.0 * c.share_p;
        fp.OVR_DEPTH(5) = 10.0;
        fp.OVR_OUTFLOW_VELOCITY(5) = c.velocity;
        BuildingCollapse(g.m).SMASHBUILDING(5, 0);
        EXPECT_EQ(g.m.levee.BUILDING_COLLAPSED(5), c.collapsed) << c.share_p << " " << c.velocity;
    }
}

}  // namespace
}  // namespace rivula::testing
