/*
 * Turns the scratch records of the floodplain cross sections into their report tables once the run
 * is over. The layouts come first, each built on first use and picked by unit system and mudflow
 * switch, followed by helpers that bound a section's cell list, look for streets and open a
 * report. CROSSQ loads its records into a map keyed by cell and then prints section by section;
 * HYCROSS counts its records and then rereads the scratch file for each section, keeping the
 * matching rows. Both rewind a scratch file before reading it and again afterwards, and give up
 * when their main report cannot be opened.
 */
#include "output/cross_section_reports.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/record_values.h"
#include "common/units.h"
#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::output {

namespace {

using records::IoResult;
using records::Layout;
using records::OpenMode;
using records::RecordFile;
using records::Value;

constexpr int USER_ENDED_RUN = 5;            // MIN_TIMESTEP_COUNT of a run the user ended
// Ceiling for the number of records CROSSQ tries to read, about 1.1e12. A generous bound costs
// nothing, since the read loop stops at the first read that fails.
constexpr long long RECORD_BOUND_MAX = 1LL << 40;

using record_values::I;

// ---- "CROSSQ.OUT"
const Layout& crossq_header(bool metric) {
    static const Layout english(R"~(( / 5X "ELEMENT" 5X "TIME (HRS)" 5X "DISCHARGE (CFS)" ))~");
    static const Layout si(R"~(( / 5X "ELEMENT" 5X "TIME (HRS)" 5X "DISCHARGE (CMS)" ))~");
    return metric ? si : english;
}
const Layout& crossq_channel_note() {
    static const Layout l(R"~(( / 5X "NOTE: THE DISCHARGE AT THIS CROSS SECTION INCLUDES THE CHANNEL DISCHARGE" / ))~");
    return l;
}
// The two row layouts share their columns: 3 + 7 + 11 places here and 11 + 10 in the line below
// both end the time at column 21, so the rows of a cell stand under its first line.
const Layout& crossq_first_line() { static const Layout l("( 3X I7 F11.2 6X F12.2 )"); return l; }
const Layout& crossq_line() { static const Layout l("( 11X F10.2 6X F12.2 )"); return l; }

// ---- "HYCROSS.OUT" and "HYSTREET.OUT"
const Layout& maximum_line(bool metric) {
    static const Layout english(
        R"~(( / / 2X "THE MAXIMUM DISCHARGE FROM CROSS SECTION " I4 " IS: " F10.2 " CFS AT TIME:" 2X F10.2 " HOURS" ))~");
    static const Layout si(
        R"~(( / / 2X "THE MAXIMUM DISCHARGE FROM CROSS SECTION " I4 " IS: " F10.2 " CMS AT TIME:" 2X F10.2 " HOURS" ))~");
    return metric ? si : english;
}
// The metric field is wider because cubic metres are printed undivided, while the English figure
// has been reduced to acre-feet.
const Layout& volume_line(bool metric) {
    static const Layout english(R"~(( 2X "THE TOTAL VOLUME OF DISCHARGE IS: " F12.2 " AF" ))~");
    static const Layout si(R"~(( 2X "THE TOTAL VOLUME OF DISCHARGE IS: " F17.2 " CM" ))~");
    return metric ? si : english;
}
const Layout& street_maximum_line(bool metric) {
    static const Layout english(
        R"~(( / 2X "THE MAXIMUM STREET DISCHARGE FOR CROSS SECTION " I4 " IS: " F10.2 " CFS AT TIME:" 2X F10.2 " HOURS" ))~");
    static const Layout si(
        R"~(( / 2X "THE MAXIMUM STREET DISCHARGE FOR CROSS SECTION " I4 " IS: " F10.2 " CMS AT TIME:" 2X F10.2 " HOURS" ))~");
    return metric ? si : english;
}
const Layout& channel_note() {
    static const Layout l(
        R"~(( / / 2X "NOTE: THE MAXIMUM DISCHARGE AT THIS CROSS SECTION INCLUDES THE CHANNEL DISCHARGE" / )~"
        R"~(2X "THE HYDRAULIC VARIABLES IN THE TABLE BELOW ARE COMPUTED FOR THE FLOODPLAIN FLOW (DEPTH > TOL) ONLY" / )~"
        R"~(2X "IF THE HYDRAULIC VARIABLES ARE ZERO IN THE TABLE BELOW, ALL THE DISCHARGE IS IN THE CHANNEL" ))~");
    return l;
}
const Layout& street_note() {
    static const Layout l(R"~(( / 2X "NOTE:  THE DISCHARGE AT THIS CROSS SECTION INCLUDES THE STREET FLOW" ))~");
    return l;
}

// Title text shared by the four column headers. It has to be a macro because adjacent string
// literals are joined at compile time. Its opening parenthesis stays unclosed: each user adds its
// unit line and the closing one.
#define RIVULA_HYCROSS_TITLE                                                                                         \
    R"~(( / 5X "HYDROGRAPH AND FLOODPLAIN HYDRAULICS (AVERAGED FOR THE OUTPUT INTERVAL) FOR CROSS SECTION NO: " I3 / )~" \
    R"~(/ 7X "VELOCITY = AVERAGE CROSS SECTION VELOCITY (BASED ON DISCHARGE AND FLOW AREA)" / / )~"                      \
    R"~(7X "TIME" 4X "FLOW WIDTH" 3X "AVE. DEPTH" 7X "WS ELEV" 5X "VELOCITY" 10X "DISCHARGE" )~"

const Layout& column_header(bool mud, bool metric) {
    // The water variants begin with a slash, which ends the line of column names; the mud variants
    // first add the CONC name to that same line and then break it.
    static const Layout water_english(RIVULA_HYCROSS_TITLE
                                      R"~(/ 6X "(HRS)" 8X "(FT)" 9X "(FT)" 9X "(FT/FT)" 7X "(FPS)" 13X "(CFS)" / ))~");
    static const Layout water_metric(RIVULA_HYCROSS_TITLE
                                     R"~(/ 6X "(HRS)" 8X "(M)" 10X "(M)" 11X "(M/M)" 8X "(MPS)" 13X "(CMS)" / ))~");
    static const Layout mud_english(
        RIVULA_HYCROSS_TITLE
        R"~(6X "CONC" / 6X "(HRS)" 8X "(FT)" 9X "(FT)" 9X "(FT/FT)" 7X "(FPS)" 13X "(CFS)" 5X "(BY VOL)" / ))~");
    static const Layout mud_metric(
        RIVULA_HYCROSS_TITLE
        R"~(6X "CONC" / 6X "(HRS)" 8X "(M)" 10X "(M)" 11X "(M\M)" 8X "(MPS)" 13X "(CMS)" 6X "(BY VOL)" / ))~");
    if (mud) return metric ? mud_metric : mud_english;
    return metric ? water_metric : water_english;
}
#undef RIVULA_HYCROSS_TITLE

const Layout& street_header(bool metric) {
    static const Layout english(
        R"~(( / / 5X "STREET HYDROGRAPH FOR CROSS SECTION NO: " I3 / / 7X "TIME" 4X "DISCHARGE" / 6X "(HRS)" 8X "(CFS)" / ))~");
    static const Layout si(
        R"~(( / / 5X "STREET HYDROGRAPH FOR CROSS SECTION NO: " I3 / / 7X "TIME" 4X "DISCHARGE" / 6X "(HRS)" 8X "(CMS)" / ))~");
    return metric ? si : english;
}
const Layout& row_water() { static const Layout l("( 4X F7.2 4X F8.2 5X F8.2 8X F8.2 4X F8.2 7X F12.2 )"); return l; }
const Layout& row_mud() { static const Layout l("( 4X F7.2 4X F8.2 5X F8.2 8X F8.2 4X F8.2 7X F12.2 5X F6.2 )"); return l; }
const Layout& street_row() { static const Layout l("( 4X F7.2 4X F8.2 )"); return l; }

// Number of usable cell entries of section i, held between 0 and the columns of the cell table so
// that loops over FPXSEC_CELLS(i, j) stay inside it. With 10 columns a count of 12 gives 10, and a
// count of -1 gives 0.
long cells_of(const FpxsecState& x, int i) {
    return std::min<long>(std::max(x.FPXSEC_NCELLS(i), 0), static_cast<long>(x.FPXSEC_CELLS.cols()));
}

// Stops at the first cell with a positive street element. The holds test comes before the lookup,
// so a cell number outside the street table counts as a cell without a street.
bool has_street_cells(const Model& m, int i) {
    const FpxsecState& x = m.fpxsec;
    const auto& str = m.street.STR_ELEMENT_OF_CELL;
    for (long j = 1; j <= cells_of(x, i); ++j) {
        const int k = x.FPXSEC_CELLS(i, j);
        if (str.holds(k) && str(k) > 0) return true;
    }
    return false;
}

// Gives null when the file cannot be opened, so callers must test the result. For HYCROSS a null
// street report only drops the street file; the main report is still written.
RecordFile* open_report(Model& m, int unit, const char* name) {
    if (!m.files.open(unit, name, OpenMode::replace).ok()) return nullptr;
    return m.files.file(unit);
}

}  // namespace

