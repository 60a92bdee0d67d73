#include "driver/volume_balance.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <omp.h>

#include "channel/channel_update.h"
#include "common/parallel.h"
#include "floodplain/floodplain.h"
#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::driver {

namespace {

constexpr float BLOCKED_AREA = 1e-5f;          // ft2 or m2: a cell this small counts only in the building-rain mode
constexpr float RAIN_AREA_MIN_ENGLISH = 0.001f;  // ft2: smaller cells take no part in the rain volume

int at(std::span<const int> t, std::size_t i) { return i < t.size() ? t[i] : 0; }
double at(std::span<const double> t, std::size_t i) { return i < t.size() ? t[i] : 0.0; }

}  // namespace

double storage_table_volume(double depth, double area, std::span<const double> D, std::span<const double> V, int N) {
    N = std::min({N, static_cast<int>(D.size()), static_cast<int>(V.size())});
    if (N < 1) return 0.0;
    auto d = [&](int r) { return D[static_cast<std::size_t>(r - 1)]; };
    auto vol = [&](int r) { return V[static_cast<std::size_t>(r - 1)]; };
    if (depth >= d(N)) return area * (depth - d(N)) + vol(N);
    if (N < 2) return 0.0;
    for (int r = N - 1; r >= 1; --r) {
        if (depth > d(r)) {
            const double len = d(r + 1) - d(r);
            if (!(len > 0.0)) return vol(r + 1);
            return (depth - d(r)) * (vol(r + 1) - vol(r)) / len + vol(r);
        }
    }
    return 0.0;
}

