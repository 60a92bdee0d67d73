// The outflow hydrograph report "OUTNQ.OUT" and its slot counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outflow_fixture.h"

namespace rivula::testing {
namespace {

std::string max_line(int cell, double q, double t) {
    char buf[128];
    std::snprintf(buf, sizeof buf, " THE MAX Q AT OUTFLOW ELEMENT:%9d  IS: %10.2f CFS AT TIME: %8.2f", cell, q, t);
    return buf;
}

std::string row(double t, double q) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "           %10.2f      %12.2f", t, q);
    return buf;
}

TEST(OutflowReport, SlotCounts) {
    // 24 hours at 0.1 hours: 241 slots, 240 filled.
    EXPECT_EQ(outflow::outflow_slot_count(24.0, 0.1, 24.0, false), 241);
    EXPECT_EQ(outflow::outflow_filled_count(24.0, 0.1), 240);
    // A run ended early takes TIME, not the recorded end time.
    EXPECT_EQ(outflow::outflow_slot_count(24.0, 0.1, 10.05, true), 101);
    EXPECT_EQ(outflow::outflow_filled_count(10.05, 0.1), 100);
    // No interval: no slot.
    EXPECT_EQ(outflow::outflow_slot_count(24.0, 0.0, 24.0, false), 0);
    EXPECT_EQ(outflow::outflow_filled_count(24.0, 0.0), 0);
}

TEST(OutflowReport, MaximumLinesThenTheHydrographOfEveryNodeThatCarriedFlow) {
    OutflowRig rig(3, 3, 10.0f);
    // Node 5 carries flow; node 6 a maximum below 0.01.
    rig.scratch_files({{5, {0.0, 2.5, 1.0}}, {6, {0.0, 0.004, 0.0}}}, 0.5, 1.5);
    rig.run();
    EXPECT_EQ(text_lines(rig.dir.read("OUTNQ.OUT")),
              (std::vector<std::string>{max_line(5, 2.5, 1.0), max_line(6, 0.0, 1.0), "",
                                        "     ELEMENT     TIME (HRS)     DISCHARGE (CFS)",
                                        "           5     0.00              0.00", row(0.5, 0.0), row(1.0, 2.5),
                                        row(1.5, 1.0)}));
}

TEST(OutflowReport, ARunShorterThanOneIntervalHasHeadingsOnly) {
    OutflowRig rig(3, 3, 10.0f);
    rig.m->units.UNITS_SWITCH = 1;
    rig.scratch_files({{5, {}}}, 0.5, 0.25);
    // The maximum of a node that carried flow within the first interval.
    rig.m->files.file(outflow::OUTNQMAX_TMP_UNIT)->rewind();
    rig.m->files.file(outflow::OUTNQMAX_TMP_UNIT)->write("             5         3.00      0.20\n");
    rig.run();
    EXPECT_EQ(text_lines(rig.dir.read("OUTNQ.OUT")),
              (std::vector<std::string>{" THE MAX Q AT OUTFLOW ELEMENT:        5  IS:       3.00 CMS AT TIME:     0.20",
                                        "", "     ELEMENT     TIME (HRS)     DISCHARGE (CMS)"}));
}

TEST(OutflowReport, SedimentRunsCarryTheConcentration) {
    OutflowRig rig(3, 3, 10.0f);
    rig.m->control.ISED = 1;
    NodeSeries n{4, {1.0, 2.0}, {0.1, 0.25}};
    rig.scratch_files({n}, 1.0, 2.0, true);
    rig.run();
    const std::vector<std::string> lines = text_lines(rig.dir.read("OUTNQ.OUT"));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], "     ELEMENT     TIME (HRS)     DISCHARGE (CFS)     CONC. BY VOL.");
    EXPECT_EQ(lines[3], "           4     0.00              0.00                 0.000");
    EXPECT_EQ(lines[5], row(2.0, 2.0) + "                 0.250");
}

TEST(OutflowReport, AnUnreadableRecordEndsTheHydrographsWithANote) {
    OutflowRig rig(3, 3, 10.0f);
    rig.scratch_files({{5, {1.0, 2.0, 3.0}}}, 0.5, 1.5);
    // The second interval's record is damaged.
    records::RecordFile* tmp = rig.m->files.file(outflow::OUTNQ_TMP_UNIT);
    tmp->rewind();
    std::string line;
    tmp->read_line(line);
    tmp->read_line(line);
    tmp->write("        *******             1.00        2.00\n");
    rig.run();
    const std::vector<std::string> lines = text_lines(rig.dir.read("OUTNQ.OUT"));
    // The maximum, the heading (2 lines) and interval 1; the node's element comes from
    // its latest record, the damaged one, so the first row is not written.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], row(0.5, 1.0));
    EXPECT_NE(rig.dir.read("ERROR.CHK").find("OUTNQ.TMP: A RECORD CANNOT BE READ"), std::string::npos);
}

}  // namespace
}  // namespace rivula::testing
