// A mudflow channel link takes the rheology's velocity in place of Manning's.
#include <gtest/gtest.h>

#include <cmath>

#include "channel_fixture.h"
#include "routing_fixture.h"
#include "sediment/mudflow.h"

namespace rivula::channel::test {
namespace {

sediment::MudflowRheology mud_link_rheology() {
    sediment::MudflowRheology r;
    r.MUD_VISC_COEF = 0.0360f;
    r.MUD_VISC_EXP = 22.1f;
    r.MUD_YIELD_COEF = 0.181f;
    r.MUD_YIELD_EXP = 25.7f;
    r.SED_SPECIFIC_GRAVITY = 2.65f;
    return r;
}

LinkParams mud_link_params(const sediment::MudflowRheology* r, double conc) {
    LinkParams p;
    p.gravity = 32.174;
    p.dt = 1.0;
    p.mud = r;
    p.LINK_SED_CONC = conc;
    return p;
}

// The uniform channel of the Manning test: 10 ft rectangle, 2 ft deep, bed
// falling 0.125 ft per 100 ft element, flowing at its Manning velocity.
std::unique_ptr<Model> mud_link_channel() {
    auto m = row_network({.elements = 3, .width = 10.0f, .length = 100.0f, .n = 0.04f, .bed_top = 10.25f,
                          .bed_drop = 0.125f, .depth = 2.0});
    const double V = 1.486 / static_cast<double>(0.04f) * std::pow(20.0 / 14.0, 0.667) * std::sqrt(0.125 / 100.0);
    m->channel.CHAN_VELOCITY_DIR_PREV(2, DIR_EAST) = V;
    m->channel.CHAN_VELOCITY_DIR_PREV(2, DIR_WEST) = -V;
    return m;
}

TEST(MudflowLink, StiffMixtureOnAMildChannelStands) {
    // Cv 0.35: yield stress 0.00209 x 0.181 e^(25.7 x 0.35) = 3.05 lb/ft2 against a
    // mixture of 98.4 lb/ft3 on R = 1.43 ft: a yield slope of 0.022, far above 0.00125.
    auto m = mud_link_channel();
    const sediment::MudflowRheology r = mud_link_rheology();
    const LinkResult res = QFC(m->channel, 2, DIR_EAST, 3, 0, mud_link_params(&r, 0.35));
    EXPECT_EQ(res.velocity, 0.0);
    EXPECT_EQ(res.q, 0.0);
    EXPECT_DOUBLE_EQ(res.depth, 2.0);  // the link's flow depth, not the hydraulic radius
}

TEST(MudflowLink, DiluteFlowKeepsManning) {
    auto m = mud_link_channel();
    const sediment::MudflowRheology r = mud_link_rheology();
    const LinkResult plain = QFC(m->channel, 2, DIR_EAST, 3, 0, mud_link_params(nullptr, 0.0));
    const LinkResult dilute = QFC(m->channel, 2, DIR_EAST, 3, 0, mud_link_params(&r, 0.19));
    EXPECT_EQ(dilute.velocity, plain.velocity);
    EXPECT_EQ(dilute.depth, plain.depth);
}

}  // namespace
}  // namespace rivula::channel::test
