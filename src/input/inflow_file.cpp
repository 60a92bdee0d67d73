// The inflow file "INFLOW.DAT": inflow hydrographs and withdrawal tables of
// floodplain cells ("F" node blocks) and channel elements ("C" node blocks,
// channels on), the node whose hydrograph the display plots, and reservoir
// records ("R": cells that start with a given water surface).
//
// A node block is a node record followed directly by its "H" point records.
// The file is read in passes: a count of the record kinds (which sizes the
// tables), the node blocks, and the reservoir records wherever they stand. An
// "R" record between node blocks does not hide the later blocks; it draws a
// warning. Every record read is echoed to "INFLOW.BAC" (IBACKUP 1), points as
// read, before the conversion of days to hours and the bulking.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "common/record_values.h"
#include "input/record_checks.h"
#include "input/reservoirs.h"
#include "input/stormdrain_input.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::RecordFile;
using records::Value;

// INFLOW_UNIT is the file being read and INFLOW_BAC_UNIT receives the echo. They stay apart
// because the reading backspaces and rewinds while the echo only grows.
constexpr int INFLOW_UNIT = 34;
constexpr int INFLOW_BAC_UNIT = 44;
constexpr std::string_view INFLOW_FILE = "INFLOW.DAT";
constexpr std::string_view INFLOW_CODE = "800";

// Limits on the largest discharge divided by the cell area. With 50 ft cells the area is 2500 sq
// ft, so a peak of 30000 cfs gives 12.0 and draws the warning, while 20000 cfs gives 8.0 and does
// not.
constexpr float QPEAK_RATIO_ENGLISH = 10.0f;       // cfs per sq ft
constexpr float QPEAK_RATIO_METRIC = 3.0f;         // cms per sq m
constexpr float RESERVOIR_N_DEFAULT = 0.2f;
// Lower bound put on n after reading: a record with 0.03 is stored as 0.065, while the default of
// 0.2 passes unchanged.
constexpr float RESERVOIR_N_MIN = 0.065f;
// Used in both directions: finish_node divides the simulation time by it to write a closing point
// in days, and convert_node later multiplies every time of the table by it.
constexpr double HOURS_PER_DAY = 24.0;
constexpr int INPUT_STATUS_DURATION = 12;
constexpr int INPUT_STATUS_QPEAK = 25;

// The layouts are static locals, so each is built at its first use and the same object is returned
// from then on. No layout depends on the start-up order of other globals.
const Layout& layout_first() { static const Layout l("( 2I9 )"); return l; }
const Layout& layout_node() { static const Layout l("( 1X A1 1X I5 I9 )"); return l; }
const Layout& layout_point2() { static const Layout l("( 1X A1 1X 2F10.2 )"); return l; }
// Used for mudflow hydrographs, whose points carry a concentration as third number. read_points
// picks this layout and the three-column read by the same flag, so the two must change together.
const Layout& layout_point3() { static const Layout l("( 1X A1 1X 3F10.2 )"); return l; }
const Layout& layout_reservoir_n() { static const Layout l(R"(( 1X "R" I9 F10.2 F8.3 ))"); return l; }
const Layout& layout_reservoir() { static const Layout l(R"(( 1X "R" I9 F10.2 ))"); return l; }

const Layout& channel_off_message() {
    static const Layout l(
        R"(( 2X "*** STOP *** AN INFLOW HYDROGRAPH HAS BEEN ASSIGNED TO A CHANNEL ELEMENT (C-LINE IN INFLOW.DAT) AND THERE IS NO CHANNEL COMPONENT (ICHANNEL = 0 IN CONT.DAT)." ))");
    return l;
}
const Layout& ideplt_zero_message() {
    static const Layout l(
        R"(( 2X "*** STOP *** IF DISPLAYING THE FLOOD GRAPHICS - LGPLOT = 2 IN CONT.DAT - THEN IDEPLT MUST BE GREATER THAN ZERO IN INFLOW.DAT" ))");
    return l;
}
const Layout& ideplt_text_message() {
    static const Layout l(
        R"(( 2X "WARNING: IF ONLY WRITING TEXT OUTPUT TO SCREEN - NO FLOOD GRAPHICS LGPLOT = 0 IN CONT.DAT - THEN SET IDEPLT = 0 IN INFLOW.DAT." ))");
    return l;
}
const Layout& no_discharge_message() {
    static const Layout l(R"(( 2X "*** STOP *** NO INFLOW DISCHARGE SPECIFIED FOR THE INFLOW ELEMENT" I9 ))");
    return l;
}
// Raised at two places: in channel_node when the plotted channel node is met with INPLOT not 1,
// and in plot_checks after all nodes are read.
const Layout& ideplt_channel_message() {
    static const Layout l(
        R"(( / 2X "INFLOW.DAT VARIABLE IDEPLT MUST BE AN INFLOW NODE AND AN INFLOW NODE - KHIN - VARIABLE IN INFLOW.DAT MUST BE SPECIFIED" / 2X "AND THE CONT.DAT VARIABLE INPLOT MUST BE SET TO 1" / ))");
    return l;
}
const Layout& ideplt_node_message() {
    static const Layout l(
        R"(( / 2X "INFLOW.DAT VARIABLE IDEPLT MUST BE AN INFLOW NODE AND AN INFLOW NODE - KHIN - VARIABLE IN INFLOW.DAT MUST BE SPECIFIED" ))");
    return l;
}
const Layout& inplot_message() {
    static const Layout l(
        R"(( / 2X "IF IDEPLT IS LISTED AS INFLOW NODE IN THE INFLOW.DAT FILE, THEN INPLOT MUST BE EITHER 0 OR 1" ))");
    return l;
}
const Layout& duration_message() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE TOTAL SIMULATION TIME OF THE MODEL EXCEEDS THE HYDROGRAPH DURATION" / 5X "FOR GRID ELEMENT:  " I9 / / "THE LAST HYDROGRAPH DISCHARGE ENTRY IS CONTINUED UNTIL THE END OF THE FLOOD SIMULATION" ))");
    return l;
}
const Layout& first_pair_fp_message() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE FIRST PAIR OF THE FLOODPLAIN HYDROGRAPH FOR NODE: " I9 / 5X "SHOULD BE 0.  0. TO INTERPOLATE THE FIRST TIMESTEP" / 5X "UNLESS YOU WANT A NONZERO DISCHARGE AT ZERO TIME" ))");
    return l;
}
const Layout& first_pair_channel_message() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE FIRST PAIR OF THE HYDROGRAPH FOR CHANNEL ELEMENT: " I9 / 5X "SHOULD BE 0.  0. TO INTERPOLATE THE FIRST TIMESTEP" / 5X "UNLESS YOU WANT A NONZERO DISCHARGE AT ZERO TIME" ))");
    return l;
}
const Layout& qpeak_message() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE PEAK DISCHARGE/SURFACE AREA OF GRID ELEMENT EXCEEDS 10.0 CFS/SQ.FT OR 3.00 CMS/SQ.M." / 18X "THE GREATER THIS RATIO IS, THE SLOWER THE MODEL MAY RUN." / / 5X "Qpeak/Asurf = " F8.3 " cfs/sq.ft. or cms/sq.m." / / ))");
    return l;
}
const Layout& street_message() {
    static const Layout l(
        R"(( / 2X "IF ISTRFLO IN STREET.DAT IS SET TO 1, THEN AT LEAST ONE INFLOW NODE MUST HAVE A STREET IN IT" ))");
    return l;
}
const Layout& reservoir_between_message() {
    static const Layout l(
        R"(( / 2X "WARNING: RESERVOIR (R) LINES STAND BETWEEN THE INFLOW NODE BLOCKS OF INFLOW.DAT; THEY BELONG AFTER THE LAST NODE BLOCK. ALL NODE BLOCKS WERE READ." ))");
    return l;
}

