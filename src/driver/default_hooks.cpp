// The hooks of a real run.
#include "driver/default_hooks.h"

#include "floodplain/floodplain.h"
#include "grid/gridgeo.h"
#include "input/inputd.h"
#include "model/model.h"
#include "output/interval_report.h"
#include "output/maxvalu.h"
#include "output/binaryout.h"
#include "output/qox_snapshot.h"
#include "output/ttime_tep.h"
#include "driver/preprocessor.h"
#include "driver/restart_reader.h"

namespace rivula::driver {

int DefaultHooks::INPUTD(Model& m, std::string& message) {
    const auto end = input::INPUTD(m);
    if (!end) return -1;
    message = end->message;
    return end->status;
}

bool DefaultHooks::read_control_record_1(Model& m, std::string& message) {
    const records::IoResult r = input::read_control_record_1(m);
    if (r.ok()) return true;
    message = r.message;
    if (message.empty()) {
        message = r.eof() ? "CONT.DAT ends before its first record is complete"
                          : "CONT.DAT record 1 cannot be read";
    }
    if (r.line > 0) message += " (line " + std::to_string(r.line) + ")";
    if (!r.token.empty()) message += ": \"" + r.token + "\"";
    return false;
}

void DefaultHooks::GRIDGEO(Model& m) { rivula::GRIDGEO(m); }
void DefaultHooks::OVR_PRISFLOW(Model& m) { rivula::OVR_PRISFLOW(m); }
void DefaultHooks::OVRLAND(Model& m) { rivula::OVRLAND(m); }

void DefaultHooks::MAXVALU(Model& m) { output::MAXVALU(m); }

namespace {

// The pieces of the interval sequence other components supply; those not
// built yet keep the base behaviour (nothing).
class IntervalHooks : public output::IntervalParts {
public:
    explicit IntervalHooks(Hooks& hooks) : hooks_(hooks) {}
    void close_hydrograph_window(Model& m) override { hooks_.close_hydrograph_window(m); }
    void snapshot_start(Model& m) override { output::QOX_SNAPSHOT_START(m); }
    void snapshot_cell_record(Model& m, int cell) override { output::qox_snapshot_record(m, cell); }
    bool stop_request(Model& m) override { return output::QOX_STOP_CHECK(m); }
    void restart_snapshot(Model& m) override { output::BINARYOUT(m, m.clock.DT, m.driver.TIMDEP_NEXT); }

private:
    Hooks& hooks_;
};

}  // namespace

void DefaultHooks::interval_report(Model& m, ui::Ui& ui) {
    IntervalHooks parts(*this);
    output::IntervalCounts counts;
    counts.CHAN_ELEMENT_COUNT = CHAN_ELEMENT_COUNT(m);
    counts.FPXSEC_COUNT = FPXSEC_COUNT(m);
    counts.OUTFLOW_NODE_COUNT = OUTFLOW_NODE_COUNT(m);
    counts.HYDSTR_COUNT = HYDSTR_COUNT(m);
    output::interval_report(m, ui, parts, counts);
}

void DefaultHooks::preprocessor_marker(Model& m) { driver::preprocessor_marker(m); }
void DefaultHooks::continue_decision(Model& m, ui::Ui& ui) { driver::continue_decision(m, ui); }
bool DefaultHooks::restart_reader(Model& m) { return driver::restart_reader(m); }
void DefaultHooks::TTIME_TEP(Model& m) { output::TTIME_TEP(m); }
void DefaultHooks::preprocessor_end(Model& m, ui::Ui& ui) { driver::preprocessor_end(m, ui); }
void DefaultHooks::preprocessor_cleanup(Model& m) { driver::preprocessor_cleanup(m); }

}  // namespace rivula::driver
