// Levees in floodplain runs on grids built in code, through the driver's time
// loop with the routines of a real run: the weir formula over a crest in one
// step, a levee that holds water back until it is overtopped (the time worked
// by hand from the inflow), drowned and partly submerged levees in a closed
// basin that keeps its volume, and the same results for 1 and 8 threads.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/directions.h"
#include "grid/interfaces.h"
#include "grid_runs.h"
#include "levee/levee_routing.h"
#include "levee/levee_tables.h"
#include "testing/project_dir.h"

namespace rivula::testing {
namespace {

constexpr int LEVEE_COLUMN = 3;

GridSpec channel_spec() {
    GridSpec g;
    g.nx = 8;
    g.ny = 3;
    g.cell_size = 50.0f;
    g.manning_n = 0.04;
    g.tol = 0.004;
    return g;
}

// Flat ground at 100; a levee with crest `crest` on every side of column 3
// that faces column 4 (east, north-east, south-east); columns 0-3 start at
// `west` ft of depth, columns 4-7 at `east`.
void build_levee_channel(Model& m, const GridSpec& g, float crest, double west, double east) {
    build_grid(m, g);
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            const int c = cell_of(g, x, y);
            m.grid.CELL_ELEV(c) = 100.0;
            m.floodplain.OVR_DEPTH(c) = x <= LEVEE_COLUMN ? west : east;
        }
    }
    m.control.LEVEE_SWITCH = 1;
    LeveeState& lv = m.levee;
    lv.LEVEE_COUNT = g.ny;
    levee::allocate_levee_tables(m);
    for (int y = 0; y < g.ny; ++y) {
        const int c = cell_of(g, LEVEE_COLUMN, y);
        const int l = y + 1;
        lv.LEVEE_GRID(l) = c;
        lv.LEVEE_OF_CELL(c) = l;
        for (int d : {DIR_EAST, DIR_NORTHEAST, DIR_SOUTHEAST}) {
            if (m.grid.NEIGHBOR(c, d) == 0) continue;
            lv.LEVEE_SIDE(l, d) = 1;
            lv.LEVEE_CREST_ELEV(l, d) = crest;
        }
    }
    allocate_interface_routing_tables(m.floodplain, true, false);
    finish_setup(m);
}

double east_volume(const Model& m, const GridSpec& g) {
    double v = 0.0;
    for (int y = 0; y < g.ny; ++y) {
        for (int x = LEVEE_COLUMN + 1; x < g.nx; ++x) {
            const int c = cell_of(g, x, y);
            v += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
        }
    }
    return v;
}

int interface_of(const Model& m, int a, int d) {
    const auto& fp = m.floodplain;
    for (int k = 1; k <= static_cast<int>(fp.route_cell_a.size()); ++k) {
        if (fp.route_cell_a(k) == a && fp.route_dir(k) == d) return k;
    }
    return 0;
}

TEST(LeveeRun, OneStepOverTheCrestIsTheWeirFormula) {
    const GridSpec g = channel_spec();
    Model m;
    build_levee_channel(m, g, 102.0f, 2.5, 0.0);  // head 0.5 ft over the crest, the east dry
    levee::LeveeRouting levees(m);
    run_steps(m, g, 1, levees);
    const int c = cell_of(g, LEVEE_COLUMN, 1);
    // Q = C L h^1.5 with C = 3.09, L = 0.4142136 x 50 ft, h = 0.5 ft, out of the levee element
    const double L = 50.0 * static_cast<double>(0.4142136f);
    const double Q = static_cast<double>(3.09f) * L * std::pow(0.5, 1.5);
    for (int d : {DIR_EAST, DIR_NORTHEAST, DIR_SOUTHEAST}) {
        EXPECT_NEAR(m.levee.LEVEE_OVERTOP_Q_DIR(2, d), -Q, 1e-9 * Q) << d;
        EXPECT_NEAR(m.floodplain.OVR_Q_DIR(c, d), -Q, 1e-9 * Q) << d;  // leaves the cell
    }
    EXPECT_EQ(m.levee.LEVEE_OVERTOPPED_SIDE(c, DIR_EAST), 1);  // the side of the interface's first cell
    EXPECT_NEAR(m.floodplain.OVR_Q_DIR(cell_of(g, LEVEE_COLUMN + 1, 1), DIR_WEST), Q, 1e-9 * Q);
}

TEST(LeveeRun, CrestAboveBothSurfacesComputesNothing) {
    const GridSpec g = channel_spec();
    Model m;
    build_levee_channel(m, g, 102.0f, 1.5, 0.5);
    levee::LeveeRouting levees(m);
    run_steps(m, g, 3, levees);
    const int c = cell_of(g, LEVEE_COLUMN, 1);
    const int k = interface_of(m, c, DIR_EAST);
    ASSERT_GT(k, 0);
    EXPECT_EQ(m.floodplain.OVR_IFACE_NO_FLOW(k), 1);
    EXPECT_EQ(m.floodplain.OVR_IFACE_COMPUTE_COUNT(k), 0);
    EXPECT_EQ(m.floodplain.OVR_Q_DIR(c, DIR_EAST), 0.0);
    EXPECT_NEAR(m.floodplain.OVR_DEPTH(cell_of(g, 5, 1)), 0.5, 1e-6);  // nothing crossed
}

