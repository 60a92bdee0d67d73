// Culverts at channel elements, run through the whole program (fixture
// channel_culverts): a floodplain-to-channel culvert feeds a closed channel
// from the north basin and a channel-to-floodplain culvert drains it into the
// south basin. Nothing leaves the grid, so the cells and the channel keep the
// starting water and the two hydrographs, and the south basin holds exactly
// what the channel gave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <omp.h>
#include <sstream>
#include <string>

#include "common/units.h"
#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "model/model.h"
#include "physics_runs.h"
#include "platform/ui/headless_ui.h"
#include "testing/project_dir.h"

namespace rivula::testing {
namespace {

// Hand integration of the fixture's inputs (ft3): the floodplain hydrograph
// 0 -> 20 cfs over 0.1 h, 20 to 0.3 h, 0 at 0.4 h; the channel hydrograph
// 10 cfs to 0.5 h, 0 at 0.6 h; 1 ft of starting water in eight 20 ft x 100 ft
// channel elements.
constexpr double CULVERT_FP_INFLOW_FT3 = (0.5 * 0.1 + 0.2 + 0.5 * 0.1) * 20.0 * 3600.0;  // 21 600
constexpr double CULVERT_CHAN_INFLOW_FT3 = (0.5 + 0.5 * 0.1) * 10.0 * 3600.0;           // 19 800
constexpr double CULVERT_CHAN_START_FT3 = 8 * 1.0 * 20.0 * 100.0;                        // 16 000
constexpr int CULVERT_COLUMNS = 8;

struct CulvertRun {
    Model m;
    int status = -1;
    std::ostringstream out, err;
};

void run_culverts(CulvertRun& run, const ProjectDir& dir) {
    CurrentDir cd(dir.path());
    run.m.files = records::UnitTable(dir.path());
    ui::HeadlessUi ui(run.out, run.err);
    driver::DefaultHooks hooks;
    run.status = driver::run_model(run.m, ui, hooks);
}

double cell_volume(const Model& m, int c) { return m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c); }

// Water in floodplain row `row` (0 north basin, 4 south basin), ft3.
double culvert_row_volume(const Model& m, int row) {
    double v = 0.0;
    for (int c = row * CULVERT_COLUMNS + 1; c <= (row + 1) * CULVERT_COLUMNS; ++c) v += cell_volume(m, c);
    return v;
}

double culvert_channel_volume(const Model& m) {
    double v = 0.0;
    for (int e = 1; e <= m.channel.CHAN_ELEMENT_COUNT; ++e) v += m.channel.CHAN_VOLUME(e);
    return v;
}

TEST(ChannelCulverts, ChannelAndBasinsKeepTheirWaterAndTheCulvertsPassIt) {
    const OneThread one_thread;
    ProjectDir dir;
    dir.copy_fixture("channel_culverts");
    CulvertRun run;
    run_culverts(run, dir);
    ASSERT_EQ(run.status, driver::EXIT_COMPLETED) << run.err.str() << dir.read("ERROR.CHK");
    const Model& m = run.m;
    ASSERT_EQ(m.channel.CHAN_ELEMENT_COUNT, 8);
    ASSERT_EQ(m.structures.HYDSTR_COUNT, 2);

    double floodplain = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) floodplain += cell_volume(m, c);
    const double stored = floodplain + culvert_channel_volume(m);
    const double expected = CULVERT_FP_INFLOW_FT3 + CULVERT_CHAN_INFLOW_FT3 + CULVERT_CHAN_START_FT3;
    EXPECT_NEAR(stored, expected, 1e-3 * expected);  // the steps integrate the hydrographs
    const double started = m.driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_NEAR(stored, started, 1e-9 * started);
    EXPECT_LE(m.driver.VOLUME_ERROR_FRACTION, 1e-9) << m.driver.VOLUME_ERROR;
    EXPECT_LE(m.channel.CHAN_VOLUME_ERROR, 1e-9) << m.driver.CHAN_BALANCE_ERROR;

    // Both culverts passed water; the south basin has no other source than the
    // channel-to-floodplain culvert and holds what the channel booked as given.
    EXPECT_GT(m.structures.HYDSTR_QIN_REPORT(1), 0.0);
    EXPECT_GT(m.structures.HYDSTR_QIN_REPORT(2), 0.0);
    const double south = culvert_row_volume(m, 4);
    EXPECT_GT(south, 0.05 * CULVERT_CHAN_START_FT3);
    EXPECT_NEAR(south, m.structures.HYDSTR_CHAN_WITHDRAWAL_VOLUME, 1e-9 * expected);
    // The north basin kept what the floodplain-to-channel culvert did not take.
    EXPECT_LT(culvert_row_volume(m, 0), CULVERT_FP_INFLOW_FT3);
}

TEST(ChannelCulverts, OneAndEightThreadsGiveTheSameDepths) {
    std::string results[2];
    const int counts[2] = {1, 8};
    for (int i = 0; i < 2; ++i) {
        ProjectDir dir;
        dir.copy_fixture("channel_culverts");
        const int before = omp_get_max_threads();
        omp_set_num_threads(counts[i]);
        CulvertRun run;
        run_culverts(run, dir);
        omp_set_num_threads(before);
        ASSERT_EQ(run.status, driver::EXIT_COMPLETED) << run.err.str();
        char buf[64];
        for (int c = 1; c <= run.m.grid.GRID_ELEMENT_COUNT; ++c) {
            std::snprintf(buf, sizeof buf, " %.17g", run.m.floodplain.OVR_DEPTH(c));
            results[i] += buf;
        }
        for (int e = 1; e <= run.m.channel.CHAN_ELEMENT_COUNT; ++e) {
            std::snprintf(buf, sizeof buf, " %.17g", run.m.channel.CHAN_VOLUME(e));
            results[i] += buf;
        }
        results[i] += dir.read("HYDROSTRUCT.OUT");
    }
    EXPECT_FALSE(results[0].empty());
    EXPECT_EQ(results[0], results[1]);
}

}  // namespace
}  // namespace rivula::testing
