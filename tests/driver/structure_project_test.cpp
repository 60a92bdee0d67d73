// A structure project runs end to end: two closed floodplain basins joined by
// rating-table culverts, a long culvert and a generalized culvert (fixture
// structure_basins). Nothing leaves the grid, so the water in the cells and in
// the long culvert is the inflow hydrograph's volume at every interval.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/units.h"
#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

// The inflow hydrograph of the fixture: 0 -> 40 cfs over 0.1 h, 40 to 0.3 h, 0 at 0.4 h.
constexpr double STRUCTURE_BASINS_INFLOW_FT3 = (0.5 * 0.1 + 0.2 + 0.5 * 0.1) * 40.0 * 3600.0;

double structure_basins_stored(const Model& m) {
    double cells = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) cells += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    return cells + m.structures.HYDSTR_OUT_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
}

class StructureBasins : public DefaultHooks {
public:
    double worst = 0.0;  // largest relative volume error at an interval end
    double most_in_culvert = 0.0;  // largest volume held by the long culvert at an interval end, acre-ft
    void interval_report(Model& m, ui::Ui& ui) override {
        DefaultHooks::interval_report(m, ui);
        const double inflow = m.driver.STARTING_WS_VOLUME;
        most_in_culvert = std::max(most_in_culvert, m.structures.HYDSTR_OUT_VOLUME);
        if (inflow > 0.0) worst = std::max(worst, std::fabs(structure_basins_stored(m) - inflow) / inflow);
    }
};

TEST(StructureProject, TwoBasinsKeepTheirWater) {
    ProjectDir dir;
    dir.copy_fixture("structure_basins");
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    StructureBasins hooks;
    ui::ScriptedUi ui;
    ASSERT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED) << dir.read("ERROR.CHK");

    // The run ends with its totals in acre-ft; the steps integrate the hydrograph.
    const double inflow = m->driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_NEAR(inflow, STRUCTURE_BASINS_INFLOW_FT3, 1e-3 * STRUCTURE_BASINS_INFLOW_FT3);
    EXPECT_LT(hooks.worst, 1e-10);
    EXPECT_GT(hooks.most_in_culvert, 0.0);  // the long culvert held water at some interval end
    EXPECT_LT(std::fabs(structure_basins_stored(*m) - inflow), 1e-10 * inflow);
    EXPECT_LT(m->driver.VOLUME_ERROR_FRACTION, 1e-10);

    // Every structure passed water into the right basin (columns 9 to 14).
    const auto& hs = m->structures;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) EXPECT_GT(hs.HYDSTR_QIN_REPORT(s), 0.0) << s;
    double right = 0.0;
    for (int c = 1; c <= m->grid.GRID_ELEMENT_COUNT; ++c) {
        if ((c - 1) % 14 >= 8) right += m->floodplain.OVR_DEPTH(c) * m->floodplain.OVR_SURFACE_AREA(c);
    }
    EXPECT_GT(right, 0.1 * inflow);
}

}  // namespace
}  // namespace rivula::driver
