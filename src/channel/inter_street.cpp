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

#include "channel/exchange_positions.h"
#include "channel/street.h"
#include "model/model.h"
#include "sediment/exchange_sediment.h"

namespace rivula::channel {

namespace {

constexpr double FLOW_LENGTH_SHARE = 0.25;  // flow length = this x cell area / flow width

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

// The water of the exchange: return flow into the street or overbank flow onto
// the cell. In mudflow runs (mud) the water carries concentration conc of the
// side it leaves, and its sediment moves with it.
void move_street_water(Model& m, int s, int c, const FloodplainSide& side, double hf, double hs, double bank,
                       float storage, double wf, double y, const ExchangeFlow& flow, bool mud, double conc) {
    StreetState& st = m.street;
    FloodplainState& fp = m.floodplain;
    const double af = side.area;
    const double ac = st.STR_SURFACE_AREA(s);
    const double d = st.STR_DEPTH(s);
    double v = std::abs(flow.velocity * wf * y) * m.clock.DT;
    if (v <= EXCHANGE_VOLUME_MIN) return;

    double B = 0.0;
    if (hs <= hf) {
        // Return flow into the street: up to its curb storage, then to level surfaces.
        v = limit_return_volume(v, hf, hs, bank, static_cast<double>(storage), af, ac);
        const double taken = draw_from_floodplain(m, c, side, v);
        B += taken;
        if (mud && taken > EXCHANGE_VOLUME_MIN) {
            const double held = m.sediment.OVR_SED_VOLUME(c);
            move_exchange_sediment(m, c, st.STR_SED_VOLUME(s), exchange_sediment(taken, conc, held), true);
        }
    } else if (d > 0.0) {
        // Overbank flow onto the cell: never more than the street holds.
        v = std::min({v, equalising_volume(hs - hf, af, ac), d * ac + B});
        if (!(v > 0.0)) return;
        fp.OVR_DEPTH(c) += v / fp.OVR_SURFACE_AREA(c);
        B -= v;
        if (mud && v > EXCHANGE_VOLUME_MIN) {
            double& held = st.STR_SED_VOLUME(s);
            move_exchange_sediment(m, c, held, exchange_sediment(v, conc, held), false);
        }
    }

    if (std::abs(B) > EXCHANGE_VOLUME_MIN) {
        st.STR_DEPTH(s) = std::max(0.0, st.STR_DEPTH(s) + B / ac);
        fp.OVR_DEPTH(c) = std::max(0.0, fp.OVR_DEPTH(c));
    }
}

// The exchange of street element s with its cell c (the cell's multiple
// channel when it has one, for return flow).
void exchange(Model& m, int s, int c) {
    StreetState& st = m.street;
    const double depth_min = m.driver.HYDRAULIC_DEPTH_MIN;

    const double bed = st.STR_ELEV(s);
    const double d = st.STR_DEPTH(s);
    const double curb = st.STR_CURB_HEIGHT(s);
    const double ac = st.STR_SURFACE_AREA(s);
    const auto storage = static_cast<float>(curb - d > 0.0 ? (curb - d) * ac : 0.0);
    const double wf = flow_width(st, s, m.grid.CELL_SIZE);
    const auto bank = static_cast<double>(static_cast<float>(st.STR_ELEV(s) + st.STR_CURB_HEIGHT(s)));

    const FloodplainSide side = floodplain_side(m, c);
    const double af = side.area;
    const double h = side.depth;
    if (af <= 0.0 || ac <= 0.0 || wf <= 0.0) return;
    const double n = exchange_roughness(m, c, h);

    const double hf = h + m.grid.CELL_ELEV(c);
    const double hs = bed + d;
    const BankHead head = bank_head(hf, hs, bank, h, depth_min);
    if (!head.exchange) return;
    const double slope = static_cast<double>(head.head) / (FLOW_LENGTH_SHARE * af / wf);
    if (std::abs(slope) < EXCHANGE_SLOPE_MIN) return;
    if (hs > hf && bank >= hs) return;

    const double y = bank_flow_depth(slope, head.reference, hf, d, h, depth_min);
    if (!(y > 0.0)) return;
    // Mudflow: the water that moves carries the concentration of its side.
    const bool mud = m.control.MUD == 1 && st.STR_SED_CONC.holds(s) && st.STR_SED_VOLUME.holds(s);
    const double conc = !mud ? 0.0 : (hf <= hs ? static_cast<double>(st.STR_SED_CONC(s)) : m.sediment.OVR_CV(c));
    const ExchangeFlow flow = exchange_velocity(m, c, n, y, slope, conc, false);
    move_street_water(m, s, c, side, hf, hs, bank, storage, wf, y, flow, mud, conc);
    // Bed material moves with the water, also when too little water moved to count.
    position_sediment(m, sediment::EXCHANGE_SED_STREET, c, s, head, hf, hs, y, flow, wf, slope);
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
