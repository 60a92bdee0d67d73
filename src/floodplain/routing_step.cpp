#include "floodplain/routing_step.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/chunks.h"
#include "common/directions.h"
#include "common/parallel.h"
#include "floodplain/dry_bookings.h"
#include "floodplain/gutter_depth.h"
#include "floodplain/plain_batch.h"
#include "floodplain/qfp.h"
#include "floodplain/vector_build.h"
#include "model/multichannel_state.h"

namespace rivula::floodplain {

namespace {

std::size_t slot(int cell0, int dir) { return static_cast<std::size_t>(cell0) * 8 + static_cast<std::size_t>(dir - 1); }

// Smallest chunks: on a wet grid 512 interfaces take about 150,000 instructions
// and 256 cells about 77,000, against a few hundred for handing a chunk out. A
// small grid still gives each thread several chunks (8,464 cells: 66 chunks of
// interfaces, 34 of cells), so the team does not wait long for the one that
// takes the last chunk, which static blocks of equal cores would not have to.
// (On 1,000,000 cells the chunks are about 7,800 interfaces and 2,000 cells: on
// eight threads one chunk is about 1.6 % of the time of a pass.)
constexpr std::size_t INTERFACE_CHUNK_MIN = 512;
constexpr std::size_t CELL_CHUNK_MIN = 256;

// The team of a pass: at most the largest team a ChunkDealer hands out to.
int team_for(std::size_t n) { return std::min(rivula::team_for(n), MAX_TEAM); }

// Runs work(c, block) for every chunk of `chunks` on a team of threads for
// `items` items; the chunks are dealt as above.
template <class F>
void in_chunks(const Chunks& chunks, std::size_t items, F&& work) {
    const int team = team_for(items);
    ChunkDealer deal(chunks.count, team);
#pragma omp parallel num_threads(team)
    {
        const int t = omp_get_thread_num();
        for (std::size_t c = deal.next(t); c < chunks.count; c = deal.next(t)) work(c, chunks.block(c));
    }
}

// Per-chunk results of a pass, one cache line each. A trivial type: a chunk
// starts from a zeroed value (Tally{}) and writes its entry of the pass's table
// whole, and only the pass's chunks are read, so the table is left
// uninitialised and a step does not clear MAX_CHUNKS lines.
struct alignas(64) Tally {
    std::size_t lo;       // first item of the chunk
    std::size_t listed;   // entries of the chunk's work list (from lo on)
    int fail_cell;        // last failing cell of the chunk (1-based), 0 none
    int fail_code;
    bool supercritical;
    bool n_adjust;
    bool limit_used;
    std::int64_t computations;
};
using TallyTable = std::array<Tally, MAX_CHUNKS>;

// ------------------------------------------------------------------ interfaces

// The state the interface computation reads for interface k, cells a and b (0-based).
RIVULA_HOT_INLINE QfpInput qfp_input(std::size_t k, int a, int b, int d, const RoutingView& v, std::uint8_t cls) {
    QfpInput in;
    in.k = static_cast<int>(k + 1);
    in.Ra = v.OVR_DEPTH[static_cast<std::size_t>(a)];
    in.Rb = v.OVR_DEPTH[static_cast<std::size_t>(b)];
    in.Ea = v.CELL_ELEV[static_cast<std::size_t>(a)];
    in.Eb = v.CELL_ELEV[static_cast<std::size_t>(b)];
    in.Wa = in.Ea + in.Ra;
    in.Wb = in.Eb + in.Rb;
    in.D = 0.5 * (in.Ra + in.Rb);
    in.L = v.OVR_IFACE_LENGTH[k];
    in.W = v.OVR_IFACE_WIDTH[k];
    in.na = v.OVR_MANNING_N[static_cast<std::size_t>(a)];
    in.nb = v.OVR_MANNING_N[static_cast<std::size_t>(b)];
    in.sn = (v.OVR_SHALLOWN[static_cast<std::size_t>(a)] + v.OVR_SHALLOWN[static_cast<std::size_t>(b)]) / 2;
    in.free_a = v.OVR_FREE_AREA_FRACTION[static_cast<std::size_t>(a)];
    in.free_b = v.OVR_FREE_AREA_FRACTION[static_cast<std::size_t>(b)];
    in.area_a = v.OVR_SURFACE_AREA[static_cast<std::size_t>(a)];
    in.area_b = v.OVR_SURFACE_AREA[static_cast<std::size_t>(b)];
    in.reservoir_pair = (cls & ROUTE_RESERVOIR) != 0;
    in.prev_ad = v.OVR_VELOCITY_PREV[slot(a, d)];
    const int up = v.route_upstream[k];
    in.has_upstream = up > 0;
    in.prev_up_d = up > 0 ? v.OVR_VELOCITY_PREV[slot(up - 1, d)] : 0.0;
    in.has_downstream = v.NEIGHBOR[slot(b, d)] != 0;
    in.prev_bd = v.OVR_VELOCITY_PREV[slot(b, d)];
    in.depth_a = in.Ra;
    in.tol_a = v.CELL_TOL[static_cast<std::size_t>(a)];
    in.tol_b = v.CELL_TOL[static_cast<std::size_t>(b)];
    return in;
}

// Stores what QFP left for interface k (first slot sa) and lists a reported interface.
// iface: also the per-interface results.
RIVULA_HOT_INLINE void store_result(std::size_t k, std::size_t sa, const QfpResult& r, const RoutingView& v,
                                    const RoutingParams& p, bool iface, int*& report_out) {
    if (iface) {
        v.OVR_IFACE_SLOPE[k] = r.S;
        if (r.n_set) v.OVR_IFACE_N[k] = r.n;
        v.OVR_IFACE_DEPTH[k] = r.D;
        v.OVR_IFACE_COMPUTE_COUNT[k] += 1;
    }
    if (p.store_side_values) {
        if (r.n_set) v.OVR_IFACE_N[k] = r.n;
        if (r.area_set) v.OVR_FLOW_AREA_DIR[sa] = r.area;
        v.OVR_DIR_N[sa] = v.OVR_IFACE_N[k];
    }
    if (r.report) {
        v.OVR_IFACE_V_SIGNED[k] = r.estimate;
        v.OVR_IFACE_NEWTON_A[k] = r.last_iterate;
        v.OVR_IFACE_V_DIFF[k] = r.Vd;
        v.OVR_IFACE_V_PREV[k] = r.Vp;
        v.OVR_IFACE_V_START[k] = r.U;
        const int entry = static_cast<int>(k + 1);
        *report_out++ = r.sign_conflict ? -entry : entry;
    }
}

// The per-cell counts and marks of the dry bookings, null unless the view keeps them for every cell.
RIVULA_HOT_INLINE std::uint8_t* dry_booking_cells(const RoutingView& v) {
    return v.route_dry_sides.size() == v.OVR_DEPTH.size() ? v.route_dry_sides.data() : nullptr;
}

// route_quiet_runs, or null when it is not kept (or does not match the cells).
RIVULA_HOT_INLINE std::uint8_t* quiet_runs_of(const RoutingView& v) {
    return v.route_quiet_runs.size() == (v.OVR_DEPTH.size() + QUIET_RUN - 1) / QUIET_RUN ? v.route_quiet_runs.data()
                                                                                          : nullptr;
}

// The tables a booking writes, taken from the view once for a run of bookings.
struct SideTables {
    double* q;             // OVR_Q_DIR
    double* vel;           // OVR_V_DIR
    std::uint8_t* marks;   // route_dry_booked, null when not kept
    std::uint8_t* cells;   // route_dry_sides, null when not kept
};
RIVULA_HOT_INLINE SideTables side_tables(const RoutingView& v) {
    return {v.OVR_Q_DIR.data(), v.OVR_V_DIR.data(), v.route_dry_booked.empty() ? nullptr : v.route_dry_booked.data(),
            dry_booking_cells(v)};
}

// A booking of interface k (sides sa and sb) while it is marked as dry-booked:
// the mark goes, and the counts and marks of its two cells follow. (Out of line:
// an interface takes this once as the water reaches it.)
[[gnu::cold]] [[gnu::noinline]] void unmark_dry_booking(std::uint8_t* marks, std::uint8_t* cells, std::size_t k,
                                                        std::size_t sa, std::size_t sb) {
    marks[k] = 0;
    dry_mark_changed(cells, sa / 8, sb / 8, false);
}

// Books the interface discharge of interface k on both cells: -Q in the first cell's
// slot sa, +Q in the second's (sb), and the velocity likewise.
RIVULA_HOT_INLINE void book_sides(const SideTables& t, std::size_t k, std::size_t sa, std::size_t sb, double Q,
                                  double V) {
    // (a mark is read, and written only where it is set: a wet grid dirties no line of it)
    if (t.marks != nullptr && t.marks[k] != 0) unmark_dry_booking(t.marks, t.cells, k, sa, sb);
    t.q[sa] = -Q;
    t.q[sb] = Q;
    t.vel[sa] = -V;
    t.vel[sb] = V;
}

// The same with the per-interface results (iface).
inline void book(std::size_t k, std::size_t sa, std::size_t sb, double Q, double V, const RoutingView& v, bool iface) {
    if (iface) {
        v.OVR_IFACE_Q[k] = Q;
        v.OVR_IFACE_V[k] = V;
    }
    book_sides(side_tables(v), k, sa, sb, Q, V);
}

// Mudflow runs: the marks of interface k that every interface writes, whether it
// carries water or not: no-flow cleared, and the concentration where both cells
// have area (live).
RIVULA_HOT_INLINE void mudflow_interface_marks(std::size_t k, bool live, double cv, const RoutingView& v) {
    if (!v.OVR_IFACE_NO_FLOW.empty()) v.OVR_IFACE_NO_FLOW[k] = 0;
    if (live && !v.OVR_CV.empty() && !v.OVR_IFACE_CV.empty()) v.OVR_IFACE_CV[k] = cv;
}

// Mudflow runs: the sediment the discharge Q of a computed interface carries, booked
// on the direction slots sa and sb with the concentration of the cell it leaves.
RIVULA_HOT_INLINE void mudflow_sediment_flux(std::size_t sa, std::size_t sb, double Q, double cv, const RoutingView& v) {
    if (!(cv > 0.0001f) || v.OVR_SED_Q_DIR.empty() || v.OVR_CV.empty()) return;
    const double Qs = Q * v.OVR_CV[(Q > 0.0 ? sa : sb) / 8];  // (the cell of a slot: slot / 8)
    v.OVR_SED_Q_DIR[sa] = -Qs;
    v.OVR_SED_Q_DIR[sb] = Qs;
}

// The record of a reported interface (lane j) and its entry in the report list.
RIVULA_HOT_INLINE void plain_report(const PlainBatch& B, int j, const RoutingView& v, int*& report_out) {
    const std::size_t k = B.k[j];
    v.OVR_IFACE_V_SIGNED[k] = B.estimate[j];
    v.OVR_IFACE_NEWTON_A[k] = B.Vi[j];
    v.OVR_IFACE_V_DIFF[k] = B.Vd[j];
    v.OVR_IFACE_V_PREV[k] = B.Vp[j];
    v.OVR_IFACE_V_START[k] = B.U[j];
    const int entry = static_cast<int>(k + 1);
    *report_out++ = B.sign_conflict[j] ? -entry : entry;
}

// Stage 6 for lane j: the report, the stores and the booking.
template <bool MUD>
RIVULA_HOT_INLINE void plain_finish(const PlainBatch& B, int j, const RoutingView& v, const RoutingParams& p,
                                    int*& report_out, std::int64_t& computations) {
    // (mudflow runs keep the per-interface results of every interface)
    const bool iface = MUD || p.store_interface_values;
    const std::size_t k = B.k[j];
    const std::size_t sa = B.sa[j];
    if constexpr (MUD) mudflow_interface_marks(k, B.live[j] != 0, B.cv[j], v);
    if (B.report[j]) plain_report(B, j, v, report_out);
    if (iface && B.live[j]) v.OVR_IFACE_DEPTH[k] = 0.5 * (B.Ra[j] + B.Rb[j]);
    if (B.computed[j]) {
        const float n = static_cast<float>(B.n[j]);
        if (iface) {
            v.OVR_IFACE_SLOPE[k] = B.S[j];
            if (B.law[j]) v.OVR_IFACE_N[k] = n;
            v.OVR_IFACE_DEPTH[k] = B.D[j];
            v.OVR_IFACE_COMPUTE_COUNT[k] += 1;
        }
        if (p.store_side_values) {
            if (B.law[j]) v.OVR_IFACE_N[k] = n;
            if (B.area_set[j]) v.OVR_FLOW_AREA_DIR[sa] = B.area[j];
            v.OVR_DIR_N[sa] = v.OVR_IFACE_N[k];
        }
        ++computations;
    }
    book(k, sa, B.sb[j], B.Q[j], B.V[j], v, iface);
    if constexpr (MUD) {
        if (B.computed[j]) mudflow_sediment_flux(sa, B.sb[j], B.Q[j], B.cv[j], v);
    }
}

// Whether none of the PLAIN_BATCH consecutive interfaces from marks on carries the
// dry mark (an entry is 0 or 1: eight are read at a time).
RIVULA_HOT_INLINE bool none_dry_booked(const std::uint8_t* marks) {
    std::uint64_t any = 0;
    for (int j = 0; j < PLAIN_BATCH; j += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, marks + j, sizeof eight);
        any |= eight;
    }
    return any == 0;
}

// Stage 6 for lanes 0 .. count - 1 where only the side values are kept (no mudflow,
// no per-interface results): what plain_finish does then, without its per-lane
// tests of the switches. A computed lane's flag has all bits set (-1), so
// subtracting the flags counts the computations. The flags of the batch are
// summed a vector at a time first: most batches report nothing, and on a wet
// floodplain no interface of a batch of consecutive interfaces still carries the
// dry mark (read eight marks at a time), so the booking loop is left with the
// four stores of each interface. (No two interfaces share a side slot, so the
// order of the stores cannot change what they leave.)
RIVULA_HOT_INLINE void plain_finish_sides(const PlainBatch& B, bool consecutive, int count, const RoutingView& v,
                                          int*& report_out, std::int64_t& computations) {
    const SideTables t = side_tables(v);
    std::int64_t computed = 0;
    std::int64_t reported = 0;
    for (int j = 0; j < count; ++j) {
        computed -= B.computed[j];
        reported |= B.report[j];
    }
    computations += computed;
    if (reported != 0) {
        for (int j = 0; j < count; ++j) {
            if (B.report[j]) plain_report(B, j, v, report_out);
        }
    }
    if (t.marks != nullptr && !(consecutive && none_dry_booked(t.marks + B.k[0]))) {
        for (int j = 0; j < count; ++j) {
            if (t.marks[B.k[j]] != 0) unmark_dry_booking(t.marks, t.cells, B.k[j], B.sa[j], B.sb[j]);
        }
    }
    const SideTables unmarked{t.q, t.vel, nullptr, nullptr};  // (the marks are cleared above)
    for (int j = 0; j < count; ++j) book_sides(unmarked, B.k[j], B.sa[j], B.sb[j], B.Q[j], B.V[j]);
}

// Whether the side slots of the interfaces k0 + ks[0 .. count - 1] all still hold
// the dry booking (route_dry_booked). A marks entry is 0 or 1, so a whole batch of
// consecutive interfaces is read eight marks at a time.
RIVULA_HOT_INLINE bool all_dry_booked(std::size_t k0, const std::size_t* ks, int count, const RoutingView& v) {
    const std::uint8_t* marks = v.route_dry_booked.data();
    if (ks == CONSECUTIVE.data() && count == PLAIN_BATCH) {
        constexpr std::uint64_t EIGHT_MARKED = 0x0101010101010101ull;
        for (int j = 0; j < PLAIN_BATCH; j += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, marks + k0 + static_cast<std::size_t>(j), sizeof eight);
            if (eight != EIGHT_MARKED) return false;
        }
        return true;
    }
    for (int j = 0; j < count; ++j) {
        if (marks[k0 + ks[j]] == 0) return false;
    }
    return true;
}