using record_values::I;

// LGPLOT values for which a plotted node is looked for. Both node functions and plot_checks depend
// on this test, so a further graphics mode has to be added here.
bool graphics_plot(int lgplot) { return lgplot == 2 || lgplot == -1; }
// Types 0 and 2 are hydrographs, 1 and 3 withdrawals. A type outside 0..3 is neither, so
// node_table gives it no table and its points are passed over.
bool hydrograph_type(int type) { return type == INFLOW_TYPE_HYDROGRAPH || type == INFLOW_TYPE_HYDROGRAPH_2; }
bool withdrawal_type(int type) { return type == INFLOW_TYPE_WITHDRAWAL || type == INFLOW_TYPE_WITHDRAWAL_2; }

// What the first pass found.
struct Counts {
    // These two fix the number of table rows for nodes. The node functions number their nodes from
    // 1 upwards and must not go beyond these counts.
    int fp_nodes = 0;
    int channel_nodes = 0;
    // A maximum and not a sum, because every node of a table gets the same number of rows. Blocks
    // of 5, 12 and 3 points give 12, and allocate_tables then makes 13 rows.
    int fp_points = 0;       // most "H" records after one "F" record
    int channel_points = 0;  // most "H" records after one "C" record
};

// The state of the node loop.
struct NodeLoop {
    int IDEPLT = 0;          // plotted node as read; 0 once a node matched it
    // Set to 1 when a node matches IDEPLT, or when a floodplain node is read while IDEPLT is 0 and
    // INPLOT is 1. plot_checks compares it with the stored plot cells.
    int INFLOW_PLOT_FOUND = 0;
    // Largest discharge of all points stored so far, over floodplain and channel nodes together.
    // It is taken as read, so the bulking does not enter the peak ratio.
    float INFLOW_QPEAK = 0.0f;
    long line = 0;           // line of the node record in hand
    // The line of the node record of each cell with a node, floodplain and
    // channel apart: a second node on one cell would be reported with both
    // hydrographs but routed with one.
    std::unordered_map<int, long> fp_node_line;
    std::unordered_map<int, long> channel_node_line;
};

// A second node record for one cell: a data error naming both lines.
Flow repeated_node(Model& m, std::unordered_map<int, long>& lines, int cell, long line) {
    const auto [at, fresh] = lines.try_emplace(cell, line);
    if (fresh) return Flow::go_on;
    return record_error(m, INFLOW_FILE, line,
                        "GRID ELEMENT " + std::to_string(cell) + " HAS AN INFLOW NODE ALREADY (LINE " +
                            std::to_string(at->second) + ")",
                        INFLOW_CODE);
}

// A node block's points: the "H" records right after the node record. `table`
// is the node's table (nullptr: the points are passed over); `with_conc` reads
// the concentration of mudflow hydrographs.
Flow read_points(Model& m, RecordFile& in, Table3<double>* table, int node, bool with_conc, NodeLoop& loop,
                 int& count) {
    // The count starts afresh for each block and ends as the number of usable rows. The loop stops
    // at the end of the file or at the first record that is not "H"; a block without points gives
    // 0.
    count = 0;
    for (;;) {
        std::string tag;
        const IoResult t = read_tag(in, tag);
        if (t.eof()) break;
        if (!t.ok()) return m.input.check.read_error(t);
        if (tag != "H") {
            // The record that ends the block belongs to the caller. Without this step the node
            // loop would miss the next "F", "C" or "R" record.
            in.backspace();
            break;
        }
        // read_tag has already moved past the record, so it is stepped back to be read again as a
        // whole with its numbers. The line number is taken after this step and so names the point
        // itself.
        in.backspace();
        double time = 0.0;
        double q = 0.0;
        double conc = 0.0;
        const long line = in.next_line();
        const IoResult res = with_conc ? in.read({records::text(tag, 1), time, q, conc})
                                       : in.read({records::text(tag, 1), time, q});
        if (auto f = required_record(m, res, "a hydrograph point"); f != Flow::go_on) return f;
        // The point has been read and checked, which keeps the file position right, but it is
        // neither counted, echoed nor used for the peak discharge.
        if (table == nullptr) continue;
        ++count;
        // Guards the table against writing past its last row. Such points are still read, so that
        // the file stands at the next node record afterwards; the count runs on and is cut back
        // after the loop.
        if (static_cast<std::size_t>(count) > table->extent2()) continue;  // the file changed since it was counted
        // Equal times pass, which allows a sudden step in discharge: times 2.0 and 2.0 are
        // accepted, 2.0 followed by 1.5 is not. The first point has no predecessor and is not
        // tested.
        if (count >= 2 && time < (*table)(node, count - 1, 1)) {
            // The interpolation needs times in order: a time that goes back is a data error.
            char text[160];
            std::snprintf(text, sizeof text, "THE TIME %g IS EARLIER THAN THE TIME %g OF THE POINT BEFORE IT", time,
                          (*table)(node, count - 1, 1));
            // When the error lets the reading go on, the point is still stored below, and the next
            // point is compared with this earlier time.
            if (auto f = record_error(m, INFLOW_FILE, line, text, INFLOW_CODE); f != Flow::go_on) return f;
        }
        (*table)(node, count, 1) = time;
        (*table)(node, count, 2) = q;
        if (with_conc) {
            (*table)(node, count, 3) = conc;
            echo(m, INFLOW_BAC_UNIT, layout_point3(), {Value(std::string_view(tag)), Value(time), Value(q), Value(conc)});
        } else {
            echo(m, INFLOW_BAC_UNIT, layout_point2(), {Value(std::string_view(tag)), Value(time), Value(q)});
        }
        loop.INFLOW_QPEAK = std::max(loop.INFLOW_QPEAK, static_cast<float>(q));
    }
    // Later loops run over rows 1..count, so the count must not exceed the rows of the table.
    if (table != nullptr) count = std::min(count, static_cast<int>(table->extent2()));
    return Flow::go_on;
}

