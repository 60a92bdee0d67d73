// A mudflow run with structures (fixture structure_basins with mudflow on):
// the left basin is filled by a hydrograph of concentration 0.3, and the only
// way to the right basin is through the culverts over the ridge. Every cubic
// foot of sediment that came in is found again (in suspension or deposited;
// nothing leaves the closed grid), and the right basin holds sediment that
// only the structures can have brought. The concentration each structure
// carries is checked by hand in tests/structures (structure_sediment_test).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "driver/default_hooks.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "same_steps.h"
#include "structures/structure_sediment.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::run_whole_and_continued;
using testing::WholeAndContinued;

// The river hydrograph of fixture levee_breach_river with concentration 0.3.
const char* const STRUCTURE_MUDFLOW_RIVER_INFLOW =
    "0 0\nC 0 17\nH 0.000 0.000 0.3\nH 0.050 200.000 0.3\nH 0.450 200.000 0.3\nH 0.500 0.000 0.3\n"
    "H 1.000 0.000 0.3\n";

// The fixture as a mudflow run (MUD 1) with the inflow hydrograph `inflow`
// (a concentration column) and the sediment data of a mudflow.
testing::RunResult run_structure_mudflow(ProjectDir& dir, const char* fixture, const std::string& inflow) {
    dir.copy_fixture(fixture);
    EXPECT_TRUE(testing::replace_control_line(dir, "    0    0    0    0    0    0    0\n",
                                              "    0    0    0    1    0    0    0\n"));  // MUD 1
    dir.write("INFLOW.DAT", inflow);
    dir.write("SED.DAT", "M 0.0360 22.1 0.181 25.7 2.65 0\n");
    testing::RunResult run = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    return run;
}

TEST(StructureMudflow, SedimentThroughTheCulvertsIsAccountedFor) {
    ProjectDir dir;
    const auto run = run_structure_mudflow(
        dir, "structure_basins",
        "0 0\nF 0 30\n"
        "H 0.000 0.000 0.3\nH 0.100 40.000 0.3\nH 0.300 40.000 0.3\nH 0.400 0.000 0.3\nH 1.500 0.000 0.3\n");
    ASSERT_EQ(run.status, EXIT_COMPLETED);
    const Model& m = *run.model;
    const SedimentState& s = m.sediment;

    // 40 cfs of water for 0.2 h and two ramps of 0.1 h: 14,400 ft3 x 3 = 43,200 ft3
    // of water, bulked at 0.3: sediment 0.3 / 0.7 x 43,200 = 18,514 ft3.
    const double in = s.MUD_SED_INFLOW_VOLUME;
    EXPECT_NEAR(in, 0.3 / 0.7 * 43200.0, 1e-3 * in);

    double left = 0.0;
    double right = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        ((c - 1) % 14 >= 8 ? right : left) += s.OVR_SED_VOLUME(c);
    }
    EXPECT_GT(right, 0.01 * in);  // only the structures lead over the ridge
    // The long culvert still holds mixture at the end, and the sediment in it
    // (never more than the mixture it holds).
    const double culvert = structures::long_culvert_sediment_volume(m);
    EXPECT_GT(culvert, 0.0);
    EXPECT_LT(culvert, m.structures.HYDSTR_LC_WATER_VOLUME(2));
    EXPECT_NEAR(left + right + culvert + s.MUD_SED_DEPOSITED_VOLUME + s.MUD_SED_OUTFLOW_VOLUME, in, 1e-9 * in);
    EXPECT_LE(std::fabs(m.driver.VOLUME_ERROR_FRACTION), 1e-9);
}

// The river with a failing levee and structures of every floodplain and
// channel kind (fixture levee_breach_river) as a mudflow run: the river's
// hydrograph carries concentration 0.3. Nothing leaves the grid: the sediment
// that came in is in the cells, in the river or deposited.
TEST(StructureMudflow, RiverWithChannelStructuresKeepsItsSediment) {
    ProjectDir dir;
    const auto run = run_structure_mudflow(dir, "levee_breach_river", STRUCTURE_MUDFLOW_RIVER_INFLOW);
    ASSERT_EQ(run.status, EXIT_COMPLETED);
    const Model& m = *run.model;
    const SedimentState& s = m.sediment;
    double held = 0.0;
    double south = 0.0;  // the south basin, reached only through the structures
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        held += s.OVR_SED_VOLUME(c);
        if (c >= 33) south += s.OVR_SED_VOLUME(c);
    }
    for (int e = 1; e <= m.channel.CHAN_ELEMENT_COUNT; ++e) held += m.channel.CHAN_SED_VOLUME(e);
    const double in = s.MUD_SED_INFLOW_VOLUME;
    ASSERT_GT(in, 0.0);
    EXPECT_GT(south, 0.0);
    EXPECT_NEAR(held + s.MUD_SED_DEPOSITED_VOLUME + s.MUD_SED_OUTFLOW_VOLUME + s.MUD_SED_CHAN_OUTFLOW_VOLUME, in,
                1e-9 * in);
}

