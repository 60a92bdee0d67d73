// Start-up: project check, record 1 of "CONT.DAT", the display-mode override,
// the batch file, the restart files, the reader's status, the exit status.
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "driver_fixtures.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;
using testing::ScriptedRun;
using testing::write_project;

// Counts showings, not distinct dialogs: a dialog shown twice counts twice.
int count_dialogs(const ui::ScriptedUi& ui, int number) {
    int n = 0;
    for (const auto& d : ui.dialogs()) n += d.request.number == number ? 1 : 0;
    return n;
}

// The tolerance file alone does not make a project. The run must stop before the reader is called,
// after one dialog and a single ten-second wait.
TEST(StartUp, FolderWithoutControlFileIsNoProject) {
    ProjectDir dir;
    dir.write("TOLER.DAT", "0.004 0.0\n");
    auto m = model_for(dir);
    ScriptedRun hooks;
    ui::ScriptedUi ui;

    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_DATA_ERRORS);

    EXPECT_EQ(hooks.inputd_calls, 0);
    ASSERT_FALSE(ui.dialogs().empty());
    EXPECT_EQ(ui.dialogs()[0].request.title, "NO PROJECT FILES AVAILABLE");
    ASSERT_EQ(ui.waits().size(), 1u);
    EXPECT_EQ(ui.waits()[0], std::chrono::seconds(10));
    const std::string chk = dir.read("ERROR.CHK");
    // Position 0, not merely found: the heading has to open the file, ahead of the message itself.
    EXPECT_EQ(chk.find("  *** THIS FILE CONTAINS DATA ERROR MESSAGES"), 0u) << chk;
    EXPECT_NE(chk.find("  *** CON.DAT file is missing from the project folder. Check if you are running the "
                       "simulation from the project folder. Review that *.DAT files are in the project folder ***\n"),
              std::string::npos)
        << chk;
    EXPECT_FALSE(dir.exists("SUMMARY.OUT"));
}

TEST(StartUp, DisplayModeFileNineOverridesTwoAndOpensNoWindow) {
    ProjectDir dir;
    // Record 1 holds, in order, the end time, the output interval, the display mode, the unit
    // system and the backup switch; here the display mode is 2.
    write_project(dir, "0.01 0.01 2 0 0");
    dir.write("LGPLOT.DAT", "9\n");
    auto m = model_for(dir);
    ScriptedRun hooks;
    ui::ScriptedUi ui;

    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED);

    // The value seen when the reader is called, so the override must be applied before the project
    // is read.
    EXPECT_EQ(hooks.lgplot_at_input, 9);
    EXPECT_EQ(hooks.window_calls, 0);
    EXPECT_EQ(hooks.winhyd_calls, 0);
    EXPECT_TRUE(ui.text_lines().empty());  // no text panel either
}

// The counterpart of the test above: the same record without LGPLOT.DAT, which shows that the
// override is what kept the windows closed.
TEST(StartUp, DisplayModeTwoOpensTheWindows) {
    ProjectDir dir;
    write_project(dir, "0.01 0.01 2 0 0");
    auto m = model_for(dir);
    ScriptedRun hooks;
    ui::ScriptedUi ui;
    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED);
    EXPECT_EQ(hooks.window_calls, 1);
    EXPECT_EQ(hooks.winhyd_calls, 1);
}

// Reads "BATCH.CHK" as the run left it just before the end-of-run reports.
class BatchRun : public ScriptedRun {
public:
    std::string before_reports;
    // The text has to be taken here because the comparison at run end replaces the file. Unit 194
    // is flushed first, since a second stream sees only what has reached the disk; the pointer is
    // null-checked before use.
    void OUTPUT(Model& m) override {
        if (records::RecordFile* batch = m.files.file(194)) batch->flush();
        std::ifstream in(m.files.project_dir() / "BATCH.CHK", std::ios::binary);
        before_reports.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ScriptedRun::OUTPUT(m);
    }
};

TEST(StartUp, BatchModeWritesTheFirstLineOfBatchChkBeforeTheProjectIsRead) {
    ProjectDir dir;
    write_project(dir, "0.01 0.01 3 0 0");
    auto m = model_for(dir);
    BatchRun hooks;
    ui::ScriptedUi ui;

    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED);

    EXPECT_TRUE(hooks.batch_chk_at_input);
    const std::string text = "There are differences larger than +/- 0.01ft with previous verified executable in the:";
    // The line is right-aligned in 100 columns after 3 blanks. The text has 86 characters, so 103
    // - 86 = 17 blanks come before it, and an empty line follows.
    EXPECT_EQ(hooks.before_reports, std::string(3 + 100 - text.size(), ' ') + text + "\n\n");
    // With no earlier copies to compare, the comparison at run end makes the
    // file anew with its one line.
    const std::string none = "No differences were found with previous verified executable. Check than "
                             "_ANTERIOR files exist for comparison.";
    // Right-aligned in 110 columns: the text has 109 characters, which leaves one blank. Comparing
    // the whole file also proves that the earlier line is gone.
    EXPECT_EQ(dir.read("BATCH.CHK"), std::string(110 - none.size(), ' ') + none + "\n");
    EXPECT_EQ(hooks.window_calls, 0);
    EXPECT_TRUE(dir.exists("ENDRUNBATCHTEST.OUT"));
}

