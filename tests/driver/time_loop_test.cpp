// The time loop: interval ends, step control in the loop, stability outcomes, menu Exit.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "driver/driver.h"
#include "driver/time_loop.h"
#include "channel/channel_reader.h"
#include "channel/channel_tables.h"
#include "driver_fixtures.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::make_grid;
using testing::model_for;
using testing::ProjectDir;
using testing::ScriptedRun;
using testing::write_project;

int count_loop_dialogs(const ui::ScriptedUi& ui, int number) {
    int n = 0;
    for (const auto& d : ui.dialogs()) n += d.request.number == number ? 1 : 0;
    return n;
}

const ui::DialogRequest* first_dialog(const ui::ScriptedUi& ui, int number) {
    for (const auto& d : ui.dialogs()) {
        if (d.request.number == number) return &d.request;
    }
    return nullptr;
}

TEST(TimeLoop, TimeReachingTheNextOutputTimeExactlyClosesTheInterval) {
    auto m = std::make_unique<Model>();
    make_grid(*m, 3, 3);
    m->control.TIME_ACCEL = 0.0;  // steps of exactly 1 s
    m->clock.OUTPUT_INTERVAL = 1.0 / 3600.0;
    m->clock.NEXT_OUTPUT_TIME = 1.0 / 3600.0;
    m->clock.SIMUL = 2.5 / 3600.0;
    m->driver.DT_NEXT = 1.0;
    m->control.LGPLOT = 1;  // no window: the driver's progress line shows the run
    ScriptedRun hooks;
    ui::ScriptedUi ui;

    EXPECT_EQ(run_time_loop(*m, ui, hooks), LoopEnd::end_time);

    // Every accepted step lands exactly on the next output time and closes an interval.
    EXPECT_EQ(hooks.ovrland_calls, 3);
    EXPECT_EQ(hooks.interval_reports, 3);
    EXPECT_EQ(m->driver.TOTAL_STEP_COUNT, 3);
    ASSERT_EQ(ui.status_texts().size(), 3u);  // one progress line per interval
    EXPECT_NE(ui.status_texts()[0].text.find("MEAN TIMESTEP (SEC):     1.0000"), std::string::npos)
        << ui.status_texts()[0].text;
}

// In display mode 0 the text panel's row of each interval shows the progress:
// the driver writes no progress line of its own beside it.
TEST(TimeLoop, TextPanelModeWritesNoSecondProgressLine) {
    auto m = std::make_unique<Model>();
    make_grid(*m, 3, 3);
    m->control.TIME_ACCEL = 0.0;
    m->clock.OUTPUT_INTERVAL = 1.0 / 3600.0;
    m->clock.NEXT_OUTPUT_TIME = 1.0 / 3600.0;
    m->clock.SIMUL = 2.5 / 3600.0;
    m->driver.DT_NEXT = 1.0;
    m->control.LGPLOT = 0;
    ScriptedRun hooks;
    ui::ScriptedUi ui;

    EXPECT_EQ(run_time_loop(*m, ui, hooks), LoopEnd::end_time);

    EXPECT_EQ(hooks.interval_reports, 3);
    EXPECT_TRUE(ui.status_texts().empty());
}

// A 3 x 3 grid run for one output interval of 1 h, the first step 30 s, the
// repeat counters at 1 as the initial state leaves them.
std::unique_ptr<Model> one_hour_interval() {
    auto m = std::make_unique<Model>();
    make_grid(*m, 3, 3);
    m->clock.OUTPUT_INTERVAL = 1.0;
    m->clock.NEXT_OUTPUT_TIME = 1.0;
    m->clock.SIMUL = 1.0;
    m->driver.DT_NEXT = 30.0;
    m->floodplain.OVR_REPEAT_COUNT.fill(1);
    return m;
}

