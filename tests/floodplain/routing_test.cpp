// Whole-grid behaviour of the floodplain step: conservation, symmetry, thread
// independence, the general path against the plain path, skipped cells and
// interfaces, outflow-node orientation and the convergence report file.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/directions.h"
#include "floodplain/floodplain.h"
#include "floodplain/qfp.h"
#include "floodplain/vector_build.h"
#include "harness.h"
#include "testing/project_dir.h"

namespace rivula {
namespace {

using testing::GridSpec;
using testing::cell_of;
using testing::same_bits;

// A closed box of flat ground with a round mound of water in its middle. Two
// cells with exactly the same water surface exchange a little water from the
// second cell to the first (a zero slope counts as positive); the mound is
// rough and shallow enough that such ties stay still (|Vd| < 0.01), so every
// other rule of the scheme can be checked for the symmetry of the square.
GridSpec mound_spec() {
    GridSpec g;
    g.nx = 21;
    g.ny = 21;
    g.cell_size = 10.0f;
    g.manning_n = 0.4;
    g.tol = 0.01;
    return g;
}

void put_mound(Model& m, const GridSpec& g) {
    const double cx = (g.nx - 1) / 2.0;
    const double cy = (g.ny - 1) / 2.0;
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            m.floodplain.OVR_DEPTH(cell_of(g, x, y)) = std::max(0.0, 1.0 - r2 / 36.0);
        }
    }
}

TEST(FloodplainRouting, ClosedBoxMoundConservesVolumeStaysPositiveAndSymmetric) {
    const GridSpec g = mound_spec();
    Model m;
    testing::build_grid(m, g);
    put_mound(m, g);
    testing::finish_setup(m);
    const double start = testing::total_volume(m);

    double lowest = 0.0;
    for (int step = 0; step < 12; ++step) {
        testing::run_steps(m, g, 25);
        for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
            lowest = std::min(lowest, m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c));
        }
    }
    const double end = testing::total_volume(m);
    EXPECT_LE(std::fabs(end - start) / start, 1e-12);
    EXPECT_GE(lowest, -0.0001);

    // The water has moved: the mound fell and spread beyond its rim.
    EXPECT_LT(m.floodplain.OVR_DEPTH(cell_of(g, 10, 10)), 0.8);
    EXPECT_GT(m.floodplain.OVR_DEPTH(cell_of(g, 10, 3)), 0.02);
    EXPECT_GT(m.floodplain.OVR_DEPTH(cell_of(g, 5, 5)), 0.02);

    // The eight symmetries of the square: x -> n-1-x, y -> n-1-y, transpose.
    const int n = g.nx;
    double worst = 0.0;
    for (int s = 0; s < 8; ++s) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                int tx = (s & 1) ? n - 1 - x : x;
                int ty = (s & 2) ? n - 1 - y : y;
                if (s & 4) std::swap(tx, ty);
                const double a = m.floodplain.OVR_DEPTH(cell_of(g, x, y));
                const double b = m.floodplain.OVR_DEPTH(cell_of(g, tx, ty));
                worst = std::max(worst, std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b)));
            }
        }
    }
    EXPECT_LE(worst, 1e-6);
}

// A rough, wet 200 x 200 grid started from a fast random flow field: it forces
// Courant failures, negative-volume events and non-convergent interfaces.
struct ChaosRun {
    std::vector<double> depth, v_dir, manning_n, cell_tol;
    std::vector<double> new_volume, qsum, courant_dt;  // cell tables of the last attempt
    std::vector<float> courant, qnet_cum;
    std::vector<double> n_orig;
    std::vector<double> dts;
    std::string convergence;
    testing::RunLog log;
    std::int64_t reports = 0;
};

GridSpec chaos_spec() {
    GridSpec g;
    g.nx = 200;
    g.ny = 200;
    g.cell_size = 20.0f;
    g.manning_n = 0.02;
    g.tol = 0.01;
    g.time_accel = 2.0;
    return g;
}

// scattered_general: every seventh interface takes the general path, as levee
// sides and structures do.
// hooks: the routing hooks of the run (none by default).
ChaosRun run_chaos(int threads, int steps, bool scattered_general = false,
                   const floodplain::RoutingHooks& hooks = floodplain::RoutingHooks{}) {
    const GridSpec g = chaos_spec();
    testing::ProjectDir dir;
    Model m;
    m.files = records::UnitTable(dir.path());
    testing::build_grid(m, g);
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            const int c = cell_of(g, x, y);
            m.grid.CELL_ELEV(c) = 5.0 * std::sin(x / 7.0) * std::cos(y / 5.0) + 3.0 * testing::hash01(1, c) - 0.02 * x;
            m.floodplain.OVR_DEPTH(c) = testing::hash01(2, c) < 0.2 ? 0.0 : 4.0 * testing::hash01(3, c);
        }
    }
    testing::finish_setup(m);
    FloodplainState& fp = m.floodplain;
    for (int k = 1; k <= fp.OVR_IFACE_COUNT; ++k) {
        const double V = 40.0 * (testing::hash01(4, static_cast<std::uint64_t>(k)) - 0.5);
        const int a = fp.OVR_IFACE_CELLS(k, 1);
        const int b = fp.OVR_IFACE_CELLS(k, 2);
        const int d = fp.OVR_IFACE_DIR(k);
        fp.OVR_VELOCITY_PREV(a, d) = -V;
        fp.OVR_VELOCITY_PREV(b, opposite_direction(d)) = V;
        if (scattered_general && k % 7 == 3) fp.route_class(k) |= floodplain::ROUTE_GENERAL;
    }

    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    ChaosRun r;
    r.log = testing::run_steps(m, g, steps, hooks);
    omp_set_num_threads(saved);

    r.depth.assign(fp.OVR_DEPTH.begin(), fp.OVR_DEPTH.end());
    r.v_dir.assign(fp.OVR_V_DIR.data(), fp.OVR_V_DIR.data() + fp.OVR_V_DIR.size());
    r.manning_n.assign(fp.OVR_MANNING_N.begin(), fp.OVR_MANNING_N.end());
    r.cell_tol.assign(fp.CELL_TOL.begin(), fp.CELL_TOL.end());
    r.courant.assign(fp.OVR_COURANT.begin(), fp.OVR_COURANT.end());
    r.new_volume.assign(fp.OVR_NEW_VOLUME.begin(), fp.OVR_NEW_VOLUME.end());
    r.qsum.assign(fp.OVR_QSUM.begin(), fp.OVR_QSUM.end());
    r.courant_dt.assign(fp.OVR_COURANT_DT.begin(), fp.OVR_COURANT_DT.end());
    r.qnet_cum.assign(fp.OVR_QNET_CUM.begin(), fp.OVR_QNET_CUM.end());
    r.n_orig.assign(fp.OVR_MANNING_N_ORIG.begin(), fp.OVR_MANNING_N_ORIG.end());
    r.dts = r.log.dts;
    r.reports = fp.OVR_CONVERGENCE_REPORTS;
    fp.convergence_file.close();
    r.convergence = dir.read("FLOODPLAIN_CONVERGENCE.OUT");
    return r;
}