struct BackupCase {
    int ibackup;
    bool restart_files;
};

class StartUpBackup : public ::testing::TestWithParam<BackupCase> {};

// The backup switch is the fifth value of record 1. The channel restart file stays absent in all
// three cases, even with backup 1.
TEST_P(StartUpBackup, RestartFilesOnlyWithBackupOne) {
    ProjectDir dir;
    write_project(dir, "0.01 0.01 1 0 " + std::to_string(GetParam().ibackup));
    auto m = model_for(dir);
    ScriptedRun hooks;
    ui::ScriptedUi ui;
    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED);
    EXPECT_EQ(dir.exists("VOLUMEBINARY.OUT"), GetParam().restart_files);
    EXPECT_EQ(dir.exists("FPLAINBINARY.OUT"), GetParam().restart_files);
    EXPECT_FALSE(dir.exists("CHANBINARY.OUT"));
}

// Value 2 is included to show that the files depend on exactly 1, not on a nonzero switch.
INSTANTIATE_TEST_SUITE_P(StartUp, StartUpBackup,
                         ::testing::Values(BackupCase{1, true}, BackupCase{2, false}, BackupCase{0, false}));

// The name goes into failure messages only: several names contain blanks, which GoogleTest does
// not accept in test names, so the suite is numbered by index instead.
struct Record1Case {
    const char* name;
    std::string cont;        // the whole of "CONT.DAT"
    std::string message;     // part of the "ERROR.CHK" message
};

class StartUpRecord1 : public ::testing::TestWithParam<Record1Case> {};

TEST_P(StartUpRecord1, BadFirstRecordIsADataErrorBeforeTheProjectIsRead) {
    const Record1Case& k = GetParam();
    ProjectDir dir;
    dir.write("CONT.DAT", k.cont);
    // A tolerance file is supplied so that its absence cannot be the cause of the data error.
    dir.write("TOLER.DAT", "0.004 0.0\nC 0.6\n");
    auto m = model_for(dir);
    ScriptedRun hooks;
    ui::ScriptedUi ui;

    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_DATA_ERRORS) << k.name;

    EXPECT_EQ(hooks.inputd_calls, 0) << k.name;
    EXPECT_EQ(hooks.ovrland_calls, 0) << k.name;
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_NE(chk.find(k.message), std::string::npos) << k.name << "\n" << chk;
    EXPECT_EQ(dir.read("CONT.DAT"), k.cont) << k.name;  // the control file is left as it was
}

// The first four cases fail while the record is being read, the others on the range of a value
// that was read. A display mode of 2.5 must be refused, not cut to the valid mode 2. Zero is
// tested beside a negative number for both times because the limit itself is excluded.
INSTANTIATE_TEST_SUITE_P(
    StartUp, StartUpRecord1,
    ::testing::Values(
        Record1Case{"short", "1.0 0.5 0\n", "RECORD 1 OF CONT.DAT CANNOT BE READ"},
        Record1Case{"empty", "", "RECORD 1 OF CONT.DAT CANNOT BE READ"},
        Record1Case{"not a number", "one 0.5 0 0 0\n0 0 0 0 0\n", "RECORD 1 OF CONT.DAT CANNOT BE READ"},
        Record1Case{"real display mode", "1.0 0.5 2.5 0 0\n0 0 0 0 0\n", "RECORD 1 OF CONT.DAT CANNOT BE READ"},
        Record1Case{"zero end time", "0 0.5 0 0 0\n0 0 0 0 0\n", "THE SIMULATION TIME SIMUL MUST BE GREATER THAN 0"},
        Record1Case{"negative end time", "-2 0.5 0 0 0\n0 0 0 0 0\n", "SIMUL MUST BE GREATER THAN 0"},
        Record1Case{"zero interval", "1.0 0 0 0 0\n0 0 0 0 0\n", "THE OUTPUT INTERVAL MUST BE GREATER THAN 0"},
        Record1Case{"negative interval", "1.0 -0.5 0 0 0\n0 0 0 0 0\n", "THE OUTPUT INTERVAL MUST BE GREATER THAN 0"},
        Record1Case{"unknown display mode", "1.0 0.5 5 0 0\n0 0 0 0 0\n", "LGPLOT MUST BE -1, 0, 1, 2, 3 OR 9"},
        Record1Case{"unknown unit system", "1.0 0.5 0 2 0\n0 0 0 0 0\n", "UNITS_SWITCH = 2"}),
    [](const ::testing::TestParamInfo<Record1Case>& info) { return "case" + std::to_string(info.index); });

// Record 1 holds a valid mode 2, but the run must not fall back on it when the override file has
// no number in it.
TEST(StartUp, UnreadableDisplayModeFileIsADataError) {
    ProjectDir dir;
    write_project(dir, "0.01 0.01 2 0 0");
    dir.write("LGPLOT.DAT", "graphics\n");
    auto m = model_for(dir);
    ScriptedRun hooks;
    ui::ScriptedUi ui;
    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_DATA_ERRORS);
    EXPECT_EQ(hooks.inputd_calls, 0);
    EXPECT_NE(dir.read("ERROR.CHK").find("LGPLOT.DAT"), std::string::npos);
}

