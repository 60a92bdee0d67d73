// "TIME.OUT", the revised roughness files and the evacuation reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "end_of_run_fixture.h"
#include "output/time_out.h"

namespace rivula::testing {
namespace {

using output::EndOfRunContext;
using output::EndOfRunParts;

// A row of the list with both failure counts. snprintf cuts the text at 63 characters, so a wider
// layout needs a larger buffer.
std::string row3(int e, int depth_fails, int courant_fails) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "     %9d             %10d               %10d", e, depth_fails, courant_fails);
    return buf;
}

// The row form without the depth failures, expected when the depth change tolerance is zero and as
// a second row for a very small one.
std::string row2(int e, int courant_fails) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "     %9d            %10d", e, courant_fails);
    return buf;
}

// The rows of the floodplain node list: between its title and the next empty line.
std::vector<std::string> floodplain_rows(const std::vector<std::string>& lines) {
    std::vector<std::string> rows;
    // Set once the title has been seen; lines before it are passed over. Without a title the
    // result is empty.
    bool in = false;
    for (const std::string& line : lines) {
        if (line.find("FLOODPLAIN NODES") != std::string::npos) {
            in = true;
            continue;
        }
        // Empty lines directly under the title are skipped because no row has been collected yet.
        // Only an empty line after at least one row ends the list.
        if (in && line.empty() && !rows.empty()) break;
        if (in && !line.empty()) rows.push_back(line);
    }
    return rows;
}

struct TimeRig : ReportRig {
    // The parts and the context are members, so a test can prepare them itself and change the
    // context before it calls a report.
    EndOfRunParts parts;
    EndOfRunContext ctx;
    TimeRig(int cols, int rows) : ReportRig(cols, rows) {
        m->floodplain.OVR_DEPTH_FAIL_COUNT.assign(static_cast<std::size_t>(cols * rows), 0);
        m->floodplain.OVR_COURANT_FAIL_COUNT.assign(static_cast<std::size_t>(cols * rows), 0);
    }
    void run() {
        // The preparation must come first, since the lists take their data from the context it
        // fills.
        output::prepare_end_of_run(*m, parts, ctx);
        output::time_out_lists(*m, ctx);
    }
};

TEST(TimeOut, TheTwentyLargestCountsLargestFirstTiesInElementOrder) {
    TimeRig rig(5, 5);
    Model& m = *rig.m;
    m.control.DEPTH_CHANGE_TOL = 0.2f;
    for (int i = 1; i <= 25; ++i) {
        // Cell 5 gets 5 % 6 + 1 = 6 and cell 6 gets 1. Counts 6 down to 3 take four cells each, 16
        // in all, which leaves four places for the five cells with count 2. Cell 25 is therefore
        // cut by the tie order alone.
        m.floodplain.OVR_DT_DECREASE_COUNT(i) = static_cast<float>(i % 6 + 1);  // counts 1..6, many ties
        // The Courant count is the cell number and the depth count is 100 more, so a swapped
        // column or a count from another cell shows up in the row.
        m.floodplain.OVR_COURANT_FAIL_COUNT(i) = i;
        m.floodplain.OVR_DEPTH_FAIL_COUNT(i) = 100 + i;
    }
    rig.run();
    const std::vector<std::string> rows = floodplain_rows(rig.lines("TIME.OUT"));
    // Count 6: cells 5, 11, 17, 23; count 5: 4, 10, 16, 22; ... down to count 2: 1, 7, 13, 19, 25.
    const std::vector<int> order = {5, 11, 17, 23, 4, 10, 16, 22, 3, 9, 15, 21, 2, 8, 14, 20, 1, 7, 13, 19};
    // The size is asserted before the loop, which indexes rows by the positions of the expected
    // order.
    ASSERT_EQ(rows.size(), 20u);
    for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(rows[k], row3(order[k], 100 + order[k], order[k]));
    EXPECT_FLOAT_EQ(m.report.SLOWEST_NODE_RATIO, 0.0f);  // no count above 1000
}

TEST(TimeOut, ColumnsFollowTheDepthChangeTolerance) {
    // A tolerance between 0 and 0.0001 gives both row forms for the same cell, zero gives only the
    // short one, and 0.0001 itself only the long one.
    for (const float tol : {0.00005f, 0.0f, 0.0001f}) {
        TimeRig rig(2, 1);
        Model& m = *rig.m;
        m.control.DEPTH_CHANGE_TOL = tol;
        // Cell 1 gets no count and must not be listed.
        m.floodplain.OVR_DT_DECREASE_COUNT(2) = 3.0f;
        m.floodplain.OVR_DEPTH_FAIL_COUNT(2) = 1;
        m.floodplain.OVR_COURANT_FAIL_COUNT(2) = 2;
        rig.run();
        const std::vector<std::string> rows = floodplain_rows(rig.lines("TIME.OUT"));
        // The exact comparison works because tol is a copy of the same float literal.
        if (tol == 0.00005f) {
            EXPECT_EQ(rows, (std::vector<std::string>{row3(2, 1, 2), row2(2, 2)}));
        } else if (tol == 0.0f) {
            EXPECT_EQ(rows, (std::vector<std::string>{row2(2, 2)}));
        } else {
            EXPECT_EQ(rows, (std::vector<std::string>{row3(2, 1, 2)}));
        }
    }
}

