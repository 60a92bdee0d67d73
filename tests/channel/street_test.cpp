// Streets: the stability test with hand-computed numbers, the street links
// (back direction, widths, minimum depth), the streets at outflow nodes, the
// link list against a scan of every interface, and the street-floodplain
// exchange (flow width, return flow up to the curb storage, outflow nodes,
// an overdrawing spill).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "channel/street.h"
#include "common/directions.h"
#include "common/units.h"
#include "input/alloc_tables.h"
#include "model/model.h"

namespace rivula::channel::test {
namespace {

// A flat grid of cols x rows cells numbered row by row from the north-west
// corner, its interface list (each pair of neighbours once, cells ascending),
// and street tables for `elements` street elements.
std::unique_ptr<Model> street_grid(int cols, int rows, int elements, float size = 100.0f) {
    auto mp = std::make_unique<Model>();
    Model& m = *mp;
    m.units = make_unit_system(UNITS_ENGLISH);
    m.control.STREET_SWITCH = 1;
    m.control.STR_COURANT_NUMBER = 0.6f;
    m.grid.GRID_ELEMENT_COUNT = cols * rows;
    m.grid.CELL_SIZE = size;
    ALLOC(m);
    const int n = cols * rows;
    m.grid.NEIGHBOR.assign(static_cast<std::size_t>(n), 8, 0);
    const int dr[9] = {0, -1, 0, 1, 0, -1, 1, 1, -1};
    const int dc[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            for (int d = 1; d <= 8; ++d) {
                const int rr = r + dr[d], cc = c + dc[d];
                if (rr >= 0 && rr < rows && cc >= 0 && cc < cols) m.grid.NEIGHBOR(r * cols + c + 1, d) = rr * cols + cc + 1;
            }
        }
    }
    std::vector<std::pair<int, int>> ifaces;
    for (int c = 1; c <= n; ++c) {
        for (int d : {DIR_EAST, DIR_SOUTH, DIR_SOUTHEAST, DIR_SOUTHWEST}) {
            if (m.grid.NEIGHBOR(c, d) != 0) ifaces.emplace_back(c, d);
        }
    }
    auto& fp = m.floodplain;
    fp.OVR_IFACE_COUNT = static_cast<int>(ifaces.size());
    fp.OVR_IFACE_CELLS.assign(ifaces.size(), 2, 0);
    fp.OVR_IFACE_DIR.assign(ifaces.size(), 0);
    for (std::size_t k = 0; k < ifaces.size(); ++k) {
        const int i = static_cast<int>(k + 1);
        fp.OVR_IFACE_CELLS(i, 1) = ifaces[k].first;
        fp.OVR_IFACE_CELLS(i, 2) = m.grid.NEIGHBOR(ifaces[k].first, ifaces[k].second);
        fp.OVR_IFACE_DIR(i) = ifaces[k].second;
    }
    fp.OVR_SURFACE_AREA.fill(static_cast<double>(size) * size);
    fp.OVR_MANNING_N.fill(0.04);
    fp.OVR_SHALLOWN.assign(static_cast<std::size_t>(n), 0.0f);
    fp.OVR_OUTFLOW_NODE.assign(static_cast<std::size_t>(n), 0);
    m.street.STR_ELEMENT_OF_CELL.assign(static_cast<std::size_t>(n), 0);
    m.street.STREET_ELEMENT_COUNT = elements;
    ALLOCSTR(m, elements);
    m.driver.STR_MIN_FLOW_DEPTH = 0.03f;
    m.driver.HYDRAULIC_DEPTH_MIN = 0.1f;
    m.clock.DT = 1.0;
    return mp;
}

// Street element e in cell `cell` with streets leaving in `dirs`, width w.
void put_street(Model& m, int e, int cell, std::initializer_list<int> dirs, float w = 20.0f, float curb = 0.5f) {
    StreetState& st = m.street;
    st.IGRIDN(e) = cell;
    st.STR_ELEMENT_OF_CELL(cell) = e;
    st.STR_CURB_HEIGHT(e) = curb;
    st.STR_MANNING_N(e) = 0.02;
    st.STR_MANNING_N_ORIG(e) = 0.02;
    for (int d : dirs) {
        st.STR_DIR_FLAG(e, d) = 1;
        st.WIDR(e, d) = w;
    }
    st.STR_SURFACE_AREA(e) = 1000.0;
    st.STR_COURANT_COEF(e) = 0.6f;
}

// ---------------------------------------------------------------- STR_STA

struct StreetStaCase {
    double velocity;
    double dt;
    bool fails;
    double limit;  // hand-computed: 0.6 x 100 / w
};

TEST(StreetStability, CourantLimitOfTheHandExample) {
    // d = 1 ft, v = 2 ft/s: c = sqrt(32.2) = 5.6745, F = 0.3525, w = 7.6745,
    // limit = 0.6 x 100 / 7.6745 = 7.818 s. F = 3 (v = 17.0235): w = v, limit 3.5246 s.
    for (const StreetStaCase c : {StreetStaCase{2.0, 7.8, false, 7.818}, StreetStaCase{2.0, 7.9, true, 7.818},
                            StreetStaCase{3.0 * 5.67450, 3.5, false, 3.5246}, StreetStaCase{3.0 * 5.67450, 3.6, true, 3.5246}}) {
        auto mp = street_grid(3, 1, 1);
        Model& m = *mp;
        put_street(m, 1, 2, {DIR_EAST, DIR_WEST});
        m.street.STR_DEPTH(1) = 1.0;
        m.street.STR_VELOCITY_DIR(1, DIR_EAST) = -c.velocity;
        m.clock.DT = c.dt;
        int failed = 0;
        STR_STA(m, 2, 1, failed);
        EXPECT_NEAR(m.street.STR_DT_LIMIT(1), c.limit, 5e-4) << c.velocity;
        EXPECT_EQ(failed, c.fails ? 1 : 0) << c.velocity << " " << c.dt;
        EXPECT_EQ(m.driver.STR_STABILITY_CODE, c.fails ? 98.0f : -1.0f);
        EXPECT_EQ(m.driver.STR_FAILED_CELL, c.fails ? 2 : 0);
        EXPECT_EQ(m.street.STR_COURANT_FAILS(1), c.fails ? 1 : 0);
        // a stable element's coefficient grows by 0.0001 (at most Courant number + 0.05)
        if (!c.fails) {
            EXPECT_FLOAT_EQ(m.street.STR_COURANT_COEF(1), 0.6001f);
        }
    }
}

TEST(StreetStability, DryElementAndStillDirectionsAreNotTested) {
    auto mp = street_grid(3, 1, 1);
    Model& m = *mp;
    put_street(m, 1, 2, {DIR_EAST, DIR_WEST});
    m.street.STR_DEPTH(1) = static_cast<double>(0.03f);  // new depth at the minimum flow depth
    m.street.STR_VELOCITY_DIR(1, DIR_EAST) = -50.0;
    m.clock.DT = 30.0;
    int failed = 0;
    STR_STA(m, 2, 1, failed);
    EXPECT_EQ(failed, 0);
    m.street.STR_DEPTH(1) = 1.0;
    m.street.STR_VELOCITY_DIR(1, DIR_EAST) = 0.0;
    m.street.STR_VELOCITY_DIR(1, DIR_NORTH) = -50.0;  // no street leaves north
    STR_STA(m, 2, 1, failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(m.street.STR_DT_LIMIT(1), 0.0);
}

TEST(StreetStability, FroudeAdjustmentOfN) {
    // F = 0.3525 at v = 2: raised only with STRFNO at or below it; F = 3 with
    // STRFNO 0 is never raised; an n whose rise reached twice the n as read
    // (0.06 over 0.02) is not raised, but lowered below F 0.9.
    struct Case {
        float strfno;
        double n_now;
        double v;
        double n_after;
    };
    for (const Case c : {Case{0.0f, 0.02, 17.0235, 0.02}, Case{0.3f, 0.02, 2.0, 0.02 + 0.0001f - 0.0005},
                         Case{0.5f, 0.02, 2.0, 0.02}, Case{1.5f, 0.02, 17.0235, 0.02 + 0.0001f},
                         Case{1.5f, 0.06, 17.0235, 0.06}, Case{1.5f, 0.06, 2.0, 0.06 - 0.0005}}) {
        auto mp = street_grid(3, 1, 1);
        Model& m = *mp;
        put_street(m, 1, 2, {DIR_EAST, DIR_WEST});
        m.street.STRFNO = c.strfno;
        m.street.STR_MANNING_N(1) = c.n_now;
        m.street.STR_DEPTH(1) = 1.0;
        m.street.STR_VELOCITY_DIR(1, DIR_EAST) = -c.v;
        m.clock.DT = 0.1;
        int failed = 0;
        STR_STA(m, 2, 1, failed);
        ASSERT_EQ(failed, 0);
        EXPECT_NEAR(m.street.STR_MANNING_N(1), c.n_after, 1e-12) << c.strfno << " " << c.n_now << " " << c.v;
    }
}

// ---------------------------------------------------------------- STREET links

TEST(StreetLinks, LinkNeedsTheBackDirectionAndBothWidths) {
    // Two street cells side by side (2 east of 1); element 1 higher by 0.5 ft.
    struct Case {
        bool back_flag;
        float width2;
        bool flows;
    };
    for (const Case c : {Case{true, 20.0f, true}, Case{false, 20.0f, false}, Case{true, 0.0f, false}}) {
        auto mp = street_grid(2, 1, 2);
        Model& m = *mp;
        put_street(m, 1, 1, {DIR_EAST});
        put_street(m, 2, 2, {});
        if (c.back_flag) m.street.STR_DIR_FLAG(2, DIR_WEST) = 1;
        m.street.WIDR(2, DIR_WEST) = c.width2;
        m.street.STR_ELEV(1) = 10.0f;
        m.street.STR_ELEV(2) = 10.0f;
        m.street.STR_DEPTH(1) = 0.8;
        m.street.STR_DEPTH(2) = 0.3;
        build_street_lists(m);
        ASSERT_FALSE(STREET(m));
        EXPECT_EQ(m.street.STR_Q_DIR(1, DIR_EAST) < 0.0, c.flows) << c.back_flag << c.width2;
        EXPECT_EQ(m.street.STR_Q_DIR(2, DIR_WEST), -m.street.STR_Q_DIR(1, DIR_EAST));
        if (c.flows) {
            // Manning: d = 0.55 (mean surface less mean bed), limited by the upstream 0.8;
            // A = 20 x 0.55, S = 0.5 / 100; d is above the 0.5 curb, so R = d.
            const double R = 0.55;
            const double v = std::sqrt(0.005) * std::pow(R, 0.667) * 1.486 / 0.02;
            EXPECT_NEAR(-m.street.STR_VELOCITY_DIR(1, DIR_EAST), v, 1e-5);
            EXPECT_NEAR(m.street.STR_Q_DIR(2, DIR_WEST), static_cast<float>(v * static_cast<float>(20.0 * 0.55)),
                        1e-3);
        }
    }
}

TEST(StreetLinks, ElementsAtTheMinimumFlowDepthExchangeNothing) {
    auto mp = street_grid(2, 1, 2);
    Model& m = *mp;
    put_street(m, 1, 1, {DIR_EAST});
    put_street(m, 2, 2, {DIR_WEST});
    m.street.STR_ELEV(1) = 11.0f;
    m.street.STR_ELEV(2) = 10.0f;
    m.street.STR_DEPTH(1) = static_cast<double>(0.03f);  // at the minimum flow depth
    m.street.STR_DEPTH(2) = 0.0;
    build_street_lists(m);
    ASSERT_FALSE(STREET(m));
    EXPECT_EQ(m.street.STR_Q_DIR(1, DIR_EAST), 0.0);
    street_accepted_step(m);
    EXPECT_EQ(m.street.STR_DEPTH(1), static_cast<double>(0.03f));
}

TEST(StreetLinks, ContinuityKeepsTheVolumeOfTwoElements) {
    auto mp = street_grid(2, 1, 2);
    Model& m = *mp;
    put_street(m, 1, 1, {DIR_EAST});
    put_street(m, 2, 2, {DIR_WEST});
    m.street.STR_SURFACE_AREA(2) = 1500.0;
    m.street.STR_ELEV(1) = 10.0f;
    m.street.STR_ELEV(2) = 10.0f;
    m.street.STR_DEPTH(1) = 0.8;
    m.street.STR_DEPTH(2) = 0.3;
    build_street_lists(m);
    const double before = 0.8 * 1000.0 + 0.3 * 1500.0;
    ASSERT_FALSE(STREET(m));
    street_accepted_step(m);
    const double after = m.street.STR_DEPTH(1) * 1000.0 + m.street.STR_DEPTH(2) * 1500.0;
    EXPECT_LT(m.street.STR_DEPTH(1), 0.8);
    EXPECT_NEAR(after, before, 1e-9);
}

TEST(StreetLinks, OutflowNodeStreetBooksWhatItsNeighboursSend) {
    // Node cell 2 between streets 1 (west) and 3 (east); they send 2.0 and 3.0
    // cfs towards it over DT = 10 s: 50 ft3 out, depth the mean 0.75 of 0.5 and 1.0.
    auto mp = street_grid(3, 1, 3);
    Model& m = *mp;
    put_street(m, 1, 1, {DIR_EAST});
    put_street(m, 2, 2, {DIR_EAST, DIR_WEST});
    put_street(m, 3, 3, {DIR_WEST});
    m.outflow.OUTFLOW_NODE_COUNT = 1;
    m.outflow.OUTFLOW_NODE_CELL.assign(1, 2);
    m.street.STR_OUTFLOW_VOLUME.assign(1, 0.0);
    m.street.STR_Q_DIR(1, DIR_EAST) = -2.0;
    m.street.STR_Q_DIR(3, DIR_WEST) = -3.0;
    m.street.STR_DEPTH(1) = 0.5;
    m.street.STR_DEPTH(3) = 1.0;
    m.clock.DT = 10.0;
    STR_NDCDIS(m);
    EXPECT_DOUBLE_EQ(m.street.STR_OUTFLOW_VOLUME(1), 50.0);
    EXPECT_DOUBLE_EQ(m.street.STR_DEPTH(2), 0.75);
}

TEST(StreetLinks, OutflowNodeStreetWithoutStreetNeighboursEmpties) {
    auto mp = street_grid(3, 1, 1);
    Model& m = *mp;
    put_street(m, 1, 2, {DIR_NORTH});
    m.outflow.OUTFLOW_NODE_COUNT = 1;
    m.outflow.OUTFLOW_NODE_CELL.assign(1, 2);
    m.street.STR_OUTFLOW_VOLUME.assign(1, 7.0);
    m.street.STR_DEPTH(1) = 0.4;
    STR_NDCDIS(m);
    EXPECT_EQ(m.street.STR_OUTFLOW_VOLUME(1), 0.0);
    EXPECT_EQ(m.street.STR_DEPTH(1), 0.0);
}

// A reference link pass: every interface in order, as a scan of the whole grid does.
std::vector<double> full_scan_discharges(Model& m) {
    StreetState& st = m.street;
    const FloodplainState& fp = m.floodplain;
    StreetLinkParams p;
    p.cell_size = m.grid.CELL_SIZE;
    p.min_flow_depth = m.driver.STR_MIN_FLOW_DEPTH;
    p.cell_n = &fp.OVR_MANNING_N;
    Table2<double> q(static_cast<std::size_t>(st.STREET_ELEMENT_COUNT), 8, 0.0);
    for (int k = 1; k <= fp.OVR_IFACE_COUNT; ++k) {
        const int f = st.STR_ELEMENT_OF_CELL(fp.OVR_IFACE_CELLS(k, 1));
        const int g = st.STR_ELEMENT_OF_CELL(fp.OVR_IFACE_CELLS(k, 2));
        if (f == 0 || g == 0) continue;
        const int d = fp.OVR_IFACE_DIR(k), c = opposite_direction(d);
        if (st.STR_DIR_FLAG(g, c) < 1 || !(st.STR_DEPTH(f) > 0.03f || st.STR_DEPTH(g) > 0.03f)) continue;
        if (st.WIDR(f, d) == 0.0f || st.WIDR(g, c) == 0.0f) continue;
        const StreetLink r = QFC_STREET(st, f, d, g, c, p);
        q(f, d) = -static_cast<double>(static_cast<float>(r.q));
        q(g, c) = static_cast<double>(static_cast<float>(r.q));
    }
    return {q.data(), q.data() + q.size()};
}

TEST(StreetLinks, LinkListGivesTheLinksOfTheFullScanOnRandomLayouts) {
    std::mt19937 rng(2025);
    for (int trial = 0; trial < 20; ++trial) {
        const int cols = 7, rows = 6;
        std::vector<int> cells;
        for (int c = 1; c <= cols * rows; ++c) {
            if (rng() % 2 == 0) cells.push_back(c);
        }
        auto mp = street_grid(cols, rows, static_cast<int>(cells.size()));
        Model& m = *mp;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int e = static_cast<int>(i + 1);
            put_street(m, e, cells[i], {});
            for (int d = 1; d <= 8; ++d) {
                if (rng() % 3 != 0) {
                    m.street.STR_DIR_FLAG(e, d) = 1;
                    m.street.WIDR(e, d) = 10.0f + static_cast<float>(rng() % 20);
                }
            }
            m.street.STR_ELEV(e) = 10.0f + static_cast<float>(rng() % 100) / 100.0f;
            m.street.STR_DEPTH(e) = static_cast<double>(rng() % 100) / 100.0;
        }
        build_street_lists(m);
        const std::vector<double> expected = full_scan_discharges(m);
        STR_INIT(m);
        m.clock.DT = 0.01;
        STREET(m);
        const auto& got = m.street.STR_Q_DIR;
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got.data()[i], expected[i]) << trial << " " << i;
    }
}

