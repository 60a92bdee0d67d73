/*
 * Turns a GridSpec into a Model that can be routed and drives it through time steps. The neighbour
 * table is the source for the links: build_grid fills it, cut_out_cells removes entries, and both
 * then have build_links derive the side widths and the interface list afresh. Ground, depths and
 * node flags are set by the caller after that, and finish_setup turns them into water surfaces,
 * lengths and routing tables. Only then can run_steps call OVRLAND, retrying with another step
 * length after each failure. Cells, directions and interfaces are numbered from 1, and 0 means no
 * neighbour.
 */
#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>

#include "common/directions.h"

namespace rivula::testing {

namespace {

// The interface list: cells in order; per cell its four sides, then the
// diagonals between its side neighbours (north-east, east-south, south-west,
// west-north), each side at most once.
// The side widths and the interface list of the neighbour table.
void build_links(Model& m, const GridSpec& g);

// Walks the cells in order and marks both ends of each interface in `set`, so that the cell
// reached later does not add it again. In a 3 x 3 grid cell 1 adds 1-2 and 1-4, then the diagonal
// 2-4 between those two neighbours.
void build_interface_list(Model& m) {
    const int n = m.grid.GRID_ELEMENT_COUNT;
    Table2<int> set(static_cast<std::size_t>(n), 8, 0);
    std::vector<int> cells;
    std::vector<int> dirs;
    auto add = [&](int a, int b, int d) {
        set(a, d) = 1;
        set(b, opposite_direction(d)) = 1;
        cells.push_back(a);
        cells.push_back(b);
        dirs.push_back(d);
    };
    const auto& nb = m.grid.NEIGHBOR;
    for (int c = 1; c <= n; ++c) {
        for (int d = 1; d <= 4; ++d) {
            const int j = nb(c, d);
            if (j != 0 && set(c, d) != 1 && set(j, opposite_direction(d)) != 1) add(c, j, d);
        }
        const int side[5] = {0, nb(c, 1), nb(c, 2), nb(c, 3), nb(c, 4)};
        // Each row holds two side directions and the direction from the first neighbour to the
        // second: from the northern to the eastern one is south-east. A diagonal is thus found
        // only through a cell that borders both its ends; where both such cells are cut out, it
        // gets no interface.
        const int pairs[4][3] = {{1, 2, DIR_SOUTHEAST}, {2, 3, DIR_SOUTHWEST}, {3, 4, DIR_NORTHWEST}, {4, 1, DIR_NORTHEAST}};
        for (const auto& p : pairs) {
            const int a = side[p[0]];
            const int b = side[p[1]];
            const int d = p[2];
            if (a != 0 && b != 0 && set(a, d) != 1 && set(b, opposite_direction(d)) != 1) add(a, b, d);
        }
    }
    FloodplainState& fp = m.floodplain;
    fp.OVR_IFACE_COUNT = static_cast<int>(dirs.size());
    fp.OVR_IFACE_CELLS.assign(dirs.size(), 2);
    fp.OVR_IFACE_DIR.assign(dirs.size());
    for (std::size_t k = 0; k < dirs.size(); ++k) {
        fp.OVR_IFACE_CELLS(static_cast<long>(k + 1), 1) = cells[2 * k];
        fp.OVR_IFACE_CELLS(static_cast<long>(k + 1), 2) = cells[2 * k + 1];
        fp.OVR_IFACE_DIR(static_cast<long>(k + 1)) = dirs[k];
    }
}

}  // namespace

// Every per-cell table filled here is reset, so elevations, depths and flags set before this call
// are lost.
void build_grid(Model& m, const GridSpec& g) {
    const int n = g.nx * g.ny;
    const auto un = static_cast<std::size_t>(n);
    m.units = make_unit_system(g.units);
    m.grid.GRID_ELEMENT_COUNT = n;
    m.grid.CELL_SIZE = g.cell_size;
    m.grid.SMALL_GRID_MODE = g.small_grid_mode;
    m.grid.CELL_X.assign(un);
    m.grid.CELL_Y.assign(un);
    m.grid.CELL_ELEV.assign(un, 0.0);
    m.grid.NEIGHBOR.assign(un, 8, 0);
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            const int c = cell_of(g, x, y);
            m.grid.CELL_X(c) = x * static_cast<double>(g.cell_size);
            // Rows count southwards while y points north, hence the minus: row 2 with 100 wide
            // cells lies at -200.
            m.grid.CELL_Y(c) = -y * static_cast<double>(g.cell_size);
            for (int d = 1; d <= 8; ++d) {
                // DIR_DY is north positive; rows count southwards
                const int xx = x + DIR_DX[static_cast<std::size_t>(d)];
                const int yy = y - DIR_DY[static_cast<std::size_t>(d)];
                if (xx >= 0 && xx < g.nx && yy >= 0 && yy < g.ny) m.grid.NEIGHBOR(c, d) = cell_of(g, xx, yy);
            }
        }
    }

    ControlState& c = m.control;
    c.TOL = g.tol;
    c.DEPTH_CHANGE_TOL = g.depth_change_tol;
    c.COURANT_FP = g.courant_fp;
    c.FROUDL = g.froudl;
    c.MANNING_N_ADJUST = g.manning_n_adjust;
    c.TIME_ACCEL = g.time_accel;
    c.DEPTH_CHANGE_LIMIT = 0.2f;
    set_floodplain_unit_constants(m);
    m.driver.DT_NEXT = g.first_dt;

    FloodplainState& fp = m.floodplain;
    fp.CELL_TOL.assign(un, g.tol);
    fp.OVR_SHALLOWN.assign(un, g.shallow_n);
    fp.OVR_MANNING_N.assign(un, g.manning_n);
    fp.OVR_MANNING_N_ORIG.assign(un, g.manning_n);
    fp.OVR_COURANT.assign(un, g.courant_fp);
    fp.OVR_FROUDE_LIMIT.assign(un, g.froudl);
    fp.OVR_FREE_AREA_FRACTION.assign(un, 1.0);
    fp.OVR_SURFACE_AREA.assign(un, static_cast<double>(g.cell_size * g.cell_size));
    fp.OVR_OUTFLOW_NODE.assign(un, 0);
    fp.OVR_STAGE_NODE.assign(un, 0);
    fp.OVR_INFLOW_KIND.assign(un, 0);
    fp.OVR_RESERVOIR_CELL.assign(un, 0);
    fp.OVR_DEPTH.assign(un, 0.0);
    fp.OVR_WSE.assign(un, 0.0f);
    fp.OVR_VOLUME_CHANGE.assign(un);
    fp.OVR_INFLOW_STEP_VOLUME.assign(un, 0.0);
    fp.OVR_QNET_CUM.assign(un);
    // The count starts at 1, not 0, because run_steps picks the mildest step cut at 1.
    fp.OVR_REPEAT_COUNT.assign(un, 1);
    fp.OVR_DT_DECREASE_COUNT.assign(un);
    fp.OVR_N_MAX_VALUE.assign(un, g.manning_n);
    fp.OVR_N_MAX.assign(un);
    fp.OVR_DEPTH_FAIL_COUNT.assign(un);
    fp.OVR_COURANT_FAIL_COUNT.assign(un);
    fp.OVR_SUPER_COUNT.assign(un);
    fp.OVR_FROUDE_MAX.assign(un);
    fp.OVR_FROUDE_MAX_TIME.assign(un);
    fp.OVR_FROUDE_MAX_DEPTH.assign(un);
    fp.OVR_EVAC_COUNT.assign(un);
    fp.OVR_EVAC_TOL_SET.assign(un);

    build_links(m, g);
}

