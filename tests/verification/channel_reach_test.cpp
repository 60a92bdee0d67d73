// A straight rectangular channel reach, written as a project and run through
// the whole program: steady inflow reaches the Manning normal depth; a closed
// channel keeps its water; a channel spilling onto its floodplain closes both
// the run's and the channel's balance.
#include <gtest/gtest.h>

#include <cmath>
#include <omp.h>
#include <cstdio>
#include <sstream>
#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "model/model.h"
#include "physics_runs.h"
#include "platform/ui/headless_ui.h"
#include "testing/project_dir.h"

namespace rivula::testing {
namespace {

// The reach: three rows of `elements` cells of 100 ft; the middle row holds
// one channel element per cell (each its own bank cell), bed falling 0.1 ft per
// cell (slope 0.001) from 100 ft, width 20 ft, bank-full depth 10 ft, n 0.035.
// The floodplain rows lie at the bank top.
struct Reach {
    int elements = 40;
    double start_depth = 7.0;
    double inflow_cfs = 500.0;   // constant at element 1 (0: no inflow)
    bool outflow = true;         // free outflow node on the last element
    double hours = 2.0;
    double bankfull = 10.0;
    double floodplain_rise = 0.0;  // floodplain ground above the bank top
    bool metric = false;
};

std::string fmt(const char* f, double a, double b = 0.0, double c = 0.0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

void write_reach(const ProjectDir& dir, const Reach& r) {
    const int n = r.elements;
    const double scale = r.metric ? 1.0 / 3.281 : 1.0;  // lengths in project units
    std::string topo, mann, chan, bank;
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < n; ++i) {
            const double bed = 100.0 - 0.1 * i;
            const double ground = bed + r.bankfull + (row == 1 ? 0.0 : r.floodplain_rise);
            topo += fmt("%.3f %.3f %.4f\n", (1000.0 + 100.0 * i + 50.0) * scale, (2000.0 - 100.0 * row) * scale,
                        ground * scale);
            mann += std::to_string(row * n + i + 1) + " 0.040\n";
        }
    }
    chan += fmt("%.4f 0 0\n", r.start_depth * scale);
    for (int i = 0; i < n; ++i) {
        chan += "R " + std::to_string(n + i + 1) +
                fmt(" 0.035 %.4f %.4f %.4f\n", 20.0 * scale, r.bankfull * scale, 100.0 * scale);
    }
    const std::string units = r.metric ? "    1" : "    0";
    dir.write("CONT.DAT", fmt("%8.3f%8.3f", r.hours, 0.5) + "    0" + units + "    0\n" +
                              "    1    0    0    0    0\n    0    0    0    0    0    0    0\n    0    0    0\n"
                              "-98.000  0.00  0.000  0.000  0.000 0.000\n        0          0.00\n    0\n"
                              "    0    0.000\n");
    dir.write("TOLER.DAT", "  0.0100   0.000\n C  0.600  0.600\n T 1.000\n");
    dir.write("TOPO.DAT", topo);
    dir.write("MANNINGS_N.DAT", mann);
    dir.write("CHAN.DAT", chan);
    if (r.inflow_cfs > 0.0) {
        const double q = r.inflow_cfs * (r.metric ? 1.0 / 35.3147 : 1.0);
        dir.write("INFLOW.DAT", "0 0\nC 0 " + std::to_string(n + 1) + "\n" + fmt("H 0.0 %.4f\nH 100.0 %.4f\n", q, q));
    }
    if (r.outflow) dir.write("OUTFLOW.DAT", "K " + std::to_string(2 * n) + "\n");
}

struct ReachRun {
    Model m;
    int status = -1;
    std::ostringstream out, err;
};

void run_project(ReachRun& run, const ProjectDir& dir) {
    CurrentDir cd(dir.path());
    run.m.files = records::UnitTable(dir.path());
    ui::HeadlessUi ui(run.out, run.err);
    driver::DefaultHooks hooks;
    run.status = driver::run_model(run.m, ui, hooks);
}

void run_reach(const Reach& r, ReachRun& run, const ProjectDir& dir) {
    const OneThread one_thread;
    write_reach(dir, r);
    run_project(run, dir);
}

// Manning normal depth of 500 cfs in the 20 ft rectangle at S = 0.001,
// n = 0.035: Q = 1.486 / n A R^(2/3) S^(1/2) with A = 20 y, R = 20 y / (20 + 2 y)
// gives y = 7.18 ft.
constexpr double NORMAL_DEPTH_FT = 7.18;

TEST(ChannelReach, SteadyInflowReachesTheManningNormalDepth) {
    ProjectDir dir;
    ReachRun run;
    run_reach(Reach{}, run, dir);
    ASSERT_EQ(run.status, driver::EXIT_COMPLETED) << run.err.str() << dir.read("ERROR.CHK");
    const ChannelState& ch = run.m.channel;
    ASSERT_EQ(ch.CHAN_ELEMENT_COUNT, 40);
    for (int e : {18, 20, 22}) {
        EXPECT_NEAR(ch.CHAN_DEPTH(e), NORMAL_DEPTH_FT, 0.02 * NORMAL_DEPTH_FT) << "element " << e;
        EXPECT_NEAR(std::fabs(ch.CHAN_DISCHARGE(e)), 500.0, 5.0) << "element " << e;
    }
    EXPECT_LE(run.m.driver.VOLUME_ERROR_FRACTION, 1e-9);
    EXPECT_LE(ch.CHAN_VOLUME_ERROR, 1e-9);
}

TEST(ChannelReach, ClosedChannelKeepsItsWater) {
    Reach r;
    r.elements = 10;
    r.inflow_cfs = 0.0;
    r.outflow = false;
    r.hours = 0.5;
    ProjectDir dir;
    ReachRun run;
    run_reach(r, run, dir);
    ASSERT_EQ(run.status, driver::EXIT_COMPLETED) << run.err.str() << dir.read("ERROR.CHK");
    const ChannelState& ch = run.m.channel;
    double volume = 0.0;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) volume += ch.CHAN_VOLUME(e);
    const double start = 10 * 7.0 * 20.0 * 100.0;
    EXPECT_NEAR(volume, start, 1e-9 * start);
    EXPECT_GE(run.m.driver.TOTAL_STEP_COUNT, 100);
}

