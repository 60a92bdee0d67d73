// Outflow nodes and time-stage cells at their edges.
#include <gtest/gtest.h>

#include <vector>

#include "common/directions.h"
#include "floodplain/outflow_nodes.h"

namespace rivula::floodplain {
namespace {

// A row of five cells, west to east: 1 2 3 4 5 (cell i's east neighbour is i + 1).
struct Row {
    static constexpr int N = 5;
    std::vector<int> neighbor = std::vector<int>(N * 8, 0);
    std::vector<int> outflow = std::vector<int>(N, 0), stage = std::vector<int>(N, 0), inflow_kind = std::vector<int>(N, 0);
    std::vector<double> elev = std::vector<double>(N, 10.0), tol = std::vector<double>(N, 0.01),
                        depth = std::vector<double>(N, 0.0), qdir = std::vector<double>(N * 8, 0.0);
    std::vector<float> wse = std::vector<float>(N, 10.0f);

    Row() {
        for (int c = 1; c <= N; ++c) {
            if (c < N) neighbor[(c - 1) * 8 + DIR_EAST - 1] = c + 1;
            if (c > 1) neighbor[(c - 1) * 8 + DIR_WEST - 1] = c - 1;
        }
    }
    void set_depth(int c, double d) {
        depth[static_cast<std::size_t>(c - 1)] = d;
        wse[static_cast<std::size_t>(c - 1)] = static_cast<float>(elev[static_cast<std::size_t>(c - 1)] + d);
    }
    // The outflow view of the row for the node cells given.
    OutflowView view(const std::vector<int>& cells) const {
        OutflowView v;
        v.OUTFLOW_NODE_CELL = cells;
        v.NEIGHBOR = neighbor;
        v.OVR_OUTFLOW_NODE = outflow;
        v.OVR_STAGE_NODE = stage;
        v.OVR_INFLOW_KIND = inflow_kind;
        v.OVR_Q_DIR = qdir;
        return v;
    }
    // Discharge q from cell a to its east neighbour b, booked in both direction slots.
    void flow_east(int a, double q) {
        qdir[static_cast<std::size_t>((a - 1) * 8 + DIR_EAST - 1)] = -q;
        qdir[static_cast<std::size_t>(a * 8 + DIR_WEST - 1)] = q;
    }
};

TEST(OutflowNodeDischarges, NeighboursFeedTheNodeButOtherOutflowNodesDoNot) {
    Row r;
    r.outflow = {0, 0, 1, 1, 0};
    r.flow_east(2, 5.0);   // 2 -> 3: feeds node 3
    r.flow_east(3, 7.0);   // 3 -> 4: node 3 into node 4, not counted for node 4
    r.flow_east(4, -2.0);  // 5 -> 4: feeds node 4
    const std::vector<int> cells = {3, 4};
    std::vector<double> q(2), vol(2), water(2), conc(2);
    OutflowView v = r.view(cells);
    v.OUTFLOW_NODE_Q = q;
    v.OUTFLOW_STEP_VOL = vol;
    v.OUTFLOW_WATER_VOL = water;
    v.OUTFLOW_NODE_CONC = conc;
    OutflowParams p;
    p.DT = 10.0;
    EXPECT_EQ(outflow_node_discharges(v, p), 0.0);
    EXPECT_DOUBLE_EQ(q[0], 5.0);
    EXPECT_DOUBLE_EQ(q[1], 2.0);
    EXPECT_DOUBLE_EQ(vol[0], 50.0);

    // A neighbour that is an outflow node and a time-stage cell does feed.
    r.stage[2] = 1;
    outflow_node_discharges(v, p);
    EXPECT_DOUBLE_EQ(q[1], 9.0);

    // Water entering the grid at a node books no outflow and comes back as inflow.
    r.flow_east(2, -3.0);
    EXPECT_DOUBLE_EQ(outflow_node_discharges(v, p), 30.0);
    EXPECT_DOUBLE_EQ(q[0], -3.0);
    EXPECT_EQ(vol[0], 0.0);
}

TEST(OutflowNodeDischarges, WithdrawalCellLosesWhatTheWithdrawalTook) {
    Row r;
    r.inflow_kind = {0, 2, 0, 0, 0};
    r.flow_east(1, 4.0);  // 1 -> 2: stays in the withdrawal cell's storage
    const std::vector<int> cells = {2};
    const std::vector<int> khin = {2};
    const std::vector<int> type = {1};
    const std::vector<double> rate = {1.25};
    std::vector<double> q(1), vol(1);
    OutflowView v = r.view(cells);
    v.KHIN = khin;
    v.INFLOW_NODE_TYPE = type;
    v.INFLOW_DIVERT_RATE = rate;
    v.OUTFLOW_NODE_Q = q;
    v.OUTFLOW_STEP_VOL = vol;
    OutflowParams p;
    p.DT = 8.0;
    p.INFLOW_FP_NODE_COUNT = 1;
    outflow_node_discharges(v, p);
    EXPECT_DOUBLE_EQ(q[0], 1.25);
    EXPECT_DOUBLE_EQ(vol[0], 10.0);
}

struct DepthCase {
    Row r;
    std::vector<int> cells = {3};
    std::vector<double> step_vol = {12.0}, water = {0.0};

