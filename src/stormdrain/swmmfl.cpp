// The storm-drain engine wrapper: the only place that calls the engine.
//
// The exchange buffers live in the model (EngineBuffers, made at the start
// call, never re-sized), so a call allocates nothing. In metric runs every
// length, area, volume and discharge buffer is converted to the engine's
// English units before the call and back after a successful one, with the
// single-precision factors of the coupling; all 4000 entries are converted
// whatever the counts, and -999 and -888 marks of the surcharge buffer pass
// unchanged.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "stormdrain/stormdrain.h"

namespace rivula::stormdrain {

namespace {

using records::Layout;
using records::Value;

// An engine build number below this counts as this value when version_check compares it with the
// program's own.
constexpr double BUILD_FLOOR = 160000.0;
constexpr double FEATURE_WARNING_CODE = 102.0;
// Put into the taken field after the start call, so that SWMMFL's test for a positive value also
// runs then and reaches version_check.
constexpr double START_TAKEN = 999.0;
constexpr double START_OFFSET_FLAG = -999.0;
// Compared after the conversion back, so it is in project units: 500 ft or 500 m. Exactly 500
// gives no warning.
constexpr double ELEVATION_RANGE_LIMIT = 500.0;
constexpr double STEP_LIMIT = 30.0;  // seconds: the engine's longest routing step

// The factors of each pair are rounded, not exact inverses, so a value that travels both ways
// comes back very nearly, not exactly, equal.
constexpr float METRIC_LENGTH_TO = 3.280839f;
constexpr float METRIC_LENGTH_BACK = 0.3048f;
constexpr float METRIC_VOLUME_TO = 35.314667f;
constexpr float METRIC_VOLUME_BACK = 0.02831685f;

// The layouts here are function-local statics: each is built at its first use and kept for later
// calls, so a run without messages builds none.
const Layout& computational_error() {
    static const Layout l(
        R"(( / / / 5X "*** COMPUTATIONAL ERROR IN SWMM MODEL, REVIEW *.RPT FILE FOR THE ERROR DESCRIPTION ***" ))");
    return l;
}
const Layout& error_report() {
    static const Layout l(
        R"(( 2X "*** THERE IS AN ERROR IN THE SWMM MODEL..." / 2X "PLEASE REVIEW THE FOLLOWING ERROR CODE IN THE SWMM ERROR LIST OR CONTACT THE RIVULA TEAM FOR SUPPORT ***" ))");
    return l;
}
const Layout& path_too_long() {
    static const Layout l(
        R"(( / / / 2X "*** THE PATHNAME FOR THE SWMM.INP FILE IS EXCEEDING THE MAXIMUM NUMBER OF CHARACTER THAT CAN BE WRITTEN, USE LESS CHARACTERS IN THE PATHNAME OR MOVE THE PROJECT FOLDER TO OTHER DIRECTORY ***" / / ))");
    return l;
}
const Layout& error_code() { static const Layout l(R"(( 2X "*** Error Code:" I7 " ***" ))"); return l; }
const Layout& offsets_warning() {
    static const Layout l(
        R"(( / 2X "WARNING:  THERE ARE OFFSETS IN THE SWMM.INP FILE.  PLEASE REVIEW THE STORM DRAIN PROFILES TO ENSURE THEY ARE SET UP CORRECTLY." / ))");
    return l;
}
const Layout& rim_warning() {
    static const Layout l(
        R"(( / 2X "WARNING: DIFFERENCE BETWEEN MAXIMUM AND MINIMUM RIM ELEVATION IN THE SD SYSTEM IS GREATER THAN 500. CHECK THIS IS NOT AN ERROR IN THE RIM ELEVATIONS." / ))");
    return l;
}
const Layout& invert_warning() {
    static const Layout l(
        R"(( / 2X "WARNING: DIFFERENCE BETWEEN MAXIMUM AND MINIMUM INVERT ELEVATION (IE) IN THE SD SYSTEM IS GREATER THAN 500. CHECK THIS IS NOT AN ERROR IN THE IE." / ))");
    return l;
}
const Layout& version_mismatch() {
    static const Layout l(
        R"(( / 1X " VERSIONS OF THE RIVULA AND STORM DRAIN ARE DIFFERENT. PLEASE CHECK RIVULA BUILD No AND UPDATE VARNOK.DLL" / / ))");
    return l;
}
const Layout& versions_title() { static const Layout l(R"(( / 1X " RIVULA AND STORM DRAIN VERSIONS:" ))"); return l; }
const Layout& versions_block() {
    static const Layout l(
        R"(( / 1X "*** RIVULA Model - Build No." A8 " ***" / 1X "*** Storm Drain Model - Build No." A8 " ***" / ))");
    return l;
}
const Layout& feature_warning() {
    static const Layout l(
        R"(( / 2X "WARNING: REVIEW ACTIVE FEATURES IN THE STORM DRAIN SYSTEM. GROUNDWATER, LID, EVAPORATION AND CLIMATE HAS TO BE PART OF THE RIVULA SURFACE SYSTEM" / ))");
    return l;
}

template <class Buffer>
void scale(Buffer& b, double factor) {
    for (auto& v : b) v *= factor;
}

// Metric runs: buffers to the engine's units (to_engine) or back.
void convert(StormDrainState& sd, EngineBuffers& b, bool to_engine) {
    const float length = to_engine ? sd.SWMM_LENGTH_TO_ENGINE : sd.SWMM_LENGTH_BACK;
    const float volume = to_engine ? sd.SWMM_VOLUME_TO_ENGINE : sd.SWMM_VOLUME_BACK;
    // Areas take the square of the length factor. The cube serves the report totals below, while
    // the volume and discharge buffers use the separate volume factor.
    const float area = length * length;
    const float cube = length * length * length;
    for (auto* v : {&b.inlet_depth, &b.node_head, &b.rim_elev, &b.invert_elev, &b.limit_elev, &b.outfall_head,
                    &b.outfall_stage, &b.outfall_invert, &b.surface_wse}) {
        scale(*v, length);
    }
    for (auto* v : {&b.return_rate, &b.inlet_volume, &b.outfall_q}) scale(*v, volume);
    for (double& s : b.surcharge) {
        if (s > 0.0) s *= length;
    }
    scale(b.node_area, area);
    // The report buffer keeps its contents between calls. These three fields are therefore
    // converted in both directions: what one call left in project units goes back to engine units
    // before the next.
    b.report[field::cell_size - 1] *= length;
    b.report[field::return_flow - 1] *= cube;
    b.report[field::outflow - 1] *= cube;
    // These totals are converted on the way back only; keep_report_totals reads them right after
    // that.
    if (!to_engine) {
        b.report[field::storage - 1] *= cube;
        for (const int f : {field::wet_inflow, field::external_inflow, field::external_outflow,
                            field::slot_direct_inflow}) {
            b.report[static_cast<std::size_t>(f - 1)] *= volume;
        }
    }
}

// Start call only. It must run before convert, which uses the four factors set here; an English
// run gets 1.0 for each.
void start_setup(Model& m, EngineBuffers& b) {
    StormDrainState& sd = m.stormdrain;
    auto copy_path = [](std::vector<char>& to, const std::string& from) {
        // The path is padded with blanks to the buffer's length, without a terminating null. A
        // longer path is cut at that length, and the error code kCutPath has its own message in
        // report_engine_error.
        std::fill(to.begin(), to.end(), ' ');
        std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
    };
    copy_path(b.input_path, sd.SWMM_INP_FILE);
    copy_path(b.report_path, sd.SWMM_RPT_FILE);
    copy_path(b.output_path, sd.SWMM_OUT_FILE);
    const bool metric = m.units.metric();
    sd.SWMM_LENGTH_TO_ENGINE = metric ? METRIC_LENGTH_TO : 1.0f;
    sd.SWMM_LENGTH_BACK = metric ? METRIC_LENGTH_BACK : 1.0f;
    sd.SWMM_VOLUME_TO_ENGINE = metric ? METRIC_VOLUME_TO : 1.0f;
    sd.SWMM_VOLUME_BACK = metric ? METRIC_VOLUME_BACK : 1.0f;
    b.report[field::run_end_hours - 1] = m.clock.SIMUL;
    b.report[field::cell_size - 1] = m.grid.CELL_SIZE;
    b.report[field::program_return_volume - 1] = 0.0;
    b.report[field::return_flow - 1] = 0.0;
    b.report[field::outflow - 1] = 0.0;
    std::fill(b.outfall_state.begin(), b.outfall_state.end(), 0);
    b.offset_flag = START_OFFSET_FLAG;
}

// Mode 2 with exchange: the inlet volumes accumulated since the engine last
// took them, and the depths over the inlets.
void pack_inlets(StormDrainState& sd, EngineBuffers& b) {
    const double interval = b.surface_seconds - sd.SWMM_EXCHANGE_TIME_PREV;
    for (int i = 1; i <= sd.SWMM_NINLETS; ++i) {
        const auto s = static_cast<std::size_t>(i - 1);
        // The sum grows until the engine reports the volumes as taken. With step volumes 2 and
        // then 3, the second call sends 3 if the first 2 were taken and 5 if they were not, so no
        // volume is lost or sent twice.
        sd.SWMM_INLET_VOL_ACC(i) += sd.SWMM_INLET_VOL(i);
        b.inlet_volume[s] = sd.SWMM_INLET_VOL_ACC(i);
        b.inlet_depth[s] = sd.SWMM_INLET_DEPTH_SENT[s];
        // SWMM_DISCHARGE adds one to the count and SWMMFL sets it to zero after a successful call.
        // A count up to 1 thus means a single surface step since then, whose own discharge is used
        // as it is.
        if (sd.SWMM_STEP_COUNT <= 1) {
            sd.SWMM_INLET_Q(i) = sd.SWMM_INLET_Q_STEP[s];
        } else if (interval > 0.0) {
            sd.SWMM_INLET_Q(i) = sd.SWMM_INLET_VOL(i) / interval;
        }
    }
}

// An engine error: the messages, INPUT_STATUS 99 outside the check mode.
void report_engine_error(Model& m, int code) {
    StormDrainState& sd = m.stormdrain;
    sd.SWMM_ERROR = code;
    if (code != kCutPath) sd_write(m, computational_error());
    // In check mode only SWMM_ERROR records the failure. INPUT_STATUS stays as it was, so callers
    // that test it for INPUT_FATAL carry on.
    if (m.input.check.check_mode()) return;
    m.input.INPUT_STATUS = INPUT_FATAL;
    sd_write(m, error_report());
    if (code == kCutPath) sd_write(m, path_too_long());
    sd_write(m, error_code(), {Value(static_cast<long long>(code))});
    m.input.check.CURRENT_DATA_FILE = "SWMM.INP";
}

// Runs after the start call and the conversion back, so the elevations kept here are in project
// units. SWMM_DISCHARGE depends on two of them later: the limit elevation decides when an inlet
// stops taking water, and a positive surcharge depth keeps a type 5 manhole closed.
void start_checks(Model& m, EngineBuffers& b) {
    StormDrainState& sd = m.stormdrain;
    std::copy(b.rim_elev.begin(), b.rim_elev.end(), sd.SWMM_NODE_RIM_ELEV.begin());
    std::copy(b.invert_elev.begin(), b.invert_elev.end(), sd.SWMM_NODE_INVERT_ELEV.begin());
    std::copy(b.limit_elev.begin(), b.limit_elev.end(), sd.SWMM_NODE_LIMIT_ELEV.begin());
    std::copy(b.surcharge.begin(), b.surcharge.end(), sd.SWMM_SURCHARGE_DEPTH.begin());
    b.report[field::taken - 1] = START_TAKEN;
    if (b.offset_flag > 0.0) sd_write(m, offsets_warning());
    // With no inlets there is no range to test.
    const auto n = static_cast<std::size_t>(std::max(sd.SWMM_NINLETS, 0));
    if (n == 0) return;
    // Only the first n slots belong to inlets; the unused ones would distort the minimum and
    // maximum. Rims from 4200 to 4710 span 510 and give the warning.
    auto range = [n](const std::array<double, SWMM_SLOTS>& v) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.begin() + static_cast<long>(n));
        return *hi - *lo;
    };
    if (range(sd.SWMM_NODE_RIM_ELEV) > ELEVATION_RANGE_LIMIT) sd_write(m, rim_warning());
    if (range(sd.SWMM_NODE_INVERT_ELEV) > ELEVATION_RANGE_LIMIT) sd_write(m, invert_warning());
}

