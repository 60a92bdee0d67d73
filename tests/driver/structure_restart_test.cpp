// A structure run stopped at an output interval while its long culvert holds
// water, and continued, reaches the uninterrupted run's depths and keeps the
// structure maxima; its balance still closes. A continued run whose
// "HYSTRUCBINARY.OUT" is missing or cut short is refused with status 2 and a
// message naming the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/units.h"
#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "platform/ui/scripted_ui.h"
#include "same_steps.h"
#include "bridges/bridge_fixture.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

// The structure basins with the backup switch on and display mode 1 (a
// continued run picks up the snapshot), run to `simul` hours.
void structure_restart_project(const ProjectDir& dir, const char* simul) {
    dir.write("CONT.DAT", std::string("   ") + simul +
                              "   0.250    1    0    1\n    0    0    0    0    0\n    0    0    0    0    0    0    0\n"
                              "    1    0    0\n  0.000  0.00  0.000  0.000  0.000 0.000\n        0          0.00\n"
                              "    0    0.000\n");
}

RunResult structure_restart_run(const ProjectDir& dir) { return testing::run_project<DefaultHooks>(dir); }

// A whole run to `simul` hours in `whole`, and in `parts` the same project
// stopped at 0.5 h and continued to `simul` hours under the restart rule.
// `project(dir, simul)` writes a project folder.
struct StopAndContinue {
    RunResult whole, first, continued;
};

template <class Project>
StopAndContinue stop_and_continue(const ProjectDir& whole, const ProjectDir& parts, const char* simul,
                                  const Project& project) {
    StopAndContinue r;
    project(whole, simul);
    r.whole = structure_restart_run(whole);
    project(parts, "0.500");
    r.first = structure_restart_run(parts);
    testing::set_simulation_hours(parts, std::atof(simul));
    r.continued = structure_restart_run(parts);
    return r;
}

