// The set-up of one channel element, run right after its record is read.
//
// Without bank pairs the channel stands in its own cell: its surface is taken
// from the cell and, when the cell is too small for it, the run is stopped
// with a request for separate bank elements. With bank pairs the floodplain
// surface left along the element is shared by its left and right bank cells;
// a share below a twentieth of a cell first lifts the cells' area reduction,
// then is reported.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "channel/channel_reader.h"
#include "channel/element_setup.h"
#include "channel/geometry.h"
#include "common/record_checks.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

using records::Layout;
using records::Value;

constexpr float CELL_FIT = 0.95f;              // share of a cell a channel may cover
constexpr float TWO_CELLS_FIT = 1.9f;          // 2 x CELL_FIT
constexpr float LEAST_SHARE = 0.05f;           // least floodplain share of a bank cell
constexpr float TWO_BANKS_LIMIT = 0.005f;      // bank elevations this far apart need two cells
constexpr float UNREDUCED = 0.999f;            // area fraction above this: no reduction to lift
constexpr float ROUGHNESS_FLOOR = 0.065f;      // least floodplain n of a bank cell
constexpr float DIAGONAL = 1.41412f;           // spacing of diagonal bank cells, in cell sizes
constexpr float SAME_ROW = 1.0f;               // coordinate difference below this: same row or column

constexpr std::string_view SIZE_NOTE = "Channel length, width and Manning n must be greater than 0";

const Layout& size_layout() {
    static const Layout l(
        R"(( / 2X "CHANNEL LENGTH, WIDTH AND MANNING N MUST BE GREATER THAN 0. GRID ELEMENT = " I12 ))");
    return l;
}
const Layout& bank_mismatch_layout() {
    static const Layout l(
        R"(( / 2X "THE CHANNEL ELEMENT: " I9 " IN CHAN.DAT DOES NOT MATCH THE BANK ELEMENT " I9 " IN CHANBANK.DAT" ))");
    return l;
}
const Layout& too_wide_layout() {
    static const Layout l(
        R"(( / 2X "THE CHANNEL WIDTH IS GREATER THAN THE ELEMENT WIDTH" / 5X "THE CHANNEL LEFT AND RIGHT BANK ELEMENTS SHOULD BE SEPARATED:  " I9 ))");
    return l;
}
const Layout& multicell_heading_layout() {
    static const Layout l(
        R"(( 2X "THE FOLLOWING CHANNEL CROSS SECTIONS ARE WIDER THAN OR REQUIRE MORE" / 15X "SURFACE AREA THAN ONE GRID ELEMENT" / / 15X "CHANNEL GRID ELEMENT" 5X "EXTENDS INTO GRID ELEMENT" / ))");
    return l;
}
const Layout& multicell_layout() {
    static const Layout l(
        R"(( / 2X "THE CHANNEL GRID ELEMENT: " I9 2X "WILL REQUIRE SEPARATE LEFT AND RIGHT BANK ELEMENTS" ))");
    return l;
}
const Layout& repeated_layout() {
    static const Layout l(
        R"(( / 2X "THE CHANNEL ELEMENT " I9 " IS REPEATED IN THE CHAN.DAT FILE.  EACH CHANNEL ELEMENT SHOULD ONLY BE LISTED ONCE." ))");
    return l;
}
const Layout& bank_pair_heading_layout() {
    static const Layout l(
        R"x(( 2X "THE FOLLOWING CHANNEL RIGHT BANK ELEMENTS NEED SOME ADJUSTMENT DUE TO THE CHANNEL WIDTH.  SET THE RIGHT BANK EITHER CLOSER OR FARTHER AWAY FROM THE LEFT BANK ELEMENT:" / 5X "(NOTE: FOR A GROUP OF CHANNEL EXTENSIONS IN A SINGLE RIGHT BANK ELEMENT," / 5X "ALL THE CHANNEL RIGHT BANK ELEMENTS IN THAT GROUP SHOULD BE REASSIGNED.)" / / 2X "LEFT BANK NODE" 5X "RIGHT BANK NODE" 5X "CHANNEL TOP WIDTH" 5X "ESTIMATED CHANNEL GRID ELEMENT WIDTH" ))x");
    return l;
}
const Layout& too_close_layout() {
    static const Layout l(
        R"(( 5X I9 10X I9 10X F10.2 20X F10.2 5X "BANK ELEMENTS ARE TOO CLOSE TOGETHER - MOVE RIGHT BANK ELEMENT FARTHER FROM LEFT BANK ELEMENT" ))");
    return l;
}
// The remaining-area message m (0 to 4) carries its number in front of the text.
const Layout& remaining_area_layout(int message) {
    static const std::array<Layout, 5> layouts = [] {
        auto of = [](char digit) {
            return Layout(std::string("( / 2X \"") + digit +
                          " THE REMAINING FLOODPLAIN SURFACE AREA ON THE CHANNEL BANK ELEMENTS NEEDS TO BE LARGER FOR "
                          "LEFT BANK ELEMENT: \" I9 )");
        };
        return std::array<Layout, 5>{of('0'), of('1'), of('2'), of('3'), of('4')};
    }();
    return layouts[static_cast<std::size_t>(message)];
}


