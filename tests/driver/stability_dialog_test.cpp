// The stability dialog: its selection, its outcomes and its records in "ERROR.CHK".
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "driver/stability_dialog.h"
#include "model/model.h"
#include "platform/ui/headless_ui.h"
#include "platform/ui/scripted_ui.h"
#include "testing/project_dir.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

ui::DialogField tick(int id) { return ui::DialogField{id, "", "1", ui::FieldKind::check_box}; }

// State of a run whose last attempt failed on the Courant criterion (code 98) in floodplain cell
// 17, with the count at 3, where the step control asks for the dialog. The folder is declared
// before the model, so the model and its open check file are destroyed first.
struct DialogRun {
    ProjectDir dir;
    std::unique_ptr<Model> m = std::make_unique<Model>();

    DialogRun() {
        m->input.check.set_echo(nullptr);
        m->input.check.open(dir.path());
        m->driver.FP_FAIL_CODE = 98.0f;
        m->driver.FP_FAIL_CELL = 17;
        m->driver.MIN_TIMESTEP_COUNT = 3;
    }
    // Closes the check file first so that buffered records are on disk when it is read. A test
    // that shows the dialog again after this call must reopen the file.
    std::string error_chk() {
        m->input.check.close();
        return dir.read("ERROR.CHK");
    }
};

// In the first three checks the second argument, the dialog shown last, differs from the expected
// number, so the result can only come from the code. The negative code is the case that falls back
// on that argument.
TEST(StabilityDialog, CodeSelectsTheDialog) {
    EXPECT_EQ(stability_dialog_for(97.0f, 113), 104);
    EXPECT_EQ(stability_dialog_for(98.0f, 104), 113);
    EXPECT_EQ(stability_dialog_for(98.5f, 104), 114);
    EXPECT_EQ(stability_dialog_for(-1.0f, 104), 104);  // an attempt that passed: the dialog shown last
}

TEST(StabilityDialog, TerminateWritesTheElementRecordAndEndsTheRun) {
    DialogRun run;
    ui::ScriptedUi ui;
    ui.answer_dialog(113, ui::DialogAnswer{ui::BUTTON_OK, {tick(CTL_TERMINATE)}, false});

    EXPECT_EQ(stability_dialog(*run.m, ui, 98.0f), DialogOutcome::terminate);

    // The early-end value takes the place of the 3 set by the fixture.
    EXPECT_EQ(run.m->driver.MIN_TIMESTEP_COUNT, MIN_TIMESTEP_EARLY_END);
    ASSERT_EQ(ui.dialogs().size(), 1u);
    const ui::DialogRequest& shown = ui.dialogs()[0].request;
    EXPECT_EQ(shown.number, 113);
    EXPECT_EQ(shown.fields[0].value, "FLOODPLAIN");
    EXPECT_EQ(shown.fields[1].value, "17");
    const std::string chk = run.error_chk();
    // The cell number is right-aligned in nine columns after the blank that follows the colon:
    // seven blanks, then 17.
    EXPECT_NE(chk.find("\n\n\n  *** THE NUMERICAL STABILITY COULD NOT BE SATISFIED FOR THE FLOODPLAIN ELEMENT: "
                       "       17  REVIEW THE n-VALUE, ELEVATIONS, OR OTHER ATTRIBUTES\n\n"),
              std::string::npos)
        << chk;
}

