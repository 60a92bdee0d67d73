// The hydraulic structure file "HYSTRUC.DAT".
//
// Each structure is an "S" record followed by the records of its discharge
// rule: rating-curve ranges "C" with replacement curves "R", rating-table rows
// "T", one generalized-culvert record "F", or the two bridge records "B".
// Conveyance limits "D" of shared outflow nodes may stand anywhere.
//
// The file is read in passes: a counting pass (structures, lines per
// structure, bridge records), the structure pass in file order, and the "D"
// pass. Records are aligned by their tags: an "S" always starts the next
// structure, a "D" is passed over outside its own pass, and any record that
// does not belong where it stands is passed over with a warning naming its
// line, so that one stray record never shifts the structures after it.
// Every record read is echoed to "HYSTRUC.BAC" (IBACKUP 1).
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/record_values.h"
#include "input/record_checks.h"
#include "structures/bridge_input.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::RecordFile;
using records::Value;

constexpr int WARNINGS_UNIT = 669;
constexpr std::string_view HYSTRUC_FILE = "HYSTRUC.DAT";
constexpr std::string_view WARNINGS_FILE = "HYDRAULIC STRUCTURE_RUNTIME WARNINGS.OUT";
constexpr std::string_view HYSTRUC_CODE = "2000";
// A structure name is held to 30 characters, the width of the name field in m1_layout and of the
// blank names allocate_structure_tables fills in. NAME_TEST_LENGTH must stay larger, because
// read_s_record finds an overlong name by reading it at both widths and comparing.
constexpr std::size_t NAME_LENGTH = 30;
constexpr std::size_t NAME_TEST_LENGTH = 40;
// Matches the A15 fields of echo_s and m8_line, so a change here needs the same change in both
// layouts.
constexpr std::size_t SHORT_NAME = 15;
// Second dimension of the two HYDSTR_REVTABLE tables: 500 depth and discharge pairs are reserved
// for a structure.
constexpr int REVTABLE_PAIRS = 500;
// Starting value of HYDSTR_DLINE_CAPACITY, large enough to act as no limit. dline_pass replaces it
// for structures whose outflow node has a "D" record.
constexpr float NO_DLINE_CAPACITY = 1.0E8f;
// The test in read_s_record is strictly above the limit for the units in use: a length of 200
// makes a long culvert in metric units but not in feet, and exactly 500 ft is not long.
constexpr float LONG_CULVERT_FT = 500.0f;
constexpr float LONG_CULVERT_M = 167.0f;
// Unit length is taken as the open band 0.9 to 1.1, not as equality with 1, so rounding in a
// single-precision value does not matter.
constexpr float BYPASS_LENGTH_LOW = 0.9f;
constexpr float BYPASS_LENGTH_HIGH = 1.1f;
constexpr float BYPASS_DIAMETER = 0.1f;
// Two table depths must differ by more than this before check_table_row divides by their
// difference.
constexpr float SLOPE_DEPTH_STEP = 0.01f;
constexpr float SLOPE_MIN_DEPTH = 1.0f;
constexpr float SLOPE_MIN = 0.01f;
constexpr float SLOPE_JUMP = 10.0f;
constexpr int STATUS_REVIEW_TABLE = 8;

// ---------------------------------------------------------------- layouts

const Layout& echo_s() { static const Layout l(R"(( 1X "S" 1X A15 2I5 2I9 I5 F9.2 2F8.2 ))"); return l; }
// The layouts are function-local statics: they are built on the first call and reused afterwards,
// so they do not depend on the order in which static objects of different source files are
// initialised. The "long" variants add the flow-area columns that records of a long culvert carry.
const Layout& echo_c() { static const Layout l("( 1X A1 1X F8.2 2F8.3 )"); return l; }
const Layout& echo_c_long() { static const Layout l("( 1X A1 1X F8.2 2F8.3 2F8.3 )"); return l; }
const Layout& echo_t() { static const Layout l("( 1X A1 1X F8.2 F10.3 )"); return l; }
const Layout& echo_t_long() { static const Layout l("( 1X A1 1X F8.2 2F10.3 )"); return l; }
const Layout& echo_f6() { static const Layout l(R"(( 1X "F" 1X 2I5 F8.3 F8.3 F8.2 I7 ))"); return l; }
const Layout& echo_f5() { static const Layout l(R"(( 1X "FA" 1X 2I5 F8.3 F8.3 F8.2 ))"); return l; }
const Layout& echo_d() { static const Layout l(R"(( 1X "D" 1X I9 F12.3 ))"); return l; }

const Layout& m1_layout() {
    static const Layout l(
        R"(( 2X "*** STOP *** HYDRAULIC STRUCTURE =" A30 " HAS A NAME LENGTH LONGER THAN 30 CHARACTERS. PLEASE SHORTER THE NAME TO 30 CHARACTERS OR LESS" ))");
    return l;
}
const Layout& m2_layout() {
    static const Layout l(
        R"(( 2X "*** STOP *** A HYDRAULIC STRUCTURE HAS BEEN ASSIGNED TO A CHANNEL ELEMENT (IFPORCHAN > 0 LINE S IN HYSTRUC.DAT) AND THERE IS NO CHANNEL COMPONENT (ICHANNEL = 0 IN CONT.DAT)." ))");
    return l;
}
const Layout& m3_layout() {
    static const Layout l(
        R"(( / 2X "THE HYDRAULIC STRUCTURE RATING CURVE, RATING TABLE, OR GENERALIZED CULVERT SWITCH (ICURVTABLE) DOES NOT MATCH THE ASSIGNED DATA THAT FOLLOWED FOR GRID ELEMENT:  " I9 ))");
    return l;
}
const Layout& m4_layout() {
    static const Layout l(
        R"(( / 2X "THE HYDRAULIC STRUCTURE NUMBER: " I9 " MUST BE ASSIGNED A CULVERT AREA COEFFICIENT AND EXPONENT FOR ROUTING IN A LONG CULVERT AS PRESCRIBED BY ASSIGNING THE CLENGTH AND CDIAMETER VARIABLES" ))");
    return l;
}
const Layout& m5_layout() {
    static const Layout l(
        R"(( / 2X "*** MAKE SURE THAT THE ""ATABLE"" VARIABLE ON LINE 4 OF THE HYSTRUC.DAT FILE IS INCLUDED ***" / ))");
    return l;
}
const Layout& m6_layout() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE FIRST DATA PAIR OF A HYDRAULIC STRUCTURE RATING TABLE" / 5X "SHOULD BE 0. 0. TO INTERPOLATE THE NEXT DATA PAIR" ))");
    return l;
}
const Layout& m7_layout() {
    static const Layout l(
        R"(( / 2X "THE HYDRAULIC STRUCTURE RATING CURVE STAGE MUST INCREASE WITH INCREASING DISCHARGE FOR STRUCTURE NO.:" I9 ))");
    return l;
}
const Layout& m8_header() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE RATE OF CHANGE IN THE FOLLOWING HYDRAULIC STRUCTURE RATING TABLES MAY BE UNREASONABLE - RATE OF CHANGE = 10 TIMES PREVIOUS STAGE RATE OF CHANGE" / 10X "HYDRAULIC STRUCTURE NAME:" 10X "HYDRAULIC STRUCTURE NO.:" 10X "STAGE INTERVAL (OR EARLIER):" / ))");
    return l;
}
const Layout& m8_line() { static const Layout l("( 21X A15 15X I9 26X I5 )"); return l; }
const Layout& m9_layout() {
    static const Layout l(
        R"(( / 2X "ERROR:  THE CULVERT LENGTH MUST ASSIGNED IN THE S-LINE OF THE HYSTRUC.DAT IF THE GENERALIZED CULVERT EQUATIONS ARE BEING USED" ", Culvert No = " I9 ))");
    return l;
}
const Layout& m10_layout() {
    static const Layout l(
        R"(( / 2X "ERROR:  THE HYDRAULIC STRUCTURE INFLOW NODE: " I9 " IS REPEATED MORE THAN ONCE" ))");
    return l;
}
const Layout& m11_layout() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE HYDRAULIC STRUCTURE OUTFLOW NODE: " I9 " IS REPEATED MORE THAN ONCE WITHOUT ASSIGNING A D-LINE CONVEYANCE CAPACITY LIMITATION. EITHER REVISE THE OUTFLOW NODES OR ADD A D-LINE" ))");
    return l;
}

