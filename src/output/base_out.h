// The interval report of "BASE.OUT" (unit 2): at every output interval a
// heading with the model time, the discharges of the floodplain outflow nodes,
// the channel results (inflow lines, interval averages per channel element,
// outflow lines) and the smallest, largest and mean step of the interval.
//
// NOPRTFP 2 writes nothing to "BASE.OUT" (every writer here returns at once);
// NOPRTFP 1 leaves out the outflow-node block; NOPRTC 2 leaves out the channel
// results and the first copy of the separator, model-time and time-step lines;
// with floodplain cross sections those three lines come (once more) as well.
// Each writer checks its own condition, so a caller only calls it at its place
// in the interval sequence.
//
// Not written: the rain-intensity line of the heading (the step rain is always
// booked away by the interval end) and the floodplain block, whose condition
// no project meets.
#pragma once

#include <span>
#include <vector>

#include "platform/records/records.h"

namespace rivula::output {

struct BaseOutSwitches {
    int NOPRTFP = 0;
    int NOPRTC = 0;
    int MUD = 0;
    int ISED = 0;
    int HYDSTR_SWITCH = 0;
    bool metric = false;
    int FPXSEC_COUNT = 0;
    int CHAN_ELEMENT_COUNT = 0;
};

// A channel inflow node (or withdrawal node) of the channel results.
struct ChannelInflowLine {
    int node = 0;       // grid element
    double q = 0.0;     // discharge, cfs or m3/s
    double conc = 0.0;  // concentration by volume (mudflow)
};

// A channel outflow node: its grid element, the discharge of its channel
// element, and whether the cell is a bridge outflow node (HYDSTR_CELL_KIND 2).
struct ChannelOutflowLine {
    int cell = 0;
    double q = 0.0;
    bool bridge = false;
};

// The channel lines of an interval, supplied by the channel component.
struct ChannelReportLines {
    std::vector<ChannelInflowLine> inflow;      // CHAN_WITHDRAWAL_NODE 0
    std::vector<ChannelOutflowLine> outflow;    // KOUT, 1..CHAN_OUTFLOW_COUNT
    std::vector<ChannelInflowLine> withdrawal;  // CHAN_WITHDRAWAL_NODE 1
};

// The interval averages of one channel element (a row of the channel results).
struct ChannelRow {
    int cell = 0;
    double wse = 0.0;
    double depth = 0.0;
    double velocity = 0.0;
    double discharge = 0.0;
    double bed_change = 0.0;  // CHAN_SED_BED_CHANGE (ISED 1)
    double conc = 0.0;        // CHAN_SED_CONC, current (MUD 1)
};

// Heading: the separator and model-time lines.
void base_heading(records::RecordFile* out, const BaseOutSwitches& s, double TIME, double TOTAL_STEP_COUNT);
// Floodplain outflow nodes: the discharge of each node (NOPRTFP 0 or 3), then,
// without channels, the dashed line (whether there are nodes or not).
void base_outflow_nodes(records::RecordFile* out, const BaseOutSwitches& s, std::span<const int> cells,
                        std::span<const double> q);
// Channel results heading: title, inflow lines and the column heading.
void base_channel_heading(records::RecordFile* out, const BaseOutSwitches& s,
                          std::span<const ChannelInflowLine> inflow);
// The segment line of a channel element pass (its caller writes it only when
// there is more than one segment).
void base_channel_segment(records::RecordFile* out, const BaseOutSwitches& s, int segment);
// The row of one channel element.
void base_channel_row(records::RecordFile* out, const BaseOutSwitches& s, const ChannelRow& row);
// Channel outflow, bridge outflow and withdrawal lines.
void base_channel_outflow_lines(records::RecordFile* out, const BaseOutSwitches& s, const ChannelReportLines& lines);
// The time steps of the interval.
void base_time_steps(records::RecordFile* out, const BaseOutSwitches& s, double dt_min, double dt_max, double dt_mean);

}  // namespace rivula::output
