// The depth map: cells coloured by depth class, velocity vectors, channel
// bank lines, the side panel and the depth legend.
#include <algorithm>
#include <array>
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

constexpr int TEXT_COLOUR = 160;
constexpr int FRAME_COLOUR = 214;
constexpr int CURRENT_COLOUR = 110;
constexpr int VOLUME_COLOUR = 47;
constexpr int CHANNEL_COLOUR = 144;
constexpr long VECTOR_CELL_LIMIT = 200000;  // no vectors on grids this large
// Four corners, with the first repeated to close the outline.
constexpr int POLY_POINTS = 5;


void size_tables(Model& m) {
    DisplayState& d = m.display;
    // A negative count is raised to 0 first, since the cast to an unsigned size would turn it into
    // a huge one.
    const auto n = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    // A table is refilled only when its size differs from the cell count, so the values of the
    // last drawing survive a redraw.
    if (d.DISPLAY_DEPTH.size() != n) d.DISPLAY_DEPTH.assign(n, 0.0);
    if (d.DISPLAY_CELL_COLOUR.size() != n) d.DISPLAY_CELL_COLOUR.assign(n, 0);
    for (Table<float>* t : {&d.DISPLAY_VEC_DX, &d.DISPLAY_VEC_DY, &d.DISPLAY_VEC_TIP_X, &d.DISPLAY_VEC_TIP_Y,
                            &d.DISPLAY_ZOOM_X, &d.DISPLAY_ZOOM_Y, &d.DISPLAY_ZOOM_WSE})
        if (t->size() != n) t->assign(n, 0.0f);
}

// The outline of a cell as drawn (DISPLAY_POLY_NPTS points).
void outline(const DisplayState& d, long i, std::array<double, POLY_POINTS>& x, std::array<double, POLY_POINTS>& y) {
    for (int k = 1; k <= POLY_POINTS; ++k) {
        // The tables count from 1 and the arrays from 0. Without a stored outline all points
        // become 0, which collapses the polygon to a single point.
        const bool held = d.DISPLAY_CELL_POLY_X.rows() >= static_cast<std::size_t>(i) && d.DISPLAY_CELL_POLY_X.cols() >= 5;
        x[static_cast<std::size_t>(k - 1)] = held ? d.DISPLAY_CELL_POLY_X(i, k) : 0.0;
        y[static_cast<std::size_t>(k - 1)] = held ? d.DISPLAY_CELL_POLY_Y(i, k) : 0.0;
    }
}

template <class T>
T largest(const Table<T>& t) {
    // The search starts at zero, so an empty table or one with only negative values gives 0.
    T v = T{};
    for (const T& x : t) v = std::max(v, x);
    return v;
}

void panel_texts(const Model& m, ui::Ui& ui) {
    // The layouts are static, so they are built on the first call and reused by later drawings.
    static const Layout f8_2("(F8.2)"), f7_4("(1X F7.4)"), f6_2("(2X F6.2)"), f14_6("(F14.6)"), f9_6("(F9.6)");
    const bool metric = m.units.metric();
    const DriverState& d = m.driver;
    ui.set_char_size(0.5, 0.5);
    ui.set_colour(TEXT_COLOUR);
    ui.text(800.0, 987.0, metric ? "Node Spacing (m):" : "Node Spacing (ft):");
    ui.text(935.0, 987.0, number_text(f8_2, m.grid.CELL_SIZE));
    ui.text(800.0, 967.0, "Simulation Time:");
    ui.text(935.0, 967.0, number_text(f8_2, m.clock.TIME));
    ui.set_colour(CURRENT_COLOUR);
    ui.text(800.0, 947.0, "Current");
    ui.set_colour(TEXT_COLOUR);
    ui.text(840.0, 947.0, "/Ave Timestep:");
    ui.set_colour(CURRENT_COLOUR);
    ui.text(928.0, 947.0, number_text(f7_4, m.clock.DT));
    ui.set_colour(TEXT_COLOUR);
    ui.text(968.0, 947.0, number_text(f6_2, d.DT_AVERAGE));
    ui.text(830.0, 928.0, "Volume Conservation");
    ui.text(815.0, 910.0, metric ? "  cu meters" : "   acre-ft");
    ui.text(915.0, 910.0, "% of inflow");
    ui.set_colour(VOLUME_COLOUR);
    ui.text(std::fabs(d.VOLUME_ERROR) < 100.0 ? 805.0 : 810.0, 890.0, number_text(f14_6, d.VOLUME_ERROR));
    ui.text(920.0, 890.0, number_text(f9_6, d.VOLUME_ERROR_PERCENT));
}

