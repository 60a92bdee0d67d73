// Step 25 of INPUTD: the channel step. Without channels it only clears the
// element count and sets NOPRTC to 2. With channels it names "CHAN.DAT" in
// "ERROR.CHK", runs the channel reader and then the cross checks that need
// the channel network:
// - every channel inflow node of "INFLOW.DAT" must lie in a channel element;
// - every channel outflow node ("K") of "OUTFLOW.DAT" must lie in a channel
//   element; a node without rating and table (normal-depth outflow) marks
//   its element as an outflow element;
// then the floodplain cross sections that cross a channel, and the
// channel-bed infiltration tables.
#include <vector>

#include "channel/channel_reader.h"
#include "input/record_checks.h"
#include "input/structure_checks.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::Value;

constexpr int OUTFLOW_UNIT = 126;  // "OUTFLOW.DAT"

const Layout& x2_layout() {
    static const Layout l(R"(( / 2X "INFLOW CHANNEL ELEMENT: " I9 " IS NOT A CHANNEL ELEMENT IN CHAN.DAT" ))");
    return l;
}
const Layout& x4_layout() {
    static const Layout l(
        R"(( / 2X "CHANNEL OUTFLOW VARIABLE - KOUT - IN THE OUTFLOW.DAT FILE MUST BE A CHANNEL ELEMENT IN THE CHAN.DAT FILE" ))");
    return l;
}
const Layout& x3_layout() {
    static const Layout l(
        R"(( / 2X "CHANNEL OUTFLOW NODE" I9 " MUST HAVE A LOWER BED ELEVATION THAN THE CONTIGUOUS UPSTREAM CHANNEL ELEMENT TO COMPUTE A NORMAL DEPTH OUTFLOW CONDITION" ))");
    return l;
}
const Layout& stage_line_layout() {
    static const Layout l("( 2X I9 2X F12.2 )");
    return l;
}
const Layout& detail_layout() {
    static const Layout l("( 2X A )");
    return l;
}

// The channel element in a cell (0: none, or a cell outside the grid).
int element_of(const Model& m, long cell) {
    const auto& ch = m.channel;
    return ch.CHAN_ELEMENT_OF_CELL.holds(cell) ? ch.CHAN_ELEMENT_OF_CELL(cell) : 0;
}

// Lines of the records of "OUTFLOW.DAT" with tag `wanted`, in file order (for messages).
std::vector<long> record_lines(Model& m, std::string_view wanted) {
    std::vector<long> lines;
    records::RecordFile* in = m.files.file(OUTFLOW_UNIT);
    if (in == nullptr) return lines;
    in->rewind();
    for (;;) {
        const long line = in->next_line();
        std::string tag;
        if (!read_tag(*in, tag).ok()) break;
        if (tag == wanted) lines.push_back(line);
    }
    in->rewind();
    return lines;
}

// Channel elements whose cell carries a street (message X1).
Flow check_street_channels(Model& m) {
    if (m.control.STREET_SWITCH != 1) return Flow::go_on;
    static const Layout x1(
        R"(( / 2X "A CHANNEL ELEMENT HAS ONE OR MORE STREET SEGMENTS: " I9 2X "REMOVE THE STREET SEGMENTS FROM THIS ELEMENT" ))");
    const auto& ch = m.channel;
    const auto& streets = m.street.STR_ELEMENT_OF_CELL;
    auto& chk = m.input.check;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        const int cell = ch.CHAN_GRID_ELEMENT(e);
        if (!streets.holds(cell) || streets(cell) <= 0) continue;
        chk.error(Severity::stop_after_checks, x1, {int_value(cell)},
                  DebugNote{cell, "3000",
                            "A channel element has one or more street segments. Remove the street segments from this "
                            "element",
                            true});
    }
    return chk.test_point();
}

// Channel inflow nodes outside the channel network (message X2).
Flow check_inflow_nodes(Model& m) {
    const auto& in = m.inflow;
    if (in.CHAN_INFLOW_COUNT < 1) return Flow::go_on;
    auto& chk = m.input.check;
    chk.begin_file("INFLOW.DAT");
    for (int i = 1; i <= in.CHAN_INFLOW_COUNT; ++i) {
        const int node = in.CHAN_INFLOW_NODE(i);
        if (element_of(m, node) >= 1) continue;
        chk.error(Severity::stop_after_checks, x2_layout(), {int_value(node)},
                  DebugNote{node, CHAN_CODE, "Inflow channel element is not a channel element in CHAN.DAT", true});
    }
    return chk.test_point();
}

