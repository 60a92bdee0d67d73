// The sediment supply of a channel inflow node: a rating Qs = a Q^b booked to
// the element's net sediment volume of the step attempt, and to the run's
// inflow only once the step is accepted, however often the step was tried.
#include <gtest/gtest.h>

#include <cmath>

#include "channel/channel_update.h"
#include "channel/routing.h"
#include "routing_fixture.h"

namespace rivula::channel::test {
namespace {

// Two elements; a constant 10 cfs into element 1 (grid element 1) with the
// supply rating a = 0.001, b = 1.5; steps of 10 s.
std::unique_ptr<Model> chansupply_model() {
    auto m = row_network({.elements = 2});
    m->control.ISED = 1;
    m->clock.DT = 10.0;
    m->clock.TIME = 1.0;
    InflowState& in = m->inflow;
    in.CHAN_INFLOW_COUNT = 1;
    in.CHAN_INFLOW_NODE.assign(1, 1);
    in.CHAN_INFLOW_KIND.assign(1, 0);
    in.CHAN_INFLOW_NPTS.assign(1, 2);
    for (Table<double>* t : {&in.CHAN_INFLOW_Q, &in.CHAN_INFLOW_STEP_VOL, &in.CHAN_DIVERT_REQ, &in.CHAN_INFLOW_CONC,
                             &in.CHAN_INFLOW_STEP_VOL_BULKED}) {
        t->assign(1, 0.0);
    }
    in.CHAN_INFLOW_HYD.assign(1, 2, 3, 0.0);
    in.CHAN_DIVERT_TABLE.assign(1, 2, 2, 0.0);
    in.CHAN_INFLOW_HYD(1, 1, 1) = 0.0;
    in.CHAN_INFLOW_HYD(1, 1, 2) = 10.0;
    in.CHAN_INFLOW_HYD(1, 2, 1) = 10.0;
    in.CHAN_INFLOW_HYD(1, 2, 2) = 10.0;
    SedimentState& s = m->sediment;
    s.SED_INFLOW_BED_SWITCH = 1;
    s.SED_SUPPLY_COUNT = 1;
    s.SED_SUPPLY_CELL.assign(1, 1);
    s.SED_SUPPLY_CHANNEL.assign(1, 1);
    s.SED_SUPPLY_COEF.assign(1, 0.001);
    s.SED_SUPPLY_EXP.assign(1, 1.5);
    m->channel.CHAN_SED_FLUX_DIR.assign(2, 8, 0.0);
    m->channel.CHAN_SED_VOLUME_CHANGE.assign(2, 0.0);
    return m;
}

TEST(ChannelSedimentSupply, ARepeatedAttemptBooksTheSupplyOnce) {
    auto m = chansupply_model();
    const double supply = 0.001 * 10.0 * std::pow(10.0, 1.5);  // 0.316228 ft3 in a 10 s step
    for (int attempt = 0; attempt < 2; ++attempt) {
        CHAN_INIT(*m);
        CHAN_TIMEBC(*m);
        EXPECT_NEAR(m->channel.CHAN_INFLOW_SED_STEP_VOL, supply, 1e-12) << attempt;
        EXPECT_NEAR(m->channel.CHAN_SED_VOLUME_CHANGE(1), supply, 1e-12) << attempt;
        EXPECT_EQ(m->channel.CHAN_SED_VOLUME_CHANGE(2), 0.0) << attempt;
    }
    channel_step_inflow(*m);
    EXPECT_NEAR(m->sediment.SED_INFLOW_VOLUME, supply, 1e-12);
}

TEST(ChannelSedimentSupply, NoSupplyWhileTheInflowBedStays) {
    auto m = chansupply_model();
    m->sediment.SED_INFLOW_BED_SWITCH = 0;
    CHAN_INIT(*m);
    CHAN_TIMEBC(*m);
    channel_step_inflow(*m);
    EXPECT_EQ(m->channel.CHAN_INFLOW_SED_STEP_VOL, 0.0);
    EXPECT_EQ(m->sediment.SED_INFLOW_VOLUME, 0.0);
}

}  // namespace
}  // namespace rivula::channel::test
