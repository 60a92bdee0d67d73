// A small town of streets on a closed 5 x 5 block ("street_block"), read from
// its files and run to the end through the routines of a real run: rain on a
// closed basin stays in it (cells and streets) to round-off, an inflow node
// whose cell carries a street fills the street first, and the results do not
// depend on the thread count.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "model/model.h"
#include "physics_runs.h"
#include "platform/ui/headless_ui.h"
#include "testing/project_dir.h"

namespace rivula::testing {
namespace {

struct StreetRun {
    Model m;
    int status = -1;
    std::ostringstream out, err;
};

void run_street_block(StreetRun& r, const std::function<void(ProjectDir&)>& change = {},
                      const char* fixture = "street_block", std::string* error_chk = nullptr,
                      std::string* timdep = nullptr) {
    ProjectDir dir;
    dir.copy_fixture(fixture);
    if (change) change(dir);
    CurrentDir cd(dir.path());
    r.m.files = records::UnitTable(dir.path());
    ui::HeadlessUi ui(r.out, r.err);
    driver::DefaultHooks hooks;
    r.status = driver::run_model(r.m, ui, hooks);
    if (error_chk != nullptr) *error_chk = dir.read("ERROR.CHK");
    if (timdep != nullptr) *timdep = dir.read("TIMDEP.OUT");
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

// The valley example, reduced (40 x 40 cells, 1.5 hours), with its river
// channel and the streets of its town: six street elements (two on the first
// town street row, one on the main street, three on the next row), none beside
// the channel. The flood runs through the channel, rain reaches the streets,
// and the run's balance and the channel's own balance close.
TEST(StreetRun, ReducedValleyWithChannelAndStreetsRunsToTheEndWithClosedBalances) {
    const OneThread one_thread;
    StreetRun r;
    run_street_block(r, {}, "valley_street_small");
    ASSERT_EQ(r.status, driver::EXIT_COMPLETED) << r.err.str();
    const Model& m = r.m;
    EXPECT_GE(m.clock.TIME, m.clock.SIMUL);
    ASSERT_EQ(m.street.STREET_ELEMENT_COUNT, 6);
    EXPECT_GE(m.channel.CHAN_ELEMENT_COUNT, 40);
    for (int e = 1; e <= m.street.STREET_ELEMENT_COUNT; ++e) {
        EXPECT_EQ(m.channel.CHAN_ELEMENT_OF_CELL(m.street.IGRIDN(e)), 0) << "street element " << e;
        EXPECT_GT(m.street.STR_MAX_DEPTH(e), 0.0) << "street element " << e;
    }
    EXPECT_GT(m.balance.OUTFLOW_CH_VOL, 0.0);
    EXPECT_GT(m.balance.VOL_STREET_STORAGE, 0.0);
    EXPECT_LE(std::abs(m.driver.VOLUME_ERROR_FRACTION), 1e-9)
        << "error " << m.driver.VOLUME_ERROR << " of inflow " << m.balance.VOL_INFLOW;
    EXPECT_LE(std::abs(m.channel.CHAN_VOLUME_ERROR), 1e-9) << m.driver.CHAN_BALANCE_ERROR;
}

// The time-dependent output ("TIMDEP.OUT", every 0.25 hour) of the street
// block: at the last output time, the end of the run, each street cell writes
// the deeper of its floodplain water and its street water, and on at least one
// street cell the street is the deeper.
TEST(StreetRun, TimeDependentOutputWritesTheStreetDepthOfAStreetCell) {
    StreetRun r;
    std::string timdep;
    run_street_block(
        r,
        [](ProjectDir& dir) {
            std::string cont = dir.read("CONT.DAT");
            const std::size_t last = cont.rfind("0 0\n");
            ASSERT_NE(last, std::string::npos);
            dir.write("CONT.DAT", cont.substr(0, last) + "1 0.25\n");
        },
        "street_block", nullptr, &timdep);
    ASSERT_EQ(r.status, driver::EXIT_COMPLETED) << r.err.str();
    const Model& m = r.m;
    const std::size_t block = timdep.rfind("\n     1.000\n");
    ASSERT_NE(block, std::string::npos) << timdep;
    std::istringstream lines(timdep.substr(block + 12));
    int street_deeper = 0;
    int cell = 0;
    double depth = 0.0, rest[4];
    while (lines >> cell >> depth >> rest[0] >> rest[1] >> rest[2] >> rest[3]) {
        const int e = m.street.STR_ELEMENT_OF_CELL(cell);
        if (e == 0) continue;
        const double expected = std::max(m.floodplain.OVR_DEPTH(cell), m.street.STR_DEPTH(e));
        EXPECT_NEAR(depth, expected, 0.0005) << "cell " << cell;
        if (m.street.STR_DEPTH(e) > m.floodplain.OVR_DEPTH(cell) + 0.001) ++street_deeper;
    }
    EXPECT_EQ(cell, m.grid.GRID_ELEMENT_COUNT);
    EXPECT_GT(street_deeper, 0);
}

// A street laid on a channel cell is refused before the run: the reduced
// valley's channel starts in cell 21 (row 1, column 21); a street from cell 21
// east into cell 22 (off the channel) names cell 21, and only it, in
// "ERROR.CHK", and the run stops with the data-error status.
TEST(StreetRun, StreetOnAChannelCellIsReportedAndStopsTheRun) {
    StreetRun r;
    std::string error_chk;
    run_street_block(
        r,
        [&](ProjectDir& dir) {
            dir.write("STREET.DAT", dir.read("STREET.DAT") + "N RIVERSIDE\nS 21 0 0 0\nW 2 30.0\nS 22 0 0 0\nW 4 30.0\n");
        },
        "valley_street_small", &error_chk);
    EXPECT_EQ(r.status, driver::EXIT_DATA_ERRORS) << r.err.str();
    const std::string x1 = "A CHANNEL ELEMENT HAS ONE OR MORE STREET SEGMENTS: ";
    EXPECT_NE(error_chk.find(x1 + "       21"), std::string::npos) << error_chk;
    EXPECT_EQ(error_chk.find(x1 + "       22"), std::string::npos) << error_chk;
    EXPECT_EQ(r.m.clock.TIME, 0.0);
}

}  // namespace
}  // namespace rivula::testing
