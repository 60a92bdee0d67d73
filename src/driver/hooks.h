// The seam of the driver: the few routines a test replaces.
//
// The driver calls the routines of the other subsystems directly, in the
// fixed order of the run (startup.cpp, initial_state.cpp, time_loop.cpp,
// run_end.cpp). Only what a test must put its own version in place of goes
// through a Hooks object: the project reader (a test may build its grid in
// code), the windows of the start-up (a test counts them), the starting water
// of a test, the floodplain routing of one step attempt and its booking (a
// test scripts failures), the interval report and the end-of-run reports (a
// test looks at the model around them). The base class binds the routines of
// a real run.
//
// Every hook runs on the main thread; the routing hook runs its own parallel
// loops and returns when they are done.
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace rivula {
struct Model;
}
namespace rivula::floodplain {
class RoutingHooks;
}
namespace rivula::channel {
class StructureBranch;
}

namespace rivula::driver {

class Hooks {
public:
    // Hooks without a display: the windows show nothing.
    Hooks() = default;
    // Hooks whose windows and end-of-run map are drawn through the run's Ui.
    explicit Hooks(ui::Ui& display) : display_(&display) {}
    virtual ~Hooks() = default;

    // ---- the project reader
    // Reads "CONT.DAT" from record 2 on and every project file; leaves INPUT_STATUS.
    // Returns an exit status when the reader ended the whole program (the message
    // is then in `message`), or -1 when it returned to the driver.
    virtual int INPUTD(Model& m, std::string& message);
    virtual void GRIDGEO(Model& m);
    // The components the project uses that this build reads but cannot run yet:
    // their names joined by " AND ", or empty when the project can run (the
    // channels and the groundwater coupling for now). The reader refuses the
    // components it cannot read (with a data error naming them).
    virtual std::string unsupported_component(const Model& m);

    // ---- windows of the start-up
    virtual void WINDOW(Model& m);                 // the main window and its start banner
    virtual void WINHYD(Model& m);                 // the inflow-hydrograph and rainfall window

    // ---- water a test puts on the cells once every component has its initial
    // state (a real run puts none)
    virtual void initial_water(Model& m);

    // ---- one step attempt
    // The floodplain routing with the sources of the step; sets FP_FAIL_CODE, FP_FAIL_CELL.
    virtual void OVRLAND(Model& m, const floodplain::RoutingHooks& sources);
    // The channel routing of the attempt; sets CHAN_STABILITY_CODE, CHAN_FAILED_CELL.
    virtual void CHAN(Model& m);
    // The structure branch the channel routing uses (set by the time loop
    // before its first step, cleared after its last; none by default).
    void attach_channel_structures(const channel::StructureBranch* branch) { channel_structures_ = branch; }
    // The channel depths from their volumes after an accepted step.
    virtual void CHAN_FLOW_DEPTH_UPDATE(Model& m);
    // Cumulative inflow, rain, evaporation and debris-basin totals of the step,
    // and the structure report sums. `floodplain_applied` is false when the
    // floodplain update of the step did not run (a stability outcome after a
    // failed attempt): the floodplain's inflow and rain were then not put on the
    // cells and must not be booked.
    virtual void cumulative_volumes(Model& m, bool floodplain_applied);

    // ---- the end of an output interval: the interval reports, the
    // pre-processor's stop request and the restart snapshot (items 1 to 20 of
    // the interval sequence; the loop then moves NEXT_OUTPUT_TIME on). It may
    // end the run by setting m.driver.END (pre-processor stop, data error).
    virtual void interval_report(Model& m, ui::Ui& ui);

    // ---- the end-of-run reports
    virtual void OUTPUT(Model& m);

protected:
    ui::Ui* display_ = nullptr;  // the run's Ui, when the display is drawn
    const channel::StructureBranch* channel_structures_ = nullptr;  // structures at channel elements
};

}  // namespace rivula::driver
