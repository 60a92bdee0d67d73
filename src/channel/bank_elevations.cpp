// Bank, bed and cell elevations of a channel element. The bank elevations of
// an element become the ground of the cells that carry its banks; where a
// bank pair's banks and the grid disagree beyond a foot (0.3 m) above the
// ground or a 1 percent slope across the cell, "CHANBANKEL.CHK" lists the
// difference before the cell is reset. "FPREV.NEW" lists the ground of every
// cell after the set-up.
#include <algorithm>
#include <cmath>

#include "channel/element_setup.h"
#include "common/record_checks.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

using records::Layout;
using records::Value;

constexpr float BANK_GIVEN = 0.005f;      // a bank elevation above this was given
constexpr double RESET_TOLERANCE = 0.0001f;
constexpr float ABOVE_GROUND_FT = 1.0f;   // reporting limits of a bank above the ground
constexpr float ABOVE_GROUND_M = 0.3f;
constexpr float SLOPE_LIMIT = 0.01f;      // reporting limit of the difference across the cell

constexpr int RECTANGLE = 0;
constexpr int POWER_LAW = 1;
constexpr int TRAPEZOID = 2;
constexpr int NATURAL = 3;

const Layout& heading_layout() {
    static const Layout l(
        R"x(( / 1X "THE FOLLOWING CHANNEL GRID ELEMENTS HAVE A BANK ELEVATION" / 3X "THAT IS DIFFERENT FROM THE FLOODPLAIN ELEVATION BY MORE THAN 1 FT OR 0.3 M. OR GREATER THAN 1 PERCENT SLOPE" / 3X "WHERE LB = LEFT BANK AND RB = RIGHT BANK" / 3X "THE FLOODPLAIN ELEVATION IS RESET TO THE BANK ELEVATION AT RUNTIME" / 8X "CHANNEL ELEMENT" 3X "X-COORDINATE" 4X "Y-COORDINATE" 3X "BANK ELEVATION" 3X "FLOODPLAIN ELEVATION" 3X "DIFFERENCE (BANK - FP)" / ))x");
    return l;
}
const Layout& line_layout() {
    static const Layout l("( 12X I9 1X F15.3 1X F15.3 7X F9.2 10X F9.2 13X F9.2 3X A2 )");
    return l;
}
const Layout& fprev_layout() {
    static const Layout l("( I9 F10.2 )");
    return l;
}

double at(const Table<double>& t, int i) { return t.holds(i) ? t(i) : 0.0; }

class BankElevations {
public:
    BankElevations(Model& m, int k, int c) : m_(m), ch_(m.channel), g_(m.grid), k_(k), c_(c) {}
    void run();

private:
    void code_one();
    void code_two();
    double ground(int cell) const { return at(g_.CELL_ELEV, cell); }
    void set_ground(int cell, double value) {
        if (g_.CELL_ELEV.holds(cell)) g_.CELL_ELEV(cell) = value;
    }
    float section_bed() const {
        const int x = ch_.CHAN_XSEC_NUMBER(k_);
        return ch_.XSEC_SECTION_THALWEG_ELEV.holds(x) ? ch_.XSEC_SECTION_THALWEG_ELEV(x) : 0.0f;
    }
    void bed_below(float bank) {
        ch_.CHAN_BED_ELEV(k_) = ch_.CHAN_SHAPE(k_) == NATURAL
                                    ? section_bed()
                                    : static_cast<float>(static_cast<double>(bank) - ch_.CHAN_BANKFULL_DEPTH(k_));
    }
    void compare(int cell, int grid_xy, float bank, const char* side);

    Model& m_;
    ChannelState& ch_;
    GridState& g_;
    int k_;
    int c_;
};