// The closing point, the first-pair test and the conversions of a node's
// table. `channel` selects the channel texts; `cell` is the node's grid
// element for the messages and `index` its ordinal.
Flow finish_node(Model& m, Table3<double>& table, int node, int type, int& npts, bool channel, int cell, int index) {
    // Has to run before convert_node: it compares and writes times in the unit of the file. npts
    // is passed by reference because a closing point lengthens the table, and the caller must
    // store and convert the longer one.
    auto& chk = m.input.check;
    const auto& inf = m.inflow;
    const bool days = inf.INFLOW_DAYS_SWITCH == 1;
    // Withdrawal tables get no closing point and no first-pair test. At least one point is needed,
    // since both steps read existing rows.
    if (hydrograph_type(type) && npts >= 1) {
        // Closing point: the last discharge goes on to the end of the simulation.
        const double last = table(node, npts, 1);
        // SIMUL is in hours, so a last time in days is converted for the comparison only. A last
        // time of 2 days gives 48 hours, and a SIMUL of 72 then calls for a closing point.
        const double last_hours = days ? last * HOURS_PER_DAY : last;
        const double simul = m.clock.SIMUL;
        if (simul > last_hours && static_cast<std::size_t>(npts) < table.extent2()) {
            if (auto f = chk.error(Severity::warning, duration_message(), {I(cell)},
                                   DebugNote{index, channel ? "800" : "100",
                                             "Total simulation time of the model exceeds the hydrograph duration", true});
                f != Flow::go_on)
                return f;
            // All columns are copied, so a mudflow hydrograph also carries its last concentration
            // on; only the time is replaced afterwards.
            for (std::size_t col = 1; col <= table.extent3(); ++col) {
                table(node, npts + 1, static_cast<long>(col)) = table(node, npts, static_cast<long>(col));
            }
            // Written in the unit of the other rows. With SIMUL 72 and times in days this is 3,
            // which convert_node turns back into 72; writing hours here would give 1728.
            table(node, npts + 1, 1) = days ? simul / HOURS_PER_DAY : simul;
            ++npts;
            if (!chk.check_mode()) m.input.warn(INPUT_STATUS_DURATION);
        }
        // First pair.
        const double limit = static_cast<double>(FIRST_PAIR_LIMIT);
        // Either value above the limit draws the warning: a first pair of 0 and 50 does, and so
        // does a first pair of 1 and 0. The table itself is not changed.
        if (table(node, 1, 1) > limit || table(node, 1, 2) > limit) {
            const Flow f =
                channel ? chk.error(Severity::warning, first_pair_channel_message(), {I(cell)},
                                    DebugNote{index, "800",
                                              "First pair of the floodplain hydrograph should be 0.  0. to interpolate "
                                              "the first timestep",
                                              true})
                        : chk.error(Severity::warning, first_pair_fp_message(), {I(cell)},
                                    DebugNote{index, "800",
                                              "First pair of the floodplain hydrograph should be 0. 0. to interpolate "
                                              "the first timestep",
                                              true});
            if (f != Flow::go_on) return f;
            if (!chk.check_mode()) m.input.warn(INPUT_STATUS_FIRST_PAIR);
        }
    }
    return Flow::go_on;
}

// Times in days become hours (hydrographs and withdrawal tables); hydrograph
// discharges are bulked by the sediment concentration XCONC.
void convert_node(const Model& m, Table3<double>& table, int node, int type, int npts) {
    // npts includes the closing point, so that row is converted with the others. The table is
    // changed in place, and a second call for the same node would multiply its times by 24 again.
    if (m.inflow.INFLOW_DAYS_SWITCH == 1) {
        for (int j = 1; j <= npts; ++j) table(node, j, 1) *= HOURS_PER_DAY;
    }
    const float xconc = m.control.XCONC;
    // XCONC is a fraction by volume of the mixture. The upper bound keeps the division below away
    // from zero, and values outside the open range 0..1 leave the discharges as read.
    if (hydrograph_type(type) && xconc > 0.0f && xconc < 1.0f) {
        // An XCONC of 0.2 gives a factor of 1.25, so 100 becomes 125. The factor is computed in
        // single precision and widened only for the product, so a change to double would shift
        // results slightly.
        const float bulking = 1.0f / (1.0f - xconc);
        for (int j = 1; j <= npts; ++j) table(node, j, 2) *= static_cast<double>(bulking);
    }
}

// Largest discharge of rows 1..npts, starting from 0.
double largest_discharge(const Table3<double>& table, int node, int npts) {
    // An empty table, or one with no positive discharge, gives 0, which the caller takes as a node
    // that brings no water.
    double q = 0.0;
    for (int j = 1; j <= npts; ++j) q = std::max(q, table(node, j, 2));
    return q;
}

