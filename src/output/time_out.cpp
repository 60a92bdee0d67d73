// "TIME.OUT" and the evacuation reports.
#include "output/time_out.h"

#include <algorithm>
#include <string>

#include "output/roughness_reports.h"

namespace rivula::output {

namespace {

using records::Layout;

// Ranks the elements that cut the time step most often, writes them list by list, and reports the
// elements that had their volume evacuated. For the floodplain, channels and streets in turn, the
// counts go through DecreaseRanking::add and then write_rows, which formats the rows and raises
// the shared SLOWEST_NODE_RATIO. That ratio is only ever raised here, so it ends as the largest of
// the lists and of the value it held on entry. The text collects in one string, which is written
// out early only when a street list follows.
constexpr float LISTED_COUNT = 0.1f;         // a count of at least one decrease
constexpr float CONCENTRATED_COUNT = 1000.0f;  // the top element must exceed this for a ratio

const Layout& row3() {
    static const Layout l("( 5X I9 13X I10 15X I10 )");
    return l;
}
const Layout& row2() {
    static const Layout l("( 5X I9 12X I10 )");
    return l;
}

// The rows of a ranking and the concentration ratio of its counts.
struct ListRows {
    // The two column flags are independent: with both set, write_rows prints two lines for an
    // element.
    bool three_values = false;   // the depth-change column
    bool two_values = false;     // the Courant-only column
    float min_count = 0.0f;      // rows for counts above this
    float min_sum = 1.0f;        // a ratio for sums above this
};

// `fails` maps a ranked element to its pair of failure counts, depth change first and Courant
// second. `slowest` is raised in place, never lowered.
template <class Fails>
void write_rows(std::string& text, const DecreaseRanking& r, const ListRows& how, Fails fails, float& slowest) {
    float sum = 0.0f;
    for (int p = 0; p < DecreaseRanking::SIZE; ++p) {
        const int e = r.element[static_cast<std::size_t>(p)];
        const float c = r.count[static_cast<std::size_t>(p)];
        // Element 0 marks a slot that add never filled. The count limit is strict, so with
        // min_count 0 a count of 0 gets no row and adds nothing to the sum.
        if (e == 0 || !(c > how.min_count)) continue;
        const auto [depth_fails, courant_fails] = fails(e);
        if (how.three_values) row3().format_to(text, {I(e), I(depth_fails), I(courant_fails)});
        if (how.two_values) row2().format_to(text, {I(e), I(courant_fails)});
        sum += c;
    }
    const float top = r.count[0];
    if (sum > how.min_sum && r.element[0] != 0 && top > CONCENTRATED_COUNT) {
        // The top count is divided by one twentieth of the sum of the printed rows, whatever the
        // number of rows. With a top of 2000 and a sum of 4000 the ratio is 2000 / 200 = 10;
        // twenty equal counts give 1, and a single element holding the whole sum gives 20.
        const float ratio = top / (sum / 20.0f);
        slowest = std::max(slowest, ratio);
    }
}

}  // namespace

// Because the comparison is strict, a count of 0 never enters the zero-filled table. Adding 5 to
// the counts 5, 3 gives 5, 5, 3 with the new element second, so calls in element order keep ties
// in that order.
void DecreaseRanking::add(float c, int e) {
    for (int p = 0; p < SIZE; ++p) {
        if (count[static_cast<std::size_t>(p)] < c) {
            // Shifts from the back, so each entry is copied before it is overwritten; the last of
            // the 20 drops out.
            for (int q = SIZE - 1; q > p; --q) {
                count[static_cast<std::size_t>(q)] = count[static_cast<std::size_t>(q - 1)];
                element[static_cast<std::size_t>(q)] = element[static_cast<std::size_t>(q - 1)];
            }
            count[static_cast<std::size_t>(p)] = c;
            element[static_cast<std::size_t>(p)] = e;
            return;
        }
    }
}

// The file may be null: the ranking, the ratio and the roughness and street files are still worked
// out, and only the writes to this file are skipped.
void time_out_lists(Model& m, EndOfRunContext& ctx) {
    records::RecordFile* f = report_file(m, UNIT_TIME);
    const float tol = m.control.DEPTH_CHANGE_TOL;
    float& slowest = m.report.SLOWEST_NODE_RATIO;
    std::string text;

    // Floodplain nodes, with the revised roughness files.
    static const Layout fp_title("( / 3X 'FLOODPLAIN NODES' 4X 'NUMBER OF TIMES EXCEEDED' / )");
    fp_title.format_to(text, {});
    if (ctx.rough_cell_count >= 1) floodplain_roughness_files(m);
    {
        const FloodplainState& fp = m.floodplain;
        DecreaseRanking r;
        for (int i = 1; i <= m.grid.GRID_ELEMENT_COUNT; ++i) {
            const float c = at(fp.OVR_DT_DECREASE_COUNT, i);
            if (c >= LISTED_COUNT) r.add(c, i);
        }
        // A tolerance above 0 selects the three-value rows, and one below THRESHOLD_0_0001 the
        // Courant-only rows; a tolerance between the two gets both.
        ListRows how{tol > 0.0f, tol < THRESHOLD_0_0001, 0.0f, 1.0f};
        write_rows(text, r, how,
                   [&](int i) { return std::pair{at(fp.OVR_DEPTH_FAIL_COUNT, i), at(fp.OVR_COURANT_FAIL_COUNT, i)}; },
                   slowest);
    }
    // Channel nodes.
    if (ctx.CHAN_ELEMENT_COUNT >= 1) {
        static const Layout title("( / / 3X 'CHANNEL NODES' / )");
        title.format_to(text, {});
        const ChannelState& ch = m.channel;
        DecreaseRanking r;
        for (int e = 1; e <= ctx.CHAN_ELEMENT_COUNT; ++e) {
            const int g = at(ch.CHAN_GRID_ELEMENT, e);
            // The decrease count is kept by grid element, so the ranking holds g and not the
            // channel element e.
            const float c = at(m.channel.CHAN_DT_DECREASE_COUNT, g);
            if (c >= LISTED_COUNT) r.add(c, g);
        }
        ListRows how{tol > 0.0f, tol < THRESHOLD_0_0001, LISTED_COUNT, 1.0f};
        write_rows(text, r, how,
                   [&](int g) {
                       // The failure counts are kept by channel element, so the ranked grid
                       // element has to be mapped back first.
                       const int k = at(m.channel.CHAN_ELEMENT_OF_CELL, g);
                       return std::pair{at(ch.CHAN_DEPTH_FAILS, k), at(ch.CHAN_COURANT_FAILS, k)};
                   },
                   slowest);
    }
    // Street nodes, after the revised street file.
    if (ctx.STREET_ELEMENT_COUNT >= 1) {
        // Writes the lists gathered so far before the street file is made, and clears the string
        // so that the final write does not repeat them.
        if (f != nullptr && !text.empty()) f->write(text);
        text.clear();
        if (ctx.parts != nullptr) ctx.parts->WRTOSTRT(m);
        static const Layout title("( / / 3X 'STREET NODES' / )");
        title.format_to(text, {});
        const StreetState& st = m.street;
        DecreaseRanking r;
        for (int s = 1; s <= ctx.STREET_ELEMENT_COUNT; ++s) {
            const int g = at(st.IGRIDN, s);
            // No LISTED_COUNT test is needed to keep out zeros, since add ignores them, but counts
            // between 0 and LISTED_COUNT are ranked here.
            r.add(at(m.street.STR_DT_DECREASE_COUNT, g), g);
        }
        // Unlike the other two lists, a tolerance equal to THRESHOLD_0_0001 also selects the
        // Courant-only rows, and a much smaller sum is enough for a ratio.
        ListRows how{tol > 0.0f, tol <= THRESHOLD_0_0001, 0.0f, THRESHOLD_0_0001};
        write_rows(text, r, how,
                   [&](int g) {
                       const int k = at(m.street.STR_ELEMENT_OF_CELL, g);
                       return std::pair{at(st.STR_DEPTH_FAILS, k), at(st.STR_COURANT_FAILS, k)};
                   },
                   slowest);
    }
    // The last 100 decreases, newest first.
    static const Layout ring_title(
        "( / / 2X 'THE LAST ONE HUNDRED TIMESTEP DECREASES - 1 IS THE MOST RECENT TIMESTEP DECREASE' / "
        "10X 'TIMESTEP' 10X 'NODE' / )");
    static const Layout ring_row("( 12X I4 9X I9 2X A2 )");
    ring_title.format_to(text, {});
    const DriverState& d = m.driver;
    int number = 0;
    // The count is capped by the table size, so the walk down from the highest slot starts inside
    // the table.
    const int newest = std::min(d.UNSTABLE_RING_COUNT, static_cast<int>(d.UNSTABLE_RING_ELEMENT.size()));
    for (int slot = newest; slot >= 1 && number < UNSTABLE_RING_SIZE; --slot) {
        const int e = d.UNSTABLE_RING_ELEMENT(slot);
        // Empty slots are passed over without using up a number, so the printed numbering has no
        // gaps.
        if (e == 0) continue;
        const std::string tag = d.UNSTABLE_RING_TAG.holds(slot) ? d.UNSTABLE_RING_TAG(slot) : std::string("??");
        ring_row.format_to(text, {I(++number), I(e), S(tag)});
    }
    if (f != nullptr && !text.empty()) f->write(text);
}

// The floodplain and channel reports depend on separate flags, so a run can give either, both or
// neither.
void evacuation_reports(Model& m, const EndOfRunContext& ctx) {
    static const Layout row("( 2X I9 5X I12 )");
    if (m.floodplain.EVAC_FP_SEEN == 1) {
        static const Layout header(
            "( 2X 'THE FOLLOWING FLOODPLAIN ELEMENTS HAVE BEEN EVACUATED OF VOLUME AND THE DISCHARGES ADJUSTED TO "
            "ELIMINATE ANY NEGATIVE VOLUME RESULTS:' / 2X 'MORE FLOW IS GOING OUT OF THE ELEMENTS THAN IS STORED ON "
            "THE CELL OR IS INFLOW TO THE CELL. THIS MAY CAUSE NUMERICAL SURGING' / 2X 'CHECK ELEVATIONS AND POSSIBLY "
            "INCREASE SHALLOW N-VALUES FOR THE FOLLOWING ELEMENTS' / / 4X 'ELEMENT' 4X 'NUMBER OF EVACUATIONS' / )");
        static const Layout note(
            "( / / 2X 'REVIEW THE EVACUATEDFP.OUT FILE FOR COMPLETE EVACUATION OF VOLUME IN THE LISTED GRID ELEMENTS "
            "- IMPROVE ROUTING STABILITY BY REDUCING THE OUTFLOW FROM THE ELEMENT' )");
        bool opened = false;
        records::RecordFile* f = open_report_file(m, UNIT_EVACUATED_FP, "EVACUATEDFP.OUT", opened);
        std::string text = header.format({});
        // The note and the warning go out even if the report file could not be opened.
        m.input.check.write(note);
        m.input.warn(INPUT_REVIEW_WARNINGS);
        for (int i = 1; i <= m.grid.GRID_ELEMENT_COUNT; ++i) {
            const int n = at(m.floodplain.OVR_EVAC_COUNT, i);
            if (n >= 1) row.format_to(text, {I(i), I(n)});
        }
        if (f != nullptr) f->write(text);
    }
    if (m.channel.CHAN_EVACUATED_FLAG == 1 && ctx.CHAN_ELEMENT_COUNT >= 1) {
        static const Layout header(
            "( 2X 'THE FOLLOWING CHANNEL ELEMENTS HAVE BEEN EVACUATED OF VOLUME AND THE DISCHARGES ADJUSTED TO "
            "ELIMINATE ANY NEGATIVE VOLUME RESULTS:' / 2X 'MORE FLOW IS GOING OUT OF THE CHANNEL ELEMENTS THAN IS "
            "STORED OR IS INFLOW TO THE CHANNEL CELL. THIS MAY CAUSE NUMERICAL SURGING' / 2X 'CHECK CHANNEL FOR SMALL "
            "INSET LOW FLOW CHANNELS AND POSSIBLY INCREASE LOW FLOW N-VALUES FOR THE FOLLOWING ELEMENTS' / / "
            "4X 'ELEMENT' 4X 'NUMBER OF EVACUATIONS' / )");
        static const Layout note(
            "( / / 2X 'REVIEW THE EVACUATEDCHAN.OUT FILE FOR COMPLETE EVACUATION OF VOLUME IN THE LISTED CHANNEL "
            "ELEMENTS - IMPROVE ROUTING STABILITY BY REDUCING THE OUTFLOW FROM THE CHANNEL ELEMENT' )");
        bool opened = false;
        records::RecordFile* f = open_report_file(m, UNIT_EVACUATED_CHAN, "EVACUATEDCHAN.OUT", opened);
        std::string text = header.format({});
        m.input.check.write(note);
        m.input.warn(INPUT_REVIEW_WARNINGS);
        for (int e = 1; e <= ctx.CHAN_ELEMENT_COUNT; ++e) {
            const int n = at(m.channel.CHAN_EVACUATIONS, e);
            // The loop runs over channel elements, but the row names the grid element that holds
            // the channel.
            if (n >= 1) row.format_to(text, {I(at(m.channel.CHAN_GRID_ELEMENT, e)), I(n)});
        }
        if (f != nullptr) f->write(text);
    }
}

}  // namespace rivula::output
