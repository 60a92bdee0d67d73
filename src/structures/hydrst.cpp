/*
 * Turns the water levels at a structure's two nodes into one signed discharge and velocity. HYDRST
 * first reads beds and depths into Nodes, then lets reverse_test, headwater and submergence settle
 * the driving side, the head and the ratio, from which adapt_factor moves HYDSTR_Q_FACTOR. Only
 * then does it call the bridge, culvert or rating method, because the rating methods read that
 * factor themselves. For culverts and ratings the sign is applied after long-culvert routing and
 * the shallow-flow test. The factor and the warning flags live in StructureState and carry over
 * between calls, so a result depends on earlier evaluations.
 */
#include "structures/hydrst.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "channel/geometry.h"
#include "platform/records/records.h"
#include "structures/bridge.h"
#include "structures/culverts.h"
#include "structures/rating.h"
#include "structures/weir_submergence.h"

namespace rivula::structures {

namespace {

using records::Layout;
using records::Value;

constexpr float REFERENCE_MIN = 0.001f;      // a reference elevation at or below this is not used
constexpr double NO_FLOW_HEAD = 0.01;        // headwater depth at or below which nothing passes
constexpr float RATIO_UP_MIN = 0.001f;       // upstream head below which no ratio is formed
constexpr float RATIO_UP_MIN_FP = 0.01f;     // the same between two floodplain cells
constexpr float SUBMERGED_RATIO = 0.975f;    // ratio from which the factor falls
constexpr float FACTOR_MIN = 0.01f;
// The factor moves by at most about one step per evaluation and recovers faster than it falls:
// from 1 down to 0.5 takes about 50 submerged evaluations, the way back about 34.
constexpr float FACTOR_STEP_DOWN = 0.01f;
constexpr float FACTOR_STEP_UP = 0.015f;
constexpr float WEIR_RATIO = 0.8f;           // ratio from which the weir factor is looked up
constexpr float WEIR_FLOOR_MIN = 0.2f;
constexpr double CHANNEL_AREA_MIN = 0.5;     // smaller channel areas give no velocity
constexpr float SHALLOW_DEPTH_FT = 1.0f, SHALLOW_V_FT = 5.0f;
constexpr float SHALLOW_DEPTH_M = 0.3f, SHALLOW_V_M = 1.5f;


// The water of the two nodes at the start of the evaluation.
struct Nodes {
    double Zi = 0.0, di = 0.0, Zo = 0.0, do_ = 0.0;
    float Wi = 0.0f, Wo = 0.0f;
    bool valid = true;  // false: the inflow node gives no values (the structure passes nothing)
};

// Gives 0 for a cell outside the map, so callers test for e < 1 before they index a channel array.
int element_of(const Model& m, int cell) {
    const auto& t = m.channel.CHAN_ELEMENT_OF_CELL;
    return t.holds(cell) ? t(cell) : 0;
}

// A channel node without an element clears valid at either end. An outflow floodplain cell whose
// depth cannot be resolved does not: it falls back to OVR_DEPTH.
Nodes node_values(const Model& m, int in, int out, int kind) {
    Nodes n;
    const auto& ch = m.channel;
    if (inflow_node_in_channel(kind)) {
        const int e = element_of(m, in);
        if (e < 1 || !ch.CHAN_DEPTH.holds(e)) {
            n.valid = false;
            return n;
        }
        n.Zi = ch.CHAN_BED_ELEV(e);
        n.di = ch.CHAN_DEPTH(e);
    } else {
        n.Zi = m.grid.CELL_ELEV(in);
        n.di = node_cell_depth(m, in, n.valid);
        if (!n.valid) return n;
    }
    if (outflow_node_in_channel(kind)) {
        const int e = element_of(m, out);
        if (e < 1 || !ch.CHAN_DEPTH.holds(e)) {
            n.valid = false;
            return n;
        }
        n.Zo = ch.CHAN_BED_ELEV(e);
        n.do_ = ch.CHAN_DEPTH(e);
    } else {
        n.Zo = m.grid.CELL_ELEV(out);
        bool ok = true;
        n.do_ = kind == FP_FP ? node_cell_depth(m, out, ok) : m.floodplain.OVR_DEPTH(out);
        if (!ok) n.do_ = m.floodplain.OVR_DEPTH(out);
    }
    // The surfaces are narrowed to float, so level comparisons between the nodes run in single
    // precision while beds and depths stay double.
    n.Wi = static_cast<float>(n.Zi + n.di);
    n.Wo = static_cast<float>(n.Zo + n.do_);
    return n;
}

// Some neighbour of the outflow cell drew water out of it in the last step.
bool outflow_cell_draining(const Model& m, int out) {
    const auto& fp = m.floodplain;
    // The velocity table may hold fewer rows than there are cells; the cell then counts as not
    // draining instead of being read out of range.
    if (fp.OVR_VELOCITY_PREV.rows() < static_cast<std::size_t>(out)) return false;
    for (int k = 1; k <= 8; ++k) {
        if (m.grid.NEIGHBOR(out, k) != 0 && fp.OVR_VELOCITY_PREV(out, k) < 0.0) return true;
    }
    return false;
}

// The reverse test: whether the structure may carry water back to its inflow node.
bool reverse_test(const Model& m, int in, int out, int kind, const Nodes& n, bool plain_depths) {
    (void)in;
    switch (kind) {
        case FP_FP: {
            if (outflow_cell_draining(m, out)) return true;
            if (plain_depths && n.Wo - n.Wi >= m.driver.HYDRAULIC_DEPTH_MIN) return true;
            // With the outflow side at least as high, flow back also needs a neighbour that backs
            // the water up: its surface reaches Wo and its bed is no higher than the outflow bed.
            if (n.Wi <= n.Wo) {
                for (int k = 1; k <= 8; ++k) {
                    const int nb = m.grid.NEIGHBOR(out, k);
                    if (nb == 0) continue;
                    if (m.grid.CELL_ELEV(nb) + m.floodplain.OVR_DEPTH(nb) >= n.Wo && m.grid.CELL_ELEV(nb) <= n.Zo)
                        return true;
                }
            }
            return false;
        }
        case CH_CH: {
            const int co = element_of(m, out);
            const auto& ch = m.channel;
            if (co < 1 || ch.CHAN_VELOCITY_DIR_PREV.rows() < static_cast<std::size_t>(co)) return false;
            for (int k = 1; k <= 8; ++k) {
                const int nb = m.grid.NEIGHBOR(out, k);
                // Only the direction leading to the next element in number, co + 1, is looked at,
                // so the test relies on channel elements being numbered consecutively along the
                // channel.
                if (nb != 0 && element_of(m, nb) == co + 1 && ch.CHAN_VELOCITY_DIR_PREV(co, k) < 0.0) return true;
            }
            return false;
        }
        case FP_CH: return n.Wi < n.Wo;
        case CH_FP: return outflow_cell_draining(m, out);
        default: return false;
    }
}

// Rule F: the factor follows the submergence of the outflow side.
float rule_f(float f, float Wi, float Wo, float ratio) {
    if (Wo <= Wi) {
        // With f = 1 and ratio 0.98 the factor becomes 0.99; with ratio 0.9 a factor of 0.5 rises
        // to 0.515. The result stays between 0.01 and 1 for a factor that starts there.
        if (ratio >= SUBMERGED_RATIO) return std::max(FACTOR_MIN, f - FACTOR_STEP_DOWN);
        if (f < 1.0f) return std::min(1.0f, f + FACTOR_STEP_UP);
        return f;
    }
    // The step grows with the ratio: at 1.2 the factor loses 0.012. A ratio of 1 or less leaves it
    // alone here, although the outflow surface is higher.
    if (ratio > 1.0f) return std::max(FACTOR_MIN, f - FACTOR_STEP_DOWN * ratio);
    return f;
}

// Rule F': the same by the ratio alone, for flow that may reverse.
float rule_f_reverse(float f, float ratio) {
    if (ratio >= SUBMERGED_RATIO && ratio <= 1.0f) return std::max(FACTOR_MIN, f - FACTOR_STEP_DOWN);
    if (ratio > 1.0f) return std::max(FACTOR_MIN, f - FACTOR_STEP_DOWN * ratio);
    if (f < 1.0f) return std::min(1.0f, f + FACTOR_STEP_UP);
    return f;
}

// The floor a weir of the same submergence would still pass.
float weir_floor(float ratio) {
    // Outside 0.8 to 1 no lookup is made and the floor is 1; inside that range the looked-up
    // factor counts, but not below 0.2.
    float w = 1.0f;
    if (ratio >= WEIR_RATIO && ratio <= 1.0f) w = weir_submergence_factor(ratio);
    return std::max(WEIR_FLOOR_MIN, w);
}

std::string_view short_name(const StructureState& hs, int s) {
    const std::string_view name = hs.HYDSTR_NAME(s);
    // The A15 field of the warning layouts takes 15 characters, so longer names are cut to fit.
    return name.substr(0, std::min<std::size_t>(15, name.size()));
}

void write_warning(Model& m, const Layout& layout, std::initializer_list<Value> values) {
    // Without an open warnings file the message is dropped and the run goes on. HYDRST sets its
    // warning flags before it calls the writers, so a dropped message is not tried again.
    if (auto* f = m.files.file(STRUCTURE_WARNINGS_UNIT)) f->write(layout, values);
}

void upstream_warning(Model& m, int s) {
    // Static, so the format text is parsed on the first call only and shared by later ones.
    static const Layout layout(
        R"~(( 2X "WARNING: THE DOWNSTREAM WATER SURFACE GETS HIGHER THAN THE UPSTREAM WATER SURFACE AT TIME: " F12.4 " THERE IS POTENTIAL FOR UPSTREAM FLOW THROUGH THE " A15 " STRUCTURE: " I9 2X "CONSIDER SETTING THE UPSTREAM FLOW SWITCH INOUTCONT = 1" ))~");
    const auto& hs = m.structures;
    write_warning(m, layout,
                  {Value(m.clock.TIME), Value(short_name(hs, s)), Value(static_cast<long long>(hs.HYDSTR_INFLOW_NODE(s)))});
}

void adjusted_warning(Model& m, int s) {
    static const Layout layout(
        R"~(( 2X "WARNING: THE RATING TABLE FOR " A15 " HYDRAULIC STRUCTURE: " I9 2X "WAS ADJUSTED TO BETTER MATCH THE STREAM FLOW CONDITIONS." ))~");
    const auto& hs = m.structures;
    write_warning(m, layout, {Value(short_name(hs, s)), Value(static_cast<long long>(hs.HYDSTR_INFLOW_NODE(s)))});
}

void shallow_warning(Model& m, int s) {
    static const Layout layout(
        R"~(( 2X "WARNING: THE RATING TABLE OR RATING CURVE FOR " A15 " HYDRAULIC STRUCTURE ELEMENT: " I9 2X "MAY BE UNREASONABLE FOR SHALLOW FLOW DEPTHS {<1.0 FT (0.3 M)} AND VELOCITY {> 5 FPS (1.5 MPS)} " ))~");
    const auto& hs = m.structures;
    write_warning(m, layout, {Value(short_name(hs, s)), Value(static_cast<long long>(hs.HYDSTR_INFLOW_NODE(s)))});
}

// Headwater depth, culvert inlet invert and direction of one evaluation.
struct StructureHeads {
    double H = 0.0;
    double invert = 0.0;
    bool reverse = false;  // the heads are those of flow back to the inflow node
    bool no_flow = false;  // the outflow bed lies above the inflow water surface
};

StructureHeads headwater(int kind, const Nodes& n, bool R) {
    StructureHeads h;
    // R only permits flow back. Except for FP_CH, the outflow surface must also be higher,
    // otherwise the heads are formed for forward flow; for FP_CH the reverse test has already
    // compared the levels.
    const bool forward = kind == FP_CH ? !R : (!R || n.Wo <= n.Wi);
    h.reverse = !forward;
    switch (kind) {
        case FP_FP:
            if (forward) {
                // When the outflow bed is higher it acts as the sill: with Zi = 10, di = 3 and Zo
                // = 11 the head is 13 - 11 = 2, not 3. The invert stays at the inflow bed.
                h.H = n.Zi < n.Zo ? n.Wi - n.Zo : n.di;
                h.invert = n.Zi;
            } else {
                h.H = n.Zo < n.Zi ? n.Wo - n.Zi : n.do_;
                h.invert = n.Zo;
            }
            break;
        case CH_CH:
        case CH_FP:
            if (forward) {
                if (n.Zo <= n.Zi) {
                    h.H = n.di;
                    h.invert = n.Zi;
                } else if (n.Wi <= n.Zo) {
                    // This flag stops the structure even when a reference elevation later replaces
                    // H.
                    h.no_flow = true;
                } else {
                    // Unlike the floodplain case, the head remains the full inflow depth and the
                    // higher outflow bed enters as the invert: Zi = 10, di = 3, Zo = 11 gives H =
                    // 3 and invert 11.
                    h.H = n.di;
                    h.invert = n.Zo;
                }
            } else if (n.Zi <= n.Zo) {
                h.H = n.do_;
                h.invert = n.Zo;
            } else {
                // A head of 0 fails the limit test in HYDRST, so water below the inflow bed does
                // not flow back unless a reference elevation replaces the head.
                h.H = n.Wo <= n.Zi ? 0.0 : n.do_;
                h.invert = n.Zi;
            }
            break;
        case FP_CH:
            if (forward) {
                h.H = n.di;
                h.invert = n.Zi;
            } else {
                h.H = n.Wo - n.Zi;
                h.invert = n.Zo;
            }
            break;
        default: break;
    }
    return h;
}

// The submergence ratio tailwater over upstream head; `ratio` keeps its value
// when the upstream head is too small.
float submergence(int kind, const Nodes& n, bool reverse, bool R, float ratio) {
    const auto pos = [](double x) { return std::max(0.0, x); };
    double up = 0.0;
    double tw = 0.0;
    switch (kind) {
        case FP_FP:
            if (!reverse) {
                // Forward, both heads are measured above the higher bed. With Zi = 10, di = 3, Zo
                // = 11 and do_ = 1.5, up is 2 and tw is 1.5, a ratio of 0.75.
                if (n.Zi < n.Zo) { up = pos(n.Wi - n.Zo); tw = n.do_; } else { up = n.di; tw = pos(n.Wo - n.Zi); }
            } else {
                if (n.Zi < n.Zo) { up = n.do_; tw = pos(n.Wi - n.Zi); } else { up = pos(n.Wo - n.Zi); tw = n.di; }
            }
            // Written as a negation so that a NaN head also ends here. The ratio 0 reads as
            // unsubmerged and lets the factor recover.
            if (!(up > RATIO_UP_MIN_FP)) return 0.0f;
            return static_cast<float>(tw / up);
        case CH_CH:
        case CH_FP:
            if (!reverse) {
                if (n.Zi < n.Zo) { up = pos(n.Wi - n.Zo); tw = n.do_; } else { up = n.di; tw = pos(n.Wo - n.Zi); }
                if (R && up < tw) ratio = 1.0f;
            } else {
                if (n.Zo < n.Zi) { up = pos(n.Wo - n.Zi); tw = n.di; } else { up = n.do_; tw = pos(n.Wi - n.Zo); }
            }
            break;
        case FP_CH:
            if (!reverse) { up = n.di; tw = pos(n.Wo - n.Zi); } else { up = pos(n.Wo - n.Zi); tw = n.di; }
            break;
        default: return ratio;
    }
    // Guards the division. HYDRST passes in 0, so a nearly dry upstream side normally counts as
    // unsubmerged.
    if (up > RATIO_UP_MIN) ratio = static_cast<float>(tw / up);
    return ratio;
}

// The discharge factor of this evaluation (steps of the submergence rules).
void adapt_factor(StructureState& hs, int s, int kind, int inout, bool R, const Nodes& n, float ratio) {
    // A reference into the structure state: each assignment below lasts into the next evaluation.
    float& f = hs.HYDSTR_Q_FACTOR(s);
    // A floodplain-to-channel structure adapts its factor only when reverse flow is allowed;
    // otherwise the stored value stands.
    if (kind == FP_CH && inout != 2) return;
    if (kind == CH_FP && inout == 2) {
        // The weir factor bounds the result from below. At ratio 0.5 the floor is 1, which
        // restores a reduced factor at once instead of in steps of 0.015.
        const float w = weir_floor(ratio);
        if (!R) {
            if (n.Wo <= n.Wi) f = rule_f(f, n.Wi, n.Wo, ratio);
            float trial = f;
            if (n.Wi < n.Wo && ratio > 1.0f) trial = std::max(FACTOR_MIN, f - FACTOR_STEP_DOWN * ratio);
            f = std::max(w, trial);
        } else {
            // Starts from 1, not from the stored factor, so reductions do not add up over
            // evaluations: ratio 1.2 gives 0.988 each time.
            f = rule_f_reverse(1.0f, ratio);
        }
        return;
    }
    if (kind == CH_CH && R) {
        f = rule_f_reverse(f, ratio);
        return;
    }
    f = rule_f(f, n.Wi, n.Wo, ratio);
}

double bed_of(const Model& m, int cell, bool channel) {
    if (!channel) return m.grid.CELL_ELEV(cell);
    const int e = element_of(m, cell);
    // A cell without a channel element falls back to its ground elevation.
    return m.channel.CHAN_BED_ELEV.holds(e) ? static_cast<double>(m.channel.CHAN_BED_ELEV(e)) : m.grid.CELL_ELEV(cell);
}

}  // namespace

// valid is only ever cleared here, never set, so the caller must pass it in as true.
double node_cell_depth(const Model& m, int cell, bool& valid) {
    const int sw = m.control.MULTCHN_SWITCH;
    if (sw == 0) return m.floodplain.OVR_DEPTH(cell);
    if (sw != 1) {
        valid = false;
        return 0.0;
    }
    const int flag = m.multchn.MULTCHN_FLAG.holds(cell) ? m.multchn.MULTCHN_FLAG(cell) : 0;
    if (flag == 0) return m.floodplain.OVR_DEPTH(cell);
    if (flag == 1 && m.multchn.MULTCHN_DEPTH.holds(cell)) return m.multchn.MULTCHN_DEPTH(cell);
    valid = false;
    return 0.0;
}

double structure_channel_area(const Model& m, int element, double H) {
    // Area 0 for a missing element falls under CHANNEL_AREA_MIN in HYDRST, which then leaves the
    // velocity at 0.
    if (element < 1 || !m.channel.CHAN_SHAPE.holds(element)) return 0.0;
    return channel::structure_flow_area(m.channel, element, H);
}

StructureFlow HYDRST(Model& m, int in, int out, int s) {
    StructureState& hs = m.structures;
    StructureFlow r;
    // Cleared before any early return, because the rating table only ever sets the mark; otherwise
    // a mark from an earlier step would remain.
    hs.HYDSTR_BYPASSED(s) = 0;
    const int kind = hs.IFPORCHAN(s);
    const int inout = hs.INOUTCONT(s);
    const bool english = !m.units.metric();
    const double hmin = m.driver.HYDRAULIC_DEPTH_MIN;

    Nodes n = node_values(m, in, out, kind);
    if (!n.valid) return r;

    // Reverse test and headwater depth.
    bool R = false;
    StructureHeads h;
    float ratio = 0.0f;
    bool passes = true;
    if (inout >= 0 && inout <= 2) {
        const bool plain = m.control.MULTCHN_SWITCH == 0;
        R = inout == 2 && reverse_test(m, in, out, kind, n, plain);
        h = headwater(kind, n, R);
        const float ref = hs.HYDSTR_HEADREF_ELEV(s);
        // A reference elevation replaces the bed-based head on whichever side drives the flow: a
        // surface of 105.2 over a reference of 102 gives 3.2. The invert is not changed.
        if (ref > REFERENCE_MIN) h.H = static_cast<double>(h.reverse ? n.Wo : n.Wi) - ref;
        // Between two floodplain cells without reverse flow the model's minimum hydraulic depth is
        // the threshold; every other combination uses the fixed 0.01.
        const double limit = (kind == FP_FP && inout <= 1) ? hmin : NO_FLOW_HEAD;
        passes = !h.no_flow && h.H > limit;
        if (passes) {
            ratio = submergence(kind, n, h.reverse, R, ratio);
            // Must come before the method call, since the discharge is reduced with this
            // evaluation's factor. When nothing passes, the factor is left as it was.
            adapt_factor(hs, s, kind, inout, R, n, ratio);
            if ((inout <= 1 || kind == FP_CH) && hs.HYDSTR_WARN_UPSTREAM(s) == 0 && n.Wi < n.Wo) {
                // The flag is set for every case that gets here, but the message is written only
                // for switch 0, the setting its advice is about.
                hs.HYDSTR_WARN_UPSTREAM(s) = 1;
                if (inout == 0) upstream_warning(m, s);
            }
        }
    } else if (kind == FP_FP) {
        // A switch outside 0..2 has no heads; the factor follows still water.
        hs.HYDSTR_Q_FACTOR(s) = rule_f(hs.HYDSTR_Q_FACTOR(s), 0.0f, 0.0f, 0.0f);
    }
    const float f = hs.HYDSTR_Q_FACTOR(s);
    // Used for bridges and culverts only. The rating methods reduce their own discharge when
    // INOUTCONT is above 0, and applying the factor here as well would count it twice.
    const bool apply_factor = inout >= 1;

    double Q = 0.0;
    double V = 0.0;
    double head = h.H;
    float area = 0.0f;
    float celerity = 0.0f;
    bool method_ran = false;
    CulvertResult culvert;
    const bool culvert_eq = hs.HYDSTR_CULVERT_EQ(s) == 1;

    // A bridge number takes precedence over culvert equations and ratings. This branch applies its
    // own factor and sign and returns, so the long-culvert routing and the warnings below do not
    // run for bridges.
    if (passes && hs.HYDSTR_BRIDGE_NO(s) > 0) {
        const bool in_channel = inflow_node_in_channel(kind);
        const bool out_channel = kind == CH_CH;
        const double yi = static_cast<double>(n.Wi) - bed_of(m, in, in_channel);
        const double yo = static_cast<double>(n.Wo) - bed_of(m, out, out_channel);
        // Flow back: the bridge is worked out with its nodes exchanged.
        const bool back = h.reverse && R;
        double yt = back ? yi : yo;
        const BridgeFlow b = back ? BRIDGE(m, s, n.Wo, n.Wi, yo, yt, true) : BRIDGE(m, s, n.Wi, n.Wo, yi, yt);
        Q = b.discharge;
        V = b.velocity;
        if (apply_factor) Q *= f;
        if (back) {
            Q = -Q;
            V = -V;
        }
        if (Q < 0.0 && hs.HYDSTR_NO_REVERSE_FLOW(s) == 1) Q = V = 0.0;
        r.Q = Q;
        r.V = V;
        return r;
    }
    if (passes) {
        if (culvert_eq) {
            if (h.H > hmin) {
                // The incoming control depth of 0 is what CULVERT_DEPTH receives if the culvert
                // type gives no flow.
                culvert = CULVERTS(m, in, out, s, n.Wi, n.Wo, h.H, h.invert, 0.0f);
                Q = culvert.discharge;
                V = culvert.velocity;
            }
            // Set from the levels alone. The sign below also needs R, so without permission to
            // reverse the discharge keeps its positive sign.
            if (n.Wi < n.Wo) h.reverse = true;
            if (apply_factor) Q *= f;
            // CulvertResult carries no celerity, so a long culvert computed by the equations is
            // routed with 1 and with the area left at 0.
            celerity = 1.0f;
            method_ran = true;
        } else if (hs.HYDSTR_CULVERT_EQ(s) == 0) {
            if (hs.ICURVTABLE(s) == 0) {
                const RatingResult rr = rating_curve(hs, s, h.H);
                Q = rr.discharge;
                area = rr.area;
                celerity = rr.celerity;
                // The curve returns the depth left after taking off the ranges of lower lines, and
                // that depth feeds the channel area and the shallow-flow test. The table leaves
                // head at H.
                head = rr.depth;
                method_ran = true;
            } else if (hs.ICURVTABLE(s) == 1) {
                const RatingResult rr = rating_table(m, s, h.H);
                Q = rr.discharge;
                area = rr.area;
                celerity = rr.celerity;
                method_ran = true;
            }
        }
        // Routing gets the unsigned, already reduced discharge. Q itself is not changed: the
        // routed outflow goes to HYDSTR_LC_OUTFLOW, while HYDRST returns what enters the culvert.
        if (method_ran && hs.HYDSTR_LONG_CULVERT(s) == 1) {
            hs.HYDSTR_LC_CELERITY(s) = celerity;
            long_culvert_route(m, s, Q, celerity, area, m.clock.DT);
        }
    }
    if (!method_ran && hs.HYDSTR_LONG_CULVERT(s) == 1) {
        // Nothing enters the culvert: what it holds drains on, with the celerity of
        // its last routing, so that what its outflow node receives is booked as leaving it.
        long_culvert_route(m, s, 0.0, hs.HYDSTR_LC_CELERITY(s), static_cast<float>(hs.HYDSTR_LC_AREA(s)), m.clock.DT);
    }

    // Velocity and warnings.
    const bool long_culvert = hs.HYDSTR_LONG_CULVERT(s) == 1;
    // Other rated structures keep V = 0 at this point; a long culvert gets its velocity further
    // down from its own flow area.
    if (kind == CH_CH && !long_culvert && !culvert_eq) {
        V = 0.0;
        const double A = structure_channel_area(m, element_of(m, in), head);
        if (A > CHANNEL_AREA_MIN) V = Q / A;
    }
    if (!culvert_eq && hs.HYDSTR_WARN_ADJUSTED(s) == 0 && f < 1.0f) {
        hs.HYDSTR_WARN_ADJUSTED(s) = 1;
        adjusted_warning(m, s);
    }
    // Relies on V still being unsigned, so it must stay ahead of the sign change; a negative
    // velocity would never exceed the limit.
    const bool shallow = english ? (head < SHALLOW_DEPTH_FT && V > SHALLOW_V_FT)
                                 : (head < SHALLOW_DEPTH_M && V > SHALLOW_V_M);
    if (hs.HYDSTR_WARN_SHALLOW(s) == 0 && shallow) {
        V = 0.0;
        hs.HYDSTR_WARN_SHALLOW(s) = 1;
        shallow_warning(m, s);
    }

    // Sign.
    if (h.reverse && R) {
        Q = -Q;
        V = -V;
    }
    if (Q < 0.0 && hs.HYDSTR_NO_REVERSE_FLOW(s) == 1) Q = V = 0.0;

    // Results of long culverts and culverts.
    if (long_culvert && !culvert_eq) V = area != 0.0f ? Q / static_cast<double>(area) : 0.0;
    if (culvert_eq) {
        // Stored after factor, sign and the no-reverse switch, so CULVERT_Q equals the returned
        // discharge, whereas the area stays that of one barrel.
        hs.CULVERT_Q(s) = Q;
        hs.CULVERT_DEPTH(s) = culvert.control_depth;
        hs.CULVERT_AREA(s) = culvert.flow_area;
    }
    r.Q = Q;
    r.V = V;
    return r;
}

}  // namespace rivula::structures
