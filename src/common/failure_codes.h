// Stability failure codes of a time step.
//
// A routing pass marks the element that failed its stability test. A code
// above 96 fails the step: the clock is rolled back and the step repeated
// with a shorter time step. Codes are kept separately for channel, street and
// floodplain elements, each with the number of the failing element.
#pragma once

namespace rivula {

inline constexpr int FAIL_NONE = 0;
inline constexpr int FAIL_DEPTH_CHANGE = 97;   // percent change of depth above its tolerance
inline constexpr int FAIL_COURANT = 98;        // Courant condition failed or volume turned negative
inline constexpr int FAIL_THRESHOLD = 96;      // codes above this fail the step

constexpr bool step_failed(int code) { return code > FAIL_THRESHOLD; }

struct StabilityFailure {
    int code = FAIL_NONE;  // 0, 97 or 98
    int element = 0;       // number of the failing element, 0 for none
};

}  // namespace rivula
