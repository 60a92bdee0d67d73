// The user interface of a terminal run.
#include "platform/ui/headless_ui.h"

#include <algorithm>

#include "platform/ui/png_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

namespace rivula::ui {

namespace {

// A check box shows as ticked only for the value "1". Other fields get a colon after the label
// unless it already ends in one, so "Depth" and "Depth:" both give "Depth: 5". An empty label
// returns early because back() needs a character.
std::string field_text(const DialogField& field) {
    const std::string state = field.read_only ? " (read-only)" : "";
    if (field.kind == FieldKind::check_box) {
        return (field.value == "1" ? "[x] " : "[ ] ") + field.label + state;
    }
    if (field.label.empty()) {
        return field.value + state;
    }
    const bool has_colon = field.label.back() == ':';
    return field.label + (has_colon ? " " : ": ") + field.value + state;
}

std::string joined(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            line += " | ";
        }
        line += cells[i];
    }
    return line;
}

// Falls back to the number, as in "button 7", when the request lists no button with that id.
std::string button_label(const DialogRequest& request, int id) {
    for (const DialogButton& button : request.buttons) {
        if (button.id == id) {
            return button.label;
        }
    }
    return "button " + std::to_string(id);
}

}  // namespace

// Lists the dialog as shown, then one answer line if there is a button or a changed field to
// report. With neither, no answer line is written, even for a timed-out answer.
std::vector<std::string> dialog_lines(const DialogRequest& request, const DialogAnswer& answer) {
    std::vector<std::string> lines;
    std::string head = "dialog " + std::to_string(request.number);
    if (!request.title.empty()) {
        head += ": " + request.title;
    }
    lines.push_back(head);
    for (const std::string& text : request.lines) {
        lines.push_back("  " + text);
    }
    for (const DialogField& field : request.fields) {
        lines.push_back("  " + field_text(field));
    }
    if (!request.grid_headings.empty()) {
        std::vector<std::string> headings = request.grid_headings;
        for (const int column : request.grid_read_only_columns) {
            // Columns count from 1, and those outside the headings are ignored. The test against 1
            // comes first because a negative number would become huge in the cast.
            if (column >= 1 && static_cast<std::size_t>(column) <= headings.size()) {
                headings[static_cast<std::size_t>(column) - 1] += " (read-only)";
            }
        }
        lines.push_back("  " + joined(headings));
    }
    for (const std::vector<std::string>& row : request.grid) {
        lines.push_back("  " + joined(row));
    }

    // The answer: the button and every field whose value it changed.
    std::string choice;
    if (answer.button != BUTTON_NONE) {
        choice = button_label(request, answer.button);
    }
    for (const DialogField& field : answer.fields) {
        const auto shown = std::find_if(request.fields.begin(), request.fields.end(),
                                        [&field](const DialogField& f) { return f.id == field.id; });
        // Fields are matched by id, not by position; one that the request does not hold is listed
        // as well.
        if (shown != request.fields.end() && shown->value == field.value) {
            continue;
        }
        choice += (choice.empty() ? "" : ", ") + field_text(field);
    }
    if (!choice.empty()) {
        lines.push_back("  answer: " + choice + (answer.timed_out ? " (time-out answer)" : ""));
    }
    return lines;
}

// Both streams are kept as references, so they must outlive this object.
HeadlessUi::HeadlessUi(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

// The answer is computed before anything is written, so the log can show both together. For a
// modeless dialog it is also stored under the dialog's number for read_dialog; showing that number
// again replaces it.
DialogAnswer HeadlessUi::show_dialog(const DialogRequest& request) {
    DialogAnswer answer = unattended_answer(request);
    for (const std::string& line : dialog_lines(request, answer)) {
        err_ << line << '\n';
    }
    err_.flush();
    if (request.mode == DialogMode::modeless) {
        shown_[request.number] = answer;
    }
    return answer;
}

void HeadlessUi::close_dialog(int number) {
    shown_.erase(number);
}

// Gives a copy of the stored answer, or nothing for a number that was not shown as modeless or has
// been closed since.
std::optional<DialogAnswer> HeadlessUi::read_dialog(int number) {
    const auto it = shown_.find(number);
    if (it == shown_.end()) return std::nullopt;
    return it->second;
}

Message HeadlessUi::peek_message() {
    return take_interrupt() ? Message{MessageKind::close_request} : Message{};
}

Message HeadlessUi::wait_message(std::chrono::milliseconds) {
    // No user can send a message to a terminal run: waiting would only block.
    return peek_message();
}

void HeadlessUi::set_menu_item_enabled(int, bool) {}

void HeadlessUi::set_status_text(int, std::string_view text) {
    out_ << text << '\n' << std::flush;
}

void HeadlessUi::text_panel_line(std::string_view line) {
    out_ << line << '\n' << std::flush;
}

// Lines already written to the output stream cannot be taken back.
void HeadlessUi::clear_text_panel() {}

// A window without a canvas counts as success, so false means that write_png failed. The path is
// announced only after a successful write, so a failed first attempt leaves the message for a
// later one.
bool HeadlessUi::present(WindowId window, const std::string& path) {
    const Canvas* picture = canvas(window);
    if (picture == nullptr) return true;
    if (!write_png(*picture, path)) return false;
    if (std::find(announced_.begin(), announced_.end(), path) == announced_.end()) {
        announced_.push_back(path);
        out_ << "The run-time display is drawn into " << path << '\n' << std::flush;
    }
    return true;
}

void HeadlessUi::wait(std::chrono::milliseconds) {}

Ui::Clock::time_point HeadlessUi::now() {
    return Clock::now();
}

void HeadlessUi::sleep_for(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

bool HeadlessUi::rename_file(const std::string& from, const std::string& to) {
    return rename_path(from, to);
}

std::string HeadlessUi::current_dir() {
    std::error_code error;
    // The error_code overload reports a failure without throwing; "." then still names the current
    // directory in relative form.
    const std::filesystem::path dir = std::filesystem::current_path(error);
    return error ? std::string(".") : dir.string();
}

DateTimeValues HeadlessUi::date_time() {
    return system_date_time();
}

}  // namespace rivula::ui
