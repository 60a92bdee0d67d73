// DEBUG: the overlap checker of the check mode (see overlap_checker.h).
//
// The checks come in blocks, each about one kind of data, in a fixed order:
// A floodplain inflow nodes, B channel inflow nodes, C channel outflow nodes,
// D floodplain outflow nodes, E stage-time nodes, F outflow and stage nodes on
// one cell, G blocked or narrowed outflow and stage cells, H hydraulic
// structures, I channel banks, J levees, K multiple channels, L storm-drain
// inlets and outfalls, M streets, and, with channels, N channel extensions and
// O channel interior cells.
//
// Three kinds of test recur:
// - a duplicate test over a list writes, for each entry, one finding per other
//   entry on the same cell (two equal entries give two findings, three six);
// - a coincidence test of one list against another writes, for each entry of
//   the first, one finding per entry of the second on the same cell;
// - a state test looks at the cell of each entry: completely blocked (|free
//   area share| at most ARF_FULL_TOL), partly blocked (above it and below 1),
//   or narrowed (a side with a width factor below 1).
// The pair tests are answered from CellIndex, a map from cell to the ascending
// positions of a list's entries on it, so nothing is quadratic in any count.
// Entries of 0 (a cell the reader rejected) and entries outside the grid take
// part in no test.
#include "grid/overlap_checker.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/check_file.h"
#include "grid/overlap_findings.h"
#include "model/model.h"

namespace rivula {

namespace {

using records::Layout;
using records::Value;
using namespace overlap;

// ---------------------------------------------------------------- writing the findings

const Layout& finding_layout() {
    static const Layout layout(R"(( / 2X A I9 / ))");
    return layout;
}

const Layout& adverse_slope_layout() {
    static const Layout layout(
        R"(( / 2X "WARNING:  THE HYDRAULIC STRUCTURE: " A15 " NO. " I9 " INLET ELEMENT: " I9 " OUTLET ELEMENT: " I9 )"
        R"(" HAS AN ADVERSE BED SLOPE.  THE OUTLET INVERT IS HIGHER THAN THE INLET INVERT.  PLEASE CHECK TO ENSURE THIS IS CORRECT" ))");
    return layout;
}

constexpr std::size_t HYDSTR_NAME_LENGTH = 30;

// Writes findings: the "ERROR.CHK" record (no step-back) and the debug record,
// a warning that leaves the exit status of the check run alone.
class Findings {
public:
    explicit Findings(CheckFile& chk) : chk_(chk) {}

    void add(long element, const Row& row, long times = 1) {
        for (long k = 0; k < times; ++k) {
            if (!row.report.empty()) {
                chk_.write(finding_layout(), {Value(row.report), Value(static_cast<long long>(element))});
            }
            chk_.debug_record(DebugNote{element, row.code, row.log, true}, false);
        }
    }

    // An outlet above its inlet: the warning names the structure and both nodes.
    void adverse_slope(std::string_view name, int structure, int inlet, int outlet) {
        std::string padded(name.substr(0, std::min(name.size(), HYDSTR_NAME_LENGTH)));
        padded.resize(HYDSTR_NAME_LENGTH, ' ');
        chk_.write(adverse_slope_layout(),
                   {Value(std::string_view(padded)), Value(static_cast<long long>(structure)),
                    Value(static_cast<long long>(inlet)), Value(static_cast<long long>(outlet))});
        chk_.debug_record(DebugNote{inlet, H5.code, H5.log, true}, false);
    }

private:
    CheckFile& chk_;
};

// ---------------------------------------------------------------- lists and their indexes

// Entries 1..count of a list table (entries the table does not hold do not exist).
std::span<const int> entries(const Table<int>& table, int count) {
    const std::size_t n = count > 0 ? std::min(static_cast<std::size_t>(count), table.size()) : 0;
    return table.span().first(n);
}

// Entry i (1-based) of a list, 0 beyond its end.
int entry(std::span<const int> list, long i) {
    return i >= 1 && static_cast<std::size_t>(i) <= list.size() ? list[static_cast<std::size_t>(i - 1)] : 0;
}

// Map from grid element to the 1-based positions of a list's entries on it,
// ascending. Entries outside 1..cells are left out.
class CellIndex {
public:
    CellIndex(std::span<const int> list, int cells) {
        slots_.reserve(list.size());
        for (int v : list) {
            if (v >= 1 && v <= cells) ++slots_[v].second;
        }
        int start = 0;
        for (auto& [cell, slot] : slots_) {
            slot.first = start;
            start += slot.second;
            slot.second = 0;
        }
        positions_.resize(static_cast<std::size_t>(start));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto it = slots_.find(list[i]);
            if (it == slots_.end()) continue;
            auto& slot = it->second;
            positions_[static_cast<std::size_t>(slot.first + slot.second++)] = static_cast<int>(i + 1);
        }
    }

