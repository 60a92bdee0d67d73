// A mudflow project runs end to end: the reduced valley (30 x 20 cells of
// 100 ft, draining south to its outflow row, Green-Ampt infiltration) fed at
// cell 16 by a hydrograph of concentration 0.45 with one sediment-volume row,
// through a debris basin that fills during the run. Every cubic foot of
// sediment that came in is found again: in suspension on the floodplain, gone
// through the outflow nodes, in the basin or deposited; and the bulked volume
// balance of the run closes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include <omp.h>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

constexpr double MUDFLOW_BASIN_CAPACITY = 200000.0;  // ft3: filled by about 0.7 h

// The reduced valley's inflow hydrograph with a concentration column: 0.45
// throughout, and 30,000 ft3 of sediment over the interval from 3 h to 4.5 h.
const char* MUDFLOW_INFLOW =
    "0 0\n"
    "F 0 16\n"
    "H 0.000 0.000 0.45\n"
    "H 0.500 40.000 0.45\n"
    "H 1.000 250.000 0.45\n"
    "H 1.750 600.000 0.45\n"
    "H 3.000 420.000 30000.0\n"
    "H 4.500 200.000 0.45\n"
    "H 6.000 90.000 0.45\n"
    "H 9.000 30.000 0.45\n";

// `basin`: the debris basin on; `snapshots`: display mode 1 with the snapshot
// written at every output interval (a later run with a longer time continues).
std::unique_ptr<Model> run_mudflow_valley(ProjectDir& dir, double simul_hours, bool basin = true,
                                          bool snapshots = false, double interval_hours = 0.5) {
    if (!dir.exists("TOPO.DAT")) dir.copy_fixture("valley_small");
    std::string control = dir.read("CONT.DAT");
    const std::string original = "    1    1    0    0    0    0    0\n    0    0    0\n";
    const std::string mud = "    1    1    0    1    0    0    0\n    0    0    0\n";
    const std::string mud_basin = "    1    1    0    1    0    0    0\n    0    0    1\n";
    const std::string switches = control.find(original) != std::string::npos ? original
                                 : control.find(mud) != std::string::npos  ? mud
                                                                           : mud_basin;
    const auto at = control.find(switches);
    EXPECT_NE(at, std::string::npos) << control;
    if (at == std::string::npos) return nullptr;
    // MUD 1 (rain and Green-Ampt infiltration kept), debris basin on
    control.replace(at, switches.size(),
                    std::string("    1    1    0    1    0    0    0\n    0    0    ") + (basin ? "1\n" : "0\n"));
    char first[64];
    std::snprintf(first, sizeof first, "%8.3f %7.3f    %d    0    %d", simul_hours, interval_hours, snapshots ? 1 : 0,
                  snapshots ? 1 : 0);
    control.replace(0, control.find('\n'), first);
    dir.write("CONT.DAT", control);
    dir.write("INFLOW.DAT", MUDFLOW_INFLOW);
    dir.write("SED.DAT", "M 0.0360 22.1 0.181 25.7 2.65 0\nD 16 200000.0\n");

    testing::RunResult r = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    return std::move(r.model);
}

double suspended_sediment(const Model& m) {
    double s = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        if (m.floodplain.OVR_OUTFLOW_NODE(c) != 1) s += m.sediment.OVR_SED_VOLUME(c);
    }
    return s;
}

