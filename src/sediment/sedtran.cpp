#include "sediment/sedtran.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sediment/fallvel.h"
#include "sediment/gravel_van_rijn.h"
#include "sediment/shields.h"
#include "sediment/transport_equations.h"

namespace rivula::sediment {

namespace {

constexpr double kCubicFeetPerCubicMetre = 35.32;
constexpr double kSedimentUnitWeight = 95.0;  // lb/ft3: weight rate to volume rate
constexpr double kMmPerFoot = 304.785;
constexpr double kWaterTempC = 10.0;
constexpr double kViscositySI = 0.00000131;   // m2/s
constexpr double kSlopeThreshold = 0.00015;   // no transport on flatter slopes
constexpr float kCriticalUnset = 0.000001f;

// Kinematic viscosity of water (ft2/s) at temperature t (degrees Celsius).
double viscosity_ft2(double t) { return 0.00002 / (1.0334 + 0.03672 * t + 0.0002058 * t * t); }

// Diameter (mm) at which the cumulative distribution reaches `target`: a
// target at or below the first class scales the first diameter, one at or
// above the last takes the last diameter, and one between two classes is
// interpolated linearly.
float diameter_at(float target, std::span<const float> p, std::span<const float> d, int n) {
    if (n < 1) return 0.0f;
    if (target <= p[0]) return p[0] > 0.0f ? target * d[0] / p[0] : 0.0f;
    if (target >= p[n - 1]) return d[n - 1];
    for (int j = 1; j < n; ++j) {
        if (p[j - 1] <= target && target < p[j])
            return d[j - 1] + (d[j] - d[j - 1]) * (target - p[j - 1]) / (p[j] - p[j - 1]);
    }
    return 0.0f;  // a decreasing distribution: no interval holds the target
}

// Volume rate in the project's unit of a rate in the equation's own unit.
enum class RateUnit { Volume, Weight, SI };
double to_project(double rate, RateUnit unit, bool metric) {
    switch (unit) {
    case RateUnit::Weight: rate /= kSedimentUnitWeight; [[fallthrough]];
    case RateUnit::Volume: return metric ? rate / kCubicFeetPerCubicMetre : rate;
    case RateUnit::SI: return metric ? rate : rate * kCubicFeetPerCubicMetre;
    }
    return rate;
}

// Single-precision running total: each value is added in double and the sum
// rounded to single precision.
void add_to_total(float& total, double value) { total = static_cast<float>(static_cast<double>(total) + value); }

// A lean call that evaluates MPM-Woo only for its cap (it selected another
// equation and reports nothing) skips it where the flow cannot reach the cap:
// the cap is all the call would read of it.
bool woo_cap_only_and_unreachable(const SedCall& call, bool all, const WooGrain& grain, const ClassFlow& f) {
    if (!call.lean || all || call.report || call.equation == EQ_MPM_WOO) return false;
    const bool grain_known = grain.set && grain.class_mm == f.Dmm && grain.d50_mm == f.d50_mm && grain.X == f.woo_X;
    return grain_known && woo_cannot_exceed(f, grain);
}

}  // namespace

CharacteristicDiameters characteristic_diameters(std::span<const float> cumulative, std::span<const float> diameter,
                                                 int count) {
    CharacteristicDiameters c;
    c.d16 = diameter_at(0.16f, cumulative, diameter, count);
    c.d50 = diameter_at(0.5f, cumulative, diameter, count);
    c.d65 = diameter_at(0.65f, cumulative, diameter, count);
    c.d84 = diameter_at(0.84f, cumulative, diameter, count);
    c.d90 = diameter_at(0.9f, cumulative, diameter, count);
    if (c.d16 > 0.0f && c.d50 > 0.0f) c.gradation = 0.5f * (c.d50 / c.d16 + c.d84 / c.d50);
    return c;
}

SedResult SEDTRAN(const SedProject& project, const SedCall& call, const SedSizeView* sizes, bool all) {
    SedResult r;
    r.gradation = call.gradation;
    r.critical = call.critical;
    r.d50 = call.d50 > 0.00001f ? call.d50 : project.SED_D50;
    const bool known_kind = call.kind == SED_CALL_FLOODPLAIN || call.kind == SED_CALL_CHANNEL ||
                            call.kind == SED_CALL_STREET || call.kind == SED_CALL_BREACH;
    if (!known_kind || call.slope < kSlopeThreshold) return r;

    const bool fractions = sizes != nullptr && sizes->count > 0 && call.kind != SED_CALL_BREACH;
    const int n = fractions ? std::min(sizes->count, SED_MAX_FRACTIONS) : 1;
    // A breach computes in feet, seconds and cfs in every project: its call
    // takes and returns English units.
    const bool breach = call.kind == SED_CALL_BREACH;
    const bool metric = project.metric && !breach;
    const double to_ft = metric ? kFeetPerMetre : 1.0;

    ClassFlow f;
    f.metric = metric;
    f.project_depth = call.depth;
    f.h = call.depth * to_ft;
    f.V = std::fabs(call.velocity) * to_ft;
    f.W = call.width * to_ft;
    f.S = call.slope;
    f.hm = metric ? call.depth : call.depth / kFeetPerMetre;
    f.Vm = metric ? std::fabs(call.velocity) : std::fabs(call.velocity) / kFeetPerMetre;
    f.Wm = metric ? call.width : call.width / kFeetPerMetre;
    f.n = call.manning_n;
    // a breach project without a sediment file has no specific gravity: quartz
    f.G = breach && project.SED_SPECIFIC_GRAVITY <= 0.0f ? kBreachSpecificGravity : project.SED_SPECIFIC_GRAVITY;
    f.woo_X = call.woo_parameter;
    f.ustar = std::sqrt(kGravity * f.S * f.h);
    f.nu = viscosity_ft2(kWaterTempC);

    // Characteristic diameters and the gradation of the call.
    float gradation = project.SED_GRADATION;
    float d65 = 0.0f, d90 = 0.0f;
    if (fractions) {
        const CharacteristicDiameters c = characteristic_diameters(sizes->cumulative, sizes->diameter, n);
        r.d50 = c.d50;
        gradation = c.gradation;
        d65 = c.d65;
        d90 = c.d90;
    }
    if (gradation < 0.01f) gradation = 2.5f;
    if (call.gradation_is_project) r.gradation = gradation;
    if (r.gradation < 0.01f) r.gradation = gradation;
    if (!fractions) {
        d65 = 1.2f * r.d50;
        d90 = gradation * r.d50;
    }
    r.call_gradation = gradation;
    f.d50_mm = r.d50;
    f.d65_mm = d65;
    f.Gr = r.gradation;

    // Bed material the place can give up in one step: a layer three D90 thick.
    const bool limited = call.kind != SED_CALL_BREACH;
    const double layer = metric ? static_cast<double>(0.003f * d90) : static_cast<double>(0.00984f * d90);
    const double available_rate = layer * call.surface_area / project.DT;
    const double d90_m = d90 / 1000.0;
    const bool si_flow = f.Vm > 0.0001 && f.hm > 0.0001;

    const auto use = equations_to_evaluate(call, all);
    const int selected = call.equation >= 1 && call.equation <= SED_EQUATION_COUNT ? call.equation : 0;
    bool woo_cap = call.woo_cap;
    float woo_uncapped_total = 0.0f;

    for (int k = 0; k < n; ++k) {
        float share = 1.0f;
        f.Dmm = r.d50;
        f.share = 1.0;
        f.w = project.SED_FALL_VELOCITY;
        if (fractions) {
            share = sizes->share[k];
            if (!(share > 0.0f)) continue;
            f.Dmm = sizes->diameter[k];
            f.share = sizes->share_toffaleti[k];
            f.w = sizes->fall_velocity[k];
        }
        if (f.w < 0.001) f.w = FALLVEL(r.d50);
        f.D = f.Dmm / kMmPerFoot;

        // MPM-Smart's critical value: once per call, kept in the caller's word
        // (a lean caller keeps no word: it is needed only for MPM-Smart itself).
        if (r.critical < kCriticalUnset && (!call.lean || use[EQ_MPM_SMART])) {
            const float shields = SHIELDS(f.h, f.S, r.d50, 1);
            r.critical_shields = std::max(0.0f, shields);
            r.critical = f.Dmm < 0.074f ? 0.00134f
                                        : static_cast<float>(static_cast<double>(r.critical_shields) * f.Dmm * 0.0032787);
        }

        std::array<double, SED_EQUATION_COUNT + 1> cap{};
        double woo_uncapped = 0.0;
        if (use[EQ_ZELLER_FULLERTON]) cap[EQ_ZELLER_FULLERTON] = to_project(zeller_fullerton(f), RateUnit::Volume, metric);
        if (use[EQ_YANG]) cap[EQ_YANG] = to_project(yang(f), RateUnit::Weight, metric);
        if (use[EQ_ENGELUND_HANSEN]) cap[EQ_ENGELUND_HANSEN] = to_project(engelund_hansen(f), RateUnit::Weight, metric);
        if (use[EQ_ACKERS_WHITE]) cap[EQ_ACKERS_WHITE] = to_project(ackers_white(f), RateUnit::Weight, metric);
        if (use[EQ_LAURSEN]) cap[EQ_LAURSEN] = to_project(laursen(f), RateUnit::Weight, metric);
        if (use[EQ_TOFFALETI]) cap[EQ_TOFFALETI] = to_project(toffaleti(f), RateUnit::Weight, metric);
        if (use[EQ_MPM_WOO] && !woo_cap_only_and_unreachable(call, all, project.woo_grain, f)) {
            const WooResult woo = mpm_woo(f, &project.woo_grain);
            woo_uncapped = to_project(woo.volume_rate, RateUnit::Volume, metric);
            cap[EQ_MPM_WOO] = woo_uncapped;
            if (woo.exceeds && woo_cap) {
                cap[EQ_MPM_WOO] = to_project(woo.capped_weight, RateUnit::Weight, metric);
                woo_cap = false;
                r.woo_capped = true;
                r.woo_cv = woo.cv;
                r.woo_cv_max = woo.cv_max;
            }
        }
        if (use[EQ_MPM_SMART]) cap[EQ_MPM_SMART] = to_project(mpm_smart(f, r.critical), RateUnit::Volume, metric);
        if (use[EQ_KARIM_KENNEDY]) cap[EQ_KARIM_KENNEDY] = to_project(karim_kennedy(f), RateUnit::SI, metric);
        if (use[EQ_PARKER_KLINGEMAN_MCLEAN] && si_flow) {
            const double q = PARKER_KLINGEMAN_MCLEAN(f.hm, f.D / kFeetPerMetre, f.G, f.S) * f.Wm;
            cap[EQ_PARKER_KLINGEMAN_MCLEAN] = to_project(q, RateUnit::SI, metric);
        }
        if (use[EQ_VAN_RIJN] && si_flow) {
            const double q = VAN_RIJN(f.Vm, f.hm, f.D / kFeetPerMetre, d90_m, kViscositySI, f.G, f.S) * f.Wm;
            cap[EQ_VAN_RIJN] = to_project(q, RateUnit::SI, metric);
        }

        // Limits: the bed layer of the place, and a channel link's exchange layer.
        double limit = std::numeric_limits<double>::infinity();
        if (limited) limit = (fractions ? share : 1.0) * available_rate;
        if (fractions && call.kind == SED_CALL_CHANNEL && static_cast<std::size_t>(k) < sizes->exchange_volume.size())
            limit = std::min(limit, sizes->exchange_volume[k] / project.DT);
        for (int e = 1; e <= SED_EQUATION_COUNT; ++e) {
            if (!use[e]) continue;
            cap[e] = std::min(cap[e], limit);
            add_to_total(r.totals[e - 1], cap[e]);
        }
        if (use[EQ_MPM_WOO]) add_to_total(woo_uncapped_total, std::min(woo_uncapped, limit));
        if (fractions && selected != 0) r.fraction_capacity[k] = cap[selected];
    }

    if (selected != 0) {
        r.capacity = r.totals[selected - 1];
        r.capacity_woo_uncapped = selected == EQ_MPM_WOO ? static_cast<double>(woo_uncapped_total) : r.capacity;
    }
    return r;
}

}  // namespace rivula::sediment
