// The control file "CONT.DAT": record 1 for the driver, records 2 to 9 for the
// reader, the echo copy "CONT.BAC" that replaces the file, the output files the
// control values call for, and the checks of the control values.
#include <cmath>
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

// read_control_file opens this unit, echo writes to it through the file table, and step 18 hands
// it to rewrite_input_file, so the three must agree on the number.
constexpr int CONT_BAC_UNIT = 40;

// Plot tables hold at most this many points (a tiny GRAPTIM would otherwise ask for
// an unbounded allocation); the hydrograph plot stops adding points when full.
constexpr long DISPLAY_PLOT_MAX_POINTS = 2'000'000;

// The layouts fix the width and decimals of the text that later replaces "CONT.DAT", so they limit
// the precision the file keeps. Records 2 and 3 share seven integer fields, of which record 2
// fills five. The floodway flag matters for record 5 alone, where it adds a field for ENCROACH. A
// record number outside 1 to 8 gets the layout of record 9.
const Layout& echo_layout(int record, bool floodway = false) {
    static const Layout r1(R"(( 2F8.3, 3I5, 5X, "RIVULA Model - Build No. 20.07.22" ))");
    static const Layout r2("( 7I5 )");
    static const Layout r4("( 3I5 )");
    static const Layout r5("( F7.3, F6.2, 3F7.3, F6.3 )");
    static const Layout r5f("( F7.3, F6.2, 3F7.3, F6.3, F6.2 )");
    static const Layout r6("( I9, 2X, F12.2 )");
    static const Layout r7("( I9 )");
    static const Layout r8("( I5, F10.2 )");
    static const Layout r9("( F6.2 )");
    switch (record) {
        case 1: return r1;
        case 2: case 3: return r2;
        case 4: return r4;
        case 5: return floodway ? r5f : r5;
        case 6: return r6;
        case 7: return r7;
        case 8: return r8;
        default: return r9;
    }
}

// Messages of the control file, each with its layout.
struct Messages {
    Layout modflow{
        R"(( / 2X "IF THE MODFLOW SWITCH = 1, INFIL SWITCH HAS TO BE ON (CONT.DAT) AND ENTER INFILTRATION PARAMETERS" ))"};
    Layout encroach{
        R"(( / 2X "IF THE FLOODWAY SWITCH = 1, SET ENCROACH TO A VALUE GREATER THAN ZERO IN CONT.DAT" ))"};
    Layout noprtc{R"(( / 2X "VARIABLE NOPRTC IS A SWITCH, USE ONLY 0, 1, OR 2" ))"};
    Layout record8{
        R"(( 2X "*** STOP *** NOPRTC IS ASSIGNED IN CONT.DAT AND THERE IS NO CHANNEL COMPONENT (ICHANNEL = 0 IN CONT.DAT)." ))"};
    Layout graptim{R"(( / 2X "FOR GRAPHICAL DISPLAY (LGPLOT=2), GRAPTIM MUST BE GREATER THAN 0.0" / ))"};
    Layout xconc{R"(( / 2X "VARIABLE XCONC EXCEEDS 1." ))"};
    Layout xarf{R"(( / 2X "VARIABLE XARF IS LESS THAN 0 OR GREATER THAN 1" ))"};
    Layout froudl{R"(( / 2X "VARIABLE FROUDL GREATER THAN 9" ))"};
    Layout noprtfp{R"(( / 2X "VARIABLE NOPRTFP IS A SWITCH, USE ONLY 0, 1, 2 OR 3" ))"};
    // The first A field takes the file name and the second the reason the run needs it, in the
    // order open_previous_run_file passes them.
    Layout previous_run{
        R"(( / 2X "THE FILE " A " OF A PREVIOUS RUN IS REQUIRED (" A ") BUT DOES NOT EXIST IN THE PROJECT FOLDER" ))"};
};

// The layouts are built once, on the first call, and live until the program ends, so the returned
// reference can be used at any later point.
const Messages& message() {
    static const Messages messages;
    return messages;
}

