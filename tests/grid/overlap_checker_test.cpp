// The overlap checker of the check mode (DEBUG).
//
// A plain reference checker below compares every pair of list entries with
// nested loops, in the order the checks are specified; on random small
// projects DEBUG must write exactly its "ERROR.CHK" and debug-log text. The
// edge cases then pin the texts, codes, counts and thresholds by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/check_file.h"
#include "grid/overlap_checker.h"
#include "grid/overlap_findings.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula {
namespace {

using overlap::Row;
using testing::ProjectDir;

// ---------------------------------------------------------------- running DEBUG

struct Output {
    std::string chk;  // what DEBUG added to "ERROR.CHK"
    std::string log;  // what DEBUG added to the debug log
};

// Runs DEBUG in a fresh project directory and returns only the text it added. Both files must be
// open before the call, and they are read back after close.
Output run_debug(Model& m) {
    ProjectDir dir;
    auto& chk = m.input.check;
    chk.set_echo(nullptr);
    EXPECT_TRUE(chk.open(dir.path()).ok());
    EXPECT_TRUE(chk.open_debug_log(dir.path(), "DEBUG_TEST.OUT", "1").ok());
    // The length of what opening the file wrote is taken before DEBUG runs, so that exactly this
    // much can be cut off afterwards.
    const std::size_t header = dir.read("ERROR.CHK").size();
    DEBUG(m);
    chk.close();
    Output out;
    out.chk = dir.read("ERROR.CHK").substr(header);
    const std::string log = dir.read("DEBUG_TEST.OUT");
    // The first line of the debug log is dropped. Without any line break, find gives npos, npos +
    // 1 wraps to 0 and the whole text is kept.
    out.log = log.substr(log.find('\n') + 1);
    return out;
}

// ---------------------------------------------------------------- the reference checker

std::string i9(long v) {
    char buf[32];
    // The number is right-aligned in nine columns, so 7 becomes eight blanks and a 7. A longer
    // number widens the field instead of being cut.
    std::snprintf(buf, sizeof buf, "%9ld", v);
    return buf;
}

// Holds the reference checker for one model. The model is only read, and each finding is appended
// to out at once, so the order of the loops in run is the order of the expected text. The small
// helpers treat a missing or off-grid entry as no match, which lets run loop up to the given
// counts without checking table lengths.
struct Reference {
    const Model& m;
    Output out;
    // m has to be declared before NC, because members are initialised in the order of their
    // declaration.
    long NC = m.grid.GRID_ELEMENT_COUNT;
    // The limit stays 0 when the unit switch is neither 0 nor 1, and then only a share of exactly
    // 0 counts as full.
    double tol = 0.0;

    explicit Reference(const Model& model) : m(model) {
        // ARF_FULL_TOL from its table, single-precision limits and shares widened.
        const double cs = m.grid.CELL_SIZE;
        // Larger cells get a smaller limit: a size of 20 gives 0.15, 30 gives 0.10 and 50 gives
        // 0.05. The digits are those of the float values widened to double, so a share stored as
        // 0.15f still meets the limit exactly.
        if (m.units.UNITS_SWITCH == 0) {
            if (cs >= 50.0) tol = 0.05000000074505806;
            else if (cs > 20.0 && cs < 50.0) tol = 0.10000000149011612;
            else if (cs <= 20.0) tol = 0.15000000596046448;
        } else if (m.units.UNITS_SWITCH == 1) {
            // The size is a float too, so 15.24f widens to exactly this bound and falls into the
            // 0.05 class. Comparing with a double 15.24 would put it into the 0.10 class.
            if (cs >= 15.239999771118164) tol = 0.05000000074505806;
            else if (cs > 6.099999904632568 && cs < 15.239999771118164) tol = 0.10000000149011612;
            else if (cs <= 6.099999904632568) tol = 0.15000000596046448;
        }
    }

    // An index the table does not hold reads as 0, which ok rejects. A count larger than its table
    // therefore adds no findings.
    static int E(const Table<int>& t, long i) { return t.holds(i) ? t(i) : 0; }
    bool ok(long c) const { return c >= 1 && c <= NC; }
    // The sign of the share is ignored and the limit itself is included. At a limit of 0.15,
    // shares of 0.15, -0.03 and 0 are all full.
    bool full(long c) const {
        const auto& a = m.floodplain.OVR_FREE_AREA_FRACTION;
        return ok(c) && a.holds(c) && std::fabs(a(c)) <= tol;
    }
    // Starts just above the limit of full and ends below 1, so no cell is both. Shares of 1.0,
    // -1.0 and 1.2 are neither.
    bool partial(long c) const {
        const auto& a = m.floodplain.OVR_FREE_AREA_FRACTION;
        return ok(c) && a.holds(c) && std::fabs(a(c)) > tol && std::fabs(a(c)) < 1.0;
    }
    // With closed set, a side must be at 0 or below to count; otherwise any value below 1 is
    // enough. A width of 0.5 thus matches only the second form. One matching side settles the
    // answer, so a cell gives at most one finding however many sides are narrowed.
    bool wrf(long c, bool closed) const {
        const auto& w = m.floodplain.WRF;
        if (!ok(c) || static_cast<std::size_t>(c) > w.rows()) return false;
        for (long d = 1; d <= 8; ++d) {
            if (closed ? w(c, d) <= 0.0 : w(c, d) < 1.0) return true;
        }
        return false;
    }
    int flag(long c) const { return ok(c) ? E(m.multchn.MULTCHN_FLAG, c) : 0; }
    // Without a street table each cell reads as 0, so the street checks that ask for a positive
    // element find nothing.
    int street(long c) const { return ok(c) ? E(m.street.STR_ELEMENT_OF_CELL, c) : 0; }
    // Goes from the cell to its channel element and from there to the bed elevation. If the
    // element number is not in the table, the result is false and v keeps its old value, so a
    // caller must test the result before it uses v.
    bool invert(long c, double& v) const {
        const int e = ok(c) ? E(m.channel.CHAN_ELEMENT_OF_CELL, c) : 0;
        if (!m.channel.CHAN_BED_ELEV.holds(e)) return false;
        v = m.channel.CHAN_BED_ELEV(e);
        return true;
    }
    bool ground(long c, double& v) const {
        if (!ok(c) || !m.grid.CELL_ELEV.holds(c)) return false;
        v = m.grid.CELL_ELEV(c);
        return true;
    }

