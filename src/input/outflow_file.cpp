// The outflow file "OUTFLOW.DAT" and the per-node outflow tables.
//
// Records, each led by a tag of one or two characters:
// - "K" channel outflow node, followed by "H" rating rows and "T" table rows
//   (channels on);
// - "N" time-stage node (its grid element's absolute value is used), followed
//   by "S" stage rows;
// - "O" floodplain outflow node; "O1".."O9" an outflow node whose outflow goes
//   to downstream grid system 1..9.
// The file is read in passes, each looking at its own tags. The cells of the
// withdrawal nodes of "INFLOW.DAT" become outflow nodes too, with or without
// the file. Every record read is echoed to "OUTFLOW.BAC" (IBACKUP 1).
#include <algorithm>
#include <cmath>
#include <string>

#include <unordered_map>

#include "common/record_values.h"
#include "input/channel_infiltration.h"
#include "input/record_checks.h"
#include "input/stormdrain_input.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::RecordFile;
using records::Value;

constexpr int OUTFLOW_UNIT = 126;
constexpr int OUTFLOW_BAC_UNIT = 51;
constexpr std::string_view OUTFLOW_FILE = "OUTFLOW.DAT";
constexpr std::string_view OUTFLOW_CODE = "200";
constexpr double STAGE_NODE_MANNING_N = 0.125;
// Tags are read as two characters, so one-letter tags are compared with their trailing blank, as
// in "K " or "N ".
constexpr std::size_t TAG_LENGTH = 2;

const Layout& layout_k() { static const Layout l("( A1 1X I9 )"); return l; }
const Layout& layout_h() { static const Layout l("( A1 1X 3F10.3 )"); return l; }
const Layout& layout_t() { static const Layout l("( 1X A1 1X F8.2 F13.3 )"); return l; }
const Layout& layout_n() { static const Layout l("( A1 1X I9 I5 )"); return l; }
const Layout& layout_s() { static const Layout l("( A1 1X F7.3 F10.3 )"); return l; }
const Layout& layout_o() { static const Layout l("( A1 1X I9 )"); return l; }

const Layout& stage_header() {
    static const Layout l(
        R"(( / 2X "WARNING: THE FOLLOWING TIME-STAGE ELEMENTS IN OUTFLOW.DAT HAVE AN ASSIGNED STAGE THAT WAS LESS THAN THE FLOODPLAIN OR CHANNEL BED ELEVATION THAT IS LESS THAN SEA LEVEL" / 2X "THE STAGE WAS RESET TO THE BED ELEVATION" / / 7X "NODE" 3X "BED ELEVATION" 8X "STAGE" / ))");
    return l;
}
const Layout& stage_row() { static const Layout l("( 2X I9 2X F12.2 2X F12.2 )"); return l; }
// Differs from the row layout above only in the closing slash, which ends the list with an extra
// line break.
const Layout& stage_row_last() { static const Layout l("( 2X I9 2X F12.2 2X F12.2 / )"); return l; }
const Layout& no_plot_message() {
    static const Layout l(
        R"(( / 2X "IF IDEPLT IS 0 IN INFLOW.DAT AND IRAIN IS 0 IN CONT.DAT, THERE IS NO INFLOW TO BE PLOTTED. EITHER SET LGPLOT = 0, ASSIGN IDEPLT AN INFLOW HYDROGRAPH IN INFLOW.DAT, OR SET IRAIN =1 IN CONT.DAT AND ASSIGN THE RAIN.DAT FILE " ))");
    return l;
}

using record_values::I;

// 0 for a record that is not an outflow node; 1..10 for "O" (10) and "O1".."O9" (1..9).
int outflow_tag(const std::string& tag) {
    if (tag.size() != TAG_LENGTH || tag[0] != 'O') return 0;
    if (tag[1] == ' ') return DOWNSTREAM_GRID_SYSTEMS + 1;
    if (tag[1] >= '1' && tag[1] <= '9') return tag[1] - '0';
    return 0;
}

