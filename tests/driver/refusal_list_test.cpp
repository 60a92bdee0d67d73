// The components a real run refuses at start-up until their routing is built:
// none today.
#include <gtest/gtest.h>

#include "driver/default_hooks.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

TEST(RefusalList, SedimentAndMudflowRunWithStreets) {
    struct Case {
        int ised, mud, streets;
        const char* component;
    };
    const Case cases[] = {
        {0, 0, 0, ""},
        {1, 0, 0, ""},
        {1, 0, 1, ""},
        {0, 1, 0, ""},
        {0, 1, 1, ""},
    };
    for (const Case& c : cases) {
        auto m = std::make_unique<Model>();
        m->control.ISED = c.ised;
        m->control.MUD = c.mud;
        m->control.STREET_SWITCH = c.streets;
        DefaultHooks hooks;
        EXPECT_EQ(hooks.unsupported_component(*m), c.component);
    }
}

TEST(RefusalList, LeveesAndPrescribedFailureRun) {
    auto m = std::make_unique<Model>();
    m->control.LEVEE_SWITCH = 1;
    DefaultHooks hooks;
    EXPECT_EQ(hooks.unsupported_component(*m), "");
    m->levee.LEVEE_FAILURE_SWITCH = 1;
    EXPECT_EQ(hooks.unsupported_component(*m), "");  // no F record: no failure runs
    m->levee.LEVEE_FAIL_COUNT = 2;
    EXPECT_EQ(hooks.unsupported_component(*m), "");
}

TEST(RefusalList, HydraulicStructuresRun) {
    auto m = std::make_unique<Model>();
    m->control.HYDSTR_SWITCH = 1;
    DefaultHooks hooks;
    EXPECT_EQ(hooks.unsupported_component(*m), "");
}

}  // namespace
}  // namespace rivula::driver
