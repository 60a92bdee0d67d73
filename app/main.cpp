// rivula: runs the flood-routing project in the current folder.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "platform/ui/headless_ui.h"

namespace {

using rivula::driver::EXIT_DATA_ERRORS;

void print_help() {
    std::puts("usage: rivula            run the project in the current folder\n"
              "       rivula --version  print the version\n"
              "       rivula --help     print this text\n"
              "The project folder holds CONT.DAT, TOLER.DAT, the grid files and the component files.");
}

// Threads that wait at the end of a parallel pass sleep instead of spinning,
// unless the user chose otherwise in OMP_WAIT_POLICY: a time step runs several
// short passes, and spinning threads take the cores from the working ones on a
// machine busy with other work. The parallel runtime reads the policy when it
// is loaded, before main, so the program starts itself again with the policy
// set (once: the second start finds it set). Should that fail, the run goes on
// as it is. The policy changes how threads wait, never a result.
void prefer_passive_waiting(char** argv) {
    if (std::getenv("OMP_WAIT_POLICY") != nullptr) return;
    if (setenv("OMP_WAIT_POLICY", "passive", 1) != 0) return;
    execv("/proc/self/exe", argv);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("rivula %s\n", RIVULA_VERSION);
            return 0;
        }
        print_help();
        return std::strcmp(argv[1], "--help") == 0 ? 0 : EXIT_DATA_ERRORS;
    }
    prefer_passive_waiting(argv);
    // The run works on the current folder; Ctrl-C ends it in order (status 3).
    rivula::ui::HeadlessUi ui;
    rivula::ui::install_interrupt_handler();
    // The display routines reach the Ui through the hooks.
    rivula::driver::DefaultHooks hooks(ui);
    const int status = rivula::driver::run_project(".", ui, hooks);
    rivula::ui::remove_interrupt_handler();
    return status;
}
