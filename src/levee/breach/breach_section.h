// The open breach section: grass cover roughness, the flow depth of a
// trapezoidal section, slumping of the breach walls, the tailwater reduction
// of breach weir flow, the smoothing of breach discharges, and the erosion
// that deepens and widens a rectangular breach or enlarges a pipe. Feet,
// seconds and cfs.
#pragma once

#include <span>

namespace rivula::levee::breach {

// GRASSN: Manning n of a grass cover of stand `kind` (1 or 2) and grass
// length `length` (inches) under unit discharge q (ft2/s), by the retardance
// class of the stand. A kind without a class gives 0 (no cover).
float GRASSN(int kind, double q, float length);

struct TrapFlow {
    double area = 0.0, perimeter = 0.0, radius = 0.0, depth = 0.0;
};

// TRAP: normal depth of a trapezoidal section of bottom width `width` and side
// slope `z` (horizontal per vertical) carrying `q` with conveyance factor
// k1 = 1.486 sqrt(S) / n, by bisection around 2/3 of the starting depth
// `start`; the depth is at most 2/3 of `head`.
TrapFlow TRAP(float k1, float z, double q, double width, double start, double head);

// Slope-stability values of a side for the slumping of its walls.
struct SlumpSoil {
    float angle[3] = {0.0f, 0.0f, 0.0f};   // slump angles, degrees
    float height[3] = {0.0f, 0.0f, 0.0f};  // critical heights, ft
    float slope_up = 0.0f, slope_down = 0.0f;
};

struct SlumpOutcome {
    bool slumped = false;
    float wall_angle = 0.0f;  // radians from the vertical: the new wall slope is tan of it
    float volume = 0.0f;      // slumped volume, ft3
};

// SLUMP: the walls of a breach of depth y and length lc slump when their
// unsupported height hs reaches the shell's critical height.
SlumpOutcome SLUMP(const SlumpSoil& soil, float hs, double lc, float y);

// The tailwater factor of breach weir flow, moved from `factor` towards the
// table value at submergence ratio r (at most 0.0025 down, 0.05 up per step).
float submergence_factor(float factor, double r);

// Stores q in the last of the 20 smoothing slots (the others move one slot
// back) and returns the discharge to use: the 20-slot mean once `count` is
// above 20, else q.
double smoothed_discharge(std::span<double> slots, double q, int count);

// One erosion step of a rectangular open breach: the area `dA` taken from
// the section deepens the bottom and moves both walls.
struct RectangularBreach {
    double bottom = 0.0;   // Z, ft
    double width = 0.0;    // W, ft
    double depth = 0.0;    // y, breach depth under the crest, ft
    bool at_width_limit = false;
    bool at_ground = false;
};
// The erosion depth of the rectangular section for an area increase dA.
double rectangular_erosion_depth(double dA, double depth, double width);
// The trapezoidal section's erosion depth for dA with top width `top`.
double trapezoidal_erosion_depth(double dA, double depth, double width, double top);

// The enlargement dh of a rectangular pipe W x h on all four walls that adds
// area dA: (W + 2 dh)(h + 2 dh) = W h + dA.
double pipe_enlargement(double width, double height, double dA);

// Pipe flow: friction factor of the pipe wall and the turbulent discharge of
// a pipe of area a, length lp and height h under head hd; laminar below a
// Reynolds number of 2000.
double pipe_discharge(double width, double height, double length, double head, float d50_mm);

// The tailwater factor of pipe flow at ratio r of tailwater to upstream depth.
double pipe_submergence(double r);

}  // namespace rivula::levee::breach
