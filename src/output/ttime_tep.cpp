// The time-dependent output.
#include "output/ttime_tep.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/record_values.h"
#include "model/model.h"
#include "output/hdf5_results.h"
#include "platform/records/records.h"

namespace rivula::output {

namespace {

using records::Layout;
using records::Value;

// Forms the depth, water surface, velocities and discharges of the cells at an output time and
// writes them as text or HDF5. TTIME_TEP first has timdep_view bind spans to the model's tables;
// timdep_cell_values then fills the result tables through those spans, and the writers run last.
// The per-cell mode skips the result tables and forms each line directly from timdep_depth and
// timdep_wet, which both paths share. The view owns no data, so it is built anew for each call and
// must not outlive a resize of the tables behind it.
constexpr int DIRECTIONS = 8;
// Bounds the memory of write_lines: with 9 values a cell, one batch holds 36864 values, however
// large the grid.
constexpr std::size_t LINES_PER_WRITE = 4096;  // cells formatted by one layout call

const Layout& time_line_layout() {
    static const Layout layout("( F10.3 )");
    return layout;
}
const Layout& timdep_line_layout() {
    static const Layout layout("( I9 5F12.3 )");
    return layout;
}
const Layout& nc4_line_layout() {
    static const Layout layout("( I9 2F12.3 I7 F12.3 I7 F15.4 I7 F12.3 )");
    return layout;
}
const Layout& cell_file_line_layout() {
    static const Layout layout("( I9 F10.3 5F12.3 )");
    return layout;
}

// The two sides beside each direction (1 N, 2 E, 3 S, 4 W, 5 NE, 6 SE, 7 SW, 8 NW),
// in the order their discharges are added to the direction's own.
constexpr int BESIDE[DIRECTIONS + 1][2] = {{0, 0}, {5, 8}, {5, 6}, {6, 7}, {7, 8}, {1, 2}, {2, 3}, {3, 4}, {4, 1}};

template <class T>
bool has(std::span<T> s, long i) {
    // Indices are 1-based. The lower bound is tested first, so a negative index never reaches the
    // unsigned conversion, and an empty span holds nothing.
    return i >= 1 && static_cast<std::size_t>(i) <= s.size();
}

template <class T>
T at(std::span<const T> s, long i) {
    // Reads outside the table give zero, so a component without tables reads as depth 0, flag 0 or
    // element 0 and needs no test at the call.
    return has(s, i) ? s[static_cast<std::size_t>(i - 1)] : T{};
}

using record_values::I;

// A channel element taken for a cell's depth (element 1 included: it is a
// channel element like any other).
void raise_by_channel(const TimdepView& v, int element, DepthAndSurface& r) {
    if (element < 1 || !has(v.CHAN_DEPTH, element)) return;
    const double depth = v.CHAN_DEPTH[static_cast<std::size_t>(element - 1)];
    // Depth and surface are raised separately and can come from different places. With depth 2 and
    // surface 102, a channel 3 deep on a bed at 98 gives depth 3 but leaves the surface at 102,
    // since its own is 101.
    r.depth = std::max(r.depth, depth);
    r.surface = std::max(r.surface, static_cast<double>(at(v.CHAN_BED_ELEV, element)) + depth);
}

// Writes the lines of `cells` cells, `per_cell` values each, batch by batch.
template <class Fill>
void write_lines(records::RecordFile& out, const Layout& layout, int cells, std::size_t per_cell, Fill fill) {
    std::vector<Value> values;
    values.reserve(LINES_PER_WRITE * per_cell);
    for (int c = 1; c <= cells; ++c) {
        fill(c, values);
        // `fill` must append exactly per_cell values, or a batch would end in the middle of a
        // line. The test for the last cell writes the remainder: 10000 cells go out as 4096, 4096
        // and 1808.
        if (values.size() >= LINES_PER_WRITE * per_cell || c == cells) {
            out.write(layout, std::span<const Value>(values));
            values.clear();
        }
    }
}

}  // namespace

bool timdep_wet(const TimdepView& v, int cell) {
    const double tol = at(v.CELL_TOL, cell);
    // The comparison is strict, so a depth equal to the tolerance is dry.
    if (v.MULTCHN_SWITCH == 0) return at(v.OVR_DEPTH, cell) > tol;
    if (v.MULTCHN_SWITCH != 1) return true;
    switch (at(v.MULTCHN_FLAG, cell)) {
        case 0: return at(v.OVR_DEPTH, cell) > tol;
        case 1: return at(v.MULTCHN_DEPTH, cell) > tol;
        // A cell of kind 2, or of any other flag value, counts as wet whatever its depth.
        default: return true;
    }
}

DepthAndSurface timdep_depth(const TimdepView& v, int cell, bool gutter) {
    DepthAndSurface r;
    const double h = at(v.OVR_DEPTH, cell);
    const double ground = at(v.CELL_ELEV, cell);
    // With no floodplain water both values stay 0, not the ground level, until one of the parts
    // below raises them.
    if (h > 0.0) {
        r.depth = h;
        r.surface = ground + h;
    }
    if (v.MULTCHN_SWITCH == 1 && has(v.MULTCHN_DEPTH, cell)) {
        const int kind = at(v.MULTCHN_FLAG, cell);
        const double md = at(v.MULTCHN_DEPTH, cell);
        // Kind 1 has to be deeper than the floodplain, while kind 2 sets the depth without that
        // comparison whenever the caller asks for gutters. The surface is still only raised.
        if ((kind == 1 && md > h) || (kind == 2 && gutter)) {
            r.depth = md;
            r.surface = std::max(r.surface, ground + md);
        }
    }
    if (v.STREET_SWITCH == 1) {
        const int s = at(v.STR_ELEMENT_OF_CELL, cell);
        if (s > 0 && has(v.STR_DEPTH, s)) {
            const double sd = v.STR_DEPTH[static_cast<std::size_t>(s - 1)];
            // The comparison is with the floodplain depth h, not with r.depth, and the street
            // surface is measured from the street's own elevation.
            if (sd > h) {
                r.depth = sd;
                r.surface = std::max(r.surface, static_cast<double>(at(v.STR_ELEV, s)) + sd);
            }
        }
    }
    if (v.ICHANNEL == 1) {
        const int k = at(v.CHAN_ELEMENT_OF_CELL, cell);
        if (k >= 1) {
            raise_by_channel(v, k, r);
            const int j = at(v.CHAN_INTERIOR_CELL, cell);
            // The interior cell is a grid cell, so its channel element is looked up first; a cell
            // without one gives 0, which raise_by_channel ignores.
            if (j > 0) raise_by_channel(v, at(v.CHAN_ELEMENT_OF_CELL, j), r);
        }
    }
    return r;
}

// The size of TIMDEP_DEPTH sets the number of cells. TIMDEP_WSE, and with `directions` the five
// direction results, must be at least as long because they are written without a test; timdep_view
// sizes them all alike.
void timdep_cell_values(const TimdepView& v, bool directions) {
    const long cells = static_cast<long>(v.TIMDEP_DEPTH.size());
    // Both tables must hold eight values for every cell. If either is short, the direction results
    // are written as zeros.
    const bool have_dirs = v.OVR_Q_DIR.size() >= static_cast<std::size_t>(cells) * DIRECTIONS &&
                           v.OVR_V_DIR.size() >= static_cast<std::size_t>(cells) * DIRECTIONS;
    const double volume_divisor = v.metric ? 1.0 : CUBIC_FEET_PER_ACRE_FOOT;
#pragma omp parallel for schedule(dynamic, 256)
    for (long c = 1; c <= cells; ++c) {
        const std::size_t i = static_cast<std::size_t>(c - 1);
        const int cell = static_cast<int>(c);
        const DepthAndSurface ds = timdep_depth(v, cell, true);
        v.TIMDEP_DEPTH[i] = static_cast<float>(ds.depth);
        v.TIMDEP_WSE[i] = static_cast<float>(ds.surface);
        if (has(v.TIMDEP_X, c)) v.TIMDEP_X[i] = static_cast<float>(at(v.CELL_X, c));
        if (has(v.TIMDEP_Y, c)) v.TIMDEP_Y[i] = static_cast<float>(at(v.CELL_Y, c));
        const bool wet = timdep_wet(v, cell);
        if (has(v.TIMDEP_VEL_MAG, c)) v.TIMDEP_VEL_MAG[i] = wet ? at(v.OVR_VELOCITY, c) : 0.0f;
        if (has(v.TIMDEP_VEL_X, c)) v.TIMDEP_VEL_X[i] = wet ? static_cast<float>(at(v.OVR_RESOLVED_VX, c)) : 0.0f;
        if (has(v.TIMDEP_VEL_Y, c)) v.TIMDEP_VEL_Y[i] = wet ? static_cast<float>(at(v.OVR_RESOLVED_VY, c)) : 0.0f;
        if (has(v.TIMDEP_QNET_CUM, c)) {
            // Divides in double and narrows afterwards; in English units 43560 cubic feet become 1
            // acre-foot.
            v.TIMDEP_QNET_CUM[i] = static_cast<float>(static_cast<double>(at(v.OVR_QNET_CUM, c)) / volume_divisor);
        }
        if (!directions) continue;

        double qres_max = 0.0;
        int qres_dir = 0;
        double vel_max = 0.0;
        int vel_loc = 0;
        float exchange = 0.0f;
        if (have_dirs) {
            const double* q = v.OVR_Q_DIR.data() + i * DIRECTIONS - 1;  // q[1..8]
            const double* vel = v.OVR_V_DIR.data() + i * DIRECTIONS - 1;
            double resolved[DIRECTIONS + 1] = {};
            for (int d = 1; d <= DIRECTIONS; ++d) {
                // Each direction takes its own discharge and those of its two neighbours, and only
                // a negative sum counts, as its magnitude. For north, q[1] = -3, q[5] = -1 and
                // q[8] = 2 give -2 and so 2; a sum of +2 would give 0.
                const double sum = q[d] + q[BESIDE[d][0]] + q[BESIDE[d][1]];
                resolved[d] = sum < 0.0 ? -sum : 0.0;
                qres_max = std::max(qres_max, resolved[d]);
                // Tests the single discharges, so the flag is set even when the sums cancel or are
                // all positive.
                if (q[d] != 0.0) exchange = 1.0f;
            }
            if (qres_max > 0.0) {
                for (int d = 1; d <= DIRECTIONS; ++d) {
                    // Exact equality is sound because qres_max is a copy of one of these values.
                    // The last match stands, so a tie between 2 and 6 gives 6; with no negative
                    // sum the direction stays 0.
                    if (resolved[d] == qres_max) qres_dir = d;
                }
            }
            // Starts from the first side and not from 0, so that if all eight values are negative
            // the one nearest zero is reported.
            vel_max = vel[1];
            for (int d = 2; d <= DIRECTIONS; ++d) vel_max = std::max(vel_max, vel[d]);
            // Directions checked 8, 1, 2, ..., 7: the last non-zero match stands.
            for (int k = 0; k < DIRECTIONS; ++k) {
                // Taking 8 first makes it lose every tie: 8 and 3 give 3, while 1 and 7 give 7. A
                // maximum of 0 leaves the location at 0.
                const int d = k == 0 ? DIRECTIONS : k;
                if (vel[d] != 0.0 && vel[d] == vel_max) vel_loc = d;
            }
        }
        // Written even when the direction tables were missing, so no values from an earlier output
        // remain.
        v.TIMDEP_QRES_MAX[i] = static_cast<float>(qres_max);
        v.TIMDEP_QRES_DIR[i] = qres_dir;
        v.TIMDEP_VEL_MAX[i] = static_cast<float>(vel_max);
        v.TIMDEP_VEL_LOC[i] = vel_loc;
        v.TIMDEP_SURFACE_EXCHANGE[i] = exchange;
    }
}

TimdepView timdep_view(Model& m) {
    const std::size_t n = static_cast<std::size_t>(std::max(0, m.grid.GRID_ELEMENT_COUNT));
    auto& o = m.output;
    auto& r = m.results;
    // Resizes a result table only when the cell count differs, so later calls reuse the storage.
    // The span is taken after the resize, which could move the data.
    auto fit = [n](auto& table) {
        if (table.size() != n) table.assign(n);
        return table.span();
    };
    TimdepView v;
    v.OVR_DEPTH = m.floodplain.OVR_DEPTH.span();
    v.CELL_ELEV = m.grid.CELL_ELEV.span();
    v.CELL_X = m.grid.CELL_X.span();
    v.CELL_Y = m.grid.CELL_Y.span();
    v.CELL_TOL = m.floodplain.CELL_TOL.span();
    // The two-dimensional tables are passed flat with their total size, which timdep_cell_values
    // checks against eight values a cell.
    v.OVR_Q_DIR = {m.floodplain.OVR_Q_DIR.data(), m.floodplain.OVR_Q_DIR.size()};
    v.OVR_V_DIR = {m.floodplain.OVR_V_DIR.data(), m.floodplain.OVR_V_DIR.size()};
    v.OVR_VELOCITY = m.floodplain.OVR_VELOCITY.span();
    v.OVR_RESOLVED_VX = m.floodplain.OVR_RESOLVED_VX.span();
    v.OVR_RESOLVED_VY = m.floodplain.OVR_RESOLVED_VY.span();
    v.OVR_QNET_CUM = m.floodplain.OVR_QNET_CUM.span();
    // Rills, gullies and street gutters join here with their tables (their
    // switch is 0 until then).
    v.MULTCHN_SWITCH = 0;
    v.STREET_SWITCH = 0;
    v.ICHANNEL = 0;
    v.CHAN_ELEMENT_OF_CELL = m.channel.CHAN_ELEMENT_OF_CELL.span();
    v.CHAN_INTERIOR_CELL = m.channel.CHAN_INTERIOR_CELL.span();
    // The switch is set only when the channel is both turned on and has elements; otherwise it
    // stays 0 and timdep_depth never looks at the channel tables.
    if (m.control.ICHANNEL == 1 && m.channel.CHAN_ELEMENT_COUNT > 0) {
        v.ICHANNEL = 1;
        v.CHAN_DEPTH = m.channel.CHAN_DEPTH.span();
        v.CHAN_BED_ELEV = m.channel.CHAN_BED_ELEV.span();
    }
    v.STR_ELEMENT_OF_CELL = m.street.STR_ELEMENT_OF_CELL.span();
    if (m.control.STREET_SWITCH == 1 && m.street.STREET_ELEMENT_COUNT > 0) {
        v.STREET_SWITCH = 1;
        v.STR_DEPTH = m.street.STR_DEPTH.span();
        v.STR_ELEV = m.street.STR_ELEV.span();
    }
    v.metric = m.units.metric();

    v.TIMDEP_DEPTH = fit(o.TIMDEP_DEPTH);
    v.TIMDEP_WSE = fit(o.TIMDEP_WSE);
    v.TIMDEP_QRES_MAX = fit(o.TIMDEP_QRES_MAX);
    v.TIMDEP_VEL_MAX = fit(o.TIMDEP_VEL_MAX);
    v.TIMDEP_SURFACE_EXCHANGE = fit(o.TIMDEP_SURFACE_EXCHANGE);
    v.TIMDEP_QRES_DIR = fit(o.TIMDEP_QRES_DIR);
    v.TIMDEP_VEL_LOC = fit(o.TIMDEP_VEL_LOC);
    v.TIMDEP_X = fit(o.TIMDEP_X);
    v.TIMDEP_Y = fit(o.TIMDEP_Y);
    v.TIMDEP_VEL_MAG = fit(r.TIMDEP_VEL_MAG);
    v.TIMDEP_VEL_X = fit(r.TIMDEP_VEL_X);
    v.TIMDEP_VEL_Y = fit(r.TIMDEP_VEL_Y);
    v.TIMDEP_QNET_CUM = fit(r.TIMDEP_QNET_CUM);
    return v;
}

namespace {

// Modes 1 and 4: one block of lines in each text file.
void write_text_files(Model& m, const TimdepView& v) {
    const int cells = static_cast<int>(v.TIMDEP_DEPTH.size());
    const double time = m.clock.NEXT_OUTPUT_TIME;
    // Takes the components from the model's double tables rather than the narrowed results, and
    // applies the same dry rule.
    auto velocity = [&v](int c, std::span<const double> component) {
        return timdep_wet(v, c) ? at(component, c) : 0.0;
    };
    if (records::RecordFile* out = m.files.file(TIMDEP_OUT_UNIT)) {
        // Only this file gets a time line ahead of its block; the second file's blocks follow one
        // another without one.
        out->write(time_line_layout(), {Value(time)});
        write_lines(*out, timdep_line_layout(), cells, 6, [&](int c, std::vector<Value>& values) {
            const std::size_t i = static_cast<std::size_t>(c - 1);
            values.insert(values.end(), {I(c), Value(v.TIMDEP_DEPTH[i]), Value(v.TIMDEP_VEL_MAG[i]),
                                         Value(velocity(c, v.OVR_RESOLVED_VX)), Value(velocity(c, v.OVR_RESOLVED_VY)),
                                         Value(v.TIMDEP_WSE[i])});
        });
    }
    if (records::RecordFile* out = m.files.file(TIMDEP_NC4_OUT_UNIT)) {
        // Needs the direction results, so timdep_cell_values must have run with `directions` true,
        // as it does for modes 1 and 4.
        write_lines(*out, nc4_line_layout(), cells, 9, [&](int c, std::vector<Value>& values) {
            const std::size_t i = static_cast<std::size_t>(c - 1);
            values.insert(values.end(),
                          {I(c), Value(v.TIMDEP_DEPTH[i]), Value(v.TIMDEP_QRES_MAX[i]), I(v.TIMDEP_QRES_DIR[i]),
                           Value(v.TIMDEP_VEL_MAX[i]), I(v.TIMDEP_VEL_LOC[i]), Value(v.TIMDEP_QNET_CUM[i]),
                           I(static_cast<long long>(v.TIMDEP_SURFACE_EXCHANGE[i])), Value(v.TIMDEP_WSE[i])});
        });
    }
}

// The line of one listed cell, to its own file (mode 5).
void write_listed_cell(Model& m, const TimdepView& v, int entry, double time) {
    const auto& r = m.results;
    records::RecordFile* out = r.TIMDEPCELL_UNIT.holds(entry) ? m.files.file(r.TIMDEPCELL_UNIT(entry)) : nullptr;
    const int cell = r.TIMDEPCELL_LIST.holds(entry) ? r.TIMDEPCELL_LIST(entry) : 0;
    // An entry without an open file, or with a cell outside the grid, is skipped without a
    // message.
    if (out == nullptr || cell < 1 || cell > m.grid.GRID_ELEMENT_COUNT) return;
    // Street gutters are left out here, whereas timdep_cell_values includes them, so the two
    // outputs can differ for a gutter cell.
    const DepthAndSurface ds = timdep_depth(v, cell, false);
    const bool wet = timdep_wet(v, cell);
    out->write(cell_file_line_layout(),
               {I(cell), Value(time), Value(ds.depth), Value(wet ? at(v.OVR_VELOCITY, cell) : 0.0f),
                Value(wet ? at(v.OVR_RESOLVED_VX, cell) : 0.0), Value(wet ? at(v.OVR_RESOLVED_VY, cell) : 0.0),
                Value(ds.surface)});
}

}  // namespace

void TTIME_TEP(Model& m) {
    const int mode = m.control.TIMDEP_SWITCH;
    DriverState& d = m.driver;
    if (mode <= 0) return;
    const TimdepView v = timdep_view(m);

    if (mode >= 5) {
        // The listed cells (an empty list above mode 5), each to its own file in list order.
        const int listed = mode == 5 ? m.results.TIMDEP_CELL_COUNT : 0;
        for (int k = 1; k <= listed; ++k) write_listed_cell(m, v, k, m.clock.NEXT_OUTPUT_TIME);
        // The time moves on even if no line was written, so an empty list does not leave the
        // output due at every step.
        d.TIMDEP_NEXT += m.control.TIMDEP_INTERVAL;
        return;
    }

    // Mode 2 skips the direction results, which leaves those tables as they were.
    timdep_cell_values(v, mode != 2);
    if (mode == 1 || mode == 4) write_text_files(m, v);
    d.TIMDEP_NEXT += m.control.TIMDEP_INTERVAL;
    // The HDF5 writers receive the model and not the view, so they have to come after
    // timdep_cell_values, which fills the model's own tables through the spans.
    if (mode == 3 || mode == 4) WRITE_HDF5_TIMDEP_NETCDF(m);
    if (mode == 2 || mode == 4) WRITE_HDF5_TIMDEP_RESULTS_ORI(m);
}

// Leaves TIMDEP_NEXT alone, so this line does not use up an output time.
void write_timdep_cells_time_zero(Model& m) {
    if (m.control.TIMDEP_SWITCH != 5) return;
    const TimdepView v = timdep_view(m);
    for (int k = 1; k <= m.results.TIMDEP_CELL_COUNT; ++k) {
        const auto& r = m.results;
        records::RecordFile* out = r.TIMDEPCELL_UNIT.holds(k) ? m.files.file(r.TIMDEPCELL_UNIT(k)) : nullptr;
        const int cell = r.TIMDEPCELL_LIST.holds(k) ? r.TIMDEPCELL_LIST(k) : 0;
        if (out == nullptr || cell < 1 || cell > m.grid.GRID_ELEMENT_COUNT) continue;
        // Depth and surface are written as constants and the velocities without a wet test, so the
        // line suits only the start of the run.
        out->write(cell_file_line_layout(), {I(cell), Value(0.0), Value(0.0), Value(at(v.OVR_VELOCITY, cell)),
                                             Value(at(v.OVR_RESOLVED_VX, cell)), Value(at(v.OVR_RESOLVED_VY, cell)),
                                             Value(0.0)});
    }
}

}  // namespace rivula::output
