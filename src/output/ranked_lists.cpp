// Ranked lists and the merge-sort ranking.
#include "output/ranked_lists.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace rivula::output {

namespace {

using records::Layout;

// What counts towards this cap depends on the Bound given to walk_down, so a list may look at far
// more elements than this before it ends.
constexpr int LIST_ROWS = 1000;
constexpr float N_RAISED_MC = 0.00049f;      // multiple-channel n above the cell's original n
// Lies just under 0.001, so a rise of one thousandth passes the strict comparison in
// roughness_changes: 0.040 to 0.041 is listed, 0.040 to 0.0405 is not.
constexpr float N_RAISED = 0.00099f;         // channel or street n above its original n

// Merges the ordered pairs (a1, a2) and (b1, b2) into one ordered run of four;
// on equal values the first pair goes first.
void merge_four(std::span<const double> v, int* r) {
    // Both pairs are copied first because r is overwritten from its front. With values 2, 5, 1, 3
    // and r = 1, 2, 3, 4 the merge takes 3, 1, 4, 2.
    const int a[2] = {r[0], r[1]};
    const int b[2] = {r[2], r[3]};
    int ia = 0;
    int ib = 0;
    for (int k = 0; k < 4; ++k) {
        // A used-up second pair is tested before anything else and a used-up first pair before its
        // value is read, so neither index runs past its two entries.
        if (ib >= 2 || (ia < 2 && v[a[ia] - 1] <= v[b[ib] - 1])) {
            r[k] = a[ia++];
        } else {
            r[k] = b[ib++];
        }
    }
}

}  // namespace

// Sorts element numbers bottom-up: ordered pairs, then groups of four, then merges of runs of 4,
// 8, 16 and so on. Each stage relies on the runs the stage before left at fixed positions, and
// each comparison lets the earlier element win a tie, which keeps equal values in element order.
void D_MRGRNK(std::span<const double> values, std::span<int> ranking) {
    const int n = static_cast<int>(std::min(values.size(), ranking.size()));
    if (n < 1) return;
    // Element numbers count from 1 while the span counts from 0; the ranking holds element numbers
    // throughout, so values are read through this shift.
    const auto v = [&values](int element) { return values[static_cast<std::size_t>(element - 1)]; };
    int* r = ranking.data();
    if (n == 1) {
        r[0] = 1;
        return;
    }
    // Pairs.
    for (int k = 1; k <= n / 2; ++k) {
        // An equal pair counts as ordered; a strict comparison here would swap ties and break the
        // stability of the whole sort.
        if (v(2 * k) >= v(2 * k - 1)) {
            r[2 * k - 2] = 2 * k - 1;
            r[2 * k - 1] = 2 * k;
        } else {
            r[2 * k - 2] = 2 * k;
            r[2 * k - 1] = 2 * k - 1;
        }
    }
    // With an odd count the last element has no partner and stands as a run of one until a later
    // merge takes it in.
    if (n % 2 == 1) r[n - 1] = n;
    if (n == 2) return;
    // Groups of four, and a final group of three.
    int start = 0;
    for (; start + 4 <= n; start += 4) {
        // When the second pair starts no lower than the first pair ends, the four are already in
        // order and the merge is skipped.
        if (v(r[start + 2]) >= v(r[start + 1])) continue;
        merge_four(values, r + start);
    }
    // A remainder of one or two is already an ordered run; only three, a pair and a single, need
    // work. For values 5, 7, 6 the single goes between the pair, giving 1, 3, 2; for 5, 7, 4 it
    // goes in front, giving 3, 1, 2.
    if (n - start == 3) {
        const int a1 = r[start];
        const int a2 = r[start + 1];
        const int b = r[start + 2];
        if (v(b) < v(a2)) {
            if (v(b) >= v(a1)) {
                r[start + 1] = b;
                r[start + 2] = a2;
            } else {
                r[start] = b;
                r[start + 1] = a1;
                r[start + 2] = a2;
            }
        }
    }
    // Doubling merges of neighbouring runs; only the left run is copied.
    std::vector<int> work;
    // A left run without a right neighbour stays where it is for this round, and a right run may
    // be short. With n = 10, run 4 merges positions 1-4 with 5-8 and leaves 9-10 alone; run 8 then
    // merges those eight with the last two.
    for (int run = 4; run < n; run *= 2) {
        for (int s = 0; s + run < n; s += 2 * run) {
            const int right_end = std::min(s + 2 * run, n);
            // The write position equals j minus the number of left entries still to be placed, so
            // it stays behind j while any are left and never overwrites an unread right entry.
            // Copying the left run is therefore enough.
            work.assign(r + s, r + s + run);
            int i = 0;                     // next work entry
            int j = s + run;               // next right-run entry
            int out = s;
            const int left_n = run;
            while (i < left_n && j < right_end) {
                // The left run holds the smaller element numbers, so taking it on equality keeps
                // ties in element order.
                if (v(work[static_cast<std::size_t>(i)]) <= v(r[j])) {
                    r[out++] = work[static_cast<std::size_t>(i++)];
                } else {
                    r[out++] = r[j++];
                }
            }
            while (i < left_n) r[out++] = work[static_cast<std::size_t>(i++)];
            // Remaining right-run entries are already in place.
        }
    }
}

