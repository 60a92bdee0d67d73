// Rating curves, rating tables and long-culvert routing against hand-computed values.
#include <cmath>

#include "structure_fixture.h"
#include "structures/rating.h"
#include "testing/project_dir.h"

namespace rivula::structures::test {
namespace {

struct Line {
    float depth, a, b;
};

void curve(Model& m, std::initializer_list<Line> lines) {
    size_one_structure(m, static_cast<int>(lines.size()));
    auto& hs = m.structures;
    int j = 0;
    for (const Line& l : lines) {
        ++j;
        hs.HYDSTR_DEPTH(1, j) = l.depth;
        hs.HYDSTR_QCOEF(1, j) = l.a;
        hs.HYDSTR_QEXP(1, j) = l.b;
    }
    hs.HYDSTR_NLINES(1) = j;
}

// Two stacked ranges: 10 x 3^1.5 over the first, 5 x (3 - 2)^1 above it.
TEST(RatingCurve, StackedRangesSumTheirTerms) {
    Model m;
    curve(m, {{2.0f, 10.0f, 1.5f}, {0.0f, 5.0f, 1.0f}});
    EXPECT_NEAR(rating_curve(m.structures, 1, 3.0).discharge, 56.96, 0.01);
    // Below the first range only the first line contributes: 10 x 1.5^1.5.
    EXPECT_NEAR(rating_curve(m.structures, 1, 1.5).discharge, 18.371, 0.001);
}

// The factor applies after each contributing line: (51.96 x 0.9 + 5) x 0.9.
TEST(RatingCurve, FactorAppliesOncePerContributingLine) {
    Model m;
    curve(m, {{2.0f, 10.0f, 1.5f}, {0.0f, 5.0f, 1.0f}});
    m.structures.INOUTCONT(1) = 1;
    m.structures.HYDSTR_Q_FACTOR(1) = 0.9f;
    EXPECT_NEAR(rating_curve(m.structures, 1, 3.0).discharge, 46.59, 0.01);
    m.structures.INOUTCONT(1) = 0;  // without the switch the factor is not used
    EXPECT_NEAR(rating_curve(m.structures, 1, 3.0).discharge, 56.96, 0.01);
}

// A coefficient of 0 ends the sum with what was reached.
TEST(RatingCurve, ZeroCoefficientEndsTheSum) {
    Model m;
    curve(m, {{2.0f, 10.0f, 1.5f}, {0.0f, 0.0f, 1.0f}, {0.0f, 5.0f, 1.0f}});
    m.structures.HYDSTR_NLINES(1) = 3;
    EXPECT_NEAR(rating_curve(m.structures, 1, 3.0).discharge, 51.96, 0.01);
    curve(m, {{2.0f, 0.0f, 1.5f}});
    EXPECT_EQ(rating_curve(m.structures, 1, 3.0).discharge, 0.0);
}

// "C", "R", "C": the replacement belongs to line 1 and takes over once the
// depth passes its depth, for the rest of the run; line 3 is the second range.
TEST(RatingCurve, ReplacementCurveTakesOverAboveItsDepth) {
    Model m;
    size_one_structure(m, 3);
    auto& hs = m.structures;
    hs.HYDSTR_DEPTH(1, 1) = 2.0f, hs.HYDSTR_QCOEF(1, 1) = 10.0f, hs.HYDSTR_QEXP(1, 1) = 1.0f;
    hs.HYDSTR_REPL_FLAG(1, 2) = 1, hs.HYDSTR_REPL_DEPTH(1) = 2.5f;
    hs.HYDSTR_REPL_QCOEF(1, 2) = 4.0f, hs.HYDSTR_REPL_QEXP(1, 2) = 2.0f;
    hs.HYDSTR_DEPTH(1, 3) = 0.0f, hs.HYDSTR_QCOEF(1, 3) = 1.0f, hs.HYDSTR_QEXP(1, 3) = 1.0f;
    hs.HYDSTR_NLINES(1) = 2;
    EXPECT_NEAR(rating_curve(hs, 1, 2.2).discharge, 10 * 2.2 + 0.2, 1e-4);  // no replacement yet
    EXPECT_NEAR(rating_curve(hs, 1, 3.0).discharge, 4 * 9.0 + 1.0, 1e-4);   // 4 x 3^2 + 1 x 1
    EXPECT_NEAR(rating_curve(hs, 1, 2.2).discharge, 4 * 2.2 * 2.2 + 0.2, 1e-4);  // stays replaced
}

// Long culvert: area c h^d and celerity (b / d) Q / A.
TEST(RatingCurve, LongCulvertAreaAndCelerity) {
    Model m;
    curve(m, {{0.0f, 3.0f, 1.5f}});
    auto& hs = m.structures;
    hs.HYDSTR_LONG_CULVERT(1) = 1;
    hs.HYDSTR_ACOEF(1, 1) = 2.0f, hs.HYDSTR_AEXP(1, 1) = 1.0f;
    const RatingResult r = rating_curve(hs, 1, 4.0);
    EXPECT_NEAR(r.discharge, 24.0, 1e-4);
    EXPECT_NEAR(r.area, 8.0, 1e-5);
    EXPECT_NEAR(r.celerity, 1.5 * 24.0 / 8.0, 1e-5);
}

struct Row {
    float depth, q;
};
void table(Model& m, std::initializer_list<Row> rows) {
    size_one_structure(m, static_cast<int>(rows.size()));
    auto& hs = m.structures;
    int j = 0;
    for (const Row& r : rows) {
        ++j;
        hs.HYDSTR_DEPTH(1, j) = r.depth;
        hs.HYDSTR_TABLE_Q(1, j) = r.q;
    }
    hs.HYDSTR_NLINES(1) = j;
    if (j >= 2) hs.HYDSTR_TABLE_HALFSTEP(1) = (hs.HYDSTR_DEPTH(1, j) - hs.HYDSTR_DEPTH(1, 1)) / ((j - 1) * 2.0f);
}

TEST(RatingTable, InterpolatesAndHoldsTheLastRowWithOneWarning) {
    testing::ProjectDir dir;
    Model m;
    m.files = records::UnitTable(dir.path());
    ASSERT_TRUE(m.files.open(669, "WARN.OUT", records::OpenMode::replace).ok());
    table(m, {{0, 0}, {1, 10}, {3, 50}});
    EXPECT_NEAR(rating_table(m, 1, 0.5).discharge, 5.0, 1e-6);
    EXPECT_NEAR(rating_table(m, 1, 1.0).discharge, 10.0, 1e-6);  // exactly at a row
    EXPECT_NEAR(rating_table(m, 1, 2.0).discharge, 30.0, 1e-6);
    EXPECT_NEAR(rating_table(m, 1, 3.0).discharge, 50.0, 1e-6);
    EXPECT_NEAR(rating_table(m, 1, 7.0).discharge, 50.0, 1e-6);
    EXPECT_EQ(m.structures.HYDSTR_WARN_MAXSTAGE, 1);
    m.files.close(669);
    const std::string w = dir.read("WARN.OUT");
    EXPECT_EQ(w,
              "  WARNING: THE RATING TABLE OR RATING CURVE FOR CULVERT A       HYDRAULIC STRUCTURE ELEMENT:         1  "
              "HAS A COMPUTED HEADWATER DEPTH THAT EXCEEDED THE MAXIMUM STAGE LISTED FOR THE ASSIGNED RATING TABLE\n");
}

TEST(RatingTable, OneRowPassesNoFlow) {
    Model m;
    table(m, {{0, 5}});
    EXPECT_EQ(rating_table(m, 1, 2.0).discharge, 0.0);
}

// The revised table records factor-reduced pairs for 0.5 < f < 0.999, away
// from recorded depths by more than the half step (here 0.5).
TEST(RatingTable, RevisedTableRecordsOnlyReducedDischarges) {
    Model m;
    m.driver.HYDRAULIC_DEPTH_MIN = 0.1f;
    table(m, {{0, 0}, {1, 10}, {2, 30}});
    auto& hs = m.structures;
    hs.INOUTCONT(1) = 1;
    hs.HYDSTR_BYPASS_SWITCH(1) = 1;
    for (float f : {0.999f, 0.5f}) {
        hs.HYDSTR_Q_FACTOR(1) = f;
        rating_table(m, 1, 1.5);
        EXPECT_EQ(hs.HYDSTR_REVTABLE_COUNT(1), 0) << f;
    }
    hs.HYDSTR_Q_FACTOR(1) = 0.6f;
    EXPECT_NEAR(rating_table(m, 1, 1.5).discharge, 20.0 * 0.6, 1e-5);
    EXPECT_EQ(hs.HYDSTR_REVTABLE_COUNT(1), 1);
    EXPECT_FLOAT_EQ(hs.HYDSTR_REVTABLE_DEPTH(1, 1), 1.5f);
    EXPECT_NEAR(hs.HYDSTR_REVTABLE_Q(1, 1), 12.0, 1e-5);
    EXPECT_EQ(hs.HYDSTR_REVTABLE_FLAG(1), 0);
    rating_table(m, 1, 1.9);  // within the half step of 1.5
    EXPECT_EQ(hs.HYDSTR_REVTABLE_COUNT(1), 1);
    rating_table(m, 1, 0.8);  // outside it
    EXPECT_EQ(hs.HYDSTR_REVTABLE_COUNT(1), 2);
    EXPECT_EQ(hs.HYDSTR_REVTABLE_FLAG(1), 1);
    EXPECT_EQ(hs.HYDSTR_BYPASSED(1), 0);
    hs.HYDSTR_Q_FACTOR(1) = 0.02f;  // a joining structure nearly shut is bypassed
    rating_table(m, 1, 0.5);
    EXPECT_EQ(hs.HYDSTR_BYPASSED(1), 1);
}

// Long-culvert routing: the coefficients sum to 1, so a held inflow passes unchanged.
TEST(LongCulvert, HeldInflowPassesUnchanged) {
    Model m;
    size_one_structure(m, 1, 2.0);
    auto& hs = m.structures;
    hs.CLENGTH(1) = 600.0f;
    hs.CDIAMETER(1) = 3.0f;
    hs.HYDSTR_LC_INFLOW_PREV(1) = 40.0;
    hs.HYDSTR_LC_OUTFLOW_PREV(1) = 40.0;
    long_culvert_route(m, 1, 40.0, 4.0f, 10.0f, 30.0);
    EXPECT_NEAR(hs.HYDSTR_LC_OUTFLOW(1), 40.0, 1e-4);
    EXPECT_NEAR(hs.HYDSTR_LC_DVOL(1), 0.0, 1e-3);
    EXPECT_EQ(hs.HYDSTR_LC_AREA(1), 10.0);
}

// After a step rise of the inflow the outflow rises towards it without
// overshoot; the stored volume is the inflow volume minus the outflow volume.
TEST(LongCulvert, StepRiseApproachesInflowWithoutOvershoot) {
    Model m;
    size_one_structure(m, 1, 0.0);  // level culvert: D = 1
    auto& hs = m.structures;
    hs.CLENGTH(1) = 600.0f;
    hs.CDIAMETER(1) = 3.0f;
    const double dt = 30.0;
    const float c = 5.0f;  // C = 0.25, D = 1: C + D >= 1, C <= 1 + D
    double in_prev = 10.0, out_prev = 10.0, stored = 0.0, in_vol = 0.0, out_vol = 0.0;
    for (int step = 0; step < 400; ++step) {
        const double inflow = 50.0;
        hs.HYDSTR_LC_INFLOW_PREV(1) = in_prev;
        hs.HYDSTR_LC_OUTFLOW_PREV(1) = out_prev;
        long_culvert_route(m, 1, inflow, c, 1.0f, dt);
        const double o = hs.HYDSTR_LC_OUTFLOW(1);
        EXPECT_GE(o, out_prev - 1e-9);
        EXPECT_LE(o, inflow + 1e-9);
        stored += hs.HYDSTR_LC_DVOL(1);
        in_vol += dt * inflow;
        out_vol += dt * o;
        in_prev = inflow;
        out_prev = o;
    }
    EXPECT_NEAR(out_prev, 50.0, 1e-3);
    EXPECT_NEAR(stored, in_vol - out_vol, 1e-6 * in_vol);
}

}  // namespace
}  // namespace rivula::structures::test
