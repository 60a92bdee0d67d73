// Interface classing of projects with rills, gullies and gutters (see multchn_classing.h).
#include "floodplain/multchn_classing.h"

#include <cstddef>

#include "common/directions.h"
#include "floodplain/routing_view.h"
#include "model/multichannel_state.h"

namespace rivula::floodplain {

// Works from either end: the same two cells give the same answer when a and b are swapped together
// with d and e.
bool multchn_interface_special(int a, int b, int d, int e, std::span<const int> MULTCHN_FLAG,
                               std::span<const int> MULTCHN_LINK_CELL) {
    const auto ia = static_cast<std::size_t>(a - 1);
    const auto ib = static_cast<std::size_t>(b - 1);
    // Cell number 0 wraps to a huge unsigned index above, so this one test turns away both 0 and
    // numbers past the table, and the interface counts as plain.
    if (ia >= MULTCHN_FLAG.size() || ib >= MULTCHN_FLAG.size()) return false;
    if (MULTCHN_FLAG[ia] != MULTCHN_KIND_NONE || MULTCHN_FLAG[ib] != MULTCHN_KIND_NONE) return true;
    // Eight slots per cell, both numbers 1-based: cell 3, direction 2 is slot 2 * 8 + 1 = 17.
    const std::size_t sa = ia * 8 + static_cast<std::size_t>(d - 1);
    const std::size_t sb = ib * 8 + static_cast<std::size_t>(e - 1);
    // A link recorded at one end is enough. An empty link table fails both size tests, so only the
    // kinds decide then.
    return (sa < MULTCHN_LINK_CELL.size() && MULTCHN_LINK_CELL[sa] == b) ||
           (sb < MULTCHN_LINK_CELL.size() && MULTCHN_LINK_CELL[sb] == a);
}

void class_multchn_interfaces(std::span<const int> cell_a, std::span<const int> cell_b,
                              std::span<const std::uint8_t> dir, std::span<std::uint8_t> cls,
                              std::span<const int> MULTCHN_FLAG, std::span<const int> MULTCHN_LINK_CELL) {
    const std::size_t count = cls.size();
    for (std::size_t k = 0; k < count; ++k) {
        const int d = dir[k];
        // An interface without a direction from 1 to 8 keeps its class byte as it is.
        if (d < 1 || d > 8) continue;
        const bool special =
            multchn_interface_special(cell_a[k], cell_b[k], d, opposite_direction(d), MULTCHN_FLAG, MULTCHN_LINK_CELL);
        const bool general = special || (cls[k] & ROUTE_GENERAL_FIXED) != 0;
        // Only the ROUTE_GENERAL bit changes. Clearing matters as much as setting: once a gully is
        // removed, its interfaces can leave the general path.
        cls[k] = static_cast<std::uint8_t>(general ? (cls[k] | ROUTE_GENERAL) : (cls[k] & ~ROUTE_GENERAL));
    }
}

void reclass_multchn_interfaces(Model& m) {
    FloodplainState& fp = m.floodplain;
    const MultichannelState& mc = m.multchn;
    if (m.control.MULTCHN_SWITCH != 1 || !fp.routing_prepared) return;
    const std::size_t count = fp.route_class.size();
    if (fp.route_cell_a.size() < count || fp.route_cell_b.size() < count || fp.route_dir.size() < count) return;
    // With the steep-slope option off an empty table is passed, so whatever the link table holds
    // cannot make an interface special.
    const std::span<const int> link =
        mc.STEEP_SLOPE_OPTION == 1 ? std::span<const int>(mc.MULTCHN_LINK_CELL.data(), mc.MULTCHN_LINK_CELL.size())
                                   : std::span<const int>();
    class_multchn_interfaces(fp.route_cell_a.span(), fp.route_cell_b.span(), fp.route_dir.span(), fp.route_class.span(),
                             mc.MULTCHN_FLAG.span(), link);
}

}  // namespace rivula::floodplain
