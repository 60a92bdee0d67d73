// The inflow hydrograph and rainfall plot: axis ranges and the plot window,
// the recording of a point at each display update, and the drawing.
#include <algorithm>
#include <cmath>

#include "display/display.h"
#include "model/model.h"

namespace rivula::display {

namespace {

constexpr int PLOT_TEXT_COLOUR = 224;
constexpr int DISCHARGE_COLOUR = 159;
constexpr int RAIN_COLOUR = 112;
constexpr float DAYS_AFTER_HOURS = 48.0f;  // a hydrograph longer than this is plotted in days
constexpr std::size_t PLOT_POINT_CAP = 2'000'000;

// Exactly 48 hours still counts as hours. Points are stored already converted, so DISPLAY_HYD_TMAX
// must be settled before the first one is recorded, or the series would mix units.
bool days(const DisplayState& d) { return d.DISPLAY_HYD_TMAX > DAYS_AFTER_HOURS; }

// The largest time and (bulked) discharge of one inflow hydrograph.
void hydrograph_maxima(Model& m, const Table3<double>& hyd, const Table<int>& npts, int node) {
    // The maxima are only raised here, so the caller has to zero them first. A node outside the
    // tables, or a table without a discharge column, leaves them as they are.
    DisplayState& d = m.display;
    if (!npts.holds(node) || hyd.extent1() < static_cast<std::size_t>(node) || hyd.extent3() < 2) return;
    // The stated number of points is cut to what the table can hold.
    const int n = std::min(npts(node), static_cast<int>(hyd.extent2()));
    for (int j = 1; j <= n; ++j) {
        const double t = hyd(node, j, 1), q = hyd(node, j, 2);
        const double c = hyd.extent3() >= 3 ? hyd(node, j, 3) : 0.0;  // the concentration column of mudflow runs
        d.DISPLAY_HYD_TMAX = std::max(d.DISPLAY_HYD_TMAX, static_cast<float>(t));
        double bulked = q;
        if (m.control.MUD == 1) {
            // Below 1 the third column acts as a fraction of the volume: q = 100 with 0.2 becomes
            // 100 / 0.8 = 125. Above 1 it acts as a volume spread over the seconds since the
            // previous point: 900 over half an hour adds 900 / 1800 = 0.5. At exactly 1 the
            // discharge stays unbulked, which also avoids a division by zero.
            if (c < 1.0) {
                bulked = q / (1.0 - c);
            } else if (c > 1.0 && j > 1) {
                // The first point has no previous point: it is not bulked.
                const double dt = (t - hyd(node, j - 1, 1)) * 3600.0;
                // Two points at the same time give no interval to divide by, so the discharge is
                // kept.
                bulked = dt > 0.0 ? q + c / dt : q;
            }
        }
        d.DISPLAY_HYD_QMAX = std::max(d.DISPLAY_HYD_QMAX, static_cast<float>(bulked));
    }
}

// The plot tables grow as needed, up to the cap; past it the last point is replaced.
std::size_t next_point(ControlState& c) {
    // The result is the index of the new point, counted from 1, and the stored count moves up with
    // it.
    const auto n = static_cast<std::size_t>(std::max(c.DISPLAY_PLOT_NPTS, 0)) + 1;
    if (n > PLOT_POINT_CAP) return PLOT_POINT_CAP;
    if (c.DISPLAY_PLOT_TIME.size() < n) {
        // Doubling keeps regrowth rare in long runs: a full table of 100 grows to 200 for point
        // 101. The first point makes a table of 1.
        const std::size_t grown = std::min(PLOT_POINT_CAP, std::max<std::size_t>(n, 2 * c.DISPLAY_PLOT_TIME.size()));
        c.DISPLAY_PLOT_TIME.resize(grown, 0.0f);
        c.DISPLAY_PLOT_Q.resize(grown, 0.0f);
        if (c.IRAIN == 1) c.DISPLAY_PLOT_RAIN.resize(grown, 0.0f);
    }
    c.DISPLAY_PLOT_NPTS = static_cast<int>(n);
    return n;
}

}  // namespace

void WINHYD(Model& m, ui::Ui& ui) {
    DisplayState& d = m.display;
    const ui::ScreenSize screen = ui.screen_size();
    const ControlState& c = m.control;
    const InflowState& inf = m.inflow;
    // Without inflow nodes and rain there is nothing to plot, so no window is opened. draw_plot
    // later sees that it is not open and returns.
    if (inf.INFLOW_NODE_COUNT == 0 && c.IRAIN == 0) return;
    d.DISPLAY_HYD_QMAX = 0.0f;
    d.DISPLAY_HYD_TMAX = 0.0f;
    const int node = inf.DISPLAY_PLOT_NODE_INDEX;
    // INPLOT picks the source of the axis ranges. For 2 only the time range is found, and
    // draw_plot takes the height of the axis from the rain total instead.
    if (inf.INPLOT == 0) {
        hydrograph_maxima(m, inf.INFLOW_HYD, inf.INFLOW_NPTS, node);
    } else if (inf.INPLOT == 1) {
        hydrograph_maxima(m, inf.CHAN_INFLOW_HYD, inf.CHAN_INFLOW_NPTS, node);
    } else if (inf.INPLOT == 2 && c.IRAIN == 1 && m.rain.RAIN_DISTRIB_NPTS >= 1) {
        const int n = std::min(m.rain.RAIN_DISTRIB_NPTS, static_cast<int>(m.rain.RAIN_DISTRIB.rows()));
        for (int j = 1; j <= n; ++j)
            d.DISPLAY_HYD_TMAX = std::max(d.DISPLAY_HYD_TMAX, static_cast<float>(m.rain.RAIN_DISTRIB(j, 1)));
    }
    ui.clear_area();
    const ui::ScreenSize size = plot_window_size(screen);
    ui.open_window(ui::WindowId::hydrograph, size.width, size.height, "INFLOW HYDROGRAPH/RAINFALL");
}

void record_plot_point(Model& m, bool depth_map) {
    ControlState& c = m.control;
    const InflowState& inf = m.inflow;
    DisplayState& d = m.display;
    const bool any = inf.INFLOW_NODE_COUNT > 0 || c.IRAIN == 1;
    // With rain by cells the depth map draws no plot, so it records no point either; a call from
    // HYDPLOT still does.
    if (!any || (depth_map && c.IRAIN == 1 && m.rain.RAINCELL_SWITCH == 1)) return;
    const std::size_t n = next_point(c);
    const auto i = static_cast<long>(n);
    const int node = inf.DISPLAY_PLOT_NODE_INDEX;
    // A node missing from the table records 0. With INPLOT 2 no discharge is written.
    if (inf.INPLOT == 0) c.DISPLAY_PLOT_Q(i) = static_cast<float>(at(&inf.INFLOW_Q, node));
    if (inf.INPLOT == 1) c.DISPLAY_PLOT_Q(i) = static_cast<float>(at(&inf.CHAN_INFLOW_Q, node));
    if (c.IRAIN == 1 && c.DISPLAY_PLOT_RAIN.holds(i)) c.DISPLAY_PLOT_RAIN(i) = static_cast<float>(m.rain.RAIN_CUMULATIVE);
    // The axis covers the longer of the run and the hydrograph. A run of 72 hours with a
    // hydrograph of 60 gives an axis of 3 days; with a hydrograph of 24 it stays at 72 hours.
    const float end = std::max(static_cast<float>(m.clock.SIMUL), d.DISPLAY_HYD_TMAX);
    d.DISPLAY_PLOT_TAXIS = days(d) ? end / 24.0f : end;
    c.DISPLAY_PLOT_TIME(i) = static_cast<float>(days(d) ? m.clock.TIME / 24.0 : m.clock.TIME);
}

void draw_plot(Model& m, ui::Ui& ui) {
    const ControlState& c = m.control;
    const DisplayState& d = m.display;
    const bool metric = m.units.metric();
    if (!((m.inflow.INFLOW_NODE_COUNT > 0 || c.IRAIN == 1) && m.rain.RAINCELL_SWITCH != 1)) return;
    // The window may never have been opened, or may have been closed for the map of maxima.
    if (!ui.window_open(ui::WindowId::hydrograph)) return;
    const int inplot = m.inflow.INPLOT;
    const bool discharge = inplot != 2 && (c.IRAIN == 0 || c.IRAIN == 1);
    const bool rain = c.IRAIN == 1;
    if (!discharge && !(rain && inplot == 2)) return;
    ui.select_window(ui::WindowId::hydrograph);
    ui.set_colour(PLOT_TEXT_COLOUR);
    ui.set_char_size(1.87, 1.87);
    const bool both = discharge && rain;
    // Axes and titles are drawn only until DEPPLT marks them as done; later calls draw the whole
    // series again over the standing picture.
    const bool titles = m.driver.DISPLAY_AXES_DONE == 0;
    ui::PlotFrame f;
    // With both curves the frame ends earlier, leaving room for the rain scale on the right.
    f.x_to = both ? 0.85 : 0.9;
    f.x_max = d.DISPLAY_PLOT_TAXIS;
    f.y_max = discharge ? d.DISPLAY_HYD_QMAX : static_cast<double>(m.rain.RTT);
    const std::size_t n = static_cast<std::size_t>(std::max(c.DISPLAY_PLOT_NPTS, 0));
    if (titles) {
        // A redraw of the axes starts from a clean window.
        ui.clear_area();
        ui.set_colour(PLOT_TEXT_COLOUR);
        ui.plot_axes(f);
        ui.plot_scale(f, ui::PlotAxis::bottom);
        ui.plot_scale(f, ui::PlotAxis::left);
        const char* title = both        ? "Inflow Hydrograph"
                            : discharge ? (metric ? "Inflow Hydrograph (cms)" : "Inflow Hydrograph (cfs)")
                                        : (metric ? "Cumulative Rainfall (mm) " : "Cumulative Rainfall (inches) ");
        ui.plot_title(f, title);
        ui.plot_x_label(f, days(d) ? "Time (days)" : "Time (hrs)");
        ui.plot_y_label(f, ui::PlotAxis::left,
                        both ? (metric ? "Discharge cms" : "Discharge cfs") : discharge ? "Discharge" : "Rain");
    }
    ui.set_colour(DISCHARGE_COLOUR);
    ui.set_line_width(1);
    ui.plot_series(f, c.DISPLAY_PLOT_TIME.span(), discharge ? c.DISPLAY_PLOT_Q.span() : c.DISPLAY_PLOT_RAIN.span(), n);
    if (both && m.rain.RAINCELL_SWITCH == 0) {
        // The rain curve shares the frame and time axis of the discharge and changes only the
        // height, so both line up in time while each has its own scale.
        ui::PlotFrame r = f;
        r.y_max = m.rain.RTT;
        ui.set_colour(RAIN_COLOUR);
        if (titles) {
            ui.plot_scale(r, ui::PlotAxis::right);
            ui.plot_y_label(r, ui::PlotAxis::right, metric ? "Rain mm" : "Rain in");
        }
        ui.plot_series(r, c.DISPLAY_PLOT_TIME.span(), c.DISPLAY_PLOT_RAIN.span(), n);
    }
    present(m, ui, ui::WindowId::hydrograph);
}

void HYDPLOT(Model& m, ui::Ui& ui) {
    // The point is recorded first so that the drawing includes it. DEPPLT records its own point
    // before LEGEND draws the plot.
    record_plot_point(m, false);
    draw_plot(m, ui);
}

void close_hydrograph_window(ui::Ui& ui) {
    if (ui.window_open(ui::WindowId::hydrograph)) ui.close_window(ui::WindowId::hydrograph);
}

}  // namespace rivula::display