// Every attempt starts with no inflow volume in any cell: a volume a prepared
// or restored state holds in an ordinary cell (7.5 ft3 in cell 5) is gone at
// the first attempt, and what an attempt books at the inflow node's cell
// (4 ft3 in cell 2) is gone at the next one, a failed attempt included.
TEST(TimeLoop, EveryAttemptStartsWithoutInflowVolumes) {
    auto m = one_hour_interval();
    m->inflow.KHIN.assign(1, 2);
    m->floodplain.OVR_INFLOW_STEP_VOLUME(5) = 7.5;
    ScriptedRun hooks;
    std::vector<std::vector<double>> seen;
    hooks.on_attempt = [&](Model& model, int) {
        seen.emplace_back(model.floodplain.OVR_INFLOW_STEP_VOLUME.begin(),
                          model.floodplain.OVR_INFLOW_STEP_VOLUME.end());
        model.floodplain.OVR_INFLOW_STEP_VOLUME(2) = 4.0;  // as the inflow node books its volume
    };
    hooks.script = {{98.0f, 4}};  // the first attempt fails
    ui::ScriptedUi ui;

    EXPECT_EQ(run_time_loop(*m, ui, hooks), LoopEnd::end_time);

    ASSERT_GE(seen.size(), 3u);
    for (std::size_t a = 0; a < seen.size(); ++a) {
        EXPECT_EQ(seen[a], std::vector<double>(9, 0.0)) << "attempt " << a + 1;
    }
}

TEST(TimeLoop, FailedAttemptIsRetriedWithAShorterStepAndNothingIsBooked) {
    auto m = one_hour_interval();
    m->floodplain.OVR_V_DIR(1, 2) = 0.25;
    ScriptedRun hooks;
    hooks.inflow_rate = 3.0;
    std::vector<double> dts;
    std::vector<double> previous_velocity;
    hooks.on_attempt = [&](Model& model, int) {
        dts.push_back(model.clock.DT);
        previous_velocity.push_back(model.floodplain.OVR_VELOCITY_PREV(1, 2));
        model.floodplain.OVR_V_DIR(1, 2) += 1.0;  // the attempt's own velocities
    };
    hooks.script = {{98.0f, 4}, {98.0f, 4}};
    ui::ScriptedUi ui;

    EXPECT_EQ(run_time_loop(*m, ui, hooks), LoopEnd::end_time);

    ASSERT_GE(dts.size(), 4u);
    EXPECT_DOUBLE_EQ(dts[1], 30.0 * 0.9950000047683716);
    EXPECT_DOUBLE_EQ(dts[2], dts[1] * 0.9950000047683716);  // the same cell again, still its first Courant count
    EXPECT_GT(dts[3], dts[2]);                                // grown after the accepted step
    // The previous velocities are copied after accepted steps only.
    EXPECT_DOUBLE_EQ(previous_velocity[2], 0.0);
    EXPECT_DOUBLE_EQ(previous_velocity[3], 3.25);
    EXPECT_NEAR(hooks.booked_volume, hooks.applied_volume, 1e-9);
    EXPECT_EQ(m->driver.UNSTABLE_RING_ELEMENT(2), 4);
    EXPECT_EQ(m->driver.UNSTABLE_RING_ELEMENT(3), 4);
    EXPECT_FLOAT_EQ(m->floodplain.OVR_DT_DECREASE_COUNT(4), 2.0f);
}

