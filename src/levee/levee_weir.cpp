/*
 * Computes the flow over a levee crest from the values passed in, without touching the model, so
 * calls share no state. `levee_weir` picks the flow case and, for a partly submerged weir,
 * combines `weir_coefficient` with `submergence_factor`. Its head volume is meant for
 * `limited_overtopping`, which caps the discharge once the time step is known.
 * `submergence_table_factor` reads the same table for breach flow.
 */
#include "levee/levee_weir.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rivula::levee {

namespace {

// Paired by position with the coefficients below; `interpolate` needs the first column in
// ascending order.
constexpr std::array<float, 5> WEIR_HEAD_TABLE = {0.0f, 0.5f, 1.0f, 1.4f, 2.0f};
constexpr std::array<float, 5> WEIR_COEF_TABLE = {2.5f, 2.7f, 2.82f, 2.9f, 3.0f};
constexpr std::array<float, 11> WEIR_SUBMERGENCE_RATIO = {0.0f,  0.78f, 0.80f, 0.85f, 0.89f, 0.92f,
                                                          0.94f, 0.97f, 0.98f, 0.99f, 1.0f};
constexpr std::array<float, 11> WEIR_SUBMERGENCE_FACTOR = {1.0f,  1.0f,  0.98f, 0.90f, 0.80f, 0.50f,
                                                           0.25f, 0.20f, 0.15f, 0.10f, 0.01f};
constexpr std::size_t LEVEE_ROWS = 10;  // the levee weir uses the rows up to 0.99
constexpr float DROWNED_COEF = 3.09f;
constexpr float COEF_MAX = 3.21f;
constexpr float METRIC_COEF = 0.552f;
constexpr float SUBMERGED_RATIO = 0.8f;
constexpr float NEIGHBOUR_RATIO = 0.94f;
constexpr float NEIGHBOUR_FACTOR = 0.5f;

// Linear between rows: a head of 0.75 gives 2.7 + (2.82 - 2.7) * 0.25 / 0.5 = 2.76. Values past
// the last used row take that row's result, but values below the first would be extrapolated, so
// callers must keep them out.
template <std::size_t N>
double interpolate(const std::array<float, N>& x, const std::array<float, N>& y, std::size_t rows, double v) {
    for (std::size_t i = 1; i < rows; ++i) {
        const auto x1 = static_cast<double>(x[i]);
        if (v <= x1) {
            const auto x0 = static_cast<double>(x[i - 1]);
            const auto y0 = static_cast<double>(y[i - 1]);
            return y0 + (static_cast<double>(y[i]) - y0) * (v - x0) / (x1 - x0);
        }
    }
    return static_cast<double>(y[rows - 1]);
}

}  // namespace

double weir_coefficient(double h, float table_head, float drowned_head, bool metric) {
    double C = 0.0;
    if (h < static_cast<double>(table_head)) {
        C = interpolate(WEIR_HEAD_TABLE, WEIR_COEF_TABLE, WEIR_HEAD_TABLE.size(), std::max(h, 0.0));
    } else if (h <= static_cast<double>(drowned_head)) {
        // With a table head of 1, a head of 2.5 gives 1.5 / 10 + 3 = 3.15.
        C = (h - static_cast<double>(table_head)) / 10.0 + 3.0;
    } else {
        C = static_cast<double>(DROWNED_COEF);
    }
    // Capped before the metric conversion, so the metric ceiling is 3.21 * 0.552 = 1.772.
    C = std::min(C, static_cast<double>(COEF_MAX));
    if (metric) C *= static_cast<double>(METRIC_COEF);
    return C;
}

