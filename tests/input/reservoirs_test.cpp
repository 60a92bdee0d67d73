// Reservoir starting water surfaces: the fill on grids built in code (levee
// tables set directly), the worklist against plain sweeps over the grid, and
// the whole step with the grid written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/directions.h"
#include "floodplain_fixture.h"
#include "input/reservoirs.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// A rectangular grid, cells row by row from the north-west corner.
struct Grid {
    // Cell numbers start at 1 and run along a row before the next row begins: on a 6 x 3 grid, row
    // 1 holds cells 7 to 12.
    int nx = 0;
    int ny = 0;
    // Eight entries per cell, one per direction 1 to 8. A 0 means that the direction leaves the
    // grid, so 0 cannot be a cell number.
    std::vector<int> neighbor;
    std::vector<int> outflow;
    std::vector<double> area;
    std::vector<double> width;
    std::vector<double> elev;
    std::vector<double> depth;
    std::vector<double> n;
    std::vector<int> reservoir_cell;
    std::vector<int> filled;
    // Set to 1 once the neighbours of a filled cell have been tried, so that a cell hands its
    // water on one time.
    std::vector<int> expanded;
    std::vector<int> time_flag;
    // Stays empty in tests without levees. Otherwise 0 means no levee, and a positive number L
    // picks the eight entries from (L - 1) * 8 on in levee_side and crest.
    std::vector<int> levee_of_cell;
    std::vector<int> levee_side;
    std::vector<float> crest;
    // reservoirs
    std::vector<int> rcell;
    std::vector<double> rwse;
    std::vector<float> rn;

    // Builds flat, dry ground at 10 with open sides, no outflow nodes and no levees; a test then
    // changes the cells it is about.
    Grid(int x, int y) : nx(x), ny(y) {
        const auto cells = static_cast<std::size_t>(nx * ny);
        neighbor.assign(cells * 8, 0);
        for (int r = 0; r < ny; ++r) {
            for (int c = 0; c < nx; ++c) {
                for (int d = 1; d <= 8; ++d) {
                    const int cc = c + DIR_DX[static_cast<std::size_t>(d)];
                    // Rows are counted southward, so DIR_DY is subtracted: a direction with a
                    // positive DIR_DY leads to the row above.
                    const int rr = r - DIR_DY[static_cast<std::size_t>(d)];
                    if (cc >= 0 && cc < nx && rr >= 0 && rr < ny) side(neighbor, cell(c, r), d) = cell(cc, rr);
                }
            }
        }
        outflow.assign(cells, 0);
        area.assign(cells, 100.0);
        width.assign(cells * 8, 4.0);
        elev.assign(cells, 10.0);
        depth.assign(cells, 0.0);
        n.assign(cells, 0.04);
        reservoir_cell.assign(cells, 0);
        filled.assign(cells, 0);
        expanded.assign(cells, 0);
        time_flag.assign(cells, 0);
    }
    int cell(int c, int r) const { return r * nx + c + 1; }
    // Reaches one direction of one cell in a flat table: cell 2, direction 3 is entry (2 - 1) * 8
    // + 3 - 1 = 10. It returns a reference, so it serves reading and writing alike.
    template <class T>
    static T& side(std::vector<T>& t, int cell, int d) {
        return t[static_cast<std::size_t>((cell - 1) * 8 + d - 1)];
    }
    double& at(std::vector<double>& t, int cell) { return t[static_cast<std::size_t>(cell - 1)]; }
    // Takes a 1-based cell number and a water surface elevation, not a depth. The three vectors
    // must keep the same length, and their order is the order in which the reservoirs are filled.
    void add_reservoir(int c, double w, float rn_) {
        rcell.push_back(c);
        rwse.push_back(w);
        rn.push_back(rn_);
    }
    // The view refers to the vectors of this grid, so the results of a fill are read back from the
    // grid itself. Take it after the reservoirs and levee tables have their final size, since a
    // vector that grows may move its storage.
    ReservoirView view() {
        ReservoirView v;
        v.GRID_ELEMENT_COUNT = nx * ny;
        v.RESERVOIR_CELL = rcell;
        v.RESERVOIR_WSE = rwse;
        v.RESERVOIR_N = rn;
        v.NEIGHBOR = neighbor;
        v.OVR_OUTFLOW_NODE = outflow;
        v.OVR_SURFACE_AREA = area;
        v.OVR_FLOW_WIDTH_DIR = width;
        v.CELL_ELEV = elev;
        v.OVR_DEPTH = depth;
        v.OVR_MANNING_N = n;
        v.OVR_RESERVOIR_CELL = reservoir_cell;
        v.RESERVOIR_FILLED_FLAG = filled;
        v.RESERVOIR_EXPANDED_FLAG = expanded;
        v.TIME_ONE_FT_SET = time_flag;
        v.LEVEE_OF_CELL = levee_of_cell;
        v.LEVEE_SIDE = levee_side;
        v.LEVEE_CREST_ELEV = crest;
        return v;
    }
};

