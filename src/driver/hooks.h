// The routines of other subsystems that the driver calls, in one place.
//
// The driver calls every routine of another subsystem through a Hooks object:
// the project reader, the grid geometry, the routing of one step, the pieces of
// the accepted-step sequence, the interval reporting and the end-of-run
// writers. The base class holds what a run does while a subsystem is not
// built: nothing, or a count of 0 for a component that then never runs.
// DefaultHooks (default_hooks.h) binds the routines that exist; a test derives
// its own Hooks to put a scripted routing in place.
//
// Every hook runs on the main thread; a routing hook runs its own parallel
// loops and returns when they are done.
#pragma once

#include <span>
#include <string>

#include "platform/ui/ui.h"

namespace rivula {
struct Model;
}

namespace rivula::driver {

class Hooks {
public:
    virtual ~Hooks() = default;

    // ---- start-up
    // Reads "CONT.DAT" from record 2 on and every project file; leaves INPUT_STATUS.
    // Returns an exit status when the reader ended the whole program (the message
    // is then in `message`), or -1 when it returned to the driver.
    virtual int INPUTD(Model& m, std::string& message);
    // Reads record 1 of "CONT.DAT" (unit 30 open at line 1): SIMUL, OUTPUT_INTERVAL,
    // LGPLOT, UNITS_SWITCH, IBACKUP. False when the record cannot be read; `message`
    // then says why, with the line.
    virtual bool read_control_record_1(Model& m, std::string& message);
    virtual void GRIDGEO(Model& m);
    virtual void OVR_PRISFLOW(Model& m);           // interface lengths of the floodplain
    virtual void WINDOW(Model& m);                 // the main window and its start banner
    virtual void WINHYD(Model& m);                 // the inflow-hydrograph and rainfall window
    virtual void close_hydrograph_window(Model& m);
    virtual void preprocessor_marker(Model& m);    // "QOXRUN.DAT": may set QOXRUN and LGPLOT -1
    virtual void continue_decision(Model& m, ui::Ui& ui);  // sets CONTINUE_SIMULATION (0: a new run)
    virtual void preprocessor_window_close(Model& m);
    // The stage-storage adjustment of the start-up (adjust_storage_cells in
    // initial_state.h) on the model's storage tables; STORAGE_SWITCH is 1.
    virtual void stage_storage_adjustment(Model& m);
    // Reads the restart snapshot when CONTINUE_SIMULATION is 1. False when the
    // snapshot cannot be read (the run then ends with an error).
    virtual bool restart_reader(Model& m);
    // A component the project uses that this build cannot run yet: its name, or
    // empty when the project can run.
    virtual std::string unsupported_component(const Model& m);

    // ---- counts of component elements (those of components not built yet are 0)
    virtual int CHAN_ELEMENT_COUNT(const Model& m) const;
    virtual int INFLOW_FP_NODE_COUNT(const Model& m) const;
    virtual int OUTFLOW_NODE_COUNT(const Model& m) const;
    virtual int STAGE_BC_COUNT(const Model& m) const;
    virtual int FPXSEC_COUNT(const Model& m) const;
    virtual int HYDSTR_COUNT(const Model& m) const;
    virtual int STORAGE_SWITCH(const Model& m) const;
    virtual int RESERVOIR_SWITCH(const Model& m) const;

    // ---- initial state: components whose tables are not in the model yet
    // (channels, streets, levees, structures, sediment, cross sections,
    // multiple channels).
    virtual void initial_state_components(Model& m);
    // The cells of the floodplain outflow nodes, 1..OUTFLOW_NODE_COUNT (0 for a
    // rejected cell).
    virtual std::span<const int> outflow_node_cells(const Model& m) const;

    // ---- one step attempt, in the order of the attempt
    virtual void zero_step_tables(Model& m);   // per-step zeroing of component tables
    virtual void RAIN(Model& m);
    virtual void INFLOW(Model& m);
    virtual void EVAPORATION(Model& m);         // the loop has set EVAP_DAY, EVAP_HOUR, EVAP_STEP_DEPTH = 0
    virtual void CHAN(Model& m);                // sets CHAN_STABILITY_CODE, CHAN_FAILED_CELL
    virtual void STREET(Model& m);              // sets STR_STABILITY_CODE, STR_FAILED_CELL
    virtual void OVRLAND(Model& m);             // sets FP_FAIL_CODE, FP_FAIL_CELL

    // ---- window messages
    virtual void ZOOMCONT(Model& m);
    virtual void close_zoom_window(Model& m);
    virtual void DEPPLT(Model& m);
    virtual void ZOOMIT(Model& m);
    virtual void HYDPLOT(Model& m);

    // ---- the accepted-step sequence, in its order
    virtual void structure_handover(Model& m);  // structures' volumes to the channels
    // Cumulative inflow, rain, evaporation and debris-basin totals of the step,
    // and the structure report sums. `floodplain_applied` is false when the
    // floodplain update of the step did not run (a stability outcome after a
    // failed attempt): the floodplain's inflow and rain were then not put on the
    // cells and must not be booked.
    virtual void cumulative_volumes(Model& m, bool floodplain_applied);
    virtual void CHANUPDATE(Model& m);
    virtual void INTER(Model& m, int kind);     // 0 channel-floodplain, 1 street-floodplain
    virtual void mudflow_update(Model& m);
    virtual void CHANSTAGEUPDATE(Model& m);
    virtual void OUTFLOW_NODE_DEPTH(Model& m);
    virtual void LEVEE_DAM_FAILURE(Model& m);
    virtual void MAXVALU(Model& m);
    virtual void outflow_node_maxima(Model& m);
    virtual void depth_duration(Model& m);
    virtual void moving_storm(Model& m);
    virtual void TTIME_TEP(Model& m);
    virtual void volume_handover(Model& m);     // the balance's copies of the totals
    virtual void long_culvert_volumes(Model& m);
    virtual void SWMM_STARTIF(Model& m);        // may set INPUT_STATUS 99
    virtual void CHAN_FLOW_DEPTH_UPDATE(Model& m);  // every element not an outflow element
    virtual void VOLUME(Model& m);
    virtual void channel_balance(Model& m);
    virtual void CROSS1(Model& m);
    virtual void inundated_areas(Model& m);

    // ---- the end of an output interval: the interval reports, the
    // pre-processor's stop request and the restart snapshot (items 1 to 20 of
    // the interval sequence; the loop then moves NEXT_OUTPUT_TIME on). It may
    // end the run by setting m.driver.END (pre-processor stop, data error).
    virtual void interval_report(Model& m, ui::Ui& ui);

    // ---- run end
    virtual void SWMM_FINAL(Model& m);
    virtual void OUTPUT(Model& m);
    virtual void structure_report(Model& m);
    virtual void SUMMARYBOX(Model& m);
    virtual void preprocessor_end(Model& m, ui::Ui& ui);  // end handshake with the pre-processor
    virtual void preprocessor_cleanup(Model& m); // its marker files
};

}  // namespace rivula::driver
