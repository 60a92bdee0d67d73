// A whole run of a small floodplain project through the routines of this build.
#include <gtest/gtest.h>

#include "driver/driver.h"
#include "driver_fixtures.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

TEST(FullRun, PlainFloodplainProjectRunsFromStartToEnd) {
    ProjectDir dir;
    dir.copy_fixture("driver_plain");  // 5 x 5 cells, dry, no sources; IBACKUP 2
    auto m = model_for(dir);
    DefaultHooks hooks;
    ui::ScriptedUi ui;

    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED);

    EXPECT_EQ(m->driver.END, LoopEnd::end_time);
    EXPECT_GE(m->clock.TIME, m->clock.SIMUL);
    EXPECT_EQ(m->grid.GRID_ELEMENT_COUNT, 25);
    // Display mode 0: one text-panel row for each of the two output intervals of
    // 0.05 h, and the final volume balance as the last status line.
    int rows = 0;
    for (const std::string& line : ui.text_lines()) rows += line.rfind("        0.", 0) == 0;
    EXPECT_EQ(rows, 2);
    ASSERT_EQ(ui.status_texts().size(), 1u);
    EXPECT_EQ(ui.status_texts()[0].text.find("  VOLUME CONSERVATION ERROR (ACRE-FT): "), 0u)
        << ui.status_texts()[0].text;
    EXPECT_GT(m->driver.TOTAL_STEP_COUNT, 0);
    // IBACKUP 2: the reader turned it into 0, so no restart file was opened.
    EXPECT_EQ(m->control.IBACKUP, 0);
    EXPECT_FALSE(dir.exists("VOLUMEBINARY.OUT"));
    EXPECT_FALSE(dir.exists("FPLAINBINARY.OUT"));
    // The run end wrote its closing lines and deleted the scratch files.
    const std::string summary = dir.read("SUMMARY.OUT");
    EXPECT_NE(summary.find("  TOTAL NUMBER OF GRID ELEMENTS:         25\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("COMPUTER RUN TIME:"), std::string::npos);
    EXPECT_FALSE(dir.exists("OUTNQ.TMP"));
    EXPECT_FALSE(dir.exists("OUTNQMAX.TMP"));
    EXPECT_TRUE(dir.exists("TIME.OUT"));
}

// The same project with a column of water on its middle cell, too deep for the
// first steps: the routing fails, the step control shortens the step, and the
// failed attempts leave the water where it was (no state is copied back).
class DeepColumn : public DefaultHooks {
public:
    void initial_water(Model& m) override {
        DefaultHooks::initial_water(m);
        m.floodplain.OVR_DEPTH(13) = 200.0;
    }
};

TEST(FullRun, FailedAttemptsOfTheRealRoutingKeepTheVolume) {
    ProjectDir dir;
    dir.copy_fixture("driver_plain");
    auto m = model_for(dir);
    DeepColumn hooks;
    ui::ScriptedUi ui;

    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED);

    EXPECT_GT(m->driver.ATTEMPT_COUNT, m->driver.TOTAL_STEP_COUNT);  // some attempts failed
    EXPECT_GT(m->driver.UNSTABLE_RING_COUNT, 1);
    EXPECT_EQ(m->driver.UNSTABLE_RING_TAG(2), "FP");
    double volume = 0.0;
    for (int c = 1; c <= 25; ++c) volume += m->floodplain.OVR_DEPTH(c) * m->floodplain.OVR_SURFACE_AREA(c);
    EXPECT_NEAR(volume, 200.0 * 100.0 * 100.0, 1e-9 * volume);
    EXPECT_LT(m->floodplain.OVR_DEPTH(13), 200.0);  // the water spread
}

}  // namespace
}  // namespace rivula::driver
