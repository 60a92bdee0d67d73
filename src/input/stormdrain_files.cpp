// The storm-drain link files: "SWMMRIVULA.DAT" (inlets), "SWMMOUTF.DAT"
// (outfalls), "SDCLOGGING.DAT" (inlet clogging) and "SWMMRIVULART.DAT"
// (type-4 rating tables and culvert data), with the inlet geometry checks
// and their messages in "STORMDRAIN_ERROR.CHK", and the echo copies. Then
// the engine input scan and the start call of the engine.
//
// A value that cannot be read, a file ending before its count, a grid
// element outside the grid and more than 4000 inlets or outfalls are reported
// in "ERROR.CHK" with the file and line; the checks of the inlet geometry
// keep their own messages and severities.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/record_values.h"
#include "input/record_checks.h"
#include "input/stormdrain_input.h"
#include "stormdrain/stormdrain.h"
#include "stormdrain/surface_exchange.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::RecordFile;
using records::Value;
using stormdrain::OUTFIN_OUT_UNIT;
using stormdrain::OUTFIN_TMP_UNIT;
using stormdrain::QIN_OUT_UNIT;
using stormdrain::QIN_TMP_UNIT;
using stormdrain::sd_write;

// Reads the storm-drain link files into the model's tables and checks them before the engine
// starts. open_files opens them and sets the counts, size_tables shapes the tables to those
// counts, and the readers then fill them by one-based inlet or outfall number. Inlets come first
// because the clogging data, the duplicate checks and the rating tables look inlets up by grid
// element. A step that must stop the run returns a Flow other than go_on, which the callers hand
// straight up. In check mode, geometry and duplicate findings go to the debug log and reading
// continues where a normal run could end.
constexpr int RT_UNIT = 1559;
constexpr int OUTF_UNIT = 1562;
constexpr int OUTF_BAC_UNIT = 1564;
constexpr int INLET_BAC_UNIT = 1567;
constexpr int CLOG_UNIT = 1568;
constexpr int CLOG_BAC_UNIT = 1569;
constexpr std::string_view CLOG_FILE = "SDCLOGGING.DAT";
constexpr std::string_view RT_FILE = "SWMMRIVULART.DAT";
constexpr std::size_t SKIPPED_VALUE_LENGTH = 256;
// Widened from a float on purpose: the double keeps the single-precision rounding of 12.566, which
// differs slightly from the double 12.566.
constexpr double NODE_AREA = static_cast<double>(12.566f);  // ft2, the engine's default node area
constexpr int DEFAULT_NODE_CODE = 3;
// Serves both as the feature value read from a D record and as the node code stored for that
// inlet, so the two must stay equal.
constexpr int FEATURE_NO_EXCHANGE = 99;
constexpr int MANHOLE_CODE = 2;

// The limits are floats because the inlet values are floats. A double 2.3 does not equal a float
// 2.3, so with double constants the exact grate comparison would report even a correct
// coefficient.
constexpr float GEOMETRY_MIN = 0.1f;
constexpr float WEIR_LOW = 2.8f;
constexpr float WEIR_HIGH = 3.2f;
constexpr float GRATE_WEIR = 2.3f;

using record_values::I;
using record_values::S;

// Each of these layouts is a function-local static, built on the first call and then shared by
// reference, so repeated writes do not build it again.
const Layout& title_qin() { static const Layout l(R"(( 2X "INFLOW DISCHARGE TO STORM DRAIN" ))"); return l; }
const Layout& title_outfin() { static const Layout l(R"(( 2X "OUTFALL DISCHARGE TO RIVULA" ))"); return l; }
const Layout& echo_ten() { static const Layout l("( 1X A1 1X I9 1X A25 1X I5 4F10.3 I5 F8.2 )"); return l; }
const Layout& echo_nine() { static const Layout l("( 1X A1 1X I9 1X A25 1X I5 4F10.3 I5 )"); return l; }
const Layout& echo_outfall() { static const Layout l("( 1X A40 1X I9 I5 )"); return l; }
const Layout& geometry_header() {
    static const Layout l(
        R"(( / 2X "*** THERE ARE A MISSING OR INAPPROPIATE STORM DRAIN INLET GEOMETRY IN FILE: " A20 " ***" / ))");
    return l;
}
// The two layouts differ only in the width of the error text. "WIDTH OR HEIGHT MUST BE GREATER"
// has 31 characters and fits A32, while the weir range text has 48 and needs A50. A new finding
// longer than 32 characters must set wide.
const Layout& review_line(bool wide) {
    static const Layout l32(
        R"(( / 2X "*** REVIEW STORM DRAIN INLET: " A25 " DRAIN TYPE: " I5 " ON GRID CELL: " I10 " ERROR: " A32 " ***" / ))");
    static const Layout l50(
        R"(( / 2X "*** REVIEW STORM DRAIN INLET: " A25 " DRAIN TYPE: " I5 " ON GRID CELL: " I10 " ERROR: " A50 " ***" / ))");
    return wide ? l50 : l32;
}
const Layout& curb_message() { static const Layout l("( / / 2X A160 )"); return l; }
const Layout& pair_marker() {
    static const Layout l(R"(( / 2X "*** THERE ARE POTENTIAL DATA ERROR(S) IN FILE " A30 " ***" ))");
    return l;
}
// Takes the grid element first and the inlet name second, the reverse of same_name_line; the value
// list of the caller has to follow the layout's order.
const Layout& same_cell_line() {
    static const Layout l(R"(( 2X "*** MULTIPLE INLETS ASSIGNED TO ONE GRID CELL  ***" I14 1X A50 / ))");
    return l;
}
const Layout& same_name_line() {
    static const Layout l(R"(( 2X "*** MULTIPLE CELLS ASSIGNED TO ONE INLET  ***" A50 1X I14 / ))");
    return l;
}
const Layout& missing_table() {
    static const Layout l(
        R"(( / 2X " THERE IS A TYPE 4 INLET (REVIEW SWMMRIVULA.DAT FILE ) THAT IS MISSING THE RATING TABLE IN THE SWMMRIVULART FILE  " / ))");
    return l;
}


