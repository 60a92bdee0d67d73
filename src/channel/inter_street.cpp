// The street-floodplain exchange of an accepted step. A street is a
// rectangular channel whose bank is the top of its curb and whose one exchange
// position is its own cell: street water above the curb spills onto the cell,
// floodplain water standing higher than the street drains back into it, by
// Manning's formula over the street's flow width along the slope between the
// two water surfaces. Each exchange is limited so that the surfaces do not
// cross and neither side gives more water than it holds; the cell gains
// exactly what the street loses and the other way round.
#include <algorithm>
#include <cmath>

#include "channel/street.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

constexpr float SURFACE_TOLERANCE = 0.01f;  // ft or m: surfaces this close exchange nothing
constexpr double SLOPE_MIN = 1e-5;
constexpr double VOLUME_MIN = 1e-5;         // ft3 or m3
constexpr double EXCHANGE_N_MIN = 0.065;
constexpr double MANNING_EXP = 0.667;
constexpr double FLOW_LENGTH_SHARE = 0.25;  // flow length = this x cell area / flow width
// Shallow floodplain n: English (metric) depth limits and the span of the blend.
constexpr double SHALLOW_FT = 0.2, MIDDLE_FT = 0.5, SPAN_FT = 0.3;
constexpr double SHALLOW_M = 0.06, MIDDLE_M = 0.15, SPAN_M = 0.09;

// Flow width of street element s: half a cell side per main direction, half a
// diagonal per diagonal direction, each term in single precision.
double flow_width(const StreetState& st, int s, float cell_size) {
    double w = 0.0;
    for (int k = 1; k <= 8; ++k) {
        if (st.STR_DIR_FLAG(s, k) != 1) continue;
        w += static_cast<double>(k <= 4 ? 0.5f * cell_size : 0.707f * cell_size);
    }
    return w;
}

// Exchange n of cell c at floodplain depth h.
double exchange_n(const FloodplainState& fp, int c, double h, bool metric) {
    const double n_cell = std::abs(fp.OVR_MANNING_N(c));
    double n = n_cell;
    if (fp.OVR_SHALLOWN.holds(c)) {
        const double ns = fp.OVR_SHALLOWN(c);
        const double shallow = metric ? SHALLOW_M : SHALLOW_FT;
        const double middle = metric ? MIDDLE_M : MIDDLE_FT;
        const double span = metric ? SPAN_M : SPAN_FT;
        if (h < shallow) {
            n = 0.5 * ns;
        } else if (h < middle) {
            n = ns - (h - shallow) * 0.5 * ns / span;
        }
    }
    return std::max({n, n_cell, EXCHANGE_N_MIN});
}

// Volume that brings two surfaces x apart level over the areas af and ac.
double equalising_volume(double x, double af, double ac) { return x * af * ac / (ac + af); }

// The exchange of street element s with its cell c.
void exchange(Model& m, int s, int c) {
    StreetState& st = m.street;
    FloodplainState& fp = m.floodplain;
    const bool metric = m.units.metric();
    const double depth_min = m.driver.HYDRAULIC_DEPTH_MIN;

    const double bed = st.STR_ELEV(s);
    const double d = st.STR_DEPTH(s);
    const double curb = st.STR_CURB_HEIGHT(s);
    const double ac = st.STR_SURFACE_AREA(s);
    const auto storage = static_cast<float>(curb - d > 0.0 ? (curb - d) * ac : 0.0);
    const double wf = flow_width(st, s, m.grid.CELL_SIZE);
    const auto bank = static_cast<double>(static_cast<float>(st.STR_ELEV(s) + st.STR_CURB_HEIGHT(s)));

    const double af = fp.OVR_SURFACE_AREA(c);
    const double h = fp.OVR_DEPTH(c);
    if (af <= 0.0 || ac <= 0.0 || wf <= 0.0) return;
    const double n = exchange_n(fp, c, h, metric);

    const double hf = h + m.grid.CELL_ELEV(c);
    const double hs = bed + d;
    if (std::abs(hf - hs) <= static_cast<double>(SURFACE_TOLERANCE)) return;
    if (hf > hs && h <= depth_min) return;
    const double R = std::max(bank, hs);
    const auto head = static_cast<float>(hf - R);
    const double slope = static_cast<double>(head) / (FLOW_LENGTH_SHARE * af / wf);
    if (std::abs(slope) < SLOPE_MIN) return;
    if (hs > hf && bank >= hs) return;

    double y = 0.0;
    if (slope < 0.0 && d > depth_min) y = R - hf;
    if (slope > 0.0 && h > depth_min) y = std::min(hf - R, h);
    if (!(y > 0.0)) return;
    const double C = metric ? 1.0 : 1.486;
    const double V = (C / n) * std::pow(y, MANNING_EXP) * std::sqrt(std::abs(slope));
    double v = std::abs(V * wf * y) * m.clock.DT;
    if (v <= VOLUME_MIN) return;

    double B = 0.0;
    if (hs <= hf) {
        // Return flow into the street: up to its curb storage, then to level surfaces.
        if (bank <= hs) {
            v = std::min(v, equalising_volume(hf - hs, af, ac));
        } else if (v > static_cast<double>(storage)) {
            v = std::min(v, static_cast<double>(storage) + equalising_volume(hf - hs, af, ac));
        }
        double h_new = h - v / af;
        if (h_new <= 0.0) {
            v = af * h;
            h_new = 0.0;
        }
        fp.OVR_DEPTH(c) = h_new;
        B += v;
    } else if (d > 0.0) {
        // Overbank flow onto the cell: never more than the street holds.
        v = std::min({v, equalising_volume(hs - hf, af, ac), d * ac + B});
        if (!(v > 0.0)) return;
        fp.OVR_DEPTH(c) += v / af;
        B -= v;
    }

    if (std::abs(B) > VOLUME_MIN) {
        st.STR_DEPTH(s) = std::max(0.0, st.STR_DEPTH(s) + B / ac);
        fp.OVR_DEPTH(c) = std::max(0.0, fp.OVR_DEPTH(c));
    }
}

}  // namespace

void INTER_STREET(Model& m) {
    if (m.grid.GRID_ELEMENT_COUNT < 1) return;
    StreetState& st = m.street;
    const FloodplainState& fp = m.floodplain;
    for (const int c : st.STR_CELLS_ASCENDING) {
        const int s = st.STR_ELEMENT_OF_CELL(c);
        if (s == 0) continue;
        if (fp.OVR_OUTFLOW_NODE.holds(c) && fp.OVR_OUTFLOW_NODE(c) == 1) continue;
        exchange(m, s, c);
    }
}

}  // namespace rivula::channel