// A basin: the grid at 10 with a low band at 2 along row 1 of a 6 x 3 grid.
Grid basin() {
    // The band is the only ground below the surfaces of 5 and 6 used with it, so water can travel
    // along row 1 but not around through rows 0 and 2.
    Grid g(6, 3);
    for (int c = 0; c < 6; ++c) g.at(g.elev, g.cell(c, 1)) = 2.0;
    return g;
}

TEST(Reservoirs, FillTheConnectedLowGroundOnce) {
    Grid g = basin();
    g.add_reservoir(g.cell(0, 1), 5.0, 0.1f);
    ReservoirResult r;
    fill_reservoirs(g.view(), r);
    // The reservoir sits at the west end, so its ring reaches just the second band cell; the other
    // four are filled by the spreading.
    for (int c = 0; c < 6; ++c) {
        const int k = g.cell(c, 1);
        EXPECT_DOUBLE_EQ(g.at(g.depth, k), 3.0) << k;
        EXPECT_EQ(g.reservoir_cell[static_cast<std::size_t>(k - 1)], 1);
        // The roughness comes from a float, so the expected value is 0.1f widened to double; a
        // plain 0.1 differs by more than EXPECT_DOUBLE_EQ allows.
        EXPECT_DOUBLE_EQ(g.at(g.n, k), 0.1f);
    }
    // The high ground stays dry.
    EXPECT_EQ(g.at(g.depth, g.cell(0, 0)), 0.0);
    EXPECT_DOUBLE_EQ(r.STARTING_WS_VOLUME, 6 * 3.0 * 100.0);
    EXPECT_TRUE(r.RESERVOIR_CELLS_FILLED);
    // Only the reservoir's own cell gets its flood-timing flags.
    EXPECT_EQ(g.time_flag[static_cast<std::size_t>(g.cell(0, 1) - 1)], 1);
    EXPECT_EQ(g.time_flag[static_cast<std::size_t>(g.cell(1, 1) - 1)], 0);
}

TEST(Reservoirs, TwoReservoirsInOneBasinBookItsVolumeOnce) {
    Grid g = basin();
    g.add_reservoir(g.cell(0, 1), 5.0, 0.1f);
    g.add_reservoir(g.cell(3, 1), 5.0, 0.2f);
    ReservoirResult r;
    fill_reservoirs(g.view(), r);
    // Both surfaces stand at 5, so where the second reservoir fills a cell again it books 3 - 3 =
    // 0.
    EXPECT_DOUBLE_EQ(r.STARTING_WS_VOLUME, 6 * 3.0 * 100.0);
    // The second reservoir's own cell and first ring take its n; the rest keeps the first's.
    EXPECT_DOUBLE_EQ(g.at(g.n, g.cell(3, 1)), 0.2f);
    EXPECT_DOUBLE_EQ(g.at(g.n, g.cell(4, 1)), 0.2f);
    // This cell is two steps from the second reservoir, and the spreading passes over cells that
    // are already filled.
    EXPECT_DOUBLE_EQ(g.at(g.n, g.cell(5, 1)), 0.1f);
}

TEST(Reservoirs, ALaterHigherReservoirBooksOnlyTheWaterItAdds) {
    Grid g = basin();
    g.add_reservoir(g.cell(0, 1), 5.0, 0.1f);
    g.add_reservoir(g.cell(3, 1), 6.0, 0.1f);
    ReservoirResult r;
    fill_reservoirs(g.view(), r);
    // Cells 2, 3 and 4 of the band (the own cell and its ring) stand at 6.
    EXPECT_DOUBLE_EQ(g.at(g.depth, g.cell(3, 1)), 4.0);
    // The higher surface does not travel along the band: the cells beyond the ring are already
    // filled, so they keep the first reservoir's level of 5.
    EXPECT_DOUBLE_EQ(g.at(g.depth, g.cell(0, 1)), 3.0);
    // The first fill books 6 x 3 x 100 = 1800, and raising three cells from depth 3 to 4 adds 300,
    // which makes 2100.
    EXPECT_DOUBLE_EQ(r.STARTING_WS_VOLUME, (6 * 3.0 + 3 * 1.0) * 100.0);
}

