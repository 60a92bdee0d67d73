// The end of an output interval: the interval reports in their fixed order.
//
// The sequence (run once per output interval on the main thread, after the
// last accepted step of the interval):
//   1. the mean step of the interval (INTERVAL_DT_SUM becomes the mean, the
//      count taken in single precision) and VOLUME_ERROR_PERCENT;
//   2. the "SUMMARY.OUT" line; 3. the "SURFAREA.OUT" line;
//   4. the "CHVOLUME.OUT" line (channels; hook); 5. the "SEDCONSERV.OUT" line
//      (sediment; hook); 6. the text-panel row (LGPLOT 0);
//   7. the "BASE.OUT" heading; 8. CROSS2 (cross sections; hook);
//   9. the storm-drain records (hook);
//  10. the floodplain outflow nodes: "OUTNQ.TMP" records and "BASE.OUT" rows;
//  11. the channel heading of "BASE.OUT", the channel element pass (hook) and
//      the channel outflow lines;
//  12. the structure averages and maxima (hook);
//  13. the time-step line of "BASE.OUT";
//  14. the start of the pre-processor's depth snapshot (hook);
//  15. OVR_INFLOW_STEP_VOLUME = 0, and the street depth changes (hook);
//  16. the cell pass: the snapshot record of each cell (hook), the floodplain
//      sediment report line (hook) and the roughness check;
//  17. the pre-processor's stop request (hook): a stop ends the sequence;
//  18. the structure records (hook); 19. the levee and breach records (hook);
//  20. the restart snapshot (IBACKUP 1; hook).
// Moving NEXT_OUTPUT_TIME on by OUTPUT_INTERVAL is the time loop's, right after
// this sequence (it does not run after a stop or an error).
//
// Roughness check: the first cell whose n is 0 or less in a project without
// channels writes "N-VALUES ARE LESS THAN OR EQUAL TO 0.000 IN FPLAIN.DAT" to
// "ERROR.CHK", shows dialog 102, waits 2 seconds (the Ui's monotonic clock) and
// ends the run with INPUT_STATUS 99; nothing after it in the interval runs.
#pragma once

#include "output/base_out.h"
#include "platform/ui/ui.h"

namespace rivula {
struct Model;
}

namespace rivula::output {

// Counts of component elements the sequence tests (0 for components not built).
struct IntervalCounts {
    int CHAN_ELEMENT_COUNT = 0;
    int ICHNSEG = 0;           // channel segments
    int FPXSEC_COUNT = 0;      // floodplain cross sections
    int OUTFLOW_NODE_COUNT = 0;
    int HYDSTR_COUNT = 0;
};

// The pieces of the sequence that belong to other components. Each runs only
// under the condition of its item (tested by the sequence); the base class
// does nothing, which is what a run does while the component is not built.
class IntervalParts {
public:
    virtual ~IntervalParts() = default;

    virtual void channel_volume_line(Model&) {}         // 4: "CHVOLUME.OUT"
    virtual void sediment_conservation_line(Model&) {}  // 5: "SEDCONSERV.OUT"
    virtual void CROSS2(Model&) {}                      // 8: floodplain cross-section records
    virtual void storm_drain_records(Model&) {}         // 9: "SWMMQIN.TMP", "SWMMOUTFIN.TMP"
    // 11: the channel inflow, outflow and withdrawal lines of "BASE.OUT".
    virtual ChannelReportLines channel_report_lines(const Model&) { return {}; }
    // 11: the channel element pass (averages, maxima, "BASE.OUT" rows through
    // base_out.h, "HYCHAN.TMP", "WSTIME.OUT", the channel sediment line).
    virtual void channel_element_pass(Model&) {}
    virtual void structure_averages(Model&) {}          // 12
    virtual void snapshot_start(Model&) {}              // 14: QOXRUN 1
    virtual void street_interval_reset(Model&) {}       // 15: STR_DEPTH_CHANGE = 0 (STREET_SWITCH 1)
    virtual void snapshot_cell_record(Model&, int) {}   // 16: QOXRUN 1, the cell's depth record
    // 16: the floodplain report cell of the sediment report (0: none) and its line.
    virtual int sediment_report_cell(const Model&) { return 0; }
    virtual void floodplain_sediment_line(Model&) {}
    virtual void close_hydrograph_window(Model&) {}     // before dialog 102 of the roughness check
    // 17: the pre-processor's stop request; true ends the run here.
    virtual bool stop_request(Model&) { return false; }
    virtual void structure_records(Model&) {}           // 18: "HYDROSTRUCT.TMP", bridge reports
    virtual void levee_records(Model&) {}               // 19: "LEVOVERTOP.TMP", "BREACH.TMP", "DAMBREACH_VOLUME.OUT"
    virtual void restart_snapshot(Model&) {}            // 20: BINARYOUT(DT, TIMDEP_NEXT), IBACKUP 1
};

// How the sequence ended.
enum class IntervalEnd {
    go_on,              // item 20 done; the time loop moves NEXT_OUTPUT_TIME on
    preprocessor_stop,  // the pre-processor asked for the stop (m.driver.END set)
    roughness_error,    // a cell without roughness (INPUT_STATUS 99, m.driver.END set)
};

// The interval sequence above.
IntervalEnd interval_report(Model& m, ui::Ui& ui, IntervalParts& parts, const IntervalCounts& counts);

// Item 6: one row of the text panel (TIME, mean step, VOLUME_ERROR,
// VOLUME_ERROR_PERCENT), then TEXT_PANEL_ROW_Y moves down one row; below the
// last row the panel is cleared and the rows start again at the top. Returns
// the height the row was drawn at.
float text_panel_row(Model& m, ui::Ui& ui);

// The switches of "BASE.OUT" for this model.
BaseOutSwitches base_out_switches(const Model& m, const IntervalCounts& counts);

}  // namespace rivula::output