// Passes over a leading first line of the inlet file that is not a D record.
IoResult skip_inlet_header(RecordFile& in) {
    in.rewind();
    std::string first;
    IoResult r = in.read({records::text(first, 2)});
    // The value is read as two characters, so a lone D arrives with a trailing blank. The
    // backspace gives the record back; without it the first inlet would be lost.
    if (r.ok() && first == "D ") in.backspace();
    return r;
}

// One geometry check of an inlet that found something.
struct GeometryFinding {
    std::string_view error;   // error text of the review line
    std::string_view debug;   // debug-log text
    bool wide = false;        // A50 in place of A32
    bool counted = true;      // adds to the geometry error count outside the check mode
    bool ends = false;        // the value named is negative: end of program outside the check mode
    bool always_header = false;
};

// One instance lives through the whole inlet file, so the heading logic remembers findings of
// earlier inlets.
struct InletReading {
    int geometry_errors = 0;
    bool ended = false;  // an end-of-program check fired outside the check mode
};

// Writes one finding and decides its effect on the run. It never stops anything itself: it only
// sets state.ended, which read_inlets tests once the inlet's checks are done.
void geometry_message(Model& m, int i, const GeometryFinding& g, InletReading& state) {
    const auto& sd = m.stormdrain;
    auto& chk = m.input.check;
    // The heading is written until a first counted finding exists. An uncounted one, such as a
    // perimeter of 0.05 for type 3, leaves the count at zero, so the next finding gets the heading
    // again.
    if (g.always_header || state.geometry_errors == 0 || chk.check_mode()) {
        sd_write(m, geometry_header(), {S(SWMM_INLET_FILE)});
    }
    sd_write(m, review_line(g.wide),
             {S(stormdrain::name_field(sd.SWMM_INLET_NAME(i), SWMM_INLET_NAME_LENGTH)), I(sd.SWMM_INLET_TYPE(i)),
              I(sd.SWMM_INLET_CELL(i)), S(g.error)});
    // In check mode the finding goes to the debug log and neither the count nor the end flag
    // changes, so a negative length does not stop the reading.
    if (chk.check_mode()) {
        chk.debug_record(DebugNote{sd.SWMM_INLET_CELL(i), SWMM_CODE, g.debug, true});
        return;
    }
    if (g.counted) ++state.geometry_errors;
    if (g.ends) state.ended = true;
}

// The geometry checks of inlet i, in the order of its type.
void geometry_checks(Model& m, int i, InletReading& state) {
    const auto& sd = m.stormdrain;
    // The typical weir coefficients hold for English units only, so metric projects skip these
    // comparisons for each type.
    const bool english = !m.units.metric();
    const int type = sd.SWMM_INLET_TYPE(i);
    const float length = sd.SWMM_INLET_LENGTH(i);
    const float width = sd.SWMM_INLET_WIDTH(i);
    const float height = sd.SWMM_INLET_HEIGHT(i);
    const float weir = sd.SWMM_INLET_WEIRCOEF(i);
    constexpr std::string_view LENGTH_TEXT = "LENGHT MUST BE GREATER";
    constexpr std::string_view LENGTH_DEBUG = "Lenght must be greater";
    constexpr std::string_view RANGE_TEXT = "TYPICAL WEIR DRAIN COEFFICIENT: RANGE 2.8 TO 3.2";
    constexpr std::string_view RANGE_DEBUG = "Typical weir drain coefficient: range 2.8 to 3.2";
    // Both ends of the range are accepted: 2.8 and 3.2 pass, 2.7 and 3.3 are reported.
    const bool weir_out_of_range = english && (weir < WEIR_LOW || weir > WEIR_HIGH);
    if (type == 1) {
        // The limit itself fails, so a length of 0.1 is reported. A length of 0.05 is reported and
        // the run goes on, while -0.5 also sets the end flag outside check mode.
        if (length <= GEOMETRY_MIN)
            geometry_message(m, i, {LENGTH_TEXT, LENGTH_DEBUG, false, true, length < 0.0f, true}, state);
        if (height <= GEOMETRY_MIN)
            geometry_message(m, i, {"HEIGHT MUST BE GREATER", "Height must be greater", false, true, height < 0.0f},
                             state);
        if (weir_out_of_range) geometry_message(m, i, {RANGE_TEXT, RANGE_DEBUG, true, true, weir < 0.0f}, state);
    } else if (type == 2) {
        if (length <= GEOMETRY_MIN)
            geometry_message(m, i, {LENGTH_TEXT, LENGTH_DEBUG, false, true, length < 0.0f}, state);
        if (width <= GEOMETRY_MIN || height <= GEOMETRY_MIN)
            geometry_message(m, i,
                             {"WIDTH OR HEIGHT MUST BE GREATER", "Width or height must be greater", false, true,
                              width < 0.0f},
                             state);
        // An exact comparison: a grate coefficient of 2.31 is already reported. Only a negative
        // one ends the run.
        if (english && weir != GRATE_WEIR)
            geometry_message(m, i,
                             {"TYPICAL WEIR DRAIN COEFFICIENT: 2.3", "Typical weir drain coefficient: 2.3", true, true,
                              weir < 0.0f},
                             state);
    } else if (type == 3 || type == 5) {
        // For types 3 and 5 the length column holds the perimeter and the width column the area,
        // hence the different texts. These two findings are neither counted nor able to end the
        // run, even for negative values.
        if (length <= GEOMETRY_MIN)
            geometry_message(m, i, {"PERIMETER MUST BE GREATER", "Perimeter must be greater", false, false}, state);
        if (width <= GEOMETRY_MIN)
            geometry_message(m, i, {"AREA MUST BE GREATER", "Area must be greater", false, false}, state);
        if (weir_out_of_range) geometry_message(m, i, {RANGE_TEXT, RANGE_DEBUG, true, true, weir < 0.0f}, state);
        if (type == 5 && height <= 0.0f)
            geometry_message(m, i,
                             {"SURCHARGE DEPTH MUST BE GREATER THAN ZERO", "Surcharge depth must be greater than zero",
                              true, true, false},
                             state);
    }
}

