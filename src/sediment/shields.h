// Critical Shields number of a grain: the dimensionless shear at which the
// bed starts to move, from the boundary Reynolds number of the flow.
#pragma once

namespace rivula::sediment {

// SHIELDS: critical Shields number for hydraulic radius or depth r_ft (ft),
// energy slope s and grain diameter d_mm (mm). A flag of 0 applies the
// bed-slope factor 1 / sqrt(1 - 1.54 S + S^2) (1 on a level bed); any other
// flag leaves the value as on a level bed. Never below 0.03.
float SHIELDS(double r_ft, double s, float d_mm, int no_slope_factor);

}  // namespace rivula::sediment
