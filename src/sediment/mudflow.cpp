/*
 * Solves the friction-slope balance of a water-sediment mixture for its velocity.
 * mudflow_rheology_of first copies the constants out of the model, so the evaluation itself reads
 * no model state. mudflow_velocity then raises n by the concentration table, derives viscosity,
 * yield stress, specific weight and laminar resistance, and takes the larger root of a quadratic
 * in V. The two capitalised entry points only adapt arguments to it.
 */
#include "sediment/mudflow.h"

#include <array>
#include <cmath>

#include "model/model.h"

namespace rivula::sediment {

namespace {

// Hyperconcentration table: volume concentration and Manning-n multiplier.
struct NFactorRow {
    float cv;
    float factor;
};
// Rows must rise in cv, because the lookup stops at the first row that reaches the wanted
// concentration. The first factor is 1, so n changes without a jump where the table begins.
constexpr std::array<NFactorRow, 13> MUD_N_FACTOR_TABLE = {{
    {0.53105f, 1.0f}, {0.535f, 1.043f}, {0.54f, 1.104f}, {0.55f, 1.245f}, {0.56f, 1.448f},
    {0.57f, 1.725f}, {0.58f, 2.146f}, {0.59f, 2.871f}, {0.60f, 4.46f}, {0.61f, 11.676f},
    {0.614f, 48.72f}, {0.6145f, 91.0f}, {0.615f, 100.0f},
}};

// Unit factor of the viscosity and yield-stress relations (poise and dyn/cm2
// of the sediment file to the project's units).
constexpr float RHEOLOGY_FACTOR_ENGLISH = 0.00209f;
constexpr float RHEOLOGY_FACTOR_METRIC = 0.102f;

// Laminar resistance K from n: constant below and above the power law.
constexpr float K_LOW_N = 0.03f;
constexpr float K_HIGH_N = 0.25f;
constexpr float K_AT_LOW_N = 346.0f;
constexpr float K_AT_HIGH_N = 50000.0f;
constexpr double K_POWER_COEF = 1460865.875;
constexpr float K_POWER_EXP = 2.381f;

// Depth exponents of the quadratic (single-precision constants).
constexpr float EXP_TWO_THIRDS = 0.667f;
constexpr float EXP_ONE_THIRD = 0.333f;
constexpr float EXP_FOUR_THIRDS = 1.333f;

// A given value above 1 wins; otherwise K follows n, which is the raised n of the mixture. For n =
// 0.1 the power law gives about 6,080.
double laminar_k(float given, double n) {
    if (given > 1.0f) return static_cast<double>(given);
    if (n <= static_cast<double>(K_LOW_N)) return static_cast<double>(K_AT_LOW_N);
    if (n < static_cast<double>(K_HIGH_N)) return K_POWER_COEF * std::pow(n, static_cast<double>(K_POWER_EXP));
    return static_cast<double>(K_AT_HIGH_N);
}

}  // namespace

MudflowRheology mudflow_rheology_of(const Model& m) {
    MudflowRheology r;
    const SedimentState& s = m.sediment;
    r.MUD_VISC_COEF = s.MUD_VISC_COEF;
    r.MUD_VISC_EXP = s.MUD_VISC_EXP;
    r.MUD_YIELD_COEF = s.MUD_YIELD_COEF;
    r.MUD_YIELD_EXP = s.MUD_YIELD_EXP;
    r.SED_SPECIFIC_GRAVITY = s.SED_SPECIFIC_GRAVITY;
    r.MUD_LAMINAR_K = s.MUD_LAMINAR_K;
    r.UNITS_SWITCH = m.units.UNITS_SWITCH;
    r.WATER_UNIT_WEIGHT = m.units.WATER_UNIT_WEIGHT;
    r.MANNING_CONST = m.units.MANNING_CONST;
    return r;
}

// Interpolates between the two rows around cv: 0.555 lies halfway between 0.55 and 0.56, so the
// factor is 1.245 + 0.203 / 2 = 1.3465.
double mud_n_factor(double cv) {
    // The negated comparison also sends a NaN concentration to the factor 1.
    if (!(cv > static_cast<double>(MUD_N_FACTOR_TABLE[0].cv))) return 1.0;
    const std::size_t last = MUD_N_FACTOR_TABLE.size() - 1;
    for (std::size_t j = 1; j <= last; ++j) {
        const double cj = MUD_N_FACTOR_TABLE[j].cv;
        if (j == last && cv >= cj) return static_cast<double>(MUD_N_FACTOR_TABLE[last].factor);
        if (cj >= cv) {
            const double c0 = MUD_N_FACTOR_TABLE[j - 1].cv;
            const double f0 = MUD_N_FACTOR_TABLE[j - 1].factor;
            const double f1 = MUD_N_FACTOR_TABLE[j].factor;
            return f0 + (f1 - f0) * (cv - c0) / (cj - c0);
        }
    }
    return static_cast<double>(MUD_N_FACTOR_TABLE[last].factor);
}

// Each early return leaves the velocity at 0 but keeps what was computed before it, so the raised
// n is available even when nothing flows.
MudflowResult mudflow_velocity(const MudflowRheology& r, double n, double depth, double cv, double slope,
                               double signed_slope) {
    MudflowResult out;
    out.n_factor = mud_n_factor(cv);
    out.n = cv > static_cast<double>(MUD_N_FACTOR_TABLE[0].cv) ? std::max(n, out.n_factor * n) : n;
    const double c = static_cast<double>(r.UNITS_SWITCH == 1 ? RHEOLOGY_FACTOR_METRIC : RHEOLOGY_FACTOR_ENGLISH);
    out.viscosity = c * static_cast<double>(r.MUD_VISC_COEF) * std::exp(static_cast<double>(r.MUD_VISC_EXP) * cv);
    out.yield_stress = c * static_cast<double>(r.MUD_YIELD_COEF) * std::exp(static_cast<double>(r.MUD_YIELD_EXP) * cv);
    // With specific gravity 2.65 and cv 0.4 the mixture weighs 1.66 times as much as water.
    out.specific_weight = ((static_cast<double>(r.SED_SPECIFIC_GRAVITY) - 1.0) * cv + 1.0) * r.WATER_UNIT_WEIGHT;
    out.laminar_k = laminar_k(r.MUD_LAMINAR_K, out.n);
    // Without depth or roughness the quadratic has no meaning: nothing flows.
    if (!(depth > 0.0) || !(out.n > 0.0) || !(r.MANNING_CONST > 0.0)) return out;

    // Dividing the slope balance by its turbulent coefficient leaves V^2 + w V + C = 0; the 0.125
    // in w is the 1/8 of the viscous term.
    const double nc = out.n / r.MANNING_CONST;
    const double a = out.specific_weight * nc * nc;
    if (!(a > 0.0)) return out;
    const double w = out.viscosity * 0.125 * out.laminar_k / (std::pow(depth, static_cast<double>(EXP_TWO_THIRDS)) * a);
    const double C = out.yield_stress * std::pow(depth, static_cast<double>(EXP_ONE_THIRD)) / a -
                     (out.specific_weight / a) * std::pow(depth, static_cast<double>(EXP_FOUR_THIRDS)) * slope;
    const double D = w * w - 4.0 * C;
    out.quad_coef = w;
    out.discriminant = D;
    if (D < 0.0) return out;
    double v = (std::sqrt(D) - w) * 0.5;
    // A negative root means C is positive: the yield stress exceeds specific weight x depth x
    // slope, and the mixture stays at rest.
    if (v < 0.0) v = 0.0;
    out.velocity = signed_slope > 0.0 ? -v : v;
    return out;
}

// Takes the magnitude from S itself, so one signed slope is enough here.
double MUDCALFP(const MudflowRheology& r, double cv, float n, double D, double S, double& mud_n) {
    const MudflowResult res = mudflow_velocity(r, static_cast<double>(n), D, cv, std::fabs(S), S);
    mud_n = res.n;
    return res.velocity;
}

// Uses slope as passed, without taking its absolute value, so the caller must supply a magnitude
// that agrees with signed_slope.
void MUDCALCHAN(const MudflowRheology& r, double n, double depth, double /*spare*/, double cv, double slope,
                double& velocity, double signed_slope) {
    velocity = mudflow_velocity(r, n, depth, cv, slope, signed_slope).velocity;
}

}  // namespace rivula::sediment
