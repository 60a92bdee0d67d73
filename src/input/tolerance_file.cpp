// The tolerance file "TOLER.DAT": depth tolerance, depth-change tolerance,
// Courant numbers and the time-step acceleration, with their defaults, the echo
// copy "TOLER.BAC" that replaces the file, and the checks of TOL.
#include <vector>

#include "input/echo_check.h"
#include "input/inputd.h"
#include "input/rewrite.h"
#include "input/sections.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::OpenMode;
using records::Value;
using T = Threshold::Test;

constexpr int TOLER_BAC_UNIT = 29;

// Single-precision constants of the tolerance file.
constexpr float COURANT_DEFAULT = 0.6f;
constexpr float COURANT_MIN = 0.01f;          // a channel or street Courant number at or below it takes the default
constexpr float TIME_ACCEL_DEFAULT = 0.1f;
constexpr float TIME_ACCEL_MIN = 0.001f;      // at or below it takes the default
constexpr float DEPTH_CHANGE_LIMIT_VALUE = 0.2f;
constexpr float TOL_MAX = 3.281f;             // ft or m
constexpr float TOL_RAIN_GUIDE_ENGLISH = 0.05f;   // depression storage guide, ft
constexpr float TOL_RAIN_GUIDE_METRIC = 0.015f;   // m

// Echo lines and messages of the tolerance file.
struct Layouts {
    Layout record1{"( F8.4, F8.3 )"};
    Layout c1{R"(( 1X, "C", F7.3 ))"};
    Layout c2{R"(( 1X, "C", 2F7.3 ))"};
    Layout c3{R"(( 1X, "C", 3F7.3 ))"};
    Layout t{R"(( 1X, "T", F6.3 ))"};
    Layout tol{R"(( / 2X "VARIABLE TOL HAS AN INAPPROPRIATE VALUE" ))"};
    Layout rain{
        R"(( / 2X "WARNING: FOR RAINFALL THE TOL VARIABLE REPRESENTS DEPRESSION STORAGE, PLEASE REVIEW IF TOL = 0.05 FT OR 0.015 M WITH THE RAINFALL ABSTRACTION = INTERCEPTION + DEPRESSION STORAGE" / / ))"};
    Layout courant{R"(( / 2X "*** STOP *** A CHANNEL OR STREET COURANT NUMBER IS REQUIRED IN TOLER.DAT" ))"};
};

const Layouts& layout() {
    static const Layouts layouts;
    return layouts;
}

void echo(Model& m, std::vector<EchoLine>& lines, const Layout& layout, std::vector<Value> values,
          std::vector<EchoField> fields, bool tagged) {
    EchoLine line;
    line.text = layout.format(std::span<const Value>(values));
    line.tagged = tagged;
    line.fields = std::move(fields);
    if (auto* bac = m.files.file(TOLER_BAC_UNIT)) bac->write(line.text);
    lines.push_back(std::move(line));
}

}  // namespace

