// The infiltration file "INFIL.DAT".
//
// Line 1 chooses the method: 1 Green-Ampt, 2 SCS curve number, 3 both, 4
// Horton. Global values give every cell its parameters; tagged records then
// override single cells ("F" Green-Ampt, "S" curve number, "H" Horton). The
// "R" records give the channel segments their bed conductivities (channels
// on); the channel-element "C" records are read with the channel set-up.
// Depths come in inches or mm and are stored in ft or m, conductivities come
// per hour and are stored per second. Every record read is echoed to
// "INFIL.BAC" (IBACKUP 1).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/record_values.h"
#include "common/units.h"
#include "input/record_checks.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::RecordFile;
using records::Value;

constexpr int INFIL_UNIT = 33;
constexpr int INFIL_BAC_UNIT = 43;
constexpr int INFIL_DEPTH_UNIT = 289;
constexpr std::string_view INFIL_FILE = "INFIL.DAT";
constexpr std::string_view INFIL_CODE = "700";

constexpr int METHOD_GREEN_AMPT = 1;
constexpr int METHOD_SCS = 2;
constexpr int METHOD_BOTH = 3;
constexpr int METHOD_HORTON = 4;

// Unit conversions (single precision where the file's values are).
constexpr float IN_PER_HR_PER_FT_PER_S = 43200.0f;   // in/hr to ft/s: divide
constexpr float MM_PER_HR_PER_M_PER_S = 3600000.0f;  // mm/hr to m/s: divide

// Thresholds compared with the file's single-precision values, in single precision.
constexpr float POROS_MIN = 0.01f;          // below it POROS is taken as 1.0
constexpr float POROS_MAX = 1.01f;          // above it: M3
constexpr float POROS_FULL = 0.99f;         // at or above it the deficit is not scaled by POROS
constexpr float SOIL_DEPTH_SWITCH_MIN = 0.01f;  // soil depth above it: infiltration stops at the soil depth
constexpr float SOIL_DEPTH_R_LONG = 0.001f;     // soil depth above it: "R" records carry three values
constexpr float RTIMPF_MIN = 0.0001f;
constexpr float PERVIOUS_MIN = 0.00001f;
constexpr float DEFICIT_MIN = 0.0001f;
constexpr float F_VALUE_MIN_ENGLISH = 0.000001f;
constexpr float F_VALUE_MIN_METRIC = 0.00001f;
constexpr float ABSTRACTION_MIN_ENGLISH = 0.001f;
constexpr float K_ADJUST_ADD_MIN = 0.01f;
constexpr float CN_ALL_MIN = 0.00001f;
constexpr float CN_RAISE_MIN = 0.001f;      // a curve number above it is raised to at least CN_MIN
constexpr float CN_RETENTION_MIN = 0.0001f; // a curve number above it gives the cell its retention
constexpr double CN_MIN = 25.0;
constexpr float SCS_INITIAL_ABSTRACTION_RATIO = 0.2f;  // initial abstraction = 0.2 S

constexpr std::size_t CHAN_SEGMENT_ROWS = 500;  // table size; more segments are taken as they come
constexpr int INPUT_STATUS_REVIEW = 26;

const Layout& layout_line1() { static const Layout l("( I9 )"); return l; }
const Layout& layout_line2() { static const Layout l("( 5F10.4 I5 )"); return l; }
const Layout& layout_line3() { static const Layout l("( 2F10.4 F8.3 )"); return l; }
const Layout& layout_r1() { static const Layout l(R"(( 1X "R" 1X F10.4 ))"); return l; }
const Layout& layout_r3() { static const Layout l(R"(( 1X "R" 1X F10.4 2F10.2 ))"); return l; }
const Layout& layout_scs() { static const Layout l("( 3F10.4 )"); return l; }
const Layout& layout_f7() { static const Layout l(R"(( 1X "F" 1X I9 5F10.3 F8.2 ))"); return l; }
const Layout& layout_f6() { static const Layout l(R"(( 1X "F" 1X I9 5F10.3 ))"); return l; }
const Layout& layout_s() { static const Layout l(R"(( 1X "S" I9 F10.2 ))"); return l; }
const Layout& layout_i() { static const Layout l(R"(( 1X "I" 1X 2F10.2 F10.4 ))"); return l; }
const Layout& layout_h() { static const Layout l(R"(( 1X "H" 1X I9 3F10.3 ))"); return l; }

