// An engine for tests of the coupling: every call is recorded, and each call
// is answered from a queue of scripted answers (a default answer when the
// queue is empty), so a test decides exactly what the engine gives back.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/stormdrain_engine/engine.h"

namespace rivula::stormdrain {

// What one call gives back. Empty tables leave the buffer as it is; a table
// fills the buffer from its first element.
struct ScriptedAnswer {
    int error = 0;
    int exchange = -1;   // exchange flag back; -1: as sent
    double taken = -1;   // record field 13; -1: 1 after a call with exchange
    std::vector<double> return_rate, node_head, node_flag, outfall_q, outfall_head;
    std::vector<double> rim_elev, invert_elev, limit_elev, surcharge, outfall_invert, node_area;
    double offset_flag = 0.0;
    double build = kBuildNumber;
    double feature = 0.0;
};

struct RecordedCall {
    int mode = 0;
    int exchange = 0;
    double surface_seconds = 0.0;
    std::vector<double> inlet_volume, inlet_depth, surface_wse, surcharge;  // the coupled inlets
    std::vector<int> node_code;
    std::vector<int> outfall_state;
    std::vector<double> outfall_stage;
    double time_pair[2] = {0.0, 0.0};
};

class ScriptedEngine final : public Engine {
public:
    void couple(std::span<const std::string> inlets, std::span<const std::string> outfalls) override;
    void swmm_run(EngineCall& call) override;

    std::deque<ScriptedAnswer> answers;
    std::vector<RecordedCall> calls;
    std::vector<std::string> inlets, outfalls;
};

}  // namespace rivula::stormdrain
