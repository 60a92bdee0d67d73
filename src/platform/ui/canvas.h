// An off-screen canvas: the picture of one window of the run-time display.
//
// The canvas is an 8-bit raster whose values index a 256-colour palette
// (display_palette). Drawing works in user units over a drawing area:
// - the area is a part of the window given in window fractions, x from the
//   left, y from the bottom (set_area; the whole window at first);
// - the units span the area, origin at the lower left (set_units; 0 to 1000
//   in x and y at first).
// A pixel (column i, row j, row 0 at the top) covers the unit square between
// its edges; a filled shape inks the pixels whose centres lie inside it, a
// line inks the pixels along it. Every primitive clips to the canvas: no
// coordinate, however large or not a number, writes outside it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace rivula::ui {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Palette numbers with a role in the run-time display.
inline constexpr int COLOUR_BACKGROUND = 0;   // white
inline constexpr int COLOUR_BLACK = 1;        // velocity vectors

// The 22 depth-class colours in the order of the classes (dry class first).
inline constexpr std::array<int, 22> DEPTH_CLASS_COLOURS = {
    240, 127, 112, 136, 128, 159, 175, 160, 192, 176, 191, 32, 40, 16, 31, 111, 88, 95, 64, 79, 54, 63};

// The palette of every canvas: white background, dark texts, the depth
// classes from light to dark in class order, and the colours of the roles
// (frame, texts, volume error, channel and levee lines, vectors).
const std::array<Rgb, 256>& display_palette();

enum class Justify { left, centre, right };

class Canvas {
public:
    Canvas() = default;
    // A canvas of the given size in pixels, cleared to the background.
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // Colour number of a pixel (row 0 at the top); the background outside the canvas.
    int pixel(int column, int row) const;
    std::span<const std::uint8_t> pixels() const { return pixels_; }
    std::vector<std::uint8_t>& raster() { return pixels_; }

    // ---- drawing state
    void set_area(double x_from, double y_from, double x_to, double y_to);  // window fractions
    void set_units(double x_from, double y_from, double x_to, double y_to);
    void set_colour(int colour);
    int colour() const { return colour_; }
    void set_line_width(int width);
    void set_fill_solid(bool solid);  // filled shapes: solid (true) or outline only
    void set_char_size(double width, double height);
    void set_justify(Justify justify) { justify_ = justify; }

    // ---- primitives (user units)
    void clear_area();                                  // the drawing area to the background
    void move_to(double x, double y);
    void line_to(double x, double y);
    void line(double x1, double y1, double x2, double y2);
    void rectangle(double x1, double y1, double x2, double y2);  // solid or outline
    void polygon(std::span<const double> x, std::span<const double> y);  // solid or outline
    void point(double x, double y);
    void text(double x, double y, std::string_view text);  // baseline at y, justified at x

    // ---- unit to pixel mapping (continuous pixel coordinates, y down)
    double to_px(double x) const;
    double to_py(double y) const;
    // Pixel column and row holding a point given in units.
    int column_of(double x) const;
    int row_of(double y) const;
    // Pixel height of a glyph row at the current character size.
    int glyph_scale() const;

private:
    void ink(int column, int row);
    void pen(int column, int row);
    void pixel_line(double x1, double y1, double x2, double y2);
    void fill_polygon_px(std::span<const double> px, std::span<const double> py);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    // area in pixels from the left and from the bottom
    double area_x0_ = 0.0, area_y0_ = 0.0, area_x1_ = 0.0, area_y1_ = 0.0;
    double unit_x0_ = 0.0, unit_y0_ = 0.0, unit_x1_ = 1000.0, unit_y1_ = 1000.0;
    int colour_ = COLOUR_BLACK;
    int line_width_ = 1;
    bool fill_solid_ = true;
    double char_height_ = 1.0;
    Justify justify_ = Justify::left;
    double cur_x_ = 0.0, cur_y_ = 0.0;  // current point, units
};

}  // namespace rivula::ui
