// The text panel of display mode 0 on the main window: the heading and one
// row of time, mean step and volume conservation per output interval.
#include "display/display.h"
#include "display/number_text.h"
#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::display {

namespace {

using records::Layout;
using records::Value;

// Draws the run's time, mean step and volume error as text on a page of 1000 by 1000 units laid
// over the main window. The heading, row and clear functions follow one path: return if the window
// is closed, set the style through panel_style, draw, then hand the window to present so that its
// picture is written. The figures come from the model's clock and driver state, except for a row's
// mean step, which the caller passes in.
constexpr int PANEL_COLOUR = 223;


// Sets the whole drawing state again, since other drawing in the main window, such as the banner,
// leaves its own colour and character size behind. The fixed text positions hold only in these
// units.
void panel_style(ui::Ui& ui) {
    ui.select_window(ui::WindowId::main);
    ui.set_area(0.0, 0.0, 1.0, 1.0);
    ui.set_units(0.0, 0.0, 1000.0, 1000.0);
    ui.set_colour(PANEL_COLOUR);
    ui.set_justify(ui::Justify::left);
    ui.set_char_size(0.45, 0.45);
}

}  // namespace

void text_panel_heading(Model& m, ui::Ui& ui, bool with_row) {
    if (!ui.window_open(ui::WindowId::main)) return;
    const bool metric = m.units.metric();
    panel_style(ui);
    ui.text(75.0, 950.0, metric ? "NEGATIVE VOLUME CONSERVATION (CUBIC METERS)INDICATES EXCESS VOLUME (OUTFLOW + "
                                  "STORAGE > INFLOW)"
                                : "NEGATIVE VOLUME CONSERVATION (ACRE FEET) INDICATES EXCESS VOLUME (OUTFLOW + "
                                  "STORAGE > INFLOW)");
    ui.text(100.0, 925.0, "  SIMULATION TIME     AVERAGE TIMESTEP             VOLUME CONSERVATION");
    ui.text(100.0, 900.0, metric ? "       (HOURS)                 (SECONDS)           (CU METERS)   PERCENT OF INFLOW"
                                 : "       (HOURS)                 (SECONDS)           (ACRE FEET)   PERCENT OF INFLOW");
    if (with_row) {
        // Static, so the layouts are built on the first call and reused. In F7.2 a time of 12.5
        // fills seven columns: two blanks, then 12.50.
        static const Layout f7_2("(F7.2)"), f6_2("(F6.2)"), f14_6("(F14.6)"), f10_6("(F10.6)");
        const DriverState& d = m.driver;
        ui.text(130.0, 975.0, number_text(f7_2, m.clock.TIME));
        ui.text(270.0, 975.0, number_text(f6_2, d.LAST_INTERVAL_DT_MEAN));
        ui.text(360.0, 975.0, number_text(f14_6, d.VOLUME_ERROR));
        ui.text(490.0, 975.0, number_text(f10_6, d.VOLUME_ERROR_PERCENT));
    }
    present(m, ui, ui::WindowId::main);
}

// The caller picks y, which is neither checked nor advanced here, so successive rows need
// different values.
void text_panel_row(Model& m, ui::Ui& ui, float y, double mean_step) {
    if (!ui.window_open(ui::WindowId::main)) return;
    static const Layout f8_3("(F8.3)"), f14_6("(F14.6)"), f10_6("(F10.6)");
    panel_style(ui);
    ui.text(125.0, y, number_text(f8_3, m.clock.TIME));
    ui.text(265.0, y, number_text(f8_3, mean_step));
    ui.text(360.0, y, number_text(f14_6, m.driver.VOLUME_ERROR));
    ui.text(490.0, y, number_text(f10_6, m.driver.VOLUME_ERROR_PERCENT));
    present(m, ui, ui::WindowId::main);
}

void text_panel_clear(Model& m, ui::Ui& ui) {
    if (!ui.window_open(ui::WindowId::main)) return;
    panel_style(ui);
    ui.clear_area();
    present(m, ui, ui::WindowId::main);
}

}  // namespace rivula::display
