#include "sediment/gravel_van_rijn.h"

#include <cmath>

namespace rivula::sediment {

namespace {

constexpr double kGravitySI = 9.81;          // m/s2
constexpr double kShieldsReference = 0.0876;  // reference Shields number of the gravel relation
constexpr double kCriticalShields = 0.045;    // Van Rijn's critical mobility
constexpr double kReferenceLevelM = 0.034;    // Van Rijn's reference level above the bed, m

// Van Rijn's suspended-load integral F(r, Z') for r = a / h, with its limit
// where the denominator's 1.2 - Z' vanishes.
double suspended_integral(double r, double zp) {
    const double one_minus_r = 1.0 - r;
    if (std::fabs(1.2 - zp) < 1e-9) return -std::pow(r, 1.2) * std::log(r) / std::pow(one_minus_r, 1.2);
    return (std::pow(r, zp) - std::pow(r, 1.2)) / (std::pow(one_minus_r, zp) * (1.2 - zp));
}

}  // namespace

double pkm_transport_function(double phi) {
    if (phi > 1.65) return 11.2 * std::pow(1.0 - 0.822 / phi, 4.5);
    if (phi >= 0.95) return 0.0025 * std::exp((14.2 - 9.28 * (phi - 1.0)) * (phi - 1.0));
    if (phi > 0.0) return 0.0025 * std::pow(phi, 14.2);
    return 0.0;
}

double PARKER_KLINGEMAN_MCLEAN(double hm, double dm, double g, double s) {
    const double hs = kGravitySI * hm * s;
    const double dr = (g - 1.0) * kGravitySI;
    if (!(hs > 0.0) || !(dm > 0.0) || !(dr > 0.0)) return 0.0;
    const double ustar = std::sqrt(hs);
    const double phi = ustar * ustar / (dm * dr) / kShieldsReference;
    return pkm_transport_function(phi) * ustar * ustar * ustar / dr;
}

double VAN_RIJN(double vm, double hm, double dm, double d90m, double nu, double g, double s) {
    const double dr = (g - 1.0) * kGravitySI;
    // The grain roughness law needs a depth above the roughness height 3 D90.
    if (!(12.0 * hm > 3.0 * d90m) || !(dm > 0.0) || !(dr > 0.0) || !(s > 0.0)) return 0.0;
    const double dstar = std::pow(dm * dm * dm * dr / (nu * nu), 0.3333);
    const double ws = 8.0 * nu / dm * (std::sqrt(0.0139 * dstar * dstar * dstar + 1.0) - 1.0);
    const double ustar_grain = vm / (5.75 * std::log10(12.0 * hm / (3.0 * d90m)));
    const double ustar = std::sqrt(kGravitySI * hm * s);
    const double stage = ustar_grain * ustar_grain / (dr * dm) / kCriticalShields - 1.0;
    if (stage <= 0.0) return 0.0;
    const double dstar_03 = std::pow(dstar, 0.3);
    const double bed_load = 0.053 * std::sqrt(dr * dm * dm * dm) * std::pow(stage, 2.1) / dstar_03;
    if (hm <= kReferenceLevelM) return bed_load;  // no water column above the reference level
    const double ca = 0.015 * dm * std::pow(stage, 1.5) / (kReferenceLevelM * dstar_03);
    const double wu = ws / ustar;
    const double z = ws / ((1.0 + 2.0 * wu * wu) * 0.4 * ustar);
    const double zp = z + 2.5 * std::pow(wu, 0.8) * std::pow(ca / 0.65, 0.4);
    const double f = suspended_integral(kReferenceLevelM / hm, zp);
    return bed_load + f * vm * hm * ca;
}

}  // namespace rivula::sediment
