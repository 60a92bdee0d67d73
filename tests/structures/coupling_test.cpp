// The structure discharge (HYDRST), the floodplain structure pass with its
// capacity-limited shared outflow nodes, the coupling of neighbouring nodes to
// their interface and the node pass, against hand-computed values.
#include <cmath>

#include "coupling_fixture.h"
#include "structures/hydrst.h"
#include "structures/structure_flow.h"

namespace rivula::structures::test {
namespace {

// One structure 1 -> 2, rating table Q = 10 H up to H = 2 (20).
void coupling_table_structure(Model& m) {
    coupling_model(m, 1);
    rating_rows(m, 1, {{0.0f, 0.0f}, {2.0f, 20.0f}, {4.0f, 40.0f}});
    place(m, 1, 1, 2);
}

// Headwater reference elevation: 0.001 is not used, 0.0011 measures the head from it.
TEST(StructureDischarge, ReferenceElevationAboveOneThousandthMeasuresTheHead) {
    struct Case {
        float reference;
        double discharge;
    };
    for (const Case c : {Case{0.001f, 10.0}, Case{0.0011f, 10.0 * (1.0 - static_cast<double>(0.0011f))}}) {
        Model m;
        coupling_table_structure(m);
        m.floodplain.OVR_DEPTH(1) = 1.0;
        m.structures.HYDSTR_HEADREF_ELEV(1) = c.reference;
        EXPECT_NEAR(HYDRST(m, 1, 2, 1).Q, c.discharge, 1e-9) << c.reference;
    }
}

// The factor by the submergence ratio: 0.975 lowers it by 0.01, 0.9749 raises it by 0.015.
TEST(StructureDischarge, SubmergenceRatioMovesTheFactor) {
    struct Case {
        double tailwater;
        float start;
        float factor;
    };
    for (const Case c : {Case{0.975, 1.0f, 0.99f}, Case{0.9749, 0.5f, 0.515f}}) {
        Model m;
        coupling_table_structure(m);
        m.structures.INOUTCONT(1) = 1;
        m.structures.HYDSTR_Q_FACTOR(1) = c.start;
        m.floodplain.OVR_DEPTH(1) = 1.0;
        m.floodplain.OVR_DEPTH(2) = c.tailwater;
        const StructureFlow r = HYDRST(m, 1, 2, 1);
        EXPECT_FLOAT_EQ(m.structures.HYDSTR_Q_FACTOR(1), c.factor) << c.tailwater;
        EXPECT_NEAR(r.Q, 10.0 * c.factor, 1e-5);  // the factor applies with INOUTCONT 1
    }
}

// INOUTCONT 0 adapts the factor but does not apply it.
TEST(StructureDischarge, FactorAdaptedButNotAppliedWithoutTheSwitch) {
    Model m;
    coupling_table_structure(m);
    m.floodplain.OVR_DEPTH(1) = 1.0;
    m.floodplain.OVR_DEPTH(2) = 0.98;
    EXPECT_NEAR(HYDRST(m, 1, 2, 1).Q, 10.0, 1e-9);
    EXPECT_FLOAT_EQ(m.structures.HYDSTR_Q_FACTOR(1), 0.99f);
}

// Metric shallow flow: H 0.29 m and V 1.6 m/s return V = 0 once, with the flag set.
TEST(StructureDischarge, MetricShallowWarningOnce) {
    Model m;
    coupling_model(m, 1);
    rating_rows(m, 1, {{0.0f, 0.0f}, {1.0f, 16.0f}});
    place(m, 1, 1, 2, 1);
    m.units.UNITS_SWITCH = 1;
    m.driver.HYDRAULIC_DEPTH_MIN = 0.03f;
    two_channel_elements(m);
    m.channel.CHAN_DEPTH(1) = 0.29;
    m.channel.CHAN_DEPTH(2) = 0.1;
    const StructureFlow first = HYDRST(m, 1, 2, 1);
    EXPECT_NEAR(first.Q, 4.64, 1e-5);
    EXPECT_EQ(first.V, 0.0);
    EXPECT_EQ(m.structures.HYDSTR_WARN_SHALLOW(1), 1);
    EXPECT_NEAR(HYDRST(m, 1, 2, 1).V, 1.6, 1e-5);  // 4.64 / (10 x 0.29)
}

// A dry inflow node passes nothing.
TEST(StructureDischarge, DryInflowNodePassesNothing) {
    Model m;
    coupling_table_structure(m);
    const StructureFlow r = HYDRST(m, 1, 2, 1);
    EXPECT_EQ(r.Q, 0.0);
    EXPECT_EQ(r.V, 0.0);
}

// INOUTCONT 2 between floodplain and channel with the channel higher: H = Wo - Zi, negative discharge.
TEST(StructureDischarge, ReverseFloodplainToChannel) {
    Model m;
    coupling_table_structure(m);
    place(m, 1, 1, 2, 2);
    m.structures.INOUTCONT(1) = 2;
    auto& ch = m.channel;
    ch.CHAN_ELEMENT_OF_CELL.assign(12, 0);
    ch.CHAN_ELEMENT_OF_CELL(2) = 1;
    ch.CHAN_BED_ELEV.assign(1, -2.0f);
    ch.CHAN_DEPTH.assign(1, 3.0);  // water surface 1.0 above the cell's ground 0
    m.floodplain.OVR_DEPTH(1) = 0.5;
    EXPECT_NEAR(HYDRST(m, 1, 2, 1).Q, -10.0, 1e-6);
}

// The capacity of a shared outflow node: 60 + 60 with capacity 100 deliver 60 and 40.
TEST(StructureDischarge, SharedNodeCapacityLimitsTheSecondStructure) {
    float total = 0.0f;
    EXPECT_EQ(dline_limited(total, 60.0, 100.0f), 60.0);
    EXPECT_EQ(total, -60.0f);
    EXPECT_EQ(dline_limited(total, 60.0, 100.0f), 40.0);
    EXPECT_EQ(total, -100.0f);
}

// Two structures of 60 each into one node of capacity 100: both report -100
// there; with the second inflow cell short of water the node receives exactly
// what the two inflow cells give.
TEST(StructureDischarge, SharedNodeReceivesWhatTheInflowCellsGive) {
    Model m;
    coupling_model(m, 2);
    rating_rows(m, 1, {{0.0f, 0.0f}, {1.0f, 60.0f}});
    rating_rows(m, 2, {{0.0f, 0.0f}, {1.0f, 60.0f}});
    place(m, 1, 1, 6);
    place(m, 2, 3, 6);
    auto& hs = m.structures;
    hs.HYDSTR_DLINE_COUNT = 1;
    hs.HYDSTR_DLINE_NODE.fill(6);
    hs.HYDSTR_DLINE_CAPACITY.fill(100.0f);
    hs.HYDSTR_DLINE_SHARED.assign(12, 0);
    hs.HYDSTR_DLINE_SHARED(2) = 1;
    hs.HYDSTR_DLINE_NODE_Q.assign(12, 0.0f);
    m.floodplain.OVR_DEPTH(1) = 1.0;
    m.floodplain.OVR_DEPTH(3) = 1.0;
    floodplain_structure_discharges(m);
    OVR_HYDFLOW(m, false);
    EXPECT_EQ(hs.HYDSTR_Q(1, 1), 60.0);
    EXPECT_EQ(hs.HYDSTR_Q(2, 1), 40.0);
    EXPECT_EQ(hs.HYDSTR_Q(1, 2), -100.0);
    EXPECT_EQ(hs.HYDSTR_Q(2, 2), -100.0);
    EXPECT_EQ(hs.OVR_HYDSTR_QNET(6), 100.0);

    // Cell 3 holds 100 x 0.15 = 15 ft3: over 1 s its structure passes 15, not 40.
    m.floodplain.OVR_DEPTH(3) = 0.15;
    m.floodplain.OVR_SURFACE_AREA(3) = 100.0;
    rating_rows(m, 2, {{0.0f, 0.0f}, {0.1f, 60.0f}});  // the shallow cell still evaluates to 60
    floodplain_structure_discharges(m);
    OVR_HYDFLOW(m, false);
    const double given = -(hs.OVR_HYDSTR_QNET(1) + hs.OVR_HYDSTR_QNET(3));
    EXPECT_NEAR(given, 75.0, 1e-12);
    EXPECT_NEAR(hs.HYDSTR_Q(2, 1), 15.0, 1e-12);
    EXPECT_NEAR(hs.OVR_HYDSTR_QNET(6), given, 1e-5);  // the node total is single precision
    EXPECT_EQ(hs.HYDSTR_Q(1, 2), hs.HYDSTR_Q(2, 2));
}

// Volume left -30 over a 10 s step and a structure discharge of 5: it passes 2, and 2 arrive.
TEST(StructureNodes, InflowCellGivesOnlyWhatItHolds) {
    Model m;
    coupling_table_structure(m);
    place(m, 1, 1, 3);
    m.clock.DT = 10.0;
    auto& hs = m.structures;
    hs.HYDSTR_Q(1, 1) = 5.0;
    hs.HYDSTR_Q(1, 2) = -5.0;
    m.floodplain.OVR_DEPTH(1) = 0.05;  // 400 ft2 x 0.05 = 20 ft3: 10 x (-5) + 20 = -30
    OVR_HYDFLOW(m, false);
    EXPECT_NEAR(hs.HYDSTR_Q(1, 1), 2.0, 1e-12);
    EXPECT_NEAR(hs.HYDSTR_Q(1, 2), -2.0, 1e-12);
    EXPECT_NEAR(hs.OVR_HYDSTR_QNET(1), -2.0, 1e-12);
    EXPECT_NEAR(hs.OVR_HYDSTR_QNET(3), 2.0, 1e-12);
    EXPECT_EQ(hs.OVR_HYDSTR_VOLUME(1), -30.0);
}

// Inflow warning: 15 against an inflow of 10 writes nothing, 15.01 writes, at most 10 times.
TEST(StructureNodes, InflowWarningAboveOneAndAHalfTimesTheInflowAtMostTenTimes) {
    Model m;
    coupling_table_structure(m);
    place(m, 1, 1, 3);
    auto& hs = m.structures;
    m.floodplain.OVR_DEPTH(1) = 100.0;
    m.floodplain.OVR_Q_DIR(1, 2) = 10.0;
    m.floodplain.OVR_Q_DIR(1, 3) = -4.0;  // leaving water does not count
    hs.HYDSTR_Q(1, 1) = 15.0;
    OVR_HYDFLOW(m, false);
    EXPECT_EQ(hs.HYDSTR_NODE_INFLOW(1), 10.0);
    EXPECT_EQ(hs.HYDSTR_WARN_INFLOW_COUNT(1), 0);
    for (int k = 1; k <= 12; ++k) {
        hs.HYDSTR_Q(1, 1) = 15.01;
        OVR_HYDFLOW(m, false);
    }
    EXPECT_EQ(hs.HYDSTR_WARN_INFLOW_COUNT(1), 10);
    EXPECT_EQ(hs.HYDSTR_WARN_INFLOW, 1);
}

// A joining structure at a headwater of 0.99 ft is bypassed; at 1.0 ft it is evaluated.
TEST(StructureDischarge, BypassBelowOneFoot) {
    struct Case {
        double depth;
        int bypassed;
        double discharge;
    };
    for (const Case c : {Case{0.99, 1, 0.0}, Case{1.0, 0, 10.0}}) {
        Model m;
        coupling_table_structure(m);
        m.structures.HYDSTR_BYPASS_SWITCH(1) = 1;
        m.floodplain.OVR_DEPTH(1) = c.depth;
        floodplain_structure_discharges(m);
        EXPECT_EQ(m.structures.HYDSTR_BYPASSED(1), c.bypassed) << c.depth;
        EXPECT_NEAR(m.structures.HYDSTR_Q(1, 1), c.discharge, 1e-9) << c.depth;
    }
}

// A bypassed structure between neighbouring cells: the interface carries 5 cfs
// of overland flow, which the structure takes for its report; the node pass
// adds nothing, so cell 1 loses 5 cfs and cell 2 gains 5, not twice that.
TEST(StructureNodes, BypassedStructureMovesNoWaterOfItsOwn) {
    Model m;
    coupling_table_structure(m);  // cells 1 and 2 are east-west neighbours
    auto& hs = m.structures;
    hs.HYDSTR_BYPASS_SWITCH(1) = 1;
    m.floodplain.OVR_DEPTH(1) = 0.5;
    floodplain_structure_discharges(m);
    ASSERT_EQ(hs.HYDSTR_BYPASSED(1), 1);
    floodplain::InterfaceWork w;
    w.a = 1;
    w.b = 2;
    w.d = 2;
    w.e = 4;
    int marked = 0;
    int mark = 0;
    structure_interface(m, w, marked, mark);
    EXPECT_EQ(w.no_flow, 0);  // ordinary overland flow
    w.Q = 5.0;
    bypass_interface_flow(m, w);
    EXPECT_EQ(hs.HYDSTR_Q(1, 1), 5.0);  // reported by the structure
    m.floodplain.OVR_Q_DIR(1, 2) = -5.0;
    m.floodplain.OVR_Q_DIR(2, 4) = 5.0;
    OVR_HYDFLOW(m, false);
    double q1 = -5.0;
    double q2 = 5.0;
    structure_cell_term(m, 1, q1);
    structure_cell_term(m, 2, q2);
    EXPECT_EQ(q1, -5.0);
    EXPECT_EQ(q2, 5.0);
}

// Two culverts each joining neighbouring cells: each interface carries its own
// structure's discharge (read in either direction) and nothing else.
TEST(StructureInterface, NeighbouringCulvertsCarryTheirOwnDischarge) {
    Model m;
    coupling_model(m, 2);
    rating_rows(m, 1, {{0.0f, 0.0f}, {1.0f, 7.0f}});
    rating_rows(m, 2, {{0.0f, 0.0f}, {1.0f, 3.0f}});
    place(m, 1, 1, 2);  // cells 1 and 2 are east-west neighbours
    place(m, 2, 6, 5);  // cells 6 and 5 as well
    m.floodplain.OVR_DEPTH(1) = 1.0;
    m.floodplain.OVR_DEPTH(6) = 1.0;
    floodplain_structure_discharges(m);
    const auto couple = [&](int a, int b, int d, int e) {
        floodplain::InterfaceWork w;
        w.a = a;
        w.b = b;
        w.d = d;
        w.e = e;
        int marked = 0;
        int mark = 0;
        structure_interface(m, w, marked, mark);
        EXPECT_EQ(mark, 1);
        EXPECT_EQ(w.no_flow, 1);
        return std::pair(w.Q, marked);
    };
    EXPECT_EQ(couple(1, 2, 2, 4), std::pair(7.0, 1));    // forward: from the inflow node
    EXPECT_EQ(couple(5, 6, 2, 4), std::pair(-3.0, 2));   // reverse: the interface runs into the inflow node
}

}  // namespace
}  // namespace rivula::structures::test
