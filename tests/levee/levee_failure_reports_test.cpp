// The failure reports of a gradually failing levee side, line by line: the
// failure introduction, failure line and column header (English and metric)
// in the element's failure file and in "LEVEE.OUT", the long and short failed
// side rows, and the breach discharge file with its first row.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver_fixtures.h"
#include "levee/levee_failure_reports.h"
#include "levee/levee_tables.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::testing {
namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

struct ReportPlain {
    ProjectDir dir;
    Model m;
    explicit ReportPlain(bool metric) {
        m.files = records::UnitTable(dir.path());
        make_grid(m, 3, 3);
        m.units.UNITS_SWITCH = metric ? 1 : 0;
        auto& lv = m.levee;
        lv.LEVEE_COUNT = 1;
        lv.LEVEE_FAILURE_SWITCH = 1;
        levee::allocate_levee_tables(m);
        lv.LEVEE_GRID(1) = 5;
        lv.LEVEE_OF_CELL(5) = 1;
        lv.LEVEE_CREST_ELEV(1, 2) = 105.0f;
        lv.LEVEE_BREACH_ELEV(1, 2) = 101.25;
        lv.LEVEE_BREACH_WIDTH(1, 2) = 12.5;
        lv.BREACH_Q(1, 2) = 40.5;
        lv.LEVEE_BREACH_TOTAL_Q(1, 2) = 81.0;
        m.clock.TIME = 2.5;
    }
};

TEST(LeveeFailureReports, FirstGradualFailureAndRows) {
    ReportPlain p(false);
    levee::report_first_gradual_failure(p.m, 1, 2, 104.5);
    levee::report_breach_discharge(p.m, 1, 81.0);
    levee::report_failed_side(p.m, 1, 2, 104.5);
    p.m.levee.LEVEE_BREACH_WIDTH(1, 2) = 0.01;  // the short row
    levee::report_failed_side(p.m, 1, 2, 104.5);
    p.m.files.close_all();
    const std::string intro =
        "  LEVEE FAILURE DISCHARGE (POSITIVE TOTAL Q IS FLOW OUT OF NODE WITH LEVEE, NEGATIVE Q IS FLOW INTO NODE WITH "
        "LEVEE)\n    IF THE IS NO TOTAL DISCHARGE OR FAILURE WIDTH REPORTED FOR THIS BREACH EXPANSION ELEMENT, THE "
        "TOTAL BREACH Q IS REPORTED IN THE FIRST NODE THAT BREACHED\n\n";
    const std::string line = "  THE LEVEE IN GRID ELEMENT:         5  IN DIRECTION:   2  FAILED AT TIME:    2.50 HOURS"
                             "   WS ELEV:    104.50   CREST ELEV:   105.00\n\n";
    const std::string header = blanks(6) + "GRID ELEMENT" + blanks(4) + "FAILURE DIRECTION" + blanks(7) + "WS ELEV." +
                               blanks(4) + "BREACH ELEV." + blanks(4) + "FAILURE WIDTH" + blanks(4) + "DISCHARGE" +
                               blanks(9) + "TOTAL Q" + blanks(8) + "TIME\n" + blanks(79) + "(FT)" + blanks(10) +
                               "(CFS)" + blanks(13) + "(CFS)" + blanks(8) + "(HRS)\n\n";
    // long row: 9X I9 9X I5 14X F8.2 6X F8.2 8X F8.2 4X F12.2 4X F12.2 4X F8.2
    const std::string long_row = blanks(9) + "        5" + blanks(9) + "    2" + blanks(14) + "  104.50" + blanks(6) +
                                 "  101.25" + blanks(8) + "   12.50" + blanks(4) + "       40.50" + blanks(4) +
                                 "       81.00" + blanks(4) + "    2.50\n";
    // short row: 9X I9 9X I5 14X F8.2 6X F8.2 22X F10.2 20X F8.2
    const std::string short_row = blanks(9) + "        5" + blanks(9) + "    2" + blanks(14) + "  104.50" + blanks(6) +
                                  "  101.25" + blanks(22) + "     40.50" + blanks(20) + "    2.50\n";
    EXPECT_EQ(p.dir.read("         5_LEVFAIL.OUT"), intro + line + header + long_row + short_row);
    EXPECT_EQ(p.dir.read("LEVEE.OUT"), intro + line + header + long_row + short_row);
    EXPECT_EQ(p.dir.read("         5_PRESCRIBED_BREACH Q.OUT"),
              blanks(11) + "0.0" + blanks(17) + "0.0\n" + blanks(2) + "      2.5000" + blanks(15) + "81.00\n");
}

TEST(LeveeFailureReports, MetricColumnHeader) {
    ReportPlain p(true);
    levee::report_first_gradual_failure(p.m, 1, 2, 104.5);
    p.m.files.close_all();
    const std::string text = p.dir.read("LEVEE.OUT");
    EXPECT_NE(text.find("\n" + blanks(79) + "(M)" + blanks(11) + "(CMS)" + blanks(13) + "(CMS)" + blanks(8) + "(HRS)\n"),
              std::string::npos);
}

}  // namespace
}  // namespace rivula::testing