// ---------------------------------------------------------------- street-floodplain exchange

// The middle cell 5 of a 3 x 3 grid on ground 100 ft, floodplain depth
// `cell_depth`, carrying street element 1 (directions `dirs`, bed
// `street_bed`, depth `street_depth`), for an exchange step of `dt` seconds.
std::unique_ptr<Model> exchange_cell(std::initializer_list<int> dirs, double cell_depth, float street_bed,
                                     double street_depth, double dt, float curb = 0.5f) {
    auto mp = street_grid(3, 3, 1);
    Model& m = *mp;
    put_street(m, 1, 5, dirs, 20.0f, curb);
    m.grid.CELL_ELEV.fill(100.0);
    m.floodplain.OVR_DEPTH(5) = cell_depth;
    m.street.STR_ELEV(1) = street_bed;
    m.street.STR_DEPTH(1) = street_depth;
    m.clock.DT = dt;
    build_street_lists(m);
    return mp;
}

TEST(StreetExchange, ReturnFlowFillsTheCurbStorageFirst) {
    // Floodplain 1.0 ft deep on ground 100; street bed 99.5 (curb 0.5) holding 0.1 ft.
    // Curb storage S = (0.5 - 0.1) x 1000 = 400 ft3. A long step moves more than
    // S, at most S plus the volume that levels the two surfaces; the water is conserved.
    auto mp = exchange_cell({DIR_EAST, DIR_WEST}, 1.0, 99.5f, 0.1, 1000.0);
    Model& m = *mp;
    m.floodplain.OVR_SURFACE_AREA(5) = 9000.0;
    const double before = 9000.0 * 1.0 + 1000.0 * 0.1;
    INTER_STREET(m);
    const double after = 9000.0 * m.floodplain.OVR_DEPTH(5) + 1000.0 * m.street.STR_DEPTH(1);
    EXPECT_NEAR(after, before, 1e-9);
    // S = 400, then Veq(101.0 - 99.6) = 1.4 x 9000 x 1000 / 10000 = 1260: 1660 ft3 at most
    const double moved = 1000.0 * (m.street.STR_DEPTH(1) - 0.1);
    EXPECT_GT(moved, 400.0);
    EXPECT_LE(moved, 1660.0 + 1e-9);
}

