// Two transport relations in SI units: the Parker-Klingeman-McLean gravel
// bed-load function and Van Rijn's bed and suspended load. Both return a
// unit-width volume rate (m2/s).
#pragma once

namespace rivula::sediment {

// Parker-Klingeman-McLean dimensionless transport W* as a function of the
// Shields number over its reference value 0.0876.
double pkm_transport_function(double phi);

// PARKER_KLINGEMAN_MCLEAN: bed load (m2/s) for depth hm (m), grain diameter
// dm (m), specific gravity g and slope s.
double PARKER_KLINGEMAN_MCLEAN(double hm, double dm, double g, double s);

// VAN_RIJN: bed and suspended load (m2/s) for velocity vm (m/s), depth hm (m),
// grain diameter dm (m), D90 d90m (m), kinematic viscosity nu (m2/s),
// specific gravity g and slope s.
double VAN_RIJN(double vm, double hm, double dm, double d90m, double nu, double g, double s);

}  // namespace rivula::sediment
