#include "sediment/floodplain_bed.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common/directions.h"

namespace rivula::sediment {

namespace {

constexpr float SMALLEST_AREA = 0.0001f;             // ft2 or m2: a smaller cell takes no bed change
constexpr float SMALLEST_FRACTION_VOLUME = 0.0001f;  // ft3 or m3: a smaller fraction volume is emptied
constexpr float SMALLEST_LAYER_VOLUME = 0.00001f;    // ft3 or m3: a smaller exchange layer is empty
constexpr float DIAGONAL_FACTOR = 1.41421f;          // diagonal side length over the cell size
constexpr float MIN_UNIT_Q_ENGLISH = 0.01f;          // ft2/s: a smaller unit discharge carries no sediment
constexpr float MIN_UNIT_Q_METRIC = 0.00305f;        // m2/s

std::size_t side(int c, int d) { return static_cast<std::size_t>(c - 1) * 8 + static_cast<std::size_t>(d - 1); }

// A cell of a rigid-bed record stays rigid; any other cell may be freed by the scour limit.
bool may_free(const BedCellView& v, const BedParams& p, std::size_t i) {
    return p.SED_RIGID_COUNT == 0 || i >= v.SED_CELL_BED_STATE.size() || v.SED_CELL_BED_STATE[i] == 0;
}

void exchange_layer(std::size_t i, const BedCellView& v) {
    const auto F = static_cast<std::size_t>(v.fractions);
    const auto S = static_cast<std::size_t>(v.cell_slots > 0 ? v.cell_slots : v.fractions);
    double sum = 0.0;
    for (std::size_t k = 0; k < F; ++k) {
        double x = v.OVR_SED_EXCH_FRACTION_VOLUME[i * S + k] + v.OVR_SED_VOL_FRAC_CUM[i * S + k];
        if (x < static_cast<double>(SMALLEST_FRACTION_VOLUME)) x = 0.0;
        store_changed(v.OVR_SED_EXCH_FRACTION_VOLUME[i * S + k], x);
        sum += x;
    }
    const bool empty = sum < static_cast<double>(SMALLEST_LAYER_VOLUME);
    store_changed(v.OVR_SED_EXCH_VOLUME[i], empty ? 0.0 : sum);
    for (std::size_t k = 0; k < F; ++k) {
        store_changed(v.OVR_SED_PERCENT_FINER[i * S + k],
                      empty ? 0.0f : static_cast<float>(v.OVR_SED_EXCH_FRACTION_VOLUME[i * S + k] / sum));
    }
}

// The transport call of side s of c (neighbour m, L the distance between the
// cell centres), by the depth of c.
SedCall interface_call(int c, int m, std::size_t s, float L, const SedInterfaceView& v, const SedInterfaceParams& p) {
    const auto ci = static_cast<std::size_t>(c - 1);
    const auto mi = static_cast<std::size_t>(m - 1);
    SedCall call;
    call.kind = SED_CALL_FLOODPLAIN;
    call.equation = p.SED_EQUATION;
    call.manning_n = v.OVR_DIR_N[s];
    call.velocity = std::fabs(v.OVR_V_DIR[s]);
    call.depth = v.OVR_DEPTH[ci];
    call.width = v.OVR_SED_FLOW_WIDTH_DIR[s];
    call.slope = std::fabs(v.OVR_QFP_WSE[mi] - v.OVR_QFP_WSE[ci]) / static_cast<double>(L);
    call.woo_parameter = p.OVR_SED_COEF;
    call.gradation = p.SED_GRADATION;
    call.woo_cap = p.woo_cap;
    call.surface_area = v.OVR_SURFACE_AREA[ci];
    call.report = p.report_element > 0 && (c == p.report_element || m == p.report_element);
    call.lean = true;  // the grid keeps no critical value between calls and reads no other equation's total
    return call;
}

}  // namespace

SedResult OVR_SEDTRANSPORT(int c, int d, int o, int m, const SedInterfaceView& v, const SedSidesView& sides,
                           const SedInterfaceParams& p, const SedSizeView* sizes) {
    const auto ci = static_cast<std::size_t>(c - 1);
    const auto mi = static_cast<std::size_t>(m - 1);
    const std::size_t s = side(c, d);
    const std::size_t t = side(m, o);
    const double V = v.OVR_V_DIR[s];
    const float L = d <= 4 ? p.CELL_SIZE : DIAGONAL_FACTOR * p.CELL_SIZE;
    const double depth = v.OVR_DEPTH[ci];
    const auto unit_q = static_cast<float>(std::fabs(std::fabs(V) * depth));
    const float threshold = p.project.metric ? MIN_UNIT_Q_METRIC : MIN_UNIT_Q_ENGLISH;

    // (The result is built in place: the call's result is large, and most of
    // the grid's interfaces make a call in a wet step.)
    const bool moving = unit_q > threshold && L > 0.0f;
    SedResult r = moving ? SEDTRAN(p.project, interface_call(c, m, s, L, v, p), sizes) : SedResult{};
    r.called = moving;
    const double sign = V > 0.0 ? 1.0 : -1.0;
    sides.OVR_SED_Q_DIR[s] = sign * r.capacity;
    sides.OVR_SED_Q_DIR[t] = -sides.OVR_SED_Q_DIR[s];
    const auto F = static_cast<std::size_t>(std::max(sides.fractions, 0));
    const bool fractions = F > 0 && !sides.OVR_SED_FRACTION_Q.empty();
    for (std::size_t k = 0; fractions && k < F; ++k) {
        sides.OVR_SED_FRACTION_Q[s * F + k] = sign * r.fraction_capacity[k];
        sides.OVR_SED_FRACTION_Q[t * F + k] = -sides.OVR_SED_FRACTION_Q[s * F + k];
    }

    // A bank cell scoured below its initial bed stops the transport across the interface.
    auto scoured_bank = [&](std::size_t i) {
        return i < v.OVR_SED_BANK_CELL.size() && v.OVR_SED_BANK_CELL[i] == 1 && v.CELL_ELEV[i] < v.CELL_ELEV_INITIAL[i];
    };
    if (scoured_bank(ci) || scoured_bank(mi)) {
        sides.OVR_SED_Q_DIR[s] = 0.0;
        sides.OVR_SED_Q_DIR[t] = 0.0;
        for (std::size_t k = 0; fractions && k < F; ++k) {
            if (sides.OVR_SED_FRACTION_Q[s * F + k] < 0.0) {
                sides.OVR_SED_FRACTION_Q[s * F + k] = 0.0;
                sides.OVR_SED_FRACTION_Q[t * F + k] = 0.0;
            }
        }
    }
    return r;
}

void RIGIDBED(int c, const SedSidesView& v) {
    const auto F = static_cast<std::size_t>(std::max(v.fractions, 0));
    for (int d = 1; d <= 8; ++d) {
        const std::size_t s = side(c, d);
        const int m = v.NEIGHBOR[s];
        if (m < 1 || !(v.OVR_SED_Q_DIR[s] < 0.0)) continue;
        const std::size_t o = side(m, opposite_direction(d));
        v.OVR_SED_Q_DIR[s] = 0.0;
        v.OVR_SED_Q_DIR[o] = 0.0;
        if (F == 0 || v.OVR_SED_FRACTION_Q.empty()) continue;
        for (std::size_t k = 0; k < F; ++k) {
            if (v.OVR_SED_FRACTION_Q[s * F + k] <= 0.0) {
                v.OVR_SED_FRACTION_Q[s * F + k] = 0.0;
                v.OVR_SED_FRACTION_Q[o * F + k] = 0.0;
            }
        }
    }
}

void OVR_SEDTOTVOL(int c, const SedSidesView& v, double DT, std::span<double> OVR_SED_NET,
                   std::span<double> OVR_SED_VOL_CUM, std::span<double> OVR_SED_VOL_FRAC_CUM) {
    const auto i = static_cast<std::size_t>(c - 1);
    double net = 0.0;
    for (int d = 1; d <= 8; ++d) net += v.OVR_SED_Q_DIR[side(c, d)];
    store_changed(OVR_SED_NET[i], net);
    store_changed(OVR_SED_VOL_CUM[i], OVR_SED_VOL_CUM[i] + net * DT);
    const auto F = static_cast<std::size_t>(std::max(v.fractions, 0));
    if (F == 0 || v.OVR_SED_FRACTION_Q.empty() || OVR_SED_VOL_FRAC_CUM.empty()) return;
    const auto S = static_cast<std::size_t>(v.cell_slots > 0 ? v.cell_slots : v.fractions);
    for (std::size_t k = 0; k < F; ++k) {
        double q = 0.0;
        for (int d = 1; d <= 8; ++d) q += v.OVR_SED_FRACTION_Q[side(c, d) * F + k];
        store_changed(OVR_SED_VOL_FRAC_CUM[i * S + k], OVR_SED_VOL_FRAC_CUM[i * S + k] + DT * q);
    }
}

void bed_change(int c, const BedCellView& v, const BedParams& p) {
    const auto i = static_cast<std::size_t>(c - 1);
    const double A = v.OVR_SURFACE_AREA[i];
    const double solid = 1.0 - p.SED_POROSITY;
    const double dz = (A > static_cast<double>(SMALLEST_AREA) && solid > 0.0) ? v.OVR_SED_VOL_CUM[i] / A / solid : 0.0;

    // Scour limit, from the bed the step leaves.
    const double limit = v.OVR_SCOURDEP[i];
    const double x = v.CELL_ELEV[i] + dz - v.CELL_ELEV_INITIAL[i];
    if (x < 0.0 && limit > 0.0) {
        if (may_free(v, p, i)) store_changed(v.OVR_RIGID_BED[i], 0);
        if (std::fabs(x) > limit) store_changed(v.OVR_RIGID_BED[i], 1);
    }

    store_changed(v.CELL_ELEV[i], v.CELL_ELEV[i] + dz);
    const double change = v.CELL_ELEV[i] - v.CELL_ELEV_INITIAL[i];
    store_changed(v.OVR_SED_MAX_DEPOSIT[i], std::max(v.OVR_SED_MAX_DEPOSIT[i], change));
    store_changed(v.OVR_SED_MAX_SCOUR[i], std::min(v.OVR_SED_MAX_SCOUR[i], change));
    store_changed(v.OVR_SED_BED_CHANGE[i], change);
    if (std::fabs(change) < limit && may_free(v, p, i)) store_changed(v.OVR_RIGID_BED[i], 0);

    if (v.fractions > 0 && !v.OVR_SED_EXCH_FRACTION_VOLUME.empty()) exchange_layer(i, v);
    store_changed(v.OVR_SED_VOLUME[i], v.OVR_SED_VOLUME[i] + v.OVR_SED_VOL_CUM[i]);
}

}  // namespace rivula::sediment