template <class T>
bool holds(const Table<T>& t, long i) {
    return t.holds(i);
}

class ElementSetup {
public:
    ElementSetup(Model& m, int k, int c)
        : m_(m), ch_(m.channel), fp_(m.floodplain), chk_(m.input.check), k_(k), c_(c) {
        cs_ = m.grid.CELL_SIZE;
        cs2_ = cs_ * cs_;
    }
    bool run();

private:
    void size_check();
    int cells_needed(double area) const;
    bool single_cell(double area);
    void bank_pair(double area);
    void remaining_area(int message);
    void roughness_floor(int cell);
    void copies_and_areas();
    void error(const Layout& l, std::initializer_list<Value> v, std::string_view note) {
        channel_error(m_, l, v, k_, note);
    }
    double& surface(int cell) { return fp_.OVR_SURFACE_AREA(cell); }

    Model& m_;
    ChannelState& ch_;
    FloodplainState& fp_;
    CheckFile& chk_;
    int k_;
    int c_;
    float cs_ = 0.0f;
    float cs2_ = 0.0f;
};

// An element that cannot hold water or pass flow: volumes, depths from
// volumes and the link discharge would divide by its size.
void ElementSetup::size_check() {
    const double area = ch_.CHAN_SURFACE_AREA(k_);
    if (ch_.CHAN_LENGTH(k_) > 0.0f && area > 0.0 && ch_.CHAN_MANNING_N(k_) != 0.0f) return;
    error(size_layout(), {int_value(c_)}, SIZE_NOTE);
}

// The smallest number of cells whose area, less a tenth of a cell, holds the
// channel surface (at least two).
int ElementSetup::cells_needed(double area) const {
    if (!(cs2_ > 0.0f) || !std::isfinite(area)) return 2;
    const auto fits = [&](int n) {
        const float room = TWO_CELLS_FIT * cs2_ + static_cast<float>(n - 2) * cs2_;
        return static_cast<double>(room) - area >= 0.0;
    };
    const double guess = std::ceil((area - static_cast<double>(TWO_CELLS_FIT * cs2_)) / cs2_) + 2.0;
    int n = guess > 2.0 ? static_cast<int>(std::min(guess, 1.0e9)) : 2;
    while (n > 2 && fits(n - 1)) --n;
    while (!fits(n) && n < 1000000000) ++n;
    return n;
}