    // Writes one finding to both outputs. The report is an empty line, the text with the cell and
    // another empty line; a row without report text goes to the log only. The log line is 9 + 1 +
    // 6 + 1 + 256 = 273 characters before its line break.
    void rec(long c, const Row& r) {
        if (!r.report.empty()) out.chk += "\n  " + std::string(r.report) + i9(c) + "\n\n";
        char buf[400];
        std::snprintf(buf, sizeof buf, "%9ld,%6s,%256s\n", c, std::string(r.code).c_str(), std::string(r.log).c_str());
        out.log += buf;
    }
    // Each entry is compared first with those before it and then with those after it, so each pair
    // is met from both ends. A cell listed n times gives n(n - 1) findings: 2 for two entries and
    // 6 for three. Entries of 0 or off the grid are equal to each other at times but are never
    // reported.
    void dup(const Table<int>& t, long n, const Row& r) {
        for (long i = 1; i <= n; ++i) {
            for (long j = 1; j <= i - 1; ++j)
                if (ok(E(t, i)) && E(t, i) == E(t, j)) rec(E(t, i), r);
            for (long j = i + 1; j <= n; ++j)
                if (ok(E(t, i)) && E(t, i) == E(t, j)) rec(E(t, i), r);
        }
    }
    // Each matching pair gives its own finding, in the order of list a and then list b. Only a
    // needs the grid check, since an equal entry in b is then on the grid as well.
    void against(const Table<int>& a, long na, const Table<int>& b, long nb, const Row& r) {
        for (long i = 1; i <= na; ++i)
            for (long j = 1; j <= nb; ++j)
                if (ok(E(a, i)) && E(a, i) == E(b, j)) rec(E(a, i), r);
    }
    // Works per list entry and not per cell, so a blocked cell listed twice is reported twice.
    void state(const Table<int>& t, long n, const Row& f, const Row& p) {
        for (long i = 1; i <= n; ++i) {
            if (full(E(t, i))) rec(E(t, i), f);
            if (partial(E(t, i))) rec(E(t, i), p);
        }
    }