// Scans the whole file from the start, so "R" records are found before, between and after the node
// blocks. The reservoir tables must have been sized from RESERVOIR_COUNT before the call.
Flow reservoir_pass(Model& m, RecordFile& in) {
    auto& inf = m.inflow;
    in.rewind();
    inf.RESERVOIR_WSE_FROM_LEVEE = 0;
    inf.RESERVOIR_N.fill(RESERVOIR_N_DEFAULT);
    // Counts the tag as a value: false tries tag, cell, water surface and n, true reads without n.
    // It is never set back during the pass.
    bool three_values = false;
    bool files_open = false;
    int i = 1;
    for (;;) {
        // Taken before the tag is read, so that it names this record and can serve as the place to
        // return to when the read with n fails.
        const long line = in.next_line();
        std::string tag;
        const IoResult t = read_tag(in, tag);
        if (t.eof()) break;
        if (!t.ok()) return m.input.check.read_error(t);
        if (tag != "R") continue;
        in.backspace();
        int cell = 0;
        double wse = 0.0;
        float n = RESERVOIR_N_DEFAULT;
        bool with_n = false;
        if (!three_values) {
            const IoResult res = in.read({records::text(tag, 1), cell, wse, n});
            if (res.ok()) {
                // Item 4 is n. A failure there means that the cell and the water surface were read
                // and only n was not; a failure at an earlier item is a faulty record.
                with_n = true;
            } else if (res.item == 4) {
                // No n on this record: this and every later "R" record has three values.
                go_back_to_line(in, line);
                // From here on a given n is no longer looked at. If the first record has n, the
                // second has none and the third gives 0.1, the third reservoir still gets 0.2.
                three_values = true;
            } else {
                return required_record(m, res, "a reservoir record");
            }
        }
        if (three_values) {
            // Sets n back to the default, so that nothing the failed read may have left in it is
            // used.
            n = RESERVOIR_N_DEFAULT;
            if (auto f = required_record(m, in.read({records::text(tag, 1), cell, wse}), "a reservoir record");
                f != Flow::go_on)
                return f;
        }
        if (with_n) {
            echo(m, INFLOW_BAC_UNIT, layout_reservoir_n(), {I(cell), Value(wse), Value(n)});
        } else {
            echo(m, INFLOW_BAC_UNIT, layout_reservoir(), {I(cell), Value(wse)});
        }
        if (i > inf.RESERVOIR_COUNT) break;  // the file changed since it was counted
        Flow f = Flow::go_on;
        // A false result with f still go_on means that the error was reported and reading
        // continues. The record then keeps its row with cell 0, so later reservoirs do not move
        // up.
        if (!cell_in_grid(m, cell, INFLOW_FILE, line, INFLOW_CODE, f)) {
            if (f != Flow::go_on) return f;
            cell = 0;  // the run does not start: the data error stops the reading
        }
        // The two output files are opened once, at the first record to be stored. A file without
        // reservoirs therefore does not create them.
        if (!files_open) {
            if (auto g = open_output_file(m, TOPO_RES_UNIT, "TOPO_RES.BAC"); g != Flow::go_on) return g;
            if (auto g = open_output_file(m, MANNINGS_N_RES_UNIT, "MANNINGS_N_RES.BAC"); g != Flow::go_on) return g;
            files_open = true;
        }
        inf.RESERVOIR_CELL(i) = cell;
        inf.RESERVOIR_WSE(i) = wse;
        inf.RESERVOIR_N(i) = std::max(n, RESERVOIR_N_MIN);
        inf.RESERVOIR_SWITCH = 1;
        // The sign is a switch and not an elevation: -1250.5 is stored as 1250.5 and sets
        // RESERVOIR_WSE_FROM_LEVEE. There is one flag for the whole file, so a single negative
        // value sets it for all reservoirs.
        if (inf.RESERVOIR_WSE(i) < 0.0) {
            inf.RESERVOIR_WSE(i) = -inf.RESERVOIR_WSE(i);
            inf.RESERVOIR_WSE_FROM_LEVEE = 1;
        }
        ++i;
    }
    return Flow::go_on;
}

// Sizes the tables from the counts of the first pass. Rows for nodes are 1-based ordinals in file
// order, with floodplain and channel nodes numbered separately.
Flow allocate_tables(Model& m, const Counts& counts) {
    const auto& c = m.control;
    auto& inf = m.inflow;
    const bool mud = c.MUD == 1;
    // Column 1 is the time, column 2 the discharge and column 3, in mudflow runs, the
    // concentration.
    const std::size_t cols = mud ? 3 : 2;
    const auto fp = static_cast<std::size_t>(counts.fp_nodes);
    const auto ch = c.ICHANNEL == 1 ? static_cast<std::size_t>(counts.channel_nodes) : 0;
    // Point rows: the longest node's points and a closing point.
    const auto fp_rows = static_cast<std::size_t>(counts.fp_points) + 1;
    const auto ch_rows = static_cast<std::size_t>(counts.channel_points) + 1;
    // Tested before the first assign, so a refused size leaves the tables untouched. One long
    // block enlarges the table for all nodes: 100 nodes with a longest block of 200 points need
    // 100 * 201 * 2 = 40200 entries.
    if (fp * fp_rows * cols > MAX_TABLE_ENTRIES || ch * ch_rows * cols > MAX_TABLE_ENTRIES) {
        return record_error(m, INFLOW_FILE, 0, "THE HYDROGRAPH POINTS EXCEED THE TABLE SIZE OF THE PROGRAM", INFLOW_CODE);
    }

    inf.KHIN.assign(fp, 0);
    inf.INFLOW_NPTS.assign(fp, 0);
    inf.INFLOW_Q.assign(fp, 0.0);
    inf.INFLOW_DIVERT_REQ.assign(fp, 0.0);
    inf.INFLOW_DIVERT_RATE.assign(fp, 0.0);
    inf.INFLOW_NODE_STEP_VOL.assign(fp, 0.0);
    inf.INFLOW_NODE_WORK.assign(fp, 0.0);
    inf.INFLOW_HYD.assign(fp, fp_rows, cols, 0.0);
    // A mudflow run has no withdrawal table. node_table follows the same rule and returns nullptr,
    // so the cleared table is not indexed.
    if (mud) {
        inf.INFLOW_DIVERT_TABLE.clear();
        inf.INFLOW_CONC.assign(fp, 0.0);
        inf.INFLOW_STEP_VOL_BULKED.assign(fp, 0.0);
        inf.INFLOW_NODE_WORK_MUD.assign(fp, 0.0);
    } else {
        inf.INFLOW_DIVERT_TABLE.assign(fp, fp_rows, 2, 0.0);
    }
    // Sized by grid cell and not by inflow node. The max keeps a negative count from turning into
    // a huge unsigned size.
    if (c.ISED == 1) inf.OVR_SED_INFLOW_VOLUME.assign(static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0)), 0.0);
    // The node functions raise this counter first and then use it as the row, so it must start at
    // 0 for the first node to land in row 1.
    inf.INFLOW_FP_NODE_COUNT = 0;
    if (c.ICHANNEL == 1) {
        inf.CHAN_INFLOW_NODE.assign(ch, 0);
        inf.CHAN_INFLOW_NPTS.assign(ch, 0);
        inf.CHAN_INFLOW_KIND.assign(ch, 0);
        inf.CHAN_INFLOW_Q.assign(ch, 0.0);
        inf.CHAN_INFLOW_STEP_VOL.assign(ch, 0.0);
        inf.CHAN_DIVERT_REQ.assign(ch, 0.0);
        inf.CHAN_INFLOW_HYD.assign(ch, ch_rows, cols, 0.0);
        if (mud) {
            inf.CHAN_DIVERT_TABLE.clear();
            inf.CHAN_INFLOW_CONC.assign(ch, 0.0);
            inf.CHAN_INFLOW_STEP_VOL_BULKED.assign(ch, 0.0);
        } else {
            inf.CHAN_DIVERT_TABLE.assign(ch, ch_rows, 2, 0.0);
        }
        inf.CHAN_INFLOW_SKIP_FLAG.assign(ch, 0);
        inf.CHAN_INFLOW_COUNT = 0;
    }
    inf.INFLOW_NODE_TYPE.assign(fp, 0);
    inf.INFLOW_DIVERT_VOLUME = 0.0;
    return Flow::go_on;
}