    std::span<const int> positions(int cell) const {
        const auto it = slots_.find(cell);
        if (it == slots_.end()) return {};
        return std::span<const int>(positions_).subspan(static_cast<std::size_t>(it->second.first),
                                                        static_cast<std::size_t>(it->second.second));
    }
    long count(int cell) const { return static_cast<long>(positions(cell).size()); }

private:
    std::unordered_map<int, std::pair<int, int>> slots_;  // cell -> (first position slot, entries)
    std::vector<int> positions_;
};

// A list of the model with its index.
struct IndexedList {
    IndexedList(const Table<int>& table, int count, int cells) : list(entries(table, count)), index(list, cells) {}
    std::span<const int> list;
    CellIndex index;
};

// Walks two ascending position lists together in position order; f(position,
// in_a, in_b) is called once for each position found in either list.
template <class F>
void walk_together(std::span<const int> a, std::span<const int> b, F&& f) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i] < b[j])) {
            f(a[i++], true, false);
        } else if (i == a.size() || b[j] < a[i]) {
            f(b[j++], false, true);
        } else {
            f(a[i], true, true);
            ++i;
            ++j;
        }
    }
}

// Positions found in either of two ascending lists, each counted once.
long on_either(std::span<const int> a, std::span<const int> b) {
    long n = 0;
    walk_together(a, b, [&](int, bool, bool) { ++n; });
    return n;
}

// ---------------------------------------------------------------- cell states

class CellStates {
public:
    CellStates(const Model& m, double full_tol) : m_(m), cells_(m.grid.GRID_ELEMENT_COUNT), tol_(full_tol) {}

    bool in_grid(long c) const { return c >= 1 && c <= cells_; }

    // Completely blocked: |free area share| at most ARF_FULL_TOL.
    bool full(long c) const {
        const auto& a = m_.floodplain.OVR_FREE_AREA_FRACTION;
        return in_grid(c) && a.holds(c) && std::fabs(a(c)) <= tol_;
    }
    // Partly blocked: above ARF_FULL_TOL and below 1.
    bool partial(long c) const {
        const auto& a = m_.floodplain.OVR_FREE_AREA_FRACTION;
        if (!in_grid(c) || !a.holds(c)) return false;
        const double share = std::fabs(a(c));
        return share > tol_ && share < 1.0;
    }
    // A side narrowed by a width factor below 1.
    bool narrowed(long c) const {
        return any_side(c, [](double w) { return w < 1.0; });
    }
    // A side closed by a width factor at or below 0.
    bool closed_side(long c) const {
        return any_side(c, [](double w) { return w <= 0.0; });
    }
    int multchn_flag(long c) const { return value_at(m_.multchn.MULTCHN_FLAG, c); }
    int street(long c) const { return value_at(m_.street.STR_ELEMENT_OF_CELL, c); }

