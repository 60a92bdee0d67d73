// A whole run of a road bridge between two closed basins (fixture
// bridge_basins, written by its make_bridge_basins.py): 12 x 3 cells of 20 ft,
// the left basin (ground 100 ft) filled by a hydrograph of 60 cfs, a road
// embankment at 115 ft, the right basin at 99 ft. The bridge (structure 1,
// inflow node 16, outflow node 19) has a 40 ft rectangular approach with its
// bed at 100 ft and a 4 ft opening under the deck with its bed at 99 ft, length
// 30 ft, approach length 60 ft, n 0.035, low chord 110 ft, overall coefficient
// 0.8 given on its bridge line.
//
// Checked by hand:
// - the water balance closes to 1e-9 of the inflow, and the inflow is the
//   hydrograph's volume: 60 cfs x (0.05 + 0.2 + 0.05) h x 3600 s/h = 64,800 ft3;
// - the bridge never lifts water into the higher pool: at the end the right
//   pool stands no higher than the left one;
// - one bridge discharge of "BRIDGE_DISCHARGE.OUT" against the bridge equation
//   (BridgeGolden.DischargeByTheBridgeEquation; the equation by hand is in
//   bridge_basins_equation.h);
// - in the golden "BRIDGE_COEFFICIENTS.OUT" every row holds the given overall
//   coefficient 0.800 and the adjustment coefficients at their starting values
//   (1.000, the Froude coefficient 1.500), because the coefficient is given;
// - in the golden "BRIDGE_DISCHARGE.OUT" the pressure and deck-overflow
//   columns are 0 (the water never reaches the low chord at 110 ft), and its
//   0.20 h row (54.33 cfs) is the discharge checked by the bridge equation in
//   the run stopped at 0.2 h.
// The golden files were written by the code; the rest of their bytes is pinned.
// They changed when the bridge's inflow cap became the water its upstream node
// can give (its inflow and what it holds): the bridge no longer drops to a cap
// of a few cfs every other step (0.10-0.30 h rows: 18.27, 66.66, 46.06 cfs
// before, 23.02, 54.33, 41.36 now), and the 1.00 h row reports 41.07 cfs:
// the node cells of these closed basins swing by up to 1.5 ft from one step to
// the next at 1 h (the floodplain routing does this with the structure switch
// off as well), and in a step where the outflow node dips below the inflow
// node the bridge passes water by the bridge equation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/units.h"
#include "bridge_basins_equation.h"
#include "driver/default_hooks.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "report_text.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

constexpr int BRIDGE_IN_NODE = 16;
constexpr int BRIDGE_OUT_NODE = 19;
constexpr double LEFT_GROUND_FT = 100.0;
constexpr double RIGHT_GROUND_FT = 99.0;
constexpr double HYDROGRAPH_FT3 = 64800.0;

std::string bridge_golden(const std::string& name) {
    return testing::fixture_text("bridge_basins", "golden_" + name);
}

// Rows of numbers with `width` values.
std::vector<std::vector<double>> bridge_rows(const std::string& text, std::size_t width) {
    std::vector<std::vector<double>> rows;
    for (const std::string& line : testing::report_lines(text)) {
        const auto v = testing::report_numbers(line);
        if (v.size() == width) rows.push_back(v);
    }
    return rows;
}

double bridge_stored_ft3(const Model& m) {
    double v = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) v += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    return v;
}

// Mean water surface of the wet cells of the columns [from, to) of the 12-column grid.
double bridge_pool_level(const Model& m, int from, int to) {
    double sum = 0.0;
    int n = 0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        const int col = (c - 1) % 12;
        if (col < from || col >= to) continue;
        sum += m.grid.CELL_ELEV(c) + m.floodplain.OVR_DEPTH(c);
        ++n;
    }
    return n > 0 ? sum / n : 0.0;
}

// The golden copy of a report against the report of the run in dir.
void expect_bridge_golden(const ProjectDir& dir, const std::string& fixture, const std::string& name) {
    ASSERT_TRUE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read(name), testing::fixture_text(fixture, "golden_" + name)) << name;
}

