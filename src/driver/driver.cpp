// A whole run: start-up, initial state, time loop, run end.
#include "driver/driver.h"

#include <chrono>
#include <memory>

#include "driver/default_hooks.h"
#include "driver/hooks.h"
#include "driver/initial_state.h"
#include "driver/restart_reader.h"
#include "driver/run_phases.h"
#include "driver/time_loop.h"
#include "model/model.h"

namespace rivula::driver {

// Takes a project from start-up to its exit status. The run_project overloads supply the model and
// the hooks, and run_model passes that one Model through start-up, initial state, restart, run
// headers, time loop and run end, in that order. A phase that fails before the loop returns its
// exit status at once, so run_end is reached only after run_time_loop has returned.
int run_model(Model& m, ui::Ui& ui, Hooks& hooks) {
    const auto setup_start = std::chrono::steady_clock::now();
    const StartUpResult start = start_up(m, ui, hooks);
    switch (start.end) {
        // This branch calls no exit dialogs, so it closes the files and the check listing itself
        // and passes on the status start_up chose.
        case StartUpEnd::stopped:
            m.files.close_all();
            m.input.check.close();
            return start.exit_status;
        case StartUpEnd::exit_dialogs:
            return exit_dialogs(m, ui, EXIT_DATA_ERRORS);
        case StartUpEnd::data_error_exit:
            data_error_exit(m, ui);
            return exit_dialogs(m, ui, EXIT_DATA_ERRORS);
        case StartUpEnd::run:
            break;
    }

    if (!initial_state(m, ui, hooks)) {
        data_error_exit(m, ui);
        return exit_dialogs(m, ui, EXIT_DATA_ERRORS);
    }
    // Comes after initial_state, which zeroes the clock and totals and would wipe values restored
    // before it.
    if (m.input.CONTINUE_SIMULATION == 1 && !restart_reader(m)) {
        return exit_dialogs(m, ui, EXIT_RUN_ERROR);
    }
    // The channel hydrograph report's rows start where this run starts.
    m.channel.HYCHAN_START_TIME = static_cast<float>(m.clock.TIME);
    if (!run_headers_and_start_clock(m, ui)) {  // a data error of the groundwater set-up
        data_error_exit(m, ui);
        return exit_dialogs(m, ui, EXIT_DATA_ERRORS);
    }

    m.driver.STARTUP_WALL_TIME = std::chrono::duration<double>(std::chrono::steady_clock::now() - setup_start).count();
    const LoopEnd end = run_time_loop(m, ui, hooks);
    const auto end_start = std::chrono::steady_clock::now();
    const int status = run_end(m, ui, hooks, end);
    m.driver.RUN_END_WALL_TIME = std::chrono::duration<double>(std::chrono::steady_clock::now() - end_start).count();
    return status;
}

int run_project(const std::filesystem::path& dir, ui::Ui& ui, Hooks& hooks) {
    // The model is destroyed on return; a caller that needs its end state uses run_model.
    auto model = std::make_unique<Model>();
    model->files = records::UnitTable(dir);
    return run_model(*model, ui, hooks);
}

int run_project(const std::filesystem::path& dir, ui::Ui& ui) {
    DefaultHooks hooks(ui);
    return run_project(dir, ui, hooks);
}

}  // namespace rivula::driver
