// A piping breach of the erosion model runs end to end. The 5 x 5 plain of the
// prescribed-failure project (100 ft cells, ground falling 0.5 ft per column
// to the east and 0.2 ft per row to the south) holds a pond at 102 ft west of
// a levee (crest 103 ft) on the east sides of its second column. "BREACH.DAT"
// puts one breach location on the east side of the middle levee cell with a
// pipe at 100.5 ft: the pipe passes water at once, erodes, and the water
// fills the plain east of the levee. Nothing enters or leaves the plain, so
// its water volume stays as it was.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "breach_projects.h"
#include "driver_fixtures.h"
#include "same_steps.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

constexpr int PIPE_CELL = 12;  // middle row, second column (ground 99.1 ft)
constexpr int EAST_OF_PIPE = 13;
constexpr double PIPE_POND_WSE = 102.0;

// The two western columns filled to `wse`.
void fill_breach_pond(Model& m, double wse) {
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 2; ++col) {
            const int c = row * 5 + col + 1;
            m.floodplain.OVR_DEPTH(c) = wse - m.grid.CELL_ELEV(c);
        }
    }
}

class PipeBreachPond : public DefaultHooks {
public:
    void initial_water(Model& m) override { fill_breach_pond(m, PIPE_POND_WSE); }
};

