// HYDRST: the discharge of one hydraulic structure for the current time step
// from the water levels at its two nodes. It decides which side drives the
// flow, forms the headwater depth and the submergence ratio, adapts the
// structure's discharge factor to the submergence, hands the work to the
// structure's method (bridge, generalized culvert equations, rating curve or
// rating table), routes the discharge through a long culvert, forms the
// velocity, writes the run-time warnings and returns the signed discharge
// (positive from the inflow node to the outflow node) and velocity.
//
// Serial only: it updates per-structure state (factor, long-culvert state,
// warning flags, revised rating table) and the bridge and culvert results.
#pragma once

#include "model/model.h"

namespace rivula::structures {

// What a structure joins (IFPORCHAN): floodplain (FP) or channel (CH) at its inflow
// and at its outflow node.
enum NodeKinds { FP_FP = 0, CH_CH = 1, FP_CH = 2, CH_FP = 3 };

// Whether the inflow node / the outflow node of a structure of this kind is a
// channel element.
inline bool inflow_node_in_channel(int kind) { return kind == CH_CH || kind == CH_FP; }
inline bool outflow_node_in_channel(int kind) { return kind == CH_CH || kind == FP_CH; }

inline constexpr int STRUCTURE_WARNINGS_UNIT = 669;  // "HYDRAULIC STRUCTURE_RUNTIME WARNINGS.OUT"

struct StructureFlow {
    double Q = 0.0;  // cfs or m3/s, + from the inflow node to the outflow node
    double V = 0.0;  // ft/s or m/s
};

// Discharge and velocity of structure s between nodes `in` and `out`.
StructureFlow HYDRST(Model& m, int in, int out, int s);

// Depth of a floodplain node: its multiple-channel depth when it is a
// multiple-channel cell. `valid` becomes false for a cell of another
// multiple-channel kind, or an unknown multiple-channel switch (no headwater).
double node_cell_depth(const Model& m, int cell, bool& valid);

// Flow area of the channel element at the inflow node of a channel-to-channel
// structure at headwater depth H (the velocity of a structure without a
// culvert or a long culvert).
double structure_channel_area(const Model& m, int element, double H);

}  // namespace rivula::structures
