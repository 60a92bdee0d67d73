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
// continued run with them; run_whole_and_continued runs the three runs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver/hooks.h"
#include "driver_fixtures.h"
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

// A project run whole with its steps recorded at the `stop` hours' interval
// end, and again in two parts stopped there, the second part given the whole
// run's steps. `prepare(dir, length)` sets the project up in `dir` (the first
// time) and its run length: `whole_length` for the whole run and the second
// part, `stop_length` for the first part.
struct WholeAndContinued {
    RunResult whole;
    RunResult first;      // the first part, ended with the snapshot
    RunResult continued;  // the second part
    // The project folders, kept for the reports: the whole run's and the one
    // of the two parts (the second part's reports).
    std::unique_ptr<ProjectDir> whole_dir = std::make_unique<ProjectDir>();
    std::unique_ptr<ProjectDir> parts_dir = std::make_unique<ProjectDir>();
};

template <class Prepare, class Length>
WholeAndContinued run_whole_and_continued(Prepare prepare, Length whole_length, Length stop_length, double stop) {
    WholeAndContinued r;
    ProjectDir& whole = *r.whole_dir;
    prepare(whole, whole_length);
    recorded_steps() = {};
    recorded_stop() = stop;
    r.whole = run_project<StepRecorder<driver::DefaultHooks>>(whole);
    EXPECT_EQ(r.whole.status, driver::EXIT_COMPLETED) << whole.read("ERROR.CHK");
    EXPECT_TRUE(recorded_steps().seen);

    ProjectDir& parts = *r.parts_dir;
    prepare(parts, stop_length);
    r.first = run_project<driver::DefaultHooks>(parts);
    EXPECT_EQ(r.first.status, driver::EXIT_COMPLETED) << parts.read("ERROR.CHK");
    prepare(parts, whole_length);
    r.continued = run_project<SameSteps<driver::DefaultHooks>>(parts);
    EXPECT_EQ(r.continued.status, driver::EXIT_COMPLETED) << parts.read("ERROR.CHK");
    if (r.continued.model != nullptr) {
        EXPECT_EQ(r.continued.model->input.CONTINUE_SIMULATION, 1);
    }
    return r;
}

}  // namespace rivula::testing
