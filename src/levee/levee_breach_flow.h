// The prescribed-failure part of the per-step levee bookkeeping: the mean
// water surfaces on the two sides of each breach, the weir discharge through
// every prescribed breach (coefficient from the head, a smoothed submergence
// factor, limited to the water above the breach bottom, a 50-step running
// mean), the carrying of breaches along the levee, and the failure reports,
// with the flood timing restarted at the first reported breach when asked.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::levee {

// Mean higher and lower water surfaces of the failed sides of each breach
// (sides that failed or passed breach discharge in the previous step).
void failed_side_water_surfaces(Model& m);

// Breach discharges of the step and the failure reports (LEVEE_FAILURE_SWITCH 1).
void prescribed_breach_flow(Model& m);

// Submergence factor F of a breach after one step at submergence ratio S: it
// follows a falling table factor by at most 0.001 per step, a rising one at
// once, and recovers by 0.0015 per step (to 1 at most) below a ratio of 0.78.
float breach_submergence_factor(float F, double S);

// Running mean of the last 50 discharges of a side's history after q is added
// (slot 1 the oldest): returns the breach's total discharge, the mean once
// the oldest slot carries flow, the new discharge before that, never below 0.
double smoothed_breach_q(double* history, double q, double& mean);

// Clears the flood timing tables, so that arrival times count from the breach.
void restart_flood_timing(Model& m);

}  // namespace rivula::levee
