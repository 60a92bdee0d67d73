// The time-dependent output: cell values, text layouts, the per-cell files and
// the advance of the output time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "input/alloc_tables.h"
#include "model/model.h"
#include "output/ttime_tep.h"
#include "testing/project_dir.h"
#include "timdep_fixture.h"

namespace rivula::output {
namespace {

using testing::ProjectDir;
using testing::three_cells;

void open_text_files(Model& m) {
    ASSERT_TRUE(m.files.open(TIMDEP_OUT_UNIT, "TIMDEP.OUT", records::OpenMode::replace).ok());
    ASSERT_TRUE(m.files.open(TIMDEP_NC4_OUT_UNIT, "TIMDEP_NC4.OUT", records::OpenMode::replace).ok());
}

TEST(TimeDependentOutput, TextFilesOfThreeCells) {
    ProjectDir dir;
    auto m = three_cells(dir, 1);
    open_text_files(*m);

    TTIME_TEP(*m);
    m->files.close_all();

    // The time is the report time the run is heading for; a dry cell writes depth
    // 0, water surface 0 and velocity 0; a cell at its dry depth keeps its depth
    // but writes velocity 0.
    EXPECT_EQ(dir.read("TIMDEP.OUT"),
              "     0.500\n"
              "        1       1.250       2.500       1.500      -2.000     101.250\n"
              "        2       0.000       0.000       0.000       0.000       0.000\n"
              "        3       0.003       0.000       0.000       0.000      98.003\n");
    // Cell 1: resolved outflows E = NE = 4 (the higher direction, 5, is kept),
    // largest side velocity 0.8 on the west side, 87120 ft3 = 2 acre-ft.
    // Cell 3: no resolved outflow; largest side velocity -0.2 on sides 2 and 6 (6 stands).
    EXPECT_EQ(dir.read("TIMDEP_NC4.OUT"),
              "        1       1.250       4.000      5       0.800      4         2.0000      1     101.250\n"
              "        2       0.000       0.000      0       0.000      0         0.0000      0       0.000\n"
              "        3       0.003       0.000      0      -0.200      6         0.0000      1      98.003\n");
    EXPECT_DOUBLE_EQ(m->driver.TIMDEP_NEXT, 0.5);
}

TEST(TimeDependentOutput, MetricVolumeIsNotConverted) {
    ProjectDir dir;
    auto m = three_cells(dir, 1, UNITS_METRIC);
    open_text_files(*m);
    TTIME_TEP(*m);
    m->files.close_all();
    EXPECT_NE(dir.read("TIMDEP_NC4.OUT").find("  87120.0000"), std::string::npos) << dir.read("TIMDEP_NC4.OUT");
}

TEST(TimeDependentOutput, AStepLongerThanTheIntervalGivesOneOutput) {
    ProjectDir dir;
    auto m = three_cells(dir, 1);
    open_text_files(*m);
    m->clock.TIME = 2.0;  // eight intervals past TIMDEP_NEXT
    TTIME_TEP(*m);
    m->files.close_all();
    EXPECT_DOUBLE_EQ(m->driver.TIMDEP_NEXT, 0.5);  // one interval on, still on the grid of multiples
    const std::string text = dir.read("TIMDEP.OUT");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);  // one time line and three cells
}

TEST(TimeDependentOutput, HdfModesWriteNoTextButAdvance) {
    for (int mode : {2, 3}) {
        ProjectDir dir;
        auto m = three_cells(dir, mode);
        open_text_files(*m);
        m->clock.SIMUL = 0.26;  // the HDF5 files close at this call
        TTIME_TEP(*m);
        m->files.close_all();
        EXPECT_EQ(dir.read("TIMDEP.OUT"), "") << mode;
        EXPECT_EQ(dir.read("TIMDEP_NC4.OUT"), "") << mode;
        EXPECT_DOUBLE_EQ(m->driver.TIMDEP_NEXT, 0.5) << mode;
        EXPECT_TRUE(dir.exists(mode == 2 ? "TIMDEP.HDF5" : "TIMDEPNC.HDF5")) << mode;
        EXPECT_FALSE(dir.exists(mode == 2 ? "TIMDEPNC.HDF5" : "TIMDEP.HDF5")) << mode;
    }
}

TEST(TimeDependentOutput, ListedCellsWriteTheirOwnFiles) {
    ProjectDir dir;
    auto m = three_cells(dir, 5);
    auto& r = m->results;
    r.TIMDEP_CELL_COUNT = 2;
    r.TIMDEPCELL_LIST.assign(2);
    r.TIMDEPCELL_UNIT.assign(2);
    r.TIMDEPCELL_LIST(1) = 3;
    r.TIMDEPCELL_LIST(2) = 1;
    r.TIMDEPCELL_UNIT(1) = TIMDEPCELL_FIRST_UNIT;
    r.TIMDEPCELL_UNIT(2) = TIMDEPCELL_FIRST_UNIT + 1;
    ASSERT_TRUE(m->files.open(TIMDEPCELL_FIRST_UNIT, "TIMDEPCELL_         3.OUT", records::OpenMode::replace).ok());
    ASSERT_TRUE(m->files.open(TIMDEPCELL_FIRST_UNIT + 1, "TIMDEPCELL_         1.OUT", records::OpenMode::replace).ok());

    write_timdep_cells_time_zero(*m);
    TTIME_TEP(*m);
    m->clock.TIME = 0.5;
    m->clock.NEXT_OUTPUT_TIME = 1.0;
    TTIME_TEP(*m);
    m->files.close_all();

    EXPECT_EQ(dir.read("TIMDEPCELL_         1.OUT"),
              "        1     0.000       0.000       2.500       1.500      -2.000       0.000\n"
              "        1     0.500       1.250       2.500       1.500      -2.000     101.250\n"
              "        1     1.000       1.250       2.500       1.500      -2.000     101.250\n");
    EXPECT_EQ(dir.read("TIMDEPCELL_         3.OUT"),
              "        3     0.000       0.000       1.000       0.000       0.000       0.000\n"
              "        3     0.500       0.003       0.000       0.000       0.000      98.003\n"
              "        3     1.000       0.003       0.000       0.000       0.000      98.003\n");
    EXPECT_DOUBLE_EQ(m->driver.TIMDEP_NEXT, 0.75);
}

TEST(TimeDependentOutput, AboveFiveNothingIsWritten) {
    ProjectDir dir;
    auto m = three_cells(dir, 6);
    open_text_files(*m);
    TTIME_TEP(*m);
    m->files.close_all();
    EXPECT_EQ(dir.read("TIMDEP.OUT"), "");
    EXPECT_DOUBLE_EQ(m->driver.TIMDEP_NEXT, 0.5);
}

// ---------------------------------------------------------------- the values of one cell

struct DirectionCase {
    const char* name;
    double q[8];
    double v[8];
    float qres_max;
    int qres_dir;
    float vel_max;
    int vel_loc;
    float exchange;
};

class DirectionValues : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(DirectionValues, OfOneCell) {
    const DirectionCase& k = GetParam();
    std::vector<double> depth{1.0}, elev{10.0}, xy{0.0}, tol{0.0}, q(k.q, k.q + 8), v(k.v, k.v + 8);
    std::vector<float> depth_out(1), wse(1), qres(1), vmax(1), exch(1);
    std::vector<int> qdir(1), vloc(1);
    TimdepView view;
    view.OVR_DEPTH = depth;
    view.CELL_ELEV = elev;
    view.CELL_X = xy;
    view.CELL_Y = xy;
    view.CELL_TOL = tol;
    view.OVR_Q_DIR = q;
    view.OVR_V_DIR = v;
    view.TIMDEP_DEPTH = depth_out;
    view.TIMDEP_WSE = wse;
    view.TIMDEP_QRES_MAX = qres;
    view.TIMDEP_QRES_DIR = qdir;
    view.TIMDEP_VEL_MAX = vmax;
    view.TIMDEP_VEL_LOC = vloc;
    view.TIMDEP_SURFACE_EXCHANGE = exch;
    timdep_cell_values(view, true);
    EXPECT_FLOAT_EQ(qres[0], k.qres_max);
    EXPECT_EQ(qdir[0], k.qres_dir);
    EXPECT_FLOAT_EQ(vmax[0], k.vel_max);
    EXPECT_EQ(vloc[0], k.vel_loc);
    EXPECT_EQ(exch[0], k.exchange);
}

// Sides: 1 N, 2 E, 3 S, 4 W, 5 NE, 6 SE, 7 SW, 8 NW.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectionValues,
    ::testing::Values(
        // No flow at all.
        DirectionCase{"still", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 0.0f, 0, 0.0f, 0, 0.0f},
        // Outflow south only: resolved S = SE = SW = 2; the highest of the three directions is 7.
        DirectionCase{"south", {0, 0, -2, 0, 0, 0, 0, 0}, {0, 0, -1, 0, 0, 0, 0, 0}, 2.0f, 7, 0.0f, 0, 1.0f},
        // Inflow only: no resolved outflow, the largest velocity is the inflow on the north side.
        DirectionCase{"inflow", {3, 0, 0, 0, 0, 0, 0, 0}, {0.5, 0, 0, 0, 0, 0, 0, 0}, 0.0f, 0, 0.5f, 1, 1.0f},
        // Equal velocities on the north-west side and on the north side: side 1 stands (8 only alone).
        DirectionCase{"tie", {0, 0, 0, 0, 0, 0, 0, 0}, {0.4, 0, 0, 0, 0, 0, 0, 0.4}, 0.0f, 0, 0.4f, 1, 0.0f},
        DirectionCase{"northwest", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0.4}, 0.0f, 0, 0.4f, 8, 0.0f}),
    [](const ::testing::TestParamInfo<DirectionCase>& info) { return std::string(info.param.name); });

