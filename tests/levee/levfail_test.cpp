// Prescribed levee failure by hand: the failure test with and without a
// duration, instantaneous collapse with its report rows, lowering at the
// vertical rate to the base with the stored force, widening by the force
// ratio, the mended base force of 0, carrying a breach along the levee, the
// sharing of a breach's discharge, and the independence of two breaches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/driver_fixtures.h"
#include "levee/levee_failure_reports.h"
#include "levee/levee_dam_failure.h"
#include "levee/levee_tables.h"
#include "levee/long_levee.h"
#include "levee/levfail.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::testing {
namespace {

using levee::LEVEXTENDFAIL;
using levee::LEVFAIL;

constexpr double FAIL_DT = 30.0;  // s

// A flat 3 x 3 plain of 10 ft cells (ground 100 ft) with levee elements on the
// listed cells; element 1 is the first cell, its side `dir` carries failure data.
struct FailPlain {
    ProjectDir dir;
    Model m;
    explicit FailPlain(std::initializer_list<int> cells, int cols = 3, int rows = 3) {
        m.files = records::UnitTable(dir.path());
        make_grid(m, cols, rows);
        m.grid.CELL_ELEV.fill(100.0);
        m.floodplain.OVR_FLOW_WIDTH_DIR.fill(10.0);
        m.clock.DT = FAIL_DT;
        m.driver.LEVEE_DEPTH_TOL = 0.1f;
        auto& lv = m.levee;
        lv.LEVEE_COUNT = static_cast<int>(cells.size());
        lv.LEVEE_FAILURE_SWITCH = 1;
        levee::allocate_levee_tables(m);
        int l = 0;
        for (int c : cells) {
            ++l;
            lv.LEVEE_GRID(l) = c;
            lv.LEVEE_OF_CELL(c) = l;
        }
        lv.LEVEE_CREST_ELEV.fill(105.0f);
        lv.LEVEE_BREACH_BASE_ELEV.fill(100.0f);
        lv.LEVEE_FAIL_COUNT = 1;
    }
    void side(int l, int d) {
        m.levee.LEVEE_SIDE(l, d) = 1;
        m.levee.LEVEE_FAIL_SIDE(l, d) = 1;
    }
    // W data: failure elevation, duration, maximum width, vertical and horizontal rate
    void failure(int l, int d, double elev, float duration, float max_width, float vrate, float hrate) {
        side(l, d);
        auto& lv = m.levee;
        lv.LEVEE_FAIL_DIR(l, d) = d;
        lv.LEVEE_FAIL_GRID(l) = lv.LEVEE_GRID(l);
        lv.LEVEE_BREACH_ELEV(l, d) = elev;
        lv.LEVEE_FAIL_DURATION(l, d) = duration;
        lv.LEVEE_BREACH_MAX_WIDTH(l, d) = max_width;
        lv.LEVEE_FAIL_VRATE(l, d) = vrate;
        lv.LEVEE_FAIL_HRATE(l, d) = hrate;
        lv.LEVEE_FAIL_HRATE_INPUT(l, d) = hrate;
        lv.LEVEE_BREACH_WIDTH(l, d) = 1.0;
        lv.LEVEE_BREACH_FLOW_WIDTH(l, d) = 1.0;
        lv.LEVEE_SIDE_LENGTH(l, d) = 10.0f;
    }
    void water(int cell, double depth) {
        m.floodplain.OVR_DEPTH(cell) = depth;
        m.floodplain.OVR_WSE(cell) = static_cast<float>(depth + m.grid.CELL_ELEV(cell));
    }
};

TEST(LevFail, FailureTestWithAndWithoutDuration) {
    struct Step {
        double time;
        double levee_depth;
        double north_depth;
        int failed;
    };
    struct Case {
        const char* what;
        float duration;
        double north_ground;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"equal depths do not fail", 0.0f, 99.0, {{0.1, 4.5, 4.5, 0}}},
        {"deeper levee side fails at once", 0.0f, 100.0, {{0.1, 4.5, 1.0, 1}}},
        {"deeper neighbour fails at once", 0.0f, 100.0, {{0.1, 1.0, 4.5, 1}}},
        // first exceedance at 1 h, water below the failure elevation at 2 h, 2 h elapsed
        // exactly at 3 h (not more), failing at 3.01 h
        {"duration counts from the first exceedance", 2.0f, 100.0,
         {{1.0, 4.5, 1.0, 0}, {2.0, 3.0, 1.0, 0}, {3.0, 4.5, 1.0, 0}, {3.01, 4.5, 1.0, 1}}},
        {"past the duration with the water down", 2.0f, 100.0, {{1.0, 4.5, 1.0, 0}, {3.5, 3.0, 1.0, 0}}},
    };
    for (const Case& k : cases) {
        FailPlain p({5});
        p.failure(1, 1, 104.0, k.duration, 50.0f, 2.0f, 0.0f);
        p.m.grid.CELL_ELEV(2) = k.north_ground;
        for (const Step& s : k.steps) {
            p.m.clock.TIME = s.time;
            p.water(5, s.levee_depth);
            p.water(2, s.north_depth);
            LEVFAIL(p.m);
            EXPECT_EQ(p.m.levee.LEVEE_SIDE_FAILED(1, 1), s.failed) << k.what << " at " << s.time;
        }
    }
}