namespace {

using CellSums = BalanceCellSums;  // what one cell adds, or the sums

// What one cell adds to each sum, and whether its step rain is counted (and so
// cleared).
struct CellTerms : CellSums {
    bool counts_rain = false;
};

// The switches of the call, formed once.
struct BalanceSwitches {
    bool english = false;
    double to_balance = 1.0;
    bool mud = false;
    bool streets = false;
    bool channels = false;
    double cell_area = 0.0;
};

inline __attribute__((always_inline)) CellTerms cell_terms(const BalanceView& v, const BalanceParams& p,
                                                           const BalanceSwitches& w, std::size_t i) {
    CellTerms t;
    const double area = v.OVR_SURFACE_AREA[i];
    const bool outflow = p.OUTFLOW_NODE_COUNT > 0 && at(v.OVR_OUTFLOW_NODE, i) == 1;
    const bool interior = w.channels && at(v.CHAN_INTERIOR_CELL, i) > 0;

    // rain of the step on the cell
    const bool channel_cell = w.channels && (at(v.CHAN_INTERIOR_CELL, i) > 0 || at(v.CHAN_TERMINUS_CELL, i) == 1);
    if (p.IRAIN == 1 && !outflow && !channel_cell) {
        const bool big = w.english ? area > static_cast<double>(RAIN_AREA_MIN_ENGLISH) : area > 0.0;
        if ((big || p.BLOCKED_CELL_RAIN_SWITCH != 0) && i < v.RAIN_STEP_DEPTH_IN.size()) {
            t.rain = at(v.OVR_RAIN_AREA, i) * v.RAIN_STEP_DEPTH_IN[i];
            t.counts_rain = true;
        }
    }

    const bool counted = (!outflow || at(v.OVR_STAGE_NODE, i) != 0) &&
                         (area > static_cast<double>(BLOCKED_AREA) || p.BLOCKED_CELL_RAIN_SWITCH != 0) && !interior;
    if (!counted) return t;

    const int e = w.streets ? at(v.STR_ELEMENT_OF_CELL, i) : 0;
    const bool street_cell = e >= 1 && static_cast<std::size_t>(e) <= v.STR_DEPTH.size() &&
                             static_cast<std::size_t>(e) <= v.STR_SURFACE_AREA.size();
    if (p.IRAIN == 1 && at(v.RAIN_INTERCEPT_CAP, i) > 0.0) {
        double a = at(v.OVR_RAIN_AREA, i);
        if (street_cell) a -= v.STR_SURFACE_AREA[static_cast<std::size_t>(e - 1)];
        t.intercept = at(v.RAIN_INTERCEPT_CUM, i) * a;
    }
    const bool blocked = p.BLOCKED_CELL_RAIN_SWITCH == 1 && area <= static_cast<double>(BLOCKED_AREA);
    const double A = blocked ? w.cell_area : area;
    const double d = v.OVR_DEPTH[i];
    double cell_volume = A * d;
    if (p.STORAGE_SWITCH == 1 && at(v.OVR_STORAGE_CELL, i) == 1 && !v.storage.empty()) {
        cell_volume = floodplain::storage_volume_at(floodplain::storage_rows(v.storage, i), d, v.OVR_SURFACE_AREA[i]);
    } else if (p.STORAGE_SWITCH == 1) {
        cell_volume = d * area;
    }
    if (p.INFIL == 1) t.fp_infil = at(v.INFIL_CUM_VOLUME, i);
    if (w.mud) {
        t.S_mud = cell_volume;
        double cv = at(v.OVR_CV, i);
        if (cv >= 1.0) cv = 0.0;
        cell_volume *= 1.0 - cv;
    }
    if (street_cell) {
        const auto ei = static_cast<std::size_t>(e - 1);
        double X = v.STR_DEPTH[ei] * v.STR_SURFACE_AREA[ei] * w.to_balance;
        if (w.mud) {
            t.street_mud = X;
            X *= 1.0 - (ei < v.STR_SED_CONC.size() ? static_cast<double>(v.STR_SED_CONC[ei]) : 0.0);
        }
        t.street = X;
    }
    t.S = cell_volume;
    return t;
}

// Adds cell i's terms to the sums (each started at +0.0 and added to in cell
// order) and clears its step rain once counted.
inline __attribute__((always_inline)) void add_cell(const BalanceView& v, const BalanceParams& p,
                                                    const BalanceSwitches& w, std::size_t i, CellSums& s) {
    const CellTerms t = cell_terms(v, p, w, i);
    // A term its switch leaves at +0.0 is not added (adding it would change nothing).
    if (p.IRAIN == 1) {
        s.rain += t.rain;
        if (t.counts_rain) v.RAIN_STEP_DEPTH_IN[i] = 0.0;
        s.intercept += t.intercept;
    }
    if (p.INFIL == 1) s.fp_infil += t.fp_infil;
    if (w.mud) {
        s.S_mud += t.S_mud;
        s.street_mud += t.street_mud;
    }
    if (w.streets) s.street += t.street;
    s.S += t.S;
}

// A cell that can be left out of the sums: every term it adds is zero (+0.0 or
// -0.0; a NaN compares unequal and is kept) and clearing its step rain would
// write nothing (the stored value is +0.0 already: -0.0 is cleared to +0.0, so
// such a cell is kept). Each sum starts at +0.0 and is only ever added to, so
// it is never -0.0 (x + -x is +0.0 when rounding to nearest, and +0.0 + -0.0
// is +0.0); adding +-0.0 to a value that is not -0.0 gives that value bit for
// bit (a NaN or infinity included). Leaving such a cell out therefore changes
// neither a sum nor a table.
bool adds_nothing(const BalanceView& v, const BalanceParams& p, const BalanceSwitches& w, std::size_t i) {
    const CellTerms t = cell_terms(v, p, w, i);
    if (t.counts_rain && std::bit_cast<std::uint64_t>(v.RAIN_STEP_DEPTH_IN[i]) != 0) return false;
    return t.rain == 0.0 && t.intercept == 0.0 && t.fp_infil == 0.0 && t.S == 0.0 && t.S_mud == 0.0 &&
           t.street == 0.0 && t.street_mud == 0.0;
}

// Cells per mask word of the search for the cells that add something, and
// words per batch (on the stack, 128 KB): a grid of up to 1,048,576 cells is
// searched in one parallel region, as every region waits for its slowest
// thread (long on a busy machine).
constexpr std::size_t SUM_BLOCK = 64;
constexpr std::size_t SUM_BATCH_BLOCKS = 16384;

// One bit per cell of the block starting at `lo`: set for a cell that adds
// something to a sum or clears its step rain.
std::uint64_t adding_cells(const BalanceView& v, const BalanceParams& p, const BalanceSwitches& w, std::size_t lo,
                           std::size_t hi) {
    std::uint64_t mask = 0;
    for (std::size_t i = lo; i < hi; ++i) {
        if (!adds_nothing(v, p, w, i)) mask |= std::uint64_t{1} << (i - lo);
    }
    return mask;
}

// Whether more than half of an even sample of the cells (one in 4096) adds
// something. Either answer gives the same sums; it only picks the faster way.
bool mostly_adding(const BalanceView& v, const BalanceParams& p, const BalanceSwitches& w, std::size_t cells) {
    constexpr std::size_t SAMPLE_STRIDE = 4096;
    std::size_t sampled = 0;
    std::size_t adding = 0;
    for (std::size_t i = SAMPLE_STRIDE / 2; i < cells; i += SAMPLE_STRIDE) {
        ++sampled;
        if (!adds_nothing(v, p, w, i)) ++adding;
    }
    return 2 * adding > sampled;
}

// The sums over all cells in cell order. On a large grid the threads mark,
// side by side, the cells that add something; the calling thread then adds
// up only those cells, in cell order, so a dry floodplain costs the serial
// sum nothing and the sums keep the bits of the plain loop over every cell
// for any thread count.
CellSums cell_sums(const BalanceView& v, const BalanceParams& p, const BalanceSwitches w, std::size_t cells) {
    // The sums are kept in a local the cleared rain table cannot alias (so in
    // registers) and handed back as a copy at the end (returning the local
    // itself would build it in the caller's memory).
    CellSums s;
    // On one thread the search would cost what it saves, and where most cells
    // add something (rain on every cell, a grid mostly wet) it would save
    // little: the plain loop.
    if (cells < PARALLEL_MIN_ELEMENTS || omp_get_max_threads() == 1 || mostly_adding(v, p, w, cells)) {
        for (std::size_t i = 0; i < cells; ++i) add_cell(v, p, w, i, s);
        return CellSums(s);
    }
    const std::size_t blocks = (cells + SUM_BLOCK - 1) / SUM_BLOCK;
    std::array<std::uint64_t, SUM_BATCH_BLOCKS> adds;
    for (std::size_t first = 0; first < blocks; first += SUM_BATCH_BLOCKS) {
        const std::size_t count = std::min(SUM_BATCH_BLOCKS, blocks - first);
        const long n = static_cast<long>(count);
#pragma omp parallel for schedule(static)
        for (long k = 0; k < n; ++k) {
            const std::size_t lo = (first + static_cast<std::size_t>(k)) * SUM_BLOCK;
            adds[static_cast<std::size_t>(k)] = adding_cells(v, p, w, lo, std::min(cells, lo + SUM_BLOCK));
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t lo = (first + k) * SUM_BLOCK;
            if (adds[k] == ~std::uint64_t{0}) {  // every cell of the word
                for (std::size_t i = lo; i < lo + SUM_BLOCK; ++i) add_cell(v, p, w, i, s);
                continue;
            }
            for (std::uint64_t m = adds[k]; m != 0; m &= m - 1) {
                add_cell(v, p, w, lo + static_cast<std::size_t>(std::countr_zero(m)), s);
            }
        }
    }
    return CellSums(s);
}

BalanceSwitches switches_of(const BalanceParams& p) {
    BalanceSwitches w;
    w.english = p.UNITS_SWITCH != UNITS_METRIC;
    w.to_balance = w.english ? 1.0 / CUBIC_FEET_PER_ACRE_FOOT : 1.0;
    w.mud = p.MUD == 1;
    w.streets = p.STREET_ELEMENT_COUNT >= 1;
    w.channels = p.CHAN_ELEMENT_COUNT >= 1;
    w.cell_area = static_cast<double>(p.CELL_SIZE * p.CELL_SIZE);
    return w;
}

std::size_t balance_cells(const BalanceView& v) { return std::min(v.OVR_DEPTH.size(), v.OVR_SURFACE_AREA.size()); }

}  // namespace