TEST(TimeOut, RatioOfAConcentratedTopCell) {
    for (const float top : {1500.0f, 900.0f}) {
        TimeRig rig(21, 1);
        Model& m = *rig.m;
        m.floodplain.OVR_DT_DECREASE_COUNT(1) = top;
        // Nineteen cells of about 78.95 add up to 1500. With 1500 at the top the twenty listed
        // cells sum to 3000 and average 150. The row has 21 cells, and the last one is given no
        // count.
        for (int i = 2; i <= 20; ++i) m.floodplain.OVR_DT_DECREASE_COUNT(i) = (3000.0f - 1500.0f) / 19.0f;
        rig.run();
        // 1500 / (3000 / 20) = 10; with 900 at the top no ratio is taken.
        EXPECT_NEAR(m.report.SLOWEST_NODE_RATIO, top > 1000.0f ? 10.0f : 0.0f, 1.0e-3f);
    }
}

TEST(TimeOut, LastDecreasesNewestFirst) {
    TimeRig rig(3, 1);
    Model& m = *rig.m;
    DriverState& d = m.driver;
    // Three decreases as the step control records them: slots 2, 3, 4, the newest last.
    d.UNSTABLE_RING_COUNT = 4;
    // Every slot has its own element and tag, so a wrong pairing would show. Slot 4 is printed as
    // number 1, slot 3 as number 2 and slot 2 as number 3.
    d.UNSTABLE_RING_ELEMENT(2) = 7;
    d.UNSTABLE_RING_TAG(2) = "FP";
    d.UNSTABLE_RING_ELEMENT(3) = 8;
    d.UNSTABLE_RING_TAG(3) = "CH";
    d.UNSTABLE_RING_ELEMENT(4) = 9;
    d.UNSTABLE_RING_TAG(4) = "ST";
    rig.run();
    const std::vector<std::string> lines = rig.lines("TIME.OUT");
    // Guards the lines.end() - 3 below, which would be undefined with fewer than three lines.
    ASSERT_GE(lines.size(), 3u);
    // 12X I4 9X I9 2X A2
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{std::string(12, ' ') + "   1" + std::string(9, ' ') + "        9  ST",
                                        std::string(12, ' ') + "   2" + std::string(9, ' ') + "        8  CH",
                                        std::string(12, ' ') + "   3" + std::string(9, ' ') + "        7  FP"}));
}

TEST(TimeOut, RevisedRoughnessFilesOnlyWhenACellWasCounted) {
    for (const int counted : {0, 1}) {
        TimeRig rig(2, 1);
        Model& m = *rig.m;
        m.files.open(108, "FPLAIN.RGH", records::OpenMode::unknown);
        m.files.open(309, "MANNINGS_N.RGH", records::OpenMode::unknown);
        // With both files gone, a file found at the end must have been written by the report
        // itself.
        std::filesystem::remove(rig.dir.file("FPLAIN.RGH"));  // as the reader deletes them
        std::filesystem::remove(rig.dir.file("MANNINGS_N.RGH"));
        m.floodplain.OVR_N_MAX_VALUE(2) = 0.055;
        // This neighbour is expected in the third column of the "FPLAIN.RGH" row, after the
        // element number and the empty first direction.
        m.grid.NEIGHBOR(1, 2) = 2;
        m.grid.CELL_ELEV_INPUT(1) = 99.5;
        output::prepare_end_of_run(m, rig.parts, rig.ctx);
        // Replaces the prepared count, so the count alone decides whether the files are written.
        // It has to be set between the two calls.
        rig.ctx.rough_cell_count = counted;
        output::time_out_lists(m, rig.ctx);
        // Closing comes before the checks, so the files are complete when they are read.
        m.files.close_all();
        EXPECT_EQ(rig.dir.exists("MANNINGS_N.RGH"), counted == 1);
        if (counted == 1) {
            EXPECT_EQ(lines_of(rig.dir.read("MANNINGS_N.RGH")),
                      (std::vector<std::string>{"        1   0.040", "        2   0.055"}));
            EXPECT_EQ(lines_of(rig.dir.read("FPLAIN.RGH"))[0],
                      "        1        0        2        0        0   0.040   99.50");
        }
    }
}

TEST(TimeOut, EvacuatedCellsAreListedAndNotedWithoutLoweringAnErrorStatus) {
    TimeRig rig(3, 1);
    Model& m = *rig.m;
    m.input.check.set_echo(nullptr);
    m.input.check.open(rig.dir.path());
    m.floodplain.EVAC_FP_SEEN = 1;
    // Only cell 2 has a count, so its row is the last line of the report.
    m.floodplain.OVR_EVAC_COUNT(2) = 4;
    output::prepare_end_of_run(m, rig.parts, rig.ctx);
    output::evacuation_reports(m, rig.ctx);
    EXPECT_EQ(m.input.INPUT_STATUS, INPUT_REVIEW_WARNINGS);
    const std::vector<std::string> lines = rig.lines("EVACUATEDFP.OUT");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "          2                4");  // 2X I9 5X I12
    // The check file is closed before "ERROR.CHK" is read back, so that the note is in it.
    m.input.check.close();
    EXPECT_NE(rig.dir.read("ERROR.CHK").find("REVIEW THE EVACUATEDFP.OUT FILE"), std::string::npos);

    // A second model starts with the fatal status. The evacuation note may raise a status to the
    // review warning, as above, but must not replace a worse one.
    TimeRig failed(2, 1);
    failed.m->input.INPUT_STATUS = INPUT_FATAL;
    failed.m->floodplain.EVAC_FP_SEEN = 1;
    output::prepare_end_of_run(*failed.m, failed.parts, failed.ctx);
    output::evacuation_reports(*failed.m, failed.ctx);
    EXPECT_EQ(failed.m->input.INPUT_STATUS, INPUT_FATAL);
}

}  // namespace
}  // namespace rivula::testing