// Every table a chaos run keeps, its steps and its convergence records are the same bits.
void expect_same_run(const ChaosRun& a, const ChaosRun& b) {
    EXPECT_TRUE(same_bits(a.depth, b.depth));
    EXPECT_TRUE(same_bits(a.v_dir, b.v_dir));
    EXPECT_TRUE(same_bits(a.manning_n, b.manning_n));
    EXPECT_TRUE(same_bits(a.cell_tol, b.cell_tol));
    EXPECT_TRUE(same_bits(a.courant, b.courant));
    EXPECT_TRUE(same_bits(a.new_volume, b.new_volume));
    EXPECT_TRUE(same_bits(a.qsum, b.qsum));
    EXPECT_TRUE(same_bits(a.courant_dt, b.courant_dt));
    EXPECT_TRUE(same_bits(a.qnet_cum, b.qnet_cum));
    EXPECT_TRUE(same_bits(a.dts, b.dts));
    EXPECT_EQ(a.convergence, b.convergence);
    EXPECT_EQ(a.log.attempts, b.log.attempts);
}

TEST(FloodplainRouting, ResultsAreBitwiseTheSameForOneThreeAndEightThreads) {
    const ChaosRun one = run_chaos(1, 300);
    // the run went through every path the partition could disturb
    EXPECT_GT(one.log.courant_failures, 0);
    EXPECT_GT(one.log.evacuations, 0);
    EXPECT_GT(one.reports, 0);
    EXPECT_FALSE(one.convergence.empty());
    EXPECT_EQ(one.dts.size(), 300u);
    // Only the sign-conflict raise changes the n as read: it sets it to the cell's n
    // plus 0.1 (at least 0.12 here), at most 0.3.
    int raised = 0;
    for (double n : one.n_orig) {
        if (n == 0.02) continue;
        ++raised;
        EXPECT_GE(n, 0.12 - 1e-7);
        EXPECT_LE(n, static_cast<double>(0.3f));
    }
    EXPECT_GT(raised, 0);
    // the records come from cells in the first and in the last tenth of the grid,
    // so they fall in parts of the grid that different threads take
    int lowest = 200 * 200 + 1;
    int highest = 0;
    std::istringstream lines(one.convergence);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        double time = 0.0;
        int node = 0;
        if (!(fields >> time >> node)) continue;
        lowest = std::min(lowest, node);
        highest = std::max(highest, node);
    }
    EXPECT_LE(lowest, 4000);
    EXPECT_GE(highest, 36000);

    for (int threads : {3, 8}) {
        SCOPED_TRACE(threads);
        expect_same_run(one, run_chaos(threads, 300));
    }
}

// Ordinary interfaces between interfaces of the general path are computed in
// batches that are not consecutive, while the general ones are computed as they
// come: the results and the convergence records, in interface order, are those
// of the run without general interfaces, on any number of threads.
TEST(FloodplainRouting, ScatteredGeneralInterfacesChangeNoResultAndNoRecordOrder) {
    const ChaosRun plain = run_chaos(1, 100);
    ASSERT_GT(plain.reports, 0);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        expect_same_run(plain, run_chaos(threads, 100, true));
    }
}

// Cell sources that add nothing: the cell pass takes its general form, the one
// that serves structures and withdrawals.
struct QuietCellSources : floodplain::RoutingHooks {
    QuietCellSources() { on.cell_sources = true; }
    void cell_sources(int /*cell*/, double& /*qsum*/) const override {}
};

// Most runs have no cell sources, stage-storage cells or gully continuity, and the
// cell pass drops those rules from its loop; with a hook that adds nothing the
// general form runs. The two agree bit for bit over a run of Courant failures,
// negative volumes and non-convergent interfaces, on one thread and on three.
TEST(FloodplainRouting, CellPassWithoutComponentRulesGivesTheGeneralBits) {
    const QuietCellSources quiet;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        const ChaosRun plain = run_chaos(threads, 120);
        ASSERT_GT(plain.log.courant_failures, 0);
        ASSERT_GT(plain.log.evacuations, 0);
        expect_same_run(plain, run_chaos(threads, 120, false, quiet));
    }
}

// A small wet grid of varied roughness, shallow-flow n, free areas and reservoir
// cells: the plain path and the general path give the same bits under every
// variant of the rules. On a grid whose wet cells border a wide dry band the
// plain path books the batches of interfaces between two dry cells without
// computing them, and without the per-interface results, from the second step
// on, without writing their slots again; the general path computes and writes
// every interface through the whole dry test, so the two agreeing bit for bit
// (the signed zeros of the booked slots included) shows that leaving them out
// changes nothing. A third run sends
// every seventh interface to the general path, as levee sides and structures
// do: the ordinary interfaces around them fill batches that are not
// consecutive, and the bits and the convergence records, in interface order,
// stay the same. In a mudflow run the cells carry concentrations from clear
// water to a stiff mixture (0.65 and more stands), the interfaces of 0.2 and more
// take the mudflow law of the hook, and the concentrations and the sediment
// carried across each interface must agree too; the batched run is made without
// the request for per-interface results, which a mudflow run writes anyway.
// Hand-built cells add the edge cases (dry, the smallest flow depth, level
// surfaces, steep drops) that hashed values rarely hit. Grids with holes cut out
// of them mix batches whose cells are read in runs (the inner cells of rows) with
// batches at the holes' edges whose cells are read one by one. The batched path is run in
// every vector build the processor runs (four lanes for any x86-64, four lanes of
// 256-bit arithmetic, eight lanes of 512-bit arithmetic): each must give the
// general path's bits.
struct PathCase {
    int units;
    int small_grid_mode;
    float adjust;   // MANNING_N_ADJUST
    bool reservoirs;
    bool dry_band = false;  // the cells past the first fifth of the grid start dry
    bool mud = false;       // a mudflow run
    bool interface_results = true;  // compare the per-interface results too (else the cells' tables only)
    bool hand_built = false;  // ground and depths from HAND_BUILT_CELLS instead of hashed values
    bool holes = false;       // cells cut out of the grid (see cut_cells)
};

