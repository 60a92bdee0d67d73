// The maximum-discharge reports of cross sections and channel elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_of_run_fixture.h"
#include "output/maximum_discharge.h"

namespace rivula::testing {
namespace {

using output::EndOfRunContext;
using output::EndOfRunParts;

// Each test fills a small model by hand, runs prepare_end_of_run to set up a context, then hands
// model and context to one report writer and compares the text it wrote. The report files are
// opened and the tables filled before that preparation. The channel test takes its tables from
// two_segments, and also checks a scratch file and a velocity held in the context.
TEST(MaximumDischarge, CrossSectionBlockWithItsCellInAcreFeet) {
    ReportRig rig(3, 1);
    Model& m = *rig.m;
    m.files.open(54, "CROSSMAX.OUT", records::OpenMode::replace);
    FpxsecState& x = m.fpxsec;
    x.FPXSEC_COUNT = 2;
    x.FPXSEC_NCELLS = Table<int>(2, 0);
    // Only section 1 gets a cell. Section 2 keeps a count of 0, so the expected report gives it a
    // heading and no node line.
    x.FPXSEC_NCELLS(1) = 1;
    x.FPXSEC_CELLS.assign(2, 1, 0);
    // Section 1's single cell is grid cell 2, so the depth printed on its node line is
    // MAX_DEPTH(2), set below.
    x.FPXSEC_CELLS(1, 1) = 2;
    x.FPXSEC_HAS_CHANNEL = Table<int>(2, 0);
    x.FPXSEC_QMAX = Table<double>(2, 12.5);
    x.FPXSEC_QMAX_TIME = Table<float>(2, 1.5f);
    x.FPXSEC_NODE_QMAX.assign(2, 1, 3.25f);
    x.FPXSEC_NODE_QMAX_TIME.assign(2, 1, 1.25);
    // In cubic feet: 435600 / 43560 = 10.00 acre-feet in the report.
    x.FPXSEC_NODE_MAX_VOLUME.assign(2, 1, 435600.0);
    m.output.MAX_DEPTH(2) = 0.75;
    EndOfRunParts parts;
    EndOfRunContext ctx;
    output::prepare_end_of_run(m, parts, ctx);
    output::crossmax_report(m, ctx);
    const std::string section = "  THE MAXIMUM DISCHARGE FROM CROSS SECTION    1 IS:       12.50 CFS AT TIME:        1.50 HOURS";
    EXPECT_EQ(rig.lines("CROSSMAX.OUT"),
              (std::vector<std::string>{
                  "", "", section, "",
                  " THE MAXIMUM DISCHARGE FROM NODE         2 IS:       3.25 CFS AT TIME     1.25 HOURS WITH A MAXIMUM "
                  "FLOODPLAIN DEPTH OF:     0.75 FEET  AND A MAXIMUM VOLUME OF:        10.00 AF",
                  "", "", "  THE MAXIMUM DISCHARGE FROM CROSS SECTION    2 IS:       12.50 CFS AT TIME:        1.50 HOURS"}));
}

// Two segments of one element each; the second element's largest discharge is reversed.
void two_segments(Model& m) {
    m.control.ICHANNEL = 1;
    ChannelState& ch = m.channel;
    // Cell 2 stays 0 and has no channel element. These entries must mirror CHAN_GRID_ELEMENT
    // below: element 1 lies in cell 1, element 2 in cell 3.
    ch.CHAN_ELEMENT_OF_CELL.assign(3, 0);
    ch.CHAN_ELEMENT_OF_CELL(1) = 1;
    ch.CHAN_ELEMENT_OF_CELL(3) = 2;
    ch.CHAN_ELEMENT_COUNT = 2;
    ch.ICHNSEG = 2;
    ch.CHAN_SEG_ELEMENT_COUNT = Table<int>(2, 1);
    ch.CHAN_GRID_ELEMENT = Table<int>(2, 1);
    ch.CHAN_GRID_ELEMENT(2) = 3;
    ch.CHAN_MAX_Q = Table<double>(2, 5.5);
    // The negative sign marks reversed flow; the rows must print the magnitude, 7.25.
    ch.CHAN_MAX_Q(2) = -7.25;
    ch.MAX_CHAN_Q_TIME = Table<double>(2, 1.0);
    ch.MAX_CHAN_STAGE = Table<double>(2, 101.5);
    ch.MAX_CHAN_STAGE_TIME = Table<double>(2, 2.0);
    ch.CHAN_MAX_VELOCITY = Table<double>(2, 3.0);
}

TEST(MaximumDischarge, ChannelRowsSegmentBySegmentWithTheScratchRecords) {
    ReportRig rig(3, 1);
    Model& m = *rig.m;
    rig.open(channel_report_files());
    two_segments(m);
    EndOfRunParts parts;
    EndOfRunContext ctx;
    output::prepare_end_of_run(m, parts, ctx);
    output::chanmax_report(m, ctx);
    const std::vector<std::string> rows = rig.lines("CHANMAX.OUT");
    ASSERT_EQ(rows.size(), 12u);  // the header (6 lines), then per segment an empty line, its line and its row
    EXPECT_EQ(rows[2], "    NODE     MAXIMUM      TIME    MAXIMUM      TIME");
    EXPECT_EQ(rows[7], "          CHANNEL SEGMENT NO:    1");
    EXPECT_EQ(rows[8], "         1       5.50      1.00     101.50      2.00");
    EXPECT_EQ(rows[10], "          CHANNEL SEGMENT NO:    2");
    EXPECT_EQ(rows[11], "         3       7.25      1.00     101.50      2.00");  // reversed: no sign
    // Each element takes two scratch records, its report row split after the discharge time, with
    // no header or segment lines between them.
    EXPECT_EQ(rig.lines("CHMAX2.TMP"),
              (std::vector<std::string>{"         1       5.50      1.00", "     101.50      2.00",
                                        "         3       7.25      1.00", "     101.50      2.00"}));
    // The key is indexed by channel element, not by grid cell: element 2 lies in cell 3 and has
    // the 3.0 set in CHAN_MAX_VELOCITY.
    EXPECT_DOUBLE_EQ(ctx.chan_velocity_key(2), 3.0);
}

}  // namespace
}  // namespace rivula::testing
