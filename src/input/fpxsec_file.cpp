// The floodplain cross-section file "FPXSEC.DAT".
//
// A first record (a one-letter tag other than "X" and an integer that is only
// echoed), then one "X" record per cross section: tag, direction, number of
// cells n and the n grid elements, the list going on over as many lines as it
// needs. A negative direction sums the discharge of that direction only; a
// positive one that direction and its two neighbouring directions. Other
// records are passed over.
//
// The section counts the sections, sizes and clears the tables of the
// cross-section accounting, opens its scratch files and "CROSSMAX.OUT", and
// warns for every pair of equal cells in two sections (one warning per pair,
// in the order sections 1..s-1 against section s, never for a cell repeated
// within one section). Every value that indexes something is checked: a
// direction outside 1..8, a cell outside the grid (0 stands for no cell) and a
// section of more than 1000 cells are data errors naming the line.
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "input/record_checks.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::OpenMode;
using records::RecordFile;
using records::Value;

constexpr int FPXSEC_UNIT = 5305;
constexpr int FPXSEC_BAC_UNIT = 5306;
constexpr std::string_view FPXSEC_FILE = "FPXSEC.DAT";
constexpr std::string_view FPXSEC_CODE = "5000";
constexpr int ECHO_VALUES_PER_LINE = 100;

const Layout& layout_first() { static const Layout l("( A1 1X I9 )"); return l; }
const Layout& layout_section() { static const Layout l("( A1 1X 100I9 )"); return l; }
const Layout& layout_section_more() { static const Layout l("( 2X 100I9 )"); return l; }

const Layout& overlap_warning() {
    static const Layout l(
        R"(( / 2X "THE CROSS SECTION ELEMENT: " I9 " CAN ONLY BE ASSIGNED ONCE IN THE FPXSEC.DAT FILE" / )"
        R"("IF THE CROSS SECTION INCLUDES THE CHANNEL USE ONLY THE LEFT BANK CHANNEL ELEMENT IN CHAN.DAT" ))");
    return l;
}
constexpr std::string_view OVERLAP_NOTE =
    "Cross section element can only be assigned once in the FPXSEC.DAT file. If the cross section includes the "
    "channel use only the left bank channel element in CHAN.DAT";

// Echo of an "X" record: the tag and 100 values a line; longer cell lists go on
// over lines of values alone, so that the copy reads back as one record.
void echo_section(Model& m, int direction, int n, std::span<const int> cells) {
    RecordFile* bac = m.files.file(FPXSEC_BAC_UNIT);
    if (bac == nullptr) return;
    std::vector<Value> values;
    values.reserve(cells.size() + 3);
    values.push_back(Value(std::string_view("X")));
    values.push_back(int_value(direction));
    values.push_back(int_value(n));
    std::size_t next = 0;
    while (values.size() < ECHO_VALUES_PER_LINE + 1 && next < cells.size()) values.push_back(int_value(cells[next++]));
    bac->write(layout_section(), std::span<const Value>(values));
    while (next < cells.size()) {
        values.clear();
        while (values.size() < ECHO_VALUES_PER_LINE && next < cells.size()) values.push_back(int_value(cells[next++]));
        bac->write(layout_section_more(), std::span<const Value>(values));
    }
}

// Passes over the records once: counts the "X" records after the first record
// and finds the longest cell list. A record that cannot be read is left to the
// reading pass, which reports it.
struct SectionCount {
    int sections = 0;
    int longest = 0;
};
SectionCount count_sections(RecordFile& in) {
    SectionCount count;
    in.rewind();
    bool first = true;
    for (;;) {
        const long line = in.next_line();
        std::string tag;
        const IoResult t = read_tag(in, tag);
        if (t.eof()) break;
        if (first) {
            first = false;
            continue;
        }
        if (!t.ok() || tag != "X") continue;
        ++count.sections;
        go_back_to_line(in, line);
        int direction = 0;
        int n = 0;
        if (in.read({records::text(tag, 1), direction, n}).ok()) {
            count.longest = std::max(count.longest, std::clamp(n, 0, FPXSEC_MAX_CELLS));
        }
    }
    in.rewind();
    return count;
}

