// CHAN: one channel routing step attempt (see routing.h), and the seams that
// the structure and sediment components fill.
#include <cmath>
#include <cstdio>

#include "channel/routing.h"
#include "common/directions.h"
#include "floodplain/rainfall.h"
#include "model/model.h"
#include "platform/records/records.h"
#include "sediment/channel_sediment.h"

namespace rivula::channel {

namespace {

const records::Layout& convergence_header() {
    static const records::Layout layout(
        "( 2X, 'THE FOLLOWING CHANNEL ELEMENTS FAILED TO NUMERICALLY CONVERGE FOR THE ROUTING ALGORITHM FOR FLOW "
        "DEPTHS > 1 FT (0.3 M). THIS IS NOT NECESSARILY A ISSUE THAT NEEDS TO BE RESOLVED.' / 2X, 'THE SOLUTION "
        "VELOCITY WAS ESTIMATED BASED ON DIFFUSIVE WAVE SOLUTION AND THE PREVIOUS TIMESTEP VELOCITY FOR THE SPECIFIC "
        "TIMES BELOW:' / 9X, 'TIME', 7X, 'NODE', 6X, 'DEPTH', 6X, 'VELOCITY:', 4X, 'ESTIMATED', 4X, 'ALGORITHM', 4X, "
        "'DIFFUSIVE', 4X, 'PREVIOUS', 2X, 'CONVECTIVE', 2X, 'CONVECTIVE-OPPOSITE' / 8X, '(HRS)', 15X, '(FT OR M)', 3X, "
        "'FPS OR MPS' / )");
    return layout;
}

const records::Layout& convergence_line() {
    static const records::Layout layout(
        "( 2X, F12.4, 2X, I9, 2X, F8.3, 15X, F12.3, 1X, F12.3, 1X, F12.3, 2F12.3, 3X, F12.3 )");
    return layout;
}

// A link whose iteration did not settle: its line in "CHANNEL_CONVERGENCE.OUT"
// when element 1 and the last estimate are both above the report depth.
void report_unsettled(Model& m, int e1, const LinkResult& r) {
    ChannelState& ch = m.channel;
    const double d1 = ch.CHAN_DEPTH(e1);
    const double limit = m.units.metric() ? CONVERGENCE_REPORT_DEPTH_M : CONVERGENCE_REPORT_DEPTH_FT;
    if (!(d1 > limit)) return;
    if (!m.files.is_open(CHANNEL_CONVERGENCE_UNIT)) {
        if (!m.files.open(CHANNEL_CONVERGENCE_UNIT, "CHANNEL_CONVERGENCE.OUT", records::OpenMode::unknown).ok()) {
            std::fprintf(stderr, "CHANNEL_CONVERGENCE.OUT cannot be opened\n");
            return;
        }
    }
    records::RecordFile* file = m.files.file(CHANNEL_CONVERGENCE_UNIT);
    if (file == nullptr) return;
    if (ch.CHAN_CONVERGENCE_FILE_OPEN == 0) {
        file->write(convergence_header().format(std::span<const records::Value>()));
        ch.CHAN_CONVERGENCE_FILE_OPEN = 1;
    }
    if (!(std::abs(r.estimate) > limit)) return;
    using records::Value;
    file->write(convergence_line(),
                {Value(m.clock.TIME), Value(static_cast<long long>(ch.CHAN_GRID_ELEMENT(e1))), Value(d1),
                 Value(r.velocity), Value(r.estimate), Value(r.diffusive), Value(r.previous), Value(r.upstream),
                 Value(r.side)});
}

int element_of(const ChannelState& ch, int g) {
    return ch.CHAN_ELEMENT_OF_CELL.holds(g) ? ch.CHAN_ELEMENT_OF_CELL(g) : 0;
}

// The channel element that stands for grid element g: its own, or the one of
// its left bank when g is a right bank.
int standing_element(const ChannelState& ch, int& g) {
    int e = element_of(ch, g);
    if (e > 0) return e;
    const int left = ch.CHAN_LEFT_OF_RIGHT.holds(g) ? ch.CHAN_LEFT_OF_RIGHT(g) : 0;
    e = element_of(ch, left);
    if (e > 0) g = ch.CHAN_GRID_ELEMENT(e);
    return e;
}

// e1's direction towards its other channel neighbour at a confluence (0 none).
int side_direction(const Model& m, int link, int g1, int e2) {
    const ChannelState& ch = m.channel;
    const bool main2 = ch.CHAN_CONFLUENCE_MAIN_FLAG(e2) == 1;
    if ((link == 1 || link == ch.CHAN_LINK_COUNT) && !main2) return 0;
    if (g1 < 1 || static_cast<std::size_t>(g1) > m.grid.NEIGHBOR.rows()) return 0;
    for (int k = 1; k <= 8; ++k) {
        const int c = element_of(ch, m.grid.NEIGHBOR(g1, k));
        if (c < 1 || c == e2) continue;
        if (main2 && ch.CHAN_CONFLUENCE_TRIB_FLAG(c) == 1) continue;
        return k;
    }
    return 0;
}

// Whether a link carries flow: one end deep enough, and the higher end deep
// enough and holding enough water.
bool link_active(const ChannelState& ch, int e1, int e2, double wse1, double wse2) {
    const double d1 = ch.CHAN_DEPTH(e1), d2 = ch.CHAN_DEPTH(e2);
    const double m1 = ch.CHAN_MIN_FLOW_DEPTH(e1), m2 = ch.CHAN_MIN_FLOW_DEPTH(e2);
    if (!(d1 > m1) && !(d2 > m2)) return false;
    if (wse1 > wse2 && !(d1 > m1 && ch.CHAN_VOLUME(e1) >= 10.0 * m1)) return false;
    if (wse2 > wse1 && !(d2 > m2 && ch.CHAN_VOLUME(e2) >= 10.0 * m2)) return false;
    return true;
}

// Mudflow: the concentration a link carries, that of element 1, or of element 2
// when its surface is higher and the link flowed out of element 1 in the last step.
double link_concentration(const ChannelState& ch, int e1, int d, int e2, double wse1, double wse2) {
    if (wse1 < wse2 && ch.CHAN_VELOCITY_DIR_PREV(e1, d) > 0.0) return ch.CHAN_SED_CONC(e2);
    return ch.CHAN_SED_CONC(e1);
}

void link_loop(Model& m, const StructureBranch& structures) {
    ChannelState& ch = m.channel;
    LinkParams p;
    p.metric = m.units.metric();
    p.gravity = m.units.GRAVITY;
    p.dt = m.clock.DT;
    p.chan_inflow_count = m.inflow.CHAN_INFLOW_COUNT;
    p.inflow_node_flag = &m.floodplain.INFLOW_NODE_FLAG;
    const sediment::MudflowRheology rheology = sediment::mudflow_rheology_of(m);
    if (m.control.MUD == 1 && !ch.CHAN_SED_CONC.empty()) p.mud = &rheology;
    const bool sediment = m.control.ISED == 1 || m.control.MUD == 1;
    const bool sed_flux = sediment && !ch.CHAN_SED_FLUX_DIR.empty();
    const int links = std::min<int>(ch.CHAN_LINK_COUNT, static_cast<int>(ch.CHAN_LINK_DIR.size()));
    for (int i = 1; i <= links; ++i) {
        int g1 = ch.CHAN_LINK_CELL(i, 1);
        int g2 = ch.CHAN_LINK_CELL(i, 2);
        const int d = ch.CHAN_LINK_DIR(i);
        const int own1 = element_of(ch, g1);
        if (d < 1 || d > 8) continue;
        if (own1 > 0 && (ch.CHAN_OUTFLOW_FLAG(own1) == 1 || std::abs(ch.CHAN_Q_DIR(own1, d)) > LINK_DONE_Q)) continue;
        const int e1 = standing_element(ch, g1);
        const int e2 = standing_element(ch, g2);
        if (e1 < 1 || e2 < 1) continue;  // a link end without a channel element carries nothing
        const int side = side_direction(m, i, g1, e2);
        const int back = opposite_direction(d);
        const double wse1 = static_cast<double>(ch.CHAN_BED_ELEV(e1)) + ch.CHAN_DEPTH(e1);
        const double wse2 = static_cast<double>(ch.CHAN_BED_ELEV(e2)) + ch.CHAN_DEPTH(e2);

        LinkResult r;
        // Any structure node may be the end of a channel-to-channel structure
        // (a node shared by several structures keeps the kind of one of them).
        const bool structure_link = m.control.HYDSTR_SWITCH == 1 && m.structures.HYDSTR_NODE_CELL.holds(g1) &&
                                    m.structures.HYDSTR_NODE_CELL(g1) == 1;
        // A structure link takes the structure's discharge; a bypassed one is routed as channel flow.
        double structure_q = 0.0, structure_v = 0.0;
        const bool by_structure = structure_link && structures.link(m, g1, g2, d, back, structure_q, structure_v);
        if (link_active(ch, e1, e2, wse1, wse2)) {
            if (p.mud != nullptr) p.LINK_SED_CONC = link_concentration(ch, e1, d, e2, wse1, wse2);
            if (!by_structure) r = QFC(ch, e1, d, e2, side, p);
            if (r.unsettled) report_unsettled(m, e1, r);
            CHAN_AVRWSSLOPE(ch, e1, p.metric);
            if (sediment && ch.CHAN_DEPTH(e1) > ch.CHAN_MIN_FLOW_DEPTH(e1) &&
                ch.CHAN_DEPTH(e2) > ch.CHAN_MIN_FLOW_DEPTH(e2)) {
                CHAN_SEDTRANRIAR(m, g1, g2, e1, e2, d, r);
            }
        }
        if (by_structure) {
            r.q = structure_q;
            r.velocity = structure_v;
        } else if (structure_link) {
            structures.bypassed_link(m, g1, g2, r.q, r.velocity);
        }

        ch.CHAN_Q_DIR(e1, d) = -r.q;
        ch.CHAN_VELOCITY_DIR(e1, d) = -r.velocity;
        ch.CHAN_Q_DIR(e2, back) = r.q;
        ch.CHAN_VELOCITY_DIR(e2, back) = r.velocity;
        if (sed_flux) ch.CHAN_SED_FLUX_DIR(e2, back) = -ch.CHAN_SED_FLUX_DIR(e1, d);
        if (ch.CHAN_Q_DIR(e1, d) < 0.0 && std::abs(ch.CHAN_Q_DIR(e1, d)) > ch.CHAN_DISCHARGE(e1)) {
            ch.CHAN_DISCHARGE(e1) = std::abs(ch.CHAN_Q_DIR(e1, d));
            ch.CHAN_VELOCITY(e1) = std::abs(ch.CHAN_VELOCITY_DIR(e1, d));
        }
    }
}

// Withdrawal of element e, once per step: within its volume change when that
// stays positive, else what the element holds above its reserve.
void withdraw(ChannelState& ch, int e, double dt) {
    if (ch.CHAN_WITHDRAWAL_FLAG(e) != 1) return;
    double w = ch.CHAN_WITHDRAWAL_Q(e);
    if (!(w > 0.0)) return;
    const double c = ch.CHAN_VOLUME_CHANGE(e);
    const double after = c - w * dt;
    if (static_cast<float>(after) >= 0.0f) {
        ch.CHAN_VOLUME_CHANGE(e) = after;
        return;
    }
    const double v = ch.CHAN_VOLUME(e);
    if (v <= ch.CHAN_SHALLOW_VOLUME(e)) {
        ch.CHAN_WITHDRAWAL_Q(e) = 0.0;
        return;
    }
    w = std::abs(after) < v ? std::abs(after) / dt : (v - ch.CHAN_SHALLOW_VOLUME(e)) / dt;
    ch.CHAN_WITHDRAWAL_Q(e) = w;
    ch.CHAN_VOLUME_CHANGE(e) = c - w * dt;
}

// Continuity and stability of every element; true when the step failed in a
// way that ends the loop (negative volume, depth change).
bool element_loop(Model& m, const StructureBranch& structures) {
    ChannelState& ch = m.channel;
    const double dt = m.clock.DT;
    const bool sediment = m.control.ISED == 1 || m.control.MUD == 1;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        if (ch.CHAN_OUTFLOW_FLAG(e) == 1) continue;
        const int g = ch.CHAN_GRID_ELEMENT(e);
        if (sediment) CHAN_VSEDNET(m, g, e);
        withdraw(ch, e, dt);
        double q = 0.0;
        for (int k = 1; k <= 8; ++k) q += ch.CHAN_Q_DIR(e, k);
        q *= dt;
        if (m.control.HYDSTR_SWITCH == 1) structures.element_terms(m, g, e, q);
        q += ch.CHAN_VOLUME_CHANGE(e);
        double v = 0.0;
        if (ch.CHAN_VOLUME(e) > 0.0) {
            ch.CHAN_VOLUME_CHANGE(e) = q;
            v = ch.CHAN_VOLUME(e) + q;
        } else {
            ch.CHAN_VOLUME_CHANGE(e) = std::max(0.0, q);
        }
        if (v < 0.0) {
            VOLUME_EVACCH(m, e);
            return true;
        }
        if (ch.CHAN_MIN_FLOW_DEPTH(e) <= ch.CHAN_DEPTH(e) && 10.0 * ch.CHAN_MIN_FLOW_DEPTH(e) <= ch.CHAN_VOLUME(e)) {
            if (CHAN_STA(m, g, e)) return true;
        }
    }
    return false;
}

}  // namespace