// Holes in the grid of the path comparison (24 x 20 cells): a notch at the
// north-west corner, a wall across rows 6 to 12 of column 11, and about one cell
// in twenty-five on its own. Around them the interfaces of a cell no longer come
// as its east, south, south-west and north-west sides, and rows end inside the
// grid.
std::vector<int> cut_cells(const GridSpec& g) {
    std::vector<int> cells;
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            const int cell = testing::cell_of(g, x, y);
            const bool notch = x < 4 && y < 3;
            const bool wall = x == 11 && y >= 6 && y <= 12;
            if (notch || wall || testing::hash01(16, static_cast<std::uint64_t>(cell)) < 0.04) cells.push_back(cell);
        }
    }
    return cells;
}

// Ground and depth (ft or m before the case's scale) of hand-built cells, in cell
// order along the rows (24 cells a row, so the rows are shifted against each
// other and the cells meet different neighbours across and along the diagonals):
// dry cells, depths at and around the smallest flow depth, surfaces that stand
// level across different ground, a surface a few parts in 1e8 from level, steep
// and supercritical drops, and a cliff.
struct HandBuiltCell {
    double ground, depth;
};
constexpr HandBuiltCell HAND_BUILT_CELLS[] = {
    {0.0, 0.0},  {0.0, 0.0005}, {0.0, 0.001},       {0.0, 0.0011}, {0.0, 1.0},   {0.5, 0.5},  {0.0, 1.0},
    {5.0, 0.2},  {10.0, 0.05},  {0.0, 3.0},         {1.0, 0.0},    {0.0, 1e-9},  {0.2, 0.8000001},
    {0.0, 2.5},  {20.0, 1.0},   {0.0, 0.7},         {0.0, 0.002},
};

// A mudflow law of closed form for the path comparison: a Bingham-like velocity
// that grows with depth and slope and falls with the concentration, against the
// slope, and an n raised by the concentration.
struct PathMudflow : floodplain::RoutingHooks {
    PathMudflow() { on.mudflow_velocity = true; }
    double mudflow_velocity(int /*k*/, double cv, float n, double D, double S, double& mud_n) const override {
        mud_n = static_cast<double>(n) * (1.0 + cv);
        const double v = std::max(0.0, 3.0 * std::sqrt(D * std::fabs(S)) / (0.1 + cv) - 0.4);
        return S > 0.0 ? -v : v;
    }
};

class PlainAndGeneralPaths : public ::testing::TestWithParam<PathCase> {};

// Every vector build of the batched stages the processor runs, narrowest first
// (the widest is the one a run takes).
std::vector<floodplain::VectorBuild> vector_builds() {
    std::vector<floodplain::VectorBuild> builds;
    for (auto b : {floodplain::VectorBuild::any, floodplain::VectorBuild::lanes4, floodplain::VectorBuild::lanes8}) {
        if (b <= floodplain::widest_vector_build()) builds.push_back(b);
    }
    return builds;
}

// Runs the batched stages in one vector build while it lives.
struct VectorBuildInUse {
    explicit VectorBuildInUse(floodplain::VectorBuild b) { floodplain::use_vector_build(b); }
    ~VectorBuildInUse() { floodplain::use_vector_build(floodplain::widest_vector_build()); }
    VectorBuildInUse(const VectorBuildInUse&) = delete;
    VectorBuildInUse& operator=(const VectorBuildInUse&) = delete;
};

