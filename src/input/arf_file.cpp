// Area and width reduction ("ARF.DAT") and building collapse
// ("BUILDING_COLLAPSE.DAT"), and the set-up of every cell's storage area and
// side widths that follows in every run.
//
// "ARF.DAT" gives blocked shares: an optional "S" record (the open share of
// completely blocked cells), "T" records of completely blocked cells, and
// partial records of a cell, its area reduction and the width reductions of
// its sides (8 values, or 4 for the sides north, east, south, west). Each
// partial record's layout is decided by the number of values on its own line.
// The tables keep the open shares: 1 minus the values read. A negative cell
// number (T) or reduction (partial) marks a building of collapse type 4.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/directions.h"
#include "common/record_values.h"
#include "common/units.h"
#include "grid/interfaces.h"
#include "input/record_checks.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Item;
using records::Layout;
using records::OpenMode;
using records::RecordFile;
using records::Value;

constexpr int ARF_UNIT = 37;
constexpr int ARF_BAC_UNIT = 47;
constexpr int COLLAPSE_UNIT = 1602;
constexpr int COLLAPSE_BAC_UNIT = 1603;
constexpr int ADJUSTMENT_UNIT = 1604;
constexpr std::string_view ARF_FILE = "ARF.DAT";
constexpr std::string_view COLLAPSE_FILE = "BUILDING_COLLAPSE.DAT";
constexpr std::string_view ARF_CODE = "3000";

// Single-precision thresholds, compared with the double-precision shares.
constexpr float S_MIN = 0.01f;             // an S value above it opens blocked cells to that share
constexpr float SHARE_BLOCKED = 0.001f;    // an area share below it is a completely blocked cell
constexpr float SHARE_LIMIT_LARGE = 0.05f; // cells of 50 ft or more
constexpr float SHARE_LIMIT_MEDIUM = 0.1f; // cells of 20 ft or more
constexpr float SHARE_LIMIT_SMALL = 0.15f; // smaller cells (and above SHARE_BLOCKED)
constexpr float CELL_SIZE_LARGE_FT = 50.0f;
constexpr float CELL_SIZE_MEDIUM_FT = 20.0f;
constexpr float WIDTH_REDUCTION_MAX = 1.001f;  // a width reduction at or above it is fatal
constexpr float SHARE_LISTED = 0.99f;      // the rewritten file lists shares below it
constexpr float SHARE_FULL = 0.999f;       // an outflow node below it gets its full area
constexpr float WIDTH_SHARED_MIN = 0.01f;  // a shared side with a factor at or above it takes the smaller
constexpr float PERVIOUS_MIN = 0.001f;
constexpr float PERVIOUS_WARN = 0.999f;
constexpr int BUILDING_TYPE_ARF = 4;
constexpr int BUILDING_TYPE_MAX = 4;   // curves 1 to 4
constexpr int VALUES_FOUR = 6;    // cell, ARF and 4 width reductions
constexpr int VALUES_EIGHT = 10;  // cell, ARF and 8 width reductions
constexpr int INPUT_STATUS_REVIEW = 26;

const Layout& layout_s() { static const Layout l("( 1X, A1, 1X, F12.3 )"); return l; }
const Layout& layout_t() { static const Layout l("( 1X, A1, 1X, I9 )"); return l; }
// One record has at most 9 real values, the area reduction and 8 width reductions; a record of 4
// sides fills only the first 5.
const Layout& layout_partial() { static const Layout l("( I9, 9F5.2 )"); return l; }
const Layout& layout_rewrite_s() { static const Layout l(R"(( 1X, "S", 1X, F8.2 ))"); return l; }
const Layout& layout_rewrite_t() { static const Layout l(R"(( 1X, "T", 1X, I9 ))"); return l; }
const Layout& layout_collapse_first() { static const Layout l("( I5 )"); return l; }
const Layout& layout_collapse() { static const Layout l("( I9, I5 )"); return l; }

