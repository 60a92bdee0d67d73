// The floodplain bed pass of a sediment run on small grids: bed changes worked
// by hand from a transport capacity worked by hand, the sediment account of a
// larger grid closed, and the same bits for any thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <omp.h>

#include "floodplain/sediment_bed_pass.h"
#include "model/model.h"
#include "sediment/sedtran.h"
#include "sediment_bed_grid.h"

namespace rivula {
namespace {

std::unique_ptr<Model> bed_grid(int nx, int ny) { return testing::sediment_bed_grid(nx, ny); }

// Water running east from cell a into cell b at 4 ft/s over a water-surface
// fall of 0.2 ft (slope 0.002), as the routing leaves it on both sides.
void bed_flow_east(Model& m, int a, int b) {
    m.floodplain.OVR_V_DIR(a, 2) = -4.0;
    m.floodplain.OVR_V_DIR(b, 4) = 4.0;
    m.floodplain.OVR_QFP_WSE(b) = m.floodplain.OVR_QFP_WSE(a) - 0.2;
}

// Engelund-Hansen for 4 ft/s, 3 ft, 10 ft, slope 0.002 and 0.5 mm sand, worked by
// hand: 0.5367 x 0.002^1.5 x 4^2 x 3^1.5 / 0.0016405 ft x 10 ft = 24.327 lb/s,
// over 95 lb/ft3 = 0.25608 ft3/s. On 10,000 ft2 at porosity 0.4 one second of it
// moves the bed 0.25608 / 6000 = 4.2680e-5 ft.
constexpr double kBedCapacity = 0.25608;
constexpr double kBedStep = kBedCapacity / 6000.0;

struct BedRowCase {
    const char* name;
    double depth1;       // depth of cell 1
    int rigid1;          // cell 1 rigid
    int inflow_kind1;    // cell 1 an inflow node (1) with a fixed bed
    double dz1, dz2;     // expected bed changes, in units of kBedStep
    double supplied;     // expected supply, in units of kBedCapacity
};

TEST(SedimentBedPass, ARowOfThreeCellsDrainingIntoAnOutflowNode) {
    // cells 1 -> 2 -> 3 (outflow node), the same flow on both interfaces
    const BedRowCase cases[] = {
        {"cell 1 scours, cell 2 passes on, cell 3 lets it leave", 3.0, 0, 0, -1.0, 0.0, 0.0},
        {"a rigid cell 1 loses nothing: cell 2 scours", 3.0, 1, 0, 0.0, -1.0, 0.0},
        {"cell 1 at the least hydraulic depth carries nothing", 0.1, 0, 0, 0.0, -1.0, 0.0},
        {"a fixed-bed inflow cell supplies what it gives", 3.0, 0, 1, 0.0, 0.0, 1.0},
    };
    for (const BedRowCase& k : cases) {
        auto m = bed_grid(3, 1);
        m->outflow.OUTFLOW_NODE_COUNT = 1;
        m->floodplain.OVR_OUTFLOW_NODE(3) = 1;
        bed_flow_east(*m, 1, 2);
        bed_flow_east(*m, 2, 3);
        m->floodplain.OVR_DEPTH(1) = k.depth1;
        m->sediment.OVR_RIGID_BED(1) = k.rigid1;
        m->floodplain.OVR_INFLOW_KIND(1) = k.inflow_kind1;
        floodplain_sediment_bed_pass(*m);
        const SedimentState& s = m->sediment;
        EXPECT_NEAR(m->grid.CELL_ELEV(1) - 10.0, k.dz1 * kBedStep, 1e-4 * kBedStep) << k.name;
        EXPECT_NEAR(m->grid.CELL_ELEV(2) - 10.0, k.dz2 * kBedStep, 1e-4 * kBedStep) << k.name;
        EXPECT_EQ(m->grid.CELL_ELEV(3), 10.0) << k.name << ": what enters the outflow node leaves";
        EXPECT_NEAR(s.SED_OUTFLOW_FP_VOLUME, kBedCapacity, 1e-4 * kBedCapacity) << k.name;
        EXPECT_NEAR(s.SED_INFLOW_VOLUME, k.supplied * kBedCapacity, 1e-4 * kBedCapacity) << k.name;
        EXPECT_NEAR(s.OVR_SED_BED_CHANGE(1), k.dz1 * kBedStep, 1e-4 * kBedStep) << k.name;
    }
}

struct NodeConcentrationCase {
    const char* name;
    double DT;    // s
    double Q;     // cfs leaving at the node in the step
    double conc;  // expected concentration by volume
};

TEST(SedimentBedPass, SedimentEnteringAnOutflowNodeLeavesAtTheNodesConcentration) {
    // cells 1 -> 2 -> 3 (outflow node 1 at cell 3): cell 2 passes the capacity
    // on to the node, v = 0.25608 ft3/s x DT, and the node's concentration is
    // v / (DT Q + v):
    //   DT 1, Q 10:    0.25608 / (10 + 0.25608)    = 0.0249686
    //   DT 0.5, Q 2.5: 0.12804 / (1.25 + 0.12804)  = 0.0929146
    //   no water passed on (Q 0, or water entering the grid there): none.
    const NodeConcentrationCase cases[] = {
        {"a full step", 1.0, 10.0, 0.0249686},
        {"half a step at a quarter of the discharge", 0.5, 2.5, 0.0929146},
        {"no discharge leaves", 1.0, 0.0, 0.0},
        {"water enters the grid at the node", 1.0, -3.0, 0.0},
    };
    for (const NodeConcentrationCase& k : cases) {
        auto m = bed_grid(3, 1);
        m->clock.DT = k.DT;
        m->outflow.OUTFLOW_NODE_COUNT = 1;
        m->outflow.OUTFLOW_NODE_CELL.assign(1, 3);
        m->outflow.OUTFLOW_NODE_Q.assign(1, k.Q);
        m->outflow.OUTFLOW_NODE_CONC.assign(1, -1.0);
        m->floodplain.OVR_OUTFLOW_NODE(3) = 1;
        bed_flow_east(*m, 1, 2);
        bed_flow_east(*m, 2, 3);
        floodplain_sediment_bed_pass(*m);
        const SedimentState& s = m->sediment;
        EXPECT_NEAR(m->outflow.OUTFLOW_NODE_CONC(1), k.conc, 2e-4 * k.conc + 1e-12) << k.name;
        // booked as outflow only: nothing reaches the node's bed
        EXPECT_NEAR(s.OVR_OUTFLOW_SED_Q(3), kBedCapacity, 1e-4 * kBedCapacity) << k.name;
        EXPECT_NEAR(s.SED_OUTFLOW_FP_VOLUME, kBedCapacity * k.DT, 1e-4 * kBedCapacity) << k.name;
        EXPECT_EQ(s.OVR_SED_NET(3), 0.0) << k.name;
        EXPECT_EQ(s.OVR_SED_VOL_CUM(3), 0.0) << k.name;
        EXPECT_EQ(m->grid.CELL_ELEV(3), 10.0) << k.name;
    }
}

// A 80 x 80 grid with water running east and south-east at speeds and depths
// that vary from cell to cell, some rigid cells, a fixed-bed inflow column in
// the west and outflow nodes in the east.
std::unique_ptr<Model> bed_plane() { return testing::sediment_bed_plane(80, 80); }

TEST(SedimentBedPass, ThePlaneKeepsItsSedimentAccount) {
    auto m = bed_plane();
    floodplain_sediment_bed_pass(*m);
    const SedimentState& s = m->sediment;
    double bed = 0.0, moved = 0.0;
    for (int e = 1; e <= m->grid.GRID_ELEMENT_COUNT; ++e) {
        bed += (m->grid.CELL_ELEV(e) - s.CELL_ELEV_INITIAL(e)) * 10000.0 * 0.6;
        moved += std::fabs(s.OVR_SED_NET(e));
    }
    ASSERT_GT(s.SED_OUTFLOW_FP_VOLUME, 0.0);
    ASSERT_GT(moved, 1.0);
    EXPECT_NEAR(s.SED_INFLOW_VOLUME - s.SED_OUTFLOW_FP_VOLUME - bed, 0.0, 1e-9 * moved);
    for (int e = 17; e <= m->grid.GRID_ELEMENT_COUNT; e += 17) {
        if (m->floodplain.OVR_INFLOW_KIND(e) == 0) {
            EXPECT_GE(m->grid.CELL_ELEV(e), 10.0) << "rigid cell " << e;
        }
    }
}

// MPM-Woo on the plane: the flow exceeds the largest concentration on many
// interfaces. Only the first excess of the run in cell order keeps its cap
// (and is counted once); every other interface carries its uncapped capacity.
// The uncapped values come from the same pass on a copy whose cap is already
// spent. The water of cells 1 to `still_through` stands (no interface they
// own carries anything).
std::unique_ptr<Model> woo_plane(int spent, int still_through = 0) {
    auto m = testing::sediment_bed_plane(80, 80);
    m->sediment.SED_EQUATION = sediment::EQ_MPM_WOO;
    m->sediment.SED_WOO_WARNING_COUNT = spent;
    for (int e = 1; e <= still_through; ++e) {
        for (int d = 1; d <= 8; ++d) m->floodplain.OVR_V_DIR(e, d) = 0.0;
    }
    return m;
}

// The interfaces (owner c, direction d) whose side values differ between two passes.
std::vector<std::pair<int, int>> bed_differing_sides(const Model& a, const Model& b) {
    std::vector<std::pair<int, int>> out;
    for (int c = 1; c <= a.grid.GRID_ELEMENT_COUNT; ++c) {
        for (int d = 1; d <= 8; ++d) {
            if (a.sediment.OVR_SED_Q_DIR(c, d) != b.sediment.OVR_SED_Q_DIR(c, d)) out.emplace_back(c, d);
        }
    }
    return out;
}

// The capped interface of a pass, as (owner, direction), against the same
// pass with the cap spent; (0, 0) unless exactly one interface differs.
std::pair<int, int> woo_capped_interface(int still_through) {
    auto capped = woo_plane(0, still_through);
    auto spent = woo_plane(1, still_through);
    floodplain_sediment_bed_pass(*capped);
    floodplain_sediment_bed_pass(*spent);
    EXPECT_EQ(capped->sediment.SED_WOO_WARNING_COUNT, 1);
    const auto differing = bed_differing_sides(*capped, *spent);
    // One interface: its owner's side and the neighbour's side across it.
    EXPECT_EQ(differing.size(), 2u) << "no excess or more than one capped";
    if (differing.size() != 2) return {0, 0};
    const auto [c, d] = differing.front();
    EXPECT_LT(std::fabs(capped->sediment.OVR_SED_Q_DIR(c, d)), std::fabs(spent->sediment.OVR_SED_Q_DIR(c, d)));
    EXPECT_GT(std::fabs(capped->sediment.OVR_SED_Q_DIR(c, d)), 0.0);

    // The next pass caps nothing: every side is the uncapped one.
    floodplain_sediment_bed_pass(*capped);
    floodplain_sediment_bed_pass(*spent);
    EXPECT_EQ(capped->sediment.SED_WOO_WARNING_COUNT, 1);
    EXPECT_TRUE(bed_differing_sides(*capped, *spent).empty());
    return differing.front();
}

TEST(SedimentBedPass, OnlyTheFirstMpmWooExcessOfTheRunIsCapped) {
    const auto first = woo_capped_interface(0);
    ASSERT_GT(first.first, 0);
    // With the water of cells 1 to 1000 standing still, the cap falls on a
    // later excess in cell order. (An excess whose capped and uncapped values
    // both exceed what the bed can give in a step shows no difference: the
    // still cells reach well past the first capped one.)
    ASSERT_LT(first.first, 1000);
    const auto later = woo_capped_interface(1000);
    EXPECT_GT(later.first, 1000);
}

std::unique_ptr<Model> woo_plane_to_cap() { return woo_plane(0); }

TEST(SedimentBedPass, OneAndEightThreadsGiveTheSameBits) {
    struct {
        const char* name;
        std::unique_ptr<Model> (*make)();
    } const cases[] = {{"Engelund-Hansen", bed_plane}, {"MPM-Woo, its first excess capped", woo_plane_to_cap}};
    const int threads = omp_get_max_threads();
    for (const auto& k : cases) {
        auto one = k.make();
        auto eight = k.make();
        omp_set_num_threads(1);
        floodplain_sediment_bed_pass(*one);
        omp_set_num_threads(8);
        floodplain_sediment_bed_pass(*eight);
        omp_set_num_threads(threads);
        EXPECT_TRUE(bed_differing_sides(*one, *eight).empty()) << k.name;
        for (int e = 1; e <= one->grid.GRID_ELEMENT_COUNT; ++e) {
            ASSERT_EQ(one->grid.CELL_ELEV(e), eight->grid.CELL_ELEV(e)) << k.name << " " << e;
            ASSERT_EQ(one->sediment.OVR_SED_NET(e), eight->sediment.OVR_SED_NET(e)) << k.name << " " << e;
        }
        EXPECT_EQ(one->sediment.SED_OUTFLOW_FP_VOLUME, eight->sediment.SED_OUTFLOW_FP_VOLUME) << k.name;
        EXPECT_EQ(one->sediment.SED_INFLOW_VOLUME, eight->sediment.SED_INFLOW_VOLUME) << k.name;
        EXPECT_EQ(one->sediment.SED_WOO_WARNING_COUNT, eight->sediment.SED_WOO_WARNING_COUNT) << k.name;
    }
}

}  // namespace
}  // namespace rivula
