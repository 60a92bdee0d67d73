// Rainfall files.
//
// "RAIN.DAT" chooses the mode with its first value:
// - uniform rainfall: a storm total RTT spread in time by a table of
//   cumulative fractions ("R" records), optionally scaled per cell by
//   reduction factors that may move across the grid with the storm;
// - gridded rainfall: a depth for every cell and interval, from "RAINCELL.DAT",
//   or from the raw series of "RainCellRaw.dat" that "RIVULARainCell.dat" maps
//   to the cells ("RAINCELL.DAT" is used when both sources exist).
// Every record read from "RAIN.DAT" is echoed to "RAIN.BAC" (IBACKUP 1).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>
#include <unordered_map>

#include "common/directions.h"
#include "common/record_values.h"
#include "input/record_checks.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::RecordFile;
using records::Value;

constexpr int RAIN_UNIT = 32;
constexpr int RAIN_BAC_UNIT = 42;
constexpr int RAINCELL_UNIT = 89;
constexpr int RAINCELL_MAP_UNIT = 230;
constexpr int RAINCELL_RAW_UNIT = 231;

constexpr std::string_view RAIN_FILE = "RAIN.DAT";
constexpr std::string_view RAINCELL_FILE = "RAINCELL.DAT";
constexpr std::string_view MAP_FILE = "RIVULARainCell.dat";
constexpr std::string_view RAW_FILE = "RainCellRaw.dat";
constexpr std::string_view RAIN_CODE = "600";

constexpr std::size_t RAIN_DISTRIB_ROWS = 2000;  // table size; a longer distribution is taken whole
constexpr float MPH_TO_FPS = 1.46667f;           // storm speed, mph to ft/s
constexpr float KMH_TO_MPS = 0.27778f;           // storm speed, km/h to m/s
constexpr double MINUTES_PER_HOUR = 60.0;

const Layout& layout_2i9() { static const Layout l("( 2I9 )"); return l; }
const Layout& layout_record2() { static const Layout l("( 2F9.4 2I5 )"); return l; }
const Layout& layout_distrib() { static const Layout l("( 1X A1 1X 2F7.4 )"); return l; }
const Layout& layout_storm() { static const Layout l("( F8.2 I9 )"); return l; }
const Layout& layout_factor() { static const Layout l("( I9 F7.3 )"); return l; }

const Layout& rtt_message() {
    static const Layout l(R"(( / 2X "RTT MUST BE GREATER THAN 0" ))");
    return l;
}
const Layout& first_pair_message() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE FIRST PAIR OF THE RAINFALL DISTRIBUTION" / 5X "SHOULD BE 0. 0. TO INTERPOLATE THE FIRST TIMESTEP" ))");
    return l;
}
const Layout& record2_message() {
    static const Layout l(
        R"(( / 2X "LINE 2 IN RAIN.DAT FILE IS REQUIRED FOR SPATIALLY VARIABLE REAL RAINFALL ADJUSTMENTS (IRAINARF=1) WITH RAINARF VALUES.  IF NO RAINFALL ADJUSTMENTS LINE 2 WILL BE 4 ZEROS" ))");
    return l;
}
const Layout& raincell_date_message() {
    static const Layout l(
        R"(( / 2X "DATE AND TIME IN RAINCELL.DAT MUST HAVE THIS FORMAT:  06-15-2003   14:00:00" ))");
    return l;
}

using record_values::I;

// Record 2 of "RAIN.DAT".
IoResult read_record_2(RecordFile& in, RainState& r) {
    return in.read({r.RTT, r.RAIN_ABSTRACTION, r.IRAINARF, r.MOVING_STORM});
}

// A cumulative distribution record after the first: its time may not go back
// and its fraction may not fall (a falling fraction would be negative rain,
// which dries cells below zero and shortens the step without end).
Flow distribution_order(Model& m, const RainState& r, int i, long line) {
    if (i < 2) return Flow::go_on;
    const double time = r.RAIN_DISTRIB(i, 1);
    const double fraction = r.RAIN_DISTRIB(i, 2);
    char text[160];
    if (time < r.RAIN_DISTRIB(i - 1, 1)) {
        std::snprintf(text, sizeof text, "THE TIME %g IS EARLIER THAN THE TIME %g OF THE RECORD BEFORE IT", time,
                      r.RAIN_DISTRIB(i - 1, 1));
    } else if (fraction < r.RAIN_DISTRIB(i - 1, 2)) {
        std::snprintf(text, sizeof text,
                      "THE CUMULATIVE RAINFALL FRACTION %g IS SMALLER THAN THE FRACTION %g OF THE RECORD BEFORE IT",
                      fraction, r.RAIN_DISTRIB(i - 1, 2));
    } else {
        return Flow::go_on;
    }
    return record_error(m, RAIN_FILE, line, text, RAIN_CODE);
}

