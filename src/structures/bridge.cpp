// BRIDGE: the discharge a bridge passes from its inflow to its outflow node in
// one step.
//
// - Free-surface flow (headwater at or below the low chord): the
//   width-contraction equation Q = sqrt(2g) C Ac sqrt(dh / alpha), with
//   alpha = 1 - C^2 (Ac/Au)^2 + 2 g C (Ac/Kc)^2 (L + La Kc/Ku): the approach
//   velocity head raises the discharge, the friction through the opening and
//   along the approach lowers it. C is the product of the base coefficient and
//   its adjustment factors (BRIDGE_CPRIME) or the coefficient given.
// - Pressure flow (headwater above the low chord): the smaller of an orifice
//   discharge under the head above the low chord and a second pressure
//   discharge, by the ratio of the depth at the bridge to the opening height.
// - Deck overflow (headwater above the deck): a weir over the deck is added.
// Every discharge is capped by the water the upstream node can give in the
// step (its inflow and what it holds). A tailwater at or above the headwater
// passes no water in any regime; a bridge allowed to flow both ways is worked
// out with its nodes exchanged for the flow back (the outflow node upstream:
// its roughness on the approach, its inflow and water as the cap).
//
// The Froude number is the section Froude number at the bridge,
// |Q| / (Ac sqrt(g Ac / T)); the conveyances carry the Manning constant of the
// unit system; the pier area ratio is the pier area under water at the bridge
// over the section area. All three are independent of the unit system and of
// the elevation datum.
#include <algorithm>
#include <cmath>

#include "common/record_checks.h"
#include "structures/bridge.h"
#include "structures/bridge_inflow.h"
#include "structures/hydrst.h"

