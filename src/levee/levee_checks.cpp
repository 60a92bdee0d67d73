// Levee checks after reading: low crests, opposite levees, prescribed failure
// elevations below the ground, ground at or above a crest, ground differences
// across a prescribed-failure levee. Only warnings: which of them stop the run
// depends on the display mode (LGPLOT 0: review status 26, 2: the run stops).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/directions.h"
#include "common/record_values.h"
#include "levee/breach/breach_tables.h"
#include "levee/levread.h"
#include "model/model.h"

namespace rivula::levee {

namespace {

using records::Layout;
using records::Value;

constexpr int LOW_CREST_UNIT = 1594;
constexpr float FAILURE_SET = 0.1f;       // a failure elevation at or below it means no prescribed failure
constexpr double RESET_ABOVE_GROUND = 0.1;
// A lower limit than FAILURE_SET: an elevation of 0.05 is left alone by the reset in side_checks
// but still counts as a failure elevation in failure_ground_differences.
constexpr float FAILURE_ELEV_MIN = 0.001f;

using record_values::I;

// Each layout is built on the first call and then reused. The values passed with it must match its
// fields in number, order and kind.
const Layout& low_header() {
    static const Layout l(
        R"L(( 2X "THE FOLLOWING LEVEE CREST ELEVATION ARE ONLY SLIGHTLY ABOVE THE GROUND ELEVATION BY" 1X F4.1 1X "(FT OR M) OR LESS:" / / 13X "LEVEE ELEMENT" 2X "NEIGHBOR ELEMENT" 2X "DIRECTION" 2X "LEVEE CREST ELEVATION" 2X "GROUND ELEVATION" 2X "ELEVATION DIFFERENCE" / ))L");
    return l;
}
// The dashes fill the neighbour and direction columns, so this row takes four values where the
// neighbour row takes six.
const Layout& low_own_row() {
    static const Layout l(R"L(( 15X I9 15X "-" 10X "-" 8X F12.2 9X F12.2 7X F12.2 ))L");
    return l;
}
const Layout& low_neighbour_row() {
    static const Layout l("( 15X I9 9X I9 4X I5 8X F12.2 9X F12.2 7X F12.2 )");
    return l;
}
const Layout& opposite_message() {
    static const Layout l(
        R"L(( 2X "THE LEVEE ELEMENT: " I9 " FOR FLOW DIRECTION: " I2 " HAS AN OPPOSITE LEVEE ASSIGNED IN ELEMENT: " I9 " IN DIRECTION: " I2 ))L");
    return l;
}
const Layout& reset_header() {
    static const Layout l(
        R"L(( "  " / "THE FOLLOWING PRESCRIBED LEVEE BREACH ELEVATION IS LOWER THAN AT LEAST ONE OF THE TWO FLOODPLAIN ELEVATIONS" / "THE LEVEE FAILURE ELEVATION WAS RESET TO THE FLOODPLAIN ELEVATION PLUS 0.1" / / 2X "GRID ELEMENT" 3X "GRID ELEMENT" 3X "BREACH ELEV." / ))L");
    return l;
}
const Layout& reset_row() { static const Layout l("( 4X I7 8X I7 4X F10.2 )"); return l; }
const Layout& ground_header() {
    static const Layout l(
        R"L(( / 2X "THE FOLLOWING GRID ELEMENTS HAVE A ELEVATION HIGHER THAN THE CONTIGUOUS LEVEE CREST" / / 2X "GRID ELEMENT" 3X "LEVEE GRID" 3X "GRID ELEV." 3X "LEVEE CREST" / ))L");
    return l;
}
const Layout& ground_row() { static const Layout l("( 4X I7 7X I7 3X F10.2 4X F10.2 )"); return l; }
const Layout& difference_header() {
    static const Layout l(
        R"L(( / 2X "THE FOLLOWING GRID ELEMENTS HAVE A DIFFERENCE IN ELEVATION ACROSS THE LEVEE OR WALL SEPARATING THEM OF MORE THAN 1 FT (0.3M)" / 5X "WHICH MAY EFFECT THE PRESSURE HEAD OF THE FAILURE ELEVATION:" / / 5X "LEVEE FAILURE" 4X "OPPOSITE ELEMENT" 4X "LEVEE CELL" 4X "OPPOSITE CELL" / 8X "ELEMENT" 9X "ACROSS LEVEE" 7X "ELEVATION" 6X "ELEVATION" 6X "FAILURE ELEVATION" 6X "CREST ELEVATION" / ))L");
    return l;
}
const Layout& difference_row() {
    static const Layout l("( 5X I9 10X I9 8X F10.2 5X F10.2 10X F10.2 12X F10.2 )");
    return l;
}
const Layout& end_of_checks() { static const Layout l("( / )"); return l; }

// Holds the state of one checking pass: whether a warning was given, and which headers are already
// written. The checks also change the model, since they clear facing levees, raise failure
// elevations and set the starting breach bottoms, so the order in run matters.
class Checks {
public:
    explicit Checks(Model& m) : m_(m), lv_(m.levee), chk_(m.input.check) {}

