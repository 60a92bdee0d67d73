// Whole coupled runs of the fixture "groundwater_strip": a flat floodplain of
// 5 x 4 cells of 100 ft, ponded by 1 in/hr of rain and infiltrating at a
// constant Horton rate f = 0.6 in/hr, over a confined groundwater strip of
// 7 x 4 cells of 100 ft (transmissivity T = 1 ft/hr x 100 ft) between two
// constant-head columns at 50 ft. Each surface cell lies over one groundwater
// cell of columns 2 to 6.
//
// In a steady stress period the heads follow from Darcy's law for a uniform
// recharge R between two fixed heads L apart:
//     h(x) = h0 + R x (L - x) / (2 T),  R = f = 0.05 ft/hr, L = 600 ft.
#include <gtest/gtest.h>

#include <cmath>
#include <omp.h>
#include <sstream>
#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"
#include "testing/project_dir.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

constexpr double RATE = 0.6 / 12.0;   // ft/hr
constexpr double CELL_AREA = 100.0 * 100.0;
constexpr double T = 1.0 * 100.0;     // ft2/hr
constexpr double L = 600.0;
constexpr double H0 = 50.0;

struct CoupledRun {
    int status = -1;
    std::unique_ptr<Model> model;
};

CoupledRun run(const ProjectDir& dir) {
    CoupledRun r;
    r.model = std::make_unique<Model>();
    r.model->files = records::UnitTable(dir.path());
    r.model->input.check.set_echo(nullptr);
    DefaultHooks hooks;
    ui::ScriptedUi ui;
    r.status = run_model(*r.model, ui, hooks);
    return r;
}

