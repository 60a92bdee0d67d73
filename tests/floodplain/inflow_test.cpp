// Inflow hydrographs and withdrawals: table interpolation at its edges, the
// step volumes placed on the cells, mudflow bulking and the withdrawal limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "floodplain/inflow.h"
#include "model/model.h"

namespace rivula::floodplain {
namespace {

TEST(HydrographTable, InterpolationAtItsEdges) {
    // (hours, cfs): (1, 10), (2, 30), (2, 50), (4, -10)
    const std::vector<double> rows = {1.0, 10.0, 2.0, 30.0, 2.0, 50.0, 4.0, -10.0};
    struct Case {
        const char* what;
        double time;
        bool zero_after_last;
        double value;
    };
    const Case cases[] = {
        {"exact point", 2.0, false, 30.0},            // the first interval ending there
        {"inside", 1.5, false, 20.0},
        {"before the first point", 0.5, false, 0.0},  // the first interval's line: 10 - 20 x 0.5
        {"long before", 0.0, false, -10.0},
        {"after the last point", 5.0, false, -10.0},  // held
        {"after the last point, type 2 or 3", 5.0, true, 0.0},
        {"within the last interval", 3.0, false, 20.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(table_value(rows, 2, 4, c.time, c.zero_after_last).value, c.value) << c.what;
    }
    // A single point holds its value everywhere.
    EXPECT_DOUBLE_EQ(table_value(rows, 2, 1, 7.0, false).value, 10.0);
    EXPECT_DOUBLE_EQ(table_value(rows, 2, 1, 0.0, false).value, 10.0);
}

TEST(HydrographTable, TwoPointsAtOneTimeGiveZeroAtThatTime) {
    // (0, 0), (1, 40), (1, 80), (2, 80): the step whose TIME falls in the zero-length interval
    const std::vector<double> rows = {0.0, 0.0, 1.0, 40.0, 1.0, 80.0, 2.0, 80.0};
    const TableValue at_one = table_value(rows, 2, 4, 1.0, false);
    EXPECT_DOUBLE_EQ(at_one.value, 40.0);  // TIME <= t(2) ends the search on the first interval
    const std::vector<double> jump = {1.0, 40.0, 1.0, 80.0, 2.0, 80.0};
    const TableValue z = table_value(jump, 2, 3, 1.0, false);
    EXPECT_TRUE(z.zero_length);
    EXPECT_EQ(z.value, 0.0);
}

TEST(Withdrawal, TakesTheRequestOrEmptiesTheCellButNeverAddsWater) {
    struct Case {
        const char* what;
        double stored, vc, request;
        double vc_after, taken;
    };
    const Case cases[] = {
        {"request below the water", 100.0, 20.0, 1.0, 10.0, 10.0},
        {"request above the water: the cell empties exactly", 100.0, 20.0, 50.0, -100.0, 120.0},
        {"request equal to the water empties it", 100.0, 20.0, 12.0, -100.0, 120.0},
        {"nothing available", 0.0, -5.0, 3.0, -5.0, 0.0},
        {"a negative request takes nothing", 100.0, 0.0, -4.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        double vc = c.vc;
        const double taken = withdraw(c.stored, vc, c.request, 10.0);
        EXPECT_DOUBLE_EQ(vc, c.vc_after) << c.what;
        EXPECT_DOUBLE_EQ(taken, c.taken) << c.what;
        EXPECT_GE(c.stored + vc, std::min(0.0, c.stored + c.vc)) << c.what;  // never below what it was
    }
}

struct Nodes {
    // node 1: type 0 at cell 2; node 2: type 1 at cell 3; node 3: type 0 at cell 1, negative discharge
    std::vector<int> khin = {2, 3, 1};
    std::vector<int> type = {0, 1, 0};
    std::vector<int> npts = {2, 2, 2};
    std::vector<double> hyd;     // 2 rows per node
    std::vector<double> divert;  // 2 rows per node
    std::vector<double> q = std::vector<double>(3), req = std::vector<double>(3), rate = std::vector<double>(3, 7.0),
                        step = std::vector<double>(3), conc = std::vector<double>(3),
                        bulked = std::vector<double>(3), cell_vol = std::vector<double>(3, 99.0),
                        sed = std::vector<double>(3);
    int cols = 2;

    InflowView view() {
        InflowView v;
        v.KHIN = khin;
        v.INFLOW_NODE_TYPE = type;
        v.INFLOW_NPTS = npts;
        v.INFLOW_HYD = hyd;
        v.hyd_rows_per_node = 2;
        v.hyd_cols = cols;
        v.INFLOW_DIVERT_TABLE = divert;
        v.divert_rows_per_node = 2;
        v.divert_cols = 2;
        v.INFLOW_Q = q;
        v.INFLOW_DIVERT_REQ = req;
        v.INFLOW_DIVERT_RATE = rate;
        v.INFLOW_NODE_STEP_VOL = step;
        v.INFLOW_CONC = conc;
        v.INFLOW_STEP_VOL_BULKED = bulked;
        v.OVR_INFLOW_STEP_VOLUME = cell_vol;
        v.OVR_SED_VOL_CUM = sed;
        return v;
    }
};

TEST(InflowNodes, PlacesTheStepVolumeRequestsWithdrawalsAndDropsNegativeDischarge) {
    Nodes n;
    n.hyd = {0.0, 0.0, 2.0, 100.0,   0.0, 0.0, 0.0, 0.0,   0.0, -5.0, 2.0, -5.0};
    n.divert = {0.0, 0.0, 0.0, 0.0,   0.0, 4.0, 2.0, 8.0,   0.0, 0.0, 0.0, 0.0};
    InflowParams p;
    p.TIME = 1.0;
    p.DT = 10.0;
    InflowScalars s;
    inflow_nodes(n.view(), p, s);
    EXPECT_DOUBLE_EQ(n.q[0], 50.0);
    EXPECT_DOUBLE_EQ(n.step[0], 500.0);
    EXPECT_DOUBLE_EQ(n.cell_vol[1], 500.0);
    EXPECT_DOUBLE_EQ(n.req[1], 6.0);
    EXPECT_EQ(n.rate[1], 0.0);      // taken by the cell loop later
    EXPECT_EQ(n.cell_vol[2], 0.0);  // a withdrawal cell gets no inflow volume
    EXPECT_EQ(n.q[2], 0.0);         // a negative discharge delivers nothing
    EXPECT_EQ(n.step[2], 0.0);
    EXPECT_EQ(n.cell_vol[0], 0.0);
}

TEST(InflowNodes, MudflowBulkingByConcentrationOrBySedimentVolume) {
    Nodes n;
    n.cols = 3;
    n.type = {0, 0, 0};
    n.khin = {1, 2, 3};
    // node 1: concentration 0.2 then 0.4; node 2: sediment volumes (> 1); node 3: at its last point, 0.5
    n.hyd = {0.0, 10.0, 0.2, 2.0, 10.0, 0.4,
             0.0, 10.0, 360.0, 2.0, 10.0, 0.0,
             0.0, 10.0, 0.1, 0.5, 10.0, 0.5};
    InflowParams p;
    p.TIME = 1.0;
    p.DT = 10.0;
    p.MUD = 1;
    InflowScalars s;
    inflow_nodes(n.view(), p, s);
    // node 1: Cv 0.3, bulking 1 / 0.7 in single precision
    EXPECT_DOUBLE_EQ(n.conc[0], 0.3);
    const double B = static_cast<double>(1.0f / (1.0f - 0.3f));
    EXPECT_DOUBLE_EQ(n.q[0], 10.0 * B);
    EXPECT_DOUBLE_EQ(n.bulked[0], 100.0 * B);
    EXPECT_DOUBLE_EQ(n.step[0], 100.0);  // the water volume before bulking
    EXPECT_DOUBLE_EQ(n.sed[0], 10.0 * n.q[0] * 0.3);
    // node 2: 360 ft3 over the 2-hour interval, 10 s of it: 0.5 ft3 of sediment with 100 ft3 of water
    EXPECT_DOUBLE_EQ(n.bulked[1], 100.5);
    EXPECT_DOUBLE_EQ(n.conc[1], 0.5 / 100.5);
    EXPECT_DOUBLE_EQ(n.q[1], 10.0 / (1.0 - 0.5 / 100.5));
    // node 3: past its last point the last concentration holds
    EXPECT_DOUBLE_EQ(n.conc[2], 0.5);
    EXPECT_DOUBLE_EQ(n.q[2], 20.0);
}

TEST(DebrisBasin, TrapsTheInflowUntilFullThenPassesTheExcess) {
    struct Case {
        const char* what;
        int mud;
        double held;         // basin contents before the step, ft3 (capacity 1000)
        double step_vol;     // trapped in the step
        double step_sed;
        double passed_q;     // discharge reaching the cell
    };
    // DT 10 s: 100 ft3 of water, 200 ft3 bulked at Cv 0.5
    const Case cases[] = {
        {"water, room for all", 0, 500.0, 100.0, 0.0, 0.0},
        {"water, fills in the step", 0, 960.0, 40.0, 0.0, 6.0},
        {"water, full", 0, 1000.0, 0.0, 0.0, 10.0},
        {"mud, room for all", 1, 500.0, 200.0, 100.0, 0.0},
        {"mud, fills in the step", 1, 900.0, 100.0, 50.0, 10.0},
        {"mud, full", 1, 1000.0, 0.0, 0.0, 20.0},
    };
    for (const Case& c : cases) {
        Nodes n;  // node 1 only: 10 ft3/s of water at Cv 0.5, bulked to 20 ft3/s, at cell 1
        n.khin = {1};
        n.type = {0};
        n.npts = {2};
        n.cols = 3;
        n.hyd = {0.0, 10.0, 0.5, 2.0, 10.0, 0.5};
        InflowParams p;
        p.TIME = 1.0;
        p.DT = 10.0;
        p.MUD = c.mud;
        p.DEBRIS_BASIN_SWITCH = 1;
        p.DEBRIS_BASIN_CELL = 1;
        p.DEBRIS_BASIN_CAPACITY = 1000.0f;
        p.DEBRIS_BASIN_VOLUME = c.held;
        InflowScalars s;
        inflow_nodes(n.view(), p, s);
        EXPECT_DOUBLE_EQ(s.DEBRIS_BASIN_STEP_VOL, c.step_vol) << c.what;
        EXPECT_DOUBLE_EQ(s.DEBRIS_BASIN_STEP_SED, c.step_sed) << c.what;
        EXPECT_DOUBLE_EQ(n.q[0], c.passed_q) << c.what;
        EXPECT_DOUBLE_EQ(n.cell_vol[0], 10.0 * c.passed_q) << c.what;
        EXPECT_DOUBLE_EQ(n.step[0], 100.0) << c.what;  // the hydrograph's water is counted whole
        if (c.mud == 1) {
            EXPECT_DOUBLE_EQ(n.sed[0], 10.0 * c.passed_q * 0.5) << c.what;
        }
    }
}

}  // namespace
}  // namespace rivula::floodplain

namespace rivula {
namespace {

// One cell of 100 ft2 with 0.5 ft of water and two withdrawal nodes on it.
Model withdrawal_model() {
    Model m;
    m.grid.GRID_ELEMENT_COUNT = 1;
    m.clock.DT = 10.0;
    m.floodplain.OVR_DEPTH.assign(1, 0.5);
    m.floodplain.OVR_SURFACE_AREA.assign(1, 100.0);
    m.floodplain.OVR_VOLUME_CHANGE.assign(1, 10.0);   // rain of the step
    m.floodplain.OVR_INFLOW_STEP_VOLUME.assign(1, 4.0);
    m.floodplain.OVR_INFLOW_KIND.assign(1, 2);
    m.floodplain.OVR_AVAILABLE_VOLUME.assign(1, 0.0);
    m.floodplain.OVR_DIVERT_VOLUME.assign(1, 0.0);
    m.inflow.INFLOW_FP_NODE_COUNT = 2;
    m.inflow.KHIN.assign(2, 1);
    m.inflow.INFLOW_NODE_TYPE.assign(2, INFLOW_TYPE_WITHDRAWAL);
    m.inflow.INFLOW_DIVERT_REQ.assign(2, 0.0);
    m.inflow.INFLOW_DIVERT_RATE.assign(2, 0.0);
    return m;
}

TEST(OvrFlowdiv, NodesOfTheCellTakeTheirRequestsInOrderUntilTheCellIsEmpty) {
    Model m = withdrawal_model();
    m.inflow.INFLOW_DIVERT_REQ(1) = 4.0;   // 40 ft3 of the 60 available
    m.inflow.INFLOW_DIVERT_REQ(2) = 10.0;  // 100 ft3: only the remaining 20
    double qsum = 1.5;
    OVR_FLOWDIV(m, 1, qsum, true);
    EXPECT_DOUBLE_EQ(m.inflow.INFLOW_DIVERT_RATE(1), 4.0);
    EXPECT_DOUBLE_EQ(m.inflow.INFLOW_DIVERT_RATE(2), 2.0);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_AVAILABLE_VOLUME(1), 60.0);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_DIVERT_VOLUME(1), 60.0);
    // the cell's volume change becomes minus its stored water: qsum falls by 60 ft3 / 10 s
    EXPECT_DOUBLE_EQ(qsum, 1.5 - 6.0);
}

TEST(OvrFlowdiv, WithoutRainTheCellLoopStartsFromTheInflowVolume) {
    Model m = withdrawal_model();
    m.inflow.INFLOW_FP_NODE_COUNT = 1;
    m.inflow.INFLOW_DIVERT_REQ(1) = 100.0;
    double qsum = 0.0;
    OVR_FLOWDIV(m, 1, qsum, false);
    EXPECT_DOUBLE_EQ(m.inflow.INFLOW_DIVERT_RATE(1), 5.4);  // (50 + 4) ft3 in 10 s
    EXPECT_DOUBLE_EQ(qsum, -5.4);
}

TEST(OvrFlowdiv, AnEmptyCellGivesNothingAndGainsNothing) {
    Model m = withdrawal_model();
    m.floodplain.OVR_DEPTH(1) = 0.0;
    m.floodplain.OVR_VOLUME_CHANGE(1) = -3.0;  // already losing water
    m.inflow.INFLOW_DIVERT_REQ(1) = 2.0;
    m.inflow.INFLOW_DIVERT_REQ(2) = 2.0;
    double qsum = 0.25;
    OVR_FLOWDIV(m, 1, qsum, true);
    EXPECT_EQ(m.inflow.INFLOW_DIVERT_RATE(1), 0.0);
    EXPECT_EQ(m.inflow.INFLOW_DIVERT_RATE(2), 0.0);
    EXPECT_EQ(qsum, 0.25);
}

}  // namespace
}  // namespace rivula