using record_values::I;
Value T(std::string_view s) { return Value(s); }

std::string short_name(const std::string& name) { return name.substr(0, std::min(name.size(), SHORT_NAME)); }

// ---------------------------------------------------------------- the reading in hand

// The S record as read, before normalisation.
struct SRecord {
    std::string name;
    // The sign is a switch of its own: read_s_record stores the absolute value as the node kind
    // and notes the minus in HYDSTR_IFPORCHAN_NEG.
    int ifporchan = 0;
    int icurvtable = 0;
    // Cell numbers counted from 1. check_node sets them to 0 when they lie outside the grid, so
    // after it a nonzero value may be used as an index into the cell tables.
    int in = 0;
    int out = 0;
    // Negative values switch off reverse flow; -1 is then stored as 1 and lower values as 0.
    int inoutcont = 0;
    float ref = 0.0f;
    float clength = 0.0f;
    float cdiameter = 0.0f;
};

// State shared by the passes over one open file. The structure pass moves s forward at an "S"
// record and clears j and f_read with it; the line readers raise j themselves, for records that
// match the discharge rule. It holds references, so it must not outlive the model or the file.
struct Reading {
    Reading(Model& model, RecordFile& file) : m(model), in(file) {}
    Model& m;
    RecordFile& in;
    int s = 0;                 // structure in hand
    long s_line = 0;           // its "S" record's line
    // Counts accepted records, so a stray line does not leave a gap in the line tables.
    int j = 0;                 // its line number (C, R and T lines)
    bool f_read = false;       // its "F" record has been read
    bool m8_header_written = false;
    // Entry 0 is a placeholder, so that the index equals the structure number, which starts at 1.
    std::vector<int> lines;    // by structure: C, R and T records counted in the counting pass
};

// A data error or warning about one record of the file, naming the file, line
// and structure.
Flow record_problem(Reading& r, long line, const std::string& what, Severity severity = Severity::stop_after_checks) {
    std::string text;
    if (r.s >= 1 && r.m.structures.HYDSTR_NAME.holds(r.s)) {
        text = "STRUCTURE " + std::to_string(r.s) + " (" +
               std::string(records::trim_right(r.m.structures.HYDSTR_NAME(r.s))) + "): ";
    }
    text += what;
    return record_error(r.m, HYSTRUC_FILE, line, text, HYSTRUC_CODE, severity);
}

// Issues one of the fixed-layout messages together with a plain-text note. The calls in this file
// pass the structure number as the element, even where the message itself prints a cell number.
Flow debug_error(Model& m, Severity severity, const Layout& layout, std::initializer_list<Value> values, long element,
                 std::string_view text) {
    return m.input.check.error(severity, layout, values, DebugNote{element, HYSTRUC_CODE, text, true});
}

// Formats with %g, so trailing zeros are dropped and six significant digits are kept: 0.5 prints
// as "0.5", and a single-precision 0.1 widened to double still prints as "0.1".
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// ---------------------------------------------------------------- allocation

void allocate_structure_tables(Model& m, int count) {
    auto& hs = m.structures;
    const auto n = static_cast<std::size_t>(count);
    hs.HYDSTR_NAME.assign(n, std::string(NAME_LENGTH, ' '));
    hs.IFPORCHAN.assign(n, 0);
    hs.ICURVTABLE.assign(n, 0);
    hs.HYDSTR_INFLOW_NODE.assign(n, 0);
    hs.HYDSTR_OUTFLOW_NODE.assign(n, 0);
    hs.INOUTCONT.assign(n, 0);
    hs.HYDSTR_HEADREF_ELEV.assign(n, 0.0f);
    hs.CLENGTH.assign(n, 0.0f);
    hs.CDIAMETER.assign(n, 0.0f);
    // The braces form a list of pointers that must all have one type, so a new table can join this
    // loop only if its type equals that of the others; otherwise it needs an assignment of its
    // own.
    for (auto* t : {&hs.HYDSTR_IFPORCHAN_NEG, &hs.HYDSTR_NO_REVERSE_FLOW, &hs.HYDSTR_LONG_CULVERT,
                    &hs.HYDSTR_BYPASS_SWITCH, &hs.HYDSTR_CULVERT_EQ, &hs.HYDSTR_BRIDGE_NO, &hs.HYDSTR_NLINES,
                    &hs.CULVERT_TYPE, &hs.CULVERT_ENTRANCE, &hs.HYDSTR_DLINE_NODE, &hs.HYDSTR_BYPASSED,
                    &hs.HYDSTR_NODE_FLAG, &hs.HYDSTR_WARN_UPSTREAM, &hs.HYDSTR_WARN_ADJUSTED,
                    &hs.HYDSTR_WARN_SHALLOW, &hs.HYDSTR_WARN_INFLOW_COUNT, &hs.HYDSTR_REVTABLE_COUNT,
                    &hs.HYDSTR_REVTABLE_FLAG})
        t->assign(n, 0);
    // One barrel is the default, since an "F" record may leave the number out and other discharge
    // rules never set it.
    hs.CULVERT_BARRELS.assign(n, 1);
    for (auto* t : {&hs.HYDSTR_REPL_DEPTH, &hs.HYDSTR_TABLE_HALFSTEP, &hs.MAX_HYDSTR_Q, &hs.MAX_HYDSTR_Q_TIME,
                    &hs.HYDSTR_LC_CELERITY})
        t->assign(n, 0.0f);
    // A factor of 1 leaves a discharge unchanged when multiplied, where 0 would remove it.
    hs.HYDSTR_Q_FACTOR.assign(n, 1.0f);
    hs.HYDSTR_DLINE_CAPACITY.assign(n, NO_DLINE_CAPACITY);
    for (auto* t : {&hs.CULVERT_MANNING_N, &hs.CULVERT_KE, &hs.CULVERT_WIDTH, &hs.CULVERT_LENGTH,
                    &hs.CULVERT_DIAMETER, &hs.HYDSTR_LC_OUTFLOW, &hs.HYDSTR_LC_INFLOW_PREV,
                    &hs.HYDSTR_LC_OUTFLOW_PREV, &hs.HYDSTR_LC_AREA, &hs.HYDSTR_LC_DVOL, &hs.HYDSTR_QIN_REPORT,
                    &hs.HYDSTR_QOUT_REPORT, &hs.HYDSTR_NODE_INFLOW, &hs.CULVERT_SLOPE, &hs.CULVERT_Q,
                    &hs.CULVERT_DEPTH, &hs.CULVERT_AREA})
        t->assign(n, 0.0);
    hs.HYDSTR_REVTABLE_DEPTH.assign(n, REVTABLE_PAIRS, 0.0f);
    hs.HYDSTR_REVTABLE_Q.assign(n, REVTABLE_PAIRS, 0.0f);
    hs.HYDSTR_DLINE_COUNT = 0;
    hs.HYDSTR_MAX_LINES = 0;
    hs.BRIDGE_HEADER_DONE = 0;
    hs.HYDSTR_WARN_MAXSTAGE = 0;
    hs.HYDSTR_WARN_INFLOW = 0;
    // Being empty is the sign, tested in read_s_record, that the channel inflow volumes are not
    // yet sized. Clearing them here makes a new reading size them again for its own structure
    // count.
    hs.HYDSTR_CHAN_INFLOW_VOLUME.clear();
    hs.HYDSTR_CHAN_INFLOW_SED_VOLUME.clear();

    // The lower bound of 0 keeps a negative cell count from turning into a huge unsigned size.
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    hs.HYDSTR_NODE_CELL.assign(cells, 0);
    hs.HYDSTR_INFLOW_NODE_USES.assign(cells, 0);
    hs.HYDSTR_OUTFLOW_NODE_USES.assign(cells, 0);
    hs.OVR_HYDSTR_QNET.assign(cells, 0.0);
    hs.OVR_HYDSTR_VOLUME.assign(cells, 0.0);
}