    // Channel invert at a cell: the bed of the channel element on it.
    bool channel_invert(long c, double& bed) const {
        const int e = value_at(m_.channel.CHAN_ELEMENT_OF_CELL, c);
        const auto& b = m_.channel.CHAN_BED_ELEV;
        if (!b.holds(e)) return false;
        bed = static_cast<double>(b(e));
        return true;
    }
    bool ground(long c, double& elev) const {
        const auto& g = m_.grid.CELL_ELEV;
        if (!in_grid(c) || !g.holds(c)) return false;
        elev = g(c);
        return true;
    }

private:
    template <class Test>
    bool any_side(long c, Test test) const {
        const auto& w = m_.floodplain.WRF;
        if (!in_grid(c) || static_cast<std::size_t>(c) > w.rows()) return false;
        for (double side : w.row(c)) {
            if (test(side)) return true;
        }
        return false;
    }
    int value_at(const Table<int>& t, long c) const { return in_grid(c) && t.holds(c) ? t(c) : 0; }

    const Model& m_;
    long cells_;
    double tol_;
};

// ---------------------------------------------------------------- the checker

class OverlapChecker {
public:
    OverlapChecker(const Model& m, CheckFile& chk)
        : m_(m),
          cells_(m.grid.GRID_ELEMENT_COUNT),
          out_(chk),
          st_(m, arf_full_tol(m.units.UNITS_SWITCH, m.grid.CELL_SIZE)),
          khin_(m.inflow.KHIN, m.inflow.INFLOW_FP_NODE_COUNT, cells_),
          chan_in_(m.inflow.CHAN_INFLOW_NODE, m.inflow.CHAN_INFLOW_COUNT, cells_),
          kout_(m.outflow.KOUT, m.outflow.CHAN_OUTFLOW_COUNT, cells_),
          fp_out_(m.outflow.OUTFLOW_NODE_CELL, m.outflow.OUTFLOW_NODE_COUNT, cells_),
          stage_(m.outflow.TIMESTAGE_NODE, m.outflow.STAGE_BC_COUNT, cells_),
          hs_in_(m.structures.HYDSTR_INFLOW_NODE, m.structures.HYDSTR_COUNT, cells_),
          hs_out_(m.structures.HYDSTR_OUTFLOW_NODE, m.structures.HYDSTR_COUNT, cells_),
          left_(m.channel.CHAN_LEFT_BANK_CELL, m.channel.CHAN_ELEMENT_COUNT, cells_),
          right_(m.channel.CHAN_RIGHT_BANK_CELL, m.channel.CHAN_ELEMENT_COUNT, cells_),
          levee_(m.levee.LEVEE_GRID, m.levee.LEVEE_COUNT, cells_),
          mult_(m.multchn.MULTCHN_RECORD_CELL, m.multchn.MULTCHN_COUNT, cells_),
          inlet_(m.stormdrain.SWMM_INLET_CELL, m.stormdrain.SWMM_NINLETS, cells_),
          outfall_(m.stormdrain.SWMM_OUTFALL_CELL, m.stormdrain.SWMM_NOUTFALLS, cells_) {}

    void run() {
        inflow_nodes();
        channel_inflow_nodes();
        channel_outflow_nodes();
        floodplain_outflow_nodes();
        stage_nodes();
        outflow_and_stage_together();
        blocked_outflow_and_stage();
        structures();
        channel_banks();
        levees();
        multiple_channels();
        storm_drain();
        streets();
        if (m_.control.ICHANNEL != 1) return;
        channel_extensions();
        channel_interior_cells();
    }

private:
    bool in_grid(long c) const { return st_.in_grid(c); }
    bool banks_on() const { return m_.channel.CHAN_ELEMENT_COUNT > 0 && m_.channel.CHANBANK_SWITCH > 0; }
    long structure_count() const { return static_cast<long>(std::max(hs_in_.list.size(), hs_out_.list.size())); }
    long channel_element_count() const { return static_cast<long>(std::max(left_.list.size(), right_.list.size())); }

