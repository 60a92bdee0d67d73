/*
 * Connects the floodplain routing to the model's tables. prepare_floodplain_routing sizes the
 * tables, classes the interfaces and resets the dry-booking marks; OVRLAND runs it when
 * routing_prepared is not set. For each step OVRLAND then gathers a parameter record and a view of
 * spans, calls route_step and copies the changed scalars back into the model. The spans point into
 * the model's own tables, so a table must not be resized between the building of a view and its
 * last use.
 */
#include "floodplain/floodplain.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "floodplain/dry_bookings.h"
#include "floodplain/interface_geometry.h"
#include "floodplain/multchn_classing.h"
#include "model/model.h"

namespace rivula {

using floodplain::RoutingParams;
using floodplain::RoutingView;

namespace {

// Sizes a table the routing writes when its size does not match.
template <class T>
void size_exactly(Table<T>& t, std::size_t n) {
    // A table that already has the right size is left alone, so values loaded or computed before
    // the preparation survive it.
    if (t.size() != n) t.assign(n);
}
template <class T>
void size_exactly(Table2<T>& t, std::size_t rows, std::size_t cols) {
    if (t.rows() != rows || t.cols() != cols) t.assign(rows, cols);
}

// Writes one record of "FLOODPLAIN_CONVERGENCE.OUT", opening the file with its
// header on the first record of the run.
void write_convergence_record(Model& m, const floodplain::ConvergenceRecord& r) {
    // CONVERGENCE_FILE_OPEN has three states: 0 before the first record, 1 once the file is open
    // and -1 after a failed opening. The -1 keeps later records from trying again, so the message
    // on stderr appears once and the run goes on without the file.
    FloodplainState& fp = m.floodplain;
    if (fp.CONVERGENCE_FILE_OPEN == 0) {
        const records::IoResult opened =
            fp.convergence_file.open(m.files.project_dir() / "FLOODPLAIN_CONVERGENCE.OUT", records::OpenMode::unknown);
        if (!opened.ok()) {
            fp.CONVERGENCE_FILE_OPEN = -1;
            std::fprintf(stderr, "FLOODPLAIN_CONVERGENCE.OUT cannot be opened: %s\n", opened.message.c_str());
            return;
        }
        fp.convergence_file.write(convergence_header_layout().format(std::span<const records::Value>()));
        fp.CONVERGENCE_FILE_OPEN = 1;
    }
    if (fp.CONVERGENCE_FILE_OPEN != 1) return;
    using records::Value;
    fp.convergence_file.write(convergence_record_layout(),
                              {Value(r.time), Value(static_cast<long long>(r.cell)),
                               Value(static_cast<long long>(r.direction)), Value(r.depth), Value(r.estimate),
                               Value(r.last_iterate), Value(r.diffusive), Value(r.previous), Value(r.upstream)});
    // Counts written records only. OVRLAND compares this count before and after the step to decide
    // whether the file needs a flush.
    ++fp.OVR_CONVERGENCE_REPORTS;
}

}  // namespace

const records::Layout& convergence_header_layout() {
    static const records::Layout layout(
        "( 2X, 'THE FOLLOWING FLODPLAIN ELEMENTS FAILED TO NUMERICALLY CONVERGE FOR THE ROUTING ALGORITHM FOR "
        "DEPTHS AND VELOCITY GREATER THAN 1 FT (0.3 M) AND 1 FPS (0.3 MPS). THIS IS NOT NECESSARILY A ISSUE THAT "
        "NEEDS TO BE RESOLVED.' / 2X, 'THE SOLUTION VELOCITY WAS ESTIMATED BASED ON DIFFUSIVE WAVE SOLUTION OR THE "
        "PREVIOUS TIMESTEP VELOCITY FOR THE SPECIFIC TIMES BELOW:' / 9X, 'TIME', 7X, 'NODE', 2X, 'DIRECTION', 6X, "
        "'DEPTH', 6X, 'VELOCITY:', 4X, 'ESTIMATED', 4X, 'ALGORITHM', 4X, 'DIFFUSIVE', 4X, 'PREVIOUS', 2X, "
        "'CONVECTIVE', 2X / 8X, '(HRS)', 26X, '(FT OR M)', 3X, 'FPS OR MPS' / )");
    return layout;
}

// The format takes nine values: time, cell, direction, depth and five velocities (three single
// F12.3 fields, then 2F12.3). Their number, order and kind must match the list in
// write_convergence_record, with integers for the second and third.
const records::Layout& convergence_record_layout() {
    static const records::Layout layout("( 2X, F12.4, 2X, I9, 1X, I5, 8X, F8.3, 15X, F12.3, 1X, F12.3, 1X, F12.3, 2F12.3 )");
    return layout;
}

// Sets the depth and velocity limits in the run's own units; the metric figures are rounded, not
// exact conversions (0.1 ft becomes 0.03 m). routing_params copies them for every step, so they
// must be set before the first OVRLAND.
void set_floodplain_unit_constants(Model& m) {
    DriverState& d = m.driver;
    const bool metric = m.units.UNITS_SWITCH == UNITS_METRIC;
    d.SMALL_DEPTH_VEL = metric ? 0.03f : 0.1f;
    d.CONVERGENCE_REPORT_V = metric ? 0.3f : 1.0f;
    d.CONVERGENCE_REPORT_DEPTH = metric ? 0.3f : 1.0f;
    d.HYDRAULIC_DEPTH_MIN = metric ? 0.03f : 0.1f;
}

// Computes the length and the uneven flag of every interface from the neighbour table and the
// ground elevations. A negative interface count is taken as 0. When the interface list is shorter
// than the count, the two tables are sized but nothing is computed.
void OVR_PRISFLOW(Model& m) {
    FloodplainState& fp = m.floodplain;
    const auto count = static_cast<std::size_t>(std::max(fp.OVR_IFACE_COUNT, 0));
    size_exactly(fp.OVR_IFACE_LENGTH, count);
    size_exactly(fp.OVR_IFACE_UNEVEN, count);
    if (fp.OVR_IFACE_CELLS.rows() < count || fp.OVR_IFACE_DIR.size() < count) return;
    // The cell list holds two cells per interface, hence 2 * count entries beside count
    // directions.
    floodplain::prisflow({fp.OVR_IFACE_CELLS.data(), 2 * count}, {fp.OVR_IFACE_DIR.data(), count},
                         {m.grid.NEIGHBOR.data(), m.grid.NEIGHBOR.size()}, m.grid.CELL_ELEV.span(), m.grid.CELL_SIZE,
                         m.grid.SMALL_GRID_MODE, fp.OVR_IFACE_LENGTH.span(), fp.OVR_IFACE_UNEVEN.span());
}

// The order matters here: the interface arrays are sized first, then filled by the classing, and
// the batch cells and dry-side counts are derived from the filled cell pairs. Running it again
// drops every dry and quiet mark, while tables that size_exactly finds at the right size keep
// their values.
void prepare_floodplain_routing(Model& m) {
    FloodplainState& fp = m.floodplain;
    const ControlState& c = m.control;
    const auto count = static_cast<std::size_t>(std::max(fp.OVR_IFACE_COUNT, 0));
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));

    // Per-interface tables the step writes.
    size_exactly(fp.OVR_IFACE_Q, count);
    size_exactly(fp.OVR_IFACE_V, count);
    size_exactly(fp.OVR_IFACE_DEPTH, count);
    size_exactly(fp.OVR_IFACE_SLOPE, count);
    size_exactly(fp.OVR_IFACE_N, count);
    size_exactly(fp.OVR_IFACE_WIDTH, count);
    size_exactly(fp.OVR_IFACE_COMPUTE_COUNT, count);
    size_exactly(fp.OVR_IFACE_NO_FLOW, count);
    size_exactly(fp.OVR_IFACE_V_SIGNED, count);
    size_exactly(fp.OVR_IFACE_NEWTON_A, count);
    size_exactly(fp.OVR_IFACE_V_DIFF, count);
    size_exactly(fp.OVR_IFACE_V_PREV, count);
    size_exactly(fp.OVR_IFACE_V_START, count);
    // A size mismatch is the sign that the lengths were not computed for this interface list, so
    // they are computed now. Lengths of the right size are taken as they stand, and a change of
    // elevations alone does not renew them here.
    if (fp.OVR_IFACE_LENGTH.size() != count) OVR_PRISFLOW(m);
    if (c.MUD == 1) size_exactly(fp.OVR_IFACE_CV, count);
    if (c.FLOODWAY_SWITCH == 1) size_exactly(fp.OVR_FLOODWAY_CELL, cells);
    size_exactly(fp.OVR_QSUM, cells);
    size_exactly(fp.OVR_NEW_VOLUME, cells);
    size_exactly(fp.OVR_EFFECTIVE_AREA, cells);
    size_exactly(fp.OVR_NEW_DEPTH, cells);
    size_exactly(fp.OVR_FROUDE, cells);
    size_exactly(fp.OVR_COURANT_DT, cells);
    size_exactly(fp.OVR_N_RATE, cells);
    size_exactly(fp.OVR_QFP_WSE, cells);
    size_exactly(fp.OVR_Q_DIR, cells, 8);
    size_exactly(fp.OVR_V_DIR, cells, 8);
    size_exactly(fp.OVR_VELOCITY_PREV, cells, 8);
    size_exactly(fp.OVR_FLOW_AREA_DIR, cells, 8);
    size_exactly(fp.OVR_DIR_N, cells, 8);

    // Routing arrays of the interfaces.
    fp.route_cell_a.assign(count);
    // These arrays are assigned afresh whatever their size, unlike the tables above, because the
    // classing below rebuilds their content. The evacuation list is the exception in length, with
    // one entry per cell instead of one per interface.
    fp.route_cell_b.assign(count);
    fp.route_upstream.assign(count);
    fp.route_dir.assign(count);
    fp.route_class.assign(count);
    fp.route_report_list.assign(count);
    fp.route_dry_booked.assign(count);
    fp.route_evac_list.assign(cells);

    // The outflow-node count of the outflow file, or the marked cells when it is not counted there.
    fp.route_outflow_node_count = 0;
    // Takes the larger of the marked cells and the outflow file's count: 3 marked cells with a
    // file count of 0 give 3. routing_params hands this stored number to each step, so cells
    // marked later do not change it until the next preparation.
    for (int v : fp.OVR_OUTFLOW_NODE) fp.route_outflow_node_count += v == 1 ? 1 : 0;
    fp.route_outflow_node_count = std::max(fp.route_outflow_node_count, m.outflow.OUTFLOW_NODE_COUNT);

    floodplain::RoutingClassInputs in;
    in.OUTFLOW_NODE_COUNT = fp.route_outflow_node_count;
    // Taken through routing_params so that the classing and the step work with the same count,
    // which is 0 unless ICHANNEL is 1.
    in.CHAN_ELEMENT_COUNT = routing_params(m).CHAN_ELEMENT_COUNT;
    in.RESERVOIR_COUNT = m.inflow.RESERVOIR_COUNT;
    in.LEVEE_SWITCH = c.LEVEE_SWITCH;
    in.HYDSTR_SWITCH = c.HYDSTR_SWITCH;
    // Either switch alone sets this for the whole grid, whatever the single cells hold.
    in.all_general = c.FLOODWAY_SWITCH == 1 || m.rain.BLOCKED_CELL_RAIN_SWITCH == 1;
    in.OVR_OUTFLOW_NODE = fp.OVR_OUTFLOW_NODE.span();
    in.OVR_STAGE_NODE = fp.OVR_STAGE_NODE.span();
    in.OVR_INFLOW_KIND = fp.OVR_INFLOW_KIND.span();
    in.OVR_RESERVOIR_CELL = fp.OVR_RESERVOIR_CELL.span();
    in.CHAN_INTERIOR_CELL = m.channel.CHAN_INTERIOR_CELL.span();
    in.CHAN_BANK_SIDE = m.channel.CHAN_BANK_SIDE.span();
    in.LEVEE_OF_CELL = m.levee.LEVEE_OF_CELL.span();
    in.LEVEE_SIDE = {m.levee.LEVEE_SIDE.data(), m.levee.LEVEE_SIDE.size()};
    in.HYDSTR_CELL_KIND = m.structures.HYDSTR_CELL_KIND.span();

    floodplain::RoutingArrays out{fp.route_cell_a.span(), fp.route_cell_b.span(), fp.route_upstream.span(),
                                  fp.route_dir.span(),    fp.route_class.span(),  fp.OVR_IFACE_WIDTH.span()};
    std::vector<int> unbooked;
    // The classing reads these tables as flat arrays with the strides of count and cells, so each
    // is checked for its shape first. If one does not fit, the other branch leaves the run without
    // interface flow instead of reading past a table's end.
    if (fp.OVR_IFACE_CELLS.rows() >= count && fp.OVR_IFACE_DIR.size() >= count &&
        m.grid.NEIGHBOR.rows() == cells && fp.OVR_FLOW_WIDTH_DIR.rows() == cells) {
        unbooked = floodplain::prepare_routing_interfaces(
            {fp.OVR_IFACE_CELLS.data(), 2 * count}, {fp.OVR_IFACE_DIR.data(), count},
            {m.grid.NEIGHBOR.data(), m.grid.NEIGHBOR.size()},
            {fp.OVR_FLOW_WIDTH_DIR.data(), fp.OVR_FLOW_WIDTH_DIR.size()}, in, out);
    } else {
        // no usable interface list: nothing flows
        fp.route_class.fill(floodplain::ROUTE_SKIP);
        // Cells and directions are numbered from 1, so filling with 1 keeps the entries of skipped
        // interfaces valid as indices, where 0 would point before the first cell.
        fp.route_cell_a.fill(1);
        fp.route_cell_b.fill(1);
        fp.route_dir.fill(1);
        // Without interfaces no side gets a booking, so every side of every cell is listed. Side d
        // of cell c has the flat index (c - 1) * 8 + d - 1, so 2 cells give the entries 0 to 15.
        for (std::size_t s = 0; s < cells * 8; ++s) unbooked.push_back(static_cast<int>(s));
    }
    fp.unbooked_sides.assign(unbooked.size());
    std::copy(unbooked.begin(), unbooked.end(), fp.unbooked_sides.begin());
    // Built from route_cell_a and route_cell_b, so it has to follow the classing that fills them
    // and be redone whenever they change.
    fp.route_batch_cells.assign(floodplain::batch_cell_entries(count));
    floodplain::prepare_batch_cells(fp.route_cell_a.span(), fp.route_cell_b.span(), fp.route_batch_cells.span());
    // Assigned again on each preparation because forget_dry_bookings empties this table when it
    // cannot keep counts. The size must be back before that routine runs below.
    fp.route_dry_sides.assign(cells);
    // Rounded up so that a last, partly filled run has its own entry: 130 cells give (130 + 63) /
    // 64 = 3 runs, the third with 2 cells.
    fp.route_quiet_runs.assign((cells + floodplain::QUIET_RUN - 1) / floodplain::QUIET_RUN);
    forget_dry_bookings(fp);
    // Interfaces without any cells do not count as prepared, so OVRLAND tries again at its next
    // call. A model with neither cells nor interfaces does count as prepared.
    fp.routing_prepared = cells > 0 || count == 0;
    // Multiple channels: the interfaces of gully, gutter and steep-slope cells take the general path.
    if (c.MULTCHN_SWITCH == 1) floodplain::reclass_multchn_interfaces(m);
}

