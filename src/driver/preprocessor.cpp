// The run protocol with the grid pre-processor: start-up marker, end handshake, clean-up.
#include "driver/preprocessor.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "model/model.h"
#include "output/qox_snapshot.h"
#include "platform/records/records.h"

namespace rivula::driver {

namespace {

namespace fs = std::filesystem;
using records::Layout;
using records::OpenMode;
using records::Value;

constexpr int QOXRUN_ANNOUNCED = 1;     // value of "QOXRUN.DAT" that starts the protocol
constexpr int LGPLOT_HYDROGRAPH = -1;   // display mode of a pre-processor run
constexpr const char* SNAPSHOT_PREFIX = "QOXRUN.";

const Layout& end_marker_layout() {
    static const Layout layout(R"(( 1X "-99999" ))");
    return layout;
}

const Layout& no_answer_layout() {
    static const Layout layout(
        R"(( / 2X "*** THE PRE-PROCESSOR DID NOT ANSWER QOXRUNEND.OUT WITH QOXRUN.END WITHIN " I3 " MINUTES;" / )"
        R"(2X "    THE RUN ENDS WITHOUT ITS ANSWER." ))");
    return layout;
}

// The prefix ends in a dot, so "QOXRUN.DAT" and "QOXRUN.END" match but "QOXRUNEND.OUT" does not.
// Upper-casing the name first makes the match independent of letter case.
bool starts_with_snapshot_prefix(const std::string& name) {
    if (name.size() < std::string_view(SNAPSHOT_PREFIX).size()) return false;
    return records::upper(name.substr(0, std::string_view(SNAPSHOT_PREFIX).size())) == SNAPSHOT_PREFIX;
}

}  // namespace

// The resets come first, so every early return leaves a run without the protocol. The stop code -1
// lies below the stop value that preprocessor_end tests for.
void preprocessor_marker(Model& m) {
    auto& d = m.driver;
    d.QOXRUN = 0;
    d.QOXRUN_STOP_CODE = -1;
    m.results.QOX_SNAPSHOT_SEQ = 1;
    if (!records::file_exists(m.files.project_dir(), "QOXRUN.DAT")) return;
    if (!m.files.open(QOXRUN_DAT_UNIT, "QOXRUN.DAT", OpenMode::existing).ok()) return;
    m.files.open(output::QOXFILE_UNIT, "QOXFILE.OUT", OpenMode::unknown);
    int value = 0;
    if (!m.files.file(QOXRUN_DAT_UNIT)->read({value}).ok()) return;  // an unreadable marker starts no protocol
    // Any value is stored, but only 1 changes the display mode.
    d.QOXRUN = value;
    if (d.QOXRUN == QOXRUN_ANNOUNCED) m.control.LGPLOT = LGPLOT_HYDROGRAPH;
}

void preprocessor_end(Model& m, ui::Ui& ui) {
    auto& d = m.driver;
    if (m.files.open(QOXRUNEND_UNIT, "QOXRUNEND.OUT", OpenMode::replace).ok()) {
        m.files.file(QOXRUNEND_UNIT)->write(end_marker_layout(), {});
    }
    // Both files are closed before the wait, so this run no longer holds them open while the
    // pre-processor works out its answer.
    m.files.close(output::QOX_SNAPSHOT_UNIT);
    m.files.close(QOXRUNEND_UNIT);
    if (d.QOXRUN_STOP_CODE >= output::QOX_STOP_CODE_STOP) return;

    const fs::path dir = m.files.project_dir();
    // The wait ends as soon as the file exists; its content is read only afterwards, by
    // QOX_STOP_CHECK. An interrupted wait matches neither test below, so it writes no message and
    // reads no code.
    const ui::WaitResult waited =
        ui::wait_until(ui, [&dir]() { return records::file_exists(dir, "QOXRUN.END"); },
                       std::chrono::duration_cast<std::chrono::milliseconds>(QOX_END_WAIT_LIMIT), QOX_END_WAIT_POLL);
    if (waited == ui::WaitResult::timed_out) {
        // The flag is set even when the check file is closed and the message cannot be written.
        m.results.QOX_END_WAIT_TIMED_OUT = 1;
        const long long minutes = std::chrono::duration_cast<std::chrono::minutes>(QOX_END_WAIT_LIMIT).count();
        if (m.input.check.is_open()) m.input.check.write(no_answer_layout(), {Value(minutes)});
        return;
    }
    if (waited == ui::WaitResult::done) output::QOX_STOP_CHECK(m);  // the value is read; the run end goes on
}

// The units are closed before the folder is searched, because some platforms refuse to delete an
// open file. "QOXFILE.OUT" does not carry the snapshot prefix, so the search would miss it and its
// close must delete it. The snapshot unit is closed without deletion, since the search picks up
// its file.
void preprocessor_cleanup(Model& m) {
    m.files.close(QOXRUN_DAT_UNIT, true);
    m.files.close(output::QOXFILE_UNIT, true);
    m.files.close(output::QOXRUN_END_UNIT, true);
    m.files.close(output::QOX_SNAPSHOT_UNIT);
    // Every QOXRUN.* of the folder: the snapshots and both marker files.
    std::error_code error;
    // Names are collected first and deleted after the loop, since it is unspecified whether a
    // directory iterator notices files removed while it runs. A folder that cannot be opened gives
    // an empty list, and a failed removal does not stop the others.
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(m.files.project_dir(), error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        if (starts_with_snapshot_prefix(it->path().filename().string())) doomed.push_back(it->path());
    }
    for (const fs::path& p : doomed) fs::remove(p, error);
}

}  // namespace rivula::driver
