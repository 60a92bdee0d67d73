// Continuing a previous run: the decision and the restart snapshot reader.
#include "driver/restart_reader.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "floodplain/floodplain.h"
#include "floodplain/floodplain_snapshot.h"
#include "channel/channel_snapshot.h"
#include "channel/street_snapshot.h"
#include "floodplain/multchn_snapshot.h"
#include "levee/levee_snapshot.h"
#include "structures/structure_snapshot.h"
#include "model/model.h"
#include "output/binaryout.h"
#include "output/snapshot_set.h"
#include "platform/records/records.h"
#include "sediment/channel_sediment_snapshot.h"
#include "sediment/sediment_snapshot.h"
#include "stormdrain/stormdrain_snapshot.h"

namespace rivula::driver {

namespace {

namespace fs = std::filesystem;
using records::Layout;
using records::Value;

constexpr int LGPLOT_UNATTENDED = 1;
constexpr int LGPLOT_BATCH = 3;
constexpr auto CONTINUE_DIALOG_TIMEOUT = std::chrono::seconds(60);

ui::DialogRequest continue_dialog() {
    ui::DialogRequest r;
    r.number = CONTINUE_DIALOG;
    r.title = "Continue Previous Simulation";
    r.lines = {
        "The output data from the previous simulation was saved at the last output interval. You can continue the "
        "previous simulation or start a new simulation (click 'OK'). The default after 60 seconds is to start a new "
        "simulation.",
        "To continue a previous simulation, make sure the simulation time is greater than the original SIMUL, click "
        "the checkbox below and then click 'OK'.",
        "You have 60 seconds to click the checkbox  below to continue the previous simulation.",
        "NOTE:  To continue a previous simulation all the inflow hydrographs must have at least one assigned Time "
        "increment (Time and Discharge pairs) that exceed the SIMUL (simulation time) in the previous run."};
    r.fields = {ui::DialogField{CONTINUE_CHECK_BOX, "Continue previous simulation", "0", ui::FieldKind::check_box}};
    r.buttons = {ui::DialogButton{}};
    r.mode = ui::DialogMode::semi_modeless;
    r.timeout = CONTINUE_DIALOG_TIMEOUT;
    r.timeout_answer = ui::DialogAnswer{ui::BUTTON_NONE, {}, true};
    return r;
}

// A snapshot file that holds at least one record.
bool holds_snapshot(const fs::path& dir, const char* name) {
    const records::FoundFile found = records::find_file(dir, name);
    if (found.status != records::Lookup::found) return false;
    std::error_code error;
    const auto size = fs::file_size(found.path, error);
    return !error && size > 0;
}

// Reads the records a file's record list asks for into their items (or, when
// checking only, reads and checks them and leaves the items as they are).
class FileReader final : public SnapshotRecords {
public:
    FileReader(records::BinaryFile& file, std::string file_name, bool store)
        : file_(file), file_name_(std::move(file_name)), store_(store) {}

    bool record(long cell, std::string_view what, std::initializer_list<SnapshotItem> items) override {
        const records::IoResult r = file_.read_record(data_);
        if (r.eof()) return fail("it ends before " + snapshot_record_name(cell, what));
        if (!r.ok()) return fail(r.message + " (at " + snapshot_record_name(cell, what) + ")");
        std::size_t expected = 0;
        for (const SnapshotItem& item : items) expected += snapshot_item_bytes(item);
        if (data_.size() != expected) {
            return fail(snapshot_record_name(cell, what) + " holds " + std::to_string(data_.size()) +
                        " bytes where this project calls for " + std::to_string(expected));
        }
        if (!store_) return true;
        records::RecordReader in(data_);
        for (const SnapshotItem& item : items) {
            std::visit(
                [&in](const auto& p) {
                    using P = std::decay_t<decltype(p)>;
                    if constexpr (std::is_same_v<P, double*>) {
                        *p = in.get_double();
                    } else if constexpr (std::is_same_v<P, float*>) {
                        *p = in.get_float();
                    } else if constexpr (std::is_same_v<P, std::int32_t*>) {
                        *p = in.get_int32();
                    } else {
                        for (double& v : p) v = in.get_double();
                    }
                },
                item);
        }
        return true;
    }

    // After the last record the project calls for, the file must end.
    bool at_end() {
        const records::IoResult r = file_.read_record(data_);
        if (r.eof()) return true;
        return fail("it holds more records than the switches and counts of this project call for");
    }

    const std::string& error() const { return error_; }

private:
    bool fail(std::string why) {
        error_ = file_name_ + ": " + std::move(why);
        return false;
    }

