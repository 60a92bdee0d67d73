// The per-step bookkeeping of the levees after an accepted step: the freeboard deficit classes of the levee cells, the
// largest overtopping discharge of each levee element with its time, the log
// of the first overtopping of each levee side in "LEVEE.OUT", and the breach
// discharges of the step cleared; with prescribed failure also the failure
// test and breach growth (levfail.h), the breach flow and the failure reports
// (levee_breach_flow.h). The breach model is not built: such projects are refused.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::levee {

// The freeboard deficit class after one evaluation with deficit D (crest minus
// water surface): raised through the ladder 1 (within T3), 2 (within T2),
// 3 (within T1), 4 (water above the crest by more than the depth tolerance),
// never lowered; T3, T2, T1 = 3, 2, 1 ft or 0.959, 0.61, 0.305 m.
int deficit_class(int c, float D, bool metric, float depth_tol);

// One call after every accepted step (LEVEE_SWITCH 1).
void LEVEE_DAM_FAILURE(Model& m);

}  // namespace rivula::levee
