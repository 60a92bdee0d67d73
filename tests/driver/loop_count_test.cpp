// The number of floodplain interface computations that "SUMMARY.OUT" reports.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "driver_fixtures.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

// The 5 x 5 project of "driver_plain" under a lake whose surface stands 1 ft
// above its highest cell: every cell is wet in every attempt, so every interface
// is computed in every attempt.
class Lake : public DefaultHooks {
public:
    void initial_water(Model& m) override {
        DefaultHooks::initial_water(m);
        for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) m.floodplain.OVR_DEPTH(c) = 101.0 - m.grid.CELL_ELEV(c);
    }
};

TEST(RunSummary, LoopComputationsAreEveryInterfaceOfEveryAttempt) {
    ProjectDir dir;
    dir.copy_fixture("driver_plain");  // 5 x 5 cells, ground 97.2 .. 100 ft
    auto m = model_for(dir);
    Lake hooks;
    ui::ScriptedUi ui;
    ASSERT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED);

    // A full 5 x 5 rectangle has 4 x 5 east-west and 5 x 4 north-south sides and
    // 2 x 4 x 4 diagonals: 72 interfaces. The time loop counts its attempts.
    ASSERT_EQ(m->floodplain.OVR_IFACE_COUNT, 72);
    const long long attempts = m->driver.ATTEMPT_COUNT;
    ASSERT_GT(attempts, 0);
    // ( / 2X "TOTAL FLOODPLAIN LOOP COMPUTATIONS: " F21.0 )
    const std::string count = std::to_string(72 * attempts) + ".";
    const std::string expected = "  TOTAL FLOODPLAIN LOOP COMPUTATIONS: " + std::string(21 - count.size(), ' ') + count + "\n";
    const std::string summary = dir.read("SUMMARY.OUT");
    EXPECT_NE(summary.find(expected), std::string::npos) << expected << summary;
}

}  // namespace
}  // namespace rivula::driver
