// The floodplain's records of the restart snapshot: the cells and the totals of
// the floodplain sources.
#include "floodplain/floodplain_snapshot.h"

#include <algorithm>
#include <cstddef>

#include "model/model.h"

namespace rivula {

namespace {

constexpr int DIRECTIONS = 8;

template <class T>
void fit(Table<T>& t, std::size_t n) {
    if (t.size() < n) t.resize(n);
}

template <class T>
void fit(Table2<T>& t, std::size_t n, std::size_t cols) {
    if (t.rows() < n || t.cols() != cols) t.assign(n, cols);
}

}  // namespace

void prepare_snapshot_tables(Model& m) {
    const std::size_t n = static_cast<std::size_t>(std::max(0, m.grid.GRID_ELEMENT_COUNT));
    auto& fp = m.floodplain;
    auto& o = m.output;
    fit(fp.OVR_DEPTH, n);
    fit(m.grid.CELL_ELEV, n);
    fit(fp.OVR_MANNING_N, n);
    fit(fp.OVR_INFLOW_STEP_VOLUME, n);
    fit(fp.OVR_OUTFLOW_VELOCITY, n);
    fit(o.STEP_VEL_MAX, n);
    fit(o.STEP_VEL_DIR, n);
    fit(o.MAX_VEL_DIR, n);
    fit(o.MAX_VEL_DEPTH, n);
    fit(o.MAX_VEL_TIME, n);
    fit(o.MAX_DEPTH_VEL, n);
    fit(o.MAX_DEPTH, n);
    fit(o.MAX_DEPTH_TIME, n);
    fit(o.MAX_WSE, n);
    fit(o.MAX_Q, n);
    fit(o.MAX_Q_TIME, n);
    fit(o.MAX_Q_DIR, n);
    fit(o.MAX_Q_WSE, n);
    fit(o.MAX_Q_DEPTH, n);
    fit(o.MAX_Q_VEL, n);
    fit(o.MAX_QRES, n);
    fit(o.MAX_QRES_DIR, n);
    fit(o.MAX_IMPACT, n);
    fit(o.MAX_SPECIFIC_ENERGY, n);
    fit(o.MAX_STATIC_PRESSURE, n);
    fit(o.TIME_TO_PEAK, n);
    fit(o.TIME_ONEFT, n);
    fit(o.TIME_TWOFT, n);
    fit(o.TIME_ONE_FT_SET, n);
    fit(o.TIME_TWOFT_FLAG, n);
    fit(fp.OVR_V_DIR, n, DIRECTIONS);
    fit(fp.OVR_WSE, n);
    fit(o.MAX_Q_BYDIR, n, DIRECTIONS);
    fit(o.MAX_Q_BYDIR_TIME, n, DIRECTIONS);
    const auto& c = m.control;
    if (c.MUD == 1) fit(m.sediment.OVR_CV, n);
    if (c.IRAIN == 1) fit(m.rain.RAIN_INTERCEPT_CUM, n);
    if (c.INFIL == 1) {
        fit(m.infil.INFIL_CUM_VOLUME, n);
        fit(m.infil.INFIL_CUM, n);
    }
}

bool snapshot_fplain_records(Model& m, SnapshotRecords& io) {
    auto& fp = m.floodplain;
    auto& o = m.output;
    const bool mud = m.control.MUD == 1;
    const long n = m.grid.GRID_ELEMENT_COUNT;
    for (long c = 1; c <= n; ++c) {
        if (!io.record(c, "depth, elevation and roughness",
                       {&fp.OVR_DEPTH(c), &m.grid.CELL_ELEV(c), &fp.OVR_MANNING_N(c), &fp.OVR_INFLOW_STEP_VOLUME(c)}))
            return false;
        // The rill or gully record of the cell joins here with the multiple channels.
        if (!io.record(c, "maxima of depth and velocity",
                       {&fp.OVR_OUTFLOW_VELOCITY(c), &o.STEP_VEL_MAX(c), &o.STEP_VEL_DIR(c), &o.MAX_VEL_DIR(c),
                        &o.MAX_VEL_DEPTH(c), &o.MAX_VEL_TIME(c), &o.MAX_DEPTH_VEL(c), &o.MAX_DEPTH(c),
                        &o.MAX_DEPTH_TIME(c), &o.MAX_WSE(c)}))
            return false;
        if (!io.record(c, "maxima of discharge",
                       {&o.MAX_Q(c), &o.MAX_Q_TIME(c), &o.MAX_Q_DIR(c), &o.MAX_Q_WSE(c), &o.MAX_Q_DEPTH(c),
                        &o.MAX_Q_VEL(c), &o.MAX_QRES(c), &o.MAX_QRES_DIR(c)}))
            return false;
        if (!io.record(c, "maxima of force and energy, flood times",
                       {&o.MAX_IMPACT(c), &o.MAX_SPECIFIC_ENERGY(c), &o.MAX_STATIC_PRESSURE(c), &o.TIME_TO_PEAK(c),
                        &o.TIME_ONEFT(c), &o.TIME_TWOFT(c), &o.TIME_ONE_FT_SET(c), &o.TIME_TWOFT_FLAG(c)}))
            return false;
        if (mud && !io.record(c, "sediment concentration", {&m.sediment.OVR_CV(c)})) return false;
        // The cell's sediment records (in their own file) join here with the sediment transport.
        for (int dir = 1; dir <= DIRECTIONS; ++dir) {
            if (!io.record(c, "side velocity", {&fp.OVR_V_DIR(c, dir)})) return false;
            if (!io.record(c, "largest side discharge", {&o.MAX_Q_BYDIR(c, dir), &o.MAX_Q_BYDIR_TIME(c, dir)}))
                return false;
        }
        // The water surface as the last floodplain update left it (a record of our
        // own after the cell's): the channel, street and storm-drain exchanges that
        // follow that update change the depth but not this surface, which the levee
        // weirs and breaches and the structures read in the next step.
        if (!io.record(c, "water surface", {&fp.OVR_WSE(c)})) return false;
    }
    return true;
}

bool snapshot_rain_records(Model& m, SnapshotRecords& io) {
    if (m.control.IRAIN != 1) return true;
    const std::size_t n = static_cast<std::size_t>(std::max(0, m.grid.GRID_ELEMENT_COUNT));
    auto& r = m.rain;
    return io.record(0, "the rain totals and the intercepted rain of every cell",
                     {&r.RAIN_CUMULATIVE, &m.driver.RAIN_VOLUME, &r.RAIN_FRACTION_PREV,
                      r.RAIN_INTERCEPT_CUM.span().first(std::min(n, r.RAIN_INTERCEPT_CUM.size()))});
}

bool snapshot_evaporation_records(Model& m, SnapshotRecords& io) {
    if (m.control.EVAP_SWITCH != 1) return true;
    return io.record(0, "the evaporated volume", {&m.evap.EVAP_FP_VOLUME});
}

bool snapshot_infiltration_records(Model& m, SnapshotRecords& io) {
    if (m.control.INFIL != 1) return true;
    auto& inf = m.infil;
    const long n = std::max(0, m.grid.GRID_ELEMENT_COUNT);
    for (long cell = 1; cell <= n; ++cell) {
        // A rill or gully cell's own infiltration record joins here with the multiple channels.
        if (!io.record(cell, "the infiltration", {&inf.INFIL_CUM_VOLUME(cell), &inf.INFIL_CUM(cell)})) return false;
    }
    // The channel infiltration records join here with the channels.
    return true;
}

}  // namespace rivula