TEST(StreetExchange, SmallReturnFlowStaysWithinTheCurbStorage) {
    auto mp = exchange_cell({DIR_EAST, DIR_WEST}, 0.3, 99.5f, 0.0, 1.0);
    Model& m = *mp;
    INTER_STREET(m);
    // slope = (100.3 - 100.0) / (0.25 x 10000 / 100) = 0.012 over the flow width 2 x 0.5 x 100;
    // y = min(0.3, 0.3); n_e = max(0.04, 0.065); Q = 1.486 / 0.065 x 0.3^1.667 x sqrt(0.012) x 100 x 1 s.
    const double q = 1.486 / 0.065 * std::pow(0.3, 0.667) * std::sqrt(0.012) * 100.0 * 0.3;
    EXPECT_NEAR(m.street.STR_DEPTH(1) * 1000.0, q, q * 1e-5);
    EXPECT_NEAR(m.floodplain.OVR_DEPTH(5), 0.3 - q / 10000.0, 1e-9);
}

TEST(StreetExchange, OutflowNodeCellExchangesNothing) {
    auto mp = exchange_cell({DIR_EAST, DIR_WEST}, 1.0, 99.5f, 0.0, 1.0);
    Model& m = *mp;
    m.floodplain.OVR_OUTFLOW_NODE(5) = 1;
    INTER_STREET(m);
    EXPECT_EQ(m.floodplain.OVR_DEPTH(5), 1.0);
    EXPECT_EQ(m.street.STR_DEPTH(1), 0.0);
}

