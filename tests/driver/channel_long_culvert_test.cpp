// A long culvert between two channel elements, run through the whole program
// on the closed channel of the channel_culverts fixture (nothing leaves the
// grid). The link joining the culvert's elements moves its inflow into the
// outflow element in the same step, so the culvert holds nothing: the cells
// and the channel keep the starting water and the hydrographs at every step,
// the culvert's reported outflow is its inflow, and no stored volume is
// reported for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/units.h"
#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "report_text.h"
#include "same_steps.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

// Hand integration of the fixture's inputs (ft3): the floodplain hydrograph
// 0 -> 20 cfs over 0.1 h, 20 to 0.3 h, 0 at 0.4 h (21,600); the channel
// hydrograph 10 cfs to 0.5 h, 0 at 0.6 h (19,800); 1 ft of starting water in
// eight 20 ft x 100 ft channel elements (16,000). Total 57,400.
constexpr double CULVERT_CHANNEL_INPUT_FT3 = 57400.0;

// A 600 ft long culvert (rating curve Q = 3 H^1.5, flow area A = 2 H, 2 ft
// wide) from channel element 18 to element 21, added to the fixture's two
// rating-table culverts as structure 3.
constexpr int LONG_CULVERT = 3;
const char* const LONG_CULVERT_RECORDS = "S LONG 1 0 18 21 0 0 600 2\nC 0 3.0 1.5 2.0 1.0\n";

void channel_long_culvert_project(ProjectDir& dir) {
    dir.copy_fixture("channel_culverts");
    dir.write("HYSTRUC.DAT", dir.read("HYSTRUC.DAT") + LONG_CULVERT_RECORDS);
}

// Water in the cells and the channel elements, ft3.
double cells_and_channel(const Model& m) {
    double v = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) v += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    for (int e = 1; e <= m.channel.CHAN_ELEMENT_COUNT; ++e) v += m.channel.CHAN_VOLUME(e);
    return v;
}

// After every accepted step (the channel depths from their volumes come after
// the long-culvert volumes are booked): the largest relative gap between the
// water held by cells, channel and culvert (as reported) and the starting
// water plus the inflow so far, and between the culvert's reported outflow
// and its inflow.
class ChannelLongCulvertSteps : public DefaultHooks {
public:
    double worst_volume = 0.0;
    double worst_outflow = 0.0;  // cfs
    double most_reported = 0.0;  // largest stored volume reported for the channel culvert, ft3
    double largest_inflow = 0.0;  // cfs
    int steps = 0;
    void CHAN_FLOW_DEPTH_UPDATE(Model& m) override {
        DefaultHooks::CHAN_FLOW_DEPTH_UPDATE(m);
        const auto& hs = m.structures;
        const double reported = hs.HYDSTR_OUT_VOLUME_CHAN * CUBIC_FEET_PER_ACRE_FOOT;
        const double input = m.driver.STARTING_WS_VOLUME;  // ft3 until the end of the run
        worst_volume = std::max(worst_volume, std::fabs(cells_and_channel(m) + reported - input) / input);
        most_reported = std::max(most_reported, std::fabs(reported));
        worst_outflow = std::max(worst_outflow, std::fabs(hs.HYDSTR_Q(LONG_CULVERT, 1) + hs.HYDSTR_Q(LONG_CULVERT, 2)));
        largest_inflow = std::max(largest_inflow, hs.HYDSTR_Q(LONG_CULVERT, 1));
        ++steps;
    }
};

// The interval rows (time, inflow, outflow) of structure `name` in "HYDROSTRUCT.OUT".
std::vector<std::vector<double>> structure_rows(const std::string& report, const std::string& name) {
    std::vector<std::vector<double>> rows;
    bool inside = false;
    for (const std::string& line : testing::report_lines(report)) {
        if (line.find("THE MAXIMUM DISCHARGE FOR: ") != std::string::npos) {
            inside = line.find("FOR: " + name + " ") != std::string::npos;
            continue;
        }
        const std::vector<double> v = testing::report_numbers(line);
        if (inside && v.size() == 3) rows.push_back(v);
    }
    return rows;
}

