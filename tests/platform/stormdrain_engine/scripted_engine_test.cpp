// The scripted double answers exactly what the test scripts and records what
// the caller sent, for tests of the coupling.
#include <gtest/gtest.h>

#include "platform/stormdrain_engine/scripted_engine.h"

namespace rivula::stormdrain {
namespace {

TEST(ScriptedEngine, RecordsTheCallAndGivesTheScriptedAnswer) {
    ScriptedEngine engine;
    const std::vector<std::string> inlets = {"I1", "I2"};
    engine.couple(inlets, {});
    ScriptedAnswer a;
    a.return_rate = {0.5, 0.25};
    // One flag for two coupled inlets: a scripted list may be shorter than the inlets, and the
    // test looks at the first entry alone.
    a.node_flag = {-999.0};
    engine.answers.push_back(a);
    ScriptedAnswer failing;
    failing.error = 207;
    engine.answers.push_back(failing);

    EngineBuffers b;
    // The call is built before the buffers are filled, so it must refer to b and not hold a copy:
    // the volumes 12 and 3 written below still reach the engine.
    EngineCall call = b.call();
    b.mode = 2;
    b.exchange = 1;
    b.surface_seconds = 60.0;
    b.inlet_volume[0] = 12.0;
    b.inlet_volume[1] = 3.0;
    engine.swmm_run(call);
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].inlet_volume, (std::vector<double>{12.0, 3.0}));
    EXPECT_EQ(engine.calls[0].exchange, 1);
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(b.exchange, 1);
    EXPECT_EQ(b.engine_time, 60.0);
    // Field numbers count from 1, the report array from 0.
    EXPECT_EQ(b.report[field::taken - 1], 1.0);
    EXPECT_EQ(b.return_rate[1], 0.25);
    EXPECT_EQ(b.node_flag[0], -999.0);

    // The second run takes the second queued answer, whose error 207 replaces the 0 of the first.
    engine.swmm_run(call);
    EXPECT_EQ(b.error, 207);
}

}  // namespace
}  // namespace rivula::stormdrain
