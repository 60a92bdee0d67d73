/*
 * Turns the storm into rain depths and then into water volumes for one step. RAIN gathers settings
 * and table spans from the model, and rain_cells fills two depths per cell: RAIN_STEP_DEPTH_IN in
 * input units before interception and RAIN_STEP_DEPTH in model units after it. Street and channel
 * depths are then derived from the first of these. OVR_RAIN, CHAN_RAIN and STR_RAIN multiply the
 * depths by surface areas and add the products to change tables, so they need the depths of the
 * current step and change tables that already hold their starting values.
 */
#include "floodplain/rainfall.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common/parallel.h"
#include "model/model.h"

namespace rivula::floodplain {

namespace {


constexpr double TIME_MATCH_HOURS = 1e-7;      // a time this close to a tabulated time takes its row
constexpr double HORTON_RAIN_INCREMENT = 1e-5; // a fraction increment above this restarts the Horton decay

// Input-unit depth (inches or mm) to model units (ft or m).
double depth_divisor(int units_switch) { return units_switch == UNITS_METRIC ? 1000.0 : 12.0; }


// True when RAIN skips cell index i (0-based) in the uniform mode.
bool uniform_skips(const RainView& v, const RainParams& p, std::size_t i) {
    // A skipped cell is not written at all by the uniform loop, so its depth entries keep what
    // they held before. Unlike the gridded test, this one also skips time-stage cells and does not
    // look at OUTFLOW_NODE_COUNT.
    if (value_or_zero(v.OVR_OUTFLOW_NODE, i) == 1) return true;
    if (value_or_zero(v.OVR_STAGE_NODE, i) == 1) return true;
    if (p.ICHANNEL == 1 && (value_or_zero(v.CHAN_INTERIOR_CELL, i) >= 1 || value_or_zero(v.CHAN_TERMINUS_CELL, i) == 1)) return true;
    return false;
}

// True when RAIN skips cell index i in the gridded mode (time-stage cells take rain there).
bool gridded_skips(const RainView& v, const RainParams& p, std::size_t i) {
    if (p.OUTFLOW_NODE_COUNT >= 1 && value_or_zero(v.OVR_OUTFLOW_NODE, i) == 1) return true;
    if (p.ICHANNEL == 1 && (value_or_zero(v.CHAN_INTERIOR_CELL, i) >= 1 || value_or_zero(v.CHAN_TERMINUS_CELL, i) == 1)) return true;
    return false;
}

// Applies interception in place to the depth just stored for the cell, so capacity and cumulative
// depth must be in model units (ft or m). A missing capacity counts as 0, which turns interception
// off. The cumulative depth is only read here, so computing a step again does not intercept twice.
void intercept_cell(const RainView& v, std::size_t i) {
    const double cap = i < v.RAIN_INTERCEPT_CAP.size() ? v.RAIN_INTERCEPT_CAP[i] : 0.0;
    const double cum = i < v.RAIN_INTERCEPT_CUM.size() ? v.RAIN_INTERCEPT_CUM[i] : 0.0;
    if (i >= v.RAIN_INTERCEPT_STEP.size()) return;
    intercept(cap, cum, v.RAIN_INTERCEPT_STEP[i], v.RAIN_STEP_DEPTH[i]);
}

}  // namespace

void intercept(double cap, double cum, double& step, double& depth) {
    if (!(cap > 0.0)) return;
    // Storage already full: the step takes nothing and the whole depth reaches the cell.
    if (cum >= cap) {
        step = 0.0;
        return;
    }
    const double r = depth;
    if (cum + r <= cap) {
        step = r;
        depth = 0.0;
    } else {
        // Only the room left is taken. With cap 0.10, cum 0.07 and r 0.05, step becomes 0.03 and
        // depth 0.02, which together make up r again; with r 0.02 the branch above would take it
        // all.
        step = cap - cum;
        depth = cum + r - cap;
    }
}

double rain_fraction_at(std::span<const double> distrib, int npts, double time, double previous) {
    // The row count is cut to the complete pairs present in the span, so a too large npts cannot
    // read past its end.
    const int rows = std::min(npts, static_cast<int>(distrib.size() / 2));
    for (int k = 2; k <= rows; ++k) {
        const double t1 = distrib[static_cast<std::size_t>(2 * (k - 2))];
        const double f1 = distrib[static_cast<std::size_t>(2 * (k - 2) + 1)];
        const double t2 = distrib[static_cast<std::size_t>(2 * (k - 1))];
        const double f2 = distrib[static_cast<std::size_t>(2 * (k - 1) + 1)];
        // Exact hits are settled before interpolating. Where two rows share a time (a jump in the
        // curve), the earlier row's fraction is returned.
        if (std::fabs(time - t1) <= TIME_MATCH_HOURS) return f1;
        if (std::fabs(time - t2) <= TIME_MATCH_HOURS) return f2;
        // The strict bounds imply t2 > t1, so the division cannot be by zero. For rows (1, 0.2)
        // and (2, 0.6), time 1.5 gives 0.2 + 0.4 x 0.5 / 1 = 0.4.
        if (t1 < time && time < t2) return f1 + (f2 - f1) * (time - t1) / (t2 - t1);
    }
    return previous;
}

int raincell_interval(double time, double interval_hours, int count) {
    double end = 0.0;
    for (int k = 1; k <= count; ++k) {
        end += interval_hours;
        // An end time belongs to the interval it closes: with four intervals of 0.25 h, time 0.25
        // gives 1, 0.26 gives 2 and 1.1 falls through to 0. Times at or before zero also land in
        // the first interval.
        if (time <= end) return k;
    }
    return 0;
}

// The two modes are separate tests, not alternatives: with both on, the gridded part runs second
// and overwrites the uniform depths of the cells it handles. RAIN_STEP_TOTAL comes from the
// uniform part alone and stays 0 when only gridded rain runs.
void rain_cells(const RainView& v, const RainParams& p, RainScalars& s) {
    const std::size_t cells = v.RAIN_STEP_DEPTH.size();
    const double div = depth_divisor(p.UNITS_SWITCH);
    // The reduction factor is used only when its table covers every cell, which lets the loops
    // index it without a bounds test.
    const bool arf = p.IRAINARF == 1 && v.RAINARF.size() >= cells;

    // Cleared on every call, so a nonzero entry afterwards marks a cell that received uniform rain
    // in this very step.
    std::fill(v.HORTON_T0.begin(), v.HORTON_T0.end(), 0.0);
    s.RAIN_STEP_TOTAL = 0.0;

    if (p.RAIN_DISTRIB_NPTS > 0) {
        s.RAIN_FRACTION = rain_fraction_at(v.RAIN_DISTRIB, p.RAIN_DISTRIB_NPTS, p.TIME, s.RAIN_FRACTION);
        const double increment = s.RAIN_FRACTION - s.RAIN_FRACTION_PREV;
        // With a storm total of 4 inches and a fraction going from 0.30 to 0.35, the step brings
        // 0.2 inches, or about 0.0167 ft; a reduction factor of 0.9 makes that 0.18 inches and
        // 0.015 ft.
        s.RAIN_STEP_TOTAL = p.RTT * increment;
        const double total = s.RAIN_STEP_TOTAL;
        const double d = total / div;
        const bool horton = p.INFMETHOD == 4 && increment > HORTON_RAIN_INCREMENT && !v.HORTON_T0.empty();
#pragma omp parallel for schedule(static) if (cells >= PARALLEL_MIN_ELEMENTS)
        for (std::size_t i = 0; i < cells; ++i) {
            if (uniform_skips(v, p, i)) continue;
            const double f = arf ? v.RAINARF[i] : 1.0;
            v.RAIN_STEP_DEPTH_IN[i] = arf ? total * f : total;
            v.RAIN_STEP_DEPTH[i] = arf ? d * f : d;
            if (horton) v.HORTON_T0[i] = p.TIME;
            // Has to follow the store of RAIN_STEP_DEPTH, which it reduces; RAIN_STEP_DEPTH_IN
            // keeps the rain before interception.
            intercept_cell(v, i);
        }
    }

    if (p.RAINCELL_SWITCH == 1) {
        const int k = raincell_interval(p.TIME, p.RAINCELL_INTERVAL, p.RAINCELL_COUNT);
        const auto count = static_cast<std::size_t>(std::max(p.RAINCELL_COUNT, 0));
        // A positive interval is required because spread divides by it, and the table must hold
        // count depths for each cell because the loop below reads it unchecked.
        const bool usable = k >= 1 && p.RAINCELL_INTERVAL > 0.0 && v.RAINCELL_DEPTH.size() >= cells * count;
        if (!usable) {
            // Past the last interval no rain falls; nothing is intercepted either.
#pragma omp parallel for schedule(static) if (cells >= PARALLEL_MIN_ELEMENTS)
            for (std::size_t i = 0; i < cells; ++i) {
                // Zeros go to all cells, including those the gridded loop would skip. Without them
                // the depths of an earlier step would still stand and be added again as volume.
                v.RAIN_STEP_DEPTH_IN[i] = 0.0;
                v.RAIN_STEP_DEPTH[i] = 0.0;
                if (i < v.RAIN_INTERCEPT_STEP.size()) v.RAIN_INTERCEPT_STEP[i] = 0.0;
            }
            return;
        }
        // Share of the interval's depth that falls in this step, at a constant rate. For DT 30 s
        // and an interval of 0.25 h it is 30 / 900, so a tabulated 6 mm gives 0.2 mm, stored as
        // 0.0002 m. The whole step uses the interval that contains TIME, even if it straddles a
        // boundary.
        const double spread = p.DT / (SECONDS_PER_HOUR * p.RAINCELL_INTERVAL);
        const auto col = static_cast<std::size_t>(k - 1);
#pragma omp parallel for schedule(static) if (cells >= PARALLEL_MIN_ELEMENTS)
        for (std::size_t i = 0; i < cells; ++i) {
            if (gridded_skips(v, p, i)) continue;
            // The depths of one cell lie side by side, count per cell: with count 4, cell index 2
            // and k = 3, the entry read is 2 x 4 + 2 = 10.
            double r = v.RAINCELL_DEPTH[i * count + col] * spread;
            // The reduction factor scales the rain in both units, so that the rain the
            // balance counts is the rain the cell receives.
            if (arf) r *= v.RAINARF[i];
            v.RAIN_STEP_DEPTH_IN[i] = r;
            v.RAIN_STEP_DEPTH[i] = r / div;
            intercept_cell(v, i);
        }
    }
}

void channel_rain_depths(std::span<const double> RAIN_STEP_DEPTH_IN, std::span<const int> CHAN_GRID_ELEMENT,
                         std::span<const int> CHAN_OUTFLOW_FLAG, int units_switch,
                         std::span<double> CHAN_RAIN_STEP_DEPTH) {
    const double div = depth_divisor(units_switch);
    const std::size_t n = std::min(CHAN_GRID_ELEMENT.size(), CHAN_RAIN_STEP_DEPTH.size());
    for (std::size_t j = 0; j < n; ++j) {
        if (value_or_zero(CHAN_OUTFLOW_FLAG, j) == 1) continue;
        const int cell = CHAN_GRID_ELEMENT[j];
        // Cell numbers are 1-based; an element with number 0 or one beyond the grid keeps its
        // earlier depth.
        if (cell < 1 || static_cast<std::size_t>(cell) > RAIN_STEP_DEPTH_IN.size()) continue;
        CHAN_RAIN_STEP_DEPTH[j] = RAIN_STEP_DEPTH_IN[static_cast<std::size_t>(cell - 1)] / div;
    }
}

// Works from the depths before interception, so a street receives rain that its cell's
// interception would have held back. Elements without a valid cell number are left unchanged.
void street_rain_depths(std::span<const double> RAIN_STEP_DEPTH_IN, std::span<const int> IGRIDN, int units_switch,
                        std::span<double> STR_RAIN_STEP_DEPTH) {
    const double div = depth_divisor(units_switch);
    const std::size_t n = std::min(IGRIDN.size(), STR_RAIN_STEP_DEPTH.size());
#pragma omp parallel for schedule(static) if (n >= PARALLEL_MIN_ELEMENTS)
    for (std::size_t s = 0; s < n; ++s) {
        const int cell = IGRIDN[s];
        if (cell < 1 || static_cast<std::size_t>(cell) > RAIN_STEP_DEPTH_IN.size()) continue;
        STR_RAIN_STEP_DEPTH[s] = RAIN_STEP_DEPTH_IN[static_cast<std::size_t>(cell - 1)] / div;
    }
}

void CHAN_RAIN(std::span<const double> CHAN_RAIN_STEP_DEPTH, std::span<const double> CHAN_SURFACE_AREA,
               std::span<const int> CHAN_OUTFLOW_FLAG, std::span<double> CHAN_VOLUME_CHANGE) {
    const std::size_t n =
        std::min({CHAN_RAIN_STEP_DEPTH.size(), CHAN_SURFACE_AREA.size(), CHAN_VOLUME_CHANGE.size()});
#pragma omp parallel for schedule(static) if (n >= PARALLEL_MIN_ELEMENTS)
    for (std::size_t j = 0; j < n; ++j) {
        // The same elements were passed over by channel_rain_depths, so their depth entry was not
        // refreshed for this step and must not be used.
        if (value_or_zero(CHAN_OUTFLOW_FLAG, j) == 1) continue;
        CHAN_VOLUME_CHANGE[j] += CHAN_RAIN_STEP_DEPTH[j] * CHAN_SURFACE_AREA[j];
    }
}

void STR_RAIN(std::span<const double> STR_RAIN_STEP_DEPTH, std::span<const double> STR_SURFACE_AREA,
              std::span<double> STR_DEPTH_CHANGE) {
    const std::size_t n = std::min({STR_RAIN_STEP_DEPTH.size(), STR_SURFACE_AREA.size(), STR_DEPTH_CHANGE.size()});
#pragma omp parallel for schedule(static) if (n >= PARALLEL_MIN_ELEMENTS)
    // Depth times area is a volume, so despite its name STR_DEPTH_CHANGE collects volume here.
    for (std::size_t s = 0; s < n; ++s) STR_DEPTH_CHANGE[s] += STR_RAIN_STEP_DEPTH[s] * STR_SURFACE_AREA[s];
}

// Writes only entries of cell c, so different cells can be handled by different threads. It adds
// to the volume change, which must therefore already hold the step's starting value.
void OVR_RAIN(int c, const OvrRainView& v, const OvrRainParams& p) {
    const auto i = static_cast<std::size_t>(c - 1);
    const double d = v.RAIN_STEP_DEPTH[i];
    const double A = v.OVR_RAIN_AREA[i];
    double As = 0.0;
    if (p.STREET_ELEMENT_COUNT >= 1) {
        const int e = value_or_zero(v.STR_ELEMENT_OF_CELL, i);
        if (e >= 1 && static_cast<std::size_t>(e) <= v.STR_SURFACE_AREA.size()) {
            // The street's area is taken out of the cell's share because STR_RAIN books the rain
            // on it; counting it in both places would create water.
            As = v.STR_SURFACE_AREA[static_cast<std::size_t>(e - 1)];
        }
    }
    const int kind = p.MULTCHN_SWITCH == 1 ? value_or_zero(v.MULTCHN_FLAG, i) : 0;
    // If the channel tables do not reach this cell, it is treated as an ordinary cell and its rain
    // stays on the floodplain.
    const bool mc_tables = i < v.MULTCHN_VOLUME_CHANGE.size() && i < v.MULTCHN_SURFACE_AREA.size();
    if ((kind == 1 || kind == 2) && mc_tables) {
        // rill, gully or street gutter: the channel surface takes its share and the
        // floodplain part the rest of the rain area, so that the cell receives its whole
        // rain (also a gutter, whose plan area is its width along the cell)
        const double Am = v.MULTCHN_SURFACE_AREA[i];
        if (kind == 1 && Am <= 0.0) return;
        // For d = 0.01, A = 100, Am = 10 and As = 20, the floodplain gets 0.7 and the channel 0.1,
        // leaving the area of 20 to the street.
        v.OVR_VOLUME_CHANGE[i] += d * (A - Am - As);
        v.MULTCHN_VOLUME_CHANGE[i] += d * Am;
    } else {
        v.OVR_VOLUME_CHANGE[i] += d * (A - As);
    }
}

}  // namespace rivula::floodplain