bool cell_sums_go_cell_by_cell(const BalanceView& v, const BalanceParams& p) {
    const std::size_t cells = balance_cells(v);
    return cells < PARALLEL_MIN_ELEMENTS || omp_get_max_threads() == 1 || mostly_adding(v, p, switches_of(p), cells);
}

BalanceCellSums cell_sums_in_order(const BalanceView& v, const BalanceParams& p) {
    const BalanceSwitches w = switches_of(p);
    const std::size_t cells = balance_cells(v);
    CellSums s;  // a local the cleared rain table cannot alias (see cell_sums)
    for (std::size_t i = 0; i < cells; ++i) add_cell(v, p, w, i, s);
    return CellSums(s);
}

void VOLUME(const BalanceView& v, const BalanceParams& p, const BalanceInputs& in, BalanceState& b,
            double& RAIN_VOLUME, double& VOLUME_ERROR, double& VOLUME_ERROR_FRACTION, const BalanceCellSums* formed) {
    const BalanceSwitches w = switches_of(p);
    const bool english = w.english;
    const double to_balance = w.to_balance;
    const bool mud = w.mud;
    const bool streets = w.streets;

    // Sums of this call, in ft3 or m3 (street sums already in balance units).
    const CellSums sums = formed != nullptr ? *formed : cell_sums(v, p, w, balance_cells(v));
    const double S = sums.S;
    const double S_mud = sums.S_mud;
    const double intercept = sums.intercept;
    const double fp_infil = sums.fp_infil;
    const double street = sums.street;
    const double street_mud = sums.street_mud;
    const double rain = sums.rain;  // inch x ft2 or mm x m2

    // Totals in balance units.
    b.VOL_STREET_STORAGE = streets ? street : 0.0;
    b.VOL_STREET_STORAGE_MUD = streets && mud ? street_mud : 0.0;
    b.VOL_INTERCEPTION = p.IRAIN == 1 ? intercept : 0.0;
    b.VOL_FP_INFIL = p.INFIL == 1 ? fp_infil : 0.0;
    b.VOL_MULTCHN_INFIL = p.INFIL == 1 ? static_cast<float>(in.MULTCHN_INFIL_VOLUME) : 0.0f;
    b.VOL_LOSSES = 0.0;
    if (p.INFIL == 1) b.VOL_LOSSES += (b.VOL_FP_INFIL + in.MULTCHN_INFIL_VOLUME) * to_balance;
    if (p.EVAP_SWITCH == 1) b.VOL_LOSSES += in.EVAP_FP_VOLUME * to_balance;
    if (p.IRAIN == 1 && b.VOL_INTERCEPTION > 0.0) b.VOL_LOSSES += b.VOL_INTERCEPTION * to_balance;

    if (p.IRAIN == 1) RAIN_VOLUME += rain / (english ? INCH_SQFT_PER_ACRE_FOOT : MM_SQM_PER_CUBIC_METRE);

    b.VOL_INFLOW = in.VOL_INFLOW_COPY * to_balance + (p.IRAIN == 1 ? RAIN_VOLUME : 0.0);
    double storage = S + in.MULTCHN_STORAGE_VOLUME;
    double storage_mud = S_mud + (mud ? in.MULTCHN_STORAGE_VOLUME : 0.0);
    if (in.DEBRIS_BASIN_VOLUME > 0.0) {
        storage += mud ? in.DEBRIS_BASIN_VOLUME - in.DEBRIS_BASIN_SED_VOLUME : in.DEBRIS_BASIN_VOLUME;
        if (mud) storage_mud += in.DEBRIS_BASIN_VOLUME;
    }
    b.VOL_FP_STORAGE = storage * to_balance;
    b.VOL_FP_STORAGE_MUD = mud ? storage_mud * to_balance : 0.0;
    // The channel storage and losses come with the channel component.
    b.VOL_CHAN_TOTAL = 0.0;
    b.VOL_CHAN_TOTAL_MUD = 0.0;
    b.CHAN_BALANCE_STORAGE = 0.0;
    b.CHAN_BALANCE_INFIL = 0.0;

    if (!mud) {
        b.VOL_OUTFLOW_STORAGE = (in.VOL_OUTFLOW_FP_COPY + in.SWMM_VOL_TO_SD) * to_balance + b.VOL_FP_STORAGE +
                                b.VOL_STREET_STORAGE + b.VOL_LOSSES + in.HYDSTR_OUT_VOLUME +
                                in.VOL_OUTFLOW_CH_COPY * to_balance + b.VOL_CHAN_TOTAL;
        VOLUME_ERROR = b.VOL_INFLOW - b.VOL_OUTFLOW_STORAGE;
    } else {
        b.VOL_INFLOW = 0.0;
        b.VOL_INFLOW_MUD = in.VOL_INFLOW_BULKED_COPY * to_balance + (p.IRAIN == 1 ? RAIN_VOLUME : 0.0);
        b.VOL_FP_OUTFLOW_STORAGE_MUD = b.VOL_FP_STORAGE_MUD + in.VOL_OUTFLOW_FP_BULKED_COPY * to_balance +
                                       b.VOL_STREET_STORAGE_MUD + b.VOL_LOSSES + in.HYDSTR_OUT_VOLUME;
        b.VOL_OUTFLOW_STORAGE_MUD =
            b.VOL_FP_OUTFLOW_STORAGE_MUD + in.VOL_OUTFLOW_CH_COPY * to_balance + b.VOL_CHAN_TOTAL_MUD;
        b.VOL_OUTFLOW_STORAGE = 0.0;
        VOLUME_ERROR = b.VOL_INFLOW_MUD - b.VOL_OUTFLOW_STORAGE_MUD;
    }
    const double inflow = mud ? b.VOL_INFLOW_MUD : b.VOL_INFLOW;
    VOLUME_ERROR_FRACTION = (inflow > 0.0 && VOLUME_ERROR != 0.0) ? std::fabs(VOLUME_ERROR) / inflow : 0.0;
}

}  // namespace rivula::driver