void replace(const ProjectDir& dir, const char* file, const std::string& from, const std::string& to) {
    std::string text = dir.read(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file << ": " << from;
    text.replace(at, from.size(), to);
    dir.write(file, text);
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The heads of row `row` printed in the listing.
std::vector<double> head_row(const std::string& listing, int row) {
    std::istringstream in(listing.substr(listing.find("HEAD IN LAYER")));
    std::string line;
    std::getline(in, line);
    for (int r = 1; r <= row; ++r) std::getline(in, line);
    std::istringstream values(line);
    int index = 0;
    values >> index;
    std::vector<double> h;
    for (double v; values >> v;) h.push_back(v);
    return h;
}

// The number after a label of the listing or a report.
double value_after(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) return NAN;
    return std::stod(text.substr(at + label.size()));
}

TEST(CoupledStrip, SteadyHeadsFollowDarcysLawForTheInfiltrationRate) {
    ProjectDir dir;
    dir.copy_fixture("groundwater_strip");
    CoupledRun r = run(dir);
    ASSERT_EQ(r.status, 0) << dir.read("ERROR.CHK") << dir.read("MODFLOW_ERROR.CHK");

    const std::string listing = dir.read("MODFLOW.OUT");
    const double rise = RATE * (L / 2) * (L / 2) / (2 * T);  // 22.5 ft in the middle
    for (int row = 1; row <= 4; ++row) {
        const std::vector<double> h = head_row(listing, row);
        ASSERT_EQ(h.size(), 7u) << listing;
        for (int col = 1; col <= 7; ++col) {
            const double x = (col - 1) * 100.0;
            EXPECT_NEAR(h[col - 1], H0 + RATE * x * (L - x) / (2 * T), 0.005 * rise) << "column " << col;
        }
    }
    // The budget books what the surface handed over (f A t for each of the 20
    // cells) and closes.
    const double handed = value_after(listing, "RIVULA FP IN=");
    EXPECT_NEAR(handed, 20 * RATE * CELL_AREA * 10.0, 0.001 * handed);
    EXPECT_NEAR(value_after(listing, "  RECHARGE ="), handed, 0.01);
    // The surface lines stand under the cumulative column: "=" in column 22, the
    // value in columns 23 to 39.
    const auto at = listing.find("RIVULA FP IN=");
    const auto start = listing.rfind('\n', at) + 1;
    const std::string line = listing.substr(start, listing.find('\n', at) - start);
    EXPECT_EQ(line.size(), 39u) << line;
    EXPECT_EQ(line.find('='), 21u) << line;
    EXPECT_NEAR(std::stod(line.substr(22, 17)), handed, 1e-4);
    const double in = value_after(listing, "TOTAL IN ="), out = value_after(listing, "TOTAL OUT =");
    EXPECT_LT(std::abs(in - out) / in, 1e-4);
    // One step, one block of the infiltration grid; no return flow, no recharge grid.
    const std::string grid = dir.read("RIVULA MODFLOW INFILTRATION.OUT");
    EXPECT_EQ(count(grid, "RIVULA INFILTRATION IN LAYER 1 AT END OF TIME STEP    1 IN STRESS PERIOD    1"), 1u);
    EXPECT_EQ(count(grid, "\n"), 3u + 28u);
    EXPECT_FALSE(dir.exists("MODFLOW RIVULA RECHARGE.OUT"));
    // The surface balance closes and the mass balance shows the groundwater block.
    EXPECT_LT(std::abs(r.model->driver.VOLUME_ERROR_PERCENT), 0.01);
    const std::string summary = dir.read("SUMMARY.OUT");
    EXPECT_NEAR(value_after(summary, "TOTAL INFLOW FROM FP TO MODFLOW"), handed / 43560.0, 0.001) << summary;
}

TEST(CoupledStrip, GrowingStepsHandOverAtTheFirstIntervalEndAfterEachGroundwaterStep) {
    // Three transient steps of 10 h with TSMULT 1.5 end at 2.1053, 5.2632 and
    // 10 h. The output intervals (1 h) end at 1, 2, 3, ...; the exchange comes
    // at the first interval end at or after each groundwater step's end: 3, 6
    // and 10 h, each handing over the infiltration since the one before.
    ProjectDir dir;
    dir.copy_fixture("groundwater_strip");
    replace(dir, "strip.dis", "10.0 1 1.0 SS", "10.0 3 1.5 TR");
    replace(dir, "strip.lpf", "CONSTANT 1.0\nCONSTANT 1.0\n", "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1e-4\n");
    CoupledRun r = run(dir);
    ASSERT_EQ(r.status, 0) << dir.read("ERROR.CHK") << dir.read("MODFLOW_ERROR.CHK");

    const double exchanges[3] = {3.0, 6.0, 10.0};
    const std::string grid = dir.read("RIVULA MODFLOW INFILTRATION.OUT");
    std::istringstream totals(dir.read("MODFLOW FP INFILTRATION TOTALS.OUT"));
    double before = 0.0;
    for (int k = 0; k < 3; ++k) {
        char header[100];
        std::snprintf(header, sizeof header, "AT END OF TIME STEP%5d IN STRESS PERIOD    1", k + 1);
        EXPECT_EQ(count(grid, header), 1u) << grid;
        std::string line;
        ASSERT_TRUE(std::getline(totals, line));
        const double time = value_after(line, "Time =");
        EXPECT_GE(time, exchanges[k] - 1e-6);
        EXPECT_LT(time, exchanges[k] + 30.0 / 3600.0);
        const double volume = value_after(line, "(FT^3 or M^3)=");
        EXPECT_NEAR(volume, 20 * RATE * CELL_AREA * (exchanges[k] - before), 0.002 * volume) << line;
        before = exchanges[k];
    }
    // The surface's groundwater clock followed the growing steps to the model's end.
    EXPECT_FLOAT_EQ(r.model->driver.TIME_MODFLOW, 10.0f);
    EXPECT_EQ(r.model->groundwater.MODFLOW_STEP, 3);
}

TEST(CoupledStrip, DaysPeriodsBeyondTheSurfaceRunWarnAndEndWithoutTheLastExchange) {
    // ITMUNI 4: periods of 1, 2 and 3 days end at 24, 72 and 144 hours; the
    // surface run lasts 100 hours.
    ProjectDir dir;
    dir.copy_fixture("groundwater_strip");
    replace(dir, "CONT.DAT", "  10.000   1.000", " 100.000  12.000");
    replace(dir, "RAIN.DAT", "10.0 0.0 0 0\nR 0.0 0.0\nR 10.0 1.0", "100.0 0.0 0 0\nR 0.0 0.0\nR 100.0 1.0");
    replace(dir, "strip.dis", "1 4 7 1 3 1", "1 4 7 3 4 1");
    replace(dir, "strip.dis", "10.0 1 1.0 SS", "1.0 1 1.0 TR\n2.0 1 1.0 TR\n3.0 1 1.0 TR");
    replace(dir, "strip.lpf", "CONSTANT 1.0\nCONSTANT 1.0\n", "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1e-4\n");
    CoupledRun r = run(dir);
    ASSERT_EQ(r.status, 0) << dir.read("ERROR.CHK") << dir.read("MODFLOW_ERROR.CHK");

    EXPECT_FLOAT_EQ(r.model->driver.MODFLOW_TOTAL_TIME, 144.0f);
    EXPECT_NE(dir.read("MODFLOW_ERROR.CHK").find("MODFLOW TOTAL TIME IS GREATER THAN TOTAL TIME (SIMUL)"),
              std::string::npos);
    EXPECT_EQ(count(dir.read("ERROR.CHK"), "MODFLOW SIMULATION TIME IS GREATER THAN RIVULA SIMULATION TIME"), 1u);
    // Two exchanges (24 h and 72 h), none for the step ending at 144 h.
    const std::string grid = dir.read("RIVULA MODFLOW INFILTRATION.OUT");
    EXPECT_EQ(count(grid, "RIVULA INFILTRATION IN LAYER"), 2u);
    // (the end-of-run report leaves the totals in acre-feet)
    EXPECT_NEAR(r.model->groundwater.MODFLOW_FP_INFIL_TOTAL * 43560.0, 20 * RATE * CELL_AREA * 72.0, 0.001 * 72000.0 * 20);
}

TEST(CoupledStrip, AGroundwaterRunShorterThanTheSurfaceRunIsFinishedEarly) {
    ProjectDir dir;
    dir.copy_fixture("groundwater_strip");
    replace(dir, "strip.dis", "10.0 1 1.0 SS", "4.0 2 1.0 SS");
    CoupledRun r = run(dir);
    ASSERT_EQ(r.status, 0) << dir.read("ERROR.CHK") << dir.read("MODFLOW_ERROR.CHK");

    EXPECT_NE(dir.read("MODFLOW_ERROR.CHK").find("WARNING: MODFLOW TOTAL TIME IS LESS THAN TOTAL TIME (SIMUL)"),
              std::string::npos);
    EXPECT_EQ(r.model->control.IMODFLOW, 2);
    EXPECT_EQ(count(dir.read("RIVULA MODFLOW INFILTRATION.OUT"), "RIVULA INFILTRATION IN LAYER"), 2u);
    EXPECT_EQ(count(dir.read("MODFLOW.OUT"), "Run end date and time"), 1u);
    // Only the first 4 hours of infiltration reached the groundwater model.
    EXPECT_NEAR(r.model->groundwater.MODFLOW_FP_INFIL_TOTAL * 43560.0, 20 * RATE * CELL_AREA * 4.0, 0.002 * 40000.0);
    EXPECT_GE(r.model->clock.TIME, 10.0);
}

TEST(CoupledStrip, AStepThatStopsTheGroundwaterModelEndsTheRunWithItsReports) {
    ProjectDir dir;
    dir.copy_fixture("groundwater_strip");
    dir.write("strip.pcg", "200 1 1\n1e-30 1e-30 1.0 0 0 0 1.0\n");  // one inner iteration, closure never met
    CoupledRun r = run(dir);
    EXPECT_EQ(r.status, EXIT_RUN_ERROR);
    EXPECT_NE(dir.read("MODFLOW.OUT").find("FAILURE TO MEET SOLVER CONVERGENCE CRITERIA"), std::string::npos);
    EXPECT_NE(dir.read("MODFLOW_ERROR.CHK").find("DID NOT CONVERGE"), std::string::npos);
    EXPECT_NE(dir.read("SUMMARY.OUT").find("TOTAL INFLOW FROM FP TO MODFLOW"), std::string::npos);
}

TEST(CoupledStrip, ANameWithoutItsExtensionFindsTheNameFileAndItsOwnConversionFile) {
    // "MODFLOW.DAT" names "strip": the name file is "strip.nam", the conversion
    // file "strip.GEN" (the name as given, with ".GEN").
    ProjectDir dir;
    dir.copy_fixture("groundwater_strip");
    dir.write("MODFLOW.DAT", "strip\n");
    dir.write("strip.GEN", dir.read("strip.nam.GEN"));
    std::filesystem::remove(dir.file("strip.nam.GEN"));
    CoupledRun r = run(dir);
    ASSERT_EQ(r.status, 0) << dir.read("ERROR.CHK");
    EXPECT_EQ(count(dir.read("RIVULA MODFLOW INFILTRATION.OUT"), "RIVULA INFILTRATION IN LAYER"), 1u);
}

TEST(CoupledStrip, OneThreadAndFourThreadsHandOverTheSameVolumesAndHeads) {
    std::string grids[2], heads[2];
    const int threads[2] = {1, 4};
    const int before = omp_get_max_threads();
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(threads[k]);
        ProjectDir dir;
        dir.copy_fixture("groundwater_strip");
        ASSERT_EQ(run(dir).status, 0);
        grids[k] = dir.read("RIVULA MODFLOW INFILTRATION.OUT");
        const std::string listing = dir.read("MODFLOW.OUT");
        heads[k] = listing.substr(listing.find("HEAD IN LAYER"), listing.find("VOLUMETRIC BUDGET") - listing.find("HEAD IN LAYER"));
    }
    omp_set_num_threads(before);
    EXPECT_EQ(grids[0], grids[1]);
    EXPECT_EQ(heads[0], heads[1]);
}

