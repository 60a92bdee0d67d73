// An overtopping breach of a homogeneous sand embankment that drains a
// reservoir, against the published regressions of embankment dam failures.
//
// The plain: 8 rows x 12 columns of 100 ft cells. Columns 1 to 6 are a
// reservoir on flat ground at 100 ft, filled by a reservoir record of
// "INFLOW.DAT" to 112.5 ft; a levee (crest 112 ft, so 0.5 ft of overtopping)
// stands on the east sides of column 6. The valley below the embankment
// falls to the east (99, 95, 90, 85, 80, 75 ft by column) and stores about
// as much as the reservoir holds, so the tailwater stays well below the
// reservoir while the breach peaks. The breach is on the east side of the
// middle cell of the levee (row 4), in sand: D50 0.5 mm, porosity 0.35,
// 110 lb/ft3, 30 degrees, embankment faces 2:1, crest 10 ft wide, MPM-Smart.
//
// Froehlich's regressions (SI units; Vw the reservoir volume and Hw the
// water depth above the final breach bottom at failure, Hb the breach height):
//   peak outflow (Froehlich 1995):  Qp = 0.607 Vw^0.295 Hw^1.24        (m3/s)
//   mean breach width (1995):       B  = 0.1803 Ko Vw^0.32 Hb^0.19     (m), Ko = 1.4 overtopping
//   failure time (1995):            tf = 0.00254 Vw^0.53 Hb^-0.9       (h)
// Here Vw = 48 cells x 10,000 ft2 x 12.5 ft = 6.0e6 ft3 = 169,901 m3,
// Hw = 12.5 ft = 3.810 m, Hb = 12 ft = 3.658 m:
//   Qp = 0.607 x 34.91 x 5.252 = 111.3 m3/s = 3,930 cfs
//   B  = 0.1803 x 1.4 x 47.17 x 1.279 = 15.23 m = 50.0 ft
//   tf = 0.00254 x 591.6 x 0.3113 = 0.468 h
// (The reservoir is filled to 111.9 ft and lifted over the crest by an
// inflow, so Vw and Hw are the round figures of a reservoir at 112.5 ft.)
// The regressions scatter by a factor of about 2 to 3 about real failures:
// the peak and the mean width must lie within a factor of 3 of them, and
// the water must be kept. Measured when this test was written: peak
// 5,204 cfs at 0.219 h (ratio 1.32), the breach flowing from 0.058 h (so
// 0.16 h to the peak, 0.34 of tf), mean width 41.4 ft (0.83 of B: the
// breach filled its levee side and stopped at its bottom near 100.7 ft).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "breach_projects.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

constexpr int DAM_COLS = 12;
constexpr int DAM_ROWS = 8;
constexpr int DAM_BREACH_CELL = 3 * DAM_COLS + 5 + 1;  // row 4, column 6: 42
constexpr double CUBIC_FEET_PER_CUBIC_METRE = 35.3147;
constexpr double FROEHLICH_QP_CFS = 111.3 * CUBIC_FEET_PER_CUBIC_METRE;
constexpr double FROEHLICH_WIDTH_FT = 15.23 / 0.3048;
constexpr double FROEHLICH_TF_H = 0.468;
constexpr double FILL_FT3 = 48 * 10000.0 * 11.9;
constexpr double INFLOW_FT3 = (0.2 + 0.5 * 0.05) * 3600.0 * 500.0;  // 405,000

double dam_ground(int col) {
    const double valley[] = {99.0, 95.0, 90.0, 85.0, 80.0, 75.0};
    return col < 6 ? 100.0 : valley[col - 6];
}

void write_dam(const ProjectDir& dir) {
    testing::write_breach_plain(dir, DAM_ROWS, DAM_COLS, [](int, int col) { return dam_ground(col); });
    // One hour: the breach has stopped growing by 0.5 h (its peak, its
    // width and the eroded embankment came out the same to the bit for runs
    // of 0.5, 1 and 3 hours), and the water then runs down the valley.
    dir.write("CONT.DAT", "1.0 0.1 1 0 1\n0 0 1 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    // filled to 111.9 ft; 500 cfs for 0.2 h (ending at 0.25 h) lifts it over the crest
    dir.write("INFLOW.DAT", "0 0\nF 0 1\nH 0.0 500.0\nH 0.2 500.0\nH 0.25 0.0\nH 5.0 0.0\nR 1 111.9 0.04\n");
    std::string levee = "0.0 2\n";
    for (int row = 0; row < DAM_ROWS; ++row) {
        levee += "L " + std::to_string(row * DAM_COLS + 6) + "\nD 2 112.0\nD 5 112.0\nD 6 112.0\n";
    }
    dir.write("LEVEE.DAT", levee);
    dir.write("BREACH.DAT",
              "B1 8 2.0 3.0 0\n"
              "B2 " + std::to_string(DAM_BREACH_CELL) + " 2\n"
              "D1 2 2 0 10 0 0 0 0 0\n"
              "D2 0 0 0 0.03 0 0 0\n"
              "D3 0.5 0.35 110 0.04 30 10 10\n"
              "D4 2 0 0 0 0.5 0 0 0\n");
}

TEST(BreachFroehlich, AnOvertoppedSandDamPeaksWithinAFactorOfThreeOfFroehlich) {
    ProjectDir dir;
    write_dam(dir);
    RunResult r = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *r.model;
    int reservoir = 0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) reservoir += m.floodplain.OVR_RESERVOIR_CELL(c);
    EXPECT_EQ(reservoir, 48);  // the fill stops at the levee
    const auto& b = m.levee.breach;
    const int l = m.levee.LEVEE_OF_CELL(DAM_BREACH_CELL);
    ASSERT_EQ(b.BREACH_STARTED(l, 2), 1);
    const double peak = b.BREACH_Q_PEAK(l, 2);
    const double ratio = peak / FROEHLICH_QP_CFS;
    const double width = 0.5 * (b.BREACH_BOTTOM_WIDTH(l, 2) + static_cast<double>(b.BREACH_TOP_WIDTH(l, 2)));
    RecordProperty("peak_over_froehlich", std::to_string(ratio));
    RecordProperty("width_over_froehlich", std::to_string(width / FROEHLICH_WIDTH_FT));
    RecordProperty("time_to_peak_over_froehlich",
                   std::to_string((b.BREACH_Q_PEAK_TIME(l, 2) - b.BREACH_START_TIME(l, 2)) / FROEHLICH_TF_H));
    EXPECT_GT(ratio, 1.0 / 3.0);
    EXPECT_LT(ratio, 3.0);
    EXPECT_GT(width / FROEHLICH_WIDTH_FT, 1.0 / 3.0);
    EXPECT_LT(width / FROEHLICH_WIDTH_FT, 3.0);
    // the water is kept: the reservoir fill, the inflow and the eroded
    // embankment are what the cells hold. The breach erodes a prism as long as
    // its channel through the embankment at the breach bottom (at most the
    // 58 ft base) and as deep as the levee (12 ft), over at most the 41.4 ft
    // side, of which the solids (1 - 0.35) enter the cells.
    const double started = m.driver.STARTING_WS_VOLUME * 43560.0;
    EXPECT_NEAR(testing::floodplain_water_ft3(m), started, 1e-9 * started);
    const double eroded = started - FILL_FT3 - INFLOW_FT3;
    EXPECT_GT(eroded, 0.0);
    EXPECT_LT(eroded, 0.65 * 58.0 * 12.0 * 41.421);
}

}  // namespace
}  // namespace rivula::driver
