// A run continued from the restart snapshot reports the same output intervals as
// the uninterrupted run after the restart, and its rain, interception and
// infiltration carry on where the first part left them.
//
// The project is the small valley: rain on a 600-cell floodplain with
// Green-Ampt infiltration, a 0.01 ft depth below which a cell does not
// infiltrate, and an initial abstraction on five cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "same_steps.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

constexpr double CONTINUED_RESTART = 0.5;  // hours: the end of the first part
constexpr double CONTINUED_END = 1.0;      // hours
constexpr double CONTINUED_INTERVAL = 0.1;  // hours: the output interval

// The small valley with run length `hours`, output interval 0.1 h, display
// mode 1 (a snapshot present is continued), English units, snapshots on, and
// the time-dependent text output every 0.1 h.
void continued_valley(const ProjectDir& dir, double hours) {
    if (!dir.exists("TOPO.DAT")) dir.copy_fixture("valley_small");
    std::string control = dir.read("CONT.DAT");
    std::istringstream lines(control);
    std::string line;
    std::vector<std::string> records;
    while (std::getline(lines, line)) records.push_back(line);
    ASSERT_GE(records.size(), 7u);
    char first[64];
    std::snprintf(first, sizeof first, "%8.3f   0.100    1    0    1", hours);
    records[0] = first;
    records[6] = "    1    0.100";
    std::string text;
    for (const std::string& r : records) text += r + "\n";
    dir.write("CONT.DAT", text);
}

// The interval rows of "SUMMARY.OUT": the lines before the mass balance that
// hold the time, the mean step and the volume error.
std::vector<std::string> continued_summary_rows(const std::string& summary) {
    std::vector<std::string> rows;
    std::istringstream in(summary.substr(0, summary.find("MASS BALANCE")));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        double time = 0.0, dt = 0.0, error = 0.0, percent = 0.0;
        std::string rest;
        if ((words >> time >> dt >> error >> percent) && !(words >> rest)) rows.push_back(line);
    }
    return rows;
}

double continued_row_time(const std::string& row) { return std::stod(row); }

// The times of the time-dependent text output ("TIMDEP.OUT": a line holding the time alone).
std::vector<double> continued_timdep_times(const std::string& timdep) {
    std::vector<double> times;
    std::istringstream in(timdep);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        double t = 0.0;
        std::string rest;
        if ((words >> t) && !(words >> rest)) times.push_back(t);
    }
    return times;
}

// The uninterrupted run to 1 h, recording its step control at 0.5 h.
RunResult continued_whole_run(const ProjectDir& dir) {
    continued_valley(dir, CONTINUED_END);
    testing::recorded_steps() = {};
    testing::recorded_stop() = CONTINUED_RESTART;
    return testing::run_project<testing::StepRecorder<DefaultHooks>>(dir);
}

