// The structures' part of the run's bookkeeping: their starting state, and
// after each accepted step the hand-over to the channel elements, the
// previous-step values of long culverts and bridges, the report sums and the
// water stored in long culverts, booked in the volume balance.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::structures {

// Starting state of a run (HYDSTR_SWITCH 1): factors 1, report sums, maxima,
// warning flags and long-culvert volumes 0; the run-time tables sized.
void start_structure_run(Model& m);

// Before the channel update of an accepted step: floodplain-to-channel volumes
// into their channel elements, and the long-culvert inflow and outflow of the
// step kept as the previous ones.
void structure_handover(Model& m);

// The report sums of the step and the bridges' outflow-node discharge.
void structure_report_sums(Model& m);

// The volume the long culverts stored in the step, added to the balance totals
// (acre-ft in English runs, m3 in metric runs) by the kind of the culvert.
void long_culvert_volumes(Model& m);

}  // namespace rivula::structures