    // The side checks have to finish for the whole grid before the two later passes, which read
    // the levee sides and failure elevations that side_checks may have changed. The closing line
    // and the input status depend on warned_, so they come last.
    void run() {
        clear_grid_state();
        for (int g = 1; g <= m_.grid.GRID_ELEMENT_COUNT; ++g) {
            lv_.LEVEE_DEFICIT_CLASS(g) = 0;
            const int l = lv_.LEVEE_OF_CELL(g);
            if (l < 1) continue;
            bool own_listed = false;
            for (int d = 1; d <= DIRECTION_COUNT; ++d) {
                // The flag is read afresh for each side, because an earlier cell may have cleared
                // it. If cells 5 and 9 face each other, cell 5 clears the side of cell 9, which is
                // then skipped when its turn comes.
                if (lv_.LEVEE_SIDE(l, d) == 1) side_checks(g, l, d, own_listed);
            }
        }
        ground_above_crest();
        if (lv_.LEVEE_FAILURE_SWITCH == 1) failure_ground_differences();
        // Facing levees, raised failure elevations and grounds at or above a crest set warned_.
        // Low crests and ground differences are only listed, so by themselves they leave the input
        // status as it is.
        if (!warned_) return;
        chk_.write(end_of_checks());
        if (m_.control.LGPLOT == 0) {
            // LGPLOT values other than 0 and 2 leave the status unchanged, and a fatal status is
            // not replaced by the milder data error.
            m_.input.warn(INPUT_REVIEW_WARNINGS);
        } else if (m_.control.LGPLOT == 2 && m_.input.INPUT_STATUS != INPUT_FATAL) {
            m_.input.INPUT_STATUS = INPUT_DATA_ERROR;
        }
    }

private:
    void clear_grid_state() {
        lv_.LEVEE_OVERTOPPED_SIDE.fill(0);
        if (lv_.LEVEE_FAILURE_SWITCH > 0) lv_.LEVEE_BREACHED_SIDE.fill(0);
    }

    // The file is opened at the first low crest, so a run without one does not create it.
    // low_open_ is set before the attempt, which is therefore made once; callers must test the
    // pointer, as it can be null.
    records::RecordFile* low_listing() {
        if (!low_open_) {
            low_open_ = true;
            m_.files.open(LOW_CREST_UNIT, "LOW_LEVEE_CREST_ELEVATIONS.OUT", records::OpenMode::unknown);
            if (auto* f = m_.files.file(LOW_CREST_UNIT)) f->write(low_header(), {Value(m_.control.LEVEE_LOW_CREST_LIMIT)});
        }
        return m_.files.file(LOW_CREST_UNIT);
    }

    // The crest over a ground, in double precision rounded to a real.
    static float difference(float crest, double ground) {
        return static_cast<float>(static_cast<double>(crest) - ground);
    }