TEST(LevFail, SideAtTheGridEdgeNeverFails) {
    FailPlain p({2});  // cell 2 lies on the north edge
    p.failure(1, 1, 104.0, 0.0f, 50.0f, 2.0f, 0.0f);
    p.water(2, 4.5);
    LEVFAIL(p.m);
    EXPECT_EQ(p.m.levee.LEVEE_SIDE_FAILED(1, 1), 0);
}

TEST(LevFail, InstantaneousCollapseWithItsRows) {
    FailPlain p({5});
    p.failure(1, 1, 104.0, 0.0f, 30.0f, 0.0f, 0.0f);
    p.m.clock.TIME = 1.5;
    p.water(5, 4.5);
    p.water(2, 1.0);
    LEVFAIL(p.m);
    const auto& lv = p.m.levee;
    EXPECT_EQ(lv.LEVEE_SIDE_COLLAPSED(1, 1), 1);
    EXPECT_EQ(lv.LEVEE_SIDE_STANDING(1, 1), 0);
    EXPECT_DOUBLE_EQ(lv.LEVEE_BREACH_ELEV(1, 1), 100.0);
    EXPECT_DOUBLE_EQ(lv.LEVEE_BREACH_WIDTH(1, 1), 30.0);
    p.m.files.close_all();
    // 23 blanks, element 5 in 9, 13 blanks, direction in 3, 15 blanks, 1.50 in 7, 9 blanks,
    // 104.50 in 9, 12 blanks, crest 105.00 in 9
    const std::string row = std::string(23, ' ') + "        5" + std::string(13, ' ') + "  1" + std::string(15, ' ') +
                            "   1.50" + std::string(9, ' ') + "   104.50" + std::string(12, ' ') + "   105.00\n";
    const std::string header_start = "  COMPLETE LEVEE OR WALL COLLAPSE WITH INSTANTANEOUS FAILURE";
    for (const std::string& name : {std::string("LEVEE.OUT"), std::string("         5_LEVFAIL.OUT")}) {
        ASSERT_TRUE(p.dir.exists(name)) << name;
        const std::string text = p.dir.read(name);
        EXPECT_EQ(text.rfind(header_start, 0), 0u) << name;
        EXPECT_EQ(text.substr(text.size() - row.size()), row) << name;
        EXPECT_EQ(text.find(row), text.size() - row.size()) << name;  // one row
    }
}

TEST(LevFail, CollapseWithoutMaximumWidthTakesTheFlowWidth) {
    FailPlain p({5});
    p.failure(1, 1, 104.0, 0.0f, 0.0f, 0.0f, 0.0f);  // no maximum width (as after F -1)
    p.water(5, 4.5);
    p.water(2, 1.0);
    LEVFAIL(p.m);
    EXPECT_DOUBLE_EQ(p.m.levee.LEVEE_BREACH_WIDTH(1, 1), 10.0);
}