TEST_P(PlainAndGeneralPaths, GiveTheSameBits) {
    const PathCase c = GetParam();
    enum class Paths { plain, general, every_seventh_general };
    std::vector<int> records;  // cell and direction of every convergence record, in the order received
    auto run = [&c, &records](Paths paths) {
        records.clear();
        GridSpec g;
        g.nx = 24;
        g.ny = 20;
        g.cell_size = c.units == 1 ? 6.0f : 20.0f;
        g.units = c.units;
        g.small_grid_mode = c.small_grid_mode;
        Model m;
        testing::build_grid(m, g);
        if (c.holes) testing::cut_out_cells(m, g, cut_cells(g));
        FloodplainState& fp = m.floodplain;
        const double scale = c.units == 1 ? 0.3 : 1.0;
        if (c.mud) {
            m.control.MUD = 1;
            m.sediment.OVR_CV.assign(m.grid.GRID_ELEMENT_COUNT, 0.0);
            m.sediment.OVR_SED_Q_DIR.assign(m.grid.GRID_ELEMENT_COUNT, 8, 0.0);
            constexpr double CONCENTRATIONS[] = {0.0, 0.1, 0.25, 0.45, 0.7};
            for (int cell = 1; cell <= m.grid.GRID_ELEMENT_COUNT; ++cell) {
                m.sediment.OVR_CV(cell) = CONCENTRATIONS[static_cast<int>(5.0 * testing::hash01(15, cell))];
            }
        }
        for (int cell = 1; cell <= m.grid.GRID_ELEMENT_COUNT; ++cell) {
            m.grid.CELL_ELEV(cell) = scale * 3.0 * testing::hash01(7, cell);
            const bool dry = c.dry_band ? 5 * cell > m.grid.GRID_ELEMENT_COUNT : testing::hash01(8, cell) < 0.15;
            fp.OVR_DEPTH(cell) = dry ? 0.0 : scale * 3.0 * testing::hash01(9, cell);
            if (c.hand_built) {
                const HandBuiltCell& h = HAND_BUILT_CELLS[static_cast<std::size_t>(cell - 1) % std::size(HAND_BUILT_CELLS)];
                m.grid.CELL_ELEV(cell) = scale * h.ground;
                fp.OVR_DEPTH(cell) = scale * h.depth;
            }
            fp.OVR_MANNING_N(cell) = 0.015 + 0.08 * testing::hash01(10, cell);
            fp.OVR_SHALLOWN(cell) = testing::hash01(11, cell) < 0.5 ? 0.0f : 0.12f;
            fp.OVR_FREE_AREA_FRACTION(cell) = testing::hash01(12, cell) < 0.05 ? 0.2 : 1.0;
            if (c.reservoirs && testing::hash01(13, cell) < 0.5) fp.OVR_RESERVOIR_CELL(cell) = 1;
        }
        testing::finish_setup(m);
        // strong previous velocities, some against the slope: interfaces that do not converge are reported
        for (int k = 1; k <= fp.OVR_IFACE_COUNT; ++k) {
            const double V = 40.0 * (testing::hash01(14, static_cast<std::uint64_t>(k)) - 0.5);
            fp.OVR_VELOCITY_PREV(fp.OVR_IFACE_CELLS(k, 1), fp.OVR_IFACE_DIR(k)) = -V;
            fp.OVR_VELOCITY_PREV(fp.OVR_IFACE_CELLS(k, 2), opposite_direction(fp.OVR_IFACE_DIR(k))) = V;
        }
        floodplain::RoutingParams p = routing_params(m);
        p.MANNING_N_ADJUST = c.adjust;
        p.store_interface_values = c.interface_results && (!c.mud || paths != Paths::plain);
        if (c.reservoirs) {
            p.RESERVOIR_COUNT = 1;
            for (int k = 1; k <= fp.OVR_IFACE_COUNT; ++k) {
                if (fp.OVR_RESERVOIR_CELL(fp.route_cell_a(k)) == 1 && fp.OVR_RESERVOIR_CELL(fp.route_cell_b(k)) == 1) {
                    fp.route_class(k) |= floodplain::ROUTE_RESERVOIR;
                }
            }
        }
        for (int k = 1; k <= fp.OVR_IFACE_COUNT; ++k) {
            if (paths == Paths::general || (paths == Paths::every_seventh_general && k % 7 == 3)) {
                fp.route_class(k) |= floodplain::ROUTE_GENERAL;
            }
        }
        const floodplain::RoutingView v = routing_view(m);
        floodplain::RoutingScalars s;
        const auto keep = [&records](const floodplain::ConvergenceRecord& r) {
            records.push_back(r.cell);
            records.push_back(r.direction);
        };
        const PathMudflow mudflow;
        const floodplain::RoutingHooks& hooks = c.mud ? static_cast<const floodplain::RoutingHooks&>(mudflow)
                                                      : floodplain::no_routing_hooks();
        for (int step = 0; step < 40; ++step) {
            p.DT = 0.5;
            p.TIME += p.DT / 3600.0;
            floodplain::route_step(v, p, s, hooks, keep);
            save_previous_velocities(m);
        }
        std::vector<double> out(fp.OVR_DEPTH.begin(), fp.OVR_DEPTH.end());
        out.insert(out.end(), fp.OVR_V_DIR.data(), fp.OVR_V_DIR.data() + fp.OVR_V_DIR.size());
        out.insert(out.end(), fp.OVR_Q_DIR.data(), fp.OVR_Q_DIR.data() + fp.OVR_Q_DIR.size());
        out.insert(out.end(), fp.OVR_MANNING_N.begin(), fp.OVR_MANNING_N.end());
        if (!c.interface_results) return out;
        out.insert(out.end(), fp.OVR_IFACE_Q.begin(), fp.OVR_IFACE_Q.end());
        out.insert(out.end(), fp.OVR_IFACE_SLOPE.begin(), fp.OVR_IFACE_SLOPE.end());
        out.insert(out.end(), fp.OVR_IFACE_DEPTH.begin(), fp.OVR_IFACE_DEPTH.end());
        for (float n : fp.OVR_IFACE_N) out.push_back(n);
        for (auto k : fp.OVR_IFACE_COMPUTE_COUNT) out.push_back(static_cast<double>(k));
        if (c.mud) {
            out.insert(out.end(), fp.OVR_IFACE_CV.begin(), fp.OVR_IFACE_CV.end());
            out.insert(out.end(), fp.OVR_IFACE_V.begin(), fp.OVR_IFACE_V.end());
            const auto& sed = m.sediment.OVR_SED_Q_DIR;
            out.insert(out.end(), sed.data(), sed.data() + sed.size());
            out.insert(out.end(), fp.OVR_FLOW_AREA_DIR.data(), fp.OVR_FLOW_AREA_DIR.data() + fp.OVR_FLOW_AREA_DIR.size());
            for (std::size_t i = 0; i < fp.OVR_DIR_N.size(); ++i) out.push_back(fp.OVR_DIR_N.data()[i]);
        }
        return out;
    };
    const std::vector<double> general = run(Paths::general);
    const std::vector<int> general_records = records;
    // the batched path in every vector build the processor runs
    for (const floodplain::VectorBuild build : vector_builds()) {
        SCOPED_TRACE(static_cast<int>(build));
        const VectorBuildInUse in_use(build);
        const std::vector<double> plain = run(Paths::plain);
        EXPECT_TRUE(same_bits(plain, general));
        EXPECT_EQ(records, general_records);
        const std::vector<double> mixed = run(Paths::every_seventh_general);
        EXPECT_TRUE(same_bits(plain, mixed));
        EXPECT_EQ(records, general_records);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainAndGeneralPaths,
                         ::testing::Values(PathCase{0, 0, 0.0f, false}, PathCase{1, 0, 0.0f, false},
                                           PathCase{0, 2, 0.0f, false}, PathCase{0, 0, -98.0f, false},
                                           PathCase{0, 0, 0.0f, true}, PathCase{0, 0, 0.0f, false, true},
                                           PathCase{1, 2, 0.0f, true, true}, PathCase{0, 0, 0.0f, false, false, true},
                                           PathCase{1, 0, 0.0f, true, false, true},
                                           PathCase{0, 0, 0.0f, false, true, true},
                                           PathCase{0, 0, 0.0f, false, true, false, false},
                                           PathCase{1, 2, 0.0f, true, true, false, false},
                                           PathCase{0, 0, 0.0f, false, false, false, true, true},
                                           PathCase{1, 2, 0.0f, true, false, false, true, true},
                                           PathCase{0, 0, 0.0f, false, false, true, true, true},
                                           PathCase{0, 0, 0.0f, false, false, false, true, false, true},
                                           PathCase{1, 2, 0.0f, true, false, true, true, false, true}));

TEST(FloodplainRouting, GridWithoutInterfacesTakesOnlyItsSources) {
    GridSpec g;
    g.nx = 1;
    g.ny = 1;
    Model m;
    testing::build_grid(m, g);
    testing::finish_setup(m);
    ASSERT_EQ(m.floodplain.OVR_IFACE_COUNT, 0);
    testing::run_steps(m, g, 3, {}, [](Model& mm) { mm.floodplain.OVR_INFLOW_STEP_VOLUME(1) = 100.0; });
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_DEPTH(1), 300.0 / 10000.0);
    EXPECT_EQ(m.floodplain.OVR_QSUM(1), 0.0);
}