// A set-up that cannot go on: the data-error exit before the first step, with
// the message in "ERROR.CHK".
struct SetUpCase {
    const char* name;
    const char* file;      // written with `text` (an empty name removes nothing)
    const char* text;
    const char* remove;    // a file removed, or ""
    const char* message;   // part of the message
};

class SetUpError : public ::testing::TestWithParam<SetUpCase> {};

TEST_P(SetUpError, TakesTheDataErrorExit) {
    const SetUpCase& c = GetParam();
    ProjectDir dir;
    dir.copy_fixture("groundwater_strip");
    if (*c.file) dir.write(c.file, c.text);
    if (*c.remove) std::filesystem::remove(dir.file(c.remove));
    CoupledRun r = run(dir);
    EXPECT_EQ(r.status, EXIT_DATA_ERRORS);
    EXPECT_EQ(r.model->driver.ATTEMPT_COUNT, 0);
    EXPECT_NE(dir.read("ERROR.CHK").find(c.message), std::string::npos) << dir.read("ERROR.CHK");
}

std::string conversion_with(int element, const std::string& record) {
    std::string text;
    for (int n = 1; n <= 20; ++n)
        text += n == element ? record + "\n" : std::to_string((n - 1) % 5 + 2) + " " + std::to_string((n - 1) / 5 + 1) + "\n";
    return text;
}

