// The copy of the side velocities into the previous velocities after an
// accepted step, made by the maxima pass, which leaves out the cells whose
// sides stayed dry-booked: over a run in which dry ground is reached by the
// flood, by an inflow and by rain, and in which wet ground dries again, the
// previous velocities after every accepted step are the side velocities of
// that step, and the run gives the bits of the same run that copies every row.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "floodplain/dry_bookings.h"
#include "harness.h"
#include "output/maxvalu.h"
#include "output/report_tables.h"

namespace rivula::testing {
namespace {

// A plane of 48 x 40 cells of 100 ft falling 0.02 ft a cell to the east, with
// bumps of up to 0.05 ft, closed at its edges. The six western columns hold 0.5
// to 1 ft of water that runs east over dry ground; the dry tolerance of 0.1 ft
// lets the thin water behind the front fall dry again.
GridSpec plane_spec() {
    GridSpec g;
    g.nx = 48;
    g.ny = 40;
    g.tol = 0.1;
    return g;
}

std::unique_ptr<Model> plane_model(const GridSpec& g) {
    auto m = std::make_unique<Model>();
    pour_sloping_plane(*m, g, 6);
    // the report tables the maxima write, as a run sizes them
    output::size_report_tables(*m);
    const auto n = static_cast<std::size_t>(m->grid.GRID_ELEMENT_COUNT);
    for (auto* t : {&m->floodplain.OVR_OUTFLOW_VELOCITY, &m->floodplain.OVR_RESOLVED_VX, &m->floodplain.OVR_RESOLVED_VY}) {
        t->assign(n, 0.0);
    }
    m->floodplain.OVR_VELOCITY.assign(n, 0.0f);
    output::set_neighbour_masks(*m);
    return m;
}

constexpr int STEPS = 140;
// Whether an entry is that of a cell whose sides are all dry-booked and whose
// previous velocities are current (whether or not the cell pass passes over it).
bool marked(std::uint8_t entry) {
    return (entry & static_cast<std::uint8_t>(~floodplain::QUIET_CELL)) == floodplain::PREV_ROW_CURRENT;
}
constexpr int INFLOW_FROM = 20, INFLOW_TO = 45;  // accepted steps with the inflow
constexpr int RAIN_FROM = 70, RAIN_TO = 90;      // accepted steps with rain

// What a run leaves, and how it went.
struct CopyRun {
    std::unique_ptr<Model> m;
    std::vector<double> dts;
    int copies_short = 0;   // accepted steps after which a previous velocity differs from its side velocity
    int most_current = 0;   // the most cells marked as holding their side velocities after a step
    int current_at_rain = 0;  // those marked just before the rain starts
    int current_after_rain = 0;  // and just after it ends
    bool inflow_cell_was_current = false;  // the inflow cell was marked before its inflow began
};

// `marks`: the maxima copy leaves out the cells its marks name (the run as the
// program makes it); without, the marks are not kept and every row is copied.
CopyRun run_plane(bool marks, int threads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    const GridSpec g = plane_spec();
    CopyRun r;
    r.m = plane_model(g);
    Model& m = *r.m;
    if (!marks) m.floodplain.route_dry_sides.clear();
    // the inflow cell: in the middle of the dry ground, far from the front
    const int inflow_cell = cell_of(g, 30, 30);
    StepRain rain(m, 0.01);  // 0.01 ft of rain on every cell in each step while it falls
    int accepted = 0;
    auto before = [&](Model& model) {
        if (accepted >= INFLOW_FROM && accepted < INFLOW_TO) model.floodplain.OVR_INFLOW_STEP_VOLUME(inflow_cell) = 800.0;
        rain.falling = accepted >= RAIN_FROM && accepted < RAIN_TO;
    };
    auto after = [&](Model& model) {
        EXPECT_TRUE(output::MAXVALU_WITH_PREVIOUS(model));
        const auto& fp = model.floodplain;
        if (std::memcmp(fp.OVR_VELOCITY_PREV.data(), fp.OVR_V_DIR.data(), fp.OVR_V_DIR.size() * sizeof(double)) != 0) {
            ++r.copies_short;
        }
        const int current = static_cast<int>(std::count_if(fp.route_dry_sides.begin(), fp.route_dry_sides.end(),
                                                           [](std::uint8_t e) { return marked(e); }));
        r.most_current = std::max(r.most_current, current);
        ++accepted;
        if (accepted == INFLOW_FROM) r.inflow_cell_was_current = marks && marked(fp.route_dry_sides(inflow_cell));
        if (accepted == RAIN_FROM) r.current_at_rain = current;
        if (accepted == RAIN_TO) r.current_after_rain = current;
    };
    r.dts = run_steps(m, g, STEPS, rain, before, after).dts;
    omp_set_num_threads(saved);
    return r;
}

// Depths, side values, previous velocities and the maxima of two runs, bit for bit.
void expect_same_state(const Model& x, const Model& y) {
    const auto& a = x.floodplain;
    const auto& b = y.floodplain;
    EXPECT_TRUE(same_bits(a.OVR_DEPTH, b.OVR_DEPTH));
    EXPECT_TRUE(same_bits(a.OVR_Q_DIR, b.OVR_Q_DIR));
    EXPECT_TRUE(same_bits(a.OVR_V_DIR, b.OVR_V_DIR));
    EXPECT_TRUE(same_bits(a.OVR_VELOCITY_PREV, b.OVR_VELOCITY_PREV));
    EXPECT_TRUE(same_bits(a.OVR_MANNING_N, b.OVR_MANNING_N));
    const auto& p = x.output;
    const auto& q = y.output;
    EXPECT_TRUE(same_bits(p.MAX_DEPTH, q.MAX_DEPTH));
    EXPECT_TRUE(same_bits(p.MAX_DEPTH_TIME, q.MAX_DEPTH_TIME));
    EXPECT_TRUE(same_bits(p.MAX_Q, q.MAX_Q));
    EXPECT_TRUE(same_bits(p.MAX_Q_DIR, q.MAX_Q_DIR));
    EXPECT_TRUE(same_bits(p.MAX_DEPTH_VEL, q.MAX_DEPTH_VEL));
    EXPECT_TRUE(same_bits(p.MAX_Q_BYDIR, q.MAX_Q_BYDIR));
}

// The previous velocities after every accepted step are that step's side
// velocities, bit for bit, although the copy leaves out most dry cells; the
// dry cells reached by the front, by the inflow and by the rain, and the cells
// that fall dry again, are copied when their sides change. The whole run is the
// one that copies every row, on 1, 3 and 8 threads.
TEST(PreviousVelocities, CopyLeavingOutDryCellsGivesTheBitsOfTheFullCopy) {
    const CopyRun full = run_plane(false, 1);
    EXPECT_EQ(full.copies_short, 0);
    ASSERT_EQ(full.dts.size(), static_cast<std::size_t>(STEPS));
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        const CopyRun kept = run_plane(true, threads);
        EXPECT_EQ(kept.copies_short, 0);
        EXPECT_TRUE(same_bits(kept.dts, full.dts));
        expect_same_state(*kept.m, *full.m);
        // The run went where the marks matter: most of the 1,920 cells were
        // left out of the copy before the rain, the inflow cell among them;
        // the rain wetted most of them, and their marks went.
        EXPECT_GT(kept.most_current, 1000);
        EXPECT_TRUE(kept.inflow_cell_was_current);
        EXPECT_GT(kept.current_at_rain, 500);
        EXPECT_LT(kept.current_after_rain, kept.current_at_rain / 4);
    }
}

// Each cell counts its interfaces as not dry-booked when the routing is set up,
// and again when the marks are forgotten (a restored snapshot): a corner cell of
// the grid has 3 neighbours, an edge cell 5, an inner cell 8. A count too low
// would let a cell's copy be left out while one of its sides still changes.
TEST(PreviousVelocities, CellsCountTheirInterfacesUntilTheyAreDryBooked) {
    const GridSpec g = plane_spec();
    const auto m = plane_model(g);
    auto& fp = m->floodplain;
    struct Case {
        int x, y, sides;
    };
    const Case cases[] = {{0, 0, 3}, {47, 0, 3}, {0, 39, 3}, {47, 39, 3}, {20, 0, 5}, {0, 20, 5}, {47, 20, 5},
                          {20, 39, 5}, {20, 20, 8}, {3, 5, 8}};
    auto expect_counts = [&] {
        for (const Case& c : cases) EXPECT_EQ(fp.route_dry_sides(cell_of(g, c.x, c.y)), c.sides) << c.x << " " << c.y;
    };
    expect_counts();
    run_steps(*m, g, 3);
    // an inner cell of the dry ground: every side dry-booked
    EXPECT_EQ(fp.route_dry_sides(cell_of(g, 20, 20)) & floodplain::DRY_SIDE_COUNT, 0);
    EXPECT_EQ(fp.route_dry_sides(cell_of(g, 3, 5)), 8);  // in the water
    forget_dry_bookings(fp);
    expect_counts();
    EXPECT_EQ(std::count(fp.route_dry_booked.begin(), fp.route_dry_booked.end(), 1), 0);
}

}  // namespace
}  // namespace rivula::testing