// Collected anew for every step because DT and TIME change between steps. It also brings the
// switches into the form the routing expects, for example an element count of 0 when channels are
// off. It only reads the model.
RoutingParams routing_params(const Model& m) {
    const ControlState& c = m.control;
    const DriverState& d = m.driver;
    RoutingParams p;
    p.DT = m.clock.DT;
    p.TIME = m.clock.TIME;
    p.UNITS_SWITCH = m.units.UNITS_SWITCH;
    p.MANNING_CONST = m.units.MANNING_CONST;
    p.GRAVITY = m.units.GRAVITY;
    p.SMALL_DEPTH_VEL = d.SMALL_DEPTH_VEL;
    p.CONVERGENCE_REPORT_DEPTH = d.CONVERGENCE_REPORT_DEPTH;
    p.CONVERGENCE_REPORT_V = d.CONVERGENCE_REPORT_V;
    p.HYDRAULIC_DEPTH_MIN = d.HYDRAULIC_DEPTH_MIN;
    p.thresholds = floodplain::unit_thresholds(m.units.UNITS_SWITCH);
    p.CELL_SIZE = m.grid.CELL_SIZE;
    p.SMALL_GRID_MODE = m.grid.SMALL_GRID_MODE;
    p.GRID_ELEMENT_COUNT = m.grid.GRID_ELEMENT_COUNT;
    p.OVR_IFACE_COUNT = m.floodplain.OVR_IFACE_COUNT;
    p.ICHANNEL = c.ICHANNEL;
    p.HYDSTR_SWITCH = c.HYDSTR_SWITCH;
    p.MUD = c.MUD;
    p.ISED = c.ISED;
    p.MULTCHN_SWITCH = c.MULTCHN_SWITCH;
    p.FLOODWAY_SWITCH = c.FLOODWAY_SWITCH;
    p.LEVEE_SWITCH = c.LEVEE_SWITCH;
    p.IRAIN = c.IRAIN;
    p.BLOCKED_CELL_RAIN_SWITCH = m.rain.BLOCKED_CELL_RAIN_SWITCH;
    // Limited to the water levels that are present: a count of 5 with 3 stored levels gives 3, and
    // a negative count gives 0. routing_view cuts RESERVOIR_WSE by the same rule, so the count and
    // the span agree.
    p.RESERVOIR_COUNT = static_cast<int>(std::min<std::size_t>(std::max(m.inflow.RESERVOIR_COUNT, 0),
                                                                m.inflow.RESERVOIR_WSE.size()));
    p.STORAGE_SWITCH = m.storage.STORAGE_SWITCH == 1 ? 1 : 0;
    p.OUTFLOW_NODE_COUNT = m.floodplain.route_outflow_node_count;
    p.CHAN_ELEMENT_COUNT = c.ICHANNEL == 1 ? m.channel.CHAN_ELEMENT_COUNT : 0;
    p.TOL = c.TOL;
    p.DEPTH_CHANGE_TOL = c.DEPTH_CHANGE_TOL;
    p.COURANT_FP = c.COURANT_FP;
    p.MANNING_N_ADJUST = c.MANNING_N_ADJUST;
    p.FROUDL = c.FROUDL;
    // Sediment, mudflow and multiple-channel runs need the values per cell side. A cell pass with
    // side values is not a plain one in the sense of dry_bookings.h, so such runs pass over no
    // quiet cells.
    p.store_side_values = c.ISED == 1 || c.MUD == 1 || c.MULTCHN_SWITCH == 1;
    p.store_interface_values = m.floodplain.store_interface_values;
    return p;
}