void CROSSQ(Model& m) {
    const FpxsecState& x = m.fpxsec;
    const bool metric = m.units.metric();
    RecordFile* tmp = m.files.file(CROSSQ_TMP_UNIT);
    if (tmp != nullptr) tmp->rewind();
    RecordFile* out = open_report(m, CROSSQ_OUT_UNIT, "CROSSQ.OUT");
    if (out == nullptr) return;
    out->write(crossq_header(metric), {});
    // Without sections the report consists of its heading alone and the scratch file is not read.
    if (x.FPXSEC_COUNT < 1) return;

    // The record bound: one record per cell and output interval of the run.
    const double until = m.driver.MIN_TIMESTEP_COUNT == USER_ENDED_RUN ? m.clock.TIME : m.clock.SIMUL;
    // The quotient is rounded to single precision before it is cut to a whole number, so
    // 2.9999999999999996 intervals count as 3 and not 2. An interval of zero or less gives 0.
    const float intervals = m.clock.OUTPUT_INTERVAL > 0.0 ? static_cast<float>(until / m.clock.OUTPUT_INTERVAL) : 0.0f;
    long long cells = 0;
    for (int i = 1; i <= x.FPXSEC_COUNT; ++i) cells += std::max(x.FPXSEC_NCELLS(i), 0);
    // Clamping comes before the conversion because turning a float beyond the integer range into
    // an integer is undefined; an infinite or NaN quotient falls back to one record per cell. For
    // 24 hours at 0.5 hours this gives 48 + 1 = 49, so 10 cells have a bound of 490.
    const long long per_cell = std::isfinite(intervals)
                                   ? static_cast<long long>(std::clamp(intervals, 0.0f, 1.0e9f)) + 1
                                   : 1;
    const long long bound = std::min(per_cell * cells, RECORD_BOUND_MAX);

    // The records within the bound, grouped by cell in file order.
    std::unordered_map<int, std::vector<std::pair<double, double>>> records_of;
    if (tmp != nullptr) {
        for (long long r = 0; r < bound; ++r) {
            int cell = 0;
            double time = 0.0;
            double q = 0.0;
            // Any failed read ends the loading, not just the end of the file; the records gathered
            // up to there are still reported.
            if (!tmp->read({cell, time, q}).ok()) break;
            records_of[cell].emplace_back(time, q);
        }
        tmp->rewind();
    }

    for (int i = 1; i <= x.FPXSEC_COUNT; ++i) {
        if (m.control.ICHANNEL == 1 && x.FPXSEC_HAS_CHANNEL(i) == 1) out->write(crossq_channel_note(), {});
        // A bound of 0 means that no section has cells, so a section then contributes at most its
        // channel note.
        if (bound <= 0) continue;
        for (long j = 1; j <= cells_of(x, i); ++j) {
            const int k = x.FPXSEC_CELLS(i, j);
            // Each cell starts with a zero row at time 0, which also carries its number; a cell
            // without records keeps this row alone.
            out->write(crossq_first_line(), {I(k), Value(0.0), Value(0.0)});
            const auto found = records_of.find(k);
            if (found == records_of.end()) continue;
            for (const auto& [time, q] : found->second) out->write(crossq_line(), {Value(time), Value(q)});
        }
    }
    out->flush();
}

