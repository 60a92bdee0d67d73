// INPUTD: the frame of the project input reader.
//
// The reader runs its 33 steps in a fixed order, numbered in the comments of
// INPUTD below (the step table); each step runs under its condition. A section returns a Flow; anything other than go_on takes one of
// the exits below at once:
// - read-error exit: the file marker again (outside the check mode) and
//   INPUT_STATUS 1; in the check mode the run ends (status 1), as a partly read
//   project must not be simulated;
// - data-error exit: the file marker again, the note, INPUT_STATUS 1;
// - status-1 end: INPUT_STATUS 1, then the data-error exit when DATA_ERROR_FLAG
//   is set outside the check mode, else the input files are closed;
// - an end of program: the program ends with status 1.
// Test points of DATA_ERROR_FLAG sit between the sections as the step table says.
#include <algorithm>
#include <cstdio>

#include "input/inputd.h"
#include "input/sections.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::OpenMode;
using records::Value;

const Layout& data_error_note() {
    static const Layout layout(
        R"(( / / / 5X "*** PLEASE NOTE THAT THE DATA ERROR MAY OCCUR" / 5X "PRIOR TO THE ERROR LOCATION IDENTIFIED ABOVE. ***" ))");
    return layout;
}

const Layout& read_error_hint_layout() {
    static const Layout layout(R"(( / 2X A ))");
    return layout;
}

const Layout& check_mode_end_layout() {
    static const Layout layout(
        R"(( 2X "Error Code written to DEBUG.OUT FILE. Simulation was cut off and the model may have additional data errors that were not caught and require subsequent Debug runs" ))");
    return layout;
}

const Layout& ambiguous_layout() {
    static const Layout layout(
        R"(( / 2X "THE FILE " A " EXISTS MORE THAN ONCE IN THE PROJECT FOLDER, WITH NAMES THAT DIFFER ONLY IN LETTER CASE" ))");
    return layout;
}

const Layout& unreadable_layout() {
    static const Layout layout(R"(( / 2X "THE FILE " A " CANNOT BE READ: " A ))");
    return layout;
}

const Layout& unwritable_layout() {
    static const Layout layout(R"(( / 2X "THE FILE " A " CANNOT BE WRITTEN: " A ))");
    return layout;
}

// Closes the input files and echo copies of the reading.
void close_reading_files(Model& m) {
    for (int unit : m.input.reading_units) m.files.close(unit);
    // The list is emptied as well, so a second call finds nothing to close and a later reading
    // starts with an empty list.
    m.input.reading_units.clear();
}

// Outside the check mode this returns nothing and leaves the outcome in INPUT_STATUS; in the check
// mode it returns a ProgramEnd that carries the first logged error in its message. The input files
// are not closed on either way.
std::optional<ProgramEnd> read_error_exit(Model& m) {
    auto& chk = m.input.check;
    const bool hint = !m.input.read_error_hint.empty();
    // In the check mode the marker is repeated only when a hint follows it, so that the hint
    // stands under its file marker; without a hint nothing is written here.
    if (!chk.check_mode() || hint) chk.write_marker();
    if (hint) chk.write(read_error_hint_layout(), {Value(std::string_view(m.input.read_error_hint))});
    if (!chk.check_mode()) {
        m.input.INPUT_STATUS = INPUT_DATA_ERROR;
        return std::nullopt;
    }
    // A partly read project is never simulated: the check run ends here.
    return ProgramEnd{EXIT_DATA_ERRORS, "the check run stopped at a read error: " + chk.first_error()};
}

// Shared by take_exit and end_of_reading. The program is not ended from here: the empty return
// hands control back to the driver, which finds the error in INPUT_STATUS.
std::optional<ProgramEnd> data_error_exit(Model& m) {
    auto& chk = m.input.check;
    chk.write_marker();
    chk.write(data_error_note());
    m.input.INPUT_STATUS = INPUT_DATA_ERROR;
    return std::nullopt;
}

}  // namespace

// ------------------------------------------------------------------ exits of the frame