TEST(TimeLoop, DecreaseOutcomeHalvesTheMinimumStepAndBooksOnlyWhatWasApplied) {
    ProjectDir dir;
    write_project(dir, "0.005 0.005 1 0 0");
    auto m = model_for(dir);
    ScriptedRun hooks;
    hooks.inflow_rate = 2.0;
    ui::ScriptedUi ui;  // the stability dialog is not answered: its time-out takes the decrease
    hooks.fail_when = [&ui](const Model&, int) { return count_loop_dialogs(ui, 113) == 0; };
    std::vector<double> dts;
    int dialog_attempt = 0;
    hooks.on_attempt = [&](Model& model, int call) {
        dts.push_back(model.clock.DT);
        if (dialog_attempt == 0 && count_loop_dialogs(ui, 113) > 0) dialog_attempt = call - 1;
    };

    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED);

    EXPECT_EQ(count_loop_dialogs(ui, 113), 1);
    ASSERT_NE(first_dialog(ui, 113), nullptr);
    EXPECT_EQ(first_dialog(ui, 113)->fields[1].value, "5");
    EXPECT_DOUBLE_EQ(m->driver.DT_MIN, 0.005);
    ASSERT_GT(dialog_attempt, 3);
    // The three attempts before the dialog ran below the minimum step.
    EXPECT_LT(dts[static_cast<std::size_t>(dialog_attempt - 1)], 0.01);
    EXPECT_LT(dts[static_cast<std::size_t>(dialog_attempt - 3)], 0.01);
    // The decrease outcome does not grow the step: the next attempt uses the shortened step.
    EXPECT_DOUBLE_EQ(dts[static_cast<std::size_t>(dialog_attempt)],
                     0.75 * dts[static_cast<std::size_t>(dialog_attempt - 1)]);
    // Its accepted-step sequence was told that the floodplain update did not run,
    // and the volume booked is the volume put on the cells.
    EXPECT_FALSE(hooks.applied_flags.front());
    EXPECT_GT(hooks.applied_volume, 0.0);
    EXPECT_NEAR(hooks.booked_volume, hooks.applied_volume, 1e-12 * hooks.applied_volume);
}

TEST(TimeLoop, TerminateAfterThreeFailuresBelowTheMinimumEndsWithStatus2) {
    ProjectDir dir;
    write_project(dir, "1.0 0.5 1 0 0");
    auto m = model_for(dir);
    ScriptedRun hooks;
    hooks.fail_when = [](const Model&, int) { return true; };
    hooks.fail_cell = 7;
    ui::ScriptedUi ui;
    ui.answer_dialog(113, ui::DialogAnswer{ui::BUTTON_OK, {ui::DialogField{1005, "", "1", ui::FieldKind::check_box}},
                                           false});

    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_RUN_ERROR);

    EXPECT_EQ(count_loop_dialogs(ui, 113), 1);
    EXPECT_EQ(m->driver.MIN_TIMESTEP_COUNT, MIN_TIMESTEP_EARLY_END);
    EXPECT_NEAR(m->clock.TIME, 0.0, 1e-12);  // every attempt was taken back
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_NE(chk.find("*** THE NUMERICAL STABILITY COULD NOT BE SATISFIED FOR THE FLOODPLAIN ELEMENT:         7"),
              std::string::npos)
        << chk;
    // The run ended in order: the closing lines of the summary were written.
    EXPECT_NE(dir.read("SUMMARY.OUT").find("COMPUTER RUN TIME:"), std::string::npos);
}

TEST(TimeLoop, MenuExitEndsTheRunAtTheAttemptThatReadsIt) {
    ProjectDir dir;
    write_project(dir, "10.0 1.0 0 0 0");
    auto m = model_for(dir);
    ScriptedRun hooks;
    double time_after_third = 0.0;
    hooks.on_attempt = [&](Model& model, int call) {
        if (call == 3) time_after_third = model.clock.TIME;
    };
    ui::ScriptedUi ui;
    for (int k = 0; k < 3; ++k) ui.push_message(ui::Message{});
    ui.push_message(ui::Message{ui::MessageKind::menu_command, ui::MENU_EXIT});

    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_USER_END);

    EXPECT_EQ(hooks.ovrland_calls, 3);  // no routing in the attempt that read the Exit
    EXPECT_GT(m->clock.TIME, time_after_third);  // that attempt's advance stays
    EXPECT_EQ(m->driver.MIN_TIMESTEP_COUNT, MIN_TIMESTEP_EARLY_END);
    EXPECT_EQ(count_loop_dialogs(ui, 120), 1);
    EXPECT_NE(dir.read("SUMMARY.OUT").find("COMPUTER RUN TIME:"), std::string::npos);
}

