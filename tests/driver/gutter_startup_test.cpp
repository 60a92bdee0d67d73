// Start-up of a gutter project: "GUTTER.DAT" read, then the surface-area pass
// gives the gutter cell its gutter area and curb sides. The start-up refusal of
// multiple channels is lifted by the test's hooks so that the dry project runs
// through its initial state.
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

class GutterStartUpHooks : public DefaultHooks {
public:
    std::string unsupported_component(const Model&) override { return {}; }
};

// 5 x 5 cells of 100 ft; cell 13 in the middle has a 10-ft gutter on its north side.
TEST(GutterStartUp, GutterCellTakesItsAreaAndCurbSides) {
    ProjectDir dir;
    dir.copy_fixture("driver_plain");
    dir.write("GUTTER.DAT", "10 0.5 0.016\nG 13 10 0.5 0.02 1\n");
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    GutterStartUpHooks hooks;
    ui::ScriptedUi ui;
    ASSERT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const auto& mc = m->multchn;
    EXPECT_EQ(m->control.GUTTER_SWITCH, 1);
    EXPECT_EQ(mc.MULTCHN_FLAG(13), 2);
    EXPECT_DOUBLE_EQ(mc.MULTCHN_SURFACE_AREA(13), 10.0 * 100.0);
    EXPECT_DOUBLE_EQ(m->floodplain.OVR_SURFACE_AREA(13), 100.0 * 100.0 - 10.0 * 100.0);
    for (int d = 1; d <= 8; ++d) {
        EXPECT_EQ(mc.GUTTER_SIDE_IFACE(13, d), d == 1 || d == 5 || d == 8 ? 1 : 0) << d;
    }
    EXPECT_DOUBLE_EQ(m->floodplain.OVR_SURFACE_AREA(12), 100.0 * 100.0);  // no gutter of its own
}

}  // namespace
}  // namespace rivula::driver
