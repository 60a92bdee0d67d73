// The working state of one end-of-run report: the element counts, the work
// tables of the ranked lists, the sums of the mass balance and the report
// values its blocks hand on, and small helpers shared by the report sections.
//
// The report's sections (one file each) take the Model and this context; the
// sequence that runs them is OUTPUT (output_sequence.h).
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/ordered_text.h"
#include "common/record_values.h"
#include "common/table.h"
#include "model/model.h"
#include "output/end_of_run_parts.h"
#include "platform/records/records.h"

namespace rivula::output {

// Units of the report files (the unit numbers of the files across the program).
inline constexpr int UNIT_BASE = 2;
inline constexpr int UNIT_SUMMARY = 11;
inline constexpr int UNIT_TIME = 19;
inline constexpr int UNIT_ROUGH = 22;
inline constexpr int UNIT_SUPER = 65;
inline constexpr int UNIT_FPLAIN_RGH = 108;
inline constexpr int UNIT_MANNINGS_N_RGH = 309;
inline constexpr int UNIT_MULT_RGH = 208;
inline constexpr int UNIT_EVACUATED_FP = 1131;
inline constexpr int UNIT_EVACUATED_CHAN = 113;
inline constexpr int UNIT_VELTIMEFP = 118;
inline constexpr int UNIT_VELTIMEC = 117;
inline constexpr int UNIT_VELTIMEST = 128;
inline constexpr int UNIT_OUTNQMAX = 112;
inline constexpr int UNIT_CROSSMAX = 54;
inline constexpr int UNIT_CHANMAX = 14;
inline constexpr int UNIT_CHMAX2 = 8;
inline constexpr int UNIT_MAXQHYD = 105;
inline constexpr int UNIT_MAXQBYDIR = 106;
inline constexpr int UNIT_MAXQRESOLVED = 107;
inline constexpr int UNIT_INFIL_DEPTH = 289;
inline constexpr int UNIT_MULTCHN = 25;
inline constexpr int UNIT_DEPTHDUR = 28;
inline constexpr int UNIT_FLOODWAVETIME = 193;

inline constexpr double CUBIC_FEET_PER_ACRE_FOOT = 43560.0;  // also square feet per acre

// Single-precision thresholds of the report, widened where compared with doubles.
inline constexpr float THRESHOLD_0_00001 = 0.00001f;
inline constexpr float THRESHOLD_0_0001 = 0.0001f;
inline constexpr float THRESHOLD_0_001 = 0.001f;
inline constexpr float THRESHOLD_0_01 = 0.01f;

// The sums the report gathers from the final state of the grid (acre-ft or m3
// unless said otherwise) and the values its mass-balance blocks hand on.
struct MassBalanceSums {
    double MB_FP_STORAGE = 0.0;
    double MB_FP_STORAGE_MUD = 0.0;
    double MB_INTERCEPT_VOLUME = 0.0;   // ft3 or m3 until converted
    double MB_INTERCEPT_AREA = 0.0;     // ft2 or m2
    double MB_INFIL_AREA = 0.0;         // ft2 or m2
    double MB_INFIL_DEPTH_AREA = 0.0;   // ft3 or m3, then scaled
    double MB_INFIL_VOLUME = 0.0;       // ft3 or m3 until converted
    double MB_CHAN_INFIL = 0.0;         // ft3 or m3 until converted
    double MB_CHAN_WATER = 0.0;         // as CHAN_VOLUME
    double MB_LOSS_DEPTH = 0.0;         // inches or mm
    double MB_SED_FP = 0.0;             // ft3 or m3
    double MB_SED_CHAN = 0.0;
    double MB_SED_STORED = 0.0;
    double MB_LOSSES = 0.0;
    // report values of the floodplain and channel blocks
    double MB_DEBRIS_WATER = 0.0;
    double MB_DEBRIS_VOLUME = 0.0;  // the debris basin's contents in report units
    double MB_FP_OUT_STORAGE = 0.0;
    double MB_CHAN_OUT_STORAGE = 0.0;
    double MB_CHAN_OUT_STORAGE_MUD = 0.0;
    double MB_TOL_STORAGE = 0.0;
    double MB_SURFACE_OUT_STORAGE = 0.0;
    double MB_SD_NET = 0.0;
};

struct EndOfRunContext {
    EndOfRunParts* parts = nullptr;
    bool metric = false;
    int CHAN_ELEMENT_COUNT = 0;     // the model's channel elements
    int STREET_ELEMENT_COUNT = 0;
    int OUTFLOW_NODE_COUNT = 0;
    int FPXSEC_COUNT = 0;

