// The hooks of a real run: the reader, the floodplain routing with its
// sources, the booking of the step, the interval report and the end-of-run
// reports, and the windows of the run-time display.
#include "driver/hooks.h"

#include "display/display.h"
#include "driver/step_bookkeeping.h"
#include "floodplain/cross_sections.h"
#include "floodplain/floodplain.h"
#include "grid/gridgeo.h"
#include "input/inputd.h"
#include "model/model.h"
#include "outflow/outnq.h"
#include "output/binaryout.h"
#include "output/comparison.h"
#include "output/cross_section_reports.h"
#include "output/interval_report.h"
#include "output/output_sequence.h"
#include "output/qox_snapshot.h"
#include "platform/ui/headless_ui.h"

namespace rivula::driver {

int Hooks::INPUTD(Model& m, std::string& message) {
    const auto end = input::INPUTD(m);
    if (!end) return -1;
    message = end->message;
    return end->status;
}

void Hooks::GRIDGEO(Model& m) { rivula::GRIDGEO(m); }
std::string Hooks::unsupported_component(const Model&) { return {}; }

void Hooks::WINDOW(Model& m) {
    if (display_ != nullptr) display::WINDOW(m, *display_);
}

void Hooks::WINHYD(Model& m) {
    if (display_ != nullptr) display::WINHYD(m, *display_);
}

void Hooks::initial_water(Model&) {}

void Hooks::OVRLAND(Model& m, const floodplain::RoutingHooks& sources) { rivula::OVRLAND(m, sources); }
void Hooks::cumulative_volumes(Model& m, bool floodplain_applied) {
    rivula::cumulative_volumes(m, floodplain_applied);
}

namespace {

// The pieces of the interval sequence other components supply; those not
// built yet keep the base behaviour (nothing).
class IntervalHooks : public output::IntervalParts {
public:
    void snapshot_start(Model& m) override { output::QOX_SNAPSHOT_START(m); }
    void snapshot_cell_record(Model& m, int cell) override { output::qox_snapshot_record(m, cell); }
    bool stop_request(Model& m) override { return output::QOX_STOP_CHECK(m); }
    void CROSS2(Model& m) override { rivula::CROSS2(m); }
    void restart_snapshot(Model& m) override { output::BINARYOUT(m, m.clock.DT, m.driver.TIMDEP_NEXT); }
};

}  // namespace

void Hooks::interval_report(Model& m, ui::Ui& ui) {
    IntervalHooks parts;
    output::IntervalCounts counts;
    counts.CHAN_ELEMENT_COUNT = m.channel.CHAN_ELEMENT_COUNT;
    counts.FPXSEC_COUNT = m.fpxsec.FPXSEC_COUNT;
    counts.OUTFLOW_NODE_COUNT = m.outflow.OUTFLOW_NODE_COUNT;
    counts.HYDSTR_COUNT = 0;  // structures are refused by the reader until they are built
    output::interval_report(m, ui, parts, counts);
}

namespace {

// The report writers of other subsystems that the end-of-run report calls;
// the components not built yet keep the base behaviour (nothing).
class EndOfRunHooks : public output::EndOfRunParts {
public:
    explicit EndOfRunHooks(ui::Ui& ui) : ui_(ui) {}
    void DEPPLT(Model& m) override { display::DEPPLT(m, ui_); }
    void OUTNQ(Model& m) override { outflow::OUTNQ(m); }
    void CROSSQ(Model& m) override { output::CROSSQ(m); }
    void HYCROSS(Model& m) override { output::HYCROSS(m); }
    void compare_element_line(Model&, int member, int element, std::string_view) override {
        comparison_.element_line(member, element);
    }
    void compare_element_files(Model& m) override { comparison_.element_members(m); }
    void compare_ranked_list(Model& m, int member) override { comparison_.ranked_list(m, member); }
    void comparison_summary(Model& m) override { comparison_.summary(m); }

private:
    ui::Ui& ui_;
    output::Comparison comparison_;
};

}  // namespace

// Hooks without a display write the end-of-run reports with a terminal Ui of their own.
void Hooks::OUTPUT(Model& m) {
    ui::HeadlessUi terminal;
    ui::Ui& ui = display_ != nullptr ? *display_ : terminal;
    EndOfRunHooks parts(ui);
    output::OUTPUT(m, ui, parts);
}

}  // namespace rivula::driver