const std::vector<SetUpCase>& set_up_cases() {
    static const std::string short_file = conversion_with(0, "").substr(0, 4 * 19);
    static const std::string long_file = conversion_with(0, "") + "2 1\n";
    static const std::string letters = conversion_with(7, "3 x");
    static const std::string outside = conversion_with(20, "8 4");
    static const std::string negative = conversion_with(3, "-1 2");
    static const std::vector<SetUpCase> cases = {
        {"no_modflow_dat", "", "", "MODFLOW.DAT", "MODFLOW.DAT FILE IS EMPTY OR DOES NOT EXIST"},
        {"empty_modflow_dat", "MODFLOW.DAT", "", "", "MODFLOW.DAT FILE IS EMPTY OR DOES NOT EXIST"},
        {"no_name_file", "", "", "strip.nam", "\"strip.nam\" GIVEN IN MODFLOW.DAT DOES NOT EXIST"},
        {"no_conversion_file", "", "", "strip.nam.GEN", "strip.nam.GEN: THE FILE DOES NOT EXIST"},
        {"short_conversion_file", "strip.nam.GEN", short_file.c_str(), "", "strip.nam.GEN, LINE 20: THE FILE ENDS AFTER 19"},
        {"long_conversion_file", "strip.nam.GEN", long_file.c_str(), "", "LINE 21: THE FILE HOLDS MORE RECORDS"},
        {"letters_in_conversion", "strip.nam.GEN", letters.c_str(), "", "LINE 7: THE COLUMN AND ROW OF GRID ELEMENT 7"},
        {"negative_column", "strip.nam.GEN", negative.c_str(), "", "LINE 3: COLUMN -1 AND ROW 2"},
        {"cell_outside_grid", "strip.nam.GEN", outside.c_str(), "", "LINE 20: COLUMN 8 AND ROW 4 ARE OUTSIDE"},
        {"metres_in_english_run", "strip.dis", "1 4 7 1 3 2\n0\nCONSTANT 100\nCONSTANT 100\nCONSTANT 100\nCONSTANT 0\n10 1 1 SS\n",
         "", "LENUNI 2"},
        {"undefined_time_unit", "strip.dis", "1 4 7 1 0 1\n0\nCONSTANT 100\nCONSTANT 100\nCONSTANT 100\nCONSTANT 0\n10 1 1 SS\n",
         "", "ITMUNI 0"},
        {"no_rch_file", "strip.nam", "LIST 7 strip.lst\nDIS 11 strip.dis\nBAS6 12 strip.bas\nLPF 13 strip.lpf\nPCG 14 strip.pcg\n",
         "", "LISTS NO RCH FILE"},
        {"illegal_option", "strip.rch", "5 0\n", "", "NRCHOP 5 is outside 1 to 4"},
        {"zero_option", "strip.rch", "0 0\n", "", "NRCHOP 0 is outside 1 to 4"},
        {"reuse_in_first_period", "strip.rch", "1 0\n-1\n", "", "INRECH -1 in the first stress period"},
        {"parameters_with_arrays", "strip.rch", "PARAMETER 2\n1 0\n", "", "recharge parameters (PARAMETER 2)"},
        {"recharge_layer_zero", "strip.rch", "2 0\n0 0\nCONSTANT 0.0\nCONSTANT 0\n", "",
         "the recharge layer 0 of column 1, row 1"},
        {"bad_model_input", "strip.lpf", "0 -1e30 0\n0\n0\n1.0\n0\n0\nCONSTANT x\n", "", "strip.lpf"},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(GroundwaterStrip, SetUpError, ::testing::ValuesIn(set_up_cases()),
                         [](const ::testing::TestParamInfo<SetUpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rivula::driver