// Checks the interval count and length of a gridded rainfall file and sizes
// the gridded tables (cells x intervals), cleared.
Flow size_gridded_tables(Model& m, std::string_view file, long line, double interval_min, int count) {
    auto& r = m.rain;
    const long n = std::max(m.grid.GRID_ELEMENT_COUNT, 0);
    if (count < 1) {
        return record_error(m, file, line, "THE NUMBER OF RAINFALL INTERVALS MUST BE AT LEAST 1", RAIN_CODE);
    }
    if (!(interval_min > 0.0)) {
        return record_error(m, file, line, "THE RAINFALL INTERVAL LENGTH MUST BE GREATER THAN 0", RAIN_CODE);
    }
    if (static_cast<std::size_t>(n) * static_cast<std::size_t>(count) > MAX_TABLE_ENTRIES) {
        return record_error(m, file, line,
                            std::to_string(count) + " RAINFALL INTERVALS FOR " + std::to_string(n) +
                                " GRID ELEMENTS EXCEED THE TABLE SIZE OF THE PROGRAM",
                            RAIN_CODE);
    }
    r.RAINCELL_INTERVAL = interval_min / MINUTES_PER_HOUR;
    r.RAINCELL_COUNT = count;
    r.RAINCELL_DEPTH.assign(static_cast<std::size_t>(n), static_cast<std::size_t>(count), 0.0);
    r.RAINCELL_TOTAL.assign(static_cast<std::size_t>(n), 0.0);
    r.RAINCELL_MAX = 0.0f;
    return Flow::go_on;
}

// The interval count of a gridded rainfall file never sizes the depth table
// beyond what the file can hold: every record of an interval takes at least 4
// bytes ("1 0" and its line end), so a file of B bytes with R records per
// interval (a record per cell in "RAINCELL.DAT", one per series in
// "RainCellRaw.dat") holds at most B / (4 x R) intervals. The intervals past
// the data have no rain either way (the end of the file ends the depths), so a
// larger count is cut to that with a warning.
Flow intervals_the_file_holds(Model& m, const RecordFile& in, std::string_view file, long records_per_interval,
                              int& count) {
    constexpr std::uintmax_t MIN_RECORD_BYTES = 4;
    const auto records = static_cast<std::uintmax_t>(std::max(records_per_interval, 1L));
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(in.path(), ec);
    if (ec || count < 1) return Flow::go_on;
    const std::uintmax_t most = bytes / (MIN_RECORD_BYTES * records) + 1;
    if (static_cast<std::uintmax_t>(count) <= most) return Flow::go_on;
    const std::string text = "THE FILE ANNOUNCES " + std::to_string(count) + " RAINFALL INTERVALS BUT CAN HOLD AT MOST " +
                             std::to_string(most) + "; THE INTERVALS PAST ITS DATA HAVE NO RAIN";
    count = static_cast<int>(most);
    return record_error(m, file, 1, text, RAIN_CODE, Severity::warning);
}