void write_pipe_project(const ProjectDir& dir, double simul) {
    dir.copy_fixture("driver_plain");
    dir.write("CONT.DAT", std::to_string(simul) + " 0.05 1 0 1\n0 0 1 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    std::string levee = "0.0 2\n";
    for (int row = 0; row < 5; ++row) levee += "L " + std::to_string(row * 5 + 2) + "\nD 2 103.0\nD 5 103.0\nD 6 103.0\n";
    dir.write("LEVEE.DAT", levee);
    // MPM-Smart; a 2:1 embankment with a 10 ft crest of sand (D50 0.5 mm,
    // porosity 0.35, 110 lb/ft3, 30 degrees, 10 lb/ft2); pipe at 100.5 ft
    dir.write("BREACH.DAT",
              "B1 8 2.0 3.0 0\n"
              "B2 12 2\n"
              "D1 2 2 0 10 0 0 0 100.5 0\n"
              "D2 0 0 0 0.03 0 0 0\n"
              "D3 0.5 0.35 110 0.04 30 10 10\n"
              "D4 2 0 0 0 0.5 0 0 0\n");
}

// The pond as set at the start: depth times 100 x 100 ft over the ten pond cells.
double pipe_pond_volume(double wse = PIPE_POND_WSE) {
    double pond = 0.0;
    for (int row = 0; row < 5; ++row) {
        pond += (wse - (100.0 - 0.2 * row)) * 10000.0;
        pond += (wse - (99.5 - 0.2 * row)) * 10000.0;
    }
    return pond;
}

TEST(BreachModelRun, APipeErodesAndFillsThePlainBehindTheLevee) {
    ProjectDir dir;
    write_pipe_project(dir, 1.5);
    RunResult r = testing::run_project<PipeBreachPond>(dir);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *r.model;
    const auto& b = m.levee.breach;
    const int l = m.levee.LEVEE_OF_CELL(PIPE_CELL);
    EXPECT_EQ(b.BREACH_INITIALIZED(l, 2), 1);
    EXPECT_EQ(b.BREACH_STARTED(l, 2), 1);
    EXPECT_GT(b.BREACH_Q_PEAK(l, 2), 0.01);
    EXPECT_GT(b.BREACH_ERODED_SOLIDS_PIPE(l, 2) + b.BREACH_ERODED_VOLUME_CHANNEL(l, 2), 0.0f);
    EXPECT_GT(b.BREACH_BOTTOM_WIDTH(l, 2), 1.0);  // started at 2 x 0.5 ft
    // the pipe's roof failed and the breach is an open channel by now
    EXPECT_EQ(b.BREACH_PIPE_PHASE(l, 2), 0);
    EXPECT_EQ(b.BREACH_CHANNEL_PHASE(l, 2), 1);
    EXPECT_GT(b.BREACH_DEPTH(l, 2), 0.5f);
    EXPECT_LE(b.BREACH_DEPTH(l, 2), 103.0f - 99.1f);  // never deeper than the levee
    EXPECT_GT(m.output.MAX_DEPTH(EAST_OF_PIPE), 0.1);
    for (int dir_side = 1; dir_side <= 8; ++dir_side) {
        if (dir_side != 2) {
            EXPECT_EQ(b.BREACH_INITIALIZED(l, dir_side), 0);
        }
    }
    const double pond = pipe_pond_volume();
    // the eroded embankment enters the plain behind the levee as inflow
    // (the run end states the inflow in acre-feet)
    EXPECT_GT(m.driver.STARTING_WS_VOLUME, 0.0);
    EXPECT_NEAR(testing::floodplain_water_ft3(m), pond + m.driver.STARTING_WS_VOLUME * 43560.0, 1e-9 * pond);
    EXPECT_GT(m.levee.DAMBREACH_VOLUME, 0.0);
    EXPECT_TRUE(dir.exists("DAMBREACH_VOLUME.OUT"));

    // "BREACH.OUT": the first flow, the peak, the heading, then one row per
    // output time (every 0.05 h) from the first after the breach started;
    // "BREACH.TMP" stays for a continued run (IBACKUP 1)
    EXPECT_TRUE(dir.exists("BREACH.TMP"));
    const std::string report = dir.read("BREACH.OUT");
    char start[160];
    std::snprintf(start, sizeof start, "  TIME OF INITIAL BREACH FAILURE FOR NODE      12 IN DIRECTION:  2 IS: %10.4f HRS",
                  b.BREACH_START_TIME(l, 2));
    EXPECT_NE(report.find(start), std::string::npos) << report;
    char peak[120];
    std::snprintf(peak, sizeof peak, "  PEAK DISCHARGE(CFS OR CMS): %12.2f OCCURRED AT TIME (HRS): %10.4f",
                  b.BREACH_Q_PEAK(l, 2), b.BREACH_Q_PEAK_TIME(l, 2));
    EXPECT_NE(report.find(peak), std::string::npos) << report;
    int rows = 0;
    std::size_t at = 0;
    while ((at = report.find("\n  ", at)) != std::string::npos) {
        ++at;
        const std::string line = report.substr(at, report.find('\n', at) - at);
        if (line.size() == 115 && line.substr(14, 7) == "      2") ++rows;
    }
    const int intervals_after_start = static_cast<int>(std::floor(1.5 / 0.05 + 1e-9)) -
                                      static_cast<int>(std::floor(b.BREACH_START_TIME(l, 2) / 0.05));
    EXPECT_EQ(rows, intervals_after_start) << report;
}

TEST(BreachModelRun, OneAndEightThreadsGiveTheSameRun) {
    ProjectDir one, eight;
    write_pipe_project(one, 0.4);
    write_pipe_project(eight, 0.4);
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    RunResult a = testing::run_project<PipeBreachPond>(one);
    omp_set_num_threads(8);
    RunResult b = testing::run_project<PipeBreachPond>(eight);
    omp_set_num_threads(saved);
    ASSERT_EQ(a.status, EXIT_COMPLETED);
    ASSERT_EQ(b.status, EXIT_COMPLETED);
    for (int c = 1; c <= a.model->grid.GRID_ELEMENT_COUNT; ++c) {
        EXPECT_EQ(a.model->floodplain.OVR_DEPTH(c), b.model->floodplain.OVR_DEPTH(c)) << c;
    }
    const int l = a.model->levee.LEVEE_OF_CELL(PIPE_CELL);
    EXPECT_EQ(a.model->levee.breach.BREACH_ELEV(l, 2), b.model->levee.breach.BREACH_ELEV(l, 2));
    EXPECT_EQ(a.model->levee.breach.BREACH_BOTTOM_WIDTH(l, 2), b.model->levee.breach.BREACH_BOTTOM_WIDTH(l, 2));
}

// An overtopping breach: a pond 0.4 ft over the crest and no pipe (failure
// level 0: the breach starts at the crest); the overtopping opens a channel
// that erodes down through the levee; the volume is kept.
class OvertopBreachPond : public DefaultHooks {
public:
    void initial_water(Model& m) override { fill_breach_pond(m, 103.4); }
};

TEST(BreachModelRun, AnOvertoppingBreachCutsDownThroughTheLevee) {
    ProjectDir dir;
    write_pipe_project(dir, 0.5);
    std::string breach = dir.read("BREACH.DAT");
    breach.replace(breach.find(" 100.5 0\n"), 9, " 0 0\n");
    dir.write("BREACH.DAT", breach);
    RunResult r = testing::run_project<OvertopBreachPond>(dir);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *r.model;
    const auto& b = m.levee.breach;
    const int l = m.levee.LEVEE_OF_CELL(PIPE_CELL);
    EXPECT_EQ(b.BREACH_PIPE_PHASE(l, 2), 0);
    EXPECT_GE(b.BREACH_CHANNEL_PHASE(l, 2), 1);
    EXPECT_LT(b.BREACH_ELEV(l, 2), 103.0 - 0.5);  // cut below the starting notch
    // never below the levee element's ground, which the checks lowered to its
    // lowest neighbour across a levee side (south-east, 98.4 ft)
    EXPECT_DOUBLE_EQ(b.LEVEE_GROUND_ELEV(PIPE_CELL), m.grid.CELL_ELEV(m.grid.NEIGHBOR(PIPE_CELL, 6)));
    EXPECT_GE(b.BREACH_ELEV(l, 2), b.LEVEE_GROUND_ELEV(PIPE_CELL));
    EXPECT_GT(b.BREACH_Q_PEAK(l, 2), 0.01);
    const double pond = pipe_pond_volume(103.4);
    EXPECT_NEAR(testing::floodplain_water_ft3(m), pond + m.driver.STARTING_WS_VOLUME * 43560.0, 1e-9 * pond);
}

// Stopped after the breach opened and continued, the run keeps its breach: it
// goes on from the saved geometry and stage (a continued run whose snapshot
// lacks the breach state is refused, as every cut-short "LEVEEBINARY.OUT").
TEST(BreachModelRun, AContinuedRunKeepsItsBreach) {
    ProjectDir whole;
    write_pipe_project(whole, 0.6);
    RunResult a = testing::run_project<PipeBreachPond>(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");

    ProjectDir parts;
    write_pipe_project(parts, 0.3);
    ASSERT_EQ(testing::run_project<PipeBreachPond>(parts).status, EXIT_COMPLETED);
    const int l = a.model->levee.LEVEE_OF_CELL(PIPE_CELL);
    write_pipe_project(parts, 0.6);
    RunResult c = testing::run_project<PipeBreachPond>(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c.model->input.CONTINUE_SIMULATION, 1);
    const auto& ba = a.model->levee.breach;
    const auto& bc = c.model->levee.breach;
    EXPECT_EQ(bc.BREACH_INITIALIZED(l, 2), 1);
    EXPECT_EQ(bc.BREACH_CHANNEL_PHASE(l, 2), ba.BREACH_CHANNEL_PHASE(l, 2));
    EXPECT_EQ(bc.BREACH_STARTED(l, 2), 1);
    EXPECT_DOUBLE_EQ(bc.BREACH_START_TIME(l, 2), ba.BREACH_START_TIME(l, 2));
    EXPECT_NEAR(bc.BREACH_BOTTOM_WIDTH(l, 2), ba.BREACH_BOTTOM_WIDTH(l, 2), 0.05);
    EXPECT_NEAR(bc.BREACH_ELEV(l, 2), ba.BREACH_ELEV(l, 2), 0.05);
    for (int cell = 1; cell <= 25; ++cell) {
        EXPECT_NEAR(c.model->floodplain.OVR_DEPTH(cell), a.model->floodplain.OVR_DEPTH(cell), 0.01) << cell;
    }
    const double pond = pipe_pond_volume();
    EXPECT_NEAR(testing::floodplain_water_ft3(*c.model), pond + c.model->driver.STARTING_WS_VOLUME * 43560.0, 1e-9 * pond);
}

// Without restart files (IBACKUP 0) nothing can continue the run: its
// "BREACH.TMP" goes at the run end, and its "BREACH.OUT" is written before.
TEST(BreachModelRun, WithoutRestartFilesTheBreachRowsGoAtTheEnd) {
    ProjectDir dir;
    write_pipe_project(dir, 0.3);
    ASSERT_TRUE(testing::replace_control_line(dir, " 0.05 1 0 1\n", " 0.05 1 0 0\n"));
    RunResult r = testing::run_project<PipeBreachPond>(dir);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    ASSERT_EQ(r.model->control.IBACKUP, 0);
    EXPECT_FALSE(dir.exists("BREACH.TMP"));
    EXPECT_NE(dir.read("BREACH.OUT").find("TIME OF INITIAL BREACH FAILURE FOR NODE      12"), std::string::npos);
}

// The report lines of "BREACH.OUT" (or the rows of "BREACH.TMP"), one string each.
std::vector<std::string> breach_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

// Stopped at 0.3 h and continued to 0.6 h with the step control the whole run
// had at 0.3 h, the breach run repeats the whole run, and so must its report:
// the continued run appends its rows to the "BREACH.TMP" of the first part,
// and its "BREACH.OUT" gives the whole hydrograph from the first breach flow
// (at 0.01 h, before the stop). The continued run's first interval ends at
// 0.35 h, as in the whole run, so every line is the whole run's, byte for byte.
TEST(BreachModelRun, AContinuedRunReportsTheWholeBreachHydrograph) {
    testing::recorded_steps() = {};
    testing::recorded_stop() = 0.3;
    ProjectDir whole;
    write_pipe_project(whole, 0.6);
    RunResult a = testing::run_project<testing::StepRecorder<PipeBreachPond>>(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");
    ASSERT_TRUE(testing::recorded_steps().seen);

    ProjectDir parts;
    write_pipe_project(parts, 0.3);
    ASSERT_EQ(testing::run_project<PipeBreachPond>(parts).status, EXIT_COMPLETED);
    const std::string first_rows = parts.read("BREACH.TMP");
    ASSERT_FALSE(first_rows.empty()) << "the breach must flow in the first part";
    write_pipe_project(parts, 0.6);
    RunResult c = testing::run_project<testing::SameSteps<PipeBreachPond>>(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c.model->input.CONTINUE_SIMULATION, 1);
    const std::string rows = parts.read("BREACH.TMP");
    EXPECT_EQ(rows.substr(0, first_rows.size()), first_rows);

    const std::vector<std::string> w = breach_lines(whole.read("BREACH.OUT"));
    const std::vector<std::string> p = breach_lines(parts.read("BREACH.OUT"));
    // 8 lines of first flow, peak and heading (blank lines included); rows at 0.05 .. 0.60 h
    ASSERT_EQ(w.size(), 8u + 12u) << whole.read("BREACH.OUT");
    ASSERT_EQ(p.size(), w.size()) << parts.read("BREACH.OUT");
    for (std::size_t k = 0; k < w.size(); ++k) EXPECT_EQ(p[k], w[k]) << k;
}

// A check-mode run (asked for by "QGISDEBUG.DAT") of the breach project reads
// the breach data and ends after the reader, without a step; with a breach
// equation not permitted for a breach (5, Laursen) it names the equation in
// "ERROR.CHK" and still ends in order, with the input's data-error status.
TEST(BreachModelRun, ACheckModeRunReadsTheBreachDataAndStops) {
    struct CheckCase {
        const char* what;
        const char* equation;
        int status;
        bool message;
    };
    const CheckCase cases[] = {
        {"MPM-Smart", "8", EXIT_COMPLETED, false},
        {"Laursen", "5", EXIT_DATA_ERRORS, true},
    };
    for (const CheckCase& c : cases) {
        ProjectDir dir;
        write_pipe_project(dir, 1.5);
        std::string breach = dir.read("BREACH.DAT");
        breach.replace(3, 1, c.equation);
        dir.write("BREACH.DAT", breach);
        dir.write("QGISDEBUG.DAT", "");
        RunResult r = testing::run_project<PipeBreachPond>(dir);
        EXPECT_EQ(r.status, c.status) << c.what << dir.read("ERROR.CHK");
        const Model& m = *r.model;
        EXPECT_EQ(m.driver.ATTEMPT_COUNT, 0) << c.what;
        EXPECT_EQ(m.levee.LEVEE_FAILURE_SWITCH, 2) << c.what;
        EXPECT_EQ(m.levee.breach.BREACH_LOCATION_COUNT, 1) << c.what;
        EXPECT_FALSE(dir.exists("QGISDEBUG.DAT")) << c.what;
        const bool named = dir.read("ERROR.CHK").find("CAN BE USED IN A DAM OR LEVEE BREACH SIMULATION") !=
                           std::string::npos;
        EXPECT_EQ(named, c.message) << c.what << dir.read("ERROR.CHK");
        EXPECT_FALSE(dir.exists("BREACH.OUT") && !dir.read("BREACH.OUT").empty()) << c.what;
    }
}

// A continued breach run needs the rows of the run it continues: without its
// "BREACH.TMP" it is refused with the file named, before any step.
TEST(BreachModelRun, AContinuedRunWithoutItsBreachRowsIsRefused) {
    ProjectDir dir;
    write_pipe_project(dir, 0.1);
    ASSERT_EQ(testing::run_project<PipeBreachPond>(dir).status, EXIT_COMPLETED);
    ASSERT_TRUE(dir.exists("BREACH.TMP"));
    std::remove((dir.path() / "BREACH.TMP").c_str());
    write_pipe_project(dir, 0.2);
    RunResult r = testing::run_project<PipeBreachPond>(dir);
    EXPECT_EQ(r.status, EXIT_DATA_ERRORS);
    EXPECT_NE(dir.read("ERROR.CHK").find("BREACH.TMP"), std::string::npos) << dir.read("ERROR.CHK");
}

}  // namespace
}  // namespace rivula::driver