// Whether the batch k0 + ks[0 .. count - 1] is a whole group of interfaces
// (route_batch_cells) whose cell ranges hold only cells at or below their dry
// tolerance. Every cell of the group's interfaces lies in the ranges, so then
// each of its interfaces passes the one-by-one test of plain_book_dry; false
// says nothing (that test decides). On a grid the ranges are the cells of a few
// consecutive interfaces' row and those beside them in the next row: about
// twenty depths read in order instead of 64 read through the interfaces' cell
// numbers.
RIVULA_HOT_INLINE bool group_cells_dry(std::size_t k0, const std::size_t* ks, int count, const RoutingView& v) {
    if (ks != CONSECUTIVE.data() || count != PLAIN_BATCH || k0 % PLAIN_BATCH != 0) return false;
    const std::size_t g = k0 / PLAIN_BATCH * 4;
    if (g + 4 > v.route_batch_cells.size()) return false;
    const int* r = v.route_batch_cells.data() + g;
    if (r[0] < 0) return false;
    const double* depth = v.OVR_DEPTH.data();
    const double* tol = v.CELL_TOL.data();
    bool dry = true;
    for (int range = 0; range < 4; range += 2) {
        for (int i = r[range]; i <= r[range + 1]; ++i) dry &= depth[i] <= tol[i];
    }
    return dry;
}

// Dry ground. An interface whose two cells both hold no more than their dry
// tolerance carries nothing: the dry test of the computation gives it zero
// discharge and velocity, it stores nothing else (the interface depth aside, when
// the per-interface results are kept), reports nothing and counts no computation.
// Such interfaces are booked at once, with the very bits the computation would
// book (+0 on the second cell's slots, -0 on the first's), so a batch made only of
// them needs no computation and skipping it cannot change a result. (Batching only
// the interfaces that are not dry costs the wet grid more than it saves.)
// An interface whose slots still hold that booking from an earlier step (marked in
// route_dry_booked; any other booking clears the mark) is not written again, so
// the dry part of a floodplain costs reads of its cells' depths, not writes of its
// side slots; with the per-interface results or in mudflow runs, whose interface
// values follow the depths, every interface is booked.
//
// Books the interfaces k0 + ks[0 .. count - 1] when all of them are dry; returns
// false, booking none, when one is not (the batch then computes all of them).
template <bool MUD>
RIVULA_HOT_INLINE bool plain_book_dry(std::size_t k0, const std::size_t* ks, int count, const RoutingView& v,
                                      const RoutingParams& p) {
    const bool iface = MUD || p.store_interface_values;
    const auto wet = [&](int j) {
        const std::size_t k = k0 + ks[j];
        const auto ua = static_cast<std::size_t>(v.route_cell_a[k] - 1);
        const auto ub = static_cast<std::size_t>(v.route_cell_b[k] - 1);
        return !(v.OVR_DEPTH[ua] <= v.CELL_TOL[ua]) || !(v.OVR_DEPTH[ub] <= v.CELL_TOL[ub]);
    };
    // (on a wet floodplain the first interface is wet already)
    if (count > 0 && wet(0)) return false;
    if (!group_cells_dry(k0, ks, count, v)) {
        for (int j = 1; j < count; ++j) {
            if (wet(j)) return false;
        }
    }
    const bool marks = !iface && !v.route_dry_booked.empty();
    if (marks && all_dry_booked(k0, ks, count, v)) return true;
    for (int j = 0; j < count; ++j) {
        const std::size_t k = k0 + ks[j];
        if (marks && v.route_dry_booked[k] != 0) continue;
        const int a = v.route_cell_a[k] - 1;
        const int b = v.route_cell_b[k] - 1;
        const auto ua = static_cast<std::size_t>(a);
        const auto ub = static_cast<std::size_t>(b);
        const bool live =
            !(v.route_class[k] & ROUTE_SKIP) && v.OVR_SURFACE_AREA[ua] > 0.0 && v.OVR_SURFACE_AREA[ub] > 0.0;
        if (iface && live) v.OVR_IFACE_DEPTH[k] = 0.5 * (v.OVR_DEPTH[ua] + v.OVR_DEPTH[ub]);
        const int d = v.route_dir[k];
        if constexpr (MUD) {
            const double cv = interface_concentration(ua, ub, v.CELL_ELEV[ua] + v.OVR_DEPTH[ua],
                                                      v.CELL_ELEV[ub] + v.OVR_DEPTH[ub], slot(a, d), v);
            mudflow_interface_marks(k, live, cv, v);
        }
        book(k, slot(a, d), slot(b, opposite_direction(d)), 0.0, 0.0, v, iface);
        if (marks) {
            v.route_dry_booked[k] = 1;
            dry_mark_changed(dry_booking_cells(v), ua, ub, true);
        }
    }
    return true;
}

