// "STREET.DAT": the streets of the project. A first record of defaults, then
// per street an "N" record (its name) followed by its street elements: an "S"
// record (grid element, curb height, n, elevation) and the "W" records of the
// directions in which the street leaves the element (direction, width). The
// element's water-surface area is the sum of the half-cell street strips, less
// the overlap of each further street at an intersection.
//
// Every error of the file is reported before the reading stops: the street
// file has its own stop flag, acted on at the end of the file (INPUT_STATUS 1,
// no further line in "ERROR.CHK"). In the check mode the debug records are
// written instead and the reading goes on.
#include <string>
#include <vector>

#include "channel/street.h"
#include "input/record_checks.h"
#include "input/sections.h"
#include "input/street_file.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::RecordFile;
using records::Value;

constexpr int STREET_UNIT = 52;
constexpr int STREET_BAC_UNIT = 53;
constexpr std::string_view FILE_NAME = "STREET.DAT";
constexpr std::string_view STREET_CODE = "3000";
constexpr int NAME_LENGTH = 15;
constexpr float DEFAULT_LIMIT = channel::STREET_CURB_DEFAULT_LIMIT;

// ---- message layouts
Layout msg(std::string_view text) { return Layout("( / 2X \"" + std::string(text) + "\" )"); }
const Layout& where_layout() {
    static const Layout l("( 2X A )");
    return l;
}
const Layout& list_a_header() {
    static const Layout l(
        R"(( 2X "ERROR IN THE STREET.DAT FILE" / / 2X "THE FOLLOWING GRID ELEMENTS ARE DEFINED MORE THAN ONCE." / )"
        R"(2X "FOR A STREET INTERSECTION WITHIN A GRID ELEMENT," / )"
        R"(2X "DEFINE ALL THE STREET FLOW DIRECTIONS FOR THAT GRID ELEMENT." / )"
        R"(2X "DO NOT ENTER THE GRID ELEMENT AGAIN FOR THE CROSSING STREET." / ))");
    return l;
}
const Layout& list_b_header() {
    static const Layout l(
        R"(( 2X "ERROR IN THE STREET.DAT FILE" / / )"
        R"(2X "THE FOLLOWING STREET ELEMENTS ARE MISSING LINE ""W"" IN THE STREET.DAT FILE" ))");
    return l;
}
const Layout& list_entry() {
    static const Layout l("( 2X I9 )");
    return l;
}
// ---- echo layouts of "STREET.BAC"
const Layout& echo_first() {
    static const Layout l("( F7.3 I5 F6.2 F7.3 F5.0 )");
    return l;
}
const Layout& echo_name() {
    static const Layout l(R"(( 1X "N" 1X A15 ))");
    return l;
}
const Layout& echo_s() {
    static const Layout l("( 1X A1 1X I9 F6.2 F6.3 F10.2 )");
    return l;
}
const Layout& echo_w() {
    static const Layout l("( 1X A1 1X I9 F5.0 )");
    return l;
}