// Without bank pairs: the cells the channel needs, the maps of its cell, the
// floodplain surface left in the cell and the repeated-element check. True
// when the repeated element ends the reader.
bool ElementSetup::single_cell(double area) {
    int n = 1;
    const float left = static_cast<float>(static_cast<double>(cs2_) - area);
    if (LEAST_SHARE * cs2_ > left) n = 2;
    if (ch_.CHAN_BANK_CODE(k_) == 2 &&
        std::fabs(ch_.CHAN_BANKEL_LEFT(k_) - ch_.CHAN_BANKEL_RIGHT(k_)) > TWO_BANKS_LIMIT) {
        n = 2;
    }
    if (n == 2) n = cells_needed(area);

    ch_.CHAN_LEFT_BANK_CELL(k_) = c_;
    ch_.CHAN_RIGHT_BANK_CELL(k_) = 0;
    ch_.CHAN_BANK_CELL_FLAG(c_) = 1;
    ch_.CHAN_BANK_SIDE(c_) = 1;
    ch_.CHAN_LEFT_BANK_OF_CELL(c_) = c_;
    ch_.CHAN_LEFT_BANK_MARK(c_) = 1;
    ch_.CHAN_CONFLUENCE_MAIN_FLAG(k_) = 0;
    ch_.CHAN_CONFLUENCE_TRIB_FLAG(k_) = 0;

    if (n >= 2) {
        if (ch_.CHAN_MULTICELL_HEADING == 0) {
            if (auto* f = m_.files.file(CHANNEL_CHK_UNIT)) f->write(multicell_heading_layout(), {});
            ch_.CHAN_MULTICELL_HEADING = 1;
        }
        for (int extra = 1; extra < n; ++extra) {
            error(multicell_layout(), {int_value(c_)},
                  "Channel grid element will require separate left and right bank elements");
        }
    }

    if (holds(fp_.OVR_SURFACE_AREA, c_) && holds(fp_.OVR_FREE_AREA_FRACTION, c_)) {
        const bool rain = m_.control.IRAIN == 1 && holds(fp_.OVR_RAIN_AREA, c_);
        if (n == 1) {
            surface(c_) = (static_cast<double>(cs2_) - area) * fp_.OVR_FREE_AREA_FRACTION(c_);
            if ((m_.control.IRAIN == 1 || m_.control.INFIL == 1) && holds(fp_.OVR_RAIN_AREA, c_)) {
                fp_.OVR_RAIN_AREA(c_) -= area;
            }
        } else {
            const float half = static_cast<float>(0.5 * (static_cast<double>(static_cast<float>(n) * cs2_) - area));
            surface(c_) = static_cast<double>(half) * fp_.OVR_FREE_AREA_FRACTION(c_);
            if (rain) fp_.OVR_RAIN_AREA(c_) = half;
        }
    }

    // A cell named by an earlier element record: the listings of the cell so
    // far, counted per cell as the records are read.
    int& listings = ch_.CHAN_CELL_LISTINGS(c_);
    const int earlier = listings;
    ++listings;
    if (earlier < 1) return false;
    const std::string_view note =
        "Channel element is repeated in the chan.dat file.  Each channel element should only be listed once";
    if (!chk_.check_mode()) {
        error(repeated_layout(), {int_value(c_)}, note);
        ch_.CHAN_READ_ERROR = 1;
        ch_.CHAN_REPEAT_STOP = 1;
        return true;
    }
    for (int j = 0; j < earlier; ++j) error(repeated_layout(), {int_value(c_)}, note);
    return false;
}

void ElementSetup::remaining_area(int message) {
    if (ch_.CHAN_AREA_MSG_FLAG(k_) != 0) return;
    error(remaining_area_layout(message), {int_value(c_)},
          "Remaining floodplain surface area on the channel bank elements needs to be larger for left bank element");
    if (!chk_.check_mode()) ch_.CHAN_AREA_MSG_FLAG(k_) = 1;
}

