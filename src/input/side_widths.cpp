// The side pass over all cells: the flow width and roughness of every cell
// side used by floodplain routing and floodplain sediment transport, the list
// of channel interior cells, and the conductivities of the Green-Ampt cells
// ("INFILHY.OUT"); then the channel-element conductivity records of "INFIL.DAT".
//
// A cell is seen as an octagon: each of its eight sides is 0.4142136 of the
// cell size wide (times the side's width factor). Where the grid has no
// diagonal neighbour, an orthogonal side takes the width the missing diagonal
// leaves: 0.7071068 of the cell size with one flanking diagonal missing, the
// whole cell size with both missing. A floodplain inflow-node cell keeps the
// octagon widths on all sides.
#include <cmath>
#include <vector>

#include "common/directions.h"
#include "input/channel_infiltration.h"
#include "input/record_checks.h"
#include "input/stormdrain_input.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::Value;

constexpr int CHAN_INTERIOR_UNIT = 263;   // "CHAN_INTERIOR_NODES.OUT"
constexpr int INFILHY_UNIT = 67;          // "INFILHY.OUT"
constexpr float OCTAGON_FACTOR = 0.4142136f;
constexpr float DIAGONAL_FACTOR = 0.7071068f;
constexpr float IN_PER_HR_PER_FT_PER_S = 43200.0f;
constexpr float MM_PER_HR_PER_M_PER_S = 3600000.0f;

// The two diagonals flanking each orthogonal side (index: direction 1..4).
constexpr int FLANK[5][2] = {{0, 0},
                             {DIR_NORTHEAST, DIR_NORTHWEST},
                             {DIR_NORTHEAST, DIR_SOUTHEAST},
                             {DIR_SOUTHEAST, DIR_SOUTHWEST},
                             {DIR_SOUTHWEST, DIR_NORTHWEST}};

const Layout& interior_line() { static const Layout l("( 2X I9 )"); return l; }
const Layout& infilhy_line() { static const Layout l("( I9 2F15.2 F12.6 )"); return l; }
const Layout& empty_line() { static const Layout l(R"(( "" ))"); return l; }
const Layout& abstraction_note() {
    static const Layout l(
        R"(( / 2X "INITIAL ABSTRACTION (IA) IS DEFINED AS RAINFALL INTERCEPTION PLUS DEPRESSION STORAGE (REPRESENTED BY THE TOL VALUE). AVOID DOUBLE ACCOUTING ASSIGN IA EQUAL TO ONLY INTERCEPTION" ))");
    return l;
}

}  // namespace