// Line from the centre of a cell to the tip of its vector.
void vector_of(Model& m, ui::Ui& ui, long i) {
    DisplayState& d = m.display;
    const int mode = m.driver.DISPLAY_MAX_MODE;
    // The longest vector spans five cell sides. With a side of 10 and a largest velocity of 4 the
    // scale is 12.5, so a component of 2 is drawn 25 long. DISPLAY_VEL_MAX is the divisor, and
    // DEPPLT tests it before calling here.
    const double scale = 5.0 * static_cast<double>(d.DISPLAY_CELL_SIDE) / static_cast<double>(d.DISPLAY_VEL_MAX);
    // Mode 0 draws the present velocities and mode 1 the recorded maxima. In another mode the
    // components already in the tables are drawn again.
    if (mode == 0) {
        d.DISPLAY_VEC_DX(i) = static_cast<float>(at(&m.floodplain.OVR_RESOLVED_VX, i) * scale);
        d.DISPLAY_VEC_DY(i) = static_cast<float>(at(&m.floodplain.OVR_RESOLVED_VY, i) * scale);
    } else if (mode == 1) {
        d.DISPLAY_VEC_DX(i) = static_cast<float>(at(&m.output.MAX_RESOLVED_VX, i) * scale);
        d.DISPLAY_VEC_DY(i) = static_cast<float>(at(&m.output.MAX_RESOLVED_VY, i) * scale);
    }
    d.DISPLAY_VEC_TIP_X(i) = d.DISPLAY_CELL_X(i) + d.DISPLAY_VEC_DX(i);
    d.DISPLAY_VEC_TIP_Y(i) = d.DISPLAY_CELL_Y(i) + d.DISPLAY_VEC_DY(i);
    ui.set_colour(ui::COLOUR_BLACK);
    ui.set_line_width(1);
    ui.line(d.DISPLAY_CELL_X(i), d.DISPLAY_CELL_Y(i), d.DISPLAY_VEC_TIP_X(i), d.DISPLAY_VEC_TIP_Y(i));
}

// One polyline through the channel elements of each segment: through the
// left-bank cells, or the right-bank cells where `right_bank` is set.
void channel_line(const Model& m, ui::Ui& ui, const DisplayView& v, bool right_bank) {
    const DisplayState& d = m.display;
    // The index k runs on through all segments, because their elements are stored one segment
    // after another: with counts 3 and 2, the second segment reads elements 4 and 5. It advances
    // in the loop header, so a skipped cell does not shift the elements after it.
    long k = 1;
    for (long s = 1; s <= v.ICHNSEG; ++s) {
        const int count = at(v.CHAN_SEG_ELEMENT_COUNT, s);
        for (int e = 1; e <= count; ++e, ++k) {
            int cell = at(v.CHAN_GRID_ELEMENT, k);
            // An element without a right-bank cell falls back to its left-bank cell. The same
            // happens for every element when the view has no right-bank table, and both lines then
            // coincide.
            if (right_bank && at(v.CHAN_RIGHT_BANK_CELL, k) > 0) cell = at(v.CHAN_RIGHT_BANK_CELL, k);
            if (!d.DISPLAY_CELL_X.holds(cell)) continue;
            if (e == 1) {
                ui.move_to(d.DISPLAY_CELL_X(cell), d.DISPLAY_CELL_Y(cell));
            } else {
                ui.line_to(d.DISPLAY_CELL_X(cell), d.DISPLAY_CELL_Y(cell));
            }
        }
    }
}

}  // namespace

float cell_side(const Model& m) {
    const DisplayState& d = m.display;
    const long n = m.grid.GRID_ELEMENT_COUNT;
    // Grids of fewer than 8 cells use their last cell; an empty grid or missing outlines give 0.
    const long e = std::min(8L, n);
    if (e < 1 || d.DISPLAY_CELL_POLY_Y.rows() < static_cast<std::size_t>(e)) return 0.0f;
    const float dy = d.DISPLAY_CELL_POLY_Y(e, 2) - d.DISPLAY_CELL_POLY_Y(e, 1);
    // A first edge with almost no rise is taken to run across the screen, so its length is read
    // from x instead.
    if (dy >= 0.01f) return dy;
    return d.DISPLAY_CELL_POLY_X(e, 2) - d.DISPLAY_CELL_POLY_X(e, 1);
}

