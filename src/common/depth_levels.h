// Number of levels of a cross-section depth table, by the depth the table
// spans: shallow sections get fewer, deep ones more levels. Shared by the
// natural channel sections and the bridge sections.
#pragma once

namespace rivula {

inline int depth_table_levels(double depth, bool metric) {
    const double l10 = metric ? static_cast<double>(0.3f) : 1.0;
    const double l20 = metric ? 1.0 : 4.0;
    const double l40 = metric ? 3.0 : 10.0;
    if (depth <= l10) return 10;
    if (depth <= l20) return 20;
    if (depth <= l40) return 40;
    return 50;
}

}  // namespace rivula
