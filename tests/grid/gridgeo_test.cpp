#include "grid/gridgeo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "grid_builders.h"

namespace rivula {
namespace {

using testing::Centres;
using testing::rectangle;

struct Geometry {
    GridState grid;
    DisplayState display;
};

Geometry run(const Centres& c, float w) {
    Geometry g;
    const auto n = static_cast<std::size_t>(c.count());
    g.grid.GRID_ELEMENT_COUNT = c.count();
    g.grid.CELL_SIZE = w;
    g.grid.CELL_X.assign(n);
    g.grid.CELL_Y.assign(n);
    for (std::size_t i = 0; i < n; ++i) {
        g.grid.CELL_X(static_cast<long>(i + 1)) = c.x[i];
        g.grid.CELL_Y(static_cast<long>(i + 1)) = c.y[i];
    }
    GRIDGEO(g.grid, g.display);
    return g;
}

TEST(Gridgeo, AxisAlignedGridIsDrawnUpright) {
    // 20 x 25 cells of 10 units, row by row. Mean x step: 475 steps of 10 over
    // a count starting at 1: 4750 / 476 = 9.979 (< 10, tolerance 0.5) and the
    // first pair (4, 5) gives 10. Mean y step: 24 row changes of 10 over 25 =
    // 9.6; the first row change (20, 21) gives 10.
    const Geometry g = run(rectangle(20, 25, 10.0, 1000.0, 2000.0), 10.0f);
    EXPECT_FLOAT_EQ(g.grid.GRID_DX_TYPICAL, 10.0f);
    EXPECT_FLOAT_EQ(g.grid.GRID_DY_TYPICAL, 10.0f);
    EXPECT_LE(g.grid.GRID_SPACING_DEVIATION, 0.05f);
    EXPECT_FLOAT_EQ(g.grid.GRID_EXTENT, 240.0f);
    EXPECT_DOUBLE_EQ(g.grid.GRID_YMAX, 2240.0);
    EXPECT_EQ(g.grid.GRID_CORNER_SW, 1);
    EXPECT_EQ(g.grid.GRID_CORNER_SE, 20);
    EXPECT_EQ(g.grid.GRID_CORNER_NW, 481);
    EXPECT_EQ(g.grid.GRID_CORNER_NE, 500);
    EXPECT_EQ(g.grid.SMALL_GRID_MODE, 2);
    EXPECT_EQ(g.display.DISPLAY_GEOMETRY_DONE, 1);

    // Screen: x = (x - xmin) / 240 * 700 + 33, y = (y - ymin) / 240 * 920 + 36.
    EXPECT_FLOAT_EQ(g.display.DISPLAY_CELL_X(1), 33.0f);
    EXPECT_FLOAT_EQ(g.display.DISPLAY_CELL_Y(1), 36.0f);
    EXPECT_NEAR(g.display.DISPLAY_CELL_X(500), 190.0 / 240.0 * 700.0 + 33.0, 1e-4);
    EXPECT_NEAR(g.display.DISPLAY_CELL_Y(500), 956.0, 1e-4);
    EXPECT_NEAR(g.display.DISPLAY_MIN_CELL_DX, 10.0 / 240.0 * 700.0, 1e-4);

    const float hx = 10.0f / 240.0f * 350.0f, hy = 10.0f / 240.0f * 460.0f;
    EXPECT_FLOAT_EQ(g.display.DISPLAY_CELL_HALF_X, hx);
    EXPECT_FLOAT_EQ(g.display.DISPLAY_CELL_HALF_Y, hy);
    const float X = g.display.DISPLAY_CELL_X(42), Y = g.display.DISPLAY_CELL_Y(42);
    const float ex[5] = {X - hx, X - hx, X + hx, X + hx, X - hx};
    const float ey[5] = {Y - hy, Y + hy, Y + hy, Y - hy, Y - hy};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_FLOAT_EQ(g.display.DISPLAY_CELL_POLY_X(42, k), ex[k - 1]);
        EXPECT_FLOAT_EQ(g.display.DISPLAY_CELL_POLY_Y(42, k), ey[k - 1]);
    }
}

TEST(Gridgeo, RotatedGridIsDrawnAsRotatedSquares) {
    // 20 x 20 cells of 10 units rotated by 30 degrees: steps along a row are
    // (8.660, 5.0); no cell sits at a corner of the bounding box.
    const double a = M_PI / 6.0, w = 10.0;
    Centres c;
    for (int r = 0; r < 20; ++r)
        for (int k = 0; k < 20; ++k)
            c.add(5000.0 + k * w * std::cos(a) - r * w * std::sin(a), 5000.0 + k * w * std::sin(a) + r * w * std::cos(a));
    const Geometry g = run(c, 10.0f);
    EXPECT_EQ(g.grid.SMALL_GRID_MODE, 0);
    EXPECT_NEAR(g.grid.GRID_DX_TYPICAL, 8.660, 1e-3);
    EXPECT_NEAR(g.grid.GRID_DY_TYPICAL, 5.0, 1e-3);
    EXPECT_NEAR(g.grid.GRID_ANGLE, 0.5236, 1e-4);
    EXPECT_GT(g.grid.GRID_SPACING_DEVIATION, 0.05f);

    // Corner 1 of cell 7 at (x + r cos(P + 0.7854), y + r sin(P + 0.7854)), r = 0.70711 w.
    const double P = g.grid.GRID_ANGLE, r = 0.70711 * w;
    const double cx = c.x[6] + r * std::cos(P + 0.7854), cy = c.y[6] + r * std::sin(P + 0.7854);
    const double ext = g.grid.GRID_EXTENT;
    EXPECT_NEAR(g.display.DISPLAY_CELL_POLY_X(7, 1), (cx - g.grid.GRID_XMIN) / ext * 700 + 33, 1e-3);
    EXPECT_NEAR(g.display.DISPLAY_CELL_POLY_Y(7, 1), (cy - g.grid.GRID_YMIN) / ext * 920 + 36, 1e-3);
    // The polygon is closed and centred on the cell.
    EXPECT_EQ(g.display.DISPLAY_CELL_POLY_X(7, 5), g.display.DISPLAY_CELL_POLY_X(7, 1));
    double mx = 0, my = 0;
    for (int k = 1; k <= 4; ++k) {
        mx += g.display.DISPLAY_CELL_POLY_X(7, k) / 4.0;
        my += g.display.DISPLAY_CELL_POLY_Y(7, k) / 4.0;
    }
    EXPECT_NEAR(mx, g.display.DISPLAY_CELL_X(7), 1e-3);
    EXPECT_NEAR(my, g.display.DISPLAY_CELL_Y(7), 1e-3);
}

struct SmallGridCase {
    const char* name;
    int cols;
    int rows;
    bool extra_cell;      // one more cell inside the grid
    bool drop_corner;     // the north-east corner cell removed
    int expected_mode;
};

class GridgeoSmallGrid : public ::testing::TestWithParam<SmallGridCase> {};

TEST_P(GridgeoSmallGrid, ModeFollowsCornersAndCellCount) {
    const SmallGridCase& p = GetParam();
    Centres c = rectangle(p.cols, p.rows, 10.0);
    if (p.drop_corner) {
        c.x.pop_back();
        c.y.pop_back();
    }
    if (p.extra_cell) c.add(15.0, 15.0);
    const Geometry g = run(c, 10.0f);
    EXPECT_EQ(g.grid.SMALL_GRID_MODE, p.expected_mode) << p.name;
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, GridgeoSmallGrid,
    ::testing::Values(SmallGridCase{"12 x 20", 12, 20, false, false, 2},
                      SmallGridCase{"50 x 100 rectangle", 50, 100, false, false, 2},
                      SmallGridCase{"exactly 10000 cells", 100, 100, false, false, 2},
                      SmallGridCase{"10001 cells", 100, 100, true, false, 0},
                      SmallGridCase{"no north-east corner cell", 12, 20, false, true, 0}));

TEST(Gridgeo, FewerThanFiveCellsKeepTheStartSteps) {
    const Geometry g = run(rectangle(2, 2, 10.0), 10.0f);
    EXPECT_FLOAT_EQ(g.grid.GRID_DX_TYPICAL, 1.0e8f);
    EXPECT_FLOAT_EQ(g.grid.GRID_DY_TYPICAL, 1.0e8f);
    EXPECT_GT(g.grid.GRID_SPACING_DEVIATION, 0.05f);
    EXPECT_FLOAT_EQ(g.grid.GRID_ANGLE, std::atan(1.0f));
    // Drawn rotated by 45 degrees: corner 1 straight above the centre.
    EXPECT_NEAR(g.display.DISPLAY_CELL_POLY_X(1, 1), g.display.DISPLAY_CELL_X(1), 1e-2);
}

TEST(Gridgeo, StepsOutsideTheBoundsLeaveTheStartValues) {
    // Consecutive cells 2 cell sizes apart: no step lies in (0.03 w, 1.03 w),
    // the mean step is 0 and no pair matches.
    const Geometry g = run(rectangle(10, 1, 20.0), 10.0f);
    EXPECT_FLOAT_EQ(g.grid.GRID_DX_TYPICAL, 1.0e8f);
    EXPECT_FLOAT_EQ(g.grid.GRID_DY_TYPICAL, 1.0e8f);
}

TEST(Gridgeo, OneCellGridGivesNoNaN) {
    Centres c;
    c.add(250.0, 300.0);
    const Geometry g = run(c, 0.0f);
    EXPECT_EQ(g.grid.GRID_EXTENT, 0.0f);
    EXPECT_FLOAT_EQ(g.display.DISPLAY_CELL_X(1), 33.0f);
    EXPECT_FLOAT_EQ(g.display.DISPLAY_CELL_Y(1), 36.0f);
    EXPECT_TRUE(std::isfinite(g.grid.GRID_SPACING_DEVIATION));
    EXPECT_TRUE(std::isfinite(g.grid.GRID_ANGLE));
    EXPECT_TRUE(std::isfinite(g.display.DISPLAY_CELL_HALF_X));
    for (int k = 1; k <= 5; ++k) {
        EXPECT_TRUE(std::isfinite(g.display.DISPLAY_CELL_POLY_X(1, k)));
        EXPECT_TRUE(std::isfinite(g.display.DISPLAY_CELL_POLY_Y(1, k)));
    }
}

}  // namespace
}  // namespace rivula
