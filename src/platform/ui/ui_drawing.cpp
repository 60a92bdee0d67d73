// The windows of the run-time display and the drawing on them (ui.h).
#include <utility>

#include "platform/ui/ui.h"

namespace rivula::ui {

namespace {

// The numeric value of a WindowId is used directly as its index in windows_, so a new window id
// needs a place in that table.
std::size_t slot(WindowId w) { return static_cast<std::size_t>(w); }

}  // namespace

// These bodies have no effect: present() reports success without using its arguments, and record()
// drops its call, so with this body nothing is kept even while recording_ is set.
bool Ui::present(WindowId, const std::string&) { return true; }
void Ui::enable_messages(MessageKind, bool) {}
void Ui::set_cursor_shape(int) {}
void Ui::record(const DrawCall&) {}

// Files a call under the window selected at that moment. The drawing methods call this before they
// look for a canvas, so a call made while the selected window is closed is still recorded although
// it draws nothing.
void Ui::note(std::string op, std::initializer_list<double> args, std::string_view text) {
    if (!recording_) return;
    record(DrawCall{selected_, std::move(op), std::vector<double>(args), std::string(text)});
}

// Opening a window that is already open destroys its old canvas, so pointers obtained earlier from
// canvas() become invalid. The selection does not change: drawing goes to the new window only once
// it is selected.
void Ui::open_window(WindowId window, int width, int height, std::string_view title) {
    windows_[slot(window)] = std::make_unique<Canvas>(width, height);
    // note() would file this under selected_, which may be another window, so the call is recorded
    // directly.
    if (recording_)
        record(DrawCall{window, "open", {static_cast<double>(width), static_cast<double>(height)}, std::string(title)});
}

// Closing leaves selected_ as it is. If the closed window was the selected one, later drawing
// calls find no canvas and are only recorded.
void Ui::close_window(WindowId window) {
    windows_[slot(window)].reset();
    if (recording_) record(DrawCall{window, "close", {}, {}});
}

bool Ui::window_open(WindowId window) const { return windows_[slot(window)] != nullptr; }

void Ui::select_window(WindowId window) {
    // The selection changes before the call is noted, so the record already carries the new
    // window.
    selected_ = window;
    note("select", {static_cast<double>(slot(window))});
}

const Canvas* Ui::canvas(WindowId window) const { return windows_[slot(window)].get(); }
// Null while the selected window is closed, hence the test in each drawing method.
Canvas* Ui::selected_canvas() { return windows_[slot(selected_)].get(); }

// The area is handed to the canvas and not kept in Ui. Set while the window is closed, it is
// recorded but not applied when the window opens later; the other drawing settings behave the same
// way.
void Ui::set_area(double x_from, double y_from, double x_to, double y_to) {
    note("area", {x_from, y_from, x_to, y_to});
    if (Canvas* c = selected_canvas()) c->set_area(x_from, y_from, x_to, y_to);
}

void Ui::set_units(double x_from, double y_from, double x_to, double y_to) {
    note("units", {x_from, y_from, x_to, y_to});
    if (Canvas* c = selected_canvas()) c->set_units(x_from, y_from, x_to, y_to);
}

void Ui::clear_area() {
    note("clear", {});
    if (Canvas* c = selected_canvas()) c->clear_area();
}

void Ui::set_colour(int colour) {
    note("colour", {static_cast<double>(colour)});
    if (Canvas* c = selected_canvas()) c->set_colour(colour);
}

void Ui::set_line_width(int width) {
    note("line_width", {static_cast<double>(width)});
    if (Canvas* c = selected_canvas()) c->set_line_width(width);
}

// Every line is drawn solid: the line types of the kit change nothing on the canvas.
void Ui::set_line_type(int type) { note("line_type", {static_cast<double>(type)}); }

void Ui::set_fill_solid(bool solid) {
    note("fill", {solid ? 1.0 : 0.0});
    if (Canvas* c = selected_canvas()) c->set_fill_solid(solid);
}

void Ui::move_to(double x, double y) {
    note("move", {x, y});
    if (Canvas* c = selected_canvas()) c->move_to(x, y);
}

void Ui::line_to(double x, double y) {
    note("line_to", {x, y});
    if (Canvas* c = selected_canvas()) c->line_to(x, y);
}

void Ui::line(double x1, double y1, double x2, double y2) {
    note("line", {x1, y1, x2, y2});
    if (Canvas* c = selected_canvas()) c->line(x1, y1, x2, y2);
}

void Ui::rectangle(double x1, double y1, double x2, double y2) {
    note("rectangle", {x1, y1, x2, y2});
    if (Canvas* c = selected_canvas()) c->rectangle(x1, y1, x2, y2);
}

void Ui::polygon(std::span<const double> x, std::span<const double> y) {
    // The number of points is known only at run time, so the argument list is built here instead
    // of through note().
    if (recording_) {
        DrawCall call{selected_, "polygon", {}, {}};
        // Coordinates are recorded in pairs up to the shorter span: x = {1, 2, 3} with y = {4, 5}
        // gives 1, 4, 2, 5. The canvas still receives both spans whole.
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
            call.args.push_back(x[i]);
            call.args.push_back(y[i]);
        }
        record(call);
    }
    if (Canvas* c = selected_canvas()) c->polygon(x, y);
}

