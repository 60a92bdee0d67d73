// The breach parameter tables of the erosion breach model: their sizing and
// starting state, and the rules that complete a side's parameters from the
// model-wide records of "BREACH.DAT", from a breach location's own records and
// from the fragility curves. Everything is stored in English units (feet,
// lb/ft3, lb/ft2, inches, ft/s).
#pragma once

#include <array>
#include <string>

namespace rivula {
struct Model;
struct BreachState;
}

namespace rivula::levee::breach {

inline constexpr float SI_LENGTH = 3.281f;            // m -> ft
inline constexpr float SI_UNIT_WEIGHT = 157.09f;      // N/m3 -> lb/ft3
inline constexpr float SI_STRESS = 47.88f;            // N/m2 -> lb/ft2
inline constexpr float SI_GRASS_LENGTH = 39.372f;     // m -> inches
inline constexpr double DEG_PER_RAD = 57.296;

// The seven values of a material record (core G2/D2, shell G3/D3), after the
// record-level defaults, limits and unit conversions.
struct Material {
    float d50 = 0.0f;          // mm
    float porosity = 0.0f;
    float unit_weight = 0.0f;  // lb/ft3
    float manning_n = 0.0f;    // pipe n (core record), channel n (shell record)
    float friction = 0.0f;     // degrees
    float cohesion = 0.0f;     // lb/ft2
    float gradation = 0.0f;
};

// The prepared values of the first record (B1) and the global records G1 to G4.
struct GlobalRecords {
    int equation = 0;
    float width_depth_ratio = 0.0f;  // B1.2
    float weir_coef = 0.0f;          // B1.3
    float fail_duration = 0.0f;      // B1.4, made non-negative
    std::array<float, 8> g1{};       // slopes, crest width, crest length, max width, echoed value, pipe elevation (as read)
    Material core, shell;
    std::array<float, 6> g4{};       // grass length, class, grass velocity, max concentration, surface D50, gradation
};

// The record-level rules of a shell record: gradation and friction angle
// defaults, the channel n limited to [0.045, n_max], cohesion at least 1 (in
// the record's units).
void prepare_shell(Material& s, float n_max);
// The record-level rules of a core record of a side with a core: missing
// values taken from the prepared shell, pipe n limited to [0.03, 0.5].
void prepare_core(Material& k, const Material& s);
// SI record: unit weight N/m3 -> lb/ft3, cohesion N/m2 -> lb/ft2.
void convert_material(Material& v);

// A core slope above 0.01 makes a core; at or below it the side is shell only.
bool has_core(float core_slope);

// The failure level (ft) as an elevation: a value below 10 ft (3 m in an SI
// project) is a depth under the crest.
double failure_elevation_ft(double level_ft, double crest_ft, bool metric);
// The level (ft) from which a failure level is an elevation.
double elevation_limit_ft(bool metric);

// Core fraction of an embankment with a core (slopes horizontal per vertical,
// elevations in ft). `previous` is used when the section is degenerate.
float core_fraction(float slope_up, float slope_down, float core_slope, double crest, double ground, double pipe,
                    float previous);

// The levee reader's set-up of the breach model, before "BREACH.DAT" is read:
// every levee element's grid element, ground and crests copied, no breach
// location yet, and the fragility code and value of the C record (when read).
void set_up_breach_model(Model& m, bool fragility, const std::string& code, float value);

// Sizes every breach parameter and state table (LEVEE_COUNT sides) with the
// starting state of every side; an SI project's crest copies become feet.
void allocate_breach_tables(Model& m);

// Fills every side that can fail from the global records.
void complete_global_sides(Model& m, const GlobalRecords& g);

// Finishes a breach location's side whose D1 and D4 values are already stored.
void complete_location_side(Model& m, int l, int d, const Material& core, const Material& shell,
                            const GlobalRecords& b1);

// Sets the failure level of the sides of every levee element whose fragility
// code matches a curve.
void apply_fragility_curves(Model& m);

// The material of a side (shell only when `fraction` < 0, else the mixture)
// and its derived slope-stability values.
void set_material(BreachState& b, int l, int d, float fraction, const Material& core, const Material& shell);
void set_derived_values(BreachState& b, int l, int d, const Material& core, const Material& shell);

}  // namespace rivula::levee::breach