// 2 ft/h over 30 s steps lowers the bottom by 1/60 ft per step; from 100.04 ft the
// third step would reach 99.99 ft: the bottom stops at the base (100) with the force
// (W_L - E') gamma (W_L - W_N) / d = (104.5 - 99.99) 62.4 (104.5 - 101) / 10 = 98.4984.
// The breach widens at the input rate 10 ft/h (1/12 ft per step) before the base and
// at (4.5 / 4.51) of it once the bottom is at the base, the breach flowing at
// 100 / (4.5 x width) >= 3 ft/s.
TEST(LevFail, LoweringToTheBaseThenWideningByTheForceRatio) {
    FailPlain p({5});
    p.failure(1, 1, 100.04, 0.0f, 50.0f, 2.0f, 10.0f);
    p.water(5, 4.5);
    p.water(2, 1.0);
    auto& lv = p.m.levee;
    const double lowering = 2.0 * 30.0 / 3600.0;
    const double widening = 10.0 * 30.0 / 3600.0;
    for (int k = 1; k <= 12; ++k) {
        p.m.clock.TIME = k * FAIL_DT / 3600.0;
        lv.LEVEE_BREACH_TOTAL_Q(1, 1) = 100.0;
        LEVFAIL(p.m);
        if (k <= 2) {
            EXPECT_NEAR(lv.LEVEE_BREACH_ELEV(1, 1), 100.04 - k * lowering, 1e-12) << k;
            EXPECT_EQ(lv.LEVEE_BREACH_AT_BASE(1, 1), 0);
        } else {
            EXPECT_DOUBLE_EQ(lv.LEVEE_BREACH_ELEV(1, 1), 100.0) << k;
            EXPECT_EQ(lv.LEVEE_BREACH_AT_BASE(1, 1), 1);
        }
        const double width = 1.0 + std::min(k, 2) * widening + std::max(k - 2, 0) * (4.5 / 4.51) * widening;
        EXPECT_NEAR(lv.LEVEE_BREACH_WIDTH(1, 1), width, 1e-6) << k;
        EXPECT_NEAR(lv.LEVEE_BREACH_WIDTH_LAST(1), width, 1e-6) << k;
    }
    EXPECT_NEAR(lv.LEVEE_BREACH_FORCE(1, 1), 98.4984, 1e-4);
}

TEST(LevFail, SlowOrNoBreachFlowStopsTheWidening) {
    FailPlain p({5});
    p.failure(1, 1, 100.04, 0.0f, 50.0f, 2.0f, 10.0f);
    p.water(5, 4.5);
    p.water(2, 1.0);
    auto& lv = p.m.levee;
    lv.LEVEE_BREACH_TOTAL_Q(1, 1) = 0.009;  // below 0.01: no width step
    LEVFAIL(p.m);
    EXPECT_DOUBLE_EQ(lv.LEVEE_BREACH_WIDTH(1, 1), 1.0);
    // at the base a breach velocity below 3 ft/s stops the widening for good
    for (int k = 0; k < 3; ++k) {
        lv.LEVEE_BREACH_TOTAL_Q(1, 1) = 10.0;  // 10 / (4.5 x 1) = 2.2 ft/s
        LEVFAIL(p.m);
    }
    EXPECT_EQ(lv.LEVEE_BREACH_AT_BASE(1, 1), 1);
    EXPECT_EQ(lv.LEVEE_FAIL_HRATE(1, 1), 0.0f);
}

// Equal water surfaces as the bottom reaches the base store no force; later the
// breach widens at the input rate instead of a ratio over 0.
TEST(LevFail, BaseForceOfZeroGivesTheInputRate) {
    FailPlain p({5});
    p.failure(1, 1, 100.01, 0.0f, 50.0f, 2.0f, 10.0f);
    p.water(5, 4.5);
    p.water(2, 1.0);
    auto& lv = p.m.levee;
    lv.LEVEE_BREACH_TOTAL_Q(1, 1) = 100.0;
    LEVFAIL(p.m);  // fails (deeper levee side); the bottom reaches the base at once
    lv.LEVEE_BREACH_FORCE(1, 1) = 0.0f;  // as left by equal water surfaces at that moment
    lv.LEVEE_BREACH_TOTAL_Q(1, 1) = 100.0;
    const double before = lv.LEVEE_BREACH_WIDTH(1, 1);
    LEVFAIL(p.m);
    EXPECT_NEAR(lv.LEVEE_BREACH_WIDTH(1, 1) - before, 10.0 * 30.0 / 3600.0, 1e-6);
    EXPECT_TRUE(std::isfinite(lv.LEVEE_FAIL_HRATE(1, 1)));
}

