// The bridge as a structure between two floodplain cells (the structure
// discharge routine calling the bridge): flow back through a bridge allowed to
// flow both ways, and the cap of the water the upstream node can give.
//
// The bridge is the rectangular opening of the discharge tests (50 ft wide,
// bed 100, low chord 108, length 30, approach length 60, n 0.035 at the
// bridge) with the overall coefficient 0.8 given, between cell 10 (the inflow
// node) and cell 11 (the outflow node), both with their ground at 100 ft and
// n 0.04. A headwater of 105 ft over a tailwater of 104.5 ft passes 829.904
// cfs by the bridge equation worked by hand in the discharge tests:
// Q = 8.02 x 0.8 x 237.5 x sqrt(0.25 / 0.842831).
#include <gtest/gtest.h>

#include <cmath>

#include "bridge_fixture.h"
#include "structures/bridge_inflow.h"
#include "structures/hydrst.h"

namespace rivula::structures::test {
namespace {

using testing::ProjectDir;

constexpr double COUPLING_EQUATION_Q = 829.9036;  // cfs, 105 over 104.5 ft
constexpr int COUPLING_IN = 10, COUPLING_OUT = 11;

// One bridge between cells 10 and 11 set up for the structure discharge routine.
std::unique_ptr<Model> coupling_model(const ProjectDir& dir, int inout) {
    BridgeLines l;
    l.user_coef = 0.8;
    auto m = one_bridge(dir, l);
    auto& hs = m->structures;
    hs.INOUTCONT.assign(1, inout);
    hs.HYDSTR_BYPASSED.assign(1, 0);
    hs.HYDSTR_HEADREF_ELEV.assign(1, 0.0f);
    hs.HYDSTR_Q_FACTOR.assign(1, 1.0f);
    hs.HYDSTR_CULVERT_EQ.assign(1, 0);
    hs.HYDSTR_NO_REVERSE_FLOW.assign(1, 0);
    hs.HYDSTR_WARN_UPSTREAM.assign(1, 0);
    hs.HYDSTR_WARN_ADJUSTED.assign(1, 0);
    hs.HYDSTR_WARN_SHALLOW.assign(1, 0);
    hs.HYDSTR_LONG_CULVERT.assign(1, 0);
    m->grid.GRID_ELEMENT_COUNT = COUPLING_OUT;
    m->grid.CELL_ELEV.assign(COUPLING_OUT, 100.0);
    m->grid.NEIGHBOR.assign(COUPLING_OUT, 8, 0);
    m->floodplain.OVR_DEPTH.assign(COUPLING_OUT, 0.0);
    m->bridge.BRIDGE_INFLOW_Q(1) = 1.0e6;
    m->bridge.BRIDGE_REVERSE_INFLOW_Q(1) = 1.0e6;
    m->clock.DT = 0.0;  // no step: the cap is the recorded inflow alone
    return m;
}

struct CouplingCase {
    const char* what;
    int inout;             // 2: both ways; 0, 1: from the inflow node only
    double d_in, d_out;    // depths of cells 10 and 11 (ground 100)
    double n_in;           // Manning n of cell 10 (cell 11 keeps 0.04)
    double cap_forward;    // recorded inflow into cell 10
    double cap_back;       // recorded inflow into cell 11
    double expected;       // cfs, + from cell 10 to cell 11
};

// Flow back is the bridge worked out with its nodes exchanged: the outflow
// node's water is the headwater, its roughness the approach roughness, its
// inflow the cap; the discharge comes back negative. A bridge for one way
// passes nothing back.
TEST(BridgeCoupling, FlowBackIsTheBridgeWithItsNodesExchanged) {
    const CouplingCase cases[] = {
        {"both ways, pools the right way round", 2, 5.0, 4.5, 0.04, 1.0e6, 1.0e6, COUPLING_EQUATION_Q},
        {"both ways, pools reversed", 2, 4.5, 5.0, 0.04, 1.0e6, 1.0e6, -COUPLING_EQUATION_Q},
        {"both ways, reversed: the approach is the outflow node's", 2, 4.5, 5.0, 0.06, 1.0e6, 1.0e6,
         -COUPLING_EQUATION_Q},
        {"both ways, reversed: capped by the outflow node's inflow", 2, 4.5, 5.0, 0.04, 1.0e6, 100.0, -100.0},
        {"both ways, forward: capped by the inflow node's inflow", 2, 5.0, 4.5, 0.04, 100.0, 1.0e6, 100.0},
        {"one way, pools the right way round", 1, 5.0, 4.5, 0.04, 1.0e6, 1.0e6, COUPLING_EQUATION_Q},
        {"one way, pools reversed", 1, 4.5, 5.0, 0.04, 1.0e6, 1.0e6, 0.0},
        {"one way without the factor, pools reversed", 0, 4.5, 5.0, 0.04, 1.0e6, 1.0e6, 0.0},
    };
    for (const CouplingCase& c : cases) {
        ProjectDir dir;
        auto m = coupling_model(dir, c.inout);
        m->floodplain.OVR_DEPTH(COUPLING_IN) = c.d_in;
        m->floodplain.OVR_DEPTH(COUPLING_OUT) = c.d_out;
        m->floodplain.OVR_MANNING_N(COUPLING_IN) = c.n_in;
        m->bridge.BRIDGE_INFLOW_Q(1) = c.cap_forward;
        m->bridge.BRIDGE_REVERSE_INFLOW_Q(1) = c.cap_back;
        const StructureFlow f = HYDRST(*m, COUPLING_IN, COUPLING_OUT, 1);
        if (c.expected == 0.0) {
            EXPECT_EQ(f.Q, 0.0) << c.what;
        } else {
            EXPECT_NEAR(f.Q, c.expected, 2e-6 * std::fabs(c.expected)) << c.what;
        }
    }
}

// The cap is what the upstream node can give in the step: its recorded inflow
// plus the water it holds above its dry depth over the step. A cell of 400 ft2
// holding 5 ft with a dry depth of 0.1 ft gives (5 - 0.1) x 400 / 10 s = 196
// cfs in a step of 10 s; with 10 cfs flowing in, 206 cfs (the bridge equation
// alone would pass 829.9 cfs; the inflow alone, 10 cfs).
TEST(BridgeCoupling, TheCapIsTheInflowPlusTheWaterTheNodeHolds) {
    struct StorageCase {
        const char* what;
        double d_in, d_out, inflow_in, inflow_out, expected;
    };
    const StorageCase cases[] = {
        {"forward", 5.0, 4.5, 10.0, 0.0, 10.0 + 196.0},
        {"back, from the outflow node", 4.5, 5.0, 0.0, 10.0, -(10.0 + 196.0)},
        {"forward, no inflow: the stored water", 5.0, 4.5, 0.0, 0.0, 196.0},
    };
    for (const StorageCase& c : cases) {
        ProjectDir dir;
        auto m = coupling_model(dir, 2);
        m->clock.DT = 10.0;
        m->floodplain.OVR_SURFACE_AREA.assign(COUPLING_OUT, 400.0);
        m->floodplain.CELL_TOL.assign(COUPLING_OUT, 0.1);
        m->floodplain.OVR_DEPTH(COUPLING_IN) = c.d_in;
        m->floodplain.OVR_DEPTH(COUPLING_OUT) = c.d_out;
        m->bridge.BRIDGE_INFLOW_Q(1) = c.inflow_in;
        m->bridge.BRIDGE_REVERSE_INFLOW_Q(1) = c.inflow_out;
        const StructureFlow f = HYDRST(*m, COUPLING_IN, COUPLING_OUT, 1);
        EXPECT_NEAR(f.Q, c.expected, 1e-9 * std::fabs(c.expected)) << c.what;
    }
}


// What a node gave in the step, recorded after the step's side discharges:
// the positive sides only (3 + 1 cfs here; the side that drains the node, -2
// cfs, is no inflow) and the hydrograph and rain volume of the step over the
// step (20 ft3 in 10 s: 2 cfs), for the inflow node of every bridge and for
// the outflow node of a bridge allowed to flow both ways. A channel node takes
// its element's link discharges and the element's volume change of the step
// before the links (its hydrograph and rain, less a withdrawal).
TEST(BridgeCoupling, TheInflowOfBothNodesIsRecordedFromEverySource) {
    struct RecordCase {
        const char* what;
        int kind;          // IFPORCHAN of the bridge
        int inout;
        double expected_in, expected_out;
    };
    const RecordCase cases[] = {
        {"floodplain to floodplain, both ways", 0, 2, 6.0, 6.0},
        {"floodplain to floodplain, one way: the outflow node is not recorded", 0, 1, 6.0, -1.0},
        {"channel to channel, both ways", 1, 2, 6.0, 6.0},
        {"channel to floodplain, both ways", 3, 2, 6.0, 6.0},
    };
    for (const RecordCase& c : cases) {
        ProjectDir dir;
        auto m = coupling_model(dir, c.inout);
        m->structures.IFPORCHAN(1) = c.kind;
        m->structures.HYDSTR_CELL_KIND.assign(COUPLING_OUT, 0);
        m->structures.HYDSTR_CELL_KIND(COUPLING_IN) = m->structures.HYDSTR_CELL_KIND(COUPLING_OUT) = c.kind + 1;
        m->clock.DT = 10.0;
        m->bridge.BRIDGE_INFLOW_Q(1) = m->bridge.BRIDGE_REVERSE_INFLOW_Q(1) = -1.0;
        auto& fp = m->floodplain;
        fp.OVR_Q_DIR.assign(COUPLING_OUT, 8, 0.0);
        fp.OVR_INFLOW_STEP_VOLUME.assign(COUPLING_OUT, 20.0);
        auto& ch = m->channel;
        ch.CHAN_ELEMENT_OF_CELL.assign(COUPLING_OUT, 0);
        ch.CHAN_ELEMENT_OF_CELL(COUPLING_IN) = 1;
        ch.CHAN_ELEMENT_OF_CELL(COUPLING_OUT) = 2;
        ch.CHAN_Q_DIR.assign(2, 8, 0.0);
        ch.CHAN_VOLUME_CHANGE.assign(2, 20.0);
        for (int cell : {COUPLING_IN, COUPLING_OUT}) {
            fp.OVR_Q_DIR(cell, 1) = 3.0;
            fp.OVR_Q_DIR(cell, 4) = -2.0;
            fp.OVR_Q_DIR(cell, 7) = 1.0;
            const int e = ch.CHAN_ELEMENT_OF_CELL(cell);
            ch.CHAN_Q_DIR(e, 2) = 3.0;
            ch.CHAN_Q_DIR(e, 5) = -2.0;
            ch.CHAN_Q_DIR(e, 8) = 1.0;
        }
        floodplain_bridge_inflows(*m, false);
        for (int cell : {COUPLING_IN, COUPLING_OUT}) channel_bridge_inflow(*m, cell, ch.CHAN_ELEMENT_OF_CELL(cell));
        EXPECT_DOUBLE_EQ(m->bridge.BRIDGE_INFLOW_Q(1), c.expected_in) << c.what;
        EXPECT_DOUBLE_EQ(m->bridge.BRIDGE_REVERSE_INFLOW_Q(1), c.expected_out) << c.what;
    }
}

}  // namespace
}  // namespace rivula::structures::test