// Computes and books the ordinary interfaces k0 + ks[0 .. count - 1] (ascending, at
// most PLAIN_BATCH). The interfaces of a batch need not be consecutive: the ordinary
// interfaces on either side of an interface of the general path (a levee side, a
// structure) fill one batch, so a few such interfaces do not leave a trail of
// part-filled batches whose idle lanes cost as much as full ones.
//
// Mudflow runs take the same batches (MUD): the concentration of each interface,
// no flow for a stiff mixture, the mudflow law for a mixture of 0.2 or more (the
// velocity comes from the hook, lane by lane), every per-interface result, and
// the sediment carried with the discharge, as the general path does.
// Stages 1 to 5 of a batch, in the widest vector build the run uses (the builds
// give the same bits: see plain_batch.h). The four-lane builds are made here, for
// processors with 256-bit vector arithmetic and for any x86-64; the eight-lane
// build is made in its own file, compiled for processors with 512-bit arithmetic.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((noinline, target("avx2"))) void compute_plain_batch_4(std::size_t k0, const std::size_t* ks, int count,
                                                                      PlainBatch& B, const RoutingView& v,
                                                                      const RoutingParams& p, const RoutingHooks& hooks) {
    compute_plain_batch<Vec4>(k0, ks, count, B, v, p, hooks);
}
#endif
__attribute__((noinline)) void compute_plain_batch_any(std::size_t k0, const std::size_t* ks, int count, PlainBatch& B,
                                                       const RoutingView& v, const RoutingParams& p,
                                                       const RoutingHooks& hooks) {
    compute_plain_batch<Vec4>(k0, ks, count, B, v, p, hooks);
}
RIVULA_HOT_INLINE void compute_plain_batch_widest(std::size_t k0, const std::size_t* ks, int count, PlainBatch& B,
                                                  const RoutingView& v, const RoutingParams& p,
                                                  const RoutingHooks& hooks) {
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
    switch (batch_vector_build()) {
        case VectorBuild::lanes8:
            compute_plain_batch_8(k0, ks, count, B, v, p, hooks);
            return;
        case VectorBuild::lanes4:
            compute_plain_batch_4(k0, ks, count, B, v, p, hooks);
            return;
        case VectorBuild::any:
            break;
    }
#endif
    compute_plain_batch_any(k0, ks, count, B, v, p, hooks);
}

template <bool MUD>
RIVULA_HOT_INLINE void route_plain_batch_as(std::size_t k0, const std::size_t* ks, int count, PlainBatch& B,
                                            const RoutingView& v, const RoutingParams& p, const RoutingHooks& hooks,
                                            int*& report_out, std::int64_t& computations) {
    if (plain_book_dry<MUD>(k0, ks, count, v, p)) return;
    compute_plain_batch_widest(k0, ks, count, B, v, p, hooks);
    if (!MUD && !p.store_interface_values && !p.store_side_values) {
        plain_finish_sides(B, ks == CONSECUTIVE.data() && count == PLAIN_BATCH, count, v, report_out, computations);
    } else {
        for (int j = 0; j < count; ++j) plain_finish<MUD>(B, j, v, p, report_out, computations);
    }
}

RIVULA_VECTOR_CLONES
void route_plain_batch(std::size_t k0, const std::size_t* ks, int count, PlainBatch& B, const RoutingView& v,
                       const RoutingParams& p, const RoutingHooks& hooks, int*& report_out, std::int64_t& computations) {
    if (p.MUD == 1) {
        route_plain_batch_as<true>(k0, ks, count, B, v, p, hooks, report_out, computations);
    } else {
        route_plain_batch_as<false>(k0, ks, count, B, v, p, hooks, report_out, computations);
    }
}

// End of the run of ordinary interfaces (no general path, no reservoir pair) that
// starts at k, at most hi. The classes are read eight at a time while none of the
// eight is special, then one by one.
std::size_t plain_run_end(std::span<const std::uint8_t> cls, std::size_t k, std::size_t hi) {
    constexpr std::uint8_t SPECIAL = ROUTE_GENERAL | ROUTE_RESERVOIR;
    constexpr std::uint64_t SPECIAL_ANY = 0x0101010101010101ull * SPECIAL;
    for (; k + 8 <= hi; k += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, cls.data() + k, sizeof eight);
        if ((eight & SPECIAL_ANY) != 0) break;
    }
    while (k < hi && (cls[k] & SPECIAL) == 0) ++k;
    return k;
}

// A reservoir pair: the laminar and transition laws of QFP.
void route_reservoir_pair(std::size_t k, const RoutingView& v, const RoutingParams& p, int*& report_out,
                          std::int64_t& computations) {
    const bool iface = p.store_interface_values;
    const int a = v.route_cell_a[k] - 1;
    const int b = v.route_cell_b[k] - 1;
    const int d = v.route_dir[k];
    const std::uint8_t cls = v.route_class[k];
    const auto ua = static_cast<std::size_t>(a);
    const auto ub = static_cast<std::size_t>(b);
    const std::size_t sa = slot(a, d);
    const std::size_t sb = slot(b, opposite_direction(d));
    double Q = 0.0;
    double V = 0.0;
    if (!(cls & ROUTE_SKIP) && v.OVR_SURFACE_AREA[ua] > 0.0 && v.OVR_SURFACE_AREA[ub] > 0.0) {
        const QfpInput in = qfp_input(k, a, b, d, v, cls);
        if (iface) v.OVR_IFACE_DEPTH[k] = in.D;
        const bool dry = (in.Ra <= in.tol_a && in.Rb <= in.tol_b) || (in.Wa > in.Wb && in.Ra <= in.tol_a) ||
                         (in.Wb > in.Wa && (in.Rb <= in.tol_b || (cls & ROUTE_B_OUTFLOW) != 0));
        if (!dry) {
            const QfpResult r = QFP(in, p);
            store_result(k, sa, r, v, p, iface, report_out);
            Q = r.Q;
            V = r.V;
            ++computations;
        }
    }
    book(k, sa, sb, Q, V, v, iface);
}

