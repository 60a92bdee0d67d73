// Nothing lost, no failure reported as success: a full disk ends the run with
// status 2, the reports reach the disk at every output interval (SIGTERM and
// SIGHUP as close requests: interrupt_test.cpp), a snapshot torn between two renames
// is refused, and a continue from a damaged snapshot leaves the previous
// results as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "driver/driver.h"
#include "driver/restart_reader.h"
#include "driver/volume_balance.h"
#include "driver_fixtures.h"
#include "output/binaryout.h"
#include "output/snapshot_set.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

namespace fs = std::filesystem;
using testing::make_grid;
using testing::model_for;
using testing::ProjectDir;
using testing::ScriptedRun;
using testing::write_project;

bool holds(const std::string& text, const std::string& word) { return text.find(word) != std::string::npos; }

// ---------------------------------------------------------------- full disk

TEST(FullDisk, AFailedReportWriteEndsTheRunWithStatus2NamingFileAndCause) {
    ProjectDir dir;
    write_project(dir, "2.0 0.5 1 0 0");  // four output intervals
    auto m = model_for(dir);
    // The disk takes 40 bytes of "SUMMARY.OUT": its header (two lines of more
    // than 40 characters) cannot be written.
    m->files.limit_space_for_testing("SUMMARY.OUT", 40);
    ScriptedRun hooks;
    ui::ScriptedUi ui;

    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_RUN_ERROR);
    EXPECT_EQ(m->driver.END, LoopEnd::write_error);
    EXPECT_EQ(hooks.interval_reports, 1);  // found at the end of the first interval
    const std::string check = dir.read("ERROR.CHK");
    EXPECT_TRUE(holds(check, "THE RESULTS OF THE RUN CANNOT BE WRITTEN")) << check;
    EXPECT_TRUE(holds(check, "SUMMARY.OUT")) << check;
    EXPECT_TRUE(holds(check, "No space left on device")) << check;
}

// A result file written outside the report files (the HDF5 results, the restart
// snapshot) whose name is taken by a folder: the first failure ends the run.
struct ResultFileCase {
    const char* name;
    const char* record_1;   // of "CONT.DAT"
    const char* record_8;   // TIMDEP_SWITCH, TIMDEP_INTERVAL
    const char* blocked;    // the folder put where the file is written
    const char* named;      // the file the message names
};

class ResultFileFailure : public ::testing::TestWithParam<ResultFileCase> {};

TEST_P(ResultFileFailure, EndsTheRunWithStatus2NamingFileAndCause) {
    const ResultFileCase& k = GetParam();
    ProjectDir dir;
    dir.copy_fixture("driver_plain");
    dir.write("CONT.DAT", std::string(k.record_1) + "\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n" +
                              k.record_8 + "\n");
    fs::create_directory(dir.file(k.blocked));
    ui::ScriptedUi ui;
    ::testing::internal::CaptureStderr();
    const int status = run_project(dir.path(), ui);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, EXIT_RUN_ERROR);
    const std::string check = dir.read("ERROR.CHK");
    EXPECT_TRUE(holds(check, "THE RESULTS OF THE RUN CANNOT BE WRITTEN")) << check;
    EXPECT_TRUE(holds(check, k.named)) << check;
    EXPECT_TRUE(holds(err, k.named)) << err;
    EXPECT_TRUE(holds(err, "Is a directory") || holds(err, "directory") || holds(err, "folder")) << err;
    // The run ended at the first failure: no end-of-run report was written.
    EXPECT_FALSE(holds(dir.read("SUMMARY.OUT"), "TOTAL NUMBER OF GRID ELEMENTS")) << dir.read("SUMMARY.OUT");
}