// Returns an empty view unless stage storage is on and both cell tables cover the whole grid, so
// callers need no switch of their own. The three work tables are sized before their spans are
// taken, since a span taken earlier could be left pointing at released memory.
floodplain::StorageCellsView storage_cells_view(Model& m) {
    floodplain::StorageCellsView v;
    StorageState& st = m.storage;
    FloodplainState& fp = m.floodplain;
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    if (st.STORAGE_SWITCH != 1 || fp.OVR_STORAGE_CELL.size() < cells || fp.OVR_STORAGE_TABLE.size() < cells) return v;
    size_exactly(st.OVR_STORAGE_VOLUME, cells);
    size_exactly(st.OVR_STORAGE_MIN_VOLUME, cells);
    size_exactly(st.OVR_STORAGE_CREATED, cells);
    v.OVR_STORAGE_CELL = fp.OVR_STORAGE_CELL.span().first(cells);
    v.OVR_STORAGE_TABLE = fp.OVR_STORAGE_TABLE.span().first(cells);
    v.STORAGE_TABLE_ROWS = st.STORAGE_TABLE_ROWS.span();
    v.STORAGE_TABLE_DEPTH = {st.STORAGE_TABLE_DEPTH.data(), st.STORAGE_TABLE_DEPTH.size()};
    v.STORAGE_TABLE_VOLUME = {st.STORAGE_TABLE_VOLUME.data(), st.STORAGE_TABLE_VOLUME.size()};
    // The depth and volume tables are passed as flat spans, and the column count is the stride
    // needed to find a row in them.
    v.columns = st.STORAGE_TABLE_DEPTH.cols();
    v.OVR_STORAGE_VOLUME = st.OVR_STORAGE_VOLUME.span();
    v.OVR_STORAGE_MIN_VOLUME = st.OVR_STORAGE_MIN_VOLUME.span();
    v.OVR_STORAGE_CREATED = st.OVR_STORAGE_CREATED.span();
    return v;
}

