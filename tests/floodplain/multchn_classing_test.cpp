// Interface classing with rills, gullies and gutters: only the interfaces that
// touch a gully or gutter cell or join a steep-slope channel to its linked
// neighbour take the general path, and a class fixed for other reasons stays
// when the kinds change (a gully removed, a gully cut by an avulsion).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/directions.h"
#include "floodplain/multchn_classing.h"
#include "floodplain/routing_view.h"

namespace rivula::floodplain {
namespace {

// A 3 x 3 grid numbered row by row: 1 2 3 / 4 5 6 / 7 8 9.
struct ClassingGrid {
    std::vector<int> a = {5, 1, 2, 8};
    std::vector<int> b = {6, 2, 3, 9};
    std::vector<std::uint8_t> dir = {DIR_EAST, DIR_EAST, DIR_EAST, DIR_EAST};
    // interface 3 (2 -> 3) crosses a levee: general for the run
    std::vector<std::uint8_t> cls = {0, 0, ROUTE_GENERAL | ROUTE_GENERAL_FIXED, ROUTE_B_OUTFLOW};
    std::vector<int> kind = std::vector<int>(9, 0);
    std::vector<int> link = std::vector<int>(9 * 8, 0);
    void classify() { class_multchn_interfaces(a, b, dir, cls, kind, link); }
    bool general(std::size_t k) const { return (cls[k] & ROUTE_GENERAL) != 0; }
};

TEST(MultchnClassing, OnlyInterfacesTouchingAChannelOrALinkAreGeneral) {
    ClassingGrid g;
    g.kind[5 - 1] = 1;                                          // a gully on cell 5
    g.link[(9 - 1) * 8 + (DIR_WEST - 1)] = 8;                   // cell 9's steep channel leads west to 8
    g.classify();
    EXPECT_TRUE(g.general(0));   // 5 -> 6 touches the gully
    EXPECT_FALSE(g.general(1));  // 1 -> 2: two plain cells stay on the batched kernel
    EXPECT_TRUE(g.general(2));   // the levee keeps it general
    EXPECT_TRUE(g.general(3));   // 8 -> 9 joins the steep-slope link (seen from the second cell)
    EXPECT_EQ(g.cls[3] & ROUTE_B_OUTFLOW, ROUTE_B_OUTFLOW);  // the other class bits stay

    // The gully is removed and the link gone; a new gully is cut on cell 1.
    g.kind[5 - 1] = 0;
    g.kind[1 - 1] = 1;
    g.link[(9 - 1) * 8 + (DIR_WEST - 1)] = 0;
    g.classify();
    EXPECT_FALSE(g.general(0));
    EXPECT_TRUE(g.general(1));
    EXPECT_TRUE(g.general(2));
    EXPECT_FALSE(g.general(3));
    EXPECT_EQ(g.cls[3], ROUTE_B_OUTFLOW);
}

TEST(MultchnClassing, GutterCellsAndAGullyGutterPairAreSpecial) {
    std::vector<int> kind(9, 0);
    kind[6 - 1] = 2;  // a gutter
    const std::vector<int> no_link;
    EXPECT_TRUE(multchn_interface_special(5, 6, DIR_EAST, DIR_WEST, kind, no_link));
    EXPECT_TRUE(multchn_interface_special(6, 5, DIR_WEST, DIR_EAST, kind, no_link));
    EXPECT_FALSE(multchn_interface_special(4, 5, DIR_EAST, DIR_WEST, kind, no_link));
}

}  // namespace
}  // namespace rivula::floodplain