const Layout& m1() {
    static const Layout l(
        R"(( / 2X "THE VARIABLE INFMETHOD LINE 1 IN THE INFIL.DAT IS EITHER MISSING OR NOT CORRECTLY ASSIGNED" / ))");
    return l;
}
const Layout& m2() {
    static const Layout l(
        R"(( / 2X "TO USE THE SCS CURVE NUMBER METHOD FOR INFILTRATION YOU MUST HAVE RAINFALL, IRAIN = 1 IN CONT.DAT AND THE RAIN.DAT FILE" ))");
    return l;
}
const Layout& m3() { static const Layout l(R"(( / 2X "VARIABLE POROS IS GREATER THAN 1" ))"); return l; }
const Layout& m4() { static const Layout l(R"(( / 2X "VARIABLE SATI OR SATF IS GREATER THAN 1" ))"); return l; }
const Layout& m5() {
    static const Layout l(
        R"(( / 2X "VARIABLE RTIMPF EXCEEDS 1.0. DO NOT ENTER AS A PERCENT BUT RATHER AS A FRACTION" ))");
    return l;
}
const Layout& m6() {
    static const Layout l(
        R"(( / 2X "WARNING: THE ABSTRACTION EXCEEDS THE TOTAL RAINFALL (IMPOSSIBLE) FOR AT LEAST ONE GRID ELEMENT AND MAY RESULT IN VOLUME CONSERVATION ERROR." / / / ))");
    return l;
}
const Layout& channel_off_message() {
    static const Layout l(
        R"m(( / 2X "CHANNEL INFILTRATION (CHAN_INFIL_SWITCH = 1 IN INFIL.DAT) NEEDS THE CHANNEL COMPONENT (ICHANNEL = 1 IN CONT.DAT)" ))m");
    return l;
}

using record_values::I;

// The values of the "F" records per cell, kept while the file is read.
struct FValues {
    std::vector<float> k;        // conductivity, in/hr or mm/hr
    std::vector<float> suction;  // inches or mm
    std::vector<float> deficit;  // moisture deficit
    explicit FValues(long n)
        : k(static_cast<std::size_t>(n) + 1, 0.0f),
          suction(static_cast<std::size_t>(n) + 1, 0.0f),
          deficit(static_cast<std::size_t>(n) + 1, 0.0f) {}
};

double deficit_of(float poros, float deficit) {
    return poros >= POROS_FULL ? static_cast<double>(deficit) : static_cast<double>(poros * deficit);
}