// With bank pairs: the floodplain surface left along the element is shared
// by the left and right bank cells.
void ElementSetup::bank_pair(double area) {
    const int lb = ch_.CHAN_LEFT_BANK_CELL(k_);
    const int rb = ch_.CHAN_RIGHT_BANK_CELL(k_);
    if (rb < 1 || !in_grid(m_, rb) || !in_grid(m_, lb)) return;
    const GridState& g = m_.grid;
    const bool coords = holds(g.CELL_X, c_) && holds(g.CELL_X, rb) && holds(g.CELL_Y, c_) && holds(g.CELL_Y, rb);
    const float dx = coords ? static_cast<float>(g.CELL_X(c_) - g.CELL_X(rb)) : 0.0f;
    const float dy = coords ? static_cast<float>(g.CELL_Y(c_) - g.CELL_Y(rb)) : 0.0f;
    const float dist = std::sqrt(dx * dx + dy * dy);
    const bool in_line = std::fabs(dx) < SAME_ROW || std::fabs(dy) < SAME_ROW;
    const float band = in_line ? dist + cs_ : dist + DIAGONAL * cs_;
    // A second message exists for banks placed too far apart; no rule says
    // when a pair is too far apart, and a channel narrower than its band is
    // a sound layout, so it is not written.

    const float width = ch_.CHAN_TOP_WIDTH_BANKFULL(k_);
    if (width > band) {
        const bool heading = ch_.CHAN_BANK_PAIR_HEADING == 0;
        if (heading) chk_.write(bank_pair_heading_layout());
        if (heading && !chk_.check_mode()) ch_.CHAN_BANK_PAIR_HEADING = 1;
        error(too_close_layout(), {int_value(c_), int_value(rb), Value(width), Value(band)},
              "Channel right bank elements need some adjustment due to the channel width. Set the right bank either "
              "closer or farther away from the left bank element");
    }

    const float along = ch_.CHAN_LENGTH(k_) * band;
    const float remaining = static_cast<float>(static_cast<double>(along) - area);
    if (remaining < 0.0f) remaining_area(0);
    const float half = 0.5f * remaining;
    ch_.CHAN_BANK_ARF_RESET(k_) = 0;
    if (!holds(fp_.OVR_SURFACE_AREA, lb) || !holds(fp_.OVR_SURFACE_AREA, rb) ||
        !holds(fp_.OVR_FREE_AREA_FRACTION, lb) || !holds(fp_.OVR_FREE_AREA_FRACTION, rb)) {
        return;
    }
    const double fl = fp_.OVR_FREE_AREA_FRACTION(lb);
    const double fr = fp_.OVR_FREE_AREA_FRACTION(rb);
    surface(lb) = static_cast<double>(half) * fl;
    surface(rb) = static_cast<double>(half) * fr;
    const double unreduced = UNREDUCED;
    float share = static_cast<float>(surface(lb)) / cs2_;
    if (share < LEAST_SHARE) {
        if (fl > unreduced) {
            remaining_area(1);
        } else if (fl < unreduced) {
            fp_.OVR_FREE_AREA_FRACTION(lb) = 1.0;
            surface(lb) = half;
            ch_.CHAN_BANK_ARF_RESET(k_) = 1;
            share = half / cs2_;
            if (share < LEAST_SHARE) remaining_area(2);
        }
    }
    if (share < LEAST_SHARE && fr > unreduced) remaining_area(3);
    if (share < LEAST_SHARE && fr < unreduced) {
        fp_.OVR_FREE_AREA_FRACTION(rb) = 1.0;
        surface(rb) = half;
        if (half / cs2_ < LEAST_SHARE) remaining_area(4);
    }
    // Rain falls on the half share of each bank cell, as on a single cell
    // that the channel spreads over.
    if (m_.control.IRAIN == 1 && holds(fp_.OVR_RAIN_AREA, lb) && holds(fp_.OVR_RAIN_AREA, rb)) {
        fp_.OVR_RAIN_AREA(lb) = half;
        fp_.OVR_RAIN_AREA(rb) = half;
    }
}

void ElementSetup::roughness_floor(int cell) {
    if (!holds(fp_.OVR_MANNING_N, cell)) return;
    const double floor = ROUGHNESS_FLOOR;
    if (fp_.OVR_MANNING_N(cell) < floor) {
        fp_.OVR_MANNING_N(cell) = floor;
        if (holds(fp_.OVR_MANNING_N_ORIG, cell)) fp_.OVR_MANNING_N_ORIG(cell) = floor;
    }
}

void ElementSetup::copies_and_areas() {
    const int s = ch_.CHAN_SEGMENT_OF_ELEMENT(k_);
    const double depth = ch_.CHAN_BANKFULL_DEPTH(k_);
    ch_.CHAN_LOW_BANK_ELEV(k_) = std::min(ch_.CHAN_BANKEL_LEFT(k_), ch_.CHAN_BANKEL_RIGHT(k_));
    if (m_.control.ISED == 1 && ch_.ISEDN.holds(s) && ch_.ISEDN(s) >= 1) {
        ch_.CHAN_ISEDN(k_) = ch_.ISEDN(s);
        ch_.CHAN_BANKFULL_DEPTH_ORIG(k_) = static_cast<float>(depth);
        if (ch_.CHAN_SHAPE(k_) != 3) ch_.CHAN_BED_ELEV_ORIG(k_) = ch_.CHAN_BED_ELEV(k_);
    }
    ch_.CHAN_MANNING_N_ORIG(k_) = ch_.CHAN_MANNING_N(k_);
    ch_.CHAN_MANNING_N_MAX(k_) = ch_.CHAN_MANNING_N(k_);
    ch_.CHAN_MANNING_N_MAX_TIME(k_) = 0.0;

    const bool natural = ch_.CHAN_SHAPE(k_) == 3;
    const double bankfull = natural && !(depth > 0.0) ? 0.0 : setup_flow_area(ch_, k_, depth, 0);
    ch_.CHAN_BANKFULL_AREA(k_) = bankfull;
    ch_.CHAN_SHALLOW_AREA(k_) = setup_flow_area(ch_, k_, ch_.CHAN_SHALLOW_DEPTH, 1);
    const double length = ch_.CHAN_LENGTH(k_);
    ch_.CHAN_BANKFULL_VOLUME(k_) = length * ch_.CHAN_BANKFULL_AREA(k_);
    ch_.CHAN_SHALLOW_VOLUME(k_) = length * ch_.CHAN_SHALLOW_AREA(k_);
    ch_.CHAN_FROUDE_LIMIT(k_) = ch_.CHAN_SEG_FROUDE_LIMIT.holds(s) ? ch_.CHAN_SEG_FROUDE_LIMIT(s) : 0.0f;
}

