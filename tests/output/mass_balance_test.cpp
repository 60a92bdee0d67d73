// The mass balance of the end-of-run report: a closed basin whose balance
// closes in acre-feet and in cubic metres, the lines of each switch
// combination, and the run totals converted once.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "end_of_run_fixture.h"
#include "output/mass_balance.h"
#include "output/output_sequence.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::testing {
namespace {

// One acre-foot: 43,560 square feet covered one foot deep.
constexpr double FT3_PER_AF = 43560.0;

// A basin of 2 x 2 cells of 100 ft2 (or m2): cell 4 an outflow node. Water
// stored on cells 1..3: `storage`; let out through the node: `outflow`;
// infiltrated from cells 1..3: `infiltrated`; all three as volumes (ft3 or m3),
// and the inflow their sum.
void closed_basin(Model& m, bool metric, double storage, double outflow, double infiltrated) {
    // Set before the report runs, because it decides whether volumes are converted to acre-feet or
    // printed as cubic metres.
    m.units.UNITS_SWITCH = metric ? 1 : 0;
    // Zero infiltration also turns the switch off, which changes the labels of the total lines. A
    // test that needs other switches must set them after this call.
    m.control.INFIL = infiltrated > 0.0 ? 1 : 0;
    // An equal depth on three cells: for 43,560 ft3 it is 43,560 / 3 / 100 = 145.2 ft. The 100 has
    // to match the cell area of the rig.
    for (int i = 1; i <= 3; ++i) m.floodplain.OVR_DEPTH(i) = storage / 3.0 / 100.0;
    m.floodplain.OVR_OUTFLOW_NODE(4) = 1;
    m.outflow.OUTFLOW_NODE_COUNT = 1;
    // One entry with the value 4, the number of the outflow cell.
    m.outflow.OUTFLOW_NODE_CELL.assign(1, 4);
    m.outflow.MAX_OUTFLOW_Q.assign(1, 0.0f);
    m.outflow.MAX_OUTFLOW_Q_TIME.assign(1, 0.0);
    m.driver.OUTFLOW_FP_VOL = outflow;
    m.infil.INFIL_CUM.assign(4, 0.0);
    m.infil.INFIL_CUM_VOLUME.assign(4, 0.0);
    // A third on each storing cell, so that the sum over the grid gives back the whole volume.
    for (int i = 1; i <= 3; ++i) m.infil.INFIL_CUM_VOLUME(i) = infiltrated / 3.0;
    // The inflow is derived from the three parts, so the balance closes by construction and a
    // difference in the report comes from the report itself.
    m.driver.STARTING_WS_VOLUME = storage + outflow + infiltrated;
    // With a tolerance of zero no stored depth, however small, can fall below it.
    m.floodplain.CELL_TOL.fill(0.0);
}

// Runs the complete end-of-run output, not just the balance, and returns the summary text. It may
// be called again on the same rig, where the model keeps what the first call changed.
std::string run_output(ReportRig& rig) {
    ui::ScriptedUi ui;
    output::EndOfRunParts parts;
    output::OUTPUT(*rig.m, ui, parts);
    return rig.text("SUMMARY.OUT");
}

// The water column: columns 58-72.
double water(const std::string& text, const std::string& label) { return value_after(text, label, 58, 72); }

TEST(MassBalance, ClosedBasinClosesInAcreFeet) {
    ReportRig rig(2, 2);
    // In acre-feet: 1 stored, 0.5 let out and 0.5 infiltrated, so an inflow of 2.
    closed_basin(*rig.m, false, FT3_PER_AF, 0.5 * FT3_PER_AF, 0.5 * FT3_PER_AF);
    const std::string s = run_output(rig);
    EXPECT_EQ(water(s, "SURFACE WATER INFLOW HYDROGRAPH"), 2.0);
    EXPECT_EQ(water(s, "WATER LOST TO INFILTRATION"), 0.5);
    EXPECT_EQ(water(s, "FLOODPLAIN STORAGE"), 1.0);  // 43,560 ft3 is 1.000 acre-ft
    EXPECT_EQ(water(s, "FLOODPLAIN OUTFLOW HYDROGRAPH"), 0.5);
    EXPECT_EQ(water(s, "FLOODPLAIN OUTFLOW, INFILTRATION & STORAGE"), 2.0);
    // Infiltrated water is a loss, not outflow, so this total is 0.5 while the total below it
    // includes all three parts.
    EXPECT_EQ(water(s, "TOTAL OUTFLOW FROM GRID SYSTEM"), 0.5);
    EXPECT_EQ(water(s, "TOTAL VOLUME OF OUTFLOW AND STORAGE"), 2.0);
    EXPECT_TRUE(has_line(s, "                           *** INFLOW (ACRE-FEET) ***"));
    // "BASE.OUT" carries the same balance.
    EXPECT_EQ(water(rig.text("BASE.OUT"), "TOTAL VOLUME OF OUTFLOW AND STORAGE"), 2.0);
    // Each total converted once, and a second report changes nothing.
    EXPECT_DOUBLE_EQ(rig.m->driver.STARTING_WS_VOLUME, 2.0);
    EXPECT_DOUBLE_EQ(rig.m->driver.OUTFLOW_FP_VOL, 0.5);
    // Converting again would divide the 2.0 by 43,560 once more, so the unchanged value shows that
    // the conversion is remembered between reports.
    run_output(rig);
    EXPECT_DOUBLE_EQ(rig.m->driver.STARTING_WS_VOLUME, 2.0);
}

TEST(MassBalance, ClosedBasinClosesInCubicMetres) {
    ReportRig rig(2, 2);
    // The inflow is 300 + 150 + 60 = 510, and the figures appear in the report undivided.
    closed_basin(*rig.m, true, 300.0, 150.0, 60.0);
    const std::string s = run_output(rig);
    EXPECT_TRUE(has_line(s, "                           *** INFLOW (CU METERS) ***"));
    EXPECT_EQ(water(s, "SURFACE WATER INFLOW HYDROGRAPH"), 510.0);
    EXPECT_EQ(water(s, "WATER LOST TO INFILTRATION"), 60.0);
    EXPECT_EQ(water(s, "FLOODPLAIN STORAGE"), 300.0);
    EXPECT_EQ(water(s, "FLOODPLAIN OUTFLOW HYDROGRAPH"), 150.0);
    EXPECT_EQ(water(s, "TOTAL VOLUME OF OUTFLOW AND STORAGE"), 510.0);
}

TEST(MassBalance, WithoutOutflowNodesTheHyphensAloneAndNoOutflowTotal) {
    ReportRig rig(2, 2);
    closed_basin(*rig.m, false, FT3_PER_AF, 0.0, 0.0);
    // Set after the basin is built, because closed_basin always enters one node. The hydrograph
    // line disappears, but the total outflow line stays and shows zero.
    rig.m->outflow.OUTFLOW_NODE_COUNT = 0;
    const std::string s = run_output(rig);
    EXPECT_FALSE(has_line(s, "FLOODPLAIN OUTFLOW HYDROGRAPH"));
    EXPECT_EQ(water(s, "TOTAL OUTFLOW FROM GRID SYSTEM"), 0.0);
    EXPECT_EQ(water(s, "FLOODPLAIN OUTFLOW AND STORAGE"), 1.0);
}

TEST(MassBalance, NoBaseOutLinesWithNoprtfp2) {
    ReportRig rig(2, 2);
    closed_basin(*rig.m, false, FT3_PER_AF, 0.0, 0.0);
    rig.m->control.NOPRTFP = 2;
    const std::string s = run_output(rig);
    // The file is empty rather than shortened, while the summary still carries the balance.
    EXPECT_EQ(rig.text("BASE.OUT"), "");
    EXPECT_EQ(water(s, "FLOODPLAIN STORAGE"), 1.0);
}

TEST(MassBalance, MudflowValuesStandInTheSecondColumn) {
    ReportRig rig(2, 2);
    closed_basin(*rig.m, false, FT3_PER_AF, 0.0, 0.0);
    Model& m = *rig.m;
    m.control.MUD = 1;
    m.outflow.OUTFLOW_NODE_COUNT = 0;
    // A concentration by volume of one half on each cell; the storage expected below stays at 1.0
    // because that column holds the bulked volume.
    m.sediment.OVR_CV.assign(4, 0.5);
    m.sediment.MAX_CONC.assign(4, 0.0);
    const std::string s = run_output(rig);
    EXPECT_EQ(value_after(s, "FLOODPLAIN STORAGE", 76, 90), 1.0);        // bulked
    EXPECT_EQ(value_after(s, "FLOODPLAIN OUTFLOW AND STORAGE", 76, 90), 1.0);
    // The value that value_after gives when the columns are blank, so it cannot be mistaken for a
    // printed zero.
    EXPECT_EQ(value_after(s, "FLOODPLAIN STORAGE", 58, 72), 1.0e300);  // nothing in the water column
}

// The labels of the inflow, loss and floodplain total lines, in file order.
std::vector<std::string> balance_labels(const std::string& text) {
    // The first match wins, so a label that begins with another must come before it: "WATER LOST
    // TO INFILTRATION & INTERCEPTION" stands ahead of "WATER LOST TO INFILTRATION", which would
    // otherwise claim both lines.
    static const std::vector<std::string> candidates = {
        "TOTAL POINT RAINFALL:", "RAINFALL VOLUME", "INFLOW HYDROGRAPHS + RAINFALL",
        "OVERLAND INFILTRATED AND INTERCEPTED WATER", "RAINFALL INTERCEPTION",
        "WATER LOST TO INFILTRATION & INTERCEPTION", "WATER LOST TO INFILTRATION", "WATER LOST TO EVAPORATION",
        "WATER LOST TO INTERCEPTION", "FLOODPLAIN STORAGE", "FLOODPLAIN OUTFLOW AND STORAGE",
        "FLOODPLAIN OUTFLOW, INTERCEPTION & STORAGE", "FLOODPLAIN OUTFLOW, INFILTRATION & STORAGE",
        "TOTAL EVAPORATION:"};
    std::vector<std::string> found;
    for (const std::string& line : lines_of(text)) {
        for (const std::string& c : candidates) {
            // Searching backwards from position 0 can only match at the start of the line, so a
            // label further along does not count.
            if (line.rfind(c, 0) == 0) {
                found.push_back(c);
                break;
            }
        }
    }
    return found;
}

using Switches = std::tuple<int, int, int>;  // IRAIN, INFIL, EVAP_SWITCH

class BalanceLines : public ::testing::TestWithParam<std::tuple<Switches, std::vector<std::string>>> {};

TEST_P(BalanceLines, LinesOfTheSwitchCombination) {
    const auto& [switches, expected] = GetParam();
    const auto [irain, infil, evap] = switches;
    ReportRig rig(2, 2);
    Model& m = *rig.m;
    closed_basin(m, false, FT3_PER_AF, 0.0, 0.0);
    m.outflow.OUTFLOW_NODE_COUNT = 0;
    // The switches follow closed_basin, which would otherwise reset INFIL to 0 for an infiltration
    // of zero.
    m.control.IRAIN = irain;
    m.control.INFIL = infil;
    m.control.EVAP_SWITCH = evap;
    // Interception, rain and evaporation amounts are set in every case, even with their switches
    // off. The cases without them therefore show that the switches, not the stored amounts, select
    // the lines.
    m.rain.RAIN_INTERCEPT_CAP.assign(4, 0.01);
    m.rain.RAIN_INTERCEPT_CUM.assign(4, 0.01);
    m.driver.RAIN_VOLUME = 0.25;
    m.evap.EVAP_FP_VOLUME = 0.1 * FT3_PER_AF;
    EXPECT_EQ(balance_labels(run_output(rig)), expected);
}

const std::vector<std::string> RAIN = {"TOTAL POINT RAINFALL:", "RAINFALL VOLUME", "INFLOW HYDROGRAPHS + RAINFALL"};

// The first list is taken by value, so RAIN itself stays unchanged for the next case.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Evaporation adds its loss line and a closing total but leaves the label of the floodplain total
// alone. Its loss line follows plain infiltration yet precedes both interception lines. With rain
// and infiltration both on, the floodplain total is labelled for infiltration.
INSTANTIATE_TEST_SUITE_P(
    EverySwitchCombination, BalanceLines,
    ::testing::Values(
        std::make_tuple(Switches{0, 0, 0}, std::vector<std::string>{"FLOODPLAIN STORAGE", "FLOODPLAIN OUTFLOW AND STORAGE"}),
        std::make_tuple(Switches{0, 0, 1},
                        std::vector<std::string>{"WATER LOST TO EVAPORATION", "FLOODPLAIN STORAGE",
                                                 "FLOODPLAIN OUTFLOW AND STORAGE", "TOTAL EVAPORATION:"}),
        std::make_tuple(Switches{0, 1, 0},
                        std::vector<std::string>{"WATER LOST TO INFILTRATION", "FLOODPLAIN STORAGE",
                                                 "FLOODPLAIN OUTFLOW, INFILTRATION & STORAGE"}),
        std::make_tuple(Switches{0, 1, 1},
                        std::vector<std::string>{"WATER LOST TO INFILTRATION", "WATER LOST TO EVAPORATION",
                                                 "FLOODPLAIN STORAGE", "FLOODPLAIN OUTFLOW, INFILTRATION & STORAGE",
                                                 "TOTAL EVAPORATION:"}),
        std::make_tuple(Switches{1, 0, 0},
                        join(RAIN, {"RAINFALL INTERCEPTION", "WATER LOST TO INTERCEPTION", "FLOODPLAIN STORAGE",
                                    "FLOODPLAIN OUTFLOW, INTERCEPTION & STORAGE"})),
        std::make_tuple(Switches{1, 0, 1},
                        join(RAIN, {"RAINFALL INTERCEPTION", "WATER LOST TO EVAPORATION", "WATER LOST TO INTERCEPTION",
                                    "FLOODPLAIN STORAGE", "FLOODPLAIN OUTFLOW, INTERCEPTION & STORAGE",
                                    "TOTAL EVAPORATION:"})),
        std::make_tuple(Switches{1, 1, 0},
                        join(RAIN, {"OVERLAND INFILTRATED AND INTERCEPTED WATER",
                                    "WATER LOST TO INFILTRATION & INTERCEPTION", "FLOODPLAIN STORAGE",
                                    "FLOODPLAIN OUTFLOW, INFILTRATION & STORAGE"})),
        std::make_tuple(Switches{1, 1, 1},
                        join(RAIN, {"OVERLAND INFILTRATED AND INTERCEPTED WATER", "WATER LOST TO EVAPORATION",
                                    "WATER LOST TO INFILTRATION & INTERCEPTION", "FLOODPLAIN STORAGE",
                                    "FLOODPLAIN OUTFLOW, INFILTRATION & STORAGE", "TOTAL EVAPORATION:"}))));

TEST(MassBalance, InterceptionOnlyWithoutInfiltrationMakesTheLossDepth) {
    ReportRig rig(2, 2);
    Model& m = *rig.m;
    closed_basin(m, false, FT3_PER_AF, 0.0, 0.0);
    m.outflow.OUTFLOW_NODE_COUNT = 0;
    m.control.IRAIN = 1;
    m.rain.RAIN_INTERCEPT_CAP.assign(4, 0.05);
    // The cumulative depth equals the capacity, and 0.05 ft x 12 gives the 0.6 inches read below.
    m.rain.RAIN_INTERCEPT_CUM.assign(4, 0.05);  // 0.05 ft held on every counted cell: 0.6 inches
    const std::string s = run_output(rig);
    EXPECT_EQ(value_after(s, "RAINFALL INTERCEPTION", 62, 67), 0.6);
    // 4 cells x 100 ft2 x 0.05 ft = 20 ft3 of interception.
    EXPECT_NEAR(water(s, "WATER LOST TO INTERCEPTION"), 20.0 / FT3_PER_AF, 0.0005);
}

TEST(MassBalance, DownstreamSystemsInTheSummaryOnly) {
    ReportRig rig(2, 2);
    closed_basin(*rig.m, false, FT3_PER_AF, 0.0, 0.0);
    Model& m = *rig.m;
    m.outflow.OUTFLOW_NODE_COUNT = 0;
    for (const int n : {1, 2}) {
        // The arrays are indexed by the system's own number, 1 or 2, not from zero.
        m.outflow.OUTFLOW_DS_NODE_COUNT[static_cast<std::size_t>(n)] = 1;
        // One acre-foot for system 1 and two for system 2, given in cubic feet, so that swapped
        // columns would show.
        m.outflow.OUTFLOW_DS_VOLUME[static_cast<std::size_t>(n)] = n * FT3_PER_AF;
    }
    const std::string s = run_output(rig);
    // System 1 in the water column, system 2 fourteen columns further right.
    EXPECT_NEAR(value_after(s, "OUTFLOW VOLUME TO DOWNSTREAM GRID SYSTEM No. 1", 58, 72), 1.0, 0.0005);
    EXPECT_NEAR(value_after(s, "OUTFLOW VOLUME TO DOWNSTREAM GRID SYSTEM No. 2", 72, 86), 2.0, 0.0005);
    EXPECT_FALSE(has_line(rig.text("BASE.OUT"), "OUTFLOW VOLUME TO DOWNSTREAM"));
    // Scaled in place by 1/43560 in single precision.
    EXPECT_DOUBLE_EQ(m.outflow.OUTFLOW_DS_VOLUME[2], 2.0 * FT3_PER_AF * static_cast<double>(1.0f / 43560.0f));
}

TEST(MassBalance, AverageElementRainfallWithoutRainIsZero) {
    // Five dry elements leave nothing to average, and the result must be 0 rather than a division
    // by zero.
    EXPECT_EQ(output::average_element_rainfall(Table<double>(5, 0.0)), 0.0);
    Table<double> totals(4, 0.0);
    totals(2) = 2.0;
    totals(4) = 3.0;
    // Only elements that received rain count: (2 + 3) / 2 = 2.5, whereas dividing by all four
    // would give 1.25.
    EXPECT_DOUBLE_EQ(output::average_element_rainfall(totals), 2.5);
}

}  // namespace
}  // namespace rivula::testing
