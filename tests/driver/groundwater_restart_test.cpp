// Continuing a run coupled with the groundwater model (IMODFLOW 1).
//
// The snapshot holds the surface state only: neither the groundwater clock
// (the time reached, the stress period and the step within it) nor the
// groundwater heads and the exchange volumes already handed over. A continued
// coupled run would start the groundwater steps again from the first one at
// time 0 while the surface clock stands at the restart time, and the heads
// from their starting values: wrong results without a word. Such a
// continuation is refused at start-up, before anything of the previous run is
// written over, the way a damaged snapshot is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/driver.h"
#include "driver/driver_fixtures.h"
#include "driver/default_hooks.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

// The strip with three transient groundwater steps of 10 h (TSMULT 1.5: they
// end at 2.1053, 5.2632 and 10 h), run unattended (display mode 1, which
// continues a previous run without asking) for `hours`, writing the snapshot
// (IBACKUP 1).
void groundwater_restart_strip(const ProjectDir& dir, double hours) {
    ASSERT_TRUE(testing::replace_in_file(dir, "strip.dis", "10.0 1 1.0 SS", "10.0 3 1.5 TR"));
    // a specific storage of 1e-4 per ft for the transient steps
    ASSERT_TRUE(testing::replace_in_file(dir, "strip.lpf", "CONSTANT 1.0\nCONSTANT 1.0\n",
                                         "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1e-4\n"));
    testing::set_run_length(dir, hours, "    1    0    1");
}

TEST(GroundwaterRestart, AContinuedCoupledRunIsRefusedLeavingThePreviousResults) {
    ProjectDir dir;
    dir.copy_fixture("groundwater_strip");
    groundwater_restart_strip(dir, 4.0);
    RunResult first = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(first.status, EXIT_COMPLETED) << dir.read("ERROR.CHK") << dir.read("MODFLOW_ERROR.CHK");
    ASSERT_TRUE(dir.exists("FPLAINBINARY.OUT"));
    // The first part exchanged once, at the first interval end after 2.1053 h.
    ASSERT_EQ(first.model->groundwater.MODFLOW_STEP, 2);
    const std::string snapshot = dir.read("FPLAINBINARY.OUT");
    const std::string totals = dir.read("MODFLOW FP INFILTRATION TOTALS.OUT");
    const std::string grid = dir.read("RIVULA MODFLOW INFILTRATION.OUT");
    const std::string summary = dir.read("SUMMARY.OUT");
    const std::string listing = dir.read("MODFLOW.OUT");

    testing::set_run_length(dir, 10.0, "    1    0    1");  // a longer run; display mode 1 continues
    RunResult again = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(again.status, EXIT_RUN_ERROR);
    EXPECT_EQ(again.model->input.CONTINUE_SIMULATION, 1);
    EXPECT_EQ(again.model->driver.TOTAL_STEP_COUNT, 0);  // no step was run on a surface-only restart
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_NE(chk.find("THE RESTART SNAPSHOT OF THE PREVIOUS RUN CANNOT BE READ"), std::string::npos) << chk;
    EXPECT_NE(chk.find("THE GROUNDWATER MODEL (IMODFLOW = 1)"), std::string::npos) << chk;
    EXPECT_NE(chk.find("REMOVE FPLAINBINARY.OUT TO START A NEW RUN"), std::string::npos) << chk;
    // The previous run's snapshot and results stand as they were.
    EXPECT_EQ(dir.read("FPLAINBINARY.OUT"), snapshot);
    EXPECT_EQ(dir.read("MODFLOW FP INFILTRATION TOTALS.OUT"), totals);
    EXPECT_EQ(dir.read("RIVULA MODFLOW INFILTRATION.OUT"), grid);
    EXPECT_EQ(dir.read("SUMMARY.OUT"), summary);
    EXPECT_EQ(dir.read("MODFLOW.OUT"), listing);

    // The way out the message names: without the snapshot the project runs
    // anew, through all three groundwater steps to the end of the third at 10 h.
    std::filesystem::remove(dir.file("FPLAINBINARY.OUT"));
    RunResult anew = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(anew.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    EXPECT_EQ(anew.model->input.CONTINUE_SIMULATION, 0);
    EXPECT_EQ(anew.model->groundwater.MODFLOW_STEP, 3);
    EXPECT_FLOAT_EQ(anew.model->driver.TIME_MODFLOW, 10.0f);
}

}  // namespace
}  // namespace rivula::driver