TEST(MudflowProject, SedimentAndBulkedVolumeBalancesClose) {
    ProjectDir dir;
    auto m = run_mudflow_valley(dir, 5.0);
    ASSERT_NE(m, nullptr);
    const SedimentState& s = m->sediment;

    // The basin filled during the run, and held the inflow's concentration.
    EXPECT_DOUBLE_EQ(s.DEBRIS_BASIN_VOLUME, MUDFLOW_BASIN_CAPACITY);
    EXPECT_NEAR(s.DEBRIS_BASIN_SED_VOLUME, 0.45 * MUDFLOW_BASIN_CAPACITY, 1e-6 * MUDFLOW_BASIN_CAPACITY);

    // Mud reached the outflow row, and some of it stopped on the way.
    EXPECT_GT(s.MUD_SED_OUTFLOW_VOLUME, 0.0);
    EXPECT_GT(suspended_sediment(*m), 0.0);

    const double in = s.MUD_SED_INFLOW_VOLUME;
    ASSERT_GT(in, 30000.0);
    const double accounted =
        suspended_sediment(*m) + s.MUD_SED_OUTFLOW_VOLUME + s.DEBRIS_BASIN_SED_VOLUME + s.MUD_SED_DEPOSITED_VOLUME;
    EXPECT_NEAR(accounted, in, 1e-9 * in);

    // The bulked volume balance of the run (inflow, rain, storage, basin, outflow, infiltration).
    EXPECT_LE(std::fabs(m->driver.VOLUME_ERROR_FRACTION), 1e-9);
    EXPECT_GT(m->balance.VOL_INFLOW_MUD, 0.0);
}

TEST(MudflowProject, ConcentrationsStayWithinTheirRange) {
    ProjectDir dir;
    auto m = run_mudflow_valley(dir, 2.0);
    ASSERT_NE(m, nullptr);
    int muddy = 0;
    for (int c = 1; c <= m->grid.GRID_ELEMENT_COUNT; ++c) {
        const double cv = m->sediment.OVR_CV(c);
        EXPECT_TRUE(cv >= 0.0 && cv <= 1.0) << c << " " << cv;
        if (cv >= 0.2) ++muddy;
    }
    EXPECT_GT(muddy, 0);  // the rheology routed part of the grid
}

TEST(MudflowProject, OneAndEightThreadsGiveTheSameBits) {
    const testing::ThreadRuns runs =
        testing::run_on_one_and_eight_threads([](ProjectDir& dir) { return run_mudflow_valley(dir, 2.0); });
    const auto& one = runs.one;
    const auto& eight = runs.eight;
    ASSERT_NE(one, nullptr);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(one->driver.TOTAL_STEP_COUNT, eight->driver.TOTAL_STEP_COUNT);
    for (int c = 1; c <= one->grid.GRID_ELEMENT_COUNT; ++c) {
        EXPECT_EQ(one->floodplain.OVR_DEPTH(c), eight->floodplain.OVR_DEPTH(c)) << c;
        EXPECT_EQ(one->sediment.OVR_CV(c), eight->sediment.OVR_CV(c)) << c;
        EXPECT_EQ(one->sediment.OVR_SED_VOLUME(c), eight->sediment.OVR_SED_VOLUME(c)) << c;
    }
    EXPECT_EQ(one->sediment.MUD_SED_DEPOSITED_VOLUME, eight->sediment.MUD_SED_DEPOSITED_VOLUME);
    EXPECT_EQ(one->sediment.MUD_SED_OUTFLOW_VOLUME, eight->sediment.MUD_SED_OUTFLOW_VOLUME);
}

TEST(MudflowProject, ContinuedRunKeepsTheSuspendedSediment) {
    // Without the basin (the test below continues with it).
    ProjectDir whole;
    auto a = run_mudflow_valley(whole, 1.0, false, true);
    ProjectDir parts;
    auto b = run_mudflow_valley(parts, 0.5, false, true);
    ASSERT_TRUE(parts.exists("FPLAINBINARY.OUT"));
    auto c = run_mudflow_valley(parts, 1.0, false, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->input.CONTINUE_SIMULATION, 1);
    const double sa = suspended_sediment(*a);
    const double sc = suspended_sediment(*c);
    ASSERT_GT(sa, 0.0);
    EXPECT_NEAR(sc, sa, 0.01 * sa);  // the steps after the restart start short again
}