// 12 west cells of 2500 ft2 start 1 ft deep; 10 cfs flow in; the crest stands
// 2 ft above the ground: the west holds the water until its mean surface
// reaches the crest at (2 - 1) x 30000 / 10 = 3000 s = 0.8333 h (at 0.75 h it
// stands 0.1 ft below it).
struct OvertopRun {
    ProjectDir dir;
    Model m;
    GridSpec g = channel_spec();
    LoopEnd end = LoopEnd::none;
    explicit OvertopRun(double hours) {
        m.files = records::UnitTable(dir.path());
        build_levee_channel(m, g, 102.0f, 1.0, 0.0);
        set_inflow_nodes(m, {{cell_of(g, 0, 1), INFLOW_TYPE_HYDROGRAPH, {{0.0, 10.0}, {5.0, 10.0}}}});
        finish_setup(m);
        end = run_to(m, hours);
        m.files.close_all();
    }
};

TEST(LeveeRun, HoldsWaterBackUntilOvertopped) {
    OvertopRun before(0.75);  // the loop ends at an output interval (0.25 h)
    ASSERT_EQ(before.end, LoopEnd::end_time);
    EXPECT_EQ(east_volume(before.m, before.g), 0.0);  // nothing passes a standing crest
    EXPECT_FALSE(before.dir.exists("LEVEE.OUT"));

    OvertopRun after(1.1);
    ASSERT_EQ(after.end, LoopEnd::end_time);
    EXPECT_GT(east_volume(after.m, after.g), 0.0);
    EXPECT_LE(after.m.driver.VOLUME_ERROR_FRACTION, 1e-10);
    // first overtopping: not before the mean surface reaches the crest
    const std::string log = after.dir.read("LEVEE.OUT");
    ASSERT_FALSE(log.empty());
    const auto first = log.find('\n', log.find('\n') + 1) + 1;
    const double t = std::stod(log.substr(first + 53, 7));
    EXPECT_GE(t, 0.83);
    EXPECT_LE(t, 0.90);
    // water leaving the levee elements: a negative maximum, and class 4
    for (int l = 1; l <= 3; ++l) {
        EXPECT_LT(after.m.levee.LEVEE_OVERTOP_Q_MAX(l), 0.0) << l;
        EXPECT_EQ(after.m.levee.LEVEE_DEFICIT_CLASS(after.m.levee.LEVEE_GRID(l)), 4) << l;
    }
}

TEST(LeveeRun, DrownedAndPartlySubmergedLeveesKeepTheVolume) {
    struct Case {
        float crest;
        double west, east;
    };
    // heads 3.5 and 3.1 ft: drowned; heads 1.5 and 0.6 ft: partly submerged
    for (const Case c : {Case{102.5f, 6.0, 5.6}, Case{104.5f, 6.0, 5.1}}) {
        const GridSpec g = channel_spec();
        ProjectDir dir;
        Model m;
        m.files = records::UnitTable(dir.path());
        build_levee_channel(m, g, c.crest, c.west, c.east);
        ASSERT_EQ(run_to(m, 0.5), LoopEnd::end_time);
        m.files.close_all();
        EXPECT_LE(m.driver.VOLUME_ERROR_FRACTION, 1e-10) << c.crest;
        EXPECT_GT(std::fabs(m.levee.LEVEE_OVERTOP_Q_MAX(2)), 1.0) << c.crest;  // the flow is booked as overtopping
        EXPECT_GT(east_volume(m, g), c.east * 12 * 2500.0) << c.crest;  // water crossed the levee
    }
}

TEST(LeveeRun, SameResultsForOneAndEightThreads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    OvertopRun one(1.1);
    omp_set_num_threads(8);
    OvertopRun eight(1.1);
    omp_set_num_threads(saved);
    ASSERT_EQ(one.m.grid.GRID_ELEMENT_COUNT, eight.m.grid.GRID_ELEMENT_COUNT);
    for (int c = 1; c <= one.m.grid.GRID_ELEMENT_COUNT; ++c) {
        EXPECT_EQ(one.m.floodplain.OVR_DEPTH(c), eight.m.floodplain.OVR_DEPTH(c)) << c;
    }
    EXPECT_EQ(one.dir.read("LEVEE.OUT"), eight.dir.read("LEVEE.OUT"));
    for (int l = 1; l <= 3; ++l) EXPECT_EQ(one.m.levee.LEVEE_OVERTOP_Q_MAX(l), eight.m.levee.LEVEE_OVERTOP_Q_MAX(l));
}

}  // namespace
}  // namespace rivula::testing
