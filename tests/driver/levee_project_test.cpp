// A levee project runs end to end: the reduced valley (30 x 20 cells of 100 ft,
// draining south to its outflow row), without its rain, with a levee across its
// whole width holds all the inflow north of it, so nothing reaches the outflow
// nodes and no cell south of it gets wet; the deficit report is written.
#include <gtest/gtest.h>

#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

constexpr int COLUMNS = 30;
constexpr int LEVEE_ROW = 5;  // rows from the north, 0 first

// Levee sides south, south-east and south-west on every cell of the levee row.
std::string levee_across_the_valley(const char* crest) {
    std::string text = "0.0 0\n";
    for (int col = 0; col < COLUMNS; ++col) {
        text += "L " + std::to_string(LEVEE_ROW * COLUMNS + col + 1) + "\n";
        for (const char* d : {"3", "6", "7"}) text += std::string("D ") + d + " " + crest + "\n";
    }
    return text;
}

TEST(LeveeProject, LeveeAcrossTheValleyHoldsAllTheWater) {
    ProjectDir dir;
    dir.copy_fixture("valley_small");
    std::string control = dir.read("CONT.DAT");
    const std::string record_2 = "    0    0    0    0    0\n";
    const auto at = control.find(record_2);
    ASSERT_NE(at, std::string::npos);
    control.replace(at, record_2.size(), "    0    0    1    0    0\n");
    // no rain or infiltration: the inflow hydrograph is the only water
    const std::string record_3 = "    1    1    0    0    0    0    0\n";
    const auto at3 = control.find(record_3);
    ASSERT_NE(at3, std::string::npos);
    control.replace(at3, record_3.size(), "    0    0    0    0    0    0    0\n");
    dir.write("CONT.DAT", control);
    dir.write("LEVEE.DAT", levee_across_the_valley("9999.0"));

    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    DefaultHooks hooks;
    ui::ScriptedUi ui;
    ASSERT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED) << dir.read("ERROR.CHK");

    EXPECT_EQ(m->driver.OUTFLOW_FP_VOL, 0.0);
    for (int c = (LEVEE_ROW + 1) * COLUMNS + 1; c <= m->grid.GRID_ELEMENT_COUNT; ++c) {
        EXPECT_EQ(m->output.MAX_DEPTH(c), 0.0) << c;
    }
    EXPECT_GT(m->output.MAX_DEPTH(16), 0.0);  // the inflow cell north of the levee
    EXPECT_LE(m->driver.VOLUME_ERROR_FRACTION, 1e-6);
    EXPECT_TRUE(dir.exists("LEVEEDEFIC.OUT"));
    EXPECT_FALSE(dir.exists("LEVEE.OUT"));  // never overtopped
}

}  // namespace
}  // namespace rivula::driver
