// Whole runs of closed basins with street gutters or gullies: the channel cells
// route their channel water across their interfaces, exchange with their
// cells, and the volume balance holds the water in the channels. The start-up refusal of
// multiple channels is lifted by the test's hooks.
//
// 5 x 5 cells of 100 ft falling 0.5 ft per column to the east and 0.2 ft per
// row to the south; no outflow node, no rain, no inflow: the 20000 ft3 of a
// 2-ft pond on cell 11 (west end of the middle row) is all the water there is.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

constexpr int MCP_POND_CELL = 11;
constexpr double MCP_POND_DEPTH = 2.0;

class McpWatch : public DefaultHooks {
public:
    double worst_error_fraction = 0.0;
    int steps_seen = 0;
    std::string unsupported_component(const Model&) override { return {}; }
    void initial_water(Model& m) override {
        DefaultHooks::initial_water(m);
        m.floodplain.OVR_DEPTH(MCP_POND_CELL) = MCP_POND_DEPTH;
        m.driver.STARTING_WS_VOLUME += MCP_POND_DEPTH * m.floodplain.OVR_SURFACE_AREA(MCP_POND_CELL);
    }
    void cumulative_volumes(Model& m, bool applied) override {
        if (m.driver.TOTAL_STEP_COUNT > 0 && m.balance.VOL_INFLOW > 0.0) {
            worst_error_fraction = std::max(worst_error_fraction, std::fabs(m.driver.VOLUME_ERROR) / m.balance.VOL_INFLOW);
            ++steps_seen;
        }
        DefaultHooks::cumulative_volumes(m, applied);
    }
};

struct McpRun {
    int status = -1;
    double worst_error_fraction = 0.0;
    int steps_seen = 0;
    std::vector<double> depth, channel_depth, channel_volume, largest_outflow;
    std::string error_chk;
};

McpRun mcp_run(const std::string& file, const std::string& data, int threads) {
    ProjectDir dir;
    dir.copy_fixture("driver_plain");
    dir.write(file, data);
    // "MULT.DAT" is read when the control data switch multiple channels on.
    if (file == "MULT.DAT") dir.write("CONT.DAT", "0.1 0.05 0 0 2\n0 0 0 0 1\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    McpWatch hooks;
    ui::ScriptedUi ui;
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    McpRun r;
    r.status = run_model(*m, ui, hooks);
    omp_set_num_threads(before);
    r.worst_error_fraction = hooks.worst_error_fraction;
    r.steps_seen = hooks.steps_seen;
    r.error_chk = dir.read("ERROR.CHK");
    for (int c = 1; c <= 25; ++c) {
        r.depth.push_back(m->floodplain.OVR_DEPTH(c));
        r.channel_depth.push_back(m->multchn.MULTCHN_DEPTH(c));
        const auto& mc = m->multchn;
        double held = 0.0;
        if (mc.MULTCHN_FLAG(c) == 1) held = mc.MULTCHN_DEPTH(c) * mc.MULTCHN_SURFACE_AREA(c);
        if (mc.MULTCHN_FLAG(c) == 2) held = mc.MULTCHN_GUTTER_VOLUME(c);
        r.channel_volume.push_back(held);
        r.largest_outflow.push_back(mc.MULTCHN_MAX_Q.holds(c) ? mc.MULTCHN_MAX_Q(c) : -1.0);
    }
    return r;
}

// The two basins: gutters of 10 ft and 2 ft (curb 0.5 ft, cross slope 0.02)
// on the north sides of the cells 13 and 14; gullies 2 ft wide and 1 ft deep
// (n 0.05) along the middle row east of the pond (cells 12 to 15), no default
// rills, no widening. Both lie in the path of the pond's water.
struct McpBasin {
    const char* name;
    const char* file;
    const char* data;
    int first_channel, second_channel;
};
const McpBasin MCP_BASINS[] = {
    {"gutters", "GUTTER.DAT", "10 0.5 0.016\nG 13 10 0.5 0.02 1\nG 14 2 0.5 0.02 1\n", 13, 14},
    {"gullies", "MULT.DAT", "0 0 0 1 0.05 0 0 0\n12 2 1 1 0.05\n13 2 1 1 0.05\n14 2 1 1 0.05\n15 2 1 1 0.05\n", 12,
     13},
};

TEST(MultchnProject, ClosedBasinsConserveTheirWater) {
    for (const McpBasin& b : MCP_BASINS) {
        const McpRun r = mcp_run(b.file, b.data, 1);
        ASSERT_EQ(r.status, EXIT_COMPLETED) << b.name << r.error_chk;
        ASSERT_GT(r.steps_seen, 0) << b.name;
        // The channels carried the water on through their interfaces.
        EXPECT_GT(r.largest_outflow[b.first_channel - 1], 0.0) << b.name;
        // The water reached the channels.
        EXPECT_GT(r.channel_volume[b.first_channel - 1] + r.channel_volume[b.second_channel - 1], 0.0) << b.name;
        // Closed basin: what the cells and channels hold is the pond, to rounding.
        EXPECT_LT(r.worst_error_fraction, 1e-12) << b.name;
    }
}

TEST(MultchnProject, ClosedBasinsAreTheSameOnOneAndEightThreads) {
    for (const McpBasin& b : MCP_BASINS) {
        const McpRun one = mcp_run(b.file, b.data, 1);
        const McpRun eight = mcp_run(b.file, b.data, 8);
        ASSERT_EQ(one.status, EXIT_COMPLETED) << b.name << one.error_chk;
        ASSERT_EQ(eight.status, EXIT_COMPLETED) << b.name << eight.error_chk;
        EXPECT_EQ(one.depth, eight.depth) << b.name;
        EXPECT_EQ(one.channel_depth, eight.channel_depth) << b.name;
        EXPECT_EQ(one.channel_volume, eight.channel_volume) << b.name;
    }
}

}  // namespace
}  // namespace rivula::driver
