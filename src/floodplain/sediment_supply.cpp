// The sediment supply of floodplain inflow nodes: a node whose cell carries a
// supply rating curve Qs = a Q^b (a floodplain S record, with the movable
// inflow bed of SED_INFLOW_BED_SWITCH 1) puts a DT Q^b of bed material into
// its cell (or its street) each step, split by the record's size fractions.
// Every record of the cell counts. The step's total is booked as supply by
// the bed pass of an accepted step.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "floodplain/inflow.h"
#include "model/model.h"

namespace rivula {

namespace {

// The street element that takes the node's inflow, 0 when the floodplain does.
int supply_street_element(const Model& m, int c) {
    if (m.control.STREET_SWITCH != 1 || m.street.STREET_ELEMENT_COUNT < 1 || m.street.ISTRFLO != 1) return 0;
    const auto& of = m.street.STR_ELEMENT_OF_CELL;
    return of.holds(c) ? of(c) : 0;
}

void supply_fractions(Model& m, int r, int c, int e, double vs) {
    SedimentState& s = m.sediment;
    if (s.SED_SIZE_FRACTION_SWITCH != 1 || s.SED_SUPPLY_PERCENT_FINER.rows() < static_cast<std::size_t>(r)) return;
    const int n = std::min({s.SED_FRACTION_COUNT, SED_FRACTION_SLOTS, static_cast<int>(s.SED_SUPPLY_PERCENT_FINER.cols())});
    for (int f = 1; f <= n; ++f) {
        const double v = static_cast<double>(s.SED_SUPPLY_PERCENT_FINER(r, f)) * vs;
        if (e >= 1) {
            if (s.STR_SED_FRACTION_VOLUME.rows() >= static_cast<std::size_t>(e)) s.STR_SED_FRACTION_VOLUME(e, f) += v;
        } else if (s.OVR_SED_VOL_FRAC_CUM.rows() >= static_cast<std::size_t>(c)) {
            s.OVR_SED_VOL_FRAC_CUM(c, f) += v;
        }
    }
}

}  // namespace

void floodplain_sediment_supply(Model& m) {
    SedimentState& s = m.sediment;
    s.SED_SUPPLY_STEP_VOL = 0.0;
    if (m.control.ISED != 1 || s.SED_INFLOW_BED_SWITCH != 1 || s.SED_SUPPLY_COUNT < 1) return;
    const InflowState& in = m.inflow;
    const int nodes = std::min({in.INFLOW_FP_NODE_COUNT, static_cast<int>(in.KHIN.size()),
                                static_cast<int>(in.INFLOW_Q.size()), static_cast<int>(in.INFLOW_NODE_TYPE.size())});
    const int records = std::min({s.SED_SUPPLY_COUNT, static_cast<int>(s.SED_SUPPLY_CELL.size()),
                                  static_cast<int>(s.SED_SUPPLY_CHANNEL.size()), static_cast<int>(s.SED_SUPPLY_COEF.size()),
                                  static_cast<int>(s.SED_SUPPLY_EXP.size())});
    const double dt = m.clock.DT;
    for (int k = 1; k <= nodes; ++k) {
        const int type = in.INFLOW_NODE_TYPE(k);
        if (type == INFLOW_TYPE_WITHDRAWAL || type == INFLOW_TYPE_WITHDRAWAL_2) continue;
        const int c = in.KHIN(k);
        const double q = in.INFLOW_Q(k);
        if (!(q > 0.0) || !s.OVR_SED_VOL_CUM.holds(c)) continue;
        const int e = supply_street_element(m, c);
        for (int r = 1; r <= records; ++r) {
            if (s.SED_SUPPLY_CELL(r) != c || s.SED_SUPPLY_CHANNEL(r) != 0) continue;
            const double vs = s.SED_SUPPLY_COEF(r) * dt * std::pow(q, s.SED_SUPPLY_EXP(r));
            if (e >= 1 && m.street.STR_SED_VOLUME_CHANGE.holds(e)) {
                m.street.STR_SED_VOLUME_CHANGE(e) += vs;
            } else {
                s.OVR_SED_VOL_CUM(c) += vs;
            }
            if (m.inflow.OVR_SED_INFLOW_VOLUME.holds(c)) m.inflow.OVR_SED_INFLOW_VOLUME(c) += vs;
            supply_fractions(m, r, c, e, vs);
            s.SED_SUPPLY_STEP_VOL += vs;
        }
    }
}

}  // namespace rivula