    OutflowDepthView view() {
        OutflowDepthView v;
        v.OUTFLOW_NODE_CELL = cells;
        v.NEIGHBOR = r.neighbor;
        v.OVR_OUTFLOW_NODE = r.outflow;
        v.OVR_STAGE_NODE = r.stage;
        v.OVR_INFLOW_KIND = r.inflow_kind;
        v.CELL_ELEV = r.elev;
        v.CELL_TOL = r.tol;
        v.OVR_DEPTH = r.depth;
        v.OVR_WSE = r.wse;
        v.OUTFLOW_STEP_VOL = step_vol;
        v.OUTFLOW_WATER_VOL = water;
        return v;
    }
};

TEST(OutflowNodeDepth, MeanDepthOfWetNeighboursReachingTheNodeGround) {
    DepthCase c;
    c.r.outflow[2] = 1;
    c.r.set_depth(3, 0.7);
    OutflowTotals t;
    outflow_node_depths(c.view(), 0, t);
    EXPECT_EQ(c.r.depth[2], 0.0);  // no wet neighbour
    EXPECT_DOUBLE_EQ(t.OUTFLOW_FP_VOL, 12.0);

    c.r.set_depth(2, 0.4);
    outflow_node_depths(c.view(), 0, t);
    EXPECT_DOUBLE_EQ(c.r.depth[2], static_cast<double>(0.4f));  // a single neighbour: its depth
    EXPECT_DOUBLE_EQ(t.OUTFLOW_FP_VOL, 24.0);

    c.r.set_depth(4, 0.2);
    outflow_node_depths(c.view(), 0, t);
    EXPECT_DOUBLE_EQ(c.r.depth[2], static_cast<double>((0.4f + 0.2f) / 2.0f));

    // A deep neighbour whose water surface stays below the node's ground does not count.
    c.r.elev[3] = 5.0;
    c.r.set_depth(4, 3.0);
    outflow_node_depths(c.view(), 0, t);
    EXPECT_DOUBLE_EQ(c.r.depth[2], static_cast<double>(0.4f));

    // A neighbour below its tolerance does not count either.
    c.r.set_depth(2, 0.005);
    outflow_node_depths(c.view(), 0, t);
    EXPECT_EQ(c.r.depth[2], 0.0);
}

TEST(OutflowNodeDepth, InflowNodeKeepsItsDepthAndStageNodeIsSkippedWithItsVolume) {
    DepthCase c;
    c.r.outflow[2] = 1;
    c.r.set_depth(2, 0.4);
    c.r.set_depth(3, 0.9);
    c.r.inflow_kind[2] = 1;
    OutflowTotals t;
    outflow_node_depths(c.view(), 0, t);
    EXPECT_EQ(c.r.depth[2], 0.9);
    EXPECT_DOUBLE_EQ(t.OUTFLOW_FP_VOL, 12.0);  // its volume is booked

    c.r.inflow_kind[2] = 0;
    c.r.stage[2] = 1;
    OutflowTotals s;
    outflow_node_depths(c.view(), 0, s);
    EXPECT_EQ(c.r.depth[2], 0.9);
    EXPECT_EQ(s.OUTFLOW_FP_VOL, 0.0);
}

struct NodeBedCase {
    const char* name;
    int node;
    double change[Row::N];  // beds of cells 1 to 5 above their start, ft
    bool wet;               // the cells around the node carry 0.5 ft of water
    double rise;            // expected bed of the node above its start, ft
};

TEST(OutflowNodeDepth, TheNodeBedFollowsTheBedsOfItsNeighbours) {
    // A neighbour passes on 0.275 of its bed change and 0.775 of the change of
    // the cell beyond it, over 1.05 (its own change when nothing lies beyond);
    // the node takes the mean over its counted neighbours.
    const NodeBedCase cases[] = {
        // (0.275 x 0.1 + 0.775 x 0.1) / 1.05 = 0.1
        {"neighbours aggrade 0.1 ft: the node rises 0.1 ft", 5, {0.0, 0.0, 0.1, 0.1, 0.0}, true, 0.1},
        // 0.275 x 0.1 / 1.05 = 0.0261905
        {"only the next cell aggrades", 5, {0.0, 0.0, 0.0, 0.1, 0.0}, true, 0.0261905},
        // 0.775 x 0.1 / 1.05 = 0.0738095
        {"only the cell beyond aggrades", 5, {0.0, 0.0, 0.1, 0.0, 0.0}, true, 0.0738095},
        // west: cell 1, nothing beyond: 0.1; east: cell 3 scours 0.21, cell 4
        // still: -0.275 x 0.21 / 1.05 = -0.055; mean (0.1 - 0.055) / 2 = 0.0225
        {"two neighbours, one with nothing beyond", 2, {0.1, 0.0, -0.21, 0.0, 0.0}, true, 0.0225},
        {"no neighbour counted: the node returns to its starting bed", 5, {0.0, 0.0, 0.1, 0.1, 0.0}, false, 0.0},
    };
    for (const NodeBedCase& k : cases) {
        DepthCase c;
        c.cells = {k.node};
        const auto node = static_cast<std::size_t>(k.node - 1);
        c.r.outflow[node] = 1;
        std::vector<double> initial(Row::N, 10.0), change(Row::N, 0.0);
        for (std::size_t i = 0; i < static_cast<std::size_t>(Row::N); ++i) {
            c.r.elev[i] = 10.0 + k.change[i];
            if (k.wet && i != node) c.r.set_depth(static_cast<int>(i) + 1, 0.5);
        }
        c.r.elev[node] = 10.05;  // moved in the step by sediment from another node
        OutflowDepthView v = c.view();
        v.CELL_ELEV_INITIAL = initial;
        v.OVR_SED_BED_CHANGE = change;
        OutflowTotals t;
        outflow_node_depths(v, 0, t);
        const double depth = k.wet ? 0.5 : 0.0;
        EXPECT_NEAR(c.r.elev[node], 10.0 + k.rise, 1e-6) << k.name;
        EXPECT_NEAR(change[node], k.rise, 1e-6) << k.name;
        EXPECT_EQ(c.r.depth[node], depth) << k.name;
        EXPECT_NEAR(c.r.wse[node], 10.0 + k.rise + depth, 1e-5) << k.name;
    }
}

TEST(OutflowNodeDepth, WithoutSedimentTheNodeBedStays) {
    DepthCase c;
    c.r.outflow[2] = 1;
    c.r.elev[2] = 10.05;
    c.r.set_depth(2, 0.5);
    OutflowTotals t;
    outflow_node_depths(c.view(), 0, t);
    EXPECT_EQ(c.r.elev[2], 10.05);
    EXPECT_NEAR(c.r.wse[2], 10.55, 1e-5);
}

TEST(TimeStage, StageAtTheEdgesOfItsTable) {
    const std::vector<float> rows = {1.0f, 11.0f, 3.0f, 13.0f};
    EXPECT_DOUBLE_EQ(stage_at(rows, 2, 0.5), 11.0);  // before the table: its first stage
    EXPECT_DOUBLE_EQ(stage_at(rows, 2, 2.0), 12.0);
    EXPECT_DOUBLE_EQ(stage_at(rows, 2, 3.0), 13.0);
    EXPECT_DOUBLE_EQ(stage_at(rows, 2, 9.0), 13.0);  // after it: its last stage
}

TEST(TimeStage, StageRaisesTheCellOnlyAboveItsSurfaceAndBooksTheVolume) {
    const std::vector<int> node = {2}, channel = {0}, pairs = {2};
    std::vector<float> table = {0.0f, 10.5f, 2.0f, 12.5f};
    const std::vector<double> elev = {10.0, 10.0}, area = {100.0, 100.0};
    std::vector<double> depth = {0.0, 0.8}, vc = {0.0, 0.3}, prev = {0.0, 0.0};
    std::vector<float> wse = {10.0f, 10.8f}, fp_wse = {0.0f};
    TimeStageView v;
    v.TIMESTAGE_NODE = node;
    v.STAGE_BC_CHANNEL = channel;
    v.TIMESTAGE_PAIRS = pairs;
    v.TIMESTAGE_TABLE = table;
    v.rows_per_node = 2;
    v.CELL_ELEV = elev;
    v.OVR_SURFACE_AREA = area;
    v.OVR_DEPTH = depth;
    v.OVR_VOLUME_CHANGE = vc;
    v.OVR_STAGE_DEPTH_PREV = prev;
    v.OVR_WSE = wse;
    v.TIMESTAGE_FP_WSE = fp_wse;
    double added = 0.0, removed = 0.0;

    time_stage_cells(v, 0.5, added, removed);  // stage 11.0 above the surface 10.8
    EXPECT_DOUBLE_EQ(depth[1], 1.0);
    EXPECT_NEAR(added, 0.2 * 100.0, 1e-12);
    EXPECT_EQ(removed, 0.0);
    EXPECT_EQ(vc[1], 0.0);
    EXPECT_EQ(prev[1], 1.0);
    EXPECT_FLOAT_EQ(fp_wse[0], 11.0f);

    depth[1] = 2.0;
    wse[1] = 12.0f;
    time_stage_cells(v, 1.0, added, removed);  // stage 11.5 below the surface: unchanged
    EXPECT_EQ(depth[1], 2.0);
    EXPECT_EQ(added, 0.0);

    table = {0.0f, 10.005f, 2.0f, 10.005f};  // 0.005 above the ground: ignored
    depth[1] = 0.0;
    wse[1] = 10.0f;
    time_stage_cells(v, 1.0, added, removed);
    EXPECT_EQ(depth[1], 0.0);
}

}  // namespace
}  // namespace rivula::floodplain
