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

}  // namespace
}  // namespace rivula::structures::test
