// The sediment and mudflow file "SED.DAT".
//
// One-letter tagged records. A mudflow run (MUD 1) takes the rheology of the
// M record; a sediment run (ISED 1) the control record C, then the size
// groups (Z with their P rows), the debris basin (D, also in mudflow runs),
// the scour limit (E), rigid-bed elements (R), supply rating curves (S with
// their N rows) and the size group of single elements (G). Z, P, N and G
// records count only with size fractions. Every record read is echoed to
// "SED.BAC" (IBACKUP 1). The size-fraction set-up follows in sed_fractions.cpp.
//
// Outside the check mode every error ends the reading at once (the read-error
// exit); in the check mode each writes its debug record and the reading goes
// on. Every value that indexes a table (grid elements, groups, rows) is
// checked before it is used.
#include "input/sed_file.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/record_values.h"
#include "common/units.h"
#include "input/record_checks.h"
#include "output/sediment_reports.h"
#include "sediment/fallvel.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::RecordFile;
using records::Value;

constexpr int SED_UNIT = 39;
constexpr int SED_BAC_UNIT = 49;
using output::CHANSEDSIZE_UNIT;
using output::FPSEDSIZE_UNIT;

// Constants of the control record, single precision.
constexpr float DRY_WEIGHT_N_PER_LB = 157.09f;   // N/m3 per lb/ft3
constexpr float SOLID_UNIT_WEIGHT = 165.36f;     // lb/ft3 of the grains (G 2.65)
constexpr float CONC_MIN = 0.001f;               // a smaller concentration v takes the default
constexpr float CONC_DEFAULT = 0.15f;
constexpr float YANG_MAX_D50_MM = 8.0f;
// Supply rating curves: tons/day (English) or tonnes/day (metric) of the
// rating to a volume rate of bed material.
constexpr float SUPPLY_TONNES_TO_TONS = 0.0011f;
// A ton of 2000 lb spread over the 86400 s of a day gives 0.02315 lb/s.
constexpr float SUPPLY_TONS_PER_DAY_TO_LB_PER_S = 0.02315f;
constexpr float SUPPLY_CFS_PER_CMS = 35.31984f;

// ---- echo layouts of "SED.BAC"
const Layout& echo_m() { static const Layout l(R"(( 1X "M" F9.6 F7.2 F9.6 F7.2 F7.2 F10.2 ))"); return l; }
// Nine values in the order read_c passes them: equation and fraction switch (2I5), D50, gradation
// and specific gravity (3F8.2), dry weight, concentration, inflow switch and report element.
// Adding a value to the record means changing both places.
const Layout& echo_c() { static const Layout l(R"(( 1X "C" 2I5 3F8.2 F10.2 F6.3 I5 I9 ))"); return l; }
const Layout& echo_z() { static const Layout l(R"(( 1X "Z" I5 F10.3 F8.4 ))"); return l; }
const Layout& echo_p() { static const Layout l(R"(( 1X "P" 2F8.3 ))"); return l; }
const Layout& echo_d() { static const Layout l("( I9 F12.2 )"); return l; }
const Layout& echo_e() { static const Layout l(R"(( 1X "E" F8.2 ))"); return l; }
const Layout& echo_r() { static const Layout l(R"(( 1X "R" 1X I9 ))"); return l; }
const Layout& echo_s() { static const Layout l(R"(( 1X "S" 1X 2I9 2F15.6 ))"); return l; }
const Layout& echo_n() { static const Layout l(R"(( 1X "N" 2F10.3 ))"); return l; }
const Layout& echo_g() { static const Layout l(R"(( 1X "G" 2I9 ))"); return l; }

// ---- messages of a record that cannot be read, by tag
struct RecordMessage {
    // Matched against the upper-case letter that run() hands on, so entries must be upper case.
    char tag;
    const char* layout;
    const char* note;
};
// The first entry also serves as the fallback of read_error for a letter that is not in the table,
// so the table must not become empty.
constexpr RecordMessage kReadErrors[] = {
    {'M', R"(( / 2X "ERROR IN LINE 1 (M-LINE) OF THE SED.DAT FILE" ))",
     "General Error. Error in line 1 (M-line) of the SED.DAT file"},
    {'C', R"(( / 2X "ERROR IN LINE 2 (S-LINE) OF THE SED.DAT FILE" ))", "General Error. Error in S-line of the SED.DAT file"},
    {'Z', R"(( / 2X "ERROR IN  THE Z-LINE OF THE SED.DAT FILE" ))", "General Error. Error in Z-line of the SED.DAT file"},
    {'P', R"(( / 2X "ERROR IN  THE P-LINE OF THE SED.DAT FILE" ))", "General Error. Error in P-line of the SED.DAT file"},
    {'D', R"(( / 2X "ERROR IN  THE D-LINE OF THE SED.DAT FILE" ))", "General Error. Error in D-line of the SED.DAT file"},
    {'E', R"(( / 2X "ERROR IN THE E-LINE OF THE SED.DAT FILE" ))", "General Error. Error in E-line of the SED.DAT file"},
    {'R', R"(( / 2X "ERROR IN THE R-LINE OF THE SED.DAT FILE" ))", "General Error. Error in R-line of the SED.DAT file"},
    {'S', R"(( / 2X "ERROR IN THE S-LINE OF THE SED.DAT FILE" ))", "General Error. Error in S-line of the SED.DAT file"},
    {'N', R"(( / 2X "ERROR IN THE N-LINE OF THE SED.DAT FILE" ))",
     "General Error. ERROR IN THE N-LINE OF THE SED.DAT FILE"},
    // A G record is reported with the wording of the N records.
    {'G', R"(( / 2X "ERROR IN THE N-LINE OF THE SED.DAT FILE" ))", "General Error. Error in N-line of the SED.DAT file"},
};

