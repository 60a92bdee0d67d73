// A storm-drain project on the 3 x 3 grid of the floodplain section tests
// (cell k has ground 100 + k / 100): the link files, "SWMM.INP" and a
// scripted engine (unless the test asks for the pipe-network engine).
#pragma once

#include <memory>
#include <string>

#include "input/floodplain_fixture.h"
#include "input/stormdrain_input.h"
#include "platform/stormdrain_engine/scripted_engine.h"
#include "stormdrain/stormdrain.h"

namespace rivula::input::test {

// Two inlet junctions and one outfall.
inline const char* kTwoInletInput =
    "[TITLE]\n"
    "two inlets\n"
    "[JUNCTIONS]\n"
    ";;name invert ymax\n"
    "I1 95 5 0 0 0\n"
    "I2 95 5 0 0 0\n"
    "[OUTFALLS]\n"
    "O1 90 FREE\n";

struct StormDrainRun {
    SectionRun run;
    stormdrain::ScriptedEngine* engine = nullptr;  // nullptr with the network engine
    std::string sdchk;                             // "STORMDRAIN_ERROR.CHK"
    Model& m() { return run.m(); }
};

struct StormDrainFiles {
    std::string inlets;               // "SWMMRIVULA.DAT"; empty: no file
    std::string engine_input = kTwoInletInput;  // "SWMM.INP"; empty: no file
    std::string outfalls;             // "SWMMOUTF.DAT"
    std::string clogging;             // "SDCLOGGING.DAT"
    std::string ratings;              // "SWMMRIVULART.DAT"
    bool network_engine = false;
    stormdrain::ScriptedAnswer answer;
};

inline StormDrainRun run_stormdrain(testing::ProjectDir& dir, const StormDrainFiles& f, FloodplainSetup s = {},
                                    const std::function<void(Model&)>& before = {}) {
    auto put = [&dir](const char* name, const std::string& text) {
        if (!text.empty()) dir.write(name, text);
    };
    put("SWMMRIVULA.DAT", f.inlets);
    put("SWMM.INP", f.engine_input);
    put("SWMMOUTF.DAT", f.outfalls);
    put("SDCLOGGING.DAT", f.clogging);
    put("SWMMRIVULART.DAT", f.ratings);
    StormDrainRun r;
    r.run = run_section(dir, s, read_stormdrain_files, [&](Model& m) {
        m.control.SWMM_SWITCH = 1;
        m.input.DATE_TIME_VALUES = ui::DateTimeValues{2024, 3, 5, 0, 9, 30, 0, 0};
        if (!f.network_engine) {
            auto engine = std::make_unique<stormdrain::ScriptedEngine>();
            engine->answers.push_back(f.answer);
            r.engine = engine.get();
            m.stormdrain.engine = std::move(engine);
        }
        if (before) before(m);
    });
    r.sdchk = dir.exists("STORMDRAIN_ERROR.CHK") ? dir.read("STORMDRAIN_ERROR.CHK") : "";
    return r;
}

inline int count_of(const std::string& text, std::string_view what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace rivula::input::test