// One attempted step of the Model-level routine with the clock's step.
void step(Model& m, double dt) {
    m.clock.DT = dt;
    m.clock.TIME += dt / 3600.0;
    m.driver.FP_FAIL_CODE = -1.0f;
    m.driver.FP_FAIL_CELL = 0;
    OVRLAND(m);
}

// The same on a team of the given size.
void step_on_threads(Model& m, double dt, int threads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    step(m, dt);
    omp_set_num_threads(saved);
}

// Water that crosses a dry floodplain and leaves it dry again: the cells it
// passed exchange nothing once they are dry, although their sides carried flow
// in between (the slots of dry ground are not rewritten while they stay dry, so
// a side that carried flow must be written again when it dries).
TEST(FloodplainRouting, DryGroundThatCarriedWaterCarriesNothingOnceDryAgain) {
    GridSpec g;
    g.nx = 40;
    g.ny = 4;
    Model m;
    testing::build_grid(m, g);
    for (int cell = 1; cell <= m.grid.GRID_ELEMENT_COUNT; ++cell) m.grid.CELL_ELEV(cell) = 100.0;
    testing::finish_setup(m);
    FloodplainState& fp = m.floodplain;
    step(m, 1.0);  // all dry
    const int c = cell_of(g, 20, 2);
    fp.OVR_DEPTH(c) = 2.0;  // a pool on the flat ground spreads
    step(m, 1.0);
    ASSERT_LT(fp.OVR_Q_DIR(c, DIR_EAST), 0.0);
    ASSERT_LT(fp.OVR_Q_DIR(c, DIR_WEST), 0.0);
    for (int cell = 1; cell <= m.grid.GRID_ELEMENT_COUNT; ++cell) fp.OVR_DEPTH(cell) = 0.0;  // gone again
    for (int repeat = 0; repeat < 2; ++repeat) {
        step(m, 1.0);
        for (int cell = 1; cell <= m.grid.GRID_ELEMENT_COUNT; ++cell) {
            for (int d = 1; d <= 8; ++d) {
                EXPECT_EQ(fp.OVR_Q_DIR(cell, d), 0.0) << cell << " " << d;
                EXPECT_EQ(fp.OVR_V_DIR(cell, d), 0.0) << cell << " " << d;
            }
        }
    }
}

TEST(FloodplainRouting, OutflowNodeIsTheSecondCellAndSendsNothingBack) {
    GridSpec g;
    g.nx = 3;
    g.ny = 1;
    Model m;
    testing::build_grid(m, g);
    m.floodplain.OVR_OUTFLOW_NODE(1) = 1;
    m.floodplain.OVR_DEPTH(2) = 2.0;
    m.floodplain.OVR_DEPTH(3) = 2.0;
    testing::finish_setup(m);
    m.floodplain.store_interface_values = true;
    step(m, 1.0);
    EXPECT_EQ(m.floodplain.OVR_IFACE_COMPUTE_TOTAL, 2);
    EXPECT_EQ(m.floodplain.OVR_IFACE_COMPUTE_COUNT(1), 1);
    EXPECT_GT(m.floodplain.OVR_Q_DIR(1, DIR_EAST), 0.0);  // into the outflow node
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_Q_DIR(2, DIR_WEST), -m.floodplain.OVR_Q_DIR(1, DIR_EAST));
    EXPECT_GT(m.floodplain.OVR_IFACE_Q(1), 0.0);  // positive from the ordinary cell to the node

    // An outflow node standing higher than its neighbour sends nothing back.
    m.floodplain.OVR_DEPTH(1) = 5.0;
    step(m, 1.0);
    EXPECT_EQ(m.floodplain.OVR_Q_DIR(1, DIR_EAST), 0.0);
    EXPECT_EQ(m.floodplain.OVR_IFACE_Q(1), 0.0);
    EXPECT_EQ(m.floodplain.OVR_IFACE_COMPUTE_TOTAL, 3);  // only the interface 2-3 was computed
    EXPECT_EQ(m.floodplain.OVR_IFACE_COMPUTE_COUNT(1), 1);
}

TEST(FloodplainRouting, CellsNotTestedReadZeroStabilityValues) {
    GridSpec g;
    g.nx = 3;
    g.ny = 1;
    Model m;
    testing::build_grid(m, g);
    m.floodplain.OVR_DEPTH(1) = 3.0;
    m.floodplain.OVR_DEPTH(2) = 0.5;
    testing::finish_setup(m);
    step(m, 1.0);
    ASSERT_LT(m.driver.FP_FAIL_CODE, 96.0f);
    EXPECT_GT(m.floodplain.OVR_NEW_DEPTH(2), 0.5);  // cell 2 rose and was tested
    EXPECT_GT(m.floodplain.OVR_FROUDE(2), 0.0);
    m.floodplain.OVR_DEPTH(2) = 6.0;  // now it drains in both directions
    step(m, 1.0);
    EXPECT_EQ(m.floodplain.OVR_NEW_DEPTH(2), 0.0);
    EXPECT_EQ(m.floodplain.OVR_FROUDE(2), 0.0);
    EXPECT_EQ(m.floodplain.OVR_COURANT_DT(2), 0.0);
    EXPECT_EQ(m.floodplain.OVR_N_RATE(2), 0.0f);
}

