/*
 * Computes what each floodplain-fed structure discharges in a step and books that water at the
 * cells on both ends. HYDSTR_Q(s, 1) is the flow leaving the inflow node and HYDSTR_Q(s, 2) the
 * flow at the outflow node, negative when water enters it. The evaluation fills both, the
 * interface functions either hand them to an interface or overwrite them with its flow, and the
 * node pass cuts them to the water available. Net discharges build up per cell in OVR_HYDSTR_QNET,
 * so structures sharing a cell affect one another. The node pass relies on the bypass and
 * interface flags set earlier in the same step.
 */
#include "structures/structure_flow.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/records/records.h"
#include "structures/bridge_inflow.h"
#include "structures/hydrst.h"
#include "structures/rating.h"
#include "structures/structure_sediment.h"

namespace rivula::structures {

namespace {

using records::Layout;
using records::Value;

constexpr float BYPASS_DEPTH_FT = 1.0f;   // a joining structure is bypassed below this headwater
constexpr float BYPASS_DEPTH_M = 0.3f;
constexpr double WARN_MIN_Q = 1.0;        // smaller discharges never raise the inflow warning
constexpr double WARN_RATIO = 1.5;
constexpr int WARN_LINES = 10;
constexpr double LIMIT_MIN_Q = 0.001;     // smaller floodplain-to-channel discharges are not limited


bool channel_inflow(const StructureState& hs, int s) { return hs.IFPORCHAN(s) == CH_CH || hs.IFPORCHAN(s) == CH_FP; }

// Depth of a node cell for the headwater test, in single precision.
float node_depth(const Model& m, int cell, bool& ok) { return static_cast<float>(node_cell_depth(m, cell, ok)); }

// Headwater of a floodplain-inflow structure for the decision whether it is evaluated.
float headwater_for_decision(const Model& m, int s) {
    // A result of 0 stands for no usable headwater: a failed depth lookup, level water surfaces
    // under two-way control, or another structure kind. The caller compares it with
    // HYDRAULIC_DEPTH_MIN and skips the evaluation when it is not larger.
    const auto& hs = m.structures;
    const int in = hs.HYDSTR_INFLOW_NODE(s);
    const int out = hs.HYDSTR_OUTFLOW_NODE(s);
    const int inout = hs.INOUTCONT(s);
    const auto& fp = m.floodplain;
    bool ok = true;
    float h = 0.0f;
    if (hs.IFPORCHAN(s) == FP_FP) {
        if (inout <= 1) {
            h = node_depth(m, in, ok);
        } else if (inout == 2) {
            const float wi = fp.OVR_WSE(in);
            const float wo = fp.OVR_WSE(out);
            // Under two-way control the side with the higher water surface supplies the headwater,
            // since water may run either way. With equal surfaces h stays 0.
            if (wi > wo) h = node_depth(m, in, ok);
            else if (wo > wi) h = node_depth(m, out, ok);
        }
    } else if (hs.IFPORCHAN(s) == FP_CH) {
        if (inout <= 1) {
            h = node_depth(m, in, ok);
        } else if (inout == 2) {
            const auto& ch = m.channel;
            // The outflow cell may have no channel element, so the lookup is checked before the
            // channel arrays are indexed with it.
            const int c = ch.CHAN_ELEMENT_OF_CELL.holds(out) ? ch.CHAN_ELEMENT_OF_CELL(out) : 0;
            if (c < 1 || !ch.CHAN_DEPTH.holds(c)) return 0.0f;
            const float wc = static_cast<float>(ch.CHAN_BED_ELEV(c) + ch.CHAN_DEPTH(c));
            const bool multi = m.control.MULTCHN_SWITCH == 1;
            const float wi = fp.OVR_WSE(in);
            const float di = node_depth(m, in, ok);
            // Equal surfaces count for the floodplain side unless MULTCHN_SWITCH is 1, where it
            // must stand strictly higher. With wi = wc = 10.0 and di = 0.5 the result is 0.5 in
            // the first case and 0 in the second.
            if ((multi ? wi > wc : wi >= wc) && di > 0.0f) {
                h = di;
            } else if (wc > wi && ch.CHAN_DEPTH(c) > 0.0) {
                h = static_cast<float>(ch.CHAN_DEPTH(c));
            }
        }
    }
    return ok ? h : 0.0f;
}

void set_both_active(StructureState& hs, int s, int value) {
    hs.HYDSTR_CELL_ACTIVE(hs.HYDSTR_INFLOW_NODE(s)) = value;
    hs.HYDSTR_CELL_ACTIVE(hs.HYDSTR_OUTFLOW_NODE(s)) = value;
}

// Volume of the step gathered at a cell before its interface flow: the inflow
// volume and, when it ran, the rain.
double gathered(const Model& m, int cell, bool seeded) {
    return seeded ? m.floodplain.OVR_VOLUME_CHANGE(cell) : m.floodplain.OVR_INFLOW_STEP_VOLUME(cell);
}

// The area that turns the cell's volume change into depth this step (as the cell pass forms it).
double effective_area(const Model& m, int cell) {
    const double area = m.floodplain.OVR_SURFACE_AREA(cell);
    if (m.rain.BLOCKED_CELL_RAIN_SWITCH != 1) return area;
    // With the switch on, a cell without positive surface area falls back to the full square cell:
    // a CELL_SIZE of 50 gives 2500.
    return area > 0.0 ? area : static_cast<double>(m.grid.CELL_SIZE) * static_cast<double>(m.grid.CELL_SIZE);
}

// The node's net discharge so far: the sum of its sides in direction order on first use.
double& node_qsum(Model& m, int cell) {
    auto& hs = m.structures;
    // HYDSTR_CELL_TERM marks that the total has been formed. Later callers in the step get the
    // same stored value by reference and change it in place, so the sides are summed once, and
    // structure_cell_term hands the total on only for cells marked here.
    if (hs.HYDSTR_CELL_TERM(cell) == 0) {
        hs.HYDSTR_CELL_TERM(cell) = 1;
        const auto q = m.floodplain.OVR_Q_DIR.row(cell);
        double sum = q[0];
        for (std::size_t j = 1; j < 8; ++j) sum += q[j];
        hs.OVR_HYDSTR_QNET(cell) = sum;
    }
    return hs.OVR_HYDSTR_QNET(cell);
}

double positive_inflow(const Model& m, int cell) {
    const auto q = m.floodplain.OVR_Q_DIR.row(cell);
    double sum = 0.0;
    for (std::size_t j = 0; j < 8; ++j) {
        if (q[j] > 0.0) sum += q[j];
    }
    return sum;
}

void inflow_warning(Model& m, int b, int cell) {
    auto& hs = m.structures;
    // The header is written once for all structures, while the line limit below is counted for
    // each structure.
    if (hs.HYDSTR_WARN_INFLOW == 0) {
        hs.HYDSTR_WARN_INFLOW = 1;
        static const Layout header(
            R"~(( / 2X "WARNING:  AT TIME (HR)  HYDRAULIC STRUCTURE NO. AND NAME" 2X "DISCHARGE (CFS OR CMS) EXCEEDS THE INFLOW DISCHARGE (CFS OR CMS) TO THE INLET NODE BY 50% (1.5 X)." ))~");
        if (auto* f = m.files.file(STRUCTURE_WARNINGS_UNIT)) f->write(header, {});
    }
    if (hs.HYDSTR_WARN_INFLOW_COUNT(b) >= WARN_LINES) return;
    static const Layout line(R"~(( 10X F12.4 8X I9 2X A15 11X F12.2 30X F12.2 ))~");
    const std::string_view name = hs.HYDSTR_NAME(b);
    if (auto* f = m.files.file(STRUCTURE_WARNINGS_UNIT)) {
        f->write(line, {Value(m.clock.TIME), Value(static_cast<long long>(cell)),
                        Value(name.substr(0, std::min<std::size_t>(15, name.size()))), Value(hs.HYDSTR_Q(b, 1)),
                        Value(hs.HYDSTR_NODE_INFLOW(b))});
    }
    ++hs.HYDSTR_WARN_INFLOW_COUNT(b);
}

// The structure delivers less than evaluated: its outflow node receives less by
// the same amount (the D-line node total, or the routed outflow of a long
// culvert redone from the lowered inflow).
void lower_inflow(Model& m, int s, double q) {
    auto& hs = m.structures;
    const double before = hs.HYDSTR_Q(s, 1);
    hs.HYDSTR_Q(s, 1) = q;
    // The outflow side follows one of three ways. A long culvert is routed again, because its
    // outflow differs from its inflow. A D-line structure corrects only the node total here, and
    // OVR_HYDFLOW copies that total into HYDSTR_Q(s, 2) afterwards. Any other structure mirrors
    // the new inflow.
    if (hs.HYDSTR_LONG_CULVERT(s) == 1) {
        long_culvert_route(m, s, q, hs.HYDSTR_LC_CELERITY(s), static_cast<float>(hs.HYDSTR_LC_AREA(s)), m.clock.DT);
        hs.HYDSTR_Q(s, 2) = -hs.HYDSTR_LC_OUTFLOW(s);
    } else if (hs.HYDSTR_DLINE_COUNT > 0 && hs.HYDSTR_DLINE_NODE(s) > 0) {
        float& total = hs.HYDSTR_DLINE_NODE_Q(hs.HYDSTR_DLINE_NODE(s));
        // The total is negative for entering water, so a cut raises it towards zero: with total
        // -30, before 12 and q 9 it becomes -27.
        total = static_cast<float>(static_cast<double>(total) + (before - q));
    } else {
        hs.HYDSTR_Q(s, 2) = -q;
    }
}

bool dline_shared(const StructureState& hs, int s) {
    return hs.HYDSTR_DLINE_COUNT > 0 && hs.HYDSTR_DLINE_NODE(s) >= 1 && hs.HYDSTR_DLINE_SHARED(s) == 1;
}

bool dline_limited_structure(const StructureState& hs, int s) {
    // Long culverts are left out because what reaches their outflow node is the routed outflow,
    // not the evaluated inflow.
    return hs.HYDSTR_DLINE_COUNT > 0 && hs.HYDSTR_DLINE_NODE(s) > 0 && hs.HYDSTR_LONG_CULVERT(s) != 1;
}

// Inflow node of a floodplain-to-floodplain structure: only the water the cell holds leaves it.
void fp_inflow_node(Model& m, int s, bool seeded) {
    auto& hs = m.structures;
    const int a = hs.HYDSTR_INFLOW_NODE(s);
    hs.HYDSTR_NODE_FLAG(s) = 1;
    // The reference stays tied to the cell's stored total. A second structure drawing from the
    // same cell therefore starts from what the first one left, in structure order.
    double& qsum = node_qsum(m, a);
    const double dt = m.clock.DT;
    const double q1 = hs.HYDSTR_Q(s, 1);
    const double Qn = qsum - q1;
    // V is the water the cell would hold after the step if the full discharge left it: net side
    // flow, gathered volume and standing water together.
    const double V = dt * Qn + gathered(m, a, seeded) + effective_area(m, a) * m.floodplain.OVR_DEPTH(a);
    hs.OVR_HYDSTR_VOLUME(a) = V;
    if (V < 0.0) {
        // A shortfall is taken off the discharge as a rate. With dt 10, qsum -2, q1 5 and 50 units
        // gathered and standing, Qn is -7 and V is -20, so q becomes 5 - 2 = 3 and the cell ends
        // exactly empty. The floor at 0 applies when the sides alone overdraw the cell.
        const double q = std::max(0.0, q1 + V / dt);
        lower_inflow(m, s, q);
        qsum = qsum - q;
    } else {
        qsum = Qn;
    }
}

// Inflow node of a floodplain-to-channel structure: only the water above the cell's tolerance leaves it.
void fp_ch_inflow_node(Model& m, int s) {
    auto& hs = m.structures;
    const int a = hs.HYDSTR_INFLOW_NODE(s);
    hs.HYDSTR_NODE_FLAG(s) = 1;
    const auto& fp = m.floodplain;
    double q = hs.HYDSTR_Q(s, 1);
    double depth = fp.OVR_DEPTH(a);
    double area = fp.OVR_SURFACE_AREA(a);
    // The limit uses the cell's own depth and area, or the MULTCHN ones where the cell's flag is
    // 1. Any other non-zero flag, or a switch value other than 0 and 1, turns the limit off and
    // the evaluated discharge stands.
    bool limit = true;
    if (m.control.MULTCHN_SWITCH == 1) {
        const int flag = m.multchn.MULTCHN_FLAG.holds(a) ? m.multchn.MULTCHN_FLAG(a) : 0;
        if (flag == 1) {
            depth = m.multchn.MULTCHN_DEPTH(a);
            area = m.multchn.MULTCHN_SURFACE_AREA(a);
        } else if (flag != 0) {
            limit = false;
        }
    } else if (m.control.MULTCHN_SWITCH != 0) {
        limit = false;
    }
    const double tol = fp.CELL_TOL(a);
    const double dt = m.clock.DT;
    // Only the standing water counts here, not the step's side flows or gathered volume. With
    // depth 0.5, tolerance 0.1, area 1000 and dt 10, 400 units may leave, so a discharge of 60 is
    // cut to 40.
    if (limit && q > LIMIT_MIN_Q && depth > tol && dt * q > (depth - tol) * area) {
        q = (depth - tol) * area / dt;
        lower_inflow(m, s, q);
    }
    // This comes after the limit so that the cell loses the same discharge that lower_inflow
    // passed on to the outflow side.
    double& qsum = node_qsum(m, a);
    qsum -= q;
}

void fp_outflow_node(Model& m, int s, bool seeded) {
    auto& hs = m.structures;
    const int a = hs.HYDSTR_OUTFLOW_NODE(s);
    hs.HYDSTR_NODE_FLAG(s) = 1;
    // Structures on one D-line node all carry the node's whole total in HYDSTR_Q(s, 2) by now.
    // Those flagged as shared stop here, otherwise the same water would be entered several times.
    if (dline_shared(hs, s)) return;
    double& qsum = node_qsum(m, a);
    // HYDSTR_Q(s, 2) is negative for water entering, so subtracting it raises the net discharge:
    // -4 adds 4.
    qsum -= hs.HYDSTR_Q(s, 2);
    hs.OVR_HYDSTR_VOLUME(a) = m.clock.DT * qsum + gathered(m, a, seeded);
}

void channel_outflow_node(Model& m, int s) {
    auto& hs = m.structures;
    hs.HYDSTR_NODE_FLAG(s) = 1;
    if (dline_shared(hs, s)) return;
    // The sign is turned so that water entering the channel is a positive volume: a dt of 10 with
    // HYDSTR_Q(s, 2) of -4 gives 40.
    if (hs.HYDSTR_CHAN_INFLOW_VOLUME.holds(s)) hs.HYDSTR_CHAN_INFLOW_VOLUME(s) = -(m.clock.DT * hs.HYDSTR_Q(s, 2));
}

}  // namespace

double dline_limited(float& total, double Q, float capacity) {
    const float R = total;
    const double C = capacity;
    const double gap = std::fabs(static_cast<double>(R) - Q);
    // Within the capacity the whole discharge passes and is added to the node's total, which grows
    // more negative.
    if (gap <= C) {
        total = static_cast<float>(static_cast<double>(R) - Q);
        return Q;
    }
    // X is the part beyond the capacity and comes off this structure alone; earlier structures
    // keep theirs. With total -80, Q 30 and capacity 100 the gap is 110 and X is 10, so 20 is
    // delivered and the total ends at -100. With the total already at -100, X is 30 and nothing is
    // delivered.
    const double X = gap - C;
    const double w = Q > 0.0 ? std::max(0.0, Q - X) : Q;
    total = R <= 0.0f ? -capacity : capacity;
    return w > 0.0 ? w : std::min(0.0, w + X);
}

void floodplain_structure_discharges(Model& m) {
    auto& hs = m.structures;
    const int n = hs.HYDSTR_COUNT;
    const bool dlines = hs.HYDSTR_DLINE_COUNT > 0;
    // This loop must finish before any evaluation: D-line totals build up over the structures of a
    // node, and zeroing one later would drop what earlier structures delivered. Structures with
    // channel inflow keep their discharges, as they are not evaluated here.
    for (int s = 1; s <= n; ++s) {
        if (dlines && hs.HYDSTR_DLINE_NODE(s) > 0) hs.HYDSTR_DLINE_NODE_Q(hs.HYDSTR_DLINE_NODE(s)) = 0.0f;
        if (!channel_inflow(hs, s)) {
            hs.HYDSTR_Q(s, 1) = hs.HYDSTR_Q(s, 2) = 0.0;
            hs.HYDSTR_V(s, 1) = hs.HYDSTR_V(s, 2) = 0.0;
            // The interface coupling of this step decides the node states afresh.
            set_both_active(hs, s, 0);
            if (hs.HYDSTR_LONG_CULVERT(s) == 1) hs.HYDSTR_LC_DVOL(s) = 0.0;
        }
    }
    const float bypass_depth = m.units.metric() ? BYPASS_DEPTH_M : BYPASS_DEPTH_FT;
    for (int s = 1; s <= n; ++s) {
        const int kind = hs.IFPORCHAN(s);
        if (kind != FP_FP && kind != FP_CH) continue;
        hs.HYDSTR_NODE_FLAG(s) = 0;
        if (kind == FP_CH && hs.HYDSTR_CHAN_INFLOW_VOLUME.holds(s)) {
            hs.HYDSTR_CHAN_INFLOW_VOLUME(s) = 0.0;
            if (hs.HYDSTR_CHAN_INFLOW_SED_VOLUME.holds(s)) hs.HYDSTR_CHAN_INFLOW_SED_VOLUME(s) = 0.0;
        }
        hs.HYDSTR_CUR_INFLOW_NODE = hs.HYDSTR_INFLOW_NODE(s);
        hs.HYDSTR_CUR_OUTFLOW_NODE = hs.HYDSTR_OUTFLOW_NODE(s);
        const float h = headwater_for_decision(m, s);
        // Too little water for an evaluation leaves the zero discharge from the first loop. The
        // structure does not count as bypassed, so an interface coupled to it takes that zero
        // instead of overland flow.
        if (h <= m.driver.HYDRAULIC_DEPTH_MIN) {
            hs.HYDSTR_BYPASSED(s) = 0;
            continue;
        }
        // A joining structure under shallow water gives way to overland flow, for example at a
        // headwater of 0.2 in metric units, where the threshold is 0.3. bypass_interface_flow
        // later fills in its discharge.
        if (hs.HYDSTR_BYPASS_SWITCH(s) == 1 && h < bypass_depth) {
            hs.HYDSTR_BYPASSED(s) = 1;
            continue;
        }
        hs.HYDSTR_BYPASSED(s) = 0;
        const StructureFlow r = HYDRST(m, hs.HYDSTR_INFLOW_NODE(s), hs.HYDSTR_OUTFLOW_NODE(s), s);
        hs.HYDSTR_V(s, 1) = r.V;
        hs.HYDSTR_V(s, 2) = -r.V;
        // Inflow and outflow of a long culvert differ within a step, so the outflow side takes
        // HYDSTR_LC_OUTFLOW and the D-line limit is skipped.
        if (hs.HYDSTR_LONG_CULVERT(s) == 1) {
            hs.HYDSTR_Q(s, 1) = r.Q;
            hs.HYDSTR_Q(s, 2) = -hs.HYDSTR_LC_OUTFLOW(s);
            continue;
        }
        double q = r.Q;
        if (dline_limited_structure(hs, s)) {
            const int node = hs.HYDSTR_DLINE_NODE(s);
            // Structures on one D-line node are served in structure order, so the later ones bear
            // the limit once the capacity is used up.
            q = dline_limited(hs.HYDSTR_DLINE_NODE_Q(node), r.Q, hs.HYDSTR_DLINE_CAPACITY(s));
        }
        hs.HYDSTR_Q(s, 1) = q;
        hs.HYDSTR_Q(s, 2) = -q;
    }
}

void structure_interface(const Model& m, floodplain::InterfaceWork& w, int& marked, int& mark) {
    const auto& hs = m.structures;
    marked = 0;
    mark = 0;
    const int kind = hs.HYDSTR_CELL_KIND(w.a);
    // In a cell of kind 1 the structure is matched by its inflow node; in kind 4 by its outflow
    // node, with the inflow node required to lie on a channel element. Other kinds leave the
    // interface untouched.
    if (kind != 1 && kind != 4) return;
    const auto bypass_state = [&](int s, int& value) {
        const int b = hs.HYDSTR_BYPASS_SWITCH(s);
        const int p = hs.HYDSTR_BYPASSED(s);
        // The value is 1 when the structure itself carries the flow and 0 when it is bypassed.
        if (b == 0 || (b == 1 && p == 0)) value = 1;
        else if (b == 1 && p == 1) value = 0;
        else value = -1;  // unknown states leave the interface as it is
    };
    const auto channel_inflow_node = [&](int s) {
        const int in = hs.HYDSTR_INFLOW_NODE(s);
        return m.channel.CHAN_ELEMENT_OF_CELL.holds(in) && m.channel.CHAN_ELEMENT_OF_CELL(in) > 0;
    };
    // Forward: the interface leads from the structure's node to its other node.
    const int s = hs.HYDSTR_OF_CELL(w.a);
    bool forward = false;
    if (s != 0) {
        if (kind == 1) forward = hs.HYDSTR_INFLOW_NODE(s) == w.a && hs.HYDSTR_OUTFLOW_NODE(s) == w.b;
        else forward = channel_inflow_node(s) && hs.HYDSTR_OUTFLOW_NODE(s) == w.a && hs.HYDSTR_INFLOW_NODE(s) == w.b;
    }
    if (forward) {
        w.Q = kind == 1 ? hs.HYDSTR_Q(s, 1) : -hs.HYDSTR_Q(s, 2);
        w.V = kind == 1 ? hs.HYDSTR_V(s, 1) : -hs.HYDSTR_V(s, 2);
        int value = 0;
        bypass_state(s, value);
        if (value == 1) {
            marked = s;
            mark = 1;
            w.no_flow = 1;
            return;
        }
        if (value == 0) {
            marked = s;
            mark = -1;
            w.no_flow = 0;
        }
    }
    // A structure that has claimed the interface returned above, but no_flow may also have been
    // set on entry; either way the neighbour's structure must not replace it. A bypassed forward
    // structure cleared no_flow, so the search goes on.
    if (w.no_flow != 0) return;
    // Reverse: the neighbour's structure leads back into this cell.
    const int t = hs.HYDSTR_OF_CELL(w.b);
    if (t == 0) return;
    bool reverse = false;
    if (kind == 1) reverse = hs.HYDSTR_INFLOW_NODE(t) == w.b && hs.HYDSTR_OUTFLOW_NODE(t) == w.a;
    else reverse = channel_inflow_node(t) && hs.HYDSTR_OUTFLOW_NODE(t) == w.b && hs.HYDSTR_INFLOW_NODE(t) == w.a;
    if (!reverse) return;
    w.Q = kind == 1 ? hs.HYDSTR_Q(t, 2) : -hs.HYDSTR_Q(t, 2);
    w.V = kind == 1 ? hs.HYDSTR_V(t, 2) : -hs.HYDSTR_V(t, 2);
    int value = 0;
    bypass_state(t, value);
    if (value < 0) return;
    w.no_flow = value;
    marked = t;
    mark = value == 1 ? 1 : -1;
}

void bypass_interface_flow(Model& m, const floodplain::InterfaceWork& w) {
    auto& hs = m.structures;
    if (hs.HYDSTR_CELL_KIND(w.a) != 1) return;
    const auto bypassed = [&](int s) { return bypassed_structure(hs, s); };
    const int s = hs.HYDSTR_OF_CELL(w.a);
    // Both ends are tested independently, because each cell may own a structure leading to the
    // other. The second case takes the opposite sign: an interface flow of 4 gives a structure
    // whose inflow node is w.b a HYDSTR_Q(t, 1) of -4.
    if (s != 0 && hs.HYDSTR_INFLOW_NODE(s) == w.a && hs.HYDSTR_OUTFLOW_NODE(s) == w.b && bypassed(s)) {
        hs.HYDSTR_Q(s, 1) = w.Q;
        hs.HYDSTR_Q(s, 2) = -w.Q;
        hs.HYDSTR_V(s, 1) = w.V;
        hs.HYDSTR_V(s, 2) = -w.V;
    }
    const int t = hs.HYDSTR_OF_CELL(w.b);
    if (t != 0 && hs.HYDSTR_INFLOW_NODE(t) == w.b && hs.HYDSTR_OUTFLOW_NODE(t) == w.a && bypassed(t)) {
        hs.HYDSTR_Q(t, 1) = -w.Q;
        hs.HYDSTR_Q(t, 2) = w.Q;
        hs.HYDSTR_V(t, 1) = -w.V;
        hs.HYDSTR_V(t, 2) = w.V;
    }
}

void OVR_HYDFLOW(Model& m, bool seeded) {
    auto& hs = m.structures;
    const int n = hs.HYDSTR_COUNT;
    // The step's node values start afresh.
    for (int cell : hs.structure_node_cells) {
        hs.HYDSTR_CELL_TERM(cell) = 0;
        hs.OVR_HYDSTR_QNET(cell) = 0.0;
        hs.OVR_HYDSTR_VOLUME(cell) = 0.0;
    }
    for (int s = 1; s <= n; ++s) hs.HYDSTR_NODE_INFLOW(s) = 0.0;

    // Inflow warnings of the floodplain-to-floodplain structures (also when the interface carries the flow).
    for (int s = 1; s <= n; ++s) {
        const int a = hs.HYDSTR_INFLOW_NODE(s);
        // Only the structure registered for the cell gets a node inflow; for the others it stays
        // 0.
        if (hs.IFPORCHAN(s) != FP_FP || hs.HYDSTR_OF_CELL(a) != s || hs.HYDSTR_CELL_KIND(a) != 1) continue;
        hs.HYDSTR_NODE_INFLOW(s) = positive_inflow(m, a);
        const double q = hs.HYDSTR_Q(s, 1);
        const double in = hs.HYDSTR_NODE_INFLOW(s);
        // The test sees the discharge before the volume limit cuts it. An inflow of 5 sets the
        // threshold at 7.5, so a discharge of 8 is reported and 7 is not.
        if ((hs.ICURVTABLE(s) == 0 || hs.ICURVTABLE(s) == 1) && std::fabs(q) > WARN_MIN_Q &&
            std::fabs(in) > WARN_MIN_Q && q > WARN_RATIO * in) {
            inflow_warning(m, s, a);
        }
    }

    // Every inflow node first: its limit may lower what the structure delivers.
    // A bypassed structure's flow, or one its interface carries, is already in
    // its nodes' interface discharge; the other structures of the same cells
    // still take their terms.
    for (int s = 1; s <= n; ++s) {
        if (on_interface(hs, s) || bypassed_structure(hs, s)) continue;
        if (hs.IFPORCHAN(s) == FP_FP) fp_inflow_node(m, s, seeded);
        else if (hs.IFPORCHAN(s) == FP_CH) fp_ch_inflow_node(m, s);
    }
    // The structures of a shared node report its total.
    if (hs.HYDSTR_DLINE_COUNT > 0) {
        // This has to wait until all inflow nodes are done, since lower_inflow still changes the
        // totals while they run.
        for (int s = 1; s <= n; ++s) {
            if (dline_limited_structure(hs, s) && !channel_inflow(hs, s))
                hs.HYDSTR_Q(s, 2) = hs.HYDSTR_DLINE_NODE_Q(hs.HYDSTR_DLINE_NODE(s));
        }
    }
    // Then every outflow node.
    for (int s = 1; s <= n; ++s) {
        const int a = hs.HYDSTR_OUTFLOW_NODE(s);
        if (on_interface(hs, s) || bypassed_structure(hs, s)) continue;
        switch (hs.IFPORCHAN(s)) {
            case FP_FP: fp_outflow_node(m, s, seeded); break;
            case FP_CH: channel_outflow_node(m, s); break;
            case CH_FP: {
                hs.HYDSTR_NODE_FLAG(s) = 1;
                double& qsum = node_qsum(m, a);
                qsum -= hs.HYDSTR_Q(s, 2);
                break;
            }
            default: break;
        }
    }
    // Mudflow: the sediment goes with the water the nodes gave.
    floodplain_structure_sediment(m);
    // The inflow of each floodplain bridge node, for the bridge's next evaluation.
    floodplain_bridge_inflows(m, seeded);
}

}  // namespace rivula::structures