const Layout& no_data_layout() {
    static const Layout l(R"(( 2X "*** STOP *** NO SEDIMENT DATA IN THE SED.DAT FILE" ))");
    return l;
}
const Layout& dry_weight_warning() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE DRY WEIGHT OF SEDIMENT IS ZERO IN THE SED.DAT FILE AND THUS THE POROSITY IS ALSO ZERO" / / ))");
    return l;
}
const Layout& yang_warning() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE SEDIMENT SIZE EXCEEDS THAT RECOMMENDED" / 5X "FOR THE APPLICATION OF THE YANG EQUATION *****" / / ))");
    return l;
}
// The raw string needs its own delimiter L, because the text holds a closing parenthesis followed
// by a quote, which would end a plain raw string early.
const Layout& scour_error() {
    static const Layout l(R"L(( / 2X "THE SCOURDEP VARIABLE IN SED.DAT LINE E SHOULD BE POSITIVE (>0.)" ))L");
    return l;
}
const Layout& where_layout() { static const Layout l("( 2X A )"); return l; }

using record_values::I;

// The record pass over "SED.DAT".
class SedRecords {
public:
    SedRecords(Model& m, RecordFile& in) : m_(m), in_(in), sed_(m.sediment) {}
    Flow run(SedReading& out);

private:
    Flow record(char tag, long line);
    Flow read_m(long line);
    Flow read_c(long line);
    Flow read_z(long line);
    Flow read_p(long line);
    Flow read_d(long line);
    Flow read_e(long line);
    Flow read_r(long line);
    Flow read_s(long line);
    Flow read_n(long line);
    Flow read_g(long line);

    // Reads the record that starts at `line` again with all its values; a
    // value that cannot be read, or a record cut short by the end of the
    // file, is the record's read error.
    Flow reread(char tag, long line, std::initializer_list<records::Item> items, bool& ok);
    Flow read_error(char tag, long line, const IoResult& r);
    // For a record that was read but whose content is refused. The returned flow ends the reading
    // outside the check mode; in the check mode the caller drops the record and the pass
    // continues.
    Flow error(long line, const std::string& what) {
        return record_error(m_, SED_FILE, line, what, SED_CODE, Severity::stop_at_once);
    }
    Flow cell_check(long line, long cell, bool& ok);
    Flow rows_check(char tag, long line, const SedRows& rows, float size, float finer, bool& ok);
    void allocate_cells();
    void allocate_fraction_outputs();

    Model& m_;
    RecordFile& in_;
    SedimentState& sed_;
    // Null until run() sets it; the readers of Z, P, S, N and G records use it without a test and
    // so must be reached through run().
    SedReading* out_ = nullptr;
    // Set before the values are read, so in the check mode a C record that failed still counts as
    // seen and the later records are examined.
    bool c_read_ = false;
    bool m_read_ = false;
    // Set once a D record has been accepted, after its cell was found to lie in the grid.
    bool d_read_ = false;
    // Set before the files are opened, so a failed opening is not tried again for each further
    // record in the check mode.
    bool fraction_files_open_ = false;
    std::string tag_;
};

