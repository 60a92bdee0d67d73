// Channels across a restart: a channel run stopped at an output interval and
// continued ends near the uninterrupted one with both balances closed; a
// snapshot whose channel file is missing, cut short or made for another
// channel network is refused with status 2 and nothing of it is restored.
#include <gtest/gtest.h>
#include <omp.h>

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

// The valley takes thousands of short steps on 1,600 cells, where a team of
// threads spends more on its barriers than it saves; results do not depend on
// the thread count, so these runs take one thread.
RunResult chanrestart_run(const ProjectDir& dir) {
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    RunResult r = testing::run_project<DefaultHooks>(dir);
    omp_set_num_threads(threads);
    return r;
}

TEST(ChannelRestart, ContinuedRunEndsNearTheUninterruptedRun) {
    ProjectDir whole;
    whole.copy_fixture("valley_channel_small");
    chanrestart_project(whole, "1.0");
    RunResult a = chanrestart_run(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");

    ProjectDir parts;
    parts.copy_fixture("valley_channel_small");
    chanrestart_project(parts, "0.5");
    ASSERT_EQ(chanrestart_run(parts).status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_TRUE(parts.exists("CHANBINARY.OUT"));
    chanrestart_project(parts, "1.0");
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
    // One stopped run; every case spoils its own copy of the project and snapshot.
    ProjectDir first;
    first.copy_fixture("valley_channel_small");
    chanrestart_project(first, "0.5");
    ASSERT_EQ(chanrestart_run(first).status, EXIT_COMPLETED) << first.read("ERROR.CHK");
    ASSERT_TRUE(first.exists("CHANBINARY.OUT"));
    for (const ChanRestartSpoil& c : cases) {
        ProjectDir dir;
        for (const auto& f : std::filesystem::directory_iterator(first.path())) {
            std::filesystem::copy_file(f.path(), dir.file(f.path().filename().string()),
                                       std::filesystem::copy_options::overwrite_existing);
        }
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