// The echo layouts have room for one tag character, so "O3" is echoed as "O". The result is a
// temporary: the string_view that callers build on it is valid only until the end of the same echo
// statement.
std::string first_char(const std::string& tag) { return tag.substr(0, 1); }

// Reads the two-character tag of the next record.
IoResult read_tag2(RecordFile& f, std::string& tag) {
    tag.clear();
    return f.read({records::text(tag, TAG_LENGTH)});
}

// Counts the records with tag `head` and the most rows with tags `row1` or
// `row2` after one of them.
struct BlockCount {
    int heads = 0;
    int rows1 = 0;
    int rows2 = 0;
};
// Sizes the rectangular tables before they are allocated. The row counters restart at each head
// record and only their maxima are kept: K H H H K H gives heads 2 and rows1 3. An empty row2
// means there is no second kind of row. The file is rewound at both ends, so the caller can start
// filling at once.
Flow count_blocks(Model& m, RecordFile& in, std::string_view head, std::string_view row1, std::string_view row2,
                  BlockCount& count) {
    in.rewind();
    int r1 = 0;
    int r2 = 0;
    for (;;) {
        std::string tag;
        const IoResult t = read_tag2(in, tag);
        if (t.eof()) break;
        if (!t.ok()) return m.input.check.read_error(t);
        if (tag == head) {
            ++count.heads;
            // Without this restart the rows of all blocks would add up, and the tables would be
            // sized for the sum instead of the longest block.
            r1 = r2 = 0;
        } else if (tag == row1) {
            count.rows1 = std::max(count.rows1, ++r1);
        } else if (!row2.empty() && tag == row2) {
            count.rows2 = std::max(count.rows2, ++r2);
        }
    }
    in.rewind();
    return Flow::go_on;
}

// Outflow nodes on storm-drain inlets and outfalls: every "K", "N" and "O"
// record's grid element against the inlets, then the outfalls. Any match ends
// the program after the scan (the check mode lists them and goes on).
Flow stormdrain_scan(Model& m, RecordFile& in) {
    // Leaves before the file is touched. The passes that follow rewind it themselves, so they do
    // not depend on this scan having run.
    if (m.control.SWMM_SWITCH != 1) return Flow::go_on;
    const auto& sd = m.stormdrain;
    const StormDrainNodesOfCell inlets = stormdrain_nodes_of_cells(sd.SWMM_INLET_CELL, sd.SWMM_NINLETS);
    const StormDrainNodesOfCell outfalls = stormdrain_nodes_of_cells(sd.SWMM_OUTFALL_CELL, sd.SWMM_NOUTFALLS);
    in.rewind();
    int conflicts = 0;
    for (;;) {
        std::string tag;
        const IoResult t = read_tag2(in, tag);
        if (t.eof()) break;
        if (!t.ok()) return m.input.check.read_error(t);
        if (tag != "K " && tag != "N " && outflow_tag(tag) == 0) continue;
        in.backspace();
        int cell = 0;
        if (auto f = required_record(m, in.read({records::text(tag, TAG_LENGTH), cell}), "an outflow node record");
            f != Flow::go_on)
            return f;
        // Only time-stage records may carry a signed element number, so the sign is dropped for
        // "N" alone; "K" and "O" cells are looked up as read.
        if (tag == "N ") cell = std::abs(cell);
        conflicts += stormdrain_cell_conflicts(
            m, inlets, outfalls, cell, "OUTFLOW NODE",
            "There is an outflow node and a storm drain inlet assigned to grid cell",
            "There is an outflow node and a storm drain outfall assigned to grid cell");
    }
    in.rewind();
    // The conflicts are summed over the whole file before this decision, so one run lists all of
    // them instead of stopping at the first.
    return conflicts > 0 && !m.input.check.check_mode() ? Flow::end_of_program : Flow::go_on;
}