void BankElevations::code_one() {
    float& lb = ch_.CHAN_BANKEL_LEFT(k_);
    float& rb_elev = ch_.CHAN_BANKEL_RIGHT(k_);
    const int rb = ch_.CHAN_RIGHT_BANK_CELL(k_);
    const double depth = ch_.CHAN_BANKFULL_DEPTH(k_);
    if (lb < BANK_GIVEN) {
        const double z = ground(c_);
        ch_.CHAN_BED_ELEV(k_) = static_cast<float>(z - depth);
        if (rb < 1) {
            lb = static_cast<float>(z);
            rb_elev = lb;
        } else {
            lb = static_cast<float>(ground(ch_.CHAN_LEFT_BANK_CELL(k_)));
            switch (ch_.CHAN_SHAPE(k_)) {
                case RECTANGLE:
                case POWER_LAW: set_ground(rb, z); break;
                case TRAPEZOID: set_ground(rb, static_cast<double>(ch_.CHAN_BED_ELEV(k_)) + depth); break;
                default: break;
            }
            rb_elev = static_cast<float>(ground(rb));
        }
    }
    if (!(lb > BANK_GIVEN)) return;
    if (rb < 1) {
        ch_.CHAN_BED_ELEV(k_) = static_cast<float>(static_cast<double>(lb) - depth);
        set_ground(c_, lb);
        return;
    }
    bed_below(std::min(lb, rb_elev));
    set_ground(c_, lb);
    set_ground(rb, rb_elev);
}

// A bank of a pair against the ground of its cell: reported when it stands a
// foot (0.3 m) or more above the ground, or differs by more than a 1 percent
// slope across the cell; a reported bank becomes the ground of the cell.
void BankElevations::compare(int cell, int grid_xy, float bank, const char* side) {
    const double z = ground(grid_xy);
    const float d = static_cast<float>(static_cast<double>(bank) - z);
    const float limit = m_.units.metric() ? ABOVE_GROUND_M : ABOVE_GROUND_FT;
    const float cs = g_.CELL_SIZE;
    const bool reported = d > limit || (cs > 0.0f && std::fabs(d / cs) > SLOPE_LIMIT);
    if (!reported) return;
    if (auto* f = m_.files.file(CHANBANKEL_CHK_UNIT)) {
        if (ch_.CHAN_BANKEL_HEADING == 0) f->write(heading_layout(), {});
        f->write(line_layout(), {int_value(cell), Value(at(g_.CELL_X, grid_xy)), Value(at(g_.CELL_Y, grid_xy)),
                                 Value(bank), Value(z), Value(d), Value(std::string_view(side))});
    }
    ch_.CHAN_BANKEL_HEADING = 1;
    set_ground(grid_xy, bank);
}

void BankElevations::code_two() {
    float& lb = ch_.CHAN_BANKEL_LEFT(k_);
    float& rb_elev = ch_.CHAN_BANKEL_RIGHT(k_);
    const int rb = ch_.CHAN_RIGHT_BANK_CELL(k_);
    const float low = std::min(lb, rb_elev);
    bed_below(low);
    if (rb < 1) {
        lb = low;
        rb_elev = low;
        if (std::fabs(static_cast<double>(low) - ground(c_)) > RESET_TOLERANCE) set_ground(c_, low);
        return;
    }
    compare(ch_.CHAN_LEFT_BANK_CELL(k_), c_, lb, "LB");
    compare(rb, rb, rb_elev, "RB");
}

void BankElevations::run() {
    if (ch_.CHAN_BANK_CODE(k_) == 2) {
        code_two();
    } else {
        code_one();
    }
}

}  // namespace

void bank_elevations(Model& m, int k, int c) {
    BankElevations step(m, k, c);
    step.run();
}

void write_revised_ground(Model& m) {
    auto* f = m.files.file(FPREV_UNIT);
    if (f == nullptr) return;
    for (int i = 1; i <= m.grid.GRID_ELEMENT_COUNT; ++i) {
        f->write(fprev_layout(), {int_value(i), Value(at(m.grid.CELL_ELEV, i))});
    }
}

}  // namespace rivula::channel
