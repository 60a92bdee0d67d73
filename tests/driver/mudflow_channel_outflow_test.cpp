// The water part of a mudflow run's channel outflow. The reduced valley's
// river channel, dry at the start, takes a steady 60 ft3/s of water carrying
// sediment at a volume concentration of 0.15 at its head (bulked: 60 / 0.85 =
// 70.588 ft3/s of mixture) and lets it go through its free outflow node; no
// rain and no infiltration, 2 h. Every element holds the one mixture, so what
// leaves is 85 % water: the water total of the channel outflow is 0.85 of its
// bulked total, water plus sediment out is the bulked outflow, and the water
// that came in (60 ft3/s over the run) is found again as outflow or as the
// water part of what the channel holds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

constexpr double MUDCH_WATER_Q = 60.0;  // ft3/s of water at the channel head
constexpr double MUDCH_CV = 0.15;       // sediment volume concentration of the inflow
constexpr double MUDCH_ACRE_FT = 43560.0;

// `dry_start` false keeps the fixture's 1 ft of starting water in the segment;
// `inflow` is the text of "INFLOW.DAT".
std::unique_ptr<Model> run_mudflow_channel(ProjectDir& dir, double hours, bool dry_start = true,
                                           const char* inflow = "0 0\nC 0 21\nH 0.000 60.000 0.15\nH 9.000 60.000 0.15\n") {
    dir.copy_fixture("valley_channel_small");
    const bool switches = testing::replace_control_line(dir, "    1    1    0    0    0    0    0\n",
                                                        "    0    0    0    1    0    0    0\n");  // MUD 1 only
    EXPECT_TRUE(switches) << dir.read("CONT.DAT");
    if (!switches) return nullptr;
    testing::set_run_length(dir, hours, "    0    0    0");
    if (dry_start) {
        // The channel starts dry (the fixture's segment starts 1 ft deep).
        EXPECT_TRUE(testing::replace_in_file(dir, "CHAN.DAT", "1.000 0.9 0.0\n", "0.000 0.9 0.0\n"))
            << dir.read("CHAN.DAT");
    }
    dir.write("INFLOW.DAT", inflow);
    dir.write("SED.DAT", "M 0.0360 22.1 0.181 25.7 2.65 0\n");
    testing::RunResult r = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    return std::move(r.model);
}

TEST(MudflowChannelOutflow, WaterPartIsBookedBesideTheBulkedOutflow) {
    ProjectDir dir;
    auto m = run_mudflow_channel(dir, 2.0);
    ASSERT_NE(m, nullptr);
    const BalanceState& b = m->balance;
    const ChannelState& ch = m->channel;
    // The end-of-run report leaves the totals in acre-feet.
    const double bulked = b.OUTFLOW_CH_VOL_BULKED * MUDCH_ACRE_FT;
    const double water = b.OUTFLOW_CH_VOL * MUDCH_ACRE_FT;
    ASSERT_GT(bulked, 1000.0) << "nothing left the channel";

    // What leaves is the inflow's mixture: 85 % of it water.
    EXPECT_NEAR(water / bulked, 1.0 - MUDCH_CV, 1e-4) << "water " << water << " bulked " << bulked;
    // Water plus sediment out is the mixture out (single-precision bulking
    // factor: 1e-6).
    const double sediment = m->sediment.MUD_SED_CHAN_OUTFLOW_VOLUME;
    EXPECT_NEAR(water + sediment, bulked, 1e-6 * bulked) << "water " << water << " sediment " << sediment;

    // The water that came in is outflow or the water part of the channel's
    // mixture; sediment the concentration rules cleared leaves its volume as
    // water in the element.
    double held_water = 0.0;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        if (ch.CHAN_OUTFLOW_FLAG(e) == 1) continue;
        held_water += ch.CHAN_VOLUME(e) - ch.CHAN_SED_VOLUME(e);
    }
    const double cleared = m->sediment.MUD_SED_DEPOSITED_VOLUME;
    const double water_in = MUDCH_WATER_Q * m->clock.TIME * 3600.0;
    EXPECT_NEAR(water + held_water, water_in + cleared, 1e-6 * water_in)
        << "out " << water << " held " << held_water << " cleared " << cleared << " in " << water_in;
    // Nothing went over the banks in this run.
    EXPECT_EQ(ch.CHAN_OVERBANK_VOLUME, 0.0);

    // "SUMMARY.OUT" shows the bulked channel storage and outflow in acre-feet,
    // each converted once.
    double held = 0.0;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        if (ch.CHAN_OUTFLOW_FLAG(e) != 1) held += ch.CHAN_VOLUME(e);
    }
    const std::string summary = dir.read("SUMMARY.OUT");
    EXPECT_NEAR(testing::number_after(summary, "\nCHANNEL STORAGE  "), held / MUDCH_ACRE_FT, 0.0005) << summary;
    EXPECT_NEAR(testing::number_after(summary, "\nCHANNEL OUTFLOW  "), bulked / MUDCH_ACRE_FT, 0.0005) << summary;
    EXPECT_NEAR(testing::number_after(summary, "\nCHANNEL OUTFLOW AND STORAGE  "), (held + bulked) / MUDCH_ACRE_FT,
                0.001)
        << summary;
}

