// Start-up and project check: from the process start until the project has
// been read, its warnings shown and the report headers written.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "driver/driver.h"
#include "driver/hooks.h"
#include "driver/initial_state.h"
#include "driver/preprocessor.h"
#include "driver/restart_reader.h"
#include "driver/run_phases.h"
#include "driver/time_loop.h"
#include "floodplain/floodplain.h"
#include "input/inputd.h"
#include "model/model.h"
#include "output/sediment_reports.h"
#include "platform/records/records.h"

namespace rivula::driver {

namespace {

using records::Layout;
using records::OpenMode;
using records::Value;

// Takes a run from the process start to the point where the initial state and the time loop can
// follow, or ends it early. start_up works through numbered steps in a fixed order: record 1 of
// "CONT.DAT", the display mode, the report files, the continue decision, the project reader, then
// geometry, warnings and headers. The steps pass their results on through the Model. The helpers
// build dialogs, layouts and fault texts, and startup_error turns a fault into a record and a
// stopped result. After the reader, INPUT_STATUS decides between the two error exits and a normal
// run.
inline constexpr int CONT_UNIT = 30;
inline constexpr int TOLER_UNIT = 9;
inline constexpr int LGPLOT_UNIT = 225;
inline constexpr int BATCH_UNIT = 194;
inline constexpr int SUMMARY_UNIT = 11;
inline constexpr int TIME_OUT_UNIT = 19;
inline constexpr int CHVOLUME_UNIT = 66;
inline constexpr int HYDROSTRUCT_OUT_UNIT = 70;
using output::SEDCONSERV_UNIT;
inline constexpr int WSTIME_DAT_UNIT = 180;
inline constexpr int WSTIME_OUT_UNIT = 181;
// The test against this limit is strictly greater, so a grid of 200,000 elements counts as large
// and one of 199,999 does not.
inline constexpr int LARGE_GRID_CELLS = 199999;  // more cells than this: the graphics may be turned off
// Single precision like the tolerance it is compared with in time_out_header, where the limit
// itself still counts as small.
inline constexpr float DEPTH_CHANGE_TOL_SMALL = 0.0001f;

// The report and scratch files the driver opens, in the order it opens them.
struct UnitFile {
    int unit;
    const char* name;
};
// Step 7 opens these from first to last and stops at the first failure, with the earlier ones
// already open. "TOLER.DAT" is the one input among them and must exist. The units of
// "SUMMARY.OUT", "TOLER.DAT" and "TIME.OUT" must agree with the constants above, through which the
// code finds those files again.
constexpr UnitFile REPORT_FILES[] = {
    {11, "SUMMARY.OUT"},      {9, "TOLER.DAT"},        {12, "OUTNQ.TMP"},         {19, "TIME.OUT"},
    {22, "ROUGH.OUT"},        {27, "DEPTHTOL.OUT"},    {45, "FLOODWAY.OUT"},      {55, "SURFAREA.OUT"},
    {60, "DEPFP.OUT"},        {62, "FINALDEP.OUT"},    {63, "VELDIREC.OUT"},      {64, "VELFP.OUT"},
    {641, "VELRESMAX.OUT"},   {76, "OUTNQ2.TMP"},      {81, "FINALVEL.OUT"},      {83, "FINALDIR.OUT"},
    {92, "INTERGWS.OUT"},     {101, "IMPACT.OUT"},     {102, "STATICPRESS.OUT"},  {104, "SPECENERGY.OUT"},
    {105, "MAXQHYD.OUT"},     {106, "MAXQBYDIR.OUT"},  {107, "MAXQRESOLVED.OUT"}, {108, "FPLAIN.RGH"},
    {112, "OUTNQMAX.TMP"},    {118, "VELTIMEFP.OUT"},  {124, "MAXWSELEV.OUT"},    {190, "TIMETWOFT.OUT"},
    {191, "TIMETOPEAK.OUT"},  {192, "TIMEONEFT.OUT"},  {193, "FLOODWAVETIME.OUT"}, {309, "MANNINGS_N.RGH"},
};

const Layout& startup_error_layout() {
    static const Layout layout(R"~(( / 2X "*** " A " ***" ))~");
    return layout;
}

const Layout& missing_project_layout() {
    static const Layout layout(
        R"~(( 2X "*** CON.DAT file is missing from the project folder. Check if you are running the simulation )~"
        R"~(from the project folder. Review that *.DAT files are in the project folder" " ***" / / ))~");
    return layout;
}

const Layout& batch_header_layout() {
    static const Layout layout("( 3X A100 / )");
    return layout;
}