    // Runs the groups A to O in a fixed order. The result is compared as one string with what
    // DEBUG wrote, so swapping two groups, or the inner and outer loop of one check, changes the
    // expected text even when the findings are the same.
    Output run() {
        using namespace overlap;
        const auto& c = m.control;
        const auto& in = m.inflow;
        const auto& o = m.outflow;
        const auto& ch = m.channel;
        const auto& hs = m.structures;
        const auto& lv = m.levee;
        const auto& mc = m.multchn;
        const auto& sd = m.stormdrain;
        const long NE = ch.CHAN_ELEMENT_COUNT, NS = hs.HYDSTR_COUNT, NL = lv.LEVEE_COUNT;
        const auto& LB = ch.CHAN_LEFT_BANK_CELL;
        const auto& RB = ch.CHAN_RIGHT_BANK_CELL;
        const auto& HI = hs.HYDSTR_INFLOW_NODE;
        const auto& HO = hs.HYDSTR_OUTFLOW_NODE;
        // Bank checks need channel elements as well as the bank switch. This one condition is
        // shared by the groups for inflows, outflows, stages, banks and storm drains.
        const bool banks = NE > 0 && ch.CHANBANK_SWITCH > 0;
        // Only the first cell is tested against the grid, because equality then settles it for the
        // second. Two rejected entries of 0 do not match.
        auto eq = [&](long a, long b) { return ok(a) && a == b; };

        if (in.INFLOW_FP_NODE_COUNT > 0) {  // A
            const long n = in.INFLOW_FP_NODE_COUNT;
            dup(in.KHIN, n, A1);
            state(in.KHIN, n, A2, A3);
            // Inlet and outlet are joined by "or", so a structure with both nodes on the inflow
            // cell gives one finding and not two.
            if (c.HYDSTR_SWITCH == 1)
                for (long i = 1; i <= n; ++i)
                    for (long s = 1; s <= NS; ++s)
                        if (eq(E(in.KHIN, i), E(HI, s)) || eq(E(in.KHIN, i), E(HO, s))) rec(E(in.KHIN, i), A4);
            // Left and right bank have separate rows here, so an element with both banks on the
            // inflow cell gives two findings, left first.
            if (banks)
                for (long i = 1; i <= n; ++i)
                    for (long e = 1; e <= NE; ++e) {
                        if (eq(E(in.KHIN, i), E(LB, e))) rec(E(in.KHIN, i), A5_LEFT);
                        if (eq(E(in.KHIN, i), E(RB, e))) rec(E(in.KHIN, i), A5_RIGHT);
                    }
            if (c.LEVEE_SWITCH == 1) against(in.KHIN, n, lv.LEVEE_GRID, NL, A6);
            // The outer loop runs over the multiple channel records, so findings follow the record
            // order. Channel inflows are compared here as well, but this is reached only when
            // there is at least one floodplain inflow.
            if (c.MULTCHN_SWITCH == 1)
                for (long r = 1; r <= mc.MULTCHN_COUNT; ++r) {
                    const int x = E(mc.MULTCHN_RECORD_CELL, r);
                    for (long j = 1; j <= n; ++j)
                        if (eq(x, E(in.KHIN, j))) rec(x, A7);
                    for (long j = 1; j <= in.CHAN_INFLOW_COUNT; ++j)
                        if (eq(x, E(in.CHAN_INFLOW_NODE, j))) rec(x, A7);
                }
        }
        // Needs channel inflows and the channel switch. Levees are taken by their count here,
        // whereas the floodplain inflows above ask for the levee switch.
        if (in.CHAN_INFLOW_COUNT > 0 && c.ICHANNEL == 1) {  // B
            dup(in.CHAN_INFLOW_NODE, in.CHAN_INFLOW_COUNT, B1);
            if (banks) against(in.CHAN_INFLOW_NODE, in.CHAN_INFLOW_COUNT, RB, NE, B2);
            if (NL > 0) against(in.CHAN_INFLOW_NODE, in.CHAN_INFLOW_COUNT, lv.LEVEE_GRID, NL, B3);
        }
        // Channel outflows depend only on their own count; the channel switch is not asked for.
        if (o.CHAN_OUTFLOW_COUNT > 0) {  // C
            dup(o.KOUT, o.CHAN_OUTFLOW_COUNT, TWO_OUTFLOWS);
            if (banks) against(o.KOUT, o.CHAN_OUTFLOW_COUNT, RB, NE, C2);
            if (NL > 0) against(o.KOUT, o.CHAN_OUTFLOW_COUNT, lv.LEVEE_GRID, NL, OUTFLOW_ON_LEVEE);
        }
        if (o.OUTFLOW_NODE_COUNT > 0) {  // D
            dup(o.OUTFLOW_NODE_CELL, o.OUTFLOW_NODE_COUNT, TWO_OUTFLOWS);
            // Either bank gives the same row, so an element counts once even if both of its banks
            // are the outflow cell. The element loop is the inner one, which keeps the findings in
            // outflow order.
            if (banks)
                for (long i = 1; i <= o.OUTFLOW_NODE_COUNT; ++i)
                    for (long e = 1; e <= NE; ++e) {
                        const int x = E(o.OUTFLOW_NODE_CELL, i);
                        if (eq(x, E(LB, e)) || eq(x, E(RB, e))) rec(x, D2);
                    }
            if (NL > 0) against(o.OUTFLOW_NODE_CELL, o.OUTFLOW_NODE_COUNT, lv.LEVEE_GRID, NL, OUTFLOW_ON_LEVEE);
        }
        if (o.STAGE_BC_COUNT > 0) {  // E
            dup(o.TIMESTAGE_NODE, o.STAGE_BC_COUNT, E1);
            if (banks) against(o.TIMESTAGE_NODE, o.STAGE_BC_COUNT, RB, NE, E2);
            if (NL > 0) against(o.TIMESTAGE_NODE, o.STAGE_BC_COUNT, lv.LEVEE_GRID, NL, E3);
        }
        // F
        if (o.CHAN_OUTFLOW_COUNT > 0 && o.STAGE_BC_COUNT > 0)
            against(o.KOUT, o.CHAN_OUTFLOW_COUNT, o.TIMESTAGE_NODE, o.STAGE_BC_COUNT, F1);
        // The three kinds of outflow boundary are compared pairwise after each was checked for its
        // own duplicates. The list given first sets the order of the findings.
        if (o.OUTFLOW_NODE_COUNT > 0 && o.STAGE_BC_COUNT > 0)
            against(o.OUTFLOW_NODE_CELL, o.OUTFLOW_NODE_COUNT, o.TIMESTAGE_NODE, o.STAGE_BC_COUNT, F2);
        if (o.OUTFLOW_NODE_COUNT > 0 && o.CHAN_OUTFLOW_COUNT > 0)
            against(o.OUTFLOW_NODE_CELL, o.OUTFLOW_NODE_COUNT, o.KOUT, o.CHAN_OUTFLOW_COUNT, TWO_OUTFLOWS);
        // G
        state(o.KOUT, o.CHAN_OUTFLOW_COUNT, OUTFLOW_FULL, OUTFLOW_PARTIAL);
        // All blocked-cell findings of a list come before its narrowed-side findings, so the two
        // steps cannot be merged into one loop.
        for (long i = 1; i <= o.CHAN_OUTFLOW_COUNT; ++i)
            if (E(o.KOUT, i) != 0 && wrf(E(o.KOUT, i), false)) rec(E(o.KOUT, i), OUTFLOW_WRF);
        state(o.TIMESTAGE_NODE, o.STAGE_BC_COUNT, G3_FULL, G3_PARTIAL);
        // A stage cell is reported only for a closed side, while the two outflow lists are
        // reported for any narrowed side.
        for (long i = 1; i <= o.STAGE_BC_COUNT; ++i)
            if (E(o.TIMESTAGE_NODE, i) != 0 && wrf(E(o.TIMESTAGE_NODE, i), true))
                rec(E(o.TIMESTAGE_NODE, i), OUTFLOW_WRF);
        state(o.OUTFLOW_NODE_CELL, o.OUTFLOW_NODE_COUNT, OUTFLOW_FULL, OUTFLOW_PARTIAL);
        for (long i = 1; i <= o.OUTFLOW_NODE_COUNT; ++i)
            if (E(o.OUTFLOW_NODE_CELL, i) != 0 && wrf(E(o.OUTFLOW_NODE_CELL, i), false))
                rec(E(o.OUTFLOW_NODE_CELL, i), OUTFLOW_WRF);
        if (c.HYDSTR_SWITCH == 1) {  // H
            for (long s = 1; s <= NS; ++s) {
                const int a = E(HI, s), b = E(HO, s);
                if (full(a)) rec(a, HS_FULL);
                if (partial(a)) rec(a, HS_PARTIAL);
                if (full(b)) rec(b, HS_FULL);
                if (partial(b)) rec(b, HS_PARTIAL);
                // A structure without an entry gets -1, which matches none of the four slope tests
                // below.
                const int kind = hs.IFPORCHAN.holds(s) ? hs.IFPORCHAN(s) : -1;
                double x = 0, y = 0;
                bool adverse = false;
                // The value picks which elevations are compared: 0 is ground to ground, 1 channel
                // to channel, 2 ground to channel and 3 channel to ground. The order within each
                // condition matters, because x and y must both be read before they are compared. A
                // missing elevation ends the test as not adverse, and equal heights are not
                // adverse either.
                if (kind == 0) adverse = ground(a, x) && ground(b, y) && y > x;
                if (kind == 1 && c.ICHANNEL == 1) adverse = invert(a, x) && invert(b, y) && y > x;
                if (kind == 2 && c.ICHANNEL == 1) adverse = ground(a, x) && invert(b, y) && y > x;
                if (kind == 3 && c.ICHANNEL == 1) adverse = invert(a, x) && ground(b, y) && y > x;
                if (adverse) {
                    std::string name = hs.HYDSTR_NAME.holds(s) ? hs.HYDSTR_NAME(s) : "";
                    // The name is padded to 30 characters and then cut to 15, so "WEIR" is
                    // followed by 11 blanks and a long name loses its end.
                    name.resize(30, ' ');
                    out.chk += "\n  WARNING:  THE HYDRAULIC STRUCTURE: " + name.substr(0, 15) + " NO. " + i9(s) +
                               " INLET ELEMENT: " + i9(a) + " OUTLET ELEMENT: " + i9(b) +
                               " HAS AN ADVERSE BED SLOPE.  THE OUTLET INVERT IS HIGHER THAN THE INLET INVERT.  "
                               "PLEASE CHECK TO ENSURE THIS IS CORRECT\n";
                    // The report above was written by hand because it holds more than a cell
                    // number. The row passed here has an empty report, so rec adds only the log
                    // line.
                    rec(a, Row{"2000", "", H5.log});
                }
            }
        }
        if (banks) {  // I
            // Each element reports its left bank before its right bank, so the two lists cannot be
            // passed to state one after the other.
            for (long e = 1; e <= NE; ++e) {
                if (full(E(LB, e))) rec(E(LB, e), BANK_FULL);
                if (partial(E(LB, e))) rec(E(LB, e), BANK_PARTIAL);
                if (E(RB, e) != 0) {
                    if (full(E(RB, e))) rec(E(RB, e), BANK_FULL);
                    if (partial(E(RB, e))) rec(E(RB, e), BANK_PARTIAL);
                }
            }
            // Structures are compared with the right bank only, and with inlet before outlet for
            // each element.
            if (c.HYDSTR_SWITCH == 1)
                for (long s = 1; s <= NS; ++s)
                    for (long e = 1; e <= NE; ++e) {
                        if (eq(E(HI, s), E(RB, e))) rec(E(HI, s), I5);
                        if (eq(E(HO, s), E(RB, e))) rec(E(HO, s), I5);
                    }
        }
        if (NL > 0) {  // J
            // One levee entry can give two findings here, one for its blocked share and one for a
            // narrowed side.
            for (long l = 1; l <= NL; ++l) {
                const int x = E(lv.LEVEE_GRID, l);
                if (full(x)) rec(x, J1);
                if (partial(x)) rec(x, J2);
                if (wrf(x, false)) rec(x, J3);
            }
            if (c.HYDSTR_SWITCH == 1)
                for (long s = 1; s <= NS; ++s)
                    for (long l = 1; l <= NL; ++l) {
                        if (eq(E(HI, s), E(lv.LEVEE_GRID, l))) rec(E(HI, s), J4);
                        if (eq(E(HO, s), E(lv.LEVEE_GRID, l))) rec(E(HO, s), J4);
                    }
            // Duplicate levee entries are reported at the end of this group, while the inflow and
            // outflow groups start with theirs.
            dup(lv.LEVEE_GRID, NL, J5);
        }
        if (c.MULTCHN_SWITCH == 1) {  // K
            // All checks of one record are finished before the next record starts. Full and
            // partial share the row K2 with narrowed sides, so a cell that is both blocked and
            // narrowed gives the same text twice.
            for (long r = 1; r <= mc.MULTCHN_COUNT; ++r) {
                const int x = E(mc.MULTCHN_RECORD_CELL, r);
                for (long j = 1; j <= o.CHAN_OUTFLOW_COUNT; ++j)
                    if (eq(x, E(o.KOUT, j))) rec(x, K_CHANNEL_OUTFLOW);
                for (long j = 1; j <= o.OUTFLOW_NODE_COUNT; ++j)
                    if (eq(x, E(o.OUTFLOW_NODE_CELL, j))) rec(x, K_OUTFLOW);
                for (long j = 1; j <= o.STAGE_BC_COUNT; ++j)
                    if (eq(x, E(o.TIMESTAGE_NODE, j))) rec(x, K_STAGE);
                if (full(x)) rec(x, K2);
                if (partial(x)) rec(x, K2);
                if (wrf(x, false)) rec(x, K2);
            }
            // Any positive flag on a bank cell counts here, unlike the storm drain checks below,
            // which ask for a flag of exactly 1.
            if (c.ICHANNEL == 1 && ch.CHANBANK_SWITCH >= 1 && NE >= 1)
                for (long e = 1; e <= NE; ++e) {
                    if (flag(E(LB, e)) > 0) rec(E(LB, e), K4);
                    if (E(RB, e) != 0 && flag(E(RB, e)) > 0) rec(E(RB, e), K4);
                }
            // A single levee element is not checked; the comparison starts at two.
            if (NL >= 2)
                for (long l = 1; l <= NL; ++l)
                    if (flag(E(lv.LEVEE_GRID, l)) > 0) rec(E(lv.LEVEE_GRID, l), K5);
            dup(mc.MULTCHN_RECORD_CELL, mc.MULTCHN_COUNT, K_TWO_RECORDS);
        }
        if (c.SWMM_SWITCH == 1) {  // L
            const auto& IN = sd.SWMM_INLET_CELL;
            const auto& OF = sd.SWMM_OUTFALL_CELL;
            const long ni = sd.SWMM_NINLETS, nf = sd.SWMM_NOUTFALLS;
            state(IN, ni, L1_FULL, L1_PARTIAL);
            state(OF, nf, L2_FULL, L2_PARTIAL);
            // This check also starts at two levee elements. The levee is the outer loop, and for
            // each one the outfalls come before the inlets.
            if (NL >= 2)
                for (long l = 1; l <= NL; ++l) {
                    for (long j = 1; j <= nf; ++j)
                        if (eq(E(OF, j), E(lv.LEVEE_GRID, l))) rec(E(lv.LEVEE_GRID, l), L3_OUTFALL);
                    for (long j = 1; j <= ni; ++j)
                        if (eq(E(IN, j), E(lv.LEVEE_GRID, l))) rec(E(lv.LEVEE_GRID, l), L3_INLET);
                }
            dup(IN, ni, L4);
            // The comparison between inlets and outfalls stands between the two duplicate checks,
            // and the expected text depends on that place.
            against(IN, ni, OF, nf, L5);
            dup(OF, nf, L6);
            if (banks)
                for (long e = 1; e <= NE; ++e) {
                    for (long j = 1; j <= ni; ++j)
                        if (eq(E(IN, j), E(RB, e))) rec(E(RB, e), L7_INLET);
                    for (long j = 1; j <= nf; ++j)
                        if (eq(E(OF, j), E(RB, e))) rec(E(RB, e), L7_OUTFALL);
                }
            if (c.MULTCHN_SWITCH == 1) {
                // A flag of 2 is passed over here, although it counts as a multiple channel for
                // banks and levees.
                for (long j = 1; j <= ni; ++j)
                    if (flag(E(IN, j)) == 1) rec(E(IN, j), L8_INLET);
                for (long j = 1; j <= nf; ++j)
                    if (flag(E(OF, j)) == 1) rec(E(OF, j), L8_OUTFALL);
            }
        }
        if (c.STREET_SWITCH == 1) {  // M
            // The outfall list is read under the street switch alone, so these findings appear
            // even when the storm drain switch is off.
            for (long j = 1; j <= sd.SWMM_NOUTFALLS; ++j)
                if (street(E(sd.SWMM_OUTFALL_CELL, j)) > 0) rec(E(sd.SWMM_OUTFALL_CELL, j), M1);
            // Streets have no list of their own in these checks, so the walk goes over the cells
            // and the findings come out in ascending cell order.
            for (long i = 1; i <= NC; ++i)
                if (street(i) > 0) {
                    if (full(i)) rec(i, M2_FULL);
                    if (partial(i)) rec(i, M2_PARTIAL);
                }
            if (c.HYDSTR_SWITCH == 1)
                for (long s = 1; s <= NS; ++s) {
                    if (street(E(HI, s)) > 0) rec(E(HI, s), M3);
                    if (street(E(HO, s)) > 0) rec(E(HO, s), M3);
                }
            // The condition is at least 1, so a switch value of 2 runs this check although the
            // groups that ask for exactly 1 are skipped.
            if (c.MULTCHN_SWITCH >= 1)
                for (long i = 1; i <= NC; ++i)
                    if (street(i) > 0) {
                        if (flag(i) == 1) rec(i, M4_CHANNEL);
                        if (flag(i) == 2) rec(i, M4_GUTTER);
                    }
        }
        // Everything after this point needs the channel switch, so a model without channels ends
        // here with the findings collected so far.
        if (c.ICHANNEL != 1) return out;
        if (NE > 0) {  // N
            for (long e = 1; e <= NE; ++e)
                for (long f = 1; f <= NE; ++f) {
                    if (f == e) continue;
                    const int marker = ok(e) ? E(ch.CHAN_INTERIOR_CELL, e) : 0;
                    if (eq(E(LB, e), E(RB, f)) && marker != 0) rec(marker, N_EXTENSION);
                    // The pair is met once from each element, so two elements with the same left
                    // bank give two findings for it.
                    if (eq(E(LB, e), E(LB, f))) rec(E(LB, e), N_EXTENSION);
                }
        }
        // Walks the grid and takes only cells marked 2. Every check is made for one cell before
        // the next is visited, which groups the findings by cell and not by kind. The plain
        // comparisons with i need no grid check, since i is always within it.
        for (long i = 1; i <= NC; ++i) {  // O
            if (E(ch.CHAN_INTERIOR_CELL, i) != 2) continue;
            // Both inflow lists are walked with one index up to the longer count, so their
            // findings alternate: entry 1 of the floodplain list, entry 1 of the channel list,
            // then entry 2 of each. Two separate loops would give another order.
            for (long j = 1; j <= std::max(in.INFLOW_FP_NODE_COUNT, in.CHAN_INFLOW_COUNT); ++j) {
                if (j <= in.INFLOW_FP_NODE_COUNT && E(in.KHIN, j) == i) rec(i, O1_FP);
                if (j <= in.CHAN_INFLOW_COUNT && E(in.CHAN_INFLOW_NODE, j) == i) rec(i, O1_CH);
            }
            for (long j = 1; j <= o.CHAN_OUTFLOW_COUNT; ++j)
                if (E(o.KOUT, j) == i) rec(i, O2);
            for (long j = 1; j <= o.OUTFLOW_NODE_COUNT; ++j)
                if (E(o.OUTFLOW_NODE_CELL, j) == i) rec(i, O3);
            for (long j = 1; j <= o.STAGE_BC_COUNT; ++j)
                if (E(o.TIMESTAGE_NODE, j) == i) rec(i, O4);
            if (full(i)) rec(i, O5_FULL);
            if (partial(i)) rec(i, O5_PARTIAL);
            if (wrf(i, false)) rec(i, O5_WRF);
            if (c.HYDSTR_SWITCH == 1 && NS > 0)
                for (long s = 1; s <= NS; ++s) {
                    if (E(HI, s) == i) rec(i, O6);
                    if (E(HO, s) == i) rec(i, O6);
                }
            if (c.LEVEE_SWITCH == 1 && NL > 0)
                for (long l = 1; l <= NL; ++l)
                    if (E(lv.LEVEE_GRID, l) == i) rec(i, O7);
            if (c.MULTCHN_SWITCH == 1 && flag(i) > 0) rec(i, O8);
            if (c.SWMM_SWITCH == 1) {
                for (long j = 1; j <= sd.SWMM_NINLETS; ++j)
                    if (E(sd.SWMM_INLET_CELL, j) == i) rec(i, O9_INLET);
                for (long j = 1; j <= sd.SWMM_NOUTFALLS; ++j)
                    if (E(sd.SWMM_OUTFALL_CELL, j) == i) rec(i, O9_OUTFALL);
            }
        }
        return out;
    }
};

// ---------------------------------------------------------------- random projects

class RandomProject {
public:
    explicit RandomProject(unsigned seed) : rng_(seed) {}

