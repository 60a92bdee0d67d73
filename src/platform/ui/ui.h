// The user interface of a run: dialogs, window messages, the menu, the status
// bar, the text panel, timed waits, and the few operating-system services the
// simulation asks of its windowing kit (file rename, current folder, date and
// time).
//
// The simulation code talks to one `Ui`. Two implementations exist:
// - `HeadlessUi` (headless_ui.h), the default: a terminal run. Dialogs are
//   written to standard error and answered at once with their unattended
//   answer; the status bar and the text panel go to standard output; Ctrl-C is
//   the window's close request. Nothing ever blocks.
// - `ScriptedUi` (scripted_ui.h), for tests: answers and messages come from a
//   script, everything shown is recorded, time runs on a virtual clock.
//
// Drawing: every window of the run-time display (the main window, the zoom
// view, the hydrograph plot) is an off-screen canvas (canvas.h) held by the
// Ui. Drawing calls go to the selected window; a window that is not open
// takes them and draws nothing. present() shows a window's picture: the
// terminal run writes it as a PNG file, the scripted run records it. Every
// drawing call is recorded when recording is on (ScriptedUi).
//
// A dialog is shown as one call: the caller describes it in a DialogRequest
// (its resource number, title, texts, fields, buttons, time-out and the answer
// an unattended run takes) and receives a DialogAnswer (the button that closed
// it and the field values at that moment). A dialog that stays on screen while
// the run goes on (modeless) is taken away with close_dialog.
//
// Every call belongs to the main thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/plot.h"

namespace rivula::ui {

// ---------------------------------------------------------------- dialogs

inline constexpr int BUTTON_NONE = 0;  // the dialog was not closed by a button (modeless, or no buttons)
inline constexpr int BUTTON_OK = 1;    // push button 1 is "OK" in every dialog that has one

enum class FieldKind {
    text,       // a text field or a static text with a value
    integer,    // an integer field
    real,       // a real field, value already formatted by the caller
    check_box,  // value "1" ticked, "0" clear
    radio,      // a radio group, value the number of the chosen button
};

struct DialogField {
    int id = 0;              // control number
    std::string label;       // the text beside the field
    std::string value;       // the field's content (see FieldKind)
    FieldKind kind = FieldKind::text;
    bool read_only = false;  // shown, the user cannot change it
};

struct DialogButton {
    int id = BUTTON_OK;      // control number of the push button
    std::string label = "OK";
};

enum class DialogMode {
    modal,          // the call returns when the user closes the dialog
    modeless,       // shown, the run goes on at once; taken away by close_dialog
    semi_modeless,  // shown while the caller waits for a button or a time-out
};

// Where a dialog is shown, in screen pixels from the top left corner.
struct DialogPosition {
    int x = 0;
    int y = 0;
};

struct DialogAnswer {
    int button = BUTTON_NONE;         // control number of the button that closed the dialog
    std::vector<DialogField> fields;  // field values; in a request's answers only the fields that change
    bool timed_out = false;           // the time-out answer was taken

    // Value of a field, or nothing when the answer does not hold it.
    const DialogField* field(int id) const;
    // True when the field is a ticked check box ("1").
    bool checked(int id) const;
};

struct DialogRequest {
    int number = 0;                             // resource number, 101..129
    std::string title;                          // caption
    std::vector<std::string> lines;             // static texts, in order
    std::vector<DialogField> fields;            // fields with their values as shown
    std::vector<std::string> grid_headings;     // a grid control's column headings (empty: no grid)
    std::vector<std::vector<std::string>> grid; // its rows, one text per column
    std::vector<DialogButton> buttons;          // push buttons
    DialogMode mode = DialogMode::modal;
    std::optional<std::chrono::seconds> timeout;  // closes by itself after this time
    DialogAnswer timeout_answer;                // what the time-out yields (only fields that change)
    std::optional<DialogAnswer> unattended;     // the answer an unattended run takes, when it is neither
                                                // the time-out answer nor the only button
    std::vector<int> grid_read_only_columns;    // grid columns (1-based) the user cannot change
    std::optional<DialogPosition> position;     // screen position of a dialog; nothing: centred
};

// The answer a run without a user takes, in this order: the request's
// unattended answer; the time-out answer when the dialog has a time-out; the
// only button when it has one; no button otherwise (several buttons and
// nothing given: the first button). The returned fields are all fields of the
// request, with the chosen answer's values put in.
DialogAnswer unattended_answer(const DialogRequest& request);

// ---------------------------------------------------------------- messages

enum class MessageKind {
    none,           // the queue was empty
    close_request,  // the main window was closed (Ctrl-C in a terminal run)
    menu_command,   // a menu item was chosen; `item` holds its identifier
    expose,         // the window must be drawn again
    resize,         // the window changed its size
    mouse_down,     // a mouse button was pressed at (x, y)
    mouse_up,       // a mouse button was released at (x, y)
    mouse_move,     // the mouse moved to (x, y)
    other,          // anything else (keys): ignored by the run
};

struct Message {
    MessageKind kind = MessageKind::none;
    int item = 0;  // menu item identifier for menu_command
    double x = 0.0;  // mouse position in the units of the window (mouse messages)
    double y = 0.0;