Flow cell_side_widths(Model& m) {
    auto& fp = m.floodplain;
    auto& chk = m.input.check;
    const auto& g = m.grid;
    const long n = g.GRID_ELEMENT_COUNT;
    if (n < 1) return Flow::go_on;

    const double size = static_cast<double>(g.CELL_SIZE);
    const double octagon = static_cast<double>(OCTAGON_FACTOR);
    const double diagonal = static_cast<double>(DIAGONAL_FACTOR);
    // Blocked cells in the building-rain mode keep the unreduced width,
    // formed in single precision.
    const double unreduced = static_cast<double>(g.CELL_SIZE * OCTAGON_FACTOR);
    const bool blocked_rain = m.rain.BLOCKED_CELL_RAIN_SWITCH == 1;

    std::vector<char> inflow_node(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 1; k <= m.inflow.INFLOW_FP_NODE_COUNT; ++k) {
        const int cell = m.inflow.KHIN(k);
        if (in_grid(m, cell)) inflow_node[static_cast<std::size_t>(cell)] = 1;
    }
    const bool channels = m.channel.CHAN_ELEMENT_COUNT > 0 && m.channel.CHAN_INTERIOR_CELL.holds(n);
    const bool green_ampt = m.control.INFIL == 1 && m.infil.INFMETHOD == 1 && m.infil.INFIL_K.holds(n);
    const float k_factor = m.units.metric() ? MM_PER_HR_PER_M_PER_S : IN_PER_HR_PER_FT_PER_S;
    bool note_written = false;
    const bool stormdrain = m.control.SWMM_SWITCH == 1;
    const StormDrainNodesOfCell outfalls =
        stormdrain ? stormdrain_nodes_of_cells(m.stormdrain.SWMM_OUTFALL_CELL, m.stormdrain.SWMM_NOUTFALLS)
                   : StormDrainNodesOfCell{};
    bool outfall_heading = false;

    for (long c = 1; c <= n; ++c) {
        if (channels && m.channel.CHAN_INTERIOR_CELL(c) > 0) {
            if (auto* f = m.files.file(CHAN_INTERIOR_UNIT)) f->write(interior_line(), {int_value(c)});
            fp.OVR_SURFACE_AREA(c) = 0.0;
            if (stormdrain) stormdrain_outfalls_in_channel_interior(m, outfalls, static_cast<int>(c), outfall_heading);
        }
        fp.OVR_SURFACE_AREA_ORIG(c) = fp.OVR_SURFACE_AREA(c);

        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            const int nb = g.NEIGHBOR(c, d);
            if (!in_grid(m, nb)) continue;
            fp.OVR_FLOW_WIDTH_DIR(c, d) = size * octagon * fp.WRF(c, d);
            if (blocked_rain) {
                const int o = opposite_direction(d);
                if (fp.OVR_FREE_AREA_FRACTION(c) <= 0.0) {
                    fp.OVR_FLOW_WIDTH_DIR(c, d) = unreduced;
                    fp.OVR_FLOW_WIDTH_DIR(nb, o) = unreduced;
                }
                if (fp.OVR_FREE_AREA_FRACTION(nb) <= 0.0) {
                    fp.OVR_FLOW_WIDTH_DIR(c, d) = unreduced;
                    fp.OVR_FLOW_WIDTH_DIR(nb, o) = unreduced;
                }
            }
            if (!inflow_node[static_cast<std::size_t>(c)] && !is_diagonal(d)) {
                const int missing = (in_grid(m, g.NEIGHBOR(c, FLANK[d][0])) ? 0 : 1) +
                                    (in_grid(m, g.NEIGHBOR(c, FLANK[d][1])) ? 0 : 1);
                if (missing == 1) fp.OVR_FLOW_WIDTH_DIR(c, d) = size * diagonal * fp.WRF(c, d);
                if (missing == 2) fp.OVR_FLOW_WIDTH_DIR(c, d) = size * fp.WRF(c, d);
            }
            fp.OVR_SED_FLOW_WIDTH_DIR(c, d) = fp.OVR_FLOW_WIDTH_DIR(c, d);
            fp.OVR_DIR_N(c, d) =
                static_cast<float>(0.5 * (std::fabs(fp.OVR_MANNING_N(c)) + std::fabs(fp.OVR_MANNING_N(nb))));
        }

        if (green_ampt) {
            const float k = static_cast<float>(m.infil.INFIL_K(c)) * k_factor;
            const double cap = m.rain.RAIN_INTERCEPT_CAP.holds(c) ? m.rain.RAIN_INTERCEPT_CAP(c) : 0.0;
            if (cap > fp.CELL_TOL(c) && cap > 0.0 && (!note_written || chk.check_mode())) {
                chk.write(abstraction_note());
                if (!chk.check_mode()) note_written = true;
            }
            if (auto* f = m.files.file(INFILHY_UNIT)) {
                f->write(infilhy_line(), {int_value(c), Value(g.CELL_X(c)), Value(g.CELL_Y(c)), Value(k)});
            }
        }
    }
    chk.write(empty_line());

    // The channel-element conductivities of "INFIL.DAT".
    if (m.control.INFIL == 1 && m.infil.CHAN_INFIL_SWITCH == 1) return read_channel_infiltration_records(m);
    return Flow::go_on;
}

}  // namespace rivula::input
