// Golden breach reports of a short run (fixture breach_pipe): the piping
// breach project of breach_run_test (5 x 5 plain of 100 ft cells, levee with
// crest 103 ft on the east sides of the second column, pipe at 100.5 ft on
// the east side of grid element 12, sand embankment, MPM-Smart), its pond
// filled to 102 ft by a reservoir record, run for 0.3 h with output every
// 0.05 h and restart files (so "BREACH.TMP" stays).
//
// Checked by hand in the golden files when they were made:
// - every "BREACH.TMP" row is 100 characters, laid out as
//   1X 2I7 1X F10.2 1X F14.2 1X F12.3 1X F12.4 1X F10.2 1X F10.2 1X F10.2
//   (element 12, direction 2, time, Q, sediment Q, concentration, bottom
//   width, top width, bottom elevation); every "BREACH.OUT" row 115;
// - six rows, at 0.05 to 0.30 h: the breach first flows at 0.0101 h, so every
//   output time of the run has a row;
// - the first flow, 0.173 cfs, is one twentieth of the first step's pipe
//   discharge (the smoothing over 20 flowing steps starts from an empty
//   history); the peak, 26.82 cfs at 0.1752 h, is above every interval mean
//   (the largest 25.58) and falls in the interval ending at 0.20 h;
// - top width equals bottom width in every row (a pipe, then a rectangular
//   channel); bottom widths only grow (1.34 to 2.02 ft) and the bottom only
//   falls (100.36 to 100.00 ft), as erosion can only remove material;
// - the concentration is close to sediment Q over Q (0.123 / 8.28 = 0.0149
//   against 0.0151: the mean of ratios, not the ratio of means);
// - the run closes its volume (its closing line: conservation error
//   -0.000000 acre-ft, 2.8e-15 of the inflow).
// The test also checks that "BREACH.OUT" repeats the "BREACH.TMP" rows in its
// own layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

std::string golden_breach_file(const char* name) {
    std::ifstream in(testing::fixture_path("breach_pipe") / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BreachGolden, TheShortPipeRunWritesTheGoldenBreachReports) {
    ProjectDir dir;
    dir.copy_fixture("breach_pipe");
    RunResult r = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const std::string tmp = dir.read("BREACH.TMP");
    const std::string out = dir.read("BREACH.OUT");
    EXPECT_EQ(tmp, golden_breach_file("golden_BREACH.TMP"));
    EXPECT_EQ(out, golden_breach_file("golden_BREACH.OUT"));

    // "BREACH.OUT" rows: the scratch rows in the report layout, in order
    std::istringstream rows(tmp);
    std::string row;
    std::string expected;
    while (std::getline(rows, row)) {
        int g = 0, d = 0;
        double t = 0, q = 0, sq = 0, c = 0, bw = 0, tw = 0, z = 0;
        ASSERT_EQ(std::sscanf(row.c_str(), "%d %d %lf %lf %lf %lf %lf %lf %lf", &g, &d, &t, &q, &sq, &c, &bw, &tw, &z), 9);
        char line[160];
        std::snprintf(line, sizeof line, "  %10.3f  %7d %14.2f      %12.3f      %12.4f     %10.2f    %10.2f    %10.2f\n", t,
                      d, q, sq, c, bw, tw, z);
        expected += line;
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(out.substr(out.size() - expected.size()), expected);
}

}  // namespace
}  // namespace rivula::driver