namespace {

// The channel part of gully and gutter cells, for the stability test, the
// negative-volume relief and the n rates (MULTCHN_SWITCH 1, tables complete).
void bind_multchn_tables(Model& m, RoutingView& v) {
    // All or nothing: every table is checked before the first span is set, so the routing never
    // sees a partly bound set. With GUTTER_SWITCH 1, a gutter table that is too short leaves the
    // gully tables unbound as well.
    const MultichannelState& mc = m.multchn;
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    if (m.control.MULTCHN_SWITCH != 1) return;
    auto ok = [cells](const auto& t) { return t.size() >= cells; };
    if (!ok(mc.MULTCHN_FLAG) || !ok(mc.MULTCHN_DEPTH) || !ok(mc.MULTCHN_VOLUME_CHANGE) ||
        !ok(mc.MULTCHN_SURFACE_AREA) || !ok(mc.MULTCHN_WIDTH) || !ok(mc.MULTCHN_N)) {
        return;
    }
    const bool gutters = m.control.GUTTER_SWITCH == 1;
    if (gutters && (!ok(mc.MULTCHN_GUTTER_VOLUME) || !ok(mc.GUTTER_SLOPE) || !ok(mc.GUTTER_FULL_DEPTH))) return;
    v.MULTCHN_FLAG = mc.MULTCHN_FLAG.span();
    v.MULTCHN_DEPTH = mc.MULTCHN_DEPTH.span();
    v.MULTCHN_VOLUME_CHANGE = mc.MULTCHN_VOLUME_CHANGE.span();
    v.MULTCHN_SURFACE_AREA = mc.MULTCHN_SURFACE_AREA.span();
    v.MULTCHN_WIDTH = mc.MULTCHN_WIDTH.span();
    v.MULTCHN_N = m.multchn.MULTCHN_N.span();
    if (gutters) {
        v.MULTCHN_GUTTER_VOLUME = mc.MULTCHN_GUTTER_VOLUME.span();
        v.GUTTER_SLOPE = mc.GUTTER_SLOPE.span();
        v.GUTTER_FULL_DEPTH = mc.GUTTER_FULL_DEPTH.span();
    }
    v.STEEP_SLOPE_OPTION = mc.STEEP_SLOPE_OPTION;
    if (mc.STEEP_SLOPE_OPTION == 1 && ok(mc.MULTCHN_STEEP_CELL)) v.MULTCHN_STEEP_CELL = mc.MULTCHN_STEEP_CELL.span();
}

}  // namespace