void SSORT(std::span<int> ranking, std::span<const double> values, int n) {
    // Tested before the conversion to an unsigned size, where a negative n would turn into a huge
    // count.
    if (n < 1) return;
    // The count is cut to the shorter span, so neither is overrun; ranking entries beyond it keep
    // their old contents.
    const std::size_t count = std::min({static_cast<std::size_t>(n), ranking.size(), values.size()});
    std::fill(ranking.begin(), ranking.begin() + static_cast<std::ptrdiff_t>(count), 0);
    D_MRGRNK(values.first(count), ranking.first(count));
}

namespace {

// The ranking of a key table, ascending.
std::vector<int> rank(const Table<double>& keys, int n) {
    // The ranking has one entry per key actually present, and none when n is zero or negative, in
    // which case walk_down never calls its entry function.
    n = std::min(n, static_cast<int>(keys.size()));
    std::vector<int> ranking(static_cast<std::size_t>(std::max(n, 0)), 0);
    SSORT(ranking, keys.span(), n);
    return ranking;
}

// A key table of n entries from a table (0 where it holds nothing).
Table<double> keys_of(const Table<double>* t, int n) {
    Table<double> k(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    for (int i = 1; i <= n; ++i) k(i) = at(t, i);
    return k;
}
Table<double> keys_of(const Table<double>& t, int n) { return keys_of(&t, n); }

// What a list makes of one element of its ranking.
enum class Entry {
    skipped,  // below the list's threshold: no row
    listed,   // one row (or, for the cells of "ROUGH.OUT", one counted cell)
    stop,     // the list's file cannot be opened: the list ends here
};

// What bounds a list at LIST_ROWS: the rows it lists, or the elements it
// examines from the top of the ranking, listed or not (the street velocities).
enum class Bound { rows_listed, elements_examined };

// Gives the elements of a ranking to `entry` from the largest key down until
// the bound reaches LIST_ROWS or `entry` stops the list. Returns the rows listed.
template <class EntryFn>
int walk_down(const std::vector<int>& ranking, Bound bound, EntryFn entry) {
    // Rows and progress towards the bound are counted apart. If 200 of 1500 elements qualify, a
    // rows_listed walk visits all 1500, while an elements_examined walk ends after the top 1000;
    // the return value is the rows in both cases.
    int listed = 0;
    int counted = 0;
    for (int k = static_cast<int>(ranking.size()); k >= 1 && counted < LIST_ROWS; --k) {
        const Entry e = entry(ranking[static_cast<std::size_t>(k - 1)]);
        // The element that stops the list is counted neither as a row nor towards the bound.
        if (e == Entry::stop) break;
        if (e == Entry::listed) ++listed;
        if (e == Entry::listed || bound == Bound::elements_examined) ++counted;
    }
    return listed;
}

// Shared by the cell and channel lists of "SUPER.OUT". Its columns must match those of the layout
// with the remark, since rows of both kinds are mixed under one heading.
const Layout& super_row() {
    static const Layout l("( 2X I9 5X F8.2 8X F10.2 10X F8.2 3X I20 )");
    return l;
}
const Layout& super_row_remark() {
    static const Layout l("( 2X I9 5X F8.2 8X F10.2 10X F8.2 3X I20 5X A )");
    return l;
}

const Layout& rough_header() {
    static const Layout l(
        "( / 5X 'TOP 1000 OR LESS FLOODPLAIN, CHANNEL OR STREET MANNINGS N CHANGES FOR DEPTHS GREATER THAN 0.2 FT "
        "OR 0.06 M' / 5X 'FP = FLOODPLAIN, FP-S = FLOODPLAIN STREETS, MC = MULTIPLE CHANNELS, C = CHANNELS, ST = "
        "STREETS' / / 10X 'NODE' 2X 'MAX n' 3X 'ORIG. n' 2X 'TIME (HRS)' )");
    return l;
}

// "ROUGH.OUT", opened (and headed) at its first row.
records::RecordFile* rough_file(Model& m, EndOfRunContext& ctx) {
    // Read before the call that is handed the same flag, so only the list that finds "ROUGH.OUT"
    // not yet open writes the main heading. Cells, channels and streets share the flag through
    // ctx.
    const bool first = !ctx.rough_open;
    records::RecordFile* f = open_report_file(m, UNIT_ROUGH, "ROUGH.OUT", ctx.rough_open);
    if (f != nullptr && first) f->write(rough_header().format({}));
    return f;
}

// Rows are gathered in one string and written at the end. The file is opened and the heading added
// only at the first cell above the threshold, so a run whose keys all stay below it leaves
// "SUPER.OUT" uncreated.
void supercritical_cells(Model& m, EndOfRunContext& ctx) {
    const FloodplainState& fp = m.floodplain;
    if (fp.SUPERCRITICAL_SEEN != 1) return;
    static const Layout header(
        "( / / 2X 'TOP 1000 SUPERCRITICAL OVERLAND FLOW ELEMENTS IN DESCENDING ORDER OF FROUDE NUMBER' / "
        "10X '*** NOTE: THIS LIST MAY NOT EXACTLY CORRELATE WITH THE ROUGH.OUT FILE ***' / "
        "20X 'TO REDUCE THE FROUDE NO: INCREASE FLOODPLAIN n-VALUES OR SHALLOWN FOR LOW FLOWS' / / "
        "7X 'NODE' 4X 'MAX FROUDE NO' 5X 'DEPTH (FT OR M)' 5X 'TIME (HR)' 5X 'NUMBER OF SUPERCRITICAL TIMESTEPS' / )");
    const int n = m.grid.GRID_ELEMENT_COUNT;
    const Table<double> keys = keys_of(&fp.OVR_FROUDE_MAX, n);
    const std::vector<int> ranking = rank(keys, n);
    std::string text;
    records::RecordFile* f = nullptr;
    walk_down(ranking, Bound::rows_listed, [&](int cell) {
        // The negated comparison also skips a key that is not a number, since any comparison with
        // one is false.
        if (!(keys(cell) > static_cast<double>(THRESHOLD_0_001))) return Entry::skipped;
        if (f == nullptr) {
            f = open_report_file(m, UNIT_SUPER, "SUPER.OUT", ctx.super_open);
            if (f == nullptr) return Entry::stop;
            header.format_to(text, {});
        }
        const bool levee = m.control.LEVEE_SWITCH == 1 && at(m.levee.LEVEE_OF_CELL, cell) > 0;
        const bool structure = m.control.HYDSTR_SWITCH == 1 && at(m.structures.HYDSTR_OF_CELL, cell) > 0;
        const std::initializer_list<records::Value> base = {
            I(cell), D(keys(cell)), D(at(fp.OVR_FROUDE_MAX_DEPTH, cell)), D(at(fp.OVR_FROUDE_MAX_TIME, cell)),
            I(at(fp.OVR_SUPER_COUNT, cell))};
        if (!levee && !structure) {
            super_row().format_to(text, base);
        } else {
            // The combined case has to be tested first, or a cell with both a levee and a
            // structure would get the levee remark alone.
            const char* remark = levee && structure ? "POSSIBLE COMBINED LEVEE AND HYDRAULIC STRUCTURE"
                                 : levee           ? "LEVEE - POSSIBLE OVERFLOW"
                                                   : "HYDRAULIC STRUCTURE";
            super_row_remark().format_to(text, {I(cell), D(keys(cell)), D(at(fp.OVR_FROUDE_MAX_DEPTH, cell)),
                                               D(at(fp.OVR_FROUDE_MAX_TIME, cell)), I(at(fp.OVR_SUPER_COUNT, cell)),
                                               S(remark)});
        }
        return Entry::listed;
    });
    if (f != nullptr && !text.empty()) f->write(text);
}

// A list of the largest velocities ("VELTIMEFP.OUT", "VELTIMEC.OUT",
// "VELTIMEST.OUT"): the elements whose key exceeds 0.01, by descending key,
// each row made by `row` from the element and its key.
template <class RowFn>
void velocity_list(Model& m, int unit, const Layout& header, const Table<double>& keys, int n, Bound bound,
                   RowFn row) {
    // The file is looked up by its unit, not opened here. Unlike the lists of "SUPER.OUT" and
    // "ROUGH.OUT", the heading is written even when no element passes the threshold.
    records::RecordFile* f = report_file(m, unit);
    const std::vector<int> ranking = rank(keys, n);
    std::string text = header.format({});
    walk_down(ranking, bound, [&](int e) {
        const double v = keys(e);
        if (!(v > static_cast<double>(THRESHOLD_0_01))) return Entry::skipped;
        text += row(e, v);
        return Entry::listed;
    });
    if (f != nullptr) f->write(text);
}

void velocity_list_fp(Model& m, EndOfRunContext& ctx) {
    static const Layout header(
        "( 2X 'TOP 1000 MAXIMUM FLOODPLAIN VELOCITIES LISTED IN DESCENDING ORDER' / / 5X 'NODE' 2X "
        "'MAXIMUM VELOCITY' 2X 'DEPTH AT MAX. VELOCITY' 4X 'TIME OF OCCURRENCE' / 13X '(FPS OR MPS)' 8X "
        "'(FT OR M)' 20X '(HRS)' )");
    static const Layout row("( I9 F12.2 9X F10.2 17X F10.3 )");
    velocity_list(m, UNIT_VELTIMEFP, header, ctx.fp_velocity_key, m.grid.GRID_ELEMENT_COUNT, Bound::rows_listed,
                  [&m](int cell, double v) {
                      return row.format({I(cell), D(v), F(at(m.output.MAX_VEL_DEPTH, cell)),
                                         D(at(m.output.MAX_VEL_TIME, cell))});
                  });
}

// Cells are ranked by their largest n but chosen by its distance from the original n, so unchanged
// cells can lie anywhere in the ranking and are passed over without using up the bound. The count
// returned by the walk is kept in ctx.rough_cell_count.
void roughness_cells(Model& m, EndOfRunContext& ctx) {
    static const Layout fp_row("( 2X 'FP' 1X I9 1X F6.3 3X F6.3 1X F10.3 )");
    static const Layout mc_row("( 2X 'MC' 1X I9 1X F6.3 3X F6.3 1X F10.3 )");
    static const Layout ms_row("( 2X 'MS' 1X I9 1X F6.3 3X F6.3 1X F10.3 )");
    static const Layout fps_row("( 1X 'FP-S' 1X I9 1X F6.3 3X F6.3 1X F10.3 )");
    const int n = m.grid.GRID_ELEMENT_COUNT;
    const std::vector<int> ranking = rank(ctx.fp_n_max, n);
    const MultichannelState& mc = m.multchn;
    const bool multchn = m.control.MULTCHN_SWITCH == 1;
    std::string text;
    records::RecordFile* f = nullptr;
    bool unopened = false;  // "ROUGH.OUT" could not be opened: the cell that found it out still counts
    ctx.rough_cell_count = walk_down(ranking, Bound::rows_listed, [&](int cell) {
        if (unopened) return Entry::stop;
        const double n_max = ctx.fp_n_max(cell);
        const double n_orig = at(ctx.fp_n_orig, cell);
        // The absolute difference lets a cell through whether its n went up or down, unlike the
        // channel and street lists, which take rises only.
        if (!(std::fabs(n_max - n_orig) >= static_cast<double>(THRESHOLD_0_001))) return Entry::skipped;
        if (f == nullptr) {
            f = rough_file(m, ctx);
            // After a failed opening this cell returns listed and the next call returns stop, so
            // the walk ends with a count of 1 and no text is written.
            unopened = f == nullptr;
            if (unopened) return Entry::listed;
        }
        // The last value is printed under the heading 'TIME (HRS)', whatever its name suggests.
        // The array behind the list lives as long as this variable, so it can serve several rows
        // of the cell.
        const std::initializer_list<records::Value> values = {I(cell), D(n_max), D(n_orig),
                                                              D(at(m.floodplain.OVR_N_MAX, cell))};
        const int flag = multchn ? at(mc.MULTCHN_FLAG, cell) : 0;
        if (!multchn || flag == 0) {
            fp_row.format_to(text, values);
        } else if (flag == 2) {
            fps_row.format_to(text, values);
        } else if (flag == 1) {
            // A cell of flag 1 may write more than one row yet counts once: with source 1, a
            // raised n, the steep slope option at 1 and the steep mark at 1, it gets an MC row and
            // an MS row.
            const bool raised = at(mc.MULTCHN_N, cell) - n_orig > static_cast<double>(N_RAISED_MC);
            const int source = at(mc.MULTCHN_SOURCE, cell);
            if (source == 0) fp_row.format_to(text, values);
            if (source == 1 && raised) mc_row.format_to(text, values);
            if (mc.STEEP_SLOPE_OPTION == 1) {
                const int steep = at(mc.MULTCHN_STEEP_CELL, cell);
                if (steep == 0) fp_row.format_to(text, values);
                if (steep == 1 && raised) ms_row.format_to(text, values);
            }
        }
        return Entry::listed;
    });
    if (f != nullptr && !text.empty()) f->write(text);
}

void velocity_list_channels(Model& m, EndOfRunContext& ctx) {
    static const Layout header(
        "( 2X 'TOP 1000 MAXIMUM CHANNEL VELOCITIES LISTED IN DESCENDING ORDER' / / 5X 'NODE' 2X "
        "'MAXIMUM VELOCITY' 2X 'TIME OF OCCURRENCE' / 13X '(FPS OR MPS)' 10X '(HRS)' )");
    static const Layout row("( I9 F12.2 9X F10.2 )");
    // The ranking runs over channel element numbers; the row function turns each into its grid
    // element, which is what the NODE column shows.
    velocity_list(m, UNIT_VELTIMEC, header, ctx.chan_velocity_key, ctx.CHAN_ELEMENT_COUNT, Bound::rows_listed,
                  [&m](int e, double v) {
                      return row.format(
                          {I(at(m.channel.CHAN_GRID_ELEMENT, e)), D(v), D(at(m.channel.MAX_CHAN_VEL_TIME, e))});
                  });
}

// Uses the same ctx.super_open flag as the cell list, so whichever list has the first row opens
// "SUPER.OUT"; each adds its own heading.
void supercritical_channels(Model& m, EndOfRunContext& ctx) {
    const ChannelState& ch = m.channel;
    if (ch.CHAN_SUPERCRITICAL_FLAG != 1) return;
    static const Layout header(
        "( / / 2X 'TOP 1000 SUPERCRITICAL FLOW IN CHANNEL ELEMENTS IN DESCENDING ORDER OF FROUDE NUMBER' / "
        "10X '*** NOTE: THIS LIST MAY NOT CORRELATE WITH ROUGH.OUT. n-VALUES REPORTED IN ROUGH.OUT ARE REVISED ONLY "
        "FOR DEPTHS > 2 FT (0.67 M) ***' / 20X 'TO REDUCE THE FROUDE NO: INCREASE CHANNEL n-VALUES OR ROUGHADJ FOR "
        "DEPTH INTEGRATED n-VALUES FOR LOW FLOWS' / / 7X 'NODE' 4X 'MAX FROUDE NO' 5X 'DEPTH (FT OR M)' 5X "
        "'TIME (HR)' 5X 'NUMBER OF SUPERCRITICAL TIMESTEPS' / )");
    const int n = ctx.CHAN_ELEMENT_COUNT;
    const Table<double> keys = keys_of(ch.CHAN_MAX_FROUDE, n);
    const std::vector<int> ranking = rank(keys, n);
    std::string text;
    records::RecordFile* f = nullptr;
    walk_down(ranking, Bound::rows_listed, [&](int e) {
        // The limit is critical flow itself, so a Froude number of exactly 1 is listed, whereas
        // the cell list starts from a far lower threshold.
        if (!(keys(e) >= 1.0)) return Entry::skipped;
        if (f == nullptr) {
            f = open_report_file(m, UNIT_SUPER, "SUPER.OUT", ctx.super_open);
            if (f == nullptr) return Entry::stop;
            header.format_to(text, {});
        }
        // Structures are recorded by grid cell, so the channel element must be converted before
        // the lookup.
        const int g = at(ch.CHAN_GRID_ELEMENT, e);
        const bool structure = m.control.HYDSTR_SWITCH == 1 && at(m.structures.HYDSTR_OF_CELL, g) > 0;
        if (structure) {
            super_row_remark().format_to(text, {I(g), D(keys(e)), D(at(ch.CHAN_MAX_FROUDE_DEPTH, e)),
                                               D(at(ch.CHAN_MAX_FROUDE_TIME, e)),
                                               I(at(ch.CHAN_SUPERCRITICAL_STEPS, e)), S("HYDRAULIC STRUCTURE")});
        } else {
            super_row().format_to(text, {I(g), D(keys(e)), D(at(ch.CHAN_MAX_FROUDE_DEPTH, e)),
                                        D(at(ch.CHAN_MAX_FROUDE_TIME, e)), I(at(ch.CHAN_SUPERCRITICAL_STEPS, e))});
        }
        return Entry::listed;
    });
    if (f != nullptr && !text.empty()) f->write(text);
}

// The elements whose largest n rose above their original n, by descending
// largest n, under a sub-heading written before the first row.
template <class MaxN, class OrigN, class Grid, class Time>
void roughness_changes(Model& m, EndOfRunContext& ctx, const Layout& sub_header, const Layout& row, int n,
                       const MaxN& max_n, const OrigN& orig_n, const Grid& grid_element, const Time& max_time) {
    // The order follows the largest n and not the size of the change: a rise from 0.060 to 0.062
    // comes before one from 0.030 to 0.050.
    const Table<double> keys = keys_of(max_n, n);
    const std::vector<int> ranking = rank(keys, n);
    std::string text;
    records::RecordFile* f = nullptr;
    walk_down(ranking, Bound::rows_listed, [&](int e) {
        const double orig = at(orig_n, e);
        if (!(keys(e) - orig > static_cast<double>(N_RAISED))) return Entry::skipped;
        if (f == nullptr) {
            // Any main heading goes to the file at once, while the sub-heading and rows wait in
            // text, so the main heading comes out first.
            f = rough_file(m, ctx);
            if (f == nullptr) return Entry::stop;
            sub_header.format_to(text, {});
        }
        row.format_to(text, {I(at(grid_element, e)), D(keys(e)), D(orig), D(at(max_time, e))});
        return Entry::listed;
    });
    if (f != nullptr && !text.empty()) f->write(text);
}

void roughness_channels(Model& m, EndOfRunContext& ctx) {
    static const Layout sub_header("( / / 5X 'CHANNEL MANNINGS N CHANGES' )");
    static const Layout row("( 2X 'C' 2X I9 1X F6.3 3X F6.3 1X F10.3 )");
    const ChannelState& ch = m.channel;
    roughness_changes(m, ctx, sub_header, row, ctx.CHAN_ELEMENT_COUNT, ch.CHAN_MANNING_N_MAX, ch.CHAN_MANNING_N_ORIG,
                      ch.CHAN_GRID_ELEMENT, ch.CHAN_MANNING_N_MAX_TIME);
}

void velocity_list_streets(Model& m, EndOfRunContext& ctx) {
    static const Layout header(
        "( 2X 'TOP 1000 MAXIMUM STREET VELOCITIES LISTED IN DESCENDING ORDER' / / 5X 'NODE' 2X 'MAXIMUM VELOCITY' "
        "2X 'TIME OF OCCURRENCE' / 13X '(FPS OR MPS)' 10X '(HRS)' )");
    static const Layout row("( I9 F12.2 9X F10.2 )");
    // Keys descend and the threshold is on the key itself, so examining the top 1000 yields the
    // same rows here as listing up to 1000.
    velocity_list(m, UNIT_VELTIMEST, header, ctx.street_velocity_key, ctx.STREET_ELEMENT_COUNT,
                  Bound::elements_examined, [&m](int s, double v) {
                      return row.format({I(at(m.street.IGRIDN, s)), D(v), D(at(m.street.STR_MAX_VELOCITY_TIME, s))});
                  });
}

void roughness_streets(Model& m, EndOfRunContext& ctx) {
    static const Layout sub_header("( / / 5X 'STREET MANNINGS N CHANGES' )");
    static const Layout row("( 2X 'ST' 1X I9 1X F6.3 3X F6.3 1X F10.3 )");
    const StreetState& st = m.street;
    roughness_changes(m, ctx, sub_header, row, ctx.STREET_ELEMENT_COUNT, st.STR_MANNING_N_MAX, st.STR_MANNING_N_ORIG,
                      st.IGRIDN, st.STR_MANNING_N_MAX_TIME);
}

}  // namespace

// The call order fixes the order of the sections in the two shared files: in "SUPER.OUT" cells
// precede channels, and in "ROUGH.OUT" cells precede channels, then streets.
void ranked_lists(Model& m, EndOfRunContext& ctx) {
    // Holds the null test for ctx.parts, so each use of that pointer below must stay behind it.
    const bool compare = m.control.LGPLOT == 3 && ctx.parts != nullptr;
    supercritical_cells(m, ctx);
    velocity_list_fp(m, ctx);
    if (compare) ctx.parts->compare_ranked_list(m, 8);
    roughness_cells(m, ctx);
    if (m.control.ICHANNEL == 1) {
        velocity_list_channels(m, ctx);
        supercritical_channels(m, ctx);
        if (compare) ctx.parts->compare_ranked_list(m, 9);
        roughness_channels(m, ctx);
    }
    // Stands outside the channel block, so the summary also follows when there are no channels,
    // and it comes before the street lists.
    if (compare) ctx.parts->comparison_summary(m);
    if (m.control.STREET_SWITCH == 1) {
        velocity_list_streets(m, ctx);
        roughness_streets(m, ctx);
    }
}

}  // namespace rivula::output
