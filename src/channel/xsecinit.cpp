// XSECINIT: reads "XSEC.DAT" once. The file is a sequence of sections: a
// header record (tag "X", cross-section number, name of up to 15 characters)
// and its point records (station, bed elevation), from the left bank to the
// right bank. The first record is read as a header whatever it begins with.
// Sections are stored under their numbers, which must run from 1 to the
// number of sections, each used once; the point tables are sized from the
// file. A value that cannot be read stops the program after its message.
#include <algorithm>
#include <vector>

#include "channel/channel_reader.h"
#include "channel/xsec.h"
#include "common/record_checks.h"

namespace rivula::channel {

namespace {

using records::IoResult;
using records::Layout;
using records::Value;

constexpr std::string_view XSEC_FILE = "XSEC.DAT";
constexpr std::size_t NAME_LENGTH = 15;
// Sections with fewer points than this are listed in a warning; one with exactly 6 is not.
constexpr int FEW_POINTS = 6;

const Layout& read_error_layout() {
    static const Layout l(R"(( 2X "THERE IS AN ERROR IN THE XSEC.DAT FILE" / 2X "CHECK CROSS SECTION: " I7 ))");
    return l;
}
const Layout& detail_layout() {
    static const Layout l("( 2X A )");
    return l;
}
const Layout& few_points_heading() {
    static const Layout l(
        R"(( 2X "WARNING:  THE NUMBER OF STATION POINTS IN THE FOLLOWING CROSS SECTIONS MAY BE TOO FEW TO ACCURATELY REPRESENT THE CROSS SECTION SHAPE. REVIEW XSEC.DAT." / "IF A RECTANGULAR OR TRAPEZOIDAL CROSS SECTION IS BEING SIMULATED USE THE PRESCRIBED RECTANGLE OR TRAPEZOIDAL CHANNEL GEOMETRY OPTION IN CHAN.DAT." / ))");
    return l;
}
const Layout& few_points_line() {
    static const Layout l("( 20X I9 )");
    return l;
}
const Layout& three_empty_lines() {
    static const Layout l("( / / )");
    return l;
}

// One section as it stands in the file, held here because the tables can be sized only after the
// last section is known. `line` is the line of the header record, used in the messages about its
// number.
struct SectionRead {
    int number = 0;
    std::string name;
    long line = 0;
    std::vector<float> station;
    std::vector<float> elev;
};

// A record of "XSEC.DAT" that cannot be read: the message, then the program ends.
Flow stop_reading(Model& m, int section, long line, const IoResult& r) {
    std::string what = std::string(XSEC_FILE) + " LINE " + std::to_string(line) + ": ";
    if (r.error() && !r.token.empty()) {
        what += "VALUE " + std::to_string(r.item) + " \"" + records::printable(r.token) + "\" CANNOT BE READ";
    } else {
        what += "THE RECORD IS CUT SHORT BY THE END OF THE FILE";
    }
    auto& chk = m.input.check;
    // The general message with the section number goes out first and the detail line follows it;
    // the caller must return the Flow given back here so that the program ends.
    const Flow f = chk.error(Severity::end_of_program, read_error_layout(), {int_value(section)},
                             DebugNote{section, CHAN_CODE, "Error in the XSEC.DAT file. " + what, true});
    chk.write(detail_layout(), {Value(std::string_view(what))});
    return f;
}

// Reads the sections in file order; go_on, or the end of the program.
Flow read_sections(Model& m, records::RecordFile& in, std::vector<SectionRead>& sections) {
    // The loop has two states: a header is due, or the next record is either a point or the next
    // header. Starting with a header due guarantees that a section exists before any point is
    // appended to sections.back().
    bool header_due = true;
    for (;;) {
        // Taken before the read moves the file on, so that a message names the record that failed.
        const long line = in.next_line();
        if (header_due) {
            SectionRead s;
            std::string tag;
            const IoResult r = in.read({records::text(tag, 1), s.number, records::text(s.name, NAME_LENGTH)});
            // An empty file ends here with no sections, which is not a read error.
            if (clean_end(r)) return Flow::go_on;
            if (!r.ok()) return stop_reading(m, s.number, line, r);
            s.name = std::string(records::trim_right(s.name));
            s.line = line;
            sections.push_back(std::move(s));
            header_due = false;
            continue;
        }
        std::string tag;
        // The tag is only a look ahead: the record is read once for its tag, the file steps back,
        // and the same record is read again as a header or as a point.
        const IoResult t = read_tag(in, tag);
        if (t.eof()) return Flow::go_on;
        in.backspace();
        if (tag == "X") {
            header_due = true;
            continue;
        }
        float station = 0.0f;
        float elev = 0.0f;
        const IoResult r = in.read({station, elev});
        if (!r.ok()) return stop_reading(m, sections.back().number, line, r);
        sections.back().station.push_back(station);
        sections.back().elev.push_back(elev);
    }
}

}  // namespace

// Reads the whole file into memory first, then sizes the tables from it, then stores each section
// under its number. A missing file is recorded as an error and leaves XSEC_COUNT at 0 with go_on
// returned; an unreadable value returns before a table is resized.
Flow XSECINIT(Model& m) {
    ChannelState& ch = m.channel;
    ch.XSEC_COUNT = 0;
    const auto found = records::find_file(m.files.project_dir(), XSEC_FILE);
    // Opens the name as found on disk, which may differ from XSEC_FILE in letter case.
    if (found.status != records::Lookup::found ||
        !m.files.open(XSEC_DAT_UNIT, found.path.filename().string(), records::OpenMode::existing).ok()) {
        channel_record_error(m, XSEC_FILE, 0,
                             found.status == records::Lookup::ambiguous
                                 ? "THE FILE EXISTS MORE THAN ONCE, WITH NAMES THAT DIFFER ONLY IN LETTER CASE"
                                 : "THE NATURAL CROSS-SECTION FILE IS MISSING OR CANNOT BE READ");
        return Flow::go_on;
    }
    auto& units = m.input.reading_units;
    // The unit is listed once, even if this routine runs again.
    if (std::find(units.begin(), units.end(), XSEC_DAT_UNIT) == units.end()) units.push_back(XSEC_DAT_UNIT);
    records::RecordFile& in = *m.files.file(XSEC_DAT_UNIT);

    std::vector<SectionRead> sections;
    if (auto f = read_sections(m, in, sections); f != Flow::go_on) return f;
    in.rewind();

    const std::size_t count = sections.size();
    // Starts at 1 so that the point tables keep at least one column when no section has points.
    std::size_t most_points = 1;
    for (const SectionRead& s : sections) most_points = std::max(most_points, s.station.size());
    ch.XSEC_COUNT = static_cast<int>(count);
    ch.XSEC_FILE_NUMBER.assign(count);
    ch.XSEC_NAME.assign(count);
    ch.XSEC_POINT_COUNT.assign(count);
    // Each row is as wide as the longest section: sections of 12 and 30 points give two rows of 30
    // columns. XSEC_POINT_COUNT tells how many columns of a row were filled.
    ch.XSEC_STATION.assign(count, most_points);
    ch.XSEC_ELEV.assign(count, most_points);
    ch.XSEC_LEFT_BANK_POINT.assign(count);
    ch.XSEC_RIGHT_BANK_POINT.assign(count);
    ch.XSEC_SECTION_THALWEG_ELEV.assign(count);
    ch.XSEC_SECTION_THALWEG_ELEV_ORIG.assign(count);

    auto& chk = m.input.check;
    // Indexed by section number, with slot 0 unused; a value of 0 means the number has not been
    // met yet.
    std::vector<long> first_line(count + 1, 0);
    bool heading = false;
    for (std::size_t j = 0; j < count; ++j) {
        const SectionRead& s = sections[j];
        // Indexed by position in the file, whereas the name and points below are stored under the
        // section's own number.
        ch.XSEC_FILE_NUMBER(static_cast<long>(j + 1)) = s.number;
        if (static_cast<int>(s.station.size()) < FEW_POINTS) {
            if (!heading) chk.write(few_points_heading());
            heading = true;
            chk.write(few_points_line(), {int_value(static_cast<long long>(j + 1))});
        }
        // Together with the duplicate test this ensures that a file without errors fills rows 1 to
        // count exactly once. With three sections numbered 1, 2 and 4, the 4 is rejected and row 3
        // stays unfilled. The loop goes on, so one run reports each bad number.
        if (s.number < 1 || static_cast<std::size_t>(s.number) > count) {
            channel_record_error(m, XSEC_FILE, s.line,
                                 "CROSS SECTION NUMBER " + std::to_string(s.number) + " IS OUTSIDE 1 TO " +
                                     std::to_string(count) + " (THE NUMBER OF SECTIONS IN THE FILE)");
            continue;
        }
        const auto n = static_cast<std::size_t>(s.number);
        // The first section with a number keeps the row; a later one is reported and not stored.
        if (first_line[n] != 0) {
            channel_record_error(m, XSEC_FILE, s.line,
                                 "CROSS SECTION NUMBER " + std::to_string(s.number) + " IS USED TWICE (FIRST AT LINE " +
                                     std::to_string(first_line[n]) + ")");
            continue;
        }
        first_line[n] = s.line;
        ch.XSEC_NAME(s.number) = s.name;
        ch.XSEC_POINT_COUNT(s.number) = static_cast<int>(s.station.size());
        for (std::size_t i = 0; i < s.station.size(); ++i) {
            ch.XSEC_STATION(s.number, static_cast<long>(i + 1)) = s.station[i];
            ch.XSEC_ELEV(s.number, static_cast<long>(i + 1)) = s.elev[i];
        }
    }
    if (heading) chk.write(three_empty_lines());
    // This routine runs in the middle of reading "CHAN.DAT", so the current file name is set back
    // to it before the element records continue.
    m.input.check.CURRENT_DATA_FILE = std::string(CHAN_FILE);
    return Flow::go_on;
}

}  // namespace rivula::channel