// Any interface, with every switch of the project; the branches of components
// built elsewhere go through the hooks.
void route_general(std::size_t k, const RoutingView& v, const RoutingParams& p, const RoutingHooks& h,
                   int*& report_out, std::int64_t& computations) {
    const int a = v.route_cell_a[k] - 1;
    const int b = v.route_cell_b[k] - 1;
    const int d = v.route_dir[k];
    const int e = opposite_direction(d);
    const std::uint8_t cls = v.route_class[k];
    const std::size_t sa = slot(a, d);
    const std::size_t sb = slot(b, e);
    const auto ua = static_cast<std::size_t>(a);
    const auto ub = static_cast<std::size_t>(b);

    InterfaceWork w;
    w.k = static_cast<int>(k + 1);
    w.a = a + 1;
    w.b = b + 1;
    w.d = d;
    w.e = e;
    // No-flow marks live for one step; only the hooks of this interface set its mark.
    w.no_flow = 0;
    if (!v.OVR_IFACE_NO_FLOW.empty()) v.OVR_IFACE_NO_FLOW[k] = 0;

    auto finish = [&](double Q, double V) { book(k, sa, sb, Q, V, v, true); };
    if (cls & ROUTE_SKIP) return finish(0.0, 0.0);

    // Blocked cells: water may leave a blocked cell but never enter it.
    const double area_a = v.OVR_SURFACE_AREA[ua];
    const double area_b = v.OVR_SURFACE_AREA[ub];
    const bool blocked_a = area_a <= 0.01f;
    const bool blocked_b = area_b <= 0.01f;
    if (p.BLOCKED_CELL_RAIN_SWITCH == 0) {
        if (area_a <= 0.0 || area_b <= 0.0) return finish(0.0, 0.0);
    } else {
        const double ga = v.CELL_ELEV[ua] + v.OVR_DEPTH[ua];
        const double gb = v.CELL_ELEV[ub] + v.OVR_DEPTH[ub];
        if (blocked_a && area_b > 0.0 && gb > ga) return finish(0.0, 0.0);
        if (blocked_b && area_a > 0.0 && ga > gb) return finish(0.0, 0.0);
    }
    // Floodway: an encroached floodway cell exchanges nothing with the fringe.
    if (p.FLOODWAY_SWITCH == 1 && !v.OVR_FLOODWAY_CELL.empty()) {
        const bool fa = v.OVR_FLOODWAY_CELL[ua] == 1;
        const bool fb = v.OVR_FLOODWAY_CELL[ub] == 1;
        if (fa && v.OVR_FLOODWAY_CELL[ub] == 0 && v.OVR_FLOODWAY_LEVEL[ua] >= v.OVR_WSE[ua]) return finish(0.0, 0.0);
        if (fb && v.OVR_FLOODWAY_CELL[ua] == 0 && v.OVR_FLOODWAY_LEVEL[ub] >= v.OVR_WSE[ub]) return finish(0.0, 0.0);
    }

    // Routing depths of this interface.
    QfpInput in = qfp_input(k, a, b, d, v, cls);
    w.Ra = in.Ra;
    w.Rb = in.Rb;
    w.Wa = in.Wa;
    w.Wb = in.Wb;
    w.D = in.D;
    if (p.MULTCHN_SWITCH == 1 && h.on.routing_depths) h.routing_depths(w);
    v.OVR_IFACE_DEPTH[k] = w.D;

    // Mudflow: the concentration of the cell the water comes from; a stiff mixture does not flow.
    double cv = 0.0;
    if (p.MUD == 1 && !v.OVR_CV.empty()) {
        cv = interface_concentration(ua, ub, w.Wa, w.Wb, sa, v);
        if (!v.OVR_IFACE_CV.empty()) v.OVR_IFACE_CV[k] = cv;
        if (cv >= STIFF_MIXTURE) return finish(0.0, 0.0);
    }

    // Dry cells, or the stage-storage rule in their place.
    if (p.STORAGE_SWITCH == 0) {
        const double Ta = v.CELL_TOL[ua];
        const double Tb = v.CELL_TOL[ub];
        if ((w.Ra <= Ta && w.Rb <= Tb) || (w.Wa > w.Wb && w.Ra <= Ta) || (w.Wb > w.Wa && w.Rb <= Tb) ||
            (w.Wb > w.Wa && (cls & ROUTE_B_OUTFLOW) != 0)) {
            return finish(0.0, 0.0);
        }
    } else if (!v.storage.empty()) {
        if (VOLSTORE(v.storage, ua, ub, w.Ra, w.Rb, w.Wa, w.Wb, v.CELL_TOL[ua], v.CELL_TOL[ub]) == 1) w.no_flow = 1;
    } else if (h.on.storage_decision) {
        h.storage_decision(w);
        if (w.skip) return finish(0.0, 0.0);
    }

    // Levee sides and floodplain structures.
    if ((p.LEVEE_SWITCH != 0 || p.HYDSTR_SWITCH == 1) && h.on.levee_structure) {
        h.levee_structure(w);
        if (w.skip) return finish(0.0, 0.0);
    }
    if (!v.OVR_IFACE_NO_FLOW.empty()) v.OVR_IFACE_NO_FLOW[k] = w.no_flow;

    double Q = w.Q;
    double V = w.V;
    if (w.no_flow == 0) {
        in.Ra = w.Ra;
        in.Rb = w.Rb;
        in.Wa = w.Wa;
        in.Wb = w.Wb;
        in.D = w.D;
        in.cv = cv;
        in.wse_a = v.OVR_WSE[ua];
        in.wse_b = v.OVR_WSE[ub];
        const QfpResult r = QFP(in, p, &w, &h);
        store_result(k, sa, r, v, p, true, report_out);
        ++computations;
        Q = r.Q;
        V = r.V;
    }

    // Blocked cells again: a blocked cell only drains.
    if (p.BLOCKED_CELL_RAIN_SWITCH == 1) {
        if (blocked_a && area_b > 0.0 && V < 0.001f) Q = V = 0.0;
        if (blocked_b && area_a > 0.0 && V > 0.0) Q = V = 0.0;
    }
    w.Q = Q;
    w.V = V;
    if (h.on.after_discharge) {
        h.after_discharge(w);
        Q = w.Q;
        V = w.V;
    }
    finish(Q, V);

    // Mudflow sediment carried across the interface.
    if (p.MUD == 1) mudflow_sediment_flux(sa, sb, Q, cv, v);
}

// ------------------------------------------------------------------ cells

// Kind of cell i whose channel holds the water its interfaces move (multiple
// channels on): a gully with a channel surface, or a gutter; NONE for any other cell.
int channel_kind(std::size_t i, const RoutingView& v, const RoutingParams& p) {
    if (p.MULTCHN_SWITCH != 1 || v.MULTCHN_FLAG.empty()) return MULTCHN_KIND_NONE;
    const int k = v.MULTCHN_FLAG[i];
    if (k == MULTCHN_KIND_GULLY) return v.MULTCHN_SURFACE_AREA[i] > 0.0 ? k : MULTCHN_KIND_NONE;
    return k == MULTCHN_KIND_GUTTER && !v.GUTTER_SLOPE.empty() ? k : MULTCHN_KIND_NONE;
}

// The multiple-channel kind that decides whose n a cell's rates move (0 without multiple channels).
int n_kind(std::size_t i, const RoutingView& v, const RoutingParams& p) {
    return p.MULTCHN_SWITCH == 1 && !v.MULTCHN_FLAG.empty() ? v.MULTCHN_FLAG[i] : MULTCHN_KIND_NONE;
}

// New depth of the channel of a gully or gutter cell after the step, and the
// change of depth the relative test reads.
struct ChannelDepth {
    double depth = 0.0;
    double change = 0.0;
};
ChannelDepth channel_new_depth(std::size_t i, int kind, const RoutingView& v, const RoutingParams& p) {
    ChannelDepth r;
    if (kind == MULTCHN_KIND_GULLY) {
        // the continuity left the change as a depth over the channel surface
        r.change = v.MULTCHN_VOLUME_CHANGE[i];
        r.depth = v.MULTCHN_DEPTH[i] + r.change;
    } else {
        // a gutter's change is a volume: its depth follows the gutter relation
        r.depth = gutter_depth_from_volume(v.MULTCHN_GUTTER_VOLUME[i] + v.MULTCHN_VOLUME_CHANGE[i], p.CELL_SIZE,
                                           v.GUTTER_SLOPE[i], v.GUTTER_FULL_DEPTH[i], v.MULTCHN_WIDTH[i]);
        r.change = r.depth - v.MULTCHN_DEPTH[i];
    }
    return r;
}

// Raises a cell's tolerance and roughness after a negative-volume event. own:
// the cell itself (else a neighbour it drains into).
void relieve(int c0, bool own, const RoutingView& v, const RoutingParams& p) {
    const auto c = static_cast<std::size_t>(c0);
    const double h = p.HYDRAULIC_DEPTH_MIN;
    // A gully or gutter cell is relieved by its channel: its depth and its n.
    const bool channel = channel_kind(c, v, p) != MULTCHN_KIND_NONE;
    const double depth = channel ? v.MULTCHN_DEPTH[c] : v.OVR_DEPTH[c];
    if (v.OVR_EVAC_TOL_SET[c] == 0 && depth <= h) {
        v.OVR_EVAC_TOL_SET[c] = 1;
        v.CELL_TOL[c] = h;
    }
    v.CELL_TOL[c] = std::min(v.CELL_TOL[c] + 0.5 * h, 4.0 * h);
    if (depth <= v.CELL_TOL[c]) {
        v.OVR_SHALLOWN[c] = std::min(v.OVR_SHALLOWN[c] + 0.005f, 0.25f);
    } else if (channel) {
        const double n = v.MULTCHN_N[c];
        if (n >= 0.0) v.MULTCHN_N[c] = std::min(n + 0.005f, static_cast<double>(0.2f));
    } else {
        double n = v.OVR_MANNING_N[c];
        n = n >= 0.0 ? n + 0.005f : n - 0.005f;
        if (std::fabs(n) > 0.25f) n = (own && n < 0.0 && p.MULTCHN_SWITCH == 0) ? -0.25 : 0.25;
        v.OVR_MANNING_N[c] = n;
    }
}

// n increment of a Courant failure by the cell's repeat count.
float courant_n_increment(int repeats) {
    if (repeats <= 3) return 0.0f;
    if (repeats <= 5) return 0.005f;
    if (repeats == 6) return 0.0f;
    if (repeats <= 10) return 0.002f;
    if (repeats == 11) return 0.0f;
    return 0.001f;
}

}  // namespace

namespace {

// The speeds of the eight directions of cell i: |velocity|, the celerity
// sqrt(g (d + d_n) / 2) and the Froude number, four directions at a time (a
// direction without a neighbour gets values the test never reads).
struct DirectionWaves {
    alignas(64) double vel[8];
    alignas(64) double c[8];
    alignas(64) double froude[8];
};
RIVULA_HOT_INLINE void direction_waves(std::size_t i, double new_depth, const RoutingView& v, const UnitThresholds& t,
                                       DirectionWaves& w) {
    // (the lanes are assembled in registers: four single stores read back as one
    // vector would stall the load)
    auto depth_of = [&](std::size_t slot) {
        const int nb = v.NEIGHBOR[slot];
        return nb != 0 ? v.OVR_DEPTH[static_cast<std::size_t>(nb - 1)] : 0.0;
    };
    for (int h = 0; h < 8; h += 4) {
        const std::size_t s0 = i * 8 + static_cast<std::size_t>(h);
        const Vec4 dn = {depth_of(s0), depth_of(s0 + 1), depth_of(s0 + 2), depth_of(s0 + 3)};
        Vec4 vel;
        std::memcpy(&vel, &v.OVR_V_DIR[i * 8 + static_cast<std::size_t>(h)], sizeof vel);
        vel = abs_of(vel);
        const Vec4 c = sqrt_of(t.celerity_factor * (new_depth + dn));
        const Vec4 froude = vel / c;
        std::memcpy(w.vel + h, &vel, sizeof vel);
        std::memcpy(w.c + h, &c, sizeof c);
        std::memcpy(w.froude + h, &froude, sizeof froude);
    }
}

}  // namespace

