// Continued runs given the uninterrupted run's step control. A continued run
// starts with the first step of a new run, so its results follow other step
// lengths for a while; handed the step length and growth damping that the
// uninterrupted run had when it wrote the snapshot, it must repeat that run
// bit for bit, which shows that the snapshot leaves out no state.
//
// StepRecorder<Hooks> records them at the interval end of `recorded_stop()`
// (where the snapshot of the first part is written); SameSteps<Hooks> starts a
// continued run with them.
#pragma once

#include <cmath>

#include "model/model.h"
#include "platform/ui/ui.h"

namespace rivula::testing {

struct RecordedSteps {
    double dt_next = 0.0;
    double damping = 0.0;
    bool seen = false;
};

inline RecordedSteps& recorded_steps() {
    static RecordedSteps steps;
    return steps;
}

// Hours: the stop time of the first part of the continued run.
inline double& recorded_stop() {
    static double stop = 0.0;
    return stop;
}

template <class Hooks>
class StepRecorder : public Hooks {
public:
    void interval_report(Model& m, ui::Ui& ui) override {
        Hooks::interval_report(m, ui);
        if (std::fabs(m.clock.NEXT_OUTPUT_TIME - recorded_stop()) < 1e-9) {
            recorded_steps() = {m.driver.DT_NEXT, m.driver.DT_GROWTH_DAMPING, true};
        }
    }
};

template <class Hooks>
class SameSteps : public Hooks {
public:
    void initial_water(Model& m) override {
        Hooks::initial_water(m);
        m.driver.DT_NEXT = recorded_steps().dt_next;
        m.driver.DT_GROWTH_DAMPING = recorded_steps().damping;
    }
};

}  // namespace rivula::testing
