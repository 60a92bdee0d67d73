/*
 * Turns the interface list, the neighbour table and the cell tables into per-interface data for
 * routing. prisflow measures each interface and marks uneven ground; prepare_routing_interfaces
 * settles orientation, width, class bits and upstream cell, turning an interface through
 * OUTPUT_NODE when only its first cell is an outflow node. That turn comes before the class bits
 * and the upstream lookup, so both refer to the cells as stored, not as listed. Cells and
 * directions count from 1, a side sits at (cell - 1) x 8 + direction - 1, and 0 stands for no
 * cell.
 */
#include "floodplain/interface_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common/directions.h"
#include "floodplain/routing_view.h"

namespace rivula::floodplain {

namespace {

// Cell number c is valid for a table of n cells.
bool valid_cell(int c, std::size_t n) { return c >= 1 && static_cast<std::size_t>(c) <= n; }

}  // namespace

// Only the first cell of each pair is examined for uneven ground. If its number is invalid the
// mark stays 0, but a length is still written.
void prisflow(std::span<const int> iface_cells, std::span<const int> iface_dir, std::span<const int> NEIGHBOR,
              std::span<const double> CELL_ELEV, float CELL_SIZE, int SMALL_GRID_MODE,
              std::span<double> OVR_IFACE_LENGTH, std::span<int> OVR_IFACE_UNEVEN) {
    const std::size_t count = iface_dir.size();
    const std::size_t cells = CELL_ELEV.size();
    for (std::size_t k = 0; k < count; ++k) {
        const int a = iface_cells[2 * k];
        const int d = iface_dir[k];
        // Uneven ground: the elevation differences to a's diagonal neighbours differ.
        int uneven = 0;
        if (valid_cell(a, cells)) {
            bool have_ref = false;
            float ref = 0.0f;
            for (int j = DIR_NORTHEAST; j <= DIR_NORTHWEST; ++j) {
                const int nb = NEIGHBOR[static_cast<std::size_t>(a - 1) * 8 + static_cast<std::size_t>(j - 1)];
                if (!valid_cell(nb, cells)) continue;
                // The sign of the slope is lost here: a neighbour 1.0 higher and one 1.0 lower
                // count as equal. Each difference is compared with that of the first valid
                // diagonal neighbour, so a cell with fewer than two such neighbours stays even.
                const float diff = static_cast<float>(std::fabs(CELL_ELEV[static_cast<std::size_t>(a - 1)] -
                                                                CELL_ELEV[static_cast<std::size_t>(nb - 1)]));
                if (!have_ref) {
                    ref = diff;
                    have_ref = true;
                } else if (std::fabs(diff - ref) > 0.0005f) {
                    uneven = 1;
                }
            }
        }
        OVR_IFACE_UNEVEN[k] = uneven;
        // Flow length: the cell size across a side; across a diagonal 1.41421 cell sizes,
        // or two in a small grid and over uneven ground.
        if (d >= DIR_NORTHEAST) {
            // Mode 2 doubles every diagonal, mode 0 only those over uneven ground, and other modes
            // none. A cell size of 100 gives 200 doubled and 141.421 otherwise.
            const bool doubled = SMALL_GRID_MODE == 2 || (SMALL_GRID_MODE == 0 && uneven == 1);
            OVR_IFACE_LENGTH[k] = doubled ? static_cast<double>(2.0f * CELL_SIZE)
                                          : static_cast<double>(1.41421f * CELL_SIZE);
        } else {
            OVR_IFACE_LENGTH[k] = CELL_SIZE;
        }
    }
}

// k is 1-based here. The cells come from the list and not from the incoming a and b, so a second
// call would flip d back while a and b stay swapped. e has to be saved before d is overwritten.
void OUTPUT_NODE(int& a, int k, int& d, int& b, int& e, std::span<const int> iface_cells) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    a = iface_cells[2 * i + 1];
    b = iface_cells[2 * i];
    e = d;
    d = opposite_direction(d);
}

namespace {

// True when a levee side stands on the interface (a, d, b): only such
// interfaces leave the plain path (the other sides of a levee cell carry
// ordinary flow).
bool crosses_levee(const RoutingClassInputs& in, int a, int d, int b) {
    const auto element = [&in](int c) { return !in.LEVEE_OF_CELL.empty() ? in.LEVEE_OF_CELL[static_cast<std::size_t>(c - 1)] : 0; };
    const int la = element(a);
    const int lb = element(b);
    if (la <= 0 && lb <= 0) return false;
    if (in.LEVEE_SIDE.empty()) return true;
    const auto side = [&in](int l, int dir) {
        const std::size_t s = static_cast<std::size_t>(l - 1) * 8 + static_cast<std::size_t>(dir - 1);
        // For l = 0 the unsigned index s wraps to a huge number; l > 0 is tested first, so it is
        // never used.
        return l > 0 && s < in.LEVEE_SIDE.size() && in.LEVEE_SIDE[s] == 1;
    };
    // The side may be recorded by the levee element of either cell, so b's is looked up in the
    // direction facing a.
    return side(la, d) || side(lb, opposite_direction(d));
}

}  // namespace

