// The structure reports: interval averages that carry the previous interval's
// value as one more sample, the maxima of the smaller magnitude, the
// "HYDROSTRUCT.TMP" records read back into "HYDROSTRUCT.OUT", and the revised
// rating table's rows 1 to n - 1.
#include "coupling_fixture.h"
#include "structures/structure_reports.h"
#include "structures/structure_steps.h"
#include "testing/project_dir.h"

namespace rivula::structures::test {
namespace {

using records::OpenMode;

// Four steps of 10 after an interval that reported 5: (5 + 40) / 5 = 9.
TEST(StructureReports, IntervalAverageCountsThePreviousValueOnce) {
    Model m;
    coupling_model(m, 1);
    auto& hs = m.structures;
    hs.HYDSTR_QIN_REPORT(1) = 5.0;
    hs.HYDSTR_QOUT_REPORT(1) = -5.0;
    for (int step = 1; step <= 4; ++step) {
        hs.HYDSTR_Q(1, 1) = 10.0;
        hs.HYDSTR_Q(1, 2) = -10.0;
        structure_report_sums(m);
    }
    m.driver.INTERVAL_STEP_COUNT = 4;
    m.clock.TIME = 2.5;
    structure_averages(m);
    EXPECT_EQ(hs.HYDSTR_QIN_REPORT(1), 9.0);
    EXPECT_EQ(hs.HYDSTR_QOUT_REPORT(1), -9.0);
    EXPECT_EQ(hs.MAX_HYDSTR_Q(1), 9.0f);
    EXPECT_EQ(hs.MAX_HYDSTR_Q_TIME(1), 2.5f);
}

// A long culvert reporting 8 in and 6 out: its maximum follows the smaller magnitude.
TEST(StructureReports, MaximumFollowsTheSmallerMagnitude) {
    Model m;
    coupling_model(m, 1);
    auto& hs = m.structures;
    hs.HYDSTR_QIN_REPORT(1) = 8.0;
    hs.HYDSTR_QOUT_REPORT(1) = -6.0;
    m.driver.INTERVAL_STEP_COUNT = 0;
    structure_averages(m);
    EXPECT_EQ(hs.MAX_HYDSTR_Q(1), 6.0f);
}

// Two intervals of records, read back once into each structure's hydrograph; a
// revised table of three pairs lists its first two.
TEST(StructureReports, HydrographsAndRevisedTable) {
    testing::ProjectDir dir;
    Model m;
    m.files = records::UnitTable(dir.path());
    coupling_model(m, 2);
    auto& hs = m.structures;
    hs.HYDSTR_NAME(1) = "CULVERT_ONE" + std::string(19, ' ');
    hs.HYDSTR_NAME(2) = "CULVERT_TWO" + std::string(19, ' ');
    hs.HYDSTR_INFLOW_NODE(2) = 5;
    hs.HYDSTR_OUTFLOW_NODE(2) = 6;
    ASSERT_TRUE(m.files.open(HYDROSTRUCT_OUT_UNIT, "HYDROSTRUCT.OUT", OpenMode::replace).ok());
    ASSERT_TRUE(m.files.open(HYDROSTRUCT_TMP_UNIT, "HYDROSTRUCT.TMP", OpenMode::replace).ok());
    ASSERT_TRUE(m.files.open(STRUCTURE_WARNINGS_UNIT, "HYDRAULIC STRUCTURE_RUNTIME WARNINGS.OUT", OpenMode::replace).ok());
    m.clock.OUTPUT_INTERVAL = 0.5;
    for (const double t : {0.5, 1.0}) {
        m.clock.TIME = t;
        hs.HYDSTR_QIN_REPORT(1) = 2.0 * t;
        hs.HYDSTR_QOUT_REPORT(1) = -2.0 * t;
        hs.HYDSTR_QIN_REPORT(2) = 3.0 * t;
        hs.HYDSTR_QOUT_REPORT(2) = -1.5 * t;
        structure_records(m);
    }
    hs.MAX_HYDSTR_Q(1) = 2.0f;
    hs.MAX_HYDSTR_Q_TIME(1) = 1.0f;
    hs.INOUTCONT(2) = 1;
    hs.HYDSTR_REVTABLE_FLAG(2) = 1;
    hs.HYDSTR_REVTABLE_COUNT(2) = 3;
    for (int k = 1; k <= 3; ++k) {
        hs.HYDSTR_REVTABLE_DEPTH(2, k) = 0.5f * static_cast<float>(k);
        hs.HYDSTR_REVTABLE_Q(2, k) = 4.0f * static_cast<float>(k);
    }
    structure_report(m);
    ASSERT_TRUE(m.files.flush_all().ok());
    EXPECT_EQ(dir.read("HYDROSTRUCT.OUT"),
              "\n"
              " THE MAXIMUM DISCHARGE FOR: CULVERT_ONE     STRUCTURE NO.        1 IS:         2.00  AT TIME:     1.00\n"
              "                                        INFLOW NODE:         1 AND OUTFLOW NODE:         2\n"
              "                                     0.50               1.00                     -1.00\n"
              "                                     1.00               2.00                     -2.00\n"
              "\n"
              " THE MAXIMUM DISCHARGE FOR: CULVERT_TWO     STRUCTURE NO.        2 IS:         0.00  AT TIME:     0.00\n"
              "                                        INFLOW NODE:         5 AND OUTFLOW NODE:         6\n"
              "                                     0.50               1.50                     -0.75\n"
              "                                     1.00               3.00                     -1.50\n");
    EXPECT_EQ(dir.read("REVISED_RATING_TABLES.OUT"),
              "\n"
              "  THE HYDRAULIC STRUCTURE: CULVERT_TWO     NO.     2 RATING TABLE WAS REVISED AS FOLLOWS. YOU MIGHT "
              "CONSIDER REPLACING THE RATING TABLE IN HYSTRUC.DAT\n"
              " T         0.500          4.00\n"
              " T         1.000          8.00\n");
}


// The bridge reports: headings once, then one row per interval for each bridge
// (structure 2 here; structure 1 is no bridge), in the layouts of the interval records.
TEST(StructureReports, BridgeDischargeAndCoefficientRows) {
    testing::ProjectDir dir;
    Model m;
    m.files = records::UnitTable(dir.path());
    coupling_model(m, 2);
    auto& hs = m.structures;
    hs.ICURVTABLE(2) = 3;
    hs.HYDSTR_BRIDGE_NO(2) = 1;
    hs.HYDSTR_INFLOW_NODE(2) = 12;
    auto& br = m.bridge;
    for (auto* t : {&br.BRIDGE_Q_FREE, &br.BRIDGE_Q_PRESSURE, &br.BRIDGE_Q_OVERFLOW, &br.BRIDGE_COEF_OVERALL,
                    &br.BRIDGE_COEF_BASELINE, &br.BRIDGE_COEF_FROUDE, &br.BRIDGE_COEF_WINGWALL,
                    &br.BRIDGE_COEF_FLOW_ANGLE, &br.BRIDGE_COEF_ABUT_DEPTH, &br.BRIDGE_COEF_ABUT_SLOPE,
                    &br.BRIDGE_COEF_PIER}) {
        t->assign(1, 0.0);
    }
    ASSERT_TRUE(m.files.open(BRIDGE_DISCHARGE_REPORT_UNIT, "BRIDGE_DISCHARGE.OUT", OpenMode::replace).ok());
    ASSERT_TRUE(m.files.open(BRIDGE_COEFFICIENTS_REPORT_UNIT, "BRIDGE_COEFFICIENTS.OUT", OpenMode::replace).ok());
    m.clock.TIME = 0.5;  // no bridge discharge yet: zero coefficients
    structure_records(m);
    br.BRIDGE_Q_FREE(1) = 123.456;
    br.BRIDGE_Q_OVERFLOW(1) = 7.5;
    const double coef[] = {0.912, 1.0, 0.95, 1.05, 1.0, 0.97, 1.0, 0.9};
    int i = 0;
    for (auto* t : {&br.BRIDGE_COEF_OVERALL, &br.BRIDGE_COEF_BASELINE, &br.BRIDGE_COEF_FROUDE, &br.BRIDGE_COEF_WINGWALL,
                    &br.BRIDGE_COEF_FLOW_ANGLE, &br.BRIDGE_COEF_ABUT_DEPTH, &br.BRIDGE_COEF_ABUT_SLOPE,
                    &br.BRIDGE_COEF_PIER}) {
        (*t)(1) = coef[i++];
    }
    m.clock.TIME = 1.0;
    structure_records(m);
    ASSERT_TRUE(m.files.flush_all().ok());
    auto blanks = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
    // ( 2X F8.2 3X I9 3X F12.2 3X F12.2 15X F12.2 )
    EXPECT_EQ(dir.read("BRIDGE_DISCHARGE.OUT"),
              "  TIME (HRS)      NODE    BRIDGE DISCHARGE (CFS OR CMS):\n" + blanks(27) +
                  "FREE SURFACE Q    PRESSURE Q    COMBINED PRESSURE/DECK OVERFLOW Q\n"
                  "      0.50          12           0.00           0.00" + blanks(15) + "        0.00\n"
                  "      1.00          12         123.46           0.00" + blanks(15) + "        7.50\n");
    // ( 2X F8.2 3X I9 7X F8.3 8X F8.3 6X F8.3 8X F8.3 8X F8.3 13X F8.3 15X F8.3 10X F8.3 )
    const std::string zero = "   0.000";
    EXPECT_EQ(dir.read("BRIDGE_COEFFICIENTS.OUT"),
              "  TIME (HRS)      NODE    BRIDGE DISCHARGE COEFFICIENTS (DEFAULT VALUE = 1.0 WITH SOME COEFFICIENTS > "
              "1.0):  \n" + blanks(15) + "(ZERO COEFFICIENT INDICATES NO BRIDGE DISCHARGE YET)\n\n" + blanks(26) +
                  "OVERALL Q COEFF  BASELINE COEFF  FROUDE COEFF  WINGWALL COEFF  FLOW ANGLE COEFF  ABUTMENT DEPTH "
                  "COEFF  ABUTMENT SLOPE COEFF  PIER/PILE COEFF\n"
                  "      0.50          12" + blanks(7) + zero + blanks(8) + zero + blanks(6) + zero + blanks(8) + zero +
                  blanks(8) + zero + blanks(13) + zero + blanks(15) + zero + blanks(10) + zero + "\n"
                  "      1.00          12" + blanks(7) + "   0.912" + blanks(8) + "   1.000" + blanks(6) + "   0.950" +
                  blanks(8) + "   1.050" + blanks(8) + "   1.000" + blanks(13) + "   0.970" + blanks(15) + "   1.000" +
                  blanks(10) + "   0.900\n");
}

}  // namespace
}  // namespace rivula::structures::test
