/*
 * Checks the user interface of a run without a user, where nothing may block and each dialog must
 * be answered from its own request. The builders at the top make requests with different ways to
 * an answer: a time-out answer, an explicit unattended answer, a single button or no button.
 * Dialog text is expected on the error stream, status and panel text on the output stream, so the
 * tests pass in two string streams and compare what arrives. The later tests cover file renames,
 * the current folder, the clock and Ctrl-C, whose state belongs to the process and has to be reset
 * around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/headless_ui.h"
#include "testing/project_dir.h"

namespace rivula::ui {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A tick travels as the text "1" or "0". Answers below pass an empty label, because a field is
// matched by its id and the printed label comes from the request.
DialogField check_box(int id, std::string label, bool ticked = false) {
    return DialogField{id, std::move(label), ticked ? "1" : "0", FieldKind::check_box};
}

// The Courant stability dialog as the step control shows it.
DialogRequest stability_dialog() {
    DialogRequest d;
    d.number = 113;
    d.title = "Numerical Stability Problems";
    d.lines = {"Courant stability criteria was exceeded for the following grid element!",
               "Choose one of the following:"};
    // A field without a label is written as its bare value, here "  FLOODPLAIN" with no colon
    // before it.
    d.fields = {DialogField{1002, "", "FLOODPLAIN"},
                DialogField{1008, "Grid element", "1234", FieldKind::integer},
                check_box(1007, "Decrease the minimum timestep by 50% and continue."),
                check_box(1005, "Terminate the simulation and save the results."),
                DialogField{1012, "Minimum Timestep:", "0.010000", FieldKind::real}};
    // A default-built button stands for OK: it answers as BUTTON_OK and is written as "OK".
    d.buttons = {DialogButton{}};
    d.mode = DialogMode::semi_modeless;
    d.timeout = std::chrono::minutes(5);
    // The answer names box 1007 alone. The other four fields must come back with their shown
    // values, so 1005 stays clear and the answer still has five fields.
    d.timeout_answer = DialogAnswer{BUTTON_OK, {check_box(1007, "", true)}};
    return d;
}

// Neither a time-out nor an unattended answer is set, so the single button has to supply the
// answer, and timed_out stays false.
DialogRequest data_error_dialog() {
    DialogRequest d;
    d.number = 102;
    d.title = "Data Input Errors";
    d.lines = {"DATA INPUT ERRORS WERE ENCOUNTERED. PLEASE REVIEW THE 'ERROR.CHK' FILE. IF THE STORM DRAIN IS ON, "
               "PLEASE ALSO REVIEW THE 'STORMDRAIN_ERROR.CHK'."};
    d.buttons = {DialogButton{}};
    return d;
}

// The time-out answer presses OK and names no field, which leaves box 1007 as shown, clear, and so
// means a new run.
DialogRequest continue_dialog() {
    DialogRequest d;
    d.number = 119;
    d.title = "Continue Previous Simulation";
    d.lines = {"You have 60 seconds to click the checkbox  below to continue the previous simulation."};
    d.fields = {check_box(1007, "Continue previous simulation")};
    d.buttons = {DialogButton{}};
    d.mode = DialogMode::semi_modeless;
    d.timeout = seconds(60);
    d.timeout_answer = DialogAnswer{BUTTON_OK, {}};
    return d;
}

// With no button there is nothing to press, and the expected answer is BUTTON_NONE.
DialogRequest loading_dialog() {
    DialogRequest d;
    d.number = 129;
    d.title = "Loading and Formating Data - Please Wait";
    d.lines = {"RIVULA is loading and formatting data.  PLEASE WAIT!"};
    d.mode = DialogMode::modeless;
    return d;
}

// Two buttons, no time-out: only the request's own unattended answer can close it.
DialogRequest two_button_dialog() {
    DialogRequest d;
    d.number = 117;
    d.title = "Choice";
    d.lines = {"Pick one."};
    d.buttons = {DialogButton{1, "OK"}, DialogButton{2, "Cancel"}};
    // Button 2 is chosen so that falling back to the first button would fail the test.
    d.unattended = DialogAnswer{2, {}};
    return d;
}

// A time-out and an explicit unattended answer: the explicit answer wins.
DialogRequest explicit_over_timeout_dialog() {
    DialogRequest d = stability_dialog();
    // This ticks 1005 where the time-out answer ticks 1007, so the boxes that come back show which
    // of the two answers was used.
    d.unattended = DialogAnswer{BUTTON_OK, {check_box(1005, "", true)}};
    return d;
}

// One row of the dialog table: a request and what must come back. The ids in ticked and clear need
// not cover all fields of the dialog; the number of fields is compared separately.
struct DialogCase {
    const char* name;
    DialogRequest request;
    int button;
    std::vector<int> ticked;
    std::vector<int> clear;
    bool timed_out;
    std::vector<std::string> err_lines;  // lines that must appear on the error stream
};

// Splits text at line ends and drops them. A last line without a line end still counts, and empty
// text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(HeadlessUi, AnswersEveryDialogAtOnceWithItsUnattendedAnswer) {
    const std::vector<DialogCase> cases = {
        {"stability dialog: its 5-minute time-out decreases the step", stability_dialog(), BUTTON_OK, {1007}, {1005},
         true,
         {"dialog 113: Numerical Stability Problems",
          "  Courant stability criteria was exceeded for the following grid element!", "  FLOODPLAIN",
          "  Grid element: 1234", "  [ ] Decrease the minimum timestep by 50% and continue.",
          "  Minimum Timestep: 0.010000",
          "  answer: OK, [x] Decrease the minimum timestep by 50% and continue. (time-out answer)"}},
        {"data input errors: only OK", data_error_dialog(), BUTTON_OK, {}, {}, false,
         {"dialog 102: Data Input Errors", "  answer: OK"}},
        {"continue previous run: time-out starts a new run", continue_dialog(), BUTTON_OK, {}, {1007}, true,
         {"  [ ] Continue previous simulation", "  answer: OK (time-out answer)"}},
        {"loading message: no button, nothing to answer", loading_dialog(), BUTTON_NONE, {}, {}, false,
         {"dialog 129: Loading and Formating Data - Please Wait",
          "  RIVULA is loading and formatting data.  PLEASE WAIT!"}},
        {"two buttons: the explicit unattended answer", two_button_dialog(), 2, {}, {}, false, {"  answer: Cancel"}},
        {"explicit answer wins over the time-out answer", explicit_over_timeout_dialog(), BUTTON_OK, {1005}, {1007},
         false, {"  answer: OK, [x] Terminate the simulation and save the results."}},
    };
    // The trace adds the case name to a failure message, which would otherwise not tell which row
    // of the table failed.
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out, err;
        // New streams for each case, so that a line written for an earlier dialog cannot satisfy a
        // later one.
        HeadlessUi ui(out, err);
        const DialogAnswer answer = ui.show_dialog(c.request);
        EXPECT_EQ(answer.button, c.button);
        EXPECT_EQ(answer.timed_out, c.timed_out);
        for (int id : c.ticked) {
            EXPECT_TRUE(answer.checked(id)) << id;
        }
        for (int id : c.clear) {
            // This has to come before the check for a clear box, so that a field that is absent is
            // not taken for one that is clear. A failure here leaves the whole test, and the
            // remaining cases do not run.
            ASSERT_NE(answer.field(id), nullptr) << id;  // every field of the dialog comes back
            EXPECT_FALSE(answer.checked(id)) << id;
        }
        // Together with the id checks this catches fields that an answer adds or loses.
        EXPECT_EQ(answer.fields.size(), c.request.fields.size());
        const std::vector<std::string> written = lines_of(err.str());
        // Lines are searched for in any order here; the next test pins the order and the exact
        // text.
        for (const std::string& line : c.err_lines) {
            EXPECT_NE(std::find(written.begin(), written.end(), line), written.end()) << "missing: " << line;
        }
        for (const std::string& text : c.request.lines) {
            EXPECT_NE(std::find(written.begin(), written.end(), "  " + text), written.end()) << "missing: " << text;
        }
        // Dialog text must not mix with the status and panel rows that go to the output stream.
        EXPECT_EQ(out.str(), "");
    }
}

TEST(HeadlessUi, WritesADialogOneLinePerItem) {
    std::ostringstream out, err;
    HeadlessUi ui(out, err);
    DialogRequest d = data_error_dialog();
    // The second heading is empty but keeps its column, which gives two separators with nothing
    // between them: "Simulation Summary |  | Status".
    d.grid_headings = {"Simulation Summary", "", "Status", "Action"};
    d.grid = {{"Overall volume conservation", "[x]", "Satifactory", "None"}};
    ui.show_dialog(d);
    // Comparing the whole text fixes the order as title, message lines, grid headings, grid rows,
    // answer, and shows that no extra line is written.
    EXPECT_EQ(err.str(),
              "dialog 102: Data Input Errors\n"
              "  DATA INPUT ERRORS WERE ENCOUNTERED. PLEASE REVIEW THE 'ERROR.CHK' FILE. IF THE STORM DRAIN IS ON, "
              "PLEASE ALSO REVIEW THE 'STORMDRAIN_ERROR.CHK'.\n"
              "  Simulation Summary |  | Status | Action\n"
              "  Overall volume conservation | [x] | Satifactory | None\n"
              "  answer: OK\n");
}

// Nobody edits a dialog of a terminal run: read back, it holds what it was
// shown with, until it is taken away. Read-only fields and grid columns are
// marked in its lines.
TEST(HeadlessUi, AModelessDialogReadsBackAsShownAndMarksReadOnlyParts) {
    std::ostringstream out, err;
    HeadlessUi ui(out, err);
    DialogRequest d;
    d.number = 121;
    d.title = "Sediment Size Fraction Distribution";
    d.fields = {DialogField{1017, "Channel Element", "345", FieldKind::integer, true},
                DialogField{1026, "Enter a channel element", "345", FieldKind::integer}};
    d.grid_headings = {"Class", "D50"};
    d.grid = {{"1", "0.354"}};
    // Columns count from 1: the value 1 marks "Class", the first heading, and leaves "D50"
    // unmarked.
    d.grid_read_only_columns = {1};
    d.mode = DialogMode::modeless;
    // A position has no meaning on a stream, and the expected lines below do not mention it.
    d.position = DialogPosition{910, 575};
    // Before the dialog is shown there is nothing to read, which is different from an answer
    // without fields.
    EXPECT_FALSE(ui.read_dialog(121).has_value());
    ui.show_dialog(d);
    const std::optional<DialogAnswer> read = ui.read_dialog(121);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->field(1026)->value, "345");
    // The list is complete: without a button no answer line follows, and the read above has
    // written nothing.
    EXPECT_EQ(lines_of(err.str()),
              (std::vector<std::string>{"dialog 121: Sediment Size Fraction Distribution",
                                        "  Channel Element: 345 (read-only)", "  Enter a channel element: 345",
                                        "  Class (read-only) | D50", "  1 | 0.354"}));
    // Closing ends the dialog's life for reading too, so the next read is empty again.
    ui.close_dialog(121);
    EXPECT_FALSE(ui.read_dialog(121).has_value());
}

TEST(HeadlessUi, StatusAndTextPanelGoToTheOutputStream) {
    std::ostringstream out, err;
    HeadlessUi ui(out, err);
    // The part number 1 chooses a place in a status bar; on a stream the text is written alone.
    ui.set_status_text(1, "/projects/river");
    ui.text_panel_line("   1.000    2.500      0.000100   0.000010");
    // Written text cannot be taken back, so clearing leaves no trace and both rows stay in the
    // output.
    ui.clear_text_panel();
    ui.text_panel_line("   2.000    2.600      0.000200   0.000020");
    EXPECT_EQ(out.str(),
              "/projects/river\n"
              "   1.000    2.500      0.000100   0.000010\n"
              "   2.000    2.600      0.000200   0.000020\n");
    EXPECT_EQ(err.str(), "");
}

TEST(HeadlessUi, NothingWaitsWithoutAUser) {
    std::ostringstream out, err;
    HeadlessUi ui(out, err);
    ui.wait(std::chrono::minutes(10));  // returns at once; a blocking wait would hang the test
    // A real wait would last an hour. The answer must be none at once, as for the peek below.
    EXPECT_EQ(ui.wait_message(std::chrono::hours(1)).kind, MessageKind::none);
    EXPECT_EQ(ui.peek_message().kind, MessageKind::none);
}

TEST(HeadlessUi, RenamesReplacingTheTargetAndReportsFailure) {
    testing::ProjectDir dir;
    dir.write("CONT.BAC", "new\n");
    // The target exists beforehand, so this tests replacing it; a rename that refuses an existing
    // target would leave "old" in place.
    dir.write("CONT.DAT", "old\n");
    HeadlessUi ui;
    EXPECT_TRUE(ui.rename_file(dir.file("CONT.BAC").string(), dir.file("CONT.DAT").string()));
    EXPECT_EQ(dir.read("CONT.DAT"), "new\n");
    EXPECT_FALSE(dir.exists("CONT.BAC"));
    // The source was never written: the call must report failure by its result and must not leave
    // an empty target behind.
    EXPECT_FALSE(ui.rename_file(dir.file("TOLER.BAC").string(), dir.file("TOLER.DAT").string()));
    EXPECT_FALSE(dir.exists("TOLER.DAT"));
}

TEST(HeadlessUi, ReportsTheCurrentFolder) {
    testing::ProjectDir dir;
    // Declared after dir and therefore destroyed before it, so the folder change does not outlast
    // the directory object.
    testing::CurrentDir in(dir.path());
    HeadlessUi ui;
    // Compares the folders themselves and not their spelling, so a temporary folder reached
    // through a symbolic link also passes.
    EXPECT_EQ(std::filesystem::equivalent(ui.current_dir(), dir.path()), true);
}

TEST(HeadlessUi, DateAndTimeComeInTheirRanges) {
    HeadlessUi ui;
    // The values come from the real clock, so the test can check ranges but no exact time.
    const DateTimeValues v = ui.date_time();
    EXPECT_GE(v.year, 2020);
    EXPECT_GE(v.month, 1);
    EXPECT_LE(v.month, 12);
    EXPECT_GE(v.day, 1);
    EXPECT_LE(v.day, 31);
    EXPECT_GE(v.hour, 0);
    EXPECT_LE(v.hour, 23);
    EXPECT_GE(v.minute, 0);
    EXPECT_LE(v.minute, 59);
    EXPECT_GE(v.second, 0);
    EXPECT_LE(v.second, 59);
    EXPECT_GE(v.millisecond, 0);
    EXPECT_LE(v.millisecond, 999);
    // Offsets are minutes on either side of UTC, hence the absolute value; the limit is 14 hours,
    // or 840 minutes.
    EXPECT_LE(std::abs(v.utc_offset_minutes), 14 * 60);
}

// Ctrl-C: the handler and its flag belong to the process, so each test leaves
// them as it found them.
class Interrupt : public ::testing::Test {
protected:
    // Clearing comes first so that a Ctrl-C left over from earlier code does not count as the
    // first one of this test.
    void SetUp() override {
        clear_interrupt();
        install_interrupt_handler();
    }
    // The handler goes first: after that nothing can set the flag again, and clearing it leaves it
    // clear for the next test.
    void TearDown() override {
        remove_interrupt_handler();
        clear_interrupt();
    }
};

TEST_F(Interrupt, FirstCtrlCIsOneCloseRequest) {
    std::ostringstream out, err;
    HeadlessUi ui(out, err);
    EXPECT_EQ(ui.peek_message().kind, MessageKind::none);
    // raise returns after the handler has run in this thread, so the next peek already sees the
    // request and needs no delay.
    std::raise(SIGINT);
    EXPECT_EQ(ui.peek_message().kind, MessageKind::close_request);
    // The first peek has used up the request. One Ctrl-C must not be reported twice, neither by a
    // peek nor by a wait.
    EXPECT_EQ(ui.peek_message().kind, MessageKind::none);
    EXPECT_EQ(ui.wait_message(seconds(1)).kind, MessageKind::none);
}

TEST_F(Interrupt, CloseRequestEndsAPollingWait) {
    std::ostringstream out, err;
    HeadlessUi ui(out, err);
    std::raise(SIGINT);
    // The condition never holds and the limit is an hour, so the request raised beforehand is what
    // has to end this wait.
    EXPECT_EQ(wait_until(ui, [] { return false; }, std::chrono::hours(1)), WaitResult::close_requested);
}

TEST_F(Interrupt, ANewRunHearsCtrlCAgainAfterClearing) {
    std::ostringstream out, err;
    HeadlessUi ui(out, err);
    std::raise(SIGINT);
    EXPECT_EQ(ui.peek_message().kind, MessageKind::close_request);
    // Reading the request does not replace this call: clearing makes the next Ctrl-C a first one
    // again, whereas a second one without clearing ends the process, as the death test below
    // shows.
    clear_interrupt();
    std::raise(SIGINT);
    EXPECT_EQ(ui.peek_message().kind, MessageKind::close_request);
}

// This test needs no fixture: the handler is installed and the signals raised in a child process,
// and the parent's state stays as it was.
TEST(InterruptDeathTest, SecondCtrlCEndsTheProcessWithStatus3) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes if the child ends with EXIT_INTERRUPTED and its error stream contains "interrupted
    // again". If the second signal did not end it, the exit status would be 0 and the test would
    // fail.
    EXPECT_EXIT(
        {
            clear_interrupt();
            install_interrupt_handler();
            std::raise(SIGINT);
            std::raise(SIGINT);
            std::exit(0);  // not reached
        },
        ::testing::ExitedWithCode(EXIT_INTERRUPTED), "interrupted again");
}

}  // namespace
}  // namespace rivula::ui