// "RAINCELL.DAT": interval length (minutes) and count, then for every interval
// one record (cell, depth) per cell. The end of the file ends the depths.
Flow read_raincell(Model& m) {
    auto& r = m.rain;
    auto& chk = m.input.check;
    const long n = m.grid.GRID_ELEMENT_COUNT;
    if (auto f = open_optional_file(m, RAINCELL_UNIT, RAINCELL_FILE, RAIN_CODE); f != Flow::go_on) return f;
    RecordFile* in = m.files.file(RAINCELL_UNIT);
    if (in == nullptr) return Flow::go_on;

    double interval = 0.0;
    int count = 0;
    const IoResult first = in->read({interval, count});
    if (first.error()) {
        // The first record could not be read whole: warn and go on with what was read.
        if (auto f = chk.error(Severity::warning, raincell_date_message(), {},
                               DebugNote{1, RAIN_CODE,
                                         "General Error. Date and time in RAINCELL.DAT must have this format:  "
                                         "06-15-2003   14:00:00",
                                         true});
            f != Flow::go_on)
            return f;
        if (!chk.check_mode()) m.input.warn(INPUT_STATUS_FIRST_PAIR);
    } else if (first.eof()) {
        return record_error(m, RAINCELL_FILE, 1, "THE FILE HOLDS NO RAINFALL DATA", RAIN_CODE);
    }
    if (auto f = intervals_the_file_holds(m, *in, RAINCELL_FILE, m.grid.GRID_ELEMENT_COUNT, count); f != Flow::go_on)
        return f;
    if (auto f = size_gridded_tables(m, RAINCELL_FILE, 1, interval, count); f != Flow::go_on) return f;
    if (r.RAINCELL_COUNT < 1) return Flow::go_on;

    for (int j = 1; j <= count; ++j) {
        for (long k = 1; k <= n; ++k) {
            const long line = in->next_line();
            int cell = 0;
            double depth = 0.0;
            const IoResult res = in->read({cell, depth});
            if (res.eof()) return Flow::go_on;  // the intervals read keep their depths
            if (!res.ok()) return read_error_in(m, RAINCELL_FILE, res);
            Flow f = Flow::go_on;
            if (!cell_in_grid(m, cell, RAINCELL_FILE, line, RAIN_CODE, f)) {
                if (f != Flow::go_on) return f;
                continue;
            }
            r.RAINCELL_DEPTH(cell, j) = depth;
            r.RAINCELL_TOTAL(cell) += depth;
        }
    }
    return Flow::go_on;
}

