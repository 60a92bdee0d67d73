// A test driver of the storm-drain engine: writes "swmm.INP" into a scratch
// project folder and makes the start, step and end calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/stormdrain_engine/engine.h"
#include "testing/project_dir.h"

namespace rivula::stormdrain::test {

// A storage of 10,000 ft2 at depth 7 ft draining through a level, full
// 1000-ft pipe of 2 ft to a fixed outfall at 3 ft.
inline const char* const kDrainingStorage = R"([STORAGE]
ST 0 10 7 FUNCTIONAL 0 0 10000
[OUTFALLS]
O1 0 FIXED 3
[CONDUITS]
C1 ST O1 1000 0.013 0 0
[XSECTIONS]
C1 CIRCULAR 2
)";

class Driver {
public:
    explicit Driver(const std::string& inp, std::vector<std::string> inlets = {},
                    std::vector<std::string> outfalls = {}, const std::string& file_name = "swmm.INP")
        : engine_(make_network_engine()), call_(b.call()) {
        dir.write(file_name, inp);
        b.set_folder(dir.path().string());
        engine_->couple(inlets, outfalls);
    }
    int start() {
        b.mode = 1;
        engine_->swmm_run(call_);
        return b.error;
    }
    // A step call up to surface time t (seconds).
    int step(double t, int exchange = 0) {
        b.mode = 2;
        b.exchange = exchange;
        b.surface_seconds = t;
        engine_->swmm_run(call_);
        return b.error;
    }
    // Step calls of dt seconds from the engine time up to t.
    void run_to(double t, double dt, int exchange = 0) {
        for (double s = b.engine_time + dt; s <= t + 1e-9; s += dt) step(s, exchange);
    }
    int end() {
        b.mode = 3;
        engine_->swmm_run(call_);
        return b.error;
    }
    std::string report() const { return dir.read("swmm.RPT"); }
    // The number on the "Continuity Error (%)" line of "swmm.RPT".
    double report_continuity_error() const {
        const std::string r = report();
        const std::size_t at = r.find("Continuity Error (%)");
        return at == std::string::npos ? 1e9 : std::stod(r.substr(at + 20));
    }
    double field(int k) const { return b.report[static_cast<std::size_t>(k - 1)]; }

    testing::ProjectDir dir;
    EngineBuffers b;

private:
    std::unique_ptr<Engine> engine_;
    EngineCall call_;
};

}  // namespace rivula::stormdrain::test