// 2 ft of bank-full depth and 2000 cfs for an hour: the channel overtops its
// banks and the floodplain rows take the water.
Reach spill_reach() {
    Reach r;
    r.elements = 12;
    r.bankfull = 2.0;
    r.start_depth = 1.0;
    r.inflow_cfs = 2000.0;
    r.hours = 1.0;
    return r;
}

class ChannelSpill : public ::testing::TestWithParam<bool> {};

TEST_P(ChannelSpill, SpillAndDrainCloseBothBalances) {
    Reach r = spill_reach();
    r.metric = GetParam();
    ProjectDir dir;
    ReachRun run;
    run_reach(r, run, dir);
    ASSERT_EQ(run.status, driver::EXIT_COMPLETED) << run.err.str() << dir.read("ERROR.CHK");
    const ChannelState& ch = run.m.channel;
    EXPECT_GT(ch.CHAN_OVERBANK_VOLUME, 0.0);
    EXPECT_LE(run.m.driver.VOLUME_ERROR_FRACTION, 1e-9) << run.m.driver.VOLUME_ERROR;
    EXPECT_LE(ch.CHAN_VOLUME_ERROR, 1e-9) << run.m.driver.CHAN_BALANCE_ERROR;
}

INSTANTIATE_TEST_SUITE_P(Units, ChannelSpill, ::testing::Values(false, true));

TEST(ChannelSpillThreads, OneAndTwoThreadsWriteTheSameChannelFiles) {
    Reach r = spill_reach();
    r.hours = 0.5;
    std::string files[2];
    for (int threads : {1, 2}) {
        ProjectDir dir;
        write_reach(dir, r);
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
        ReachRun run;
        run_project(run, dir);
        omp_set_num_threads(before);
        ASSERT_EQ(run.status, driver::EXIT_COMPLETED) << run.err.str();
        files[threads - 1] = dir.read("CHVOLUME.OUT") + dir.read("OVERBANK.OUT");
        for (int e = 1; e <= run.m.channel.CHAN_ELEMENT_COUNT; ++e) {
            files[threads - 1] += fmt(" %.17g", run.m.channel.CHAN_VOLUME(e));
        }
    }
    EXPECT_FALSE(files[0].empty());
    EXPECT_EQ(files[0], files[1]);
}

// The valley example, reduced, with its channel: the flood enters the channel
// at the valley head and leaves through its outflow node; both balances close.
class ValleyChannel : public ::testing::TestWithParam<const char*> {};

TEST_P(ValleyChannel, RunsWithItsChannelAndBothBalancesClose) {
    const OneThread one_thread;
    ProjectDir dir;
    dir.copy_fixture(GetParam());
    ReachRun run;
    run_project(run, dir);
    ASSERT_EQ(run.status, driver::EXIT_COMPLETED) << run.err.str() << dir.read("ERROR.CHK");
    const Model& m = run.m;
    EXPECT_GE(m.channel.CHAN_ELEMENT_COUNT, 40);  // one element per row at least
    EXPECT_GT(m.balance.OUTFLOW_CH_VOL, 0.0);
    EXPECT_GT(m.balance.CHAN_BALANCE_STORAGE, 0.0);
    EXPECT_LE(m.driver.VOLUME_ERROR_FRACTION, 1e-9) << m.driver.VOLUME_ERROR;
    EXPECT_LE(m.channel.CHAN_VOLUME_ERROR, 1e-9) << m.driver.CHAN_BALANCE_ERROR;
    // one "CHVOLUME.OUT" line per output interval after its heading
    const std::string lines = dir.read("CHVOLUME.OUT");
    EXPECT_NE(lines.find("\n    1.50 "), std::string::npos) << lines;
}

INSTANTIATE_TEST_SUITE_P(Units, ValleyChannel, ::testing::Values("valley_channel_small", "valley_channel_small_metric"));

}  // namespace
}  // namespace rivula::testing
