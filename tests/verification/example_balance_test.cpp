// The reduced valley example, read from its files and run to its end with the
// sources and sinks: its volume balance closes in both unit systems.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "flood_hooks.h"
#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "platform/ui/headless_ui.h"
#include "testing/project_dir.h"

namespace rivula::testing {
namespace {

struct ExampleRun {
    Model m;
    int status = -1;
    std::ostringstream out, err;
};

void run_example(const char* fixture, ExampleRun& r) {
    ProjectDir dir;
    dir.copy_fixture(fixture);
    CurrentDir cd(dir.path());
    r.m.files = records::UnitTable(dir.path());
    ui::HeadlessUi ui(r.out, r.err);
    FloodHooks<driver::DefaultHooks> hooks;
    r.status = driver::run_model(r.m, ui, hooks);
}

class ExampleBalance : public ::testing::TestWithParam<const char*> {};

TEST_P(ExampleBalance, RunsToTheEndAndTheVolumeBalanceCloses) {
    ExampleRun r;
    run_example(GetParam(), r);
    ASSERT_EQ(r.status, driver::EXIT_COMPLETED) << r.err.str();
    const Model& m = r.m;
    EXPECT_GE(m.clock.TIME, m.clock.SIMUL);
    std::fprintf(stderr, "TMPDEBUG steps %lld attempts %lld wall %f\n", m.driver.TOTAL_STEP_COUNT, m.driver.ATTEMPT_COUNT, m.driver.OVRLAND_WALL_TIME_TOTAL);
    // the run saw rain, inflow, infiltration and outflow
    EXPECT_GT(m.driver.RAIN_VOLUME, 0.0);
    EXPECT_GT(m.driver.STARTING_WS_VOLUME, 0.0);
    EXPECT_GT(m.balance.VOL_FP_INFIL, 0.0);
    EXPECT_GT(m.driver.OUTFLOW_FP_VOL, 0.0);
    EXPECT_GT(m.balance.VOL_FP_STORAGE, 0.0);
    EXPECT_LE(m.driver.VOLUME_ERROR_FRACTION, 1e-9)
        << "error " << m.driver.VOLUME_ERROR << " of inflow " << m.balance.VOL_INFLOW;
}

INSTANTIATE_TEST_SUITE_P(Units, ExampleBalance, ::testing::Values("valley_small", "valley_small_metric"));

}  // namespace
}  // namespace rivula::testing
