// Floodplain routing: the discharge between neighbouring grid cells in eight
// directions (diffusive and dynamic wave), the continuity of every cell, the
// stability test with its adaptive roughness and Courant coefficients, the
// negative-volume handling and the accepted-step update.
//
// Files of the routing in this folder:
//   qfp.h                   interface discharge and interface roughness (QFP)
//   lanes.h, depth_powers.h one interface or four side by side in vector registers, with
//                           the same bits; the powers and exponentials of the interfaces
//   interface_geometry.*    interface lengths (OVR_PRISFLOW), OUTPUT_NODE, routing set-up
//   routing_view.h          the views and scalars the step kernels work on, hooks of later components
//   routing_step.*          one step: OVR_INIT, interface pass, cell pass with OVR_ACCURACY
//                           and VOLUME_EVACFP, OVR_UPDATE
//   floodplain.*            the Model-level routines the driver calls
//
// Order of the driver's calls: OVR_PRISFLOW once after the grid geometry; then
// prepare_floodplain_routing once after the initial state (it is also run by
// the first OVRLAND); OVRLAND once per step attempt (with the hooks of the
// sources and sinks); after an accepted step the driver copies OVR_V_DIR into
// OVR_VELOCITY_PREV (save_previous_velocities is a parallel copy).
//
// The per-interface results of ordinary interfaces (OVR_IFACE_Q, _V, _DEPTH,
// _SLOPE, _N, OVR_IFACE_COMPUTE_COUNT) are kept only with store_interface_values:
// the cells' direction slots hold the discharges, and the run total of the
// interface computations is OVR_IFACE_COMPUTE_TOTAL.
#pragma once

#include "floodplain/routing_step.h"
#include "floodplain/routing_view.h"
#include "platform/records/records.h"

namespace rivula {

struct Model;
struct FloodplainState;

// The unit-dependent thresholds of the floodplain routing (part of the initial state):
// SMALL_DEPTH_VEL, CONVERGENCE_REPORT_V, CONVERGENCE_REPORT_DEPTH, HYDRAULIC_DEPTH_MIN.
void set_floodplain_unit_constants(Model& m);

// Flow lengths and uneven-ground marks of every interface (OVR_IFACE_LENGTH, OVR_IFACE_UNEVEN).
void OVR_PRISFLOW(Model& m);

// Builds the routing set-up of the interfaces (orientation, fixed classes, flow
// widths, work lists) and sizes the tables the routing writes. Run once before
// the time loop; run it again when the cell side widths, the outflow, stage,
// inflow or reservoir cells, the channel cells, the levee cells or the
// structure nodes change.
void prepare_floodplain_routing(Model& m);

// One floodplain step attempt (OVRLAND): sets the driver's FP_FAIL_CODE and
// FP_FAIL_CELL on failure and applies an accepted step (OVR_UPDATE). Writes the
// records of "FLOODPLAIN_CONVERGENCE.OUT" after the interface pass.
void OVRLAND(Model& m, const floodplain::RoutingHooks& hooks = floodplain::no_routing_hooks());

// OVR_VELOCITY_PREV = OVR_V_DIR (after an accepted step), as a parallel copy.
void save_previous_velocities(Model& m);

// Clears every dry-booking mark of the interfaces and the previous-velocity
// marks of the cells, and counts each cell's interfaces as unmarked
// (floodplain/dry_bookings.h): after a writer of side or previous velocities
// other than the step and its maxima (a restored snapshot, the run's starting
// zeros), the next step books every interface and the next copy takes every row.
void forget_dry_bookings(FloodplainState& fp);

// Takes down the quiet mark of `cell` (1-based; floodplain/dry_bookings.h): a
// writer outside the routing step changed its surface area.
void forget_quiet_cell(FloodplainState& fp, int cell);

// The bindings of the kernels to the Model (for callers that run the parts alone).
floodplain::RoutingParams routing_params(const Model& m);
floodplain::RoutingView routing_view(Model& m);
// The stage-storage tables of the model (empty without "outRC.DAT").
floodplain::StorageCellsView storage_cells_view(Model& m);

// The two layouts of "FLOODPLAIN_CONVERGENCE.OUT".
const records::Layout& convergence_header_layout();
const records::Layout& convergence_record_layout();

}  // namespace rivula