TEST(TimeLoop, CloseRequestEndsTheRunWithoutTheWritingDialog) {
    ProjectDir dir;
    write_project(dir, "10.0 1.0 0 0 0");
    auto m = model_for(dir);
    ScriptedRun hooks;
    ui::ScriptedUi ui;
    ui.push_message(ui::Message{});
    ui.push_message(ui::Message{ui::MessageKind::close_request});

    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_USER_END);
    EXPECT_EQ(hooks.ovrland_calls, 1);
    EXPECT_EQ(count_loop_dialogs(ui, 120), 0);
}

TEST(TimeLoop, StepTooSmallToMoveTheClockEndsTheRunInsteadOfLoopingForever) {
    auto m = std::make_unique<Model>();
    make_grid(*m, 2, 1);
    m->clock.OUTPUT_INTERVAL = 1.0;
    m->clock.NEXT_OUTPUT_TIME = 1.0;
    m->clock.SIMUL = 1.0;
    m->clock.TIME = 0.5;
    m->driver.DT_NEXT = 1e-300;
    m->driver.FP_FAIL_CODE = 98.0f;  // the failure that shortened the step so far
    m->driver.FP_FAIL_CELL = 2;
    testing::ProjectDir dir;
    m->input.check.set_echo(nullptr);
    m->input.check.open(dir.path());
    ScriptedRun hooks;
    ui::ScriptedUi ui;
    EXPECT_EQ(run_time_loop(*m, ui, hooks), LoopEnd::stability_terminate);
    EXPECT_EQ(hooks.ovrland_calls, 0);
    EXPECT_DOUBLE_EQ(m->clock.TIME, 0.5);
    EXPECT_EQ(m->driver.MIN_TIMESTEP_COUNT, MIN_TIMESTEP_EARLY_END);
    m->input.check.close();
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_NE(chk.find("THE TIME STEP HAS BECOME TOO SMALL TO ADVANCE THE SIMULATION TIME"), std::string::npos);
    EXPECT_NE(chk.find("FOR THE FLOODPLAIN ELEMENT:         2"), std::string::npos) << chk;
}

TEST(TimeLoop, EvaporationClockRunsOnSinglePrecisionHours) {
    const EvapClock e = evaporation_clock(20.0f, 100, 30.5);
    EXPECT_EQ(e.day, 102);  // 50.5 h after the start day's midnight
    EXPECT_FLOAT_EQ(e.hour, 2.5f);
}

}  // namespace
}  // namespace rivula::driver