    // Draws one complete model. The grid size has to come first, because the cell tables and the
    // lists are built from it.
    std::unique_ptr<Model> make() {
        auto mp = std::make_unique<Model>();
        Model& m = *mp;
        // Between 4 and 14 cells are few enough for the lists to hit the same cells often.
        const int n = pick(4, 14);
        cells_ = n;
        m.grid.GRID_ELEMENT_COUNT = n;
        // Several sizes lie on a class bound, such as 20 and 50 in one unit system and 6.1f and
        // 15.24f in the other.
        const float sizes[] = {6.1f, 10.0f, 15.24f, 20.0f, 30.0f, 50.0f};
        m.grid.CELL_SIZE = sizes[pick(0, 5)];
        // A quarter of the projects get unit value 2, for which the full-blocking limit stays at
        // 0.
        m.units = make_unit_system(pick(0, 3) == 3 ? 2 : pick(0, 1));
        // The shares cover both sides of the limits: 0.15f is exactly on one and 0.16 just above
        // it. Negative values and 1.2 test the use of the absolute value and the upper end at 1.
        const double shares[] = {1.0, 1.0, 0.5, 0.0, -0.03, 0.1, static_cast<double>(0.15f), -1.0, 1.2, 0.16};
        m.floodplain.OVR_FREE_AREA_FRACTION.assign(n, 1.0);
        for (auto& v : m.floodplain.OVR_FREE_AREA_FRACTION) v = shares[pick(0, 9)];
        m.floodplain.WRF.assign(n, 8, 1.0);
        for (int i = 1; i <= n; ++i)
            if (pick(0, 3) == 0) m.floodplain.WRF(i, pick(1, 8)) = pick(0, 1) == 0 ? 0.5 : 0.0;
        m.grid.CELL_ELEV.assign(n, 0.0);
        // Only four heights are possible, so equal ground at inlet and outlet is common and tests
        // that a level structure is not reported.
        for (auto& v : m.grid.CELL_ELEV) v = 100.0 + pick(0, 3) * 0.25;

        auto& c = m.control;
        c.ICHANNEL = pick(0, 3) == 0 ? 0 : 1;
        c.HYDSTR_SWITCH = pick(0, 3) == 0 ? 0 : 1;
        c.LEVEE_SWITCH = pick(0, 3) == 0 ? 0 : 1;
        // The value 2 comes up in a fifth of the projects, and it separates the checks that ask
        // for exactly 1 from the one that asks for at least 1.
        c.MULTCHN_SWITCH = pick(0, 4) == 0 ? 2 : pick(0, 3) == 0 ? 0 : 1;
        c.SWMM_SWITCH = pick(0, 3) == 0 ? 0 : 1;
        c.STREET_SWITCH = pick(0, 3) == 0 ? 0 : 1;

        m.inflow.INFLOW_FP_NODE_COUNT = list(m.inflow.KHIN);
        m.inflow.CHAN_INFLOW_COUNT = list(m.inflow.CHAN_INFLOW_NODE);
        m.outflow.CHAN_OUTFLOW_COUNT = list(m.outflow.KOUT);
        m.outflow.OUTFLOW_NODE_COUNT = list(m.outflow.OUTFLOW_NODE_CELL);
        m.outflow.STAGE_BC_COUNT = list(m.outflow.TIMESTAGE_NODE);
        m.levee.LEVEE_COUNT = list(m.levee.LEVEE_GRID);
        m.stormdrain.SWMM_NINLETS = list(m.stormdrain.SWMM_INLET_CELL);
        m.stormdrain.SWMM_NOUTFALLS = list(m.stormdrain.SWMM_OUTFALL_CELL);
        m.multchn.MULTCHN_COUNT = list(m.multchn.MULTCHN_RECORD_CELL);

        auto& hs = m.structures;
        hs.HYDSTR_COUNT = list(hs.HYDSTR_INFLOW_NODE);
        // The outlet table gets the length of the inlet table. The returned count is ignored,
        // since the structure count was already set from the inlets.
        list(hs.HYDSTR_OUTFLOW_NODE, static_cast<int>(hs.HYDSTR_INFLOW_NODE.size()));
        hs.IFPORCHAN.assign(hs.HYDSTR_INFLOW_NODE.size(), 0);
        // The value 4 belongs to none of the four slope tests, so such a structure must give no
        // slope finding.
        for (auto& k : hs.IFPORCHAN) k = pick(0, 4);
        const char* names[] = {"CULVERT UNDER MAIN STREET", "WEIR", "", "A NAME LONGER THAN THIRTY CHARACTERS"};
        hs.HYDSTR_NAME.assign(hs.HYDSTR_INFLOW_NODE.size(), "");
        for (auto& s : hs.HYDSTR_NAME) s = names[pick(0, 3)];

        auto& ch = m.channel;
        ch.CHAN_ELEMENT_COUNT = list(ch.CHAN_LEFT_BANK_CELL);
        list(ch.CHAN_RIGHT_BANK_CELL, static_cast<int>(ch.CHAN_LEFT_BANK_CELL.size()));
        ch.CHANBANK_SWITCH = pick(0, 3) == 0 ? 0 : 1;
        ch.CHAN_BED_ELEV.assign(ch.CHAN_LEFT_BANK_CELL.size(), 0.0f);
        for (auto& v : ch.CHAN_BED_ELEV) v = 99.5f + 0.25f * static_cast<float>(pick(0, 6));
        ch.CHAN_ELEMENT_OF_CELL.assign(n, 0);
        // The upper end is one past the last element, and 0 is possible too, so some cells point
        // to a bed elevation that does not exist.
        for (auto& e : ch.CHAN_ELEMENT_OF_CELL) e = pick(0, static_cast<int>(ch.CHAN_LEFT_BANK_CELL.size()) + 1);
        ch.CHAN_INTERIOR_CELL.assign(n, 0);
        for (auto& v : ch.CHAN_INTERIOR_CELL) v = pick(0, 2) == 0 ? 2 : pick(-1, 1);

        m.multchn.MULTCHN_FLAG.assign(n, 0);
        for (auto& v : m.multchn.MULTCHN_FLAG) v = pick(0, 2);
        // In a fifth of the projects the street table stays unassigned, even if the street switch
        // is on.
        if (pick(0, 4) != 0) {
            m.street.STR_ELEMENT_OF_CELL.assign(n, 0);
            for (auto& v : m.street.STR_ELEMENT_OF_CELL) v = pick(0, 1) * pick(1, 5);
        }
        return mp;
    }

private:
    // Both ends are included. Each call advances the generator, so adding, removing or moving a
    // draw changes every later value of the project for the same seed.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // A list of cells, many of them shared, some rejected (0) or outside the
    // grid; its count is usually its length, sometimes more or less.
    int list(Table<int>& t, int length = -1) {
        if (length < 0) length = pick(0, 4) == 0 ? 0 : pick(1, 7);
        t.assign(static_cast<std::size_t>(length), 0);
        const int hot = pick(1, cells_);
        for (auto& v : t) {
            const int r = pick(0, 9);
            // Of ten draws, one gives 0, one a cell past the grid, one a negative number, three
            // the shared hot cell and four any cell. The hot cell makes duplicates frequent within
            // a list.
            v = r == 0 ? 0 : r == 1 ? cells_ + pick(1, 3) : r == 2 ? -pick(1, 3) : r < 6 ? hot : pick(1, cells_);
        }
        const int r = pick(0, 9);
        // One list in ten claims two entries more than it has, and one in ten claims one fewer, so
        // its last entry must be ignored.
        return r == 0 ? length + 2 : r == 1 ? std::max(0, length - 1) : length;
    }