// Line 2, line 3 and the channel line of the Green-Ampt method.
Flow read_green_ampt_globals(Model& m, RecordFile& in) {
    auto& s = m.infil;
    auto& chk = m.input.check;
    const long n = std::max(m.grid.GRID_ELEMENT_COUNT, 0);
    const auto rows = static_cast<std::size_t>(n);

    s.INFIL_SOIL_DEPTH_ALL = 0.0f;
    s.INFIL_DEPTH_SWITCH = 0;
    if (auto f = open_output_file(m, INFIL_DEPTH_UNIT, "INFIL_DEPTH.OUT"); f != Flow::go_on) return f;

    if (auto f = required_record(m,
                                 in.read({s.INFIL_ABSTRACTION, s.SATI, s.SATF, s.POROS, s.INFIL_SOIL_DEPTH_ALL,
                                          s.CHAN_INFIL_SWITCH}),
                                 "line 2");
        f != Flow::go_on)
        return f;
    echo(m, INFIL_BAC_UNIT, layout_line2(),
         {Value(s.INFIL_ABSTRACTION), Value(s.SATI), Value(s.SATF), Value(s.POROS), Value(s.INFIL_SOIL_DEPTH_ALL),
          I(s.CHAN_INFIL_SWITCH)});

    if (s.POROS < POROS_MIN) s.POROS = 1.0f;
    if (s.POROS > POROS_MAX) {
        if (auto f = chk.error(Severity::stop_after_checks, m3(), {},
                               DebugNote{1, INFIL_CODE, "General Error. Variable POROS is greater than 1", true});
            f != Flow::go_on)
            return f;
    }
    if (s.INFIL_SOIL_DEPTH_ALL > SOIL_DEPTH_SWITCH_MIN) s.INFIL_DEPTH_SWITCH = 1;

    s.INFIL_CELL_ABSTRACTION.assign(rows, 0.0);
    s.INFIL_MOISTURE_DEFICIT.assign(rows, 0.0);
    s.INFIL_PERVIOUS_FRACTION.assign(rows, 1.0);
    s.RTIMPF.assign(rows, 0.0);
    s.SOIL_DEPTH.assign(rows, 0.0f);
    s.INFIL_STOP.assign(rows, 0);
    s.INFIL_DEPTH.assign(rows, 0.0);
    if (m.control.ICHANNEL == 1) {
        s.CHAN_SEG_INFIL_K.assign(CHAN_SEGMENT_ROWS, 0.0);
        s.CHAN_SEG_INFIL_K_FINAL.assign(CHAN_SEGMENT_ROWS, 0.0);
        s.CHAN_SEG_INFIL_FRONT_LIMIT.assign(CHAN_SEGMENT_ROWS, 0.0f);
    }

    if (s.SATI > 1.0f || s.SATF > 1.0f) {
        if (auto f = chk.error(Severity::stop_after_checks, m4(), {},
                               DebugNote{1, INFIL_CODE, "General Error. Variable SATI or SATF is greater than 1", true});
            f != Flow::go_on)
            return f;
    }
    // The channel "R" and "C" records need the channel tables.
    if (s.CHAN_INFIL_SWITCH == 1 && m.control.ICHANNEL != 1) {
        if (auto f = chk.error(Severity::stop_after_checks, channel_off_message(), {},
                               DebugNote{1, INFIL_CODE,
                                         "General Error. Channel infiltration (CHAN_INFIL_SWITCH = 1 in INFIL.DAT) "
                                         "needs the channel component (ICHANNEL = 1 in CONT.DAT)",
                                         true});
            f != Flow::go_on)
            return f;
    }

    if (auto f = required_record(m, in.read({s.INFIL_K_ALL, s.INFIL_SUCTION_ALL, s.INFIL_K_ADJUST}), "line 3");
        f != Flow::go_on)
        return f;
    echo(m, INFIL_BAC_UNIT, layout_line3(), {Value(s.INFIL_K_ALL), Value(s.INFIL_SUCTION_ALL), Value(s.INFIL_K_ADJUST)});

    // The optional channel line: one conductivity for every channel element.
    if (s.CHAN_INFIL_SWITCH == 1) {
        s.CHAN_INFIL_K_ALL = 0.0f;
        s.CHAN_SEG_INFIL_FRONT_LIMIT.fill(0.0f);
        std::string tag;
        if (read_tag(in, tag).ok()) {
            in.backspace();
            if (tag != "F" && tag != "R") {
                float value = 0.0f;
                if (in.read({value}).ok()) {
                    s.CHAN_INFIL_K_ALL = value;
                    echo(m, INFIL_BAC_UNIT, layout_r1(), {Value(value)});
                }
            }
        }
    }
    return Flow::go_on;
}