// A start-up error before or after the reader: the message in "ERROR.CHK"
// (opened here with its header when the reader has not opened it) and on
// standard error. The run ends with status 1.
StartUpResult startup_error(Model& m, std::string_view file, const std::string& text) {
    auto& check = m.input.check;
    if (!check.is_open()) check.open(m.files.project_dir());
    check.CURRENT_DATA_FILE = std::string(file);
    check.write(startup_error_layout(), {Value(std::string_view(text))});
    // Standard error is the fallback: the text goes there when the check file is still not open
    // after the attempt above. Otherwise the record in the check file is the whole message.
    if (!check.is_open()) std::fprintf(stderr, "rivula: %s\n", text.c_str());
    return StartUpResult{StartUpEnd::stopped, 1};
}

// Builds a request without showing it. The callers that pass false for the button close the dialog
// themselves by its number, since the user is given nothing to press.
ui::DialogRequest message_dialog(int number, std::string title, std::vector<std::string> lines, ui::DialogMode mode,
                                 bool ok_button = true) {
    ui::DialogRequest r;
    r.number = number;
    r.title = std::move(title);
    r.lines = std::move(lines);
    r.mode = mode;
    if (ok_button) r.buttons = {ui::DialogButton{}};
    return r;
}

// Applied to record 1 of "CONT.DAT" and again to "LGPLOT.DAT", so both sources accept the same
// modes. The values 4 to 8 are refused although they lie between valid ones.
bool valid_lgplot(int v) { return v == -1 || v == 0 || v == 1 || v == 2 || v == 3 || v == 9; }

// Checks the values of record 1; the first fault found, or empty.
std::string record_1_fault(const Model& m) {
    const auto& clock = m.clock;
    // Written as a negated comparison so that a NaN is refused too: each ordered comparison with
    // NaN is false, so !(NaN > 0.0) is true. Infinity passes that half and is caught by isfinite.
    if (!(clock.SIMUL > 0.0) || !std::isfinite(clock.SIMUL)) {
        return "CONT.DAT RECORD 1: THE SIMULATION TIME SIMUL MUST BE GREATER THAN 0 (SIMUL = " +
               std::to_string(clock.SIMUL) + ")";
    }
    if (!(clock.OUTPUT_INTERVAL > 0.0) || !std::isfinite(clock.OUTPUT_INTERVAL)) {
        return "CONT.DAT RECORD 1: THE OUTPUT INTERVAL MUST BE GREATER THAN 0 (OUTPUT_INTERVAL = " +
               std::to_string(clock.OUTPUT_INTERVAL) + ")";
    }
    if (!valid_lgplot(m.control.LGPLOT)) {
        return "CONT.DAT RECORD 1: THE DISPLAY MODE LGPLOT MUST BE -1, 0, 1, 2, 3 OR 9 (LGPLOT = " +
               std::to_string(m.control.LGPLOT) + ")";
    }
    if (m.units.UNITS_SWITCH != 0 && m.units.UNITS_SWITCH != 1) {
        return "CONT.DAT RECORD 1: THE UNIT SWITCH MUST BE 0 (ENGLISH) OR 1 (METRIC) (UNITS_SWITCH = " +
               std::to_string(m.units.UNITS_SWITCH) + ")";
    }
    // Empty means that the record passed; start_up tests for just that, so each fault text has to
    // be non-empty.
    return {};
}

// No "CONT.DAT" in the folder: nothing to run.
StartUpResult no_project(Model& m, ui::Ui& ui, const records::FoundFile& found) {
    ui.show_dialog(message_dialog(0, "NO PROJECT FILES AVAILABLE",
                                  {"There are no RIVULA data files in this folder.", "Use the QOX to open the project.",
                                   "Locate the data file folder before proceeding."},
                                  ui::DialogMode::modeless, false));
    // The dialog is modeless and has no button, so this wait is what keeps it on the screen for
    // ten seconds before it is closed by its number 0.
    ui.wait(std::chrono::seconds(10));
    ui.close_dialog(0);
    auto& check = m.input.check;
    check.open(m.files.project_dir());
    check.write(missing_project_layout());
    // The lookup found the name in several letter cases, which a case-sensitive file system
    // allows, and no one of them is picked. The check file then gets this second record after the
    // general one about the missing file.
    if (found.status == records::Lookup::ambiguous) {
        check.write(startup_error_layout(),
                    {Value(std::string_view("CONT.DAT EXISTS IN MORE THAN ONE LETTER CASE IN THE PROJECT FOLDER; "
                                            "KEEP ONE OF THEM"))});
    }
    std::fprintf(stderr, "rivula: %s\n",
                 found.status == records::Lookup::ambiguous
                     ? "CONT.DAT exists in more than one letter case in the project folder"
                     : "there is no CONT.DAT in the project folder");
    return StartUpResult{StartUpEnd::stopped, 1};
}