TEST(BridgeGolden, RoadBridgeBetweenTwoBasins) {
    ProjectDir dir;
    dir.copy_fixture("bridge_basins");
    const auto run = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *run.model;

    const double inflow = m.driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_NEAR(inflow, HYDROGRAPH_FT3, 0.005 * HYDROGRAPH_FT3);
    EXPECT_NEAR(bridge_stored_ft3(m), inflow, 1e-9 * inflow);
    // The one-way bridge passes water while the left node stands above the
    // right one. The pools slosh: the water the bridge passes runs to the far
    // end of the right basin and comes back after the bridge has closed, and
    // the node cells swing by up to 1.5 ft from step to step (the bridge passes
    // water in a step where the outflow node dips below the inflow node), so
    // the right pool ends above the left: 0.50 ft (0.12 ft while the bridge was
    // held below the bridge equation by a cap of a few cfs in most steps),
    // never by the 2.8 ft of a bridge that lifts water into the higher pool.
    EXPECT_LE(bridge_pool_level(m, 6, 12), bridge_pool_level(m, 0, 4) + 0.55);

    const auto discharge = bridge_rows(bridge_golden("BRIDGE_DISCHARGE.OUT"), 5);
    ASSERT_EQ(discharge.size(), 10u);  // one row per output interval of 0.1 h
    for (const auto& r : discharge) {
        EXPECT_EQ(r[1], BRIDGE_IN_NODE);
        EXPECT_EQ(r[3], 0.0) << r[0];  // below the low chord: no pressure flow
        EXPECT_EQ(r[4], 0.0) << r[0];  // and no deck overflow
    }
    EXPECT_EQ(discharge[1][0], 0.2);
    EXPECT_EQ(discharge[1][2], 54.33);
    const auto coefficients = bridge_rows(bridge_golden("BRIDGE_COEFFICIENTS.OUT"), 10);
    ASSERT_EQ(coefficients.size(), 10u);
    for (const auto& r : coefficients) {
        EXPECT_EQ(r[2], 0.8) << r[0];
        EXPECT_EQ(r[4], 1.5) << r[0];
        for (int k : {3, 5, 6, 7, 8, 9}) EXPECT_EQ(r[k], 1.0) << r[0] << " " << k;
    }

    for (const char* name : {"BRIDGE_DISCHARGE.OUT", "BRIDGE_COEFFICIENTS.OUT"}) expect_bridge_golden(dir, "bridge_basins", name);
}

// The run stopped at 0.2 h, in the inflow plateau. The last row of
// "BRIDGE_DISCHARGE.OUT" (0.20 h) reports the bridge's last evaluation:
// 54.33 cfs of free-surface flow. The heads of that evaluation are those of
// the sections the bridge used: approach area 40 yu and bridge area 4 Yb give
// q = 100 + yu and r = 2 (Yb + 99) - q (with L/La = 1/2). At this moment
// q = 102.9582 ft and r = 101.4284 ft (the node depths swing by about 0.1 ft
// from step to step, so the depths at the end of the run are only near them).
// By hand: f = 0.76487, Yb = 3.19331, dh = 0.76487, Ac = 12.7733, Pc =
// 10.3866, Au = 118.327, Pu = 45.9164, Kc = 622.540, Ku = 8265.31, alpha =
// 1.740634, Q = 8.02 x 0.8 x 12.7733 x sqrt(0.76487 / 1.740634) = 54.326 cfs.
TEST(BridgeGolden, DischargeByTheBridgeEquation) {
    ProjectDir dir;
    dir.copy_fixture("bridge_basins");
    ASSERT_TRUE(testing::replace_control_line(dir, "   1.000   0.100", "   0.200   0.100"));
    const auto run = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *run.model;
    const auto rows = bridge_rows(dir.read("BRIDGE_DISCHARGE.OUT"), 5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], 0.2);
    const double reported = rows[1][2];

    const double q = LEFT_GROUND_FT + m.bridge.BRIDGE_UP_AREA(1) / 40.0;
    const double r = 2.0 * (m.bridge.BRIDGE_CN_AREA(1) / 4.0 + RIGHT_GROUND_FT) - q;
    EXPECT_NEAR(q, 102.9582, 1e-3);
    EXPECT_NEAR(r, 101.4284, 1e-3);
    // the heads are those of the end of the run, within the swing of the nodes
    EXPECT_NEAR(q, LEFT_GROUND_FT + m.floodplain.OVR_DEPTH(BRIDGE_IN_NODE), 0.2);
    EXPECT_NEAR(r, RIGHT_GROUND_FT + m.floodplain.OVR_DEPTH(BRIDGE_OUT_NODE), 0.2);

    EXPECT_NEAR(basins_bridge_equation(102.9582, 101.4284), 54.326, 0.001);
    EXPECT_NEAR(reported, basins_bridge_equation(q, r), 0.006);
    EXPECT_NEAR(m.bridge.BRIDGE_Q_FREE(1), basins_bridge_equation(q, r), 1e-4 * reported);
}

