// The user interface of a terminal run (the default).
//
// - A dialog's title, texts, fields and grid rows are written to the error
//   stream, one line each, followed by the answer, and the dialog is answered
//   at once with its unattended answer (unattended_answer in ui.h). Nobody
//   edits a modeless dialog: reading it back gives the values it was shown with.
// - The status bar and the text panel go to the output stream, one line each.
// - The message queue holds nothing but the close request that the first
//   Ctrl-C makes (install_interrupt_handler in ui.h).
// - Waits that only keep something on screen return at once; polling loops
//   pause for real, bounded by their time-outs.
// - A window's picture is written as a PNG file at each present; the name of
//   each file is printed once, when it is first written.
#pragma once

#include <iostream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace rivula::ui {

class HeadlessUi final : public Ui {
public:
    explicit HeadlessUi(std::ostream& out = std::cout, std::ostream& err = std::cerr);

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
    DateTimeValues date_time() override;

    bool present(WindowId window, const std::string& path) override;

private:
    std::vector<std::string> announced_;  // picture files named on the output stream
    std::map<int, DialogAnswer> shown_;   // modeless dialogs on screen: their fields as shown
    std::ostream& out_;
    std::ostream& err_;
};

// The lines a terminal run writes for a dialog and the answer it took.
std::vector<std::string> dialog_lines(const DialogRequest& request, const DialogAnswer& answer);

}  // namespace rivula::ui
