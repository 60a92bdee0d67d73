/*
 * Moves sediment with the water that structures carry between floodplain cells and channel
 * elements, and keeps account of what long culverts hold. Within a step,
 * floodplain_structure_sediment handles structures fed by a cell and
 * channel_to_floodplain_sediment those fed by a channel element; both work on the step's change
 * terms and leave a signed volume per structure. After the accepted step
 * book_sediment_leaving_grid must read the step terms before book_long_culvert_sediment adds them
 * to the stored sediment, since the latter clears them.
 */
#include "structures/structure_sediment.h"

#include <algorithm>
#include <cmath>

#include "model/model.h"
#include "structures/hydrst.h"
#include "structures/structure_flow.h"

namespace rivula::structures {

namespace {

bool sediment_tables_hold(const Model& m, int cell) {
    const auto& sed = m.sediment;
    return sed.OVR_CV.holds(cell) && sed.OVR_SED_VOLUME.holds(cell) && sed.OVR_SED_VOL_CUM.holds(cell);
}

// Sediment volume that leaves channel element e with `water` of its mixture,
// taken from the element's sediment change of the step.
double take_element_sediment(Model& m, int e, double water) {
    auto& ch = m.channel;
    if (!ch.CHAN_SED_CONC.holds(e) || !ch.CHAN_SED_VOLUME.holds(e) || !ch.CHAN_SED_VOLUME_CHANGE.holds(e)) return 0.0;
    // The change already pending in the step counts, so several structures drawing on one element
    // cannot together take more than it holds.
    const double held = std::max(0.0, ch.CHAN_SED_VOLUME(e) + ch.CHAN_SED_VOLUME_CHANGE(e));
    const double v = std::min(held, std::max(0.0, ch.CHAN_SED_CONC(e)) * water);
    ch.CHAN_SED_VOLUME_CHANGE(e) -= v;
    return v;
}

// Returns 0 for a cell without a channel element; callers test for e >= 1 or rely on the tables'
// holds check.
int sediment_channel_element(const Model& m, int cell) {
    const auto& t = m.channel.CHAN_ELEMENT_OF_CELL;
    return t.holds(cell) ? t(cell) : 0;
}

void record_carried(Model& m, int s, double v) {
    auto& t = m.structures.HYDSTR_SED_STEP_VOLUME;
    if (t.holds(s)) t(s) = v;
}

// A long culvert whose sediment is kept (mudflow run, tables sized).
bool stores_sediment(const StructureState& hs, int s) {
    // The STEP_BACK table stands for all five long-culvert tables, which
    // size_long_culvert_sediment sizes together.
    return hs.HYDSTR_LONG_CULVERT(s) == 1 && hs.HYDSTR_LC_SED_STEP_BACK.holds(s);
}

void clear_long_culvert_step(StructureState& hs, int s) {
    if (!stores_sediment(hs, s)) return;
    hs.HYDSTR_LC_SED_STEP_IN(s) = 0.0;
    hs.HYDSTR_LC_SED_STEP_OUT(s) = 0.0;
    hs.HYDSTR_LC_SED_STEP_BACK(s) = 0.0;
}

// Long culvert s in the step: `entered` sediment came in with its inflow and
// mixes with what it holds; the water leaving at its outflow node (the routed
// outflow) and flowing back out of its inflow node each carry their share of
// the mixture, never more than is there. Returns the sediment delivered at
// the outflow node; `back` is what leaves at the inflow node.
double long_culvert_sediment(Model& m, int s, double entered, double& back) {
    auto& hs = m.structures;
    const double dt = m.clock.DT;
    const double q = hs.HYDSTR_Q(s, 1);
    const double out_water = dt * std::max(0.0, hs.HYDSTR_LC_OUTFLOW(s));
    const double back_water = dt * std::max(0.0, -q);
    const double leaving = out_water + back_water;
    // The stored volume is only read here; it changes in book_long_culvert_sediment, so evaluating
    // a step again starts from the same content.
    const double held = std::max(0.0, hs.HYDSTR_LC_SED_VOLUME(s)) + entered;
    // Only forward flow adds to the mixture. A negative q is water leaving at the inflow node and
    // is already counted in back_water.
    const double mixture = std::max(0.0, hs.HYDSTR_LC_WATER_VOLUME(s)) + dt * std::max(0.0, q);
    double delivered = 0.0;
    back = 0.0;
    if (held > 0.0 && leaving > 0.0) {
        // With 10 held in a mixture of 100, and 20 leaving at the outflow node and 5 at the inflow
        // node, 10 * 25 / 100 = 2.5 goes: 2 delivered and 0.5 back. If the leaving water reaches
        // or exceeds the mixture, all the sediment goes, which also avoids dividing by a zero
        // mixture.
        const double gone = mixture > leaving ? held * (leaving / mixture) : held;
        delivered = gone * (out_water / leaving);
        back = gone - delivered;
    }
    hs.HYDSTR_LC_SED_STEP_IN(s) = entered;
    hs.HYDSTR_LC_SED_STEP_OUT(s) = delivered;
    hs.HYDSTR_LC_SED_STEP_BACK(s) = back;
    return delivered;
}

}  // namespace

double take_cell_sediment(Model& m, int cell, double water) {
    // The negated test turns away zero, negative and NaN water alike.
    if (!(water > 0.0) || !sediment_tables_hold(m, cell)) return 0.0;
    auto& sed = m.sediment;
    const double held = std::max(0.0, sed.OVR_SED_VOLUME(cell) + sed.OVR_SED_VOL_CUM(cell));
    // A cell with volume 5 and a pending change of -2 holds 3; at concentration 0.1, 40 of water
    // asks for 4 and gets 3.
    const double v = std::min(held, std::max(0.0, sed.OVR_CV(cell)) * water);
    sed.OVR_SED_VOL_CUM(cell) -= v;
    return v;
}

void floodplain_structure_sediment(Model& m) {
    if (m.control.MUD != 1) return;
    auto& hs = m.structures;
    auto& sed = m.sediment;
    const double dt = m.clock.DT;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        const int kind = hs.IFPORCHAN(s);
        if (kind != FP_FP && kind != FP_CH) continue;
        // Cleared before any of the skips below, so that a structure moving nothing in this step
        // does not keep the volumes of an earlier one.
        record_carried(m, s, 0.0);
        clear_long_culvert_step(hs, s);
        const int in = hs.HYDSTR_INFLOW_NODE(s);
        const int out = hs.HYDSTR_OUTFLOW_NODE(s);
        if (on_interface(hs, s) || bypassed_structure(hs, s) || !sediment_tables_hold(m, in)) continue;
        const double q = hs.HYDSTR_Q(s, 1);  // the water that left the inflow node (after its limits)
        double v = 0.0;
        if (stores_sediment(hs, s)) {
            if (kind == FP_FP && !sediment_tables_hold(m, out)) continue;
            if (kind == FP_CH && !hs.HYDSTR_CHAN_INFLOW_SED_VOLUME.holds(s)) continue;
            double back = 0.0;
            // Sediment enters from the cell only in forward flow. In backflow the culvert gives up
            // its own content, so the call still runs with 0 entering.
            const double delivered = long_culvert_sediment(m, s, q > 0.0 ? take_cell_sediment(m, in, dt * q) : 0.0, back);
            if (kind == FP_FP) sed.OVR_SED_VOL_CUM(out) += delivered;
            else hs.HYDSTR_CHAN_INFLOW_SED_VOLUME(s) = delivered;
            sed.OVR_SED_VOL_CUM(in) += back;
            // The record holds the net volume; the two separate parts stay in the culvert's step
            // terms, where book_sediment_leaving_grid needs them.
            record_carried(m, s, delivered - back);
            continue;
        }
        if (kind == FP_FP) {
            if (!sediment_tables_hold(m, out)) continue;
            if (q > 0.0) {
                v = take_cell_sediment(m, in, dt * q);
                sed.OVR_SED_VOL_CUM(out) += v;
            } else if (q < 0.0) {
                // v is signed, positive from inflow to outflow node. In backflow the outflow cell
                // is debited and v is negative, so subtracting it below credits the inflow cell.
                v = -take_cell_sediment(m, out, -dt * q);
                sed.OVR_SED_VOL_CUM(in) -= v;
            }
        } else {
            if (!hs.HYDSTR_CHAN_INFLOW_SED_VOLUME.holds(s)) continue;
            if (q > 0.0) {
                v = take_cell_sediment(m, in, dt * q);
            } else if (q < 0.0) {
                // flowing back: the element's mixture enters the cell; the element
                // loses it with the water after the step
                const int e = sediment_channel_element(m, out);
                const auto& ch = m.channel;
                if (e >= 1 && ch.CHAN_SED_CONC.holds(e) && ch.CHAN_SED_VOLUME.holds(e)) {
                    // Capped by the element's stored volume. With q = -2, dt = 5 and concentration
                    // 0.1, v is -1 if at least 1 is stored, and the cell gains 1.
                    v = -std::min(std::max(0.0, ch.CHAN_SED_VOLUME(e)), std::max(0.0, ch.CHAN_SED_CONC(e)) * -dt * q);
                    sed.OVR_SED_VOL_CUM(in) -= v;
                }
            }
            // Keeps the sign: structure_handover adds this to the element's sediment volume, so a
            // negative value withdraws what the cell received above.
            hs.HYDSTR_CHAN_INFLOW_SED_VOLUME(s) = v;
        }
        record_carried(m, s, v);
    }
}

