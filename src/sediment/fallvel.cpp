#include "sediment/fallvel.h"

#include <array>
#include <cmath>

namespace rivula::sediment {

namespace {

// Diameter (mm) and fall velocity (cm/s) of the table rows; the last row is
// kept with the table but lies beyond the segment used above 8 mm.
constexpr std::array<double, 13> kDiameterMm = {0.00001, 0.06, 0.1, 0.2, 0.4, 0.8, 1.5,
                                                2.0,     3.0,  7.0, 8.0, 9.0, 10.0};
constexpr std::array<double, 13> kVelocityCmS = {0.0001, 0.32, 0.76, 2.2,  5.3,  10.5, 16.9,
                                                 20.3,   25.6, 39.5, 41.5, 43.5, 45.0};
constexpr int kSearchedRows = 11;  // rows up to 8 mm
constexpr double kCmPerFoot = 30.48;

}  // namespace

float FALLVEL(float d_mm) {
    if (!(d_mm > 0.0f)) return 0.0f;
    const double d = d_mm;
    // Upper row of the interval (0-based): the first row at or above d.
    int upper = kSearchedRows;  // beyond 8 mm: the 8-9 mm segment
    for (int i = 0; i < kSearchedRows; ++i) {
        if (kDiameterMm[i] >= d) {
            upper = i;
            break;
        }
    }
    if (upper == 0) upper = 1;  // below the first row: the first segment extended
    const double d1 = std::log10(kDiameterMm[upper - 1]);
    const double d2 = std::log10(kDiameterMm[upper]);
    const double t = (std::log10(d) - d1) / (d2 - d1);
    const double log_v = (1.0 - t) * std::log10(kVelocityCmS[upper - 1]) + t * std::log10(kVelocityCmS[upper]);
    return static_cast<float>(std::pow(10.0, log_v) / kCmPerFoot);
}

}  // namespace rivula::sediment
