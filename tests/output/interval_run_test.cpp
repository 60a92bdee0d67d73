// Whole runs through the driver: the summary lines and the text panel of a
// short run of the reduced valley, the maxima it keeps, and the run a cell
// without roughness ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "output_fixture.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::testing {
namespace {

// The state each interval end starts from, kept to check the lines written.
struct IntervalState {
    double time = 0.0;
    double dt_sum = 0.0;
    int steps = 0;
    double error = 0.0;
    double fraction = 0.0;
};

class RecordingRun : public driver::DefaultHooks {
public:
    std::vector<IntervalState> intervals;
    void interval_report(Model& m, ui::Ui& ui) override {
        const DriverState& d = m.driver;
        intervals.push_back({m.clock.TIME, d.INTERVAL_DT_SUM, d.INTERVAL_STEP_COUNT, d.VOLUME_ERROR,
                             d.VOLUME_ERROR_FRACTION});
        driver::DefaultHooks::interval_report(m, ui);
    }
};

// Fixed-point text the way a formatted report writes it: a negative value keeps
// its sign when it rounds to zero, a negative zero is written without one.
std::string fixed(double v, int width, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v == 0.0 ? 0.0 : v);
    return buf;
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The interval lines of "SUMMARY.OUT": lines of numbers alone, 72 columns wide,
// between the headers and the closing lines.
std::vector<std::string> interval_lines(const std::string& summary) {
    std::vector<std::string> lines;
    for (const std::string& line : lines_of(summary)) {
        if (line.size() == 72 && line.find_first_not_of(" .-0123456789") == std::string::npos &&
            line.find_first_of("0123456789") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

TEST(IntervalRun, SummaryLinesAndTextPanelOfAShortRun) {
    ProjectDir dir;
    dir.copy_fixture("valley_small");
    std::string cont = dir.read("CONT.DAT");
    cont.replace(0, cont.find('\n'), "   1.000   0.250    0    0    0");  // one hour, four intervals, text panel
    dir.write("CONT.DAT", cont);
    CurrentDir cd(dir.path());
    auto m = std::make_unique<Model>();
    m->files = records::UnitTable(dir.path());
    ui::ScriptedUi ui;
    RecordingRun hooks;
    ASSERT_EQ(driver::run_model(*m, ui, hooks), driver::EXIT_COMPLETED);

    ASSERT_EQ(hooks.intervals.size(), 4u);
    std::vector<std::string> expected;
    std::vector<std::string> panel;
    for (const IntervalState& s : hooks.intervals) {
        const double mean = s.dt_sum / static_cast<double>(static_cast<float>(s.steps));
        // ( 2X F9.3 14X F8.3 9X F14.6 6X F10.6 )
        expected.push_back(spaces(2) + fixed(s.time, 9, 3) + spaces(14) + fixed(mean, 8, 3) + spaces(9) +
                           fixed(s.error, 14, 6) + spaces(6) + fixed(100.0 * s.fraction, 10, 6));
        panel.push_back(spaces(5) + fixed(s.time, 8, 3) + spaces(18) + fixed(mean, 8, 3) + spaces(9) +
                        fixed(s.error, 14, 6) + spaces(2) + fixed(100.0 * s.fraction, 10, 6));
    }
    for (std::size_t k = 0; k < hooks.intervals.size(); ++k) {
        EXPECT_GE(hooks.intervals[k].time, 0.25 * static_cast<double>(k + 1));
        EXPECT_GT(hooks.intervals[k].steps, 0);
    }
    EXPECT_EQ(interval_lines(dir.read("SUMMARY.OUT")), expected);
    // The text panel: its heading, then one row per interval.
    const std::vector<std::string>& text = ui.text_lines();
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(text.end() - 4, text.end()), panel);

    // The maxima the end-of-run reports read.
    const auto& o = m->output;
    double deepest = 0.0;
    int wet = 0;
    for (int c = 1; c <= m->grid.GRID_ELEMENT_COUNT; ++c) {
        deepest = std::max(deepest, o.MAX_DEPTH(c));
        if (o.MAX_DEPTH(c) > m->floodplain.CELL_TOL(c)) {
            ++wet;
            EXPECT_GE(o.MAX_DEPTH(c), m->floodplain.OVR_DEPTH(c)) << c;
            EXPECT_DOUBLE_EQ(o.MAX_WSE(c), m->grid.CELL_ELEV(c) + o.MAX_DEPTH(c)) << c;
            EXPECT_GT(o.MAX_DEPTH_TIME(c), 0.0) << c;
            EXPECT_LE(o.MAX_DEPTH_TIME(c), m->clock.TIME) << c;
        }
    }
    EXPECT_GT(wet, 0);
    EXPECT_GT(deepest, 0.0);
}

TEST(IntervalRun, CellWithoutRoughnessEndsTheRunWithStatusTwo) {
    ProjectDir dir;
    dir.copy_fixture("driver_plain");
    // Roughness adjustment -0.05 takes the 0.040 of cell 7 to -0.010 (the others are 0.200).
    dir.write("CONT.DAT", "0.1 0.05 1 0 0\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n-0.05 0 0 0 0 0\n0 0\n0 0\n");
    std::string n_values;
    for (int c = 1; c <= 25; ++c) n_values += std::to_string(c) + (c == 7 ? " 0.040\n" : " 0.200\n");
    dir.write("MANNINGS_N.DAT", n_values);
    CurrentDir cd(dir.path());
    auto m = std::make_unique<Model>();
    m->files = records::UnitTable(dir.path());
    ui::ScriptedUi ui;
    driver::DefaultHooks hooks;
    EXPECT_EQ(driver::run_model(*m, ui, hooks), driver::EXIT_RUN_ERROR);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_FATAL);
    EXPECT_DOUBLE_EQ(m->clock.NEXT_OUTPUT_TIME, 0.05);  // the interval end stopped before moving it on
    const std::string check = dir.read("ERROR.CHK");
    EXPECT_NE(check.find("  N-VALUES ARE LESS THAN OR EQUAL TO 0.000 IN FPLAIN.DAT\n"), std::string::npos) << check;
    EXPECT_NE(check.find("N-VALUE:" + spaces(9) + "7"), std::string::npos) << check;
    EXPECT_NE(check.find("*** THERE ARE POTENTIAL DATA ERROR(S) IN FILE  FPLAIN.DAT   ***"), std::string::npos)
        << check;
    // one summary line: the first interval, up to its cell pass
    EXPECT_EQ(interval_lines(dir.read("SUMMARY.OUT")).size(), 1u);
    bool dialog_102 = false;
    for (const auto& shown : ui.dialogs()) dialog_102 = dialog_102 || shown.request.number == 102;
    EXPECT_TRUE(dialog_102);
}

}  // namespace
}  // namespace rivula::testing