// The table a node's points go to (nullptr: none, the points are passed over).
Table3<double>* node_table(Model& m, bool channel, int type) {
    // Which pointer comes back also decides on the concentration: the callers read a third number
    // only when this is the hydrograph table and MUD is 1.
    auto& inf = m.inflow;
    if (hydrograph_type(type)) return channel ? &inf.CHAN_INFLOW_HYD : &inf.INFLOW_HYD;
    if (withdrawal_type(type) && m.control.MUD != 1) return channel ? &inf.CHAN_DIVERT_TABLE : &inf.INFLOW_DIVERT_TABLE;
    return nullptr;
}

// Checks of a node record's type: a type outside 0..3, or a withdrawal node in
// a mudflow run (no withdrawal table exists then), is a data error.
Flow check_node_type(Model& m, int type, long line) {
    // The range test relies on the four type constants being the consecutive values 0 to 3.
    if (type < INFLOW_TYPE_HYDROGRAPH || type > INFLOW_TYPE_WITHDRAWAL_2) {
        return record_error(m, INFLOW_FILE, line, "THE NODE TYPE " + std::to_string(type) + " IS NOT 0, 1, 2 OR 3",
                            INFLOW_CODE);
    }
    if (withdrawal_type(type) && m.control.MUD == 1) {
        return record_error(m, INFLOW_FILE, line,
                            "A WITHDRAWAL NODE (TYPE 1 OR 3) CANNOT BE USED IN A MUDFLOW SIMULATION (MUD = 1)", INFLOW_CODE);
    }
    return Flow::go_on;
}

// Reads and stores one "F" block, whose node record has just been read. A node with a bad cell
// still takes a row and has its points read, so that the numbering and the file position stay
// right.
Flow floodplain_node(Model& m, RecordFile& in, NodeLoop& loop, int type, int cell, bool cell_ok) {
    auto& inf = m.inflow;
    auto& chk = m.input.check;
    const int lgplot = m.control.LGPLOT;
    const int k = ++inf.INFLOW_FP_NODE_COUNT;
    // Types 2 and 3 leave the flag as it is. With several nodes the last one of type 0 or 1 in the
    // file decides.
    if (type == INFLOW_TYPE_HYDROGRAPH) inf.INFLOW_DIVERT_FLAG = 0;
    if (type == INFLOW_TYPE_WITHDRAWAL) inf.INFLOW_DIVERT_FLAG = 1;

    // The plotted node.
    if (cell_ok && loop.IDEPLT == cell) inf.INPLOT = 0;
    if (graphics_plot(lgplot)) {
        // This is the state channel_node leaves after it has matched the plotted node: IDEPLT
        // cleared and INPLOT 1.
        if (loop.IDEPLT == 0 && inf.INPLOT == 1) {
            loop.INFLOW_PLOT_FOUND = 1;
        } else if (cell_ok && loop.IDEPLT > 0 && inf.INPLOT == 0 && loop.IDEPLT == cell) {
            inf.INFLOW_PLOT_FP_CELL = loop.IDEPLT;
            inf.DISPLAY_PLOT_NODE_INDEX = k;
            // Cleared so that later nodes no longer match. From here on the plotted cell is known
            // by INFLOW_PLOT_FP_CELL.
            loop.IDEPLT = 0;
            loop.INFLOW_PLOT_FOUND = 1;
        }
    }

    if (cell_ok) {
        if (auto f = repeated_node(m, loop.fp_node_line, cell, loop.line); f != Flow::go_on) return f;
    }
    inf.INFLOW_NODE_TYPE(k) = type;
    inf.INFLOW_NODE_STEP_VOL(k) = 0.0;
    inf.KHIN(k) = cell_ok ? cell : 0;
    if (cell_ok && type >= INFLOW_TYPE_HYDROGRAPH && type <= INFLOW_TYPE_WITHDRAWAL_2) {
        // Shifted by one so that 0 can mean a cell without an inflow node: type 0 is stored as 1
        // and type 3 as 4. The first pass set the whole array to 0.
        m.floodplain.OVR_INFLOW_KIND(cell) = type + 1;
    }

    Table3<double>* table = node_table(m, false, type);
    int npts = 0;
    if (auto f = read_points(m, in, table, k, table == &inf.INFLOW_HYD && m.control.MUD == 1, loop, npts);
        f != Flow::go_on)
        return f;
    if (table == nullptr) npts = 0;
    if (table != nullptr) {
        if (auto f = finish_node(m, *table, k, type, npts, false, inf.KHIN(k), k); f != Flow::go_on) return f;
    }
    // Stored after finish_node, because a closing point may have raised npts by one.
    inf.INFLOW_NPTS(k) = npts;

    // The plotted node must bring water.
    if (inf.INFLOW_PLOT_FP_CELL > 0 && inf.INFLOW_PLOT_FP_CELL == inf.KHIN(k) && graphics_plot(lgplot) &&
        inf.INPLOT == 0) {
        // Searched before the bulking, which multiplies by a positive factor and cannot change
        // whether a discharge is above zero. A node without a table counts as bringing none.
        const double q = table != nullptr ? largest_discharge(*table, k, npts) : 0.0;
        if (!(q > 0.0)) {
            if (auto f = chk.error(Severity::stop_with_status_1_outside_check_mode, no_discharge_message(),
                                   {I(inf.KHIN(k))},
                                   DebugNote{k, "800", "No inflow discharge specified for the inflow element", true});
                f != Flow::go_on)
                return f;
        }
    }
    // The last step on the table, since the closing point and the first-pair test work on the
    // values as read.
    if (table != nullptr) convert_node(m, *table, k, type, npts);
    return Flow::go_on;
}