namespace rivula::driver {
namespace {

// Scripted channel routing: the first attempt fails at grid element 4.
class ChannelRun : public testing::ScriptedRun {
public:
    int chan_calls = 0;
    int depth_updates = 0;
    void CHAN(Model& m) override {
        ++chan_calls;
        if (chan_calls == 1) {
            m.driver.CHAN_STABILITY_CODE = 98.0f;
            m.driver.CHAN_FAILED_CELL = 4;
        }
    }
    void CHAN_FLOW_DEPTH_UPDATE(Model&) override { ++depth_updates; }
};

// A 3 x 3 grid with one channel element in cell 4, its run ending at `simul` hours
// with one output interval.
std::unique_ptr<Model> one_element_channel(double simul) {
    auto m = std::make_unique<Model>();
    make_grid(*m, 3, 3);
    m->control.ICHANNEL = 1;
    channel::size_channel_tables(*m);
    m->channel.ICHNSEG = 1;
    m->channel.CHAN_ELEMENT_COUNT = 1;
    channel::ALLOCHAN(*m);
    m->channel.CHAN_GRID_ELEMENT(1) = 4;
    m->channel.CHAN_ELEMENT_OF_CELL(4) = 1;
    m->channel.CHAN_COURANT_COEF(1) = 0.7f;
    m->clock.OUTPUT_INTERVAL = simul;
    m->clock.NEXT_OUTPUT_TIME = simul;
    m->clock.SIMUL = simul;
    m->driver.DT_NEXT = 30.0;
    return m;
}

TEST(TimeLoop, ChannelFailureSkipsTheFloodplainAndShortensTheNextStep) {
    auto m = one_element_channel(1.0);
    ChannelRun hooks;
    std::vector<double> dts;
    hooks.on_attempt = [&](Model& model, int) { dts.push_back(model.clock.DT); };
    ui::ScriptedUi ui;

    EXPECT_EQ(run_time_loop(*m, ui, hooks), LoopEnd::end_time);

    // The failed channel attempt never reached the floodplain routing.
    EXPECT_EQ(hooks.chan_calls, hooks.ovrland_calls + 1);
    ASSERT_GE(dts.size(), 1u);
    EXPECT_DOUBLE_EQ(dts[0], 30.0 * 0.9950000047683716);
    EXPECT_EQ(m->driver.UNSTABLE_RING_TAG(2), "CH");
    EXPECT_EQ(m->driver.UNSTABLE_RING_ELEMENT(2), 4);
    EXPECT_FLOAT_EQ(m->channel.CHAN_DT_DECREASE_COUNT(4), 1.0f);
    EXPECT_FLOAT_EQ(m->channel.CHAN_COURANT_COEF(1), 0.7f - 0.002f);
    // Every accepted step turned the channel volumes into depths.
    EXPECT_EQ(hooks.depth_updates, m->driver.TOTAL_STEP_COUNT);
}

}  // namespace
}  // namespace rivula::driver

namespace rivula::driver {
namespace {

// Scripted channel routing whose element pass stops early (a negative
// volume, code 98) with part of its volume changes made, until the stability
// dialog has been shown once; later attempts pass and change nothing.
class ChannelAttemptRun : public testing::ScriptedRun {
public:
    std::function<bool()> failing;
    int failed_calls = 0;
    void CHAN(Model& m) override {
        ChannelState& ch = m.channel;
        if (failing && failing()) {
            ++failed_calls;
            m.driver.CHAN_STABILITY_CODE = 98.0f;
            m.driver.CHAN_FAILED_CELL = 4;
            ch.CHAN_VOLUME_CHANGE(1) = 1000.0;  // made before the pass stopped
            ch.CHAN_ELEMENT_LOOP_DONE = 0;
        } else {
            ch.CHAN_VOLUME_CHANGE(1) = 0.0;
            ch.CHAN_ELEMENT_LOOP_DONE = 1;
        }
    }
};

TEST(TimeLoop, DialogOutcomeAfterAChannelPassThatStoppedEarlyLeavesTheChannelsAlone) {
    auto m = one_element_channel(0.01);
    m->driver.DT_MIN = 1.0;
    ChannelAttemptRun hooks;
    ui::ScriptedUi ui;  // the dialog is not answered: its time-out takes the decrease
    hooks.failing = [&ui] { return count_loop_dialogs(ui, 113) == 0; };

    const LoopEnd end = run_time_loop(*m, ui, hooks);

    EXPECT_EQ(end, LoopEnd::end_time);
    ASSERT_EQ(count_loop_dialogs(ui, 113), 1);
    EXPECT_GT(hooks.failed_calls, 3);
    // The step the dialog accepted applied nothing of the stopped channel pass:
    // the 1000 ft3 never reached the element.
    EXPECT_EQ(m->channel.CHAN_VOLUME(1), 0.0);
    EXPECT_EQ(m->channel.CHAN_DEPTH(1), 0.0);
}

}  // namespace
}  // namespace rivula::driver