const Layout& adjusted_message() {
    static const Layout l(
        R"(( /, 2X, "GRID ELEMENT ARF VALUES WERE ADJUSTED TO 1.0 TO ELIMINATE THE POTENTIAL FOR INSTABILITY RELATED TO SMALL SURFACE AREA.", /, 2X, "THESE ARE REPORTED TO THE ARF_ADJUSTMENT.CHK FILE.", / ))");
    return l;
}
const Layout& adjustment_header() {
    static const Layout l(
        R"(( /, 2X, "THE FOLLOWING GRID ELEMENT ARF VALUES WERE ADJUSTED TO 1.0 TO ELIMINATE THE POTENTIAL FOR INSTABILITY RELATED TO SMALL SURFACE AREA.", /, 2X, "THESE ELEMENTS CAN BE CHANGED TO TOTALLY BLOCKED ELEMENTS (T-LINES) IN THE ARF.DAT FILE AND THE ORIGINAL ARF AND WRF LINES CAN BE REMOVED.", / ))");
    return l;
}
const Layout& adjustment_line() { static const Layout l("( 10X, I9, F12.3 )"); return l; }
const Layout& wrf_fatal_header() {
    static const Layout l(R"(( 2X, "THE FOLLOWING GRID ELEMENT WRF VALUES ARE GREATER THAN 1.0 THIS IS FATAL ERROR" ))");
    return l;
}
const Layout& wrf_fatal_line() { static const Layout l("( 10X, I5, F12.3 )"); return l; }
const Layout& impervious_message() {
    static const Layout l(
        R"(( /, 2X, "WARNING:  THE IMPERVIOUS AREA REPRESENTED BY THE RTIMP PERCENTAGE IS LESS THAN THE ARF VALUE FOR AT LEAST ONE GRID ELEMENT.", /, "THE IMPERVIOUS AREA ASSIGNED BY THE RTIMP VARIABLE MUST INCLUDE THE BUILDING AREA, STREET AND ALL OTHER IMPERVIOUS AREAS WITHIN THE GRID ELEMENT.", /, "IF THE RTIMP PARAMETER IS LESS THAN THE BUILDING ARF VALUE, YOU MAY HAVE GLOBALLY UNDERESTIMATED THE RTIMP PARAMETER.", /, "FOR THIS SIMULATION THE RTIMP IS RESET TO THE ARF VALUE, HOWEVER, YOU SHOULD REVIEW ALL THE RTIMP ASSIGNMENTS.", /, / ))");
    return l;
}

using record_values::I;

// The threshold is widened to double without rounding, so the decimal in the constant is not the
// exact limit: 0.05f becomes about 0.0500000007, and a share of 0.05 counts as below it.
bool below(double value, float threshold) { return value < static_cast<double>(threshold); }

// The switch and holds() come first because the table may have no entry for the cell; such a cell
// counts as no street cell.
bool street_cell(const Model& m, int cell) {
    return m.control.STREET_SWITCH == 1 && m.street.STR_ELEMENT_OF_CELL.holds(cell) &&
           m.street.STR_ELEMENT_OF_CELL(cell) > 0;
}

void mark_building(Model& m, int cell) {
    auto& lv = m.levee;
    lv.BUILDING_COLLAPSE_TYPE(cell) = BUILDING_TYPE_ARF;
    // A switch of 2 means that the collapse file is open and still to be read; overwriting it with
    // 1 would make read_area_reduction skip that file.
    if (lv.BUILDING_COLLAPSE_SWITCH != 2) lv.BUILDING_COLLAPSE_SWITCH = 1;
}

void set_widths(Model& m, int cell, double value) {
    for (int d = 1; d <= DIRECTION_COUNT; ++d) m.floodplain.WRF(cell, d) = value;
}

// True when the read of `count` values that starts at `line` ends on that line.
bool ends_on_line(RecordFile& in, long line, int count, IoResult& result) {
    // A read that finds too few values goes on to the next lines, so the line where it ends shows
    // whether the record holds enough. The values are dropped and the reader is put back, so the
    // caller can test the same line again.
    std::vector<double> values(static_cast<std::size_t>(count), 0.0);
    result = in.read({Item(std::span<double>(values))});
    go_back_to_line(in, line);
    return result.ok() && result.line == line;
}

