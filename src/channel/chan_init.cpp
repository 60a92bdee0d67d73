// CHAN_INIT: the start of every channel step attempt. The per-step tables are
// cleared (an attempt that is repeated starts from the same zeros) and every
// element at least 0.001 deep gets the flow area, wetted perimeter and top
// width of its section at its current depth; shallower elements keep zeros.
#include <algorithm>

#include "channel/routing.h"
#include "model/model.h"
#include "sediment/channel_sediment.h"

namespace rivula::channel {

namespace {

inline constexpr float WET_DEPTH = 0.001f;  // single-precision 0.001, widened

void clear_node_tables(Model& m) {
    InflowState& in = m.inflow;
    in.CHAN_DIVERT_REQ.fill(0.0);
    OutflowState& out = m.outflow;
    if (m.control.MUD == 1 && out.CHAN_OUTFLOW_COUNT > 0) out.CHAN_OUTFLOW_NODE_WATER_VOL.fill(0.0);
    if ((m.control.ISED == 1 || m.control.MUD == 1) && out.CHAN_OUTFLOW_COUNT > 0) out.CHAN_OUTFLOW_NODE_SED_VOL.fill(0.0);
    // Supplied sediment is a value of the attempt: it never carries over.
    m.channel.CHAN_INFLOW_SED_STEP_VOL = 0.0;
    m.channel.CHAN_RETURN_STEP_VOL = 0.0;
}

}  // namespace

void CHAN_INIT(Model& m) {
    ChannelState& ch = m.channel;
    clear_node_tables(m);
    sediment::clear_channel_fraction_step(m);
    const bool sediment_or_mud = m.control.ISED == 1 || m.control.MUD == 1;
    const bool movable_bed = m.control.ISED == 1;
    const int n = std::min<int>(ch.CHAN_ELEMENT_COUNT, static_cast<int>(ch.CHAN_Q_DIR.rows()));
    const bool sed_tables = sediment_or_mud && ch.CHAN_SED_FLUX_DIR.rows() >= static_cast<std::size_t>(n) &&
                            ch.CHAN_SED_VOLUME_CHANGE.size() >= static_cast<std::size_t>(n);
    const double wet = static_cast<double>(WET_DEPTH);
#pragma omp parallel for schedule(static) if (n > 2048)
    for (int e = 1; e <= n; ++e) {
        for (int k = 1; k <= 8; ++k) {
            ch.CHAN_Q_DIR(e, k) = 0.0;
            ch.CHAN_VELOCITY_DIR(e, k) = 0.0;
        }
        if (sed_tables) {
            for (int k = 1; k <= 8; ++k) ch.CHAN_SED_FLUX_DIR(e, k) = 0.0;
            ch.CHAN_SED_VOLUME_CHANGE(e) = 0.0;
        }
        ch.CHAN_DT_LIMIT(e) = 0.0;
        ch.CHAN_DISCHARGE(e) = 0.0;
        ch.CHAN_VELOCITY(e) = 0.0;
        ch.CHAN_VOLUME_CHANGE(e) = 0.0;
        ch.CHAN_WITHDRAWAL_Q(e) = 0.0;
        ch.CHAN_WITHDRAWAL_FLAG(e) = 0;
        ch.CHAN_WS_SLOPE(e) = 0.0f;
        ch.CHAN_FLOW_AREA(e) = 0.0;
        ch.CHAN_TOP_WIDTH(e) = 0.0f;
        ch.CHAN_WETTED_PERIMETER(e) = 0.0f;
        const double d = ch.CHAN_DEPTH(e);
        if (d >= wet) {
            const SectionGeometry g = step_section(ch, e, d, movable_bed);
            ch.CHAN_FLOW_AREA(e) = g.area;
            ch.CHAN_WETTED_PERIMETER(e) = static_cast<float>(g.wp);
            ch.CHAN_TOP_WIDTH(e) = static_cast<float>(g.tw);
        }
    }
}

}  // namespace rivula::channel
