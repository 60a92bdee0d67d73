// The levee overtopping records and reports: "LEVOVERTOP.TMP" records of 84
// bytes, "LEVOVERTOPMAX.OUT" with a negative maximum, and "LEVOVERTOP.OUT"
// with its first and later rows and the peak line before the first row at or
// after the peak time, against text written by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/driver_fixtures.h"
#include "levee/levee_reports.h"
#include "levee/levee_tables.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::testing {
namespace {

std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Each pass of the loop writes one time record through levee_records, and levee_reports then turns
// the records and the maxima tables into text. The files are read back only after close_all, so
// that buffered output has reached the disk.
TEST(LeveeReports, OvertoppingRecordsMaximaAndHydrograph) {
    ProjectDir dir;
    Model m;
    m.files = records::UnitTable(dir.path());
    make_grid(m, 3, 3);
    m.control.LEVEE_SWITCH = 1;
    auto& lv = m.levee;
    lv.LEVEE_COUNT = 2;
    levee::allocate_levee_tables(m);
    lv.LEVEE_GRID(1) = 5;
    lv.LEVEE_GRID(2) = 7;
    lv.LEVEE_OVERTOP_REPORT(1) = 1;  // only element 5 has a hydrograph
    lv.LEVEE_OVERTOP_REPORT_COUNT = 1;
    // The test opens these two units itself, before the first record is written; LEVOVERTOP.OUT is
    // not opened here and has to come out of levee_reports.
    ASSERT_TRUE(m.files.open_binary(159, "LEVOVERTOP.TMP", records::OpenMode::replace).ok());
    ASSERT_TRUE(m.files.open(1601, "LEVOVERTOPMAX.OUT", records::OpenMode::replace).ok());

    const double times[3] = {0.5, 1.0, 1.5};
    const double east[3] = {2.0, -6.5, 1.25};
    for (int i = 0; i < 3; ++i) {
        m.clock.TIME = times[i];
        // Clearing all eight directions leaves east as the sole flow, so the element's total must
        // equal its east value in every row.
        lv.LEVEE_OVERTOP_Q_DIR.fill(0.0);
        lv.LEVEE_OVERTOP_Q_DIR(1, 2) = east[i];
        lv.LEVEE_OVERTOP_Q(1) = east[i];
        levee::levee_records(m);
    }
    EXPECT_EQ(lv.LEVEE_OVERTOPPED, 1);
    // The maxima are set by hand because LEVEE_DAM_FAILURE, which tracks them, is not run here.
    // Element 2 has a maximum of 3.0 but no flow in any record, so its row can only come from
    // these tables.
    lv.LEVEE_OVERTOP_Q_MAX(1) = -6.5;
    lv.LEVEE_OVERTOP_Q_MAX_TIME(1) = 1.0;
    lv.LEVEE_OVERTOP_Q_MAX(2) = 3.0;
    lv.LEVEE_OVERTOP_Q_MAX_TIME(2) = 0.75;
    levee::levee_reports(m);
    m.files.close_all();

    // three records of 4 + 84 + 4 bytes
    EXPECT_EQ(std::filesystem::file_size(dir.file("LEVOVERTOP.TMP")), 3U * (84U + 8U));

    // Both values end in the same column: 14 blanks and the six characters of -6.500 fill 20
    // places, as do 15 blanks and the five of 3.000.
    EXPECT_EQ(dir.read("LEVOVERTOPMAX.OUT"),
              "  MAXIMUM LEVEE OVERTOPPING DISCHARGE BY GRID ELEMENT WITHOUT HYDROGRAPH, DISCHARGE (CFS OR CMS) AND "
              "TIME (HRS): \n" +
                  sp(10) + "        5" + sp(14) + "-6.500" + sp(2) + "       1.000\n" + sp(10) + "        7" + sp(15) +
                  "3.000" + sp(2) + "       0.750\n");

    const std::string zero = "        0.00";
    // East is direction 2, hence one zero before the value and six after it.
    auto directions = [&](const std::string& e) { return zero + e + zero + zero + zero + zero + zero + zero; };
    // The peak time is 1.0, so its line falls between the rows for 0.50 and 1.00. Later rows put
    // 18 blanks where the first has 5 + 7 + 6 characters around the element number.
    const std::string expected =
        "  LEVEE OVERTOPPING DISCHARGE (CFS OR CMS): POSITIVE DISCHARGE REPRESENTS INFLOW TO NODE\n"
        "  LEVEE ELEMENTS WITH NO OVERTOP DISCHARGE ARE NOT REPORTED.  DISCHARGE IS REPORTED BY DIRECTION:\n"
        "\n"
        "  GRID ELEMENT" + sp(10) + "TIME" + sp(3) + "TOTAL DISCHARGE" + sp(5) + "N" + sp(11) + "E" + sp(11) + "S" +
        sp(11) + "W" + sp(11) + "NE" + sp(10) + "SE" + sp(10) + "SW" + sp(10) + "NW\n"
        "\n" +
        sp(5) + "      5" + sp(6) + "      0.50" + sp(2) + "        2.00" + directions("        2.00") + "\n" +
        "  PEAK Q AND TIME" + sp(3) + "    1.000" + sp(2) + "      -6.500\n" +
        sp(18) + "      1.00" + sp(2) + "       -6.50" + directions("       -6.50") + "\n" +
        sp(18) + "      1.50" + sp(2) + "        1.25" + directions("        1.25") + "\n";
    EXPECT_EQ(dir.read("LEVOVERTOP.OUT"), expected);
}

TEST(LeveeReports, NothingWithoutOvertopping) {
    ProjectDir dir;
    Model m;
    m.files = records::UnitTable(dir.path());
    make_grid(m, 3, 3);
    m.levee.LEVEE_COUNT = 1;
    levee::allocate_levee_tables(m);
    m.levee.LEVEE_GRID(1) = 5;
    // With a count of 1, a lack of requested hydrographs cannot be what keeps the file from
    // appearing.
    m.levee.LEVEE_OVERTOP_REPORT_COUNT = 1;
    levee::levee_reports(m);
    m.files.close_all();
    EXPECT_FALSE(dir.exists("LEVOVERTOP.OUT"));
}

}  // namespace
}  // namespace rivula::testing
