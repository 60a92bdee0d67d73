// A hand-made grid on the main window for the display tests.
//
// The scripted screen is 1150 x 1150 pixels, so the main window is 1000 x 1000
// pixels and one screen unit is one pixel: the point (x, y) in units lies in
// pixel column floor(x) and row floor(1000 - y).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::display::testing {

struct MapGrid {
    Model m;
    ui::ScriptedUi ui;
    int nx = 0, ny = 0;

    // nx x ny cells of `unit` screen units, the lower left corner at (x0, y0),
    // numbered row by row from the bottom left.
    MapGrid(int nx_, int ny_, double unit = 100.0, double x0 = 100.0, double y0 = 100.0) : nx(nx_), ny(ny_) {
        ui.set_screen_size({1150, 1150});
        m.control.LGPLOT = 2;
        const long n = static_cast<long>(nx) * ny;
        const auto sn = static_cast<std::size_t>(n);
        m.grid.GRID_ELEMENT_COUNT = static_cast<int>(n);
        m.grid.CELL_SIZE = 10.0f;
        m.grid.CELL_ELEV.assign(sn, 100.0);
        m.floodplain.OVR_DEPTH.assign(sn, 0.0);
        m.floodplain.CELL_TOL.assign(sn, 0.1);
        m.floodplain.OVR_RESOLVED_VX.assign(sn, 0.0);
        m.floodplain.OVR_RESOLVED_VY.assign(sn, 0.0);
        m.output.MAX_RESOLVED_VEL.assign(sn, 0.0);
        m.output.MAX_RESOLVED_VX.assign(sn, 0.0);
        m.output.MAX_RESOLVED_VY.assign(sn, 0.0);
        DisplayState& d = m.display;
        d.DISPLAY_CELL_X.assign(sn, 0.0f);
        d.DISPLAY_CELL_Y.assign(sn, 0.0f);
        d.DISPLAY_CELL_POLY_X.assign(sn, 5, 0.0f);
        d.DISPLAY_CELL_POLY_Y.assign(sn, 5, 0.0f);
        for (auto* t : {&d.DISPLAY_VEC_DX, &d.DISPLAY_VEC_DY, &d.DISPLAY_VEC_TIP_X, &d.DISPLAY_VEC_TIP_Y, &d.DISPLAY_ZOOM_X,
                        &d.DISPLAY_ZOOM_Y, &d.DISPLAY_ZOOM_WSE})
            t->assign(sn, 0.0f);
        d.DISPLAY_DEPTH.assign(sn, 0.0);
        d.DISPLAY_CELL_COLOUR.assign(sn, 0);
        d.DISPLAY_CELL_HALF_X = static_cast<float>(unit / 2.0);
        d.DISPLAY_MIN_CELL_DX = static_cast<float>(unit);
        for (long i = 1; i <= n; ++i) {
            const long r = (i - 1) / nx, c = (i - 1) % nx;
            const double l = x0 + c * unit, b = y0 + r * unit;
            d.DISPLAY_CELL_X(i) = static_cast<float>(l + unit / 2.0);
            d.DISPLAY_CELL_Y(i) = static_cast<float>(b + unit / 2.0);
            const double xs[5] = {l, l, l + unit, l + unit, l};
            const double ys[5] = {b, b + unit, b + unit, b, b};
            for (int k = 1; k <= 5; ++k) {
                d.DISPLAY_CELL_POLY_X(i, k) = static_cast<float>(xs[k - 1]);
                d.DISPLAY_CELL_POLY_Y(i, k) = static_cast<float>(ys[k - 1]);
            }
        }
        ui.open_window(ui::WindowId::main, 1000, 1000, "FLOW DEPTH");
        ui.clear_draw_calls();
    }

    // Drawing calls of one kind on one window.
    std::vector<ui::DrawCall> calls(const std::string& op, ui::WindowId w = ui::WindowId::main) const {
        std::vector<ui::DrawCall> out;
        for (const auto& c : ui.draw_calls())
            if (c.op == op && c.window == w) out.push_back(c);
        return out;
    }
    // True when `text` was drawn at (x, y) on the window.
    bool drew_text(const std::string& text, double x, double y, ui::WindowId w = ui::WindowId::main) const {
        for (const auto& c : calls("text", w))
            if (c.text == text && c.args[0] == x && c.args[1] == y) return true;
        return false;
    }
    bool drew_text(const std::string& text, ui::WindowId w = ui::WindowId::main) const {
        for (const auto& c : calls("text", w))
            if (c.text == text) return true;
        return false;
    }
    int main_pixel(double x, double y) const {
        return ui.canvas(ui::WindowId::main)->pixel(static_cast<int>(x), static_cast<int>(1000.0 - y));
    }
};

}  // namespace rivula::display::testing
