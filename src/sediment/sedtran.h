// Sediment transport capacity of one place in the model (a floodplain
// interface, a channel or street link, a channel or street exchange with the
// floodplain, a breach) for one time step, by any of the eleven transport
// equations. SEDTRAN is a pure function of its call: it keeps no state, so
// callers may run it from many threads; what stays run state (the report
// values, the MPM-Woo warning count and its message) is booked by the caller
// in the serial order of its places.
#pragma once

#include <array>
#include <span>

#include "sediment/transport_equations.h"

namespace rivula::sediment {

// Gravity (ft/s2; the relations compute in feet in both unit systems) and the
// length ratio they convert metric data with.
inline constexpr double kGravity = 32.174;
inline constexpr double kFeetPerMetre = 3.281;

// Specific gravity of a breach call when no sediment file gave one (quartz).
inline constexpr float kBreachSpecificGravity = 2.65f;

inline constexpr int SED_EQUATION_COUNT = 11;
inline constexpr int SED_MAX_FRACTIONS = 20;

// Transport equations, numbered as in the sediment file and the report.
enum SedEquation : int {
    EQ_ZELLER_FULLERTON = 1,
    EQ_YANG = 2,
    EQ_ENGELUND_HANSEN = 3,
    EQ_ACKERS_WHITE = 4,
    EQ_LAURSEN = 5,
    EQ_TOFFALETI = 6,
    EQ_MPM_WOO = 7,
    EQ_MPM_SMART = 8,
    EQ_KARIM_KENNEDY = 9,
    EQ_PARKER_KLINGEMAN_MCLEAN = 10,
    EQ_VAN_RIJN = 11,
};

// Kinds of call: where the capacity is computed.
enum SedCallKind : int { SED_CALL_FLOODPLAIN = 0, SED_CALL_CHANNEL = 1, SED_CALL_STREET = 2, SED_CALL_BREACH = 4 };

// Project values the call reads (the sediment file's, as read).
struct SedProject {
    bool metric = false;               // UNITS_SWITCH 1
    double DT = 1.0;                   // time step, s
    float SED_D50 = 0.0f;              // median diameter, mm
    float SED_GRADATION = 0.0f;        // gradation coefficient
    float SED_SPECIFIC_GRAVITY = 2.65f;
    float SED_FALL_VELOCITY = 0.0f;    // fall velocity of SED_D50, ft/s
    WooGrain woo_grain;                // MPM-Woo grain terms a caller worked out for its calls (unset: none)
};

// The size data of the element a call uses, when sediment is routed by size
// fractions (entries 0..count-1 are classes 1..count).
struct SedSizeView {
    int count = 0;                              // classes, at most 20
    std::span<const float> cumulative;          // cumulative fraction finer P
    std::span<const float> diameter;            // class diameters, mm
    std::span<const float> share;               // class shares in the bed (limits, skipping)
    std::span<const float> share_toffaleti;     // class shares of the element itself (Toffaleti)
    std::span<const float> fall_velocity;       // class fall velocities, ft/s
    std::span<const double> exchange_volume;    // channel links: exchange-layer volume by class, ft3 or m3
};

// One call: the hydraulics of the place and the caller's words.
struct SedCall {
    int kind = SED_CALL_FLOODPLAIN;
    int equation = 0;                  // the selector: SED_EQUATION, or CHAN_ISEDN of a channel link
    float manning_n = 0.0f;
    double velocity = 0.0;             // ft/s or m/s (sign ignored)
    double depth = 0.0;                // ft or m
    double width = 0.0;                // ft or m
    double slope = 0.0;                // energy slope
    double woo_parameter = 0.0;        // Woo concentration parameter
    float gradation = 0.0f;            // the caller's gradation word
    bool gradation_is_project = true;  // the word is the project's gradation (takes a computed gradation)
    float d50 = 0.0f;                  // the caller's own D50 (mm); 0.00001 or less: the project's
    float critical = 0.0f;             // MPM-Smart critical value word, ft; computed when below 1e-6
    bool lean = false;                 // the caller reads only the selected capacity (in total and by class) and
                                       // whether an MPM-Woo excess was capped: no critical value word, no other totals
    double surface_area = 0.0;         // surface of the available-volume limit, ft2 or m2
    bool report = false;               // the place is the report element: all eleven totals
    bool woo_cap = true;               // SED_WOO_WARNING_COUNT still 0: the first Woo excess is capped
};

struct SedResult {
    double capacity = 0.0;                                   // ft3/s or m3/s of the selected equation
    double capacity_woo_uncapped = 0.0;                      // the same without the MPM-Woo cap
    std::array<double, SED_MAX_FRACTIONS> fraction_capacity{};  // selected equation by class
    std::array<float, SED_EQUATION_COUNT> totals{};          // equations 1..11 (when all were evaluated)
    float gradation = 0.0f;                                  // the caller's gradation word after the call
    float critical = 0.0f;                                   // the critical value word after the call
    float d50 = 0.0f;                                        // D50 the call used, mm
    float call_gradation = 0.0f;                             // gradation the call used for D90
    float critical_shields = 0.0f;                           // Shields number, when computed
    bool woo_capped = false;                                 // an MPM-Woo excess was capped
    double woo_cv = 0.0;                                     // its concentration by volume
    double woo_cv_max = 0.0;                                 // the maximum by volume
    bool called = false;                                     // the caller made the call (else capacity 0)
};

// Characteristic diameters of a cumulative distribution (mm) and its
// gradation 0.5 (D50 / D16 + D84 / D50).
struct CharacteristicDiameters {
    float d16 = 0.0f, d50 = 0.0f, d65 = 0.0f, d84 = 0.0f, d90 = 0.0f;
    float gradation = 0.0f;
};
CharacteristicDiameters characteristic_diameters(std::span<const float> cumulative,
                                                 std::span<const float> diameter, int count);

// Which equations a call evaluates: the selected one, MPM-Woo while its cap
// is active, all eleven for the report (or when `all` is set). (Inline: it
// is worked out at every call.)
inline std::array<bool, SED_EQUATION_COUNT + 1> equations_to_evaluate(const SedCall& call, bool all) {
    std::array<bool, SED_EQUATION_COUNT + 1> use{};
    if (all || call.report) {
        use.fill(true);
    } else {
        if (call.equation >= 1 && call.equation <= SED_EQUATION_COUNT) use[call.equation] = true;
        if (call.woo_cap) use[EQ_MPM_WOO] = true;
    }
    use[0] = false;
    return use;
}

// SEDTRAN: the capacity of one call. `sizes` is null without size fractions
// (and for breach calls, which always carry one grain size). A breach call
// (SED_CALL_BREACH) takes and returns English units in every project and uses
// a specific gravity of 2.65 when the project has none. With `all`
// every equation is evaluated whatever the call asks (a reference for tests).
SedResult SEDTRAN(const SedProject& project, const SedCall& call, const SedSizeView* sizes, bool all = false);

}  // namespace rivula::sediment