void book_sediment_leaving_grid(Model& m) {
    if (m.control.MUD != 1) return;
    const auto& hs = m.structures;
    const auto& node = m.floodplain.OVR_OUTFLOW_NODE;
    // Cell 0 means no floodplain cell received sediment and fails the first test.
    const auto leaves_grid = [&](int cell) { return cell >= 1 && node.holds(cell) && node(cell) == 1; };
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        // This table is sized only up to the structure count of a mudflow run; once one index is
        // missing, no later one is looked up.
        if (!hs.HYDSTR_SED_STEP_VOLUME.holds(s)) break;
        const int kind = hs.IFPORCHAN(s);
        if (stores_sediment(hs, s)) {
            // A long culvert delivers at its outflow node and gives back at its inflow node in one step.
            if ((kind == FP_FP || kind == CH_FP) && leaves_grid(hs.HYDSTR_OUTFLOW_NODE(s)))
                m.sediment.MUD_SED_OUTFLOW_VOLUME += hs.HYDSTR_LC_SED_STEP_OUT(s);
            // Both ends are booked separately because the net record would hide one flow behind
            // the other: 2 delivered and 2 given back would show as 0.
            if ((kind == FP_FP || kind == FP_CH) && leaves_grid(hs.HYDSTR_INFLOW_NODE(s)))
                m.sediment.MUD_SED_OUTFLOW_VOLUME += hs.HYDSTR_LC_SED_STEP_BACK(s);
            continue;
        }
        const double v = hs.HYDSTR_SED_STEP_VOLUME(s);
        int cell = 0;  // the floodplain cell the sediment entered
        // The sign picks the receiving end, and the kind tells whether that end is a floodplain
        // cell. Sediment entering a channel element leaves cell at 0 and is not booked.
        if (v > 0.0 && (kind == FP_FP || kind == CH_FP)) cell = hs.HYDSTR_OUTFLOW_NODE(s);
        if (v < 0.0 && (kind == FP_FP || kind == FP_CH)) cell = hs.HYDSTR_INFLOW_NODE(s);
        if (leaves_grid(cell)) m.sediment.MUD_SED_OUTFLOW_VOLUME += std::fabs(v);
    }
}