double submergence_factor(double r, bool levee_on_neighbour_side) {
    // A ratio of exactly 0.8 already goes to the table and gives 0.98.
    if (r < static_cast<double>(SUBMERGED_RATIO)) return 1.0;
    // At a ratio of 0.95 the neighbour's side gives 0.5, while the cell's own side interpolates to
    // about 0.233.
    if (levee_on_neighbour_side && r > static_cast<double>(NEIGHBOUR_RATIO)) return static_cast<double>(NEIGHBOUR_FACTOR);
    return interpolate(WEIR_SUBMERGENCE_RATIO, WEIR_SUBMERGENCE_FACTOR, LEVEE_ROWS, r);
}

double submergence_table_factor(double r) {
    return interpolate(WEIR_SUBMERGENCE_RATIO, WEIR_SUBMERGENCE_FACTOR, WEIR_SUBMERGENCE_RATIO.size(), std::max(r, 0.0));
}

WeirResult levee_weir(const WeirInput& in) {
    WeirResult r;
    const auto Z = static_cast<double>(in.Z);
    const bool c_above = in.Hc > Z;
    const bool n_above = in.Hn > Z;
    // +1 when the water crosses from cell to neighbour; the levee element is the
    // cell, or the neighbour when the levee stands on the neighbour's side.
    auto book = [&](double Q, double V, int towards_neighbour) {
        // Water moving towards the neighbour enters the levee element when the levee is on the
        // neighbour's side, so Q is positive; with the levee on the cell's side the same flow
        // leaves it and is negative.
        const bool into_levee = (towards_neighbour > 0) == in.on_neighbour_side;
        r.overtop_q = into_levee ? Q : -Q;
        r.V = towards_neighbour > 0 ? V : -V;
    };
    if (!c_above && !n_above) {
        r.no_flow = 1;
        return r;
    }
    if (c_above != n_above) {
        // free overflow from the higher cell
        const bool from_cell = c_above;
        const double h = (from_cell ? in.Hc : in.Hn) - Z;
        double area = from_cell ? in.area_c : in.area_n;
        // With an area of 0 the head volume would be 0 and the limiter would cut the whole
        // discharge.
        if (in.blocked_rain && area <= 0.0) area = in.full_area;
        r.no_flow = 1;
        r.head_volume = h * area;
        book(in.L * std::pow(h, 1.5) * in.C, in.C * std::sqrt(h), from_cell ? 1 : -1);
        return r;
    }
    const double hc = in.Hc - Z;
    const double hn = in.Hn - Z;
    const auto drowned = static_cast<double>(in.drowned_head);
    // Both heads must exceed the limit. `no_flow` stays 0, which leaves the interface to ordinary
    // flow.
    if (hc > drowned && hn > drowned) {
        r.submerged = 1;
        return r;
    }
    const auto tol = static_cast<double>(in.depth_tol);
    r.no_flow = 1;
    if (hc <= tol && hn <= tol) return r;
    const double delta = hc - hn;
    // Only the difference in heads may cross: heads of 1.5 and 1.2 over an area of 2500 give 750.
    // Equal heads give 0, so the limiter then stops the flow.
    r.head_volume = delta > 0.0 ? delta * in.area_c : (delta < 0.0 ? -delta * in.area_n : 0.0);
    const double h = hc >= hn ? hc : hn;
    const double low = hc >= hn ? hn : hc;
    r.coef = weir_coefficient(h, in.table_head, in.drowned_head, in.metric);
    r.coef_set = true;
    // Both surfaces are above the crest here, so h is positive and the division is defined.
    const double f = submergence_factor(low / h, in.on_neighbour_side);
    book(in.L * std::pow(h, 1.5) * r.coef * f, std::sqrt(h) * r.coef * f, in.wse_c < in.wse_n ? -1 : 1);
    return r;
}

double limited_overtopping(double q, double head_volume, double dt) {
    // A discharge of -40 over 10 s moves 400; with a head volume of 300 it becomes -30. A zero
    // time step returns q before the division, as long as the head volume is not negative.
    if (q == 0.0 || !(std::fabs(q) * dt > head_volume)) return q;
    const double limited = head_volume / dt;
    return q < 0.0 ? -limited : limited;
}

}  // namespace rivula::levee
