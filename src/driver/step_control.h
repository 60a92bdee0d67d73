// Time-step control: what a failed stability test does to the next step, the
// growth of the step after an accepted one, and the failure ring.
//
// One global explicit step serves every element. When a component's stability
// test fails, the attempt's advance of the clock is taken back and the next
// step is shortened by the failing element's repeat counter; a Courant failure
// also lowers the element's Courant coefficient. Nothing else the attempt
// changed is undone: no copy of the state is ever taken. When the step keeps
// failing below DT_MIN the stability dialog (stability_dialog.h) asks the user.
//
// These routines touch only the driver state, the clock and the tables handed
// to them, so they can be tested without a project.
#pragma once

#include <span>
#include <string_view>

#include "common/clock.h"
#include "model/driver_state.h"

namespace rivula {
struct Model;
}

namespace rivula::driver {

enum class Component { channel, street, floodplain };

// Tag of a component in the failure ring and "TIME.OUT".
std::string_view component_tag(Component c);

// Single-precision constants of the step control, used widened to double.
inline constexpr float DT_FACTOR_FIRST = 0.995f;      // first failure of an element
inline constexpr float DT_FACTOR_SECOND = 0.85f;      // second failure in a row
inline constexpr float DT_FACTOR_REPEATED = 0.75f;    // third and later failures (exact)
inline constexpr float DT_FACTOR_RESERVOIR = 0.9f;    // reservoir cell failing on depth change
inline constexpr float DT_LIMIT_USABLE = 0.01f;       // an element step limit above this is used
inline constexpr float DT_GROWTH_LARGE = 0.0085f;     // growth of a step of 1 s or more (x TIME_ACCEL)
inline constexpr float DT_GROWTH_SMALL = 0.001f;      // growth of a shorter step (x TIME_ACCEL)
inline constexpr float DT_DAMPING_GROWTH = 0.001f;    // growth of DT_GROWTH_DAMPING per attempt above 1 s
inline constexpr float COURANT_COEF_STEP = 0.002f;    // lowering of a Courant coefficient per failure
inline constexpr float CODE_FAILS_ABOVE = 96.0f;      // a code above this fails the attempt
inline constexpr float COURANT_BAND_LOW = 97.9f;      // Courant failures: LOW < code < HIGH
inline constexpr float COURANT_BAND_HIGH = 98.1f;
inline constexpr float RESERVOIR_CODE_MAX = 97.01f;   // reservoir rule for codes up to this

constexpr bool code_fails(float code) { return code > CODE_FAILS_ABOVE; }
constexpr bool in_courant_band(float code) { return code > COURANT_BAND_LOW && code < COURANT_BAND_HIGH; }

// The tables of one component that the failure branch reads and changes.
// Spans are the 1-based tables' storage (entry k at index k - 1). An index
// outside a span leaves that table alone. An empty index map means that the
// table is indexed by the failing grid element itself.
struct ComponentTables {
    Component component = Component::floodplain;
    std::span<int> repeat_count;            // repeat counter, by grid element
    std::span<float> decrease_count;        // step decreases, by grid element
    std::span<float> courant_coef;          // Courant coefficient, by element of coef_index
    std::span<const int> coef_index;        // grid element -> index of courant_coef (empty: the cell)
    float courant_floor = 0.0f;             // the coefficient never drops below this
    std::span<const double> step_limit;     // Courant step limit, s, by element of limit_index
    std::span<const int> limit_index;       // grid element -> index of step_limit (empty: the cell)
    int* last_courant_fail = nullptr;       // grid element of the component's last Courant failure
    std::span<const int> reservoir_cell;    // floodplain: 1 = a reservoir cell
};

enum class FailureResult {
    retry,   // the attempt starts again with DT = min(DT_MAX, DT_NEXT)
    dialog,  // three failures in a row below DT_MIN: the stability dialog follows
};

// The failure branch of one component whose test failed with `code` at grid
// element `cell`: Courant coefficient, DT_NEXT, the roll-back of TIME, the
// repeat counters, the decrease count, the failure ring, the growth damping
// and MIN_TIMESTEP_COUNT, in that order.
FailureResult failure_branch(DriverState& d, Clock& clock, const ComponentTables& t, float code, int cell);

// DT_NEXT after an accepted step of length dt.
double grown_step(double dt, double time_accel, double damping, double dt_max);

// Puts one failure into the ring (the oldest entry drops out when it is full).
void ring_push(DriverState& d, int cell, std::string_view tag);

// The failure-branch tables of a component in a model. Tables a component
// does not have (yet) are empty spans.
ComponentTables component_tables(Model& m, Component c);

// The step attempt's start: DT = min(DT_MAX, DT_NEXT), TIME advanced, the three
// codes -1 and their cells 0, the growth damping raised for a step above 1 s.
void start_attempt(DriverState& d, Clock& clock);

// Growth and reset after an accepted step (not after the decrease outcome):
// DT_NEXT grown from DT, every repeat counter back to 1.
void accept_step(Model& m);

}  // namespace rivula::driver