// Element 1 at the centre cell with levee sides 1, 5 and 8, element 2 north of
// it with side 3: the breach from side 1 takes side 5 and side 8 of its own
// element, then side 3 of the northern element.
TEST(LevExtendFail, BreachTakesTheNextSidesAlongTheLevee) {
    FailPlain p({5, 2});
    p.failure(1, 1, 104.0, 0.0f, 500.0f, 2.0f, 10.0f);
    p.side(1, 5);
    p.side(1, 8);
    p.side(2, 3);
    auto& lv = p.m.levee;
    lv.LEVEE_SIDE_FAILED(1, 1) = 1;
    lv.LEVEE_BREACH_WIDTH(1, 1) = 100.0;
    lv.LEVEE_FAIL_SIDE_LENGTH(1, 1) = 10.0f;
    lv.LEVEE_BREACH_ELEV(1, 1) = 101.5;
    LEVEXTENDFAIL(p.m, 1, 1);  // both ends set on the starting side
    EXPECT_EQ(lv.LEVEE_SIDE_FAILED(1, 5), 0);
    LEVEXTENDFAIL(p.m, 1, 1);
    EXPECT_EQ(lv.LEVEE_SIDE_FAILED(1, 5), 1);
    EXPECT_EQ(lv.LEVEE_SIDE_FAILED(1, 8), 1);
    EXPECT_EQ(lv.LEVEE_SIDE_FAILED(2, 3), 0);
    LEVEXTENDFAIL(p.m, 1, 1);
    EXPECT_EQ(lv.LEVEE_SIDE_FAILED(2, 3), 1);
    EXPECT_FLOAT_EQ(lv.BREACH_EXT_COUNT(1, 1), 4.0f);
    EXPECT_FLOAT_EQ(lv.LEVEE_FAIL_SIDE_LENGTH(1, 1), 40.0f);
    EXPECT_EQ(lv.LEVEE_FAIL_GRID(2), 5);
    EXPECT_DOUBLE_EQ(lv.LEVEE_BREACH_ELEV(2, 3), 101.5);
}

// A breach over two sides shares its total discharge by flow width over the width of
// the last widening step, or over the breach width before any widening step.
TEST(LevExtendFail, DischargeSharedByFlowWidth) {
    for (const double last : {0.0, 20.0}) {
        FailPlain p({5});
        p.failure(1, 1, 104.0, 0.0f, 500.0f, 2.0f, 10.0f);
        p.side(1, 5);
        auto& lv = p.m.levee;
        levee::mark_side_failed(p.m, 1, 1);
        levee::mark_side_failed(p.m, 1, 5);
        lv.BREACH_EXT_COUNT(1, 1) = 2.0f;
        lv.LEVEE_FAIL_SIDE_LENGTH(1, 1) = 40.0f;
        lv.LEVEE_BREACH_WIDTH(1, 1) = 30.0;
        lv.LEVEE_BREACH_WIDTH_LAST(1) = last;
        lv.LEVEE_BREACH_FLOW_WIDTH(1, 5) = 10.0;
        lv.LEVEE_BREACH_TOTAL_Q(1, 1) = 60.0;
        LEVEXTENDFAIL(p.m, 1, 1);
        EXPECT_DOUBLE_EQ(lv.BREACH_Q(1, 5), last > 0.0 ? 30.0 : 20.0) << last;
    }
}

// Two breaches on a 4 x 4 plain: one reaching its maximum width stops its own
// widening only, and its discharge reaches only its own sides.
TEST(LevExtendFail, SeparateBreachesStaySeparate) {
    FailPlain p({6, 11}, 4, 4);
    p.failure(1, 1, 104.0, 0.0f, 30.0f, 2.0f, 10.0f);
    p.failure(2, 3, 104.0, 0.0f, 30.0f, 2.0f, 10.0f);
    auto& lv = p.m.levee;
    levee::mark_side_failed(p.m, 1, 1);
    levee::mark_side_failed(p.m, 2, 3);
    lv.LEVEE_BREACH_WIDTH(1, 1) = 30.0;  // at its maximum
    lv.LEVEE_FAIL_SIDE_LENGTH(1, 1) = 40.0f;
    lv.LEVEE_FAIL_SIDE_LENGTH(2, 3) = 40.0f;
    lv.LEVEE_BREACH_TOTAL_Q(1, 1) = 7.0;
    lv.LEVEE_BREACH_TOTAL_Q(2, 3) = 3.0;
    LEVEXTENDFAIL(p.m, 1, 1);
    LEVEXTENDFAIL(p.m, 2, 3);
    EXPECT_EQ(lv.LEVEE_BREACH_WIDTH_DONE(1, 1), 1);
    EXPECT_EQ(lv.LEVEE_BREACH_WIDTH_DONE(2, 3), 0);
    EXPECT_DOUBLE_EQ(lv.BREACH_Q(1, 1), 7.0);
    EXPECT_DOUBLE_EQ(lv.BREACH_Q(2, 3), 3.0);
}