// The river run with mudflow gives the same sediment, to the bit, on 1 and 8 threads.
TEST(StructureMudflow, SameSedimentOnOneAndEightThreads) {
    const auto runs = testing::run_on_one_and_eight_threads([](ProjectDir& dir) {
        auto run = run_structure_mudflow(dir, "levee_breach_river", STRUCTURE_MUDFLOW_RIVER_INFLOW);
        return std::move(run.model);
    });
    ASSERT_NE(runs.one, nullptr);
    ASSERT_NE(runs.eight, nullptr);
    const Model& a = *runs.one;
    const Model& b = *runs.eight;
    for (int c = 1; c <= a.grid.GRID_ELEMENT_COUNT; ++c) {
        EXPECT_EQ(a.sediment.OVR_SED_VOLUME(c), b.sediment.OVR_SED_VOLUME(c)) << c;
        EXPECT_EQ(a.floodplain.OVR_DEPTH(c), b.floodplain.OVR_DEPTH(c)) << c;
    }
    for (int e = 1; e <= a.channel.CHAN_ELEMENT_COUNT; ++e)
        EXPECT_EQ(a.channel.CHAN_SED_VOLUME(e), b.channel.CHAN_SED_VOLUME(e)) << e;
    EXPECT_EQ(a.sediment.MUD_SED_DEPOSITED_VOLUME, b.sediment.MUD_SED_DEPOSITED_VOLUME);
}

// The two basins as a mudflow run with the snapshot on (backup switch,
// display mode 1: a continued run picks it up), run to `simul` hours.
const char* const STRUCTURE_MUDFLOW_BASIN_INFLOW =
    "0 0\nF 0 30\nH 0.000 0.000 0.3\nH 0.100 40.000 0.3\nH 0.300 40.000 0.3\nH 0.400 0.000 0.3\nH 1.500 0.000 0.3\n";
void structure_mudflow_restart_project(const ProjectDir& dir, const char* simul) {
    dir.write("CONT.DAT", std::string("   ") + simul +
                              "   0.250    1    0    1\n    0    0    0    0    0\n    0    0    0    1    0    0    0\n"
                              "    1    0    0\n  0.000  0.00  0.000  0.000  0.000 0.000\n        0          0.00\n"
                              "    0    0.000\n");
}

testing::RunResult structure_mudflow_part(ProjectDir& dir, const char* simul, bool first) {
    if (first) run_structure_mudflow(dir, "structure_basins", STRUCTURE_MUDFLOW_BASIN_INFLOW);  // fixture and inputs
    structure_mudflow_restart_project(dir, simul);
    return testing::run_project<DefaultHooks>(dir);
}

constexpr double STRUCTURE_MUDFLOW_STOP = 0.5;

// Every cell of the continued run `mc` as in the whole run `ma`, to the bit:
// depth, sediment and concentration, and the sediment deposited. The snapshot
// keeps each cell's sediment volume itself (its concentration times its depth
// is not always that volume to the last bit).
void expect_cells_repeat_the_whole_run(const Model& mc, const Model& ma) {
    EXPECT_EQ(mc.clock.TIME, ma.clock.TIME);
    for (int cell = 1; cell <= ma.grid.GRID_ELEMENT_COUNT; ++cell) {
        EXPECT_EQ(mc.floodplain.OVR_DEPTH(cell), ma.floodplain.OVR_DEPTH(cell)) << cell;
        EXPECT_EQ(mc.sediment.OVR_SED_VOLUME(cell), ma.sediment.OVR_SED_VOLUME(cell)) << cell;
        EXPECT_EQ(mc.sediment.OVR_CV(cell), ma.sediment.OVR_CV(cell)) << cell;
    }
    EXPECT_EQ(mc.sediment.MUD_SED_INFLOW_VOLUME, ma.sediment.MUD_SED_INFLOW_VOLUME);
    EXPECT_EQ(mc.sediment.MUD_SED_DEPOSITED_VOLUME, ma.sediment.MUD_SED_DEPOSITED_VOLUME);
}

