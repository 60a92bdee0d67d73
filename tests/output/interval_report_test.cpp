// The interval sequence on models built in code: the summary and surface-area
// lines, the text panel, the "BASE.OUT" blocks selected by NOPRTFP, the
// "OUTNQ.TMP" records, the pre-processor's snapshot and stop request, the
// restart snapshot and the roughness check.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "output/interval_report.h"
#include "output_fixture.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::testing {
namespace {

using output::IntervalEnd;
using records::OpenMode;

// A 3 x 3 model with its interval report files open in a scratch folder.
struct IntervalRun {
    // Declared before the model so that it is destroyed after it: the model's unit table holds
    // files open in this folder.
    ProjectDir dir;
    std::unique_ptr<Model> m = output_model(3, 3);
    ui::ScriptedUi ui;

    // Sets up the moment an interval ends. Each test then changes only the switches and values it
    // is about, before calling report().
    IntervalRun() {
        m->files = records::UnitTable(dir.path());
        for (const auto& [unit, name] : {std::pair{2, "BASE.OUT"}, std::pair{11, "SUMMARY.OUT"},
                                         std::pair{12, "OUTNQ.TMP"}, std::pair{55, "SURFAREA.OUT"}}) {
            EXPECT_TRUE(m->files.open(unit, name, OpenMode::replace).ok());
        }
        m->input.check.set_echo(nullptr);
        EXPECT_TRUE(m->input.check.open(dir.path()).ok());
        m->control.LGPLOT = 1;
        m->control.NOPRTC = 2;  // no channels
        // The clock stands slightly past the nominal end at 0.5, as it does when the last step
        // overshoots. Printed to two decimals the two values differ, 0.51 against 0.50, so an
        // expected line shows which one was used.
        m->clock.TIME = 0.5063;
        m->clock.NEXT_OUTPUT_TIME = 0.5;
        auto& d = m->driver;
        // Three steps adding up to 30 seconds give the mean step of 10 that the expected lines
        // contain.
        d.INTERVAL_STEP_COUNT = 3;
        d.INTERVAL_DT_SUM = 30.0;
        d.INTERVAL_DT_MIN = 2.0;
        d.INTERVAL_DT_MAX = 30.0;
        d.TOTAL_STEP_COUNT = 1234;
        d.VOLUME_ERROR = -0.012345;
        // A fraction, not a percentage: the reports print it times 100, so 0.0001234 appears as
        // 0.012340.
        d.VOLUME_ERROR_FRACTION = 0.0001234;
    }

    // Replaces the whole outflow node list. The concentrations may be left out, which leaves their
    // array empty; only the test that switches MUD on passes them.
    void outflow_nodes(std::vector<int> cells, std::vector<double> q, std::vector<double> conc = {}) {
        auto& out = m->outflow;
        out.OUTFLOW_NODE_COUNT = static_cast<int>(cells.size());
        // The arrays are sized first because the copies below write through begin() and do not
        // grow them.
        out.OUTFLOW_NODE_CELL.assign(cells.size());
        out.OUTFLOW_NODE_Q.assign(q.size());
        out.OUTFLOW_NODE_CONC.assign(conc.size());
        std::copy(cells.begin(), cells.end(), out.OUTFLOW_NODE_CELL.begin());
        std::copy(q.begin(), q.end(), out.OUTFLOW_NODE_Q.begin());
        std::copy(conc.begin(), conc.end(), out.OUTFLOW_NODE_CONC.begin());
    }

    IntervalEnd report() { return output::interval_report(*m, ui); }