// The dialog of the reader's warning state.
void reader_warning_dialog(Model& m, ui::Ui& ui) {
    using ui::DialogMode;
    // INPUT_STATUS holds a single value, so at most one warning appears per run. The data-error
    // and fatal statuses have already left start_up before this is called. Dialog numbers do not
    // follow the status in a regular way: status 11 shows dialog 105 and status 12 shows dialog
    // 111.
    switch (m.input.INPUT_STATUS) {
        case 6:
            ui.show_dialog(message_dialog(
                106, "Warning",
                {"At least one channel confluence has a bed elevation that is higher than two or more contiguous "
                 "channel elements.",
                 "Please review the CHANNEL.CHK file listing the channel grid element.  Split flow channels may be ok."},
                DialogMode::modeless));
            // A modeless dialog does not hold up the run, so the wait gives the user three seconds
            // to read it. The modal warnings below need no such wait.
            ui.wait(std::chrono::seconds(3));
            ui.close_dialog(106);
            break;
        case 7:
            ui.show_dialog(message_dialog(
                107, "Warning",
                {"At least one floodplain or channel inflow hydrograph or rainfall distribution has a first data pair "
                 "that is nonzero.",
                 "It is suggested that the first data pair be 0.  0. to be able to interpolate for the first timestep.  "
                 "If an initial flow depth or water surface is assigned, then this warning may be ignored."},
                DialogMode::modal));
            break;
        case 8:
            ui.show_dialog(message_dialog(108, "Warning",
                                          {"The first data set of a bridge or culvert rating table should be 0.  0. to "
                                           "be able to interpolate the next data pair."},
                                          DialogMode::modal));
            break;
        case 9:
            ui.show_dialog(message_dialog(
                109, "Warning",
                {"Warning:   A mudflow sediment concentration for a hydrograph entry is less than 20%.  Please review "
                 "the ERROR.CHK file for the inflow node number.  The low sediment concentration was reset to 20%."},
                DialogMode::modal));
            break;
        case 11:
            ui.show_dialog(message_dialog(105, "Warning - Exceeding Sediment Range",
                                          {"The application of Yang's sediment transport equation is best suited for "
                                           "sediment sizes less than 8 mm."},
                                          DialogMode::modal));
            ui.close_dialog(105);
            break;
        case 12:
            ui.show_dialog(message_dialog(111, "Warning - Hydrograph Time Too Short",
                                          {"The flood simulation time exceeds the hydrograph duration.  The last "
                                           "discharge entry will be continued until the end of the simulation."},
                                          DialogMode::modal));
            ui.close_dialog(111);
            break;
        case 25:
            // The mere presence of "NOSHOW.CHK" in the project folder suppresses this dialog; its
            // contents are not read here.
            if (!records::file_exists(m.files.project_dir(), "NOSHOW.CHK")) {
                ui::DialogRequest r = message_dialog(
                    125, "Warning",
                    {"The peak discharge divided by the surface area of one grid element is high.",
                     "Preferred Condition:  Qpeak/Asurf < 10.0 cfs/sq. ft. or 3.0 cms/sq. m.",
                     "If Qpeak/Asurf > 10.0 cfs/sq.ft or 3.0 cms/sq. m.,                    the model may run slowly.",
                     "See the ERROR.CHK file for the Qpeak/Asurf value.", "Pop-up window disappears in 10 seconds."},
                    DialogMode::semi_modeless);
                // After ten seconds without an answer the dialog counts as answered with "OK", so
                // an unattended run is not held up. The answer is not examined, as there is
                // nothing to choose.
                r.timeout = std::chrono::seconds(10);
                r.timeout_answer = ui::DialogAnswer{ui::BUTTON_OK, {}, false};
                ui.show_dialog(r);
                ui.close_dialog(125);
            }
            break;
        default:
            break;
    }
}

