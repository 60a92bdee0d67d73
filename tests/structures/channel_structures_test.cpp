// Structures with a channel inflow node, with the channel tables set directly:
// the evaluation's skip and bypass rules, the 0.9 volume limit, and the link
// hand-over in both directions.
#include "coupling_fixture.h"
#include "structures/channel_structures.h"

namespace rivula::structures::test {
namespace {

// Channel-to-channel structure 1 -> 2 (elements 1 and 2, beds at 0 and -1),
// rating table Q = 10 H up to H = 20.
void channel_structure_model(Model& m) {
    coupling_model(m, 1);
    rating_rows(m, 1, {{0.0f, 0.0f}, {20.0f, 200.0f}});
    place(m, 1, 1, 2, 1);
    two_channel_elements(m);
}

// Both depths at the hydraulic minimum pass nothing; the inflow depth just above it is evaluated.
TEST(ChannelStructures, BothChannelsAtTheMinimumDepthPassNothing) {
    for (const double depth : {0.1, 0.1001}) {
        Model m;
        channel_structure_model(m);
        m.channel.CHAN_DEPTH(1) = depth;
        m.channel.CHAN_DEPTH(2) = 0.1;
        CHAN_HYDSTR(m);
        if (depth == 0.1) EXPECT_EQ(m.structures.HYDSTR_Q(1, 1), 0.0);
        else EXPECT_NEAR(m.structures.HYDSTR_Q(1, 1), 10.0 * depth, 1e-6);
    }
}

// A joining structure at a channel depth of 0.99 ft is bypassed; at 1.0 ft it is evaluated.
TEST(ChannelStructures, BypassBelowOneFoot) {
    for (const double depth : {0.99, 1.0}) {
        Model m;
        channel_structure_model(m);
        m.structures.HYDSTR_BYPASS_SWITCH(1) = 1;
        m.channel.CHAN_DEPTH(1) = depth;
        CHAN_HYDSTR(m);
        EXPECT_EQ(m.structures.HYDSTR_BYPASSED(1), depth < 1.0 ? 1 : 0) << depth;
        EXPECT_NEAR(m.structures.HYDSTR_Q(1, 1), depth < 1.0 ? 0.0 : 10.0, 1e-9) << depth;
        double q = -1.0, v = -1.0;
        EXPECT_EQ(CHAN_DISHYDST(m, 1, 2, 2, 4, q, v), depth >= 1.0) << depth;
    }
}

// A discharge of 100 from an element holding 50 over a 1 s step becomes 45.
TEST(ChannelStructures, InflowElementGivesAtMostNineTenthsOfItsWater) {
    Model m;
    channel_structure_model(m);
    m.channel.CHAN_DEPTH(1) = 10.0;
    m.channel.CHAN_VOLUME(1) = 50.0;
    CHAN_HYDSTR(m);
    EXPECT_NEAR(m.structures.HYDSTR_Q(1, 1), 45.0, 1e-12);
    EXPECT_NEAR(m.structures.HYDSTR_Q(1, 2), -45.0, 1e-12);
}

// The link carries the structure's discharge, with its sign by the link's direction.
TEST(ChannelStructures, LinkCarriesTheStructureDischarge) {
    Model m;
    channel_structure_model(m);
    m.channel.CHAN_DEPTH(1) = 2.0;
    CHAN_HYDSTR(m);
    double q = 0.0, v = 0.0;
    ASSERT_TRUE(CHAN_DISHYDST(m, 1, 2, 2, 4, q, v));
    EXPECT_NEAR(q, 20.0, 1e-9);
    EXPECT_EQ(m.structures.HYDSTR_CELL_ACTIVE(1), 1);
    EXPECT_EQ(m.structures.HYDSTR_CELL_ACTIVE(2), 1);
    ASSERT_TRUE(CHAN_DISHYDST(m, 2, 1, 4, 2, q, v));
    EXPECT_NEAR(q, -20.0, 1e-9);
}

// Two structures side by side between the same elements share their link:
// it carries the sum of their discharges (10 x 2 ft + 5 x 2 ft = 30 cfs), the
// same at both ends, and both structures' nodes are marked.
TEST(ChannelStructures, TwoStructuresBetweenTheSameElementsShareTheirLink) {
    Model m;
    coupling_model(m, 2);
    rating_rows(m, 1, {{0.0f, 0.0f}, {20.0f, 200.0f}});
    rating_rows(m, 2, {{0.0f, 0.0f}, {20.0f, 100.0f}});
    place(m, 1, 1, 2, 1);
    place(m, 2, 1, 2, 1);
    two_channel_elements(m);
    m.channel.CHAN_DEPTH(1) = 2.0;
    CHAN_HYDSTR(m);
    double q = 0.0, v = 0.0;
    ASSERT_TRUE(CHAN_DISHYDST(m, 1, 2, 2, 4, q, v));
    EXPECT_NEAR(q, 30.0, 1e-9);
    ASSERT_TRUE(CHAN_DISHYDST(m, 2, 1, 4, 2, q, v));
    EXPECT_NEAR(q, -30.0, 1e-9);
}

}  // namespace
}  // namespace rivula::structures::test