    void side_checks(int g, int l, int d, bool& own_listed) {
        const float c = lv_.LEVEE_CREST_ELEV(l, d);
        const int n = m_.grid.NEIGHBOR(g, d);
        const float limit = m_.control.LEVEE_LOW_CREST_LIMIT;
        const double ground = m_.grid.CELL_ELEV(g);
        // 1. Low crest over the levee element's own ground, once per element.
        const float own = difference(c, ground);
        // A limit of 1.5 lists a crest of 101.2 over a ground of 100, and a crest below the ground
        // is listed too. The row shows the first low side in direction order, not the lowest one.
        if (limit > own && !own_listed) {
            own_listed = true;
            if (auto* f = low_listing()) f->write(low_own_row(), {I(g), Value(c), Value(ground), Value(own)});
        }
        if (n != 0) {
            // 2. Low crest over the neighbour's ground.
            const float across = difference(c, m_.grid.CELL_ELEV(n));
            // Unlike the element's own ground, this is listed for each low side, so one element
            // can fill several rows.
            if (limit > across) {
                if (auto* f = low_listing()) {
                    f->write(low_neighbour_row(), {I(g), I(n), I(d), Value(c), Value(m_.grid.CELL_ELEV(n)), Value(across)});
                }
            }
            // 3. A levee facing this one across the same side: the later one goes.
            const int e = opposite_direction(d);
            const int k = lv_.LEVEE_OF_CELL(n);
            if (k > 0 && lv_.LEVEE_SIDE(k, e) == 1) {
                chk_.write(opposite_message(), {I(g), I(d), I(n), I(e)});
                warned_ = true;
                // Cells are visited in rising order, so the levee of the higher-numbered cell is
                // the one that goes. The crest checks above have already run for this side of the
                // lower-numbered cell.
                lv_.LEVEE_SIDE(k, e) = 0;
            }
        }
        // 4. A prescribed failure elevation at or below a ground is raised above it.
        if (lv_.LEVEE_FAIL_COUNT > 0 && !lv_.LEVEE_BREACH_ELEV.empty()) {
            double e = lv_.LEVEE_BREACH_ELEV(l, d);
            if (e > static_cast<double>(FAILURE_SET)) {
                const double g1 = ground;
                const double g2 = n != 0 ? m_.grid.CELL_ELEV(n) : ground;  // no neighbour: its own ground only
                if (e <= g1 || e <= g2) {
                    if (e <= g1) e = g1 + RESET_ABOVE_GROUND;
                    // This compares the value as the line before left it. From 99 with grounds of
                    // 100 and 100.5, e becomes 100.1 and then 100.6. With grounds of 100 and
                    // 100.05 it stays at 100.1, above both but only 0.05 over the higher.
                    if (e <= g2) e = g2 + RESET_ABOVE_GROUND;
                    lv_.LEVEE_BREACH_ELEV(l, d) = e;
                    warned_ = true;
                    if (!reset_header_) {
                        reset_header_ = true;
                        chk_.write(reset_header());
                    }
                    // A side without neighbour shows 0 in the second column.
                    chk_.write(reset_row(), {I(g), I(n), Value(e)});
                }
            }
        }
        // 5. The starting breach bottom of the erosion model, never below either ground.
        if (lv_.LEVEE_FAILURE_SWITCH == 2 && !lv_.breach.BREACH_FAIL_LEVEL.empty()) breach_bottom(g, l, d, c, n);
    }

    // A failure level below 10 ft (3 m) is a depth under the crest. A side
    // without neighbour compares with its own ground only.
    void breach_bottom(int g, int l, int d, float c, int n) {
        auto& b = lv_.breach;
        const bool metric = m_.units.UNITS_SWITCH != 0;
        // The level is compared with the limit as it was read and converted only for the result.
        // In feet, a level of 4 under a crest of 110 gives 106, and a ground of 107 lifts that to
        // 107; a level of 105 is taken as the elevation itself.
        const double level = b.BREACH_FAIL_LEVEL(l, d);
        const double v = metric ? level / static_cast<double>(breach::SI_LENGTH) : level;
        double e = level >= breach::elevation_limit_ft(metric) ? v : static_cast<double>(c) - v;
        const double own = m_.grid.CELL_ELEV(g);
        const double across = n != 0 ? m_.grid.CELL_ELEV(n) : own;
        e = std::max({e, own, across});
        b.BREACH_ELEV(l, d) = e;
        // Over the sides of a cell this keeps the lowest ground across them, and it can only lower
        // the value already stored.
        if (across < b.LEVEE_GROUND_ELEV(g)) b.LEVEE_GROUND_ELEV(g) = across;
    }