// Needs HYDSTR_COUNT, HYDSTR_MAX_LINES and HYDSTR_DLINE_COUNT from the counting pass. The tables
// have one row per structure and as many columns as the structure with the most "C", "R" and "T"
// records: with structures of 3, 8 and 5 lines, each row has 8 columns and the unused ones stay 0.
void allocate_line_tables(Model& m) {
    auto& hs = m.structures;
    const auto n = static_cast<std::size_t>(hs.HYDSTR_COUNT);
    const auto l = static_cast<std::size_t>(std::max(hs.HYDSTR_MAX_LINES, 0));
    for (auto* t : {&hs.HYDSTR_DEPTH, &hs.HYDSTR_QCOEF, &hs.HYDSTR_QEXP, &hs.HYDSTR_ACOEF, &hs.HYDSTR_AEXP,
                    &hs.HYDSTR_REPL_QCOEF, &hs.HYDSTR_REPL_QEXP, &hs.HYDSTR_REPL_ACOEF, &hs.HYDSTR_REPL_AEXP,
                    &hs.HYDSTR_TABLE_Q, &hs.ATABLE, &hs.HYDSTR_TABLE_SLOPE})
        t->assign(n, l, 0.0f);
    hs.HYDSTR_REPL_FLAG.assign(n, l, 0);
    // The tables for shared outflow nodes are sized just when the file holds a "D" record, the
    // same condition under which the caller runs dline_pass.
    if (hs.HYDSTR_DLINE_COUNT > 0) {
        const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
        hs.HYDSTR_DLINE_NODE_Q.assign(cells, 0.0f);
        // Indexed by structure; sized as the per-cell tables so that any structure number fits.
        hs.HYDSTR_DLINE_SHARED.assign(std::max(cells, n), 0);
    }
}

// ---------------------------------------------------------------- counting pass

// Counts the structures, the "D" records, the lines ("C", "R", "T") after each
// "S" record, and hands each "B" record to the bridge counting.
Flow counting_pass(Reading& r, int& structures) {
    auto& hs = r.m.structures;
    structures = 0;
    r.lines.assign(1, 0);
    r.in.rewind();
    for (;;) {
        std::string tag;
        const IoResult t = read_tag(r.in, tag);
        if (t.eof()) break;
        if (!t.ok()) return r.m.input.check.read_error(t);
        if (tag == "S") {
            ++structures;
            r.lines.push_back(0);
        } else if (tag == "D") {
            ++hs.HYDSTR_DLINE_COUNT;
        } else if ((tag == "C" || tag == "R" || tag == "T") && structures > 0) {
            // The current structure's count is raised and compared in one step, so the maximum is
            // already right when the file ends and the last structure needs no separate treatment.
            hs.HYDSTR_MAX_LINES = std::max(hs.HYDSTR_MAX_LINES, ++r.lines.back());
        } else if (tag == "B") {
            if (auto f = structures::count_bridge_record(r.m); f != Flow::go_on) return f;
        }
    }
    r.in.rewind();
    return Flow::go_on;
}

// ---------------------------------------------------------------- the "S" record

// Reads the tag of the next record and steps back over it; an empty tag at
// the end of the file.
Flow peek_tag(Reading& r, std::string& tag) {
    const IoResult t = read_tag(r.in, tag);
    if (t.eof()) {
        tag.clear();
        return Flow::go_on;
    }
    if (!t.ok()) return r.m.input.check.read_error(t);
    r.in.backspace();
    return Flow::go_on;
}

// A node of an "S" record: 0 passes no flow (warning), outside the grid is a
// data error; either way 0 is stored.
Flow check_node(Reading& r, int& node, std::string_view which) {
    if (node == 0) {
        return record_problem(r, r.s_line,
                              std::string(which) + " NODE IS 0: THE STRUCTURE PASSES NO FLOW AND IS NOT CHECKED",
                              Severity::warning);
    }
    if (in_grid(r.m, node)) return Flow::go_on;
    const int bad = node;
    // The node is cleared before the report is made, so when reading goes on after the error,
    // later steps see 0 and skip the cell tables instead of indexing outside them.
    node = 0;
    return record_problem(r, r.s_line,
                          std::string(which) + " NODE " + std::to_string(bad) + " IS OUTSIDE THE GRID (1 TO " +
                              std::to_string(r.m.grid.GRID_ELEMENT_COUNT) + ")");
}

// Looks at the values as read, before their signs are taken off, which is why negative node kinds
// down to -3 pass and INOUTCONT has no lower bound. The three tests are independent: a record with
// several bad values gets a message for each, as long as the reports let reading go on.
Flow check_s_values(Reading& r, const SRecord& v) {
    auto problem = [&](const std::string& what) { return record_problem(r, r.s_line, what); };
    if (v.ifporchan < -3 || v.ifporchan > 3) {
        if (auto f = problem("IFPORCHAN " + std::to_string(v.ifporchan) + " IS NOT A NODE KIND (0 TO 3)"); f != Flow::go_on)
            return f;
    }
    if (v.icurvtable < 0 || v.icurvtable > 3) {
        if (auto f = problem("ICURVTABLE " + std::to_string(v.icurvtable) + " IS NOT A DISCHARGE RULE (0 TO 3)");
            f != Flow::go_on)
            return f;
    }
    if (v.inoutcont > 2) {
        if (auto f = problem("INOUTCONT " + std::to_string(v.inoutcont) + " IS NOT 0, 1 OR 2 (OR NEGATIVE)");
            f != Flow::go_on)
            return f;
    }
    return Flow::go_on;
}

