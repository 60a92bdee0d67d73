// The restart snapshot writer and the record lists it shares with the restart reader.
#include "output/binaryout.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <type_traits>
#include <vector>

#include "floodplain/floodplain_snapshot.h"
#include "channel/channel_snapshot.h"
#include "channel/street_snapshot.h"
#include "floodplain/multchn_snapshot.h"
#include "levee/levee_snapshot.h"
#include "structures/structure_snapshot.h"
#include "model/model.h"
#include "output/snapshot_set.h"
#include "platform/records/records.h"
#include "sediment/channel_sediment_snapshot.h"
#include "sediment/sediment_snapshot.h"
#include "stormdrain/stormdrain_snapshot.h"

namespace rivula::output {

namespace {

namespace fs = std::filesystem;
using records::Layout;
using records::Value;

// Writes the records it receives to one file.
class FileWriter final : public SnapshotRecords {
public:
    // Only a reference is kept, so the file must stay open and in scope for as long as the writer
    // is used.
    explicit FileWriter(records::BinaryFile& file) : file_(file) {}

    // The items of one call are gathered in the buffer and written as one record, so moving an
    // item to another call changes the record structure of the file. The cell and the description
    // do not go into the file; they serve the error text.
    bool record(long cell, std::string_view what, std::initializer_list<SnapshotItem> items) override {
        data_.clear();
        for (const SnapshotItem& item : items) {
            std::visit(
                [this](const auto& p) {
                    using P = std::decay_t<decltype(p)>;
                    // A span is written as a run of doubles and is made const to match the writer.
                    // The other alternatives are pointers, of which the value pointed to is
                    // written.
                    if constexpr (std::is_same_v<P, std::span<double>>) {
                        data_.put(std::span<const double>(p));
                    } else {
                        data_.put(*p);
                    }
                },
                item);
        }
        const records::IoResult r = file_.write_record(data_.bytes());
        if (r.ok()) return true;
        error_ = snapshot_record_name(cell, what) + ": " + r.message;
        return false;
    }