TEST(TimeDependentDepth, ChannelsStreetsAndGutters) {
    // Cells 1..3; channel elements 1..2 by element; street element 1.
    std::vector<double> depth{0.5, 0.5, 0.0}, elev{100.0, 100.0, 100.0}, md{0.8, 0.2, 0.0};
    std::vector<int> kind{2, 1, 0};
    std::vector<int> chan_of_cell{1, 2, 0}, interior{0, 0, 0};
    std::vector<double> chan_depth{3.0, 1.5};
    std::vector<float> bed{90.0f, 99.0f};
    std::vector<int> street_of_cell{0, 0, 1};
    std::vector<double> street_depth{0.3};
    std::vector<float> street_elev{100.1f};
    TimdepView v;
    v.OVR_DEPTH = depth;
    v.CELL_ELEV = elev;
    v.MULTCHN_SWITCH = 1;
    v.MULTCHN_FLAG = kind;
    v.MULTCHN_DEPTH = md;
    v.ICHANNEL = 1;
    v.CHAN_ELEMENT_OF_CELL = chan_of_cell;
    v.CHAN_INTERIOR_CELL = interior;
    v.CHAN_DEPTH = chan_depth;
    v.CHAN_BED_ELEV = bed;
    v.STREET_SWITCH = 1;
    v.STR_ELEMENT_OF_CELL = street_of_cell;
    v.STR_DEPTH = street_depth;
    v.STR_ELEV = street_elev;

    // Cell 1: a street gutter (taken without comparison, 0.8 ft, surface 100.8)
    // on channel element 1, which counts like any element: 3 ft deep, its
    // surface 93 below the gutter's.
    DepthAndSurface d = timdep_depth(v, 1, true);
    EXPECT_DOUBLE_EQ(d.depth, 3.0);
    EXPECT_DOUBLE_EQ(d.surface, 100.8);
    // The per-cell files leave the gutter out: the floodplain surface 100.5 stands.
    d = timdep_depth(v, 1, false);
    EXPECT_DOUBLE_EQ(d.depth, 3.0);
    EXPECT_DOUBLE_EQ(d.surface, 100.5);
    // Cell 2: a shallower rill is not taken; channel element 2 is deeper and higher.
    d = timdep_depth(v, 2, true);
    EXPECT_DOUBLE_EQ(d.depth, 1.5);
    EXPECT_DOUBLE_EQ(d.surface, 100.5);
    // Cell 3: dry floodplain, a street 0.3 deep.
    d = timdep_depth(v, 3, true);
    EXPECT_DOUBLE_EQ(d.depth, 0.3);
    EXPECT_NEAR(d.surface, 100.4, 1e-5);
    // Cell 3 as the interior cell of cell 2 would bring element 0: nothing.
    interior[1] = 3;
    d = timdep_depth(v, 2, true);
    EXPECT_DOUBLE_EQ(d.depth, 1.5);
}

}  // namespace
}  // namespace rivula::output