TEST(StartUp, MissingToleranceFileIsADataError) {
    ProjectDir dir;
    write_project(dir, "0.01 0.01 1 0 0");
    // The project is written whole and then loses this one file, so the error can have no other
    // cause.
    std::filesystem::remove(dir.file("TOLER.DAT"));
    auto m = model_for(dir);
    ScriptedRun hooks;
    ui::ScriptedUi ui;
    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_DATA_ERRORS);
    EXPECT_EQ(hooks.inputd_calls, 0);
    EXPECT_NE(dir.read("ERROR.CHK").find("TOLER.DAT IS MISSING FROM THE PROJECT FOLDER"), std::string::npos);
    EXPECT_FALSE(dir.exists("TOLER.DAT"));  // never created empty
}

// A reader that reports data errors: dialog 102 in a display mode with dialogs,
// none in silent mode, and the run ends with status 1 in both.
class ErrorReader : public ScriptedRun {
public:
    // The base reader runs first so that its bookkeeping for the test is kept; its result is then
    // replaced by the data-error status and -1.
    int INPUTD(Model& m, std::string& message) override {
        ScriptedRun::INPUTD(m, message);
        m.input.INPUT_STATUS = INPUT_DATA_ERROR;
        return -1;
    }
};

struct DataErrorCase {
    int lgplot;
    int dialogs_102;
};

class StartUpDataError : public ::testing::TestWithParam<DataErrorCase> {};

// The display mode may change only whether the dialog appears. The exit status is the same in the
// three modes, and routing is not called.
TEST_P(StartUpDataError, ReaderDataErrorEndsTheRunWithStatus1InEveryDisplayMode) {
    ProjectDir dir;
    write_project(dir, "1.0 0.5 " + std::to_string(GetParam().lgplot) + " 0 0");
    auto m = model_for(dir);
    ErrorReader hooks;
    ui::ScriptedUi ui;
    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_DATA_ERRORS);
    EXPECT_EQ(hooks.ovrland_calls, 0);
    EXPECT_EQ(count_dialogs(ui, 102), GetParam().dialogs_102);
}

// Modes 0 and 1 show dialog 102 exactly once; mode 9 shows none.
INSTANTIATE_TEST_SUITE_P(StartUp, StartUpDataError,
                         ::testing::Values(DataErrorCase{0, 1}, DataErrorCase{1, 1}, DataErrorCase{9, 0}));

// A reader that ends with its own error exit (INPUT_STATUS 99): the data-error
// record names the file in hand, in every display mode.
class FatalReader : public ScriptedRun {
public:
    // The file name is set after the base reader has run, so this is the name in hand when the
    // error exit is reported.
    int INPUTD(Model& m, std::string& message) override {
        ScriptedRun::INPUTD(m, message);
        m.input.check.CURRENT_DATA_FILE = "LEVEE.DAT";
        m.input.INPUT_STATUS = INPUT_FATAL;
        return -1;
    }
};

TEST(StartUp, ReaderErrorExitWritesTheFileRecordEvenInBatchMode) {
    ProjectDir dir;
    // Mode 3 is batch mode, where no dialog can carry the message, so ERROR.CHK has to name the
    // file.
    write_project(dir, "1.0 0.5 3 0 0");
    auto m = model_for(dir);
    FatalReader hooks;
    ui::ScriptedUi ui;
    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_DATA_ERRORS);
    EXPECT_EQ(count_dialogs(ui, 102), 0);  // batch mode shows no dialog
    EXPECT_NE(dir.read("ERROR.CHK").find("  *** THERE ARE POTENTIAL DATA ERROR(S) IN FILE  LEVEE.DAT    ***"),
              std::string::npos)
        << dir.read("ERROR.CHK");
}

// The text returned by the hook is enough to stop the run before routing; the project on disk is
// an ordinary one.
TEST(StartUp, ProjectUsingAComponentNotBuiltStopsWithADataErrorNamingIt) {
    ProjectDir dir;
    write_project(dir, "1.0 0.5 1 0 0");
    auto m = model_for(dir);
    class Reader : public ScriptedRun {
    public:
        // This string goes into the message unchanged, between THIS PROJECT USES and the comma, so
        // it names both the component and its switch.
        std::string unsupported_component(const Model&) override { return "LEVEES (LEVEE_SWITCH = 1)"; }
    } hooks;
    ui::ScriptedUi ui;
    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_DATA_ERRORS);
    EXPECT_EQ(hooks.ovrland_calls, 0);
    EXPECT_NE(dir.read("ERROR.CHK").find("THIS PROJECT USES LEVEES (LEVEE_SWITCH = 1), WHICH THIS VERSION OF THE "
                                         "PROGRAM CANNOT SIMULATE YET"),
              std::string::npos)
        << dir.read("ERROR.CHK");
}

}  // namespace
}  // namespace rivula::driver
