// Run headers and start clock; the data-error exit; the run end and the exit dialogs.
#include <chrono>
#include <cstdio>
#include <string>

#include "common/record_values.h"
#include "display/display.h"
#include "driver/driver.h"
#include "common/data_errors_dialog.h"
#include "driver/groundwater_steps.h"
#include "driver/hooks.h"
#include "driver/preprocessor.h"
#include "driver/run_phases.h"
#include "driver/volume_balance.h"
#include "model/model.h"
#include "output/hdf5_results.h"
#include "output/run_summary.h"
#include "platform/ui/headless_ui.h"
#include "platform/records/records.h"
#include "stormdrain/surface_exchange.h"
#include "structures/structure_reports.h"

namespace rivula::driver {

namespace {

using records::Layout;
using records::OpenMode;
using records::Value;

inline constexpr int SUMMARY_UNIT = 11;
inline constexpr int OUTNQ2_UNIT = 76;
inline constexpr int BATCHCYCLE_UNIT = 300;
inline constexpr int ENDRUNBATCH_UNIT = 199;
inline constexpr float STABILITY_NOTICE_CODE = 98.0f;  // notices for codes of 98 and above
inline constexpr double SQUARE_FEET_PER_ACRE = 43560.0;
inline constexpr double SQUARE_MILES_PER_ACRE = 0.001562;
inline constexpr double SQUARE_KM_PER_SQUARE_M = 0.000001;

constexpr const char* BUILD_BANNER = "RIVULA FLOOD ROUTING MODEL - Build No. 20.07.22";

using record_values::I;

const Layout& created_layout() {
    static const Layout layout(
        R"~(( / 5X "THIS OUTPUT FILE WAS CREATED ON:  " I2 "/" I2 "/" I4 "  AT:  " I2 ":" I2 ":" I2 ))~");
    return layout;
}

const Layout& terminated_layout() {
    static const Layout layout(
        R"~(( / 5X "THIS OUTPUT FILE WAS TERMINATED ON:  " I2 "/" I2 "/" I4 "  AT:  " I2 ":" I2 ":" I2 ))~");
    return layout;
}

const Layout& stability_notice_layout(int component) {
    static const Layout floodplain(
        R"~(( / / 2X "STABILITY CRITERIA WAS EXCEEDED!" / 2X "THE MINIMUM TIMESTEP " F6.3 " SEC. IS TOO LARGE!" / )~"
        R"~(2X "REDUCE THE COURANT NUMBER OR TIME_ACCEL PARAMETER IN TOLER.DAT FILE" / / )~"
        R"~(2X "THE NODE OF UNRESOLVED DEPTH IS FLOODPLAIN NODE: " I6 ))~");
    static const Layout channel(
        R"~(( / / 2X "STABILITY CRITERIA WAS EXCEEDED!" / 2X "THE MINIMUM TIMESTEP " F6.3 " SEC. IS TOO LARGE!" / )~"
        R"~(2X "REDUCE THE COURANT NUMBER OR TIME_ACCEL PARAMETER IN TOLER.DAT FILE" / / )~"
        R"~(2X "THE NODE OF UNRESOLVED DEPTH IS CHANNEL NODE: " I6 ))~");
    static const Layout street(
        R"~(( / / 2X "STABILITY CRITERIA WAS EXCEEDED!" / 2X "THE MINIMUM TIMESTEP " F6.3 " SEC. IS TOO LARGE!" / )~"
        R"~(2X "REDUCE THE COURANT NUMBER OR TIME_ACCEL PARAMETER IN TOLER.DAT FILE" / / )~"
        R"~(2X "THE NODE OF UNRESOLVED DEPTH IS STREET NODE: " I6 ))~");
    return component == 0 ? floodplain : component == 1 ? channel : street;
}

const Layout& data_error_record_layout() {
    static const Layout layout(
        R"~(( / 2X "*** THERE ARE POTENTIAL DATA ERROR(S) IN FILE  " A12 " ***" / / )~"
        R"~(2X "YOU CAN ALSO REVIEW THE BACKUP FILES WITH THE EXTENSION...*.BAC" / / )~"
        R"~(2X "NOTE: IF THERE ARE NO FILES WITH THE EXTENSION *.BAC" / )~"
        R"~(2X "SET THE VARIABLE IBACKUP=1 IN THE CONT.DAT FILE" ))~");
    return layout;
}

// The stability notices (floodplain, channel, street) of the codes at 98 or above, to one file.
template <class Write>
bool stability_notices(const Model& m, Write write) {
    const DriverState& d = m.driver;
    const float codes[3] = {d.FP_FAIL_CODE, d.CHAN_STABILITY_CODE, d.STR_STABILITY_CODE};
    const int cells[3] = {d.FP_FAIL_CELL, d.CHAN_FAILED_CELL, d.STR_FAILED_CELL};
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        if (codes[k] >= STABILITY_NOTICE_CODE) {
            write(stability_notice_layout(k), m.clock.DT, cells[k]);
            any = true;
        }
    }
    return any;
}

// Inundated areas at the run end: floodplain (and channel) area whose maximum
// depth exceeded the cell's dry depth, and the part deeper than INUNDATION_DEPTH.
// A serial pass: the sums come out the same for any thread count.
void inundated_areas_at_end(Model& m) {
    DriverState& d = m.driver;
    d.FP_WETTED_AREA = 0.0;
    d.FP_WETTED_AREA_DEEP = 0.0;
    d.CHAN_WETTED_AREA = 0.0;
    d.CHAN_WETTED_AREA_DEEP = 0.0;
    const auto& fp = m.floodplain;
    const auto& max_depth = m.output.MAX_DEPTH;
    const double deep = static_cast<double>(d.INUNDATION_DEPTH);
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        if (!max_depth.holds(c) || !fp.OVR_SURFACE_AREA.holds(c) || !fp.CELL_TOL.holds(c)) break;
        // With multiple channels a rill or gully cell counts its channel's area and a
        // gutter cell nothing.
        double area = fp.OVR_SURFACE_AREA(c);
        if (m.control.MULTCHN_SWITCH == 1 && m.multchn.MULTCHN_FLAG.holds(c)) {
            const int kind = m.multchn.MULTCHN_FLAG(c);
            if (kind == MULTCHN_KIND_GULLY) area = m.multchn.MULTCHN_SURFACE_AREA(c);
            if (kind == MULTCHN_KIND_GUTTER) area = 0.0;
        }
        if (max_depth(c) > fp.CELL_TOL(c)) d.FP_WETTED_AREA += area;
        if (max_depth(c) > deep) d.FP_WETTED_AREA_DEEP += area;
    }
    d.MAX_INUNDATED_AREA = d.FP_WETTED_AREA + d.CHAN_WETTED_AREA;
    d.MAX_INUNDATED_AREA_DEEP = d.FP_WETTED_AREA_DEEP + d.CHAN_WETTED_AREA_DEEP;
}