INSTANTIATE_TEST_SUITE_P(
    Files, ResultFileFailure,
    ::testing::Values(ResultFileCase{"Hdf5Results", "0.1 0.02 1 0 0", "2 0.02", "TIMDEP.HDF5", "TIMDEP.HDF5"},
                      ResultFileCase{"Hdf5NetcdfResults", "0.1 0.02 1 0 0", "3 0.02", "TIMDEPNC.HDF5",
                                     "TIMDEPNC.HDF5"},
                      ResultFileCase{"RestartSnapshot", "0.1 0.02 1 0 1", "0 0", "FPLAINBINARY.OUT.new",
                                     "FPLAINBINARY.OUT"}),
    [](const ::testing::TestParamInfo<ResultFileCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- abrupt stops

TEST(AbruptStop, TheReportsOfEveryFinishedIntervalAreOnTheDiskDuringTheRun) {
    ProjectDir dir;
    write_project(dir, "2.0 0.5 1 0 0");
    auto m = model_for(dir);
    ScriptedRun hooks;
    std::string summary_in_first_interval = "unread";
    std::string summary_in_second_interval;
    std::string check_during_run;
    hooks.on_attempt = [&](Model& model, int) {
        // What a hard kill at this moment would leave on the disk.
        if (model.clock.TIME < 0.5 && summary_in_first_interval == "unread")
            summary_in_first_interval = dir.read("SUMMARY.OUT");
        if (model.clock.TIME > 0.5 && summary_in_second_interval.empty()) {
            summary_in_second_interval = dir.read("SUMMARY.OUT");
            check_during_run = dir.read("ERROR.CHK");
        }
    };
    ui::ScriptedUi ui;
    ASSERT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED);
    EXPECT_FALSE(holds(summary_in_first_interval, "VOLUME CONSERVATION"));  // buffered until the interval end
    EXPECT_TRUE(holds(summary_in_second_interval, "VOLUME CONSERVATION"));  // flushed at the first interval end
    EXPECT_TRUE(holds(check_during_run, "THIS FILE CONTAINS DATA ERROR MESSAGES"));  // flushed as written
}

// ---------------------------------------------------------------- torn snapshot

std::unique_ptr<Model> grid_model(const ProjectDir& dir) {
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    make_grid(*m, 3, 3);
    return m;
}

struct TornCase {
    int renames;            // renames done before the writer stopped
    bool accepted;          // the snapshot can still be continued
    double time;            // its time when accepted
    const char* not_whole;  // a file named in the refusal
};

class TornSnapshot : public ::testing::TestWithParam<TornCase> {};

TEST_P(TornSnapshot, IsRefusedNamingTheFilesThatDoNotBelong) {
    const TornCase& k = GetParam();
    ProjectDir dir;
    auto writer = grid_model(dir);
    writer->clock.TIME = 1.0;
    writer->floodplain.OVR_DEPTH.fill(0.25);
    ASSERT_TRUE(output::BINARYOUT(*writer, 1.0, 0.0));
    writer->clock.TIME = 2.0;
    writer->floodplain.OVR_DEPTH.fill(0.5);
    // Renames in order: "VOLUMEBINARY.OUT", "FPLAINBINARY.OUT", "SNAPSHOTSET.OUT".
    EXPECT_FALSE(output::BINARYOUT_stopped_after(*writer, 1.0, 0.0, k.renames));

    auto reader = grid_model(dir);
    ASSERT_TRUE(reader->input.check.open(dir.path()).ok());
    EXPECT_EQ(restart_reader(*reader), k.accepted);
    reader->input.check.close();
    if (k.accepted) {
        EXPECT_EQ(reader->clock.TIME, k.time);
        EXPECT_EQ(reader->floodplain.OVR_DEPTH(5), k.time == 1.0 ? 0.25 : 0.5);
        EXPECT_EQ(reader->results.SNAPSHOT_NUMBER, 1);
    } else {
        const std::string check = dir.read("ERROR.CHK");
        EXPECT_TRUE(holds(check, "do not belong together")) << check;
        EXPECT_TRUE(holds(check, k.not_whole)) << check;
    }
}

INSTANTIATE_TEST_SUITE_P(Renames, TornSnapshot,
                         ::testing::Values(TornCase{0, true, 1.0, ""},  // nothing renamed: the previous one whole
                                           TornCase{1, false, 0.0, "VOLUMEBINARY.OUT"},
                                           TornCase{2, false, 0.0, "VOLUMEBINARY.OUT, FPLAINBINARY.OUT"}));

TEST(TornSnapshot, AWholeSnapshotCountsOnThroughTheRuns) {
    ProjectDir dir;
    auto writer = grid_model(dir);
    ASSERT_TRUE(output::BINARYOUT(*writer, 1.0, 0.0));
    ASSERT_TRUE(output::BINARYOUT(*writer, 1.0, 0.0));
    auto reader = grid_model(dir);
    ASSERT_TRUE(restart_reader(*reader));
    EXPECT_EQ(reader->results.SNAPSHOT_NUMBER, 2);
    ASSERT_TRUE(output::BINARYOUT(*reader, 1.0, 0.0));
    long number = 0;
    EXPECT_EQ(output::snapshot_set_fault(dir.path(), number), "");
    EXPECT_EQ(number, 3);
}

// ---------------------------------------------------------------- a value no longer finite

struct NonFiniteCase {
    const char* name;
    std::function<void(Model&)> spoil;
    const char* where;  // the end of the message's first line
};

class NonFinite : public ::testing::TestWithParam<NonFiniteCase> {};

TEST_P(NonFinite, NamesStepTimeAndTheFirstCellWithTheQuantity) {
    ProjectDir dir;
    auto m = grid_model(dir);  // 3 x 3 cells, every value finite
    ASSERT_TRUE(m->input.check.open(dir.path()).ok());
    m->driver.TOTAL_STEP_COUNT = 12;
    m->clock.TIME = 1.25;
    m->driver.VOLUME_ERROR = std::numeric_limits<double>::quiet_NaN();
    GetParam().spoil(*m);
    EXPECT_FALSE(balance_is_finite(*m));
    m->input.check.close();
    const std::string check = dir.read("ERROR.CHK");
    // I12 of 12, F12.6 of 1.25.
    const std::string line = "*** A VOLUME, DEPTH OR DISCHARGE IS NOT A FINITE NUMBER AT STEP           12, TIME"
                             "     1.250000 HRS, " + std::string(GetParam().where);
    EXPECT_TRUE(holds(check, line)) << check;
}

constexpr double INF = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cells, NonFinite,
    ::testing::Values(
        NonFiniteCase{"OnlyTheTotals", [](Model&) {}, "IN THE VOLUME TOTALS OF THE BALANCE"},
        NonFiniteCase{"ADepth", [](Model& m) { m.floodplain.OVR_DEPTH(7) = INF; }, "GRID ELEMENT         7 (DEPTH)"},
        NonFiniteCase{"AVolumeBeforeALaterDepth",
                      [](Model& m) {
                          m.floodplain.CELL_VOLUME(4) = -INF;
                          m.floodplain.OVR_DEPTH(8) = INF;
                      },
                      "GRID ELEMENT         4 (VOLUME)"},
        NonFiniteCase{"ASideDischarge", [](Model& m) { m.floodplain.OVR_Q_DIR(6, 3) = std::nan(""); },
                      "GRID ELEMENT         6 (DISCHARGE)"}),
    [](const ::testing::TestParamInfo<NonFiniteCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a failed continue

void write_control(const ProjectDir& dir, double simul) {
    dir.write("CONT.DAT", std::to_string(simul) + " 0.05 1 0 1\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
}

// Every file of the folder but "ERROR.CHK", with its bytes.
std::map<std::string, std::string> folder_files(const ProjectDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "ERROR.CHK") files[name] = dir.read(name);
    }
    return files;
}

struct DamageCase {
    const char* name;
    std::function<void(const ProjectDir&)> damage;
    const char* word;  // in the refusal
    const char* fixture = "driver_plain";
    // The snapshot is refused only once the project is read (it no longer fits
    // the project): the reader has by then rewritten "CONT.DAT" in its layout
    // and the files it derives from the input files (the echo copies "*.BAC",
    // "NEIGHBORS.DAT"), as every run does; every result file stays as it was.
    bool project_read = false;
};

// A file the reader writes from the input files of the project.
bool derived_from_inputs(const std::string& name) {
    return name == "CONT.DAT" || name == "NEIGHBORS.DAT" ||
           (name.size() > 4 && name.compare(name.size() - 4, 4, ".BAC") == 0);
}

class FailedContinue : public ::testing::TestWithParam<DamageCase> {};

TEST_P(FailedContinue, LeavesThePreviousResultsByteForByte) {
    ProjectDir dir;
    dir.copy_fixture(GetParam().fixture);
    write_control(dir, 0.1);
    ui::ScriptedUi first_ui;
    ASSERT_EQ(run_project(dir.path(), first_ui), EXIT_COMPLETED);
    GetParam().damage(dir);
    const std::map<std::string, std::string> before = folder_files(dir);
    ASSERT_GT(before.at("SUMMARY.OUT").size(), 0u);

    write_control(dir, 0.2);  // a longer run continues the previous one (display mode 1)
    const std::string control = dir.read("CONT.DAT");
    ui::ScriptedUi ui;
    EXPECT_EQ(run_project(dir.path(), ui), EXIT_RUN_ERROR);

    std::map<std::string, std::string> after = folder_files(dir);
    if (GetParam().project_read) {
        for (auto& [name, bytes] : after) {
            if (derived_from_inputs(name) && before.count(name) == 1) bytes = before.at(name);
        }
    } else {
        EXPECT_EQ(after.at("CONT.DAT"), control);
    }
    after["CONT.DAT"] = before.at("CONT.DAT");
    // The report and scratch files opened at start-up are created empty when missing.
    for (const auto& [name, bytes] : after) EXPECT_TRUE(before.count(name) == 1 || bytes.empty()) << name;
    for (const auto& [name, bytes] : before) EXPECT_EQ(after[name], bytes) << name;
    const std::string check = dir.read("ERROR.CHK");
    EXPECT_TRUE(holds(check, "THE RESTART SNAPSHOT OF THE PREVIOUS RUN CANNOT BE READ")) << check;
    EXPECT_TRUE(holds(check, GetParam().word)) << check;
}

void flip_a_byte(const fs::path& path) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(100);
    const char c = static_cast<char>(f.get());
    f.seekp(100);
    f.put(static_cast<char>(c ^ 0x40));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, FailedContinue,
    ::testing::Values(
        DamageCase{"AByteChanged", [](const ProjectDir& d) { flip_a_byte(d.file("FPLAINBINARY.OUT")); },
                   "FPLAINBINARY.OUT"},
        DamageCase{"CutShortWithoutDescription",
                   [](const ProjectDir& d) {
                       fs::remove(d.file(output::SNAPSHOT_SET_FILE));
                       fs::resize_file(d.file("FPLAINBINARY.OUT"), fs::file_size(d.file("FPLAINBINARY.OUT")) - 7);
                   },
                   "cut short"},
        // The snapshot is whole, but the project changed since: it no longer fits.
        DamageCase{"ACellLessInTheProject",
                   [](const ProjectDir& d) {
                       for (const char* name : {"TOPO.DAT", "MANNINGS_N.DAT"}) {
                           std::string text = d.read(name);
                           text.erase(text.rfind('\n', text.size() - 2) + 1);  // the last line
                           d.write(name, text);
                       }
                   },
                   "more records", "driver_plain", true},
        DamageCase{"ACrossSectionMoreInTheProject",
                   [](const ProjectDir& d) { d.write("FPXSEC.DAT", d.read("FPXSEC.DAT") + "X 2 2 4 9\n"); },
                   "cross section 2", "xsec_storage", true}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rivula::driver