TEST(StreetExchange, FlowWidthOfMainAndDiagonalStreets) {
    // With four main directions Wf = 2 cs, with all eight 2 cs + 4 x 0.707 cs: the
    // return discharge is proportional to Wf^1.5 (slope = head Wf / (0.25 Af)).
    auto run = [](std::initializer_list<int> dirs) {
        auto mp = exchange_cell(dirs, 0.3, 99.5f, 0.0, 1.0);
        Model& m = *mp;
        m.street.STR_SURFACE_AREA(1) = 100000.0;  // storage far above the step's volume
        INTER_STREET(m);
        return m.street.STR_DEPTH(1) * 100000.0;
    };
    const double four = run({1, 2, 3, 4});
    const double eight = run({1, 2, 3, 4, 5, 6, 7, 8});
    const double w4 = 200.0, w8 = 200.0 + 4.0 * static_cast<double>(0.707f * 100.0f);
    EXPECT_NEAR(eight / four, std::pow(w8 / w4, 1.5), 1e-6);
}

TEST(StreetExchange, OverdrawingSpillConservesWater) {
    // A street far above the cell with little water: the spill is limited to
    // what the street holds, and the cell gains exactly what the street loses.
    auto mp = exchange_cell({DIR_EAST, DIR_WEST}, 0.0, 101.0f, 0.5, 30.0, 0.01f);
    Model& m = *mp;
    INTER_STREET(m);
    EXPECT_GE(m.street.STR_DEPTH(1), 0.0);
    const double after = 10000.0 * m.floodplain.OVR_DEPTH(5) + 1000.0 * m.street.STR_DEPTH(1);
    EXPECT_NEAR(after, 500.0, 1e-9);
    EXPECT_GT(m.floodplain.OVR_DEPTH(5), 0.0);
}