// Writes two things: the fixed wording of the record type from kReadErrors, then a line naming the
// place in the file and the cause. The flow returned is that of the first report.
Flow SedRecords::read_error(char tag, long line, const IoResult& r) {
    const RecordMessage* msg = &kReadErrors[0];
    for (const RecordMessage& k : kReadErrors)
        if (k.tag == tag) msg = &k;
    // Built on each call rather than kept static, because the text depends on the tag.
    const Layout layout(msg->layout);
    auto& chk = m_.input.check;
    const Flow f = chk.error(Severity::stop_at_once, layout, {}, DebugNote{1, SED_CODE, msg->note, true});
    std::string where = "SED.DAT LINE " + std::to_string(line) + ": ";
    // The offending text is quoted when the reader kept it. An error without a token falls through
    // to the general wording, unless the file ended inside the record.
    if (r.error() && !r.token.empty()) where += "THE VALUE \"" + records::printable(r.token) + "\" CANNOT BE READ";
    else if (r.eof()) where += "THE RECORD IS CUT SHORT BY THE END OF THE FILE";
    else where += "THE RECORD CANNOT BE READ";
    chk.write(where_layout(), {Value(std::string_view(where))});
    return f;
}

// The pass has so far read just the tag, so the reader goes back to the record's line and takes
// tag and values in one read. Callers must test ok and not the flow: in the check mode a failed
// read can return go_on with ok false, and the values are then not to be used.
Flow SedRecords::reread(char tag, long line, std::initializer_list<records::Item> items, bool& ok) {
    go_back_to_line(in_, line);
    const IoResult r = in_.read(items);
    ok = r.ok();
    if (ok) return Flow::go_on;
    // After an end of file the next read must find the end again, not this record.
    if (r.eof()) {
        std::string rest;
        while (in_.read_line(rest).ok()) {
        }
    }
    return read_error(tag, line, r);
}

// Like reread, it answers twice: ok tells whether the element may index a cell table, the flow
// whether the reading goes on. In the check mode a refused element can come with go_on.
Flow SedRecords::cell_check(long line, long cell, bool& ok) {
    Flow f = Flow::go_on;
    ok = cell_in_grid(m_, cell, SED_FILE, line, SED_CODE, f);
    if (!ok) {
        // The grid check stops after the checks; an element outside the grid
        // ends this file's reading at once like its other errors.
        if (f == Flow::go_on && !m_.input.check.check_mode()) f = m_.input.check.act(Severity::stop_at_once);
    }
    return f;
}

// Shared by the P rows of a size group and the N rows of a supply curve; it tests the new row
// against the rows already accepted and stores nothing itself. ok starts false and turns true
// after the last test, so each error return leaves it false.
Flow SedRecords::rows_check(char tag, long line, const SedRows& rows, float size, float finer, bool& ok) {
    ok = false;
    const std::string kind = tag == 'P' ? "P" : "N";
    // Tested before the caller appends, so a curve never holds more than SED_MAX_ROWS rows.
    if (rows.size.size() >= static_cast<std::size_t>(SED_MAX_ROWS))
        return error(line, "MORE THAN " + std::to_string(SED_MAX_ROWS) + " " + kind + " RECORDS FOLLOW ONE " +
                               (tag == 'P' ? "Z" : "S") + " RECORD");
    // Written as a negated comparison so that a NaN is refused too; the range test of the fraction
    // below works the same way.
    if (!(size > 0.0f)) return error(line, "THE SEDIMENT SIZE " + std::to_string(size) + " MM MUST BE ABOVE 0");
    if (!(finer >= 0.0f && finer <= 1.0f))
        return error(line, "THE FRACTION FINER " + std::to_string(finer) + " MUST LIE BETWEEN 0 AND 1");
    // A size must grow strictly, while a fraction may repeat. After the row (0.5, 0.3) the row
    // (1.0, 0.3) passes, but (0.5, 0.4) and (1.0, 0.2) are refused. The first row has nothing to
    // be compared with.
    if (!rows.finer.empty() && (finer < rows.finer.back() || size <= rows.size.back()))
        return error(line, "SIZES AND FRACTIONS FINER MUST INCREASE FROM ONE " + kind + " RECORD TO THE NEXT");
    ok = true;
    return Flow::go_on;
}

// Sizes and resets the per-cell tables that the E, R and S records write into, which is why the C
// record must come before them. It reads SED_SIZE_FRACTION_SWITCH, so read_c calls it after
// reading the values.
void SedRecords::allocate_cells() {
    const std::size_t n = static_cast<std::size_t>(m_.grid.GRID_ELEMENT_COUNT);
    const float depth = m_.units.metric() ? LAYER_DEPTH_METRIC : LAYER_DEPTH_ENGLISH;
    const bool fractions = sed_.SED_SIZE_FRACTION_SWITCH == 1;
    sed_.OVR_SED_EXCH_VOLUME.assign(n, 0.0);
    // Each cell starts in group 1. The table staying empty is also how read_sediment_file sees
    // that no C record was handled.
    sed_.SED_CELL_GROUP.assign(n, 1);
    // With size fractions the layer depth starts at zero; without them each cell gets the one
    // default depth of the unit system.
    sed_.OVR_SED_LAYER_DEPTH.assign(n, fractions ? 0.0f : depth);
    sed_.OVR_SED_NET.assign(n, 0.0);
    sed_.OVR_SCOURDEP.assign(n, 0.0);
    sed_.OVR_SED_IFACE_DONE.assign(n, 8, 0);
    sed_.SED_CELL_BED_STATE.assign(n, 0);
    sed_.OVR_RIGID_BED.assign(n, 0);
}

