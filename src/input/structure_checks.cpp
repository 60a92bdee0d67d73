/*
 * Checks hydraulic structures against the data they depend on and writes the findings through the
 * shared checker in m.input.check. There are two passes. One compares structures that have a
 * channel node with the channel beds; the other tests structures against outflow nodes and, for
 * purely floodplain ones, against ground, streets, area reduction, levees and neighbouring cells.
 * Both loop over structures numbered from 1, skip any with a zero node, and fetch message formats
 * from the layout functions. The channel tables, and for the second pass the floodplain, street,
 * levee and neighbour tables, must be filled beforehand.
 */
#include "input/structure_checks.h"

#include <algorithm>
#include <string>

#include "common/record_checks.h"
#include "common/record_values.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::Value;

constexpr std::string_view HYSTRUC_FILE = "HYSTRUC.DAT";
constexpr std::string_view STRUCTURE_CODE = "2000";
// A reference elevation at or below this counts as not given. Without the limit, a reference of 0
// over a bed at 102.5 would be reported as lying below the bed.
constexpr float REFERENCE_MIN = 0.01f;
// Matches the A15 name field of the layouts below.
constexpr std::size_t SHORT_NAME = 15;

// As in the other layout functions, the static local is built on the first call and later calls
// return the same object, so a format is parsed once.
const Layout& s1_layout() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE HYDRAULIC STRUCTURE: " A15 " NO. " I9 " INLET ELEMENT: " I9 " OUTLET ELEMENT: " I9 " HAS AN ADVERSE BED SLOPE.  THE OUTLET INVERT IS HIGHER THAN THE INLET INVERT.  PLEASE CHECK TO ENSURE THIS IS CORRECT" ))");
    return l;
}
const Layout& s2_layout() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE HYDRAULIC STRUCTURE: " A15 " NO. " I9 " HAS A REFERENCE ELEVATION THAT IS LOWER THAN THE INFLOW NODE BED ELEVATION." ))");
    return l;
}
const Layout& s3_layout() {
    static const Layout l(
        R"(( / 2X "WARNING:  THE HYDRAULIC STRUCTURE: " A15 " NO. " I9 " HAS A REFERENCE ELEVATION THAT IS LOWER THAN THE OUTFLOW NODE BED ELEVATION." ))");
    return l;
}
const Layout& s4_layout() {
    static const Layout l(R"(( / 2X "THE HYDRAULIC STRUCTURE CHANNEL INFLOW ELEMENT: " I9 " MUST BE A CHANNEL ELEMENT" ))");
    return l;
}
const Layout& s5_layout() {
    static const Layout l(
        R"(( / 2X "THE HYDRAULIC STRUCTURE CHANNEL OUTFLOW ELEMENT: " I9 " MUST BE A CHANNEL ELEMENT" / / ))");
    return l;
}
// Same words as s4_layout, but with two more line ends. Kind 3 uses this one and kind 1 the other,
// so merging them would change the spacing of the output.
const Layout& s6_layout() {
    static const Layout l(
        R"(( / 2X "THE HYDRAULIC STRUCTURE CHANNEL INFLOW ELEMENT: " I9 " MUST BE A CHANNEL ELEMENT" / / ))");
    return l;
}
const Layout& two_empty_lines() {
    static const Layout l("( / / )");
    return l;
}
const Layout& inflow_outflow_node_layout() {
    static const Layout l(
        R"(( / 2X "THE HYDRAULIC STRUCTURE INFLOW ELEMENT: " A15 " NO. " I9 " GRID ELEMENT: " I9 "CAN NOT BE AN GRID SYSTEM OUTFLOW ELEMENT" / ))");
    return l;
}
const Layout& outflow_outflow_node_layout() {
    static const Layout l(
        R"(( / 2X "THE HYDRAULIC STRUCTURE OUTFLOW ELEMENT: " A15 " NO. " I9 " GRID ELEMENT: " I9 "CAN NOT BE AN GRID SYSTEM OUTFLOW ELEMENT" / ))");
    return l;
}
const Layout& streets_layout() {
    static const Layout l(
        R"(( / 2X "WARNING: THE HYDRAULIC STRUCTURE: " A15 " NO. " I5 " HAS STREETS IN EITHER THE INLET OR OUTLET ELEMENTS: " I9 " OR " I9 ". THIS WOULD ONLY BE A PROBLEM IF THE STREETS INTERFERE WITH THE HYDRAULIC STRUCTURE RATING TABLE OR CURVE OR IF THE STREETS TAKE UP TOO MUCH GRID ELEMENT SURFACE AREA." ))");
    return l;
}
// The ~ delimiter is needed because the message itself contains a closing parenthesis followed by
// a quote, which would end a plain raw string early.
const Layout& arf_heading() {
    static const Layout l(
        R"~(( / 2X "WARNING: THE FOLLOWING HYDRAULIC STRUCTURES HAVE ARF VALUES IN EITHER THE INLET OR OUTLET ELEMENTS: (THIS WOULD ONLY BE A PROBLEM IF THE REMAINING SURFACE AREA WAS RELATIVELY SMALL (< 50%).)" / 8X "NAME" 11X "NO." 5X "INLET NODE" 3X "OUTLET NODE" / ))~");
    return l;
}
const Layout& levee_heading() {
    static const Layout l(
        R"~(( / 2X "WARNING:  THE FOLLOWING HYDRAULIC STRUCTURES HAVE LEVEES IN EITHER THE INLET OR OUTLET ELEMENTS: (THIS WOULD ONLY BE A PROBLEM IF THE LEVEES INTERFERE WITH THE HYDRAULIC STRUCTURE RATING TABLE OR CURVE.)" / 8X "NAME" 11X "NO." 5X "INLET NODE" 3X "OUTLET NODE" / ))~");
    return l;
}
const Layout& contiguous_heading() {
    static const Layout l(
        R"~(( / 2X "WARNING:  THE FOLLOWING HYDRAULIC STRUCTURES HAVE CONTIGUOUS INLET AND OUTLET ELEMENTS AND THE FLOW IS ONLY SHARED BETWEEN THEM THROUGH THE HYDRAULIC RATING TABLE OR CURVE (THERE IS NO OVERLAND FLOW):" / 8X "NAME" 11X "NO." 5X "INLET NODE" 3X "OUTLET NODE" / ))~");
    return l;
}
// Shared by the three headings above, so widths must change together: the number fills columns 22
// to 26, and "NO." in the headings also ends in column 26.
const Layout& list_row() {
    static const Layout l("( 4X A15 2X I5 4X I9 5X I9 )");
    return l;
}