RIVULA_VECTOR_CLONES
int OVR_ACCURACY(int cell, double dchg, const RoutingView& v, const RoutingParams& p, float limit,
                 AccuracyFlags& flags) {
    const auto i = static_cast<std::size_t>(cell - 1);
    const UnitThresholds& t = p.thresholds;
    const double depth = v.OVR_DEPTH[i];
    double new_depth = depth + dchg;
    // A gully or gutter cell is tested by its channel's depth.
    const int kind = channel_kind(i, v, p);
    double rel_change = dchg;
    if (kind != MULTCHN_KIND_NONE) {
        const ChannelDepth ch = channel_new_depth(i, kind, v, p);
        new_depth = ch.depth;
        rel_change = ch.change;
    }
    v.OVR_NEW_DEPTH[i] = new_depth;
    int code = 0;

    // Depth rise in projects with reservoirs.
    if (p.RESERVOIR_COUNT >= 1) {
        if (!v.OVR_RESERVOIR_CELL.empty() && v.OVR_RESERVOIR_CELL[i] == 1) {
            const double wse = static_cast<double>(v.OVR_WSE[i]) + dchg;
            for (double r : v.RESERVOIR_WSE) {
                if (r < wse && dchg > 3.0f * p.HYDRAULIC_DEPTH_MIN) {
                    code = 97;
                    v.OVR_DEPTH_FAIL_COUNT[i] += 1;
                }
            }
        }
        if (dchg > t.depth_rise_fail) {
            code = 97;
            v.OVR_DEPTH_FAIL_COUNT[i] += 1;
        }
    }

    // Relative depth change.
    bool courant = true;
    if (p.DEPTH_CHANGE_TOL > 0.101f && new_depth >= t.rel_test_depth) {
        if (v.OVR_INFLOW_KIND[i] > 0) {
            courant = false;  // an inflow node is tested by neither rule
        } else if (!(p.ICHANNEL == 1 && !v.CHAN_BANK_SIDE.empty() && v.CHAN_BANK_SIDE[i] != 0)) {
            flags.limit_used = true;
            if (std::fabs(rel_change) / new_depth > limit) {
                code = 97;
                v.OVR_DEPTH_FAIL_COUNT[i] += 1;
            }
        }
    }

    // Courant condition in the eight directions.
    double froude = 0.0;
    double n = v.OVR_MANNING_N[i];
    if (courant) {
        float C = v.OVR_COURANT[i];
        const double cs = p.CELL_SIZE;
        const int repeats = v.OVR_REPEAT_COUNT[i];
        double courant_dt = 0.0;
        DirectionWaves waves;
        direction_waves(i, new_depth, v, t, waves);
        // What the eight directions share is read once here: the loop's count
        // stores would otherwise make each direction read it again.
        const bool hydstr = p.HYDSTR_SWITCH == 1 && !v.HYDSTR_NODE_CELL.empty();
        const bool mud = p.MUD == 1;
        const bool mud_dense = mud && !v.OVR_CV.empty() && v.OVR_CV[i] > 0.3f;
        const bool slow_froude_speed = p.MULTCHN_SWITCH == 0;
        const bool deep = new_depth > p.HYDRAULIC_DEPTH_MIN;
        const double min_vel = t.min_test_velocity;
        const double min_speed = t.min_wave_speed;
        const double dt = p.DT;
        const float courant_cap = p.COURANT_FP + 0.05f;
        const int* const nbs = &v.NEIGHBOR[slot(static_cast<int>(i), 1)];
        for (int dir = 1; dir <= 8; ++dir) {
            const int nb = nbs[dir - 1];
            if (nb == 0) continue;
            if (hydstr && (v.HYDSTR_NODE_CELL[i] == 1 || v.HYDSTR_NODE_CELL[static_cast<std::size_t>(nb - 1)] == 1)) {
                continue;
            }
            const double vel = waves.vel[dir - 1];
            if (vel < min_vel) continue;
            const double c = waves.c[dir - 1];
            if (c > 0.0) froude = waves.froude[dir - 1];
            double s;
            if (!mud) {
                s = (froude > 2.5 || (froude < 0.25 && slow_froude_speed)) ? vel : c + vel;
            } else if (mud_dense) {
                s = vel;
            } else {
                s = (froude <= 0.5 || froude > 2.5) ? vel : c + vel;
            }
            if (!deep || !(s > min_speed)) continue;
            if (dir <= DIR_WEST) {
                courant_dt = C > 0.001f ? static_cast<double>(C) * cs / s : 0.6f * cs / s;
            } else {
                courant_dt = C > 0.001f ? static_cast<double>(C) * static_cast<double>(1.41421f) * cs / s
                                        : 0.848526f * cs / s;
            }
            if (dt <= courant_dt) {
                C = std::min({C + 0.0001f, courant_cap, 1.0f});
            } else {
                code = 98;
                v.OVR_COURANT_FAIL_COUNT[i] += 1;
                if (p.MANNING_N_ADJUST > -98.0f) {
                    n = std::min(static_cast<double>(0.2f), n + courant_n_increment(repeats));
                    if (std::fabs(n) > v.OVR_N_MAX_VALUE[i]) {
                        v.OVR_N_MAX_VALUE[i] = std::fabs(n);
                        v.OVR_N_MAX[i] = p.TIME;
                    }
                }
            }
        }
        v.OVR_COURANT[i] = C;
        v.OVR_MANNING_N[i] = n;
        v.OVR_COURANT_DT[i] = courant_dt;
    }
    v.OVR_FROUDE[i] = froude;

    // Supercritical tally.
    if (froude >= 1.0 && depth > p.HYDRAULIC_DEPTH_MIN) {
        flags.supercritical = true;
        v.OVR_SUPER_COUNT[i] += 1;
        if (froude > v.OVR_FROUDE_MAX[i]) {
            v.OVR_FROUDE_MAX[i] = froude;
            v.OVR_FROUDE_MAX_TIME[i] = p.TIME;
            v.OVR_FROUDE_MAX_DEPTH[i] = depth;
        }
    }

    // Limiting-Froude n rate, applied by the accepted-step update.
    float rate = 0.0f;
    if (p.FROUDL > 0.01f) {
        const float lim = v.OVR_FROUDE_LIMIT[i];
        const double orig = v.OVR_MANNING_N_ORIG[i];
        // a channel cell's rate moves its channel n (taken as it stands, not by magnitude)
        const bool channel_n = n_kind(i, v, p) > MULTCHN_KIND_NONE;
        const double rn = channel_n ? v.MULTCHN_N[i] : std::fabs(n);
        if (froude > lim && lim > 0.01f && new_depth >= t.froude_raise_depth) {
            if (rn < 0.25f && orig != 0.0) {
                const double nc = channel_n ? v.MULTCHN_N[i] : n;
                const double rel = std::fabs((nc - orig) / orig);
                if (rel < 0.2f) {
                    rate = 0.0005f;
                } else if (rel < 0.5f) {
                    rate = 0.0002f;
                } else if (rel < 1.0) {
                    rate = 0.0001f;
                } else if (rel < 2.0) {
                    rate = 0.00005f;
                }
            }
        }
        if (froude <= lim && lim > 0.01f && rn > std::fabs(orig)) rate = -0.0002f;
    }
    v.OVR_N_RATE[i] = rate;
    if (std::fabs(rate) >= 0.00001f) flags.n_adjust = true;
    return code;
}

void VOLUME_EVACFP(int cell, const RoutingView& v, const RoutingParams& p) {
    const int c = cell - 1;
    v.OVR_EVAC_COUNT[static_cast<std::size_t>(c)] += 1;
    relieve(c, true, v, p);
    for (int dir = 1; dir <= 8; ++dir) {
        const int nb = v.NEIGHBOR[slot(c, dir)];
        if (nb != 0 && v.OVR_Q_DIR[slot(c, dir)] < 0.0) relieve(nb - 1, false, v, p);
    }
}

void init_step(const RoutingView& v, const RoutingParams& p, RoutingScalars& s) {
    s.N_ADJUST_PENDING = 0;
    s.reports = 0;
    s.evacuations = 0;
    // Sides that no interface books keep zero discharge; every other slot, the
    // per-interface results and the per-cell test values are written by the passes.
    for (int sl : v.unbooked_sides) {
        v.OVR_Q_DIR[static_cast<std::size_t>(sl)] = 0.0;
        v.OVR_V_DIR[static_cast<std::size_t>(sl)] = 0.0;
    }
    // (OVR_IFACE_NO_FLOW is cleared by the general path, interface by interface: no other
    // interface ever sets it.)
    if (p.MUD == 1 && !v.OVR_IFACE_CV.empty()) std::fill(v.OVR_IFACE_CV.begin(), v.OVR_IFACE_CV.end(), 0.0);
    if ((p.MUD == 1 || p.ISED == 1) && !v.OVR_SED_Q_DIR.empty()) {
        const std::size_t n = v.OVR_SED_Q_DIR.size();
#pragma omp parallel for schedule(static) num_threads(team_for(n))
        for (std::size_t i = 0; i < n; ++i) v.OVR_SED_Q_DIR[i] = 0.0;
    }
}