TEST(FloodplainRouting, TheFailingCellIsTheLastInCellOrderAndTheStepIsNotApplied) {
    for (int threads : {1, 4}) {
        GridSpec g;
        g.nx = 9;
        g.ny = 1;
        Model m;
        testing::build_grid(m, g);
        for (int c = 2; c <= 8; c += 2) m.floodplain.OVR_DEPTH(c) = 10.0;
        for (int c = 1; c <= 9; c += 2) m.floodplain.OVR_DEPTH(c) = 0.5;
        testing::finish_setup(m);
        step_on_threads(m, 30.0, threads);
        EXPECT_EQ(m.driver.FP_FAIL_CODE, 98.0f);
        EXPECT_EQ(m.driver.FP_FAIL_CELL, 9);
        EXPECT_EQ(m.floodplain.OVR_DEPTH(2), 10.0);  // the depths stay as they were
        EXPECT_GT(m.floodplain.OVR_COURANT_FAIL_COUNT(1), 0);
    }
}

// The pattern of the test above (shallow 0.5 ft cells between 10 ft cells, a
// 30 s step: the last shallow cell fails the Courant test) laid in rows of a
// 64 x 64 grid, large enough that the cell pass shares its cells among the team.
// Every other cell is dry ground 100 ft higher: an interface to it carries
// nothing (its water surface is higher and it holds no water), so each row of
// the pattern behaves as the 9-cell grid alone. The failure that stands is the
// one of the highest failing cell, the last shallow cell of the last row:
// (x 18, row r) is cell 64 r + 19. Rows 3, 20, 40 and 63 lie in different
// quarters of the grid, and a case with the failure in the first quarter
// alone (the others quiet) and one with rows given out of order show that a
// quiet part of the grid, or its place in the hand-out, takes nothing away.
struct FailRows {
    std::vector<int> rows;
    int last_cell;
};
void PrintTo(const FailRows& fr, std::ostream* os) {
    *os << "rows";
    for (int y : fr.rows) *os << ' ' << y;
}
class FailingCellAcrossTheGrid : public ::testing::TestWithParam<FailRows> {};