// ------------------------------------------------------- street sediment

// Two street cells side by side (2 east of 1), element 1's surface 0.5 ft
// higher; `mud` or `ised` switched on before the street tables are sized.
std::unique_ptr<Model> street_sediment_pair(bool mud, bool ised) {
    auto mp = street_grid(2, 1, 2);
    Model& m = *mp;
    m.control.MUD = mud ? 1 : 0;
    m.control.ISED = ised ? 1 : 0;
    ALLOCSTR(m, 2);
    put_street(m, 1, 1, {DIR_EAST});
    put_street(m, 2, 2, {DIR_WEST});
    m.street.STR_ELEV(1) = 10.0f;
    m.street.STR_ELEV(2) = 10.0f;
    m.street.STR_DEPTH(1) = 0.8;
    m.street.STR_DEPTH(2) = 0.3;
    build_street_lists(m);
    return mp;
}

TEST(StreetSediment, MudflowLinkMovesTheSourceConcentrationWithTheWater) {
    // Element 1 at Cv 0.3 drains into element 2: element 1 loses 0.3 of the
    // water it sends, element 2 gains exactly that.
    auto mp = street_sediment_pair(true, false);
    Model& m = *mp;
    m.street.STR_SED_CONC(1) = 0.3f;
    m.street.STR_SED_VOLUME(1) = 0.3 * 800.0;
    m.clock.DT = 2.0;
    ASSERT_FALSE(STREET(m));
    const double sent = -m.street.STR_Q_DIR(1, DIR_EAST) * m.clock.DT;  // water volume sent, ft3
    ASSERT_GT(sent, 0.0);
    EXPECT_NEAR(m.street.STR_SED_VOLUME_CHANGE(1), -static_cast<double>(0.3f) * sent, 1e-6 * sent);
    EXPECT_EQ(m.street.STR_SED_VOLUME_CHANGE(2), -m.street.STR_SED_VOLUME_CHANGE(1));
}

