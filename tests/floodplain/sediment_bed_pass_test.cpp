// The floodplain bed pass of a sediment run on small grids: bed changes worked
// by hand from a transport capacity worked by hand, the sediment account of a
// larger grid closed, and the same bits for any thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <omp.h>

#include "floodplain/sediment_bed_pass.h"
#include "model/model.h"

namespace rivula {
namespace {

// A grid of nx x ny square cells of 100 ft numbered by rows from the north,
// flat bed at 10 ft, still water 3 ft deep, Engelund-Hansen sand of 0.5 mm
// (gradation 2, G 2.65), porosity 0.4, n 0.03, side widths 10 ft, 1 s step.
std::unique_ptr<Model> bed_grid(int nx, int ny) {
    auto m = std::make_unique<Model>();
    const int n = nx * ny;
    const auto cells = static_cast<std::size_t>(n);
    m->control.ISED = 1;
    m->clock.DT = 1.0;
    m->grid.GRID_ELEMENT_COUNT = n;
    m->grid.CELL_SIZE = 100.0f;
    m->grid.CELL_ELEV.assign(cells, 10.0);
    m->grid.NEIGHBOR.assign(cells, 8, 0);
    const int dx[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
    const int dy[9] = {0, -1, 0, 1, 0, -1, 1, 1, -1};
    for (int r = 0; r < ny; ++r) {
        for (int c = 0; c < nx; ++c) {
            for (int d = 1; d <= 8; ++d) {
                const int rr = r + dy[d], cc = c + dx[d];
                if (rr >= 0 && rr < ny && cc >= 0 && cc < nx) m->grid.NEIGHBOR(r * nx + c + 1, d) = rr * nx + cc + 1;
            }
        }
    }
    FloodplainState& fp = m->floodplain;
    fp.OVR_DEPTH.assign(cells, 3.0);
    fp.OVR_QFP_WSE.assign(cells, 13.0);
    fp.OVR_SURFACE_AREA.assign(cells, 10000.0);
    fp.OVR_V_DIR.assign(cells, 8, 0.0);
    fp.OVR_DIR_N.assign(cells, 8, 0.03f);
    fp.OVR_SED_FLOW_WIDTH_DIR.assign(cells, 8, 10.0);
    fp.OVR_OUTFLOW_NODE.assign(cells, 0);
    fp.OVR_INFLOW_KIND.assign(cells, 0);
    SedimentState& s = m->sediment;
    s.SED_EQUATION = 3;
    s.SED_D50 = 0.5f;
    s.SED_GRADATION = 2.0f;
    s.SED_SPECIFIC_GRAVITY = 2.65f;
    s.OVR_SED_COEF = 0.543624;
    s.SED_POROSITY = 0.4;
    s.SED_INFLOW_BED_SWITCH = 0;
    s.OVR_SED_Q_DIR.assign(cells, 8, 0.0);
    s.OVR_RIGID_BED.assign(cells, 0);
    s.CELL_ELEV_INITIAL = m->grid.CELL_ELEV;
    m->inflow.OVR_SED_INFLOW_VOLUME.assign(cells, 0.0);
    return m;
}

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
std::unique_ptr<Model> bed_plane() {
    const int nx = 80, ny = 80;
    auto m = bed_grid(nx, ny);
    FloodplainState& fp = m->floodplain;
    m->outflow.OUTFLOW_NODE_COUNT = ny;
    for (int r = 0; r < ny; ++r) {
        for (int c = 0; c < nx; ++c) {
            const int e = r * nx + c + 1;
            fp.OVR_DEPTH(e) = 0.5 + 2.5 * std::fabs(std::sin(0.37 * e));
            fp.OVR_QFP_WSE(e) = 20.0 - 0.15 * c - 0.05 * r + 0.01 * std::cos(1.3 * e);
            if (c == nx - 1) fp.OVR_OUTFLOW_NODE(e) = 1;
            if (c == 0) fp.OVR_INFLOW_KIND(e) = 1;
            if (e % 17 == 0) m->sediment.OVR_RIGID_BED(e) = 1;
        }
    }
    for (int e = 1; e <= nx * ny; ++e) {
        for (int d = 1; d <= 8; ++d) {
            const int n = m->grid.NEIGHBOR(e, d);
            if (n < 1 || n < e) continue;
            const double v = 1.0 + 4.0 * std::fabs(std::sin(0.11 * e + d));
            const int o = d <= 4 ? (d + 1) % 4 + 1 : (d - 3) % 4 + 5;
            const double sign = fp.OVR_QFP_WSE(n) > fp.OVR_QFP_WSE(e) ? 1.0 : -1.0;
            fp.OVR_V_DIR(e, d) = sign * v;
            fp.OVR_V_DIR(n, o) = -sign * v;
        }
    }
    return m;
}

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

TEST(SedimentBedPass, OneAndEightThreadsGiveTheSameBits) {
    auto one = bed_plane();
    auto eight = bed_plane();
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    floodplain_sediment_bed_pass(*one);
    omp_set_num_threads(8);
    floodplain_sediment_bed_pass(*eight);
    omp_set_num_threads(threads);
    EXPECT_EQ(one->grid.CELL_ELEV.span().size(), eight->grid.CELL_ELEV.span().size());
    for (int e = 1; e <= one->grid.GRID_ELEMENT_COUNT; ++e) {
        ASSERT_EQ(one->grid.CELL_ELEV(e), eight->grid.CELL_ELEV(e)) << e;
        ASSERT_EQ(one->sediment.OVR_SED_NET(e), eight->sediment.OVR_SED_NET(e)) << e;
    }
    EXPECT_EQ(one->sediment.SED_OUTFLOW_FP_VOLUME, eight->sediment.SED_OUTFLOW_FP_VOLUME);
    EXPECT_EQ(one->sediment.SED_INFLOW_VOLUME, eight->sediment.SED_INFLOW_VOLUME);
}

}  // namespace
}  // namespace rivula