// Number of values on the line of a partial record: 6, 10, or 0 when it holds
// neither. A value that cannot be read is a read error (`result`).
int partial_values(RecordFile& in, long line, IoResult& result) {
    // Each layout is tried with its own count and with one more. Six values: the read of 6 ends on
    // the line, that of 7 does not, so 6. Ten values: 6 and 7 both fit, 10 fits, 11 does not, so
    // 10. Eight values: 7 fits but 10 does not, so 0.
    IoResult probe;
    if (ends_on_line(in, line, VALUES_FOUR, result)) {
        if (!ends_on_line(in, line, VALUES_FOUR + 1, probe)) return VALUES_FOUR;
        // The value after the last is unreadable on this very line, so the record is at fault; an
        // error on a later line belongs to another record and is passed over.
        if (probe.error() && probe.line == line) {
            result = probe;
            return -1;
        }
    } else if (result.error() && result.line == line) {
        return -1;
    }
    if (ends_on_line(in, line, VALUES_EIGHT, result)) {
        if (!ends_on_line(in, line, VALUES_EIGHT + 1, probe)) return VALUES_EIGHT;
        if (probe.error() && probe.line == line) {
            result = probe;
            return -1;
        }
    } else if (result.error() && result.line == line) {
        return -1;
    }
    // The failed tests may have left an error of a following line in the result; 0 means no read
    // error.
    result = IoResult{};
    return 0;
}

// "ARF.BAC" written again in its corrected form, after the records have been checked.
void rewrite_arf_bac(Model& m, float s_value) {
    // Runs before setup_areas_and_widths, so the widths written are those of each cell's own
    // record, not yet matched with the neighbour's.
    const auto& fp = m.floodplain;
    RecordFile* bac = m.files.file(ARF_BAC_UNIT);
    if (bac != nullptr) {
        // When the echo is open, writing restarts at its beginning, and the corrected records
        // replace those echoed during the read; otherwise the file is opened here.
        bac->rewind();
    } else if (open_reader_file(m, ARF_BAC_UNIT, "ARF.BAC", OpenMode::unknown).ok()) {
        bac = m.files.file(ARF_BAC_UNIT);
    }
    if (bac == nullptr) return;
    const long n = m.grid.GRID_ELEMENT_COUNT;
    bac->write(layout_rewrite_s(), {Value(s_value)});
    for (long i = 1; i <= n; ++i) {
        // Cells blocked by the small-area rule have a share of 0 and so become T records.
        if (below(fp.OVR_FREE_AREA_FRACTION(i), SHARE_BLOCKED)) bac->write(layout_rewrite_t(), {I(i)});
    }
    for (long i = 1; i <= n; ++i) {
        const double share = fp.OVR_FREE_AREA_FRACTION(i);
        // Shares from 0.001 up to 0.99 are listed; a cell with full area is still listed when one
        // side is reduced, for example to 0.7. Blocked cells do not appear twice, as their widths
        // are 0.
        bool listed = !below(share, SHARE_BLOCKED) && below(share, SHARE_LISTED);
        for (int d = 1; d <= DIRECTION_COUNT && !listed; ++d) {
            const double w = fp.WRF(i, d);
            listed = !below(w, SHARE_BLOCKED) && below(w, SHARE_LISTED);
        }
        if (!listed) continue;
        // Back to reductions: an open share of 0.75 is written as 0.25.
        std::vector<Value> values{I(i), Value(1.0 - share)};
        for (int d = 1; d <= DIRECTION_COUNT; ++d) values.emplace_back(1.0 - fp.WRF(i, d));
        bac->write(layout_partial(), std::span<const Value>(values));
    }
}

