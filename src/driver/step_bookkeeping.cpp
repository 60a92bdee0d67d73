/*
 * Books an accepted time step into the running state of the model: volumes, mud concentrations,
 * peak discharges, wet durations, storm position and inundated areas. The functions in the driver
 * namespace work on bare spans, while those taking the Model pick its tables, grow work tables
 * where needed and store the results. Parallel loops here write only the entry of their own cell
 * or block, and floating-point totals are added serially or from fixed blocks, so the thread count
 * does not alter them. Step amounts must still hold the accepted step's values when
 * cumulative_volumes adds them, since it resets some of them.
 */
#include "driver/step_bookkeeping.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "channel/channel_update.h"
#include "channel/street.h"
#include "common/parallel.h"
#include "model/model.h"
#include "structures/structure_steps.h"

namespace rivula::driver {

namespace {


// The block size fixes how the single-precision additions are grouped, so changing it can change
// the last digits of the area.
constexpr std::size_t AREA_BLOCK = 4096;          // cells per partial sum of the inundated area
// Bounds the stack array of partial sums; one batch covers 1024 x 4096 = 4194304 cells, and larger
// grids take further batches.
constexpr std::size_t AREA_BATCH_BLOCKS = 1024;   // partial sums of the inundated area held at once
// One threshold serves both unit systems and both water and sediment volumes; a volume exactly
// equal to it counts as none.
constexpr float MUD_MIN_VOLUME = 1e-4f;           // ft3 or m3: less water or sediment counts as none
constexpr float TWO_FEET_METRIC = 0.61f;          // m: the metric two-foot depth
constexpr float TWO_FEET_ENGLISH = 2.0f;          // ft

}  // namespace

// The caller keeps `travel` between steps, as it carries the distance covered since the last move.
// NEIGHBOR holds eight entries per cell, one for each direction, with 1-based cell numbers.
bool moving_storm_shift(float& travel, float speed, double dt, float cell_size, int direction,
                        std::span<const int> NEIGHBOR, std::span<double> rainarf, std::span<double> shift) {
    travel = travel + speed * static_cast<float>(dt);
    // Strictly greater: with cells of 100 and 20 travelled per step, the fifth step reaches 100
    // and stays, the sixth reaches 120 and moves the pattern by one cell.
    if (!(travel > cell_size)) return false;
    travel = 0.0f;
    const std::size_t cells = std::min({rainarf.size(), shift.size(), NEIGHBOR.size() / 8});
    // Checked before the subtraction below, which would wrap for direction 0 once converted to
    // unsigned. The travel has already gone back to 0 at this point.
    if (direction < 1 || direction > 8) return false;
    const auto d = static_cast<std::size_t>(direction - 1);
#pragma omp parallel for schedule(static) if (cells >= PARALLEL_MIN_ELEMENTS)
    // The new factors go to `shift` first because neighbours still have to be read with their old
    // values; writing into `rainarf` directly would let a factor move several cells in one pass
    // and depend on the loop order.
    for (std::size_t i = 0; i < cells; ++i) {
        const int n = NEIGHBOR[i * 8 + d];
        shift[i] = (n >= 1 && static_cast<std::size_t>(n) <= cells) ? rainarf[static_cast<std::size_t>(n - 1)] : 0.0;
    }
    std::copy(shift.begin(), shift.begin() + static_cast<std::ptrdiff_t>(cells), rainarf.begin());
    return true;
}

float inundated_area(std::span<const double> OVR_DEPTH, std::span<const double> OVR_SURFACE_AREA, float min_depth,
                     std::span<const int> MULTCHN_FLAG, std::span<const double> MULTCHN_SURFACE_AREA) {
    // The flag table may not be longer than the area table, because the loop checks its index
    // against the flags alone before reading the channel area.
    const bool channels = !MULTCHN_FLAG.empty() && MULTCHN_FLAG.size() <= MULTCHN_SURFACE_AREA.size();
    const std::size_t cells = std::min(OVR_DEPTH.size(), OVR_SURFACE_AREA.size());
    // Rounds up so that a partly filled last block is counted: 10000 cells give 3 blocks, the last
    // with 1808 cells.
    const std::size_t blocks = (cells + AREA_BLOCK - 1) / AREA_BLOCK;
    const double limit = static_cast<double>(min_depth);
    // The partial sums of a batch of blocks are formed side by side, then added
    // in block order: the same sum for any thread count.
    std::array<float, AREA_BATCH_BLOCKS> parts;
    float total = 0.0f;
    for (std::size_t first = 0; first < blocks; first += AREA_BATCH_BLOCKS) {
        const std::size_t count = std::min(AREA_BATCH_BLOCKS, blocks - first);
        const long n = static_cast<long>(count);
#pragma omp parallel for schedule(static) if (n >= 8)
        for (long k = 0; k < n; ++k) {
            const std::size_t b = first + static_cast<std::size_t>(k);
            float part = 0.0f;
            const std::size_t hi = std::min(cells, (b + 1) * AREA_BLOCK);
            for (std::size_t i = b * AREA_BLOCK; i < hi; ++i) {
                // a rill, gully or gutter cell counts its channel's plan area
                const bool channel = channels && i < MULTCHN_FLAG.size() && MULTCHN_FLAG[i] > 0;
                // A depth equal to the limit is dry. Each area is narrowed to single precision
                // before it is added, which is part of the result's rounding.
                if (OVR_DEPTH[i] > limit) part += static_cast<float>(channel ? MULTCHN_SURFACE_AREA[i] : OVR_SURFACE_AREA[i]);
            }
            parts[static_cast<std::size_t>(k)] = part;
        }
        for (std::size_t k = 0; k < count; ++k) total += parts[k];
    }
    return total;
}

void mudflow_cells(std::span<const double> OVR_DEPTH, std::span<const double> OVR_SURFACE_AREA,
                   std::span<const int> OVR_OUTFLOW_NODE, std::span<double> OVR_SED_VOLUME, std::span<double> OVR_CV,
                   std::span<double> MAX_CONC, std::span<double> CELL_VOLUME, std::span<double> cleared) {
    const std::size_t cells = std::min({OVR_DEPTH.size(), OVR_SURFACE_AREA.size(), OVR_SED_VOLUME.size(),
                                        OVR_CV.size(), MAX_CONC.size(), CELL_VOLUME.size()});
    const double small = static_cast<double>(MUD_MIN_VOLUME);
#pragma omp parallel for schedule(static) if (cells >= PARALLEL_MIN_ELEMENTS)
    for (std::size_t i = 0; i < cells; ++i) {
        // Zeroed ahead of the skips below, so that a skipped cell does not keep an amount from an
        // earlier step that mudflow_update would book again.
        if (i < cleared.size()) cleared[i] = 0.0;
        if (i < OVR_OUTFLOW_NODE.size() && OVR_OUTFLOW_NODE[i] == 1) continue;
        const double area = OVR_SURFACE_AREA[i];
        if (area <= 0.0) continue;
        // Taken before the clearing rules run; the difference at the end of the loop is then
        // either 0 or the whole sediment volume the cell had.
        const double held = OVR_SED_VOLUME[i];
        double X = OVR_DEPTH[i] * area;
        if (X <= small) {
            OVR_SED_VOLUME[i] = 0.0;
            OVR_CV[i] = 0.0;
            MAX_CONC[i] = 0.0;
            CELL_VOLUME[i] = 0.0;
            X = 0.0;
        } else {
            CELL_VOLUME[i] = X;
        }
        if (OVR_SED_VOLUME[i] <= small) {
            OVR_CV[i] = 0.0;
            MAX_CONC[i] = 0.0;
            OVR_SED_VOLUME[i] = 0.0;
        }
        // Divides only where water is left; in a dry cell the concentration was already set to 0
        // above, so the next test does not fire there.
        if (X > small) OVR_CV[i] = OVR_SED_VOLUME[i] / X;
        // More sediment than water volume: 12 of sediment in 10 of water gives 1.2, so the
        // sediment goes to 0 and 12 is reported as cleared. The water volume in CELL_VOLUME stays.
        if (OVR_CV[i] > 1.0) {
            OVR_CV[i] = 0.0;
            MAX_CONC[i] = 0.0;
            OVR_SED_VOLUME[i] = 0.0;
        }
        if (i < cleared.size()) cleared[i] = held - OVR_SED_VOLUME[i];
    }
}

}  // namespace rivula::driver