TEST(Reservoirs, ALeveeCrestAtOrAboveTheWaterSurfaceBlocksTheSpread) {
    // The first value is the edge case: a crest level with the water surface blocks, while 4.99
    // lets the water over.
    for (const float crest : {5.0f, 6.0f, 4.99f}) {
        Grid g = basin();
        // A levee on the east side of band cell 2 (levee element 1).
        g.levee_of_cell.assign(18, 0);
        g.levee_of_cell[static_cast<std::size_t>(g.cell(2, 1) - 1)] = 1;
        g.levee_side.assign(8, 0);
        g.crest.assign(8, 0.0f);
        // Levee element 1 owns entries 0 to 7, so a direction d is found at d - 1.
        g.levee_side[DIR_EAST - 1] = 1;
        g.crest[DIR_EAST - 1] = crest;
        g.add_reservoir(g.cell(0, 1), 5.0, 0.1f);
        ReservoirResult r;
        fill_reservoirs(g.view(), r);
        const bool blocked = static_cast<double>(crest) >= 5.0;
        EXPECT_EQ(g.at(g.depth, g.cell(3, 1)) > 0.0, !blocked) << crest;
        EXPECT_EQ(g.at(g.depth, g.cell(5, 1)) > 0.0, !blocked) << crest;
        // Cell 2 is on the near side of the levee and fills whatever the crest is.
        EXPECT_DOUBLE_EQ(g.at(g.depth, g.cell(2, 1)), 3.0);
    }
}

TEST(Reservoirs, ANarrowSideOrAnOutflowNodeStopsTheWater) {
    Grid g = basin();
    // A side must be wider than 0.001f, which is slightly more than the double 0.001. The facing
    // side of the next cell is still 4 wide, so one narrow side is enough to stop the water.
    Grid::side(g.width, g.cell(1, 1), DIR_EAST) = 0.001;  // closed side
    g.add_reservoir(g.cell(0, 1), 5.0, 0.1f);
    ReservoirResult r;
    fill_reservoirs(g.view(), r);
    EXPECT_DOUBLE_EQ(g.at(g.depth, g.cell(1, 1)), 3.0);
    EXPECT_EQ(g.at(g.depth, g.cell(2, 1)), 0.0);

    Grid h = basin();
    h.outflow[static_cast<std::size_t>(h.cell(2, 1) - 1)] = 1;
    h.add_reservoir(h.cell(0, 1), 5.0, 0.1f);
    fill_reservoirs(h.view(), r);
    EXPECT_EQ(h.at(h.depth, h.cell(2, 1)), 0.0);
    // The outflow node takes no water and hands none on, so the low cells behind it stay dry too.
    EXPECT_EQ(h.at(h.depth, h.cell(3, 1)), 0.0);
}

TEST(Reservoirs, AWaterSurfaceAtTheOwnGroundStillFillsTheRing) {
    Grid g = basin();
    // The depth at the own cell would be 5 - 5 = 0, so it is not filled, yet the water still
    // passes from it to the lower neighbour and on along the band.
    g.at(g.elev, g.cell(0, 1)) = 5.0;
    g.add_reservoir(g.cell(0, 1), 5.0, 0.1f);
    ReservoirResult r;
    fill_reservoirs(g.view(), r);
    EXPECT_EQ(g.at(g.depth, g.cell(0, 1)), 0.0);
    EXPECT_EQ(g.reservoir_cell[static_cast<std::size_t>(g.cell(0, 1) - 1)], 0);
    EXPECT_EQ(g.time_flag[static_cast<std::size_t>(g.cell(0, 1) - 1)], 0);
    EXPECT_DOUBLE_EQ(g.at(g.depth, g.cell(5, 1)), 3.0);
}