constexpr std::string_view S1_TEXT =
    "Hydraulic structure has an adverse bed slope.  Outlet invert is higher than the inlet invert.  Please check to "
    "ensure this is correct";
// Differs from S1_TEXT only by a single space after the first sentence. The debug record of a kind
// 3 structure carries this form.
constexpr std::string_view S1_TEXT_KIND3 =
    "Hydraulic structure has an adverse bed slope. Outlet invert is higher than the inlet invert.  Please check to "
    "ensure this is correct";
constexpr std::string_view S2_TEXT =
    "Hydraulic structure has a reference elevation that is lower than the inflow node bed elevation";
constexpr std::string_view S3_TEXT =
    "Hydraulic structure has a reference elevation that is lower than the outflow node bed elevation";

using record_values::I;

std::string short_name(const StructureState& hs, int s) {
    const std::string& n = hs.HYDSTR_NAME(s);
    return n.substr(0, std::min(n.size(), SHORT_NAME));
}

// The channel element of a cell, 0 when it has none.
int element_of(const Model& m, int cell) {
    const auto& ch = m.channel;
    const int e = ch.CHAN_ELEMENT_OF_CELL.holds(cell) ? ch.CHAN_ELEMENT_OF_CELL(cell) : 0;
    // An element number outside 1 to CHAN_ELEMENT_COUNT, or one without a bed entry, is treated as
    // no element. With 40 elements a stored 41 gives 0, so callers may index CHAN_BED_ELEV with
    // any nonzero result.
    return (e >= 1 && e <= ch.CHAN_ELEMENT_COUNT && ch.CHAN_BED_ELEV.holds(e)) ? e : 0;
}

