// The initial state of a run, its start-of-run records and measured water surfaces.
#include "driver/initial_state.h"

#include <algorithm>
#include <string>
#include <vector>

#include "driver/hooks.h"
#include "driver/run_phases.h"
#include "driver/step_control.h"
#include "floodplain/floodplain.h"
#include "floodplain/sources.h"
#include "channel/street.h"
#include "channel/routing.h"
#include "levee/levee_tables.h"
#include "structures/structure_steps.h"
#include "sediment/channel_sediment.h"
#include "sediment/sediment_tables.h"
#include "model/model.h"
#include "output/report_tables.h"
#include "output/ttime_tep.h"
#include "platform/records/records.h"

namespace rivula::driver {

namespace {

using records::Layout;
using records::Value;

inline constexpr int OUTNQ_UNIT = 12;        // "OUTNQ.TMP"
inline constexpr int TIMDEP_UNIT = 21;       // "TIMDEP.OUT"
inline constexpr int SURFAREA_UNIT = 55;     // "SURFAREA.OUT"
inline constexpr int WSTIME_DAT_UNIT = 180;  // "WSTIME.DAT"
inline constexpr int WSTIME_OUT_UNIT = 181;  // "WSTIME.OUT"
inline constexpr double DT_START_RESERVOIR = 0.5;  // s
inline constexpr double DT_START = 1.0;            // s

const Layout& notice_layout() {
    static const Layout layout(
        R"~(( / 14X "RIVULA - TWO-DIMENSIONAL FLOOD ROUTING OF FLOODPLAINS, CHANNELS AND STREETS" / / )~"
        R"~(31X "********" / )~"
        R"~(12X "THIS REPORT WAS WRITTEN BY THE RIVULA FLOOD ROUTING MODEL FROM THE DATA OF THE PROJECT FOLDER." / )~"
        R"~(12X "REVIEW ERROR.CHK AND THE VOLUME CONSERVATION OF SUMMARY.OUT BEFORE USING THE RESULTS." / )~"
        R"~(12X "THE RESULTS ARE NO BETTER THAN THE DATA THEY ARE COMPUTED FROM." / )~"
        R"~(31X "********" / ))~");
    return layout;
}

const Layout& outnq_header_layout() {
    static const Layout layout("( I7 F12.3 )");
    return layout;
}

const Layout& wstime_header_layout() {
    static const Layout layout(
        R"~(( 3X "NODE" 4X "TIME(HRS)" 3X "MEAS. WS" 4X "PRED. WS" 7X "DIFF." 4X "CUM. DIFF." / ))~");
    return layout;
}

const Layout& wstime_error_layout() {
    static const Layout layout(R"~(( / 2X "*** WSTIME.DAT: " A ))~");
    return layout;
}

const Layout& timdep_time_layout() {
    static const Layout layout("( F10.3 )");
    return layout;
}

const Layout& timdep_cell_layout() {
    static const Layout layout("( I9 5F12.3 )");
    return layout;
}

const Layout& inflow_header_layout(int mud, bool metric) {
    static const Layout mud_english(
        R"~(( / 10X "INFLOW HYDROGRAPH AT NODE #" I7 / 12X "HOUR" 7X "CFS" 9X "BULKED CFS" 5X "CONC. BY VOL." ))~");
    static const Layout mud_metric(
        R"~(( / 10X "INFLOW HYDROGRAPH AT NODE #" I7 / 12X "HOUR" 7X "CMS" 9X "BULKED CMS" 5X "CONC. BY VOL." ))~");
    static const Layout water_english(R"~(( / 10X "INFLOW HYDROGRAPH AT NODE " I7 / 12X "HOUR      CFS" ))~");
    static const Layout water_metric(R"~(( / 10X "INFLOW HYDROGRAPH AT NODE " I7 / 12X "HOUR      CMS" ))~");
    if (mud == 1) return metric ? mud_metric : mud_english;
    return metric ? water_metric : water_english;
}

const Layout& inflow_bulked_header_layout(bool metric) {
    static const Layout english(
        R"~(( / 10X "INFLOW HYDROGRAPH AT NODE " I7 " BULKED BY " F5.2 " SED. CONC. BY VOL." / 11X "HOUR          CFS" ))~");
    static const Layout metric_layout(
        R"~(( / 10X "INFLOW HYDROGRAPH AT NODE " I7 " BULKED BY " F5.2 " SED. CONC. BY VOL." / 11X "HOUR          CMS" ))~");
    return metric ? metric_layout : english;
}

const Layout& inflow_row_layout(int mud) {
    static const Layout mud_row("( 7X F7.2 4X F12.2 6X F12.2 8X F5.2 )");
    static const Layout water_row("( 8X F7.2 4X F11.1 )");
    return mud == 1 ? mud_row : water_row;
}

inline constexpr float XCONC_NONE = 0.00001f;  // a bulking concentration up to this counts as none

// The table of one inflow node: its header(s) and one row per point.
void inflow_table(const Model& m, records::RecordFile& base, int node_cell, int npts, const Table3<double>& hyd,
                  int node) {
    const int mud = m.control.MUD;
    const float xconc = m.control.XCONC;
    const bool metric = m.units.metric();
    const Value cell(static_cast<long long>(node_cell));
    if (xconc <= XCONC_NONE) base.write(inflow_header_layout(mud, metric), {cell});
    if (xconc > 0.0f) base.write(inflow_bulked_header_layout(metric), {cell, Value(xconc)});
    if (node < 1 || static_cast<std::size_t>(node) > hyd.extent1()) return;
    const int points = std::min(npts, static_cast<int>(hyd.extent2()));
    const bool has_conc = hyd.extent3() >= 3;
    for (int p = 1; p <= points; ++p) {
        const double t = hyd(node, p, 1);
        const double q = hyd(node, p, 2);
        if (mud != 1) {
            base.write(inflow_row_layout(0), {Value(t), Value(q)});
            continue;
        }
        const double cv = has_conc ? hyd(node, p, 3) : 0.0;
        if (cv < 1.0) {
            const float factor = 1.0f / (1.0f - static_cast<float>(cv));
            base.write(inflow_row_layout(1), {Value(t), Value(q), Value(q * static_cast<double>(factor)), Value(cv)});
        } else if (cv > 1.0) {
            // The column holds a sediment volume delivered since the previous point. Without a
            // previous point, or over an interval that is not positive, there is no rate to add.
            const double interval_s = p > 1 ? (t - hyd(node, p - 1, 1)) * 3600.0 : 0.0;
            const float qb = interval_s > 0.0 ? static_cast<float>(q + cv / interval_s) : static_cast<float>(q);
            const double share = qb != 0.0f ? 1.0 - q / static_cast<double>(qb) : 0.0;
            base.write(inflow_row_layout(1), {Value(t), Value(q), Value(qb), Value(share)});
        }
        // a concentration of exactly 1 gives no row
    }
}

template <class T>
void zero(Table<T>& t) {
    t.fill(T{});
}
template <class T>
void zero(Table2<T>& t) {
    t.fill(T{});
}

// Reads "WSTIME.DAT": the number of points, then cell, measured water surface
// and time of each. False (with the reason in "ERROR.CHK") on a short file, a
// value that cannot be read or a cell outside the grid.
bool read_wstime(Model& m) {
    DriverState& d = m.driver;
    records::RecordFile* in = m.files.file(WSTIME_DAT_UNIT);
    if (in == nullptr) return true;
    auto& check = m.input.check;
    auto fail = [&check](const std::string& why) {
        check.CURRENT_DATA_FILE = "WSTIME.DAT";
        check.write(wstime_error_layout(), {Value(std::string_view(why))});
        return false;
    };
    int count = 0;
    records::IoResult r = in->read({count});
    if (!r.ok()) {
        return fail(r.eof() ? "THE FILE IS EMPTY; ITS FIRST RECORD MUST BE THE NUMBER OF POINTS"
                            : "THE NUMBER OF POINTS CANNOT BE READ (LINE " + std::to_string(r.line) + ")");
    }
    std::vector<int> nodes;
    std::vector<float> wse;
    std::vector<float> times;
    for (int k = 1; k <= count; ++k) {
        int node = 0;
        float w = 0.0f;
        float t = 0.0f;
        r = in->read({node, w, t});
        if (r.eof()) {
            return fail("THE FILE ENDS AFTER " + std::to_string(k - 1) + " OF " + std::to_string(count) + " POINTS");
        }
        if (!r.ok()) return fail("POINT " + std::to_string(k) + " CANNOT BE READ (LINE " + std::to_string(r.line) + ")");
        if (node < 1 || node > m.grid.GRID_ELEMENT_COUNT) {
            return fail("POINT " + std::to_string(k) + ": GRID ELEMENT " + std::to_string(node) +
                        " IS NOT AN ELEMENT OF THE GRID (LINE " + std::to_string(r.line) + ")");
        }
        nodes.push_back(node);
        wse.push_back(w);
        times.push_back(t);
    }
    d.WSTIME_COUNT = count;
    const std::size_t points = nodes.size();
    d.WSTIME_NODE.assign(points);
    d.WSTIME_WSE.assign(points);
    d.WSTIME_TIME.assign(points);
    std::copy(nodes.begin(), nodes.end(), d.WSTIME_NODE.begin());
    std::copy(wse.begin(), wse.end(), d.WSTIME_WSE.begin());
    std::copy(times.begin(), times.end(), d.WSTIME_TIME.begin());
    return true;
}

// The time-0 records of the time-dependent output: "TIMDEP.OUT" (switch 1 or
// 4), or the time-0 line of each listed cell's file (switch 5).
void timdep_time_zero(Model& m) {
    const int sw = m.control.TIMDEP_SWITCH;
    if (sw == 5) {
        output::write_timdep_cells_time_zero(m);
        return;
    }
    if (sw != 1 && sw != 4) return;
    // A continued run appends to "TIMDEP.OUT" of the first part, which holds time 0 already.
    if (m.input.CONTINUE_SIMULATION == 1) return;
    records::RecordFile* out = m.files.file(TIMDEP_UNIT);
    if (out == nullptr) return;
    out->write(timdep_time_layout(), {Value(0.0)});
    const auto& fp = m.floodplain;
    auto at = [](const auto& t, int c) { return t.holds(c) ? static_cast<double>(t(c)) : 0.0; };
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        out->write(timdep_cell_layout(), {Value(static_cast<long long>(c)), Value(0.0), Value(at(fp.OVR_VELOCITY, c)),
                                          Value(at(fp.OVR_RESOLVED_VX, c)), Value(at(fp.OVR_RESOLVED_VY, c)),
                                          Value(0.0)});
    }
}

// Tables that start at zero in every run (those the model holds).
void zero_run_tables(Model& m) {
    auto& fp = m.floodplain;
    zero(fp.OVR_N_MAX);  // time of the largest n
    zero(fp.OVR_EVAC_COUNT); zero(fp.OVR_SUPER_COUNT); zero(fp.OVR_FROUDE_MAX); zero(fp.OVR_FROUDE_MAX_DEPTH);
    zero(fp.OVR_FROUDE_MAX_TIME); zero(fp.OVR_DEPTH_FAIL_COUNT); zero(fp.OVR_COURANT_FAIL_COUNT);
    zero(fp.OVR_IFACE_UNEVEN); zero(fp.OVR_OUTFLOW_VELOCITY); zero(fp.OVR_INFLOW_STEP_VOLUME);
    zero(fp.OVR_VELOCITY_PREV);
    forget_dry_bookings(fp);  // no previous velocities are current any more
    const auto& c = m.control;
    if (c.LGPLOT != 0) zero(m.display.DISPLAY_DEPTH);
    if (m.outflow.STAGE_BC_COUNT > 0) zero(m.outflow.OVR_STAGE_DEPTH_PREV);
    if (c.IRAIN == 1) {
        zero(m.rain.RAIN_STEP_DEPTH);
        zero(m.rain.RAIN_STEP_DEPTH_IN);
        zero(m.rain.RAIN_INTERCEPT_CUM);
        if (m.rain.RAINCELL_SWITCH == 1) zero(m.rain.RAINCELL_CUM_DEPTH);
    }
    if (c.INFIL == 1) {
        zero(m.infil.INFIL_CUM_VOLUME);
        zero(m.infil.INFIL_CUM);
    }
}

// Rills and gullies at the start of a run: their starting and widest widths
// are the widths read, and no channel plan area is formed yet.
void start_multiple_channels(Model& m) {
    auto& mc = m.multchn;
    const std::size_t n = mc.MULTCHN_WIDTH.size();
    mc.MULTCHN_SURFACE_AREA.assign(n, 0.0);
    mc.MULTCHN_ORIG_WIDTH.assign(n, 0.0);
    mc.MULTCHN_MAX_WIDTH.assign(n, 0.0);
    for (std::size_t i = 1; i <= n; ++i) {
        const auto c = static_cast<long>(i);
        const auto w = static_cast<double>(static_cast<float>(mc.MULTCHN_WIDTH(c)));  // kept in single precision
        mc.MULTCHN_ORIG_WIDTH(c) = w;
        mc.MULTCHN_MAX_WIDTH(c) = w;
    }
    m.floodplain.N_CHANGED_FLAG = 0;
}

SurfaceAreaView surface_area_view(Model& m) {
    SurfaceAreaView v;
    const auto& c = m.control;
    v.GRID_ELEMENT_COUNT = m.grid.GRID_ELEMENT_COUNT;
    v.CELL_SIZE = m.grid.CELL_SIZE;
    v.HYDRAULIC_DEPTH_MIN = m.driver.HYDRAULIC_DEPTH_MIN;
    v.metric = m.units.metric();
    v.ICHANNEL = c.ICHANNEL;
    v.MULTCHN_SWITCH = c.MULTCHN_SWITCH;
    v.STREET_SWITCH = c.STREET_SWITCH;
    v.INFIL = c.INFIL;
    v.STORAGE_SWITCH = m.storage.STORAGE_SWITCH;
    v.HYDSTR_SWITCH = c.HYDSTR_SWITCH;
    v.chan_elements = m.channel.CHAN_ELEMENT_COUNT;
    auto& fp = m.floodplain;
    v.CELL_TOL = &fp.CELL_TOL;
    v.OVR_SURFACE_AREA = &fp.OVR_SURFACE_AREA;
    v.OVR_FREE_AREA_FRACTION = &fp.OVR_FREE_AREA_FRACTION;
    v.OVR_MANNING_N = &fp.OVR_MANNING_N;
    v.OVR_STORAGE_CELL = &fp.OVR_STORAGE_CELL;
    v.NEIGHBOR = &m.grid.NEIGHBOR;
    v.CELL_ELEV = &m.grid.CELL_ELEV;
    v.OVR_FLOW_WIDTH_DIR = &fp.OVR_FLOW_WIDTH_DIR;
    v.INFMETHOD = m.infil.INFMETHOD;
    v.INFIL_AREA = &m.infil.INFIL_AREA;
    v.INFIL_PERVIOUS_FRACTION = &m.infil.INFIL_PERVIOUS_FRACTION;
    v.STR_ELEMENT_OF_CELL = &m.street.STR_ELEMENT_OF_CELL;
    if (c.STREET_SWITCH == 1) v.STR_SURFACE_AREA = &m.street.STR_SURFACE_AREA;
    v.CHAN_ELEMENT_OF_CELL = &m.channel.CHAN_ELEMENT_OF_CELL;
    if (c.ICHANNEL == 1) {
        v.CHAN_SURFACE_AREA = &m.channel.CHAN_SURFACE_AREA;
        v.CHAN_LENGTH = &m.channel.CHAN_LENGTH;
        v.CHAN_LEFT_BANK_CELL = &m.channel.CHAN_LEFT_BANK_CELL;
        v.CHAN_BANK_CELL_FLAG = &m.channel.CHAN_BANK_CELL_FLAG;
    }
    v.structure_nodes = m.structures.structure_node_cells;
    if (c.MULTCHN_SWITCH == 1 && !m.multchn.MULTCHN_FLAG.empty()) {
        auto& mc = m.multchn;
        v.MULTCHN_FLAG = &mc.MULTCHN_FLAG;
        v.MULTCHN_WIDTH = &mc.MULTCHN_WIDTH;
        v.MULTCHN_SURFACE_AREA = &mc.MULTCHN_SURFACE_AREA;
        v.MULTCHN_BANKFULL_DEPTH = &mc.MULTCHN_BANKFULL_DEPTH;
        v.MULTCHN_VOLUME_CHANGE = &mc.MULTCHN_VOLUME_CHANGE;
        v.MULTCHN_DEPTH = &mc.MULTCHN_DEPTH;
        if (!mc.GUTTER_DIRECTION.empty()) {
            v.GUTTER_DIRECTION = &mc.GUTTER_DIRECTION;
            v.GUTTER_SIDE_IFACE = &mc.GUTTER_SIDE_IFACE;
        }
    }
    // The street-area tables join the view with their component.
    return v;
}

// The cells of the floodplain outflow nodes, 1..OUTFLOW_NODE_COUNT (0 for a
// rejected cell).
std::span<const int> outflow_node_cells(const Model& m) {
    const auto& cells = m.outflow.OUTFLOW_NODE_CELL;
    const std::size_t n = static_cast<std::size_t>(std::max(0, m.outflow.OUTFLOW_NODE_COUNT));
    return cells.span().first(std::min(n, cells.size()));
}

OutflowCheckView outflow_view(Model& m) {
    OutflowCheckView v;
    v.node_cells = outflow_node_cells(m);
    v.NEIGHBOR = &m.grid.NEIGHBOR;
    v.CELL_ELEV = &m.grid.CELL_ELEV;
    v.OVR_OUTFLOW_NODE = &m.floodplain.OVR_OUTFLOW_NODE;
    v.OVR_STAGE_NODE = &m.floodplain.OVR_STAGE_NODE;
    v.OVR_MANNING_N = &m.floodplain.OVR_MANNING_N;
    v.metric = m.units.metric();
    v.ICHANNEL = m.control.ICHANNEL;
    v.chan_elements = m.channel.CHAN_ELEMENT_COUNT;
    v.CHAN_ELEMENT_OF_CELL = &m.channel.CHAN_ELEMENT_OF_CELL;
    v.CHAN_INTERIOR_CELL = &m.channel.CHAN_INTERIOR_CELL;
    v.CHAN_LEFT_OF_RIGHT = &m.channel.CHAN_LEFT_OF_RIGHT;
    v.CHAN_OUTFLOW_FLAG = &m.channel.CHAN_OUTFLOW_FLAG;
    v.CHAN_RIGHT_BANK_CELL = &m.channel.CHAN_RIGHT_BANK_CELL;
    v.CHAN_RIGHT_OF_LEFT = &m.channel.CHAN_RIGHT_OF_LEFT;
    return v;
}

}  // namespace

void write_inflow_tables(const Model& m, records::RecordFile& base) {
    const auto& inf = m.inflow;
    for (int j = 1; j <= inf.INFLOW_FP_NODE_COUNT; ++j) {
        const int cell = inf.KHIN.holds(j) ? inf.KHIN(j) : 0;
        const int npts = inf.INFLOW_NPTS.holds(j) ? inf.INFLOW_NPTS(j) : 0;
        inflow_table(m, base, cell, npts, inf.INFLOW_HYD, j);
    }
    if (m.control.ICHANNEL != 1) return;
    for (int j = 1; j <= inf.CHAN_INFLOW_COUNT; ++j) {
        const int cell = inf.CHAN_INFLOW_NODE.holds(j) ? inf.CHAN_INFLOW_NODE(j) : 0;
        const int npts = inf.CHAN_INFLOW_NPTS.holds(j) ? inf.CHAN_INFLOW_NPTS(j) : 0;
        inflow_table(m, base, cell, npts, inf.CHAN_INFLOW_HYD, j);
    }
}

void set_unit_thresholds(Model& m) {
    DriverState& d = m.driver;
    const bool metric = m.units.metric();
    m.units = make_unit_system(m.units.UNITS_SWITCH);
    d.DEPTH_ONEFT = metric ? 0.3f : 1.0f;
    d.DEPTH_TWOFT = metric ? 0.61f : 2.0f;
    d.STR_MIN_FLOW_DEPTH = metric ? 0.01f : 0.03f;
    if (m.control.MULTCHN_SWITCH == 1) d.MULTCHN_MIN_DEPTH = metric ? 0.3f : 1.0f;
    if (m.control.LEVEE_SWITCH > 0) d.LEVEE_DEPTH_TOL = metric ? 0.03f : 0.1f;
    d.SMALL_DEPTH_VEL = metric ? 0.03f : 0.1f;
    d.CONVERGENCE_REPORT_V = metric ? 0.3f : 1.0f;
    d.CONVERGENCE_REPORT_DEPTH = metric ? 0.3f : 1.0f;
    d.BREACH_RESERVOIR_DEPTH = metric ? 3.05f : 10.0f;
    d.HYDRAULIC_DEPTH_MIN = metric ? 0.03f : 0.1f;
    d.INUNDATION_DEPTH = metric ? 0.15f : 0.5f;
}

bool initial_state(Model& m, ui::Ui&, Hooks& hooks) {
    DriverState& d = m.driver;
    const ControlState& c = m.control;
    auto& fp = m.floodplain;
    Clock& clock = m.clock;

    // 1. Start-of-run records: the notice block and the inflow hydrographs of
    //    "BASE.OUT", the OUTNQ.TMP header.
    if (c.NOPRTFP != 2) {
        if (records::RecordFile* base = m.files.file(BASE_UNIT)) {
            base->write(notice_layout(), {});
            write_inflow_tables(m, *base);
        }
    }
    const int outflow_nodes = m.outflow.OUTFLOW_NODE_COUNT;
    if (outflow_nodes >= 1) {
        if (records::RecordFile* outnq = m.files.file(OUTNQ_UNIT)) {
            outnq->write(outnq_header_layout(), {Value(static_cast<long long>(outflow_nodes)), Value(clock.OUTPUT_INTERVAL)});
        }
    }
    // 2.
    d.OVRLAND_WALL_TIME_TOTAL = 0.0;
    // 4 and 10. Unit constants and thresholds (18: HYDRAULIC_DEPTH_MIN).
    set_unit_thresholds(m);
    // 6. Repeat counters of the step control.
    fp.OVR_REPEAT_COUNT.fill(1);
    // 7. Run flags and totals.
    d.STABILITY_DIALOG_SHOWN = 0;
    zero(fp.OVR_IFACE_COMPUTE_COUNT);
    d.DISPLAY_POLY_NPTS = 5;
    d.VOLUME_ERROR = 0.0;
    d.CHAN_BALANCE_ERROR = 0.0;
    d.DISPLAY_ZOOM_OPEN = 0;
    d.VOLUME_ERROR_MAX = 0.0;
    d.VOLUME_ERROR_FRACTION = 0.0;
    d.CHAN_BANK_FP_WIDTH_SUM = 0.0f;
    d.CHAN_BANK_FP_WIDTH_COUNT = 0.0f;
    // 8. Velocities.
    zero(fp.OVR_VELOCITY);
    zero(fp.OVR_RESOLVED_VX);
    zero(fp.OVR_RESOLVED_VY);
    zero(m.output.MAX_RESOLVED_VEL);
    zero(m.output.MAX_RESOLVED_VX);
    zero(m.output.MAX_RESOLVED_VY);
    // 9. Time-step values.
    d.DT_NEXT = m.inflow.RESERVOIR_SWITCH == 1 ? DT_START_RESERVOIR : DT_START;
    d.DT_MIN = 0.01;
    clock.NEXT_OUTPUT_TIME = clock.OUTPUT_INTERVAL;
    d.DISPLAY_ZOOM_FACTOR = 1.0f;
    d.DT_MAX = 30.0;
    d.DT_GROWTH_DAMPING = 1.0;
    // 11. The failure ring starts empty.
    d.UNSTABLE_RING_ELEMENT.fill(0);
    d.UNSTABLE_RING_TAG.fill("??");
    d.UNSTABLE_RING_COUNT = 1;
    // 12.
    zero(fp.OVR_QNET_CUM);
    // 13. Measured water surfaces.
    if (d.WSTIME_ON == 1) {
        if (records::RecordFile* out = m.files.file(WSTIME_OUT_UNIT)) out->write(wstime_header_layout(), {});
        if (!read_wstime(m)) {
            m.input.INPUT_STATUS = INPUT_DATA_ERROR;
            return false;
        }
    }
    // 14. Display.
    if (c.LGPLOT == 2) {
        d.DISPLAY_AXES_DONE = 0;
        d.DISPLAY_NEXT_TIME = c.GRAPTIM;
    }
    // 15. Clock and totals.
    clock.TIME = 0.0;
    d.RAIN_VOLUME = 0.0;
    m.floodplain.FIRST_WET_TIME_SET = 0;
    m.floodplain.FIRST_WET_TIME = 0.0;
    m.rain.RAIN_FRACTION_PREV = 0.0;
    m.rain.RAIN_FRACTION = 0.0;
    m.rain.RAIN_CUMULATIVE = 0.0;
    if (c.EVAP_SWITCH == 1) {
        m.evap.EVAP_TOTAL = 0.0f;
        m.evap.EVAP_FP_VOLUME = 0.0;
    }
    d.TIMDEP_NEXT = c.TIMDEP_INTERVAL;
    d.OUTFLOW_FP_VOL = 0.0;
    zero(fp.OVR_IFACE_SLOPE);
    // 17.
    if (c.LGPLOT == 2) {
        m.display.DISPLAY_GEOMETRY_DONE = 0;
        d.DISPLAY_MAX_MODE = 0;
    }
    // 3, 5, 16, 19, 20, 24, 26, 28, 33, 34 and the component parts of 1 and 23:
    // the floodplain sources; the levees, sediment, cross sections, structures,
    // channels, streets and multiple channels with their components. Then the
    // water a test puts on the cells.
    prepare_floodplain_sources(m);
    hooks.initial_water(m);
    // 21. Time-dependent output: the first interval closes after the first accepted step.
    if (c.TIMDEP_SWITCH >= 1) {
        clock.NEXT_OUTPUT_TIME = 0.0;
        timdep_time_zero(m);
    }
    // 28. Multiple channels: every gully starts at the width it was read with (the
    //     width revision narrows a gully back to it, never below), the channel plan
    //     areas are set by the surface-area pass below.
    if (c.MULTCHN_SWITCH == 1) start_multiple_channels(m);
    // 22. The surface-area table header.
    SurfaceAreaView areas = surface_area_view(m);
    records::RecordFile* surfarea = m.files.file(SURFAREA_UNIT);
    surface_area_header(areas, surfarea);
    // 23. Tables that start at zero; the components' starting state (30: the
    //     reference of the bed change is the ground as it is now).
    zero_run_tables(m);
    output::start_report_tables(m);
    levee::start_levee_run(m);
    structures::start_structure_run(m);
    if (c.ICHANNEL == 1) channel::channel_starting_values(m);  // 6, 7, 15, 26 and 33 for the channels
    if (c.STREET_SWITCH == 1) channel::street_starting_values(m);  // 6 for the streets
    sediment::start_sediment_run(m);
    sediment::start_channel_sediment(m);
    // 25. The largest n of a cell starts as its n as read.
    fp.OVR_N_MAX_VALUE = fp.OVR_MANNING_N_ORIG;
    // 27. No Courant failure yet.
    d.FP_LAST_COURANT_FAIL = -1;
    d.CHAN_LAST_COURANT_FAIL = -1;
    d.STR_LAST_COURANT_FAIL = -1;
    // 29. The water surface starts at the ground (single precision, the extent of CELL_ELEV).
    fp.OVR_WSE.assign(m.grid.CELL_ELEV.size());
    std::transform(m.grid.CELL_ELEV.begin(), m.grid.CELL_ELEV.end(), fp.OVR_WSE.begin(),
                   [](double z) { return static_cast<float>(z); });
    // 31. Cell surface areas and gutter set-up.
    surface_area_pass(areas, surfarea);
    sediment::exchange_layer_volumes(m);  // the bed exchange layers of the final surface areas
    d.CHAN_BANK_FP_WIDTH_SUM = areas.bank_width_sum;
    d.CHAN_BANK_FP_WIDTH_COUNT = areas.bank_width_count;
    if (areas.chan_elements > 0 && areas.bank_width_count > 0.0f) {
        d.CHAN_BANK_FP_WIDTH_AVG = areas.bank_width_sum / areas.bank_width_count;
    }
    if (c.IRAIN == 1 && m.rain.RAINCELL_SWITCH == 1 && !m.rain.RAINCELL_TOTAL.empty()) {
        m.rain.RAINCELL_MAX = static_cast<float>(
            *std::max_element(m.rain.RAINCELL_TOTAL.begin(), m.rain.RAINCELL_TOTAL.end()));
    }
    // 32. Outflow nodes: their starting values, then the check.
    auto& out = m.outflow;
    for (int k = 1; k <= out.OUTFLOW_NODE_COUNT; ++k) {
        if (out.MAX_OUTFLOW_Q.holds(k)) out.MAX_OUTFLOW_Q(k) = 0.0f;
        if (out.MAX_OUTFLOW_Q_TIME.holds(k)) out.MAX_OUTFLOW_Q_TIME(k) = 0.0;
        if (out.OUTFLOW_NODE_Q.holds(k)) out.OUTFLOW_NODE_Q(k) = 0.0;
        if (out.OUTFLOW_STEP_VOL.holds(k)) out.OUTFLOW_STEP_VOL(k) = 0.0;
        if (c.ISED == 1 && out.OUTFLOW_NODE_CONC.holds(k)) out.OUTFLOW_NODE_CONC(k) = 0.0;
    }
    const OutflowCheck outflow = check_outflow_nodes(outflow_view(m), m.input.check);
    if (outflow == OutflowCheck::channel_into_node) {
        m.input.INPUT_STATUS = INPUT_DATA_ERROR;
        return false;
    }
    if (outflow == OutflowCheck::nodes_without_feed) m.input.INPUT_STATUS = INPUT_OUTFLOW_NODE_ERRORS;
    // The bed change is measured from the ground as the outflow check leaves it
    // (it may lower outflow nodes below their neighbours).
    if (c.ISED == 1) m.sediment.CELL_ELEV_INITIAL = m.grid.CELL_ELEV;
    // No scour limit beside an outflow node.
    sediment::no_scour_beside_outflow_nodes(m);
    return true;
}

}  // namespace rivula::driver
