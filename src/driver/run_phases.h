// The phases of a run between which the driver (driver.cpp) passes control.
#pragma once

#include "model/driver_state.h"
#include "platform/ui/ui.h"

namespace rivula {
struct Model;
}

namespace rivula::driver {

class Hooks;

inline constexpr int BASE_UNIT = 2;  // "BASE.OUT", written by several phases

enum class StartUpEnd {
    run,              // the initial state and the time loop follow
    data_error_exit,  // INPUT_STATUS 1: dialog 102, then the exit dialogs
    exit_dialogs,     // INPUT_STATUS 99: straight to the exit dialogs
    stopped,          // the run is over (no project, unreadable control data, reader's end of program)
};

struct StartUpResult {
    StartUpEnd end = StartUpEnd::run;
    int exit_status = 0;  // for `stopped`
};

// Start-up and project check, up to the report headers.
StartUpResult start_up(Model& m, ui::Ui& ui, Hooks& hooks);

// Groundwater set-up, the run headers of "BASE.OUT" and "SUMMARY.OUT" and the
// start clock. False after a data error of the groundwater set-up.
bool run_headers_and_start_clock(Model& m, ui::Ui& ui);

// The data-error exit: dialog 102 and its 2-second wait (in every display mode
// the run then ends).
void data_error_exit(Model& m, ui::Ui& ui);

// The run end after the loops ended in `end`; returns the exit status.
int run_end(Model& m, ui::Ui& ui, Hooks& hooks, LoopEnd end);

// The exit dialogs by INPUT_STATUS (the last stretch of every run end), then
// every file closed. Returns `status`, raised to 1 for an input with data errors.
int exit_dialogs(Model& m, ui::Ui& ui, int status);

}  // namespace rivula::driver
