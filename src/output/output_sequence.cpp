// OUTPUT: the end-of-run report sequence.
#include "output/output_sequence.h"

#include <algorithm>
#include <string>

#include "output/closing_blocks.h"
#include "output/element_results.h"
#include "output/end_of_run.h"
#include "output/mass_balance.h"
#include "output/maximum_discharge.h"
#include "output/node_tables.h"
#include "output/ranked_lists.h"
#include "output/roughness_reports.h"
#include "output/time_out.h"

namespace rivula::output {

namespace {

using records::Layout;

// Used both to show and to close the dialog, so the two calls always mean the same one.
constexpr int PLEASE_WAIT_DIALOG = 115;

const Layout& separator() {
    static const Layout l("( '" + std::string(130, '=') + "' )");
    return l;
}

// Display mode 2: the menu of the finished run and the map of maxima.
bool display_mode_2(Model& m, ui::Ui& ui, EndOfRunParts& parts) {
    // The result tells the caller whether the wait dialog was shown, and so whether it has to be
    // closed after the last report.
    if (m.control.LGPLOT != 2) return false;
    ui.set_menu_item_enabled(ui::MENU_PAUSE, false);
    ui.set_menu_item_enabled(ui::MENU_EXIT, true);
    for (int dialog = 101; dialog <= 104; ++dialog) ui.close_dialog(dialog);
    m.driver.DISPLAY_MAX_MODE = 1;
    // With QOXRUN set, the menu and the display mode have already changed, but neither the map nor
    // the dialog appears.
    if (m.driver.QOXRUN != 0) return false;
    parts.DEPPLT(m);
    ui::DialogRequest wait;
    wait.number = PLEASE_WAIT_DIALOG;
    wait.title = "Please wait...";
    wait.lines = {"Please wait while the output data is written to file!"};
    // A modeless dialog does not hold up the caller, so the reports can be written while it stays
    // on the screen.
    wait.mode = ui::DialogMode::modeless;
    ui.show_dialog(wait);
    return true;
}

}  // namespace

// The context of the report: the component views, the counts and the work tables.
void prepare_end_of_run(Model& m, EndOfRunParts& parts, EndOfRunContext& ctx) {
    // Only the address is kept, so the parts object has to outlive the context.
    ctx.parts = &parts;
    ctx.metric = m.units.metric();
    // Negative counts become 0 here, before they are turned into unsigned table sizes; -1 would
    // otherwise become a huge size.
    ctx.CHAN_ELEMENT_COUNT = std::max(0, m.channel.CHAN_ELEMENT_COUNT);
    // The count is 0 when streets are off, so later steps can test the count alone, as the node
    // tables do for their street rows.
    ctx.STREET_ELEMENT_COUNT = m.control.STREET_SWITCH == 1 ? std::max(0, m.street.STREET_ELEMENT_COUNT) : 0;
    ctx.OUTFLOW_NODE_COUNT = std::max(0, m.outflow.OUTFLOW_NODE_COUNT);
    ctx.FPXSEC_COUNT = std::max(0, m.fpxsec.FPXSEC_COUNT);

    const auto cells = static_cast<std::size_t>(std::max(0, m.grid.GRID_ELEMENT_COUNT));
    ctx.fp_velocity_key.assign(cells, 0.0);
    if (m.control.ICHANNEL == 1) ctx.chan_velocity_key.assign(static_cast<std::size_t>(ctx.CHAN_ELEMENT_COUNT), 0.0);
    if (m.control.STREET_SWITCH == 1) {
        ctx.street_velocity_key.assign(static_cast<std::size_t>(ctx.STREET_ELEMENT_COUNT), 0.0);
    }
    m.report.SLOWEST_NODE_RATIO = 0.0f;
    m.report.N_VARIATION = 0.0f;
    m.report.FP_VELOCITY_SEEN = 0;

    // The sediment that left through floodplain and street outflow nodes joins the outflow.
    if (m.control.ISED == 1 && ctx.OUTFLOW_NODE_COUNT >= 1) {
        SedimentState& sed = m.sediment;
        // Changes the model's own total in place: 5 with 2 from the floodplain and 1 from streets
        // becomes 8. A second pass would add the shares again; the OUTPUT_DONE test in OUTPUT
        // prevents that.
        sed.SED_OUTFLOW_VOLUME += sed.SED_OUTFLOW_FP_VOLUME;
        if (m.control.STREET_SWITCH == 1) sed.SED_OUTFLOW_VOLUME += sed.SED_OUTFLOW_STREET_VOLUME;
    }
}

// The numbered steps follow the list in the header. They share one context, filled once at the
// start, and the model itself, whose totals some steps change, so a step can't be moved without
// checking what the others read.
void OUTPUT(Model& m, ui::Ui& ui, EndOfRunParts& parts) {
    if (m.report.OUTPUT_DONE != 0) return;
    // Set before any work, so a call that arrives while the reports are still being written
    // returns as well.
    m.report.OUTPUT_DONE = 1;
    const ControlState& c = m.control;

    // 1.
    EndOfRunContext ctx;
    // Comes first because the conditions below test the cleaned counts of the context rather than
    // those of the model.
    prepare_end_of_run(m, parts, ctx);
    // 2.
    const bool please_wait = display_mode_2(m, ui, parts);
    // 3.
    if (c.NOPRTFP != 2) {
        if (records::RecordFile* base = report_file(m, UNIT_BASE)) base->write(separator().format({}));
    }
    // Stands outside the NOPRTFP test: that switch suppresses the separators of the base file
    // here, not these headers.
    maxq_headers(m);
    // 4.
    if (c.INFIL == 1 && (m.infil.INFMETHOD == 1 || m.infil.INFMETHOD == 3)) infil_depth_header(m);
    // 5.
    if (ctx.OUTFLOW_NODE_COUNT >= 1) outnqmax_records(m, ctx);
    // 6.
    if (ctx.FPXSEC_COUNT >= 1) crossmax_report(m, ctx);
    // 7.
    if (c.MULTCHN_SWITCH == 1 && c.GUTTER_SWITCH == 0) {
        multchn_header(m, ctx);
        mult_rgh_first_record(m, ctx);
    }
    // 8.
    if (c.DEPTH_DURATION > THRESHOLD_0_01) depthdur_header(m);
    // 9.
    if (ctx.CHAN_ELEMENT_COUNT >= 1) chanmax_report(m, ctx);
    // 10.
    ctx.fp_n_max = m.floodplain.OVR_N_MAX_VALUE;
    ctx.fp_n_orig = m.floodplain.OVR_MANNING_N_ORIG;
    // 11.
    if (m.grid.GRID_ELEMENT_COUNT >= 1) {
        element_pass(m, ctx);
        // Runs after the element pass, which writes the per-element result files.
        if (c.LGPLOT == 3) parts.compare_element_files(m);
        gather_mass_balance_sums(m, ctx);
    }
    // 12.
    mult_rgh_records(m, ctx);
    // 13.
    node_tables(m, ctx);
    mass_balance_floodplain(m, ctx);
    // 14.
    if (c.LEVEE_SWITCH == 1) parts.levee_reports(m);
    // 15.
    if (ctx.CHAN_ELEMENT_COUNT >= 1) {
        // The cross-section output needs sediment as well as channels; the other channel reports
        // need only a channel element.
        if (c.ISED == 1) parts.XSEC_OUT(m);
        parts.WRTOCHAN(m);
        parts.HYCHAN(m);
        mass_balance_channels(m, ctx);
    }
    // 16.
    mass_balance_tolerance_storage(m, ctx);
    // 17.
    mass_balance_surface_total(m, ctx);
    // Uses the count from the context, as step 6 does, so both cross-section outputs appear or
    // stay away together.
    if (ctx.FPXSEC_COUNT >= 1) {
        parts.CROSSQ(m);
        parts.HYCROSS(m);
    }
    if (c.SWMM_SWITCH == 1) parts.SWMMOUT(m);
    // 18.
    ranked_lists(m, ctx);
    // 19.
    time_out_lists(m, ctx);
    // 20.
    evacuation_reports(m, ctx);
    // 21.
    closing_blocks(m, ctx);
    // 22.
    if (please_wait) ui.close_dialog(PLEASE_WAIT_DIALOG);
    if (c.NOPRTFP != 2) {
        if (records::RecordFile* base = report_file(m, UNIT_BASE)) base->write(separator().format({}));
    }
    // Does not depend on NOPRTFP: the summary gets its closing line whenever its file is
    // available.
    if (records::RecordFile* summary = report_file(m, UNIT_SUMMARY)) summary->write(separator().format({}));
}

}  // namespace rivula::output