// Walks the file once, record by record, and leaves at the first flow other than go_on. The
// groups, curves and cell assignments collect in out, while the plain values go straight into the
// sediment state.
Flow SedRecords::run(SedReading& out) {
    out_ = &out;
    for (;;) {
        // Taken before the tag is read, since reread has to return to this line and the messages
        // name it.
        const long line = in_.next_line();
        const IoResult t = read_tag(in_, tag_);
        if (t.eof()) break;
        // Blank lines and lines without a readable tag are passed over without a message.
        if (!t.ok() || tag_.empty()) continue;
        // The first character decides, in either case: "z" and "Zone" both count as Z. The cast is
        // needed because toupper is undefined for negative char values.
        const char tag = static_cast<char>(std::toupper(static_cast<unsigned char>(tag_[0])));
        if (const Flow f = record(tag, line); f != Flow::go_on) return f;
    }
    const auto& c = m_.control;
    if (c.DEBRIS_BASIN_SWITCH == 1 && !d_read_) {
        static const Layout l(
            R"(( / 2X "WARNING: DEBRIS_BASIN_SWITCH IS 1 IN CONT.DAT BUT SED.DAT HAS NO D RECORD: THE RUN HAS NO DEBRIS BASIN" ))");
        // The flow of the warning is dropped, so the run continues without a basin.
        m_.input.check.error(Severity::warning, l, {},
                             DebugNote{1, SED_CODE,
                                       "Warning. DEBRIS_BASIN_SWITCH is 1 but SED.DAT has no D record: the run has no "
                                       "debris basin",
                                       true});
    }
    return Flow::go_on;
}

// The order of the tests carries the rules: M is taken in a mudflow run, D is tried before the
// ISED test so that a mudflow run reaches it, and the remaining records need a sediment run.
Flow SedRecords::record(char tag, long line) {
    const auto& c = m_.control;
    if (c.MUD == 1 && tag == 'M') return read_m(line);
    if (tag == 'D') return read_d(line);
    if (c.ISED != 1) return Flow::go_on;
    if (tag == 'C') return read_c(line);
    const bool sediment_tag = std::string_view("ZPERSNG").find(tag) != std::string_view::npos;
    if (!sediment_tag) return Flow::go_on;  // another letter (or an M record of a sediment run): passed over
    // Without the C record the cell tables have no size and the size-fraction switch is not known,
    // so none of these records could be stored.
    if (!c_read_) {
        return error(line, std::string("A ") + tag + " RECORD COMES BEFORE THE C RECORD (THE C RECORD MUST COME FIRST)");
    }
    switch (tag) {
    case 'E': return read_e(line);
    case 'R': return read_r(line);
    case 'S': return read_s(line);
    default: break;
    }
    if (sed_.SED_SIZE_FRACTION_SWITCH != 1) return Flow::go_on;  // Z, P, N and G need size fractions
    // The two size reports are opened by the first Z, P, N or G record of a run with size
    // fractions; a run without such records does not create them here. The channel report also
    // needs ICHANNEL 1.
    if (!fraction_files_open_) {
        fraction_files_open_ = true;
        if (const Flow f = open_output_file(m_, FPSEDSIZE_UNIT, "FPSEDSIZE.OUT"); f != Flow::go_on) return f;
        if (c.ICHANNEL == 1) {
            if (const Flow f = open_output_file(m_, CHANSEDSIZE_UNIT, "CHANSEDSIZE.OUT"); f != Flow::go_on) return f;
        }
    }
    switch (tag) {
    case 'Z': return read_z(line);
    case 'P': return read_p(line);
    case 'N': return read_n(line);
    case 'G': return read_g(line);
    default: return Flow::go_on;
    }
}

