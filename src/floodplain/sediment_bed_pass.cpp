#include "floodplain/sediment_bed_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common/directions.h"
#include "common/parallel.h"
#include "model/model.h"
#include "sediment/floodplain_bed.h"
#include "sediment/transport_calls.h"

namespace rivula {

namespace {

constexpr float BED_PASS_MIN_VELOCITY = 0.01f;  // ft/s or m/s: a slower side carries no sediment
constexpr int BED_SIDE_COMPUTED = 1;            // the owner computed the side
constexpr int BED_SIDE_WOO_CAPPED = 2;          // ... and its call capped an MPM-Woo excess (OVR_SED_IFACE_DONE)

std::size_t bed_side(int c, int d) { return static_cast<std::size_t>(c - 1) * 8 + static_cast<std::size_t>(d - 1); }

// Everything the pass reads and writes, bound once per pass.
struct BedPass {
    explicit BedPass(Model& model) : m(model) {}
    Model& m;
    int cells = 0;
    sediment::SedSidesView sides;
    sediment::SedInterfaceView iface;
    sediment::SedInterfaceParams params;
    sediment::BedCellView bed;
    sediment::BedParams bed_params;
    bool fractions = false;
    bool outflow_nodes = false;
    bool fixed_inflow_bed = false;
};

bool rigid_cell(const BedPass& p, int c) {
    const auto& r = p.m.sediment.OVR_RIGID_BED;
    return static_cast<std::size_t>(c) <= r.size() && r(c) == 1;
}

bool outflow_cell(const BedPass& p, int c) {
    return p.outflow_nodes && p.m.floodplain.OVR_OUTFLOW_NODE(c) == 1;
}

// A rigid cell x loses nothing across side s (its own side, t the counterpart).
void bed_rigid_side(const BedPass& p, std::size_t s, std::size_t t) {
    if (!(p.sides.OVR_SED_Q_DIR[s] < 0.0)) return;
    p.sides.OVR_SED_Q_DIR[s] = 0.0;
    p.sides.OVR_SED_Q_DIR[t] = 0.0;
    if (!p.fractions) return;
    const auto F = static_cast<std::size_t>(p.sides.fractions);
    for (std::size_t k = 0; k < F; ++k) {
        if (p.sides.OVR_SED_FRACTION_Q[s * F + k] <= 0.0) {
            p.sides.OVR_SED_FRACTION_Q[s * F + k] = 0.0;
            p.sides.OVR_SED_FRACTION_Q[t * F + k] = 0.0;
        }
    }
}

void bed_clear_fractions(const BedPass& p, std::size_t s) {
    const auto F = static_cast<std::size_t>(p.sides.fractions);
    for (std::size_t k = 0; k < F; ++k) sediment::store_changed(p.sides.OVR_SED_FRACTION_Q[s * F + k], 0.0);
}

// Side s carries nothing (a side that already holds +0 is left unwritten).
// (Small enough to be inlined in the loop over all sides.)
inline void bed_clear_side(const BedPass& p, std::size_t s) {
    sediment::store_changed(p.sides.OVR_SED_Q_DIR[s], 0.0);
    if (p.fractions) bed_clear_fractions(p, s);
}

// Water on side s of c deep and fast enough to be worth a transport call.
bool bed_side_moving(const BedPass& p, int c, std::size_t s) {
    return p.iface.OVR_DEPTH[static_cast<std::size_t>(c - 1)] > static_cast<double>(p.m.driver.HYDRAULIC_DEPTH_MIN) &&
           std::fabs(p.iface.OVR_V_DIR[s]) > static_cast<double>(BED_PASS_MIN_VELOCITY);
}

// The transport call of a moving interface (c, d), its sediment sizes taken upstream.
sediment::SedResult bed_transport(const BedPass& p, int c, int d, int o, int n, bool woo_cap) {
    const double V = p.iface.OVR_V_DIR[bed_side(c, d)];
    sediment::SedSizeView sizes;
    if (p.fractions) sizes = sediment::floodplain_sizes(p.m.sediment, c, V > 0.0 ? n : c);
    const sediment::SedSizeView* size_view = p.fractions ? &sizes : nullptr;
    if (woo_cap == p.params.woo_cap) return sediment::OVR_SEDTRANSPORT(c, d, o, n, p.iface, p.sides, p.params, size_view);
    sediment::SedInterfaceParams params = p.params;
    params.woo_cap = woo_cap;
    return sediment::OVR_SEDTRANSPORT(c, d, o, n, p.iface, p.sides, params, size_view);
}

// The rigid rule of both cells of the interface (sides s of c and t of n).
void bed_rigid_rules(const BedPass& p, int c, int n, std::size_t s, std::size_t t) {
    if (rigid_cell(p, c)) bed_rigid_side(p, s, t);
    if (rigid_cell(p, n)) bed_rigid_side(p, t, s);
}

// The interface (c, d) owned by c (its neighbour n is higher-numbered): both
// side values, the scoured-bank rule and the rigid rule of both cells.
sediment::SedResult bed_interface(const BedPass& p, int c, int d, int n, bool woo_cap) {
    const int o = opposite_direction(d);
    const std::size_t s = bed_side(c, d);
    const std::size_t t = bed_side(n, o);
    bed_clear_side(p, s);
    bed_clear_side(p, t);
    sediment::SedResult r;
    if (bed_side_moving(p, c, s)) r = bed_transport(p, c, d, o, n, woo_cap);
    bed_rigid_rules(p, c, n, s, t);
    return r;
}

// The same interface for the pass over all cells when it moves, giving only
// what the later stages need to know of the call. (The call writes both side
// values and every fraction value of the interface: nothing to clear first.)
int bed_moving_interface_done(const BedPass& p, int c, int d, int n, bool woo_cap) {
    const int o = opposite_direction(d);
    const std::size_t s = bed_side(c, d);
    const std::size_t t = bed_side(n, o);
    const bool capped = bed_transport(p, c, d, o, n, woo_cap).woo_capped;
    bed_rigid_rules(p, c, n, s, t);
    return capped ? BED_SIDE_WOO_CAPPED : BED_SIDE_COMPUTED;
}

int bed_neighbour(const BedPass& p, int c, int d) { return p.m.grid.NEIGHBOR(c, d); }

// Stage 1: every interface from its owner; every side is written by exactly one cell.
// A still interface (most of the grid in most steps) carries nothing: both
// sides are cleared, which leaves the rigid rule nothing to stop, and no call
// is made. Only the sides whose call capped an MPM-Woo excess are marked (the
// fix-ups unmark them); returns how many there are.
long bed_interfaces(const BedPass& p) {
    int* done = p.m.sediment.OVR_SED_IFACE_DONE.data();
    const int* neighbour = p.m.grid.NEIGHBOR.data();
    const double* depth = p.iface.OVR_DEPTH.data();
    const double* V = p.iface.OVR_V_DIR.data();
    const auto depth_min = static_cast<double>(p.m.driver.HYDRAULIC_DEPTH_MIN);
    const bool woo_cap = p.params.woo_cap;
    long capped = 0;
#pragma omp parallel for schedule(static) reduction(+ : capped) if (static_cast<std::size_t>(p.cells) >= PARALLEL_MIN_ELEMENTS)
    for (int c = 1; c <= p.cells; ++c) {
        const bool deep = depth[c - 1] > depth_min;
        for (int d = 1; d <= 8; ++d) {
            const std::size_t s = bed_side(c, d);
            const int n = neighbour[s];
            if (n < 1) {
                bed_clear_side(p, s);
                continue;
            }
            if (n < c) continue;  // owned by the neighbour
            if (deep && std::fabs(V[s]) > static_cast<double>(BED_PASS_MIN_VELOCITY)) {
                if (bed_moving_interface_done(p, c, d, n, woo_cap) == BED_SIDE_WOO_CAPPED) {
                    done[s] = BED_SIDE_WOO_CAPPED;
                    ++capped;
                }
                continue;
            }
            bed_clear_side(p, s);
            bed_clear_side(p, bed_side(n, opposite_direction(d)));
        }
    }
    return capped;
}

// Stage 2a: the first capped MPM-Woo excess keeps its cap and is booked;
// every later one in the cell order is computed without the cap (`capped`
// sides are marked). Returns the position (c * 8 + d) of the first, or 0.
long bed_woo_fixups(const BedPass& p, long capped) {
    if (capped == 0) return 0;
    auto& done = p.m.sediment.OVR_SED_IFACE_DONE;
    long first = 0;
    for (int c = 1; c <= p.cells; ++c) {
        for (int d = 1; d <= 8; ++d) {
            if (done(c, d) != BED_SIDE_WOO_CAPPED) continue;
            done(c, d) = 0;
            if (!p.params.woo_cap) continue;
            const int n = bed_neighbour(p, c, d);
            if (first == 0) {
                first = static_cast<long>(c) * 8 + d;
                const sediment::SedResult r = bed_interface(p, c, d, n, true);
                sediment::book_transport_call(p.m, c, 0, r);
            } else {
                bed_interface(p, c, d, n, false);
            }
        }
    }
    return first;
}

// Stage 2b: the report element's values from the last call in the cell order
// that touches it (its interfaces are booked with the owner as their element).
void bed_report_capture(const BedPass& p, long first_woo) {
    const int e = p.params.report_element;
    if (e < 1 || e > p.cells) return;
    for (int c = e; c >= 1; --c) {
        for (int d = 8; d >= 1; --d) {
            const int n = bed_neighbour(p, c, d);
            if (n <= c || (c != e && n != e)) continue;
            const long here = static_cast<long>(c) * 8 + d;
            const bool cap = p.params.woo_cap && (first_woo == 0 || here <= first_woo);
            const sediment::SedResult r = bed_interface(p, c, d, n, cap);
            if (!r.called) continue;
            sediment::SedResult booked = r;
            booked.woo_capped = false;  // the cap was booked by the excess itself
            sediment::book_transport_call(p.m, c, c, booked);
            return;
        }
    }
}

// Sediment entering outflow node c from a cell that is no outflow node.
bool bed_booked_outflow_side(const BedPass& p, int c, int d) {
    const int n = bed_neighbour(p, c, d);
    return n >= 1 && !outflow_cell(p, n) && p.sides.OVR_SED_Q_DIR[bed_side(c, d)] > 0.0;
}

// An outflow node's net: the sediment the grid gives it is outflow; only
// what it exchanges otherwise reaches its bed.
void bed_outflow_node_net(const BedPass& p, int c, double DT) {
    SedimentState& s = p.m.sediment;
    const auto i = static_cast<std::size_t>(c - 1);
    double in = 0.0;
    double net = 0.0;
    for (int d = 1; d <= 8; ++d) {
        const double q = p.sides.OVR_SED_Q_DIR[bed_side(c, d)];
        if (bed_booked_outflow_side(p, c, d)) {
            in += q;
        } else {
            net += q;
        }
    }
    s.OVR_OUTFLOW_SED_Q.data()[i] = in;
    s.OVR_SED_NET.data()[i] = net;
    s.OVR_SED_VOL_CUM.data()[i] += net * DT;
    if (!p.fractions) return;
    const auto F = static_cast<std::size_t>(p.sides.fractions);
    const auto S = static_cast<std::size_t>(SED_FRACTION_SLOTS);
    for (std::size_t k = 0; k < F; ++k) {
        double q = 0.0;
        for (int d = 1; d <= 8; ++d) {
            if (!bed_booked_outflow_side(p, c, d)) q += p.sides.OVR_SED_FRACTION_Q[bed_side(c, d) * F + k];
        }
        s.OVR_SED_VOL_FRAC_CUM.data()[i * S + k] += DT * q;
    }
}

// Stage 3 for one cell.
void bed_cell(const BedPass& p, int c, double DT) {
    SedimentState& s = p.m.sediment;
    const auto i = static_cast<std::size_t>(c - 1);
    sediment::store_changed(s.OVR_OUTFLOW_SED_Q.data()[i], 0.0);
    if (outflow_cell(p, c)) {
        // Also a rigid node: it loses nothing (stage 1), and what another
        // outflow node gives it reaches its bed instead of vanishing.
        bed_outflow_node_net(p, c, DT);
    } else {
        sediment::OVR_SEDTOTVOL(c, p.sides, DT, s.OVR_SED_NET.span(), s.OVR_SED_VOL_CUM.span(),
                                p.fractions ? std::span<double>(s.OVR_SED_VOL_FRAC_CUM.data(), s.OVR_SED_VOL_FRAC_CUM.size()) : std::span<double>{});
        if (p.fixed_inflow_bed && p.m.floodplain.OVR_INFLOW_KIND(c) == 1) {
            // The bed stays; the net sediment it gives the grid is supply.
            const double supplied = -s.OVR_SED_NET.data()[i] * DT;
            auto& cum = p.m.inflow.OVR_SED_INFLOW_VOLUME;
            if (i < cum.size()) cum.data()[i] += supplied;
            return;
        }
    }
    sediment::bed_change(c, p.bed, p.bed_params);
}

BedPass bind_bed_pass(Model& m) {
    SedimentState& s = m.sediment;
    FloodplainState& fp = m.floodplain;
    BedPass p(m);
    p.cells = std::max(m.grid.GRID_ELEMENT_COUNT, 0);
    p.fractions = s.SED_SIZE_FRACTION_SWITCH == 1 && s.SED_FRACTION_COUNT >= 1 &&
                  s.OVR_SED_FRACTION_Q.size() >= static_cast<std::size_t>(p.cells) * 8 * static_cast<std::size_t>(s.SED_FRACTION_COUNT);
    p.outflow_nodes = m.outflow.OUTFLOW_NODE_COUNT > 0 && fp.OVR_OUTFLOW_NODE.size() >= static_cast<std::size_t>(p.cells);
    p.fixed_inflow_bed = s.SED_INFLOW_BED_SWITCH == 0 && fp.OVR_INFLOW_KIND.size() >= static_cast<std::size_t>(p.cells);

    p.sides.NEIGHBOR = {m.grid.NEIGHBOR.data(), m.grid.NEIGHBOR.size()};
    p.sides.OVR_SED_Q_DIR = {s.OVR_SED_Q_DIR.data(), s.OVR_SED_Q_DIR.size()};
    if (p.fractions) {
        p.sides.OVR_SED_FRACTION_Q = {s.OVR_SED_FRACTION_Q.data(), s.OVR_SED_FRACTION_Q.size()};
        p.sides.fractions = s.SED_FRACTION_COUNT;
        p.sides.cell_slots = SED_FRACTION_SLOTS;
    }

    p.iface.OVR_V_DIR = {fp.OVR_V_DIR.data(), fp.OVR_V_DIR.size()};
    p.iface.OVR_DEPTH = fp.OVR_DEPTH.span();
    p.iface.OVR_QFP_WSE = fp.OVR_QFP_WSE.span();
    p.iface.OVR_SURFACE_AREA = fp.OVR_SURFACE_AREA.span();
    p.iface.OVR_DIR_N = {fp.OVR_DIR_N.data(), fp.OVR_DIR_N.size()};
    p.iface.OVR_SED_FLOW_WIDTH_DIR = {fp.OVR_SED_FLOW_WIDTH_DIR.data(), fp.OVR_SED_FLOW_WIDTH_DIR.size()};
    p.iface.OVR_SED_BANK_CELL = s.OVR_SED_BANK_CELL.span();
    p.iface.CELL_ELEV = m.grid.CELL_ELEV.span();
    p.iface.CELL_ELEV_INITIAL = s.CELL_ELEV_INITIAL.span();

    p.params.project = sediment::sed_project(m);
    if (!p.fractions) {
        // Every call of the pass moves the project's grain: its MPM-Woo terms once.
        p.params.project.woo_grain = sediment::woo_grain(s.SED_D50, s.SED_D50, s.OVR_SED_COEF);
    }
    p.params.SED_EQUATION = s.SED_EQUATION;
    p.params.OVR_SED_COEF = s.OVR_SED_COEF;
    p.params.SED_GRADATION = s.SED_GRADATION;
    p.params.CELL_SIZE = m.grid.CELL_SIZE;
    p.params.woo_cap = s.SED_WOO_WARNING_COUNT <= 0;
    p.params.report_element = s.SED_REPORT_IN_CHANNEL == 0 ? s.SED_REPORT_ELEMENT : 0;

    p.bed.OVR_SURFACE_AREA = fp.OVR_SURFACE_AREA.span();
    p.bed.CELL_ELEV_INITIAL = s.CELL_ELEV_INITIAL.span();
    p.bed.OVR_SCOURDEP = s.OVR_SCOURDEP.span();
    p.bed.OVR_SED_VOL_CUM = s.OVR_SED_VOL_CUM.span();
    p.bed.SED_CELL_BED_STATE = s.SED_CELL_BED_STATE.span();
    p.bed.CELL_ELEV = m.grid.CELL_ELEV.span();
    p.bed.OVR_SED_BED_CHANGE = s.OVR_SED_BED_CHANGE.span();
    p.bed.OVR_SED_MAX_DEPOSIT = s.OVR_SED_MAX_DEPOSIT.span();
    p.bed.OVR_SED_MAX_SCOUR = s.OVR_SED_MAX_SCOUR.span();
    p.bed.OVR_SED_VOLUME = s.OVR_SED_VOLUME.span();
    p.bed.OVR_RIGID_BED = s.OVR_RIGID_BED.span();
    if (p.fractions) {
        p.bed.OVR_SED_VOL_FRAC_CUM = {s.OVR_SED_VOL_FRAC_CUM.data(), s.OVR_SED_VOL_FRAC_CUM.size()};
        p.bed.OVR_SED_EXCH_FRACTION_VOLUME = {s.OVR_SED_EXCH_FRACTION_VOLUME.data(), s.OVR_SED_EXCH_FRACTION_VOLUME.size()};
        p.bed.OVR_SED_EXCH_VOLUME = s.OVR_SED_EXCH_VOLUME.span();
        p.bed.OVR_SED_PERCENT_FINER = {s.OVR_SED_PERCENT_FINER.data(), s.OVR_SED_PERCENT_FINER.size()};
        p.bed.fractions = s.SED_FRACTION_COUNT;
        p.bed.cell_slots = SED_FRACTION_SLOTS;
    }
    p.bed_params.SED_POROSITY = s.SED_POROSITY;
    p.bed_params.SED_RIGID_COUNT = s.SED_RIGID_COUNT;
    return p;
}

// The per-cell tables the pass writes, sized once (a project read without them).
bool bed_pass_ready(Model& m) {
    SedimentState& s = m.sediment;
    const auto n = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    if (s.OVR_SED_Q_DIR.size() < n * 8 || m.floodplain.OVR_V_DIR.size() < n * 8 || m.grid.NEIGHBOR.size() < n * 8) return false;
    if (s.OVR_SED_IFACE_DONE.size() < n * 8) s.OVR_SED_IFACE_DONE.assign(n, 8, 0);
    for (Table<double>* t : {&s.OVR_SED_NET, &s.OVR_SED_VOL_CUM, &s.OVR_SED_VOLUME, &s.OVR_OUTFLOW_SED_Q, &s.OVR_SCOURDEP,
                             &s.CELL_ELEV_INITIAL, &s.OVR_SED_BED_CHANGE, &s.OVR_SED_MAX_DEPOSIT, &s.OVR_SED_MAX_SCOUR,
                             &s.OVR_SED_EXCH_VOLUME}) {
        if (t->size() < n) t->resize(n, 0.0);
    }
    for (Table<int>* t : {&s.OVR_RIGID_BED, &s.SED_CELL_BED_STATE}) {
        if (t->size() < n) t->resize(n, 0);
    }
    return true;
}

// Whether cell c enters the run totals: sediment leaving at an outflow node,
// or supplied by a fixed-bed inflow cell.
bool bed_total_cell(const BedPass& p, int c) {
    return outflow_cell(p, c) || (p.fixed_inflow_bed && p.m.floodplain.OVR_INFLOW_KIND(c) == 1);
}

// The cells of the run totals in cell order, listed by the first pass of the
// run (the outflow nodes and inflow cells are fixed when the project is read).
const Table<int>& bed_total_cells(const BedPass& p) {
    SedimentState& s = p.m.sediment;
    if (s.OVR_SED_TOTAL_CELLS_GRID == p.cells && p.cells > 0) return s.OVR_SED_TOTAL_CELLS;
    std::size_t count = 0;
    for (int c = 1; c <= p.cells; ++c) count += bed_total_cell(p, c) ? 1 : 0;
    s.OVR_SED_TOTAL_CELLS.assign(count, 0);
    std::size_t k = 0;
    for (int c = 1; c <= p.cells; ++c) {
        if (bed_total_cell(p, c)) s.OVR_SED_TOTAL_CELLS.data()[k++] = c;
    }
    s.OVR_SED_TOTAL_CELLS_GRID = p.cells;
    return s.OVR_SED_TOTAL_CELLS;
}

// The sediment concentration of the flow leaving at each outflow node: the
// sediment volume v carried into the node in the step over the bulked volume
// that leaves, v / (DT Q + v). A node that passes no water on (Q of 0 or
// less) or receives no sediment has none.
void outflow_node_concentrations(Model& m, double DT) {
    OutflowState& o = m.outflow;
    const SedimentState& s = m.sediment;
    const int nodes = m.outflow.OUTFLOW_NODE_COUNT;
    for (int k = 1; k <= nodes; ++k) {
        if (!o.OUTFLOW_NODE_CONC.holds(k)) break;
        const int c = o.OUTFLOW_NODE_CELL.holds(k) ? o.OUTFLOW_NODE_CELL(k) : 0;
        const double Q = value_or_zero(o.OUTFLOW_NODE_Q, k);
        const double v = s.OVR_OUTFLOW_SED_Q.holds(c) ? s.OVR_OUTFLOW_SED_Q(c) * DT : 0.0;
        o.OUTFLOW_NODE_CONC(k) = Q > 0.0 && v > 0.0 ? v / (DT * Q + v) : 0.0;
    }
}

}  // namespace

void floodplain_sediment_bed_pass(Model& m) {
    if (m.control.ISED != 1 || !bed_pass_ready(m)) return;
    const BedPass p = bind_bed_pass(m);
    const double DT = m.clock.DT;

    const long capped = bed_interfaces(p);
    const long first_woo = bed_woo_fixups(p, capped);
    bed_report_capture(p, first_woo);

    SedimentState& s = m.sediment;
#pragma omp parallel for schedule(static) if (static_cast<std::size_t>(p.cells) >= PARALLEL_MIN_ELEMENTS)
    for (int c = 1; c <= p.cells; ++c) bed_cell(p, c, DT);

    // Run totals in cell order, the same for any thread count. Every other
    // cell's terms are +0 and leave the sums as they are.
    double outflow = 0.0;
    double supply = 0.0;
    for (const int c : bed_total_cells(p)) {
        const auto i = static_cast<std::size_t>(c - 1);
        outflow += s.OVR_OUTFLOW_SED_Q.data()[i] * DT;
        if (p.fixed_inflow_bed && !outflow_cell(p, c) && m.floodplain.OVR_INFLOW_KIND(c) == 1) {
            supply -= s.OVR_SED_NET.data()[i] * DT;
        }
    }
    s.SED_OUTFLOW_FP_VOLUME += outflow;
    // What the supply rating curves put in at the inflow nodes in the step.
    s.SED_INFLOW_VOLUME += supply + s.SED_SUPPLY_STEP_VOL;
    if (p.outflow_nodes) outflow_node_concentrations(m, DT);
}

}  // namespace rivula