    std::mt19937 rng_;
    int cells_ = 1;
};

TEST(OverlapChecker, WritesWhatThePairwiseComparisonWritesOnRandomProjects) {
    long findings = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        auto m = RandomProject(seed).make();
        // The reference takes the model as const and runs first, so it sees the project exactly as
        // it was drawn.
        const Output expected = Reference(*m).run();
        const Output got = run_debug(*m);
        ASSERT_EQ(got.chk, expected.chk) << "seed " << seed;
        ASSERT_EQ(got.log, expected.log) << "seed " << seed;
        // Each finding is one line in the debug log, whereas a report may take three lines, two
        // lines or none.
        findings += static_cast<long>(std::count(expected.log.begin(), expected.log.end(), '\n'));
    }
    // The random projects must exercise the checker, not pass empty.
    EXPECT_GT(findings, 4000);
}

// ---------------------------------------------------------------- edge cases by hand

// One debug record: element, code and text, blanks removed.
using Record = std::tuple<long, std::string, std::string>;

std::string trimmed(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Splits the log by its fixed columns: the cell in 0 to 8, the code in 10 to 15 and the text from
// 17 on. The commas at 9 and 16 are skipped, so a text may itself contain commas.
std::vector<Record> records_of(const std::string& log) {
    std::vector<Record> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.size(), 273u) << line;
        out.emplace_back(std::stol(line.substr(0, 9)), trimmed(line.substr(10, 6)), trimmed(line.substr(17)));
    }
    return out;
}

