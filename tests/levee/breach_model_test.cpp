// The breach-model bookkeeping of the failure driver against hand values:
// the 20-step smoothing of a new breach, the reservoir halving, the spreading
// of a breach over two sides, the carrying of a breach along the levee, and
// the breach discharge on its interface.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "levee/breach/breach_tables.h"
#include "levee/levee_breach_model.h"
#include "levee/levee_failure_ext.h"
#include "model/model.h"

namespace rivula::levee {
namespace {

TEST(BreachModelBookkeeping, ANewBreachOfTwentyCfsReportsOne) {
    std::vector<double> slots(20, 0.0);
    EXPECT_DOUBLE_EQ(breach_model_smoothed_q(slots.data(), 20.0), 1.0);  // 20 / 20
    EXPECT_DOUBLE_EQ(breach_model_smoothed_q(slots.data(), 20.0), 2.0);
    EXPECT_DOUBLE_EQ(breach_model_smoothed_q(slots.data(), 0.01), 0.01);  // not flowing: as it is
    EXPECT_DOUBLE_EQ(slots[19], 20.0);
}

TEST(BreachModelBookkeeping, AShallowReservoirCellGivesHalf) {
    // 8 ft deep over 10,000 ft2 holds 80,000 ft3; 100 cfs for 1,000 s would take 100,000
    EXPECT_DOUBLE_EQ(breach_reservoir_limit(100.0, 1000.0, 1.0f, 8.0, 10000.0, 10.0f), 50.0);
    EXPECT_DOUBLE_EQ(breach_reservoir_limit(100.0, 700.0, 1.0f, 8.0, 10000.0, 10.0f), 100.0);
    EXPECT_DOUBLE_EQ(breach_reservoir_limit(100.0, 1000.0, 2.0f, 8.0, 10000.0, 10.0f), 100.0);  // over two sides
    EXPECT_DOUBLE_EQ(breach_reservoir_limit(100.0, 1000.0, 1.0f, 12.0, 5000.0, 10.0f), 100.0);  // deep
}

// A row of three levee cells (grid elements 4, 5, 6 of a 3 x 3 grid of 100 ft
// cells, sides 41.421 ft wide) with a levee on their north sides.
std::unique_ptr<Model> levee_row() {
    auto m = std::make_unique<Model>();
    m->grid.GRID_ELEMENT_COUNT = 9;
    m->grid.CELL_ELEV.assign(9, 100.0);
    m->grid.NEIGHBOR.assign(9, 8, 0);
    for (int c = 1; c <= 9; ++c) {
        const int row = (c - 1) / 3, col = (c - 1) % 3;
        if (row < 2) m->grid.NEIGHBOR(c, 1) = c + 3;
        if (col < 2) m->grid.NEIGHBOR(c, 2) = c + 1;
        if (row > 0) m->grid.NEIGHBOR(c, 3) = c - 3;
        if (col > 0) m->grid.NEIGHBOR(c, 4) = c - 1;
    }
    m->floodplain.OVR_FLOW_WIDTH_DIR.assign(9, 8, 41.421);
    auto& lv = m->levee;
    lv.LEVEE_FAILURE_SWITCH = 2;
    lv.LEVEE_COUNT = 3;
    lv.LEVEE_GRID.assign(3, 0);
    lv.LEVEE_OF_CELL.assign(9, 0);
    lv.LEVEE_SIDE.assign(3, 8, 0);
    lv.LEVEE_FAIL_SIDE.assign(3, 8, 0);
    lv.LEVEE_CREST_ELEV.assign(3, 8, 103.0f);
    for (int l = 1; l <= 3; ++l) {
        lv.LEVEE_GRID(l) = 3 + l;
        lv.LEVEE_OF_CELL(3 + l) = l;
    }
    lv.LEVEE_SIDE_LENGTH.assign(3, 8, 41.421f);
    lv.BREACH_EXT_COUNT.assign(3, 8, 1.0f);
    lv.BREACH_EXT_END_ELEMENT.assign(3, 2, 0);
    lv.BREACH_EXT_END_SIDE.assign(3, 2, 0);
    lv.BREACH_Q.assign(3, 8, 0.0);
    lv.LEVEE_BREACH_TOTAL_Q.assign(3, 8, 0.0);
    breach::set_up_breach_model(*m, false, "", 0.0f);
    breach::allocate_breach_tables(*m);
    return m;
}

TEST(BreachModelBookkeeping, ABreachIsCarriedAlongTheLevee) {
    // a straight levee of east-west north sides: only the neighbours' north
    // sides continue it, and those lie across no side of the end's cell, so
    // with north sides only the breach stays on its own side
    auto m = levee_row();
    auto& lv = m->levee;
    for (int l = 1; l <= 3; ++l) lv.LEVEE_SIDE(l, 1) = 1;
    LEVEE_FAILURE_EXT(*m, 2, 1);
    EXPECT_EQ(lv.breach.BREACH_EXT_MEMBER(2, 1), 1);
    EXPECT_EQ(lv.BREACH_EXT_END_ELEMENT(2, 1), 2);
    EXPECT_EQ(lv.BREACH_EXT_END_ELEMENT(2, 2), 2);
    EXPECT_FLOAT_EQ(lv.LEVEE_SIDE_LENGTH(2, 1), 41.421f);  // the first call only places the ends
    LEVEE_FAILURE_EXT(*m, 2, 1);
    EXPECT_FLOAT_EQ(lv.BREACH_EXT_COUNT(2, 1), 1.0f);
    // with the north-east and north-west sides of the middle cell standing
    // too, end 1 takes side 5 and end 2 side 8 at the next call
    lv.LEVEE_SIDE(2, 5) = 1;
    lv.LEVEE_SIDE(2, 8) = 1;
    LEVEE_FAILURE_EXT(*m, 2, 1);
    EXPECT_EQ(lv.BREACH_EXT_END_SIDE(2, 1), 5);
    EXPECT_EQ(lv.BREACH_EXT_END_SIDE(2, 2), 8);
    EXPECT_FLOAT_EQ(lv.BREACH_EXT_COUNT(2, 1), 3.0f);
    EXPECT_FLOAT_EQ(lv.breach.BREACH_EXT_ORDER(2, 5), 2.0f);
    EXPECT_FLOAT_EQ(lv.breach.BREACH_EXT_ORDER(2, 8), 3.0f);
    EXPECT_NEAR(lv.LEVEE_SIDE_LENGTH(2, 1), 3.0f * 41.421f, 1e-3);
}

TEST(BreachModelBookkeeping, SpreadingOverTwoSides) {
    // N = 2 sides of width w, bottom width W = 1.5 w, T = 30 cfs: the starting
    // side gets T / 1.5 = 20, the second 0.5 T = 15; the sum exceeds T by
    // T / 6 = 5 > 1, so each gets -T / 12 = -2.5: 17.5 and 12.5
    auto m = levee_row();
    auto& lv = m->levee;
    auto& b = lv.breach;
    lv.LEVEE_SIDE(2, 1) = 1;
    lv.LEVEE_SIDE(2, 5) = 1;
    LEVEE_FAILURE_EXT(*m, 2, 1);
    LEVEE_FAILURE_EXT(*m, 2, 1);
    ASSERT_FLOAT_EQ(lv.BREACH_EXT_COUNT(2, 1), 2.0f);
    lv.LEVEE_BREACH_TOTAL_Q(2, 1) = 30.0;
    b.BREACH_BOTTOM_WIDTH(2, 1) = 1.5 * 41.421;
    b.BREACH_SED_Q(2, 1) = 3.0;
    spread_breach(*m, 2, 1);
    EXPECT_NEAR(lv.BREACH_Q(2, 1), 17.5, 1e-9);
    EXPECT_NEAR(lv.BREACH_Q(2, 5), 12.5, 1e-9);
    EXPECT_NEAR(b.BREACH_SED_Q_SIDE(2, 1), 2.0, 1e-9);
    EXPECT_NEAR(b.BREACH_SED_Q_SIDE(2, 5), 1.5, 1e-9);
    EXPECT_EQ(b.BREACH_FLOW_ACTIVE(2, 5), 2);
    EXPECT_EQ(lv.BREACH_Q(1, 1), 0.0);  // no other side takes part
}

// The water surfaces a breach sees. The row of levee cells 4, 5, 6 (levee
// elements 1, 2, 3) faces cells 7, 8, 9 across north sides. The breach that
// started on the north side of cell 5 has spread over the north side of cell
// 6; cell 4's north side is a breach of its own. Water surfaces (ft): 4 at
// 110 and 7 at 100; 5 at 106 and 8 at 101; 6 at 104 and 9 at 103.
struct WseCase {
    const char* what;
    double q_own, q_member, q_other;  // last step's breach discharges of sides (2,1), (3,1), (1,1)
    bool reservoir_8;                 // cell 8 a reservoir cell
    double up, down;                  // by hand, for the breach of side (2,1)
};

TEST(BreachModelBookkeeping, ABreachSeesTheMeanWaterSurfacesOfItsOwnFlowingSides) {
    const WseCase cases[] = {
        // (106 + 104) / 2 and (101 + 103) / 2; cell 4's breach is not mixed in
        {"both sides flowed", 30.0, 0.5, 20.0, false, 105.0, 102.0},
        {"only the spread side flowed", 0.0, 0.5, 20.0, false, 104.0, 103.0},
        {"0.01 cfs is no flow", 30.0, 0.01, 20.0, false, 106.0, 101.0},
        {"no side flowed: its own two cells", 0.0, 0.0, 20.0, false, 106.0, 101.0},
        {"a reservoir cell is upstream", 30.0, 0.5, 20.0, true, 101.0, 106.0},
    };
    for (const WseCase& c : cases) {
        auto m = levee_row();
        auto& lv = m->levee;
        auto& b = lv.breach;
        const float wse[] = {0, 0, 0, 110, 106, 104, 100, 101, 103};
        m->floodplain.OVR_WSE.assign(9, 0.0f);
        for (int cell = 1; cell <= 9; ++cell) m->floodplain.OVR_WSE(cell) = wse[cell - 1];
        m->floodplain.OVR_RESERVOIR_CELL.assign(9, 0);
        if (c.reservoir_8) m->floodplain.OVR_RESERVOIR_CELL(8) = 1;
        for (int l = 1; l <= 3; ++l) lv.LEVEE_FAIL_SIDE(l, 1) = 1;
        const int owner = (2 - 1) * 8 + 1;
        b.BREACH_EXT_MEMBER(2, 1) = 1;
        b.BREACH_EXT_OWNER(2, 1) = owner;
        b.BREACH_EXT_MEMBER(3, 1) = 1;
        b.BREACH_EXT_OWNER(3, 1) = owner;
        lv.BREACH_Q(2, 1) = c.q_own;
        lv.BREACH_Q(3, 1) = c.q_member;
        lv.BREACH_Q(1, 1) = c.q_other;
        breach_model_water_surfaces(*m);
        double up = 0.0, down = 0.0;
        breach_side_water_surfaces(*m, 2, 1, 5, 8, up, down);
        EXPECT_DOUBLE_EQ(up, c.up) << c.what;
        EXPECT_DOUBLE_EQ(down, c.down) << c.what;
        breach_side_water_surfaces(*m, 1, 1, 4, 7, up, down);
        EXPECT_DOUBLE_EQ(up, 110.0) << c.what;  // the other breach keeps its own
        EXPECT_DOUBLE_EQ(down, 100.0) << c.what;
    }
}

struct InterfaceCase {
    const char* what;
    int flowing;           // BREACH_FLOW_ACTIVE of side (2, 1)
    double river_wse;      // cell 8, north of levee cell 5 (at 101.5 ft)
    double river_area;     // ft2
    double overtopping;    // already on the interface (negative: from cell 8 into cell 5), cfs
    double Q, V;           // by hand
};

// The breach of side (2, 1) (levee cell 5, crest 103 ft, bottom 101 ft,
// 1 ft wide, 60 cfs, steps of 10 s; sides 41.421 ft wide) passes the river
// of cell 8 into cell 5. Its discharge holds the overtopping of the side, so
// it takes the overtopping's place on the interface, and it flows through the
// breach opening below the river plus the sheet over the rest of the crest.
TEST(BreachModelBookkeeping, TheBreachDischargeTakesThePlaceOfTheOvertoppingOnItsInterface) {
    // river 103.5 ft: head 2.5 ft over the bottom, 0.5 ft over the crest;
    // area 1 x 2.5 + (41.421 - 1) x 0.5 = 22.7105 ft2, V = 60 / 22.7105 = 2.64195 ft/s
    // a 100 ft2 river cell holds 2.5 x 100 = 250 ft3 above the bottom: 25 cfs in 10 s, V = 25 / 22.7105
    // river 102.5 ft: below the crest, no sheet: 60 cfs through 1 x 1.5 ft2 = 40 ft/s
    const InterfaceCase cases[] = {
        {"breach and overtopping", 1, 103.5, 10000.0, -44.0, -60.0, -2.64195},
        {"the river cell holds too little", 1, 103.5, 100.0, -44.0, -25.0, -1.10081},
        {"below the crest", 1, 102.5, 10000.0, 0.0, -60.0, -40.0},
        {"no breach flow: the overtopping stands", 0, 103.5, 10000.0, -44.0, -44.0, -1.5},
    };
    for (const InterfaceCase& c : cases) {
        auto m = levee_row();
        auto& lv = m->levee;
        auto& b = lv.breach;
        m->clock.DT = 10.0;
        m->driver.LEVEE_DEPTH_TOL = 0.1f;
        m->floodplain.OVR_WSE.assign(9, 101.5f);
        m->floodplain.OVR_WSE(8) = static_cast<float>(c.river_wse);
        m->floodplain.OVR_SURFACE_AREA.assign(9, 10000.0);
        m->floodplain.OVR_SURFACE_AREA(8) = c.river_area;
        lv.LEVEE_FAIL_SIDE(2, 1) = 1;
        b.BREACH_FLOW_ACTIVE(2, 1) = c.flowing;
        b.BREACH_ELEV(2, 1) = 101.0;
        b.BREACH_BOTTOM_WIDTH(2, 1) = 1.0;
        lv.BREACH_Q(2, 1) = 60.0;
        floodplain::InterfaceWork w;
        w.a = 5;
        w.b = 8;
        w.d = 1;
        w.e = 3;
        w.Q = c.overtopping;
        w.V = -1.5;
        breach_model_onto_interface(*m, w);
        EXPECT_NEAR(w.Q, c.Q, 1e-9) << c.what;
        EXPECT_NEAR(w.V, c.V, 5e-5) << c.what;
    }
}

}  // namespace
}  // namespace rivula::levee