// Reads the rheology of a mudflow run. The specific gravity goes into the same field that a C
// record fills, so in a run with both records the later one sets it.
Flow SedRecords::read_m(long line) {
    if (m_read_) return error(line, "A SECOND M RECORD: THE FILE HOLDS ONE MUDFLOW RECORD");
    // Marked before the values are read, so a second M record is refused even when the first could
    // not be read.
    m_read_ = true;
    const std::size_t n = static_cast<std::size_t>(m_.grid.GRID_ELEMENT_COUNT);
    // Sized ahead of the read so that both tables exist even if the values cannot be read and the
    // check mode goes on.
    sed_.OVR_SED_NET.assign(n, 0.0);
    sed_.MUD_DENSITY.assign(n, 0.0);
    bool ok = false;
    // The first item takes the tag letter again, so that the six values after it line up with
    // their fields.
    const Flow f = reread('M', line,
                          {records::text(tag_, 1), sed_.MUD_VISC_COEF, sed_.MUD_VISC_EXP, sed_.MUD_YIELD_COEF,
                           sed_.MUD_YIELD_EXP, sed_.SED_SPECIFIC_GRAVITY, sed_.MUD_LAMINAR_K},
                          ok);
    if (!ok) return f;
    echo(m_, SED_BAC_UNIT, echo_m(),
         {Value(sed_.MUD_VISC_COEF), Value(sed_.MUD_VISC_EXP), Value(sed_.MUD_YIELD_COEF), Value(sed_.MUD_YIELD_EXP),
          Value(sed_.SED_SPECIFIC_GRAVITY), Value(sed_.MUD_LAMINAR_K)});
    return Flow::go_on;
}

// Reads the control record, echoes it, turns the dry weight and the concentration into the values
// the run uses, and sizes the cell tables. The conversions depend on their order: units first,
// then the porosity.
Flow SedRecords::read_c(long line) {
    // A second C record would run allocate_cells again and wipe what E, R and S records had
    // already stored.
    if (c_read_) return error(line, "A SECOND C RECORD: THE FILE HOLDS ONE SEDIMENT CONTROL RECORD");
    c_read_ = true;
    bool ok = false;
    const Flow f = reread('C', line,
                          {records::text(tag_, 1), sed_.SED_EQUATION, sed_.SED_SIZE_FRACTION_SWITCH, sed_.SED_D50,
                           sed_.SED_GRADATION, sed_.SED_SPECIFIC_GRAVITY, sed_.SED_DRY_WEIGHT, sed_.SED_COEF_CONC,
                           sed_.SED_INFLOW_BED_SWITCH, sed_.SED_REPORT_ELEMENT},
                          ok);
    if (!ok) {
        // The check mode reads on: the later records find the element tables.
        allocate_cells();
        return f;
    }
    // Echoed before the conversions below, so "SED.BAC" shows the values as they stand in the file
    // and not the converted dry weight or the default concentration.
    echo(m_, SED_BAC_UNIT, echo_c(),
         {I(sed_.SED_EQUATION), I(sed_.SED_SIZE_FRACTION_SWITCH), Value(sed_.SED_D50), Value(sed_.SED_GRADATION),
          Value(sed_.SED_SPECIFIC_GRAVITY), Value(sed_.SED_DRY_WEIGHT), Value(sed_.SED_COEF_CONC),
          I(sed_.SED_INFLOW_BED_SWITCH), I(sed_.SED_REPORT_ELEMENT)});
    auto& chk = m_.input.check;
    // A negative weight or a NaN also takes this branch; the reading goes on, with the porosity
    // set to zero below.
    if (!(sed_.SED_DRY_WEIGHT > 0.0)) {
        chk.error(Severity::warning, dry_weight_warning(), {},
                  DebugNote{1, SED_CODE,
                            "General Error. Dry weight of sediment is zero in the SED.DAT file and thus the porosity "
                            "is also zero",
                            true});
        if (!chk.check_mode()) m_.input.warn(11);
    }
    // The porosity and the supply curves need the weight in lb/ft3, so a metric value is converted
    // once, here: 15709 N/m3 becomes 100 lb/ft3.
    if (m_.units.metric()) sed_.SED_DRY_WEIGHT = sed_.SED_DRY_WEIGHT / static_cast<double>(DRY_WEIGHT_N_PER_LB);
    if (sed_.SED_COEF_CONC < CONC_MIN) sed_.SED_COEF_CONC = CONC_DEFAULT;
    const float v = sed_.SED_COEF_CONC;
    // For the default v of 0.15 this is 0.405 / 0.745, or about 0.544.
    sed_.OVR_SED_COEF = 2.7f * v / (1.0f - 1.7f * v);
    // No bed weight, no pores: a porosity of 0 keeps every bed change finite.
    sed_.SED_POROSITY =
        sed_.SED_DRY_WEIGHT > 0.0 ? 1.0 - sed_.SED_DRY_WEIGHT / static_cast<double>(SOLID_UNIT_WEIGHT) : 0.0;
    // This warns and changes nothing: the equation and the size stay as read. A D50 of exactly 8
    // mm gives no warning.
    if (sed_.SED_EQUATION == 2 && sed_.SED_D50 > YANG_MAX_D50_MM) {
        chk.error(Severity::warning, yang_warning(), {},
                  DebugNote{1, SED_CODE,
                            "General Error. Sediment size exceeds the recommended value for the application of the "
                            "yang equation",
                            true});
        if (!chk.check_mode()) m_.input.warn(11);
    }
    sed_.SED_FALL_VELOCITY = sediment::FALLVEL(sed_.SED_D50);
    allocate_cells();
    return Flow::go_on;
}

