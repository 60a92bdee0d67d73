// Interfaces of gully, gutter and steep-slope cells: routing depths of the two
// cells and the width, n, depth and slope the interface takes from their kinds.
// Two cells: a (1) and b (2), b east of a (direction 2, back 4), 100-ft cells.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "floodplain/multchn_routing.h"
#include "floodplain/qfp.h"

namespace rivula::floodplain {
namespace {

struct RoutingPair {
    std::vector<int> flag = {0, 0};
    std::vector<int> curb = std::vector<int>(16, 0);
    std::vector<int> link = std::vector<int>(16, 0);
    std::vector<double> depth = {0.5, 0.4}, mdepth = {0.0, 0.0}, bankfull = {1.0, 1.0}, elev = {100.0, 100.0},
                        area = {10000.0, 10000.0}, flow_width = std::vector<double>(16, 41.42136),
                        width = {2.0, 2.0}, mn = {0.0, 0.0}, n = {0.04, 0.04};
    int steep = 0;
    MultchnCellsView view() {
        MultchnCellsView v;
        v.MULTCHN_FLAG = flag;
        v.GUTTER_SIDE_IFACE = curb;
        v.MULTCHN_LINK_CELL = link;
        v.OVR_DEPTH = depth;
        v.MULTCHN_DEPTH = mdepth;
        v.MULTCHN_BANKFULL_DEPTH = bankfull;
        v.CELL_ELEV = elev;
        v.OVR_SURFACE_AREA = area;
        v.OVR_FLOW_WIDTH_DIR = flow_width;
        v.MULTCHN_WIDTH = width;
        v.steep_option = steep;
        v.HYDRAULIC_DEPTH_MIN = 0.1;
        v.CELL_SIZE = 100.0;
        v.widening_step = 1.0;
        v.MULTCHN_N = mn;
        v.OVR_MANNING_N = n;
        return v;
    }
};

InterfaceWork pair_work() {
    InterfaceWork w;
    w.k = 1;
    w.a = 1;
    w.b = 2;
    w.d = 2;
    w.e = 4;
    return w;
}

TEST(MultchnRouting, PlainCellsUseTheirFloodplainDepths) {
    RoutingPair p;
    InterfaceWork w = pair_work();
    OVR_PARROUT(w, p.view());
    EXPECT_DOUBLE_EQ(w.Ra, 0.5);
    EXPECT_DOUBLE_EQ(w.Rb, 0.4);
    EXPECT_DOUBLE_EQ(w.Wa, 100.5);
    EXPECT_DOUBLE_EQ(w.D, 0.45);
}

struct GutterSideCase {
    const char* name;
    int curb;         // GUTTER_SIDE_IFACE of the gutter cell b towards a
    double mdepth;    // gutter depth (curb 1.0)
    double expected;  // routing depth of b
};

TEST(MultchnRouting, GutterSeenAcrossItsCurbSide) {
    const GutterSideCase cases[] = {
        {"curb_side_below_curb", 1, 0.8, 0.0},
        {"curb_side_at_curb", 1, 1.0, 0.0},
        {"curb_side_over_curb", 1, 1.2, 1.2},
        {"street_side", 0, 0.8, 0.8},
    };
    for (const GutterSideCase& c : cases) {
        RoutingPair p;
        p.flag = {0, 2};
        p.curb[(2 - 1) * 8 + 4 - 1] = c.curb;
        p.mdepth = {0.0, c.mdepth};
        InterfaceWork w = pair_work();
        OVR_PARROUT(w, p.view());
        EXPECT_DOUBLE_EQ(w.Rb, c.expected) << c.name;
        EXPECT_DOUBLE_EQ(w.Ra, 0.5) << c.name;
    }
}

TEST(MultchnRouting, GullyAndGutterCellsFlowWithTheirChannelDepths) {
    for (const auto& kinds : {std::vector<int>{1, 0}, std::vector<int>{1, 1}, std::vector<int>{2, 2},
                              std::vector<int>{1, 2}}) {
        RoutingPair p;
        p.flag = kinds;
        p.mdepth = {1.5, 0.7};
        InterfaceWork w = pair_work();
        OVR_PARROUT(w, p.view());
        EXPECT_DOUBLE_EQ(w.Ra, 1.5);
        EXPECT_DOUBLE_EQ(w.Rb, kinds[1] == 0 ? 0.4 : 0.7);
    }
}

struct SteepCase {
    const char* name;
    double depth;          // floodplain depth of the linked cell a
    double routing;        // expected Ra
    double width;          // expected channel width afterwards
};

// 10000 ft2 of floodplain, channel 2 ft wide, bank-full 1 ft, side flow width
// 41.42 ft: 0.15 ft is not above 2 x 0.1 (floodplain depth); 0.3 ft is 3000 ft3,
// which fits at 30 ft (1.0 ft deep); 0.5 ft needs 50 ft, past the side width.
TEST(MultchnRouting, SteepSlopeChannelGathersTheWater) {
    const SteepCase cases[] = {
        {"shallow", 0.15, 0.15, 2.0},
        {"fits_after_widening", 0.3, 1.0, 30.0},
        {"wider_than_the_side", 0.5, 0.5, 41.42136},
    };
    for (const SteepCase& c : cases) {
        RoutingPair p;
        p.steep = 1;
        p.link[(1 - 1) * 8 + 2 - 1] = 2;
        p.depth = {c.depth, 0.1};
        InterfaceWork w = pair_work();
        OVR_PARROUT(w, p.view());
        EXPECT_NEAR(w.Ra, c.routing, 1e-12) << c.name;
        EXPECT_DOUBLE_EQ(p.width[0], c.width) << c.name;
        EXPECT_DOUBLE_EQ(p.width[1], 2.0) << c.name;  // only the linked cell's channel widens
    }
}

TEST(MultchnInterface, WidthAndNByKinds) {
    MultchnIfaceInput in;
    in.W0 = 41.42;
    in.L = 100.0;
    in.D = 0.5;
    in.Na = -0.04;  // stored negative: its magnitude counts
    in.Nb = 0.06;
    in.MNa = 0.03;
    in.MNb = 0.02;
    in.MWa = 4.0;
    in.MWb = 6.0;
    struct Row { int ka, kb; double width; float n; };
    const Row rows[] = {
        {0, 0, 41.42, 0.05f}, {0, 1, 6.0, 0.03f}, {1, 0, 4.0, 0.045f}, {1, 1, 4.0, 0.025f}, {1, 2, 4.0, 0.025f},
    };
    for (const Row& r : rows) {
        in.ka = r.ka;
        in.kb = r.kb;
        const MultchnIfaceResult res = multchn_interface(in);
        EXPECT_DOUBLE_EQ(res.width, r.width) << r.ka << r.kb;
        EXPECT_FLOAT_EQ(res.n, r.n) << r.ka << r.kb;
        EXPECT_DOUBLE_EQ(res.area, r.width * 0.5) << r.ka << r.kb;
        EXPECT_DOUBLE_EQ(res.S, 0.0) << r.ka << r.kb;
    }
    // A steep-slope pair takes the n of the linking cell's channel and the interface width.
    in.ka = in.kb = 0;
    in.steep_option = true;
    in.linked_from_b = true;
    const MultchnIfaceResult linked = multchn_interface(in);
    EXPECT_DOUBLE_EQ(linked.width, 41.42);
    EXPECT_FLOAT_EQ(linked.n, 0.02f);
}

// Gutter a (ground 100, curb 0.5, strip 0.15 ft) spilling on its curb side to a
// plain cell b 0.1 ft higher holding 0.45 ft: S' = (0.45 + 0.1 - 0.15 - 0.5) /
// (0.6 x 100) = -0.1 / 60; the step 0.1 - 0.5 is negative, so the depth
// (0.45 + 0.15) / 2 = 0.3 is limited to the strip depth 0.15.
TEST(MultchnInterface, GutterCurbSpillIsLimitedByTheStripDepth) {
    MultchnIfaceInput in;
    in.ka = 2;
    in.kb = 0;
    in.curb_a = 1;
    in.W0 = 41.42;
    in.L = 100.0;
    in.Ea = 100.0;
    in.Eb = 100.1;
    in.BFa = 0.5;
    in.da = 0.15;
    in.db = 0.45;
    in.Rb = 0.45;
    in.MWa = 16.0;
    const MultchnIfaceResult r = multchn_interface(in);
    EXPECT_NEAR(r.S, -0.1 / 60.0, 1e-14);
    EXPECT_DOUBLE_EQ(r.D, 0.15);
    EXPECT_DOUBLE_EQ(r.width, 16.0);
    EXPECT_DOUBLE_EQ(r.area, 16.0 * 0.15);
}

// Two gutters: depth and slope follow the gutter water, MD 0.4 and 0.6 on level
// ground: S' = 0.2 / 100, the ground step 0 and S' >= 0 limit (0.4 + 0.6) / 2 to 0.6.
TEST(MultchnInterface, TwoGuttersFollowTheGutterWater) {
    MultchnIfaceInput in;
    in.ka = in.kb = 2;
    in.L = 100.0;
    in.W0 = 41.42;
    in.MWa = 2.0;
    in.MWb = 3.0;
    in.MDa = 0.4;
    in.MDb = 0.6;
    in.Ea = in.Eb = 100.0;
    const MultchnIfaceResult r = multchn_interface(in);
    EXPECT_NEAR(r.S, 0.002, 1e-14);
    EXPECT_DOUBLE_EQ(r.D, 0.5);
    EXPECT_DOUBLE_EQ(r.area, 2.0 * 0.5);
}

TEST(MultchnInterface, DepthFromHigherGroundByKinds) {
    // D 0.8, Ra 0.3, Rb 0.5, ground a 100, b 101, surfaces Wa 100.3, Wb 101.5.
    struct Row { int ka, kb; double expected; };
    // (1, 0): min(0.8, Rb + Wa - Eb) = 0.5 + 100.3 - 101 = -0.2.
    const Row rows[] = {{0, 0, 0.5}, {0, 1, 0.8}, {1, 0, -0.2}, {1, 1, 0.4}, {2, 0, 0.8}};
    for (const Row& r : rows) {
        EXPECT_NEAR(multchn_depth_from_higher_ground(r.ka, r.kb, 0.8, 0.3, 0.5, 100.3, 101.5, 100.0, 101.0),
                    r.expected, 1e-12)
            << r.ka << r.kb;
    }
    // A gully b beside plain a: min(D, Ra + Wb - Ea) = min(0.8, 0.3 + 0.2) when b's surface is 100.2.
    EXPECT_NEAR(multchn_depth_from_higher_ground(0, 1, 0.8, 0.3, 0.5, 100.3, 100.2, 100.0, 101.0), 0.5, 1e-12);
}

// ---- the kinds inside the interface discharge: the width, n, depth and slope
// reach the velocity law and the discharge. No depth-dependent n, so the
// diffusive velocity is the Manning velocity (1.486 / n) D^0.667 sqrt(|S|),
// positive from a to b.

class McQfpHooks : public RoutingHooks {
public:
    explicit McQfpHooks(MultchnCellsView v) : v_(v) { on.multchn_interface = true; }
    void multchn_interface(const InterfaceWork& w, MultchnQfpStage& s) const override { multchn_qfp_stage(w, s, v_); }

private:
    MultchnCellsView v_;
};

RoutingParams mcqfp_params(int multchn_switch) {
    RoutingParams p;
    p.MANNING_CONST = 1.486;
    p.GRAVITY = 32.174;
    p.thresholds = unit_thresholds(0);
    p.CELL_SIZE = 100.0f;
    p.DT = 1.0;
    p.MANNING_N_ADJUST = -98.0f;
    p.MULTCHN_SWITCH = multchn_switch;
    return p;
}

// The interface as the routing pass hands it to QFP: routing depths R chosen
// per kind, water surfaces ground + R, the depth their mean.
QfpInput mcqfp_input(RoutingPair& c, double Ra, double Rb) {
    QfpInput in;
    in.Ea = c.elev[0];
    in.Eb = c.elev[1];
    in.Ra = Ra;
    in.Rb = Rb;
    in.Wa = in.Ea + Ra;
    in.Wb = in.Eb + Rb;
    in.D = 0.5 * (Ra + Rb);
    in.L = 100.0;
    in.W = 41.42136;
    in.na = c.n[0];
    in.nb = c.n[1];
    in.depth_a = c.depth[0];
    in.tol_a = 0.01;
    in.tol_b = 0.01;
    return in;
}

double manning(double n, double D, double S) { return 1.486 / n * std::pow(D, 0.667) * std::sqrt(std::fabs(S)); }

// A gully 2 ft wide (n 0.05, 2 ft of water) 0.1 ft above a plain cell holding
// 2 ft (n 0.03): the water crosses 2 ft wide with n (0.05 + 0.03) / 2 = 0.04
// and depth 2 on the slope 0.1 / 100.
TEST(MultchnQfp, GullyBesidePlainCellFlowsInTheGullyWidth) {
    RoutingPair c;
    c.flag = {1, 0};
    c.width = {2.0, 41.42136};
    c.mn = {0.05, 0.0};
    c.n = {0.06, -0.03};  // the plain cell's n counts by its magnitude
    c.mdepth = {2.0, 0.0};
    c.depth = {0.3, 2.0};
    c.elev = {100.0, 99.9};
    const McQfpHooks hooks(c.view());
    InterfaceWork w = pair_work();
    const QfpResult r = QFP(mcqfp_input(c, 2.0, 2.0), mcqfp_params(1), &w, &hooks);
    EXPECT_FLOAT_EQ(r.n, 0.04f);
    EXPECT_DOUBLE_EQ(r.D, 2.0);
    EXPECT_DOUBLE_EQ(r.area, 4.0);
    EXPECT_NEAR(r.Vd, manning(0.04, 2.0, 0.001), 1e-6 * r.Vd);
    EXPECT_DOUBLE_EQ(r.Q, r.V * 2.0 * 2.0);
}

// Gutter a on its curb side (curb 0.5 ft, 0.3 ft in the gutter, 0.15 ft on the
// strip, n 0.02) beside a plain cell 0.1 ft higher holding 0.45 ft (n 0.04):
// the water spills over the curb on S' = (0.45 + 0.1 - 0.15 - 0.5) / 60, which
// replaces the routing slope (b's surface over a's ground); the depth is the
// strip depth 0.15 and the width the gutter's 16 ft, n 0.03.
TEST(MultchnQfp, GutterCurbSpillSetsSlopeAndDepth) {
    RoutingPair c;
    c.flag = {2, 0};
    c.curb[(1 - 1) * 8 + 2 - 1] = 1;
    c.width = {16.0, 41.42136};
    c.bankfull = {0.5, 0.0};
    c.mn = {0.02, 0.0};
    c.n = {0.02, 0.04};
    c.mdepth = {0.3, 0.0};
    c.depth = {0.15, 0.45};
    c.elev = {100.0, 100.1};
    const McQfpHooks hooks(c.view());
    InterfaceWork w = pair_work();
    // The gutter seen across its curb side below the curb: routing depth 0.
    const QfpResult r = QFP(mcqfp_input(c, 0.0, 0.45), mcqfp_params(1), &w, &hooks);
    const double S = -0.1 / 60.0;
    EXPECT_NEAR(r.S, S, 1e-14);
    EXPECT_DOUBLE_EQ(r.D, 0.15);
    EXPECT_DOUBLE_EQ(r.area, 16.0 * 0.15);
    EXPECT_FLOAT_EQ(r.n, 0.03f);
    EXPECT_GT(r.Vd, 0.0);  // from the gutter onto the higher plain cell
    EXPECT_NEAR(r.Vd, manning(0.03, 0.15, S), 1e-6 * r.Vd);
}

// Two gullies, b 1 ft higher with the water running down from it: the flow
// depth is the mean of the routing depths (0.5 + 0.3) / 2 = 0.4, where plain
// cells take b's routing depth 0.3.
TEST(MultchnQfp, DepthBelowHigherGullyIsTheMeanOfTheChannelDepths) {
    RoutingPair c;
    c.flag = {1, 1};
    c.width = {3.0, 3.0};
    c.mn = {0.04, 0.04};
    c.mdepth = {0.5, 0.3};
    c.elev = {100.0, 101.0};
    const McQfpHooks hooks(c.view());
    InterfaceWork w = pair_work();
    const QfpResult r = QFP(mcqfp_input(c, 0.5, 0.3), mcqfp_params(1), &w, &hooks);
    EXPECT_DOUBLE_EQ(r.D, 0.4);
    EXPECT_DOUBLE_EQ(r.area, 3.0 * 0.4);

    c.flag = {0, 0};
    const McQfpHooks plain_hooks(c.view());
    const QfpResult plain = QFP(mcqfp_input(c, 0.5, 0.3), mcqfp_params(1), &w, &plain_hooks);
    EXPECT_DOUBLE_EQ(plain.D, 0.3);
}

// Two plain cells of a multiple-channel project give the bits of a project
// without multiple channels, in every direction of flow and ground step.
TEST(MultchnQfp, PlainCellsGiveThePlainDischarge) {
    struct Row { double Ea, Eb, Ra, Rb; };
    const Row rows[] = {{100.0, 99.9, 1.0, 0.8}, {100.0, 100.2, 1.0, 0.4}, {100.0, 100.2, 0.2, 0.9},
                        {100.0, 99.5, 0.1, 0.9}};
    for (const Row& row : rows) {
        RoutingPair c;
        c.elev = {row.Ea, row.Eb};
        c.n = {-0.035, 0.05};
        c.depth = {row.Ra, row.Rb};
        const McQfpHooks hooks(c.view());
        InterfaceWork w = pair_work();
        const QfpInput in = mcqfp_input(c, row.Ra, row.Rb);
        const QfpResult on = QFP(in, mcqfp_params(1), &w, &hooks);
        const QfpResult off = QFP(in, mcqfp_params(0));
        EXPECT_EQ(on.Q, off.Q) << row.Eb << " " << row.Rb;
        EXPECT_EQ(on.V, off.V) << row.Eb << " " << row.Rb;
        EXPECT_EQ(on.D, off.D) << row.Eb << " " << row.Rb;
        EXPECT_EQ(on.n, off.n) << row.Eb << " " << row.Rb;
    }
}

}  // namespace
}  // namespace rivula::floodplain