// The building-collapse types of "BUILDING_COLLAPSE.DAT".
Flow read_building_collapse(Model& m) {
    auto& lv = m.levee;
    RecordFile* in = m.files.file(COLLAPSE_UNIT);
    if (in == nullptr) return Flow::go_on;
    m.input.check.CURRENT_DATA_FILE = std::string(COLLAPSE_FILE);
    lv.BUILDING_COLLAPSE_OPEN = 0;
    // Back from 2, which only marked the file as waiting to be read.
    lv.BUILDING_COLLAPSE_SWITCH = 1;
    int all = 0;
    // The first record holds one type for the whole grid; the types of single cells follow and
    // replace it.
    const IoResult first = in->read({all});
    if (first.error()) return m.input.check.read_error(first);
    echo(m, COLLAPSE_BAC_UNIT, layout_collapse_first(), {I(all)});
    if (all > BUILDING_TYPE_MAX) {
        if (auto f = record_error(m, COLLAPSE_FILE, 1,
                                  "COLLAPSE TYPE " + std::to_string(all) + " IS NOT A COLLAPSE CURVE (1 TO 4)", ARF_CODE);
            f != Flow::go_on)
            return f;
        all = 0;
    }
    // Replaces the types set from negative numbers in ARF.DAT as well; 0 or less leaves them in
    // place.
    if (all > 0) lv.BUILDING_COLLAPSE_TYPE.fill(all);
    for (;;) {
        const long line = in->next_line();
        int cell = 0;
        int type = 0;
        const IoResult res = in->read({cell, type});
        if (clean_end(res)) break;
        if (auto f = required_record(m, res, "a record of a cell and its collapse type"); f != Flow::go_on) return f;
        echo(m, COLLAPSE_BAC_UNIT, layout_collapse(), {I(cell), I(type)});
        Flow f = Flow::go_on;
        if (!cell_in_grid(m, cell, COLLAPSE_FILE, line, ARF_CODE, f)) {
            if (f != Flow::go_on) return f;
            continue;
        }
        if (type > BUILDING_TYPE_MAX) {
            // no collapse curve of that number: the building would fall at a depth never computed
            f = record_error(m, COLLAPSE_FILE, line,
                             "COLLAPSE TYPE " + std::to_string(type) + " OF GRID ELEMENT " + std::to_string(cell) +
                                 " IS NOT A COLLAPSE CURVE (1 TO 4)",
                             ARF_CODE);
            if (f != Flow::go_on) return f;
            continue;
        }
        lv.BUILDING_COLLAPSE_TYPE(cell) = type;
    }
    return Flow::go_on;
}