// After "F -1" and then "F 5", a side failing under the -1 data (no grid element of
// its own F record) takes its own grid element, so its breach passes its discharge.
TEST(LevFail, SideWithoutFailureGridTakesItsOwn) {
    FailPlain p({5});
    p.failure(1, 1, 104.0, 0.0f, 0.0f, 2.0f, 0.0f);
    p.m.levee.LEVEE_FAIL_GRID(1) = 0;
    p.m.levee.LEVEE_FAIL_ELEMENT = 5;
    p.water(5, 4.5);
    p.water(2, 1.0);
    LEVFAIL(p.m);
    EXPECT_EQ(p.m.levee.LEVEE_FAIL_GRID(1), 5);
    p.m.levee.LEVEE_BREACH_TOTAL_Q(1, 1) = 12.0;
    LEVEXTENDFAIL(p.m, 1, 1);
    EXPECT_DOUBLE_EQ(p.m.levee.BREACH_Q(1, 1), 12.0);
}

TEST(LeveeFailureReports, ElementFileNamesKeepTheirBlanks) {
    EXPECT_EQ(levee::element_file_name(1234, "_LEVFAIL.OUT"), "      1234_LEVFAIL.OUT");
    EXPECT_EQ(levee::element_file_name(7, "_PRESCRIBED_BREACH Q.OUT"), "         7_PRESCRIBED_BREACH Q.OUT");
}


// `steps` failure steps of two models alike but for the breach chains: the
// second (`scanned`) has none, so its bookkeeping scans every failed side.
void run_chained_and_scanned(Model& chained, Model& scanned, int steps) {
    scanned.levee.BREACH_MEMBER_FIRST.assign(0, 0);
    for (int step = 0; step < steps; ++step) {
        for (Model* m : {&chained, &scanned}) {
            m->clock.TIME += m->clock.DT / 3600.0;
            levee::LEVEE_DAM_FAILURE(*m);
        }
    }
}

// The breaches of two long levees of `cols` elements are the same to the bit.
void expect_same_breaches(const Model& chained, const Model& scanned, int cols) {
    const auto& a = chained.levee;
    const auto& b = scanned.levee;
    for (int l = 1; l <= cols; ++l) {
        EXPECT_EQ(a.LEVEE_FAIL_GRID(l), b.LEVEE_FAIL_GRID(l)) << l;
        for (int d : {1, 5, 8}) {
            EXPECT_EQ(a.LEVEE_SIDE_FAILED(l, d), b.LEVEE_SIDE_FAILED(l, d)) << l << " " << d;
            EXPECT_EQ(a.BREACH_Q(l, d), b.BREACH_Q(l, d)) << l << " " << d;
            EXPECT_EQ(a.LEVEE_BREACH_WIDTH(l, d), b.LEVEE_BREACH_WIDTH(l, d)) << l << " " << d;
            EXPECT_EQ(a.LEVEE_BREACH_ELEV(l, d), b.LEVEE_BREACH_ELEV(l, d)) << l << " " << d;
            EXPECT_EQ(a.LEVEE_BREACH_WIDTH_DONE(l, d), b.LEVEE_BREACH_WIDTH_DONE(l, d)) << l << " " << d;
            EXPECT_EQ(a.LEVEE_SIDE_STANDING(l, d), b.LEVEE_SIDE_STANDING(l, d)) << l << " " << d;
        }
    }
    EXPECT_EQ(a.DAMBREACH_VOLUME, b.DAMBREACH_VOLUME);
}