// "R" segment records, then the unbroken run of "F" records, then the cells.
Flow read_green_ampt_cells(Model& m, RecordFile& in) {
    auto& s = m.infil;
    auto& chk = m.input.check;
    const long n = std::max(m.grid.GRID_ELEMENT_COUNT, 0);
    const bool metric = m.units.metric();

    // Every cell takes the global values.
    {
        const double cap = s.INFIL_ABSTRACTION / (metric ? 1000.0 : 12.0);
        const float k = s.INFIL_K_ALL / (metric ? MM_PER_HR_PER_M_PER_S : IN_PER_HR_PER_FT_PER_S);
        const float suction = s.INFIL_SUCTION_ALL / (metric ? MM_PER_METRE : INCHES_PER_FOOT);
        m.rain.RAIN_INTERCEPT_CAP.fill(cap);
        s.INFIL_K.fill(static_cast<double>(k));
        s.INFIL_SUCTION.fill(static_cast<double>(suction));
        s.INFIL_MOISTURE_DEFICIT.fill(deficit_of(s.POROS, s.SATF - s.SATI));
        s.SOIL_DEPTH.fill(s.INFIL_SOIL_DEPTH_ALL);
        s.INFIL_PERVIOUS_FRACTION.fill(1.0);
        s.RTIMPF.fill(0.0);
        s.INFIL_CELL_ABSTRACTION.fill(0.0);
        s.INFIL_DEPTH.fill(0.0);
        s.INFIL_STOP.fill(0);
    }
    FValues fv(n);

    // "R" records: the n-th belongs to channel segment n. Other records are
    // passed over; the first "F" record ends them.
    if (s.CHAN_INFIL_SWITCH == 1) {
        const bool long_form = s.INFIL_SOIL_DEPTH_ALL > SOIL_DEPTH_R_LONG;
        const bool tables = !s.CHAN_SEG_INFIL_K.empty();
        int count = 0;
        for (;;) {
            std::string tag;
            if (!read_tag(in, tag).ok()) break;
            if (tag == "F") {
                in.backspace();
                break;
            }
            if (tag != "R") continue;
            in.backspace();
            double k = 0.0;
            double k_final = 0.0;
            float front = 0.0f;
            const IoResult res = long_form ? in.read({records::text(tag, 1), k, k_final, front})
                                           : in.read({records::text(tag, 1), k});
            if (auto f = required_record(m, res, "an R record"); f != Flow::go_on) return f;
            if (long_form) {
                echo(m, INFIL_BAC_UNIT, layout_r3(), {Value(k), Value(k_final), Value(front)});
            } else {
                echo(m, INFIL_BAC_UNIT, layout_r1(), {Value(k)});
            }
            ++count;
            if (!tables) continue;  // reported: no channel component
            if (static_cast<std::size_t>(count) > s.CHAN_SEG_INFIL_K.size()) {
                const auto rows = s.CHAN_SEG_INFIL_K.size() * 2;
                s.CHAN_SEG_INFIL_K.resize(rows, 0.0);
                s.CHAN_SEG_INFIL_K_FINAL.resize(rows, 0.0);
                s.CHAN_SEG_INFIL_FRONT_LIMIT.resize(rows, 0.0f);
            }
            s.CHAN_SEG_INFIL_K(count) = k;
            if (long_form) {
                s.CHAN_SEG_INFIL_K_FINAL(count) = k_final;
                s.CHAN_SEG_INFIL_FRONT_LIMIT(count) = front;
            }
        }
        s.CHAN_SEG_INFIL_COUNT = count;
    }

    // "F" records: one unbroken run.
    int f_count = 0;
    for (;;) {
        const long line = in.next_line();
        std::string tag;
        if (!read_tag(in, tag).ok()) break;
        if (tag != "F") {
            in.backspace();
            break;
        }
        in.backspace();
        ++f_count;
        int cell = 0;
        float k = 0.0f;
        float suction = 0.0f;
        float deficit = 0.0f;
        double abstraction = 0.0;
        double rtimpf = 0.0;
        float soil_depth = 0.0f;
        bool with_depth = s.INFIL_DEPTH_SWITCH == 1;
        IoResult res;
        if (with_depth) {
            res = in.read({records::text(tag, 1), cell, k, suction, deficit, abstraction, rtimpf, soil_depth});
            // A record of six values: the soil depth was sought on the next
            // record (or past the end of the file). Read the record again
            // without it. A failure among the first six values is a read error.
            constexpr int SOIL_DEPTH_ITEM = 8;
            if (!res.ok() && res.item == SOIL_DEPTH_ITEM) {
                go_back_to_line(in, line);
                with_depth = false;
            }
        }
        if (!with_depth) res = in.read({records::text(tag, 1), cell, k, suction, deficit, abstraction, rtimpf});
        if (auto f = required_record(m, res, "an F record"); f != Flow::go_on) return f;
        if (with_depth) {
            echo(m, INFIL_BAC_UNIT, layout_f7(),
                 {I(cell), Value(k), Value(suction), Value(deficit), Value(abstraction), Value(rtimpf), Value(soil_depth)});
        } else {
            echo(m, INFIL_BAC_UNIT, layout_f6(),
                 {I(cell), Value(k), Value(suction), Value(deficit), Value(abstraction), Value(rtimpf)});
        }
        Flow f = Flow::go_on;
        if (!cell_in_grid(m, cell, INFIL_FILE, line, INFIL_CODE, f)) {
            if (f != Flow::go_on) return f;
            continue;
        }
        const auto c = static_cast<std::size_t>(cell);
        fv.k[c] = k;
        fv.suction[c] = suction;
        fv.deficit[c] = deficit;
        s.INFIL_CELL_ABSTRACTION(cell) = abstraction;
        s.RTIMPF(cell) = rtimpf;
        if (with_depth) s.SOIL_DEPTH(cell) = soil_depth;
    }
    if (f_count < 1) return Flow::go_on;

    // Once any "F" record exists, every cell takes its "F" values (a cell
    // without one keeps the global conductivity, suction and deficit, but its
    // abstraction capacity becomes 0).
    const float value_min = metric ? F_VALUE_MIN_METRIC : F_VALUE_MIN_ENGLISH;
    const float k_divisor = metric ? MM_PER_HR_PER_M_PER_S : IN_PER_HR_PER_FT_PER_S;
    const float length_divisor = metric ? MM_PER_METRE : INCHES_PER_FOOT;
    const float a = s.INFIL_K_ADJUST;
    const float a_size = std::fabs(a);
    bool abstraction_warned = false;
    for (long i = 1; i <= n; ++i) {
        const auto c = static_cast<std::size_t>(i);
        if (s.RTIMPF(i) > static_cast<double>(RTIMPF_MIN)) s.INFIL_PERVIOUS_FRACTION(i) = 1.0 - s.RTIMPF(i);
        if (s.RTIMPF(i) > 1.0) {
            if (auto f = chk.error(Severity::stop_after_checks, m5(), {},
                                   DebugNote{i, INFIL_CODE,
                                             "Variable RTIMPF exceeds 1.0. do not enter as a percent but rather as a "
                                             "fraction",
                                             true});
                f != Flow::go_on)
                return f;
        }
        if (m.control.IRAIN == 1 && m.rain.RAINCELL_SWITCH == 0 && !abstraction_warned &&
            s.INFIL_CELL_ABSTRACTION(i) > m.rain.RTT) {
            if (auto f = chk.error(Severity::warning, m6(), {},
                                   DebugNote{i, INFIL_CODE,
                                             "Abstraction exceeds the total rainfall (impossible) for at least one "
                                             "grid element and may result in volume conservation error",
                                             true});
                f != Flow::go_on)
                return f;
            if (!chk.check_mode()) {
                m.input.warn(INPUT_STATUS_REVIEW);
                abstraction_warned = true;
            }
        }
        if (s.INFIL_PERVIOUS_FRACTION(i) < static_cast<double>(PERVIOUS_MIN)) {
            fv.deficit[c] = 0.0f;
            s.INFIL_MOISTURE_DEFICIT(i) = 0.0;
        }
        if (fv.deficit[c] > DEFICIT_MIN) s.INFIL_MOISTURE_DEFICIT(i) = deficit_of(s.POROS, fv.deficit[c]);
        if (fv.k[c] > value_min) s.INFIL_K(i) = static_cast<double>(fv.k[c] / k_divisor);
        if (fv.suction[c] > value_min) s.INFIL_SUCTION(i) = static_cast<double>(fv.suction[c] / length_divisor);
        if (!metric && s.INFIL_CELL_ABSTRACTION(i) <= static_cast<double>(ABSTRACTION_MIN_ENGLISH)) {
            s.INFIL_CELL_ABSTRACTION(i) = 0.0;
        }
        m.rain.RAIN_INTERCEPT_CAP(i) = s.INFIL_CELL_ABSTRACTION(i) / static_cast<double>(length_divisor);
        // Conductivity adjustment: a small adjustment is added to the converted
        // conductivity as it stands, a large one scales it.
        if (a_size > K_ADJUST_ADD_MIN && a_size < 1.0f) {
            s.INFIL_K(i) += static_cast<double>(a);
        } else if (a_size > 1.0f) {
            s.INFIL_K(i) *= static_cast<double>(a > 1.0f ? a : a + 2.0f);
        }
    }
    return Flow::go_on;
}

