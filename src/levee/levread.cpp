/*
 * Reads LEVEE.DAT twice: a first pass counts the L and F records, the tables are allocated, and a
 * second pass fills them from the same records. LEVREAD finds the open file and hands it to a
 * Reader, whose members carry the crest raise, the levee element in hand and the failure element
 * in hand from one record to the next. After the levee block, failure switch 1 leads to the F and
 * W records and switch 2 to the breach model with BREACH.DAT. A data error ends the reading only
 * when its result is one that stops() names, so one run can list several; the final test point
 * gives the overall result.
 */
#include "levee/levread.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/directions.h"
#include "common/record_checks.h"
#include "common/record_values.h"
#include "levee/breach/breach_tables.h"
#include "levee/breach/breachdata.h"
#include "levee/breach_reports.h"
#include "levee/levee_tables.h"
#include "model/model.h"

namespace rivula::levee {

namespace {

using records::IoResult;
using records::Item;
using records::Layout;
using records::RecordFile;
using records::Value;

constexpr int LEVEE_UNIT = 57;
constexpr int LEVEE_BAC_UNIT = 58;
constexpr std::string_view FILE_NAME = "LEVEE.DAT";
constexpr std::string_view CODE = "100";
// Stored as the widest breach when a W record gives less than 0.01, so a zero there means no
// limit.
constexpr float NO_WIDTH_LIMIT = 1.0e9f;
// Also the threshold for the breach base of a single failure element: a base of 0.01 or less
// counts as not given.
constexpr float SMALL_VALUE = 0.01f;
constexpr float CREST_DEPTH_MIN = 0.11f;  // a failure value below it fails the side just under its crest
constexpr float CREST_FAIL_OFFSET = 0.01f;
// A negative duration below this value means no duration; other negative durations lose their sign
// in apply().
constexpr float DURATION_NONE = -98.0f;

using record_values::I;

// Each layout is a function-local static, so it is built at its first use and then shared by all
// later records.
const Layout& echo_first() { static const Layout l("( F8.2, I9 )"); return l; }
const Layout& echo_element() { static const Layout l("( 1X, A1, 1X, I9 )"); return l; }
const Layout& echo_side() { static const Layout l("( 1X, A1, 1X, I5, F10.2 )"); return l; }
const Layout& echo_failure() { static const Layout l("( 1X, A1, 1X, I5, 6F10.2 )"); return l; }
const Layout& repeated_message() {
    static const Layout l(
        R"L(( / 2X "THE LEVEE ELEMENT " I9 " IS REPEATED IN THE LEVEE.DAT FILE.  EACH LEVEE ELEMENT SHOULD ONLY BE LISTED ONCE." ))L");
    return l;
}

// The W values last read, kept from one W record to the next.
struct FailureValues {
    // 0 until a W record has been read; apply() then leaves a single failure element alone.
    int dir = 0;
    float elevation = 0.0f, duration = 0.0f, base = 0.0f, max_width = 0.0f, vrate = 0.0f, hrate = 0.0f;
};

// A record tag that is a lower-case form of one of the file's tags.
bool lower_case_tag(const std::string& tag) {
    // Other unknown tags raise no error in count_records; they merely end the levee block. A
    // lower-case l or d ends it too, so upper-case L and D records after it are reported as well.
    return tag == "l" || tag == "d" || tag == "f" || tag == "w" || tag == "c" || tag == "p";
}

// True when the reader must stop at once.
bool stops(Flow f) {
    // A result outside these four lets the loops carry on to the next record even though an error
    // was reported.
    return f == Flow::read_error_exit || f == Flow::data_error_exit || f == Flow::return_now ||
           f == Flow::end_of_program;
}

Flow data_error(Model& m, long line, const std::string& what) { return record_error(m, FILE_NAME, line, what, CODE); }

std::string tag_text(const std::string& tag) { return "\"" + records::printable(tag) + "\""; }

// The normalised failure switch: -1 and -2 become 1 and 2, -5 and below 0;
// -3 and -4 stay (no failure mode runs with them).
int normalised_switch(int s) {
    if (s >= 0) return s;
    if (s == -1 || s == -2) return -s;
    if (s <= -5) return 0;
    // Only -3 and -4 get here. Being negative, they fail the tests for a positive switch, for 1
    // and for 2, so no side is marked as able to fail and no failure records are read.
    return s;
}

// A repeated levee element: reported; by the display mode it ends the reading
// (0), stops the run before the time loop (2) or is only listed.
void report_repeated(Model& m, int element) {
    m.input.check.write(repeated_message(), {I(element)});
    if (m.control.LGPLOT == 0) {
        m.input.INPUT_STATUS = INPUT_FATAL;
    } else if (m.control.LGPLOT == 2 && m.input.INPUT_STATUS != INPUT_FATAL) {
        // A fatal status set earlier is kept, since this milder one must not replace it. Nothing
        // is returned, so the caller still stores the repeated element.
        m.input.INPUT_STATUS = INPUT_DATA_ERROR;
    }
}

// Holds references, so the model and the file must outlive it. Use one object for one reading:
// run() resets the counters in the levee state but not element_, which must start at 0.
class Reader {
public:
    Reader(Model& m, RecordFile& in) : m_(m), lv_(m.levee), in_(in) {}