bool ElementSetup::run() {
    const bool pairs = ch_.CHANBANK_SWITCH == 1;
    if (pairs && c_ >= 1 && ch_.CHAN_LEFT_BANK_CELL(k_) != c_) {
        chk_.write(bank_mismatch_layout(), {int_value(c_), int_value(ch_.CHAN_LEFT_BANK_CELL(k_))});
        ch_.CHAN_READ_ERROR = 1;
    }
    if (!pairs && ch_.CHAN_TOP_WIDTH_BANKFULL(k_) > CELL_FIT * cs_) {
        error(too_wide_layout(), {int_value(c_)},
              "Channel width is greater than the element width. The channel left and right bank elements should be "
              "separated");
    }
    const float area_single = ch_.CHAN_TOP_WIDTH_BANKFULL(k_) * ch_.CHAN_LENGTH(k_);
    const double area = area_single;
    ch_.CHAN_SURFACE_AREA(k_) = area;
    size_check();
    if (pairs) {
        bank_pair(area);
    } else if (single_cell(area)) {
        return true;
    }
    roughness_floor(c_);
    if (pairs && ch_.CHAN_RIGHT_BANK_CELL(k_) >= 1) roughness_floor(ch_.CHAN_RIGHT_BANK_CELL(k_));
    bank_elevations(m_, k_, c_);
    copies_and_areas();
    return false;
}

}  // namespace

bool setup_element(Model& m, int k, int c) {
    if (!in_grid(m, c) || !m.channel.CHAN_CELL_LISTINGS.holds(c)) return false;
    ElementSetup setup(m, k, c);
    return setup.run();
}

void sediment_bed_slopes(Model& m) {
    if (m.control.ISED != 1) return;
    ChannelState& ch = m.channel;
    const int count = ch.CHAN_ELEMENT_COUNT;
    if (!ch.CHAN_SEGMENT_NO.holds(count) || !ch.CHAN_BED_SLOPE_NEXT.holds(count)) return;
    int first = 1;
    for (int s = 1; s <= ch.ICHNSEG; ++s) {
        const int last = std::min(first + ch.CHAN_SEG_ELEMENT_COUNT(s) - 1, count);
        if (last < first) continue;
        float total = 0.5f * ch.CHAN_LENGTH(first);
        for (int k = first + 1; k < last; ++k) total += ch.CHAN_LENGTH(k);
        if (last > first) total += 0.5f * ch.CHAN_LENGTH(last);
        for (int k = first; k <= last; ++k) ch.CHAN_SEGMENT_NO(k) = s;
        ch.CHAN_SEGMENT_SLOPE(s) =
            last > first && total > 0.0f ? (ch.CHAN_BED_ELEV(first) - ch.CHAN_BED_ELEV(last)) / total : 0.0f;
        for (int k = first; k <= last; ++k) {
            if (k < last && k < count) {
                // Bed slope between the centres of the element and the next one.
                const float span = ch.CHAN_LENGTH(k) + ch.CHAN_LENGTH(k + 1);
                ch.CHAN_BED_SLOPE_NEXT(k) =
                    span > 0.0f ? 2.0f * (ch.CHAN_BED_ELEV(k) - ch.CHAN_BED_ELEV(k + 1)) / span : 0.0f;
            } else {
                ch.CHAN_BED_SLOPE_NEXT(k) = k > 1 ? ch.CHAN_BED_SLOPE_NEXT(k - 1) : 0.0f;
            }
        }
        first = last + 1;
    }
}

}  // namespace rivula::channel