// Sediment project values of the street transport cases: Engelund-Hansen,
// D50 0.5 mm.
void street_sediment_project(Model& m) {
    SedimentState& s = m.sediment;
    s.SED_EQUATION = 3;
    s.SED_D50 = 0.5f;
    s.SED_GRADATION = 2.5f;
    s.SED_SPECIFIC_GRAVITY = 2.65f;
    s.SED_FALL_VELOCITY = 0.2f;
}

// The link of element 1 (cell 1) towards cell 2 in direction d with velocity
// v, depth y and discharge q (+ from element 1).
double street_link_capacity(Model& m, int d, double v, double y, double q) {
    StreetLink link;
    link.velocity = v;
    link.q = q;
    link.depth = y;
    link.n = 0.02;
    link.width = 20.0;
    m.street.STR_SED_FLUX_DIR(1, d) = 0.0;
    STR_SED(m, 1, 1, 2, d, link);
    return m.street.STR_SED_FLUX_DIR(1, d);
}

TEST(StreetSediment, TransportCasesOfTheStreetLink) {
    auto mp = street_sediment_pair(false, true);
    Model& m = *mp;
    street_sediment_project(m);
    // Water leaving element 1 takes sediment out of it; entering brings it in.
    const double out = street_link_capacity(m, DIR_EAST, 2.0, 0.5, 20.0);
    EXPECT_LT(out, 0.0);
    EXPECT_EQ(street_link_capacity(m, DIR_EAST, -2.0, 0.5, -20.0), -out);
    // A unit discharge of exactly 0.1 (single precision) carries nothing, in
    // both unit systems; a still link and a dry element neither.
    EXPECT_EQ(street_link_capacity(m, DIR_EAST, 0.2, 0.5, 2.0), 0.0);
    EXPECT_EQ(street_link_capacity(m, DIR_EAST, 0.0, 0.5, 0.0), 0.0);
    m.street.STR_DEPTH(1) = static_cast<double>(m.driver.STR_MIN_FLOW_DEPTH);
    EXPECT_EQ(street_link_capacity(m, DIR_EAST, 2.0, 0.5, 20.0), 0.0);
}

