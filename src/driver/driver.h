// The simulation driver: a whole run of the project in a folder, from the
// project check to the run end, and its exit status.
//
// A run: start-up (project check, record 1 of "CONT.DAT", the display-mode
// override, the report and scratch files, the project reader, the reader's
// warnings and the report headers), the initial state with the outflow-node
// check, the run headers and start clock, the time loop, and the run end
// (the end-of-run reports, the deletion of the scratch files and the exit
// dialogs).
//
// Exit status: 0 a completed run; 1 the input has data errors (see
// "ERROR.CHK"); 2 the run ended on an error during the run (a storm-drain
// engine error, the user's Terminate after repeated stability failures, a
// restart snapshot that cannot be read, a result file that cannot be written,
// a volume or depth that is no longer a finite number);
// 3 the user ended the run (menu Exit, window close, Ctrl-C).
#pragma once

#include <filesystem>

#include "platform/ui/ui.h"

namespace rivula {
struct Model;
}

namespace rivula::driver {

class Hooks;

inline constexpr int EXIT_COMPLETED = 0;
inline constexpr int EXIT_DATA_ERRORS = 1;
inline constexpr int EXIT_RUN_ERROR = 2;
inline constexpr int EXIT_USER_END = ui::EXIT_INTERRUPTED;

// Runs the project in `dir` with the routines of this build.
int run_project(const std::filesystem::path& dir, ui::Ui& ui);
// Runs the project in `dir` with the given routines.
int run_project(const std::filesystem::path& dir, ui::Ui& ui, Hooks& hooks);
// Runs the project whose folder m.files names, on a fresh model, leaving the
// model's state at the end of the run for inspection.
int run_model(Model& m, ui::Ui& ui, Hooks& hooks);

}  // namespace rivula::driver