// The whole of "ARF.DAT" and the building-collapse types (ARF_SWITCH not 0).
Flow read_area_reduction(Model& m) {
    // The file is read in passes: the S record and a count of the others, then the T records, then
    // the partial records. The S value must be known before the first T record is applied, and
    // because the partial records come last, one for a cell that also has a T record sets the
    // final area and widths.
    auto& chk = m.input.check;
    auto& fp = m.floodplain;
    auto& lv = m.levee;
    RecordFile* in = m.files.file(ARF_UNIT);
    if (in == nullptr) return Flow::go_on;  // missing: reported when the data files were opened
    chk.begin_file(ARF_FILE);

    // Every cell starts with its full area and no collapse type, so a cell without a record is not
    // reduced in area.
    lv.BUILDING_COLLAPSE_SWITCH = 0;
    lv.BUILDING_COLLAPSE_TYPE.fill(0);
    fp.OVR_FREE_AREA_FRACTION.fill(1.0);
    WRF_FILL_LOOP(fp.WRF);
    if (project_file_exists(m, COLLAPSE_FILE)) {
        if (auto f = open_optional_file(m, COLLAPSE_UNIT, COLLAPSE_FILE, ARF_CODE); f != Flow::go_on) return f;
        if (m.files.is_open(COLLAPSE_UNIT)) {
            if (m.control.IBACKUP == 1 &&
                !open_reader_file(m, COLLAPSE_BAC_UNIT, "BUILDING_COLLAPSE.BAC", OpenMode::replace).ok()) {
                if (auto f = open_output_file(m, COLLAPSE_BAC_UNIT, "BUILDING_COLLAPSE.BAC"); f != Flow::go_on) return f;
            }
            // Opened now, read last: 2 tells the end of this routine to read the file.
            lv.BUILDING_COLLAPSE_SWITCH = 2;
        }
    }

    // The S record (first record only) and the count of T records.
    float s_value = 0.0f;
    std::string tag;
    in->rewind();
    if (read_tag(*in, tag).ok()) {
        // The tag was read only to see the kind of record; the reader steps back so that the same
        // record can be read whole.
        in->backspace();
        if (records::upper(tag) == "S") {
            if (auto f = required_record(m, in->read({records::text(tag, 1), s_value}), "the S record");
                f != Flow::go_on)
                return f;
            echo(m, ARF_BAC_UNIT, layout_s(), {Value(std::string_view(tag)), Value(s_value)});
        }
    }
    // The count starts behind the S record, or at the first record when there is none; a later S
    // record counts as neither kind.
    int t_count = 0;
    int partial_count = 0;
    for (;;) {
        const IoResult t = read_tag(*in, tag);
        if (t.eof()) break;
        if (!t.ok()) return chk.read_error(t);
        const std::string u = records::upper(tag);
        if (u == "T") {
            ++t_count;
        } else if (u != "S") {
            ++partial_count;
        }
    }

    // Completely blocked cells (other records are passed over here).
    in->rewind();
    // Ends with the last T record, so the lines after it are not scanned. A record counts as done
    // even when its cell is refused.
    for (int done = 0; done < t_count;) {
        const long line = in->next_line();
        const IoResult t = read_tag(*in, tag);
        if (t.eof()) break;
        if (!t.ok()) return chk.read_error(t);
        if (records::upper(tag) != "T") continue;
        in->backspace();
        int cell = 0;
        if (auto f = required_record(m, in->read({records::text(tag, 1), cell}), "a T record"); f != Flow::go_on)
            return f;
        ++done;
        echo(m, ARF_BAC_UNIT, layout_t(), {Value(std::string_view(tag)), I(cell)});
        const bool building = cell < 0;
        // A T record with -120 blocks cell 120 and marks it as a building.
        const int c = building ? -cell : cell;
        Flow f = Flow::go_on;
        if (!cell_in_grid(m, c, ARF_FILE, line, ARF_CODE, f)) {
            if (f != Flow::go_on) return f;
            continue;
        }
        // The mark comes before the street test, so a street cell can be a building while keeping
        // its area and widths.
        if (building) mark_building(m, c);
        if (street_cell(m, c)) continue;
        // An S value of 0.05 leaves 5 percent of the area open and the sides at full width; 0.01
        // or less closes the cell.
        if (s_value > S_MIN) {
            fp.OVR_FREE_AREA_FRACTION(c) = static_cast<double>(s_value);
            set_widths(m, c, 1.0);
        } else {
            fp.OVR_FREE_AREA_FRACTION(c) = 0.0;
            set_widths(m, c, 0.0);
        }
    }

    // Partial reductions.
    const float cell_size_ft = m.grid.CELL_SIZE * (m.units.metric() ? FEET_PER_METRE : 1.0f);
    bool adjusted = false;
    bool fatal = false;
    if (partial_count > 0) {
        in->rewind();
        for (;;) {
            const long line = in->next_line();
            const IoResult t = read_tag(*in, tag);
            if (t.eof()) break;
            if (!t.ok()) return chk.read_error(t);
            const std::string u = records::upper(tag);
            if (u == "S" || u == "T") continue;
            go_back_to_line(*in, line);
            IoResult probe;
            const int values = partial_values(*in, line, probe);
            if (values < 0) return chk.read_error(probe);
            if (values == 0) {
                // partial_values has put the reader back on this line; without a read to move on,
                // the loop would meet the same record for ever.
                read_tag(*in, tag);  // pass over the line
                if (auto f = record_error(m, ARF_FILE, line,
                                          "A RECORD MUST HOLD A GRID ELEMENT, ITS ARF AND 4 OR 8 WIDTH REDUCTIONS ON ONE "
                                          "LINE",
                                          ARF_CODE);
                    f != Flow::go_on)
                    return f;
                continue;
            }
            int cell = 0;
            double arf = 0.0;
            // Sides not given stay at a reduction of 0: a record of 4 values leaves the last four
            // directions at full width unless the cell is blocked.
            std::array<double, DIRECTION_COUNT> w{};
            const IoResult res = values == VALUES_EIGHT
                                     ? in->read({cell, arf, Item(std::span<double>(w))})
                                     : in->read({cell, arf, Item(std::span<double>(w.data(), 4))});
            if (auto f = required_record(m, res, "a partial reduction record"); f != Flow::go_on) return f;
            {
                // Echoed before the cell check and any change, so ARF.BAC shows the values as
                // read.
                std::vector<Value> echoed{I(cell), Value(arf)};
                for (int d = 0; d < (values == VALUES_EIGHT ? 8 : 4); ++d) echoed.emplace_back(w[static_cast<std::size_t>(d)]);
                if (auto* bac = m.files.file(ARF_BAC_UNIT)) bac->write(layout_partial(), std::span<const Value>(echoed));
            }
            Flow f = Flow::go_on;
            if (!cell_in_grid(m, cell, ARF_FILE, line, ARF_CODE, f)) {
                if (f != Flow::go_on) return f;
                continue;
            }

            // a. Buildings and the area share.
            if (arf < 0.0) {
                // A value of -0.4 marks a building and reduces the area by 0.4, leaving a share of
                // 0.6.
                arf = -arf;
                mark_building(m, cell);
            }
            double share = 1.0 - arf;
            fp.OVR_FREE_AREA_FRACTION(cell) = share;

            // b. A small remaining area makes the cell completely blocked.
            bool blocked = false;
            // The smaller the cell, the larger the share it must keep: a share of 0.08 stays in a
            // 100 ft cell but blocks a 25 ft cell. For the smallest cells the lower bound leaves
            // out shares that are already blocked, so these are not reported as adjusted.
            if (cell_size_ft >= CELL_SIZE_LARGE_FT) {
                blocked = below(share, SHARE_LIMIT_LARGE);
            } else if (cell_size_ft >= CELL_SIZE_MEDIUM_FT) {
                blocked = below(share, SHARE_LIMIT_MEDIUM);
            } else {
                blocked = share > static_cast<double>(SHARE_BLOCKED) && below(share, SHARE_LIMIT_SMALL);
            }
            if (blocked) {
                // The message and the header of the adjustment file are written once, at the first
                // adjusted cell; later cells add only their line.
                if (!adjusted) {
                    adjusted = true;
                    m.files.open(ADJUSTMENT_UNIT, "ARF_ADJUSTMENT.CHK", OpenMode::unknown);
                    chk.write(adjusted_message());
                    if (chk.check_mode()) {
                        chk.debug_record(DebugNote{cell, ARF_CODE,
                                                   "Grid element ARF values were adjusted to 1.0 to eliminate the "
                                                   "potential for instability related to small surface area. These are "
                                                   "reported to the ARF_ADJUSTMENT.CHK file",
                                                   true},
                                         false);
                    } else if (auto* adj = m.files.file(ADJUSTMENT_UNIT)) {
                        adj->write(adjustment_header(), {});
                    }
                }
                if (!chk.check_mode()) {
                    if (auto* adj = m.files.file(ADJUSTMENT_UNIT)) {
                        // Written before the share is cleared, so the line shows the reduction as
                        // read, such as 0.92 for a share of 0.08.
                        adj->write(adjustment_line(), {I(cell), Value(static_cast<float>(1.0 - share))});
                    }
                }
                // The local share is cleared too, because step c reads it to close all sides of
                // the cell.
                share = 0.0;
                fp.OVR_FREE_AREA_FRACTION(cell) = 0.0;
            }

            // c. Width factors; a reduction of more than the whole width is fatal.
            for (int d = 1; d <= DIRECTION_COUNT; ++d) {
                const double reduction = w[static_cast<std::size_t>(d - 1)];
                if (reduction >= static_cast<double>(WIDTH_REDUCTION_MAX)) {
                    // The heading is written once, then a line for each such side; as long as the
                    // returned flow says to go on, the remaining records are still checked.
                    if (!fatal) {
                        fatal = true;
                        if (auto g = chk.error(Severity::stop_after_checks, wrf_fatal_header(), {},
                                               DebugNote{cell, ARF_CODE,
                                                         "Grid element WRF values are greater than 1.0. This is a "
                                                         "fatal error",
                                                         true});
                            g != Flow::go_on)
                            return g;
                    }
                    chk.write(wrf_fatal_line(), {I(cell), Value(reduction)});
                }
                // A reduction of 0.35 leaves a factor of 0.65; a blocked cell gets 0 on every side
                // whatever its record says.
                fp.WRF(cell, d) = below(share, SHARE_BLOCKED) ? 0.0 : 1.0 - reduction;
            }

            // d. A street cell is not reduced.
            if (street_cell(m, cell)) {
                // Comes last so that it undoes the steps above; a building mark made in step a
                // remains.
                fp.OVR_FREE_AREA_FRACTION(cell) = 1.0;
                set_widths(m, cell, 1.0);
            }
        }
    }

    if (adjusted) rewrite_arf_bac(m, s_value);
    if (lv.BUILDING_COLLAPSE_SWITCH == 2) return read_building_collapse(m);
    return Flow::go_on;
}

