// Reservoir starting water surfaces: the fill of the reservoirs and the grid
// written back with the raised ground and the reservoir roughness.
#include "input/reservoirs.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/directions.h"
#include "input/record_checks.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::Value;

constexpr float CLOSED_SIDE_WIDTH = 0.001f;  // ft or m: a side this narrow passes no water
constexpr float DRY_DEPTH = 0.001f;          // ft or m: a deeper cell is not reached by the spreading
constexpr float XCONC_MIN = 0.01f;           // smaller concentrations are no mudflow

std::size_t at(int cell) { return static_cast<std::size_t>(cell - 1); }
std::size_t side(int cell, int dir) { return static_cast<std::size_t>(cell - 1) * 8 + static_cast<std::size_t>(dir - 1); }

int flag(std::span<const int> t, int cell) { return at(cell) < t.size() ? t[at(cell)] : 0; }

class Fill {
public:
    Fill(const ReservoirView& v, ReservoirResult& r) : v_(v), r_(r) {}

    // Fills cell j from reservoir k (1-based). False when the cell is left as it is.
    bool fill(int j, int k, bool own) {
        const std::size_t c = at(j);
        const double W = v_.RESERVOIR_WSE[static_cast<std::size_t>(k - 1)];
        double ground = v_.CELL_ELEV[c];
        if (v_.UNITS_SWITCH == 0 || v_.UNITS_SWITCH == 1) ground = std::max(ground, v_.RESERVOIR_LEVEE_ELEV);
        // A ground raised to the water surface or above holds no reservoir water.
        if (!(W > ground)) return false;
        v_.CELL_ELEV[c] = ground;
        const bool held = v_.RESERVOIR_FILLED_FLAG[c] == 1;
        const double before = held ? v_.OVR_DEPTH[c] : 0.0;
        v_.OVR_RESERVOIR_CELL[c] = 1;
        r_.RESERVOIR_CELLS_FILLED = true;
        const double depth = W - ground;
        v_.OVR_DEPTH[c] = depth;
        const double n = static_cast<double>(v_.RESERVOIR_N[static_cast<std::size_t>(k - 1)]);
        v_.OVR_MANNING_N[c] = own ? std::max(v_.OVR_MANNING_N[c], n) : n;
        if (own) {
            for (std::span<int> t : {v_.TIME_ONE_FT_SET, v_.TIME_TWOFT_FLAG, v_.FLOODTIME_FLAG, v_.DEFLOOD_TIME_SET}) {
                if (c < t.size()) t[c] = 1;
            }
        }
        const double area = v_.OVR_SURFACE_AREA[c];
        // Water a reservoir already put into the cell is booked once: only the change counts.
        r_.STARTING_WS_VOLUME += (depth - before) * area;
        if (v_.MUD == 1 && v_.XCONC > XCONC_MIN) {
            if (c < v_.OVR_CV.size()) v_.OVR_CV[c] = v_.XCONC;
            if (c < v_.OVR_SED_VOLUME.size()) v_.OVR_SED_VOLUME[c] = static_cast<double>(v_.XCONC) * depth * area;
        }
        v_.RESERVOIR_FILLED_FLAG[c] = 1;
        pending_.push_back(j);
        return true;
    }

    // The width, elevation and levee conditions of a passage from i to j across direction d.
    bool open_side(int i, int d, int j, double W) const {
        const int e = opposite_direction(d);
        if (v_.OVR_FLOW_WIDTH_DIR[side(i, d)] <= CLOSED_SIDE_WIDTH) return false;
        if (v_.OVR_FLOW_WIDTH_DIR[side(j, e)] <= CLOSED_SIDE_WIDTH) return false;
        if (!(W > v_.CELL_ELEV[at(j)])) return false;
        if (!v_.LEVEE_OF_CELL.empty()) {
            if (levee_blocks(i, d, W) || levee_blocks(j, e, W)) return false;
        }
        return true;
    }

    bool enterable(int j) const { return flag(v_.OVR_OUTFLOW_NODE, j) != 1 && v_.OVR_SURFACE_AREA[at(j)] > 0.0; }

