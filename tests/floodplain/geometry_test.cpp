// Interface lengths, OUTPUT_NODE and the routing set-up of the interfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/directions.h"
#include "floodplain/floodplain.h"
#include "floodplain/interface_geometry.h"
#include "harness.h"

namespace rivula {
namespace {

using testing::GridSpec;
using testing::cell_of;

// The interface of the model between cells a and b (either order), 0 when none.
int interface_between(const Model& m, int a, int b) {
    const FloodplainState& fp = m.floodplain;
    for (int k = 1; k <= fp.OVR_IFACE_COUNT; ++k) {
        const int c1 = fp.OVR_IFACE_CELLS(k, 1);
        const int c2 = fp.OVR_IFACE_CELLS(k, 2);
        if ((c1 == a && c2 == b) || (c1 == b && c2 == a)) return k;
    }
    // Interface numbers start at 1, so 0 cannot be mistaken for one. Only the k12 lookup below is
    // checked for 0; the other callers index with the result at once and must name cells that
    // share an interface.
    return 0;
}

GridSpec three_by_three() {
    GridSpec g;
    g.nx = 3;
    g.ny = 3;
    g.cell_size = 100.0f;
    return g;
}

TEST(InterfaceGeometry, FlowLengthsBySideDiagonalAndGridMode) {
    for (int mode : {0, 2}) {
        GridSpec g = three_by_three();
        g.small_grid_mode = mode;
        Model m;
        testing::build_grid(m, g);
        testing::finish_setup(m);
        const FloodplainState& fp = m.floodplain;
        for (int k = 1; k <= fp.OVR_IFACE_COUNT; ++k) {
            // Directions 1 to 4 are sides. The diagonal product is formed in float and then
            // widened because EXPECT_EQ compares exactly; a product formed in double would differ
            // in the last digits.
            const double expected = fp.OVR_IFACE_DIR(k) <= 4 ? 100.0
                                    : mode == 2              ? 200.0
                                                             : static_cast<double>(1.41421f * 100.0f);
            EXPECT_EQ(fp.OVR_IFACE_LENGTH(k), expected);
        }
    }
}

TEST(InterfaceGeometry, UnevenGroundAroundTheFirstCell) {
    // prisflow over a hand-made list: interface 1 from the centre of a 3 x 3 grid eastwards.
    GridSpec g = three_by_three();
    Model m;
    testing::build_grid(m, g);
    const int centre = cell_of(g, 1, 1);
    // An interface takes two consecutive entries, first cell then second, with one direction for
    // the pair: here from cell 5 to cell 3, its north-east neighbour.
    const int cells[2] = {centre, cell_of(g, 2, 0)};
    const int dir[1] = {DIR_NORTHEAST};
    double length[1];
    int uneven[1];
    struct Case {
        double ne, se, sw, nw;
        int uneven;
    };
    // 0.3 and 0.301 below make the ground uneven; all 0.3 below, or all 0.3 above, do not.
    for (const Case c : {Case{9.7, 9.699, 9.7, 9.7, 1}, Case{9.7, 9.7, 9.7, 9.7, 0}, Case{10.3, 10.3, 10.3, 10.3, 0},
                         Case{10.3, 9.7, 10.3, 9.7, 0}}) {
        // Only the four diagonal neighbours leave 10.0; the side neighbours stay level with the
        // centre. The last case has corners alternately 0.3 above and 0.3 below and is still
        // expected to be even.
        m.grid.CELL_ELEV.fill(10.0);
        m.grid.CELL_ELEV(cell_of(g, 2, 0)) = c.ne;
        m.grid.CELL_ELEV(cell_of(g, 2, 2)) = c.se;
        m.grid.CELL_ELEV(cell_of(g, 0, 2)) = c.sw;
        m.grid.CELL_ELEV(cell_of(g, 0, 0)) = c.nw;
        for (int mode : {0, 2}) {
            floodplain::prisflow(cells, dir, {m.grid.NEIGHBOR.data(), m.grid.NEIGHBOR.size()}, m.grid.CELL_ELEV.span(),
                                 100.0f, mode, length, uneven);
            EXPECT_EQ(uneven[0], c.uneven);
            // The flag is expected alike in both modes but changes the length only in mode 0,
            // where the first case gives 200 instead of about 141.4.
            const double expected = (mode == 2 || c.uneven) ? 200.0 : static_cast<double>(1.41421f * 100.0f);
            EXPECT_EQ(length[0], expected);
        }
    }
    // A corner cell has one diagonal neighbour and is never uneven.
    const int corner_cells[2] = {cell_of(g, 0, 0), cell_of(g, 1, 1)};
    const int corner_dir[1] = {DIR_SOUTHEAST};
    m.grid.CELL_ELEV.fill(10.0);
    m.grid.CELL_ELEV(cell_of(g, 1, 1)) = 3.0;
    floodplain::prisflow(corner_cells, corner_dir, {m.grid.NEIGHBOR.data(), m.grid.NEIGHBOR.size()},
                         m.grid.CELL_ELEV.span(), 100.0f, 0, length, uneven);
    EXPECT_EQ(uneven[0], 0);
}

TEST(InterfaceGeometry, OutputNodeTurnsTheInterfaceRound) {
    const int cells[4] = {7, 9, 4, 5};
    int a = 0, b = 0, e = 0;
    int d = DIR_SOUTHEAST;
    // Interface k holds entries 2k - 2 and 2k - 1 of the list, so number 2 is the pair 4, 5. The
    // pair comes back swapped with d reversed to match, while e keeps the direction d had before.
    floodplain::OUTPUT_NODE(a, 2, d, b, e, cells);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(d, DIR_NORTHWEST);
    EXPECT_EQ(e, DIR_SOUTHEAST);
}

TEST(InterfaceGeometry, RoutingSetUpOrientsAndClassifiesInterfaces) {
    GridSpec g = three_by_three();
    Model m;
    testing::build_grid(m, g);
    FloodplainState& fp = m.floodplain;
    const int c1 = cell_of(g, 0, 0);
    const int c2 = cell_of(g, 1, 0);
    const int c3 = cell_of(g, 2, 0);
    const int c5 = cell_of(g, 1, 1);
    const int c9 = cell_of(g, 2, 2);
    // The node flags must be set between the two set-up calls: build_grid resets them to 0, and
    // finish_setup settles orientation and class from them.
    fp.OVR_OUTFLOW_NODE(c1) = 1;  // the first cell of interface c1-c2
    fp.OVR_OUTFLOW_NODE(c9) = 1;
    fp.OVR_STAGE_NODE(c2) = 1;
    fp.OVR_STAGE_NODE(c3) = 1;
    fp.OVR_INFLOW_KIND(c5) = 1;
    fp.OVR_INFLOW_KIND(cell_of(g, 1, 2)) = 1;
    // Both sides of this interface start at 0.4142136 x 100, about 41.4, as no diagonal is missing
    // beside them. The interface must take the smaller of the two widths.
    fp.OVR_FLOW_WIDTH_DIR(c5, DIR_EAST) = 12.0;  // narrower than its neighbour's side
    testing::finish_setup(m);

    const int k12 = interface_between(m, c1, c2);
    ASSERT_GT(k12, 0);
    EXPECT_EQ(fp.OVR_IFACE_CELLS(k12, 1), c1);  // the list itself is not changed
    // The outflow node c1 is first in the list, so the route order is turned to put it in place b,
    // and the direction turns from east to west with it.
    EXPECT_EQ(fp.route_cell_a(k12), c2);
    EXPECT_EQ(fp.route_cell_b(k12), c1);
    EXPECT_EQ(fp.route_dir(k12), DIR_WEST);
    EXPECT_TRUE(fp.route_class(k12) & floodplain::ROUTE_B_OUTFLOW);
    EXPECT_FALSE(fp.route_class(k12) & floodplain::ROUTE_SKIP);

    EXPECT_TRUE(fp.route_class(interface_between(m, c2, c3)) & floodplain::ROUTE_SKIP);  // two stage nodes
    EXPECT_TRUE(fp.route_class(interface_between(m, c5, cell_of(g, 1, 2))) & floodplain::ROUTE_SKIP);  // inflow pair
    // One inflow cell is not enough for a skip: c2 carries the stage flag, not the inflow flag.
    EXPECT_FALSE(fp.route_class(interface_between(m, c5, cell_of(g, 1, 0))) & floodplain::ROUTE_SKIP);
    EXPECT_EQ(fp.OVR_IFACE_WIDTH(interface_between(m, c5, cell_of(g, 2, 1))), 12.0);

    // The upstream cell of an interface is the first cell's neighbour behind it.
    const int k56 = interface_between(m, c5, cell_of(g, 2, 1));
    EXPECT_EQ(fp.route_cell_a(k56), c5);
    EXPECT_EQ(fp.route_upstream(k56), cell_of(g, 0, 1));

    // Every side of the grid is booked by exactly one interface or listed as unbooked.
    int booked = 0;
    for (int k = 1; k <= fp.OVR_IFACE_COUNT; ++k) booked += 2;
    // Nine cells with eight directions make 72 sides. The 12 side and 8 diagonal interfaces book
    // 40 of them, which leaves the 32 that lead off the grid for unbooked_sides.
    EXPECT_EQ(booked + static_cast<int>(fp.unbooked_sides.size()), 9 * 8);
}

TEST(InterfaceGeometry, ChannelInteriorAndOppositeBankCellsCarryNothing) {
    GridSpec g = three_by_three();
    Model m;
    testing::build_grid(m, g);
    m.control.ICHANNEL = 1;
    m.channel.CHAN_ELEMENT_COUNT = 1;
    m.channel.CHAN_INTERIOR_CELL.assign(9, 0);
    m.channel.CHAN_BANK_SIDE.assign(9, 0);
    m.channel.CHAN_INTERIOR_CELL(cell_of(g, 1, 1)) = 1;
    m.channel.CHAN_BANK_SIDE(cell_of(g, 0, 2)) = 1;
    m.channel.CHAN_BANK_SIDE(cell_of(g, 1, 2)) = -1;
    m.channel.CHAN_BANK_SIDE(cell_of(g, 2, 2)) = 1;
    testing::finish_setup(m);
    const FloodplainState& fp = m.floodplain;
    for (int k = 1; k <= fp.OVR_IFACE_COUNT; ++k) {
        const int a = fp.OVR_IFACE_CELLS(k, 1);
        const int b = fp.OVR_IFACE_CELLS(k, 2);
        const bool interior = a == cell_of(g, 1, 1) || b == cell_of(g, 1, 1);
        const int sa = m.channel.CHAN_BANK_SIDE(a);
        const int sb = m.channel.CHAN_BANK_SIDE(b);
        // Bank sides are 1, -1 or 0, so the product is -1 only for opposite banks, here 7-8 and
        // 8-9. A bank cell beside an ordinary one gives 0 and must stay in use unless the interior
        // cell is involved.
        const bool banks = sa * sb == -1;
        EXPECT_EQ((fp.route_class(k) & floodplain::ROUTE_SKIP) != 0, interior || banks) << a << " " << b;
    }
}

}  // namespace
}  // namespace rivula