// Opens a new size group; the P records that follow attach to the group opened last.
Flow SedRecords::read_z(long line) {
    // Restarted for each group, so after the pass it holds the row count of the last group and not
    // a total.
    sed_.SED_FRACTION_COUNT = 0;
    int equation = 0;
    float depth = 0.0f;
    float v = 0.0f;
    bool ok = false;
    const Flow f = reread('Z', line, {records::text(tag_, 1), equation, depth, v}, ok);
    if (!ok) return f;
    echo(m_, SED_BAC_UNIT, echo_z(), {I(equation), Value(depth), Value(v)});
    // Overwritten by each Z record, unlike OVR_SED_COEF below, which takes the coefficient of the
    // first group alone.
    sed_.SED_COEF_CONC = v;
    // The formula of the control record, applied to the group's own v: 0.2 gives 0.54 / 0.66, or
    // about 0.818.
    const float coef = 2.7f * v / (1.0f - 1.7f * v);
    // These four lists run in parallel, one entry per group at the same index, so they must grow
    // together.
    out_->groups.push_back(SedRows{line, {}, {}});
    out_->group_equation.push_back(equation);
    out_->group_depth.push_back(depth);
    out_->group_coef.push_back(coef);
    if (out_->groups.size() == 1) {
        sed_.OVR_SED_COEF = coef;
        if (m_.control.STREET_SWITCH == 1) sed_.STR_SED_COEF = coef;
    }
    sed_.SED_GROUP_COUNT = static_cast<int>(out_->groups.size());
    return Flow::go_on;
}

// Adds one point to the grain-size curve of the latest group. A row that fails a check is not
// stored.
Flow SedRecords::read_p(long line) {
    if (out_->groups.empty()) return error(line, "A P RECORD BEFORE THE FIRST Z RECORD BELONGS TO NO SIZE GROUP");
    float size = 0.0f;
    float finer = 0.0f;
    bool ok = false;
    Flow f = reread('P', line, {records::text(tag_, 1), size, finer}, ok);
    if (!ok) return f;
    // Echoed before the row is checked, so a refused record still shows in "SED.BAC".
    echo(m_, SED_BAC_UNIT, echo_p(), {Value(size), Value(finer)});
    SedRows& rows = out_->groups.back();
    if (f = rows_check('P', line, rows, size, finer, ok); !ok) return f;
    rows.size.push_back(size);
    rows.finer.push_back(finer);
    sed_.SED_FRACTION_COUNT = static_cast<int>(rows.size.size());
    return Flow::go_on;
}

// Takes the cell and the capacity of the debris basin. There is room for one basin, so a later
// accepted D record replaces an earlier one.
Flow SedRecords::read_d(long line) {
    const auto& c = m_.control;
    // Without the debris basin the record is passed over.
    if (c.DEBRIS_BASIN_SWITCH != 1) return Flow::go_on;
    // A run with mudflow alone has no C record to wait for, so there the D record may stand
    // anywhere.
    if (c.ISED == 1 && !c_read_) return error(line, "A D RECORD COMES BEFORE THE C RECORD (THE C RECORD MUST COME FIRST)");
    int cell = 0;
    float capacity = 0.0f;
    bool ok = false;
    Flow f = reread('D', line, {records::text(tag_, 1), cell, capacity}, ok);
    if (!ok) return f;
    echo(m_, SED_BAC_UNIT, echo_d(), {I(cell), Value(capacity)});
    // The basin fields are written after this check; a cell outside the grid leaves them as they
    // were.
    if (f = cell_check(line, cell, ok); !ok) return f;
    d_read_ = true;
    sed_.DEBRIS_BASIN_CELL = cell;
    sed_.DEBRIS_BASIN_CAPACITY = capacity;
    return Flow::go_on;
}

Flow SedRecords::read_e(long line) {
    double scour = 0.0;
    bool ok = false;
    const Flow f = reread('E', line, {records::text(tag_, 1), scour}, ok);
    if (!ok) return f;
    echo(m_, SED_BAC_UNIT, echo_e(), {Value(scour)});
    // One limit for the whole grid. An S record read afterwards sets its own cell back to 0.
    sed_.OVR_SCOURDEP.fill(scour);
    if (scour < 0.0) {
        return m_.input.check.error(
            Severity::stop_at_once, scour_error(), {},
            DebugNote{1, SED_CODE, "General Error. SCOURDEP variable in SED.DAT line E should be positive (>0.)", true});
    }
    return Flow::go_on;
}

