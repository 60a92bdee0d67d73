/*
 * Turns the discharges gathered over an output interval into averages, maxima and printed tables.
 * structure_averages divides the report sums in place, and structure_records writes those same
 * fields to the scratch file, so the averages must be formed first for the records to hold them.
 * At the end structure_report reads the scratch file back into memory and prints each structure's
 * maximum, hydrograph and, where flagged, rating table. A unit that is not available is skipped
 * and the rest is still written.
 */
#include "structures/structure_reports.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "platform/records/records.h"
#include "structures/hydrst.h"

namespace rivula::structures {

namespace {

using records::Layout;
using records::Value;

// Names are cut to the 15 characters of the A15 fields; shorter ones pass whole, as the min keeps
// the length within the name.
Value name15(const StructureState& hs, int s) {
    const std::string_view name = hs.HYDSTR_NAME(s);
    return Value(name.substr(0, std::min<std::size_t>(15, name.size())));
}

Value I(int v) { return Value(static_cast<long long>(v)); }

// One record of "HYDROSTRUCT.TMP".
struct StructureRecord {
    int in = 0, out = 0;
    double time = 0.0, q_in = 0.0, q_out = 0.0;
};

// The records of the scratch file, at most `bound` of them, in file order.
std::vector<StructureRecord> read_structure_records(Model& m, long bound) {
    std::vector<StructureRecord> rows;
    records::RecordFile* f = m.files.file(HYDROSTRUCT_TMP_UNIT);
    if (f == nullptr) return rows;
    // The file was written up to its end during the run, so reading has to start over from the
    // top.
    f->rewind();
    for (long k = 0; k < bound; ++k) {
        StructureRecord r;
        // The fields must be listed in the order structure_records writes them. The first failed
        // read ends the list and its partly filled record is dropped, so a short file gives fewer
        // rows and no error.
        if (!f->read({r.in, r.out, r.time, r.q_in, r.q_out}).ok()) break;
        rows.push_back(r);
    }
    return rows;
}

void revised_table(Model& m, int s) {
    auto& hs = m.structures;
    const int n = hs.HYDSTR_REVTABLE_COUNT(s);
    // Tables with fewer than two entries are passed over entirely, without even a note, because
    // the last entry is not printed and no row would remain.
    if (hs.HYDSTR_REVTABLE_FLAG(s) != 1 || n <= 1) return;
    records::RecordFile* warnings = m.files.file(STRUCTURE_WARNINGS_UNIT);
    records::RecordFile* out = m.files.file(REVISED_RATING_UNIT);
    // INOUTCONT only selects the wording: with 0 the table is presented as a suggestion, otherwise
    // as a revision already made. The rows below are the same in both cases.
    if (hs.INOUTCONT(s) == 0) {
        static const Layout note(
            R"~(( / 2X "THE HYDRAULIC STRUCTURE: " A15 " NO. " I9 " RATING TABLE WAS NOT REVISED, BUT SUGGESTED POTENTIAL RATING TABLE REVISONS ARE PRESENTED IN REVISED_RATING_TABLE.OUT FILE." ))~");
        static const Layout head(
            R"~(( / 2X "FOR THE HYDRAULIC STRUCTURE: " A15 " NO. " I5 " SUGGESTED IMPROVEMENTS TO THE RATING TABLE FOLLOW. YOU MIGHT CONSIDER REPLACING THE RATING TABLE IN HYSTRUC.DAT" ))~");
        if (warnings != nullptr) warnings->write(note, {name15(hs, s), I(s)});
        if (out != nullptr) out->write(head, {name15(hs, s), I(s)});
    } else {
        static const Layout note(
            R"~(( / 2X "THE HYDRAULIC STRUCTURE: " A15 " NO. " I9 " RATING TABLE WAS REVISED. REVIEW THE SUGGESTED REVISIONS TO THE RATING TABLE IN REVISED_RATING_TABLE.OUT FILE." ))~");
        static const Layout head(
            R"~(( / 2X "THE HYDRAULIC STRUCTURE: " A15 " NO. " I5 " RATING TABLE WAS REVISED AS FOLLOWS. YOU MIGHT CONSIDER REPLACING THE RATING TABLE IN HYSTRUC.DAT" ))~");
        if (warnings != nullptr) warnings->write(note, {name15(hs, s), I(s)});
        if (out != nullptr) out->write(head, {name15(hs, s), I(s)});
    }
    // The note in the warnings file has been written by now and does not depend on the table file
    // being open.
    if (out == nullptr) return;
    static const Layout row(R"~(( 1X "T" 2X F12.3 2X F12.2 ))~");
    // The last entry is left out: a count of 5 prints rows 1 to 4.
    for (int k = 1; k <= n - 1; ++k) {
        out->write(row, {Value(hs.HYDSTR_REVTABLE_DEPTH(s, k)), Value(hs.HYDSTR_REVTABLE_Q(s, k))});
    }
}

}  // namespace

void structure_averages(Model& m) {
    auto& hs = m.structures;
    // The extra sample stands for the previous average still held in the sum. With an old average
    // of 10 and three steps of 20 the result is 70 / 4 = 17.5. It also keeps the divisor above
    // zero when the step count is 0.
    const float samples = static_cast<float>(m.driver.INTERVAL_STEP_COUNT + 1);
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        hs.HYDSTR_QIN_REPORT(s) /= samples;
        hs.HYDSTR_QOUT_REPORT(s) /= samples;
        const float in = static_cast<float>(std::fabs(hs.HYDSTR_QIN_REPORT(s)));
        const float out = static_cast<float>(std::fabs(hs.HYDSTR_QOUT_REPORT(s)));
        // Magnitudes are compared because the two sides carry opposite signs: 12 in and -9 out
        // give 9.
        const float q = out < in ? out : in;
        // The strict comparison keeps the time of the first interval that reached the maximum when
        // a later one equals it.
        if (q > hs.MAX_HYDSTR_Q(s)) {
            hs.MAX_HYDSTR_Q(s) = q;
            hs.MAX_HYDSTR_Q_TIME(s) = static_cast<float>(m.clock.TIME);
        }
    }
}

