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

std::unique_ptr<Model> run_street_sediment_valley(ProjectDir& dir) {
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
    // Engelund-Hansen, 0.5 mm sand, gradation 2, G 2.65, dry weight 100 lb/ft3,
    // inflow beds move; supply Qs = 1 ton/day per cfs at the channel inflow.
    dir.write("SED.DAT", "C 3 0 0.5 2.0 2.65 100.0 0.15 1 0\nS 21 1 1.0 1.0\n");
    testing::RunResult r = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    return std::move(r.model);
}

TEST(StreetSedimentProject, WhatIsSuppliedEndsInTheBedsTheStreetsOrLeaves) {
    ProjectDir dir;
    auto m = run_street_sediment_valley(dir);
    ASSERT_NE(m, nullptr);
    const SedimentState& s = m->sediment;
    const double solid = 1.0 - s.SED_POROSITY;
    double floodplain = 0.0;
    for (int c = 1; c <= m->grid.GRID_ELEMENT_COUNT; ++c) {
        floodplain += (m->grid.CELL_ELEV(c) - s.CELL_ELEV_INITIAL(c)) * m->floodplain.OVR_SURFACE_AREA(c) * solid;
    }
    double channel = 0.0;
    for (int e = 1; e <= m->channel.CHAN_ELEMENT_COUNT; ++e) channel += m->channel.CHAN_SED_VOLUME(e);
    double street = 0.0;
    for (int e = 1; e <= m->street.STREET_ELEMENT_COUNT; ++e) {
        street += m->street.STR_SED_VOLUME(e);
        // Nothing lay on the streets to carry: they keep their level.
        EXPECT_EQ(m->street.STR_ELEV(e), m->street.STR_ELEV_ORIG(e)) << e;
    }
    EXPECT_GT(m->street.STREET_ELEMENT_COUNT, 0);
    ASSERT_GT(s.SED_INFLOW_VOLUME, 0.0);
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, floodplain + channel + street + s.SED_OUTFLOW_VOLUME, 1e-9 * s.SED_INFLOW_VOLUME);
}

}  // namespace
}  // namespace rivula::driver
