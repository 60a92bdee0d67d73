// The end of an output interval: the interval reports in their fixed order.
//
// The sequence (run once per output interval on the main thread, after the
// last accepted step of the interval). It reads the model: whether a
// component's piece runs follows from its switch or element count there.
//   1. the mean step of the interval (INTERVAL_DT_SUM becomes the mean, the
//      count taken in single precision) and VOLUME_ERROR_PERCENT;
//   2. the "SUMMARY.OUT" line; 3. the "SURFAREA.OUT" line;
//   4. the "CHVOLUME.OUT" line (channels); 5. the "SEDCONSERV.OUT" line
//      (sediment); 6. the text-panel row (LGPLOT 0);
//   7. the "BASE.OUT" heading; 8. CROSS2 (floodplain cross sections);
//   9. the storm-drain records;
//  10. the floodplain outflow nodes: "OUTNQ.TMP" records and "BASE.OUT" rows;
//  11. the channel heading of "BASE.OUT", the channel element pass and the
//      channel outflow lines;
//  12. the structure averages and maxima;
//  13. the time-step line of "BASE.OUT";
//  14. the start of the pre-processor's depth snapshot (QOXRUN 1);
//  15. OVR_INFLOW_STEP_VOLUME = 0, and the street depth changes;
//  16. the cell pass: the pre-processor's depth record of each cell (QOXRUN 1),
//      the floodplain sediment report line and the roughness check;
//  17. the pre-processor's stop request (QOXRUN 1): a stop ends the sequence;
//  18. the structure records; 19. the levee and breach records;
//  20. the restart snapshot (IBACKUP 1).
// The pieces of the channels, storm drain, structures, streets and levees
// (items 4, 9, 11, 12, 15, 18, 19) join at their places with those
// components; their switches keep them off until then. The sediment pieces
// (items 5 and 16): output/sediment_reports.h.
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

// How the sequence ended.
enum class IntervalEnd {
    go_on,              // item 20 done; the time loop moves NEXT_OUTPUT_TIME on
    preprocessor_stop,  // the pre-processor asked for the stop (m.driver.END set)
    roughness_error,    // a cell without roughness (INPUT_STATUS 99, m.driver.END set)
};

// The interval sequence above.
IntervalEnd interval_report(Model& m, ui::Ui& ui);

// Item 6: one row of the text panel (TIME, mean step, VOLUME_ERROR,
// VOLUME_ERROR_PERCENT), then TEXT_PANEL_ROW_Y moves down one row; below the
// last row the panel is cleared and the rows start again at the top. Returns
// the height the row was drawn at.
float text_panel_row(Model& m, ui::Ui& ui);

// The switches of "BASE.OUT" for this model.
BaseOutSwitches base_out_switches(const Model& m);

}  // namespace rivula::output