// The SCS line has been read; every cell takes the global curve number, the
// "S" records (anywhere in the file) override single cells.
Flow read_scs_cells(Model& m, RecordFile& in) {
    auto& s = m.infil;
    const long n = std::max(m.grid.GRID_ELEMENT_COUNT, 0);
    const auto rows = static_cast<std::size_t>(n);
    const bool metric = m.units.metric();

    s.INFIL_ABSTRACTION = std::max(s.SCS_ABSTRACTION, s.INFIL_ABSTRACTION);
    s.SCS_CN.assign(rows, 0.0);
    s.INFIL_RAIN_CUM.assign(rows, 0.0);
    s.INFIL_SCS_RATIO.assign(rows, 0.0);
    m.rain.RAIN_INTERCEPT_CAP.fill(0.0);
    if (s.INFIL_ABSTRACTION > 0.0) m.rain.RAIN_INTERCEPT_CAP.fill(s.INFIL_ABSTRACTION / (metric ? 1000.0 : 12.0));
    // Potential retention S in feet, in both unit systems.
    if (s.SCS_CN_ALL > static_cast<double>(CN_ALL_MIN)) s.INFIL_RAIN_CUM.fill((1000.0 / s.SCS_CN_ALL - 10.0) / 12.0);

    in.rewind();
    for (;;) {
        const long line = in.next_line();
        std::string tag;
        if (!read_tag(in, tag).ok()) break;
        if (tag != "S") continue;
        in.backspace();
        int cell = 0;
        double cn = 0.0;
        if (auto f = required_record(m, in.read({records::text(tag, 1), cell, cn}), "an S record"); f != Flow::go_on)
            return f;
        echo(m, INFIL_BAC_UNIT, layout_s(), {I(cell), Value(cn)});
        Flow f = Flow::go_on;
        if (!cell_in_grid(m, cell, INFIL_FILE, line, INFIL_CODE, f)) {
            if (f != Flow::go_on) return f;
            continue;
        }
        if (cn > static_cast<double>(CN_RAISE_MIN)) cn = std::max(cn, CN_MIN);
        s.SCS_CN(cell) = cn;
        if (cn > static_cast<double>(CN_RETENTION_MIN)) s.INFIL_RAIN_CUM(cell) = (1000.0 / cn - 10.0) / 12.0;
    }

    // Interception capacity: at least the initial abstraction 0.2 S. S is in
    // feet; in metric projects it is converted to metres here, once, before it
    // meets the capacity in metres.
    for (long i = 1; i <= n; ++i) {
        const auto initial = static_cast<float>(static_cast<double>(SCS_INITIAL_ABSTRACTION_RATIO) * s.INFIL_RAIN_CUM(i));
        double ia = static_cast<double>(initial);
        if (metric) ia /= static_cast<double>(FEET_PER_METRE);
        m.rain.RAIN_INTERCEPT_CAP(i) = std::max(m.rain.RAIN_INTERCEPT_CAP(i), ia);
    }
    return Flow::go_on;
}

