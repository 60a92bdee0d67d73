// Unit system of a project.
//
// UNITS_SWITCH 0 is English (feet, seconds, cfs), 1 metric (metres, seconds,
// m3/s). The driver sets the constants at start-up from the control file.
// Components with gravity constants of their own (sediment, culverts,
// streets, storm-drain inlets) keep them beside their routines.
#pragma once

namespace rivula {

inline constexpr int UNITS_ENGLISH = 0;
inline constexpr int UNITS_METRIC = 1;

inline constexpr double MANNING_CONST_ENGLISH = 1.486;      // (ft^(1/3))/s
inline constexpr double MANNING_CONST_METRIC = 1.0;         // (m^(1/3))/s
inline constexpr double GRAVITY_ENGLISH = 32.174;           // ft/s2
inline constexpr double GRAVITY_METRIC = 9.8141;            // m/s2
inline constexpr double WATER_UNIT_WEIGHT_ENGLISH = 62.4;   // lb/ft3
inline constexpr double WATER_UNIT_WEIGHT_METRIC = 9803.548; // N/m3
inline constexpr float FEET_PER_METRE = 3.281f;
inline constexpr double CUBIC_FEET_PER_ACRE_FOOT = 43560.0;

struct UnitSystem {
    int UNITS_SWITCH = UNITS_ENGLISH;
    double MANNING_CONST = MANNING_CONST_ENGLISH;
    double GRAVITY = GRAVITY_ENGLISH;
    double WATER_UNIT_WEIGHT = WATER_UNIT_WEIGHT_ENGLISH;

    bool metric() const { return UNITS_SWITCH == UNITS_METRIC; }
};

// The constants of a unit switch: 1 gives metric, anything else English.
constexpr UnitSystem make_unit_system(int units_switch) {
    UnitSystem u;
    u.UNITS_SWITCH = units_switch;
    if (units_switch == UNITS_METRIC) {
        u.MANNING_CONST = MANNING_CONST_METRIC;
        u.GRAVITY = GRAVITY_METRIC;
        u.WATER_UNIT_WEIGHT = WATER_UNIT_WEIGHT_METRIC;
    }
    return u;
}

}  // namespace rivula