namespace {

// The interfaces of chunk blk: their discharges booked, the reported ones listed
// from blk.lo on, in interface order, and the computations counted in ty.
// all_general: every interface takes the general path.
void interface_chunk(Block blk, bool all_general, PlainBatch& batch, const RoutingView& v, const RoutingParams& p,
                     const RoutingHooks& hooks, Tally& ty) {
    int* const list = v.route_report_list.data() + blk.lo;
    int* out = list;
    std::int64_t computations = 0;
    const auto plain = [&](std::size_t k) {
        return !all_general && !(v.route_class[k] & (ROUTE_GENERAL | ROUTE_RESERVOIR));
    };
    // Ordinary interfaces wait in `pending` until a batch is full; the others are
    // computed as they come. No interface of the pass reads what another writes,
    // so only the report list feels the order: it is put back in interface order.
    std::size_t pending[PLAIN_BATCH];
    int waiting = 0;
    bool overtaken = false;  // a report may stand before one of a lower interface
    std::size_t k = blk.lo;
    while (k < blk.hi) {
        if (!plain(k)) {
            overtaken |= waiting > 0;
            if (all_general || p.MUD == 1 || (v.route_class[k] & ROUTE_GENERAL)) {
                route_general(k, v, p, hooks, out, computations);
            } else {
                route_reservoir_pair(k, v, p, out, computations);
            }
            ++k;
            continue;
        }
        const std::size_t end = plain_run_end(v.route_class, k + 1, blk.hi);
        // whole batches of consecutive interfaces need no list
        for (; waiting == 0 && end - k >= PLAIN_BATCH; k += PLAIN_BATCH) {
            route_plain_batch(k, CONSECUTIVE.data(), PLAIN_BATCH, batch, v, p, hooks, out, computations);
        }
        while (k < end) {
            const int take = static_cast<int>(std::min<std::size_t>(PLAIN_BATCH - waiting, end - k));
            for (int j = 0; j < take; ++j) pending[waiting + j] = k + static_cast<std::size_t>(j);
            waiting += take;
            k += static_cast<std::size_t>(take);
            if (waiting == PLAIN_BATCH) {
                route_plain_batch(0, pending, waiting, batch, v, p, hooks, out, computations);
                waiting = 0;
            }
        }
    }
    if (waiting > 0) route_plain_batch(0, pending, waiting, batch, v, p, hooks, out, computations);
    if (overtaken) std::sort(list, out, [](int x, int y) { return std::abs(x) < std::abs(y); });
    ty = Tally{};
    ty.lo = blk.lo;
    ty.listed = static_cast<std::size_t>(out - list);
    ty.computations = computations;
}

}  // namespace

void interface_pass(const RoutingView& v, const RoutingParams& p, const RoutingHooks& hooks, RoutingScalars& s,
                    const ConvergenceSink& sink) {
    const std::size_t count = v.route_cell_a.size();
    // Switches whose rules live only in the general path send every interface there.
    // (Multiple channels class their own interfaces: only those touching a gully, a gutter
    // or a steep-slope link carry ROUTE_GENERAL.)
    // (Mudflow runs batch their ordinary interfaces too; their reservoir pairs take the general path.)
    const bool all_general = p.BLOCKED_CELL_RAIN_SWITCH == 1 || p.FLOODWAY_SWITCH == 1 || p.STORAGE_SWITCH == 1;
    const Chunks chunks = chunks_of(count, INTERFACE_CHUNK_MIN);
    TallyTable tally;
    const auto t0 = std::chrono::steady_clock::now();
    in_chunks(chunks, count, [&](std::size_t c, Block blk) {
        PlainBatch batch;
        interface_chunk(blk, all_general, batch, v, p, hooks, tally[c]);
    });
    const auto t1 = std::chrono::steady_clock::now();
    s.OVRLAND_WALL_TIME = std::chrono::duration<double>(t1 - t0).count();

    s.computations = 0;
    for (std::size_t c = 0; c < chunks.count; ++c) s.computations += tally[c].computations;

    // Reported interfaces in interface order: first every record, then the raises,
    // so that each record shows the state its interface was computed with.
    for (std::size_t c = 0; c < chunks.count; ++c) {
        const Tally& ty = tally[c];
        for (std::size_t j = 0; j < ty.listed; ++j) {
            const int entry = v.route_report_list[ty.lo + j];
            const std::size_t k = static_cast<std::size_t>(std::abs(entry) - 1);
            const int a = v.route_cell_a[k];
            ConvergenceRecord rec;
            rec.time = p.TIME;
            rec.cell = a;
            rec.direction = v.route_dir[k];
            rec.depth = v.OVR_DEPTH[static_cast<std::size_t>(a - 1)];
            rec.estimate = v.OVR_IFACE_V_SIGNED[k];
            rec.last_iterate = v.OVR_IFACE_NEWTON_A[k];
            rec.diffusive = v.OVR_IFACE_V_DIFF[k];
            rec.previous = v.OVR_IFACE_V_PREV[k];
            rec.upstream = v.OVR_IFACE_V_START[k];
            ++s.reports;
            if (sink) sink(rec);
        }
    }
    for (std::size_t c = 0; c < chunks.count; ++c) {
        const Tally& ty = tally[c];
        for (std::size_t j = 0; j < ty.listed; ++j) {
            const int entry = v.route_report_list[ty.lo + j];
            if (entry > 0) continue;
            const std::size_t k = static_cast<std::size_t>(-entry - 1);
            for (int cell : {v.route_cell_a[k], v.route_cell_b[k]}) {
                const auto ci = static_cast<std::size_t>(cell - 1);
                v.OVR_MANNING_N[ci] = sign_conflict_raise(v.OVR_MANNING_N[ci]);
                v.OVR_MANNING_N_ORIG[ci] = v.OVR_MANNING_N[ci];
            }
        }
    }
}

