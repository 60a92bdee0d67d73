// The hooks of a real run.
#include "driver/default_hooks.h"

#include "driver/step_bookkeeping.h"
#include "driver/volume_balance.h"
#include "floodplain/evaporation.h"
#include "floodplain/cross_sections.h"
#include "floodplain/floodplain.h"
#include "driver/initial_state.h"
#include "floodplain/inflow.h"
#include "floodplain/outflow_nodes.h"
#include "floodplain/rainfall.h"
#include "floodplain/sources.h"
#include "grid/gridgeo.h"
#include "input/inputd.h"
#include "model/model.h"
#include "output/interval_report.h"
#include "output/maxvalu.h"
#include "output/binaryout.h"
#include "output/qox_snapshot.h"
#include "output/ttime_tep.h"
#include "output/comparison.h"
#include "output/cross_section_reports.h"
#include "output/output_sequence.h"
#include "output/run_summary.h"
#include "outflow/outnq.h"
#include "platform/ui/headless_ui.h"
#include "driver/preprocessor.h"
#include "driver/restart_reader.h"

namespace rivula::driver {

// Connects the driver's hook calls to the functions that do the work for input, floodplain, output
// and run control. Many hooks just pass the model on, and results travel back in it. The two
// reading hooks also turn the reader's outcome into a return value and a message; INPUTD returns
// -1, with the message untouched, when the reader hands back no end result. interval_report and
// OUTPUT build a local adapter object for the report writer, which calls back through it for the
// pieces that come from elsewhere.
int DefaultHooks::INPUTD(Model& m, std::string& message) {
    const auto end = input::INPUTD(m);
    if (!end) return -1;
    message = end->message;
    return end->status;
}

bool DefaultHooks::read_control_record_1(Model& m, std::string& message) {
    const records::IoResult r = input::read_control_record_1(m);
    if (r.ok()) return true;
    message = r.message;
    // The reader's own text has priority; these two are the fallback, which tells a file that is
    // too short from a record that cannot be read.
    if (message.empty()) {
        message = r.eof() ? "CONT.DAT ends before its first record is complete"
                          : "CONT.DAT record 1 cannot be read";
    }
    if (r.line > 0) message += " (line " + std::to_string(r.line) + ")";
    if (!r.token.empty()) message += ": \"" + r.token + "\"";
    return false;
}

// The namespace prefix is needed in these forwards: inside the member function the bare name would
// find the member itself, and the call would recurse.
void DefaultHooks::GRIDGEO(Model& m) { rivula::GRIDGEO(m); }
void DefaultHooks::OVR_PRISFLOW(Model& m) { rivula::OVR_PRISFLOW(m); }

// The hook's name differs from the work behind it: this step prepares the floodplain sources.
void DefaultHooks::initial_state_components(Model& m) { prepare_floodplain_sources(m); }
void DefaultHooks::RAIN(Model& m) { rivula::RAIN(m); }
void DefaultHooks::INFLOW(Model& m) { rivula::INFLOW(m); }
// The time loop has set EVAP_DAY, EVAP_HOUR and EVAP_STEP_DEPTH = 0 for the attempt.
void DefaultHooks::EVAPORATION(Model& m) { rivula::EVAPORATION(m); }
// The source and sink hooks hold views of the model's tables: built afresh for every attempt.
void DefaultHooks::OVRLAND(Model& m) { rivula::OVRLAND(m, source_sink_hooks(m)); }
void DefaultHooks::cumulative_volumes(Model& m, bool floodplain_applied) {
    rivula::cumulative_volumes(m, floodplain_applied);
}
void DefaultHooks::mudflow_update(Model& m) { rivula::mudflow_update(m); }
void DefaultHooks::OUTFLOW_NODE_DEPTH(Model& m) { rivula::OUTFLOW_NODE_DEPTH(m); }
void DefaultHooks::outflow_node_maxima(Model& m) { rivula::outflow_node_maxima(m); }
void DefaultHooks::depth_duration(Model& m) { rivula::depth_duration(m); }
void DefaultHooks::moving_storm(Model& m) { rivula::moving_storm(m); }
void DefaultHooks::volume_handover(Model& m) { rivula::volume_handover(m); }
void DefaultHooks::VOLUME(Model& m) { rivula::VOLUME(m); }
void DefaultHooks::inundated_areas(Model& m) { rivula::inundated_areas(m); }

void DefaultHooks::MAXVALU(Model& m) { output::MAXVALU(m); }

namespace {

// The pieces of the interval sequence other components supply; those not
// built yet keep the base behaviour (nothing).
class IntervalHooks : public output::IntervalParts {
public:
    // Holds a reference, not a copy, so the hooks object must outlive this one. interval_report
    // meets that by making the adapter a local of its own call.
    explicit IntervalHooks(Hooks& hooks) : hooks_(hooks) {}
    void close_hydrograph_window(Model& m) override { hooks_.close_hydrograph_window(m); }
    void snapshot_start(Model& m) override { output::QOX_SNAPSHOT_START(m); }
    void snapshot_cell_record(Model& m, int cell) override { output::qox_snapshot_record(m, cell); }
    bool stop_request(Model& m) override { return output::QOX_STOP_CHECK(m); }
    void CROSS2(Model& m) override { rivula::CROSS2(m); }
    // Passes the current step and TIMDEP_NEXT separately, besides the model that holds them.
    void restart_snapshot(Model& m) override { output::BINARYOUT(m, m.clock.DT, m.driver.TIMDEP_NEXT); }

private:
    Hooks& hooks_;
};

}  // namespace

// The counts are collected afresh for each report through the hooks' own count methods, so a
// change to such a method reaches the report as well. The adapter and the counts last for this one
// call.
void DefaultHooks::interval_report(Model& m, ui::Ui& ui) {
    IntervalHooks parts(*this);
    output::IntervalCounts counts;
    counts.CHAN_ELEMENT_COUNT = CHAN_ELEMENT_COUNT(m);
    counts.FPXSEC_COUNT = FPXSEC_COUNT(m);
    counts.OUTFLOW_NODE_COUNT = OUTFLOW_NODE_COUNT(m);
    counts.HYDSTR_COUNT = HYDSTR_COUNT(m);
    output::interval_report(m, ui, parts, counts);
}

namespace {

// The report writers of other subsystems that the end-of-run report calls;
// the components not built yet keep the base behaviour (nothing).
class EndOfRunHooks : public output::EndOfRunParts {
public:
    // The same arrangement as for the interval report, but with state: the object also owns the
    // comparison.
    explicit EndOfRunHooks(Hooks& hooks) : hooks_(hooks) {}
    void DEPPLT(Model& m) override { hooks_.DEPPLT(m); }
    void OUTNQ(Model& m) override { outflow::OUTNQ(m); }
    void CROSSQ(Model& m) override { output::CROSSQ(m); }
    void HYCROSS(Model& m) override { output::HYCROSS(m); }
    output::ComponentTotals component_totals(Model& m) override {
        // Fields not set here keep the defaults of ComponentTotals.
        output::ComponentTotals t;
        t.STARTING_WS = m.reservoir.STARTING_WS;  // reservoirs: the inflow line names the starting water
        return t;
    }
    void compare_element_line(Model&, int member, int element, std::string_view) override {
        comparison_.element_line(member, element);
    }
    void compare_element_files(Model& m) override { comparison_.element_members(m); }
    void compare_ranked_list(Model& m, int member) override { comparison_.ranked_list(m, member); }
    void comparison_summary(Model& m) override { comparison_.summary(m); }

private:
    Hooks& hooks_;
    // One object for the whole report: the element lines, element files, ranked lists and summary
    // go to the same comparison, so what it holds carries from one call to the next. A new adapter
    // starts with a new comparison, so OUTPUT must use a single one throughout.
    output::Comparison comparison_;
};

}  // namespace

// The terminal run's user interface: the hooks do not carry the run's Ui.
void DefaultHooks::OUTPUT(Model& m) {
    // Made for this call and gone at its end, so the report does not draw through the Ui that the
    // driver hands to other hooks. SUMMARYBOX makes another of its own.
    ui::HeadlessUi ui;
    EndOfRunHooks parts(*this);
    output::OUTPUT(m, ui, parts);
}

void DefaultHooks::SUMMARYBOX(Model& m) {
    ui::HeadlessUi ui;
    output::SUMMARYBOX(m, ui);
}

void DefaultHooks::preprocessor_marker(Model& m) { driver::preprocessor_marker(m); }
// Unlike OUTPUT, this hook is given a Ui by its caller and passes on that same one.
void DefaultHooks::continue_decision(Model& m, ui::Ui& ui) { driver::continue_decision(m, ui); }
bool DefaultHooks::restart_reader(Model& m) { return driver::restart_reader(m); }
void DefaultHooks::TTIME_TEP(Model& m) { output::TTIME_TEP(m); }
void DefaultHooks::preprocessor_end(Model& m, ui::Ui& ui) { driver::preprocessor_end(m, ui); }
void DefaultHooks::preprocessor_cleanup(Model& m) { driver::preprocessor_cleanup(m); }

// Also the source of the cross-section count that interval_report hands to the report writer.
int DefaultHooks::FPXSEC_COUNT(const Model& m) const { return m.fpxsec.FPXSEC_COUNT; }
int DefaultHooks::STORAGE_SWITCH(const Model& m) const { return m.storage.STORAGE_SWITCH; }
void DefaultHooks::CROSS1(Model& m) { rivula::CROSS1(m); }

// Gathers what the storage adjustment needs into a view: the four switches are copied, the tables
// are passed as pointers to the model's own. Built anew on each call, it picks up the current
// switches. It must not be kept beyond the life of the model, and tables added to it should be set
// before adjust_storage_cells runs.
void DefaultHooks::stage_storage_adjustment(Model& m) {
    StorageView v;
    v.ARF_SWITCH = m.control.ARF_SWITCH;
    v.ICHANNEL = m.control.ICHANNEL;
    v.STREET_SWITCH = m.control.STREET_SWITCH;
    v.MULTCHN_SWITCH = m.control.MULTCHN_SWITCH;
    // From here on addresses are stored, not contents, so the adjustment works on the model's
    // tables themselves and nothing has to be copied back.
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

}  // namespace rivula::driver