void display_depths(Model& m, const DisplayView& v) {
    const long n = m.grid.GRID_ELEMENT_COUNT;
    Table<double>& out = m.display.DISPLAY_DEPTH;
    const Table<double>& ovr = m.floodplain.OVR_DEPTH;
#pragma omp parallel for schedule(static)
    // Each pass writes only its own entry of the output and otherwise just reads, so the cells can
    // be shared among threads. The output must already have one entry per cell, which size_tables
    // provides in DEPPLT.
    for (long i = 1; i <= n; ++i) {
        double z = 0.0;
        if (v.MULTCHN_SWITCH == 0) {
            z = at(&ovr, i);
        } else if (v.MULTCHN_SWITCH == 1) {
            const int flag = at(v.MULTCHN_FLAG, i);
            // Flag 0 shows the floodplain depth, a positive flag the multiple-channel depth, and a
            // negative flag 0.
            z = flag == 0 ? at(&ovr, i) : flag > 0 ? at(v.MULTCHN_DEPTH, i) : 0.0;
        }
        if (v.CHAN_ELEMENT_COUNT > 0) {
            const int b = at(v.CHAN_LEFT_BANK_OF_CELL, i);
            // The lookup goes from the cell to its left-bank cell, then to the channel element,
            // then to the depth. The channel depth replaces the value found so far, even when it
            // is smaller.
            if (b > 0) z = at(v.CHAN_DEPTH, at(v.CHAN_ELEMENT_OF_CELL, b));
        }
        const int s = v.STREET_SWITCH == 1 ? at(v.STR_ELEMENT_OF_CELL, i) : 0;
        // A street only raises the value: a street depth of 0.9 over 0.4 shows 0.9, while 0.2 over
        // 0.4 leaves 0.4.
        out(i) = s > 0 ? std::max(at(v.STR_DEPTH, s), z) : z;
    }
}

void LEGEND(Model& m, ui::Ui& ui) {
    ui.set_line_width(1);
    ui.set_colour(FRAME_COLOUR);
    // The coordinates here, in the panel texts and in the legend all count in a space of 1000 by
    // 1000. The map frame takes the left 800, and the panel the rest.
    ui.set_units(0.0, 0.0, 1000.0, 1000.0);
    for (const double g : {4.0, 8.0}) {
        ui.move_to(g, g);
        ui.line_to(g, 1000.0 - g);
        ui.line_to(800.0 - g, 1000.0 - g);
        ui.line_to(800.0 - g, g);
        ui.line_to(g, g);
    }
    ui.set_line_width(2);
    ui.set_colour(TEXT_COLOUR);
    ui.set_justify(ui::Justify::left);
    ui.set_char_size(0.92, 0.92);
    // The map of maxima needs only its title, so it returns before the run-time texts and the
    // plot.
    if (m.driver.DISPLAY_MAX_MODE == 1) {
        ui.text(800.0, 980.0, "Maximum");
        ui.text(800.0, 950.0, "Flow Depths");
        return;
    }
    panel_texts(m, ui);
    const bool plotted = (m.inflow.INFLOW_NODE_COUNT > 0 || m.control.IRAIN == 1) && m.rain.RAINCELL_SWITCH != 1;
    if (plotted) {
        draw_plot(m, ui);
        // draw_plot may leave the hydrograph window selected, and the labels and cells drawn after
        // this call belong in the main window.
        ui.select_window(ui::WindowId::main);
    }
}

namespace {

// The highest class whose text the legend shows (0 when only the dry class).
int highest_class(const DisplayState& d) {
    const int scale = band_scale(d.DISPLAY_DEPTH_MAX);
    int top = 0;
    // The loop runs on after a miss, because class 1 starts at the largest tolerance and not at a
    // band bound. With a tolerance of 0.6 and a largest depth of 0.55, class 1 fails but class 2
    // (from 0.5) is still found.
    for (int k = 1; k < DEPTH_CLASS_COUNT; ++k) {
        const double lower = k == 1 ? static_cast<double>(d.DISPLAY_TOL_MAX) : class_lower(scale, k);
        if (static_cast<double>(d.DISPLAY_DEPTH_MAX) > lower) top = k;
    }
    return top;
}

}  // namespace

void DEPTH_LABELS(const Model& m, ui::Ui& ui) {
    const DisplayState& d = m.display;
    const int scale = band_scale(d.DISPLAY_DEPTH_MAX);
    const int top = highest_class(d);
    ui.set_colour(TEXT_COLOUR);
    ui.set_char_size(0.55, 0.55);
    // Rows go upwards from class 0 in steps of 20, the spacing LEGEND_BOXES also uses. Both take
    // their last row from highest_class, so each text has its box.
    for (int k = 0; k <= top; ++k) ui.text(820.0, 15.0 + 20.0 * k, class_label(scale, k));
    if (top == 0) return;
    ui.set_char_size(0.7, 0.7);
    // The heading stands 25 above the top row: with top class 8 the row is at 175 and the heading
    // at 200.
    ui.text(835.0, 40.0 + 20.0 * top, "Depth Legend");
}

