// Grid geometry (GRIDGEO).
//
// Intermediate values are single precision, as the display and the small-grid
// test have always computed them; the screen positions of the centres are
// computed in double precision and stored single.
#include "grid/gridgeo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "model/model.h"

namespace rivula {

namespace {

constexpr float START_STEP = 1.0e8f;          // start value of the typical steps
constexpr double CORNER_WINDOW = 1.0;         // a corner cell lies within 1 unit of the corner
constexpr float RECTANGLE_TOLERANCE = 2.0f;   // edge-length difference of a rectangular grid
constexpr int SMALL_GRID_MAX_CELLS = 10000;
constexpr float SMALL_GRID_MAX_ACROSS = 15.0f;
constexpr int SMALL_GRID_ON = 2;
constexpr float STEP_LOW = 0.03f;             // consecutive steps counted: 0.03 w < step < 1.03 w
constexpr float STEP_HIGH = 1.03f;
constexpr long STEP_WINDOW = 200;             // cells scanned for the typical steps
constexpr long STEP_WINDOW_MIN = 5;
constexpr float COARSE_STEP = 10.0f;          // below: scan tolerance 0.5, else 0.05
constexpr float TOL_COARSE = 0.5f;
constexpr float TOL_FINE = 0.05f;
constexpr double UPRIGHT_DEVIATION = 0.05;    // at most: cells drawn upright
constexpr float HALF_X_SCALE = 350.0f;
constexpr float HALF_Y_SCALE = 460.0f;
constexpr float HALF_DIAGONAL = 0.70711f;     // half-diagonal of a unit square
constexpr float QUARTER_TURN = 0.7854f;       // the drawn corners' angle constant
constexpr float LARGE_DEVIATION = 1.0e8f;     // deviation when the cell size is 0

// First pair (k, k + 1), k = 4 .. m - 1, whose step is within the tolerance of
// the mean step; START_STEP when none.
float typical_step(const Table<double>& c, long m, float mean) {
    if (m < STEP_WINDOW_MIN || !(mean > 0.0f)) return START_STEP;
    const float tol = mean < COARSE_STEP ? TOL_COARSE : TOL_FINE;
    for (long k = 4; k <= m - 1; ++k) {
        const float d = static_cast<float>(c(k + 1) - c(k));
        const float r = std::fabs(mean - std::fabs(d)) / mean;
        if (r < tol) return d;
    }
    return START_STEP;
}

}  // namespace

void GRIDGEO(GridState& g, DisplayState& d) {
    const long n = std::max<long>(0, std::min<long>({g.GRID_ELEMENT_COUNT, static_cast<long>(g.CELL_X.size()),
                                                     static_cast<long>(g.CELL_Y.size())}));
    const auto rows = static_cast<std::size_t>(n);
    const float w = g.CELL_SIZE;
    const Table<double>& x = g.CELL_X;
    const Table<double>& y = g.CELL_Y;

    // 1. start values
    g.SMALL_GRID_MODE = 0;
    d.DISPLAY_MIN_CELL_DX = g.GRID_DX_TYPICAL = g.GRID_DY_TYPICAL = START_STEP;

    // 2. extents
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    if (n > 0) {
        xmin = xmax = x(1);
        ymin = ymax = y(1);
        for (long i = 2; i <= n; ++i) {
            xmin = std::min(xmin, x(i));
            xmax = std::max(xmax, x(i));
            ymin = std::min(ymin, y(i));
            ymax = std::max(ymax, y(i));
        }
    }
    g.GRID_XMAX = static_cast<float>(xmax);
    g.GRID_XMIN = static_cast<float>(xmin);
    g.GRID_YMAX = ymax;
    g.GRID_YMIN = static_cast<float>(ymin);
    const float x_extent = g.GRID_XMAX - g.GRID_XMIN;
    const float y_extent = static_cast<float>(g.GRID_YMAX - static_cast<double>(g.GRID_YMIN));
    g.GRID_EXTENT = std::max(x_extent, y_extent);
    // A grid whose centres all coincide (one cell) has no extent: the screen
    // mapping then divides by 1 and puts every cell at the origin.
    const float extent = g.GRID_EXTENT > 0.0f ? g.GRID_EXTENT : 1.0f;

    // 3. corners and polygons cleared
    g.GRID_CORNER_SW = g.GRID_CORNER_SE = g.GRID_CORNER_NE = g.GRID_CORNER_NW = 0;
    if (d.DISPLAY_CELL_POLY_X.rows() != rows || d.DISPLAY_CELL_POLY_X.cols() != 5)
        d.DISPLAY_CELL_POLY_X.assign(rows, 5, 0.0f);
    if (d.DISPLAY_CELL_POLY_Y.rows() != rows || d.DISPLAY_CELL_POLY_Y.cols() != 5)
        d.DISPLAY_CELL_POLY_Y.assign(rows, 5, 0.0f);
    d.DISPLAY_CELL_POLY_X.fill(0.0f);
    d.DISPLAY_CELL_POLY_Y.fill(0.0f);
    d.DISPLAY_CELL_HALF_X = d.DISPLAY_CELL_HALF_Y = 0.0f;
    if (d.DISPLAY_CELL_X.size() != rows) d.DISPLAY_CELL_X.assign(rows, 0.0f);
    if (d.DISPLAY_CELL_Y.size() != rows) d.DISPLAY_CELL_Y.assign(rows, 0.0f);

    // 4. corner cells; when several cells lie within the window of a corner,
    //    the highest-numbered one is taken (as a serial scan would leave it).
    {
        const double bx0 = g.GRID_XMIN, bx1 = g.GRID_XMAX, by0 = g.GRID_YMIN, by1 = g.GRID_YMAX;
        int sw = 0, se = 0, ne = 0, nw = 0;
#pragma omp parallel for schedule(static) reduction(max : sw, se, ne, nw)
        for (long i = 1; i <= n; ++i) {
            const bool near_xmin = std::fabs(x(i) - bx0) < CORNER_WINDOW;
            const bool near_xmax = std::fabs(x(i) - bx1) < CORNER_WINDOW;
            const bool near_ymin = std::fabs(y(i) - by0) < CORNER_WINDOW;
            const bool near_ymax = std::fabs(y(i) - by1) < CORNER_WINDOW;
            const int cell = static_cast<int>(i);
            if (near_xmin && near_ymin) sw = std::max(sw, cell);
            if (near_xmax && near_ymax) ne = std::max(ne, cell);
            if (near_xmin && near_ymax) nw = std::max(nw, cell);
            if (near_xmax && near_ymin) se = std::max(se, cell);
        }
        g.GRID_CORNER_SW = sw;
        g.GRID_CORNER_SE = se;
        g.GRID_CORNER_NE = ne;
        g.GRID_CORNER_NW = nw;
    }

    // 5. small-grid mode
    if (g.GRID_CORNER_SW != 0 && g.GRID_CORNER_SE != 0 && g.GRID_CORNER_NE != 0 && g.GRID_CORNER_NW != 0) {
        const float bottom = static_cast<float>(x(g.GRID_CORNER_SE) - x(g.GRID_CORNER_SW));
        const float top = static_cast<float>(x(g.GRID_CORNER_NE) - x(g.GRID_CORNER_NW));
        const float right = static_cast<float>(y(g.GRID_CORNER_NE) - y(g.GRID_CORNER_SE));
        const float left = static_cast<float>(y(g.GRID_CORNER_NW) - y(g.GRID_CORNER_SW));
        const bool rectangular =
            std::fabs(bottom - top) < RECTANGLE_TOLERANCE && std::fabs(right - left) < RECTANGLE_TOLERANCE;
        // Cells across the grid; without a cell size only the rectangle test decides.
        bool narrow = false;
        if (w > 0.0f) {
            const float nx = (g.GRID_XMAX - g.GRID_XMIN) / w + 1.0f;
            const float ny = static_cast<float>(g.GRID_YMAX - static_cast<double>(g.GRID_YMIN)) / w + 1.0f;
            narrow = std::min(nx, ny) < SMALL_GRID_MAX_ACROSS;
        }
        if (n > SMALL_GRID_MAX_CELLS)
            g.SMALL_GRID_MODE = 0;
        else
            g.SMALL_GRID_MODE = (narrow || rectangular) ? SMALL_GRID_ON : 0;
    }

    // 6. screen positions of the centres
    {
        const double x0 = g.GRID_XMIN, y0 = g.GRID_YMIN, ext = extent;
#pragma omp parallel for schedule(static)
        for (long i = 1; i <= n; ++i) {
            d.DISPLAY_CELL_X(i) = static_cast<float>((x(i) - x0) / ext * SCREEN_X_SPAN + SCREEN_X_ORIGIN);
            d.DISPLAY_CELL_Y(i) = static_cast<float>((y(i) - y0) / ext * SCREEN_Y_SPAN + SCREEN_Y_ORIGIN);
        }
    }

    // 7. mean steps between consecutive cells
    const float low = STEP_LOW * w;
    const float high = STEP_HIGH * w;
    float x_sum = 0.0f, y_sum = 0.0f;
    int x_count = 1, y_count = 1;
    for (long i = 2; i <= n; ++i) {
        const float dx = static_cast<float>(std::fabs(x(i) - x(i - 1)));
        if (low < dx && dx < high) {
            x_sum += dx;
            ++x_count;
        }
        const float dy = static_cast<float>(std::fabs(y(i) - y(i - 1)));
        if (low < dy && dy < high) {
            y_sum += dy;
            ++y_count;
        }
        const float screen_step = std::fabs(d.DISPLAY_CELL_X(i) - d.DISPLAY_CELL_X(i - 1));
        if (screen_step > 0.0f) d.DISPLAY_MIN_CELL_DX = std::min(screen_step, d.DISPLAY_MIN_CELL_DX);
    }
    const float mean_x = x_sum / static_cast<float>(x_count);
    const float mean_y = y_sum / static_cast<float>(y_count);

    // 8. typical steps over the first cells
    const long m = std::min(n, STEP_WINDOW);
    g.GRID_DX_TYPICAL = typical_step(x, m, mean_x);
    g.GRID_DY_TYPICAL = typical_step(y, m, mean_y);

    // 9. rotation
    if (w > 0.0f) {
        g.GRID_SPACING_DEVIATION = std::max(std::fabs(std::fabs(g.GRID_DX_TYPICAL) - w) / w,
                                            std::fabs(std::fabs(g.GRID_DY_TYPICAL) - w) / w);
    } else {
        g.GRID_SPACING_DEVIATION = LARGE_DEVIATION;
    }
    g.GRID_ANGLE = std::atan(g.GRID_DY_TYPICAL / g.GRID_DX_TYPICAL);
    d.DISPLAY_GEOMETRY_DONE = 1;

    // 10. drawn polygons
    d.DISPLAY_CELL_HALF_X = w / extent * HALF_X_SCALE;
    d.DISPLAY_CELL_HALF_Y = w / extent * HALF_Y_SCALE;
    const float hx = d.DISPLAY_CELL_HALF_X, hy = d.DISPLAY_CELL_HALF_Y;
    if (static_cast<double>(g.GRID_SPACING_DEVIATION) <= UPRIGHT_DEVIATION) {
#pragma omp parallel for schedule(static)
        for (long i = 1; i <= n; ++i) {
            const float X = d.DISPLAY_CELL_X(i), Y = d.DISPLAY_CELL_Y(i);
            const float px[5] = {X - hx, X - hx, X + hx, X + hx, X - hx};
            const float py[5] = {Y - hy, Y + hy, Y + hy, Y - hy, Y - hy};
            for (int k = 1; k <= 5; ++k) {
                d.DISPLAY_CELL_POLY_X(i, k) = px[k - 1];
                d.DISPLAY_CELL_POLY_Y(i, k) = py[k - 1];
            }
        }
    } else {
        const float P = g.GRID_ANGLE;
        const float r = HALF_DIAGONAL * w;
        const float c1 = r * std::cos(P + QUARTER_TURN), s1 = r * std::sin(P + QUARTER_TURN);
        const float c2 = r * std::cos(QUARTER_TURN - P), s2 = r * std::sin(QUARTER_TURN - P);
        const float x0 = g.GRID_XMIN, y0 = g.GRID_YMIN;
        const float xs = static_cast<float>(SCREEN_X_SPAN), xo = static_cast<float>(SCREEN_X_ORIGIN);
        const float ys = static_cast<float>(SCREEN_Y_SPAN), yo = static_cast<float>(SCREEN_Y_ORIGIN);
#pragma omp parallel for schedule(static)
        for (long i = 1; i <= n; ++i) {
            const double cx[4] = {x(i) + c1, x(i) - c2, x(i) - c1, x(i) + c2};
            const double cy[4] = {y(i) + s1, y(i) + s2, y(i) - s1, y(i) - s2};
            for (int k = 1; k <= 5; ++k) {
                const int c = (k - 1) % 4;
                d.DISPLAY_CELL_POLY_X(i, k) = (static_cast<float>(cx[c]) - x0) / extent * xs + xo;
                d.DISPLAY_CELL_POLY_Y(i, k) = (static_cast<float>(cy[c]) - y0) / extent * ys + yo;
            }
        }
    }
}

void GRIDGEO(Model& m) { GRIDGEO(m.grid, m.display); }

}  // namespace rivula