// The Horton "I" record (global values) and the "H" records of single cells.
Flow read_horton(Model& m, RecordFile& in) {
    auto& s = m.infil;
    const long n = std::max(m.grid.GRID_ELEMENT_COUNT, 0);
    const auto rows = static_cast<std::size_t>(n);
    s.HORTON_F0.assign(rows, 0.0);
    s.HORTON_FC.assign(rows, 0.0);
    s.HORTON_DECAY.assign(rows, 0.0);
    s.HORTON_T0.assign(rows, 0.0);
    s.HORTON_F0_ALL = 0.0;
    s.HORTON_FC_ALL = 0.0;
    s.HORTON_DECAY_ALL = 0.0;

    std::string tag;
    if (!read_tag(in, tag).ok()) return Flow::go_on;
    in.backspace();
    if (tag == "I") {
        if (auto f = required_record(m, in.read({records::text(tag, 1), s.HORTON_F0_ALL, s.HORTON_FC_ALL,
                                                  s.HORTON_DECAY_ALL}),
                                     "the I record");
            f != Flow::go_on)
            return f;
        echo(m, INFIL_BAC_UNIT, layout_i(), {Value(s.HORTON_F0_ALL), Value(s.HORTON_FC_ALL), Value(s.HORTON_DECAY_ALL)});
    }
    s.HORTON_F0.fill(s.HORTON_F0_ALL);
    s.HORTON_FC.fill(s.HORTON_FC_ALL);
    s.HORTON_DECAY.fill(s.HORTON_DECAY_ALL);

    for (;;) {
        const long line = in.next_line();
        if (!read_tag(in, tag).ok()) break;
        if (tag != "H") continue;
        in.backspace();
        int cell = 0;
        double f0 = 0.0;
        double fc = 0.0;
        double decay = 0.0;
        if (auto f = required_record(m, in.read({records::text(tag, 1), cell, f0, fc, decay}), "an H record");
            f != Flow::go_on)
            return f;
        echo(m, INFIL_BAC_UNIT, layout_h(), {I(cell), Value(f0), Value(fc), Value(decay)});
        Flow f = Flow::go_on;
        if (!cell_in_grid(m, cell, INFIL_FILE, line, INFIL_CODE, f)) {
            if (f != Flow::go_on) return f;
            continue;
        }
        s.HORTON_F0(cell) = f0;
        s.HORTON_FC(cell) = fc;
        s.HORTON_DECAY(cell) = decay;
    }
    return Flow::go_on;
}

}  // namespace