TEST(ChannelLongCulvert, HoldsNothingAndTheChannelKeepsTheInflowAtEveryStep) {
    ProjectDir dir;
    channel_long_culvert_project(dir);
    std::unique_ptr<Model> m = testing::model_for(dir);
    m->input.check.set_echo(nullptr);
    ChannelLongCulvertSteps hooks;
    ui::ScriptedUi ui;
    ASSERT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const auto& hs = m->structures;
    ASSERT_EQ(hs.HYDSTR_COUNT, 3);
    ASSERT_EQ(hs.HYDSTR_LONG_CULVERT(LONG_CULVERT), 1);
    ASSERT_GT(hooks.steps, 0);
    // The culvert carried water: 3 x 1^1.5 = 3 cfs at the starting foot of water.
    EXPECT_GT(hooks.largest_inflow, 3.0);
    EXPECT_LT(hooks.worst_volume, 1e-9);
    EXPECT_EQ(hooks.most_reported, 0.0);
    EXPECT_EQ(hooks.worst_outflow, 0.0);
    EXPECT_EQ(hs.HYDSTR_QOUT_REPORT(LONG_CULVERT), -hs.HYDSTR_QIN_REPORT(LONG_CULVERT));
    // Every interval row of the structure report gives out what went in
    // (six rows: 1.5 h at 0.25 h intervals).
    const auto rows = structure_rows(dir.read("HYDROSTRUCT.OUT"), "LONG");
    ASSERT_EQ(rows.size(), 6u);
    for (const auto& r : rows) EXPECT_EQ(r[2], -r[1]) << r[0] << " h";
    // The steps integrate the hydrographs; the balance closes.
    const double stored = cells_and_channel(*m);
    EXPECT_NEAR(stored, CULVERT_CHANNEL_INPUT_FT3, 1e-3 * CULVERT_CHANNEL_INPUT_FT3);
    EXPECT_LE(m->driver.VOLUME_ERROR_FRACTION, 1e-9) << m->driver.VOLUME_ERROR;
}

// The project with its run length and the snapshot at every output interval
// of 0.5 h.
void culvert_project_of_length(ProjectDir& dir, double hours) {
    if (!dir.exists("HYSTRUC.DAT")) channel_long_culvert_project(dir);
    testing::set_run_length(dir, hours, "    1    0    1");
}

// Stopped at 0.5 h while the culvert flows and continued to 1.5 h with the
// step control the whole run had at the stop, the run repeats the whole run to
// the bit: the snapshot carries the channel culvert's state with the rest, and
// the interval averages the next interval starts from, so the structure
// maxima, their times and the report rows after the stop are the whole run's.
TEST(ChannelLongCulvert, WithTheSameStepsAContinuedRunRepeatsTheWholeRun) {
    const testing::WholeAndContinued r = testing::run_whole_and_continued(culvert_project_of_length, 1.5, 0.5, 0.5);
    ASSERT_NE(r.first.model, nullptr);
    ASSERT_NE(r.continued.model, nullptr);
    EXPECT_GT(r.first.model->structures.HYDSTR_Q(LONG_CULVERT, 1), 0.0);  // flowing at the stop
    const Model& ma = *r.whole.model;
    const Model& mc = *r.continued.model;
    EXPECT_EQ(mc.clock.TIME, ma.clock.TIME);
    EXPECT_EQ(mc.clock.DT, ma.clock.DT);
    for (int e = 1; e <= ma.channel.CHAN_ELEMENT_COUNT; ++e)
        EXPECT_EQ(mc.channel.CHAN_VOLUME(e), ma.channel.CHAN_VOLUME(e)) << "element " << e;
    for (int g = 1; g <= ma.grid.GRID_ELEMENT_COUNT; ++g)
        EXPECT_EQ(mc.floodplain.OVR_DEPTH(g), ma.floodplain.OVR_DEPTH(g)) << "cell " << g;
    const auto& ha = ma.structures;
    const auto& hc = mc.structures;
    EXPECT_EQ(hc.HYDSTR_OUT_VOLUME_CHAN, 0.0);
    for (int s = 1; s <= ha.HYDSTR_COUNT; ++s) EXPECT_EQ(hc.HYDSTR_Q(s, 1), ha.HYDSTR_Q(s, 1)) << s;
    EXPECT_EQ(hc.HYDSTR_LC_OUTFLOW_PREV(LONG_CULVERT), ha.HYDSTR_LC_OUTFLOW_PREV(LONG_CULVERT));
    EXPECT_EQ(hc.HYDSTR_LC_CELERITY(LONG_CULVERT), ha.HYDSTR_LC_CELERITY(LONG_CULVERT));
    for (int s = 1; s <= ha.HYDSTR_COUNT; ++s) {
        EXPECT_EQ(hc.MAX_HYDSTR_Q(s), ha.MAX_HYDSTR_Q(s)) << s;
        EXPECT_EQ(hc.MAX_HYDSTR_Q_TIME(s), ha.MAX_HYDSTR_Q_TIME(s)) << s;
        EXPECT_EQ(hc.HYDSTR_QIN_REPORT(s), ha.HYDSTR_QIN_REPORT(s)) << s;
        EXPECT_EQ(hc.HYDSTR_QOUT_REPORT(s), ha.HYDSTR_QOUT_REPORT(s)) << s;
    }
    const std::string report = r.whole_dir->read("HYDROSTRUCT.OUT");
    EXPECT_EQ(structure_rows(report, "LONG").size(), 3u);  // 0.5, 1.0 and 1.5 h
    EXPECT_EQ(testing::report_lines_after(r.parts_dir->read("HYDROSTRUCT.OUT"), 0.5),
              testing::report_lines_after(report, 0.5));
}

}  // namespace
}  // namespace rivula::driver