    // For each entry, one finding per other entry of the list on its cell.
    void duplicates(const IndexedList& l, const Row& row) {
        for (int c : l.list) {
            if (in_grid(c)) out_.add(c, row, l.index.count(c) - 1);
        }
    }
    // For each entry of the first list, one finding per entry of the second on its cell.
    void coincidences(const IndexedList& l, const IndexedList& other, const Row& row) {
        for (int c : l.list) out_.add(c, row, other.index.count(c));
    }
    // For each entry: completely blocked, else partly blocked.
    void blocked(std::span<const int> list, const Row& full, const Row& partial) {
        for (int c : list) {
            if (st_.full(c)) {
                out_.add(c, full);
            } else if (st_.partial(c)) {
                out_.add(c, partial);
            }
        }
    }
    // For a structure's inflow node a and outflow node b, in the order of the
    // entries of a list: an entry on a, then an entry on b.
    void structure_nodes_on(const CellIndex& list, int a, int b, const Row& row) {
        walk_together(list.positions(a), list.positions(b), [&](int, bool on_a, bool on_b) {
            if (on_a) out_.add(a, row);
            if (on_b) out_.add(b, row);
        });
    }

    // A list of boundary nodes: each entry against the other entries, the
    // channel right banks (with banks) and the levee elements.
    void boundary_nodes(const IndexedList& l, const Row& twice, const Row& on_right_bank, const Row& on_levee) {
        duplicates(l, twice);
        if (banks_on()) coincidences(l, right_, on_right_bank);
        if (m_.levee.LEVEE_COUNT > 0) coincidences(l, levee_, on_levee);
    }

    // ---- A: floodplain inflow nodes
    void inflow_nodes() {
        if (m_.inflow.INFLOW_FP_NODE_COUNT <= 0) return;
        duplicates(khin_, A1);
        blocked(khin_.list, A2, A3);
        if (m_.control.HYDSTR_SWITCH == 1) {
            // One finding per structure with either node on the cell.
            for (int c : khin_.list) out_.add(c, A4, on_either(hs_in_.index.positions(c), hs_out_.index.positions(c)));
        }
        if (banks_on()) {
            for (int c : khin_.list) {
                walk_together(left_.index.positions(c), right_.index.positions(c), [&](int, bool left, bool right) {
                    if (left) out_.add(c, A5_LEFT);
                    if (right) out_.add(c, A5_RIGHT);
                });
            }
        }
        if (m_.control.LEVEE_SWITCH == 1) coincidences(khin_, levee_, A6);
        if (m_.control.MULTCHN_SWITCH == 1) {
            for (int c : mult_.list) out_.add(c, A7, khin_.index.count(c) + chan_in_.index.count(c));
        }
    }

    // ---- B: channel inflow nodes
    void channel_inflow_nodes() {
        if (m_.inflow.CHAN_INFLOW_COUNT <= 0 || m_.control.ICHANNEL != 1) return;
        boundary_nodes(chan_in_, B1, B2, B3);
    }

    // ---- C: channel outflow nodes
    void channel_outflow_nodes() {
        if (m_.outflow.CHAN_OUTFLOW_COUNT <= 0) return;
        boundary_nodes(kout_, TWO_OUTFLOWS, C2, OUTFLOW_ON_LEVEE);
    }

    // ---- D: floodplain outflow nodes
    void floodplain_outflow_nodes() {
        if (m_.outflow.OUTFLOW_NODE_COUNT <= 0) return;
        duplicates(fp_out_, TWO_OUTFLOWS);
        if (banks_on()) {
            // One finding per channel element with either bank on the cell.
            for (int c : fp_out_.list) out_.add(c, D2, on_either(left_.index.positions(c), right_.index.positions(c)));
        }
        if (m_.levee.LEVEE_COUNT > 0) coincidences(fp_out_, levee_, OUTFLOW_ON_LEVEE);
    }

    // ---- E: stage-time nodes
    void stage_nodes() {
        if (m_.outflow.STAGE_BC_COUNT <= 0) return;
        boundary_nodes(stage_, E1, E2, E3);
    }

    // ---- F: outflow and stage nodes on one cell
    void outflow_and_stage_together() {
        const auto& o = m_.outflow;
        if (o.CHAN_OUTFLOW_COUNT > 0 && o.STAGE_BC_COUNT > 0) coincidences(kout_, stage_, F1);
        if (o.OUTFLOW_NODE_COUNT > 0 && o.STAGE_BC_COUNT > 0) coincidences(fp_out_, stage_, F2);
        if (o.OUTFLOW_NODE_COUNT > 0 && o.CHAN_OUTFLOW_COUNT > 0) coincidences(fp_out_, kout_, TWO_OUTFLOWS);
    }