// Channel-to-channel structures joining the same two channel elements share
// one channel link, which carries the sum of their discharges. A structure
// that gives way to channel flow when its inflow is shallow cannot share it:
// the link would carry either the channel flow or the others' discharge.
Flow check_shared_channel_link(Reading& r) {
    const auto& hs = r.m.structures;
    const int i = r.s;
    if (hs.IFPORCHAN(i) != 1) return Flow::go_on;
    const int in = hs.HYDSTR_INFLOW_NODE(i);
    const int out = hs.HYDSTR_OUTFLOW_NODE(i);
    for (int k = 1; k < i; ++k) {
        const bool same = (hs.HYDSTR_INFLOW_NODE(k) == in && hs.HYDSTR_OUTFLOW_NODE(k) == out) ||
                          (hs.HYDSTR_INFLOW_NODE(k) == out && hs.HYDSTR_OUTFLOW_NODE(k) == in);
        if (hs.IFPORCHAN(k) != 1 || !same) continue;
        // Sharing a link is allowed as long as neither of the two structures has the bypass
        // switch.
        if (hs.HYDSTR_BYPASS_SWITCH(k) != 1 && hs.HYDSTR_BYPASS_SWITCH(i) != 1) continue;
        return record_problem(r, r.s_line,
                              "STRUCTURE " + std::to_string(k) + " (" +
                                  std::string(records::trim_right(hs.HYDSTR_NAME(k))) +
                                  ") ALREADY JOINS CHANNEL ELEMENTS " + std::to_string(in) + " AND " +
                                  std::to_string(out) +
                                  ": A STRUCTURE OF UNIT LENGTH THAT GIVES WAY TO CHANNEL FLOW MUST BE THE ONLY ONE "
                                  "BETWEEN TWO CHANNEL ELEMENTS");
    }
    return Flow::go_on;
}

// Reads, checks and echoes the "S" record at the current position and derives
// the structure's switches.
Flow read_s_record(Reading& r) {
    Model& m = r.m;
    auto& hs = m.structures;
    auto& chk = m.input.check;
    const int i = r.s;
    r.s_line = r.in.next_line();
    SRecord v;
    std::string tag;
    const IoResult res = r.in.read({records::text(tag, 1), records::text(v.name, NAME_LENGTH), v.ifporchan,
                                    v.icurvtable, v.in, v.out, v.inoutcont, v.ref, v.clength, v.cdiameter});
    if (auto f = required_record(m, res, "an S record"); f != Flow::go_on) return f;
    // Stored ahead of the checks so that record_problem can name the structure.
    hs.HYDSTR_NAME(i) = v.name;
    echo(m, HYSTRUC_BAC_UNIT, echo_s(),
         {T(short_name(v.name)), I(v.ifporchan), I(v.icurvtable), I(v.in), I(v.out), I(v.inoutcont), Value(v.ref),
          Value(v.clength), Value(v.cdiameter)});

    // A name longer than 30 characters: read it again with room for 40.
    go_back_to_line(r.in, r.s_line);
    std::string long_name;
    const IoResult again = r.in.read({records::text(tag, 1), records::text(long_name, NAME_TEST_LENGTH)});
    go_back_to_line(r.in, r.s_line);
    // The whole record is read once more because the name test took in just two items. This leaves
    // the file where the first complete read left it, ready for the next record.
    r.in.read({records::text(tag, 1), records::text(v.name, NAME_LENGTH), v.ifporchan, v.icurvtable, v.in, v.out,
               v.inoutcont, v.ref, v.clength, v.cdiameter});
    // A name of 35 characters comes back as 30 characters in one read and 35 in the other, so the
    // two differ. Trailing blanks are trimmed first, because padding alone does not make a name
    // too long.
    if (again.ok() && records::trim_right(long_name) != records::trim_right(v.name)) {
        const Severity sev = chk.check_mode() ? Severity::stop_after_checks : Severity::end_of_program;
        if (auto f = debug_error(m, sev, m1_layout(), {T(v.name)}, i,
                                 "Hydraulic structure has a name length longer than 30 characters. Please shorter "
                                 "the name to less than 30 characters");
            f != Flow::go_on)
            return f;
    }
    // Tests the value as read, so a negative node kind also requires the channel component.
    if (v.ifporchan != 0 && m.control.ICHANNEL == 0) {
        if (auto f = debug_error(m, Severity::stop_with_status_1, m2_layout(), {}, i,
                                 "A hydraulic structure has been assigned to a channel element (IFPORCHAN > 0 line S "
                                 "in HYSTRUC.DAT) and there is no channel component (ICHANNEL = 0 in CONT.DAT)");
            f != Flow::go_on)
            return f;
    }
    if (auto f = check_s_values(r, v); f != Flow::go_on) return f;
    if (auto f = check_node(r, v.in, "INFLOW"); f != Flow::go_on) return f;
    if (auto f = check_node(r, v.out, "OUTFLOW"); f != Flow::go_on) return f;
    if (v.in != 0 && v.in == v.out) {
        if (auto f = record_problem(r, r.s_line, "THE INFLOW NODE " + std::to_string(v.in) + " IS ALSO ITS OUTFLOW NODE");
            f != Flow::go_on)
            return f;
    }

    // The kind of the record after it must match the discharge rule.
    std::string next;
    if (auto f = peek_tag(r, next); f != Flow::go_on) return f;
    // Just the tags "C", "T" and "F" are judged, since each of them belongs to a single discharge
    // rule. Another tag, or the end of the file, passes here; finish_structure later warns about a
    // rule 0, 1 or 2 structure that did not get the records it needs.
    if ((next == "C" && v.icurvtable != 0) || (next == "T" && v.icurvtable != 1) ||
        (next == "F" && v.icurvtable != 2)) {
        if (auto f = debug_error(m, Severity::stop_with_status_1, m3_layout(), {I(v.in)}, i,
                                 "Hydraulic structure rating curve or rating table or generalized culvert switch "
                                 "(ICURVTABLE) does not match the assigned data");
            f != Flow::go_on)
            return f;
    }

    if (v.in != 0) hs.HYDSTR_NODE_CELL(v.in) = 1;
    if (v.out != 0) hs.HYDSTR_NODE_CELL(v.out) = 1;
    hs.HYDSTR_INFLOW_NODE(i) = v.in;
    hs.HYDSTR_OUTFLOW_NODE(i) = v.out;
    hs.ICURVTABLE(i) = v.icurvtable;
    hs.HYDSTR_HEADREF_ELEV(i) = v.ref;
    hs.CLENGTH(i) = v.clength;
    hs.CDIAMETER(i) = v.cdiameter;
    hs.IFPORCHAN(i) = v.ifporchan;
    if (v.ifporchan < 0) {
        hs.HYDSTR_IFPORCHAN_NEG(i) = 1;
        hs.IFPORCHAN(i) = -v.ifporchan;
    }
    // A joining structure: unit length, no diameter, the outflow node a neighbour of the inflow node.
    if (v.clength > BYPASS_LENGTH_LOW && v.clength < BYPASS_LENGTH_HIGH && v.cdiameter < BYPASS_DIAMETER && v.in != 0) {
        for (int d = 1; d <= 8; ++d) {
            const int nb = m.grid.NEIGHBOR(v.in, d);
            // A neighbour of 0 means there is no cell on that side. Without this test, an outflow
            // node cleared to 0 would match the missing neighbour of a cell at the grid edge and
            // switch the bypass on.
            if (nb != 0 && nb == v.out) {
                hs.HYDSTR_BYPASS_SWITCH(i) = 1;
                break;
            }
        }
    }
    hs.INOUTCONT(i) = v.inoutcont;
    if (v.inoutcont < 0) {
        hs.HYDSTR_NO_REVERSE_FLOW(i) = 1;
        // The switch above already holds the meaning of the sign, so -1 becomes 1, while -2 and
        // below become 0.
        hs.INOUTCONT(i) = v.inoutcont == -1 ? 1 : 0;
    }
    const float limit = m.units.metric() ? LONG_CULVERT_M : LONG_CULVERT_FT;
    if (v.clength > limit) hs.HYDSTR_LONG_CULVERT(i) = 1;
    // Compares the stored kind, so -2 counts as 2. The volumes are sized for all structures at the
    // first structure of this kind and kept for the later ones; a file without such a structure
    // leaves them empty.
    if (hs.IFPORCHAN(i) == 2 && hs.HYDSTR_CHAN_INFLOW_VOLUME.empty()) {
        const auto n = static_cast<std::size_t>(hs.HYDSTR_COUNT);
        hs.HYDSTR_CHAN_INFLOW_VOLUME.assign(n, 0.0);
        if (m.control.MUD == 1) hs.HYDSTR_CHAN_INFLOW_SED_VOLUME.assign(n, 0.0);
    }
    // Written as "not above 0" rather than "0 or below" so that a value that is not a number is
    // caught as well.
    if (hs.HYDSTR_LONG_CULVERT(i) == 1 && !(v.cdiameter > 0.0f)) {
        if (auto f = record_problem(r, r.s_line,
                                    "CDIAMETER " + number(v.cdiameter) + " OF A LONG CULVERT MUST BE ABOVE 0");
            f != Flow::go_on)
            return f;
    }
    return check_shared_channel_link(r);
}