std::optional<ProgramEnd> take_exit(Model& m, Flow flow) {
    auto& chk = m.input.check;
    switch (flow) {
        case Flow::go_on:
        // return_now writes nothing and leaves INPUT_STATUS as the section set it, as
        // open_check_file does when ERROR.CHK itself cannot be opened.
        case Flow::return_now:
            return std::nullopt;
        case Flow::read_error_exit:
            return read_error_exit(m);
        case Flow::data_error_exit:
            return data_error_exit(m);
        case Flow::status_1_end:
            m.input.INPUT_STATUS = INPUT_DATA_ERROR;
            // The data-error exit sets the same status again but also writes the marker and the
            // note. It is taken in place of the closing below, so the files in reading_units stay
            // open on that way.
            if (!chk.check_mode() && chk.DATA_ERROR_FLAG == 1) return data_error_exit(m);
            close_reading_files(m);
            return std::nullopt;
        case Flow::end_of_program:
            m.input.INPUT_STATUS = INPUT_DATA_ERROR;
            // Only EXIT_RUN_ERROR passes through; any other END_OF_PROGRAM_STATUS, 0 included,
            // becomes EXIT_DATA_ERRORS, so an end asked for by a check cannot look like a
            // completed run.
            return ProgramEnd{m.input.END_OF_PROGRAM_STATUS == EXIT_RUN_ERROR ? EXIT_RUN_ERROR : EXIT_DATA_ERRORS,
                              chk.first_error()};
    }
    return std::nullopt;
}

// Step 33 of INPUTD: end of reading.
std::optional<ProgramEnd> end_of_reading(Model& m) {
    auto& chk = m.input.check;
    // Errors that were only flagged so far surface here, before the closing line is written, so an
    // ERROR.CHK with a flagged data error gets the note instead.
    if (chk.DATA_ERROR_FLAG == 1) return data_error_exit(m);
    // The last file's marker goes when no message follows it (the side pass
    // writes an empty line after it).
    if (!chk.drop_marker_without_message()) chk.step_back(1);
    chk.write_closing();
    if (m.input.STREET_DATA_ERROR) {
        m.input.INPUT_STATUS = INPUT_DATA_ERROR;
        return std::nullopt;
    }
    close_reading_files(m);
    return std::nullopt;
}

// Step 31 of INPUTD, second half: the end of the check mode.
std::optional<ProgramEnd> end_of_check_mode(Model& m) {
    auto& chk = m.input.check;
    // Only an end of program is acted on here; with any other flow from the overlap checker the
    // closing note is still written and the logged errors decide the status.
    if (const Flow f = overlap_checker(m); f == Flow::end_of_program) return take_exit(m, f);
    chk.write(check_mode_end_layout());
    if (chk.debug_error_written()) {
        return ProgramEnd{EXIT_DATA_ERRORS, "check run finished: data errors were found (see ERROR.CHK and " +
                                                chk.debug_log_path().filename().string() + ")"};
    }
    return ProgramEnd{EXIT_COMPLETED, "check run finished: no data errors were found"};
}

// ------------------------------------------------------------------ helpers of the sections

records::IoResult open_reader_file(Model& m, int unit, std::string_view name, OpenMode mode) {
    const auto r = m.files.open(unit, name, mode);
    if (r.ok()) {
        auto& units = m.input.reading_units;
        // A unit is listed once even when it is opened again, and only after a successful open, so
        // close_reading_files closes each listed unit a single time.
        if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
    }
    return r;
}

// Looks the name up without regard to letter case before opening, so that the three failures get
// their own messages: missing, present more than once, and unreadable. On success this function
// leaves begin_file to the section that reads the file, as read_mult_file does.
Flow open_data_file(Model& m, int unit, std::string_view name, std::string_view code) {
    auto& chk = m.input.check;
    const auto found = records::find_file(m.files.project_dir(), name);
    if (found.status == records::Lookup::missing) return chk.missing_file(name, code);
    if (found.status == records::Lookup::ambiguous) {
        chk.begin_file(name);
        const std::string text = "General Error. File " + std::string(name) + " exists in more than one letter case";
        return chk.error(Severity::stop_after_checks, ambiguous_layout(), {Value(name)}, DebugNote{1, code, text, true});
    }
    // The name found on disk is opened, not the one asked for: where file names are
    // case-sensitive, "MULT.DAT" stored as "mult.dat" would not open under the first spelling.
    const auto r = open_reader_file(m, unit, found.path.filename().string(), OpenMode::existing);
    if (r.ok()) return Flow::go_on;
    chk.begin_file(name);
    const std::string text = "General Error. File " + std::string(name) + " cannot be read";
    return chk.error(Severity::stop_after_checks, unreadable_layout(), {Value(name), Value(std::string_view(r.message))},
                     DebugNote{1, code, text, true});
}