    // ---- G: blocked and narrowed outflow and stage cells
    void blocked_outflow_and_stage() {
        blocked(kout_.list, OUTFLOW_FULL, OUTFLOW_PARTIAL);
        for (int c : kout_.list) {
            if (st_.narrowed(c)) out_.add(c, OUTFLOW_WRF);
        }
        blocked(stage_.list, G3_FULL, G3_PARTIAL);
        for (int c : stage_.list) {
            if (st_.closed_side(c)) out_.add(c, OUTFLOW_WRF);
        }
        blocked(fp_out_.list, OUTFLOW_FULL, OUTFLOW_PARTIAL);
        for (int c : fp_out_.list) {
            if (st_.narrowed(c)) out_.add(c, OUTFLOW_WRF);
        }
    }

    // ---- H: hydraulic structures
    void structures() {
        if (m_.control.HYDSTR_SWITCH != 1) return;
        for (long s = 1; s <= structure_count(); ++s) {
            const int a = entry(hs_in_.list, s);
            const int b = entry(hs_out_.list, s);
            if (st_.full(a)) out_.add(a, HS_FULL);
            if (st_.partial(a)) out_.add(a, HS_PARTIAL);
            if (st_.full(b)) out_.add(b, HS_FULL);
            if (st_.partial(b)) out_.add(b, HS_PARTIAL);
            if (adverse_slope(s, a, b)) {
                const auto& names = m_.structures.HYDSTR_NAME;
                const std::string_view name = names.holds(s) ? std::string_view(names(s)) : std::string_view();
                out_.adverse_slope(name, static_cast<int>(s), a, b);
            }
        }
    }

    // The outlet invert above the inlet invert, by the kind of the structure's
    // nodes; a node without the elevation it needs gives no finding.
    bool adverse_slope(long s, int a, int b) const {
        const auto& kinds = m_.structures.IFPORCHAN;
        if (!kinds.holds(s) || !in_grid(a) || !in_grid(b)) return false;
        const int kind = kinds(s);
        if (kind != 0 && m_.control.ICHANNEL != 1) return false;
        double inlet = 0.0;
        double outlet = 0.0;
        switch (kind) {
            case 0:  // floodplain to floodplain
                return st_.ground(a, inlet) && st_.ground(b, outlet) && outlet > inlet;
            case 1:  // channel to channel
                return st_.channel_invert(a, inlet) && st_.channel_invert(b, outlet) && outlet > inlet;
            case 2:  // floodplain inflow node to channel outflow element
                return st_.ground(a, inlet) && st_.channel_invert(b, outlet) && outlet > inlet;
            case 3:  // channel inflow element to floodplain outflow node
                return st_.channel_invert(a, inlet) && st_.ground(b, outlet) && outlet > inlet;
            default:
                return false;
        }
    }

    // ---- I: channel banks
    void channel_banks() {
        if (!banks_on()) return;
        for (long e = 1; e <= channel_element_count(); ++e) {
            for (int bank : {entry(left_.list, e), entry(right_.list, e)}) {
                if (st_.full(bank)) out_.add(bank, BANK_FULL);
                if (st_.partial(bank)) out_.add(bank, BANK_PARTIAL);
            }
        }
        if (m_.control.HYDSTR_SWITCH != 1) return;
        for (long s = 1; s <= structure_count(); ++s) {
            structure_nodes_on(right_.index, entry(hs_in_.list, s), entry(hs_out_.list, s), I5);
        }
    }

    // ---- J: levees
    void levees() {
        if (m_.levee.LEVEE_COUNT <= 0) return;
        for (int c : levee_.list) {
            if (st_.full(c)) out_.add(c, J1);
            if (st_.partial(c)) out_.add(c, J2);
            if (st_.narrowed(c)) out_.add(c, J3);
        }
        if (m_.control.HYDSTR_SWITCH == 1) {
            for (long s = 1; s <= structure_count(); ++s) {
                structure_nodes_on(levee_.index, entry(hs_in_.list, s), entry(hs_out_.list, s), J4);
            }
        }
        duplicates(levee_, J5);
    }

