// Depth map of 199,999 cells with velocity vectors, drawn and written as a
// PNG, on the terminal run's Ui: wall time of the drawing and of the picture.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "display/display.h"
#include "model/model.h"
#include "platform/ui/headless_ui.h"

int main() {
    using Clock = std::chrono::steady_clock;
    rivula::Model m;
    // One cell short of the full 500 x 400, so the last row has 499 cells.
    const long nx = 500, ny = 400, n = nx * ny - 1;
    const auto sn = static_cast<std::size_t>(n);
    m.control.LGPLOT = 2;
    m.grid.GRID_ELEMENT_COUNT = static_cast<int>(n);
    m.grid.CELL_SIZE = 10.0f;
    // The temporary folder is the model's file folder; the picture is removed from there at the
    // end.
    m.files = rivula::records::UnitTable(std::filesystem::temp_directory_path());
    m.floodplain.OVR_DEPTH.assign(sn, 0.0);
    m.floodplain.CELL_TOL.assign(sn, 0.1);
    m.floodplain.OVR_RESOLVED_VX.assign(sn, 1.0);
    m.floodplain.OVR_RESOLVED_VY.assign(sn, 0.5);
    m.output.MAX_RESOLVED_VEL.assign(sn, 2.0);
    m.grid.CELL_ELEV.assign(sn, 0.0);
    rivula::DisplayState& d = m.display;
    d.DISPLAY_CELL_X.assign(sn);
    d.DISPLAY_CELL_Y.assign(sn);
    d.DISPLAY_CELL_POLY_X.assign(sn, 5);
    d.DISPLAY_CELL_POLY_Y.assign(sn, 5);
    // Square cells of 700 / 500 = 1.4, so the map covers 700 by 560 from the corner (33, 36).
    const float w = 700.0f / nx, h = w;
    for (long i = 1; i <= n; ++i) {
        // The integer division gives the row and the remainder the column: cell 501 starts row 1,
        // with its centre at (33.7, 38.1).
        const float x = 33.0f + ((i - 1) % nx + 0.5f) * w, y = 36.0f + ((i - 1) / nx + 0.5f) * h;
        d.DISPLAY_CELL_X(i) = x;
        d.DISPLAY_CELL_Y(i) = y;
        // Five points close the outline: the last repeats the first.
        const float px[5] = {x - w / 2, x - w / 2, x + w / 2, x + w / 2, x - w / 2};
        const float py[5] = {y - h / 2, y + h / 2, y + h / 2, y - h / 2, y - h / 2};
        for (int k = 1; k <= 5; ++k) {
            d.DISPLAY_CELL_POLY_X(i, k) = px[k - 1];
            d.DISPLAY_CELL_POLY_Y(i, k) = py[k - 1];
        }
        // As 7 and 200 share no factor, the depths take all 200 values from 0 to 9.95, on both
        // sides of the 0.1 tolerance; cell 29 gets 0.15.
        m.floodplain.OVR_DEPTH(i) = 0.05 * static_cast<double>((i * 7) % 200);
    }
    // Takes the Ui's text away from the terminal; declared first so that it outlives the Ui.
    std::ostringstream quiet;
    rivula::ui::HeadlessUi ui(quiet, quiet);
    const auto size = rivula::display::main_window_size(ui.screen_size());
    ui.open_window(rivula::ui::WindowId::main, size.width, size.height, "FLOW DEPTH");
    // The window is already open, so only DEPPLT is timed.
    const auto t0 = Clock::now();
    rivula::display::DEPPLT(m, ui);
    const auto t1 = Clock::now();
    std::printf("depth map of %ld cells with vectors and picture: %.3f s\n", n,
                std::chrono::duration<double>(t1 - t0).count());
    std::filesystem::remove(std::filesystem::temp_directory_path() / "DISPLAY_MAIN.png");
    return 0;
}
