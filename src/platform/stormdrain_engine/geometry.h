// Cross-section geometry of one barrel at a flow depth (feet).
#pragma once

#include "platform/stormdrain_engine/network.h"

namespace rivula::stormdrain {

inline constexpr double kG = 32.174;  // ft/s2: the engine computes in feet and seconds

struct Flow {
    double area = 0.0;
    double radius = 0.0;  // hydraulic radius
    double width = 0.0;   // top width (0 for a full closed section)
    double factor = 0.0;  // section factor A R^(2/3), for the conveyance
};

bool is_closed(const XSection& x);
// Sets the derived sizes of a section once its shape and sizes are known.
void complete_section(XSection& x);
// Geometry at depth y, clamped to [0, full depth].
Flow section_at(const XSection& x, double y);
// Flow area and top width of one barrel at depth y, clamped as section_at
// does (the same values, without the hydraulic radius and section factor):
// what the storage of a node needs.
struct AreaWidth {
    double area = 0.0;
    double width = 0.0;
};
AreaWidth area_width_at(const XSection& x, double y);
// Conveyance 1.486 / n * A * R^(2/3) of one barrel.
double conveyance(const XSection& x, double n, double y);
// Depth of the largest conveyance (below the crown for a circle).
double depth_of_max_conveyance(const XSection& x);
// Critical depth of flow q through all barrels; full depth when beyond it.
double critical_depth(const XSection& x, double q);
// Normal depth of flow q through all barrels on slope s (> 0).
double normal_depth(const XSection& x, double n, double s, double q);

}  // namespace rivula::stormdrain