// "K" records with their rating rows ("H") and table rows ("T").
Flow channel_pass(Model& m, RecordFile& in) {
    auto& o = m.outflow;
    BlockCount count;
    if (auto f = count_blocks(m, in, "K ", "H ", "T ", count); f != Flow::go_on) return f;
    // Stored before the early return, so a file without K records leaves a count of 0 for later
    // code to test.
    o.CHAN_OUTFLOW_COUNT = count.heads;
    if (count.heads < 1) return Flow::go_on;
    const auto nodes = static_cast<std::size_t>(count.heads);
    // At least one row is allocated, so the tables keep a valid shape when no node has rows of
    // this kind.
    const auto rating_rows = static_cast<std::size_t>(std::max(count.rows1, 1));
    const auto table_rows = static_cast<std::size_t>(std::max(count.rows2, 1));
    o.KOUT.assign(nodes, 0);
    o.CHAN_OUTFLOW_RATING_ROWS.assign(nodes, 0);
    o.CHAN_OUTFLOW_RATING.assign(nodes, rating_rows, 3, 0.0f);
    o.CHAN_OUTFLOW_TABLE_ROWS.assign(nodes, 0.0f);
    o.CHAN_OUTFLOW_TABLE_DEPTH.assign(nodes, table_rows, 0.0);
    o.CHAN_OUTFLOW_TABLE_Q.assign(nodes, table_rows, 0.0);
    if (m.control.MUD == 1) o.CHAN_OUTFLOW_NODE_WATER_VOL.assign(nodes, 0.0);
    if (m.control.ISED == 1 || m.control.MUD == 1) o.CHAN_OUTFLOW_NODE_SED_VOL.assign(nodes, 0.0);

    int i = 0;
    for (;;) {
        // Taken before the tag is read, because reading moves the file on and error messages need
        // the line of this record.
        const long line = in.next_line();
        std::string tag;
        const IoResult t = read_tag2(in, tag);
        if (t.eof()) break;
        if (!t.ok()) return m.input.check.read_error(t);
        const bool k = tag == "K ";
        const bool h = tag == "H ";
        const bool table = tag == "T ";
        if (!k && !h && !table) continue;
        if (k && i >= count.heads) break;  // the file changed since it was counted
        // With i still 0 there is no node to attach the row to, and the one-based tables have no
        // entry 0. If the error does not end the run, the row is skipped.
        if (!k && i == 0) {
            if (auto f = record_error(m, OUTFLOW_FILE, line,
                                      std::string(h ? "H" : "T") + " ROW BEFORE THE FIRST K RECORD", OUTFLOW_CODE);
                f != Flow::go_on)
                return f;
            continue;
        }
        // Steps back over the record whose tag was just read, so the branches below can read it
        // again with all its fields.
        in.backspace();
        if (k) {
            ++i;
            int cell = 0;
            if (auto f = required_record(m, in.read({records::text(tag, TAG_LENGTH), cell}), "a K record");
                f != Flow::go_on)
                return f;
            echo(m, OUTFLOW_BAC_UNIT, layout_k(), {Value(std::string_view(first_char(tag))), I(cell)});
            Flow f = Flow::go_on;
            // A cell outside the grid is stored as 0, but the node keeps its place. Its H and T
            // rows therefore still land under their own K record and later nodes do not shift.
            o.KOUT(i) = cell_in_grid(m, cell, OUTFLOW_FILE, line, OUTFLOW_CODE, f) ? cell : 0;
            if (f != Flow::go_on) return f;
            o.CHAN_OUTFLOW_RATING_ROWS(i) = 0;
            o.CHAN_OUTFLOW_TABLE_ROWS(i) = 0.0f;
        } else if (h) {
            const int r = o.CHAN_OUTFLOW_RATING_ROWS(i) + 1;
            float v[3] = {0.0f, 0.0f, 0.0f};
            if (auto f = required_record(m, in.read({records::text(tag, TAG_LENGTH), v[0], v[1], v[2]}), "an H row");
                f != Flow::go_on)
                return f;
            echo(m, OUTFLOW_BAC_UNIT, layout_h(), {Value(std::string_view(first_char(tag))), Value(v[0]), Value(v[1]), Value(v[2])});
            // The row has been echoed but is dropped here before the row count is raised, so the
            // stored count cannot exceed the table. This can happen only when the file no longer
            // matches the counting sweep.
            if (static_cast<std::size_t>(r) > o.CHAN_OUTFLOW_RATING.extent2()) continue;
            o.CHAN_OUTFLOW_RATING_ROWS(i) = r;
            for (int col = 1; col <= 3; ++col) o.CHAN_OUTFLOW_RATING(i, r, col) = v[col - 1];
        } else {
            double depth = 0.0;
            double q = 0.0;
            if (auto f = required_record(m, in.read({records::text(tag, TAG_LENGTH), depth, q}), "a T row");
                f != Flow::go_on)
                return f;
            echo(m, OUTFLOW_BAC_UNIT, layout_t(), {Value(std::string_view(first_char(tag))), Value(depth), Value(q)});
            // The row count is kept as a float, so it is raised as a float and converted to an
            // integer just for indexing.
            const float rows = o.CHAN_OUTFLOW_TABLE_ROWS(i) + 1.0f;
            const auto r = static_cast<long>(rows);
            if (static_cast<std::size_t>(r) > o.CHAN_OUTFLOW_TABLE_DEPTH.cols()) continue;
            o.CHAN_OUTFLOW_TABLE_ROWS(i) = rows;
            o.CHAN_OUTFLOW_TABLE_DEPTH(i, r) = depth;
            o.CHAN_OUTFLOW_TABLE_Q(i, r) = q;
        }
    }
    in.rewind();
    return Flow::go_on;
}

