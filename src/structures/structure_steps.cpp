/*
 * Prepares the structures' state for a run and does their bookkeeping after each accepted step.
 * structure_handover passes water and sediment to the channel elements and keeps the long
 * culverts' flows for the next step, structure_report_sums adds up the discharges, and
 * long_culvert_volumes books the change in stored water and sediment. The hand-over has to come
 * before long_culvert_volumes, because it reads sediment step terms that the latter clears.
 */
#include "structures/structure_steps.h"

#include <algorithm>

#include "common/units.h"
#include "model/model.h"
#include "structures/structure_sediment.h"

namespace rivula::structures {

// Overwrites report sums, factors, maxima and warning marks without conditions, so values restored
// from a snapshot survive only if they are read in after this call.
void start_structure_run(Model& m) {
    if (m.control.HYDSTR_SWITCH != 1) return;
    auto& hs = m.structures;
    const int n = hs.HYDSTR_COUNT;
    const auto ns = static_cast<std::size_t>(std::max(n, 0));
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    ensure_at_least(hs.HYDSTR_LC_CELERITY, ns, 0.0f);
    ensure_at_least(hs.HYDSTR_CELL_TERM, cells, 0);
    ensure_at_least(hs.HYDSTR_CELL_ACTIVE, cells, 0);
    ensure_at_least(hs.HYDSTR_ON_INTERFACE, ns, 0);
    ensure_at_least(hs.OVR_HYDSTR_QNET, cells, 0.0);
    ensure_at_least(hs.OVR_HYDSTR_VOLUME, cells, 0.0);
    // Sized only for mudflow; the sediment code checks this table before writing to or reading
    // from it.
    if (m.control.MUD == 1) ensure_at_least(hs.HYDSTR_SED_STEP_VOLUME, ns, 0.0);
    size_long_culvert_sediment(m);
    hs.HYDSTR_WARN_INFLOW = 0;
    hs.HYDSTR_WARN_MAXSTAGE = 0;
    hs.HYDSTR_OUT_VOLUME = 0.0;
    hs.HYDSTR_OUT_VOLUME_CHAN = 0.0;
    hs.HYDSTR_CHAN_WITHDRAWAL_VOLUME = 0.0;
    hs.long_culvert_on_floodplain = false;
    for (int s = 1; s <= n; ++s) {
        if (hs.ICURVTABLE(s) == 3) hs.HYDSTR_BRIDGE_Q_PREV(s) = 0.0;
        hs.HYDSTR_QIN_REPORT(s) = 0.0;
        hs.HYDSTR_QOUT_REPORT(s) = 0.0;
        // The factor moves in steps from its last value, so it needs a defined start; 1 leaves the
        // discharge unreduced.
        hs.HYDSTR_Q_FACTOR(s) = 1.0f;
        if (hs.HYDSTR_LONG_CULVERT(s) == 1) {
            hs.HYDSTR_LC_DVOL(s) = 0.0;
            // Every long culvert of a floodplain kind counts in the floodplain storage.
            if (hs.IFPORCHAN(s) != 1) hs.long_culvert_on_floodplain = true;
        }
        hs.MAX_HYDSTR_Q(s) = 0.0f;
        hs.MAX_HYDSTR_Q_TIME(s) = 0.0f;
    }
}

namespace {

// The volume a channel-to-floodplain structure took out of its inflow element
// in the accepted step (the channel continuity withdraws it from every element
// but an outflow element).
void book_channel_withdrawal(Model& m, int s) {
    auto& hs = m.structures;
    const auto& ch = m.channel;
    const int in = hs.HYDSTR_INFLOW_NODE(s);
    const int e = ch.CHAN_ELEMENT_OF_CELL.holds(in) ? ch.CHAN_ELEMENT_OF_CELL(in) : 0;
    // An inflow node without a channel element gives e = 0 and books nothing.
    if (e < 1 || ch.CHAN_OUTFLOW_FLAG(e) == 1) return;
    // Backflow lowers the total: a discharge of 12 over 5 s adds 60, one of -3 takes off 15.
    hs.HYDSTR_CHAN_WITHDRAWAL_VOLUME += hs.HYDSTR_Q(s, 1) * m.clock.DT;
}

}  // namespace

void structure_handover(Model& m) {
    if (m.control.HYDSTR_SWITCH != 1) return;
    auto& hs = m.structures;
    auto& ch = m.channel;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        if (hs.IFPORCHAN(s) == 2 && hs.HYDSTR_CHAN_INFLOW_VOLUME.holds(s)) {
            const int out = hs.HYDSTR_OUTFLOW_NODE(s);
            const int c = ch.CHAN_ELEMENT_OF_CELL.holds(out) ? ch.CHAN_ELEMENT_OF_CELL(out) : 0;
            if (c >= 1 && ch.CHAN_VOLUME_CHANGE.holds(c)) {
                const double v = hs.HYDSTR_CHAN_INFLOW_VOLUME(s);
                m.balance.CHAN_INFLOW_VOLUME += v;
                // Added, not assigned, because several structures may deliver into the same
                // element. A negative volume, from backflow, withdraws water.
                ch.CHAN_VOLUME_CHANGE(c) += v;
                if (m.control.MUD == 1 && hs.HYDSTR_CHAN_INFLOW_SED_VOLUME.holds(s) && ch.CHAN_SED_VOLUME.holds(c))
                    ch.CHAN_SED_VOLUME(c) += hs.HYDSTR_CHAN_INFLOW_SED_VOLUME(s);
            }
        }
        if (hs.IFPORCHAN(s) == 3) book_channel_withdrawal(m, s);
        if (hs.HYDSTR_LONG_CULVERT(s) == 1) {
            // Taken over only for an accepted step, so that a repeated step would still route from
            // the same previous flows.
            hs.HYDSTR_LC_INFLOW_PREV(s) = hs.HYDSTR_Q(s, 1);
            hs.HYDSTR_LC_OUTFLOW_PREV(s) = hs.HYDSTR_LC_OUTFLOW(s);
        }
    }
    book_sediment_leaving_grid(m);
}

