// The main window with its start-up banner, window sizes and the pictures.
#include <chrono>

#include "display/display.h"
#include "model/model.h"

namespace rivula::display {

namespace {

// Sizes and opens the main window, and gives the display its common last step, present, which
// writes a window's picture into the project folder. WINDOW has to open the main window before the
// text panel can draw, since the panel's functions return at once while it is closed. The start-up
// banner takes the same way out through present.
constexpr int BUILD_COLOUR = 239;
constexpr int BANNER_COLOUR = 127;

}  // namespace

// Fractions are cut off: a screen of 1920 by 1080 gives 1669 by 939.
ui::ScreenSize main_window_size(ui::ScreenSize s) {
    return {static_cast<int>(s.width / 1.15), static_cast<int>(s.height / 1.15)};
}

// The width comes to the screen's height, and a screen height of 0 falls back to a ratio of 1. For
// 1920 by 1080 the ratio is 1.78, which gives about 1080 by 759.
ui::ScreenSize zoom_window_size(ui::ScreenSize s) {
    const double a = s.height > 0 ? static_cast<double>(s.width) / s.height : 1.0;
    return {static_cast<int>(s.width / a), static_cast<int>(s.height / (0.8 * a))};
}

ui::ScreenSize plot_window_size(ui::ScreenSize s) {
    return {static_cast<int>(0.25 * s.width), static_cast<int>(s.height / 3.0)};
}

std::string picture_path(const Model& m, ui::WindowId window) {
    const char* name = window == ui::WindowId::zoom         ? "DISPLAY_ZOOM.png"
                       : window == ui::WindowId::hydrograph ? "DISPLAY_HYDROGRAPH.png"
                                                            : "DISPLAY_MAIN.png";
    return (m.files.project_dir() / name).string();
}

void present(Model& m, ui::Ui& ui, ui::WindowId window) {
    if (!ui.window_open(window)) return;
    const std::string path = picture_path(m, window);
    if (ui.present(window, path) || m.display.DISPLAY_PICTURE_WARNED == 1) return;
    // Set before the check file is tested, so the first failed write uses up the warning even if
    // that file is not open. Later failures return on the line above while the flag stays 1.
    m.display.DISPLAY_PICTURE_WARNED = 1;
    if (!m.input.check.is_open()) return;
    static const records::Layout layout(
        R"~(( " WARNING: THE RUN-TIME DISPLAY PICTURE " A " CANNOT BE WRITTEN; THE RUN GOES ON WITHOUT IT." ))~");
    m.input.check.write(layout, {records::Value(std::string_view(path))});
}

void WINDOW(Model& m, ui::Ui& ui) {
    const ui::ScreenSize screen = ui.screen_size();
    m.display.DISPLAY_DIR_NAME = ui.current_dir();
    const int mode = m.control.LGPLOT;
    // Other modes open no window, but DISPLAY_DIR_NAME has been filled by then.
    if (mode != 0 && mode != 2) return;
    const ui::ScreenSize size = main_window_size(screen);
    ui.open_window(ui::WindowId::main, size.width, size.height, mode == 0 ? "VOLUME CONSERVATION" : "FLOW DEPTH");
    ui.select_window(ui::WindowId::main);
    ui.set_status_text(1, m.display.DISPLAY_DIR_NAME);
    // Start-up banner.
    ui.set_colour(BANNER_COLOUR);
    ui.set_fill_solid(true);
    ui.set_units(0.0, 0.0, 1000.0, 1000.0);
    ui.rectangle(205.0, 380.0, 780.0, 740.0);
    ui.set_colour(BUILD_COLOUR);
    ui.set_justify(ui::Justify::left);
    ui.set_char_size(0.65, 0.65);
    ui.text(210.0, 700.0, "Rivula build");
    ui.text(470.0, 700.0, "20.07.22");
    ui.text(210.0, 680.0, "Two-dimensional flood routing");
    ui.set_char_size(0.6, 0.6);
    ui.text(210.0, 500.0, "Floodplain cells, channels and streets");
    ui.text(210.0, 475.0, "Flow depths are drawn at every graphics interval");
    ui.text(210.0, 450.0, "Pictures: DISPLAY_MAIN.png, DISPLAY_HYDROGRAPH.png");
    ui.text(210.0, 425.0, "and DISPLAY_ZOOM.png in the project folder");
    ui.text(210.0, 400.0, "The run starts after this banner");
    present(m, ui, ui::WindowId::main);
    ui.wait(std::chrono::seconds(5));
}

}  // namespace rivula::display
