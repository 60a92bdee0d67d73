// CULVERTS: discharge of a culvert structure by the generalized culvert
// equations, a box (CULVERT_TYPE 1) or pipe (2): an inlet-control discharge
// by entrance type, the outlet-control case chosen by headwater, tailwater and
// barrel slope, the smaller of the two, times the number of barrels. The
// equations are evaluated in metres and seconds; an English project is
// converted on the way in and out.
#pragma once

#include "model/model.h"

namespace rivula::structures {

struct CulvertResult {
    double discharge = 0.0;     // all barrels, cfs or m3/s, never negative
    double velocity = 0.0;      // ft/s or m/s
    float control_depth = 0.0f; // ft or m
    double flow_area = 0.0;     // one barrel, ft2 or m2 (CULVERT_FLOW_AREA)
};

// Structure s between nodes `in` and `out` with headwater and tailwater
// water-surface elevations eu and ed, headwater depth `head`
// (HYDSTR_HEAD_DEPTH) and inlet invert elevation `invert`
// (CULVERT_INVERT_ELEV), all in project units. `control_depth` is the incoming
// control depth, returned unchanged when the culvert type gives no flow.
// Writes CULVERT_SLOPE(s).
CulvertResult CULVERTS(Model& m, int in, int out, int s, float eu, float ed, double head, double invert,
                       float control_depth);

}  // namespace rivula::structures
