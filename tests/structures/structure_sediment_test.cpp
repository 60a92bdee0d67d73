// Mudflow through structures: the water a structure moves takes the sediment
// of the node it leaves at that node's concentration, never more than the node
// holds, and the node it enters receives exactly that volume. Expected values
// by hand from concentration x discharge x step.
#include <cmath>

#include "coupling_fixture.h"
#include "structures/structure_flow.h"
#include "structures/structure_sediment.h"
#include "structures/structure_steps.h"

namespace rivula::structures::test {
namespace {

// A culvert from cell 1 to cell 3 (not neighbours) on 20 ft cells (400 ft2),
// both cells 1 ft deep, mudflow on; cell c holds concentration cv[c] in its
// 400 ft3 of mixture.
void sediment_culvert_model(Model& m, double cv1, double cv3) {
    coupling_model(m, 1);
    place(m, 1, 1, 3);
    m.control.MUD = 1;
    m.clock.DT = 10.0;
    const auto cells = static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT);
    auto& sed = m.sediment;
    sed.OVR_CV.assign(cells, 0.0);
    sed.OVR_SED_VOLUME.assign(cells, 0.0);
    sed.OVR_SED_VOL_CUM.assign(cells, 0.0);
    m.structures.HYDSTR_SED_STEP_VOLUME.assign(1, 0.0);
    for (int c : {1, 3}) {
        m.floodplain.OVR_DEPTH(c) = 1.0;
        sed.OVR_CV(c) = c == 1 ? cv1 : cv3;
        sed.OVR_SED_VOLUME(c) = sed.OVR_CV(c) * 400.0;
    }
}

struct SedimentCase {
    const char* name;
    double q;          // structure discharge, cfs (negative: flowing back)
    double cv1, cv3;   // concentrations of the two cells
    double held1;      // sediment cell 1 holds, ft3 (< 0: cv1 x 400)
    double depth1;     // water depth of cell 1, ft
    double carried;    // sediment from cell 1 to cell 3, ft3 (by hand)
};

TEST(StructureSediment, CulvertCarriesTheConcentrationOfTheNodeItLeaves) {
    const SedimentCase cases[] = {
        // 0.2 x 5 cfs x 10 s = 10 ft3
        {"forward", 5.0, 0.2, 0.05, -1.0, 1.0, 10.0},
        // 0.05 of cell 3 flowing back: 0.05 x 4 x 10 = 2 ft3 from 3 to 1
        {"back", -4.0, 0.2, 0.05, -1.0, 1.0, -2.0},
        // cell 1 holds only 3 ft3 of sediment: no more than that leaves
        {"never more than held", 5.0, 0.2, 0.0, 3.0, 1.0, 3.0},
        // 400 x 0.05 = 20 ft3 of water: the cell passes 2 cfs (10 x (-5) + 20 = -30,
        // 5 - 30 / 10 = 2), and 0.2 x 2 x 10 = 4 ft3 of sediment with it
        {"volume limited", 5.0, 0.2, 0.0, -1.0, 0.05, 4.0},
        // clear water carries nothing
        {"clear", 5.0, 0.0, 0.3, -1.0, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        sediment_culvert_model(m, c.cv1, c.cv3);
        if (c.held1 >= 0.0) m.sediment.OVR_SED_VOLUME(1) = c.held1;
        m.floodplain.OVR_DEPTH(1) = c.depth1;
        auto& hs = m.structures;
        hs.HYDSTR_Q(1, 1) = c.q;
        hs.HYDSTR_Q(1, 2) = -c.q;
        OVR_HYDFLOW(m, false);
        const auto& sed = m.sediment;
        EXPECT_NEAR(sed.OVR_SED_VOL_CUM(1), -c.carried, 1e-12);
        EXPECT_NEAR(sed.OVR_SED_VOL_CUM(3), c.carried, 1e-12);
        EXPECT_EQ(sed.OVR_SED_VOL_CUM(1) + sed.OVR_SED_VOL_CUM(3), 0.0);  // nothing made, nothing lost
        EXPECT_NEAR(hs.HYDSTR_SED_STEP_VOLUME(1), c.carried, 1e-12);
    }
}

// Neighbouring nodes whose interface carries the structure flow move no
// sediment here (the interface's own sediment flux carries it).
TEST(StructureSediment, ActiveNodesLeaveTheSedimentToTheInterface) {
    Model m;
    sediment_culvert_model(m, 0.2, 0.0);
    m.structures.HYDSTR_Q(1, 1) = 5.0;
    m.structures.HYDSTR_Q(1, 2) = -5.0;
    m.structures.HYDSTR_CELL_ACTIVE(1) = 1;
    m.structures.HYDSTR_CELL_ACTIVE(3) = 1;
    m.structures.HYDSTR_ON_INTERFACE.assign(1, 1);
    OVR_HYDFLOW(m, false);
    EXPECT_EQ(m.sediment.OVR_SED_VOL_CUM(1), 0.0);
    EXPECT_EQ(m.sediment.OVR_SED_VOL_CUM(3), 0.0);
}

// A floodplain-to-channel structure hands the cell's sediment to the channel
// with the water: 0.25 x 6 cfs x 10 s = 15 ft3.
TEST(StructureSediment, FloodplainToChannelHandsTheSedimentToTheElement) {
    Model m;
    sediment_culvert_model(m, 0.25, 0.0);
    auto& hs = m.structures;
    hs.IFPORCHAN(1) = 2;
    hs.HYDSTR_CELL_KIND(1) = 3;
    hs.HYDSTR_CELL_KIND(3) = 3;
    hs.HYDSTR_CHAN_INFLOW_VOLUME.assign(1, 0.0);
    hs.HYDSTR_CHAN_INFLOW_SED_VOLUME.assign(1, 0.0);
    hs.HYDSTR_Q(1, 1) = 6.0;
    hs.HYDSTR_Q(1, 2) = -6.0;
    OVR_HYDFLOW(m, false);
    EXPECT_NEAR(hs.HYDSTR_CHAN_INFLOW_SED_VOLUME(1), 15.0, 1e-12);
    EXPECT_NEAR(m.sediment.OVR_SED_VOL_CUM(1), -15.0, 1e-12);
    EXPECT_NEAR(hs.HYDSTR_CHAN_INFLOW_VOLUME(1), 60.0, 1e-12);
}

// A channel-to-floodplain structure takes its channel element's mixture to
// the floodplain cell in the element terms of the step: 0.1 x 3 cfs x 10 s =
// 3 ft3 of sediment; flowing back it takes the cell's: 0.2 x 2 x 10 = 4 ft3.
TEST(StructureSediment, ChannelToFloodplainExchangesTheMixtureOfTheSideItLeaves) {
    const struct {
        const char* name;
        double q, carried;
    } cases[] = {{"forward", 3.0, 3.0}, {"back", -2.0, -4.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        sediment_culvert_model(m, 0.0, 0.2);  // cell 3 is the floodplain node
        auto& hs = m.structures;
        hs.IFPORCHAN(1) = 3;
        auto& ch = m.channel;
        ch.CHAN_SED_CONC.assign(1, 0.1);
        ch.CHAN_SED_VOLUME.assign(1, 50.0);
        ch.CHAN_SED_VOLUME_CHANGE.assign(1, 0.0);
        hs.HYDSTR_Q(1, 1) = c.q;
        channel_to_floodplain_sediment(m, 1, 1);
        EXPECT_NEAR(ch.CHAN_SED_VOLUME_CHANGE(1), -c.carried, 1e-12);
        EXPECT_NEAR(m.sediment.OVR_SED_VOL_CUM(3), c.carried, 1e-12);
        EXPECT_NEAR(hs.HYDSTR_SED_STEP_VOLUME(1), c.carried, 1e-12);
    }
}

// Into an outflow-node cell the sediment leaves the grid with the water: the
// 10 ft3 of the culvert (0.2 x 5 cfs x 10 s) join the run's sediment outflow
// after the accepted step.
TEST(StructureSediment, SedimentIntoAnOutflowNodeLeavesTheGrid) {
    Model m;
    sediment_culvert_model(m, 0.2, 0.0);
    m.floodplain.OVR_OUTFLOW_NODE.assign(static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT), 0);
    m.floodplain.OVR_OUTFLOW_NODE(3) = 1;
    m.sediment.MUD_SED_OUTFLOW_VOLUME = 1.5;
    m.structures.HYDSTR_Q(1, 1) = 5.0;
    m.structures.HYDSTR_Q(1, 2) = -5.0;
    OVR_HYDFLOW(m, false);
    structure_handover(m);
    EXPECT_NEAR(m.sediment.MUD_SED_OUTFLOW_VOLUME, 11.5, 1e-12);
}

// A long culvert holding 100 ft3 of mixture with 20 ft3 of sediment takes in
// 5 cfs for 10 s from cell 1 at 0.2 (50 ft3 with 10 ft3 of sediment) and lets
// out its routed outflow: the water leaving carries its share of the 150 ft3
// of mixture and 30 ft3 of sediment. By hand: 3 cfs out, 30 / 150 x 30 = 6 ft3
// delivered, 24 ft3 kept; 30 cfs out is more than the culvert has, all 30 ft3
// go; flowing back 4 cfs out of the inflow node with 2 cfs routed out at the
// other end (nothing enters): 60 ft3 leave of 100, 12 ft3 of sediment, 4 at the
// outflow node and 8 back into cell 1.
TEST(StructureSediment, ALongCulvertStoresItsSedimentWithItsWater) {
    const struct {
        const char* name;
        double q, outflow;           // inflow-node discharge and routed outflow, cfs
        double delivered, back, kept;  // sediment, ft3
    } cases[] = {
        {"routed part", 5.0, 3.0, 6.0, 0.0, 24.0},
        {"drained", 5.0, 30.0, 30.0, 0.0, 0.0},
        {"flowing back", -4.0, 2.0, 4.0, 8.0, 8.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        sediment_culvert_model(m, 0.2, 0.0);
        auto& hs = m.structures;
        hs.HYDSTR_LONG_CULVERT(1) = 1;
        size_long_culvert_sediment(m);
        hs.HYDSTR_LC_WATER_VOLUME(1) = 100.0;
        hs.HYDSTR_LC_SED_VOLUME(1) = 20.0;
        hs.HYDSTR_Q(1, 1) = c.q;
        hs.HYDSTR_Q(1, 2) = -c.outflow;
        hs.HYDSTR_LC_OUTFLOW(1) = c.outflow;
        OVR_HYDFLOW(m, false);
        const auto& sed = m.sediment;
        const double entered = c.q > 0.0 ? 0.2 * c.q * 10.0 : 0.0;
        EXPECT_NEAR(sed.OVR_SED_VOL_CUM(3), c.delivered, 1e-12);
        EXPECT_NEAR(sed.OVR_SED_VOL_CUM(1), c.back - entered, 1e-12);
        book_long_culvert_sediment(m);
        EXPECT_NEAR(hs.HYDSTR_LC_SED_VOLUME(1), c.kept, 1e-12);
        // the cells' change and the culvert's change add up to nothing
        EXPECT_NEAR(sed.OVR_SED_VOL_CUM(1) + sed.OVR_SED_VOL_CUM(3) + hs.HYDSTR_LC_SED_VOLUME(1) - 20.0, 0.0, 1e-12);
    }
}

}  // namespace
}  // namespace rivula::structures::test
