// Gully and gutter cells in the cell continuity and the accepted-step update
// (see multchn_cells.h).
#include "floodplain/multchn_cells.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common/parallel.h"
#include "floodplain/gutter_depth.h"
#include "model/multichannel_state.h"

namespace rivula::floodplain {

bool multchn_continuity(Model& m, int c, const double* q_dir, double dq, double floodplain_volume,
                        float depth_change_tol, double& new_volume, bool& test) {
    MultichannelState& mc = m.multchn;
    const int kind = mc.MULTCHN_FLAG(c);
    // A gully without a channel surface has nowhere to hold its channel water:
    // its water stays with the floodplain.
    if (kind == MULTCHN_KIND_GULLY && !(mc.MULTCHN_SURFACE_AREA(c) > 0.0)) return false;
    if (kind != MULTCHN_KIND_GULLY && kind != MULTCHN_KIND_GUTTER) return false;

    double largest = mc.MULTCHN_MAX_Q(c);
    for (int j = 0; j < 8; ++j) {
        if (q_dir[j] < 0.0) largest = std::max(largest, -q_dir[j]);
    }
    mc.MULTCHN_MAX_Q(c) = largest;
    // The rain and inflow of the attempt are already in the channel's volume change
    // (cleared at the start of every attempt); the interfaces' volume joins them.
    double change = mc.MULTCHN_VOLUME_CHANGE(c) + dq;
    test = true;
    if (kind == MULTCHN_KIND_GULLY) {
        const double area = mc.MULTCHN_SURFACE_AREA(c);
        const double depth = mc.MULTCHN_DEPTH(c);
        new_volume = depth * area + change + floodplain_volume;
        change /= area;
        if (depth > 0.0) test = !(change / depth < static_cast<double>(depth_change_tol));
    } else {
        new_volume = change + mc.MULTCHN_GUTTER_VOLUME(c);
    }
    mc.MULTCHN_VOLUME_CHANGE(c) = change;
    return true;
}

void multchn_new_depths(Model& m) {
    MultichannelState& mc = m.multchn;
    const int cells = std::min(m.grid.GRID_ELEMENT_COUNT, static_cast<int>(mc.MULTCHN_FLAG.size()));
    const double cell_size = m.grid.CELL_SIZE;
#pragma omp parallel for schedule(static) if (static_cast<std::size_t>(cells) >= PARALLEL_MIN_ELEMENTS)
    for (int c = 1; c <= cells; ++c) {
        const int kind = mc.MULTCHN_FLAG(c);
        if (kind == MULTCHN_KIND_GULLY) {
            if (!(mc.MULTCHN_SURFACE_AREA(c) > 0.0)) continue;
            mc.MULTCHN_DEPTH(c) += mc.MULTCHN_VOLUME_CHANGE(c);
        } else if (kind == MULTCHN_KIND_GUTTER) {
            // The whole volume change joins the gutter (a change too small to move
            // the depth is still water); the depth follows the one gutter relation.
            const double volume = mc.MULTCHN_GUTTER_VOLUME(c) + mc.MULTCHN_VOLUME_CHANGE(c);
            if (volume > 0.0) {
                mc.MULTCHN_GUTTER_VOLUME(c) = volume;
                mc.MULTCHN_DEPTH(c) = gutter_depth_from_volume(volume, cell_size, mc.GUTTER_SLOPE(c),
                                                               mc.GUTTER_FULL_DEPTH(c), mc.MULTCHN_WIDTH(c));
            } else {
                mc.MULTCHN_GUTTER_VOLUME(c) = 0.0;
                mc.MULTCHN_DEPTH(c) = 0.0;
            }
            mc.MULTCHN_VOLUME_CHANGE(c) = 0.0;
        } else {
            continue;
        }
        m.floodplain.OVR_WSE(c) = static_cast<float>(m.grid.CELL_ELEV(c) + mc.MULTCHN_DEPTH(c));
    }
}

}  // namespace rivula::floodplain