bool CHAN(Model& m, const StructureBranch& structures) {
    ChannelState& ch = m.channel;
    CHAN_INIT(m);
    if (m.control.HYDSTR_SWITCH == 1) structures.discharges(m);
    if (m.inflow.CHAN_INFLOW_COUNT > 0) CHAN_TIMEBC(m);
    if (m.control.IRAIN == 1) {
        floodplain::CHAN_RAIN(ch.CHAN_RAIN_STEP_DEPTH.span(), ch.CHAN_SURFACE_AREA.span(), ch.CHAN_OUTFLOW_FLAG.span(),
                              ch.CHAN_VOLUME_CHANGE.span());
    }
    link_loop(m, structures);
    const bool ended = element_loop(m, structures);
    ch.CHAN_ELEMENT_LOOP_DONE = ended ? 0 : 1;
    if (!ended && m.outflow.CHAN_OUTFLOW_COUNT > 0) CHAN_OUTFLOW(m);
    if (m.files.is_open(CHANNEL_CONVERGENCE_UNIT)) {
        if (records::RecordFile* f = m.files.file(CHANNEL_CONVERGENCE_UNIT)) f->flush();
    }
    return m.driver.CHAN_STABILITY_CODE > 96.0f;
}

double CHAN_FLOW_DEPTH_UPDATE(ChannelState& ch, int e, bool movable_bed) {
    const double volume = ch.CHAN_VOLUME(e);
    const VolumeGeometry g = depth_from_volume(ch, e, volume, movable_bed);
    if (g.keep) return 0.0;
    ch.CHAN_DEPTH(e) = g.depth;
    ch.CHAN_VOLUME(e) = g.volume;
    ch.CHAN_TOP_WIDTH(e) = static_cast<float>(g.tw);
    ch.CHAN_WETTED_PERIMETER(e) = static_cast<float>(g.wp);
    if (g.has_area) ch.CHAN_FLOW_AREA(e) = g.area;
    return volume < 0.0 ? -volume : 0.0;
}