std::vector<int> prepare_routing_interfaces(std::span<const int> iface_cells, std::span<const int> iface_dir,
                                            std::span<const int> NEIGHBOR,
                                            std::span<const double> OVR_FLOW_WIDTH_DIR,
                                            const RoutingClassInputs& in, const RoutingArrays& out) {
    const std::size_t count = iface_dir.size();
    const std::size_t cells = NEIGHBOR.size() / 8;
    auto flag = [](std::span<const int> t, int c) { return !t.empty() ? t[static_cast<std::size_t>(c - 1)] : 0; };
    // One mark per cell side; an interface books two, its side seen from a and the same side seen
    // from b.
    std::vector<unsigned char> booked(cells * 8, 0);

    for (std::size_t k = 0; k < count; ++k) {
        int a = iface_cells[2 * k];
        int b = iface_cells[2 * k + 1];
        int d = iface_dir[k];
        std::uint8_t cls = 0;
        // Placeholders keep the stored cell numbers and direction in range. The sides of such an
        // entry are not booked, so they are returned as unbooked unless another interface books
        // them.
        if (!valid_cell(a, cells) || !valid_cell(b, cells) || d < 1 || d > 8) {
            // a broken list entry carries nothing
            out.cell_a[k] = valid_cell(a, cells) ? a : 1;
            out.cell_b[k] = valid_cell(b, cells) ? b : 1;
            out.dir[k] = 1;
            out.cls[k] = ROUTE_SKIP;
            out.upstream[k] = 0;
            out.width[k] = 0.0;
            continue;
        }
        const int e0 = opposite_direction(d);
        // The narrower of the two facing sides governs: 30 against 20 gives 20. The minimum is
        // symmetric, so a later turn of the interface does not change it.
        out.width[k] = std::min(OVR_FLOW_WIDTH_DIR[static_cast<std::size_t>(a - 1) * 8 + static_cast<std::size_t>(d - 1)],
                                OVR_FLOW_WIDTH_DIR[static_cast<std::size_t>(b - 1) * 8 + static_cast<std::size_t>(e0 - 1)]);
        if (in.OUTFLOW_NODE_COUNT > 0) {
            const bool out_a = flag(in.OVR_OUTFLOW_NODE, a) == 1;
            const bool out_b = flag(in.OVR_OUTFLOW_NODE, b) == 1;
            if (out_a && !out_b) {
                // the outflow node is computed as the second cell
                int e = 0;
                OUTPUT_NODE(a, static_cast<int>(k + 1), d, b, e, iface_cells);
            }
            if (out_a && out_b) cls |= ROUTE_SKIP;
            if (flag(in.OVR_STAGE_NODE, a) == 1 && flag(in.OVR_STAGE_NODE, b) == 1) cls |= ROUTE_SKIP;
            // b is looked up again because the turn may have exchanged the cells; out_a and out_b
            // still describe the listed order.
            if (flag(in.OVR_OUTFLOW_NODE, b) == 1) cls |= ROUTE_B_OUTFLOW;
        }
        if (in.CHAN_ELEMENT_COUNT > 0) {
            if (flag(in.CHAN_INTERIOR_CELL, a) > 0 || flag(in.CHAN_INTERIOR_CELL, b) > 0) cls |= ROUTE_SKIP;
            const int sa = flag(in.CHAN_BANK_SIDE, a);
            const int sb = flag(in.CHAN_BANK_SIDE, b);
            // Bank sides 1 and -1, in either order, close the interface; equal sides or a 0 on one
            // cell leave it open.
            if ((sa == 1 && sb == -1) || (sa == -1 && sb == 1)) cls |= ROUTE_SKIP;
        }
        if (flag(in.OVR_INFLOW_KIND, a) == 1 && flag(in.OVR_INFLOW_KIND, b) == 1) cls |= ROUTE_SKIP;
        if (in.RESERVOIR_COUNT > 0 && flag(in.OVR_RESERVOIR_CELL, a) == 1 && flag(in.OVR_RESERVOIR_CELL, b) == 1) {
            cls |= ROUTE_RESERVOIR;
        }
        bool general = in.all_general;
        // Runs on the turned a, d and b, which still match each other because OUTPUT_NODE changes
        // all three together.
        if (in.LEVEE_SWITCH != 0 && crosses_levee(in, a, d, b)) general = true;
        if (in.HYDSTR_SWITCH == 1 && (flag(in.HYDSTR_CELL_KIND, a) == 1 || flag(in.HYDSTR_CELL_KIND, b) == 1)) {
            general = true;
        }
        if (general) cls |= ROUTE_GENERAL | ROUTE_GENERAL_FIXED;

        const int e = opposite_direction(d);
        out.cell_a[k] = a;
        out.cell_b[k] = b;
        out.dir[k] = static_cast<std::uint8_t>(d);
        out.cls[k] = cls;
        // The upstream cell lies beyond a on the side facing away from b: if b is north of a, it
        // is a's southern neighbour.
        const int up = NEIGHBOR[static_cast<std::size_t>(a - 1) * 8 + static_cast<std::size_t>(e - 1)];
        out.upstream[k] = valid_cell(up, cells) ? up : 0;
        // A turned interface books the same two slots as an unturned one, only in the other order.
        booked[static_cast<std::size_t>(a - 1) * 8 + static_cast<std::size_t>(d - 1)] = 1;
        booked[static_cast<std::size_t>(b - 1) * 8 + static_cast<std::size_t>(e - 1)] = 1;
    }

    std::vector<int> unbooked;
    // Slots come out in ascending order and are 0-based: slot 17 is cell 3, direction 2.
    for (std::size_t s = 0; s < booked.size(); ++s) {
        if (!booked[s]) unbooked.push_back(static_cast<int>(s));
    }
    return unbooked;
}

}  // namespace rivula::floodplain
