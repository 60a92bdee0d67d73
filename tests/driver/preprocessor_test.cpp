// The run protocol with the grid pre-processor: marker, depth snapshots, stop
// request, end handshake with its bounded wait, clean-up.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "driver/driver.h"
#include "driver/preprocessor.h"
#include "driver_fixtures.h"
#include "output/qox_snapshot.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::make_grid;
using testing::model_for;
using testing::ProjectDir;

TEST(PreprocessorMarker, OneStartsTheProtocolWithTheHydrographDisplay) {
    ProjectDir dir;
    dir.write("QOXRUN.DAT", "1\n");
    auto m = model_for(dir);
    m->control.LGPLOT = 2;
    preprocessor_marker(*m);
    EXPECT_EQ(m->driver.QOXRUN, 1);
    EXPECT_EQ(m->control.LGPLOT, -1);
    EXPECT_EQ(m->driver.QOXRUN_STOP_CODE, -1);
    EXPECT_TRUE(m->files.is_open(output::QOXFILE_UNIT));
}

TEST(PreprocessorMarker, AnyOtherValueOrNoFileLeavesItOff) {
    ProjectDir dir;
    auto m = model_for(dir);
    m->control.LGPLOT = 2;
    preprocessor_marker(*m);
    EXPECT_EQ(m->driver.QOXRUN, 0);
    EXPECT_FALSE(m->files.is_open(output::QOXFILE_UNIT));
    dir.write("qoxrun.dat", "3\n");  // found in any letter case
    preprocessor_marker(*m);
    EXPECT_EQ(m->driver.QOXRUN, 3);
    EXPECT_EQ(m->control.LGPLOT, 2);
}

TEST(PreprocessorSnapshot, NamesRunInSequenceAndQoxfileNamesTheNewest) {
    ProjectDir dir;
    auto m = model_for(dir);
    make_grid(*m, 2, 1);
    m->floodplain.OVR_DEPTH(2) = 1.234567;
    preprocessor_marker(*m);
    for (int interval = 1; interval <= 2; ++interval) {
        m->clock.TIME = 0.5 * interval;
        output::QOX_SNAPSHOT_START(*m);
        output::qox_snapshot_cells(*m);
    }
    m->files.close_all();
    EXPECT_EQ(dir.read("QOXFILE.OUT"), "QOXRUN.0002\n");
    EXPECT_EQ(dir.read("QOXRUN.0001"),
              "        0.500\n"
              "        1           0.00           0.00           0.00\n"
              "        2          10.00           0.00           1.23\n");
    EXPECT_EQ(dir.read("QOXRUN.0002").substr(0, 14), "        1.000\n");
}

TEST(PreprocessorSnapshot, NamesBeyondFourDigits) {
    EXPECT_EQ(output::qox_snapshot_name(1), "QOXRUN.0001");
    EXPECT_EQ(output::qox_snapshot_name(9999), "QOXRUN.9999");
    EXPECT_EQ(output::qox_snapshot_name(10000), "QOXRUN.10000");
    EXPECT_EQ(output::qox_snapshot_name(123456), "QOXRUN.123456");
}

TEST(PreprocessorStop, EachCheckReadsTheFileFromItsStart) {
    ProjectDir dir;
    auto m = model_for(dir);
    EXPECT_FALSE(output::QOX_STOP_CHECK(*m));  // no file
    dir.write("QOXRUN.END", "0\n");
    EXPECT_FALSE(output::QOX_STOP_CHECK(*m));
    EXPECT_EQ(m->driver.QOXRUN_STOP_CODE, 0);
    EXPECT_FALSE(output::QOX_STOP_CHECK(*m));  // read again, not past its end
    EXPECT_EQ(m->driver.QOXRUN_STOP_CODE, 0);
    dir.write("QOXRUN.END", "2\n");
    EXPECT_TRUE(output::QOX_STOP_CHECK(*m));
}

TEST(PreprocessorEnd, WritesTheEndMarkerAndWaitsForTheAnswer) {
    ProjectDir dir;
    dir.write("QOXRUN.END", "1\n");  // the answer is there already
    auto m = model_for(dir);
    m->driver.QOXRUN = 1;
    ui::ScriptedUi ui;
    preprocessor_end(*m, ui);
    EXPECT_EQ(dir.read("QOXRUNEND.OUT"), " -99999\n");
    EXPECT_EQ(m->driver.QOXRUN_STOP_CODE, 1);
    EXPECT_EQ(ui.elapsed(), std::chrono::milliseconds(0));
}

TEST(PreprocessorEnd, NoAnswerWithinTenMinutesEndsTheWaitWithAMessage) {
    ProjectDir dir;
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    ASSERT_TRUE(m->input.check.open(dir.path()).ok());
    m->driver.QOXRUN = 1;
    ui::ScriptedUi ui;
    preprocessor_end(*m, ui);
    EXPECT_EQ(ui.elapsed(), std::chrono::minutes(10));
    EXPECT_EQ(m->results.QOX_END_WAIT_TIMED_OUT, 1);
    m->input.check.close();
    EXPECT_NE(dir.read("ERROR.CHK").find("DID NOT ANSWER QOXRUNEND.OUT WITH QOXRUN.END WITHIN  10 MINUTES"),
              std::string::npos)
        << dir.read("ERROR.CHK");
}

