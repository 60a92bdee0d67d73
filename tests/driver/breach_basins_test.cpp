// Two breaches in two basins that share no water: a 5 x 13 plain of 100 ft
// cells whose first, middle and last columns are ridges at 130 ft, with the
// ground of the piping project (falling 0.5 ft per column to the east and
// 0.2 ft per row to the south) between them. Each basin holds a pond at
// 102 ft in its two western columns behind a levee (crest 103 ft) on the east
// sides of its second column, with a pipe at 100.5 ft in the middle row's
// levee cell (grid elements 29 and 35). (Ridges on both sides of both basins
// make them twins: a basin at the grid's edge routes its border cells
// differently from one against a ridge.) The two basins are the same basin six
// columns apart, so their breaches must run the same course, and one breach
// must not change another's.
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

constexpr int BASINS_COLS = 13;
constexpr int BASINS_ROWS = 5;
constexpr int BASIN_SHIFT = 6;                 // columns between a cell and its twin
constexpr int BASIN_A_PIPE = 2 * 13 + 2 + 1;   // middle row, the basin's second column: 29
constexpr int BASIN_B_PIPE = BASIN_A_PIPE + BASIN_SHIFT;

// Basin columns 0 to 4 are grid columns 1 to 5 (basin A) and 7 to 11 (basin B).
double basins_ground(int row, int col) {
    if (col % BASIN_SHIFT == 0) return 130.0;
    const int c = (col - 1) % BASIN_SHIFT;
    return 100.0 - 0.5 * c - 0.2 * row;
}

class BasinPonds : public DefaultHooks {
public:
    void initial_water(Model& m) override {
        for (int row = 0; row < BASINS_ROWS; ++row) {
            for (int col : {1, 2, 7, 8}) {
                const int c = row * BASINS_COLS + col + 1;
                m.floodplain.OVR_DEPTH(c) = 102.0 - m.grid.CELL_ELEV(c);
            }
        }
    }
};

std::string basins_location(int cell, float duration_h) {
    char d4[64];
    std::snprintf(d4, sizeof d4, "D4 2 0 0 0 0.5 0 0 %.2f\n", duration_h);
    return "B2 " + std::to_string(cell) + " 2\nD1 2 2 0 10 0 0 0 100.5 0\nD2 0 0 0 0.03 0 0 0\n"
           "D3 0.5 0.35 110 0.04 30 10 10\n" + std::string(d4);
}

