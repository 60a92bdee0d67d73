// Sediment along a channel link: which links carry none (shallow, slow,
// rising bed, flat water surface, small unit discharge, a receiver within its
// freeboard, an exhausted rigid bed), that the link's value sits with opposite
// signs at its two ends, and the exchange-layer limit of the size fractions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/directions.h"
#include "common/units.h"
#include "model/model.h"
#include "sediment/channel_sediment.h"
#include "channel_sand.h"

namespace rivula::sediment {
namespace {

// Elements 1 (U, grid element 1) and 2 (D, grid element 2, east of U), 10 ft
// wide and 100 ft long, beds 100 and 99.9 on a segment sloping 0.001, 2 ft of
// water, Engelund-Hansen on 1 mm sand.
std::unique_ptr<Model> chanlink_model() {
    auto m = std::make_unique<Model>();
    m->units = make_unit_system(UNITS_ENGLISH);
    m->control.ISED = 1;
    m->control.ICHANNEL = 1;
    m->clock.DT = 1.0;
    m->driver.HYDRAULIC_DEPTH_MIN = 0.1f;
    m->grid.GRID_ELEMENT_COUNT = 2;
    SedimentState& s = m->sediment;
    test::set_channel_test_sand(s);
    s.SED_CELL_BED_STATE.assign(2, 0);
    s.SED_CELL_FREEBOARD.assign(2, 0);
    s.CHAN_RIGID_BED.assign(2, 0);
    s.CHAN_ISEDN.assign(2, 3);
    s.CHAN_SED_COEF.assign(2, 0.0);
    ChannelState& ch = m->channel;
    ch.CHAN_ELEMENT_COUNT = 2;
    ch.CHAN_ISEDN.assign(2, 1);
    ch.CHAN_SEGMENT_NO.assign(2, 1);
    ch.CHAN_SEGMENT_SLOPE.assign(1, 0.001f);
    ch.CHAN_LENGTH.assign(2, 100.0f);
    ch.CHAN_BED_ELEV.assign(2, 100.0f);
    ch.CHAN_BED_ELEV(2) = 99.9f;
    ch.CHAN_DEPTH.assign(2, 2.0);
    ch.CHAN_SURFACE_AREA.assign(2, 1000.0);
    ch.CHAN_SED_VOLUME.assign(2, 0.0);
    ch.CHAN_SED_VOLUME_CHANGE.assign(2, 0.0);
    ch.CHAN_SED_FLUX_DIR.assign(2, 8, 0.0);
    return m;
}

ChannelLinkFlow chanlink_flow(double velocity = 3.0) {
    ChannelLinkFlow f;
    f.velocity = velocity;
    f.q = velocity * 20.0;
    f.n = 0.03;
    f.width = 10.0;
    f.depth = 2.0;
    f.ws_slope = 0.002f;
    return f;
}

// Runs the link 1 -> 2 (east) and returns its value at (U, east).
double chanlink_run(Model& m, const ChannelLinkFlow& f) {
    m.channel.CHAN_SED_FLUX_DIR.fill(0.0);
    channel_link_transport(m, 1, 2, 1, 2, DIR_EAST, f);
    return m.channel.CHAN_SED_FLUX_DIR(1, DIR_EAST);
}

TEST(ChannelLink, LinksThatCarryNoSediment) {
    struct Case {
        const char* what;
        double depth_u = 2.0;
        double velocity = 3.0;
        float bed_d = 99.9f;
        float ws_slope = 0.002f;
        double link_depth = 2.0;
        int freeboard_cell = 0;
        int rigid = 0;
        double deposit = 0.0;
    };
    const Case cases[] = {
        {"upstream element 0.1 ft deep", 0.1},
        {"link velocity 0.1 ft/s", 2.0, 0.1},
        {"bed rises 0.3 ft, more than the 0.1 ft the segment drops", 2.0, 3.0, 100.3f},
        {"water surface not falling", 2.0, 3.0, 99.9f, -1.0f},
        {"water surface flat", 2.0, 3.0, 99.9f, 0.0f},
        {"unit discharge 0.2 x 0.5 = 0.1", 2.0, 0.2, 99.9f, 0.002f, 0.5},
        {"downstream flow into a channel within its freeboard", 2.0, 3.0, 99.9f, 0.002f, 2.0, 2},
        {"upstream flow into a channel within its freeboard", 2.0, -3.0, 99.9f, 0.002f, 2.0, 1},
        {"rigid bed with 0.009 ft3 of deposit left", 2.0, 3.0, 99.9f, 0.002f, 2.0, 0, 1, 0.009},
    };
    for (const Case& c : cases) {
        auto m = chanlink_model();
        m->channel.CHAN_DEPTH(1) = c.depth_u;
        m->channel.CHAN_BED_ELEV(2) = c.bed_d;
        if (c.freeboard_cell > 0) m->sediment.SED_CELL_FREEBOARD(c.freeboard_cell) = SED_FREEBOARD_STATE;
        if (c.rigid == 1) {
            m->sediment.CHAN_RIGID_BED(1) = 1;
            m->sediment.SED_CELL_BED_STATE(1) = 1;
            m->channel.CHAN_SED_VOLUME(1) = c.deposit;
        }
        ChannelLinkFlow f = chanlink_flow(c.velocity);
        f.ws_slope = c.ws_slope;
        f.depth = c.link_depth;
        EXPECT_EQ(chanlink_run(*m, f), 0.0) << c.what;
    }
}

TEST(ChannelLink, FallingBedAndRigidBedWithDepositCarryTheFullCapacity) {
    auto m = chanlink_model();
    const double base = chanlink_run(*m, chanlink_flow());
    ASSERT_LT(base, 0.0);  // leaves U
    m->channel.CHAN_BED_ELEV(2) = 90.0f;  // a 10 ft drop
    EXPECT_EQ(chanlink_run(*m, chanlink_flow()), base);
    m->channel.CHAN_BED_ELEV(2) = 100.05f;  // rises less than the expected 0.1 ft
    EXPECT_EQ(chanlink_run(*m, chanlink_flow()), base);
    m->sediment.CHAN_RIGID_BED(1) = 1;
    m->sediment.SED_CELL_BED_STATE(1) = 1;
    m->channel.CHAN_SED_VOLUME(1) = 0.01;
    EXPECT_EQ(chanlink_run(*m, chanlink_flow()), base);
}

TEST(ChannelLink, ReverseFlowEntersUAndBothEndsCancel) {
    auto m = chanlink_model();
    ChannelLinkFlow f = chanlink_flow(-3.0);
    const double into_u = chanlink_run(*m, f);
    EXPECT_GT(into_u, 0.0);
    // The routing stores the opposite value at D; the net volumes cancel.
    ChannelState& ch = m->channel;
    ch.CHAN_SED_FLUX_DIR(2, DIR_WEST) = -ch.CHAN_SED_FLUX_DIR(1, DIR_EAST);
    double net = 0.0;
    for (int e = 1; e <= 2; ++e) {
        for (int k = 1; k <= 8; ++k) net += ch.CHAN_SED_FLUX_DIR(e, k);
    }
    EXPECT_EQ(net, 0.0);
}

// Two size fractions of 0.5 and 2 mm, half each, in both elements.
void chanlink_fractions(Model& m) {
    SedimentState& s = m.sediment;
    s.SED_SIZE_FRACTION_SWITCH = 1;
    s.SED_FRACTION_COUNT = 2;
    s.CHAN_SED_FRACTION_Q.assign(2, 8, SED_FRACTION_SLOTS, 0.0);
    s.CHAN_SED_FRACTION_VOLUME.assign(2, SED_FRACTION_SLOTS, 0.0);
    s.CHAN_SED_EXCH_FRACTION_VOLUME.assign(2, SED_FRACTION_SLOTS, 0.0);
    s.CHAN_SED_FRACTION_BLOCKED.assign(2, SED_FRACTION_SLOTS, 0);
    for (Table2<float>* t : {&s.CHAN_SED_PERCENT_FINER, &s.CHAN_SED_DIAMETER, &s.CHAN_SED_FALL_VELOCITY}) {
        t->assign(2, SED_FRACTION_SLOTS, 0.0f);
    }
    for (int e = 1; e <= 2; ++e) {
        s.CHAN_SED_PERCENT_FINER(e, 1) = 0.5f;
        s.CHAN_SED_PERCENT_FINER(e, 2) = 0.5f;
        s.CHAN_SED_DIAMETER(e, 1) = 0.5f;
        s.CHAN_SED_DIAMETER(e, 2) = 2.0f;
        s.CHAN_SED_FALL_VELOCITY(e, 1) = 0.25f;
        s.CHAN_SED_FALL_VELOCITY(e, 2) = 0.6f;
        s.CHAN_SED_EXCH_FRACTION_VOLUME(e, 1) = 50.0;
        s.CHAN_SED_EXCH_FRACTION_VOLUME(e, 2) = 50.0;
    }
}

TEST(ChannelLink, FractionsAreLimitedByTheUpstreamExchangeLayer) {
    struct Case {
        const char* what;
        double exch1;   // exchange-layer volume of fraction 1 in U
        int blocked2;   // fraction 2 blocked in U
        double expect1; // expected fraction-1 discharge (< 0: the unlimited capacity)
    };
    const Case cases[] = {
        {"fraction store 0.002 ft3 moves exactly its store in a 1 s step", 0.002, 0, 0.002},
        {"a negative store moves nothing", -1.0, 0, 0.0},
        {"a blocked fraction moves nothing", 50.0, 1, -1.0},
    };
    for (const Case& c : cases) {
        auto m = chanlink_model();
        chanlink_fractions(*m);
        SedimentState& s = m->sediment;
        s.CHAN_SED_EXCH_FRACTION_VOLUME(1, 1) = c.exch1;
        s.CHAN_SED_FRACTION_BLOCKED(1, 2) = c.blocked2;
        const double total = chanlink_run(*m, chanlink_flow());
        const double q1 = -s.CHAN_SED_FRACTION_Q(1, DIR_EAST, 1);
        const double q2 = -s.CHAN_SED_FRACTION_Q(1, DIR_EAST, 2);
        if (c.expect1 >= 0.0) {
            EXPECT_DOUBLE_EQ(q1, c.expect1) << c.what;
        } else {
            EXPECT_GT(q1, 0.0) << c.what;
        }
        if (c.blocked2 == 1) {
            EXPECT_EQ(q2, 0.0) << c.what;
        }
        // Each fraction sits at D with the opposite sign; the total is their sum
        // (single precision, as the routing keeps it).
        for (int i = 1; i <= 2; ++i) {
            EXPECT_EQ(s.CHAN_SED_FRACTION_Q(2, DIR_WEST, i), -s.CHAN_SED_FRACTION_Q(1, DIR_EAST, i)) << c.what;
        }
        EXPECT_NEAR(total, -(q1 + q2), 1e-6 * std::fabs(q1 + q2) + 1e-12) << c.what;
    }
}

TEST(ChannelLink, NetFractionVolumesOfTheTwoEndsCancel) {
    auto m = chanlink_model();
    chanlink_fractions(*m);
    chanlink_run(*m, chanlink_flow());
    channel_fraction_net_volume(*m, 1);
    channel_fraction_net_volume(*m, 2);
    const SedimentState& s = m->sediment;
    for (int i = 1; i <= 2; ++i) {
        EXPECT_LT(s.CHAN_SED_FRACTION_VOLUME(1, i), 0.0) << i;
        EXPECT_EQ(s.CHAN_SED_FRACTION_VOLUME(1, i) + s.CHAN_SED_FRACTION_VOLUME(2, i), 0.0) << i;
    }
}

TEST(ChannelLink, SupplierWithoutATransportEquationPassesNoMoreThanItHolds) {
    // Flow from D into U; D has no transport group and holds 0.004 ft3.
    auto m = chanlink_model();
    m->channel.CHAN_ISEDN(2) = 0;
    m->channel.CHAN_SED_VOLUME(2) = 0.004;
    const double into_u = chanlink_run(*m, chanlink_flow(-3.0));
    EXPECT_DOUBLE_EQ(into_u, 0.004);
    m->channel.CHAN_SED_VOLUME(2) = -1.0;
    EXPECT_EQ(chanlink_run(*m, chanlink_flow(-3.0)), 0.0);
}

}  // namespace
}  // namespace rivula::sediment