    // work tables: keys of the ranked lists as they stood when the report began
    Table<double> fp_velocity_key;      // per cell
    Table<double> chan_velocity_key;    // per channel element
    Table<double> street_velocity_key;  // per street element
    Table<double> fp_n_max;             // largest n reached, per cell
    Table<double> fp_n_orig;            // original n, per cell
    int rough_cell_count = 0;           // cells counted by the cell part of "ROUGH.OUT"
    bool rough_open = false;            // "ROUGH.OUT" opened (and headed) by the report
    bool super_open = false;            // "SUPER.OUT" opened by the report

    MassBalanceSums mb;
};

// OUTPUT's entry: the parts' views, the counts and the work tables of the
// report, and the values for the run summary reset.
void prepare_end_of_run(Model& m, EndOfRunParts& parts, EndOfRunContext& ctx);

// A report file open on a unit, or nullptr.
inline records::RecordFile* report_file(Model& m, int unit) { return m.files.file(unit); }

// A report file the end-of-run report opens itself at its first line ("status
// unknown": written over from its beginning). A handle the start-up left on
// the unit is dropped first: the start-up's copy of the file may have been
// deleted since (the revised-roughness files are), and lines written to it
// would be lost. `opened` tells whether this report has opened it already.
inline records::RecordFile* open_report_file(Model& m, int unit, std::string_view name, bool& opened) {
    if (!opened) {
        m.files.close(unit);
        if (!m.files.open(unit, name, records::OpenMode::unknown).ok()) return nullptr;
        opened = true;
    }
    return m.files.file(unit);
}

// Value of a table entry, or 0 when the table is absent or does not hold it.
template <class T>
inline T at(const Table<T>* t, long i) {
    return t != nullptr && t->holds(i) ? (*t)(i) : T{};
}
template <class T>
inline T at(const Table<T>& t, long i) {
    return t.holds(i) ? t(i) : T{};
}
template <class T>
inline T at(const Table2<T>* t, long i, long j) {
    return t != nullptr && i >= 1 && j >= 1 && static_cast<std::size_t>(i) <= t->rows() &&
                   static_cast<std::size_t>(j) <= t->cols()
               ? (*t)(i, j)
               : T{};
}

// "BASE.OUT" (unless NOPRTFP is 2) and "SUMMARY.OUT", written line by line in step.
struct ReportPair {
    records::RecordFile* base = nullptr;
    records::RecordFile* summary = nullptr;

    static ReportPair of(Model& m) {
        ReportPair p;
        p.base = m.control.NOPRTFP != 2 ? m.files.file(UNIT_BASE) : nullptr;
        p.summary = m.files.file(UNIT_SUMMARY);
        return p;
    }
    void both(const records::Layout& layout, std::initializer_list<records::Value> values = {}) const {
        const std::string text = layout.format(values);
        if (base != nullptr) base->write(text);
        if (summary != nullptr) summary->write(text);
    }
    void summary_only(const records::Layout& layout, std::initializer_list<records::Value> values = {}) const {
        if (summary != nullptr) summary->write(layout.format(values));
    }
};

// A row layout whose element number stands in an I7 field. Grids of more than
// 9,999,999 cells would fill that field with asterisks and lose the element
// number; such a number is written instead in the smallest width that holds
// it, after one blank. Smaller numbers keep the I7 field, so those files do not
// change. The layout text marks the element field with "{E}".
class ElementI7Layout {
public:
    explicit ElementI7Layout(std::string_view text)
        : normal_(with_field(text, "I7")),
          wide8_(with_field(text, "1X I8")),
          wide9_(with_field(text, "1X I9")),
          wide10_(with_field(text, "1X I10")) {}

    const records::Layout& for_element(long long element) const {
        if (element <= 9999999LL) return normal_;
        if (element <= 99999999LL) return wide8_;
        if (element <= 999999999LL) return wide9_;
        return wide10_;
    }

private:
    static std::string with_field(std::string_view text, std::string_view field) {
        std::string s(text);
        const auto at = s.find("{E}");
        if (at != std::string::npos) s.replace(at, 3, field);
        return s;
    }
    records::Layout normal_, wide8_, wide9_, wide10_;
};

// Writes one or more lines per element for elements 1..n to a file, in
// element order: the lines of a block of elements are formatted in parallel
// (each task formats its own elements into its own text) and then written in
// order, so the file is the same for any thread count. `format(i, text)`
// appends the lines of element i; it must change nothing shared.
template <class Format>
void write_elements(records::RecordFile* f, int n, Format format) {
    if (f == nullptr) return;
    format_in_order<1>(
        n, [&format](long i, std::array<std::string, 1>& texts) { format(static_cast<int>(i), texts[0]); },
        [f](std::size_t, std::string_view text) { f->write(text); });
}

using record_values::I;
inline records::Value D(double v) { return records::Value(v); }
inline records::Value F(float v) { return records::Value(v); }
using record_values::S;

}  // namespace rivula::output
