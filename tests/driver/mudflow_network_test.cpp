// A mudflow project with a channel and streets runs end to end: the reduced
// valley with its river channel (fed at its head by a hydrograph of
// concentration 0.40) and its small town of streets, whose junction street
// takes an inflow of concentration 0.45 and whose western street ends at a
// floodplain outflow node. Every cubic foot of sediment that came in is found
// again: in suspension on the floodplain, in the channel and in the streets,
// gone through the floodplain, channel and street outflow, or deposited; the
// bulked volume balance of the run closes; 1 and 8 threads give the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <omp.h>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

constexpr int MUDNET_JUNCTION_CELL = 781;  // street junction, inflow into its street
constexpr int MUDNET_OUTFLOW_STREET_CELL = 780;  // the street west of the junction, lower, an outflow node

// The channel hydrograph of the fixture with a concentration column, and an
// inflow of 6 cfs (bulked by 0.45) into the junction's street.
const char* MUDNET_INFLOW =
    "0 0\n"
    "C 0 21\n"
    "H 0.000 0.000 0.40\n"
    "H 0.500 80.000 0.40\n"
    "H 1.000 500.000 0.40\n"
    "H 1.750 1200.000 0.40\n"
    "H 3.000 840.000 0.40\n"
    "F 0 781\n"
    "H 0.000 6.000 0.45\n"
    "H 3.000 6.000 0.45\n";

// `node_records`: "H" or "T" records that give the channel outflow node
// (grid element 1585) a rating or a table in place of its free outflow.
std::unique_ptr<Model> run_mudflow_network(ProjectDir& dir, double simul_hours, const char* node_records = "") {
    dir.copy_fixture("valley_street_small");
    const bool mud = testing::replace_control_line(dir, "    1    1    0    0    0    0    0\n",
                                                   "    1    1    0    1    0    0    0\n");  // MUD 1
    EXPECT_TRUE(mud) << dir.read("CONT.DAT");
    if (!mud) return nullptr;
    testing::set_run_length(dir, simul_hours, "    0    0    0");
    dir.write("INFLOW.DAT", MUDNET_INFLOW);
    dir.write("SED.DAT", "M 0.0360 22.1 0.181 25.7 2.65 0\n");
    // Inflow hydrographs of street cells enter the street (ISTRFLO 1).
    std::string street = dir.read("STREET.DAT");
    street.replace(0, street.find('\n'), "0.020 1 0.0 0.500 30.000");
    dir.write("STREET.DAT", street);
    std::string outflow = dir.read("OUTFLOW.DAT") + "O 780\n";
    EXPECT_TRUE(testing::replace_first(outflow, "K 1585\n", std::string("K 1585\n") + node_records)) << outflow;
    dir.write("OUTFLOW.DAT", outflow);

    testing::RunResult r = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    return std::move(r.model);
}

struct MudnetSediment {
    double floodplain = 0.0, channel = 0.0, street = 0.0;
};

MudnetSediment mudnet_suspended(const Model& m) {
    MudnetSediment s;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        if (m.floodplain.OVR_OUTFLOW_NODE(c) != 1) s.floodplain += m.sediment.OVR_SED_VOLUME(c);
    }
    for (int e = 1; e <= m.channel.CHAN_ELEMENT_COUNT; ++e) {
        if (m.channel.CHAN_OUTFLOW_FLAG(e) != 1) s.channel += m.channel.CHAN_SED_VOLUME(e);
    }
    for (int e = 1; e <= m.street.STREET_ELEMENT_COUNT; ++e) {
        if (m.floodplain.OVR_OUTFLOW_NODE(m.street.IGRIDN(e)) != 1) s.street += m.street.STR_SED_VOLUME(e);
    }
    return s;
}

TEST(MudflowNetwork, SedimentAccountAndBulkedVolumeBalanceClose) {
    ProjectDir dir;
    auto m = run_mudflow_network(dir, 0.25);
    ASSERT_NE(m, nullptr);
    const SedimentState& s = m->sediment;
    ASSERT_GT(m->channel.CHAN_ELEMENT_COUNT, 0);
    ASSERT_EQ(m->street.STREET_ELEMENT_COUNT, 6);
    ASSERT_EQ(m->floodplain.OVR_OUTFLOW_NODE(MUDNET_OUTFLOW_STREET_CELL), 1);

    // Sediment came in by both hydrographs: the junction's street alone got
    // 6 cfs x 0.45 / 0.55 of sediment over the run.
    const double street_inflow = 6.0 / (1.0 - 0.45) * 0.45 * m->clock.TIME * 3600.0;
    const double in = s.MUD_SED_INFLOW_VOLUME;
    ASSERT_GT(in, street_inflow);

    // Mud moved along the channel and the streets and left through both outlets.
    const MudnetSediment held = mudnet_suspended(*m);
    EXPECT_GT(held.channel, 0.0);
    EXPECT_GT(held.street, 0.0);
    EXPECT_GT(s.MUD_SED_STREET_OUTFLOW_VOLUME, 0.0);
    EXPECT_GT(m->channel.CHAN_MAX_SED_CONC(1), 0.2);  // the rheology routed the head of the channel

    const double accounted = held.floodplain + held.channel + held.street + s.MUD_SED_OUTFLOW_VOLUME +
                             s.MUD_SED_CHAN_OUTFLOW_VOLUME + s.MUD_SED_STREET_OUTFLOW_VOLUME +
                             s.DEBRIS_BASIN_SED_VOLUME + s.MUD_SED_DEPOSITED_VOLUME;
    EXPECT_NEAR(accounted, in, 1e-9 * in)
        << "floodplain " << held.floodplain << " channel " << held.channel << " street " << held.street
        << " out " << s.MUD_SED_OUTFLOW_VOLUME << " chan out " << s.MUD_SED_CHAN_OUTFLOW_VOLUME << " street out "
        << s.MUD_SED_STREET_OUTFLOW_VOLUME << " deposited " << s.MUD_SED_DEPOSITED_VOLUME;

    const BalanceState& b = m->balance;
    EXPECT_LE(std::fabs(m->driver.VOLUME_ERROR_FRACTION), 1e-9)
        << m->driver.VOLUME_ERROR << " in " << b.VOL_INFLOW_MUD << " fp " << b.VOL_FP_STORAGE_MUD << " street "
        << b.VOL_STREET_STORAGE_MUD << " chan " << b.VOL_CHAN_TOTAL_MUD << " fp out " << b.OUTFLOW_FP_VOL_BULKED
        << " ch out " << b.OUTFLOW_CH_VOL_BULKED << " losses " << b.VOL_LOSSES << " chan in "
        << m->channel.CHAN_INFLOW_VOL_BULKED << " fp in " << m->inflow.INFLOW_VOL_BULKED << " chan err "
        << m->channel.CHAN_VOLUME_ERROR;
}