    // Empty until a record fails. The record lists stop at the first failure, so the text names
    // the record that caused it.
    const std::string& error() const { return error_; }

private:
    records::BinaryFile& file_;
    records::RecordWriter data_;
    std::string error_;
};

// A snapshot this version cannot write (a component whose records it does not
// know): one warning, and the previous snapshot stays.
void warn_once(Model& m, const std::string& reason) {
    // The flag is kept in the model results, so later intervals stay silent even when the reason
    // differs.
    if (m.results.SNAPSHOT_WARNED == 1) return;
    m.results.SNAPSHOT_WARNED = 1;
    static const Layout layout(R"(( / 2X "*** WARNING: THE RESTART SNAPSHOT CANNOT BE WRITTEN AT TIME " F10.3 )"
                               R"(" HRS (" A ")." / 2X "    THE SNAPSHOT OF THE LAST OUTPUT INTERVAL BEFORE IS KEPT." ))");
    // The message goes to the check file when that is open and otherwise to standard error, so it
    // is not lost.
    if (m.input.check.is_open()) {
        m.input.check.write(layout, {Value(m.clock.TIME), Value(std::string_view(reason))});
    } else {
        std::fprintf(stderr, "rivula: the restart snapshot cannot be written at time %.3f hrs (%s)\n", m.clock.TIME,
                     reason.c_str());
    }
}

}  // namespace

// An empty string means that nothing is missing. A name returned here makes write_snapshot warn
// and return before it touches a file.
std::string snapshot_component_missing(const Model&) {
    // Every component that runs writes its records; none is left out today.
    return {};
}

// The restart reader uses the same list, so the order of the records and the switches that guard
// them are the file layout. A change here alters what a restart expects. The items are passed as
// pointers, which is why dt and timdep_next are references.
bool snapshot_volume_records(Model& m, SnapshotRecords& io, double& dt, double& timdep_next) {
    const auto& c = m.control;
    auto& d = m.driver;
    if (!io.record(0, "the clock", {&m.clock.TIME, &dt, &m.clock.NEXT_OUTPUT_TIME})) return false;
    // With the switch at 0 the record is absent and not written as zero, so a restart needs the
    // same switch setting to stay in step with the file.
    if (c.TIMDEP_SWITCH == 1 && !io.record(0, "the next time-dependent output time", {&timdep_next})) return false;
    if (!io.record(0, "the inflow, outflow and storage volumes",
                   {&d.STARTING_WS_VOLUME, &d.OUTFLOW_FP_VOL, &m.balance.VOL_FP_STORAGE}))
        return false;
    if (!channel::snapshot_channel_inflow_records(m, io)) return false;
    if (c.MUD == 1 && !io.record(0, "the mudflow volumes", {&m.inflow.INFLOW_VOL_BULKED, &m.balance.OUTFLOW_FP_VOL_BULKED,
                                                        &m.balance.VOL_FP_OUTFLOW_STORAGE_MUD}))
        return false;
    if (!channel::snapshot_channel_bulked_inflow_records(m, io)) return false;
    if (!sediment::snapshot_sediment_volume_records(m, io)) return false;
    if (!sediment::snapshot_channel_bed_volume_records(m, io)) return false;
    if (!channel::snapshot_channel_exchange_records(m, io)) return false;
    // The floodplain record list comes before the channel list in each of these pairs, and a
    // failure of the first keeps the second from running.
    if (!snapshot_rain_records(m, io) || !channel::snapshot_channel_rain_records(m, io)) return false;
    if (!snapshot_evaporation_records(m, io) || !channel::snapshot_channel_evaporation_records(m, io)) return false;
    if (!snapshot_infiltration_records(m, io) || !channel::snapshot_channel_infiltration_records(m, io)) return false;
    return sediment::snapshot_basin_and_mudflow_records(m, io);
}

namespace {

// The rename counter starts at 0 and only grows, so it never equals this value.
constexpr int NO_STOP = -1;

// Writes the snapshot; `stop_after` renames (NO_STOP: none) is the test seam.
bool write_snapshot(Model& m, double dt, double timdep_next, int stop_after) {
    if (const std::string missing = snapshot_component_missing(m); !missing.empty()) {
        warn_once(m, "THE SNAPSHOT OF " + missing + " IS NOT AVAILABLE IN THIS VERSION");
        return false;
    }
    prepare_snapshot_tables(m);
    const fs::path dir = m.files.project_dir();
    // The temporary files lie in the project directory beside the final ones, so putting a file in
    // place is a replacement within one directory.
    const auto temporary = [&dir](const char* name) { return dir / (std::string(name) + SNAPSHOT_TEMP_SUFFIX); };

    std::string error;
    // Writes one temporary file and leaves the reason in error when it fails. The final file of
    // that name is not touched here.
    auto write_file = [&error, &temporary](const char* name, auto&& records) {
        records::BinaryFile file;
        if (const auto r = file.open(temporary(name), records::OpenMode::replace); !r.ok()) {
            error = std::string(name) + ": " + r.message;
            return false;
        }
        FileWriter writer(file);
        const bool ok = records(writer);
        // The file is closed even when a record failed, so that it can be removed later. The
        // record error is then the one reported, since it is tested first.
        const auto closed = file.close();
        if (!ok) {
            error = std::string(name) + ": " + writer.error();
            return false;
        }
        // Some write errors show only when the file is closed, so the file counts as written only
        // after this test.
        if (!closed.ok()) {
            error = std::string(name) + ": " + closed.message;
            return false;
        }
        return true;
    };
    // This list decides which files are digested, described and renamed. A new file kind must be
    // added here, to the chain of writes below and to the list of temporary files removed at the
    // end.
    std::vector<const char*> names = {VOLUMEBINARY_FILE, FPLAINBINARY_FILE};
    if (m.fpxsec.FPXSEC_COUNT > 0) names.push_back(CROSSBINARY_FILE);
    // Each condition is evaluated once and kept, so the list of names and the chain of writes
    // cannot disagree about a file.
    const bool levee_file = levee::snapshot_has_levee_file(m);
    if (levee_file) names.push_back(levee::LEVEEBINARY_FILE);
    const bool stormdrain_file = stormdrain::snapshot_has_stormdrain_file(m);
    if (stormdrain_file) names.push_back(stormdrain::SWMMBINARY_FILE);
    const bool structure_file = structures::snapshot_has_structure_file(m);
    if (structure_file) names.push_back(structures::HYSTRUCBINARY_FILE);
    const bool street_file = channel::snapshot_has_street_file(m);
    if (street_file) names.push_back(channel::STREETBINARY_FILE);
    const bool channel_file = channel::snapshot_has_channel_file(m);
    if (channel_file) names.push_back(channel::CHANBINARY_FILE);
    const bool sediment_file = sediment::snapshot_has_sediment_file(m);
    if (sediment_file) names.push_back(sediment::SEDBINARY_FILE);
    const bool xsec_sediment_file = sediment::snapshot_has_xsec_sediment_file(m);
    if (xsec_sediment_file) names.push_back(sediment::XSECSEDBINARY_FILE);
    const bool multchn_file = floodplain::snapshot_has_multchn_file(m);
    if (multchn_file) names.push_back(floodplain::MULTBINARY_FILE);
    // The chain stops at the first file that fails, which keeps its error text. A file kind that
    // does not apply passes through the left side of its "or" without being opened.
    const bool written =
        write_file(VOLUMEBINARY_FILE,
                   [&](SnapshotRecords& io) { return snapshot_volume_records(m, io, dt, timdep_next); }) &&
        write_file(FPLAINBINARY_FILE, [&](SnapshotRecords& io) { return snapshot_fplain_records(m, io); }) &&
        (m.fpxsec.FPXSEC_COUNT < 1 ||
         write_file(CROSSBINARY_FILE, [&](SnapshotRecords& io) { return snapshot_cross_records(m, io); })) &&
        (!levee_file || write_file(levee::LEVEEBINARY_FILE,
                                   [&](SnapshotRecords& io) { return levee::snapshot_levee_records(m, io); })) &&
        (!stormdrain_file ||
         write_file(stormdrain::SWMMBINARY_FILE,
                    [&](SnapshotRecords& io) { return stormdrain::snapshot_stormdrain_records(m, io); })) &&
        (!structure_file || write_file(structures::HYSTRUCBINARY_FILE, [&](SnapshotRecords& io) {
             return structures::snapshot_structure_records(m, io);
         })) &&
        (!street_file || write_file(channel::STREETBINARY_FILE,
                                    [&](SnapshotRecords& io) { return channel::snapshot_street_records(m, io); })) &&
        (!channel_file || write_file(channel::CHANBINARY_FILE,
                                     [&](SnapshotRecords& io) { return channel::snapshot_channel_records(m, io); })) &&
        (!sediment_file || write_file(sediment::SEDBINARY_FILE,
                                      [&](SnapshotRecords& io) { return sediment::snapshot_sediment_records(m, io); })) &&
        (!xsec_sediment_file ||
         write_file(sediment::XSECSEDBINARY_FILE,
                    [&](SnapshotRecords& io) { return sediment::snapshot_xsec_sediment_records(m, io); })) &&
        (!multchn_file || write_file(floodplain::MULTBINARY_FILE,
                                     [&](SnapshotRecords& io) { return floodplain::snapshot_multchn_records(m, io); }));

    // The description of the new snapshot, then the renames: the files first,
    // the description last.
    SnapshotSet set;
    set.time = m.clock.TIME;
    // The number is only proposed here; the model takes it over after the last rename. From 4 the
    // new set is numbered 5, and if it fails the model stays at 4 and the next attempt uses 5
    // again.
    set.number = m.results.SNAPSHOT_NUMBER + 1;
    bool described = written;
    // The sizes and digests are taken from the closed temporary files, before they are renamed, so
    // the description matches the bytes that are put in place. The first failure ends the loop.
    for (std::size_t i = 0; described && i < names.size(); ++i) {
        SnapshotMember member;
        member.name = names[i];
        // An empty string from file_digest means success, so the file name is put in front only
        // when there is an error text.
        error = file_digest(temporary(names[i]), member.bytes, member.digest);
        if (!error.empty()) error = std::string(names[i]) + ": " + error;
        described = error.empty();
        set.members.push_back(std::move(member));
    }
    if (described) {
        error = write_snapshot_set(temporary(SNAPSHOT_SET_FILE), set);
        described = error.empty();
        if (!described) error = std::string(SNAPSHOT_SET_FILE) + ": " + error;
    }
    if (described) {
        // Being last in the list, the new description reaches its final name only after each file
        // it describes has been renamed.
        names.push_back(SNAPSHOT_SET_FILE);
        int renames = 0;
        for (const char* name : names) {
            // The counter is compared before it is raised: a stop_after of 2 lets two renames
            // through and returns before the third. It leaves at once, without removing temporary
            // files or noting a failure, as a killed run would.
            if (renames++ == stop_after) return false;  // the test seam: stopped dead
            if (const auto r = records::replace_file(temporary(name), dir / name); !r.ok()) {
                error = std::string(name) + ": " + r.message;
                break;
            }
        }
        // Success returns from here, ahead of the removal below, because each temporary file has
        // already been renamed.
        if (error.empty()) {
            m.results.SNAPSHOT_NUMBER = set.number;
            return true;
        }
    }
    // The full set of possible names is used and not just those of this run, so a temporary file
    // left by an earlier run with other components is removed too. Errors of the removal are
    // ignored, so the reported reason remains the one that stopped the snapshot.
    for (const char* name :
         {VOLUMEBINARY_FILE, FPLAINBINARY_FILE, CROSSBINARY_FILE, levee::LEVEEBINARY_FILE, stormdrain::SWMMBINARY_FILE,
          structures::HYSTRUCBINARY_FILE, channel::STREETBINARY_FILE, channel::CHANBINARY_FILE, sediment::SEDBINARY_FILE,
          sediment::XSECSEDBINARY_FILE, floodplain::MULTBINARY_FILE, SNAPSHOT_SET_FILE}) {
        std::error_code ignore;
        if (fs::is_regular_file(temporary(name), ignore)) fs::remove(temporary(name), ignore);
    }
    // The previous snapshot stays; the time loop ends the run on the failure.
    note_write_failure(m.results, error);
    return false;
}

}  // namespace

bool BINARYOUT(Model& m, double dt, double timdep_next) { return write_snapshot(m, dt, timdep_next, NO_STOP); }

// With 0 it stops before the first rename, leaving the finished temporary files beside the old
// snapshot. A count as large as the number of files, description included, is never reached: with
// two files and the description, 3 completes as BINARYOUT does.
bool BINARYOUT_stopped_after(Model& m, double dt, double timdep_next, int renames) {
    return write_snapshot(m, dt, timdep_next, renames);
}

}  // namespace rivula::output
