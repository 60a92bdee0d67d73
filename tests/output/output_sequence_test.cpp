// The end-of-run sequence: which writers of other subsystems it calls for the
// components a project has, the display-mode-2 dialog, and one run only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_of_run_fixture.h"
#include "output/output_sequence.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::testing {
namespace {

// Runs the whole end-of-run sequence on small models and checks which component writers it calls,
// what it shows on the scripted screen and what it leaves in the report files. The recorder
// overrides the writers so that each only appends its name; the order of the names is the order of
// the calls, and nothing is written by the writers themselves. The tests set switches and volumes
// in the model, call OUTPUT, then compare the names, the dialogs and the files read back through
// the rig. The last test uses the plain base class instead.
class RecordingParts : public output::EndOfRunParts {
public:
    std::vector<std::string> calls;
    void DEPPLT(Model&) override { calls.push_back("DEPPLT"); }
    void OUTNQ(Model&) override { calls.push_back("OUTNQ"); }
    void levee_reports(Model&) override { calls.push_back("levee"); }
    void WRTOCHAN(Model&) override { calls.push_back("WRTOCHAN"); }
    void HYCHAN(Model&) override { calls.push_back("HYCHAN"); }
    void CROSSQ(Model&) override { calls.push_back("CROSSQ"); }
    void HYCROSS(Model&) override { calls.push_back("HYCROSS"); }
    void SWMMOUT(Model&) override { calls.push_back("SWMMOUT"); }
    void WRTOSTRT(Model&) override { calls.push_back("WRTOSTRT"); }
};

TEST(EndOfRunSequence, AFloodplainRunCallsNoComponentWriter) {
    ReportRig rig(3, 2);
    ui::ScriptedUi ui;
    RecordingParts parts;
    output::OUTPUT(*rig.m, ui, parts);
    EXPECT_TRUE(parts.calls.empty());
    EXPECT_TRUE(ui.dialogs().empty());
    // The closing separators end both report files.
    const std::string equals(130, '=');
    EXPECT_EQ(rig.lines("SUMMARY.OUT").back(), equals);
    EXPECT_EQ(rig.lines("BASE.OUT").back(), equals);
}

TEST(EndOfRunSequence, OutflowReportOnlyWithOutflowVolume) {
    for (const double volume : {0.0, 4356.0}) {
        ReportRig rig(3, 2);
        Model& m = *rig.m;
        m.outflow.OUTFLOW_NODE_COUNT = 1;
        m.outflow.OUTFLOW_NODE_CELL.assign(1, 6);
        m.outflow.MAX_OUTFLOW_Q.assign(1, 0.0f);
        m.outflow.MAX_OUTFLOW_Q_TIME.assign(1, 0.0);
        // A volume of 4356 divided by 43560 is 0.1, which survives printing with three decimals,
        // so the value read back can be compared exactly.
        m.driver.OUTFLOW_FP_VOL = volume;
        ui::ScriptedUi ui;
        RecordingParts parts;
        output::OUTPUT(m, ui, parts);
        EXPECT_EQ(parts.calls, volume > 0.0 ? std::vector<std::string>{"OUTNQ"} : std::vector<std::string>{});
        // The outflow line is there in both cases (0.000 without volume).
        EXPECT_EQ(value_after(rig.text("SUMMARY.OUT"), "FLOODPLAIN OUTFLOW HYDROGRAPH", 58, 72), volume / 43560.0);
        // The peak row is expected on both passes: unlike OUTNQ, this file does not depend on the
        // volume. Cell 6 is the last of the 3 x 2 grid.
        EXPECT_EQ(rig.lines("OUTNQMAX.TMP"), (std::vector<std::string>{"             6         0.00      0.00"}));
    }
}

TEST(EndOfRunSequence, DisplayModeTwoDrawsTheMaximaAndShowsThePleaseWaitDialog) {
    for (const int qoxrun : {0, 1}) {
        ReportRig rig(2, 2);
        Model& m = *rig.m;
        m.control.LGPLOT = 2;
        m.driver.QOXRUN = qoxrun;
        ui::ScriptedUi ui;
        RecordingParts parts;
        output::OUTPUT(m, ui, parts);
        EXPECT_EQ(m.driver.DISPLAY_MAX_MODE, 1);
        EXPECT_EQ(ui.menu_item_enabled(ui::MENU_PAUSE), std::optional<bool>(false));
        EXPECT_EQ(ui.menu_item_enabled(ui::MENU_EXIT), std::optional<bool>(true));
        // QOXRUN decides only about the plot and the dialog here; the display mode and the two
        // menu items checked above come out the same for 0 and 1.
        if (qoxrun == 0) {
            EXPECT_EQ(parts.calls, std::vector<std::string>{"DEPPLT"});
            ASSERT_EQ(ui.dialogs().size(), 1u);
            EXPECT_EQ(ui.dialogs()[0].request.number, 115);
            EXPECT_EQ(ui.dialogs()[0].request.lines,
                      std::vector<std::string>{"Please wait while the output data is written to file!"});
            EXPECT_EQ(ui.closed_dialogs().back(), 115);
        } else {
            EXPECT_TRUE(parts.calls.empty());
            EXPECT_TRUE(ui.dialogs().empty());
        }
    }
}

TEST(EndOfRunSequence, RunsOnceAndLeavesTheSummaryValues) {
    ReportRig rig(2, 1);
    Model& m = *rig.m;
    // One cell with an outflow velocity is enough to set FP_VELOCITY_SEEN, which the summary reads
    // later.
    m.floodplain.OVR_OUTFLOW_VELOCITY(2) = 0.5;
    ui::ScriptedUi ui;
    output::EndOfRunParts parts;
    output::OUTPUT(m, ui, parts);
    EXPECT_EQ(m.report.FP_VELOCITY_SEEN, 1);
    const std::string first = rig.text("SUMMARY.OUT");
    // The second call gets the same model, so a sequence that ran again and appended its lines
    // would make the text differ from the first.
    output::OUTPUT(m, ui, parts);
    EXPECT_EQ(rig.text("SUMMARY.OUT"), first);
}

}  // namespace
}  // namespace rivula::testing