void structure_report_sums(Model& m) {
    if (m.control.HYDSTR_SWITCH != 1) return;
    auto& hs = m.structures;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        // Column 1 is the inflow discharge and column 2 the outflow discharge; they can differ for
        // a long culvert, which stores water.
        hs.HYDSTR_QIN_REPORT(s) += hs.HYDSTR_Q(s, 1);
        hs.HYDSTR_QOUT_REPORT(s) += hs.HYDSTR_Q(s, 2);
        if (hs.ICURVTABLE(s) == 3) hs.HYDSTR_BRIDGE_Q_PREV(s) = hs.HYDSTR_Q(s, 2);
    }
}

void long_culvert_volumes(Model& m) {
    if (m.control.HYDSTR_SWITCH != 1) return;
    auto& hs = m.structures;
    const bool english = !m.units.metric();
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        if (hs.HYDSTR_LONG_CULVERT(s) != 1 || hs.HYDSTR_NODE_FLAG(s) != 1) continue;
        // Only the balance totals are converted: 43560 ft3 count as 1 acre-ft. The culvert's own
        // mixture volume below takes the unconverted change, since the sediment mixing works in
        // ft3 or m3.
        const double v = english ? hs.HYDSTR_LC_DVOL(s) / CUBIC_FEET_PER_ACRE_FOOT : hs.HYDSTR_LC_DVOL(s);
        if (hs.IFPORCHAN(s) == 1) hs.HYDSTR_OUT_VOLUME_CHAN += v;
        else hs.HYDSTR_OUT_VOLUME += v;
        if (hs.HYDSTR_LC_WATER_VOLUME.holds(s)) hs.HYDSTR_LC_WATER_VOLUME(s) += hs.HYDSTR_LC_DVOL(s);
        // Cleared once booked, so the same change cannot enter the totals twice.
        hs.HYDSTR_LC_DVOL(s) = 0.0;
    }
    // Mudflow: the sediment the culverts took in and gave out in the step.
    book_long_culvert_sediment(m);
}

}  // namespace rivula::structures