// "RIVULARainCell.dat" (cell, raw series id per record, up to the record of the
// last cell) and "RainCellRaw.dat" (interval length and count; per raw series
// an "N" record with its id and its "R" records of time and depth).
Flow read_raw_pair(Model& m) {
    auto& r = m.rain;
    const long n = m.grid.GRID_ELEMENT_COUNT;

    // The map of cells to raw series.
    if (auto f = open_optional_file(m, RAINCELL_MAP_UNIT, MAP_FILE, RAIN_CODE); f != Flow::go_on) return f;
    RecordFile* map = m.files.file(RAINCELL_MAP_UNIT);
    if (map == nullptr) return Flow::go_on;
    r.RAINCELL_RAW_OF_CELL.assign(static_cast<std::size_t>(n), 0);
    for (;;) {
        const long line = map->next_line();
        int cell = 0;
        int id = 0;
        const IoResult res = map->read({cell, id});
        if (clean_end(res)) break;
        if (!res.ok()) return required_in(m, MAP_FILE, res, "a record of a cell and its rain cell");
        Flow f = Flow::go_on;
        if (!cell_in_grid(m, cell, MAP_FILE, line, RAIN_CODE, f)) {
            if (f != Flow::go_on) return f;
            if (cell > n) break;  // a record past the last cell ends the list
            continue;
        }
        r.RAINCELL_RAW_OF_CELL(cell) = id;
        if (cell >= n) break;
    }

    // The raw series.
    if (auto f = open_optional_file(m, RAINCELL_RAW_UNIT, RAW_FILE, RAIN_CODE); f != Flow::go_on) return f;
    RecordFile* raw = m.files.file(RAINCELL_RAW_UNIT);
    if (raw == nullptr) return Flow::go_on;
    double interval = 0.0;
    int count = 0;
    if (auto f = required_in(m, RAW_FILE, raw->read({interval, count}), "the first record"); f != Flow::go_on)
        return f;
    if (auto f = intervals_the_file_holds(m, *raw, RAW_FILE, 1, count); f != Flow::go_on) return f;
    if (auto f = size_gridded_tables(m, RAW_FILE, 1, interval, count); f != Flow::go_on) return f;
    if (r.RAINCELL_COUNT < 1) return Flow::go_on;

    // Count the series.
    int series = 0;
    for (;;) {
        std::string tag;
        const IoResult res = read_tag(*raw, tag);
        if (res.eof()) break;
        if (!res.ok()) return read_error_in(m, RAW_FILE, res);
        if (tag == "N") ++series;
    }
    if (static_cast<std::size_t>(series) * static_cast<std::size_t>(count + 1) > MAX_TABLE_ENTRIES) {
        return record_error(m, RAW_FILE, 0, "THE RAW RAINFALL SERIES EXCEED THE TABLE SIZE OF THE PROGRAM", RAIN_CODE);
    }
    r.RAINCELL_RAW_VALUE.assign(static_cast<std::size_t>(series), static_cast<std::size_t>(count + 1), 0.0);
    r.RAINCELL_RAW_ID.assign(static_cast<std::size_t>(series), 0);
    raw->rewind();
    int announced = 0;  // read again only to pass the record; the count stays the one that fits
    if (auto f = required_in(m, RAW_FILE, raw->read({interval, announced}), "the first record"); f != Flow::go_on)
        return f;

    // Read the series: an "N" record starts one, its "R" records give the
    // depths of the intervals in order (values beyond the table are not kept).
    int s = 0;
    int row = 0;
    while (!(s >= series && row >= r.RAINCELL_COUNT)) {
        const long line = raw->next_line();
        std::string tag;
        const IoResult res = read_tag(*raw, tag);
        if (res.eof()) break;
        if (!res.ok()) return read_error_in(m, RAW_FILE, res);
        if (tag == "N") {
            raw->backspace();
            int id = 0;
            if (auto f = required_in(m, RAW_FILE, raw->read({records::text(tag, 1), id}), "an N record");
                f != Flow::go_on)
                return f;
            if (s >= series) break;  // the file changed since it was counted
            ++s;
            r.RAINCELL_RAW_ID(s) = id;
            row = 0;
        } else if (tag == "R") {
            raw->backspace();
            double time = 0.0;
            double depth = 0.0;
            if (auto f = required_in(m, RAW_FILE, raw->read({records::text(tag, 1), time, depth}), "an R record");
                f != Flow::go_on)
                return f;
            if (s == 0) {
                if (auto f = record_error(m, RAW_FILE, line, "R RECORD BEFORE THE FIRST N RECORD", RAIN_CODE);
                    f != Flow::go_on)
                    return f;
                continue;
            }
            ++row;
            if (row <= r.RAINCELL_COUNT + 1) r.RAINCELL_RAW_VALUE(s, row) = depth;
        }
    }

    // Copy each cell's series: the first series with the cell's id.
    std::unordered_map<int, int> first_series;
    first_series.reserve(static_cast<std::size_t>(series));
    for (int k = 1; k <= series; ++k) first_series.emplace(r.RAINCELL_RAW_ID(k), k);
    for (long i = 1; i <= n; ++i) {
        const auto it = first_series.find(r.RAINCELL_RAW_OF_CELL(i));
        if (it == first_series.end()) continue;
        double sum = 0.0;
        for (int j = 1; j <= r.RAINCELL_COUNT; ++j) {
            const double depth = r.RAINCELL_RAW_VALUE(it->second, j);
            r.RAINCELL_DEPTH(i, j) = depth;
            sum += depth;
        }
        r.RAINCELL_TOTAL(i) += sum;
    }
    return Flow::go_on;
}

// Reduction-factor records (cell, factor). In the uniform mode the end of the
// file ends them; in the gridded mode every cell has one.
Flow read_reduction_factors(Model& m, RecordFile& in, bool all_cells) {
    auto& r = m.rain;
    const long n = m.grid.GRID_ELEMENT_COUNT;
    r.RAINARF_RECORD_COUNT = 0;
    for (long i = 1; i <= n; ++i) {
        const long line = in.next_line();
        int cell = 0;
        double factor = 0.0;
        const IoResult res = in.read({cell, factor});
        if (!all_cells && clean_end(res)) break;
        if (!res.ok()) return required_record(m, res, "a reduction-factor record");
        echo(m, RAIN_BAC_UNIT, layout_factor(), {I(cell), Value(factor)});
        Flow f = Flow::go_on;
        if (!cell_in_grid(m, cell, RAIN_FILE, line, RAIN_CODE, f)) {
            if (f != Flow::go_on) return f;
            continue;
        }
        r.RAINARF_CELL(i) = cell;
        r.RAINARF(cell) = factor;
        r.RAINARF_RECORD_COUNT = static_cast<int>(i);
    }
    return Flow::go_on;
}