    records::BinaryFile& file_;
    std::string file_name_;
    bool store_;
    std::vector<std::byte> data_;
    std::string error_;
};

// Reads one snapshot file through its record list. False with `error` set.
template <class Records>
bool read_file(const fs::path& dir, const char* name, bool store, Records records, std::string& error) {
    const records::FoundFile found = records::find_file(dir, name);
    if (found.status != records::Lookup::found) {
        error = std::string(name) + (found.status == records::Lookup::ambiguous
                                         ? " exists in more than one letter case"
                                         : " is missing");
        return false;
    }
    records::BinaryFile file;
    if (const auto r = file.open(found.path, records::OpenMode::existing); !r.ok()) {
        error = std::string(name) + ": " + r.message;
        return false;
    }
    FileReader reader(file, name, store);
    if (!records(reader) || !reader.at_end()) {
        error = reader.error();
        return false;
    }
    return true;
}

void refuse(Model& m, const std::string& reason) {
    m.input.check.CURRENT_DATA_FILE.clear();  // the message names the snapshot files itself
    static const Layout layout(R"(( / 2X "*** THE RESTART SNAPSHOT OF THE PREVIOUS RUN CANNOT BE READ:" / 2X "    " A / )"
                               R"(2X "    THE RUN CANNOT CONTINUE THE PREVIOUS SIMULATION. START A NEW SIMULATION OR" / )"
                               R"(2X "    RESTORE THE SNAPSHOT FILES OF THE PREVIOUS RUN." ))");
    if (m.input.check.is_open()) {
        m.input.check.write(layout, {Value(std::string_view(reason))});
    } else {
        std::fprintf(stderr, "rivula: the restart snapshot cannot be read: %s\n", reason.c_str());
    }
}

// The first multiple of the interval after `time` (the time itself when there is no interval).
double next_multiple_after(double time, double interval) {
    if (!(interval > 0.0)) return time;
    double k = std::floor(time / interval) + 1.0;
    double next = k * interval;
    while (!(next > time)) next = ++k * interval;
    return next;
}

}  // namespace

void continue_decision(Model& m, ui::Ui& ui) {
    m.input.CONTINUE_SIMULATION = 0;
    if (!holds_snapshot(m.files.project_dir(), output::FPLAINBINARY_FILE)) return;
    const int lgplot = m.control.LGPLOT;
    if (lgplot == LGPLOT_UNATTENDED) {
        m.input.CONTINUE_SIMULATION = 1;
        return;
    }
    if (lgplot == LGPLOT_BATCH) return;
    const ui::DialogAnswer answer = ui.show_dialog(continue_dialog());
    ui.close_dialog(CONTINUE_DIALOG);
    if (answer.checked(CONTINUE_CHECK_BOX)) m.input.CONTINUE_SIMULATION = 1;
}

bool snapshot_intact(Model& m) {
    const std::string fault = output::snapshot_set_fault(m.files.project_dir(), m.results.SNAPSHOT_NUMBER);
    if (fault.empty()) return true;
    if (!m.input.check.is_open()) m.input.check.open(m.files.project_dir());
    refuse(m, fault);
    return false;
}

namespace {

// Reads (`store`) or checks every file of the snapshot through its record list.
// False, with the refusal written, when the snapshot does not fit the project.
bool read_snapshot(Model& m, bool store, double& timdep_next) {
    if (const std::string missing = output::snapshot_component_missing(m); !missing.empty()) {
        refuse(m, "THIS VERSION CANNOT RESTORE THE STATE OF " + missing);
        return false;
    }
    // The snapshot holds the surface only: not the groundwater clock (the time,
    // stress period and step reached) nor the groundwater heads and the volumes
    // already handed over. Continued from it, a coupled run would start the
    // groundwater steps again at time 0 under a surface clock at the restart
    // time (output intervals closed at once, infiltration handed over twice)
    // and the heads from their starting values.
    if (m.control.IMODFLOW == 1) {
        refuse(m, std::string("THIS VERSION CANNOT RESTORE THE STATE OF THE GROUNDWATER MODEL (IMODFLOW = 1): ITS "
                              "CLOCK AND HEADS ARE NOT IN THE SNAPSHOT. REMOVE ") +
                      output::FPLAINBINARY_FILE + " TO START A NEW RUN");
        return false;
    }
    prepare_snapshot_tables(m);
    const fs::path dir = m.files.project_dir();
    double dt = m.clock.DT;
    std::string error = output::snapshot_set_fault(dir, m.results.SNAPSHOT_NUMBER);
    const bool ok = error.empty() &&
        read_file(dir, output::VOLUMEBINARY_FILE, store,
                  [&](SnapshotRecords& io) { return output::snapshot_volume_records(m, io, dt, timdep_next); },
                  error) &&
        read_file(dir, output::FPLAINBINARY_FILE, store,
                  [&](SnapshotRecords& io) { return snapshot_fplain_records(m, io); }, error) &&
        (m.fpxsec.FPXSEC_COUNT < 1 ||
         read_file(dir, output::CROSSBINARY_FILE, store,
                   [&](SnapshotRecords& io) { return snapshot_cross_records(m, io); }, error)) &&
        (!levee::snapshot_has_levee_file(m) ||
         read_file(dir, levee::LEVEEBINARY_FILE, store,
                   [&](SnapshotRecords& io) { return levee::snapshot_levee_records(m, io); }, error)) &&
        (!stormdrain::snapshot_has_stormdrain_file(m) ||
         read_file(dir, stormdrain::SWMMBINARY_FILE, store,
                   [&](SnapshotRecords& io) { return stormdrain::snapshot_stormdrain_records(m, io); }, error)) &&
        (!structures::snapshot_has_structure_file(m) ||
         read_file(dir, structures::HYSTRUCBINARY_FILE, store,
                   [&](SnapshotRecords& io) { return structures::snapshot_structure_records(m, io); }, error)) &&
        (!channel::snapshot_has_street_file(m) ||
         read_file(dir, channel::STREETBINARY_FILE, store,
                   [&](SnapshotRecords& io) { return channel::snapshot_street_records(m, io); }, error)) &&
        (!channel::snapshot_has_channel_file(m) ||
         read_file(dir, channel::CHANBINARY_FILE, store,
                   [&](SnapshotRecords& io) { return channel::snapshot_channel_records(m, io); }, error)) &&
        (!sediment::snapshot_has_sediment_file(m) ||
         read_file(dir, sediment::SEDBINARY_FILE, store,
                   [&](SnapshotRecords& io) { return sediment::snapshot_sediment_records(m, io); }, error)) &&
        (!sediment::snapshot_has_xsec_sediment_file(m) ||
         read_file(dir, sediment::XSECSEDBINARY_FILE, store,
                   [&](SnapshotRecords& io) { return sediment::snapshot_xsec_sediment_records(m, io); }, error)) &&
        (!floodplain::snapshot_has_multchn_file(m) ||
         read_file(dir, floodplain::MULTBINARY_FILE, store,
                   [&](SnapshotRecords& io) { return floodplain::snapshot_multchn_records(m, io); }, error));
    if (!ok) {
        refuse(m, error);
        return false;
    }
    if (store) m.clock.DT = dt;
    return true;
}

}  // namespace

bool snapshot_fits_project(Model& m) {
    double timdep_next = m.driver.TIMDEP_NEXT;
    return read_snapshot(m, false, timdep_next);
}

bool restart_reader(Model& m) {
    double timdep_next = m.driver.TIMDEP_NEXT;
    if (!read_snapshot(m, true, timdep_next)) return false;

    // The snapshot is written at the end of an output interval, before the end of
    // the next interval is set; it holds the end just reached. The uninterrupted
    // run moves on by one interval there, and so does the continued run: without
    // this it would close an interval after its first step (a second report row
    // at the restart time, interval means split, interval actions done twice).
    if (!(m.clock.NEXT_OUTPUT_TIME > m.clock.TIME)) m.clock.NEXT_OUTPUT_TIME += m.clock.OUTPUT_INTERVAL;

    // The clock of the time-dependent output.
    m.driver.TIMDEP_NEXT = m.control.TIMDEP_SWITCH == 1
                               ? timdep_next
                               : next_multiple_after(m.clock.TIME, m.control.TIMDEP_INTERVAL);
    // The state an accepted step leaves beside the restored tables: the side
    // velocities as the previous ones (the water surfaces are restored as saved).
    // No dry booking of the step before the snapshot stands for the restored sides.
    forget_dry_bookings(m.floodplain);
    save_previous_velocities(m);
    // Sediment transport: the exchange layers from their restored fractions.
    sediment::sediment_restored(m);
    // Channel sediment: filled channels, bank-full depths, re-rated sections, bed sums.
    sediment::channel_sediment_restored(m);
    if (channel::snapshot_has_street_file(m)) channel::street_velocities_restored(m);
    if (channel::snapshot_has_channel_file(m)) channel::channel_velocities_restored(m);
    if (floodplain::snapshot_has_multchn_file(m)) floodplain::multchn_state_restored(m);
    return true;
}

}  // namespace rivula::driver
