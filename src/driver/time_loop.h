// The time loop: groundwater stress periods, output intervals and step
// attempts, one message poll per attempt, the routing of one attempt in its
// fixed order, the step control on a failed test, and the accepted-step
// sequence.
//
// A failed attempt takes back only the clock and shortens the next step; the
// routing rolls nothing else back (no copy of the state is taken). The decrease
// outcome of the stability dialog runs the accepted-step sequence from its
// item 2 with the clock still rolled back; the no-choice outcome runs it from
// item 1.
#pragma once

#include "model/driver_state.h"
#include "platform/ui/ui.h"

namespace rivula {
struct Model;
class FloodplainSources;
}

namespace rivula::driver {

class Hooks;

// Runs the loops from the state the start-up and the initial state left until
// they end; returns how they ended (also left in m.driver.END).
LoopEnd run_time_loop(Model& m, ui::Ui& ui, Hooks& hooks);

// One output interval: step attempts until an accepted step reaches
// NEXT_OUTPUT_TIME, the groundwater exchange when it is due, the interval
// report; then NEXT_OUTPUT_TIME moves on. LoopEnd::none when the loops go on.
LoopEnd run_output_interval(Model& m, ui::Ui& ui, Hooks& hooks, FloodplainSources& sources);

// The accepted-step sequence from item `first_item` (1 or 2) on.
// `floodplain_applied` is false when the floodplain update of the attempt did
// not run (a stability outcome after a failed attempt). A storm-drain engine
// error ends the loops (m.driver.END = engine_error).
void accepted_step_sequence(Model& m, ui::Ui& ui, Hooks& hooks, int first_item, bool floodplain_applied);

// The per-interval values at the start of an output interval.
void reset_interval(DriverState& d);

// Day of the year and hour of the day for the evaporation of the step:
// h = EVAP_START_HOUR + TIME in single precision, day = int(h / 24) +
// EVAP_START_DAY, hour = h modulo 24.
struct EvapClock {
    int day = 0;
    float hour = 0.0f;
};
EvapClock evaporation_clock(float start_hour, int start_day, double time_hours);

// The heading of the text panel (display mode 0) and, when `with_row` is set,
// the row of the current values.
void text_panel_heading(Model& m, ui::Ui& ui, bool with_row);

}  // namespace rivula::driver
