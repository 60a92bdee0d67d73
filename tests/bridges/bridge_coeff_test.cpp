// The coefficient file and the coefficient lookups, against the synthetic
// linear curves of the fixture (values known by hand).
#include <gtest/gtest.h>

#include "bridge_fixture.h"

namespace rivula::structures::test {
namespace {

using testing::ProjectDir;

// Writes both input files first, then follows the order the reader needs: the bridges are counted,
// the tables allocated for that count, and only then are the coefficients read into them. The
// reader's result goes out through flow unchecked, so the bad-file test can use the same helper
// and expect a failure.
std::unique_ptr<Model> read_coefficients(const ProjectDir& dir, const std::string& text, Flow& flow) {
    dir.write("BRIDGE_COEFF_DATA.DAT", text);
    dir.write("BRIDGE_XSEC.DAT", rectangle_xsec(10));
    auto m = bridge_model(dir, 1);
    EXPECT_EQ(count_bridge_record(*m), Flow::go_on);
    BRIDGE_ALLOC(*m);
    flow = read_bridge_coefficients(*m);
    return m;
}

// The text handed to coefficient_file carries a lower-case c line. Were it taken for a C table,
// the second C slot would not stay at type 0.
TEST(BridgeCoefficientFile, TablesAreStoredByKindAndPosition) {
    ProjectDir dir;
    Flow f = Flow::go_on;
    auto m = read_coefficients(dir, coefficient_file("comment between the C and F tables\nc lower-case tags are comments\n"), f);
    ASSERT_EQ(f, Flow::go_on);
    const BridgeState& br = m->bridge;
    EXPECT_EQ(br.BRIDGE_C_TYPE(1), 1);
    EXPECT_EQ(br.BRIDGE_C_TYPE(2), 0);  // slots the file leaves are type 0
    EXPECT_EQ(br.BRIDGE_C_NCOLS(1), 2);
    EXPECT_FLOAT_EQ(br.BRIDGE_C_COLS(1, 2), 1.0f);
    EXPECT_FLOAT_EQ(br.BRIDGE_C_ROWS(11), 1.0f);
    // Indices are table, row, column, counted from 1. Row 6 is the contraction 0.5 and column 2
    // the length ratio 1.0, the same column checked above.
    EXPECT_FLOAT_EQ(br.BRIDGE_C_VALUES(1, 6, 2), static_cast<float>(c_prime(0.5, 1.0)));
    EXPECT_FLOAT_EQ(br.BRIDGE_F_COLS(9), 0.8f);
    EXPECT_FLOAT_EQ(br.BRIDGE_F_VALUES(9), 0.6f);
    EXPECT_FLOAT_EQ(br.BRIDGE_W_ROWS(7), 60.0f);
    EXPECT_EQ(br.BRIDGE_P_TYPE(1), 1);
    EXPECT_FLOAT_EQ(br.BRIDGE_P_VALUES(1, 3, 5), 1.0f - 0.004f * 45.0f);
    EXPECT_EQ(br.BRIDGE_Y_TYPE(1), 2);
    EXPECT_EQ(br.BRIDGE_X_TYPE(1), 4);
    // A table's slot is its place in the file and its type is a stored value, so the X tables of
    // types 4 and 5 fill slots 1 and 2.
    EXPECT_EQ(br.BRIDGE_X_TYPE(2), 5);
    EXPECT_EQ(br.BRIDGE_X_TYPE(3), 0);
    EXPECT_EQ(br.BRIDGE_X_NROWS(2), 3);
    EXPECT_FLOAT_EQ(br.BRIDGE_X_ROWS(2, 3), 0.2f);
    EXPECT_FLOAT_EQ(br.BRIDGE_J_VALUES(9, 7), 1.8f);
    EXPECT_FLOAT_EQ(br.BRIDGE_K_ROWS(4), 2.0f);
    EXPECT_FLOAT_EQ(br.BRIDGE_K_COLS(10), 0.225f);
}

TEST(BridgeCoefficientFile, ASecondKTableReplacesTheFirst) {
    ProjectDir dir;
    std::string text = coefficient_file();
    // The new K table goes in just before Z and has ten columns headed 0 to 9, so column 10 must
    // change from 0.225 to 9. The line after Z starts with a capital C, which would be read as a
    // table tag if reading went on.
    text.replace(text.find("Z\n"), 2, "K 0 1 2 3 4 5 6 7 8 9\nK 0.5 9 9 9 9 9 9 9 9 9 9\nK 1 9 9 9 9 9 9 9 9 9 9\n"
                                      "K 2 9 9 9 9 9 9 9 9 9 9\nK 3 9 9 9 9 9 9 9 9 9 9\nZ\nC what follows Z is never read\n");
    Flow f = Flow::go_on;
    auto m = read_coefficients(dir, text, f);
    ASSERT_EQ(f, Flow::go_on);
    EXPECT_FLOAT_EQ(m->bridge.BRIDGE_K_COLS(10), 9.0f);
    EXPECT_FLOAT_EQ(m->bridge.BRIDGE_K_VALUES(4, 1), 9.0f);
}

TEST(BridgeCoefficientFile, BadFilesNameTheFileTheLineAndTheValue) {
    const std::string good = coefficient_file();
    // Cuts out the block from the first tag up to the second, keeping the text on both sides.
    auto without = [&](const std::string& from, const std::string& to) {
        return good.substr(0, good.find(from)) + good.substr(good.find(to));
    };
    std::string non_number = good;
    // A letter O takes the place of the zero. The message calls it value 3 because the tag F
    // counts as the first value.
    non_number.replace(non_number.find("F 1 0.95"), 8, "F 1 O.95");
    std::string nine_c;
    // Everything before the F table, which holds one C table, is repeated nine times to overrun
    // the eight slots.
    for (int i = 0; i < 9; ++i) nine_c += good.substr(0, good.find("F 0 "));
    nine_c += good.substr(good.find("F 0 "));
    std::string wide_c = good;
    // The header declares 11 length ratios and does list 11, so the limit of 10 is the only thing
    // it breaks.
    wide_c.replace(0, wide_c.find('\n'), "C 1 11 0 .1 .2 .3 .4 .5 .6 .7 .8 .9 1");
    std::string long_x = good;
    long_x.replace(long_x.find("X 4 3"), 5, "X 4 21");
    struct Case {
        std::string text;
        std::string expected;
    };
    // The first case drops the closing Z and its line end. An empty file is reported by the
    // missing F tag, not by C.
    const Case cases[] = {
        {good.substr(0, good.size() - 2), "THE FILE ENDS BEFORE A RECORD TAGGED \"Z\""},
        {"", "THE FILE ENDS BEFORE A RECORD TAGGED \"F\""},
        {good.substr(0, good.find("C 0.5")), "the file ends before the C table is complete"},
        {non_number, "VALUE 3 \"O.95\" CANNOT BE READ"},
        {without("P 1", "Y 2"), "THE FILE ENDS BEFORE A RECORD TAGGED \"P\""},
        {nine_c, "MORE THAN 8 C TABLES"},
        {wide_c, "LINE 1: NUMBER OF LENGTH RATIOS 11 OF A C TABLE IS OUTSIDE 1 TO 10"},
        {long_x, "NUMBER OF ROWS 21 OF A X TABLE IS OUTSIDE 1 TO 20"},
    };
    for (const Case& c : cases) {
        ProjectDir dir;
        Flow f = Flow::go_on;
        auto m = read_coefficients(dir, c.text, f);
        EXPECT_NE(f, Flow::go_on) << c.expected;
        // The check file is closed before it is read back, so that the messages are on disk.
        m->input.check.close();
        const std::string chk = dir.read("ERROR.CHK");
        EXPECT_NE(chk.find("BRIDGE_COEFF_DATA.DAT"), std::string::npos) << chk;
        EXPECT_NE(chk.find(c.expected), std::string::npos) << c.expected << "\n" << chk;
    }
}

// ---- the coefficient lookups

std::unique_ptr<Model> tables(const ProjectDir& dir, int type = 1) {
    Flow f = Flow::go_on;
    auto m = read_coefficients(dir, coefficient_file(), f);
    EXPECT_EQ(f, Flow::go_on);
    BridgeState& br = m->bridge;
    br.BRIDGE_TYPE(1) = type;
    br.BRIDGE_LENGTH_RATIO(1) = 0.6f;
    return m;
}

// Puts the factors back to known values before each case, since the cases share one model and a
// rule that does not apply can leave a factor as it was. Froude starts at 1.5, a value no case
// expects, so a skipped Froude lookup shows up.
void initial(BridgeState& br) {
    br.BRIDGE_COEF_BASELINE(1) = br.BRIDGE_COEF_WINGWALL(1) = br.BRIDGE_COEF_FLOW_ANGLE(1) = 1.0;
    br.BRIDGE_COEF_ABUT_DEPTH(1) = br.BRIDGE_COEF_ABUT_SLOPE(1) = br.BRIDGE_COEF_PIER(1) = 1.0;
    br.BRIDGE_COEF_FROUDE(1) = 1.5;
}

TEST(BridgeCoefficients, BaseCoefficientByContractionAndLengthRatio) {
    ProjectDir dir;
    auto m = tables(dir);
    BridgeState& br = m->bridge;
    struct Case {
        double M;
        float lb;
        float user;
        double expected;
    };
    // The curves are linear, so interpolating between rows and columns gives c_prime itself, and
    // the expected values need no separate table arithmetic.
    const Case cases[] = {
        {0.55, 0.6f, 0.0f, c_prime(0.55, 0.6)},   // two-way inside the table
        {0.31, 0.6f, 0.0f, c_prime(0.31, 0.6)},   // just above the 0.3 floor
        {0.29, 0.6f, 0.0f, 0.67},                 // below it
        {1.0, 0.6f, 0.0f, 1.0},                   // M of 1
        {0.55, 1.5f, 0.0f, c_prime(0.55, 1.0)},   // beyond the last length ratio: the last column
        {0.55, 0.6f, 0.001f, 1.0},                // 0.001 given is not used: the initial value stays
        {0.55, 0.6f, 0.002f, 0.002f},
        {0.55, 0.6f, 1.4f, 1.0},                  // at most 1
    };
    for (const Case& c : cases) {
        // Without this reset the 0.001 case would find the coefficient left by the case before it
        // instead of 1.
        initial(br);
        br.BRIDGE_LENGTH_RATIO(1) = c.lb;
        // Set in every case, zero included, so a given value does not carry over; zero means the
        // table is used.
        br.BRIDGE_USER_BASELINE(1) = c.user;
        CprimeInputs in;
        in.M = c.M;
        BRIDGE_CPRIME(br, 1, in);
        EXPECT_NEAR(br.BRIDGE_COEF_BASELINE(1), c.expected, 2e-7) << c.M << ' ' << c.lb << ' ' << c.user;
    }
}

TEST(BridgeCoefficients, AdjustmentFactorsByHand) {
    ProjectDir dir;
    auto m = tables(dir, 2);
    BridgeState& br = m->bridge;
    // Rows are filled by position: the inputs up to type, then the six expected factors in the
    // order they are checked below.
    struct Case {
        const char* what;
        double M, F, ratio;
        float x, j, wingwall, angle, pier_width, user_slope;
        int type;
        double froude, wing, angle_c, depth_c, slope_c, pier_c;
    };
    // Most rows use F 0.3, hence Froude 1 - 0.5 x 0.3 = 0.85 throughout. With M 0.15 raised to 0.2
    // the wingwall factor is 1 - 0.08 + 0.02 = 0.94. The far angle is 50 degrees and takes the
    // last column, 45: 1 - 0.004 x 45 = 0.82. A given slope of 1.5 replaces the looked-up 1.005
    // and is held at 1.2. For the pier, j 0.5 stops at 0.9, where the straight line would give
    // 0.75.
    const Case cases[] = {
        // Froude 1 - 0.5 F; no wingwall (30 degrees or less); flow angle of type 1 tables only
        {"froude", 0.5, 0.3, 0.2, 0, 0, 30, 0, 0, 0, 2, 0.85, 1, 1, 1, 1, 1},
        {"froude small", 0.5, 0.005, 0.2, 0, 0, 0, 0, 0, 0, 2, 1.1, 1, 1, 1, 1, 1},
        // wingwall 40 degrees at M 0.5: 1 - 0.08 + 0.05
        {"wingwall", 0.5, 0.3, 0.2, 0, 0, 40, 0, 0, 0, 2, 0.85, 0.97, 1, 1, 1, 1},
        // M 0.15 is used as 0.2 by the wingwall and the later rules: abutment depth row 0.2
        {"raised M", 0.15, 0.3, 0.1, 0, 0, 40, 0, 0, 0, 2, 0.85, 1 - 0.08 + 0.02, 1, 0.95, 1, 1},
        // abutment depth 0.9 + 0.5 ratio; 0.17 looked up, 0.1701 gives 1
        {"depth 0.17", 0.5, 0.3, 0.17, 0, 0, 0, 0, 0, 0, 2, 0.85, 1, 1, 0.985, 1, 1},
        {"depth 0.1701", 0.5, 0.3, 0.1701, 0, 0, 0, 0, 0, 0, 2, 0.85, 1, 1, 1, 1, 1},
        {"depth 0.01", 0.5, 0.3, 0.01, 0, 0, 0, 0, 0, 0, 2, 0.85, 1, 1, 0.915, 1, 1},
        // flow angle 20 degrees, type 1: 1 - 0.08; 60 degrees outside the columns: the last column
        {"angle", 0.5, 0.3, 0.2, 0, 0, 0, 20, 0, 0, 1, 0.85, 1, 0.92, 1, 1, 1},
        {"angle far", 0.5, 0.3, 0.2, 0, 0, 0, 50, 0, 0, 1, 0.85, 1, 0.82, 1, 1, 1},
        // abutment slope 1 + 0.5 x for type 4; given 1.5 is used as 1.2
        {"slope", 0.5, 0.3, 0.2, 0.01f, 0, 0, 0, 0, 0, 4, 0.85, 1, 1, 1, 1.005, 1},
        {"slope given", 0.5, 0.3, 0.2, 0.01f, 0, 0, 0, 0, 1.5f, 4, 0.85, 1, 1, 1, 1.2, 1},
        // pier: J = 1 + M >= 1; j 0.04 gives 1 - 0.02; j below 0.02 gives 1; no pier width gives 1
        {"pier", 0.5, 0.3, 0.2, 0, 0.04f, 0, 0, 2, 0, 1, 0.85, 1, 1, 1, 1, 0.98},
        {"pier small j", 0.5, 0.3, 0.2, 0, 0.01f, 0, 0, 2, 0, 1, 0.85, 1, 1, 1, 1, 1},
        {"pier capped j", 0.5, 0.3, 0.2, 0, 0.5f, 0, 0, 2, 0, 1, 0.85, 1, 1, 1, 1, 0.9},
        {"no pier", 0.5, 0.3, 0.2, 0, 0.04f, 0, 0, 0, 0, 1, 0.85, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        initial(br);
        // Replaces the type 2 set by tables(), because the type decides which rules apply: the
        // flow angle rows need type 1 and the slope rows type 4.
        br.BRIDGE_TYPE(1) = c.type;
        br.BRIDGE_WINGWALL_ANGLE(1) = c.wingwall;
        br.BRIDGE_FLOW_ANGLE(1) = c.angle;
        br.BRIDGE_PIER_WIDTH(1) = c.pier_width;
        br.BRIDGE_USER_ABUT_SLOPE(1) = c.user_slope;
        CprimeInputs in;
        in.M = c.M;
        in.F = c.F;
        in.abut_ratio = c.ratio;
        in.x = c.x;
        in.j = c.j;
        BRIDGE_CPRIME(br, 1, in);
        // All six factors are checked in every case, so a rule that disturbs a factor other than
        // its own also fails.
        EXPECT_NEAR(br.BRIDGE_COEF_FROUDE(1), c.froude, 1e-6) << c.what;
        EXPECT_NEAR(br.BRIDGE_COEF_WINGWALL(1), c.wing, 1e-6) << c.what;
        EXPECT_NEAR(br.BRIDGE_COEF_FLOW_ANGLE(1), c.angle_c, 1e-6) << c.what;
        EXPECT_NEAR(br.BRIDGE_COEF_ABUT_DEPTH(1), c.depth_c, 1e-6) << c.what;
        EXPECT_NEAR(br.BRIDGE_COEF_ABUT_SLOPE(1), c.slope_c, 1e-6) << c.what;
        EXPECT_NEAR(br.BRIDGE_COEF_PIER(1), c.pier_c, 1e-6) << c.what;
    }
}

}  // namespace
}  // namespace rivula::structures::test