namespace {

// The per-cell tables of the continuity, as plain pointers: the loop keeps them
// in registers instead of reloading them from the view after every store.
struct CellTables {
    const double* depth;
    const double* area;
    const double* q_dir;
    const double* inflow;
    float* qnet_cum;
    double* volume_change;
    double* qsum;
    double* effective_area;
    double* new_volume;
    double* new_depth;
    double* froude;
    double* courant_dt;
    float* n_rate;
};
CellTables cell_tables(const RoutingView& v) {
    return {v.OVR_DEPTH.data(),         v.OVR_SURFACE_AREA.data(), v.OVR_Q_DIR.data(),     v.OVR_INFLOW_STEP_VOLUME.data(),
            v.OVR_QNET_CUM.data(),      v.OVR_VOLUME_CHANGE.data(), v.OVR_QSUM.data(),     v.OVR_EFFECTIVE_AREA.data(),
            v.OVR_NEW_VOLUME.data(),    v.OVR_NEW_DEPTH.data(),    v.OVR_FROUDE.data(),   v.OVR_COURANT_DT.data(),
            v.OVR_N_RATE.data()};
}

// Whether the cell pass of this step meets none of the rules of components: no
// cell sources, no stage-storage cells, no gully or gutter continuity, blocked
// cells take no rain and no side values are kept (most runs).
bool plain_cell_pass(const RoutingView& v, const RoutingParams& p, const RoutingHooks& hooks) {
    return !hooks.on.cell_sources && p.STORAGE_SWITCH != 1 && !(p.MULTCHN_SWITCH == 1 && hooks.on.multchn_cells) &&
           p.BLOCKED_CELL_RAIN_SWITCH == 0 && !p.store_side_values && !v.OVR_DEPTH.empty();
}

// Whether a double holds +0 exactly (not -0, which moves the sums it enters differently).
RIVULA_HOT_INLINE bool zero_bits(double x) { return std::bit_cast<std::uint64_t>(x) == 0; }

// Whether the plain pass may pass over a cell whose dry-booking entry is `entry`:
// all its interfaces dry-booked, the quiet mark standing, and no depth and no
// gathered volume in the cell this step.
RIVULA_HOT_INLINE bool quiet_cell(std::uint8_t entry, double depth, double gathered) {
    return (entry & static_cast<std::uint8_t>(~PREV_ROW_CURRENT)) == QUIET_CELL && zero_bits(depth) &&
           zero_bits(gathered);
}

// The runs of cells the cell pass reads the marks of together lie within one
// chunk of cells, so one thread writes each run's entry of route_quiet_runs.
static_assert(CHUNK_ALIGN % QUIET_RUN == 0);

// Whether any of the n entries at e is that of a cell with all its interfaces
// dry-booked or with the quiet mark (branch-free, for the compiler to vectorize).
RIVULA_HOT_INLINE bool quiet_candidates(const std::uint8_t* e, std::size_t n) {
    unsigned any = 0;
    for (std::size_t j = 0; j < n; ++j) {
        any |= static_cast<unsigned>((e[j] & DRY_SIDE_COUNT) == 0) | (e[j] & QUIET_CELL);
    }
    return any != 0;
}

// Whether the plain pass passes over every one of the n cells whose entries are
// at e, depths at depth and gathered volumes at gathered: quiet_cell for each
// (branch-free loops, for the compiler to vectorize; on dry ground ahead of a
// flood whole runs are quiet). The depths are read only when every mark stands.
RIVULA_HOT_INLINE bool quiet_run(const std::uint8_t* e, const double* depth, const double* gathered, std::size_t n) {
    unsigned off = 0;
    for (std::size_t j = 0; j < n; ++j) {
        off |= static_cast<unsigned>((e[j] & static_cast<std::uint8_t>(~PREV_ROW_CURRENT)) != QUIET_CELL);
    }
    if (off != 0) return false;
    std::uint64_t bits = 0;
    for (std::size_t j = 0; j < n; ++j) {
        bits |= std::bit_cast<std::uint64_t>(depth[j]) | std::bit_cast<std::uint64_t>(gathered[j]);
    }
    return bits == 0;
}

// Continuity and stability of the cells of block blk. PLAIN: plain_cell_pass holds,
// and the branches of the component rules drop out of the loop (the formulas are
// the same lines either way).
template <bool PLAIN>
RIVULA_HOT_INLINE void cell_block(Block blk, const RoutingView& v, const RoutingParams& p, const RoutingHooks& hooks,
                                  bool volume_change_seeded, float limit, Tally& ty, int*& out) {
    const CellTables c = cell_tables(v);
    const double dt = p.DT;
    const double tol = p.TOL;
    const int blocked_rain = PLAIN ? 0 : p.BLOCKED_CELL_RAIN_SWITCH;
    const bool sources = !PLAIN && hooks.on.cell_sources;
    const bool storage = !PLAIN && p.STORAGE_SWITCH == 1;
    const bool multchn = !PLAIN && p.MULTCHN_SWITCH == 1 && hooks.on.multchn_cells;
    const bool side_values = !PLAIN && p.store_side_values;
    const double cell_area = static_cast<double>(p.CELL_SIZE * p.CELL_SIZE);
    std::uint8_t* const sides = dry_booking_cells(v);
    // A quiet cell (dry_bookings.h) is passed over: its entries already hold what
    // the lines below would write. Only the plain pass sets the marks; any other
    // pass may write other values, and takes them down.
    const bool quiet = PLAIN && sides != nullptr && tol > 0.0;
    const double* const gathered_in = volume_change_seeded ? c.volume_change : c.inflow;
    const auto continuity = [&](std::size_t i) {
        // Values of the stability test read zero unless the cell is tested.
        c.new_depth[i] = 0.0;
        c.froude[i] = 0.0;
        c.courant_dt[i] = 0.0;
        c.n_rate[i] = 0.0f;
        const double area = c.area[i];
        if (blocked_rain == 0 && area <= 0.0) {
            c.volume_change[i] = 0.0;
            c.qsum[i] = 0.0;
            c.new_volume[i] = 0.0;
            return;
        }
        const double* q = c.q_dir + i * 8;
        double qsum = q[0];
        for (int j = 1; j < 8; ++j) qsum += q[j];
        c.qnet_cum[i] = static_cast<float>(static_cast<double>(c.qnet_cum[i]) + dt * qsum);
        // The volume change gathered so far: the inflow volume, and the rain when it ran.
        double gathered = volume_change_seeded ? c.volume_change[i] : c.inflow[i];
        if (sources) {
            // structure nodes and withdrawals see it in OVR_VOLUME_CHANGE and may change it or qsum
            c.volume_change[i] = gathered;
            hooks.cell_sources(static_cast<int>(i + 1), qsum);
            gathered = c.volume_change[i];
        }
        c.qsum[i] = qsum;
        const double eff = blocked_rain == 1 ? (area > 0.0 ? area : cell_area) : area;
        c.effective_area[i] = eff;
        double vc = gathered + dt * qsum;
        // A stage-storage cell holds the volume of its table at its depth (OVR_VOLSTO).
        const bool table_cell = storage && v.storage.table_cell(i);
        const StorageRows rows = table_cell ? storage_rows(v.storage, i) : StorageRows{};
        double new_volume = table_cell ? vc + storage_volume_at(rows, c.depth[i], area) : c.depth[i] * eff + vc;
        // A gully or gutter cell's interfaces move its channel water; its floodplain keeps the rest.
        bool channel_test = true;
        if (multchn && !table_cell &&
            hooks.multchn_continuity(static_cast<int>(i + 1), q, dt * qsum, c.depth[i] * eff + gathered, new_volume,
                                     channel_test)) {
            vc = gathered;
        }
        c.new_volume[i] = new_volume;
        int code = 0;
        if (new_volume < -0.0001f) {
            *out++ = static_cast<int>(i + 1);
            code = 98;
        }
        if (table_cell) {
            // OVR_VOLSTODEPTH: the entry holds the new depth of the table cell. A volume
            // between -0.0001 and 0 empties the cell; the water that gives it is booked.
            double new_depth = 0.0;
            double created = 0.0;
            if (new_volume > 0.0) {
                new_depth = storage_depth_at(rows, new_volume, area);
            } else if (!(new_volume < -0.0001f)) {
                created = -new_volume;
            }
            v.storage.OVR_STORAGE_CREATED[i] = created;
            c.volume_change[i] = new_depth;
            // The stability test sees the change of depth of the step.
            vc = new_depth - c.depth[i];
        } else {
            if (eff > 0.0) vc /= eff;
            c.volume_change[i] = vc;
        }
        if (side_values) v.OVR_QFP_WSE[i] = v.CELL_ELEV[i] + c.depth[i];
        if (!(vc < tol) && channel_test) {
            AccuracyFlags f;
            const int r = OVR_ACCURACY(static_cast<int>(i + 1), vc, v, p, limit, f);
            if (r != 0) code = r;
            ty.supercritical |= f.supercritical;
            ty.n_adjust |= f.n_adjust;
            ty.limit_used |= f.limit_used;
        }
        if (code != 0) {
            ty.fail_cell = static_cast<int>(i + 1);
            ty.fail_code = code;
        }
    };
    // Which runs were passed over whole, for the accepted-step update (dry_bookings.h).
    std::uint8_t* const runs = quiet_runs_of(v);
    for (std::size_t r0 = blk.lo; r0 < blk.hi; r0 += QUIET_RUN) {
        const std::size_t r1 = std::min(r0 + QUIET_RUN, blk.hi);
        // (a run with neither a cell whose sides are all dry-booked nor a mark, as in
        // the water, takes no look at the marks)
        const bool candidates = sides != nullptr && quiet_candidates(sides + r0, r1 - r0);
        // (a run of quiet cells only, as on dry ground ahead of a flood, is passed
        // over at once: the loop below would pass over each of its cells)
        const bool whole = quiet && candidates && quiet_run(sides + r0, c.depth + r0, gathered_in + r0, r1 - r0);
        if (runs != nullptr) runs[r0 / QUIET_RUN] = whole ? 1 : 0;
        if (whole) continue;
        if (!candidates) {
            for (std::size_t i = r0; i < r1; ++i) continuity(i);
            continue;
        }
        for (std::size_t i = r0; i < r1; ++i) {
            const std::uint8_t entry = sides[i];
            if (quiet && quiet_cell(entry, c.depth[i], gathered_in[i])) continue;
            // The mark stands after this pass exactly when the cell is written as a quiet cell.
            const bool now = quiet && (entry & DRY_SIDE_COUNT) == 0 && zero_bits(c.depth[i]) &&
                             zero_bits(gathered_in[i]) && c.area[i] > 0.0;
            const auto next = static_cast<std::uint8_t>(now ? entry | QUIET_CELL : entry & ~QUIET_CELL);
            if (next != entry) sides[i] = next;
            continuity(i);
        }
    }
}

}  // namespace

void cell_pass(const RoutingView& v, const RoutingParams& p, const RoutingHooks& hooks, RoutingScalars& s,
               bool volume_change_seeded) {
    const std::size_t cells = v.OVR_DEPTH.size();
    const float limit = std::min(p.DEPTH_CHANGE_TOL, s.DEPTH_CHANGE_LIMIT);
    const bool plain = plain_cell_pass(v, p, hooks);
    const Chunks chunks = chunks_of(cells, CELL_CHUNK_MIN);
    TallyTable tally;
    in_chunks(chunks, cells, [&](std::size_t c, Block blk) {
        Tally ty{};
        ty.lo = blk.lo;
        int* out = v.route_evac_list.data() + blk.lo;
        if (plain) {
            cell_block<true>(blk, v, p, hooks, volume_change_seeded, limit, ty, out);
        } else {
            cell_block<false>(blk, v, p, hooks, volume_change_seeded, limit, ty, out);
        }
        ty.listed = static_cast<std::size_t>(out - (v.route_evac_list.data() + blk.lo));
        tally[c] = ty;
    });

    // Combine in chunk order: the failure that stands is the one of the highest cell,
    // as in a pass over the cells in order.
    s.step_failed = 0;
    for (std::size_t c = 0; c < chunks.count; ++c) {
        const Tally& ty = tally[c];
        if (ty.supercritical) s.SUPERCRITICAL_SEEN = 1;
        if (ty.n_adjust) s.N_ADJUST_PENDING = 1;
        if (ty.limit_used) s.DEPTH_CHANGE_LIMIT = limit;
        if (ty.fail_cell != 0) {
            s.FP_FAIL_CELL = ty.fail_cell;
            s.FP_FAIL_CODE = static_cast<float>(ty.fail_code);
            s.step_failed = 1;
        }
    }
    // Relief of negative-volume cells, in cell order.
    for (std::size_t c = 0; c < chunks.count; ++c) {
        const Tally& ty = tally[c];
        for (std::size_t j = 0; j < ty.listed; ++j) {
            VOLUME_EVACFP(v.route_evac_list[ty.lo + j], v, p);
            s.EVAC_FP_SEEN = 1;
            ++s.evacuations;
        }
    }
}