    // The unit is closed before reading so that buffered lines reach the disk. Call it after
    // report(), and once per unit, since nothing reopens the unit here.
    std::vector<std::string> file(int unit, const char* name) {
        m->files.close(unit);
        return lines_of(dir.read(name));
    }
};

TEST(IntervalReport, SummaryLineWithTheMeanStep) {
    IntervalRun r;
    r.m->clock.TIME = 0.5;
    EXPECT_EQ(r.report(), IntervalEnd::go_on);
    // ( 2X F9.3 14X F8.3 9X F14.6 6X F10.6 ): time, mean step 30 / 3, error, 100 x fraction
    const std::vector<std::string> expected = {blanks(6) + "0.500" + blanks(16) + "10.000" + blanks(14) + "-0.012345" +
                                               blanks(8) + "0.012340"};
    EXPECT_EQ(r.file(11, "SUMMARY.OUT"), expected);
    // The report overwrites the sum with the mean, 30 / 3, so afterwards this field no longer
    // holds the sum of the steps.
    EXPECT_EQ(r.m->driver.INTERVAL_DT_SUM, 10.0);
    EXPECT_DOUBLE_EQ(r.m->driver.VOLUME_ERROR_PERCENT, 0.01234);
}

TEST(IntervalReport, SurfaceAreaLineInAcresOrSquareMetres) {
    for (const int units : {0, 1}) {
        IntervalRun r;
        r.m->units = make_unit_system(units);
        r.m->clock.TIME = 0.5;
        // The channel area comes before the floodplain area in the line. At 43,560 square feet per
        // acre the values print as 1.00, 2.00 and 3.00; with units switch 1 the same numbers are
        // printed undivided.
        r.m->balance.FP_INUNDATED_AREA = 87120.0f;  // 2 acres
        r.m->balance.CHAN_INUNDATED_AREA = 43560.0f;
        r.m->driver.MAX_INUNDATED_AREA = 130680.0;
        r.report();
        // ( 1X F10.2 2X F20.2 2X F20.2 2X F20.2 )
        const std::vector<std::string> expected = {
            units == 0 ? blanks(7) + "0.50" + blanks(18) + "1.00" + blanks(18) + "2.00" + blanks(18) + "3.00"
                       : blanks(7) + "0.50" + blanks(14) + "43560.00" + blanks(14) + "87120.00" + blanks(13) +
                             "130680.00"};
        EXPECT_EQ(r.file(55, "SURFAREA.OUT"), expected) << units;
    }
}

TEST(IntervalReport, TextPanelRowsRunDownAndStartAgainAfterTheLast) {
    IntervalRun r;
    r.m->control.LGPLOT = 0;
    r.m->clock.TIME = 0.5;
    r.report();
    ASSERT_EQ(r.ui.text_lines().size(), 1u);
    // under the panel's columns: time, mean step, error, percent
    EXPECT_EQ(r.ui.text_lines()[0],
              blanks(8) + "0.500" + blanks(20) + "10.000" + blanks(14) + "-0.012345" + blanks(4) + "0.012340");

    // Back to the top row, because the report above has already used one. Rows are 24 apart, so
    // row k stands at 975 - 24 (k - 1).
    r.m->driver.TEXT_PANEL_ROW_Y = 975.0f;
    std::vector<float> heights;
    for (int k = 1; k <= 41; ++k) {
        heights.push_back(output::text_panel_row(*r.m, r.ui));
        if (k == 39) {
            EXPECT_EQ(r.ui.text_panel_clears(), 0);
        }
        if (k == 40) {
            // The panel is cleared within the 40th call, not at the start of the 41st.
            EXPECT_EQ(r.ui.text_panel_clears(), 1);
        }
    }
    EXPECT_EQ(heights[0], 975.0f);
    // 975 - 24 x 38 = 63; the next row, at 39, is the last before the wrap to the top.
    EXPECT_EQ(heights[38], 63.0f);
    EXPECT_EQ(heights[39], 39.0f);
    EXPECT_EQ(heights[40], 975.0f);
    EXPECT_EQ(r.ui.text_panel_clears(), 1);
    // The field holds the height of the next row, not of the last one written: the 41st call
    // returned 975 and moved it on by 24.
    EXPECT_EQ(r.m->driver.TEXT_PANEL_ROW_Y, 951.0f);
}

TEST(IntervalReport, NoTextPanelRowOutsideDisplayModeZero) {
    for (const int lgplot : {-1, 1, 2, 3, 9}) {
        IntervalRun r;
        r.m->control.LGPLOT = lgplot;
        r.report();
        EXPECT_TRUE(r.ui.text_lines().empty()) << lgplot;
        // The height is still at its starting value, so a report in these modes does not use up a
        // row unseen.
        EXPECT_EQ(r.m->driver.TEXT_PANEL_ROW_Y, 975.0f) << lgplot;
    }
}

// One value of NOPRTFP and the blocks expected in "BASE.OUT" for it.
struct BaseCase {
    int noprtfp;
    bool outflow_block;
    bool dashes;
};

class BaseOutBlocks : public ::testing::TestWithParam<BaseCase> {};

TEST_P(BaseOutBlocks, NoprtfpSelectsTheBlocks) {
    const BaseCase& c = GetParam();
    IntervalRun r;
    r.m->control.NOPRTFP = c.noprtfp;
    r.outflow_nodes({7, 9}, {12.346, 0.5});
    r.report();
    std::vector<std::string> expected;
    if (c.outflow_block) {
        expected = {"", blanks(5) + "DISCHARGE FROM OUTFLOW GRID ELEMENTS:", blanks(10) + "NODE   OUTFLOW RATE(CFS)",
                    blanks(14) + "7" + blanks(11) + "12.35", blanks(14) + "9" + blanks(12) + "0.50"};
    }
    // The line of dashes has its own condition: value 1 drops the outflow block but keeps the
    // dashes, and value 2 leaves the file empty.
    if (c.dashes) expected.push_back(std::string(130, '-'));
    EXPECT_EQ(r.file(2, "BASE.OUT"), expected);
    // the scratch records are written whatever NOPRTFP is
    EXPECT_EQ(r.file(12, "OUTNQ.TMP").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Noprtfp, BaseOutBlocks,
                         ::testing::Values(BaseCase{0, true, true}, BaseCase{1, false, true}, BaseCase{2, false, false},
                                           BaseCase{3, true, true}));

TEST(IntervalReport, BaseOutIntervalReportWithChannelSwitchOn) {
    IntervalRun r;
    r.m->control.ICHANNEL = 1;  // channels on, none in this interval's counts
    // Undoes the constructor's 2, so the channel block is written. With no channel nodes to list,
    // its headings are followed directly by the timestep line.
    r.m->control.NOPRTC = 0;
    r.m->units = make_unit_system(1);
    r.outflow_nodes({4}, {3.0});
    r.report();
    const std::string equals(130, '=');
    const std::string dashes(130, '-');
    const std::vector<std::string> expected = {
        "",
        equals,
        "",
        "",
        blanks(5) + "MODEL TIME =    0.51  HOURS    TOTAL TIMESTEP NUMBER = " + blanks(5) + "1234.",
        "",
        blanks(5) + "DISCHARGE FROM OUTFLOW GRID ELEMENTS:",
        blanks(10) + "NODE   OUTFLOW RATE(CMS)",
        blanks(14) + "4" + blanks(12) + "3.00",
        dashes,
        "",
        blanks(17) + "***CHANNEL RESULTS***",
        dashes,
        blanks(10) + "AVERAGE HYDRAULIC CONDITIONS FOR THE OUTPUT INTERVAL",
        blanks(5) + "NODE   ELEVATION    DEPTH   VELOCITY OUT   DISCHARGE OUT",
        "",
        "",
        blanks(5) + "MIN. TIMESTEP(SEC.) =   2.00    MAX. TIMESTEP(SEC.) =  30.00    MEAN TIMESTEP(SEC.) =  10.00",
        "",
    };
    // The model time here is the clock's 0.5063 rounded to 0.51, and the mean step is 30 / 3,
    // printed beside the interval's own minimum and maximum.
    EXPECT_EQ(r.file(2, "BASE.OUT"), expected);
}

TEST(IntervalReport, OutflowRecordsCarryTheNominalIntervalEnd) {
    {
        IntervalRun r;
        // A six-digit cell number still fits the seven columns, and a discharge that rounds to
        // 0.00 still gets its record.
        r.outflow_nodes({7, 123456}, {12.346, 0.004});
        r.report();
        // ( 8X I7 5X 2F12.2 ): NEXT_OUTPUT_TIME 0.50, not TIME 0.5063
        const std::vector<std::string> expected = {blanks(14) + "7" + blanks(13) + "0.50" + blanks(7) + "12.35",
                                                   blanks(9) + "123456" + blanks(13) + "0.50" + blanks(8) + "0.00"};
        EXPECT_EQ(r.file(12, "OUTNQ.TMP"), expected);
    }
    {
        IntervalRun r;
        // The switch adds a fourth value to each record; 0.4567 is rounded to 0.457.
        r.m->control.MUD = 1;
        r.outflow_nodes({7}, {12.346}, {0.4567});
        r.report();
        // ( 8X I7 5X 2F12.2 F10.3 ): with the concentration
        const std::vector<std::string> expected = {blanks(14) + "7" + blanks(13) + "0.50" + blanks(7) + "12.35" +
                                                   blanks(5) + "0.457"};
        EXPECT_EQ(r.file(12, "OUTNQ.TMP"), expected);
    }
}

TEST(IntervalReport, TheRestartSnapshotFollowsIbackup) {
    for (const int ibackup : {0, 1}) {
        IntervalRun r;
        r.m->control.IBACKUP = ibackup;
        EXPECT_EQ(r.report(), IntervalEnd::go_on);
        EXPECT_EQ(r.dir.exists("SNAPSHOTSET.OUT"), ibackup == 1) << ibackup;
        EXPECT_EQ(r.dir.exists("FPLAINBINARY.OUT"), ibackup == 1) << ibackup;
        EXPECT_EQ(r.m->driver.END, LoopEnd::none);
    }
}

TEST(IntervalReport, APreprocessorRunWritesTheDepthSnapshotAndMayStopBeforeTheRestartSnapshot) {
    for (const bool stop : {false, true}) {
        IntervalRun r;
        r.m->control.IBACKUP = 1;
        r.m->driver.QOXRUN = 1;
        // Filled with a non-zero value so that the check below can tell that the report cleared
        // it, with or without a stop.
        r.m->floodplain.OVR_INFLOW_STEP_VOLUME.fill(5.0);
        // The request has to be in the folder before report() runs, since the sequence looks for
        // it during the call.
        if (stop) r.dir.write("QOXRUN.END", "2\n");
        EXPECT_EQ(r.report(), stop ? IntervalEnd::preprocessor_stop : IntervalEnd::go_on);
        EXPECT_EQ(r.m->driver.END, stop ? LoopEnd::preprocessor_stop : LoopEnd::none);
        EXPECT_EQ(r.m->floodplain.OVR_INFLOW_STEP_VOLUME(5), 0.0);
        // Closes the depth snapshot along with the other units, so that the text read back is
        // complete.
        r.m->files.close_all();
        // The time line and one line per cell of the 3 x 3 grid.
        EXPECT_EQ(lines_of(r.dir.read("QOXRUN.0001")).size(), 10u) << stop;
        // IBACKUP is on in both passes, so the missing restart snapshot is due to the stop alone.
        EXPECT_EQ(r.dir.exists("SNAPSHOTSET.OUT"), !stop) << stop;
    }
}

TEST(IntervalReport, CellWithoutRoughnessEndsTheRun) {
    IntervalRun r;
    r.m->control.IBACKUP = 1;
    // Exactly zero already counts as missing roughness. Cell 7 is bad as well, yet the expected
    // message names only cell 4, the first one found.
    r.m->floodplain.OVR_MANNING_N(4) = 0.0;
    r.m->floodplain.OVR_MANNING_N(7) = -0.1;
    EXPECT_EQ(r.report(), IntervalEnd::roughness_error);
    EXPECT_EQ(r.m->input.INPUT_STATUS, INPUT_FATAL);
    // The failure is reported in three places that have to agree: the returned value, the input
    // status and the loop's end state.
    EXPECT_EQ(r.m->driver.END, LoopEnd::data_error);
    EXPECT_EQ(r.m->input.check.CURRENT_DATA_FILE, "FPLAIN.DAT");
    // no restart snapshot of this interval
    EXPECT_FALSE(r.dir.exists("SNAPSHOTSET.OUT"));
    ASSERT_EQ(r.ui.dialogs().size(), 1u);
    EXPECT_EQ(r.ui.dialogs()[0].request.number, 102);
    EXPECT_EQ(r.ui.dialogs()[0].request.mode, ui::DialogMode::modeless);
    // The dialog is modeless and does not hold up the run by itself; a single wait of two seconds
    // is requested as well.
    EXPECT_EQ(r.ui.waits(), std::vector<std::chrono::milliseconds>{std::chrono::seconds(2)});
    r.m->input.check.close();
    const std::vector<std::string> lines = lines_of(r.dir.read("ERROR.CHK"));
    // An assertion that stops the test, because stepping back four lines from the end of a shorter
    // list would be undefined.
    ASSERT_GE(lines.size(), 4u);
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    const std::vector<std::string> expected = {
        "", "", "  N-VALUES ARE LESS THAN OR EQUAL TO 0.000 IN FPLAIN.DAT",
        "  FIRST GRID ELEMENT WITH SUCH AN N-VALUE: " + blanks(8) + "4   N-VALUE: " + blanks(4) + "0.0000"};
    EXPECT_EQ(tail, expected);
}

TEST(IntervalReport, CellWithoutRoughnessPassesWithChannels) {
    IntervalRun r;
    // The only switch that differs from the failing test above. The same zero in cell 4 is then
    // accepted and the sequence runs to its end.
    r.m->control.ICHANNEL = 1;
    r.m->control.IBACKUP = 1;
    r.m->floodplain.OVR_MANNING_N(4) = 0.0;
    EXPECT_EQ(r.report(), IntervalEnd::go_on);
    EXPECT_EQ(r.m->input.INPUT_STATUS, 0);
    EXPECT_TRUE(r.ui.dialogs().empty());
    // The sequence went on to the restart snapshot, written with channels on.
    EXPECT_EQ(r.m->results.SNAPSHOT_WARNED, 0);
    EXPECT_EQ(r.m->results.SNAPSHOT_NUMBER, 1);
}

}  // namespace
}  // namespace rivula::testing
