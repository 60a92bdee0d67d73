// Per-element result files of the end-of-run report (the element pass) and
// the mass-balance sums gathered from the final state of the grid.
//
// The element pass makes one pass over the grid elements 1..GRID_ELEMENT_COUNT
// and writes one line per element to every result file the project's switches
// enable (maximum and final depths, velocities and directions, water
// surfaces, flood-timing values, impact force, static pressure, specific
// energy, concentration, depth durations, infiltration, sediment bed changes,
// street maxima, the multiple-channel revisions, and the rows of the three
// maximum-discharge reports). It combines every element's floodplain maxima
// with those of the channel that runs through it, between its banks or beside
// it, and leaves these changes in the shared tables for the later sections:
// MAX_DEPTH and OVR_OUTFLOW_VELOCITY of channel-interior elements become 0,
// OVR_OUTFLOW_VELOCITY becomes the combined velocity (with channels), the
// depth durations are converted to hours, and with sediment transport and
// channels the floodplain bed-change tables take the combined values. It also
// copies the keys of the ranked lists, the revised n of channels and streets,
// and sets FP_VELOCITY_SEEN.
//
// Each file receives its lines in element order. The lines are formatted in
// parallel, in blocks of elements, each thread formatting its own elements
// into its own texts; the texts are then written in element order, so the
// files are the same for any thread count. All table changes of an element
// touch only that element's entries; the copies into channel and street tables
// run serially first.
#pragma once

#include "output/end_of_run.h"

namespace rivula::output {

// Headers written before the pass, each under its gate.
void infil_depth_header(Model& m);    // "INFIL_DEPTH.OUT"
void multchn_header(Model& m, const EndOfRunContext& ctx);  // "MULTCHN.OUT"
void depthdur_header(Model& m);       // "DEPTHDUR.OUT": the depth-duration threshold

// The element pass, with the "FLOODWAVETIME.OUT" header before the first row.
void element_pass(Model& m, EndOfRunContext& ctx);

// The storage and loss sums of the mass balance, gathered after the element
// pass from the tables as it leaves them, in element order.
void gather_mass_balance_sums(Model& m, EndOfRunContext& ctx);

}  // namespace rivula::output
