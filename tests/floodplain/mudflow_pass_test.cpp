// The mudflow step of the accepted update: sediment volumes and
// concentrations worked by hand.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "floodplain/mudflow_pass.h"
#include "model/model.h"

namespace rivula::floodplain {
namespace {

TEST(MudflowPass, SedimentOfTheStepGivesTheConcentration) {
    // cells: 1 gains, 2 is an outflow node, 3 over-drained, 4 more sediment than
    // water, 5 too thin a mixture, 6 dry; DT 4 s, 100 ft2 each
    std::vector<double> q(6 * 8, 0.0);
    q[0 * 8 + 1] = 0.5;    // cell 1, east side: 0.5 ft3/s in
    q[1 * 8 + 3] = 9.0;    // cell 2 (outflow node): left alone
    q[2 * 8 + 2] = -2.5;   // cell 3 loses 10 ft3 in the step
    std::vector<double> depth = {1.0, 1.0, 1.0, 0.1, 1.0, 0.0};
    std::vector<double> area(6, 100.0);
    std::vector<int> outflow = {0, 1, 0, 0, 0, 0};
    std::vector<double> net(6, 0.0), cum = {2.0, 0.0, 0.0, 0.0, 0.0, 3.0};
    std::vector<double> volume = {10.0, 7.0, 5.0, 20.0, 1e-4, 0.0}, cv(6, 0.5), cleared(6, -1.0);
    MudflowPassView v;
    v.OVR_SED_Q_DIR = q;
    v.OVR_DEPTH = depth;
    v.OVR_SURFACE_AREA = area;
    v.OVR_OUTFLOW_NODE = outflow;
    v.OVR_SED_NET = net;
    v.OVR_SED_VOL_CUM = cum;
    v.OVR_SED_VOLUME = volume;
    v.OVR_CV = cv;
    v.cleared = cleared;
    mudflow_pass(v, 4.0);

    EXPECT_DOUBLE_EQ(net[0], 0.5);
    EXPECT_DOUBLE_EQ(cum[0], 4.0);           // 2 from the inflow, 2 through the side
    EXPECT_DOUBLE_EQ(volume[0], 14.0);
    EXPECT_DOUBLE_EQ(cv[0], 0.14);
    EXPECT_EQ(cleared[0], 0.0);
    EXPECT_EQ(volume[1], 7.0);               // the outflow node keeps no account
    EXPECT_EQ(cv[1], 0.5);
    EXPECT_EQ(cleared[1], 0.0);
    struct Lost {
        std::size_t i;
        double amount;
    };
    for (const Lost l : {Lost{2, -5.0}, Lost{3, 20.0}, Lost{4, 1e-4}, Lost{5, 3.0}}) {
        EXPECT_DOUBLE_EQ(cleared[l.i], l.amount) << l.i;
        EXPECT_EQ(volume[l.i], 0.0) << l.i;
        EXPECT_EQ(cv[l.i], 0.0) << l.i;
    }
}

TEST(MudflowPass, SedimentIntoOutflowNodesLeavesTheGrid) {
    // a row of three cells, the last an outflow node; cell 2 sends 0.3 ft3/s east
    std::vector<int> neighbour(3 * 8, 0);
    neighbour[0 * 8 + 1] = 2;  // 1 east -> 2
    neighbour[1 * 8 + 3] = 1;  // 2 west -> 1
    neighbour[1 * 8 + 1] = 3;  // 2 east -> 3
    neighbour[2 * 8 + 3] = 2;  // 3 west -> 2
    std::vector<int> outflow = {0, 0, 1};
    std::vector<double> q(3 * 8, 0.0);
    q[1 * 8 + 1] = -0.3;
    q[2 * 8 + 3] = 0.3;
    q[0 * 8 + 1] = -1.0;  // between two ordinary cells: not outflow
    std::vector<int> nodes = {3};
    EXPECT_DOUBLE_EQ(mudflow_outflow_sediment(nodes, neighbour, outflow, q, 10.0), 3.0);
}

}  // namespace
}  // namespace rivula::floodplain