// The breach bookkeeping visits each breach's own elements, chained per
// breach; the plain definition is a scan of every failed side of the model for
// those of the breach. On a long levee whose breaches are carried on to other
// sides, both give the same breaches to the bit over 150 steps.
TEST(LevExtendFail, BreachChainsGiveWhatAScanOfEveryFailedSideGives) {
    constexpr int COLS = 60;
    ProjectDir chained_dir;
    ProjectDir scanned_dir;
    Model chained;
    Model scanned;
    long_levee(chained, COLS, chained_dir.path(), true);
    long_levee(scanned, COLS, scanned_dir.path(), true);
    run_chained_and_scanned(chained, scanned, 150);
    expect_same_breaches(chained, scanned, COLS);
    int carried = 0;  // sides taken by a breach carried along the levee
    for (int l = 1; l <= COLS; ++l) {
        if (chained.levee.BREACH_EXT_COUNT(l, 1) > 1.0f) ++carried;
    }
    EXPECT_GT(carried, 0);
}

// An element with a breach of its own whose side a carried breach takes joins
// that breach: from then on its failed sides take their shares of the carried
// breach's discharge (50 cfs x flow width 10 ft / breach width 100 ft = 5 cfs),
// with the breach chains as with a scan of every failed side.
TEST(LevExtendFail, ElementWhoseSideIsTakenJoinsTheCarriedBreach) {
    for (const bool chains : {true, false}) {
        SCOPED_TRACE(chains ? "chained" : "scanned");
        FailPlain p({5, 2});
        p.failure(1, 1, 104.0, 0.0f, 500.0f, 2.0f, 10.0f);
        p.side(1, 5);
        p.side(1, 8);
        p.side(2, 3);
        p.failure(2, 1, 104.0, 0.0f, 500.0f, 2.0f, 10.0f);  // the northern element's own breach
        auto& lv = p.m.levee;
        if (!chains) lv.BREACH_MEMBER_FIRST.assign(0, 0);
        levee::mark_side_failed(p.m, 1, 1);
        levee::mark_side_failed(p.m, 2, 1);
        lv.LEVEE_BREACH_WIDTH(1, 1) = 100.0;
        lv.LEVEE_FAIL_SIDE_LENGTH(1, 1) = 10.0f;
        lv.LEVEE_BREACH_TOTAL_Q(1, 1) = 50.0;
        lv.LEVEE_BREACH_FLOW_WIDTH(2, 1) = 10.0;
        LEVEXTENDFAIL(p.m, 1, 1);
        LEVEXTENDFAIL(p.m, 1, 1);
        EXPECT_EQ(lv.LEVEE_FAIL_GRID(2), 2);
        EXPECT_EQ(lv.BREACH_Q(2, 1), 0.0);  // still its own breach
        LEVEXTENDFAIL(p.m, 1, 1);           // takes side 3 of the northern element
        EXPECT_EQ(lv.LEVEE_SIDE_FAILED(2, 3), 1);
        EXPECT_EQ(lv.LEVEE_FAIL_GRID(2), 5);
        EXPECT_DOUBLE_EQ(lv.BREACH_Q(2, 1), 5.0);
    }
}

// One breach over a whole long levee (60 elements, every north side failed
// into the breach of the middle element): each step the middle side's breach
// discharge is shared among all 60 sides by flow width (41.4 ft of each over
// the breach width of the last widening), with the breach chains as with a
// scan of every failed side, to the bit, over 40 steps.
TEST(LevExtendFail, SingleLongBreachSharesItsDischargeOverEverySide) {
    constexpr int COLS = 60;
    constexpr int MID = (COLS + 1) / 2;
    ProjectDir chained_dir;
    ProjectDir scanned_dir;
    Model chained;
    Model scanned;
    single_long_breach(chained, COLS, chained_dir.path());
    single_long_breach(scanned, COLS, scanned_dir.path());
    run_chained_and_scanned(chained, scanned, 40);
    expect_same_breaches(chained, scanned, COLS);
    const auto& a = chained.levee;
    const double total = a.LEVEE_BREACH_TOTAL_Q(MID, 1);
    ASSERT_GT(total, 1.0);
    const double width = a.LEVEE_BREACH_WIDTH_LAST(MID);
    ASSERT_GE(width, 41.4 * COLS);
    for (int l = 1; l <= COLS; ++l) {
        EXPECT_EQ(a.LEVEE_FAIL_GRID(l), a.LEVEE_GRID(MID)) << l;
        EXPECT_NEAR(a.BREACH_Q(l, 1), total * 41.4 / width, 1e-12 * total) << l;
    }
}

}  // namespace
}  // namespace rivula::testing