TEST_P(FailingCellAcrossTheGrid, IsTheLastInCellOrderOnAnyThreadCount) {
    const FailRows fr = GetParam();
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        GridSpec g;
        g.nx = 64;
        g.ny = 64;
        Model m;
        testing::build_grid(m, g);
        for (int c = 1; c <= g.nx * g.ny; ++c) m.grid.CELL_ELEV(c) = 100.0;
        for (int y : fr.rows) {
            for (int x = 10; x <= 18; ++x) {
                const int c = cell_of(g, x, y);
                m.grid.CELL_ELEV(c) = 0.0;
                m.floodplain.OVR_DEPTH(c) = (x % 2 == 1) ? 10.0 : 0.5;
            }
        }
        testing::finish_setup(m);
        step_on_threads(m, 30.0, threads);
        EXPECT_EQ(m.driver.FP_FAIL_CODE, 98.0f);
        EXPECT_EQ(m.driver.FP_FAIL_CELL, fr.last_cell);
        EXPECT_EQ(m.floodplain.OVR_DEPTH(cell_of(g, 11, fr.rows.front())), 10.0);  // the step is not applied
        // every pattern row failed its Courant test somewhere, not only the last
        for (int y : fr.rows) {
            int fails = 0;
            for (int x = 10; x <= 18; ++x) fails += m.floodplain.OVR_COURANT_FAIL_COUNT(cell_of(g, x, y));
            EXPECT_GT(fails, 0) << "row " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FloodplainRouting, FailingCellAcrossTheGrid,
                         ::testing::Values(FailRows{{3, 20, 40}, 64 * 40 + 19}, FailRows{{3}, 64 * 3 + 19},
                                           FailRows{{63, 3, 40}, 64 * 63 + 19}, FailRows{{20, 40}, 64 * 40 + 19}));

TEST(FloodplainRouting, NegativeVolumeFailsTheStepAndReliefIsApplied) {
    GridSpec g;
    g.nx = 3;
    g.ny = 1;
    g.cell_size = 10.0f;
    Model m;
    testing::build_grid(m, g);
    m.grid.CELL_ELEV(2) = 5.0;
    m.floodplain.OVR_DEPTH(2) = 0.05;  // a shallow cell on a hill drains both ways
    testing::finish_setup(m);
    m.floodplain.OVR_VELOCITY_PREV(2, DIR_EAST) = -20.0;
    m.floodplain.OVR_VELOCITY_PREV(3, DIR_WEST) = 20.0;
    m.floodplain.OVR_VELOCITY_PREV(2, DIR_WEST) = -20.0;
    m.floodplain.OVR_VELOCITY_PREV(1, DIR_EAST) = 20.0;
    step(m, 30.0);
    ASSERT_LT(m.floodplain.OVR_NEW_VOLUME(2), -0.0001);
    EXPECT_EQ(m.driver.FP_FAIL_CODE, 98.0f);
    EXPECT_EQ(m.floodplain.OVR_EVAC_COUNT(2), 1);
    EXPECT_EQ(m.floodplain.EVAC_FP_SEEN, 1);
    EXPECT_DOUBLE_EQ(m.floodplain.CELL_TOL(2), 1.5 * static_cast<double>(0.1f));
    EXPECT_EQ(m.floodplain.OVR_DEPTH(2), 0.05);
    // the cells it drained into: their tolerance rose (they are dry)
    EXPECT_GT(m.floodplain.CELL_TOL(1), 0.01);
    EXPECT_GT(m.floodplain.CELL_TOL(3), 0.01);
}

TEST(FloodplainRouting, FloodwaySpreadsAlongTheFlowInCellOrder) {
    GridSpec g;
    g.nx = 4;
    g.ny = 1;
    Model m;
    testing::build_grid(m, g);
    m.control.FLOODWAY_SWITCH = 1;
    m.floodplain.OVR_FLOODWAY_CELL.assign(4, 0);
    m.floodplain.OVR_FLOODWAY_LEVEL.assign(4, 0.0f);
    m.floodplain.OVR_FLOODWAY_CELL(1) = 1;
    for (int c = 1; c <= 4; ++c) m.floodplain.OVR_DEPTH(c) = 4.0 - c;
    testing::finish_setup(m);
    // A floodway cell whose encroachment level stands at or above its water surface is cut off.
    m.floodplain.OVR_FLOODWAY_LEVEL(1) = 100.0f;
    step(m, 1.0);
    EXPECT_EQ(m.floodplain.OVR_IFACE_Q(1), 0.0);
    EXPECT_EQ(m.floodplain.OVR_FLOODWAY_CELL(2), 0);
    // Below it the cell flows, and the cells receiving the flow join the floodway in one pass.
    m.floodplain.OVR_FLOODWAY_LEVEL(1) = 0.0f;
    step(m, 1.0);
    EXPECT_GT(m.floodplain.OVR_IFACE_Q(1), 0.0);
    EXPECT_EQ(m.floodplain.OVR_FLOODWAY_CELL(2), 1);
    EXPECT_EQ(m.floodplain.OVR_FLOODWAY_CELL(3), 1);
    EXPECT_EQ(m.floodplain.OVR_FLOODWAY_CELL(4), 1);
}

TEST(FloodplainRouting, MudflowCarriesSedimentAndAStiffMixtureStands) {
    GridSpec g;
    g.nx = 2;
    g.ny = 1;
    Model m;
    testing::build_grid(m, g);
    m.control.MUD = 1;
    m.sediment.OVR_CV.assign(2, 0.0);
    m.sediment.OVR_SED_Q_DIR.assign(2, 8, 0.0);
    m.floodplain.OVR_DEPTH(1) = 2.0;
    m.floodplain.OVR_DEPTH(2) = 1.0;
    m.sediment.OVR_CV(1) = 0.1;
    testing::finish_setup(m);
    step(m, 1.0);
    const double q = m.floodplain.OVR_IFACE_Q(1);
    ASSERT_GT(q, 0.0);
    EXPECT_DOUBLE_EQ(m.sediment.OVR_SED_Q_DIR(1, DIR_EAST), -q * 0.1);
    EXPECT_DOUBLE_EQ(m.sediment.OVR_SED_Q_DIR(2, DIR_WEST), q * 0.1);
    EXPECT_EQ(m.floodplain.OVR_IFACE_CV(1), 0.1);
    m.sediment.OVR_CV(1) = 0.65;
    step(m, 1.0);
    EXPECT_EQ(m.floodplain.OVR_IFACE_Q(1), 0.0);
    EXPECT_EQ(m.sediment.OVR_SED_Q_DIR(1, DIR_EAST), 0.0);
}

TEST(FloodplainRouting, BlockedCellsOnlyDrainInTheBuildingRainMode) {
    GridSpec g;
    g.nx = 3;
    g.ny = 1;
    Model m;
    testing::build_grid(m, g);
    m.floodplain.OVR_SURFACE_AREA(2) = 0.0;  // completely blocked
    m.floodplain.OVR_DEPTH(1) = 3.0;           // higher neighbour
    m.floodplain.OVR_DEPTH(2) = 2.0;
    m.floodplain.OVR_DEPTH(3) = 0.5;           // lower neighbour
    testing::finish_setup(m);
    for (auto& cls : m.floodplain.route_class) cls |= floodplain::ROUTE_GENERAL;
    floodplain::RoutingParams p = routing_params(m);
    p.BLOCKED_CELL_RAIN_SWITCH = 1;
    floodplain::RoutingScalars s;
    floodplain::route_step(routing_view(m), p, s, {}, {});
    EXPECT_EQ(m.floodplain.OVR_IFACE_Q(1), 0.0);  // 1 -> 2 would enter the blocked cell
    EXPECT_GT(m.floodplain.OVR_IFACE_Q(2), 0.0);  // 2 -> 3 drains it
    EXPECT_EQ(m.floodplain.OVR_IFACE_N(2), 0.03f);
    // Its effective area is the whole cell.
    EXPECT_EQ(m.floodplain.OVR_EFFECTIVE_AREA(2), 10000.0);
}

TEST(FloodplainRouting, RainHookRunsOnTheCellsThatTakeRain) {
    GridSpec g;
    g.nx = 4;
    g.ny = 1;
    Model m;
    testing::build_grid(m, g);
    m.control.IRAIN = 1;
    m.floodplain.OVR_OUTFLOW_NODE(4) = 1;
    m.floodplain.OVR_SURFACE_AREA(3) = 0.0;
    testing::finish_setup(m);
    std::vector<int> rained(5, 0);
    struct Rain : floodplain::RoutingHooks {
        Model& m;
        std::vector<int>& rained;
        Rain(Model& model, std::vector<int>& r) : m(model), rained(r) { on.rain = true; }
        void rain(int c) const override {
            rained[static_cast<std::size_t>(c)] += 1;
            m.floodplain.OVR_VOLUME_CHANGE(c) += 50.0;
        }
    } hooks(m, rained);
    m.floodplain.OVR_INFLOW_STEP_VOLUME(1) = 25.0;
    m.clock.DT = 1.0;
    OVRLAND(m, hooks);
    EXPECT_EQ(rained, (std::vector<int>{0, 1, 1, 0, 0}));
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_DEPTH(1) * 10000.0, 75.0 + 1.0 * m.floodplain.OVR_QSUM(1));
    EXPECT_EQ(m.floodplain.FIRST_WET_TIME_SET, 0);  // a rise of 0.0075 ft is below the tolerance
}