// The bed levels a structure's channel checks compare.
struct Beds {
    double in = 0.0;   // bed at the inflow node
    double out = 0.0;  // bed at the outflow node
    // While false, in and out are only their 0.0 defaults and must not be compared.
    bool known = false;
    long debug_element = 0;
};

// Picks the level for each end by kind: 1 takes the channel bed at both ends, 2 ground at the
// inflow and bed at the outflow, 3 the reverse. Only the ends on a channel need an element for the
// levels to be known. Both node numbers must be nonzero grid elements, since ground is read
// without a further test.
Beds beds_of(const Model& m, int kind, int in, int out, int ein, int eout) {
    const auto& bed = m.channel.CHAN_BED_ELEV;
    const auto& ground = m.grid.CELL_ELEV;
    Beds b;
    switch (kind) {
        case 1:
            b.known = ein != 0 && eout != 0;
            if (b.known) b.in = bed(ein), b.out = bed(eout);
            b.debug_element = in;
            break;
        case 2:
            b.known = eout != 0;
            if (b.known) b.in = ground(in), b.out = bed(eout);
            b.debug_element = eout;
            break;
        case 3:
            b.known = ein != 0;
            if (b.known) b.in = bed(ein), b.out = ground(out);
            b.debug_element = ein;
            break;
        default:
            break;
    }
    return b;
}

// Compares levels only when beds_of knows both. Each case in which it does not is a missing
// channel element, and the tests at the end report that as an error, so no structure of kind 1 to
// 3 with two nodes passes unexamined.
Flow channel_checks_of(Model& m, int s) {
    auto& hs = m.structures;
    auto& chk = m.input.check;
    const int kind = hs.IFPORCHAN(s);
    const int in = hs.HYDSTR_INFLOW_NODE(s);
    const int out = hs.HYDSTR_OUTFLOW_NODE(s);
    if (kind < 1 || kind > 3 || in == 0 || out == 0) return Flow::go_on;
    const int ein = element_of(m, in);
    const int eout = element_of(m, out);
    const std::string name = short_name(hs, s);
    const Beds b = beds_of(m, kind, in, out, ein, eout);
    if (b.known) {
        if (b.out > b.in) {
            // The review status is raised only outside the check mode; the message goes to the
            // checker in both modes.
            if (!chk.check_mode()) m.input.warn(INPUT_REVIEW_WARNINGS);
            chk.error(Severity::warning, s1_layout(), {Value(std::string_view(name)), I(s), I(in), I(out)},
                      DebugNote{b.debug_element, STRUCTURE_CODE, kind == 3 ? S1_TEXT_KIND3 : S1_TEXT, true});
        }
        const float ref = hs.HYDSTR_HEADREF_ELEV(s);
        // The two ends are tested separately. With beds at 101.2 and 100.8 and a reference of
        // 101.0, only the inflow warning appears.
        if (ref > REFERENCE_MIN) {
            if (b.in > ref) {
                chk.error(Severity::warning, s2_layout(), {Value(std::string_view(name)), I(s)},
                          DebugNote{b.debug_element, STRUCTURE_CODE, S2_TEXT, true});
            }
            if (b.out > ref) {
                chk.error(Severity::warning, s3_layout(), {Value(std::string_view(name)), I(s)},
                          DebugNote{b.debug_element, STRUCTURE_CODE, S3_TEXT, true});
            }
        }
    }
    if (kind == 1 && ein == 0) {
        chk.error(Severity::stop_after_checks, s4_layout(), {I(in)},
                  DebugNote{in, STRUCTURE_CODE, "Hydraulic structure channel inflow must be a channel element", true});
    }
    // Kind 1 can get this message together with the one before it, when neither node has a channel
    // element.
    if ((kind == 1 || kind == 2) && eout == 0) {
        chk.error(Severity::stop_after_checks, s5_layout(), {I(out)},
                  DebugNote{out, STRUCTURE_CODE, "Hydraulic structure channel outflow must be a channel element", true});
    }
    if (kind == 3 && ein == 0) {
        chk.error(Severity::stop_after_checks, s6_layout(), {I(in)},
                  DebugNote{in, STRUCTURE_CODE, "Hydraulic structure channel inflow element must be a channel element", true});
    }
    return Flow::go_on;
}