// Gives the tables their size and starting values. It must run after the counts are known and
// before any reader, because the readers write by index without growing anything. With counts of
// zero it leaves the inlet and outfall tables empty, which the too-many-nodes path uses.
void size_tables(Model& m, int inlets, int outfalls) {
    auto& sd = m.stormdrain;
    const auto n = static_cast<std::size_t>(inlets);
    const auto o = static_cast<std::size_t>(outfalls);
    sd.SWMM_OUTFALL_CELL.assign(o, 0);
    sd.SWMM_OUTFALL_SWITCH.assign(o, 0);
    sd.SWMM_OUTFALL_NAME.assign(o, std::string());
    sd.SWMM_OUTFALL_ACTIVE.assign(o, 0);
    sd.SWMM_OUTFALL_VOL.assign(o, 0.0);
    for (auto* t : {&sd.SWMM_INLET_CELL, &sd.SWMM_INLET_TYPE, &sd.SWMM_INLET_FEATURE, &sd.SWMM_T4_INDEX,
                    &sd.SWMM_INLET_STATE, &sd.SWMM_QIN_DONE, &sd.SWMM_RETURN_FLAG, &sd.SWMM_RIM_REVISION}) {
        t->assign(n, 0);
    }
    // "0" stands for an inlet without a name; duplicate_checks leaves such inlets out of the name
    // comparison.
    sd.SWMM_INLET_NAME.assign(n, "0");
    for (auto* t : {&sd.SWMM_INLET_LENGTH, &sd.SWMM_INLET_WIDTH, &sd.SWMM_INLET_HEIGHT, &sd.SWMM_INLET_WEIRCOEF,
                    &sd.SWMM_BELOW_BED_VOL}) {
        t->assign(n, 0.0f);
    }
    for (auto* t : {&sd.SWMM_CURB_HEIGHT, &sd.SWMM_CLOG_FACTOR, &sd.SWMM_CLOG_TIME, &sd.SWMM_INLET_VOL_STEP,
                    &sd.SWMM_INLET_VOL_STEP2, &sd.SWMM_INLET_VOL, &sd.SWMM_INLET_VOL_ACC, &sd.SWMM_RETURN_VOL,
                    &sd.SWMM_RETURN_Q, &sd.SWMM_INLET_DEPTH, &sd.SWMM_INLET_Q, &sd.SWMM_INLET_RIM_ELEV,
                    &sd.SWMM_HEAD_ABOVE_RIM, &sd.SWMM_INLET_HEAD, &sd.SWMM_HEAD_VOL}) {
        t->assign(n, 0.0);
    }
    // These arrays are filled, not resized: they have one place per engine slot, whatever the
    // number of inlets, and are indexed from zero.
    sd.SWMM_NODE_CODE.fill(DEFAULT_NODE_CODE);
    sd.SWMM_SURCHARGE_DEPTH.fill(0.0);
    sd.SWMM_NODE_AREA.fill(NODE_AREA);
    sd.SWMM_NODE_INT.fill(0);
    // Zero means no inlet in the grid element. A negative element count is raised to zero first,
    // since converting it to an unsigned size would ask for a huge table.
    sd.SWMM_CELL_INLET.assign(static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0)), 0);
    sd.SWMM_ENGINE_TIME = 0.0;
    sd.SWMM_ENGINE_MODE = 0;
    sd.SWMM_VOL_INLETS = sd.SWMM_VOL_RETURN = sd.SWMM_VOL_OUTFALL_OUT = sd.SWMM_VOL_OUTFALL_IN = 0.0;
}

// Counts the lines of a file (first value of each line until its end), and
// those whose first value is exactly "D" when `only_d`.
Flow count_lines(Model& m, RecordFile& f, std::string_view file, bool only_d, int& count) {
    // The count goes straight into the caller's variable, and the file is left at its end, so the
    // caller has to rewind before reading records.
    count = 0;
    for (;;) {
        std::string first;
        const IoResult r = f.read({records::text(first, SKIPPED_VALUE_LENGTH)});
        if (r.eof()) break;
        if (!r.ok()) return read_error_in(m, file, r);
        if (!only_d || trimmed(first) == "D") ++count;
    }
    return Flow::go_on;
}