void LEGEND_BOXES(const Model& m, ui::Ui& ui) {
    const int top = highest_class(m.display);
    ui.set_fill_solid(true);
    for (int k = 0; k <= top; ++k) {
        const double y = 20.0 * k;
        const std::array<double, POLY_POINTS> x = {945.0, 945.0, 965.0, 965.0, 945.0};
        const std::array<double, POLY_POINTS> yy = {10.0 + y, 15.0 + y, 15.0 + y, 10.0 + y, 10.0 + y};
        ui.set_colour(class_colour(k));
        ui.polygon(x, yy);
    }
}

void DEPPLT(Model& m, ui::Ui& ui) { DEPPLT(m, ui, display_view(m)); }

void DEPPLT(Model& m, ui::Ui& ui, const DisplayView& v) {
    DisplayState& d = m.display;
    DriverState& drv = m.driver;
    // The tables must have their size before display_depths and the cell loop write to them by
    // index.
    size_tables(m);
    // 1. The plot point of this drawing.
    record_plot_point(m, true);
    // 2. Side panel.
    ui.select_window(ui::WindowId::main);
    // Only the right fifth of the window, the side panel, is cleared. The full area is set again
    // before LEGEND draws the frame.
    ui.set_area(0.8, 0.0, 1.0, 1.0);
    ui.clear_area();
    ui.set_area(0.0, 0.0, 1.0, 1.0);
    LEGEND(m, ui);
    // 3. The map of maxima goes without the plot.
    if (drv.DISPLAY_MAX_MODE == 1) close_hydrograph_window(ui);
    // 4-5.
    ui.select_window(ui::WindowId::main);
    ui.set_colour(TEXT_COLOUR);
    d.DISPLAY_VEL_MAX = static_cast<float>(largest(m.output.MAX_RESOLVED_VEL));
    d.DISPLAY_CELL_SIDE = cell_side(m);
    // 6-7.
    display_depths(m, v);
    // The largest depth can be taken only after display_depths has run, and must be known before
    // the labels and boxes, which derive their scale and top class from it.
    d.DISPLAY_DEPTH_MAX = static_cast<float>(largest(d.DISPLAY_DEPTH));
    d.DISPLAY_TOL_MAX = static_cast<float>(largest(m.floodplain.CELL_TOL));
    // 8.
    ui.set_char_size(0.55, 0.55);
    DEPTH_LABELS(m, ui);
    LEGEND_BOXES(m, ui);
    // 9. Cells and vectors.
    // A grid without its screen positions draws no cells.
    const long n = d.DISPLAY_CELL_X.size() >= static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT) &&
                           d.DISPLAY_CELL_Y.size() >= static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT)
                       ? m.grid.GRID_ELEMENT_COUNT
                       : 0;
    // This is the scale the legend was drawn with, so cell colours and legend bounds match.
    const int scale = band_scale(d.DISPLAY_DEPTH_MAX);
    // Vectors are left out on very large grids and while the largest velocity is too small to
    // scale by.
    const bool vectors = n < VECTOR_CELL_LIMIT && d.DISPLAY_VEL_MAX > 2.0f * drv.HYDRAULIC_DEPTH_MIN;
    std::array<double, POLY_POINTS> px{}, py{};
    for (long i = 1; i <= n; ++i) {
        const double depth = d.DISPLAY_DEPTH(i);
        const double tol = at(&m.floodplain.CELL_TOL, i);
        const int colour = depth_colour(depth, tol, scale);
        d.DISPLAY_CELL_COLOUR(i) = colour;
        ui.set_colour(colour);
        ui.set_fill_solid(true);
        outline(d, i, px, py);
        ui.polygon(px, py);
        // The vector follows its own cell's polygon, but cells drawn later may still paint over
        // its tip. Dry cells get none.
        if (vectors && depth > tol) vector_of(m, ui, i);
    }
    // 10. Channel bank lines.
    if (v.CHAN_ELEMENT_COUNT > 0) {
        ui.set_line_width(2);
        ui.set_colour(CHANNEL_COLOUR);
        channel_line(m, ui, v, false);
        channel_line(m, ui, v, true);
        ui.set_line_width(1);
    }
    // 11.
    drv.DISPLAY_AXES_DONE = 1;
    ui.set_menu_item_enabled(ui::MENU_PAUSE, true);
    ui.set_menu_item_enabled(ui::MENU_EXIT, true);
    present(m, ui, ui::WindowId::main);
}

}  // namespace rivula::display