// Builds the view afresh for each step and copies no table data. Most tables are passed at full
// length, while tables of components that are off are left as empty spans. It must follow the
// preparation, which can resize many of the tables it points into.
RoutingView routing_view(Model& m) {
    FloodplainState& fp = m.floodplain;
    const auto iface = static_cast<std::size_t>(std::max(fp.OVR_IFACE_COUNT, 0));
    // Cuts a span to n entries or to the table's size, whichever is smaller, so a table longer
    // than the interface count shows only its used part and a shorter one is not overrun.
    auto first = [](auto& table, std::size_t n) { return std::span(table.data(), std::min(n, table.size())); };
    RoutingView v;
    v.route_cell_a = fp.route_cell_a.span();
    v.route_cell_b = fp.route_cell_b.span();
    v.route_upstream = fp.route_upstream.span();
    v.route_dir = fp.route_dir.span();
    v.route_class = fp.route_class.span();
    v.OVR_IFACE_LENGTH = first(fp.OVR_IFACE_LENGTH, iface);
    v.OVR_IFACE_WIDTH = first(fp.OVR_IFACE_WIDTH, iface);
    v.OVR_IFACE_Q = fp.OVR_IFACE_Q.span();
    v.OVR_IFACE_V = fp.OVR_IFACE_V.span();
    v.OVR_IFACE_DEPTH = fp.OVR_IFACE_DEPTH.span();
    v.OVR_IFACE_SLOPE = fp.OVR_IFACE_SLOPE.span();
    v.OVR_IFACE_N = fp.OVR_IFACE_N.span();
    v.OVR_IFACE_COMPUTE_COUNT = fp.OVR_IFACE_COMPUTE_COUNT.span();
    v.OVR_IFACE_CV = fp.OVR_IFACE_CV.span();
    v.OVR_IFACE_NO_FLOW = fp.OVR_IFACE_NO_FLOW.span();
    v.OVR_IFACE_V_SIGNED = fp.OVR_IFACE_V_SIGNED.span();
    v.OVR_IFACE_NEWTON_A = fp.OVR_IFACE_NEWTON_A.span();
    v.OVR_IFACE_V_DIFF = fp.OVR_IFACE_V_DIFF.span();
    v.OVR_IFACE_V_PREV = fp.OVR_IFACE_V_PREV.span();
    v.OVR_IFACE_V_START = fp.OVR_IFACE_V_START.span();
    v.route_report_list = fp.route_report_list.span();
    v.route_dry_booked = fp.route_dry_booked.span();
    v.route_dry_sides = fp.route_dry_sides.span();
    v.route_quiet_runs = fp.route_quiet_runs.span();
    v.route_batch_cells = fp.route_batch_cells.span();
    v.unbooked_sides = fp.unbooked_sides.span();

    v.CELL_ELEV = m.grid.CELL_ELEV.span();
    v.OVR_DEPTH = fp.OVR_DEPTH.span();
    v.OVR_WSE = fp.OVR_WSE.span();
    v.CELL_TOL = fp.CELL_TOL.span();
    v.OVR_MANNING_N = fp.OVR_MANNING_N.span();
    v.OVR_MANNING_N_ORIG = fp.OVR_MANNING_N_ORIG.span();
    v.OVR_SHALLOWN = fp.OVR_SHALLOWN.span();
    v.OVR_FREE_AREA_FRACTION = fp.OVR_FREE_AREA_FRACTION.span();
    v.OVR_SURFACE_AREA = fp.OVR_SURFACE_AREA.span();
    v.OVR_INFLOW_KIND = fp.OVR_INFLOW_KIND.span();
    v.OVR_RESERVOIR_CELL = fp.OVR_RESERVOIR_CELL.span();
    v.OVR_OUTFLOW_NODE = fp.OVR_OUTFLOW_NODE.span();
    v.OVR_INFLOW_STEP_VOLUME = fp.OVR_INFLOW_STEP_VOLUME.span();
    v.OVR_VOLUME_CHANGE = fp.OVR_VOLUME_CHANGE.span();
    v.OVR_NEW_VOLUME = fp.OVR_NEW_VOLUME.span();
    v.OVR_EFFECTIVE_AREA = fp.OVR_EFFECTIVE_AREA.span();
    v.OVR_QSUM = fp.OVR_QSUM.span();
    v.OVR_QNET_CUM = fp.OVR_QNET_CUM.span();
    v.OVR_QFP_WSE = fp.OVR_QFP_WSE.span();

    v.OVR_NEW_DEPTH = fp.OVR_NEW_DEPTH.span();
    v.OVR_FROUDE = fp.OVR_FROUDE.span();
    v.OVR_COURANT_DT = fp.OVR_COURANT_DT.span();
    v.OVR_COURANT = fp.OVR_COURANT.span();
    v.OVR_N_RATE = fp.OVR_N_RATE.span();
    v.OVR_FROUDE_LIMIT = fp.OVR_FROUDE_LIMIT.span();
    v.OVR_N_MAX_VALUE = fp.OVR_N_MAX_VALUE.span();
    v.OVR_N_MAX = fp.OVR_N_MAX.span();
    v.OVR_DEPTH_FAIL_COUNT = fp.OVR_DEPTH_FAIL_COUNT.span();
    v.OVR_COURANT_FAIL_COUNT = fp.OVR_COURANT_FAIL_COUNT.span();
    v.OVR_SUPER_COUNT = fp.OVR_SUPER_COUNT.span();
    v.OVR_FROUDE_MAX = fp.OVR_FROUDE_MAX.span();
    v.OVR_FROUDE_MAX_TIME = fp.OVR_FROUDE_MAX_TIME.span();
    v.OVR_FROUDE_MAX_DEPTH = fp.OVR_FROUDE_MAX_DEPTH.span();
    v.OVR_REPEAT_COUNT = fp.OVR_REPEAT_COUNT.span();
    v.OVR_EVAC_COUNT = fp.OVR_EVAC_COUNT.span();
    v.OVR_EVAC_TOL_SET = fp.OVR_EVAC_TOL_SET.span();
    v.route_evac_list = fp.route_evac_list.span();

    v.NEIGHBOR = {m.grid.NEIGHBOR.data(), m.grid.NEIGHBOR.size()};
    v.OVR_Q_DIR = {fp.OVR_Q_DIR.data(), fp.OVR_Q_DIR.size()};
    v.OVR_V_DIR = {fp.OVR_V_DIR.data(), fp.OVR_V_DIR.size()};
    v.OVR_VELOCITY_PREV = {fp.OVR_VELOCITY_PREV.data(), fp.OVR_VELOCITY_PREV.size()};
    v.OVR_FLOW_AREA_DIR = {fp.OVR_FLOW_AREA_DIR.data(), fp.OVR_FLOW_AREA_DIR.size()};
    v.OVR_DIR_N = {fp.OVR_DIR_N.data(), fp.OVR_DIR_N.size()};

    // Bound only while channels are on, so tables left filled by other input have no effect on a
    // run without them. The floodway, mudflow and sediment tables below follow the same rule.
    if (m.control.ICHANNEL == 1) {
        v.CHAN_BANK_SIDE = m.channel.CHAN_BANK_SIDE.span();
        v.CHAN_INTERIOR_CELL = m.channel.CHAN_INTERIOR_CELL.span();
    }
    if (m.control.FLOODWAY_SWITCH == 1) {
        v.OVR_FLOODWAY_CELL = fp.OVR_FLOODWAY_CELL.span();
        v.OVR_FLOODWAY_LEVEL = fp.OVR_FLOODWAY_LEVEL.span();
    }
    if (m.control.MUD == 1) v.OVR_CV = m.sediment.OVR_CV.span();
    v.RESERVOIR_WSE = first(m.inflow.RESERVOIR_WSE, static_cast<std::size_t>(std::max(m.inflow.RESERVOIR_COUNT, 0)));
    if (m.control.MUD == 1 || m.control.ISED == 1) {
        v.OVR_SED_Q_DIR = {m.sediment.OVR_SED_Q_DIR.data(), m.sediment.OVR_SED_Q_DIR.size()};
    }
    // This call may resize the stage-storage work tables, which does no harm to the view because
    // no span into them has been taken before it.
    v.storage = storage_cells_view(m);
    bind_multchn_tables(m, v);
    return v;
}