// ---------------------------------------------------------------- lines of a structure

// A record that does not belong where it stands: passed over with a warning.
Flow stray_record(Reading& r, long line, const std::string& tag) {
    std::string text;
    r.in.read_line(text);
    const std::string where = r.s == 0 ? "BEFORE THE FIRST S RECORD" : "FOR ITS DISCHARGE RULE";
    return record_problem(r, line,
                          "RECORD \"" + tag + "\" IS NOT EXPECTED " + where + "; IT IS PASSED OVER: \"" +
                              records::printable(text) + "\"",
                          Severity::warning);
}

// A long culvert's area coefficient and exponent must be above 0 (the celerity divides by them).
Flow check_area_terms(Reading& r, long line, float c, float d) {
    if (c > 0.0f && d > 0.0f) return Flow::go_on;
    if (c == 0.0f && d == 0.0f) return Flow::go_on;  // the missing-area-terms message reports both at 0
    return record_problem(r, line,
                          "AREA COEFFICIENT " + number(c) + " AND EXPONENT " + number(d) +
                              " OF A LONG CULVERT MUST BE ABOVE 0");
}

// The values of a "C" or "R" record: depth, a, b and, for a long culvert, c, d; echoed.
struct CurveRecord {
    float depth = 0.0f, a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};
// A long culvert's record has two more values, the area coefficient and exponent. The number
// requested must fit the kind of culvert, because a list read that runs out of values goes on into
// the next record.
Flow read_curve_record(Reading& r, std::string_view what, CurveRecord& v) {
    Model& m = r.m;
    const bool lc = m.structures.HYDSTR_LONG_CULVERT(r.s) == 1;
    std::string tag;
    const IoResult res = lc ? r.in.read({records::text(tag, 1), v.depth, v.a, v.b, v.c, v.d})
                            : r.in.read({records::text(tag, 1), v.depth, v.a, v.b});
    if (auto f = required_record(m, res, what); f != Flow::go_on) return f;
    if (lc) {
        echo(m, HYSTRUC_BAC_UNIT, echo_c_long(),
             {T(tag), Value(v.depth), Value(v.a), Value(v.b), Value(v.c), Value(v.d)});
    } else {
        echo(m, HYSTRUC_BAC_UNIT, echo_c(), {T(tag), Value(v.depth), Value(v.a), Value(v.b)});
    }
    return Flow::go_on;
}

// The row index j advances for "C" and "R" records alike, while HYDSTR_NLINES is raised by "C"
// records alone. For the order C, C, R the rows are 1, 2 and 3 and HYDSTR_NLINES ends at 2.
Flow read_c_line(Reading& r, long line) {
    Model& m = r.m;
    auto& hs = m.structures;
    const int i = r.s;
    const int j = ++r.j;
    CurveRecord v;
    if (auto f = read_curve_record(r, "a C record", v); f != Flow::go_on) return f;
    hs.HYDSTR_REPL_FLAG(i, j) = 0;
    hs.HYDSTR_DEPTH(i, j) = v.depth;
    hs.HYDSTR_QCOEF(i, j) = v.a;
    hs.HYDSTR_QEXP(i, j) = v.b;
    ++hs.HYDSTR_NLINES(i);
    if (hs.HYDSTR_LONG_CULVERT(i) != 1) return Flow::go_on;
    hs.HYDSTR_ACOEF(i, j) = v.c;
    hs.HYDSTR_AEXP(i, j) = v.d;
    // Both terms at 0 are taken to mean they were left unassigned and get this message of their
    // own. check_area_terms then lets that pair pass, so the line is not reported twice.
    if (v.c == 0.0f && v.d == 0.0f) {
        if (auto f = debug_error(m, Severity::stop_after_checks, m4_layout(), {I(i)}, i,
                                 "Hydraulic structure must be assigned a culvert area coefficient and exponent for "
                                 "routing in a long culvert as prescribed by assigning the CLENGTH and CDIAMETER "
                                 "variables");
            f != Flow::go_on)
            return f;
    }
    return check_area_terms(r, line, v.c, v.d);
}

Flow read_r_line(Reading& r, long line) {
    Model& m = r.m;
    auto& hs = m.structures;
    const int i = r.s;
    const int j = ++r.j;
    CurveRecord v;
    if (auto f = read_curve_record(r, "an R record", v); f != Flow::go_on) return f;
    hs.HYDSTR_REPL_FLAG(i, j) = 1;
    // The depth belongs to the structure, not to the row: with several "R" records the last one
    // read stays.
    hs.HYDSTR_REPL_DEPTH(i) = v.depth;
    hs.HYDSTR_REPL_QCOEF(i, j) = v.a;
    hs.HYDSTR_REPL_QEXP(i, j) = v.b;
    if (hs.HYDSTR_LONG_CULVERT(i) != 1) return Flow::go_on;
    hs.HYDSTR_REPL_ACOEF(i, j) = v.c;
    hs.HYDSTR_REPL_AEXP(i, j) = v.d;
    // A pair of zeros is refused here too, because no separate message covers missing terms of a
    // replacement curve.
    if (v.c > 0.0f && v.d > 0.0f) return Flow::go_on;
    return record_problem(r, line,
                          "REPLACEMENT AREA COEFFICIENT " + number(v.c) + " AND EXPONENT " + number(v.d) +
                              " OF A LONG CULVERT MUST BE ABOVE 0");
}