void structure_records(Model& m) {
    auto& hs = m.structures;
    auto& br = m.bridge;
    const double time = m.clock.TIME;
    records::RecordFile* tmp = m.files.file(HYDROSTRUCT_TMP_UNIT);
    records::RecordFile* discharge = m.files.file(BRIDGE_DISCHARGE_REPORT_UNIT);
    records::RecordFile* coefficients = m.files.file(BRIDGE_COEFFICIENTS_REPORT_UNIT);
    // Values are stored with two decimals, so the hydrographs read back from this file have no
    // finer resolution than that.
    static const Layout record(R"~(( 2I9 3F14.2 ))~");
    static const Layout discharge_head(
        R"~(( 2X "TIME (HRS)" 6X "NODE" 4X "BRIDGE DISCHARGE (CFS OR CMS):" / 27X "FREE SURFACE Q" 4X "PRESSURE Q" 4X "COMBINED PRESSURE/DECK OVERFLOW Q" ))~");
    static const Layout coefficients_head(
        R"~(( 2X "TIME (HRS)" 6X "NODE" 4X "BRIDGE DISCHARGE COEFFICIENTS (DEFAULT VALUE = 1.0 WITH SOME COEFFICIENTS > 1.0):  " / 15X "(ZERO COEFFICIENT INDICATES NO BRIDGE DISCHARGE YET)" / / 26X "OVERALL Q COEFF" 2X "BASELINE COEFF" 2X "FROUDE COEFF" 2X "WINGWALL COEFF" 2X "FLOW ANGLE COEFF" 2X "ABUTMENT DEPTH COEFF" 2X "ABUTMENT SLOPE COEFF" 2X "PIER/PILE COEFF" ))~");
    static const Layout discharge_row(R"~(( 2X F8.2 3X I9 3X F12.2 3X F12.2 15X F12.2 ))~");
    static const Layout coefficients_row(
        R"~(( 2X F8.2 3X I9 7X F8.3 8X F8.3 6X F8.3 8X F8.3 8X F8.3 13X F8.3 15X F8.3 10X F8.3 ))~");
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        if (tmp != nullptr) {
            tmp->write(record, {I(hs.HYDSTR_INFLOW_NODE(s)), I(hs.HYDSTR_OUTFLOW_NODE(s)), Value(time),
                                Value(hs.HYDSTR_QIN_REPORT(s)), Value(hs.HYDSTR_QOUT_REPORT(s))});
        }
        // Only structures with ICURVTABLE 3 go on to the bridge rows; their scratch record is
        // already written above.
        if (hs.ICURVTABLE(s) != 3) continue;
        const int b = hs.HYDSTR_BRIDGE_NO(s);
        // The bridge number is checked before it indexes the bridge arrays; a structure without a
        // valid one gets no row.
        if (b < 1 || !br.BRIDGE_Q_FREE.holds(b)) continue;
        // The headers wait for the first bridge row, so a run without bridges leaves them out. The
        // flag is kept in the model state and covers both files, which stops later intervals from
        // repeating them.
        if (hs.BRIDGE_HEADER_DONE == 0) {
            if (discharge != nullptr) discharge->write(discharge_head, {});
            if (coefficients != nullptr) coefficients->write(coefficients_head, {});
            hs.BRIDGE_HEADER_DONE = 1;
        }
        const Value node = I(hs.HYDSTR_INFLOW_NODE(s));
        if (discharge != nullptr) {
            discharge->write(discharge_row, {Value(time), node, Value(br.BRIDGE_Q_FREE(b)), Value(br.BRIDGE_Q_PRESSURE(b)),
                                             Value(br.BRIDGE_Q_OVERFLOW(b))});
        }
        if (coefficients != nullptr) {
            coefficients->write(coefficients_row,
                                {Value(time), node, Value(br.BRIDGE_COEF_OVERALL(b)), Value(br.BRIDGE_COEF_BASELINE(b)),
                                 Value(br.BRIDGE_COEF_FROUDE(b)), Value(br.BRIDGE_COEF_WINGWALL(b)),
                                 Value(br.BRIDGE_COEF_FLOW_ANGLE(b)), Value(br.BRIDGE_COEF_ABUT_DEPTH(b)),
                                 Value(br.BRIDGE_COEF_ABUT_SLOPE(b)), Value(br.BRIDGE_COEF_PIER(b))});
        }
    }
}

