// Inlet capacity: how much water each storm-drain inlet takes from its
// surface element in one accepted step.
//
// The flow depth over the inlet comes from the floodplain cell, its street
// gutter or curb gutter, or the street or channel element of the cell; the
// inlet's type turns the effective head into a discharge (weir, orifice,
// fixed transition, rating table, culvert inlet control, manhole); clogging,
// the inflow stops of the last exchange and the water the element holds limit
// it. The depth and the discharge go to the engine; the volume is removed from
// the surface after the engine call.
#include <algorithm>
#include <cmath>

#include "stormdrain/stormdrain.h"
#include "stormdrain/surface_exchange.h"

namespace rivula::stormdrain {

namespace {

constexpr float G_ENGLISH = 32.2f;    // ft/s2
constexpr float G_METRIC = 9.8141f;   // m/s2
constexpr double T_LOW_ENGLISH = 0.75, T_LOW_METRIC = 0.228;   // lower transition depth, ft or m
constexpr double T_HIGH_ENGLISH = 1.8, T_HIGH_METRIC = 0.548;  // upper transition depth, ft or m
constexpr double ORIFICE_COEF = 0.67;
constexpr double ORIFICE_FACTOR = 1.4;     // h >= 1.4 H: orifice flow
constexpr double GRATE_WIDTH_FACTOR = 1.8;
constexpr double VOLUME_FRACTION = 0.9;    // share of the water above the tolerance an inlet may take
constexpr double CURB_SLOPE = 0.02;        // cross slope of a curb gutter
constexpr double CURB_DEPTH_FACTOR = 0.2;
constexpr double CURB_HEIGHT_MIN = 0.001;  // ft or m: a smaller curb height counts as none
constexpr double CURB_VOLUME_MIN = 0.0001; // ft3 or m3: a curb gutter holding less is dry
constexpr double NODE_FLAG_STOP = -999.0;
constexpr float FT_TO_M = 0.3048f;
constexpr float CMS_TO_CFS = 35.3147f;

// The street element (streets on) and the channel element (channels on) of cell t; 0: none.
int street_of(const Model& m, int t) {
    const auto& of = m.street.STR_ELEMENT_OF_CELL;
    return m.control.STREET_SWITCH == 1 && of.holds(t) ? of(t) : 0;
}
int channel_of(const Model& m, int t) {
    const auto& of = m.channel.CHAN_ELEMENT_OF_CELL;
    return m.control.ICHANNEL == 1 && of.holds(t) ? of(t) : 0;
}

double weir(double cw, double length, double h) { return cw * length * std::pow(h, 1.5); }
double orifice(double area, double g, double h) { return ORIFICE_COEF * area * std::sqrt(2.0 * g * h); }

// Weir below H, orifice from 1.4 H, the smaller of the two between.
double weir_or_orifice(double h, double height, double qw, double qo) {
    if (h < height) return qw;
    if (h < ORIFICE_FACTOR * height) return std::min(qw, qo);
    return qo;
}

// Fixed transition (types 3 and 5): weir below the lower transition depth,
// orifice from the upper one.
double fixed_transition(double h, double height, double cw, double perimeter, double area, double g, double t_low,
                        double t_high) {
    const double hp = h <= height ? h : h + 0.5 * height;
    const double qw = weir(cw, perimeter, hp);
    const double qo = orifice(area, g, hp);
    if (h < t_low) return qw;
    if (h < t_high) return std::min(qw, qo);
    return qo;
}

// Depth of water against a curb opening: the cell's water as a triangular
// gutter along the curb, then rising over the whole cell.
double curb_gutter_depth(Model& m, int i, int t, double d) {
    StormDrainState& sd = m.stormdrain;
    const double area = m.floodplain.OVR_SURFACE_AREA(t);
    const double v = d * area;
    m.floodplain.CELL_VOLUME(t) = v;
    if (!(v > CURB_VOLUME_MIN)) return 0.0;
    const double hc = std::max(static_cast<double>(sd.SWMM_INLET_HEIGHT(i)), sd.SWMM_CURB_HEIGHT(i));
    sd.SWMM_CURB_HEIGHT(i) = hc;
    const double size = m.grid.CELL_SIZE;
    if (!(size > 0.0)) return 0.0;
    const double spread = std::min(size, static_cast<double>(static_cast<float>(hc / CURB_SLOPE)));
    const double full = static_cast<float>(0.5 * spread * hc * size);
    if (full >= v) return CURB_DEPTH_FACTOR * std::sqrt(v / size);
    return area > 0.0 ? hc + (v - full) / area : 0.0;
}

// The depth over inlet i (and the water surface sent with it).
double inlet_depth(Model& m, int i, double& wse) {
    const StormDrainState& sd = m.stormdrain;
    const ControlState& c = m.control;
    const auto k = static_cast<std::size_t>(i - 1);
    const int t = sd.SWMM_INLET_CELL(i);
    const double d = m.floodplain.OVR_DEPTH(t);
    const double tol = m.floodplain.CELL_TOL(t);
    const double elev = m.grid.CELL_ELEV(t);
    const MultichannelState& mc = m.multchn;
    const bool gutter = c.MULTCHN_SWITCH == 1 && mc.MULTCHN_FLAG.holds(t) && mc.MULTCHN_FLAG(t) == 2;
    const double gutter_depth = gutter ? mc.MULTCHN_DEPTH(t) : 0.0;
    double y = 0.0;
    if (!(gutter && tol > gutter_depth)) {
        if (tol > d) wse = elev + d;
        auto gutter_or_cell = [&]() {
            if (gutter) {
                wse = elev + gutter_depth;
                return gutter_depth;
            }
            return d >= tol ? d : 0.0;
        };
        if (sd.SWMM_CURB_ON == 0) {
            if (c.MULTCHN_SWITCH == 0) y = d > tol ? d : 0.0;
            else if (c.MULTCHN_SWITCH == 1) y = gutter_or_cell();
        } else if (sd.SWMM_CURB_ON == 1 && sd.SWMM_CURB_HEIGHT(i) < CURB_HEIGHT_MIN) {
            if (c.MULTCHN_SWITCH == 0) y = d;
            else if (c.MULTCHN_SWITCH == 1) y = gutter_or_cell();
        } else if (sd.SWMM_CURB_ON == 1) {
            y = gutter ? gutter_or_cell() : curb_gutter_depth(m, i, t, d);
        }
    }
    const bool node_stop = sd.SWMM_NODE_HEAD_LAST[k] > sd.SWMM_NODE_LIMIT_ELEV[k] &&
                           sd.SWMM_NODE_FLAG_LAST[k] == NODE_FLAG_STOP;
    if (node_stop) y = 0.0;
    // A street element, then a channel element of the cell: its depth once deep enough.
    auto element_depth = [&](double depth, double bed, double min_depth) {
        wse = bed + depth;
        if (depth >= min_depth) y = depth;
        if (node_stop) y = 0.0;
    };
    if (const int s = street_of(m, t); s > 0) {
        element_depth(m.street.STR_DEPTH(s), m.street.STR_ELEV(s), m.driver.STR_MIN_FLOW_DEPTH);
    }
    if (const int ch = channel_of(m, t); ch > 0) {
        element_depth(m.channel.CHAN_DEPTH(ch), m.channel.CHAN_BED_ELEV(ch), m.driver.HYDRAULIC_DEPTH_MIN);
    }
    return y;
}

// The discharge of inlet i by its type for head h (rating tables: depth y).
double inlet_discharge(Model& m, int i, double h, double y) {
    StormDrainState& sd = m.stormdrain;
    const bool english = !m.units.metric();
    const double g = english ? G_ENGLISH : G_METRIC;
    const double t_low = english ? T_LOW_ENGLISH : T_LOW_METRIC;
    const double t_high = english ? T_HIGH_ENGLISH : T_HIGH_METRIC;
    const double length = sd.SWMM_INLET_LENGTH(i);
    const double width = sd.SWMM_INLET_WIDTH(i);
    const double height = sd.SWMM_INLET_HEIGHT(i);
    const double cw = sd.SWMM_INLET_WEIRCOEF(i);
    const double hp = std::max(h, 0.0);
    switch (sd.SWMM_INLET_TYPE(i)) {
        case 1:
            return weir_or_orifice(hp, height, weir(cw, length, hp), orifice(height * length, g, hp));
        case 2: {
            const double qo = hp <= height ? orifice(length * height, g, hp)
                                           : orifice(length * height, g, hp - 0.5 * height);
            return weir_or_orifice(hp, height, weir(cw, length + GRATE_WIDTH_FACTOR * width, hp), qo);
        }
        case 3:
            return fixed_transition(hp, height, cw, length, width, g, t_low, t_high);
        case 4: {
            const int k = sd.SWMM_T4_INDEX.holds(i) ? sd.SWMM_T4_INDEX(i) : 0;
            const int mode = sd.SWMM_T4_MODE.holds(i) ? sd.SWMM_T4_MODE(i) : 0;
            if (mode == 1) return rating_table_discharge(sd, k, y);
            if (mode == 2) return std::max(TYPE4SD(sd, english, k, hp), 0.0);
            return 0.0;
        }
        case 5:
            // A manhole takes water only once its cover is off; it then acts as a
            // fixed-transition opening without height.
            if (sd.SWMM_SURCHARGE_DEPTH[static_cast<std::size_t>(i - 1)] > 0.0) return 0.0;
            sd.SWMM_INLET_HEIGHT(i) = 0.0f;
            return fixed_transition(hp, 0.0, cw, length, width, g, t_low, t_high);
        default:
            return 0.0;
    }
}

// The step volume, limited by what the surface element holds.
void inlet_volume(Model& m, int i, double q, double y) {
    StormDrainState& sd = m.stormdrain;
    const int t = sd.SWMM_INLET_CELL(i);
    const double tol = m.floodplain.CELL_TOL(t);
    double g = sd.SWMM_INLET_VOL(i) + q * m.clock.DT;
    const int s = street_of(m, t);
    const double min_street = m.driver.STR_MIN_FLOW_DEPTH;
    if (s > 0 && m.street.STR_DEPTH(s) >= min_street) {
        g = std::min(g, VOLUME_FRACTION * m.street.STR_SURFACE_AREA(s) * (y - min_street));
    }
    if (const int ch = channel_of(m, t); ch > 0) {
        const bool deep = m.channel.CHAN_DEPTH(ch) >= m.driver.HYDRAULIC_DEPTH_MIN;
        sd.SWMM_INLET_VOL(i) = deep ? std::min(m.channel.CHAN_VOLUME(ch), g) : g;
        return;
    }
    sd.SWMM_INLET_VOL(i) = y > tol ? std::min(g, VOLUME_FRACTION * m.floodplain.OVR_SURFACE_AREA(t) * (y - tol)) : g;
}

}  // namespace

double TYPE4SD(const StormDrainState& sd, bool english, int k, double h) {
    if (!sd.SWMM_T4_TYPE.holds(k)) return 0.0;
    float hm = static_cast<float>(h);
    float d = sd.SWMM_T4_DIAMETER(k);
    float b = sd.SWMM_T4_WIDTH(k);
    if (english) {
        hm *= FT_TO_M;
        d *= FT_TO_M;
        b *= FT_TO_M;
    }
    if (!(d > 0.0f) || !(hm > 0.0f)) return 0.0;
    const int type = sd.SWMM_T4_TYPE(k);
    const int entrance = sd.SWMM_T4_ENTRANCE(k);
    const float r = hm / d;
    float he = 0.0f;
    float q = 0.0f;
    if (type == 1) {
        if (entrance == 1) he = hm;
        else if (entrance == 2) he = 0.92f * d * std::pow(r, 1.01f);
        else if (entrance == 3) he = 0.94f * d * std::pow(r, 0.93f);
        if (he <= d) q = 1.704f * b * std::pow(he, 1.5f);
        else if (he <= 1.93f * d) q = 1.7f * b * std::pow(d, 0.5f) * he;
        else q = 2.199f * b * std::pow(d, 0.89f) * std::pow(he, 0.61f);
    } else if (type == 2) {
        if (entrance == 1) he = hm;
        else if (entrance == 2) he = 1.1f * d * std::pow(r, 1.11f);
        else if (entrance == 3) he = 1.1f * d * std::pow(r, 1.06f);
        if (he <= 0.5f * d) q = 1.2f * std::pow(d, 0.617f) * std::pow(he, 1.883f);
        else if (he < d) q = 0.995f * std::pow(d, 0.87f) * std::pow(he, 1.63f);
        else if (he < 1.25f * d) q = 0.98f * std::pow(d, 0.87f) * std::pow(he, 1.63f);
        else if (he <= 1.88f * d) q = 1.18f * std::pow(d, 1.5f) * he;
        else q = 1.5f * std::pow(d, 1.87f) * std::pow(he, 0.63f);
    }
    if (english) q *= CMS_TO_CFS;
    return q;
}

double rating_table_discharge(const StormDrainState& sd, int k, double y) {
    const auto& dep = sd.SWMM_RT_DEPTH;
    const auto& qt = sd.SWMM_RT_Q;
    const int n = std::min(sd.SWMM_RT_MAXROWS, static_cast<int>(dep.cols()));
    if (k < 1 || static_cast<std::size_t>(k) > dep.rows()) return 0.0;
    for (int j = 1; j <= n; ++j) {
        const double dj = dep(k, j);
        const double qj = qt(k, j);
        if (j > 1 && dj == 0.0 && qj == 0.0) return qt(k, j - 1);  // an empty row ends the table
        if (j < n) {
            const double dn = dep(k, j + 1);
            if (dj <= y && y <= dn) return dn > dj ? qj + (y - dj) * (qt(k, j + 1) - qj) / (dn - dj) : 0.0;
            if (j > 1 && dj <= y && dn == 0.0) return qj;
        } else if (dj != 0.0 && y >= dj) {
            return qj;
        }
    }
    return 0.0;
}

void SWMM_DISCHARGE(Model& m) {
    StormDrainState& sd = m.stormdrain;
    if (!sd.buffers) sd.buffers = std::make_unique<EngineBuffers>();
    EngineBuffers& b = *sd.buffers;
    sd.SWMM_INLET_DEPTH.fill(0.0);
    sd.SWMM_INLET_Q_STEP.fill(0.0);
    const int n = std::min(sd.SWMM_NINLETS, SWMM_SLOTS);
    for (int i = 1; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        const int t = sd.SWMM_INLET_CELL(i);
        if (t < 1 || t > m.grid.GRID_ELEMENT_COUNT) continue;
        const double y = inlet_depth(m, i, b.surface_wse[k]);
        sd.SWMM_INLET_DEPTH(i) = y;
        double h = y;
        if (sd.SWMM_INLET_STATE(i) == 1 && y > 0.0) {
            const double above = std::max(0.0, sd.SWMM_HEAD_ABOVE_RIM(i));
            sd.SWMM_HEAD_ABOVE_RIM(i) = above;
            h = y - above < 0.0 ? y : y - above;
        }
        sd.SWMM_INLET_HEAD(i) = h;
        double q = inlet_discharge(m, i, h, y);
        if (sd.SWMM_CLOG_FACTOR(i) > 0.0 && m.clock.TIME > sd.SWMM_CLOG_TIME(i)) {
            q *= 1.0 - sd.SWMM_CLOG_FACTOR(i) / 100.0;
        }
        const int code = sd.SWMM_INLET_FEATURE(i);
        if (sd.SWMM_RETURN_FLAG(i) == 1 && code != 98 && code != 99 && sd.SWMM_INLET_STATE(i) != 1) q = 0.0;
        if (code == 2 || code == -1) q = 0.0;
        sd.SWMM_INLET_Q_STEP[k] = q;
        if (i == 1) sd.SWMM_ACC_TIME += m.clock.DT;
        sd.SWMM_INLET_DEPTH_SENT[k] = y;
        inlet_volume(m, i, q, y);
    }
    ++sd.SWMM_STEP_COUNT;
}

}  // namespace rivula::stormdrain