// The headers of the running reports.
void running_report_headers(Model& m) {
    const bool metric = m.units.metric();
    // The lookup gives null for a unit that is not open. Each report here is tested for that, so a
    // report without an open file just gets no header and the start-up continues.
    if (records::RecordFile* out = m.files.file(SUMMARY_UNIT)) {
        static const Layout english_top(
            R"~(( 20X "NEGATIVE VOLUME CONSERVATION (ACRE FEET)" / 14X "INDICATES EXCESS VOLUME (OUTFLOW + STORAGE > INFLOW)" ))~");
        static const Layout metric_top(
            R"~(( 20X "NEGATIVE VOLUME CONSERVATION (CUBIC METERS)" / 14X "INDICATES EXCESS VOLUME (OUTFLOW + STORAGE > INFLOW)" ))~");
        static const Layout english_columns(
            R"~(( / 2X "SIMULATION TIME" 5X "AVERAGE TIMESTEP" 13X "VOLUME CONSERVATION" / )~"
            R"~(5X "(HOURS)" 14X "(SECONDS)" 11X "(ACRE FEET)" 3X "PERCENT OF INFLOW" / ))~");
        static const Layout metric_columns(
            R"~(( / 2X "SIMULATION TIME" 5X "AVERAGE TIMESTEP" 13X "VOLUME CONSERVATION" / )~"
            R"~(5X "(HOURS)" 14X "(SECONDS)" 11X "(CU METERS)" 3X "PERCENT OF INFLOW" / ))~");
        out->write(metric ? metric_top : english_top, {});
        out->write(metric ? metric_columns : english_columns, {});
    }
    if (m.control.ISED == 1) {
        if (records::RecordFile* out = m.files.file(SEDCONSERV_UNIT)) {
            static const Layout top(
                R"~(( 50X "SEDIMENT VOLUME CONSERVATION (CUBIC FT OR M)" / )~"
                R"~(44X "NEGATIVE VOLUME INDICATES THAT OUTFLOW + STORAGE EXCEEDS INFLOW" ))~");
            static const Layout columns(
                R"~(( / 1X "SIMULATION TIME (HRS)" 8X "INFLOW" 4X "FLOODPLAIN STORAGE" 4X "CHANNEL STORAGE" 4X )~"
                R"~("STREET STORAGE" 6X "OUTFLOW" 5X "CONSERVATION TOTAL" 5X "CONSERVATION PERCENT" ))~");
            out->write(top, {});
            out->write(columns, {});
        }
    }
    // Needs at least one channel element and IMODFLOW at 0; with either condition unmet the
    // channel volume header is left out even if its unit is open.
    if (m.channel.CHAN_ELEMENT_COUNT > 0 && m.control.IMODFLOW == 0) {
        if (records::RecordFile* out = m.files.file(CHVOLUME_UNIT)) {
            static const Layout english(
                R"~(( 40X "CHANNEL VOLUME CONSERVATION (ACRE FEET)" / / 4X "TIME" 7X "INFLOW" 5X "CHANNEL" 5X "CHANNEL" )~"
                R"~(4X "OVERBANK" 8X "RETURN" 4X "INFILTRATION" 3X "EVAPORATION" 4X "OUTFLOW TO" 4X "INFLOW FROM" 6X )~"
                R"~("VOLUME" / 3X "(HRS)" 7X "+ RAIN" 5X "STORAGE" 5X "OUTFLOW" 5X "OUTFLOW" 8X "INFLOW" 33X )~"
                R"~("STORM DRAIN" 4X "STORM DRAIN" 2X "CONSERVATION" / ))~");
            // Not called `metric`, because that is the unit flag which the selection below still
            // has to read.
            static const Layout metric_layout(
                R"~(( 48X "CHANNEL VOLUME CONSERVATION (CU METERS)" / / 4X "TIME" 9X "INFLOW" 7X "CHANNEL" 7X "CHANNEL" )~"
                R"~(6X "OVERBANK" 10X "RETURN" 5X "INFILTRATION" 5X "EVAPORATION" 5X "OUTFLOW TO" 5X "INFLOW FROM" 8X )~"
                R"~("VOLUME" / 3X "(HRS)" 9X "+ RAIN" 7X "STORAGE" 7X "OUTFLOW" 7X "OUTFLOW" 10X "INFLOW" 38X )~"
                R"~("STORM DRAIN" 4X "STORM DRAIN" 5X "CONSERVATION" / ))~");
            out->write(metric ? metric_layout : english, {});
        }
    }
    if (m.control.HYDSTR_SWITCH == 1) {
        if (records::RecordFile* out = m.files.file(HYDROSTRUCT_OUT_UNIT)) {
            // One layout serves both unit systems, since its column title names both discharge
            // units.
            static const Layout layout(
                R"~(( 41X "STRUCTURE OUTFLOW DISCHARGE" / 2X "INFLOW AND OUTFLOW DISCHARGE MAY BE DIFFERENT IF )~"
                R"~(STRUCTURE IS A LONG CULVERT OR IF OUTFLOW COMBINES MULTIPLE CULVERTS" / 35X "OUTFLOW DISCHARGE IS )~"
                R"~(REPORTED AS NEGATIVE" / / 5X "FLOODPLAIN GRID ELEMENTS" 5X "TIME (HRS)" 15X "DISCHARGE (CFS OR CMS)" ))~");
            out->write(layout, {});
        }
    }
}

