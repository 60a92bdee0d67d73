// Kernels of one floodplain routing step (OVRLAND and the routines it calls).
//
// A step works interface by interface, then cell by cell:
//   1. preparation (OVR_INIT): clears what the passes below do not overwrite;
//   2. rain on the cells (through the rain hook, which writes only the entries of
//      the cell it is given, so the cells take their rain in any order);
//   3. interface pass: every interface once, its discharge booked on both cells'
//      direction slots with opposite signs (no two interfaces share a slot);
//      ordinary interfaces in batches of 32, four at a time in vector registers
//      (in mudflow runs too, with the concentration rules and the mudflow law),
//      a batch whose interfaces all join two dry cells booked as carrying nothing
//      without being computed (the bits the computation gives them), and not
//      written again while its slots still hold that booking (route_dry_booked;
//      each cell counts its interfaces without that mark, so that the copy of
//      the previous velocities can leave out a cell whose sides all keep it:
//      floodplain/dry_bookings.h);
//      reported non-convergent interfaces are written and their sign-conflict
//      roughness raises applied after the pass, in interface order;
//   4./5. cell pass: each cell sums its eight slots, forms its volume and depth
//      change and runs the stability test (OVR_ACCURACY); the relief of
//      negative-volume cells (VOLUME_EVACFP) is applied after the pass, in cell order;
//      a step without cell sources, stage-storage cells, gully continuity, rain on
//      blocked cells or kept side values runs the same lines without their branches;
//   6. the accepted-step update (OVR_UPDATE) when no cell failed.
//
// Every pass is one parallel region. The rain, the interface pass, the cell pass
// and the update split their items into chunks of consecutive items, many more
// than threads, laid out from the number of items alone; each thread takes the
// chunks of its own range first and then what is left of the others' (cores of
// unequal speed then end a pass together); every
// per-chunk result (reports, failing cells, flags, counts) is kept per chunk and
// combined in chunk order, so the results are the same, bit for bit, for any
// thread count and any hand-out order. A hook called inside a pass (the rain,
// the general path's, the cell sources) runs on any thread and in any order of
// the chunks, so it writes only the entries of its own cell or interface.
// Nothing in a pass allocates, locks or touches a file.
//
// Where the terms of other components go (levee sides that block an interface,
// structure discharges, mudflow and gully interfaces, street and channel
// exchange): an interface that carries such a term is classed once at set-up
// (route_class) and goes through the general path, in interface order, with the
// hooks of RoutingHooks; the batched path never sees it. A term that acts
// between the interface pass and the cell pass is computed from the state of the
// step before the interface pass, or in a serial pass over its few nodes, and
// reaches the cells through their own entries (cell_sources), never by reading
// slots another interface books in the same pass. The batched and the general
// path share the formulas of the interface computation (qfp.h, lanes.h).
#pragma once

#include <concepts>
#include <type_traits>

#include "floodplain/routing_view.h"

namespace rivula::floodplain {

// Receives the records of "FLOODPLAIN_CONVERGENCE.OUT" after the interface pass, in interface order.
// A reference to the caller's callable (which must outlive the call it is
// passed to): nothing is copied or allocated. An empty sink takes no records.
class ConvergenceSink {
public:
    ConvergenceSink() = default;
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, ConvergenceSink>)
    ConvergenceSink(const F& f)  // NOLINT: implicit, as a callable is passed
        : target_(&f), call_([](const void* t, const ConvergenceRecord& r) { (*static_cast<const F*>(t))(r); }) {}
    explicit operator bool() const { return call_ != nullptr; }
    void operator()(const ConvergenceRecord& r) const { call_(target_, r); }

private:
    const void* target_ = nullptr;
    void (*call_)(const void*, const ConvergenceRecord&) = nullptr;
};

// OVRLAND: one attempted step. Leaves the failure code and cell in the scalars
// and, when no cell failed, applies the step (OVR_UPDATE).
void route_step(const RoutingView& v, const RoutingParams& p, RoutingScalars& s, const RoutingHooks& hooks,
                const ConvergenceSink& sink);

// The parts of a step, for the tests and for callers that need them alone.
void init_step(const RoutingView& v, const RoutingParams& p, RoutingScalars& s);
void interface_pass(const RoutingView& v, const RoutingParams& p, const RoutingHooks& hooks, RoutingScalars& s,
                    const ConvergenceSink& sink);
void cell_pass(const RoutingView& v, const RoutingParams& p, const RoutingHooks& hooks, RoutingScalars& s,
               bool volume_change_seeded);
// The accepted-step update (OVR_UPDATE), in its order:
//   1. the outflow-node discharges of the step (hooks.update_outflow_nodes);
//   2. the limiting-Froude n rates, then the new depths and water surfaces;
//   3. the losses: interception, infiltration, evaporation (hooks.update_losses);
//   4. the spreading of the floodway cells;
//   5. the time-stage cells (hooks.update_components).
void update_step(const RoutingView& v, const RoutingParams& p, RoutingScalars& s, const RoutingHooks& hooks);

// The cell ranges of the groups of interfaces (route_batch_cells; four entries a
// group) from the interfaces' cells (1-based). A dry batch of a whole group tests
// the cells of the ranges, consecutive in memory, before its interfaces one by one.
void prepare_batch_cells(std::span<const int> cell_a, std::span<const int> cell_b, std::span<int> ranges);
// The entries of route_batch_cells for `interfaces` interfaces.
std::size_t batch_cell_entries(std::size_t interfaces);

// Flags one stability test raises besides the cell's own tables.
struct AccuracyFlags {
    bool supercritical = false;     // SUPERCRITICAL_SEEN
    bool n_adjust = false;          // N_ADJUST_PENDING
    bool limit_used = false;        // DEPTH_CHANGE_LIMIT was lowered to the relative limit
};

// OVR_ACCURACY for cell i (1-based) whose depth change of the step is dchg:
// writes the cell's stability tables and returns the code of the last failure
// within the cell (0 none, 97, 98). limit is min(DEPTH_CHANGE_TOL, DEPTH_CHANGE_LIMIT).
int OVR_ACCURACY(int i, double dchg, const RoutingView& v, const RoutingParams& p, float limit, AccuracyFlags& flags);

// VOLUME_EVACFP relief for cell i (1-based): counts the event and raises the
// tolerance and roughness of the cell and of the neighbours it drains into.
// The failure code and flags are the caller's.
void VOLUME_EVACFP(int i, const RoutingView& v, const RoutingParams& p);

}  // namespace rivula::floodplain
