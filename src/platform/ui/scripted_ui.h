// A user interface for tests: the user's answers and the window messages come
// from a script, everything the run shows is recorded, and time runs on a
// virtual clock, so no test ever waits.
//
// - Dialogs: answers are queued per dialog number and taken in order; a
//   scripted answer lists only the fields it changes. A dialog without a
//   scripted answer takes its unattended answer (unattended_answer in ui.h);
//   when that is the time-out answer the virtual clock moves on by the
//   time-out, as if nobody had touched the dialog.
// - Modeless dialogs: the fields of each one still shown are kept; the
//   user's edits (edit_dialog) are queued per dialog number and put into the
//   fields at the next read of that dialog, one edit per read.
// - Messages: queued, one taken per peek; an empty queue gives `none`.
// - Waits and polling pauses move the virtual clock on and return.
// - Renames are done in the file system (and recorded) unless told to fail.
// - Drawing: every drawing call is recorded and drawn on the window's canvas;
//   a present is recorded (and written as a PNG when told to).
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ui.h"

namespace rivula::ui {

// One dialog shown to the scripted user and the answer the run received.
struct ShownDialog {
    DialogRequest request;
    DialogAnswer answer;
    bool scripted = false;  // the answer came from the script
};

struct StatusText {
    int part = 0;
    std::string text;
};

struct Presented {
    WindowId window = WindowId::main;
    std::string path;
};

struct Rename {
    std::string from;
    std::string to;
};

// The clock values a ScriptedUi reports unless told otherwise:
// 15 June 2024, 14:30:45.250, one hour east of universal time.
inline constexpr DateTimeValues SCRIPTED_DATE_TIME{2024, 6, 15, 60, 14, 30, 45, 250};

class ScriptedUi final : public Ui {
public:
    ScriptedUi() { set_recording(true); }

    // ---- the script
    // Queues the user's answer for the next showing of dialog `number`.
    void answer_dialog(int number, DialogAnswer answer);
    // Queues a window message.
    void push_message(Message message);
    // Queues the user's changes to modeless dialog `number` (only the fields
    // that change), made before the run next reads the dialog.
    void edit_dialog(int number, DialogAnswer changes);
    void set_date_time(const DateTimeValues& values) { date_time_ = values; }
    void set_current_dir(std::string dir) { current_dir_ = std::move(dir); }
    // Makes every later rename fail without touching the file system.
    void fail_renames(bool fail) { fail_renames_ = fail; }
    void set_screen_size(ScreenSize size) { screen_ = size; }
    // Makes every later present write its PNG file (or fail, as told).
    void write_pictures(bool write) { write_pictures_ = write; }
    // Moves the virtual clock on.
    void advance(std::chrono::milliseconds duration) { elapsed_ += duration; }

    // ---- what the run did
    const std::vector<ShownDialog>& dialogs() const { return dialogs_; }
    const std::vector<int>& closed_dialogs() const { return closed_dialogs_; }
    // The dialogs the run read back, in order, with the fields it received.
    const std::vector<ShownDialog>& read_dialogs() const { return read_dialogs_; }
    const std::vector<StatusText>& status_texts() const { return status_texts_; }
    const std::vector<std::string>& text_lines() const { return text_lines_; }
    int text_panel_clears() const { return text_panel_clears_; }
    // Last state set for a menu item; nothing when the run never set it.
    std::optional<bool> menu_item_enabled(int item) const;
    const std::vector<Rename>& renames() const { return renames_; }
    // Every wait that kept something on screen, in order.
    const std::vector<std::chrono::milliseconds>& waits() const { return waits_; }
    const std::vector<DrawCall>& draw_calls() const { return draw_calls_; }
    void clear_draw_calls() { draw_calls_.clear(); }
    const std::vector<Presented>& presented() const { return presented_; }
    // Message kinds enabled and disabled, in order.
    const std::vector<std::pair<MessageKind, bool>>& message_switches() const { return message_switches_; }
    // Virtual time passed since the start.
    std::chrono::milliseconds elapsed() const { return elapsed_; }
    // Messages and dialog answers of the script not yet taken.
    std::size_t pending_messages() const { return messages_.size(); }
    std::size_t pending_answers() const;

    // ---- Ui
    DialogAnswer show_dialog(const DialogRequest& request) override;
    void close_dialog(int number) override;
    std::optional<DialogAnswer> read_dialog(int number) override;
    Message peek_message() override;
    Message wait_message(std::chrono::milliseconds timeout) override;
    void set_menu_item_enabled(int item, bool enabled) override;
    void set_status_text(int part, std::string_view text) override;
    void text_panel_line(std::string_view line) override;
    void clear_text_panel() override;
    void wait(std::chrono::milliseconds duration) override;
    Clock::time_point now() override;
    void sleep_for(std::chrono::milliseconds duration) override;
    bool rename_file(const std::string& from, const std::string& to) override;
    std::string current_dir() override;
    DateTimeValues date_time() override { return date_time_; }
    ScreenSize screen_size() override { return screen_; }
    bool present(WindowId window, const std::string& path) override;
    void enable_messages(MessageKind kind, bool enabled) override;

protected:
    void record(const DrawCall& call) override { draw_calls_.push_back(call); }

private:
    ScreenSize screen_;
    bool write_pictures_ = false;
    std::vector<DrawCall> draw_calls_;
    std::vector<Presented> presented_;
    std::vector<std::pair<MessageKind, bool>> message_switches_;
    std::map<int, std::deque<DialogAnswer>> answers_;
    std::deque<Message> messages_;
    DateTimeValues date_time_ = SCRIPTED_DATE_TIME;
    std::optional<std::string> current_dir_;
    bool fail_renames_ = false;
    std::chrono::milliseconds elapsed_{0};

    std::vector<ShownDialog> dialogs_;
    std::vector<int> closed_dialogs_;
    std::map<int, ShownDialog> on_screen_;             // modeless dialogs still shown
    std::map<int, std::deque<DialogAnswer>> edits_;    // the user's queued changes by dialog
    std::vector<ShownDialog> read_dialogs_;
    std::vector<StatusText> status_texts_;
    std::vector<std::string> text_lines_;
    int text_panel_clears_ = 0;
    std::map<int, bool> menu_items_;
    std::vector<Rename> renames_;
    std::vector<std::chrono::milliseconds> waits_;
};

}  // namespace rivula::ui