// The checks of a rating-table row j: the first pair (reported on every row),
// rising depths and the rate of change.
Flow check_table_row(Reading& r, int j) {
    Model& m = r.m;
    auto& hs = m.structures;
    auto& chk = m.input.check;
    const int i = r.s;
    if (hs.HYDSTR_DEPTH(i, 1) > FIRST_PAIR_LIMIT || hs.HYDSTR_TABLE_Q(i, 1) > FIRST_PAIR_LIMIT) {
        m.input.warn(STATUS_REVIEW_TABLE);
        debug_error(m, Severity::warning, m6_layout(), {}, i,
                    "First data pair of a hydraulic structure rating table should be 0. 0. to interpolate the next "
                    "data pair");
    }
    if (j < 2) return Flow::go_on;
    const float d0 = hs.HYDSTR_DEPTH(i, j - 1);
    const float d1 = hs.HYDSTR_DEPTH(i, j);
    // Equal depths count as an error too, since rows must rise strictly.
    if (d0 >= d1) {
        m.input.warn(STATUS_REVIEW_TABLE);
        if (auto f = debug_error(m, Severity::stop_after_checks, m7_layout(), {I(i)}, i,
                                 "Hydraulic structure rating curve stage must increase with increasing discharge");
            f != Flow::go_on)
            return f;
    }
    // Skips rows that do not rise or hardly rise, which keeps the division away from 0. Their
    // slope stays 0, so the next row finds no usable earlier slope and is not compared.
    if (d1 - d0 > SLOPE_DEPTH_STEP) {
        float& slope = hs.HYDSTR_TABLE_SLOPE(i, j);
        slope = (hs.HYDSTR_TABLE_Q(i, j) - hs.HYDSTR_TABLE_Q(i, j - 1)) / (d1 - d0);
        const float before = hs.HYDSTR_TABLE_SLOPE(i, j - 1);
        // The rows (0, 0), (2, 4) and (3, 34) give slopes of 2 for row 2 and 30 for row 3. Row 3
        // starts at depth 2, above SLOPE_MIN_DEPTH, and 30 exceeds 10 times 2, so it is reported.
        // The first possible comparison is at row 3, because row 1 has no slope.
        if (j > 2 && d0 > SLOPE_MIN_DEPTH && before > SLOPE_MIN && slope > SLOPE_MIN &&
            std::fabs(slope) > SLOPE_JUMP * std::fabs(before)) {
            // Outside check mode the heading is written once and the lines of later structures
            // follow under it; in check mode it comes before each line.
            if (!r.m8_header_written || chk.check_mode()) chk.write(m8_header());
            r.m8_header_written = true;
            debug_error(m, Severity::warning, m8_line(), {T(short_name(hs.HYDSTR_NAME(i))), I(i), I(j)}, i,
                        "Rate of change in the following hydraulic structure rating tables may be unreasonable - "
                        "rate of change = 10 times previous stage rate of change");
        }
    }
    return Flow::go_on;
}

// A row of a long culvert has a third value, the flow area. The row is stored before
// check_table_row runs, as that function takes its depths and discharges from the tables.
Flow read_t_line(Reading& r, long line) {
    Model& m = r.m;
    auto& hs = m.structures;
    const int i = r.s;
    const int j = ++r.j;
    const bool lc = hs.HYDSTR_LONG_CULVERT(i) == 1;
    std::string tag;
    float depth = 0.0f, q = 0.0f, area = 0.0f;
    if (lc) {
        const IoResult res = r.in.read({records::text(tag, 1), depth, q, area});
        if (!res.ok()) {
            // The likely cause of a failed read here is a missing area, so this hint is given
            // first; the failure itself is then reported by required_record.
            debug_error(m, Severity::warning, m5_layout(), {}, i,
                        "Make sure that the \"ATABLE\" variable on line 4 of the HYSTRUC.DAT file is included");
            return required_record(m, res, "a T record with its flow area");
        }
    } else if (auto f = required_record(m, r.in.read({records::text(tag, 1), depth, q}), "a T record");
               f != Flow::go_on) {
        return f;
    }
    hs.HYDSTR_DEPTH(i, j) = depth;
    hs.HYDSTR_TABLE_Q(i, j) = q;
    ++hs.HYDSTR_NLINES(i);
    if (lc) {
        hs.ATABLE(i, j) = area;
        echo(m, HYSTRUC_BAC_UNIT, echo_t_long(), {T(tag), Value(depth), Value(q), Value(area)});
        // Row 1 is exempt, because a table is expected to begin with zero depth and discharge,
        // where the area is 0 too.
        if (j > 1 && !(area > 0.0f)) {
            if (auto f = record_problem(r, line, "FLOW AREA " + number(area) + " OF A LONG CULVERT MUST BE ABOVE 0");
                f != Flow::go_on)
                return f;
        }
    } else {
        echo(m, HYSTRUC_BAC_UNIT, echo_t(), {T(tag), Value(depth), Value(q)});
    }
    return check_table_row(r, j);
}

// Values the culvert equations divide by, and the entrance and culvert types.
Flow check_culvert_values(Reading& r, long line) {
    auto& hs = r.m.structures;
    const int i = r.s;
    auto problem = [&](const std::string& what, Severity sev = Severity::stop_after_checks) {
        return record_problem(r, line, what, sev);
    };
    const int type = hs.CULVERT_TYPE(i);
    if (type != 1 && type != 2) {
        if (auto f = problem("CULVERT TYPE " + std::to_string(type) + " IS NOT 1 (BOX) OR 2 (PIPE): THE CULVERT PASSES NO FLOW",
                             Severity::warning);
            f != Flow::go_on)
            return f;
    }
    const int entrance = hs.CULVERT_ENTRANCE(i);
    if (entrance < 1 || entrance > 3) {
        if (auto f = problem("ENTRANCE TYPE " + std::to_string(entrance) + " IS NOT 1, 2 OR 3"); f != Flow::go_on)
            return f;
    }
    if (!(hs.CULVERT_MANNING_N(i) > 0.0)) {
        if (auto f = problem("MANNING N " + number(hs.CULVERT_MANNING_N(i)) + " MUST BE ABOVE 0"); f != Flow::go_on)
            return f;
    }
    if (hs.CULVERT_KE(i) < 0.0) {
        if (auto f = problem("ENTRANCE LOSS COEFFICIENT " + number(hs.CULVERT_KE(i)) + " MUST NOT BE NEGATIVE");
            f != Flow::go_on)
            return f;
    }
    // The width matters for a box culvert alone; a pipe may have 0 here.
    if (type == 1 && !(hs.CULVERT_WIDTH(i) > 0.0)) {
        if (auto f = problem("BOX WIDTH " + number(hs.CULVERT_WIDTH(i)) + " MUST BE ABOVE 0"); f != Flow::go_on)
            return f;
    }
    if (!(hs.CDIAMETER(i) > 0.0f)) {
        if (auto f = problem("CDIAMETER " + number(hs.CDIAMETER(i)) + " OF A CULVERT MUST BE ABOVE 0");
            f != Flow::go_on)
            return f;
    }
    if (hs.CULVERT_BARRELS(i) < 1) return problem("BARRELS " + std::to_string(hs.CULVERT_BARRELS(i)) + " MUST BE 1 OR MORE");
    return Flow::go_on;
}