// The channel counterpart of floodplain_node, with the same order of reading, finishing and
// converting. Its repeat test uses a separate map, so one cell may have both a floodplain and a
// channel node.
Flow channel_node(Model& m, RecordFile& in, NodeLoop& loop, int type, int cell, bool cell_ok) {
    auto& inf = m.inflow;
    auto& chk = m.input.check;
    const int lgplot = m.control.LGPLOT;
    if (cell_ok) {
        if (auto f = repeated_node(m, loop.channel_node_line, cell, loop.line); f != Flow::go_on) return f;
    }
    const int k = ++inf.CHAN_INFLOW_COUNT;

    // The plotted node.
    const bool matches = cell_ok && loop.IDEPLT == cell;
    // With LGPLOT 0 every channel node sets INPLOT to 1; with 2 only the plotted one does. With -1
    // INPLOT keeps the value it had.
    if (lgplot == 0 || (lgplot == 2 && matches)) inf.INPLOT = 1;
    if (graphics_plot(lgplot) && matches) {
        // With LGPLOT 2 the line above has just set INPLOT to 1, so this stop can only come with
        // LGPLOT -1.
        if (inf.INPLOT != 1) {
            if (auto f = chk.error(Severity::stop_now, ideplt_channel_message(), {},
                                   DebugNote{1, "100",
                                             "General Error. IDEPLT (INFLOW.DAT) must be an inflow node and the "
                                             "CONT.DAT variable LGPLOT must be set to 1",
                                             true});
                f != Flow::go_on)
                return f;
        } else {
            inf.INFLOW_PLOT_CHAN_CELL = loop.IDEPLT;
            inf.DISPLAY_PLOT_NODE_INDEX = k;
            loop.IDEPLT = 0;
            loop.INFLOW_PLOT_FOUND = 1;
        }
    }

    inf.CHAN_INFLOW_STEP_VOL(k) = 0.0;
    if (m.control.MUD == 1) inf.CHAN_INFLOW_STEP_VOL_BULKED(k) = 0.0;
    inf.CHAN_INFLOW_NODE(k) = cell_ok ? cell : 0;
    inf.CHAN_INFLOW_KIND(k) = type;
    // Marks the cell for type 0 only; types 1 to 3 are told apart through CHAN_INFLOW_KIND. The
    // first pass cleared the flags at the first "C" record.
    if (cell_ok && type == INFLOW_TYPE_HYDROGRAPH) m.floodplain.INFLOW_NODE_FLAG(cell) = 1;

    Table3<double>* table = node_table(m, true, type);
    int npts = 0;
    if (auto f = read_points(m, in, table, k, table == &inf.CHAN_INFLOW_HYD && m.control.MUD == 1, loop, npts);
        f != Flow::go_on)
        return f;
    if (table != nullptr) {
        if (auto f = finish_node(m, *table, k, type, npts, true, inf.CHAN_INFLOW_NODE(k), k); f != Flow::go_on)
            return f;
        convert_node(m, *table, k, type, npts);
    }
    inf.CHAN_INFLOW_NPTS(k) = table != nullptr ? npts : 0;
    return Flow::go_on;
}

// Checks of the plotted node after the node loop (graphics on).
Flow plot_checks(Model& m, const NodeLoop& loop) {
    auto& inf = m.inflow;
    auto& chk = m.input.check;
    if (!graphics_plot(m.control.LGPLOT)) return Flow::go_on;
    const int fp = inf.INFLOW_PLOT_FP_CELL;
    const int ch = inf.INFLOW_PLOT_CHAN_CELL;
    const DebugNote node_note{1, "800",
                              "General Error. INFLOW.DAT variable IDEPLT must be an inflow node and an inflow node - "
                              "KHIN - variable in INFLOW.DAT must be specified",
                              true};
    if (fp > 0 && inf.INPLOT == 2) {
        if (auto f = chk.error(Severity::stop_now, inplot_message(), {},
                               DebugNote{1, "100",
                                         "General Error. If IDEPLT is listed as inflow node in the INFLOW.DAT file then "
                                         "LGPLOT must be either 0 or 1",
                                         true});
            f != Flow::go_on)
            return f;
    }
    if (ch > 0 && inf.INPLOT != 1) {
        if (auto f = chk.error(Severity::stop_now, ideplt_channel_message(), {}, node_note); f != Flow::go_on) return f;
    }
    // floodplain_node sets the plot cell and INFLOW_PLOT_FOUND together. A cell without the flag
    // therefore had its value before the node loop began and was not matched by a node of this
    // file.
    if (fp > 0 && loop.INFLOW_PLOT_FOUND == 0) {
        if (auto f = chk.error(Severity::stop_now, ideplt_node_message(), {}, node_note); f != Flow::go_on) return f;
    }
    if (ch > 0 && loop.INFLOW_PLOT_FOUND == 0) {
        if (auto f = chk.error(Severity::stop_now, ideplt_node_message(), {}, node_note); f != Flow::go_on) return f;
    }
    // The opposite case: the flag was raised through IDEPLT 0 with INPLOT 1, but no node supplied
    // a cell to plot.
    if (fp == 0 && ch == 0 && loop.INFLOW_PLOT_FOUND == 1) {
        if (auto f = chk.error(Severity::stop_now, ideplt_node_message(), {}, node_note); f != Flow::go_on) return f;
    }
    return Flow::go_on;
}

}  // namespace