    // ---- K: multiple channels
    void multiple_channels() {
        if (m_.control.MULTCHN_SWITCH != 1) return;
        for (int c : mult_.list) {
            if (!in_grid(c)) continue;
            out_.add(c, K_CHANNEL_OUTFLOW, kout_.index.count(c));
            out_.add(c, K_OUTFLOW, fp_out_.index.count(c));
            out_.add(c, K_STAGE, stage_.index.count(c));
            if (st_.full(c)) out_.add(c, K2);
            if (st_.partial(c)) out_.add(c, K2);
            if (st_.narrowed(c)) out_.add(c, K2);
        }
        const auto& ch = m_.channel;
        if (m_.control.ICHANNEL == 1 && ch.CHANBANK_SWITCH >= 1 && ch.CHAN_ELEMENT_COUNT >= 1) {
            for (long e = 1; e <= channel_element_count(); ++e) {
                for (int bank : {entry(left_.list, e), entry(right_.list, e)}) {
                    if (st_.multchn_flag(bank) > 0) out_.add(bank, K4);
                }
            }
        }
        if (m_.levee.LEVEE_COUNT >= 2) {
            for (int c : levee_.list) {
                if (st_.multchn_flag(c) > 0) out_.add(c, K5);
            }
        }
        duplicates(mult_, K_TWO_RECORDS);
    }

    // ---- L: storm-drain inlets and outfalls
    void storm_drain() {
        if (m_.control.SWMM_SWITCH != 1) return;
        blocked(inlet_.list, L1_FULL, L1_PARTIAL);
        blocked(outfall_.list, L2_FULL, L2_PARTIAL);
        if (m_.levee.LEVEE_COUNT >= 2) {
            for (int c : levee_.list) {
                out_.add(c, L3_OUTFALL, outfall_.index.count(c));
                out_.add(c, L3_INLET, inlet_.index.count(c));
            }
        }
        duplicates(inlet_, L4);
        coincidences(inlet_, outfall_, L5);
        duplicates(outfall_, L6);
        if (banks_on()) {
            for (int c : right_.list) {
                out_.add(c, L7_INLET, inlet_.index.count(c));
                out_.add(c, L7_OUTFALL, outfall_.index.count(c));
            }
        }
        if (m_.control.MULTCHN_SWITCH == 1) {
            for (int c : inlet_.list) {
                if (st_.multchn_flag(c) == 1) out_.add(c, L8_INLET);
            }
            for (int c : outfall_.list) {
                if (st_.multchn_flag(c) == 1) out_.add(c, L8_OUTFALL);
            }
        }
    }

    // ---- M: streets
    void streets() {
        if (m_.control.STREET_SWITCH != 1) return;
        for (int c : outfall_.list) {
            if (st_.street(c) > 0) out_.add(c, M1);
        }
        const long street_cells = std::min<long>(cells_, static_cast<long>(m_.street.STR_ELEMENT_OF_CELL.size()));
        for (long i = 1; i <= street_cells; ++i) {
            if (st_.street(i) <= 0) continue;
            if (st_.full(i)) out_.add(i, M2_FULL);
            if (st_.partial(i)) out_.add(i, M2_PARTIAL);
        }
        if (m_.control.HYDSTR_SWITCH == 1) {
            for (long s = 1; s <= structure_count(); ++s) {
                for (int node : {entry(hs_in_.list, s), entry(hs_out_.list, s)}) {
                    if (st_.street(node) > 0) out_.add(node, M3);
                }
            }
        }
        if (m_.control.MULTCHN_SWITCH >= 1) {
            for (long i = 1; i <= street_cells; ++i) {
                if (st_.street(i) <= 0) continue;
                const int flag = st_.multchn_flag(i);
                if (flag == 1) out_.add(i, M4_CHANNEL);
                if (flag == 2) out_.add(i, M4_GUTTER);
            }
        }
    }

