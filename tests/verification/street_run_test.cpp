// A small town of streets on a closed 5 x 5 block ("street_block"), read from
// its files and run to the end through the routines of a real run: rain on a
// closed basin stays in it (cells and streets) to round-off, an inflow node
// whose cell carries a street fills the street first, and the results do not
// depend on the thread count.
#include <gtest/gtest.h>

#include <omp.h>

#include <sstream>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "model/model.h"
#include "platform/ui/headless_ui.h"
#include "testing/project_dir.h"

namespace rivula::testing {
namespace {

struct StreetRun {
    Model m;
    int status = -1;
    std::ostringstream out, err;
};

void run_street_block(StreetRun& r, const std::function<void(ProjectDir&)>& change = {}) {
    ProjectDir dir;
    dir.copy_fixture("street_block");
    if (change) change(dir);
    CurrentDir cd(dir.path());
    r.m.files = records::UnitTable(dir.path());
    ui::HeadlessUi ui(r.out, r.err);
    driver::DefaultHooks hooks;
    r.status = driver::run_model(r.m, ui, hooks);
}

// Cell 13 of the block carries the street element of its third "S" record.
constexpr int JUNCTION_CELL = 13;
constexpr int JUNCTION_ELEMENT = 3;

TEST(StreetRun, ClosedBasinWithStreetsAndRainKeepsItsVolume) {
    StreetRun r;
    run_street_block(r);
    ASSERT_EQ(r.status, driver::EXIT_COMPLETED) << r.err.str();
    const Model& m = r.m;
    EXPECT_GE(m.clock.TIME, m.clock.SIMUL);
    ASSERT_EQ(m.street.STREET_ELEMENT_COUNT, 7);
    EXPECT_GT(m.driver.RAIN_VOLUME, 0.0);
    // rain reached the streets, and water moved along them
    EXPECT_GT(m.balance.VOL_STREET_STORAGE, 0.0);
    double street_max = 0.0;
    for (int e = 1; e <= 7; ++e) street_max = std::max(street_max, m.street.STR_MAX_VELOCITY(e));
    EXPECT_GT(street_max, 0.0);
    EXPECT_EQ(m.driver.OUTFLOW_FP_VOL, 0.0);
    EXPECT_LE(std::abs(m.driver.VOLUME_ERROR_FRACTION), 1e-9)
        << "error " << m.driver.VOLUME_ERROR << " of inflow " << m.balance.VOL_INFLOW;
}

TEST(StreetRun, InflowNodeWithStreetInflowFillsTheStreet) {
    StreetRun r;
    run_street_block(r, [](ProjectDir& dir) {
        // no rain; 10 cfs into the junction cell from 0.1 hour on
        dir.write("CONT.DAT", "0.5 0.25 0 0 0\n0 1 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
        dir.write("INFLOW.DAT", "0 0\nF 0 13\nH 0.0 10.0\nH 1.0 10.0\n");
    });
    ASSERT_EQ(r.status, driver::EXIT_COMPLETED) << r.err.str();
    const Model& m = r.m;
    ASSERT_EQ(m.street.STR_ELEMENT_OF_CELL(JUNCTION_CELL), JUNCTION_ELEMENT);
    // 10 cfs for the whole run (to TIME, hours) entered, first into the street
    const double entered = 10.0 * m.clock.TIME * 3600.0;
    EXPECT_NEAR(m.balance.VOL_INFLOW * 43560.0, entered, entered * 1e-9);
    EXPECT_GT(m.street.STR_MAX_DEPTH(JUNCTION_ELEMENT), 0.0);
    double street_volume = 0.0;
    for (int e = 1; e <= m.street.STREET_ELEMENT_COUNT; ++e) {
        street_volume += m.street.STR_DEPTH(e) * m.street.STR_SURFACE_AREA(e);
    }
    EXPECT_GT(street_volume, 0.0);
    EXPECT_LE(std::abs(m.driver.VOLUME_ERROR_FRACTION), 1e-9)
        << "error " << m.driver.VOLUME_ERROR << " of inflow " << m.balance.VOL_INFLOW;
}

TEST(StreetRun, OutflowNodeOnAStreetCellTakesTheStreetWaterAndTheBalanceCloses) {
    // The east end of the main street (cell 15, the block's lowest corner but
    // one) is an outflow node: the street water reaching it leaves the model.
    StreetRun r;
    run_street_block(r, [](ProjectDir& dir) { dir.write("OUTFLOW.DAT", "O 15\n"); });
    ASSERT_EQ(r.status, driver::EXIT_COMPLETED) << r.err.str();
    const Model& m = r.m;
    EXPECT_GT(m.driver.OUTFLOW_FP_VOL, 0.0);
    EXPECT_LE(std::abs(m.driver.VOLUME_ERROR_FRACTION), 1e-9)
        << "error " << m.driver.VOLUME_ERROR << " of inflow " << m.balance.VOL_INFLOW;
}

TEST(StreetRun, SameResultsForOneAndFourThreads) {
    const int before = omp_get_max_threads();
    StreetRun one, four;
    omp_set_num_threads(1);
    run_street_block(one);
    omp_set_num_threads(4);
    run_street_block(four);
    omp_set_num_threads(before);
    ASSERT_EQ(one.status, driver::EXIT_COMPLETED);
    ASSERT_EQ(four.status, driver::EXIT_COMPLETED);
    for (int e = 1; e <= one.m.street.STREET_ELEMENT_COUNT; ++e) {
        EXPECT_EQ(one.m.street.STR_DEPTH(e), four.m.street.STR_DEPTH(e)) << e;
        EXPECT_EQ(one.m.street.STR_MAX_DEPTH(e), four.m.street.STR_MAX_DEPTH(e)) << e;
    }
    for (int c = 1; c <= one.m.grid.GRID_ELEMENT_COUNT; ++c) {
        EXPECT_EQ(one.m.floodplain.OVR_DEPTH(c), four.m.floodplain.OVR_DEPTH(c)) << c;
    }
}

}  // namespace
}  // namespace rivula::testing