    friend bool operator==(const Message&, const Message&) = default;
};

// Menu 30001 of the main window.
inline constexpr int MENU_ZOOM = 40001;
inline constexpr int MENU_EXIT = 40002;
inline constexpr int MENU_PAUSE = 40003;
inline constexpr int MENU_CLOSE_ZOOM = 40004;

// ---------------------------------------------------------------- date and time

// The eight values of the system clock the run takes at start-up.
struct DateTimeValues {
    int year = 0;
    int month = 0;               // 1..12
    int day = 0;                 // 1..31
    int utc_offset_minutes = 0;  // local time minus universal time
    int hour = 0;                // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    friend bool operator==(const DateTimeValues&, const DateTimeValues&) = default;
};

// ---------------------------------------------------------------- windows and drawing

enum class WindowId { main = 0, zoom = 1, hydrograph = 2 };
inline constexpr int WINDOW_COUNT = 3;

struct ScreenSize {
    int width = 1920;   // pixels
    int height = 1080;
};

// One drawing call as recorded: the window it went to, its name, its numbers
// and its text.
struct DrawCall {
    WindowId window = WindowId::main;
    std::string op;            // "open", "close", "colour", "line", "polygon", "text", ...
    std::vector<double> args;  // the call's numbers in order (polygon: x1, y1, x2, y2, ...)
    std::string text;          // title or text drawn
};

// ---------------------------------------------------------------- the interface

class Ui {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~Ui() = default;

    // Shows a dialog and returns how it was closed. A modeless dialog returns
    // at once (with no button) and stays shown until close_dialog.
    virtual DialogAnswer show_dialog(const DialogRequest& request) = 0;
    // Hides and unloads a dialog shown earlier; nothing when it is not shown.
    virtual void close_dialog(int number) = 0;
    // The fields of a modeless dialog that is still shown, with the values
    // they hold now (the user may have changed them since it was shown);
    // nothing when the dialog is not shown.
    virtual std::optional<DialogAnswer> read_dialog(int number) = 0;

    // Takes one message from the window's queue without waiting.
    virtual Message peek_message() = 0;
    // Takes one message, waiting at most `timeout` for it.
    virtual Message wait_message(std::chrono::milliseconds timeout) = 0;

    // Enables or greys out a command of the main window's menu.
    virtual void set_menu_item_enabled(int item, bool enabled) = 0;

    // Text of one part (1, 2) of the main window's status bar.
    virtual void set_status_text(int part, std::string_view text) = 0;
    // One line of the text panel (display mode 0); clear_text_panel empties it.
    virtual void text_panel_line(std::string_view line) = 0;
    virtual void clear_text_panel() = 0;

    // Keeps what is shown on screen for a while (a message shown for a fixed
    // time). Messages arriving meanwhile stay in the queue.
    virtual void wait(std::chrono::milliseconds duration) = 0;

    // The clock of polling loops and time-outs (steady: never jumps, no midnight).
    virtual Clock::time_point now() = 0;
    // The pause between two looks of a polling loop.
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;

    // Renames a file (replacing an existing target); false when it failed.
    virtual bool rename_file(const std::string& from, const std::string& to) = 0;
    // The current folder, as an absolute path.
    virtual std::string current_dir() = 0;
    // Local date and time of the system clock.
    virtual DateTimeValues date_time() = 0;