// Runs one step attempt, which may fail. Table results are written straight through the view,
// while counters, flags and limits travel in RoutingScalars: copied in before route_step and
// copied back after it, on failure too, so that the fail code and cell reach the driver.
void OVRLAND(Model& m, const floodplain::RoutingHooks& hooks) {
    FloodplainState& fp = m.floodplain;
    if (!fp.routing_prepared) prepare_floodplain_routing(m);
    // Parameters and view are made after the preparation, which may move tables and which sets the
    // outflow-node count that the parameters carry.
    const RoutingParams p = routing_params(m);
    const RoutingView v = routing_view(m);

    floodplain::RoutingScalars s;
    s.DEPTH_CHANGE_LIMIT = m.control.DEPTH_CHANGE_LIMIT;
    s.FP_FAIL_CODE = m.driver.FP_FAIL_CODE;
    s.FP_FAIL_CELL = m.driver.FP_FAIL_CELL;
    s.N_ADJUST_PENDING = fp.N_ADJUST_PENDING;
    s.SUPERCRITICAL_SEEN = fp.SUPERCRITICAL_SEEN;
    s.EVAC_FP_SEEN = fp.EVAC_FP_SEEN;
    s.FIRST_WET_TIME_SET = fp.FIRST_WET_TIME_SET;
    s.FIRST_WET_TIME = fp.FIRST_WET_TIME;

    // Work values of the structure nodes and withdrawals, cleared before the cell loop
    // in structure runs (region 4 of the step).
    if (m.control.HYDSTR_SWITCH == 1) {
        fp.OVR_DIVERT_VOLUME.fill(0.0);
        fp.OVR_AVAILABLE_VOLUME.fill(0.0);
    }
    // The report callback raises this counter once per written record. Comparing it afterwards
    // gives one flush per step with reports and none for a step without.
    const std::int64_t before = fp.OVR_CONVERGENCE_REPORTS;
    floodplain::route_step(v, p, s, hooks, [&m](const floodplain::ConvergenceRecord& r) { write_convergence_record(m, r); });
    if (fp.OVR_CONVERGENCE_REPORTS != before) fp.convergence_file.flush();

    // Added for failed attempts too, so the total counts the work done and not the accepted steps
    // alone.
    fp.OVR_IFACE_COMPUTE_TOTAL += s.computations;
    // Water given to emptied stage-storage cells enters the balance as inflow.
    if (s.step_failed != 1) m.driver.STARTING_WS_VOLUME += s.storage_created_volume;
    m.control.DEPTH_CHANGE_LIMIT = s.DEPTH_CHANGE_LIMIT;
    m.driver.FP_FAIL_CODE = s.FP_FAIL_CODE;
    m.driver.FP_FAIL_CELL = s.FP_FAIL_CELL;
    fp.N_ADJUST_PENDING = s.N_ADJUST_PENDING;
    fp.SUPERCRITICAL_SEEN = s.SUPERCRITICAL_SEEN;
    fp.EVAC_FP_SEEN = s.EVAC_FP_SEEN;
    fp.FIRST_WET_TIME_SET = s.FIRST_WET_TIME_SET;
    fp.FIRST_WET_TIME = s.FIRST_WET_TIME;
    // The flag is only ever raised here. A step without a change of n leaves an earlier 1
    // standing, so clearing it is up to the code that uses it.
    if (s.N_CHANGED_FLAG == 1) fp.N_CHANGED_FLAG = 1;
}