void cut_out_cells(Model& m, const GridSpec& g, const std::vector<int>& cells) {
    Table2<int>& nb = m.grid.NEIGHBOR;
    for (const int c : cells) {
        for (int d = 1; d <= 8; ++d) {
            const int j = nb(c, d);
            // The neighbour's link back is cleared too, which keeps the table symmetric. A cell
            // listed twice does no harm, as its entries are already 0 the second time.
            if (j != 0) nb(j, opposite_direction(d)) = 0;
            nb(c, d) = 0;
        }
    }
    build_links(m, g);
}

namespace {

void build_links(Model& m, const GridSpec& g) {
    const int n = m.grid.GRID_ELEMENT_COUNT;
    const auto un = static_cast<std::size_t>(n);
    FloodplainState& fp = m.floodplain;
    // Side widths: 0.4142136 cell sizes, wider on the grid edge where a diagonal is missing.
    fp.OVR_FLOW_WIDTH_DIR.assign(un, 8, 0.0);
    const double cs = g.cell_size;
    for (int cell = 1; cell <= n; ++cell) {
        for (int d = 1; d <= 8; ++d) {
            if (m.grid.NEIGHBOR(cell, d) == 0) continue;
            double w = cs * static_cast<double>(0.4142136f);
            if (d <= 4) {
                // The two diagonals that flank each side direction. With 100 wide cells a side is
                // about 41.4 wide when both exist, 70.7 when one is missing, as on the east side
                // of a corner cell, and 100 when both are, as in a grid of one row.
                static const int diag[5][2] = {{0, 0}, {5, 8}, {5, 6}, {6, 7}, {7, 8}};
                const int missing = (m.grid.NEIGHBOR(cell, diag[d][0]) == 0) + (m.grid.NEIGHBOR(cell, diag[d][1]) == 0);
                if (missing == 1) w = cs * static_cast<double>(0.7071068f);
                if (missing == 2) w = cs;
            }
            fp.OVR_FLOW_WIDTH_DIR(cell, d) = w;
        }
    }
    build_interface_list(m);
}

}  // namespace

