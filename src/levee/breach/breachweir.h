// Weir flow into a breach and the collapse of the embankment block above it.
// Feet, seconds, cfs, lb/ft3 and lb/ft2.
#pragma once

namespace rivula {
struct BreachState;
}

namespace rivula::levee::breach {

// BREACHWEIR: discharge over a breach bottom (or into a pipe entrance) of
// width `width` with walls of side slope `z` (horizontal per vertical) under
// `head`. The coefficient follows the ratio of head to weir length (the
// embankment crest width) from the breach weir table, limited to 2.65..3.21;
// outside the table (or with no weir length) it is `side_coef`. No head, no flow.
double BREACHWEIR(double head, double width, float z, double weir_length, float side_coef);

// The embankment block above a breach: soil and geometry of the test.
struct CollapseBlock {
    double bottom_width = 0.0;   // W, ft
    double bottom = 0.0;         // Z, breach bottom elevation, ft
    double upstream_wse = 0.0;   // ft
    double ground = 0.0;         // ground of the levee element, ft
    double breach_depth = 0.0;   // y, breach depth under the crest, ft
    double crest_width = 0.0;    // ft
    double slope_up = 0.0, slope_down = 0.0;  // horizontal per vertical
    double unit_weight = 0.0;    // soil, lb/ft3
    double water_unit_weight = 62.4;
    double friction_deg = 0.0;
    double cohesion = 0.0;       // lb/ft2
};

struct CollapseOutcome {
    bool failed = false;
    double failure_depth = 0.0;  // trial depth under the bottom at which the block failed, ft
    double bottom = 0.0;         // the new breach bottom, ft
    double volume = 0.0;         // block volume the flow must carry away, ft3
};

// The slice thickness of the trial failure planes by the height of the breach
// bottom above the ground.
double collapse_slice(double height_above_ground);

// The failure test of the block: trial planes at increasing depths under the
// breach bottom until the water force reaches the resisting forces.
CollapseOutcome collapse_test(const CollapseBlock& block);

// COLLAPSE of side (l, d): the test with the side's soil; a failure turns the
// breach into an open channel, lowers its bottom `Z` and leaves the block volume.
void COLLAPSE(BreachState& b, double W, double& Z, double upstream_wse, double ground, int l, int d);

}  // namespace rivula::levee::breach
