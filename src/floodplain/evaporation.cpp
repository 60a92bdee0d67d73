/*
 * Turns the calendar day and hour into one evaporation depth per time step and takes that depth
 * from the wet floodplain cells. EVAPORATION stores the depth in EVAP_STEP_DEPTH.
 * evaporate_floodplain later subtracts it and adds the volume to EVAP_FP_VOLUME, so it must follow
 * EVAPORATION in the same step.
 */
#include "floodplain/evaporation.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "model/model.h"

namespace rivula::floodplain {

namespace {

constexpr int DAYS_PER_YEAR = 365;
// First day of each month in a year of 365 days (index = month; index 13 ends the table).
constexpr std::array<int, 14> FIRST_DAY = {0, 1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
constexpr float EVAP_MIN_DEPTH_ENGLISH = 0.1f;  // ft: shallower cells do not evaporate
constexpr float EVAP_MIN_DEPTH_METRIC = 0.03f;  // m

}  // namespace

// The month only moves forward, except that a reduced day of 0 or 1 returns it to January. Day 365
// stays as it is, 366 becomes 1 and 730 becomes 0. From month 2, day 60 reaches FIRST_DAY[3] = 60
// and gives March.
int evaporation_month(int month, int day, int& stored_day) {
    int d = day;
    if (d > DAYS_PER_YEAR) d %= DAYS_PER_YEAR;
    stored_day = d;
    int m = std::clamp(month, 1, 12);
    while (m < 12 && d >= FIRST_DAY[static_cast<std::size_t>(m + 1)]) ++m;
    if (d == 0 || d == 1) m = 1;
    return m;
}

double evaporation_depth(int& month, int& stored_day, int day, float hour, std::span<const float> monthly_rate,
                         std::span<const float> hourly, double dt) {
    month = evaporation_month(month, day, stored_day);
    const auto m = static_cast<std::size_t>(month);
    double fraction = 0.0;
    // An hour outside 0 to 24 leaves the fraction, and so the depth, at zero. In March at 13.5 h
    // the index is 2 * 24 + 13 = 61.
    if (hour >= 0.0f && hour < 24.0f) {
        const auto i = static_cast<std::size_t>(hour);  // the whole hour i <= hour < i + 1
        const std::size_t at = (m - 1) * 24 + std::min<std::size_t>(i, 23);
        if (at < hourly.size()) fraction = static_cast<double>(hourly[at]);
    }
    const double rate = m - 1 < monthly_rate.size() ? static_cast<double>(monthly_rate[m - 1]) : 0.0;
    return fraction * rate * dt / SECONDS_PER_HOUR;
}

double evaporate_cells(std::span<double> OVR_DEPTH, std::span<const double> OVR_SURFACE_AREA,
                       std::span<const int> OVR_OUTFLOW_NODE, double depth, float min_depth) {
    double volume = 0.0;
    // Written as a negation so that a NaN depth is turned away as well as zero and negative ones.
    if (!(depth > 0.0)) return volume;
    const std::size_t n = std::min(OVR_DEPTH.size(), OVR_SURFACE_AREA.size());
    const double limit = static_cast<double>(min_depth);
    for (std::size_t i = 0; i < n; ++i) {
        if (i < OVR_OUTFLOW_NODE.size() && OVR_OUTFLOW_NODE[i] == 1) continue;
        const double h = OVR_DEPTH[i];
        if (!(h > limit)) continue;
        const double e = std::min(depth, h);
        OVR_DEPTH[i] = h - e;
        volume += OVR_SURFACE_AREA[i] * e;
    }
    return volume;
}

}  // namespace rivula::floodplain

namespace rivula {

void EVAPORATION(Model& m) {
    EvapState& e = m.evap;
    if (e.EVAP_MONTH.size() < 3) e.EVAP_MONTH.resize(3, 1);
    int month = e.EVAP_MONTH(1);
    int stored = e.EVAP_MONTH(3);
    e.EVAP_STEP_DEPTH = floodplain::evaporation_depth(
        month, stored, e.EVAP_DAY, e.EVAP_HOUR, e.EVAP_MONTHLY_RATE.span(),
        std::span<const float>(e.EVAP_TABLE.data(), e.EVAP_TABLE.rows() == 12 && e.EVAP_TABLE.cols() == 24 ? 288 : 0),
        m.clock.DT);
    e.EVAP_MONTH(1) = month;
    e.EVAP_MONTH(3) = stored;
}

void evaporate_floodplain(Model& m) {
    const float min_depth = m.units.metric() ? floodplain::EVAP_MIN_DEPTH_METRIC : floodplain::EVAP_MIN_DEPTH_ENGLISH;
    FloodplainState& fp = m.floodplain;
    m.evap.EVAP_FP_VOLUME += floodplain::evaporate_cells(fp.OVR_DEPTH.span(), fp.OVR_SURFACE_AREA.span(),
                                                         fp.OVR_OUTFLOW_NODE.span(), m.evap.EVAP_STEP_DEPTH, min_depth);
}

}  // namespace rivula
