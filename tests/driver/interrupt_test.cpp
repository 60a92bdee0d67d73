// Ctrl-C, SIGTERM or SIGHUP in a terminal run: the run ends in order with status 3.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "driver/driver.h"
#include "driver_fixtures.h"
#include "platform/ui/headless_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;
using testing::ScriptedRun;
using testing::write_project;

// Ctrl-C (SIGINT), a polite kill or shutdown (SIGTERM) and a closed terminal
// (SIGHUP) are the same close request.
class Interrupt : public ::testing::TestWithParam<int> {};

TEST_P(Interrupt, DuringTheTimeLoopEndsTheRunInOrderWithStatus3) {
    const int signal = GetParam();
    ProjectDir dir;
    write_project(dir, "100.0 1.0 1 0 0");
    auto m = model_for(dir);
    ScriptedRun hooks;
    hooks.on_attempt = [signal](Model&, int call) {
        if (call == 5) std::raise(signal);  // the signal arrives during the fifth routing
    };
    std::ostringstream out;
    std::ostringstream err;
    ui::HeadlessUi ui(out, err);
    ui::clear_interrupt();
    ui::install_interrupt_handler();

    const int status = run_model(*m, ui, hooks);

    ui::remove_interrupt_handler();
    ui::clear_interrupt();
    EXPECT_EQ(status, EXIT_USER_END);
    EXPECT_EQ(hooks.ovrland_calls, 5);  // the next attempt read the close request
    EXPECT_EQ(m->driver.END, LoopEnd::close_request);
    EXPECT_LT(m->clock.TIME, 1.0);
    // The run end ran: closing lines written, scratch files deleted.
    EXPECT_NE(dir.read("SUMMARY.OUT").find("COMPUTER RUN TIME:"), std::string::npos);
    EXPECT_FALSE(dir.exists("OUTNQ.TMP"));
    EXPECT_TRUE(dir.exists("TIME.OUT"));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupt, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

}  // namespace
}  // namespace rivula::driver