void Ui::point(double x, double y) {
    note("point", {x, y});
    if (Canvas* c = selected_canvas()) c->point(x, y);
}

void Ui::set_char_size(double width, double height) {
    note("char_size", {width, height});
    if (Canvas* c = selected_canvas()) c->set_char_size(width, height);
}

void Ui::set_justify(Justify justify) {
    note("justify", {static_cast<double>(justify)});
    if (Canvas* c = selected_canvas()) c->set_justify(justify);
}

void Ui::text(double x, double y, std::string_view text) {
    note("text", {x, y}, text);
    if (Canvas* c = selected_canvas()) c->text(x, y, text);
}

// The caller gets its own copy, which later drawing does not alter; a closed window gives an empty
// vector.
std::vector<std::uint8_t> Ui::snapshot() const {
    const Canvas* c = windows_[slot(selected_)].get();
    if (c == nullptr) return {};
    return {c->pixels().begin(), c->pixels().end()};
}

void Ui::restore(const std::vector<std::uint8_t>& picture) {
    note("restore", {});
    Canvas* c = selected_canvas();
    // A picture is taken back only if its size equals the raster's, so one from a window with
    // another raster size leaves the canvas unchanged, though the call is recorded.
    if (c != nullptr && picture.size() == c->raster().size()) c->raster() = picture;
}

void Ui::plot_axes(const PlotFrame& frame) {
    note("plot_axes", {frame.x_min, frame.x_max, frame.y_min, frame.y_max});
    // The ui:: prefix is needed: inside this method the plain name would find the member and not
    // the free function that draws on a canvas.
    if (Canvas* c = selected_canvas()) ui::plot_axes(*c, frame);
}

void Ui::plot_scale(const PlotFrame& frame, PlotAxis axis) {
    // The axis comes first, so the frame limits sit one place later than in a "plot_axes" record.
    note("plot_scale", {static_cast<double>(axis), frame.x_min, frame.x_max, frame.y_min, frame.y_max});
    if (Canvas* c = selected_canvas()) ui::plot_scale(*c, frame, axis);
}

void Ui::plot_title(const PlotFrame& frame, std::string_view text) {
    note("plot_title", {}, text);
    if (Canvas* c = selected_canvas()) ui::plot_title(*c, frame, text);
}

void Ui::plot_x_label(const PlotFrame& frame, std::string_view text) {
    note("plot_x_label", {}, text);
    if (Canvas* c = selected_canvas()) ui::plot_x_label(*c, frame, text);
}

void Ui::plot_y_label(const PlotFrame& frame, PlotAxis axis, std::string_view text) {
    note("plot_y_label", {static_cast<double>(axis)}, text);
    if (Canvas* c = selected_canvas()) ui::plot_y_label(*c, frame, axis, text);
}

void Ui::plot_series(const PlotFrame& frame, std::span<const float> x, std::span<const float> y, std::size_t count) {
    // The points themselves are not recorded: two series of equal count on the same frame leave
    // identical records.
    note("plot_series", {static_cast<double>(count), frame.x_min, frame.x_max, frame.y_min, frame.y_max});
    if (Canvas* c = selected_canvas()) ui::plot_series(*c, frame, x, y, count);
}

}  // namespace rivula::ui