void channel_depths_from_volumes(Model& m) {
    ChannelState& ch = m.channel;
    const bool movable_bed = m.control.ISED == 1;
    double added = 0.0;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        if (ch.CHAN_OUTFLOW_FLAG(e) == 1) continue;
        added += CHAN_FLOW_DEPTH_UPDATE(ch, e, movable_bed);
    }
    if (added > 0.0) book_added_channel_water(m, added);
}

void book_added_channel_water(Model& m, double added) {
    m.balance.CHAN_INFLOW_VOLUME += added;
    m.driver.STARTING_WS_VOLUME += added;
    if (m.control.MUD == 1) m.channel.CHAN_INFLOW_VOL_BULKED += added;
}

// ---- seams: the structure coupling and the channel sediment routing fill these.
// The mudflow sediment of a link: the discharge times the concentration of the
// element the water leaves (the transport-capacity branch of sediment runs
// comes with the channel sediment routing).
void CHAN_SEDTRANRIAR(Model& m, int g1, int g2, int e1, int e2, int dir, const LinkResult& link) {
    ChannelState& ch = m.channel;
    if (m.control.ISED == 1 && !ch.CHAN_SED_FLUX_DIR.empty()) {
        sediment::ChannelLinkFlow f;
        f.q = link.q;
        f.velocity = link.velocity;
        f.n = link.n;
        f.width = link.width;
        f.depth = link.depth;
        f.ws_slope = ch.CHAN_WS_SLOPE(e1);  // the link's CHAN_AVRWSSLOPE left it there
        sediment::channel_link_transport(m, g1, g2, e1, e2, dir, f);
        return;
    }
    if (m.control.MUD != 1 || ch.CHAN_SED_FLUX_DIR.empty() || ch.CHAN_SED_CONC.empty()) return;
    const double conc = link.q >= 0.0 ? ch.CHAN_SED_CONC(e1) : ch.CHAN_SED_CONC(e2);
    ch.CHAN_SED_FLUX_DIR(e1, dir) = -link.q * conc;
}

// The net sediment volume of element e in the step: DT times the sum of its
// eight side discharges (in direction order), and with size fractions each
// fraction's volume, the product rounded to single precision.
void CHAN_VSEDNET(Model& m, int, int e) {
    ChannelState& ch = m.channel;
    if (ch.CHAN_SED_FLUX_DIR.empty() || ch.CHAN_SED_VOLUME_CHANGE.empty()) return;
    const double dt = m.clock.DT;
    double q = 0.0;
    for (int k = 1; k <= 8; ++k) q += ch.CHAN_SED_FLUX_DIR(e, k);
    ch.CHAN_SED_VOLUME_CHANGE(e) += dt * q;
    if (m.control.ISED == 1) sediment::channel_fraction_net_volume(m, e);
}

}  // namespace rivula::channel
