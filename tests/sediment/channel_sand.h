// The bed material of the channel sediment tests: 1 mm sand (gradation 2.5,
// specific gravity 2.65, porosity 0.4) moved by Engelund-Hansen.
#pragma once

#include "model/sediment_state.h"

namespace rivula::sediment::test {

inline void set_channel_test_sand(SedimentState& s) {
    s.SED_EQUATION = 3;
    s.SED_D50 = 1.0f;
    s.SED_GRADATION = 2.5f;
    s.SED_SPECIFIC_GRAVITY = 2.65f;
    s.SED_FALL_VELOCITY = 0.3f;
    s.SED_POROSITY = 0.4;
}

}  // namespace rivula::sediment::test