// The first table of the conflict checks for structure s.
void conflict_rows_of(Model& m, int s) {
    auto& hs = m.structures;
    auto& chk = m.input.check;
    const int in = hs.HYDSTR_INFLOW_NODE(s);
    const int out = hs.HYDSTR_OUTFLOW_NODE(s);
    // Stored before the zero test, so after the loop these hold the nodes of the last structure,
    // even if one is 0.
    hs.HYDSTR_CUR_INFLOW_NODE = in;
    hs.HYDSTR_CUR_OUTFLOW_NODE = out;
    if (in == 0 || out == 0) return;  // reported at reading; passes no flow
    const std::string name = short_name(hs, s);
    // Built from a view of name, so name has to stay alive and unchanged as long as nv is used.
    const Value nv{std::string_view(name)};
    const auto review = [&] {
        if (!chk.check_mode()) m.input.warn(INPUT_REVIEW_WARNINGS);
    };
    const auto& outflow = m.floodplain.OVR_OUTFLOW_NODE;
    // The count and holds tests must come before the lookup; they keep it from reading a table
    // without an entry for this cell.
    if (m.outflow.OUTFLOW_NODE_COUNT > 0 && outflow.holds(in) && outflow(in) == 1) {
        review();
        chk.error(Severity::warning, inflow_outflow_node_layout(), {nv, I(s), I(in)},
                  DebugNote{in, STRUCTURE_CODE, "Hydraulic structure inflow element cannot be a grid system outflow element", true});
    }
    if (m.outflow.OUTFLOW_NODE_COUNT > 0 && outflow.holds(out) && outflow(out) == 1) {
        review();
        chk.error(Severity::warning, outflow_outflow_node_layout(), {nv, I(s), I(out)},
                  DebugNote{out, STRUCTURE_CODE, "Hydraulic structure outflow element cannot be a grid system outflow element",
                            true});
    }
    // Structures with a channel node stop here: their levels are compared in channel_checks_of,
    // and ground elevation is not the level at their channel end.
    if (hs.IFPORCHAN(s) != 0) return;
    const auto& ground = m.grid.CELL_ELEV;
    // Equal ground counts as well: 100.0 at both nodes gives the warning, while the channel
    // comparison needs a strictly higher outlet.
    if (!(ground(out) < ground(in))) {
        review();
        chk.error(Severity::warning, s1_layout(), {nv, I(s), I(in), I(out)}, DebugNote{out, STRUCTURE_CODE, S1_TEXT, true});
    }
    const float ref = hs.HYDSTR_HEADREF_ELEV(s);
    if (ref > REFERENCE_MIN && ground(in) > ref) {
        review();
        chk.error(Severity::warning, s2_layout(), {nv, I(s)}, DebugNote{in, STRUCTURE_CODE, S2_TEXT, true});
    }
    if (ref > REFERENCE_MIN && ground(out) > ref) {
        review();
        chk.error(Severity::warning, s3_layout(), {nv, I(s)}, DebugNote{out, STRUCTURE_CODE, S3_TEXT, true});
    }
    const auto& street = m.street.STR_ELEMENT_OF_CELL;
    const auto has_street = [&](int c) { return street.holds(c) && street(c) > 0; };
    if (m.control.STREET_SWITCH == 1 && (has_street(in) || has_street(out))) {
        // Plain text only: unlike the warnings above, it has no severity or debug note and does
        // not raise the review status.
        chk.write(streets_layout(), {nv, I(s), I(in), I(out)});
    }
}