    Flow run();

private:
    Flow first_record();
    Flow count_records();
    Flow levee_block();
    Flow element_line(int& element, const char* what);
    Flow element_record(long line);
    Flow side_record(long line);
    Flow failure_data();
    Flow failure_element(long line);
    Flow breach_model();
    Flow fragility_codes(bool& fragility, std::string& code, float& value);
    Flow fragility_records();
    void breach_model_settings();
    void apply(const FailureValues& w);
    float failure_elevation(float e, float crest, bool all_sides) const;

    Model& m_;
    LeveeState& lv_;
    RecordFile& in_;
    // Added to each crest elevation as side_record stores it.
    float raise_ = 0.0f;
    int element_ = 0;       // running levee element of the block
    // The sign is kept: a negative element makes apply() treat every levee side instead of the
    // sides of one element.
    int fail_element_ = 0;  // F element in hand (0: none that applies)
    // Nine entries let directions 1 to 8 index it directly; entry 0 is unused.
    std::array<bool, 9> seen_{};  // directions of the element's D records so far
    float K_ = 10.0f;       // failure values above it are elevations, below it depths under the crest
};

Flow Reader::first_record() {
    int switch_read = 0;
    const IoResult r = in_.read({raise_, switch_read});
    // End of file by the first value is reported as an empty file and stops at once. A record that
    // lacks only the switch goes on to required_record.
    if (r.eof() && r.item <= 1) {
        return record_error(m_, FILE_NAME, 1,
                            "THE FILE IS EMPTY: IT MUST BEGIN WITH THE CREST RAISE AND THE FAILURE SWITCH", CODE,
                            Severity::stop_now);
    }
    if (auto f = required_record(m_, r, "the first record (crest raise and failure switch)"); f != Flow::go_on) return f;
    // The switch is echoed before it is normalised: a -1 in the file is echoed as -1 but stored as
    // 1.
    echo(m_, LEVEE_BAC_UNIT, echo_first(), {Value(raise_), I(switch_read)});
    lv_.LEVEE_FAILURE_SWITCH = normalised_switch(switch_read);
    return Flow::go_on;
}

// Counts the L records (and, with a positive failure switch, the F records);
// L records after the levee block, D records before any L record and
// lower-case tags are data errors.
Flow Reader::count_records() {
    // Turns false at the first tag other than L or D and stays false, because levee_block stops
    // reading at that same record.
    bool in_block = true;
    bool element_seen = false;
    Flow flow = Flow::go_on;
    std::string tag;
    for (;;) {
        // Taken before the tag is read, as reading moves the file on to the next record.
        const long line = in_.next_line();
        const IoResult t = read_tag(in_, tag);
        if (t.eof()) break;
        if (!t.ok()) return m_.input.check.read_error(t);
        if (tag == "L") {
            ++lv_.LEVEE_COUNT;
            element_seen = true;
            if (!in_block) flow = data_error(m_, line, "L RECORD AFTER THE LEVEE BLOCK (THE L AND D RECORDS COME FIRST)");
        } else if (tag == "D") {
            if (in_block && !element_seen) flow = data_error(m_, line, "D RECORD BEFORE ANY L RECORD");
            if (!in_block) flow = data_error(m_, line, "D RECORD AFTER THE LEVEE BLOCK (THE L AND D RECORDS COME FIRST)");
        } else {
            in_block = false;
            // Counts F records of either sign. For a negative one, apply() later replaces this
            // single count by the number of sides.
            if (tag == "F" && lv_.LEVEE_FAILURE_SWITCH > 0) ++lv_.LEVEE_FAIL_COUNT;
            if (lower_case_tag(tag)) {
                flow = data_error(m_, line, "RECORD TAG " + tag_text(tag) + " MUST BE AN UPPER-CASE LETTER");
            }
        }
        if (stops(flow)) return flow;
    }
    in_.rewind();
    float raise = 0.0f;
    int ignored = 0;
    // Read again only to step past it, so that levee_block starts at the second record; the raise
    // and switch are already stored.
    if (auto f = required_record(m_, in_.read({raise, ignored}), "the first record"); f != Flow::go_on) return f;
    // Reported data errors are not passed on here: run() ends on anything but go_on at this point,
    // and the remaining records would then go unread.
    return Flow::go_on;
}

// An L or F record (tag and grid element), echoed as read.
Flow Reader::element_line(int& element, const char* what) {
    std::string tag;
    if (auto f = required_record(m_, in_.read({records::text(tag, 1), element}), what); f != Flow::go_on) return f;
    // Echoed before the grid element is checked, so a rejected record still appears in the echo.
    echo(m_, LEVEE_BAC_UNIT, echo_element(), {Value(std::string_view(tag)), I(element)});
    return Flow::go_on;
}

Flow Reader::element_record(long line) {
    int grid = 0;
    if (auto f = element_line(grid, "an L record (tag and grid element)"); f != Flow::go_on) return f;
    // Advanced before the grid check, so a rejected element keeps its place in the tables.
    // side_record finds no grid element there and passes over its D records instead of giving them
    // to the previous element.
    ++element_;
    seen_.fill(false);
    // The sign is only a flag: -25 stores grid element 25 and asks for its overtopping report.
    // Widening before labs avoids overflow at the lowest int where long is wider.
    const long cell = std::labs(static_cast<long>(grid));
    if (!in_grid(m_, cell)) {
        return data_error(m_, line,
                          "LEVEE ELEMENT " + std::to_string(grid) + " IS OUTSIDE THE GRID (1 TO " +
                              std::to_string(m_.grid.GRID_ELEMENT_COUNT) + ")");
    }
    // Compares with all earlier elements and reports each match, so a third listing of an element
    // is reported twice.
    for (int k = 1; k < element_; ++k) {
        if (lv_.LEVEE_GRID(k) == cell) report_repeated(m_, grid);
    }
    lv_.LEVEE_GRID(element_) = static_cast<int>(cell);
    if (grid < 0) {
        ++lv_.LEVEE_OVERTOP_REPORT_COUNT;
        lv_.LEVEE_OVERTOP_REPORT(element_) = 1;
    }
    // For a repeated element the cell ends up pointing to its last entry.
    lv_.LEVEE_OF_CELL(cell) = element_;
    if (lv_.LEVEE_FAILURE_SWITCH > 0) lv_.BREACH_LEVEE_OF_CELL(cell) = element_;
    return Flow::go_on;
}

Flow Reader::side_record(long line) {
    std::string tag;
    int dir = 0;
    float crest = 0.0f;
    if (auto f = required_record(m_, in_.read({records::text(tag, 1), dir, crest}),
                                 "a D record (tag, direction and crest elevation)");
        f != Flow::go_on)
        return f;
    echo(m_, LEVEE_BAC_UNIT, echo_side(), {Value(std::string_view(tag)), I(dir), Value(crest)});
    if (dir < 1 || dir > DIRECTION_COUNT) {
        return data_error(m_, line, "DIRECTION " + std::to_string(dir) + " IS NOT A FLOW DIRECTION (1 TO 8)");
    }
    const int l = element_;
    if (l < 1 || lv_.LEVEE_GRID(l) < 1) return Flow::go_on;  // its L record was reported
    // A repeated direction is only a warning: the values below are written again and the later
    // record wins.
    if (seen_[static_cast<std::size_t>(dir)]) {
        static const Layout warning(R"L(( / 2X A ))L");
        const std::string text = std::string(FILE_NAME) + " LINE " + std::to_string(line) + ": DIRECTION " +
                                 std::to_string(dir) + " OF LEVEE ELEMENT " + std::to_string(lv_.LEVEE_GRID(l)) +
                                 " IS REPEATED: THE LATER CREST ELEVATION IS USED";
        m_.input.check.write(warning, {Value(std::string_view(text))});
    }
    seen_[static_cast<std::size_t>(dir)] = true;
    // With a raise of 0.5, a crest given as 12.0 is stored as 12.5. Failure depths are later
    // measured from this raised crest.
    lv_.LEVEE_CREST_ELEV(l, dir) = crest + raise_;
    // The ground elevation is the default breach base; a W record with a usable base replaces it,
    // so this must come first.
    lv_.LEVEE_BREACH_BASE_ELEV(l, dir) = static_cast<float>(m_.grid.CELL_ELEV(lv_.LEVEE_GRID(l)));
    lv_.LEVEE_SIDE(l, dir) = 1;
    // Marks each side that has a D record, whether or not an F record names its element.
    if (lv_.LEVEE_FAILURE_SWITCH > 0) lv_.LEVEE_FAIL_SIDE(l, dir) = 1;
    return Flow::go_on;
}

// The L and D records, up to the first record of another tag.
Flow Reader::levee_block() {
    std::string tag;
    for (;;) {
        const long line = in_.next_line();
        const IoResult t = read_tag(in_, tag);
        if (t.eof()) return Flow::go_on;
        if (!t.ok()) return m_.input.check.read_error(t);
        if (tag != "L" && tag != "D") {
            // Puts the record back, since the failure or fragility reader must see it as its first
            // record.
            in_.backspace();
            return Flow::go_on;
        }
        // Only the tag has been read so far; the full record is read again from its start.
        in_.backspace();
        // Keeps element_ within the count that was known when the tables were allocated.
        if (tag == "L" && element_ >= lv_.LEVEE_COUNT) return Flow::go_on;
        const Flow f = tag == "L" ? element_record(line) : side_record(line);
        if (stops(f)) return f;
    }
}

// A failure value as an elevation: just under the crest, a depth under the
// crest, or an elevation as it stands. For every side of every element
// (negative F element) a negative value is a depth under the crest as well.
float Reader::failure_elevation(float e, float crest, bool all_sides) const {
    // With a crest of 100, -3 gives 97 here, while for a single failure element it gives 99.99. A
    // value of 0 gives 99.99 in both cases.
    if (all_sides) {
        if (e > -CREST_DEPTH_MIN && e < CREST_DEPTH_MIN) return crest - CREST_FAIL_OFFSET;
        if (e <= -CREST_DEPTH_MIN) return crest + e;
    } else if (e < CREST_DEPTH_MIN) {
        return crest - CREST_FAIL_OFFSET;
    }
    // With K_ at 10 and a crest of 100, 3 gives 97 and 95 stays 95. K_ itself still counts as a
    // depth, so an elevation at or below it cannot be entered as such.
    if (e <= K_) return crest - e;
    return e;
}

void Reader::apply(const FailureValues& read) {
    // Changes are made on a copy because failure_data may apply the same values again and needs
    // them as read.
    FailureValues w = read;
    if (w.max_width < SMALL_VALUE) w.max_width = NO_WIDTH_LIMIT;
    if (w.duration < 0.0f) {
        m_.output.ARRIVAL_FROM_FAILURE = 1;
        lv_.ARRIVAL_FROM_BREACH = 1;
        // -2.5 becomes a duration of 2.5 and -99 becomes 0. In both cases the sign has already
        // switched arrival timing to the failure.
        w.duration = w.duration < DURATION_NONE ? 0.0f : -w.duration;
    }
    const int units = m_.units.UNITS_SWITCH;
    // With any other units value the width already in the table is left alone.
    const bool start_width_known = units == 0 || units == 1;
    const double start_width = units == 0 ? 1.0 : 0.3;
    if (fail_element_ > 0) {
        const int d = w.dir;
        if (d < 1 || d > DIRECTION_COUNT) return;  // no W record yet, or reported
        // Runs to the end without stopping at a match, so repeated entries of one grid element all
        // get the same data.
        for (int l = 1; l <= lv_.LEVEE_COUNT; ++l) {
            if (lv_.LEVEE_GRID(l) != fail_element_) continue;
            // Each breach is known by the element where it started, so a side set up here begins
            // under its own grid element.
            lv_.LEVEE_FAIL_GRID(l) = fail_element_;
            lv_.LEVEE_FAIL_DIR(l, d) = d;
            lv_.LEVEE_BREACH_ELEV(l, d) =
                static_cast<double>(failure_elevation(w.elevation, lv_.LEVEE_CREST_ELEV(l, d), false));
            lv_.LEVEE_FAIL_DURATION(l, d) = w.duration;
            lv_.LEVEE_FAIL_VRATE(l, d) = w.vrate;
            lv_.LEVEE_FAIL_HRATE(l, d) = w.hrate;
            // A second copy of the horizontal rate as read, kept beside the working one.
            lv_.LEVEE_FAIL_HRATE_INPUT(l, d) = w.hrate;
            if (w.base > SMALL_VALUE) lv_.LEVEE_BREACH_BASE_ELEV(l, d) = w.base;
            if (w.max_width > SMALL_VALUE) lv_.LEVEE_BREACH_MAX_WIDTH(l, d) = w.max_width;
            if (start_width_known) lv_.LEVEE_BREACH_WIDTH(l, d) = start_width;
            // Follows the width assignment because the flow width starts equal to the breach
            // width.
            lv_.LEVEE_BREACH_FLOW_WIDTH(l, d) = lv_.LEVEE_BREACH_WIDTH(l, d);
        }
        return;
    }
    // No F record yet, or the last one was rejected; what is left below is the negative element.
    if (fail_element_ == 0) return;
    for (int l = 1; l <= lv_.LEVEE_COUNT; ++l) {
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            if (lv_.LEVEE_SIDE(l, d) != 1) continue;
            ++lv_.LEVEE_FAIL_COUNT;
            lv_.LEVEE_FAIL_DIR(l, d) = d;
            lv_.LEVEE_BREACH_ELEV(l, d) =
                static_cast<double>(failure_elevation(w.elevation, lv_.LEVEE_CREST_ELEV(l, d), true));
            lv_.LEVEE_FAIL_DURATION(l, d) = w.duration;
            lv_.LEVEE_FAIL_VRATE(l, d) = w.vrate;
            lv_.LEVEE_FAIL_HRATE(l, d) = w.hrate;
            if (w.base > 0.0f) lv_.LEVEE_BREACH_BASE_ELEV(l, d) = w.base;
            if (start_width_known) lv_.LEVEE_BREACH_WIDTH(l, d) = start_width;
        }
    }
    // Takes off the F record itself, counted in the first pass. One F record over 6 sides gives 1
    // + 6 - 1 = 6.
    --lv_.LEVEE_FAIL_COUNT;
}

Flow Reader::failure_element(long line) {
    int element = 0;
    if (auto f = element_line(element, "an F record (tag and grid element)"); f != Flow::go_on) return f;
    // Cleared before the checks, so W records that follow a rejected F record apply to nothing.
    fail_element_ = 0;
    const long cell = std::labs(static_cast<long>(element));
    if (!in_grid(m_, cell)) {
        return data_error(m_, line,
                          "FAILURE ELEMENT " + std::to_string(element) + " IS OUTSIDE THE GRID (1 TO " +
                              std::to_string(m_.grid.GRID_ELEMENT_COUNT) + ")");
    }
    // A negative element stands for every side, so its number need only lie in the grid and not be
    // a levee element.
    if (element > 0 && lv_.LEVEE_OF_CELL(cell) == 0) {
        return data_error(m_, line, "FAILURE ELEMENT " + std::to_string(element) + " IS NO LEVEE ELEMENT");
    }
    fail_element_ = element;
    lv_.LEVEE_FAIL_ELEMENT = element;
    return Flow::go_on;
}

// The F and W records of prescribed failure; records of other tags are passed
// over and apply the W values last read once more.
Flow Reader::failure_data() {
    FailureValues w;
    std::string tag;
    for (;;) {
        const long line = in_.next_line();
        const IoResult t = read_tag(in_, tag);
        if (t.eof()) return Flow::go_on;
        if (!t.ok()) return m_.input.check.read_error(t);
        if (tag == "F") {
            in_.backspace();
            if (const Flow f = failure_element(line); stops(f)) return f;
        } else if (tag == "W") {
            in_.backspace();
            // Starts from the last values, and w is replaced only after a complete read, so a
            // failed read cannot leave it half changed.
            FailureValues r = w;
            const IoResult res = in_.read({records::text(tag, 1), r.dir, r.elevation, r.duration, r.base,
                                           r.max_width, r.vrate, r.hrate});
            if (res.eof()) return Flow::go_on;
            if (!res.ok()) return m_.input.check.read_error(res);
            w = r;
            echo(m_, LEVEE_BAC_UNIT, echo_failure(),
                 {Value(std::string_view(tag)), I(w.dir), Value(w.elevation), Value(w.duration), Value(w.base),
                  Value(w.max_width), Value(w.vrate), Value(w.hrate)});
            // The direction matters only for a single element. After a bad one, w still holds it,
            // and apply() ignores it if another record triggers a repeat.
            if (fail_element_ > 0 && (w.dir < 1 || w.dir > DIRECTION_COUNT)) {
                if (const Flow f = data_error(m_, line,
                                              "DIRECTION " + std::to_string(w.dir) +
                                                  " IS NOT A FLOW DIRECTION (1 TO 8)");
                    stops(f))
                    return f;
                continue;
            }
            apply(w);
        } else {
            apply(w);
        }
    }
}

// The C record (fragility code and value of every levee element), when it is
// the next record.
Flow Reader::fragility_codes(bool& fragility, std::string& code, float& value) {
    std::string tag;
    const IoResult t = read_tag(in_, tag);
    if (t.eof()) return Flow::go_on;
    if (!t.ok()) return m_.input.check.read_error(t);
    // The record is not put back: P records are read only after a C record, so nothing later in
    // this reader needs it.
    if (tag != "C") return Flow::go_on;
    in_.backspace();
    if (auto f = required_record(m_, in_.read({records::text(tag, 1), records::text(code, 3), value}),
                                 "the C record (tag, fragility code and value)");
        f != Flow::go_on)
        return f;
    static const Layout echo_c("( 1X, A1, 1X, A3, F8.2 )");
    echo(m_, LEVEE_BAC_UNIT, echo_c, {Value(std::string_view(tag)), Value(std::string_view(code)), Value(value)});
    fragility = true;
    return Flow::go_on;
}

// The P records after a C record: every remaining record gives one levee
// element its own fragility code and value.
Flow Reader::fragility_records() {
    std::string tag;
    const IoResult t = read_tag(in_, tag);
    if (!t.ok()) return t.eof() ? Flow::go_on : m_.input.check.read_error(t);
    if (tag != "P") return Flow::go_on;
    in_.backspace();
    // Keeps the last data error to return at the end of the file, while the valid records around
    // it are still applied.
    Flow flow = Flow::go_on;
    for (;;) {
        const long line = in_.next_line();
        int grid = 0;
        std::string code;
        float value = 0.0f;
        // Only the first tag was tested; from here each record is read in the P layout whatever
        // its tag.
        const IoResult r = in_.read({records::text(tag, 1), grid, records::text(code, 3), value});
        if (r.eof()) return flow;
        if (!r.ok()) return m_.input.check.read_error(r);
        // The grid test comes first because the number is then used as a table index; zero and
        // negative numbers end up as no levee element.
        const int l = in_grid(m_, grid) ? lv_.LEVEE_OF_CELL(grid) : 0;
        if (l < 1) {
            flow = data_error(m_, line, "P RECORD GRID ELEMENT " + std::to_string(grid) + " IS NO LEVEE ELEMENT");
            if (stops(flow)) return flow;
            continue;
        }
        lv_.breach.LEVEE_FRAGILITY_CODE(l) = code;
        lv_.breach.LEVEE_FRAGILITY_VALUE(l) = value;
    }
}

// What the breach data leave to the levee reader: the reservoir fill level,
// the last levee element, flood timing from the first breach, one grain size.
void Reader::breach_model_settings() {
    const auto& b = lv_.breach;
    if (m_.inflow.RESERVOIR_WSE_FROM_LEVEE == 1) {
        // Finds the highest ground elevation among elements with a failing side that has breach
        // data. Starting at 0 means the result is never negative, and it is 0 when no side
        // qualifies.
        double top = 0.0;
        for (int l = 1; l <= lv_.LEVEE_COUNT; ++l) {
            for (int d = 1; d <= DIRECTION_COUNT; ++d) {
                const bool data = b.BREACH_GLOBAL_DATA == 1 || b.BREACH_SIDE_ACTIVE(l, d) == 1;
                if (lv_.LEVEE_FAIL_SIDE(l, d) == 1 && data) top = std::max(top, m_.grid.CELL_ELEV(lv_.LEVEE_GRID(l)));
            }
        }
        m_.reservoir.RESERVOIR_LEVEE_ELEV = top;
    }
    // Becomes 0 when there are no levees, which also avoids indexing the table with 0.
    lv_.breach.LEVEE_CURRENT_GRID = lv_.LEVEE_COUNT > 0 ? lv_.LEVEE_GRID(lv_.LEVEE_COUNT) : 0;
    if (b.BREACH_ARRIVAL_FLAG == 1) lv_.ARRIVAL_FROM_BREACH = 1;
    m_.sediment.SED_SIZE_FRACTION_SWITCH = 0;
}

// The erosion breach model: fragility codes, "BREACH.DAT", and the transport
// equation check (only the equations that carry a breach's single grain size).
Flow Reader::breach_model() {
    bool fragility = false;
    std::string code;
    float value = 0.0f;
    if (auto f = fragility_codes(fragility, code, value); stops(f)) return f;
    // Comes before the P records, so that an element's own fragility code and value have the last
    // word.
    breach::set_up_breach_model(m_, fragility, code, value);
    if (fragility) {
        if (auto f = fragility_records(); stops(f)) return f;
    }
    // Opened only if it is not open already.
    if (!m_.files.is_open(breach::BREACH_DAT_UNIT) &&
        !m_.files.open(breach::BREACH_DAT_UNIT, "BREACH.DAT", records::OpenMode::existing).ok()) {
        return data_error(m_, 0, "THE BREACH MODEL (FAILURE SWITCH 2) NEEDS THE FILE BREACH.DAT, WHICH IS MISSING");
    }
    bool missing = false;
    std::string why;
    if (!open_breach_rows(m_, missing, why)) {
        if (missing) return m_.input.check.missing_file("BREACH.TMP", CODE);
        return data_error(m_, 0, "THE BREACH MODEL CANNOT WRITE BREACH.TMP: " + why);
    }
    Flow flow = breach::BREACHDATA(m_);
    // Names LEVEE.DAT as the current data file again before any return, so later checks do not run
    // under the name of BREACH.DAT.
    m_.input.check.CURRENT_DATA_FILE = std::string(FILE_NAME);
    if (stops(flow)) return flow;
    if (lv_.breach.BREACH_SED_EQUATION_INVALID == 1) {
        static const Layout invalid(
            R"L(( / 2X "*** ERROR IN THE BREACH.DAT FILE  " / / 2X "ONLY SEDIMENT TRANSPORT EQUATIONS ZELLER-FULLERTON, YANGS, ENGELUND-HANSEN, ACKERS-WHITE, MPM-WOO, MPM-SMART, AND PARKER-KLINGEMAN-MCLEAN" / 2X "CAN BE USED IN A DAM OR LEVEE BREACH SIMULATION" ))L");
        // Stops the run only after the checks, so the settings below are normally still made.
        flow = m_.input.check.error(Severity::stop_after_checks, invalid, {},
                                    DebugNote{1, CODE, "General Error. BREACH.DAT: transport equation not permitted",
                                              true});
    }
    breach_model_settings();
    return flow;
}

Flow Reader::run() {
    const bool metric = m_.units.UNITS_SWITCH != 0;
    lv_.LEVEE_WEIR_TABLE_HEAD = metric ? 0.33f : 1.0f;
    lv_.LEVEE_DROWNED_HEAD = metric ? 1.0f : 3.0f;
    lv_.LEVEE_SUBMERGED_HEAD = metric ? 1.0f : 3.0f;
    // Must be set before the W records are applied; 3.05 m matches the 10 ft used otherwise.
    K_ = metric ? 3.05f : 10.0f;
    if (auto f = first_record(); f != Flow::go_on) return f;
    // The counters are raised by increments in the passes below, so they must start from zero at
    // each reading.
    lv_.LEVEE_COUNT = 0;
    lv_.LEVEE_FAIL_COUNT = 0;
    lv_.LEVEE_OVERTOPPED = 0;
    lv_.LEVOVERTOPMAX_STARTED = 0;
    lv_.LEVOVERTOP_STARTED = 0;
    lv_.LEVEE_OVERTOP_REPORT_COUNT = 0;
    if (auto f = count_records(); f != Flow::go_on) return f;
    // Needs the counts of the first pass and must precede levee_block, which writes straight into
    // the tables.
    allocate_levee_tables(m_);
    if (auto f = levee_block(); stops(f)) return f;
    // Without any F record there is nothing to apply, and records of other tags are left unread.
    if (lv_.LEVEE_FAILURE_SWITCH == 1 && lv_.LEVEE_FAIL_COUNT > 0) {
        if (auto f = failure_data(); stops(f)) return f;
    }
    if (lv_.LEVEE_FAILURE_SWITCH == 2) {
        if (auto f = breach_model(); stops(f)) return f;
    }
    // Runs once all crest, base and failure values are in place; the test point then decides from
    // the errors gathered so far.
    check_levees(m_);
    return m_.input.check.test_point();
}

}  // namespace

Flow LEVREAD(Model& m) {
    RecordFile* in = m.files.file(LEVEE_UNIT);
    if (in == nullptr) return Flow::go_on;  // missing: reported when the data files were opened
    m.input.check.CURRENT_DATA_FILE = std::string(FILE_NAME);
    // The reading must start at the first record, wherever the file was left.
    in->rewind();
    Reader reader(m, *in);
    return reader.run();
}

}  // namespace rivula::levee