namespace rivula::structures {

namespace {

const records::Layout& negative_depth_layout() {
    static const records::Layout l(
        R"(( / / 2X "RUNTIME ERROR:  BRIDGE CROSS SECTION" I7 2X "THALWEG ELEVATION SHOULD BE EQUAL TO THE NEXT DOWNSTREAM CHANNEL CROSS SECTION OR FLOODPLAIN ELEMENT" ))");
    return l;
}

void reset_results(BridgeState& br, int b) {
    br.BRIDGE_UP_AREA(b) = br.BRIDGE_UP_WP(b) = br.BRIDGE_UP_TOPWIDTH(b) = 0.0;
    br.BRIDGE_Q_FREE(b) = br.BRIDGE_Q_PRESSURE(b) = br.BRIDGE_Q_ORIFICE(b) = 0.0;
    br.BRIDGE_Q_DECK_WEIR(b) = br.BRIDGE_Q_OVERFLOW(b) = 0.0;
    br.BRIDGE_COEF_BASELINE(b) = br.BRIDGE_COEF_OVERALL(b) = br.BRIDGE_COEF_WINGWALL(b) = 1.0;
    br.BRIDGE_COEF_FLOW_ANGLE(b) = br.BRIDGE_COEF_ABUT_DEPTH(b) = br.BRIDGE_COEF_ABUT_SLOPE(b) = 1.0;
    br.BRIDGE_COEF_PIER(b) = 1.0;
    br.BRIDGE_COEF_FROUDE(b) = 1.5;
}

// Manning n of the upstream node (the inflow node, or the outflow node for the
// flow back): its channel element's or its cell's.
double upstream_node_manning(const Model& m, int structure, bool reverse, double fallback) {
    const int node = reverse ? m.structures.HYDSTR_OUTFLOW_NODE(structure) : m.structures.HYDSTR_INFLOW_NODE(structure);
    const int kind = m.structures.IFPORCHAN.holds(structure) ? m.structures.IFPORCHAN(structure) : 0;
    const bool channel = reverse ? outflow_node_in_channel(kind) : inflow_node_in_channel(kind);
    if (channel) {
        const auto& ch = m.channel;
        if (ch.CHAN_ELEMENT_OF_CELL.holds(node)) {
            const int e = ch.CHAN_ELEMENT_OF_CELL(node);
            if (ch.CHAN_MANNING_N.holds(e)) return ch.CHAN_MANNING_N(e);
        }
        return fallback;
    }
    if (m.floodplain.OVR_MANNING_N.holds(node)) return m.floodplain.OVR_MANNING_N(node);
    return fallback;
}

// Roughness raised at shallow depth (between 0.5 and 3 ft).
double shallow_roughness(double n, double y, double full_depth, double u) {
    if (y > 0.5 * u && y < 3.0 * u && full_depth > 0.0) return std::max(n, 1.5 * n * std::exp(-0.4 * y / full_depth));
    return n;
}

double conveyance(double k, double area, double wp, double n) {
    return k / n * area * std::pow(area / wp, 0.667);
}

}  // namespace

BridgeFlow BRIDGE(Model& m, int structure, float q, float r, double yu, double& yt, bool reverse) {
    BridgeFlow out;
    BridgeState& br = m.bridge;
    if (!m.structures.HYDSTR_BRIDGE_NO.holds(structure)) return out;
    const int b = m.structures.HYDSTR_BRIDGE_NO(structure);
    if (b < 1 || !br.BRIDGE_HYDSTR_NO.holds(b)) return out;
    reset_results(br, b);
    const double hmin = m.driver.HYDRAULIC_DEPTH_MIN;
    const double g = m.units.GRAVITY;
    const double s2g = br.BRIDGE_SQRT_2G;
    const double u = m.units.metric() ? 0.3048 : 1.0;
    const double lc = br.BRIDGE_LOW_CHORD_ELEV(b);
    const float L = br.BRIDGE_LENGTH(b);
    const float La = br.BRIDGE_APPROACH_LENGTH(b);
    const double zc = br.BRIDGE_CN_THALWEG_ELEV(b);
    const double inflow = bridge_inflow_cap(m, structure, reverse);

    // Water surface at the bridge: the fall shared along the approach reach.
    const float fall = La > 0.0f ? (q - r) * L / La : 0.0f;
    const double Yb = static_cast<double>(r) + fall - zc;

    // The tailwater is no deeper than the water at the bridge.
    if (yt > Yb) yt = Yb;
    if (Yb < 0.0 && m.input.check.is_open()) m.input.check.write(negative_depth_layout(), {int_value(b)});
    if (yt < 0.0) yt = 0.0;

    double dh = std::min(Yb, static_cast<double>(fall));
    if (dh <= 0.0 && q > lc) dh = q - lc;
    if (dh <= 0.0) dh = 0.01;

    // Abutment depth ratio from the tailwater above the abutments.
    double abut_ratio = 0.2;
    const float e1 = br.BRIDGE_ABUT_ELEV1(b);
    const float e2 = br.BRIDGE_ABUT_ELEV2(b);
    const float width = br.BRIDGE_OPENING_WIDTH(b);
    if (e1 > 0.01f && e2 > 0.01f && r > e1 && r > e2 && width > 0.0f) {
        abut_ratio = static_cast<double>(r) / width - (static_cast<double>(e1) + e2) / (2.0 * width);
        if (abut_ratio < 0.0) abut_ratio = 0.2;
    }

    // Roughness of the approach and of the bridge section, raised at shallow depth.
    const double Y = yt < hmin ? yu : Yb;
    const double full_cn = br.BRIDGE_CN_FULL_DEPTH(b);
    const double nc = shallow_roughness(br.BRIDGE_MANNING_N(b), Y, full_cn, u);
    const double nu = shallow_roughness(upstream_node_manning(m, structure, reverse, br.BRIDGE_MANNING_N(b)), Y, full_cn, u);

    double Au = 0.0, Pu = 0.0;
    if (yu > hmin) {
        const double top = br.BRIDGE_UP_THALWEG_ELEV(b) + br.BRIDGE_UP_FULL_DEPTH(b);
        const BridgeSection s = BRIDGE_XSECALC(br, b, yu, top, top);
        Au = br.BRIDGE_UP_AREA(b) = s.area;
        Pu = br.BRIDGE_UP_WP(b) = s.wp;
        br.BRIDGE_UP_TOPWIDTH(b) = s.topwidth;
    }

    if (lc >= q) {
        // ---- free-surface flow through the opening
        CprimeInputs in;
        in.abut_ratio = abut_ratio;
        in.shallow = Yb <= hmin;
        double Ac = 0.0, Kc = 0.0, Ku = 0.0;
        const double k = br.BRIDGE_MANNING_CONST;
        bool flowing = false;
        if (Yb > hmin) {
            const double top = zc + full_cn;
            const BridgeSection s = BRIDGE_XSECALCB(br, b, Yb, top, top);
            Ac = br.BRIDGE_CN_AREA(b) = s.area;
            br.BRIDGE_CN_WP(b) = s.wp;
            br.BRIDGE_CN_TOPWIDTH(b) = s.topwidth;
            const double q_prev = std::fabs(m.structures.HYDSTR_BRIDGE_Q_PREV.holds(structure)
                                                ? m.structures.HYDSTR_BRIDGE_Q_PREV(structure)
                                                : 0.0);
            in.F = (Ac > 0.0 && s.topwidth > 0.0) ? q_prev / (Ac * std::sqrt(g * Ac / s.topwidth)) : 0.0;
            // No approach flow area: no free-surface flow through the bridge.
            flowing = Au > 0.0 && Pu > 0.0 && Ac > 0.0 && s.wp > 0.0 && nu > 0.0 && nc > 0.0;
            if (flowing) {
                Ku = conveyance(k, Au, Pu, nu);
                Kc = conveyance(k, Ac, s.wp, nc);
                in.M = Kc / Ku;
            }
        } else if (br.BRIDGE_UP_FULL_TOPWIDTH(b) > 0.0) {
            in.M = br.BRIDGE_CN_FULL_TOPWIDTH(b) / br.BRIDGE_UP_FULL_TOPWIDTH(b);
        }
        if (br.BRIDGE_USER_COEF(b) > 0.01f) {
            br.BRIDGE_COEF_OVERALL(b) = br.BRIDGE_USER_COEF(b);
        } else {
            const int type = br.BRIDGE_TYPE(b);
            const float fdh = static_cast<float>(dh);
            if (type == 4) in.x = fdh / L;
            if (type == 5) in.x = 2.0f * fdh / L;
            if (Yb > hmin && Ac > 0.0) {
                in.j = static_cast<float>(std::min(0.2, br.BRIDGE_PIER_WIDTH(b) * Yb / Ac));
            }
            BRIDGE_CPRIME(br, b, in);
            br.BRIDGE_COEF_OVERALL(b) = br.BRIDGE_COEF_BASELINE(b) * br.BRIDGE_COEF_FROUDE(b) *
                                        br.BRIDGE_COEF_WINGWALL(b) * br.BRIDGE_COEF_FLOW_ANGLE(b) *
                                        br.BRIDGE_COEF_ABUT_SLOPE(b) * br.BRIDGE_COEF_ABUT_DEPTH(b) *
                                        br.BRIDGE_COEF_PIER(b);
        }
        const double C = std::min(1.0, br.BRIDGE_COEF_OVERALL(b));
        br.BRIDGE_COEF_OVERALL(b) = C;
        // Free-surface flow needs a fall: with the tailwater at or above the
        // headwater the head would be the 0.01 fallback and the bridge would
        // keep moving water into the higher pool.
        double Q = 0.0;
        if (flowing && fall > 0.0f) {
            const double ratio = Ac / Au;
            const double fr = Ac / Kc;
            const double alpha = 1.0 - C * C * ratio * ratio + 2.0 * g * C * fr * fr * (L + La * Kc / Ku);
            Q = alpha > 0.0 ? s2g * C * Ac * std::sqrt(dh / alpha) : inflow;
            Q = std::min(Q, inflow);
        }
        br.BRIDGE_Q_FREE(b) = Q;
        out.discharge = Q;
        return out;
    }

    // ---- pressure flow under the low chord
    // Pressure and deck flow need a fall as well: with the tailwater at or
    // above the headwater the head above the low chord would still push water
    // into the higher pool.
    if (!(fall > 0.0f)) return out;
    const double lc_depth = br.BRIDGE_LC_FULL_DEPTH(b);
    const double Z = lc_depth > 0.0 ? Yb / lc_depth : -1.0;
    const double hd = q - lc;
    const double a_lc = br.BRIDGE_LC_FULL_AREA(b);
    double Qo = 0.0, Q2 = 0.0;
    if (Z >= 0.0) {  // a negative depth at the bridge passes no pressure flow
        const double cp = 0.3411 * br.BRIDGE_PRESSURE_FACTOR(b) * std::pow(Z, 0.9306);
        if (hd > hmin) Qo = s2g * cp * a_lc * std::sqrt(hd);
        const double c2 = Z > 5.0 ? 0.61 : std::min(0.8, 0.8 * br.BRIDGE_PRESSURE_FACTOR2(b) * std::pow(Z, -0.184));
        Q2 = s2g * c2 * a_lc * std::sqrt(std::min(dh, hd));
    }
    br.BRIDGE_Q_ORIFICE(b) = Qo;
    double Q = 0.0, R = Q2;
    if (Z > 1.125) {
        Q = Q2;
        R = Q2;
    } else if (Q2 >= 0.01 && Qo >= 0.01) {
        Q = std::min(Q2, Qo);
        R = Qo - Q < 0.01 ? Qo : Q2;
    }
    if (Q > inflow) Q = R = inflow;
    br.BRIDGE_Q_PRESSURE(b) = R;

    // ---- weir flow over the deck
    if (q > br.BRIDGE_DECK_ELEV(b)) {
        const double qw = static_cast<double>(br.BRIDGE_DECK_WEIR_COEF(b)) * br.BRIDGE_DECK_WEIR_LENGTH(b) *
                          std::pow(dh, 1.5);
        br.BRIDGE_Q_DECK_WEIR(b) = qw;
        Q = std::min(R + qw, inflow);
        br.BRIDGE_Q_OVERFLOW(b) = Q;
    }
    out.discharge = Q;
    return out;
}

}  // namespace rivula::structures
