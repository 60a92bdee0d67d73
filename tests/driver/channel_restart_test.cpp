// Channels across a restart: a channel run stopped at an output interval and
// continued ends near the uninterrupted one with both balances closed; a
// snapshot whose channel file is missing, cut short or made for another
// channel network is refused with status 2 and nothing of it is restored.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

// The reduced valley with its channel, unattended (display mode 1), English
// units, backup switch on, run to `simul` hours with an output interval of
// 0.5 hour; the other control lines are the fixture's.
void chanrestart_project(const ProjectDir& dir, const std::string& simul) {
    std::string cont = dir.read("CONT.DAT");
    cont = simul + " 0.500 1 0 1" + cont.substr(cont.find('\n'));
    dir.write("CONT.DAT", cont);
}

RunResult chanrestart_run(const ProjectDir& dir) { return testing::run_project<DefaultHooks>(dir); }

TEST(ChannelRestart, ContinuedRunEndsNearTheUninterruptedRun) {
    ProjectDir whole;
    whole.copy_fixture("valley_channel_small");
    chanrestart_project(whole, "1.5");
    RunResult a = chanrestart_run(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");

    ProjectDir parts;
    parts.copy_fixture("valley_channel_small");
    chanrestart_project(parts, "1.0");
    ASSERT_EQ(chanrestart_run(parts).status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_TRUE(parts.exists("CHANBINARY.OUT"));
    chanrestart_project(parts, "1.5");
    RunResult c = chanrestart_run(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c.model->input.CONTINUE_SIMULATION, 1);

    const ChannelState& ca = a.model->channel;
    const ChannelState& cc = c.model->channel;
    ASSERT_EQ(cc.CHAN_ELEMENT_COUNT, ca.CHAN_ELEMENT_COUNT);
    // The steps after the restart start short again, so the two runs take
    // different steps: channel depths (bank-full 5 ft) agree to 0.05 ft, the
    // run's channel outflow to 1 %.
    for (int e = 1; e <= ca.CHAN_ELEMENT_COUNT; ++e) {
        EXPECT_NEAR(cc.CHAN_DEPTH(e), ca.CHAN_DEPTH(e), 0.05) << e;
        EXPECT_NEAR(cc.CHAN_MAX_DEPTH(e), ca.CHAN_MAX_DEPTH(e), 0.05) << e;
    }
    EXPECT_GT(a.model->balance.OUTFLOW_CH_VOL, 0.0);
    EXPECT_NEAR(c.model->balance.OUTFLOW_CH_VOL, a.model->balance.OUTFLOW_CH_VOL,
                0.01 * a.model->balance.OUTFLOW_CH_VOL);
    // The carried totals: the continued run books the whole run's channel inflow.
    EXPECT_NEAR(c.model->balance.CHAN_INFLOW_VOLUME, a.model->balance.CHAN_INFLOW_VOLUME,
                0.01 * a.model->balance.CHAN_INFLOW_VOLUME);
    EXPECT_LE(std::abs(c.model->driver.VOLUME_ERROR_FRACTION), 1e-9) << c.model->driver.VOLUME_ERROR;
    EXPECT_LE(cc.CHAN_VOLUME_ERROR, 1e-9) << c.model->driver.CHAN_BALANCE_ERROR;
}

struct ChanRestartSpoil {
    const char* what;
    void (*spoil)(const ProjectDir& dir);
};

TEST(ChannelRestart, SpoiledChannelSnapshotIsRefusedAndNothingRestored) {
    const ChanRestartSpoil cases[] = {
        {"missing", [](const ProjectDir& dir) { std::filesystem::remove(dir.file("CHANBINARY.OUT")); }},
        {"cut short",
         [](const ProjectDir& dir) {
             const auto p = dir.file("CHANBINARY.OUT");
             std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
         }},
        {"another channel network",
         [](const ProjectDir& dir) {
             // the channel starts one element further down: one element fewer than the snapshot holds
             std::string chan = dir.read("CHAN.DAT");
             chan.erase(chan.find("R 21 "), chan.find("R 62 ") - chan.find("R 21 "));
             dir.write("CHAN.DAT", chan);
             std::string inflow = dir.read("INFLOW.DAT");
             inflow.replace(inflow.find("C 0 21"), 6, "C 0 62");
             dir.write("INFLOW.DAT", inflow);
         }},
    };
    for (const ChanRestartSpoil& c : cases) {
        ProjectDir dir;
        dir.copy_fixture("valley_channel_small");
        chanrestart_project(dir, "0.5");
        ASSERT_EQ(chanrestart_run(dir).status, EXIT_COMPLETED) << c.what << dir.read("ERROR.CHK");
        c.spoil(dir);
        chanrestart_project(dir, "1.0");
        RunResult again = chanrestart_run(dir);
        EXPECT_EQ(again.status, EXIT_RUN_ERROR) << c.what;
        EXPECT_EQ(again.model->driver.TOTAL_STEP_COUNT, 0) << c.what;
        EXPECT_EQ(again.model->balance.OUTFLOW_CH_VOL, 0.0) << c.what;
        const std::string chk = dir.read("ERROR.CHK");
        EXPECT_NE(chk.find("THE RESTART SNAPSHOT OF THE PREVIOUS RUN CANNOT BE READ"), std::string::npos) << c.what;
        EXPECT_NE(chk.find("CHANBINARY.OUT"), std::string::npos) << c.what << "\n" << chk;
    }
}

}  // namespace
}  // namespace rivula::driver