TEST(FloodplainRouting, CellSourcesSeeTheGatheredVolumeChangeBeforeTheInterfaceFlow) {
    GridSpec g;
    g.nx = 2;
    g.ny = 1;
    Model m;
    testing::build_grid(m, g);
    m.floodplain.OVR_DEPTH(1) = 1.0;
    testing::finish_setup(m);
    std::vector<double> seen(3, -1.0);
    struct Withdrawal : floodplain::RoutingHooks {
        Model& m;
        std::vector<double>& seen;
        Withdrawal(Model& model, std::vector<double>& s) : m(model), seen(s) { on.cell_sources = true; }
        void cell_sources(int c, double&) const override {
            seen[static_cast<std::size_t>(c)] = m.floodplain.OVR_VOLUME_CHANGE(c);
            if (c == 1) m.floodplain.OVR_VOLUME_CHANGE(c) -= 10.0;  // a withdrawal of 10 ft3
        }
    } hooks(m, seen);
    m.floodplain.OVR_VOLUME_CHANGE.fill(999.0);  // left over from an earlier step
    m.floodplain.OVR_INFLOW_STEP_VOLUME(1) = 25.0;
    m.clock.DT = 1.0;
    OVRLAND(m, hooks);
    EXPECT_EQ(seen, (std::vector<double>{-1.0, 25.0, 0.0}));
    const double q = m.floodplain.OVR_QSUM(1);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_DEPTH(1), 1.0 + (15.0 + q) / 10000.0);
}

TEST(FloodplainRouting, AcceptedStepAppliesDepthsAndRoughnessRates) {
    GridSpec g;
    g.nx = 2;
    g.ny = 1;
    Model m;
    testing::build_grid(m, g);
    testing::finish_setup(m);
    m.clock.TIME = 1.25;
    auto v = routing_view(m);
    auto p = routing_params(m);
    m.floodplain.OVR_VOLUME_CHANGE(1) = 0.5;
    m.floodplain.OVR_VOLUME_CHANGE(2) = 0.005;
    m.floodplain.OVR_N_RATE(1) = 0.001f;
    floodplain::RoutingScalars s;
    s.N_ADJUST_PENDING = 1;
    floodplain::update_step(v, p, s, {});
    EXPECT_EQ(m.floodplain.OVR_DEPTH(1), 0.5);
    EXPECT_EQ(m.floodplain.OVR_WSE(1), 0.5f);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_MANNING_N(1), 0.05 + static_cast<double>(0.001f));
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_N_MAX_VALUE(1), m.floodplain.OVR_MANNING_N(1));
    EXPECT_EQ(m.floodplain.OVR_N_MAX(1), 1.25);
    EXPECT_EQ(m.floodplain.OVR_MANNING_N(2), 0.05);
    EXPECT_EQ(s.FIRST_WET_TIME_SET, 1);
    EXPECT_EQ(s.FIRST_WET_TIME, 1.25);
}

TEST(FloodplainRouting, ConvergenceReportLayouts) {
    const std::string header = convergence_header_layout().format(std::span<const records::Value>());
    const std::string expected =
        "  THE FOLLOWING FLODPLAIN ELEMENTS FAILED TO NUMERICALLY CONVERGE FOR THE ROUTING ALGORITHM FOR DEPTHS AND "
        "VELOCITY GREATER THAN 1 FT (0.3 M) AND 1 FPS (0.3 MPS). THIS IS NOT NECESSARILY A ISSUE THAT NEEDS TO BE "
        "RESOLVED.\n"
        "  THE SOLUTION VELOCITY WAS ESTIMATED BASED ON DIFFUSIVE WAVE SOLUTION OR THE PREVIOUS TIMESTEP VELOCITY "
        "FOR THE SPECIFIC TIMES BELOW:\n"
        "         TIME       NODE  DIRECTION      DEPTH      VELOCITY:    ESTIMATED    ALGORITHM    DIFFUSIVE    "
        "PREVIOUS  CONVECTIVE\n"
        "        (HRS)                          (FT OR M)   FPS OR MPS\n"
        "\n";
    EXPECT_EQ(header, expected);
    using records::Value;
    const std::string line = convergence_record_layout().format(
        {Value(1.25), Value(123LL), Value(3LL), Value(2.5), Value(-31.3391), Value(-32.07), Value(-43.97),
         Value(4.871), Value(-19.1224)});
    EXPECT_EQ(line,
              "        1.2500        123     3           2.500                    -31.339      -32.070      -43.970"
              "       4.871     -19.122\n");
}

TEST(FloodplainRouting, ConvergenceFileIsCreatedOnTheFirstReportWithItsHeaderOnce) {
    testing::ProjectDir dir;
    GridSpec g;
    g.nx = 30;
    g.ny = 30;
    g.cell_size = 20.0f;
    g.manning_n = 0.02;
    Model m;
    m.files = records::UnitTable(dir.path());
    testing::build_grid(m, g);
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) m.floodplain.OVR_DEPTH(c) = 1.5 + 2.0 * testing::hash01(3, c);
    testing::finish_setup(m);
    FloodplainState& fp = m.floodplain;
    step(m, 0.5);
    EXPECT_FALSE(dir.exists("FLOODPLAIN_CONVERGENCE.OUT"));  // nothing to report from rest
    for (int k = 1; k <= fp.OVR_IFACE_COUNT; ++k) {
        const double V = 200.0 * (testing::hash01(4, static_cast<std::uint64_t>(k)) - 0.5);
        fp.OVR_VELOCITY_PREV(fp.OVR_IFACE_CELLS(k, 1), fp.OVR_IFACE_DIR(k)) = -V;
        fp.OVR_VELOCITY_PREV(fp.OVR_IFACE_CELLS(k, 2), opposite_direction(fp.OVR_IFACE_DIR(k))) = V;
    }
    step(m, 0.5);
    step(m, 0.5);
    ASSERT_GT(fp.OVR_CONVERGENCE_REPORTS, 0);
    const std::string text = dir.read("FLOODPLAIN_CONVERGENCE.OUT");
    EXPECT_EQ(text.find("  THE FOLLOWING FLODPLAIN"), 0u);
    EXPECT_EQ(text.find("  THE FOLLOWING FLODPLAIN", 1), std::string::npos);
    EXPECT_EQ(static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')), 5 + fp.OVR_CONVERGENCE_REPORTS);
}

}  // namespace
}  // namespace rivula