TEST(StabilityDialog, DecreaseHalvesTheMinimumStepShownAtTheNextShowing) {
    DialogRun run;
    ui::ScriptedUi ui;
    ui.answer_dialog(113, ui::DialogAnswer{ui::BUTTON_OK, {tick(CTL_DECREASE)}, false});
    ui.answer_dialog(104, ui::DialogAnswer{ui::BUTTON_OK, {}, false});

    EXPECT_EQ(stability_dialog(*run.m, ui, 98.0f), DialogOutcome::decrease);
    EXPECT_DOUBLE_EQ(run.m->driver.DT_MIN, 0.005);
    // The count restarts with the new minimum, which is why the second half of the test sets it to
    // 3 again.
    EXPECT_EQ(run.m->driver.MIN_TIMESTEP_COUNT, 0);
    EXPECT_EQ(run.m->driver.STABILITY_DIALOG_SHOWN, 0);

    run.m->driver.FP_FAIL_CODE = 97.0f;
    run.m->driver.MIN_TIMESTEP_COUNT = 3;  // three more failures below the new minimum
    EXPECT_EQ(stability_dialog(*run.m, ui, 97.0f), DialogOutcome::no_choice);
    const ui::DialogRequest& second = ui.dialogs()[1].request;
    EXPECT_EQ(second.number, 104);
    EXPECT_EQ(second.fields[5].id, CTL_DT_MIN);
    // The halved minimum, 0.01 / 2 = 0.005, shown with six decimals.
    EXPECT_EQ(second.fields[5].value, "0.005000");
    EXPECT_EQ(run.m->driver.DT_MIN, 0.005);  // no choice keeps it
    EXPECT_EQ(run.m->driver.MIN_TIMESTEP_COUNT, 3);
}

// No answer is not the same as an answer without a tick: the first ends in a decrease once at
// least five minutes have passed, the second in no_choice.
TEST(StabilityDialog, UnansweredDialogDecreasesAfterItsTimeOut) {
    DialogRun run;
    ui::ScriptedUi ui;  // no scripted answer: nobody touches the dialog
    EXPECT_EQ(stability_dialog(*run.m, ui, 98.0f), DialogOutcome::decrease);
    EXPECT_GE(ui.elapsed(), std::chrono::minutes(5));
    EXPECT_DOUBLE_EQ(run.m->driver.DT_MIN, 0.005);
}

TEST(StabilityDialog, TerminalRunTakesTheDecreaseAtOnce) {
    DialogRun run;
    std::ostringstream out;
    std::ostringstream err;
    ui::HeadlessUi ui(out, err);
    EXPECT_EQ(stability_dialog(*run.m, ui, 98.0f), DialogOutcome::decrease);
    EXPECT_DOUBLE_EQ(run.m->driver.DT_MIN, 0.005);
    EXPECT_NE(err.str().find("dialog 113"), std::string::npos);
}

// Only five answers are scripted. If the sixth showing waited like the others, it would time out
// and decrease the step; modeless, it returns no_choice with no time elapsed.
TEST(StabilityDialog, SixthShowingWithoutDecreaseRecordsTheFailureAndGoesOn) {
    DialogRun run;
    ui::ScriptedUi ui;
    for (int k = 0; k < 5; ++k) ui.answer_dialog(113, ui::DialogAnswer{ui::BUTTON_OK, {}, false});
    for (int k = 0; k < 5; ++k) EXPECT_EQ(stability_dialog(*run.m, ui, 98.0f), DialogOutcome::no_choice);
    EXPECT_EQ(run.error_chk().find("COURANT CRITERIA"), std::string::npos);
    // The check above closed the file through error_chk(), so it is reopened for the records of
    // the sixth showing.
    run.m->input.check.open(run.dir.path());

    EXPECT_EQ(stability_dialog(*run.m, ui, 98.0f), DialogOutcome::no_choice);
    EXPECT_EQ(ui.dialogs().back().request.mode, ui::DialogMode::modeless);  // not waited for
    EXPECT_FALSE(ui.dialogs().back().answer.timed_out);
    EXPECT_EQ(ui.elapsed(), std::chrono::milliseconds(0));
    const std::string chk = run.error_chk();
    const auto courant = chk.find("  THE NUMERICAL STABILITY COULD NOT BE SATISFIED FOR THE COURANT CRITERIA");
    const auto element = chk.find("FOR THE FLOODPLAIN ELEMENT:        17");
    EXPECT_NE(courant, std::string::npos);
    EXPECT_NE(element, std::string::npos);
    // Both records are required, the Courant one ahead of the one naming the cell.
    EXPECT_LT(courant, element);
}

}  // namespace
}  // namespace rivula::driver
