#include "floodplain/infiltration.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common/parallel.h"
#include "common/table.h"
#include "model/model.h"

namespace rivula::floodplain {

namespace {


constexpr int METHOD_GREEN_AMPT = 1;
constexpr int METHOD_SCS = 2;
constexpr int METHOD_BOTH = 3;
constexpr int METHOD_HORTON = 4;

constexpr double SCS_MIN_RETENTION = 1e-4;       // ft: smaller retentions take no SCS loss
constexpr double SCS_RATIO_RETENTION = 0.001;    // ft: the SCS factor needs a retention above this
constexpr double SCS_MIN_RATIO = 1e-4;           // smaller factors take no SCS loss
constexpr double RAIN_MIN_DEPTH = 1e-6;          // rain of the step that counts for method 3
constexpr double HORTON_INCH_PER_HOUR_TO_FT_PER_S = 43200.0;  // (12 in/ft x 3600 s/h)
constexpr float MIN_INFIL_SURFACE = 0.01f;       // ft2 or m2: smaller cells do not infiltrate
constexpr double MIN_INFIL_AREA = 0.001;         // ft2 or m2: a smaller infiltration area takes no loss

// Entry i of a table that may be empty (a switched-off method), else the fallback.
template <class S>
typename S::value_type get(const S& t, std::size_t i, typename S::value_type fallback = {}) {
    return i < t.size() ? t[i] : fallback;
}

bool green_ampt(int method) { return method == METHOD_GREEN_AMPT || method == METHOD_BOTH; }
bool scs(int method) { return method == METHOD_SCS || method == METHOD_BOTH; }

double length_divisor(int units_switch) { return units_switch == UNITS_METRIC ? 1000.0 : 12.0; }

}  // namespace

double green_ampt_loss(double K, double dt, double h, double suction, double deficit, double F) {
    const double kdt = K * dt;
    const double a = 2.0 * F - kdt;
    const double D = a * a + 8.0 * kdt * ((h + suction) * deficit + F);
    if (!(D > 0.0)) return 0.0;
    return std::max(0.0, (std::sqrt(D) - 2.0 * F + kdt) / 2.0);
}

double scs_ratio(double S, double F) { return S > SCS_RATIO_RETENTION ? 1.0 - F / S : 0.0; }

double horton_rate(double f0, double fc, double k, double time, double t0) {
    const double E = std::exp(-(SECONDS_PER_HOUR * k * (time - t0)));
    return fc + (f0 - fc) * E;
}

double INFILT(std::size_t i, double h, const InfilView& v, const InfilParams& p, double& h_used) {
    const int method = p.INFMETHOD;
    const bool metric = p.UNITS_SWITCH == UNITS_METRIC;
    if (scs(method) && i < v.INFIL_SCS_RATIO.size()) v.INFIL_SCS_RATIO[i] = 0.0;
    const double F = get(v.INFIL_CUM, i);
    double L = 0.0;
    double cap = h;

    if (green_ampt(method)) {
        bool apply = true;
        if (method == METHOD_BOTH && p.RAINCELL_SWITCH == 1) {
            // The gridded rain fallen on the cell so far (input units) is netted off the
            // available depth, in model units.
            cap = h - get(v.RAINCELL_CUM_DEPTH, i) / length_divisor(p.UNITS_SWITCH);
            apply = cap > 0.0;
        }
        if (apply) {
            L = green_ampt_loss(get(v.INFIL_K, i), p.DT, cap, get(v.INFIL_SUCTION, i),
                                get(v.INFIL_MOISTURE_DEFICIT, i), F);
        }
    }

    if (scs(method)) {
        // The retention is kept in feet; metric runs compare it with metres.
        double S = get(v.INFIL_RAIN_CUM, i);
        if (metric) S /= static_cast<double>(FEET_PER_METRE);
        const bool rain = method != METHOD_BOTH || get(v.RAIN_STEP_DEPTH_IN, i) > RAIN_MIN_DEPTH;
        if (S >= SCS_MIN_RETENTION && rain) {
            const double ratio = scs_ratio(S, F);
            if (i < v.INFIL_SCS_RATIO.size()) v.INFIL_SCS_RATIO[i] = ratio;
            if (ratio > SCS_MIN_RATIO) {
                const double ls = ratio * ratio * get(v.RAIN_STEP_DEPTH, i);
                L = method == METHOD_SCS ? ls : L + ls;
            }
        }
    }

    if (method == METHOD_HORTON) {
        const double rate = horton_rate(get(v.HORTON_F0, i), get(v.HORTON_FC, i), get(v.HORTON_DECAY, i), p.TIME,
                                        get(v.HORTON_T0, i));
        L = rate * p.DT / HORTON_INCH_PER_HOUR_TO_FT_PER_S;
        if (metric) L /= static_cast<double>(FEET_PER_METRE);
    }

    if (i < v.INFIL_STEP_LOSS.size()) v.INFIL_STEP_LOSS[i] = L;
    h_used = cap;
    if (!(cap > 0.0) || !(L > 0.0)) return 0.0;
    return std::min(L, cap);
}

namespace {

// The loss of one part of cell i (floodplain or channel) with available depth h.
double part_loss(std::size_t i, double h, const InfilView& v, const InfilParams& p) {
    const int method = p.INFMETHOD;
    if (method == METHOD_GREEN_AMPT || method == METHOD_BOTH) {
        if (h <= p.TOL && (method == METHOD_GREEN_AMPT || get(v.RAIN_STEP_DEPTH, i) <= RAIN_MIN_DEPTH)) return 0.0;
        if (!(get(v.INFIL_MOISTURE_DEFICIT, i) > 0.0)) return 0.0;
    } else if (method != METHOD_SCS && method != METHOD_HORTON) {
        return 0.0;
    }
    double used = h;
    return INFILT(i, h, v, p, used);
}

// The view of the channel part of a gully cell: its own cumulative depth and step loss.
InfilView channel_part_view(const InfilView& v) {
    InfilView c = v;
    c.INFIL_CUM = v.INFIL_CUM_MC;
    c.INFIL_STEP_LOSS = v.INFIL_STEP_LOSS_MC;
    return c;
}

// The loss of the channel part of gully cell i (with a channel surface), taken off
// its channel depth, and its booking.
void infiltrate_channel_part(std::size_t i, const InfilView& mcv, const InfilParams& p, bool area_ok) {
    double hm = mcv.MULTCHN_DEPTH[i];
    if (p.MUD == 1) hm *= 1.0 - get(mcv.OVR_MUD_CV, i);
    double Lm = area_ok ? part_loss(i, hm, mcv, p) : 0.0;
    const double old = mcv.MULTCHN_DEPTH[i];
    if (old - Lm >= 0.0) {
        mcv.MULTCHN_DEPTH[i] = old - Lm;
    } else {
        Lm = old;
        mcv.MULTCHN_DEPTH[i] = 0.0;
        if (p.MUD == 1 && i < mcv.OVR_CV.size()) mcv.OVR_CV[i] = 1.0;
    }
    mcv.INFIL_CUM_MC[i] += Lm;
    mcv.INFIL_CUM_VOLUME_MC[i] += mcv.MULTCHN_SURFACE_AREA[i] * Lm;
}

}  // namespace

double INFILOV(std::size_t i, const InfilView& v, const InfilParams& p) {
    if (p.MUD != 0 && p.MUD != 1) return 0.0;
    double h = v.OVR_DEPTH[i];
    if (p.MUD == 1) h *= 1.0 - get(v.OVR_MUD_CV, i);
    return part_loss(i, h, v, p);
}

void infiltrate_cells(const InfilView& v, const InfilParams& p) {
    const std::size_t cells = std::min(v.OVR_DEPTH.size(), v.OVR_SURFACE_AREA.size());
    const int method = p.INFMETHOD;
    if (method < METHOD_GREEN_AMPT || method > METHOD_HORTON) return;
    std::fill(v.INFIL_FP_STEP_LOSS.begin(), v.INFIL_FP_STEP_LOSS.end(), 0.0);
    const bool ga = green_ampt(method);
    const InfilView mcv = channel_part_view(v);
#pragma omp parallel for schedule(static) if (cells >= PARALLEL_MIN_ELEMENTS)
    for (std::size_t i = 0; i < cells; ++i) {
        if (get(v.OVR_OUTFLOW_NODE, i) == 1) continue;
        const double A = v.OVR_SURFACE_AREA[i];
        if (!(A >= static_cast<double>(MIN_INFIL_SURFACE))) continue;
        // Multiple channels: a street gutter cell does not infiltrate; a gully cell
        // with a channel surface infiltrates its channel first, then its floodplain.
        const int kind = i < v.MULTCHN_FLAG.size() ? v.MULTCHN_FLAG[i] : 0;
        if (kind == 2) continue;
        const bool channel = kind == 1 && i < v.MULTCHN_SURFACE_AREA.size() && v.MULTCHN_SURFACE_AREA[i] > 0.0;
        if (channel && get(v.OVR_NO_INFIL, i) != 1) {
            const bool call = ga ? (get(v.INFIL_STOP, i) == 0 && get(v.INFIL_PERVIOUS_FRACTION, i, 1.0) > 0.0) : true;
            if (call) infiltrate_channel_part(i, mcv, p, !ga || get(v.INFIL_AREA, i) > MIN_INFIL_AREA);
        }

        double L = 0.0;
        if (get(v.OVR_NO_INFIL, i) != 1) {
            const bool call = ga ? (get(v.INFIL_STOP, i) == 0 && get(v.INFIL_PERVIOUS_FRACTION, i, 1.0) > 0.0) : true;
            if (call) L = INFILOV(i, v, p);
        }
        const double h = v.OVR_DEPTH[i];
        double depth = h;
        double removed = 0.0;
        if (ga) {
            const double Ai = get(v.INFIL_AREA, i);
            if (Ai <= MIN_INFIL_AREA) L = 0.0;
            const double hn = (A * h - L * Ai) / A;
            if (hn >= 0.0) {
                depth = hn;
                removed = L * Ai;
            } else {
                L = h;
                depth = 0.0;
                removed = A * h;
                if (p.MUD == 1 && i < v.OVR_CV.size()) v.OVR_CV[i] = 1.0;
            }
        } else {
            const double hn = h - L;
            if (hn > 0.0) {
                depth = hn;
            } else {
                L = h;
                depth = 0.0;
                if (p.MUD == 1 && i < v.OVR_CV.size()) v.OVR_CV[i] = 1.0;
            }
            removed = A * L;
        }
        // The volume booked is the volume the cell lost.
        if (i < v.INFIL_CUM_VOLUME.size()) v.INFIL_CUM_VOLUME[i] += removed;
        if (i < v.INFIL_CUM.size()) v.INFIL_CUM[i] += L;
        if (i < v.INFIL_FP_STEP_LOSS.size()) v.INFIL_FP_STEP_LOSS[i] = L;
        if (ga && p.INFIL_DEPTH_SWITCH == 1) {
            const double D = get(v.INFIL_MOISTURE_DEFICIT, i);
            const double Ai = get(v.INFIL_AREA, i);
            if (D > 0.0 && Ai > 0.0 && i < v.INFIL_DEPTH.size()) {
                // the soil under the cell took the water of its channel too
                const double channel_volume = channel ? get(v.INFIL_CUM_VOLUME_MC, i) : 0.0;
                v.INFIL_DEPTH[i] = (get(v.INFIL_CUM_VOLUME, i) + channel_volume) / (D * Ai);
                if (v.INFIL_DEPTH[i] >= static_cast<double>(get(v.SOIL_DEPTH, i)) && i < v.INFIL_STOP.size()) {
                    v.INFIL_STOP[i] = 1;
                }
            }
        }
        v.OVR_DEPTH[i] = depth;
        // a gully cell's water surface is its channel's
        const double surface = channel ? v.MULTCHN_DEPTH[i] : depth;
        if (i < v.OVR_WSE.size()) v.OVR_WSE[i] = static_cast<float>(v.CELL_ELEV[i] + surface);
    }
}

InfilParams infil_params(const Model& m) {
    InfilParams p;
    p.INFMETHOD = m.infil.INFMETHOD;
    p.TOL = m.control.TOL;
    p.TIME = m.clock.TIME;
    p.DT = m.clock.DT;
    p.UNITS_SWITCH = m.units.UNITS_SWITCH;
    p.MUD = m.control.MUD;
    p.RAINCELL_SWITCH = m.control.IRAIN == 1 ? m.rain.RAINCELL_SWITCH : 0;
    p.INFIL_DEPTH_SWITCH = m.infil.INFIL_DEPTH_SWITCH;
    p.OUTFLOW_NODE_COUNT = m.outflow.OUTFLOW_NODE_COUNT;
    return p;
}

}  // namespace rivula::floodplain