void channel_to_floodplain_sediment(Model& m, int s, int e) {
    if (m.control.MUD != 1) return;
    auto& hs = m.structures;
    record_carried(m, s, 0.0);
    clear_long_culvert_step(hs, s);
    const int out = hs.HYDSTR_OUTFLOW_NODE(s);
    if (!sediment_tables_hold(m, out)) return;
    const double water = hs.HYDSTR_Q(s, 1) * m.clock.DT;
    double v = 0.0;
    if (stores_sediment(hs, s)) {
        double back = 0.0;
        // Passing 0 when the water does not flow forward keeps the element from being debited; the
        // culvert can still release sediment at both ends.
        const double delivered = long_culvert_sediment(m, s, water > 0.0 ? take_element_sediment(m, e, water) : 0.0, back);
        m.sediment.OVR_SED_VOL_CUM(out) += delivered;
        if (m.channel.CHAN_SED_VOLUME_CHANGE.holds(e)) {
            m.channel.CHAN_SED_VOLUME_CHANGE(e) += back;
        } else {
            back = 0.0;  // no element account to give it back to: it stays in the culvert
            // Zeroing the step term as well makes book_long_culvert_sediment leave this volume in
            // the culvert; otherwise it would vanish from the account.
            hs.HYDSTR_LC_SED_STEP_BACK(s) = 0.0;
        }
        record_carried(m, s, delivered - back);
        return;
    }
    if (water > 0.0) {
        v = take_element_sediment(m, e, water);
        m.sediment.OVR_SED_VOL_CUM(out) += v;
    } else if (water < 0.0 && m.channel.CHAN_SED_VOLUME_CHANGE.holds(e)) {
        // Backflow takes from the cell, so v is negative and the subtraction below adds that
        // volume to the element's change.
        v = -take_cell_sediment(m, out, -water);
        m.channel.CHAN_SED_VOLUME_CHANGE(e) -= v;
    }
    record_carried(m, s, v);
}

void size_long_culvert_sediment(Model& m) {
    if (m.control.MUD != 1) return;
    auto& hs = m.structures;
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned size.
    const auto n = static_cast<std::size_t>(std::max(hs.HYDSTR_COUNT, 0));
    for (auto* t : {&hs.HYDSTR_LC_WATER_VOLUME, &hs.HYDSTR_LC_SED_VOLUME, &hs.HYDSTR_LC_SED_STEP_IN,
                    &hs.HYDSTR_LC_SED_STEP_OUT, &hs.HYDSTR_LC_SED_STEP_BACK})
        ensure_at_least(*t, n, 0.0);
}

double long_culvert_sediment_volume(const Model& m) {
    const auto& hs = m.structures;
    double v = 0.0;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        if (stores_sediment(hs, s)) v += hs.HYDSTR_LC_SED_VOLUME(s);
    }
    return v;
}

void book_long_culvert_sediment(Model& m) {
    auto& hs = m.structures;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        if (!stores_sediment(hs, s)) continue;
        // The outgoing terms were limited to the stored volume plus STEP_IN, so apart from
        // rounding the result does not fall below zero.
        hs.HYDSTR_LC_SED_VOLUME(s) += hs.HYDSTR_LC_SED_STEP_IN(s) - hs.HYDSTR_LC_SED_STEP_OUT(s) -
                                      hs.HYDSTR_LC_SED_STEP_BACK(s);
        // Without this reset a second call would book the same step twice.
        clear_long_culvert_step(hs, s);
    }
}

}  // namespace rivula::structures