void allocate(Model& m, int sections, int longest) {
    FpxsecState& x = m.fpxsec;
    const auto s = static_cast<std::size_t>(sections);
    const auto c = static_cast<std::size_t>(std::max(longest, 1));
    x.FPXSEC_DIR.assign(s, 0);
    x.FPXSEC_SINGLE_DIR.assign(s, 0);
    x.FPXSEC_NCELLS.assign(s, 0);
    x.FPXSEC_CELLS.assign(s, c, 0);
    x.FPXSEC_HAS_CHANNEL.assign(s, 0);
    x.FPXSEC_NODE_QMAX.assign(s, c, 0.0f);
    x.FPXSEC_NODE_QMAX_TIME.assign(s, c, 0.0);
    x.FPXSEC_WS_SUM.assign(s, 0.0);
    x.FPXSEC_VEL_SUM.assign(s, 0.0);
    x.FPXSEC_Q_SUM.assign(s, 0.0);
    x.FPXSEC_DEPTH_SUM.assign(s, 0.0);
    x.FPXSEC_WIDTH_SUM.assign(s, 0.0);
    x.FPXSEC_CONC_SUM.assign(s, 0.0);
    x.FPXSEC_NODE_Q_SUM.assign(s, c, 0.0);
    x.FPXSEC_Q_WINDOW.assign(s, FPXSEC_WINDOW, 0.0);
    // The run values start at zero (the initial state's values): a continued run
    // reads its maxima back over them.
    x.FPXSEC_QMAX.assign(s, 0.0);
    x.FPXSEC_VOLUME.assign(s, 0.0);
    x.FPXSEC_WORK.assign(s, 0.0);
    x.FPXSEC_QMAX_TIME.assign(s, 0.0f);
    x.FPXSEC_STREET_QMAX.assign(s, 0.0f);
    x.FPXSEC_STREET_QMAX_TIME.assign(s, 0.0f);
    x.FPXSEC_NODE_MAX_VOLUME.assign(s, c, 0.0);
    if (m.control.STREET_SWITCH == 1) x.FPXSEC_STREET_VALUES.assign(s, 0.0);
    x.FPXSEC_SUM_COUNT = 0.0f;
}

// Where a cell stands in the sections read so far: (section, position).
using Positions = std::unordered_map<int, std::vector<std::array<int, 2>>>;

// Warns for every cell of section s that an earlier section lists, one warning
// per equal pair, in the order: earlier section, its position, position in s.
Flow warn_overlaps(Model& m, const Positions& earlier, std::span<const int> cells) {
    std::vector<std::array<int, 4>> pairs;  // earlier section, earlier position, position in s, cell
    for (std::size_t q = 0; q < cells.size(); ++q) {
        const int cell = cells[q];
        if (cell == 0) continue;
        const auto found = earlier.find(cell);
        if (found == earlier.end()) continue;
        for (const auto& at : found->second) pairs.push_back({at[0], at[1], static_cast<int>(q) + 1, cell});
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto& p : pairs) {
        const Flow f = m.input.check.error(Severity::warning, overlap_warning(), {int_value(p[3])},
                                           DebugNote{p[3], FPXSEC_CODE, OVERLAP_NOTE, true});
        if (f != Flow::go_on) return f;
    }
    return Flow::go_on;
}

// Reads one "X" record starting at `line` into section s. A record that
// cannot be stored (a bad direction, count or cell) is a data error and leaves
// the section empty.
Flow read_section(Model& m, RecordFile& in, long line, int s, std::vector<int>& cells) {
    FpxsecState& x = m.fpxsec;
    cells.clear();
    std::string tag;
    int direction = 0;
    int n = 0;
    if (auto f = required_in(m, FPXSEC_FILE, in.read({records::text(tag, 1), direction, n}), "a cross-section record");
        f != Flow::go_on)
        return f;
    if (n > FPXSEC_MAX_CELLS) {
        return record_error(m, FPXSEC_FILE, line,
                            "THE CROSS SECTION HAS " + std::to_string(n) + " ELEMENTS; AT MOST " +
                                std::to_string(FPXSEC_MAX_CELLS) + " ARE ALLOWED",
                            FPXSEC_CODE);
    }
    if (n < 0) {
        return record_error(m, FPXSEC_FILE, line,
                            "THE NUMBER OF ELEMENTS OF THE CROSS SECTION IS " + std::to_string(n) +
                                "; IT CANNOT BE NEGATIVE",
                            FPXSEC_CODE);
    }
    const int count = std::max(n, 0);
    if (count > 0) {
        go_back_to_line(in, line);
        cells.assign(static_cast<std::size_t>(count), 0);
        if (auto f = required_in(m, FPXSEC_FILE,
                                 in.read({records::text(tag, 1), direction, n, std::span<int>(cells)}),
                                 "a cross-section record");
            f != Flow::go_on)
            return f;
    }
    echo_section(m, direction, n, cells);

    Flow f = Flow::go_on;
    if (direction == 0 || direction < -8 || direction > 8) {
        f = record_error(m, FPXSEC_FILE, line,
                         "THE DIRECTION " + std::to_string(direction) + " IS NOT A DIRECTION 1 TO 8 (OR -1 TO -8)",
                         FPXSEC_CODE);
        cells.clear();
        return f;
    }
    for (int cell : cells) {
        if (cell == 0) continue;  // no cell at this position
        if (!cell_in_grid(m, cell, FPXSEC_FILE, line, FPXSEC_CODE, f)) {
            cells.clear();
            return f;
        }
    }
    x.FPXSEC_SINGLE_DIR(s) = direction < 0 ? 1 : 0;
    x.FPXSEC_DIR(s) = direction < 0 ? -direction : direction;
    x.FPXSEC_HAS_CHANNEL(s) = 0;
    x.FPXSEC_NCELLS(s) = count;
    for (int c = 1; c <= count; ++c) {
        x.FPXSEC_CELLS(s, c) = cells[static_cast<std::size_t>(c - 1)];
        x.FPXSEC_NODE_QMAX(s, c) = 0.0f;
        x.FPXSEC_NODE_QMAX_TIME(s, c) = 0.0;
    }
    return Flow::go_on;
}

}  // namespace

