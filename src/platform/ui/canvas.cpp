/*
 * Draws lines, filled shapes and bitmap text into an 8-bit raster of palette numbers. A primitive
 * maps user units through to_px and to_py with the current area and units, then hands pixel
 * coordinates to the line, fill, pen or glyph code. These end in ink, which drops pixels outside
 * the canvas; clear_area fills raster rows directly instead. Colour, line width, fill mode,
 * character size and justification persist between calls, so they must be set before the primitive
 * that uses them.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/ui/font.h"

namespace rivula::ui {

namespace {

// Unit lengths are clamped to this many pixels beyond the canvas before they
// become integers, so that a huge or infinite coordinate still clips cleanly.
constexpr double FAR = 1.0e6;

// NaN is tested first because std::clamp would return it unchanged, and converting it to int is
// undefined. It ends up left of the canvas as a column and above it as a row.
double clamp_far(double v) {
    if (std::isnan(v)) return -FAR;
    return std::clamp(v, -FAR, FAR);
}

Rgb mix(Rgb a, Rgb b, double t) {
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (static_cast<double>(y) - x) * t));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// The depth ramp from shallow to deep: pale sky, blue, navy, deep violet.
Rgb depth_ramp(double t) {
    constexpr std::array<Rgb, 5> anchors = {
        Rgb{190, 230, 255}, Rgb{90, 175, 235}, Rgb{25, 105, 200}, Rgb{20, 45, 135}, Rgb{45, 5, 70}};
    const double s = std::clamp(t, 0.0, 1.0) * (anchors.size() - 1);
    // The cap keeps i + 1 inside the array: t = 1 gives s = 4, so i = 3 with a fraction of 1,
    // which is the last anchor. t = 0.25 gives s = 1, exactly the second anchor.
    const auto i = std::min(static_cast<std::size_t>(s), anchors.size() - 2);
    return mix(anchors[i], anchors[i + 1], s - static_cast<double>(i));
}

std::array<Rgb, 256> build_palette() {
    std::array<Rgb, 256> p{};
    // A grey ramp for the numbers without a role.
    for (int i = 0; i < 256; ++i) {
        // Falls from 255 at number 0 to 55 at number 255. The set calls must follow, as they
        // overwrite entries of this ramp.
        const auto v = static_cast<std::uint8_t>(255 - (i * 200) / 255);
        p[static_cast<std::size_t>(i)] = {v, v, v};
    }
    auto set = [&p](int i, Rgb c) { p[static_cast<std::size_t>(i)] = c; };
    set(COLOUR_BACKGROUND, {255, 255, 255});
    set(COLOUR_BLACK, {0, 0, 0});
    // depth classes 1..21, light to dark; the dry class a pale sand
    for (std::size_t k = 1; k < DEPTH_CLASS_COLOURS.size(); ++k)
        set(DEPTH_CLASS_COLOURS[k], depth_ramp(static_cast<double>(k - 1) / 20.0));
    set(DEPTH_CLASS_COLOURS[0], {238, 232, 214});
    set(8, {250, 246, 232});      // zoom: dry cells, labels on dark fills
    set(47, {210, 20, 20});       // volume error, levee lines
    set(110, {150, 20, 20});      // "Current" of the panel
    set(144, {150, 80, 10});      // channel left bank line
    set(200, {235, 140, 20});     // channel right bank line
    set(208, {70, 70, 70});       // zoom grid lines and panel texts
    set(214, {40, 40, 40});       // map frame
    set(216, {0, 0, 0});          // zoom centre points and labels on light fills
    set(223, {20, 20, 20});       // text panel rows
    set(224, {20, 20, 20});       // plot axes and texts
    set(239, {20, 20, 20});       // banner texts
    return p;
}

}  // namespace

const std::array<Rgb, 256>& display_palette() {
    static const std::array<Rgb, 256> palette = build_palette();
    return palette;
}

// Negative sizes become 0 and give an empty raster. pixels_ is sized from width_ and height_, so
// those must stay declared before it. Without set_area the area would have no extent and all
// points would map to one spot.
Canvas::Canvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), COLOUR_BACKGROUND) {
    set_area(0.0, 0.0, 1.0, 1.0);
}

int Canvas::pixel(int column, int row) const {
    if (column < 0 || row < 0 || column >= width_ || row >= height_) return COLOUR_BACKGROUND;
    return pixels_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(column)];
}

// Fractions are cut to 0 to 1, and a non-finite one becomes 0. The y values stay counted from the
// bottom; to_py and clear_area do the flip.
void Canvas::set_area(double x_from, double y_from, double x_to, double y_to) {
    auto f = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    area_x0_ = f(x_from) * width_;
    area_x1_ = f(x_to) * width_;
    area_y0_ = f(y_from) * height_;
    area_y1_ = f(y_to) * height_;
}

void Canvas::set_units(double x_from, double y_from, double x_to, double y_to) {
    // A range of no width keeps the previous units rather than divide by 0.
    if (!(std::isfinite(x_from) && std::isfinite(x_to) && std::isfinite(y_from) && std::isfinite(y_to))) return;
    // One empty axis rejects the whole call, so x and y units change together or not at all. A
    // reversed range is accepted and mirrors the axis.
    if (x_to == x_from || y_to == y_from) return;
    unit_x0_ = x_from;
    unit_x1_ = x_to;
    unit_y0_ = y_from;
    unit_y1_ = y_to;
}

void Canvas::set_colour(int colour) { colour_ = std::clamp(colour, 0, 255); }
void Canvas::set_line_width(int width) { line_width_ = std::clamp(width, 1, 16); }
void Canvas::set_fill_solid(bool solid) { fill_solid_ = solid; }
void Canvas::set_char_size(double, double height) {
    char_height_ = std::isfinite(height) && height > 0.0 ? std::min(height, 100.0) : 1.0;
}

double Canvas::to_px(double x) const {
    return clamp_far(area_x0_ + (x - unit_x0_) / (unit_x1_ - unit_x0_) * (area_x1_ - area_x0_));
}

// Rows count downwards, hence the subtraction from the height: with a canvas 400 high, the whole
// window as area and units 0 to 1000, y = 250 gives 400 - 100 = 300.
double Canvas::to_py(double y) const {
    return clamp_far(height_ - (area_y0_ + (y - unit_y0_) / (unit_y1_ - unit_y0_) * (area_y1_ - area_y0_)));
}

int Canvas::column_of(double x) const { return static_cast<int>(std::floor(to_px(x))); }
int Canvas::row_of(double y) const { return static_cast<int>(std::floor(to_py(y))); }

int Canvas::glyph_scale() const {
    return std::max(1, static_cast<int>(std::lround(char_height_ * height_ / 430.0)));
}

void Canvas::ink(int column, int row) {
    if (column < 0 || row < 0 || column >= width_ || row >= height_) return;
    pixels_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(column)] =
        static_cast<std::uint8_t>(colour_);
}

// A square pen of the line width centred on the pixel.
void Canvas::pen(int column, int row) {
    // An even width has no middle pixel and reaches one further right and down: width 3 covers -1
    // to 1, width 4 covers -1 to 2.
    const int lo = -(line_width_ - 1) / 2;
    for (int dy = lo; dy < lo + line_width_; ++dy)
        for (int dx = lo; dx < lo + line_width_; ++dx) ink(column + dx, row + dy);
}

// A line between two points in continuous pixel coordinates, clipped to the
// canvas (with a margin for the pen) before it is stepped.
void Canvas::pixel_line(double x1, double y1, double x2, double y2) {
    const double m = line_width_ + 1.0;
    const double xmin = -m, ymin = -m, xmax = width_ + m, ymax = height_ + m;
    double t0 = 0.0, t1 = 1.0;
    const double dx = x2 - x1, dy = y2 - y1;
    // Liang-Barsky clipping: each call tests one edge and narrows the visible part t0 to t1 of the
    // line. With p < 0 the line enters across that edge, with p > 0 it leaves; a parallel line (p
    // = 0) passes only if it lies inside. False means nothing is visible.
    auto clip = [&](double p, double q) {
        if (p == 0.0) return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!clip(-dx, x1 - xmin) || !clip(dx, xmax - x1) || !clip(-dy, y1 - ymin) || !clip(dy, ymax - y1)) return;
    int c0 = static_cast<int>(std::floor(x1 + t0 * dx)), r0 = static_cast<int>(std::floor(y1 + t0 * dy));
    const int c1 = static_cast<int>(std::floor(x1 + t1 * dx)), r1 = static_cast<int>(std::floor(y1 + t1 * dy));
    const int sx = c0 < c1 ? 1 : -1, sy = r0 < r1 ? 1 : -1;
    const int ex = std::abs(c1 - c0), ey = -std::abs(r1 - r0);
    // Bresenham stepping with ex >= 0 and ey <= 0, so one error term serves all directions. Both
    // ifs may run in one pass, giving a diagonal step. The clipping above bounds the number of
    // passes by the canvas size, even for ends at FAR.
    int err = ex + ey;
    for (;;) {
        pen(c0, r0);
        if (c0 == c1 && r0 == r1) break;
        const int e2 = 2 * err;
        if (e2 >= ey) { err += ey; c0 += sx; }
        if (e2 <= ex) { err += ex; r0 += sy; }
    }
}

// Even-odd fill: a pixel is inked when its centre lies inside the outline.
void Canvas::fill_polygon_px(std::span<const double> px, std::span<const double> py) {
    const std::size_t n = std::min(px.size(), py.size());
    if (n < 3) return;
    double ylo = py[0], yhi = py[0];
    for (std::size_t i = 1; i < n; ++i) {
        ylo = std::min(ylo, py[i]);
        yhi = std::max(yhi, py[i]);
    }
    const int row_from = std::max(0, static_cast<int>(std::floor(ylo - 0.5)));
    const int row_to = std::min(height_ - 1, static_cast<int>(std::ceil(yhi)));
    std::vector<double> xs;
    xs.reserve(n);
    for (int row = row_from; row <= row_to; ++row) {
        const double yc = row + 0.5;
        xs.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const double ya = py[i], yb = py[j];
            // An edge includes its smaller y and excludes its larger one, so an outline passing
            // through a corner exactly on yc is counted once there. Horizontal edges never match,
            // which also keeps yb - ya from being 0.
            if ((ya <= yc && yb > yc) || (yb <= yc && ya > yc)) xs.push_back(px[i] + (yc - ya) / (yb - ya) * (px[j] - px[i]));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            // columns whose centre c + 0.5 lies in [xa, xb)
            const int from = std::max(0, static_cast<int>(std::ceil(xs[k] - 0.5)));
            // The half-open span lets shapes that share an edge meet without gap or overlap:
            // crossings at 2.0 and 5.0 ink columns 2 to 4, and a neighbour starting at 5.0 begins
            // with column 5.
            const int to = std::min(width_ - 1, static_cast<int>(std::ceil(xs[k + 1] - 0.5)) - 1);
            for (int col = from; col <= to; ++col) ink(col, row);
        }
    }
}

// Rounds the area to whole pixels and flips it: a y range of 0 to 0.25 on a canvas 400 high clears
// rows 300 to 399. A reversed area clears nothing.
void Canvas::clear_area() {
    const int c0 = std::max(0, static_cast<int>(std::lround(area_x0_)));
    const int c1 = std::min(width_, static_cast<int>(std::lround(area_x1_)));
    const int r0 = std::max(0, static_cast<int>(std::lround(height_ - area_y1_)));
    const int r1 = std::min(height_, static_cast<int>(std::lround(height_ - area_y0_)));
    for (int r = r0; r < r1; ++r)
        std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(r) * width_ + c0, std::max(0, c1 - c0),
                    static_cast<std::uint8_t>(COLOUR_BACKGROUND));
}

// The current point is kept in units, so changing the area or units before line_to also shifts
// where that line starts.
void Canvas::move_to(double x, double y) {
    cur_x_ = x;
    cur_y_ = y;
}

void Canvas::line_to(double x, double y) {
    line(cur_x_, cur_y_, x, y);
    move_to(x, y);
}

void Canvas::line(double x1, double y1, double x2, double y2) {
    pixel_line(to_px(x1), to_py(y1), to_px(x2), to_py(y2));
}

void Canvas::rectangle(double x1, double y1, double x2, double y2) {
    const std::array<double, 4> xs = {x1, x1, x2, x2};
    const std::array<double, 4> ys = {y1, y2, y2, y1};
    polygon(xs, ys);
}

// The shorter span sets the number of points. A solid shape needs at least three; an outline also
// takes one or two, and closes from the last point to the first.
void Canvas::polygon(std::span<const double> x, std::span<const double> y) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0) return;
    std::vector<double> px(n), py(n);
    for (std::size_t i = 0; i < n; ++i) {
        px[i] = to_px(x[i]);
        py[i] = to_py(y[i]);
    }
    if (fill_solid_) {
        fill_polygon_px(px, py);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        pixel_line(px[i], py[i], px[j], py[j]);
    }
}

void Canvas::point(double x, double y) {
    pen(static_cast<int>(std::floor(to_px(x))), static_cast<int>(std::floor(to_py(y))));
}

void Canvas::text(double x, double y, std::string_view text) {
    const int k = glyph_scale();
    // Counts the blank column after the last character too: 4 characters at scale 1 are 24 pixels
    // wide, so centring shifts them left by 12.
    const double wide = static_cast<double>(text.size()) * GLYPH_ADVANCE * k;
    double left = to_px(x);
    if (justify_ == Justify::centre) left -= wide / 2.0;
    if (justify_ == Justify::right) left -= wide;
    const int col0 = static_cast<int>(std::lround(left));
    const int base = static_cast<int>(std::floor(to_py(y)));  // the row just above the baseline
    const int top = base - GLYPH_HEIGHT * k + 1;
    if (top > height_ || base < 0) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int cx = col0 + static_cast<int>(i) * GLYPH_ADVANCE * k;
        // Later characters lie further right, so the loop can stop here, whereas one left of the
        // canvas is only skipped.
        if (cx > width_) break;
        if (cx + GLYPH_WIDTH * k < 0) continue;
        const Glyph& g = glyph(text[i]);
        for (int row = 0; row < GLYPH_HEIGHT; ++row)
            for (int col = 0; col < GLYPH_WIDTH; ++col)
                if (g[static_cast<std::size_t>(row)] & (1u << (GLYPH_WIDTH - 1 - col)))
                    for (int a = 0; a < k; ++a)
                        for (int b = 0; b < k; ++b) ink(cx + col * k + b, top + row * k + a);
    }
}

}  // namespace rivula::ui