void HYCROSS(Model& m) {
    const FpxsecState& x = m.fpxsec;
    const bool metric = m.units.metric();
    const bool mud = m.control.MUD == 1;
    const bool streets = m.control.STREET_SWITCH == 1;
    RecordFile* tmp = m.files.file(HYCROSS_TMP_UNIT);
    RecordFile* street_tmp = streets ? m.files.file(HYSTREET_TMP_UNIT) : nullptr;
    if (tmp != nullptr) tmp->rewind();
    if (street_tmp != nullptr) street_tmp->rewind();
    RecordFile* out = open_report(m, HYCROSS_OUT_UNIT, "HYCROSS.OUT");
    if (out == nullptr) return;
    RecordFile* street_out = streets ? open_report(m, HYSTREET_OUT_UNIT, "HYSTREET.OUT") : nullptr;

    // The records of the scratch file (an unreadable one still counts).
    long records_count = 0;
    if (tmp != nullptr) {
        for (;;) {
            int first = 0;
            // One value per record is enough for counting. Only the end of the file stops the
            // count, so the table loop below can make the same number of reads and pass over a
            // damaged record instead of ending there.
            const IoResult r = tmp->read({first});
            if (r.eof()) break;
            ++records_count;
        }
        tmp->rewind();
    }

    // An acre-foot is 43560 cubic feet, so 87120 cubic feet are reported as 2.00 AF; metric
    // volumes pass unchanged.
    const double to_report_volume = metric ? 1.0 : 1.0 / CUBIC_FEET_PER_ACRE_FOOT;
    // Each section walks through the whole scratch file again: 5 sections and 1000 records make
    // 5000 reads, with nothing held in memory.
    for (int i = 1; i <= x.FPXSEC_COUNT; ++i) {
        out->write(maximum_line(metric), {I(i), Value(x.FPXSEC_QMAX(i)), Value(x.FPXSEC_QMAX_TIME(i))});
        out->write(volume_line(metric), {Value(x.FPXSEC_VOLUME(i) * to_report_volume)});
        bool street_ended = false;
        const bool street_cells = streets && has_street_cells(m, i);
        if (street_cells) {
            const float qmax = x.FPXSEC_STREET_QMAX.holds(i) ? x.FPXSEC_STREET_QMAX(i) : 0.0f;
            const float when = x.FPXSEC_STREET_QMAX_TIME.holds(i) ? x.FPXSEC_STREET_QMAX_TIME(i) : 0.0f;
            if (street_out != nullptr) street_out->write(street_maximum_line(metric), {I(i), Value(qmax), Value(when)});
            out->write(street_maximum_line(metric), {I(i), Value(qmax), Value(when)});
        }
        if (m.control.ICHANNEL == 1 && x.FPXSEC_HAS_CHANNEL(i) == 1) out->write(channel_note(), {});
        if (street_cells) out->write(street_note(), {});
        out->write(column_header(mud, metric), {I(i)});
        if (street_cells && street_out != nullptr) street_out->write(street_header(metric), {I(i)});

        for (long k = 1; k <= records_count && tmp != nullptr; ++k) {
            int section = 0;
            double t = 0.0, q = 0.0, vel = 0.0, width = 0.0, depth = 0.0, ws = 0.0, conc = 0.0;
            const IoResult r = mud ? tmp->read({section, t, q, vel, width, depth, ws, conc})
                                   : tmp->read({section, t, q, vel, width, depth, ws});
            // One street record is read per turn, before the main record is judged. This must stay
            // ahead of the continue below, or turns with a record of another section would skip
            // their street record and lose rows of the street table.
            if (street_cells && !street_ended && street_tmp != nullptr) {
                int street_section = 0;
                double st = 0.0;
                double sq = 0.0;
                // The first failed street read ends the street table of this section, unlike a
                // failed main read, which is just passed over. The flag starts afresh for the next
                // section.
                if (!street_tmp->read({street_section, st, sq}).ok()) {
                    street_ended = true;
                } else if (street_section == i && street_out != nullptr) {
                    street_out->write(street_row(), {Value(st), Value(sq)});
                }
            }
            if (!r.ok() || section != i) continue;
            if (mud) {
                // The scratch record holds discharge and velocity ahead of width, depth and ws;
                // the printed row puts them last, to match the column header.
                out->write(row_mud(), {Value(t), Value(width), Value(depth), Value(ws), Value(vel), Value(q), Value(conc)});
            } else {
                out->write(row_water(), {Value(t), Value(width), Value(depth), Value(ws), Value(vel), Value(q)});
            }
        }
        // Both files go back to their first record here, since the next section needs the records
        // from the beginning.
        if (tmp != nullptr) tmp->rewind();
        if (street_tmp != nullptr) street_tmp->rewind();
    }
    out->flush();
    if (street_out != nullptr) street_out->flush();
}

}  // namespace rivula::output