namespace {

// The accepted-step update of cell i (0-based): the n rate when rates are pending,
// the new depth and water surface. Raises the flags of the update.
struct UpdateFlags {
    int first_wet = 0;
    int created_any = 0;
    int n_changed = 0;
};
RIVULA_HOT_INLINE void update_cell(std::size_t i, const RoutingView& v, const RoutingParams& p, bool rates,
                                   bool watch_wet, UpdateFlags& f) {
    if (rates && n_kind(i, v, p) > MULTCHN_KIND_NONE) {
        // a gully or gutter cell: the rate moves its channel n
        const double n = v.MULTCHN_N[i] + v.OVR_N_RATE[i];
        v.MULTCHN_N[i] = n;
        if (n > v.OVR_N_MAX_VALUE[i]) {
            v.OVR_N_MAX_VALUE[i] = n;
            v.OVR_N_MAX[i] = p.TIME;
            f.n_changed = 1;
        }
    } else if (rates) {
        // a steep-slope channel of a plain cell follows the cell's n
        if (p.MULTCHN_SWITCH == 1 && v.STEEP_SLOPE_OPTION == 1 && !v.MULTCHN_STEEP_CELL.empty() &&
            v.MULTCHN_STEEP_CELL[i] == 1) {
            v.MULTCHN_N[i] += v.OVR_N_RATE[i];
        }
        const double n = v.OVR_MANNING_N[i] + v.OVR_N_RATE[i];
        v.OVR_MANNING_N[i] = n;
        if (std::fabs(n) > v.OVR_N_MAX_VALUE[i]) {
            v.OVR_N_MAX_VALUE[i] = std::fabs(n);
            v.OVR_N_MAX[i] = p.TIME;
        }
    }
    const double d = v.OVR_VOLUME_CHANGE[i];
    const bool table_cell = p.STORAGE_SWITCH == 1 && v.storage.table_cell(i);
    // A stage-storage cell's entry is its new depth; its stored volume follows the table.
    const double depth = table_cell ? d : v.OVR_DEPTH[i] + d;
    v.OVR_DEPTH[i] = depth;
    if (table_cell) {
        v.storage.OVR_STORAGE_VOLUME[i] = storage_volume_at(storage_rows(v.storage, i), depth, v.OVR_SURFACE_AREA[i]);
        f.created_any = std::max(f.created_any, v.storage.OVR_STORAGE_CREATED[i] > 0.0 ? 1 : 0);
    }
    v.OVR_WSE[i] = static_cast<float>(v.CELL_ELEV[i] + depth);
    if (watch_wet && d > v.CELL_TOL[i]) f.first_wet = 1;
}

// The accepted-step update of the cells of a run the cell pass of the step passed
// over whole (route_quiet_runs), when no n rates are pending (a rate step also
// raises the maxima of n). The cell pass passed over each cell because its quiet mark
// stood and its depth and gathered volume held +0; its volume change then holds
// +0 (dry_bookings.h). Nothing writes a depth or a volume change between the cell
// pass and the update of an accepted step (the relief of negative volumes runs
// only in a failed step, the outflow-node discharges write their own tables),
// so update_cell would write the depth +0 + +0 = +0 it already holds and the
// water surface CELL_ELEV + +0, which is all that is left to write here. Nor
// would it see a first wetting: the change +0 would have to exceed the cell's
// tolerance, which is at least the +0 depth the interface pass of the step found
// at or below it on every side (and only a failed step's relief raises it).
RIVULA_HOT_INLINE void update_quiet_run(std::size_t r0, std::size_t r1, const RoutingView& v) {
    const double* const elev = v.CELL_ELEV.data();
    float* const wse = v.OVR_WSE.data();
    for (std::size_t i = r0; i < r1; ++i) wse[i] = static_cast<float>(elev[i] + 0.0);
}

// The update of every cell; `passed`: route_quiet_runs as the cell pass of this
// step left it, or null.
void update_cells(const RoutingView& v, const RoutingParams& p, RoutingScalars& s, const RoutingHooks& hooks,
                  const std::uint8_t* passed) {
    if (hooks.on.update_outflow_nodes) hooks.update_outflow_nodes();

    // Manning n rates of the limiting-Froude rule, then the new depths and water surfaces.
    const std::size_t cells = v.OVR_DEPTH.size();
    const bool rates = s.N_ADJUST_PENDING == 1;
    const bool watch_wet = s.FIRST_WET_TIME_SET == 0;
    int first_wet = 0;
    int created_any = 0;
    int n_changed = 0;
    // (cells handed out in chunks, as in the passes of the step; the flags are maxima,
    // which no order of the chunks can change)
    const Chunks chunks = chunks_of(cells, CELL_CHUNK_MIN);
    std::array<UpdateFlags, MAX_CHUNKS> flags;
    const bool quiet_runs = passed != nullptr && !rates;
    in_chunks(chunks, cells, [&](std::size_t c, Block blk) {
        UpdateFlags f;
        for (std::size_t r0 = blk.lo; r0 < blk.hi; r0 += QUIET_RUN) {
            const std::size_t r1 = std::min(r0 + QUIET_RUN, blk.hi);
            if (quiet_runs && passed[r0 / QUIET_RUN] != 0) {
                update_quiet_run(r0, r1, v);
                continue;
            }
            for (std::size_t i = r0; i < r1; ++i) update_cell(i, v, p, rates, watch_wet, f);
        }
        flags[c] = f;
    });
    for (std::size_t c = 0; c < chunks.count; ++c) {
        first_wet = std::max(first_wet, flags[c].first_wet);
        created_any = std::max(created_any, flags[c].created_any);
        n_changed = std::max(n_changed, flags[c].n_changed);
    }
    if (hooks.on.multchn_cells) hooks.multchn_new_depths();
    if (n_changed) s.N_CHANGED_FLAG = 1;
    if (first_wet) {
        s.FIRST_WET_TIME = p.TIME;
        s.FIRST_WET_TIME_SET = 1;
    }
    // Water given to emptied stage-storage cells, summed in cell order.
    s.storage_created_volume = 0.0;
    if (created_any) {
        for (std::size_t i = 0; i < cells; ++i) {
            if (v.storage.table_cell(i)) s.storage_created_volume += v.storage.OVR_STORAGE_CREATED[i];
        }
    }

    if (hooks.on.update_losses) hooks.update_losses();

    // Floodway spreading, in cell order: a cell receiving flow from a floodway cell
    // becomes one, and counts as one for the cells after it.
    if (p.FLOODWAY_SWITCH == 1 && !v.OVR_FLOODWAY_CELL.empty()) {
        for (std::size_t i = 0; i < cells; ++i) {
            if (v.OVR_FLOODWAY_CELL[i] != 0 || !(v.OVR_DEPTH[i] >= 0.0)) continue;
            for (int dir = 1; dir <= 8; ++dir) {
                const int nb = v.NEIGHBOR[i * 8 + static_cast<std::size_t>(dir - 1)];
                if (nb != 0 && v.OVR_FLOODWAY_CELL[static_cast<std::size_t>(nb - 1)] == 1 &&
                    v.OVR_V_DIR[i * 8 + static_cast<std::size_t>(dir - 1)] > 0.0) {
                    v.OVR_FLOODWAY_CELL[i] = 1;
                    break;
                }
            }
        }
    }

    if (hooks.on.update_components) hooks.update_components();
}

}  // namespace

void update_step(const RoutingView& v, const RoutingParams& p, RoutingScalars& s, const RoutingHooks& hooks) {
    update_cells(v, p, s, hooks, nullptr);
}

std::size_t batch_cell_entries(std::size_t interfaces) { return (interfaces + PLAIN_BATCH - 1) / PLAIN_BATCH * 4; }

void prepare_batch_cells(std::span<const int> cell_a, std::span<const int> cell_b, std::span<int> ranges) {
    // Longest ranges worth reading in place of the group's 64 cell numbers.
    constexpr int MOST_CELLS = 2 * PLAIN_BATCH;
    const std::size_t count = std::min(cell_a.size(), cell_b.size());
    for (std::size_t g = 0; g * 4 + 4 <= ranges.size(); ++g) {
        int* r = ranges.data() + g * 4;
        r[0] = r[1] = r[2] = r[3] = -1;
        const std::size_t k0 = g * PLAIN_BATCH;
        if (k0 + PLAIN_BATCH > count) continue;  // (a group that is not whole is never a batch of its own)
        // The cells at or below the middle of the group's span make the first range,
        // those above it the second: on a grid, a row's cells and the next row's.
        int lo = INT_MAX, hi = -1;
        for (std::size_t k = k0; k < k0 + PLAIN_BATCH; ++k) {
            lo = std::min({lo, cell_a[k] - 1, cell_b[k] - 1});
            hi = std::max({hi, cell_a[k] - 1, cell_b[k] - 1});
        }
        if (lo < 0) continue;
        const int middle = lo + (hi - lo) / 2;
        int hi1 = lo, lo2 = INT_MAX, hi2 = -1;
        for (std::size_t k = k0; k < k0 + PLAIN_BATCH; ++k) {
            for (const int c : {cell_a[k] - 1, cell_b[k] - 1}) {
                if (c <= middle) {
                    hi1 = std::max(hi1, c);
                } else {
                    lo2 = std::min(lo2, c);
                    hi2 = std::max(hi2, c);
                }
            }
        }
        if (hi2 < 0) lo2 = hi2 = hi1;  // (one range: the second repeats its last cell)
        if ((hi1 - lo + 1) + (hi2 - lo2 + 1) > MOST_CELLS) continue;
        r[0] = lo;
        r[1] = hi1;
        r[2] = lo2;
        r[3] = hi2;
    }
}

void route_step(const RoutingView& v, const RoutingParams& p, RoutingScalars& s, const RoutingHooks& hooks,
                const ConvergenceSink& sink) {
    // Region 1: preparation.
    init_step(v, p, s);
    if (hooks.on.prepare_step) hooks.prepare_step();

    // Region 2: rain. The volume change of the step starts with the inflow volume;
    // without rain the cell pass takes it from there directly.
    bool seeded = false;
    if (p.IRAIN == 1 && hooks.on.rain) {
        // (one pass: the rain of a cell writes only that cell's entries)
        const std::size_t cells = v.OVR_DEPTH.size();
        const Chunks chunks = chunks_of(cells, CELL_CHUNK_MIN);
        in_chunks(chunks, cells, [&](std::size_t /*c*/, Block blk) {
            for (std::size_t i = blk.lo; i < blk.hi; ++i) {
                v.OVR_VOLUME_CHANGE[i] = v.OVR_INFLOW_STEP_VOLUME[i];
                if (p.OUTFLOW_NODE_COUNT > 0 && v.OVR_OUTFLOW_NODE[i] == 1) continue;
                if (p.BLOCKED_CELL_RAIN_SWITCH == 0 && v.OVR_SURFACE_AREA[i] <= 0.0) continue;
                if (p.CHAN_ELEMENT_COUNT > 0 && !v.CHAN_INTERIOR_CELL.empty() && v.CHAN_INTERIOR_CELL[i] > 0) continue;
                hooks.rain(static_cast<int>(i + 1));
            }
        });
        seeded = true;
    }

    // Region 3: interface discharges. The stored volumes of the stage-storage
    // cells are refreshed first, cell by cell, for the interfaces to read.
    if (p.STORAGE_SWITCH == 1 && !v.storage.empty()) {
        refresh_storage_volumes(v.storage, v.OVR_DEPTH, v.OVR_SURFACE_AREA, p.BLOCKED_CELL_RAIN_SWITCH);
    }
    interface_pass(v, p, hooks, s, sink);
    if (hooks.on.structure_nodes) hooks.structure_nodes();

    // Regions 4 and 5: continuity and stability of every cell.
    cell_pass(v, p, hooks, s, seeded);

    // Region 6: the update of an accepted step.
    if (s.step_failed != 1) update_cells(v, p, s, hooks, quiet_runs_of(v));
}

}  // namespace rivula::floodplain