// "N" time-stage nodes with their "S" rows.
Flow stage_pass(Model& m, RecordFile& in) {
    auto& o = m.outflow;
    auto& chk = m.input.check;
    BlockCount count;
    if (auto f = count_blocks(m, in, "N ", "S ", "", count); f != Flow::go_on) return f;
    o.STAGE_BC_COUNT = count.heads;
    if (count.heads < 1) return Flow::go_on;
    const auto nodes = static_cast<std::size_t>(count.heads);
    const auto rows = static_cast<std::size_t>(std::max(count.rows1, 1));
    if (nodes * rows * 2 > MAX_TABLE_ENTRIES) {
        return record_error(m, OUTFLOW_FILE, 0, "THE STAGE ROWS EXCEED THE TABLE SIZE OF THE PROGRAM", OUTFLOW_CODE);
    }
    // This array has one entry per grid element, unlike the per-node arrays below. The lower limit
    // of 0 keeps a negative count from turning into a huge unsigned size.
    o.OVR_STAGE_DEPTH_PREV.assign(static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0)), 0.0);
    o.TIMESTAGE_NODE.assign(nodes, 0);
    o.STAGE_BC_CHANNEL.assign(nodes, 0);
    o.TIMESTAGE_FP_WSE.assign(nodes, 0.0f);
    o.TIMESTAGE_PAIRS.assign(nodes, 0);
    o.TIMESTAGE_TABLE.assign(nodes, rows, 2, 0.0f);
    o.TIMESTAGE_CHAN_VOLUME_PREV.assign(nodes, 0.0);

    int i = 0;
    int j = 0;
    bool header_written = false;
    for (;;) {
        const long line = in.next_line();
        std::string tag;
        const IoResult t = read_tag2(in, tag);
        if (t.eof()) break;
        if (!t.ok()) return chk.read_error(t);
        if (tag == "N ") {
            if (i >= count.heads) break;  // the file changed since it was counted
            in.backspace();
            int node = 0;
            int channel = 0;
            const IoResult res = in.read({records::text(tag, TAG_LENGTH), node, channel});
            // A file that ends inside the record ends the pass without an error. Since i has not
            // been raised yet, no half-read node is stored.
            if (res.eof()) break;
            if (!res.ok()) return chk.read_error(res);
            ++i;
            echo(m, OUTFLOW_BAC_UNIT, layout_n(), {Value(std::string_view(first_char(tag))), I(node), I(channel)});
            // S rows are numbered afresh for each node; without this the rows of the second node
            // would continue from the first node's count.
            j = 0;
            o.TIMESTAGE_PAIRS(i) = 0;
            o.STAGE_BC_CHANNEL(i) = channel;
            // The sign plays no part in locating the cell: -1520 and 1520 both mean element 1520.
            const int c = std::abs(node);
            Flow f = Flow::go_on;
            if (cell_in_grid(m, c, OUTFLOW_FILE, line, OUTFLOW_CODE, f)) {
                o.TIMESTAGE_NODE(i) = c;
                m.floodplain.OVR_STAGE_NODE(c) = 1;
                // Replaces whatever roughness the cell had, so anything that sets this array after
                // the pass would undo the value for stage nodes.
                m.floodplain.OVR_MANNING_N(c) = STAGE_NODE_MANNING_N;
            } else {
                // The entry stays in place with cell 0, so its S rows are still stored in order,
                // while the ground check below passes over it.
                o.TIMESTAGE_NODE(i) = 0;
            }
            if (f != Flow::go_on) return f;
        } else if (tag == "S ") {
            if (i == 0) {
                if (auto f = record_error(m, OUTFLOW_FILE, line, "S ROW BEFORE THE FIRST N RECORD", OUTFLOW_CODE);
                    f != Flow::go_on)
                    return f;
                continue;
            }
            in.backspace();
            float time = 0.0f;
            float stage = 0.0f;
            const IoResult res = in.read({records::text(tag, TAG_LENGTH), time, stage});
            if (res.eof()) break;
            if (!res.ok()) return chk.read_error(res);
            echo(m, OUTFLOW_BAC_UNIT, layout_s(), {Value(std::string_view(first_char(tag))), Value(time), Value(stage)});
            ++j;
            // j goes on counting past the table, but TIMESTAGE_PAIRS is set only after this test,
            // so it never exceeds the rows really stored.
            if (static_cast<std::size_t>(j) > o.TIMESTAGE_TABLE.extent2()) continue;
            o.TIMESTAGE_TABLE(i, j, 1) = time;
            o.TIMESTAGE_TABLE(i, j, 2) = stage;
            o.TIMESTAGE_PAIRS(i) = j;
            const int c = o.TIMESTAGE_NODE(i);
            // The comparison is with the floodplain elevation, so it does not apply to nodes with
            // a channel entry, and cell 0 has no elevation to look up.
            if (o.STAGE_BC_CHANNEL(i) != 0 || c == 0) continue;
            // A floodplain stage below the ground: raised to the ground, or
            // listed when the ground lies at or below sea level.
            const double ground = m.grid.CELL_ELEV(c);
            // Row 1 is compared whichever S row has just been read; it is already filled, since j
            // starts at 1 for each node.
            const double first_stage = static_cast<double>(o.TIMESTAGE_TABLE(i, 1, 2));
            if (ground > first_stage && ground <= 0.0) {
                // In a normal run the heading is written once, above the first listed node. In
                // check mode it is written for each listing, together with a debug record for that
                // node.
                if (!header_written || chk.check_mode()) {
                    chk.write(stage_header());
                    header_written = true;
                    chk.debug_record(DebugNote{i, OUTFLOW_CODE,
                                               "Time-Stage elements in OUTFLOW.DAT have an assigned stage that was less "
                                               "than the floodplain or channel bed elevation and the bed elevation is "
                                               "less than sea level. Stage was reset to the bed elevation",
                                               true},
                                     false);
                }
                chk.write(i == o.STAGE_BC_COUNT ? stage_row_last() : stage_row(),
                          {I(c), Value(ground), Value(o.TIMESTAGE_TABLE(i, 1, 2))});
            } else if (ground > first_stage && ground > 0.0) {
                // With ground at 12.5 and a first stage of 10.0, row 1 becomes 12.5. Its time is
                // left as read.
                o.TIMESTAGE_TABLE(i, 1, 2) = static_cast<float>(ground);
            }
        }
    }
    in.rewind();
    return Flow::go_on;
}

}  // namespace