// `a`, `b`: basin A's and basin B's breach locations; `b_duration_h`: hours
// the water must stand before basin B's breach starts.
void write_basins(const ProjectDir& dir, bool a, bool b, float b_duration_h = 0.0f) {
    testing::write_breach_plain(dir, BASINS_ROWS, BASINS_COLS, basins_ground);
    dir.write("CONT.DAT", "0.5 0.05 1 0 1\n0 0 1 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    std::string levee = "0.0 2\n";
    for (int row = 0; row < BASINS_ROWS; ++row) {
        for (int col : {2, 8}) {
            levee += "L " + std::to_string(row * BASINS_COLS + col + 1) + "\nD 2 103.0\nD 5 103.0\nD 6 103.0\n";
        }
    }
    dir.write("LEVEE.DAT", levee);
    std::string breach = "B1 8 2.0 3.0 0\n";
    if (a) breach += basins_location(BASIN_A_PIPE, 0.0f);
    if (b) breach += basins_location(BASIN_B_PIPE, b_duration_h);
    dir.write("BREACH.DAT", breach);
}

RunResult basins_run(bool a, bool b, float b_duration_h = 0.0f) {
    ProjectDir dir;
    write_basins(dir, a, b, b_duration_h);
    RunResult r = testing::run_project<BasinPonds>(dir);
    EXPECT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    return r;
}

// The twin basins give the same breach, bit for bit: geometry, discharge
// peaks and every cell's depth; the water is kept (plus the eroded
// embankment that enters the cells behind the levees).
TEST(BreachBasins, TwoIdenticalBreachesInTwoBasinsRunTheSameCourse) {
    RunResult r = basins_run(true, true);
    ASSERT_NE(r.model, nullptr);
    const Model& m = *r.model;
    const auto& b = m.levee.breach;
    const int la = m.levee.LEVEE_OF_CELL(BASIN_A_PIPE);
    const int lb = m.levee.LEVEE_OF_CELL(BASIN_B_PIPE);
    ASSERT_EQ(b.BREACH_STARTED(la, 2), 1);
    EXPECT_GT(b.BREACH_Q_PEAK(la, 2), 1.0);
    EXPECT_EQ(b.BREACH_Q_PEAK(la, 2), b.BREACH_Q_PEAK(lb, 2));
    EXPECT_EQ(b.BREACH_Q_PEAK_TIME(la, 2), b.BREACH_Q_PEAK_TIME(lb, 2));
    EXPECT_EQ(b.BREACH_START_TIME(la, 2), b.BREACH_START_TIME(lb, 2));
    EXPECT_EQ(b.BREACH_ELEV(la, 2), b.BREACH_ELEV(lb, 2));
    EXPECT_EQ(b.BREACH_BOTTOM_WIDTH(la, 2), b.BREACH_BOTTOM_WIDTH(lb, 2));
    for (int row = 0; row < BASINS_ROWS; ++row) {
        for (int col = 1; col <= 5; ++col) {
            const int c = row * BASINS_COLS + col + 1;
            EXPECT_EQ(m.floodplain.OVR_DEPTH(c), m.floodplain.OVR_DEPTH(c + BASIN_SHIFT)) << c;
        }
    }
    double ponds = 0.0;
    for (int row = 0; row < BASINS_ROWS; ++row) {
        ponds += 2.0 * ((102.0 - basins_ground(row, 1)) + (102.0 - basins_ground(row, 2))) * 10000.0;
    }
    EXPECT_NEAR(testing::floodplain_water_ft3(m), ponds + m.driver.STARTING_WS_VOLUME * 43560.0, 1e-9 * ponds);
}

// Basin A's breach alone, with basin B's breach beside it, and with basin
// B's breach starting 0.2 h later: basin A's breach is the same. The runs
// share one time step over the whole plain, and the breach discharge is the
// mean of its last 20 steps, so the step sequence (set by the fastest cell of
// either basin) moves basin A's figures by round-off and step length only.
TEST(BreachBasins, AnotherBreachLeavesABreachAsItIs) {
    RunResult alone = basins_run(true, false);
    RunResult both = basins_run(true, true);
    RunResult later = basins_run(true, true, 0.2f);
    ASSERT_NE(alone.model, nullptr);
    ASSERT_NE(both.model, nullptr);
    ASSERT_NE(later.model, nullptr);
    const int la = alone.model->levee.LEVEE_OF_CELL(BASIN_A_PIPE);
    const int lb = alone.model->levee.LEVEE_OF_CELL(BASIN_B_PIPE);
    const auto& ba = alone.model->levee.breach;
    EXPECT_EQ(ba.BREACH_STARTED(lb, 2), 0);
    EXPECT_GE(later.model->levee.breach.BREACH_START_TIME(lb, 2), 0.2);
    for (const RunResult* r : {&both, &later}) {
        const auto& bb = r->model->levee.breach;
        RecordProperty("peak_alone_cfs", std::to_string(ba.BREACH_Q_PEAK(la, 2)));
        RecordProperty("peak_with_other_cfs", std::to_string(bb.BREACH_Q_PEAK(la, 2)));
        EXPECT_NEAR(bb.BREACH_Q_PEAK(la, 2), ba.BREACH_Q_PEAK(la, 2), 1e-3 * ba.BREACH_Q_PEAK(la, 2));
        EXPECT_NEAR(bb.BREACH_ELEV(la, 2), ba.BREACH_ELEV(la, 2), 1e-3);
        EXPECT_NEAR(bb.BREACH_BOTTOM_WIDTH(la, 2), ba.BREACH_BOTTOM_WIDTH(la, 2), 1e-3);
        for (int row = 0; row < BASINS_ROWS; ++row) {
            for (int col = 1; col <= 5; ++col) {
                const int c = row * BASINS_COLS + col + 1;
                EXPECT_NEAR(r->model->floodplain.OVR_DEPTH(c), alone.model->floodplain.OVR_DEPTH(c), 1e-3) << c;
            }
        }
    }
}

}  // namespace
}  // namespace rivula::driver
