// Stage-storage cells: the table lookups, the empty-cell rule of the
// interfaces, and table cells in routed steps (depth from volume and back,
// water kept, an emptied cell's water booked).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "floodplain/floodplain.h"
#include "floodplain/storage_cells.h"
#include "harness.h"

namespace rivula {
namespace {

using floodplain::StorageRows;
using testing::GridSpec;

// The rows (0, 0), (1, 100), (2, 400).
struct Rows {
    std::vector<double> D{0.0, 1.0, 2.0};
    std::vector<double> V{0.0, 100.0, 400.0};
    StorageRows rows() const { return {D, V}; }
};

TEST(StorageTables, VolumeAtDepthAndDepthAtVolumeInterpolateBetweenRows) {
    const Rows t;
    const double area = 100.0;
    // Between rows: 0.5 holds 50, 1.5 holds 100 + 0.5 x 300 = 250.
    EXPECT_DOUBLE_EQ(floodplain::storage_volume_at(t.rows(), 0.5, area), 50.0);
    EXPECT_DOUBLE_EQ(floodplain::storage_volume_at(t.rows(), 1.5, area), 250.0);
    EXPECT_DOUBLE_EQ(floodplain::storage_depth_at(t.rows(), 250.0, area), 1.5);
    // A row's depth gives exactly its volume and back.
    for (std::size_t r = 0; r < t.D.size(); ++r) {
        EXPECT_EQ(floodplain::storage_volume_at(t.rows(), t.D[r], area), t.V[r]);
        if (r > 0) {
            EXPECT_EQ(floodplain::storage_depth_at(t.rows(), t.V[r], area), t.D[r]);
        }
    }
    // Above the top row the surface area stores: 0.5 above holds 400 + 50; 100 more is 1.5 above.
    EXPECT_DOUBLE_EQ(floodplain::storage_volume_at(t.rows(), 2.5, area), 450.0);
    EXPECT_DOUBLE_EQ(floodplain::storage_depth_at(t.rows(), 450.0 + 100.0, area), 3.5);
}

TEST(StorageTables, BelowTheFirstRowTheFirstSegmentExtendsButNeverBelowEmpty) {
    // Rows (0.5, 10), (1, 100): the segment's slope is 180 per unit depth.
    const std::vector<double> D{0.5, 1.0};
    const std::vector<double> V{10.0, 100.0};
    const StorageRows t{D, V};
    EXPECT_NEAR(floodplain::storage_volume_at(t, 0.45, 100.0), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(floodplain::storage_depth_at(t, 1.0, 100.0), 0.45);
    // A dry cell does not hold a negative volume (it would fail every step).
    EXPECT_EQ(floodplain::storage_volume_at(t, 0.0, 100.0), 0.0);
}

TEST(StorageTables, OneRowTableAndEmptyTableStayFinite) {
    const std::vector<double> D{2.0};
    const std::vector<double> V{300.0};
    const StorageRows one{D, V};
    EXPECT_DOUBLE_EQ(floodplain::storage_volume_at(one, 1.0, 100.0), 150.0);
    EXPECT_DOUBLE_EQ(floodplain::storage_depth_at(one, 150.0, 100.0), 1.0);
    EXPECT_DOUBLE_EQ(floodplain::storage_volume_at(one, 3.0, 100.0), 400.0);
    const StorageRows none{};
    EXPECT_DOUBLE_EQ(floodplain::storage_volume_at(none, 1.5, 100.0), 150.0);
    EXPECT_DOUBLE_EQ(floodplain::storage_depth_at(none, 150.0, 100.0), 1.5);
    // A zero area above the top row gives the top row's depth, not a division by zero.
    EXPECT_DOUBLE_EQ(floodplain::storage_depth_at(one, 500.0, 0.0), 2.0);
}

// Two cells, the first with table 1 of the rows above.
struct TwoCells {
    Rows t;
    std::vector<int> storage_cell{1, 0};
    std::vector<int> table{1, 0};
    std::vector<int> rows{3};
    std::vector<double> volume{0.0, 0.0};
    std::vector<double> min_volume{0.0, 0.0};
    std::vector<double> created{0.0, 0.0};
    floodplain::StorageCellsView view() {
        floodplain::StorageCellsView s;
        s.OVR_STORAGE_CELL = storage_cell;
        s.OVR_STORAGE_TABLE = table;
        s.STORAGE_TABLE_ROWS = rows;
        s.STORAGE_TABLE_DEPTH = t.D;
        s.STORAGE_TABLE_VOLUME = t.V;
        s.columns = 3;
        s.OVR_STORAGE_VOLUME = volume;
        s.OVR_STORAGE_MIN_VOLUME = min_volume;
        s.OVR_STORAGE_CREATED = created;
        return s;
    }
};

TEST(Volstore, WaterNeverLeavesAnEmptyCell) {
    TwoCells c;
    const auto s = c.view();
    const double tol = 0.1;
    // A full table cell lying higher than an empty ordinary cell passes water.
    c.volume[0] = 50.0;
    EXPECT_EQ(floodplain::VOLSTORE(s, 0, 1, 0.5, 0.0, 10.5, 9.0, tol, tol), 0);
    // The same pair with the table cell at its minimum volume is closed for the step.
    c.min_volume[0] = 50.0;
    EXPECT_EQ(floodplain::VOLSTORE(s, 0, 1, 0.5, 0.0, 10.5, 9.0, tol, tol), 1);
    // ... but the lower, wet neighbour may still send water up into it.
    EXPECT_EQ(floodplain::VOLSTORE(s, 0, 1, 0.5, 0.3, 10.5, 11.0, tol, tol), 0);
    // Two cells without tables: the higher one is empty at or below its own tolerance.
    c.storage_cell[0] = 0;
    EXPECT_EQ(floodplain::VOLSTORE(s, 0, 1, 0.1, 0.5, 12.0, 10.5, tol, 0.2), 1);
    EXPECT_EQ(floodplain::VOLSTORE(s, 0, 1, 0.1001, 0.5, 12.0, 10.5, tol, 0.2), 0);
}

TEST(Volstore, RefreshSearchesFromTheTopAndKeepsTheVolumeAtOrBelowTheFirstRow) {
    TwoCells c;
    const auto s = c.view();
    std::vector<double> depth{1.5, 0.0};
    const std::vector<double> area{100.0, 100.0};
    floodplain::refresh_storage_volumes(s, depth, area, 0);
    EXPECT_DOUBLE_EQ(c.volume[0], 250.0);
    depth[0] = 0.0;  // at the first row: the volume stays
    floodplain::refresh_storage_volumes(s, depth, area, 0);
    EXPECT_DOUBLE_EQ(c.volume[0], 250.0);
    // In the building-rain mode a completely blocked cell loses its table.
    const std::vector<double> blocked{0.0, 100.0};
    floodplain::refresh_storage_volumes(s, depth, blocked, 1);
    EXPECT_EQ(c.storage_cell[0], 0);
}

// A row of three flat cells of 10 x 10 (area 100); the middle one stores by the
// table (0, 0), (1, 100), (2, 400). The outer cells stand 5 higher, so water in
// the middle stays there.
GridSpec row_spec() {
    GridSpec g;
    g.nx = 3;
    g.ny = 1;
    g.cell_size = 10.0f;
    g.tol = 0.01;
    g.first_dt = 1.0;
    return g;
}

void add_table(Model& m, int cell) {
    const auto n = static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT);
    StorageState& st = m.storage;
    st.STORAGE_SWITCH = 1;
    st.STORAGE_TABLE_COUNT = 1;
    st.STORAGE_TABLE_MAX_ROWS = 3;
    st.STORAGE_TABLE_ROWS.assign(1, 3);
    st.STORAGE_TABLE_DEPTH.assign(1, 3, 0.0);
    st.STORAGE_TABLE_VOLUME.assign(1, 3, 0.0);
    const double D[3] = {0.0, 1.0, 2.0};
    const double V[3] = {0.0, 100.0, 400.0};
    for (int r = 1; r <= 3; ++r) {
        st.STORAGE_TABLE_DEPTH(1, r) = D[r - 1];
        st.STORAGE_TABLE_VOLUME(1, r) = V[r - 1];
    }
    st.OVR_STORAGE_VOLUME.assign(n, 0.0);
    st.OVR_STORAGE_MIN_VOLUME.assign(n, 0.0);
    st.OVR_STORAGE_CREATED.assign(n, 0.0);
    m.floodplain.OVR_STORAGE_CELL.assign(n, 0);
    m.floodplain.OVR_STORAGE_TABLE.assign(n, 0);
    m.floodplain.OVR_STORAGE_CELL(cell) = 1;
    m.floodplain.OVR_STORAGE_TABLE(cell) = 1;
}

TEST(StorageCellsInARun, DepthFollowsTheTableFromVolumeAndBack) {
    const GridSpec g = row_spec();
    Model m;
    testing::build_grid(m, g);
    m.grid.CELL_ELEV(1) = 5.0;
    m.grid.CELL_ELEV(3) = 5.0;
    add_table(m, 2);
    testing::finish_setup(m);

    // 250 units put into the cell in one step: the table gives depth 1.5.
    auto put = [](double v) { return [v](Model& mm) { mm.floodplain.OVR_INFLOW_STEP_VOLUME(2) = v; }; };
    testing::run_steps(m, g, 1, {}, put(250.0));
    EXPECT_NEAR(m.floodplain.OVR_DEPTH(2), 1.5, 1e-12);
    EXPECT_NEAR(m.storage.OVR_STORAGE_VOLUME(2), 250.0, 1e-9);
    EXPECT_NEAR(m.floodplain.OVR_WSE(2), 1.5, 1e-6);
    // 150 more make 400, the top row: depth 2. Depth times area would have said 4.
    testing::run_steps(m, g, 1, {}, put(150.0));
    EXPECT_NEAR(m.floodplain.OVR_DEPTH(2), 2.0, 1e-12);
    EXPECT_NEAR(m.storage.OVR_STORAGE_VOLUME(2), 400.0, 1e-9);
    // The higher, dry neighbours got nothing.
    EXPECT_EQ(m.floodplain.OVR_DEPTH(1), 0.0);
    EXPECT_EQ(m.floodplain.OVR_DEPTH(3), 0.0);
}

TEST(StorageCellsInARun, WaterLeavingATableCellIsConserved) {
    // The table cell stands higher and full; its lower neighbours fill from it.
    GridSpec g = row_spec();
    g.manning_n = 0.1;
    Model m;
    testing::build_grid(m, g);
    m.grid.CELL_ELEV(2) = 1.0;
    add_table(m, 2);
    m.floodplain.OVR_DEPTH(2) = 1.5;  // 250 in the table
    testing::finish_setup(m);
    const double before = 250.0;
    testing::run_steps(m, g, 200);
    const double stored = m.storage.OVR_STORAGE_VOLUME(2);
    const double outer = (m.floodplain.OVR_DEPTH(1) + m.floodplain.OVR_DEPTH(3)) * 100.0;
    EXPECT_GT(outer, 1.0);            // water did leave the cell
    EXPECT_LT(stored, before);
    EXPECT_NEAR(stored + outer, before, 1e-6 * before);
    // The stored volume is the table's volume at the cell's depth.
    EXPECT_NEAR(stored, floodplain::storage_volume_at(floodplain::storage_rows(storage_cells_view(m), 1),
                                                      m.floodplain.OVR_DEPTH(2), 100.0),
                1e-9);
}

TEST(StorageCellsInARun, AVolumeJustBelowZeroEmptiesTheCellAndBooksTheWater) {
    const GridSpec g = row_spec();
    Model m;
    testing::build_grid(m, g);
    m.grid.CELL_ELEV(1) = 5.0;
    m.grid.CELL_ELEV(3) = 5.0;
    add_table(m, 2);
    m.floodplain.OVR_DEPTH(2) = 0.5;  // 50 in the table
    testing::finish_setup(m);
    m.driver.STARTING_WS_VOLUME = 0.0;
    // A withdrawal of a little more than the cell holds: new volume -0.00005.
    const testing::RunLog log = testing::run_steps(
        m, g, 1, {}, [](Model& mm) { mm.floodplain.OVR_INFLOW_STEP_VOLUME(2) = -50.00005; });
    EXPECT_EQ(log.failures, 0);
    EXPECT_EQ(m.floodplain.OVR_DEPTH(2), 0.0);
    EXPECT_EQ(m.storage.OVR_STORAGE_VOLUME(2), 0.0);
    EXPECT_NEAR(m.driver.STARTING_WS_VOLUME, 0.00005, 1e-9);
}

TEST(StorageCellsInARun, TheStabilityTestSeesTheChangeOfDepthOfATableCell) {
    // A deep table cell (3.5, above the 3 ft of the relative test) gains 10 units:
    // its depth changes by 0.1, far below the relative limit of 0.5.
    GridSpec g = row_spec();
    g.depth_change_tol = 0.5f;
    Model m;
    testing::build_grid(m, g);
    m.grid.CELL_ELEV(1) = 10.0;
    m.grid.CELL_ELEV(3) = 10.0;
    add_table(m, 2);
    m.floodplain.OVR_DEPTH(2) = 3.5;  // 400 + 1.5 x 100
    testing::finish_setup(m);
    const testing::RunLog log = testing::run_steps(
        m, g, 1, {}, [](Model& mm) { mm.floodplain.OVR_INFLOW_STEP_VOLUME(2) = 10.0; });
    EXPECT_EQ(log.failures, 0);
    EXPECT_EQ(m.floodplain.OVR_DEPTH_FAIL_COUNT(2), 0);
    EXPECT_NEAR(m.floodplain.OVR_DEPTH(2), 3.6, 1e-12);
    EXPECT_NEAR(m.floodplain.OVR_NEW_DEPTH(2), 3.6, 1e-12);
}

}  // namespace
}  // namespace rivula