// The unit does not join reading_units, so close_reading_files leaves an output file open when the
// reading ends.
Flow open_output_file(Model& m, int unit, std::string_view name) {
    const auto r = m.files.open(unit, name, OpenMode::replace);
    if (r.ok()) return Flow::go_on;
    const std::string text = "General Error. File " + std::string(name) + " cannot be written";
    return m.input.check.error(Severity::stop_after_checks, unwritable_layout(),
                               {Value(name), Value(std::string_view(r.message))}, DebugNote{1, "100", text, true});
}

// ------------------------------------------------------------------ step 1

Flow open_check_file(Model& m) {
    auto& chk = m.input.check;
    const auto r = chk.open(m.files.project_dir());
    if (!r.ok()) {
        std::fprintf(stderr, "rivula: ERROR.CHK cannot be written: %s\n", r.message.c_str());
        m.input.INPUT_STATUS = INPUT_DATA_ERROR;
        return Flow::return_now;
    }
    // Counters and switches that the sections build up from zero.
    chk.DATA_ERROR_FLAG = 0;
    m.control.DEPTH_DURATION = 0.0f;
    m.control.GRAPTIM = 0.0f;
    m.control.GUTTER_SWITCH = 0;
    m.floodplain.OVR_RESERVOIR_CELL.fill(0);
    m.floodplain.CONVERGENCE_FILE_OPEN = 0;
    m.outflow.OUTFLOW_DS_NODE_COUNT.fill(0);
    m.outflow.OUTFLOW_NODE_COUNT = 0;
    m.inflow.DISPLAY_PLOT_NODE_INDEX = 0;
    m.inflow.INFLOW_NODE_COUNT = 0;
    m.inflow.RESERVOIR_COUNT = 0;
    m.inflow.RESERVOIR_SWITCH = 0;
    m.inflow.INPLOT = -1;
    m.driver.STARTING_WS_VOLUME = 0.0;
    return Flow::go_on;
}

// ------------------------------------------------------------------ the frame

