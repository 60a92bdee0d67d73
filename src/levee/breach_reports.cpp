/*
 * Averages the sums kept in m.levee.breach over an output interval, stores them as rows, and later
 * regroups those rows into one hydrograph per breached side. The order of calls matters:
 * open_breach_rows attaches the unit, breach_records adds rows to it and empties the sums, and
 * breach_report rewinds the same unit and reads it to its end. The unit must therefore stay open
 * until the final report. When it is not attached, rows are skipped and the report carries no
 * hydrographs.
 */
#include "levee/breach_reports.h"

#include <map>
#include <utility>
#include <vector>

#include "common/directions.h"
#include "common/record_values.h"
#include "levee/levee_failure_reports.h"
#include "model/model.h"

namespace rivula::levee {

namespace {

using records::Layout;
using records::Value;
using record_values::I;

constexpr float PEAK_REPORTED = 0.01f;

// read_breach_rows takes these fields back by position and without a layout, so a column added or
// moved here needs the same change in its read list.
const Layout& breach_tmp_row() {
    static const Layout l("( 1X, 2I7, 1X, F10.2, 1X, F14.2, 1X, F12.3, 1X, F12.4, 1X, F10.2, 1X, F10.2, 1X, F10.2 )");
    return l;
}
const Layout& breach_start_line() {
    static const Layout l(
        R"L(( / / 2X "TIME OF INITIAL BREACH FAILURE FOR NODE " I7 " IN DIRECTION: " I2 " IS: " F10.4 " HRS" " WITH A DISCHARGE OF: " F10.3 " CFS OR CMS" ))L");
    return l;
}
const Layout& breach_peak_line() {
    static const Layout l(R"L(( 2X "PEAK DISCHARGE(CFS OR CMS): " F12.2 " OCCURRED AT TIME (HRS): " F10.4 / ))L");
    return l;
}
const Layout& breach_heading() {
    static const Layout l(
        R"L(( 8X "TIME" 4X "DIRECTION" 4X "BREACH Q" 4X "SEDIMENT DISCHARGE" 2X "SEDIMENT CONC." 4X "BOTTOM WIDTH" 3X "TOP WIDTH" 2X "BREACH ELEVATION" / 9X "HRS" 17X "CFS OR CMS" 8X "CFS OR CMS" 8X "BY VOLUME" 7X "FT OR M" 7X "FT OR M" 7X "FT OR M" / ))L");
    return l;
}
// The widths and gaps line up with the columns of breach_heading, so the two layouts have to
// change together.
const Layout& breach_out_row() {
    static const Layout l("( 2X, F10.3, 2X, I7, 1X, F14.2, 6X, F12.3, 6X, F12.4, 5X, F10.2, 4X, F10.2, 4X, F10.2 )");
    return l;
}

// One "BREACH.TMP" row as read back.
struct BreachRow {
    double time = 0.0, q = 0.0, sed_q = 0.0, conc = 0.0, bottom = 0.0, top = 0.0, elev = 0.0;
};

// Groups the rows by grid element and direction. Each vector keeps the order of the file, so the
// hydrograph comes out in the order it was written. Without an attached unit the map is empty.
std::map<std::pair<int, int>, std::vector<BreachRow>> read_breach_rows(Model& m) {
    std::map<std::pair<int, int>, std::vector<BreachRow>> rows;
    records::RecordFile* f = m.files.file(BREACH_TMP_UNIT);
    if (f == nullptr) return rows;
    f->rewind();
    for (;;) {
        int g = 0, d = 0;
        BreachRow r;
        // The first read that is not ok, at the end of the file or at a row that cannot be read,
        // ends the loop, and the partly filled r is dropped.
        if (!f->read({g, d, r.time, r.q, r.sed_q, r.conc, r.bottom, r.top, r.elev}).ok()) break;
        rows[{g, d}].push_back(r);
    }
    return rows;
}

}  // namespace

bool open_breach_rows(Model& m, bool& missing, std::string& why) {
    missing = false;
    records::IoResult r;
    if (m.input.CONTINUE_SIMULATION == 1) {
        const auto found = records::find_file(m.files.project_dir(), "BREACH.TMP");
        // Any lookup result other than found counts as missing, and `why` is then left as the
        // caller passed it.
        if (found.status != records::Lookup::found) {
            missing = true;
            return false;
        }
        r = m.files.open(BREACH_TMP_UNIT, found.path.filename().string(), records::OpenMode::append);
    } else {
        r = m.files.open(BREACH_TMP_UNIT, "BREACH.TMP", records::OpenMode::replace);
    }
    if (!r.ok()) why = r.message;
    return r.ok();
}

void breach_records(Model& m) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    if (lv.LEVEE_FAILURE_SWITCH != 2 || b.BREACH_SUM_COUNT.empty()) return;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        b.LEVEE_CURRENT_GRID = lv.LEVEE_GRID(l);
        if (b.BREACH_LEVEE_ACTIVE(l) != 1) continue;
        for (int k = 1; k <= DIRECTION_COUNT; ++k) {
            if (lv.LEVEE_SIDE(l, k) != 1 || b.BREACH_SIDE_ACTIVE(l, k) != 1) continue;
            // The pointers stand in the column order of breach_tmp_row. The division below works
            // in place, so afterwards *sums[0] is the mean discharge: a sum of 600 over a count of
            // 4 becomes 150. With a count of 0 the sums stay undivided.
            double* sums[] = {&b.BREACH_SUM_Q(l, k),           &b.BREACH_SUM_SED_Q(l, k),
                              &b.BREACH_SUM_SED_CONC(l, k),    &b.BREACH_SUM_BOTTOM_WIDTH(l, k),
                              &b.BREACH_SUM_TOP_WIDTH(l, k),   &b.BREACH_SUM_ELEV(l, k)};
            const double count = b.BREACH_SUM_COUNT(l, k);
            if (count > 0.0) {
                for (double* s : sums) *s /= count;
            }
            report_dambreach_volume(m);  // the same line for every breached side
            if (b.BREACH_STARTED(l, k) == 1) {
                if (auto* f = m.files.file(BREACH_TMP_UNIT)) {
                    f->write(breach_tmp_row(), {I(lv.LEVEE_GRID(l)), I(k), Value(m.clock.TIME), Value(*sums[0]),
                                                Value(*sums[1]), Value(*sums[2]), Value(*sums[3]), Value(*sums[4]),
                                                Value(*sums[5])});
                }
            }
            // The restart also happens when no row was written, so that amounts gathered before
            // the breach started do not enter the mean of a later interval.
            for (double* s : sums) *s = 0.0;
            b.BREACH_SUM_COUNT(l, k) = 0.0;
        }
    }
}