// Output every 0.125 h; stopped at 0.5 h and continued to 0.625 h, the basin
// partly filled: about 66,000 ft3 by 0.5 h and 120,000 ft3 by 0.625 h (a basin
// emptied by the restart would hold about 55,000). The continued run's basin ends within 1 %
// of the uninterrupted run's (the steps after the restart start short again),
// and its sediment account and bulked volume balance close over both parts.
TEST(MudflowProject, ContinuedRunKeepsTheBasinAndTheSedimentAccount) {
    ProjectDir whole;
    auto a = run_mudflow_valley(whole, 0.625, true, true, 0.125);
    ProjectDir parts;
    auto b = run_mudflow_valley(parts, 0.5, true, true, 0.125);
    auto c = run_mudflow_valley(parts, 0.625, true, true, 0.125);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->input.CONTINUE_SIMULATION, 1);
    const SedimentState& sb = b->sediment;
    const SedimentState& sc = c->sediment;
    ASSERT_GT(sb.DEBRIS_BASIN_VOLUME, 0.0);
    ASSERT_LT(a->sediment.DEBRIS_BASIN_VOLUME, MUDFLOW_BASIN_CAPACITY);
    EXPECT_NEAR(sc.DEBRIS_BASIN_VOLUME, a->sediment.DEBRIS_BASIN_VOLUME, 0.01 * a->sediment.DEBRIS_BASIN_VOLUME);
    EXPECT_NEAR(sc.DEBRIS_BASIN_SED_VOLUME, 0.45 * sc.DEBRIS_BASIN_VOLUME, 1e-6 * sc.DEBRIS_BASIN_VOLUME);
    EXPECT_GT(sc.MUD_SED_INFLOW_VOLUME, sb.MUD_SED_INFLOW_VOLUME);
    const double accounted =
        suspended_sediment(*c) + sc.MUD_SED_OUTFLOW_VOLUME + sc.DEBRIS_BASIN_SED_VOLUME + sc.MUD_SED_DEPOSITED_VOLUME;
    EXPECT_NEAR(accounted, sc.MUD_SED_INFLOW_VOLUME, 1e-9 * sc.MUD_SED_INFLOW_VOLUME);
    EXPECT_LE(std::fabs(c->driver.VOLUME_ERROR_FRACTION), 1e-9);
}

// The mass balance of an English mudflow run converts the channel's bulked
// volumes to acre-feet once. The closed still-water channel (five elements of
// 20 ft x 100 ft, 2 ft deep, no inflow or outflow) run as mudflow holds
// 5 x 20 x 2 x 100 = 20,000 ft3 = 20,000 / 43,560 = 0.459 acre-ft from start
// to end: the starting water is bulked inflow, the channel storage, the
// channel outflow and storage, and the run's outflow and storage (a second
// division would print 0.000).
TEST(MudflowProject, EnglishMassBalanceShowsTheChannelVolumeInAcreFeet) {
    ProjectDir dir;
    dir.copy_fixture("channel_still_water");
    ASSERT_TRUE(testing::replace_control_line(dir, "    0    0    0    0    0    0    0\n",
                                              "    0    0    0    1    0    0    0\n"))  // MUD 1
        << dir.read("CONT.DAT");
    dir.write("SED.DAT", "M 0.0360 22.1 0.181 25.7 2.65 0\n");
    testing::RunResult r = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const std::string summary = dir.read("SUMMARY.OUT");
    const std::string inflow_line = "SURFACE WATER INFLOW HYDROGRAPH" + std::string(36, ' ') + "0.000             0.459\n";
    EXPECT_NE(summary.find(inflow_line), std::string::npos) << summary;
    for (const char* label : {"CHANNEL STORAGE", "CHANNEL OUTFLOW AND STORAGE", "TOTAL VOLUME OF OUTFLOW AND STORAGE"}) {
        EXPECT_DOUBLE_EQ(testing::number_after(summary, std::string("\n") + label), 0.459) << label << "\n" << summary;
    }
    EXPECT_DOUBLE_EQ(testing::number_after(summary, "\nCHANNEL OUTFLOW "), 0.0) << summary;
}