namespace rivula {

void infiltrate_floodplain(Model& m) {
    InfilState& s = m.infil;
    FloodplainState& fp = m.floodplain;
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    if (fp.OVR_DEPTH.size() < cells || fp.OVR_SURFACE_AREA.size() < cells) return;
    if (s.INFIL_CUM.size() < cells) s.INFIL_CUM.assign(cells, 0.0);
    if (s.INFIL_CUM_VOLUME.size() < cells) s.INFIL_CUM_VOLUME.assign(cells, 0.0);
    if (s.INFIL_FP_STEP_LOSS.size() < cells) s.INFIL_FP_STEP_LOSS.assign(cells, 0.0);
    if (s.INFIL_STEP_LOSS.size() < cells) s.INFIL_STEP_LOSS.assign(cells, 0.0);

    floodplain::InfilView v;
    v.OVR_DEPTH = fp.OVR_DEPTH.span();
    v.OVR_WSE = fp.OVR_WSE.span();
    v.CELL_ELEV = m.grid.CELL_ELEV.span();
    v.OVR_SURFACE_AREA = fp.OVR_SURFACE_AREA.span();
    v.OVR_OUTFLOW_NODE = fp.OVR_OUTFLOW_NODE.span();
    v.OVR_NO_INFIL = s.OVR_NO_INFIL.span();
    v.INFIL_AREA = s.INFIL_AREA.span();
    v.INFIL_PERVIOUS_FRACTION = s.INFIL_PERVIOUS_FRACTION.span();
    v.INFIL_K = s.INFIL_K.span();
    v.INFIL_SUCTION = s.INFIL_SUCTION.span();
    v.INFIL_MOISTURE_DEFICIT = s.INFIL_MOISTURE_DEFICIT.span();
    v.SOIL_DEPTH = s.SOIL_DEPTH.span();
    v.INFIL_STOP = s.INFIL_STOP.span();
    v.INFIL_DEPTH = s.INFIL_DEPTH.span();
    v.INFIL_RAIN_CUM = s.INFIL_RAIN_CUM.span();
    v.INFIL_SCS_RATIO = s.INFIL_SCS_RATIO.span();
    v.RAIN_STEP_DEPTH = m.rain.RAIN_STEP_DEPTH.span();
    v.RAIN_STEP_DEPTH_IN = m.rain.RAIN_STEP_DEPTH_IN.span();
    v.RAINCELL_CUM_DEPTH = m.rain.RAINCELL_CUM_DEPTH.span();
    v.HORTON_F0 = s.HORTON_F0.span();
    v.HORTON_FC = s.HORTON_FC.span();
    v.HORTON_DECAY = s.HORTON_DECAY.span();
    v.HORTON_T0 = s.HORTON_T0.span();
    v.INFIL_CUM = s.INFIL_CUM.span();
    v.INFIL_CUM_VOLUME = s.INFIL_CUM_VOLUME.span();
    v.INFIL_FP_STEP_LOSS = s.INFIL_FP_STEP_LOSS.span();
    v.INFIL_STEP_LOSS = s.INFIL_STEP_LOSS.span();
    if (m.control.MUD == 1) {
        v.OVR_MUD_CV = m.sediment.OVR_MUD_CV.span();
        v.OVR_CV = m.sediment.OVR_CV.span();
        // Only the water of the mixture infiltrates: the depth is netted with the
        // cell's concentration at the start of the update.
        const std::size_t n = std::min(m.sediment.OVR_MUD_CV.size(), m.sediment.OVR_CV.size());
        std::copy_n(m.sediment.OVR_CV.data(), n, m.sediment.OVR_MUD_CV.data());
    }

    MultichannelState& mc = m.multchn;
    if (m.control.MULTCHN_SWITCH == 1 && mc.MULTCHN_FLAG.size() >= cells && mc.MULTCHN_DEPTH.size() >= cells &&
        mc.MULTCHN_SURFACE_AREA.size() >= cells) {
        ensure_at_least(mc.INFIL_CUM_MC, cells);
        ensure_at_least(mc.INFIL_CUM_VOLUME_MC, cells);
        ensure_at_least(mc.INFIL_STEP_LOSS_MC, cells);
        v.MULTCHN_FLAG = mc.MULTCHN_FLAG.span();
        v.MULTCHN_DEPTH = mc.MULTCHN_DEPTH.span();
        v.MULTCHN_SURFACE_AREA = mc.MULTCHN_SURFACE_AREA.span();
        v.INFIL_CUM_MC = mc.INFIL_CUM_MC.span();
        v.INFIL_CUM_VOLUME_MC = mc.INFIL_CUM_VOLUME_MC.span();
        v.INFIL_STEP_LOSS_MC = mc.INFIL_STEP_LOSS_MC.span();
    }

    floodplain::infiltrate_cells(v, floodplain::infil_params(m));
}

}  // namespace rivula

