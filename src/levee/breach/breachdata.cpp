/*
 * Reads the breach file in several passes over one open unit and fills the breach tables. The
 * first passes echo the B1 record, count the B2 records and look for a G1 record; then B1 is read
 * again for its values, the global records are applied, and the locations and fragility curves
 * follow. Values that serve as defaults travel in g_, results go to the model's breach state. A
 * data error is remembered while reading goes on, so one run can report several bad records, but a
 * stopping result ends the work at once.
 */
#include "levee/breach/breachdata.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/directions.h"
#include "common/record_checks.h"
#include "common/record_values.h"
#include "levee/breach/breach_tables.h"
#include "model/model.h"

namespace rivula::levee::breach {

namespace {

using records::IoResult;
using records::Layout;
using records::RecordFile;
using records::Value;
using record_values::I;

constexpr std::string_view BREACH_FILE = "BREACH.DAT";
constexpr std::string_view BREACH_CODE = "100";
// A duration below this value counts as no duration; other negative values carry the duration with
// its sign turned.
constexpr float DURATION_NONE = -98.0f;
constexpr int PERMITTED_EQUATIONS[] = {1, 2, 3, 4, 7, 8, 10};

const Layout& echo_b1() { static const Layout l(R"(( 1X, "B1", I5, 3F10.3 ))"); return l; }
const Layout& echo_b2() { static const Layout l(R"(( 1X, "B2", I9, I6 ))"); return l; }
// Tag "G2" with 7 values gives the key "G27" and a format with 7F10.3. The returned reference
// holds only until another layout is added, because the vector may then move its elements, so use
// it at once as echo_values does.
const Layout& echo_reals(const char* tag, int count) {
    // one layout per tag and count, made on first use
    static std::vector<std::pair<std::string, Layout>> made;
    const std::string key = std::string(tag) + std::to_string(count);
    for (const auto& [k, l] : made) {
        if (k == key) return l;
    }
    made.emplace_back(key, Layout("( 1X, \"" + std::string(tag) + "\", " + std::to_string(count) + "F10.3 )"));
    return made.back().second;
}
const Layout& echo_f() { static const Layout l("( 1X, A3, 2F8.2 )"); return l; }

// A result that is neither go_on nor one of these is a data error that lets the reading continue.
bool breach_stops(Flow f) {
    return f == Flow::read_error_exit || f == Flow::data_error_exit || f == Flow::return_now ||
           f == Flow::end_of_program;
}

Flow breach_error(Model& m, long line, const std::string& what) {
    return record_error(m, BREACH_FILE, line, what, BREACH_CODE);
}

// std::to_string writes six decimals, so 0.250000 becomes 0.25 and 100.000000 becomes 100. The
// decimal point halts the stripping, which keeps the zeros of whole numbers.
std::string number_text(float v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The values are echoed as read, before defaults and unit conversion.
void echo_values(Model& m, const char* tag, std::span<const float> v) {
    if (auto* f = m.files.file(BREACH_BAC_UNIT)) {
        std::vector<Value> values;
        for (float x : v) values.emplace_back(x);
        f->write(echo_reals(tag, static_cast<int>(v.size())), std::span<const Value>(values));
    }
}

// The values are placed by position, so the member order of Material must match the columns of the
// G2, G3, D2 and D3 records.
Material material_of(const std::array<float, 7>& r) { return {r[0], r[1], r[2], r[3], r[4], r[5], r[6]}; }

class BreachReader {
public:
    BreachReader(Model& m, RecordFile& in) : m_(m), b_(m.levee.breach), in_(in) {}
    Flow run();

private:
    Flow first_record(bool prepare);
    Flow count_locations();
    bool find_global();
    Flow global_records();
    template <std::size_t N>
    Flow values(const char* tag, std::array<float, N>& v, const char* what);
    Flow check_material(long line, const Material& v, const char* which);
    Flow locations();
    Flow location(long line, int index);
    Flow location_records(long line, int l, int d, bool stored);
    Flow fragility_curves();
    // Reads the first characters of the next record and moves past it. A caller that wants the
    // values of that record must call backspace() before it reads again.
    IoResult peek(std::string& tag, std::size_t length) { tag.clear(); return in_.read({records::text(tag, length)}); }
    Flow read_failed(const IoResult& r, const char* what) { return required_in(m_, BREACH_FILE, r, what); }

    Model& m_;
    BreachState& b_;
    RecordFile& in_;
    GlobalRecords g_;
    bool metric_ = false;
};

// Runs twice, each time with the file rewound. The first pass (`prepare` false) echoes the record
// and settles the equation; the second puts the equation and the duration into g_ in the form the
// later steps use.
Flow BreachReader::first_record(bool prepare) {
    std::string tag;
    int equation = 0;
    const IoResult r = in_.read({records::text(tag, 2), equation, g_.width_depth_ratio, g_.weir_coef, g_.fail_duration});
    if (clean_end(r)) {
        return record_error(m_, BREACH_FILE, 1,
                            "THE FILE IS EMPTY: IT MUST BEGIN WITH THE B1 RECORD (EQUATION, WIDTH TO DEPTH RATIO, "
                            "WEIR COEFFICIENT, FAILURE DURATION)",
                            BREACH_CODE, Severity::stop_now);
    }
    if (auto f = read_failed(r, "the B1 record"); f != Flow::go_on) return f;
    if (!prepare) {
        echo(m_, BREACH_BAC_UNIT, echo_b1(),
             {I(equation), Value(g_.width_depth_ratio), Value(g_.weir_coef), Value(g_.fail_duration)});
        // Equation 0 selects number 8. A number not in the permitted list only sets the flag here
        // and does not stop the reading.
        b_.BREACH_SED_EQUATION = equation == 0 ? 8 : equation;
        const bool permitted = std::find(std::begin(PERMITTED_EQUATIONS), std::end(PERMITTED_EQUATIONS),
                                         b_.BREACH_SED_EQUATION) != std::end(PERMITTED_EQUATIONS);
        b_.BREACH_SED_EQUATION_INVALID = permitted ? 0 : 1;
        return Flow::go_on;
    }
    g_.equation = b_.BREACH_SED_EQUATION;
    // A negative duration also switches the arrival flag on: -5 gives the flag and a duration of
    // 5, while -99 gives the flag and a duration of 0.
    if (g_.fail_duration < 0.0f) {
        b_.BREACH_ARRIVAL_FLAG = 1;
        g_.fail_duration = g_.fail_duration < DURATION_NONE ? 0.0f : -g_.fail_duration;
    }
    return Flow::go_on;
}

// Reads to the end of the file, so the caller must rewind afterwards. The count sizes the location
// lists before the B2 records are read for their values.
Flow BreachReader::count_locations() {
    std::string tag;
    for (;;) {
        const IoResult t = peek(tag, 2);
        if (t.eof()) return Flow::go_on;
        if (!t.ok()) return read_error_in(m_, BREACH_FILE, t);
        if (tag == "B2") ++b_.BREACH_LOCATION_COUNT;
    }
}

// Leaves the file just after the G1 record, or at the point where reading ended, so run() rewinds
// before it goes on.
bool BreachReader::find_global() {
    in_.rewind();
    std::string tag;
    for (;;) {
        const IoResult t = peek(tag, 2);
        if (!t.ok()) return false;
        if (tag == "G1") return true;
    }
}

// Reads one record of a tag and N reals. The tag in the record is read past and not compared with
// `tag`, which serves the echo, so the caller must already stand at the right record.
template <std::size_t N>
Flow BreachReader::values(const char* tag, std::array<float, N>& v, const char* what) {
    std::string read_tag_text;
    std::vector<records::Item> items{records::text(read_tag_text, 2)};
    for (float& x : v) items.emplace_back(x);
    const IoResult r = in_.read(std::span<const records::Item>(items));
    if (auto f = read_failed(r, what); f != Flow::go_on) return f;
    echo_values(m_, tag, std::span<const float>(v.data(), v.size()));
    return Flow::go_on;
}

// A porosity outside [0, 1) leaves no solid to erode (or a negative one); a
// unit weight at or below 0 makes the slope-stability heights meaningless.
Flow BreachReader::check_material(long line, const Material& v, const char* which) {
    // Both checks run, so a material with a bad porosity and a bad unit weight gives two errors.
    Flow flow = Flow::go_on;
    if (v.porosity < 0.0f || v.porosity >= 1.0f) {
        flow = breach_error(m_, line,
                            std::string(which) + " POROSITY " + number_text(v.porosity) + " IS OUTSIDE 0 TO BELOW 1");
    }
    if (v.unit_weight <= 0.0f) {
        flow = breach_error(m_, line,
                            std::string(which) + " UNIT WEIGHT " + number_text(v.unit_weight) + " MUST BE ABOVE 0");
    }
    return flow;
}

// Expects the file to stand at G1, with G2, G3 and G4 right behind it. run() calls it straight
// after the B1 record, so the global records belong directly below B1.
Flow BreachReader::global_records() {
    std::array<float, 7> core{}, shell{};
    if (auto f = values("G1", g_.g1, "the G1 record"); f != Flow::go_on) return f;
    // The line number is taken before the read, because the check comes after later records have
    // been read and must still name this one.
    const long core_line = in_.next_line();
    if (auto f = values("G2", core, "the G2 record (core material)"); f != Flow::go_on) return f;
    const long shell_line = in_.next_line();
    if (auto f = values("G3", shell, "the G3 record (shell material)"); f != Flow::go_on) return f;
    if (auto f = values("G4", g_.g4, "the G4 record (grass and surface layer)"); f != Flow::go_on) return f;
    g_.shell = material_of(shell);
    g_.core = material_of(core);
    // The shell is prepared first because prepare_core takes it as an input. Both steps come
    // before the metric conversion and so work in the units of the file.
    prepare_shell(g_.shell, 0.25f);
    // The third G1 value decides whether the embankment has a core. Without one the core material
    // is neither prepared nor checked, and its values cannot raise an error.
    const bool core_side = has_core(g_.g1[2]);
    if (core_side) prepare_core(g_.core, g_.shell);
    if (metric_) {
        convert_material(g_.core);
        convert_material(g_.shell);
    }
    Flow flow = check_material(shell_line, g_.shell, "SHELL");
    if (core_side) {
        if (Flow f = check_material(core_line, g_.core, "CORE"); f != Flow::go_on) flow = f;
    }
    return flow;
}

// The D1 to D4 records of a location; stored in the side when `stored`.
Flow BreachReader::location_records(long line, int l, int d, bool stored) {
    std::array<float, 9> d1{};
    std::array<float, 7> d2{}, d3{};
    std::array<float, 8> d4{};
    if (auto f = values("D1", d1, "the D1 record"); f != Flow::go_on) return f;
    const long core_line = in_.next_line();
    if (auto f = values("D2", d2, "the D2 record (core material)"); f != Flow::go_on) return f;
    const long shell_line = in_.next_line();
    if (auto f = values("D3", d3, "the D3 record (shell material)"); f != Flow::go_on) return f;
    if (auto f = values("D4", d4, "the D4 record (grass, surface layer, duration)"); f != Flow::go_on) return f;
    // The four records have been read by now, so a location that is not stored still leaves the
    // file behind its D records. This return also keeps an invalid levee or direction from being
    // used as a table index.
    if (!stored) return Flow::go_on;
    (void)line;
    Material core = material_of(d2), shell = material_of(d3);
    b_.BREACH_SLOPE_UP(l, d) = d1[0];
    b_.BREACH_SLOPE_DOWN(l, d) = d1[1];
    b_.BREACH_CORE_SLOPE(l, d) = d1[2];
    b_.BREACH_CREST_WIDTH(l, d) = static_cast<double>(d1[3]);
    b_.BREACH_CREST_LENGTH(l, d) = d1[4];
    b_.BREACH_MAX_WIDTH(l, d) = d1[5];
    b_.BREACH_PIPE_ELEV(l, d) = d1[7];
    b_.BREACH_WEIR_COEF(l, d) = d1[8];
    b_.BREACH_WIDTH_DEPTH_RATIO(l, d) = d4[0];
    b_.BREACH_GRASS_LENGTH(l, d) = d4[1];
    // The small addition guards against truncation: a class held as 2.9999 becomes 3, not 2.
    b_.BREACH_GRASS_CLASS(l, d) = static_cast<int>(d4[2] + 0.001f);
    b_.BREACH_GRASS_MAX_VELOCITY(l, d) = d4[3];
    b_.BREACH_MAX_CONC(l, d) = d4[4];
    b_.BREACH_SURFACE_D50(l, d) = d4[5];
    b_.BREACH_SURFACE_GRADATION(l, d) = d4[6];
    b_.BREACH_FAIL_DURATION(l, d) = d4[7];
    prepare_shell(shell, 0.5f);
    b_.BREACH_CHANNEL_MANNING_N(l, d) = shell.manning_n;
    // A reference into the table, so the defaults below are written to the side itself. The order
    // is the location's own value, then the one from B1, then 3.05.
    float& weir = b_.BREACH_WEIR_COEF(l, d);
    if (weir < 0.01f) weir = g_.weir_coef;
    if (weir < 0.01f) weir = 3.05f;
    if (b_.BREACH_FAIL_DURATION(l, d) < 0.01f) b_.BREACH_FAIL_DURATION(l, d) = g_.fail_duration;
    const bool core_side = has_core(d1[2]);
    if (core_side) prepare_core(core, shell);
    // The pipe takes its roughness from the core and the open channel from the shell, in both
    // cases after the defaults have been filled in.
    b_.BREACH_PIPE_MANNING_N(l, d) = core.manning_n;
    if (metric_) {
        convert_material(core);
        convert_material(shell);
    }
    Flow flow = check_material(shell_line, shell, "SHELL");
    if (core_side) {
        if (Flow f = check_material(core_line, core, "CORE"); f != Flow::go_on) flow = f;
    }
    // The values above are stored for a side that is not set to fail as well, but completing the
    // side is left to those that are.
    if (m_.levee.LEVEE_FAIL_SIDE(l, d) == 1) complete_location_side(m_, l, d, core, shell, g_);
    return flow;
}

// A B2 record and, when the next record is a D1 record, its D records. A
// location that names no levee side is reported; its D records are read and
// passed over.
Flow BreachReader::location(long line, int index) {
    std::string tag;
    int grid = 0, dir = 0;
    if (auto f = read_failed(in_.read({records::text(tag, 2), grid, dir}), "the B2 record (grid element, direction)");
        f != Flow::go_on)
        return f;
    echo(m_, BREACH_BAC_UNIT, echo_b2(), {I(grid), I(dir)});
    b_.BREACH_LOC_GRID(index) = grid;
    b_.BREACH_LOC_DIR(index) = dir;
    Flow flow = Flow::go_on;
    // Stays 0 unless grid and direction are both valid, and so also tells location_records below
    // whether to store what it reads.
    int l = 0;
    // The grid test must come first, since the number is then used as an index into the levee
    // table.
    if (!in_grid(m_, grid) || m_.levee.BREACH_LEVEE_OF_CELL(grid) < 1) {
        flow = breach_error(m_, line, "BREACH LOCATION GRID ELEMENT " + std::to_string(grid) + " IS NO LEVEE ELEMENT");
    } else if (dir < 1 || dir > DIRECTION_COUNT) {
        flow = breach_error(m_, line, "BREACH LOCATION DIRECTION " + std::to_string(dir) +
                                          " IS NOT A FLOW DIRECTION (1 TO 8)");
    } else {
        l = m_.levee.BREACH_LEVEE_OF_CELL(grid);
        b_.BREACH_LEVEE_ACTIVE(l) = 1;
        b_.BREACH_SIDE_ACTIVE(l, dir) = 1;
    }
    if (breach_stops(flow)) return flow;
    const long next = in_.next_line();
    const IoResult t = peek(tag, 2);
    if (t.eof()) return flow;
    if (!t.ok()) return read_error_in(m_, BREACH_FILE, t);
    if (tag != "D1") return flow;
    // The peek has moved past the D1 record, so step back to read its values.
    in_.backspace();
    const Flow f = location_records(next, l, dir, l > 0);
    return f != Flow::go_on ? f : flow;
}

// Goes through the file again from the top and handles each B2 record it meets, with other records
// passed over. The lists are sized from the earlier count, and the index starts at 1.
Flow BreachReader::locations() {
    const auto n = static_cast<std::size_t>(b_.BREACH_LOCATION_COUNT);
    b_.BREACH_LOC_GRID.assign(n, 0);
    b_.BREACH_LOC_DIR.assign(n, 0);
    if (n == 0) return Flow::go_on;
    in_.rewind();
    std::string tag;
    Flow flow = Flow::go_on;
    int index = 0;
    for (;;) {
        const long line = in_.next_line();
        const IoResult t = peek(tag, 2);
        if (t.eof()) return flow;
        if (!t.ok()) return read_error_in(m_, BREACH_FILE, t);
        if (tag != "B2") continue;
        in_.backspace();
        const Flow f = location(line, ++index);
        if (breach_stops(f)) return f;
        // Remembers the error and goes on to the next location; a later good location does not
        // clear it.
        if (f != Flow::go_on) flow = f;
    }
}

// One curve as read: its code, and its points with their lines.
struct CurveRead {
    // x and y grow together, one entry for each accepted point, and y has already been converted
    // for a metric project.
    std::string code;
    std::vector<float> x, y;
};

// Collects the curves in vectors first, because the table width is known only after the longest
// curve has been read. The points of a curve must stand together: a change of code starts a new
// curve, even if that code occurred before.
Flow BreachReader::fragility_curves() {
    in_.rewind();
    std::vector<CurveRead> curves;
    std::string code;
    Flow flow = Flow::go_on;
    for (;;) {
        const long line = in_.next_line();
        const IoResult t = peek(code, 3);
        if (t.eof()) break;
        if (!t.ok()) return read_error_in(m_, BREACH_FILE, t);
        if (code.empty() || code[0] != 'F') continue;
        in_.backspace();
        float x = 0.0f, y = 0.0f;
        if (auto f = read_failed(in_.read({records::text(code, 3), x, y}), "an F record (code, abscissa, height)");
            f != Flow::go_on)
            return f;
        // Echoed before the check, so a rejected point still shows in the echo file.
        echo(m_, BREACH_BAC_UNIT, echo_f(), {Value(std::string_view(code)), Value(x), Value(y)});
        if (curves.empty() || curves.back().code != code) curves.push_back({code, {}, {}});
        CurveRead& c = curves.back();
        // Abscissae must rise strictly, so an equal value is refused too. A refused point is left
        // out and the next is compared with the last accepted one: 0.1, 0.3, 0.2, 0.4 gives one
        // error and keeps 0.1, 0.3, 0.4.
        if (!c.x.empty() && x <= c.x.back()) {
            flow = breach_error(m_, line, "FRAGILITY CURVE " + code + ": ABSCISSA " + number_text(x) +
                                              " IS NOT ABOVE THE PREVIOUS POINT'S " + number_text(c.x.back()));
            continue;
        }
        c.x.push_back(x);
        // Only the height is a length to convert; the abscissa is kept as read.
        c.y.push_back(metric_ ? y * SI_LENGTH : y);
    }
    // Starts at 1 so that the tables have a column even when there is no curve. Shorter curves are
    // padded with zeros, and FRAGILITY_POINTS tells how many entries count.
    std::size_t points = 1;
    for (const auto& c : curves) points = std::max(points, c.x.size());
    const auto n = curves.size();
    b_.FRAGILITY_CODE.assign(n);
    b_.FRAGILITY_POINTS.assign(n, 0);
    b_.FRAGILITY_X.assign(n, points, 0.0f);
    b_.FRAGILITY_Y.assign(n, points, 0.0f);
    for (std::size_t k = 0; k < n; ++k) {
        // The tables are indexed from 1, the vectors from 0.
        const long j = static_cast<long>(k) + 1;
        b_.FRAGILITY_CODE(j) = curves[k].code;
        b_.FRAGILITY_POINTS(j) = static_cast<int>(curves[k].x.size());
        for (std::size_t p = 0; p < curves[k].x.size(); ++p) {
            b_.FRAGILITY_X(j, static_cast<long>(p) + 1) = curves[k].x[p];
            b_.FRAGILITY_Y(j, static_cast<long>(p) + 1) = curves[k].y[p];
        }
    }
    // One refused point is enough to keep the curves from being applied.
    if (flow == Flow::go_on) apply_fragility_curves(m_);
    return flow;
}

// Sets the order of the passes. Each pass leaves the file at a different place, so the rewinds
// between them are part of the logic.
Flow BreachReader::run() {
    metric_ = m_.units.UNITS_SWITCH != 0;
    // The echo file must be open before first_record(false), which writes the first line to it.
    if (m_.control.IBACKUP == 1) m_.files.open(BREACH_BAC_UNIT, "BREACH.BAC", records::OpenMode::unknown);
    // The counters and flags are reset before the passes, which add to the count and set the
    // arrival flag without clearing it.
    b_.BREACH_WATER_UNIT_WEIGHT = 62.4f;
    b_.BREACH_GLOBAL_DATA = 0;
    b_.BREACH_SED_EQUATION_INVALID = 0;
    b_.BREACH_LOCATION_COUNT = 0;
    b_.BREACH_ARRIVAL_FLAG = 0;
    b_.BREACH_CORE_FRACTION = 0.0f;
    in_.rewind();
    if (auto f = first_record(false); f != Flow::go_on) return f;
    if (auto f = count_locations(); f != Flow::go_on) return f;
    b_.BREACH_GLOBAL_DATA = find_global() ? 1 : 0;
    in_.rewind();
    if (auto f = first_record(true); f != Flow::go_on) return f;
    Flow flow = Flow::go_on;
    if (b_.BREACH_GLOBAL_DATA == 1) {
        flow = global_records();
        if (breach_stops(flow)) return flow;
    }
    // The tables must have their size before the global and location steps write to them.
    allocate_breach_tables(m_);
    // The global values go in first, so that a location's own D records, read next, replace them
    // for its side.
    if (b_.BREACH_GLOBAL_DATA == 1) complete_global_sides(m_, g_);
    // `flow` is overwritten only by a new error, so an error from the global records survives
    // locations that read well.
    if (Flow f = locations(); f != Flow::go_on) {
        if (breach_stops(f)) return f;
        flow = f;
    }
    b_.BREACH_INITIAL_DEPTH = 0.5f;
    b_.BREACH_INITIALIZED.fill(0);
    b_.BREACH_Q_HISTORY.fill(0.0);
    if (b_.LEVEE_FRAGILITY_ON == 1) {
        if (Flow f = fragility_curves(); f != Flow::go_on) {
            if (breach_stops(f)) return f;
            flow = f;
        }
    }
    return flow;
}

}  // namespace

Flow BREACHDATA(Model& m) {
    RecordFile* in = m.files.file(BREACH_DAT_UNIT);
    if (in == nullptr) return m.input.check.missing_file(BREACH_FILE);
    BreachReader reader(m, *in);
    return reader.run();
}

}  // namespace rivula::levee::breach