void finish_setup(Model& m) {
    FloodplainState& fp = m.floodplain;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        fp.OVR_WSE(c) = static_cast<float>(m.grid.CELL_ELEV(c) + fp.OVR_DEPTH(c));
    }
    // Lengths and uneven flags of an earlier set-up are dropped before OVR_PRISFLOW runs.
    fp.OVR_IFACE_LENGTH.clear();
    fp.OVR_IFACE_UNEVEN.clear();
    OVR_PRISFLOW(m);
    prepare_floodplain_routing(m);
}

RunLog run_steps(Model& m, const GridSpec& g, int accepted, const floodplain::RoutingHooks& hooks,
                 const std::function<void(Model&)>& before_step, const std::function<void(Model&)>& after_accepted) {
    (void)g;
    RunLog log;
    DriverState& d = m.driver;
    Clock& clock = m.clock;
    FloodplainState& fp = m.floodplain;
    // Negative-volume events only happen in failed attempts: the counts are summed then.
    auto evac_total = [&fp] {
        long long t = 0;
        for (int v : fp.OVR_EVAC_COUNT) t += v;
        return t;
    };
    long long evac_known = evac_total();
    while (static_cast<int>(log.dts.size()) < accepted) {
        ++log.attempts;
        clock.DT = std::min(d.DT_MAX, d.DT_NEXT);
        // DT is in seconds and TIME in hours. The clock moves on before the attempt, so the hooks
        // see the time at the end of the step; a failure takes the same amount off again.
        clock.TIME += clock.DT / 3600.0;
        d.FP_FAIL_CODE = -1.0f;
        d.FP_FAIL_CELL = 0;
        // Damping slows the growth of later steps and falls back to 1 on a failure. With a
        // TIME_ACCEL of 0.1, an accepted step of 1 s or more grows by 0.00085 s at damping 1 and
        // by half that at damping 2.
        if (clock.DT > 1.0) d.DT_GROWTH_DAMPING += 0.001f;
        // Cleared before the hook runs, so that before_step can book this attempt's inflow from
        // zero, also on a retry.
        fp.OVR_INFLOW_STEP_VOLUME.fill(0.0);
        if (before_step) before_step(m);
        const auto start = std::chrono::steady_clock::now();
        OVRLAND(m, hooks);
        log.routing_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (d.FP_FAIL_CODE > 96.0f) {
            ++log.failures;
            const long long evac_now = evac_total();
            log.evacuations += static_cast<int>(evac_now - evac_known);
            evac_known = evac_now;
            const float code = d.FP_FAIL_CODE;
            const int k = d.FP_FAIL_CELL;
            // Code 98 marks a Courant failure; the narrow band avoids an exact comparison of
            // floats.
            const bool courant = code > 97.9f && code < 98.1f;
            if (courant) {
                ++log.courant_failures;
                // COURANT_FP is the floor. build_grid starts the cells at that value, so this
                // lowers only a cell that was raised above it.
                fp.OVR_COURANT(k) = std::max(m.control.COURANT_FP, fp.OVR_COURANT(k) - 0.002f);
            }
            // The count is read before it is raised below. After a failure in another cell, a cell
            // failing the Courant test again and again cuts a step to 0.995 twice, then to 0.85,
            // then to 0.75 or its own Courant limit if that is smaller. A limit of 0.01 s or less
            // is ignored.
            const int r = fp.OVR_REPEAT_COUNT(k);
            if (r == 1) {
                d.DT_NEXT = 0.995f * clock.DT;
            } else if (r == 2) {
                d.DT_NEXT = 0.85f * clock.DT;
            } else if (r >= 3) {
                const double limit = fp.OVR_COURANT_DT(k);
                d.DT_NEXT = limit > 0.01f ? std::min(limit, 0.75 * clock.DT) : 0.75 * clock.DT;
            }
            clock.TIME -= clock.DT / 3600.0;
            if (courant) {
                if (k == d.FP_LAST_COURANT_FAIL) {
                    fp.OVR_REPEAT_COUNT(k) += 1;
                } else {
                    fp.OVR_REPEAT_COUNT.fill(1);
                    d.FP_LAST_COURANT_FAIL = k;
                }
            }
            fp.OVR_DT_DECREASE_COUNT(k) += 1.0f;
            d.DT_GROWTH_DAMPING = 1.0;
            if (d.DT_MIN > clock.DT) ++log.min_step_hits;
            continue;
        }
        // accepted
        d.DT_NEXT = clock.DT >= 1.0
                        ? std::min(d.DT_MAX, clock.DT + m.control.TIME_ACCEL * 0.0085f / d.DT_GROWTH_DAMPING)
                        : std::min(d.DT_MAX, clock.DT + m.control.TIME_ACCEL * 0.001f);
        fp.OVR_REPEAT_COUNT.fill(1);
        if (after_accepted) {
            after_accepted(m);
        } else {
            save_previous_velocities(m);
        }
        log.dts.push_back(clock.DT);
    }
    return log;
}

void pour_sloping_plane(Model& m, const GridSpec& g, int wet_columns) {
    build_grid(m, g);
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            const int c = cell_of(g, x, y);
            // Seeds 7 and 8 give bumps and depths that are unrelated to each other but the same in
            // every run.
            m.grid.CELL_ELEV(c) = 10.0 - 0.02 * x + 0.05 * hash01(7, static_cast<std::uint64_t>(c));
            m.floodplain.OVR_DEPTH(c) = x < wet_columns ? 0.5 + 0.5 * hash01(8, static_cast<std::uint64_t>(c)) : 0.0;
        }
    }
    m.control.IRAIN = 1;
    finish_setup(m);
}

double total_volume(const Model& m) {
    double v = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        // Runs over all cell numbers, so water on a cut-out cell counts as well.
        v += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    }
    return v;
}

double hash01(std::uint64_t seed, std::uint64_t i) {
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + i * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The shift keeps 53 bits, which a double holds exactly, and the divisor is 2 to the power 53,
    // so the largest result stays just below 1.
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace rivula::testing
