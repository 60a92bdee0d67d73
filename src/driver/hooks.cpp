// The hooks of a real run: the reader, the floodplain routing with its
// sources, the booking of the step, the interval report and the end-of-run
// reports, and the windows of the run-time display.
#include "driver/hooks.h"
#include "channel/routing.h"

#include "display/display.h"
#include "driver/step_bookkeeping.h"
#include "floodplain/floodplain.h"
#include "grid/gridgeo.h"
#include "input/inputd.h"
#include "levee/levee_reports.h"
#include "model/model.h"
#include "outflow/outnq.h"
#include "output/comparison.h"
#include "output/chan_rgh.h"
#include "output/cross_section_reports.h"
#include "output/hychan.h"
#include "output/interval_report.h"
#include "output/output_sequence.h"
#include "output/sediment_reports.h"
#include "output/street_rgh.h"
#include "platform/ui/headless_ui.h"
#include "sediment/channel_sediment_reports.h"
#include "stormdrain/surface_exchange.h"

namespace rivula::driver {

int Hooks::INPUTD(Model& m, std::string& message) {
    const auto end = input::INPUTD(m);
    if (!end) return -1;
    message = end->message;
    return end->status;
}

void Hooks::GRIDGEO(Model& m) { rivula::GRIDGEO(m); }

// The components a project may switch on that this build reads but cannot
// simulate yet, named together so that the run is refused at start-up. Every
// component the reader accepts runs today, so the list is empty; a component
// whose reader lands before its routing joins it by its switch test and name.
std::string Hooks::unsupported_component(const Model&) { return {}; }

void Hooks::WINDOW(Model& m) {
    if (display_ != nullptr) display::WINDOW(m, *display_);
}

void Hooks::WINHYD(Model& m) {
    if (display_ != nullptr) display::WINHYD(m, *display_);
}

void Hooks::initial_water(Model&) {}

void Hooks::OVRLAND(Model& m, const floodplain::RoutingHooks& sources) { rivula::OVRLAND(m, sources); }
void Hooks::CHAN(Model& m) {
    channel::CHAN(m, channel_structures_ != nullptr ? *channel_structures_ : channel::no_structure_branch());
}
void Hooks::CHAN_FLOW_DEPTH_UPDATE(Model& m) { channel::channel_depths_from_volumes(m); }
void Hooks::cumulative_volumes(Model& m, bool floodplain_applied) {
    rivula::cumulative_volumes(m, floodplain_applied);
}

void Hooks::interval_report(Model& m, ui::Ui& ui) { output::interval_report(m, ui); }

namespace {

// The report writers of other subsystems that the end-of-run report calls;
// the components not built yet keep the base behaviour (nothing).
class EndOfRunHooks : public output::EndOfRunParts {
public:
    explicit EndOfRunHooks(ui::Ui& ui) : ui_(ui) {}
    void DEPPLT(Model& m) override { display::DEPPLT(m, ui_); }
    void OUTNQ(Model& m) override { outflow::OUTNQ(m); }
    void levee_reports(Model& m) override { levee::levee_reports(m); }
    void XSEC_OUT(Model& m) override { sediment::XSEC_OUT(m); }
    void CROSSQ(Model& m) override { output::CROSSQ(m); }
    void SWMMOUT(Model& m) override { stormdrain::SWMMOUT(m); }
    void WRTOSTRT(Model& m) override { output::WRTOSTRT(m); }
    void WRTOCHAN(Model& m) override { output::WRTOCHAN(m); }
    void HYCHAN(Model& m) override { output::HYCHAN(m); }
    void HYCROSS(Model& m) override { output::HYCROSS(m); }
    void sediment_size_reports(Model& m) override {
        output::floodplain_sediment_size_report(m);  // "FPSEDSIZE.OUT"
        // the channel half, "CHANSEDSIZE.OUT", joins here with the channel sediment
    }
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