Flow read_tolerance_file(Model& m) {
    auto& chk = m.input.check;
    auto& c = m.control;
    std::vector<EchoLine> lines;

    // 1. File marker.
    m.input.STREET_DATA_ERROR = false;
    chk.begin_file("TOLER.DAT");
    auto* in = m.files.file(TOLER_UNIT);
    if (in == nullptr) {
        return chk.read_error(records::IoResult{records::Status::error, 0, 0, {}, "TOLER.DAT is not open"});
    }

    // 2. Defaults and the echo copy.
    c.COURANT_FP = COURANT_DEFAULT;
    c.CHAN_COURANT_NUMBER = COURANT_DEFAULT;
    c.STR_COURANT_NUMBER = COURANT_DEFAULT;
    c.TIME_ACCEL = static_cast<double>(TIME_ACCEL_DEFAULT);
    if (!open_reader_file(m, TOLER_BAC_UNIT, "TOLER.BAC", OpenMode::replace).ok()) {
        return chk.read_error(records::IoResult{records::Status::error, 0, 0, {}, "TOLER.BAC cannot be written"});
    }

    // 3. Record 1.
    if (auto f = required_record(m, in->read({c.TOL, c.DEPTH_CHANGE_TOL}), "record 1"); f != Flow::go_on) return f;
    const float rain_guide = m.units.metric() ? TOL_RAIN_GUIDE_METRIC : TOL_RAIN_GUIDE_ENGLISH;
    std::vector<Threshold> tol_tests{{T::at_most, 0.0f}, {T::above, TOL_MAX}};
    if (c.IRAIN == 1) tol_tests.push_back({T::above, rain_guide});
    echo(m, lines, layout().record1, {Value(c.TOL), Value(c.DEPTH_CHANGE_TOL)},
         {{"TOL", c.TOL, tol_tests}, {"DEPTH_CHANGE_TOL", c.DEPTH_CHANGE_TOL, {}}}, false);

    // 4. Record 2: the tag and the floodplain Courant number, then again with the
    // Courant numbers of the components that are on.
    std::string tag;
    if (auto f = required_record(m, in->read({records::text(tag, 1), c.COURANT_FP}), "record 2"); f != Flow::go_on)
        return f;
    const bool channel = c.ICHANNEL == 1;
    const bool street = c.STREET_SWITCH == 1;
    if (channel || street) {
        if (channel) c.CHAN_COURANT_NUMBER = 0.0f;
        if (street) c.STR_COURANT_NUMBER = 0.0f;
        in->backspace();
        records::IoResult r;
        if (channel && street) {
            r = in->read({records::text(tag, 1), c.COURANT_FP, c.CHAN_COURANT_NUMBER, c.STR_COURANT_NUMBER});
        } else if (channel) {
            r = in->read({records::text(tag, 1), c.COURANT_FP, c.CHAN_COURANT_NUMBER});
        } else {
            r = in->read({records::text(tag, 1), c.COURANT_FP, c.STR_COURANT_NUMBER});
        }
        if (!r.ok()) {
            // The Courant number of a component that is on is missing: report it
            // instead of going on silently with the default.
            if (auto f = chk.error(Severity::stop_after_checks, layout().courant, {},
                                   DebugNote{1, "400", "General Error. A channel or street Courant number is required in TOLER.DAT", true});
                f != Flow::go_on)
                return f;
        }
        if (channel && c.CHAN_COURANT_NUMBER <= COURANT_MIN) c.CHAN_COURANT_NUMBER = COURANT_DEFAULT;
        if (street && c.STR_COURANT_NUMBER <= COURANT_MIN) c.STR_COURANT_NUMBER = COURANT_DEFAULT;
    }
    const std::vector<Threshold> courant_tests{{T::at_most, COURANT_MIN}};
    if (channel && street) {
        echo(m, lines, layout().c3, {Value(c.COURANT_FP), Value(c.CHAN_COURANT_NUMBER), Value(c.STR_COURANT_NUMBER)},
             {{"COURANT_FP", c.COURANT_FP, {}},
              {"CHAN_COURANT_NUMBER", c.CHAN_COURANT_NUMBER, courant_tests},
              {"STR_COURANT_NUMBER", c.STR_COURANT_NUMBER, courant_tests}},
             true);
    } else if (channel) {
        echo(m, lines, layout().c2, {Value(c.COURANT_FP), Value(c.CHAN_COURANT_NUMBER)},
             {{"COURANT_FP", c.COURANT_FP, {}}, {"CHAN_COURANT_NUMBER", c.CHAN_COURANT_NUMBER, courant_tests}}, true);
    } else if (street) {
        echo(m, lines, layout().c2, {Value(c.COURANT_FP), Value(c.STR_COURANT_NUMBER)},
             {{"COURANT_FP", c.COURANT_FP, {}}, {"STR_COURANT_NUMBER", c.STR_COURANT_NUMBER, courant_tests}}, true);
    } else {
        // Also written for a channel or street switch other than 0 and 1, so the
        // rewritten file keeps its record 2.
        echo(m, lines, layout().c1, {Value(c.COURANT_FP)}, {{"COURANT_FP", c.COURANT_FP, {}}}, true);
    }

    // 5. Optional record 3, tagged "T" (upper case only).
    {
        std::string next;
        const auto r = in->read({records::text(next, 1)});
        if (r.ok() && next == "T") {
            in->backspace();
            if (auto f = required_record(m, in->read({records::text(tag, 1), c.TIME_ACCEL}), "record 3");
                f != Flow::go_on)
                return f;
            echo(m, lines, layout().t, {Value(c.TIME_ACCEL)},
                 {{"TIME_ACCEL", c.TIME_ACCEL, {{T::at_most, TIME_ACCEL_MIN}}}}, true);
        }
    }

    // 6. "TOLER.BAC" takes the place of "TOLER.DAT".
    if (auto f = rewrite_input_file(m, TOLER_UNIT, TOLER_BAC_UNIT, "TOLER.DAT", lines, "400"); f != Flow::go_on)
        return f;

    // 7. Derived values and the acceleration default.
    c.CHAN_DEPTH_TOL = c.DEPTH_CHANGE_TOL;
    c.DEPTH_CHANGE_LIMIT = DEPTH_CHANGE_LIMIT_VALUE;
    if (c.TIME_ACCEL <= static_cast<double>(TIME_ACCEL_MIN)) c.TIME_ACCEL = static_cast<double>(TIME_ACCEL_DEFAULT);

    // 8. The depth tolerance.
    if (c.TOL <= 0.0 || c.TOL > static_cast<double>(TOL_MAX)) {
        chk.step_back(1);
        if (auto f = chk.error(Severity::stop_after_checks, layout().tol, {},
                               DebugNote{1, "400", "General Error. Variable TOL has an inappropriate value", true});
            f != Flow::go_on)
            return f;
    }

    // 9. With rainfall TOL is the depression storage.
    if (c.IRAIN == 1 && c.TOL > static_cast<double>(rain_guide)) {
        chk.step_back(1);
        if (auto f = chk.error(Severity::warning, layout().rain, {},
                               DebugNote{1, "400",
                                         "General Error. FOR RAINFALL THE TOL VARIABLE REPRESENTS DEPRESSION STORAGE. "
                                         "PLEASE REVIEW IF TOL = 0.05 FT OR 0.015 M WITH THE RAINFALL ABSTRACTION = "
                                         "INTERCEPTION + DEPRESSION STORAGE",
                                         false});
            f != Flow::go_on)
            return f;
        if (!chk.check_mode()) m.input.warn(INPUT_REVIEW_WARNINGS);
    }
    return Flow::go_on;
}

}  // namespace rivula::input
