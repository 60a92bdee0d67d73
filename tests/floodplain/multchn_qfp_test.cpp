// The interface discharge of gully and gutter cells: the kinds' width, n, depth
// and slope reach the velocity law and the discharge. Two 100-ft cells, a (1)
// and b (2), b east of a (direction 2, back 4); no depth-dependent n, so the
// diffusive velocity is the Manning velocity (1.486 / n) D^0.667 sqrt(|S|),
// positive from a to b.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "floodplain/multchn_routing.h"
#include "floodplain/qfp.h"

namespace rivula::floodplain {
namespace {

struct McQfpCells {
    std::vector<int> flag = {0, 0};
    std::vector<int> curb = std::vector<int>(16, 0);
    std::vector<double> depth = {0.0, 0.0}, mdepth = {0.0, 0.0}, bankfull = {1.0, 1.0}, elev = {100.0, 100.0},
                        area = {10000.0, 10000.0}, flow_width = std::vector<double>(16, 41.42136),
                        width = {41.42136, 41.42136}, mn = {0.0, 0.0}, n = {0.04, 0.04};
    MultchnCellsView view() {
        MultchnCellsView v;
        v.MULTCHN_FLAG = flag;
        v.GUTTER_SIDE_IFACE = curb;
        v.OVR_DEPTH = depth;
        v.MULTCHN_DEPTH = mdepth;
        v.MULTCHN_BANKFULL_DEPTH = bankfull;
        v.CELL_ELEV = elev;
        v.OVR_SURFACE_AREA = area;
        v.OVR_FLOW_WIDTH_DIR = flow_width;
        v.MULTCHN_WIDTH = width;
        v.MULTCHN_N = mn;
        v.OVR_MANNING_N = n;
        v.CELL_SIZE = 100.0;
        return v;
    }
};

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
QfpInput mcqfp_input(const McQfpCells& c, double Ra, double Rb) {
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

InterfaceWork mcqfp_work() {
    InterfaceWork w;
    w.k = 1;
    w.a = 1;
    w.b = 2;
    w.d = 2;
    w.e = 4;
    return w;
}

double manning(double n, double D, double S) { return 1.486 / n * std::pow(D, 0.667) * std::sqrt(std::fabs(S)); }

// A gully 2 ft wide (n 0.05, 2 ft of water) 0.1 ft above a plain cell holding
// 2 ft (n 0.03): the water crosses 2 ft wide with n (0.05 + 0.03) / 2 = 0.04
// and depth 2 on the slope 0.1 / 100.
TEST(MultchnQfp, GullyBesidePlainCellFlowsInTheGullyWidth) {
    McQfpCells c;
    c.flag = {1, 0};
    c.width = {2.0, 41.42136};
    c.mn = {0.05, 0.0};
    c.n = {0.06, -0.03};  // the plain cell's n counts by its magnitude
    c.mdepth = {2.0, 0.0};
    c.depth = {0.3, 2.0};
    c.elev = {100.0, 99.9};
    const McQfpHooks hooks(c.view());
    InterfaceWork w = mcqfp_work();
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
    McQfpCells c;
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
    InterfaceWork w = mcqfp_work();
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
    McQfpCells c;
    c.flag = {1, 1};
    c.width = {3.0, 3.0};
    c.mn = {0.04, 0.04};
    c.mdepth = {0.5, 0.3};
    c.elev = {100.0, 101.0};
    const McQfpHooks hooks(c.view());
    InterfaceWork w = mcqfp_work();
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
        McQfpCells c;
        c.elev = {row.Ea, row.Eb};
        c.n = {-0.035, 0.05};
        c.depth = {row.Ra, row.Rb};
        const McQfpHooks hooks(c.view());
        InterfaceWork w = mcqfp_work();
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