// The engine's build against the program's; false: end the program now.
bool version_check(Model& m, EngineBuffers& b) {
    b.version[0] = std::max(b.version[0], BUILD_FLOOR);
    const std::string_view build(m.input.BUILD_NO_TEXT);
    bool go_on = true;
    // The comparison is exact: a newer engine build is refused just as an older one is.
    if (b.version[0] != kBuildNumber) {
        sd_write(m, version_mismatch());
        // Check mode records the mismatch and goes on; a normal run returns false, which SWMMFL
        // passes to its caller.
        if (m.input.check.check_mode()) {
            m.input.check.debug_record(DebugNote{1, "100",
                                                 "General Error. Versions of the RIVULA and storm drain are "
                                                 "different. Please check RIVULA build no and update VARNOK.DLL",
                                                 true});
        } else {
            go_on = false;
            m.input.END_OF_PROGRAM_STATUS = 2;  // the data are sound: the engine is of another build
        }
    } else {
        sd_write(m, versions_title());
        // The builds are equal in this branch, so the program's text serves for both lines.
        sd_write(m, versions_block(), {Value(build), Value(build)});
    }
    if (b.version[1] == FEATURE_WARNING_CODE) sd_write(m, feature_warning());
    return go_on;
}

void keep_report_totals(StormDrainState& sd, const EngineBuffers& b) {
    // Field numbers count from 1 and the report array from 0.
    auto f = [&b](int k) { return b.report[static_cast<std::size_t>(k - 1)]; };
    sd.SWMM_RPT_RETURN = f(field::return_flow);
    sd.SWMM_RPT_OUTFLOW = f(field::outflow);
    sd.SWMM_RPT_STORAGE = f(field::storage);
    sd.SWMM_RPT_CONTINUITY_ERROR = f(field::continuity_error);
    sd.SWMM_RPT_WET_INFLOW = f(field::wet_inflow);
    sd.SWMM_RPT_EXT_INFLOW = f(field::external_inflow);
    sd.SWMM_RPT_EXT_OUTFLOW = f(field::external_outflow);
    sd.SWMM_RPT_DIRECT_INFLOW = f(field::slot_direct_inflow);
}

}  // namespace