// The closing lines of "SUMMARY.OUT" and "BASE.OUT".
void closing_lines(Model& m, ui::Ui& ui) {
    DriverState& d = m.driver;
    d.COMPUTER_RUN_TIME =
        static_cast<float>(std::chrono::duration<double, std::ratio<3600>>(ui.now() - d.START_CLOCK).count());
    records::RecordFile* summary = m.files.file(SUMMARY_UNIT);
    records::RecordFile* base = m.control.NOPRTFP != 2 ? m.files.file(BASE_UNIT) : nullptr;
    const bool metric = m.units.metric();
    const double cells = m.grid.GRID_ELEMENT_COUNT;
    const double cell_size = static_cast<double>(m.grid.CELL_SIZE);

    if (summary != nullptr) {
        static const Layout size_ft(R"~(( 2X "GRID ELEMENT SIZE: " F6.1 1X "FT" ))~");
        static const Layout size_m(R"~(( 2X "GRID ELEMENT SIZE: " F6.1 1X "M" ))~");
        static const Layout count(R"~(( 2X "TOTAL NUMBER OF GRID ELEMENTS: " 1X I9 ))~");
        static const Layout area_english(R"~(( 2X "GRID SYSTEM AREA: " F15.2 1X "ACRES" 3X F15.4 1X "SQ. MI." ))~");
        static const Layout area_metric(R"~(( 2X "GRID SYSTEM AREA: " F20.2 1X "SQ M" 3X F15.4 1X "SQ. KM." ))~");
        static const Layout loops(R"~(( / 2X "TOTAL FLOODPLAIN LOOP COMPUTATIONS: " F21.0 ))~");
        summary->write(metric ? size_m : size_ft, {Value(m.grid.CELL_SIZE)});
        summary->write(count, {I(m.grid.GRID_ELEMENT_COUNT)});
        if (metric) {
            const double area = cells * cell_size * cell_size;
            summary->write(area_metric, {Value(area), Value(area * SQUARE_KM_PER_SQUARE_M)});
        } else {
            const double acres = cells * cell_size * cell_size / SQUARE_FEET_PER_ACRE;
            summary->write(area_english, {Value(acres), Value(acres * SQUARE_MILES_PER_ACRE)});
        }
        // every interface computation of the run, kept by the routing step whether or not
        // the per-interface counts are kept
        summary->write(loops, {Value(static_cast<double>(m.floodplain.OVR_IFACE_COMPUTE_TOTAL))});
    }
    static const Layout run_time(R"~(( / / 5X "COMPUTER RUN TIME:" 6X F10.6 " HRS" ))~");
    static const Layout loop_time(R"~(( 5X "OVERLAND LOOP RUN TIME: " F10.6 " HRS" ))~");
    if (base != nullptr) base->write(run_time, {Value(d.COMPUTER_RUN_TIME)});
    if (summary != nullptr) {
        summary->write(run_time, {Value(d.COMPUTER_RUN_TIME)});
        summary->write(loop_time, {Value(d.OVRLAND_WALL_TIME_TOTAL / 3600.0)});
    }
    const ui::DateTimeValues t = ui.date_time();
    const std::initializer_list<Value> stamp = {I(t.month), I(t.day), I(t.year), I(t.hour), I(t.minute), I(t.second)};
    if (base != nullptr) base->write(terminated_layout(), stamp);
    if (summary != nullptr) summary->write(terminated_layout(), stamp);
}