// The bulked channel inflow of the mass balance is the hydrograph's mixture
// plus the water standing in the channel at the start, nothing more. The
// fixture's segment starts 1 ft deep: 39 elements (the 40th is the outflow
// node, which holds no storage) of 60 ft x 150 ft give 39 x 60 x 150 x 1 =
// 351,000 ft3 of clear water. The head takes 60 ft3/s of water at a
// concentration of 0.40, that is 60 / (1 - 0.40) = 100 ft3/s of mixture.
// The water column of the inflow line shows only the hydrograph's water (the
// starting channel water is booked as bulked inflow alone).
TEST(MudflowChannelOutflow, BulkedInflowIsTheHydrographMixturePlusTheStartingChannelWater) {
    ProjectDir dir;
    auto m = run_mudflow_channel(dir, 0.5, false, "0 0\nC 0 21\nH 0.000 60.000 0.40\nH 9.000 60.000 0.40\n");
    ASSERT_NE(m, nullptr);
    const double seconds = m->clock.TIME * 3600.0;
    const double water_in = 60.0 * seconds;                   // ft3
    const double mixture_in = water_in / (1.0 - 0.40);        // ft3
    const double starting_water = 39.0 * 60.0 * 150.0 * 1.0;  // ft3
    ASSERT_NEAR(m->channel.CHAN_INITIAL_VOLUME, starting_water, 1e-6 * starting_water);
    // The end-of-run report leaves the channel's bulked inflow in acre-feet.
    const double bulked = m->channel.CHAN_INFLOW_VOL_BULKED * MUDCH_ACRE_FT;
    EXPECT_NEAR(bulked, mixture_in + starting_water, 1e-6 * bulked) << "in " << water_in << " s " << seconds;
    // The sediment that came in is the hydrograph's share only: the starting water is clear.
    EXPECT_NEAR(m->sediment.MUD_SED_INFLOW_VOLUME, 0.40 * mixture_in, 1e-6 * mixture_in);
    const std::string summary = dir.read("SUMMARY.OUT");
    const auto at = summary.find("\nSURFACE WATER INFLOW HYDROGRAPH");
    ASSERT_NE(at, std::string::npos) << summary;
    std::istringstream line(summary.substr(at + 32));
    double water_af = 0.0, bulked_af = 0.0;
    line >> water_af >> bulked_af;
    EXPECT_NEAR(water_af, water_in / MUDCH_ACRE_FT, 0.0005) << summary;
    EXPECT_NEAR(bulked_af, (mixture_in + starting_water) / MUDCH_ACRE_FT, 0.0005) << summary;
}

}  // namespace
}  // namespace rivula::driver
