/*
 * Draws line graphs on a Canvas by switching its coordinate system. enter_plot maps the data
 * ranges onto the plot area for axes and series; leave_plot returns to the whole window in units 0
 * to 1000, where ticks, numbers and labels are placed because they lie outside the plot area.
 * Colour, line width and character size are the caller's to set beforehand, while the scale and
 * text functions leave the justification at left.
 */
#include "platform/ui/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace rivula::ui {

namespace {

constexpr double TICK_FRACTION = 0.015;  // tick length, window fraction

// The decimals follow the step, so that neighbouring ticks read differently: a step of 0.5 gives
// one, 0.05 gives two, and six is the limit.
std::string tick_text(double v, double step) {
    char buf[32];
    const int decimals = step >= 1.0 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

double tick_step(double range) {
    if (!std::isfinite(range) || range <= 0.0) return 1.0;
    const double raw = range / 4.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double m = raw / power;
    // For a range of 100, raw is 25 and power is 10, so m = 2.5 picks 2 and the step is 20.
    const double nice = m < 1.5 ? 1.0 : m < 3.5 ? 2.0 : m < 7.5 ? 5.0 : 10.0;
    return nice * power;
}

PlotFrame drawable(const PlotFrame& frame) {
    PlotFrame f = frame;
    // One bad end replaces both. Afterwards hi > lo holds, which plot_scale relies on when it
    // divides by hi - lo.
    auto fix = [](double& lo, double& hi) {
        if (!std::isfinite(lo) || !std::isfinite(hi) || hi <= lo) {
            lo = 0.0;
            hi = 1.0;
        }
    };
    fix(f.x_min, f.x_max);
    fix(f.y_min, f.y_max);
    return f;
}

// drawable comes first because set_units ignores an empty range and would leave the previous units
// in force.
void enter_plot(Canvas& canvas, const PlotFrame& frame) {
    const PlotFrame f = drawable(frame);
    canvas.set_area(f.x_from, f.y_from, f.x_to, f.y_to);
    canvas.set_units(f.x_min, f.y_min, f.x_max, f.y_max);
}

void leave_plot(Canvas& canvas) {
    canvas.set_area(0.0, 0.0, 1.0, 1.0);
    canvas.set_units(0.0, 0.0, 1000.0, 1000.0);
}

void plot_axes(Canvas& canvas, const PlotFrame& frame) {
    const PlotFrame f = drawable(frame);
    enter_plot(canvas, f);
    canvas.move_to(f.x_min, f.y_max);
    canvas.line_to(f.x_min, f.y_min);
    canvas.line_to(f.x_max, f.y_min);
    canvas.line_to(f.x_max, f.y_max);
    leave_plot(canvas);
}

void plot_scale(Canvas& canvas, const PlotFrame& frame, PlotAxis axis) {
    const PlotFrame f = drawable(frame);
    leave_plot(canvas);
    const double wx = (f.x_to - f.x_from) * 1000.0, wy = (f.y_to - f.y_from) * 1000.0;
    const double ux0 = f.x_from * 1000.0, uy0 = f.y_from * 1000.0;
    const double tick = TICK_FRACTION * 1000.0;
    const bool bottom = axis == PlotAxis::bottom;
    const double lo = bottom ? f.x_min : f.y_min, hi = bottom ? f.x_max : f.y_max;
    const double step = tick_step(hi - lo);
    const Justify keep = Justify::left;
    // Starts at the first multiple of step not below lo: 3 to 13 with step 2 gives 4, 6, 8, 10 and
    // 12. The small tolerance keeps a tick at either end that rounding has pushed just outside.
    for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step) {
        const double t = (v - lo) / (hi - lo);
        // Repeated adding can leave a tiny remainder in place of zero, which might print as -0.0.
        const std::string label = tick_text(std::abs(v) < step * 1e-9 ? 0.0 : v, step);
        if (bottom) {
            const double x = ux0 + t * wx;
            canvas.line(x, uy0, x, uy0 - tick);
            canvas.set_justify(Justify::centre);
            canvas.text(x, uy0 - tick - 45.0, label);
        } else {
            const double x = axis == PlotAxis::left ? ux0 : ux0 + wx;
            const double y = uy0 + t * wy;
            const double dir = axis == PlotAxis::left ? -1.0 : 1.0;
            canvas.line(x, y, x + dir * tick, y);
            canvas.set_justify(axis == PlotAxis::left ? Justify::right : Justify::left);
            canvas.text(x + dir * tick * 1.5, y - 12.0, label);
        }
    }
    canvas.set_justify(keep);
}

void plot_title(Canvas& canvas, const PlotFrame& frame, std::string_view text) {
    leave_plot(canvas);
    canvas.set_justify(Justify::centre);
    // The factor 500 takes the mean of the two fractions in window units: 0.2 and 0.9 give 550.
    canvas.text((frame.x_from + frame.x_to) * 500.0, frame.y_to * 1000.0 + 60.0, text);
    canvas.set_justify(Justify::left);
}

void plot_x_label(Canvas& canvas, const PlotFrame& frame, std::string_view text) {
    leave_plot(canvas);
    canvas.set_justify(Justify::centre);
    canvas.text((frame.x_from + frame.x_to) * 500.0, frame.y_from * 1000.0 - 140.0, text);
    canvas.set_justify(Justify::left);
}

void plot_y_label(Canvas& canvas, const PlotFrame& frame, PlotAxis axis, std::string_view text) {
    leave_plot(canvas);
    // Above the axis and under the title, so that a horizontal text covers
    // neither the numbers nor the title.
    const double x = axis == PlotAxis::right ? frame.x_to * 1000.0 : frame.x_from * 1000.0;
    canvas.set_justify(axis == PlotAxis::right ? Justify::right : Justify::left);
    const double lift = axis == PlotAxis::right ? 45.0 : 0.0;  // clear of the top number of the right scale
    canvas.text(axis == PlotAxis::right ? 1000.0 : x - 190.0, frame.y_to * 1000.0 + 8.0 + lift, text);
    canvas.set_justify(Justify::left);
}

// Uses the smallest of count and the two span sizes. Points beyond the data ranges are still
// drawn, outside the plot area, as the canvas clips only at its own edges.
void plot_series(Canvas& canvas, const PlotFrame& frame, std::span<const float> x, std::span<const float> y,
                 std::size_t count) {
    const std::size_t n = std::min({count, x.size(), y.size()});
    if (n == 0) return;
    enter_plot(canvas, frame);
    canvas.move_to(x[0], y[0]);
    if (n == 1) canvas.point(x[0], y[0]);
    for (std::size_t i = 1; i < n; ++i) canvas.line_to(x[i], y[i]);
    leave_plot(canvas);
}

}  // namespace rivula::ui