Flow SedRecords::read_r(long line) {
    sed_.SED_RIGID_COUNT += 1;
    int cell = 0;
    bool ok = false;
    Flow f = reread('R', line, {records::text(tag_, 1), cell}, ok);
    if (!ok) return f;
    echo(m_, SED_BAC_UNIT, echo_r(), {I(cell)});
    if (f = cell_check(line, cell, ok); !ok) return f;
    // Safe as an index because cell_check has passed, and the tables exist because record() lets
    // no R record through before a C record.
    sed_.SED_CELL_BED_STATE(cell) = 1;
    sed_.OVR_RIGID_BED(cell) = 1;
    const ChannelState& ch = m_.channel;
    // A rigid cell that belongs to a channel marks its channel element as well. The element number
    // can be below 1, which marks nothing, and both lookups are tested against the table sizes
    // first.
    if (m_.control.ICHANNEL == 1 && ch.CHAN_ELEMENT_OF_CELL.holds(cell)) {
        const int e = ch.CHAN_ELEMENT_OF_CELL(cell);
        if (e >= 1 && sed_.CHAN_RIGID_BED.holds(e)) sed_.CHAN_RIGID_BED(e) = 1;
    }
    return Flow::go_on;
}

// Adds one supply rating curve with its coefficient a and exponent b. The coefficient is rescaled
// to a volume rate of bed material; the exponent is stored as read.
Flow SedRecords::read_s(long line) {
    int cell = 0;
    int channel = 0;
    double a = 0.0;
    double b = 0.0;
    bool ok = false;
    Flow f = reread('S', line, {records::text(tag_, 1), cell, channel, a, b}, ok);
    if (!ok) return f;
    echo(m_, SED_BAC_UNIT, echo_s(), {I(cell), I(channel), Value(a), Value(b)});
    if (f = cell_check(line, cell, ok); !ok) return f;
    // The weight divides the coefficient below, so a zero weight, which read_c lets pass with a
    // warning, has to be refused here.
    if (!(sed_.SED_DRY_WEIGHT > 0.0))
        return error(line, "THE SUPPLY RATING CURVE NEEDS THE DRY WEIGHT OF THE BED (C RECORD), WHICH IS ZERO");
    const bool metric = m_.units.metric();
    if (metric) a = a * static_cast<double>(SUPPLY_TONNES_TO_TONS);
    // Tons per day become lb/s, and division by lb/ft3 leaves ft3/s: with a = 100 and a dry weight
    // of 100 lb/ft3 the result is 0.02315. SED_DRY_WEIGHT is in lb/ft3 in metric runs too, since
    // read_c converted it.
    a = a * static_cast<double>(SUPPLY_TONS_PER_DAY_TO_LB_PER_S) / sed_.SED_DRY_WEIGHT;
    if (metric) a = a / static_cast<double>(SUPPLY_CFS_PER_CMS);
    out_->supplies.push_back(SedRows{line, {}, {}});
    // The four tables grow by one entry per S record, in step with out_->supplies, and keep their
    // earlier entries.
    sed_.SED_SUPPLY_CELL.resize(out_->supplies.size(), 0);
    sed_.SED_SUPPLY_CHANNEL.resize(out_->supplies.size(), 0);
    sed_.SED_SUPPLY_COEF.resize(out_->supplies.size(), 0.0);
    sed_.SED_SUPPLY_EXP.resize(out_->supplies.size(), 0.0);
    // The state tables count from 1, so the new size is also the index of the new curve, while its
    // rows sit at j - 1 in supplies.
    const int j = static_cast<int>(out_->supplies.size());
    sed_.SED_SUPPLY_CELL(j) = cell;
    sed_.SED_SUPPLY_CHANNEL(j) = channel;
    sed_.SED_SUPPLY_COEF(j) = a;
    sed_.SED_SUPPLY_EXP(j) = b;
    sed_.SED_SUPPLY_COUNT = j;
    sed_.OVR_SCOURDEP(cell) = 0.0;  // no scour limit at a supply
    return Flow::go_on;
}

// Adds one grain-size row to the supply curve read last, under the same rules as the P rows of a
// group.
Flow SedRecords::read_n(long line) {
    if (out_->supplies.empty()) return error(line, "AN N RECORD BEFORE THE FIRST S RECORD BELONGS TO NO SUPPLY RECORD");
    float size = 0.0f;
    float finer = 0.0f;
    bool ok = false;
    Flow f = reread('N', line, {records::text(tag_, 1), size, finer}, ok);
    if (!ok) return f;
    echo(m_, SED_BAC_UNIT, echo_n(), {Value(size), Value(finer)});
    SedRows& rows = out_->supplies.back();
    if (f = rows_check('N', line, rows, size, finer, ok); !ok) return f;
    rows.size.push_back(size);
    rows.finer.push_back(finer);
    return Flow::go_on;
}

