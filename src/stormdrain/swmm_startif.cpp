// The storm-drain step of the surface model, after every accepted step.
//
// It makes the engine's calls of the step around the inlet capacity, then
// moves the exchanged water on the surface: each inlet's inflow volume leaves
// its street element, channel element or floodplain cell (street gutter,
// multiple channel or plain cell), the water the storm drain returns through
// inlets and outfalls arrives there, and the storm-drain terms of the volume
// balance are kept.
//
// The engine receives what the surface gives up: before the exchange call
// every inlet volume is cut to what its element can give (its tolerance test,
// the water present, nothing from an element of area 0.001 or less). The cut
// is found by removing the volumes in inlet order and restoring the elements
// in reverse order, so the surface the engine sees is unchanged and two
// inlets on one element share its water. An element that cannot hold water
// (area 0.001 or less) exchanges nothing: its inlets keep node code 0 and a
// floodplain outfall on such a cell discharges off the system. Each
// exchange's outfall volumes are applied once and then cleared.
#include <algorithm>
#include <cmath>

#include "floodplain/gutter_depth.h"
#include "stormdrain/stormdrain.h"
#include "stormdrain/surface_exchange.h"

namespace rivula::stormdrain {

namespace {

constexpr double AREA_MIN = 0.001;        // ft2 or m2: an element this small holds no water
constexpr double SQFT_PER_ACRE = 43560.0;
constexpr int NO_EXCHANGE_NODE = 0;
constexpr int ENGINE_FINISHED = 3;

enum class Kind { street, channel, floodplain, gutter, multiple_channel, blocked };

struct Element {
    Kind kind = Kind::blocked;
    int index = 0;  // street element, channel element or grid cell
};


// The surface element an inlet exchanges with: street, channel, floodplain.
Element inlet_element(const Model& m, int t) {
    if (m.control.STREET_SWITCH == 1) {
        if (const int s = value_or_zero(m.street.STR_ELEMENT_OF_CELL, t); s > 0)
            return {m.street.STR_SURFACE_AREA(s) > AREA_MIN ? Kind::street : Kind::blocked, s};
    }
    if (m.control.ICHANNEL == 1) {
        if (const int c = value_or_zero(m.channel.CHAN_ELEMENT_OF_CELL, t); c > 0) return {Kind::channel, c};
    }
    if (!(m.floodplain.OVR_SURFACE_AREA(t) > AREA_MIN)) return {Kind::blocked, t};
    if (m.control.MULTCHN_SWITCH == 1 && m.multchn.MULTCHN_FLAG.holds(t)) {
        if (m.multchn.MULTCHN_FLAG(t) == 2) return {Kind::gutter, t};
        if (m.multchn.MULTCHN_FLAG(t) == 1) return {Kind::multiple_channel, t};
    }
    return {Kind::floodplain, t};
}

// The surface element an outfall exchanges with: channel, street, floodplain.
Element outfall_element(const Model& m, int t) {
    if (m.control.ICHANNEL == 1) {
        if (const int c = value_or_zero(m.channel.CHAN_ELEMENT_OF_CELL, t); c > 0) return {Kind::channel, c};
    }
    if (m.control.STREET_SWITCH == 1) {
        if (const int s = value_or_zero(m.street.STR_ELEMENT_OF_CELL, t); s > 0)
            return {m.street.STR_SURFACE_AREA(s) > AREA_MIN ? Kind::street : Kind::blocked, s};
    }
    return {m.floodplain.OVR_SURFACE_AREA(t) > AREA_MIN ? Kind::floodplain : Kind::blocked, t};
}

double channel_units(const Model& m, double v) { return m.units.metric() ? v : v / SQFT_PER_ACRE; }

// Water returned to the surface joins the inflow terms of the balance.
void book_return(Model& m, double r) {
    m.driver.STARTING_WS_VOLUME += r;
    m.balance.VOL_INFLOW_COPY += r;
    m.stormdrain.SWMM_RETURN_SURFACE_VOLUME += r;
}

// Removal of v from a depth over an area: the whole depth at most (a volume
// equal to the water present leaves the element dry, not a rounding residue).
double take_from_depth(double& depth, double area, double v) {
    if (v < depth * area) {
        depth = std::max(0.0, depth - v / area);
        return v;
    }
    const double taken = depth * area;
    depth = 0.0;
    return taken;
}

void set_gutter_depth(Model& m, int t) {
    MultichannelState& mc = m.multchn;
    const double slope = mc.GUTTER_SLOPE.holds(t) ? mc.GUTTER_SLOPE(t) : 0.0;
    const double full = mc.GUTTER_FULL_DEPTH.holds(t) ? mc.GUTTER_FULL_DEPTH(t) : 0.0;
    mc.MULTCHN_DEPTH(t) = floodplain::gutter_depth_from_volume(mc.MULTCHN_GUTTER_VOLUME(t), m.grid.CELL_SIZE, slope,
                                                              full, mc.MULTCHN_WIDTH(t));
}

// Takes an inlet's volume v from its element; returns what was taken.
double take(Model& m, const Element& e, int t, double v) {
    if (!(v > 0.0)) return 0.0;
    const double tol = m.floodplain.CELL_TOL(t);
    switch (e.kind) {
        case Kind::street: {
            double& depth = m.street.STR_DEPTH(e.index);
            return depth >= tol ? take_from_depth(depth, m.street.STR_SURFACE_AREA(e.index), v) : 0.0;
        }
        case Kind::channel: {
            if (m.channel.CHAN_DEPTH(e.index) < m.driver.HYDRAULIC_DEPTH_MIN) return 0.0;
            double& volume = m.channel.CHAN_VOLUME(e.index);
            if (volume - v >= 0.0) {
                volume -= v;
                return v;
            }
            const double taken = volume;
            volume = 0.0;
            return taken;
        }
        case Kind::floodplain:
        case Kind::multiple_channel: {
            // A multiple-channel cell gives up its inflow from the cell's depth, as a plain cell does.
            double& depth = m.floodplain.OVR_DEPTH(t);
            return depth >= tol ? take_from_depth(depth, m.floodplain.OVR_SURFACE_AREA(t), v) : 0.0;
        }
        case Kind::gutter: {
            if (std::fabs(m.multchn.MULTCHN_DEPTH(t)) < tol) return 0.0;
            double& g = m.multchn.MULTCHN_GUTTER_VOLUME(t);
            if (g - v > 0.0) {
                g -= v;
                set_gutter_depth(m, t);
                return v;
            }
            const double taken = g;
            g = 0.0;
            m.multchn.MULTCHN_DEPTH(t) = 0.0;
            return taken;
        }
        case Kind::blocked:
            return 0.0;
    }
    return 0.0;
}

// The return volume r of an inlet arrives on its element.
void give(Model& m, const Element& e, int t, double r) {
    if (!(r > 0.0)) return;
    switch (e.kind) {
        case Kind::street:
            m.street.STR_DEPTH(e.index) += r / m.street.STR_SURFACE_AREA(e.index);
            break;
        case Kind::channel: {
            const double area = m.floodplain.OVR_SURFACE_AREA(t);
            if (area > 0.0) m.channel.CHAN_DEPTH(e.index) += r / area;  // the depth follows from the volume
            m.channel.CHAN_VOLUME(e.index) += r;
            m.stormdrain.SWMM_RETURN_VOLUME += channel_units(m, r);
            break;
        }
        case Kind::floodplain:
            m.floodplain.OVR_DEPTH(t) += r / m.floodplain.OVR_SURFACE_AREA(t);
            break;
        case Kind::gutter:
            m.multchn.MULTCHN_GUTTER_VOLUME(t) += r;
            set_gutter_depth(m, t);
            break;
        case Kind::multiple_channel: {
            const double across = m.multchn.MULTCHN_WIDTH(t) * m.grid.CELL_SIZE;
            if (across > 0.0) m.multchn.MULTCHN_DEPTH(t) += r / across;
            else m.floodplain.OVR_DEPTH(t) += r / m.floodplain.OVR_SURFACE_AREA(t);
            break;
        }
        case Kind::blocked:
            return;  // its node exchanges nothing
    }
    book_return(m, r);
}

// The element quantities an inlet's removal changes.
struct Held {
    double* first = nullptr;
    double* second = nullptr;
};

Held held_by(Model& m, const Element& e, int t) {
    switch (e.kind) {
        case Kind::street: return {&m.street.STR_DEPTH(e.index), nullptr};
        case Kind::channel: return {&m.channel.CHAN_VOLUME(e.index), nullptr};
        case Kind::floodplain:
        case Kind::multiple_channel: return {&m.floodplain.OVR_DEPTH(t), nullptr};
        case Kind::gutter: return {&m.multchn.MULTCHN_GUTTER_VOLUME(t), &m.multchn.MULTCHN_DEPTH(t)};
        case Kind::blocked: return {};
    }
    return {};
}

bool inlet_cell_ok(const Model& m, int t) { return t >= 1 && t <= m.grid.GRID_ELEMENT_COUNT; }

// Before the exchange call: each inlet volume cut to what its element gives,
// and node code 0 for inlets on elements that hold no water.
void cut_inlet_volumes(Model& m) {
    StormDrainState& sd = m.stormdrain;
    const int n = std::min(sd.SWMM_NINLETS, SWMM_SLOTS);
    for (int i = 1; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        const int t = sd.SWMM_INLET_CELL(i);
        if (!inlet_cell_ok(m, t)) continue;
        const Element e = inlet_element(m, t);
        if (e.kind == Kind::blocked) sd.SWMM_NODE_CODE[k] = NO_EXCHANGE_NODE;
        const Held h = held_by(m, e, t);
        if (h.first != nullptr) sd.SWMM_CUT_SAVED[k] = *h.first;
        if (h.second != nullptr) sd.SWMM_CUT_SAVED2[k] = *h.second;
        sd.SWMM_INLET_VOL(i) = sd.SWMM_INLET_VOL(i) > 0.0 ? take(m, e, t, sd.SWMM_INLET_VOL(i)) : sd.SWMM_INLET_VOL(i);
    }
    for (int i = n; i >= 1; --i) {
        const auto k = static_cast<std::size_t>(i - 1);
        const int t = sd.SWMM_INLET_CELL(i);
        if (!inlet_cell_ok(m, t)) continue;
        const Element e = inlet_element(m, t);
        const Held h = held_by(m, e, t);
        if (h.first != nullptr) *h.first = sd.SWMM_CUT_SAVED[k];
        if (h.second != nullptr) *h.second = sd.SWMM_CUT_SAVED2[k];
    }
}

// After the exchange call: inlets on elements that hold no water stay out of
// the exchange, and floodplain outfalls on such cells discharge off the system.
void keep_blocked_out(Model& m) {
    StormDrainState& sd = m.stormdrain;
    for (int i = 1; i <= std::min(sd.SWMM_NINLETS, SWMM_SLOTS); ++i) {
        const int t = sd.SWMM_INLET_CELL(i);
        if (inlet_cell_ok(m, t) && inlet_element(m, t).kind == Kind::blocked) {
            sd.SWMM_NODE_CODE[static_cast<std::size_t>(i - 1)] = NO_EXCHANGE_NODE;
        }
    }
    for (int j = 1; j <= std::min(sd.SWMM_NOUTFALLS, SWMM_SLOTS); ++j) {
        const int sw = sd.SWMM_OUTFALL_SWITCH(j);
        const int t = sd.SWMM_OUTFALL_CELL(j);
        if ((sw != 1 && sw != 2) || !inlet_cell_ok(m, t)) continue;
        const Element e = outfall_element(m, t);
        if (e.kind != Kind::blocked || e.index != t) continue;
        sd.buffers->outfall_state[static_cast<std::size_t>(j - 1)] = 0;
        sd.SWMM_OUTFALL_VOL(j) = 0.0;
        sd.SWMM_OUTFALL_ACTIVE(j) = 0;
        sd.SWMM_OUTFALLS_ALL_SURFACE = 0;
    }
}

// Every inlet's removal and return.
void exchange_inlets(Model& m) {
    StormDrainState& sd = m.stormdrain;
    for (int i = 1; i <= std::min(sd.SWMM_NINLETS, SWMM_SLOTS); ++i) {
        const int t = sd.SWMM_INLET_CELL(i);
        if (!inlet_cell_ok(m, t)) continue;
        const Element e = inlet_element(m, t);
        const double v = sd.SWMM_INLET_VOL(i);
        if (v > 0.0) {
            const double taken = take(m, e, t, v);
            sd.SWMM_INLET_VOL(i) = taken;
            sd.SWMM_VOL_INLETS += taken;
            sd.SWMM_VOL_TO_SD += taken;
            if (e.kind == Kind::channel) sd.SWMM_INFLOW_VOLUME += channel_units(m, taken);
        }
        give(m, e, t, sd.SWMM_RETURN_VOL(i));
    }
}

// The volume o of an outfall on its element: positive released onto the
// surface, negative surface water entering the drain (at most what is there).
void apply_outfall(Model& m, int j) {
    StormDrainState& sd = m.stormdrain;
    const int t = sd.SWMM_OUTFALL_CELL(j);
    const Element e = outfall_element(m, t);
    double o = sd.SWMM_OUTFALL_VOL(j);
    switch (e.kind) {
        case Kind::channel: {
            double& volume = m.channel.CHAN_VOLUME(e.index);
            if (o + volume < 0.0) {
                o = -volume;
                volume = 0.0;
            } else {
                volume += o;
            }
            if (o > 0.0) {
                sd.SWMM_RETURN_VOLUME += channel_units(m, o);
                book_return(m, o);
            } else {
                sd.SWMM_INFLOW_VOLUME -= channel_units(m, o);
                sd.SWMM_VOL_TO_SD -= o;
            }
            break;
        }
        case Kind::street:
        case Kind::floodplain: {
            double& depth = e.kind == Kind::street ? m.street.STR_DEPTH(e.index) : m.floodplain.OVR_DEPTH(t);
            const double area = e.kind == Kind::street ? m.street.STR_SURFACE_AREA(e.index)
                                                       : m.floodplain.OVR_SURFACE_AREA(t);
            if (o / area + depth < 0.0) {
                o = -depth * area;
                depth = 0.0;
            } else {
                depth += o / area;
            }
            if (o > 0.0) book_return(m, o);
            else sd.SWMM_VOL_TO_SD -= o;
            break;
        }
        default:
            o = 0.0;  // an element that holds no water takes nothing
            break;
    }
    if (o > 0.0) sd.SWMM_VOL_OUTFALL_OUT += o;
    if (o < 0.0) sd.SWMM_VOL_OUTFALL_IN -= o;
    // Applied once: the next exchange brings the next volume.
    sd.SWMM_OUTFALL_VOL(j) = 0.0;
    sd.SWMM_OUTFALL_ACTIVE(j) = 0;
}

void exchange_outfalls(Model& m) {
    StormDrainState& sd = m.stormdrain;
    for (int j = 1; j <= std::min(sd.SWMM_NOUTFALLS, SWMM_SLOTS); ++j) {
        if (sd.SWMM_OUTFALL_SWITCH(j) != 1 || sd.SWMM_OUTFALL_ACTIVE(j) != 1) continue;
        if (!inlet_cell_ok(m, sd.SWMM_OUTFALL_CELL(j))) continue;
        apply_outfall(m, j);
    }
}

}  // namespace

void SWMM_STARTIF(Model& m) {
    StormDrainState& sd = m.stormdrain;
    // The end of the simulated time, or the engine has finished.
    if (m.clock.TIME >= m.clock.SIMUL || sd.SWMM_ENGINE_MODE == ENGINE_FINISHED) {
        sd.SWMM_MODE = 3;
        sd.SWMM_EXCHANGE = 0;
        return;
    }
    sd.SWMM_EXCHANGE = 0;
    if (sd.SWMM_MODE != 2) return;
    // The first step: a step call without exchange.
    if (sd.SWMM_FIRST_STEP == 1) {
        SWMMFL(m);
        if (m.input.INPUT_STATUS == INPUT_FATAL) return;
        ++sd.SWMM_FIRST_STEP;
    }
    // Inlet capacity; the inflow volumes cut to what the surface gives.
    SWMM_DISCHARGE(m);
    cut_inlet_volumes(m);
    // The exchange call.
    sd.SWMM_SURFACE_SECONDS = 3600.0 * m.clock.TIME;
    sd.SWMM_EXCHANGE = 1;
    SWMMFL(m);
    if (m.input.INPUT_STATUS == INPUT_FATAL) return;
    keep_blocked_out(m);
    // Inlets, then outfalls.
    exchange_inlets(m);
    exchange_outfalls(m);
    // The step's inlet and return volumes are spent.
    sd.SWMM_INLET_VOL.fill(0.0);
    sd.SWMM_RETURN_VOL.fill(0.0);
}

void SWMM_FINAL(Model& m) {
    StormDrainState& sd = m.stormdrain;
    sd.SWMM_MODE = 3;
    SWMMFL(m);
    if (sd.SWMM_ERROR != 0) sd.SWMM_END_CALL_ERROR = 1;
    // The outfall volumes of the last exchange were applied in its step; they
    // are cleared, so nothing is applied a second time here.
}

}  // namespace rivula::stormdrain