// The run summary unless a batch cycle is on.
void run_summary(Model& m, ui::Ui& ui) {
    const auto& dir = m.files.project_dir();
    bool show = true;
    if (records::file_exists(dir, "BATCHCYCLE.DAT")) {
        std::string first = "   ";
        if (m.files.open(BATCHCYCLE_UNIT, "BATCHCYCLE.DAT", OpenMode::existing).ok()) {
            m.files.file(BATCHCYCLE_UNIT)->read({records::text(first, 3)});
            m.files.close(BATCHCYCLE_UNIT);
        }
        show = first == "OFF";
    }
    if (show && m.control.LGPLOT != 1 && m.control.LGPLOT != 3) {
        ui::HeadlessUi box_ui;  // the summary box of the terminal run
        output::SUMMARYBOX(m, box_ui);
        ui.close_dialog(120);
    }
}

// The scratch files of the run (the structure, levee-overtopping and breach
// files stay while IBACKUP is 1: a continued run appends to them).
void delete_scratch_files(Model& m) {
    const auto& c = m.control;
    auto remove = [&m](int unit) { m.files.close(unit, true); };
    remove(12);
    remove(112);
    remove(76);
    if (m.channel.CHAN_ELEMENT_COUNT > 0) {
        remove(8);
        remove(13);
    }
    if (m.fpxsec.FPXSEC_COUNT > 0) {
        remove(15);
        remove(16);
        remove(122);
    }
    if (c.HYDSTR_SWITCH == 1 && c.IBACKUP == 0) remove(71);
    if (c.LEVEE_SWITCH == 1 && c.IBACKUP == 0) remove(159);
    // "BREACH.TMP" (254) of the breach model (LEVEE_FAILURE_SWITCH 2) stays
    // with them: a continued run appends its rows, and its "BREACH.OUT" then
    // holds the breach hydrograph from the start of the event.
    if (c.LEVEE_SWITCH == 1 && c.IBACKUP == 0 && m.levee.LEVEE_FAILURE_SWITCH == 2) remove(254);
    if (c.SWMM_SWITCH == 1) {
        remove(1561);
        remove(1566);
    }
}