// More nodes than the engine's exchange buffers hold.
Flow too_many(Model& m, std::string_view file, int count, std::string_view what) {
    return record_error(m, file, 0,
                        "THE FILE HOLDS " + std::to_string(count) + " " + std::string(what) +
                            ", MORE THAN THE 4000 THE STORM-DRAIN EXCHANGE CAN HOLD",
                        SWMM_CODE);
}

// Reads the D records; `lines` receives each inlet's record as written and its line number.
Flow read_inlets(Model& m, RecordFile& in, InletReading& state, LinkFileRecords& lines) {
    auto& sd = m.stormdrain;
    auto& chk = m.input.check;
    // The form: ten values, or nine when the first inlet's ten cannot be read.
    bool ten = true;
    {
        skip_inlet_header(in);
        std::string tag, name;
        int cell = 0, type = 0, feature = 0;
        float v[4] = {};
        double curb = 0.0;
        // Only the success of this trial read matters; its values are dropped. The form is chosen
        // once for the whole file, so when the first inlet has ten values, a later one without a
        // curb height is a read error.
        ten = in.read({records::text(tag, 1), cell, records::text(name, SWMM_INLET_NAME_LENGTH), type, v[0], v[1], v[2],
                       v[3], feature, curb})
                  .ok();
        skip_inlet_header(in);
    }
    for (int i = 1; i <= sd.SWMM_NINLETS; ++i) {
        std::string tag, name;
        int cell = 0, type = 0, feature = 0;
        float length = 0.0f, width = 0.0f, height = 0.0f, weir = 0.0f;
        double curb = 0.0;
        // Remembers where the record starts, because the read consumes it and its raw text is
        // still needed afterwards.
        const long first_line = in.next_line();
        IoResult r = ten ? in.read({records::text(tag, 1), cell, records::text(name, SWMM_INLET_NAME_LENGTH), type,
                                    length, width, height, weir, feature, curb})
                         : in.read({records::text(tag, 1), cell, records::text(name, SWMM_INLET_NAME_LENGTH), type,
                                    length, width, height, weir, feature});
        if (auto f = required_in(m, SWMM_INLET_FILE, r, "a D record"); f != Flow::go_on) return f;
        // The record's own line, for the reordered copy of the inlet file.
        const long end_line = in.next_line();
        go_back_to_line(in, first_line);
        std::string text;
        while (in.next_line() < end_line && in.read_line(text).ok()) {
            if (!trimmed(text).empty()) break;
        }
        lines.inlet_text.push_back(text);
        lines.inlet_line.push_back(r.line);
        go_back_to_line(in, end_line);
        // The raw lines are read forward until the file stands again just behind the record, so
        // the next inlet starts at the right place. This overwrites text, which is why the copy
        // into lines comes earlier.
        while (in.next_line() < end_line && in.read_line(text).ok()) {}

        Flow f = Flow::go_on;
        // If the run goes on after a cell outside the grid, the inlet keeps its number but gets
        // cell 0, which the lookups by grid element leave out.
        sd.SWMM_INLET_CELL(i) = cell_in_grid(m, cell, SWMM_INLET_FILE, r.line, SWMM_CODE, f) ? cell : 0;
        if (f != Flow::go_on) return f;
        // Trailing blanks are cut here so that the name comparison in duplicate_checks is not
        // upset by padding.
        sd.SWMM_INLET_NAME(i) = trimmed(name);
        sd.SWMM_INLET_TYPE(i) = type;
        sd.SWMM_INLET_LENGTH(i) = length;
        sd.SWMM_INLET_WIDTH(i) = width;
        sd.SWMM_INLET_HEIGHT(i) = height;
        sd.SWMM_INLET_WEIRCOEF(i) = weir;
        sd.SWMM_INLET_FEATURE(i) = feature;
        sd.SWMM_CURB_HEIGHT(i) = ten ? curb : 0.0;
        if (ten) {
            echo(m, INLET_BAC_UNIT, echo_ten(),
                 {S(tag), I(cell), S(name), I(type), Value(length), Value(width), Value(height), Value(weir),
                  I(feature), Value(curb)});
        } else {
            echo(m, INLET_BAC_UNIT, echo_nine(),
                 {S(tag), I(cell), S(name), I(type), Value(length), Value(width), Value(height), Value(weir),
                  I(feature)});
        }
        if (ten && curb > 0.0) sd.SWMM_CURB_ON = 1;
        // A negative curb height ends a normal run at once, before this inlet's geometry checks;
        // in check mode it is logged and the inlet is processed further.
        if (ten && curb < 0.0) {
            sd_write(m, curb_message(),
                     {S("CURB OPENING HEIGHT MUST BE GREATER THAN ZERO. PLEASE REVISE SWMMRIVULA.DAT FILE")});
            if (chk.check_mode()) {
                chk.debug_record(DebugNote{sd.SWMM_INLET_CELL(i), SWMM_CODE,
                                           "Curb opening height must be greater than zero. Please revise "
                                           "SWMMRIVULA.DAT file",
                                           true});
            } else {
                return Flow::end_of_program;
            }
        }
        // The last inlet of a shared grid element wins: with inlets 3 and 7 in cell 120 the entry
        // becomes 7. Cell 0 must be kept out, as the table is one-based.
        if (sd.SWMM_INLET_CELL(i) >= 1) sd.SWMM_CELL_INLET(sd.SWMM_INLET_CELL(i)) = i;
        if (i <= SWMM_SLOTS) {
            const auto s = static_cast<std::size_t>(i - 1);
            // The order matters: a type 5 inlet with feature 99 and height 1.5 goes from the
            // default 3 to 99 and ends as 2, so the manhole code takes precedence.
            if (feature == FEATURE_NO_EXCHANGE) sd.SWMM_NODE_CODE[s] = FEATURE_NO_EXCHANGE;
            if (type == 5 && height > 0.0f) sd.SWMM_NODE_CODE[s] = MANHOLE_CODE;
        }
        geometry_checks(m, i, state);
        // Tested only after the inlet's checks have finished, so its other messages are still
        // written before the program ends.
        if (state.ended) return Flow::end_of_program;
        // For type 5 the height column is the surcharge depth, copied into the zero-based engine
        // array: inlet 1 goes to place 0.
        if (type == 5 && i <= SWMM_SLOTS) sd.SWMM_SURCHARGE_DEPTH[static_cast<std::size_t>(i - 1)] = height;
        if (type == 4) ++sd.SWMM_T4_COUNT;
    }
    return Flow::go_on;
}