long line_count(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

// A grid of n cells, free and not narrowed, English, 20 ft.
std::unique_ptr<Model> plain_grid(int n = 10, float size = 20.0f, int units = 0) {
    auto mp = std::make_unique<Model>();
    Model& m = *mp;
    m.grid.GRID_ELEMENT_COUNT = n;
    m.grid.CELL_SIZE = size;
    m.units = make_unit_system(units);
    m.floodplain.OVR_FREE_AREA_FRACTION.assign(n, 1.0);
    m.floodplain.WRF.assign(n, 8, 1.0);
    m.grid.CELL_ELEV.assign(n, 100.0);
    // These tables are sized to the grid so that a test can set one cell directly. The switches
    // and lists stay as a new Model has them, and each test turns on only what it needs.
    m.multchn.MULTCHN_FLAG.assign(n, 0);
    m.channel.CHAN_INTERIOR_CELL.assign(n, 0);
    m.channel.CHAN_ELEMENT_OF_CELL.assign(n, 0);
    return mp;
}

// Sets a list and its count together. The tables are numbered from 1, so cells[0] goes to entry 1.
// Tests that need a count different from the length overwrite it afterwards.
void set_list(Table<int>& t, int& count, std::vector<int> cells) {
    t.assign(cells.size(), 0);
    for (std::size_t i = 0; i < cells.size(); ++i) t(static_cast<long>(i + 1)) = cells[i];
    count = static_cast<int>(cells.size());
}

const std::string TWO_INFLOWS = "There are two inflow conditions imposed at the same cell";

TEST(OverlapChecker, WritesNothingWithoutData) {
    auto m = plain_grid();
    m->control.ICHANNEL = 1;
    // An interior cell alone is no conflict; it takes another item on the same cell to give a
    // finding.
    m->channel.CHAN_INTERIOR_CELL(4) = 2;
    const Output out = run_debug(*m);
    EXPECT_EQ(out.chk, "");
    EXPECT_EQ(out.log, "");
}

TEST(OverlapChecker, AnInflowCellListedTwiceGivesTwoFindingsAndThreeTimesSix) {
    for (auto [times, findings] : {std::pair{2, 2}, std::pair{3, 6}}) {
        auto m = plain_grid();
        set_list(m->inflow.KHIN, m->inflow.INFLOW_FP_NODE_COUNT, std::vector<int>(static_cast<std::size_t>(times), 7));
        const Output out = run_debug(*m);
        EXPECT_EQ(records_of(out.log), std::vector<Record>(static_cast<std::size_t>(findings), {7, "800", TWO_INFLOWS}));
        // Three lines per finding: empty, the text with the cell, empty.
        std::string one = "\n   THERE ARE TWO INFLOW CONDITIONS IMPOSED AT THE SAME CELL:         7\n\n";
        std::string all;
        for (int k = 0; k < findings; ++k) all += one;
        EXPECT_EQ(out.chk, all);
    }
}

TEST(OverlapChecker, FullBlockingShareFollowsUnitsAndCellSize) {
    struct Case { int units; float size; double tol; };
    const Case cases[] = {
        {0, 20.0f, 0.15000000596046448}, {0, 19.0f, 0.15000000596046448}, {0, 30.0f, 0.10000000149011612},
        {0, 50.0f, 0.05000000074505806}, {0, 80.0f, 0.05000000074505806}, {1, 6.1f, 0.15000000596046448},
        {1, 10.0f, 0.10000000149011612}, {1, 15.24f, 0.05000000074505806}, {1, 15.0f, 0.10000000149011612},
        {2, 10.0f, 0.0},
    };
    // The values are compared exactly, since a rounding difference in the limit would move a share
    // of 0.15f from full to partial.
    for (const auto& c : cases) EXPECT_EQ(arf_full_tol(c.units, c.size), c.tol) << c.units << " " << c.size;
}

// At size 20 the limit is 0.15f widened, slightly above the double 0.15, so both shares are full.
// 0.16 and -0.5 are partial, while 1.0 and 1.5 lie outside both ranges and give nothing.
TEST(OverlapChecker, InflowOnBlockedCellsByShare) {
    struct Case { double share; std::vector<Record> expected; };
    const Record full{2, "800", "This grid cell has an INFLOW and a full ARF"};
    const Record partial{2, "800", "This grid cell has an INFLOW and a partial ARF"};
    const Case cases[] = {
        {static_cast<double>(0.15f), {full}}, {0.15, {full}}, {0.16, {partial}}, {1.0, {}},
        {-0.15, {full}}, {-0.5, {partial}}, {0.0, {full}}, {1.5, {}},
    };
    for (const auto& c : cases) {
        auto m = plain_grid(10, 20.0f);
        m->floodplain.OVR_FREE_AREA_FRACTION(2) = c.share;
        set_list(m->inflow.KHIN, m->inflow.INFLOW_FP_NODE_COUNT, {2});
        const Output out = run_debug(*m);
        EXPECT_EQ(records_of(out.log), c.expected) << c.share;
        EXPECT_EQ(line_count(out.chk), 3 * static_cast<long>(c.expected.size()));
    }
}

TEST(OverlapChecker, NarrowedAndClosedSidesOfOutflowAndStageCells) {
    const Record wrf{4, "800", "There is an OUTFLOW and a WRF on the same grid"};
    struct Case { bool stage; double side; std::vector<Record> expected; };
    const Case cases[] = {
        {false, 1.0, {}}, {false, 0.5, {wrf}}, {false, 0.0, {wrf}},  // channel outflow: any narrowed side
        {true, 1.0, {}}, {true, 0.5, {}}, {true, 0.0, {wrf}},        // stage: a closed side only
    };
    for (const auto& c : cases) {
        auto m = plain_grid();
        // Side 6 is a diagonal, so the case also shows that the test looks beyond the four main
        // sides.
        m->floodplain.WRF(4, 6) = c.side;
        if (c.stage) {
            set_list(m->outflow.TIMESTAGE_NODE, m->outflow.STAGE_BC_COUNT, {4});
        } else {
            set_list(m->outflow.KOUT, m->outflow.CHAN_OUTFLOW_COUNT, {4});
        }
        EXPECT_EQ(records_of(run_debug(*m).log), c.expected) << c.stage << " " << c.side;
    }
}

TEST(OverlapChecker, AdverseSlopeOfAChannelToChannelStructure) {
    for (int ichannel : {1, 0}) {
        auto m = plain_grid();
        m->control.ICHANNEL = ichannel;
        m->control.HYDSTR_SWITCH = 1;
        auto& hs = m->structures;
        set_list(hs.HYDSTR_INFLOW_NODE, hs.HYDSTR_COUNT, {2});
        // The second call writes the same count of 1 again; both node lists must have equal length
        // for this to hold.
        set_list(hs.HYDSTR_OUTFLOW_NODE, hs.HYDSTR_COUNT, {3});
        hs.IFPORCHAN.assign(1, 1);
        hs.HYDSTR_NAME.assign(1, "CULVERT UNDER ROAD 7          ");
        m->channel.CHAN_ELEMENT_OF_CELL(2) = 1;
        m->channel.CHAN_ELEMENT_OF_CELL(3) = 2;
        m->channel.CHAN_BED_ELEV.assign(2, 100.0f);
        // Cell 2 leads to element 1 at 100.0 and cell 3 to element 2 at 100.01, so the outlet lies
        // 0.01 higher and is adverse.
        m->channel.CHAN_BED_ELEV(2) = 100.01f;
        const Output out = run_debug(*m);
        if (ichannel == 0) {
            EXPECT_EQ(out.chk, "");
            EXPECT_EQ(out.log, "");
            continue;
        }
        // Two lines: empty, then the warning.
        EXPECT_EQ(out.chk,
                  "\n  WARNING:  THE HYDRAULIC STRUCTURE: CULVERT UNDER R NO.         1 INLET ELEMENT:         2 "
                  "OUTLET ELEMENT:         3 HAS AN ADVERSE BED SLOPE.  THE OUTLET INVERT IS HIGHER THAN THE "
                  "INLET INVERT.  PLEASE CHECK TO ENSURE THIS IS CORRECT\n");
        EXPECT_EQ(records_of(out.log),
                  (std::vector<Record>{{2, "2000",
                                        "Hydraulic structure has an adverse bed slope.  Outlet invert is higher than "
                                        "the inlet invert.  Please check to ensure this is correct"}}));
    }
}

TEST(OverlapChecker, LeveesOnMultipleChannelsNeedTwoLeveeElements) {
    const Record k5a{4, "8000", "Levee on a Multiple Channel element"};
    const Record k5b{6, "8000", "Levee on a Multiple Channel element"};
    for (auto [cells, expected] : {std::pair{std::vector<int>{4}, std::vector<Record>{}},
                                   std::pair{std::vector<int>{4, 6}, std::vector<Record>{k5a, k5b}}}) {
        auto m = plain_grid();
        m->control.MULTCHN_SWITCH = 1;
        m->multchn.MULTCHN_FLAG(4) = 1;
        m->multchn.MULTCHN_FLAG(6) = 1;
        // The levee switch is not set here, because this check depends on the number of levee
        // elements.
        set_list(m->levee.LEVEE_GRID, m->levee.LEVEE_COUNT, cells);
        EXPECT_EQ(records_of(run_debug(*m).log), expected);
    }
}

TEST(OverlapChecker, ChannelExtensionsAndInteriorCellsOnlyWithChannels) {
    for (int ichannel : {0, 1}) {
        auto m = plain_grid();
        m->control.ICHANNEL = ichannel;
        auto& ch = m->channel;
        // Elements 1 and 2 share left bank cell 3, so each finds the other and cell 3 is logged
        // twice.
        set_list(ch.CHAN_LEFT_BANK_CELL, ch.CHAN_ELEMENT_COUNT, {3, 3});
        ch.CHAN_RIGHT_BANK_CELL.assign(2, 0);
        ch.CHAN_INTERIOR_CELL(7) = 2;
        set_list(m->inflow.KHIN, m->inflow.INFLOW_FP_NODE_COUNT, {7});
        const Output out = run_debug(*m);
        if (ichannel == 0) {
            EXPECT_EQ(out.log, "");
            continue;
        }
        const std::string ext = "Channel extension for grid element extends into another channel element";
        EXPECT_EQ(records_of(out.log), (std::vector<Record>{{3, "1000", ext},
                                                             {3, "1000", ext},
                                                             {7, "1000", "Inflow FP on a CH interior element"}}));
        // The extensions go to the debug log only.
        EXPECT_EQ(out.chk, "\n   Inflow on a CH interior element:         7\n\n");
    }
}

TEST(OverlapChecker, AMultipleChannelCellGivenTwiceIsReportedTwice) {
    auto m = plain_grid();
    m->control.MULTCHN_SWITCH = 1;
    m->multchn.MULTCHN_FLAG(5) = 1;
    set_list(m->multchn.MULTCHN_RECORD_CELL, m->multchn.MULTCHN_COUNT, {5, 5});
    const Output out = run_debug(*m);
    const Record twice{5, "8000", "Multiple Channel Element on a Multiple Channel Element"};
    EXPECT_EQ(records_of(out.log), (std::vector<Record>{twice, twice}));
    // Two findings of three lines each give the six lines.
    EXPECT_EQ(line_count(out.chk), 6);
    EXPECT_NE(out.chk.find("   MULTIPLE CHANNEL ELEMENT ON A MULTIPLE CHANNEL ELEMENT:         5\n"), std::string::npos);
}

TEST(OverlapChecker, DistinctMultipleChannelCellsGiveNothing) {
    const int n = 10000;
    auto m = plain_grid(n);
    m->control.MULTCHN_SWITCH = 1;
    m->control.ICHANNEL = 1;
    // Every cell is flagged as a multiple channel and listed once, so a flag alone must not be
    // taken for a second record. The list has 10000 entries, about 100 million ordered pairs, and
    // none of them match.
    m->multchn.MULTCHN_FLAG.fill(1);
    std::vector<int> cells(n);
    for (int i = 0; i < n; ++i) cells[static_cast<std::size_t>(i)] = i + 1;
    set_list(m->multchn.MULTCHN_RECORD_CELL, m->multchn.MULTCHN_COUNT, cells);
    const Output out = run_debug(*m);
    EXPECT_EQ(out.chk, "");
    EXPECT_EQ(out.log, "");
}

TEST(OverlapChecker, AnOutfallInAChannelInteriorCellIsReportedOnceAtThatCell) {
    auto m = plain_grid();
    m->control.ICHANNEL = 1;
    m->control.SWMM_SWITCH = 1;
    m->channel.CHAN_INTERIOR_CELL(6) = 2;
    set_list(m->stormdrain.SWMM_OUTFALL_CELL, m->stormdrain.SWMM_NOUTFALLS, {6});
    // The inlet is on cell 8, which is not an interior cell, so only the outfall may be reported.
    // The report text names both kinds, while the log text names the outfall.
    set_list(m->stormdrain.SWMM_INLET_CELL, m->stormdrain.SWMM_NINLETS, {8});
    const Output out = run_debug(*m);
    EXPECT_EQ(records_of(out.log), (std::vector<Record>{{6, "2000", "Outfall on a CH interior element"}}));
    EXPECT_EQ(out.chk, "\n   Inlet/Outfall on a CH interior element:         6\n\n");
}

TEST(OverlapChecker, RejectedAndOutOfGridEntriesTakePartInNoTest) {
    auto m = plain_grid();
    auto& c = m->control;
    // All switches are on, so the result cannot be empty merely because a group was skipped.
    c.ICHANNEL = c.HYDSTR_SWITCH = c.LEVEE_SWITCH = c.MULTCHN_SWITCH = c.SWMM_SWITCH = c.STREET_SWITCH = 1;
    m->floodplain.OVR_FREE_AREA_FRACTION.fill(0.0);  // every cell blocked: an entry on a cell would be reported
    set_list(m->inflow.KHIN, m->inflow.INFLOW_FP_NODE_COUNT, {0, 0, 11});
    set_list(m->inflow.CHAN_INFLOW_NODE, m->inflow.CHAN_INFLOW_COUNT, {0, -1});
    set_list(m->outflow.KOUT, m->outflow.CHAN_OUTFLOW_COUNT, {0, 0});
    // Cell 12 is listed twice but the grid ends at 10, so equal entries outside it must not count
    // as duplicates.
    set_list(m->outflow.OUTFLOW_NODE_CELL, m->outflow.OUTFLOW_NODE_COUNT, {0, 12, 12});
    set_list(m->outflow.TIMESTAGE_NODE, m->outflow.STAGE_BC_COUNT, {0});
    set_list(m->levee.LEVEE_GRID, m->levee.LEVEE_COUNT, {0, 0});
    set_list(m->stormdrain.SWMM_INLET_CELL, m->stormdrain.SWMM_NINLETS, {0, 0});
    set_list(m->stormdrain.SWMM_OUTFALL_CELL, m->stormdrain.SWMM_NOUTFALLS, {0});
    set_list(m->multchn.MULTCHN_RECORD_CELL, m->multchn.MULTCHN_COUNT, {0, 0});
    auto& hs = m->structures;
    set_list(hs.HYDSTR_INFLOW_NODE, hs.HYDSTR_COUNT, {0});
    set_list(hs.HYDSTR_OUTFLOW_NODE, hs.HYDSTR_COUNT, {0});
    hs.IFPORCHAN.assign(1, 0);
    auto& ch = m->channel;
    set_list(ch.CHAN_LEFT_BANK_CELL, ch.CHAN_ELEMENT_COUNT, {0, 0, 40});
    ch.CHAN_RIGHT_BANK_CELL.assign(3, 0);
    ch.CHANBANK_SWITCH = 1;
    // A count beyond its table: the missing entries do not exist.
    m->levee.LEVEE_COUNT = 50;
    // The table has three entries against a count of a million, so reading past its end has to
    // yield no cell.
    m->inflow.INFLOW_FP_NODE_COUNT = 1000000;
    const Output out = run_debug(*m);
    EXPECT_EQ(out.chk, "");
    EXPECT_EQ(out.log, "");
}

}  // namespace
}  // namespace rivula