const Layout& write_failure_layout() {
    static const Layout layout(R"~(( / 2X "*** THE RESULTS OF THE RUN CANNOT BE WRITTEN: " A / )~"
                               R"~(2X "    THE RUN ENDS HERE; THE REPORT FILES ARE INCOMPLETE." ))~");
    return layout;
}

// The status of a run whose files are closed: a result file that failed (the
// first failure, `closed`) or an "ERROR.CHK" that failed is reported on
// standard error, and in "ERROR.CHK" while it can still be written, and the
// run ends with status 2 (1 stays 1: the input had data errors). Closes "ERROR.CHK".
int write_failure_status(Model& m, const records::IoResult& closed, int status) {
    auto& check = m.input.check;
    if (!closed.ok()) {
        check.CURRENT_DATA_FILE.clear();
        if (check.is_open() && check.write_failure().empty()) {
            check.write(write_failure_layout(), {Value(std::string_view(closed.message))});
        }
        std::fprintf(stderr, "rivula: the results of the run cannot be written: %s\n", closed.message.c_str());
    }
    check.close();
    if (!check.write_failure().empty()) std::fprintf(stderr, "rivula: %s\n", check.write_failure().c_str());
    const bool failed = !closed.ok() || !check.write_failure().empty();
    return failed && status != EXIT_DATA_ERRORS ? EXIT_RUN_ERROR : status;
}

int loop_end_status(LoopEnd end) {
    switch (end) {
        case LoopEnd::none:
        case LoopEnd::end_time:
            return 0;
        case LoopEnd::user_exit:
        case LoopEnd::close_request:
        case LoopEnd::preprocessor_stop:
            return ui::EXIT_INTERRUPTED;
        case LoopEnd::stability_terminate:
        case LoopEnd::engine_error:
        case LoopEnd::data_error:  // found during the run (a cell without roughness)
        case LoopEnd::write_error:
        case LoopEnd::numeric_error:
        case LoopEnd::groundwater_error:  // the end-of-run reports are written
            return 2;
    }
    return 0;
}

}  // namespace

bool run_headers_and_start_clock(Model& m, ui::Ui& ui) {
    DriverState& d = m.driver;
    // Without the groundwater coupling the stress-period loop runs once; the
    // groundwater clock starts at zero.
    d.NUMBER_OF_STRESS_PERIODS = 1;
    d.TIME_MODFLOW = 0.0f;
    d.MODFLOW_STEP_LENGTH = 0.0f;
    if (!groundwater_set_up(m)) return false;  // groundwater coupling: link, trace, initialised model
    // Every cell starts able to infiltrate.
    if (m.control.INFIL == 1) m.infil.OVR_NO_INFIL.fill(0);
    // Report headers.
    const ui::DateTimeValues t = ui.date_time();
    const std::initializer_list<Value> stamp = {I(t.month), I(t.day), I(t.year), I(t.hour), I(t.minute), I(t.second)};
    if (m.control.NOPRTFP != 2) {
        if (records::RecordFile* base = m.files.file(BASE_UNIT)) {
            static const Layout banner("( 24X A / )");
            base->write(created_layout(), stamp);
            base->write(banner, {Value(std::string_view(BUILD_BANNER))});
        }
    }
    if (records::RecordFile* summary = m.files.file(SUMMARY_UNIT)) {
        static const Layout banner(R"~(( 32X "SUMMARY.OUT FILE" / 18X A / ))~");
        summary->write(banner, {Value(std::string_view(BUILD_BANNER))});
    }
    // The start clock: a monotonic clock, so the run time survives midnight and New Year.
    d.START_CLOCK = ui.now();
    // Messages from here on belong to the run, not to the last data file read.
    m.input.check.CURRENT_DATA_FILE.clear();
    return true;
}

