// A scripted user interface for tests.
#include "platform/ui/scripted_ui.h"

#include "platform/ui/png_file.h"

#include <filesystem>
#include <system_error>

namespace rivula::ui {

void ScriptedUi::answer_dialog(int number, DialogAnswer answer) {
    answers_[number].push_back(std::move(answer));
}

void ScriptedUi::push_message(Message message) {
    messages_.push_back(message);
}

void ScriptedUi::edit_dialog(int number, DialogAnswer changes) {
    edits_[number].push_back(std::move(changes));
}

std::optional<bool> ScriptedUi::menu_item_enabled(int item) const {
    const auto it = menu_items_.find(item);
    if (it == menu_items_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::size_t ScriptedUi::pending_answers() const {
    std::size_t count = 0;
    for (const auto& [number, queue] : answers_) {
        count += queue.size();
    }
    return count;
}

DialogAnswer ScriptedUi::show_dialog(const DialogRequest& request) {
    ShownDialog shown;
    shown.request = request;
    auto queue = answers_.find(request.number);
    if (queue != answers_.end() && !queue->second.empty()) {
        // The scripted answer stands in for the request's own unattended answer.
        DialogRequest answered = request;
        answered.unattended = std::move(queue->second.front());
        queue->second.pop_front();
        shown.answer = unattended_answer(answered);
        shown.scripted = true;
    } else {
        shown.answer = unattended_answer(request);
    }
    if (shown.answer.timed_out && request.timeout) {
        elapsed_ += *request.timeout;  // nobody answered: the dialog stood for its time-out
    }
    dialogs_.push_back(shown);
    if (request.mode == DialogMode::modeless) {
        on_screen_[request.number] = shown;
    }
    return shown.answer;
}

void ScriptedUi::close_dialog(int number) {
    closed_dialogs_.push_back(number);
    on_screen_.erase(number);
}

std::optional<DialogAnswer> ScriptedUi::read_dialog(int number) {
    const auto shown = on_screen_.find(number);
    if (shown == on_screen_.end()) return std::nullopt;
    DialogAnswer& now = shown->second.answer;
    auto queue = edits_.find(number);
    if (queue != edits_.end() && !queue->second.empty()) {
        // The user's changes stay in the dialog until the run puts new values
        // in; a read-only field (or one the dialog lacks) takes none.
        for (const DialogField& change : queue->second.front().fields) {
            for (DialogField& field : now.fields) {
                if (field.id == change.id && !field.read_only) field.value = change.value;
            }
        }
        queue->second.pop_front();
        shown->second.scripted = true;
    }
    read_dialogs_.push_back(shown->second);
    return now;
}

Message ScriptedUi::peek_message() {
    if (messages_.empty()) {
        return Message{};
    }
    const Message message = messages_.front();
    messages_.pop_front();
    return message;
}

Message ScriptedUi::wait_message(std::chrono::milliseconds timeout) {
    if (messages_.empty()) {
        elapsed_ += timeout;
    }
    return peek_message();
}

void ScriptedUi::set_menu_item_enabled(int item, bool enabled) {
    menu_items_[item] = enabled;
}

void ScriptedUi::set_status_text(int part, std::string_view text) {
    status_texts_.push_back(StatusText{part, std::string(text)});
}

void ScriptedUi::text_panel_line(std::string_view line) {
    text_lines_.emplace_back(line);
}

void ScriptedUi::clear_text_panel() {
    ++text_panel_clears_;
}

void ScriptedUi::wait(std::chrono::milliseconds duration) {
    waits_.push_back(duration);
    elapsed_ += duration;
}

Ui::Clock::time_point ScriptedUi::now() {
    return Clock::time_point{} + elapsed_;
}

void ScriptedUi::sleep_for(std::chrono::milliseconds duration) {
    elapsed_ += duration;
}

bool ScriptedUi::rename_file(const std::string& from, const std::string& to) {
    renames_.push_back(Rename{from, to});
    return !fail_renames_ && rename_path(from, to);
}

std::string ScriptedUi::current_dir() {
    if (current_dir_) {
        return *current_dir_;
    }
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::current_path(error);
    return error ? std::string(".") : dir.string();
}

bool ScriptedUi::present(WindowId window, const std::string& path) {
    presented_.push_back({window, path});
    const Canvas* picture = canvas(window);
    if (!write_pictures_ || picture == nullptr) return true;
    return write_png(*picture, path);
}

void ScriptedUi::enable_messages(MessageKind kind, bool enabled) { message_switches_.emplace_back(kind, enabled); }

}  // namespace rivula::ui
