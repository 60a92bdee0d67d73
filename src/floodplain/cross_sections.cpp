/*
 * Measures the flow through lines of floodplain cells. One call of CROSS1 adds a computed step to
 * running sums of discharge, width, depth, water surface and velocity, and updates peaks and
 * volumes; CROSS2 turns those sums into averages over the steps added, writes them and clears them
 * for the next interval. Both work on the same FpxsecState, whose FPXSEC_SUM_COUNT ties them
 * together as the divisor. The overloads taking a Model gather its tables into spans, leaving
 * those of switched-off components empty, and pass them to the routines in the floodplain
 * namespace.
 */
#include "floodplain/cross_sections.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "model/model.h"

namespace rivula::floodplain {

namespace {

using records::Layout;
using records::Value;

constexpr float FLOWING = 0.001f;             // cfs or m3/s: a smaller discharge carries no width, counts no cell
constexpr float ADJACENT_WIDTH = 0.7071f;     // share of an adjacent side's width
constexpr float AREA_MIN = 0.001f;            // ft2 or m2: a smaller flow area gives no velocity
constexpr float DEPTH_SUM_MIN_ENGLISH = 0.01f;   // ft
constexpr float DEPTH_SUM_MIN_METRIC = 0.003f;   // m
constexpr float SUMMED_STEPS_MIN = 0.01f;     // fewer summed steps write no cell records
constexpr float AVERAGE_STEPS_MIN = 1.0e-5f;  // fewer summed steps leave the sums as they are
constexpr int WINDOW_STEPS = 20;

// Cell and direction both count from 1, with the 8 sides of a cell stored together: cell 3,
// direction 2 lies at 2 x 8 + 1 = 17. A cell of 0 would wrap to a huge index, so callers test for
// it first.
std::size_t side(int cell, int dir) { return static_cast<std::size_t>(cell - 1) * 8 + static_cast<std::size_t>(dir - 1); }


}  // namespace

// Directions 1 to 4 take no neighbour (0), while 5 to 8 also name the side whose neighbouring cell
// adds its own main-side discharge. Any other direction returns the default value, which CROSS1
// recognises by main being 0.
SectionSides section_sides(int d) {
    switch (d) {
        case 1: return {1, 5, 8, 0};
        case 2: return {2, 5, 6, 0};
        case 3: return {3, 6, 7, 0};
        case 4: return {4, 7, 8, 0};
        case 5: return {5, 1, 2, 3};
        case 6: return {6, 2, 3, 4};
        case 7: return {7, 3, 4, 2};
        case 8: return {8, 4, 1, 3};
        default: return {};
    }
}

// Adds one step to the sums of every section with a valid direction. Side discharges are positive
// into the cell while section totals are positive along the section direction, hence the sign
// changes below. An optional component takes part only when its switch is 1 and its table is not
// empty.
void CROSS1(FpxsecState& x, const CrossSectionCells& cells, const CrossSectionParams& p) {
    const bool mud = p.MUD == 1;
    const bool multchn = p.MULTCHN_SWITCH == 1 && !cells.MULTCHN_FLAG.empty();
    const bool channels = p.ICHANNEL == 1 && !cells.CHAN_ELEMENT_OF_CELL.empty();
    const bool streets = p.STREET_SWITCH == 1 && !cells.STR_ELEMENT_OF_CELL.empty();
    const double depth_sum_min =
        p.UNITS_SWITCH == 1 ? static_cast<double>(DEPTH_SUM_MIN_METRIC) : static_cast<double>(DEPTH_SUM_MIN_ENGLISH);
    const long cols = static_cast<long>(x.FPXSEC_CELLS.cols());

    for (int i = 1; i <= x.FPXSEC_COUNT; ++i) {
        const SectionSides sd = section_sides(x.FPXSEC_DIR(i));
        if (sd.main == 0) continue;
        // With FPXSEC_SINGLE_DIR at 1 only the main side's discharge is taken; otherwise the two
        // adjacent sides and the neighbour join it.
        const bool three = x.FPXSEC_SINGLE_DIR(i) != 1;
        double Q = 0.0;
        double W = 0.0;
        double depth_sum = 0.0;
        double ws_sum = 0.0;
        int counted = 0;
        double conc_sum = 0.0;
        // Cleared at each step, so what CROSS2 later prints is the street discharge of the latest
        // step, not an average.
        if (streets && x.FPXSEC_STREET_VALUES.holds(i)) x.FPXSEC_STREET_VALUES(i) = 0.0;

        const long n = std::min<long>(x.FPXSEC_NCELLS(i), cols);
        for (long j = 1; j <= n; ++j) {
            const int k = x.FPXSEC_CELLS(i, j);
            if (k <= 0) continue;
            const auto c = static_cast<std::size_t>(k - 1);
            // 1. Depth of the cell.
            double h = cells.OVR_DEPTH[c];
            // For a flagged cell the channel depth replaces the overland depth, in the mean depth
            // and the water surface alike.
            if (multchn && value_or_zero(cells.MULTCHN_FLAG, c) > 0) h = value_or_zero(cells.MULTCHN_DEPTH, c);
            // 2. Discharge of the cell across the section (+ = into the cell).
            const double q_main = cells.OVR_Q_DIR[side(k, sd.main)];
            const double q_adj1 = cells.OVR_Q_DIR[side(k, sd.adjacent1)];
            const double q_adj2 = cells.OVR_Q_DIR[side(k, sd.adjacent2)];
            double q = q_main;
            int nb = 0;
            if (three) {
                q += q_adj1;
                q += q_adj2;
                if (sd.neighbour != 0) {
                    nb = cells.NEIGHBOR[side(k, sd.neighbour)];
                    // Only the neighbour's discharge is borrowed; its depth and width stay out of
                    // this cell's figures.
                    if (nb > 0) q += cells.OVR_Q_DIR[side(nb, sd.main)];
                }
            }
            // Weights the concentration by the overland discharge alone, so it must come before
            // the street discharge is added to q; the street part follows with its own
            // concentration.
            if (mud) conc_sum += value_or_zero(cells.OVR_CV, c) * q;
            // 3. Street discharge over the same sides.
            if (streets) {
                const int s = value_or_zero(cells.STR_ELEMENT_OF_CELL, c);
                if (s > 0) {
                    double qs = value_or_zero(cells.STR_Q_DIR, side(s, sd.main));
                    if (three) {
                        qs += value_or_zero(cells.STR_Q_DIR, side(s, sd.adjacent1));
                        qs += value_or_zero(cells.STR_Q_DIR, side(s, sd.adjacent2));
                        if (nb > 0) {
                            const int sn = value_or_zero(cells.STR_ELEMENT_OF_CELL, static_cast<std::size_t>(nb - 1));
                            if (sn > 0) qs += value_or_zero(cells.STR_Q_DIR, side(sn, sd.main));
                        }
                    }
                    q += qs;
                    // Subtracted because qs is positive into the cell, which makes the stored
                    // street discharge positive along the section.
                    if (x.FPXSEC_STREET_VALUES.holds(i)) x.FPXSEC_STREET_VALUES(i) -= qs;
                    if (mud) conc_sum += value_or_zero(cells.STR_SED_CONC, static_cast<std::size_t>(s - 1)) * qs;
                }
            }
            // 4. Flow width of the sides that carry flow.
            if (std::fabs(q_main) > FLOWING) W += cells.OVR_FLOW_WIDTH_DIR[side(k, sd.main)];
            if (std::fabs(q_adj1) > FLOWING) W += ADJACENT_WIDTH * cells.OVR_FLOW_WIDTH_DIR[side(k, sd.adjacent1)];
            if (std::fabs(q_adj2) > FLOWING) W += ADJACENT_WIDTH * cells.OVR_FLOW_WIDTH_DIR[side(k, sd.adjacent2)];
            if (multchn && value_or_zero(cells.MULTCHN_FLAG, c) > 0) W += value_or_zero(cells.MULTCHN_WIDTH, c);
            // 5. The channel discharge counts in the section.
            if (channels) {
                const int ch = value_or_zero(cells.CHAN_ELEMENT_OF_CELL, c);
                // The sign turns twice, here and in step 6, so a positive channel discharge raises
                // the section total: q = -10 with 40 in the channel becomes -50, and Q grows by
                // 50.
                if (ch > 0) q -= value_or_zero(cells.CHAN_DISCHARGE, static_cast<std::size_t>(ch - 1));
            }
            // 6. The section discharge is positive in the section direction.
            Q -= q;
            // 7. A cell with water counts while the running discharge flows on.
            if (Q > FLOWING && h > 0.0) {
                depth_sum += h;
                ws_sum += cells.CELL_ELEV[c] + h;
                ++counted;
            }
            // 8. The cell's own sums and maxima.
            const double aq = std::fabs(q);
            // The discharge sum keeps its sign, so reversing flow cancels in the cell's average,
            // whereas the volumes and the peak below use the magnitude and grow with flow either
            // way.
            x.FPXSEC_NODE_Q_SUM(i, j) -= q;
            x.FPXSEC_NODE_MAX_VOLUME(i, j) += p.DT * aq;
            x.FPXSEC_VOLUME(i) += p.DT * aq;
            if (aq > static_cast<double>(x.FPXSEC_NODE_QMAX(i, j))) {
                x.FPXSEC_NODE_QMAX(i, j) = static_cast<float>(aq);
                x.FPXSEC_NODE_QMAX_TIME(i, j) = p.TIME;
            }
        }

        // Guards the divisions by counted. A step without a counted cell adds nothing to these
        // sums yet still raises FPXSEC_SUM_COUNT, so it lowers the averages: 4 steps at 50 among
        // 10 steps average 20.
        if (counted > 0) {
            const double mean_depth = depth_sum / counted;
            x.FPXSEC_Q_SUM(i) += Q;
            x.FPXSEC_WS_SUM(i) += ws_sum / counted;
            x.FPXSEC_WIDTH_SUM(i) += W;
            x.FPXSEC_DEPTH_SUM(i) += mean_depth;
            // The sum carries the sign of flow into the cells, opposite to Q, hence the magnitude:
            // 0.2 x -10 = -2 over Q = 10 gives 0.2.
            if (mud && Q > FLOWING) x.FPXSEC_CONC_SUM(i) += std::fabs(conc_sum / Q);
            const double A = mean_depth * W;
            // The area test also keeps a step with no flowing width from dividing by zero. A mean
            // depth of 2 over a width of 50 gives an area of 100, and Q = 300 then adds a velocity
            // of 3.
            if (A > AREA_MIN && x.FPXSEC_DEPTH_SUM(i) > depth_sum_min) x.FPXSEC_VEL_SUM(i) += Q / A;
        }

        // The moving window of the latest 20 section discharges.
        for (int w = 1; w < WINDOW_STEPS; ++w) x.FPXSEC_Q_WINDOW(i, w) = x.FPXSEC_Q_WINDOW(i, w + 1);
        x.FPXSEC_Q_WINDOW(i, WINDOW_STEPS) = Q;
        double window = 0.0;
        for (int w = 1; w <= WINDOW_STEPS; ++w) window += x.FPXSEC_Q_WINDOW(i, w);
        // The magnitude is taken after averaging, so opposite discharges cancel, and the peak is
        // one of smoothed flow: a single step of 200 among 19 zeros counts as 10.
        const double mean = std::fabs(window / WINDOW_STEPS);
        if (mean > x.FPXSEC_QMAX(i)) {
            x.FPXSEC_QMAX(i) = mean;
            x.FPXSEC_QMAX_TIME(i) = static_cast<float>(p.TIME);
        }

        if (streets && x.FPXSEC_STREET_VALUES.holds(i) && x.FPXSEC_STREET_QMAX.holds(i)) {
            const double qs = std::fabs(x.FPXSEC_STREET_VALUES(i));
            if (qs > static_cast<double>(x.FPXSEC_STREET_QMAX(i))) {
                x.FPXSEC_STREET_QMAX(i) = static_cast<float>(qs);
                x.FPXSEC_STREET_QMAX_TIME(i) = static_cast<float>(p.TIME);
            }
        }
    }
    // Raised once per call, outside the section loop, because all sections share the one divisor.
    x.FPXSEC_SUM_COUNT += 1.0f;
}

// Closes an output interval: cell averages, section averages and street discharges are written for
// time t, then the interval sums restart. Peaks, volumes and the 20-step window are left alone and
// carry on across intervals. A null file skips its records, but the sums are still averaged and
// cleared.
void CROSS2(FpxsecState& x, const CrossSectionParams& p, double t, records::RecordFile* crossq,
            records::RecordFile* hycross, records::RecordFile* hystreet, std::span<const int> street_cells) {
    static const Layout street_layout("( 3X I9 F10.2 F12.2 )");
    const float S = x.FPXSEC_SUM_COUNT;
    const double Sd = static_cast<double>(S);
    const bool mud = p.MUD == 1;
    const long cols = static_cast<long>(x.FPXSEC_CELLS.cols());
    for (int i = 1; i <= x.FPXSEC_COUNT; ++i) {
        const long n = std::min<long>(x.FPXSEC_NCELLS(i), cols);
        for (long j = 1; j <= n; ++j) {
            const int k = x.FPXSEC_CELLS(i, j);
            if (k <= 0) continue;
            if (S > SUMMED_STEPS_MIN && crossq != nullptr) {
                crossq->write_list({Value(static_cast<long long>(k)), Value(t), Value(x.FPXSEC_NODE_Q_SUM(i, j) / Sd)});
            }
            x.FPXSEC_NODE_Q_SUM(i, j) = 0.0;
        }
        // The sums become averages in place, which is why they are written before the clearing
        // loop at the end. With no summed step the division is skipped and they stay as they are.
        if (S > AVERAGE_STEPS_MIN) {
            x.FPXSEC_Q_SUM(i) /= Sd;
            x.FPXSEC_VEL_SUM(i) /= Sd;
            x.FPXSEC_WIDTH_SUM(i) /= Sd;
            x.FPXSEC_DEPTH_SUM(i) /= Sd;
            x.FPXSEC_WS_SUM(i) /= Sd;
            if (mud) x.FPXSEC_CONC_SUM(i) /= Sd;
        }
        if (hycross != nullptr) {
            const Value section(static_cast<long long>(i));
            // Mudflow runs add the concentration as an eighth value; a MUD other than 0 or 1
            // writes no section record.
            if (p.MUD == 0) {
                hycross->write_list({section, Value(t), Value(x.FPXSEC_Q_SUM(i)), Value(x.FPXSEC_VEL_SUM(i)),
                                     Value(x.FPXSEC_WIDTH_SUM(i)), Value(x.FPXSEC_DEPTH_SUM(i)),
                                     Value(x.FPXSEC_WS_SUM(i))});
            } else if (mud) {
                hycross->write_list({section, Value(t), Value(x.FPXSEC_Q_SUM(i)), Value(x.FPXSEC_VEL_SUM(i)),
                                     Value(x.FPXSEC_WIDTH_SUM(i)), Value(x.FPXSEC_DEPTH_SUM(i)),
                                     Value(x.FPXSEC_WS_SUM(i)), Value(x.FPXSEC_CONC_SUM(i))});
            }
        }
        const bool has_street = static_cast<std::size_t>(i) <= street_cells.size() && street_cells[static_cast<std::size_t>(i - 1)] != 0;
        if (p.STREET_SWITCH == 1 && has_street && hystreet != nullptr && x.FPXSEC_STREET_VALUES.holds(i)) {
            hystreet->write(street_layout, {Value(static_cast<long long>(i)), Value(t), Value(x.FPXSEC_STREET_VALUES(i))});
        }
    }
    // Reset together with the sums, since a count kept from the old interval would make the next
    // averages too small.
    x.FPXSEC_SUM_COUNT = 0.0f;
    for (int i = 1; i <= x.FPXSEC_COUNT; ++i) {
        x.FPXSEC_Q_SUM(i) = 0.0;
        x.FPXSEC_VEL_SUM(i) = 0.0;
        x.FPXSEC_WIDTH_SUM(i) = 0.0;
        x.FPXSEC_DEPTH_SUM(i) = 0.0;
        x.FPXSEC_WS_SUM(i) = 0.0;
        if (mud) x.FPXSEC_CONC_SUM(i) = 0.0;
    }
}

}  // namespace rivula::floodplain

