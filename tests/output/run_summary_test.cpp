// The run summary: the bands of its ratings, the dialog's rows and the lines
// of "SUMMARY.OUT".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_of_run_fixture.h"
#include "output/run_summary.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::testing {
namespace {

using output::summary_rating;

// The first argument picks the rating, the second is the value to be rated, and the third chooses
// metric limits and wording. The status goes to the dialog and the line to the file, as separate
// texts. In the line the status starts after 50 characters and the action after 100: 29 + 21, then
// 12 + 38.
TEST(RunSummary, VolumeConservationBands) {
    const auto satisfactory = summary_rating(1, 0.00005, false);
    EXPECT_TRUE(satisfactory.ticked);
    EXPECT_EQ(satisfactory.status, "Satifactory");
    EXPECT_EQ(satisfactory.line, "  Overall volume conservation" + std::string(21, ' ') + "Satisfactory" +
                                     std::string(38, ' ') + "No action necessary");
    const auto major = summary_rating(1, 0.5, false);
    EXPECT_FALSE(major.ticked);
    EXPECT_EQ(major.status, "Major volume conservation problems");
    EXPECT_NE(major.line.find("Major volume conservation error"), std::string::npos);
    // A value equal to a band's bound (the single-precision constant) belongs to that band.
    EXPECT_EQ(summary_rating(1, static_cast<double>(0.001f), false).status, "Marginally OK");
    // As a double, 0.001f is about 0.00100000005, so 0.001000001 lies just above the bound and
    // falls into the next band.
    EXPECT_EQ(summary_rating(1, 0.001000001, false).status, "Can be improved");
}

TEST(RunSummary, VelocityAndTimeStepBands) {
    EXPECT_EQ(summary_rating(4, 25.0, false).status, "Review maximum velocities > 20 fps");
    EXPECT_EQ(summary_rating(4, 0.0, true).status, "Reasonable maximum velocity");
    // The metric limit is also a single-precision constant: 3.3f is slightly below 3.3 as a
    // double, and the equal value still rates as reasonable, while 3.31 does not.
    EXPECT_EQ(summary_rating(4, static_cast<double>(3.3f), true).status, "Reasonable maximum velocity");
    EXPECT_EQ(summary_rating(4, 3.31, true).status, "Maximum velocities may be high > 3.3 mps");
    EXPECT_EQ(summary_rating(5, 31.0, false).status, "Extreme maximum velocities > 30 fps ");
    EXPECT_EQ(summary_rating(3, 0.0, false).status, "Good");
    EXPECT_EQ(summary_rating(3, 10.0, false).status, "Satifactory");
    EXPECT_EQ(summary_rating(6, 0.0, false).line, "  Variation in n-values" + std::string(27, ' ') +
                                                      "Reasonable n-value adjustment" + std::string(21, ' ') +
                                                      "No action necessary");
}

TEST(RunSummary, DialogRowsAndSummaryLinesWithoutChannels) {
    ReportRig rig(2, 1);
    Model& m = *rig.m;
    m.driver.VOLUME_ERROR_PERCENT = 0.00005;
    m.report.SLOWEST_NODE_RATIO = 10.0f;
    m.report.FP_VELOCITY_SEEN = 1;
    m.driver.COMPUTER_RUN_TIME = 0.25f;
    // The ranked list as the report left it: four header records and the fastest cell.
    m.files.file(118)->write("  TOP 1000\n\n     NODE\n      (FPS)\n        2       25.00         1.00         3.000\n");
    // SUMMARYBOX takes the fastest velocity from the first data row of this list, not from a model
    // table, so the list must be written before the summary. The 25.00 in it leads to the status
    // for more than 20 fps.
    ui::ScriptedUi ui;
    ui.set_current_dir("/projects/valley");
    output::SUMMARYBOX(m, ui);

    ASSERT_EQ(ui.dialogs().size(), 1u);
    const ui::DialogRequest& d = ui.dialogs()[0].request;
    EXPECT_EQ(d.number, 123);
    EXPECT_EQ(d.title, "/projects/valley");
    // Each row holds the name, the tick as "1" or "0", the status and the action. Row positions do
    // not follow the rating numbers: rating 4 stands in row 2 and rating 6 in row 3.
    ASSERT_EQ(d.grid.size(), 4u);
    EXPECT_EQ(d.grid[0], (std::vector<std::string>{"Overall volume conservation", "1", "Satifactory",
                                                   "No action necessary"}));
    EXPECT_EQ(d.grid[1][0], "Timestep decreases - numerical stability");
    EXPECT_EQ(d.grid[1][2], "Satifactory");
    EXPECT_EQ(d.grid[2], (std::vector<std::string>{"Maximum floodplain velocities", "0",
                                                   "Review maximum velocities > 20 fps",
                                                   "Review maximum velocity plots and VELTIMEFP.OUT"}));
    EXPECT_EQ(d.grid[3][0], "Variation in n-values");
    ASSERT_EQ(d.fields.size(), 1u);
    // The run time of 0.25 is shown in nine places with five decimals.
    EXPECT_EQ(d.fields[0].value, "  0.25000");

    const std::vector<std::string> lines = rig.lines("SUMMARY.OUT");
    // Four heading lines come before the four ratings, which keep the order of the dialog: volume
    // at index 4, floodplain velocity at index 6.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], std::string(12, ' ') + "SIMULATION SUMMARY" + std::string(30, ' ') + "STATUS" +
                            std::string(40, ' ') + "ACTION");
    EXPECT_EQ(lines[4].substr(0, 29), "  Overall volume conservation");
    EXPECT_NE(lines[6].find("Review maximum velocities > 20 fps"), std::string::npos);
}

TEST(RunSummary, NoFastCellReadsNothingAndRatesReasonable) {
    ReportRig rig(2, 1);
    Model& m = *rig.m;
    m.report.FP_VELOCITY_SEEN = 0;
    // The list again names a cell at 25.00, which would rate as above 20 fps if it were read. The
    // status stays "Reasonable" because FP_VELOCITY_SEEN is 0, so the flag decides and not the
    // content of the file.
    m.files.file(118)->write("  TOP 1000\n\n     NODE\n      (FPS)\n        2       25.00\n");
    ui::ScriptedUi ui;
    output::SUMMARYBOX(m, ui);
    ASSERT_EQ(ui.dialogs().size(), 1u);
    EXPECT_EQ(ui.dialogs()[0].request.grid[2][2], "Reasonable");
}

}  // namespace
}  // namespace rivula::testing