constexpr std::string_view IMODFLOW_HINT = "THE IMODFLOW PARAMETER MAY BE MISSING FROM LINE 3";

Value I(int v) { return Value(static_cast<long long>(v)); }

// Writes an echo line to "CONT.BAC" and keeps it for the read-back check.
void echo(Model& m, std::vector<EchoLine>& lines, const Layout& layout, std::vector<Value> values,
          std::vector<EchoField> fields) {
    // The text is formatted once and used twice, so the kept line matches the one sent to
    // "CONT.BAC". The fields hold the values before rounding to the layout, together with their
    // limits. Lines are appended in call order, which has to stay the record order of the file. If
    // the unit is not open, the line is still kept.
    EchoLine line;
    line.text = layout.format(std::span<const Value>(values));
    line.fields = std::move(fields);
    if (auto* bac = m.files.file(CONT_BAC_UNIT)) bac->write(line.text);
    lines.push_back(std::move(line));
}

// A file of a previous run that this run appends to or reads: it must exist.
Flow open_previous_run_file(Model& m, int unit, std::string_view name, std::string_view why, OpenMode mode) {
    // The name found in the folder is what gets opened, so the letter case on disk may differ from
    // the name asked for. A file that is absent and one that is found but fails to open both end
    // in the error below. Callers test the returned Flow, since an error with this severity need
    // not end the reading on the spot.
    auto& chk = m.input.check;
    if (records::file_exists(m.files.project_dir(), name)) {
        const auto found = records::find_file(m.files.project_dir(), name);
        const auto r = m.files.open(unit, found.path.filename().string(), mode);
        if (r.ok()) return Flow::go_on;
    }
    const std::string text = "General Error. File " + std::string(name) + " of a previous run does not exist";
    return chk.error(Severity::stop_after_checks, message().previous_run,
                     {Value(name), Value(why)}, DebugNote{1, "100", text, true});
}

}  // namespace

// This must run before read_control_record_1, which expects CONT_UNIT to be open. A failure on
// "CONT.DAT" returns at once without trying "TOLER.DAT". The default message is filled in only
// where the open gave none, so a more exact reason is kept.
records::IoResult open_control_files(Model& m) {
    auto r = m.files.open(CONT_UNIT, "CONT.DAT", OpenMode::existing);
    if (!r.ok()) {
        if (r.message.empty()) r.message = "CONT.DAT cannot be opened";
        return r;
    }
    r = m.files.open(TOLER_UNIT, "TOLER.DAT", OpenMode::existing);
    if (!r.ok() && r.message.empty()) r.message = "TOLER.DAT cannot be opened";
    return r;
}

// Reads record 1 and leaves the file positioned behind it, which is where read_control_file goes
// on with record 2. It also sets the unit system, which read_control_file needs for the echo of
// record 1 and for the default levee crest limit.
records::IoResult read_control_record_1(Model& m) {
    auto* in = m.files.file(CONT_UNIT);
    if (in == nullptr) {
        records::IoResult r;
        r.status = records::Status::error;
        r.message = "CONT.DAT is not open";
        return r;
    }
    // Starting from 0 gives make_unit_system a defined argument even when the read stops before
    // the fourth value, because the unit system is built whatever the result of the read.
    int units_switch = 0;
    auto r = in->read({m.clock.SIMUL, m.clock.OUTPUT_INTERVAL, m.control.LGPLOT, units_switch, m.control.IBACKUP});
    // An end of file inside the first record is turned into an error, so a caller that tests for
    // errors does not take a truncated file for a normal end.
    if (r.eof()) {
        r.status = records::Status::error;
        if (r.message.empty()) r.message = "CONT.DAT ends before its first record is complete";
    }
    m.units = make_unit_system(units_switch);
    return r;
}

