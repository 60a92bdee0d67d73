// The pipe-network engine behind the engine call: start, step and end.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/records/records.h"
#include "platform/stormdrain_engine/continuity.h"
#include "platform/stormdrain_engine/engine.h"
#include "platform/stormdrain_engine/hydraulics.h"
#include "platform/stormdrain_engine/input_reader.h"
#include "platform/stormdrain_engine/report.h"

namespace rivula::stormdrain {
namespace {

constexpr int kNoStart = 219;  // a step or end call without a successful start

// Lookup key for node_by_name, whose keys are upper case. Only trailing blanks go; a leading blank
// stays part of the name.
std::string upper_trimmed(std::string_view s) {
    std::string u(records::trim_right(s));
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// A path text of the call: trailing blanks removed, backslashes as slashes.
std::string path_text(std::span<const char, kPathLength> field) {
    std::string s(records::trim_right(std::string_view(field.data(), field.size())));
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// Holds the network, its hydraulic state and the volume ledger from the start call through the
// step calls to the end call. A slot is a position in the name lists given to couple, counted from
// 0, while nodes count from 1; inlet_node_ and slot_of_node_ translate between the two.
class NetworkEngine final : public Engine {
public:
    void couple(std::span<const std::string> inlets, std::span<const std::string> outfalls) override {
        // The names are only stored here and are matched to nodes by couple_slots during the start
        // call, so a list given after the start has no effect until the next start.
        inlet_names_.assign(inlets.begin(), inlets.end());
        outfall_names_.assign(outfalls.begin(), outfalls.end());
    }

    void swmm_run(EngineCall& call) override {
        // Cleared first, because the three handlers write an error only when they fail.
        call.error = 0;
        switch (call.mode) {
        case 1: start(call); break;
        case 2: advance(call); break;
        case 3: finish(call); break;
        default: call.error = kNoStart;
        }
    }

private:
    std::vector<std::string> inlet_names_, outfall_names_;
    Network net_;
    Hydraulics hyd_;
    StepDrive drive_;
    StepResult res_;
    Ledger ledger_;
    ClosingFacts facts_;
    std::filesystem::path report_path_;
    std::vector<int> inlet_node_, outfall_node_;  // per slot
    std::vector<int> slot_of_node_;               // 1-based node -> slot + 1, 0 when none
    std::vector<double> pending_;                 // slot volume given while no time passed
    std::vector<double> slot_return_, outfall_volume_;
    std::vector<char> returning_;  // per slot: exchanges with the surface in this call
    std::vector<char> at_cap_;     // per slot: held at its cap at the end of the call
    bool started_ = false;
    bool first_step_ = true;
    double time_ = 0.0;

    // Ends a start that failed: the network is emptied and started_ stays false, so later step and
    // end calls answer kNoStart instead of running on half-read data. The text is appended below
    // the header already written to the report.
    void fail(EngineCall& call, int code, const std::string& text) {
        call.error = code;
        started_ = false;
        net_ = Network();
        if (report_path_.empty()) return;
        records::RecordFile f;
        if (f.open(report_path_, records::OpenMode::append).ok())
            f.write(text + "  (error code " + std::to_string(code) + ")\n");
    }
    void write_report(const std::string& text, records::OpenMode mode) {
        records::RecordFile f;
        if (f.open(report_path_, mode).ok()) f.write(text);
    }

    void start(EngineCall& call);
    bool couple_slots(EngineCall& call);
    void fill_start_results(EngineCall& call);
    void advance(EngineCall& call);
    void set_drive(const EngineCall& call, bool exchange, double span);
    void route(double dt, double t_end);
    void fill_step_results(EngineCall& call, bool exchange, double span);
    void fill_report_record(EngineCall& call) const;
    void finish(EngineCall& call);
    double rim(int i) const { return net_.nodes[i].invert + net_.nodes[i].max_depth; }
    // A coupled junction does not pond, even with a ponded area in the input, because its excess
    // can go back to the surface through its slot.
    bool ponds(int i) const {
        return net_.options.allow_ponding && net_.nodes[i].ponded_area > 0.0 && slot_of_node_[i] == 0;
    }
};

void NetworkEngine::start(EngineCall& call) {
    // Dropped before any check, so a start that fails after an earlier good one does not leave the
    // old run usable.
    started_ = false;
    report_path_.clear();
    const std::string input = path_text(call.input_path);
    // A last character other than a blank means the text fills the whole field and may have been
    // cut, so it is refused. This comes before the report path is set, so the call leaves no
    // report text.
    if (call.input_path[kPathLength - 1] != ' ') {
        call.error = kCutPath;
        return;
    }
    const std::filesystem::path in(input);
    // A bare file name has no parent path; "." then stands for the current folder, where the input
    // is looked up and the default report is placed.
    const std::filesystem::path folder = in.has_parent_path() ? in.parent_path() : std::filesystem::path(".");
    const std::string report = path_text(call.report_path);
    report_path_ = report.empty() ? folder / "swmm.RPT" : std::filesystem::path(report);
    // The header replaces an earlier report; all later text of the run is appended, so this must
    // be the first write.
    write_report(report_header(), records::OpenMode::replace);
    // a result file of an earlier run would mislead: this engine writes none
    const std::string output = path_text(call.output_path);
    // The error_code overload does not throw when the file cannot be deleted, and the result is
    // ignored, so the start goes on.
    if (!output.empty()) {
        std::error_code ec;
        std::filesystem::remove(output, ec);
    }
    const records::FoundFile found = records::find_file(folder, in.filename().string());
    if (found.status != records::Lookup::found) {
        fail(call, code::cannot_open, "  ERROR " + std::to_string(code::cannot_open) + ": cannot open the input file: \"" + input + "\"");
        return;
    }
    const InputError err = read_network(found.path, net_);
    if (err.failed()) return fail(call, err.code, err.text());
    std::vector<double> above(net_.nodes.size(), net_.options.min_surface_area);
    // Must come before the loop below: ponds() reads slot_of_node_, which is filled here.
    if (!couple_slots(call)) return;
    // A first pass with provisional areas, needed because highest_crown and node_area are asked
    // for in the loop. The loop completes depths and areas, and the second initialise takes in the
    // completed values.
    hyd_.initialise(net_, above);
    for (int i = 1; i <= net_.node_count(); ++i) {
        Node& n = net_.nodes[i];
        // A junction without a depth gets its rim at the highest crown of its pipes: with invert
        // 100 and crown 103 the depth becomes 3.
        if (n.kind == NodeKind::junction && n.max_depth <= 0.0) n.max_depth = hyd_.highest_crown(i) - n.invert;
        if (n.kind == NodeKind::storage)
            above[i] = hyd_.node_area(i, n.invert + n.max_depth);
        // Comes last so that a ponded area replaces the area chosen above.
        if (ponds(i)) above[i] = n.ponded_area;
    }
    hyd_.initialise(net_, above);
    hyd_.set_initial_state();
    hyd_.resize(drive_, res_);
    ledger_ = Ledger();
    // Taken after set_initial_state, since the continuity error is measured against the water in
    // the network at the start.
    ledger_.initial_storage = hyd_.total_volume();
    facts_ = ClosingFacts();
    facts_.flooding.assign(net_.nodes.size(), 0.0);
    pending_.assign(inlet_node_.size(), 0.0);
    returning_.assign(inlet_node_.size(), 0);
    at_cap_.assign(inlet_node_.size(), 0);
    slot_return_.assign(inlet_node_.size(), 0.0);
    outfall_volume_.assign(outfall_node_.size(), 0.0);
    // Hours to seconds: 0.5 in the pair gives an engine time of 1800.
    time_ = 3600.0 * call.time_pair[1];
    call.engine_time = time_;
    first_step_ = true;
    started_ = true;
    write_report(input_summary(net_, call.time_pair[1] > 0.0), records::OpenMode::append);
    fill_start_results(call);
}

// Matches the stored names to nodes in slot order. An inlet must be a junction and an outfall name
// must be an outfall node, each named once; otherwise the start fails with bad_coupling and false
// is returned.
bool NetworkEngine::couple_slots(EngineCall& call) {
    slot_of_node_.assign(net_.nodes.size(), 0);
    inlet_node_.clear();
    outfall_node_.clear();
    std::vector<char> named(net_.nodes.size(), 0);
    // Returns the node number, or 0 after it has already reported the failure. Node numbers start
    // at 1, so 0 cannot be a real node.
    auto look = [&](const std::string& name, NodeKind kind, const char* what) {
        const auto it = net_.node_by_name.find(upper_trimmed(name));
        if (it == net_.node_by_name.end() || net_.nodes[it->second].kind != kind) {
            fail(call, code::bad_coupling, std::string("  ERROR ") + std::to_string(code::bad_coupling) +
                                               ": " + what + " \"" + std::string(records::trim_right(name)) +
                                               "\" is not " + (kind == NodeKind::junction ? "a junction" : "an outfall") +
                                               " of the input");
            return 0;
        }
        if (named[it->second]) {
            fail(call, code::bad_coupling, "  ERROR " + std::to_string(code::bad_coupling) + ": node \"" +
                                               net_.nodes[it->second].name + "\" is named twice by the coupling");
            return 0;
        }
        named[it->second] = 1;
        return it->second;
    };
    // Checked before the lists are filled, because the slot numbers later index the call's buffers
    // directly.
    if (inlet_names_.size() > kSlots || outfall_names_.size() > kSlots) {
        fail(call, code::bad_coupling, "  ERROR " + std::to_string(code::bad_coupling) + ": more than 4000 inlets or outfalls");
        return false;
    }
    for (const std::string& name : inlet_names_) {
        const int i = look(name, NodeKind::junction, "inlet");
        if (!i) return false;
        inlet_node_.push_back(i);
        // Read after the push, so the first inlet stores 1 and 0 stays free for "not coupled".
        slot_of_node_[i] = static_cast<int>(inlet_node_.size());
    }
    for (const std::string& name : outfall_names_) {
        const int i = look(name, NodeKind::outfall, "outfall");
        if (!i) return false;
        outfall_node_.push_back(i);
    }
    return true;
}

void NetworkEngine::fill_start_results(EngineCall& call) {
    for (std::size_t s = 0; s < inlet_node_.size(); ++s) {
        const int i = inlet_node_[s];
        call.rim_elev[s] = rim(i);
        call.invert_elev[s] = net_.nodes[i].invert;
        call.limit_elev[s] = hyd_.highest_crown(i);
        // Only a positive surcharge from the caller is kept; zero, negative marks and NaN are
        // replaced by the node's own surcharge depth.
        if (!(call.surcharge[s] > 0.0)) call.surcharge[s] = net_.nodes[i].surcharge_depth;
        call.node_area[s] = net_.options.min_surface_area;
        call.node_head[s] = hyd_.head()[i];
    }
    for (std::size_t j = 0; j < outfall_node_.size(); ++j) call.outfall_invert[j] = net_.nodes[outfall_node_[j]].invert;
    // The flag becomes 1 as soon as one link end lies off the invert of its node, whichever offset
    // convention the input uses.
    bool offsets = false;
    for (int l = 1; l <= net_.link_count(); ++l) {
        const Link& k = net_.links[l];
        offsets = offsets || net_.from_invert(k) != net_.nodes[k.from].invert || net_.to_invert(k) != net_.nodes[k.to].invert;
    }
    call.offset_flag = offsets ? 1.0 : 0.0;
    call.version[0] = kBuildNumber;
    call.version[1] = net_.feature_code;
    fill_report_record(call);
}

// Inflows, caps and outfall boundaries of the call.
void NetworkEngine::set_drive(const EngineCall& call, bool exchange, double span) {
    for (int i = 1; i <= net_.node_count(); ++i) {
        const Node& n = net_.nodes[i];
        drive_.inflow[i] = 0.0;
        // With invert 100, depth 6 and surcharge depth 2, a junction is capped at 108. A storage
        // node with the same numbers is capped at its rim, 106, by the next line. Outfalls and
        // ponding nodes have no cap.
        drive_.cap[i] = ponds(i) || n.kind == NodeKind::outfall ? kNoCap : rim(i) + n.surcharge_depth;
        if (n.kind == NodeKind::storage && !ponds(i)) drive_.cap[i] = rim(i);
    }
    for (std::size_t s = 0; s < inlet_node_.size(); ++s) {
        const int i = inlet_node_[s];
        // Remembered for route and fill_step_results: an inlet with code 0 gets no surface volume
        // in this call, and its excess counts as flooding rather than return flow.
        returning_[s] = call.node_code[s] != 0;
        if (!returning_[s]) continue;  // this call the junction exchanges nothing
        const double sur = call.surcharge[s] > 0.0 ? call.surcharge[s] : 0.0;  // -999 and -888: none
        // The cap follows the water above the inlet: with the rim at 106, a surface at 107.5 and
        // no surcharge, the node is held at 107.5.
        drive_.cap[i] = std::max(rim(i), call.surface_wse[s]) + sur;
        const double volume = (exchange ? call.inlet_volume[s] : 0.0) + pending_[s];
        // A volume becomes a rate only when time passes; otherwise it waits in pending_ so that no
        // water is lost. If 30 ft3 arrive with span 0 and 60 ft3 in the next call with span 30,
        // the rate is 90 / 30 = 3 cfs. The ledger counts the volume only when it is released, so
        // it is not counted twice.
        if (span > 0.0) {
            drive_.inflow[i] += volume / span;
            ledger_.slot_inflow += volume;
            pending_[s] = 0.0;
        } else {
            pending_[s] = volume;
        }
    }
    for (std::size_t o = 1; o < net_.outfalls.size(); ++o) {
        const Outfall& of = net_.outfalls[o];
        drive_.stage[of.node] = -kNoCap;
        drive_.flap[of.node] = of.flap;
        // NaN stands for "no fixed head". Outfalls with a series start with it too and get their
        // head in route, at each step's end time.
        drive_.fixed_head[of.node] = of.rule == OutfallRule::fixed ? of.stage : std::nan("");
    }
    for (std::size_t j = 0; j < outfall_node_.size(); ++j) {
        const int i = outfall_node_[j];
        const int state = call.outfall_state[j];
        // Only states 1 to 3 take the surface stage; with others the outfall keeps the very low
        // default set above, so the surface has no say.
        if (state >= 1 && state <= 3) drive_.stage[i] = call.outfall_stage[j];
        if (state == 1) drive_.flap[i] = 1;  // outflow only: the surface gives nothing back
    }
}

// One routing step of length dt ending at engine time t_end (seconds).
void NetworkEngine::route(double dt, double t_end) {
    const double hours = t_end / 3600.0;
    std::vector<double>& q = drive_.inflow;
    for (std::size_t o = 1; o < net_.outfalls.size(); ++o) {
        const Outfall& of = net_.outfalls[o];
        if (of.rule == OutfallRule::series) drive_.fixed_head[of.node] = net_.series[of.series].at(hours);
    }
    double direct = 0.0, slot_direct = 0.0;
    for (const Inflow& in : net_.inflows) {
        // Series are read at the end time of the step, and a series index of 0 leaves the baseline
        // alone.
        const double rate = in.baseline + (in.series ? in.scale * net_.series[in.series].at(hours) : 0.0);
        // Added on top of the slot rate that set_drive put there for the whole call. The same
        // amount is taken off after the step, or the direct inflows would pile up from one step to
        // the next.
        q[in.node] += rate;
        direct += rate * dt;
        // This part is also contained in direct; it is kept apart for its own record field.
        if (slot_of_node_[in.node]) slot_direct += rate * dt;
    }
    drive_.dt = dt;
    hyd_.step(drive_, res_);
    for (const Inflow& in : net_.inflows)
        q[in.node] -= in.baseline + (in.series ? in.scale * net_.series[in.series].at(hours) : 0.0);
    ledger_.direct_inflow += direct;
    ledger_.slot_direct_inflow += slot_direct;
    ++facts_.steps;
    facts_.steps_not_closed += res_.closed ? 0 : 1;
    for (int i = 1; i <= net_.node_count(); ++i) {
        // An excess is a volume in ft3 for the whole step, not a rate, so it is added up without
        // dt.
        const double x = res_.excess[i];
        if (x <= 0.0) continue;
        const int s = slot_of_node_[i];
        // The slot number is stored plus 1, hence s - 1. Water leaves by exactly one of two ways,
        // return flow or flooding, which keeps the ledger balanced.
        if (s && returning_[s - 1]) {
            slot_return_[s - 1] += x;
            ledger_.return_flow += x;
        } else {
            facts_.flooding[i] += x;
            ledger_.flooding += x;
        }
    }
    // Flow times dt, gathered over the steps so that the call can report a mean flow.
    for (std::size_t j = 0; j < outfall_node_.size(); ++j) outfall_volume_[j] += res_.outfall_q[outfall_node_[j]] * dt;
    // Runs over all outfalls, coupled or not. Backflow is booked as a positive volume in its own
    // total, so 2 cfs inward over 10 s adds 20 ft3 there and does not lower the outflow.
    for (std::size_t o = 1; o < net_.outfalls.size(); ++o) {
        const double qo = res_.outfall_q[net_.outfalls[o].node] * dt;
        (qo > 0.0 ? ledger_.outfall_outflow : ledger_.outfall_backflow) += std::abs(qo);
    }
}

void NetworkEngine::advance(EngineCall& call) {
    if (!started_) {
        call.error = kNoStart;
        return;
    }
    // In a continued run the start call came before the surface clock was
    // restored: the network starts at the restored time instead of routing
    // the hours before it.
    if (first_step_) {
        time_ = std::max(time_, 3600.0 * call.time_pair[1]);
        first_step_ = false;
    }
    const bool exchange = call.exchange == 1;
    // Never negative: a surface clock at or behind the engine clock gives 0, and the call then
    // routes nothing but still answers.
    const double span = std::max(call.surface_seconds - time_, 0.0);
    // These sums cover one call; the ledger carries the totals of the run.
    std::fill(slot_return_.begin(), slot_return_.end(), 0.0);
    std::fill(outfall_volume_.begin(), outfall_volume_.end(), 0.0);
    std::fill(at_cap_.begin(), at_cap_.end(), 0);
    set_drive(call, exchange, span);
    if (span > 0.0) {
        // The span is cut into equal steps no longer than the routing step: 45 s with a step of 30
        // gives 1.5, so 2 steps of 22.5 s. The small subtraction keeps rounding noise just above a
        // whole number from adding a step.
        const double steps = std::ceil(span / net_.options.routing_step - 1e-9);
        // A tiny span can round to 0 steps, and dt would then divide by zero.
        const long n = std::max(1L, static_cast<long>(steps));
        const double dt = span / static_cast<double>(n);
        for (long k = 1; k <= n; ++k) route(dt, time_ + dt * static_cast<double>(k));
        // Set to the surface clock itself rather than a sum of steps, so rounding does not drift
        // between the clocks.
        time_ = call.surface_seconds;
    }
    fill_step_results(call, exchange, span);
    call.engine_time = time_;
    call.exchange = exchange ? 1 : 0;
    if (exchange) call.report[field::taken - 1] = 1.0;
}

void NetworkEngine::fill_step_results(EngineCall& call, bool, double span) {
    const std::vector<double>& head = hyd_.head();
    for (std::size_t s = 0; s < inlet_node_.size(); ++s) {
        const int i = inlet_node_[s];
        // Mean over the call: 45 ft3 returned in 30 s is reported as 1.5 cfs. Without a span there
        // is nothing to average and the rate is 0.
        const double rate = span > 0.0 ? slot_return_[s] / span : 0.0;
        call.return_rate[s] = rate;
        call.return_report[s] = rate;
        // The peak belongs to a routed step; when no time passed, the current head is given
        // instead.
        call.node_head[s] = span > 0.0 ? res_.peak_head[i] : head[i];
        call.rim_elev[s] = rim(i);
        // Full to its rim with no standing water above it, the node can take
        // nothing more: the flag stops the inlet's inflow. Under a pond whose
        // surface lies above the rim the node is held at that surface and keeps
        // taking what its pipes carry (the excess comes back as return flow).
        const bool capped = returning_[s] && span > 0.0 && head[i] >= drive_.cap[i] - 1e-12 &&
                            call.surface_wse[s] <= rim(i);
        call.node_flag[s] = capped ? -999.0 : 0.0;
    }
    for (std::size_t j = 0; j < outfall_node_.size(); ++j) {
        const int i = outfall_node_[j];
        call.outfall_q[j] = span > 0.0 ? outfall_volume_[j] / span : 0.0;
        call.outfall_head[j] = head[i];
        call.outfall_invert[j] = net_.nodes[i].invert;
    }
    fill_report_record(call);
}

// Totals of the volume record, written afresh from the ledger at every call.
void NetworkEngine::fill_report_record(EngineCall& call) const {
    const double storage = hyd_.total_volume();
    // Field numbers count from 1 and the report buffer from 0.
    auto set = [&](int f, double v) { call.report[f - 1] = v; };
    set(field::return_flow, ledger_.return_flow);
    set(field::outflow, ledger_.outfall_outflow);
    set(field::storage, storage);
    set(field::continuity_error, ledger_.error_percent(storage));
    set(field::wet_inflow, ledger_.wet_inflow());
    set(field::external_inflow, ledger_.direct_inflow);
    set(field::external_outflow, ledger_.outfall_outflow);
    set(field::slot_direct_inflow, ledger_.slot_direct_inflow);
}

void NetworkEngine::finish(EngineCall& call) {
    if (!started_) {
        call.error = kNoStart;
        return;
    }
    // Set before the text is built, because the closing report works out its continuity error from
    // this storage.
    facts_.final_storage = hyd_.total_volume();
    write_report(closing_report(net_, ledger_, facts_), records::OpenMode::append);
    fill_report_record(call);
    call.engine_time = time_;
    call.mode = 3;
}

}  // namespace

std::unique_ptr<Engine> make_network_engine() { return std::make_unique<NetworkEngine>(); }

}  // namespace rivula::stormdrain