// Returns to the state in which nothing is dry-booked. Marks and counts are reset together because
// each count is the number of unmarked interfaces of its cell; resetting one alone would let later
// bookings move the counts to wrong values. An interior cell with 8 interfaces starts at 8 and
// reaches 0 only when all of them are marked.
void forget_dry_bookings(FloodplainState& fp) {
    fp.route_dry_booked.fill(0);
    // With no interface marked, a cell's count is the number of its interfaces,
    // and no cell's previous velocities are current.
    auto& open = fp.route_dry_sides;
    open.fill(0);
    // The pairs come from the prepared arrays, so these must be filled before the call. If they
    // are still empty, the loop does nothing and the counts stay at 0.
    const std::size_t count = std::min(fp.route_cell_a.size(), fp.route_cell_b.size());
    for (std::size_t k = 1; k <= count; ++k) {
        for (const int cell : {fp.route_cell_a(static_cast<long>(k)), fp.route_cell_b(static_cast<long>(k))}) {
            // (a cell has at most eight sides; a list that gives one more keeps no counts)
            if (cell < 1 || static_cast<std::size_t>(cell) > open.size() || open(cell) >= 8) {
                open.clear();
                return;
            }
            open(cell) += 1;
        }
    }
}

// Clears the quiet bit alone and keeps the count and PREV_ROW_CURRENT: 0xC0 becomes 0x80. It does
// nothing for a cell outside the table, which includes the case of an emptied one. The change is a
// plain read and write, so it must not run beside the interface pass, which changes the same bytes
// from several threads.
void forget_quiet_cell(FloodplainState& fp, int cell) {
    if (fp.route_dry_sides.holds(cell)) {
        fp.route_dry_sides(cell) = static_cast<std::uint8_t>(fp.route_dry_sides(cell) & ~floodplain::QUIET_CELL);
    }
}

// Copies every row whatever the marks say. Without side velocities the previous ones are emptied
// too, so no values from an earlier state remain.
void save_previous_velocities(Model& m) {
    FloodplainState& fp = m.floodplain;
    if (fp.OVR_V_DIR.empty()) {
        fp.OVR_VELOCITY_PREV.clear();
        return;
    }
    size_exactly(fp.OVR_VELOCITY_PREV, fp.OVR_V_DIR.rows(), fp.OVR_V_DIR.cols());
    const double* from = fp.OVR_V_DIR.data();
    double* to = fp.OVR_VELOCITY_PREV.data();
    // The copy is shared among threads only above 65536 values, which is 8192 cells of 8 sides;
    // below that, starting the threads may cost more than it saves. Each entry is written once and
    // independently, so the thread count does not affect the result.
    const std::size_t n = fp.OVR_V_DIR.size();
#pragma omp parallel for schedule(static) if (n > 65536)
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
}

}  // namespace rivula
