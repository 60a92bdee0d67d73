/*
 * Overtopping discharges are collected in a binary scratch file during the run and turned into
 * text at its end. levee_records appends one record per chosen element at each call; levee_reports
 * reads them all back into a map keyed by grid element, from which write_hydrograph prints one
 * element at a time and slips in the peak line by time. Writer and reader must agree on the order
 * and size of the fields. Both entry points also call the breach reports, whatever the state of
 * the overtopping.
 */
#include "levee/levee_reports.h"

#include "levee/breach_reports.h"

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "common/directions.h"
#include "model/model.h"

namespace rivula::levee {

namespace {

using records::Layout;
using records::Value;

constexpr int LEVOVERTOP_TMP_UNIT = 159;
constexpr int LEVOVERTOP_OUT_UNIT = 160;
constexpr int LEVOVERTOPMAX_UNIT = 1601;
// The single-precision 0.0001 widened to double, which differs slightly from the double 0.0001; a
// discharge right at the limit is judged against the former.
constexpr double REPORTED_Q_MIN = static_cast<double>(0.0001f);

const Layout& max_heading() {
    static const Layout l(
        R"L(( 2X "MAXIMUM LEVEE OVERTOPPING DISCHARGE BY GRID ELEMENT WITHOUT HYDROGRAPH, DISCHARGE (CFS OR CMS) AND TIME (HRS): " ))L");
    return l;
}
const Layout& max_row() { static const Layout l("( 10X I9 F20.3 2X F12.3 )"); return l; }
const Layout& hydrograph_heading() {
    static const Layout l(
        R"L(( 2X "LEVEE OVERTOPPING DISCHARGE (CFS OR CMS): POSITIVE DISCHARGE REPRESENTS INFLOW TO NODE" / 2X "LEVEE ELEMENTS WITH NO OVERTOP DISCHARGE ARE NOT REPORTED." 2X "DISCHARGE IS REPORTED BY DIRECTION:" / / 2X "GRID ELEMENT" 10X "TIME" 3X "TOTAL DISCHARGE" 5X "N" 11X "E" 11X "S" 11X "W" 11X "NE" 10X "SE" 10X "SW" 10X "NW" ))L");
    return l;
}
const Layout& peak_line() { static const Layout l(R"L(( 2X "PEAK Q AND TIME" 3X F9.3 2X F12.3 ))L"); return l; }
const Layout& first_row() { static const Layout l("( / 5X I7 6X F10.2 2X F12.2 8F12.2 )"); return l; }
// The 18 blanks equal the 5 + 7 + 6 places before the time in the first row, so the columns line
// up.
const Layout& later_row() { static const Layout l("( 18X F10.2 2X F12.2 8F12.2 )"); return l; }

// One record of "LEVOVERTOP.TMP".
struct OvertopRecord {
    int grid = 0;
    double time = 0.0;
    double q = 0.0;
    std::array<double, 8> q_dir{};
};

// Every record of the scratch file, in file order, grouped by grid element.
std::map<int, std::vector<OvertopRecord>> read_overtopping(Model& m) {
    std::map<int, std::vector<OvertopRecord>> by_element;
    records::BinaryFile* f = m.files.binary(LEVOVERTOP_TMP_UNIT);
    if (f == nullptr) return by_element;
    // Writing leaves the file positioned behind its last record, so reading has to go back to the
    // start.
    f->rewind();
    std::vector<std::byte> data;
    while (f->read_record(data).ok()) {
        records::RecordReader r(data);
        OvertopRecord rec;
        // The fields come in the order levee_records puts them: a 4-byte integer and ten doubles,
        // 4 + 10 * 8 = 84 bytes.
        rec.grid = r.get_int32();
        rec.time = r.get_double();
        rec.q = r.get_double();
        for (double& q : rec.q_dir) q = r.get_double();
        if (r.failed()) break;  // a record cut short ends the hydrographs
        by_element[rec.grid].push_back(rec);
    }
    return by_element;
}

void write_hydrograph(Model& m, int l, const std::vector<OvertopRecord>& rows) {
    auto& lv = m.levee;
    records::RecordFile* out = m.files.file(LEVOVERTOP_OUT_UNIT);
    if (out == nullptr) return;
    const double peak = lv.LEVEE_OVERTOP_Q_MAX(l);
    const double peak_time = lv.LEVEE_OVERTOP_Q_MAX_TIME(l);
    // A peak within the limit counts as already written, which suppresses its line.
    bool peak_written = !(std::fabs(peak) > REPORTED_Q_MIN);
    bool first = true;
    for (const OvertopRecord& r : rows) {
        // The peak line goes before the first record that has reached the peak time: with records
        // at 1.0 and 1.5 and a peak at 1.2 it stands between them.
        if (!peak_written && r.time >= peak_time) {
            out->write(peak_line(), {Value(peak_time), Value(peak)});
            peak_written = true;
        }
        std::vector<Value> values;
        // Only the first row carries the grid element, so it has 11 values and later rows 10; the
        // layout chosen below must match.
        if (first) values.emplace_back(static_cast<long long>(r.grid));
        values.emplace_back(r.time);
        values.emplace_back(r.q);
        for (double q : r.q_dir) values.emplace_back(q);
        out->write(first ? first_row() : later_row(), std::span<const Value>(values));
        first = false;
    }
}

}  // namespace

void levee_records(Model& m) {
    auto& lv = m.levee;
    records::BinaryFile* f = m.files.binary(LEVOVERTOP_TMP_UNIT);
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        // The count does not change in the loop. With no chosen element the loop ends at once,
        // before LEVEE_OVERTOPPED is set.
        if (lv.LEVEE_OVERTOP_REPORT_COUNT <= 0) break;
        if (lv.LEVEE_OVERTOP_REPORT(l) == 1 && f != nullptr) {
            records::RecordWriter w;
            w.put(static_cast<std::int32_t>(lv.LEVEE_GRID(l))).put(m.clock.TIME).put(lv.LEVEE_OVERTOP_Q(l));
            for (int d = 1; d <= DIRECTION_COUNT; ++d) w.put(lv.LEVEE_OVERTOP_Q_DIR(l, d));
            f->write_record(w.bytes());
        }
        // Set for any element reached, whatever its discharge; levee_reports needs it to go past
        // the breach report.
        lv.LEVEE_OVERTOPPED = 1;
    }
    breach_records(m);
}

