/*
 * Prescribed breaches act on an interface in two stages. Before the discharge is computed,
 * failed_side_weir chooses between weir and ordinary flow and sets the crest length; afterwards
 * breach_onto_interface adds the discharge held in BREACH_Q, cut to the water available.
 */
#include "levee/levee_failure_flow.h"

#include "model/model.h"

namespace rivula::levee {

namespace {

constexpr double SMALL_AREA = 0.001;  // ft2 or m2

// The breach of side (l, d) fed by the cell `from` (water surface wse, area) onto the interface;
// sign +1 when `from` is the interface's first cell.
void breach_from(Model& m, floodplain::InterfaceWork& w, int l, int d, double wse, int from, double sign) {
    auto& lv = m.levee;
    auto& fp = m.floodplain;
    const double h = wse - lv.LEVEE_BREACH_ELEV(l, d);
    if (!(h > static_cast<double>(m.driver.LEVEE_DEPTH_TOL))) return;
    // For a depth above the tolerance but not above HYDRAULIC_DEPTH_MIN, the limit is the volume
    // already held by the interface, which prepare_step sets to 0.
    double volume = fp.LEVEE_IFACE_SOURCE_VOLUME(w.k);
    if (h > static_cast<double>(m.driver.HYDRAULIC_DEPTH_MIN)) {
        volume = h * fp.OVR_SURFACE_AREA(from);
        fp.LEVEE_IFACE_SOURCE_VOLUME(w.k) = volume;
    }
    double& q = lv.BREACH_Q(l, d);
    const double dt = m.clock.DT;
    // q is a reference, so the cut value also stays in BREACH_Q for later readers. With q = 50, dt
    // = 2 and volume = 60, 100 exceeds 60 and q becomes 30.
    if (q * dt > volume) q = volume / dt;
    w.Q += sign * q;
    const double area = lv.LEVEE_BREACH_FLOW_WIDTH(l, d) * h;
    if (area > SMALL_AREA) w.V = sign * q / area;
}

void breach_of_side(Model& m, floodplain::InterfaceWork& w, int l, int d) {
    const auto& lv = m.levee;
    if (l <= 0 || lv.LEVEE_SIDE_FAILED(l, d) != 1 || lv.LEVEE_SIDE_COLLAPSED(l, d) != 0) return;
    const auto Wc = static_cast<double>(m.floodplain.OVR_WSE(w.a));
    const auto Wn = static_cast<double>(m.floodplain.OVR_WSE(w.b));
    // At equal water surfaces both lines run, once with each sign.
    if (Wc >= Wn) breach_from(m, w, l, d, Wc, w.a, 1.0);
    if (Wn >= Wc) breach_from(m, w, l, d, Wn, w.b, -1.0);
}

}  // namespace

bool failed_side_weir(const Model& m, floodplain::InterfaceWork& w, int l, int d, double& crest_length) {
    const auto& lv = m.levee;
    if (lv.LEVEE_SIDE_STANDING(l, d) != 1) {
        const double E = lv.LEVEE_BREACH_ELEV(l, d);
        w.Ra = w.Wa - E;
        w.Rb = w.Wb - E;
        w.no_flow = 0;
        return false;
    }
    if (lv.LEVEE_FAIL_DIR(l, d) > 0 && lv.LEVEE_SIDE_FAILED(l, d) == 1) {
        const double full = crest_length;
        crest_length -= lv.LEVEE_BREACH_WIDTH(l, d);
        // A crest of 100 with a breach of 30 leaves 70; with a breach of 120 the result is -20 and
        // the full 100 is used again.
        if (crest_length < 0.0) crest_length = full;
        if (lv.LEVEE_FAIL_VRATE(l, d) <= 0.0f || lv.LEVEE_SIDE_COLLAPSED(l, d) == 1) {
            w.no_flow = 0;
            return false;
        }
    }
    return true;
}

void breach_onto_interface(Model& m, floodplain::InterfaceWork& w) {
    const auto& lv = m.levee;
    breach_of_side(m, w, lv.LEVEE_OF_CELL(w.a), w.d);
    breach_of_side(m, w, lv.LEVEE_OF_CELL(w.b), w.e);
}

}  // namespace rivula::levee