Flow read_uniform(Model& m, RecordFile& in) {
    auto& r = m.rain;
    auto& chk = m.input.check;
    const bool metric = m.units.metric();

    // Record 2.
    if (auto f = required_record(m, read_record_2(in, r), "record 2"); f != Flow::go_on) return f;
    echo(m, RAIN_BAC_UNIT, layout_record2(),
         {Value(r.RTT), Value(r.RAIN_ABSTRACTION), I(r.IRAINARF), I(r.MOVING_STORM)});
    r.RAIN_DISTRIB_NPTS = 0;
    r.RAINARF.fill(1.0);

    // Abstraction: with infiltration on it comes from the infiltration file.
    if (m.control.INFIL == 1) {
        r.RAIN_ABSTRACTION = 0.0f;
    } else {
        const float cap = metric ? r.RAIN_ABSTRACTION / MM_PER_METRE : r.RAIN_ABSTRACTION / INCHES_PER_FOOT;
        r.RAIN_INTERCEPT_CAP.fill(static_cast<double>(cap));
    }
    if (r.MOVING_STORM == 1) r.RAINARF_SHIFT.fill(0.0);

    if (r.RTT <= 0.0) {
        if (auto f = chk.error(Severity::stop_after_checks, rtt_message(), {},
                               DebugNote{1, RAIN_CODE, "General Error. RTT must be greater than 0", true});
            f != Flow::go_on)
            return f;
    }

    // Count the distribution records, then read records 1 and 2 again.
    int count = 0;
    for (;;) {
        std::string tag;
        if (!read_tag(in, tag).ok() || tag != "R") break;
        ++count;
    }
    in.rewind();
    if (auto f = required_record(m, in.read({r.RAINCELL_SWITCH, r.BLOCKED_CELL_RAIN_SWITCH}), "record 1");
        f != Flow::go_on)
        return f;
    if (auto f = required_record(m, read_record_2(in, r), "record 2"); f != Flow::go_on) return f;
    if (m.control.INFIL == 1) r.RAIN_ABSTRACTION = 0.0f;

    // The distribution.
    r.RAIN_DISTRIB.assign(std::max(RAIN_DISTRIB_ROWS, static_cast<std::size_t>(count)), 2, 0.0);
    for (int i = 1; i <= count; ++i) {
        std::string tag;
        const long line = in.next_line();
        if (auto f = required_record(m, in.read({records::text(tag, 1), r.RAIN_DISTRIB(i, 1), r.RAIN_DISTRIB(i, 2)}),
                                     "a distribution record");
            f != Flow::go_on)
            return f;
        echo(m, RAIN_BAC_UNIT, layout_distrib(),
             {Value(std::string_view(tag)), Value(r.RAIN_DISTRIB(i, 1)), Value(r.RAIN_DISTRIB(i, 2))});
        if (auto f = distribution_order(m, r, i, line); f != Flow::go_on) return f;
    }
    r.RAIN_DISTRIB_NPTS = count;

    // Moving storm and reduction factors.
    if (r.IRAINARF == 1) {
        if (r.MOVING_STORM == 1) {
            const long line = in.next_line();
            int direction = 0;
            if (auto f = required_record(m, in.read({r.STORM_SPEED, direction}), "the storm record");
                f != Flow::go_on)
                return f;
            echo(m, RAIN_BAC_UNIT, layout_storm(), {Value(r.STORM_SPEED), I(direction)});
            r.STORM_TRAVEL = 0.0f;
            if (direction >= 1 && direction <= DIRECTION_COUNT) {
                r.STORM_DIRECTION = opposite_direction(direction);
            } else {
                r.STORM_DIRECTION = 0;
                if (auto f = record_error(m, RAIN_FILE, line,
                                          "THE STORM DIRECTION " + std::to_string(direction) + " IS NOT A DIRECTION 1 TO 8",
                                          RAIN_CODE);
                    f != Flow::go_on)
                    return f;
            }
        }
        if (auto f = read_reduction_factors(m, in, false); f != Flow::go_on) return f;
    }

    // The first pair.
    if (count >= 1) {
        const double limit = static_cast<double>(FIRST_PAIR_LIMIT);
        if (r.RAIN_DISTRIB(1, 1) > limit || r.RAIN_DISTRIB(1, 2) > limit) {
            if (auto f = chk.error(Severity::warning, first_pair_message(), {},
                                   DebugNote{1, RAIN_CODE,
                                             "General Error. First pair of the rainfall distribution should be 0. 0.",
                                             true});
                f != Flow::go_on)
                return f;
            if (!chk.check_mode()) m.input.warn(INPUT_STATUS_FIRST_PAIR);
        }
    } else {
        if (auto f = record_error(m, RAIN_FILE, 0,
                                  "THE RAINFALL DISTRIBUTION (R LINES AFTER LINE 2) IS MISSING: THE STORM TOTAL "
                                  "RTT CANNOT BE SPREAD IN TIME",
                                  RAIN_CODE);
            f != Flow::go_on)
            return f;
    }

    if (r.MOVING_STORM == 1) r.STORM_SPEED *= metric ? KMH_TO_MPS : MPH_TO_FPS;
    return Flow::go_on;
}