void breach_report(Model& m) {
    auto& lv = m.levee;
    auto& b = lv.breach;
    if (lv.LEVEE_FAILURE_SWITCH != 2 || b.BREACH_SIDE_ACTIVE.empty()) return;
    m.files.open(BREACH_OUT_UNIT, "BREACH.OUT", records::OpenMode::replace);
    records::RecordFile* out = m.files.file(BREACH_OUT_UNIT);
    if (out == nullptr) return;
    const auto rows = read_breach_rows(m);
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        b.LEVEE_CURRENT_GRID = g;
        if (b.BREACH_LEVEE_ACTIVE(l) != 1) continue;
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            if (b.BREACH_SIDE_ACTIVE(l, d) != 1) continue;
            out->write(breach_start_line(), {I(g), I(d), Value(b.BREACH_START_TIME(l, d)), Value(b.BREACH_START_Q(l, d))});
            // The comparison is made in float. A peak of exactly 0.01 rounds to the same float as
            // PEAK_REPORTED and is left out; as a double it would lie just above 0.01f and be
            // printed.
            if (static_cast<float>(b.BREACH_Q_PEAK(l, d)) > PEAK_REPORTED) {
                out->write(breach_peak_line(), {Value(b.BREACH_Q_PEAK(l, d)), Value(b.BREACH_Q_PEAK_TIME(l, d))});
            }
            out->write(breach_heading(), {});
            const auto found = rows.find({g, d});
            // A side without rows keeps its start line and heading, with no hydrograph below them.
            if (found == rows.end()) continue;
            for (const BreachRow& r : found->second) {
                out->write(breach_out_row(), {Value(r.time), I(d), Value(r.q), Value(r.sed_q), Value(r.conc),
                                              Value(r.bottom), Value(r.top), Value(r.elev)});
            }
        }
    }
}

}  // namespace rivula::levee
