// A sediment project with a channel and streets runs end to end: the reduced
// valley with its river channel and its small town of streets (the junction's
// street fed by an inflow of its own), sand moved by Engelund-Hansen over the
// floodplain and in the channel, supplied at the channel inflow. Every cubic
// foot supplied is found again in the floodplain beds, the channel and street
// accounts, or gone through the outflow nodes. Streets are paved: they carry
// only material that reached them from their cells, and a cell gives return
// flow only what lies above its starting ground, so in this run, where the town
// cells do not aggrade, the streets move nothing (the transport along streets
// that carry material and over the curbs is worked by hand in
// tests/channel/street_test.cpp and tests/sediment/exchange_sediment_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

// `sed` is the project's "SED.DAT".
std::unique_ptr<Model> run_street_sediment_valley(ProjectDir& dir, const std::string& sed) {
    dir.copy_fixture("valley_street_small");
    const bool ised = testing::replace_control_line(dir, "    1    1    0    0    0    0    0\n",
                                                    "    1    1    0    0    1    0    0\n");  // ISED 1
    EXPECT_TRUE(ised) << dir.read("CONT.DAT");
    if (!ised) return nullptr;
    // The channel segment's bed is movable (size group 1).
    std::string chan = dir.read("CHAN.DAT");
    EXPECT_EQ(chan.rfind("1.000 0.9 0.0\n", 0), 0u) << chan.substr(0, 40);
    dir.write("CHAN.DAT", "1.000 0.9 0.0 1\n" + chan.substr(chan.find('\n') + 1));
    // An inflow of 20 cfs into the junction's street (inflow into streets, ISTRFLO 1).
    dir.write("INFLOW.DAT", dir.read("INFLOW.DAT") + "F 0 781\nH 0.000 20.000\nH 3.000 20.000\n");
    std::string street = dir.read("STREET.DAT");
    street.replace(0, street.find('\n'), "0.020 1 0.0 0.500 30.000");
    dir.write("STREET.DAT", street);
    dir.write("SED.DAT", sed);
    testing::RunResult r = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    return std::move(r.model);
}

// Where the sediment of a run lies at its end: floodplain beds (solids),
// channel and street accounts.
struct StreetSedAccounts {
    double floodplain = 0.0;
    double channel = 0.0;
    double street = 0.0;
};

StreetSedAccounts street_sed_accounts(const Model& m) {
    StreetSedAccounts a;
    a.floodplain = testing::sediment_bed_volume(m);
    for (int e = 1; e <= m.channel.CHAN_ELEMENT_COUNT; ++e) a.channel += m.channel.CHAN_SED_VOLUME(e);
    for (int e = 1; e <= m.street.STREET_ELEMENT_COUNT; ++e) a.street += m.street.STR_SED_VOLUME(e);
    return a;
}

TEST(StreetSedimentProject, WhatIsSuppliedEndsInTheBedsTheStreetsOrLeaves) {
    ProjectDir dir;
    // Engelund-Hansen, 0.5 mm sand, gradation 2, G 2.65, dry weight 100 lb/ft3,
    // inflow beds move; supply Qs = 1 ton/day per cfs at the channel inflow.
    auto m = run_street_sediment_valley(dir, "C 3 0 0.5 2.0 2.65 100.0 0.15 1 0\nS 21 1 1.0 1.0\n");
    ASSERT_NE(m, nullptr);
    const SedimentState& s = m->sediment;
    for (int e = 1; e <= m->street.STREET_ELEMENT_COUNT; ++e) {
        // Nothing lay on the streets to carry: they keep their level.
        EXPECT_EQ(m->street.STR_ELEV(e), m->street.STR_ELEV_ORIG(e)) << e;
    }
    EXPECT_GT(m->street.STREET_ELEMENT_COUNT, 0);
    ASSERT_GT(s.SED_INFLOW_VOLUME, 0.0);
    const StreetSedAccounts a = street_sed_accounts(*m);
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, a.floodplain + a.channel + a.street + s.SED_OUTFLOW_VOLUME,
                1e-9 * s.SED_INFLOW_VOLUME);
}

// A supply rating on the street cell that takes the 20 cfs inflow (the
// floodplain S record of cell 781, inflow into streets on): the supply goes
// to the street, Qs = a Q^b with a = 5 tons/day (x 2000 lb / 86,400 s / 100
// lb/ft3 = 5 x 0.02315 / 100 ft3/s) and b = 1.5, for every second of the
// 1.5-h run: 5 x 0.0002315 x 20^1.5 x 5400 s = 559.0617 ft3 of solids. No other
// supply: every cubic foot is found in the floodplain beds, the channel, the
// streets or the outflow.
TEST(StreetSedimentProject, AStreetSupplyNodeGivesTheRatingCurveAndItAllStaysAccounted) {
    ProjectDir dir;
    auto m = run_street_sediment_valley(dir, "C 3 0 0.5 2.0 2.65 100.0 0.15 1 0\nS 781 0 5.0 1.5\n");
    ASSERT_NE(m, nullptr);
    const SedimentState& s = m->sediment;
    ASSERT_NEAR(m->clock.TIME, 1.5, 0.01);
    ASSERT_GE(m->street.STR_ELEMENT_OF_CELL(781), 1) << "cell 781 is no street cell";
    const double a = 5.0 * static_cast<double>(0.02315f) / 100.0;
    const double rated = a * std::pow(20.0, 1.5) * m->clock.TIME * 3600.0;
    // (The run ends at the first step end past 1.5 h: the hand figure scales with its time.)
    EXPECT_NEAR(rated / 559.0617, m->clock.TIME / 1.5, 1e-6);
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, rated, 1e-9 * rated);

    const StreetSedAccounts acc = street_sed_accounts(*m);
    EXPECT_GT(acc.street, 0.0) << "the supply did not reach the streets";
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, acc.floodplain + acc.channel + acc.street + s.SED_OUTFLOW_VOLUME,
                1e-9 * s.SED_INFLOW_VOLUME)
        << "floodplain " << acc.floodplain << " channel " << acc.channel << " street " << acc.street << " out "
        << s.SED_OUTFLOW_VOLUME;
}

}  // namespace
}  // namespace rivula::driver