// The file is optional, and without it the zeros from size_tables stay. It needs the inlet cells,
// so it must follow read_inlets.
Flow read_clogging(Model& m) {
    auto& sd = m.stormdrain;
    if (!project_file_exists(m, CLOG_FILE)) return Flow::go_on;
    if (auto f = open_optional_file(m, CLOG_UNIT, CLOG_FILE, SWMM_CODE); f != Flow::go_on) return f;
    RecordFile* in = m.files.file(CLOG_UNIT);
    if (in == nullptr) return Flow::go_on;
    int count = 0;
    if (auto f = count_lines(m, *in, CLOG_FILE, false, count); f != Flow::go_on) return f;
    in->rewind();
    const StormDrainNodesOfCell inlets = stormdrain_nodes_of_cells(sd.SWMM_INLET_CELL, sd.SWMM_NINLETS);
    for (int k = 1; k <= count; ++k) {
        std::string first, name;
        int cell = 0;
        double factor = 0.0, time = 0.0;
        const IoResult r = in->read({records::text(first, SKIPPED_VALUE_LENGTH), cell,
                                     records::text(name, SWMM_INLET_NAME_LENGTH), factor, time});
        if (auto f = required_in(m, CLOG_FILE, r, "a clogging record"); f != Flow::go_on) return f;
        if (m.control.IBACKUP == 1) {
            // The backup file is opened with the first record, so an empty clogging file leaves no
            // backup behind.
            if (!m.files.is_open(CLOG_BAC_UNIT)) {
                if (auto f = open_output_file(m, CLOG_BAC_UNIT, "SDCLOGGING.BAC"); f != Flow::go_on) return f;
            }
            if (auto* bac = m.files.file(CLOG_BAC_UNIT)) {
                bac->write_list({S(trimmed(first)), I(cell), S(trimmed(name)), Value(factor), Value(time)});
            }
        }
        Flow f = Flow::go_on;
        if (!cell_in_grid(m, cell, CLOG_FILE, r.line, SWMM_CODE, f)) {
            if (f != Flow::go_on) return f;
            continue;
        }
        // Records are matched by grid element; the name is only echoed. The factor and time go to
        // each inlet in that element, and a later record for the same element replaces them. An
        // element without inlets is passed over.
        const auto it = inlets.find(cell);
        if (it == inlets.end()) continue;
        for (const int i : it->second) {
            sd.SWMM_CLOG_FACTOR(i) = factor;
            sd.SWMM_CLOG_TIME(i) = time;
        }
    }
    return Flow::go_on;
}

// Two inlets in one grid element, two inlets with one name: every ordered
// pair (i, j) in the order i, then j, each line after its file marker.
Flow duplicate_checks(Model& m) {
    auto& sd = m.stormdrain;
    auto& chk = m.input.check;
    // Lookup lists by cell and by name spare a comparison of each inlet with every other. A pair
    // shows up from both sides: inlets 2 and 5 in one cell give a line for (2, 5) and another for
    // (5, 2).
    const StormDrainNodesOfCell by_cell = stormdrain_nodes_of_cells(sd.SWMM_INLET_CELL, sd.SWMM_NINLETS);
    std::unordered_map<std::string, std::vector<int>> by_name;
    for (int i = 1; i <= sd.SWMM_NINLETS; ++i) by_name[sd.SWMM_INLET_NAME(i)].push_back(i);
    bool fired = false;
    auto marker = [&m]() {
        m.input.check.CURRENT_DATA_FILE = "SWMM.INP AND SWMMRIVULA.DAT";
        sd_write(m, pair_marker(), {S("SWMM.INP AND SWMMRIVULA.DAT")});
    };
    for (int i = 1; i <= sd.SWMM_NINLETS; ++i) {
        const int cell = sd.SWMM_INLET_CELL(i);
        // An empty list to refer to when the inlet has no cell or no name, so same_cell and
        // same_name can stay references without copying.
        static const std::vector<int> none;
        const auto c = cell >= 1 ? by_cell.find(cell) : by_cell.end();
        const std::vector<int>& same_cell = c == by_cell.end() ? none : c->second;
        const std::string& name = sd.SWMM_INLET_NAME(i);
        const std::vector<int>& same_name = name == "0" ? none : by_name[name];
        std::vector<int> js;
        // The merge needs both lists in ascending order, which holds because they are filled by
        // rising inlet number. Lists {2, 5} and {2, 5, 9} give {2, 5, 9} after unique; without it,
        // inlets sharing both cell and name would be reported twice.
        std::merge(same_cell.begin(), same_cell.end(), same_name.begin(), same_name.end(), std::back_inserter(js));
        js.erase(std::unique(js.begin(), js.end()), js.end());
        for (const int j : js) {
            if (j == i) continue;
            // The merged list no longer tells why j is in it, so both conditions are tested again;
            // one pair can produce both messages.
            if (sd.SWMM_INLET_CELL(j) == cell && cell >= 1) {
                fired = true;
                marker();
                sd_write(m, same_cell_line(),
                         {I(cell), S(stormdrain::name_field(sd.SWMM_INLET_NAME(j), SWMM_INLET_NAME_LENGTH))});
                chk.debug_record(
                    DebugNote{sd.SWMM_INLET_CELL(j), SWMM_CODE, "Multiple inlets assigned to one grid cell", true});
            }
            if (name != "0" && sd.SWMM_INLET_NAME(j) == name) {
                fired = true;
                marker();
                sd_write(m, same_name_line(), {S(stormdrain::name_field(name, SWMM_INLET_NAME_LENGTH)), I(cell)});
                chk.debug_record(
                    DebugNote{sd.SWMM_INLET_CELL(j), SWMM_CODE, "Multiple cells assigned to one inlet", true});
            }
        }
    }
    // The stop comes only after the last pair, so a normal run still lists the duplicates it
    // found.
    return fired && !chk.check_mode() ? Flow::end_of_program : Flow::go_on;
}

