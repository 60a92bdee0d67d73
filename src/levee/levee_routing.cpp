/*
 * Levees enter the floodplain interface pass through a set of hooks, switched on by the `on`
 * flags. The constructor lists the interfaces that touch a levee cell. In each step prepare_step
 * clears the work values, levee_structure stores the weir results by interface, levees sets depth
 * and roughness, and after_discharge limits the overtopping, books it to the levee elements and
 * corrects the interface discharge. update_components finally hands the weir coefficients to the
 * elements, which is why they wait on the interface until the step is accepted.
 */
#include "levee/levee_routing.h"

#include <cmath>

#include "common/directions.h"
#include "levee/levee_breach_model.h"
#include "levee/levee_failure_flow.h"
#include "levee/levee_weir.h"
#include "model/model.h"

namespace rivula::levee {

namespace {

constexpr float SHALLOW_N_MIN = 0.005f;  // a smaller shallow-flow n takes no part in the levee rule

}  // namespace

LeveeRouting::LeveeRouting(Model& m) : m_(m) {
    on.prepare_step = true;
    on.levee_structure = true;
    on.levees = true;
    on.after_discharge = true;
    on.update_components = true;
    const auto& fp = m.floodplain;
    const auto& lv = m.levee;
    const auto count = static_cast<int>(std::min(fp.route_cell_a.size(), fp.route_cell_b.size()));
    // The list is built once, so LEVEE_OF_CELL and the route arrays must be filled before
    // construction. It runs in ascending order, on which update_components depends.
    for (int k = 1; k <= count; ++k) {
        const int a = fp.route_cell_a(k);
        const int b = fp.route_cell_b(k);
        if ((lv.LEVEE_OF_CELL.holds(a) && lv.LEVEE_OF_CELL(a) > 0) ||
            (lv.LEVEE_OF_CELL.holds(b) && lv.LEVEE_OF_CELL(b) > 0)) {
            interfaces_.push_back(k);
        }
    }
}

LeveeRouting::Side LeveeRouting::levee_side(int a, int d, int b, int e) const {
    const auto& lv = m_.levee;
    Side s;
    const int la = lv.LEVEE_OF_CELL(a);
    // When both cells have a levee side on this interface, the first cell's is taken and the
    // second is not looked at. Callers read element 0 as no levee side.
    if (la > 0 && lv.LEVEE_SIDE(la, d) == 1) {
        s.element = la;
        s.dir = d;
        s.cell = a;
        return s;
    }
    const int lb = lv.LEVEE_OF_CELL(b);
    if (lb > 0 && lv.LEVEE_SIDE(lb, e) == 1) {
        s.element = lb;
        s.dir = e;
        s.cell = b;
        s.on_neighbour = true;
    }
    return s;
}

// The step's levee values start at 0.
void LeveeRouting::prepare_step() const {
    auto& fp = m_.floodplain;
    auto& lv = m_.levee;
    for (int k : interfaces_) {
        fp.LEVEE_IFACE_WORK(k) = 0.0;
        fp.LEVEE_IFACE_OVERTOP_Q(k) = 0.0;
        fp.LEVEE_IFACE_HEAD_VOLUME(k) = 0.0;
        fp.LEVEE_IFACE_SOURCE_VOLUME(k) = 0.0;
        fp.OVR_IFACE_LEVEE_SUBMERGED(k) = 0;
    }
    // after_discharge writes only the sides with overtopping or submerged flow, so without this
    // the others would keep values of an earlier step.
    lv.LEVEE_OVERTOP_Q.fill(0.0);
    lv.LEVEE_OVERTOP_Q_DIR.fill(0.0);
}

// The coefficients of the accepted step's partly submerged weirs become their
// elements' coefficients, in interface order.
void LeveeRouting::update_components() const {
    auto& fp = m_.floodplain;
    auto& lv = m_.levee;
    if (lv.LEVEE_FAILURE_SWITCH == 2) breach_sediment_update(m_);
    for (int k : interfaces_) {
        // 0 means that the weir set no coefficient in this step.
        if (!(fp.LEVEE_IFACE_WORK(k) > 0.0)) continue;
        const int a = fp.route_cell_a(k);
        const int b = fp.route_cell_b(k);
        const int d = fp.route_dir(k);
        const Side s = levee_side(a, d, b, opposite_direction(d));
        // An element with several such interfaces ends up with the coefficient of the last one in
        // the list.
        if (s.element > 0) lv.LEVEE_WEIR_COEF(s.element) = fp.LEVEE_IFACE_WORK(k);
        // Cleared after use, so a second call would not apply the same coefficient again.
        fp.LEVEE_IFACE_WORK(k) = 0.0;
    }
}

void LeveeRouting::levee_structure(floodplain::InterfaceWork& w) const {
    const Side s = levee_side(w.a, w.d, w.b, w.e);
    // Without a levee side the interface belongs to the structure coupling of the
    // floodplain structures (built with the structures).
    if (s.element == 0) return;
    auto& fp = m_.floodplain;
    const auto& lv = m_.levee;
    const auto& g = m_.grid;
    double crest_length = fp.OVR_FLOW_WIDTH_DIR(s.cell, s.dir);
    // The call may shorten crest_length, so it must come before the weir input is filled. When it
    // returns false the interface has been set up for ordinary flow and the weir is skipped.
    if (lv.LEVEE_FAIL_COUNT > 0 && !failed_side_weir(m_, w, s.element, s.dir, crest_length)) return;
    WeirInput in;
    // Two sets of water surfaces go to the weir: these from depth plus cell elevation, and below
    // them the stored OVR_WSE values.
    in.Hc = fp.OVR_DEPTH(w.a) + g.CELL_ELEV(w.a);
    in.Hn = fp.OVR_DEPTH(w.b) + g.CELL_ELEV(w.b);
    in.wse_c = fp.OVR_WSE(w.a);
    in.wse_n = fp.OVR_WSE(w.b);
    in.Z = lv.LEVEE_CREST_ELEV(s.element, s.dir);
    in.L = crest_length;
    in.C = lv.LEVEE_WEIR_COEF(s.element);
    in.area_c = fp.OVR_SURFACE_AREA(w.a);
    in.area_n = fp.OVR_SURFACE_AREA(w.b);
    in.full_area = static_cast<double>(g.CELL_SIZE * g.CELL_SIZE);
    in.blocked_rain = m_.rain.BLOCKED_CELL_RAIN_SWITCH == 1;
    in.on_neighbour_side = s.on_neighbour;
    in.depth_tol = m_.driver.LEVEE_DEPTH_TOL;
    in.table_head = lv.LEVEE_WEIR_TABLE_HEAD;
    in.drowned_head = lv.LEVEE_DROWNED_HEAD;
    in.metric = m_.units.metric();
    const WeirResult r = levee_weir(in);
    fp.LEVEE_IFACE_OVERTOP_Q(w.k) = r.overtop_q;
    fp.LEVEE_IFACE_HEAD_VOLUME(w.k) = r.head_volume;
    fp.OVR_IFACE_LEVEE_SUBMERGED(w.k) = r.submerged;
    // Kept on the interface and not written to the element, so all interfaces of this step still
    // compute with the element's old coefficient.
    if (r.coef_set) fp.LEVEE_IFACE_WORK(w.k) = r.coef;
    w.no_flow = r.no_flow;
    // Ordinary flow is stopped here; the overtopping discharge stored above reaches w.Q later, in
    // after_discharge.
    if (r.no_flow == 1) {
        w.Q = 0.0;
        w.V = r.V;
    }
}

bool LeveeRouting::levees(floodplain::InterfaceWork& w) const {
    const Side s = levee_side(w.a, w.d, w.b, w.e);
    if (s.element == 0) return false;
    const auto& fp = m_.floodplain;
    const auto& lv = m_.levee;
    const auto& g = m_.grid;
    // the slope from the actual water surfaces
    w.Wa = fp.OVR_DEPTH(w.a) + g.CELL_ELEV(w.a);
    w.Wb = fp.OVR_DEPTH(w.b) + g.CELL_ELEV(w.b);
    // the flow depth of the wet side
    const auto T = static_cast<double>(m_.driver.LEVEE_DEPTH_TOL);
    // With T = 0.1, depths of 0.05 and 2 give D = 2, and depths of 1 and 3 give their mean, 2. If
    // neither depth is above T, D keeps the value it came with.
    if (w.Rb < T && w.Ra > T) {
        w.D = w.Ra;
    } else if (w.Ra < T && w.Rb > T) {
        w.D = w.Rb;
    } else if (w.Ra > T && w.Rb > T) {
        w.D = 0.5 * (w.Ra + w.Rb);
    }
    // water over the crest of a standing levee meets the shallow-flow n of the cell it
    // leaves; when both sides overtop, the second cell's value stands
    w.levee_n = 0.0f;
    const auto overtopping = [&](int cell, int dir, double wse) {
        const int l = lv.LEVEE_OF_CELL(cell);
        // A cell without a levee element, or with an n of 0.005 or less, leaves levee_n as it is,
        // 0 unless the other cell has set it.
        if (l <= 0 || !(fp.OVR_SHALLOWN(cell) > SHALLOW_N_MIN)) return;
        if (lv.LEVEE_SIDE(l, dir) == 1 && lv.LEVEE_SIDE_STANDING(l, dir) == 1 &&
            wse > static_cast<double>(lv.LEVEE_CREST_ELEV(l, dir))) {
            w.levee_n = fp.OVR_SHALLOWN(cell);
        }
    };
    overtopping(w.a, w.d, w.Wa);
    overtopping(w.b, w.e, w.Wb);
    return true;
}

void LeveeRouting::after_discharge(floodplain::InterfaceWork& w) const {
    auto& fp = m_.floodplain;
    auto& lv = m_.levee;
    const int la = lv.LEVEE_OF_CELL(w.a);
    const int lb = lv.LEVEE_OF_CELL(w.b);
    if (la <= 0 && lb <= 0) return;
    const bool submerged = fp.OVR_IFACE_LEVEE_SUBMERGED(w.k) == 1;
    const double dt = m_.clock.DT;
    // sign +1: the levee element is the first cell (water into it leaves the interface
    // at the second cell), -1: the second cell
    const auto book = [&](int l, int dir, double sign) {
        if (lv.LEVEE_SIDE(l, dir) == 1) {
            double q = fp.LEVEE_IFACE_OVERTOP_Q(w.k);
            if (q != 0.0) {
                q = limited_overtopping(q, fp.LEVEE_IFACE_HEAD_VOLUME(w.k), dt);
                // The limited value goes back to the interface, so the overtopped-side test below
                // sees the discharge that was really booked.
                fp.LEVEE_IFACE_OVERTOP_Q(w.k) = q;
                lv.LEVEE_OVERTOP_Q_DIR(l, dir) = q;
                w.Q -= sign * q;
            }
        }
        // On a submerged levee the whole interface discharge is recorded, replacing any weir
        // value. Q runs from the first cell to the second, so Q = 8 is booked as -8, outflow, for
        // an element in the first cell and +8, inflow, for one in the second.
        if (submerged) lv.LEVEE_OVERTOP_Q_DIR(l, dir) = -sign * w.Q;
    };
    if (la > 0) book(la, w.d, 1.0);
    if (lb > 0) book(lb, w.e, -1.0);
    // The mark is kept under the first cell and its direction, even when the levee element lies in
    // the second cell.
    if (std::fabs(fp.LEVEE_IFACE_OVERTOP_Q(w.k)) > 0.0) lv.LEVEE_OVERTOPPED_SIDE(w.a, w.d) = 1;
    // The breach discharge comes after the booking, so the values recorded for a submerged side do
    // not contain it.
    if (lv.LEVEE_FAILURE_SWITCH == 1 && lv.LEVEE_FAIL_COUNT > 0) breach_onto_interface(m_, w);
    if (lv.LEVEE_FAILURE_SWITCH == 2) breach_model_onto_interface(m_, w);
}

}  // namespace rivula::levee