std::string number(double v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

class StreetReader {
public:
    StreetReader(Model& m, RecordFile& in) : m_(m), st_(m.street), in_(in) {}
    Flow read();

private:
    Flow count_records();
    Flow first_record();
    Flow record_loop();
    Flow name_record(long line);
    Flow s_record(long line);
    Flow w_record(long line);
    Flow end_of_file();

    // A message of this file: the message text, then where it stands (file,
    // line, value). Outside the check mode the street stop flag is set; in the
    // check mode the debug record is written instead.
    void error(std::string_view text, std::string_view debug_text, long line, const std::string& what);
    void list_entry_a(int cell);
    void list_entry_b(int cell);

    Model& m_;
    StreetState& st_;
    RecordFile& in_;
    bool stop_ = false;      // the street file's own stop flag
    int count_s_ = 0;
    int count_n_ = 0;
    int k_ = 0;              // street element in hand
    char prev_tag_ = ' ';    // tag of the previous "S" or "W" record
    int prev_s_cell_ = 0;    // grid element of the previous "S" record
    int w_count_ = 1;        // the element's "W" counter
    int prev_dir_ = 0;       // direction of the element's previous "W" record
    float depx_ = 0.0f, widst_ = 0.0f;
    bool list_a_started_ = false, list_b_started_ = false;
    std::vector<long> s_lines_;  // line of each element's "S" record
};

void StreetReader::error(std::string_view text, std::string_view debug_text, long line, const std::string& what) {
    auto& chk = m_.input.check;
    chk.write(msg(text));
    const std::string where = std::string(FILE_NAME) + " LINE " + std::to_string(line) + ": " + what;
    chk.write(where_layout(), {Value(std::string_view(where))});
    if (chk.check_mode()) {
        chk.debug_record(DebugNote{1, STREET_CODE, debug_text, true});
    } else {
        stop_ = true;
    }
}

void StreetReader::list_entry_a(int cell) {
    auto& chk = m_.input.check;
    if (chk.check_mode()) {
        chk.write(list_a_header());
        chk.debug_record(DebugNote{cell, STREET_CODE,
                                   "Grid elements are defined more than once (STREET.DAT) for a street intersection "
                                   "within a grid element",
                                   true});
        return;
    }
    if (!list_a_started_) chk.write(list_a_header());
    list_a_started_ = true;
    chk.write(list_entry(), {int_value(cell)});
    stop_ = true;
    m_.input.STREET_DATA_ERROR = true;
}

void StreetReader::list_entry_b(int cell) {
    auto& chk = m_.input.check;
    if (chk.check_mode()) {
        chk.write(list_b_header());
        chk.debug_record(DebugNote{1, STREET_CODE,
                                   "General Error. Street elements (STREET.DAT) are missing line \"W\" in the "
                                   "STREET.DAT file",
                                   true});
        return;
    }
    if (!list_b_started_) chk.write(list_b_header());
    list_b_started_ = true;
    chk.write(list_entry(), {int_value(cell)});
    stop_ = true;
    m_.input.STREET_DATA_ERROR = true;
}

Flow StreetReader::count_records() {
    std::string tag;
    for (;;) {
        const IoResult r = read_tag(in_, tag);
        if (r.eof()) break;
        if (!r.ok()) return m_.input.check.read_error(r);
        if (tag == "N") ++count_n_;
        if (tag == "S") ++count_s_;
    }
    in_.rewind();
    st_.STREET_ELEMENT_COUNT = count_s_;
    st_.STREET_COUNT = count_n_;
    channel::ALLOCSTR(m_, count_s_);
    st_.STREET_RECORDS.clear();
    st_.STREET_RECORDS.reserve(static_cast<std::size_t>(count_s_) * 3 + static_cast<std::size_t>(count_n_));
    s_lines_.assign(static_cast<std::size_t>(count_s_) + 1, 0);
    return Flow::go_on;
}

Flow StreetReader::first_record() {
    int istrflo = 0;
    float strfno = 0.0f;
    const IoResult r = in_.read({st_.STRMAN, istrflo, strfno, depx_, widst_});
    if (r.eof() && r.item <= 1) {
        return record_error(m_, FILE_NAME, 1,
                            "THE FILE IS EMPTY: IT MUST BEGIN WITH STRMAN, ISTRFLO, STRFNO, DEPX AND WIDST", STREET_CODE,
                            Severity::stop_now);
    }
    if (auto f = required_record(m_, r, "the first record (STRMAN, ISTRFLO, STRFNO, DEPX, WIDST)"); f != Flow::go_on) {
        return f;
    }
    st_.ISTRFLO = istrflo;
    st_.STRFNO = strfno;
    st_.STR_FIRST_ISTRFLO = istrflo;
    st_.STR_DEPX = depx_;
    st_.STR_WIDST = widst_;
    if (st_.STRMAN < 0.0f || st_.STRMAN > 1.0f) {
        error("VARIABLE STRMAN IS LESS THAN 0 OR GREATER THAN 1",
              "General Error. Variable STRMAN is less than 0 or greater than 1", 1, "STRMAN = " + number(st_.STRMAN));
    }
    bool skip = false;
    if (istrflo != 0 && istrflo != 1) {
        error("VARIABLE ISTRFLO IS A SWITCH, USE ONLY 0 OR 1",
              "General Error. Variable ISTRFLO is a switch. Use only 0 or 1", 1, "ISTRFLO = " + std::to_string(istrflo));
        skip = !m_.input.check.check_mode();
    }
    if (!skip) {
        if (depx_ <= 0.0f) {
            error("VARIABLE DEPX MUST BE GREATER THAN 0", "General Error. Variable DEPX must be greater than 0", 1,
                  "DEPX = " + number(depx_));
        }
        if (widst_ <= 0.0f) {
            error("VARIABLE WIDST MUST BE GREATER THAN 0", "General Error. Variable WIDST must be greater than 0", 1,
                  "WIDST = " + number(widst_));
        }
    }
    echo(m_, STREET_BAC_UNIT, echo_first(),
         {Value(st_.STRMAN), int_value(istrflo), Value(st_.STRFNO), Value(depx_), Value(widst_)});
    return Flow::go_on;
}

Flow StreetReader::name_record(long line) {
    std::string tag, name;
    const IoResult r = in_.read({records::text(tag, 1), records::text(name, NAME_LENGTH)});
    if (r.eof() && r.item <= 1) return Flow::return_now;  // the end of the file
    if (!r.ok() && !r.eof()) return m_.input.check.read_error(r);
    echo(m_, STREET_BAC_UNIT, echo_name(), {Value(std::string_view(name))});
    if (tag == "S" || tag == "W") {
        // A street element where the name of a new street is expected (the
        // file lacks the street's "N" record): its data would be lost.
        error("A STREET MUST BEGIN WITH ITS NAME RECORD N", "General Error. A street must begin with its name record N",
              line, "RECORD \"" + tag + "\" STANDS WHERE THE NAME RECORD \"N\" OF A STREET IS EXPECTED");
    }
    StreetState::StreetRecord rec;
    rec.tag = 'N';
    rec.name = name;
    st_.STREET_RECORDS.push_back(rec);
    return Flow::go_on;
}

Flow StreetReader::s_record(long line) {
    std::string tag;
    int cell = 0;
    float curb = 0.0f, n = 0.0f, elev = 0.0f;
    const IoResult r = in_.read({records::text(tag, 1), cell, curb, n, elev});
    if (auto f = required_record(m_, r, "an S record (tag, IGRIDN, curb height, n, elevation)"); f != Flow::go_on) {
        return f;
    }
    echo(m_, STREET_BAC_UNIT, echo_s(),
         {Value(std::string_view(tag)), int_value(cell), Value(curb), Value(n), Value(elev)});
    ++k_;
    const int k = k_;
    if (k > st_.STREET_ELEMENT_COUNT) return Flow::go_on;  // cannot happen: the counting pass saw every "S"
    s_lines_[static_cast<std::size_t>(k)] = line;
    StreetState::StreetRecord rec;
    rec.tag = 'S';
    rec.cell_or_dir = cell;
    rec.curb = curb;
    rec.n = n;
    rec.elev = elev;
    rec.element = k;
    st_.STREET_RECORDS.push_back(rec);

    st_.STR_MANNING_N(k) = n <= 0.0f ? st_.STRMAN : n;
    st_.STR_MANNING_N_ORIG(k) = st_.STR_MANNING_N(k);
    const bool valid = in_grid(m_, cell);
    if (k != 1 && prev_tag_ == 'S') list_entry_b(prev_s_cell_);
    if (!valid) {
        // The record is reported and indexes no cell table.
        error("VARIABLE IGRIDN MUST BE GREATER THAN 0", "General Error. Variable IGRIDN must be greater than 0", line,
              "IGRIDN = " + std::to_string(cell) + " IS NOT A GRID ELEMENT (1 TO " +
                  std::to_string(m_.grid.GRID_ELEMENT_COUNT) + ")");
    } else {
        if (st_.STR_ELEMENT_OF_CELL(cell) > 0) list_entry_a(cell);
        st_.STR_ELEMENT_OF_CELL(cell) = k;
        st_.IGRIDN(k) = cell;
    }
    st_.STR_CURB_HEIGHT(k) = curb <= DEFAULT_LIMIT ? depx_ : curb;
    float e = elev;
    if (e <= DEFAULT_LIMIT && valid) {
        e = static_cast<float>(m_.grid.CELL_ELEV(cell) - static_cast<double>(st_.STR_CURB_HEIGHT(k)));
    }
    st_.STR_ELEV(k) = e;
    st_.STR_ELEV_ORIG(k) = e;
    st_.STR_SURFACE_AREA(k) = 0.0;
    for (int d = 1; d <= 8; ++d) {
        st_.STR_DIR_FLAG(k, d) = 0;
        st_.WIDR(k, d) = 0.0f;
    }
    w_count_ = 1;
    prev_dir_ = 0;
    prev_tag_ = 'S';
    prev_s_cell_ = cell;
    return Flow::go_on;
}

Flow StreetReader::w_record(long line) {
    std::string tag;
    int dir = 0;
    float width = 0.0f;
    const IoResult r = in_.read({records::text(tag, 1), dir, width});
    if (auto f = required_record(m_, r, "a W record (tag, ISTDIR, width)"); f != Flow::go_on) return f;
    echo(m_, STREET_BAC_UNIT, echo_w(), {Value(std::string_view(tag)), int_value(dir), Value(width)});
    const int k = k_;
    if (k < 1) {
        error("A W RECORD MUST FOLLOW THE S RECORD OF ITS STREET ELEMENT",
              "General Error. A W record must follow the S record of its street element", line,
              "W RECORD BEFORE THE FIRST S RECORD");
        return Flow::go_on;
    }
    StreetState::StreetRecord rec;
    rec.tag = 'W';
    rec.cell_or_dir = dir;
    rec.curb = width;
    st_.STREET_RECORDS.push_back(rec);
    prev_tag_ = 'W';
    if (dir < 1 || dir > 8) {
        error("VARIABLE ISTDIR MUST BE GREATER THAN 0 AND LESS THAN OR EQUAL TO 8",
              "General Error. Variable ISTDIR must be greater than 0 and less than or equal to 8", line,
              "ISTDIR = " + std::to_string(dir));
        return Flow::go_on;
    }
    st_.STR_DIR_FLAG(k, dir) = 1;
    float w = width == 0.0f ? widst_ : width;
    st_.WIDR(k, dir) = w;
    const float cs = m_.grid.CELL_SIZE;
    const float strip = dir <= 4 ? 0.5f * cs * w : 0.707f * cs * w;
    st_.STR_SURFACE_AREA(k) += static_cast<double>(strip);
    if (w_count_ >= 3 && prev_dir_ >= 1) {
        st_.STR_SURFACE_AREA(k) -= static_cast<double>(0.5f * w * st_.WIDR(k, prev_dir_));
    }
    ++w_count_;
    prev_dir_ = dir;
    if (w <= 0.0f) {
        error("VARIABLE WIDR MUST BE GREATER THAN 0", "General Error. Variable WIDR must be greater than 0", line,
              "WIDR = " + number(w));
    }
    return Flow::go_on;
}

Flow StreetReader::record_loop() {
    std::string tag;
    for (;;) {
        const Flow f = name_record(in_.next_line());
        if (f == Flow::return_now) return Flow::go_on;
        if (f != Flow::go_on) return f;
        for (;;) {
            const long line = in_.next_line();
            const IoResult t = read_tag(in_, tag);
            if (t.eof()) return Flow::go_on;
            if (!t.ok()) return m_.input.check.read_error(t);
            in_.backspace();
            Flow g = Flow::go_on;
            if (tag == "S") {
                g = s_record(line);
            } else if (tag == "W") {
                g = w_record(line);
            } else {
                break;
            }
            if (g != Flow::go_on) return g;
        }
    }
}

// The checks at the end of the file: the last element's missing "W" records,
// and every element whose water surface area is not positive (its inflow and
// rain would be divided by that area).
Flow StreetReader::end_of_file() {
    if (k_ >= 1 && prev_tag_ == 'S') list_entry_b(prev_s_cell_);
    for (int e = 1; e <= k_ && e <= st_.STREET_ELEMENT_COUNT; ++e) {
        if (st_.STR_SURFACE_AREA(e) > 0.0 || st_.IGRIDN(e) < 1) continue;
        error("THE WATER SURFACE AREA OF A STREET ELEMENT MUST BE GREATER THAN 0",
              "General Error. The water surface area of a street element must be greater than 0",
              s_lines_[static_cast<std::size_t>(e)],
              "STREET ELEMENT " + std::to_string(e) + " IN GRID ELEMENT " + std::to_string(st_.IGRIDN(e)) +
                  " HAS THE SURFACE AREA " + number(st_.STR_SURFACE_AREA(e)));
    }
    if (stop_) return Flow::status_1_end;
    channel::build_street_lists(m_);
    return Flow::go_on;
}

Flow StreetReader::read() {
    if (auto f = count_records(); f != Flow::go_on) return f;
    if (auto f = first_record(); f != Flow::go_on) return f;
    if (auto f = record_loop(); f != Flow::go_on) return f;
    return end_of_file();
}

}  // namespace

Flow read_street_file(Model& m) {
    auto& chk = m.input.check;
    chk.begin_file(FILE_NAME);
    m.channel.CHAN_CONVERGENCE_FILE_OPEN = 0;
    RecordFile* in = m.files.file(STREET_UNIT);
    if (in == nullptr) return Flow::go_on;  // missing: reported when the data files were opened
    StreetReader reader(m, *in);
    return reader.read();
}

void size_street_outflow_tables(Model& m) {
    if (m.control.STREET_SWITCH != 1) return;
    const int nodes = m.outflow.OUTFLOW_NODE_COUNT;
    const std::size_t n = nodes < 1 ? 0 : static_cast<std::size_t>(nodes);
    m.street.STR_OUTFLOW_VOLUME.assign(n, 0.0);
    if (m.control.ISED == 1) m.street.STR_OUTFLOW_SED_VOLUME.assign(n, 0.0);
}

}  // namespace rivula::input