// All three runs completed, the last one continued from the snapshot.
void stop_and_continue_ran(const StopAndContinue& r, const ProjectDir& whole, const ProjectDir& parts) {
    ASSERT_EQ(r.whole.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");
    ASSERT_EQ(r.first.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(r.continued.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(r.continued.model->input.CONTINUE_SIMULATION, 1);
}

TEST(StructureRestart, ContinuedRunPicksUpTheWaterInTheLongCulvert) {
    ProjectDir whole, parts;
    const auto r = stop_and_continue(whole, parts, "1.500", [](const ProjectDir& dir, const char* simul) {
        dir.copy_fixture("structure_basins");
        structure_restart_project(dir, simul);
    });
    ASSERT_NO_FATAL_FAILURE(stop_and_continue_ran(r, whole, parts));
    ASSERT_TRUE(parts.exists("HYSTRUCBINARY.OUT"));
    // the long culvert holds water at the stop (acre-ft): more than the basins' tolerance below
    EXPECT_GT(r.first.model->structures.HYDSTR_OUT_VOLUME * CUBIC_FEET_PER_ACRE_FOOT, 100.0);

    const Model& ma = *r.whole.model;
    const Model& mc = *r.continued.model;
    // The ponded right basin keeps sloshing, so its cell depths follow the step
    // history; the water each basin holds does not.
    const auto basin = [](const Model& m, bool right) {
        double v = 0.0;
        for (int cell = 1; cell <= m.grid.GRID_ELEMENT_COUNT; ++cell) {
            if (((cell - 1) % 14 >= 8) == right) v += m.floodplain.OVR_DEPTH(cell) * m.floodplain.OVR_SURFACE_AREA(cell);
        }
        return v;
    };
    EXPECT_NEAR(basin(mc, true), basin(ma, true), 1e-3 * basin(ma, true));
    EXPECT_NEAR(basin(mc, false), basin(ma, false), 1e-3 * basin(ma, false));
    for (int s = 1; s <= ma.structures.HYDSTR_COUNT; ++s) {
        EXPECT_EQ(mc.structures.MAX_HYDSTR_Q(s), ma.structures.MAX_HYDSTR_Q(s)) << s;
        EXPECT_EQ(mc.structures.MAX_HYDSTR_Q_TIME(s), ma.structures.MAX_HYDSTR_Q_TIME(s)) << s;
    }
    // Cells and culvert hold the continued run's inflow (acre-ft at the end of the run).
    double stored = mc.structures.HYDSTR_OUT_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    for (int cell = 1; cell <= mc.grid.GRID_ELEMENT_COUNT; ++cell)
        stored += mc.floodplain.OVR_DEPTH(cell) * mc.floodplain.OVR_SURFACE_AREA(cell);
    const double inflow = mc.driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_NEAR(stored, inflow, 1e-9 * inflow);
}

// The structure basins with a drain: the right basin's lowest column (cells 9,
// 23, 37, 51, 65 and 79, ground 95.00 ft, next to the ridge) leaves the grid,
// the depth tolerance is 0.001 ft, and the second rating table starts from
// nothing at the 0.1 ft flow depth. Run to 3 h, the water comes to rest:
// - the right basin's ground rises 0.05 ft per column away from the drain, so
//   what the structures deliver runs off (at 3 h it holds films of 0.001 ft);
// - the left basin drains through the structures down to their 0.1 ft flow
//   depth; only the cells of its lowest column (ground 99.50 ft) keep about
//   0.1 ft.
// Nothing deeper than about 0.1 ft is left, where a still pond of 20 ft cells
// swings only for steps above cs / sqrt(g D) = 20 / sqrt(32.174 x 0.1) = 11.2
// s; the run's steps stay below 2.6 s. The closed basins instead pond 2.4 to
// 3.3 ft deep in the right basin, where the bound is 20 / sqrt(32.174 x 3) =
// 2.0 s, and swing by +-0.4 ft from cell to cell at 1.5 h, so their depths
// follow the step history.
// What rest leaves depends on the last step that moved the water:
// - a film on drained ground is what its last outflow left below the
//   tolerance: at 0.001 ft on the slope 0.05 / 20 = 0.0025, Manning gives
//   V = 1.486 / 0.04 x 0.001^(2/3) x 0.0025^0.5 = 0.0186 ft/s, a side of 20 ft
//   passes 0.0186 x 0.001 x 20 = 3.7e-4 cfs, in a step of 2.5 s over 400 ft2
//   2.3e-6 ft (3.3e-6 ft on the left basin's slope of 0.005); with the
//   fixture's tolerance of 0.01 ft it is 1.1e-4 ft, and the films of a drained
//   run differed by up to 6e-5 ft from run to run;
// - the rating table's last discharge fades towards its 0.1 ft flow depth
//   instead of stopping at 0.4 cfs, which took 0.4 x 2.5 / 2,400 = 4e-4 ft
//   from the six cells of the lowest column in one step.
void drained_structure_basins(const ProjectDir& dir, const char* simul) {
    dir.copy_fixture("structure_basins");
    structure_restart_project(dir, simul);
    dir.write("OUTFLOW.DAT", "O 9\nO 23\nO 37\nO 51\nO 65\nO 79\n");
    dir.write("TOLER.DAT", "  0.0010   0.000\n C  0.600\n");
    ASSERT_TRUE(testing::replace_in_file(dir, "HYSTRUC.DAT", "T 0 0\nT 1 4\n", "T 0 0\nT 0.1 0\nT 1 4\n"));
}

// Cells and long culvert hold the inflow less the drain's outflow (ft3).
void drained_balance_closes(const Model& m) {
    double stored = m.structures.HYDSTR_OUT_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    for (int cell = 1; cell <= m.grid.GRID_ELEMENT_COUNT; ++cell)
        stored += m.floodplain.OVR_DEPTH(cell) * m.floodplain.OVR_SURFACE_AREA(cell);
    const double inflow = m.driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    const double drained = m.driver.OUTFLOW_FP_VOL * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_GT(drained, 0.5 * inflow);
    EXPECT_NEAR(stored + drained, inflow, 1e-9 * inflow);
}

// Stopped at 0.5 h while the long culvert holds over 1,000 ft3 and continued
// under the restart rule (the step control starts anew), the drained basins
// come to the uninterrupted run's rest: every cell's depth within 1e-4 ft
// (measured: 2.3e-5 ft in the lowest column of the left basin, which the
// generalized culvert still leaves at its 0.1 ft flow depth in one step;
// 1.0e-5 ft in the column beside it; 2.4e-6 ft on the films elsewhere), and
// the balance closes in both runs.
TEST(StructureRestart, DrainedBasinsComeToTheWholeRunsRest) {
    ProjectDir whole, parts;
    const auto r = stop_and_continue(whole, parts, "3.000", drained_structure_basins);
    ASSERT_NO_FATAL_FAILURE(stop_and_continue_ran(r, whole, parts));
    EXPECT_GT(r.first.model->structures.HYDSTR_OUT_VOLUME * CUBIC_FEET_PER_ACRE_FOOT, 1000.0);

    const Model& ma = *r.whole.model;
    const Model& mc = *r.continued.model;
    for (int cell = 1; cell <= ma.grid.GRID_ELEMENT_COUNT; ++cell)
        EXPECT_NEAR(mc.floodplain.OVR_DEPTH(cell), ma.floodplain.OVR_DEPTH(cell), 1e-4) << cell;
    // Where the water went: the drain took the same (measured 1.4 ft3 apart
    // of 41,600 ft3), and the long culvert still holds the water its routing
    // kept when the flow through it ended (1,324 ft3 in the whole run; how much
    // follows the steps of its last routing, measured 1.35 ft3 apart). A
    // culvert that lost its routing state or its 1,300 ft3 at the stop would
    // miss both.
    EXPECT_NEAR(mc.driver.OUTFLOW_FP_VOL, ma.driver.OUTFLOW_FP_VOL, 1e-4 * ma.driver.OUTFLOW_FP_VOL);
    EXPECT_NEAR(mc.structures.HYDSTR_OUT_VOLUME, ma.structures.HYDSTR_OUT_VOLUME, 5e-3 * ma.structures.HYDSTR_OUT_VOLUME);
    drained_balance_closes(ma);
    drained_balance_closes(mc);
}

// The channel_culverts fixture (a closed channel of eight 100 ft elements
// between two basins of 100 ft cells: a floodplain-to-channel table from the
// north basin into element 4, a channel-to-floodplain table from element 7
// into the south basin) with the other channel structures added: a
// channel-to-channel table from element 2 to element 5 and a road bridge from
// element 6 into element 7 (20 ft opening, synthetic coefficient curves, low
// chord 108 ft). The channel leaves the grid at element 8 (cell 24) and the
// depth tolerance is 0.001 ft; run to 8 h, long after the last inflow (0.6
// h), by when the flows have died away. The south basin keeps what the
// channel-to-floodplain culvert delivered, about 0.21 ft on its flat ground,
// where a still pond of 100 ft cells swings only for steps above
// 100 / sqrt(32.174 x 0.21) = 38 s, more than the longest step (30 s).
void drained_channel_culverts(const ProjectDir& dir, const char* simul) {
    dir.copy_fixture("channel_culverts");
    ASSERT_TRUE(testing::replace_control_line(dir, "   1.500   0.250    0    0    0",
                                              std::string("   ") + simul + "   0.250    1    0    1"));
    dir.write("OUTFLOW.DAT", "K 24\n");
    ASSERT_TRUE(testing::replace_in_file(dir, "TOLER.DAT", "0.0100", "0.0010"));
    structures::test::BridgeLines bridge;
    bridge.width = 20.0;
    dir.write("HYSTRUC.DAT", dir.read("HYSTRUC.DAT") + "S CHANNEL_TABLE 1 1 18 21 0 0 0 0\nT 0 0\nT 1 4\nT 2 10\nT 6 40\n" +
                                 "S BRIDGE 1 3 22 23 0 0 0 0\n" + bridge.text());
    dir.write("BRIDGE_XSEC.DAT", "X 22\n0 109.75 109.75\n0 99.75 99.75\n10 99.75 99.75\n20 99.75 99.75\n"
                                 "20 109.75 109.75\n20 109.75 109.75\n");
    dir.write("BRIDGE_COEFF_DATA.DAT", structures::test::coefficient_file());
}

// Stopped at 0.5 h while every structure flows and continued under the
// restart rule, the drained channel project comes to rest near the whole
// run's, and the balance closes in both runs. Near only: where each flow
// stopped follows the steps of its last moments. Measured: the north basin's
// films within 7.2e-5 ft; the south basin 3.4e-4 ft apart (the
// channel-to-floodplain culvert's last discharges, 28 ft3 over its 80,000
// ft2); the channel's pool behind the bridge (elements 4 to 6, 0.13 to 0.23
// ft) 8.8e-4 ft apart, where the bridge stopped passing water; the outflow
// element 1.4e-3 ft (0.1029 against 0.1042 ft). The tolerances are 1e-3 ft
// for the cells and 3e-3 ft for the channel.
TEST(StructureRestart, DrainedChannelStructuresComeToTheWholeRunsRest) {
    ProjectDir whole, parts;
    const auto r = stop_and_continue(whole, parts, "8.000", drained_channel_culverts);
    ASSERT_NO_FATAL_FAILURE(stop_and_continue_ran(r, whole, parts));
    const Model& mf = *r.first.model;
    ASSERT_EQ(mf.structures.HYDSTR_COUNT, 4);
    for (int s = 1; s <= 4; ++s) EXPECT_GT(mf.structures.HYDSTR_Q(s, 1), 0.0) << s;

    const Model& ma = *r.whole.model;
    const Model& mc = *r.continued.model;
    for (int cell = 1; cell <= ma.grid.GRID_ELEMENT_COUNT; ++cell)
        EXPECT_NEAR(mc.floodplain.OVR_DEPTH(cell), ma.floodplain.OVR_DEPTH(cell), 1e-3) << cell;
    for (int e = 1; e <= ma.channel.CHAN_ELEMENT_COUNT; ++e)
        EXPECT_NEAR(mc.channel.CHAN_DEPTH(e), ma.channel.CHAN_DEPTH(e), 3e-3) << e;
    for (const Model* m : {&ma, &mc}) {
        double stored = 0.0;
        for (int c = 1; c <= m->grid.GRID_ELEMENT_COUNT; ++c)
            stored += m->floodplain.OVR_DEPTH(c) * m->floodplain.OVR_SURFACE_AREA(c);
        for (int e = 1; e <= m->channel.CHAN_ELEMENT_COUNT; ++e) stored += m->channel.CHAN_VOLUME(e);
        const double left = (m->driver.OUTFLOW_FP_VOL + m->balance.OUTFLOW_CH_VOL) * CUBIC_FEET_PER_ACRE_FOOT;
        const double inflow = m->driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
        EXPECT_GT(left, 0.25 * inflow);
        EXPECT_NEAR(stored + left, inflow, 1e-9 * inflow);
    }
}

// Stopped at 0.5 h while the long culvert holds water and continued with the
// step control the whole run had there, the run repeats the whole run to the
// bit: every cell's depth, the water in the long culvert and its routing state.
TEST(StructureRestart, WithTheSameStepsTheContinuedRunRepeatsTheWholeRun) {
    ProjectDir whole;
    whole.copy_fixture("structure_basins");
    structure_restart_project(whole, "1.500");
    testing::recorded_steps() = {};
    testing::recorded_stop() = 0.5;
    RunResult a = testing::run_project<testing::StepRecorder<DefaultHooks>>(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");
    ASSERT_TRUE(testing::recorded_steps().seen);

    ProjectDir parts;
    parts.copy_fixture("structure_basins");
    structure_restart_project(parts, "0.500");
    RunResult first = structure_restart_run(parts);
    ASSERT_EQ(first.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    EXPECT_GT(first.model->structures.HYDSTR_OUT_VOLUME, 0.0);  // the long culvert holds water at the stop
    structure_restart_project(parts, "1.500");
    RunResult c = testing::run_project<testing::SameSteps<DefaultHooks>>(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c.model->input.CONTINUE_SIMULATION, 1);

    const Model& ma = *a.model;
    const Model& mc = *c.model;
    EXPECT_EQ(mc.clock.TIME, ma.clock.TIME);
    for (int cell = 1; cell <= ma.grid.GRID_ELEMENT_COUNT; ++cell)
        EXPECT_EQ(mc.floodplain.OVR_DEPTH(cell), ma.floodplain.OVR_DEPTH(cell)) << cell;
    EXPECT_EQ(mc.structures.HYDSTR_OUT_VOLUME, ma.structures.HYDSTR_OUT_VOLUME);
    for (int s = 1; s <= ma.structures.HYDSTR_COUNT; ++s) {
        EXPECT_EQ(mc.structures.HYDSTR_LC_OUTFLOW_PREV(s), ma.structures.HYDSTR_LC_OUTFLOW_PREV(s)) << s;
        EXPECT_EQ(mc.structures.MAX_HYDSTR_Q(s), ma.structures.MAX_HYDSTR_Q(s)) << s;
    }
}

TEST(StructureRestart, DamagedStructureSnapshotIsRefused) {
    struct Case {
        const char* name;
        bool remove;  // else cut short
    };
    for (const Case k : {Case{"missing", true}, Case{"cut short", false}}) {
        ProjectDir dir;
        dir.copy_fixture("structure_basins");
        structure_restart_project(dir, "0.250");
        ASSERT_EQ(structure_restart_run(dir).status, EXIT_COMPLETED);
        if (k.remove) {
            std::filesystem::remove(dir.file("HYSTRUCBINARY.OUT"));
        } else {
            const auto size = std::filesystem::file_size(dir.file("HYSTRUCBINARY.OUT"));
            std::filesystem::resize_file(dir.file("HYSTRUCBINARY.OUT"), size - 6);
        }
        structure_restart_project(dir, "0.500");
        RunResult again = structure_restart_run(dir);
        EXPECT_EQ(again.status, EXIT_RUN_ERROR) << k.name;
        EXPECT_EQ(again.model->driver.TOTAL_STEP_COUNT, 0) << k.name;
        const std::string chk = dir.read("ERROR.CHK");
        EXPECT_NE(chk.find("HYSTRUCBINARY.OUT"), std::string::npos) << k.name << chk;
    }
}

}  // namespace
}  // namespace rivula::driver