// The inflow data must be in place first, since the plot choice, the withdrawal flag and the
// inflow kinds come from it. Each pass over the file rewinds it and picks out its own tags:
// storm-drain conflicts, channel nodes, stage nodes, then outflow nodes. The outflow list is
// counted, allocated and filled last, with the file's records first and the withdrawal cells
// behind them.
Flow read_outflow_file(Model& m) {
    auto& c = m.control;
    auto& o = m.outflow;
    auto& fp = m.floodplain;
    auto& chk = m.input.check;
    const long n = std::max(m.grid.GRID_ELEMENT_COUNT, 0);
    // Cleared even when there is no file, so flags remain only on cells that the stage pass marks
    // in this call.
    fp.OVR_STAGE_NODE.fill(0);

    // Stays null when the file is absent. The file passes are then skipped, but the withdrawal
    // cells are still counted and listed.
    RecordFile* in = nullptr;
    if (project_file_exists(m, OUTFLOW_FILE)) {
        if (auto f = open_optional_file(m, OUTFLOW_UNIT, OUTFLOW_FILE, OUTFLOW_CODE); f != Flow::go_on) return f;
        in = m.files.file(OUTFLOW_UNIT);
    }

    // Outflow records of the file ("O", "O1".."O9").
    int records_count = 0;
    if (in != nullptr) {
        chk.begin_file(OUTFLOW_FILE);
        if (auto f = stormdrain_scan(m, *in); f != Flow::go_on) return f;
        if (c.ICHANNEL == 1) {
            if (auto f = channel_pass(m, *in); f != Flow::go_on) return f;
        }
        // Has to run before the plot choice, which tests the number of stage nodes set here.
        if (auto f = stage_pass(m, *in); f != Flow::go_on) return f;

        // Plot choice for rainfall.
        if (m.inflow.INPLOT == -1) {
            if (c.IRAIN == 1) {
                m.inflow.INPLOT = 2;
            } else if (c.LGPLOT == 2 && m.inflow.RESERVOIR_COUNT == 0 && o.STAGE_BC_COUNT == 0) {
                if (auto f = chk.error(Severity::stop_now, no_plot_message(), {},
                                       DebugNote{1, OUTFLOW_CODE,
                                                 "General Error. If IDEPLT is 0 in INFLOW.DAT and IRAIN is 0 in "
                                                 "CONT.DAT there is no inflow to be plotted. Either set LGPLOT = 0 and "
                                                 "assign IDEPLT an inflow hydrograph in INFLOW.DAT or set IRAIN =1 in "
                                                 "CONT.DAT and assign the RAIN.DAT file",
                                                 true});
                    f != Flow::go_on)
                    return f;
            }
        }

        // Count the outflow records.
        in->rewind();
        for (;;) {
            std::string tag;
            int cell = 0;
            const IoResult res = in->read({records::text(tag, TAG_LENGTH), cell});
            // An end of file on the first item means there was no tag, so nothing is left to
            // count. If the file ends while the cell is being read, the tag is already known and
            // the record is still counted before the loop stops below.
            if (res.eof() && res.item <= 1) break;
            const int kind = outflow_tag(tag);
            if (kind != 0) {
                ++records_count;
                // The tag value is used directly as the index, so "O3" raises entry 3. A plain "O"
                // belongs to no downstream system and counts only in the total.
                if (kind <= DOWNSTREAM_GRID_SYSTEMS) ++o.OUTFLOW_DS_NODE_COUNT[static_cast<std::size_t>(kind)];
            }
            if (res.eof()) break;
        }
        for (int d = 1; d <= DOWNSTREAM_GRID_SYSTEMS; ++d) {
            const auto ds = static_cast<std::size_t>(d);
            if (o.OUTFLOW_DS_NODE_COUNT[ds] < 1) continue;
            o.OUTFLOW_DS_NODES[ds].assign(static_cast<std::size_t>(o.OUTFLOW_DS_NODE_COUNT[ds]), 0);
            o.OUTFLOW_DS_VOLUME[ds] = 0.0;
            if (c.MUD == 1) o.OUTFLOW_DS_SED_VOLUME[ds] = 0.0;
        }
    }

    // The cells of withdrawal nodes (types 1 and 3) become outflow nodes.
    const bool withdrawals = m.inflow.INFLOW_DIVERT_FLAG == 1;
    int withdrawal_cells = 0;
    if (withdrawals) {
        for (long i = 1; i <= n; ++i) {
            const int kind = fp.OVR_INFLOW_KIND(i);
            // The stored kind is one higher than the inflow type, so types 1 and 3 are matched as
            // 2 and 4.
            if (kind == INFLOW_TYPE_WITHDRAWAL + 1 || kind == INFLOW_TYPE_WITHDRAWAL_2 + 1) ++withdrawal_cells;
        }
    }
    // With 12 outflow records and 3 withdrawal cells the count is 15: entries 1 to 12 follow the
    // file and 13 to 15 hold the withdrawals. The array gets spare entries beyond this count.
    o.OUTFLOW_NODE_COUNT = records_count + withdrawal_cells;
    if (o.OUTFLOW_NODE_COUNT >= 1) {
        o.OUTFLOW_NODE_CELL.assign(static_cast<std::size_t>(o.OUTFLOW_NODE_COUNT) + OUTFLOW_NODE_CELL_SPARE, 0);
    }

    if (in != nullptr && records_count >= 1) {
        // The outflow records in file order.
        in->rewind();
        int k = 0;
        std::unordered_map<int, long> node_line;  // outflow cell -> line of its record
        for (;;) {
            const long line = in->next_line();
            std::string tag;
            const IoResult t = read_tag2(*in, tag);
            if (t.eof()) break;
            if (!t.ok()) return chk.read_error(t);
            if (outflow_tag(tag) == 0) continue;
            // Keeps a file that has grown since the count from writing into the entries set aside
            // for the withdrawal cells.
            if (k >= records_count) break;
            in->backspace();
            int cell = 0;
            if (auto f = required_record(m, in->read({records::text(tag, TAG_LENGTH), cell}), "an outflow record");
                f != Flow::go_on)
                return f;
            // Raised before the cell is checked, so a rejected record still uses up its entry,
            // which stays 0, and later entries keep their file order.
            ++k;
            echo(m, OUTFLOW_BAC_UNIT, layout_o(), {Value(std::string_view(first_char(tag))), I(cell)});
            Flow f = Flow::go_on;
            if (cell_in_grid(m, cell, OUTFLOW_FILE, line, OUTFLOW_CODE, f)) {
                // A cell listed twice would have its outflow counted twice.
                if (const auto [at, fresh] = node_line.try_emplace(cell, line); !fresh) {
                    f = record_error(m, OUTFLOW_FILE, line,
                                     "GRID ELEMENT " + std::to_string(cell) +
                                         " IS AN OUTFLOW NODE ALREADY (LINE " + std::to_string(at->second) + ")",
                                     OUTFLOW_CODE);
                } else {
                    o.OUTFLOW_NODE_CELL(k) = cell;
                    fp.OVR_OUTFLOW_NODE(cell) = 1;
                }
            }
            if (f != Flow::go_on) return f;
        }

        // The node lists of the downstream grid systems (cells outside the grid
        // were reported above and stay 0).
        for (int d = 1; d <= DOWNSTREAM_GRID_SYSTEMS; ++d) {
            const auto ds = static_cast<std::size_t>(d);
            const int count = o.OUTFLOW_DS_NODE_COUNT[ds];
            if (count < 1) continue;
            // Each downstream system in use gets its own sweep from the top of the file. The sweep
            // stops once the counted number of entries is reached, so the list cannot be overrun.
            in->rewind();
            int entry = 0;
            while (entry < count) {
                std::string tag;
                const IoResult t = read_tag2(*in, tag);
                if (t.eof()) break;
                if (!t.ok()) return chk.read_error(t);
                if (outflow_tag(tag) != d) continue;
                in->backspace();
                int cell = 0;
                if (auto f = required_record(m, in->read({records::text(tag, TAG_LENGTH), cell}), "an outflow record");
                    f != Flow::go_on)
                    return f;
                ++entry;
                o.OUTFLOW_DS_NODES[ds](entry) = in_grid(m, cell) ? cell : 0;
            }
        }
    }

    // The withdrawal cells after the outflow records, in cell order.
    if (withdrawals && withdrawal_cells > 0) {
        // Starts from the record count, not from the last entry filled, so the withdrawals keep
        // their position even if the fill loop ended early.
        int k = records_count;
        for (long i = 1; i <= n; ++i) {
            const int kind = fp.OVR_INFLOW_KIND(i);
            // Must stay the same test as in the counting loop above; if it matched more cells, k
            // would run past the counted entries.
            if (kind == INFLOW_TYPE_WITHDRAWAL + 1 || kind == INFLOW_TYPE_WITHDRAWAL_2 + 1) {
                o.OUTFLOW_NODE_CELL(++k) = static_cast<int>(i);
            }
        }
    }
    return Flow::go_on;
}