namespace rivula {

using floodplain::OvrRainParams;
using floodplain::OvrRainView;
using floodplain::RainParams;
using floodplain::RainScalars;
using floodplain::RainView;

void RAIN(Model& m) {
    RainState& r = m.rain;
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    // Depth tables shorter than the grid end the call before anything is changed.
    if (r.RAIN_STEP_DEPTH.size() < cells || r.RAIN_STEP_DEPTH_IN.size() < cells) return;

    RainParams p;
    p.TIME = m.clock.TIME;
    p.DT = m.clock.DT;
    p.UNITS_SWITCH = m.units.UNITS_SWITCH;
    p.RTT = r.RTT;
    p.RAIN_DISTRIB_NPTS = std::min<int>(r.RAIN_DISTRIB_NPTS, static_cast<int>(r.RAIN_DISTRIB.rows()));
    p.IRAINARF = r.IRAINARF;
    // Passing 0 when infiltration is off keeps rain_cells out of its Horton branch.
    p.INFMETHOD = m.control.INFIL == 1 ? m.infil.INFMETHOD : 0;
    p.ICHANNEL = m.control.ICHANNEL;
    p.OUTFLOW_NODE_COUNT = m.outflow.OUTFLOW_NODE_COUNT;
    p.RAINCELL_SWITCH = r.RAINCELL_SWITCH;
    p.RAINCELL_INTERVAL = r.RAINCELL_INTERVAL;
    // The count doubles as the row length when the depth table is indexed, so it must equal the
    // stored columns. On a mismatch 0 is passed, no interval is found and gridded rain gives zero
    // depths.
    p.RAINCELL_COUNT = static_cast<int>(r.RAINCELL_DEPTH.cols()) == r.RAINCELL_COUNT ? r.RAINCELL_COUNT : 0;

    // Trims each table to the grid's cells. This matters beyond safety of access: rain_cells takes
    // its number of cells from the length of RAIN_STEP_DEPTH.
    auto first = [cells](auto& table) { return std::span(table.data(), std::min(cells, table.size())); };
    RainView v;
    v.RAIN_DISTRIB = std::span<const double>(r.RAIN_DISTRIB.data(), r.RAIN_DISTRIB.size());
    v.RAINCELL_DEPTH = std::span<const double>(r.RAINCELL_DEPTH.data(), r.RAINCELL_DEPTH.size());
    v.OVR_OUTFLOW_NODE = first(m.floodplain.OVR_OUTFLOW_NODE);
    v.OVR_STAGE_NODE = first(m.floodplain.OVR_STAGE_NODE);
    if (m.control.ICHANNEL == 1) v.CHAN_INTERIOR_CELL = first(m.channel.CHAN_INTERIOR_CELL);
    if (m.control.ICHANNEL == 1) v.CHAN_TERMINUS_CELL = first(m.channel.CHAN_TERMINUS_CELL);
    v.RAINARF = first(r.RAINARF);
    v.RAIN_INTERCEPT_CAP = first(r.RAIN_INTERCEPT_CAP);
    v.RAIN_INTERCEPT_CUM = first(r.RAIN_INTERCEPT_CUM);
    // Must come before the span of this table is taken below, since growing the table can move its
    // storage and leave an older span dangling.
    if (r.RAIN_INTERCEPT_STEP.size() < cells) r.RAIN_INTERCEPT_STEP.assign(cells, 0.0);
    v.RAIN_STEP_DEPTH_IN = first(r.RAIN_STEP_DEPTH_IN);
    v.RAIN_STEP_DEPTH = first(r.RAIN_STEP_DEPTH);
    v.RAIN_INTERCEPT_STEP = first(r.RAIN_INTERCEPT_STEP);
    if (m.control.INFIL == 1) v.HORTON_T0 = first(m.infil.HORTON_T0);

    RainScalars s;
    s.RAIN_FRACTION_PREV = r.RAIN_FRACTION_PREV;
    s.RAIN_FRACTION = r.RAIN_FRACTION;
    floodplain::rain_cells(v, p, s);
    r.RAIN_FRACTION = s.RAIN_FRACTION;
    r.RAIN_STEP_TOTAL = s.RAIN_STEP_TOTAL;
    // The rain depths of the channel and street elements.
    if (m.control.STREET_SWITCH == 1 && !m.rain.STR_RAIN_STEP_DEPTH.empty()) {
        // Street and channel depths read RAIN_STEP_DEPTH_IN, so both calls have to follow
        // rain_cells.
        floodplain::street_rain_depths(r.RAIN_STEP_DEPTH_IN.span(), m.street.IGRIDN.span(), m.units.UNITS_SWITCH,
                                       m.rain.STR_RAIN_STEP_DEPTH.span());
    }
    if (m.control.ICHANNEL == 1 && !m.channel.CHAN_RAIN_STEP_DEPTH.empty()) {
        floodplain::channel_rain_depths(r.RAIN_STEP_DEPTH_IN.span(), m.channel.CHAN_GRID_ELEMENT.span(),
                                        m.channel.CHAN_OUTFLOW_FLAG.span(), m.units.UNITS_SWITCH,
                                        m.channel.CHAN_RAIN_STEP_DEPTH.span());
    }
}

// The spans refer to the model's own tables and own nothing, so the view must be built again if a
// table is resized. Spans of components that are switched off stay empty.
OvrRainView ovr_rain_view(Model& m) {
    OvrRainView v;
    v.RAIN_STEP_DEPTH = m.rain.RAIN_STEP_DEPTH.span();
    v.OVR_RAIN_AREA = m.floodplain.OVR_RAIN_AREA.span();
    v.OVR_VOLUME_CHANGE = m.floodplain.OVR_VOLUME_CHANGE.span();
    if (m.control.STREET_SWITCH == 1) v.STR_ELEMENT_OF_CELL = m.street.STR_ELEMENT_OF_CELL.span();
    if (m.control.STREET_SWITCH == 1) v.STR_SURFACE_AREA = m.street.STR_SURFACE_AREA.span();
    if (m.control.MULTCHN_SWITCH == 1) {
        v.MULTCHN_FLAG = m.multchn.MULTCHN_FLAG.span();
        v.MULTCHN_SURFACE_AREA = m.multchn.MULTCHN_SURFACE_AREA.span();
        v.MULTCHN_WIDTH = m.multchn.MULTCHN_WIDTH.span();
        v.MULTCHN_VOLUME_CHANGE = m.multchn.MULTCHN_VOLUME_CHANGE.span();
    }
    return v;
}

OvrRainParams ovr_rain_params(const Model& m) {
    OvrRainParams p;
    // A count of 0 with streets off stops OVR_RAIN from looking up a street, matching the empty
    // street spans of ovr_rain_view.
    p.STREET_ELEMENT_COUNT = m.control.STREET_SWITCH == 1 ? m.street.STREET_ELEMENT_COUNT : 0;
    p.MULTCHN_SWITCH = m.control.MULTCHN_SWITCH;
    p.CELL_SIZE = m.grid.CELL_SIZE;
    p.GUTTER_STRIP_WIDTH = m.units.metric() ? 1.22f : 4.0f;
    return p;
}

}  // namespace rivula
