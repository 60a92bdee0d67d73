// Cells whose side velocities stay as they are while they and their neighbours
// are dry, and the previous velocities that then need no copy.
//
// The interface pass marks an interface in route_dry_booked when it books it as
// carrying nothing between two dry cells (-0 on the first cell's side, +0 on the
// second's), and does not write its sides again while the mark stands; any other
// booking of the interface clears the mark first. Per cell, route_dry_sides
// counts the cell's interfaces that are not marked: at 0, every side the cell
// shares with a neighbour holds a dry booking that no step rewrites, and its
// sides without a neighbour hold the +0 the step preparation writes there every
// step. The cell's row of side velocities (OVR_V_DIR) then keeps its bits from
// step to step.
//
// After an accepted step the step maxima copy each cell's side velocities into
// its previous velocities (OVR_VELOCITY_PREV). A copy made while the cell's
// count is 0 marks the cell (PREV_ROW_CURRENT, kept in the count's byte,
// route_dry_sides); every change of a mark of one of the cell's interfaces,
// either way, clears it (and moves the count). While it stands, the cell's
// previous velocities already hold the bits the copy would write, so the copy
// skips the cell: on a mostly dry floodplain the dry cells then cost neither the
// read of their side velocities nor the write of their previous ones.
//
// Why a set mark cannot be stale, writer by writer:
// - OVR_V_DIR, the interface pass (every booking, batched, dry, reservoir pair or
//   general path, goes through the one booking routine): a cell with the mark
//   set has all its interfaces marked; the dry path skips marked interfaces, and
//   any other booking of a marked interface clears its mark, and so the cell's.
// - OVR_V_DIR, the step preparation: writes +0 on the sides without a neighbour
//   every step; the copy that set the mark followed such a preparation, so the
//   previous velocities hold +0 there already.
// - OVR_V_DIR, the snapshot of a continued run, and the table's allocation:
//   before the routing is prepared, which sets up the counts and clears the
//   marks; the restart reader clears them as well (forget_dry_bookings).
// - OVR_VELOCITY_PREV, the copy after an accepted step that does not go through
//   the maxima (save_previous_velocities): copies every row, which keeps a
//   current row current.
// - OVR_VELOCITY_PREV, the run's starting zeros: forget_dry_bookings beside them.
// - Tests that write side or previous velocities directly run the maxima on a
//   model whose routing is not prepared: the marks are empty and every row is
//   copied.
// Nothing else writes the two tables (levees, structures, storm drains,
// channels and sediment read them, or book through the interface pass's hooks).
// The counts and marks change in the interface pass, whose chunks run on any
// thread: two interfaces of one cell may change it at once, so the changes are
// atomic. They depend only on which interfaces change their mark in a step, not
// on the order, so the thread count changes no bit.
//
// Quiet cells. The plain cell pass (no cell sources, stage-storage, gully or
// gutter rules, no blocked-cell rain, no side values) writes for a cell with a
// count of 0, a depth of +0 and a gathered volume (inflow, and the rain when it
// ran) of +0: qsum = the sum of its eight side discharges (fixed bits while the
// count stays 0: -0 only when all eight are -0); qnet_cum + dt * qsum, which is
// qnet_cum again once added (a +-0 moves only a -0, and qnet_cum never holds
// one); volume change (+0 + dt * qsum) / area = +0 for any dt; new volume
// +0 * area + +0 = +0; effective area = area; and zero stability values, the
// test not running while the volume change (+0) is below a positive tolerance.
// None of these depends on the step size. Having written them, the pass sets
// QUIET_CELL (in the count's byte); while it stands and the depth and the
// gathered volume still hold +0 (read afresh every step: infiltration,
// evaporation, relief, exchanges, inflow hydrographs, rain, restarts write those
// freely), the pass passes over the cell, whose entries already hold these bits.
// The accepted-step update still runs for every cell (that of a run of quiet
// cells writes their water surfaces only: see quiet runs below).
//
// Why a set quiet mark cannot be stale, writer by writer:
// - OVR_Q_DIR: as OVR_V_DIR above (booked by the one booking routine, +0 on the
//   sides without a neighbour every step); a change of any interface mark of
//   the cell takes the quiet mark down (dry_mark_changed).
// - OVR_QSUM, OVR_NEW_VOLUME, OVR_EFFECTIVE_AREA, OVR_QNET_CUM: written only by
//   the cell pass; a pass that is not plain (cell sources and multiple channels
//   change qsum and the volume change, blocked-cell rain the effective area)
//   takes down the mark of every cell it passes.
// - OVR_NEW_DEPTH, OVR_FROUDE, OVR_COURANT_DT, OVR_N_RATE: the cell pass, and the
//   stability test of the cell itself, which never runs on a quiet cell.
// - OVR_VOLUME_CHANGE: the cell pass; the rain pass before it (then read as the
//   gathered volume); outflow nodes write +0, the value the mark stands for.
// - OVR_SURFACE_AREA: building collapse and the gully and gutter areas take the
//   mark down (forget_quiet_cell); the input readers run before the routing is
//   prepared, which clears every mark (forget_dry_bookings, also on a restart).
//
// Quiet runs. The cell pass reads the marks of QUIET_RUN consecutive cells
// together (runs from a multiple of QUIET_RUN on; a chunk of cells is a whole
// number of runs, so one thread takes each run). A run whose cells are all
// quiet cells with a depth and a gathered volume of +0 is passed over at once,
// which is what passing over each of its cells would do. Every cell pass writes
// for every run whether it passed over the whole run (route_quiet_runs); a pass
// that is not plain writes 0 for every run. The entry holds for the step of
// that pass only: the accepted-step update that follows in the same step reads
// it (never another step, nor an update called on its own).
//
// The update of such a run writes only the water surface. For each cell of it,
// update_cell would write (no n rates pending, whose step also raises the
// maxima of n; no stage-storage table: the pass was plain):
// - OVR_DEPTH = depth + volume change = +0 + +0 = +0, the bits it holds: the
//   cell pass saw the depth +0, and the volume change holds the +0 of a quiet
//   cell (as above; with rain it was the gathered volume the pass read). Between
//   the cell pass and the update of an accepted step nothing writes either: the
//   relief of negative volumes runs only when the step fails (a negative volume
//   fails it), the outflow-node discharges write their own tables, and the
//   structure nodes run before the cell pass.
// - OVR_WSE = CELL_ELEV + depth, which the run's update still writes as
//   CELL_ELEV + +0, so writers of the ground (bed changes of sediment runs,
//   outflow nodes) and of the water surface need no mark.
// - No flag: the first wetting needs a change of depth above the cell's
//   tolerance, and the change is +0 while the tolerance is at least +0: the
//   cell's interfaces are dry-booked, and the interface pass of the step found
//   the +0 depth at or below it (only the relief of a failed step raises it).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace rivula::floodplain {

// The marks of a cell's entry in route_dry_sides; the bits below them count the
// cell's interfaces not dry-booked (at most eight).
constexpr std::uint8_t PREV_ROW_CURRENT = 0x80;
constexpr std::uint8_t QUIET_CELL = 0x40;
constexpr std::uint8_t DRY_SIDE_COUNT = 0x3f;

// Cells whose quiet marks the cell pass reads together, and the cells of an
// entry of route_quiet_runs.
constexpr std::size_t QUIET_RUN = 64;

// Interface of cells ca and cb (0-based) now marked (up) or no longer marked;
// `sides`: route_dry_sides (null when not kept). The cell's marks go first, so
// the count moves only the bits below them.
inline void dry_mark_changed(std::uint8_t* sides, std::size_t ca, std::size_t cb, bool up) {
    if (sides == nullptr) return;
    for (const std::size_t i : {ca, cb}) {
        std::atomic_ref<std::uint8_t> entry(sides[i]);
        entry.fetch_and(DRY_SIDE_COUNT, std::memory_order_relaxed);
        if (up) {
            entry.fetch_sub(1, std::memory_order_relaxed);
        } else {
            entry.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

}  // namespace rivula::floodplain
