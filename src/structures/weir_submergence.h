// The weir submergence table shared by the structure discharge and the levee
// weir flow: the factor that reduces a weir discharge for a submergence ratio
// (tailwater head over headwater head), interpolated linearly between rows.
#pragma once

#include <array>

namespace rivula::structures {

inline constexpr std::array<float, 11> WEIR_SUBMERGENCE_RATIO = {0.0f,  0.78f, 0.80f, 0.85f, 0.89f, 0.92f,
                                                                 0.94f, 0.97f, 0.98f, 0.99f, 1.0f};
inline constexpr std::array<float, 11> WEIR_SUBMERGENCE_FACTOR = {1.0f,  1.0f,  0.98f, 0.90f, 0.80f, 0.50f,
                                                                  0.25f, 0.20f, 0.15f, 0.10f, 0.01f};

// The factor at a ratio; below 0 the first row, above 1 the last.
inline float weir_submergence_factor(float ratio) {
    const auto& r = WEIR_SUBMERGENCE_RATIO;
    const auto& f = WEIR_SUBMERGENCE_FACTOR;
    if (!(ratio > r.front())) return f.front();
    for (std::size_t k = 1; k < r.size(); ++k) {
        if (ratio <= r[k]) return f[k - 1] + (ratio - r[k - 1]) * (f[k] - f[k - 1]) / (r[k] - r[k - 1]);
    }
    return f.back();
}

}  // namespace rivula::structures