Flow SedRecords::read_g(long line) {
    int cell = 0;
    int group = 0;
    bool ok = false;
    Flow f = reread('G', line, {records::text(tag_, 1), cell, group}, ok);
    if (!ok) return f;
    echo(m_, SED_BAC_UNIT, echo_g(), {I(cell), I(group)});
    if (f = cell_check(line, cell, ok); !ok) return f;
    // The group number is stored unchecked, because Z records may still follow and the number of
    // groups is not final. The line number travels with it to setup_size_fractions.
    out_->cell_groups.push_back(SedCellGroup{line, cell, group});
    return Flow::go_on;
}

// The first scan: the record the run needs (M for mudflow, C for sediment).
Flow first_scan(Model& m, RecordFile& in) {
    // The whole file is scanned for its tags before a value is read, so a missing M or C record is
    // reported ahead of errors in single records.
    bool has_m = false;
    bool has_c = false;
    std::string tag;
    in.rewind();
    for (;;) {
        const IoResult t = read_tag(in, tag);
        if (t.eof()) break;
        if (!t.ok() || tag.empty()) continue;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(tag[0])));
        has_m = has_m || c == 'M';
        has_c = has_c || c == 'C';
    }
    // The record pass reads from the current position, so the file must stand at its start again.
    in.rewind();
    auto& chk = m.input.check;
    if (!has_m && !has_c) {
        return chk.error(Severity::stop_at_once, no_data_layout(), {},
                         DebugNote{1, SED_CODE, "General Error. No sediment data in the SED.DAT file", true});
    }
    if (m.control.ISED == 1 && !has_c) {
        return record_error(m, SED_FILE, 0,
                            "SEDIMENT TRANSPORT (ISED = 1) NEEDS THE C RECORD (TRANSPORT EQUATION AND SEDIMENT SIZE), "
                            "WHICH THE FILE DOES NOT HOLD",
                            SED_CODE, Severity::stop_at_once);
    }
    if (m.control.MUD == 1 && !has_m) {
        return record_error(m, SED_FILE, 0,
                            "MUDFLOW (MUD = 1) NEEDS THE M RECORD (VISCOSITY AND YIELD STRESS), WHICH THE FILE DOES "
                            "NOT HOLD",
                            SED_CODE, Severity::stop_at_once);
    }
    return Flow::go_on;
}

}  // namespace

// ==================================================================== step 29: sediment and mudflow
Flow read_sediment_file(Model& m) {
    auto& chk = m.input.check;
    chk.begin_file(SED_FILE);
    RecordFile* in = m.files.file(SED_UNIT);
    if (in == nullptr) return Flow::go_on;  // missing: reported when the data files were opened
    SedimentState& sed = m.sediment;
    // The counts start from zero because the record pass builds on them: read_r adds to
    // SED_RIGID_COUNT, and a file without Z or S records leaves the others untouched.
    sed.SED_GROUP_COUNT = 0;
    sed.SED_RIGID_COUNT = 0;
    sed.SED_SUPPLY_COUNT = 0;
    sed.SED_REPORT_IN_CHANNEL = 0;
    sed.SED_FP_BED_VOLUME = 0.0f;
    sed.SED_WOO_WARNING_COUNT = 0;
    // Sized before the record pass, since read_r marks rigid channel elements in CHAN_RIGID_BED.
    // The channel element count must therefore be known by this step.
    const int chan_elements = m.channel.CHAN_ELEMENT_COUNT;
    if (chan_elements > 0) {
        sed.CHAN_SED_COEF.assign(static_cast<std::size_t>(chan_elements), 0.0);
        sed.CHAN_RIGID_BED.assign(static_cast<std::size_t>(chan_elements), 0);
        sed.CHAN_ISEDN.assign(static_cast<std::size_t>(chan_elements), 0);
    }

    if (const Flow f = first_scan(m, *in); f != Flow::go_on) return f;
    // Holds what the pass collects for the set-up at the end; SedRecords keeps a pointer to it, so
    // it must outlive the pass.
    SedReading reading;
    SedRecords records(m, *in);
    if (const Flow f = records.run(reading); f != Flow::go_on) return f;
    // A control record that could not be read (check mode) leaves nothing to set up.
    if (m.control.ISED != 1 || sed.SED_CELL_GROUP.empty()) return Flow::go_on;
    // Runs after the whole file is read, when the groups, their rows and the cell assignments are
    // complete.
    return setup_size_fractions(m, reading);
}
// ==================================================================== end step 29

}  // namespace rivula::input
