// Presentation graphics on a canvas: a line graph in a plot area with data
// ranges, axes with round-number ticks, a title, axis labels, a right-hand
// axis and line series.
#pragma once

#include <span>
#include <string_view>

#include "platform/ui/canvas.h"

namespace rivula::ui {

struct PlotFrame {
    double x_from = 0.2, y_from = 0.2, x_to = 0.9, y_to = 0.9;  // plot area, window fractions
    double x_min = 0.0, x_max = 1.0, y_min = 0.0, y_max = 1.0;   // data ranges
};

// The spacing of round-number ticks (1, 2 or 5 times a power of ten) that
// divides `range` into about four parts; 1 for a range of no width.
double tick_step(double range);

// The data range actually drawn: an empty or invalid range becomes 0 to 1.
PlotFrame drawable(const PlotFrame& frame);

// Sets the canvas area and units to the plot area and its data ranges.
void enter_plot(Canvas& canvas, const PlotFrame& frame);
// Leaves the plot: the whole window in units 0 to 1000.
void leave_plot(Canvas& canvas);

// Frame lines of the plot area (left, bottom and right axes).
void plot_axes(Canvas& canvas, const PlotFrame& frame);
// Ticks and numbers of the bottom, left or right axis.
enum class PlotAxis { bottom, left, right };
void plot_scale(Canvas& canvas, const PlotFrame& frame, PlotAxis axis);
// Texts: the title centred above the plot, the x label under it, the y labels
// beside the left and right axes.
void plot_title(Canvas& canvas, const PlotFrame& frame, std::string_view text);
void plot_x_label(Canvas& canvas, const PlotFrame& frame, std::string_view text);
void plot_y_label(Canvas& canvas, const PlotFrame& frame, PlotAxis axis, std::string_view text);
// A line through the first `count` points of x and y.
void plot_series(Canvas& canvas, const PlotFrame& frame, std::span<const float> x, std::span<const float> y,
                 std::size_t count);

}  // namespace rivula::ui
