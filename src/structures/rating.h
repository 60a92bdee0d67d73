// Discharge of a structure described by data lines: the rating curve (a sum of
// power laws over stacked headwater-depth ranges, with replacement curves),
// the rating table (depth against discharge, interpolated linearly, with the
// revised table of the discharges actually delivered), and the routing of a
// structure's discharge through a long culvert.
//
// Each works on one structure's tables with the headwater depth and the
// discharge factor of the evaluation already known; none allocates.
#pragma once

#include "model/model.h"

namespace rivula::structures {

// What a rating method gives the structure evaluation.
struct RatingResult {
    double discharge = 0.0;  // cfs or m3/s, factor-reduced where INOUTCONT > 0
    float area = 0.0f;       // flow area of a long culvert (HYDSTR_AREA), 0 otherwise
    float celerity = 0.0f;   // wave celerity of a long culvert
    double depth = 0.0;      // the running depth reached (HYDSTR_HEAD_DEPTH)
};

// Rating curve of structure s at headwater depth `head`. Lines are taken in
// order; line j (after the first) applies to the depth above the ranges of the
// lines before it. A replacement ("R") line replaces the coefficients of the
// line before it once the depth of that line exceeds HYDSTR_REPL_DEPTH, for
// the rest of the run. A coefficient at or below 0 ends the sum; the running
// discharge is then the result.
RatingResult rating_curve(StructureState& hs, int s, double head);

// Rating table of structure s at headwater depth `head`: linear interpolation
// between rows; at or above the last row its discharge (and the stage warning,
// once per run, to the structure warnings file). Records the revised table.
RatingResult rating_table(Model& m, int s, double head);

// Routes the inflow of structure s through its long culvert for one step of
// dt seconds with the method's celerity and flow area: sets
// HYDSTR_LC_OUTFLOW, HYDSTR_LC_AREA and HYDSTR_LC_DVOL.
void long_culvert_route(Model& m, int s, double inflow, float celerity, float area, double dt);

}  // namespace rivula::structures