namespace rivula {

namespace {

floodplain::CrossSectionParams cross_params(const Model& m) {
    floodplain::CrossSectionParams p;
    p.TIME = m.clock.TIME;
    p.DT = m.clock.DT;
    p.UNITS_SWITCH = m.units.UNITS_SWITCH;
    p.MUD = m.control.MUD;
    p.MULTCHN_SWITCH = m.control.MULTCHN_SWITCH;
    p.ICHANNEL = m.control.ICHANNEL;
    p.STREET_SWITCH = m.control.STREET_SWITCH;
    return p;
}

// The tables hold every cell the sections name (checked by the reader) and 8 sides per cell.
bool cells_complete(const Model& m) {
    // A negative count is raised to 0 first, as converting it to an unsigned size would give a
    // huge number.
    const auto n = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    const auto& fp = m.floodplain;
    return fp.OVR_Q_DIR.size() >= 8 * n && fp.OVR_FLOW_WIDTH_DIR.size() >= 8 * n && m.grid.NEIGHBOR.size() >= 8 * n &&
           fp.OVR_DEPTH.size() >= n && m.grid.CELL_ELEV.size() >= n;
}

}  // namespace

void CROSS1(Model& m) {
    // With incomplete tables the step is skipped entirely, count included, so it does not dilute
    // the averages.
    if (m.fpxsec.FPXSEC_COUNT < 1 || !cells_complete(m)) return;
    const auto& fp = m.floodplain;
    floodplain::CrossSectionCells cells;
    cells.OVR_Q_DIR = {fp.OVR_Q_DIR.data(), fp.OVR_Q_DIR.size()};
    cells.OVR_FLOW_WIDTH_DIR = {fp.OVR_FLOW_WIDTH_DIR.data(), fp.OVR_FLOW_WIDTH_DIR.size()};
    cells.NEIGHBOR = {m.grid.NEIGHBOR.data(), m.grid.NEIGHBOR.size()};
    cells.OVR_DEPTH = fp.OVR_DEPTH.span();
    cells.CELL_ELEV = m.grid.CELL_ELEV.span();
    if (m.control.MUD == 1) cells.OVR_CV = m.sediment.OVR_CV.span();
    // The rill and gully depths and widths.
    if (m.control.MULTCHN_SWITCH == 1 && m.multchn.MULTCHN_FLAG.size() >= fp.OVR_DEPTH.size()) {
        cells.MULTCHN_FLAG = m.multchn.MULTCHN_FLAG.span();
        cells.MULTCHN_DEPTH = m.multchn.MULTCHN_DEPTH.span();
        cells.MULTCHN_WIDTH = m.multchn.MULTCHN_WIDTH.span();
    }
    // The channel discharge of a cell's channel element counts in the section.
    if (m.control.ICHANNEL == 1 && m.channel.CHAN_ELEMENT_COUNT > 0) {
        cells.CHAN_ELEMENT_OF_CELL = m.channel.CHAN_ELEMENT_OF_CELL.span();
        cells.CHAN_DISCHARGE = m.channel.CHAN_DISCHARGE.span();
    }
    if (m.control.STREET_SWITCH == 1 && m.street.STREET_ELEMENT_COUNT > 0) {
        cells.STR_ELEMENT_OF_CELL = m.street.STR_ELEMENT_OF_CELL.span();
        cells.STR_Q_DIR = {m.street.STR_Q_DIR.data(), m.street.STR_Q_DIR.size()};
    }
    floodplain::CROSS1(m.fpxsec, cells, cross_params(m));
}

void CROSS2(Model& m) {
    FpxsecState& x = m.fpxsec;
    if (x.FPXSEC_COUNT < 1) return;
    // One mark per section, set when at least one of its cells has a street element; only marked
    // sections get a street record.
    std::vector<int> street_cells(static_cast<std::size_t>(x.FPXSEC_COUNT), 0);
    if (m.control.STREET_SWITCH == 1) {
        const auto& str = m.street.STR_ELEMENT_OF_CELL;
        for (int i = 1; i <= x.FPXSEC_COUNT; ++i) {
            const long n = std::min<long>(x.FPXSEC_NCELLS(i), static_cast<long>(x.FPXSEC_CELLS.cols()));
            for (long j = 1; j <= n; ++j) {
                const int k = x.FPXSEC_CELLS(i, j);
                if (str.holds(k) && str(k) > 0) street_cells[static_cast<std::size_t>(i - 1)] = 1;
            }
        }
    }
    // The records carry the scheduled output time rather than the clock's current TIME.
    floodplain::CROSS2(x, cross_params(m), m.clock.NEXT_OUTPUT_TIME, m.files.file(CROSSQ_TMP_UNIT),
                       m.files.file(HYCROSS_TMP_UNIT), m.files.file(HYSTREET_TMP_UNIT), street_cells);
}

}  // namespace rivula
