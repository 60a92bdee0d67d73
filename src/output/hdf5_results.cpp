// The HDF5 result files of the time-dependent output.
#include "output/hdf5_results.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/table.h"
#include "model/model.h"

namespace rivula::output {

namespace {

// Three writers share one pattern: the first call creates the file, group and datasets, and each
// call that finds the file active appends time steps and ends in finish_call, which flushes or
// closes. The handles stay in the Hdf5Results object of the model between calls, and datasets are
// found by their position, so creation order and write order must agree. A status that is not ok
// goes through give_up, which clears the active flag; later calls of that writer then return
// early. The open flags are never reset here, so a closed file is not created again.
constexpr const char* TIMDEP_FILE = "TIMDEP.HDF5";
constexpr const char* TIMDEP_GROUP = "TIMDEP NETCDF OUTPUT RESULTS";
constexpr const char* TIMDEPNC_FILE = "TIMDEPNC.HDF5";
constexpr const char* TIMDEPNC_GROUP = "TIMDEP OUTPUT RESULTS";
constexpr int VELOCITY_COMPONENTS = 2;

// "TIMDEPNC.HDF5": the two coordinate datasets (one time step), then the eight
// datasets of every call, in this order.
constexpr const char* TIMDEPNC_DATASETS[] = {
    "X-Coordinate",        "Y-Coordinate", "FLOW DEPTH",           "MAX Q RESOLVED",   "MAX Q RES DIRECTION",
    "MAX VEL",             "MAX VEL LOC",  "CUMULATIVE FLOW QNET", "SURFACE EXCHANGE", "WATER SURFACE ELEVATION",
};
constexpr std::size_t TIMDEPNC_COORDINATES = 2;

// Makes the shared object on first use, so a run that calls none of the writers holds no HDF5
// state.
Hdf5Results& writers(Model& m) {
    if (!m.results.hdf5) m.results.hdf5 = std::make_shared<Hdf5Results>();
    return *m.results.hdf5;
}

// Goes from the inside out: datasets, then their group, then the file that holds both. It also
// runs on a file created only in part and, through close_hdf5_results, on one never opened or
// already closed.
void close_file(Hdf5ResultFile& f) {
    for (auto& d : f.datasets) hdf5::close(d);
    hdf5::close(f.group);
    hdf5::close(f.file);
    f.datasets.clear();
    f.active = false;
}

// A result file that cannot be created or written: the file is closed and the
// failure kept; the time loop ends the run on it (status 2, the message naming
// the file and the cause on standard error and in "ERROR.CHK").
void give_up(Model& m, Hdf5ResultFile& f, const char* name, const hdf5::Status& status) {
    close_file(f);
    const std::string reason = status.message.empty() ? std::string("HDF5 ERROR") : status.message;
    note_write_failure(m.results, std::string(name) + ": " + reason);
}

// Creates the file and its group. False (the file given up) on a failure.
bool create_file_and_group(Model& m, Hdf5ResultFile& f, const char* name, const char* group) {
    hdf5::Status s = hdf5::create_file(m.files.project_dir() / name, true, f.file);
    // The group is tried only when the file exists, so s keeps the first failure for the message.
    if (s.ok()) s = hdf5::create_generic_group(f.file, group, f.group);
    if (!s.ok()) {
        give_up(m, f, name, s);
        return false;
    }
    return true;
}

// Appends to the datasets already there, so several calls build up one list whose order gives the
// indexes used when writing.
bool create_scalars(Model& m, Hdf5ResultFile& f, const char* name, std::span<const char* const> datasets,
                    int compression) {
    for (const char* d : datasets) {
        // The entry is added before the creation call so the handle is filled in place; a failed
        // one is then in the list that give_up closes.
        f.datasets.emplace_back();
        const hdf5::Status s =
            hdf5::create_scalar_dataset(f.group, d, HDF5_LENGTH_UNITS, HDF5_TIME_UNITS, compression, f.datasets.back());
        if (!s.ok()) {
            give_up(m, f, name, s);
            return false;
        }
    }
    return true;
}

// After the time steps of a call: flushed, so the file can be read as it stands;
// closed at the first call at or after the end of the simulation.
void finish_call(Model& m, Hdf5ResultFile& f, const char* name) {
    const hdf5::Status s = hdf5::flush(f.file);
    if (!s.ok()) {
        give_up(m, f, name, s);
        return;
    }
    // With SIMUL = 10, a call at TIME 9.5 leaves the file open and a call at 10 closes it. The
    // flush above comes first because it needs the open file.
    if (m.clock.TIME >= m.clock.SIMUL) close_file(f);
}

// Takes at most n values. The min is needed because asking a span for more than it holds is
// undefined; a shorter table gives a shorter span, not one padded with zeros.
std::span<const float> first(std::span<const float> values, std::size_t n) {
    return values.first(std::min(n, values.size()));
}

}  // namespace

// Dataset positions are 0 to 2 for the floodplain scalars, 3 for the channel water surface when
// there are channel elements, and the last for the velocity. Whether there are channel elements
// must therefore not change after the first call.
void WRITE_HDF5_TIMDEP_RESULTS_ORI(Model& m) {
    Hdf5Results& h = writers(m);
    Hdf5ResultFile& f = h.timdep;
    // A negative count would turn into a huge unsigned size, so it is raised to 0 before the cast.
    const std::size_t n = static_cast<std::size_t>(std::max(0, m.grid.GRID_ELEMENT_COUNT));
    const std::size_t chan_elements = static_cast<std::size_t>(std::max(0, m.channel.CHAN_ELEMENT_COUNT));
    if (m.input.TIMDEP_HDF5_OPEN == 0) {
        m.input.TIMDEP_HDF5_OPEN = 1;
        if (!create_file_and_group(m, f, TIMDEP_FILE, TIMDEP_GROUP)) return;
        static constexpr const char* SCALARS[] = {"FLOW DEPTH", "Velocity MAG", "Floodplain Water Surface Elevation"};
        if (!create_scalars(m, f, TIMDEP_FILE, SCALARS, TIMDEP_HDF5_COMPRESSION)) return;
        // The water surface of every channel element, only when there are channel elements.
        static constexpr const char* CHANNEL_SCALARS[] = {"Channel Water Surface Elevation"};
        if (chan_elements > 0 && !create_scalars(m, f, TIMDEP_FILE, CHANNEL_SCALARS, TIMDEP_HDF5_COMPRESSION)) return;
        // The velocity is created last so that datasets.back() finds it with or without the
        // channel dataset before it.
        f.datasets.emplace_back();
        const hdf5::Status s = hdf5::create_vector_dataset(f.group, "Velocity", HDF5_VELOCITY_UNITS, HDF5_TIME_UNITS,
                                                           TIMDEP_HDF5_COMPRESSION, f.datasets.back());
        if (!s.ok()) {
            give_up(m, f, TIMDEP_FILE, s);
            return;
        }
        // Set only when every dataset exists, so the writes below never meet a half-built list.
        f.active = true;
    }
    if (!f.active) return;

    // The resolved velocity vector of every cell (0, 0 for a dry cell).
    auto& vec = m.output.TIMDEP_VEL_VECTOR;
    // Reshaped only when the cell count differs. Both components of every row are overwritten
    // below, so old values need no clearing.
    if (vec.rows() != n || vec.cols() != VELOCITY_COMPONENTS) vec.assign(n, VELOCITY_COMPONENTS);
    const auto& r = m.results;
    for (std::size_t i = 0; i < n; ++i) {
        // The tables count cells from 1, so i = 0 is cell 1.
        const long c = static_cast<long>(i) + 1;
        vec(c, 1) = r.TIMDEP_VEL_X.holds(c) ? r.TIMDEP_VEL_X(c) : 0.0f;
        vec(c, 2) = r.TIMDEP_VEL_Y.holds(c) ? r.TIMDEP_VEL_Y(c) : 0.0f;
    }

    const double time = m.clock.TIME;
    // Listed in the order of SCALARS, since k picks both the values and the dataset.
    const std::span<const float> scalars[] = {first(m.output.TIMDEP_DEPTH.span(), n),
                                              first(m.results.TIMDEP_VEL_MAG.span(), n),
                                              first(m.floodplain.OVR_WSE.span(), n)};
    for (std::size_t k = 0; k < std::size(scalars); ++k) {
        const hdf5::Status s = hdf5::write_scalar_timestep(f.datasets[k], time, scalars[k]);
        if (!s.ok()) return give_up(m, f, TIMDEP_FILE, s);
    }
    if (chan_elements > 0) {
        // Bed elevation plus depth of every channel element (the buffer is sized once).
        const ChannelState& ch = m.channel;
        // This buffer is shared with WRITE_HDF5_TIMDEP_NETCDF, so its contents hold only until the
        // next use.
        auto& wse = h.work;
        wse.assign(chan_elements, 0.0f);
        for (std::size_t i = 0; i < chan_elements; ++i) {
            const long e = static_cast<long>(i) + 1;
            wse[i] = static_cast<float>(value_or_zero(ch.CHAN_BED_ELEV, e) + value_or_zero(ch.CHAN_DEPTH, e));
        }
        const hdf5::Status s =
            hdf5::write_scalar_timestep(f.datasets[std::size(scalars)], time, std::span<const float>(wse));
        if (!s.ok()) return give_up(m, f, TIMDEP_FILE, s);
    }
    const hdf5::Status s = hdf5::write_vector_timestep(f.datasets.back(), time, static_cast<std::int64_t>(n),
                                                       VELOCITY_COMPONENTS, {vec.data(), vec.size()});
    if (!s.ok()) return give_up(m, f, TIMDEP_FILE, s);
    finish_call(m, f, TIMDEP_FILE);
}

// The ten datasets are created together, but the two coordinates are written only by the first
// call, so they hold one time step while the other eight grow.
void WRITE_HDF5_TIMDEP_NETCDF(Model& m) {
    Hdf5Results& h = writers(m);
    Hdf5ResultFile& f = h.timdepnc;
    const std::size_t n = static_cast<std::size_t>(std::max(0, m.grid.GRID_ELEMENT_COUNT));
    const double time = m.clock.TIME;
    if (m.input.TIMDEPNC_HDF5_OPEN == 0) {
        m.input.TIMDEPNC_HDF5_OPEN = 1;
        if (!create_file_and_group(m, f, TIMDEPNC_FILE, TIMDEPNC_GROUP)) return;
        if (!create_scalars(m, f, TIMDEPNC_FILE, TIMDEPNC_DATASETS, TIMDEPNC_HDF5_COMPRESSION)) return;
        // Set before the coordinates are written; a failure there goes through give_up, which
        // clears it again.
        f.active = true;
        // The coordinates, once.
        hdf5::Status s = hdf5::write_scalar_timestep(f.datasets[0], time, first(m.output.TIMDEP_X.span(), n));
        if (s.ok()) s = hdf5::write_scalar_timestep(f.datasets[1], time, first(m.output.TIMDEP_Y.span(), n));
        if (!s.ok()) return give_up(m, f, TIMDEPNC_FILE, s);
    }
    if (!f.active) return;

    auto& work = h.work;
    // Converts an integer table into the shared buffer, so a span it returned is overwritten by
    // the next call and must be written first, as the loop does. Unlike first(), it gives n values
    // in every case: with n = 5 and a table of 3, the last two are 0.
    auto as_float = [&work, n](const Table<int>& t) {
        work.assign(n, 0.0f);
        for (std::size_t i = 0; i < std::min(n, t.size()); ++i) work[i] = static_cast<float>(t.span()[i]);
        return std::span<const float>(work);
    };
    const auto& o = m.output;
    // k indexes both the names and the datasets, so the case labels must follow the order of
    // TIMDEPNC_DATASETS; the default is k = 9, the water surface.
    for (std::size_t k = TIMDEPNC_COORDINATES; k < std::size(TIMDEPNC_DATASETS); ++k) {
        std::span<const float> values;
        switch (k) {
            case 2: values = first(o.TIMDEP_DEPTH.span(), n); break;
            case 3: values = first(o.TIMDEP_QRES_MAX.span(), n); break;
            case 4: values = as_float(o.TIMDEP_QRES_DIR); break;
            case 5: values = first(o.TIMDEP_VEL_MAX.span(), n); break;
            case 6: values = as_float(o.TIMDEP_VEL_LOC); break;
            case 7: values = first(m.results.TIMDEP_QNET_CUM.span(), n); break;
            case 8: values = first(o.TIMDEP_SURFACE_EXCHANGE.span(), n); break;
            default: values = first(o.TIMDEP_WSE.span(), n); break;
        }
        const hdf5::Status s = hdf5::write_scalar_timestep(f.datasets[k], time, values);
        if (!s.ok()) return give_up(m, f, TIMDEPNC_FILE, s);
    }
    finish_call(m, f, TIMDEPNC_FILE);
}

// Each levee with a reported direction adds its own time step at the same TIME. With three levees,
// two of them reporting, each dataset gains two steps, and "Grid Element" tells which levee a step
// belongs to.
void WRITE_HDF5_LEVEEOUT_RESULTS(Model& m) {
    static constexpr const char* LEVEE_FILE = "LEVEE.HDF5";
    static constexpr const char* NAMES[] = {"Grid Element", "Water Surface Elevation", "Breach Elevation",
                                            "Failure Width", "Discharge", "Total Q"};
    static constexpr const char* UNITS[] = {"ID", "ft or m", "ft or m", "ft or me", "fps or mps", "fps or mps"};
    Hdf5Results& h = writers(m);
    Hdf5ResultFile& f = h.levee;
    auto& lv = m.levee;
    if (lv.LEVEE_HDF5_OPEN == 0) {
        lv.LEVEE_HDF5_OPEN = 1;
        if (!create_file_and_group(m, f, LEVEE_FILE, "LEVEE HDF5 BINARY OUTPUT RESULTS")) return;
        // Created one by one because each dataset has its own unit, while create_scalars gives the
        // same unit to its whole list.
        for (std::size_t k = 0; k < std::size(NAMES); ++k) {
            f.datasets.emplace_back();
            const hdf5::Status s = hdf5::create_scalar_dataset(f.group, NAMES[k], UNITS[k], HDF5_TIME_UNITS,
                                                               hdf5::NO_COMPRESSION, f.datasets.back());
            if (!s.ok()) return give_up(m, f, LEVEE_FILE, s);
        }
        f.active = true;
    }
    if (!f.active) return;
    constexpr float NO_VALUE = -999.0f;
    // One row of eight directions per dataset, in the order of NAMES; direction d is stored at
    // index d - 1.
    std::array<std::array<float, 8>, std::size(NAMES)> slots{};
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        bool any = false;
        // Refilled for every levee so that no value of the previous one remains in a direction
        // this one does not report.
        for (auto& s : slots) s.fill(NO_VALUE);
        for (int d = 1; d <= 8; ++d) {
            // The grid table alone decides whether a direction is reported, by an exact match with
            // the marker; the other tables are not tested.
            if (lv.LEVEE_HDF5_GRID(l, d) == NO_VALUE) continue;
            any = true;
            const auto i = static_cast<std::size_t>(d - 1);
            slots[0][i] = lv.LEVEE_HDF5_GRID(l, d);
            // The depth is counted from the breach elevation: 3.5 over 101.0 gives a water surface
            // of 104.5.
            slots[1][i] = lv.LEVEE_HDF5_DEPTH(l, d) + lv.LEVEE_HDF5_BREACH_ELEV(l, d);
            slots[2][i] = lv.LEVEE_HDF5_BREACH_ELEV(l, d);
            slots[3][i] = lv.LEVEE_HDF5_WIDTH(l, d);
            slots[4][i] = lv.LEVEE_HDF5_Q(l, d);
            slots[5][i] = lv.LEVEE_HDF5_TOTAL_Q(l, d);
        }
        // Skipping here leaves out all six datasets together, so their time steps stay matched.
        if (!any) continue;
        for (std::size_t k = 0; k < slots.size(); ++k) {
            const hdf5::Status s = hdf5::write_scalar_timestep(f.datasets[k], m.clock.TIME, slots[k]);
            if (!s.ok()) return give_up(m, f, LEVEE_FILE, s);
        }
    }
    // Reached even when no levee reported anything, so the file is still closed at the end of the
    // simulation.
    finish_call(m, f, LEVEE_FILE);
}

void close_hdf5_results(Model& m) {
    // The object is missing when no writer has run, and then there is nothing to close.
    if (!m.results.hdf5) return;
    close_file(m.results.hdf5->timdep);
    close_file(m.results.hdf5->timdepnc);
    close_file(m.results.hdf5->levee);
}

}  // namespace rivula::output