// The header of "TIME.OUT" (a tolerance in (0, 0.0001] writes both).
void time_out_header(Model& m) {
    records::RecordFile* out = m.files.file(TIME_OUT_UNIT);
    if (out == nullptr) return;
    static const Layout with_percent(
        R"~(( / 5X "TIMESTEPS WERE DECREASED FOR THE FOLLOWING NODES:" / / 1X "(IF CFL STABILITY CRITERIA = 0, SEE )~"
        R"~(EVACUATEDxx.OUT FILES FOR EVACUATED VOLUME ELEMENT TIMESTEP DECREMENTS)" / / 2X "GRID ELEMENT" 10X )~"
        R"~("PERCENT CHANGE IN DEPTH" 2X "CFL STABILITY CRITERIA" ))~");
    static const Layout without_percent(
        R"~(( / 5X "TIMESTEPS WERE DECREASED FOR THE FOLLOWING NODES:" / / 1X "(IF CFL STABILITY CRITERIA = 0, SEE )~"
        R"~(EVACUATEDxx.OUT FILES FOR EVACUATED VOLUME ELEMENT TIMESTEP DECREMENTS)" / / 2X "GRID ELEMENT" 10X )~"
        R"~("CFL STABILITY CRITERIA" ))~");
    const float tol = m.control.DEPTH_CHANGE_TOL;
    // The two tests are independent. A tolerance of 0.1 writes only the header with the percent
    // column, 0 writes only the one without, and 0.00005 writes both, the percent one first.
    if (tol > 0.0f) out->write(with_percent, {});
    if (tol <= DEPTH_CHANGE_TOL_SMALL) out->write(without_percent, {});
}

// Reads record 1 of "CONT.DAT" (unit 30 open at line 1): SIMUL, OUTPUT_INTERVAL,
// LGPLOT, UNITS_SWITCH, IBACKUP. False when the record cannot be read; `message`
// then says why, with the line.
bool read_record_1(Model& m, std::string& message) {
    const records::IoResult r = input::read_control_record_1(m);
    // On success `message` is left as it was, which start_up relies on when it later hands the
    // same string to the project reader.
    if (r.ok()) return true;
    message = r.message;
    // The text of the read result is preferred; the two general texts below fill in when it has
    // none and tell an early end of the file from unreadable contents.
    if (message.empty()) {
        message = r.eof() ? "CONT.DAT ends before its first record is complete"
                          : "CONT.DAT record 1 cannot be read";
    }
    if (r.line > 0) message += " (line " + std::to_string(r.line) + ")";
    if (!r.token.empty()) message += ": \"" + r.token + "\"";
    return false;
}

// The stage-storage adjustment of the start-up (adjust_storage_cells in
// initial_state.h) on the model's storage tables; STORAGE_SWITCH is 1.
void stage_storage_adjustment(Model& m) {
    // The view holds the switches as copies but the tables as pointers into the model, so the
    // adjustment works on the model's own storage data and nothing has to be copied back. It is
    // valid only while the model is, and is used for this one call.
    StorageView v;
    v.ARF_SWITCH = m.control.ARF_SWITCH;
    v.ICHANNEL = m.control.ICHANNEL;
    v.STREET_SWITCH = m.control.STREET_SWITCH;
    v.MULTCHN_SWITCH = m.control.MULTCHN_SWITCH;
    v.OVR_STORAGE_CELL = &m.floodplain.OVR_STORAGE_CELL;
    v.OVR_STORAGE_TABLE = &m.floodplain.OVR_STORAGE_TABLE;
    v.STORAGE_TABLE_ROWS = &m.storage.STORAGE_TABLE_ROWS;
    v.STORAGE_TABLE_VOLUME = &m.storage.STORAGE_TABLE_VOLUME;
    v.OVR_STORAGE_MIN_VOLUME = &m.storage.OVR_STORAGE_MIN_VOLUME;
    v.OVR_STORAGE_VOLUME = &m.storage.OVR_STORAGE_VOLUME;
    v.CELL_TOL = &m.floodplain.CELL_TOL;
    v.OVR_SURFACE_AREA = &m.floodplain.OVR_SURFACE_AREA;
    v.OVR_FREE_AREA_FRACTION = &m.floodplain.OVR_FREE_AREA_FRACTION;
    v.CHAN_ELEMENT_OF_CELL = &m.channel.CHAN_ELEMENT_OF_CELL;
    v.STR_ELEMENT_OF_CELL = &m.street.STR_ELEMENT_OF_CELL;
    // The multiple-channel flags join with the multiple channels.
    adjust_storage_cells(v);
}

}  // namespace