// Reads the outfall records; `lines` receives the line number of each.
Flow read_outfalls(Model& m, RecordFile* in, LinkFileRecords& lines) {
    auto& sd = m.stormdrain;
    // Starts as true and is cleared by any outfall with switch 0, so it also stays 1 when there is
    // no outfall file.
    sd.SWMM_OUTFALLS_ALL_SURFACE = 1;
    if (in == nullptr) return Flow::go_on;
    for (int k = 1; k <= sd.SWMM_NOUTFALLS; ++k) {
        std::string name;
        int cell = 0, sw = 0;
        const IoResult r = in->read({records::text(name, SWMM_OUTFALL_NAME_LENGTH), cell, sw});
        if (auto f = required_in(m, SWMM_OUTFALL_FILE, r, "an outfall record"); f != Flow::go_on) return f;
        lines.outfall_line.push_back(r.line);
        echo(m, OUTF_BAC_UNIT, echo_outfall(), {S(name), I(cell), I(sw)});
        Flow f = Flow::go_on;
        sd.SWMM_OUTFALL_CELL(k) = cell_in_grid(m, cell, SWMM_OUTFALL_FILE, r.line, SWMM_CODE, f) ? cell : 0;
        if (f != Flow::go_on) return f;
        sd.SWMM_OUTFALL_NAME(k) = trimmed(name);
        sd.SWMM_OUTFALL_SWITCH(k) = sw;
        if (sw == 0) sd.SWMM_OUTFALLS_ALL_SURFACE = 0;
    }
    return Flow::go_on;
}

// Reads the rows of a rating table after its D record into table `t`.
Flow rating_rows(Model& m, RecordFile& rt, int t) {
    auto& sd = m.stormdrain;
    // Stops at the first record that is not an N row, at the end of the file or at the row limit.
    // The limit comes from the longest run counted beforehand, so the column index stays inside
    // the table.
    for (int r = 1; r <= sd.SWMM_RT_MAXROWS; ++r) {
        std::string tag;
        const IoResult peek = read_tag(rt, tag);
        if (peek.eof()) return Flow::go_on;
        if (!peek.ok()) return read_error_in(m, RT_FILE, peek);
        // Undoes the look at the tag, so an N row can be read in full and any other record is left
        // for the caller's loop.
        rt.backspace();
        if (tag != "N") return Flow::go_on;
        double depth = 0.0, q = 0.0;
        const IoResult row = rt.read({records::text(tag, 1), depth, q});
        if (auto f = required_in(m, RT_FILE, row, "a rating-table row"); f != Flow::go_on) return f;
        // More records can match than there are type 4 inlets, for instance when a cell has two D
        // records. Rows beyond the last table are then read but not stored.
        if (static_cast<std::size_t>(t) <= sd.SWMM_RT_DEPTH.rows()) {
            sd.SWMM_RT_DEPTH(t, r) = depth;
            sd.SWMM_RT_Q(t, r) = q;
        }
    }
    return Flow::go_on;
}

// The culvert record of an S record and the F line after it, kept at index t.
Flow culvert_record(Model& m, RecordFile& rt, int t) {
    auto& sd = m.stormdrain;
    // The caller has already consumed the S record to get its tag and cell; stepping back allows
    // it to be read again with the diameter.
    rt.backspace();
    std::string tag, text;
    int cell = 0;
    float diameter = 0.0f;
    const IoResult s = rt.read({records::text(tag, 1), cell, records::text(text, 11), diameter});
    if (auto f = required_in(m, RT_FILE, s, "an S record"); f != Flow::go_on) return f;
    int type = 0, entrance = 0;
    float width = 0.0f;
    const IoResult fl = rt.read({records::text(tag, 1), type, entrance, width});
    if (auto f = required_in(m, RT_FILE, fl, "the F line of an S record"); f != Flow::go_on) return f;
    // Tested after both lines are read, so the file position is right for the next record even
    // when index t has no place.
    if (!sd.SWMM_T4_DIAMETER.holds(t)) return Flow::go_on;
    sd.SWMM_T4_DIAMETER(t) = diameter;
    sd.SWMM_T4_TYPE(t) = type;
    sd.SWMM_T4_ENTRANCE(t) = entrance;
    sd.SWMM_T4_WIDTH(t) = width;
    return Flow::go_on;
}

