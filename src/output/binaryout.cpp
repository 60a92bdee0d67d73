// The restart snapshot writer and the record lists it shares with the restart reader.
#include "output/binaryout.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <type_traits>
#include <vector>

#include "model/model.h"
#include "output/snapshot_set.h"
#include "platform/records/records.h"

namespace rivula::output {

namespace {

namespace fs = std::filesystem;
using records::Layout;
using records::Value;

constexpr int DIRECTIONS = 8;

template <class T>
void fit(Table<T>& t, std::size_t n) {
    if (t.size() < n) t.resize(n);
}

template <class T>
void fit(Table2<T>& t, std::size_t n, std::size_t cols) {
    if (t.rows() < n || t.cols() != cols) t.assign(n, cols);
}

// Writes the records it receives to one file.
class FileWriter final : public SnapshotRecords {
public:
    explicit FileWriter(records::BinaryFile& file) : file_(file) {}

    bool record(long cell, std::string_view what, std::initializer_list<SnapshotItem> items) override {
        data_.clear();
        for (const SnapshotItem& item : items) {
            std::visit(
                [this](const auto& p) {
                    using P = std::decay_t<decltype(p)>;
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

    const std::string& error() const { return error_; }

private:
    records::BinaryFile& file_;
    records::RecordWriter data_;
    std::string error_;
};

// A snapshot this version cannot write (a component whose records it does not
// know): one warning, and the previous snapshot stays.
void warn_once(Model& m, const std::string& reason) {
    if (m.results.SNAPSHOT_WARNED == 1) return;
    m.results.SNAPSHOT_WARNED = 1;
    static const Layout layout(R"(( / 2X "*** WARNING: THE RESTART SNAPSHOT CANNOT BE WRITTEN AT TIME " F10.3 )"
                               R"(" HRS (" A ")." / 2X "    THE SNAPSHOT OF THE LAST OUTPUT INTERVAL BEFORE IS KEPT." ))");
    if (m.input.check.is_open()) {
        m.input.check.write(layout, {Value(m.clock.TIME), Value(std::string_view(reason))});
    } else {
        std::fprintf(stderr, "rivula: the restart snapshot cannot be written at time %.3f hrs (%s)\n", m.clock.TIME,
                     reason.c_str());
    }
}

}  // namespace

std::string snapshot_record_name(long cell, std::string_view what) {
    std::string name(what);
    if (cell > 0) name += " of cell " + std::to_string(cell);
    return name;
}

std::size_t snapshot_item_bytes(const SnapshotItem& item) {
    return std::visit(
        [](const auto& p) -> std::size_t {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, std::span<double>>) {
                return p.size() * sizeof(double);
            } else {
                return sizeof(*p);
            }
        },
        item);
}

std::string snapshot_component_missing(const Model& m) {
    const auto& c = m.control;
    if (c.ICHANNEL == 1) return "CHANNELS";
    if (c.STREET_SWITCH == 1) return "STREETS";
    if (c.ISED == 1) return "SEDIMENT TRANSPORT";
    if (c.MULTCHN_SWITCH == 1) return "MULTIPLE CHANNELS";
    if (c.HYDSTR_SWITCH == 1) return "HYDRAULIC STRUCTURES";
    return {};
}

void prepare_snapshot_tables(Model& m) {
    const std::size_t n = static_cast<std::size_t>(std::max(0, m.grid.GRID_ELEMENT_COUNT));
    auto& fp = m.floodplain;
    auto& o = m.output;
    fit(fp.OVR_DEPTH, n);
    fit(m.grid.CELL_ELEV, n);
    fit(fp.OVR_MANNING_N, n);
    fit(fp.OVR_INFLOW_STEP_VOLUME, n);
    fit(fp.OVR_OUTFLOW_VELOCITY, n);
    fit(o.STEP_VEL_MAX, n);
    fit(o.STEP_VEL_DIR, n);
    fit(o.MAX_VEL_DIR, n);
    fit(o.MAX_VEL_DEPTH, n);
    fit(o.MAX_VEL_TIME, n);
    fit(o.MAX_DEPTH_VEL, n);
    fit(o.MAX_DEPTH, n);
    fit(o.MAX_DEPTH_TIME, n);
    fit(o.MAX_WSE, n);
    fit(o.MAX_Q, n);
    fit(o.MAX_Q_TIME, n);
    fit(o.MAX_Q_DIR, n);
    fit(o.MAX_Q_WSE, n);
    fit(o.MAX_Q_DEPTH, n);
    fit(o.MAX_Q_VEL, n);
    fit(o.MAX_QRES, n);
    fit(o.MAX_QRES_DIR, n);
    fit(o.MAX_IMPACT, n);
    fit(o.MAX_SPECIFIC_ENERGY, n);
    fit(o.MAX_STATIC_PRESSURE, n);
    fit(o.TIME_TO_PEAK, n);
    fit(o.TIME_ONEFT, n);
    fit(o.TIME_TWOFT, n);
    fit(o.TIME_ONE_FT_SET, n);
    fit(o.TIME_TWOFT_FLAG, n);
    fit(fp.OVR_V_DIR, n, DIRECTIONS);
    fit(o.MAX_Q_BYDIR, n, DIRECTIONS);
    fit(o.MAX_Q_BYDIR_TIME, n, DIRECTIONS);
    const auto& c = m.control;
    if (c.MUD == 1) fit(m.sediment.OVR_CV, n);
    if (c.IRAIN == 1) fit(m.rain.RAIN_INTERCEPT_CUM, n);
    if (c.INFIL == 1) {
        fit(m.infil.INFIL_CUM_VOLUME, n);
        fit(m.infil.INFIL_CUM, n);
    }
}

bool snapshot_volume_records(Model& m, SnapshotRecords& io, double& dt, double& timdep_next) {
    const auto& c = m.control;
    auto& d = m.driver;
    const std::size_t n = static_cast<std::size_t>(std::max(0, m.grid.GRID_ELEMENT_COUNT));
    if (!io.record(0, "the clock", {&m.clock.TIME, &dt, &m.clock.NEXT_OUTPUT_TIME})) return false;
    if (c.TIMDEP_SWITCH == 1 && !io.record(0, "the next time-dependent output time", {&timdep_next})) return false;
    if (!io.record(0, "the inflow, outflow and storage volumes",
                   {&d.STARTING_WS_VOLUME, &d.OUTFLOW_FP_VOL, &m.balance.VOL_FP_STORAGE}))
        return false;
    // The channel inflow volume joins here with the channels.
    if (c.MUD == 1 && !io.record(0, "the mudflow volumes", {&m.inflow.INFLOW_VOL_BULKED, &m.balance.OUTFLOW_FP_VOL_BULKED,
                                                        &m.balance.VOL_FP_OUTFLOW_STORAGE_MUD}))
        return false;
    // The channel and sediment volumes join here with their components.
    if (c.IRAIN == 1 &&
        !io.record(0, "the rain totals and the intercepted rain of every cell",
                   {&m.rain.RAIN_CUMULATIVE, &d.RAIN_VOLUME, &m.rain.RAIN_FRACTION_PREV,
                    m.rain.RAIN_INTERCEPT_CUM.span().first(std::min(n, m.rain.RAIN_INTERCEPT_CUM.size()))}))
        return false;
    if (c.EVAP_SWITCH == 1 && !io.record(0, "the evaporated volume", {&m.evap.EVAP_FP_VOLUME})) return false;
    // The channel evaporation volume joins here with the channels.
    if (c.INFIL == 1) {
        auto& inf = m.infil;
        for (long cell = 1; cell <= static_cast<long>(n); ++cell) {
            // A rill or gully cell's own infiltration record joins here with the multiple channels.
            if (!io.record(cell, "the infiltration",
                           {&inf.INFIL_CUM_VOLUME(cell), &inf.INFIL_CUM(cell)}))
                return false;
        }
        // The channel infiltration records join here with the channels.
    }
    return true;
}

bool snapshot_fplain_records(Model& m, SnapshotRecords& io) {
    auto& fp = m.floodplain;
    auto& o = m.output;
    const bool mud = m.control.MUD == 1;
    const long n = m.grid.GRID_ELEMENT_COUNT;
    for (long c = 1; c <= n; ++c) {
        if (!io.record(c, "depth, elevation and roughness",
                       {&fp.OVR_DEPTH(c), &m.grid.CELL_ELEV(c), &fp.OVR_MANNING_N(c), &fp.OVR_INFLOW_STEP_VOLUME(c)}))
            return false;
        // The rill or gully record of the cell joins here with the multiple channels.
        if (!io.record(c, "maxima of depth and velocity",
                       {&fp.OVR_OUTFLOW_VELOCITY(c), &o.STEP_VEL_MAX(c), &o.STEP_VEL_DIR(c), &o.MAX_VEL_DIR(c),
                        &o.MAX_VEL_DEPTH(c), &o.MAX_VEL_TIME(c), &o.MAX_DEPTH_VEL(c), &o.MAX_DEPTH(c),
                        &o.MAX_DEPTH_TIME(c), &o.MAX_WSE(c)}))
            return false;
        if (!io.record(c, "maxima of discharge",
                       {&o.MAX_Q(c), &o.MAX_Q_TIME(c), &o.MAX_Q_DIR(c), &o.MAX_Q_WSE(c), &o.MAX_Q_DEPTH(c),
                        &o.MAX_Q_VEL(c), &o.MAX_QRES(c), &o.MAX_QRES_DIR(c)}))
            return false;
        if (!io.record(c, "maxima of force and energy, flood times",
                       {&o.MAX_IMPACT(c), &o.MAX_SPECIFIC_ENERGY(c), &o.MAX_STATIC_PRESSURE(c), &o.TIME_TO_PEAK(c),
                        &o.TIME_ONEFT(c), &o.TIME_TWOFT(c), &o.TIME_ONE_FT_SET(c), &o.TIME_TWOFT_FLAG(c)}))
            return false;
        if (mud && !io.record(c, "sediment concentration", {&m.sediment.OVR_CV(c)})) return false;
        // The cell's sediment records (in their own file) join here with the sediment transport.
        for (int dir = 1; dir <= DIRECTIONS; ++dir) {
            if (!io.record(c, "side velocity", {&fp.OVR_V_DIR(c, dir)})) return false;
            if (!io.record(c, "largest side discharge", {&o.MAX_Q_BYDIR(c, dir), &o.MAX_Q_BYDIR_TIME(c, dir)}))
                return false;
        }
    }
    return true;
}

namespace {

constexpr int NO_STOP = -1;

// Writes the snapshot; `stop_after` renames (NO_STOP: none) is the test seam.
bool write_snapshot(Model& m, double dt, double timdep_next, int stop_after) {
    if (const std::string missing = snapshot_component_missing(m); !missing.empty()) {
        warn_once(m, "THE SNAPSHOT OF " + missing + " IS NOT AVAILABLE IN THIS VERSION");
        return false;
    }
    prepare_snapshot_tables(m);
    const fs::path dir = m.files.project_dir();
    const auto temporary = [&dir](const char* name) { return dir / (std::string(name) + SNAPSHOT_TEMP_SUFFIX); };

    std::string error;
    auto write_file = [&error, &temporary](const char* name, auto&& records) {
        records::BinaryFile file;
        if (const auto r = file.open(temporary(name), records::OpenMode::replace); !r.ok()) {
            error = std::string(name) + ": " + r.message;
            return false;
        }
        FileWriter writer(file);
        const bool ok = records(writer);
        const auto closed = file.close();
        if (!ok) {
            error = std::string(name) + ": " + writer.error();
            return false;
        }
        if (!closed.ok()) {
            error = std::string(name) + ": " + closed.message;
            return false;
        }
        return true;
    };
    std::vector<const char*> names = {VOLUMEBINARY_FILE, FPLAINBINARY_FILE};
    if (m.fpxsec.FPXSEC_COUNT > 0) names.push_back(CROSSBINARY_FILE);
    const bool written =
        write_file(VOLUMEBINARY_FILE,
                   [&](SnapshotRecords& io) { return snapshot_volume_records(m, io, dt, timdep_next); }) &&
        write_file(FPLAINBINARY_FILE, [&](SnapshotRecords& io) { return snapshot_fplain_records(m, io); }) &&
        (names.size() < 3 ||
         write_file(CROSSBINARY_FILE, [&](SnapshotRecords& io) { return snapshot_cross_records(m, io); }));

    // The description of the new snapshot, then the renames: the files first,
    // the description last.
    SnapshotSet set;
    set.time = m.clock.TIME;
    set.number = m.results.SNAPSHOT_NUMBER + 1;
    bool described = written;
    for (std::size_t i = 0; described && i < names.size(); ++i) {
        SnapshotMember member;
        member.name = names[i];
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
        names.push_back(SNAPSHOT_SET_FILE);
        int renames = 0;
        for (const char* name : names) {
            if (renames++ == stop_after) return false;  // the test seam: stopped dead
            if (const auto r = records::replace_file(temporary(name), dir / name); !r.ok()) {
                error = std::string(name) + ": " + r.message;
                break;
            }
        }
        if (error.empty()) {
            m.results.SNAPSHOT_NUMBER = set.number;
            return true;
        }
    }
    for (const char* name : {VOLUMEBINARY_FILE, FPLAINBINARY_FILE, CROSSBINARY_FILE, SNAPSHOT_SET_FILE}) {
        std::error_code ignore;
        if (fs::is_regular_file(temporary(name), ignore)) fs::remove(temporary(name), ignore);
    }
    // The previous snapshot stays; the time loop ends the run on the failure.
    note_write_failure(m.results, error);
    return false;
}

}  // namespace

bool BINARYOUT(Model& m, double dt, double timdep_next) { return write_snapshot(m, dt, timdep_next, NO_STOP); }

bool BINARYOUT_stopped_after(Model& m, double dt, double timdep_next, int renames) {
    return write_snapshot(m, dt, timdep_next, renames);
}

}  // namespace rivula::output