// Each early return tells the driver where to go next: `stopped` carries its own exit status,
// while the two dialog exits carry 0. Files opened by earlier steps are not closed on the early
// returns here, except the check file after an end of program in the reader.
StartUpResult start_up(Model& m, ui::Ui& ui, Hooks& hooks) {
    DriverState& d = m.driver;
    ControlState& c = m.control;
    const auto& dir = m.files.project_dir();

    // 1. The project folder, as an absolute path.
    std::error_code absolute_error;
    // The overload with an error code does not throw for a file system error; if the path cannot
    // be made absolute, the folder is kept as it was given.
    const std::filesystem::path absolute = std::filesystem::absolute(dir, absolute_error);
    d.PROJECT_DIR = (absolute_error ? dir : absolute).string();

    // 2. Project check.
    const records::FoundFile cont = records::find_file(dir, "CONT.DAT");
    // Covers an ambiguous name as well as a missing file; no_project tells the two apart.
    if (cont.status != records::Lookup::found) return no_project(m, ui, cont);

    // 3. Record 1 of "CONT.DAT"; the unit stays open for the reader.
    if (const auto r = m.files.open(CONT_UNIT, "CONT.DAT", OpenMode::existing); !r.ok()) {
        return startup_error(m, "CONT.DAT", "CONT.DAT CANNOT BE OPENED: " + r.message);
    }
    std::string message;
    if (!read_record_1(m, message)) {
        return startup_error(m, "CONT.DAT", "RECORD 1 OF CONT.DAT CANNOT BE READ: " + message);
    }
    // Checked after the read because it looks at the values that the read stored in the model, and
    // before the override below. An invalid LGPLOT in "CONT.DAT" therefore stops the run even when
    // "LGPLOT.DAT" holds a valid one.
    if (std::string fault = record_1_fault(m); !fault.empty()) return startup_error(m, "CONT.DAT", fault);

    // 4. The display-mode override.
    if (records::file_exists(dir, "LGPLOT.DAT")) {
        auto r = m.files.open(LGPLOT_UNIT, "LGPLOT.DAT", OpenMode::existing);
        // Read into a local variable, so the mode in the model changes only after the new value
        // has been read and accepted.
        int lgplot = c.LGPLOT;
        // The result variable is reused, so the one test below handles a failed open as well as a
        // failed read.
        if (r.ok()) r = m.files.file(LGPLOT_UNIT)->read({lgplot});
        if (!r.ok()) {
            return startup_error(m, "LGPLOT.DAT",
                                 r.eof() ? "LGPLOT.DAT HOLDS NO DISPLAY MODE"
                                         : "THE DISPLAY MODE OF LGPLOT.DAT CANNOT BE READ (LINE " +
                                               std::to_string(r.line) + ")");
        }
        if (!valid_lgplot(lgplot)) {
            return startup_error(m, "LGPLOT.DAT",
                                 "THE DISPLAY MODE OF LGPLOT.DAT MUST BE -1, 0, 1, 2, 3 OR 9 (LGPLOT = " +
                                     std::to_string(lgplot) + ")");
        }
        c.LGPLOT = lgplot;
    }

    // 5. Batch comparison: the first line of "BATCH.CHK".
    if (c.LGPLOT == 3) {
        // Mode 3 may come from "CONT.DAT" or from the override just above. A file that cannot be
        // opened is passed over and the run goes on without this header.
        if (m.files.open(BATCH_UNIT, "BATCH.CHK", OpenMode::unknown).ok()) {
            m.files.file(BATCH_UNIT)->write(
                batch_header_layout(),
                {Value(std::string_view(
                    "There are differences larger than +/- 0.01ft with previous verified executable in the:"))});
        }
    }

    // 6. The main window.
    if (c.LGPLOT != 1 && c.LGPLOT != 3 && c.LGPLOT != 9) hooks.WINDOW(m);
    // The banner goes: the window starts empty.
    if (ui.window_open(ui::WindowId::main)) {
        ui.select_window(ui::WindowId::main);
        ui.clear_area();
    }

    // 7. The report and scratch files of the driver.
    for (const UnitFile& f : REPORT_FILES) {
        // Decides both the open mode and the error text: the tolerance file has to be there
        // already, whereas the others are outputs that may be new.
        const bool input = f.unit == TOLER_UNIT;
        const auto r = m.files.open(f.unit, f.name, input ? OpenMode::existing : OpenMode::unknown);
        if (!r.ok()) {
            return startup_error(m, f.name,
                                 input ? std::string("TOLER.DAT IS MISSING FROM THE PROJECT FOLDER")
                                       : std::string(f.name) + " CANNOT BE CREATED: " + r.message);
        }
    }

    // 8. Measured water surfaces.
    d.WSTIME_ON = 0;
    if (records::file_exists(dir, "WSTIME.DAT")) {
        // Both files are needed. The right side is evaluated only if the measurements could be
        // opened, so "WSTIME.OUT" is not created without them. A failure is no error here:
        // WSTIME_ON stays 0 and the run continues.
        if (m.files.open(WSTIME_DAT_UNIT, "WSTIME.DAT", OpenMode::existing).ok() &&
            m.files.open(WSTIME_OUT_UNIT, "WSTIME.OUT", OpenMode::unknown).ok()) {
            d.WSTIME_ON = 1;
        }
    }

    // 9. Pre-processor marker and the continue decision.
    d.QOXRUN = 0;
    d.QOXRUN_STOP_CODE = -1;
    // Cleared before the two calls below, so that a 1 found afterwards comes from them and not
    // from an older state.
    m.input.CONTINUE_SIMULATION = 0;
    preprocessor_marker(m);
    continue_decision(m, ui);
    // A continued run checks its snapshot before anything of the previous run is written over.
    if (m.input.CONTINUE_SIMULATION == 1 && !snapshot_intact(m)) {
        return StartUpResult{StartUpEnd::stopped, EXIT_RUN_ERROR};
    }

    // 10. The project reader behind dialog 129.
    m.input.BUILD_NO_TEXT = "20.07.22";
    ui.show_dialog(message_dialog(129, "Loading and Formating Data - Please Wait",
                                  {"RIVULA is loading and formatting data.  PLEASE WAIT!",
                                   "Message will disappear when all the data is prepared and the model enters the "
                                   "flood routing mode."},
                                  ui::DialogMode::modeless, false));
    // Date and status are set before the reader runs. Resetting the status to INPUT_OK ensures
    // that the tests below see only what this reading reported.
    m.input.DATE_TIME_VALUES = ui.date_time();
    m.input.INPUT_STATUS = INPUT_OK;
    // A continued run keeps the previous results until its snapshot is known to
    // fit the project as it is now.
    const bool continued = m.input.CONTINUE_SIMULATION == 1;
    // Has to come before the reader is called, because the hold is meant to cover the files that
    // are replaced while the project is being read.
    if (continued) m.files.hold_replacements();
    // A negative value means that the reader came back normally. Zero or more is an exit status,
    // so even 0 ends the run further down.
    const int program_end = hooks.INPUTD(m, message);
    ui.close_dialog(129);
    if (continued) {
        // The snapshot is compared only with a project that was read without errors. After a
        // failed reading the comparison is skipped, the replacements are released and the failure
        // takes its normal way out below.
        const bool read = program_end < 0 && m.input.INPUT_STATUS != INPUT_DATA_ERROR &&
                          m.input.INPUT_STATUS != INPUT_FATAL;
        // Returning here bypasses release_replacements, so the hold on the previous results is not
        // lifted for a snapshot that does not fit.
        if (read && !snapshot_fits_project(m)) return StartUpResult{StartUpEnd::stopped, EXIT_RUN_ERROR};
        m.files.release_replacements();
    }
    if (program_end >= 0) {
        // A failed record 1 returned long before this point, so any text found here was put there
        // by the reader.
        if (!message.empty()) std::fprintf(stderr, "rivula: %s\n", message.c_str());
        m.input.check.close();
        return StartUpResult{StartUpEnd::stopped, program_end};
    }
    if (m.input.INPUT_STATUS != INPUT_DATA_ERROR && m.input.INPUT_STATUS != INPUT_FATAL) {
        // Asked only of a project without input errors. An empty name means that all its
        // components can be simulated.
        if (const std::string component = hooks.unsupported_component(m); !component.empty()) {
            m.input.check.CURRENT_DATA_FILE = "CONT.DAT";
            m.input.check.step_back(2);  // the closing "NO DATA INPUT ERRORS" lines, when they are last
            m.input.check.write(startup_error_layout(),
                                {Value(std::string_view("THIS PROJECT USES " + component +
                                                        ", WHICH THIS VERSION OF THE PROGRAM CANNOT SIMULATE YET"))});
            // The run does not stop here. The changed status sends it through the data-error exit
            // at step 16, so steps 11 to 14 still run first.
            m.input.INPUT_STATUS = INPUT_DATA_ERROR;
        }
    }

    // 11. A large grid whose graphics the reader turned off.
    if (m.grid.GRID_ELEMENT_COUNT > LARGE_GRID_CELLS && m.input.GRAPHICS_OFF == 1) {
        // This step only informs the user; neither LGPLOT nor GRAPHICS_OFF is changed by it.
        ui.show_dialog(message_dialog(
            128, "Graphics Display Turned Off",
            {"The graphics display was turned off (LGPLOT = 2) in CONT.DAT because the runtime display will "
             "significantly slow down the model and the resolution is too small for a grid system > 200,000 elements.",
             "Message will disappear is 3 seconds."},
            ui::DialogMode::modeless, false));
        ui.wait(std::chrono::seconds(3));
        ui.close_dialog(128);
    }

    // 12. "BASE.OUT".
    if (c.NOPRTFP != 2) {
        // With NOPRTFP at 2 the unit is not opened here, so code that writes to BASE_UNIT has to
        // allow for its absence.
        if (const auto r = m.files.open(BASE_UNIT, "BASE.OUT", OpenMode::unknown); !r.ok()) {
            return startup_error(m, "BASE.OUT", "BASE.OUT CANNOT BE CREATED: " + r.message);
        }
    }

    // 13. Stage-storage cells.
    if (m.storage.STORAGE_SWITCH == 1) stage_storage_adjustment(m);

    // 14. The restart files (IBACKUP 2 was turned into 0 by the reader).
    if (c.IBACKUP == 1) {
        struct Restart {
            int unit;
            const char* name;
            bool wanted;
        };
        // The two basic files are always wanted and the rest follow the components in use. With
        // ISED at 1 and ICHANNEL at 0, units 150, 151 and 157 are opened for volume, floodplain
        // and sediment, but not 156, which needs both switches.
        const Restart restart[] = {
            {150, "VOLUMEBINARY.OUT", true},
            {151, "FPLAINBINARY.OUT", true},
            {157, "SEDBINARY.OUT", c.ISED == 1},
            {152, "CHANBINARY.OUT", c.ICHANNEL == 1},
            {156, "XSECSEDBINARY.OUT", c.ICHANNEL == 1 && c.ISED == 1},
            {153, "STREETBINARY.OUT", c.STREET_SWITCH == 1},
            {154, "CROSSBINARY.OUT", m.fpxsec.FPXSEC_COUNT > 0},
            {155, "HYSTRUCBINARY.OUT", c.HYDSTR_SWITCH == 1},
        };
        for (const Restart& f : restart) {
            if (!f.wanted) continue;
            // The first file that cannot be created stops the run, so a run with IBACKUP at 1 does
            // not go on with an incomplete set of restart files.
            if (const auto r = m.files.open_binary(f.unit, f.name, OpenMode::unknown); !r.ok()) {
                return startup_error(m, f.name, std::string(f.name) + " CANNOT BE CREATED: " + r.message);
            }
        }
    }

    // 15. The pre-processor's window closes (with the display).

    // 16. The reader's status.
    if (m.input.INPUT_STATUS == INPUT_FATAL) return StartUpResult{StartUpEnd::exit_dialogs, 0};
    // The status stays 0 here because exit_dialogs raises it to 1 for an input with data errors.
    // Both exits come before the geometry step, so no grid computation is done on data that were
    // refused.
    if (m.input.INPUT_STATUS == INPUT_DATA_ERROR) return StartUpResult{StartUpEnd::data_error_exit, 0};

    // 17. Grid geometry and interface lengths.
    hooks.GRIDGEO(m);
    OVR_PRISFLOW(m);
    if (c.LEVEE_SWITCH == 1) display::levee_display_lines(m);

    // 18. The reader's warnings.
    reader_warning_dialog(m, ui);

    // 19. The hydrograph window (gridded rainfall has none).
    if ((c.LGPLOT == -1 || c.LGPLOT == 2) && !(c.IRAIN == 1 && m.rain.RAINCELL_SWITCH == 1)) hooks.WINHYD(m);

    // 20. Running-report headers.
    running_report_headers(m);

    // 21. The text panel.
    d.TEXT_PANEL_ROW_Y = 975.0f;
    // The row position above is set in every display mode, but the panel is drawn only in mode 0.
    // It is cleared first and then given its heading, since the reverse order would wipe the
    // heading out.
    if (c.LGPLOT == 0) {
        ui.clear_text_panel();
        display::text_panel_clear(m, ui);
        text_panel_heading(m, ui, false);
    }

    // 22. "TIME.OUT".
    time_out_header(m);
    // Also reached with a warning status such as 7 or 25: warnings are shown in step 18 but do not
    // keep the run from starting.
    return StartUpResult{StartUpEnd::run, 0};
}

}  // namespace rivula::driver
