// The zoom view: the mouse selection of a box on the map (or in the zoom view)
// and the drawing of the cells inside it, enlarged, with their numbers,
// depths and water surfaces, levee sides, channel banks and vectors.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "display/bands.h"
#include "display/display.h"
#include "display/number_text.h"
#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::display {

namespace {

using records::Layout;
using records::Value;

// Lets the user drag a box and draws the cells inside it enlarged in a second window. ZOOMCONT
// takes the box from the mouse, stores its corners and magnification in the display and driver
// state and calls ZOOMIT, which draws from that state and so can also redraw the same box. Cells
// come first, then levees, channels and vectors on top. The order matters for the vectors, which
// read the depths and enlarged centres that zoom_cell stores. The levee lines come from tables
// that levee_display_lines must have filled.
constexpr int ZOOM_TEXT_COLOUR = 208;
constexpr int CENTRE_COLOUR = 216;
constexpr int LABEL_DARK = 216;
constexpr int LABEL_LIGHT = 8;
constexpr int LEVEE_COLOUR = 47;
constexpr int LEFT_BANK_COLOUR = 144;
constexpr int RIGHT_BANK_COLOUR = 200;
constexpr int BAND_COLOUR = 191;
constexpr float LABEL_FACTOR = 30.0f;     // labels above this magnification
constexpr float LABEL_HALF_CELL = 10.0f;  // and above this enlarged half cell
constexpr float SPAN = 1060.0f;           // zoom units of the box's larger side
constexpr float CLICK_BOX = 5.0f;         // box of a click, screen units
constexpr auto SELECTION_TIMEOUT = std::chrono::minutes(10);


// Element numbers in 4, 5, 7 or 9 columns by the size of the grid.
const Layout& number_layout(long n) {
    static const Layout i4("(I4)"), i5("(I5)"), i7("(I7)"), i9("(I9)");
    // The choice rests on the size of the grid, not on the number printed, so labels share one
    // width. The limits leave room for a leading blank: 999 cells need three digits of four
    // columns, 9999 need four of five.
    if (n < 1000) return i4;
    if (n < 10000) return i5;
    if (n < 100000) return i7;
    return i9;
}

// Label colour: dark on the light bands, light on the dark ones.
int label_colour(double d, int scale) {
    // One row of band edges per scale; a scale outside 1 to 3 is clamped. A depth equal to an edge
    // belongs to the band above it. On scale 1 a depth of 4.5 passes the edges 2 and 4, so the
    // band is 2, which is even, and the label is dark; a depth of 3 gives band 1 and a light
    // label.
    static constexpr std::array<std::array<double, 4>, 3> edges = {{{2, 4, 5, 7}, {4, 8, 10, 14}, {8, 15, 20, 28}}};
    const auto& e = edges[static_cast<std::size_t>(std::clamp(scale, 1, 3) - 1)];
    int band = 0;
    for (double x : e)
        if (d >= x) ++band;
    return band % 2 == 0 ? LABEL_DARK : LABEL_LIGHT;
}

// A box in map coordinates with its magnification f in zoom units per map unit. Its lower left
// corner becomes 0, 0: with x1 = 100 and f = 10, x = 130 lands at 300. Points on the edge count as
// inside, and a box with x2 below x1 holds nothing.
struct ZoomBox {
    float x1, y1, x2, y2, f;
    bool inside(float x, float y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    double zx(double x) const { return (x - x1) * f; }
    double zy(double y) const { return (y - y1) * f; }
};

ZoomBox box_of(const DisplayState& d, float f) {
    return {d.DISPLAY_ZOOM_X1, d.DISPLAY_ZOOM_Y1, d.DISPLAY_ZOOM_X2, d.DISPLAY_ZOOM_Y2, f};
}

// Settles the cell's depth z and water surface w from the floodplain, then the channel, then the
// street, stores both with the enlarged centre, and draws the cell. The caller has checked the
// sizes of the display arrays and that the centre lies in the box.
void zoom_cell(Model& m, ui::Ui& ui, const DisplayView& v, const ZoomBox& b, long i, int scale) {
    DisplayState& d = m.display;
    const double tol = at(&m.floodplain.CELL_TOL, i);
    double z = 0.0;
    // With the switch at 1 the cell's flag decides: 0 takes the overland depth, a positive flag
    // the multiple-channel depth, a negative one leaves 0. Other switch values leave the depth at
    // 0 as well.
    if (v.MULTCHN_SWITCH == 0) {
        z = at(&m.floodplain.OVR_DEPTH, i);
    } else if (v.MULTCHN_SWITCH == 1) {
        const int flag = at(v.MULTCHN_FLAG, i);
        z = flag == 0 ? at(&m.floodplain.OVR_DEPTH, i) : flag > 0 ? at(v.MULTCHN_DEPTH, i) : 0.0;
    }
    // A depth at or below the tolerance counts as dry and gives a surface of 0, not the ground
    // elevation.
    double w = z > tol ? z + at(&m.grid.CELL_ELEV, i) : 0.0;
    const int bank = v.CHAN_ELEMENT_COUNT > 0 ? at(v.CHAN_LEFT_BANK_OF_CELL, i) : 0;
    // The element is looked up through the left bank cell, not through cell i itself. Depth and
    // surface are maximised separately: with 1 of water on ground at 100 and a channel 5 deep on a
    // bed at 94, z becomes 5 while w stays 101, since the channel's surface is 99.
    if (bank > 0) {
        const int c = at(v.CHAN_ELEMENT_OF_CELL, bank);
        z = std::max(at(v.CHAN_DEPTH, c), z);
        w = std::max(static_cast<double>(at(v.CHAN_BED_ELEV, c)) + at(v.CHAN_DEPTH, c), w);
    }
    const int s = v.STREET_ELEMENT_COUNT > 0 ? at(v.STR_ELEMENT_OF_CELL, i) : 0;
    // A street replaces both values together, and only when its surface is the higher. Against w =
    // 101, a street at 100.5 with 0.8 of water stands at 101.3, so z becomes 0.8 even if the depth
    // before was larger.
    if (s > 0 && static_cast<double>(at(v.STR_ELEV, s)) + at(v.STR_DEPTH, s) > w) {
        z = at(v.STR_DEPTH, s);
        w = static_cast<double>(at(v.STR_ELEV, s)) + at(v.STR_DEPTH, s);
    }
    d.DISPLAY_DEPTH(i) = z;
    d.DISPLAY_ZOOM_WSE(i) = static_cast<float>(w);
    const double cx = b.zx(d.DISPLAY_CELL_X(i)), cy = b.zy(d.DISPLAY_CELL_Y(i));
    d.DISPLAY_ZOOM_X(i) = static_cast<float>(cx);
    d.DISPLAY_ZOOM_Y(i) = static_cast<float>(cy);
    std::array<double, 5> px{}, py{};
    // If the outline table has no row for this cell, the five points keep their zeros and the
    // polygon shrinks to the window's origin.
    if (d.DISPLAY_CELL_POLY_X.rows() >= static_cast<std::size_t>(i))
        for (int k = 1; k <= 5; ++k) {
            px[static_cast<std::size_t>(k - 1)] = b.zx(d.DISPLAY_CELL_POLY_X(i, k));
            py[static_cast<std::size_t>(k - 1)] = b.zy(d.DISPLAY_CELL_POLY_Y(i, k));
        }
    ui.set_colour(depth_colour(z, tol, scale, ZOOM_DRY_COLOUR));
    ui.set_line_width(1);
    ui.set_fill_solid(true);
    ui.polygon(px, py);
    ui.set_colour(ZOOM_TEXT_COLOUR);
    // The same polygon again without fill, over the coloured one, to give the cell its border.
    // Fill is switched back on afterwards for later drawing.
    ui.set_fill_solid(false);
    ui.polygon(px, py);
    ui.set_fill_solid(true);
    ui.set_colour(CENTRE_COLOUR);
    ui.point(cx, cy);
    if (b.f <= LABEL_FACTOR) return;
    static const Layout f6_2("(F6.2)"), f8_2("(F8.2)");
    // Text size and offsets grow with the cell. An enlarged half cell of 45 gives cs = 0.5, so the
    // number starts 5 units left of the centre, with the depth 15 and the surface 30 units below
    // it. Dry cells get the number alone.
    const double cs = d.DISPLAY_ZOOM_HALF_CELL / 90.0;
    ui.set_colour(label_colour(z, scale));
    ui.set_char_size(cs, cs);
    if (d.DISPLAY_ZOOM_HALF_CELL <= LABEL_HALF_CELL) return;
    ui.text(cx - 10.0 * cs, cy, number_text(number_layout(m.grid.GRID_ELEMENT_COUNT), Value(static_cast<long long>(i))));
    if (z > tol) {
        ui.text(cx - 10.0 * cs, cy - 30.0 * cs, number_text(f6_2, Value(z)));
        ui.text(cx - 20.0 * cs, cy - 60.0 * cs, number_text(f8_2, Value(w)));
    }
}

// Draws the levee sides marked 1 from the prepared tables, and nothing while those are empty.
// Cells are not tested against the box, so lines may get coordinates beyond the window's units.
void zoom_levees(const Model& m, ui::Ui& ui, const DisplayView& v, const ZoomBox& b) {
    const DisplayState& d = m.display;
    if (v.LEVEE_SWITCH != 1 || v.LEVEE_SIDE == nullptr || d.LEVEE_DISPLAY_X.empty()) return;
    ui.set_line_width(3);
    ui.set_colour(LEVEE_COLOUR);
    const long n = std::min<long>(m.grid.GRID_ELEMENT_COUNT, static_cast<long>(d.LEVEE_DISPLAY_X.extent1()));
    for (long i = 1; i <= n; ++i) {
        const int lev = at(v.LEVEE_OF_CELL, i);
        // Cells without a levee are passed over, and so is a levee number beyond the rows of the
        // side table, which would be read out of range below.
        if (lev <= 0 || static_cast<std::size_t>(lev) > v.LEVEE_SIDE->rows()) continue;
        for (int dir = 1; dir <= 8; ++dir) {
            if ((*v.LEVEE_SIDE)(lev, dir) != 1) continue;
            ui.move_to(b.zx(d.LEVEE_DISPLAY_X(i, dir, 1)), b.zy(d.LEVEE_DISPLAY_Y(i, dir, 1)));
            ui.line_to(b.zx(d.LEVEE_DISPLAY_X(i, dir, 2)), b.zy(d.LEVEE_DISPLAY_Y(i, dir, 2)));
            // Directions 1 to 4 are straight sides with two points. Directions 5 to 8 bend round a
            // corner and need the third.
            if (dir >= 5) ui.line_to(b.zx(d.LEVEE_DISPLAY_X(i, dir, 3)), b.zy(d.LEVEE_DISPLAY_Y(i, dir, 3)));
        }
    }
    ui.set_line_width(1);
}

// Draws the left bank line with its links to the right bank, then the right bank line in a second
// pass with its own colour. Channel elements are stored segment after segment, so k runs on across
// segments: with 3 and 2 elements the second segment uses k = 4 and 5.
void zoom_channels(const Model& m, ui::Ui& ui, const DisplayView& v, const ZoomBox& b) {
    const DisplayState& d = m.display;
    if (v.CHAN_ELEMENT_COUNT <= 0) return;
    const float s = 2.0f * m.display.DISPLAY_MIN_CELL_DX;
    // Widened by two cell widths on each side, so that a bank line leaving the box is still drawn
    // towards its next cell outside.
    const ZoomBox wide{b.x1 - s, b.y1 - s, b.x2 + s, b.y2 + s, b.f};
    auto pos = [&](int cell, auto&& draw) {
        if (d.DISPLAY_CELL_X.holds(cell)) draw(b.zx(d.DISPLAY_CELL_X(cell)), b.zy(d.DISPLAY_CELL_Y(cell)));
    };
    ui.set_colour(LEFT_BANK_COLOUR);
    long k = 1;
    for (long seg = 1; seg <= v.ICHNSEG; ++seg) {
        bool first = true;
        for (int e = 1; e <= at(v.CHAN_SEG_ELEMENT_COUNT, seg); ++e, ++k) {
            const int g = at(v.CHAN_GRID_ELEMENT, k);
            // The loop header advances k, so a skipped element still uses up its place in the list
            // and the later ones stay matched to their segment.
            if (!d.DISPLAY_CELL_X.holds(g) || !wide.inside(d.DISPLAY_CELL_X(g), d.DISPLAY_CELL_Y(g))) continue;
            ui.set_line_width(2);
            pos(g, [&](double x, double y) { first ? ui.move_to(x, y) : ui.line_to(x, y); });
            first = false;
            ui.set_line_width(1);
            const int r = at(v.CHAN_RIGHT_OF_LEFT, g);
            if (at(v.CHAN_LEFT_BANK_MARK, g) == 1 && r > 0) {
                pos(r, [&](double x, double y) { ui.line_to(x, y); });
                // The pen goes back to the left bank cell after the link, so that the bank line
                // continues from there and not from the right bank.
                pos(g, [&](double x, double y) { ui.move_to(x, y); });
            }
        }
    }
    ui.set_colour(RIGHT_BANK_COLOUR);
    // The list is walked again from its start, and k must restart with it.
    k = 1;
    for (long seg = 1; seg <= v.ICHNSEG; ++seg) {
        bool first = true;
        for (int e = 1; e <= at(v.CHAN_SEG_ELEMENT_COUNT, seg); ++e, ++k) {
            const int r = at(v.CHAN_RIGHT_OF_LEFT, at(v.CHAN_GRID_ELEMENT, k));
            if (r <= 0 || !d.DISPLAY_CELL_X.holds(r)) continue;
            ui.set_line_width(2);
            pos(r, [&](double x, double y) { first ? ui.move_to(x, y) : ui.line_to(x, y); });
            first = false;
        }
    }
    ui.set_line_width(1);
}

// Needs zoom_cell to have run for the cells in the box: it reads their stored depth and enlarged
// centre, and dry cells get no vector.
void zoom_vectors(Model& m, ui::Ui& ui, const ZoomBox& b) {
    DisplayState& d = m.display;
    // The second test keeps a zero maximum out of the divisions below even when the minimum is 0
    // too.
    if (d.DISPLAY_VEL_MAX < m.driver.HYDRAULIC_DEPTH_MIN || d.DISPLAY_VEL_MAX <= 0.0f) return;
    const double a = d.DISPLAY_SCREEN_ASPECT;
    // The exponent depends on the screen's aspect below LABEL_FACTOR and is fixed from there on.
    // With an aspect of 1.5, f = 20 gives 20 to the power 1.25, about 42; f = 50 gives 50 to the
    // power 1.2, about 109.
    const double scale = b.f < LABEL_FACTOR ? std::pow(b.f, a / 1.2) : std::pow(b.f, 1.2);
    ui.set_line_width(b.f < LABEL_FACTOR ? 2 : 3);
    ui.set_colour(ui::COLOUR_BLACK);
    for (long i = 1; i <= m.grid.GRID_ELEMENT_COUNT; ++i) {
        if (!b.inside(d.DISPLAY_CELL_X(i), d.DISPLAY_CELL_Y(i))) continue;
        if (d.DISPLAY_DEPTH(i) <= at(&m.floodplain.CELL_TOL, i)) continue;
        // A component equal to the maximum velocity becomes one cell side long before scaling;
        // half the maximum gives half a side.
        d.DISPLAY_VEC_DX(i) = static_cast<float>(at(&m.floodplain.OVR_RESOLVED_VX, i) / d.DISPLAY_VEL_MAX * d.DISPLAY_CELL_SIDE);
        d.DISPLAY_VEC_DY(i) = static_cast<float>(at(&m.floodplain.OVR_RESOLVED_VY, i) / d.DISPLAY_VEL_MAX * d.DISPLAY_CELL_SIDE);
        d.DISPLAY_VEC_TIP_X(i) = static_cast<float>(d.DISPLAY_ZOOM_X(i) + d.DISPLAY_VEC_DX(i) * scale);
        d.DISPLAY_VEC_TIP_Y(i) = static_cast<float>(d.DISPLAY_ZOOM_Y(i) + d.DISPLAY_VEC_DY(i) * scale);
        ui.line(d.DISPLAY_ZOOM_X(i), d.DISPLAY_ZOOM_Y(i), d.DISPLAY_VEC_TIP_X(i), d.DISPLAY_VEC_TIP_Y(i));
    }
    ui.set_line_width(1);
}

ui::DialogRequest zoom_hint() {
    ui::DialogRequest r;
    r.number = 118;
    r.lines = {"Click left mouse button on lower left corner of area to zoom it on.  Hold down button and drag to "
               "upper right corner."};
    // The hint has to stay up while ZOOMCONT waits for the mouse button, which then closes it by
    // its number.
    r.mode = ui::DialogMode::modeless;
    return r;
}

ui::DialogRequest zoom_control() {
    ui::DialogRequest r;
    r.number = 117;
    r.title = "Zoom Control";
    r.lines = {"Use the left mouse button to select the lower left hand corner, hold the button down to the upper "
               "right hand corner and release."};
    r.buttons = {ui::DialogButton{ui::BUTTON_OK, "OK"}};
    return r;
}

// Waits for a message of one kind; false on a close request or when no such
// message comes within the selection's time-out.
bool wait_for(ui::Ui& ui, ui::MessageKind kind, ui::Message& got, const std::function<void(const ui::Message&)>& on_move) {
    const auto start = ui.now();
    while (ui.now() - start < SELECTION_TIMEOUT) {
        // Short waits let the loop look at the time-out again when nothing arrives. Messages of
        // other kinds are taken and dropped, and got is written only on success.
        const ui::Message msg = ui.wait_message(std::chrono::seconds(1));
        if (msg.kind == ui::MessageKind::close_request) return false;
        if (msg.kind == ui::MessageKind::mouse_move && on_move) on_move(msg);
        if (msg.kind == kind) {
            got = msg;
            return true;
        }
    }
    return false;
}

}  // namespace

// Fills the tables zoom_levees draws from, in map coordinates, for each cell and eight directions.
// It needs the cell outlines first; without a row for each cell it returns and leaves the tables
// as they were.
void levee_display_lines(Model& m) {
    DisplayState& d = m.display;
    const long n = m.grid.GRID_ELEMENT_COUNT;
    if (n <= 0 || d.DISPLAY_CELL_POLY_X.rows() < static_cast<std::size_t>(n)) return;
    d.LEVEE_DISPLAY_X.assign(static_cast<std::size_t>(n), 8, 3, 0.0f);
    d.LEVEE_DISPLAY_Y.assign(static_cast<std::size_t>(n), 8, 3, 0.0f);
    // Outline corners: 1 lower left, 2 upper left, 3 upper right, 4 lower right.
    static constexpr std::array<std::array<int, 2>, 4> sides = {{{2, 3}, {3, 4}, {4, 1}, {1, 2}}};  // N, E, S, W
    static constexpr std::array<int, 4> corner = {3, 4, 1, 2};  // NE, SE, SW, NW
    for (long i = 1; i <= n; ++i) {
        auto cx = [&](int k) { return d.DISPLAY_CELL_POLY_X(i, k); };
        auto cy = [&](int k) { return d.DISPLAY_CELL_POLY_Y(i, k); };
        auto put = [&](int dir, int p, float x, float y) {
            d.LEVEE_DISPLAY_X(i, dir, p) = x;
            d.LEVEE_DISPLAY_Y(i, dir, p) = y;
        };
        for (int s = 0; s < 4; ++s) {
            put(s + 1, 1, cx(sides[s][0]), cy(sides[s][0]));
            put(s + 1, 2, cx(sides[s][1]), cy(sides[s][1]));
        }
        for (int c = 0; c < 4; ++c) {
            // For c = 0 the sides are north and east. On a cell from 0, 0 to 1, 1 the line runs
            // from 0.5, 1 through the corner 1, 1 to 1, 0.5. The remainder brings the last corner,
            // north-west, back to the north side.
            const auto& a = sides[static_cast<std::size_t>(c)];          // the side before the corner
            const auto& b = sides[static_cast<std::size_t>((c + 1) % 4)];  // the side after it
            put(c + 5, 1, 0.5f * (cx(a[0]) + cx(a[1])), 0.5f * (cy(a[0]) + cy(a[1])));
            put(c + 5, 2, cx(corner[static_cast<std::size_t>(c)]), cy(corner[static_cast<std::size_t>(c)]));
            put(c + 5, 3, 0.5f * (cx(b[0]) + cx(b[1])), 0.5f * (cy(b[0]) + cy(b[1])));
        }
    }
}

void ZOOMCONT(Model& m, ui::Ui& ui) {
    DisplayState& d = m.display;
    DriverState& drv = m.driver;
    const bool nested = drv.DISPLAY_ZOOM_OPEN == 1;
    // Kept aside because the mouse positions overwrite the same fields, while a nested box,
    // perhaps after several tries, must still be converted with the parent's origin and factor.
    const float parent_x1 = d.DISPLAY_ZOOM_X1, parent_y1 = d.DISPLAY_ZOOM_Y1, parent_f = drv.DISPLAY_ZOOM_FACTOR;
    ui.show_dialog(zoom_hint());
    ui.set_cursor_shape(3);
    float dx = 0.0f, dy = 0.0f;
    for (;;) {
        ui::Message down, up;
        if (!wait_for(ui, ui::MessageKind::mouse_down, down, nullptr)) {
            ui.close_dialog(118);
            return;
        }
        d.DISPLAY_ZOOM_X1 = static_cast<float>(down.x);
        d.DISPLAY_ZOOM_Y1 = static_cast<float>(down.y);
        ui.close_dialog(118);
        ui.select_window(ui::WindowId::main);
        ui.enable_messages(ui::MessageKind::mouse_move, true);
        ui.enable_messages(ui::MessageKind::mouse_up, true);
        ui.set_line_type(1);
        ui.set_line_width(2);
        ui.set_fill_solid(false);
        ui.set_colour(BAND_COLOUR);
        // Taken before the band is drawn. Each mouse move restores it and draws a new rectangle,
        // so old bands do not pile up.
        const std::vector<std::uint8_t> picture = ui.snapshot();
        const bool released = wait_for(ui, ui::MessageKind::mouse_up, up, [&](const ui::Message& mv) {
            ui.select_window(ui::WindowId::main);
            ui.restore(picture);
            ui.rectangle(d.DISPLAY_ZOOM_X1, d.DISPLAY_ZOOM_Y1, mv.x, mv.y);
        });
        // This tidying comes before the test of released, so a selection given up half-way also
        // loses its band and stops the extra mouse messages.
        ui.enable_messages(ui::MessageKind::mouse_move, false);
        ui.enable_messages(ui::MessageKind::mouse_up, false);
        ui.restore(picture);
        ui.set_line_type(0);
        ui.set_fill_solid(true);
        if (!released) return;
        d.DISPLAY_ZOOM_X2 = static_cast<float>(up.x);
        d.DISPLAY_ZOOM_Y2 = static_cast<float>(up.y);
        // In an open zoom view the positions are zoom units and are brought back to the map: with
        // the parent's corner at 200 and its factor at 10, a position of 300 becomes 230.
        if (nested && parent_f > 0.0f) {
            d.DISPLAY_ZOOM_X1 = parent_x1 + d.DISPLAY_ZOOM_X1 / parent_f;
            d.DISPLAY_ZOOM_Y1 = parent_y1 + d.DISPLAY_ZOOM_Y1 / parent_f;
            d.DISPLAY_ZOOM_X2 = parent_x1 + d.DISPLAY_ZOOM_X2 / parent_f;
            d.DISPLAY_ZOOM_Y2 = parent_y1 + d.DISPLAY_ZOOM_Y2 / parent_f;
        }
        dx = d.DISPLAY_ZOOM_X2 - d.DISPLAY_ZOOM_X1;
        dy = d.DISPLAY_ZOOM_Y2 - d.DISPLAY_ZOOM_Y1;
        // A click, or a drag to the left or downwards, on the map; a nested box
        // of no width or height (no magnification can be formed from it).
        if ((!nested && (dx < 1.0f || dy < 1.0f)) || (nested && (dx == 0.0f || dy == 0.0f) && dx >= 0.0f && dy >= 0.0f)) {
            d.DISPLAY_ZOOM_X2 = d.DISPLAY_ZOOM_X1 + CLICK_BOX;
            d.DISPLAY_ZOOM_Y2 = d.DISPLAY_ZOOM_Y1 + CLICK_BOX;
            dx = dy = CLICK_BOX;
        }
        // On the map both sides are at least 1 here, so the first pass ends the loop. Only a
        // nested drag to the left or downwards reaches the dialog and another try.
        if (dx >= 0.0f && dy >= 0.0f) break;
        ui.show_dialog(zoom_control());
        ui.close_dialog(117);
    }
    // Both sides are above zero here. The larger one fills SPAN: a box of 50 by 20 gives a factor
    // of 21.2 and is drawn 1060 by 424 units.
    drv.DISPLAY_ZOOM_FACTOR = SPAN / (dy > dx ? dy : dx);
    d.DISPLAY_ZOOM_HALF_CELL = d.DISPLAY_CELL_HALF_X * drv.DISPLAY_ZOOM_FACTOR;
    ZOOMIT(m, ui);
}

void ZOOMIT(Model& m, ui::Ui& ui) { ZOOMIT(m, ui, display_view(m)); }

void ZOOMIT(Model& m, ui::Ui& ui, const DisplayView& v) {
    DisplayState& d = m.display;
    DriverState& drv = m.driver;
    ui.select_window(ui::WindowId::main);
    ui.set_colour(ZOOM_TEXT_COLOUR);
    ui.set_justify(ui::Justify::left);
    ui.set_char_size(0.72, 0.72);
    ui.text(800.0, 760.0, "Zoom View Numbers:");
    ui.set_char_size(0.65, 0.65);
    ui.text(800.0, 725.0, "Grid Element");
    ui.text(800.0, 700.0, "Depth and WS Elev");
    ui.set_units(0.0, 0.0, 1000.0, 1000.0);
    present(m, ui, ui::WindowId::main);
    if (!ui.window_open(ui::WindowId::zoom)) {
        const ui::ScreenSize screen = ui.screen_size();
        // Set only when the window is opened; later redraws reuse it for the vector scale.
        d.DISPLAY_SCREEN_ASPECT = screen.height > 0 ? static_cast<float>(screen.width) / screen.height : 1.0f;
        const ui::ScreenSize size = zoom_window_size(screen);
        ui.open_window(ui::WindowId::zoom, size.width, size.height, "ZOOM VIEW");
    }
    ui.select_window(ui::WindowId::zoom);
    ui.set_units(0.0, 0.0, 1000.0, 1000.0);
    ui.set_justify(ui::Justify::left);
    d.DISPLAY_CELL_SIDE = cell_side(m);
    const long n = m.grid.GRID_ELEMENT_COUNT;
    // The drawing below indexes these arrays from 1 to n, so a size that differs from the grid
    // ends the call first, with DISPLAY_ZOOM_OPEN unchanged and no zoom picture written.
    if (d.DISPLAY_DEPTH.size() != static_cast<std::size_t>(n) || d.DISPLAY_ZOOM_X.size() != static_cast<std::size_t>(n) ||
        d.DISPLAY_VEC_DX.size() != static_cast<std::size_t>(n) || d.DISPLAY_ZOOM_WSE.size() != static_cast<std::size_t>(n) ||
        d.DISPLAY_CELL_X.size() != static_cast<std::size_t>(n) || d.DISPLAY_CELL_Y.size() != static_cast<std::size_t>(n))
        return;
    const ZoomBox b = box_of(d, drv.DISPLAY_ZOOM_FACTOR);
    // The map's maximum selects the band scale, so that zoom and map agree.
    const int scale = band_scale(d.DISPLAY_DEPTH_MAX);
    for (long i = 1; i <= n; ++i)
        if (b.inside(d.DISPLAY_CELL_X(i), d.DISPLAY_CELL_Y(i))) zoom_cell(m, ui, v, b, i, scale);
    zoom_levees(m, ui, v, b);
    zoom_channels(m, ui, v, b);
    zoom_vectors(m, ui, b);
    // From now on ZOOMCONT takes a new selection as nested and converts it from zoom units.
    drv.DISPLAY_ZOOM_OPEN = 1;
    present(m, ui, ui::WindowId::zoom);
}

// The flag is cleared even if the window was already closed, so that the next selection is read in
// map coordinates again.
void close_zoom_window(Model& m, ui::Ui& ui) {
    if (ui.window_open(ui::WindowId::zoom)) ui.close_window(ui::WindowId::zoom);
    m.driver.DISPLAY_ZOOM_OPEN = 0;
}

}  // namespace rivula::display