    // Spreads from the filled cells not yet expanded until none is left.
    void spread(int k) {
        const double W = v_.RESERVOIR_WSE[static_cast<std::size_t>(k - 1)];
        while (!pending_.empty()) {
            const int i = pending_.back();
            pending_.pop_back();
            const std::size_t c = at(i);
            if (v_.RESERVOIR_EXPANDED_FLAG[c] == 1 || v_.RESERVOIR_FILLED_FLAG[c] != 1 || !enterable(i)) continue;
            for (int d = 1; d <= 8; ++d) {
                const int j = v_.NEIGHBOR[side(i, d)];
                if (j == 0 || !enterable(j) || v_.RESERVOIR_FILLED_FLAG[at(j)] == 1) continue;
                if (!open_side(i, d, j, W) || v_.OVR_DEPTH[at(j)] > DRY_DEPTH) continue;
                fill(j, k, false);
            }
            v_.RESERVOIR_EXPANDED_FLAG[c] = 1;
        }
    }

private:
    bool levee_blocks(int cell, int d, double W) const {
        const int L = flag(v_.LEVEE_OF_CELL, cell);
        if (L <= 0) return false;
        const std::size_t s = side(L, d);
        if (s >= v_.LEVEE_SIDE.size() || s >= v_.LEVEE_CREST_ELEV.size()) return false;
        return v_.LEVEE_SIDE[s] == 1 && static_cast<double>(v_.LEVEE_CREST_ELEV[s]) >= W;
    }

    const ReservoirView& v_;
    ReservoirResult& r_;
    std::vector<int> pending_;  // filled cells whose neighbours may still be examined
};

ReservoirView model_view(Model& m) {
    ReservoirView v;
    auto& inf = m.inflow;
    auto& fp = m.floodplain;
    auto& o = m.output;
    const auto count = static_cast<std::size_t>(std::max(inf.RESERVOIR_COUNT, 0));
    auto first = [](auto& table, std::size_t n) { return std::span(table.data(), std::min(n, table.size())); };
    v.GRID_ELEMENT_COUNT = m.grid.GRID_ELEMENT_COUNT;
    v.UNITS_SWITCH = m.units.UNITS_SWITCH;
    v.MUD = m.control.MUD;
    v.XCONC = m.control.XCONC;
    v.RESERVOIR_LEVEE_ELEV = m.reservoir.RESERVOIR_LEVEE_ELEV;
    v.RESERVOIR_CELL = first(inf.RESERVOIR_CELL, count);
    v.RESERVOIR_WSE = first(inf.RESERVOIR_WSE, count);
    v.RESERVOIR_N = first(inf.RESERVOIR_N, count);
    v.NEIGHBOR = {m.grid.NEIGHBOR.data(), m.grid.NEIGHBOR.size()};
    v.OVR_OUTFLOW_NODE = fp.OVR_OUTFLOW_NODE.span();
    v.OVR_SURFACE_AREA = fp.OVR_SURFACE_AREA.span();
    v.OVR_FLOW_WIDTH_DIR = {fp.OVR_FLOW_WIDTH_DIR.data(), fp.OVR_FLOW_WIDTH_DIR.size()};
    v.CELL_ELEV = m.grid.CELL_ELEV.span();
    v.OVR_DEPTH = fp.OVR_DEPTH.span();
    v.OVR_MANNING_N = fp.OVR_MANNING_N.span();
    v.OVR_RESERVOIR_CELL = fp.OVR_RESERVOIR_CELL.span();
    v.RESERVOIR_FILLED_FLAG = inf.RESERVOIR_FILLED_FLAG.span();
    v.RESERVOIR_EXPANDED_FLAG = inf.RESERVOIR_EXPANDED_FLAG.span();
    v.TIME_ONE_FT_SET = o.TIME_ONE_FT_SET.span();
    v.TIME_TWOFT_FLAG = o.TIME_TWOFT_FLAG.span();
    v.FLOODTIME_FLAG = o.FLOODTIME_FLAG.span();
    v.DEFLOOD_TIME_SET = o.DEFLOOD_TIME_SET.span();
    if (m.control.MUD == 1) {
        v.OVR_CV = m.sediment.OVR_CV.span();
        v.OVR_SED_VOLUME = m.sediment.OVR_SED_VOLUME.span();
    }
    // A levee crest at or above the reservoir surface stops its spread.
    if (m.control.LEVEE_SWITCH == 1) {
        const auto& lv = m.levee;
        v.LEVEE_OF_CELL = lv.LEVEE_OF_CELL.span();
        v.LEVEE_SIDE = {lv.LEVEE_SIDE.data(), lv.LEVEE_SIDE.size()};
        v.LEVEE_CREST_ELEV = {lv.LEVEE_CREST_ELEV.data(), lv.LEVEE_CREST_ELEV.size()};
    }
    return v;
}