Flow read_infiltration_file(Model& m) {
    auto& s = m.infil;
    auto& chk = m.input.check;
    RecordFile* in = m.files.file(INFIL_UNIT);
    if (in == nullptr) return Flow::go_on;  // missing: reported when the data files were opened
    chk.begin_file(INFIL_FILE);

    // Line 1: the method (a line that cannot be read leaves no valid method).
    s.INFMETHOD = 0;
    if (!in->read({s.INFMETHOD}).ok()) s.INFMETHOD = 0;
    echo(m, INFIL_BAC_UNIT, layout_line1(), {I(s.INFMETHOD)});
    if (s.INFMETHOD < METHOD_GREEN_AMPT || s.INFMETHOD > METHOD_HORTON) {
        // In the check mode no method block runs.
        return chk.error(Severity::stop_with_status_1_outside_check_mode, m1(), {},
                         DebugNote{1, INFIL_CODE,
                                   "General Error. Variable INFMETHOD line 1 in the INFIL.DAT is either missing or not "
                                   "correctly assigned",
                                   true});
    }
    const bool green_ampt = s.INFMETHOD == METHOD_GREEN_AMPT || s.INFMETHOD == METHOD_BOTH;
    const bool scs = s.INFMETHOD == METHOD_SCS || s.INFMETHOD == METHOD_BOTH;
    if (scs && m.control.IRAIN == 0) {
        if (auto f = chk.error(Severity::stop_with_status_1_outside_check_mode, m2(), {},
                               DebugNote{1, INFIL_CODE,
                                         "General Error. To use the SCS CURVE NUMBER method for infiltration you must "
                                         "have rainfall. IRAIN = 1 in CONT.DAT and the RAIN.DAT file",
                                         true});
            f != Flow::go_on)
            return f;
    }

    if (green_ampt) {
        if (auto f = read_green_ampt_globals(m, *in); f != Flow::go_on) return f;
    }
    if (scs) {
        if (auto f = required_record(m, in->read({s.SCS_CN_ALL, s.SCS_ABSTRACTION}), "the SCS line");
            f != Flow::go_on)
            return f;
        echo(m, INFIL_BAC_UNIT, layout_scs(), {Value(s.SCS_CN_ALL), Value(s.SCS_ABSTRACTION)});
    }
    if (green_ampt) {
        if (auto f = read_green_ampt_cells(m, *in); f != Flow::go_on) return f;
    }
    if (scs) {
        if (auto f = read_scs_cells(m, *in); f != Flow::go_on) return f;
    }
    if (s.INFMETHOD == METHOD_HORTON) return read_horton(m, *in);
    return Flow::go_on;
}

}  // namespace rivula::input