void structure_report(Model& m) {
    auto& hs = m.structures;
    const int n = hs.HYDSTR_COUNT;
    const double interval = m.clock.OUTPUT_INTERVAL;
    // Each interval leaves one record per structure, which sets how many are read. A time of 24
    // with an interval of 0.5 and 3 structures gives 48 * 3 + 1 = 145. An interval of 0 is kept
    // out of the division and leaves a bound of 1.
    const long intervals = interval > 0.0 ? static_cast<long>(m.clock.TIME / interval) : 0;
    const std::vector<StructureRecord> rows = read_structure_records(m, intervals * n + 1);
    records::RecordFile* out = m.files.file(HYDROSTRUCT_OUT_UNIT);
    static const Layout maximum(
        R"~(( / 1X "THE MAXIMUM DISCHARGE FOR: " A15 " STRUCTURE NO." I9 " IS: " F12.2 "  AT TIME: " F8.2 ))~");
    static const Layout nodes(R"~(( 40X "INFLOW NODE:" 1X I9 1X "AND" 1X "OUTFLOW NODE:" 1X I9 ))~");
    static const Layout hydrograph(R"~(( 31X F10.2 7X F12.2 14X F12.2 ))~");
    for (int s = 1; s <= n; ++s) {
        // The file is created only when a structure has a revised table, and before revised_table
        // asks for its unit. The check keeps a second such structure from opening it again.
        if (hs.HYDSTR_REVTABLE_FLAG(s) == 1 && !m.files.is_open(REVISED_RATING_UNIT))
            m.files.open(REVISED_RATING_UNIT, "REVISED_RATING_TABLES.OUT", records::OpenMode::unknown);
        if (out != nullptr) {
            out->write(maximum, {name15(hs, s), I(s), Value(hs.MAX_HYDSTR_Q(s)), Value(hs.MAX_HYDSTR_Q_TIME(s))});
            out->write(nodes, {I(hs.HYDSTR_INFLOW_NODE(s)), I(hs.HYDSTR_OUTFLOW_NODE(s))});
            // The rows are kept in memory and scanned again for each structure, in file order.
            for (const StructureRecord& r : rows) {
                if (r.in == hs.HYDSTR_INFLOW_NODE(s)) out->write(hydrograph, {Value(r.time), Value(r.q_in), Value(r.q_out)});
            }
        }
        revised_table(m, s);
    }
}

}  // namespace rivula::structures