namespace {

// The initial channel water joins the starting volume of the balance. It is
// booked whenever there is some: a segment depth too small to raise the
// initial-depth flag may still have filled its elements. In mudflow runs the
// starting volume is bulked inflow instead.
void book_initial_channel_volume(Model& m) {
    const ChannelState& ch = m.channel;
    if (ch.CHAN_ELEMENT_COUNT < 1) return;
    // Returns only when the flag is unset and the volume is also exactly zero; either one alone is
    // enough for booking.
    if (ch.CHAN_INITIAL_DEPTH_FLAG != 1 && ch.CHAN_INITIAL_VOLUME == 0.0) return;
    const bool mud = m.control.MUD == 1;
    if (!mud) m.channel.CHAN_INFLOW_VOL_BULKED = 0.0;
    m.balance.CHAN_INFLOW_VOLUME = ch.CHAN_INITIAL_VOLUME;
    // Adds to the starting volume already there. With 500 present and 200 in the channels, the
    // total is 700: an ordinary run keeps 700 here, while a mudflow run moves the 700 to the
    // bulked inflow and leaves 0.
    m.driver.STARTING_WS_VOLUME += ch.CHAN_INITIAL_VOLUME;
    if (mud) {
        // The sum has to be copied before the next line clears it, and after the channel volume
        // was added above; any other order would lose water from the balance.
        m.channel.CHAN_INFLOW_VOL_BULKED = m.driver.STARTING_WS_VOLUME;
        m.driver.STARTING_WS_VOLUME = 0.0;
    }
}

}  // namespace