// Channel outflow nodes: the outflow-element flag, and message X4 for every
// node that lies in no channel element.
Flow check_outflow_nodes(Model& m) {
    auto& o = m.outflow;
    if (o.CHAN_OUTFLOW_COUNT < 1) return Flow::go_on;
    auto& chk = m.input.check;
    chk.begin_file("OUTFLOW.DAT");
    std::vector<long> lines;
    bool unmatched = false;
    for (int k = 1; k <= o.CHAN_OUTFLOW_COUNT; ++k) {
        const int node = o.KOUT(k);
        const int e = element_of(m, node);
        if (e < 1) {
            if (lines.empty()) lines = record_lines(m, "K");
            const std::size_t at = static_cast<std::size_t>(k - 1);
            std::string where = "OUTFLOW.DAT";
            if (at < lines.size()) where += " LINE " + std::to_string(lines[at]);
            where += ": CHANNEL OUTFLOW NODE " + std::to_string(k) + ", GRID ELEMENT " + std::to_string(node) +
                     ", CARRIES NO CHANNEL ELEMENT";
            chk.error(Severity::stop_after_checks, x4_layout(), std::initializer_list<Value>{},
                      DebugNote{1, CHAN_CODE,
                                "General Error. Channel outflow variable - KOUT - in the OUTFLOW.DAT file must be a "
                                "channel element in the chan.DAT file",
                                true});
            chk.write(detail_layout(), {Value(std::string_view(where))});
            unmatched = true;
            continue;
        }
        if (o.CHAN_OUTFLOW_RATING_ROWS(k) == 0 && o.CHAN_OUTFLOW_TABLE_ROWS(k) == 0.0f) {
            m.channel.CHAN_OUTFLOW_FLAG(e) = 1;  // normal-depth outflow
            // The normal depth needs a bed falling into the node; channel
            // element 1 has no element before it.
            const auto& bed = m.channel.CHAN_BED_ELEV;
            if (e >= 2 && bed.holds(e) && bed(e) >= bed(e - 1)) {
                const Flow f = chk.error(
                    Severity::stop_now, x3_layout(), {int_value(node)},
                    DebugNote{node, CHAN_CODE,
                              "Channel outflow node must have a lower bed elevation than the contiguous upstream "
                              "channel element to compute a normal depth outflow condition",
                              true});
                if (f != Flow::go_on) return f;
            }
        }
    }
    return unmatched ? chk.act(Severity::stop_now) : Flow::go_on;
}

// Stages of channel time-stage nodes below the channel bed are raised to the
// bed (the first row is the starting stage and is kept); each raised stage is
// listed with its node. A channel stage node whose cell carries no channel
// element is a data error naming its record.
Flow raise_channel_stages(Model& m) {
    auto& o = m.outflow;
    const auto& ch = m.channel;
    std::vector<long> lines;
    bool stray = false;
    for (int k = 1; k <= o.STAGE_BC_COUNT; ++k) {
        if (!o.STAGE_BC_CHANNEL.holds(k) || o.STAGE_BC_CHANNEL(k) != 1) continue;
        const int node = o.TIMESTAGE_NODE(k);
        if (node == 0) continue;  // rejected when it was read
        const int e = element_of(m, node);
        if (e < 1 || e > ch.CHAN_ELEMENT_COUNT) {
            if (lines.empty()) lines = record_lines(m, "N");
            const std::size_t at = static_cast<std::size_t>(k - 1);
            record_error(m, "OUTFLOW.DAT", at < lines.size() ? lines[at] : 0,
                         "CHANNEL TIME-STAGE NODE " + std::to_string(k) + ", GRID ELEMENT " + std::to_string(node) +
                             ", CARRIES NO CHANNEL ELEMENT",
                         CHAN_CODE);
            stray = true;
            continue;
        }
        const float bed = ch.CHAN_BED_ELEV(e);
        for (int row = 2; row <= o.TIMESTAGE_PAIRS(k); ++row) {
            float& stage = o.TIMESTAGE_TABLE(k, row, 2);
            if (bed > stage) {
                m.input.check.write(stage_line_layout(), {int_value(node), Value(stage)});
                stage = bed;
            }
        }
    }
    return stray ? m.input.check.test_point() : Flow::go_on;
}

// Floodplain cross sections that include a channel cell.
void mark_fpxsec_channels(Model& m) {
    auto& x = m.fpxsec;
    if (x.FPXSEC_COUNT < 1) return;
#pragma omp parallel for schedule(static)
    for (int s = 1; s <= x.FPXSEC_COUNT; ++s) {
        for (int c = 1; c <= x.FPXSEC_NCELLS(s); ++c) {
            if (element_of(m, x.FPXSEC_CELLS(s, c)) > 0) {
                x.FPXSEC_HAS_CHANNEL(s) = 1;
                break;
            }
        }
    }
}

}  // namespace

Flow read_channel_files(Model& m) {
    auto& ch = m.channel;
    if (m.control.ICHANNEL == 0) {
        ch.CHAN_ELEMENT_COUNT = 0;
        m.control.NOPRTC = 2;
        return Flow::go_on;
    }
    auto& chk = m.input.check;
    chk.begin_file("CHAN.DAT");
    if (auto f = channel::CHNREAD(m, ch.CHAN_INITIAL_DEPTH_FLAG); f != Flow::go_on) return f;
    if (m.input.INPUT_STATUS == INPUT_DATA_ERROR) return Flow::return_now;
    chk.step_back(2);

    if (auto f = raise_channel_stages(m); f != Flow::go_on) return f;
    if (auto f = check_street_channels(m); f != Flow::go_on) return f;
    if (auto f = check_inflow_nodes(m); f != Flow::go_on) return f;
    if (auto f = check_outflow_nodes(m); f != Flow::go_on) return f;
    if (auto f = check_structures_against_channel(m); f != Flow::go_on) return f;
    mark_fpxsec_channels(m);

    if (m.control.INFIL == 1 && m.infil.CHAN_INFIL_SWITCH > 0) {
        const auto e = static_cast<std::size_t>(ch.CHAN_ELEMENT_COUNT);
        ch.INFIL_CHAN_K_INIT.assign(e, 0.0);
        ch.CHAN_KDECAY_FLAG.assign(e, 0);
        ch.CHAN_INFIL_FRONT_DEPTH.assign(e, 0.0f);
        ch.CHAN_K_FINAL.assign(e, 0.0f);
    }
    return Flow::go_on;
}

}  // namespace rivula::input