// Works in two passes: the first finds the longest table and whether S records exist, which sets
// the table sizes, and the second assigns the records to type 4 inlets. It relies on the type 4
// count and the cells left by read_inlets.
Flow read_rating_tables(Model& m) {
    auto& sd = m.stormdrain;
    if (sd.SWMM_T4_COUNT < 1) return Flow::go_on;
    sd.SWMM_T4_MODE.assign(static_cast<std::size_t>(sd.SWMM_NINLETS), 0);
    sd.SWMM_RT_MAXROWS = 0;
    int matched = 0;
    RecordFile* rt = nullptr;
    if (project_file_exists(m, RT_FILE)) {
        if (auto f = open_optional_file(m, RT_UNIT, RT_FILE, SWMM_CODE); f != Flow::go_on) return f;
        rt = m.files.file(RT_UNIT);
    }
    int s_count = 0;
    if (rt != nullptr) {
        int rows = 0;
        for (;;) {
            std::string tag;
            const IoResult r = read_tag(*rt, tag);
            if (r.eof()) break;
            if (!r.ok()) return read_error_in(m, RT_FILE, r);
            if (tag == "N") ++rows;
            if (tag == "D") {
                // A D record closes the run of N rows before it. For D, N, N, N, D, N the maximum
                // becomes 3 at the second D, and the final run of 1 is compared after the loop.
                sd.SWMM_RT_MAXROWS = std::max(sd.SWMM_RT_MAXROWS, rows);
                rows = 0;
            }
            if (tag == "S") ++s_count;
        }
        sd.SWMM_RT_MAXROWS = std::max(sd.SWMM_RT_MAXROWS, rows);
        rt->rewind();
    }
    const auto tables = static_cast<std::size_t>(sd.SWMM_T4_COUNT);
    const auto rows = static_cast<std::size_t>(sd.SWMM_RT_MAXROWS);
    sd.SWMM_RT_DEPTH.assign(tables, rows, 0.0);
    sd.SWMM_RT_Q.assign(tables, rows, 0.0);
    if (s_count >= 1) {
        const auto n = static_cast<std::size_t>(sd.SWMM_T4_COUNT);
        sd.SWMM_T4_DIAMETER.assign(n, 0.0f);
        sd.SWMM_T4_WIDTH.assign(n, 0.0f);
        sd.SWMM_T4_TYPE.assign(n, 0);
        sd.SWMM_T4_ENTRANCE.assign(n, 0);
    }
    // The first type-4 inlet of each grid element.
    std::unordered_map<int, int> type4_of_cell;
    // Running backwards lets the lowest number overwrite the others: with type 4 inlets 3 and 7 in
    // cell 120 the entry ends as 3.
    for (int i = sd.SWMM_NINLETS; i >= 1; --i) {
        if (sd.SWMM_INLET_TYPE(i) == 4) type4_of_cell[sd.SWMM_INLET_CELL(i)] = i;
    }
    int value = 0;
    while (rt != nullptr) {
        std::string tag;
        const IoResult r = rt->read({records::text(tag, 1), value});
        if (r.eof()) break;
        if (r.error() && r.item == 1) return read_error_in(m, RT_FILE, r);
        if (tag != "D" && tag != "S") continue;  // F lines and rows outside a matched table
        const auto it = type4_of_cell.find(value);
        if (it == type4_of_cell.end()) continue;
        const int k = it->second;
        // Tables are numbered in the order of matching records, not of inlets; SWMM_T4_INDEX leads
        // from the inlet to its table. Mode 1 marks a rating table and is changed to 2 below for a
        // culvert.
        ++matched;
        sd.SWMM_T4_MODE(k) = 1;
        sd.SWMM_T4_INDEX(k) = matched;
        if (tag == "D") {
            std::string next;
            const IoResult peek = read_tag(*rt, next);
            if (peek.eof()) break;
            if (!peek.ok()) return read_error_in(m, RT_FILE, peek);
            if (next != "N") continue;  // the record after the D record is passed over
            rt->backspace();
            if (auto f = rating_rows(m, *rt, matched); f != Flow::go_on) return f;
        } else {
            sd.SWMM_T4_MODE(k) = 2;
            if (auto f = culvert_record(m, *rt, matched); f != Flow::go_on) return f;
        }
    }
    // Also reached without a rating file, when nothing matched. The message is written and logged,
    // but the run is not stopped here.
    if (matched != sd.SWMM_T4_COUNT) {
        sd_write(m, missing_table());
        m.input.check.debug_record(DebugNote{1, SWMM_CODE,
                                             "General Error. There is a type 4 inlet (Review SWMMRIVULA.DAT file) "
                                             "that is missing the rating table in the SWMMRIVULART file",
                                             true},
                                   false);
    }
    if (rt != nullptr) rt->rewind();
    return Flow::go_on;
}

