// Channel routing step. Once per step attempt CHAN moves water through the
// channel network: it clears the step tables and forms each element's section
// at its depth (CHAN_INIT), adds boundary inflows, withdrawals and rain, finds
// the discharge of every link (QFC, a Manning velocity corrected for inertia),
// books each discharge into both elements, sums each element's volume change,
// tests every element's stability (CHAN_STA, VOLUME_EVACCH) and sets the
// discharge of the outflow nodes (CHAN_OUTFLOW). The depths themselves change
// only after the driver accepted the step (CHAN_FLOW_DEPTH_UPDATE).
//
// CHAN runs serially: the link loop depends on link order (a link computed from
// one side is not computed again from the other). The clears of CHAN_INIT and
// the rain run as parallel loops that write only their own element. Nothing is
// allocated during the step; the tables are sized by size_routing_tables.
#pragma once

#include "channel/geometry.h"
#include "channel/structure_branch.h"
#include "common/table.h"
#include "sediment/mudflow.h"

namespace rivula {
struct Model;
struct ChannelState;
}

namespace rivula::channel {

// Unit-system pairs of the routing step (English first), single precision.
inline constexpr float CONVERGENCE_REPORT_DEPTH_FT = 1.0f;  // D1: convergence lines above this depth
inline constexpr float CONVERGENCE_REPORT_DEPTH_M = 0.3f;
inline constexpr float DEEP_LINK_FT = 0.5f;                 // D2
inline constexpr float DEEP_LINK_M = 0.15f;
inline constexpr double LINK_DONE_Q = 1e-5;                 // a reverse link above this was computed already
inline constexpr int CHANNEL_CONVERGENCE_UNIT = 2110;       // "CHANNEL_CONVERGENCE.OUT"

// Sizes the routing tables of the channel elements (and CHAN_FAIL_REPEATS by
// grid element). Every entry starts at 0.
void size_routing_tables(Model& m);

// The channel starting values of the run: repeat counters 1, minimum flow
// depths HYDRAULIC_DEPTH_MIN, Courant coefficients CHAN_COURANT_NUMBER,
// cleared maxima (CHAN_MAX_WSE -1000), CHAN_MANNING_N_MAX = CHAN_MANNING_N_ORIG.
void channel_starting_values(Model& m);

// ---- the step
// Routes the network through one step attempt; leaves CHAN_STABILITY_CODE and
// CHAN_FAILED_CELL in the driver state. Returns true when the step failed
// (code 97 or 98). `structures` is the branch of the structures at channel
// elements (none when left out).
bool CHAN(Model& m, const StructureBranch& structures = no_structure_branch());

// Clears the step tables and recomputes flow area, wetted perimeter and top
// width of every element of depth 0.001 or more from its depth.
void CHAN_INIT(Model& m);

// Inflow hydrographs and withdrawals of the channel inflow nodes at TIME.
void CHAN_TIMEBC(Model& m);

// Discharge of the channel outflow nodes (see outflow_nodes.cpp).
void CHAN_OUTFLOW(Model& m);

// Results of one channel link.
struct LinkResult {
    double q = 0.0;          // discharge, + from element 1 to element 2
    double velocity = 0.0;
    double width = 0.0;      // mean top width (0 when the upstream element is too shallow)
    double n = 0.0;          // Manning n used
    double depth = 0.0;      // hydraulic radius after a Manning computation, else the link depth
    float head_diff = 0.0f;  // water surface of element 2 minus element 1
    // An iteration that did not settle: the values of its report line.
    bool unsettled = false;
    double estimate = 0.0, diffusive = 0.0, previous = 0.0, upstream = 0.0, side = 0.0;
};

// Scalars QFC reads besides the channel tables.
struct LinkParams {
    bool metric = false;
    double gravity = 32.174;
    double dt = 1.0;
    int chan_inflow_count = 0;
    const Table<int>* inflow_node_flag = nullptr;  // by grid element
    // Mudflow runs: the rheology (null otherwise) and the link's concentration,
    // set by the link loop before each call.
    const sediment::MudflowRheology* mud = nullptr;
    double LINK_SED_CONC = 0.0;
};

// Discharge and velocity of the link from element e1 in direction `dir` to
// element e2 (`side` is e1's direction towards its other channel neighbour at
// a confluence, 0 none). Keeps no state between calls.
LinkResult QFC(const ChannelState& ch, int e1, int dir, int e2, int side, const LinkParams& p);

// Upstream and side velocities of the link's inertia term, from element 1's
// previous-step velocities (positive out of the element): at an inflow node
// from its withdrawal and flow area, at a confluence from the side direction.
struct NeighbourVelocities {
    double upstream = 0.0;
    double side = 0.0;
};
NeighbourVelocities link_neighbour_velocities(const ChannelState& ch, int e1, int dir, int e2, int side, double vp,
                                              float head_diff, const LinkParams& p);

// Start value of the link's velocity iteration from the diffusive velocity vd
// and the previous-step velocity vp.
double link_start_velocity(double vd, double vp);

// Velocity of a link whose iteration did not settle, from its last estimate
// e, the diffusive velocity vd and the previous-step velocity vp: element 1
// deeper than (above_deep) or shallower than (below_deep) the deep-link depth,
// a link between a confluence's main channel and its tributary.
double unsettled_link_velocity(double e, double vd, double vp, bool above_deep, bool below_deep, bool confluence);

// Average water-surface slope of element e for the sediment routines.
struct SlopeResult {
    float ws_slope = -1.0f;  // -1 when the surface does not fall downstream by the threshold
    float head_diff = 0.0f;
};
SlopeResult CHAN_AVRWSSLOPE(ChannelState& ch, int e, bool metric);

// Stability test of element e at grid element g; true for a failed
// depth-change test (a Courant failure sets the code but returns false).
bool CHAN_STA(Model& m, int g, int e);

// An element whose volume would turn negative: code 98, rougher n, raised
// minimum flow depth. Always a failure.
void VOLUME_EVACCH(Model& m, int e);

// Depth, top width and wetted perimeter of element e from its volume. A
// negative volume becomes 0; returns the volume added by that (0 otherwise).
double CHAN_FLOW_DEPTH_UPDATE(ChannelState& ch, int e, bool movable_bed);

// The driver's depth update after an accepted step: every element that is no
// free-outflow element; water added to negative volumes enters the channel
// inflow and starting-volume totals.
void channel_depths_from_volumes(Model& m);

// Water the channels gained outside the links and inflows (a volume clamped
// at 0, water a free outflow node sent back) is booked as channel inflow: in
// the starting volume and the channel inflow, and in mudflow runs in the
// bulked channel inflow the mudflow balance reads.
void book_added_channel_water(Model& m, double added);

// ---- seams of other components (empty until they are built)
void CHAN_SEDTRANRIAR(Model& m, int g1, int g2, int e1, int e2, int dir, const LinkResult& link);
void CHAN_VSEDNET(Model& m, int g, int e);                            // sediment continuity of an element

}  // namespace rivula::channel