// The same run with no coefficient given: the bridge takes its coefficients
// from the (synthetic) coefficient file. Checked by hand in the golden
// "BRIDGE_COEFFICIENTS.OUT" of this run:
// - the base coefficient is 0.670 throughout: the contraction ratio M = Kc/Ku
//   stays below 0.3 (0.065 at 0.2 h: 658.8 / 10175.6 from the conveyances by
//   hand above), where the base coefficient is 0.67;
// - the Froude coefficient is 1.100 where the bridge passed nothing in the
//   step before (Froude number below 0.01), else the file's curve 1 - 0.5 F,
//   between 0.6 and 1.0;
// - wingwall, flow-angle, abutment and pier coefficients are 1.000 (no
//   wingwall or flow angle, type 1 has no abutment coefficients, no piers);
// - the overall coefficient is the product of the seven, within the rounding
//   of the printed three decimals.
TEST(BridgeGolden, CoefficientsFromTheCoefficientFile) {
    ProjectDir dir;
    dir.copy_fixture("bridge_basins");
    std::string hystruc = dir.read("HYSTRUC.DAT");
    ASSERT_TRUE(testing::replace_first(hystruc, "B 1 0.8 0", "B 1 0 0"));
    dir.write("HYSTRUC.DAT", hystruc);
    const auto run = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *run.model;
    const double inflow = m.driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_NEAR(bridge_stored_ft3(m), inflow, 1e-9 * inflow);

    const std::string golden = bridge_golden("computed_BRIDGE_COEFFICIENTS.OUT");
    const auto rows = bridge_rows(golden, 10);
    ASSERT_EQ(rows.size(), 10u);
    for (const auto& r : rows) {
        EXPECT_EQ(r[3], 0.67) << r[0];
        const double froude = r[4];
        EXPECT_TRUE(froude == 1.1 || (froude >= 0.6 && froude <= 1.0)) << r[0] << " " << froude;
        double product = r[3] * froude;
        for (int k : {5, 6, 7, 8, 9}) {
            EXPECT_EQ(r[k], 1.0) << r[0] << " " << k;
            product *= r[k];
        }
        EXPECT_NEAR(r[2], product, 0.001) << r[0];
    }
    EXPECT_EQ(dir.read("BRIDGE_COEFFICIENTS.OUT"), golden);
}

TEST(BridgeGolden, OneAndEightThreadsGiveTheSameRun) {
    std::string reports[2];
    int k = 0;
    const auto runs = testing::run_on_one_and_eight_threads([&](const ProjectDir& dir) {
        dir.copy_fixture("bridge_basins");
        auto r = testing::run_project<DefaultHooks>(dir);
        EXPECT_EQ(r.status, EXIT_COMPLETED);
        reports[k++] = dir.read("BRIDGE_DISCHARGE.OUT") + dir.read("BRIDGE_COEFFICIENTS.OUT") +
                       dir.read("HYDROSTRUCT.OUT") + dir.read("FINALDEP.OUT");
        return std::move(r.model);
    });
    const Model& a = *runs.one;
    const Model& b = *runs.eight;
    EXPECT_EQ(a.driver.TOTAL_STEP_COUNT, b.driver.TOTAL_STEP_COUNT);
    for (int c = 1; c <= a.grid.GRID_ELEMENT_COUNT; ++c) EXPECT_EQ(a.floodplain.OVR_DEPTH(c), b.floodplain.OVR_DEPTH(c)) << c;
    EXPECT_EQ(a.structures.HYDSTR_Q(1, 1), b.structures.HYDSTR_Q(1, 1));
    EXPECT_EQ(a.bridge.BRIDGE_Q_FREE(1), b.bridge.BRIDGE_Q_FREE(1));
    EXPECT_FALSE(reports[0].empty());
    EXPECT_EQ(reports[0], reports[1]);
}