// The "F" record: six values, or five (the barrels then 1, echoed as "FA").
Flow read_f_line(Reading& r, long line) {
    Model& m = r.m;
    auto& hs = m.structures;
    const int i = r.s;
    r.f_read = true;
    std::string tag;
    int type = 0, entrance = 0, barrels = 1;
    double n = 0.0, ke = 0.0, width = 0.0;
    // The tag is item 1 and the barrels are item 7, so a failure at item 7 means that the five
    // values before it were read well.
    const IoResult res = r.in.read({records::text(tag, 1), type, entrance, n, ke, width, barrels});
    bool five = false;
    if (res.ok()) {
        echo(m, HYSTRUC_BAC_UNIT, echo_f6(), {I(type), I(entrance), Value(n), Value(ke), Value(width), I(barrels)});
    } else if (res.eof() && res.item == 7) {
        five = true;  // the last record of the file, without barrels: no echo
        barrels = 1;
    } else if (res.error() && res.item == 7 && res.line > line) {
        // Five values: the read ran on into the next record. Read the five again.
        go_back_to_line(r.in, line);
        barrels = 1;
        if (auto f = required_record(m, r.in.read({records::text(tag, 1), type, entrance, n, ke, width}), "an F record");
            f != Flow::go_on)
            return f;
        echo(m, HYSTRUC_BAC_UNIT, echo_f5(), {I(type), I(entrance), Value(n), Value(ke), Value(width)});
        five = true;
    } else {
        return required_record(m, res, "an F record");
    }
    (void)five;
    hs.CULVERT_TYPE(i) = type;
    hs.CULVERT_ENTRANCE(i) = entrance;
    hs.CULVERT_MANNING_N(i) = n;
    hs.CULVERT_KE(i) = ke;
    hs.CULVERT_WIDTH(i) = width;
    hs.CULVERT_BARRELS(i) = barrels;
    if (!(hs.CLENGTH(i) > 0.0f)) {
        if (auto f = debug_error(m, Severity::stop_after_checks, m9_layout(), {I(i)}, i,
                                 "Culvert length must assign in the S-line of the HYSTRUC.DAT if the generalized "
                                 "culvert equations are being used");
            f != Flow::go_on)
            return f;
    }
    // The culvert equations get double-precision copies of the length and diameter from the "S"
    // record, so that record must have been stored before.
    hs.CULVERT_DIAMETER(i) = hs.CDIAMETER(i);
    hs.CULVERT_LENGTH(i) = hs.CLENGTH(i);
    hs.HYDSTR_CULVERT_EQ(i) = 1;
    return check_culvert_values(r, line);
}

// The end of a structure's records: the half step of a rating table, the
// node tables.
Flow finish_structure(Reading& r) {
    Model& m = r.m;
    auto& hs = m.structures;
    const int i = r.s;
    if (i < 1) return Flow::go_on;
    const int rule = hs.ICURVTABLE(i);
    if (rule == 1) {
        const int n = hs.HYDSTR_NLINES(i);
        if (n >= 2) {
            // Half of the mean spacing between rows: 6 rows from depth 0 to depth 10 give 10 / (5
            // x 2) = 1. At least 2 rows are required, or the divisor would be 0.
            hs.HYDSTR_TABLE_HALFSTEP(i) = (hs.HYDSTR_DEPTH(i, n) - hs.HYDSTR_DEPTH(i, 1)) / (static_cast<float>(n - 1) * 2.0f);
        } else if (auto f = record_problem(r, r.s_line,
                                           "A RATING TABLE OF " + std::to_string(n) + " ROW(S) PASSES NO FLOW",
                                           Severity::warning);
                   f != Flow::go_on) {
            return f;
        }
    }
    if (rule == 0 && hs.HYDSTR_NLINES(i) < 1) {
        if (auto f = record_problem(r, r.s_line, "A RATING CURVE WITHOUT C RECORDS PASSES NO FLOW", Severity::warning);
            f != Flow::go_on)
            return f;
    }
    if (rule == 2 && !r.f_read) {
        if (auto f = record_problem(r, r.s_line, "NO F RECORD FOLLOWS: THE CULVERT PASSES NO FLOW", Severity::warning);
            f != Flow::go_on)
            return f;
    }
    const int kind = hs.IFPORCHAN(i);
    for (int node : {hs.HYDSTR_INFLOW_NODE(i), hs.HYDSTR_OUTFLOW_NODE(i)}) {
        if (node == 0) continue;
        // A cell named by several structures keeps the number and kind of the last one in file
        // order.
        hs.HYDSTR_OF_CELL(node) = i;
        // The kind is stored plus 1, so kind 0 is written as 1 and differs from an entry of 0. The
        // range test is needed because an IFPORCHAN outside 0 to 3 may have been reported and
        // still be stored.
        if (kind >= 0 && kind <= 3) hs.HYDSTR_CELL_KIND(node) = kind + 1;
    }
    return Flow::go_on;
}

// One record of the structure pass, by its tag.
Flow structure_record(Reading& r, const std::string& tag, long line) {
    auto& hs = r.m.structures;
    std::string skipped;
    if (tag == "D") {
        r.in.read_line(skipped);
        return Flow::go_on;
    }
    // The value -1 matches no discharge rule, so before the first "S" record everything but a "D"
    // is treated as stray.
    const int rule = r.s >= 1 ? hs.ICURVTABLE(r.s) : -1;
    if (tag == "B" && rule == 3) {
        r.in.read_line(skipped);  // read by the bridge set-up, or refused there
        return Flow::go_on;
    }
    // Keeps j within the number of lines counted for this structure, and so within the width of
    // the line tables, even if the file no longer agrees with the counting pass.
    if (r.s >= 1 && r.j < r.lines[static_cast<std::size_t>(r.s)]) {
        if (rule == 0 && tag == "C") return read_c_line(r, line);
        if (rule == 0 && tag == "R") return read_r_line(r, line);
        if (rule == 1 && tag == "T") return read_t_line(r, line);
    }
    // A second "F" record for the same structure falls through to the stray warning, and the
    // values of the first remain.
    if (rule == 2 && tag == "F" && !r.f_read) return read_f_line(r, line);
    return stray_record(r, line, tag);
}

// The structure pass: every record in file order.
Flow structure_pass(Reading& r) {
    Model& m = r.m;
    auto& hs = m.structures;
    r.in.rewind();
    for (;;) {
        const long line = r.in.next_line();
        std::string tag;
        const IoResult t = read_tag(r.in, tag);
        if (t.eof()) break;
        if (!t.ok()) return m.input.check.read_error(t);
        // The tag was read just to choose the reader. Stepping back lets that reader take the
        // record from its beginning, tag included.
        r.in.backspace();
        if (tag == "S") {
            // The previous structure has to be closed while s still points to it and before j and
            // f_read are cleared for the new one.
            if (auto f = finish_structure(r); f != Flow::go_on) return f;
            if (r.s >= hs.HYDSTR_COUNT) break;  // the file changed since it was counted
            ++r.s;
            r.j = 0;
            r.f_read = false;
            if (auto f = read_s_record(r); f != Flow::go_on) return f;
            if (hs.ICURVTABLE(r.s) == 3) {
                if (auto f = structures::read_bridge_records(m, r.s); f != Flow::go_on) return f;
            }
            continue;
        }
        if (auto f = structure_record(r, tag, line); f != Flow::go_on) return f;
    }
    return finish_structure(r);
}

