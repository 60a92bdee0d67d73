// The time loop and one step attempt.
#include "driver/time_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "channel/channel_update.h"
#include "channel/inter.h"
#include "channel/street.h"
#include "display/display.h"
#include "driver/groundwater_steps.h"
#include "driver/hooks.h"
#include "driver/stability_dialog.h"
#include "driver/step_bookkeeping.h"
#include "driver/step_control.h"
#include "driver/volume_balance.h"
#include "floodplain/cross_sections.h"
#include "floodplain/evaporation.h"
#include "floodplain/floodplain.h"
#include "floodplain/inflow.h"
#include "floodplain/outflow_nodes.h"
#include "floodplain/rainfall.h"
#include "floodplain/sources.h"
#include "levee/building_collapse.h"
#include "levee/levee_dam_failure.h"
#include "levee/levee_routing.h"
#include "stormdrain/surface_exchange.h"
#include "structures/channel_structures.h"
#include "structures/structure_routing.h"
#include "structures/structure_steps.h"
#include "model/model.h"
#include "output/hdf5_results.h"
#include "output/maxvalu.h"
#include "output/ttime_tep.h"
#include "sediment/sediment_tables.h"
#include "sediment/chansed_dialog.h"
#include "platform/records/records.h"

namespace rivula::driver {

namespace {

// Runs f and adds its wall time to the channels' total (the bench reports the
// channels' share of the run from it).
template <class F>
void channel_timed(Model& m, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    m.channel.CHAN_WALL_TIME_TOTAL += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether the balance's cell sums and the inundated area may be formed beside
// the maxima (StepSumsBeside): the maxima's plain pass copies the previous
// velocities (no channels, streets, levees or structures), and nothing between
// the maxima and the inundated area changes a depth or reads the step rain the
// sums clear (no storm drain, no collapsing buildings); and the balance's sums
// go cell by cell on one thread anyway.
bool balance_beside_maxima(Model& m, bool previous_with_maxima) {
    return previous_with_maxima && m.control.SWMM_SWITCH != 1 && m.levee.BUILDING_COLLAPSE_SWITCH != 1 &&
           balance_sums_beside_maxima(m);
}

using records::Layout;
using records::Value;

inline constexpr float DEPTH_DURATION_ON = 0.01f;  // DEPTH_DURATION above this keeps depth durations
inline constexpr float TEXT_PANEL_ROW_AFTER_EXPOSE = 951.0f;

enum class AttemptEnd {
    next_attempt,  // the interval goes on
    interval_end,  // TIME reached NEXT_OUTPUT_TIME at an accepted step
    loops_end,     // the run ends early (m.driver.END says how)
};

// A line of fixed layout without its line end.
std::string line_of(const Layout& layout, std::initializer_list<Value> values) {
    std::string s = layout.format(values);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

const Layout& progress_layout() {
    static const Layout layout(R"~(( 2X "SIMULATION TIME (HRS): " F12.4 4X "MEAN TIMESTEP (SEC): " F10.4 ))~");
    return layout;
}

const Layout& panel_row_layout() {
    static const Layout layout("( 1X F7.2 1X F6.2 1X F14.6 1X F10.6 )");
    return layout;
}

ui::DialogRequest pause_dialog() {
    ui::DialogRequest r;
    r.number = 101;
    r.title = "Pause RIVULA Program";
    r.buttons = {ui::DialogButton{1001, "CONTINUE"}};
    r.mode = ui::DialogMode::modal;
    return r;
}

ui::DialogRequest writing_dialog() {
    ui::DialogRequest r;
    r.number = 120;
    r.title = "Writing to File";
    r.lines = {"Please wait while the model writes the output data to files."};
    r.mode = ui::DialogMode::modeless;
    return r;
}

// One message of the main window (at most one per attempt). Returns how the
// loops end when the message ends them.
LoopEnd handle_message(Model& m, ui::Ui& ui, const ui::Message& message) {
    DriverState& d = m.driver;
    const int lgplot = m.control.LGPLOT;
    switch (message.kind) {
        case ui::MessageKind::none:
        case ui::MessageKind::other:
        case ui::MessageKind::mouse_down:  // a mouse button outside a zoom selection: ignored
        case ui::MessageKind::mouse_up:
        case ui::MessageKind::mouse_move:
            return LoopEnd::none;
        case ui::MessageKind::close_request:
            d.MIN_TIMESTEP_COUNT = MIN_TIMESTEP_EARLY_END;
            return LoopEnd::close_request;
        case ui::MessageKind::menu_command:
            switch (message.item) {
                case ui::MENU_PAUSE:
                    ui.show_dialog(pause_dialog());
                    sediment::read_back_sediment_dialog(m, ui);  // the channel element the user entered meanwhile
                    ui.close_dialog(101);
                    return LoopEnd::none;
                case ui::MENU_ZOOM:
                    if (lgplot == 2) display::ZOOMCONT(m, ui);
                    return LoopEnd::none;
                case ui::MENU_CLOSE_ZOOM:
                    display::close_zoom_window(m, ui);
                    if (lgplot == 2) display::DEPPLT(m, ui);
                    return LoopEnd::none;
                case ui::MENU_EXIT:
                    ui.show_dialog(writing_dialog());
                    d.MIN_TIMESTEP_COUNT = MIN_TIMESTEP_EARLY_END;
                    if (d.DISPLAY_ZOOM_OPEN == 1 && lgplot != 9) display::close_zoom_window(m, ui);
                    return LoopEnd::user_exit;
                default:
                    return LoopEnd::none;  // other menu items: the attempt goes on
            }
        case ui::MessageKind::expose:
        case ui::MessageKind::resize:
            if (lgplot == 2 && d.DISPLAY_EXPOSED == 1) {
                d.DISPLAY_AXES_DONE = 0;
                display::DEPPLT(m, ui);
            }
            if (lgplot == 0) {
                text_panel_heading(m, ui, true);
                d.TEXT_PANEL_ROW_Y = TEXT_PANEL_ROW_AFTER_EXPOSE;
            }
            d.DISPLAY_EXPOSED = 1;
            return LoopEnd::none;
    }
    return LoopEnd::none;
}

// The failure code and failing cell of a component in the current attempt.
float failure_code(const DriverState& d, Component c) {
    switch (c) {
        case Component::channel: return d.CHAN_STABILITY_CODE;
        case Component::street: return d.STR_STABILITY_CODE;
        case Component::floodplain: break;
    }
    return d.FP_FAIL_CODE;
}

int failure_cell(const DriverState& d, Component c) {
    switch (c) {
        case Component::channel: return d.CHAN_FAILED_CELL;
        case Component::street: return d.STR_FAILED_CELL;
        case Component::floodplain: break;
    }
    return d.FP_FAIL_CELL;
}

const Layout& no_progress_layout() {
    static const Layout layout(
        R"~(( / 2X "*** THE TIME STEP HAS BECOME TOO SMALL TO ADVANCE THE SIMULATION TIME: " E12.4 " SEC." )~"
        R"~(/ 2X "THE SIMULATION IS TERMINATED AT TIME (HRS): " F12.6 ))~");
    return layout;
}

// The inflow volumes of the step back at +0.0 in every cell. Only the inflow
// nodes write the table during the loop (the interval report clears it to
// +0.0), so once the whole table has been cleared in the loop only the node
// cells can hold anything: those are cleared, the table ends as a fill of the
// whole table would leave it, without writing every cell at every attempt.
void zero_inflow_step_volumes(Model& m) {
    FloodplainState& fp = m.floodplain;
    if (!fp.inflow_volumes_at_nodes_only) {
        fp.OVR_INFLOW_STEP_VOLUME.fill(0.0);
        fp.inflow_volumes_at_nodes_only = true;
        return;
    }
    for (const int c : m.inflow.KHIN) {
        if (fp.OVR_INFLOW_STEP_VOLUME.holds(c)) fp.OVR_INFLOW_STEP_VOLUME(c) = 0.0;
    }
}

// One step attempt (and, when it is accepted, its accepted-step sequence).
// `sources` are the floodplain's sources and sinks, built before the loops.
AttemptEnd step_attempt(Model& m, ui::Ui& ui, Hooks& hooks, FloodplainSources& sources) {
    DriverState& d = m.driver;
    Clock& clock = m.clock;
    const ControlState& c = m.control;

    // 1. Step length, clock, codes. Repeated failures may have shortened the step
    //    until it no longer moves the clock: the run could then only repeat the
    //    same attempt forever, so it ends as if terminated, with the records of
    //    the last failure.
    const double dt = std::min(d.DT_MAX, d.DT_NEXT);
    if (!(dt > 0.0) || !(clock.TIME + dt / SECONDS_PER_HOUR > clock.TIME)) {
        m.input.check.write(no_progress_layout(), {Value(dt), Value(clock.TIME)});
        write_element_records(m);
        d.MIN_TIMESTEP_COUNT = MIN_TIMESTEP_EARLY_END;
        d.END = LoopEnd::stability_terminate;
        return AttemptEnd::loops_end;
    }
    start_attempt(d, clock);
    ++d.ATTEMPT_COUNT;

    // 2. One message of the main window.
    if (const LoopEnd end = handle_message(m, ui, ui.peek_message()); end != LoopEnd::none) {
        d.END = end;
        return AttemptEnd::loops_end;
    }

    // 3. Per-step zeroing (each component zeroes its own step tables here).
    zero_inflow_step_volumes(m);
    sediment::zero_step_tables(m);
    if (c.STREET_SWITCH == 1 && m.street.STREET_ELEMENT_COUNT > 0) channel::zero_street_step_tables(m);
    if (c.MULTCHN_SWITCH == 1) m.multchn.MULTCHN_VOLUME_CHANGE.fill(0.0);  // rain, inflow and interfaces add to it

    // 4-5. Sources of the attempt.
    if (c.IRAIN > 0) RAIN(m);
    if (m.inflow.INFLOW_FP_NODE_COUNT > 0) INFLOW(m);
    if (c.EVAP_SWITCH == 1) {
        const EvapClock e = evaporation_clock(m.evap.EVAP_START_HOUR, m.evap.EVAP_START_DAY, clock.TIME);
        m.evap.EVAP_DAY = e.day;
        m.evap.EVAP_HOUR = e.hour;
        m.evap.EVAP_STEP_DEPTH = 0.0;
        EVAPORATION(m);
    }

    // 6-8. Channels (CHAN, which sets CHAN_STABILITY_CODE and CHAN_FAILED_CELL),
    //      streets (STREET: STR_STABILITY_CODE, STR_FAILED_CELL), floodplain; a
    //      failing test skips the routings after it. The channel and street
    //      routings come with their components (refused by the reader until then)
    //      and set `failed` here when their test fails.
    std::optional<Component> failed;
    if (c.ICHANNEL == 1 && m.channel.CHAN_ELEMENT_COUNT > 0) {
        channel_timed(m, [&] { hooks.CHAN(m); });
        if (code_fails(d.CHAN_STABILITY_CODE)) failed = Component::channel;
    }
    if (!failed && c.STREET_SWITCH == 1 && m.street.STREET_ELEMENT_COUNT > 0) {
        channel::STREET(m);
        if (code_fails(d.STR_STABILITY_CODE)) failed = Component::street;
    }
    if (!failed) {
        const auto start = std::chrono::steady_clock::now();
        sources.bind();
        hooks.OVRLAND(m, sources);
        d.OVRLAND_WALL_TIME = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        d.OVRLAND_WALL_TIME_TOTAL += d.OVRLAND_WALL_TIME;
        if (code_fails(d.FP_FAIL_CODE)) failed = Component::floodplain;
    }

    // 9. Step control: a retry, the stability dialog or the accepted step.
    int first_item = 1;
    bool dialog = false;
    float code = -1.0f;
    if (failed) {
        code = failure_code(d, *failed);
        const FailureResult result =
            failure_branch(d, clock, component_tables(m, *failed), code, failure_cell(d, *failed));
        if (result == FailureResult::retry) return AttemptEnd::next_attempt;
        dialog = true;
    } else if (d.MIN_TIMESTEP_COUNT >= MIN_TIMESTEP_DIALOG) {
        dialog = true;
    }
    if (dialog) {
        switch (stability_dialog(m, ui, code)) {
            case DialogOutcome::terminate:
                d.END = LoopEnd::stability_terminate;
                return AttemptEnd::loops_end;
            case DialogOutcome::decrease:
                first_item = 2;
                break;
            case DialogOutcome::no_choice:
                break;
        }
    }

    const auto passes_start = std::chrono::steady_clock::now();
    accepted_step_sequence(m, ui, hooks, first_item, !failed);
    d.ACCEPTED_STEP_WALL_TIME_TOTAL +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - passes_start).count();
    if (d.END != LoopEnd::none) return AttemptEnd::loops_end;

    // End of the accepted step: reaching NEXT_OUTPUT_TIME exactly closes the interval.
    return clock.TIME < clock.NEXT_OUTPUT_TIME ? AttemptEnd::next_attempt : AttemptEnd::interval_end;
}

void progress_line(const Model& m, ui::Ui& ui) {
    ui.set_status_text(1, line_of(progress_layout(), {Value(m.clock.TIME), Value(m.driver.LAST_INTERVAL_DT_MEAN)}));
}

}  // namespace

void reset_interval(DriverState& d) {
    d.INTERVAL_DT_SUM = 0.0;
    d.DT_AVERAGE = 0.0;
    d.INTERVAL_STEP_COUNT = 0;
    d.MIN_TIMESTEP_COUNT = 0;
    d.INTERVAL_DT_MIN = 999999.0;
    d.INTERVAL_DT_MAX = -99.0;
    // CHAN_BALANCE_STORAGE (balance state) starts at 0 too; CHAN_BALANCE_INFLOW comes with the channel balance.
}

EvapClock evaporation_clock(float start_hour, int start_day, double time_hours) {
    const float h = start_hour + static_cast<float>(time_hours);
    EvapClock e;
    e.day = static_cast<int>(h / 24.0f) + start_day;
    e.hour = std::fmod(h, 24.0f);
    return e;
}

void text_panel_heading(Model& m, ui::Ui& ui, bool with_row) {
    const bool metric = m.units.metric();
    ui.text_panel_line(metric ? "NEGATIVE VOLUME CONSERVATION (CUBIC METERS)INDICATES EXCESS VOLUME (OUTFLOW + "
                                "STORAGE > INFLOW)"
                              : "NEGATIVE VOLUME CONSERVATION (ACRE FEET) INDICATES EXCESS VOLUME (OUTFLOW + "
                                "STORAGE > INFLOW)");
    ui.text_panel_line("  SIMULATION TIME     AVERAGE TIMESTEP             VOLUME CONSERVATION");
    ui.text_panel_line(metric ? "       (HOURS)                 (SECONDS)           (CU METERS)   PERCENT OF INFLOW"
                              : "       (HOURS)                 (SECONDS)           (ACRE FEET)   PERCENT OF INFLOW");
    if (with_row) {
        const DriverState& d = m.driver;
        ui.text_panel_line(line_of(panel_row_layout(), {Value(m.clock.TIME), Value(d.LAST_INTERVAL_DT_MEAN),
                                                        Value(d.VOLUME_ERROR), Value(d.VOLUME_ERROR_PERCENT)}));
    }
    display::text_panel_heading(m, ui, with_row);
}

void accepted_step_sequence(Model& m, ui::Ui& ui, Hooks& hooks, int first_item, bool floodplain_applied) {
    DriverState& d = m.driver;
    const ControlState& c = m.control;
    const Clock& clock = m.clock;

    // 1. Growth and repeat reset, structure hand-over to the channels (HYDSTR_SWITCH 1,
    //    with the structures); not after the decrease outcome.
    if (first_item <= 1) {
        accept_step(m);
        structures::structure_handover(m);
    }
    // 2. Cumulative inflow, rain, evaporation, debris basin, structure sums.
    hooks.cumulative_volumes(m, floodplain_applied);
    // 3. Channel update (CHANUPDATE, with the channels): the channel inflow of the
    //    step is booked with the volume change that carries it.
    const bool channels = c.ICHANNEL == 1 && m.channel.CHAN_ELEMENT_COUNT > 0;
    //    Only volume changes of a whole element pass are applied: after a stability
    //    outcome whose channel pass stopped early (depth change, negative volume)
    //    the channels keep their state and nothing of the attempt is booked.
    if (channels && m.channel.CHAN_ELEMENT_LOOP_DONE == 1) {
        channel_timed(m, [&] {
            channel::channel_step_inflow(m);
            channel::CHANUPDATE(m);
        });
        sediment::show_sediment_dialog(m, ui);  // filled by the bed updates at display times
    }
    // 4. The velocities of this step become the previous ones (same shape; none
    //    when the floodplain has no velocity table). Never after a retried attempt.
    //    When nothing before the maxima reads or changes them, the maxima's cell
    //    pass copies them while it reads each cell's side velocities.
    const bool previous_with_maxima = output::previous_velocities_with_maxima(m);
    if (!previous_with_maxima) save_previous_velocities(m);
    // 5. Channel-floodplain and street-floodplain exchange (INTER, with the channels and streets).
    if (channels) channel_timed(m, [&] { channel::INTER(m, channel::EXCHANGE_CHANNELS); });
    //    The street depths of the step are set first: only an accepted step changes them.
    if (c.STREET_SWITCH == 1 && m.street.STREET_ELEMENT_COUNT > 0 && floodplain_applied) {
        channel::street_accepted_step(m);
        channel::INTER_STREET(m);
    }
    // 6. Mudflow concentrations.
    if (c.MUD == 1) mudflow_update(m);
    // 7. Channel stage boundaries (CHANSTAGEUPDATE, with the channels).
    if (c.ICHANNEL == 1 && m.outflow.STAGE_BC_COUNT > 0) channel_timed(m, [&] { channel::CHANSTAGEUPDATE(m); });
    // 8. Outflow nodes.
    OUTFLOW_NODE_DEPTH(m);
    if (channels) channel_timed(m, [&] { channel::channel_outflow_node_depths(m); });
    // 9. Interval step range.
    d.INTERVAL_DT_MAX = std::max(d.INTERVAL_DT_MAX, clock.DT);
    d.INTERVAL_DT_MIN = std::min(d.INTERVAL_DT_MIN, clock.DT);
    // 10. Levee and dam failure.
    if (c.LEVEE_SWITCH == 1) levee::LEVEE_DAM_FAILURE(m);
    if (m.levee.LEVEE_HDF5_PENDING == 1) {
        m.levee.LEVEE_HDF5_PENDING = 0;
        output::WRITE_HDF5_LEVEEOUT_RESULTS(m);
    }
    // 11. Maxima, with the building-collapse test when the project has buildings that can collapse.
    //     Where it may, one thread of the maxima's team forms the volume
    //     balance's cell sums and the inundated area meanwhile (both taken
    //     below at their places): the same sums, in the same order.
    StepSumsBeside step_sums(m);
    const bool sums_beside = balance_beside_maxima(m, previous_with_maxima);
    {
        const auto maxima_start = std::chrono::steady_clock::now();
        levee::BuildingCollapse collapse(m);
        output::BuildingCollapseTest* const test = m.levee.BUILDING_COLLAPSE_SWITCH == 1 ? &collapse : nullptr;
        if (!previous_with_maxima) {
            output::MAXVALU(m, test);
        } else if (!output::MAXVALU_WITH_PREVIOUS(m, test, sums_beside ? &step_sums : nullptr)) {
            save_previous_velocities(m);
        }
        d.MAXIMA_WALL_TIME_TOTAL +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - maxima_start).count();
    }
    // 12. Outflow-node maxima.
    outflow_node_maxima(m);
    // 13. Depth duration.
    if (c.DEPTH_DURATION > DEPTH_DURATION_ON) depth_duration(m);
    // 14. Moving storm.
    if (c.IRAIN == 1) moving_storm(m);
    // 15. Step counts.
    ++d.INTERVAL_STEP_COUNT;
    d.INTERVAL_DT_SUM += clock.DT;
    ++d.TOTAL_STEP_COUNT;
    // 16. Time-dependent output.
    if (c.TIMDEP_SWITCH > 0 && clock.TIME >= d.TIMDEP_NEXT) {
        output::TTIME_TEP(m);
        // A result file that cannot be written ends the run at its first failure.
        if (!m.results.WRITE_FAILURE.empty()) {
            d.END = LoopEnd::write_error;
            return;
        }
    }
    // 17. Run-time display: the depth map and the zoom view, or the hydrograph plot.
    if (c.LGPLOT == 2 && clock.TIME > static_cast<double>(d.DISPLAY_NEXT_TIME)) {
        d.DT_AVERAGE = d.INTERVAL_DT_SUM / d.INTERVAL_STEP_COUNT;
        display::DEPPLT(m, ui);
        if (d.DISPLAY_ZOOM_OPEN == 1) display::ZOOMIT(m, ui);
        d.DISPLAY_NEXT_TIME += c.GRAPTIM;
    } else if (c.LGPLOT == -1 && clock.TIME > static_cast<double>(d.DISPLAY_NEXT_TIME)) {
        display::HYDPLOT(m, ui);
        d.DISPLAY_NEXT_TIME += c.GRAPTIM;
    }
    // 18. Volumes handed to the balance; long culverts (with the structures).
    volume_handover(m);
    structures::long_culvert_volumes(m);
    // 19. Storm-drain exchange (SWMM_STARTIF, with the storm drain; an engine
    //     error, INPUT_STATUS 99, then ends the loops at once: END = engine_error).
    if (c.SWMM_SWITCH == 1) {
        stormdrain::SWMM_STARTIF(m);
        if (m.input.INPUT_STATUS == INPUT_FATAL) {
            d.END = LoopEnd::engine_error;
            return;
        }
    }
    // 20. Channel depths from their volumes.
    if (c.ICHANNEL == 1 && m.channel.CHAN_ELEMENT_COUNT > 0) hooks.CHAN_FLOW_DEPTH_UPDATE(m);
    // 21. Volume balance; the channel balance comes with the channels. A volume
    //     that is no longer a finite number ends the run.
    VOLUME(m, sums_beside ? &step_sums.balance : nullptr);
    if (channels) channel::channel_balance(m);
    if (!balance_is_finite(m)) {
        d.END = LoopEnd::numeric_error;
        return;
    }
    // 22. Floodplain cross sections.
    if (m.fpxsec.FPXSEC_COUNT > 0) CROSS1(m);
    // 23. Inundated areas.
    inundated_areas(m, sums_beside ? &step_sums.fp_area : nullptr);
}

LoopEnd run_output_interval(Model& m, ui::Ui& ui, Hooks& hooks, FloodplainSources& sources) {
    DriverState& d = m.driver;
    reset_interval(d);
    m.balance.CHAN_BALANCE_STORAGE = 0.0;
    m.channel.CHAN_BALANCE_INFLOW = 0.0;
    AttemptEnd end = AttemptEnd::next_attempt;
    while (end == AttemptEnd::next_attempt) end = step_attempt(m, ui, hooks, sources);
    if (end == AttemptEnd::loops_end) return d.END;

    // The end of the output interval.
    const auto output_start = std::chrono::steady_clock::now();
    groundwater_exchange_if_due(m);  // groundwater coupling: the exchange at the end of a groundwater step
    d.LAST_INTERVAL_DT_MEAN = d.INTERVAL_STEP_COUNT > 0 ? d.INTERVAL_DT_SUM / d.INTERVAL_STEP_COUNT : 0.0;
    hooks.interval_report(m, ui);
    // The reports reach the disk at every interval end, so a hard stop loses at
    // most the interval in progress; a result file that failed ends the run.
    if (!m.files.flush_all().ok() || !m.results.WRITE_FAILURE.empty()) d.END = LoopEnd::write_error;
    // In display mode 0 the text panel's row of the interval is the progress line.
    if (m.control.LGPLOT != 0) progress_line(m, ui);
    d.INTERVAL_OUTPUT_WALL_TIME_TOTAL +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - output_start).count();
    if (d.END != LoopEnd::none) return d.END;
    m.clock.NEXT_OUTPUT_TIME += m.clock.OUTPUT_INTERVAL;
    return LoopEnd::none;
}