// Step 26 of INPUTD. With channels, the channel-bed infiltration parameters
// and the initial channel volume, then the storm-drain outfall invert note
// (storm drain on). Then the per-node tables of the floodplain outflow
// nodes, whatever ICHANNEL is.
Flow channel_infiltration_and_volumes(Model& m) {
    if (m.control.ICHANNEL != 0 && m.control.INFIL == 1 && m.infil.CHAN_INFIL_SWITCH > 0) {
        if (auto f = channel_bed_infiltration(m); f != Flow::go_on) return f;
    }
    if (m.control.ICHANNEL != 0) book_initial_channel_volume(m);
    if (m.control.ICHANNEL != 0 && m.control.SWMM_SWITCH == 1) stormdrain_outfall_invert_note(m);
    auto& o = m.outflow;
    // Placed after the channel steps, so a model without floodplain outflow nodes still gets its
    // channel infiltration and initial volume.
    if (o.OUTFLOW_NODE_COUNT < 1) return Flow::go_on;
    const auto nodes = static_cast<std::size_t>(o.OUTFLOW_NODE_COUNT);
    o.MAX_OUTFLOW_Q.assign(nodes, 0.0f);
    o.MAX_OUTFLOW_Q_TIME.assign(nodes, 0.0);
    o.OUTFLOW_NODE_Q.assign(nodes, 0.0);
    o.OUTFLOW_STEP_VOL.assign(nodes, 0.0);
    o.OUTFLOW_WATER_VOL.assign(nodes, 0.0);
    // The concentration table exists only in mudflow runs, so code that uses it must test MUD
    // first.
    if (m.control.MUD == 1) o.OUTFLOW_NODE_CONC.assign(nodes, 0.0);
    return Flow::go_on;
}

}  // namespace rivula::input