void data_error_exit(Model& m, ui::Ui& ui) {
    if (m.control.LGPLOT == 9) return;  // no dialog in silent mode; the run ends all the same
    ui.show_dialog(data_errors_dialog(ui::DialogMode::modal));
    ui.wait(std::chrono::seconds(2));
}

int exit_dialogs(Model& m, ui::Ui& ui, int status) {
    const int input_status = m.input.INPUT_STATUS;
    const int lgplot = m.control.LGPLOT;
    if (status == 0 && (input_status == INPUT_OUTFLOW_NODE_ERRORS || input_status == INPUT_FATAL ||
                        input_status == INPUT_DATA_ERROR)) {
        status = 1;
    }
    auto finish = [&m, status]() {
        output::close_hdf5_results(m);
        const records::IoResult convergence = m.floodplain.convergence_file.close();
        records::IoResult closed = m.files.close_all();
        if (closed.ok()) closed = convergence;
        if (closed.ok() && !m.results.WRITE_FAILURE.empty()) {
            closed.status = records::Status::error;
            closed.message = m.results.WRITE_FAILURE;
        }
        return write_failure_status(m, closed, status);  // closes "ERROR.CHK"

    };

    // A data error exit writes its record in every display mode, before any dialog.
    if (input_status == INPUT_FATAL) {
        if (m.stormdrain.SWMM_ERROR > 0) {
            static const records::Layout review(R"(( 1X "*** PLEASE ALSO REVIEW STORMDRAIN_ERROR.CHK FILE ***" ))");
            m.input.check.write(review);
        }
        std::string file = m.input.check.CURRENT_DATA_FILE;
        file.resize(CURRENT_DATA_FILE_LENGTH, ' ');
        m.input.check.write(data_error_record_layout(), {Value(std::string_view(file))});
    }
    if (lgplot >= 9) return finish();
    if (input_status == INPUT_OUTFLOW_NODE_ERRORS) {
        if (lgplot == 1 || lgplot == 3) return finish();
        ui.show_dialog(data_errors_dialog(ui::DialogMode::modal));
    }
    if (input_status == INPUT_FATAL) {
        if (lgplot == 1 || lgplot == 3) return finish();
        ui.show_dialog(data_errors_dialog(ui::DialogMode::modal));
        ui.wait(std::chrono::seconds(2));
    }
    if (input_status == INPUT_REVIEW_WARNINGS) {
        if (lgplot == 1) return finish();
        ui::DialogRequest r;
        r.number = 127;
        r.title = "Review ERROR.CHK File";
        r.lines = {"Reminder:  Review the ERROR.CHK file for any warning or error messages."};
        r.mode = ui::DialogMode::modeless;
        ui.show_dialog(r);
        ui.wait(std::chrono::seconds(5));
        ui.close_dialog(127);
    }
    return finish();
}

