// Building collapse under deep, fast water.
//
// A cell with a building (BUILDING_COLLAPSE_TYPE 1 to 4) has one of four
// collapse curves: for a flow velocity, the smallest depth at which the
// building fails. The maxima pass of every accepted step tests each wet cell p
// against its own building (test A) and against the building of each
// neighbour q (test B, which also reaches completely blocked cells), with the
// largest outflow velocity of p. A building that fails is gone for the rest of
// the run: its cell gets the full cell area (keeping its water volume), a free
// fraction of 1, unobstructed sides and at least the roughness of open
// ground, and a row goes to "BUILDING_COLLAPSE.OUT". The flow widths of the
// interfaces whose sides changed are refreshed for the next step.
#pragma once

#include "output/maxvalu.h"

namespace rivula {
struct Model;
}

namespace rivula::levee {

// One evaluation of a collapse curve.
struct CollapseDepth {
    bool tested = false;  // false: the velocity is at or below the curve's floor (no collapse)
    double w = 0.0;       // velocity in the curve's units (ft/s for curves 1-2, m/s for 3-4)
    double D = 0.0;       // collapse depth in project units, never below 0 (tested only)
};

// The collapse depth of curve `type` (1..4) at velocity v (project units);
// `metric` is the project's unit system.
CollapseDepth collapse_depth(int type, double v, bool metric);

// The collapse test bound to a model, for one maxima pass (the pass clears the
// per-pass velocity and depth slots itself). Runs on the main thread.
class BuildingCollapse final : public output::BuildingCollapseTest {
public:
    explicit BuildingCollapse(Model& m) : m_(m) {}
    // Tests A and B of wet cell p and its neighbour q (0: test A only).
    void SMASHBUILDING(int p, int q) override;

private:
    void evaluate(int p, int type, double v, double& D, bool& tested) const;
    void collapse(int cell, int p, double depth_p, double D);
    void open_side(int cell, int k);
    void write_row(int cell, double velocity, double depth, double D);

    Model& m_;
};

}  // namespace rivula::levee