// The whole grid with the changed ground and roughness, in the layouts of "TOPO.DAT" and "MANNINGS_N.DAT".
void write_grid(Model& m) {
    static const Layout topo("( F20.3, 1X, F20.3, 1X, F12.2 )");
    static const Layout rough("( I9, F8.3 )");
    records::RecordFile* t = m.files.file(TOPO_RES_UNIT);
    records::RecordFile* n = m.files.file(MANNINGS_N_RES_UNIT);
    for (int i = 1; i <= m.grid.GRID_ELEMENT_COUNT; ++i) {
        if (t != nullptr) t->write(topo, {Value(m.grid.CELL_X(i)), Value(m.grid.CELL_Y(i)), Value(m.grid.CELL_ELEV(i))});
        if (n != nullptr) n->write(rough, {int_value(i), Value(m.floodplain.OVR_MANNING_N(i))});
    }
    if (t != nullptr) t->flush();
    if (n != nullptr) n->flush();
}

// The tables the fill reads and writes hold every cell.
bool tables_complete(const ReservoirView& v) {
    const auto n = static_cast<std::size_t>(std::max(v.GRID_ELEMENT_COUNT, 0));
    return v.NEIGHBOR.size() >= 8 * n && v.OVR_FLOW_WIDTH_DIR.size() >= 8 * n && v.OVR_SURFACE_AREA.size() >= n &&
           v.CELL_ELEV.size() >= n && v.OVR_DEPTH.size() >= n && v.OVR_MANNING_N.size() >= n &&
           v.OVR_RESERVOIR_CELL.size() >= n && v.RESERVOIR_FILLED_FLAG.size() >= n &&
           v.RESERVOIR_EXPANDED_FLAG.size() >= n && v.RESERVOIR_WSE.size() == v.RESERVOIR_CELL.size() &&
           v.RESERVOIR_N.size() == v.RESERVOIR_CELL.size();
}

}  // namespace

void fill_reservoirs(const ReservoirView& v, ReservoirResult& r) {
    if (!tables_complete(v)) return;
    std::fill(v.RESERVOIR_FILLED_FLAG.begin(), v.RESERVOIR_FILLED_FLAG.end(), 0);
    std::fill(v.RESERVOIR_EXPANDED_FLAG.begin(), v.RESERVOIR_EXPANDED_FLAG.end(), 0);
    Fill fill(v, r);
    for (std::size_t k0 = 0; k0 < v.RESERVOIR_CELL.size(); ++k0) {
        const int k = static_cast<int>(k0) + 1;
        const int c = v.RESERVOIR_CELL[k0];
        if (c < 1 || c > v.GRID_ELEMENT_COUNT) continue;  // rejected by the inflow file
        const double W = v.RESERVOIR_WSE[k0];
        // Its own cell, then the first ring whether or not the cell took water.
        if (W - v.CELL_ELEV[at(c)] > 0.0) fill.fill(c, k, true);
        for (int d = 1; d <= 8; ++d) {
            const int j = v.NEIGHBOR[side(c, d)];
            if (j == 0 || !fill.enterable(j) || !fill.open_side(c, d, j, W)) continue;
            fill.fill(j, k, false);
        }
        v.RESERVOIR_EXPANDED_FLAG[at(c)] = 1;
        fill.spread(k);
    }
    if (v.MUD == 1) {
        r.INFLOW_VOL_BULKED = r.STARTING_WS_VOLUME;
        if (v.XCONC > XCONC_MIN) r.STARTING_WS_VOLUME -= r.STARTING_WS_VOLUME * static_cast<double>(v.XCONC);
    }
}

Flow reservoir_starting_ws(Model& m) {
    if (m.inflow.RESERVOIR_COUNT < 1) return Flow::go_on;
    m.reservoir.STARTING_WS = 1;
    ReservoirResult r;
    r.STARTING_WS_VOLUME = m.driver.STARTING_WS_VOLUME;
    r.INFLOW_VOL_BULKED = m.inflow.INFLOW_VOL_BULKED;
    r.RESERVOIR_CELLS_FILLED = m.reservoir.RESERVOIR_CELLS_FILLED;
    fill_reservoirs(model_view(m), r);
    m.driver.STARTING_WS_VOLUME = r.STARTING_WS_VOLUME;
    if (m.control.MUD == 1) m.inflow.INFLOW_VOL_BULKED = r.INFLOW_VOL_BULKED;
    m.reservoir.RESERVOIR_CELLS_FILLED = r.RESERVOIR_CELLS_FILLED;
    if (m.inflow.RESERVOIR_SWITCH == 1 && m.reservoir.RESERVOIR_CELLS_FILLED) write_grid(m);
    return Flow::go_on;
}

}  // namespace rivula::input
