// Run-time display: the main window with its start banner, the depth map with
// legend and side panel, the zoom view, the inflow hydrograph and rainfall
// plot, and the text panel of display mode 0.
//
// Every window is a canvas of the Ui (platform/ui); after each top-level
// drawing call the window's picture is presented: the terminal run writes it
// as "DISPLAY_MAIN.png", "DISPLAY_ZOOM.png" or "DISPLAY_HYDROGRAPH.png" in the
// project folder. All drawing runs on the main thread between two time steps;
// only the display depth of the cells is a parallel loop.
#pragma once

#include <string>

#include "display/display_view.h"
#include "platform/ui/ui.h"

namespace rivula {
struct Model;
}

namespace rivula::display {

// Window sizes on the nominal screen, in pixels.
ui::ScreenSize main_window_size(ui::ScreenSize screen);
ui::ScreenSize zoom_window_size(ui::ScreenSize screen);
ui::ScreenSize plot_window_size(ui::ScreenSize screen);

// The picture file of a window in the project folder.
std::string picture_path(const Model& m, ui::WindowId window);
// Presents a window's picture; a picture that cannot be written gives one
// warning in "ERROR.CHK" for the run, and the run goes on.
void present(Model& m, ui::Ui& ui, ui::WindowId window);

// ---- main window
void WINDOW(Model& m, ui::Ui& ui);

// ---- depth map (display mode 2, and the map of maxima at the end)
void DEPPLT(Model& m, ui::Ui& ui);
void DEPPLT(Model& m, ui::Ui& ui, const DisplayView& v);
void LEGEND(Model& m, ui::Ui& ui);
void DEPTH_LABELS(const Model& m, ui::Ui& ui);
void LEGEND_BOXES(const Model& m, ui::Ui& ui);
// The display depth of every cell (parallel loop).
void display_depths(Model& m, const DisplayView& v);
// Screen length of one cell side, from the outline of cell min(8, N).
float cell_side(const Model& m);

// ---- zoom
void ZOOMCONT(Model& m, ui::Ui& ui);
void ZOOMIT(Model& m, ui::Ui& ui);
void ZOOMIT(Model& m, ui::Ui& ui, const DisplayView& v);
// Closes the zoom window (menu "Close Zoom Window", run end).
void close_zoom_window(Model& m, ui::Ui& ui);
// Fills LEVEE_DISPLAY_X, LEVEE_DISPLAY_Y from the cell outlines.
void levee_display_lines(Model& m);

// ---- inflow hydrograph and rainfall plot
void WINHYD(Model& m, ui::Ui& ui);
// Records a plot point; `depth_map` selects the depth-map variant of the condition.
void record_plot_point(Model& m, bool depth_map);
void draw_plot(Model& m, ui::Ui& ui);
void HYDPLOT(Model& m, ui::Ui& ui);
void close_hydrograph_window(ui::Ui& ui);

// ---- text panel (display mode 0)
// The heading lines; with `with_row`, the current row at the top.
void text_panel_heading(Model& m, ui::Ui& ui, bool with_row);
// One row at height y, then the picture.
void text_panel_row(Model& m, ui::Ui& ui, float y, double mean_step);
// The panel emptied (a full panel).
void text_panel_clear(Model& m, ui::Ui& ui);

}  // namespace rivula::display