    // ---- windows and drawing (ui_drawing.cpp)
    // The size of the screen the windows are sized from (a nominal 1920 x 1080).
    virtual ScreenSize screen_size() { return {}; }
    // Shows the picture of a window: writes it to `path` (terminal run) or
    // records it (scripted run). False when the picture could not be written.
    virtual bool present(WindowId window, const std::string& path);
    // Lets mouse messages of a kind through (or stops them).
    virtual void enable_messages(MessageKind kind, bool enabled);
    // The mouse cursor's shape (none on a terminal).
    virtual void set_cursor_shape(int shape);

    void open_window(WindowId window, int width, int height, std::string_view title);
    void close_window(WindowId window);
    bool window_open(WindowId window) const;
    // The window that receives drawing.
    void select_window(WindowId window);
    WindowId selected_window() const { return selected_; }
    // The canvas of a window; nothing when it is not open.
    const Canvas* canvas(WindowId window) const;

    // Drawing on the selected window (canvas.h tells the units).
    void set_area(double x_from, double y_from, double x_to, double y_to);
    void set_units(double x_from, double y_from, double x_to, double y_to);
    void clear_area();
    void set_colour(int colour);
    void set_line_width(int width);
    void set_line_type(int type);
    void set_fill_solid(bool solid);
    void move_to(double x, double y);
    void line_to(double x, double y);
    void line(double x1, double y1, double x2, double y2);
    void rectangle(double x1, double y1, double x2, double y2);
    void polygon(std::span<const double> x, std::span<const double> y);
    void point(double x, double y);
    void set_char_size(double width, double height);
    void set_justify(Justify justify);
    void text(double x, double y, std::string_view text);
    // The selected window's picture, to be put back later (the rubber band).
    std::vector<std::uint8_t> snapshot() const;
    void restore(const std::vector<std::uint8_t>& picture);

    // Presentation graphics on the selected window (plot.h).
    void plot_axes(const PlotFrame& frame);
    void plot_scale(const PlotFrame& frame, PlotAxis axis);
    void plot_title(const PlotFrame& frame, std::string_view text);
    void plot_x_label(const PlotFrame& frame, std::string_view text);
    void plot_y_label(const PlotFrame& frame, PlotAxis axis, std::string_view text);
    void plot_series(const PlotFrame& frame, std::span<const float> x, std::span<const float> y, std::size_t count);

protected:
    // Turns the recording of drawing calls on (ScriptedUi).
    void set_recording(bool on) { recording_ = on; }
    // Receives every drawing call while recording is on.
    virtual void record(const DrawCall& call);

private:
    Canvas* selected_canvas();
    void note(std::string op, std::initializer_list<double> args, std::string_view text = {});

    std::array<std::unique_ptr<Canvas>, WINDOW_COUNT> windows_;
    WindowId selected_ = WindowId::main;
    bool recording_ = false;
};

// ---------------------------------------------------------------- polling with a time-out

enum class WaitResult {
    done,            // the condition became true
    timed_out,       // the time-out passed first
    close_requested, // a close request arrived first
};

// Polls until `done` returns true, looking at the message queue on every
// pass, and never longer than `timeout` on the Ui's clock. A close request
// ends the wait (the caller then ends the run in order); other messages that
// arrive meanwhile are dropped. `done` is asked once before any pause, so a
// condition that already holds returns at once.
WaitResult wait_until(Ui& ui, const std::function<bool()>& done, std::chrono::milliseconds timeout,
                      std::chrono::milliseconds poll_interval = std::chrono::milliseconds(100));

// ---------------------------------------------------------------- Ctrl-C

// Exit status of a run the user interrupted.
inline constexpr int EXIT_INTERRUPTED = 3;

// Installs the handler of a terminal run for SIGINT (Ctrl-C), SIGTERM (a
// polite kill, a shutdown) and SIGHUP (the terminal closed): the first signal
// is handed to the run once, as a close request of HeadlessUi::peek_message,
// so the run ends in order with its end-of-run reports; a second one ends the
// process at once with status EXIT_INTERRUPTED.
void install_interrupt_handler();
// Puts the default actions back.
void remove_interrupt_handler();
// True once, for the first Ctrl-C received since the handler was installed.
bool take_interrupt();
// Forgets the Ctrl-C received so far (a new run in the same process).
void clear_interrupt();

// Renames a file in the file system (std::filesystem::rename); false when it failed.
bool rename_path(const std::string& from, const std::string& to);
// Local date and time of the system clock.
DateTimeValues system_date_time();

}  // namespace rivula::ui
