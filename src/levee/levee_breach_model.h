// The erosion breach model's part of the per-step levee bookkeeping: every
// breach side whose water has stood long enough runs the breach model; its
// discharge is smoothed over its first flowing steps, halved when a shallow
// reservoir cell could not supply it, booked for the breach reports, and
// spread over the levee sides of a breach that has grown past its own side.
// During the next step the interface pass moves each side's breach discharge
// from the cell with the higher water surface, limited to the water that cell
// holds above the breach bottom.
#pragma once

#include "floodplain/routing_view.h"

namespace rivula {
struct Model;
}

namespace rivula::levee {

namespace breach {
class BreachTransport;
}

// Breach discharges of the step (LEVEE_FAILURE_SWITCH 2), with the transport
// capacity from `transport`.
void breach_model_flow(Model& m, breach::BreachTransport& transport);
// The same with the capacity of the breach's transport equation.
void breach_model_flow(Model& m);

// The water surfaces each breach sees in the step, from the discharges of
// the previous step (before they are cleared): for every breach (by its
// starting side) the means of the higher and of the lower water surface of
// the two cells of each of its sides that carried more than 0.01 cfs (cms).
void breach_model_water_surfaces(Model& m);

// Upstream and downstream water surfaces handed to the breach model for side
// (l, d) between cells g and n: a reservoir cell facing an ordinary cell is
// upstream; otherwise the means of the side's breach, or, while no side of
// the breach flows, the higher and lower of its own two cells.
void breach_side_water_surfaces(const Model& m, int l, int d, int g, int n, double& up, double& down);

// The 20-step running mean of a breach's discharge once it flows (above 0.01):
// q is stored in the last of `slots` (20 values, the oldest first) and the
// mean returned; a smaller discharge leaves the history and is returned as it is.
double breach_model_smoothed_q(double* slots, double q);

// A reservoir cell shallower than `reservoir_depth` that cannot supply q over
// the step for the breach's `sides` gets half of q.
double breach_reservoir_limit(double q, double dt, float sides, double depth, double area, float reservoir_depth);

// Spreads the discharge of the breach that started at side (l, d) over its
// member sides by their flow widths.
void spread_breach(Model& m, int l, int d);

// The accepted step's breach bookkeeping: the water passed by the breaches
// adds to the dam breach volume, and the eroded embankment (the breach
// sediment of each flowing side) enters the cell across the side as inflow;
// "DAMBREACH_VOLUME.OUT" is opened at the first breach flow.
void breach_sediment_update(Model& m);

// The breach discharges of the interface's levee sides onto its discharge.
void breach_model_onto_interface(Model& m, floodplain::InterfaceWork& w);

}  // namespace rivula::levee