TEST(StreetSediment, DiagonalLinkTakesPointSevenOfTheSurfaceDifference) {
    // A diagonal link with surface difference 0.5 has the slope of a main
    // link with difference 0.707 x 0.5.
    auto diagonal = street_sediment_pair(false, true);
    street_sediment_project(*diagonal);
    const double d = street_link_capacity(*diagonal, DIR_SOUTHEAST, 2.0, 0.5, 20.0);
    auto main = street_sediment_pair(false, true);
    street_sediment_project(*main);
    main->street.STR_DEPTH(1) = 0.3 + static_cast<double>(0.707f * 0.5f);
    main->street.STR_DEPTH(2) = 0.3;
    const double e = street_link_capacity(*main, DIR_EAST, 2.0, 0.5, 20.0);
    ASSERT_LT(e, 0.0);
    EXPECT_NEAR(d, e, 1e-5 * std::fabs(e));  // the surfaces are single precision
}

TEST(StreetSediment, NetVolumeOfTheStepSumsTheSides) {
    // Sides of element 1: -0.5 and +0.2 ft3/s over DT 10 s: -3 ft3.
    auto mp = street_sediment_pair(false, true);
    Model& m = *mp;
    m.clock.DT = 10.0;
    m.street.STR_SED_FLUX_DIR(1, DIR_EAST) = -0.5;
    m.street.STR_SED_FLUX_DIR(1, DIR_NORTH) = 0.2;
    m.street.STR_SED_VOLUME_CHANGE(1) = 1.0;  // inflow sediment of the step
    STR_SEDVOLTOT(m, 1);
    EXPECT_NEAR(m.street.STR_SED_VOLUME_CHANGE(1), 1.0 - 3.0, 1e-12);
}