// One list of floodplain structures whose nodes meet a condition, under one heading.
template <class Condition>
void structure_list(Model& m, const Layout& heading, Condition condition) {
    // The heading is held back until the first match, so a list without matches writes nothing.
    // The zero-node test must stay ahead of condition, because the contiguity condition indexes
    // the neighbour table with the inlet cell.
    auto& hs = m.structures;
    bool written = false;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) {
        const int in = hs.HYDSTR_INFLOW_NODE(s);
        const int out = hs.HYDSTR_OUTFLOW_NODE(s);
        if (hs.IFPORCHAN(s) != 0 || in == 0 || out == 0 || !condition(in, out)) continue;
        if (!written) m.input.check.write(heading);
        written = true;
        const std::string name = short_name(hs, s);
        m.input.check.write(list_row(), {Value(std::string_view(name)), I(s), I(in), I(out)});
    }
}

}  // namespace

Flow check_structures_against_channel(Model& m) {
    if (m.control.HYDSTR_SWITCH != 1) return Flow::go_on;
    auto& chk = m.input.check;
    chk.begin_file(HYSTRUC_FILE);
    for (int s = 1; s <= m.structures.HYDSTR_COUNT; ++s) {
        if (auto f = channel_checks_of(m, s); f != Flow::go_on) return f;
    }
    // Written once after all structures, to set their messages apart from what follows.
    if (chk.DATA_ERROR_FLAG == 1) chk.write(two_empty_lines());
    return Flow::go_on;
}

// Writes the rows of each structure first, then up to three lists, so one structure can appear in
// several of them. The area reduction and levee lists depend on their own switches; the contiguity
// list is made whenever structures are active.
Flow structure_conflict_checks(Model& m) {
    if (m.control.HYDSTR_SWITCH != 1) return Flow::go_on;
    auto& chk = m.input.check;
    auto& hs = m.structures;
    chk.begin_file(HYSTRUC_FILE);
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) conflict_rows_of(m, s);

    const auto& free_area = m.floodplain.OVR_FREE_AREA_FRACTION;
    // Any fraction under 1.0 qualifies, so 0.98 at just one of the two nodes is enough to list the
    // structure.
    const auto reduced = [&](int c) { return free_area.holds(c) && free_area(c) < 1.0; };
    if (m.control.ARF_SWITCH == 1) {
        structure_list(m, arf_heading(), [&](int in, int out) { return reduced(in) || reduced(out); });
    }
    const auto& levee = m.levee.LEVEE_OF_CELL;
    const auto has_levee = [&](int c) { return levee.holds(c) && levee(c) > 0; };
    if (m.control.LEVEE_SWITCH == 1) {
        structure_list(m, levee_heading(), [&](int in, int out) { return has_levee(in) || has_levee(out); });
    }
    const auto& nb = m.grid.NEIGHBOR;
    // Contiguous means that the outlet is one of the eight neighbours of the inlet, diagonals
    // included. Only the inlet's row of the table is searched.
    structure_list(m, contiguous_heading(), [&](int in, int out) {
        for (int d = 1; d <= 8; ++d) {
            if (nb(in, d) == out) return true;
        }
        return false;
    });

    // A data error takes precedence and hands the decision to test_point. Otherwise the checker
    // steps back by 2, unless the status asks for a review of the warnings, in which case its
    // position is left as it is.
    if (chk.DATA_ERROR_FLAG == 1) return chk.test_point();
    if (m.input.INPUT_STATUS != INPUT_REVIEW_WARNINGS) chk.step_back(2);
    return Flow::go_on;
}

}  // namespace rivula::input
