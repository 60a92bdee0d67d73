#include "structures/structure_snapshot.h"

#include "common/table.h"
#include "model/model.h"
#include "structures/structure_sediment.h"

namespace rivula::structures {

bool snapshot_has_structure_file(const Model& m) {
    return m.control.HYDSTR_SWITCH == 1 && m.structures.HYDSTR_COUNT > 0;
}

namespace {

// Mudflow: the mixture and the sediment each long culvert holds.
bool long_culvert_sediment_records(Model& m, SnapshotRecords& io) {
    if (m.control.MUD != 1) return true;
    auto& hs = m.structures;
    size_long_culvert_sediment(m);
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        if (hs.HYDSTR_LONG_CULVERT(s) != 1) continue;
        if (!io.record(0, "long culvert mixture and sediment", {&hs.HYDSTR_LC_WATER_VOLUME(s), &hs.HYDSTR_LC_SED_VOLUME(s)}))
            return false;
    }
    return true;
}

// The bridge number of structure `s` (0 when it is no bridge).
int bridge_of(const StructureState& hs, int s) {
    if (hs.ICURVTABLE(s) != 3 || !hs.HYDSTR_BRIDGE_NO.holds(s)) return 0;
    return hs.HYDSTR_BRIDGE_NO(s);
}

// What each bridge keeps from its last step: the inflow into its two nodes
// (the caps of its flow, forward and back) and its discharge (the Froude number
// of its coefficients). Without them a continued run's bridges would start
// from no flow and pass other water than the whole run's.
bool bridge_memory_records(Model& m, SnapshotRecords& io) {
    auto& hs = m.structures;
    auto& br = m.bridge;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        const int b = bridge_of(hs, s);
        if (b < 1) continue;
        ensure_at_least(br.BRIDGE_INFLOW_Q, static_cast<std::size_t>(b), 0.0);
        ensure_at_least(br.BRIDGE_REVERSE_INFLOW_Q, static_cast<std::size_t>(b), 0.0);
        ensure_at_least(hs.HYDSTR_BRIDGE_Q_PREV, static_cast<std::size_t>(s), 0.0);
        if (!io.record(0, "bridge inflow and discharge",
                       {&br.BRIDGE_INFLOW_Q(b), &br.BRIDGE_REVERSE_INFLOW_Q(b), &hs.HYDSTR_BRIDGE_Q_PREV(s)}))
            return false;
    }
    return true;
}

// The interval averages of each structure's inflow and outflow discharge and
// its discharge factor. The sums of an interval start from the average of the
// one before (it counts as one sample of the next average), so without them a
// continued run's first averages, its maxima and its "HYDROSTRUCT.TMP" rows
// would differ from the whole run's. The factor moves by steps from one
// evaluation to the next (lowered while the structure is submerged); a
// continued run starting it at 1 would pass other water.
bool average_and_factor_records(Model& m, SnapshotRecords& io) {
    auto& hs = m.structures;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        if (!io.record(0, "structure interval averages and discharge factor",
                       {&hs.HYDSTR_QIN_REPORT(s), &hs.HYDSTR_QOUT_REPORT(s), &hs.HYDSTR_Q_FACTOR(s)}))
            return false;
    }
    return true;
}

// The values of each bridge's last evaluation that its interval reports write:
// the free-surface, pressure and overflow discharges and the coefficients. A
// bridge that passes no water keeps them from its last flowing step, so a
// continued run's report rows need them until the bridge flows again.
bool bridge_report_records(Model& m, SnapshotRecords& io) {
    auto& hs = m.structures;
    auto& br = m.bridge;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        const int b = bridge_of(hs, s);
        if (b < 1 || !br.BRIDGE_Q_FREE.holds(b)) continue;
        if (!io.record(0, "bridge report discharges and coefficients",
                       {&br.BRIDGE_Q_FREE(b), &br.BRIDGE_Q_PRESSURE(b), &br.BRIDGE_Q_OVERFLOW(b),
                        &br.BRIDGE_COEF_OVERALL(b), &br.BRIDGE_COEF_BASELINE(b), &br.BRIDGE_COEF_FROUDE(b),
                        &br.BRIDGE_COEF_WINGWALL(b), &br.BRIDGE_COEF_FLOW_ANGLE(b), &br.BRIDGE_COEF_ABUT_DEPTH(b),
                        &br.BRIDGE_COEF_ABUT_SLOPE(b), &br.BRIDGE_COEF_PIER(b)}))
            return false;
    }
    return true;
}