TEST(StreetSediment, MudflowIntoAnOutflowNodeStreetLeavesTheGrid) {
    // Element 2 is the street of an outflow-node cell: the sediment element 1
    // sends it is booked as street outflow and element 2 keeps none; element 1
    // keeps what it had less what it sent.
    auto mp = street_sediment_pair(true, false);
    Model& m = *mp;
    m.floodplain.OVR_OUTFLOW_NODE(2) = 1;
    m.street.STR_SED_CONC(1) = 0.3f;
    m.street.STR_SED_VOLUME(1) = 0.3 * 800.0;
    ASSERT_FALSE(STREET(m));
    const double sent = -m.street.STR_SED_VOLUME_CHANGE(1);
    ASSERT_GT(sent, 0.0);
    street_accepted_step(m);
    EXPECT_EQ(m.sediment.MUD_SED_STREET_OUTFLOW_VOLUME, sent);
    EXPECT_EQ(m.street.STR_SED_VOLUME(2), 0.0);
    EXPECT_NEAR(m.street.STR_SED_VOLUME(1), 240.0 - sent, 1e-9);
    EXPECT_EQ(m.sediment.MUD_SED_DEPOSITED_VOLUME, 0.0);
}

TEST(StreetSediment, SedimentOfANearlyDryStreetIsBookedAsDeposited) {
    // A street holding 0.00005 ft3 of water (0.0001 ft3 or less counts as
    // none): its 0.02 ft3 of sediment settles.
    auto mp = street_sediment_pair(true, false);
    Model& m = *mp;
    m.street.STR_DEPTH(1) = 0.00000005;
    m.street.STR_DEPTH(2) = 0.0;
    m.street.STR_SED_VOLUME(1) = 0.02;
    m.street.STR_SED_CONC(1) = 0.4f;
    street_mudflow_concentrations(m);
    EXPECT_EQ(m.street.STR_SED_VOLUME(1), 0.0);
    EXPECT_EQ(m.street.STR_SED_CONC(1), 0.0f);
    EXPECT_EQ(m.sediment.MUD_SED_DEPOSITED_VOLUME, 0.02);
}

}  // namespace
}  // namespace rivula::channel::test