namespace rivula {

// Adds the step's amounts to the run totals. Without an applied floodplain update it returns
// early, so the inflow, evaporation, debris basin and structure sums below are left out too.
void cumulative_volumes(Model& m, bool floodplain_applied) {
    const ControlState& c = m.control;
    RainState& r = m.rain;
    InflowState& in = m.inflow;
    if (!floodplain_applied) {
        if (c.IRAIN == 1) {
            r.RAIN_STEP_DEPTH_IN.fill(0.0);
            r.RAIN_STEP_TOTAL = 0.0;
        }
        return;
    }

    // Limited to the length of the step-volume table; the optional tables are tested with `holds`
    // for each node instead, since they may be shorter.
    const int nodes = std::min<int>(in.INFLOW_FP_NODE_COUNT, static_cast<int>(in.INFLOW_NODE_STEP_VOL.size()));
    for (int k = 1; k <= nodes; ++k) {
        m.driver.STARTING_WS_VOLUME += in.INFLOW_NODE_STEP_VOL(k);
        if (c.MUD == 1 && in.INFLOW_STEP_VOL_BULKED.holds(k)) {
            in.INFLOW_VOL_BULKED += in.INFLOW_STEP_VOL_BULKED(k);
            // the sediment of the bulked inflow, trapped by a debris basin or not
            if (in.INFLOW_CONC.holds(k)) m.sediment.MUD_SED_INFLOW_VOLUME += in.INFLOW_STEP_VOL_BULKED(k) * in.INFLOW_CONC(k);
        }
        const bool withdrawal = in.INFLOW_NODE_TYPE.holds(k) && (in.INFLOW_NODE_TYPE(k) == INFLOW_TYPE_WITHDRAWAL ||
                                                                  in.INFLOW_NODE_TYPE(k) == INFLOW_TYPE_WITHDRAWAL_2);
        // A withdrawal is given as a rate, so it becomes a volume through the step length.
        if (withdrawal && in.INFLOW_DIVERT_RATE.holds(k)) in.INFLOW_DIVERT_VOLUME += in.INFLOW_DIVERT_RATE(k) * m.clock.DT;
    }

    if (c.IRAIN == 1) {
        if (r.RAINCELL_SWITCH != 1) {
            // With uniform rain the step total is added once and then zeroed, so a later call
            // cannot add it again.
            r.RAIN_FRACTION_PREV = r.RAIN_FRACTION;
            r.RAIN_CUMULATIVE += r.RAIN_STEP_TOTAL;
            r.RAIN_STEP_TOTAL = 0.0;
        } else {
            const std::size_t n = std::min(r.RAIN_STEP_DEPTH_IN.size(), r.RAINCELL_CUM_DEPTH.size());
            // With rain by cell the cumulative rain is the largest depth of a single cell.
            // Starting from the previous value keeps it from falling: 1.2 before and cells at 1.1
            // and 1.4 give 1.4.
            double largest = r.RAIN_CUMULATIVE;
            for (std::size_t i = 1; i <= n; ++i) {
                r.RAINCELL_CUM_DEPTH(static_cast<long>(i)) += r.RAIN_STEP_DEPTH_IN(static_cast<long>(i));
                largest = std::max(largest, r.RAINCELL_CUM_DEPTH(static_cast<long>(i)));
            }
            r.RAIN_CUMULATIVE = largest;
        }
    }
    if (c.EVAP_SWITCH == 1) {
        // The total is stored in single precision; adding in double leaves just one rounding per
        // step.
        m.evap.EVAP_TOTAL = static_cast<float>(static_cast<double>(m.evap.EVAP_TOTAL) + m.evap.EVAP_STEP_DEPTH);
    }
    SedimentState& sed = m.sediment;
    // The test uses the volume before this step, so the step that crosses the capacity is still
    // booked whole and later ones are not.
    if (c.DEBRIS_BASIN_SWITCH == 1 && sed.DEBRIS_BASIN_VOLUME < static_cast<double>(sed.DEBRIS_BASIN_CAPACITY)) {
        sed.DEBRIS_BASIN_VOLUME += sed.DEBRIS_BASIN_STEP_VOL;
        if (c.MUD == 1) sed.DEBRIS_BASIN_SED_VOLUME += sed.DEBRIS_BASIN_STEP_SED;
    }
    structures::structure_report_sums(m);
}

void mudflow_update(Model& m) {
    if (m.control.MUD != 1) return;
    SedimentState& s = m.sediment;
    FloodplainState& fp = m.floodplain;
    const std::size_t cells = fp.OVR_DEPTH.size();
    // mudflow_cells stops at the shortest of its tables, so a short work table would leave the
    // last cells without an update.
    if (fp.CELL_VOLUME.size() < cells) fp.CELL_VOLUME.resize(cells, 0.0);
    if (s.MAX_CONC.size() < cells) s.MAX_CONC.resize(cells, 0.0);
    if (s.OVR_MUD_SED_CLEARED.size() < cells) s.OVR_MUD_SED_CLEARED.resize(cells, 0.0);
    driver::mudflow_cells(fp.OVR_DEPTH.span(), fp.OVR_SURFACE_AREA.span(), fp.OVR_OUTFLOW_NODE.span(),
                          s.OVR_SED_VOLUME.span(), s.OVR_CV.span(), s.MAX_CONC.span(), fp.CELL_VOLUME.span(),
                          s.OVR_MUD_SED_CLEARED.span());
    // What the rules cleared has settled: a run total, summed in cell order.
    double deposited = 0.0;
    // Added serially, because a parallel reduction could round differently with another number of
    // threads.
    for (const double x : s.OVR_MUD_SED_CLEARED) deposited += x;
    s.MUD_SED_DEPOSITED_VOLUME += deposited;
    // The channel and street elements of the cells (each cell owns its own).
    if (m.control.ICHANNEL == 1 && m.channel.CHAN_ELEMENT_COUNT > 0) channel::channel_mudflow_concentrations(m);
    if (m.control.STREET_SWITCH == 1 && m.street.STREET_ELEMENT_COUNT > 0) channel::street_mudflow_concentrations(m);
}

void outflow_node_maxima(Model& m) {
    OutflowState& o = m.outflow;
    const int nodes = std::min({o.OUTFLOW_NODE_COUNT, static_cast<int>(o.OUTFLOW_NODE_Q.size()),
                                static_cast<int>(o.MAX_OUTFLOW_Q.size()), static_cast<int>(o.MAX_OUTFLOW_Q_TIME.size())});
    for (int k = 1; k <= nodes; ++k) {
        // Discharge and time change together, and a value equal to the stored maximum leaves both
        // alone. The time is in hours, as the clock advances by DT over the seconds in an hour.
        if (o.OUTFLOW_NODE_Q(k) > static_cast<double>(o.MAX_OUTFLOW_Q(k))) {
            o.MAX_OUTFLOW_Q(k) = static_cast<float>(o.OUTFLOW_NODE_Q(k));
            o.MAX_OUTFLOW_Q_TIME(k) = m.clock.TIME;
        }
    }
}

// Credits the whole step to a cell according to its depth at the end of the step. The two
// durations are independent and grow in seconds, the unit of DT.
void depth_duration(Model& m) {
    OutputState& out = m.output;
    const Table<double>& depth = m.floodplain.OVR_DEPTH;
    const std::size_t cells =
        std::min({depth.size(), out.DEPTH_DURATION_TIME.size(), out.DEPTH_DURATION_2FT.size()});
    const double limit = static_cast<double>(m.control.DEPTH_DURATION);
    const double two_feet = static_cast<double>(m.units.metric() ? driver::TWO_FEET_METRIC : driver::TWO_FEET_ENGLISH);
    const auto dt = static_cast<float>(m.clock.DT);
    const double* h = depth.data();
    float* t1 = out.DEPTH_DURATION_TIME.data();
    float* t2 = out.DEPTH_DURATION_2FT.data();
#pragma omp parallel for schedule(static) if (cells >= PARALLEL_MIN_ELEMENTS)
    for (std::size_t i = 0; i < cells; ++i) {
        if (h[i] >= limit) t1[i] += dt;
        if (h[i] >= two_feet) t2[i] += dt;
    }
}

void moving_storm(Model& m) {
    RainState& r = m.rain;
    if (m.control.IRAIN != 1 || r.MOVING_STORM != 1) return;
    const std::size_t cells = r.RAINARF.size();
    // The shift covers only as many cells as the work table holds, so it is grown to the full
    // pattern first.
    if (r.RAINARF_SHIFT.size() < cells) r.RAINARF_SHIFT.resize(cells, 0.0);
    driver::moving_storm_shift(r.STORM_TRAVEL, r.STORM_SPEED, m.clock.DT, m.grid.CELL_SIZE, r.STORM_DIRECTION,
                               std::span<const int>(m.grid.NEIGHBOR.data(), m.grid.NEIGHBOR.size()), r.RAINARF.span(),
                               r.RAINARF_SHIFT.span());
}

// Empty spans switch the multiple-channel rule off in inundated_area, so that each wet cell then
// counts its full surface area.
float floodplain_inundated_area(const Model& m) {
    const bool multchn = m.control.MULTCHN_SWITCH == 1;
    return driver::inundated_area(m.floodplain.OVR_DEPTH.span(), m.floodplain.OVR_SURFACE_AREA.span(),
                                  m.driver.HYDRAULIC_DEPTH_MIN,
                                  multchn ? m.multchn.MULTCHN_FLAG.span() : std::span<const int>(),
                                  multchn ? m.multchn.MULTCHN_SURFACE_AREA.span() : std::span<const double>());
}

// `fp_area` is 0 until this has run, so its address may go to inundated_areas only afterwards.
void StepSumsBeside::run() {
    balance = balance_cell_sums(m_);
    // (inside the maxima's team the area's own parallel loop runs on this thread alone: the same sum)
    fp_area = floodplain_inundated_area(m_);
}

void inundated_areas(Model& m, const float* fp_area) {
    m.balance.FP_INUNDATED_AREA = fp_area != nullptr ? *fp_area : floodplain_inundated_area(m);
    // The channel elements deeper than the minimum flow depth, by top width and
    // length, summed in element order.
    float area = 0.0f;
    // Without channel routing the area stays 0 and is still stored, replacing the value of the
    // previous step.
    const ChannelState& ch = m.channel;
    if (m.control.ICHANNEL == 1) {
        const auto hmin = static_cast<double>(m.driver.HYDRAULIC_DEPTH_MIN);
        for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
            if (ch.CHAN_DEPTH(e) > hmin) area += ch.CHAN_TOP_WIDTH(e) * ch.CHAN_LENGTH(e);
        }
    }
    m.balance.CHAN_INUNDATED_AREA = area;
}

}  // namespace rivula