namespace rivula::channel {

namespace {

const records::Layout& xsecarea_header() {
    static const records::Layout l(
        R"(( 2X "THE CROSS SECTIONS HAVE THE FOLLOWING ATTRIBUTES:" / / 2X "GRID ELEMENT" 2X "FLOW AREA" 2X "TOP WIDTH" 2X "WETTED PERIMETER" / ))");
    return l;
}

}  // namespace

// CHAN_ELEMENT_COUNT must be known and not negative by now, since it sizes the depth tables. They
// are sized before XSECINIT runs, whose result is passed on to the caller.
Flow start_natural_sections(Model& m) {
    ChannelState& ch = m.channel;
    ch.XSEC_STARTED = 1;
    const auto r = m.files.open(XSECAREA_UNIT, "XSECAREA.OUT", records::OpenMode::replace);
    if (r.ok()) {
        m.files.file(XSECAREA_UNIT)->write(xsecarea_header(), {});
    } else {
        // A failure to open the output file is recorded, but the tables are still sized and
        // "XSEC.DAT" is still read, so its errors are reported in the same run.
        channel_record_error(m, "XSECAREA.OUT", 0, "THE FILE CANNOT BE WRITTEN: " + r.message);
    }
    const auto e = static_cast<std::size_t>(ch.CHAN_ELEMENT_COUNT);
    ch.XSEC_TABLE_LEVELS.assign(e);
    // Each element gets the full 50 levels; XSEC_TABLE_LEVELS holds the number in use, and XSECALC
    // gives zeros in mode 1 while that number is below 1.
    ch.XSEC_TABLE_DEPTH.assign(e, XSEC_MAX_LEVELS);
    ch.XSEC_TABLE_AREA.assign(e, XSEC_MAX_LEVELS);
    ch.XSEC_TABLE_WP.assign(e, XSEC_MAX_LEVELS);
    ch.XSEC_TABLE_TOPWIDTH.assign(e, XSEC_MAX_LEVELS);
    ch.XSEC_BANKFULL_AREA.assign(e);
    ch.XSEC_BANKFULL_WP.assign(e);
    return XSECINIT(m);
}

}  // namespace rivula::channel
