// The transport equations for one grain-size class. The flow and grain
// values come in English units (ft, ft/s, grain diameters in mm and ft);
// each equation returns the rate its own form gives: a volume rate (ft3/s),
// a weight rate (lb/s) or, for Karim-Kennedy, an SI volume rate (m3/s).
// SEDTRAN converts them to the project's unit.
#pragma once

namespace rivula::sediment {

// Flow and grain of one class, as SEDTRAN prepares them.
struct ClassFlow {
    double h = 0.0;            // flow depth, ft
    double V = 0.0;            // velocity magnitude, ft/s
    double W = 0.0;            // flow width, ft
    double S = 0.0;            // energy slope
    float n = 0.0f;            // Manning n
    float Gr = 0.0f;           // gradation coefficient of the call
    float Dmm = 0.0f;          // class diameter, mm
    double D = 0.0;            // class diameter, ft
    float d50_mm = 0.0f;       // median diameter of the call, mm
    float d65_mm = 0.0f;       // D65, mm
    float G = 2.65f;           // specific gravity of the sediment
    double w = 0.0;            // fall velocity of the class, ft/s
    double ustar = 0.0;        // shear velocity sqrt(g S h), ft/s
    double nu = 0.0;           // kinematic viscosity, ft2/s
    double share = 1.0;        // class share used by Toffaleti
    double woo_X = 0.0;        // Woo concentration parameter
    double project_depth = 0.0;  // depth in the project's unit (Toffaleti's shallow-water test)
    double hm = 0.0;           // depth, m (the SI equations)
    double Vm = 0.0;           // velocity, m/s
    double Wm = 0.0;           // width, m
    bool metric = false;       // metric project
};

// Zeller-Fullerton, ft3/s.
double zeller_fullerton(const ClassFlow& f);
// Yang (sand and gravel forms), lb/s.
double yang(const ClassFlow& f);
// Engelund-Hansen, lb/s.
double engelund_hansen(const ClassFlow& f);
// Ackers-White, lb/s.
double ackers_white(const ClassFlow& f);
// Laursen, lb/s.
double laursen(const ClassFlow& f);
// Toffaleti's four-zone procedure, lb/s.
double toffaleti(const ClassFlow& f);

// The MPM-Woo coefficients a1..a4 for a class diameter and median diameter.
struct WooCoefficients {
    double a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0;
};
WooCoefficients woo_coefficients(float class_mm, float d50_mm);

// MPM-Woo: the uncapped volume rate (ft3/s), the capped weight rate (lb/s)
// and the concentrations by volume of the flow and of the maximum.
struct WooResult {
    double volume_rate = 0.0;   // ft3/s
    double capped_weight = 0.0; // lb/s at the maximum concentration
    double cv = 0.0;            // concentration by volume of the flow
    double cv_max = 0.0;        // the maximum by volume
    bool exceeds = false;       // concentration above the maximum
};
// The MPM-Woo terms that hang only on the grain and the Woo parameter X: the
// coefficients and (1 - X)^a4, worked out once for the calls of a pass.
struct WooGrain {
    bool set = false;
    float class_mm = 0.0f;
    float d50_mm = 0.0f;
    double X = 0.0;
    WooCoefficients c;
    double x_power = 0.0;  // (1 - X)^a4
    // An excess needs (a2 - 1) ln V - (1 - a3) ln h above this (when `bounded`).
    bool bounded = false;
    double excess_log_threshold = 0.0;
};
WooGrain woo_grain(float class_mm, float d50_mm, double X);

// True when the flow of f (its grain that of `grain`) cannot reach the
// maximum concentration, shown from bounds on ln V and ln h read off their
// binary exponents with a wide margin, so without the powers of MPM-Woo
// itself; false when it may (then only mpm_woo tells).
bool woo_cannot_exceed(const ClassFlow& f, const WooGrain& grain);

// MPM-Woo of one class; `grain` holds the grain terms when it matches the
// class, its median and X (any other grain's terms are worked out here).
WooResult mpm_woo(const ClassFlow& f, const WooGrain* grain = nullptr);

// MPM-Smart, ft3/s, for critical value tc (ft).
double mpm_smart(const ClassFlow& f, double tc);

// Karim-Kennedy, m3/s (SI).
double karim_kennedy(const ClassFlow& f);

}  // namespace rivula::sediment