// A project without this file is valid and returns go_on with no inflow. Otherwise the first pass
// sizes the tables, the node loop fills them, and the checks that need all nodes follow; a result
// other than go_on ends the reading at once.
Flow read_inflow_file(Model& m) {
    auto& c = m.control;
    auto& inf = m.inflow;
    auto& chk = m.input.check;
    if (!project_file_exists(m, INFLOW_FILE)) return Flow::go_on;
    if (auto f = open_optional_file(m, INFLOW_UNIT, INFLOW_FILE, INFLOW_CODE); f != Flow::go_on) return f;
    RecordFile* in = m.files.file(INFLOW_UNIT);
    if (in == nullptr) return Flow::go_on;
    chk.begin_file(INFLOW_FILE);
    // Reset here because the node functions change it only for floodplain nodes of type 0 or 1.
    inf.INFLOW_DIVERT_FLAG = 0;
    if (c.MUD == 1) inf.INFLOW_VOL_BULKED = 0.0;

    // 1. Count the records of each kind and the points of the longest node.
    Counts counts;
    // Keeps the first result other than go_on for a "C" record without channels. It is returned
    // only after the whole file has been counted.
    Flow channel_off = Flow::go_on;
    long unknown_line = 0;  // first line after the first record whose tag is none of the file's
    {
        // Points at the maximum for the kind of node in hand. It is null until the first "F" or
        // "C" record, so "H" records before that are not measured.
        int* points = nullptr;  // point count of the node block in hand
        int run = 0;
        // Called when the next node record starts and once more at the end of the file. An "R"
        // record does not close a block, so the run can come out longer than what read_points will
        // take, but not shorter.
        auto close_block = [&]() {
            if (points != nullptr) *points = std::max(*points, run);
            run = 0;
        };
        for (bool first = true;; first = false) {
            std::string tag;
            const long line = in->next_line();
            const IoResult t = read_tag(*in, tag);
            if (t.eof()) break;
            if (!t.ok()) return chk.read_error(t);
            // The first record normally holds two numbers and no tag, so it is left out of this
            // test. It still passes the tag tests below, so a file that starts with an "R" record
            // has it counted.
            if (!first && unknown_line == 0 && tag != "C" && tag != "F" && tag != "R" && tag != "H") unknown_line = line;
            if (tag == "C") {
                if (c.ICHANNEL == 0) {
                    const Flow f = chk.error(
                        Severity::stop_with_status_1_outside_check_mode, channel_off_message(), {},
                        DebugNote{1, INFLOW_CODE,
                                  "General Error. An inflow hydrograph has been assigned to a channel element (C-LINE "
                                  "in INFLOW.DAT) and there is no channel component (ICHANNEL = 0 in CONT.DAT)",
                                  true});
                    if (channel_off == Flow::go_on) channel_off = f;
                }
                // Clears the flags of the whole grid once, and only if the file has channel nodes.
                // The flags are set again in channel_node.
                if (counts.channel_nodes == 0) m.floodplain.INFLOW_NODE_FLAG.fill(0);
                // Counts both kinds of node together and ends the node loop, so it must match the
                // records that loop recognises.
                ++inf.INFLOW_NODE_COUNT;
                ++counts.channel_nodes;
                close_block();
                points = &counts.channel_points;
            } else if (tag == "F") {
                if (counts.fp_nodes == 0) m.floodplain.OVR_INFLOW_KIND.fill(0);
                ++inf.INFLOW_NODE_COUNT;
                ++counts.fp_nodes;
                close_block();
                points = &counts.fp_points;
            } else if (tag == "R") {
                ++inf.RESERVOIR_COUNT;
            } else if (tag == "H") {
                ++run;
            }
        }
        // The last block has no node record after it to close it. Without this call, a longest
        // block at the end of the file would be missed and its points would not fit.
        close_block();
    }
    if (channel_off != Flow::go_on) return channel_off;
    // A file none of whose records can be recognised is not an empty inflow
    // file (a wrong file, or one damaged beyond reading): a read error.
    if (inf.INFLOW_NODE_COUNT == 0 && inf.RESERVOIR_COUNT == 0 && counts.fp_points == 0 && unknown_line > 0)
        return unrecognised_file(m, *in, INFLOW_FILE, unknown_line, "F, C, H OR R", INFLOW_CODE);

    // 2. Reservoir tables.
    if (inf.RESERVOIR_COUNT >= 1) {
        const auto rows = static_cast<std::size_t>(inf.RESERVOIR_COUNT);
        const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
        inf.RESERVOIR_CELL.assign(rows, 0);
        inf.RESERVOIR_WSE.assign(rows, 0.0);
        inf.RESERVOIR_N.assign(rows, RESERVOIR_N_DEFAULT);
        // The two flag arrays have one entry for each grid cell, while the three tables above have
        // one for each "R" record.
        inf.RESERVOIR_FILLED_FLAG.assign(cells, 0);
        inf.RESERVOIR_EXPANDED_FLAG.assign(cells, 0);
    }
    if (inf.INFLOW_NODE_COUNT == 0) {
        if (inf.RESERVOIR_COUNT == 0) return Flow::go_on;
        // A file of reservoirs alone ends here: no first record with the day switch and IDEPLT is
        // read, and no node tables are made.
        return reservoir_pass(m, *in);
    }

    // 3. The first record and the display choice.
    NodeLoop loop;
    in->rewind();
    // The day switch must be known before the node blocks, because finish_node and convert_node
    // act on it for every node.
    if (auto f = required_record(m, in->read({inf.INFLOW_DAYS_SWITCH, loop.IDEPLT}), "the first record");
        f != Flow::go_on)
        return f;
    if (graphics_plot(c.LGPLOT) && loop.IDEPLT == 0) {
        if (auto f = chk.error(Severity::stop_with_status_1_outside_check_mode, ideplt_zero_message(), {},
                               DebugNote{1, "100",
                                         "General Error. If displaying the flood graphics - LGPLOT = 2 in CONT.DAT - "
                                         "then IDEPLT must be greater than zero in INFLOW.DAT",
                                         true});
            f != Flow::go_on)
            return f;
    }
    if (c.LGPLOT == 0 && loop.IDEPLT > 0) {
        // Cleared before the echo, so the echo shows 0 and no floodplain or channel node is
        // matched later.
        loop.IDEPLT = 0;
        if (auto f = chk.error(Severity::warning, ideplt_text_message(), {},
                               DebugNote{1, "100",
                                         "General Error. If only writing text output to screen - no flood graphics "
                                         "LGPLOT = 0 in CONT.DAT - then set IDEPLT = 0 in INFLOW.DAT.",
                                         true});
            f != Flow::go_on)
            return f;
    }
    echo(m, INFLOW_BAC_UNIT, layout_first(), {I(inf.INFLOW_DAYS_SWITCH), I(loop.IDEPLT)});

    // 4. Tables.
    if (auto f = allocate_tables(m, counts); f != Flow::go_on) return f;
    if (inf.KHIN.size() != static_cast<std::size_t>(counts.fp_nodes)) return Flow::go_on;  // too large (check mode)

    // 5. The node blocks.
    const auto& sd = m.stormdrain;
    // Both lookups from cell to storm-drain node are built once before the loop, so that each
    // inflow node does not have to search all inlets and outfalls.
    const StormDrainNodesOfCell sd_inlets = stormdrain_nodes_of_cells(sd.SWMM_INLET_CELL, sd.SWMM_NINLETS);
    const StormDrainNodesOfCell sd_outfalls = stormdrain_nodes_of_cells(sd.SWMM_OUTFALL_CELL, sd.SWMM_NOUTFALLS);
    int nodes_read = 0;
    bool reservoir_seen = false;
    bool reservoir_warned = false;
    // Ends as soon as the counted nodes are read, so "R" records after the last block are not met
    // here. F, H, R, F, H draws the warning; F, H, F, H, R does not.
    while (nodes_read < inf.INFLOW_NODE_COUNT) {
        const long line = in->next_line();
        std::string tag;
        const IoResult t = read_tag(*in, tag);
        if (t.eof()) break;
        if (!t.ok()) return chk.read_error(t);
        if (tag == "R") {
            reservoir_seen = true;
            continue;
        }
        // read_points takes the points that directly follow a node record. One met here stands
        // before the first node or after an "R" or unknown record, and is reported instead of
        // being added to the node before.
        if (tag == "H") {
            if (auto f = record_error(m, INFLOW_FILE, line, "H RECORD WITHOUT AN INFLOW NODE (F OR C LINE) BEFORE IT", INFLOW_CODE);
                f != Flow::go_on)
                return f;
            continue;
        }
        if (tag != "F" && tag != "C") continue;  // other records are passed over
        if (reservoir_seen && !reservoir_warned) {
            chk.write(reservoir_between_message());
            reservoir_warned = true;
        }
        // The tag alone has been read. The record is stepped back so that tag, type and cell are
        // read together.
        in->backspace();
        int type = 0;
        int cell = 0;
        if (auto f = required_record(m, in->read({records::text(tag, 1), type, cell}), "a node record");
            f != Flow::go_on)
            return f;
        echo(m, INFLOW_BAC_UNIT, layout_node(), {Value(std::string_view(tag)), I(type), I(cell)});
        ++nodes_read;
        loop.line = line;

        bool cell_ok = true;
        // A zero cell is handled apart from one outside the grid. In check mode it is only
        // recorded and the block is still read, with cell_ok false keeping the cell from being
        // used as an index.
        if (cell == 0) {
            cell_ok = false;
            const DebugNote note{1, "4000",
                                 "General Error. No inflow discharge specified for an inflow element or other "
                                 "inconsistencies in the INFLOW.DAT File",
                                 true};
            if (chk.check_mode()) {
                chk.debug_record(note);
            } else if (auto f = chk.error(Severity::end_of_program, no_discharge_message(), {}, note);
                       f != Flow::go_on) {
                return f;
            }
        } else {
            Flow f = Flow::go_on;
            cell_ok = cell_in_grid(m, cell, INFLOW_FILE, line, INFLOW_CODE, f);
            if (f != Flow::go_on) return f;
        }
        // An inflow node on a storm-drain inlet or outfall.
        if (stormdrain_cell_conflicts(m, sd_inlets, sd_outfalls, cell, "INFLOW NODE",
                                      "There is an inflow node and a storm drain inlet assigned to grid cell",
                                      "There is an inflow node and a storm drain outfall assigned to grid cell") > 0 &&
            !chk.check_mode()) {
            // Outside check mode a conflict ends the run before the points of this node are read;
            // in check mode the loop goes on to collect further errors.
            return Flow::end_of_program;
        }
        // Done before the block is read, so that a run is stopped at the node record. If the
        // reading continues, node_table returns nullptr for such a type.
        if (auto f = check_node_type(m, type, line); f != Flow::go_on) return f;

        if (tag == "F") {
            if (auto f = floodplain_node(m, *in, loop, type, cell, cell_ok); f != Flow::go_on) return f;
        } else if (c.ICHANNEL == 1) {
            if (auto f = channel_node(m, *in, loop, type, cell, cell_ok); f != Flow::go_on) return f;
        } else {
            // The points of a channel node that is not used must still be read. Left in place,
            // each of them would be reported as an "H" record without a node.
            int skipped = 0;
            if (auto f = read_points(m, *in, nullptr, 0, false, loop, skipped); f != Flow::go_on) return f;
        }
    }

    // 6. Peak discharge per cell area.
    const float cell_area = m.grid.CELL_SIZE * m.grid.CELL_SIZE;
    // The area test avoids a division by zero when no cell size is set.
    if (c.LGPLOT != 1 && c.LGPLOT != 3 && cell_area > 0.0f) {
        const float ratio = loop.INFLOW_QPEAK / cell_area;
        if (ratio > (m.units.metric() ? QPEAK_RATIO_METRIC : QPEAK_RATIO_ENGLISH)) {
            chk.write(qpeak_message(), {Value(ratio)});
            m.input.warn(INPUT_STATUS_QPEAK);
        }
    }

    // 7. The plotted node and the street inflow.
    if (auto f = plot_checks(m, loop); f != Flow::go_on) return f;
    if (m.street.STREET_ELEMENT_COUNT >= 1 && m.street.ISTRFLO == 1) {
        bool street = false;
        // Stops at the first floodplain node with a street; channel nodes are not considered.
        for (int k = 1; k <= inf.INFLOW_FP_NODE_COUNT && !street; ++k) {
            const int cell = inf.KHIN(k);
            // The two range tests come first, so that a cell stored as 0 for a faulty node is not
            // used as an index.
            street = in_grid(m, cell) && m.street.STR_ELEMENT_OF_CELL.holds(cell) &&
                     m.street.STR_ELEMENT_OF_CELL(cell) > 0;
        }
        if (!street) {
            if (auto f = chk.error(Severity::stop_after_checks, street_message(), {},
                                   DebugNote{1, "300",
                                             "General Error. If ISTRFLO in STREET.DAT is set to 1, then at least one "
                                             "inflow node must have a street in it",
                                             true});
                f != Flow::go_on)
                return f;
        }
    }

    // 8. Test point, then the reservoirs.
    if (auto f = chk.test_point(); f != Flow::go_on) return f;
    // Comes last because reservoir_pass rewinds the file, after which the position of the node
    // loop is lost.
    if (inf.RESERVOIR_COUNT >= 1) return reservoir_pass(m, *in);
    return Flow::go_on;
}

}  // namespace rivula::input