int run_end(Model& m, ui::Ui& ui, Hooks& hooks, LoopEnd end) {
    DriverState& d = m.driver;
    const ControlState& c = m.control;
    int status = loop_end_status(end);

    // The final volume balance on standard output, however the time loop ended.
    ui.set_status_text(1, volume_balance_line(m));

    // A data error, an engine error or a result file that cannot be written ends
    // the run straight through the exit dialogs.
    if (end == LoopEnd::engine_error || end == LoopEnd::data_error || end == LoopEnd::write_error ||
        end == LoopEnd::numeric_error)
        return exit_dialogs(m, ui, status);

    // 1. The groundwater model is finished on the end-time path; the link listings
    //    without volume are removed.
    groundwater_run_end(m, end);
    // 2. The storm-drain engine's last call (SWMM_FINAL, with the storm drain);
    //    an engine error there still leaves the reports to be written, and the
    //    run ends with status 2.
    if (c.SWMM_SWITCH == 1 && m.stormdrain.SWMM_MODE != 0) {
        stormdrain::SWMM_FINAL(m);
        if (m.stormdrain.SWMM_END_CALL_ERROR == 1) status = 2;
    }
    // 3. The pre-processor's end handshake.
    if (d.QOXRUN == 1) preprocessor_end(m, ui);
    // 4. The end time of the outflow scratch file.
    if (records::RecordFile* outnq2 = m.files.file(OUTNQ2_UNIT)) {
        static const Layout layout("( F10.4 )");
        outnq2->write(layout, {Value(m.clock.TIME)});
    }
    // 5. Stability notices with graphics after an early end.
    if (c.LGPLOT == 2 && d.MIN_TIMESTEP_COUNT == MIN_TIMESTEP_EARLY_END) {
        const bool any = stability_notices(m, [&m](const Layout& layout, double dt, int cell) {
            m.input.check.write(layout, {Value(dt), I(cell)});
        });
        if (any) {
            ui::DialogRequest r;
            r.number = 103;
            r.title = "RIVULA Program Termination - Stability Problems";
            r.lines = {"Stability criteria was exceeded!  The minimum timestep is too large.  Reduce the COURANT "
                       "number in the TOLER.DAT file.  See the ERROR.CHK File for the grid element of unresolved "
                       "depth."};
            r.buttons = {ui::DialogButton{}};
            ui.show_dialog(r);
        }
    }
    // 6. Inundated areas.
    inundated_areas_at_end(m);
    // 7. The end-of-run reports (the map of maxima among them); then the zoom
    //    and plot windows close.
    hooks.OUTPUT(m);
    if (d.DISPLAY_ZOOM_OPEN == 1 && c.LGPLOT != 9) display::close_zoom_window(m, ui);
    display::close_hydrograph_window(ui);
    // 8. The structure hydrograph report.
    if (c.HYDSTR_SWITCH == 1) structures::structure_report(m);
    // 9. Closing lines of "SUMMARY.OUT" and "BASE.OUT".
    closing_lines(m, ui);
    // 10. Run summary.
    run_summary(m, ui);
    // 11. Scratch files.
    delete_scratch_files(m);
    // 12. The pre-processor's marker files.
    if (d.QOXRUN == 1) preprocessor_cleanup(m);
    // 13. Stability notices of an early end in "BASE.OUT", then "ERROR.CHK".
    if (c.NOPRTFP != 2 && d.MIN_TIMESTEP_COUNT == MIN_TIMESTEP_EARLY_END) {
        if (records::RecordFile* base = m.files.file(BASE_UNIT)) {
            stability_notices(m, [base](const Layout& layout, double dt, int cell) {
                base->write(layout, {Value(dt), I(cell)});
            });
        }
        stability_notices(m, [&m](const Layout& layout, double dt, int cell) {
            m.input.check.write(layout, {Value(dt), I(cell)});
        });
    }
    // 14. The batch marker.
    if (c.LGPLOT == 1 || c.LGPLOT == 3) {
        if (m.files.open(ENDRUNBATCH_UNIT, "ENDRUNBATCHTEST.OUT", OpenMode::replace).ok()) {
            m.files.close(ENDRUNBATCH_UNIT);
        }
    }
    // 15-16. Exit dialogs; every file closed.
    return exit_dialogs(m, ui, status);
}

}  // namespace rivula::driver