LoopEnd run_time_loop(Model& m, ui::Ui& ui, Hooks& hooks) {
    DriverState& d = m.driver;
    Clock& clock = m.clock;
    d.END = LoopEnd::none;
    // A restored or prepared state may hold inflow volumes anywhere: the first
    // attempt clears the whole table.
    m.floodplain.inflow_volumes_at_nodes_only = false;
    FloodplainSources sources(m);  // bound anew at each attempt, without allocating
    output::set_neighbour_masks(m);  // the neighbours are final: the maxima read one byte a cell for them
    std::optional<levee::LeveeRouting> levee_routing;  // the levee branches of the routing
    if (m.control.LEVEE_SWITCH == 1) {
        if (!m.floodplain.routing_prepared) prepare_floodplain_routing(m);  // the interfaces the levees touch
        levee_routing.emplace(m);
        sources.attach_levees(&*levee_routing);
    }
    std::optional<structures::StructureRouting> structure_routing;  // the structure branches of the routing
    if (m.control.HYDSTR_SWITCH == 1 && m.structures.HYDSTR_COUNT > 0) {
        if (!m.floodplain.routing_prepared) prepare_floodplain_routing(m);
        structure_routing.emplace(m);
        sources.attach_structures(&*structure_routing);
    }
    // The structures at channel elements, handed to the channel routing for the loop's duration.
    const structures::ChannelStructures channel_structures;
    struct ChannelStructuresAttached {
        Hooks& hooks;
        ~ChannelStructuresAttached() { hooks.attach_channel_structures(nullptr); }
    } attached{hooks};
    if (m.control.HYDSTR_SWITCH == 1 && m.control.ICHANNEL == 1) hooks.attach_channel_structures(&channel_structures);

    // With the groundwater coupling the output intervals run inside the
    // groundwater steps until the groundwater model is finished or the run ends.
    if (m.control.IMODFLOW == 1) {
        const LoopEnd end = groundwater_loops(m, ui, hooks, sources);
        if (end != LoopEnd::none) return d.END = end;
        if (clock.TIME >= clock.SIMUL) return d.END = LoopEnd::end_time;
    }
    // The surface run alone: output intervals until TIME reaches SIMUL.
    for (;;) {
        if (const LoopEnd end = run_output_interval(m, ui, hooks, sources); end != LoopEnd::none) return end;
        if (clock.TIME >= clock.SIMUL) break;
    }
    d.END = LoopEnd::end_time;
    return d.END;
}

}  // namespace rivula::driver
