// The reduced valley example, read from its files and run to its end through
// the routines of a real run: its volume balance closes in both unit systems.
#include <gtest/gtest.h>

#include <sstream>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "model/model.h"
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
    driver::DefaultHooks hooks;
    r.status = driver::run_model(r.m, ui, hooks);
}

class ExampleBalance : public ::testing::TestWithParam<const char*> {};

TEST_P(ExampleBalance, RunsToTheEndAndTheVolumeBalanceCloses) {
    ExampleRun r;
    run_example(GetParam(), r);
    ASSERT_EQ(r.status, driver::EXIT_COMPLETED) << r.err.str();
    const Model& m = r.m;
    EXPECT_GE(m.clock.TIME, m.clock.SIMUL);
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

// A hydrograph given in days (first value of "INFLOW.DAT" 1) is interpolated in
// hours: 240 cfs at 0.01 day (0.24 hour) gives 1000 cfs per hour of rise.
TEST(ExampleInflow, HydrographInDaysIsInterpolatedInHours) {
    ProjectDir dir;
    dir.copy_fixture("valley_small");
    dir.write("CONT.DAT",
              "   0.100   0.050    0    0    0\n    0    0    0    0    0\n    1    1    0    0    0    0    0\n"
              "    0    0    0\n  0.000  0.00  0.000  0.000  0.000 0.000\n        0          0.00\n    0    0.000\n");
    dir.write("INFLOW.DAT", "1 0\nF 0 16\nH 0.0 0.0\nH 0.01 240.0\nH 1.0 240.0\n");
    CurrentDir cd(dir.path());
    Model m;
    m.files = records::UnitTable(dir.path());
    std::ostringstream out, err;
    ui::HeadlessUi ui(out, err);
    driver::DefaultHooks hooks;
    ASSERT_EQ(driver::run_model(m, ui, hooks), driver::EXIT_COMPLETED) << err.str();
    ASSERT_GE(m.clock.TIME, 0.1);
    EXPECT_NEAR(m.inflow.INFLOW_Q(1), 1000.0 * m.clock.TIME, 1e-9);
    EXPECT_LE(m.driver.VOLUME_ERROR_FRACTION, 1e-9);
}

}  // namespace
}  // namespace rivula::testing
