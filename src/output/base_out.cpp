// The "BASE.OUT" interval report: its blocks and their conditions.
#include "output/base_out.h"

#include "common/record_values.h"

#include <cstddef>

namespace rivula::output {

namespace {

using records::Layout;
using records::RecordFile;
using records::Value;

// As in the other layout functions here, the layout is a local static: it is built at the first
// call and the same object is returned afterwards, so callers can hold the reference.
const Layout& separator_layout() {
    static const Layout layout(R"~(( / 130("=") / ))~");
    return layout;
}

const Layout& model_time_layout() {
    static const Layout layout(R"~(( / 5X "MODEL TIME = " F7.2 2X "HOURS" 3X " TOTAL TIMESTEP NUMBER = " F10.0 ))~");
    return layout;
}

// The units text contains a parenthesis followed by a quote, which would end a raw string without
// the ~ delimiter. Both variants are built at the first call, whatever the value of metric.
const Layout& outflow_heading_layout(bool metric) {
    static const Layout english(
        R"~(( / 5X "DISCHARGE FROM OUTFLOW GRID ELEMENTS:" / 10X "NODE   OUTFLOW RATE(CFS)" ))~");
    static const Layout metric_layout(
        R"~(( / 5X "DISCHARGE FROM OUTFLOW GRID ELEMENTS:" / 10X "NODE   OUTFLOW RATE(CMS)" ))~");
    return metric ? metric_layout : english;
}

const Layout& outflow_row_layout() {
    static const Layout layout("( 8X I7 5X F11.2 )");
    return layout;
}

// Unlike the separator, this line has no slashes in its layout, so it adds no blank lines around
// the dashes.
const Layout& dashes_layout() {
    static const Layout layout(R"~(( 130("-") ))~");
    return layout;
}

const Layout& channel_title_layout() {
    static const Layout layout(R"~(( / 17X "***CHANNEL RESULTS***" ))~");
    return layout;
}

const Layout& inflow_line_layout() {
    static const Layout layout(R"~(( / 10X "INFLOW RATE AT NODE " I7 " IS EQUAL TO " F12.2 / ))~");
    return layout;
}

const Layout& mud_inflow_line_layout(bool metric) {
    static const Layout english(
        R"~(( / 10X "INFLOW RATE AT NODE" I7 " IS EQUAL TO " F12.2 " CFS" "   AT A CONC. BY VOL. OF " F5.2 ))~");
    static const Layout metric_layout(
        R"~(( / 10X "INFLOW RATE AT NODE" I7 " IS EQUAL TO " F12.2 " CMS" "   AT A CONC. BY VOL. OF " F5.2 ))~");
    return metric ? metric_layout : english;
}

// MUD is tested before ISED, so a run with both switches at 1 gets the mudflow heading. The row
// layout and the row writer test in the same order; changing one alone would put values under the
// wrong heading.
const Layout& column_heading_layout(const BaseOutSwitches& s) {
    // The two adjacent literals are joined by the compiler into one layout, so the parentheses
    // balance only over both.
    static const Layout water(
        R"~(( 10X "AVERAGE HYDRAULIC CONDITIONS FOR THE OUTPUT INTERVAL" / 5X "NODE" 3X "ELEVATION" 4X "DEPTH" 3X )~"
        R"~("VELOCITY OUT" 3X "DISCHARGE OUT" / ))~");
    static const Layout mud(
        R"~(( 10X "AVERAGE HYDRAULIC CONDITIONS FOR THE OUTPUT INTERVAL" / 5X "NODE" 3X "ELEVATION" 4X "DEPTH" 3X )~"
        R"~("VELOCITY OUT" 3X "DISCHARGE OUT" 3X "CONC." / ))~");
    static const Layout sediment_english(
        R"~(( / 5X "NODE" 3X "ELEVATION" 4X "DEPTH" 3X "VELOCITY OUT" 3X "DISCHARGE OUT" 3X "SED DEPTH (FT)" / ))~");
    static const Layout sediment_metric(
        R"~(( / 5X "NODE" 3X "ELEVATION" 4X "DEPTH" 3X "VELOCITY OUT" 3X "DISCHARGE OUT" 3X "SED DEPTH (M)" / ))~");
    if (s.MUD == 1) return mud;
    if (s.ISED == 1) return s.metric ? sediment_metric : sediment_english;
    return water;
}

const Layout& segment_layout() {
    static const Layout layout(R"~(( 10X "CHANNEL SEGMENT NO: " I4 ))~");
    return layout;
}

// The water layout takes five values and the other two take six. The value lists in
// base_channel_row must match these counts.
const Layout& channel_row_layout(const BaseOutSwitches& s) {
    static const Layout water("( 2X I7 4X F8.2 4X F6.2 6X F6.2 4X F11.2 )");
    // The velocity field is one column narrower here and the gap behind it one wider: 6 + 5 + 5
    // makes 16 columns, as 6 + 6 + 4 does in the other layouts, so the discharge starts in the
    // same column.
    static const Layout sediment("( 2X I7 4X F8.2 4X F6.2 6X F5.2 5X F11.2 8X F6.2 )");
    static const Layout mud("( 2X I7 4X F8.2 4X F6.2 6X F6.2 4X F11.2 7X F5.2 )");
    if (s.MUD == 1) return mud;
    return s.ISED == 1 ? sediment : water;
}

const Layout& channel_outflow_title_layout() {
    static const Layout layout(R"~(( / 5X "DISCHARGE FROM CHANNEL OUTFLOW GRID ELEMENTS:" / ))~");
    return layout;
}

const Layout& channel_outflow_line_layout() {
    static const Layout layout(R"~(( 10X "OUTFLOW RATE AT NODE " I7 " IS EQUAL TO " F11.2 ))~");
    return layout;
}

const Layout& bridge_outflow_line_layout() {
    static const Layout layout(R"~(( 10X "BRIDGE OUTFLOW RATE AT NODE " I6 " IS EQUAL TO" F10.2 ))~");
    return layout;
}

const Layout& time_steps_layout() {
    static const Layout layout(
        R"~(( / 5X "MIN. TIMESTEP(SEC.) = " F6.2 4X "MAX. TIMESTEP(SEC.) = " F6.2 4X "MEAN TIMESTEP(SEC.) = " F6.2 / ))~");
    return layout;
}

using record_values::I;

// "BASE.OUT" receives nothing at all with NOPRTFP 2.
bool writes(const RecordFile* out, const BaseOutSwitches& s) { return out != nullptr && s.NOPRTFP != 2; }

// This includes the NOPRTFP test, so NOPRTFP 2 also suppresses the channel results, whatever
// NOPRTC is.
bool channel_results(const RecordFile* out, const BaseOutSwitches& s) { return writes(out, s) && s.NOPRTC < 2; }

}  // namespace

// The two conditions are independent. NOPRTC 0 with cross sections gives two separators followed
// by two time lines; NOPRTC 2 with cross sections gives one of each; NOPRTC 2 without them gives
// nothing.
void base_heading(RecordFile* out, const BaseOutSwitches& s, double TIME, double TOTAL_STEP_COUNT) {
    if (!writes(out, s)) return;
    if (s.NOPRTC != 2) out->write(separator_layout(), {});
    if (s.FPXSEC_COUNT > 0) out->write(separator_layout(), {});
    if (s.NOPRTC != 2) out->write(model_time_layout(), {Value(TIME), Value(TOTAL_STEP_COUNT)});
    if (s.FPXSEC_COUNT > 0) out->write(model_time_layout(), {Value(TIME), Value(TOTAL_STEP_COUNT)});
}

void base_outflow_nodes(RecordFile* out, const BaseOutSwitches& s, std::span<const int> cells,
                        std::span<const double> q) {
    if (!writes(out, s)) return;
    // Without outflow nodes the heading is left out as well, so it never stands alone.
    if (!cells.empty() && (s.NOPRTFP == 0 || s.NOPRTFP == 3)) {
        out->write(outflow_heading_layout(s.metric), {});
        for (std::size_t n = 0; n < cells.size(); ++n) {
            // Cells and discharges are paired by position. A cell beyond the end of q is still
            // listed, with a rate of 0.
            const double rate = n < q.size() ? q[n] : 0.0;
            out->write(outflow_row_layout(), {I(cells[n]), Value(rate)});
        }
    }
    // This stands outside the node block, so it also comes with NOPRTFP 1. With channels, the
    // channel heading writes its own dashed line instead.
    if (s.CHAN_ELEMENT_COUNT == 0) out->write(dashes_layout(), {});
}

// This must come before the segment lines and rows of the interval, since it ends with their
// column heading. An empty inflow list only drops the inflow lines.
void base_channel_heading(RecordFile* out, const BaseOutSwitches& s, std::span<const ChannelInflowLine> inflow) {
    if (!channel_results(out, s)) return;
    out->write(channel_title_layout(), {});
    out->write(dashes_layout(), {});
    for (const ChannelInflowLine& line : inflow) {
        // The concentration of an inflow line is printed only for mudflow; otherwise it is
        // ignored.
        if (s.MUD == 1) {
            out->write(mud_inflow_line_layout(s.metric), {I(line.node), Value(line.q), Value(line.conc)});
        } else {
            out->write(inflow_line_layout(), {I(line.node), Value(line.q)});
        }
    }
    out->write(column_heading_layout(s), {});
}

void base_channel_segment(RecordFile* out, const BaseOutSwitches& s, int segment) {
    if (!channel_results(out, s)) return;
    out->write(segment_layout(), {I(segment)});
}

void base_channel_row(RecordFile* out, const BaseOutSwitches& s, const ChannelRow& row) {
    if (!channel_results(out, s)) return;
    const Layout& layout = channel_row_layout(s);
    const Value cell = I(row.cell);
    // The sixth value depends on the run: concentration for mudflow, bed change for sediment, none
    // for water. The tests follow the order used in choosing the layout.
    if (s.MUD == 1) {
        out->write(layout, {cell, Value(row.wse), Value(row.depth), Value(row.velocity), Value(row.discharge),
                            Value(row.conc)});
    } else if (s.ISED == 1) {
        out->write(layout, {cell, Value(row.wse), Value(row.depth), Value(row.velocity), Value(row.discharge),
                            Value(row.bed_change)});
    } else {
        out->write(layout, {cell, Value(row.wse), Value(row.depth), Value(row.velocity), Value(row.discharge)});
    }
}

// The bridge lines do not depend on NOPRTC, while the title, the outflow lines and the withdrawal
// lines need NOPRTC 0. That is why the switch is tested inside the loop and not at the top.
void base_channel_outflow_lines(RecordFile* out, const BaseOutSwitches& s, const ChannelReportLines& lines) {
    if (!writes(out, s) || s.CHAN_ELEMENT_COUNT <= 0) return;
    if (!lines.outflow.empty() && s.NOPRTC == 0) out->write(channel_outflow_title_layout(), {});
    for (const ChannelOutflowLine& line : lines.outflow) {
        if (s.NOPRTC == 0) out->write(channel_outflow_line_layout(), {I(line.cell), Value(line.q)});
        // With NOPRTC 0 a bridge cell gets two lines with the same discharge; with NOPRTC 1 or 2
        // it gets this one alone.
        if (s.HYDSTR_SWITCH == 1 && line.bridge) out->write(bridge_outflow_line_layout(), {I(line.cell), Value(line.q)});
    }
    if (s.NOPRTC != 0) return;
    // Withdrawals are printed with the layout of the outflow lines and have no title of their own,
    // so the two kinds look alike in the report.
    for (const ChannelInflowLine& line : lines.withdrawal) {
        out->write(channel_outflow_line_layout(), {I(line.node), Value(line.q)});
    }
}

// The conditions are those of the heading, so each heading copy has its time-step line: with
// NOPRTC 0 and cross sections the line comes twice.
void base_time_steps(RecordFile* out, const BaseOutSwitches& s, double dt_min, double dt_max, double dt_mean) {
    if (!writes(out, s)) return;
    if (s.NOPRTC != 2) out->write(time_steps_layout(), {Value(dt_min), Value(dt_max), Value(dt_mean)});
    if (s.FPXSEC_COUNT > 0) out->write(time_steps_layout(), {Value(dt_min), Value(dt_max), Value(dt_mean)});
}

}  // namespace rivula::output