// ---------------------------------------------------------------- "D" records and repeated nodes

Flow dline_pass(Reading& r) {
    Model& m = r.m;
    auto& hs = m.structures;
    // Filled in rising structure number, so the list of a node is in file order and its first
    // entries are the first structures of the file.
    std::unordered_map<int, std::vector<int>> by_outflow;
    for (int k = 1; k <= hs.HYDSTR_COUNT; ++k) {
        if (hs.HYDSTR_OUTFLOW_NODE(k) != 0) by_outflow[hs.HYDSTR_OUTFLOW_NODE(k)].push_back(k);
    }
    r.in.rewind();
    r.s = 0;
    for (;;) {
        const long line = r.in.next_line();
        std::string tag;
        const IoResult t = read_tag(r.in, tag);
        if (t.eof()) break;
        if (!t.ok()) return m.input.check.read_error(t);
        if (tag != "D") continue;
        r.in.backspace();
        int node = 0;
        float capacity = 0.0f;
        if (auto f = required_record(m, r.in.read({records::text(tag, 1), node, capacity}), "a D record");
            f != Flow::go_on)
            return f;
        echo(m, HYSTRUC_BAC_UNIT, echo_d(), {I(node), Value(capacity)});
        if (!in_grid(m, node)) {
            if (auto f = record_error(m, HYSTRUC_FILE, line,
                                      "D RECORD NODE " + std::to_string(node) + " IS OUTSIDE THE GRID (1 TO " +
                                          std::to_string(m.grid.GRID_ELEMENT_COUNT) + ")",
                                      HYSTRUC_CODE);
                f != Flow::go_on)
                return f;
            continue;
        }
        const auto it = by_outflow.find(node);
        // A "D" node that no structure flows out to is echoed and otherwise has no effect.
        if (it == by_outflow.end()) continue;
        // The node's limited total is delivered by its first structure that is no
        // long culvert; a long culvert delivers its own routed outflow (the
        // capacity does not limit it), so it neither shares nor delivers the total.
        bool delivered = false;
        // For structures 2 (a long culvert), 5 and 7 at one outflow node, all three get the node
        // and the capacity. Structure 5 delivers the limited total, 7 is marked as sharing it, and
        // 2 is neither.
        for (const int k : it->second) {
            const bool long_culvert = hs.HYDSTR_LONG_CULVERT(k) == 1;
            // The first "D" record for a node counts; a second one for the same node finds the
            // entries taken and changes nothing.
            if (hs.HYDSTR_DLINE_NODE(k) == 0) {
                hs.HYDSTR_DLINE_NODE(k) = node;
                hs.HYDSTR_DLINE_CAPACITY(k) = capacity;
                if (!long_culvert && delivered) hs.HYDSTR_DLINE_SHARED(k) = 1;
            }
            if (!long_culvert) delivered = true;
        }
    }
    return Flow::go_on;
}

// Run for files without "D" records, since its outflow warning asks for one. With "D" records the
// use counts keep the zeros they were allocated with.
void repeated_nodes(Model& m) {
    auto& hs = m.structures;
    hs.HYDSTR_INFLOW_NODE_USES.fill(0);
    hs.HYDSTR_OUTFLOW_NODE_USES.fill(0);
    for (int i = 1; i <= hs.HYDSTR_COUNT; ++i) {
        const int in = hs.HYDSTR_INFLOW_NODE(i);
        const int out = hs.HYDSTR_OUTFLOW_NODE(i);
        // The count is raised before the test, so the first use is silent and each later one
        // warns: three structures at one inflow node give two warnings.
        if (in != 0 && ++hs.HYDSTR_INFLOW_NODE_USES(in) >= 2) {
            debug_error(m, Severity::warning, m10_layout(), {I(in)}, i,
                        "Hydraulic structure inflow node is repeated more than once");
        }
        if (out != 0 && ++hs.HYDSTR_OUTFLOW_NODE_USES(out) >= 2) {
            debug_error(m, Severity::warning, m11_layout(), {I(out)}, i,
                        "Hydraulic structure outflow node is repeated more than once without assigning a D-line "
                        "conveyance capacity limitation. Either revise the outflow nodes or add a D-line");
        }
    }
}

// The inflow and outflow nodes of all structures, for the set-up of the cell surface areas.
void list_structure_nodes(Model& m) {
    auto& hs = m.structures;
    hs.structure_node_cells.clear();
    for (int i = 1; i <= hs.HYDSTR_COUNT; ++i) {
        for (int node : {hs.HYDSTR_INFLOW_NODE(i), hs.HYDSTR_OUTFLOW_NODE(i)}) {
            // A cell used by several structures is listed once for each use, since repeats are not
            // removed. Nodes of 0 are left out because they name no cell.
            if (node != 0) hs.structure_node_cells.push_back(node);
        }
    }
}

}  // namespace

// ==================================================================== step 21: structures
Flow read_structure_files(Model& m) {
    auto& chk = m.input.check;
    auto& hs = m.structures;
    chk.begin_file(HYSTRUC_FILE);
    if (auto f = open_output_file(m, WARNINGS_UNIT, WARNINGS_FILE); f != Flow::go_on) return f;
    chk.CURRENT_DATA_FILE = std::string(HYSTRUC_FILE);
    // The counting pass adds to the line and "D" counters without clearing them, so counts left
    // from an earlier reading must be removed here.
    hs.HYDSTR_COUNT = 0;
    hs.HYDSTR_DLINE_COUNT = 0;
    hs.HYDSTR_MAX_LINES = 0;
    RecordFile* in = m.files.file(HYSTRUC_UNIT);
    if (in == nullptr) return Flow::go_on;  // missing: reported when the data files were opened

    Reading r(m, *in);
    int count = 0;
    if (auto f = counting_pass(r, count); f != Flow::go_on) return f;
    if (count < 1) {
        return record_error(m, HYSTRUC_FILE, 0, "THE FILE HOLDS NO STRUCTURE (NO S RECORD)", HYSTRUC_CODE);
    }
    // allocate_structure_tables sets both counters back to 0, so they are kept here and restored
    // before allocate_line_tables, which takes its sizes from them.
    const int dlines = hs.HYDSTR_DLINE_COUNT;
    const int max_lines = hs.HYDSTR_MAX_LINES;
    allocate_structure_tables(m, count);
    hs.HYDSTR_COUNT = count;
    hs.HYDSTR_DLINE_COUNT = dlines;
    hs.HYDSTR_MAX_LINES = max_lines;
    allocate_line_tables(m);

    if (auto f = structure_pass(r); f != Flow::go_on) return f;
    if (auto f = chk.test_point(); f != Flow::go_on) return f;
    if (hs.HYDSTR_DLINE_COUNT > 0) {
        if (auto f = dline_pass(r); f != Flow::go_on) return f;
    } else {
        repeated_nodes(m);
    }
    list_structure_nodes(m);
    return Flow::go_on;
}
// ==================================================================== end step 21

}  // namespace rivula::input