    // ---- N: channel extensions (debug log only)
    void channel_extensions() {
        if (m_.channel.CHAN_ELEMENT_COUNT <= 0) return;
        const auto& interior = m_.channel.CHAN_INTERIOR_CELL;
        for (long e = 1; e <= channel_element_count(); ++e) {
            const int left = entry(left_.list, e);
            if (!in_grid(left)) continue;
            // The interior marker at the position of element e (none beyond the grid).
            const int marker = in_grid(e) && interior.holds(e) ? interior(e) : 0;
            const auto on_right = marker != 0 ? right_.index.positions(left) : std::span<const int>();
            walk_together(on_right, left_.index.positions(left), [&](int f, bool right_bank, bool left_bank) {
                if (f == e) return;
                if (right_bank) out_.add(marker, N_EXTENSION);
                if (left_bank) out_.add(left, N_EXTENSION);
            });
        }
    }

    // ---- O: channel interior cells
    void channel_interior_cells() {
        const auto& interior = m_.channel.CHAN_INTERIOR_CELL;
        const long interior_cells = std::min<long>(cells_, static_cast<long>(interior.size()));
        const auto& c = m_.control;
        const bool structures_on = c.HYDSTR_SWITCH == 1 && m_.structures.HYDSTR_COUNT > 0;
        const bool levees_on = c.LEVEE_SWITCH == 1 && m_.levee.LEVEE_COUNT > 0;
        for (long i = 1; i <= interior_cells; ++i) {
            if (interior(i) != 2) continue;
            const int cell = static_cast<int>(i);
            walk_together(khin_.index.positions(cell), chan_in_.index.positions(cell), [&](int, bool fp, bool ch) {
                if (fp) out_.add(i, O1_FP);
                if (ch) out_.add(i, O1_CH);
            });
            out_.add(i, O2, kout_.index.count(cell));
            out_.add(i, O3, fp_out_.index.count(cell));
            out_.add(i, O4, stage_.index.count(cell));
            if (st_.full(i)) out_.add(i, O5_FULL);
            if (st_.partial(i)) out_.add(i, O5_PARTIAL);
            if (st_.narrowed(i)) out_.add(i, O5_WRF);
            if (structures_on) out_.add(i, O6, hs_in_.index.count(cell) + hs_out_.index.count(cell));
            if (levees_on) out_.add(i, O7, levee_.index.count(cell));
            if (c.MULTCHN_SWITCH == 1 && st_.multchn_flag(i) > 0) out_.add(i, O8);
            if (c.SWMM_SWITCH == 1) {
                out_.add(i, O9_INLET, inlet_.index.count(cell));
                out_.add(i, O9_OUTFALL, outfall_.index.count(cell));
            }
        }
    }

    const Model& m_;
    int cells_;
    Findings out_;
    CellStates st_;
    // The lists the checks compare, each with its cell index.
    IndexedList khin_, chan_in_, kout_, fp_out_, stage_, hs_in_, hs_out_,
        left_, right_, levee_, mult_, inlet_, outfall_;
};

}  // namespace

double arf_full_tol(int units_switch, float cell_size) {
    const double size = static_cast<double>(cell_size);
    if (units_switch == UNITS_ENGLISH) {
        if (size >= 50.0) return static_cast<double>(0.05f);
        if (size > 20.0 && size < 50.0) return static_cast<double>(0.10f);
        if (size <= 20.0) return static_cast<double>(0.15f);
    } else if (units_switch == UNITS_METRIC) {
        if (size >= static_cast<double>(15.24f)) return static_cast<double>(0.05f);
        if (size > static_cast<double>(6.1f) && size < static_cast<double>(15.24f)) return static_cast<double>(0.10f);
        if (size <= static_cast<double>(6.1f)) return static_cast<double>(0.15f);
    }
    return 0.0;
}

void DEBUG(Model& m) {
    OverlapChecker(m, m.input.check).run();
}

}  // namespace rivula