// Stopped at 0.5 h while the long culvert holds mixture and sediment, and
// continued with the step control the whole run had there, the run repeats the
// whole run: the culvert's mixture and sediment to the bit, every cell's depth
// and sediment and the run's sediment accounts; the account still closes.
TEST(StructureMudflow, AContinuedRunCarriesOnTheSedimentInTheLongCulvert) {
    const auto prepare = [](ProjectDir& dir, const char* simul) {
        if (!dir.exists("TOPO.DAT")) run_structure_mudflow(dir, "structure_basins", STRUCTURE_MUDFLOW_BASIN_INFLOW);
        structure_mudflow_restart_project(dir, simul);
    };
    const WholeAndContinued r = run_whole_and_continued(prepare, "1.500", "0.500", STRUCTURE_MUDFLOW_STOP);
    ASSERT_EQ(r.whole.status, EXIT_COMPLETED);
    ASSERT_EQ(r.first.status, EXIT_COMPLETED);
    ASSERT_EQ(r.continued.status, EXIT_COMPLETED);
    EXPECT_GT(r.first.model->structures.HYDSTR_LC_SED_VOLUME(2), 0.0);  // the culvert holds sediment at the stop

    const Model& ma = *r.whole.model;
    const Model& mc = *r.continued.model;
    // The culvert's mixture and sediment follow the whole run to the bit.
    EXPECT_EQ(mc.structures.HYDSTR_LC_WATER_VOLUME(2), ma.structures.HYDSTR_LC_WATER_VOLUME(2));
    EXPECT_EQ(mc.structures.HYDSTR_LC_SED_VOLUME(2), ma.structures.HYDSTR_LC_SED_VOLUME(2));
    expect_cells_repeat_the_whole_run(mc, ma);
    double held = structures::long_culvert_sediment_volume(mc) + mc.sediment.MUD_SED_DEPOSITED_VOLUME +
                  mc.sediment.MUD_SED_OUTFLOW_VOLUME;
    for (int cell = 1; cell <= mc.grid.GRID_ELEMENT_COUNT; ++cell) held += mc.sediment.OVR_SED_VOLUME(cell);
    const double in = mc.sediment.MUD_SED_INFLOW_VOLUME;
    EXPECT_NEAR(held, in, 1e-9 * in);
}

// The river as a mudflow run (snapshot on in the fixture), stopped at 0.3 h
// while the river carries mud past its channel structures and continued with
// the step control the whole run had there: the continued run repeats the
// whole run to the bit in every cell and channel element, sediment included.
TEST(StructureMudflow, AContinuedRiverRunCarriesOnTheChannelSediment) {
    const auto prepare = [](ProjectDir& dir, const char* simul) {
        if (!dir.exists("TOPO.DAT")) {
            dir.copy_fixture("levee_breach_river");
            EXPECT_TRUE(testing::replace_control_line(dir, "    0    0    0    0    0    0    0\n",
                                                      "    0    0    0    1    0    0    0\n"));  // MUD 1
            dir.write("INFLOW.DAT", STRUCTURE_MUDFLOW_RIVER_INFLOW);
            dir.write("SED.DAT", "M 0.0360 22.1 0.181 25.7 2.65 0\n");
        }
        testing::set_simulation_hours(dir, std::stod(simul));
    };
    const WholeAndContinued r = run_whole_and_continued(prepare, "1.000", "0.300", 0.3);
    ASSERT_EQ(r.whole.status, EXIT_COMPLETED);
    ASSERT_EQ(r.continued.status, EXIT_COMPLETED);

    const Model& ma = *r.whole.model;
    const Model& mc = *r.continued.model;
    expect_cells_repeat_the_whole_run(mc, ma);
    ASSERT_GT(ma.channel.CHAN_ELEMENT_COUNT, 0);
    for (int e = 1; e <= ma.channel.CHAN_ELEMENT_COUNT; ++e) {
        EXPECT_EQ(mc.channel.CHAN_DEPTH(e), ma.channel.CHAN_DEPTH(e)) << e;
        EXPECT_EQ(mc.channel.CHAN_SED_VOLUME(e), ma.channel.CHAN_SED_VOLUME(e)) << e;
    }
    EXPECT_EQ(mc.sediment.MUD_SED_CHAN_OUTFLOW_VOLUME, ma.sediment.MUD_SED_CHAN_OUTFLOW_VOLUME);
}

// A mudflow snapshot whose structure file ends before the long culvert's
// mixture and sediment (16 bytes between two 4-byte length marks, followed
// only by the interval averages and factors of the four structures, 20 bytes
// each) is
// refused with status 2 and a message naming the file; nothing runs.
// (The snapshot set's description already finds the file cut short.)
TEST(StructureMudflow, ASnapshotWithoutTheLongCulvertSedimentIsRefused) {
    ProjectDir dir;
    const testing::RunResult first = structure_mudflow_part(dir, "0.250", true);
    ASSERT_EQ(first.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const auto size = std::filesystem::file_size(dir.file("HYSTRUCBINARY.OUT"));
    std::filesystem::resize_file(dir.file("HYSTRUCBINARY.OUT"), size - 24 - 4 * 28);
    const testing::RunResult again = structure_mudflow_part(dir, "0.500", false);
    EXPECT_EQ(again.status, EXIT_RUN_ERROR);
    EXPECT_EQ(again.model->driver.TOTAL_STEP_COUNT, 0);
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_NE(chk.find("HYSTRUCBINARY.OUT"), std::string::npos) << chk;
}

}  // namespace
}  // namespace rivula::driver
