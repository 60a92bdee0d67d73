// Natural cross sections: reading "XSEC.DAT", the section analysis, the depth
// tables and the geometry by depth. Expected values are worked by hand for
// simple sections (noted beside each case).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "channel/xsec.h"
#include "channel_fixture.h"

namespace rivula::channel::test {
namespace {

using testing::ProjectDir;

// A V section: sides of slope 2.5 horizontal per 1 vertical, thalweg 6 ft,
// tops of bank 10 ft. Flow area 2.5 d^2, top width 5 d, perimeter 2 d sqrt(7.25).
const char* const V_SECTION = "X 1 VEE\n0 10\n5 8\n10 6\n15 8\n20 10\n";

// Writes both input files before channel_model builds the model on the directory, then sets the
// unit switch, so a following read_channels already sees it. Only UNITS_SWITCH changes here;
// anything else channel_model put in the unit system stays as it was.
std::unique_ptr<Model> natural_model(const ProjectDir& dir, const std::string& chan, const std::string& xsec,
                                     bool metric = false) {
    dir.write("CHAN.DAT", chan);
    dir.write("XSEC.DAT", xsec);
    auto m = channel_model(dir);
    m->units.UNITS_SWITCH = metric ? 1 : 0;
    return m;
}

// Checks one section at three stages: the bank points and bank-full values found while reading,
// the stored depth table, and the geometry XSECALC returns from that table.
TEST(NaturalSection, VSectionAnalysisAndDepthTable) {
    ProjectDir dir;
    auto m = natural_model(dir, "0 0.9 0.3\nN 5 0.04 100 1\n", V_SECTION);
    ASSERT_EQ(read_channels(*m), Flow::go_on);
    ChannelState& ch = m->channel;
    ch.CHAN_BED_ELEV(1) = 6.0f;  // the bed of the element is its thalweg (set with the bank elevations)
    EXPECT_EQ(ch.XSEC_LEFT_BANK_POINT(1), 1);
    EXPECT_EQ(ch.XSEC_RIGHT_BANK_POINT(1), 5);
    EXPECT_FLOAT_EQ(ch.XSEC_SECTION_THALWEG_ELEV(1), 6.0f);
    EXPECT_DOUBLE_EQ(ch.CHAN_BANKFULL_DEPTH(1), 4.0);
    EXPECT_FLOAT_EQ(ch.CHAN_WIDTH(1), 20.0f);
    EXPECT_EQ(ch.CHAN_BANK_CODE(1), 2);
    EXPECT_FLOAT_EQ(ch.CHAN_BANKEL_LEFT(1), 10.0f);
    ASSERT_EQ(ch.XSEC_TABLE_LEVELS(1), 20);
    // The levels are evenly spaced up to bank full: 4.0 ft over 20 levels gives 0.2 ft for level
    // 1, and level 20 lies at the tops of bank.
    EXPECT_NEAR(ch.XSEC_TABLE_DEPTH(1, 1), 0.2, 1e-12);
    EXPECT_NEAR(ch.XSEC_TABLE_AREA(1, 20), 40.0, 1e-4);
    EXPECT_NEAR(ch.XSEC_TABLE_TOPWIDTH(1, 20), 20.0, 1e-4);
    for (int level = 1; level <= 20; ++level) {
        const double d = ch.XSEC_TABLE_DEPTH(1, level);
        // The tolerances widen with depth because the compared values grow with it. At level 10
        // the depth is 2.0, so the area is 10, the top width 10 and the perimeter 4 x 2.6926 =
        // 10.77.
        EXPECT_NEAR(ch.XSEC_TABLE_AREA(1, level), 2.5 * d * d, 1e-4 * (1 + d * d)) << level;
        EXPECT_NEAR(ch.XSEC_TABLE_TOPWIDTH(1, level), 5.0 * d, 1e-5 * (1 + d)) << level;
        EXPECT_NEAR(ch.XSEC_TABLE_WP(1, level), 2.0 * d * std::sqrt(7.25), 1e-5 * (1 + d)) << level;
        // the table read back equals the integration at the level depths
        const SectionGeometry t = XSECALC(ch, 1, d, 1);
        // Mode 0 integrates over the section's points, while mode 1 above reads the table.
        const SectionGeometry i = XSECALC(ch, 1, d, 0);
        EXPECT_NEAR(t.area, i.area, 1e-6 * i.area) << level;
        EXPECT_NEAR(t.wp, i.wp, 1e-6 * i.wp) << level;
    }
    // At the full depth of 4 ft the area is 2.5 x 16 = 40, and the perimeter 2 x 4 x 2.6926 =
    // 21.54.
    EXPECT_NEAR(ch.XSEC_BANKFULL_AREA(1), 40.0, 1e-4);
    EXPECT_NEAR(ch.XSEC_BANKFULL_WP(1), 8.0 * std::sqrt(7.25), 1e-4);
    EXPECT_NEAR(ch.XSEC_SECTION_THALWEG_ELEV_ORIG(1), 6.0f, 0.0f);
}

// Banks 10 and 9, thalweg 6: bank-full depth 4 to the higher bank. Left side
// (0,10)-(10,6): 10.770 long; right side (10,6)-(15,7.5)-(20,9): 2 x 5.220.
TEST(NaturalSection, LowerBankGetsAWallInTheTableOnly) {
    // Guards the difference between the stored bank-full perimeter, which follows the ground only,
    // and the table's top level, which also counts a vertical wall on the lower bank.
    ProjectDir dir;
    auto m = natural_model(dir, "0 0.9 0.3\nN 5 0.04 100 1\n", "X 1 LOPSIDED\n0 10\n5 8\n10 6\n15 7.5\n20 9\n");
    ASSERT_EQ(read_channels(*m), Flow::go_on);
    ChannelState& ch = m->channel;
    const double sides = std::sqrt(116.0) + 2.0 * std::sqrt(27.25);
    EXPECT_DOUBLE_EQ(ch.CHAN_BANKFULL_DEPTH(1), 4.0);
    EXPECT_NEAR(ch.XSEC_BANKFULL_WP(1), sides, 1e-4);
    // Level 20 has its water surface at 10, one foot above the right bank: 21.211 ft of ground
    // plus 1 ft of wall gives 22.211. XSEC_BANKFULL_WP above stays at 21.211.
    EXPECT_NEAR(ch.XSEC_TABLE_WP(1, 20), sides + 1.0, 1e-4);  // the wall from 9 to 10
    // Without a right bank cell the set-up gives both banks the lower top of
    // bank; the walls above bank full are measured from the section's own tops.
    EXPECT_FLOAT_EQ(ch.CHAN_BANKEL_LEFT(1), 9.0f);
    EXPECT_FLOAT_EQ(ch.CHAN_BANKEL_RIGHT(1), 9.0f);
    // Puts the left bank back at its own top of 10, while the right one keeps 9.
    ch.CHAN_BANKEL_LEFT(1) = 10.0f;
    ch.CHAN_BED_ELEV(1) = 6.0f;
    const SectionGeometry g = XSECALC(ch, 1, 5.0, 1);  // water surface 11
    // At surface 11 the left wall is 11 - 10 = 1 ft and the right wall 11 - 9 = 2 ft. The area
    // gains the 20 ft top width times the 1 ft above the bank-full depth of 4, and the top width
    // itself no longer grows.
    EXPECT_NEAR(g.wp, ch.XSEC_BANKFULL_WP(1) + 1.0 + 2.0, 1e-9);
    EXPECT_NEAR(g.area, ch.XSEC_BANKFULL_AREA(1) + 20.0, 1e-9);
    EXPECT_NEAR(g.tw, 20.0, 1e-9);
}

// One bank-full depth with the number of table levels it must give. `bank` is text because it is
// pasted twice into the section file; with the thalweg at 0, the bank elevation is also the
// bank-full depth.
struct LevelCase {
    const char* name;
    const char* bank;  // elevation of both tops of bank above a thalweg at 0
    bool metric;
    int levels;
};

class DepthTableLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(DepthTableLevels, FollowTheBankFullDepth) {
    const LevelCase& c = GetParam();
    ProjectDir dir;
    const std::string b = c.bank;
    auto m = natural_model(dir, "0 0.9 0.3\nN 5 0.04 100 1\n", "X 1 S\n0 " + b + "\n1 0\n2 " + b + "\n", c.metric);
    ASSERT_EQ(read_channels(*m), Flow::go_on);
    EXPECT_EQ(m->channel.XSEC_TABLE_LEVELS(1), c.levels);
}

INSTANTIATE_TEST_SUITE_P(Cases, DepthTableLevels,
                         ::testing::Values(LevelCase{"one_foot", "1", false, 10}, LevelCase{"just_above", "1.01", false, 20},
                                           LevelCase{"four_feet", "4", false, 20},
                                           LevelCase{"ten_feet", "10", false, 40},
                                           LevelCase{"eleven_feet", "11", false, 50},
                                           LevelCase{"point_three_metre", "0.3", true, 10},
                                           LevelCase{"one_metre", "1", true, 20}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// Goes through the branches of the table lookup: no water, a depth practically on a level, below
// the first level, between two levels, bank full, and an unknown mode.
TEST(NaturalSectionGeometry, TableModeAtItsEdges) {
    ProjectDir dir;
    auto m = natural_model(dir, "0 0.9 0.3\nN 5 0.04 100 1\n", V_SECTION);
    ASSERT_EQ(read_channels(*m), Flow::go_on);
    ChannelState& ch = m->channel;
    ch.CHAN_BED_ELEV(1) = 6.0f;
    const SectionGeometry zero = XSECALC(ch, 1, 0.0, 1);
    EXPECT_EQ(zero.area, 0.0);
    EXPECT_EQ(zero.wp, 0.0);
    EXPECT_EQ(zero.tw, 0.0);
    // A depth this close to a level returns the row itself, hence the exact comparisons.
    // Interpolating towards level 8 would add about 0.0005 / 0.2 x (6.4 - 4.9) = 0.004 to the area
    // of 4.9.
    const SectionGeometry at_level = XSECALC(ch, 1, ch.XSEC_TABLE_DEPTH(1, 7) + 0.0005, 1);
    EXPECT_EQ(at_level.area, ch.XSEC_TABLE_AREA(1, 7));
    EXPECT_EQ(at_level.wp, ch.XSEC_TABLE_WP(1, 7));
    // Below level 1 the values run linearly from zero: half of 0.1 is 0.05, although the V itself
    // holds only 2.5 x 0.1^2 = 0.025 at this depth.
    const SectionGeometry half_first = XSECALC(ch, 1, 0.1, 1);  // half of level 1
    EXPECT_NEAR(half_first.area, 0.5 * ch.XSEC_TABLE_AREA(1, 1), 1e-12);
    // Also linear, not the parabola of the V: the mean of 0.1 and 0.4 is 0.25, where the exact
    // area would be 0.225.
    const SectionGeometry between = XSECALC(ch, 1, 0.3, 1);  // halfway between levels 1 and 2
    EXPECT_NEAR(between.area, 0.5 * (ch.XSEC_TABLE_AREA(1, 1) + ch.XSEC_TABLE_AREA(1, 2)), 1e-12);
    const SectionGeometry full = XSECALC(ch, 1, 4.0, 1);  // equal banks: no wall
    EXPECT_NEAR(full.area, ch.XSEC_BANKFULL_AREA(1), 1e-12);
    EXPECT_NEAR(full.wp, ch.XSEC_BANKFULL_WP(1), 1e-12);
    EXPECT_EQ(XSECALC(ch, 1, 2.0, 7).area, 0.0);  // no such mode
}

// A vertical step from 8 to 7 at station 5, thalweg 6 at 10. At depth 1.5
// (surface 7.5): segment 5..10 submerged (area 5, length sqrt(26)); the step
// adds its wet 0.5; segment 10..15 wet over 3.75 (area 2.8125, length
// sqrt(3.75^2 + 1.5^2)); the top width is the full 20 between the banks.
TEST(NaturalSectionGeometry, IntegrationWithAPartlyWetVerticalStep) {
    ProjectDir dir;
    auto m = natural_model(dir, "0 0.9 0.3\nN 5 0.04 100 1\n", "X 1 STEP\n0 10\n5 8\n5 7\n10 6\n15 8\n20 10\n");
    ASSERT_EQ(read_channels(*m), Flow::go_on);
    const SectionGeometry g = XSECALC(m->channel, 1, 1.5, 0);
    // Segment 0..5 lies above the water and adds nothing. The submerged segment has depths 0.5 and
    // 1.5, so a mean of 1.0 over 5 ft; the step has no width and so adds perimeter but no area.
    EXPECT_NEAR(g.area, 5.0 + 2.8125, 1e-5);
    EXPECT_NEAR(g.wp, std::sqrt(26.0) + 0.5 + std::sqrt(3.75 * 3.75 + 1.5 * 1.5), 1e-5);
    // The water covers only 5 + 3.75 = 8.75 ft here, so this pins that mode 0 reports the
    // bank-to-bank width and not the wet width.
    EXPECT_NEAR(g.tw, 20.0, 1e-9);
}

TEST(NaturalSection, TwoElementsOnOneSectionGiveTheirAreaLines) {
    ProjectDir dir;
    auto m = natural_model(dir, "0 0.9 0.3\nN 5 0.04 100 1\nN 6 0.04 100 1\n", V_SECTION);
    ASSERT_EQ(read_channels(*m), Flow::go_on);
    EXPECT_FLOAT_EQ(m->channel.XSEC_SECTION_THALWEG_ELEV_ORIG(1), 6.0f);
    // The table is held per channel element, not per section: there is only one section, yet index
    // 2 is filled.
    EXPECT_EQ(m->channel.XSEC_TABLE_LEVELS(2), 20);
    close_files(*m);
    // The file is compared as a whole, so column widths and blank lines count too. Each element
    // gets its own line even though both share a section, and the lines carry the grid element
    // numbers 5 and 6.
    EXPECT_EQ(dir.read("XSECAREA.OUT"),
              "  THE CROSS SECTIONS HAVE THE FOLLOWING ATTRIBUTES:\n"
              "\n"
              "  GRID ELEMENT  FLOW AREA  TOP WIDTH  WETTED PERIMETER\n"
              "\n"
              "           5       40.00      20.00       21.54\n"
              "           6       40.00      20.00       21.54\n");
}

// The sections stand in the file in the order 3, 1, 2, so that storing by position and storing by
// number give different results.
TEST(NaturalSectionFile, SectionsAreStoredByNumberAndFewPointsAreListedByPosition) {
    ProjectDir dir;
    auto m = natural_model(dir, "0 0.9 0.3\nN 5 0.04 100 2\n",
                           std::string("X 3 THIRD\n0 10\n5 8\n10 6\n15 8\n20 10\n25 12\n") +
                               "X 1 A_NAME_OF_TWENTY_CH\n0 10\n5 8\n10 6\n15 8\n20 10\n" +
                               "X 2 SECOND\n0 10\n5 8\n10 6\n15 8\n20 10\n25 12\n");
    ASSERT_EQ(read_channels(*m), Flow::go_on);
    const ChannelState& ch = m->channel;
    EXPECT_EQ(ch.XSEC_COUNT, 3);
    // This array goes from file position to section number; the name, point count and elevations
    // below are indexed by section number.
    EXPECT_EQ(ch.XSEC_FILE_NUMBER(1), 3);
    // Names are cut to 15 characters.
    EXPECT_EQ(ch.XSEC_NAME(1), "A_NAME_OF_TWENT");
    EXPECT_EQ(ch.XSEC_POINT_COUNT(1), 5);
    EXPECT_EQ(ch.XSEC_POINT_COUNT(3), 6);
    EXPECT_FLOAT_EQ(ch.XSEC_ELEV(3, 6), 12.0f);
    close_files(*m);
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_TRUE(has(chk, "MAY BE TOO FEW TO ACCURATELY REPRESENT THE CROSS SECTION SHAPE")) << chk;
    // Section 1 has only five points and stands second in the file, so the list shows 2.
    EXPECT_TRUE(has(chk, "\n                            2\n")) << chk;  // 20X I9 with the file position
}

// A faulty input and its expected report. `program_end` selects the outcome to check:
// read_channels returning end_of_program, or the input status being set to a data error.
struct XsecBadCase {
    const char* name;
    const char* chan;
    const char* xsec;  // nullptr: no "XSEC.DAT"
    const char* message;
    bool program_end;
};

class BadNaturalSection : public ::testing::TestWithParam<XsecBadCase> {};

TEST_P(BadNaturalSection, IsReportedAndStopsTheRun) {
    const XsecBadCase& c = GetParam();
    ProjectDir dir;
    dir.write("CHAN.DAT", c.chan);
    if (c.xsec != nullptr) dir.write("XSEC.DAT", c.xsec);
    auto m = channel_model(dir);
    const Flow f = read_channels(*m);
    close_files(*m);
    const std::string chk = dir.read("ERROR.CHK");
    if (c.program_end) {
        EXPECT_EQ(f, Flow::end_of_program) << chk;
    } else {
        // For these cases the value read_channels returns is left unchecked; only the status
        // counts.
        EXPECT_EQ(m->input.INPUT_STATUS, INPUT_DATA_ERROR) << chk;
    }
    EXPECT_TRUE(has(chk, c.message)) << chk;
    // Matters for the missing-file case only: trying to read the file must not leave one behind.
    // With a section text given, the condition is false from the start.
    EXPECT_FALSE(dir.exists("XSEC.DAT") && c.xsec == nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadNaturalSection,
    ::testing::Values(
        XsecBadCase{"missing_file", "0 0.9 0.3\nN 5 0.04 100 1\n", nullptr, "XSEC.DAT: THE NATURAL CROSS-SECTION FILE IS MISSING",
                    false},
        XsecBadCase{"non_numeric_point", "0 0.9 0.3\nN 5 0.04 100 1\n", "X 1 A\n0 10\n5 eight\n",
                    "  CHECK CROSS SECTION:       1", true},
        XsecBadCase{"lower_case_header", "0 0.9 0.3\nN 5 0.04 100 1\n", "X 1 A\n0 10\n5 8\n10 6\nx 2 B\n",
                    "XSEC.DAT LINE 5: VALUE 1 \"x\" CANNOT BE READ", true},
        XsecBadCase{"cut_off_header", "0 0.9 0.3\nN 5 0.04 100 1\n", "X 1 A\n0 10\n5 6\n10 10\nX 2",
                    "XSEC.DAT LINE 5: THE RECORD IS CUT SHORT", true},
        XsecBadCase{"no_thalweg", "0 0.9 0.3\nN 5 0.04 100 1\n", "X 1 A\n0 6\n5 8\n10 10\n",
                    "CROSS SECTION NUMBER:          1 HAS NO THALWEG", false},
        XsecBadCase{"no_width", "0 0.9 0.3\nN 5 0.04 100 1\n", "X 1 A\n0 10\n0.01 6\n0.05 10\n",
                    "  CROSS SECTION      1  HAS NO CROSS SECTION WIDTH", false},
        XsecBadCase{"decreasing_stations", "0 0.9 0.3\nN 5 0.04 100 1\n", "X 1 A\n0 10\n5 8\n4 6\n15 8\n20 10\n",
                    "X-DISTANCES ARE INAPPROPRIATE          5.00        4.00  FOR CHANNEL CROSS SECTION:         1",
                    true},
        XsecBadCase{"undefined_section", "0 0.9 0.3\nN 5 0.04 100 4\n", "X 1 A\n0 10\n5 8\n10 6\n15 8\n20 10\n",
                    "CHAN.DAT LINE 2: CROSS SECTION NUMBER 4 IS NOT DEFINED IN XSEC.DAT", false},
        XsecBadCase{"section_number_out_of_range", "0 0.9 0.3\nN 5 0.04 100 1\n",
                    "X 1 A\n0 10\n5 8\n10 6\n15 8\n20 10\nX 7 B\n0 10\n5 8\n10 6\n15 8\n20 10\n",
                    "XSEC.DAT LINE 7: CROSS SECTION NUMBER 7 IS OUTSIDE 1 TO 2", false},
        XsecBadCase{"section_number_twice", "0 0.9 0.3\nN 5 0.04 100 1\n",
                    "X 1 A\n0 10\n5 8\n10 6\n15 8\n20 10\nX 1 B\n0 10\n5 8\n10 6\n15 8\n20 10\n",
                    "XSEC.DAT LINE 7: CROSS SECTION NUMBER 1 IS USED TWICE (FIRST AT LINE 1)", false}),
    [](const ::testing::TestParamInfo<XsecBadCase>& info) { return std::string(info.param.name); });

// Section 1 sets the error status and section 2, read after it, brings only a warning. The status
// must keep the more serious of the two whatever comes later.
TEST(BadNaturalSectionStatus, AnIslandAfterANoThalwegErrorDoesNotLowerTheStatus) {
    ProjectDir dir;
    auto m = natural_model(dir, "0 0.9 0.3\nN 5 0.04 100 1\nN 6 0.04 100 2\n",
                           "X 1 A\n0 6\n5 8\n10 10\nX 2 B\n0 10\n5 8\n10 6\n15 10\n20 9\n60 9.5\n");
    read_channels(*m);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_DATA_ERROR);
    close_files(*m);
    // Element 5 uses the section without a thalweg, so it must get no line in the area list.
    EXPECT_EQ(dir.read("XSECAREA.OUT").find("           5"), std::string::npos);
}

// The same island section on its own: past the thalweg the ground rises to 10 at station 15, then
// falls to 9 before ending at 9.5, leaving a second low part beyond the high point. Reading goes
// on with a warning status.
TEST(NaturalSectionStatus, AnIslandIsAWarning) {
    ProjectDir dir;
    auto m = natural_model(dir, "0 0.9 0.3\nN 6 0.04 100 1\n", "X 1 B\n0 10\n5 8\n10 6\n15 10\n20 9\n60 9.5\n");
    EXPECT_EQ(read_channels(*m), Flow::go_on);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_REVIEW_WARNINGS);
    close_files(*m);
    EXPECT_TRUE(has(dir.read("ERROR.CHK"), "XSEC:          1 HAS A POTENTIAL ISLAND")) << dir.read("ERROR.CHK");
}

}  // namespace
}  // namespace rivula::channel::test
