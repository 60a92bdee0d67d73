/*
 * Failed levee sides are reported as formatted text, to one shared log and to files of the single
 * elements. A file is reached through its unit number, which for element files is a base plus the
 * element number, and open flags in the levee state make sure that it is created, and its heading
 * written, once. Opening and row writing are separate steps: the row routines for breach discharge
 * and dam breach volume do nothing until the matching file has been opened.
 */
#include "levee/levee_failure_reports.h"

#include <cstdio>

#include "model/model.h"

namespace rivula::levee {

namespace {

using records::Layout;
using records::Value;

constexpr int DAMBREACH_VOLUME_UNIT = 1132;
// One unit per levee element for each kind of element file (the element number
// is added): a failure file and a breach discharge file never share a unit.
constexpr int FAILURE_FILE_UNIT0 = 700000;
constexpr int BREACH_Q_FILE_UNIT0 = 800000;
// Smaller than REPORTED_WIDTH_MIN on purpose of the rows: a breach 0.05 wide gets a long row in
// the failure log but no breach discharge file.
constexpr double LONG_ROW_WIDTH_MIN = 0.01;
constexpr double CUBIC_FEET_PER_ACRE_FOOT = 43560.0;

const Layout& failure_introduction() {
    // The layouts are function-local statics, so each text is handed to Layout once, on first use,
    // and not again for every row.
    static const Layout l(
        R"L(( 2X, "LEVEE FAILURE DISCHARGE (POSITIVE TOTAL Q IS FLOW OUT OF NODE WITH LEVEE, NEGATIVE Q IS FLOW INTO NODE WITH LEVEE)" / 4X, "IF THE IS NO TOTAL DISCHARGE OR FAILURE WIDTH REPORTED FOR THIS BREACH EXPANSION ELEMENT, THE TOTAL BREACH Q IS REPORTED IN THE FIRST NODE THAT BREACHED" / ))L");
    return l;
}
const Layout& failure_line() {
    static const Layout l(
        R"L(( 2X, "THE LEVEE IN GRID ELEMENT: ", I9, "  IN DIRECTION: ", I3, "  FAILED AT TIME: ", F7.2, " HOURS", "   WS ELEV: ", F9.2, "   CREST ELEV:", F9.2 / ))L");
    return l;
}
const Layout& column_header(bool metric) {
    static const Layout english(
        R"L(( 6X, "GRID ELEMENT", 4X, "FAILURE DIRECTION", 7X, "WS ELEV.", 4X, "BREACH ELEV.", 4X, "FAILURE WIDTH", 4X, "DISCHARGE", 9X, "TOTAL Q", 8X, "TIME" / 79X, "(FT)", 10X, "(CFS)", 13X, "(CFS)", 8X, "(HRS)" / ))L");
    // The unit line has one blank more after "(M)" than after "(FT)", so the next unit starts at
    // the same place: 79 + 3 + 11 = 79 + 4 + 10 = 93.
    static const Layout metric_units(
        R"L(( 6X, "GRID ELEMENT", 4X, "FAILURE DIRECTION", 7X, "WS ELEV.", 4X, "BREACH ELEV.", 4X, "FAILURE WIDTH", 4X, "DISCHARGE", 9X, "TOTAL Q", 8X, "TIME" / 79X, "(M)", 11X, "(CMS)", 13X, "(CMS)", 8X, "(HRS)" / ))L");
    return metric ? metric_units : english;
}
const Layout& long_row() { static const Layout l("( 9X, I9, 9X, I5, 14X, F8.2, 6X, F8.2, 8X, F8.2, 4X, F12.2, 4X, F12.2, 4X, F8.2 )"); return l; }
// The 22 and 20 blanks stand in for the width and total discharge columns, so the discharge still
// ends in column 100 and the time in column 128, as in the long row.
const Layout& short_row() { static const Layout l("( 9X, I9, 9X, I5, 14X, F8.2, 6X, F8.2, 22X, F10.2, 20X, F8.2 )"); return l; }
const Layout& collapse_header() {
    static const Layout l(
        R"L(( 2X, "COMPLETE LEVEE OR WALL COLLAPSE WITH INSTANTANEOUS FAILURE TO BASE LEVEL RESULTS IN THE BREACH DISCHARGE BECOMING OVERLAND FLOW" / 2X, "USE AN ASSIGNED FLOODPLAIN CROSS SECTION TO REPORT THE DISCHARGE THROUGH THE LEVEE OR WALL BREACH ELEMENTS" / / 2X, "THE LEVEE OR WALL IN GRID ELEMENT: ", 2X, "IN DIRECTION: ", 3X, "  FAILED AT TIME: ", 7X, "WS ELEV: ", 6X, "   CREST ELEV:" ))L");
    return l;
}
const Layout& collapse_row() { static const Layout l("( 23X, I9, 13X, I3, 15X, F7.2, 9X, F9.2, 12X, F9.2 )"); return l; }
// The two zeros end in columns 14 and 34, where the fields of breach_q_row end, and give the
// hydrograph a start at time 0.
const Layout& breach_q_first_row() { static const Layout l(R"L(( 11X, "0.0", 17X, "0.0" ))L"); return l; }
const Layout& breach_q_row() { static const Layout l("( 2X, F12.4, F20.2 )"); return l; }
const Layout& dambreach_header() {
    static const Layout l(
        R"L(( 2X, "DAM BREACH DISCHARGE VOLUME (ACRE-FT OR CM):  FOR DAM EROSION - BULKED VOLUME WITH SEDIMENT" / / 10X, "TIME (HRS)", 10X, "VOLUME (AF OR CM)" ))L");
    return l;
}
const Layout& dambreach_row() { static const Layout l("( 6X, F12.3, 7X, F20.2 )"); return l; }

Value I(int v) { return Value(static_cast<long long>(v)); }

// A unit without a file is passed over silently, so callers need no check, but a row sent before
// its file is opened is lost.
void write(Model& m, int unit, const Layout& layout, std::initializer_list<Value> values) {
    if (auto* f = m.files.file(unit)) f->write(layout, values);
}

// The element's failure file, opened (replacing an older one) on first use.
int failure_file(Model& m, int l) {
    auto& lv = m.levee;
    const int unit = FAILURE_FILE_UNIT0 + l;
    if (lv.LEVFAIL_FILE_OPEN(l) == 0) {
        m.files.open(unit, element_file_name(lv.LEVEE_GRID(l), "_LEVFAIL.OUT"), records::OpenMode::replace);
        lv.LEVFAIL_FILE_OPEN(l) = 1;
        // The cell number is kept so that report_failed_side can tell whether the file still
        // belongs to the element's cell.
        lv.LEVFAIL_FILE_GRID(l) = lv.LEVEE_GRID(l);
        ++lv.LEVFAIL_FILE_COUNT;
    }
    return unit;
}

// Shared by the element's file and "LEVEE.OUT", so that both carry the same heading above their
// rows.
void failure_block(Model& m, int unit, int l, int d, double wse) {
    const auto& lv = m.levee;
    write(m, unit, failure_introduction(), {});
    write(m, unit, failure_line(),
          {I(lv.LEVEE_GRID(l)), I(d), Value(m.clock.TIME), Value(wse), Value(lv.LEVEE_CREST_ELEV(l, d))});
    write(m, unit, column_header(m.units.metric()), {});
}

}  // namespace

std::string element_file_name(int grid, const char* suffix) {
    char number[16];
    // The width of 10 is a minimum: cell 1234 gets six leading blanks, and a longer number would
    // be written whole. The buffer has room for any 32-bit value with its sign.
    std::snprintf(number, sizeof number, "%10d", grid);
    return std::string(number) + suffix;
}

void open_levee_out(Model& m) {
    if (m.levee.LEVEE_OUT_OPEN != 0) return;
    m.files.open(LEVEE_OUT_UNIT, "LEVEE.OUT", records::OpenMode::replace);
    m.levee.LEVEE_OUT_OPEN = 1;
}

void report_failure_opening(Model& m, bool with_collapse_header) {
    // The collapse header goes out just with the opening itself. If the log is already open, for
    // example after a gradual failure, nothing is added.
    if (m.levee.LEVEE_OUT_OPEN != 0) return;
    open_levee_out(m);
    if (with_collapse_header) write(m, LEVEE_OUT_UNIT, collapse_header(), {});
}

void report_collapse(Model& m, int l, int d, double wse) {
    auto& lv = m.levee;
    // This has to be read before failure_file, which sets the flag; otherwise a new file would
    // never get its header.
    const bool fresh = lv.LEVFAIL_FILE_OPEN(l) == 0;
    const int unit = failure_file(m, l);
    if (fresh) write(m, unit, collapse_header(), {});
    // The named list keeps its values alive to the end of the function, so one row can serve both
    // files. "LEVEE.OUT" is not opened here; report_failure_opening has to come first.
    const std::initializer_list<Value> row = {I(lv.LEVEE_GRID(l)), I(d), Value(m.clock.TIME), Value(wse),
                                              Value(lv.LEVEE_CREST_ELEV(l, d))};
    write(m, unit, collapse_row(), row);
    write(m, LEVEE_OUT_UNIT, collapse_row(), row);
}

void report_first_gradual_failure(Model& m, int l, int d, double wse) {
    auto& lv = m.levee;
    // The element's file receives the block at every call, so this routine is meant for a side's
    // first failure and not for each step.
    failure_block(m, failure_file(m, l), l, d, wse);
    // A flag of its own is needed because "LEVEE.OUT" may already be open for other entries
    // without having this heading.
    if (lv.LEVEE_OUT_FAIL_HEADER == 0) {
        open_levee_out(m);
        failure_block(m, LEVEE_OUT_UNIT, l, d, wse);
        lv.LEVEE_OUT_FAIL_HEADER = 1;
    }
    // This is where the discharge file is created. While it does not exist,
    // report_breach_discharge returns without writing.
    if (lv.LEVEE_BREACH_WIDTH(l, d) > REPORTED_WIDTH_MIN && lv.BREACH_Q_FILE_OPEN(l) == 0) {
        const int unit = BREACH_Q_FILE_UNIT0 + l;
        m.files.open(unit, element_file_name(lv.LEVEE_GRID(l), "_PRESCRIBED_BREACH Q.OUT"),
                     records::OpenMode::replace);
        lv.BREACH_Q_FILE_OPEN(l) = 1;
        ++lv.BREACH_Q_FILE_COUNT;
        write(m, unit, breach_q_first_row(), {});
    }
}

void report_breach_discharge(Model& m, int l, double total_q) {
    if (m.levee.BREACH_Q_FILE_OPEN(l) != 1) return;
    write(m, BREACH_Q_FILE_UNIT0 + l, breach_q_row(), {Value(m.clock.TIME), Value(total_q)});
}

void report_failed_side(Model& m, int l, int d, double wse) {
    const auto& lv = m.levee;
    const int g = lv.LEVEE_GRID(l);
    const double W = lv.LEVEE_BREACH_WIDTH(l, d);
    const auto out = [&](int unit) {
        // A breach with hardly any width gets the short row, which leaves out the width and the
        // total discharge.
        if (W > LONG_ROW_WIDTH_MIN) {
            write(m, unit, long_row(),
                  {I(g), I(d), Value(wse), Value(lv.LEVEE_BREACH_ELEV(l, d)), Value(W), Value(lv.BREACH_Q(l, d)),
                   Value(lv.LEVEE_BREACH_TOTAL_Q(l, d)), Value(m.clock.TIME)});
        } else {
            write(m, unit, short_row(),
                  {I(g), I(d), Value(wse), Value(lv.LEVEE_BREACH_ELEV(l, d)), Value(lv.BREACH_Q(l, d)),
                   Value(m.clock.TIME)});
        }
    };
    if (lv.LEVFAIL_FILE_OPEN(l) == 1 && g == lv.LEVFAIL_FILE_GRID(l)) out(FAILURE_FILE_UNIT0 + l);
    out(LEVEE_OUT_UNIT);
}

void open_dambreach_volume(Model& m) {
    auto& lv = m.levee;
    // Has to run before report_dambreach_volume, which does not open the file itself.
    if (lv.DAMBREACH_VOLUME_OPEN != 0) return;
    m.files.open(DAMBREACH_VOLUME_UNIT, "DAMBREACH_VOLUME.OUT", records::OpenMode::replace);
    write(m, DAMBREACH_VOLUME_UNIT, dambreach_header(), {});
    lv.DAMBREACH_VOLUME_OPEN = 1;
}

void report_dambreach_volume(Model& m) {
    const auto& lv = m.levee;
    if (lv.DAMBREACH_VOLUME_OPEN != 1) return;
    // The volume is held in cubic feet or cubic metres, and only the former is converted: 87120
    // cubic feet are printed as 2 acre-feet.
    const double volume = m.units.metric() ? lv.DAMBREACH_VOLUME : lv.DAMBREACH_VOLUME / CUBIC_FEET_PER_ACRE_FOOT;
    write(m, DAMBREACH_VOLUME_UNIT, dambreach_row(), {Value(m.clock.TIME), Value(volume)});
}

}  // namespace rivula::levee