TEST(PreprocessorEnd, CtrlCEndsTheWait) {
    ProjectDir dir;
    auto m = model_for(dir);
    m->driver.QOXRUN = 1;
    ui::ScriptedUi ui;
    ui.push_message(ui::Message{ui::MessageKind::close_request});
    preprocessor_end(*m, ui);
    EXPECT_LT(ui.elapsed(), std::chrono::seconds(1));
    EXPECT_EQ(m->results.QOX_END_WAIT_TIMED_OUT, 0);
}

TEST(PreprocessorEnd, NoWaitAfterAStopRequest) {
    ProjectDir dir;
    auto m = model_for(dir);
    m->driver.QOXRUN = 1;
    m->driver.QOXRUN_STOP_CODE = 2;
    ui::ScriptedUi ui;
    preprocessor_end(*m, ui);
    EXPECT_EQ(ui.elapsed(), std::chrono::milliseconds(0));
    EXPECT_EQ(dir.read("QOXRUNEND.OUT"), " -99999\n");
}

TEST(PreprocessorCleanup, RemovesEveryQoxrunFileButTheEndMarker) {
    ProjectDir dir;
    dir.write("QOXRUN.DAT", "1\n");
    dir.write("QOXRUN.END", "1\n");
    dir.write("QOXRUN.0001", "x\n");
    dir.write("QOXRUN.10000", "x\n");
    dir.write("QOXRUNEND.OUT", " -99999\n");
    dir.write("OTHER.OUT", "x\n");
    auto m = model_for(dir);
    preprocessor_marker(*m);
    preprocessor_cleanup(*m);
    EXPECT_FALSE(dir.exists("QOXRUN.DAT"));
    EXPECT_FALSE(dir.exists("QOXRUN.END"));
    EXPECT_FALSE(dir.exists("QOXRUN.0001"));
    EXPECT_FALSE(dir.exists("QOXRUN.10000"));
    EXPECT_FALSE(dir.exists("QOXFILE.OUT"));
    EXPECT_TRUE(dir.exists("QOXRUNEND.OUT"));
    EXPECT_TRUE(dir.exists("OTHER.OUT"));
}

// ---------------------------------------------------------------- whole runs

// The plain fixture (0.1 hours, an output interval of 0.05 hours) with the
// display-update record that the hydrograph display of a pre-processor run reads.
void plain_project(const ProjectDir& dir) {
    dir.copy_fixture("driver_plain");
    dir.write("CONT.DAT", "0.1 0.05 0 0 2\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n0.01\n");
}

TEST(PreprocessorRun, AStopCodeTwoEndsTheRunAtTheNextOutputInterval) {
    ProjectDir dir;
    plain_project(dir);
    dir.write("QOXRUN.DAT", "1\n");
    dir.write("QOXRUN.END", "2\n");
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    DefaultHooks hooks;
    ui::ScriptedUi ui;
    run_model(*m, ui, hooks);

    EXPECT_EQ(m->driver.END, LoopEnd::preprocessor_stop);
    EXPECT_LT(m->clock.TIME, 0.1);
    EXPECT_GE(m->clock.TIME, 0.05);
    EXPECT_EQ(m->driver.QOXRUN_STOP_CODE, 2);
    EXPECT_EQ(m->results.QOX_SNAPSHOT_SEQ, 2);  // one snapshot, at the first interval
    EXPECT_EQ(ui.elapsed() < std::chrono::seconds(1), true);  // no wait for an answer
    EXPECT_EQ(dir.read("QOXRUNEND.OUT"), " -99999\n");
    EXPECT_FALSE(dir.exists("QOXRUN.DAT"));
    EXPECT_FALSE(dir.exists("QOXRUN.END"));
    EXPECT_FALSE(dir.exists("QOXRUN.0001"));
    EXPECT_FALSE(dir.exists("QOXFILE.OUT"));
}

TEST(PreprocessorRun, ANormalEndWaitsForTheAnswer) {
    ProjectDir dir;
    plain_project(dir);
    dir.write("QOXRUN.DAT", "1\n");
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    DefaultHooks hooks;
    ui::ScriptedUi ui;
    run_model(*m, ui, hooks);
    EXPECT_EQ(m->driver.END, LoopEnd::end_time);
    EXPECT_EQ(m->results.QOX_SNAPSHOT_SEQ, 3);  // two intervals, two snapshots
    EXPECT_EQ(m->results.QOX_END_WAIT_TIMED_OUT, 1);
    EXPECT_GE(ui.elapsed(), std::chrono::minutes(10));
    EXPECT_TRUE(dir.exists("QOXRUNEND.OUT"));
    EXPECT_FALSE(dir.exists("QOXRUN.0002"));
}

}  // namespace
}  // namespace rivula::driver
