// Continued runs given the uninterrupted run's step control. A continued run
// starts with the first step of a new run, so its results follow other step
// lengths for a while; handed the step length, the growth damping, the
// Courant coefficients of the cells and channel elements (each lowered after a
// failed step and raised again slowly) and the element of the last Courant
// failure of each component (a repeated failure there cuts the step harder)
// that the uninterrupted run had when it wrote the snapshot, it must repeat
// that run bit for bit, which shows that the snapshot leaves out no state.
//
// StepRecorder<Hooks> records them at the interval end of `recorded_stop()`
// (where the snapshot of the first part is written); SameSteps<Hooks> starts a
// continued run with them.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "driver/hooks.h"
#include "model/model.h"
#include "platform/ui/ui.h"

namespace rivula::testing {

struct RecordedSteps {
    double dt_next = 0.0;
    double damping = 0.0;
    bool seen = false;
    std::vector<float> cell_courant;     // per grid element
    std::vector<float> channel_courant;  // per channel element
    int last_courant_fail[3] = {-1, -1, -1};  // floodplain, channel, street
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
            const auto& fp = m.floodplain.OVR_COURANT;
            const auto& ch = m.channel.CHAN_COURANT_COEF;
            recorded_steps() = {m.driver.DT_NEXT, m.driver.DT_GROWTH_DAMPING, true,
                                std::vector<float>(fp.data(), fp.data() + fp.size()),
                                std::vector<float>(ch.data(), ch.data() + ch.size()),
                                {m.driver.FP_LAST_COURANT_FAIL, m.driver.CHAN_LAST_COURANT_FAIL,
                                 m.driver.STR_LAST_COURANT_FAIL}};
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
        handed_ = false;
    }
    // The Courant coefficients and last failures are handed over at the first
    // step, after the start-up has given every element the coefficient of the
    // control file.
    void CHAN(Model& m) override {
        hand_courant(m);
        Hooks::CHAN(m);
    }
    void OVRLAND(Model& m, const floodplain::RoutingHooks& sources) override {
        hand_courant(m);
        Hooks::OVRLAND(m, sources);
    }

private:
    bool handed_ = false;

    void hand_courant(Model& m) {
        if (handed_) return;
        handed_ = true;
        const RecordedSteps& r = recorded_steps();
        auto& fp = m.floodplain.OVR_COURANT;
        auto& ch = m.channel.CHAN_COURANT_COEF;
        if (r.cell_courant.size() == fp.size()) std::copy(r.cell_courant.begin(), r.cell_courant.end(), fp.data());
        if (r.channel_courant.size() == ch.size()) std::copy(r.channel_courant.begin(), r.channel_courant.end(), ch.data());
        m.driver.FP_LAST_COURANT_FAIL = r.last_courant_fail[0];
        m.driver.CHAN_LAST_COURANT_FAIL = r.last_courant_fail[1];
        m.driver.STR_LAST_COURANT_FAIL = r.last_courant_fail[2];
    }
};

}  // namespace rivula::testing