// The rating lines a replacement line has taken over. Once a structure's head
// passes its replacement depth the replacement coefficients overwrite the line
// for the rest of the run; a continued run starting from the lines of the data
// file would pass other water whenever the head is below that depth again.
bool replaced_line_records(Model& m, SnapshotRecords& io) {
    auto& hs = m.structures;
    const int columns = static_cast<int>(hs.HYDSTR_REPL_FLAG.cols());
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        for (int j = 1; j < columns; ++j) {
            if (hs.HYDSTR_REPL_FLAG(s, j + 1) != 1) continue;
            if (!io.record(0, "structure rating line with a replacement",
                           {&hs.HYDSTR_QCOEF(s, j), &hs.HYDSTR_QEXP(s, j), &hs.HYDSTR_ACOEF(s, j),
                            &hs.HYDSTR_AEXP(s, j)}))
                return false;
        }
    }
    return true;
}

// The marks of the warnings a run writes once (per structure or per run) and
// the count of discharge-above-inflow lines of each structure, so that a
// continued run does not repeat what the run before it wrote.
bool warning_records(Model& m, SnapshotRecords& io) {
    auto& hs = m.structures;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        if (!io.record(0, "structure warning marks",
                       {&hs.HYDSTR_WARN_UPSTREAM(s), &hs.HYDSTR_WARN_ADJUSTED(s), &hs.HYDSTR_WARN_SHALLOW(s),
                        &hs.HYDSTR_WARN_INFLOW_COUNT(s)}))
            return false;
    }
    return io.record(0, "structure run warning marks", {&hs.HYDSTR_WARN_MAXSTAGE, &hs.HYDSTR_WARN_INFLOW});
}

// The revised rating table of each rating-table structure: the pairs of head
// and discharge recorded while its discharge was lowered, with their count and
// the mark that the table was revised. The table is written at the end of the
// run, so a continued run needs the pairs recorded before the stop; it also
// records no new pair within half a step of a recorded one. Every slot is
// kept, used or not, so that the records follow from the structures alone.
bool revised_table_records(Model& m, SnapshotRecords& io) {
    auto& hs = m.structures;
    const int pairs = static_cast<int>(hs.HYDSTR_REVTABLE_DEPTH.cols());
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        if (hs.ICURVTABLE(s) != 1) continue;
        if (!io.record(0, "structure revised rating table count",
                       {&hs.HYDSTR_REVTABLE_COUNT(s), &hs.HYDSTR_REVTABLE_FLAG(s)}))
            return false;
        for (int k = 1; k <= pairs; ++k) {
            if (!io.record(0, "structure revised rating table pair",
                           {&hs.HYDSTR_REVTABLE_DEPTH(s, k), &hs.HYDSTR_REVTABLE_Q(s, k)}))
                return false;
        }
    }
    return true;
}

}  // namespace

bool snapshot_structure_records(Model& m, SnapshotRecords& io) {
    auto& hs = m.structures;
    const int n = hs.HYDSTR_COUNT;
    for (int s = 1; s <= n; ++s) {
        if (!io.record(0, "structure maximum discharge", {&hs.MAX_HYDSTR_Q(s)})) return false;
        if (!io.record(0, "structure maximum discharge time", {&hs.MAX_HYDSTR_Q_TIME(s)})) return false;
    }
    for (int s = 1; s <= n; ++s) {
        if (hs.HYDSTR_LONG_CULVERT(s) != 1) continue;
        if (!io.record(0, "long culvert state",
                       {&hs.HYDSTR_LC_INFLOW_PREV(s), &hs.HYDSTR_LC_OUTFLOW_PREV(s), &hs.HYDSTR_LC_DVOL(s),
                        &hs.HYDSTR_LC_CELERITY(s), &hs.HYDSTR_LC_AREA(s)}))
            return false;
    }
    if (!io.record(0, "long culvert volumes", {&hs.HYDSTR_OUT_VOLUME, &hs.HYDSTR_OUT_VOLUME_CHAN}) ||
        !io.record(0, "channel withdrawal by structures", {&hs.HYDSTR_CHAN_WITHDRAWAL_VOLUME}))
        return false;
    return long_culvert_sediment_records(m, io) && bridge_memory_records(m, io) && average_and_factor_records(m, io) &&
           bridge_report_records(m, io) && replaced_line_records(m, io) && warning_records(m, io) &&
           revised_table_records(m, io);
}

}  // namespace rivula::structures
