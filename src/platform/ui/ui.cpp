// Parts of the user interface shared by every implementation: the unattended
// answer of a dialog, polling with a time-out, the Ctrl-C handler, and the
// operating-system services.
#include "platform/ui/ui.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace rivula::ui {

// ---------------------------------------------------------------- dialogs

const DialogField* DialogAnswer::field(int id) const {
    const auto it = std::find_if(fields.begin(), fields.end(), [id](const DialogField& f) { return f.id == id; });
    return it == fields.end() ? nullptr : &*it;
}

bool DialogAnswer::checked(int id) const {
    const DialogField* f = field(id);
    return f != nullptr && f->value == "1";
}

namespace {

// The request's fields with the values of `changes` put in (by control number).
std::vector<DialogField> merged_fields(const std::vector<DialogField>& shown, const std::vector<DialogField>& changes) {
    std::vector<DialogField> fields = shown;
    for (const DialogField& change : changes) {
        const auto it = std::find_if(fields.begin(), fields.end(),
                                     [&change](const DialogField& f) { return f.id == change.id; });
        if (it == fields.end()) {
            fields.push_back(change);
        } else {
            it->value = change.value;
        }
    }
    return fields;
}

}  // namespace

DialogAnswer unattended_answer(const DialogRequest& request) {
    DialogAnswer chosen;
    if (request.unattended) {
        chosen = *request.unattended;
    } else if (request.timeout) {
        chosen = request.timeout_answer;
        chosen.timed_out = true;
    } else if (!request.buttons.empty()) {
        chosen.button = request.buttons.front().id;
    }
    chosen.fields = merged_fields(request.fields, chosen.fields);
    return chosen;
}

// ---------------------------------------------------------------- polling

WaitResult wait_until(Ui& ui, const std::function<bool()>& done, std::chrono::milliseconds timeout,
                      std::chrono::milliseconds poll_interval) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const auto start = ui.now();
    const milliseconds pause = std::max(poll_interval, milliseconds(1));
    for (;;) {
        if (ui.peek_message().kind == MessageKind::close_request) {
            return WaitResult::close_requested;
        }
        if (done()) {
            return WaitResult::done;
        }
        const auto elapsed = duration_cast<milliseconds>(ui.now() - start);
        if (elapsed >= timeout) {
            return WaitResult::timed_out;
        }
        ui.sleep_for(std::min(pause, timeout - elapsed));
    }
}

// ---------------------------------------------------------------- Ctrl-C

namespace {

// Signals reach the whole process, so the count of Ctrl-C presses is the one
// piece of process-wide state of the program. Lock-free atomics are safe to
// touch from a signal handler.
std::atomic<int> interrupts_received{0};
std::atomic<bool> interrupt_delivered{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The signals that ask the run to end in order.
constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void write_stderr(const char* text, std::size_t length) {
    // write() is async-signal-safe; a failed write changes nothing here.
    const ssize_t written = ::write(STDERR_FILENO, text, length);
    (void)written;
}

void on_interrupt(int) {
    if (interrupts_received.fetch_add(1) >= 1) {
        static constexpr char text[] = "\nrivula: interrupted again, stopping at once\n";
        write_stderr(text, sizeof text - 1);
        ::_exit(EXIT_INTERRUPTED);
    }
    static constexpr char text[] =
        "\nrivula: interrupted, ending the run and writing the reports (Ctrl-C again stops at once)\n";
    write_stderr(text, sizeof text - 1);
}

}  // namespace

void install_interrupt_handler() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : INTERRUPT_SIGNALS) ::sigaction(signal, &action, nullptr);
}

void remove_interrupt_handler() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : INTERRUPT_SIGNALS) ::sigaction(signal, &action, nullptr);
}

bool take_interrupt() {
    if (interrupts_received.load() == 0) {
        return false;
    }
    return !interrupt_delivered.exchange(true);
}

void clear_interrupt() {
    interrupt_delivered.store(false);
    interrupts_received.store(0);
}

// ---------------------------------------------------------------- operating system

bool rename_path(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return !error;
}

DateTimeValues system_date_time() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto since_epoch_ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(since_epoch_ms / 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    DateTimeValues values;
    values.year = local.tm_year + 1900;
    values.month = local.tm_mon + 1;
    values.day = local.tm_mday;
    values.utc_offset_minutes = static_cast<int>(local.tm_gmtoff / 60);
    values.hour = local.tm_hour;
    values.minute = local.tm_min;
    values.second = std::min(local.tm_sec, 59);  // a leap second shows as :59
    values.millisecond = static_cast<int>(since_epoch_ms % 1000);
    return values;
}

}  // namespace rivula::ui