TEST(Reservoirs, GroundRaisedToTheLeveeElevationOrZero) {
    // With RESERVOIR_LEVEE_ELEV 0 a cell below sea level is raised to 0.
    Grid g = basin();
    g.at(g.elev, g.cell(1, 1)) = -3.0;
    g.add_reservoir(g.cell(0, 1), 5.0, 0.1f);
    ReservoirResult r;
    fill_reservoirs(g.view(), r);
    EXPECT_EQ(g.at(g.elev, g.cell(1, 1)), 0.0);
    // The depth is counted from the raised ground: 5 - 0 = 5, not 5 - (-3) = 8.
    EXPECT_DOUBLE_EQ(g.at(g.depth, g.cell(1, 1)), 5.0);

    // Ground raised to the water surface or above holds no water and stays as it was.
    Grid h = basin();
    h.add_reservoir(h.cell(0, 1), 5.0, 0.1f);
    ReservoirView v = h.view();
    // The ground counts as max(2, 6) = 6, which is above the surface at 5, so no cell takes water.
    v.RESERVOIR_LEVEE_ELEV = 6.0;
    ReservoirResult rr;
    fill_reservoirs(v, rr);
    EXPECT_EQ(h.at(h.depth, h.cell(0, 1)), 0.0);
    EXPECT_EQ(h.at(h.elev, h.cell(1, 1)), 2.0);
    EXPECT_FALSE(rr.RESERVOIR_CELLS_FILLED);
    EXPECT_EQ(rr.STARTING_WS_VOLUME, 0.0);
}

TEST(Reservoirs, AWetCellIsReachedByTheRingButNotByTheSpreading) {
    Grid g = basin();
    // A starting depth of 0.5 is above the 0.001 up to which the spreading still treats a cell as
    // dry. The ring makes no such check and replaces the depth instead of adding to it.
    g.at(g.depth, g.cell(1, 1)) = 0.5;  // the ring fills it
    g.at(g.depth, g.cell(4, 1)) = 0.5;  // the spreading does not
    g.add_reservoir(g.cell(0, 1), 5.0, 0.1f);
    ReservoirResult r;
    fill_reservoirs(g.view(), r);
    EXPECT_DOUBLE_EQ(g.at(g.depth, g.cell(1, 1)), 3.0);
    EXPECT_DOUBLE_EQ(g.at(g.depth, g.cell(4, 1)), 0.5);
    EXPECT_EQ(g.reservoir_cell[static_cast<std::size_t>(g.cell(4, 1) - 1)], 0);
}

TEST(Reservoirs, MudflowBooksTheBulkedVolumeAndTheWaterShare) {
    for (const float xconc : {0.4f, 0.01f}) {
        // A single cell has no neighbours, so the volumes come from the reservoir's own cell
        // alone.
        Grid g(1, 1);
        g.area.assign(1, 250.0);
        g.add_reservoir(1, 14.0, 0.1f);  // depth 4 x 250 = 1000
        std::vector<double> cv(1, 0.0);
        std::vector<double> sed(1, 0.0);
        ReservoirView v = g.view();
        v.MUD = 1;
        v.XCONC = xconc;
        v.OVR_CV = cv;
        v.OVR_SED_VOLUME = sed;
        ReservoirResult r;
        fill_reservoirs(v, r);
        EXPECT_DOUBLE_EQ(r.INFLOW_VOL_BULKED, 1000.0);
        if (xconc > 0.01f) {
            // The water share is 1000 x (1 - 0.4) = 600 and the sediment 400; the tolerance covers
            // the rounding of 0.4f. At a concentration of 0.01 the whole volume counts as water.
            EXPECT_NEAR(r.STARTING_WS_VOLUME, 600.0, 1e-4);
            EXPECT_DOUBLE_EQ(cv[0], 0.4f);
            EXPECT_NEAR(sed[0], 400.0, 1e-4);
        } else {
            EXPECT_DOUBLE_EQ(r.STARTING_WS_VOLUME, 1000.0);
            EXPECT_EQ(cv[0], 0.0);
        }
    }
}