void sd_write(Model& m, const Layout& layout, std::initializer_list<Value> values) {
    const std::string text = layout.format(values);
    // The check file gets the text only when it is open; stderr gets it in either case.
    if (auto* f = m.files.file(STORMDRAIN_CHK_UNIT)) f->write(text);
    std::fputs(text.c_str(), stderr);
}

std::string name_field(const std::string& name, std::size_t length) {
    std::string field = name;
    // Pads with blanks or cuts: with length 5, "IN1" gains two blanks and "INLET12" becomes
    // "INLET".
    field.resize(length, ' ');
    return field;
}

double surface_step_for_engine(double dt) {
    // A step of 12.5 s passes unchanged, 45 s becomes 30 s, and 0 also becomes 30 s, while a
    // negative step gives 0.
    if (dt < 0.0) return 0.0;
    if (dt == 0.0 || dt >= STEP_LIMIT) return STEP_LIMIT;
    return dt;
}

// Makes one engine call: packs the held state into the buffers, runs the engine and unpacks the
// results. The return value is false only for a build mismatch at the start call. An engine error
// returns true, so callers must look at INPUT_STATUS or SWMM_ERROR.
bool SWMMFL(Model& m) {
    StormDrainState& sd = m.stormdrain;
    if (!sd.engine) sd.engine = make_network_engine();
    if (!sd.buffers) sd.buffers = std::make_unique<EngineBuffers>();
    EngineBuffers& b = *sd.buffers;
    // The mode is kept apart because the engine may change b.mode, which becomes SWMM_ENGINE_MODE;
    // the steps after the call must follow the mode that was sent.
    const int mode = sd.SWMM_MODE;

    // A. Before the engine.
    for (auto* v : {&b.inlet_depth, &b.return_rate, &b.node_head, &b.outfall_q, &b.outfall_head, &b.surcharge}) {
        std::fill(v->begin(), v->end(), 0.0);
    }
    sd.SWMM_RETURN_Q_OUT.fill(0.0);
    sd.SWMM_RETURN_FLAG.fill(0);
    sd.SWMM_INLET_Q.fill(0.0);
    if (mode == 1) {
        start_setup(m, b);
        std::vector<std::string> inlets, outfalls;
        for (int i = 1; i <= sd.SWMM_NINLETS; ++i) inlets.push_back(sd.SWMM_INLET_NAME(i));
        for (int o = 1; o <= sd.SWMM_NOUTFALLS; ++o) outfalls.push_back(sd.SWMM_OUTFALL_NAME(o));
        // The names are listed in inlet and outfall number order, so inlet i stands at place i -
        // 1, the same as its slot in the buffers.
        sd.engine->couple(inlets, outfalls);
    } else {
        b.offset_flag = 0.0;
    }
    // The clearing above also emptied the surcharge buffer, so the held depths are copied in again
    // for each call.
    std::copy(sd.SWMM_SURCHARGE_DEPTH.begin(), sd.SWMM_SURCHARGE_DEPTH.end(), b.surcharge.begin());
    b.surface_seconds = sd.SWMM_SURFACE_SECONDS;
    b.mode = mode;
    b.exchange = sd.SWMM_EXCHANGE;
    b.surface_step = surface_step_for_engine(m.clock.DT);
    if (mode == 2) {
        b.report[field::program_return_volume - 1] = sd.SWMM_VOL_RETURN;
        if (sd.SWMM_EXCHANGE == 1) {
            pack_inlets(sd, b);
            b.exchange = 1;
        } else {
            std::fill(b.return_rate.begin(), b.return_rate.end(), 0.0);
        }
    } else {
        std::fill(b.return_rate.begin(), b.return_rate.end(), 0.0);
    }
    sd.SWMM_EXCHANGE_TIME_PREV = sd.SWMM_EXCHANGE_TIME;
    // For an exchange call, cut_inlet_volumes has already set code 0 for inlets whose element
    // holds no water.
    std::copy(sd.SWMM_NODE_CODE.begin(), sd.SWMM_NODE_CODE.end(), b.node_code.begin());
    // The node areas, node integers and outfall inverts travel as they are held.
    std::copy(sd.SWMM_NODE_INT.begin(), sd.SWMM_NODE_INT.end(), b.node_int.begin());
    std::copy(sd.SWMM_NODE_AREA.begin(), sd.SWMM_NODE_AREA.end(), b.node_area.begin());
    std::copy(sd.SWMM_OUTFALL_INVERT.begin(), sd.SWMM_OUTFALL_INVERT.end(), b.outfall_invert.begin());
    b.error = 0;
    b.time_pair[0] = sd.SWMM_ACC_TIME;
    b.time_pair[1] = m.clock.TIME;
    // Conversion comes after all packing and touches only the buffers; the held state stays in
    // project units.
    if (m.units.metric()) convert(sd, b, true);

    EngineCall call = b.call();
    sd.engine->swmm_run(call);

    // E. After the engine.
    sd.SWMM_ENGINE_MODE = b.mode;
    std::copy(b.return_report.begin(), b.return_report.end(), sd.SWMM_RETURN_Q_OUT.begin());
    sd.SWMM_ERROR = b.error;
    // An error returns before the conversion back, so node areas, heads and report totals keep the
    // values of the last successful call, and the accumulated inlet volumes are not cleared.
    if (b.error != 0) {
        report_engine_error(m, b.error);
        sd.SWMM_EXCHANGE = 0;
        return true;
    }
    if (m.units.metric()) convert(sd, b, false);
    sd.SWMM_ENGINE_TIME = b.engine_time;
    std::copy(b.node_area.begin(), b.node_area.end(), sd.SWMM_NODE_AREA.begin());
    std::copy(b.node_int.begin(), b.node_int.end(), sd.SWMM_NODE_INT.begin());
    std::copy(b.outfall_invert.begin(), b.outfall_invert.end(), sd.SWMM_OUTFALL_INVERT.begin());
    bool go_on = true;
    if (mode == 1) start_checks(m, b);
    // A positive value means the engine has used the volumes sent, and only then do the sums and
    // their time start again from zero. Clearing them without it would lose water already removed
    // from the surface.
    if (b.report[field::taken - 1] > 0.0) {
        b.report[field::taken - 1] = 0.0;
        sd.SWMM_INLET_VOL_ACC.fill(0.0);
        sd.SWMM_ACC_TIME = 0.0;
        b.time_pair[0] = 0.0;
        if (mode == 1) go_on = version_check(m, b);
    }
    keep_report_totals(sd, b);
    sd.SWMM_EXCHANGE_TIME = sd.SWMM_ENGINE_TIME;
    sd.SWMM_RETURN_FLAG.fill(0);
    sd.SWMM_INLET_Q_STEP.fill(0.0);
    std::fill(b.inlet_volume.begin(), b.inlet_volume.end(), 0.0);
    sd.SWMM_STEP_COUNT = 0;
    if (mode == 2) {
        // The next step's inlet_depth reads these: an inlet whose node head is above its limit
        // elevation and whose flag is -999 gets depth 0.
        std::copy(b.node_head.begin(), b.node_head.end(), sd.SWMM_NODE_HEAD_LAST.begin());
        std::copy(b.node_flag.begin(), b.node_flag.end(), sd.SWMM_NODE_FLAG_LAST.begin());
        if (b.exchange == 1) apply_exchange_results(m, b);
    }
    // The request holds for one call; SWMM_STARTIF sets it again before each exchange.
    sd.SWMM_EXCHANGE = 0;
    return go_on;
}

}  // namespace rivula::stormdrain