namespace rivula {

void volume_handover(Model& m) {
    BalanceState& b = m.balance;
    b.VOL_INFLOW_COPY = m.driver.STARTING_WS_VOLUME;
    b.VOL_OUTFLOW_FP_COPY = m.driver.OUTFLOW_FP_VOL;
    const bool channels = m.channel.CHAN_ELEMENT_COUNT > 0;
    if (m.control.MUD == 1) {
        b.VOL_OUTFLOW_FP_BULKED_COPY = b.OUTFLOW_FP_VOL_BULKED;
        b.VOL_INFLOW_BULKED_COPY = m.inflow.INFLOW_VOL_BULKED;
        // The bulked water that entered the channels is inflow of the run as well.
        if (channels) b.VOL_INFLOW_BULKED_COPY += m.channel.CHAN_INFLOW_VOL_BULKED;
        if (channels) b.VOL_OUTFLOW_CH_COPY = b.OUTFLOW_CH_VOL_BULKED;
    } else if (channels) {
        b.VOL_OUTFLOW_CH_COPY = b.OUTFLOW_CH_VOL;
    }
}

namespace {

// The channel terms of the balance: storage, bed infiltration and evaporation
// join the outflow plus storage, and the error is formed again.
void channel_volume_terms(Model& m) {
    BalanceState& b = m.balance;
    const double to_balance = m.units.metric() ? 1.0 : 1.0 / CUBIC_FEET_PER_ACRE_FOOT;
    const channel::ChannelStorage s = channel::channel_storage(m);
    b.CHAN_BALANCE_STORAGE = s.storage * to_balance;
    b.CHAN_BALANCE_INFIL = s.infiltration * to_balance;
    double total = b.CHAN_BALANCE_STORAGE + b.CHAN_BALANCE_INFIL;
    if (m.control.EVAP_SWITCH == 1) total += m.channel.CHAN_EVAP_VOLUME * to_balance;
    DriverState& d = m.driver;
    // The rain of the step on the channels enters the rain volume as it entered the channels.
    if (m.control.IRAIN == 1) {
        const double rain = m.channel.CHAN_RAIN_STEP_VOL * to_balance;
        d.RAIN_VOLUME += rain;
        if (m.control.MUD == 1) {
            b.VOL_INFLOW_MUD += rain;
        } else {
            b.VOL_INFLOW += rain;
        }
    }
    m.channel.CHAN_RAIN_STEP_VOL = 0.0;
    if (m.control.MUD == 1) {
        b.VOL_CHAN_TOTAL_MUD = total;
        b.VOL_OUTFLOW_STORAGE_MUD += total;
        d.VOLUME_ERROR = b.VOL_INFLOW_MUD - b.VOL_OUTFLOW_STORAGE_MUD;
    } else {
        b.VOL_CHAN_TOTAL = total;
        b.VOL_OUTFLOW_STORAGE += total;
        d.VOLUME_ERROR = b.VOL_INFLOW - b.VOL_OUTFLOW_STORAGE;
    }
    const double inflow = m.control.MUD == 1 ? b.VOL_INFLOW_MUD : b.VOL_INFLOW;
    d.VOLUME_ERROR_FRACTION = (inflow > 0.0 && d.VOLUME_ERROR != 0.0) ? std::fabs(d.VOLUME_ERROR) / inflow : 0.0;
}

// The water held in gully channels (depth over the channel surface) and street
// gutters (their volume), summed in cell order; outflow nodes count as outflow.
double multchn_storage_volume(const Model& m) {
    const auto& mc = m.multchn;
    const auto& fp = m.floodplain;
    const int cells = std::min(m.grid.GRID_ELEMENT_COUNT, static_cast<int>(mc.MULTCHN_FLAG.size()));
    double total = 0.0;
    for (int c = 1; c <= cells; ++c) {
        if (fp.OVR_OUTFLOW_NODE.holds(c) && fp.OVR_OUTFLOW_NODE(c) == 1 &&
            !(fp.OVR_STAGE_NODE.holds(c) && fp.OVR_STAGE_NODE(c) != 0)) {
            continue;
        }
        const int kind = mc.MULTCHN_FLAG(c);
        if (kind == MULTCHN_KIND_GULLY && mc.MULTCHN_SURFACE_AREA.holds(c) && mc.MULTCHN_DEPTH.holds(c)) {
            const double area = mc.MULTCHN_SURFACE_AREA(c);
            if (area > 0.0) total += mc.MULTCHN_DEPTH(c) * area;
        } else if (kind == MULTCHN_KIND_GUTTER && mc.MULTCHN_GUTTER_VOLUME.holds(c)) {
            total += mc.MULTCHN_GUTTER_VOLUME(c);
        }
    }
    return total;
}

}  // namespace

namespace {

// The switches and the cell tables of the balance of the model.
driver::BalanceParams balance_params(const Model& m) {
    const ControlState& c = m.control;
    driver::BalanceParams p;
    p.UNITS_SWITCH = m.units.UNITS_SWITCH;
    p.IRAIN = c.IRAIN;
    p.INFIL = c.INFIL;
    p.EVAP_SWITCH = c.EVAP_SWITCH;
    p.MUD = c.MUD;
    p.OUTFLOW_NODE_COUNT = m.outflow.OUTFLOW_NODE_COUNT;
    p.BLOCKED_CELL_RAIN_SWITCH = m.rain.BLOCKED_CELL_RAIN_SWITCH;
    p.CELL_SIZE = m.grid.CELL_SIZE;
    // The street element tables and the channel storage join with their components.
    p.STORAGE_SWITCH = m.storage.STORAGE_SWITCH == 1 ? 1 : 0;
    p.STREET_ELEMENT_COUNT = c.STREET_SWITCH == 1 ? m.street.STREET_ELEMENT_COUNT : 0;
    p.CHAN_ELEMENT_COUNT = c.ICHANNEL == 1 ? m.channel.CHAN_ELEMENT_COUNT : 0;
    return p;
}

driver::BalanceView balance_view(Model& m, const driver::BalanceParams& p) {
    const ControlState& c = m.control;
    driver::BalanceView v;
    v.OVR_OUTFLOW_NODE = m.floodplain.OVR_OUTFLOW_NODE.span();
    v.OVR_STAGE_NODE = m.floodplain.OVR_STAGE_NODE.span();
    if (p.CHAN_ELEMENT_COUNT > 0) v.CHAN_INTERIOR_CELL = m.channel.CHAN_INTERIOR_CELL.span();
    if (p.CHAN_ELEMENT_COUNT > 0) v.CHAN_TERMINUS_CELL = m.channel.CHAN_TERMINUS_CELL.span();
    v.OVR_SURFACE_AREA = m.floodplain.OVR_SURFACE_AREA.span();
    v.OVR_DEPTH = m.floodplain.OVR_DEPTH.span();
    v.OVR_RAIN_AREA = m.floodplain.OVR_RAIN_AREA.span();
    v.RAIN_INTERCEPT_CAP = m.rain.RAIN_INTERCEPT_CAP.span();
    v.RAIN_INTERCEPT_CUM = m.rain.RAIN_INTERCEPT_CUM.span();
    v.RAIN_STEP_DEPTH_IN = m.rain.RAIN_STEP_DEPTH_IN.span();
    v.INFIL_CUM_VOLUME = m.infil.INFIL_CUM_VOLUME.span();
    if (c.MUD == 1) v.OVR_CV = m.sediment.OVR_CV.span();
    if (p.STREET_ELEMENT_COUNT > 0) {
        v.STR_ELEMENT_OF_CELL = m.street.STR_ELEMENT_OF_CELL.span();
        v.STR_DEPTH = m.street.STR_DEPTH.span();
        v.STR_SURFACE_AREA = m.street.STR_SURFACE_AREA.span();
        if (c.MUD == 1) v.STR_SED_CONC = m.street.STR_SED_CONC.span();
    }
    if (p.STORAGE_SWITCH == 1) {
        // A stage-storage cell holds what its table gives, by the lookup the routing uses.
        v.OVR_STORAGE_CELL = m.floodplain.OVR_STORAGE_CELL.span();
        v.storage = storage_cells_view(m);
    }
    return v;
}

}  // namespace

bool balance_sums_beside_maxima(Model& m) {
    const driver::BalanceParams p = balance_params(m);
    return driver::cell_sums_go_cell_by_cell(balance_view(m, p), p);
}

driver::BalanceCellSums balance_cell_sums(Model& m) {
    const driver::BalanceParams p = balance_params(m);
    return driver::cell_sums_in_order(balance_view(m, p), p);
}

void VOLUME(Model& m, const driver::BalanceCellSums* formed) {
    const ControlState& c = m.control;
    const driver::BalanceParams p = balance_params(m);
    const driver::BalanceView v = balance_view(m, p);
    driver::BalanceInputs in;
    const BalanceState& b = m.balance;
    in.VOL_INFLOW_COPY = b.VOL_INFLOW_COPY;
    in.VOL_OUTFLOW_FP_COPY = b.VOL_OUTFLOW_FP_COPY;
    in.VOL_OUTFLOW_CH_COPY = b.VOL_OUTFLOW_CH_COPY;
    in.VOL_INFLOW_BULKED_COPY = b.VOL_INFLOW_BULKED_COPY;
    in.VOL_OUTFLOW_FP_BULKED_COPY = b.VOL_OUTFLOW_FP_BULKED_COPY;
    in.EVAP_FP_VOLUME = m.evap.EVAP_FP_VOLUME;
    in.SWMM_VOL_TO_SD = m.control.SWMM_SWITCH == 1 ? m.stormdrain.SWMM_VOL_TO_SD : 0.0;
    if (c.HYDSTR_SWITCH == 1) in.HYDSTR_OUT_VOLUME = m.structures.HYDSTR_OUT_VOLUME;
    if (c.DEBRIS_BASIN_SWITCH == 1) {
        in.DEBRIS_BASIN_VOLUME = m.sediment.DEBRIS_BASIN_VOLUME;
        in.DEBRIS_BASIN_SED_VOLUME = m.sediment.DEBRIS_BASIN_SED_VOLUME;
    }
    if (c.MULTCHN_SWITCH == 1) in.MULTCHN_STORAGE_VOLUME = multchn_storage_volume(m);
    if (c.MULTCHN_SWITCH == 1 && c.INFIL == 1) {
        // cell order, as the other sums
        for (double x : m.multchn.INFIL_CUM_VOLUME_MC) in.MULTCHN_INFIL_VOLUME += x;
    }
    driver::VOLUME(v, p, in, m.balance, m.driver.RAIN_VOLUME, m.driver.VOLUME_ERROR, m.driver.VOLUME_ERROR_FRACTION,
                   formed);
    if (p.CHAN_ELEMENT_COUNT > 0) channel_volume_terms(m);
}

namespace {

// The first cell (in cell order) whose depth, water volume or discharge is not
// a finite number, with the quantity found; {0, ""} when every cell is finite.
struct NonFiniteCell {
    long cell = 0;
    const char* what = "";
};

NonFiniteCell first_non_finite_cell(const Model& m) {
    const FloodplainState& fp = m.floodplain;
    const long n = m.grid.GRID_ELEMENT_COUNT;
    const long q_rows = static_cast<long>(fp.OVR_Q_DIR.rows());
    const long q_cols = static_cast<long>(fp.OVR_Q_DIR.cols());
    for (long c = 1; c <= n; ++c) {
        if (fp.OVR_DEPTH.holds(c) && !std::isfinite(fp.OVR_DEPTH(c))) return {c, "DEPTH"};
        if (fp.CELL_VOLUME.holds(c) && !std::isfinite(fp.CELL_VOLUME(c))) return {c, "VOLUME"};
        if (fp.OVR_NEW_VOLUME.holds(c) && !std::isfinite(fp.OVR_NEW_VOLUME(c))) return {c, "VOLUME"};
        if (fp.OVR_QSUM.holds(c) && !std::isfinite(fp.OVR_QSUM(c))) return {c, "DISCHARGE"};
        for (long dir = 1; c <= q_rows && dir <= q_cols; ++dir) {
            if (!std::isfinite(fp.OVR_Q_DIR(c, dir))) return {c, "DISCHARGE"};
        }
    }
    return {};
}

}  // namespace

bool balance_is_finite(Model& m) {
    const BalanceState& b = m.balance;
    if (std::isfinite(m.driver.VOLUME_ERROR) && std::isfinite(b.VOL_FP_STORAGE) && std::isfinite(b.VOL_INFLOW) &&
        std::isfinite(m.driver.OUTFLOW_FP_VOL))
        return true;
    const NonFiniteCell found = first_non_finite_cell(m);
    static const records::Layout at_cell(
        R"~(( / 2X "*** A VOLUME, DEPTH OR DISCHARGE IS NOT A FINITE NUMBER AT STEP " I12 ", TIME " F12.6 " HRS, )~"
        R"~(GRID ELEMENT " I9 " (" A ")" / )~"
        R"~(2X "    THE RUN ENDS HERE. LOOK FOR INFLOW OR RAINFALL VALUES TOO LARGE FOR THE MODEL." ))~");
    static const records::Layout in_totals(
        R"(( / 2X "*** A VOLUME, DEPTH OR DISCHARGE IS NOT A FINITE NUMBER AT STEP " I12 ", TIME " F12.6 " HRS, )"
        R"(IN THE VOLUME TOTALS OF THE BALANCE" / )"
        R"(2X "    THE RUN ENDS HERE. LOOK FOR INFLOW OR RAINFALL VALUES TOO LARGE FOR THE MODEL." ))");
    m.input.check.CURRENT_DATA_FILE.clear();
    const records::Value step(static_cast<long long>(m.driver.TOTAL_STEP_COUNT));
    const records::Value time(m.clock.TIME);
    if (found.cell > 0) {
        m.input.check.write(at_cell, {step, time, records::Value(static_cast<long long>(found.cell)),
                                      records::Value(std::string_view(found.what))});
    } else {
        m.input.check.write(in_totals, {step, time});
    }
    return false;
}

std::string volume_balance_line(const Model& m) {
    static const records::Layout english(
        R"(( 2X "VOLUME CONSERVATION ERROR (ACRE-FT): " F16.6 4X "FRACTION OF INFLOW: " E14.6 ))");
    static const records::Layout metric(
        R"(( 2X "VOLUME CONSERVATION ERROR (CU METERS): " F16.4 4X "FRACTION OF INFLOW: " E14.6 ))");
    std::string s = (m.units.metric() ? metric : english)
                        .format({records::Value(m.driver.VOLUME_ERROR), records::Value(m.driver.VOLUME_ERROR_FRACTION)});
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

}  // namespace rivula