std::optional<ProgramEnd> INPUTD(Model& m) {
    auto& c = m.control;
    auto& in = m.input;
    auto& chk = in.check;
    Flow flow = Flow::go_on;
    // Keeps the section's flow for the take_exit call that follows, and tells whether to leave. In
    // a condition such as c.IRAIN == 1 && stop(...) a switched-off section is not called at all
    // and flow stays go_on.
    auto stop = [&flow](Flow f) {
        flow = f;
        return f != Flow::go_on;
    };
    auto test = [&chk]() { return chk.test_point(); };

    // A hint left by an earlier reading would otherwise be printed by read_error_exit for an
    // unrelated error.
    in.read_error_hint.clear();
    // Must come first: the exits report through the check file opened here, and the counters reset
    // here are built up by later steps.
    if (stop(open_check_file(m))) return take_exit(m, flow);                     // 1
    if (stop(start_check_mode(m))) return take_exit(m, flow);                    // 2
    if (stop(read_control_file(m))) return take_exit(m, flow);                   // 3
    if (stop(read_tolerance_file(m))) return take_exit(m, flow);                 // 4
    if (stop(open_data_files(m))) return take_exit(m, flow);                     // 5
    if (stop(read_grid_files(m))) return take_exit(m, flow);                     // 6
    if (stop(read_spatial_files(m))) return take_exit(m, flow);                  // 7
    if (c.TIMDEP_SWITCH == 5 && stop(read_timdep_cells(m))) return take_exit(m, flow);   // 8
    if (c.SWMM_SWITCH == 1) {                                                    // 9
        if (stop(read_stormdrain_files(m))) return take_exit(m, flow);
        // The section may return go_on and still have set INPUT_FATAL. The reader then leaves
        // without taking an exit: no marker, no note, and the input files are not closed here.
        if (in.INPUT_STATUS == INPUT_FATAL) return std::nullopt;
    }
    if (stop(read_storage_tables(m))) return take_exit(m, flow);                 // 10
    if (stop(init_cells(m))) return take_exit(m, flow);                          // 11
    if (stop(build_interface_list(m))) return take_exit(m, flow);                // 12
    if (stop(test())) return take_exit(m, flow);                                 // 13
    if (c.STREET_SWITCH == 1) {
        if (stop(read_street_file(m))) return take_exit(m, flow);
        // Goes straight to the end of reading, also in the check mode, so neither
        // end_of_check_mode nor the overlap checker runs after a street data error.
        if (in.STREET_DATA_ERROR) return end_of_reading(m);
    }
    if (c.IRAIN == 1 && stop(read_rain_files(m))) return take_exit(m, flow);     // 14
    if (stop(test())) return take_exit(m, flow);                                 // 15
    if (c.EVAP_SWITCH == 1 && stop(read_evaporation_file(m))) return take_exit(m, flow);
    if (c.INFIL == 1) {                                                          // 16
        if (stop(read_infiltration_file(m))) return take_exit(m, flow);
        if (stop(test())) return take_exit(m, flow);
    }
    if (stop(read_froude_file(m))) return take_exit(m, flow);                    // 17
    if (stop(read_inflow_file(m))) return take_exit(m, flow);                    // 18
    if (stop(test())) return take_exit(m, flow);
    if (stop(read_outflow_file(m))) return take_exit(m, flow);                   // 19
    if (stop(read_fpxsec_file(m))) return take_exit(m, flow);                    // 20
    if (c.HYDSTR_SWITCH == 1) {                                                  // 21
        if (stop(read_structure_files(m))) return take_exit(m, flow);
        if (stop(test())) return take_exit(m, flow);
    }
    if (c.FLOODWAY_SWITCH == 1 && stop(setup_floodway(m))) return take_exit(m, flow);     // 22
    if (stop(read_arf_files(m))) return take_exit(m, flow);                      // 23
    if (c.LEVEE_SWITCH == 1) {                                                   // 24
        if (stop(read_levee_files(m))) return take_exit(m, flow);
        if (in.INPUT_STATUS == INPUT_FATAL) return std::nullopt;
    }
    if (stop(read_channel_files(m))) return take_exit(m, flow);                          // 25
    if (stop(channel_infiltration_and_volumes(m))) return take_exit(m, flow);    // 26
    if (stop(outflow_tables_and_stormdrain_checks(m))) return take_exit(m, flow);  // 27
    // Comes after the infiltration, inflow, outflow and storm-drain sections because the reader
    // looks up pervious shares, inflow and outflow nodes and curb heights. Its at_or helper would
    // quietly take the fallback for a table not yet allocated.
    if (c.MULTCHN_SWITCH == 1 && stop(read_mult_file(m))) return take_exit(m, flow);      // 28
    if (c.ISED == 1 || c.MUD == 1) {                                             // 29
        if (stop(test())) return take_exit(m, flow);
        if (stop(read_sediment_file(m))) return take_exit(m, flow);
        if (stop(test())) return take_exit(m, flow);
    }
    // Needs the street, levee and channel tables as well as the gully records, since
    // remove_overlaps takes gullies away where those lie. With GUTTER_SWITCH 1 it is skipped;
    // read_mult_file has then already settled the original n.
    if (c.MULTCHN_SWITCH == 1 && c.GUTTER_SWITCH == 0 && stop(steep_slope_mult_channels(m)))   // 30
        return take_exit(m, flow);
    if (stop(cell_side_widths(m))) return take_exit(m, flow);
    if (stop(conflict_checks(m))) return take_exit(m, flow);
    if (c.IMODFLOW == 1 && stop(read_groundwater_files(m))) return take_exit(m, flow);
    if (stop(depressed_elements(m))) return take_exit(m, flow);                  // 31
    // A check run that gets this far ends here, before the starting water surfaces of the
    // reservoirs are set and without the closing line of end_of_reading.
    if (chk.check_mode()) return end_of_check_mode(m);
    if (stop(reservoir_starting_ws(m))) return take_exit(m, flow);               // 32
    return end_of_reading(m);                                                    // 33
}

}  // namespace rivula::input
