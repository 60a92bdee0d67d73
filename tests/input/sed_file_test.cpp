// "SED.DAT": the mudflow and sediment records, their conversions and echo,
// the size-fraction set-up, and the refused records.
#include "floodplain_fixture.h"
#include "input/sed_file.h"
#include "sediment/fallvel.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// A grid of 4 x 3 = 12 cells, the limit named in the messages about grid elements. Units 0 is an
// English project and 1 a metric one; with ISED = 1 a C record is required.
FloodplainSetup sediment_setup(int units = 0) {
    FloodplainSetup s;
    s.cols = 4;
    s.rows = 3;
    s.units = units;
    s.ISED = 1;
    return s;
}

// The caller owns the folder, so that the files written by the run can still be read after it
// returns.
SectionRun run_sed(const std::string& text, ProjectDir& dir, FloodplainSetup s = sediment_setup()) {
    dir.write("SED.DAT", text);
    return run_section(dir, s, read_sediment_file);
}

TEST(SedFile, ControlRecordOfAnEnglishProject) {
    ProjectDir dir;
    FloodplainSetup s = sediment_setup();
    // With IBACKUP on, the record is echoed in fixed columns to SED.BAC, which is compared below.
    s.IBACKUP = 1;
    auto run = run_sed("C 3 0 0.5 2.0 2.65 100.0 0.15 0 5\n", dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const SedimentState& sed = run.m().sediment;
    EXPECT_EQ(sed.SED_EQUATION, 3);
    EXPECT_FLOAT_EQ(sed.SED_D50, 0.5f);
    EXPECT_FLOAT_EQ(sed.SED_GRADATION, 2.0f);
    EXPECT_EQ(sed.SED_REPORT_ELEMENT, 5);
    // 2.7 x 0.15 / (1 - 1.7 x 0.15) = 0.405 / 0.745 = 0.543624.
    EXPECT_NEAR(sed.OVR_SED_COEF, 0.543624, 1e-6);
    // 1 - 100 / 165.36 = 0.395259.
    EXPECT_NEAR(sed.SED_POROSITY, 0.395259, 1e-6);
    // 0.5 mm between 0.4 and 0.8 mm of the table: t = log 1.25 / log 2, the
    // velocity 10^(log 5.3 + t log(10.5 / 5.3)) = 6.6048 cm/s = 0.216693 ft/s.
    EXPECT_NEAR(sed.SED_FALL_VELOCITY, 0.216693, 1e-6);
    ASSERT_EQ(sed.OVR_SED_LAYER_DEPTH.size(), 12u);
    // The C record carries no layer depth. Without size groups the layer is 10 ft, or 3 in a
    // metric project.
    EXPECT_FLOAT_EQ(sed.OVR_SED_LAYER_DEPTH(7), 10.0f);
    EXPECT_EQ(sed.SED_CELL_GROUP(12), 1);
    EXPECT_EQ(dir.read("SED.BAC"), " C    3    0    0.50    2.00    2.65    100.00 0.150    0        5\n");
    const std::string report = dir.read("SEDTRAN.OUT");
    EXPECT_TRUE(contains(report, "FOR GRID ELEMENT (1 OF 8 DIRECTIONS FOR FLOODPLAIN FLOW):         5\n"));
    EXPECT_TRUE(contains(report, "PARKER,KLINGEMEN & McCLEAN  VAN RIJN"));
}

TEST(SedFile, MetricDryWeightSmallConcentrationAndTheLayer) {
    ProjectDir dir;
    auto run = run_sed("C 7 0 0.5 2.0 2.65 15709.0 0.0005 0 0\n", dir, sediment_setup(1));
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const SedimentState& sed = run.m().sediment;
    // 15709 N/m3 / 157.09 = 100 lb/ft3; v below 0.001 takes 0.15.
    EXPECT_NEAR(sed.SED_DRY_WEIGHT, 100.0, 1e-4);
    EXPECT_NEAR(sed.SED_POROSITY, 1.0 - 100.0 / 165.36, 1e-6);
    // The small concentration is replaced before the coefficient is formed: 0.15 gives 0.5436,
    // whereas 0.0005 itself would give about 0.00135.
    EXPECT_NEAR(sed.OVR_SED_COEF, 0.5436, 1e-4);
    EXPECT_FLOAT_EQ(sed.OVR_SED_LAYER_DEPTH(1), 3.0f);
    // The last value of the record is 0, so no grid element is chosen for the report and no text
    // is written; element 5 in the test above gives one.
    EXPECT_EQ(dir.read("SEDTRAN.OUT"), "");
}

TEST(SedFile, WarningsOfTheControlRecord) {
    struct Case {
        const char* record;
        bool yang_warning;
        bool dry_warning;
    };
    // The size limit is tried on both sides: 8.0 passes and 8.01 warns. The third record has a dry
    // weight of zero.
    const Case cases[] = {
        {"C 2 0 8.0 2.0 2.65 100.0 0.15 0 0\n", false, false},
        {"C 2 0 8.01 2.0 2.65 100.0 0.15 0 0\n", true, false},
        {"C 2 0 0.5 2.0 2.65 0.0 0.15 0 0\n", false, true},
    };
    for (const Case& c : cases) {
        ProjectDir dir;
        auto run = run_sed(c.record, dir);
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        EXPECT_EQ(contains(run.chk, "FOR THE APPLICATION OF THE YANG EQUATION *****"), c.yang_warning) << c.record;
        EXPECT_EQ(contains(run.chk, "THE DRY WEIGHT OF SEDIMENT IS ZERO"), c.dry_warning) << c.record;
        // A warning leaves status 11 but does not set the error flag, so the run goes on.
        EXPECT_EQ(run.m().input.INPUT_STATUS, c.yang_warning || c.dry_warning ? 11 : 0) << c.record;
        EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
        // No bed weight: no pores, so every bed change stays finite.
        if (c.dry_warning) {
            // The usual formula would give 1 - 0 / 165.36 = 1, a bed made of pores alone, so zero
            // weight is a case of its own.
            EXPECT_EQ(run.m().sediment.SED_POROSITY, 0.0);
        }
    }
}

TEST(SedFile, ScourRigidBedAndSupplyRecords) {
    ProjectDir dir;
    // The order of the records matters: E sets the scour limit for the grid, and each S after it
    // clears the limit at its own cell.
    auto run = run_sed("C 3 0 0.5 2.0 2.65 15709.0 0.15 0 0\n"
                       "E 2.5\n"
                       "S 4 0 1.0 1.5\n"
                       "R 7\n"
                       "R 8\n"
                       "S 9 1 2.0 1.2\n",
                       dir, sediment_setup(1));
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const SedimentState& sed = run.m().sediment;
    // The limit is stored as given, 2.5, in this metric project too.
    EXPECT_EQ(sed.OVR_SCOURDEP(1), 2.5);
    EXPECT_EQ(sed.OVR_SCOURDEP(4), 0.0);  // no scour limit at a supply
    EXPECT_EQ(sed.OVR_SCOURDEP(9), 0.0);
    EXPECT_EQ(sed.SED_RIGID_COUNT, 2);
    EXPECT_EQ(sed.OVR_RIGID_BED(7), 1);
    EXPECT_EQ(sed.SED_CELL_BED_STATE(8), 1);
    EXPECT_EQ(sed.OVR_RIGID_BED(6), 0);
    ASSERT_EQ(sed.SED_SUPPLY_COUNT, 2);
    // Supplies are numbered from 1 in the order of their records, whatever other records stand
    // between them.
    EXPECT_EQ(sed.SED_SUPPLY_CELL(2), 9);
    EXPECT_EQ(sed.SED_SUPPLY_CHANNEL(2), 1);
    EXPECT_EQ(sed.SED_SUPPLY_EXP(1), 1.5);
    // Metric a = 1: 1 x 0.0011 x 0.02315 / (15709 / 157.09 = 100) / 35.31984.
    EXPECT_NEAR(sed.SED_SUPPLY_COEF(1), 0.0011 * 0.02315 / 100.0 / 35.31984, 1e-14);
}

TEST(SedFile, ASecondScourRecordReplacesTheLimitEverywhere) {
    ProjectDir dir;
    // The first E after the S puts a limit of 1.0 on cell 4 again and the second takes it off
    // everywhere. A limit of 0 is accepted, while a negative one is refused.
    auto run = run_sed("C 3 0 0.5 2.0 2.65 100.0 0.15 0 0\nS 4 0 1.0 1.5\nE 1.0\nE 0.0\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    EXPECT_EQ(run.m().sediment.OVR_SCOURDEP(4), 0.0);
    EXPECT_EQ(run.m().sediment.OVR_SCOURDEP(1), 0.0);
}

TEST(SedFile, SizeFractionsOfGroupsCellsAndSupplies) {
    ProjectDir dir;
    // Group 1 bounded (first size below 0.064 mm): 3 rows give 2 fractions,
    // shares 0.4 and 0.5 + (1 - 0.9) = 0.6, diameters sqrt(0.01 x 0.1) and
    // sqrt(0.1 x 1). Group 2 the same rows with its own layer and equation.
    auto run = run_sed("C 3 1 0.5 2.0 2.65 100.0 0.15 0 0\n"
                       "Z 4 2.0 0.15\n"
                       "P 0.01 0.1\nP 0.1 0.5\nP 1.0 1.0\n"
                       "Z 7 0.005 0.2\n"
                       "P 0.01 0.1\nP 0.1 0.5\nP 1.0 1.0\n"
                       "G 5 2\n"
                       "S 3 0 1.0 1.0\n"
                       "N 0.01 0.2\nN 0.1 0.7\nN 1.0 0.9\n",
                       dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const SedimentState& sed = run.m().sediment;
    EXPECT_EQ(sed.SED_GROUP_COUNT, 2);
    // Bounded rows are the edges of the fractions, so three rows make two fractions.
    EXPECT_EQ(sed.SED_FRACTION_COUNT, 2);
    EXPECT_NEAR(sed.SED_GROUP_FRACTION(1, 1), 0.4f, 1e-6);
    EXPECT_NEAR(sed.SED_GROUP_FRACTION(1, 2), 0.6f, 1e-6);
    EXPECT_NEAR(sed.SED_FRACTION_DIAMETER[0], std::sqrt(0.001), 1e-6);
    EXPECT_NEAR(sed.SED_FRACTION_DIAMETER[1], std::sqrt(0.1), 1e-6);
    // The fall velocity is worked out per fraction from its own diameter, not from the D50 of the
    // C record.
    EXPECT_NEAR(sed.SED_FRACTION_FALL_VELOCITY[1], sediment::FALLVEL(std::sqrt(0.1f)), 1e-9);
    // The first value of a Z record is the transport equation of that group, here 7 in place of
    // the 3 in the C record.
    EXPECT_EQ(sed.SED_GROUP_EQUATION(2), 7);
    // 2.7 x 0.15 / 0.745 for the first group (also the floodplain's parameter).
    EXPECT_NEAR(sed.OVR_SED_COEF, 0.543624, 1e-6);
    // Cell 5 is of group 2, whose layer of 0.005 ft becomes 10 ft.
    EXPECT_FLOAT_EQ(sed.OVR_SED_LAYER_DEPTH(1), 2.0f);
    EXPECT_FLOAT_EQ(sed.OVR_SED_LAYER_DEPTH(5), 10.0f);
    EXPECT_NEAR(sed.OVR_SED_PERCENT_FINER(5, 2), 0.6f, 1e-6);
    // This table holds the fraction finer as given in the second P row, 0.5; the share of the
    // second fraction would be 0.6.
    EXPECT_NEAR(sed.OVR_SED_SIZE_DIST(1, 2), 0.5f, 1e-6);
    // The third dimension follows the number of fractions, not the number of rows read.
    EXPECT_EQ(sed.OVR_SED_FRACTION_Q.extent3(), 2u);
    // The supply: 0.5, then 0.2 + (1 - 0.7) = 0.5.
    EXPECT_NEAR(sed.SED_SUPPLY_PERCENT_FINER(1, 1), 0.5f, 1e-6);
    EXPECT_NEAR(sed.SED_SUPPLY_PERCENT_FINER(1, 2), 0.5f, 1e-6);
    EXPECT_TRUE(dir.exists("FPSEDSIZE.OUT"));
}

TEST(SedFractions, FormsOfTheRows) {
    struct Case {
        // The two vectors run in parallel, one entry per row, with the sizes in mm and the
        // fractions finer cumulative.
        std::vector<float> size, finer;
        int count;
        // The first diameter is the geometric mean of the bounds of the first fraction. In the
        // upper-bound form the lower bound is 0.0625, so a size of 0.5 gives sqrt(0.0625 x 0.5) =
        // sqrt(0.03125).
        float share1, share_last, diameter1;
    };
    const Case cases[] = {
        // Upper-bound form: shares 0.3 and 0.7, diameters sqrt(0.0625 x 0.1) ...
        {{0.1f, 1.0f}, {0.3f, 1.0f}, 2, 0.3f, 0.7f, std::sqrt(0.00625f)},
        // ... a single row keeps its share 0.8 (no closing correction).
        {{0.5f}, {0.8f}, 1, 0.8f, 0.8f, std::sqrt(0.03125f)},
        // Bounded rows 0.1, 0.4, 0.9, 1.0: 0.3, 0.5 and 0.1 closed to 0.2.
        {{0.01f, 0.1f, 1.0f, 2.0f}, {0.1f, 0.4f, 0.9f, 1.0f}, 3, 0.3f, 0.2f, std::sqrt(0.001f)},
        // A single bounded row bounds nothing.
        {{0.01f}, {0.5f}, 0, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const SedFractions f = form_fractions(c.size, c.finer);
        ASSERT_EQ(f.count, c.count);
        // Without fractions there is no first or last entry to compare, and count - 1 would be -1.
        if (c.count == 0) continue;
        EXPECT_NEAR(f.share[0], c.share1, 1e-6);
        EXPECT_NEAR(f.share[c.count - 1], c.share_last, 1e-6);
        EXPECT_NEAR(f.diameter[0], c.diameter1, 1e-7);
    }
}

TEST(SedFile, MudflowRecord) {
    ProjectDir dir;
    FloodplainSetup s = sediment_setup();
    // With transport off and mudflow on, the M record is enough by itself. With ISED = 1 the same
    // kind of file is refused for want of a C record, as the table of bad input shows.
    s.ISED = 0;
    s.MUD = 1;
    s.IBACKUP = 1;
    auto run = run_sed("M 0.0000462 11.24 0.0000153 14.39 2.65 2285\n", dir, s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const SedimentState& sed = run.m().sediment;
    EXPECT_FLOAT_EQ(sed.MUD_VISC_EXP, 11.24f);
    EXPECT_FLOAT_EQ(sed.MUD_LAMINAR_K, 2285.0f);
    EXPECT_EQ(sed.MUD_DENSITY.size(), 12u);
    // The echo has six decimals for the coefficients, so 0.0000462 appears as 0.000046.
    EXPECT_EQ(dir.read("SED.BAC"), " M 0.000046  11.24 0.000015  14.39   2.65   2285.00\n");
}

TEST(SedFile, DebrisBasin) {
    struct Case {
        int sw;
        const char* text;
        // The expected grid element of the basin, or 0 for a run without one.
        int cell;
        bool warning;
    };
    const Case cases[] = {
        {0, "C 3 0 0.5 2.0 2.65 100.0 0.15 0 0\nD 6 5000.0\n", 0, false},  // switch off: passed over
        {1, "C 3 0 0.5 2.0 2.65 100.0 0.15 0 0\nD 6 5000.0\n", 6, false},
        {1, "C 3 0 0.5 2.0 2.65 100.0 0.15 0 0\n", 0, true},
    };
    for (const Case& c : cases) {
        ProjectDir dir;
        FloodplainSetup s = sediment_setup();
        s.DEBRIS_BASIN_SWITCH = c.sw;
        auto run = run_sed(c.text, dir, s);
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        EXPECT_EQ(run.m().sediment.DEBRIS_BASIN_CELL, c.cell);
        EXPECT_EQ(contains(run.chk, "THE RUN HAS NO DEBRIS BASIN"), c.warning);
        // A switch without a D record gives a warning and no error: the run continues without a
        // basin.
        EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
    }
}

TEST(SedFile, BadInputIsReportedWithItsLine) {
    const std::string c_rec = "C 3 0 0.5 2.0 2.65 100.0 0.15 0 0\n";
    // Differs from c_rec in its second number, 1, which turns the size fractions on and makes Z
    // and P records necessary.
    const std::string c_frac = "C 3 1 0.5 2.0 2.65 100.0 0.15 0 0\n";
    struct Case {
        std::string text;
        std::string message;
    };
    std::string many_p = c_frac + "Z 3 1.0 0.1\n";
    for (int i = 1; i <= 21; ++i) many_p += "P " + std::to_string(0.1 * i) + " " + std::to_string(i / 21.0) + "\n";
    const Case cases[] = {
        {"", "*** STOP *** NO SEDIMENT DATA IN THE SED.DAT FILE"},
        {"Q 1 2\n", "*** STOP *** NO SEDIMENT DATA IN THE SED.DAT FILE"},
        {"E 1.0\n" + c_rec, "SED.DAT LINE 1: A E RECORD COMES BEFORE THE C RECORD"},
        {c_rec + c_rec, "SED.DAT LINE 2: A SECOND C RECORD"},
        {"C 3 0 0.5 abc 2.65 100.0 0.15 0 0\n", "ERROR IN LINE 2 (S-LINE) OF THE SED.DAT FILE"},
        {"C 3 0 0.5 2.0 2.65 100.0\n", "SED.DAT LINE 1: THE RECORD IS CUT SHORT BY THE END OF THE FILE"},
        {c_rec + "R 13\n", "SED.DAT LINE 2: GRID ELEMENT 13 IS OUTSIDE THE GRID (1 TO 12)"},
        {c_rec + "S 0 0 1.0 1.0\n", "SED.DAT LINE 2: GRID ELEMENT 0 IS OUTSIDE THE GRID"},
        {c_rec + "E -1.0\n", "THE SCOURDEP VARIABLE IN SED.DAT LINE E SHOULD BE POSITIVE (>0.)"},
        {c_rec + "R x\n", "ERROR IN THE R-LINE OF THE SED.DAT FILE"},
        {c_frac + "P 0.1 0.5\n", "SED.DAT LINE 2: A P RECORD BEFORE THE FIRST Z RECORD"},
        {c_frac + "N 0.1 0.5\n", "SED.DAT LINE 2: AN N RECORD BEFORE THE FIRST S RECORD"},
        {many_p, "SED.DAT LINE 23: MORE THAN 20 P RECORDS"},
        {c_frac + "Z 3 1.0 0.1\nP 0.0 0.5\n", "SED.DAT LINE 3: THE SEDIMENT SIZE"},
        {c_frac + "Z 3 1.0 0.1\nP 0.1 1.5\n", "SED.DAT LINE 3: THE FRACTION FINER"},
        {c_frac + "Z 3 1.0 0.1\nP 0.1 0.6\nP 0.2 0.5\n", "SED.DAT LINE 4: SIZES AND FRACTIONS FINER MUST INCREASE"},
        {c_frac + "Z 3 1.0 0.1\nP 0.1 0.6\nP 0.2 1.0\nG 3 2\n", "SED.DAT LINE 5: SIZE GROUP 2 OF GRID ELEMENT 3"},
        {c_frac + "Z 3 1.0 0.1\nP 0.1 0.6\nP 0.2 1.0\nZ 3 1.0 0.1\nP 0.1 1.0\n",
         "SED.DAT LINE 5: EVERY SIZE GROUP MUST HAVE AS MANY P RECORDS AS THE FIRST (2)"},
        {c_frac + "Z 3 1.0 0.1\nP 0.1 0.6\nP 0.2 1.0\nS 2 0 1.0 1.0\nN 0.1 1.0\n",
         "SED.DAT LINE 5: THE SUPPLY RECORD'S N RECORDS GIVE 1 SIZE FRACTIONS; THE SIZE GROUPS GIVE 2"},
        {c_frac, "SED.DAT: SIZE FRACTIONS ARE ON (C RECORD) BUT NO SIZE GROUP IS GIVEN"},
        {"C 3 0 0.5 2.0 2.65 0.0 0.15 0 0\nS 2 0 1.0 1.0\n", "SED.DAT LINE 2: THE SUPPLY RATING CURVE NEEDS THE DRY WEIGHT"},
        {"M 1 1 1 1 2.65 24\n", "SEDIMENT TRANSPORT (ISED = 1) NEEDS THE C RECORD"},
    };
    for (const Case& c : cases) {
        ProjectDir dir;
        auto run = run_sed(c.text, dir);
        // Outside check mode, the error ends the reading; the tests with check_mode set show the
        // same kind of errors with the reading carried on.
        EXPECT_EQ(run.flow, Flow::read_error_exit) << c.text;
        EXPECT_TRUE(contains(run.chk, c.message)) << c.text << "\n" << run.chk;
        EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1) << c.text;
    }
}

TEST(SedFile, CheckModeReadsOnAfterAnUnreadableControlRecord) {
    ProjectDir dir;
    FloodplainSetup s = sediment_setup();
    s.check_mode = true;
    auto run = run_sed("C 3 0 x 2.0 2.65 100.0 0.15 0 0\nR 4\nE 1.0\nS 5 0 1.0 1.0\n", dir, s);
    EXPECT_EQ(run.flow, Flow::go_on);
    EXPECT_TRUE(contains(run.chk, "ERROR IN LINE 2 (S-LINE) OF THE SED.DAT FILE"));
    // The C record failed, yet the R and E records after it are taken and not refused as coming
    // before a C record.
    EXPECT_EQ(run.m().sediment.OVR_RIGID_BED(4), 1);
    EXPECT_EQ(run.m().sediment.OVR_SCOURDEP(1), 1.0);
}

TEST(SedFile, SupplyRecordsAreNotLimitedToAHundred) {
    ProjectDir dir;
    std::string text = "C 3 0 0.5 2.0 2.65 100.0 0.15 0 0\n";
    // 1 + j % 12 stays within cells 1 to 12, so cells repeat and several supplies share one. The
    // coefficient is j itself, which makes each record recognizable.
    for (int j = 1; j <= 130; ++j) text += "S " + std::to_string(1 + j % 12) + " 0 " + std::to_string(j) + ".0 1.0\n";
    auto run = run_sed(text, dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    EXPECT_EQ(run.m().sediment.SED_SUPPLY_COUNT, 130);
    // a = 130 x 0.02315 / 100 lb/ft3.
    EXPECT_NEAR(run.m().sediment.SED_SUPPLY_COEF(130), 130.0 * 0.02315 / 100.0, 1e-6);
}

TEST(SedFile, CheckModeReportsEveryErrorAndReadsOn) {
    ProjectDir dir;
    FloodplainSetup s = sediment_setup();
    s.check_mode = true;
    // Element 99 is outside the 12 cells and the E value is unreadable: two different errors,
    // followed by a good record.
    auto run = run_sed("C 3 0 0.5 2.0 2.65 100.0 0.15 0 0\nR 99\nE x\nR 4\n", dir, s);
    EXPECT_EQ(run.flow, Flow::go_on);
    EXPECT_TRUE(contains(run.chk, "GRID ELEMENT 99 IS OUTSIDE THE GRID"));
    EXPECT_TRUE(contains(run.chk, "ERROR IN THE E-LINE OF THE SED.DAT FILE"));
    EXPECT_EQ(run.m().sediment.OVR_RIGID_BED(4), 1);  // the record after the errors is read
    // The same error goes to the debug log as well, in wording of its own, so both files are
    // checked.
    const std::string log = dir.read("DEBUG_TEST.OUT");
    EXPECT_TRUE(contains(log, "General Error. Error in E-line of the SED.DAT file"));
}

}  // namespace
}  // namespace rivula::input::test

namespace rivula::input::test {
namespace {

// Two segments of two elements each (segment 1 without sediment, segment 2
// of group 1), 100 ft long and 20 ft wide, element 4 on a rigid bed.
void two_segments(Model& m) {
    // Passed to run_section to set up the channels in the Model that the sediment file is then
    // read into, because the reader needs the segments to give their elements a size group.
    ChannelState& ch = m.channel;
    ch.CHAN_ELEMENT_COUNT = 4;
    ch.ICHNSEG = 2;
    ch.CHAN_SEG_ELEMENT_COUNT.assign(2, 2);
    ch.ISEDN.assign(2, 0);
    // ISEDN is the number of a size group, counted from 1 in the order of the Z records; 0 means a
    // segment without sediment.
    ch.ISEDN(2) = 1;
    ch.CHAN_LENGTH.assign(4, 100.0);
    ch.CHAN_WIDTH.assign(4, 20.0);
    ch.CHAN_ELEMENT_OF_CELL.assign(12, 0);
    for (int e = 1; e <= 4; ++e) ch.CHAN_ELEMENT_OF_CELL(e) = e;
    m.control.ICHANNEL = 1;
}

TEST(SedFile, ChannelElementsTakeTheGroupOfTheirSegment) {
    ProjectDir dir;
    dir.write("SED.DAT",
              "C 3 1 0.5 2.0 2.65 100.0 0.15 0 0\n"
              "Z 5 2.0 0.15\n"
              "P 0.1 0.3\nP 1.0 0.8\nP 2.0 1.0\n"
              "R 4\n");
    auto run = run_section(dir, sediment_setup(), read_sediment_file, two_segments);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const SedimentState& sed = run.m().sediment;
    // Segment 1 keeps cleared beds.
    EXPECT_EQ(sed.CHAN_SED_PERCENT_FINER(1, 1), 0.0f);
    // Per element, the value is the transport equation of the segment's group and not the group
    // number: 0 here, and 5 from the Z record for element 3 below.
    EXPECT_EQ(sed.CHAN_ISEDN(2), 0);
    // Element 3: shares 0.3, 0.5, 0.2; bed 100 x 20 x 2 ft = 4000 ft3.
    EXPECT_EQ(sed.CHAN_ISEDN(3), 5);
    EXPECT_NEAR(sed.CHAN_SED_PERCENT_FINER(3, 2), 0.5f, 1e-6);
    EXPECT_NEAR(sed.CHAN_SED_BED_VOLUME(3), 4000.0, 1e-3);
    // The third fraction lies between the sizes 1.0 and 2.0, so its diameter is sqrt(1 x 2).
    EXPECT_NEAR(sed.CHAN_SED_DIAMETER(3, 3), std::sqrt(2.0f), 1e-6);
    // The cumulative shares pass 0.9 at the third fraction (0.3, 0.8, 1.0):
    // t = (0.9 - 0.8) / (1.0 - 0.8) = 0.5 between the fraction diameters
    // sqrt(0.1 x 1) and sqrt(1 x 2): D = sqrt((1 - 0.5^0.2) x 0.1 + 0.25 x 2.0)
    // = sqrt(0.0129449 + 0.5) = 0.716208 mm; thickness 0.00984 x D ft.
    const double d = std::sqrt((1.0 - std::pow(0.5, 0.2)) * 0.1 + 0.25 * 2.0);
    EXPECT_NEAR(sed.CHAN_SED_EXCH_THICKNESS(3), 0.00984 * d, 1e-8);
    // The bed surface is 100 x 20 = 2000 ft2 and the layer about 0.00705 ft thick, some 14.1 ft3,
    // of which the first fraction's share of 0.3 is about 4.23 ft3.
    EXPECT_NEAR(sed.CHAN_SED_EXCH_FRACTION_VOLUME(3, 1), 2000.0 * 0.00984 * d * 0.3, 1e-5);
    // Element 4 on a rigid bed: no exchange layer, its bed still in the total.
    EXPECT_EQ(sed.CHAN_RIGID_BED(4), 1);
    EXPECT_EQ(sed.CHAN_SED_EXCH_VOLUME(4), 0.0f);
    EXPECT_EQ(sed.CHAN_SED_PERCENT_FINER(4, 1), 0.0f);
    // Elements 3 and 4 bring 4000 ft3 each; segment 1, without sediment, adds nothing.
    EXPECT_NEAR(sed.SED_CHAN_BED_VOLUME, 8000.0f, 1e-2);
}

TEST(SedFile, AnIsednOutsideTheGroupsIsReported) {
    ProjectDir dir;
    dir.write("SED.DAT", "C 3 1 0.5 2.0 2.65 100.0 0.15 0 0\nZ 5 2.0 0.15\nP 0.1 0.3\nP 1.0 1.0\n");
    auto run = run_section(dir, sediment_setup(), read_sediment_file, [](Model& m) {
        // The set-up comes first because it assigns ISEDN itself and would overwrite the 3.
        two_segments(m);
        // The file defines a single size group, so 1 is the highest valid number.
        m.channel.ISEDN(2) = 3;
    });
    EXPECT_TRUE(contains(run.chk, "ISEDN VARIABLE MUST EQUAL ONE OF THE SEDIMENT SIZE FRACTION GROUPS"));
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_EQ(run.m().sediment.CHAN_SED_PERCENT_FINER(3, 1), 0.0f);  // left cleared
}

TEST(SedFile, WithoutFractionsChannelsTakeTheFloodplainsWooParameter) {
    ProjectDir dir;
    dir.write("SED.DAT", "C 3 0 0.5 2.0 2.65 100.0 0.15 0 0\n");
    // Segment 2 still names group 1, though this file defines no groups. With the fractions off
    // that is not an error, and the run goes on.
    auto run = run_section(dir, sediment_setup(), read_sediment_file, two_segments);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    // The same 0.405 / 0.745 as for the floodplain in the first test, from the concentration of
    // 0.15 in the C record.
    EXPECT_NEAR(run.m().sediment.CHAN_SED_COEF(4), 0.543624, 1e-6);
}

}  // namespace
}  // namespace rivula::input::test