void levee_reports(Model& m) {
    auto& lv = m.levee;
    breach_report(m);
    if (lv.LEVEE_OVERTOPPED != 1) return;
    std::map<int, std::vector<OvertopRecord>> by_element;
    const bool hydrographs = lv.LEVEE_OVERTOP_REPORT_COUNT >= 1;
    if (hydrographs) by_element = read_overtopping(m);
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        // The sign tells the direction of flow, so the size alone decides whether the element is
        // listed.
        if (std::fabs(lv.LEVEE_OVERTOP_Q_MAX(l)) > REPORTED_Q_MIN) {
            if (auto* f = m.files.file(LEVOVERTOPMAX_UNIT)) {
                // The heading waits for the first listed element, so without one the file gets no
                // heading from here.
                if (lv.LEVOVERTOPMAX_STARTED == 0) {
                    f->write(max_heading(), {});
                    lv.LEVOVERTOPMAX_STARTED = 1;
                }
                f->write(max_row(), {Value(static_cast<long long>(g)), Value(lv.LEVEE_OVERTOP_Q_MAX(l)),
                                     Value(lv.LEVEE_OVERTOP_Q_MAX_TIME(l))});
            }
        }
        if (!hydrographs) continue;
        // Opened at the first element, whether or not it was chosen; the flag keeps later elements
        // from opening the file again.
        if (lv.LEVOVERTOP_STARTED == 0) {
            m.files.open(LEVOVERTOP_OUT_UNIT, "LEVOVERTOP.OUT", records::OpenMode::unknown);
            if (auto* f = m.files.file(LEVOVERTOP_OUT_UNIT)) f->write(hydrograph_heading(), {});
            lv.LEVOVERTOP_STARTED = 1;
        }
        if (lv.LEVEE_OVERTOP_REPORT(l) != 1) continue;
        // The records carry the grid element and not the levee element number, so the lookup goes
        // by g. An element without records is left out.
        const auto found = by_element.find(g);
        if (found != by_element.end()) write_hydrograph(m, l, found->second);
    }
}

}  // namespace rivula::levee