// The channel outflow node with a rating or a table: its outflow carries the
// mixture its element holds (the share of a step is worked by hand in the
// channel routing tests), and the sediment account and the bulked balance
// still close.
class MudflowNetworkRatedNode : public ::testing::TestWithParam<const char*> {};

TEST_P(MudflowNetworkRatedNode, SedimentLeavesThroughTheNodeAndTheAccountsClose) {
    ProjectDir dir;
    auto m = run_mudflow_network(dir, 0.25, GetParam());
    ASSERT_NE(m, nullptr);
    const int node = m->channel.CHAN_ELEMENT_OF_CELL(1585);
    ASSERT_NE(m->channel.CHAN_OUTFLOW_FLAG(node), 1);
    const SedimentState& s = m->sediment;
    EXPECT_GT(s.MUD_SED_CHAN_OUTFLOW_VOLUME, 0.0);
    const MudnetSediment held = mudnet_suspended(*m);
    const double in = s.MUD_SED_INFLOW_VOLUME;
    const double accounted = held.floodplain + held.channel + held.street + s.MUD_SED_OUTFLOW_VOLUME +
                             s.MUD_SED_CHAN_OUTFLOW_VOLUME + s.MUD_SED_STREET_OUTFLOW_VOLUME +
                             s.DEBRIS_BASIN_SED_VOLUME + s.MUD_SED_DEPOSITED_VOLUME;
    EXPECT_NEAR(accounted, in, 1e-9 * in) << "chan out " << s.MUD_SED_CHAN_OUTFLOW_VOLUME << " deposited "
                                          << s.MUD_SED_DEPOSITED_VOLUME << " channel " << held.channel;
    EXPECT_LE(std::fabs(m->driver.VOLUME_ERROR_FRACTION), 1e-9) << m->driver.VOLUME_ERROR;
}

INSTANTIATE_TEST_SUITE_P(Nodes, MudflowNetworkRatedNode,
                         ::testing::Values("H 20.0 150.0 1.5\n", "T 0 0\nT 2 400\nT 4 1200\nT 8 3400\n"),
                         [](const auto& info) { return std::string(info.index == 0 ? "rating" : "table"); });

TEST(MudflowNetwork, OneAndEightThreadsGiveTheSameBits) {
    const testing::ThreadRuns runs =
        testing::run_on_one_and_eight_threads([](ProjectDir& dir) { return run_mudflow_network(dir, 0.15); });
    const auto& one = runs.one;
    const auto& eight = runs.eight;
    ASSERT_NE(one, nullptr);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(one->driver.TOTAL_STEP_COUNT, eight->driver.TOTAL_STEP_COUNT);
    for (int c = 1; c <= one->grid.GRID_ELEMENT_COUNT; ++c) {
        EXPECT_EQ(one->floodplain.OVR_DEPTH(c), eight->floodplain.OVR_DEPTH(c)) << c;
        EXPECT_EQ(one->sediment.OVR_SED_VOLUME(c), eight->sediment.OVR_SED_VOLUME(c)) << c;
    }
    for (int e = 1; e <= one->channel.CHAN_ELEMENT_COUNT; ++e) {
        EXPECT_EQ(one->channel.CHAN_DEPTH(e), eight->channel.CHAN_DEPTH(e)) << e;
        EXPECT_EQ(one->channel.CHAN_SED_VOLUME(e), eight->channel.CHAN_SED_VOLUME(e)) << e;
    }
    for (int e = 1; e <= one->street.STREET_ELEMENT_COUNT; ++e) {
        EXPECT_EQ(one->street.STR_DEPTH(e), eight->street.STR_DEPTH(e)) << e;
        EXPECT_EQ(one->street.STR_SED_VOLUME(e), eight->street.STR_SED_VOLUME(e)) << e;
    }
    EXPECT_EQ(one->sediment.MUD_SED_DEPOSITED_VOLUME, eight->sediment.MUD_SED_DEPOSITED_VOLUME);
    EXPECT_EQ(one->sediment.MUD_SED_CHAN_OUTFLOW_VOLUME, eight->sediment.MUD_SED_CHAN_OUTFLOW_VOLUME);
    EXPECT_EQ(one->sediment.MUD_SED_STREET_OUTFLOW_VOLUME, eight->sediment.MUD_SED_STREET_OUTFLOW_VOLUME);
}

}  // namespace
}  // namespace rivula::driver