// The golden mass balance of a whole mudflow run (1 h, basin filled by about
// 0.7 h). tests/fixtures/sediment_golden/README.md says what was checked by
// hand in it; the checks are asserted here too.
TEST(MudflowProject, MassBalanceMatchesTheCheckedFile) {
    ProjectDir dir;
    ASSERT_NE(run_mudflow_valley(dir, 1.0), nullptr);
    const std::string summary = dir.read("SUMMARY.OUT");
    EXPECT_EQ(testing::report_block(summary, "MASS BALANCE   INFLOW - OUTFLOW VOLUME", "TOTAL VOLUME OF OUTFLOW AND STORAGE"),
              testing::fixture_text("sediment_golden", "golden_SUMMARY_MUDFLOW.txt"));
    // rain on the 570 cells that are not outflow nodes
    const double rain_inches = testing::number_after(summary, "TOTAL POINT RAINFALL:");
    EXPECT_NEAR(testing::number_after(summary, "RAINFALL VOLUME"), 570.0 * 10000.0 * rain_inches / 12.0 / 43560.0,
                0.0006);
    EXPECT_DOUBLE_EQ(testing::number_after(summary, "THE VOLUME OF WATER/MUD IN THE DEBRIS BASIN IS:"), 4.591);
    const std::string hydrograph = summary.substr(summary.find("SURFACE WATER INFLOW HYDROGRAPH") + 31);
    std::istringstream columns(hydrograph);
    double water = 0.0, bulked = 0.0;
    columns >> water >> bulked;
    EXPECT_NEAR(bulked, water / 0.55, 0.0015);
}

// A snapshot whose "VOLUMEBINARY.OUT" is cut short is refused, status 2,
// naming the file and the first record it lacks. The file ends with the
// mudflow sediment account (three f64: 24 bytes between two 4-byte length
// marks) and then one record per cell of the sediment the cell carries (one
// f64: 16 bytes with its marks).
TEST(MudflowProject, ShortVolumeFileIsRefused) {
    struct Cut {
        int cell_records;      // cell records cut off from the end
        int more_bytes;        // bytes cut off besides
        const char* missing;   // the record the message names
    };
    const Cut cuts[] = {
        {1, 0, "mudflow sediment volume of cell "},  // the last cell's sediment (its number follows)
        {-1, 32, "mudflow sediment account"},        // every cell record and the account
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.missing);
        ProjectDir dir;
        const auto m = run_mudflow_valley(dir, 0.5, true, true);
        ASSERT_NE(m, nullptr);
        std::filesystem::remove(dir.file("SNAPSHOTSET.OUT"));  // the records themselves are checked
        const int records = cut.cell_records < 0 ? m->grid.GRID_ELEMENT_COUNT : cut.cell_records;
        const auto volume = dir.file("VOLUMEBINARY.OUT");
        std::filesystem::resize_file(volume, std::filesystem::file_size(volume) - 16 * records - cut.more_bytes);
        testing::set_simulation_hours(dir, 1.0);
        testing::RunResult again = testing::run_project<DefaultHooks>(dir);
        EXPECT_EQ(again.status, EXIT_RUN_ERROR);
        EXPECT_EQ(again.model->driver.TOTAL_STEP_COUNT, 0);
        const std::string chk = dir.read("ERROR.CHK");
        EXPECT_NE(chk.find("VOLUMEBINARY.OUT"), std::string::npos) << chk;
        const std::string missing =
            cut.cell_records == 1 ? cut.missing + std::to_string(m->grid.GRID_ELEMENT_COUNT) : cut.missing;
        EXPECT_NE(chk.find(missing + "\n"), std::string::npos) << chk;
    }
}

}  // namespace
}  // namespace rivula::driver