Flow read_gridded(Model& m, RecordFile& in) {
    auto& r = m.rain;
    auto& chk = m.input.check;
    const long n = std::max(m.grid.GRID_ELEMENT_COUNT, 0);
    r.RAINCELL_CUM_DEPTH.assign(static_cast<std::size_t>(n), 0.0);

    // Record 2 is optional here: without it there are no reduction factors.
    const IoResult res = read_record_2(in, r);
    if (res.ok()) {
        echo(m, RAIN_BAC_UNIT, layout_record2(),
             {Value(r.RTT), Value(r.RAIN_ABSTRACTION), I(r.IRAINARF), I(r.MOVING_STORM)});
        // Cells without a reduction-factor record then receive no rain.
        r.RAINARF.fill(r.IRAINARF == 1 ? 0.0 : 1.0);
    } else {
        r.RTT = 0.0;
        r.RAIN_ABSTRACTION = 0.0f;
        r.IRAINARF = 0;
        r.MOVING_STORM = 0;
        r.RAINARF.fill(1.0);
        if (auto f = chk.error(Severity::warning, record2_message(), {},
                               DebugNote{1, RAIN_CODE,
                                         "General Error. Line 2 in RAIN.DAT file has to be reviewed for spatially "
                                         "variable real rainfall adjustments (IRAINARF=1) with RAINARF values",
                                         true});
            f != Flow::go_on)
            return f;
    }

    // The gridded depths.
    if (project_file_exists(m, RAINCELL_FILE)) {
        if (auto f = read_raincell(m); f != Flow::go_on) return f;
    } else if (project_file_exists(m, MAP_FILE) && project_file_exists(m, RAW_FILE)) {
        if (auto f = read_raw_pair(m); f != Flow::go_on) return f;
    } else {
        if (auto f = record_error(m, RAIN_FILE, 1,
                                  "GRIDDED RAINFALL (FIRST VALUE 1) NEEDS THE FILE RAINCELL.DAT OR THE FILES "
                                  "RIVULARainCell.dat AND RainCellRaw.dat",
                                  RAIN_CODE);
            f != Flow::go_on)
            return f;
    }
    chk.CURRENT_DATA_FILE = std::string(RAIN_FILE);

    if (r.IRAINARF == 1) return read_reduction_factors(m, in, true);
    return Flow::go_on;
}

}  // namespace

Flow read_rain_files(Model& m) {
    auto& r = m.rain;
    RecordFile* in = m.files.file(RAIN_UNIT);
    if (in == nullptr) return Flow::go_on;  // missing: reported when the data files were opened
    m.input.check.begin_file(RAIN_FILE);

    if (auto f = required_record(m, in->read({r.RAINCELL_SWITCH, r.BLOCKED_CELL_RAIN_SWITCH}), "record 1");
        f != Flow::go_on)
        return f;
    echo(m, RAIN_BAC_UNIT, layout_2i9(), {I(r.RAINCELL_SWITCH), I(r.BLOCKED_CELL_RAIN_SWITCH)});
    r.IRAINARF = 0;
    r.RAIN_INTERCEPT_CAP.fill(0.0);
    if (r.RAINCELL_SWITCH == 1) return read_gridded(m, *in);
    return read_uniform(m, *in);
}

}  // namespace rivula::input
