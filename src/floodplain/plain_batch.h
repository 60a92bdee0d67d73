// The batched computation of ordinary interfaces.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "common/directions.h"
#include "floodplain/lanes.h"
#include "floodplain/qfp.h"
#include "floodplain/routing_view.h"

namespace rivula::floodplain {

// Ordinary interfaces (plain floodplain cells, no switch that needs the general
// path) are computed in batches of PLAIN_BATCH consecutive interfaces, four or
// eight at a time in vector registers (Vec4 or Vec8, by what the processor has):
// the state of the interfaces is gathered with their geometry (stages 1 and 2),
// then the roughness and the start of the dynamic wave (3), the momentum
// iterations round by round (4), the non-convergence handling and the discharge
// (5), and the results are booked in interface order (6, in the routing step).
// The formulas are the templates QFP uses (lanes.h), so every interface gets the
// bits of QFP (the tests hold the two paths against each other) whatever the
// batch, the lane it falls in or the vector build that runs it.
//
// The stages are built for four lanes (routing_step.cpp: for processors with
// 256-bit vector arithmetic and for any x86-64) and for eight
// (plain_batch_wide.cpp, compiled for processors with 512-bit arithmetic: the
// compiler makes good eight-lane code only where the whole file is built for
// them). Every build performs the same operations on every value in the same
// order, with no fused multiply-add (none of the builds enables them, and the
// build does not contract), and selects and compares alike, so all give the same
// bits. This header's routines have internal linkage: each file keeps its own
// build of them, and the linker never takes one file's for another's.
inline constexpr int PLAIN_BATCH = 32;
static_assert(PLAIN_BATCH % lanes_of<Vec8> == 0, "a batch is made of whole vectors");

struct alignas(64) PlainBatch {
    // per lane: the interface, its direction slots in the first and the second cell
    std::size_t k[PLAIN_BATCH], sa[PLAIN_BATCH], sb[PLAIN_BATCH];
    // gathered values the later stages read (flags are 64-bit lanes, all bits set for true)
    alignas(64) std::int64_t live[PLAIN_BATCH];  // not skipped, both cells have area
    alignas(64) double Ra[PLAIN_BATCH], Rb[PLAIN_BATCH], Ta[PLAIN_BATCH], Tb[PLAIN_BATCH], L[PLAIN_BATCH], W[PLAIN_BATCH];
    std::size_t up_slot[PLAIN_BATCH], bd_slot[PLAIN_BATCH];  // previous velocities behind and ahead
    alignas(64) std::int64_t has_up[PLAIN_BATCH];            // the first cell has a neighbour behind it
    alignas(64) std::int64_t has_down[PLAIN_BATCH];          // the second cell has a neighbour ahead of it
    alignas(64) std::int64_t blocked[PLAIN_BATCH];           // a cell of the interface is partly blocked
    // computed, per lane
    alignas(64) std::int64_t computed[PLAIN_BATCH];  // not dry: QFP runs
    alignas(64) std::int64_t law[PLAIN_BATCH];       // a flow depth and an n are formed
    alignas(64) std::int64_t area_set[PLAIN_BATCH];
    alignas(64) std::int64_t phase[PLAIN_BATCH];
    alignas(64) double n[PLAIN_BATCH];  // single-precision values
    alignas(64) double D[PLAIN_BATCH], S[PLAIN_BATCH], area[PLAIN_BATCH];
    alignas(64) double Vd[PLAIN_BATCH], Vp[PLAIN_BATCH], U[PLAIN_BATCH], Vi[PLAIN_BATCH], V[PLAIN_BATCH];
    alignas(64) double onepF[PLAIN_BATCH], T[PLAIN_BATCH], gLS[PLAIN_BATCH];
    // settled, per lane
    alignas(64) std::int64_t report[PLAIN_BATCH], sign_conflict[PLAIN_BATCH];
    alignas(64) double estimate[PLAIN_BATCH], Q[PLAIN_BATCH];
    // mudflow runs: the concentration of the interface's water
    alignas(64) double cv[PLAIN_BATCH];
};

// The lanes of a batch of consecutive interfaces.
inline constexpr std::array<std::size_t, PLAIN_BATCH> CONSECUTIVE = [] {
    std::array<std::size_t, PLAIN_BATCH> a{};
    for (int j = 0; j < PLAIN_BATCH; ++j) a[static_cast<std::size_t>(j)] = static_cast<std::size_t>(j);
    return a;
}();

// Stages 1 to 5 of a batch on eight lanes (plain_batch_wide.cpp). Only for a
// processor with 512-bit vector arithmetic (widest_vector_build()).
void compute_plain_batch_8(std::size_t k0, const std::size_t* ks, int count, PlainBatch& B, const RoutingView& v,
                           const RoutingParams& p, const RoutingHooks& hooks);

namespace {

// Mudflow runs: a mixture of this concentration or more does not flow.
constexpr float STIFF_MIXTURE = 0.65f;

// The direction slot of direction d (1-based) of cell cell0 (0-based).
RIVULA_HOT_INLINE std::size_t lane_slot(int cell0, int dir) {
    return static_cast<std::size_t>(cell0) * 8 + static_cast<std::size_t>(dir - 1);
}

// Conditions and phase codes are stored as 64-bit lanes (all bits set for true).
constexpr std::int64_t LANE_TRUE = -1;
template <class V>
RIVULA_HOT_INLINE MaskOf<V> phase_lanes(int code) {
    return MaskOf<V>{} + std::int64_t{code};
}

// The lambdas that spread a pack over the lanes are always inlined too: out of line
// they are built for any x86-64 and would hand their vector back where a vector
// build of the stages does not look for it (as the helpers of lanes.h).
#if defined(__GNUC__)
#define RIVULA_LANE_LAMBDA __attribute__((always_inline))
#else
#define RIVULA_LANE_LAMBDA
#endif

// The lanes of a vector as a pack of indices 0, 1, ...
template <class V>
using LaneIndices = std::make_index_sequence<static_cast<std::size_t>(lanes_of<V>)>;


// The lanes of values (V) or of conditions (its MaskOf) from x on, and back.
template <class V>
RIVULA_HOT_INLINE V lanes_at(const double* x) {
    V v;
    std::memcpy(&v, x, sizeof v);
    return v;
}
template <class V>
RIVULA_HOT_INLINE MaskOf<V> lanes_at(const std::int64_t* x) {
    MaskOf<V> v;
    std::memcpy(&v, x, sizeof v);
    return v;
}
template <class T, class L>
RIVULA_HOT_INLINE void put_lanes(T* x, L v) {
    std::memcpy(x, &v, sizeof v);
}

// The state of four or eight interfaces, one per lane.
template <class V>
struct PlainLanes {
    V Ra, Rb, Ea, Eb, Ta, Tb, na, nb, sna, snb, free_a, free_b, L, W;
    MaskOf<V> live, b_outflow;
};

// The entries i[0], i[1], ... of a table, one per lane. (Element by element: the
// 512-bit gather instruction made the eight-lane build slower on the processor it
// was measured on, 6.7e6 against 7.3e6 cell updates per second.)
template <class V, class T>
RIVULA_HOT_INLINE V gather(std::span<T> t, const std::size_t* i) {
    return [&]<std::size_t... l>(std::index_sequence<l...>) RIVULA_LANE_LAMBDA {
        return V{static_cast<double>(t[i[l]])...};
    }(LaneIndices<V>{});
}
template <class V>
RIVULA_HOT_INLINE MaskOf<V> flags(const bool* f) {
    return [&]<std::size_t... l>(std::index_sequence<l...>) RIVULA_LANE_LAMBDA {
        return MaskOf<V>{(f[l] ? LANE_TRUE : 0)...};
    }(LaneIndices<V>{});
}

// Mudflow runs: the concentration of the water crossing the interface of cells
// ua and ub (0-based) with water surfaces Wa and Wb, first direction slot sa:
// that of the first cell, or of the second where it stands higher and the
// interface carried water out of the first cell in the previous step.
RIVULA_HOT_INLINE double interface_concentration(std::size_t ua, std::size_t ub, double Wa, double Wb, std::size_t sa,
                                                 const RoutingView& v) {
    if (v.OVR_CV.empty()) return 0.0;
    return Wb > Wa && v.OVR_VELOCITY_PREV[sa] > 0.0 ? v.OVR_CV[ub] : v.OVR_CV[ua];
}


// The cells and side slots of lanes j, j + 1, ... (0-based cells ua and ub), with
// the neighbour flags and the class bits the later stages read.
template <class V>
struct LaneCells {
    std::size_t ua[lanes_of<V>], ub[lanes_of<V>];
    MaskOf<V> routed, b_outflow;
    // where the cells follow the inner-cell pattern (InnerSides): its phase
    // (-1: they do not) and the first cells of the two rows the lanes read
    int phase = -1;
    std::size_t row_first = 0, row_second = 0;
};

// Inner cells of a grid numbered row by row. Every cell c whose neighbours east
// (c + 1), south (c + row) and west (c - 1) exist starts four interfaces, one after
// the other: east (c, c + 1), south (c, c + row), south-west (c + 1, c + row) and
// north-west (c + row, c - 1). Four or eight consecutive interfaces of such cells,
// starting at any of the four (the phase), read cells in two runs: c - 1 ... of
// the first row and c + row ... of the second, at offsets fixed by the phase. Their
// cell values are then two vector loads and a shuffle per cell side instead of a
// load per lane.
struct InnerSides {
    int col, second_row;  // the cell is c + col, or c + row + col in the second row
};
inline constexpr InnerSides INNER_A[4] = {{0, 0}, {0, 0}, {1, 0}, {0, 1}};
inline constexpr InnerSides INNER_B[4] = {{1, 0}, {0, 1}, {0, 1}, {-1, 0}};
// the phase of an interface by its direction slot (d - 1): east, south, south-west, north-west
inline constexpr int inner_phase(std::int64_t slot) {
    return slot == DIR_EAST - 1 ? 0 : slot == DIR_SOUTH - 1 ? 1 : slot == DIR_SOUTHWEST - 1 ? 2 : slot == DIR_NORTHWEST - 1 ? 3 : -1;
}
// Lane l of phase s: the cell offset of side (a or b) from c, as a lane of the
// pair of runs loaded from c - 1 (lanes 0 .. N - 1) and c + row (N .. 2N - 1).
template <int N, int S, bool B>
constexpr int inner_lane(int l) {
    const int q = (S + l) / 4;
    const InnerSides side = (B ? INNER_B : INNER_A)[(S + l) % 4];
    return side.second_row ? N + q + side.col : 1 + q + side.col;
}

// The cells (0-based) of side a or b (B) of the lanes of phase S from inner cell c0.
template <class V, int S, bool B>
RIVULA_HOT_INLINE MaskOf<V> inner_cells_expected(std::int64_t c0, std::int64_t row) {
    using M = MaskOf<V>;
    constexpr auto col = [](int l) {
        return static_cast<std::int64_t>((S + l) / 4 + (B ? INNER_B : INNER_A)[(S + l) % 4].col);
    };
    constexpr auto second = [](int l) { return -static_cast<std::int64_t>((B ? INNER_B : INNER_A)[(S + l) % 4].second_row); };
    const M cols = [&]<std::size_t... l>(std::index_sequence<l...>) RIVULA_LANE_LAMBDA {
        return M{col(static_cast<int>(l))...};
    }(LaneIndices<V>{});
    const M in_second = [&]<std::size_t... l>(std::index_sequence<l...>) RIVULA_LANE_LAMBDA {
        return M{second(static_cast<int>(l))...};
    }(LaneIndices<V>{});
    return (M{} + c0) + cols + ((M{} + row) & in_second);
}

// Whether lanes whose first cells a and second cells b (0-based) follow the
// inner-cell pattern in phase S; if so, the first cells of its two runs are set in
// c (none where a run would leave the tables of `cells` entries).
template <class V, int S>
RIVULA_HOT_INLINE bool inner_cells_at(LaneCells<V>& c, MaskOf<V> a, MaskOf<V> b, std::size_t cells) {
    using M = MaskOf<V>;
    constexpr int N = lanes_of<V>;
    // the lane of the south side gives the row, and the cell c
    constexpr int SOUTH = (5 - S) % 4;
    const std::int64_t row = b[SOUTH] - a[SOUTH];
    const std::int64_t c0 = a[SOUTH] - (S + SOUTH) / 4;
    const M ea = inner_cells_expected<V, S, false>(c0, row);
    const M eb = inner_cells_expected<V, S, true>(c0, row);
    if (any_lane((a != ea) | (b != eb))) return false;
    const auto n = static_cast<std::int64_t>(cells);
    if (c0 < 1 || c0 - 1 + N > n || c0 + row < 0 || c0 + row + N > n) return false;
    c.row_first = static_cast<std::size_t>(c0 - 1);
    c.row_second = static_cast<std::size_t>(c0 + row);
    return true;
}
// The phase of the inner-cell pattern the lanes follow (c.phase, -1 where none),
// their first interface's direction slot giving the phase to test.
template <class V>
RIVULA_HOT_INLINE void find_inner_cells(LaneCells<V>& c, MaskOf<V> a, MaskOf<V> b, MaskOf<V> d1, std::size_t cells) {
    const int s = inner_phase(d1[0]);
    const bool inner = s == 0   ? inner_cells_at<V, 0>(c, a, b, cells)
                       : s == 1 ? inner_cells_at<V, 1>(c, a, b, cells)
                       : s == 2 ? inner_cells_at<V, 2>(c, a, b, cells)
                       : s == 3 ? inner_cells_at<V, 3>(c, a, b, cells)
                                : false;
    c.phase = inner ? s : -1;
}

// Four or eight entries of an integer table from x on, widened to 64-bit lanes
// (bytes are read as one 32-bit or 64-bit word and shifted apart).
using Int4 = std::int32_t __attribute__((vector_size(16)));
using Int8 = std::int32_t __attribute__((vector_size(32)));
template <class V>
RIVULA_HOT_INLINE MaskOf<V> lanes_from(const int* x) {
    std::conditional_t<lanes_of<V> == 4, Int4, Int8> r;
    std::memcpy(&r, x, sizeof r);
    return __builtin_convertvector(r, MaskOf<V>);
}
template <class V>
RIVULA_HOT_INLINE MaskOf<V> lanes_from(const std::uint8_t* x) {
    using Word = std::conditional_t<lanes_of<V> == 4, std::uint32_t, std::uint64_t>;
    Word word;
    std::memcpy(&word, x, sizeof word);
    const MaskOf<V> w = MaskOf<V>{} + static_cast<std::int64_t>(word);
    const MaskOf<V> bytes = [&]<std::size_t... l>(std::index_sequence<l...>) RIVULA_LANE_LAMBDA {
        return MaskOf<V>{static_cast<std::int64_t>(8 * l)...};
    }(LaneIndices<V>{});
    return (w >> bytes) & 0xFF;
}
// 0, 1, ... in the lanes
template <class V>
RIVULA_HOT_INLINE MaskOf<V> lane_numbers() {
    return [&]<std::size_t... l>(std::index_sequence<l...>) RIVULA_LANE_LAMBDA {
        return MaskOf<V>{static_cast<std::int64_t>(l)...};
    }(LaneIndices<V>{});
}

// Only the eight-lane build takes the runs: one two-source shuffle of 512-bit
// vectors gives eight lanes, where the four-lane builds need three shuffles for
// four, as many instructions as the element loads; with the test of the pattern
// on top, the four-lane build counted 1.6 % more instructions in its batches and
// ran no faster.
template <class V>
inline constexpr bool INNER_RUNS = lanes_of<V> == 8;

// The entries of the shortest cell table stage 1 reads.
RIVULA_HOT_INLINE std::size_t cell_table_size(const RoutingView& v) {
    return std::min({v.OVR_DEPTH.size(), v.CELL_ELEV.size(), v.CELL_TOL.size(), v.OVR_MANNING_N.size(),
                     v.OVR_SHALLOWN.size(), v.OVR_FREE_AREA_FRACTION.size(), v.OVR_SURFACE_AREA.size()});
}

// Lanes j, j + 1, ... of a batch of PLAIN_BATCH consecutive interfaces from kk on:
// the interface tables are read four or eight entries at a time. The direction
// slot of d in a cell is d - 1, that of the opposite direction (d - 1) xor 2 (N-S,
// E-W, NE-SW, SE-NW), as opposite_direction gives.
template <class V>
RIVULA_HOT_INLINE LaneCells<V> consecutive_cells(PlainBatch& B, int j, std::size_t kk, const RoutingView& v) {
    using M = MaskOf<V>;
    const M a = lanes_from<V>(v.route_cell_a.data() + kk) - 1;
    const M b = lanes_from<V>(v.route_cell_b.data() + kk) - 1;
    const M up = lanes_from<V>(v.route_upstream.data() + kk);
    const M d1 = lanes_from<V>(v.route_dir.data() + kk) - 1;
    const M cls = lanes_from<V>(v.route_class.data() + kk);
    const auto k = static_cast<std::int64_t>(kk);
    const M has_up = up > 0;
    const M bd = (b << 3) + d1;
    put_lanes(B.k + j, lane_numbers<V>() + k);
    put_lanes(B.sa + j, (a << 3) + d1);
    put_lanes(B.sb + j, (b << 3) + (d1 ^ 2));
    put_lanes(B.up_slot + j, (select(has_up, up - 1, a) << 3) + d1);
    put_lanes(B.bd_slot + j, bd);
    put_lanes(B.has_up + j, has_up);
    const int* neighbor = v.NEIGHBOR.data();
    const M down = [&]<std::size_t... l>(std::index_sequence<l...>) RIVULA_LANE_LAMBDA {
        return M{neighbor[bd[l]]...};
    }(LaneIndices<V>{});
    put_lanes(B.has_down + j, down != 0);
    LaneCells<V> c;
    put_lanes(c.ua, a);
    put_lanes(c.ub, b);
    c.routed = (cls & ROUTE_SKIP) == 0;
    c.b_outflow = (cls & ROUTE_B_OUTFLOW) != 0;
    if constexpr (INNER_RUNS<V>) find_inner_cells<V>(c, a, b, d1, cell_table_size(v));
    return c;
}

// The same for lanes j, j + 1, ... of any batch, one interface at a time (the lanes
// past the end of the batch repeat its last interface, and are dropped).
template <class V>
RIVULA_HOT_INLINE LaneCells<V> listed_cells(PlainBatch& B, int j, std::size_t k0, const std::size_t* ks, int count,
                                            const RoutingView& v) {
    constexpr int N = lanes_of<V>;
    LaneCells<V> c;
    bool routed[N], b_outflow[N], has_up[N], has_down[N];
    for (int l = 0; l < N; ++l) {
        const std::size_t kk = k0 + ks[std::min(j + l, count - 1)];
        const int a = v.route_cell_a[kk] - 1;
        const int b = v.route_cell_b[kk] - 1;
        const int d = v.route_dir[kk];
        const int up = v.route_upstream[kk];
        const std::uint8_t cls = v.route_class[kk];
        c.ua[l] = static_cast<std::size_t>(a);
        c.ub[l] = static_cast<std::size_t>(b);
        B.k[j + l] = kk;
        B.sa[j + l] = lane_slot(a, d);
        B.sb[j + l] = lane_slot(b, opposite_direction(d));
        B.up_slot[j + l] = lane_slot(up > 0 ? up - 1 : a, d);
        B.bd_slot[j + l] = lane_slot(b, d);
        has_up[l] = up > 0;
        has_down[l] = v.NEIGHBOR[lane_slot(b, d)] != 0;
        b_outflow[l] = (cls & ROUTE_B_OUTFLOW) != 0;
        routed[l] = !(cls & ROUTE_SKIP);
    }
    put_lanes(B.has_up + j, flags<V>(has_up));
    put_lanes(B.has_down + j, flags<V>(has_down));
    c.routed = flags<V>(routed);
    c.b_outflow = flags<V>(b_outflow);
    return c;
}

// The cell values of stage 1 for lanes whose cells follow the inner-cell pattern in
// phase S: two runs of a table and a shuffle per side.
template <class V, class T>
using RunOf = std::conditional_t<std::is_same_v<std::remove_const_t<T>, float>,
                                 std::conditional_t<lanes_of<V> == 4, Float4, Float8>, V>;
template <class V, int S, bool SECOND, class T>
RIVULA_HOT_INLINE V inner_lanes(std::span<T> t, const LaneCells<V>& c) {
    constexpr int N = lanes_of<V>;
    using R = RunOf<V, T>;
    R first, second;
    std::memcpy(&first, t.data() + c.row_first, sizeof first);
    std::memcpy(&second, t.data() + c.row_second, sizeof second);
    const R r = [&]<std::size_t... l>(std::index_sequence<l...>) RIVULA_LANE_LAMBDA {
        return __builtin_shufflevector(first, second, inner_lane<N, S, SECOND>(static_cast<int>(l))...);
    }(LaneIndices<V>{});
    if constexpr (std::is_same_v<R, V>) {
        return r;
    } else {
        return __builtin_convertvector(r, V);
    }
}
template <class V, int S>
RIVULA_HOT_INLINE auto inner_reader(const LaneCells<V>& c) {
    return [&c](auto t, auto second) RIVULA_LANE_LAMBDA { return inner_lanes<V, S, decltype(second)::value>(t, c); };
}

// The cell values of stage 1 (and whether the lanes are live) from get(table,
// side): the lanes of a cell table for the first cells (side false) or the second.
template <class V, class Get>
RIVULA_HOT_INLINE void cell_lanes(PlainLanes<V>& in, const RoutingView& v, MaskOf<V> routed, Get get) {
    constexpr std::false_type A;
    constexpr std::true_type B;
    in.Ra = get(v.OVR_DEPTH, A);
    in.Rb = get(v.OVR_DEPTH, B);
    in.Ea = get(v.CELL_ELEV, A);
    in.Eb = get(v.CELL_ELEV, B);
    in.Ta = get(v.CELL_TOL, A);
    in.Tb = get(v.CELL_TOL, B);
    in.na = get(v.OVR_MANNING_N, A);
    in.nb = get(v.OVR_MANNING_N, B);
    in.sna = get(v.OVR_SHALLOWN, A);
    in.snb = get(v.OVR_SHALLOWN, B);
    in.free_a = get(v.OVR_FREE_AREA_FRACTION, A);
    in.free_b = get(v.OVR_FREE_AREA_FRACTION, B);
    in.live = routed & (get(v.OVR_SURFACE_AREA, A) > 0.0) & (get(v.OVR_SURFACE_AREA, B) > 0.0);
}

// Stage 1 for lanes j, j + 1, ...: the state of the interfaces k0 + ks[j] ... (the
// lanes past the end of the batch repeat its last interface, and are dropped).
template <class V, bool MUD>
RIVULA_HOT_INLINE PlainLanes<V> plain_gather(PlainBatch& B, int j, std::size_t k0, const std::size_t* ks, int count,
                                             const RoutingView& v) {
    const bool consecutive = ks == CONSECUTIVE.data() && count == PLAIN_BATCH;
    const LaneCells<V> c = consecutive ? consecutive_cells<V>(B, j, k0 + static_cast<std::size_t>(j), v)
                                       : listed_cells<V>(B, j, k0, ks, count, v);
    const std::size_t* const ua = c.ua;
    const std::size_t* const ub = c.ub;
    PlainLanes<V> in;
    const auto gathered = [&](auto t, auto second) RIVULA_LANE_LAMBDA { return gather<V>(t, second ? ub : ua); };
    switch (INNER_RUNS<V> ? c.phase : -1) {
        case 0: cell_lanes(in, v, c.routed, inner_reader<V, 0>(c)); break;
        case 1: cell_lanes(in, v, c.routed, inner_reader<V, 1>(c)); break;
        case 2: cell_lanes(in, v, c.routed, inner_reader<V, 2>(c)); break;
        case 3: cell_lanes(in, v, c.routed, inner_reader<V, 3>(c)); break;
        default: cell_lanes(in, v, c.routed, gathered); break;
    }
    if (consecutive) {
        in.L = lanes_at<V>(v.OVR_IFACE_LENGTH.data() + k0 + static_cast<std::size_t>(j));
        in.W = lanes_at<V>(v.OVR_IFACE_WIDTH.data() + k0 + static_cast<std::size_t>(j));
    } else {
        in.L = gather<V>(v.OVR_IFACE_LENGTH, B.k + j);
        in.W = gather<V>(v.OVR_IFACE_WIDTH, B.k + j);
    }
    in.b_outflow = c.b_outflow;
    put_lanes(B.live + j, in.live);
    put_lanes(B.Ra + j, in.Ra);
    put_lanes(B.Rb + j, in.Rb);
    put_lanes(B.Ta + j, in.Ta);
    put_lanes(B.Tb + j, in.Tb);
    put_lanes(B.L + j, in.L);
    put_lanes(B.W + j, in.W);
    if constexpr (MUD) {
        for (int l = 0; l < lanes_of<V>; ++l) {
            B.cv[j + l] = interface_concentration(ua[l], ub[l], in.Ea[l] + in.Ra[l], in.Eb[l] + in.Rb[l], B.sa[j + l], v);
        }
    }
    return in;
}

// Stage 2 for lanes j, j + 1, ...: the dry test, the slope, the flow depth and the
// shallow-flow n (left in n for stage 3).
template <class V, bool MUD>
RIVULA_HOT_INLINE void plain_geometry(PlainBatch& B, int j, const PlainLanes<V>& in, const RoutingParams& p) {
    using M = MaskOf<V>;
    const V zero = splat<V>(0.0);
    const M yes = M{} == 0;
    const V Ra = in.Ra, Rb = in.Rb, Ea = in.Ea, Eb = in.Eb, Ta = in.Ta, Tb = in.Tb;
    const V Wa = Ea + Ra;
    const V Wb = Eb + Rb;
    const V mean = 0.5 * (Ra + Rb);
    // A dry cell sends nothing, and nothing flows back out of an outflow node.
    const M dry = ((Ra <= Ta) & (Rb <= Tb)) | ((Wa > Wb) & (Ra <= Ta)) |
                      ((Wb > Wa) & ((Rb <= Tb) | in.b_outflow));
    // Slope; a zero slope counts as positive (a nearly flat interface carries nothing in small-grid mode 2).
    const V S0 = (Wb - Wa) / in.L;
    const M flat = abs_of(S0) < static_cast<double>(SMALLEST_SLOPE);
    const V S1 = select(flat, select(S0 < 0.0, splat<V>(-static_cast<double>(SMALLEST_SLOPE)),
                                        splat<V>(static_cast<double>(SMALLEST_SLOPE))), S0);
    const M flow = p.SMALL_GRID_MODE == 2 ? negate(flat) : yes;
    // The flow depth at the interface is limited by the depth on the higher ground.
    const V dE = Eb - Ea;
    const V cap = select((dE <= 0.0) & (S1 >= 0.0), 0.5 * (Ra + Wb - Ea),
                            select((dE > 0.0) & (S1 < 0.0), 0.5 * (Rb + Wa - Eb), select(dE > 0.0, Rb, Ra)));
    const V limited = select(cap < mean, cap, mean);
    const M negative = limited < 0.0;
    const V D = select(flow, select(negative, zero, limited), mean);
    // Shallow-flow n.
    const V n0 = single((abs_of(in.na) + abs_of(in.nb)) / 2.0);
    const V sn = single_mean(in.sna, in.snb);
    put_lanes(B.n + j, shallow_flow_n(n0, sn, D, p.thresholds));
    put_lanes(B.blocked + j, (in.free_a < PARTLY_BLOCKED_FREE) | (in.free_b < PARTLY_BLOCKED_FREE));
    M still = dry;
    if constexpr (MUD) still = still | (lanes_at<V>(B.cv + j) >= STIFF_MIXTURE);  // a stiff mixture does not flow
    put_lanes(B.computed + j, and_not(in.live, still));
    put_lanes(B.law + j, and_not(flow, negative));
    put_lanes(B.area_set + j, flow);
    put_lanes(B.area + j, in.W * limited);
    put_lanes(B.D + j, D);
    put_lanes(B.S + j, S1);
}

// Stage 3 for lanes j, j + 1, ...: the powers, the depth-dependent n, the Manning
// velocity and the start of the dynamic wave.
template <class V, bool MUD>
RIVULA_HOT_INLINE void plain_velocity(PlainBatch& B, int j, const RoutingView& v, const RoutingParams& p,
                                      const RoutingHooks& hooks) {
    using M = MaskOf<V>;
    const V zero = splat<V>(0.0);
    const V D = lanes_at<V>(B.D + j);
    const V n1 = lanes_at<V>(B.n + j);
    const V S1 = lanes_at<V>(B.S + j);
    const V L = lanes_at<V>(B.L + j);
    const M big = abs_of(D) > SMALLEST_FLOW_DEPTH;
    const V Dp = select(big, D, splat<V>(1.0));  // the powers of a lane without flow are dropped
    const V P = manning_power(Dp);
    // the exponentials of the depth-dependent n, where a lane of the vector selects them
    const bool depth_dependent = p.MANNING_N_ADJUST > N_ADJUST_OFF;
    const M range = (D > DEPTH_N_SHALLOWEST) & (D < DEPTH_N_DEEPEST);
    const M full = p.UNITS_SWITCH != 1 ? (n1 < DEPTH_N_SPLIT) & range
                                            : (D > METRIC_FULL_SHALLOWEST) & (D < METRIC_FULL_DEEPEST);
    const V e_full = depth_dependent && any_lane(full) ? roughness_exp_full(Dp) : zero;
    const V e_third = depth_dependent && any_lane(range) ? roughness_exp_third(Dp) : zero;
    const V n2 = depth_dependent_n(n1, D, depth_dependent, p.UNITS_SWITCH, e_full, e_third);
    const V n = select(big & lanes_at<V>(B.blocked + j), larger_n(n2, splat<V>(PARTLY_BLOCKED_N)), n2);
    // Manning velocity, and the start of the dynamic wave.
    const V aS = abs_of(S1);
    const M manning = lanes_at<V>(B.law + j) & big & (n > 0.0f) & (aS >= NO_SLOPE);
    const V sg = select(S1 > 0.0, splat<V>(-1.0), splat<V>(1.0));  // the velocity opposes the slope
    const V cn = p.MANNING_CONST / n;
    V Vd = sg * cn * P * sqrt_of(aS);
    M law = manning;
    V n_law = n;
    V V_start = zero;  // the velocity the iteration starts from as it stands
    if constexpr (MUD) {
        // A mixture of concentration 0.2 or more flows by the mudflow law: its velocity
        // starts the dynamic wave whatever the slope, with the larger of the two n.
        const M flowing = lanes_at<V>(B.law + j) & big & (n > 0.0f);
        const M mud = flowing & (lanes_at<V>(B.cv + j) >= static_cast<double>(MUDFLOW_CONCENTRATION));
        if (hooks.on.mudflow_velocity && any_lane(mud)) {
            for (int l = 0; l < lanes_of<V>; ++l) {
                if (!mud[l]) continue;
                double mud_n = 0.0;
                const float nl = static_cast<float>(n[l]);
                V_start[l] = hooks.mudflow_velocity(static_cast<int>(B.k[j + l] + 1), B.cv[j + l], nl, D[l], S1[l], mud_n);
                n_law[l] = std::max(nl, static_cast<float>(mud_n));
            }
            Vd = select(mud, V_start, Vd);
            law = manning | mud;
        }
    }
    const V Vp = -gather<V>(v.OVR_VELOCITY_PREV, B.sa + j);
    const V V0 =
        select(abs_of(Vp) < p.SMALL_DEPTH_VEL, Vd, START_DIFFUSIVE_WEIGHT * Vd + START_PREVIOUS_WEIGHT * Vp);
    // (the slot behind is read only where the first cell has a neighbour behind it; a
    // cell without a neighbour on the far side gives Vp, whichever way the water flows)
    const V U = select(V0 >= 0.0, select(lanes_at<V>(B.has_up + j), -gather<V>(v.OVR_VELOCITY_PREV, B.up_slot + j), Vp),
                          select(lanes_at<V>(B.has_down + j), -gather<V>(v.OVR_VELOCITY_PREV, B.bd_slot + j), Vp));
    const M iterate = and_not(law, (abs_of(Vd) < STILL_VELOCITY) & (abs_of(Vp) < STILL_VELOCITY));
    const V nf = n_law / (p.MANNING_CONST * P);
    const V F = p.GRAVITY * L * (nf * nf);
    const V S2 = select(abs_of(S1) < NO_SLOPE, zero, S1);
    put_lanes(B.n + j, n_law);
    put_lanes(B.S + j, select(iterate, S2, S1));
    put_lanes(B.Vd + j, select(law, Vd, zero));
    put_lanes(B.Vp + j, select(law, Vp, zero));
    put_lanes(B.U + j, select(law, U, zero));
    put_lanes(B.Vi + j, select(iterate, V0, zero));
    put_lanes(B.V + j, select(iterate, V_start, zero));
    put_lanes(B.T + j, L / p.DT);
    put_lanes(B.gLS + j, p.GRAVITY * L * S2);
    put_lanes(B.onepF + j, 1.0 + F);
    put_lanes(B.phase + j, select(iterate, phase_lanes<V>(QFP_ITERATING), phase_lanes<V>(QFP_DONE)));
}

// Stage 4: the momentum iterations, a round over the lanes at a time, while any lane
// iterates. (Round by round over the whole batch, the rounds of different lanes
// are independent work the processor overlaps; the rounds of one lane form a chain
// of dependent divisions and products, and four lanes alone leave it waiting.)
template <class V>
RIVULA_HOT_INLINE void plain_iterate(PlainBatch& B) {
    using M = MaskOf<V>;
    for (int it = 0; it < QFP_ITERATIONS; ++it) {
        bool any = false;
        for (int j = 0; j < PLAIN_BATCH; j += lanes_of<V>) {
            const M phase = lanes_at<V>(B.phase + j);
            const M active = phase == phase_lanes<V>(QFP_ITERATING);
            if (!any_lane(active)) continue;
            any = true;
            const V Vi = lanes_at<V>(B.Vi + j);
            const V now = lanes_at<V>(B.V + j);
            const MomentumStep<V> s =
                momentum_step(Vi, now, lanes_at<V>(B.onepF + j), lanes_at<V>(B.T + j), lanes_at<V>(B.U + j),
                              lanes_at<V>(B.Vp + j), lanes_at<V>(B.gLS + j));
            put_lanes(B.Vi + j, select(active, s.Vi, Vi));
            put_lanes(B.V + j, select(active, s.V, now));
            const M next = select(s.stalled, phase_lanes<V>(QFP_STALLED),
                                  select(s.converged, phase_lanes<V>(QFP_CONVERGED), phase_lanes<V>(QFP_ITERATING)));
            put_lanes(B.phase + j, select(active, next, phase));
        }
        if (!any) break;
    }
}

// Stage 5 for lanes j, j + 1, ...: the non-convergence handling and the discharge.
template <class V>
RIVULA_HOT_INLINE void plain_settle(PlainBatch& B, int j, const RoutingParams& p) {
    using M = MaskOf<V>;
    const M phase = lanes_at<V>(B.phase + j);
    const M computed = lanes_at<V>(B.computed + j);
    const V Ra = lanes_at<V>(B.Ra + j);
    const SettledLanes<V> st = settle_lanes(phase == phase_lanes<V>(QFP_ITERATING),
                                            phase == phase_lanes<V>(QFP_CONVERGED), lanes_at<V>(B.V + j),
                                            lanes_at<V>(B.Vi + j), lanes_at<V>(B.Vd + j), lanes_at<V>(B.Vp + j), Ra, p);
    V vel = st.V;
    V Q;
    discharge(vel, Q, lanes_at<V>(B.D + j), lanes_at<V>(B.W + j), Ra, lanes_at<V>(B.Rb + j), lanes_at<V>(B.Ta + j),
              lanes_at<V>(B.Tb + j));
    const V zero = splat<V>(0.0);
    put_lanes(B.V + j, select(computed, vel, zero));
    put_lanes(B.Q + j, select(computed, Q, zero));
    put_lanes(B.estimate + j, st.V);
    put_lanes(B.report + j, computed & st.report);
    put_lanes(B.sign_conflict + j, st.sign_conflict);
}

// Stages 1 to 5 for the interfaces k0 + ks[0 .. count - 1] (ascending, at most
// PLAIN_BATCH; the lanes past count repeat the last interface and are dropped),
// lanes_of<V> at a time.
template <class V, bool MUD>
RIVULA_HOT_INLINE void compute_plain_batch_as(std::size_t k0, const std::size_t* ks, int count, PlainBatch& B,
                                              const RoutingView& v, const RoutingParams& p, const RoutingHooks& hooks) {
    constexpr int N = lanes_of<V>;
    for (int j = 0; j < PLAIN_BATCH; j += N) {
        plain_geometry<V, MUD>(B, j, plain_gather<V, MUD>(B, j, k0, ks, count, v), p);
    }
    for (int j = 0; j < PLAIN_BATCH; j += N) plain_velocity<V, MUD>(B, j, v, p, hooks);
    plain_iterate<V>(B);
    for (int j = 0; j < PLAIN_BATCH; j += N) plain_settle<V>(B, j, p);
}
template <class V>
RIVULA_HOT_INLINE void compute_plain_batch(std::size_t k0, const std::size_t* ks, int count, PlainBatch& B,
                                           const RoutingView& v, const RoutingParams& p, const RoutingHooks& hooks) {
    if (p.MUD == 1) {
        compute_plain_batch_as<V, true>(k0, ks, count, B, v, p, hooks);
    } else {
        compute_plain_batch_as<V, false>(k0, ks, count, B, v, p, hooks);
    }
}

}  // namespace

}  // namespace rivula::floodplain
