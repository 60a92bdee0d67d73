// Whole runs of the 5 x 5 project of "driver_plain" with the display on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "platform/ui/png_file.h"
#include "platform/ui/scripted_ui.h"
#include "testing/project_dir.h"

namespace rivula::display {
namespace {

using rivula::testing::ProjectDir;

// The plain project (0.1 h, output every 0.05 h) in display mode `lgplot`,
// with a graphics interval of 0.02 h.
void plain_project(ProjectDir& dir, int lgplot) {
    dir.copy_fixture("driver_plain");
    dir.write("CONT.DAT", "0.1 0.05 " + std::to_string(lgplot) +
                              " 0 2\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n0.02\n");
}

int texts(const ui::ScriptedUi& ui, const std::string& text) {
    return static_cast<int>(std::count_if(ui.draw_calls().begin(), ui.draw_calls().end(),
                                          [&](const ui::DrawCall& c) { return c.op == "text" && c.text == text; }));
}

TEST(FullRunDisplay, DepthMapAtEveryGraphicsIntervalThenTheMapOfMaxima) {
    ProjectDir dir;
    plain_project(dir, 2);
    ui::ScriptedUi ui;
    ui.write_pictures(true);
    driver::DefaultHooks hooks(ui);
    ASSERT_EQ(driver::run_project(dir.path(), ui, hooks), driver::EXIT_COMPLETED);
    // The main window on the nominal screen, with the banner at start-up.
    ASSERT_FALSE(ui.draw_calls().empty());
    EXPECT_EQ(ui.draw_calls().front().op, "open");
    EXPECT_EQ(ui.draw_calls().front().text, "FLOW DEPTH");
    EXPECT_EQ(texts(ui, "20.07.22"), 1);
    // Graphics every 0.02 h of a 0.1-h run: the updates after 0.02, 0.04, 0.06
    // and 0.08 h (the clock passes each time with its first step beyond it), and
    // possibly one at the last step; then the map of maxima.
    const int panels = texts(ui, "Simulation Time:");
    EXPECT_GE(panels, 4);
    EXPECT_LE(panels, 5);
    EXPECT_EQ(texts(ui, "Maximum"), 1);
    // The picture on disk is the last one drawn: the map of maxima.
    const auto image = ui::read_png(dir.file("DISPLAY_MAIN.png").string());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 1669);
    EXPECT_EQ(image->height, 939);
    // No inflow and no rain: no plot window.
    EXPECT_FALSE(dir.exists("DISPLAY_HYDROGRAPH.png"));
}

TEST(FullRunDisplay, TextPanelOfModeZeroOnTheMainWindow) {
    ProjectDir dir;
    plain_project(dir, 0);
    ui::ScriptedUi ui;
    driver::DefaultHooks hooks(ui);
    ASSERT_EQ(driver::run_project(dir.path(), ui, hooks), driver::EXIT_COMPLETED);
    EXPECT_EQ(ui.draw_calls().front().text, "VOLUME CONSERVATION");
    // one row per output interval, at 975 and then 951
    int rows = 0;
    for (const auto& c : ui.draw_calls())
        if (c.op == "text" && c.args[0] == 125.0) {
            EXPECT_EQ(c.args[1], rows == 0 ? 975.0 : 951.0);
            ++rows;
        }
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(texts(ui, "  SIMULATION TIME     AVERAGE TIMESTEP             VOLUME CONSERVATION"), 1);
}

TEST(FullRunDisplay, UnattendedModeOpensNoWindow) {
    ProjectDir dir;
    plain_project(dir, 1);
    ui::ScriptedUi ui;
    ui.write_pictures(true);
    driver::DefaultHooks hooks(ui);
    ASSERT_EQ(driver::run_project(dir.path(), ui, hooks), driver::EXIT_COMPLETED);
    EXPECT_TRUE(ui.draw_calls().empty());
    EXPECT_TRUE(ui.presented().empty());
    EXPECT_FALSE(dir.exists("DISPLAY_MAIN.png"));
}

}  // namespace
}  // namespace rivula::display