// Precondition: open_control_files and read_control_record_1 have run, in that order. The records
// are read strictly in sequence, and the switches of earlier records decide whether later ones are
// expected and which layout they have. Most steps return as soon as a Flow other than go_on comes
// back. Echo lines collect in a local list until step 18 replaces "CONT.DAT", so that step must
// follow the last echo.
Flow read_control_file(Model& m) {
    auto& chk = m.input.check;
    auto& c = m.control;
    std::vector<EchoLine> lines;

    // 1. The file marker.
    chk.begin_file("CONT.DAT");
    auto* in = m.files.file(CONT_UNIT);
    if (in == nullptr) {
        records::IoResult r;
        r.status = records::Status::error;
        r.message = "CONT.DAT is not open";
        return chk.read_error(r);
    }

    // 2. "CONT.BAC" and the echo of record 1 as read.
    if (!open_reader_file(m, CONT_BAC_UNIT, "CONT.BAC", OpenMode::replace).ok()) {
        return chk.read_error(records::IoResult{records::Status::error, 0, 0, {}, "CONT.BAC cannot be written"});
    }
    // Record 1 is echoed before step 3 changes SIMUL and IBACKUP. The rewritten file therefore
    // keeps the values that were read: a check run with SIMUL 24 writes 24.000, not the shortened
    // 0.1.
    echo(m, lines, echo_layout(1),
         {Value(m.clock.SIMUL), Value(m.clock.OUTPUT_INTERVAL), I(c.LGPLOT), I(m.units.UNITS_SWITCH), I(c.IBACKUP)},
         {{"SIMUL", m.clock.SIMUL, {}},
          {"OUTPUT_INTERVAL", m.clock.OUTPUT_INTERVAL, {}},
          {"LGPLOT", c.LGPLOT, {}},
          {"UNITS_SWITCH", m.units.UNITS_SWITCH, {}},
          {"IBACKUP", c.IBACKUP, {}}});

    // 3. Check mode and backup mode.
    if (chk.check_mode()) m.clock.SIMUL = 0.1;
    c.BACKUP_MODE = 0;
    // Value 2 moves to BACKUP_MODE and IBACKUP becomes 0. Since open_data_files opens echo copies
    // only for IBACKUP 1, a run with value 2 gets none of them.
    if (c.IBACKUP == 2) {
        c.BACKUP_MODE = 2;
        c.IBACKUP = 0;
    }

    // 4. Record 2.
    if (auto f = required_record(m, in->read({c.ICHANNEL, c.STREET_SWITCH, c.LEVEE_SWITCH, c.ARF_SWITCH,
                                              c.MULTCHN_SWITCH}), "record 2");
        f != Flow::go_on)
        return f;
    echo(m, lines, echo_layout(2),
         {I(c.ICHANNEL), I(c.STREET_SWITCH), I(c.LEVEE_SWITCH), I(c.ARF_SWITCH), I(c.MULTCHN_SWITCH)},
         {{"ICHANNEL", c.ICHANNEL, {}},
          {"STREET_SWITCH", c.STREET_SWITCH, {}},
          {"LEVEE_SWITCH", c.LEVEE_SWITCH, {}},
          {"ARF_SWITCH", c.ARF_SWITCH, {}},
          {"MULTCHN_SWITCH", c.MULTCHN_SWITCH, {}}});

    // 5. Record 3.
    if (auto f = required_record(m, in->read({c.IRAIN, c.INFIL, c.EVAP_SWITCH, c.MUD, c.ISED, c.IMODFLOW,
                                              c.SWMM_SWITCH}), "record 3");
        f != Flow::go_on) {
        m.input.read_error_hint = std::string(IMODFLOW_HINT);
        return f;
    }
    echo(m, lines, echo_layout(3),
         {I(c.IRAIN), I(c.INFIL), I(c.EVAP_SWITCH), I(c.MUD), I(c.ISED), I(c.IMODFLOW), I(c.SWMM_SWITCH)},
         {{"IRAIN", c.IRAIN, {}},
          {"INFIL", c.INFIL, {}},
          {"EVAP_SWITCH", c.EVAP_SWITCH, {}},
          {"MUD", c.MUD, {}},
          {"ISED", c.ISED, {}},
          {"IMODFLOW", c.IMODFLOW, {}},
          {"SWMM_SWITCH", c.SWMM_SWITCH, {}}});

    // 6. Groundwater coupling needs infiltration.
    if (c.IMODFLOW == 1) {
        // The return volume is reset before the infiltration test, so a coupled run starts from
        // zero whichever way the test goes.
        m.input.MODFLOW_RETURN_VOLUME = 0.0;
        if (c.INFIL == 0) {
            return chk.error(Severity::end_of_program, message().modflow, {},
                             DebugNote{1, "100", "General Error. If the MODFLOW switch = 1, INFIL switch has to be on", true});
        }
    }

    // 7. Sediment conservation report.
    if (c.ISED == 1) {
        if (auto f = open_output_file(m, 77, "SEDCONSERV.OUT"); f != Flow::go_on) return f;
    }

    // 8. Record 4.
    if (auto f = required_record(m, in->read({c.HYDSTR_SWITCH, c.FLOODWAY_SWITCH, c.DEBRIS_BASIN_SWITCH}), "record 4");
        f != Flow::go_on) {
        m.input.read_error_hint = std::string(IMODFLOW_HINT);
        return f;
    }
    echo(m, lines, echo_layout(4), {I(c.HYDSTR_SWITCH), I(c.FLOODWAY_SWITCH), I(c.DEBRIS_BASIN_SWITCH)},
         {{"HYDSTR_SWITCH", c.HYDSTR_SWITCH, {}},
          {"FLOODWAY_SWITCH", c.FLOODWAY_SWITCH, {}},
          {"DEBRIS_BASIN_SWITCH", c.DEBRIS_BASIN_SWITCH, {}}});

    // 9. Channel velocities report.
    if (c.ICHANNEL == 1) {
        if (auto f = open_output_file(m, 24, "VELOC.OUT"); f != Flow::go_on) return f;
    }

    // Tests of record 5 and 6 values (run at item 19 below), kept beside the values.
    const std::vector<Threshold> xconc_tests{{T::above, 1.0f}};
    const std::vector<Threshold> xarf_tests{{T::below, 0.0f}, {T::above, 1.0f}};
    const std::vector<Threshold> froudl_tests{{T::abs_above, 9.0f}};
    const std::vector<Threshold> depth_duration_tests{{T::above, 0.01f}};

    // 10. Record 5.
    if (c.FLOODWAY_SWITCH == 0 || c.FLOODWAY_SWITCH == 1) {
        const bool floodway = c.FLOODWAY_SWITCH == 1;
        if (!floodway) {
            // An ordinary run starts its own "DEPTH.OUT". The floodway branch uses the same unit
            // 20 but opens the file of the earlier run as existing, because replacing it would
            // destroy the depths that run left behind.
            if (auto f = open_output_file(m, 20, "DEPTH.OUT"); f != Flow::go_on) return f;
            if (auto f = required_record(m, in->read({c.MANNING_N_ADJUST, c.DEPTH_DURATION, c.XCONC, c.XARF,
                                                      c.FROUDL, c.SHALLOWN}), "record 5");
                f != Flow::go_on)
                return f;
        } else {
            if (auto f = open_previous_run_file(m, 20, "DEPTH.OUT", "FLOODWAY SWITCH = 1", OpenMode::existing);
                f != Flow::go_on)
                return f;
            if (auto f = required_record(m, in->read({c.MANNING_N_ADJUST, c.DEPTH_DURATION, c.XCONC, c.XARF,
                                                      c.FROUDL, c.SHALLOWN, c.ENCROACH}), "record 5");
                f != Flow::go_on)
                return f;
            // The Flow is tested rather than returned outright, so when the error lets reading go
            // on, the remaining records are still read and their errors can be reported in the
            // same run.
            if (c.ENCROACH <= 0.0f) {
                if (auto f = chk.error(Severity::stop_after_checks, message().encroach, {},
                                       DebugNote{1, "100", "General Error. Floodway switch = 1 set ENCROACH in cont.dat", true});
                    f != Flow::go_on)
                    return f;
            }
        }
        // Values and fields must keep the same order as the layout: six entries, with ENCROACH as
        // the seventh in a floodway run.
        std::vector<Value> values{Value(c.MANNING_N_ADJUST), Value(c.DEPTH_DURATION), Value(c.XCONC),
                                  Value(c.XARF), Value(c.FROUDL), Value(c.SHALLOWN)};
        std::vector<EchoField> fields{{"MANNING_N_ADJUST", c.MANNING_N_ADJUST, {}},
                                      {"DEPTH_DURATION", c.DEPTH_DURATION, depth_duration_tests},
                                      {"XCONC", c.XCONC, xconc_tests},
                                      {"XARF", c.XARF, xarf_tests},
                                      {"FROUDL", c.FROUDL, froudl_tests},
                                      {"SHALLOWN", c.SHALLOWN, {}}};
        if (floodway) {
            values.push_back(Value(c.ENCROACH));
            fields.push_back({"ENCROACH", c.ENCROACH, {{T::at_most, 0.0f}}});
        } else {
            // Record 5 has no ENCROACH without the floodway option, so it is set to zero here
            // instead of keeping whatever it held before.
            c.ENCROACH = 0.0f;
        }
        echo(m, lines, echo_layout(5, floodway), std::move(values), std::move(fields));
    }

    // 11. Record 6, then the default of the low levee crest limit.
    if (auto f = required_record(m, in->read({c.NOPRTFP, c.LEVEE_LOW_CREST_LIMIT}), "record 6"); f != Flow::go_on)
        return f;
    // The limit is echoed before its default is applied, so the file keeps the number the user
    // gave. Two decimals can move a value across the limit: 0.006 is written as 0.01, while the
    // field still holds 0.006 and its threshold.
    echo(m, lines, echo_layout(6), {I(c.NOPRTFP), Value(c.LEVEE_LOW_CREST_LIMIT)},
         {{"NOPRTFP", c.NOPRTFP, {{T::above, 3.0f}}},
          {"LEVEE_LOW_CREST_LIMIT", c.LEVEE_LOW_CREST_LIMIT, {{T::below, 0.01f}}}});
    // Values below 0.01 mean that no limit was given. An entry of 0 becomes 1.0 in metric units
    // and 3.0 otherwise, while 0.01 itself is kept as entered.
    if (c.LEVEE_LOW_CREST_LIMIT < 0.01f) c.LEVEE_LOW_CREST_LIMIT = m.units.metric() ? 1.0f : 3.0f;

    // 12. Record 7 with channels.
    if (c.ICHANNEL >= 1) {
        // This record exists only in projects with channels. Without channels nothing is read
        // here, and read_channel_files later sets NOPRTC to 2.
        if (auto f = required_record(m, in->read({c.NOPRTC}), "record 7"); f != Flow::go_on) return f;
        echo(m, lines, echo_layout(7), {I(c.NOPRTC)}, {{"NOPRTC", c.NOPRTC, {}}});
        if (c.NOPRTC != 0 && c.NOPRTC != 1 && c.NOPRTC != 2) {
            if (auto f = chk.error(Severity::stop_after_checks, message().noprtc, {},
                                   DebugNote{1, "100", "General Error. Set NOPRTC to only 0 or 1 or 2 in CONT.DAT", true});
                f != Flow::go_on)
                return f;
        }
    }

    // 13. Record 8. A value that cannot be read here is most often the NOPRTC of a
    // project without channels.
    {
        const auto r = in->read({c.TIMDEP_SWITCH, c.TIMDEP_INTERVAL});
        // Errors are caught before required_record so that the message can name the likely cause.
        // An end of file is not an error in this sense and goes on to required_record below.
        if (r.error()) {
            return chk.error(Severity::stop_with_status_1, message().record8, {},
                             DebugNote{1, "100",
                                       "General Error. NOPRTC is assigned in CONT.DAT and there is no channel "
                                       "component (ICHANNEL = 0 in CONT.DAT)",
                                       true});
        }
        if (auto f = required_record(m, r, "record 8"); f != Flow::go_on) return f;
        echo(m, lines, echo_layout(8), {I(c.TIMDEP_SWITCH), Value(c.TIMDEP_INTERVAL)},
             {{"TIMDEP_SWITCH", c.TIMDEP_SWITCH, {}}, {"TIMDEP_INTERVAL", c.TIMDEP_INTERVAL, {}}});
    }

    // 14. Time-dependent output files.
    if (c.TIMDEP_SWITCH == 1 || c.TIMDEP_SWITCH == 4) {
        // A new run creates both files, while a continued run appends so that the earlier output
        // survives. Switch value 4 takes this step and also step 16, whereas 2 takes only step 16.
        if (m.input.CONTINUE_SIMULATION == 0) {
            if (auto f = open_output_file(m, 21, "TIMDEP.OUT"); f != Flow::go_on) return f;
            if (auto f = open_output_file(m, 78, "TIMDEP_NC4.OUT"); f != Flow::go_on) return f;
        } else if (m.input.CONTINUE_SIMULATION == 1) {
            if (auto f = open_previous_run_file(m, 21, "TIMDEP.OUT", "CONTINUED RUN", OpenMode::append);
                f != Flow::go_on)
                return f;
            if (auto f = open_previous_run_file(m, 78, "TIMDEP_NC4.OUT", "CONTINUED RUN", OpenMode::append);
                f != Flow::go_on)
                return f;
        }
    }

    // 15. Debug settings: read and not used.
    if (records::file_exists(m.files.project_dir(), "DEBUG.DAT")) {
        if (m.files.open(990, "DEBUG.DAT", OpenMode::existing).ok()) {
            if (auto f = open_output_file(m, 991, "DEBUG.CHK"); f != Flow::go_on) return f;
            int i1 = 0, i2 = 0;
            float r1 = 0.0f, r2 = 0.0f;
            // The result is not tested, so an incomplete "DEBUG.DAT" does not stop the run. The
            // four values are dropped with this block.
            m.files.file(990)->read({i1, r1, r2, i2});
            m.files.close(990);
        }
    }

    // 16. HDF5 result files not open yet.
    if ((m.input.CONTINUE_SIMULATION == 0 || m.input.CONTINUE_SIMULATION == 1) &&
        (c.TIMDEP_SWITCH == 2 || c.TIMDEP_SWITCH == 4)) {
        m.input.TIMDEP_HDF5_OPEN = 0;
        m.input.TIMDEPNC_HDF5_OPEN = 0;
    }

    // 17. Record 9 and the plot tables.
    if (c.LGPLOT == -1 || c.LGPLOT == 2) {
        const auto r = in->read({c.GRAPTIM});
        bool read = true;
        if (!r.ok()) {
            // Outside the check mode a failed read of record 9 ends the function here, before
            // "CONT.DAT" is replaced. In check mode the echo and the plot tables are skipped and
            // the later steps still run.
            if (!chk.check_mode()) return required_record(m, r, "record 9");
            read = false;  // the check mode passes over a missing record 9
        }
        if (read) {
            echo(m, lines, echo_layout(9), {Value(c.GRAPTIM)}, {{"GRAPTIM", c.GRAPTIM, {{T::at_most, 0.0001f}}}});
            // The comparison matches the threshold in the echo field above. It is kept in a flag
            // because reading may go on after the error, and the division below must then be
            // skipped; the tables get a single point in that case.
            const bool too_small = c.GRAPTIM <= 0.0001f;
            if (too_small) {
                if (auto f = chk.error(Severity::stop_after_checks, message().graptim, {},
                                       DebugNote{1, "100",
                                                 "General Error. For graphical display (LGPLOT=2). GRAPTIM must be "
                                                 "greater than 0",
                                                 true});
                    f != Flow::go_on)
                    return f;
            }
            long n = 1;
            if (!too_small) {
                // The quotient is rounded to float before it is counted. With SIMUL 24 and GRAPTIM
                // 0.1 the double quotient lies just under 240, because 0.1 as a float is slightly
                // too large; the float is exactly 240 and gives 1 + 240 + 240 = 481 points.
                // Without the rounding, truncation would give 480.
                const float q = static_cast<float>(m.clock.SIMUL / static_cast<double>(c.GRAPTIM));
                const double points = 1.0 + static_cast<double>(q) + static_cast<double>(q);
                // The negated test also catches NaN, which fails every ordered comparison, and a
                // negative time that brings the count below 1. The cap is applied before the
                // conversion to long, since converting an out-of-range double is undefined. For
                // example, SIMUL 200 with GRAPTIM 0.0002 asks for about 2,000,001 points and gets
                // 2,000,000.
                if (!(points >= 1.0)) n = 0;
                else n = points >= static_cast<double>(DISPLAY_PLOT_MAX_POINTS) ? DISPLAY_PLOT_MAX_POINTS
                                                                                  : static_cast<long>(points);
            }
            const auto size = static_cast<std::size_t>(n);
            c.DISPLAY_PLOT_TIME.assign(size, 0.0f);
            c.DISPLAY_PLOT_Q.assign(size, 0.0f);
            if (c.IRAIN == 1) c.DISPLAY_PLOT_RAIN.assign(size, 0.0f);
            // The count starts at 1 because the zero-filled first entry already serves as a point
            // at time 0. With empty tables it stays 0, so it never exceeds their size.
            c.DISPLAY_PLOT_NPTS = n >= 1 ? 1 : 0;
        }
    }

    // 18. "CONT.BAC" takes the place of "CONT.DAT".
    if (auto f = rewrite_input_file(m, CONT_UNIT, CONT_BAC_UNIT, "CONT.DAT", lines, "100"); f != Flow::go_on) return f;

    // 19. Checks of the values of records 5 and 6.
    if (c.XCONC > 1.0f) {
        if (auto f = chk.error(Severity::stop_after_checks, message().xconc, {},
                               DebugNote{1, "100", "General Error. Variable XCONC exceeds 1", true});
            f != Flow::go_on)
            return f;
    }
    // These checks come after the file has been rewritten, so a rejected value is still found in
    // the new "CONT.DAT". Both bounds are allowed: 0 and 1 pass.
    if (c.XARF < 0.0f || c.XARF > 1.0f) {
        if (auto f = chk.error(Severity::stop_after_checks, message().xarf, {},
                               DebugNote{1, "100", "General Error. Variable XARF is less than 0 or greater than 1", true});
            f != Flow::go_on)
            return f;
    }
    // The absolute value is tested, so -10 is rejected just as 10 is, in line with the abs_above
    // limit in the echo field.
    if (std::fabs(c.FROUDL) > 9.0f) {
        if (auto f = chk.error(Severity::stop_after_checks, message().froudl, {},
                               DebugNote{1, "100", "General Error. Variable FROUDL greater than 9", true});
            f != Flow::go_on)
            return f;
    }
    // This check uses stop_now, unlike the three before it, which use stop_after_checks and leave
    // the decision to a later test point.
    if (c.NOPRTFP > 3) {
        if (auto f = chk.error(Severity::stop_now, message().noprtfp, {},
                               DebugNote{1, "100", "Variable NOPRTFP is a switch. Use only 0 - 1 - 2 or 3", true});
            f != Flow::go_on)
            return f;
    }

    // 20. Test point.
    return chk.test_point();
}

}  // namespace rivula::input
