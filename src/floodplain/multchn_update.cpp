// Gully and gutter exchange with the floodplain, width revision, removal and
// avulsion (see multchn_update.h).
#include "floodplain/multchn_update.h"

#include <algorithm>
#include <cmath>

#include "floodplain/floodplain.h"
#include "floodplain/gutter_depth.h"
#include "floodplain/multchn_classing.h"
#include "model/multichannel_state.h"

namespace rivula::floodplain {

namespace {

constexpr int DIRECTIONS = 8;

constexpr double EXCHANGE_SLOPE_MIN = 0.00001;
constexpr double DEPTH_EXPONENT = 0.667;        // Manning's depth exponent as the exchange uses it
constexpr double GULLY_BANK_FACTOR = 1.8;       // both banks of a gully take water, with some loss
constexpr double GUTTER_SLOPE_LENGTH = 0.9;     // share of the cell size over which the head drops
constexpr double GUTTER_N_MIN = 0.05;           // roughness floor of the gutter exchange
constexpr double EXCHANGE_VOLUME_MIN = 0.001;   // ft3 or m3
constexpr double GUTTER_EMPTY_VOLUME = 0.000001;
constexpr double REMOVAL_AREA_SHARE = 0.05;     // a gully leaving this share of the cell or less is removed
constexpr double MUD_VOLUME_MIN = 0.0001;

// Avulsion limits, English (ft, cfs) and metric (m, m3/s).
constexpr float AVULSION_Q_MIN[2] = {1.0f, 0.03f};
constexpr float AVULSION_DEPTH_MIN[2] = {1.0f, 0.3f};
constexpr float AVULSION_WIDTH_MIN[2] = {3.0f, 1.0f};
constexpr double CANDIDATE_ELEV_START = 1000000.0;
constexpr double WET_DEPTH = 0.00001;
constexpr double AREA_LEFT_MIN = 0.1;            // share of the cell a wet candidate must keep
constexpr double CHANNEL_SIZE_MIN = 0.01;

template <class T>
T at_or(const Table<T>& t, long i, T fallback) {
    return t.holds(i) ? t(i) : fallback;
}

double depth_min_e(const Model& m) { return static_cast<double>(m.driver.HYDRAULIC_DEPTH_MIN) / 10.0; }

// The gully update after the exchange of the step, Q + into the gully. Returns
// true when the gully filled its cell and was removed.
bool gully_update(Model& m, int c, double q) {
    auto& fp = m.floodplain;
    auto& mc = m.multchn;
    const double dt = m.clock.DT;
    const double cs = m.grid.CELL_SIZE;
    const double A = fp.OVR_SURFACE_AREA(c);
    const double Ac = mc.MULTCHN_SURFACE_AREA(c);

    const double h = fp.OVR_DEPTH(c) - q * dt / A;
    mc.MULTCHN_OVERFLOW_FP_DEPTH(c) = h;
    if (h <= 0.0) {
        q = fp.OVR_DEPTH(c) * A / dt;  // the exchange takes exactly the floodplain water
        fp.OVR_DEPTH(c) = 0.0;
    } else {
        fp.OVR_DEPTH(c) = h;
    }
    mc.MULTCHN_OVERFLOW_Q(c) = q;
    const double d = mc.MULTCHN_DEPTH(c) + q * dt / Ac;
    const double bankfull = mc.MULTCHN_BANKFULL_DEPTH(c);
    const auto min_depth = static_cast<double>(m.driver.MULTCHN_MIN_DEPTH);
    if (d >= min_depth && d <= bankfull) {
        mc.MULTCHN_DEPTH(c) = d;
        return false;
    }

    const double Vc = d * Ac;
    const double Vf = A * fp.OVR_DEPTH(c);
    double W = mc.MULTCHN_WIDTH(c);
    const double W0 = mc.MULTCHN_ORIG_WIDTH(c);
    const double incr = mc.MULTCHN_WIDTH_INCR;
    // Narrows a gully whose depth fell below the least depth; false when it is
    // back at its starting width (then only the depth changes).
    auto narrow = [&]() {
        if (W > W0) {
            W -= incr / 2.0;
            return true;
        }
        mc.MULTCHN_DEPTH(c) = d;
        return false;
    };
    if (mc.AVULSION_SWITCH == 0) {
        if (d > bankfull) {
            W += incr;
        } else if (!narrow()) {
            return false;
        }
        mc.MULTCHN_MAX_WIDTH(c) = std::max(mc.MULTCHN_MAX_WIDTH(c), W);
    } else {
        const auto threshold = static_cast<double>(static_cast<float>(fp.CELL_TOL(c) + bankfull));
        if (d > threshold) {
            if (at_or(mc.MULTCHN_AVULSION_NODE, c, 0) == 1) {
                W += incr;
                mc.MULTCHN_BANKFULL_DEPTH(c) = static_cast<float>(bankfull + incr / 10.0);
            }
            if (d < min_depth && !narrow()) return false;
            mc.MULTCHN_MAX_WIDTH(c) = std::max(mc.MULTCHN_MAX_WIDTH(c), W);
            mc.MULTCHN_WIDTH(c) = W;
            NEWPATH(m, c);
        }
    }
    mc.MULTCHN_WIDTH(c) = W;

    // The cell's water spread over the revised areas.
    const double Ac_new = W * cs;
    mc.MULTCHN_SURFACE_AREA(c) = Ac_new;
    const double A0 = fp.OVR_SURFACE_AREA_ORIG(c);
    if (W >= cs || A0 - Ac_new <= REMOVAL_AREA_SHARE * A0) {
        mc.MULTCHN_FLAG(c) = MULTCHN_KIND_NONE;
        fp.OVR_SURFACE_AREA(c) = A0;
        forget_quiet_cell(fp, c);
        mc.MULTCHN_WIDTH(c) = 0.0;
        mc.MULTCHN_DEPTH(c) = 0.0;
        fp.OVR_DEPTH(c) = (Vf + Vc) / A0;
        if (fp.OVR_WSE.holds(c)) fp.OVR_WSE(c) = static_cast<float>(m.grid.CELL_ELEV(c) + fp.OVR_DEPTH(c));
        if (m.control.INFIL == 1 && mc.INFIL_CUM_VOLUME_MC.holds(c) && m.infil.INFIL_CUM_VOLUME.holds(c)) {
            m.infil.INFIL_CUM_VOLUME(c) += mc.INFIL_CUM_VOLUME_MC(c);
            mc.INFIL_CUM_VOLUME_MC(c) = 0.0;
        }
        if (m.control.MUD == 1 && fp.CELL_VOLUME.holds(c) && m.sediment.OVR_SED_VOLUME.holds(c) &&
            m.sediment.OVR_CV.holds(c)) {
            auto& sed = m.sediment;
            const double V = Vf + Vc;
            if (V <= MUD_VOLUME_MIN) {
                fp.CELL_VOLUME(c) = 0.0;
                sed.OVR_SED_VOLUME(c) = 0.0;
                sed.OVR_CV(c) = 0.0;
            } else {
                fp.CELL_VOLUME(c) = V;
                if (sed.OVR_SED_VOLUME(c) <= MUD_VOLUME_MIN) {
                    sed.OVR_SED_VOLUME(c) = 0.0;
                    sed.OVR_CV(c) = 0.0;
                } else {
                    sed.OVR_CV(c) = sed.OVR_SED_VOLUME(c) / V;
                    if (sed.OVR_CV(c) > 1.0) {
                        sed.OVR_SED_VOLUME(c) = 0.0;
                        sed.OVR_CV(c) = 0.0;
                    }
                }
            }
        }
        return true;
    }
    fp.OVR_SURFACE_AREA(c) = A0 - Ac_new;
    forget_quiet_cell(fp, c);
    fp.OVR_DEPTH(c) = Vf / (A0 - Ac_new);
    mc.MULTCHN_DEPTH(c) = std::max(0.0, Vc / Ac_new);
    return false;
}

// The gutter update after the exchange of the step, Q + into the gutter. The
// floodplain water is drawn down over the area its depth is stored over, so
// that the volume leaving the floodplain is the volume entering the gutter.
void gutter_update(Model& m, int c, double q) {
    auto& fp = m.floodplain;
    auto& mc = m.multchn;
    const double dt = m.clock.DT;
    const double e = depth_min_e(m);
    const double A = fp.OVR_SURFACE_AREA(c);
    const double h = fp.OVR_DEPTH(c) - q * dt / A;
    mc.MULTCHN_OVERFLOW_FP_DEPTH(c) = h;
    if (h <= 0.0) {
        q = A * (fp.OVR_DEPTH(c) - e) / dt;  // the strip keeps a film of water
        fp.OVR_DEPTH(c) = e;
    } else {
        fp.OVR_DEPTH(c) = h;
    }
    mc.MULTCHN_OVERFLOW_Q(c) = q;
    const double V = mc.MULTCHN_GUTTER_VOLUME(c) + q * dt;
    if (V < GUTTER_EMPTY_VOLUME) {
        // An empty gutter hands what is left (or owes) to the floodplain.
        fp.OVR_DEPTH(c) += V / A;
        mc.MULTCHN_GUTTER_VOLUME(c) = 0.0;
        mc.MULTCHN_DEPTH(c) = 0.0;
        return;
    }
    mc.MULTCHN_GUTTER_VOLUME(c) = V;
    mc.MULTCHN_DEPTH(c) = gutter_depth_from_volume(V, m.grid.CELL_SIZE, mc.GUTTER_SLOPE(c), mc.GUTTER_FULL_DEPTH(c),
                                                   mc.MULTCHN_WIDTH(c));
}

// The inputs of the gutter exchange; false when there is none this step.
bool gutter_exchange_inputs(Model& m, int c) {
    auto& fp = m.floodplain;
    auto& mc = m.multchn;
    const double e = depth_min_e(m);
    const double cs = m.grid.CELL_SIZE;
    const double H = mc.MULTCHN_DEPTH(c) - fp.OVR_DEPTH(c) - mc.MULTCHN_BANKFULL_DEPTH(c);
    double volume = 0.0;
    const bool below_curb = mc.MULTCHN_DEPTH(c) < mc.MULTCHN_BANKFULL_DEPTH(c) && fp.OVR_DEPTH(c) <= e;
    if (!below_curb && std::fabs(H) > e) {
        volume = H <= 0.0 ? cs * static_cast<double>(mc.GUTTER_STRIP_WIDTH) * (std::fabs(H) - e)
                          : cs * mc.MULTCHN_WIDTH(c) * (H - e);
    }
    if (!(volume >= EXCHANGE_VOLUME_MIN)) {
        mc.MULTCHN_OVERFLOW_DEPTH(c) = 0.0;
        mc.MULTCHN_OVERFLOW_VOLUME(c) = 0.0;
        return false;
    }
    mc.MULTCHN_OVERFLOW_DEPTH(c) = H;
    mc.MULTCHN_OVERFLOW_VOLUME(c) = volume;
    return true;
}

}  // namespace

GullyExchange gully_exchange(double surface_drop_sum, int neighbours, double cell_size, double depth,
                             double manning_n, double manning_const, int gullies) {
    GullyExchange x;
    if (neighbours <= 0 || !(cell_size > 0.0)) return x;
    x.slope = surface_drop_sum / (neighbours * cell_size);
    const double n = std::fabs(manning_n);
    if (x.slope < EXCHANGE_SLOPE_MIN || !(n > 0.0) || !(depth > 0.0)) return x;
    x.velocity = manning_const / n * std::sqrt(x.slope) * std::pow(depth, DEPTH_EXPONENT);
    x.q = gullies * GULLY_BANK_FACTOR * x.velocity * depth * cell_size;
    return x;
}

GutterExchange gutter_exchange(double head, double cell_size, double grid_n, double q_max, double manning_const,
                               double depth_min) {
    GutterExchange x;
    if (!(cell_size > 0.0)) return x;
    const double n = std::max(GUTTER_N_MIN, std::fabs(grid_n));
    x.slope = head / (GUTTER_SLOPE_LENGTH * cell_size);
    if (x.slope < 0.0) {
        const double d = std::fabs(head);
        if (d <= depth_min) return x;
        x.velocity = manning_const / n * std::sqrt(std::fabs(x.slope)) * std::pow(d, DEPTH_EXPONENT);
        x.q = std::min(cell_size * x.velocity * d, q_max);
    } else {
        x.velocity = manning_const / n * std::sqrt(x.slope) * std::pow(head, DEPTH_EXPONENT);
        x.q = -std::min(cell_size * x.velocity * head, q_max);
    }
    return x;
}

void OVERFLO(Model& m, int c) {
    auto& mc = m.multchn;
    const auto& fp = m.floodplain;
    const auto& g = m.grid;
    const int kind = mc.MULTCHN_FLAG(c);
    double q = 0.0;
    double slope = 0.0;
    double velocity = 0.0;
    if (kind == MULTCHN_KIND_GULLY) {
        const double own = g.CELL_ELEV(c) + mc.MULTCHN_OVERFLOW_DEPTH(c);
        double sum = 0.0;
        int k = 0;
        for (int d = 1; d <= DIRECTIONS; ++d) {
            const int nb = g.NEIGHBOR(c, d);
            if (nb == 0) continue;
            ++k;
            sum += std::fabs(own - g.CELL_ELEV(nb) - fp.OVR_DEPTH(nb));
        }
        const GullyExchange x = gully_exchange(sum, k, g.CELL_SIZE, mc.MULTCHN_OVERFLOW_DEPTH(c), fp.OVR_MANNING_N(c),
                                               m.units.MANNING_CONST, at_or(mc.MULTCHN_NUMBER, c, 1));
        q = x.q;
        slope = x.slope;
        velocity = x.velocity;
    } else if (kind == MULTCHN_KIND_GUTTER) {
        const GutterExchange x =
            gutter_exchange(mc.MULTCHN_OVERFLOW_DEPTH(c), g.CELL_SIZE, at_or(fp.MULTCHN_OVERFLOW_N, c, 0.0f),
                            mc.MULTCHN_OVERFLOW_VOLUME(c) / m.clock.DT, m.units.MANNING_CONST, depth_min_e(m));
        q = x.q;
        slope = x.slope;
        velocity = x.velocity;
    }
    mc.MULTCHN_OVERFLOW_Q(c) = q;
    mc.MULTCHN_OVERFLOW_SLOPE(c) = slope;
    mc.MULTCHN_OVERFLOW_VELOCITY(c) = velocity;
}

void NEWPATH(Model& m, int c) {
    auto& mc = m.multchn;
    auto& fp = m.floodplain;
    const auto& g = m.grid;
    const int units = m.units.metric() ? 1 : 0;
    if (mc.MULTCHN_FIRST_AVULSION == 1 && mc.MULTCHN_SOURCE(c) == 1 && mc.MULTCHN_BRANCH_CELL(c) != 1) return;

    int lower_gullies = 0;
    for (int d = 1; d <= DIRECTIONS; ++d) {
        const int nb = g.NEIGHBOR(c, d);
        if (nb != 0 && mc.MULTCHN_FLAG(nb) == MULTCHN_KIND_GULLY && g.CELL_ELEV(nb) < g.CELL_ELEV(c)) ++lower_gullies;
    }
    // The largest outflow through a side that qualifies.
    int out_dir = 0;
    float q_max = 0.0f;
    for (int d = 1; d <= DIRECTIONS; ++d) {
        const int nb = g.NEIGHBOR(c, d);
        if (nb == 0 || !(fp.OVR_Q_DIR(c, d) < 0.0)) continue;
        if (lower_gullies >= 1 && !(mc.MULTCHN_FLAG(nb) == MULTCHN_KIND_NONE && g.CELL_ELEV(nb) < g.CELL_ELEV(c))) continue;
        const auto q = static_cast<float>(std::fabs(fp.OVR_Q_DIR(c, d)));
        if (q > q_max) {
            q_max = q;
            out_dir = d;
        }
    }
    const bool branch = lower_gullies == 0 || mc.MULTCHN_FIRST_AVULSION == 1;
    if (out_dir == 0 || q_max < AVULSION_Q_MIN[units]) return;

    int current = c;
    int candidate = 0;
    for (;;) {
        int counted = 0;
        int found = 0;
        double lowest = CANDIDATE_ELEV_START;
        for (int d = 1; d <= DIRECTIONS; ++d) {
            const int nb = g.NEIGHBOR(c, d);
            if (nb == 0 || mc.MULTCHN_SOURCE(nb) == 1) continue;
            if (mc.MULTCHN_FLAG(nb) == MULTCHN_KIND_GULLY) {
                if (g.CELL_ELEV(nb) < g.CELL_ELEV(c) && ++counted == 2) return;
                continue;
            }
            if (g.CELL_ELEV(nb) < lowest) {
                lowest = g.CELL_ELEV(nb);
                found = nb;
            }
        }
        if (found == 0 && candidate == 0) return;
        if (found != 0) candidate = found;
        const int n = candidate;
        if (at_or(fp.OVR_OUTFLOW_NODE, n, 0) == 1) {
            mc.MULTCHN_AVULSION_NODE(n) = 1;
            return;
        }
        // A candidate that cannot take a gully (already a channel cell or a
        // node) ends the call, so that no cell is chosen twice.
        if (n == current || mc.MULTCHN_AVULSION_NODE(n) == 1 || mc.MULTCHN_FLAG(n) != MULTCHN_KIND_NONE) return;

        float D = mc.AVULSION_DEPTH_COEF * std::pow(q_max, mc.AVULSION_DEPTH_EXP);
        if (D < AVULSION_DEPTH_MIN[units]) return;
        const float Wr = mc.AVULSION_WIDTH_COEF * std::pow(q_max, mc.AVULSION_WIDTH_EXP);
        float W = Wr;
        const double vd = fp.OVR_V_DIR(c, out_dir) * static_cast<double>(D);
        if (std::fabs(vd) > CHANNEL_SIZE_MIN) {
            const auto Wc = static_cast<float>(static_cast<double>(q_max) / std::fabs(vd));
            if (Wc > CHANNEL_SIZE_MIN) W = std::min(Wc, Wr);
        }
        if (W < AVULSION_WIDTH_MIN[units]) return;
        if (W > mc.MULTCHN_WIDTH(c) && mc.MULTCHN_WIDTH(c) > CHANNEL_SIZE_MIN) W = static_cast<float>(mc.MULTCHN_WIDTH(c));
        if (D > mc.MULTCHN_BANKFULL_DEPTH(c) && mc.MULTCHN_BANKFULL_DEPTH(c) > CHANNEL_SIZE_MIN)
            D = static_cast<float>(mc.MULTCHN_BANKFULL_DEPTH(c));

        const double cs = g.CELL_SIZE;
        const double area = static_cast<double>(W) * cs;
        if (fp.OVR_DEPTH(n) > WET_DEPTH) {
            // A wet cell gives its gully the plan area; the gully starts full to
            // the floodplain depth, so the cell keeps its water.
            const double left = fp.OVR_SURFACE_AREA(n) - area;
            if (left / (cs * cs) <= AREA_LEFT_MIN) return;
            mc.MULTCHN_DEPTH(n) = fp.OVR_DEPTH(n);
            fp.OVR_SURFACE_AREA(n) = left;
            forget_quiet_cell(fp, n);
        }
        mc.MULTCHN_BANKFULL_DEPTH(n) = D;
        mc.MULTCHN_WIDTH(n) = W;
        mc.MULTCHN_ORIG_WIDTH(n) = W;
        mc.MULTCHN_N(n) = mc.MULTCHN_N_DEFAULT;
        mc.MULTCHN_SURFACE_AREA(n) = area;
        ++mc.MULTCHN_COUNT;
        mc.MULTCHN_FLAG(n) = MULTCHN_KIND_GULLY;
        mc.MULTCHN_NEW_CELL(n) = 1;
        mc.MULTCHN_AVULSION_NODE(c) = 1;
        if (branch) {
            mc.MULTCHN_BRANCH_CELL(c) = 1;
        } else {
            mc.MULTCHN_FIRST_AVULSION = 1;
        }
        current = n;
    }
}

void MULTCHN_UPDATE(Model& m) {
    auto& fp = m.floodplain;
    auto& mc = m.multchn;
    if (mc.MULTCHN_FLAG.empty()) return;
    const double e = depth_min_e(m);
    const int gullies_before = mc.MULTCHN_COUNT;
    bool removed = false;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        if (at_or(fp.OVR_OUTFLOW_NODE, c, 0) == 1 || !(fp.OVR_SURFACE_AREA(c) > 0.0)) continue;
        switch (mc.MULTCHN_FLAG(c)) {
            case MULTCHN_KIND_GULLY:
                mc.MULTCHN_OVERFLOW_Q(c) = 0.0;
                mc.MULTCHN_OVERFLOW_DEPTH(c) = fp.OVR_DEPTH(c);
                // A gully without plan area takes no water.
                if (fp.OVR_DEPTH(c) <= e || !(mc.MULTCHN_SURFACE_AREA(c) > 0.0)) break;
                OVERFLO(m, c);
                removed = gully_update(m, c, mc.MULTCHN_OVERFLOW_Q(c)) || removed;
                break;
            case MULTCHN_KIND_GUTTER:
                if (!gutter_exchange_inputs(m, c)) break;
                OVERFLO(m, c);
                gutter_update(m, c, mc.MULTCHN_OVERFLOW_Q(c));
                break;
            default:
                mc.MULTCHN_OVERFLOW_DEPTH(c) = 0.0;
                break;
        }
    }
    // A gully cut by an avulsion or removed changes the path of its interfaces.
    if (removed || mc.MULTCHN_COUNT != gullies_before) reclass_multchn_interfaces(m);
}

}  // namespace rivula::floodplain