// The fill as sweeps over the grid in cell order, repeated until a sweep fills
// nothing (the order of the cells decides nothing but the order of the work).
double reference_fill(Grid& g, double levee_elev) {
    const int cells = g.nx * g.ny;
    auto idx = [](int c) { return static_cast<std::size_t>(c - 1); };
    double volume = 0.0;
    // Fills cell j from reservoir k. The reservoir's own cell keeps its roughness if that is
    // higher, while other cells take the reservoir's value even if it is lower.
    auto fill = [&](int j, std::size_t k, bool own) {
        const double W = g.rwse[k];
        const double ground = std::max(g.elev[idx(j)], levee_elev);
        // Returning before the ground is stored keeps the elevation of a cell that holds no water
        // unchanged.
        if (!(W > ground)) return;
        g.elev[idx(j)] = ground;
        // Just the water booked by an earlier fill is deducted. A depth the cell had from the
        // start is not: with 0.5 there at first and a new depth of 3, the full 3 is booked.
        const double before = g.filled[idx(j)] == 1 ? g.depth[idx(j)] : 0.0;
        g.reservoir_cell[idx(j)] = 1;
        g.depth[idx(j)] = W - ground;
        g.n[idx(j)] = own ? std::max(g.n[idx(j)], static_cast<double>(g.rn[k])) : static_cast<double>(g.rn[k]);
        volume += (g.depth[idx(j)] - before) * g.area[idx(j)];
        g.filled[idx(j)] = 1;
    };
    auto blocked_by_levee = [&](int c, int d, double W) {
        if (g.levee_of_cell.empty()) return false;
        const int L = g.levee_of_cell[idx(c)];
        if (L <= 0) return false;
        const auto s = static_cast<std::size_t>((L - 1) * 8 + d - 1);
        return g.levee_side[s] == 1 && static_cast<double>(g.crest[s]) >= W;
    };
    // The side between two cells is checked from both of them: d as seen from i, and e, the
    // opposite direction, as seen from j. A narrow width or a high levee on either one stops the
    // water.
    auto passes = [&](int i, int d, int j, double W) {
        const int e = opposite_direction(d);
        return Grid::side(g.width, i, d) > 0.001f && Grid::side(g.width, j, e) > 0.001f && W > g.elev[idx(j)] &&
               !blocked_by_levee(i, d, W) && !blocked_by_levee(j, e, W);
    };
    for (std::size_t k = 0; k < g.rcell.size(); ++k) {
        const int c = g.rcell[k];
        const double W = g.rwse[k];
        if (W - g.elev[idx(c)] > 0.0) fill(c, k, true);
        for (int d = 1; d <= 8; ++d) {
            const int j = Grid::side(g.neighbor, c, d);
            // Unlike the sweeps below, the ring does not skip cells that are already filled or
            // wet, which is how a later reservoir can raise its surroundings.
            if (j == 0 || g.outflow[idx(j)] == 1 || g.area[idx(j)] <= 0.0 || !passes(c, d, j, W)) continue;
            fill(j, k, false);
        }
        // The ring has just served this cell. The flag is not cleared for the next reservoir, so a
        // later one spreads from newly filled cells alone.
        g.expanded[idx(c)] = 1;
        bool changed = true;
        while (changed) {
            changed = false;
            // A cell filled ahead of the sweep is expanded in the same sweep, one filled behind it
            // in the next; hence the repetition until nothing changes.
            for (int i = 1; i <= cells; ++i) {
                if (g.expanded[idx(i)] == 1 || g.area[idx(i)] <= 0.0 || g.outflow[idx(i)] == 1 || g.filled[idx(i)] != 1)
                    continue;
                for (int d = 1; d <= 8; ++d) {
                    const int j = Grid::side(g.neighbor, i, d);
                    if (j == 0 || g.area[idx(j)] <= 0.0 || g.filled[idx(j)] == 1 || g.outflow[idx(j)] == 1) continue;
                    if (!passes(i, d, j, W) || g.depth[idx(j)] > 0.001f) continue;
                    fill(j, k, false);
                    changed = true;
                }
                // Marking the cell even when fill() declined a neighbour makes the sweeps end,
                // because a cell is expanded at most once.
                g.expanded[idx(i)] = 1;
            }
        }
    }
    return volume;
}