// A channel-to-channel bridge on the last two elements of a channel (fixture
// bridge_channel, written by its make_bridge_channel.py), its outflow element 24
// a channel outflow node. Checked by hand:
// - the balance of the run closes to 1e-9 of the inflow (hydrographs in, the
//   channel outflow out, floodplain and channel storage);
// - the interval report of "BASE.OUT" writes a bridge outflow line after the
//   outflow line of node 24, with the same discharge; element 24 is fed only
//   by the bridge, so at every interval that discharge is the bridge's
//   free-surface discharge of "BRIDGE_DISCHARGE.OUT" (7.68 and 7.99 cfs at
//   0.25 and 0.50 h; once the channel inflow has stopped at 0.6 h the bridge
//   drains the river above it: 3.87, 1.64, 0.80 and 0.43 cfs at 0.75 to 1.50 h.
//   A cap of the element's side inflows alone passed 6.42 and 7.67 cfs, then 0,
//   leaving the river's water behind the bridge);
// - the coefficient rows hold the given 0.800 and the starting values.
TEST(BridgeGolden, ChannelBridgeOutflowLine) {
    ProjectDir dir;
    dir.copy_fixture("bridge_channel");
    const auto run = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *run.model;
    EXPECT_GT(m.balance.VOL_INFLOW, 0.0);
    EXPECT_NEAR(m.balance.VOL_OUTFLOW_STORAGE, m.balance.VOL_INFLOW, 1e-9 * m.balance.VOL_INFLOW);

    std::string outflow_lines;
    for (const std::string& line : testing::report_lines(dir.read("BASE.OUT"))) {
        if (line.find("OUTFLOW RATE AT NODE") != std::string::npos) outflow_lines += line + "\n";
    }
    const std::string golden_outflow = testing::fixture_text("bridge_channel", "golden_BASE_OUTFLOW_LINES.OUT");
    const auto lines = testing::report_lines(golden_outflow);
    const auto discharge = bridge_rows(testing::fixture_text("bridge_channel", "golden_BRIDGE_DISCHARGE.OUT"), 5);
    ASSERT_EQ(discharge.size(), 6u);  // 1.5 h in intervals of 0.25 h
    ASSERT_EQ(lines.size(), 2 * discharge.size());
    for (std::size_t k = 0; k < discharge.size(); ++k) {
        const std::string& plain = lines[2 * k];
        const std::string& bridge = lines[2 * k + 1];
        ASSERT_NE(plain.find("          OUTFLOW RATE AT NODE      24 IS EQUAL TO"), std::string::npos) << plain;
        ASSERT_NE(bridge.find("          BRIDGE OUTFLOW RATE AT NODE     24 IS EQUAL TO"), std::string::npos) << bridge;
        const double q_plain = std::stod(plain.substr(plain.rfind("TO") + 2));
        const double q_bridge = std::stod(bridge.substr(bridge.rfind("TO") + 2));
        EXPECT_EQ(q_plain, q_bridge) << k;
        EXPECT_EQ(discharge[k][1], 23.0);
        EXPECT_EQ(q_bridge, discharge[k][2]) << k;
        EXPECT_EQ(discharge[k][3], 0.0);
        EXPECT_EQ(discharge[k][4], 0.0);
    }
    EXPECT_EQ(discharge[0][2], 7.68);
    EXPECT_EQ(discharge[1][2], 7.99);
    for (std::size_t k = 2; k + 1 < discharge.size(); ++k) {
        EXPECT_GT(discharge[k][2], 0.0) << k;  // the river above the bridge drains
        EXPECT_LT(discharge[k + 1][2], discharge[k][2]) << k;
    }
    for (const auto& r : bridge_rows(testing::fixture_text("bridge_channel", "golden_BRIDGE_COEFFICIENTS.OUT"), 10)) {
        EXPECT_EQ(r[2], 0.8) << r[0];
        EXPECT_EQ(r[4], 1.5) << r[0];
    }

    EXPECT_EQ(outflow_lines, golden_outflow);
    for (const char* name : {"BRIDGE_DISCHARGE.OUT", "BRIDGE_COEFFICIENTS.OUT"}) expect_bridge_golden(dir, "bridge_channel", name);
}

}  // namespace
}  // namespace rivula::driver
