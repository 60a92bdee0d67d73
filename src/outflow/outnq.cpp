// The outflow hydrograph report "OUTNQ.OUT".
#include "outflow/outnq.h"

#include <cmath>
#include <string>

#include "common/record_values.h"
#include "model/model.h"
#include "outflow/downstream_grids.h"
#include "platform/records/records.h"

namespace rivula::outflow {

namespace {

using records::Layout;
using records::Value;

// The spare entries are added to both dimensions of the tables and counted in the size limit. The
// loops here start at 1 and end at N or R: with N = 3 the node tables have 13 entries.
constexpr int SPARE_SLOTS = 10;
constexpr double LARGEST_TABLE = 5.0e7;     // entries of one node-by-interval table at most
constexpr float THRESHOLD_SLOT = 0.001f;     // added before the ceiling of the slot count
constexpr float SMALLEST_REPORTED_Q = 0.01f; // a node with a smaller maximum has no table
constexpr float SHORTEST_ROW_TIME = 0.001f;  // rows of intervals with a later time

using record_values::I;

void note(Model& m, std::string_view text, long line) {
    static const Layout layout("( / 2X '*** ' A I9 ' ***' )");
    m.input.check.write(layout, {Value(text), I(line)});
}

}  // namespace

// The ceiling gives one slot more than a whole number of intervals: an end time of 10 and an
// interval of 0.5 give X = 20, and the ceiling of 20.001 is 21. A result of -1 means too large,
// which the caller must keep apart from 0, no slots.
int outflow_slot_count(double end_time, double interval, double TIME, bool early_end) {
    const float I_single = static_cast<float>(interval);
    // Written as a negated comparison so that a NaN interval also ends here, as zero and negative
    // ones do.
    if (!(I_single > 0.0f)) return 0;
    const float X = early_end ? static_cast<float>(TIME / static_cast<double>(I_single))
                              : static_cast<float>(end_time) / I_single;
    const float ceiling = std::ceil(X + THRESHOLD_SLOT);
    if (!(ceiling > 0.0f)) return 0;
    // This must come before the cast, because converting a float outside the range of int is
    // undefined.
    if (ceiling > 2.0e9f) return -1;  // no table that large can be made
    return static_cast<int>(ceiling);
}

// The cast cuts off the fraction: TIME 10.3 with an interval of 0.5 gives 20.6 and so 20
// intervals. As in the slot count, -1 stands for too many.
int outflow_filled_count(double TIME, double OUTPUT_INTERVAL) {
    if (!(OUTPUT_INTERVAL > 0.0)) return 0;
    const double k = TIME / OUTPUT_INTERVAL;
    if (!(k > 0.0)) return 0;
    if (k > 2.0e9) return -1;
    return static_cast<int>(k);
}

// The order of reads matters: the header of the first file sizes the tables, and the hydrograph
// records are read on from the position behind it. The file of maxima is optional; without it the
// maxima stay zero.
bool read_outflow_hydrographs(Model& m, OutflowHydrographs& h) {
    records::RecordFile* tmp = m.files.file(OUTNQ_TMP_UNIT);
    records::RecordFile* tmp2 = m.files.file(OUTNQ2_TMP_UNIT);
    records::RecordFile* tmpmax = m.files.file(OUTNQMAX_TMP_UNIT);
    if (tmp == nullptr || tmp2 == nullptr) {
        note(m, "THE OUTFLOW HYDROGRAPH SCRATCH FILES ARE NOT OPEN - NO OUTNQ.OUT; OUTFLOW NODES:",
             m.outflow.OUTFLOW_NODE_COUNT);
        return false;
    }
    tmp->rewind();
    tmp2->rewind();
    if (tmpmax != nullptr) tmpmax->rewind();

    int N = 0;
    float interval = 0.0f;
    if (const auto r = tmp->read({N, interval}); !r.ok()) {
        note(m, "OUTNQ.TMP HAS NO READABLE HEADER RECORD - NO OUTNQ.OUT; LINE:", r.line);
        return false;
    }
    float T = 0.0f;
    if (const auto r = tmp2->read({T}); !r.ok()) {
        note(m, "OUTNQ2.TMP HAS NO READABLE END TIME - NO OUTNQ.OUT; LINE:", r.line);
        return false;
    }
    // After an early end the slot count is formed from the clock instead of T, but the record
    // holding T must still be readable.
    const bool early = m.driver.MIN_TIMESTEP_COUNT == MIN_TIMESTEP_EARLY_END;
    const int R = outflow_slot_count(T, interval, m.clock.TIME, early);
    const int K = outflow_filled_count(m.clock.TIME, m.clock.OUTPUT_INTERVAL);
    // The product is formed in double so that large counts cannot overflow int before they are
    // compared. The tests for negative values catch a bad header and the -1 of the two count
    // functions.
    if (N < 0 || R < 0 || K < 0 ||
        (static_cast<double>(N) + SPARE_SLOTS) * (static_cast<double>(R) + SPARE_SLOTS) > LARGEST_TABLE) {
        note(m, "OUTNQ.TMP NAMES MORE OUTFLOW NODES OR INTERVALS THAN CAN BE TABLED - NO OUTNQ.OUT; NODES:", N);
        return false;
    }
    h.N = N;
    h.R = R;
    h.K = K;
    h.with_conc = m.control.MUD == 1 || m.control.ISED == 1;
    const auto nodes = static_cast<std::size_t>(N + SPARE_SLOTS);
    const auto slots = static_cast<std::size_t>(R + SPARE_SLOTS);
    h.OUTHYD_ELEM.assign(nodes, 0);
    h.OUTHYD_TIME.assign(slots, 0.0f);
    h.OUTHYD_Q.assign(nodes, slots, 0.0f);
    if (h.with_conc) h.OUTHYD_CONC.assign(nodes, slots, 0.0f);
    h.OUTHYD_MAX_ELEM.assign(nodes, 0);
    h.OUTHYD_MAX_Q.assign(nodes, 0.0f);
    h.OUTHYD_MAX_TIME.assign(nodes, 0.0);

    // The hydrographs, interval by interval, node by node.
    const int filled = std::min(R, K);
    // K comes from the clock and R from the scratch files, so the smaller of them keeps j inside
    // the tables. The flag carries a stop in the node loop out to the interval loop.
    bool more = true;
    for (int j = 1; j <= filled && more; ++j) {
        for (int k = 1; k <= N; ++k) {
            // Each interval overwrites the element number of the node, and each node overwrites
            // the time of the interval, so both tables keep what was read last.
            h.OUTHYD_ELEM(k) = 0;
            records::IoResult r;
            if (h.with_conc) {
                r = tmp->read({h.OUTHYD_ELEM(k), h.OUTHYD_TIME(j), h.OUTHYD_Q(k, j), h.OUTHYD_CONC(k, j)});
            } else {
                r = tmp->read({h.OUTHYD_ELEM(k), h.OUTHYD_TIME(j), h.OUTHYD_Q(k, j)});
            }
            // The end of the file stops the reading without a message; only a read error is noted.
            // Either way the later slots keep their zeros.
            if (r.error()) note(m, "OUTNQ.TMP: A RECORD CANNOT BE READ; THE HYDROGRAPHS END BEFORE LINE", r.line);
            if (!r.ok()) {
                more = false;
                break;
            }
        }
    }
    // The maxima.
    if (tmpmax != nullptr) {
        // Nodes behind a failed record keep a maximum of 0, which is below the reporting limit, so
        // they get no hydrograph table.
        for (int k = 1; k <= N; ++k) {
            const auto r = tmpmax->read({h.OUTHYD_MAX_ELEM(k), h.OUTHYD_MAX_Q(k), h.OUTHYD_MAX_TIME(k)});
            if (r.error()) note(m, "OUTNQMAX.TMP: A RECORD CANNOT BE READ; THE MAXIMA END BEFORE LINE", r.line);
            if (!r.ok()) break;
        }
    }
    return true;
}

void write_outnq_report(Model& m, const OutflowHydrographs& h) {
    records::RecordFile* out = m.files.file(OUTNQ_OUT_UNIT);
    if (out == nullptr) {
        if (!m.files.open(OUTNQ_OUT_UNIT, "OUTNQ.OUT", records::OpenMode::replace).ok()) return;
        out = m.files.file(OUTNQ_OUT_UNIT);
    }
    static const Layout max_line("( 1X 'THE MAX Q AT OUTFLOW ELEMENT:' I9 2X 'IS: ' F10.2 1X A F8.2 )");
    static const Layout heading("( / 5X 'ELEMENT' 5X 'TIME (HRS)' 5X A )");
    static const Layout heading_conc("( / 5X 'ELEMENT' 5X 'TIME (HRS)' 5X A 5X 'CONC. BY VOL.' )");
    static const Layout first_row("( 3X I9 F9.2 6X F12.2 )");
    static const Layout first_row_conc("( 3X I9 F9.2 6X F12.2 12X F10.3 )");
    static const Layout row("( 11X F10.2 6X F12.2 )");
    static const Layout row_conc("( 11X F10.2 6X F12.2 12X F10.3 )");
    const bool metric = m.units.metric();
    const std::string_view unit_text = metric ? "CMS AT TIME: " : "CFS AT TIME: ";
    const std::string_view discharge = metric ? "DISCHARGE (CMS)" : "DISCHARGE (CFS)";

    std::string text;
    for (int k = 1; k <= h.N; ++k) {
        // This list has a line for each node slot, including those whose hydrograph is left out
        // further down.
        text += max_line.format({I(h.OUTHYD_MAX_ELEM(k)), Value(h.OUTHYD_MAX_Q(k)), Value(unit_text),
                                 Value(h.OUTHYD_MAX_TIME(k))});
    }
    for (int k = 1; k <= h.N; ++k) {
        if (h.OUTHYD_MAX_Q(k) < SMALLEST_REPORTED_Q) continue;
        text += (h.with_conc ? heading_conc : heading).format({Value(discharge)});
        // The row at time 0 is made here and not taken from the tables. It is the one row that
        // carries the element number.
        if (h.OUTHYD_ELEM(k) > 0) {
            if (h.with_conc) {
                text += first_row_conc.format({I(h.OUTHYD_ELEM(k)), Value(0.0), Value(0.0), Value(0.0)});
            } else {
                text += first_row.format({I(h.OUTHYD_ELEM(k)), Value(0.0), Value(0.0)});
            }
        }
        for (int j = 1; j <= h.R; ++j) {
            // Slots that were never filled have time 0 and are dropped here. With R = 21 and K =
            // 20, slot 21 gives no row.
            if (!(h.OUTHYD_TIME(j) > SHORTEST_ROW_TIME)) continue;
            if (h.with_conc) {
                text += row_conc.format({Value(h.OUTHYD_TIME(j)), Value(h.OUTHYD_Q(k, j)), Value(h.OUTHYD_CONC(k, j))});
            } else {
                text += row.format({Value(h.OUTHYD_TIME(j)), Value(h.OUTHYD_Q(k, j))});
            }
        }
        // The text is handed over in pieces of about 1 MiB. The test runs once per tabled node, so
        // a piece can exceed that by one node's table.
        if (text.size() > (1u << 20)) {
            out->write(text);
            text.clear();
        }
    }
    if (!text.empty()) out->write(text);
}

// The tables live only for this call. When the reading fails, neither the report nor the
// downstream transfer runs.
void OUTNQ(Model& m) {
    OutflowHydrographs h;
    if (!read_outflow_hydrographs(m, h)) return;
    write_outnq_report(m, h);
    downstream_grid_transfer(m, h);
}

}  // namespace rivula::outflow
