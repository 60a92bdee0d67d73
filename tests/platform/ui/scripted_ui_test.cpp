/*
 * Checks the user interface double that other tests drive by script, and the wait_until loop on
 * top of it. A test queues answers, edits and messages beforehand, lets the code under test call
 * the interface, and then reads the records of what was shown, waited for or renamed. Time is
 * virtual: waits and time-outs add to elapsed() and do not sleep, so a test can cover hours at
 * once and compare durations exactly.
 */
#include <gtest/gtest.h>

#include "platform/ui/scripted_ui.h"
#include "testing/project_dir.h"

namespace rivula::ui {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

DialogField check_box(int id, bool ticked) {
    return DialogField{id, "", ticked ? "1" : "0", FieldKind::check_box};
}

// The element number goes into field 1008, so that two showings of dialog 113 can be told apart in
// the answers and in the record.
DialogRequest stability_dialog(int element) {
    DialogRequest d;
    d.number = 113;
    d.title = "Numerical Stability Problems";
    d.fields = {DialogField{1008, "", std::to_string(element), FieldKind::integer}, check_box(1007, false),
                check_box(1005, false)};
    d.buttons = {DialogButton{}};
    d.mode = DialogMode::semi_modeless;
    d.timeout = std::chrono::minutes(5);
    // This applies when no answer is queued. It ticks 1007, so a clear 1007 after a scripted
    // answer proves that the time-out answer was not mixed in.
    d.timeout_answer = DialogAnswer{BUTTON_OK, {check_box(1007, true)}};
    return d;
}

// The smallest dialog that can be answered without a script: one default button and no time-out.
DialogRequest ok_dialog(int number) {
    DialogRequest d;
    d.number = number;
    d.buttons = {DialogButton{}};
    return d;
}

TEST(ScriptedUi, AnswersEachDialogFromItsOwnQueueInOrder) {
    ScriptedUi ui;
    // Answers are queued by dialog number before anything is shown. The two for 113 are used in
    // this order, whatever other dialogs come between them.
    ui.answer_dialog(113, DialogAnswer{BUTTON_OK, {check_box(1005, true)}});  // terminate
    ui.answer_dialog(113, DialogAnswer{BUTTON_OK, {}});                       // OK, no choice
    ui.answer_dialog(119, DialogAnswer{BUTTON_OK, {check_box(1007, true)}});  // continue

    const DialogAnswer first = ui.show_dialog(stability_dialog(11));
    // Nothing is queued for 102, so its single button answers. This must not use up the answer
    // still waiting for 113.
    const DialogAnswer unscripted = ui.show_dialog(ok_dialog(102));
    const DialogAnswer second = ui.show_dialog(stability_dialog(12));

    EXPECT_TRUE(first.checked(1005));
    EXPECT_FALSE(first.checked(1007));
    EXPECT_EQ(first.field(1008)->value, "11");  // fields the answer leaves alone keep their shown values
    EXPECT_EQ(unscripted.button, BUTTON_OK);
    EXPECT_FALSE(second.checked(1005));
    // The second answer ticks nothing, and that counts as a full answer: the time-out choice of
    // 1007 must not fill the gap.
    EXPECT_FALSE(second.checked(1007));
    EXPECT_FALSE(second.timed_out);
    EXPECT_EQ(ui.pending_answers(), 1u);  // dialog 119 never came

    ASSERT_EQ(ui.dialogs().size(), 3u);
    EXPECT_EQ(ui.dialogs()[0].request.number, 113);
    // The record keeps the values of each showing, "11" here and "12" for the last one, although
    // both have the number 113.
    EXPECT_EQ(ui.dialogs()[0].request.fields[0].value, "11");
    // Tells a queued answer from a default one, so a test can notice a dialog it did not expect.
    EXPECT_TRUE(ui.dialogs()[0].scripted);
    EXPECT_EQ(ui.dialogs()[1].request.number, 102);
    EXPECT_FALSE(ui.dialogs()[1].scripted);
    EXPECT_EQ(ui.dialogs()[2].request.fields[0].value, "12");
    EXPECT_EQ(ui.elapsed(), milliseconds(0));  // answered dialogs take no time
}

TEST(ScriptedUi, AnUnansweredDialogStandsForItsTimeOut) {
    ScriptedUi ui;
    const DialogAnswer answer = ui.show_dialog(stability_dialog(5));
    EXPECT_TRUE(answer.timed_out);
    EXPECT_TRUE(answer.checked(1007));  // the time-out decreases the step
    // The whole time-out is added to the virtual clock, because a user who does not answer lets
    // the five minutes pass.
    EXPECT_EQ(ui.elapsed(), std::chrono::minutes(5));
}

TEST(ScriptedUi, HandsOutMessagesInOrderThenNone) {
    ScriptedUi ui;
    ui.push_message(Message{MessageKind::menu_command, MENU_PAUSE});
    ui.push_message(Message{MessageKind::expose});
    ui.push_message(Message{MessageKind::close_request});
    EXPECT_EQ(ui.peek_message(), (Message{MessageKind::menu_command, MENU_PAUSE}));
    EXPECT_EQ(ui.peek_message(), (Message{MessageKind::expose}));
    EXPECT_EQ(ui.wait_message(seconds(1)), (Message{MessageKind::close_request}));
    EXPECT_EQ(ui.elapsed(), milliseconds(0));  // a message was there: no waiting
    // An empty queue gives a default message, which is the one of kind none.
    EXPECT_EQ(ui.peek_message(), Message{});
    // With no message queued the wait lasts its full limit, so the clock moves from 0 to 2
    // seconds.
    EXPECT_EQ(ui.wait_message(seconds(2)), Message{});
    EXPECT_EQ(ui.elapsed(), seconds(2));
    EXPECT_EQ(ui.pending_messages(), 0u);
}

TEST(ScriptedUi, RecordsWhatTheRunShows) {
    ScriptedUi ui;
    ui.set_status_text(1, "/projects/river");
    ui.text_panel_line("row 1");
    ui.clear_text_panel();
    ui.text_panel_line("row 2");
    ui.set_menu_item_enabled(MENU_PAUSE, false);
    ui.set_menu_item_enabled(MENU_EXIT, true);
    // Dialog 120 was never shown; the request to close it is recorded all the same.
    ui.close_dialog(120);
    ui.wait(seconds(3));
    ui.wait(seconds(5));

    ASSERT_EQ(ui.status_texts().size(), 1u);
    EXPECT_EQ(ui.status_texts()[0].part, 1);
    EXPECT_EQ(ui.status_texts()[0].text, "/projects/river");
    // Clearing the panel is counted but does not remove lines from the record, so a test can still
    // see rows written before it.
    EXPECT_EQ(ui.text_lines(), (std::vector<std::string>{"row 1", "row 2"}));
    EXPECT_EQ(ui.text_panel_clears(), 1);
    EXPECT_EQ(ui.menu_item_enabled(MENU_PAUSE), false);
    EXPECT_EQ(ui.menu_item_enabled(MENU_EXIT), true);
    // An item that was never set gives no value, which keeps "not touched" apart from "disabled".
    EXPECT_EQ(ui.menu_item_enabled(MENU_ZOOM), std::nullopt);
    EXPECT_EQ(ui.closed_dialogs(), std::vector<int>{120});
    EXPECT_EQ(ui.waits(), (std::vector<milliseconds>{seconds(3), seconds(5)}));
    // The waits are recorded one by one and also added up: 3 + 5 = 8 seconds.
    EXPECT_EQ(ui.elapsed(), seconds(8));
}

TEST(ScriptedUi, GivesItsFixedDateAndTime) {
    ScriptedUi ui;
    EXPECT_EQ(ui.date_time(), SCRIPTED_DATE_TIME);
    // The offset from UTC, -300 minutes or five hours behind, is the fourth value and stands
    // before the hour. The time is one millisecond before the year ends.
    const DateTimeValues midnight{2023, 12, 31, -300, 23, 59, 59, 999};
    ui.set_date_time(midnight);
    EXPECT_EQ(ui.date_time(), midnight);
}

TEST(ScriptedUi, RenamesInTheFileSystemUnlessToldToFail) {
    testing::ProjectDir dir;
    dir.write("TOLER.BAC", "copy\n");
    ScriptedUi ui;
    ui.fail_renames(true);
    EXPECT_FALSE(ui.rename_file(dir.file("TOLER.BAC").string(), dir.file("TOLER.DAT").string()));
    // A forced failure must leave the source in place, or the second attempt below would have
    // nothing to rename.
    EXPECT_TRUE(dir.exists("TOLER.BAC"));
    ui.fail_renames(false);
    EXPECT_TRUE(ui.rename_file(dir.file("TOLER.BAC").string(), dir.file("TOLER.DAT").string()));
    EXPECT_EQ(dir.read("TOLER.DAT"), "copy\n");
    // Failed attempts are recorded too, so the successful rename is entry 1 and not entry 0.
    ASSERT_EQ(ui.renames().size(), 2u);
    EXPECT_EQ(ui.renames()[1].to, dir.file("TOLER.DAT").string());
}

// ---------------------------------------------------------------- wait_until

TEST(WaitUntil, TimesOutOnTheVirtualClock) {
    ScriptedUi ui;
    int asked = 0;
    // 60 s in steps of 250 ms makes 240 pauses. The condition is asked once before the first pause
    // and once after each, the last time at the time-out itself, which gives 241.
    const auto result = wait_until(ui, [&asked] { ++asked; return false; }, seconds(60), milliseconds(250));
    EXPECT_EQ(result, WaitResult::timed_out);
    EXPECT_EQ(ui.elapsed(), seconds(60));  // the last pause is cut to the time-out
    EXPECT_EQ(asked, 241);                 // at 0, 0.25, ..., 60 s
}

TEST(WaitUntil, EndsWhenTheConditionHolds) {
    ScriptedUi ui;
    int asked = 0;
    // The third question succeeds. Two pauses of 100 ms lie before it, hence 200 ms and not 300.
    const auto result = wait_until(ui, [&asked] { return ++asked == 3; }, seconds(60), milliseconds(100));
    EXPECT_EQ(result, WaitResult::done);
    EXPECT_EQ(ui.elapsed(), milliseconds(200));
}

TEST(WaitUntil, AConditionThatHoldsAlreadyTakesNoTime) {
    ScriptedUi ui;
    // The condition is asked before the time-out is looked at, so a limit of zero can still end as
    // done.
    EXPECT_EQ(wait_until(ui, [] { return true; }, milliseconds(0)), WaitResult::done);
    EXPECT_EQ(wait_until(ui, [] { return false; }, milliseconds(0)), WaitResult::timed_out);
    EXPECT_EQ(ui.elapsed(), milliseconds(0));
}

TEST(WaitUntil, ACloseRequestEndsTheWaitAndOtherMessagesAreDropped) {
    ScriptedUi ui;
    ui.push_message(Message{MessageKind::menu_command, MENU_ZOOM});
    ui.push_message(Message{MessageKind::close_request});
    // No pause is given, so the default of 100 ms applies. The first look takes the menu command
    // and drops it; the second, one pause later, finds the close request long before the 24 hours
    // are over.
    const auto result = wait_until(ui, [] { return false; }, std::chrono::hours(24));
    EXPECT_EQ(result, WaitResult::close_requested);
    EXPECT_EQ(ui.pending_messages(), 0u);
    EXPECT_EQ(ui.elapsed(), milliseconds(100));  // one pause between the two looks
}

// A modeless dialog with an entry field, a read-only field and a radio group.
DialogRequest modeless_entry_dialog(const std::string& element) {
    DialogRequest d;
    d.number = 121;
    d.fields = {DialogField{1017, "Channel Element", element, FieldKind::integer, true},
                DialogField{1026, "Enter a channel element", element, FieldKind::integer},
                DialogField{1019, "Close Dialog Box", "0", FieldKind::radio}};
    d.mode = DialogMode::modeless;
    return d;
}

TEST(ScriptedUi, AModelessDialogIsReadBackWithTheUsersEdits) {
    ScriptedUi ui;
    EXPECT_FALSE(ui.read_dialog(121).has_value());  // not shown yet
    // Edits may be queued before the dialog is shown. Each call is the user's work for one read,
    // so the two calls here serve the first and second reads. Field 1017 is read-only, and its "9"
    // has to be ignored.
    ui.edit_dialog(121, DialogAnswer{BUTTON_NONE, {DialogField{1026, "", "385", FieldKind::integer},
                                                   DialogField{1017, "", "9", FieldKind::integer}}});
    ui.edit_dialog(121, DialogAnswer{BUTTON_NONE, {DialogField{1019, "", "1", FieldKind::radio}}});
    ui.show_dialog(modeless_entry_dialog("345"));

    // First read: the entry takes the edit, the read-only field does not.
    const std::optional<DialogAnswer> first = ui.read_dialog(121);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->field(1026)->value, "385");
    EXPECT_EQ(first->field(1017)->value, "345");
    // The radio button belongs to the second queued edit, which the first read must not use yet.
    EXPECT_EQ(first->field(1019)->value, "0");
    // Second read: the earlier edit stays, the next one is added.
    const std::optional<DialogAnswer> second = ui.read_dialog(121);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->field(1026)->value, "385");
    EXPECT_EQ(second->field(1019)->value, "1");
    // The run shows it again with its own values; then it is taken away.
    ui.show_dialog(modeless_entry_dialog("385"));
    // Showing the dialog again replaces its fields, so the radio button set by the earlier edit is
    // back at "0". No edit is left for this third read.
    EXPECT_EQ(ui.read_dialog(121)->field(1019)->value, "0");
    ui.close_dialog(121);
    EXPECT_FALSE(ui.read_dialog(121).has_value());
    // Five reads were made, but the one before the first showing and the one after closing
    // returned nothing and are not recorded.
    ASSERT_EQ(ui.read_dialogs().size(), 3u);
    EXPECT_TRUE(ui.read_dialogs()[0].scripted);
}

}  // namespace
}  // namespace rivula::ui