// A deterministic pseudo-random number in [0, 1).
double hash01(std::uint64_t seed, std::uint64_t i) {
    // Unsigned arithmetic wraps by definition, so a seed and index give the same number on each
    // run and platform.
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + i * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The shift leaves 53 bits, the precision of a double, and the divisor is 2^53, so the largest
    // result is still below 1.
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

TEST(Reservoirs, TheWorklistFillsWhatSweepsOverTheGridFill) {
    long filled_cells = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        Grid g(17, 13);
        const int cells = 17 * 13;
        g.levee_of_cell.assign(static_cast<std::size_t>(cells), 0);
        int levees = 0;
        for (int c = 1; c <= cells; ++c) {
            const auto i = static_cast<std::size_t>(c - 1);
            // Each property draws with its own seed offset. The offsets are 100 apart and seed
            // ends at 12, so no two properties use the same seed.
            g.elev[i] = 10.0 * hash01(seed, i);
            g.area[i] = hash01(seed + 100, i) < 0.05 ? 0.0 : 100.0;
            g.outflow[i] = hash01(seed + 200, i) < 0.03 ? 1 : 0;
            g.depth[i] = hash01(seed + 300, i) < 0.05 ? 0.3 : 0.0;
            for (int d = 1; d <= 8; ++d) Grid::side(g.width, c, d) = hash01(seed + 400, i * 8 + d) < 0.1 ? 0.0 : 4.0;
            if (hash01(seed + 500, i) < 0.1) g.levee_of_cell[i] = ++levees;
        }
        // At least one levee element is allocated, so the tables are not empty when a seed happens
        // to give no levees.
        g.levee_side.assign(static_cast<std::size_t>(std::max(levees, 1)) * 8, 0);
        g.crest.assign(g.levee_side.size(), 0.0f);
        for (std::size_t s = 0; s < g.levee_side.size(); ++s) {
            g.levee_side[s] = hash01(seed + 600, s) < 0.5 ? 1 : 0;
            // Crests lie between 4 and 10 and the water surfaces between 4 and 8, so some levees
            // block and others are overtopped.
            g.crest[s] = static_cast<float>(4.0 + 6.0 * hash01(seed + 700, s));
        }
        for (int k = 0; k < 3; ++k) {
            const int c = 1 + static_cast<int>(hash01(seed + 800, static_cast<std::uint64_t>(k)) * cells);
            g.add_reservoir(c, 4.0 + 4.0 * hash01(seed + 900, static_cast<std::uint64_t>(k)), 0.05f + 0.05f * k);
        }
        // The copy must be made before the fill, which writes into g; both methods then start from
        // the same grid.
        Grid ref = g;
        ReservoirResult r;
        fill_reservoirs(g.view(), r);
        const double volume = reference_fill(ref, 0.0);
        // The two methods add the cell volumes in different orders, so the sums may differ by
        // rounding. The values per cell below do not depend on a sum and must match exactly.
        EXPECT_NEAR(r.STARTING_WS_VOLUME, volume, 1e-9 * std::max(1.0, volume)) << seed;
        EXPECT_EQ(g.elev, ref.elev) << seed;
        EXPECT_EQ(g.depth, ref.depth) << seed;
        EXPECT_EQ(g.n, ref.n) << seed;
        EXPECT_EQ(g.reservoir_cell, ref.reservoir_cell) << seed;
        EXPECT_EQ(g.filled, ref.filled) << seed;
        EXPECT_EQ(g.expanded, ref.expanded) << seed;
        filled_cells += std::count(g.filled.begin(), g.filled.end(), 1);
    }
    // The cases spread over many cells, not only the reservoirs' own rings.
    EXPECT_GT(filled_cells, 12 * 3 * 9);
}

TEST(Reservoirs, TheStepWritesTheWholeGridWithTheChangedGroundAndRoughness) {
    ProjectDir dir;
    FloodplainSetup s;
    s.cols = 3;
    s.rows = 1;
    // Ground 100.01, 100.02, 100.03; a reservoir at 100.025 fills cells 1 and 2.
    dir.write("INFLOW.DAT", "0 0\nR 1 100.025 0.1\n");
    auto run = run_section(dir, s, [](Model& m) {
        // The reservoir comes from the inflow file, so that must be read before the starting water
        // surface is worked out.
        if (const Flow f = read_inflow_file(m); f != Flow::go_on) return f;
        m.floodplain.OVR_SURFACE_AREA.assign(3, 10000.0);
        m.floodplain.OVR_FLOW_WIDTH_DIR.assign(3, 8, 41.4);
        return reservoir_starting_ws(m);
    });
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    EXPECT_EQ(run.m().reservoir.STARTING_WS, 1);
    EXPECT_NEAR(run.m().driver.STARTING_WS_VOLUME, (0.015 + 0.005) * 10000.0, 1e-6);
    EXPECT_EQ(dir.read("TOPO_RES.BAC"),
              "            1000.000             2000.000       100.01\n"
              "            1100.000             2000.000       100.02\n"
              "            1200.000             2000.000       100.03\n");
    // Dry cell 3 is written as well, without the reservoir's 0.1.
    EXPECT_EQ(dir.read("MANNINGS_N_RES.BAC"), "        1   0.100\n        2   0.100\n        3   0.045\n");
}

}  // namespace
}  // namespace rivula::input::test