// The first part to 0.5 h; the caller continues it to 1 h.
double continued_first_part(const ProjectDir& dir) {
    continued_valley(dir, CONTINUED_RESTART);
    RunResult first = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(first.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    continued_valley(dir, CONTINUED_END);
    return first.model->clock.TIME;
}

TEST(ContinuedIntervals, WithTheSameStepsTheReportsAndInfiltrationRepeatTheWholeRun) {
    ProjectDir whole;
    RunResult a = continued_whole_run(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");
    ASSERT_TRUE(testing::recorded_steps().seen);

    ProjectDir parts;
    const double restart = continued_first_part(parts);
    const std::string timdep_first_part = parts.read("TIMDEP.OUT");
    RunResult c = testing::run_project<testing::SameSteps<DefaultHooks>>(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c.model->input.CONTINUE_SIMULATION, 1);
    const Model& ma = *a.model;
    const Model& mc = *c.model;

    // The summary rows of the continued run are the whole run's rows after the
    // restart, one per interval, none at the restart time.
    std::vector<std::string> after;
    for (const std::string& row : continued_summary_rows(whole.read("SUMMARY.OUT"))) {
        if (continued_row_time(row) > restart) after.push_back(row);
    }
    ASSERT_EQ(after.size(), 5u);  // 0.6, 0.7, 0.8, 0.9 and 1.0 h
    EXPECT_EQ(continued_summary_rows(parts.read("SUMMARY.OUT")), after);

    // The time-dependent output appended after the first part goes on at the
    // whole run's times.
    const std::vector<double> whole_times = continued_timdep_times(whole.read("TIMDEP.OUT"));
    const std::vector<double> first_times = continued_timdep_times(timdep_first_part);
    const std::vector<double> parts_times = continued_timdep_times(parts.read("TIMDEP.OUT"));
    EXPECT_EQ(parts_times, whole_times);
    ASSERT_FALSE(first_times.empty());

    // Rain, interception and infiltration carry on: the same steps give the
    // same losses and depths in every cell.
    EXPECT_EQ(mc.rain.RAIN_CUMULATIVE, ma.rain.RAIN_CUMULATIVE);
    for (int cell = 1; cell <= ma.grid.GRID_ELEMENT_COUNT; ++cell) {
        EXPECT_EQ(mc.infil.INFIL_CUM(cell), ma.infil.INFIL_CUM(cell)) << cell;
        EXPECT_EQ(mc.rain.RAIN_INTERCEPT_CUM(cell), ma.rain.RAIN_INTERCEPT_CUM(cell)) << cell;
        EXPECT_EQ(mc.floodplain.OVR_DEPTH(cell), ma.floodplain.OVR_DEPTH(cell)) << cell;
    }
}

TEST(ContinuedIntervals, UnderTheRestartRuleEachIntervalIsReportedOnce) {
    ProjectDir whole;
    continued_valley(whole, CONTINUED_END);
    RunResult a = testing::run_project<DefaultHooks>(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");

    ProjectDir parts;
    const double restart = continued_first_part(parts);
    RunResult c = testing::run_project<DefaultHooks>(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");

    // The first step after the restart closes no interval: the continued run's
    // rows fall in the intervals 0.6 to 1.0 h, one each, each at or just after
    // its interval end (within a step of at most 30 s).
    const std::vector<std::string> rows = continued_summary_rows(parts.read("SUMMARY.OUT"));
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const double end = CONTINUED_RESTART + CONTINUED_INTERVAL * static_cast<double>(k + 1);
        EXPECT_GE(continued_row_time(rows[k]), end - 0.0005) << rows[k];  // the row prints the time to 0.001 h
        EXPECT_LT(continued_row_time(rows[k]), end + 30.0 / 3600.0 + 0.0005) << rows[k];
    }
    EXPECT_GT(continued_row_time(rows.front()), restart + 0.05);

    // Infiltration under the restart rule. A cell wet by rain alone infiltrates
    // only while deeper than 0.01 ft, and a step's loss is capped by the depth:
    // it ends between a little below and a step's rain above 0.01 ft, wherever
    // its steps fell. The same rain so leaves the infiltrated depths of two runs
    // with other step lengths less than 0.01 ft apart (the valley's step limit
    // of 30 s takes at most 0.0083 ft from a first-wetted cell 0.01 ft deep:
    // K 0.35 in/h, suction 6.5 in, deficit 0.2475).
    const Model& ma = *a.model;
    const Model& mc = *c.model;
    double largest = 0.0, infiltrated_a = 0.0, infiltrated_c = 0.0;
    for (int cell = 1; cell <= ma.grid.GRID_ELEMENT_COUNT; ++cell) {
        largest = std::max(largest, std::fabs(mc.infil.INFIL_CUM(cell) - ma.infil.INFIL_CUM(cell)));
        infiltrated_a += ma.infil.INFIL_CUM_VOLUME(cell);
        infiltrated_c += mc.infil.INFIL_CUM_VOLUME(cell);
    }
    RecordProperty("largest_infiltration_difference_ft", std::to_string(largest));
    RecordProperty("infiltrated_volume_ratio", std::to_string(infiltrated_c / infiltrated_a));
    EXPECT_LT(largest, 0.01);
    EXPECT_GT(infiltrated_c, 0.0);
    // The same rain: 3.5 in x (0.048 - 0.022) over 0.5 h = 0.182 in/h between 0.5 and 1 h, and the
    // runs end within a 30 s step of each other.
    EXPECT_NEAR(mc.rain.RAIN_CUMULATIVE, ma.rain.RAIN_CUMULATIVE, 0.182 * 30.0 / 3600.0);
}

}  // namespace
}  // namespace rivula::driver