Flow read_fpxsec_file(Model& m) {
    auto& chk = m.input.check;
    FpxsecState& x = m.fpxsec;
    x.FPXSEC_COUNT = 0;
    if (!project_file_exists(m, FPXSEC_FILE)) return Flow::go_on;
    if (auto f = open_optional_file(m, FPXSEC_UNIT, FPXSEC_FILE, FPXSEC_CODE); f != Flow::go_on) return f;
    RecordFile* in = m.files.file(FPXSEC_UNIT);
    if (in == nullptr) return Flow::go_on;
    if (m.control.IBACKUP == 1 && !open_reader_file(m, FPXSEC_BAC_UNIT, "FPXSEC.BAC", OpenMode::replace).ok()) {
        return open_output_file(m, FPXSEC_BAC_UNIT, "FPXSEC.BAC");  // reports why it cannot be written
    }
    chk.begin_file(FPXSEC_FILE);

    // Counting.
    const SectionCount count = count_sections(*in);
    if (count.sections == 0) return Flow::go_on;

    // The first record: a tag and an integer, echoed only. An "X" record in its
    // place would be a section that is never read.
    const long first_line = in->next_line();
    std::string tag;
    if (auto f = required_in(m, FPXSEC_FILE, in->read({records::text(tag, 1), x.FPXSEC_HEADER_VALUE}),
                             "the first record");
        f != Flow::go_on)
        return f;
    echo(m, FPXSEC_BAC_UNIT, layout_first(), {Value(std::string_view(tag)), int_value(x.FPXSEC_HEADER_VALUE)});
    if (tag == "X") {
        if (auto f = record_error(m, FPXSEC_FILE, first_line,
                                  "THE FIRST RECORD IS A CROSS SECTION; THE FILE MUST BEGIN WITH ITS HEADER RECORD",
                                  FPXSEC_CODE);
            f != Flow::go_on)
            return f;
    }

    // The scratch files of the accounting and the maxima report, open for the run.
    if (auto f = open_output_file(m, HYCROSS_TMP_UNIT, "HYCROSS.TMP"); f != Flow::go_on) return f;
    if (auto f = open_output_file(m, CROSSQ_TMP_UNIT, "CROSSQ.TMP"); f != Flow::go_on) return f;
    if (auto f = open_output_file(m, CROSSMAX_OUT_UNIT, "CROSSMAX.OUT"); f != Flow::go_on) return f;
    if (m.control.STREET_SWITCH == 1) {
        if (auto f = open_output_file(m, HYSTREET_TMP_UNIT, "HYSTREET.TMP"); f != Flow::go_on) return f;
    }

    x.FPXSEC_COUNT = count.sections;
    allocate(m, count.sections, count.longest);

    Positions earlier;
    std::vector<int> cells;
    int s = 0;
    for (;;) {
        const long line = in->next_line();
        const IoResult t = read_tag(*in, tag);
        if (t.eof()) break;
        if (!t.ok()) return read_error_in(m, FPXSEC_FILE, t);
        if (tag != "X") continue;
        if (++s > x.FPXSEC_COUNT) break;  // the file changed since it was counted
        go_back_to_line(*in, line);
        if (auto f = read_section(m, *in, line, s, cells); f != Flow::go_on) return f;
        if (s >= 2) {
            if (auto f = warn_overlaps(m, earlier, cells); f != Flow::go_on) return f;
        }
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (cells[c] == 0) continue;
            auto& at = earlier[cells[c]];
            at.push_back({s, static_cast<int>(c) + 1});
        }
    }
    return Flow::go_on;
}

}  // namespace rivula::input