// Opening, counting and the outfall file's reports.
Flow open_files(Model& m, RecordFile*& inlets, RecordFile*& outfalls) {
    // A null pointer handed back means the file is absent; its count is then 0 and the readers
    // skip it. The counts set here decide the table sizes in the caller.
    auto& sd = m.stormdrain;
    auto& c = m.control;
    if (auto f = open_output_file(m, stormdrain::STORMDRAIN_CHK_UNIT, stormdrain::STORMDRAIN_CHK_FILE);
        f != Flow::go_on)
        return f;
    inlets = nullptr;
    if (project_file_exists(m, SWMM_INLET_FILE)) {
        if (auto f = open_optional_file(m, SWMM_INLET_UNIT, SWMM_INLET_FILE, SWMM_CODE); f != Flow::go_on) return f;
        inlets = m.files.file(SWMM_INLET_UNIT);
    }
    if (auto f = open_output_file(m, QIN_OUT_UNIT, "SWMMQIN.OUT"); f != Flow::go_on) return f;
    if (auto f = open_output_file(m, QIN_TMP_UNIT, "SWMMQIN.TMP"); f != Flow::go_on) return f;
    outfalls = nullptr;
    sd.SWMM_NOUTFALLS = 0;
    if (project_file_exists(m, SWMM_OUTFALL_FILE)) {
        if (auto f = open_optional_file(m, OUTF_UNIT, SWMM_OUTFALL_FILE, SWMM_CODE); f != Flow::go_on) return f;
        outfalls = m.files.file(OUTF_UNIT);
        if (c.IBACKUP == 1) {
            if (auto f = open_output_file(m, OUTF_BAC_UNIT, "SWMMOUTF.BAC"); f != Flow::go_on) return f;
        }
        if (auto f = open_output_file(m, OUTFIN_OUT_UNIT, "SWMMOUTFIN.OUT"); f != Flow::go_on) return f;
        if (auto f = open_output_file(m, OUTFIN_TMP_UNIT, "SWMMOUTFIN.TMP"); f != Flow::go_on) return f;
        if (auto* t = m.files.file(OUTFIN_OUT_UNIT)) t->write(title_outfin(), {});
        if (outfalls != nullptr) {
            if (auto f = count_lines(m, *outfalls, SWMM_OUTFALL_FILE, false, sd.SWMM_NOUTFALLS); f != Flow::go_on)
                return f;
            outfalls->rewind();
        }
    }
    if (c.IBACKUP == 1) {
        if (auto f = open_output_file(m, INLET_BAC_UNIT, "SWMMRIVULA.BAC"); f != Flow::go_on) return f;
    }
    if (inlets != nullptr) skip_inlet_header(*inlets);
    if (auto* t = m.files.file(QIN_OUT_UNIT)) t->write(title_qin(), {});
    sd.SWMM_NINLETS = 0;
    if (inlets != nullptr) {
        if (auto f = count_lines(m, *inlets, SWMM_INLET_FILE, true, sd.SWMM_NINLETS); f != Flow::go_on) return f;
        inlets->rewind();
    }
    sd.SWMM_POPNOTE_DONE = 0;
    return Flow::go_on;
}

}  // namespace

StormDrainNodesOfCell stormdrain_nodes_of_cells(const Table<int>& cells, int count) {
    // Elements below 1 are left out, and each list rises by node number, which duplicate_checks
    // needs for its merge. Cells 7, 0, 7 give the single entry 7 with {1, 3}. The holds test ends
    // the loop if count exceeds the table.
    StormDrainNodesOfCell map;
    for (int k = 1; k <= count && cells.holds(k); ++k) {
        if (cells(k) >= 1) map[cells(k)].push_back(k);
    }
    return map;
}

// The order of calls is fixed by the data: counts, then table sizes, then inlets, then the steps
// that look inlets up. The type 4 count is cleared here because read_inlets only adds to it.
Flow read_stormdrain_files(Model& m) {
    auto& sd = m.stormdrain;
    sd.SWMM_T4_COUNT = 0;
    RecordFile* inlets = nullptr;
    RecordFile* outfalls = nullptr;
    if (auto f = open_files(m, inlets, outfalls); f != Flow::go_on) return f;
    m.input.check.begin_file(SWMM_INLET_FILE);
    for (const auto& [count, file, what] : {std::tuple{&sd.SWMM_NINLETS, SWMM_INLET_FILE, "INLETS"},
                                            std::tuple{&sd.SWMM_NOUTFALLS, SWMM_OUTFALL_FILE, "OUTFALLS"}}) {
        if (*count <= SWMM_SLOTS) continue;
        // The count is copied first because the next statement clears it through the model, and
        // the message still has to show the number found.
        const int found = *count;
        sd.SWMM_NINLETS = sd.SWMM_NOUTFALLS = 0;  // nothing of the files is used
        size_tables(m, 0, 0);
        return too_many(m, file, found, what);
    }
    if (sd.SWMM_NOUTFALLS >= 1) m.input.check.step_back();
    size_tables(m, sd.SWMM_NINLETS, sd.SWMM_NOUTFALLS);

    InletReading state;
    // Collects raw inlet records and line numbers during the reading and hands them to the engine
    // start, which comes last.
    LinkFileRecords lines;
    if (inlets != nullptr) {
        if (auto f = read_inlets(m, *inlets, state, lines); f != Flow::go_on) return f;
    }
    if (auto f = read_clogging(m); f != Flow::go_on) return f;
    if (auto f = duplicate_checks(m); f != Flow::go_on) return f;
    if (auto f = read_outfalls(m, outfalls, lines); f != Flow::go_on) return f;
    if (auto f = read_rating_tables(m); f != Flow::go_on) return f;
    return start_stormdrain_engine(m, lines);
}

}  // namespace rivula::input
