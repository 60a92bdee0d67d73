// WRTOCHAN: the revised channel file "CHAN.RGH".
#include "output/chan_rgh.h"

#include <string>
#include <vector>

#include "channel/geometry.h"
#include "common/record_values.h"
#include "model/model.h"
#include "output/end_of_run.h"

namespace rivula::output {

namespace {

using records::Layout;
using records::Value;
using record_values::I;

constexpr float SECOND_SET_BREAK = 0.0001f;  // the reader reads a second set above this break depth
constexpr float COARSE_BREAK = 0.005f;       // smaller break depths print as 0.00 under F6.2
constexpr int BANK_CODE_ELEVATIONS = 2;

// Pick the I9 variant with the same flag that makes WRTOCHAN append ISEDN, or the values and the
// layout's fields no longer pair up.
const Layout& rgh_header_line(bool sediment) {
    static const Layout plain("( F7.2 2F7.2 )");
    static const Layout with_isedn("( F7.2 2F7.2 I9 )");
    return sediment ? with_isedn : plain;
}

// The two extra F8.2 fields sit between the grid element and n, where rgh_element_line puts the
// left and right bank elevations.
const Layout& rgh_r_line(bool banks) {
    static const Layout plain("( 1X 'R' 1X I9 F6.3 F8.2 F7.2 F8.2 )");
    static const Layout with_banks("( 1X 'R' 1X I9 2F8.2 F6.3 F8.2 F7.2 F8.2 )");
    return banks ? with_banks : plain;
}

const Layout& rgh_t_line(bool banks) {
    static const Layout plain("( 1X 'T' 1X I9 F6.3 F8.2 F7.2 F8.2 2F6.2 )");
    static const Layout with_banks("( 1X 'T' 1X I9 2F8.2 F6.3 F8.2 F7.2 F8.2 2F6.2 )");
    return banks ? with_banks : plain;
}

const Layout& rgh_n_line() {
    static const Layout l("( 1X 'N' 1X I9 F6.3 F8.2 I5 )");
    return l;
}

// A V line: with bank elevations or not, one or two coefficient sets; a break
// depth too small for two decimals is written with four, so that the reader
// finds the second set it carries.
const Layout& rgh_v_line(bool banks, bool two_sets, bool fine_break) {
    // After the grid element come n, bank-full depth and length, then six values (coefficient and
    // exponent for area, wetted perimeter and top width), then the break depth. The two-set
    // layouts append six more. In the fine layouts a value such as 0.0012 fills all of F6.4, so
    // the 1X keeps it apart from the number before it.
    static const Layout plain("( 1X 'V' 1X I9 F6.3 F7.2 F8.2 6F9.3 F6.2 )");
    static const Layout plain2("( 1X 'V' 1X I9 F6.3 F7.2 F8.2 6F9.3 F6.2 6F9.3 )");
    static const Layout plain2_fine("( 1X 'V' 1X I9 F6.3 F7.2 F8.2 6F9.3 1X F6.4 6F9.3 )");
    static const Layout banks1("( 1X 'V' 1X I9 2F8.2 F6.3 F7.2 F8.2 6F9.3 F6.2 )");
    static const Layout banks2("( 1X 'V' 1X I9 2F8.2 F6.3 F7.2 F8.2 6F9.3 F6.2 6F9.3 )");
    static const Layout banks2_fine("( 1X 'V' 1X I9 2F8.2 F6.3 F7.2 F8.2 6F9.3 1X F6.4 6F9.3 )");
    // This test comes first because a break depth small enough for one set is also below the fine
    // limit, and no second set needs finding then.
    if (!two_sets) return banks ? banks1 : plain;
    if (fine_break) return banks ? banks2_fine : plain2_fine;
    return banks ? banks2 : plain2;
}

const Layout& rgh_wse_line() {
    static const Layout l("( I7 F12.2 )");
    return l;
}

const Layout& rgh_confluence_line() {
    static const Layout l("( 1X 'C' 1X 2I9 )");
    return l;
}

const Layout& rgh_no_exchange_line() {
    static const Layout l("( 1X 'E' 1X I9 )");
    return l;
}

// The largest n of the element, in single precision.
float rgh_revised_n(const ChannelState& ch, int j) {
    // The first positive source wins: the revised n, then the largest n reached, then the
    // element's own n. Written as !(n > 0.0), the test also passes over a NaN.
    double n = value_or_zero(ch.CHAN_MANNING_N_RGH, j);
    if (!(n > 0.0)) n = value_or_zero(ch.CHAN_MANNING_N_MAX, j);
    if (!(n > 0.0)) n = static_cast<double>(value_or_zero(ch.CHAN_MANNING_N, j));
    return static_cast<float>(n);
}

// The bank-full depth to write: with sediment transport the depth read.
float rgh_bankfull_depth(const Model& m, int j) {
    const ChannelState& ch = m.channel;
    // The order of the tests matters: the original depth is looked up only when its table holds
    // the element. An original depth of zero falls through to the current one.
    if (m.control.ISED == 1 && ch.CHAN_BANKFULL_DEPTH_ORIG.holds(j) && ch.CHAN_BANKFULL_DEPTH_ORIG(j) > 0.0f) {
        return ch.CHAN_BANKFULL_DEPTH_ORIG(j);
    }
    return static_cast<float>(value_or_zero(ch.CHAN_BANKFULL_DEPTH, j));
}

// Builds the values in the column order of the layout chosen at the end: grid element, the bank
// pair if there is one, then the fields of the shape. A change to a value list here needs the same
// change in its layout.
std::string rgh_element_line(const Model& m, int j) {
    const ChannelState& ch = m.channel;
    const Value g = I(value_or_zero(ch.CHAN_GRID_ELEMENT, j));
    const Value n = F(rgh_revised_n(ch, j));
    const Value depth = F(rgh_bankfull_depth(m, j));
    const Value length = F(value_or_zero(ch.CHAN_LENGTH, j));
    const Value width = F(value_or_zero(ch.CHAN_WIDTH, j));
    const bool banks = value_or_zero(ch.CHAN_BANK_CODE, j) == BANK_CODE_ELEVATIONS;
    std::vector<Value> v{g};
    // The N layout has no bank columns, so a natural section leaves the pair out even with bank
    // code 2.
    if (banks && ch.CHAN_SHAPE(j) != channel::SHAPE_NATURAL) {
        v.push_back(F(value_or_zero(ch.CHAN_BANKEL_LEFT, j)));
        v.push_back(F(value_or_zero(ch.CHAN_BANKEL_RIGHT, j)));
    }
    switch (ch.CHAN_SHAPE(j)) {
        case channel::SHAPE_RECTANGLE:
            v.insert(v.end(), {n, width, depth, length});
            return rgh_r_line(banks).format(std::span<const Value>(v));
        case channel::SHAPE_TRAPEZOID:
            // For a trapezoid the area coefficient and exponent hold the two side slopes, the same
            // use chint_section_widths makes of them.
            v.insert(v.end(), {n, width, depth, length, F(value_or_zero(ch.CHAN_AREA_COEF, j)),
                               F(value_or_zero(ch.CHAN_AREA_EXP, j))});
            return rgh_t_line(banks).format(std::span<const Value>(v));
        case channel::SHAPE_POWER_LAW: {
            const float yb = value_or_zero(ch.CHAN_BREAK_DEPTH, j);
            // A break depth of 0.5 gives two sets and prints as 0.50. One of 0.003 also gives two
            // sets but would print as 0.00, so the fine layout writes 0.0030 and the reader still
            // finds the second set. One of 0 gives a single set.
            const bool two_sets = yb > SECOND_SET_BREAK;
            v.insert(v.end(), {n, depth, length, F(value_or_zero(ch.CHAN_AREA_COEF, j)),
                               F(value_or_zero(ch.CHAN_AREA_EXP, j)), F(value_or_zero(ch.CHAN_WP_COEF, j)),
                               F(value_or_zero(ch.CHAN_WP_EXP, j)), F(value_or_zero(ch.CHAN_TW_COEF, j)),
                               F(value_or_zero(ch.CHAN_TW_EXP, j)), F(yb)});
            if (two_sets) {
                v.insert(v.end(), {F(value_or_zero(ch.CHAN_AREA_COEF2, j)), F(value_or_zero(ch.CHAN_AREA_EXP2, j)),
                                   F(value_or_zero(ch.CHAN_WP_COEF2, j)), F(value_or_zero(ch.CHAN_WP_EXP2, j)),
                                   F(value_or_zero(ch.CHAN_TW_COEF2, j)), F(value_or_zero(ch.CHAN_TW_EXP2, j))});
            }
            return rgh_v_line(banks, two_sets, yb < COARSE_BREAK).format(std::span<const Value>(v));
        }
        default:
            // Any shape other than the three above ends here. The line gets its own value list,
            // with the cross-section number in place of width, depth and coefficients.
            return rgh_n_line().format({g, n, length, I(value_or_zero(ch.CHAN_XSEC_NUMBER, j))});
    }
}

}  // namespace

// Collects all lines in one string and writes it at the end. With no channel elements it returns
// before the file is opened.
void WRTOCHAN(Model& m) {
    const ChannelState& ch = m.channel;
    if (ch.CHAN_ELEMENT_COUNT <= 0) return;
    bool opened = false;
    records::RecordFile* out = open_report_file(m, CHAN_RGH_UNIT, "CHAN.RGH", opened);
    if (out == nullptr) return;
    const bool sediment = m.control.ISED == 1;
    std::string text;
    // Segments and their elements.
    int j = 0;
    // The element number j is not reset between segments: with segments of 3 and 2 elements, the
    // first takes elements 1 to 3 and the second 4 and 5.
    for (int s = 1; s <= ch.ICHNSEG; ++s) {
        std::vector<Value> header{F(value_or_zero(ch.CHAN_SEG_INITIAL_DEPTH, s)),
                                  F(value_or_zero(ch.CHAN_SEG_FROUDE_LIMIT, s)), F(value_or_zero(ch.ROUGHADJ, s))};
        if (sediment) header.push_back(I(value_or_zero(ch.ISEDN, s)));
        text += rgh_header_line(sediment).format(std::span<const Value>(header));
        const int elements = value_or_zero(ch.CHAN_SEG_ELEMENT_COUNT, s);
        // The bound on j stops the loop when the segment counts add up to more than the element
        // total. The increment comes before the call, so the first element is 1.
        for (int k = 1; k <= elements && j < ch.CHAN_ELEMENT_COUNT; ++k) text += rgh_element_line(m, ++j);
    }
    // Initial water surfaces.
    for (int s = 1; s <= ch.ICHNSEG; ++s) {
        // This is a second pass over the segments because the water-surface lines follow the
        // elements of all segments, not those of their own. An initial depth of 0 writes none.
        if (!(value_or_zero(ch.CHAN_SEG_INITIAL_DEPTH, s) < 0.0f)) continue;
        text += rgh_wse_line().format({I(value_or_zero(ch.CHAN_SEG_WSE_FIRST_CELL, s)), F(value_or_zero(ch.CHAN_SEG_WSE_FIRST, s))});
        text += rgh_wse_line().format({I(value_or_zero(ch.CHAN_SEG_WSE_LAST_CELL, s)), F(value_or_zero(ch.CHAN_SEG_WSE_LAST, s))});
    }
    // Confluences, then the elements without floodplain exchange.
    for (int k = 1; k <= ch.CHAN_CONFLUENCE_COUNT; ++k) {
        text += rgh_confluence_line().format(
            {I(value_or_zero(ch.CHAN_CONFLUENCE_TRIB, k)), I(value_or_zero(ch.CHAN_CONFLUENCE_MAIN, k))});
    }
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        if (value_or_zero(ch.CHAN_NO_EXCHANGE, e) == 1) {
            // The line carries the grid element, not the element number e that the loop runs on.
            text += rgh_no_exchange_line().format({I(value_or_zero(ch.CHAN_GRID_ELEMENT, e))});
        }
    }
    out->write(text);
    out->flush();
}

}  // namespace rivula::output