namespace rivula::floodplain {

namespace {

// Entry i of a per-cell table as a one-element view (empty where the table has none).
template <class T>
std::span<const T> one(const Table<T>& t, int i) {
    return t.holds(i) ? std::span<const T>(&t(i), 1) : std::span<const T>();
}

}  // namespace

double channel_bed_infiltration(const Model& m, int e, int c, double h) {
    const ChannelState& ch = m.channel;
    const InfilState& s = m.infil;
    // The bed conductivity, decaying towards its final value once the wetting
    // front reached its limit; no suction, the channels' own moisture deficit.
    double K = ch.INFIL_CHAN_K_INIT(e);
    if (ch.CHAN_KDECAY_FLAG.holds(e) && ch.CHAN_KDECAY_FLAG(e) == 1) {
        const auto kf = static_cast<double>(ch.CHAN_K_FINAL(e));
        K = (K - kf) * std::exp(-2e-5 * 3600.0 * (m.clock.TIME - ch.CHAN_KDECAY_TIME(e))) + kf;
    }
    const double suction = 0.0;
    const auto deficit = static_cast<double>(ch.CHAN_INFIL_DEFICIT);
    double F = ch.CHAN_INFIL_DEPTH_CUM(e);
    double scs_ratio_out = 0.0;
    double loss_out = 0.0;
    // One element's view: the Green-Ampt values of the bed, the SCS and Horton
    // values (methods 3 and 4) of the element's own grid element.
    InfilView v;
    v.INFIL_K = std::span<const double>(&K, 1);
    v.INFIL_SUCTION = std::span<const double>(&suction, 1);
    v.INFIL_MOISTURE_DEFICIT = std::span<const double>(&deficit, 1);
    v.INFIL_CUM = std::span<double>(&F, 1);
    v.INFIL_SCS_RATIO = std::span<double>(&scs_ratio_out, 1);
    v.INFIL_STEP_LOSS = std::span<double>(&loss_out, 1);
    v.INFIL_RAIN_CUM = one(s.INFIL_RAIN_CUM, c);
    v.RAIN_STEP_DEPTH = one(m.rain.RAIN_STEP_DEPTH, c);
    v.RAIN_STEP_DEPTH_IN = one(m.rain.RAIN_STEP_DEPTH_IN, c);
    v.RAINCELL_CUM_DEPTH = one(m.rain.RAINCELL_CUM_DEPTH, c);
    v.HORTON_F0 = one(s.HORTON_F0, c);
    v.HORTON_FC = one(s.HORTON_FC, c);
    v.HORTON_DECAY = one(s.HORTON_DECAY, c);
    v.HORTON_T0 = one(s.HORTON_T0, c);
    double h_used = 0.0;
    return INFILT(0, h, v, infil_params(m), h_used);
}

}  // namespace rivula::floodplain
