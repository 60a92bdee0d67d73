// The end of an output interval.
#include "output/interval_report.h"

#include "display/display.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <span>
#include <string>

#include "common/data_errors_dialog.h"
#include "floodplain/cross_sections.h"
#include "levee/levee_reports.h"
#include "model/model.h"
#include "output/binaryout.h"
#include "output/channel_interval.h"
#include "output/channel_reports.h"
#include "output/interval_records.h"
#include "output/qox_snapshot.h"
#include "output/sediment_reports.h"
#include "platform/records/records.h"
#include "sediment/channel_sediment_reports.h"
#include "stormdrain/surface_exchange.h"
#include "structures/structure_reports.h"

namespace rivula::output {

namespace {

using records::Layout;
using records::RecordFile;
using records::Value;

inline constexpr int BASE_UNIT = 2;
inline constexpr int SUMMARY_UNIT = 11;
inline constexpr int OUTNQ_UNIT = 12;
inline constexpr int SURFAREA_UNIT = 55;
inline constexpr double SQUARE_FEET_PER_ACRE = 43560.0;

inline constexpr float TEXT_PANEL_TOP = 975.0f;     // height of the first row
inline constexpr float TEXT_PANEL_ROW_STEP = 24.0f; // rows move down by this
inline constexpr float TEXT_PANEL_BOTTOM = 25.0f;   // a next row below this clears the panel

inline constexpr std::chrono::seconds ROUGHNESS_ERROR_WAIT{2};

const Layout& summary_layout() {
    static const Layout layout("( 2X F9.3 14X F8.3 9X F14.6 6X F10.6 )");
    return layout;
}

const Layout& surfarea_layout() {
    static const Layout layout("( 1X F10.2 2X F20.2 2X F20.2 2X F20.2 )");
    return layout;
}

// The row under the columns of the panel heading: the time under "(HOURS)",
// the mean step under "(SECONDS)", the volume error under its unit and the
// percentage under "PERCENT OF INFLOW".
const Layout& text_panel_layout() {
    static const Layout layout("( 5X F8.3 18X F8.3 9X F14.6 2X F10.6 )");
    return layout;
}

const Layout& roughness_error_layout() {
    static const Layout layout(R"~(( / / 2X "N-VALUES ARE LESS THAN OR EQUAL TO 0.000 IN FPLAIN.DAT" ))~");
    return layout;
}

// The cell found, so the user need not search the roughness file for it.
const Layout& roughness_cell_layout() {
    static const Layout layout(R"~(( 2X "FIRST GRID ELEMENT WITH SUCH AN N-VALUE: " I9 "   N-VALUE: " F10.4 ))~");
    return layout;
}

std::string line_of(const Layout& layout, std::initializer_list<Value> values) {
    std::string s = layout.format(values);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Item 1.
void interval_means(Model& m) {
    DriverState& d = m.driver;
    const float count = static_cast<float>(d.INTERVAL_STEP_COUNT);
    if (count > 0.0f) d.INTERVAL_DT_SUM = d.INTERVAL_DT_SUM / static_cast<double>(count);
    d.VOLUME_ERROR_PERCENT = 100.0 * d.VOLUME_ERROR_FRACTION;
}

// Item 2.
void summary_line(Model& m) {
    RecordFile* out = m.files.file(SUMMARY_UNIT);
    if (out == nullptr) return;
    const DriverState& d = m.driver;
    out->write(summary_layout(),
               {Value(m.clock.TIME), Value(d.INTERVAL_DT_SUM), Value(d.VOLUME_ERROR), Value(d.VOLUME_ERROR_PERCENT)});
}

// Item 3: the areas in acres (English) or square metres, as single-precision values.
void surfarea_line(Model& m) {
    RecordFile* out = m.files.file(SURFAREA_UNIT);
    if (out == nullptr) return;
    const double divisor = m.units.metric() ? 1.0 : SQUARE_FEET_PER_ACRE;
    auto area = [divisor](double a) { return Value(static_cast<float>(a / divisor)); };
    out->write(surfarea_layout(), {Value(m.clock.TIME), area(m.balance.CHAN_INUNDATED_AREA),
                                   area(m.balance.FP_INUNDATED_AREA), area(m.driver.MAX_INUNDATED_AREA)});
}

// Item 10.
void outflow_nodes(Model& m, const BaseOutSwitches& s, int count) {
    const auto& out = m.outflow;
    std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    n = std::min({n, out.OUTFLOW_NODE_CELL.size(), out.OUTFLOW_NODE_Q.size()});
    const std::span<const int> cells = out.OUTFLOW_NODE_CELL.span().first(n);
    const std::span<const double> q = out.OUTFLOW_NODE_Q.span().first(n);
    if (n > 0) {
        const bool with_conc = m.control.ISED == 1 || m.control.MUD == 1;
        outflow_node_records(m.files.file(OUTNQ_UNIT), cells, q, out.OUTFLOW_NODE_CONC.span(), m.clock.NEXT_OUTPUT_TIME,
                             with_conc);
    }
    base_outflow_nodes(m.files.file(BASE_UNIT), s, cells, q);
}

// Algorithm 7: a cell without roughness in a project without channels.
void roughness_error(Model& m, ui::Ui& ui, int cell) {
    auto& check = m.input.check;
    check.write(roughness_error_layout(), {});
    check.write(roughness_cell_layout(),
                {Value(static_cast<long long>(cell)), Value(m.floodplain.OVR_MANNING_N(cell))});
    check.CURRENT_DATA_FILE = "FPLAIN.DAT";
    // The hydrograph window closes here with the display.
    ui.show_dialog(data_errors_dialog(ui::DialogMode::modeless));
    ui.wait(ROUGHNESS_ERROR_WAIT);
    m.input.INPUT_STATUS = INPUT_FATAL;
    m.driver.END = LoopEnd::data_error;
}

}  // namespace

BaseOutSwitches base_out_switches(const Model& m) {
    BaseOutSwitches s;
    s.NOPRTFP = m.control.NOPRTFP;
    // A project without channels has no channel results (the reader leaves NOPRTC 2 then).
    s.NOPRTC = m.control.ICHANNEL == 0 ? 2 : m.control.NOPRTC;
    s.MUD = m.control.MUD;
    s.ISED = m.control.ISED;
    s.HYDSTR_SWITCH = m.control.HYDSTR_SWITCH;
    s.metric = m.units.metric();
    s.FPXSEC_COUNT = m.fpxsec.FPXSEC_COUNT;
    s.CHAN_ELEMENT_COUNT = m.channel.CHAN_ELEMENT_COUNT;
    return s;
}

float text_panel_row(Model& m, ui::Ui& ui) {
    DriverState& d = m.driver;
    const float y = d.TEXT_PANEL_ROW_Y;
    ui.text_panel_line(line_of(text_panel_layout(), {Value(m.clock.TIME), Value(d.INTERVAL_DT_SUM),
                                                     Value(d.VOLUME_ERROR), Value(d.VOLUME_ERROR_PERCENT)}));
    display::text_panel_row(m, ui, y, d.INTERVAL_DT_SUM);
    const float next = y - TEXT_PANEL_ROW_STEP;
    if (next < TEXT_PANEL_BOTTOM) {
        ui.clear_text_panel();
        display::text_panel_clear(m, ui);
        d.TEXT_PANEL_ROW_Y = TEXT_PANEL_TOP;
    } else {
        d.TEXT_PANEL_ROW_Y = next;
    }
    return y;
}

IntervalEnd interval_report(Model& m, ui::Ui& ui) {
    const ControlState& c = m.control;
    DriverState& d = m.driver;
    const BaseOutSwitches s = base_out_switches(m);
    RecordFile* base = c.NOPRTFP != 2 ? m.files.file(BASE_UNIT) : nullptr;
    const int chan_elements = m.channel.CHAN_ELEMENT_COUNT;

    // 1-3.
    interval_means(m);
    summary_line(m);
    surfarea_line(m);
    // 4. The channel volume line (channels).
    if (chan_elements > 0) channel_volume_line(m);
    // 5. The sediment conservation line (sediment transport).
    if (c.ISED == 1) sediment_conservation_line(m);
    // 6.
    if (c.LGPLOT == 0) text_panel_row(m, ui);
    // 7.
    base_heading(base, s, m.clock.TIME, static_cast<double>(d.TOTAL_STEP_COUNT));
    // 8.
    if (m.fpxsec.FPXSEC_COUNT > 0 && (c.NOPRTFP == 2 || c.CHANNEL_ON != 0 || chan_elements == 0)) rivula::CROSS2(m);
    // 9. The storm-drain records.
    if (c.SWMM_SWITCH == 1) stormdrain::storm_drain_records(m);
    // 10.
    outflow_nodes(m, s, m.outflow.OUTFLOW_NODE_COUNT);
    // 11. The channel inflow lines, the channel element pass and the channel
    // outflow and withdrawal lines (outflow lines at channel-to-channel
    // structure nodes are marked as bridge lines).
    const ChannelReportLines lines = chan_elements > 0 ? channel_report_lines(m) : ChannelReportLines{};
    base_channel_heading(base, s, lines.inflow);
    if (chan_elements > 0) channel_element_pass(m, base, s);
    base_channel_outflow_lines(base, s, lines);
    //     The channel sediment report line (sediment transport, report element in a channel).
    if (c.ISED == 1) sediment::channel_sedtran_line(m);
    // 12. The structure averages and maxima.
    if (c.HYDSTR_SWITCH == 1 && m.structures.HYDSTR_COUNT > 0) structures::structure_averages(m);
    // 13.
    base_time_steps(base, s, d.INTERVAL_DT_MIN, d.INTERVAL_DT_MAX, d.INTERVAL_DT_SUM);
    // 14.
    if (d.QOXRUN == 1) QOX_SNAPSHOT_START(m);
    // 15. The street depth changes are reset here with the streets.
    m.floodplain.OVR_INFLOW_STEP_VOLUME.fill(0.0);
    // 16. The cell pass.
    const int sediment_report_cell = c.ISED == 1 ? m.sediment.SED_REPORT_ELEMENT : 0;
    const auto& n_value = m.floodplain.OVR_MANNING_N;
    const int cells = static_cast<int>(std::min<std::size_t>(
        m.grid.GRID_ELEMENT_COUNT > 0 ? static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT) : 0, n_value.size()));
    for (int cell = 1; cell <= cells; ++cell) {
        if (d.QOXRUN == 1) qox_snapshot_record(m, cell);
        if (cell == sediment_report_cell) floodplain_sediment_line(m, cell);
        if (!(n_value(cell) > 0.0) && c.ICHANNEL == 0) {
            roughness_error(m, ui, cell);
            return IntervalEnd::roughness_error;
        }
    }
    // 17.
    if (d.QOXRUN == 1 && QOX_STOP_CHECK(m)) {
        d.END = LoopEnd::preprocessor_stop;
        return IntervalEnd::preprocessor_stop;
    }
    // 18. The structure records.
    if (c.HYDSTR_SWITCH == 1) structures::structure_records(m);
    // 19. The levee records.
    if (c.LEVEE_SWITCH == 1) levee::levee_records(m);
    // 20.
    if (c.IBACKUP == 1) BINARYOUT(m, m.clock.DT, d.TIMDEP_NEXT);
    return IntervalEnd::go_on;
}

}  // namespace rivula::output