// In every run, after "ARF.DAT": storage areas, full area for outflow nodes,
// one width factor for each shared side, and the pervious share.
Flow setup_areas_and_widths(Model& m) {
    auto& fp = m.floodplain;
    auto& chk = m.input.check;
    const auto& g = m.grid;
    const long n = g.GRID_ELEMENT_COUNT;
    const float cell_area = g.CELL_SIZE * g.CELL_SIZE;
    const auto& infil = m.infil;
    const bool green_ampt =
        m.control.INFIL == 1 && (infil.INFMETHOD == 1 || infil.INFMETHOD == 3) && !infil.INFIL_PERVIOUS_FRACTION.empty();
    const bool scs = m.control.INFIL == 1 && infil.INFMETHOD == 2;
    bool warned = false;
    for (long i = 1; i <= n; ++i) {
        // A 100 ft cell with a share of 0.75 stores 7500 square feet.
        fp.OVR_SURFACE_AREA(i) = static_cast<double>(cell_area) * fp.OVR_FREE_AREA_FRACTION(i);
        // Done before the pervious share below, which for an outflow node is therefore held
        // against the full area. The widths are not changed here.
        if (fp.OVR_OUTFLOW_NODE(i) == 1 && below(fp.OVR_FREE_AREA_FRACTION(i), SHARE_FULL)) {
            fp.OVR_SURFACE_AREA(i) = static_cast<double>(cell_area);
            fp.OVR_FREE_AREA_FRACTION(i) = 1.0;
        }
        // Each shared side is met from both cells; the second visit finds the pair settled and
        // changes nothing.
        for (int k = 1; k <= DIRECTION_COUNT; ++k) {
            const int nb = g.NEIGHBOR(i, k);
            if (!in_grid(m, nb)) continue;
            const int o = opposite_direction(k);
            const double mine = fp.WRF(i, k);
            const double theirs = fp.WRF(nb, o);
            // Factors 1.0 and 0.4 both become 0.4, so the side has the same width seen from either
            // cell. When both are under 0.01 the pair is left as it is.
            if (!below(mine, WIDTH_SHARED_MIN) || !below(theirs, WIDTH_SHARED_MIN)) {
                const double smaller = std::min(mine, theirs);
                fp.WRF(i, k) = smaller;
                fp.WRF(nb, o) = smaller;
            }
        }
        if (green_ampt) {
            auto& pervious = m.infil.INFIL_PERVIOUS_FRACTION(i);
            const double share = fp.OVR_FREE_AREA_FRACTION(i);
            if (below(share, PERVIOUS_MIN)) {
                pervious = 0.0;
            } else if (share > static_cast<double>(PERVIOUS_MIN) && pervious > static_cast<double>(PERVIOUS_MIN) &&
                       pervious > share) {
                // Decided before the fraction is overwritten. With a share of 0.6, a fraction of
                // 0.8 is cut to 0.6 with a warning, while one of 1.0 is cut without.
                const bool warn = below(pervious, PERVIOUS_WARN);
                pervious = share;
                // One warning for a normal run; in check mode each affected cell gets its own.
                if (warn && (!warned || chk.check_mode())) {
                    chk.step_back(1);
                    if (auto f = chk.error(Severity::warning, impervious_message(), {},
                                           DebugNote{i, ARF_CODE,
                                                     "Impervious area represented by the RTIMP percentage is less than "
                                                     "the ARF value for at least one grid element",
                                                     true});
                        f != Flow::go_on)
                        return f;
                    if (!chk.check_mode()) {
                        m.input.warn(INPUT_STATUS_REVIEW);
                        warned = true;
                    }
                }
            }
        } else if (scs && fp.OVR_OUTFLOW_NODE(i) == 1) {
            // holds() passes over tables that have no entry for the cell.
            if (m.infil.INFIL_RAIN_CUM.holds(i)) m.infil.INFIL_RAIN_CUM(i) = 0.0;
            if (m.rain.RAIN_INTERCEPT_CAP.holds(i)) m.rain.RAIN_INTERCEPT_CAP(i) = 0.0;
        }
    }
    return Flow::go_on;
}

}  // namespace

Flow read_arf_files(Model& m) {
    // ARF_SWITCH 0 skips only the reading; the areas and widths are derived in any case, unless
    // the reading returns a flow other than go_on.
    if (m.control.ARF_SWITCH != 0) {
        if (auto f = read_area_reduction(m); f != Flow::go_on) return f;
    }
    return setup_areas_and_widths(m);
}

}  // namespace rivula::input