    // The warning is raised together with the header, so both happen at the first row and not
    // again.
    void ground_row_of(int cell, int g, float c) {
        if (!ground_header_) {
            ground_header_ = true;
            warned_ = true;
            chk_.write(ground_header());
        }
        chk_.write(ground_row(), {I(cell), I(g), Value(m_.grid.CELL_ELEV(cell)), Value(c)});
    }

    // Runs over the levees instead of the cells, and sees only sides that survived the
    // facing-levee check. One side can give two rows, since its own cell and the neighbour are
    // compared separately; both rows name the levee's cell in the second column.
    void ground_above_crest() {
        for (int l = 1; l <= lv_.LEVEE_COUNT; ++l) {
            const int g = lv_.LEVEE_GRID(l);
            if (g < 1) continue;
            for (int d = 1; d <= DIRECTION_COUNT; ++d) {
                const int n = m_.grid.NEIGHBOR(g, d);
                if (n == 0 || lv_.LEVEE_SIDE(l, d) != 1) continue;
                const float c = lv_.LEVEE_CREST_ELEV(l, d);
                const bool own = m_.grid.CELL_ELEV(g) >= static_cast<double>(c);
                const bool other = m_.grid.CELL_ELEV(n) >= static_cast<double>(c);
                if (own) ground_row_of(g, g, c);
                if (other) ground_row_of(n, g, c);
            }
        }
    }

    void failure_ground_differences() {
        const double D = m_.units.metric() ? 0.3 : 1.0;
        for (int l = 1; l <= lv_.LEVEE_COUNT; ++l) {
            const int g = lv_.LEVEE_GRID(l);
            if (g < 1 || lv_.LEVEE_FAIL_GRID(l) <= 0) continue;
            for (int d = 1; d <= DIRECTION_COUNT; ++d) {
                const int n = m_.grid.NEIGHBOR(g, d);
                // The elevation may already have been raised by side_checks, and the row then
                // shows the raised value.
                if (lv_.LEVEE_SIDE(l, d) != 1 || n == 0 ||
                    !(lv_.LEVEE_BREACH_ELEV(l, d) > static_cast<double>(FAILURE_ELEV_MIN)))
                    continue;
                // The sign does not matter: in feet, grounds of 100 and 101.5 are listed whichever
                // of them holds the levee, while a difference of exactly 1 is not.
                if (!(std::fabs(m_.grid.CELL_ELEV(g) - m_.grid.CELL_ELEV(n)) > D)) continue;
                if (!difference_header_) {
                    difference_header_ = true;
                    chk_.write(difference_header());
                }
                chk_.write(difference_row(), {I(g), I(n), Value(m_.grid.CELL_ELEV(g)), Value(m_.grid.CELL_ELEV(n)),
                                              Value(lv_.LEVEE_BREACH_ELEV(l, d)), Value(lv_.LEVEE_CREST_ELEV(l, d))});
            }
        }
    }

    Model& m_;
    LeveeState& lv_;
    CheckFile& chk_;
    // Decides in run whether the input status changes, so a new check that should affect the run
    // has to set it.
    bool warned_ = false;
    bool low_open_ = false;
    bool reset_header_ = false;
    bool ground_header_ = false;
    bool difference_header_ = false;
};

}  // namespace

// The object lives for this one call, so the header and warning flags start afresh each time.
void check_levees(Model& m) { Checks(m).run(); }

}  // namespace rivula::levee
