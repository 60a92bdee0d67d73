// The groundwater coupling in the driver.
#include "driver/groundwater_steps.h"

#include <algorithm>
#include <string>

#include "driver/time_loop.h"
#include "groundwater/groundwater_driver.h"
#include "groundwater/link.h"
#include "model/model.h"
#include "platform/groundwater_model/groundwater_model.h"
#include "platform/records/records.h"

namespace rivula::driver {

namespace {

using records::Layout;
using records::Value;
namespace gw = rivula::groundwater;

// Couples the groundwater model to the surface run on one clock. The set-up opens the link,
// initialises the groundwater model, converts its time unit and begins period 1; the loops then
// walk periods and steps, running output intervals until the surface clock reaches TIME_MODFLOW,
// the end of the current step. The exchange advances the groundwater model at that moment, and the
// run end closes the link. IMODFLOW carries the state between them: 1 is coupled, 2 is finished
// before the surface run.
constexpr std::size_t NAME_LENGTH = 200;
constexpr int CHVOLUME_UNIT = 66;

void trace(Model& m, std::initializer_list<Value> values) {
    // Without an open trace file the values are dropped, so tracing never affects the run.
    if (records::RecordFile* f = m.files.file(gw::MODFLOW_TRACE_UNIT)) f->write_list(values);
}

// Ends the groundwater model before the surface run: no exchange follows.
void finish_early(Model& m) {
    gw::MODFLOW2005_DLL(m, gw::MODE_FINISH);
    // With 2 the exchange returns at once, and groundwater_run_end still closes the link files but
    // does not finish the groundwater model a second time.
    m.control.IMODFLOW = 2;
}

// Starts groundwater step kstp of the current period on the surface clock.
void start_groundwater_step(Model& m, int kstp) {
    DriverState& d = m.driver;
    GroundwaterState& g = m.groundwater;
    const int k = g.kper_rivula;
    g.MODFLOW_STEP = kstp;
    // The surface steps follow the groundwater model's step lengths (with
    // TSMULT), so that the recharge booked equals the volume handed over.
    d.MODFLOW_STEP_LENGTH = d.TIME_FACTOR * float(gw::step_length(g.PERLEN(k), g.NSTP(k), g.TSMULT(k), kstp));
    // TIME_MODFLOW is the running end time of the current step: steps of 2 and 3 hours put it at
    // 2, then at 5.
    d.TIME_MODFLOW += d.MODFLOW_STEP_LENGTH;
    // Brings the next output forward when the step ends first, so an interval closes at the
    // exchange time: with output due at 1.0 and a step ending at 0.75, the next output is at 0.75.
    // An earlier output time stays.
    m.clock.NEXT_OUTPUT_TIME = std::min(static_cast<double>(d.TIME_MODFLOW), m.clock.NEXT_OUTPUT_TIME);
    // Starting values for a minimum and a maximum, set to extremes so that the first time step
    // recorded replaces both.
    d.INTERVAL_DT_MIN = 999999.0;
    d.INTERVAL_DT_MAX = -99.0;
    trace(m, {std::string_view("TIME_MODFLOW = "), d.TIME_MODFLOW});
    trace(m, {std::string_view(" in MAIN IRIVULASTEP, kper_rivula= "), 21LL, (long long)k});
    // A step ending after the surface run can hand nothing over: said once.
    if (static_cast<double>(d.TIME_MODFLOW) > m.clock.SIMUL && !g.late_step_reported) {
        static const Layout layout("( A )");
        m.input.check.write(layout, {std::string_view("MODFLOW SIMULATION TIME IS GREATER THAN RIVULA SIMULATION "
                                                      "TIME (SIMUL). REVIEW AND FIX")});
        g.late_step_reported = true;
    }
}

}  // namespace

bool groundwater_set_up(Model& m) {
    DriverState& d = m.driver;
    GroundwaterState& g = m.groundwater;
    // An uncoupled run is no error, so the caller goes on as after a good set-up.
    if (m.control.IMODFLOW != 1) return true;
    if (!gw::open_link_files(m)) return false;
    if (!gw::INIT_MODFLOW_LINK(m, m.grid.GRID_ELEMENT_COUNT)) return false;
    // A trace file that cannot be opened does not fail the set-up.
    if (m.files.open(gw::MODFLOW_TRACE_UNIT, "moddllt.txt", records::OpenMode::replace).ok()) {
        std::string name = g.MFL_FILENAME;
        // Pads a shorter name with blanks and cuts a longer one, so the traced field is 200
        // characters wide.
        name.resize(NAME_LENGTH, ' ');
        trace(m, {std::string_view(" MFL_FILENAME"), std::string_view(name)});
    }
    if (gw::MODFLOW2005_DLL(m, gw::MODE_INITIALISE) != gw::Status::ok) return false;
    trace(m, {std::string_view(" in MAIN IRIVULASTEP, kper_rivula= "), (long long)gw::MODE_BEGIN_PERIOD,
              (long long)g.kper_rivula});
    // Must follow the initialise call and precede any step: the total below and the step lengths
    // are scaled by this factor.
    d.TIME_FACTOR = gw::hours_per_unit(g.ITMUNI);
    trace(m, {std::string_view("TIME_FACTOR = "), d.TIME_FACTOR});
    trace(m, {std::string_view("ITMUNI = "), (long long)g.ITMUNI});
    float total = 0.0f;
    // Period lengths are summed in the groundwater model's own unit and converted once: with a
    // factor of 24, periods of 1 and 2 give a total of 72 hours.
    for (int k = 1; k <= d.NUMBER_OF_STRESS_PERIODS; ++k) total += g.PERLEN(k);
    d.MODFLOW_TOTAL_TIME = d.TIME_FACTOR * total;
    static const Layout warning("( A200 )");
    records::RecordFile* chk = m.files.file(gw::MODFLOW_ERROR_UNIT);
    if (chk && m.clock.SIMUL > static_cast<double>(d.MODFLOW_TOTAL_TIME))
        chk->write(warning, {std::string_view("WARNING: MODFLOW TOTAL TIME IS LESS THAN TOTAL TIME (SIMUL) FOR THE "
                                              "RIVULA SURFACE MODEL. REVIEW AND FIX IT IF THIS IS NOT INTENDED.")});
    if (chk && static_cast<double>(d.MODFLOW_TOTAL_TIME) > m.clock.SIMUL)
        chk->write(warning, {std::string_view("MODFLOW TOTAL TIME IS GREATER THAN TOTAL TIME (SIMUL) FOR THE RIVULA "
                                              "SURFACE MODEL. REVIEW AND FIX. THE MODEL WILL STOP.")});
    if (m.control.ICHANNEL == 1) m.channel.CHAN_GW_RETURN_FLAG.fill(0);
    // The first stress period begins here, before the run: its input errors
    // are data errors of the set-up.
    g.kper_rivula = 1;
    // Because period 1 is begun here, groundwater_loops begins periods only from the second on.
    return gw::MODFLOW2005_DLL(m, gw::MODE_BEGIN_PERIOD) == gw::Status::ok;
}

LoopEnd groundwater_loops(Model& m, ui::Ui& ui, Hooks& hooks, FloodplainSources& sources) {
    DriverState& d = m.driver;
    GroundwaterState& g = m.groundwater;
    Clock& clock = m.clock;
    for (int kper = 1; kper <= d.NUMBER_OF_STRESS_PERIODS; ++kper) {
        // Set before the period is begun, since start_groundwater_step reads its lengths and step
        // count through this index.
        g.kper_rivula = kper;
        if (kper > 1 && gw::MODFLOW2005_DLL(m, gw::MODE_BEGIN_PERIOD) != gw::Status::ok)  // period 1: at set-up
            return LoopEnd::groundwater_error;
        for (int kstp = 1; kstp <= g.NSTP(kper); ++kstp) {
            start_groundwater_step(m, kstp);
            for (;;) {  // output intervals up to the end of the groundwater step
                if (const LoopEnd end = run_output_interval(m, ui, hooks, sources); end != LoopEnd::none) return end;
                // Tested first, so a surface run that ends together with the groundwater step or
                // total counts as end_time and leaves the finish to groundwater_run_end.
                if (clock.TIME >= clock.SIMUL) return LoopEnd::end_time;
                // The step end is not reached yet, so another output interval runs within the same
                // groundwater step.
                if (clock.TIME < static_cast<double>(d.TIME_MODFLOW)) continue;
                // Leaves only the interval loop, for the next step. With a total of 10 and steps
                // ending at 5 and 10, time 5 breaks here and time 10 finishes early. If rounding
                // leaves the last step end just under the total, the finish after the loops takes
                // over.
                if (clock.TIME < static_cast<double>(d.MODFLOW_TOTAL_TIME)) break;
                finish_early(m);
                return LoopEnd::none;
            }
        }
    }
    // Every groundwater step is done while the surface run goes on.
    finish_early(m);
    return LoopEnd::none;
}

void groundwater_exchange_if_due(Model& m) {
    const DriverState& d = m.driver;
    // Due only while coupled and once the clock has reached the step end. A step ending beyond
    // SIMUL is never handed over: with SIMUL 24 and a step end of 30, this returns even at time
    // 24.
    if (m.control.IMODFLOW != 1 || m.clock.TIME < static_cast<double>(d.TIME_MODFLOW) ||
        static_cast<double>(d.TIME_MODFLOW) > m.clock.SIMUL)
        return;
    // The infiltrated volumes are computed before the groundwater step is run. Without
    // infiltration the step still runs, and the channel part needs both channels and their own
    // infiltration switch.
    if (m.control.INFIL == 1) {
        if (m.control.ICHANNEL == 1 && m.infil.CHAN_INFIL_SWITCH == 1) gw::COMPUTE_INFILTRATED_VOLUME_CHAN(m);
        gw::COMPUTE_INFILTRATED_VOLUME_FP(m);
    }
    // There is no return value, so a failure is left in the driver's END.
    if (gw::MODFLOW2005_DLL(m, gw::MODE_STEP) != gw::Status::ok) m.driver.END = LoopEnd::groundwater_error;
}

void groundwater_run_end(Model& m, LoopEnd end) {
    const int imodflow = m.control.IMODFLOW;
    // Value 2 passes as well: a model finished early still has link files to close.
    if (imodflow != 1 && imodflow != 2) return;
    // Other endings, such as the user ending the run, skip both the finish and the closing of the
    // link files.
    if (end != LoopEnd::end_time && end != LoopEnd::groundwater_error) return;
    if (imodflow == 1) gw::MODFLOW2005_DLL(m, gw::MODE_FINISH);
    gw::close_link_files(m);
    // The note goes only to a run that has channel elements and an open channel volume report.
    if (m.channel.CHAN_ELEMENT_COUNT > 0)
        if (records::RecordFile* f = m.files.file(CHVOLUME_UNIT)) {
            static const Layout note(
                R"~(( / / A165 ))~");
            f->write(note, {std::string_view("NOTE: OUTFLOW TO MODFLOW IS REPORTED IN THE TABLE AS A REFERENCE BUT "
                                             "NOT INCLUDED IN THE MASS BALANCE CALCULATION TO AVOID DOUBLE "
                                             "ACCOUNTING WITH INFILTRATION")});
        }
}

}  // namespace rivula::driver
