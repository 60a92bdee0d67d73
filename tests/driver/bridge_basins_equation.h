// The bridge equation of the road bridge of fixture bridge_basins, worked by
// hand for its rectangular sections, below the low chord, with the overall
// coefficient C = 0.8 given on its bridge line:
//   fall f = (q - r) L / La with L = 30, La = 60; depth at the bridge
//   Yb = r + f - 99 (the bridge bed); head dh = min(Yb, f);
//   Ac = 4 Yb, Pc = 4 + 2 Yb (the 4 ft opening), Au = 40 yu, Pu = 40 + 2 yu
//   (the 40 ft approach on its bed at 100 ft, yu = q - 100; for flow back
//   the approach depth is the outflow pool's depth above its own ground,
//   yu = q - 99: `approach_bed` 99);
//   Kc = 1.486/nc Ac (Ac/Pc)^0.667, Ku = 1.486/nu Au (Au/Pu)^0.667 with
//   nc = 0.035 at the bridge and nu = 0.04 upstream, each raised to
//   max(n, 1.5 n exp(-0.4 Yb / 11)) while 0.5 < Yb < 3 ft (11 ft: the depth of
//   the bridge section's table, from its bed at 99 ft to the low chord at 110 ft);
//   alpha = 1 - C^2 (Ac/Au)^2 + 2 g C (Ac/Kc)^2 (L + La Kc/Ku);
//   Q = sqrt(2g) C Ac sqrt(dh / alpha), sqrt(2g) = 8.02, g = 32.174 ft/s2.
#pragma once

#include <algorithm>
#include <cmath>

namespace rivula::driver {

inline double basins_bridge_equation(double q, double r, double approach_bed = 100.0) {
    const double C = 0.8, L = 30.0, La = 60.0, g = 32.174;
    const double f = (q - r) * L / La;
    const double Yb = r + f - 99.0;
    const double dh = std::min(Yb, f);
    const double yu = q - approach_bed;
    const auto raised = [&](double n) {
        return Yb > 0.5 && Yb < 3.0 ? std::max(n, 1.5 * n * std::exp(-0.4 * Yb / 11.0)) : n;
    };
    const double nc = raised(0.035), nu = raised(0.04);
    const double Ac = 4.0 * Yb, Pc = 4.0 + 2.0 * Yb;
    const double Au = 40.0 * yu, Pu = 40.0 + 2.0 * yu;
    const double Kc = 1.486 / nc * Ac * std::pow(Ac / Pc, 0.667);
    const double Ku = 1.486 / nu * Au * std::pow(Au / Pu, 0.667);
    const double alpha = 1.0 - C * C * (Ac / Au) * (Ac / Au) + 2.0 * g * C * (Ac / Kc) * (Ac / Kc) * (L + La * Kc / Ku);
    return 8.02 * C * Ac * std::sqrt(dh / alpha);
}

}  // namespace rivula::driver
