// A levee run stopped at an output interval and continued reaches the
// uninterrupted run's depths and keeps its levee state (deficit classes,
// overtopping maxima, the overtopping log); a continued levee run whose
// snapshot lacks "LEVEEBINARY.OUT" is refused with status 2.
//
// A continued run starts again with the first step length of a new run (the
// restored step is replaced at the first step), so its weir flows follow other
// step lengths than the uninterrupted run's for a while. Given the step length
// and growth damping the uninterrupted run had at the snapshot, the continued
// run repeats the uninterrupted one bit for bit: the snapshot leaves out no
// levee state.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "same_steps.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

constexpr int CENTRE = 13;  // the middle cell of the 5 x 5 plain

// A water column on the middle cell, whose east, north-east and south-east
// sides carry a levee 1.4 ft above its ground: the column overtops it.
class LeveeColumn : public DefaultHooks {
public:
    void initial_water(Model& m) override { m.floodplain.OVR_DEPTH(CENTRE) = 3.0; }
};

constexpr double LEVEE_RESTART_STOP = 0.15;  // hours

void write_project(const ProjectDir& dir, double simul) {
    dir.write("CONT.DAT", std::to_string(simul) + " 0.05 1 0 1\n0 0 1 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    dir.write("LEVEE.DAT", "0.0 0\nL -13\nD 2 100.0\nD 5 100.0\nD 6 100.0\n");
}

using testing::RunResult;

RunResult run_levee_column(const ProjectDir& dir) { return testing::run_project<LeveeColumn>(dir); }

TEST(LeveeRestart, ContinuedRunKeepsTheLeveeState) {
    ProjectDir whole;
    whole.copy_fixture("driver_plain");
    write_project(whole, 0.3);
    RunResult a = run_levee_column(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");
    ASSERT_TRUE(whole.exists("LEVEE.OUT"));  // the column overtopped the levee

    ProjectDir parts;
    parts.copy_fixture("driver_plain");
    write_project(parts, 0.15);
    ASSERT_EQ(run_levee_column(parts).status, EXIT_COMPLETED);
    ASSERT_TRUE(parts.exists("LEVEEBINARY.OUT"));
    write_project(parts, 0.3);
    RunResult c = run_levee_column(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c.model->input.CONTINUE_SIMULATION, 1);

    const Model& ma = *a.model;
    const Model& mc = *c.model;
    // the steps after the restart start short again: the weir flow of the shallow
    // cells around the levee follows the step lengths to about 1.3e-4 ft (with the
    // same steps the two runs agree bit for bit, below)
    for (int cell = 1; cell <= 25; ++cell) {
        EXPECT_NEAR(mc.floodplain.OVR_DEPTH(cell), ma.floodplain.OVR_DEPTH(cell), 2e-4) << cell;
    }
    EXPECT_EQ(mc.levee.LEVEE_DEFICIT_CLASS(CENTRE), ma.levee.LEVEE_DEFICIT_CLASS(CENTRE));
    EXPECT_EQ(mc.levee.LEVEE_DEFICIT_CLASS(CENTRE), 4);
    EXPECT_DOUBLE_EQ(mc.levee.LEVEE_OVERTOP_Q_MAX(1), ma.levee.LEVEE_OVERTOP_Q_MAX(1));
    EXPECT_DOUBLE_EQ(mc.levee.LEVEE_OVERTOP_Q_MAX_TIME(1), ma.levee.LEVEE_OVERTOP_Q_MAX_TIME(1));
    EXPECT_EQ(mc.levee.LEVEE_OVERTOPPED, 1);
    // the sides overtopped in the first part are not logged again
    EXPECT_EQ(mc.levee.LEVEE_OVERTOP_LOGGED(1, 2), 1);
    EXPECT_FALSE(parts.read("LEVOVERTOPMAX.OUT").empty());
}

TEST(LeveeRestart, WithTheSameStepsTheContinuedRunRepeatsTheUninterruptedOne) {
    ProjectDir whole;
    whole.copy_fixture("driver_plain");
    write_project(whole, 0.3);
    testing::recorded_steps() = {};
    testing::recorded_stop() = LEVEE_RESTART_STOP;
    RunResult a = testing::run_project<testing::StepRecorder<LeveeColumn>>(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");
    ASSERT_TRUE(testing::recorded_steps().seen);

    ProjectDir parts;
    parts.copy_fixture("driver_plain");
    write_project(parts, LEVEE_RESTART_STOP);
    ASSERT_EQ(run_levee_column(parts).status, EXIT_COMPLETED);
    write_project(parts, 0.3);
    RunResult c = testing::run_project<testing::SameSteps<LeveeColumn>>(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c.model->input.CONTINUE_SIMULATION, 1);

    const Model& ma = *a.model;
    const Model& mc = *c.model;
    EXPECT_EQ(mc.clock.TIME, ma.clock.TIME);
    for (int cell = 1; cell <= 25; ++cell) {
        EXPECT_EQ(mc.floodplain.OVR_DEPTH(cell), ma.floodplain.OVR_DEPTH(cell)) << cell;
        EXPECT_EQ(mc.levee.LEVEE_DEFICIT_CLASS(cell), ma.levee.LEVEE_DEFICIT_CLASS(cell)) << cell;
    }
    EXPECT_EQ(mc.levee.LEVEE_WEIR_COEF(1), ma.levee.LEVEE_WEIR_COEF(1));
    EXPECT_EQ(mc.levee.LEVEE_OVERTOP_Q_MAX(1), ma.levee.LEVEE_OVERTOP_Q_MAX(1));
    EXPECT_EQ(mc.levee.LEVEE_OVERTOP_Q_MAX_TIME(1), ma.levee.LEVEE_OVERTOP_Q_MAX_TIME(1));
    for (int d = 1; d <= 8; ++d) EXPECT_EQ(mc.levee.LEVEE_OVERTOP_LOGGED(1, d), ma.levee.LEVEE_OVERTOP_LOGGED(1, d)) << d;
}

TEST(LeveeRestart, SnapshotWithoutTheLeveeFileIsRefused) {
    ProjectDir dir;
    dir.copy_fixture("driver_plain");
    write_project(dir, 0.1);
    ASSERT_EQ(run_levee_column(dir).status, EXIT_COMPLETED);
    std::filesystem::remove(dir.file("LEVEEBINARY.OUT"));
    RunResult again = run_levee_column(dir);
    EXPECT_EQ(again.status, EXIT_RUN_ERROR);
    EXPECT_EQ(again.model->driver.TOTAL_STEP_COUNT, 0);
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_NE(chk.find("THE RESTART SNAPSHOT OF THE PREVIOUS RUN CANNOT BE READ"), std::string::npos);
    EXPECT_NE(chk.find("LEVEEBINARY.OUT"), std::string::npos) << chk;
}

}  // namespace
}  // namespace rivula::driver
